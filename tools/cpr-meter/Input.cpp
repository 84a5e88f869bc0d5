#include "Input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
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

}  // namespace cpr::meter
