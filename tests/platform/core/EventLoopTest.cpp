/*
 * Checks the loop that serves timers, posted tasks, phase services and frame listeners once per
 * frame on a virtual clock. Time moves only when a test calls advance or frame, so due times and
 * counts can be compared exactly. The cases cover timer periods, cancelling and object lifetime,
 * then the order of the phases, exceptions and posting from another thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TestPlatform.hpp"

using testing_support::TestPlatform;

TEST(EventLoop, FramesComeSixtyASecondOnTheVirtualClock) {
    TestPlatform p;
    p->advance(1000);
    EXPECT_EQ(p->loop().frameCount(), 60u);
    EXPECT_DOUBLE_EQ(p->now(), 1000.0);
}

TEST(EventLoop, ShortTimerFiresAtMostOncePerFrame) {
    TestPlatform p;
    int fired = 0;
    p->loop().performWithDelay(
        10, [&](const plat::TimerEvent&) { ++fired; }, plat::kForever);
    p->advance(1000);
    // A 10 ms period would give 100 firings in a second, but missed periods are not made up within
    // a frame, which leaves one for each of the 60 frames.
    EXPECT_EQ(fired, 60);
}

TEST(EventLoop, LongTimerKeepsItsAveragePeriod) {
    TestPlatform p;
    std::vector<double> times;
    p->loop().performWithDelay(
        535, [&](const plat::TimerEvent& e) { times.push_back(e.time); }, plat::kForever);
    // The hundredth firing is due at 53500 ms, exactly on a frame; the extra millisecond keeps
    // rounding from pushing it out of the run.
    p->advance(535.0 * 100 + 1);
    ASSERT_EQ(times.size(), 100u);
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Due times count from the start, not from the last firing. The first is due at 535 and
        // served at 550, and the second is still due at 1070, not 1085, so lateness does not add
        // up.
        double due = 535.0 * static_cast<double>(i + 1);
        EXPECT_GE(times[i], due);
        EXPECT_LT(times[i], due + plat::EventLoop::kFramePeriod) << "firing " << i;
    }
}

TEST(EventLoop, TimerStopsAfterItsIterationsAndCountsThem) {
    TestPlatform p;
    std::vector<int> counts;
    auto id = p->loop().performWithDelay(
        100, [&](const plat::TimerEvent& e) { counts.push_back(e.count); }, 3);
    p->advance(1000);
    // The count in the event starts at 1, and after the third firing the id is no longer pending.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(p->loop().isTimerPending(id));
}

TEST(EventLoop, CancelledTimerNeverFiresAndCancelAnswersWhetherItWasPending) {
    TestPlatform p;
    int fired = 0;
    auto id = p->loop().performWithDelay(100, [&](const plat::TimerEvent&) { ++fired; });
    EXPECT_TRUE(p->loop().cancelTimer(id));
    EXPECT_FALSE(p->loop().cancelTimer(id));
    p->advance(500);
    EXPECT_EQ(fired, 0);
}

TEST(EventLoop, TimerMayCancelItselfAndStartAnotherWhileServed) {
    TestPlatform p;
    std::vector<double> times;
    plat::TimerId self = 0;
    // The id is known only once the call returns, so the callback captures the variable by
    // reference; it is set before the first frame can run.
    self = p->loop().performWithDelay(
        50,
        [&](const plat::TimerEvent& e) {
            times.push_back(e.time);
            // The timer is endless, so without this cancel it would fire again at 100 ms and add
            // more times.
            p->loop().cancelTimer(self);
            p->loop().performWithDelay(
                0, [&](const plat::TimerEvent& inner) { times.push_back(inner.time); });
        },
        plat::kForever);
    p->advance(200);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GT(times[1], times[0]);  // the new timer waits for the next frame
}

TEST(EventLoop, TimerBoundToARemovedObjectEndsWithoutFiring) {
    TestPlatform p;
    auto group = plat::Group::create(&p->stage());
    int fired = 0;
    p->loop().performWithDelay(
        100, [&](const plat::TimerEvent&) { ++fired; }, plat::kForever, group);
    // One firing at 100 ms has happened, and the next would be due at 200 ms, after the group has
    // gone.
    p->advance(150);
    group->removeSelf();
    p->advance(500);
    EXPECT_EQ(fired, 1);
}

TEST(EventLoop, PhasesRunInTheDocumentedOrder) {
    TestPlatform p;
    std::vector<std::string> order;
    auto& loop = p->loop();
    // The listeners are registered in a different order from the one expected, so the result can
    // come only from the phases.
    loop.addFrameListener([&](const plat::FrameEvent&) { order.push_back("frame"); });
    loop.addPhaseService(plat::FramePhase::Tweens,
                         [&](const plat::FrameEvent&) { order.push_back("tweens"); });
    loop.addPhaseService(plat::FramePhase::Sensor,
                         [&](const plat::FrameEvent&) { order.push_back("sensor"); });
    loop.addPhaseService(plat::FramePhase::Input,
                         [&](const plat::FrameEvent&) { order.push_back("input"); });
    loop.performWithDelay(0, [&](const plat::TimerEvent&) { order.push_back("timer"); });
    loop.post([&] { order.push_back("completion"); });
    p->frame();
    EXPECT_EQ(order, (std::vector<std::string>{"input", "sensor", "completion", "timer", "tweens",
                                               "frame"}));
}

TEST(EventLoop, ExceptionFromACallbackGoesToTheErrorHandlerAndTheFrameGoesOn) {
    TestPlatform p;
    std::string caught;
    p->loop().setErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            caught = ex.what();
        }
    });
    bool later = false;
    // The exception is thrown in the timer phase and the frame listener runs later in the same
    // frame, so the flag shows that the rest of the frame was served.
    p->loop().performWithDelay(0,
                               [](const plat::TimerEvent&) { throw std::runtime_error("boom"); });
    p->loop().addFrameListener([&](const plat::FrameEvent&) { later = true; });
    p->frame();
    EXPECT_EQ(caught, "boom");
    EXPECT_TRUE(later);
}

TEST(EventLoop, PostedTasksFromAnotherThreadRunOnTheLoop) {
    TestPlatform p;
    int ran = 0;
    // Joining first makes sure the task is queued before the check. It has not run on the posting
    // thread, and the next frame runs it on this one, so the counter needs no lock.
    std::thread([&] { p->loop().post([&] { ++ran; }); }).join();
    EXPECT_EQ(ran, 0);
    p->frame();
    EXPECT_EQ(ran, 1);
}
