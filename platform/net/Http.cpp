// The transfer book that every transport shares (HttpTransport.hpp).
#include "platform/net/Http.hpp"

#include <unordered_map>

#include "platform/core/Drivers.hpp"
#include "platform/core/Platform.hpp"
#include "platform/net/HttpTransport.hpp"

namespace plat {

namespace {

// The header lines of one exchange; real ones are a few hundred bytes.
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;
constexpr std::size_t kShownTargetLength = 200;  // of a refused redirect's address

}  // namespace

// Keeps one entry for each request, from start() until its final event reaches the listener or
// cancel() removes it. The transport reports back through progress() and finished(), and deliver()
// postpones what they say to the loop. It is held by shared pointer so that postponed work can
// hold a weak one.
struct Http::Impl : HttpTransport::Reports, std::enable_shared_from_this<Http::Impl> {
    struct Transfer {
        std::string url;      // as asked for; events carry it
        std::string current;  // where the exchange goes now, after redirects
        std::string method;
        std::optional<HttpFile> responseFile;
        std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
        int redirects = 0;
        // False before the transport accepts the request and again once it has finished; the entry
        // may then still wait for its final event.
        bool running = false;  // the transport carries it
        Listener listener;
    };

    explicit Impl(Platform& p) : platform(p), transport(driver<HttpDriver>().open(*this)) {}

    // Hands an event to the listener in the completion phase, unless the request has been
    // cancelled by then.
    void deliver(HttpRequestId id, HttpEvent event) {
        // A queued event does not keep the book alive. If the Http is gone when its turn comes,
        // the event is dropped.
        std::weak_ptr<Impl> self = weak_from_this();
        platform.loop().post([self, id, event = std::move(event)] {
            auto impl = self.lock();
            if (!impl) return;
            auto it = impl->transfers.find(id);
            if (it == impl->transfers.end()) return;
            // Copied because the entry may vanish during the call: it is erased just below for a
            // final event, and a listener may cancel its own request.
            Listener listener = it->second.listener;
            // Erased before the call, so inside the listener running() no longer counts this
            // request and cancel() returns false for it.
            if (event.isFinal) impl->transfers.erase(it);
            listener(event);
        });
    }

    // Reports a failure found inside start() through the loop, so the caller has the id before its
    // listener hears of it.
    void failLater(HttpRequestId id, const std::string& url, const std::string& message) {
        HttpEvent event;
        event.isError = true;
        event.url = url;
        event.errorMessage = message;
        deliver(id, std::move(event));
    }

    HttpRequestId start(const std::string& url, const std::string& method, const HttpParams& params,
                        Listener listener) {
        // Ids count up and are not reused, so a late report for a cancelled request cannot reach a
        // newer one.
        const HttpRequestId id = nextId++;
        // The entry must exist before the first possible failure, since deliver() looks up the
        // listener by id. The reference stays valid when the map grows, but not after an erase.
        Transfer& t = transfers[id];
        t.url = url;
        t.current = url;
        t.method = method;
        t.maxResponseBytes = params.maxResponseBytes;
        t.listener = std::move(listener);
        t.responseFile = params.responseFile;

        HttpOutgoing out;
        out.id = id;
        out.method = method;
        out.url = url;
        out.headers = params.headers;
        out.timeout = params.timeout;
        out.progress = params.progress;
        out.maxResponseBytes = params.maxResponseBytes;
        out.maxHeaderBytes = kMaxHeaderBytes;
        // The same two methods for which refusal() lets a redirect through.
        out.followWithinOrigin = method == "GET" || method == "HEAD";
        // A body file is read whole into memory and takes precedence over params.body.
        if (params.bodyFile) {
            std::optional<std::string> content =
                platform.files().read(params.bodyFile->name, params.bodyFile->directory);
            if (!content) {
                failLater(id, url, "body file not found: " + params.bodyFile->name);
                return id;
            }
            out.body = std::move(*content);
        } else {
            out.body = params.body;
        }
        // A returned string is the reason for refusing; none means the transport took the request.
        // After a refusal `running` stays false, so cancel() does not bother the transport with
        // it.
        if (std::optional<std::string> refused = transport->start(std::move(out))) {
            failLater(id, url, *refused);
            return id;
        }
        t.running = true;
        platform.console().trace(Trace::Net, "http " + method + " " + maskCredentials(url));
        return id;
    }

    void progress(HttpRequestId id, std::int64_t received, std::int64_t total) override {
        auto it = transfers.find(id);
        // Drops reports for requests that were cancelled or have already finished.
        if (it == transfers.end() || !it->second.running) return;
        HttpEvent event;
        event.phase = "progress";
        // Keeps the entry in the book when this event is delivered.
        event.isFinal = false;
        event.url = it->second.url;
        event.bytesTransferred = received;
        event.bytesEstimated = total;
        deliver(id, std::move(event));
    }

    // Why a redirect to `target` is not followed; empty when it is.
    std::string refusal(const Transfer& t, const std::string& target) {
        if (t.method != "GET" && t.method != "HEAD") {
            return "redirect not followed for " + t.method;
        }
        // `redirects` counts those already followed, so exactly kMaxRedirects are followed and the
        // next one is refused.
        if (t.redirects >= kMaxRedirects) return "too many redirects";
        const std::optional<std::string> from = transport->origin(t.current),
                                         to = transport->origin(target);
        // Compared with the current address. As each step must keep the origin, the whole chain
        // stays at that of the first request. An address whose origin cannot be told is refused as
        // well.
        if (!from || !to || *from != *to) {
            return "redirect to another scheme, host or port refused: " +
                   maskCredentials(target).substr(0, kShownTargetLength);
        }
        return {};
    }

    // Runs once for each exchange, so several times for a redirected request. It either sends the
    // request on or builds the final event; the first matching case of the chain below decides
    // what that event says.
    void finished(HttpRequestId id, HttpIncoming answer) override {
        auto it = transfers.find(id);
        if (it == transfers.end() || !it->second.running) return;
        Transfer& t = it->second;
        HttpEvent event;
        event.url = t.url;
        // The status alone makes no error: a 404 that arrived whole is delivered with its body and
        // isError unset by this function.
        event.status = answer.status;
        if (answer.failure == HttpIncoming::Failure::None && answer.location) {
            const std::string why = refusal(t, *answer.location);
            if (why.empty()) {
                // `running` stays true on this path, so the report of the next exchange is
                // accepted under the same id.
                ++t.redirects;
                t.current = *answer.location;
                transport->redirect(id, t.current);
                platform.console().trace(Trace::Net,
                                         "http redirected to " + maskCredentials(t.current));
                return;
            }
            event.isError = true;
            event.errorMessage = why;
        }
        // The transport is done with this id: further reports are ignored and cancel() only
        // removes the entry.
        t.running = false;
        event.bytesTransferred = answer.received;
        event.bytesEstimated = event.bytesTransferred;
        if (event.isError) {
            // A refused redirect: its own body is no answer.
        } else if (answer.failure == HttpIncoming::Failure::HeadersTooLarge) {
            event.isError = true;
            event.errorMessage =
                "answer headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
        } else if (answer.failure == HttpIncoming::Failure::TooLarge) {
            event.isError = true;
            event.errorMessage =
                "answer larger than " + std::to_string(t.maxResponseBytes) + " bytes";
        } else if (answer.failure == HttpIncoming::Failure::Transport) {
            event.isError = true;
            event.errorMessage = answer.error;
        } else if (answer.body.size() > t.maxResponseBytes) {
            // A transport that cannot stop the wire in time still delivers no more.
            event.isError = true;
            event.errorMessage =
                "answer larger than " + std::to_string(t.maxResponseBytes) + " bytes";
            // Nothing of the oversized body is passed on, so the counts say 0 instead of what was
            // received.
            event.bytesTransferred = event.bytesEstimated = 0;
        } else if (t.responseFile) {
            // The response then names the file instead of holding the content. A failed write
            // makes the event an error, though status and file name stay set.
            FileResult written = platform.files().write(t.responseFile->name,
                                                        t.responseFile->directory, answer.body);
            event.isError = !written.ok;
            event.errorMessage = written.message;
            event.response = t.responseFile->name;
        } else {
            event.response = std::move(answer.body);
        }
        platform.console().trace(
            Trace::Net, "http " + maskCredentials(t.url) + " -> " +
                            (event.isError ? event.errorMessage : std::to_string(event.status)));
        deliver(id, std::move(event));
    }

    // Events already queued for the id find no entry and are dropped, so the listener hears
    // nothing more. Returns false for an unknown id or one whose final event has been handed over.
    bool cancel(HttpRequestId id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return false;
        if (it->second.running) transport->cancel(id);
        transfers.erase(it);
        return true;
    }

    Platform& platform;
    std::unordered_map<HttpRequestId, Transfer> transfers;
    HttpRequestId nextId = 1;
    ListenerId service = 0;
    // Last, so that it goes first: a transport ends its exchanges before the book does.
    std::unique_ptr<HttpTransport> transport;
};

Http::Http(Platform& platform) : impl_(std::make_shared<Impl>(platform)) {
    std::weak_ptr<Impl> weak = impl_;
    // Registered only after the Impl is complete and shared. The service holds a weak pointer, so
    // it does not prolong the book's life, and it leaves the transport alone while the book is
    // empty.
    impl_->service = platform.loop().addPhaseService(FramePhase::Input, [weak](const FrameEvent&) {
        auto impl = weak.lock();
        if (impl && !impl->transfers.empty())
            impl->transport->poll(impl->platform.backend().headless());
    });
}

Http::~Http() {
    // Taken out while the Impl, and with it the reference to the platform, still exists; impl_ is
    // released afterwards.
    impl_->platform.loop().removePhaseService(impl_->service);
}

HttpRequestId Http::request(const std::string& url, const std::string& method,
                            const HttpParams& params, Listener listener) {
    return impl_->start(url, method, params, std::move(listener));
}

bool Http::cancel(HttpRequestId id) {
    return impl_->cancel(id);
}

// Includes requests that have failed or finished but whose final event is still queued.
std::size_t Http::running() const {
    return impl_->transfers.size();
}

}  // namespace plat
