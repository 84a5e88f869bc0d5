/*
 * Plays the far end of message sockets in memory. The app holds a channel and the test a
 * connection; both share one Connection object, so the test can still read what was sent after the
 * app lets its channel go. Its `reports` pointer is the way back to the app, and clearing it
 * silences the connection.
 */
#include "platform/backends/headless/ScriptedSockets.hpp"

#include "platform/core/Drivers.hpp"

namespace plat {

namespace {

class ScriptedChannel : public MessageChannel {
  public:
    explicit ScriptedChannel(std::shared_ptr<ScriptedSockets::Connection> c)
        : connection_(std::move(c)) {}
    // Does nothing if either side has already closed, so an earlier close code stays.
    ~ScriptedChannel() override { close(close_codes::kNormal, {}); }
    ScriptedChannel(const ScriptedChannel&) = delete;
    ScriptedChannel& operator=(const ScriptedChannel&) = delete;

    bool send(std::string_view text) override {
        ScriptedSockets::Connection& c = *connection_;
        if (!c.open || c.closed) return false;
        ++c.sentCount;
        if (c.keep) c.sent.emplace_back(text);
        return true;
    }
    void close(int code, std::string_view) override {
        ScriptedSockets::Connection& c = *connection_;
        if (c.closed) return;
        c.closed = true;
        c.open = false;
        c.closeCode = code;
        // The app closed it itself, so closed() is not reported.
        c.reports = nullptr;
    }

  private:
    std::shared_ptr<ScriptedSockets::Connection> connection_;
};

}  // namespace

void ScriptedSockets::Connection::accept() {
    if (closed || open || !reports) return;
    open = true;
    reports->opened();
}

void ScriptedSockets::Connection::answer(std::string_view text) {
    if (open && reports) reports->message(text);
}

void ScriptedSockets::Connection::drop(int code, std::string_view reason) {
    if (closed || !reports) return;
    // The state is settled before the report, so a close() or send() from inside closed() finds
    // the connection already ended.
    MessageChannel::Reports* to = reports;
    closed = true;
    open = false;
    reports = nullptr;
    to->closed(code, reason);
}

ScriptedSockets::ScriptedSockets() {
    // Remembers both the driver and the active instance, so nested instances must be destroyed in
    // reverse order.
    before_ = DriverSlot<MessageSocketDriver>::installed.load(std::memory_order_acquire);
    installDriver<MessageSocketDriver>(*this);
    activeBefore_ = active_;
    active_ = this;
}

ScriptedSockets::~ScriptedSockets() {
    active_ = activeBefore_;
    // A connection the app still holds hears nothing more from this peer.
    for (const auto& c : connections_)
        c->reports = nullptr;
    if (before_) {
        installDriver<MessageSocketDriver>(*before_);
    } else {
        // installDriver() takes a reference, so an empty slot is restored directly.
        DriverSlot<MessageSocketDriver>::installed.store(nullptr, std::memory_order_release);
    }
}

std::unique_ptr<MessageChannel> ScriptedSockets::open(const std::string& url,
                                                      MessageChannel::Reports& reports) {
    auto c = std::make_shared<Connection>();
    c->url = url;
    // Fixed at opening: a later keepTexts() affects only new connections.
    c->keep = keep_;
    c->reports = &reports;
    connections_.push_back(c);
    return std::make_unique<ScriptedChannel>(std::move(c));
}

}  // namespace plat
