#include "core/json_util.h"

#include <cmath>

bool numeric(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return true;
    if (v.is_number_float()) return std::isfinite(v.get<double>());
    return false;
}

namespace jsonr {

std::optional<double> number(const json& v) {
    if (!numeric(v)) return std::nullopt;
    return v.get<double>();
}

std::optional<int64_t> whole(const json& v, int64_t lo, int64_t hi, Fraction fraction) {
    // is_number_integer() holds for unsigned values too: ask for unsigned first, or 2^64 - 1
    // would read as -1.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (hi < 0 || u > static_cast<uint64_t>(hi)) return std::nullopt;
        auto i = static_cast<int64_t>(u);
        if (i < lo) return std::nullopt;
        return i;
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < lo || i > hi) return std::nullopt;
        return i;
    }
    if (!v.is_number_float()) return std::nullopt;
    double x = v.get<double>();
    if (!std::isfinite(x)) return std::nullopt;
    double t = std::trunc(x);
    if (fraction == Fraction::refuse && t != x) return std::nullopt;
    // The bounds are exact as reals, so these comparisons are too; a value below `lo` is
    // refused even when dropping its fraction would bring it up to `lo`.
    if (x < static_cast<double>(lo) || t > static_cast<double>(hi)) return std::nullopt;
    return static_cast<int64_t>(t);
}

std::optional<int64_t> whole_at(const json& obj, const char* key, int64_t lo, int64_t hi,
                                Fraction fraction) {
    const json* v = get(obj, key);
    if (v == nullptr) return std::nullopt;
    return whole(*v, lo, hi, fraction);
}

std::optional<int64_t> integer(const json& v) {
    return whole(v, -MAX_EXACT, MAX_EXACT);
}

const json* get(const json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::optional<json> parse_whole(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    json data = json::parse(text, nullptr, false);
    if (data.is_discarded()) return std::nullopt;
    return data;
}

}  // namespace jsonr
