// Data that a test reads from outside the repository: the game font (put in place by
// scripts/setup.sh) and the shared test data beside the repository. Without it the test is
// skipped, unless HALFWAY_REQUIRE_TESTDATA=1 (the test command sets it): then it fails, so
// that a set-up that lost the data cannot pass by skipping.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

inline bool halfway_testdata_required() {
    const char* v = std::getenv("HALFWAY_REQUIRE_TESTDATA");
    return v != nullptr && std::string_view(v) == "1";
}

#define HALFWAY_NEEDS_DATA(present, what)                                    \
    do {                                                                     \
        if (!(present)) {                                                    \
            if (halfway_testdata_required()) FAIL() << "missing " << (what); \
            GTEST_SKIP() << "missing " << (what);                            \
        }                                                                    \
    } while (false)
