#include "Input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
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

// An input opened for reading: `path`, or standard input for "-"; `error` says why not (a
// directory is refused). Closes what it opened.
struct Opened {
    std::string name;
    int fd = -1;
    bool own = false;
    struct stat info {};
    std::string error;

    explicit Opened(const std::string& path)
        : name(path == "-" ? "<stdin>" : path),
          fd(path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
          own(path != "-") {
        if (fd < 0) {
            error = unreadable(errno);
        } else if (::fstat(fd, &info) != 0) {
            error = unreadable(errno);
        } else if (S_ISDIR(info.st_mode)) {
            error = name + ": is a directory";
        }
    }
    ~Opened() {
        if (own && fd >= 0) ::close(fd);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    std::string unreadable(int errorNumber) const {
        return name + ": cannot read the file: " + std::strerror(errorNumber);
    }
};

// The readings on their way from the reader's thread to the thread that measures them, in
// batches; the reader waits when kBatches are unmeasured, so memory stays flat. A batch may
// say where the units were taken as settled, and with what the readings so far pointed to.
class Handover {
  public:
    using Measure = std::function<void(std::span<const RecordedReading>)>;
    using Settle = std::function<void(const std::optional<RecordingUnits>&)>;

    Handover(Measure measure, Settle settle)
        : measure_(std::move(measure)), settle_(std::move(settle)) {
        for (Batch& b : batches_)
            b.readings.reserve(kBatchReadings);
        thread_ = std::thread([this] { run(); });
    }
    ~Handover() { stop(true); }
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    // On the reader's thread.
    void add(const RecordedReading& r) {
        if (!current_) current_ = &acquire();
        current_->readings.push_back(r);
        if (current_->readings.size() == kBatchReadings) publish();
    }
    void settleHere(const std::optional<RecordingUnits>& units) {
        if (!current_) current_ = &acquire();
        current_->settleAfter = current_->readings.size();
        current_->settle = units;
    }
    // Every reading measured (or, `cancel`, the rest dropped); the measuring thread is done.
    void stop(bool cancel) {
        if (!thread_.joinable()) return;
        if (current_ && !cancel) publish();
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            cancelled_ = cancel;
        }
        changed_.notify_all();
        thread_.join();
    }

  private:
    static constexpr std::size_t kBatchReadings = 8192;
    static constexpr std::size_t kBatches = 4;
    static constexpr std::size_t kNoSettle = static_cast<std::size_t>(-1);
    struct Batch {
        std::vector<RecordedReading> readings;
        std::size_t settleAfter = kNoSettle;
        std::optional<RecordingUnits> settle;
    };

    Batch& acquire() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return produced_ - consumed_ < kBatches; });
        Batch& b = batches_[produced_ % kBatches];
        b.readings.clear();
        b.settleAfter = kNoSettle;
        b.settle.reset();
        return b;
    }
    void publish() {
        {
            std::lock_guard lock(mutex_);
            ++produced_;
        }
        changed_.notify_all();
        current_ = nullptr;
    }
    void run() {
        while (true) {
            Batch* b = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return consumed_ < produced_ || done_; });
                if (cancelled_ || consumed_ == produced_) return;
                b = &batches_[consumed_ % kBatches];
            }
            const std::span<const RecordedReading> all(b->readings);
            if (b->settleAfter == kNoSettle) {
                measure_(all);
            } else {
                measure_(all.first(b->settleAfter));
                settle_(b->settle);
                measure_(all.subspan(b->settleAfter));
            }
            {
                std::lock_guard lock(mutex_);
                ++consumed_;
            }
            changed_.notify_all();
        }
    }

    Measure measure_;
    Settle settle_;
    std::array<Batch, kBatches> batches_;
    Batch* current_ = nullptr;  // being filled, on the reader's thread
    std::size_t produced_ = 0, consumed_ = 0;
    bool done_ = false, cancelled_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

// Reads `fd` to its end into `reader` with the rows' numbers scanned ahead on worker threads,
// a piece each: the reader then only checks each row in order. A piece holds whole lines (what
// follows the last line end waits for the next piece), so each is scanned on its own; until
// the header is read, and for files whose rows the scanner does not read (decimal commas,
// clock times), the pieces go to the reader as they are. False as pump() is.
class ScanAhead {
  public:
    explicit ScanAhead(RecordingReader& reader) : reader_(reader) {}
    ~ScanAhead() { stopWorkers(); }
    ScanAhead(const ScanAhead&) = delete;
    ScanAhead& operator=(const ScanAhead&) = delete;

    bool pump(int fd, int& readErrno) {
        std::size_t filled = 0, fed = 0;  // pieces read, and handed to the reader
        bool end = false;
        while (true) {
            while (!end && filled - fed < kPieces) {
                Piece& piece = pieces_[filled % kPieces];
                if (!fill(fd, piece, end, readErrno)) return false;
                if (piece.size == 0) continue;  // nothing read, or all of it waits
                if (!scanning()) {
                    // Until the header is read the reader takes the piece line by line; the
                    // rest is scanned once it can be.
                    if (!feedUntilScannable(piece)) return false;
                    if (piece.begin == piece.size) continue;
                }
                if (scanning()) {
                    queue(filled % kPieces);
                } else {
                    piece.state = State::Serial;
                }
                ++filled;
            }
            if (fed == filled) break;
            Piece& piece = pieces_[fed % kPieces];
            bool ok = true;
            const std::string_view bytes(piece.bytes.data() + piece.begin,
                                         piece.size - piece.begin);
            if (piece.state == State::Serial) {
                ok = reader_.feed(bytes);
            } else {
                std::unique_lock lock(mutex_);
                scanned_.wait(lock, [&] { return piece.state == State::Scanned; });
                lock.unlock();
                ok = reader_.feedScanned(bytes, piece.scanned);
            }
            piece.state = State::Free;
            ++fed;
            if (!ok) return false;
        }
        if (!carry_.empty() && !reader_.feed(carry_)) return false;
        return reader_.finish();
    }

  private:
    static constexpr std::size_t kPieces = 8;
    static constexpr std::size_t kScanPieceBytes = 256 << 10;
    enum class State { Free, Queued, Scanned, Serial };
    struct Piece {
        std::vector<char> bytes;
        std::size_t size = 0;   // bytes held
        std::size_t begin = 0;  // the first not yet given to the reader
        std::vector<ScannedLine> scanned;
        State state = State::Free;
    };

    bool scanning() const { return scanner_.has_value(); }

    // The carried bytes and a piece from `fd`, cut after its last line end (the rest carried
    // again); `size` 0 when everything waits for more. A line longer than the reader takes
    // goes to it whole, which refuses it.
    bool fill(int fd, Piece& piece, bool& end, int& readErrno) {
        piece.bytes.resize(carry_.size() + kScanPieceBytes);
        std::memcpy(piece.bytes.data(), carry_.data(), carry_.size());
        ssize_t n;
        do {
            n = ::read(fd, piece.bytes.data() + carry_.size(), kScanPieceBytes);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            readErrno = errno;
            return false;
        }
        piece.begin = 0;
        piece.size = 0;
        if (n == 0) {
            end = true;
            return true;
        }
        const std::size_t held = carry_.size() + static_cast<std::size_t>(n);
        const char* data = piece.bytes.data();
        const char* last = static_cast<const char*>(::memrchr(data, '\n', held));
        if (!last && held <= kMaxLineBytes) {
            carry_.assign(data, held);
            return true;
        }
        const std::size_t cut = last ? static_cast<std::size_t>(last - data) + 1 : held;
        carry_.assign(data + cut, held - cut);
        piece.size = cut;
        return true;
    }

    bool feedUntilScannable(Piece& piece) {
        while (piece.begin < piece.size) {
            if (reader_.layoutKnown() && reader_.atLineStart()) {
                if ((scanner_ = reader_.scanner())) {
                    startWorkers();
                    return true;
                }
                // Rows the scanner does not read: the reader takes the rest as it comes.
                return true;
            }
            const char* data = piece.bytes.data() + piece.begin;
            const auto* nl =
                static_cast<const char*>(std::memchr(data, '\n', piece.size - piece.begin));
            const std::size_t length =
                nl ? static_cast<std::size_t>(nl - data) + 1 : piece.size - piece.begin;
            if (!reader_.feed(std::string_view(data, length))) return false;
            piece.begin += length;
        }
        return true;
    }

    void startWorkers() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::clamp(cores - 1, 1u, 4u);
        for (unsigned i = 0; i < workers; ++i)
            workers_.emplace_back([this] { work(); });
    }
    void stopWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        queued_.notify_all();
        for (std::thread& t : workers_)
            t.join();
        workers_.clear();
    }
    void queue(std::size_t index) {
        {
            std::lock_guard lock(mutex_);
            pieces_[index].state = State::Queued;
            waiting_.push_back(index);
        }
        queued_.notify_one();
    }
    void work() {
        while (true) {
            std::size_t index;
            {
                std::unique_lock lock(mutex_);
                queued_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                if (stopping_) return;
                index = waiting_.front();
                waiting_.erase(waiting_.begin());
            }
            Piece& piece = pieces_[index];
            piece.scanned.clear();
            scanner_->scan(
                std::string_view(piece.bytes.data() + piece.begin, piece.size - piece.begin),
                piece.scanned);
            {
                std::lock_guard lock(mutex_);
                piece.state = State::Scanned;
            }
            scanned_.notify_all();
        }
    }

    RecordingReader& reader_;
    std::optional<RecordingReader::Scanner> scanner_;
    std::array<Piece, kPieces> pieces_;
    std::string carry_;  // read after the last line end
    std::vector<std::thread> workers_;
    std::vector<std::size_t> waiting_;  // pieces to scan, oldest first
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable queued_, scanned_;
};

}  // namespace

StreamedRecording streamRecording(const std::string& path, const RecordingReader::Sink& sink) {
    StreamedRecording out;
    Opened in(path);
    if (!in.error.empty()) {
        out.error = in.error;
        return out;
    }
    const std::string& name = in.name;
    const int fd = in.fd;
    auto unreadable = [&](int error) { return in.unreadable(error); };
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

namespace {

// The file's readings measured as they are read. Until the reader has read kSettleReadings
// they are held; then the units they clearly point to (settle()) choose the one way of reading
// to measure, the held readings first. Without a clear answer by then every way is measured.
class SettlingMeter {
  public:
    explicit SettlingMeter(const MeterOptions& options) : options_(options) {
        held_.reserve(kSettleReadings);
    }

    void readings(std::span<const RecordedReading> batch) {
        if (session_) {
            session_->readings(batch);
        } else {
            held_.insert(held_.end(), batch.begin(), batch.end());
        }
    }
    void settle(const std::optional<RecordingUnits>& units) {
        if (units) {
            guess_ = units->scale;
            session_.emplace(options_, units->scale);
        } else {
            session_.emplace(options_);
        }
        session_->readings(held_);
        held_.clear();
        held_.shrink_to_fit();
    }
    // The units decided: the run, or nothing when this session measured another way.
    std::optional<MeterRun> finish(const RecordingUnits& units) {
        if (!session_) {
            settle(units);
        } else if (guess_ && *guess_ != units.scale) {
            return std::nullopt;
        }
        return session_->finish(units);
    }

  private:
    const MeterOptions& options_;
    std::vector<RecordedReading> held_;
    std::optional<double> guess_;
    std::optional<MeterSession> session_;
};

}  // namespace

FileAnalysis analyseFile(const std::string& path, const MeterOptions& options) {
    FileAnalysis out;
    Opened in(path);
    if (!in.error.empty()) {
        out.error = in.error;
        return out;
    }
    const std::string& name = in.name;
    const int fd = in.fd;
    const struct stat& info = in.info;
    auto unreadable = [&](int error) { return in.unreadable(error); };
    // A regular file can be read again should its end contradict its beginning; a stream
    // cannot, so it is measured every way from the start.
    const off_t start = S_ISREG(info.st_mode) ? ::lseek(fd, 0, SEEK_CUR) : off_t(-1);
    int readErrno = 0;
    RecordingUnits units;
    {
        std::optional<SettlingMeter> settling;
        std::optional<MeterSession> everyWay;
        if (start >= 0) {
            settling.emplace(options);
        } else {
            everyWay.emplace(options);
        }
        Handover handover(
            [&](std::span<const RecordedReading> batch) {
                if (settling) {
                    settling->readings(batch);
                } else {
                    everyWay->readings(batch);
                }
            },
            [&](const std::optional<RecordingUnits>& provisional) {
                if (settling) settling->settle(provisional);
            });
        const RecordingReader* self = nullptr;
        RecordingReader reader(name, [&](const RecordedReading& r, std::size_t) {
            handover.add(r);
            if (settling && self->readings() == kSettleReadings) {
                handover.settleHere(self->provisionalUnits());
            }
        });
        self = &reader;
        out.passes = 1;
        ScanAhead ahead(reader);
        const bool read = ahead.pump(fd, readErrno);
        handover.stop(!read);
        if (!read) {
            out.error = readErrno ? unreadable(readErrno) : reader.error();
            return out;
        }
        units = reader.units();
        std::optional<MeterRun> run = settling ? settling->finish(units) : everyWay->finish(units);
        if (run) {
            out.ok = true;
            out.run = std::move(*run);
            return out;
        }
    }
    // The end said otherwise than the beginning: once more from the start, the units known.
    if (::lseek(fd, start, SEEK_SET) != start) {
        out.error = unreadable(errno);
        return out;
    }
    out.passes = 2;
    MeterSession session(options, units.scale);
    Handover handover([&](std::span<const RecordedReading> batch) { session.readings(batch); },
                      [](const std::optional<RecordingUnits>&) {});
    RecordingReader again(name, [&](const RecordedReading& r, std::size_t) { handover.add(r); });
    ScanAhead ahead(again);
    const bool read = ahead.pump(fd, readErrno);
    handover.stop(!read);
    if (!read) {
        out.error = readErrno ? unreadable(readErrno) : again.error();
        return out;
    }
    if (again.units().scale != units.scale) {
        out.error = name + ": the file changed while it was read";
        return out;
    }
    out.ok = true;
    out.run = session.finish(units);
    return out;
}

}  // namespace cpr::meter
