/*
 * Keeps the open alerts, hands them to a presenter if there is one, and reports to each alert's
 * listener how it ended. show() files the record and the listener; answering and cancelling both
 * end in close(), which posts the listener to the loop.
 */
#include "platform/Alerts.hpp"

#include <algorithm>

#include "platform/Platform.hpp"

namespace plat {

Alerts::Alerts(Platform& platform) : platform_(platform) {}

Alerts::~Alerts() = default;

void Alerts::setPresenter(std::unique_ptr<AlertPresenter> presenter) {
    presenter_ = std::move(presenter);
}

AlertId Alerts::show(std::string title, std::string message, std::vector<std::string> buttons,
                     Listener listener) {
    AlertRecord record{nextId_++, std::move(title), std::move(message), std::move(buttons)};
    // Filed before the presenter is called, so an answer given during its show() finds the alert.
    open_.push_back(record);
    history_.push_back(record);
    listeners_.emplace_back(record.id, std::move(listener));
    if (presenter_) presenter_->show(record);
    return record.id;
}

// Leaving open_ first makes a second close of the same id answer false. The listener moves into
// the posted task, which then needs nothing from Alerts.
bool Alerts::close(AlertId id, AlertEvent event) {
    auto it =
        std::find_if(open_.begin(), open_.end(), [id](const AlertRecord& a) { return a.id == id; });
    if (it == open_.end()) return false;
    open_.erase(it);
    auto found = std::find_if(listeners_.begin(), listeners_.end(),
                              [id](const auto& entry) { return entry.first == id; });
    Listener listener;
    if (found != listeners_.end()) {
        listener = std::move(found->second);
        listeners_.erase(found);
    }
    if (presenter_) presenter_->dismiss(id);
    if (listener) {
        platform_.loop().post([listener = std::move(listener), event] { listener(event); });
    }
    return true;
}

// Buttons count from 1; index 0 is what cancel() reports.
bool Alerts::answer(AlertId id, int index) {
    auto it =
        std::find_if(open_.begin(), open_.end(), [id](const AlertRecord& a) { return a.id == id; });
    if (it == open_.end() || index < 1 || index > static_cast<int>(it->buttons.size())) {
        return false;
    }
    return close(id, AlertEvent{id, index, false});
}

// show() appends, so the front is the oldest.
bool Alerts::answerOldest(int index) {
    return !open_.empty() && answer(open_.front().id, index);
}

bool Alerts::cancel(AlertId id) {
    return close(id, AlertEvent{id, 0, true});
}

}  // namespace plat
