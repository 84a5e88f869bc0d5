#include "app/net/NetworkFunction.hpp"

#include <gtest/gtest.h>

#include "NetFixture.hpp"

namespace {

using testing_support::NetApp;
using testing_support::Recorder;
using testing_support::Reply;
using testing_support::TestHttpServer;

plat::TablePtr dataApiSettings(const std::string& base, plat::Value debug = {}) {
    auto settings = plat::Table::object({
        {"DATA_API_BASE_URL", base},
        {"DATA_API_MEMBER_ID", "12345678"},
        {"DATA_API_LOGIN_TOKEN", "TOKEN0123456789A"},
        {"DATA_API_APP_ID", "APPID0123456789B"},
    });
    if (!debug.isNil()) settings->set("GLOBAL_DEBUG_STATUS", debug);
    return settings;
}

TEST(NetworkFunction, StatusLogSwitchFollowsTheDebugSetting) {
    for (const auto& [debug, expected] : std::vector<std::pair<plat::Value, bool>>{
             {plat::Value(), true}, {false, false}, {true, true}}) {
        NetApp net(dataApiSettings("http://127.0.0.1:1", debug));
        auto& function = net.app->require<cpr::NetworkFunction>();
        EXPECT_TRUE(function.getIsDebug());
        EXPECT_EQ(net.app->require<cpr::NetworkHandler>().displayDebugInfo(), expected);
        EXPECT_EQ(net.app->require<cpr::SimulatedNetworkHandler>().displayDebugInfo(), expected);
    }
}

TEST(NetworkFunction, ApiListsGoToTheConfiguredServerWithTheInvoiceBody) {
    TestHttpServer server([](const auto& r) { return Reply{200, r.path, 0}; });
    NetApp net(dataApiSettings(server.url("/")));
    auto& function = net.app->require<cpr::NetworkFunction>();
    Recorder recorder;
    function.getApiList1(recorder.listener());
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 1; }));
    EXPECT_EQ(recorder.lastFinal().key, "ApiList1");
    auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    std::sort(received.begin(), received.end(), [](auto& a, auto& b) { return a.path < b.path; });
    EXPECT_EQ(received[0].path, "/mobile_api/getLatestTimeForNews.php");
    EXPECT_EQ(received[1].path, "/mobile_api/getRegisteredInvoice.php");
    EXPECT_EQ(received[1].method, "GET");
    EXPECT_EQ(
        received[1].body,
        R"({"variable":{"member_id":"12345678","logintoken":"TOKEN0123456789A","appid":"APPID0123456789B"}})");
    // The status log is on, and shows no token.
    EXPECT_TRUE(net.logged("Status of the request:"));
    EXPECT_FALSE(net.logged("TOKEN0123456789A"));
}

TEST(NetworkFunction, SimulatedListsAnswerWithTheirPreparedResponses) {
    NetApp net(dataApiSettings("http://127.0.0.1:1"));
    auto& function = net.app->require<cpr::NetworkFunction>();
    Recorder one, two, three;
    function.getSimulatedApiList1(one.listener());
    function.getSimulatedApiList2(two.listener());
    const std::string id = function.getSimulatedApiList3(three.listener());
    EXPECT_EQ(id, "1700000000.2");
    net.platform().advance(600);
    ASSERT_EQ(one.finals(), 1u);
    EXPECT_EQ(one.lastFinal().answers[0]->response, "test1");
    EXPECT_EQ(one.lastFinal().answers[1]->response, "test2");
    EXPECT_EQ(two.lastFinal().answers[1]->response, "test4");
    EXPECT_EQ(three.lastFinal().answers[0]->response, "test5");
}

TEST(NetworkFunction, CancelAllConnectionCancelsBothHandlers) {
    TestHttpServer server([](const auto&) { return Reply{200, "", 2000}; });
    NetApp net(dataApiSettings(server.url("")));
    auto& function = net.app->require<cpr::NetworkFunction>();
    Recorder real, simulated;
    function.getApiList3(real.listener());
    function.getSimulatedApiList3(simulated.listener());
    function.cancelAllConnection();
    EXPECT_EQ(net.app->require<cpr::NetworkHandler>().groupCount(), 0u);
    EXPECT_EQ(net.app->require<cpr::SimulatedNetworkHandler>().groupCount(), 0u);
    ASSERT_EQ(real.events.size(), 1u);
    EXPECT_TRUE(real.events[0].cancelled);
    net.platform().advance(600);
    EXPECT_TRUE(simulated.events.empty());
}

}  // namespace
