/*
 * Answers requests from a timer instead of a network. transmit draws a delay and starts a timer
 * for one request of a group; its callback passes the caller's prepared event to onAnswer. The
 * request keeps the timer handle, which cut needs to stop the answer.
 */
#include "app/net/SimulatedNetworkHandler.hpp"

#include "platform/system/WallClock.hpp"

namespace cpr {

namespace {
constexpr const char* kSimulatedEventName = "simulatedNetworkRequest";
}

SimulatedNetworkHandler::SimulatedNetworkHandler(App& app)
    : RequestGroups(app, "Request in Simulated Network Handling:", kSimulatedEventName) {}

SimulatedNetworkHandler::~SimulatedNetworkHandler() {
    // The timer callbacks hold this, so waiting requests are cut here. From the base destructor, a
    // virtual call would no longer reach this class's cut.
    for (const GroupPtr& group : allGroups())
        cutConnecting(*group, Status::Suspended);
}

NetworkAnswer SimulatedNetworkHandler::makeSingleSimulatedNetworkEventResponse(
    bool noResponse, const std::string& response) {
    NetworkAnswer answer;
    answer.name = kSimulatedEventName;
    answer.isFinal = true;
    answer.isError = false;
    if (!noResponse) answer.response = response;
    return answer;
}

void SimulatedNetworkHandler::setMinDelayTimeMs(double ms) {
    // The negated test also turns away NaN. The fraction is dropped afterwards, so 0.5 is accepted
    // and stored as 0.
    if (!(ms > 0)) return;
    minDelay_ = static_cast<int>(ms);
    // From 200 and 500, a minimum of 800 gives 800 and 800, so uniform gets no reversed range.
    if (maxDelay_ < minDelay_) maxDelay_ = minDelay_;
}

void SimulatedNetworkHandler::setMaxDelayTimeMs(double ms) {
    if (!(ms > 0)) return;
    maxDelay_ = static_cast<int>(ms);
    if (minDelay_ > maxDelay_) minDelay_ = maxDelay_;
}

void SimulatedNetworkHandler::transmit(const GroupPtr& group, std::size_t index) {
    const int delay = app_.platform().get<plat::RandomSource>().uniform(minDelay_, maxDelay_);
    std::weak_ptr<Group> weak = group;
    group->requests[index].timer =
        loop_.performWithDelay(delay, [this, weak, index](const plat::TimerEvent&) {
            GroupPtr owner = weak.lock();
            // The group may be gone, or its id may now belong to another group; in both cases the
            // answer is dropped.
            if (!owner || findGroup(owner->id) != owner) return;
            NetworkAnswer answer = owner->requests[index].ask.listenerEvent;
            answer.isFinal = true;
            onAnswer(owner, index, answer);
        });
}

void SimulatedNetworkHandler::cut(Request& request) {
    if (request.timer) loop_.cancelTimer(request.timer);
    request.timer = 0;
}

void SimulatedNetworkHandler::cancelRequest(const std::string& id) {
    GroupPtr group = findGroup(id);
    if (!group) return;
    cutConnecting(*group, Status::Suspended);
    removeGroup(id);
}

void SimulatedNetworkHandler::cancelAllRequest() {
    for (const GroupPtr& group : allGroups())
        cancelRequest(group->id);
}

}  // namespace cpr
