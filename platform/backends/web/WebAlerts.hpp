// The alert card of the page, drawn on the canvas as the desktop draws it: a dimmed screen
// with a card in the app's fonts holding the title, the message and a row of buttons. A tap
// on a button chooses it; Enter chooses the first button and Escape (or the browser's back
// button) the last. The card shows the oldest open alert, the one answered first.
#pragma once

#include <string>

#include "platform/media/AlertCard.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/media/Text.hpp"

namespace plat::web {

// The shared alert card, drawn on the page's canvas; Enter and the back key answer it.
class AlertCards : public AlertCard {
  public:
    using AlertCard::AlertCard;
    // Every key belongs to the alert while one is open.
    bool key(const std::string& name);
};

// The card is drawn from the open alerts: showing needs nothing more.
class AlertCardPresenter : public AlertPresenter {
  public:
    void show(const AlertRecord&) override {}
    void dismiss(AlertId) override {}
};

}  // namespace plat::web
