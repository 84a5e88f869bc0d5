// cpr-meter: the CPR meter's figures and verdict for recorded accelerometer files.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Input.hpp"
#include "Meter.hpp"
#include "Report.hpp"

namespace {

constexpr int kExitNoCompressions = 1;
// Also returned when the chart cannot be written.
constexpr int kExitUsage = 2;

const char* kUsage =
    "usage: cpr-meter analyse [--json] [--platform android|ios] [--rate HZ]\n"
    "                         [--check-interval N] [--chart FILE.svg] FILE\n"
    "       cpr-meter simulate --seconds N [--json] [--platform android|ios]\n"
    "                          [--check-interval N] [--chart FILE.svg]\n"
    "\n"
    "FILE is a recording (\"-\" reads standard input; pipes are read as streams): the native CSV "
    "t,x,y,z (s, g), or the\n"
    "accelerometer export of phyphox, Sensor Logger or Physics Toolbox; units and axis\n"
    "direction are read from the data. simulate replays the simulator's recorded sequence.\n"
    "--json prints one object (detail, result, figures, passes, halfWaves and, with\n"
    "--check-interval N, checks: [readingIndex, rateCode, ratePeriod, depthCheck] after every\n"
    "N-th accepted reading; readingIndex counts the recording's readings from 1).\n"
    "--platform picks the depth constants (default android); --rate the sampling rate the\n"
    "chain expects (default 100), which sets its interval guard.\n"
    "Exit status: 0 analysed, 1 no compressions found, 2 bad usage or unreadable input\n"
    "(a malformed row, a number that is not finite, a reading beyond 100 g, no readings).\n";

// The options of both commands together. An empty chart means that none is wanted; seconds is
// optional so that parse() can tell a missing value from a given one.
struct Args {
    std::string command;
    bool json = false;
    cpr::meter::MeterOptions meter;
    std::string chart;
    std::string file;
    std::optional<double> seconds;
};

// The whole text must be a number: "12x" stops short of the end and is refused, as is an empty
// string. from_chars ignores the locale, so the decimal sign is a point everywhere.
std::optional<double> number(const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An empty result has two meanings, told apart by `error`: with a message it is a usage error,
// with an empty one a request for help. main() picks the output stream and exit status by this, so
// each failing path has to set a message.
std::optional<Args> parse(const std::vector<std::string>& argv, std::string& error) {
    Args a;
    if (argv.empty()) {
        error = "no command";
        return std::nullopt;
    }
    a.command = argv[0];
    if (a.command == "--help" || a.command == "-h" || a.command == "help") {
        error.clear();
        return std::nullopt;
    }
    if (a.command != "analyse" && a.command != "simulate") {
        error = "unknown command \"" + a.command + "\"";
        return std::nullopt;
    }
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argv.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            // Steps the loop's own index, so the value is not read again as an argument. `arg`
            // still refers to the option's name afterwards, which the messages below rely on.
            return argv[++i];
        };
        if (arg == "--json") {
            a.json = true;
        } else if (arg == "--platform") {
            auto v = value();
            if (!v) return std::nullopt;
            if (*v != "android" && *v != "ios") {
                error = "--platform takes android or ios";
                return std::nullopt;
            }
            a.meter.platform = *v;
        } else if (arg == "--rate" || arg == "--check-interval" || arg == "--seconds") {
            auto v = value();
            if (!v) return std::nullopt;
            auto n = number(*v);
            if (!n) {
                error = arg + " takes a number";
                return std::nullopt;
            }
            if (arg == "--rate") {
                if (*n < 10 || *n > 100) {
                    error = "--rate takes 10 to 100 readings a second";
                    return std::nullopt;
                }
                a.meter.rate = *n;
            } else if (arg == "--check-interval") {
                if (*n < 1 || *n != static_cast<long>(*n)) {
                    error = "--check-interval takes a whole number from 1";
                    return std::nullopt;
                }
                a.meter.checkInterval = static_cast<long>(*n);
            } else {
                if (*n <= 0) {
                    error = "--seconds takes a positive number";
                    return std::nullopt;
                }
                a.seconds = *n;
            }
        } else if (arg == "--chart") {
            auto v = value();
            if (!v) return std::nullopt;
            a.chart = *v;
            // The trace is gathered only for a chart, as the other reports do not use it.
            a.meter.keepTrace = true;
        } else if (arg == "--help" || arg == "-h") {
            error.clear();
            return std::nullopt;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // A lone "-" does not end up here, since it names standard input and is taken as FILE
            // below.
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (a.command == "analyse" && a.file.empty()) {
            a.file = arg;
        } else {
            // Reached by a second FILE, and by a plain argument to simulate, which reads no file.
            error = "unexpected argument \"" + arg + "\"";
            return std::nullopt;
        }
    }
    // Checked after the loop because options and FILE may come in any order.
    if (a.command == "analyse" && a.file.empty()) {
        error = "analyse needs a FILE";
        return std::nullopt;
    }
    if (a.command == "simulate" && !a.seconds) {
        error = "simulate needs --seconds N";
        return std::nullopt;
    }
    return a;
}

// The chart replaces FILE whole or not at all: written beside it, then renamed over it.
bool writeAtomically(const std::string& path, const std::string& text, std::string& error) {
    // The temporary file is in the target's own directory, so the rename does not have to cross
    // file systems.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing before the test matters: buffered data may reach the disk only now, and a full
        // disk would show up here. A failed open also leaves the stream in a failed state, so one
        // test covers opening, writing and closing.
        out.close();
        if (!out) {
            // A failure to remove the leftover is dropped, so that the caller hears about the
            // failed write instead.
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            error = "cannot write the file";
            return false;
        }
    }
    // With an error code passed in, rename reports failure through it and does not throw. An
    // existing chart stays as it was until this step succeeds.
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        error = "cannot write the file";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // std::cout is no longer kept in step with stdout. The two do not mix here: std::cout prints
    // only the usage text, on a path that returns before the report is written to stdout.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<Args> a = parse(args, error);
    if (!a) {
        if (!error.empty()) std::cerr << "cpr-meter: " << error << "\n";
        (error.empty() ? std::cout : std::cerr) << kUsage;
        // Help that was asked for goes to standard output with status 0; a usage error puts the
        // same text on standard error after its message.
        return error.empty() ? 0 : kExitUsage;
    }

    cpr::meter::MeterRun run;
    if (a->command == "analyse") {
        // The half-waves themselves are needed only for the chart's rectangles; the reports use
        // just their count.
        a->meter.keepHalfWaves = !a->chart.empty();
        // The chart's span, for keeping its trace per pixel column: the times of the first and
        // the last reading that the chain's interval guard lets through.
        std::optional<double> first, last, previous;
        const double maxInterval = cpr::kMaxIntervalPeriods / a->meter.rate;  // s
        auto span = [&](const cpr::RecordedReading& r, std::size_t) {
            // A reading after too long a gap does not extend the span, yet it still becomes
            // `previous`, just as MeterSession::reading() counts intervals. The very first reading
            // has no predecessor and sets both `last` and `first`, so `last` is filled whenever
            // `first` is.
            if (!previous || !(r.t - *previous > maxInterval)) last = r.t * 1000.0;
            if (!first) first = r.t * 1000.0;
            previous = r.t;
        };
        std::optional<cpr::meter::MeterSession> session;
        auto reading = [&](const cpr::RecordedReading& r, std::size_t) {
            // The session is created at the first reading of the second pass, because its
            // constructor needs the chart's span and that is complete only once the first pass has
            // ended.
            if (!session) {
                if (a->meter.keepTrace && first) {
                    // At least 1 ms is kept between the ends, since ChartColumns divides by the
                    // span.
                    a->meter.chartSpan = std::pair(*first, std::max(*last, *first + 1));
                }
                session.emplace(a->meter);
            }
            session->reading(r);
        };
        // The span is gathered only when a chart was asked for; otherwise the first pass has no
        // extra work to do.
        cpr::meter::StreamedRecording streamed =
            a->chart.empty() ? cpr::meter::streamRecording(a->file, reading)
                             : cpr::meter::streamRecording(a->file, reading, span);
        // The sink may not have been called at all, and finish() below still needs a session.
        if (!session) session.emplace(a->meter);
        // Tested before finish(), so figures from a recording that failed partway are dropped and
        // not reported.
        if (!streamed.ok) {
            std::cerr << "cpr-meter: " << streamed.error << "\n";
            return kExitUsage;
        }
        run = session->finish(streamed.units);
        run.source = a->file == "-" ? "<stdin>" : a->file;
    } else {
        run = cpr::meter::simulate(*a->seconds, a->meter);
        run.source = "simulator";
    }
    // Without a valid compression neither the report nor the chart is written; an existing chart
    // file is left alone.
    if (!run.anyValid) {
        std::cerr << "cpr-meter: " << run.source << ": no compressions found\n";
        return kExitNoCompressions;
    }
    std::string report = a->json ? cpr::meter::jsonReport(run, a->meter.checkInterval > 0)
                                 : cpr::meter::textReport(run);
    // The report goes out before the chart is tried, so a chart that cannot be written still
    // leaves the figures on standard output, with exit status 2.
    std::fwrite(report.data(), 1, report.size(), stdout);
    if (!a->chart.empty()) {
        std::string why;
        if (!writeAtomically(a->chart, cpr::meter::svgChart(run), why)) {
            std::cerr << "cpr-meter: " << a->chart << ": " << why << "\n";
            return kExitUsage;
        }
    }
    return 0;
}
