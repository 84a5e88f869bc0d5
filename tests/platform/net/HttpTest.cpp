#include "platform/net/Http.hpp"

#include <gtest/gtest.h>

#include "TestHttpServer.hpp"
#include "TestPlatform.hpp"

namespace {

using testing_support::pumpUntil;
using testing_support::ReceivedRequest;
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

TEST(Http, AnAnswerBeyondItsLimitFailsAndStopsBeingRead) {
    TestHttpServer server([](const auto& r) {
        if (r.path == "/endless") {
            Reply reply{200, "", 0};
            reply.endless = true;
            return reply;
        }
        if (r.path == "/headers") {
            Reply reply{200, "small", 0};
            for (int i = 0; i < 400; ++i)
                reply.headers.emplace_back("X-Pad-" + std::to_string(i), std::string(1000, 'h'));
            return reply;
        }
        return Reply{200, std::string(r.path == "/exact" ? 1000 : 5000, 'y'), 0};
    });
    TestPlatform tp;
    auto& http = tp->get<plat::Http>();
    plat::HttpParams small;
    small.maxResponseBytes = 1000;
    Collected exact, declared, endless, endlessToFile, headers;
    http.request(server.url("/headers"), "GET", {}, headers.listener());
    http.request(server.url("/exact"), "GET", small, exact.listener());
    http.request(server.url("/declared"), "GET", small, declared.listener());
    http.request(server.url("/endless"), "GET", {}, endless.listener());  // the default limit
    plat::HttpParams toFile;
    toFile.responseFile = plat::HttpFile{"down.bin", plat::Directory::Temporary};
    toFile.maxResponseBytes = 100000;
    http.request(server.url("/endless"), "GET", toFile, endlessToFile.listener());
    ASSERT_TRUE(pumpUntil(*tp, [&] {
        return exact.final() && declared.final() && endless.final() && endlessToFile.final() &&
               headers.final();
    }));
    EXPECT_FALSE(exact.events.back().isError);
    EXPECT_EQ(exact.events.back().response.size(), 1000u);
    for (const Collected* c : {&declared, &endless, &endlessToFile, &headers}) {
        const plat::HttpEvent& event = c->events.back();
        EXPECT_TRUE(event.isError);
        EXPECT_NE(event.errorMessage.find(c == &headers ? "answer headers larger than"
                                                        : "answer larger than"),
                  std::string::npos)
            << event.errorMessage;
        EXPECT_TRUE(event.response.empty());
    }
    EXPECT_FALSE(tp->files().exists("down.bin", plat::Directory::Temporary));
    // What the server managed to send before the client hung up: the limits and what the
    // sockets hold, not an ever-growing answer.
    EXPECT_LT(server.endlessBytes(), plat::kDefaultMaxResponseBytes + 100000 + 8 * 1024 * 1024);
}

TEST(Http, RedirectsAreFollowedOnlyForGetWithinTheSameOrigin) {
    TestHttpServer elsewhere([](const auto&) { return Reply{200, "elsewhere", 0}; });
    TestHttpServer server;
    const std::string port = std::to_string(elsewhere.port());
    server.setHandler([&](const ReceivedRequest& r) {
        if (r.path == "/same") return Reply::redirect(302, "/target");
        if (r.path == "/absolute") return Reply::redirect(301, server.url("/target"));
        if (r.path == "/port") return Reply::redirect(307, "http://127.0.0.1:" + port + "/");
        if (r.path == "/host") return Reply::redirect(302, "http://localhost:" + port + "/");
        if (r.path == "/scheme") return Reply::redirect(302, "https://127.0.0.1:" + port + "/");
        if (r.path == "/loop") return Reply::redirect(302, "/loop");
        if (r.path == "/target") return Reply{200, "target:" + r.method, 0};
        return Reply::redirect(307, "/target");  // /post
    });
    struct Case {
        const char* path;
        const char* method;
        bool followed;
        const char* why;
    } cases[] = {
        {"/same", "GET", true, ""},
        {"/absolute", "GET", true, ""},
        {"/same", "HEAD", true, ""},
        {"/port", "GET", false, "another scheme, host or port"},
        {"/host", "GET", false, "another scheme, host or port"},
        {"/scheme", "GET", false, "another scheme, host or port"},
        {"/post", "POST", false, "not followed for POST"},
        {"/same", "POST", false, "not followed for POST"},
        {"/loop", "GET", false, "too many redirects"},
    };
    TestPlatform tp;
    for (const Case& c : cases) {
        Collected got;
        plat::HttpParams params;
        if (std::string(c.method) == "POST") params.body = "{\"report\":1}";
        tp->get<plat::Http>().request(server.url(c.path), c.method, params, got.listener());
        ASSERT_TRUE(pumpUntil(*tp, [&] { return got.final(); }));
        const plat::HttpEvent& event = got.events.back();
        EXPECT_EQ(event.isError, !c.followed) << c.path << " " << c.method;
        EXPECT_EQ(event.url, server.url(c.path));
        if (c.followed) {
            EXPECT_EQ(event.status, 200);
            if (std::string(c.method) == "GET") {
                EXPECT_EQ(event.response, "target:GET");
            }
        } else {
            EXPECT_GE(event.status, 300) << c.path;
            EXPECT_NE(event.errorMessage.find(c.why), std::string::npos) << event.errorMessage;
            EXPECT_TRUE(event.response.empty());
        }
    }
    EXPECT_EQ(elsewhere.count(), 0u);
    std::size_t loops = 0;
    for (const auto& r : server.received())
        loops += r.path == "/loop";
    EXPECT_EQ(loops, static_cast<std::size_t>(plat::kMaxRedirects) + 1);
}

TEST(Http, CredentialsInAnAddressAreMaskedForPrinting) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:pass@host.example/path?q=1", "https://***@host.example/path?q=1"},
        {"http://user@host:8080/", "http://***@host:8080/"},
        {"http://a:b@c@host/x@y", "http://***@host/x@y"},
        {"https://host.example/a@b", "https://host.example/a@b"},
        {"https://host.example?mail=a@b", "https://host.example?mail=a@b"},
        {"user:pass@host/path", "***@host/path"},
        {"plain text", "plain text"},
    };
    for (const auto& [url, printed] : cases)
        EXPECT_EQ(plat::maskCredentials(url), printed) << url;
}

}  // namespace
