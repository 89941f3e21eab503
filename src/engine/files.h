#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Plain file operations for the save store. Every one answers success or failure and
// never throws; a failure leaves the files as they were wherever the system allows.
namespace engine::files {

// What stands at a path, without following a link there.
enum class Entry {
    missing,  // the system says there is no such entry (ENOENT), and only then
    file,     // a regular file
    link,     // a symbolic link, whatever it points to
    other,    // a directory, FIFO, socket or device
    error,    // the system could not tell (EIO, EACCES, ELOOP, ...)
};
Entry probe(const std::string& path);

// How a whole-file read ended.
enum class Read {
    ok,
    missing,  // no such file (ENOENT)
    refused,  // not a regular file, larger than the cap, or unreadable
};
// The whole content of a regular file, never blocking: a FIFO or a device is refused
// before anything is read, and so is a file larger than `max_bytes`.
Read read_file(const std::string& path, size_t max_bytes, std::string& out);

bool exists(const std::string& path);
// Size in bytes of a regular file; nothing when it is missing or not a regular file.
std::optional<int64_t> size(const std::string& path);
// The whole content, or nothing when the file is missing, unreadable or larger than
// `max_bytes` (a huge file is refused before any of it is read).
std::optional<std::string> read_all(const std::string& path, size_t max_bytes);
// Creates or truncates the regular file, writes all of `data` and flushes it to the disk
// (fsync). A link, FIFO or device at `path` is refused, never written through.
bool write_all(const std::string& path, std::string_view data);
// Gives a file new content so that a crash at any moment leaves either the old or the new
// content: written whole to `path` + ".tmp" and flushed, the old file copied to `path` +
// ".bak" (by way of ".bak.tmp"), then renamed over and the directory flushed. Something
// other than a regular file at `path` is left alone and the write fails.
bool replace_file(const std::string& path, std::string_view data);
// Flushes a directory's entries, so that a rename in it survives a power cut.
bool sync_dir(const std::string& dir);
// Copies a regular file byte for byte; the copy is flushed to the disk.
bool copy(const std::string& from, const std::string& to);
// Renames `from` onto `to`, replacing it in one step: a reader sees the old or the new file.
bool rename_over(const std::string& from, const std::string& to);
bool remove(const std::string& path);
// Creates the directory and any missing parents; true when it exists afterwards.
bool make_dirs(const std::string& dir);
// The folder exists (made when missing) and this process may write into it.
bool writable_dir(const std::string& dir);
// The absolute path with every link resolved; nothing for a link loop, a dangling link
// or any other failure.
std::optional<std::string> resolve(const std::string& path);
// The directory part of a path ("." when there is none).
std::string parent_dir(const std::string& path);
// Joins with one '/' between the parts.
std::string join(const std::string& dir, const std::string& name);

// Test seam: a broken disk on demand. The operations above consult it before each system
// call of the given kind on a path that ends with `path_suffix` (empty: any path), let
// `skip` such calls through, then fail the next `times` with `error` (an errno value).
enum class Op { stat, open, read, write, fsync, rename, sync_dir };
struct Fault {
    Op op;
    std::string path_suffix;
    int error;
    int skip = 0;
    int times = 1;
};
void inject_fault(Fault fault);
void clear_faults();
// Calls failed by injected faults since the last clear_faults.
int faults_fired();

}  // namespace engine::files
