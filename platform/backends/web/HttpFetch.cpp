// HTTP in the browser, on fetch: the page starts each exchange and reports its end through
// cpr_http_done (HOST.md, "HTTP"). Only http and https addresses are requested at all. The
// desktop's bounds hold as far as fetch lets them: the page stops reading an answer beyond its
// byte limit (the book refuses a longer one too), follows redirects only for GET and HEAD and
// only within the origin, and refuses every other redirect; the browser, not the book, counts
// the redirects (it allows 20, the desktop 5), so no redirect ever reaches the book.
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/net/HttpTransport.hpp"

namespace plat::web {

namespace {

// clang-format off
EM_JS(void, hostHttpStart, (double id, const char* method, const char* url, const char* headers,
                            const char* body, int bodyLength, double timeoutMs, int progress,
                            double maxBytes, int follow), {
    cprHost.httpStart(id, UTF8ToString(method), UTF8ToString(url), UTF8ToString(headers), body,
                      bodyLength, timeoutMs, !!progress, maxBytes, !!follow);
});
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

std::string headersJson(const HttpOutgoing& request) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, value] : request.headers)
        list.push_back({name, value});
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The page's ids are one sequence for every transport of the page, so that its reports find
// their way back.
double nextPageId = 1;

class FetchTransport : public HttpTransport {
  public:
    explicit FetchTransport(Reports& reports) : reports_(reports) { live().push_back(this); }
    ~FetchTransport() override {
        for (const auto& [page, id] : running_)
            hostHttpCancel(page);
        std::erase(live(), this);
    }
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    std::optional<std::string> start(HttpOutgoing request) override {
        if (!allowedAddress(request.url)) return std::string("Unsupported protocol");
        const double page = nextPageId++;
        running_.emplace(page, request.id);
        hostHttpStart(page, request.method.c_str(), request.url.c_str(),
                      headersJson(request).c_str(), request.body.data(),
                      static_cast<int>(request.body.size()), request.timeout * 1000.0,
                      request.progress ? 1 : 0, static_cast<double>(request.maxResponseBytes),
                      request.followWithinOrigin ? 1 : 0);
        return std::nullopt;
    }

    // The page follows or refuses every redirect itself.
    void redirect(HttpRequestId, const std::string&) override {}

    void cancel(HttpRequestId id) override {
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            if (it->second != id) continue;
            hostHttpCancel(it->first);
            running_.erase(it);
            return;
        }
    }

    void poll(bool) override {}

    std::optional<std::string> origin(const std::string&) override { return std::nullopt; }

    // The page's reports (HOST.md, "The exports").
    static FetchTransport* owning(double page) {
        for (FetchTransport* t : live()) {
            if (t->running_.count(page)) return t;
        }
        return nullptr;
    }
    void progress(double page, double received, double total) {
        reports_.progress(running_.at(page), static_cast<std::int64_t>(received),
                          static_cast<std::int64_t>(total));
    }
    void done(double page, int status, std::string body, const char* error) {
        const HttpRequestId id = running_.at(page);
        running_.erase(page);
        HttpIncoming answer;
        answer.status = status;
        answer.received = static_cast<std::int64_t>(body.size());
        if (error) {
            answer.failure = HttpIncoming::Failure::Transport;
            answer.error = *error ? error : "the request failed";
        } else {
            answer.body = std::move(body);
        }
        reports_.finished(id, std::move(answer));
    }

  private:
    static std::vector<FetchTransport*>& live() {
        static std::vector<FetchTransport*> all;
        return all;
    }

    Reports& reports_;
    std::unordered_map<double, HttpRequestId> running_;  // the page's id -> the book's
};

class Fetch : public HttpDriver {
  public:
    std::unique_ptr<HttpTransport> open(HttpTransport::Reports& reports) override {
        return std::make_unique<FetchTransport>(reports);
    }
};

}  // namespace

HttpDriver& http() {
    static Fetch fetch;
    return fetch;
}

}  // namespace plat::web

// Bytes handed in were allocated with cpr_alloc and are freed here.
extern "C" {

EMSCRIPTEN_KEEPALIVE void cpr_http_progress(double id, double received, double total) {
    if (auto* transport = plat::web::FetchTransport::owning(id))
        transport->progress(id, received, total);
}

EMSCRIPTEN_KEEPALIVE void cpr_http_done(double id, int status, char* body, int bodyLength,
                                        char* error) {
    std::string bytes = body && bodyLength > 0 ? std::string(body, bodyLength) : std::string();
    if (auto* transport = plat::web::FetchTransport::owning(id))
        transport->done(id, status, std::move(bytes), error);
    std::free(body);
    std::free(error);
}

}  // extern "C"
