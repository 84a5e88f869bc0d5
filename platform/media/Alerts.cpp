/*
 * Keeps the open alerts in the order shown and delivers each outcome to its listener. show()
 * records the alert, puts the touch catcher on the stage and tells the presenter if there is one.
 * answer() and cancel() both end in close(), which removes the alert, lifts the catcher after the
 * last one and posts the listener to the loop. Alerts and listeners are matched by id, so alerts
 * may close in any order.
 */
#include "platform/media/Alerts.hpp"

#include <algorithm>

#include "platform/core/Platform.hpp"
#include "platform/core/ScriptCommands.hpp"

namespace plat {

Alerts::Alerts(Platform& platform) : platform_(platform) {
    platform.get<ScriptCommands>().add(
        "alert", [this](const std::vector<std::string>& words) -> std::optional<std::string> {
            int index = 0;
            try {
                // A wrong number of words, text that is no number and a number too large for int
                // all end as 0 and get the same reply below.
                index = words.size() == 1 ? std::stoi(words[0]) : 0;
            } catch (const std::exception&) {
                index = 0;
            }
            if (index < 1) return std::string("alert takes a button number");
            if (open_.empty()) return std::string("no alert is open");
            if (!answerOldest(index)) return "the alert has no button " + words[0];
            return std::nullopt;
        });
}

Alerts::~Alerts() {
    unblockTouches();
}

void Alerts::blockTouches() {
    if (!catcher_) {
        const ContentArea& area = platform_.content();
        catcher_ = std::make_shared<DisplayObject>(DisplayKind::Native);
        catcher_->name = "alertTouchCatcher";
        catcher_->setSize(area.width, area.height);
        catcher_->x = area.width / 2;
        catcher_->y = area.height / 2;
        // Not drawn, yet still found by hit tests; the handlers return true to claim the touch.
        catcher_->isVisible = false;
        catcher_->isHitTestable = true;
        catcher_->onTouch = [](const TouchEvent&) { return true; };
        catcher_->onTap = [](const TapEvent&) { return true; };
        // Whatever is built while the alert is open stays below it.
        keepOnTop_ = platform_.loop().addFrameListener([this](const FrameEvent&) {
            if (catcher_) catcher_->toFront();
        });
    }
    platform_.stage().insert(catcher_);
}

void Alerts::unblockTouches() {
    // Makes the call harmless when no alert is open, as may be the case in the destructor.
    if (!catcher_) return;
    platform_.loop().removeFrameListener(keepOnTop_);
    platform_.stage().detach(catcher_.get());
    catcher_.reset();
}

void Alerts::setPresenter(std::unique_ptr<AlertPresenter> presenter) {
    presenter_ = std::move(presenter);
}

AlertId Alerts::show(std::string title, std::string message, std::vector<std::string> buttons,
                     Listener listener) {
    AlertRecord record{nextId_++, std::move(title), std::move(message), std::move(buttons)};
    open_.push_back(record);
    history_.push_back(record);
    blockTouches();
    // Stored before the presenter is called, so a presenter that answers at once still finds the
    // listener in place. It is given the local record, which outlives the removal of the copy in
    // open_.
    listeners_.emplace_back(record.id, std::move(listener));
    if (presenter_) presenter_->show(record);
    return record.id;
}

bool Alerts::close(AlertId id, AlertEvent event) {
    auto it =
        std::find_if(open_.begin(), open_.end(), [id](const AlertRecord& a) { return a.id == id; });
    if (it == open_.end()) return false;
    // The alert leaves the list before any outside code is called, so a second answer to the same
    // id returns false.
    open_.erase(it);
    if (open_.empty()) unblockTouches();
    auto found = std::find_if(listeners_.begin(), listeners_.end(),
                              [id](const auto& entry) { return entry.first == id; });
    Listener listener;
    if (found != listeners_.end()) {
        listener = std::move(found->second);
        listeners_.erase(found);
    }
    if (presenter_) presenter_->dismiss(id);
    if (listener) {
        // Posted, not called, so the listener runs after close() has finished with the lists and
        // may show another alert. The closure holds the listener and the event, not this object.
        platform_.loop().post([listener = std::move(listener), event] { listener(event); });
    }
    return true;
}

bool Alerts::answer(AlertId id, int index) {
    auto it =
        std::find_if(open_.begin(), open_.end(), [id](const AlertRecord& a) { return a.id == id; });
    // An alert without buttons fails this test for every index; only cancel() closes it.
    if (it == open_.end() || index < 1 || index > static_cast<int>(it->buttons.size())) {
        return false;
    }
    return close(id, AlertEvent{id, index, false});
}

bool Alerts::answerOldest(int index) {
    return !open_.empty() && answer(open_.front().id, index);
}

bool Alerts::cancel(AlertId id) {
    return close(id, AlertEvent{id, 0, true});
}

}  // namespace plat
