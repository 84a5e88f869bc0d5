/*
 * Runs the app headless against a small local HTTP server and checks what becomes of an error: the
 * record made of it, the log it is stored in, its posting, the end of the app and the later upload
 * of the stored log. AppRun builds platform, app and reporter; a test then seeds the log, sets
 * callbacks or throws from a posted task, and turns the loop until the effect shows. The server's
 * answer decides whether a stored log is deleted, so tests compare the requests received with the
 * records left. The start upload goes out after about a second of loop time, so whatever should
 * influence it has to be in place before then.
 */
#include "app/net/ErrorReport.hpp"

#include <gtest/gtest.h>

#include "NetFixture.hpp"
#include "app/core/GeneralSetting.hpp"
#include "app/store/SaveData.hpp"
#include "platform/media/SystemUi.hpp"

namespace {

using cpr::ErrorReport;
using testing_support::closedUrl;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::TempDir;
using testing_support::TestHttpServer;

// Besides being the path on the local server, this is what the reporter is expected to append to
// its fallback host when the settings give no address.
constexpr const char* kReportPath = "/ErrorLogFromApp/ReportError.php";

// A default DeviceInfo reports the environment "simulator", so REPORT_SIMULATOR_ERROR is the
// setting that turns reporting on for these runs; REPORT_ERROR_LOG would have no effect there.
plat::TablePtr reportingSettings(const std::string& url) {
    return plat::Table::object({
        {"SERVER_ENVIRONMENT", "uat"},
        {"REPORT_SIMULATOR_ERROR", true},
        {"ERROR_REPORT_URL", url},
        {"SAVE_DATA_SIMULATOR_NOT_ENCRYPT", true},
    });
}

// One run of the app on a data directory that outlives it, so a second run finds its files.
struct AppRun {
    // The app keeps using the platform it was built on, so the platform is declared first and is
    // torn down last.
    std::unique_ptr<plat::Platform> platform;
    std::vector<std::string> lines;
    std::unique_ptr<cpr::App> app;

    // The order of construction counts: the sink and the fixed clock are in place before the app
    // is built, so that lines logged during its start are kept and its records carry the known
    // time.
    AppRun(const std::filesystem::path& dataDir, plat::TablePtr settings,
           plat::DeviceInfo device = {}) {
        auto options = plat::PlatformOptions::withDataDir(testing_support::assetsDir(), dataDir);
        options.device = device;
        platform =
            std::make_unique<plat::Platform>(std::make_unique<plat::HeadlessBackend>(), options);
        // The sink holds this, so an AppRun must stay where it was built and lines must outlive
        // the platform.
        platform->console().setSink([this](std::string_view line) { lines.emplace_back(line); });
        // This number comes back in the records as logTime and as the tail of reportId.
        platform->get<plat::WallClock>().fix(1700000000);
        app = std::make_unique<cpr::App>(*platform, cpr::AppOptions{{}, settings});
        app->require<ErrorReport>();  // as start-up loads it
    }
    ~AppRun() {
        // Left to the reverse order of declaration, lines would go before the platform whose
        // console still writes to it. Resetting both by hand keeps lines alive until the app and
        // then the platform are gone.
        app.reset();
        platform.reset();
    }
    ErrorReport& reports() { return app->require<ErrorReport>(); }
    cpr::SaveData& store() { return app->require<cpr::SaveData>(); }
    // Reads through the app's own store, so the log is deciphered as the app would do it. A load
    // that fails gives nil, whether the log was deleted or cannot be read.
    plat::Value storedLog() {
        auto loaded = store().load(cpr::kDefaultErrorLogPath, plat::Directory::Temporary);
        return loaded.value_or(plat::Value());
    }
    // Zero stands for a log that is gone, unreadable or not a table, so waiting for zero is how
    // the tests see a deletion.
    std::size_t storedCount() {
        plat::Value log = storedLog();
        return log.isTable() ? log.asTable()->length() : 0;
    }
    // Only posts the failure: nothing is raised until the loop next turns, so a frame, an advance
    // or a pump has to follow. The message is captured by value because the task outlives this
    // call.
    void throwFromAnEventHandler(const std::string& message) {
        platform->loop().post([message] { plat::raise(message); });
    }
    bool logged(const std::string& fragment) const {
        for (const auto& line : lines) {
            if (line.find(fragment) != std::string::npos) return true;
        }
        return false;
    }
};

// A nil value means the setting is left out of the table, which is a different case from setting
// it to false.
struct SwitchCase {
    const char* environment;
    plat::Value reportErrorLog;
    plat::Value reportSimulatorError;
    bool on;
};

// Each environment listens to its own setting. In the simulator a true REPORT_ERROR_LOG changes
// nothing while REPORT_SIMULATOR_ERROR is unset; on a device it is the other way round, as the row
// with false and true shows. In the browser reporting stays off even with both true.
TEST(ErrorReport, ReportingSwitchFollowsTheRunEnvironment) {
    const SwitchCase cases[] = {
        {"simulator", true, plat::Value(), false},  // unset in the simulator: off
        {"simulator", false, true, true},
        {"simulator", plat::Value(), false, false},
        {"device", plat::Value(), plat::Value(), false},  // the "UAT" entry gives false
        {"device", true, plat::Value(), true},
        {"device", false, true, false},
        {"browser", true, true, false},
    };
    for (const SwitchCase& c : cases) {
        TempDir dir;
        auto settings = plat::Table::object({{"SERVER_ENVIRONMENT", "uat"}});
        // A nil is not written to the table, so that the reporter meets a missing setting and has
        // to use its own default.
        if (!c.reportErrorLog.isNil()) settings->set("REPORT_ERROR_LOG", c.reportErrorLog);
        if (!c.reportSimulatorError.isNil())
            settings->set("REPORT_SIMULATOR_ERROR", c.reportSimulatorError);
        plat::DeviceInfo device;
        device.environment = c.environment;
        AppRun run(dir.path(), settings, device);
        EXPECT_EQ(run.reports().reportingOn(), c.on) << c.environment;
    }
}

// The loop is not turned here, so the addresses are only read back. A directory name that is not
// known, such as "nowhere", falls back to the temporary directory.
TEST(ErrorReport, LogPlaceAndAddressComeFromTheSettings) {
    TempDir dir;
    auto settings = reportingSettings("http://127.0.0.1:1/x");
    settings->set("ERROR_LOG_PATH", "crash/log.json");
    settings->set("ERROR_LOG_BASEDIR", "DocumentsDirectory");
    AppRun run(dir.path(), settings);
    EXPECT_EQ(run.reports().errorLogPath(), "crash/log.json");
    EXPECT_EQ(run.reports().errorLogDirectory(), plat::Directory::Document);
    EXPECT_EQ(run.reports().reportAddress(), "http://127.0.0.1:1/x");

    TempDir other;
    AppRun defaults(other.path(), plat::Table::object(
                                      {{"ERROR_LOG_PATH", ""}, {"ERROR_LOG_BASEDIR", "nowhere"}}));
    EXPECT_EQ(defaults.reports().errorLogPath(), "system/errorLog.dat");
    EXPECT_EQ(defaults.reports().errorLogDirectory(), plat::Directory::Temporary);
    EXPECT_EQ(defaults.reports().reportAddress(),
              std::string(cpr::kFallbackErrorReportHost) + kReportPath);
}

// The report id is the first 20 characters of the device id followed by the clock's seconds: the
// 26 characters given here lose "KLMNOP", while "abc" is used whole, without padding.
TEST(ErrorReport, TheRecordHasEveryField) {
    TempDir dir;
    plat::DeviceInfo device;
    device.deviceId = "0123456789abcdefghijKLMNOP";
    device.appVersion = "";
    device.platformVersion = "14";
    AppRun run(dir.path(),
               plat::Table::object({{"APP_VERSION", "2.5"}, {"SERVER_ENVIRONMENT", "prd"}}),
               device);
    const plat::Value record = run.reports().makeErrorRecord("boom", "trace");
    EXPECT_EQ(record["appName"], plat::Value("CPR Trainer"));
    EXPECT_EQ(record["reportId"], plat::Value("0123456789abcdefghij1700000000"));
    EXPECT_EQ(record["appVersion"], plat::Value("2.5"));
    EXPECT_EQ(record["appEnv"], plat::Value("simulator"));
    EXPECT_EQ(record["serverEnv"], plat::Value("prd"));
    EXPECT_EQ(record["manufacturer"], plat::Value("Desktop"));
    EXPECT_EQ(record["model"], plat::Value("Simulator"));
    EXPECT_EQ(record["platform"], plat::Value("linux"));
    EXPECT_EQ(record["platformVersion"], plat::Value("14"));
    EXPECT_EQ(record["logTime"], plat::Value(1700000000LL));
    EXPECT_EQ(record["logLevel"], plat::Value("error"));
    EXPECT_EQ(record["message"], plat::Value("boom"));
    EXPECT_EQ(record["stackTrace"], plat::Value("trace"));
    // The count fails the test when a field is added to the record without being checked above.
    EXPECT_EQ(record.asTable()->entries().size(), 13u);

    TempDir other;
    plat::DeviceInfo shortId;
    shortId.deviceId = "abc";
    AppRun run2(other.path(), plat::Table::make(), shortId);
    EXPECT_EQ(run2.reports().makeErrorRecord("m", "t")["reportId"], plat::Value("abc1700000000"));
    EXPECT_EQ(run2.reports().makeErrorRecord("m", "t")["appVersion"], plat::Value("1.0"));
}

// The state is judged as text by its first character, so the number 10 and "1 ok" confirm just as
// 1 does. A bare 1 does not, because there is no record to look the state up in.
TEST(ErrorReport, OnlyAStateBeginningWithOneConfirms) {
    const std::pair<const char*, bool> bodies[] = {
        {R"({"state":1})", true},
        {R"({"state":"1"})", true},
        {R"({"state":10})", true},
        {R"({"state":"1 ok"})", true},
        {R"({"state":0})", false},
        {R"({"state":2})", false},
        {R"({"state":"ok"})", false},
        {R"({"other":1})", false},
        {"1", false},
        {"not json", false},
        {"", false},
    };
    for (const auto& [body, confirms] : bodies) {
        cpr::NetworkEvent event;
        cpr::NetworkAnswer answer;
        answer.response = body;
        event.answers = {answer};
        cpr::Result<void> confirmed = ErrorReport::confirms(event);
        EXPECT_EQ(confirmed.ok(), confirms) << body;
        if (!confirms) {
            // Among these bodies an opening brace marks the ones that parse to a record. A record
            // without a confirming state is a refusal, and anything else is an invalid answer.
            const bool record = body[0] == '{';
            EXPECT_EQ(confirmed.fault(), record ? cpr::Fault::Refused : cpr::Fault::Invalid)
                << body;
        }
    }
    // The error flag outranks the body: this answer carries a confirming state and still counts as
    // no answer, as does an event without answers.
    cpr::NetworkEvent failed;
    cpr::NetworkAnswer answer;
    answer.response = R"({"state":1})";
    answer.isError = true;
    failed.answers = {answer};
    failed.isError = true;
    EXPECT_EQ(ErrorReport::confirms(failed).fault(), cpr::Fault::NoAnswer);
    EXPECT_EQ(ErrorReport::confirms({}).fault(), cpr::Fault::NoAnswer);
}

// Declaration order matters: the server and the directory exist before the run that needs their
// address and path, and they outlive it on the way down. The two references point into run. The
// server answers with state 0, so in these tests no post is confirmed.
class UnhandledErrorTest : public ::testing::Test {
  protected:
    TestHttpServer server{[](const auto&) { return Reply{200, R"({"state":"0"})", 0}; }};
    TempDir dir;
    AppRun run{dir.path(), reportingSettings(server.url(kReportPath))};
    ErrorReport& reports = run.reports();
    plat::Platform& platform = *run.platform;
};

// Follows one error through its stages. A single frame raises it, stores the record and shows the
// busy indicator; the post reaches the server while the loop goes on, and the exit comes a second
// after the error.
TEST_F(UnhandledErrorTest, StoresReportsAndEndsTheAppASecondLater) {
    reports.setReportErrorCallback([](const plat::Value&) { return false; });  // no start upload
    run.throwFromAnEventHandler("Deliberate failure");
    platform.frame();
    EXPECT_EQ(run.storedCount(), 1u);
    // Tables count from 1, so this is the first record and not the second.
    const plat::Value record = run.storedLog()[1];
    EXPECT_EQ(record["message"], plat::Value("Deliberate failure"));
    EXPECT_NE(record["stackTrace"].asString().find("raise"), std::string::npos);
    EXPECT_TRUE(platform.get<plat::BusyIndicator>().showing());
    EXPECT_FALSE(run.logged("Runtime error"));  // handled: the platform shows nothing
    const double errorAt = platform.now();

    ASSERT_TRUE(pumpUntil(platform, [&] { return server.count() == 1; }));
    const auto posted = server.received()[0];
    EXPECT_EQ(posted.method, "POST");
    EXPECT_EQ(posted.path, kReportPath);
    std::optional<plat::Value> body = plat::fromJson(posted.body);
    ASSERT_TRUE(body && body->isTable());
    // The post for a fresh error is the record itself, whereas the upload at start sends the
    // stored log as a list.
    EXPECT_EQ((*body)["message"], plat::Value("Deliberate failure"));
    EXPECT_EQ((*body)["logLevel"], plat::Value("error"));

    // Bounded at two seconds of loop time, so that an exit that never comes fails the test instead
    // of hanging it.
    while (!platform.exitRequested() && platform.now() < errorAt + 2000)
        platform.frame();
    ASSERT_TRUE(platform.exitRequested());
    // errorAt was read after the frame in which the error rose, hence one frame period of slack.
    EXPECT_GE(platform.now(), errorAt + 1000 - plat::EventLoop::kFramePeriod);
    EXPECT_NE(platform.exitStatus(), 0);
}

// The second error comes in the same frame as the first and the third while the app waits to end,
// so both moments are covered.
TEST_F(UnhandledErrorTest, ASecondErrorStoresAndSendsNothingMore) {
    reports.setReportErrorCallback([](const plat::Value&) { return false; });
    run.throwFromAnEventHandler("first");
    run.throwFromAnEventHandler("second");
    platform.frame();
    run.throwFromAnEventHandler("third");
    platform.advance(1100);
    EXPECT_EQ(run.storedCount(), 1u);
    EXPECT_EQ(run.storedLog()[1]["message"], plat::Value("first"));
    // The test does not wait for the post to arrive, so none or one is accepted; two would mean
    // that a later error was sent.
    EXPECT_LE(server.count(), 1u);
}

// The callback's answer governs only the post. Whether it says true or false, the record is
// stored, the busy indicator shows and the app still ends after its delay.
TEST(ErrorReport, AnUnhandledErrorCallbackDecidesWhetherTheReportGoes) {
    for (const bool letGo : {false, true}) {
        TestHttpServer server;
        TempDir dir;
        AppRun run(dir.path(), reportingSettings(server.url(kReportPath)));
        plat::Platform& platform = *run.platform;
        run.reports().setReportErrorCallback([](const plat::Value&) { return false; });
        plat::Value seen;
        run.reports().setUnhandledErrorCallback([&](const plat::Value& record) {
            seen = record;
            return letGo;
        });
        run.throwFromAnEventHandler("decided");
        platform.frame();
        EXPECT_EQ(seen["message"], plat::Value("decided"));
        EXPECT_TRUE(platform.get<plat::BusyIndicator>().showing());
        // The error rose in the first frame, near time zero, so at 900 ms the second has not yet
        // run out and the app must still be alive.
        pumpUntil(platform, [&] { return platform.now() > 900; });
        EXPECT_FALSE(platform.exitRequested());
        pumpUntil(platform, [&] { return platform.exitRequested(); });
        EXPECT_TRUE(platform.exitRequested());
        EXPECT_EQ(server.count(), letGo ? 1u : 0u);
        EXPECT_EQ(run.storedCount(), 1u);
    }
}

// With no callback to ask and nowhere to post there is nothing to wait for, so the exit falls in
// the very frame of the error. The record is stored before that.
TEST(ErrorReport, WithoutCallbackOrAddressTheAppEndsAtOnce) {
    TempDir dir;
    auto settings = reportingSettings("");
    AppRun run(dir.path(), settings);
    run.reports();
    run.throwFromAnEventHandler("at once");
    run.platform->frame();
    EXPECT_TRUE(run.platform->exitRequested());
    EXPECT_EQ(run.platform->exitStatus(), cpr::kUnhandledErrorExitStatus);
    EXPECT_FALSE(run.platform->get<plat::BusyIndicator>().showing());
    EXPECT_EQ(run.storedCount(), 1u);
}

// The simulator setting is missing, so reporting is off. The platform then logs the error itself
// and the app runs on, with nothing stored.
TEST(ErrorReport, ReportingOffLeavesErrorsToThePlatform) {
    TempDir dir;
    AppRun run(dir.path(), plat::Table::object({{"SERVER_ENVIRONMENT", "uat"}}));
    run.reports();
    run.throwFromAnEventHandler("not reported");
    run.platform->advance(100);
    EXPECT_TRUE(run.logged("Runtime error: not reported"));
    EXPECT_FALSE(run.platform->exitRequested());
    EXPECT_EQ(run.storedCount(), 0u);
}

// The stored log of an earlier run, as that run left it.
void storeRecords(AppRun& run, std::initializer_list<const char*> messages) {
    // Saves through the run's own store, so the log has the form and encipherment the reporter
    // expects. Call it before a second of loop time has passed, or the start upload will have gone
    // without these records. A failed assertion here leaves only this helper; the calling test
    // goes on.
    auto log = plat::Table::make();
    for (const char* message : messages)
        log->push(run.reports().makeErrorRecord(message, "trace"));
    ASSERT_TRUE(
        run.store().save(cpr::kDefaultErrorLogPath, plat::Directory::Temporary, plat::Value(log)));
}

// At 900 ms nothing may have been sent yet. Both records then travel in a single request, as a
// list in the order stored, and the log disappears once the answer confirms them.
TEST(ErrorReport, StartUploadDeletesTheLogOnlyAfterAConfirmation) {
    TestHttpServer server([](const auto&) { return Reply{200, R"({"state":1})", 0}; });
    TempDir dir;
    AppRun run(dir.path(), reportingSettings(server.url(kReportPath)));
    storeRecords(run, {"one", "two"});
    run.platform->advance(900);
    EXPECT_EQ(server.count(), 0u);
    ASSERT_TRUE(pumpUntil(*run.platform, [&] { return run.storedCount() == 0; }));
    ASSERT_EQ(server.count(), 1u);
    std::optional<plat::Value> body = plat::fromJson(server.received()[0].body);
    ASSERT_TRUE(body && body->isTable());
    EXPECT_EQ(body->asTable()->length(), 2u);
    EXPECT_EQ((*body)[2]["message"], plat::Value("two"));
}

TEST(ErrorReport, ARefusingOrAbsentServerLosesNothingAndIsAskedAgainAMinuteLater) {
    for (const bool down : {false, true}) {
        TestHttpServer server([](const auto&) { return Reply{200, R"({"state":0})", 0}; });
        TempDir dir;
        AppRun run(dir.path(), reportingSettings(down ? closedUrl() : server.url(kReportPath)));
        storeRecords(run, {"kept"});
        auto& handler = run.app->require<cpr::NetworkHandler>();
        run.platform->advance(1000);
        // The end of a try is read from the handler because a closed address never raises the
        // server's count. No group is open before the upload starts either, so the advance to 1 s
        // has to come first.
        ASSERT_TRUE(pumpUntil(*run.platform, [&] { return handler.groupCount() == 0; }));
        EXPECT_EQ(server.count(), down ? 0u : 1u);
        EXPECT_EQ(run.storedCount(), 1u);
        run.platform->advance(59000);
        EXPECT_EQ(handler.groupCount(), 0u);
        run.platform->advance(1500);
        ASSERT_TRUE(pumpUntil(*run.platform, [&] { return handler.groupCount() == 0; }));
        EXPECT_EQ(server.count(), down ? 0u : 2u);
        EXPECT_EQ(run.storedCount(), 1u);
    }
}

// The upload goes out even when there is nothing to report: the missing log is nil, which JSON
// writes as null.
TEST(ErrorReport, WithNoStoredLogTheUploadSendsNull) {
    TestHttpServer server([](const auto&) { return Reply{200, R"({"state":1})", 0}; });
    TempDir dir;
    AppRun run(dir.path(), reportingSettings(server.url(kReportPath)));
    run.reports();
    run.platform->advance(1000);
    ASSERT_TRUE(pumpUntil(*run.platform, [&] { return server.count() == 1; }));
    EXPECT_EQ(server.received()[0].body, "null");
}

TEST(ErrorReport, AReportCallbackThatDoesNotAnswerTrueStopsTheUpload) {
    TestHttpServer server;
    TempDir dir;
    AppRun run(dir.path(), reportingSettings(server.url(kReportPath)));
    storeRecords(run, {"stays"});
    plat::Value seen;
    // Setting this callback calls it at once with the stored log, which is why seen is filled
    // before the loop has turned and why the records are stored first. Its false answer also bars
    // the automatic upload, which other tests use to keep the start upload out of their request
    // counts.
    run.reports().setReportErrorCallback([&](const plat::Value& log) {
        seen = log;
        return false;
    });
    EXPECT_EQ(seen[1]["message"], plat::Value("stays"));
    EXPECT_FALSE(run.reports().automaticUploadAllowed());
    run.platform->advance(2000);
    EXPECT_EQ(server.count(), 0u);
    EXPECT_EQ(run.storedCount(), 1u);
}

TEST(ErrorReport, AnUnreadableLogIsSeenAsFalseAndReplacedByTheNextRecord) {
    // Nested 40,000 deep, a log is as unreadable as garbage (and no crash at start).
    for (const std::string& content :
         {std::string("garbage"), std::string(40000, '[') + std::string(40000, ']')}) {
        TempDir dir;
        AppRun run(dir.path(), reportingSettings(""));
        // The content is written straight to the file, around the store that would have put it in
        // a readable form, so the test makes the folder itself.
        ASSERT_TRUE(run.platform->files().makeDirectory("system", plat::Directory::Temporary).ok);
        ASSERT_TRUE(run.platform->files()
                        .write(cpr::kDefaultErrorLogPath, plat::Directory::Temporary, content)
                        .ok);
        plat::Value seen;
        run.reports().setReportErrorCallback([&](const plat::Value& log) {
            seen = log;
            return true;
        });
        // An unreadable log reaches the callback as false, not as nil. The next error starts a new
        // list in its place, so the fresh record is found at index 1.
        EXPECT_EQ(seen, plat::Value(false));
        EXPECT_TRUE(run.reports().automaticUploadAllowed());
        run.throwFromAnEventHandler("fresh");
        run.platform->frame();
        ASSERT_EQ(run.storedCount(), 1u);
        EXPECT_EQ(run.storedLog()[1]["message"], plat::Value("fresh"));
    }
}

TEST(ErrorReport, RecordsStoredWhileTheUploadTravelsSurviveItsConfirmation) {
    TestHttpServer server([](const auto& r) {
        return Reply{200, R"({"state":1})", r.body == "null" ? 0 : 400};
    });
    TempDir dir;
    AppRun run(dir.path(), reportingSettings(server.url(kReportPath)));
    storeRecords(run, {"old"});
    // The false answer keeps the new error from being posted, so the only request under way is the
    // upload of "old".
    run.reports().setUnhandledErrorCallback([](const plat::Value&) { return false; });
    run.platform->advance(1000);
    ASSERT_TRUE(pumpUntil(*run.platform, [&] { return server.count() == 1; }));
    // The server has received the upload but its answer is still to come. The confirmation may
    // remove only what was sent: "old" goes and "new" moves up to index 1.
    run.throwFromAnEventHandler("new");
    ASSERT_TRUE(pumpUntil(
        *run.platform, [&] { return run.app->require<cpr::NetworkHandler>().groupCount() == 0; }));
    ASSERT_EQ(run.storedCount(), 1u);
    EXPECT_EQ(run.storedLog()[1]["message"], plat::Value("new"));
}

TEST(ErrorReport, TheNextRunUploadsWhatTheCrashedRunStored) {
    TestHttpServer server([](const auto&) { return Reply{200, R"({"state":"0"})", 0}; });
    TempDir dir;
    {
        // The inner block ends the first run completely before the second opens the same
        // directory.
        AppRun crashed(dir.path(), reportingSettings(server.url(kReportPath)));
        crashed.reports().setReportErrorCallback([](const plat::Value&) { return false; });
        crashed.throwFromAnEventHandler("crash");
        ASSERT_TRUE(
            pumpUntil(*crashed.platform, [&] { return crashed.platform->exitRequested(); }));
        EXPECT_EQ(server.count(), 1u);
    }
    // Until now the server refused, so the crash's own post confirmed nothing and the record is
    // still on disk. From here on it confirms, and the second request, the upload at start, clears
    // the log.
    server.setHandler([](const auto&) { return Reply{200, R"({"state":"1"})", 0}; });
    AppRun next(dir.path(), reportingSettings(server.url(kReportPath)));
    EXPECT_EQ(next.storedCount(), 1u);
    next.platform->advance(1000);
    ASSERT_TRUE(pumpUntil(*next.platform, [&] { return next.storedCount() == 0; }));
    ASSERT_EQ(server.count(), 2u);
    std::optional<plat::Value> body = plat::fromJson(server.received()[1].body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)[1]["message"], plat::Value("crash"));
}

// Every answer here has to end the try without counting as a confirmation: nesting far too deep,
// redirects, and a body that never ends.
TEST(ErrorReport, AHostileServerNeitherEndsTheAppNorDeletesTheLog) {
    // Another server that would confirm anything it is sent.
    TestHttpServer elsewhere([](const auto&) { return Reply{200, R"({"state":1})", 0}; });
    const std::string deep = std::string(40000, '[') + std::string(40000, ']');
    // The 1 sits 40,000 levels down; the outermost state is itself an object, so it does not
    // confirm.
    const std::string deepObject = [] {
        std::string text;
        for (int i = 0; i < 40000; ++i)
            text += "{\"state\":";
        return text + "1" + std::string(40000, '}');
    }();
    std::vector<Reply> answers = {
        Reply{200, deep, 0},
        Reply{200, deepObject, 0},
        Reply::redirect(307, elsewhere.url(kReportPath)),
        Reply::redirect(302, elsewhere.url(kReportPath)),
        Reply::redirect(307, kReportPath),  // even to itself: a POST is not sent on
    };
    answers.push_back(Reply{200, "", 0});
    answers.back().endless = true;
    for (const Reply& answer : answers) {
        // The handler refers to the loop's answer, which stays in the vector for as long as this
        // server lives.
        TestHttpServer server([&](const auto&) { return answer; });
        TempDir dir;
        AppRun run(dir.path(), reportingSettings(server.url(kReportPath)));
        storeRecords(run, {"kept"});
        auto& handler = run.app->require<cpr::NetworkHandler>();
        run.platform->advance(1000);
        // For the endless body this also shows that the request is given up by itself, since the
        // server never finishes it.
        ASSERT_TRUE(pumpUntil(*run.platform, [&] { return handler.groupCount() == 0; }));
        EXPECT_EQ(server.count(), 1u);
        EXPECT_FALSE(run.platform->exitRequested());
        EXPECT_EQ(run.storedCount(), 1u) << answer.status << " " << answer.body.size();
    }
    // A redirect that was followed would have shown up here, and this server's confirmation would
    // have deleted the log.
    EXPECT_EQ(elsewhere.count(), 0u);
}

TEST(ErrorReport, AnUnusableConfiguredCipherLosesNoRecord) {
    TempDir dir;
    auto settings = reportingSettings("");
    // Turns encipherment back on, which reportingSettings switches off for the simulator;
    // otherwise the configured cipher would not matter to the stored log.
    settings->set("SAVE_DATA_SIMULATOR_NOT_ENCRYPT", false);
    settings->set("SAVE_DATA_DEFAULT_KEY", "9B1F6A2C5E07");
    settings->set("SAVE_DATA_FALLBACK_KEY", "9B1F6A2C5E07");
    settings->set("SAVE_DATA_DEFAULT_CIPHER", "des-cbc");
    AppRun run(dir.path(), settings);
    EXPECT_TRUE(run.logged("WARNING: General setting cannot use. Use default setting instead."));
    run.throwFromAnEventHandler("kept although the configured cipher cannot run");
    run.platform->frame();
    ASSERT_EQ(run.storedCount(), 1u);
    EXPECT_EQ(run.storedLog()[1]["message"],
              plat::Value("kept although the configured cipher cannot run"));
    const auto raw =
        run.platform->files().read(cpr::kDefaultErrorLogPath, plat::Directory::Temporary);
    ASSERT_TRUE(raw);
    // A plain log is a JSON list and would begin with this bracket.
    EXPECT_NE(raw->front(), '[');  // enciphered, with the fallback cipher
}

}  // namespace

// The limit applies to the text that is kept; the note comes on top, so a cut result can be longer
// than the limit. Ten bytes with a limit of 4 keep "abcd" and report 6. Two three-byte characters
// with a limit of 5 keep only the first, and 3 bytes are reported.
TEST(ErrorReport, ATextBeyondItsLimitIsCutOnACharacterAndSaysHowMuchWent) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"short", 16, "short"},
        {"exactly16bytes!!", 16, "exactly16bytes!!"},
        {"abcdefghij", 4, "abcd [cut: 6 more bytes]"},
        // "é" is two bytes: the cut falls back to the start of the character it would split.
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9 [cut: 4 more bytes]"},
        {"\xE8\x83\xB8\xE5\x8F\xA3", 5, "\xE8\x83\xB8 [cut: 3 more bytes]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorReport::boundedText(c.text, c.limit), c.expected) << c.text;
}

TEST_F(UnhandledErrorTest, AHugeMessageIsStoredAndReportedCut) {
    reports.setReportErrorCallback([](const plat::Value&) { return false; });
    run.throwFromAnEventHandler(std::string(4 * 1024 * 1024, 'x'));
    platform.frame();
    ASSERT_EQ(run.storedCount(), 1u);
    const std::string stored = run.storedLog()[1]["message"].asString();
    // The 40 bytes leave room for the note on the cut, which takes 26 with a seven-digit count.
    EXPECT_LE(stored.size(), cpr::kMaxMessageBytes + 40);
    EXPECT_NE(stored.find("[cut: "), std::string::npos);
    ASSERT_TRUE(pumpUntil(platform, [&] { return server.count() == 1; }));
    EXPECT_LT(server.received()[0].body.size(), cpr::kMaxMessageBytes + cpr::kMaxStackTraceBytes)
        << server.received()[0].headers;
}

TEST(ErrorReport, AStoredLogBeyondItsBoundsIsCutOldestFirstBeforeItGoesOut) {
    TestHttpServer server([](const auto&) { return Reply{200, R"({"state":0})", 0}; });
    TempDir dir;
    auto settings = reportingSettings(server.url(kReportPath));
    settings->set("GLOBAL_DEBUG_STATUS", true);
    AppRun run(dir.path(), settings);
    // As an older version left it: 200 records, some with megabyte messages (6 MB in all).
    auto log = plat::Table::make();
    for (int i = 0; i < 200; ++i) {
        // Records 0, 40, 80, 120 and 160 get the long message, 1200 KiB each.
        const std::string message =
            i % 40 == 0 ? std::string(1200 * 1024, 'm') : "record " + std::to_string(i);
        log->push(run.reports().makeErrorRecord("", "trace"));
        // The message is set on the finished record because makeErrorRecord would already have cut
        // it to its limit.
        log->items().back().asTable()->set("message", message);
    }
    ASSERT_TRUE(
        run.store().save(cpr::kDefaultErrorLogPath, plat::Directory::Temporary, plat::Value(log)));

    ASSERT_TRUE(pumpUntil(*run.platform, [&] { return server.count() == 1; }));
    std::optional<plat::Value> body = plat::fromJson(server.received()[0].body);
    ASSERT_TRUE(body && body->isTable());
    const std::size_t sent = body->asTable()->length();
    EXPECT_LE(sent, cpr::kMaxStoredRecords);
    EXPECT_LE(server.received()[0].body.size(), cpr::kMaxStoredLogBytes);
    EXPECT_EQ((*body)[sent]["message"], plat::Value("record 199"));
    // Together with the line above, this shows that the newest records are kept and the oldest
    // dropped: if 30 were sent, they would run from "record 170" to "record 199".
    EXPECT_EQ((*body)[1]["message"], plat::Value("record " + std::to_string(200 - sent)));
    EXPECT_TRUE(run.logged("WARNING: the error log was over its bounds"));
    // The stored log is cut as it went out, so the next try sends no more.
    EXPECT_EQ(run.storedCount(), sent);
}
