/*
 * Lays out the oldest open alert as a centred card and turns pointer and key input into answers.
 * All input passes through current(), which looks up the front alert and, when its id differs from
 * the one laid out, rebuilds layout_ and clears pressed_. A button is chosen only when the pointer
 * goes down and comes up on it, with pressed_ carrying the button in between. The card never
 * closes an alert itself: it calls Alerts, and the next current() sees the changed list.
 */
#include "platform/media/AlertCard.hpp"

#include <algorithm>
#include <string>

#include "platform/core/Platform.hpp"

namespace plat {

namespace {

// The card, in content units.
constexpr double kCardMaxWidth = 320.0;
constexpr double kCardMargin = 20.0;   // to the screen edges
constexpr double kCardPadding = 20.0;  // inside the card, around the texts
constexpr double kTitleSize = 17.0;
constexpr double kMessageSize = 14.0;
constexpr double kButtonTextSize = 16.0;
constexpr double kTitleGap = 8.0;
constexpr double kButtonHeight = 44.0;
constexpr std::size_t kButtonsSideBySide = 2;  // more are stacked
const Color kTitleColour{0, 0, 0, 1};
const Color kMessageColour{0.2f, 0.2f, 0.2f, 1};
const Color kButtonColour{0.0f, 0.42f, 0.86f, 1};

// The right and bottom edges are excluded, so a point on the edge shared by two buttons belongs to
// one of them only.
bool inside(const Rect& r, Point p) {
    return p.x >= r.xMin && p.x < r.xMax && p.y >= r.yMin && p.y < r.yMax;
}

TextPtr makeText(Platform& platform, std::string text, double size, double width, bool bold,
                 Color colour) {
    TextOptions options;
    options.text = std::move(text);
    options.font = bold ? Font::systemBold() : Font::system();
    options.fontSize = size;
    options.width = width;
    options.align = TextAlign::Center;
    TextPtr t = Text::create(platform, options);
    t->setFillColor(colour);
    // With the anchor at 0, x and y are the top-left corner, which is how layOut() places the
    // texts.
    t->anchorX = 0.0;
    t->anchorY = 0.0;
    return t;
}

}  // namespace

AlertCard::AlertCard(Platform& platform) : platform_(platform) {}

const AlertCard::Style& AlertCard::style() {
    static const Style kStyle;
    return kStyle;
}

const AlertCard::Layout* AlertCard::current() {
    const Alerts* alerts = platform_.find<Alerts>();
    if (!alerts || alerts->open().empty()) {
        // An empty layout has id 0, which no alert uses since ids start at 1, so the next alert is
        // certain to be laid out.
        layout_ = {};
        pressed_ = 0;
        return nullptr;
    }
    const AlertRecord& alert = alerts->open().front();
    // The returned pointer refers to layout_ itself; its contents change when a later call finds
    // another alert in front.
    if (layout_.id != alert.id) layOut(alert);
    return &layout_;
}

void AlertCard::layOut(const AlertRecord& alert) {
    const ContentArea& area = platform_.content();
    // A content area 300 wide gives a card of 260 and texts of 220; from 360 upwards the card
    // stays at 320.
    double width = std::min(kCardMaxWidth, area.width - 2 * kCardMargin);
    double textWidth = width - 2 * kCardPadding;
    layout_ = {};
    pressed_ = 0;
    layout_.id = alert.id;
    TextPtr title = makeText(platform_, alert.title, kTitleSize, textWidth, true, kTitleColour);
    TextPtr message =
        makeText(platform_, alert.message, kMessageSize, textWidth, false, kMessageColour);
    // The gap counts only when both texts are there. A title 20 high and a message 34 high take
    // 62; with padding and one row of buttons the card is 146 high.
    double textsHeight = (alert.title.empty() ? 0 : title->height()) +
                         (alert.title.empty() || alert.message.empty() ? 0 : kTitleGap) +
                         (alert.message.empty() ? 0 : message->height());
    std::size_t count = alert.buttons.size();
    bool stacked = count > kButtonsSideBySide;
    double buttonsHeight = count == 0 ? 0 : (stacked ? count : 1) * kButtonHeight;
    double height = 2 * kCardPadding + textsHeight + buttonsHeight;
    double left = (area.width - width) / 2, top = (area.height - height) / 2;
    layout_.card = {left, top, left + width, top + height};

    double y = top + kCardPadding;
    if (!alert.title.empty()) {
        title->x = left + kCardPadding;
        title->y = y;
        y += title->height() + (alert.message.empty() ? 0 : kTitleGap);
        layout_.texts.push_back(title);
    }
    if (!alert.message.empty()) {
        message->x = left + kCardPadding;
        message->y = y;
        layout_.texts.push_back(message);
    }
    // The buttons sit flush with the bottom edge of the card, below the lower padding.
    double buttonsTop = top + height - buttonsHeight;
    for (std::size_t i = 0; i < count; ++i) {
        // Stacked buttons take the full width, one row each. Side by side they share it: two on a
        // card of 320 cover 0 to 160 and 160 to 320 from its left edge.
        Rect r = stacked ? Rect{left, buttonsTop + i * kButtonHeight, left + width,
                                buttonsTop + (i + 1) * kButtonHeight}
                         : Rect{left + width * i / count, buttonsTop,
                                left + width * (i + 1) / count, buttonsTop + kButtonHeight};
        layout_.buttons.push_back(r);
        // The first button is bold; it is also the one that confirmKey() chooses.
        TextPtr label = makeText(platform_, alert.buttons[i], kButtonTextSize, r.width(), i == 0,
                                 kButtonColour);
        label->x = r.xMin;
        label->y = r.yMin + (kButtonHeight - label->height()) / 2;
        layout_.texts.push_back(label);
    }
}

bool AlertCard::pointerDown(Point at) {
    const Layout* layout = current();
    if (!layout) return false;
    // Buttons count from 1 here, so 0 stands for a press that hit none; its release then chooses
    // nothing, but the event is still taken.
    pressed_ = 0;
    for (std::size_t i = 0; i < layout->buttons.size(); ++i) {
        if (inside(layout->buttons[i], at)) pressed_ = static_cast<int>(i) + 1;
    }
    return true;
}

bool AlertCard::pointerUp(Point at) {
    // If another alert has come to the front since the press, this call clears pressed_, so the
    // release cannot answer a card that was not pressed.
    const Layout* layout = current();
    if (!layout) return false;
    int chosen = 0;
    for (std::size_t i = 0; i < layout->buttons.size(); ++i) {
        if (inside(layout->buttons[i], at)) chosen = static_cast<int>(i) + 1;
    }
    // The id is copied and the press cleared before answer(), which changes the list of alerts
    // that layout_ follows.
    AlertId id = layout->id;
    bool choose = chosen != 0 && chosen == pressed_;
    pressed_ = 0;
    if (choose) platform_.get<Alerts>().answer(id, chosen);
    return true;
}

bool AlertCard::confirmKey() {
    const Layout* layout = current();
    if (!layout) return false;
    // A card without buttons swallows the key and stays open.
    if (!layout->buttons.empty()) platform_.get<Alerts>().answer(layout->id, 1);
    return true;
}

bool AlertCard::backKey() {
    const Layout* layout = current();
    if (!layout) return false;
    int count = static_cast<int>(layout->buttons.size());
    if (count > 0) {
        // The count is also the 1-based number of the last button; with a single button both keys
        // choose the same one.
        platform_.get<Alerts>().answer(layout->id, count);
    } else {
        platform_.get<Alerts>().cancel(layout->id);
    }
    return true;
}

}  // namespace plat
