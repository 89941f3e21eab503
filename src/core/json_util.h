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
//
// Within these bounds the game's own arithmetic on restored figures stays inside 64 bits
// (about 9.2e18), because of what is multiplied by what:
// - Money is only added up, never multiplied by money. MAX_MONEY is a nine-thousandth of the
//   64-bit range, so thousands of the largest amounts still add up exactly.
// - Prices are multiplied by numbers of shares: a trade's value is at most MAX_PRICE times
//   100000 shares (1e13), a position's value at most MAX_PRICE × MAX_SHARES (1e17), and the
//   six positions with cash and debt stay below 7e17 (net worth, unrealized gains). The market
//   keeps its prices and holdings inside these bounds in play, so no quote or purchase
//   takes a restored position past them.
// - A sale's share of the cost basis, basis × shares sold / shares held, is the one product
//   that may pass 64 bits on the way; it is worked out in 128 bits, and the share itself is
//   never more than the basis.
// - Time: MAX_DAY days are 1.44e10 minutes; due times and orders' days add a little to it.
constexpr int64_t MAX_EXACT = int64_t{1} << 53;
// Fen: ¥10 trillion.
constexpr int64_t MAX_MONEY = 1'000'000'000'000'000;
// Fen per share: ¥1 million, almost 30,000 times the dearest starting price (it would take
// more than a hundred days at the top of the daily band to get there).
constexpr int64_t MAX_PRICE = 100'000'000;
// Shares of one company: ten thousand of the largest purchases.
constexpr int64_t MAX_SHARES = 1'000'000'000;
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

// Why a value is no whole number within the bounds.
enum class Problem {
    none,
    not_number,  // not a number at all
    not_finite,  // infinite or NaN
    below,       // below `lo`
    above,       // above `hi` once its fraction is dropped
    fraction,    // has a fraction where none may be
};

// The one reader of whole numbers: `v` must be `numeric`, at least `lo` and at most `hi`
// once its fraction is dropped (both ends included); |lo| and |hi| at most MAX_EXACT.
// Integers of any size are compared exactly, never wrapped.
std::optional<int64_t> whole(const json& v, int64_t lo, int64_t hi,
                             Fraction fraction = Fraction::drop);
// The same, saying what is wrong when it does not pass; `value` is set only when it does.
Problem read_whole(const json& v, int64_t lo, int64_t hi, Fraction fraction, int64_t& value);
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
// A number as a refusal names it: integers exactly, reals in their shortest form that reads
// back the same ("100.5", "1440", "1e+300").
std::string number_text(double v);
std::string number_text(int64_t v);
// A saved value as a refusal names it: numbers as above, text quoted.
std::string value_text(const json& v);

}  // namespace jsonr
