// Scripted touches on the open flow-chart viewer with the touch trace on: after any sequence of
// fingers going down, moving, lifting and being cancelled, frames apart or in one frame, the
// viewer settles between its zoom limits once every finger is off, the back key closes it, and
// nothing of it is left on the stage.
//
// An input is a list of three-byte events: the first byte's low two bits are the phase
// (began, moved, ended, cancelled), the next two the finger, the high four the frames served
// before it; the others are x and y across the screen.
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "app/core/App.hpp"
#include "app/ui/ImageViewer.hpp"
#include "platform/core/Console.hpp"
#include "platform/display/Input.hpp"

namespace {

constexpr const char* kChart = "Images/Common/flowchart.jpg";
constexpr std::size_t kMaxEvents = 400;
constexpr int kFingers = 4;
constexpr int kSettleSeconds = 600;

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_touch: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::Platform& platform = fuzz_support::platform();
    platform.console().enableTraces(static_cast<unsigned>(plat::Trace::Touch));
    plat::Input& input = platform.get<plat::Input>();
    {
        cpr::App app(platform);
        auto& viewer = app.require<cpr::ImageViewer>();
        cpr::ImageViewerOptions options;
        options.imageData.push_back({.path = kChart});
        require(viewer.openImageViewer(options, nullptr), "the viewer opens");
        const double w = platform.content().width, h = platform.content().height;
        for (std::size_t at = 0; at + 3 <= size && at / 3 < kMaxEvents; at += 3) {
            const std::uint8_t op = data[at];
            for (int i = 0; i < op >> 4; ++i)
                platform.frame();
            input.queueTouch(static_cast<plat::TouchPhase>(op & 3), (op >> 2) & 3,
                             data[at + 1] / 255.0 * w, data[at + 2] / 255.0 * h);
        }
        platform.frame();
        for (int id = 0; id < kFingers; ++id)
            input.queueTouch(plat::TouchPhase::Cancelled, static_cast<std::uint64_t>(id), 0, 0);
        platform.frame();
        require(input.touchesDown() == 0, "a finger is still down");
        // Settled with no finger down, the zoom lies between the limits (a pinch stretches past
        // them only while the fingers are down). A settle takes longer the farther the image
        // was dragged, so it is waited for, up to a bound no drag of an input reaches.
        for (int s = 0;
             s < kSettleSeconds && viewer.isOpen() && viewer.mode() != cpr::ViewerMode::None; ++s)
            platform.advance(1000);
        if (viewer.isOpen()) {
            require(viewer.mode() == cpr::ViewerMode::None, "the viewer settles");
            const double zoom = viewer.currentZoom();
            require(zoom >= cpr::ViewerGestureLimits::kMinZoom - 1e-9 &&
                        zoom <= cpr::ViewerGestureLimits::kMaxZoom + 1e-9,
                    "the settled zoom lies beyond the limits");
            input.queueKey(plat::Input::kBackKey, plat::KeyPhase::Up);
        }
        platform.advance(1000);
        require(!viewer.isOpen(), "the back key closed the viewer");
    }
    require(platform.stage().numChildren() == 0, "the stage is empty after the viewer");
    return 0;
}
