/*
 * Pins down behaviour that other code leans on: random sequences that can be stored as text and
 * continued, device bytes that arrive whole or not at all, digests, lengths and rounding with
 * fixed results, and handlers that may leave while a signal is being raised. Each test stands
 * alone and compares against literals or a second instance. The replayed random source is shared
 * by later calls, so its test puts the system's back before it ends.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/arith.h"
#include "core/geometry.h"
#include "core/json_util.h"
#include "core/rng.h"
#include "core/secure_random.h"
#include "core/sha256.h"
#include "core/signal.h"

TEST(Rng, SeedAndStateRoundTripThroughText) {
    Rng a(12345);
    for (int i = 0; i < 17; ++i) a.next_u32();
    Rng b;
    // The 17 draws have moved the state away from where the seed put it, so both numbers are
    // carried over. The state goes in last, so that whatever seeding does to it is overwritten.
    b.set_seed(*Rng::parse_u64(a.seed_text()));
    b.set_state(*Rng::parse_u64(a.state_text()));
    EXPECT_EQ(b.seed(), 12345u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.randf(), b.randf());
}

TEST(Rng, SameSeedSameSequenceAndRangesHold) {
    Rng a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        double x = a.randf_range(-0.5, 0.5);
        ASSERT_EQ(x, b.randf_range(-0.5, 0.5));
        ASSERT_GE(x, -0.5);
        ASSERT_LT(x, 0.5);
        int64_t k = a.randi_range(0, 9);
        // b repeats each draw of a, even where its result is dropped. One draw left out would put
        // the two out of step, and the comparison at the top of the next turn would look at
        // different places in the sequence.
        b.randi_range(0, 9);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 9);
        if (c.next_u32() != a.next_u32()) differs = true;
        b.next_u32();
    }
    EXPECT_TRUE(differs);
}

TEST(Rng, ParseRefusesAnythingButWholeDecimalU64) {
    // The fourth text is 2^64, one more than the largest value accepted below, so overflow is
    // refused and not wrapped to 0.
    for (const char* bad : {"", "-1", "1.5", "18446744073709551616", " 1", "1e3", "0x10"})
        EXPECT_FALSE(Rng::parse_u64(bad).has_value()) << bad;
    EXPECT_EQ(*Rng::parse_u64("18446744073709551615"), UINT64_MAX);
}

TEST(SecureRandom, RequestIdsAre32LowerHexAndDiffer) {
    std::string a = make_request_id(), b = make_request_id();
    EXPECT_TRUE(is_request_id(a));
    EXPECT_NE(a, b);
    for (const char* bad :
         {"", "0123456789abcdef0123456789abcdeF", "0123456789abcdef0123456789abcde"})
        EXPECT_FALSE(is_request_id(bad));
}

TEST(SecureRandom, AReplaySourceIsUsedUntilTheSystemsIsPutBack) {
    set_replay_random_source([](void* out, size_t size) {
        std::fill_n(static_cast<uint8_t*>(out), size, uint8_t{0xab});
        return true;
    });
    EXPECT_EQ(make_request_id(), "abababababababababababababababab");
    // An empty source restores the system's. Two ids in a row now differ, which the constant
    // source could not give: its 16 bytes of 0xab spell the same 32 digits every time.
    set_replay_random_source({});
    EXPECT_NE(make_request_id(), make_request_id());
}

// The fallback for systems without getrandom reads a device: all of it or nothing.
TEST(SecureRandom, DeviceGivesEveryByteAskedOrRefuses) {
    char tmpl[] = "/tmp/halfway-device-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    close(fd);
    struct Case {
        const char* device;
        size_t size;
        bool ok;
    } cases[] = {{"/dev/urandom", 100000, true},
                 {tmpl, 10, true},
                 {tmpl, 11, false},  // ran dry one byte short
                 {"/nonexistent/random", 1, false},
                 {"/tmp", 1, false}};  // a folder cannot be read
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.size, 0);
        EXPECT_EQ(device_random_bytes(c.device, out.data(), out.size()), c.ok)
            << c.device << " " << c.size;
    }
    uint8_t ten[10];
    ASSERT_TRUE(device_random_bytes(tmpl, ten, sizeof ten));
    EXPECT_EQ(std::string(ten, ten + 10), "0123456789");
    unlink(tmpl);
    uint8_t a[32] = {}, b[32] = {};
    ASSERT_TRUE(device_random_bytes("/dev/urandom", a, sizeof a));
    ASSERT_TRUE(device_random_bytes("/dev/urandom", b, sizeof b));
    EXPECT_NE(std::string(a, a + 32), std::string(b, b + 32));
}

// A source that hands its bytes over a few at a time is read to the end, in order.
TEST(SecureRandom, DeviceShortReadsAreReadOn) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    std::string sent = "abcdefghijklmnopqrstuvwxyz";
    // The 26 bytes go out as eight writes of three and one of two, with a pause before each, so
    // the reader meets a pipe that holds less than it asked for.
    std::thread writer([&] {
        for (size_t i = 0; i < sent.size(); i += 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (write(pipe_fds[1], sent.data() + i, std::min<size_t>(3, sent.size() - i)) < 0)
                break;
        }
        close(pipe_fds[1]);
    });
    std::string device = "/proc/self/fd/" + std::to_string(pipe_fds[0]);
    std::vector<uint8_t> got(sent.size());
    // A failure here must not leave the test, since destroying a thread that was not joined ends
    // the whole program; hence EXPECT and not ASSERT.
    EXPECT_TRUE(device_random_bytes(device.c_str(), got.data(), got.size()));
    writer.join();
    EXPECT_EQ(std::string(got.begin(), got.end()), sent);
    close(pipe_fds[0]);
}

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the last block
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklm"
         "nopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The size is printed in place of the text, as the last case is a million letters long. That
    // case fills 15625 blocks of 64 bytes exactly, which puts the padding in a block of its own.
    for (const Case& c : cases) EXPECT_EQ(sha256_hex(c.text), c.digest) << c.text.size();
}

// Lengths reach the save (positions, distances driven), so they must round alike on every CPU.
// On arm64 glibc's hypot gives the first one a last bit lower, and so does a fused x*x+y*y.
TEST(Vec2, LengthRoundsTheSameOnEveryCpu) {
    struct Case {
        double x, y, length;
    } cases[] = {{-0x1.cc6e54527db92p+9, 0x1.85fa88db80aa8p+7, 0x1.d6a3cecc2c265p+9},
                 {-0x1.ae2334b3e0354p+9, -0x1.2dcd671c0cea8p+9, 0x1.06ba3d3771407p+10}};
    for (const Case& c : cases) {
        volatile double x = c.x, y = c.y;  // worked out at run time, not by the compiler
        EXPECT_EQ(Vec2(x, y).length(), c.length) << c.x << " " << c.y;
    }
}

TEST(Numeric, AcceptsFiniteNumbersOnly) {
    EXPECT_TRUE(numeric(json(3)));
    EXPECT_TRUE(numeric(json(-2.5)));
    EXPECT_TRUE(numeric(json(18446744073709551615ULL)));
    for (const json& v : {json("3"), json(true), json(nullptr), json::array(), json::object(),
                          json(std::numeric_limits<double>::infinity()),
                          json(std::numeric_limits<double>::quiet_NaN())})
        EXPECT_FALSE(numeric(v)) << v.dump();
    // The fraction is cut off towards zero, so -2.9 becomes -2; 1e30 lies beyond 64 bits and gives
    // no value at all.
    EXPECT_EQ(*jsonr::integer(json(150000.9)), 150000);
    EXPECT_EQ(*jsonr::integer(json(-2.9)), -2);
    EXPECT_FALSE(jsonr::integer(json(1e30)).has_value());
}

TEST(Arith, RoundHalvesAwayTruncTowardZero) {
    EXPECT_EQ(arith::round(2.5), 3);
    EXPECT_EQ(arith::round(-2.5), -3);
    EXPECT_EQ(arith::trunc(-2.7), -2);
    EXPECT_EQ(arith::div(-7, 2), -3);
}

TEST(Signal, HandlersMayDisconnectDuringEmit) {
    Signal<int> s;
    int calls = 0;
    Signal<int>::Id self = 0;
    self = s.connect([&](int) {
        ++calls;
        s.disconnect(self);
    });
    s.connect([&](int v) { calls += v; });
    s.emit(10);
    s.emit(10);
    // The first emit adds 1 and then 10, the second only 10. A handler skipped because the one
    // before it left would give 11.
    EXPECT_EQ(calls, 21);
}
