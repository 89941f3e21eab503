#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

// The one acceptance rule for numbers in saved records: an integer or a real, and finite.
bool numeric(const json& v);

// Reading helpers for restore code. Each gives nothing when the key is absent or the value
// does not pass.
namespace jsonr {

// Bounds of the whole numbers a saved record may hold. The file gives every number back as
// a real, and a real is exact for whole numbers only up to 2^53: no bound goes past it.
// Within these, the game's own arithmetic on restored values (minutes from a day, due
// times, a position's value, sums of money) stays far inside 64 bits.
constexpr int64_t MAX_EXACT = int64_t{1} << 53;
// Fen: ¥10 trillion. A few thousand such amounts still add up inside 64 bits.
constexpr int64_t MAX_MONEY = 1'000'000'000'000'000;
// Counters and ids that grow by one.
constexpr int64_t MAX_COUNT = 1'000'000'000'000'000;
// Game days (27,000 years of play); its minutes, 1.44e10, leave room for any due time.
constexpr int64_t MAX_DAY = 10'000'000;
// A day a little ahead of the game's day (an order's last day, a clue's expected day).
constexpr int64_t MAX_DAY_AHEAD = MAX_DAY + 7;

// What a whole-number field does with a real that has a fraction.
enum class Fraction {
    drop,    // dropped toward zero: 7.9 reads as 7
    refuse,  // only whole-valued numbers pass
};

// The one reader of whole numbers: `v` must be `numeric`, at least `lo` and at most `hi`
// once its fraction is dropped (both ends included); |lo| and |hi| at most MAX_EXACT.
// Integers of any size are compared exactly, never wrapped.
std::optional<int64_t> whole(const json& v, int64_t lo, int64_t hi,
                             Fraction fraction = Fraction::drop);
// The same for the value at `key`; nothing when it is absent.
std::optional<int64_t> whole_at(const json& obj, const char* key, int64_t lo, int64_t hi,
                                Fraction fraction = Fraction::drop);

// The number, or nothing if `v` is not `numeric`.
std::optional<double> number(const json& v);
// trunc of any number that is exact as a real: `whole` within ±MAX_EXACT.
std::optional<int64_t> integer(const json& v);
// The value at `key` of an object, or nullptr when `obj` is no object or lacks the key.
const json* get(const json& obj, const char* key);

// The whole text of a file as one JSON value, with nothing after it but white space; nothing
// otherwise. A NUL byte anywhere refuses it: the parser stops there as at the end of the
// text, and whatever follows would be accepted unseen.
std::optional<json> parse_whole(std::string_view text);

}  // namespace jsonr
