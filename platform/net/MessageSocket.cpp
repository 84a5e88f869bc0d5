/*
 * Turns a connection's reports into listener calls made later on the loop. The driver's channel
 * reports to Impl, which changes its state at once and then posts the matching listener call. The
 * state moves only forward, from Connecting through Open to Closed, and reports that do not fit it
 * are dropped. Since state and listener calls are apart in time, state() can already say Closed
 * while the listener's closed call is still queued.
 */
#include "platform/net/MessageSocket.hpp"

#include <cctype>

#include "platform/core/Drivers.hpp"
#include "platform/core/Platform.hpp"
#include "platform/net/Http.hpp"

namespace plat {

bool isMessageSocketAddress(std::string_view url) {
    auto rest = [&](std::string_view scheme) -> std::string_view {
        if (url.size() <= scheme.size()) return {};
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return {};
        }
        return url.substr(scheme.size());
    };
    std::string_view after = rest("wss://");
    if (after.empty()) after = rest("ws://");
    if (after.empty()) return false;
    const char first = after.front();
    return first != '/' && first != '?' && first != '#' && first != ':' && first != '@';
}

struct MessageSocket::Impl : MessageChannel::Reports, std::enable_shared_from_this<Impl> {
    Impl(Platform& p, std::string address, Listener l)
        : platform(p), url(std::move(address)), listener(std::move(l)) {}

    // Reports reach the listener in the completion phase, unless the socket was closed from
    // this side (or destroyed) by then.
    template <class Fn>
    void deliver(Fn fn) {
        // The posted call holds only a weak reference, so a queued report does not keep a
        // destroyed socket's Impl alive. The lock below holds Impl for the length of the call, so
        // a listener may destroy its own socket from inside it.
        std::weak_ptr<Impl> self = weak_from_this();
        platform.loop().post([self, fn = std::move(fn)]() mutable {
            auto impl = self.lock();
            if (!impl || impl->silenced) return;
            fn(*impl);
        });
    }

    void opened() override {
        if (state != State::Connecting) return;
        state = State::Open;
        platform.console().trace(Trace::Net, "socket open " + maskCredentials(url));
        deliver([](Impl& impl) {
            if (impl.listener.opened) impl.listener.opened();
        });
    }
    void message(std::string_view text) override {
        if (state != State::Open) return;
        // The text is copied because the view need not outlive this call, while the listener runs
        // later.
        deliver([text = std::string(text)](Impl& impl) {
            if (impl.listener.message) impl.listener.message(text);
        });
    }
    void closed(int code, std::string_view reason) override {
        if (state == State::Closed) return;
        state = State::Closed;
        platform.console().trace(Trace::Net, "socket closed " + std::to_string(code) + " " +
                                                 std::string(reason) + " " + maskCredentials(url));
        deliver([code, reason = std::string(reason)](Impl& impl) {
            // The channel is released here and not in closed() itself, which the channel may be
            // calling at that moment.
            impl.channel.reset();
            if (impl.listener.closed) impl.listener.closed(code, reason);
        });
    }

    Platform& platform;
    std::string url;
    Listener listener;
    std::unique_ptr<MessageChannel> channel;
    State state = State::Connecting;
    bool silenced = false;  // closed from this side
};

MessageSocket::MessageSocket(Platform& platform, const std::string& url, Listener listener)
    : impl_(std::make_shared<Impl>(platform, url, std::move(listener))) {
    if (isMessageSocketAddress(url)) {
        impl_->channel = driver<MessageSocketDriver>().open(url, *impl_);
    }
    if (!impl_->channel) {
        // This only queues the listener's call, so nothing reaches the listener before the
        // constructor returns. It relies on make_shared having finished, since deliver() needs
        // weak_from_this().
        impl_->closed(kCannotOpen, isMessageSocketAddress(url)
                                       ? "this system has no message sockets"
                                       : "not a ws or wss address");
    } else {
        platform.console().trace(Trace::Net, "socket connecting " + maskCredentials(url));
    }
}

MessageSocket::~MessageSocket() {
    close();
}

bool MessageSocket::send(std::string_view text) {
    if (impl_->state != State::Open || !impl_->channel) return false;
    return impl_->channel->send(text);
}

void MessageSocket::close(int code, std::string_view reason) {
    // Set first, so reports already queued, or made while the channel closes, are dropped. A
    // second close finds no channel and changes nothing.
    impl_->silenced = true;
    if (impl_->state != State::Closed && impl_->channel) impl_->channel->close(code, reason);
    impl_->state = State::Closed;
    impl_->channel.reset();
}

MessageSocket::State MessageSocket::state() const {
    return impl_->state;
}

const std::string& MessageSocket::url() const {
    return impl_->url;
}

}  // namespace plat
