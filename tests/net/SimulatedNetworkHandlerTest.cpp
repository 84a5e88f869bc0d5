/*
 * Checks the handler that answers requests from responses prepared in advance, after a random
 * delay on the loop's clock. A test puts the answer into the request, passes a Recorder as
 * listener and runs frames until the final event arrives. The cases cover the delay bounds and the
 * ways a group of requests can be repeated, cancelled or cut off by a suspension. The debug
 * listing and its switch are checked last.
 */
#include "app/net/SimulatedNetworkHandler.hpp"

#include <gtest/gtest.h>

#include "NetFixture.hpp"

namespace {

using cpr::ListenerResult;
using cpr::NetworkRequest;
using cpr::SimulatedNetworkHandler;
using testing_support::NetApp;
using testing_support::Recorder;

// The answer travels inside the request as its listenerEvent, so a test can tell from the response
// text which request an answer belongs to.
NetworkRequest prepared(const std::string& response) {
    NetworkRequest request;
    request.url = "http://127.0.0.1/simulated";
    request.listenerEvent =
        SimulatedNetworkHandler::makeSingleSimulatedNetworkEventResponse(false, response);
    return request;
}

// The handler is a reference obtained from net.app, so net has to stay declared before it.
class SimulatedTest : public ::testing::Test {
  protected:
    NetApp net;
    SimulatedNetworkHandler& handler = net.app->require<SimulatedNetworkHandler>();
    Recorder recorder;

    // Loop time at which the final event arrived.
    double timeOfFinal() {
        // Runs single frames for at most 2000 ms of loop time. The result is exact only to a
        // frame, and -1 means that no final event came, which makes the elapsed time negative and
        // fails the lower bound in the callers.
        double at = -1;
        const double limit = net.platform().now() + 2000;
        while (recorder.finals() == 0 && net.platform().now() < limit)
            net.platform().frame();
        if (recorder.finals()) at = net.platform().now();
        return at;
    }
};

TEST_F(SimulatedTest, PreparedAnswers) {
    const auto with = SimulatedNetworkHandler::makeSingleSimulatedNetworkEventResponse(false, "r");
    EXPECT_EQ(with.name, "simulatedNetworkRequest");
    EXPECT_TRUE(with.isFinal);
    EXPECT_FALSE(with.isError);
    EXPECT_EQ(with.response, "r");
    // A prepared error carries no response, even when a text is passed in.
    EXPECT_EQ(SimulatedNetworkHandler::makeSingleSimulatedNetworkEventResponse(true, "r").response,
              "");
}

TEST_F(SimulatedTest, AnswersArriveWithinTheDefaultDelays) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // Twenty fixed seeds try different delays and still give the same run every time.
        net.platform().get<plat::RandomSource>().seed(seed);
        // Without this the final event of the round before would still be counted, and timeOfFinal
        // would return at once.
        recorder.events.clear();
        const double sent = net.platform().now();
        handler.requestNetwork({{prepared("a"), prepared("b")}}, recorder.listener(), "Sim");
        const double elapsed = timeOfFinal() - sent;
        EXPECT_GE(elapsed, 200.0);
        // The answer is served in a frame, so it may come up to one frame period after the longest
        // delay of 500 ms.
        EXPECT_LE(elapsed, 500.0 + plat::EventLoop::kFramePeriod);
        ASSERT_EQ(recorder.finals(), 1u);
        EXPECT_EQ(recorder.lastFinal().answers[0]->response, "a");
        EXPECT_EQ(recorder.lastFinal().answers[1]->response, "b");
    }
}

TEST_F(SimulatedTest, DelayBoundsFollowEachOther) {
    // Setting one bound drags the other along when they would cross: a minimum of 800 lifts the
    // maximum to 800, and a maximum of 100 then pulls the minimum down to 100.
    handler.setMinDelayTimeMs(800);
    EXPECT_EQ(handler.minDelayTimeMs(), 800);
    EXPECT_EQ(handler.maxDelayTimeMs(), 800);
    handler.setMaxDelayTimeMs(100);
    EXPECT_EQ(handler.minDelayTimeMs(), 100);
    // Zero and negative values are ignored, and both bounds stay at 100.
    handler.setMaxDelayTimeMs(-5);
    handler.setMinDelayTimeMs(0);
    EXPECT_EQ(handler.minDelayTimeMs(), 100);
    EXPECT_EQ(handler.maxDelayTimeMs(), 100);
    // With both bounds at 800 there is nothing left to choose, so the delay can be checked without
    // a seed.
    handler.setMinDelayTimeMs(800);
    const double sent = net.platform().now();
    handler.requestNetwork({{prepared("x")}}, recorder.listener(), "Fixed");
    const double elapsed = timeOfFinal() - sent;
    EXPECT_GE(elapsed, 800.0);
    EXPECT_LT(elapsed, 800.0 + plat::EventLoop::kFramePeriod);
}

TEST_F(SimulatedTest, ARetryListIsIgnoredAndEveryRequestIsResent) {
    // The listener asks for the first request only, yet the second final event also has an answer
    // for the second one.
    recorder.results = {ListenerResult::retryOnly({true, false})};
    handler.requestNetwork({{prepared("a"), prepared("b")}}, recorder.listener(), "Again");
    // Two rounds of at most 500 ms, plus a frame each, fit into 1200 ms.
    net.platform().advance(1200);
    ASSERT_EQ(recorder.finals(), 2u);
    EXPECT_EQ(recorder.lastFinal().retryTimes, 2);
    EXPECT_TRUE(recorder.lastFinal().answers[1].has_value());
}

TEST_F(SimulatedTest, CancelCutsOffWithoutAnEvent) {
    cpr::NetworkRequestList list{{prepared("a")}};
    // Even with this flag set the cancel takes the group out at once.
    list.ignoreCancelRequest = true;
    const std::string id = handler.requestNetwork(list, recorder.listener(), "Gone");
    handler.cancelRequest(id);
    EXPECT_FALSE(handler.hasGroup(id));
    // 700 ms is past the longest default delay, so an answer still pending would have shown up.
    net.platform().advance(700);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(SimulatedTest, SuspensionEventHasTheSimulatedName) {
    NetworkRequest once = prepared("a");
    // A request that may not resume is ended by the suspension, which gives the final event
    // without waiting for the delay.
    once.isResumeAfterSystemSuspend = false;
    handler.requestNetwork({{once}}, recorder.listener(), "Once");
    net.suspendApp();
    ASSERT_EQ(recorder.finals(), 1u);
    EXPECT_EQ(recorder.lastFinal().answers[0]->name, "simulatedNetworkRequest");
    EXPECT_TRUE(recorder.lastFinal().answers[0]->isCancelledBySystem);
}

TEST_F(SimulatedTest, OwnHeadingAndOwnSwitch) {
    handler.requestNetwork({{prepared("a")}}, recorder.listener(), "Listed");
    handler.printRequestOfNetworkHandling();
    EXPECT_TRUE(net.tp.lines.empty());
    handler.setDisplayDebugInfo(true);
    handler.printRequestOfNetworkHandling();
    EXPECT_TRUE(
        net.logged("Request in Simulated Network Handling:\n  \"1700000000\" with 1 API(s)"));
    // The switch belongs to this handler alone; the ordinary NetworkHandler keeps its own setting.
    EXPECT_FALSE(net.app->require<cpr::NetworkHandler>().displayDebugInfo());
}

}  // namespace
