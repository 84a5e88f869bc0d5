// HTTP on the desktop: libcurl's multi interface, moved on by the book once a frame, never
// blocking (headless, a frame with transfers in flight waits up to one frame period for the
// network). TLS peers and host names are always verified, only http and https are spoken, and
// libcurl follows no redirect: it reports each one, and the book decides.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "platform/backends/desktop/DesktopDriverSet.hpp"
#include "platform/net/HttpTransport.hpp"

namespace plat::desktop {

namespace {

constexpr int kHeadlessWaitMs = 17;  // one frame period, rounded up
constexpr const char* kAllowedProtocols = "http,https";

// libcurl's global state is process-wide; the first transport sets it up, and it stays.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Other 3xx codes, such as 304, do not count: finish() hands them over as ordinary answers, with
// their body and no location.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Lets a unique_ptr own the URL handle, so each early return in origin() frees it.
struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// A transfer stays in transfers_ from start() until finish() or cancel() removes it. The network
// moves only in poll(), where libcurl calls the static callbacks below, and finish() reports each
// outcome.
class CurlTransport : public HttpTransport {
  public:
    explicit CurlTransport(Reports& reports) : reports_(reports) {
        initCurlOnce();
        multi_ = curl_multi_init();
    }
    ~CurlTransport() override {
        // libcurl wants easy handles taken out of the multi handle and cleaned up before the multi
        // handle itself goes.
        for (auto& [id, transfer] : transfers_)
            release(*transfer);
        curl_multi_cleanup(multi_);
    }
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    std::optional<std::string> start(HttpOutgoing request) override {
        // On the heap because configure() gives libcurl the address of this object and of its
        // body; moving the unique_ptr into the map leaves both where they are.
        auto transfer = std::make_unique<Transfer>();
        Transfer& t = *transfer;
        t.id = request.id;
        t.body = std::move(request.body);
        t.maxResponseBytes = request.maxResponseBytes;
        t.maxHeaderBytes = request.maxHeaderBytes;
        t.progress = request.progress;
        t.owner = this;
        t.easy = curl_easy_init();
        // A returned text means the transfer never began, so no finished() report follows; nullopt
        // means it is under way.
        if (!t.easy) return std::string("cannot create a transfer");
        configure(t, request);
        curl_multi_add_handle(multi_, t.easy);
        transfers_.emplace(t.id, std::move(transfer));
        return std::nullopt;
    }

    // Meant to be called inside finished(), while the transfer is still in the map. The easy
    // handle is reused, so method, headers, body and limits carry over to the new address; an
    // unknown id does nothing.
    void redirect(HttpRequestId id, const std::string& target) override {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) return;
        Transfer& t = *it->second;
        // libcurl starts a finished handle again only after it has been removed and added anew.
        curl_multi_remove_handle(multi_, t.easy);
        t.redirected = true;
        t.url = target;
        // The redirect's own body must neither count against the limit nor end up in front of the
        // final one.
        t.received.clear();
        t.lastReported = -1;
        curl_easy_setopt(t.easy, CURLOPT_URL, t.url.c_str());
        curl_multi_add_handle(multi_, t.easy);
    }

    // Sends no report. An id that has already finished is no longer in the map, so cancelling it
    // is harmless.
    void cancel(HttpRequestId id) override {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) return;
        release(*it->second);
        transfers_.erase(it);
    }

    void poll(bool headless) override {
        if (transfers_.empty()) return;
        // Returns early when there is network activity, so the full period passes only when
        // nothing happens.
        if (headless) curl_multi_poll(multi_, nullptr, 0, kHeadlessWaitMs, nullptr);
        int stillRunning = 0;
        curl_multi_perform(multi_, &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            // Brings back the Transfer pointer that configure() stored with CURLOPT_PRIVATE.
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            // The result is passed by value because finish() may remove the handle, after which
            // the message is no longer valid.
            if (t) finish(*t, message->data.result);
        }
    }

    // Scheme, host and port (the scheme's default when none is written), lower case.
    std::optional<std::string> origin(const std::string& url) override {
        std::unique_ptr<CURLU, UrlFree> handle(curl_url());
        // Without a scheme the URL is refused, as no flag allows libcurl to guess one.
        if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
            return std::nullopt;
        }
        std::string origin;
        for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
            char* text = nullptr;
            // The flag fills in an unwritten port: https with host Book.Test gives
            // "https|book.test|443|", the same as when port 443 is written out, so two origins
            // compare as plain strings.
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

  private:
    struct Transfer {
        HttpRequestId id = 0;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string url;  // where the transfer goes now
        std::string body;
        std::string received;
        std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
        std::size_t maxHeaderBytes = 0;
        bool tooLarge = false;
        bool headersTooLarge = false;
        std::size_t headerBytes = 0;  // of every answer so far, redirects included
        bool progress = false;
        bool redirected = false;  // asked inside its final report to go on
        std::int64_t lastReported = -1;
        CurlTransport* owner = nullptr;
    };

    // Leaves the map entry to the caller. The header list goes last, since libcurl uses it without
    // copying; the nulled pointers make a second call harmless.
    void release(Transfer& transfer) {
        if (transfer.easy) {
            curl_multi_remove_handle(multi_, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            transfer.easy = nullptr;
        }
        curl_slist_free_all(transfer.headers);
        transfer.headers = nullptr;
    }

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // Subtracting avoids the overflow that adding could cause, and cannot wrap because
        // received never passes the limit. With a limit of 1000 and 900 received, 100 more bytes
        // fit and 101 end the transfer.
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
        if (transfer->headerBytes > transfer->maxHeaderBytes) {
            transfer->headersTooLarge = true;
            // A count other than the one given makes libcurl stop with a write error; the flag
            // lets finish() name the real cause.
            return 0;
        }
        return size * count;
    }

    // libcurl calls this often, even when nothing has arrived, so only a changed, non-zero count
    // is reported. Returning 0 lets the transfer go on.
    static int onProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t,
                          curl_off_t) {
        auto* transfer = static_cast<Transfer*>(user);
        if (!transfer->progress || downNow == transfer->lastReported || downNow == 0) return 0;
        transfer->lastReported = downNow;
        transfer->owner->reports_.progress(transfer->id, downNow, downTotal);
        return 0;
    }

    void configure(Transfer& t, const HttpOutgoing& request) {
        CURL* e = t.easy;
        const std::string& method = request.method;
        t.url = request.url;
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        // Redirects are the book's to follow, after it has checked the origin.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        // Stops early when the announced length is too big; onData() catches answers that announce
        // none. The clamp keeps a huge limit from turning negative in curl_off_t.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::min<std::size_t>(
                             request.maxResponseBytes,
                             static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps libcurl from using signals for timeouts, which would affect the whole process.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // The timeout comes in seconds: 2.5 becomes 2500 ms.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout * 1000.0));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransport::onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransport::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        // Progress callbacks are off by default; without this onProgress() would not be called.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CurlTransport::onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        for (const auto& [name, value] : request.headers) {
            t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
        }
        // A body without a content type would be sent as a form; we send what we were given.
        if (!t.body.empty()) t.headers = curl_slist_append(t.headers, "Expect:");
        // The list is not copied, so it has to live in the Transfer until release(). "Expect:"
        // with no value removes that header, which spares a large body the wait for a 100 answer.
        if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        // Without NOBODY libcurl would wait for a body that a HEAD answer does not have. HEAD
        // comes first, so a body given with it is not sent.
        if (method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (!t.body.empty() || method == "POST" || method == "PUT") {
            // The explicit size lets a body contain zero bytes. POSTFIELDS keeps only the pointer,
            // so t.body must stay unchanged while the transfer may still run, redirects included.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        }
        // CUSTOMREQUEST changes only the method's name: PUT goes out as a POST renamed, DELETE
        // without a body as a GET renamed. A GET with a body needs its name put back, since
        // POSTFIELDS made it a POST.
        if (method != "GET" && method != "POST" && method != "HEAD") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "GET" && !t.body.empty()) {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
        }
    }

    void finish(Transfer& t, CURLcode result) {
        HttpIncoming answer;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
        answer.received = static_cast<std::int64_t>(t.received.size());
        if (result == CURLE_OK && isRedirect(status)) {
            char* location = nullptr;
            // libcurl resolves a relative Location against the current URL. The text belongs to
            // the easy handle, hence the copy.
            curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
            if (location) answer.location = std::string(location);
        }
        // The flags are checked before the result because a stop from onData() or onHeader()
        // arrives as a mere write error.
        if (t.headersTooLarge) {
            answer.failure = HttpIncoming::Failure::HeadersTooLarge;
        } else if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            answer.failure = HttpIncoming::Failure::TooLarge;
        } else if (result != CURLE_OK) {
            answer.failure = HttpIncoming::Failure::Transport;
            answer.error = curl_easy_strerror(result);
        } else {
            answer.body = std::move(t.received);
        }
        // Copied because the receiver may cancel this transfer inside finished(), which destroys
        // t; from there on it is looked up again by id.
        const HttpRequestId id = t.id;
        // Cleared before the report, so that a redirect() from an earlier hop does not keep this
        // one alive.
        t.redirected = false;
        reports_.finished(id, std::move(answer));
        auto it = transfers_.find(id);
        if (it == transfers_.end() || it->second->redirected) return;
        release(*it->second);
        transfers_.erase(it);
    }

    // Held by reference, so it must outlive the transport.
    Reports& reports_;
    CURLM* multi_ = nullptr;
    std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
};

class Curl : public HttpDriver {
  public:
    std::unique_ptr<HttpTransport> open(HttpTransport::Reports& reports) override {
        return std::make_unique<CurlTransport>(reports);
    }
};

}  // namespace

HttpDriver& http() {
    static Curl curl;
    return curl;
}

}  // namespace plat::desktop
