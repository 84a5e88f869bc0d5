// The trainee's phone in an instructor's class: made only when the page was opened with the
// class's code (?class=CODE), it joins the class relay on the page's own origin, keeps the
// trainee number the relay gives, and tells the relay what the meter shows: the screen it is
// on, the live figures while measuring (at most kLiveFramesPerSecond), and each run's result.
//
// Nothing is lost to the network: the phone's own random id and every result the relay has not
// acknowledged are kept in the save store (kClassFile), so a reload is the same trainee and a
// result waits there, across reloads and relay restarts, until its ack. A dropped connection
// is tried again after 1, 2, 4, 8 and then every 15 seconds; a relay that refuses the code
// ("wrong code") is not asked again, and the meter's start page says so.
//
// The live figures are written into a buffer of the link's own, so sending them each frame
// allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/App.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/core/Value.hpp"
#include "platform/net/MessageSocket.hpp"

namespace cpr {

constexpr std::string_view kClassCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr std::size_t kClassCodeLength = 8;
constexpr const char* kClassFile = "class.dat";
constexpr const char* kClassRelayPath = "/class/relay";
constexpr int kClassProtocol = 1;
constexpr double kLiveFramesPerSecond = 4;
constexpr double kLiveInterval = 1000.0 / kLiveFramesPerSecond;  // ms
constexpr double kFirstRetryDelay = 1000;                        // ms
constexpr double kLongestRetryDelay = 15000;                     // ms
// Results kept for the relay at most; beyond it the oldest goes (the history keeps it still).
constexpr std::size_t kOutboxLimit = 100;

bool isClassCode(std::string_view code);
// The relay's address on a page's origin: wss for https, ws for http; nothing for another.
std::optional<std::string> classRelayAddress(std::string_view origin);

// What the relay is told the phone shows.
enum class TraineeScreen { Ready, Measuring, Result, Away };

// The measuring page's figures as the coaching shows them.
struct LiveFigures {
    long long elapsedTenths = 0;           // of a second
    std::optional<int> rate;               // compressions a minute
    std::optional<long long> depthTenths;  // of a centimetre
    std::optional<bool> recoil;            // the latest compression came back fully
    std::optional<long long> pauseTenths;  // the pause shown; none while not paused
};

// The result screen's figures as it shows them.
struct ShownFigures {
    std::optional<double> rate, pause, recoil, depth;  // whole numbers
    double meanDepthCm = 0;                            // tenths
};

class ClassLink {
  public:
    static constexpr const char* kModuleName = "System/ClassLink";

    explicit ClassLink(App& app);
    ~ClassLink();
    ClassLink(const ClassLink&) = delete;
    ClassLink& operator=(const ClassLink&) = delete;

    // Joins the class of `code` at the relay `relayUrl` (once).
    void join(std::string code, std::string relayUrl);

    std::optional<int> trainee() const { return trainee_; }
    // The relay refused the code: nothing more is tried.
    bool refused() const { return refused_; }
    // Welcomed on the current connection.
    bool welcomed() const { return welcomed_; }
    const std::string& phone() const { return phone_; }
    std::size_t unacknowledged() const { return outbox_.size(); }
    // Told when the trainee number or the refusal changes (one listener: the meter's page).
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

    void show(TraineeScreen screen);
    TraineeScreen screen() const { return screen_; }
    // Each frame while measuring; sends when kLiveInterval has passed since the last one.
    void live(const LiveFigures& figures);
    // A finished run: kept until the relay acknowledges it.
    void result(const plat::Value& record, const ShownFigures& figures);

  private:
    void connect();
    void opened();
    void received(const std::string& text);
    void closed(int code, const std::string& reason);
    void send(std::string_view text);
    void sendState();
    void sendOutbox();
    void loadKept();
    void saveKept();

    App& app_;
    plat::Platform& platform_;
    std::string code_, url_, phone_;
    std::unique_ptr<plat::MessageSocket> socket_;
    std::optional<plat::TimerId> retry_, resend_;
    double retryDelay_ = kFirstRetryDelay;
    bool welcomed_ = false, refused_ = false;
    std::optional<int> trainee_;
    TraineeScreen screen_ = TraineeScreen::Away;
    std::optional<double> lastLive_;
    long long liveSeq_ = 0;
    std::array<char, 320> liveText_{};
    struct Kept {
        std::string id, text;  // the result's id and its whole message
        bool sent = false;     // on this connection
    };
    std::vector<Kept> outbox_;
    std::function<void()> changed_;
};

// Joins the class when the page named one: nothing without a code; a code that is not a class
// code, or a page whose origin has no relay, gets a console line and no class.
void joinClass(App& app, std::string_view code, std::string_view origin);

}  // namespace cpr
