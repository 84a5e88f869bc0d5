/*
 * Builds the data API's requests from deployment settings and hands them, grouped in lists under a
 * key, to either the real or the simulated handler. The settings are read once, in the
 * constructor, and each call builds fresh requests from them. The simulated calls use the same
 * request builders and keys as the real ones and differ only in the prepared answers, so a caller
 * can switch between them with the same kind of listener. Cancelling and printing address both
 * handlers.
 */
#include "app/net/NetworkFunction.hpp"

#include "app/core/GeneralSetting.hpp"

namespace cpr {

NetworkFunction::NetworkFunction(App& app)
    : handler_(app.require<NetworkHandler>()), simulated_(app.require<SimulatedNetworkHandler>()) {
    const GeneralSetting& settings = app.settings();
    isDebug_ = networkDebugStatus(settings);
    const plat::Value debug = settings.get("GLOBAL_DEBUG_STATUS");
    // A non-boolean setting falls back to the module's own flag, so a deployment can set the
    // handlers' status log apart from isDebug_.
    const bool statusLog = debug.isBool() ? debug.asBool() : isDebug_;
    handler_.setDisplayDebugInfo(statusLog);
    simulated_.setDisplayDebugInfo(statusLog);
    baseUrl_ = settings.text("DATA_API_BASE_URL");
    // The request paths begin with a slash, so trailing ones are removed here: "host//" becomes
    // "host". An empty setting stays empty.
    while (!baseUrl_.empty() && baseUrl_.back() == '/')
        baseUrl_.pop_back();
    memberId_ = settings.text("DATA_API_MEMBER_ID");
    loginToken_ = settings.text("DATA_API_LOGIN_TOKEN");
    appId_ = settings.text("DATA_API_APP_ID");
}

void NetworkFunction::cancelConnection(const std::string& id) {
    // The id alone does not tell which handler took the request, so both are asked to cancel it.
    handler_.cancelRequest(id);
    simulated_.cancelRequest(id);
}

void NetworkFunction::cancelAllConnection() {
    handler_.cancelAllRequest();
    simulated_.cancelAllRequest();
}

void NetworkFunction::printRequestOfNetworkHandling() const {
    handler_.printRequestOfNetworkHandling();
    simulated_.printRequestOfNetworkHandling();
}

std::string NetworkFunction::registeredInvoiceBody() const {
    const plat::TablePtr variable = plat::Table::object({
        {"member_id", memberId_},
        {"logintoken", loginToken_},
        {"appid", appId_},
    });
    // The credentials sit one level down, under "variable". If the table cannot be written as
    // JSON, an empty object is sent.
    return plat::toJson(plat::Value(plat::Table::object({{"variable", variable}}))).value_or("{}");
}

NetworkRequest NetworkFunction::newsTime() const {
    NetworkRequest request;
    request.url = baseUrl_ + kNewsTimePath;
    return request;
}

NetworkRequest NetworkFunction::registeredInvoice() const {
    NetworkRequest request;
    request.url = baseUrl_ + kRegisteredInvoicePath;
    request.params.body = registeredInvoiceBody();
    // Only this request sets its own time limit; the other two keep the defaults of
    // NetworkRequest.
    request.params.timeout = kRegisteredInvoiceTimeout;
    return request;
}

NetworkRequest NetworkFunction::shopListsTime() const {
    NetworkRequest request;
    request.url = baseUrl_ + kShopListsTimePath;
    return request;
}

std::string NetworkFunction::getApiList1(NetworkListener listener) {
    // Both requests go out as one list with one listener, and the order in the list is the order
    // the simulated answers must follow.
    return handler_.requestNetwork({{newsTime(), registeredInvoice()}}, std::move(listener),
                                   "ApiList1");
}

std::string NetworkFunction::getApiList2(NetworkListener listener) {
    return handler_.requestNetwork({{shopListsTime(), registeredInvoice()}}, std::move(listener),
                                   "ApiList2");
}

std::string NetworkFunction::getApiList3(NetworkListener listener) {
    return handler_.requestNetwork({{shopListsTime()}}, std::move(listener), "ApiList3");
}

std::string NetworkFunction::simulated(NetworkRequestList list,
                                       std::initializer_list<const char*> responses,
                                       NetworkListener listener, const char* key) {
    std::size_t i = 0;
    for (const char* response : responses) {
        // Answers are matched to requests by position, and the index is not checked: there must be
        // no more responses than requests. A request beyond the last response keeps its
        // listenerEvent as built.
        list.requests[i++].listenerEvent =
            SimulatedNetworkHandler::makeSingleSimulatedNetworkEventResponse(false, response);
    }
    return simulated_.requestNetwork(std::move(list), std::move(listener), key);
}

std::string NetworkFunction::getSimulatedApiList1(NetworkListener listener) {
    // "test1" answers the news time and "test2" the registered invoice, following the list's
    // order.
    return simulated({{newsTime(), registeredInvoice()}}, {"test1", "test2"}, std::move(listener),
                     "ApiList1");
}

std::string NetworkFunction::getSimulatedApiList2(NetworkListener listener) {
    return simulated({{shopListsTime(), registeredInvoice()}}, {"test3", "test4"},
                     std::move(listener), "ApiList2");
}

std::string NetworkFunction::getSimulatedApiList3(NetworkListener listener) {
    return simulated({{shopListsTime()}}, {"test5"}, std::move(listener), "ApiList3");
}

}  // namespace cpr
