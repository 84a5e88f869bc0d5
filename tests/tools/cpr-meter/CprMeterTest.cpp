/*
 * Runs the command-line tool as a child process and checks its exit status, JSON, text report and
 * SVG chart. Commands are built by meter() and run by shell(), and the JSON tests parse what comes
 * back. Several tests take their expected figures from a second run of the tool, not from
 * constants. The tests that need single readings, half-waves or the trace call cpr::meter in this
 * process instead.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Meter.hpp"
#include "Report.hpp"
#include "TestPlatform.hpp"
#include "app/measure/SimRecording.hpp"

using nlohmann::json;

namespace {

// The path goes unquoted into shell command lines, so neither the source directory nor the name
// may hold a space or a shell character.
std::string fixture(const std::string& name) {
    return (std::filesystem::path(CPR_SOURCE_DIR) / "tests/measure/data" / name).string();
}

// `status` is the exit code, not the raw wait status; `out` holds standard error too only if the
// command line redirects it there.
struct Outcome {
    int status;
    std::string out;
};

// Runs a shell command line; its output and exit status.
Outcome shell(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    std::size_t n;
    // Drains the pipe to its end before pclose, so a child with much to print cannot block on a
    // full pipe. Appending `n` bytes keeps a short last block right.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    // pclose gives a wait status, from which the macro takes the exit code: an exit with 2 arrives
    // as 512 and becomes 2. For a pipeline it is the last command's.
    return {WEXITSTATUS(status), out};
}

// Runs the installed tool; standard error is dropped unless asked for.
Outcome meter(const std::string& args, bool withErrors = false) {
    // The redirection comes last, so `args` may hold a `< file` of its own. The JSON tests need
    // standard error dropped, or a message mixed into the output would break the parse.
    return shell(std::string(CPR_METER_BIN) + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null"));
}

}  // namespace

TEST(CprMeter, SimulatedSeventySecondsPassEveryVerdict) {
    Outcome o = meter("simulate --seconds 70 --json");
    ASSERT_EQ(o.status, 0);
    json j = json::parse(o.out);
    EXPECT_TRUE(j["passes"]["overall"].get<bool>()) << o.out;
    for (const char* k : {"rate", "pause", "recoil", "depth"})
        EXPECT_TRUE(j["passes"][k].get<bool>()) << k;
    // Just under the 70 simulated seconds, since the last reading need not fall on the full time.
    EXPECT_GE(j["result"]["second"].get<double>(), 69.0);
    EXPECT_FALSE(j["result"].contains("highPassData"));
    // A complete pulse takes a push and a release, so there are at least two half-waves for each
    // one.
    EXPECT_EQ(j["halfWaves"].get<int>() >= 2 * j["detail"]["totalPulse"].get<int>(), true);
    // The `checks` list belongs to runs given `--check-interval`; this run has none.
    EXPECT_FALSE(j.contains("checks"));
    // On iOS the stricter depth band still passes.
    EXPECT_TRUE(
        json::parse(meter("simulate --seconds 70 --json --platform ios").out)["passes"]["overall"]
            .get<bool>());
}

TEST(CprMeter, AllFourFormatsGiveTheSameFigures) {
    json native = json::parse(meter("analyse --json " + fixture("native.csv")).out);
    // Guards the comparisons below: four reports without pulses would also be equal.
    EXPECT_GT(native["detail"]["totalPulse"].get<int>(), 15);
    for (const char* file : {"phyphox.csv", "sensor-logger.csv", "physics-toolbox.csv"}) {
        Outcome o = meter("analyse --json " + fixture(file));
        ASSERT_EQ(o.status, 0) << file;
        json j = json::parse(o.out);
        // Whole JSON objects are compared without a tolerance, so a unit, sign or column read
        // differently in one format shows up here.
        EXPECT_EQ(j["figures"], native["figures"]) << file;
        EXPECT_EQ(j["passes"], native["passes"]) << file;
        EXPECT_EQ(j["detail"]["totalPulse"], native["detail"]["totalPulse"]) << file;
    }
}

TEST(CprMeter, JsonReportShapeAndLiveChecks) {
    Outcome o = meter("analyse --json --check-interval 100 - < " + fixture("native.csv"));
    ASSERT_EQ(o.status, 0);
    json j = json::parse(o.out);
    for (const char* k :
         {"totalPlayTime", "averagePulseRate", "fractionTime", "totalPulse", "correctDepthCount",
          "correctRecoilCount", "tooDeepCount", "tooNarrowCount", "averageDepth"}) {
        EXPECT_TRUE(j["detail"].contains(k)) << k;
    }
    for (const char* k : {"averagePulseRate", "second", "totalCompressCount", "totalPauseTime",
                          "passPeak", "recoilPass", "tooDeepCount", "tooNCount", "averageDepth"}) {
        EXPECT_TRUE(j["result"].contains(k)) << k;
    }
    // With an interval of 100 the checks fall at 100, 200 and so on up to 1200, which makes
    // twelve.
    ASSERT_EQ(j["checks"].size(), 12u);
    EXPECT_EQ(j["checks"][0][0], 100);
    EXPECT_TRUE(j["checks"][0][2].is_null());  // too few pulses after one second
    const json& last = j["checks"][11];
    EXPECT_EQ(last[0], 1200);
    EXPECT_EQ(last[1], 0);
    // This element was null in the first check; by 1200 there are enough pulses for it to be a
    // number.
    EXPECT_GT(last[2].get<double>(), 500);
    EXPECT_LT(last[2].get<double>(), 600);
    EXPECT_FALSE(last[3].get<bool>());
}

TEST(CprMeter, PauseIsCountedAndReported) {
    json j = json::parse(meter("analyse --json " + fixture("pause.csv")).out);
    // Accepts 4400 to 5600.
    EXPECT_NEAR(j["detail"]["fractionTime"].get<double>(), 5000, 600);
    EXPECT_GT(j["figures"]["pause"].get<double>(), 10);
}

// The runs the browser tests replay as motion events: the good one passes every figure and
// each faulty one fails on its own figure only, so a browser run that fails elsewhere shows a
// fault of the browser's path. Each is the generator's output for its line of the README.
TEST(CprMeter, TheReplayedRunsFailOnTheirOwnFigureOnly) {
    // `arguments` go to the generator script, not to the tool; `failing` is a key of the report's
    // `passes`.
    struct Run {
        const char* file;
        const char* arguments;
        const char* failing;  // nullptr: passes
    };
    const std::filesystem::path python = "/usr/bin/python3";
    // Rate and depth each have one run below their band and one above. Pause and recoil must pass
    // in all five.
    for (const Run& run :
         {Run{"run-good.csv", "--rate 110", nullptr}, Run{"run-slow.csv", "--rate 85", "rate"},
          Run{"run-fast.csv", "--rate 135", "rate"},
          Run{"run-shallow.csv", "--depth-cm 3.8", "depth"},
          Run{"run-deep.csv", "--depth-cm 7.5", "depth"}}) {
        SCOPED_TRACE(run.file);
        Outcome o = meter("analyse --json " + fixture(run.file));
        ASSERT_EQ(o.status, 0);
        json j = json::parse(o.out);
        EXPECT_EQ(j["passes"]["overall"].get<bool>(), run.failing == nullptr);
        for (const char* k : {"rate", "pause", "recoil", "depth"}) {
            // The pointer is tested first, because building a std::string from nullptr is
            // undefined.
            const bool fails = run.failing && std::string(run.failing) == k;
            EXPECT_EQ(j["passes"][k].get<bool>(), !fails) << k << ": " << j["figures"];
        }
        EXPECT_GE(j["result"]["second"].get<double>(), 65.0);
        // Without Python only the comparison with the generator is left out; the verdicts above
        // have been checked by then.
        if (!std::filesystem::exists(python)) continue;
        testing_support::TempDir dir;
        const auto made = dir.path() / run.file;
        Outcome generated =
            shell(python.string() + " " + CPR_SOURCE_DIR + "/tools/simdata/generate.py --csv " +
                  made.string() + " --seconds 70 " + run.arguments);
        ASSERT_EQ(generated.status, 0);
        // Compared inside EXPECT_TRUE, so a mismatch does not print two whole recordings.
        EXPECT_TRUE(plat::Files::readWhole(made) == plat::Files::readWhole(fixture(run.file)))
            << "not what the generator makes: " << run.arguments;
    }
}

// Status 2 stands for a command line or recording the tool cannot use, status 1 for a readable
// recording in which no compressions are found.
TEST(CprMeter, ErrorsAndExitStatus) {
    testing_support::TempDir dir;
    // Returns the full path, because the expected messages begin with the file's name as it was
    // given.
    auto write = [&](const char* name, const char* text) {
        plat::Files::writeAtomically(dir.path() / name, text);
        return (dir.path() / name).string();
    };
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const std::string bad = write("bad.csv", "t,x,y,z\n0,0,0,-1\n0.01,0,0,x\n");
    const std::string odd = write("odd.csv", "when,what\n1,2\n");
    const std::string rest = write("rest.csv", "t,x,y,z\n0,0,0,-1\n0.01,0,0,-1\n0.02,0,0,-1\n");
    // Gravity would show as a magnitude near 1, as in rest.csv; these readings stay near 0.01.
    const std::string linear = write("linear.csv", "t,x,y,z\n0,0,0,0.01\n0.01,0,0,-0.01\n");
    // -1e200 fits a double, so it parses and has to be refused for its size. The 1e309 in
    // clock.csv is beyond a double's range and is refused as not a number.
    const std::string huge = write("huge.csv", "t,x,y,z\n0,0,0,-1\n0.01,0,0,-1e200\n0.02,0,0,-1\n");
    const std::string empty = write("empty.csv", "t,x,y,z\n");
    const std::string clock =
        write("clock.csv", "time,gFx,gFy,gFz\n12:00:00:000,0,0,1\n1e309:00:00:000,0,0,1\n");
    // rest.csv alone gives status 1, so the 2 with `--rate 5` comes from the refused option.
    for (const Case& c : {
             Case{"analyse " + bad, 2, bad + ":3: malformed row"},
             Case{"analyse " + odd, 2, odd + ":1: unknown recording format"},
             Case{"analyse /nonexistent.csv", 2, "/nonexistent.csv: cannot read the file"},
             Case{"analyse " + linear, 2, "without gravity"},
             Case{"analyse " + rest, 1, "no compressions found"},
             Case{"analyse " + huge, 2, huge + ":3: malformed row: beyond any phone's sensor"},
             Case{"analyse " + clock, 2, clock + ":3: malformed row: not a number"},
             Case{"analyse " + empty, 2, empty + ": no readings"},
             Case{"analyse - < " + empty, 2, "<stdin>: no readings"},
             Case{"analyse " + dir.path().string(), 2, "is a directory"},
             Case{"analyse --rate 5 " + rest, 2, "--rate"},
             Case{"simulate", 2, "--seconds"},
             Case{"frobnicate", 2, "unknown command"},
         }) {
        // Standard error is merged in, so the message is found whichever stream carries it.
        Outcome o = meter(c.args, true);
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_NE(o.out.find(c.message), std::string::npos) << c.args << ": " << o.out;
    }
}

TEST(CprMeter, TextReportAndChart) {
    testing_support::TempDir dir;
    const std::string chart = (dir.path() / "run.svg").string();
    Outcome o = meter("analyse --chart " + chart + " " + fixture("native.csv"));
    ASSERT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("verdict        PASS"), std::string::npos) << o.out;
    auto svg = plat::Files::readWhole(chart);
    ASSERT_TRUE(svg.has_value());
    // rfind with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(svg->rfind("<svg", 0), 0u);
    EXPECT_NE(svg->find("<polyline"), std::string::npos);
    json j = json::parse(meter("analyse --json " + fixture("native.csv")).out);
    // One marked compression per complete pulse.
    std::size_t marks = 0;
    // Each search starts one past the last hit, so no mark is counted twice. The attribute stands
    // once for each marked compression.
    for (std::size_t at = svg->find("fill-opacity"); at != std::string::npos;
         at = svg->find("fill-opacity", at + 1)) {
        ++marks;
    }
    EXPECT_EQ(marks, j["detail"]["totalPulse"].get<std::size_t>());
}

TEST(CprMeter, AnalyseRunsTheChainsStepWithItsIntervalGuard) {
    // A gap of more than four periods drops the reading, as on a device.
    cpr::Recording rec;
    rec.format = "native";
    // Reading 149 is at 1.49 s and reading 150 at 1.55 s, a gap of six periods. Later readings are
    // 0.01 s apart again, so just one is dropped.
    for (int i = 0; i < 300; ++i)
        rec.readings.push_back({i * 0.01 + (i >= 150 ? 0.05 : 0), 0, 0, -1});
    auto run = cpr::meter::analyse(rec, {});
    EXPECT_EQ(run.readings, 300u);
    EXPECT_EQ(run.accepted, 299u);
}

TEST(CprMeter, ReplayLoopsWithoutASeam) {
    // Every compression of a minute's replay, across the seams every 10 s, follows the one
    // before it by a normal compression length: a seam would give a short or a long one.
    auto run = cpr::meter::simulate(60, {});
    std::vector<double> pushStarts;
    for (std::size_t k = 1; k < run.halfWaves.size(); ++k) {
        // The pulse is completed by half-wave k, so its push began with half-wave k - 1; the loop
        // starts at 1 so that this exists.
        if (run.halfWaves[k].isCompletePulse) pushStarts.push_back(run.halfWaves[k - 1].startTime);
    }
    ASSERT_GT(pushStarts.size(), 100u);
    // Starting at 2 leaves out the gap between the first two pushes.
    for (std::size_t i = 2; i < pushStarts.size(); ++i) {
        const double gap = pushStarts[i] - pushStarts[i - 1];
        // In milliseconds: 450 to 650 is about 133 down to 92 compressions a minute.
        EXPECT_GT(gap, 450) << "at " << pushStarts[i];
        EXPECT_LT(gap, 650) << "at " << pushStarts[i];
    }
    EXPECT_EQ(cpr::passRecording().size(), 1500u);
}

TEST(CprMeter, StandardInputAndPipesReadAsStreams) {
    const std::string file = fixture("sensor-logger.csv");
    const std::string bin = CPR_METER_BIN;
    const std::string want = meter("analyse --json " + file).out;
    // Makes sure the reference is a real passing report, since empty outputs would match each
    // other too.
    ASSERT_NE(want.find("\"overall\":true"), std::string::npos) << want;
    std::vector<std::string> commands = {
        bin + " analyse --json - < " + file, "cat " + file + " | " + bin + " analyse --json -",
        "cat " + file + " | " + bin + " analyse --json /dev/stdin"};
    // Process substitution names a pipe, which cannot be read twice.
    if (std::filesystem::exists("/bin/bash")) {
        // popen uses sh, which need not know `<(...)`, so bash is started by name.
        commands.push_back("/bin/bash -c '" + bin + " analyse --json <(cat " + file + ")'");
    }
    for (const std::string& command : commands) {
        Outcome o = shell(command);
        EXPECT_EQ(o.status, 0) << command;
        EXPECT_EQ(o.out, want) << command;
    }
}

TEST(CprMeter, ChartKeptPerColumnDrawsWhatTheWholeTraceDraws) {
    cpr::Recording rec;
    rec.format = "native";
    for (int i = 0; i < 9000; ++i) {
        // The sine makes 11.5 / 2π, about 1.83 cycles a second, or 110 a minute. The extra 0.05 s
        // makes a gap of six periods at reading 4000, hence 8999 points from 9000 readings.
        const double t = 3 + i * 0.01 + (i >= 4000 ? 0.05 : 0);  // one reading dropped
        rec.readings.push_back({t, 0.01, -0.02, -1 + 0.45 * std::sin(t * 11.5)});
    }
    cpr::meter::MeterOptions whole;
    whole.keepTrace = true;
    const auto full = cpr::meter::analyse(rec, whole);
    ASSERT_EQ(full.trace.size(), 8999u);
    cpr::meter::MeterOptions columns = whole;
    // The span comes from the full trace, so both charts have the same time axis and can be
    // compared as text.
    columns.chartSpan = std::pair(full.trace.front().time, full.trace.back().time);
    const auto kept = cpr::meter::analyse(rec, columns);
    ASSERT_TRUE(kept.chartTrace.has_value());
    // `keepTrace` is still set in these options, but with a chart span the points go into the
    // columns and the trace stays empty.
    EXPECT_TRUE(kept.trace.empty());
    // At most one column for each unit of chart width, however long the recording is.
    EXPECT_LE(static_cast<double>(kept.chartTrace->columns().size()), kept.chartTrace->width());
    EXPECT_EQ(cpr::meter::svgChart(kept), cpr::meter::svgChart(full));
}
