// The app's directories and whole-file operations on them.
//
// Three directories, as on the phone: the resource directory (read-only assets delivered with
// the app), the document directory (kept until the app is removed) and the temporary directory
// (kept across runs, may be cleared by the system). Names are relative to a directory and may
// contain "/" for sub-directories. Writing is atomic: a temporary file beside the target is
// written, flushed and renamed over it, so a crash leaves either the old or the new content.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class Directory { Resource, Document, Temporary };

// A write's temporary file older than this belongs to no write that is still running.
constexpr std::chrono::hours kStaleTemporaryAge{1};

struct FileResult {
    bool ok = false;
    std::string message;  // the system's message when not ok
};

class Files {
  public:
    Files(std::filesystem::path resource, std::filesystem::path document,
          std::filesystem::path temporary);

    const std::filesystem::path& root(Directory dir) const;
    std::filesystem::path pathFor(std::string_view name, Directory dir) const;

    std::optional<std::string> read(std::string_view name, Directory dir) const;
    FileResult write(std::string_view name, Directory dir, std::string_view content) const;
    FileResult remove(std::string_view name, Directory dir) const;
    bool exists(std::string_view name, Directory dir) const;
    // Creates one directory level; fails when it exists or its parent is missing.
    FileResult makeDirectory(std::string_view name, Directory dir) const;
    // File names in a directory (or a sub-directory of it), sorted.
    std::vector<std::string> list(Directory dir, std::string_view subdirectory = "") const;

    // Removes the temporary files that interrupted atomic writes left in a directory and its
    // sub-directories: those of processes that no longer run, and any older than
    // kStaleTemporaryAge. Answers how many were removed.
    std::size_t removeStaleTemporaries(Directory dir) const;

    // Atomic whole-file write to any path (used by the above and by tools).
    static FileResult writeAtomically(const std::filesystem::path& path, std::string_view content);
    static std::optional<std::string> readWhole(const std::filesystem::path& path);

  private:
    std::filesystem::path roots_[3];
};

}  // namespace plat
