// HTTP in the browser, on fetch: the page starts each request and reports its end through
// cpr_http_done (HOST.md, "HTTP"); the answer is handed to the listener in the loop's
// completion phase, as the desktop does. Only http and https addresses are requested at all.
// The desktop's bounds hold as far as fetch lets them: the page stops reading an answer
// beyond its byte limit (and a longer one is refused here too), follows redirects only for
// GET and HEAD and only within the origin, and refuses every other redirect; the browser,
// not this file, counts the redirects (it allows 20, the desktop 5).
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/core/Platform.hpp"
#include "platform/net/Http.hpp"

namespace plat {

namespace {

// clang-format off
EM_JS(void, hostHttpStart, (double id, const char* method, const char* url, const char* headers,
                            const char* body, int bodyLength, double timeoutMs, int progress,
                            double maxBytes, int follow), {
    cprHost.httpStart(id, UTF8ToString(method), UTF8ToString(url), UTF8ToString(headers), body,
                      bodyLength, timeoutMs, !!progress, maxBytes, !!follow);
});
// Ids cross to the page as doubles, JavaScript's number type, which holds whole numbers exactly up
// to 2^53; the exports at the end of the file turn them back.
EM_JS(void, hostHttpCancel, (double id), {
    cprHost.httpCancel(id);
});
// clang-format on

bool allowedAddress(const std::string& url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// An array of [name, value] pairs rather than an object keeps the order of params.headers. Bytes
// that are not valid UTF-8 are replaced when dumping; the library's strict default would throw
// instead.
std::string headersJson(const HttpParams& params) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, value] : params.headers)
        list.push_back({name, value});
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One counter for all Http services of the page, so an id belongs to a single service and
// Reports::owning can find that service from the id alone.
HttpRequestId nextRequestId = 1;

// What the page's reports reach: every HTTP service of the page.
class Reports {
  public:
    virtual ~Reports() = default;
    virtual bool has(HttpRequestId id) const = 0;
    virtual void progress(HttpRequestId id, double received, double total) = 0;
    virtual void done(HttpRequestId id, int status, std::string body, const char* error) = 0;

    // Raw pointers, not owned here: Impl adds itself in its constructor and takes itself out in
    // its destructor. The list is made on first use, so it exists before a service registers.
    static std::vector<Reports*>& live() {
        static std::vector<Reports*> all;
        return all;
    }
    // Null when the request was cancelled, its final event was delivered or its service is gone;
    // the exports then drop the report.
    static Reports* owning(HttpRequestId id) {
        for (Reports* r : live()) {
            if (r->has(id)) return r;
        }
        return nullptr;
    }
};

}  // namespace

// start() files a Transfer, the page's reports find it through Reports, and deliver() hands events
// to the listener from the loop. It must be owned by a shared_ptr, since deliver() takes
// weak_from_this().
struct Http::Impl : Reports, std::enable_shared_from_this<Http::Impl> {
    struct Transfer {
        HttpRequestId id = 0;
        std::string url;
        std::optional<HttpFile> responseFile;
        std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
        bool running = false;
        Listener listener;
    };

    explicit Impl(Platform& p) : platform(p) { live().push_back(this); }
    ~Impl() override {
        for (auto& [id, transfer] : transfers) {
            if (transfer.running) hostHttpCancel(static_cast<double>(id));
        }
        std::erase(live(), static_cast<Reports*>(this));
    }

    bool has(HttpRequestId id) const override { return transfers.count(id) != 0; }

    // The request is looked up again when the posted task runs, so an event queued before cancel()
    // or before the service's end reaches no one. The locked pointer keeps Impl alive even if the
    // listener destroys the Http object.
    void deliver(HttpRequestId id, HttpEvent event) {
        std::weak_ptr<Impl> self = weak_from_this();
        platform.loop().post([self, id, event = std::move(event)] {
            auto impl = self.lock();
            if (!impl) return;
            auto it = impl->transfers.find(id);
            if (it == impl->transfers.end()) return;
            // Copied, because the erase below destroys the stored one, and a listener may cancel
            // its own request during a progress event.
            Listener listener = it->second.listener;
            if (event.isFinal) impl->transfers.erase(it);
            listener(event);
        });
    }

    // Failures found inside start() go through the loop too, so the caller holds the id before its
    // listener hears of them.
    void failLater(HttpRequestId id, const std::string& url, const std::string& message) {
        HttpEvent event;
        event.isError = true;
        event.url = url;
        event.errorMessage = message;
        deliver(id, std::move(event));
    }

    // The entry is stored before the checks because deliver() drops events whose id is not in the
    // map. A request that fails here therefore still gets an id and counts in running() until its
    // error is delivered.
    HttpRequestId start(const std::string& url, const std::string& method, const HttpParams& params,
                        Listener listener) {
        Transfer t;
        t.id = nextRequestId++;
        t.url = url;
        t.listener = std::move(listener);
        t.responseFile = params.responseFile;
        t.maxResponseBytes = params.maxResponseBytes;
        HttpRequestId id = t.id;
        transfers.emplace(id, std::move(t));
        std::string body = params.body;
        if (params.bodyFile) {
            std::optional<std::string> content =
                platform.files().read(params.bodyFile->name, params.bodyFile->directory);
            if (!content) {
                failLater(id, url, "body file not found: " + params.bodyFile->name);
                return id;
            }
            body = std::move(*content);
        }
        if (!allowedAddress(url)) {
            failLater(id, url, "Unsupported protocol");
            return id;
        }
        // Set before the call, since progress() and done() ignore a request that is not running.
        transfers[id].running = true;
        bool follow = method == "GET" || method == "HEAD";
        // The timeout goes from seconds to milliseconds, 30 becoming 30000. body is a local, so
        // the page has to take its bytes before the call returns; the length goes along because a
        // body may hold NUL bytes.
        hostHttpStart(static_cast<double>(id), method.c_str(), url.c_str(),
                      headersJson(params).c_str(), body.data(), static_cast<int>(body.size()),
                      params.timeout * 1000.0, params.progress ? 1 : 0,
                      static_cast<double>(params.maxResponseBytes), follow ? 1 : 0);
        platform.console().trace(Trace::Net, "http " + method + " " + maskCredentials(url));
        return id;
    }

    void progress(HttpRequestId id, double received, double total) override {
        auto it = transfers.find(id);
        if (it == transfers.end() || !it->second.running) return;
        HttpEvent event;
        event.phase = "progress";
        event.isFinal = false;
        event.url = it->second.url;
        event.bytesTransferred = static_cast<std::int64_t>(received);
        event.bytesEstimated = static_cast<std::int64_t>(total);
        deliver(id, std::move(event));
    }

    // Clearing running first makes a second report for the same id do nothing; the entry itself
    // stays until deliver()'s task erases it. An HTTP status alone is not turned into an error: a
    // 404 without an error text takes the same path as a 200.
    void done(HttpRequestId id, int status, std::string body, const char* error) override {
        auto it = transfers.find(id);
        if (it == transfers.end() || !it->second.running) return;
        Transfer& t = it->second;
        t.running = false;
        HttpEvent event;
        event.url = t.url;
        event.status = status;
        event.bytesTransferred = static_cast<std::int64_t>(body.size());
        event.bytesEstimated = event.bytesTransferred;
        if (error) {
            event.isError = true;
            event.errorMessage = *error ? error : "the request failed";
        } else if (body.size() > t.maxResponseBytes) {
            // The limit itself is still allowed: with 1000, a body of 1001 bytes is the first to
            // be refused.
            event.isError = true;
            event.errorMessage =
                "answer larger than " + std::to_string(t.maxResponseBytes) + " bytes";
            event.bytesTransferred = event.bytesEstimated = 0;
        } else if (t.responseFile) {
            // The listener gets the file's name instead of the content, and a failed write turns a
            // finished request into an error.
            FileResult written =
                platform.files().write(t.responseFile->name, t.responseFile->directory, body);
            event.isError = !written.ok;
            event.errorMessage = written.message;
            event.response = t.responseFile->name;
        } else {
            event.response = std::move(body);
        }
        platform.console().trace(
            Trace::Net, "http " + maskCredentials(t.url) + " -> " +
                            (event.isError ? event.errorMessage : std::to_string(event.status)));
        deliver(id, std::move(event));
    }

    // No event follows a cancel that answers true, because queued tasks no longer find the entry.
    // Only a running request needs the page told.
    bool cancel(HttpRequestId id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return false;
        if (it->second.running) hostHttpCancel(static_cast<double>(id));
        transfers.erase(it);
        return true;
    }

    Platform& platform;
    std::unordered_map<HttpRequestId, Transfer> transfers;
};

Http::Http(Platform& platform) : impl_(std::make_shared<Impl>(platform)) {}

Http::~Http() = default;

HttpRequestId Http::request(const std::string& url, const std::string& method,
                            const HttpParams& params, Listener listener) {
    return impl_->start(url, method, params, std::move(listener));
}

bool Http::cancel(HttpRequestId id) {
    return impl_->cancel(id);
}

std::size_t Http::running() const {
    return impl_->transfers.size();
}

}  // namespace plat

// The page's reports (HOST.md, "The exports"). Bytes handed in were allocated with
// cpr_alloc and are freed here.
extern "C" {

EMSCRIPTEN_KEEPALIVE void cpr_http_progress(double id, double received, double total) {
    auto request = static_cast<plat::HttpRequestId>(id);
    if (auto* impl = plat::Reports::owning(request)) impl->progress(request, received, total);
}

EMSCRIPTEN_KEEPALIVE void cpr_http_done(double id, int status, char* body, int bodyLength,
                                        char* error) {
    auto request = static_cast<plat::HttpRequestId>(id);
    std::string bytes = body && bodyLength > 0 ? std::string(body, bodyLength) : std::string();
    if (auto* impl = plat::Reports::owning(request))
        impl->done(request, status, std::move(bytes), error);
    // error is read inside done(), so both are freed only after it. free() accepts null, and the
    // bytes of a report without an owner are freed as well.
    std::free(body);
    std::free(error);
}

}  // extern "C"
