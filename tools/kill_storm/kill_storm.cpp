// The save's kill storm: a child process saves a played game as fast as it can, through the
// writer thread (queued saves and saves it waits for), and is killed with SIGKILL at a
// random moment, again and again. After every kill the save file must be whole and load,
// hold at least the last save the child was told was written, and have a whole backup.
// A kill mid-write leaves a temporary file; the next store's first write clears it, so at
// the end, after one more save, nothing but the save and its backup may be left.
//
//   save_kill_storm [KILLS] [FOLDER]     (1000 kills in a fresh folder under /tmp by default)
//
// Exit status 0 when every kill left a loadable save, 1 otherwise. Not part of the tests:
// a thousand kills take minutes and wear the disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "engine/files.h"
#include "game/save_envelope.h"
#include "game/save_store.h"

namespace {

// A game some days in, so the save has its usual size; `serial` is its cash.
struct Game {
    CityEconomy economy{7};
    CityJobs jobs;
    CityLeisure leisure;
    CityRewardState rewards;
    save_envelope::RootFields root{{470, 605}, false, "", "", true, false, "", false};
    Game() {
        economy.minute = 600;
        economy.trade(1, 10, true);
        for (int i = 0; i < 6; ++i) economy.sleep_night();
        for (int i = 0; i < 100; ++i) economy.add_entry("送餐收入 · 老陈面馆", 6500);
        jobs.accept_delivery(1);
    }
    CitySave::Build save(int64_t serial) {
        economy.cash = serial;
        return save_envelope::snapshot(economy, jobs, leisure, rewards, root);
    }
};

// The serial of a save file, or -1 when it does not load whole.
int64_t serial_of(const std::string& path) {
    CitySave reader(path);
    json data = reader.load_data();
    if (reader.blocked || data.empty()) return -1;
    auto restored = save_envelope::check(data);
    if (!restored) return -1;
    return restored->economy->cash;
}

// Entries of the folder besides the save and its backup.
int leftovers(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        n += name != CitySave::FILE_NAME && name != std::string(CitySave::FILE_NAME) + ".bak";
    }
    return n;
}

[[noreturn]] void child(const std::string& path, int report) {
    Game game;
    CitySave store(path);
    store.load_data();
    for (int64_t n = serial_of(path) + 1;; ++n) {
        if (n % 8 == 0) {
            if (store.save_now(game.save(n))) {
                if (write(report, &n, sizeof n) != sizeof n) _exit(3);
            }
        } else {
            store.queue(game.save(n));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string dir;
    if (argc > 2) {
        dir = argv[2];
        engine::files::make_dirs(dir);
    } else {
        char tmpl[] = "/tmp/halfway-kill-storm-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    const std::string path = engine::files::join(dir, CitySave::FILE_NAME);
    {
        Game game;
        CitySave first(path);
        first.load_data();
        if (!first.save_now(game.save(1)) || !first.save_now(game.save(2))) {
            std::fprintf(stderr, "kill storm: cannot write in %s\n", dir.c_str());
            return 1;
        }
    }
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> wait_us(500, 40000);
    int broken = 0, lost = 0, bad_backup = 0, left_at_kill = 0;
    int64_t first_serial = serial_of(path), confirmed_total = 0;
    auto started = std::chrono::steady_clock::now();
    for (int k = 0; k < kills; ++k) {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return 1;
        pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            close(pipe_fds[0]);
            child(path, pipe_fds[1]);
        }
        close(pipe_fds[1]);
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
        usleep(static_cast<useconds_t>(wait_us(gen)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        int64_t confirmed = -1, n = 0;
        while (read(pipe_fds[0], &n, sizeof n) == sizeof n) {
            confirmed = n;
            ++confirmed_total;
        }
        close(pipe_fds[0]);

        int64_t saved = serial_of(path);
        int64_t backup = serial_of(path + ".bak");
        if (saved < 0) {
            ++broken;
            std::fprintf(stderr, "kill %d: the save does not load\n", k);
        } else if (saved < confirmed) {
            ++lost;
            std::fprintf(stderr, "kill %d: save %lld on disk, %lld was confirmed\n", k,
                         static_cast<long long>(saved), static_cast<long long>(confirmed));
        }
        if (backup < 0 || backup > saved) ++bad_backup;
        left_at_kill += leftovers(dir);
    }
    int left_at_end = 0;
    {
        Game game;
        CitySave last(path);
        last.load_data();
        if (!last.save_now(game.save(serial_of(path) + 1))) ++broken;
        left_at_end = leftovers(dir);
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int64_t last_serial = serial_of(path);
    std::printf(
        "kill storm: %d kills in %.0f s (%s)\n"
        "  saves that did not load:        %d\n"
        "  confirmed saves lost:           %d\n"
        "  backups missing or not loading: %d\n"
        "  saves confirmed to the child:   %lld\n"
        "  save serial from %lld to %lld\n"
        "  temporary files standing at a kill: %d\n"
        "  left after one more save:       %d\n",
        kills, seconds, dir.c_str(), broken, lost, bad_backup,
        static_cast<long long>(confirmed_total), static_cast<long long>(first_serial),
        static_cast<long long>(last_serial), left_at_kill, left_at_end);
    return broken == 0 && lost == 0 && bad_backup == 0 && left_at_end == 0 ? 0 : 1;
}
