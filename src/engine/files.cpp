#include "engine/files.h"

#include <dirent.h>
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

#include "core/secure_random.h"

namespace engine::files {

namespace {

// ---- the test seam ----

struct Faults {
    std::mutex lock;
    std::vector<Fault> list;
    int fired = 0;
    int64_t room = -1;  // bytes the disk still takes; -1: no limit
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

// True (with errno ENOSPC) when `n` more bytes do not fit on the limited disk.
bool out_of_room(size_t n) {
    if (!g_armed.load(std::memory_order_acquire)) return false;
    Faults& f = faults();
    std::lock_guard<std::mutex> hold(f.lock);
    if (f.room < 0) return false;
    if (static_cast<uint64_t>(f.room) < n) {
        errno = ENOSPC;
        return true;
    }
    f.room -= static_cast<int64_t>(n);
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
        if (injected(Op::write, path) || out_of_room(n)) return false;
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

constexpr size_t NAME_RANDOM = 12;
constexpr int NAME_TRIES = 100;
constexpr std::string_view NAME_CHARS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string base_name(const std::string& path) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return {};
    size_t slash = path.rfind('/', end);
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(start, end + 1 - start);
}

// A name beside `path` that nobody can guess; nothing when the random source fails.
std::optional<std::string> fresh_name(const std::string& path, const std::string& suffix) {
    unsigned char bytes[NAME_RANDOM];
    if (!secure_random_bytes(bytes, sizeof bytes)) return std::nullopt;
    std::string name;
    for (unsigned char b : bytes) name += NAME_CHARS[b % NAME_CHARS.size()];
    return join(parent_dir(path), name + "." + base_name(path) + suffix);
}

// A new regular file under a fresh name, open for writing; -1 when none can be made. Only a
// name that is taken is tried again.
int create_fresh(const std::string& path, const std::string& suffix, std::string& made) {
    for (int i = 0; i < NAME_TRIES; ++i) {
        auto name = fresh_name(path, suffix);
        if (!name) return -1;
        int fd = sys_open(*name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            made = *name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Flushes and closes a file made by create_fresh; on any failure it is removed again.
bool finish_fresh(Fd& f, const std::string& made, bool written) {
    bool ok = written && sys_fsync(f.fd, made, Op::fsync) && f.close_checked();
    if (!ok) ::unlink(made.c_str());
    return ok;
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
    f.room = -1;
    g_armed.store(false, std::memory_order_release);
}

void limit_space(int64_t bytes) {
    Faults& f = faults();
    std::lock_guard<std::mutex> hold(f.lock);
    f.room = bytes < 0 ? 0 : bytes;
    g_armed.store(true, std::memory_order_release);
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

std::optional<std::string> write_temp(const std::string& path, const std::string& suffix,
                                      std::string_view data) {
    std::string made;
    Fd f(create_fresh(path, suffix, made));
    if (f.fd < 0) return std::nullopt;
    if (!finish_fresh(f, made, write_fully(f.fd, made, data.data(), data.size())))
        return std::nullopt;
    return made;
}

std::optional<std::string> copy_temp(const std::string& path, const std::string& suffix) {
    Fd in(sys_open(path, O_RDONLY | O_NONBLOCK));
    if (in.fd < 0 || !is_regular(in.fd)) return std::nullopt;
    std::string made;
    Fd out(create_fresh(path, suffix, made));
    if (out.fd < 0) return std::nullopt;
    char buf[16384];
    bool written = true;
    for (;;) {
        ssize_t r = sys_read(in.fd, path, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            written = r == 0;
            break;
        }
        if (!write_fully(out.fd, made, buf, static_cast<size_t>(r))) {
            written = false;
            break;
        }
    }
    if (!finish_fresh(out, made, written)) return std::nullopt;
    return made;
}

std::optional<std::string> link_temp(const std::string& path, const std::string& suffix) {
    for (int i = 0; i < NAME_TRIES; ++i) {
        auto name = fresh_name(path, suffix);
        if (!name) return std::nullopt;
        if (!injected(Op::link, *name) && ::link(path.c_str(), name->c_str()) == 0) return name;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool is_temp_name(const std::string& name, const std::string& path, const std::string& suffix) {
    const std::string tail = "." + base_name(path) + suffix;
    if (name.size() != NAME_RANDOM + tail.size()) return false;
    for (size_t i = 0; i < NAME_RANDOM; ++i)
        if (NAME_CHARS.find(name[i]) == std::string_view::npos) return false;
    return name.compare(NAME_RANDOM, tail.size(), tail) == 0;
}

std::optional<std::vector<std::string>> list_dir(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return std::nullopt;
    std::vector<std::string> names;
    // readdir ends with null both at the end and on an error; only errno tells them apart.
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
        errno = 0;
    }
    const bool read_whole = errno == 0;
    ::closedir(d);
    if (!read_whole) return std::nullopt;
    return names;
}

namespace {

constexpr const char* TMP_SUFFIX = ".tmp";
constexpr const char* BAK_TMP_SUFFIX = ".bak.tmp";

// The backup is a second name for the file as it is: nothing is written, so a nearly full disk
// needs room for the new content only, and the old file is never opened for writing. Copied
// where no hard link can be made. Either way it is made under a name of its own and renamed
// into place, so a crash never leaves a torn backup.
bool back_up(const std::string& file) {
    const std::string bak = file + ".bak";
    auto made = link_temp(file, BAK_TMP_SUFFIX);
    if (!made) made = copy_temp(file, BAK_TMP_SUFFIX);
    if (!made) return false;
    if (!rename_over(*made, bak)) {
        remove(*made);
        return false;
    }
    // When the backup already was this very file (a write that failed at its last rename),
    // the rename leaves both names in place.
    if (probe(*made) != Entry::missing) remove(*made);
    return true;
}

}  // namespace

bool replace_file(const std::string& file, std::string_view text, bool* had_file, bool backup) {
    const std::string dir = parent_dir(file);
    make_dirs(dir);
    // The new content goes to a file of its own; only the rename below puts it in place.
    auto tmp = write_temp(file, TMP_SUFFIX, text);
    if (!tmp) return false;
    const Entry before = probe(file);
    if (had_file != nullptr) *had_file = before == Entry::file;
    switch (before) {
        case Entry::file:
            if (backup && !back_up(file)) {
                remove(*tmp);
                return false;
            }
            break;
        case Entry::missing:
            break;
        default:
            // Something we cannot read or did not make stands there: leave it be.
            remove(*tmp);
            return false;
    }
    if (!rename_over(*tmp, file)) {
        remove(*tmp);
        return false;
    }
    // The rename is only durable once the directory entry is on the disk.
    return sync_dir(dir);
}

void sweep_temps(const std::string& file) {
    // A process killed mid-write leaves its temporary file; names of this form are made by
    // no one but replace_file. Only plain files go, and unlinking a name never touches the
    // data of a file that has another.
    const std::string dir = parent_dir(file);
    auto names = list_dir(dir);
    if (!names) return;
    for (const std::string& name : *names) {
        if (!is_temp_name(name, file, TMP_SUFFIX) && !is_temp_name(name, file, BAK_TMP_SUFFIX))
            continue;
        std::string at = join(dir, name);
        if (probe(at) == Entry::file) remove(at);
    }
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
