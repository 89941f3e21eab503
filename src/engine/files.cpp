#include "engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine::files {

namespace {

// ---- the test seam ----

struct Faults {
    std::mutex lock;
    std::vector<Fault> list;
    int fired = 0;
};

Faults& faults() {
    static Faults f;
    return f;
}
std::atomic<bool> g_armed{false};

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// True (with errno set) when an injected fault fails this call.
bool injected(Op op, const std::string& path) {
    if (!g_armed.load(std::memory_order_acquire)) return false;
    Faults& f = faults();
    std::lock_guard<std::mutex> hold(f.lock);
    for (Fault& x : f.list) {
        if (x.op != op || x.times <= 0 || !ends_with(path, x.path_suffix)) continue;
        if (x.skip > 0) {
            --x.skip;
            continue;
        }
        --x.times;
        ++f.fired;
        errno = x.error;
        return true;
    }
    return false;
}

// ---- system calls, each behind the seam ----

int sys_open(const std::string& path, int flags, mode_t mode = 0) {
    if (injected(Op::open, path)) return -1;
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

int sys_lstat(const std::string& path, struct stat* st) {
    if (injected(Op::stat, path)) return -1;
    return ::lstat(path.c_str(), st);
}

ssize_t sys_read(int fd, const std::string& path, char* buf, size_t n) {
    if (injected(Op::read, path)) return -1;
    return ::read(fd, buf, n);
}

bool sys_fsync(int fd, const std::string& path, Op op) {
    if (injected(op, path)) return false;
    for (;;) {
        if (::fsync(fd) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// Closes the descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    bool close_checked() {
        int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

bool write_fully(int fd, const std::string& path, const char* data, size_t n) {
    while (n > 0) {
        if (injected(Op::write, path)) return false;
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool is_regular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a regular file for writing, created or emptied. O_NOFOLLOW and O_NONBLOCK: a link
// planted at the path is not written through, and a FIFO cannot stall the writer.
int open_for_writing(const std::string& path) {
    int fd = sys_open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return -1;
    if (!is_regular(fd)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Reads to the end, at most `max_bytes`; the file may grow while we read it.
bool read_rest(int fd, const std::string& path, size_t max_bytes, std::string& out) {
    char buf[16384];
    for (;;) {
        ssize_t r = sys_read(fd, path, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return true;
        if (out.size() + static_cast<size_t>(r) > max_bytes) return false;
        out.append(buf, static_cast<size_t>(r));
    }
}

}  // namespace

void inject_fault(Fault fault) {
    Faults& f = faults();
    std::lock_guard<std::mutex> hold(f.lock);
    f.list.push_back(std::move(fault));
    g_armed.store(true, std::memory_order_release);
}

void clear_faults() {
    Faults& f = faults();
    std::lock_guard<std::mutex> hold(f.lock);
    f.list.clear();
    f.fired = 0;
    g_armed.store(false, std::memory_order_release);
}

int faults_fired() {
    Faults& f = faults();
    std::lock_guard<std::mutex> hold(f.lock);
    return f.fired;
}

Entry probe(const std::string& path) {
    struct stat st {};
    if (sys_lstat(path, &st) != 0) return errno == ENOENT ? Entry::missing : Entry::error;
    if (S_ISLNK(st.st_mode)) return Entry::link;
    if (S_ISREG(st.st_mode)) return Entry::file;
    return Entry::other;
}

Read read_file(const std::string& path, size_t max_bytes, std::string& out) {
    out.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    Fd f(sys_open(path, O_RDONLY | O_NONBLOCK));
    if (f.fd < 0) return errno == ENOENT ? Read::missing : Read::refused;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Read::refused;
    if (static_cast<uint64_t>(st.st_size) > max_bytes) return Read::refused;
    out.reserve(static_cast<size_t>(st.st_size));
    if (!read_rest(f.fd, path, max_bytes, out)) {
        out.clear();
        return Read::refused;
    }
    return Read::ok;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<int64_t> size(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

std::optional<std::string> read_all(const std::string& path, size_t max_bytes) {
    std::string out;
    if (read_file(path, max_bytes, out) != Read::ok) return std::nullopt;
    return out;
}

bool write_all(const std::string& path, std::string_view data) {
    Fd f(open_for_writing(path));
    if (f.fd < 0) return false;
    if (!write_fully(f.fd, path, data.data(), data.size())) return false;
    if (!sys_fsync(f.fd, path, Op::fsync)) return false;
    return f.close_checked();
}

bool replace_file(const std::string& file, std::string_view text) {
    const std::string dir = parent_dir(file);
    const std::string tmp = file + ".tmp";
    const std::string bak = file + ".bak";
    make_dirs(dir);
    if (!write_all(tmp, text)) return false;
    // The backup is copied beside it and renamed into place, so a crash mid-copy cannot
    // leave a torn backup either.
    switch (probe(file)) {
        case Entry::file: {
            std::string bak_tmp = bak + ".tmp";
            if (!copy(file, bak_tmp) || !rename_over(bak_tmp, bak)) return false;
            break;
        }
        case Entry::missing:
            break;
        default:
            // Something we cannot read or did not make stands there: leave it be.
            return false;
    }
    if (!rename_over(tmp, file)) return false;
    // The rename is only durable once the directory entry is on the disk.
    return sync_dir(dir);
}

bool sync_dir(const std::string& dir) {
    if (injected(Op::sync_dir, dir)) return false;
    Fd f(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (f.fd < 0) return false;
    return sys_fsync(f.fd, dir, Op::sync_dir);
}

bool copy(const std::string& from, const std::string& to) {
    Fd in(sys_open(from, O_RDONLY | O_NONBLOCK));
    if (in.fd < 0 || !is_regular(in.fd)) return false;
    Fd out(open_for_writing(to));
    if (out.fd < 0) return false;
    char buf[16384];
    for (;;) {
        ssize_t r = sys_read(in.fd, from, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) break;
        if (!write_fully(out.fd, to, buf, static_cast<size_t>(r))) return false;
    }
    if (!sys_fsync(out.fd, to, Op::fsync)) return false;
    return out.close_checked();
}

bool rename_over(const std::string& from, const std::string& to) {
    if (injected(Op::rename, to)) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool make_dirs(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = parent_dir(dir);
    if (parent != dir && parent != "." && parent != "/" && !make_dirs(parent)) return false;
    if (::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) {
        return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}

bool writable_dir(const std::string& dir) {
    return make_dirs(dir) && ::access(dir.c_str(), W_OK) == 0;
}

std::optional<std::string> resolve(const std::string& path) {
    if (injected(Op::stat, path)) return std::nullopt;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    std::string out = real;
    std::free(real);
    return out;
}

std::string parent_dir(const std::string& path) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return path.empty() ? "." : "/";
    size_t slash = path.rfind('/', end);
    if (slash == std::string::npos) return ".";
    size_t keep = path.find_last_not_of('/', slash);
    return keep == std::string::npos ? "/" : path.substr(0, keep + 1);
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace engine::files
