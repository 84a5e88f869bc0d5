/*
 * Turns the state of the busy indicator and the alert card into draw commands appended to a
 * DrawList, and does the same for single texts. Nothing is kept between calls: the ring's turn
 * follows from the platform's clock, the card from its current layout. Commands are added from
 * back to front, so their order decides what covers what.
 */
#include "platform/media/Overlays.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Platform.hpp"
#include "platform/media/AlertCard.hpp"
#include "platform/media/SystemUi.hpp"
#include "platform/media/Text.hpp"

namespace plat {

namespace {

constexpr int kBusyDots = 12;
constexpr double kBusyRadius = 18.0;
constexpr double kBusyDotRadius = 3.0;
constexpr double kBusyCornerRadius = 8.0;
constexpr double kBusyPeriod = 1000.0;  // ms a turn

}  // namespace

void addText(DrawList& list, const Text& text, const Affine& parent, double parentAlpha) {
    if (!text.isVisible) return;
    double alpha = parentAlpha * std::clamp(text.alpha, 0.0, 1.0);
    if (alpha <= 0.0) return;
    list.ownPixels(DrawOp::Text, text, parent * Affine::local(text), alpha);
}

void addBusyIndicator(DrawList& list, Platform& platform, const Affine& content) {
    const BusyIndicator* busy = platform.find<BusyIndicator>();
    if (!busy || !busy->showing()) return;
    const ContentArea& area = platform.content();
    Point centre{area.width / 2, area.height / 2};
    list.fillRoundedRect(content,
                         {centre.x - 2 * kBusyRadius, centre.y - 2 * kBusyRadius,
                          centre.x + 2 * kBusyRadius, centre.y + 2 * kBusyRadius},
                         kBusyCornerRadius, Color(0, 0, 0, 0.6f));
    // At 250 ms the turn is 0.25 and dot 3 leads, at angle 0, right of the centre. It gets opacity
    // 1, dot 2 behind it 0.9375, and dot 4, the last of the tail, 0.3125. Adding kBusyDots keeps
    // the remainder from going negative when i is past the lead.
    double turn = std::fmod(platform.now(), kBusyPeriod) / kBusyPeriod;
    int lead = static_cast<int>(turn * kBusyDots);
    for (int i = 0; i < kBusyDots; ++i) {
        double angle = 2 * std::numbers::pi * i / kBusyDots - std::numbers::pi / 2;
        int behind = (lead - i + kBusyDots) % kBusyDots;
        float shade = 1.0f - static_cast<float>(behind) / kBusyDots;
        list.fillCircle(
            content,
            {centre.x + kBusyRadius * std::cos(angle), centre.y + kBusyRadius * std::sin(angle)},
            kBusyDotRadius, Color(1, 1, 1, 0.25f + 0.75f * shade));
    }
}

void addAlertCard(DrawList& list, AlertCard& card, Platform& platform, const Affine& content) {
    const AlertCard::Layout* layout = card.current();
    if (!layout) return;
    const AlertCard::Style& look = AlertCard::style();
    const ContentArea& area = platform.content();
    list.fillRect(content, {0, 0, area.width, area.height}, look.dim);
    list.fillRoundedRect(content, layout->card, look.cornerRadius, look.cardFill);
    for (std::size_t i = 0; i < layout->buttons.size(); ++i) {
        const Rect& r = layout->buttons[i];
        // The fill goes in before the separators, so that they stay visible along a pressed
        // button.
        if (card.pressed() == static_cast<int>(i)) list.fillRect(content, r, look.pressedFill);
        list.line(content, {r.xMin, r.yMin}, {r.xMax, r.yMin}, look.separatorWidth, look.separator);
        // A button that starts at the same y as the first one stands beside it and gets a line at
        // its left edge too; stacked buttons get only the horizontal one.
        if (i > 0 && r.yMin == layout->buttons[0].yMin) {
            list.line(content, {r.xMin, r.yMin}, {r.xMin, r.yMax}, look.separatorWidth,
                      look.separator);
        }
    }
    for (const TextPtr& text : layout->texts)
        addText(list, *text, content, 1.0);
}

}  // namespace plat
