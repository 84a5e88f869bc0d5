/*
 * Builds GeneralSetting from the shipped JSON, often with one entry changed, and checks the values
 * it derives for the chosen environment. Most tests work on a table in memory. The file-loading
 * test instead goes through a whole App, because a load failure is kept there as a result to be
 * asked for. The last two tests are about other things: the shared GlobalData record and the size
 * of the content area.
 */
#include "app/core/GeneralSetting.hpp"

#include <gtest/gtest.h>

#include "TestPlatform.hpp"
#include "app/core/GlobalData.hpp"

using cpr::GeneralSetting;
using plat::Table;
using plat::Value;

namespace {

// Reads and parses the file on each call, so a test may change its table without affecting another
// test. The file has to exist and hold a JSON object, since neither result is checked before use.
plat::TablePtr shipped() {
    auto text = plat::Files::readWhole(testing_support::assetsDir() / "GeneralSetting.json");
    return plat::fromJson(*text)->asTable();
}

plat::TablePtr shippedWith(std::string_view name, Value value) {
    auto settings = shipped();
    settings->set(name, std::move(value));
    return settings;
}

}  // namespace

TEST(GeneralSetting, ShippedSettingsDeriveTheUatEnvironment) {
    GeneralSetting s(shipped());
    EXPECT_EQ(s.get("GLOBAL_DEBUG_STATUS"), Value(true));
    EXPECT_EQ(s.get("REPORT_ERROR_LOG"), Value(false));
    EXPECT_EQ(s.get("REPORT_SIMULATOR_ERROR"), Value(false));
    EXPECT_EQ(s.text("APP_DISPLAY_VERSION"), "1.0 UAT");
    EXPECT_TRUE(s.get("SERVER_API_BASE_LIST").asTable()->empty());
    // The suffix stays inside defaultEnvSetting and is not a setting of its own. It brings its own
    // leading space, so "1.0" and " UAT" make the "1.0 UAT" above.
    EXPECT_FALSE(s.isSet("APP_VERSION_SUFFIX"));
    EXPECT_EQ(s.text("ERROR_REPORT_URL"),
              "https://errors.cpr-trainer.invalid/ErrorLogFromApp/ReportError.php");
    EXPECT_EQ(s.get("defaultEnvSetting")["APP_VERSION_SUFFIX"], Value(" UAT"));
    EXPECT_EQ(s.text("SAVE_DATA_DEFAULT_KEY"), "9B1F6A2C5E07");
}

// "PrD-eu-west" is cut to "PrD" and matches prd whatever the case, while "staging" gives "sta",
// which matches nothing. Text that is too short, a number and nil end in the same default: version
// suffix Unknown, debug on.
TEST(GeneralSetting, EnvironmentIsChosenByItsFirstThreeLettersInAnyCase) {
    struct Case {
        Value environment;
        const char* version;
        bool debug;
    } cases[] = {
        {"prd", "1.0", false},          {"PrD-eu-west", "1.0", false},
        {"uat2", "1.0 UAT", true},      {"staging", "1.0 Unknown", true},
        {"pr", "1.0 Unknown", true},    {Value(7), "1.0 Unknown", true},
        {Value(), "1.0 Unknown", true},
    };
    for (const auto& c : cases) {
        GeneralSetting s(shippedWith("SERVER_ENVIRONMENT", c.environment));
        EXPECT_EQ(s.text("APP_DISPLAY_VERSION"), c.version) << c.environment.toString();
        EXPECT_EQ(s.get("GLOBAL_DEBUG_STATUS"), Value(c.debug)) << c.environment.toString();
    }
}

TEST(GeneralSetting, AGivenValueIsNeverOverriddenFalseIncluded) {
    // An environment that matches nothing would derive debug as true, so the false expected below
    // can only come from the given value.
    auto settings = shippedWith("SERVER_ENVIRONMENT", "default-ish");
    settings->set("GLOBAL_DEBUG_STATUS", false);
    settings->set("ERROR_REPORT_URL", "https://reports.example.invalid/x");
    GeneralSetting s(settings);
    EXPECT_EQ(s.get("GLOBAL_DEBUG_STATUS"), Value(false));
    EXPECT_EQ(s.get("REPORT_ERROR_LOG"), Value(false));  // shipped false stays in every environment
    EXPECT_EQ(s.text("ERROR_REPORT_URL"), "https://reports.example.invalid/x");
}

// The rule that a given value wins holds for this setting only when the value is text; the number
// 42 counts as not given.
TEST(GeneralSetting, ReportUrlThatIsNotTextFallsBackToTheEndpoint) {
    GeneralSetting s(shippedWith("ERROR_REPORT_URL", 42));
    EXPECT_EQ(s.text("ERROR_REPORT_URL"), s.errorReportEndpoint());
}

// The full environment name is looked up first, ignoring case, so "uat-2" finds "Uat-2" before its
// short form finds "UAT".
TEST(GeneralSetting, ExactApiBaseNameWinsOverTheThreeLetterKey) {
    auto settings = shippedWith("SERVER_ENVIRONMENT", "uat-2");
    auto lists = Table::object({
        {"UAT", Table::object({{"api", "https://short.invalid"}})},
        {"Uat-2", Table::object({{"api", "https://exact.invalid"}})},
    });
    settings->set("SERVER_API_BASE_LIST_SETTING", lists);
    GeneralSetting exact(settings);
    EXPECT_EQ(exact.get("SERVER_API_BASE_LIST")["api"], Value("https://exact.invalid"));

    // The settings table shares this list, so removing the entry here is seen by the next
    // GeneralSetting built from it.
    lists->remove("Uat-2");
    GeneralSetting fallback(settings);
    EXPECT_EQ(fallback.get("SERVER_API_BASE_LIST")["api"], Value("https://short.invalid"));

    // A boolean is no environment name, so neither lookup applies and the base list is empty
    // although "UAT" is still in the settings.
    settings->set("SERVER_ENVIRONMENT", true);
    GeneralSetting none(settings);
    EXPECT_TRUE(none.get("SERVER_API_BASE_LIST").asTable()->empty());
}

TEST(GeneralSetting, UnreadableOrMalformedFileIsReportedNotGuessed) {
    testing_support::TestPlatform p;
    // Brackets nested 40000 deep must end in an ordinary error, not exhaust the stack.
    const std::string deep = std::string(40000, '[') + std::string(40000, ']');
    // "[1,2]", "[]" and the quoted text are valid JSON but no settings object, so they are refused
    // just like the empty and the cut-off file.
    for (const std::string& content :
         {std::string(), std::string("[1,2]"), std::string("[]"), std::string("\"text\""),
          std::string("{\"APP_VERSION\": "), deep}) {
        auto file = p.data.path() / "settings.json";
        plat::Files::writeAtomically(file, content);
        cpr::App app(*p, cpr::AppOptions{file, nullptr});
        cpr::Result<void> loaded = app.settings().fileLoad();
        EXPECT_EQ(loaded.fault(), cpr::Fault::Invalid) << content.substr(0, 20);
        EXPECT_NE(loaded.error().message.find(file.string()), std::string::npos);
        // The message may add fewer than 300 characters to the path, so the 80000 bytes of the
        // deep input cannot be echoed in it.
        EXPECT_LT(loaded.error().message.size(), file.string().size() + 300);
    }
    cpr::App missing(*p, cpr::AppOptions{p.data.path() / "absent.json", nullptr});
    EXPECT_EQ(missing.settings().fileLoad().fault(), cpr::Fault::NotFound);
}

// A boolean ALLOW_SCRIPTED_RUNS decides alone; otherwise the debug status does, whether given or
// derived. So prd is refused by default, but allowed once either of the two is set to true.
TEST(GeneralSetting, ScriptedRunsOnlyWhereTheBuildAllowsThem) {
    struct Case {
        const char* environment;
        Value allow;  // ALLOW_SCRIPTED_RUNS, nil for unset
        Value debug;  // GLOBAL_DEBUG_STATUS, nil for unset (derived)
        bool allowed;
    };
    const Case cases[] = {
        {"uat", Value(), Value(), true},   // UAT and test builds: debug output on
        {"prd", Value(), Value(), false},  // production: off
        {"PRD-eu", Value(), Value(), false},
        {"xyz", Value(), Value(), true},  // an unknown environment: the default entry, debug on
        {"prd", Value(true), Value(), true},
        {"uat", Value(false), Value(), false},
        {"uat", Value(), Value(false), false},
        {"prd", Value(), Value(true), true},
        {"uat", Value("yes"), Value(), true},  // not a switch: the debug rule decides
    };
    for (const Case& c : cases) {
        auto settings = shippedWith("SERVER_ENVIRONMENT", Value(c.environment));
        // Nil cases leave the key out, so that the derived value is what gets tested.
        if (!c.allow.isNil()) settings->set("ALLOW_SCRIPTED_RUNS", c.allow);
        if (!c.debug.isNil()) settings->set("GLOBAL_DEBUG_STATUS", c.debug);
        EXPECT_EQ(GeneralSetting(settings).scriptedRunsAllowed(), c.allowed)
            << c.environment << " " << c.allow.toString() << " " << c.debug.toString();
    }
}

TEST(GlobalData, TransitionsAreSharedRecordsOfEffectAndTime) {
    testing_support::TestPlatform p;
    cpr::App app(*p);
    auto& g = app.require<cpr::GlobalData>();
    // Equal addresses show that require hands out one instance per app, not a new one for each
    // call.
    EXPECT_EQ(&g, &app.require<cpr::GlobalData>());
    EXPECT_EQ(Value(g.SLIDE_LEFT)["effect"], Value("slideLeft"));
    EXPECT_EQ(Value(g.CROSS_FADE)["time"], Value(400));
    EXPECT_EQ(cpr::GlobalData::BG_SOUND_CHANNEL, 4);
}

// The height is fixed at 400 and the width follows the longer side over the shorter: 400 * 1920 /
// 1080 is 711.1. The portrait 768x1024 is turned first, giving 400 * 1024 / 768, or 533.3.
TEST(ContentArea, FollowsTheScreensAspectInLandscape) {
    auto wide = plat::ContentArea::forScreen(1920, 1080);
    EXPECT_NEAR(wide.width, 711.1, 0.1);
    EXPECT_EQ(wide.height, 400);
    auto four = plat::ContentArea::forScreen(768, 1024);
    EXPECT_NEAR(four.width, 533.3, 0.1);
    EXPECT_EQ(four.height, 400);
}
