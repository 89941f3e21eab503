/*
 * Steps one 64-bit state per 32-bit draw and builds reals and ranged integers from pairs of draws.
 * Every step moves the state, so the number and order of calls decide all later results. An empty
 * or single-value range takes no draw.
 */
#include "core/rng.h"

#include <charconv>

#include "core/secure_random.h"

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;
}  // namespace

Rng::Rng() {
    uint64_t s = 0;
    if (!secure_random_bytes(&s, sizeof s)) s = 0x853c49e6748fea9bULL;
    set_seed(s);
}

void Rng::set_seed(uint64_t seed) {
    seed_ = seed;
    // The step from zero leaves the increment as state; the seed is then added and mixed by a
    // second step.
    state_ = 0;
    next_u32();
    state_ += seed;
    next_u32();
}

uint32_t Rng::next_u32() {
    uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // Rotates right; the mask turns a left shift of 32, undefined when rot is 0, into 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

double Rng::randf() {
    // 53 random bits from two draws.
    uint64_t hi = next_u32() >> 5;  // 27 bits
    uint64_t lo = next_u32() >> 6;  // 26 bits
    return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

int64_t Rng::randi_range(int64_t lo, int64_t hi) {
    if (hi <= lo) return lo;
    // Unsigned, so the full 64-bit range wraps to 0 and skips the remainder. For 3..7 the span is
    // 5, and a draw of 12 gives 3 + 2 = 5.
    uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    uint64_t draw = (static_cast<uint64_t>(next_u32()) << 32) | next_u32();
    if (span != 0) draw %= span;
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + draw);
}

std::optional<uint64_t> Rng::parse_u64(const std::string& text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}
