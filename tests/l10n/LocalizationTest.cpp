/*
 * Checks how Localization picks a language table from the device's tag and answers lookups from
 * it, first with the shipped tables and then with tables given in code or written to temporary
 * folders. Most tests build an app for one device language and query its Localization. A lookup
 * can end in a text, a list, the empty text for a missing key, or false when there is no table to
 * ask, and the tests keep these answers apart. Further tests cover filling values into patterns
 * and compare the shipped language tables with each other.
 */
#include "app/l10n/Localization.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "TestPlatform.hpp"
#include "app/store/ModuleUtility.hpp"

namespace {

using testing_support::TestPlatform;

// An app on a test platform whose device reports the given language. The tag is set before the
// platform is built, and the app then makes its choice of table from that device.
struct Fixture {
    explicit Fixture(const std::string& language, const std::string& platform = "linux") {
        plat::DeviceInfo device;
        device.platform = platform;
        plat::setLanguageTag(device, language);
        tp = std::make_unique<TestPlatform>(device);
        app = std::make_unique<cpr::App>(**tp, cpr::AppOptions{{}, plat::Table::make()});
    }
    cpr::Localization& loc() { return app->require<cpr::Localization>(); }
    // The app is built on this platform, so tp has to stay declared above app: members are
    // destroyed in reverse order, and the app must go first.
    std::unique_ptr<TestPlatform> tp;
    std::unique_ptr<cpr::App> app;
};

struct SelectionCase {
    const char* device;
    const char* selected;
};

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, DeviceLanguageSelectsTheListedTable) {
    Fixture f(GetParam().device);
    EXPECT_EQ(f.loc().getLocale(), GetParam().selected);
}

// A language without a table, such as fr-FR, gets en. Chinese without a script gets zh-Hant, even
// zh-CN; only a tag that names Hans selects zh-Hans. Letter case does not matter, but the answer
// has the spelling of the list.
INSTANTIATE_TEST_SUITE_P(
    ShippedList, Selection,
    ::testing::Values(SelectionCase{"en", "en"}, SelectionCase{"en-US", "en"},
                      SelectionCase{"fr-FR", "en"}, SelectionCase{"zh", "zh-Hant"},
                      SelectionCase{"zh-HK", "zh-Hant"}, SelectionCase{"zh-CN", "zh-Hant"},
                      SelectionCase{"zh-Hant-TW", "zh-Hant"},
                      SelectionCase{"zh-Hans-CN", "zh-Hans"}, SelectionCase{"ZH-HANS", "zh-Hans"}));

TEST(Localization, AndroidTakesTheLocaleIdentifierWithDashes) {
    plat::DeviceInfo device;
    device.platform = "android";
    device.locale = "zh_Hans_CN";
    // Set to another language on purpose: if Android read this field, the result would be en
    // instead of zh-Hans.
    device.preferredLanguage = "en-US";
    TestPlatform tp(device);
    cpr::App app(*tp, cpr::AppOptions{{}, plat::Table::make()});
    auto& loc = app.require<cpr::Localization>();
    EXPECT_EQ(loc.getSystemLocale(), "zh-Hans-CN");
    EXPECT_EQ(loc.getLocale(), "zh-Hans");
}

TEST(Localization, LookupHasNoFallbackAndGivesTheEmptyTextForMissingKeys) {
    Fixture f("en");
    EXPECT_EQ(f.loc().getLoc("helloString"), plat::Value("Hello"));
    // A missing key gives an empty text, neither the key itself nor false.
    EXPECT_EQ(f.loc().getLoc("no_such_key"), plat::Value(""));
    EXPECT_EQ(f.loc().getLoc("OK"), plat::Value("Ok"));
    EXPECT_EQ(f.loc().getLoc("helloString", 3),
              plat::Value("Hello"));  // sub-key of a text: ignored
    // The entry exists but is a list, and text answers with the empty string for anything like
    // that instead of joining its rows.
    EXPECT_EQ(f.loc().text("listString"), "");
}

TEST(Localization, ListEntriesWholeOrByElement) {
    Fixture f("en");
    plat::Value list = f.loc().getLoc("listString");
    ASSERT_TRUE(list.isTable());
    EXPECT_EQ(list.asTable()->length(), 3u);
    // Sub-keys count from 0 while the list itself counts from 1: sub-key 0 is list[1] and sub-key
    // 1 is the second row. With three rows, sub-key 3 is past the end and gives the empty text.
    EXPECT_EQ(f.loc().getLoc("listString", 0), list[1]);
    EXPECT_EQ(f.loc().getLoc("listString", 1), plat::Value("Row 2"));
    EXPECT_EQ(f.loc().getLoc("listString", 3), plat::Value(""));
}

TEST(Localization, QuotedEnglishTextsStayAsQuoted) {
    Fixture f("en");
    // Pins exact wording, letter case and line breaks, so an edit to one of these entries in the
    // English table has to be made here as well.
    const std::pair<const char*, const char*> quoted[] = {
        {"cpr_guide", "CPR\nTEACHING\nGUIDE"},
        {"cpr_mc", "CPR\nMC QUEST"},
        {"cpr_measurement", "CPR\nMETER"},
        {"video_popUp_title", "DEMONSTRATION VIDEO"},
        {"video_choose_1", "HOW TO DO ADULT CPR AND AED\n(WITH INSTRUCTIONS)"},
        {"video_choose_2", "HOW TO DO ADULT CPR AND AED"},
        {"tnc_title", "TERMS AND CONDITIONS:"},
        {"OK", "Ok"},
        {"Cancel", "Cancel"},
        {"progress_arrow_1", "Safety"},
        {"progress_arrow_5", "Compressions"},
        {"progress_arrow_8", "AED"},
        {"cpr_leave_title", "Warning"},
        {"cpr_leave_message", "Are you sure go to home page?"},
        {"cpr_leave_yes", "Yes"},
        {"cpr_leave_no", "No"},
        {"quest_total_score", "TOTAL SCORE"},
        {"quest_select_title", "Notice"},
        {"quest_select_message", "Please Select an answer"},
        {"quest_select_ok", "OK"},
    };
    for (const auto& [key, text] : quoted)
        EXPECT_EQ(f.loc().text(key), text) << key;
    const std::string terms = f.loc().text("tnc_content");
    EXPECT_NE(terms.find("\n\n"), std::string::npos);  // paragraphs
    EXPECT_FALSE(f.loc().text("guide_title_1").empty());
}

TEST(Localization, OtherLanguagesAndTheirNames) {
    Fixture f("zh-Hans-CN");
    EXPECT_EQ(f.loc().getSupportedLocale(), (std::vector<std::string>{"en", "zh-Hant", "zh-Hans"}));
    EXPECT_EQ(f.loc().getSupportedLocaleName(),
              (std::vector<std::string>{"English", "繁體中文", "简体中文"}));
    EXPECT_EQ(f.loc().text("cpr_second"), "秒");
    // Reads a table other than the selected zh-Hans one by naming it.
    EXPECT_EQ(f.loc().getLocWithLocale("zh-hant", "OK"), plat::Value("確定"));
    // Tables are held under lower-case names, and the name is not folded.
    EXPECT_EQ(f.loc().getLocWithLocale("zh-Hant", "OK"), plat::Value(false));
}

TEST(Localization, SetLocaleWithTheCurrentNameReturnsAtOnce) {
    Fixture f("zh-Hans");
    // The name is compared without regard to case, and the answer is the listed spelling, not the
    // one passed in.
    EXPECT_EQ(f.loc().setLocale(std::string_view("ZH-hans")), plat::Value("zh-Hans"));
    // Other names go through the same matching as a device tag, so en-GB ends at en.
    EXPECT_EQ(f.loc().setLocale(std::string_view("en-GB")), plat::Value("en"));
    // Goes back to the device's language after the switch to English above.
    EXPECT_EQ(f.loc().setToSystemLocale(), plat::Value("zh-Hans"));
}

TEST(Localization, GivenTablesAndAMissingOne) {
    Fixture f("de-AT");
    // Builds a table in the shape of the shipped files: a display name beside a list of entries.
    auto table = [](const char* name, const char* hello) {
        return plat::Value(plat::Table::object(
            {{"name", name}, {"list", plat::Table::object({{"helloString", hello}})}}));
    };
    // Listed names and table names are matched without regard to case, so "DE" serves "de". "it"
    // has no table and drops out of the supported list, which keeps its order. The device's de-AT
    // then selects de, not the first entry.
    f.loc().loadLocalizationData({"fr", "de", "it"}, {{"fr", table("Français", "Bonjour")},
                                                      {"DE", table("Deutsch", "Hallo")}});
    EXPECT_EQ(f.loc().getSupportedLocale(), (std::vector<std::string>{"fr", "de"}));
    EXPECT_EQ(f.loc().getLocale(), "de");
    EXPECT_EQ(f.loc().getLoc("helloString"), plat::Value("Hallo"));
}

TEST(Localization, NothingLoadedAnswersFalse) {
    Fixture f("en");
    // The fixture had already loaded the shipped tables. Loading again replaces them, and since
    // "en" comes without a table here, none is left.
    f.loc().loadLocalizationData({"en"}, {});
    EXPECT_EQ(f.loc().getLoc("helloString"), plat::Value(false));
    // With no table to choose, setting a locale fails with false instead of naming one.
    EXPECT_EQ(f.loc().setLocale(), plat::Value(false));
    EXPECT_EQ(f.loc().getLocWithLocale("en", "helloString"), plat::Value(false));
}

TEST(Localization, AListedLanguageWithoutItsModuleIsSkipped) {
    // Folders of its own, because the shipped assets contain all three tables. They are declared
    // before the platform and so outlive it.
    testing_support::TempDir resources;
    std::filesystem::create_directories(resources.path() / "Localization");
    // Three languages are listed, but only the zh-Hans file is written; the other two must be
    // passed over without stopping the load.
    std::ofstream(resources.path() / "Localization/Setting.json")
        << R"({"supportedLanguage": ["en", "zh-Hant", "zh-Hans"]})";
    std::ofstream(resources.path() / "Localization/zh-Hans.json")
        << R"({"name": "简体中文", "list": {"helloString": "你好"}})";
    testing_support::TempDir data;
    auto options = plat::PlatformOptions::withDataDir(resources.path(), data.path());
    plat::Platform platform(std::make_unique<plat::HeadlessBackend>(), options);
    cpr::App app(platform, cpr::AppOptions{{}, plat::Table::make()});
    auto& loc = app.require<cpr::Localization>();
    // Only languages whose table was loaded are offered, whatever the setting lists.
    EXPECT_EQ(loc.getSupportedLocale(), (std::vector<std::string>{"zh-Hans"}));
    EXPECT_EQ(loc.getLocale(), "zh-Hans");  // the first listed of the loaded ones
}

TEST(Localization, ATableNestedBeyondTheDecodersLimitIsSkippedNotACrash) {
    testing_support::TempDir resources;
    std::filesystem::create_directories(resources.path() / "Localization");
    std::ofstream(resources.path() / "Localization/Setting.json")
        << R"({"supportedLanguage": ["en", "zh-Hans"]})";
    // The brackets are balanced, 40000 each way, so the depth is what makes the decoder refuse
    // this file, not broken syntax.
    std::ofstream(resources.path() / "Localization/en.json")
        << R"({"name": "English", "list": {"deep": )" << std::string(40000, '[')
        << std::string(40000, ']') << "}}";
    std::ofstream(resources.path() / "Localization/zh-Hans.json")
        << R"({"name": "简体中文", "list": {"helloString": "你好"}})";
    testing_support::TempDir data;
    auto options = plat::PlatformOptions::withDataDir(resources.path(), data.path());
    plat::Platform platform(std::make_unique<plat::HeadlessBackend>(), options);
    cpr::App app(platform, cpr::AppOptions{{}, plat::Table::make()});
    auto& loc = app.require<cpr::Localization>();
    // The refused English table is treated like an absent one, and the table listed after it still
    // loads.
    EXPECT_EQ(loc.getSupportedLocale(), (std::vector<std::string>{"zh-Hans"}));
}

// Every key of the English table exists, as the same kind of entry, in the other tables.
TEST(Localization, FillInPutsTheValuesInTheirPlacesInOrder) {
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> values;
        const char* filled;
    };
    // Values fill the places from left to right: "21" and "26" turn "{} of {}" into "21 of 26".
    // Surplus values are dropped, and a lone opening brace is ordinary text that takes no value.
    const Case cases[] = {
        {"{} /min", {"108"}, "108 /min"},
        {"平均：{} 厘米", {"5.1"}, "平均：5.1 厘米"},
        {"{} of {}", {"21", "26"}, "21 of 26"},
        {"{} of {}", {"21"}, "21 of "},  // a missing value leaves its place empty
        {"Pass", {"13"}, "Pass"},        // a table without a place drops the value
        {"{", {"1"}, "{"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cpr::fillIn(c.pattern, c.values), c.filled) << c.pattern;
}

TEST(LanguageTables, EveryTableHasEveryKey) {
    // Reads the shipped file directly, not through Localization, which skips a table it cannot
    // load and would hide the problem.
    auto read = [](const char* lang) {
        std::ifstream in(testing_support::assetsDir() / "Localization" /
                         (std::string(lang) + ".json"));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::optional<plat::Value> table = plat::fromJson(text);
        // EXPECT and not ASSERT, because ASSERT needs a function returning void and this lambda
        // returns a value. The callers stop on a result that is not a table.
        EXPECT_TRUE(table && (*table)["list"].isTable()) << lang;
        return table ? (*table)["list"] : plat::Value();
    };
    const plat::Value english = read("en");
    ASSERT_TRUE(english.isTable());
    for (const char* other : {"zh-Hant", "zh-Hans"}) {
        const plat::Value table = read(other);
        ASSERT_TRUE(table.isTable());
        // Walks the English keys only, so a key that exists just in another table is not noticed.
        for (const auto& [key, entry] : english.asTable()->entries()) {
            const plat::Value translated = table[key];
            // Comparing types covers both a missing key and an entry that is a text in one table
            // and a list in the other.
            EXPECT_EQ(translated.type(), entry.type()) << other << " lacks " << key;
            if (entry.isString()) {
                // A text may be empty only where the English one is empty too, which catches
                // entries left blank.
                EXPECT_EQ(entry.asString().empty(), translated.asString().empty())
                    << other << " " << key;
            }
        }
    }
}

// Translations are translations: apart from names that every language writes alike, no
// Chinese entry repeats the English one.
TEST(LanguageTables, ChineseTablesDoNotRepeatEnglish) {
    Fixture f("en");
    const std::set<std::string> alike = {"progress_arrow_8"};  // "AED"
    const plat::Value english = f.loc().getLocWithLocale("en", "helloString");
    // Shows that the English lookup really reads a table. If it answered false, every comparison
    // below would find a difference and pass.
    ASSERT_EQ(english, plat::Value("Hello"));
    // Lower case, because getLocWithLocale takes table names as they are held and does not fold
    // them.
    for (const char* other : {"zh-hant", "zh-hans"}) {
        for (const char* key : {"tnc_title",
                                "tnc_content",
                                "cpr_guide",
                                "cpr_mc",
                                "OK",
                                "Cancel",
                                "video_choose_1",
                                "cpr_start_btn",
                                "notice_alert_content",
                                "guide_title_1",
                                "progress_arrow_1",
                                "push_message_title",
                                "cpr_leave_title",
                                "cpr_leave_message",
                                "cpr_leave_yes",
                                "cpr_leave_no",
                                "cpr_result_rate_value",
                                "cpr_result_mean",
                                "cpr_result_pass",
                                "cpr_result_fail",
                                "cpr_chart_depth",
                                "quest_total_score",
                                "quest_pass_mark",
                                "quest_pass",
                                "quest_fail",
                                "quest_select_title",
                                "quest_select_message",
                                "quest_select_ok",
                                "quest_wrong_count"}) {
            if (alike.count(key)) continue;
            // A key missing from the Chinese table alone would pass here, as its empty text
            // differs from the English; EveryTableHasEveryKey is what finds that.
            EXPECT_NE(f.loc().getLocWithLocale("en", key), f.loc().getLocWithLocale(other, key))
                << other << " " << key;
        }
    }
}

}  // namespace
