/*
 * Turns the bytes of an accelerometer log into timed readings, cutting them into lines and reading
 * each line by a layout taken from the first non-blank one. While learning, accepted rows go out
 * unscaled and add to running counts and sums, from which finish() settles the unit and the
 * direction. A converting reader keeps no such statistics and multiplies the axes by the scale it
 * was given. finish() has to follow the last bytes, because it also reads a last line that no
 * newline ends. The first refusal is kept in failed_ and error_, and later calls to feed() and
 * finish() then return false.
 */
#include "app/measure/Recording.hpp"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/measure/SignalChain.hpp"

namespace cpr {

namespace {

// Median magnitudes that tell the units apart.
constexpr double kNoGravityBelow = 0.3;                // g or m/s²: gravity has been taken out
// The g and m/s² bands leave a gap on purpose of the test in unitKind(): a median of 3, for
// example, lies in neither and the unit stays unknown.
constexpr double kGMin = 0.5, kGMax = 2.0;             // g
constexpr double kMetresMin = 5.0, kMetresMax = 20.0;  // m/s²
constexpr double kSecondsPerDay = 86400;               // s
constexpr double kMidnightJump =
    kSecondsPerDay / 2;  // s: a clock going back this far passed midnight
// Sizes the fixed arrays in fastRow() and row(); header() refuses a layout that needs more, so the
// column indices stay inside them.
constexpr std::size_t kMaxColumns = kScannerColumns;

enum Format { kNative, kPhyphox, kSensorLogger, kPhysicsToolbox };

// Blanks go first, then one pair of quotes, so blanks inside the quotes stay. The result is a view
// into the caller's text and lives no longer than that.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The cast to unsigned char matters: tolower() is undefined for a negative char, which a UTF-8
// byte can be.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits a line into at most N fields (the rest are left out of `out`); returns the count of
// all fields.
template <std::size_t N>
std::size_t split(std::string_view line, char separator, std::array<std::string_view, N>& out) {
    // An empty line counts as one empty field and "a,b," as three. Quotes do not protect a
    // separator. Entries of `out` past the count are left as they were.
    std::size_t count = 0;
    std::size_t begin = 0;
    while (true) {
        std::size_t end = line.find(separator, begin);
        if (count < N) {
            out[count] =
                trim(line.substr(begin, end == std::string_view::npos ? end : end - begin));
        }
        ++count;
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    return count;
}

// Has no limit on the number of names, unlike split(), so a wanted column is found wherever it
// stands. Names come out in lower case, which makes the header match whatever its capitals.
std::vector<std::string> headerNames(std::string_view line, char separator) {
    std::vector<std::string> names;
    std::size_t begin = 0;
    while (true) {
        std::size_t end = line.find(separator, begin);
        names.push_back(
            lower(trim(line.substr(begin, end == std::string_view::npos ? end : end - begin))));
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    return names;
}

// The order of `wanted` is the order of preference, not the order in the file: the first name that
// is present wins. The names must be given in lower case to match headerNames().
std::optional<std::size_t> column(const std::vector<std::string>& names,
                                  std::initializer_list<std::string_view> wanted) {
    for (std::string_view w : wanted) {
        auto it = std::find(names.begin(), names.end(), w);
        if (it != names.end()) return static_cast<std::size_t>(it - names.begin());
    }
    return std::nullopt;
}

const char* formatName(int f) {
    switch (f) {
        case kNative:
            return "native";
        case kPhyphox:
            return "phyphox";
        case kSensorLogger:
            return "sensor-logger";
        case kPhysicsToolbox:
            return "physics-toolbox";
    }
    return "";
}

// Reads digits from `p` into `mantissa`, counting them in `digits`; past 19 digits the
// mantissa wraps, and the caller refuses such a number.
[[gnu::always_inline]] inline const char* scanDigits(const char* p, const char* end,
                                                     std::uint64_t& mantissa, int& digits) {
    std::uint64_t m = mantissa;
    const char* const start = p;
    for (; p < end; ++p) {
        // The subtraction is unsigned, so a character below '0' wraps to a huge value and the one
        // comparison with 9 rejects both sides of the digit range.
        const auto d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (d > 9) break;
        m = m * 10 + d;
    }
    // Capped at 20, which is already over the limit of 19, so a very long run of digits cannot
    // overflow the count.
    digits += static_cast<int>(std::min<std::ptrdiff_t>(p - start, 20));
    mantissa = m;
    return p;
}

// Plain decimals with at most 19 digits and a small exponent are exact as an integer times a
// power of ten that a double holds exactly, so one multiplication or division rounds them
// correctly; everything else goes to from_chars. Recordings are mostly such numbers, and this
// path makes reading them several times faster.
[[gnu::always_inline]] inline const char* scanDecimal(const char* p, const char* end, double& out) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExactMantissa = std::uint64_t(1) << 53;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0, exponent = 0;
    const char* intStart = p;
    p = scanDigits(p, end, mantissa, digits);
    bool any = p > intStart;
    if (p < end && *p == '.') {
        const char* fracStart = ++p;
        p = scanDigits(p, end, mantissa, digits);
        // Digits after the point go into the same mantissa and lower the exponent: "9.81" gives
        // 981 with exponent -2, and the result is 981 / 100.
        exponent -= static_cast<int>(p - fracStart);
        any = any || p > fracStart;
    }
    // Needs a digit on at least one side of the point, so "5." and ".5" pass and "." does not.
    // Leading zeros count towards the 19 digits too, which merely sends such a number to
    // from_chars.
    if (!any || digits > 19) return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == '-' || *p == '+')) expNegative = *p++ == '-';
        int e = 0;
        const char* expStart = p;
        // Stopping at 1000 keeps `e` from overflowing. An exponent that large stays outside ±22
        // even after the fraction digits are taken off, so the number is still given up below.
        for (; p < end && *p >= '0' && *p <= '9' && e < 1000; ++p)
            e = e * 10 + (*p - '0');
        if (p == expStart) return nullptr;
        exponent += expNegative ? -e : e;
    }
    // Up to 2^53 each integer is exact in a double, and so are the powers up to 1e22. Past either
    // bound the single operation below could round twice.
    if (mantissa > kExactMantissa || exponent < -22 || exponent > 22) return nullptr;
    double value = static_cast<double>(mantissa);
    value = exponent < 0 ? value / kPowers[-exponent] : value * kPowers[exponent];
    out = negative ? -value : value;
    // Points just after the number, which need not be the end of the text: "1.5abc" stops at 'a'.
    // Callers must check what follows.
    return p;
}

// Takes the number only if the scan used up the whole of `s`; trailing characters give no value.
std::optional<double> fastDecimal(std::string_view s) {
    double value = 0;
    const char* end = s.data() + s.size();
    if (scanDecimal(s.data(), end, value) != end) return std::nullopt;
    return value;
}

// Tries the exact fast path first and from_chars for the rest. The field must be a number from end
// to end, without blanks, since trimming is done by split().
std::optional<double> number(std::string_view field, bool decimalComma) {
    char buffer[64];
    if (decimalComma) {
        // The comma is replaced in a local copy, so a field of 64 bytes or more is refused rather
        // than cut. A field with both marks, such as "1.234,5", becomes "1.234.5" and fails below.
        if (field.size() >= sizeof buffer) return std::nullopt;
        std::replace_copy(field.begin(), field.end(), buffer, ',', '.');
        field = std::string_view(buffer, field.size());
    }
    // Neither parser takes a leading '+', so it is removed here.
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        // One sign only: "+-1" is not a number.
        if (!field.empty() && (field.front() == '-' || field.front() == '+')) return std::nullopt;
    }
    if (auto fast = fastDecimal(field)) return fast;
    double value = 0;
    auto [end, error] = fast_float::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars also accepts "nan" and "inf", hence the test for a finite value beside those for
    // an error and for leftover text.
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Physics Toolbox writes either seconds or the time of day as hh:mm:ss:SSS.
std::optional<double> clockSeconds(std::string_view field, bool& timeOfDay) {
    // Reported back because row() lets time pass midnight only between two times of day; a plain
    // count of seconds that falls is an error.
    timeOfDay = field.find(':') != std::string_view::npos;
    if (!timeOfDay) return number(field, false);
    std::array<std::string_view, 4> parts;
    // All four parts are required. "01:02:03:500" gives 3600 + 120 + 3 + 0.5 = 3723.5 s.
    if (split(field, ':', parts) != 4) return std::nullopt;
    double seconds = 0;
    const double scale[4] = {3600, 60, 1, 0.001};
    const double limit[4] = {24, 60, 60, 1000};  // a time of day, so that midnight is clear
    for (std::size_t i = 0; i < 4; ++i) {
        auto v = number(parts[i], false);
        if (!v || !(*v >= 0 && *v < limit[i])) return std::nullopt;
        seconds += *v * scale[i];
    }
    return seconds;
}

// A field as a message shows it: at most kQuotedFieldBytes, control bytes as '?'.
std::string quoted(std::string_view field) {
    // The size is added only when the field was cut, so a message stays short whatever the field
    // holds.
    std::string out = "\"";
    for (char c : field.substr(0, kQuotedFieldBytes))
        out += std::iscntrl(static_cast<unsigned char>(c)) ? '?' : c;
    out += '"';
    if (field.size() > kQuotedFieldBytes) {
        out += " (cut, " + std::to_string(field.size()) + " bytes)";
    }
    return out;
}

// The start of an overlong line, the same however much of it has been read.
std::string opening(std::string_view line) {
    // Cutting before quoted() keeps the byte count out of the message; that count would depend on
    // where the pieces of input happened to end.
    return quoted(line.substr(0, kQuotedFieldBytes)) + "...";
}

double magnitude(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

// Finite, and not beyond the sensor in either unit (a reading that is so only in g waits for
// the units).
bool withinSensor(const std::array<double, 4>& v) {
    // The limit is taken in m/s², the larger of the two scales, since the unit is not known yet.
    // Squares are compared to spare a root, and a NaN or infinite axis fails the comparison, so
    // only the time needs its own test.
    constexpr double kLargest = kMaxPlausibleG * STANDARD_GRAVITY;
    return std::isfinite(v[0]) && v[1] * v[1] + v[2] * v[2] + v[3] * v[3] <= kLargest * kLargest;
}

}  // namespace

// Only a learning reader allocates the histogram, 25 powers of two with 1024 bins each; count()
// must not run without it.
RecordingReader::RecordingReader(std::string_view source, Sink raw)
    : source_(source), learning_(true), sink_(std::move(raw)) {
    bins_.assign(kBins, 0);
}

// `units` should come from a finished first reading of the same bytes: its scale is applied from
// the first row on, and finish() does not check it again.
RecordingReader::RecordingReader(std::string_view source, RecordingUnits units, Sink sink)
    : source_(source), learning_(false), sink_(std::move(sink)), units_(std::move(units)) {}

// Uses the current line_, so a caller reporting another line must set line_ first, as finish()
// does. Returning false lets callers write `return fail(...)`.
bool RecordingReader::fail(std::string what) {
    error_ = source_ + ":" + std::to_string(line_) + ": " + what;
    failed_ = true;
    return false;
}

// For refusals that belong to no single line, such as a missing header or an undecided unit.
bool RecordingReader::failWhole(std::string what) {
    error_ = source_ + ": " + what;
    failed_ = true;
    return false;
}

// Joins the kept part and the new piece so the message shows the line's true start wherever the
// input was split. line() never sees this line, so it is counted here.
bool RecordingReader::tooLong(std::string_view rest) {
    std::string start = partial_.substr(0, kQuotedFieldBytes);
    start.append(rest.substr(0, kQuotedFieldBytes - start.size()));
    ++line_;
    return fail("malformed row: longer than " + std::to_string(kMaxLineBytes) +
                " bytes, starting " + opening(start));
}

// A line that lies whole inside one piece is parsed in place; only a line cut by the end of a
// piece is copied into partial_.
bool RecordingReader::feed(std::string_view bytes) {
    if (failed_) return false;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view text = bytes.substr(0, end);
        // Tested before appending, so partial_ never grows past kMaxLineBytes even if no newline
        // ever comes.
        if (partial_.size() + text.size() > kMaxLineBytes) return tooLong(text);
        if (end == std::string_view::npos) {
            partial_.append(text);
            return true;
        }
        bytes.remove_prefix(end + 1);
        if (partial_.empty()) {
            if (!line(text)) return false;
        } else {
            partial_.append(text);
            const bool ok = line(partial_);
            // Cleared only after line() returns, because the text being parsed is a view into
            // partial_.
            partial_.clear();
            if (!ok) return false;
        }
    }
    return true;
}

// Checks run from the most basic to the most specific, and unitKind() relies on that: it divides
// by the number of readings, which is known to be above zero by then.
bool RecordingReader::finish() {
    if (failed_) return false;
    if (!partial_.empty()) {
        const std::string last = std::move(partial_);
        // A moved-from string has no guaranteed content, so it is emptied explicitly to keep
        // atLineStart() right.
        partial_.clear();
        if (!line(last)) return false;
    }
    if (!layout_) return failWhole("empty file, no header");
    if (readings_ == 0) return failWhole("no readings");
    if (!learning_) return true;

    units_.format = formatName(layout_->format);
    double scale = 1.0;
    switch (unitKind()) {
        case UnitKind::NoGravity:
            return failWhole(
                "holds acceleration without gravity (its readings average out near 0); record "
                "with gravity included: Sensor Logger's Total Acceleration (not its "
                "Accelerometer), phyphox's \"Acceleration (with g)\", Physics Toolbox's g-Force "
                "Meter");
        case UnitKind::G:
            // withinSensor() let these rows pass because they were plausible in m/s². Now that the
            // file is known to be in g, the first of them is refused under its own line number.
            if (beyondIfG_) {
                line_ = beyondIfG_;
                return fail("malformed row: beyond any phone's sensor (more than 100 g)");
            }
            break;
        case UnitKind::Metres:
            // A file reading of 9.81 becomes about 1.0003 g.
            scale = 1.0 / STANDARD_GRAVITY;
            units_.metresPerSecondSquared = true;
            break;
        case UnitKind::Unknown:
            return failWhole("cannot tell the unit (median magnitude " + medianText() +
                             " is neither near 1 g nor near 9.8 m/s^2)");
    }
    // A negative scale flips all three axes at once, so turning round and converting take one
    // multiplication in row().
    if (direction_.turnedRound()) {
        scale = -scale;
        units_.turnedRound = true;
    }
    units_.scale = scale;
    return true;
}

RecordingReader::UnitKind RecordingReader::unitKind() const {
    // With 5 readings the rank is 2, so at least 3 must lie below a bound; with 4 it is also 2 and
    // again takes 3.
    const std::uint64_t half = readings_ / 2;  // the median is the reading of this rank
    auto medianBelow = [&](std::uint64_t count) { return count > half; };
    // Without gravity the readings are the motion alone, which averages out over a recording
    // (the phone ends where it began) however hard the pushes: a mean near 0 where gravity
    // gives 1 g or 9.8 m/s², or most readings near 0.
    const double n = static_cast<double>(readings_);
    // Catches what the median misses: readings that swing between +1 and -1 on one axis have a
    // median magnitude of 1, but their mean vector is near 0.
    const double meanMagnitude = magnitude(sumX_ / n, sumY_ / n, sumZ_ / n);
    if (medianBelow(below0_3_) || meanMagnitude < kNoGravityBelow) return UnitKind::NoGravity;
    // The lower bound counts readings strictly below it and the upper those at or below it, so
    // both ends of the band belong to it. The m/s² test works the same way.
    if (!medianBelow(below0_5_) && medianBelow(atMost2_)) return UnitKind::G;
    if (!medianBelow(below5_) && medianBelow(atMost20_)) return UnitKind::Metres;
    return UnitKind::Unknown;
}

std::optional<RecordingUnits> RecordingReader::provisionalUnits() const {
    if (!learning_ || failed_ || !layout_ || readings_ == 0) return std::nullopt;
    // Clear only: most readings on one side of gravity, and the median well inside a unit's
    // band (a quarter of the readings to spare on either side).
    if (!direction_.clear(readings_)) return std::nullopt;
    // With 1000 readings, at most 250 may lie below the band and 250 above it.
    const std::uint64_t quarter = readings_ / 4;
    RecordingUnits units;
    units.format = formatName(layout_->format);
    const UnitKind kind = unitKind();
    // A reading too large for g also blocks this answer, since finish() would refuse the file if
    // the unit stayed g.
    if (kind == UnitKind::G && below0_5_ <= quarter && readings_ - atMost2_ <= quarter &&
        beyondIfG_ == 0) {
        units.scale = 1.0;
    } else if (kind == UnitKind::Metres && below5_ <= quarter && readings_ - atMost20_ <= quarter) {
        units.scale = 1.0 / STANDARD_GRAVITY;
        units.metresPerSecondSquared = true;
    } else {
        return std::nullopt;
    }
    if (direction_.turnedRound()) {
        units.scale = -units.scale;
        units.turnedRound = true;
    }
    return units;
}

// Walks the histogram, adding up counts until they pass the median's rank. Memory stays fixed at
// the cost of an approximate value, which is why only the message uses it and unitKind() relies on
// exact counts.
std::string RecordingReader::medianText() const {
    const std::uint64_t rank = readings_ / 2;
    std::uint64_t seen = binsBelow_;
    if (rank < seen) return "below 0.1";
    for (std::size_t i = 0; i < bins_.size(); ++i) {
        seen += bins_[i];
        if (rank < seen) {
            // The middle of the bin: within a part in two thousand.
            const int exponent = kLowExponent + static_cast<int>(i >> kBinBits);
            const double fraction =
                1.0 + (static_cast<double>(i & ((1u << kBinBits) - 1)) + 0.5) / (1 << kBinBits);
            char text[32];
            std::snprintf(text, sizeof text, "about %.3g", std::ldexp(fraction, exponent));
            return text;
        }
    }
    return "above 1e6";
}

std::uint32_t RecordingReader::binOf(double m) {
    // m = 1.f * 2^exponent: the exponent and the top bits of the fraction, from the double's
    // bits (m is finite and not negative; 0 and subnormals fall below every bin).
    std::uint64_t bits = 0;
    std::memcpy(&bits, &m, sizeof bits);  // std::bit_cast, which not every library has yet
    // The sign bit is 0 for a magnitude, so the shift leaves the biased exponent alone.
    const int exponent = static_cast<int>(bits >> 52) - 1023;
    if (exponent < kLowExponent) return static_cast<std::uint32_t>(kBins);
    if (exponent >= kHighExponent) return static_cast<std::uint32_t>(kBins + 1);
    // The leading fraction bits split each power of two into 1024 equal steps. For 3.0 = 1.5 × 2^1
    // the step is 512 and the bin (1 + 4) × 1024 + 512 = 5632.
    const auto sub = static_cast<std::size_t>((bits >> (52 - kBinBits)) & ((1u << kBinBits) - 1));
    return static_cast<std::uint32_t>(
        (static_cast<std::size_t>(exponent - kLowExponent) << kBinBits) + sub);
}

void RecordingReader::count(const std::array<double, 4>& v) {
    const double m = magnitude(v[1], v[2], v[3]);
    count(v, m, binOf(m));
}

// Takes the magnitude and bin ready-made so that rows read ahead by a Scanner skip the root here.
// Both must belong to `v`, or the counts and the sums would describe different readings.
void RecordingReader::count(const std::array<double, 4>& v, double m, std::uint32_t bin) {
    below0_3_ += m < kNoGravityBelow;
    below0_5_ += m < kGMin;
    atMost2_ += m <= kGMax;
    below5_ += m < kMetresMin;
    atMost20_ += m <= kMetresMax;
    sumX_ += v[1];
    sumY_ += v[2];
    sumZ_ += v[3];
    direction_.add(v[3]);
    // line_ starts from 1 at the first row, so 0 can stand for no such reading; only the first is
    // kept.
    if (m > kMaxPlausibleG && beyondIfG_ == 0) beyondIfG_ = line_;
    if (bin == kBins) {
        ++binsBelow_;
    } else if (bin == kBins + 1) {
        ++binsAbove_;
    } else {
        ++bins_[bin];
    }
}

bool RecordingReader::line(std::string_view text) {
    // Counted before anything can fail, and for blank lines too, so messages match the line
    // numbers of the file.
    ++line_;
    // A UTF-8 byte order mark would otherwise become part of the first column's name and the
    // header would not match.
    if (line_ == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!layout_) return header(text);
    return row(text);
}

bool RecordingReader::header(std::string_view text) {
    // Blank lines ahead of the header are skipped; layout_ stays unset, so the next line is tried
    // as the header.
    if (trim(text).empty()) return true;
    char separator = ',';
    // A tab outranks a semicolon and a semicolon a comma, because commas may also be decimal marks
    // in a semicolon file.
    if (text.find('\t') != std::string_view::npos) {
        separator = '\t';
    } else if (text.find(';') != std::string_view::npos) {
        separator = ';';
    }
    const auto names = headerNames(text, separator);
    const bool decimalComma = separator == ';';
    std::optional<Layout> layout;
    // Leaves `layout` empty if a column is missing, so a header that matches a format only in part
    // ends as an unknown format.
    auto make = [&](int f, std::optional<std::size_t> t, std::optional<std::size_t> x,
                    std::optional<std::size_t> y, std::optional<std::size_t> z,
                    bool clock = false) {
        if (t && x && y && z) {
            layout = Layout{f, separator, decimalComma, {*t, *x, *y, *z}, clock, 0, f == kNative};
        }
    };
    if (names.size() == 4 && names[0] == "t" && names[1] == "x" && names[2] == "y" &&
        names[3] == "z") {
        make(kNative, 0, 1, 2, 3);
    } else if (!names.empty() && names[0] == "time (s)") {
        // Plain acceleration is preferred over linear where a file has both. A file with only
        // linear columns gets past the header, and its readings then meet the gravity test in
        // finish().
        make(
            kPhyphox, 0,
            column(names, {"acceleration x (m/s^2)", "x (m/s^2)", "linear acceleration x (m/s^2)"}),
            column(names, {"acceleration y (m/s^2)", "y (m/s^2)", "linear acceleration y (m/s^2)"}),
            column(names,
                   {"acceleration z (m/s^2)", "z (m/s^2)", "linear acceleration z (m/s^2)"}));
    } else if (column(names, {"seconds_elapsed"})) {
        // Columns are found by name, so their order is free: "time,seconds_elapsed,z,y,x" gives
        // the indices 1, 4, 3, 2 and needs 5 fields.
        make(kSensorLogger, column(names, {"seconds_elapsed"}), column(names, {"x"}),
             column(names, {"y"}), column(names, {"z"}));
    } else if (!names.empty() && names[0] == "time" && column(names, {"gfx"})) {
        make(kPhysicsToolbox, 0, column(names, {"gfx"}), column(names, {"gfy"}),
             column(names, {"gfz"}), true);
    }
    if (!layout) return fail("unknown recording format");
    // One past the rightmost column used. Columns beyond it are never read, so only this number
    // has to fit the fixed arrays.
    layout->needed = *std::max_element(layout->columns.begin(), layout->columns.end()) + 1;
    if (layout->needed > kMaxColumns) return fail("too many columns");
    layout_ = layout;
    return true;
}

// Writes `v` only on success. A false result does not mean the row is bad, only that row() must
// read it the slower way and word the error if there is one.
bool RecordingReader::fastRow(const Layout& layout, std::string_view text,
                              std::array<double, 4>& v) {
    // A row of bare numbers, read in one pass; anything else (quotes, blanks, decimal commas,
    // clock times, numbers the fast scan does not take, rows of the wrong length) takes the
    // general path.
    if (layout.decimalComma) return false;
    const char* p = text.data();
    const char* end = p + text.size();
    // Left unset for a skipped column that holds no number; only the four columns of the layout
    // are read out afterwards.
    double fields[kMaxColumns];
    for (std::size_t col = 0; col < layout.needed; ++col) {
        if (col > 0) {
            // Also turns away a number with text behind it. In "12:30:00:000" the scan stops at
            // the first ':', which is no separator, so the clock time goes to the general path.
            if (p >= end || *p != layout.separator) return false;
            ++p;
        }
        const char* next = scanDecimal(p, end, fields[col]);
        if (!next) {
            // A column the meter does not read may hold anything.
            if (std::find(layout.columns.begin(), layout.columns.end(), col) !=
                layout.columns.end()) {
                return false;
            }
            next = std::find(p, end, layout.separator);
        }
        p = next;
    }
    // Extra columns are fine unless the format is exact; there a fifth field falls through to
    // row(), which reports the count.
    if (!(p == end || (!layout.exact && *p == layout.separator))) return false;
    for (std::size_t i = 0; i < 4; ++i)
        v[i] = fields[layout.columns[i]];
    return true;
}

// Copies what it needs and keeps no reference to the reader, so it can outlive it and be used on
// another thread.
RecordingReader::Scanner::Scanner(const Layout& layout)
    : columns_(layout.columns),
      needed_(layout.needed),
      separator_(layout.separator),
      exact_(layout.exact) {}

void RecordingReader::Scanner::scan(std::string_view bytes, std::vector<ScannedLine>& out) const {
    // Only the fields fastRow() looks at carry meaning here; the format and the clock flag are
    // fillers. No decimal comma is right because scanner() hands out no scanner for such files.
    Layout layout{0, separator_, false, columns_, false, needed_, exact_};
    while (true) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) return;
        std::string_view text = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // Added for blank and unreadable lines as well: feedScanned() pairs results with lines by
        // position, and one missing entry would give later rows the wrong numbers.
        ScannedLine& line = out.emplace_back();
        line.ok = fastRow(layout, text, line.v) && withinSensor(line.v);
        if (line.ok) {
            line.magnitude = magnitude(line.v[1], line.v[2], line.v[3]);
            line.bin = binOf(line.magnitude);
        }
    }
}

std::optional<RecordingReader::Scanner> RecordingReader::scanner() const {
    // Clock times are excluded along with decimal commas, since the fast scan would turn down
    // their rows anyway.
    if (!layout_ || layout_->decimalComma || layout_->clockTime || failed_) return std::nullopt;
    return Scanner(*layout_);
}

bool RecordingReader::feedScanned(std::string_view bytes, const std::vector<ScannedLine>& scanned) {
    if (failed_) return false;
    std::size_t next = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        // Goes over to feed() for the rest once the results run out, a line has no end yet, or an
        // earlier piece left a line open, in which case the results would not line up.
        if (end == std::string_view::npos || !partial_.empty() || next == scanned.size()) {
            return feed(bytes);
        }
        const std::string_view text = bytes.substr(0, end);
        // Neither scan() nor line() checks the length, so the limit of feed() is repeated here.
        if (text.size() > kMaxLineBytes) return tooLong(text);
        bytes.remove_prefix(end + 1);
        scanned_ = &scanned[next++];
        const bool ok = line(text);
        // Reset at once: a pointer left behind would make a later feed() take this line's numbers
        // for its own rows.
        scanned_ = nullptr;
        if (!ok) return false;
    }
    return true;
}

bool RecordingReader::row(std::string_view text) {
    const Layout& layout = *layout_;
    std::array<double, 4> v{};
    bool parsed = false;
    // Three cases follow: numbers read ahead are used as they are, a line the Scanner gave up on
    // goes straight to the general path, and without a Scanner the fast scan is tried here.
    const bool ahead = scanned_ && scanned_->ok;
    if (ahead) {
        v = scanned_->v;
        parsed = true;
    } else if (!scanned_) {
        parsed = fastRow(layout, text, v);
    }
    bool timeOfDay = false;
    if (!parsed) {
        if (trim(text).empty()) return true;
        std::array<std::string_view, kMaxColumns> fields;
        const std::size_t count = split(text, layout.separator, fields);
        if (count < layout.needed) return fail("malformed row: too few fields");
        if (layout.exact && count > layout.needed) {
            return fail("malformed row: " + std::to_string(count) +
                        " fields where the format has " + std::to_string(layout.needed));
        }
        for (std::size_t i = 0; i < 4; ++i) {
            std::string_view field = fields[layout.columns[i]];
            auto value = (i == 0 && layout.clockTime) ? clockSeconds(field, timeOfDay)
                                                      : number(field, layout.decimalComma);
            if (!value) return fail("malformed row: not a number: " + quoted(field));
            v[i] = *value;
        }
    }
    // A result marked ok has already passed withinSensor(), so only rows read here are tested. The
    // finite test comes first to give such rows their own message.
    if (!ahead) {
        if (!std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); })) {
            return fail("malformed row: a number that is not finite");
        }
        if (!withinSensor(v)) {
            return fail("malformed row: beyond any phone's sensor (more than 100 g)");
        }
    }
    double t = v[0] + dayOffset_;
    if (readings_ > 0 && t < previousTime_) {
        // From 23:59:59:900 to 00:00:00:000 time falls by 86399.9 s, more than half a day, so the
        // offset grows by 86400 and the new time is 86400. A smaller step back is an error; equal
        // times are accepted.
        if (timeOfDay && previousTimeOfDay_ && previousTime_ - t > kMidnightJump) {
            dayOffset_ += kSecondsPerDay;
            t += kSecondsPerDay;
        } else {
            return fail("malformed row: time goes backwards");
        }
    }
    if (readings_ == 0) firstTime_ = t;
    previousTime_ = t;
    previousTimeOfDay_ = timeOfDay;
    ++readings_;
    RecordedReading r{t, v[1], v[2], v[3]};
    // The sink gets file units here, because the scale is not known before finish().
    if (learning_) {
        if (ahead) {
            count(v, scanned_->magnitude, scanned_->bin);
        } else {
            count(v);
        }
        if (sink_) sink_(r, line_);
        return true;
    }
    if (units_.scale != 1.0) {
        r.x *= units_.scale;
        r.y *= units_.scale;
        r.z *= units_.scale;
    }
    if (sink_) sink_(r, line_);
    return true;
}

// The first pass validates the text and learns the units, the second converts. An error from
// either pass is returned without a recording, so a partly filled one never gets out.
RecordingResult parseRecording(std::string_view text, std::string_view source) {
    RecordingReader first(source);
    if (!first.feed(text) || !first.finish()) return {std::nullopt, first.error()};
    Recording rec;
    rec.format = first.units().format;
    rec.metresPerSecondSquared = first.units().metresPerSecondSquared;
    rec.turnedRound = first.units().turnedRound;
    // The first pass counted the readings, so the vector is allocated once at its final size.
    rec.readings.reserve(first.readings());
    RecordingReader second(source, first.units(), [&rec](const RecordedReading& r, std::size_t) {
        rec.readings.push_back(r);
    });
    if (!second.feed(text) || !second.finish()) return {std::nullopt, second.error()};
    return {std::move(rec), {}};
}

}  // namespace cpr
