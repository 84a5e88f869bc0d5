// The request groups of NetworkHandler without a network: each request is answered with the
// event its caller prepared (listenerEvent), after a random whole number of milliseconds from
// the minimum to the maximum delay. Every answer is final; a listener's retry list is ignored
// (another try resends every request); cancelling gives no cancel event and ignores the
// list-level fields.
#pragma once

#include <string>

#include "app/net/NetworkHandler.hpp"

namespace cpr {

constexpr int kSimulatedMinDelay = 200;  // ms
constexpr int kSimulatedMaxDelay = 500;  // ms

class SimulatedNetworkHandler : public RequestGroups {
  public:
    static constexpr const char* kModuleName = "Network/SimulatedNetworkHandler";
    explicit SimulatedNetworkHandler(App& app);
    ~SimulatedNetworkHandler() override;

    void cancelRequest(const std::string& id);
    void cancelAllRequest();

    // A prepared answer: name "simulatedNetworkRequest", final, not failed, with the response
    // unless noResponse.
    static NetworkAnswer makeSingleSimulatedNetworkEventResponse(bool noResponse,
                                                                 const std::string& response);
    // Only a positive number is taken; the other bound follows when they would cross.
    void setMinDelayTimeMs(double ms);
    void setMaxDelayTimeMs(double ms);
    int minDelayTimeMs() const { return minDelay_; }
    int maxDelayTimeMs() const { return maxDelay_; }

  protected:
    void transmit(const GroupPtr& group, std::size_t index) override;
    void cut(Request& request) override;
    bool honoursRetryList() const override { return false; }

  private:
    int minDelay_ = kSimulatedMinDelay;
    int maxDelay_ = kSimulatedMaxDelay;
};

}  // namespace cpr
