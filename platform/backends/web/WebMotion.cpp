#include "platform/backends/web/WebMotion.hpp"

#include <emscripten.h>

#include "platform/backends/web/WebBackend.hpp"
#include "platform/backends/web/WebHost.hpp"
#include "platform/core/Platform.hpp"
#include "platform/system/MotionStatus.hpp"

namespace plat::web {

void PageMotion::attach(Platform& platform) {
    if (!host::isSecure()) platform.get<MotionStatus>().set(MotionState::Insecure);
    host::requestMotionPermission();
}

void PageMotion::follow(Platform& platform, bool pageHidden) {
    bool wanted = platform.accelerometer().hasSubscribers() && !pageHidden;
    if (wanted == on_) return;
    on_ = wanted;
    // While the page is hidden no events come; the first after it carries a time stamp that
    // spans the spell, and the meter judges the gap from it.
    if (wanted) {
        host::motionStart();
    } else {
        host::motionStop();
    }
    host::wakeLock(wanted);
}

void PageMotion::detach() {
    if (on_) host::motionStop();
}

void PageMotion::event(Platform& platform, const MotionEvent& event, double loopTime) {
    if (!on_) return;
    platform.accelerometer().feed(motionReading(event, loopTime));
}

void PageMotion::permission(Platform& platform, int state) {
    if (state != 0) return;
    platform.get<MotionStatus>().set(MotionState::Refused);
}

}  // namespace plat::web

using plat::web::WebBackend;

// The page's sensor reports (HOST.md, "The exports").
extern "C" {

EMSCRIPTEN_KEEPALIVE void cpr_motion(double x, double y, double z, int hasGravity, double interval,
                                     double timeStamp) {
    auto* b = WebBackend::current();
    if (!b) return;
    plat::web::MotionEvent event{x, y, z, hasGravity != 0, interval, timeStamp};
    b->motion().event(b->platform(), event, b->loopTimeNow());
}

EMSCRIPTEN_KEEPALIVE void cpr_motion_permission(int state) {
    auto* b = WebBackend::current();
    if (b) b->motion().permission(b->platform(), state);
}

}  // extern "C"
