// A message socket on a peer the test plays: what reaches the listener and when (the loop's
// completion phase, never inside the report), what send takes, and the addresses and systems
// that cannot open one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPlatform.hpp"
#include "platform/backends/headless/ScriptedSockets.hpp"
#include "platform/net/MessageSocket.hpp"

namespace {

using testing_support::TestPlatform;

struct Heard {
    std::vector<std::string> events;
    plat::MessageSocket::Listener listener() {
        return {[this] { events.push_back("open"); },
                [this](const std::string& t) { events.push_back("text " + t); },
                [this](int code, const std::string& reason) {
                    events.push_back("closed " + std::to_string(code) + " " + reason);
                }};
    }
};

TEST(MessageSocket, ReportsComeOnTheLoopInOrderAndSendWaitsForTheOpen) {
    plat::ScriptedSockets peer;
    TestPlatform p;
    Heard heard;
    plat::MessageSocket socket(*p, "wss://relay.local:8443/class/relay", heard.listener());
    ASSERT_EQ(peer.connections().size(), 1u);
    EXPECT_EQ(peer.latest()->url, "wss://relay.local:8443/class/relay");
    EXPECT_EQ(socket.state(), plat::MessageSocket::State::Connecting);
    EXPECT_FALSE(socket.send("too early"));
    peer.latest()->accept();
    peer.latest()->answer("one");
    peer.latest()->answer("two");
    EXPECT_TRUE(heard.events.empty());  // not inside the peer's reports
    p->frame();
    EXPECT_EQ(heard.events, (std::vector<std::string>{"open", "text one", "text two"}));
    EXPECT_TRUE(socket.send("hello"));
    EXPECT_EQ(peer.latest()->sent, (std::vector<std::string>{"hello"}));
    peer.latest()->drop(plat::close_codes::kPolicy, "wrong code");
    p->frame();
    EXPECT_EQ(heard.events.back(), "closed 1008 wrong code");
    EXPECT_EQ(socket.state(), plat::MessageSocket::State::Closed);
    EXPECT_FALSE(socket.send("after"));
    EXPECT_EQ(peer.latest()->sent.size(), 1u);
}

TEST(MessageSocket, ClosedFromThisSideTheListenerHearsNothingMore) {
    plat::ScriptedSockets peer;
    TestPlatform p;
    Heard heard;
    // Closed and kept: what the peer said before the close stays unheard.
    plat::MessageSocket kept(*p, "ws://127.0.0.1:8080/class/relay", heard.listener());
    peer.latest()->accept();
    peer.latest()->answer("queued before the close");
    kept.close(4000, "done");
    EXPECT_EQ(peer.latest()->closeCode, 4000);
    EXPECT_TRUE(peer.latest()->closed);
    p->frame();
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(kept.state(), plat::MessageSocket::State::Closed);
    // Gone: the same, and the peer sees a normal close.
    {
        plat::MessageSocket gone(*p, "ws://127.0.0.1:8080/class/relay", heard.listener());
        peer.latest()->accept();
        peer.latest()->answer("queued before the end");
    }
    EXPECT_EQ(peer.latest()->closeCode, plat::close_codes::kNormal);
    p->frame();
    EXPECT_TRUE(heard.events.empty());
}

TEST(MessageSocket, AnAddressThatIsNotWsOrASystemWithoutSocketsClosesOnTheNextFrame) {
    const char* refused[] = {"https://relay.local/class/relay", "ws://", "wss:///path",
                             "relay.local:8443", ""};
    for (const char* url : refused) {
        plat::ScriptedSockets peer;
        TestPlatform p;
        Heard heard;
        plat::MessageSocket socket(*p, url, heard.listener());
        EXPECT_TRUE(peer.connections().empty()) << url;
        EXPECT_TRUE(heard.events.empty());
        p->frame();
        EXPECT_EQ(heard.events, (std::vector<std::string>{"closed 1006 not a ws or wss address"}))
            << url;
    }
    // The desktop's own driver: no sockets at all.
    TestPlatform p;
    Heard heard;
    plat::MessageSocket socket(*p, "wss://relay.local/class/relay", heard.listener());
    p->frame();
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"closed 1006 this system has no message sockets"}));
}

}  // namespace
