#include "platform/backends/sdl/PlatformViews.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <unordered_map>

#include "platform/backends/sdl/Renderer.hpp"
#include "platform/core/Platform.hpp"
#include "platform/media/SystemUi.hpp"
#include "platform/system/WallClock.hpp"

namespace plat::sdl {

namespace {

// The alert card, in content units.
constexpr double kCardMaxWidth = 320.0;
constexpr double kCardMargin = 20.0;   // to the screen edges
constexpr double kCardPadding = 20.0;  // inside the card, around the texts
constexpr double kCardRadius = 12.0;
constexpr double kTitleSize = 17.0;
constexpr double kMessageSize = 14.0;
constexpr double kButtonTextSize = 16.0;
constexpr double kTitleGap = 8.0;
constexpr double kButtonHeight = 44.0;
constexpr std::size_t kButtonsSideBySide = 2;  // more are stacked
const Color kDim{0, 0, 0, 0.45f};
const Color kCardFill{0.96f, 0.96f, 0.97f, 1.0f};
const Color kTitleColour{0, 0, 0, 1};
const Color kMessageColour{0.2f, 0.2f, 0.2f, 1};
const Color kButtonColour{0.0f, 0.42f, 0.86f, 1};
const Color kPressedFill{0.85f, 0.85f, 0.88f, 1};
const Color kSeparator{0.78f, 0.78f, 0.8f, 1};

// The web-view panel.
constexpr double kPanelPadding = 12.0;
constexpr double kPanelTitleSize = 16.0;
constexpr double kPanelAddressSize = 13.0;
constexpr double kPanelHintSize = 12.0;
const Color kPanelFill{0.12f, 0.13f, 0.15f, 1};
const Color kPanelBorder{0.45f, 0.47f, 0.5f, 1};
const Color kPanelTitle{1, 1, 1, 1};
const Color kPanelAddress{0.55f, 0.78f, 1.0f, 1};
const Color kPanelHint{0.7f, 0.7f, 0.72f, 1};
constexpr const char* kPanelTitleText = "Web page";
constexpr const char* kPanelHintText = "Opened in your browser";

// The busy indicator: a ring of dots, the brightest going round once a second.
constexpr int kBusyDots = 12;
constexpr double kBusyRadius = 18.0;
constexpr double kBusyDotRadius = 3.0;
constexpr double kBusyPeriod = 1000.0;  // ms a turn

bool inside(const Rect& r, Point p) {
    return p.x >= r.xMin && p.x < r.xMax && p.y >= r.yMin && p.y < r.yMax;
}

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

Affine worldOf(const DisplayObject& o) {
    Affine m = Affine::local(o);
    for (const DisplayObject* p = o.parent(); p; p = p->parent())
        m = Affine::local(*p) * m;
    return m;
}

// The texts of each web-view panel, made when its address changes.
struct WebPanelTexts {
    explicit WebPanelTexts(Platform&) {}
    struct Panel {
        std::string address;
        double width = 0;
        TextPtr title, link, hint;
    };
    std::unordered_map<const WebView*, Panel> panels;
};

}  // namespace

// ---- alert card -------------------------------------------------------------------------

AlertCards::AlertCards(Platform& platform) : platform_(platform) {}

const AlertCards::Layout* AlertCards::current() {
    const Alerts* alerts = platform_.find<Alerts>();
    if (!alerts || alerts->open().empty()) {
        layout_ = {};
        pressed_ = 0;
        return nullptr;
    }
    const AlertRecord& alert = alerts->open().front();
    if (layout_.id != alert.id) layOut(alert);
    return &layout_;
}

void AlertCards::layOut(const AlertRecord& alert) {
    const ContentArea& area = platform_.content();
    double width = std::min(kCardMaxWidth, area.width - 2 * kCardMargin);
    double textWidth = width - 2 * kCardPadding;
    layout_ = {};
    pressed_ = 0;
    layout_.id = alert.id;
    TextPtr title = makeText(platform_, alert.title, kTitleSize, textWidth, true, kTitleColour,
                             TextAlign::Center);
    TextPtr message = makeText(platform_, alert.message, kMessageSize, textWidth, false,
                               kMessageColour, TextAlign::Center);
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
    double buttonsTop = top + height - buttonsHeight;
    for (std::size_t i = 0; i < count; ++i) {
        Rect r = stacked ? Rect{left, buttonsTop + i * kButtonHeight, left + width,
                                buttonsTop + (i + 1) * kButtonHeight}
                         : Rect{left + width * i / count, buttonsTop,
                                left + width * (i + 1) / count, buttonsTop + kButtonHeight};
        layout_.buttons.push_back(r);
        TextPtr label = makeText(platform_, alert.buttons[i], kButtonTextSize, r.width(), i == 0,
                                 kButtonColour, TextAlign::Center);
        label->x = r.xMin;
        label->y = r.yMin + (kButtonHeight - label->height()) / 2;
        layout_.texts.push_back(label);
    }
}

void AlertCards::draw(Renderer& renderer, const Affine& content) {
    const Layout* layout = current();
    if (!layout) return;
    const ContentArea& area = platform_.content();
    renderer.fillRect(content, {0, 0, area.width, area.height}, kDim);
    renderer.fillRoundedRect(content, layout->card, kCardRadius, kCardFill);
    for (std::size_t i = 0; i < layout->buttons.size(); ++i) {
        const Rect& r = layout->buttons[i];
        if (pressed_ == static_cast<int>(i) + 1) renderer.fillRect(content, r, kPressedFill);
        renderer.strokeLine(content, {r.xMin, r.yMin}, {r.xMax, r.yMin}, 0.5, kSeparator);
        if (i > 0 && r.yMin == layout->buttons[0].yMin) {
            renderer.strokeLine(content, {r.xMin, r.yMin}, {r.xMin, r.yMax}, 0.5, kSeparator);
        }
    }
    for (const TextPtr& text : layout->texts)
        renderer.drawTree(*text, content, 1.0);
}

bool AlertCards::pointerDown(Point at) {
    const Layout* layout = current();
    if (!layout) return false;
    pressed_ = 0;
    for (std::size_t i = 0; i < layout->buttons.size(); ++i) {
        if (inside(layout->buttons[i], at)) pressed_ = static_cast<int>(i) + 1;
    }
    return true;
}

bool AlertCards::pointerUp(Point at) {
    const Layout* layout = current();
    if (!layout) return false;
    int chosen = 0;
    for (std::size_t i = 0; i < layout->buttons.size(); ++i) {
        if (inside(layout->buttons[i], at)) chosen = static_cast<int>(i) + 1;
    }
    AlertId id = layout->id;
    bool choose = chosen != 0 && chosen == pressed_;
    pressed_ = 0;
    if (choose) platform_.get<Alerts>().answer(id, chosen);
    return true;
}

bool AlertCards::key(SDL_Keycode key) {
    const Layout* layout = current();
    if (!layout) return false;
    AlertId id = layout->id;
    int count = static_cast<int>(layout->buttons.size());
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        if (count > 0) platform_.get<Alerts>().answer(id, 1);
    } else if (key == SDLK_ESCAPE) {
        if (count > 0) {
            platform_.get<Alerts>().answer(id, count);
        } else {
            platform_.get<Alerts>().cancel(id);
        }
    }
    // Every key belongs to the alert while it is open.
    return true;
}

// ---- web view ---------------------------------------------------------------------------

BrowserPresenter::BrowserPresenter(Opener opener) : opener_(std::move(opener)) {}

bool BrowserPresenter::openable(const std::string& address) {
    auto startsWith = [&](std::string_view prefix) {
        if (address.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
        }
        return true;
    };
    // Anything else (file:, a command-like string) is no page of the app's.
    return startsWith("http://") || startsWith("https://");
}

void BrowserPresenter::load(WebView&, const std::string& address) {
    if (opener_ && openable(address)) opener_(address);
}

void drawWebPanels(Renderer& renderer, const Affine& content) {
    Platform& platform = renderer.platform();
    const WebViews* views = platform.find<WebViews>();
    if (!views) return;
    auto& texts = platform.get<WebPanelTexts>();
    std::erase_if(texts.panels, [&](const auto& entry) {
        const auto& showing = views->showing();
        return std::find(showing.begin(), showing.end(), entry.first) == showing.end();
    });
    for (const WebView* view : views->showing()) {
        if (!view->effectivelyVisible()) continue;
        Rect box = view->localBounds();
        auto& panel = texts.panels[view];
        double textWidth = std::max(1.0, box.width() - 2 * kPanelPadding);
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
        Affine m = content * worldOf(*view);
        double alpha = view->effectiveAlpha();
        Color fill = kPanelFill, border = kPanelBorder;
        fill.a = static_cast<float>(alpha);
        border.a = static_cast<float>(alpha);
        renderer.fillRect(m, box, fill);
        renderer.strokeRoundedRect(m, box, 0.0, 1.0, border);
        renderer.pushClip(m, box);
        double y = box.yMin + kPanelPadding;
        for (const TextPtr& t : {panel.title, panel.link, panel.hint}) {
            if (t->text().empty()) continue;
            t->x = box.xMin + kPanelPadding;
            t->y = y;
            renderer.drawTree(*t, m, alpha);
            y += t->height() + kPanelPadding / 2;
        }
        renderer.popClip();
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
    std::int64_t minute = -1;
    TextPtr clock;
};

}  // namespace

void drawStatusBar(Renderer& renderer, const Affine& content) {
    Platform& platform = renderer.platform();
    const StatusBar* bar = platform.find<StatusBar>();
    if (!bar || bar->hidden()) return;
    const ContentArea& area = platform.content();
    renderer.fillRect(content, {0, 0, area.width, bar->height()}, kStatusFill);
    auto& text = platform.get<StatusBarText>();
    std::time_t now = static_cast<std::time_t>(platform.get<WallClock>().seconds());
    if (now / 60 != text.minute) {
        text.minute = now / 60;
        std::tm local{};
        localtime_r(&now, &local);
        char clock[8];
        std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);
        text.clock =
            makeText(platform, clock, kStatusTextSize, 0, true, kStatusText, TextAlign::Left);
        text.clock->anchorX = text.clock->anchorY = 0.5;
    }
    text.clock->x = area.width / 2;
    text.clock->y = bar->height() / 2;
    renderer.drawTree(*text.clock, content, 1.0);
}

// ---- busy indicator ---------------------------------------------------------------------

void drawBusyIndicator(Renderer& renderer, const Affine& content) {
    Platform& platform = renderer.platform();
    const BusyIndicator* busy = platform.find<BusyIndicator>();
    if (!busy || !busy->showing()) return;
    const ContentArea& area = platform.content();
    Point centre{area.width / 2, area.height / 2};
    renderer.fillRoundedRect(content,
                             {centre.x - 2 * kBusyRadius, centre.y - 2 * kBusyRadius,
                              centre.x + 2 * kBusyRadius, centre.y + 2 * kBusyRadius},
                             8.0, Color(0, 0, 0, 0.6f));
    double turn = std::fmod(platform.now(), kBusyPeriod) / kBusyPeriod;
    int lead = static_cast<int>(turn * kBusyDots);
    for (int i = 0; i < kBusyDots; ++i) {
        double angle = 2 * std::numbers::pi * i / kBusyDots - std::numbers::pi / 2;
        int behind = (lead - i + kBusyDots) % kBusyDots;
        float shade = 1.0f - static_cast<float>(behind) / kBusyDots;
        renderer.fillCircle(
            content,
            {centre.x + kBusyRadius * std::cos(angle), centre.y + kBusyRadius * std::sin(angle)},
            kBusyDotRadius, Color(1, 1, 1, 0.25f + 0.75f * shade));
    }
}

}  // namespace plat::sdl
