#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

// The one acceptance rule for numbers in saved records: an integer or a real, and finite.
bool numeric(const json& v);

// Reading helpers for restore code. Each gives nothing when the key is absent or the value
// does not pass; numbers come back truncated toward zero where an integer is wanted.
namespace jsonr {

// The number, or nothing if `v` is not `numeric`.
std::optional<double> number(const json& v);
// trunc of the number when it is numeric and its truncation fits in 64 bits.
std::optional<int64_t> integer(const json& v);
// The value at `key` of an object, or nullptr when `obj` is no object or lacks the key.
const json* get(const json& obj, const char* key);

}  // namespace jsonr
