// What one save costs the game thread: the root's waiting save, its queued save, and, for
// scale, one plain write + fsync of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/app.h"
#include "engine/headless/headless_backend.h"
#include "game/game_parts.h"

namespace {

// A game a few days in: a full ledger and market history make the save its usual size.
struct BenchGame {
    std::string dir;
    engine::HeadlessBackend backend;
    engine::App app;
    std::unique_ptr<CityGame> game;

    BenchGame() : dir(make_dir()), app(backend, engine::Platform()) {
        game = std::make_unique<CityGame>(app, GameOptions{dir, 1});
        game->start();
        game->hud().close_panel();
        for (int i = 0; i < 6; ++i) game->state.economy.sleep_night();
        for (int i = 0; i < 100; ++i) game->state.economy.add_entry("送餐收入 · 老陈面馆", i);
        for (const char* source : {"market", "depot", "office", "park"})
            game->state.economy.collect_clue(source);
    }
    ~BenchGame() {
        game.reset();
        std::filesystem::remove_all(dir);
    }
    static std::string make_dir() {
        char tmpl[] = "/tmp/halfway-bench-XXXXXX";
        return mkdtemp(tmpl);
    }
};

}  // namespace

static void BM_SaveAndWait(benchmark::State& state) {
    BenchGame g;
    for (auto _ : state) benchmark::DoNotOptimize(g.game->saving().save_now());
}
BENCHMARK(BM_SaveAndWait)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_QueueSave(benchmark::State& state) {
    BenchGame g;
    for (auto _ : state) g.game->saving().queue_save();
}
BENCHMARK(BM_QueueSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor any save on the game thread would pay: the same bytes written and flushed once.
static void BM_PlainWriteAndFsync(benchmark::State& state) {
    BenchGame g;
    g.game->saving().save_now();
    std::string bytes;
    {
        int fd = ::open(g.game->store().path.c_str(), O_RDONLY);
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
        ::close(fd);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    std::string path = g.dir + "/plain.json";
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
    }
}
BENCHMARK(BM_PlainWriteAndFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();
