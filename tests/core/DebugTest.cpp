/*
 * Checks the debug logger through the lines a test platform collects: what the debug switch holds
 * back, what is written regardless of it, and how tables are laid out. Output is compared as a
 * complete list, so an unexpected extra line fails as well.
 */
#include "app/core/Debug.hpp"

#include <gtest/gtest.h>

#include "TestPlatform.hpp"
#include "app/core/GeneralSetting.hpp"

using plat::Table;
using plat::Value;

namespace {

struct Fixture {
    // The platform is declared before the app because members are destroyed in reverse order, and
    // the app was built on a reference to it.
    testing_support::TestPlatform p;
    std::unique_ptr<cpr::App> app;
    explicit Fixture(Value debugStatus) {
        auto settings = Table::object({{"APP_VERSION", "1.0"}, {"SERVER_ENVIRONMENT", "prd"}});
        settings->set("GLOBAL_DEBUG_STATUS", debugStatus);
        app = std::make_unique<cpr::App>(*p, cpr::AppOptions{{}, settings});
    }
    cpr::Debug& debug() { return app->debug(); }
};

}  // namespace

TEST(DebugLog, SwitchFollowsTheSettingAndReleaseLogAlwaysWrites) {
    Fixture off(false);
    off.debug().debugLog("hidden");
    off.debug().releaseLog("shown", 2, true);
    EXPECT_EQ(off.p.lines, std::vector<std::string>{"shown\t2\ttrue"});

    Fixture on(true);
    on.debug().debugLog("a", 1.5, Value());
    EXPECT_EQ(on.p.lines, std::vector<std::string>{"a\t1.5\tnil"});
}

TEST(DebugLog, SwitchIsReadAfterTheEnvironmentFillsAnUnsetStatus) {
    // Without a value the prd entry sets false; the switch is read after the derivation.
    Fixture derived((Value()));
    // The doubled parentheses in the declaration above keep it from being parsed as a function.
    // The fixture stores an explicit nil, whereas the app below has no such key at all; both must
    // be derived.
    EXPECT_FALSE(derived.debug().debugOn());
    testing_support::TestPlatform p;
    cpr::App app(*p, cpr::AppOptions{{}, Table::object({{"SERVER_ENVIRONMENT", "uat"}})});
    EXPECT_TRUE(app.debug().debugOn());
}

TEST(PrintTable, DumpsNestedEntriesAndNamesARepeatedTableByItsFirstPath) {
    Fixture f(true);
    auto inner = Table::object({{"x", 1}});
    auto middle = Table::object({{"inner", inner}});
    // The same inner table is reachable by two paths. The walk meets it first under "a", so "b"
    // prints only a reference to "a.inner" instead of its contents.
    auto top = Table::object({{"a", middle}, {"b", inner}, {"n", "text"}});
    f.debug().printTable(Value(top));
    EXPECT_EQ(f.p.lines, (std::vector<std::string>{
                             "a:",
                             "    inner:",
                             "        x: 1",
                             "b:",
                             "    Same as a.inner",
                             "n: text",
                         }));
}

TEST(PrintTable, ArrayPartComesFirstAndNonTablesAreOneLine) {
    Fixture f(false);
    auto t = Table::array({"p", "q"});
    t->set("k", false);
    f.debug().printReleaseTable(Value(t));
    f.debug().printReleaseTable(Value(12));
    // With the switch off this call must add nothing, which leaves "12" as the last line.
    f.debug().printTable(Value("dropped while debug output is off"));
    EXPECT_EQ(f.p.lines, (std::vector<std::string>{"1: p", "2: q", "k: false", "12"}));
}
