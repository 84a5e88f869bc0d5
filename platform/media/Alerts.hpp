// System alerts: a title, a message and one or more buttons; the listener learns which button
// was chosen (1-based). While an alert is open, touches do not reach the app (an invisible
// catcher over the whole stage takes them); time goes on: timers, sensor readings and sound
// continue.
//
// A presenter shows alerts (a dialog on the desktop). Without one, alerts are only recorded,
// and are answered by answer(): the script command "alert N" chooses button N of the oldest
// open alert. The listener is called on the event thread, in the completion phase.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Display.hpp"
#include "platform/core/EventLoop.hpp"

namespace plat {

class Platform;

using AlertId = std::uint64_t;

struct AlertEvent {
    AlertId id = 0;
    int index = 0;  // chosen button, from 1; 0 when cancelled
    bool cancelled = false;
};

struct AlertRecord {
    AlertId id = 0;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

class AlertPresenter {
  public:
    virtual ~AlertPresenter() = default;
    virtual void show(const AlertRecord& alert) = 0;
    virtual void dismiss(AlertId id) = 0;
};

class Alerts {
  public:
    explicit Alerts(Platform& platform);
    ~Alerts();

    void setPresenter(std::unique_ptr<AlertPresenter> presenter);

    using Listener = std::function<void(const AlertEvent&)>;
    AlertId show(std::string title, std::string message, std::vector<std::string> buttons,
                 Listener listener = {});
    // Chooses button `index` (from 1) of an open alert; false when there is none, or no such
    // button. The alert closes at once; its listener is called in the next completion phase.
    bool answer(AlertId id, int index);
    bool answerOldest(int index);
    // Closes an alert without a choice; the listener hears `cancelled`.
    bool cancel(AlertId id);

    bool blocksTouches() const { return !open_.empty(); }
    const std::vector<AlertRecord>& open() const { return open_; }
    // Every alert shown in this run, in order.
    const std::vector<AlertRecord>& history() const { return history_; }

  private:
    bool close(AlertId id, AlertEvent event);
    void blockTouches();
    void unblockTouches();

    Platform& platform_;
    std::unique_ptr<AlertPresenter> presenter_;
    std::vector<AlertRecord> open_;
    std::vector<std::pair<AlertId, Listener>> listeners_;
    std::vector<AlertRecord> history_;
    AlertId nextId_ = 1;
    DisplayPtr catcher_;
    ListenerId keepOnTop_ = 0;
};

}  // namespace plat
