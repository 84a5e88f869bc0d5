// The transfer book on a transport that the test drives by hand, as the page drives fetch: what
// the book does with each kind of report, whichever system carries the bytes.
#include <gtest/gtest.h>

#include <map>

#include "TestPlatform.hpp"
#include "platform/backends/desktop/DesktopDrivers.hpp"
#include "platform/core/Drivers.hpp"
#include "platform/net/Http.hpp"
#include "platform/net/HttpTransport.hpp"

namespace {

using testing_support::TestPlatform;

struct FakeTransport : plat::HttpTransport {
    explicit FakeTransport(Reports& r) : reports(r) {}
    std::optional<std::string> start(plat::HttpOutgoing request) override {
        if (!refuseWith.empty()) return refuseWith;
        started.push_back(request);
        return std::nullopt;
    }
    void redirect(plat::HttpRequestId id, const std::string& target) override {
        redirected.emplace_back(id, target);
    }
    void cancel(plat::HttpRequestId id) override { cancelled.push_back(id); }
    void poll(bool) override { ++polls; }
    // Addresses of one origin start alike up to their path.
    std::optional<std::string> origin(const std::string& url) override {
        const std::size_t path = url.find('/', url.find("://") + 3);
        return url.substr(0, path);
    }

    Reports& reports;
    std::string refuseWith;
    std::vector<plat::HttpOutgoing> started;
    std::vector<std::pair<plat::HttpRequestId, std::string>> redirected;
    std::vector<plat::HttpRequestId> cancelled;
    int polls = 0;
};

struct FakeDriver : plat::HttpDriver {
    std::unique_ptr<plat::HttpTransport> open(plat::HttpTransport::Reports& reports) override {
        auto transport = std::make_unique<FakeTransport>(reports);
        last = transport.get();
        return transport;
    }
    FakeTransport* last = nullptr;
};

class HttpBook : public testing::Test {
  protected:
    void SetUp() override { plat::installDriver<plat::HttpDriver>(driver); }
    void TearDown() override { plat::installDesktopDrivers(); }

    plat::Http& http() { return tp->get<plat::Http>(); }
    FakeTransport& transport() { return *driver.last; }
    // The final event of one request after the transport's answer.
    plat::HttpEvent answered(plat::HttpIncoming answer, plat::HttpParams params = {}) {
        std::vector<plat::HttpEvent> events;
        auto id = http().request("https://example.org/a", "GET", params,
                                 [&](const plat::HttpEvent& e) { events.push_back(e); });
        transport().reports.finished(id, std::move(answer));
        tp->frame();
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? plat::HttpEvent{} : events.back();
    }

    FakeDriver driver;
    TestPlatform tp;
};

TEST_F(HttpBook, TheTransportIsToldTheRequestAndItsBounds) {
    plat::HttpParams params;
    params.headers = {{"Content-Type", "application/json"}};
    params.body = "{}";
    params.timeout = 4;
    params.maxResponseBytes = 1234;
    http().request("https://example.org/up", "POST", params, [](const plat::HttpEvent&) {});
    http().request("https://example.org/down", "HEAD", {}, [](const plat::HttpEvent&) {});
    ASSERT_EQ(transport().started.size(), 2u);
    const plat::HttpOutgoing& post = transport().started[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.url, "https://example.org/up");
    EXPECT_EQ(post.headers, params.headers);
    EXPECT_EQ(post.body, "{}");
    EXPECT_EQ(post.timeout, 4);
    EXPECT_EQ(post.maxResponseBytes, 1234u);
    EXPECT_GT(post.maxHeaderBytes, 0u);
    EXPECT_FALSE(post.followWithinOrigin);
    EXPECT_TRUE(transport().started[1].followWithinOrigin);
    tp->frame();
    EXPECT_GT(transport().polls, 0);
}

TEST_F(HttpBook, EachWayAnExchangeEndsGivesItsEvent) {
    struct Case {
        const char* what;
        plat::HttpIncoming answer;
        bool isError;
        std::string message;
        std::int64_t bytes;
        std::string response;
    };
    using Failure = plat::HttpIncoming::Failure;
    const std::string big(1001, 'x');
    const Case cases[] = {
        {"answered", {Failure::None, "", 200, "body", 4, {}}, false, "", 4, "body"},
        {"an error answer", {Failure::None, "", 404, "gone", 4, {}}, false, "", 4, "gone"},
        {"failed",
         {Failure::Transport, "Couldn't connect", 0, "", 0, {}},
         true,
         "Couldn't connect",
         0,
         ""},
        {"too large",
         {Failure::TooLarge, "", 200, "", 1000, {}},
         true,
         "answer larger than 1000 bytes",
         1000,
         ""},
        {"headers too large",
         {Failure::HeadersTooLarge, "", 200, "", 0, {}},
         true,
         "answer headers larger than",
         0,
         ""},
        // A transport that could not stop the wire in time: the bound still holds.
        {"too large, unnoticed",
         {Failure::None, "", 200, big, 1001, {}},
         true,
         "answer larger than 1000 bytes",
         0,
         ""},
    };
    for (const Case& c : cases) {
        plat::HttpParams params;
        params.maxResponseBytes = 1000;
        plat::HttpEvent event = answered(c.answer, params);
        EXPECT_TRUE(event.isFinal) << c.what;
        EXPECT_EQ(event.isError, c.isError) << c.what;
        EXPECT_EQ(event.status, c.answer.status) << c.what;
        EXPECT_EQ(event.errorMessage.substr(0, c.message.size()), c.message) << c.what;
        EXPECT_EQ(event.bytesTransferred, c.bytes) << c.what;
        EXPECT_EQ(event.response, c.response) << c.what;
        EXPECT_EQ(event.url, "https://example.org/a") << c.what;
    }
}

TEST_F(HttpBook, ARedirectWithinTheOriginGoesOnAndOneElsewhereFails) {
    std::vector<plat::HttpEvent> events;
    auto id = http().request("https://example.org/a", "GET", {},
                             [&](const plat::HttpEvent& e) { events.push_back(e); });
    plat::HttpIncoming moved;
    moved.status = 302;
    moved.location = "https://example.org/b";
    transport().reports.finished(id, moved);
    ASSERT_EQ(transport().redirected.size(), 1u);
    EXPECT_EQ(transport().redirected[0].second, "https://example.org/b");
    moved.location = "https://user:secret@elsewhere.org/c";
    transport().reports.finished(id, moved);
    tp->frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].isError);
    EXPECT_EQ(events[0].status, 302);
    EXPECT_EQ(events[0].errorMessage,
              "redirect to another scheme, host or port refused: https://***@elsewhere.org/c");
    EXPECT_EQ(transport().redirected.size(), 1u);
}

TEST_F(HttpBook, ARefusedStartFailsOnTheNextFrameAndIsNeverCancelled) {
    http();  // the book and its transport exist
    transport().refuseWith = "Unsupported protocol";
    std::vector<plat::HttpEvent> events;
    auto id = http().request("ftp://example.org/a", "GET", {},
                             [&](const plat::HttpEvent& e) { events.push_back(e); });
    EXPECT_TRUE(events.empty());
    tp->frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].errorMessage, "Unsupported protocol");
    EXPECT_FALSE(http().cancel(id));
    EXPECT_TRUE(transport().cancelled.empty());
}

TEST_F(HttpBook, ACancelledExchangeIsCancelledOnTheWireAndHeardNoMore) {
    std::vector<plat::HttpEvent> events;
    plat::HttpParams params;
    params.progress = true;
    auto id = http().request("https://example.org/a", "GET", params,
                             [&](const plat::HttpEvent& e) { events.push_back(e); });
    transport().reports.progress(id, 10, 100);
    EXPECT_TRUE(http().cancel(id));
    EXPECT_EQ(transport().cancelled, std::vector<plat::HttpRequestId>{id});
    transport().reports.progress(id, 20, 100);
    transport().reports.finished(id, {});
    tp->frame();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(http().running(), 0u);
}

TEST_F(HttpBook, ProgressIsHeardBeforeTheAnswer) {
    std::vector<plat::HttpEvent> events;
    plat::HttpParams params;
    params.progress = true;
    auto id = http().request("https://example.org/a", "GET", params,
                             [&](const plat::HttpEvent& e) { events.push_back(e); });
    transport().reports.progress(id, 10, 100);
    plat::HttpIncoming done;
    done.status = 200;
    transport().reports.finished(id, done);
    tp->frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].phase, "progress");
    EXPECT_FALSE(events[0].isFinal);
    EXPECT_EQ(events[0].bytesTransferred, 10);
    EXPECT_EQ(events[0].bytesEstimated, 100);
    EXPECT_TRUE(events[1].isFinal);
}

}  // namespace
