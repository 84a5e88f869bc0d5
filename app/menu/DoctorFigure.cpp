/*
 * Builds a looping sprite and a repeating timer that alternately pauses and resumes it. The timer
 * handler reads and flips isMoving on this object, which therefore has to outlive the timers it
 * starts.
 */
#include "app/menu/DoctorFigure.hpp"

#include "platform/core/Platform.hpp"

namespace cpr {

DoctorFigure::DoctorFigure(App& app) : platform_(app.platform()) {}

DoctorFigure::Placed DoctorFigure::place(plat::Group& view, const std::string& sheetPath) {
    Placed placed;
    auto sheet = plat::ImageSheet::create(platform_, sheetPath, {kFrameSize, kFrameSize, kFrames});
    plat::SpriteSequence loop;
    loop.start = 1;
    loop.count = kFrames;
    loop.time = ANIMATION_TIME;
    loop.loopCount = 0;
    placed.sprite = plat::Sprite::create(platform_, sheet, {loop}, &view);
    // Without a sprite no timer is started and its id stays 0.
    if (!placed.sprite) return placed;
    placed.sprite->x = kX * platform_.content().width;
    placed.sprite->y = kY * platform_.content().height;
    placed.sprite->xScale = placed.sprite->yScale = kScale;
    placed.sprite->play();
    // Held weakly so that the handler does not keep the sprite alive; once it is gone, a tick
    // changes nothing.
    std::weak_ptr<plat::Sprite> figure = placed.sprite;
    placed.timer = platform_.loop().performWithDelay(
        kToggleTime,
        [this, figure](const plat::TimerEvent&) {
            auto sprite = figure.lock();
            if (!sprite) return;
            if (!isMoving) {
                sprite->pause();
                isMoving = true;
            } else {
                sprite->play();
                isMoving = false;
            }
        },
        plat::kForever, placed.sprite);
    return placed;
}

}  // namespace cpr
