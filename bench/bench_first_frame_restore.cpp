// What the first frame costs after the worst save a start accepts: the last day of the
// calendar, a schedule that has not charged an installment since the first minute of the
// game, and every list full. The economy alone (restore, then one frame's tick, which settles
// every installment missed), and the whole game (start with the save, then its first frame).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/headless/headless_backend.h"
#include "game/game_parts.h"
#include "game/save_envelope.h"
#include "game/save_store.h"
#include "model/economy.h"

namespace {

// How the purse meets the missed installments.
enum Purse {
    rich,     // pays every one of them
    credit,   // a large prepayment covers them, then the cash
    empty,    // pays none: they all become arrears
    scraped,  // pays a few, cancels the buy orders, then none
};

// An economy record at the edges of what a start accepts, as the file gives it back.
json worst_economy(Purse purse) {
    CityEconomy e(3);
    e.day = jsonr::MAX_DAY;
    e.minute = 1439.99;
    e.cash = purse == rich || purse == credit ? jsonr::MAX_MONEY : purse == empty ? 0 : 500000;
    e.debt = jsonr::MAX_MONEY;
    for (int i = 0; i < 100; ++i) e.add_entry("送餐收入 · 老陈面馆", 6500);
    for (int q = 0; q < 40; ++q) {
        for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
            e.history[i].push_back(CityEconomy::BASE[i] + q);
            int64_t p = CityEconomy::BASE[i] + q;
            e.candles[i].push_back(Candle{p, p + 5, p - 5, p});
        }
    }
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        e.history[i].erase(e.history[i].begin());
        e.candles[i].erase(e.candles[i].begin());
        e.holdings[i] = 1000;
        e.costs[i] = 1000 * CityEconomy::BASE[i];
    }
    for (int i = 0; i < 8; ++i)
        e.orders.push_back(StockOrder{i + 1, i % 6, 100, 100, "buy", e.day + 2});
    e.next_order_id = 9;
    for (int i = 0; i < 8; ++i) {
        e.street_notes.push_back("第9999999天 · 夜市摊主压低声音：听说明天要出消息。");
        e.research.record("夜市摊主", e.day, i, e.prices);
    }
    json d = e.dump();
    // Not one installment charged since the first minute of the game.
    d["debt_plan"] = {
        {"next_due", 1}, {"prepaid", purse == credit ? 100000000000 : 0}, {"arrears", 0}};
    json back = json::parse(d.dump());
    CitySave::numbers_to_reals(back);
    return back;
}

void BM_RestoreAndFirstTick(benchmark::State& state) {
    const json record = worst_economy(static_cast<Purse>(state.range(0)));
    for (auto _ : state) {
        CityEconomy e(1);
        if (!e.restore(record)) state.SkipWithError("the worst record was refused");
        e.tick(1.0 / 60.0);
        if (e.debt_plan.next_due <= e.total_minutes()) state.SkipWithError("not caught up");
        benchmark::DoNotOptimize(e.cash);
    }
}
BENCHMARK(BM_RestoreAndFirstTick)
    ->ArgName("purse")
    ->DenseRange(rich, scraped)
    ->Unit(benchmark::kMillisecond);

// A save folder of its own, holding `save` unless it is null.
struct SaveDir {
    std::string path;
    explicit SaveDir(const json& save) {
        char tmpl[] = "/tmp/halfway-bench-XXXXXX";
        path = mkdtemp(tmpl);
        if (!save.is_null()) std::ofstream(path + "/" + CitySave::FILE_NAME) << save.dump();
    }
    ~SaveDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

enum Save { none, ordinary, worst };

// A save of a new game with the intro seen, or the same with the worst economy record.
json save_of(Save kind) {
    if (kind == none) return json();
    CityEconomy e(3);
    CityJobs jobs;
    CityLeisure leisure;
    CityRewardState rewards;
    save_envelope::RootFields root{{470, 605}, false, "", "", true, false, "", false};
    json save = save_envelope::build(e, jobs, leisure, rewards, root);
    if (kind == worst) save["economy"] = worst_economy(rich);
    return save;
}

// Start and first frame of the whole game, with no save, an ordinary one and the worst: the
// difference of the last two is what the worst save adds to the first frame.
void BM_StartAndFirstFrame(benchmark::State& state) {
    const auto kind = static_cast<Save>(state.range(0));
    const json save = save_of(kind);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<SaveDir>(save);
        engine::HeadlessBackend backend;
        engine::App app(backend, engine::Platform());
        auto game = std::make_unique<CityGame>(app, GameOptions{dir->path, 1});
        state.ResumeTiming();
        game->start();
        app.step(1.0 / 60.0);
        state.PauseTiming();
        if (kind == worst && (game->store().blocked || game->state.economy.day < jsonr::MAX_DAY))
            state.SkipWithError("the worst save was refused");
        game.reset();
        dir.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartAndFirstFrame)
    ->ArgName("save")
    ->DenseRange(none, worst)
    ->Unit(benchmark::kMillisecond);

}  // namespace
