// Accelerometer recordings made with sensor-logging apps, read into the meter's terms: time in
// seconds, axes in g, z near -1 g with the phone lying screen-up at rest.
//
// Formats, told apart by the header: the native CSV "t,x,y,z" (exactly four columns);
// phyphox ("Time (s)", "Acceleration x (m/s^2)"... or "Time (s)","X (m/s^2)"...; comma, tab
// or semicolon separated, decimal comma with semicolons); Sensor Logger
// ("time,seconds_elapsed,z,y,x", seconds_elapsed is used); Physics Toolbox
// ("time,gFx,gFy,gFz,...", time in seconds or as the time of day hh:mm:ss:SSS, which may pass
// midnight). Units and direction are read from the data: a median magnitude near 9.8 means
// m/s², near 1 means g; a positive median z means the axes point the other way and are turned
// round. A recording whose readings average out near 0 (or whose magnitude mostly is near 0)
// holds acceleration without gravity and is refused with what to record instead. A number that is
// not finite, a reading beyond any phone's sensor (kMaxPlausibleG) and a time that goes backwards
// are malformed rows.
//
// The reader takes the file in pieces of any size and keeps only the line being read, so a
// recording of any length is read in fixed memory. The units are known only at the end: a
// stream is read once, its readings handed on as the file has them (a consumer measures each
// way of reading them and keeps the one finish() decides, or measures the one way that
// provisionalUnits() already points to and has finish() confirm it); a recording in memory
// can be read a second time with the units learnt, its readings converted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/measure/AxisDirection.hpp"

namespace cpr {

constexpr double STANDARD_GRAVITY = 9.80665;      // m/s² per g
constexpr std::size_t kMaxLineBytes = 64 * 1024;  // bytes: far beyond any app's row
constexpr std::size_t kQuotedFieldBytes = 40;     // bytes of a bad field shown in a message
constexpr std::size_t kScannerColumns = 16;       // columns a row may have

struct RecordedReading {
    double t;        // s
    double x, y, z;  // g
};

struct Recording {
    std::string format;                   // "native", "phyphox", "sensor-logger", "physics-toolbox"
    bool metresPerSecondSquared = false;  // the file was in m/s²
    bool turnedRound = false;             // the file's axes pointed the other way
    std::vector<RecordedReading> readings;
};

struct RecordingResult {
    std::optional<Recording> recording;
    std::string error;  // "FILE:LINE: what" (or "FILE: what" for the whole file)
};

// A line's numbers read ahead of the reader, on any thread, by its Scanner: t, x, y, z as the
// file has them, finite and within any phone's sensor, with their magnitude and its bin in the
// reader's statistics; not `ok` when the line needs the reader's general path (or is no row).
struct ScannedLine {
    std::array<double, 4> v{};
    double magnitude = 0;
    std::uint32_t bin = 0;
    bool ok = false;
};

// What the first reading learnt of the file.
struct RecordingUnits {
    std::string format;
    bool metresPerSecondSquared = false;
    bool turnedRound = false;
    double scale = 1.0;  // file units to g, negative when turned round
};

class RecordingReader {
  public:
    // (reading in the meter's terms, its line in the file from 1)
    using Sink = std::function<void(const RecordedReading&, std::size_t)>;

    // The first reading: checks every row and learns the units. `source` names the file in
    // messages; `raw`, when given, sees each reading as the file has it (times are final).
    explicit RecordingReader(std::string_view source, Sink raw = {});
    // The second reading of the same bytes: each reading, converted, goes to `sink`.
    RecordingReader(std::string_view source, RecordingUnits units, Sink sink);

    // The next bytes; false once the input is refused (error() says why).
    bool feed(std::string_view bytes);
    // The end of the input; false when refused. Then units() holds what was learnt.
    bool finish();

  private:
    struct Layout;

  public:
    // The reader's fast scan of a row's numbers, for one file's layout: a value that other
    // threads can use to read lines ahead while the reader goes on in order.
    class Scanner {
      public:
        // One result a line of `bytes` that a '\n' ends, in order (the rest is left).
        void scan(std::string_view bytes, std::vector<ScannedLine>& out) const;

      private:
        friend class RecordingReader;
        explicit Scanner(const Layout& layout);
        std::array<std::size_t, 4> columns_;
        std::size_t needed_;
        char separator_;
        bool exact_;
    };
    // Once the header is read and unless the file's rows take the general path (decimal
    // commas): its scanner. None before.
    std::optional<Scanner> scanner() const;
    bool layoutKnown() const { return layout_.has_value(); }
    // True between lines (no line begun and left unfinished by a piece).
    bool atLineStart() const { return partial_.empty(); }
    // As feed(), for bytes that start at a line's start, with `scanned` the scanner's results
    // for them: the rows it read are not read again. Lines after the last '\n' are kept as
    // feed() keeps them.
    bool feedScanned(std::string_view bytes, const std::vector<ScannedLine>& scanned);

    const std::string& error() const { return error_; }
    const RecordingUnits& units() const { return units_; }
    // What the readings so far clearly say of the units (as finish() would decide them on
    // these readings, with a margin); none while they say nothing clear. A consumer that
    // measures one way of reading from here confirms it with finish().
    std::optional<RecordingUnits> provisionalUnits() const;
    std::size_t readings() const { return readings_; }

  private:
    struct Layout {
        int format;
        char separator;
        bool decimalComma;
        std::array<std::size_t, 4> columns;  // t, x, y, z
        bool clockTime;
        std::size_t needed;  // fields a row must have at least
        bool exact;          // ... and at most
    };
    // Magnitudes binned by the top bits of the double, for the median in a message.
    static constexpr int kBinBits = 10;
    static constexpr int kLowExponent = -4, kHighExponent = 21;
    static constexpr std::size_t kBins = static_cast<std::size_t>(kHighExponent - kLowExponent)
                                         << kBinBits;

    enum class UnitKind { NoGravity, G, Metres, Unknown };
    UnitKind unitKind() const;
    bool line(std::string_view text);
    bool tooLong(std::string_view rest);
    bool header(std::string_view text);
    bool row(std::string_view text);
    // The row's numbers by the fast scan; false where the general path must read it.
    static bool fastRow(const Layout& layout, std::string_view text, std::array<double, 4>& v);
    bool fail(std::string what);
    bool failWhole(std::string what);
    void count(const std::array<double, 4>& v);
    void count(const std::array<double, 4>& v, double m, std::uint32_t bin);
    // The statistics' bin of a magnitude: kBins for those below, kBins + 1 above.
    static std::uint32_t binOf(double m);
    std::string medianText() const;

    std::string source_;
    bool learning_;
    Sink sink_;
    RecordingUnits units_;
    std::optional<Layout> layout_;
    std::string partial_;                   // the line read so far, when a piece ended inside it
    const ScannedLine* scanned_ = nullptr;  // the line's numbers read ahead, when given
    std::size_t line_ = 0;
    std::size_t readings_ = 0;
    std::string error_;
    bool failed_ = false;
    double firstTime_ = 0;            // s
    double previousTime_ = 0;         // s
    double dayOffset_ = 0;            // s added to clock times after midnight
    bool previousTimeOfDay_ = false;  // the reading before gave its time as hh:mm:ss:SSS
    // First lines of readings beyond the sensor if the file is in g (only then).
    std::size_t beyondIfG_ = 0;
    // Counts that decide the units exactly: the median lies below a bound when more than
    // half the readings do.
    std::uint64_t below0_3_ = 0, below0_5_ = 0, atMost2_ = 0, below5_ = 0, atMost20_ = 0;
    double sumX_ = 0, sumY_ = 0, sumZ_ = 0;  // file units
    AxisDirection direction_;
    std::vector<std::uint32_t> bins_;
    std::uint64_t binsBelow_ = 0, binsAbove_ = 0;
};

// A whole recording in memory, read twice.
RecordingResult parseRecording(std::string_view text, std::string_view source);

}  // namespace cpr
