/*
 * Reads a recording twice through RecordingReader: the first pass finds the units, and the second
 * gives them to a new reader that starts over. A regular file is rewound between the passes; a
 * pipe or other stream can be read just once, so the first pass copies it to a temporary file.
 * Both passes go through pump, which tells an I/O failure from input the reader refuses.
 */
#include "Input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace cpr::meter {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;  // bytes read at a time

// Closing is also what removes the temporary copy, since a tmpfile is deleted once it is closed.
struct Closer {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

// Reads `fd` to its end into `reader`, copying every piece to `copy` when given. False on a
// read or write failure (`failed` set) or when the reader refuses the input.
bool pump(int fd, RecordingReader& reader, std::vector<char>& buffer, int copy, bool& failed) {
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            // A signal can interrupt the call before data arrives; that is no error, so it is
            // tried again.
            if (errno == EINTR) continue;
            failed = true;
            return false;
        }
        if (n == 0) return reader.finish();
        const auto size = static_cast<std::size_t>(n);
        if (copy >= 0) {
            std::size_t written = 0;
            while (written < size) {
                // write may take fewer bytes than asked, so the rest follows from the new offset.
                // Zero counts as a failure, or the loop might not end.
                const ssize_t w = ::write(copy, buffer.data() + written, size - written);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    failed = true;
                    return false;
                }
                written += static_cast<std::size_t>(w);
            }
        }
        if (!reader.feed(std::string_view(buffer.data(), size))) return false;
    }
}

}  // namespace

StreamedRecording streamRecording(const std::string& path, const RecordingReader::Sink& sink,
                                  const RecordingReader::Sink& firstPass) {
    StreamedRecording out;
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "<stdin>" : path;
    const std::string unreadable = name + ": cannot read the file";
    int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.error = unreadable;
        return out;
    }
    // Closes an opened file on each return below, but leaves standard input, which this function
    // did not open.
    struct FdCloser {
        int fd;
        bool own;
        ~FdCloser() {
            if (own) ::close(fd);
        }
    } closeInput{fd, !standardInput};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        out.error = unreadable;
        return out;
    }
    if (S_ISDIR(info.st_mode)) {
        out.error = name + ": is a directory";
        return out;
    }
    std::vector<char> buffer(kPieceBytes);
    // A regular file is read again from its start; anything else from a copy.
    const bool seekable = S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_CUR) >= 0;
    std::unique_ptr<std::FILE, Closer> spool;
    if (!seekable) {
        spool.reset(std::tmpfile());
        if (!spool) {
            out.error = name + ": cannot make a temporary copy of the stream";
            return out;
        }
    }
    // Standard input redirected from a file may already stand past its start, so the second pass
    // goes back to this offset and not to 0.
    const off_t begin = seekable ? ::lseek(fd, 0, SEEK_CUR) : 0;
    bool failed = false;
    RecordingReader first(name, firstPass);
    if (!pump(fd, first, buffer, spool ? ::fileno(spool.get()) : -1, failed)) {
        out.error = failed ? unreadable : first.error();
        return out;
    }
    int again = fd;
    if (spool) {
        again = ::fileno(spool.get());
        // pump wrote through the descriptor and not through stdio, so there is nothing to flush
        // before rewinding.
        if (::lseek(again, 0, SEEK_SET) != 0) {
            out.error = unreadable;
            return out;
        }
    } else if (::lseek(fd, begin, SEEK_SET) != begin) {
        out.error = unreadable;
        return out;
    }
    RecordingReader second(name, first.units(), sink);
    if (!pump(again, second, buffer, -1, failed)) {
        out.error = failed ? unreadable : second.error();
        return out;
    }
    out.ok = true;
    out.units = first.units();
    return out;
}

}  // namespace cpr::meter
