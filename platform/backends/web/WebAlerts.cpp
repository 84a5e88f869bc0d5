/*
 * Paints the layout kept by the shared card and passes key names to its answers. With no current
 * layout nothing is drawn, and keys other than enter and back are left to the app. Painting runs
 * from back to front: dimming, card, buttons, then texts.
 */
#include "platform/backends/web/WebAlerts.hpp"

#include "platform/backends/web/WebHost.hpp"
#include "platform/backends/web/WebRenderer.hpp"
#include "platform/core/Platform.hpp"

namespace plat::web {

void AlertCards::draw(Renderer& renderer, const Affine& content) {
    const Layout* layout = current();
    if (!layout) return;
    const Style& look = style();
    const ContentArea& area = renderer.platform().content();
    host::setTransform(content);
    host::setAlpha(1.0);
    host::fillRect({0, 0, area.width, area.height}, look.dim);
    host::fillRoundRect(layout->card, look.cornerRadius, look.cardFill);
    for (std::size_t i = 0; i < layout->buttons.size(); ++i) {
        const Rect& r = layout->buttons[i];
        if (pressed() == static_cast<int>(i)) host::fillRect(r, look.pressedFill);
        host::polyline({{r.xMin, r.yMin}, {r.xMax, r.yMin}}, look.separatorWidth, look.separator);
        // A button level with the first one stands beside it and gets a dividing line on its left;
        // stacked buttons have only the line above.
        if (i > 0 && r.yMin == layout->buttons[0].yMin) {
            host::polyline({{r.xMin, r.yMin}, {r.xMin, r.yMax}}, look.separatorWidth,
                           look.separator);
        }
    }
    for (const TextPtr& text : layout->texts)
        renderer.drawTree(*text, content, 1.0);
}

bool AlertCards::key(const std::string& name) {
    if (name == "enter") return confirmKey();
    if (name == "back") return backKey();
    // True makes the caller drop the key press before it reaches the app's input.
    return current() != nullptr;
}

}  // namespace plat::web
