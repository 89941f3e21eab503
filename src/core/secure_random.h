#pragma once
#include <cstddef>
#include <functional>
#include <string>

// Fills `out` with bytes from the operating system's cryptographically secure source.
// False when the source failed; `out` is then not to be used.
bool secure_random_bytes(void* out, size_t size);

// The same from a random device such as "/dev/urandom": what secure_random_bytes reads
// where the system has no getrandom (Android before API level 28). False when the device
// cannot be opened or read, or ends before `size` bytes.
bool device_random_bytes(const char* device, void* out, size_t size);

// Puts a source of the caller's in place of the system's, for tools that must play the same
// seeded game twice (the soak compares saves across machines); an empty one puts the system's
// back. The game itself never calls this.
void set_replay_random_source(std::function<bool(void*, size_t)> source);

// 16 secure random bytes as 32 lower-case hexadecimal digits; empty when the source failed.
std::string make_request_id();

// True for exactly 32 lower-case hexadecimal digits.
bool is_request_id(const std::string& text);
