#include "app/measure/Recording.hpp"

#include <fast_float/fast_float.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

namespace cpr {

namespace {

// Median magnitudes that tell the units apart.
constexpr double kNoGravityBelow = 0.3;                // g or m/s²: gravity has been taken out
constexpr double kGMin = 0.5, kGMax = 2.0;             // g
constexpr double kMetresMin = 5.0, kMetresMax = 20.0;  // m/s²

enum class Format { Native, Phyphox, SensorLogger, PhysicsToolbox };

struct Layout {
    Format format;
    char separator;
    bool decimalComma;
    std::array<std::size_t, 4> columns;  // t, x, y, z
    bool clockTime;                      // Physics Toolbox hh:mm:ss:SSS
};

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

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits a line into at most `max` fields (the rest are ignored); returns the count.
template <std::size_t N>
std::size_t split(std::string_view line, char separator, std::array<std::string_view, N>& out) {
    std::size_t count = 0;
    std::size_t begin = 0;
    while (count < N) {
        std::size_t end = line.find(separator, begin);
        out[count++] = trim(line.substr(begin, end == std::string_view::npos ? end : end - begin));
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    return count;
}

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

std::optional<std::size_t> column(const std::vector<std::string>& names,
                                  std::initializer_list<std::string_view> wanted) {
    for (std::string_view w : wanted) {
        auto it = std::find(names.begin(), names.end(), w);
        if (it != names.end()) return static_cast<std::size_t>(it - names.begin());
    }
    return std::nullopt;
}

std::optional<Layout> recognise(std::string_view header) {
    char separator = ',';
    if (header.find('\t') != std::string_view::npos) {
        separator = '\t';
    } else if (header.find(';') != std::string_view::npos) {
        separator = ';';
    }
    const auto names = headerNames(header, separator);
    const bool decimalComma = separator == ';';
    auto make = [&](Format f, std::optional<std::size_t> t, std::optional<std::size_t> x,
                    std::optional<std::size_t> y, std::optional<std::size_t> z,
                    bool clock = false) -> std::optional<Layout> {
        if (!t || !x || !y || !z) return std::nullopt;
        return Layout{f, separator, decimalComma, {*t, *x, *y, *z}, clock};
    };
    if (names.size() == 4 && names[0] == "t" && names[1] == "x" && names[2] == "y" &&
        names[3] == "z") {
        return make(Format::Native, 0, 1, 2, 3);
    }
    if (!names.empty() && names[0] == "time (s)") {
        return make(
            Format::Phyphox, 0,
            column(names, {"acceleration x (m/s^2)", "x (m/s^2)", "linear acceleration x (m/s^2)"}),
            column(names, {"acceleration y (m/s^2)", "y (m/s^2)", "linear acceleration y (m/s^2)"}),
            column(names,
                   {"acceleration z (m/s^2)", "z (m/s^2)", "linear acceleration z (m/s^2)"}));
    }
    if (column(names, {"seconds_elapsed"})) {
        return make(Format::SensorLogger, column(names, {"seconds_elapsed"}), column(names, {"x"}),
                    column(names, {"y"}), column(names, {"z"}));
    }
    if (!names.empty() && names[0] == "time" && column(names, {"gfx"})) {
        return make(Format::PhysicsToolbox, 0, column(names, {"gfx"}), column(names, {"gfy"}),
                    column(names, {"gfz"}), true);
    }
    return std::nullopt;
}

const char* formatName(Format f) {
    switch (f) {
        case Format::Native:
            return "native";
        case Format::Phyphox:
            return "phyphox";
        case Format::SensorLogger:
            return "sensor-logger";
        case Format::PhysicsToolbox:
            return "physics-toolbox";
    }
    return "";
}

// Plain decimals with at most 19 digits and a small exponent are exact as an integer times a
// power of ten that a double holds exactly, so one multiplication or division rounds them
// correctly; everything else goes to from_chars. Recordings are mostly such numbers, and this
// path makes reading them several times faster.
const char* scanDecimal(const char* p, const char* end, double& out) {
    constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExactMantissa = std::uint64_t(1) << 53;
    auto digit = [&](const char* q) { return q < end && *q >= '0' && *q <= '9'; };
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0, exponent = 0;
    const char* intStart = p;
    for (; digit(p); ++p, ++digits)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    bool any = p > intStart;
    if (p < end && *p == '.') {
        const char* fracStart = ++p;
        for (; digit(p); ++p, ++digits) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        exponent -= static_cast<int>(p - fracStart);
        any = any || p > fracStart;
    }
    if (!any || digits > 19) return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == '-' || *p == '+')) expNegative = *p++ == '-';
        int e = 0;
        const char* expStart = p;
        for (; digit(p) && e < 1000; ++p)
            e = e * 10 + (*p - '0');
        if (p == expStart) return nullptr;
        exponent += expNegative ? -e : e;
    }
    if (mantissa > kExactMantissa || exponent < -22 || exponent > 22) return nullptr;
    double value = static_cast<double>(mantissa);
    value = exponent < 0 ? value / kPowers[-exponent] : value * kPowers[exponent];
    out = negative ? -value : value;
    return p;
}

std::optional<double> fastDecimal(std::string_view s) {
    double value = 0;
    const char* end = s.data() + s.size();
    if (scanDecimal(s.data(), end, value) != end) return std::nullopt;
    return value;
}

// A row of bare numbers, read in one pass; false sends it to the general path (quotes,
// blanks, decimal commas, clock times, numbers the fast scan does not take, short rows).
bool fastRow(std::string_view line, const Layout& layout, std::size_t needed,
             std::array<double, 4>& v) {
    if (layout.decimalComma) return false;
    const char* p = line.data();
    const char* end = p + line.size();
    double fields[16];
    for (std::size_t column = 0; column < needed; ++column) {
        if (column > 0) {
            if (p >= end || *p != layout.separator) return false;
            ++p;
        }
        const char* next = scanDecimal(p, end, fields[column]);
        if (!next) {
            // A column the meter does not read may hold anything.
            if (std::find(layout.columns.begin(), layout.columns.end(), column) !=
                layout.columns.end()) {
                return false;
            }
            next = std::find(p, end, layout.separator);
        }
        p = next;
    }
    if (p < end && *p != layout.separator) return false;
    for (std::size_t i = 0; i < 4; ++i)
        v[i] = fields[layout.columns[i]];
    return true;
}

std::optional<double> number(std::string_view field, bool decimalComma) {
    char buffer[64];
    if (decimalComma) {
        if (field.size() >= sizeof buffer) return std::nullopt;
        std::replace_copy(field.begin(), field.end(), buffer, ',', '.');
        field = std::string_view(buffer, field.size());
    }
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (auto fast = fastDecimal(field)) return fast;
    double value = 0;
    auto [end, error] = fast_float::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Physics Toolbox writes either seconds or the time of day as hh:mm:ss:SSS.
std::optional<double> clockSeconds(std::string_view field) {
    if (field.find(':') == std::string_view::npos) return number(field, false);
    std::array<std::string_view, 4> parts;
    if (split(field, ':', parts) != 4) return std::nullopt;
    double seconds = 0;
    const double scale[4] = {3600, 60, 1, 0.001};
    for (int i = 0; i < 4; ++i) {
        auto v = number(parts[static_cast<std::size_t>(i)], false);
        if (!v) return std::nullopt;
        seconds += *v * scale[i];
    }
    return seconds;
}

std::string at(std::string_view source, std::size_t line, std::string_view what) {
    return std::string(source) + ":" + std::to_string(line) + ": " + std::string(what);
}

double median(std::vector<double> values) {
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Units and direction from the data, then conversion to the meter's.
std::optional<std::string> normalise(Recording& rec, std::string_view source) {
    if (rec.readings.empty()) return std::nullopt;
    std::vector<double> values;
    values.reserve(rec.readings.size());
    for (const auto& r : rec.readings)
        values.push_back(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z));
    const double magnitude = median(values);
    double scale = 1.0;
    if (magnitude < kNoGravityBelow) {
        return std::string(source) +
               ": holds acceleration without gravity (median magnitude near 0); record the "
               "accelerometer with gravity included";
    } else if (magnitude >= kGMin && magnitude <= kGMax) {
        scale = 1.0;
    } else if (magnitude >= kMetresMin && magnitude <= kMetresMax) {
        scale = 1.0 / STANDARD_GRAVITY;
        rec.metresPerSecondSquared = true;
    } else {
        return std::string(source) + ": cannot tell the unit (median magnitude " +
               std::to_string(magnitude) + " is neither near 1 g nor near 9.8 m/s^2)";
    }
    values.clear();
    for (const auto& r : rec.readings)
        values.push_back(r.z);
    if (median(values) > 0) {
        scale = -scale;
        rec.turnedRound = true;
    }
    if (scale != 1.0) {
        for (auto& r : rec.readings) {
            r.x *= scale;
            r.y *= scale;
            r.z *= scale;
        }
    }
    return std::nullopt;
}

// The data rows of one stretch of the file. Lines are counted from 1 within the stretch;
// time order is checked within it (the seams between stretches are checked after).
struct Rows {
    std::vector<RecordedReading> readings;
    std::size_t lines = 0;
    std::size_t errorLine = 0;  // 0: none
    std::string error;
    std::size_t firstReadingLine = 0;
};

void parseRows(std::string_view text, const Layout& layout, std::size_t needed, Rows& out) {
    std::array<std::string_view, 16> fields;
    std::size_t pos = 0;
    auto fail = [&](std::string what) {
        out.errorLine = out.lines;
        out.error = std::move(what);
    };
    auto add = [&](const std::array<double, 4>& v) {
        if (!out.readings.empty() && v[0] < out.readings.back().t) {
            fail("malformed row: time goes backwards");
            return false;
        }
        if (out.readings.empty()) out.firstReadingLine = out.lines;
        out.readings.push_back({v[0], v[1], v[2], v[3]});
        return true;
    };
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++out.lines;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::array<double, 4> v{};
        if (fastRow(line, layout, needed, v)) {
            if (!add(v)) return;
            continue;
        }
        if (trim(line).empty()) continue;
        if (split(line, layout.separator, fields) < needed) {
            return fail("malformed row: too few fields");
        }
        for (std::size_t i = 0; i < 4; ++i) {
            std::string_view field = fields[layout.columns[i]];
            auto value = (i == 0 && layout.clockTime) ? clockSeconds(field)
                                                      : number(field, layout.decimalComma);
            if (!value) return fail("malformed row: not a number: \"" + std::string(field) + "\"");
            v[i] = *value;
        }
        if (!add(v)) return;
    }
}

// Long recordings are parsed in stretches on several threads, joined before returning; the
// readings and every message are the same as from one pass.
constexpr std::size_t kParallelFrom = 1 << 20;  // bytes
constexpr std::size_t kMaxStretches = 8;
#ifdef __EMSCRIPTEN__
constexpr bool kSingleThread = true;
#else
constexpr bool kSingleThread = false;
#endif

std::vector<std::string_view> stretches(std::string_view text) {
    std::size_t count = 1;
    // The browser build runs on one thread.
    if (text.size() >= kParallelFrom && !kSingleThread) {
        count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxStretches);
    }
    std::vector<std::string_view> out;
    std::size_t begin = 0;
    for (std::size_t i = 1; i <= count && begin < text.size(); ++i) {
        std::size_t end = i == count ? text.size() : text.size() * i / count;
        if (end < text.size()) {
            end = text.find('\n', std::max(end, begin));
            end = end == std::string_view::npos ? text.size() : end + 1;
        }
        out.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return out;
}

}  // namespace

RecordingResult parseRecording(std::string_view text, std::string_view source) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    std::optional<Layout> layout;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (trim(line).empty()) continue;
        layout = recognise(line);
        if (!layout) return {std::nullopt, at(source, lineNo, "unknown recording format")};
        break;
    }
    if (!layout) return {std::nullopt, std::string(source) + ": empty file, no header"};
    const std::size_t needed =
        *std::max_element(layout->columns.begin(), layout->columns.end()) + 1;
    if (needed > 16) return {std::nullopt, at(source, lineNo, "too many columns")};

    const auto parts = stretches(text.substr(std::min(pos, text.size())));
    std::vector<Rows> rows(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        rows[i].readings.reserve(parts[i].size() / 24);
    {
        std::vector<std::thread> workers;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            workers.emplace_back([&, i] { parseRows(parts[i], *layout, needed, rows[i]); });
        }
        if (!parts.empty()) parseRows(parts[0], *layout, needed, rows[0]);
        for (std::thread& worker : workers)
            worker.join();
    }

    Recording rec;
    rec.format = formatName(layout->format);
    std::size_t total = 0;
    for (const Rows& r : rows)
        total += r.readings.size();
    rec.readings.reserve(total);
    for (const Rows& r : rows) {
        if (!r.readings.empty() && !rec.readings.empty() &&
            r.readings.front().t < rec.readings.back().t) {
            return {std::nullopt,
                    at(source, lineNo + r.firstReadingLine, "malformed row: time goes backwards")};
        }
        if (r.errorLine) return {std::nullopt, at(source, lineNo + r.errorLine, r.error)};
        rec.readings.insert(rec.readings.end(), r.readings.begin(), r.readings.end());
        lineNo += r.lines;
    }
    if (auto error = normalise(rec, source)) return {std::nullopt, *error};
    return {std::move(rec), {}};
}

RecordingResult readRecording(const std::string& path) {
    if (path == "-") {
        std::string text(std::istreambuf_iterator<char>(std::cin), {});
        return parseRecording(text, "<stdin>");
    }
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return {std::nullopt, path + ": is a directory"};
    // Mapped rather than read: an hour's recording is tens of megabytes, and copying it costs
    // as much as parsing it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0) ::close(fd);
        return {std::nullopt, path + ": cannot read the file"};
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) {
        ::close(fd);
        return parseRecording({}, path);
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return {std::nullopt, path + ": cannot read the file"};
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    RecordingResult result =
        parseRecording(std::string_view(static_cast<const char*>(mapped), size), path);
    ::munmap(mapped, size);
    return result;
}

std::vector<plat::AccelReading> toReadings(const Recording& recording, double rate,
                                           double startMs) {
    std::vector<plat::AccelReading> out;
    out.reserve(recording.readings.size());
    const auto& rows = recording.readings;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double interval = i == 0 ? 1.0 / rate : rows[i].t - rows[i - 1].t;
        out.push_back({rows[i].x, rows[i].y, rows[i].z, interval,
                       startMs + (rows[i].t - rows.front().t) * 1000.0});
    }
    return out;
}

}  // namespace cpr
