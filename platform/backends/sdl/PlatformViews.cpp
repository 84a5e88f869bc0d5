/*
 * Adds the web-view panels and the status bar to a frame's draw list, answers the alert card's
 * keys and hands web addresses to the browser opener. Both draw functions run from the current
 * state of their services and add nothing when the service is not found. The texts they make are
 * kept in objects held by the platform, so they last from frame to frame and are remade only when
 * the address, the width or the minute changes.
 */
#include "platform/backends/sdl/PlatformViews.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "platform/core/Platform.hpp"
#include "platform/media/Overlays.hpp"
#include "platform/media/SystemUi.hpp"
#include "platform/system/WallClock.hpp"

namespace plat::sdl {

namespace {

// The web-view panel.
constexpr double kPanelPadding = 12.0;
constexpr double kPanelTitleSize = 16.0;
constexpr double kPanelAddressSize = 13.0;
constexpr double kPanelHintSize = 12.0;
// The alpha of the fill and the border is replaced by the view's own when a panel is drawn.
const Color kPanelFill{0.12f, 0.13f, 0.15f, 1};
const Color kPanelBorder{0.45f, 0.47f, 0.5f, 1};
const Color kPanelTitle{1, 1, 1, 1};
const Color kPanelAddress{0.55f, 0.78f, 1.0f, 1};
const Color kPanelHint{0.7f, 0.7f, 0.72f, 1};
constexpr const char* kPanelTitleText = "Web page";
constexpr const char* kPanelHintText = "Opened in your browser";

// The anchors are set to 0 so that x and y place the text's top left corner, which the stacking in
// drawWebPanels() counts on.
TextPtr makeText(Platform& platform, std::string text, double size, double width, bool bold,
                 Color colour, TextAlign align) {
    TextOptions options;
    options.text = std::move(text);
    options.font = bold ? Font::systemBold() : Font::system();
    options.fontSize = size;
    options.width = width;
    options.align = align;
    TextPtr t = Text::create(platform, options);
    t->setFillColor(colour);
    t->anchorX = 0.0;
    t->anchorY = 0.0;
    return t;
}

// The texts of each web-view panel, made when its address changes.
struct WebPanelTexts {
    explicit WebPanelTexts(Platform&) {}
    struct Panel {
        // The address and width the texts were made for; a difference from the view's current ones
        // means making them again.
        std::string address;
        double width = 0;
        TextPtr title, link, hint;
    };
    // The view pointer serves only as a key and is not followed from here. drawWebPanels() drops
    // the entries of views that are no longer showing.
    std::unordered_map<const WebView*, Panel> panels;
};

}  // namespace

// ---- alert card -------------------------------------------------------------------------

bool AlertCards::key(SDL_Keycode key) {
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return confirmKey();
    if (key == SDLK_ESCAPE) return backKey();
    // Other keys do nothing to the card but still count as taken while an alert is open, which
    // keeps them from the app.
    return current() != nullptr;
}

// ---- web view ---------------------------------------------------------------------------

BrowserPresenter::BrowserPresenter(Opener opener) : opener_(std::move(opener)) {}

// The scheme is compared without regard to case. Something must follow it: the bare 7-character
// http prefix is refused, as 7 is not more than 7.
bool BrowserPresenter::openable(const std::string& address) {
    auto startsWith = [&](std::string_view prefix) {
        if (address.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            // std::tolower is undefined for negative values, which a plain char above 127 can
            // have. Only the address is lowered, so the prefixes must be given in lower case.
            if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
        }
        return true;
    };
    // Anything else (file:, a command-like string) is no page of the app's.
    return startsWith("http://") || startsWith("https://");
}

void BrowserPresenter::load(WebView&, const std::string& address) {
    // Calling an empty std::function throws, so the opener is tested first. An address that is not
    // openable is dropped without notice.
    if (opener_ && openable(address)) opener_(address);
}

void drawWebPanels(DrawList& list, Platform& platform, const Affine& content) {
    const WebViews* views = platform.find<WebViews>();
    if (!views) return;
    auto& texts = platform.get<WebPanelTexts>();
    // Done before drawing, so that the map does not keep texts for views that have gone.
    std::erase_if(texts.panels, [&](const auto& entry) {
        const auto& showing = views->showing();
        return std::find(showing.begin(), showing.end(), entry.first) == showing.end();
    });
    for (const WebView* view : views->showing()) {
        // A hidden view that is still showing in the list keeps its texts for when it becomes
        // visible again.
        if (!view->effectivelyVisible()) continue;
        Rect box = view->localBounds();
        auto& panel = texts.panels[view];
        // A box 100 wide leaves 76 for text; one 20 wide would leave -4, so the width stops at 1.
        double textWidth = std::max(1.0, box.width() - 2 * kPanelPadding);
        // A missing title marks an entry that the lookup above has just created.
        if (!panel.title || panel.address != view->address() || panel.width != textWidth) {
            panel.address = view->address();
            panel.width = textWidth;
            panel.title = makeText(platform, kPanelTitleText, kPanelTitleSize, textWidth, true,
                                   kPanelTitle, TextAlign::Left);
            panel.link = makeText(platform, panel.address, kPanelAddressSize, textWidth, false,
                                  kPanelAddress, TextAlign::Left);
            panel.hint = makeText(platform, kPanelHintText, kPanelHintSize, textWidth, false,
                                  kPanelHint, TextAlign::Left);
        }
        // Takes the view's local coordinates through its place in the content to the output, so
        // the box and the texts can be given in local units.
        Affine m = content * Affine::world(*view);
        double alpha = view->effectiveAlpha();
        Color fill = kPanelFill, border = kPanelBorder;
        fill.a = static_cast<float>(alpha);
        border.a = static_cast<float>(alpha);
        list.fillRect(m, box, fill);
        list.strokeRect(m, box, 1.0, border);
        // Keeps a long address or a low panel's texts inside the box. Each push needs the
        // popClip() after the loop, or later drawing would be clipped too.
        list.pushClip(m, box);
        double y = box.yMin + kPanelPadding;
        for (const TextPtr& t : {panel.title, panel.link, panel.hint}) {
            // An empty address takes no line, so the hint moves up with no gap.
            if (t->text().empty()) continue;
            t->x = box.xMin + kPanelPadding;
            t->y = y;
            addText(list, *t, m, alpha);
            // A title 20 high at y = 12 puts the next text at 12 + 20 + 6 = 38.
            y += t->height() + kPanelPadding / 2;
        }
        list.popClip();
    }
}

// ---- status bar -------------------------------------------------------------------------

namespace {

// The status bar: a dark band across the top with the time of day, while the app shows it.
const Color kStatusFill{0, 0, 0, 0.85f};
const Color kStatusText{1, 1, 1, 1};
constexpr double kStatusTextSize = 13.0;

struct StatusBarText {
    explicit StatusBarText(Platform&) {}
    // No minute of the present clock is -1, so the first draw makes the text.
    std::int64_t minute = -1;
    TextPtr clock;
};

}  // namespace

void drawStatusBar(DrawList& list, Platform& platform, const Affine& content) {
    const StatusBar* bar = platform.find<StatusBar>();
    if (!bar || bar->hidden()) return;
    const ContentArea& area = platform.content();
    list.fillRect(content, {0, 0, area.width, bar->height()}, kStatusFill);
    auto& text = platform.get<StatusBarText>();
    std::time_t now = static_cast<std::time_t>(platform.get<WallClock>().seconds());
    // Whole minutes are compared, so seconds 120 to 179 share one text and the clock is set anew
    // once a minute, not in every frame.
    if (now / 60 != text.minute) {
        text.minute = now / 60;
        std::tm local{};
        localtime_r(&now, &local);
        char clock[8];
        // Five characters and the terminator fit in the 8 bytes; 7:05 is written as 07:05.
        std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);
        text.clock =
            makeText(platform, clock, kStatusTextSize, 0, true, kStatusText, TextAlign::Left);
        // Replaces the corner anchors from makeText(), so that the point set below is the middle
        // of the text.
        text.clock->anchorX = text.clock->anchorY = 0.5;
    }
    // Set in every frame, as the content's width or the bar's height may change while the minute
    // does not.
    text.clock->x = area.width / 2;
    text.clock->y = bar->height() / 2;
    addText(list, *text.clock, content, 1.0);
}

}  // namespace plat::sdl
