// A meter app in an instructor's class, with the relay played by the test: the phone's
// connection, what it sent (decoded), and the relay's answers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MeterSupport.hpp"
#include "app/class/ClassLink.hpp"
#include "platform/backends/headless/ScriptedSockets.hpp"
#include "platform/core/Value.hpp"

namespace class_test {

constexpr const char* kCode = "K7PQ2XNM";
constexpr const char* kOrigin = "https://192.168.1.20:8443";
constexpr const char* kRelay = "wss://192.168.1.20:8443/class/relay";

using Connection = plat::ScriptedSockets::Connection;

// The messages of one type a connection carried, decoded, oldest first.
inline std::vector<plat::Value> sentOf(const Connection& c, const std::string& type) {
    std::vector<plat::Value> out;
    for (const std::string& text : c.sent) {
        std::optional<plat::Value> v = plat::fromJson(text);
        EXPECT_TRUE(v && v->isTable()) << text;
        if (v && (*v)["type"].asString() == type) out.push_back(*v);
    }
    return out;
}

inline std::string welcome(int trainee) {
    return R"({"v":1,"type":"welcome","trainee":)" + std::to_string(trainee) + "}";
}
inline std::string ack(const std::string& id) {
    return R"({"v":1,"type":"ack","id":")" + id + R"("})";
}

struct ClassApp {
    plat::ScriptedSockets sockets;  // before the app: every socket it opens is the test's
    meter_test::MeterApp m{"device", "android"};

    cpr::ClassLink& link() { return m.app->require<cpr::ClassLink>(); }
    Connection& relay() { return *sockets.latest(); }
    void join() {
        cpr::joinClass(*m.app, kCode, kOrigin);
        m.platform().frame();
    }
    // The relay takes the connection and, after the phone's hello, welcomes it.
    void welcomed(int trainee) {
        relay().accept();
        m.platform().frame();
        relay().answer(welcome(trainee));
        m.platform().frame();
    }
};

}  // namespace class_test
