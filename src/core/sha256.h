#pragma once
#include <string>
#include <string_view>

// The SHA-256 digest of `data` as 64 lower-case hexadecimal digits: a fingerprint of a save
// that two machines can compare by eye.
std::string sha256_hex(std::string_view data);
