// Two game days of the random player: every flow through the real inputs, quits and
// restarts, the invariants after every choice and a save round trip at each day's end.
#include "soak.h"

#include "game_harness.h"

TEST(Soak, TwoDaysOfARandomPlayerKeepEveryInvariant) {
    for (uint64_t seed : {7u, 2024u}) {
        TempFolder t;
        soak::Options options;
        options.seed = seed;
        options.days = 2;
        options.data_dir = t.dir.string();
        soak::Report report = soak::run(options);
        EXPECT_TRUE(report.failures.empty()) << report.summary();
        EXPECT_GE(report.days, 2) << report.summary();
        EXPECT_GE(report.round_trips, 2) << report.summary();
        EXPECT_GT(report.checks, 0);
    }
}
