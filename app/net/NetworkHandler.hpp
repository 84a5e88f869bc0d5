// Queued HTTP requests in groups.
//
// requestNetwork sends a list of requests together under one listener and returns the group's
// id (the time of day in whole seconds; "t.1", "t.2"... while t is taken). The listener gets
// one final event per try, when every request of the try has given its final answer; its
// result decides whether the group is tried again (wholly, or the requests a retry list marks)
// or ends. Groups can be suspended, resumed and cancelled by id; the app's suspension cuts
// running requests, and its resumption resends them (or answers them as failed, per request).
// A request whose body file does not exist is not sent and is answered, as its final answer,
// with isFileNotFound. The status log prints URLs (credentials masked) and the first part of
// each answer, never a request body.
//
// SimulatedNetworkHandler (its own header) shares everything here but the transport.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/App.hpp"
#include "platform/net/Http.hpp"

namespace cpr {

constexpr double kMissingBodyFileDelay = 1.0;  // ms before a missing body file is answered

// A final or intermediate answer of one request: the platform's event, with the handler's
// own marks.
struct NetworkAnswer : plat::HttpEvent {
    bool isFileNotFound = false;
    bool isCancelledBySystem = false;
};

struct NetworkRequest {
    std::string url;
    std::string method = "GET";
    plat::HttpParams params;
    // False: cut off by the app's suspension, the request is answered as failed.
    bool isResumeAfterSystemSuspend = true;
    NetworkAnswer listenerEvent;  // simulated handler only: the prepared answer
};

struct NetworkRequestList {
    std::vector<NetworkRequest> requests;
    bool triggerEventOnCancel = true;  // false: cancelling gives no cancel event
    bool ignoreCancelRequest = false;  // true: only a forced cancel ends the group
};

struct NetworkEvent {
    enum class Kind { Final, Intermediate, Cancel };
    Kind kind = Kind::Final;
    std::string key;
    bool isError = false;
    bool cancelled = false;
    int retryTimes = 0;  // tries completed, this one included
    // Final: one slot per request of the group, filled for the requests of this try.
    std::vector<std::optional<NetworkAnswer>> answers;
    // Intermediate: the request's index in the list and its event.
    std::size_t requestIdx = 0;
    NetworkAnswer answer;
};

// What the listener answers to a final event (other events' results are not read).
struct ListenerResult {
    bool again = false;  // another try
    bool isRetryAll = false;
    // One entry per request: true resends it, false counts it as already complete.
    std::optional<std::vector<bool>> retryRequestList;

    static ListenerResult done() { return {}; }
    static ListenerResult retryAll() { return {true, true, std::nullopt}; }
    static ListenerResult retryOnly(std::vector<bool> list) {
        return {true, false, std::move(list)};
    }
};

using NetworkListener = std::function<ListenerResult(const NetworkEvent&)>;

class RequestGroups {
  public:
    enum class Status { NotSent, Connecting, Suspended, SuspendedBySystem, Completed };

    virtual ~RequestGroups();
    RequestGroups(const RequestGroups&) = delete;
    RequestGroups& operator=(const RequestGroups&) = delete;

    // The group's id; "" (and nothing sent) without a listener.
    std::string requestNetwork(NetworkRequestList list, NetworkListener listener, std::string key);
    void suspendRequest(const std::string& id);
    void suspendAllRequest();
    void resumeRequest(const std::string& id);
    void resumeAllRequest();
    void setDisplayDebugInfo(bool on) { displayDebugInfo_ = on; }
    bool displayDebugInfo() const { return displayDebugInfo_; }
    void printRequestOfNetworkHandling() const;

    bool hasGroup(const std::string& id) const { return groups_.count(id) != 0; }
    std::size_t groupCount() const { return groups_.size(); }
    std::optional<Status> statusOf(const std::string& id, std::size_t request) const;

  protected:
    struct Request {
        NetworkRequest ask;
        Status status = Status::NotSent;
        plat::HttpRequestId handle = 0;
        plat::TimerId timer = 0;
    };
    struct Group {
        std::string id;
        std::string key;
        int retryTimes = 0;
        std::size_t apiCompleteCount = 0;
        bool isError = false;
        bool triggerEventOnCancel = true;
        bool ignoreCancelRequest = false;
        NetworkListener listener;
        std::vector<Request> requests;
        std::vector<std::optional<NetworkAnswer>> answers;
    };
    using GroupPtr = std::shared_ptr<Group>;

    RequestGroups(App& app, std::string heading, std::string suspensionEventName);

    // The transport: start request i of the group, and cut a started one off.
    virtual void transmit(const GroupPtr& group, std::size_t index) = 0;
    virtual void cut(Request& request) = 0;
    virtual bool honoursRetryList() const { return true; }

    void onAnswer(const GroupPtr& group, std::size_t index, const NetworkAnswer& answer);
    void cutConnecting(Group& group, Status mark);
    void removeGroup(const std::string& id) { groups_.erase(id); }
    GroupPtr findGroup(const std::string& id) const;
    std::vector<GroupPtr> allGroups() const;
    void log(const std::string& text) const;

    App& app_;
    plat::EventLoop& loop_;

  private:
    std::string chooseId() const;
    void send(const GroupPtr& group, std::size_t index);
    void startTry(const GroupPtr& group, const ListenerResult& result);
    void completeTry(const GroupPtr& group);
    void onSuspend();
    void onResume();

    std::map<std::string, GroupPtr> groups_;
    std::string heading_;
    std::string suspensionEventName_;
    bool displayDebugInfo_ = false;
    plat::ListenerId systemListener_ = 0;
};

class NetworkHandler : public RequestGroups {
  public:
    static constexpr const char* kModuleName = "Network/NetworkHandler";
    explicit NetworkHandler(App& app);
    ~NetworkHandler() override;

    void cancelRequest(const std::string& id, bool force = false);
    void cancelAllRequest(bool force = false);

  protected:
    void transmit(const GroupPtr& group, std::size_t index) override;
    void cut(Request& request) override;

  private:
    plat::Http& http_;
};

}  // namespace cpr
