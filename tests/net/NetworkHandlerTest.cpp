#include "app/net/NetworkHandler.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "NetFixture.hpp"

namespace {

using cpr::ListenerResult;
using cpr::NetworkEvent;
using cpr::NetworkHandler;
using cpr::NetworkRequestList;
using testing_support::closedUrl;
using testing_support::get;
using testing_support::NetApp;
using testing_support::Recorder;
using testing_support::Reply;
using testing_support::TestHttpServer;

class NetworkHandlerTest : public ::testing::Test {
  protected:
    NetApp net;
    NetworkHandler& handler = net.app->require<NetworkHandler>();
    Recorder recorder;
};

TEST_F(NetworkHandlerTest, AGroupOfTwoWithOneFailingGivesOneFinalEvent) {
    TestHttpServer server([](const auto&) { return Reply{200, "fine", 0}; });
    const std::string id = handler.requestNetwork({{get(server.url("/ok")), get(closedUrl())}},
                                                  recorder.listener(), "Pair");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 1; }));
    const NetworkEvent& event = recorder.lastFinal();
    EXPECT_TRUE(event.isError);
    EXPECT_EQ(event.retryTimes, 1);
    EXPECT_EQ(event.key, "Pair");
    ASSERT_EQ(event.answers.size(), 2u);
    ASSERT_TRUE(event.answers[0] && event.answers[1]);
    EXPECT_FALSE(event.answers[0]->isError);
    EXPECT_EQ(event.answers[0]->response, "fine");
    EXPECT_TRUE(event.answers[1]->isError);
    EXPECT_FALSE(handler.hasGroup(id));  // the listener answered done
}

TEST_F(NetworkHandlerTest, RetryAllResendsEveryRequestAtOnce) {
    TestHttpServer server;
    recorder.results = {ListenerResult{true, false, std::nullopt}};  // another try, no record
    handler.requestNetwork({{get(server.url("/1")), get(server.url("/2"))}}, recorder.listener(),
                           "All");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 2; }));
    EXPECT_EQ(recorder.lastFinal().retryTimes, 2);
    EXPECT_EQ(server.count(), 4u);
    EXPECT_FALSE(net.logged("Retry"));  // the status log is off
}

TEST_F(NetworkHandlerTest, APartialRetryListResendsOnlyTheMarkedRequests) {
    TestHttpServer server([](const auto& r) { return Reply{200, r.path, 0}; });
    recorder.results = {ListenerResult::retryOnly({true, false})};
    handler.requestNetwork({{get(server.url("/first")), get(server.url("/second"))}},
                           recorder.listener(), "Part");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 2; }));
    const NetworkEvent& second = recorder.lastFinal();
    EXPECT_EQ(second.retryTimes, 2);
    ASSERT_TRUE(second.answers[0]);
    EXPECT_EQ(second.answers[0]->response, "/first");
    EXPECT_FALSE(second.answers[1]);
    EXPECT_EQ(server.count(), 3u);
}

TEST_F(NetworkHandlerTest, ARetryListShorterThanTheGroupNeverCompletes) {
    TestHttpServer server;
    recorder.results = {ListenerResult::retryOnly({true})};
    const std::string id = handler.requestNetwork({{get(server.url("/1")), get(server.url("/2"))}},
                                                  recorder.listener(), "Short");
    ASSERT_TRUE(net.pump([&] { return server.count() == 3; }));
    net.platform().advance(200);
    EXPECT_EQ(recorder.finals(), 1u);
    EXPECT_TRUE(handler.hasGroup(id));
}

TEST_F(NetworkHandlerTest, StatusLogListsGroupsAndEndedGroupsLeaveIt) {
    TestHttpServer server([](const auto&) { return Reply{200, "{\"state\":1}", 150}; });
    handler.setDisplayDebugInfo(true);
    const std::string id = handler.requestNetwork({{get(server.url("/a")), get(server.url("/b"))}},
                                                  recorder.listener(), "Listed");
    handler.printRequestOfNetworkHandling();
    EXPECT_TRUE(net.logged("Request in Network Handling:\n  \"" + id + "\" with 2 API(s)"));
    EXPECT_TRUE(net.logged("\n\n  Request network:\n    " + server.url("/a") + "\n    " +
                           server.url("/b") + "\n\n"));
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 1; }));
    EXPECT_TRUE(net.logged("  Status of the request:\n    " + server.url("/a") +
                           ":\n      isError:  false\n      response: {\"state\":1}\n"));
    net.tp.lines.clear();
    handler.printRequestOfNetworkHandling();
    ASSERT_EQ(net.tp.lines.size(), 1u);
    EXPECT_EQ(net.tp.lines[0], "Request in Network Handling:");
}

TEST_F(NetworkHandlerTest, TheStatusLogNeverShowsARequestBody) {
    TestHttpServer server;
    handler.setDisplayDebugInfo(true);
    cpr::NetworkRequest secret = get(server.url("/login"));
    secret.method = "POST";
    secret.params.body = "{\"logintoken\":\"SECRETTOKEN12345\"}";
    recorder.results = {ListenerResult::retryAll()};
    handler.requestNetwork({{secret}}, recorder.listener(), "Secret");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 2; }));
    EXPECT_EQ(server.received()[0].body, secret.params.body);
    EXPECT_TRUE(net.logged("  Network Request \"Secret\" Retry 1 times"));
    EXPECT_FALSE(net.logged("SECRETTOKEN12345"));
}

TEST_F(NetworkHandlerTest, AGroupWithoutAListenerIsNotSent) {
    TestHttpServer server;
    EXPECT_EQ(handler.requestNetwork({{get(server.url("/"))}}, {}, "Deaf"), "");
    EXPECT_EQ(handler.groupCount(), 0u);
    net.platform().advance(100);
    EXPECT_EQ(server.count(), 0u);
}

TEST_F(NetworkHandlerTest, GroupsOfTheSameSecondTakeSuffixedIds) {
    TestHttpServer server([](const auto&) { return Reply{200, "", 100}; });
    const std::string first =
        handler.requestNetwork({{get(server.url("/"))}}, recorder.listener(), "A");
    const std::string second =
        handler.requestNetwork({{get(server.url("/"))}}, recorder.listener(), "B");
    EXPECT_EQ(first, "1700000000");
    EXPECT_EQ(second, "1700000000.1");
    handler.cancelRequest(first);
    EXPECT_EQ(handler.requestNetwork({{get(server.url("/"))}}, recorder.listener(), "C"),
              "1700000000");
    EXPECT_EQ(handler.requestNetwork({{get(server.url("/"))}}, recorder.listener(), "D"),
              "1700000000.2");
}

TEST_F(NetworkHandlerTest, CancelGivesOneCancelEventUnlessSwitchedOff) {
    TestHttpServer server([](const auto&) { return Reply{200, "", 2000}; });
    Recorder quiet;
    const std::string loud =
        handler.requestNetwork({{get(server.url("/"))}}, recorder.listener(), "Loud");
    NetworkRequestList list{{get(server.url("/"))}};
    list.triggerEventOnCancel = false;
    const std::string silent = handler.requestNetwork(list, quiet.listener(), "Quiet");
    ASSERT_TRUE(net.pump([&] { return server.count() == 2; }));
    EXPECT_EQ(handler.statusOf(loud, 0), NetworkHandler::Status::Connecting);
    handler.cancelAllRequest();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].kind, NetworkEvent::Kind::Cancel);
    EXPECT_TRUE(recorder.events[0].cancelled);
    EXPECT_TRUE(recorder.events[0].isError);
    EXPECT_EQ(recorder.events[0].retryTimes, 1);
    EXPECT_EQ(recorder.events[0].key, "Loud");
    EXPECT_TRUE(quiet.events.empty());
    EXPECT_FALSE(handler.hasGroup(loud) || handler.hasGroup(silent));
    net.platform().advance(100);
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(NetworkHandlerTest, OnlyAForcedCancelEndsAGroupThatIgnoresCancels) {
    TestHttpServer server([](const auto&) { return Reply{200, "done", 300}; });
    NetworkRequestList list{{get(server.url("/"))}};
    list.ignoreCancelRequest = true;
    const std::string id = handler.requestNetwork(list, recorder.listener(), "Stubborn");
    handler.cancelRequest(id);
    EXPECT_TRUE(handler.hasGroup(id));
    EXPECT_TRUE(recorder.events.empty());
    handler.cancelRequest(id, true);
    EXPECT_FALSE(handler.hasGroup(id));
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(NetworkHandlerTest, TheAppsSuspensionResendsOnResumption) {
    TestHttpServer server([](const auto&) { return Reply{200, "back", 300}; });
    const std::string id =
        handler.requestNetwork({{get(server.url("/"))}}, recorder.listener(), "Bg");
    ASSERT_TRUE(net.pump([&] { return server.count() == 1; }));
    net.suspendApp();
    EXPECT_EQ(handler.statusOf(id, 0), NetworkHandler::Status::SuspendedBySystem);
    net.platform().advance(500);
    EXPECT_TRUE(recorder.events.empty());
    net.resumeApp();
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 1; }));
    EXPECT_EQ(server.count(), 2u);
    EXPECT_FALSE(recorder.lastFinal().isError);
    EXPECT_EQ(recorder.lastFinal().retryTimes, 1);
}

TEST_F(NetworkHandlerTest, ARequestThatMayNotResumeFailsOnSuspension) {
    TestHttpServer server([](const auto&) { return Reply{200, "", 300}; });
    cpr::NetworkRequest once = get(server.url("/"));
    once.isResumeAfterSystemSuspend = false;
    handler.requestNetwork({{once}}, recorder.listener(), "Once");
    ASSERT_TRUE(net.pump([&] { return server.count() == 1; }));
    net.suspendApp();
    ASSERT_EQ(recorder.finals(), 1u);
    const NetworkEvent& event = recorder.lastFinal();
    EXPECT_TRUE(event.isError);
    ASSERT_TRUE(event.answers[0]);
    EXPECT_TRUE(event.answers[0]->isCancelledBySystem);
    net.resumeApp();
    net.platform().advance(100);
    EXPECT_EQ(server.count(), 1u);
}

TEST_F(NetworkHandlerTest, ResumeAllResendsEverySuspendedRequest) {
    TestHttpServer server([](const auto&) { return Reply{200, "", 200}; });
    Recorder other;
    const std::string a =
        handler.requestNetwork({{get(server.url("/a"))}}, recorder.listener(), "A");
    const std::string b = handler.requestNetwork({{get(server.url("/b"))}}, other.listener(), "B");
    ASSERT_TRUE(net.pump([&] { return server.count() == 2; }));
    handler.suspendAllRequest();
    EXPECT_EQ(handler.statusOf(a, 0), NetworkHandler::Status::Suspended);
    EXPECT_EQ(handler.statusOf(b, 0), NetworkHandler::Status::Suspended);
    net.platform().advance(400);
    EXPECT_TRUE(recorder.events.empty() && other.events.empty());
    handler.resumeAllRequest();
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 1 && other.finals() == 1; }));
    EXPECT_EQ(server.count(), 4u);
}

TEST_F(NetworkHandlerTest, AMissingBodyFileCompletesTheTryAsFailed) {
    TestHttpServer server;
    cpr::NetworkRequest upload = get(server.url("/upload"));
    upload.method = "POST";
    upload.params.bodyFile = plat::HttpFile{"nowhere.bin", plat::Directory::Document};
    handler.requestNetwork({{upload, get(server.url("/ok"))}}, recorder.listener(), "File");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 1; }));
    const NetworkEvent& event = recorder.lastFinal();
    EXPECT_TRUE(event.isError);
    EXPECT_TRUE(event.answers[0]->isFileNotFound);
    EXPECT_FALSE(event.answers[1]->isError);
    ASSERT_EQ(server.count(), 1u);
    EXPECT_EQ(server.received()[0].path, "/ok");
}

TEST_F(NetworkHandlerTest, ATimedOutRequestFailsTheTry) {
    TestHttpServer server([](const auto&) { return Reply{200, "", 3000}; });
    cpr::NetworkRequest quick = get(server.url("/slow"));
    quick.params.timeout = 0.3;
    handler.requestNetwork({{quick}}, recorder.listener(), "Slow");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 1; }, 2000));
    EXPECT_TRUE(recorder.lastFinal().isError);
}

TEST_F(NetworkHandlerTest, ProgressEventsArePassedOnWithKeyAndIndex) {
    const std::string big(256 * 1024, 'x');
    TestHttpServer server([&](const auto&) { return Reply{200, big, 0}; });
    cpr::NetworkRequest download = get(server.url("/big"));
    download.params.progress = true;
    handler.requestNetwork({{get(server.url("/small")), download}}, recorder.listener(), "Down");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 1; }));
    ASSERT_GE(recorder.events.size(), 2u);
    const NetworkEvent& progress = recorder.events.front();
    EXPECT_EQ(progress.kind, NetworkEvent::Kind::Intermediate);
    EXPECT_EQ(progress.key, "Down");
    EXPECT_EQ(progress.requestIdx, 1u);
    EXPECT_EQ(progress.answer.phase, "progress");
    EXPECT_EQ(recorder.lastFinal().answers[1]->response.size(), big.size());
}

TEST_F(NetworkHandlerTest, ARetrysAnswerIsItsOwn) {
    // The first try of each request fails (the server hangs up), every later one succeeds.
    std::atomic<int> asked{0}, failing{0};
    TestHttpServer server([&](const auto& r) {
        Reply reply{200, r.path, 0};
        reply.hangUp = asked++ < failing;
        return reply;
    });
    struct Case {
        ListenerResult retry;
        std::size_t requests;
    } cases[] = {
        {ListenerResult::retryAll(), 1},
        {ListenerResult::retryAll(), 2},
        {ListenerResult::retryOnly({true, true}), 2},
    };
    for (const Case& c : cases) {
        asked = 0;
        failing = static_cast<int>(c.requests);
        Recorder tries;
        tries.results = {c.retry};
        NetworkRequestList list;
        for (std::size_t i = 0; i < c.requests; ++i)
            list.requests.push_back(get(server.url("/" + std::to_string(i))));
        handler.requestNetwork(list, tries.listener(), "Again");
        ASSERT_TRUE(net.pump([&] { return tries.finals() == 2; }, 5000));
        const NetworkEvent& first = tries.events.front();
        EXPECT_TRUE(first.isError);
        const NetworkEvent& second = tries.lastFinal();
        EXPECT_EQ(second.retryTimes, 2);
        EXPECT_FALSE(second.isError) << c.requests;
        for (std::size_t i = 0; i < c.requests; ++i) {
            ASSERT_TRUE(second.answers[i]);
            EXPECT_FALSE(second.answers[i]->isError);
            EXPECT_EQ(second.answers[i]->response, "/" + std::to_string(i));
        }
    }
}

TEST_F(NetworkHandlerTest, ARetryOfTheFailedRequestAloneEndsWithoutError) {
    std::atomic<int> asked{0};
    TestHttpServer server([&](const auto& r) {
        Reply reply{200, r.path, 0};
        reply.hangUp = r.path == "/flaky" && asked++ == 0;
        return reply;
    });
    cpr::NetworkRequest flaky = get(server.url("/flaky"));
    recorder.results = {ListenerResult::retryOnly({true, false})};
    handler.requestNetwork({{flaky, get(server.url("/steady"))}}, recorder.listener(), "One");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 2; }, 5000));
    EXPECT_TRUE(recorder.events.front().isError);
    EXPECT_FALSE(recorder.lastFinal().isError);
    EXPECT_FALSE(recorder.lastFinal().answers[0]->isError);
}

TEST_F(NetworkHandlerTest, TheStatusLogShowsAShortPrefixOfALongAnswer) {
    const std::string big = "{\"state\":1,\"pad\":\"" + std::string(5 * 1024 * 1024, 'x') + "\"}";
    TestHttpServer server([&](const auto&) { return Reply{200, big, 0}; });
    handler.setDisplayDebugInfo(true);
    handler.requestNetwork({{get(server.url("/big"))}}, recorder.listener(), "Big");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 1; }));
    EXPECT_EQ(recorder.lastFinal().answers[0]->response.size(), big.size());
    std::size_t logged = 0;
    for (const auto& line : net.tp.lines)
        logged += line.size();
    EXPECT_LT(logged, 2000u);
    EXPECT_TRUE(net.logged("      response: {\"state\":1,\"pad\":\"xxx"));
    EXPECT_TRUE(net.logged("(" + std::to_string(big.size()) + " bytes)"));
}

TEST_F(NetworkHandlerTest, CredentialsInAnAddressNeverReachTheLogs) {
    TestHttpServer server([](const auto&) { return Reply{200, "ok", 0}; });
    net.platform().console().enableTraces("net");
    handler.setDisplayDebugInfo(true);
    const std::string address =
        "http://reporter:S3cretPass@127.0.0.1:" + std::to_string(server.port()) + "/r";
    recorder.results = {ListenerResult::retryAll()};
    handler.requestNetwork({{get(address)}}, recorder.listener(), "Creds");
    ASSERT_TRUE(net.pump([&] { return recorder.finals() == 2; }));
    EXPECT_FALSE(recorder.lastFinal().isError);
    EXPECT_NE(server.received()[0].headers.find("Authorization: Basic"), std::string::npos);
    EXPECT_TRUE(net.logged("http://***@127.0.0.1:" + std::to_string(server.port()) + "/r"));
    EXPECT_TRUE(net.logged("http GET http://***@127.0.0.1"));  // the trace
    EXPECT_FALSE(net.logged("S3cretPass"));
    EXPECT_FALSE(net.logged("reporter"));
}

}  // namespace
