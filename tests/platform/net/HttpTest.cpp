#include "platform/net/Http.hpp"

#include <gtest/gtest.h>

#include "TestHttpServer.hpp"
#include "TestPlatform.hpp"

namespace {

using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::TestHttpServer;
using testing_support::TestPlatform;

struct Collected {
    std::vector<plat::HttpEvent> events;
    plat::Http::Listener listener() {
        return [this](const plat::HttpEvent& e) { events.push_back(e); };
    }
    bool final() const { return !events.empty() && events.back().isFinal; }
};

TEST(Http, AnswerArrivesAsALoopEventWithStatusAndBody) {
    TestHttpServer server([](const auto& r) {
        return Reply{201, "{\"got\":\"" + r.method + "\"}", 0};
    });
    TestPlatform tp;
    Collected got;
    tp->get<plat::Http>().request(server.url("/a"), "GET", {}, got.listener());
    EXPECT_TRUE(got.events.empty());  // nothing is called from within request()
    ASSERT_TRUE(pumpUntil(*tp, [&] { return got.final(); }));
    ASSERT_EQ(got.events.size(), 1u);
    EXPECT_FALSE(got.events[0].isError);
    EXPECT_EQ(got.events[0].status, 201);
    EXPECT_EQ(got.events[0].response, "{\"got\":\"GET\"}");
}

TEST(Http, MethodHeadersAndBodyReachTheServer) {
    TestHttpServer server;
    TestPlatform tp;
    Collected got;
    plat::HttpParams params;
    params.headers = {{"X-Probe", "42"}};
    params.body = "[1,2]";
    tp->get<plat::Http>().request(server.url("/post"), "POST", params, got.listener());
    ASSERT_TRUE(pumpUntil(*tp, [&] { return got.final(); }));
    ASSERT_EQ(server.count(), 1u);
    const auto request = server.received()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/post");
    EXPECT_EQ(request.body, "[1,2]");
    EXPECT_NE(request.headers.find("X-Probe: 42"), std::string::npos);
}

TEST(Http, BodyFromAFileAndAnswerIntoAFile) {
    TestHttpServer server([](const auto& r) { return Reply{200, "echo:" + r.body, 0}; });
    TestPlatform tp;
    ASSERT_TRUE(tp->files().write("body.txt", plat::Directory::Temporary, "from file").ok);
    Collected got;
    plat::HttpParams params;
    params.bodyFile = plat::HttpFile{"body.txt", plat::Directory::Temporary};
    params.responseFile = plat::HttpFile{"answer.txt", plat::Directory::Document};
    tp->get<plat::Http>().request(server.url("/"), "PUT", params, got.listener());
    ASSERT_TRUE(pumpUntil(*tp, [&] { return got.final(); }));
    EXPECT_EQ(server.received()[0].method, "PUT");
    EXPECT_EQ(got.events.back().response, "answer.txt");
    EXPECT_EQ(tp->files().read("answer.txt", plat::Directory::Document), "echo:from file");
}

TEST(Http, FailuresAreFinalErrorEvents) {
    TestHttpServer slow([](const auto&) { return Reply{200, "late", 3000}; });
    TestPlatform tp;
    Collected down, timedOut, noFile;
    auto& http = tp->get<plat::Http>();
    http.request("http://127.0.0.1:" + std::to_string(TestHttpServer::portOfClosedServer()) + "/",
                 "GET", {}, down.listener());
    plat::HttpParams quick;
    quick.timeout = 0.3;
    http.request(slow.url("/"), "GET", quick, timedOut.listener());
    plat::HttpParams missing;
    missing.bodyFile = plat::HttpFile{"absent.txt", plat::Directory::Document};
    http.request(slow.url("/"), "POST", missing, noFile.listener());
    ASSERT_TRUE(pumpUntil(*tp, [&] { return down.final() && timedOut.final() && noFile.final(); }));
    for (const Collected* c : {&down, &timedOut, &noFile}) {
        ASSERT_EQ(c->events.size(), 1u);
        EXPECT_TRUE(c->events[0].isError);
        EXPECT_FALSE(c->events[0].errorMessage.empty());
    }
}

TEST(Http, ACancelledRequestIsNeverAnswered) {
    TestHttpServer server([](const auto&) { return Reply{200, "late", 200}; });
    TestPlatform tp;
    Collected got, other;
    auto& http = tp->get<plat::Http>();
    const plat::HttpRequestId id = http.request(server.url("/"), "GET", {}, got.listener());
    http.request(server.url("/other"), "GET", {}, other.listener());
    ASSERT_TRUE(pumpUntil(*tp, [&] { return server.count() >= 1; }));
    EXPECT_TRUE(http.cancel(id));
    EXPECT_FALSE(http.cancel(id));
    ASSERT_TRUE(pumpUntil(*tp, [&] { return other.final(); }));
    EXPECT_TRUE(got.events.empty());
}

TEST(Http, OnlyHttpAndHttpsAreSpoken) {
    TestPlatform tp;
    Collected got;
    tp->get<plat::Http>().request("file:///etc/hostname", "GET", {}, got.listener());
    ASSERT_TRUE(pumpUntil(*tp, [&] { return got.final(); }));
    EXPECT_TRUE(got.events[0].isError);
    EXPECT_TRUE(got.events[0].response.empty());
}

}  // namespace
