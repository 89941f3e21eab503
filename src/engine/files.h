#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// New files beside `path` under names nobody can guess, "<12 random letters and
// digits>.<file name of path><suffix>", created only where nothing stands (O_EXCL, as
// mkstemp does): whatever someone planted at a name of ours is never written through.
// Each gives the name it made, or nothing and leaves nothing behind.
std::optional<std::string> write_temp(const std::string& path, const std::string& suffix,
                                      std::string_view data);
// A copy of the regular file `path`, flushed to the disk.
std::optional<std::string> copy_temp(const std::string& path, const std::string& suffix);
// A second name for the file `path` (a hard link): no data is written, no room taken.
// Nothing where the file system or the system's rules allow no hard link.
std::optional<std::string> link_temp(const std::string& path, const std::string& suffix);
// Whether `name` (a bare file name) is one that the calls above make for `path` and `suffix`.
bool is_temp_name(const std::string& name, const std::string& path, const std::string& suffix);
// The names in a folder, without "." and ".."; nothing when it cannot be read.
std::optional<std::vector<std::string>> list_dir(const std::string& dir);

// Gives a file new content so that a crash at any moment leaves either the old or the new
// content whole: written to a fresh temporary file beside it and flushed, the old file kept as
// `path` + ".bak" (a hard link where the file system has them, else a copy, made under a fresh
// name and renamed into place), then renamed over and the directory flushed. Something other
// than a regular file at `path` is left alone and the write fails; a failure leaves no file of
// its own behind. `had_file` (when given) says whether there was a file to back up; with
// `backup` false the old content is simply replaced, crash-safe all the same.
bool replace_file(const std::string& path, std::string_view data, bool* had_file = nullptr,
                  bool backup = true);
// Removes what a killed replace_file of `path` left: plain files under its temporary names.
void sweep_temps(const std::string& path);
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
// call of the given kind on a path that ends with `path_suffix` (empty: any path; a link is
// matched by its new name), let `skip` such calls through, then fail the next `times` with
// `error` (an errno value).
enum class Op { stat, open, read, write, fsync, rename, sync_dir, link };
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
// A disk with only `bytes` of room left: writes past it fail with ENOSPC. Freed room is not
// given back; clear_faults lifts the limit.
void limit_space(int64_t bytes);

}  // namespace engine::files
