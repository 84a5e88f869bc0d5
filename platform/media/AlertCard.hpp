// The alert card that a backend draws for the oldest open alert: a dimmed screen with a card
// holding the title, the message and a row of buttons (stacked when there are more than two),
// in the app's fonts and content units. The card lays itself out once per alert and turns
// pointer presses and the confirm and back keys into answers; a backend only draws it
// (`style()` gives the colours) and maps its own events onto these calls.
#pragma once

#include <vector>

#include "platform/core/Display.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/media/Text.hpp"

namespace plat {

class AlertCard {
  public:
    explicit AlertCard(Platform& platform);

    struct Layout {
        AlertId id = 0;
        Rect card;
        std::vector<Rect> buttons;  // content units, in button order
        std::vector<TextPtr> texts;
    };
    struct Style {
        double cornerRadius = 12.0;
        double separatorWidth = 0.5;
        Color dim{0, 0, 0, 0.45f};
        Color cardFill{0.96f, 0.96f, 0.97f, 1.0f};
        Color pressedFill{0.85f, 0.85f, 0.88f, 1};
        Color separator{0.78f, 0.78f, 0.8f, 1};
    };
    static const Style& style();

    // The layout of the alert on show; nothing when no alert is open.
    const Layout* current();
    // The button (0-based) under the pointer since it went down, if any.
    int pressed() const { return pressed_ - 1; }

    // Input while an alert is open (content units). Each answers whether it took the event;
    // every pointer event and key is taken while an alert is open.
    bool pointerDown(Point at);
    bool pointerUp(Point at);
    // Enter: the first button. Back (Escape): the last one, or cancels a card without buttons.
    bool confirmKey();
    bool backKey();

  private:
    void layOut(const AlertRecord& alert);

    Platform& platform_;
    Layout layout_;
    int pressed_ = 0;  // button under the pointer since it went down, from 1
};

}  // namespace plat
