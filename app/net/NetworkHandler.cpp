/*
 * Keeps each group of requests in a map by id and drives it through its tries. requestNetwork
 * registers the group and sends its requests through the virtual transmit; answers come back
 * through onAnswer, which counts them until completeTry can call the listener, and the listener's
 * result either removes the group or leads to startTry. Suspending cuts running requests but
 * leaves the group in the map, so the try stays open until they are resumed or answered. Presence
 * in the map is what makes a group live: late callbacks and code running after a listener check it
 * before touching the group.
 */
#include "app/net/NetworkHandler.hpp"

#include "platform/system/SystemEvents.hpp"
#include "platform/system/WallClock.hpp"

namespace cpr {

namespace {

// The status log shows this much of an answer; a longer one is cut, with its length.
constexpr std::size_t kLoggedAnswerPrefix = 200;

std::string answerForLog(const std::string& response) {
    // An answer of exactly 200 bytes is printed whole; one of 250 becomes its first 200 bytes
    // followed by "... (250 bytes)".
    if (response.size() <= kLoggedAnswerPrefix) return response;
    return response.substr(0, kLoggedAnswerPrefix) + "... (" + std::to_string(response.size()) +
           " bytes)";
}

}  // namespace

RequestGroups::RequestGroups(App& app, std::string heading, std::string suspensionEventName)
    : app_(app),
      loop_(app.platform().loop()),
      heading_(std::move(heading)),
      suspensionEventName_(std::move(suspensionEventName)) {
    // The callback holds a raw this, so the destructor has to take the listener off again.
    systemListener_ =
        app.platform().get<plat::SystemEvents>().addListener([this](plat::SystemEvent e) {
            if (e == plat::SystemEvent::ApplicationSuspend) onSuspend();
            if (e == plat::SystemEvent::ApplicationResume) onResume();
        });
}

RequestGroups::~RequestGroups() {
    // Uses find with a null check rather than get, so that destruction also works when the event
    // service is no longer available.
    if (auto* events = app_.platform().find<plat::SystemEvents>()) {
        events->removeListener(systemListener_);
    }
}

void RequestGroups::log(const std::string& text) const {
    if (displayDebugInfo_) app_.platform().console().line(text);
}

std::string RequestGroups::chooseId() const {
    const std::string base = std::to_string(app_.platform().get<plat::WallClock>().seconds());
    // Only live groups block an id. Once group "100" has ended, a new one in the same second is
    // called "100" again, which is why other code compares group pointers and not just ids.
    if (!groups_.count(base)) return base;
    for (int n = 1;; ++n) {
        std::string id = base + "." + std::to_string(n);
        if (!groups_.count(id)) return id;
    }
}

RequestGroups::GroupPtr RequestGroups::findGroup(const std::string& id) const {
    auto it = groups_.find(id);
    return it == groups_.end() ? nullptr : it->second;
}

std::vector<RequestGroups::GroupPtr> RequestGroups::allGroups() const {
    // A snapshot: listeners called while a caller walks it may add or remove groups without
    // invalidating the loop, and a removed group stays alive until the walk ends.
    std::vector<GroupPtr> all;
    for (const auto& [id, group] : groups_)
        all.push_back(group);
    return all;
}

std::optional<RequestGroups::Status> RequestGroups::statusOf(const std::string& id,
                                                             std::size_t request) const {
    GroupPtr group = findGroup(id);
    if (!group || request >= group->requests.size()) return std::nullopt;
    return group->requests[request].status;
}

std::string RequestGroups::requestNetwork(NetworkRequestList list, NetworkListener listener,
                                          std::string key) {
    if (!listener) return {};  // a group nobody hears is not sent
    auto group = std::make_shared<Group>();
    group->id = chooseId();
    group->key = std::move(key);
    group->triggerEventOnCancel = list.triggerEventOnCancel;
    group->ignoreCancelRequest = list.ignoreCancelRequest;
    group->listener = std::move(listener);
    for (NetworkRequest& ask : list.requests) {
        if (ask.method.empty()) ask.method = "GET";
        group->requests.push_back(Request{std::move(ask), Status::NotSent, 0, 0});
    }
    // One slot per request, so that onAnswer can store by request index.
    group->answers.assign(group->requests.size(), std::nullopt);
    // Registered before anything is sent, because answers for a group that is not in the map are
    // dropped.
    groups_[group->id] = group;
    for (std::size_t i = 0; i < group->requests.size(); ++i)
        send(group, i);

    std::string block = "\n\n  Request network:\n";
    for (const Request& request : group->requests)
        block += "    " + plat::maskCredentials(request.ask.url) + "\n";
    log(block + "\n");
    return group->id;
}

void RequestGroups::send(const GroupPtr& group, std::size_t index) {
    group->requests[index].status = Status::Connecting;
    transmit(group, index);
}

void RequestGroups::onAnswer(const GroupPtr& group, std::size_t index,
                             const NetworkAnswer& answer) {
    // Intermediate events go straight to the listener and change neither the status nor the count
    // of completed requests.
    if (!answer.isFinal) {
        NetworkEvent event;
        event.kind = NetworkEvent::Kind::Intermediate;
        event.key = group->key;
        event.requestIdx = index;
        event.answer = answer;
        group->listener(event);
        return;
    }
    Request& request = group->requests[index];
    request.status = Status::Completed;
    request.handle = 0;
    request.timer = 0;
    ++group->apiCompleteCount;
    group->answers[index] = answer;
    // One failure marks the whole try. With two requests, a failed first answer gives count 1 and
    // no event; a good second answer gives count 2 and a final event with isError true.
    if (answer.isError) group->isError = true;
    if (group->apiCompleteCount == group->requests.size()) completeTry(group);
}

void RequestGroups::completeTry(const GroupPtr& group) {
    // Counted before the event is built, so the first final event reports 1.
    ++group->retryTimes;
    NetworkEvent event;
    event.kind = NetworkEvent::Kind::Final;
    event.key = group->key;
    event.isError = group->isError;
    event.retryTimes = group->retryTimes;
    event.answers = group->answers;

    std::string block = "\n\n  Status of the request:\n";
    for (std::size_t i = 0; i < group->requests.size(); ++i) {
        const std::optional<NetworkAnswer>& answer = group->answers[i];
        block += "    " + plat::maskCredentials(group->requests[i].ask.url) + ":\n";
        block +=
            std::string("      isError:  ") + (answer && answer->isError ? "true" : "false") + "\n";
        block += "      response: " + (answer ? answerForLog(answer->response) : "nil") + "\n";
    }
    log(block + "\n");

    const ListenerResult result = group->listener(event);
    // Compared by pointer, since the listener may have cancelled this group and started another
    // that took over its id.
    if (findGroup(group->id) != group) return;  // the listener cancelled it
    if (!result.again) {
        removeGroup(group->id);
        return;
    }
    log("  Network Request \"" + group->key + "\" Retry " + std::to_string(group->retryTimes) +
        " times");
    startTry(group, result);
}

void RequestGroups::startTry(const GroupPtr& group, const ListenerResult& result) {
    // The state of the finished try must be cleared before the first resend, or old answers and
    // errors would leak into the next event.
    group->answers.assign(group->requests.size(), std::nullopt);
    group->apiCompleteCount = 0;
    group->isError = false;
    // Without a retry list, or in a handler that does not honour one, asking for another try
    // resends everything even if isRetryAll is false.
    const bool partial = honoursRetryList() && !result.isRetryAll && result.retryRequestList;
    // Indexes are gathered first so that skipped requests are counted before any new answer can
    // arrive. For two requests, retryOnly({true, false}) starts the count at 1 and resends request
    // 0, whose answer brings it to 2; slot 1 stays empty in that event.
    std::vector<std::size_t> resend;
    for (std::size_t i = 0; i < group->requests.size(); ++i) {
        if (!partial) {
            resend.push_back(i);
        } else if (i < result.retryRequestList->size()) {
            // A request without an entry is neither resent nor counted: the caller's list
            // must cover the group.
            if ((*result.retryRequestList)[i]) {
                resend.push_back(i);
            } else {
                ++group->apiCompleteCount;
            }
        }
    }
    for (std::size_t i : resend)
        send(group, i);
}

void RequestGroups::cutConnecting(Group& group, Status mark) {
    for (Request& request : group.requests) {
        // Completed requests keep their status and stored answer. The mark records who did the
        // cutting: resumeRequest restarts only Suspended requests and onResume only
        // SuspendedBySystem ones, so the app's return does not restart what a caller paused.
        if (request.status != Status::Connecting) continue;
        cut(request);
        request.status = mark;
    }
}

void RequestGroups::suspendRequest(const std::string& id) {
    if (GroupPtr group = findGroup(id)) cutConnecting(*group, Status::Suspended);
}

void RequestGroups::suspendAllRequest() {
    for (const GroupPtr& group : allGroups())
        cutConnecting(*group, Status::Suspended);
}

void RequestGroups::resumeRequest(const std::string& id) {
    GroupPtr group = findGroup(id);
    if (!group) return;
    for (std::size_t i = 0; i < group->requests.size(); ++i) {
        // The request is transmitted anew from its start; answers already gathered from the rest
        // of the group are kept.
        if (group->requests[i].status == Status::Suspended) send(group, i);
    }
}

void RequestGroups::resumeAllRequest() {
    for (const GroupPtr& group : allGroups())
        resumeRequest(group->id);
}

void RequestGroups::onSuspend() {
    for (const GroupPtr& group : allGroups()) {
        // All running requests of the group are cut before any is answered, so a listener called
        // below finds none of the old ones still connecting.
        cutConnecting(*group, Status::SuspendedBySystem);
        for (std::size_t i = 0; i < group->requests.size(); ++i) {
            Request& request = group->requests[i];
            if (request.status != Status::SuspendedBySystem ||
                request.ask.isResumeAfterSystemSuspend) {
                continue;
            }
            NetworkAnswer answer;
            answer.name = suspensionEventName_;
            answer.url = request.ask.url;
            answer.isError = true;
            answer.isCancelledBySystem = true;
            // May complete the try and so run the listener, which can end the group or start
            // another try; resent requests are Connecting again and the loop passes over them.
            onAnswer(group, i, answer);
            if (findGroup(group->id) != group) break;
        }
    }
}

void RequestGroups::onResume() {
    for (const GroupPtr& group : allGroups()) {
        for (std::size_t i = 0; i < group->requests.size(); ++i) {
            if (group->requests[i].status == Status::SuspendedBySystem) send(group, i);
        }
    }
}

void RequestGroups::printRequestOfNetworkHandling() const {
    if (!displayDebugInfo_) return;
    std::string text = heading_;
    for (const auto& [id, group] : groups_) {
        text += "\n  \"" + id + "\" with " + std::to_string(group->requests.size()) + " API(s)";
    }
    app_.platform().console().line(text);
}

// ---------------------------------------------------------------------------------------------

NetworkHandler::NetworkHandler(App& app)
    : RequestGroups(app, "Request in Network Handling:", "networkRequest"),
      http_(app.platform().get<plat::Http>()) {}

NetworkHandler::~NetworkHandler() {
    // Has to happen here and not in the base destructor, where the override of cut can no longer
    // be reached. Pending callbacks hold a raw this, so running requests and timers must be
    // stopped first.
    for (const GroupPtr& group : allGroups())
        cutConnecting(*group, Status::Suspended);
}

void NetworkHandler::transmit(const GroupPtr& group, std::size_t index) {
    Request& request = group->requests[index];
    const plat::HttpParams& params = request.ask.params;
    // Callbacks hold the group weakly, so a pending one does not keep an ended group alive.
    std::weak_ptr<Group> weak = group;
    if (params.bodyFile &&
        !app_.platform().files().exists(params.bodyFile->name, params.bodyFile->directory)) {
        // Answered as final, so that the try completes as failed rather than never.
        request.timer = loop_.performWithDelay(kMissingBodyFileDelay,
                                               [this, weak, index](const plat::TimerEvent&) {
                                                   GroupPtr owner = weak.lock();
                                                   if (!owner || findGroup(owner->id) != owner)
                                                       return;
                                                   NetworkAnswer answer;
                                                   answer.url = owner->requests[index].ask.url;
                                                   answer.isError = true;
                                                   answer.isFileNotFound = true;
                                                   answer.errorMessage = "body file not found";
                                                   onAnswer(owner, index, answer);
                                               });
        return;
    }
    request.handle = http_.request(request.ask.url, request.ask.method, params,
                                   [this, weak, index](const plat::HttpEvent& event) {
                                       GroupPtr owner = weak.lock();
                                       if (!owner || findGroup(owner->id) != owner) return;
                                       NetworkAnswer answer;
                                       // Copies only the platform's part of the event; the
                                       // handler's own marks stay false.
                                       static_cast<plat::HttpEvent&>(answer) = event;
                                       onAnswer(owner, index, answer);
                                   });
}

void NetworkHandler::cut(Request& request) {
    // Zero means none. A started request has either a transport handle or the missing-file timer,
    // depending on the branch transmit took.
    if (request.handle) http_.cancel(request.handle);
    if (request.timer) loop_.cancelTimer(request.timer);
    request.handle = 0;
    request.timer = 0;
}

void NetworkHandler::cancelRequest(const std::string& id, bool force) {
    GroupPtr group = findGroup(id);
    if (!group || (!force && group->ignoreCancelRequest)) return;
    cutConnecting(*group, Status::Suspended);
    // Removed before the listener is called, so the listener finds the group gone and may start a
    // new one. The local pointer keeps the group, its listener and an id passed by reference from
    // it valid until the end.
    removeGroup(id);
    if (group->triggerEventOnCancel) {
        NetworkEvent event;
        event.kind = NetworkEvent::Kind::Cancel;
        event.key = group->key;
        event.isError = true;
        event.cancelled = true;
        // The try cut short counts too: a cancel during the first try reports 1, one during the
        // second reports 2.
        event.retryTimes = group->retryTimes + 1;
        group->listener(event);
    }
}

void NetworkHandler::cancelAllRequest(bool force) {
    // Works on the snapshot, so groups that a listener starts in response to its cancel event are
    // left running.
    for (const GroupPtr& group : allGroups())
        cancelRequest(group->id, force);
}

}  // namespace cpr
