#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include <sys/stat.h>

#include "Input.hpp"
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
    EXPECT_GE(j["result"]["spanSeconds"].get<double>(), 69.0);
    EXPECT_FALSE(j["result"].contains("highPassData"));
    EXPECT_EQ(j["halfWaves"].get<int>() >= 2 * j["result"]["compressions"].get<int>(), true);
    EXPECT_EQ(j["input"]["format"], "simulator");
    EXPECT_FALSE(j.contains("checks"));
    // On iOS the stricter depth band still passes.
    EXPECT_TRUE(
        json::parse(meter("simulate --seconds 70 --json --platform ios").out)["passes"]["overall"]
            .get<bool>());
}

TEST(CprMeter, AllFourFormatsGiveTheSameFigures) {
    json native = json::parse(meter("analyse --json " + fixture("native.csv")).out);
    EXPECT_GT(native["result"]["compressions"].get<int>(), 15);
    for (const char* file : {"phyphox.csv", "sensor-logger.csv", "physics-toolbox.csv"}) {
        Outcome o = meter("analyse --json " + fixture(file));
        ASSERT_EQ(o.status, 0) << file;
        json j = json::parse(o.out);
        EXPECT_EQ(j["figures"], native["figures"]) << file;
        EXPECT_EQ(j["passes"], native["passes"]) << file;
        for (const char* k :
             {"compressions", "correctDepth", "correctRecoil", "tooDeep", "tooShallow"}) {
            EXPECT_EQ(j["result"][k], native["result"][k]) << file << " " << k;
        }
        // The files hold the same motion to their own precision (four decimals of g, or m/s²).
        EXPECT_NEAR(j["result"]["meanDepthCm"].get<double>(),
                    native["result"]["meanDepthCm"].get<double>(), 1e-3)
            << file;
    }
}

TEST(CprMeter, JsonReportShapeAndLiveChecks) {
    Outcome o = meter("analyse --json --check-interval 100 - < " + fixture("native.csv"));
    ASSERT_EQ(o.status, 0);
    json j = json::parse(o.out);
    // The result holds every field of the table once, by its report name, with its unit.
    ASSERT_EQ(j["result"].size(), cpr::kResultFields.size());
    for (const cpr::ResultField& f : cpr::kResultFields) {
        const std::string name(f.name);
        EXPECT_TRUE(j["result"].contains(name)) << name;
        EXPECT_EQ(j["units"]["result." + name], std::string(f.unit)) << name;
    }
    EXPECT_FALSE(j.contains("detail"));
    EXPECT_EQ(j["schemaVersion"], cpr::meter::kReportSchemaVersion);
    EXPECT_EQ(j["input"]["source"], "<stdin>");
    EXPECT_EQ(j["input"]["readings"], 1200);
    EXPECT_EQ(j["input"]["acceptedReadings"], 1200);
    EXPECT_NEAR(j["input"]["readingsPerSecond"].get<double>(), 100, 0.01);
    EXPECT_EQ(j["input"]["fileUnit"], "g");
    ASSERT_EQ(j["checks"].size(), 12u);
    EXPECT_EQ(j["checks"][0][0], 100);
    EXPECT_TRUE(j["checks"][0][2].is_null());  // too few pulses after one second
    const json& last = j["checks"][11];
    EXPECT_EQ(last[0], 1200);
    EXPECT_EQ(last[1], 0);
    EXPECT_GT(last[2].get<double>(), 500);
    EXPECT_LT(last[2].get<double>(), 600);
    EXPECT_FALSE(last[3].get<bool>());
}

TEST(CprMeter, PauseIsCountedAndReported) {
    json j = json::parse(meter("analyse --json " + fixture("pause.csv")).out);
    EXPECT_NEAR(j["exact"]["pauseMs"].get<double>(), 5000, 600);
    EXPECT_EQ(j["result"]["pauseSeconds"].get<double>(),
              cpr::roundToTenths(j["exact"]["pauseMs"].get<double>()));
    EXPECT_GT(j["figures"]["pause"].get<double>(), 10);
}

// The runs the browser tests replay as motion events: the good one passes every figure and
// each faulty one fails on its own figure only, so a browser run that fails elsewhere shows a
// fault of the browser's path. Each is the generator's output for its line of the README.
TEST(CprMeter, TheReplayedRunsFailOnTheirOwnFigureOnly) {
    struct Run {
        const char* file;
        const char* arguments;
        const char* failing;  // nullptr: passes
    };
    const std::filesystem::path python = "/usr/bin/python3";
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
            const bool fails = run.failing && std::string(run.failing) == k;
            EXPECT_EQ(j["passes"][k].get<bool>(), !fails) << k << ": " << j["figures"];
        }
        EXPECT_GE(j["result"]["spanSeconds"].get<double>(), 65.0);
        EXPECT_TRUE(j["passes"]["span"].get<bool>());
        if (!std::filesystem::exists(python)) continue;
        testing_support::TempDir dir;
        const auto made = dir.path() / run.file;
        Outcome generated =
            shell(python.string() + " " + CPR_SOURCE_DIR + "/tools/simdata/generate.py --csv " +
                  made.string() + " --seconds 70 " + run.arguments);
        ASSERT_EQ(generated.status, 0);
        EXPECT_TRUE(plat::Files::readWhole(made) == plat::Files::readWhole(fixture(run.file)))
            << "not what the generator makes: " << run.arguments;
    }
}

TEST(CprMeter, ErrorsAndExitStatus) {
    testing_support::TempDir dir;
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
    const std::string linear = write("linear.csv", "t,x,y,z\n0,0,0,0.01\n0.01,0,0,-0.01\n");
    const std::string huge = write("huge.csv", "t,x,y,z\n0,0,0,-1\n0.01,0,0,-1e200\n0.02,0,0,-1\n");
    const std::string empty = write("empty.csv", "t,x,y,z\n");
    const std::string clock =
        write("clock.csv", "time,gFx,gFy,gFz\n12:00:00:000,0,0,1\n1e309:00:00:000,0,0,1\n");
    // A full disk fails the report's write, and says so (standard error kept apart).
    Outcome full = shell(std::string(CPR_METER_BIN) + " analyse " + fixture("native.csv") +
                         " 2>&1 >/dev/full");
    EXPECT_EQ(full.status, 3);
    EXPECT_NE(full.out.find("cannot write the report: No space left on device"), std::string::npos)
        << full.out;
    for (const Case& c : {
             Case{"analyse " + bad, 2, bad + ":3: malformed row"},
             Case{"analyse " + odd, 2, odd + ":1: unknown recording format"},
             Case{"analyse /nonexistent.csv", 2,
                  "/nonexistent.csv: cannot read the file: No such file or directory"},
             Case{"analyse " + linear, 2, "without gravity"},
             // Sensor Logger's default file: what to record instead, not "cannot tell the unit".
             Case{"analyse " + fixture("no-gravity.csv"), 2,
                  "record with gravity included: Sensor Logger's Total Acceleration"},
             Case{"analyse --chart /dev/full " + fixture("native.csv"), 3,
                  "/dev/full: cannot write the file: No space left on device"},
             Case{"--version extra", 2, "unexpected argument"},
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
        Outcome o = meter(c.args, true);
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_NE(o.out.find(c.message), std::string::npos) << c.args << ": " << o.out;
    }
}

TEST(CprMeter, TextReportAndChart) {
    testing_support::TempDir dir;
    const std::string chart = (dir.path() / "run.svg").string();
    Outcome o = meter("analyse --chart " + chart + " " + fixture("run-good.csv"));
    ASSERT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("verdict        PASS"), std::string::npos) << o.out;
    auto svg = plat::Files::readWhole(chart);
    ASSERT_TRUE(svg.has_value());
    EXPECT_EQ(svg->rfind("<svg", 0), 0u);
    EXPECT_NE(svg->find("<polyline"), std::string::npos);
    json j = json::parse(meter("analyse --json " + fixture("run-good.csv")).out);
    auto occurrences = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = svg->find(what); at != std::string::npos;
             at = svg->find(what, at + 1))
            ++n;
        return n;
    };
    // One marked compression per complete pulse.
    EXPECT_EQ(occurrences("class=\"compression\""), j["result"]["compressions"].get<std::size_t>());
    // What a figure in a paper needs: a view box, axes with values and units, the bands that
    // count as correct, a legend, and time marks every 10 s over the 70 s run.
    EXPECT_NE(svg->find("viewBox=\"0 0 "), std::string::npos);
    EXPECT_EQ(occurrences("class=\"band\""), 2u);
    EXPECT_EQ(occurrences("class=\"legend\""), 1u);
    for (const char* label : {"time (s)", "depth (cm)", "rate (per minute)", "displacement (",
                              ">10</text>", ">60</text>"}) {
        EXPECT_NE(svg->find(label), std::string::npos) << label;
    }
    char band[64];
    std::snprintf(band, sizeof band, "depth %.2f to %.2f cm", j["depthBandCm"][0].get<double>(),
                  j["depthBandCm"][1].get<double>());
    EXPECT_NE(svg->find(band), std::string::npos) << band;
    EXPECT_NEAR(j["depthBandCm"][0].get<double>(), 17 / 5.8 + 2, 1e-9);
    EXPECT_NEAR(j["depthBandCm"][1].get<double>(), 27.5 / 5.8 + 2, 1e-9);
}

// "-" names standard output wherever a file is asked: the chart then takes standard output
// alone, and the report goes to standard error.
TEST(CprMeter, ChartToStandardOutput) {
    testing_support::TempDir dir;
    const std::string file = fixture("run-good.csv");
    Outcome o = shell("cd " + dir.path().string() + " && " + CPR_METER_BIN + " analyse --chart - " +
                      file + " 2>report.txt");
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("<svg", 0), 0u);
    EXPECT_EQ(o.out.substr(o.out.size() - 7), "</svg>\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "-"));
    auto report = plat::Files::readWhole(dir.path() / "report.txt");
    ASSERT_TRUE(report.has_value());
    EXPECT_NE(report->find("verdict        PASS"), std::string::npos) << *report;
}

// A write that fails leaves a device where it was: /dev/full is written to, never replaced.
TEST(CprMeter, WritingToADeviceKeepsTheDevice) {
    struct stat before {};
    ASSERT_EQ(::stat("/dev/full", &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    EXPECT_EQ(meter("analyse --chart /dev/full " + fixture("native.csv")).status, 3);
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_FALSE(std::filesystem::exists("/dev/full.tmp"));
}

TEST(CprMeter, VersionNamesTheToolAndItsSchema) {
    Outcome o = meter("--version");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, std::string("cpr-meter ") + CPR_PROJECT_VERSION + " (report schema " +
                         std::to_string(cpr::meter::kReportSchemaVersion) + ")\n");
}

// The app scores a run only from 60 s of measured span: a shorter recording is not a pass,
// whatever its figures, and the reports say why.
TEST(CprMeter, ARunShorterThanTheAppScoresIsNotAPass) {
    json j = json::parse(meter("analyse --json " + fixture("native.csv")).out);
    for (const char* k : {"rate", "pause", "recoil", "depth"})
        EXPECT_TRUE(j["passes"][k].get<bool>()) << k;
    EXPECT_LT(j["result"]["spanSeconds"].get<double>(), 60);
    EXPECT_FALSE(j["passes"]["span"].get<bool>());
    EXPECT_FALSE(j["passes"]["overall"].get<bool>());
    ASSERT_EQ(j["notes"].size(), 1u);
    EXPECT_NE(j["notes"][0].get<std::string>().find("60 s"), std::string::npos);
    Outcome text = meter("analyse " + fixture("native.csv"));
    EXPECT_NE(text.out.find("verdict        FAIL\n                 a measured span of 10.9 s: the "
                            "app scores only runs of 60 s or more"),
              std::string::npos)
        << text.out;
}

// The same motion recorded at the rates phone loggers use reads the same once resampled onto
// the chain's rate: same verdicts, counts within one, mean depth within 0.1 cm.
TEST(CprMeter, RecordingsAtEveryRateGiveTheSameFigures) {
    const json reference = json::parse(meter("analyse --json " + fixture("rate-100.csv")).out);
    ASSERT_GT(reference["result"]["compressions"].get<int>(), 20);
    for (const char* file : {"rate-50.csv", "rate-100.csv", "rate-200.csv", "rate-400.csv"}) {
        SCOPED_TRACE(file);
        Outcome o = meter("analyse --json " + fixture(file));
        ASSERT_EQ(o.status, 0);
        const json j = json::parse(o.out);
        EXPECT_EQ(j["passes"], reference["passes"]);
        for (const char* count :
             {"compressions", "correctDepth", "correctRecoil", "tooDeep", "tooShallow"}) {
            EXPECT_LE(
                std::abs(j["result"][count].get<int>() - reference["result"][count].get<int>()), 1)
                << count;
        }
        EXPECT_NEAR(j["result"]["meanDepthCm"].get<double>(),
                    reference["result"]["meanDepthCm"].get<double>(), 0.1);
        EXPECT_NEAR(j["result"]["spanSeconds"].get<double>(),
                    reference["result"]["spanSeconds"].get<double>(), 0.1);
        EXPECT_EQ(j["input"]["chainReadingsPerSecond"], 100);
    }
    const json fast = json::parse(meter("analyse --json " + fixture("rate-400.csv")).out);
    EXPECT_NEAR(fast["input"]["readingsPerSecond"].get<double>(), 400, 0.1);
    EXPECT_EQ(fast["input"]["readings"], 6000);
    EXPECT_EQ(fast["input"]["resampledReadings"], 1500);
}

// One pass measures every way of reading the file and keeps the one the reader decides: the
// same figures as reading the file twice, converting it first. The turned-round file with
// readings whose z is exactly 0 is where a mirrored track must take up its own chain.
TEST(CprMeter, OnePassGivesWhatConvertingFirstGives) {
    testing_support::TempDir dir;
    std::string turned = "t,x,y,z\n";
    auto rec = cpr::parseRecording(*plat::Files::readWhole(fixture("run-good.csv")), "run");
    ASSERT_TRUE(rec.recording.has_value());
    for (std::size_t i = 0; i < rec.recording->readings.size(); ++i) {
        const cpr::RecordedReading& r = rec.recording->readings[i];
        char line[128];
        // Every 500th reading's z exactly 0 (a reading the sign rule counts as positive).
        std::snprintf(line, sizeof line, "%.3f,%.5f,%.5f,%.5f\n", r.t, -r.x, -r.y,
                      i % 500 == 250 ? 0.0 : -r.z);
        turned += line;
    }
    plat::Files::writeAtomically(dir.path() / "turned.csv", turned);
    for (const std::string& file :
         {fixture("phyphox.csv"), fixture("physics-toolbox.csv"), fixture("rate-200.csv"),
          (dir.path() / "turned.csv").string()}) {
        SCOPED_TRACE(file);
        const std::string text = *plat::Files::readWhole(file);
        auto parsed = cpr::parseRecording(text, file);
        ASSERT_TRUE(parsed.recording.has_value()) << parsed.error;
        const cpr::meter::MeterRun twice = cpr::meter::analyse(*parsed.recording, {});
        cpr::meter::MeterSession session({});
        cpr::RecordingReader reader(
            file, [&](const cpr::RecordedReading& r, std::size_t) { session.reading(r); });
        ASSERT_TRUE(reader.feed(text) && reader.finish()) << reader.error();
        const cpr::meter::MeterRun once = session.finish(reader.units());
        EXPECT_EQ(once.input.turnedRound, parsed.recording->turnedRound);
        EXPECT_EQ(once.detail.totalPulse, twice.detail.totalPulse);
        EXPECT_EQ(once.detail.correctDepthCount, twice.detail.correctDepthCount);
        EXPECT_EQ(once.detail.correctRecoilCount, twice.detail.correctRecoilCount);
        EXPECT_NEAR(once.detail.averageDepth, twice.detail.averageDepth, 1e-9);
        EXPECT_NEAR(once.detail.totalPlayTime, twice.detail.totalPlayTime, 1e-6);
        EXPECT_EQ(once.halfWaveCount, twice.halfWaveCount);
    }
}

// The report validates against the committed schema (with a JSON Schema validator), the tool
// prints that schema, and the schema documents every field of the result table as the table
// has it.
TEST(CprMeter, ReportsValidateAgainstTheSchema) {
    const std::string schemaFile =
        std::string(CPR_SOURCE_DIR) + "/tools/cpr-meter/report.schema.json";
    const auto schemaText = plat::Files::readWhole(schemaFile);
    ASSERT_TRUE(schemaText.has_value());
    EXPECT_EQ(meter("schema").out, *schemaText);
    const json schema = json::parse(*schemaText);
    EXPECT_EQ(schema["properties"]["schemaVersion"]["const"], cpr::meter::kReportSchemaVersion);
    const json& result = schema["properties"]["result"]["properties"];
    ASSERT_EQ(result.size(), cpr::kResultFields.size());
    for (const cpr::ResultField& f : cpr::kResultFields) {
        const std::string name(f.name);
        ASSERT_TRUE(result.contains(name)) << name;
        EXPECT_EQ(result[name]["description"], std::string(f.unit) + ": " + std::string(f.meaning))
            << name;
        EXPECT_EQ(result[name]["type"], f.whole ? "integer" : "number") << name;
    }
    const json& exact = schema["properties"]["exact"]["properties"];
    ASSERT_EQ(exact.size(), cpr::kExactTimeFields.size());
    for (const cpr::ExactTimeField& f : cpr::kExactTimeFields)
        EXPECT_EQ(exact[std::string(f.name)]["description"], std::string(f.meaning));

    testing_support::TempDir dir;
    const std::vector<std::string> runs = {
        "analyse --json " + fixture("run-good.csv"),
        "analyse --json --check-interval 50 " + fixture("phyphox.csv"),
        "analyse --json --platform ios " + fixture("pause.csv"),
        "simulate --json --seconds 5 --check-interval 100"};
    std::string files;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto path = dir.path() / ("report-" + std::to_string(i) + ".json");
        Outcome o = meter(runs[i]);
        ASSERT_EQ(o.status, 0) << runs[i];
        plat::Files::writeAtomically(path, o.out);
        files += " " + path.string();
    }
    // A report that breaks the schema must fail: a renamed field.
    const auto broken = dir.path() / "broken.json";
    std::string bad = meter(runs[0]).out;
    bad.replace(bad.find("\"tooShallow\""), 12, "\"tooNCount\"");
    plat::Files::writeAtomically(broken, bad);
    const std::string validate =
        "/usr/bin/python3 -c 'import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1]))\n"
        "jsonschema.Draft202012Validator.check_schema(schema)\n"
        "for f in sys.argv[2:]:\n"
        "    errors = "
        "list(jsonschema.Draft202012Validator(schema).iter_errors(json.load(open(f))))\n"
        "    print(f, \"invalid\" if errors else \"valid\", *[e.message for e in errors][:3])\n' " +
        schemaFile;
    Outcome checked = shell(validate + files + " " + broken.string() + " 2>&1");
    ASSERT_EQ(checked.status, 0) << "python3-jsonschema is needed (scripts/deps): " << checked.out;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_NE(checked.out.find("report-" + std::to_string(i) + ".json valid"),
                  std::string::npos)
            << runs[i] << ": " << checked.out;
    }
    EXPECT_NE(checked.out.find("broken.json invalid"), std::string::npos) << checked.out;
}

TEST(CprMeter, AnalyseRunsTheChainsStepWithItsIntervalGuard) {
    // A gap of more than four periods drops the reading, as on a device.
    cpr::Recording rec;
    rec.format = "native";
    for (int i = 0; i < 300; ++i)
        rec.readings.push_back({i * 0.01 + (i >= 150 ? 0.05 : 0), 0, 0, -1});
    auto run = cpr::meter::analyse(rec, {});
    EXPECT_EQ(run.input.readings, 300u);
    EXPECT_EQ(run.input.accepted, 299u);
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
    ASSERT_NE(want.find("\"correctDepth\":"), std::string::npos) << want;
    std::vector<std::string> commands = {
        bin + " analyse --json - < " + file, "cat " + file + " | " + bin + " analyse --json -",
        "cat " + file + " | " + bin + " analyse --json /dev/stdin"};
    // Process substitution names a pipe, which cannot be read twice.
    if (std::filesystem::exists("/bin/bash")) {
        commands.push_back("/bin/bash -c '" + bin + " analyse --json <(cat " + file + ")'");
    }
    // The same report but for the source's name.
    auto unnamed = [](const std::string& report) {
        json j = json::parse(report);
        j["input"].erase("source");
        return j;
    };
    for (const std::string& command : commands) {
        Outcome o = shell(command);
        EXPECT_EQ(o.status, 0) << command;
        EXPECT_EQ(unnamed(o.out), unnamed(want)) << command;
    }
}

// The chart's trace stays within its bound however long the run, and keeps what a chart
// shows: every value of a short run, the extremes of a long one, in time order.
TEST(CprMeter, ChartTraceIsBoundedAndKeepsTheExtremes) {
    cpr::meter::ChartTrace shortRun;
    for (int i = 0; i < 9000; ++i)
        shortRun.add(i * 10.0, std::sin(i * 0.1));
    ASSERT_EQ(shortRun.buckets().size(), 9000u);
    EXPECT_EQ(shortRun.bucketWidth(), 0);

    cpr::meter::ChartTrace longRun;
    const int readings = 4 * 60 * 60 * 100;  // four hours at 100 a second
    for (int i = 0; i < readings; ++i) {
        const double d = i == 1234567 ? 99.0 : i == 777777 ? -77.0 : 5 * std::sin(i * 0.11);
        longRun.add(i * 10.0, d);
    }
    const auto& buckets = longRun.buckets();
    EXPECT_LE(buckets.size(), cpr::meter::ChartTrace::kMaxBuckets);
    EXPECT_GE(buckets.size(), cpr::meter::ChartTrace::kMaxBuckets / 4);
    std::size_t count = 0;
    double hi = -1e9, lo = 1e9;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        count += buckets[i].count;
        hi = std::max(hi, buckets[i].hi);
        lo = std::min(lo, buckets[i].lo);
        if (i > 0) {
            EXPECT_GT(std::min(buckets[i].loT, buckets[i].hiT),
                      std::max(buckets[i - 1].loT, buckets[i - 1].hiT));
        }
    }
    EXPECT_EQ(count, static_cast<std::size_t>(readings));
    EXPECT_EQ(hi, 99.0);
    EXPECT_EQ(lo, -77.0);
    EXPECT_EQ(longRun.lastTime(), (readings - 1) * 10.0);
}

namespace {

// A file's run read in one piece, reading by reading.
cpr::meter::MeterRun readInOnePiece(const std::string& file) {
    cpr::meter::MeterSession session({});
    auto streamed = cpr::meter::streamRecording(
        file, [&](const cpr::RecordedReading& r, std::size_t) { session.reading(r); });
    EXPECT_TRUE(streamed.ok) << streamed.error;
    return session.finish(streamed.units);
}

}  // namespace

// Measuring the one way of reading that a file's beginning points to gives what measuring
// every way gives, to the bit: in g and in m/s², as it is and turned round, a file without a
// last newline, one shorter than the readings held before settling, one whose beginning says
// nothing clear, and one whose end contradicts its beginning (read again from the start).
TEST(CprMeter, MeasuringOneWayGivesWhatEveryWayGives) {
    testing_support::TempDir dir;
    auto write = [&](const char* name, const std::string& body) {
        plat::Files::writeAtomically(dir.path() / name, body);
        return (dir.path() / name).string();
    };
    std::string text = *plat::Files::readWhole(fixture("rate-200.csv"));
    text.pop_back();
    const std::string unterminated = write("unterminated.csv", text);
    const auto good = cpr::parseRecording(*plat::Files::readWhole(fixture("run-good.csv")), "g");
    ASSERT_TRUE(good.recording.has_value());
    const auto& readings = good.recording->readings;
    ASSERT_GT(readings.size(), 3 * cpr::meter::kSettleReadings);
    // Rows of the run, each reading's axes multiplied by what `factor` gives for its index.
    auto rows = [&](auto factor, std::size_t count = 0) {
        std::string out = "t,x,y,z\n";
        for (std::size_t i = 0; i < (count ? count : readings.size()); ++i) {
            const cpr::RecordedReading& r = readings[i];
            const double f = factor(i);
            char line[128];
            std::snprintf(line, sizeof line, "%.3f,%.6f,%.6f,%.6f\n", r.t, r.x * f, r.y * f,
                          r.z * f);
            out += line;
        }
        return out;
    };
    const std::string metres = write("metres.csv", rows([](std::size_t) { return -9.80665; }));
    // The phone turned over after the readings that settle: the end decides "turned round".
    const std::size_t flip = cpr::meter::kSettleReadings + 10;
    const std::string flipped =
        write("flipped.csv", rows([&](std::size_t i) { return i < flip ? 1.0 : -1.0; }));
    // Half the settling readings on either side of gravity: nothing clear at first.
    const std::string unclear =
        write("unclear.csv",
              rows([](std::size_t i) { return i < cpr::meter::kSettleReadings / 2 ? -1.0 : 1.0; }));
    const std::string shortRun = write(
        "short.csv", rows([](std::size_t) { return -9.80665; }, cpr::meter::kSettleReadings - 1));
    for (const std::string& file :
         {fixture("run-good.csv"), fixture("phyphox.csv"), fixture("sensor-logger.csv"),
          fixture("physics-toolbox.csv"), unterminated, metres, flipped, unclear, shortRun}) {
        SCOPED_TRACE(file);
        const cpr::meter::MeterRun want = readInOnePiece(file);
        const cpr::meter::FileAnalysis got = cpr::meter::analyseFile(file, {});
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_EQ(got.passes, file == flipped ? 2 : 1);
        EXPECT_EQ(got.run.input.readings, want.input.readings);
        EXPECT_EQ(got.run.input.resampled, want.input.resampled);
        EXPECT_EQ(got.run.input.accepted, want.input.accepted);
        EXPECT_EQ(got.run.input.metresPerSecondSquared, want.input.metresPerSecondSquared);
        EXPECT_EQ(got.run.input.turnedRound, want.input.turnedRound);
        EXPECT_EQ(got.run.input.firstTime, want.input.firstTime);
        EXPECT_EQ(got.run.input.lastTime, want.input.lastTime);
        EXPECT_EQ(got.run.detail.totalPulse, want.detail.totalPulse);
        EXPECT_EQ(got.run.detail.correctDepthCount, want.detail.correctDepthCount);
        EXPECT_EQ(got.run.detail.correctRecoilCount, want.detail.correctRecoilCount);
        EXPECT_EQ(got.run.detail.averageDepth, want.detail.averageDepth);
        EXPECT_EQ(got.run.detail.totalPlayTime, want.detail.totalPlayTime);
        EXPECT_EQ(got.run.detail.fractionTime, want.detail.fractionTime);
        EXPECT_EQ(got.run.halfWaveSums, want.halfWaveSums);
    }
    EXPECT_FALSE(cpr::meter::analyseFile(dir.path().string(), {}).ok);
    EXPECT_FALSE(cpr::meter::analyseFile((dir.path() / "none.csv").string(), {}).ok);
    std::string bad = *plat::Files::readWhole(fixture("run-good.csv"));
    bad.replace(bad.find('\n', bad.size() * 3 / 4) + 1, 1, "x");
    // And the tool says what one piece says, naming the line.
    Outcome o = meter("analyse " + write("bad2.csv", bad), true);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.out.find("bad2.csv:"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("malformed row"), std::string::npos) << o.out;
}

namespace {

// The same file read in one piece, reading by reading: the units or the reader's error.
std::string readAlone(const std::string& file, std::size_t& readings) {
    readings = 0;
    auto streamed = cpr::meter::streamRecording(
        file, [&](const cpr::RecordedReading&, std::size_t) { ++readings; });
    return streamed.ok ? "" : streamed.error;
}

}  // namespace

// A file of many pieces, its rows read ahead on other threads, reads as the reader alone reads
// it: the same readings measured in the same order, and a fault named at the same line,
// wherever the pieces end (lines straddle their ends) and whatever the rows look like.
TEST(CprMeter, ReadingAheadReadsAsTheReaderAlone) {
    testing_support::TempDir dir;
    const auto good = cpr::parseRecording(*plat::Files::readWhole(fixture("run-good.csv")), "g");
    ASSERT_TRUE(good.recording.has_value());
    const auto& run = good.recording->readings;
    constexpr std::size_t kRows = 60000;  // about 2.3 MB: several pieces
    const double span = run.back().t - run.front().t + 0.01;
    // Row i of the run repeated, as "t,x,y,z" with `eol` (in g, or m/s² when `metres`);
    // `change` may rewrite any row.
    auto body = [&](const std::string& eol, auto change, bool metres = false) {
        const double f = metres ? cpr::STANDARD_GRAVITY : 1.0;
        std::string out = "t,x,y,z" + eol;
        char line[160];
        for (std::size_t i = 0; i < kRows; ++i) {
            const cpr::RecordedReading& r = run[i % run.size()];
            const double t = r.t + span * static_cast<double>(i / run.size());
            std::snprintf(line, sizeof line, "%.3f,%.5f,%.5f,%.5f", t, r.x * f, r.y * f, r.z * f);
            out += change(i, std::string(line)) + eol;
        }
        return out;
    };
    auto same = [](std::size_t, std::string row) { return row; };
    // The line of the file that holds row i.
    auto at = [](std::size_t line) { return line - 2; };
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"plain", body("\n", same)},
        {"crlf", body("\r\n", same)},
        {"unterminated",
         [&] {
             std::string t = body("\n", same);
             t.pop_back();
             return t;
         }()},
        {"blank lines and numbers the scan leaves", body("\n",
                                                         [&](std::size_t i, std::string row) {
                                                             if (i % 977 == 0) return "\n" + row;
                                                             if (i % 1231 == 0)
                                                                 return row.insert(
                                                                     row.find(',') + 1, "+");
                                                             if (i % 1543 == 0) return row + "e0";
                                                             return row;
                                                         })},
        {"not a number deep inside",
         body("\n",
              [&](std::size_t i, std::string row) { return i == at(41234) ? row + "x" : row; })},
        {"not finite", body("\n",
                            [&](std::size_t i, std::string row) {
                                return i == at(33333) ? std::string("1000.5,nan,0,-1") : row;
                            })},
        {"time backwards", body("\n",
                                [&](std::size_t i, std::string row) {
                                    return i == at(27001) ? std::string("0.5,0,0,-1") : row;
                                })},
        {"beyond the sensor in g", body("\n",
                                        [&](std::size_t i, std::string row) {
                                            return i == at(25500)
                                                       ? row.substr(0, row.find(',')) + ",300,0,-1"
                                                       : row;
                                        })},
        {"beyond any sensor, in m/s2",
         body(
             "\n",
             [&](std::size_t i, std::string row) {
                 return i == at(19999) ? row.substr(0, row.find(',')) + ",5000,0,-9.8" : row;
             },
             true)},
        {"in m/s2", body("\n", same, true)},
        {"a line too long", body("\n",
                                 [&](std::size_t i, std::string row) {
                                     return i == at(15000) ? row + "," + std::string(70 * 1024, '1')
                                                           : row;
                                 })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (dir.path() / "long.csv").string();
        plat::Files::writeAtomically(dir.path() / "long.csv", c.text);
        std::size_t readings = 0;
        const std::string alone = readAlone(file, readings);
        const cpr::meter::FileAnalysis got = cpr::meter::analyseFile(file, {});
        EXPECT_EQ(got.ok, alone.empty());
        EXPECT_EQ(got.error, alone);
        if (got.ok) {
            EXPECT_EQ(got.run.input.readings, readings);
            // Measured as the whole recording measures in memory.
            const auto whole = cpr::parseRecording(c.text, "whole");
            ASSERT_TRUE(whole.recording.has_value()) << whole.error;
            const cpr::meter::MeterRun want = cpr::meter::analyse(*whole.recording, {});
            EXPECT_EQ(got.run.detail.totalPulse, want.detail.totalPulse);
            EXPECT_EQ(got.run.detail.averageDepth, want.detail.averageDepth);
            EXPECT_EQ(got.run.detail.totalPlayTime, want.detail.totalPlayTime);
            EXPECT_EQ(got.run.halfWaveSums, want.halfWaveSums);
        }
    }
    // Each fault case is a fault, named at its line.
    for (const Case& c : cases) {
        if (std::string(c.name).find("deep") == std::string::npos) continue;
        plat::Files::writeAtomically(dir.path() / "long.csv", c.text);
        const auto got = cpr::meter::analyseFile((dir.path() / "long.csv").string(), {});
        EXPECT_NE(got.error.find(":41234: malformed row"), std::string::npos) << got.error;
    }
}
