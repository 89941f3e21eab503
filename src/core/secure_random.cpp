/*
 * Fetches random bytes from the system and makes and checks hexadecimal ids built on them. A
 * replay source, once set, answers every request made through secure_random_bytes; otherwise the
 * build has already settled whether getrandom or a device file does. Both readers loop until the
 * buffer is full, since one call may return fewer bytes than asked.
 */
#include "core/secure_random.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

// Android's C library has getrandom from API level 28; older systems read the device. A
// build may choose the device itself by defining HALFWAY_RANDOM_DEVICE as its path.
#if !defined(HALFWAY_RANDOM_DEVICE) && defined(__ANDROID__) && __ANDROID_API__ < 28
#define HALFWAY_RANDOM_DEVICE "/dev/urandom"
#endif
#ifndef HALFWAY_RANDOM_DEVICE
#include <sys/random.h>
#endif

bool device_random_bytes(const char* device, void* out, size_t size) {
    int fd;
    do {
        fd = ::open(device, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    auto* p = static_cast<uint8_t*>(out);
    bool ok = true;
    while (size > 0) {
        ssize_t got = ::read(fd, p, size);
        // A signal that arrives before any byte was read is no failure: the same read is tried
        // again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {  // an error, or a device that ran dry
            ok = false;
            break;
        }
        p += got;
        size -= static_cast<size_t>(got);
    }
    ::close(fd);
    return ok;
}

namespace {
std::function<bool(void*, size_t)>& replay_source() {
    // Built on first use, so a source set while other globals are still being constructed finds it
    // ready.
    static std::function<bool(void*, size_t)> source;
    return source;
}
}  // namespace

void set_replay_random_source(std::function<bool(void*, size_t)> source) {
    replay_source() = std::move(source);
}

bool secure_random_bytes(void* out, size_t size) {
    if (replay_source()) return replay_source()(out, size);
#ifdef HALFWAY_RANDOM_DEVICE
    return device_random_bytes(HALFWAY_RANDOM_DEVICE, out, size);
#else
    auto* p = static_cast<uint8_t*>(out);
    while (size > 0) {
        // With no flags the call waits until the system's generator has been seeded.
        ssize_t got = getrandom(p, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
#endif
}

std::string make_request_id() {
    uint8_t bytes[16];
    if (!secure_random_bytes(bytes, sizeof bytes)) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (uint8_t b : bytes) {
        // High digit first: 167 gives 10 and 7, so "a7".
        id.push_back(kHex[b >> 4]);
        id.push_back(kHex[b & 15]);
    }
    return id;
}

bool is_request_id(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
