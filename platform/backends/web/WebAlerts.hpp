// The alert card of the page, drawn on the canvas as the desktop draws it: a dimmed screen
// with a card in the app's fonts holding the title, the message and a row of buttons. A tap
// on a button chooses it; Enter chooses the first button and Escape (or the browser's back
// button) the last. The card shows the oldest open alert, the one answered first.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Affine.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/media/Text.hpp"

namespace plat::web {

class Renderer;

class AlertCards {
  public:
    explicit AlertCards(Platform& platform);

    struct Layout {
        AlertId id = 0;
        Rect card;
        std::vector<Rect> buttons;  // content units, in button order
        std::vector<TextPtr> texts;
    };
    // The layout of the alert on show; nothing when no alert is open.
    const Layout* current();

    void draw(Renderer& renderer, const Affine& content);
    // Input while an alert is open (content units). Each answers whether it took the event;
    // every pointer event and key is taken while an alert is open.
    bool pointerDown(Point at);
    bool pointerUp(Point at);
    bool key(const std::string& name);

  private:
    void layOut(const AlertRecord& alert);

    Platform& platform_;
    Layout layout_;
    int pressed_ = 0;  // button under the pointer since it went down, from 1
};

// The card is drawn from the open alerts: showing needs nothing more.
class AlertCardPresenter : public AlertPresenter {
  public:
    void show(const AlertRecord&) override {}
    void dismiss(AlertId) override {}
};

}  // namespace plat::web
