/*
 * Shows a list of images full screen over a black backdrop, with paging, zooming and dismissal by
 * a vertical drag. At most three images exist at once: the current one and its neighbours. The
 * backdrop receives new touches; each accepted finger gets an invisible proxy that holds its
 * focus, and mode_ decides what its moves do. When fingers lift, a settle method starts tweens
 * whose completion sets mode_ back to None, which the close button and the back key wait for.
 * openImageViewer sets all this state up and cleanUp takes it down.
 */
#include "app/ui/ImageViewer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/Platform.hpp"
#include "platform/core/Tween.hpp"
#include "platform/media/SystemUi.hpp"

namespace cpr {

namespace {

using L = ViewerGestureLimits;

constexpr double kCloseButtonShare = 0.15;     // of the smaller screen side
constexpr double kCloseCrossReach = 0.2;       // of the button side, from the centre
constexpr double kCloseStrokeDivisor = 320.0;  // stroke width = screen width / this
constexpr double kCloseButtonX = 0.9;          // of the screen width
constexpr double kCloseDiscShare = 0.34;       // disc radius, of the button side
constexpr double kCloseDiscAlpha = 0.62;       // the disc's darkness
constexpr double kCloseRimAlpha = 0.85;        // its thin white rim

}  // namespace

ImageViewer::ImageViewer(App& app) : app_(app), platform_(app.platform()) {}

ImageViewer::~ImageViewer() {
    // The app is ending: nobody is left to tell.
    listener_ = {};
    if (isOpen()) cleanUp();
}

// ---- Geometry ------------------------------------------------------------------------------

double ImageViewer::screenW() const {
    return platform_.content().width;
}
double ImageViewer::screenH() const {
    return platform_.content().height;
}

double ImageViewer::displayedWidth(const Shown& s) const {
    // Scales count by magnitude, so a mirrored group still has a positive width.
    return s.naturalWidth * std::fabs(s.group->xScale);
}
double ImageViewer::displayedHeight(const Shown& s) const {
    return s.naturalHeight * std::fabs(s.group->yScale);
}
double ImageViewer::effectiveWidth(const Shown& s) const {
    // An image narrower than the screen counts as screen-wide. That keeps its neighbours out of
    // view, and it reduces the pan range in moveFingers to the centre: 300 on a screen of 400
    // counts as 400, so both limits become 200.
    return std::max(displayedWidth(s), screenW());
}
double ImageViewer::effectiveHeight(const Shown& s) const {
    return std::max(displayedHeight(s), screenH());
}

// Computes where the neighbours belong for a given centre of the current image without moving
// anything, so settleHorizontal can ask about a tween's target. With a screen of 400, three images
// counting as 400 and a gap of 10, a centre of 200 gives -210 and 610. A missing neighbour yields
// 0, which callers must not use as a position.
void ImageViewer::placeNeighboursFor(double currentX, double& prevX, double& nextX) const {
    double curHalf = effectiveWidth(*cur_) / 2.0;
    prevX = prev_ ? currentX - curHalf - effectiveWidth(*prev_) / 2.0 - L::kImageGap : 0.0;
    nextX = next_ ? currentX + curHalf + effectiveWidth(*next_) / 2.0 + L::kImageGap : 0.0;
}

void ImageViewer::placeNeighbours() {
    double prevX = 0, nextX = 0;
    placeNeighboursFor(cur_->group->x, prevX, nextX);
    if (prev_) prev_->group->x = prevX;
    if (next_) next_->group->x = nextX;
}

double ImageViewer::currentZoom() const {
    return cur_ ? cur_->curScale : 1.0;
}
plat::DisplayObject* ImageViewer::currentImage() const {
    return cur_ ? cur_->group.get() : nullptr;
}

// ---- Opening and building --------------------------------------------------------------------

bool ImageViewer::hidesBackground(int index) const {
    // A setting on the image itself overrides the one for the whole viewer.
    return options_.imageData[static_cast<std::size_t>(index)].isHideImageBg.value_or(
        options_.isHideImageBg);
}

// Builds a group with a black rectangle and, if the file loads, the picture on top of it. Without
// a path or a loadable file the result is a screen-sized black placeholder with isRealImg false,
// which cannot be zoomed and which reloadImage tries again. The group is left at its initial
// position; the caller places it. openImageViewer passes applyFit as false for the first image
// because it sets its own starting scale.
std::unique_ptr<ImageViewer::Shown> ImageViewer::buildImage(int index, bool applyFit) {
    auto shown = std::make_unique<Shown>();
    shown->index = index;
    shown->group = plat::Group::create(&platform_.stage());
    const ViewerImage& e = options_.imageData[static_cast<std::size_t>(index)];
    std::string path = e.path;
    // An empty path is kept empty, so that it is still recognised below as having no picture.
    if (e.baseDir != plat::Directory::Resource && !path.empty()) {
        path = platform_.files().pathFor(path, e.baseDir).string();
    }
    std::shared_ptr<plat::Image> image =
        path.empty() ? nullptr : plat::Image::create(platform_, path);
    if (image) {
        shown->isRealImg = true;
        shown->naturalWidth = image->width();
        shown->naturalHeight = image->height();
        // The tighter side decides the fit. A picture of 800 by 400 on a screen of 400 by 600 has
        // aspect 2 against 0.67, so the scale is 400 / 800 = 0.5 and it is shown at 400 by 200.
        double imageAspect = shown->naturalWidth / shown->naturalHeight;
        shown->fullScreenScale = imageAspect >= screenW() / screenH()
                                     ? screenW() / shown->naturalWidth
                                     : screenH() / shown->naturalHeight;
    } else {
        shown->naturalWidth = screenW();
        shown->naturalHeight = screenH();
        shown->fullScreenScale = 1.0;
    }
    // Sized in the picture's natural units and placed in the same group, so it follows every move
    // and scale of the picture.
    shown->background = plat::Rectangle::create(shown->group.get(), 0, 0, shown->naturalWidth,
                                                shown->naturalHeight);
    shown->background->setFillColor(plat::Color(0, 0, 0, 1));
    if (shown->isRealImg) {
        // Made transparent rather than left out, because openImageViewer and close both work on
        // the background of the current image.
        if (hidesBackground(index)) shown->background->alpha = 0;
        shown->group->insert(image);
    }
    // The zoom is relative to the full-screen fit: the group's scale is curScale times
    // fullScreenScale.
    shown->curScale = 1.0;
    if (applyFit) shown->group->xScale = shown->group->yScale = shown->fullScreenScale;
    // A new image goes on top of the stage: above the backdrop, but the controls and the
    // fingers' proxies stay in front of it.
    if (controls_) controls_->toFront();
    for (const auto& f : fingers_.fingers())
        f.proxy->toFront();
    shown->curX = shown->group->x;
    shown->curY = shown->group->y;
    return shown;
}

void ImageViewer::removeShown(std::unique_ptr<Shown>& shown) {
    if (!shown) return;
    // Tweens go first, so none keeps driving a group that has left the stage.
    platform_.tweens().cancelAll(shown->group.get());
    shown->group->removeSelf();
    shown.reset();
}

void ImageViewer::buildCloseButton() {
    controls_ = plat::Group::create(&platform_.stage());
    double top = platform_.get<plat::StatusBar>().height();
    plat::DisplayPtr button;
    // A custom image that cannot be loaded leaves button empty, and the drawn button below takes
    // its place.
    if (options_.cancelButtonImage) {
        auto image = plat::Image::create(platform_, *options_.cancelButtonImage, controls_.get());
        if (image) {
            image->x = kCloseButtonX * screenW();
            image->y = top + image->height() / 2.0;
            button = image;
        }
    }
    if (!button) {
        // On a screen of 320 by 480 the side is 0.15 * 320 = 48 and the centre lies at x = 288, so
        // the button reaches to 312. Its top edge starts below the status bar.
        double side = std::min(kCloseButtonShare * screenW(), kCloseButtonShare * screenH());
        double cx = kCloseButtonX * screenW(), cy = top + side / 2.0;
        auto square = plat::Rectangle::create(controls_.get(), cx, cy, side, side);
        // The unseen square is the touch area. It is larger than the disc, whose diameter is only
        // 0.68 of the side.
        square->isVisible = false;
        square->isHitTestable = true;
        // A dark disc under the cross, so the control reads on a white chart and a black
        // backdrop alike.
        auto disc = plat::Circle::create(controls_.get(), cx, cy, kCloseDiscShare * side);
        disc->setFillColor(plat::Color(0, 0, 0, kCloseDiscAlpha));
        disc->strokeWidth = screenW() / kCloseStrokeDivisor;
        disc->setStrokeColor(plat::Color(1, 1, 1, kCloseRimAlpha));
        disc->name = "viewerCloseDisc";
        double reach = kCloseCrossReach * side;
        // In the first pass the stroke falls from left to right, in the second it rises; together
        // they make the cross.
        for (double dir : {1.0, -1.0}) {
            auto stroke = plat::Line::create(
                controls_.get(), {{cx - reach, cy - dir * reach}, {cx + reach, cy + dir * reach}});
            stroke->strokeWidth = screenW() / kCloseStrokeDivisor;
            stroke->setStrokeColor(plat::Color(1, 1, 1, 1));
        }
        controls_->alpha = 0;
        button = square;
    }
    button->onTouch = [this](const plat::TouchEvent& e) { return onCloseTouch(e); };
}

bool ImageViewer::openImageViewer(ImageViewerOptions options, Listener listener) {
    // Refuses before touching any state, so a viewer that is already open keeps its options and
    // listener.
    if (isOpen() || options.imageData.empty()) return false;

    options_ = std::move(options);
    listener_ = std::move(listener);
    auto& input = platform_.get<plat::Input>();
    input.setMultitouch(true);
    keyListener_ = input.addKeyListener([this](const plat::KeyEvent& e) { return onKey(e); });

    // Created before the images and the controls, so that it lies behind them on the stage.
    backdrop_ = plat::Rectangle::create(&platform_.stage(), screenW() / 2, screenH() / 2, screenW(),
                                        screenH());
    backdrop_->setFillColor(plat::Color(0, 0, 0, 1));
    backdrop_->alpha = 0;
    backdrop_->isHitTestable = true;
    backdrop_->onTouch = [this](const plat::TouchEvent& e) { return onBackdropTouch(e); };
    backdrop_->onTap = [this](const plat::TapEvent& e) { return onBackdropTap(e); };
    // Until the backdrop's fade ends and sets None, double taps, the close button and the back key
    // are refused.
    mode_ = Mode::FadeIn;

    int count = static_cast<int>(options_.imageData.size());
    // Out-of-range requests go to the nearest image: with three images, 7 becomes 2 and -1 becomes
    // 0.
    index_ = std::clamp(options_.imageToDisplayIdx, 0, count - 1);

    cur_ = buildImage(index_, false);
    // With a start rectangle the image grows out of that place. The two scales are set separately,
    // so the picture fills the rectangle exactly even if the proportions differ: a width of 100
    // for a picture 800 wide gives 0.125. Without one it fades in at the centre from half its
    // fitted size.
    if (const std::optional<ViewerRect>& pos = options_.imagePos) {
        cur_->group->x = pos->centerX;
        cur_->group->y = pos->centerY;
        cur_->group->xScale = pos->width / cur_->naturalWidth;
        cur_->group->yScale = pos->height / cur_->naturalHeight;
    } else {
        cur_->group->x = screenW() / 2;
        cur_->group->y = screenH() / 2;
        cur_->group->alpha = 0;
        cur_->group->xScale = cur_->group->yScale = cur_->fullScreenScale / 2.0;
    }
    // The working position is set to where the opening tween will end, not to where the image
    // starts.
    cur_->curX = screenW() / 2;
    cur_->curY = screenH() / 2;

    if (index_ > 0) {
        prev_ = buildImage(index_ - 1, true);
        // Centred half a screen beyond the edge, a fitted neighbour just touches the screen from
        // outside. The gap is added when placeNeighbours first runs.
        prev_->group->x = prev_->curX = -0.5 * screenW();
        prev_->group->y = prev_->curY = screenH() / 2;
    }
    if (index_ < count - 1) {
        next_ = buildImage(index_ + 1, true);
        next_->group->x = next_->curX = 1.5 * screenW();
        next_->group->y = next_->curY = screenH() / 2;
    }
    buildCloseButton();

    plat::TweenParams backdropIn;
    backdropIn.time = kOpenCloseTime;
    backdropIn.alpha = 1.0;
    backdropIn.onComplete = [this](plat::DisplayObject&) { mode_ = Mode::None; };
    platform_.tweens().to(backdrop_, backdropIn);
    fadeControls(1.0, kOpenCloseTime);

    plat::TweenParams imageIn;
    imageIn.time = kOpenCloseTime;
    imageIn.easing = plat::Easing::OutSine;
    imageIn.alpha = 1.0;
    imageIn.x = screenW() / 2;
    imageIn.y = screenH() / 2;
    imageIn.xScale = imageIn.yScale = cur_->fullScreenScale;
    animate(*cur_->group, imageIn, true);
    // A background hidden by the options already has alpha 0 and must stay so; only a visible one
    // is reset and faded in along with the image.
    if (cur_->background->alpha > 0) {
        cur_->background->alpha = 0;
        plat::TweenParams bgIn;
        bgIn.time = kOpenCloseTime;
        bgIn.easing = plat::Easing::OutSine;
        bgIn.alpha = 1.0;
        platform_.tweens().to(cur_->background, bgIn);
    }
    return true;
}

std::optional<ViewerRect> ImageViewer::getImagePosForImageViewer(
    const plat::DisplayObject* object) const {
    if (!object) return std::nullopt;
    // Position and size are both taken in content coordinates, so an object inside moved or scaled
    // groups gives the rectangle seen on screen. The result fits imagePos at opening and the
    // listener's answer at closing.
    plat::Point centre = object->localToContent({0, 0});
    plat::Rect bounds = object->contentBounds();
    return ViewerRect{centre.x, centre.y, bounds.width(), bounds.height()};
}

void ImageViewer::reloadImage() {
    if (!isOpen()) return;
    auto rebuild = [this](std::unique_ptr<Shown>& shown, bool isCurrent) {
        // Only placeholders are built again; pictures that did load keep their zoom and position.
        if (!shown || shown->isRealImg) return;
        // Read before removeShown, which destroys the object that holds these values.
        double x = shown->group->x, y = shown->group->y, cx = shown->curX, cy = shown->curY;
        int index = shown->index;
        removeShown(shown);
        shown = buildImage(index, true);
        shown->group->x = x;
        shown->group->y = y;
        if (isCurrent) {
            shown->curX = cx;
            shown->curY = cy;
        }
    };
    rebuild(cur_, true);
    rebuild(prev_, false);
    rebuild(next_, false);
    // A picture that has now loaded may differ in size from its placeholder, so the spacing is
    // worked out afresh.
    placeNeighbours();
}

// ---- Animations ------------------------------------------------------------------------------

void ImageViewer::animate(plat::DisplayObject& object, plat::TweenParams params, bool isImage) {
    plat::TweenId id = platform_.tweens().to(object.shared_from_this(), std::move(params));
    // Remembered so that a new finger, a double tap or closing can stop the movement.
    // onBackdropTouch also reads a non-empty list as an image in motion.
    if (isImage) imageAnimations_.push_back(id);
}

void ImageViewer::cancelImageAnimations() {
    std::vector<plat::TweenId> running;
    // The member is emptied before the first cancel, so the list is consistent whatever cancelling
    // sets off.
    running.swap(imageAnimations_);
    for (plat::TweenId id : running)
        platform_.tweens().cancel(id);
}

void ImageViewer::fadeControls(double to, double time) {
    // Only one fade of the controls runs at a time. The id 0 means none, which moveFingers tests
    // before it starts another.
    if (controlsFade_) platform_.tweens().cancel(controlsFade_);
    plat::TweenParams fade;
    fade.time = time;
    fade.easing = plat::Easing::OutSine;
    fade.alpha = to;
    fade.onComplete = [this](plat::DisplayObject&) { controlsFade_ = 0; };
    controlsFade_ = platform_.tweens().to(controls_, fade);
}

void ImageViewer::notify(const ImageViewerEvent& event) const {
    if (listener_) listener_(event);
}

// ---- Fingers -------------------------------------------------------------------------------

void ImageViewer::syncWorkingPositions() {
    // curX and curY follow the fingers without limits, while the group shows the position after
    // the rubber band. Making them equal lets the next drag start from what is on screen instead
    // of jumping.
    for (Shown* s : {prev_.get(), cur_.get(), next_.get()}) {
        if (!s) continue;
        s->curX = s->group->x;
        s->curY = s->group->y;
    }
}

void ImageViewer::takeFinger(const plat::TouchEvent& event) {
    // Stops an image still settling, so the finger catches it where it is.
    cancelImageAnimations();
    Finger f;
    f.id = event.id;
    f.x = f.xStart = event.x;
    f.y = f.yStart = event.y;
    f.time = event.time;
    auto proxy = plat::Circle::create(&platform_.stage(), event.x, event.y, kProxyRadius);
    proxy->isVisible = false;
    proxy->isHitTestable = true;
    proxy->onTouch = [this](const plat::TouchEvent& e) { return onFingerTouch(e); };
    // With the focus on the proxy, the later events of this finger go to onFingerTouch, also when
    // it has left the small circle.
    platform_.get<plat::Input>().setFocus(proxy.get(), event.id);
    f.proxy = proxy;
    fingers_.add(std::move(f));
    syncWorkingPositions();
}

void ImageViewer::dropAllFingers() {
    auto& input = platform_.get<plat::Input>();
    // takeAll hands the fingers over and leaves the tracker without them, so a late event for one
    // of them finds nothing in onFingerTouch.
    for (auto& f : fingers_.takeAll()) {
        input.setFocus(nullptr, f.id);
        f.proxy->removeSelf();
    }
}

bool ImageViewer::onBackdropTouch(const plat::TouchEvent& event) {
    // A finger is taken once, on its first contact, and only if acceptsFinger agrees. The mode,
    // the fingers already down, a running image animation and a held close button all count.
    if (event.phase == plat::TouchPhase::Began &&
        acceptsFinger(mode_, fingers_.size(), !imageAnimations_.empty(), closePressed_) &&
        !fingers_.find(event.id)) {
        takeFinger(event);
    }
    return true;
}

bool ImageViewer::onFingerTouch(const plat::TouchEvent& event) {
    Finger* f = fingers_.find(event.id);
    // The finger may have been dropped already, as happens to the remaining ones when a pinch
    // ends.
    if (!f) return true;
    if (event.phase == plat::TouchPhase::Moved) {
        // Must come before the position and time are updated, since the speed is measured against
        // the previous sample.
        FingerTracker::sampleSpeed(*f, event.x, event.y, event.time);
        if (mode_ == Mode::None) chooseMode(*f, event.x, event.y);
        if (mode_ == Mode::Horizontal || mode_ == Mode::Vertical || mode_ == Mode::Zoom) {
            moveFingers(*f, event);
        } else {
            // While no mode is settled the image stays still, but the finger's position is kept
            // current, so the drag later starts without a leap.
            fingers_.moveTo(*f, event.x, event.y);
        }
        f->time = event.time;
    } else if (event.phase == plat::TouchPhase::Ended ||
               event.phase == plat::TouchPhase::Cancelled) {
        releaseFinger(event.id);
    }
    return true;
}

ViewerImageEdges ImageViewer::currentEdges() const {
    const Shown& c = *cur_;
    // Uses the displayed size, not the effective one: the edges are those of the visible picture,
    // even if it is narrower than the screen.
    double half = displayedWidth(c) / 2.0, halfH = displayedHeight(c) / 2.0;
    return {c.group->x - half, c.group->x + half, c.group->y - halfH, c.group->y + halfH,
            c.isRealImg};
}

void ImageViewer::chooseMode(const Finger& moved, double x, double y) {
    // Neighbours are shown only while paging. Otherwise they could come into view beside an image
    // that is being zoomed or dragged away.
    if (prev_) prev_->group->isVisible = false;
    if (next_) next_->group->isVisible = false;
    // The distance runs from the first contact, not from the last event, so small moves add up.
    // The qualifier is needed because the member of the same name hides the free function.
    mode_ = cpr::chooseMode(fingers_.size(), x - moved.xStart, y - moved.yStart, currentEdges(),
                            screenW(), screenH());
    if (mode_ == Mode::Horizontal) {
        if (prev_) prev_->group->isVisible = true;
        if (next_) next_->group->isVisible = true;
    }
}

void ImageViewer::moveFingers(Finger& moved, const plat::TouchEvent& event) {
    // Read before pinch, which moves the finger to its new place and so shifts the centroid.
    double oldCx = fingers_.centroidX(), oldCy = fingers_.centroidY();
    double factor = fingers_.pinch(moved, event.x, event.y);
    double centroidX = fingers_.centroidX(), centroidY = fingers_.centroidY();

    Shown& c = *cur_;
    double ratio = 1.0;
    if (c.isRealImg) {
        double oldScale = c.group->xScale;
        // curScale grows without limit, and only the shown scale goes through the rubber band.
        // Pinching back therefore retraces the same path.
        c.curScale *= factor;
        double shownZoom = rubberBand(c.curScale, L::kMinZoom, L::kMaxZoom, L::kZoomBand);
        c.group->xScale = c.group->yScale = shownZoom * c.fullScreenScale;
        ratio = c.group->xScale / oldScale;
    }

    if (mode_ != Mode::Vertical) {
        // Keeps the point under the fingers in place while scaling. With curX 200, a centroid
        // going from 100 to 110 and a ratio of 1.5, the result is (200 - 100) * 1.5 + 110 = 260.
        // The ratio comes from the shown scales, so it fits what is on screen.
        c.curX = (c.curX - oldCx) * ratio + centroidX;
        double half = effectiveWidth(c) / 2.0, k = screenW() / 4.0;
        // Limits for the centre at which no empty strip opens beside the image. An effective width
        // of 800 on a screen of 400 gives 0 to 400; at 0 the right edge lies exactly on the
        // screen's right side.
        double lo = screenW() - half, hi = half;
        if (mode_ == Mode::Zoom) {
            c.group->x = rubberBand(c.curX, lo, hi, k);
        } else {
            // On a side with a neighbour the limit is pushed out of reach, so the image moves
            // freely towards it; at the end of the list the rubber band resists.
            c.group->x = rubberBand(c.curX, next_ ? -1e300 : lo, prev_ ? 1e300 : hi, k);
        }
    }
    if (mode_ != Mode::Horizontal) {
        c.curY = (c.curY - oldCy) * ratio + centroidY;
        if (mode_ == Mode::Zoom) {
            double half = effectiveHeight(c) / 2.0, k = screenW() / 4.0;
            c.group->y = rubberBand(c.curY, screenH() - half, half, k);
        } else {
            c.group->y = c.curY;
            double travelled = std::fabs(event.y - moved.yStart);
            // Half a screen height of travel makes the backdrop fully transparent. On a height of
            // 600, a drag of 150 gives 1 - 150 / 300 = 0.5.
            backdrop_->alpha = 1.0 - std::min(1.0, travelled / (screenH() / 2.0));
            // The time shrinks with the remaining opacity, so controls that are already
            // transparent have nothing left to fade.
            if (!controlsFade_) fadeControls(0.0, controls_->alpha * kOpenCloseTime);
        }
    }
    placeNeighbours();

    if (mode_ == Mode::Horizontal) {
        double half = effectiveWidth(c) / 2.0;
        // Paging happens while the finger is still down, once the image's edge and the gap have
        // passed the middle. With a screen of 400, a width of 400 and a gap of 10, the previous
        // image takes over from a centre of 410.
        if (prev_ && c.group->x - half - L::kImageGap >= screenW() / 2.0) {
            switchImage(-1);
        } else if (next_ && c.group->x + half + L::kImageGap <= screenW() / 2.0) {
            switchImage(+1);
        }
    }
}

void ImageViewer::switchImage(int direction) {
    int previousIndex = index_;
    if (direction < 0) {
        // Shifts the three images by one place. The far neighbour is removed, the others change
        // owner without being rebuilt, and a new one is built only if the list goes on. At either
        // end the pointer stays null after the move.
        removeShown(next_);
        next_ = std::move(cur_);
        cur_ = std::move(prev_);
        index_ -= 1;
        if (index_ > 0) prev_ = buildImage(index_ - 1, true);
    } else {
        removeShown(prev_);
        prev_ = std::move(cur_);
        cur_ = std::move(next_);
        index_ += 1;
        if (index_ + 1 < static_cast<int>(options_.imageData.size())) {
            next_ = buildImage(index_ + 1, true);
        }
    }
    // A newly built neighbour still sits at its initial height, and chooseMode may have hidden the
    // other one.
    for (Shown* s : {prev_.get(), next_.get()}) {
        if (!s) continue;
        s->group->y = s->curY = cur_->group->y;
        s->group->isVisible = true;
    }
    cur_->curX = cur_->group->x;
    cur_->curY = cur_->group->y;
    placeNeighbours();
    // Sent last, when the index, the images and their places already belong to the new picture.
    notify({ImageViewerEvent::Phase::ChangePic, index_, previousIndex, cur_->isRealImg});
}

void ImageViewer::releaseFinger(std::uint64_t id) {
    std::optional<Finger> released = fingers_.remove(id);
    if (!released) return;
    // This copy outlives the tracker's entry, so the settle methods can still read the speed of
    // the last finger.
    const Finger& last = *released;
    platform_.get<plat::Input>().setFocus(nullptr, id);
    last.proxy->removeSelf();

    switch (mode_) {
        case Mode::Zoom:
            // A placeholder is not scaled by a pinch, so there is no zoom to settle.
            if (!cur_->isRealImg) {
                mode_ = Mode::None;
                break;
            }
            {
                // When one of several fingers lifts, the others are dropped too, so a pinch does
                // not turn into a one-finger pan. The zoom is then brought back within its limits.
                bool othersDown = !fingers_.empty();
                if (othersDown) dropAllFingers();
                settleZoom(othersDown);
            }
            break;
        case Mode::Horizontal:
            // Paging and dismissal are decided only when the last finger has lifted.
            if (fingers_.empty()) settleHorizontal(last);
            break;
        case Mode::Vertical:
            if (fingers_.empty()) settleVertical(last);
            break;
        default:
            if (fingers_.empty()) mode_ = Mode::None;
            break;
    }
}

void ImageViewer::endGesture() {
    syncWorkingPositions();
    mode_ = Mode::None;
}

void ImageViewer::settleZoom(bool clamp) {
    Shown& c = *cur_;
    double zoom = c.curScale;
    bool clamped = false;
    if (clamp && (zoom > L::kMaxZoom || zoom < L::kMinZoom)) {
        zoom = std::clamp(zoom, L::kMinZoom, L::kMaxZoom);
        clamped = true;
    }
    // The resting place must be worked out for the size the image will end up with: the clamped
    // one if the zoom is corrected, otherwise the one now shown.
    double scale = clamped ? zoom * c.fullScreenScale : c.group->xScale;
    double w = c.naturalWidth * scale, h = c.naturalHeight * scale;
    double tx = snapAxis(c.group->x, w, screenW()), ty = snapAxis(c.group->y, h, screenH());
    // The larger of the two shifts sets the time. Moving by 100 on a screen 400 wide takes a
    // quarter of kTapZoomTime.
    double fraction =
        std::max(std::fabs(tx - c.group->x) / screenW(), std::fabs(ty - c.group->y) / screenH());
    auto done = [this](plat::DisplayObject&) {
        imageAnimations_.clear();
        endGesture();
    };
    // There are three outcomes: the image moves and takes its final scale on the way, it only
    // changes scale, or it already rests and the gesture ends at once. In the first two the
    // completion callback ends the gesture.
    if (fraction > 0) {
        if (clamped) c.curScale = zoom;
        plat::TweenParams settle;
        settle.time = kTapZoomTime * fraction;
        settle.easing = plat::Easing::OutSine;
        settle.x = tx;
        settle.y = ty;
        settle.xScale = settle.yScale = c.curScale * c.fullScreenScale;
        settle.onComplete = done;
        animate(*c.group, settle, true);
    } else if (clamped) {
        c.curScale = zoom;
        plat::TweenParams settle;
        settle.time = kOpenCloseTime;
        settle.easing = plat::Easing::OutSine;
        settle.xScale = settle.yScale = zoom * c.fullScreenScale;
        settle.onComplete = done;
        animate(*c.group, settle, true);
    } else {
        endGesture();
    }
}

void ImageViewer::settleHorizontal(const Finger& last) {
    double half = effectiveWidth(*cur_) / 2.0;
    int step =
        flingStep(last, platform_.now(), prev_ != nullptr, cur_->group->x - half - L::kImageGap,
                  next_ != nullptr, cur_->group->x + half + L::kImageGap, screenW());
    // Must come before the reference below is taken, because switchImage makes another image the
    // current one.
    if (step != 0) switchImage(step);
    Shown& c = *cur_;
    double target = snapAxis(c.group->x, effectiveWidth(c), screenW());
    // The time follows the distance: 100 of a screen width of 400 takes a quarter of
    // kOpenCloseTime.
    double time = kOpenCloseTime * std::fabs(target - c.group->x) / screenW();
    double prevX = 0, nextX = 0;
    placeNeighboursFor(target, prevX, nextX);

    plat::TweenParams snap;
    snap.time = time;
    snap.easing = plat::Easing::OutSine;
    snap.x = target;
    snap.onComplete = [this](plat::DisplayObject&) {
        imageAnimations_.clear();
        endGesture();
    };
    animate(*c.group, snap, true);
    // The neighbours get the same time and easing as the current image, so the three glide as one
    // strip with a constant gap. Only the current image's tween ends the gesture.
    for (auto [shown, x] : {std::pair{prev_.get(), prevX}, std::pair{next_.get(), nextX}}) {
        if (!shown) continue;
        plat::TweenParams follow;
        follow.time = time;
        follow.easing = plat::Easing::OutSine;
        follow.x = x;
        animate(*shown->group, follow, true);
    }
}

void ImageViewer::settleVertical(const Finger& last) {
    std::string direction =
        dismissDirection(last, platform_.now(), backdrop_->alpha, cur_->group->y, screenH());
    // An empty direction means the drag was not enough to dismiss, and everything returns to the
    // open state.
    if (!direction.empty()) {
        close(direction);
        return;
    }
    Shown& c = *cur_;
    double target = screenH() / 2.0;
    double time = kOpenCloseTime * std::fabs(target - c.group->y) / screenW();
    plat::TweenParams snap;
    snap.time = time;
    snap.easing = plat::Easing::OutSine;
    snap.y = target;
    snap.onComplete = [this](plat::DisplayObject&) {
        imageAnimations_.clear();
        endGesture();
    };
    animate(*c.group, snap, true);
    plat::TweenParams backdropBack;
    backdropBack.time = time;
    backdropBack.alpha = 1.0;
    platform_.tweens().to(backdrop_, backdropBack);
    // Lasts only as long as the missing part: from an alpha of 0.25 the fade takes 0.75 of
    // kOpenCloseTime.
    fadeControls(1.0, (1.0 - controls_->alpha) * kOpenCloseTime);
}

bool ImageViewer::onBackdropTap(const plat::TapEvent& event) {
    // A second tap counts only on a loaded picture and with no finger held; the next line also
    // rules out a zoom, opening or closing already under way.
    if (event.numTaps < 2 || !cur_ || !cur_->isRealImg || !fingers_.empty()) return true;
    if (mode_ == Mode::TapZooming || mode_ == Mode::FadeIn || mode_ == Mode::FadeOut) return true;
    doubleTapZoom(event.x, event.y);
    return true;
}

void ImageViewer::doubleTapZoom(double tapX, double tapY) {
    mode_ = Mode::TapZooming;
    cancelImageAnimations();
    Shown& c = *cur_;
    plat::TweenParams zoom;
    zoom.time = kTapZoomTime;
    zoom.easing = plat::Easing::OutQuart;
    // Anything above the fitted size goes back to it; otherwise the image goes to the largest zoom
    // around the tapped point.
    if (c.curScale > 1.0) {
        c.curScale = 1.0;
        zoom.x = screenW() / 2.0;
        zoom.y = screenH() / 2.0;
        zoom.xScale = zoom.yScale = c.fullScreenScale;
    } else {
        double scale = L::kMaxZoom * c.fullScreenScale;
        // Brings the tapped point to the middle of the screen. If the limit were 3, a centre of
        // 200 and a tap at 250 on a screen of 400 give 200 + 3 * (200 - 250) = 50; the point, now
        // 150 right of the centre, lands at 200. The clamp keeps the edges from coming inside the
        // screen, and a side that still fits is centred.
        auto axis = [&](double centre, double tap, double size, double screen) {
            double zoomed = size * scale;
            if (zoomed <= screen) return screen / 2.0;
            double target = screen / 2.0 + L::kMaxZoom * (centre - tap);
            return std::clamp(target, screen - zoomed / 2.0, zoomed / 2.0);
        };
        zoom.x = axis(c.group->x, tapX, c.naturalWidth, screenW());
        zoom.y = axis(c.group->y, tapY, c.naturalHeight, screenH());
        zoom.xScale = zoom.yScale = scale;
        c.curScale = L::kMaxZoom;
    }
    zoom.onComplete = [this](plat::DisplayObject&) {
        imageAnimations_.clear();
        endGesture();
    };
    animate(*c.group, zoom, true);
}

// ---- Close button, keys and closing -------------------------------------------------------------

bool ImageViewer::onCloseTouch(const plat::TouchEvent& event) {
    auto& input = platform_.get<plat::Input>();
    if (event.phase == plat::TouchPhase::Began) {
        // A press is accepted only at rest, so closing cannot start in the middle of a gesture or
        // an animation.
        if (fingers_.empty() && mode_ == Mode::None && !closePressed_) {
            closePressed_ = true;
            closeTouch_ = event.id;
            input.setFocus(event.target, event.id);
        }
        return true;
    }
    // The id is compared so that lifting another finger does not count as releasing the button.
    if (closePressed_ && event.id == closeTouch_ &&
        (event.phase == plat::TouchPhase::Ended || event.phase == plat::TouchPhase::Cancelled)) {
        closePressed_ = false;
        input.setFocus(nullptr, event.id);
        // A cancelled touch only gives up the press and the focus.
        if (event.phase == plat::TouchPhase::Ended) close("down");
    }
    return true;
}

bool ImageViewer::onKey(const plat::KeyEvent& event) {
    // Acts on release and only at rest. Other keys and other moments also answer true, so the
    // viewer claims every key while it is open.
    if (event.keyName == plat::Input::kBackKey && event.phase == plat::KeyPhase::Up &&
        mode_ == Mode::None) {
        close("down");
    }
    return true;
}

void ImageViewer::close(const std::string& direction) {
    std::optional<ViewerRect> rect;
    // The listener may answer with a rectangle, usually the place of the thumbnail. The image then
    // shrinks into it; without an answer it slides one screen height up or down and fades.
    if (listener_) rect = listener_({ImageViewerEvent::Phase::StartExit, index_});
    fadeControls(0.0, controls_->alpha * kOpenCloseTime);
    mode_ = Mode::FadeOut;
    // Stops any movement still under way before the closing tween starts on the same group.
    cancelImageAnimations();

    Shown& c = *cur_;
    plat::TweenParams out;
    out.time = kOpenCloseTime;
    if (rect) {
        out.easing = plat::Easing::OutSine;
        out.x = rect->centerX;
        out.y = rect->centerY;
        out.xScale = rect->width / c.naturalWidth;
        out.yScale = rect->height / c.naturalHeight;
    } else {
        out.y = c.group->y + (direction == "up" ? -screenH() : screenH());
        out.alpha = 0.0;
    }
    // The viewer stays open until this tween completes, and only then are its objects removed.
    out.onComplete = [this](plat::DisplayObject&) { cleanUp(); };
    animate(*c.group, out, true);

    plat::TweenParams backdropOut;
    backdropOut.time = kOpenCloseTime;
    backdropOut.alpha = 0.0;
    platform_.tweens().to(backdrop_, backdropOut);
    plat::TweenParams bgOut;
    bgOut.time = kOpenCloseTime;
    bgOut.easing = plat::Easing::OutSine;
    bgOut.alpha = 0.0;
    // The black rectangle fades as well, so that only the picture itself is left at the end.
    platform_.tweens().to(c.background, bgOut);
}

void ImageViewer::forceExit() {
    if (isOpen()) cleanUp();
}

void ImageViewer::cleanUp() {
    // Takes everything down at once and without animation. It expects an open viewer, because the
    // backdrop and the controls are used unchecked; the destructor and forceExit test isOpen
    // first.
    auto& input = platform_.get<plat::Input>();
    input.setMultitouch(false);
    input.removeKeyListener(keyListener_);
    keyListener_ = 0;
    imageAnimations_.clear();
    dropAllFingers();
    // The callbacks of these tweens capture this viewer, so they are cancelled before their
    // objects go.
    if (controlsFade_) platform_.tweens().cancel(controlsFade_);
    controlsFade_ = 0;
    platform_.tweens().cancelAll(backdrop_.get());
    backdrop_->removeSelf();
    backdrop_.reset();
    removeShown(prev_);
    removeShown(cur_);
    removeShown(next_);
    controls_->removeSelf();
    controls_.reset();
    int index = index_;
    options_ = {};
    fingers_.resetCentroid();
    closePressed_ = false;
    mode_ = Mode::None;
    // The listener is moved to a local and called last, with every member already reset. It can
    // therefore open the viewer again from inside the call, and storing a new listener does not
    // destroy the one still running.
    Listener listener = std::move(listener_);
    listener_ = {};
    if (listener) listener({ImageViewerEvent::Phase::EndExit, index});
}

}  // namespace cpr
