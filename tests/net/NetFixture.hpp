// A headless app with the request handlers, a listener that records every event and answers
// final events from a queue of results, and the server helpers.
#pragma once

#include <deque>
#include <memory>

#include "TestHttpServer.hpp"
#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/net/NetworkHandler.hpp"
#include "platform/system/SystemEvents.hpp"
#include "platform/system/WallClock.hpp"

namespace testing_support {

struct Recorder {
    std::vector<cpr::NetworkEvent> events;
    std::deque<cpr::ListenerResult> results;  // answers to final events, then done()

    cpr::NetworkListener listener() {
        return [this](const cpr::NetworkEvent& event) {
            events.push_back(event);
            if (event.kind != cpr::NetworkEvent::Kind::Final || results.empty()) {
                return cpr::ListenerResult::done();
            }
            cpr::ListenerResult next = results.front();
            results.pop_front();
            return next;
        };
    }
    std::size_t finals() const {
        std::size_t n = 0;
        for (const auto& e : events)
            n += e.kind == cpr::NetworkEvent::Kind::Final;
        return n;
    }
    const cpr::NetworkEvent& lastFinal() const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->kind == cpr::NetworkEvent::Kind::Final) return *it;
        }
        throw std::logic_error("no final event");
    }
};

struct NetApp {
    TestPlatform tp;
    std::unique_ptr<cpr::App> app;

    explicit NetApp(plat::TablePtr settings = plat::Table::make()) {
        app = std::make_unique<cpr::App>(*tp, cpr::AppOptions{{}, settings});
        tp->get<plat::WallClock>().fix(1700000000);
    }
    plat::Platform& platform() { return *tp; }
    void suspendApp() {
        tp->get<plat::SystemEvents>().dispatch(plat::SystemEvent::ApplicationSuspend);
    }
    void resumeApp() {
        tp->get<plat::SystemEvents>().dispatch(plat::SystemEvent::ApplicationResume);
    }
    template <class Condition>
    bool pump(Condition condition, int wallMs = 5000) {
        return pumpUntil(*tp, condition, wallMs);
    }
    bool logged(const std::string& fragment) const {
        for (const auto& line : tp.lines) {
            if (line.find(fragment) != std::string::npos) return true;
        }
        return false;
    }
};

inline cpr::NetworkRequest get(const std::string& url) {
    cpr::NetworkRequest request;
    request.url = url;
    return request;
}

inline std::string closedUrl() {
    return "http://127.0.0.1:" + std::to_string(TestHttpServer::portOfClosedServer()) + "/down";
}

}  // namespace testing_support
