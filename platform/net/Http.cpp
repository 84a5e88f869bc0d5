/*
 * Runs HTTP transfers on one libcurl multi handle that is polled in the loop's input phase. A
 * request becomes a Transfer in a map keyed by id; libcurl's callbacks fill it, and finish()
 * either sends it on to a redirect target or turns it into a final event. Events are posted to the
 * loop, which looks the id up again before calling the listener, so cancelling amounts to erasing
 * the entry. A finished Transfer therefore stays in the map, without its curl handle, until its
 * final event is delivered.
 */
#include "platform/net/Http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "platform/core/Platform.hpp"

namespace plat {

namespace {

constexpr int kHeadlessWaitMs = 17;  // one frame period, rounded up
// The header lines of one answer; real ones are a few hundred bytes.
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;
constexpr const char* kAllowedProtocols = "http,https";

// libcurl's global state is process-wide; the first service sets it up, and it stays.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Other 3xx codes, such as 304, are left out and end as ordinary answers.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Scheme, host and port (the scheme's default when none is written), lower case; nothing
// for an address that does not parse.
std::optional<std::string> originOf(const std::string& url) {
    std::unique_ptr<CURLU, UrlFree> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string origin;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        if (curl_url_get(handle.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) {
            return std::nullopt;
        }
        origin += text;
        origin += '|';
        curl_free(text);
    }
    for (char& c : origin)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

}  // namespace

// Must be held by a shared_ptr: deliver() takes a weak reference to it, and without an owner that
// reference would be empty and events would be dropped.
struct Http::Impl : std::enable_shared_from_this<Http::Impl> {
    struct Transfer {
        HttpRequestId id = 0;
        // Null before the transfer is set up, after release(), and when the request failed to
        // start. runningCount() relies on this.
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string url;      // as asked for; events carry it
        std::string current;  // where the transfer goes now, after redirects
        std::string method;
        std::string body;
        std::string received;
        std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
        bool tooLarge = false;
        bool headersTooLarge = false;
        std::size_t headerBytes = 0;  // of every answer so far, redirects included
        int redirects = 0;
        std::optional<HttpFile> responseFile;
        bool progress = false;
        std::int64_t lastReported = -1;
        Listener listener;
        Impl* owner = nullptr;
    };

    explicit Impl(Platform& p) : platform(p) {
        initCurlOnce();
        multi = curl_multi_init();
    }
    ~Impl() {
        // Easy handles have to leave the multi handle before it is cleaned up. Listeners are not
        // told about transfers cut off here.
        for (auto& [id, transfer] : transfers)
            release(*transfer);
        curl_multi_cleanup(multi);
    }

    // Can be called twice, since both pointers are nulled. The header list goes last because the
    // easy handle points to it until it is cleaned up.
    void release(Transfer& transfer) {
        if (transfer.easy) {
            curl_multi_remove_handle(multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            transfer.easy = nullptr;
        }
        curl_slist_free_all(transfer.headers);
        transfer.headers = nullptr;
    }

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // Written as a subtraction so that a huge chunk cannot overflow a sum; it cannot wrap,
        // because received never grows past the limit. With a limit of 10 and 8 bytes held, a
        // chunk of 2 fits and a chunk of 3 ends the transfer.
        if (n > transfer->maxResponseBytes - transfer->received.size()) {
            transfer->tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        transfer->received.append(data, n);
        return n;
    }

    // Only counted: header lines without end must not hold a transfer open for ever.
    static size_t onHeader(char*, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        transfer->headerBytes += size * count;
        if (transfer->headerBytes > kMaxHeaderBytes) {
            transfer->headersTooLarge = true;
            return 0;
        }
        return size * count;
    }

    static int onProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t,
                          curl_off_t) {
        auto* transfer = static_cast<Transfer*>(user);
        // libcurl calls this often, even when nothing has moved, so only a changed, nonzero count
        // makes an event. Returning 0 lets the transfer go on.
        if (!transfer->progress || downNow == transfer->lastReported || downNow == 0) return 0;
        transfer->lastReported = downNow;
        HttpEvent event;
        event.phase = "progress";
        event.isFinal = false;
        event.url = transfer->url;
        event.bytesTransferred = downNow;
        event.bytesEstimated = downTotal;
        // Posted, not called directly: a listener may cancel its request, and an easy handle must
        // not be cleaned up inside its own callback.
        transfer->owner->deliver(transfer->id, std::move(event));
        return 0;
    }

    // Hands an event to the listener in the completion phase, unless the request has been
    // cancelled by then.
    void deliver(HttpRequestId id, HttpEvent event) {
        std::weak_ptr<Impl> self = weak_from_this();
        platform.loop().post([self, id, event = std::move(event)] {
            auto impl = self.lock();
            if (!impl) return;
            auto it = impl->transfers.find(id);
            if (it == impl->transfers.end()) return;
            // Copied because the entry, with its listener, may be gone before the call ends: a
            // final event erases it just below, and a listener may cancel its own request during a
            // progress event. Erasing first also means that a listener asking about its finished
            // request finds it no longer running.
            Listener listener = it->second->listener;
            if (event.isFinal) impl->transfers.erase(it);
            listener(event);
        });
    }

    void failLater(HttpRequestId id, const std::string& url, const std::string& message) {
        HttpEvent event;
        event.isError = true;
        event.url = url;
        event.errorMessage = message;
        deliver(id, std::move(event));
    }

    HttpRequestId start(const std::string& url, const std::string& method, const HttpParams& params,
                        Listener listener) {
        auto transfer = std::make_unique<Transfer>();
        Transfer& t = *transfer;
        t.id = nextId++;
        t.url = url;
        t.current = url;
        t.method = method;
        t.maxResponseBytes = params.maxResponseBytes;
        t.listener = std::move(listener);
        t.responseFile = params.responseFile;
        t.progress = params.progress;
        t.owner = this;
        // Entered in the map before anything can fail, because deliver() drops events whose id it
        // does not find. The reference t stays good, as only the pointer moves.
        transfers.emplace(t.id, std::move(transfer));

        // A body file takes precedence over params.body and is read whole into memory.
        if (params.bodyFile) {
            std::optional<std::string> content =
                platform.files().read(params.bodyFile->name, params.bodyFile->directory);
            if (!content) {
                failLater(t.id, url, "body file not found: " + params.bodyFile->name);
                return t.id;
            }
            t.body = std::move(*content);
        } else {
            t.body = params.body;
        }
        t.easy = curl_easy_init();
        if (!t.easy) {
            failLater(t.id, url, "cannot create a transfer");
            return t.id;
        }
        configure(t, method, params);
        curl_multi_add_handle(multi, t.easy);
        platform.console().trace(Trace::Net, "http " + method + " " + maskCredentials(url));
        return t.id;
    }

    void configure(Transfer& t, const std::string& method, const HttpParams& params) {
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        // Redirects are followed here, after the origin has been checked (see finish).
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        // Lets libcurl refuse an answer whose announced length is too large before reading the
        // body; onData() catches those that announce no length. The limit is capped because a
        // size_t above the signed maximum would turn negative in the cast.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::min<std::size_t>(
                             params.maxResponseBytes,
                             static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Seconds to whole milliseconds: 2.5 becomes 2500. libcurl takes 0 as no time limit.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(params.timeout * 1000.0));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        // Progress reporting is off by default in libcurl; without this onProgress() would not be
        // called.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        // Lets poll() get from a finished easy handle back to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        for (const auto& [name, value] : params.headers) {
            t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
        }
        // A body without a content type would be sent as a form; we send what we were given.
        if (!t.body.empty()) t.headers = curl_slist_append(t.headers, "Expect:");
        // An entry with nothing after the colon, like "Expect:", removes that header, so a large
        // body is sent without first waiting for a 100 answer.
        if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        if (method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (!t.body.empty() || method == "POST" || method == "PUT") {
            // The explicit size lets a body hold zero bytes, and makes a POST with an empty body
            // send length 0. libcurl does not copy the data, so t.body must stay unchanged until
            // the handle is released.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        }
        // Setting post fields turns the request into a POST, so other methods need their name put
        // back: PUT, DELETE and the like here, and a GET with a body below. This changes only the
        // word sent, not how libcurl handles the exchange.
        if (method != "GET" && method != "POST" && method != "HEAD") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "GET" && !t.body.empty()) {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
        }
    }

    void poll() {
        // Also spares the headless backend its wait when the entries left are only waiting for
        // their events to be delivered.
        if (runningCount() == 0) return;
        if (platform.backend().headless())
            curl_multi_poll(multi, nullptr, 0, kHeadlessWaitMs, nullptr);
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            // The result is passed by value because finish() takes the handle off the multi
            // handle, after which the message is no longer valid.
            if (t) finish(*t, message->data.result);
        }
    }

    // Why a redirect to `target` is not followed; empty when it is.
    std::string refusal(const Transfer& t, const std::string& target) const {
        if (t.method != "GET" && t.method != "HEAD") {
            return "redirect not followed for " + t.method;
        }
        // With a limit of 5, the fifth redirect is still followed and the sixth is refused.
        if (t.redirects >= kMaxRedirects) return "too many redirects";
        const std::optional<std::string> from = originOf(t.current), to = originOf(target);
        if (!from || !to || *from != *to) {
            // Masked before it is shortened, so the cut cannot split the user name and password
            // before they are recognised.
            return "redirect to another scheme, host or port refused: " +
                   maskCredentials(target).substr(0, 200);
        }
        return {};
    }

    // Sends the transfer on to the redirect's target; the answer so far is dropped.
    void follow(Transfer& t, const std::string& target) {
        // A finished easy handle starts again only when it is removed and added anew. Its options
        // stay set, so only the address changes.
        curl_multi_remove_handle(multi, t.easy);
        ++t.redirects;
        t.current = target;
        // The body limit applies afresh to the next answer, while headerBytes is kept, so the
        // header limit covers the whole chain.
        t.received.clear();
        t.lastReported = -1;
        curl_easy_setopt(t.easy, CURLOPT_URL, t.current.c_str());
        curl_multi_add_handle(multi, t.easy);
        platform.console().trace(Trace::Net, "http redirected to " + maskCredentials(target));
    }

    void finish(Transfer& t, CURLcode result) {
        HttpEvent event;
        event.url = t.url;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        event.status = static_cast<int>(status);
        if (result == CURLE_OK && isRedirect(status)) {
            char* location = nullptr;
            // With automatic following off, this is the absolute address libcurl would have gone
            // to. It is null when the answer names no location, and the answer is then delivered
            // like any other.
            curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
            if (location) {
                // Copied because the text belongs to the easy handle, which follow() reuses.
                const std::string target = location;
                const std::string why = refusal(t, target);
                if (why.empty()) return follow(t, target);
                event.isError = true;
                event.errorMessage = why;
            }
        }
        // Taken before the body is cleared or moved away, so a failed event still tells how much
        // arrived.
        event.bytesTransferred = static_cast<std::int64_t>(t.received.size());
        event.bytesEstimated = event.bytesTransferred;
        // The order matters: a body or header limit that was hit also shows up as a libcurl error,
        // so the specific causes are checked before the general message. An HTTP status such as
        // 404 is not an error here; its body is delivered, or written to the response file, as for
        // 200.
        if (event.isError) {
            t.received.clear();
        } else if (t.headersTooLarge) {
            event.isError = true;
            event.errorMessage =
                "answer headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
            t.received.clear();
        } else if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            event.isError = true;
            event.errorMessage =
                "answer larger than " + std::to_string(t.maxResponseBytes) + " bytes";
            t.received.clear();
        } else if (result != CURLE_OK) {
            event.isError = true;
            event.errorMessage = curl_easy_strerror(result);
        } else if (t.responseFile) {
            FileResult written =
                platform.files().write(t.responseFile->name, t.responseFile->directory, t.received);
            event.isError = !written.ok;
            event.errorMessage = written.message;
            event.response = t.responseFile->name;
        } else {
            event.response = std::move(t.received);
        }
        platform.console().trace(
            Trace::Net, "http " + maskCredentials(t.url) + " -> " +
                            (event.isError ? event.errorMessage : std::to_string(event.status)));
        // Ends the network side at once, while the entry stays so that deliver() can find the
        // listener.
        release(t);
        deliver(t.id, std::move(event));
    }

    // Also works on a request that has finished but whose final event is still queued: it returns
    // true and the event is dropped.
    bool cancel(HttpRequestId id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return false;
        release(*it->second);
        transfers.erase(it);
        return true;
    }

    std::size_t runningCount() const {
        return static_cast<std::size_t>(std::count_if(
            transfers.begin(), transfers.end(), [](const auto& t) { return t.second->easy; }));
    }

    Platform& platform;
    CURLM* multi = nullptr;
    HttpRequestId nextId = 1;
    // Held by pointer because libcurl keeps the raw address of each Transfer for its callbacks.
    std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> transfers;
    ListenerId service = 0;
};

Http::Http(Platform& platform) : impl_(std::make_shared<Impl>(platform)) {
    // A weak reference, so the phase service does not keep Impl alive; events still queued when
    // Http goes away find it gone and do nothing.
    std::weak_ptr<Impl> weak = impl_;
    impl_->service = platform.loop().addPhaseService(FramePhase::Input, [weak](const FrameEvent&) {
        if (auto impl = weak.lock()) impl->poll();
    });
}

Http::~Http() {
    impl_->platform.loop().removePhaseService(impl_->service);
}

HttpRequestId Http::request(const std::string& url, const std::string& method,
                            const HttpParams& params, Listener listener) {
    return impl_->start(url, method, params, std::move(listener));
}

bool Http::cancel(HttpRequestId id) {
    return impl_->cancel(id);
}

std::size_t Http::running() const {
    // Counts requests whose final event has not been delivered yet, unlike runningCount(), which
    // counts only those with a curl handle.
    return impl_->transfers.size();
}

}  // namespace plat
