#include "Input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cpr::meter {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;  // bytes read at a time
constexpr std::size_t kBatchReadings = 8192;  // readings handed over at a time
constexpr std::size_t kBatchesInFlight = 4;   // batches read ahead at most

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

StreamedRecording streamRecordingAlongside(const std::string& path,
                                           const ReadingBatchSink& batches) {
    using Batch = std::vector<RecordedReading>;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Batch> full;   // read, waiting for the consumer
    std::vector<Batch> free;  // handed back, to be filled again
    bool done = false;
    bool stop = false;  // the consumer gave up (it threw)
    StreamedRecording result;

    auto producer = [&] {
        Batch batch;
        batch.reserve(kBatchReadings);
        auto handOver = [&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return full.size() < kBatchesInFlight || stop; });
            if (stop) return false;
            full.push_back(std::move(batch));
            if (!free.empty()) {
                batch = std::move(free.back());
                free.pop_back();
            } else {
                batch = Batch();
                batch.reserve(kBatchReadings);
            }
            batch.clear();
            changed.notify_all();
            return true;
        };
        bool going = true;
        StreamedRecording read = streamRecording(path, [&](const RecordedReading& r, std::size_t) {
            if (!going) return;
            batch.push_back(r);
            if (batch.size() == kBatchReadings) going = handOver();
        });
        if (going && !batch.empty()) handOver();
        std::lock_guard lock(mutex);
        result = std::move(read);
        done = true;
        changed.notify_all();
    };
    std::thread reading(producer);
    struct Joiner {
        std::thread& thread;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        ~Joiner() {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            thread.join();
        }
    } joiner{reading, mutex, changed, stop};
    while (true) {
        Batch batch;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !full.empty() || done; });
            if (full.empty()) break;
            batch = std::move(full.front());
            full.pop_front();
            changed.notify_all();
        }
        batches(batch);
        std::lock_guard lock(mutex);
        free.push_back(std::move(batch));
    }
    std::lock_guard lock(mutex);
    return result;
}

namespace {

// Reads [offset, offset + size) of `fd` into `out` (fewer bytes at the end of the file).
bool readAt(int fd, std::size_t offset, std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n =
            ::pread(fd, out.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

}  // namespace

std::optional<StreamedRecording> streamRecordingInPieces(const std::string& path,
                                                         const ReadingBatchSink& batches,
                                                         std::size_t pieceBytes, unsigned threads) {
    if (path == "-" || pieceBytes == 0) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closeInput{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size < 2 * pieceBytes) return std::nullopt;

    // The header: the file up to the end of its first line that is not blank.
    std::string head;
    if (!readAt(fd, 0, std::min(size, kMaxLineBytes + 16), head)) return std::nullopt;
    std::size_t headerEnd = 0;
    for (std::size_t at = 0; at < head.size();) {
        const std::size_t end = head.find('\n', at);
        if (end == std::string::npos) return std::nullopt;
        const std::string_view line(head.data() + at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
            headerEnd = at;
            break;
        }
    }
    if (headerEnd == 0) return std::nullopt;
    const std::string header = head.substr(0, headerEnd);
    {
        RecordingReader probe(path);
        if (!probe.feed(header) || !probe.readsInPieces()) return std::nullopt;
    }

    const std::size_t pieces = (size - headerEnd + pieceBytes - 1) / pieceBytes;
    if (threads == 0) {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        threads = std::min(3u, cores - 1);
    }
    const std::size_t window = 2 * static_cast<std::size_t>(threads);  // pieces ahead at most

    struct Piece {
        std::unique_ptr<RecordingReader> reader;
        std::vector<RecordedReading> readings;
        bool ok = false;
        bool ready = false;
    };
    std::vector<Piece> slots(window);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t consumed = 0;  // pieces handed to `batches`
    std::atomic<std::size_t> next{0};
    bool stop = false;

    // One piece: its lines are those that begin in [begin, end) of the data.
    auto readPiece = [&](std::size_t index, std::string& buffer, Piece& piece) {
        const std::size_t begin = headerEnd + index * pieceBytes;
        const std::size_t end = std::min(size, begin + pieceBytes);
        const std::size_t from = index == 0 ? begin : begin - 1;
        if (!readAt(fd, from, std::min(size, end + kMaxLineBytes + 1) - from, buffer)) return false;
        std::size_t first = 0;  // in buffer
        if (index > 0) {
            const std::size_t newline = buffer.find('\n');
            if (newline == std::string::npos) return false;
            first = newline + 1;
        }
        // The piece ends after the line that holds its last byte.
        std::size_t last = buffer.size();
        if (end < size) {
            const std::size_t newline = buffer.find('\n', end - 1 - from);
            if (newline == std::string::npos) return false;
            last = newline + 1;
        }
        piece.readings.clear();
        piece.reader = std::make_unique<RecordingReader>(
            path, [&piece](const RecordedReading& r, std::size_t) { piece.readings.push_back(r); });
        if (!piece.reader->feed(header)) return false;
        if (first < last &&
            !piece.reader->feed(std::string_view(buffer.data() + first, last - first))) {
            return false;
        }
        // The last line without its newline, as the end of the input would read it.
        if (end == size && last > first && buffer[last - 1] != '\n' && !piece.reader->feed("\n")) {
            return false;
        }
        return true;
    };
    auto worker = [&] {
        std::string buffer;
        while (true) {
            const std::size_t index = next.fetch_add(1);
            if (index >= pieces) return;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return index < consumed + window || stop; });
                if (stop) return;
            }
            Piece& piece = slots[index % window];
            const bool ok = readPiece(index, buffer, piece);
            std::lock_guard lock(mutex);
            piece.ok = ok;
            piece.ready = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    struct Joiner {
        std::vector<std::thread>& workers;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        ~Joiner() {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            for (std::thread& t : workers)
                t.join();
        }
    } joiner{workers, mutex, changed, stop};
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back(worker);

    std::unique_ptr<RecordingReader> whole;
    for (std::size_t index = 0; index < pieces; ++index) {
        Piece& piece = slots[index % window];
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return piece.ready; });
        }
        if (!piece.ok) return std::nullopt;
        if (!whole) {
            whole = std::move(piece.reader);
        } else if (!whole->absorb(*piece.reader)) {
            return std::nullopt;
        }
        batches(piece.readings);
        std::lock_guard lock(mutex);
        piece.ready = false;
        piece.reader.reset();
        ++consumed;
        changed.notify_all();
    }
    if (!whole || !whole->finish()) return std::nullopt;
    StreamedRecording out;
    out.ok = true;
    out.units = whole->units();
    return out;
}

}  // namespace cpr::meter
