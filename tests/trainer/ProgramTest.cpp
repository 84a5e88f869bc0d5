// The cpr-trainer program as people start it: a real process with an environment of its own,
// and the same program installed by `cmake --install` into a folder of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestPlatform.hpp"
#include "app/core/Options.hpp"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string quoted(const std::string& word) {
    return "'" + word + "'";
}

// Runs `program` with `args` in `dir`, with no environment but `env` (and a PATH). The guard
// of 120 s only ends a program that never would.
Outcome run(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}) {
    std::string command =
        "cd " + quoted(dir.string()) + " && timeout 120 env -i PATH=/usr/bin:/bin";
    for (const std::string& variable : env)
        command += " " + quoted(variable);
    command += " " + quoted(program);
    for (const std::string& arg : args)
        command += " " + quoted(arg);
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    Outcome outcome;
    const int status = std::system(command.c_str());
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readText(out);
    outcome.err = readText(err);
    fs::remove(out);
    fs::remove(err);
    return outcome;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// No X server answers on this display, and no Wayland socket is in the runtime folder: a
// window cannot open, and SDL would fall back on its offscreen driver.
std::vector<std::string> noDisplay(const fs::path& dir) {
    return {"DISPLAY=:4711", "XDG_RUNTIME_DIR=" + dir.string(), "HOME=" + dir.string()};
}

}  // namespace

TEST(Program, VersionAndHelpAnswerAloneBeforeAnyPlatformStarts) {
    testing_support::TempDir dir;
    writeText(dir.path() / "settings.json",
              R"({"APP_VERSION": "2.5", "SERVER_ENVIRONMENT": "prd"})");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"--version", "--settings", "settings.json"}, "CPR Trainer 2.5\n"},
        {{"--settings", "settings.json", "--version", "--locale", "zh-Hant-HK"},
         "CPR Trainer 2.5\n"},
        {{"--help"}, cpr::usage()},
        {{"-h", "--version"}, cpr::usage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Had a platform started, the display that is not there would have been reported.
        Outcome o = run(dir.path(), CPR_TRAINER_BIN, c.args, noDisplay(dir.path()));
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
    }
    // The delivered settings' version, with the suffix of their environment.
    Outcome shipped = run(dir.path(), CPR_TRAINER_BIN, {"--version"}, noDisplay(dir.path()));
    EXPECT_EQ(shipped.status, 0);
    EXPECT_TRUE(shipped.out.starts_with("CPR Trainer ")) << shipped.out;
    EXPECT_EQ(shipped.err, "");
}

TEST(Program, VersionRefusesSettingsItCannotReadNamingThem) {
    testing_support::TempDir dir;
    writeText(dir.path() / "list.json", "[1, 2]");
    for (const char* file : {"list.json", "missing.json"}) {
        SCOPED_TRACE(file);
        Outcome o = run(dir.path(), CPR_TRAINER_BIN, {"--version", "--settings", file});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(contains(o.err, file)) << o.err;
    }
}

TEST(Program, WithoutAReachableDisplayItSaysSoAndRunsHeadless) {
    testing_support::TempDir dir;
    std::vector<std::string> env = noDisplay(dir.path());
    // Asking SDL for a display loads system libraries with leaks of their own (sanitizer build).
    env.push_back("LSAN_OPTIONS=suppressions=" CPR_SOURCE_DIR "/tests/trainer/system-leaks.supp");
    Outcome o = run(dir.path(), CPR_TRAINER_BIN, {"--data-dir", "data", "--after", "100"}, env);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(contains(o.err, "cpr-trainer: no display reachable (")) << o.err;
    EXPECT_TRUE(contains(o.err, "); running headless\n")) << o.err;
    // The headless run's console: time-stamped lines on the virtual clock.
    EXPECT_TRUE(contains(o.out, "Did Enter splashScreen Scene")) << o.out;
}

TEST(Install, TheInstalledProgramsRunOnTheAssetsInstalledWithThem) {
    testing_support::TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    Outcome installed =
        run(dir.path(), CMAKE_COMMAND, {"--install", CPR_BINARY_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    const fs::path trainer = prefix / "bin/cpr-trainer", meter = prefix / "bin/cpr-meter";
    const fs::path assets = prefix / "share/cpr-trainer/assets";
    for (const fs::path& file :
         {trainer, meter, assets / "GeneralSetting.json", assets / "Images/Common/app_icon.png",
          assets / "Localization", prefix / "share/doc/cpr-trainer/LICENSE",
          prefix / "share/doc/cpr-trainer/THIRD-PARTY-NOTICES",
          prefix / "share/icons/hicolor/256x256/apps/cpr-trainer.png"}) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }

    // The menu entry starts the installed program by name and shows its icon.
    const std::string entry = readText(prefix / "share/applications/cpr-trainer.desktop");
    for (const char* line :
         {"\nExec=cpr-trainer\n", "\nIcon=cpr-trainer\n", "\nName=CPR Trainer\n"})
        EXPECT_TRUE(contains(entry, line)) << line << entry;

    // A version only the installed settings give: the program reads them, not the sources'.
    std::string settings = readText(assets / "GeneralSetting.json");
    const std::string version = R"("APP_VERSION": "1.0")";
    ASSERT_TRUE(contains(settings, version)) << settings;
    settings.replace(settings.find(version), version.size(), R"("APP_VERSION": "9.9")");
    writeText(assets / "GeneralSetting.json", settings);
    Outcome shown = run(dir.path(), trainer.string(), {"--version"});
    EXPECT_EQ(shown.out, "CPR Trainer 9.9 UAT\n");

    writeText(dir.path() / "menu.txt",
              "wait 2500\n"
              "expect \"Images/Common/cpr_measurement.png\"\n"
              "expect \"Images/Common/cpr_guide.png\"\n");
    Outcome scripted = run(dir.path(), trainer.string(),
                           {"--script", "menu.txt", "--data-dir", "data", "--locale", "en"});
    EXPECT_EQ(scripted.status, 0) << scripted.out << scripted.err;

    Outcome simulated = run(dir.path(), meter.string(), {"simulate", "--seconds", "61"});
    EXPECT_EQ(simulated.status, 0) << simulated.err;
    EXPECT_TRUE(contains(simulated.out, "pass")) << simulated.out;
}
