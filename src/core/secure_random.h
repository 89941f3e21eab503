#pragma once
#include <cstddef>
#include <string>

// Fills `out` with bytes from the operating system's cryptographically secure source.
// False when the source failed; `out` is then not to be used.
bool secure_random_bytes(void* out, size_t size);

// 16 secure random bytes as 32 lower-case hexadecimal digits; empty when the source failed.
std::string make_request_id();

// True for exactly 32 lower-case hexadecimal digits.
bool is_request_id(const std::string& text);
