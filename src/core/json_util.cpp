/*
 * Reads numbers out of parsed JSON within bounds given by the caller, and turns values into short
 * text for messages. The whole-number readers all end in `read_whole`, which names the reason for
 * a refusal; the wrappers around it reduce that reason to an empty optional. Wrong types, missing
 * keys and malformed text are reported through return values.
 */
#include "core/json_util.h"

#include <charconv>
#include <cmath>

bool numeric(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return true;
    if (v.is_number_float()) return std::isfinite(v.get<double>());
    return false;
}

namespace jsonr {

std::optional<double> number(const json& v) {
    if (!numeric(v)) return std::nullopt;
    // An integer beyond 2^53 may be rounded here, as a double cannot hold every one.
    return v.get<double>();
}

// `value` is written only when the result is `Problem::none`; on a refusal it keeps what the
// caller had in it.
Problem read_whole(const json& v, int64_t lo, int64_t hi, Fraction fraction, int64_t& value) {
    // is_number_integer() holds for unsigned values too: ask for unsigned first, or 2^64 - 1
    // would read as -1.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        // A negative `hi` is tested first because the cast would turn -1 into 2^64 - 1, and every
        // unsigned value would pass.
        if (hi < 0 || u > static_cast<uint64_t>(hi)) return Problem::above;
        auto i = static_cast<int64_t>(u);
        if (i < lo) return Problem::below;
        value = i;
        return Problem::none;
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < lo) return Problem::below;
        if (i > hi) return Problem::above;
        value = i;
        return Problem::none;
    }
    if (!v.is_number_float()) return Problem::not_number;
    double x = v.get<double>();
    if (!std::isfinite(x)) return Problem::not_finite;
    double t = std::trunc(x);
    // The bounds are exact as reals, so these comparisons are too; a value below `lo` is
    // refused even when dropping its fraction would bring it up to `lo`.
    if (x < static_cast<double>(lo)) return Problem::below;
    // The upper bound is held against the truncated value: with `hi` 7, 7.9 reads as 7 unless
    // fractions are refused, while 8.2 is above.
    if (t > static_cast<double>(hi)) return Problem::above;
    if (fraction == Fraction::refuse && t != x) return Problem::fraction;
    value = static_cast<int64_t>(t);
    return Problem::none;
}

std::optional<int64_t> whole(const json& v, int64_t lo, int64_t hi, Fraction fraction) {
    int64_t value = 0;
    if (read_whole(v, lo, hi, fraction, value) != Problem::none) return std::nullopt;
    return value;
}

// A missing key, a non-object and a refused value all come back empty, so callers cannot tell them
// apart.
std::optional<int64_t> whole_at(const json& obj, const char* key, int64_t lo, int64_t hi,
                                Fraction fraction) {
    const json* v = get(obj, key);
    if (v == nullptr) return std::nullopt;
    return whole(*v, lo, hi, fraction);
}

std::optional<int64_t> integer(const json& v) {
    return whole(v, -MAX_EXACT, MAX_EXACT);
}

// The pointer refers into `obj` and must not outlive it or the removal of that key.
const json* get(const json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::optional<json> parse_whole(std::string_view text) {
    // The parser takes a NUL byte as the end of its input, so text after one would otherwise be
    // dropped unnoticed.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    json data = json::parse(text, nullptr, false);
    if (data.is_discarded()) return std::nullopt;
    return data;
}

std::string number_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "infinity" : "-infinity";
    // Whole numbers as digits ("10000000", not "1e+07"), as long as they are exact.
    if (v == std::trunc(v) && std::fabs(v) < static_cast<double>(MAX_EXACT))
        return std::to_string(static_cast<int64_t>(v));
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // which fit in 32 characters.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string number_text(int64_t v) {
    return std::to_string(v);
}

std::string value_text(const json& v) {
    if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
    if (v.is_number_integer()) return number_text(v.get<int64_t>());
    if (v.is_number_float()) return number_text(v.get<double>());
    if (v.is_string()) {
        // Long text is cut: the reason is one line of a log.
        std::string s = v.get<std::string>();
        if (s.size() > 40) s = s.substr(0, 40) + "…";
        // The cut counts bytes and may split a UTF-8 character; the replace handler puts U+FFFD
        // there, where the default one would throw.
        return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace jsonr
