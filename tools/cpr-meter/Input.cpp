#include "Input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace cpr::meter {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;  // bytes read at a time

// Reads `fd` to its end into `reader`. False on a read failure (`readErrno` set) or when the
// reader refuses the input.
bool pump(int fd, RecordingReader& reader, std::vector<char>& buffer, int& readErrno) {
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            readErrno = errno;
            return false;
        }
        if (n == 0) return reader.finish();
        if (!reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            return false;
        }
    }
}

}  // namespace

StreamedRecording streamRecording(const std::string& path, const RecordingReader::Sink& sink) {
    StreamedRecording out;
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "<stdin>" : path;
    auto unreadable = [&](int error) {
        return name + ": cannot read the file: " + std::strerror(error);
    };
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.error = unreadable(errno);
        return out;
    }
    struct FdCloser {
        int fd;
        bool own;
        ~FdCloser() {
            if (own) ::close(fd);
        }
    } closeInput{fd, !standardInput};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        out.error = unreadable(errno);
        return out;
    }
    if (S_ISDIR(info.st_mode)) {
        out.error = name + ": is a directory";
        return out;
    }
    std::vector<char> buffer(kPieceBytes);
    RecordingReader reader(name, sink);
    int readErrno = 0;
    if (!pump(fd, reader, buffer, readErrno)) {
        out.error = readErrno ? unreadable(readErrno) : reader.error();
        return out;
    }
    out.ok = true;
    out.units = reader.units();
    return out;
}

}  // namespace cpr::meter
