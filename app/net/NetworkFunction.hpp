// The data API's request lists, and control of both request handlers together.
//
// The data API server's address, the member id, the login token and the app id are
// deployment settings (DATA_API_BASE_URL, DATA_API_MEMBER_ID, DATA_API_LOGIN_TOKEN,
// DATA_API_APP_ID); a deployment supplies its own, the shipped ones are empty. The token
// travels only in request bodies, which no log prints. On load the status log of both
// handlers follows GLOBAL_DEBUG_STATUS when it is a boolean, else the module's own debug flag
// (NETWORK_DEBUG_STATUS when it is a boolean, else on).
#pragma once

#include <string>

#include "app/core/App.hpp"
#include "app/net/NetworkHandler.hpp"
#include "app/net/SimulatedNetworkHandler.hpp"

namespace cpr {

constexpr const char* kNewsTimePath = "/mobile_api/getLatestTimeForNews.php";
constexpr const char* kRegisteredInvoicePath = "/mobile_api/getRegisteredInvoice.php";
constexpr const char* kShopListsTimePath = "/mobile_api/getLatestTimeForShopLists.php";
constexpr double kRegisteredInvoiceTimeout = 10.0;  // s

class NetworkFunction {
  public:
    static constexpr const char* kModuleName = "NetworkFunction";
    explicit NetworkFunction(App& app);

    bool getIsDebug() const { return isDebug_; }
    void cancelConnection(const std::string& id);
    void cancelAllConnection();
    void printRequestOfNetworkHandling() const;

    std::string getApiList1(NetworkListener listener);
    std::string getApiList2(NetworkListener listener);
    std::string getApiList3(NetworkListener listener);
    std::string getSimulatedApiList1(NetworkListener listener);
    std::string getSimulatedApiList2(NetworkListener listener);
    std::string getSimulatedApiList3(NetworkListener listener);

    // The registered-invoice request's body: {"variable":{"member_id","logintoken","appid"}}.
    std::string registeredInvoiceBody() const;

  private:
    NetworkRequest newsTime() const;
    NetworkRequest registeredInvoice() const;
    NetworkRequest shopListsTime() const;
    std::string simulated(NetworkRequestList list, std::initializer_list<const char*> responses,
                          NetworkListener listener, const char* key);

    NetworkHandler& handler_;
    SimulatedNetworkHandler& simulated_;
    bool isDebug_ = true;
    std::string baseUrl_;
    std::string memberId_;
    std::string loginToken_;
    std::string appId_;
};

}  // namespace cpr
