#include "platform/core/Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/Durable.hpp"

namespace plat {

namespace fs = std::filesystem;

namespace {

FileResult failure(int error) {
    return {false, std::strerror(error)};
}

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

void syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

Files::Files(fs::path resource, fs::path document, fs::path temporary)
    : roots_{std::move(resource), std::move(document), std::move(temporary)} {
    std::error_code ignored;
    fs::create_directories(roots_[1], ignored);
    fs::create_directories(roots_[2], ignored);
}

const fs::path& Files::root(Directory dir) const {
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
    if (fs::is_directory(path, error)) return std::nullopt;
    return readWhole(path);
}

FileResult Files::writeAtomically(const fs::path& path, std::string_view content) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure(errno);
    FileResult result = writeAll(fd, content);
    if (result.ok && ::fsync(fd) != 0) result = failure(errno);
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

std::vector<std::string> Files::list(Directory dir, std::string_view subdirectory) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(pathFor(subdirectory, dir), error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace plat
