// The whole crash path as a scripted run drives it: the real start-up with reporting switched
// on in a settings file, `raise` from an event handler, the report to a local server, the end
// of the app; then the next start's upload.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestHttpServer.hpp"
#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/net/ErrorReport.hpp"
#include "app/store/SaveData.hpp"
#include "app/trainer/Startup.hpp"
#include "platform/script/Script.hpp"

namespace {

using testing_support::Reply;
using testing_support::TempDir;
using testing_support::TestHttpServer;

// The members hold one start of the app over a data directory, and the constructor carries it
// through to the end of the script, so a test that gets the object has only results left to check.
// The app is built on a reference to the platform; declaring platform first means it is destroyed
// after app.
struct ScriptedRun {
    std::unique_ptr<plat::Platform> platform;
    std::unique_ptr<cpr::App> app;
    int status = -1;

    ScriptedRun(const std::filesystem::path& dataDir, const std::filesystem::path& settings,
                const std::string& script) {
        auto options = plat::PlatformOptions::withDataDir(testing_support::assetsDir(), dataDir);
        platform =
            std::make_unique<plat::Platform>(std::make_unique<plat::HeadlessBackend>(), options);
        platform->console().setSink([](std::string_view) {});
        app = std::make_unique<cpr::App>(*platform, cpr::AppOptions{settings, nullptr});
        cpr::startUp(*app);
        std::istringstream in(script);
        status = plat::ScriptRunner(*platform).run(in);
    }
    // Reads the error log back through the app's own SaveData. A failed load and content that is
    // not a table both count as zero, so 0 means no usable records and does not prove that the
    // file is gone.
    std::size_t storedRecords() {
        auto loaded = app->require<cpr::SaveData>().load(cpr::kDefaultErrorLogPath,
                                                         plat::Directory::Temporary);
        return loaded && loaded->isTable() ? loaded->asTable()->length() : 0;
    }
};

std::filesystem::path writeSettings(const TempDir& dir, int port) {
    const std::filesystem::path path = dir.path() / "GeneralSetting.json";
    std::ofstream(path) << R"({"APP_VERSION": "1.0", "SERVER_ENVIRONMENT": "uat",
        "REPORT_SIMULATOR_ERROR": true, "SAVE_DATA_DEFAULT_KEY": "9B1F6A2C5E07",
        "ERROR_REPORT_HOST": "http://127.0.0.1:)"
                        << port << R"("})";
    return path;
}

TEST(ScriptedCrash, IsStoredReportedEndsTheAppAndIsUploadedAtTheNextStart) {
    // This reply has status 200 but a state of "0", which does not count as a confirmation, so the
    // stored record has to survive it.
    TestHttpServer server([](const auto&) { return Reply{200, R"({"state":"0"})", 0}; });
    TempDir config, data;
    const auto settings = writeSettings(config, server.port());
    {
        // The start upload (null: nothing stored yet) is refused; the crash comes after it.
        ScriptedRun crashed(data.path(), settings,
                            "wait 1200\nraise \"Scripted failure\"\nwait 3000\n");
        EXPECT_EQ(crashed.status, cpr::kUnhandledErrorExitStatus);
        EXPECT_EQ(crashed.storedRecords(), 1u);
        ASSERT_EQ(server.count(), 2u);
        EXPECT_EQ(server.received()[0].body, "null");
        // The second request is the crash report itself, sent while the script is still in its
        // last wait. The record stays stored as well, because the reply did not confirm it.
        EXPECT_NE(server.received()[1].body.find("Scripted failure"), std::string::npos);
        EXPECT_EQ(server.received()[1].path, "/ErrorLogFromApp/ReportError.php");
    }
    {
        // The data directory is the same, so this start finds the record of the crash. Status 0
        // shows that a refused upload does not end the app as the crash did.
        ScriptedRun refused(data.path(), settings, "wait 1500\n");
        EXPECT_EQ(refused.status, 0);
        EXPECT_EQ(refused.storedRecords(), 1u);
    }
    // From here on the server answers with the number 1 as state, and the next start may drop what
    // it has uploaded.
    server.setHandler([](const auto&) { return Reply{200, R"({"state":1})", 0}; });
    {
        ScriptedRun confirmed(data.path(), settings, "wait 1500\n");
        EXPECT_EQ(confirmed.status, 0);
        EXPECT_EQ(confirmed.storedRecords(), 0u);
        // The start upload sends the stored records as a JSON array, hence the opening bracket.
        const auto last = server.received().back();
        EXPECT_EQ(last.body.front(), '[');
        EXPECT_NE(last.body.find("Scripted failure"), std::string::npos);
    }
}

TEST(ScriptedCrash, AnAbsentServerLosesNothing) {
    TempDir config, data;
    // The port belongs to a server that is already closed, so both the report and the later upload
    // fail to connect.
    const auto settings = writeSettings(config, TestHttpServer::portOfClosedServer());
    ScriptedRun crashed(data.path(), settings, "raise \"Nobody listens\"\nwait 2000\n");
    EXPECT_EQ(crashed.status, cpr::kUnhandledErrorExitStatus);
    ScriptedRun next(data.path(), settings, "wait 1500\n");
    // One record, neither zero nor two: the failed upload keeps it and does not store it again.
    EXPECT_EQ(next.storedRecords(), 1u);
}

}  // namespace
