// cpr-meter: the CPR meter's figures and verdict for recorded accelerometer files.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "HistoryFile.hpp"
#include "Input.hpp"
#include "Meter.hpp"
#include "Report.hpp"

namespace {

// Each failure has its own status so that a calling script can tell them apart. Zero covers
// success and requested help; the kUsage text repeats these numbers for the reader and must change
// together with them.
constexpr int kExitNoCompressions = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWriteFailed = 3;

// Goes to standard output when help was asked for and to standard error after a usage mistake. The
// limits and defaults quoted here are plain prose that nothing checks against the parser or
// MeterOptions, so a change to either has to be made in both places.
const char* kUsage =
    "usage: cpr-meter analyse [--json] [--platform android|ios] [--rate HZ]\n"
    "                         [--check-interval N] [--chart FILE.svg] FILE\n"
    "       cpr-meter simulate --seconds N [--json] [--platform android|ios]\n"
    "                          [--check-interval N] [--chart FILE.svg]\n"
    "       cpr-meter history [--json] [--key KEY | --settings FILE] FILE\n"
    "       cpr-meter schema      the JSON schema of --json's report\n"
    "       cpr-meter --version\n"
    "\n"
    "FILE is a recording (\"-\" reads standard input; pipes are read as streams): the native CSV "
    "t,x,y,z (s, g), or the\n"
    "accelerometer export of phyphox, Sensor Logger or Physics Toolbox, with gravity included;\n"
    "units and axis direction are read from the data, and the readings are resampled onto the\n"
    "chain's rate, whatever rate the file was recorded at. simulate replays the simulator's\n"
    "recorded sequence.\n"
    "--json prints one object, described by `cpr-meter schema` (schemaVersion, tool, input,\n"
    "platform, depthBandCm, units, result, exact, figures, passes, notes, halfWaves and, with\n"
    "--check-interval N, checks:\n"
    "[readingIndex, rateCode, ratePeriodMs, depthOutOfBand] after every N-th accepted reading;\n"
    "readingIndex counts the recording's readings from 1).\n"
    "--chart writes an SVG chart of the run (\"-\": standard output, the report then goes to\n"
    "standard error). --platform picks the depth constants (default android); --rate the rate\n"
    "the chain runs at (default 100), which sets its interval guard.\n"
    "A run shorter than 60 s, which the app does not score, fails overall.\n"
    "history prints a history file of the trainer's store (\"history.dat\" in its documents) as\n"
    "CSV, the trainer's export, or with --json as {format, records}; an enciphered file opens\n"
    "with the store's key, given with --key or as SAVE_DATA_DEFAULT_KEY of a settings file.\n"
    "Records that cannot be read are counted on standard error and left out.\n"
    "Exit status: 0 analysed, 1 no compressions found, 2 bad usage or unreadable input\n"
    "(a malformed row, a number that is not finite, a reading beyond 100 g, no readings,\n"
    "acceleration without gravity), 3 the report or the chart could not be written.\n";

// One parsed command line, shared by all commands. An empty chart, file or settings string means
// "not given", while seconds and key are optionals, so an explicitly empty key still counts as
// given.
struct Args {
    std::string command;
    bool json = false;
    cpr::meter::MeterOptions meter;
    std::string chart;
    std::string file;
    std::optional<double> seconds;
    std::optional<std::string> key;
    std::string settings;
};

// Converts the whole of text or nothing: the end pointer must reach the last character, so "1e2"
// gives 100 while "100Hz", "10 " and an empty string give nullopt. Range checks are left to the
// caller.
std::optional<double> number(const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Parses the arguments of history, which share only --json with the other commands. A nullopt
// result comes with a message in error; a repeated --key or --settings keeps its last value.
std::optional<Args> parseHistory(const std::vector<std::string>& argv, std::string& error) {
    Args a;
    a.command = argv[0];
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (arg == "--json") {
            a.json = true;
        } else if (arg == "--key" || arg == "--settings") {
            if (i + 1 >= argv.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            if (arg == "--key") {
                // Stepping i here consumes the value, so the loop does not look at it again as an
                // option or a FILE. A value that begins with a dash is therefore accepted.
                a.key = argv[++i];
            } else {
                a.settings = argv[++i];
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (a.file.empty()) {
            a.file = arg;
        } else {
            error = "unexpected argument \"" + arg + "\"";
            return std::nullopt;
        }
    }
    // Checked after the loop, so the conflict is found whichever of the two options came first.
    if (a.key && !a.settings.empty()) {
        error = "history takes --key or --settings, not both";
        return std::nullopt;
    }
    if (a.file.empty()) {
        error = "history needs a FILE";
        return std::nullopt;
    }
    return a;
}

// Turns the arguments after the program name into Args. A nullopt result has two meanings, told
// apart by error: a message there is a usage mistake, an empty string means help was requested.
// Any new failure path must therefore set error, or main will print the help and exit with 0.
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
    if (a.command == "--version" || a.command == "schema") {
        if (argv.size() > 1) {
            error = "unexpected argument \"" + argv[1] + "\"";
            return std::nullopt;
        }
        return a;
    }
    if (a.command == "history") return parseHistory(argv, error);
    if (a.command != "analyse" && a.command != "simulate") {
        error = "unknown command \"" + a.command + "\"";
        return std::nullopt;
    }
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // Fetches the current option's value and moves i past it, so it must be called once per
        // option. arg stays bound to the option's own element, which is why the branches can still
        // compare it after i has moved. Since the value's first character is not examined,
        // "--chart -" works.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argv.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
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
                // The cast drops the fraction, so a value passes only if it had none: 2.5 becomes
                // 2 and is refused, while 3.0 equals 3 and is accepted.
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
            // The trace is requested during parsing, for analyse and simulate alike, because it
            // has to be set before the run is made; main only draws the chart afterwards.
            a.meter.keepTrace = true;
        } else if (arg == "--help" || arg == "-h") {
            error.clear();
            return std::nullopt;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (a.command == "analyse" && a.file.empty()) {
            a.file = arg;
        } else {
            error = "unexpected argument \"" + arg + "\"";
            return std::nullopt;
        }
    }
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

// Writes all of `text` to `out`; false (errno set) when the stream refuses any of it.
bool writeAll(std::FILE* out, const std::string& text) {
    // Cleared first so that a value left by an earlier call is not reported as the cause of this
    // failure.
    errno = 0;
    // The flush is part of the test because fwrite may merely fill the buffer; a full device often
    // shows up only when the bytes are pushed out. Empty text succeeds, as zero bytes written
    // equals zero requested.
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
                    std::fflush(out) == 0 && !std::ferror(out);
    // A failure that left no errno still needs a reason for the caller's strerror message.
    if (!ok && errno == 0) errno = EIO;
    return ok;
}

// A file is replaced whole or not at all: written beside it, then renamed over it. Anything
// that is not a regular file (a terminal, a pipe, a device such as /dev/full) is written to
// as it is, never replaced.
bool writeFile(const std::string& path, const std::string& text, std::string& error) {
    // Fills error and returns false, so each failing path can report and leave in one statement.
    auto failed = [&](int code) {
        error = std::string("cannot write the file: ") + std::strerror(code);
        return false;
    };
    std::error_code ignored;
    const auto status = std::filesystem::status(path, ignored);
    // A path that does not exist yet fails the first test and takes the temporary-file route
    // below, as a regular file does.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return failed(errno);
        const bool ok = writeAll(out, text);
        // Saved before fclose, which may overwrite errno and hide the reason the write failed.
        const int code = errno;
        // A close error counts only if the write succeeded; otherwise the earlier code is the one
        // reported.
        if (std::fclose(out) != 0 && ok) return failed(errno);
        return ok || failed(code);
    }
    // Kept in the same directory as the target, for example "run.svg.tmp" for "run.svg", because
    // rename cannot move a file between file systems.
    const std::string temporary = path + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return failed(errno);
    bool ok = writeAll(out, text);
    int code = errno;
    if (std::fclose(out) != 0 && ok) ok = false, code = errno;
    // The rename comes after a successful close, so an incomplete chart does not take the place of
    // an existing one.
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false, code = errno;
    if (!ok) {
        // Removes the leftover temporary; its own error is ignored so that the first failure is
        // the one reported.
        std::filesystem::remove(temporary, ignored);
        return failed(code);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<Args> a = parse(args, error);
    if (!a) {
        if (!error.empty()) std::cerr << "cpr-meter: " << error << "\n";
        (error.empty() ? std::cout : std::cerr) << kUsage;
        return error.empty() ? 0 : kExitUsage;
    }
    // Returns an exit status, 0 or kExitWriteFailed, which the callers below pass straight on as
    // main's result.
    auto writeOut = [](std::FILE* stream, const std::string& text, const char* what) {
        if (writeAll(stream, text)) return 0;
        std::cerr << "cpr-meter: cannot write the " << what << ": " << std::strerror(errno) << "\n";
        return kExitWriteFailed;
    };
    if (a->command == "--version") {
        return writeOut(stdout, cpr::meter::versionText(), "version");
    }
    if (a->command == "schema") {
        return writeOut(stdout, cpr::meter::reportSchema(), "schema");
    }

    if (a->command == "history") {
        if (!a->settings.empty()) {
            // With neither --key nor --settings, the key stays nullopt and the file is read
            // without one.
            a->key = cpr::meter::keyFromSettings(a->settings, error);
            if (!a->key) {
                std::cerr << "cpr-meter: " << error << "\n";
                return kExitUsage;
            }
        }
        cpr::meter::HistoryFile history = cpr::meter::readHistoryFile(a->file, a->key);
        if (!history.ok) {
            std::cerr << "cpr-meter: " << history.error << "\n";
            return kExitUsage;
        }
        // Unreadable records only cause a warning, on standard error so that it does not mix with
        // the CSV or JSON; the exit status is still 0 if the output is written.
        if (history.unreadable > 0) {
            std::cerr << "cpr-meter: " << a->file << ": " << history.unreadable
                      << " records cannot be read and are left out\n";
        }
        return writeOut(stdout,
                        a->json ? cpr::meter::historyJsonReport(history)
                                : cpr::meter::historyCsvReport(history),
                        "history");
    }

    cpr::meter::MeterRun run;
    if (a->command == "analyse") {
        a->meter.keepHalfWaves = !a->chart.empty();
        cpr::meter::FileAnalysis analysed = cpr::meter::analyseFile(a->file, a->meter);
        if (!analysed.ok) {
            std::cerr << "cpr-meter: " << analysed.error << "\n";
            return kExitUsage;
        }
        run = std::move(analysed.run);
        run.source = a->file == "-" ? "<stdin>" : a->file;
    } else {
        run = cpr::meter::simulate(*a->seconds, a->meter);
        run.source = "simulator";
    }
    // Tested before any output, so a run without compressions prints no report, even with --json,
    // and leaves an existing chart file untouched.
    if (!run.anyValid) {
        std::cerr << "cpr-meter: " << run.source << ": no compressions found\n";
        return kExitNoCompressions;
    }
    const bool chartToStandardOutput = a->chart == "-";
    const std::string report = a->json ? cpr::meter::jsonReport(run, a->meter.checkInterval > 0)
                                       : cpr::meter::textReport(run);
    // With "--chart -" the SVG has standard output to itself and the report moves to standard
    // error, so the chart can be piped onwards.
    if (chartToStandardOutput) {
        if (int status = writeOut(stdout, cpr::meter::svgChart(run), "chart")) return status;
        if (int status = writeOut(stderr, report, "report")) return status;
        return 0;
    }
    // The report goes out before the chart file is attempted, so an unwritable chart path still
    // leaves the user with the figures, though the status is 3.
    if (int status = writeOut(stdout, report, "report")) return status;
    if (!a->chart.empty()) {
        std::string why;
        if (!writeFile(a->chart, cpr::meter::svgChart(run), why)) {
            std::cerr << "cpr-meter: " << a->chart << ": " << why << "\n";
            return kExitWriteFailed;
        }
    }
    return 0;
}
