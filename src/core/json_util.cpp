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

std::optional<int64_t> integer(const json& v) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (!numeric(v)) return std::nullopt;
    double t = std::trunc(v.get<double>());
    // Doubles at or past 2^63 do not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(t);
}

const json* get(const json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

}  // namespace jsonr
