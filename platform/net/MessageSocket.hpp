// A message socket: one connection to a ws or wss address that carries text messages both ways
// (the browser's WebSocket). The system's side is a driver (MessageSocketDriver), as for HTTP;
// the socket keeps the connection's state and hands what happens to its listener on the loop's
// completion phase, so app code is never called from a system callback.
//
// A socket is opened once: after it has closed, a new socket is made for a new connection.
// send() never blocks and never waits for the wire (the browser queues the text; a test's peer
// records it); it refuses a text while the socket is not open. A socket that cannot be opened at
// all (an address that is not ws or wss, a system without sockets) reports its close on the
// next frame, code kCannotOpen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class Platform;

// The close codes of RFC 6455 that the app tells apart.
namespace close_codes {
constexpr int kNormal = 1000;
constexpr int kGoingAway = 1001;
constexpr int kUnsupported = 1003;  // a binary frame where text was expected
constexpr int kAbnormal = 1006;     // the connection was lost without a close frame
constexpr int kPolicy = 1008;       // the peer refused what was sent (its reason says what)
}  // namespace close_codes
constexpr int kCannotOpen = close_codes::kAbnormal;

// What the system's connection reports, on the event thread. After closed() it reports nothing.
class MessageChannel {
  public:
    class Reports {
      public:
        virtual ~Reports() = default;
        virtual void opened() = 0;
        virtual void message(std::string_view text) = 0;
        virtual void closed(int code, std::string_view reason) = 0;
    };
    virtual ~MessageChannel() = default;
    // Hands a text to the system to send; false when the connection cannot take it.
    virtual bool send(std::string_view text) = 0;
    // Asks for the close handshake; the channel reports nothing more after it.
    virtual void close(int code, std::string_view reason) = 0;
};

class MessageSocketDriver {
  public:
    static constexpr const char* kDriverName = "MessageSocketDriver";
    virtual ~MessageSocketDriver() = default;
    // Starts connecting to `url` (already checked to be ws or wss); nothing when the system
    // has no sockets.
    virtual std::unique_ptr<MessageChannel> open(const std::string& url,
                                                 MessageChannel::Reports& reports) = 0;
};

// True for a ws:// or wss:// address with a host.
bool isMessageSocketAddress(std::string_view url);

class MessageSocket {
  public:
    enum class State { Connecting, Open, Closed };
    struct Listener {
        std::function<void()> opened;
        std::function<void(const std::string& text)> message;
        std::function<void(int code, const std::string& reason)> closed;
    };

    MessageSocket(Platform& platform, const std::string& url, Listener listener);
    // Closes the connection (code 1000); the listener hears nothing more.
    ~MessageSocket();
    MessageSocket(const MessageSocket&) = delete;
    MessageSocket& operator=(const MessageSocket&) = delete;

    // False, and nothing sent, unless the socket is open. Allocates nothing of its own.
    bool send(std::string_view text);
    // Closes from this side; the listener hears nothing more.
    void close(int code = close_codes::kNormal, std::string_view reason = {});
    State state() const;
    const std::string& url() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace plat
