/*
 * Checks the easing curves and the tweens that move an object's properties towards a target as
 * frames pass. A test starts a tween with to, advances the virtual clock and reads the property
 * back. The callbacks and the count of live tweens show how each one ended: completed, cancelled
 * or gone with its object.
 */
#include <gtest/gtest.h>

#include "TestPlatform.hpp"

using testing_support::TestPlatform;

namespace {

// A plain group will do, since the tests read only x and alpha. It sits on the stage until a test
// removes it.
plat::DisplayPtr box(plat::Platform& p) {
    auto g = plat::Group::create(&p.stage());
    return g;
}

}  // namespace

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    // The loop goes through the enum's values up to OutBounce, so a curve placed after that one is
    // not covered.
    for (int e = 0; e <= static_cast<int>(plat::Easing::OutBounce); ++e) {
        auto easing = static_cast<plat::Easing>(e);
        EXPECT_NEAR(plat::ease(easing, 0.0), 0.0, 1e-9) << e;
        EXPECT_NEAR(plat::ease(easing, 1.0), 1.0, 1e-9) << e;
    }
    EXPECT_NEAR(plat::ease(plat::Easing::InOutSine, 0.5), 0.5, 1e-12);
    // The quartic gives 1 - 0.5^4 = 0.9375 at half time.
    EXPECT_GT(plat::ease(plat::Easing::OutQuart, 0.5), 0.9);
    EXPECT_EQ(plat::easingByName("outQuart"), plat::Easing::OutQuart);
    EXPECT_FALSE(plat::easingByName("sideways"));
}

TEST(Tween, MovesToTheTargetAfterItsDelayAndNotifiesTheEnd) {
    TestPlatform p;
    auto o = box(*p);
    int completed = 0;
    plat::TweenParams params;
    params.time = 500;
    params.delay = 100;
    params.x = 100;
    params.alpha = 0;
    params.onComplete = [&](plat::DisplayObject&) { ++completed; };
    p->tweens().to(o, params);
    p->advance(100);
    EXPECT_DOUBLE_EQ(o->x, 0.0);
    p->advance(250);
    // At 350 ms the tween is 250 ms into its 500, so x is near 50. One frame moves it by about
    // 3.3, hence the tolerance of 4.
    EXPECT_NEAR(o->x, 50.0, 4.0);
    p->advance(300);
    // The end at 600 ms has passed, and x sits exactly on the target, with no remainder from the
    // frame steps.
    EXPECT_DOUBLE_EQ(o->x, 100.0);
    EXPECT_DOUBLE_EQ(o->alpha, 0.0);
    EXPECT_EQ(completed, 1);
}

TEST(Tween, EndlessRepetitionRestartsEachCycleFromTheStart) {
    TestPlatform p;
    auto o = box(*p);
    plat::TweenParams params;
    params.time = 1000;
    params.x = 100;
    params.iterations = plat::kForever;
    p->tweens().to(o, params);
    p->advance(900);
    // At 900 ms of a 1000 ms cycle x is around 90; at 1100 ms it has started over and is around
    // 10.
    EXPECT_GT(o->x, 85.0);
    p->advance(200);  // into the second cycle
    EXPECT_LT(o->x, 15.0);
    p->advance(10000);
    EXPECT_EQ(p->tweens().count(), 1u);
}

TEST(Tween, CancelNotifiesAndCancelAllStopsEveryTweenOfTheObject) {
    TestPlatform p;
    auto o = box(*p), other = box(*p);
    int cancelled = 0;
    plat::TweenParams params;
    params.x = 10;
    params.onCancel = [&](plat::DisplayObject&) { ++cancelled; };
    auto id = p->tweens().to(o, params);
    p->tweens().to(o, params);
    p->tweens().to(other, params);
    EXPECT_TRUE(p->tweens().cancel(id));
    EXPECT_FALSE(p->tweens().cancel(id));
    p->tweens().cancelAll(o.get());
    // One notice comes from the cancel by id and one from cancelAll. The repeated cancel gives
    // none, and the tween of the other object is the one left.
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(p->tweens().count(), 1u);
}

TEST(Tween, DiesWithItsObjectWithoutANotice) {
    TestPlatform p;
    auto o = box(*p);
    int notices = 0;
    plat::TweenParams params;
    params.x = 10;
    // Both callbacks share one counter, so either kind of notice would be caught.
    params.onComplete = params.onCancel = [&](plat::DisplayObject&) { ++notices; };
    p->tweens().to(o, params);
    o->removeSelf();
    p->advance(1000);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(p->tweens().count(), 0u);
}
