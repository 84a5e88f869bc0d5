/*
 * Maps names to paths under three roots and reads, writes, lists and removes files there. Changes
 * to the resource directory are refused before the file system is touched. Each write goes through
 * writeAtomically, which fills a uniquely named temporary file and renames it over the target.
 * That name carries the process id, from which removeStaleTemporaries later judges whether the
 * writer can still be at work. Successful changes by write, remove and makeDirectory end in
 * persistFileChanges.
 */
#include "platform/core/Files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/core/Durable.hpp"

namespace plat {

namespace fs = std::filesystem;

namespace {

FileResult failure(int error) {
    return {false, std::strerror(error)};
}

// A write may take only part of the data, so the loop goes on from where the last one stopped. A
// call interrupted by a signal is simply repeated.
FileResult writeAll(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure(errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {true, {}};
}

// Atomic writes name their temporary file "<target>.tmp-<process id>-<counter>".
constexpr std::string_view kTemporaryMark = ".tmp-";

std::string temporaryName(const fs::path& path, unsigned counter) {
    return path.string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
           std::to_string(counter);
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The writing process's id when the file name is that of a write's temporary file.
std::optional<long> temporaryOwner(const std::string& name) {
    // Searches from the end because the target's own name may contain the mark; a mark at position
    // 0 has no target name before it and is rejected.
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) return std::nullopt;
    std::string_view rest = std::string_view(name).substr(mark + kTemporaryMark.size());
    const std::size_t dash = rest.find('-');
    // Both parts must be digits: "save.json.tmp-4321-7" yields 4321, while "save.json.tmp-old-7"
    // yields nothing. At most nine digits are taken for the id, so stol cannot overflow even where
    // long has 32 bits.
    if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) ||
        !allDigits(rest.substr(dash + 1)) || dash > 9) {
        return std::nullopt;
    }
    return std::stol(std::string(rest.substr(0, dash)));
}

// Temporary files of this process's id written before it started are another run's.
const fs::file_time_type kProcessStart = fs::file_time_type::clock::now();

bool processRuns(long pid) {
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means it exists but
    // belongs to another user. Ids of 0 or below would address process groups, hence the first
    // test.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

void syncDirectory(const fs::path& dir) {
    // A bare file name has an empty parent path, which stands for the current directory. Failure
    // here is not reported to the caller.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

Files::Files(fs::path resource, fs::path document, fs::path temporary)
    : roots_{std::move(resource), std::move(document), std::move(temporary)} {
    // Errors are dropped here, so a folder that could not be made shows up only when a later
    // operation on it fails. The resource root is not created.
    std::error_code ignored;
    fs::create_directories(roots_[1], ignored);
    fs::create_directories(roots_[2], ignored);
}

const fs::path& Files::root(Directory dir) const {
    // The order of roots_ in the constructor must match the order of the Directory values.
    return roots_[static_cast<int>(dir)];
}

fs::path Files::pathFor(std::string_view name, Directory dir) const {
    return root(dir) / fs::path(std::string(name));
}

std::optional<std::string> Files::readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(content).str();
}

std::optional<std::string> Files::read(std::string_view name, Directory dir) const {
    std::error_code error;
    fs::path path = pathFor(name, dir);
    // Opening a directory as a stream can succeed on some systems, so it is turned away before
    // readWhole.
    if (fs::is_directory(path, error)) return std::nullopt;
    return readWhole(path);
}

// The order matters: the content is synced before the rename, so the target's name never points at
// half-written data, and the folder is synced afterwards so that the rename itself lasts. The
// counter keeps simultaneous writes to one target in separate temporary files.
FileResult Files::writeAtomically(const fs::path& path, std::string_view content) {
    static std::atomic<unsigned> counter{0};
    const fs::path temp = temporaryName(path, counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure(errno);
    FileResult result = writeAll(fd, content);
    if (result.ok && ::fsync(fd) != 0) result = failure(errno);
    // Closes the descriptor even after a failure, but keeps the first error as the result.
    if (::close(fd) != 0 && result.ok) result = failure(errno);
    if (result.ok && ::rename(temp.c_str(), path.c_str()) != 0) result = failure(errno);
    if (!result.ok) {
        ::unlink(temp.c_str());
        return result;
    }
    syncDirectory(path.parent_path());
    persistFileChanges();
    return result;
}

FileResult Files::write(std::string_view name, Directory dir, std::string_view content) const {
    if (dir == Directory::Resource) return {false, "resource directory is read-only"};
    return writeAtomically(pathFor(name, dir), content);
}

FileResult Files::remove(std::string_view name, Directory dir) const {
    if (dir == Directory::Resource) return {false, "resource directory is read-only"};
    fs::path path = pathFor(name, dir);
    // This call also removes a directory, provided it is empty.
    if (::remove(path.c_str()) != 0) {
        return {false, path.string() + ": " + std::strerror(errno)};
    }
    persistFileChanges();
    return {true, {}};
}

bool Files::exists(std::string_view name, Directory dir) const {
    std::error_code error;
    return fs::exists(pathFor(name, dir), error);
}

FileResult Files::makeDirectory(std::string_view name, Directory dir) const {
    if (dir == Directory::Resource) return {false, "resource directory is read-only"};
    if (::mkdir(pathFor(name, dir).c_str(), 0755) != 0) return failure(errno);
    persistFileChanges();
    return {true, {}};
}

std::size_t Files::removeStaleTemporaries(Directory dir) const {
    if (dir == Directory::Resource) return 0;
    std::size_t removed = 0;
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::recursive_directory_iterator
             it(root(dir), fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!it->is_regular_file(ignored)) continue;
        std::optional<long> owner = temporaryOwner(it->path().filename().string());
        if (!owner) continue;
        const auto written = it->last_write_time(ignored);
        if (ignored) continue;
        // Process ids are reused, so a file with this process's own id counts as its own only if
        // written since it started.
        const bool running = *owner == static_cast<long>(::getpid()) ? written >= kProcessStart
                                                                     : processRuns(*owner);
        // A running owner protects a file for one hour only, as its id may have passed to another
        // program: at 59 minutes the file stays, at 61 it goes. Files without a running owner go
        // at once.
        if (running && now - written <= kStaleTemporaryAge) continue;
        if (fs::remove(it->path(), ignored)) ++removed;
    }
    return removed;
}

std::vector<std::string> Files::list(Directory dir, std::string_view subdirectory) const {
    std::vector<std::string> names;
    std::error_code error;
    // A directory that cannot be opened gives an empty list instead of an exception. Names of
    // sub-directories are included.
    for (const auto& entry : fs::directory_iterator(pathFor(subdirectory, dir), error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace plat
