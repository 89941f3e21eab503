#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Plain file operations for the save store. Every one answers success or failure and
// never throws; a failure leaves the files as they were wherever the system allows.
namespace engine::files {

bool exists(const std::string& path);
// Size in bytes of a regular file; nothing when it is missing or not a regular file.
std::optional<int64_t> size(const std::string& path);
// The whole content, or nothing when the file is missing, unreadable or larger than
// `max_bytes` (a huge file is refused before any of it is read).
std::optional<std::string> read_all(const std::string& path, size_t max_bytes);
// Creates or truncates the file, writes all of `data` and flushes it to the disk (fsync).
bool write_all(const std::string& path, std::string_view data);
// Flushes a directory's entries, so that a rename in it survives a power cut.
bool sync_dir(const std::string& dir);
// Copies a regular file byte for byte; the copy is flushed to the disk.
bool copy(const std::string& from, const std::string& to);
// Renames `from` onto `to`, replacing it in one step: a reader sees the old or the new file.
bool rename_over(const std::string& from, const std::string& to);
bool remove(const std::string& path);
// Creates the directory and any missing parents; true when it exists afterwards.
bool make_dirs(const std::string& dir);
// The directory part of a path ("." when there is none).
std::string parent_dir(const std::string& path);
// Joins with one '/' between the parts.
std::string join(const std::string& dir, const std::string& name);

}  // namespace engine::files
