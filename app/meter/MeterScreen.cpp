/*
 * Helpers behind the CPR meter screens: rounding and printing a clock value, placing the panel,
 * asking before leaving, pulsing a picture and carrying a result between scenes. Clock text is
 * made in two steps, milliseconds to whole tenths and tenths to text, so the printing works on
 * integers only. The result record is written to and read from a scene parameter table through the
 * same field list, which keeps both directions in step.
 */
#include "app/meter/MeterScreen.hpp"

#include <cmath>

#include "app/core/GlobalData.hpp"
#include "app/l10n/Localization.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "platform/media/Alerts.hpp"

namespace cpr {

namespace {

constexpr const char* kImages = "Images/Cpr/";

}  // namespace

// Adding a half before the floor sends halves toward positive infinity: 1250 ms gives 13, and -150
// ms gives -1 where std::round would give -2.
long long tenthsOf(double ms) {
    return static_cast<long long>(std::floor(ms / 100.0 + 0.5));
}

std::string secondsText(long long tenths) {
    // The sign is kept apart because integer division loses it for small values: -5 tenths has a
    // whole part of 0 but must read "-0.5".
    const char* sign = tenths < 0 ? "-" : "";
    long long magnitude = tenths < 0 ? -tenths : tenths;
    std::string whole = sign + std::to_string(magnitude / 10);
    if (magnitude % 10 == 0) return whole;
    return whole + "." + std::to_string(magnitude % 10);
}

plat::Rect placeMeterPanel(App& app, plat::Group& view) {
    const plat::ContentArea& area = app.platform().content();
    // Stretched to the screen's shape: on narrow screens the picture's own aspect would leave
    // the panel too low for its content.
    const double width = METER_PANEL_WIDTH * area.width, height = METER_PANEL_HEIGHT * area.height;
    const double x = area.width / 2, y = area.height / 2 + METER_PANEL_DROP;
    // The returned box comes from the computed sizes, so callers can lay out their content even
    // when the picture does not load. A 320 by 480 content area gives a 300.8 by 441.6 panel
    // centred on (160, 248).
    if (auto panel = app.require<DisplayUtility>().loadImageWithWidth(
            {.parent = &view, .path = std::string(kImages) + "bg.png", .side = width})) {
        panel->setSize(width, height);
        panel->x = x;
        panel->y = y;
    }
    return {x - width / 2, y - height / 2, x + width / 2, y + height / 2};
}

void confirmGoHome(App& app) {
    plat::Platform& platform = app.platform();
    const Localization& loc = app.require<Localization>();
    platform.get<plat::Alerts>().show(loc.text("cpr_leave_title"), loc.text("cpr_leave_message"),
                                      {loc.text("cpr_leave_yes"), loc.text("cpr_leave_no")},
                                      [&app, &platform](const plat::AlertEvent& event) {
                                          // Button indexes count from 1, so the scene changes only
                                          // for the first label; a cancelled alert or the second
                                          // button leaves the meter as it is.
                                          if (event.cancelled || event.index != 1) return;
                                          platform.get<plat::SceneManager>().gotoScene(
                                              "Scene.MainScene",
                                              plat::Value(app.require<GlobalData>().SLIDE_RIGHT));
                                      });
}

void pulseForever(App& app, const plat::DisplayPtr& object, double scale, double time,
                  std::shared_ptr<plat::TweenId> running) {
    plat::Tweens& tweens = app.platform().tweens();
    // The callbacks hold the object weakly, so the endless pulse does not keep a removed picture
    // alive; once the lock fails, no further half is started.
    std::weak_ptr<plat::DisplayObject> weak = object;
    plat::TweenParams out;
    out.time = time;
    out.xScale = scale;
    out.yScale = scale;
    out.onComplete = [&app, weak, scale, time, running](plat::DisplayObject&) {
        plat::DisplayPtr target = weak.lock();
        if (!target) return;
        plat::TweenParams back;
        back.time = time;
        back.xScale = 1.0;
        back.yScale = 1.0;
        back.onComplete = [&app, weak, scale, time, running](plat::DisplayObject&) {
            if (plat::DisplayPtr again = weak.lock()) {
                // Starting over with the same shared slot lets the caller's copy follow each new
                // tween id.
                pulseForever(app, again, scale, time, running);
            }
        };
        *running = app.platform().tweens().to(target, std::move(back));
    };
    *running = tweens.to(object, std::move(out));
}

plat::Value resultParamsToValue(const ResultSceneParams& p) {
    auto trace = plat::Table::make();
    trace->items().reserve(p.highPassData.size());
    for (double v : p.highPassData)
        trace->push(v);
    auto out = plat::Table::object({{"highPassData", plat::Value(trace)}});
    for (const ResultField& f : kResultFields)
        out->set(f.key, plat::Value(f.get(p)));
    return plat::Value(out);
}

ResultSceneParams resultParamsFromValue(const plat::Value& v) {
    ResultSceneParams p;
    // The value stays in a local so that it lives as long as the table reference taken from it.
    // Without a table here the trace is left empty.
    const plat::Value traceValue = v["highPassData"];
    if (const plat::TablePtr& trace = traceValue.asTable()) {
        p.highPassData.reserve(trace->length());
        for (const plat::Value& item : trace->items())
            p.highPassData.push_back(item.asNumber());
    }
    for (const ResultField& f : kResultFields)
        f.set(p, v[f.key].asNumber());
    return p;
}

}  // namespace cpr
