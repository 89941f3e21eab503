// The long soak, run by hand: `soak DAYS SEED` plays DAYS game days of a random player seeded
// with SEED in a temporary folder, prints a line at every day's end and a summary, and exits
// with 1 when an invariant failed.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>

#include "game/game_harness.h"
#include "game/soak.h"

namespace {

template <typename T>
bool number(const char* text, T& out) {
    std::string s = text;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && ptr == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
    long long days = 100;
    unsigned long long seed = 1;
    if (argc > 3 || (argc > 1 && !number(argv[1], days)) || (argc > 2 && !number(argv[2], seed)) ||
        days < 1) {
        std::fprintf(stderr, "usage: %s [DAYS (default 100)] [SEED (default 1)]\n", argv[0]);
        return 2;
    }
    // The game prints a line at every rest; the soak's own lines go to the real output.
    FILE* out = fdopen(dup(STDOUT_FILENO), "w");
    if (out == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr) return 2;
    TempFolder folder;
    soak::Options options;
    options.seed = seed;
    options.days = days;
    options.data_dir = folder.dir.string();
    options.on_day = [out](const std::string& line) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    };
    soak::Report report = soak::run(options);
    std::fprintf(out, "%s", report.summary().c_str());
    std::fclose(out);
    return report.failures.empty() ? 0 : 1;
}
