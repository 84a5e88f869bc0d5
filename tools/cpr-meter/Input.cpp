#include "Input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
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

// The file's readings measured as they are read. Until kSettleReadings have come they are
// held; then the units they clearly point to choose the one way of reading to measure, the
// held readings first. Without a clear answer by then every way is measured.
class SettlingMeter {
  public:
    SettlingMeter(const MeterOptions& options, const RecordingReader& reader)
        : options_(options), reader_(reader) {
        held_.reserve(kSettleReadings);
    }

    void reading(const RecordedReading& r) {
        if (session_) {
            session_->reading(r);
            return;
        }
        held_.push_back(r);
        if (held_.size() == kSettleReadings) settle(reader_.provisionalUnits());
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
    void settle(const std::optional<RecordingUnits>& units) {
        if (units) {
            guess_ = units->scale;
            session_.emplace(options_, units->scale);
        } else {
            session_.emplace(options_);
        }
        for (const RecordedReading& r : held_)
            session_->reading(r);
        held_.clear();
    }

    const MeterOptions& options_;
    const RecordingReader& reader_;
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
    std::vector<char> buffer(kPieceBytes);
    int readErrno = 0;
    RecordingUnits units;
    {
        std::optional<SettlingMeter> settling;
        std::optional<MeterSession> everyWay;
        RecordingReader reader(name, [&](const RecordedReading& r, std::size_t) {
            if (settling) {
                settling->reading(r);
            } else {
                everyWay->reading(r);
            }
        });
        if (start >= 0) {
            settling.emplace(options, reader);
        } else {
            everyWay.emplace(options);
        }
        out.passes = 1;
        if (!pump(fd, reader, buffer, readErrno)) {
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
    RecordingReader again(name, [&](const RecordedReading& r, std::size_t) { session.reading(r); });
    if (!pump(fd, again, buffer, readErrno)) {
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
