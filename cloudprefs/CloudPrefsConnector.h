// Carries the cloud preference store's queries to the cloud-prefs web script
// over HTTP GET, one request per query, and hands every answer, or the
// failure of a request, to the listeners of responseCallback with the query
// type it belongs to. One long-lived object ("CloudPrefsConnector", carried
// across scenes) holds it; Instance() makes it on first use.
//
// Request address: webServiceUrl + "?pass=" + password + "&action=" + action
// + "&uid=" + CloudPrefs::uID(), then "&key=", "&value=", "&type=" each only
// when not empty; every value percent-encoded (RFC 3986). A request still
// running after timeOutLimit seconds of frame time ends as failed. Failures
// reach the listeners as errorCode + the error text. Status texts never show
// the query part of the address: it carries the password.
//
// Queries reach the script in the order they were sent: each request starts
// once the one before it has finished. A save's "DALL" would otherwise race
// the "SVAL"s behind it and could wipe them on arrival.
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/Event.h"

#include <cstdint>
#include <memory>
#include <string>

enum class QueryType { HKEY = 0, SVAL = 1, GVAL = 2, DKEY = 3, DALL = 4, UPDT = 5 };

// The enumeration name, which travels as the action ("SVAL", ...).
const char* queryTypeName(QueryType type);

class CloudPrefsConnector : public engine::Component {
public:
    CloudPrefsConnector();  // address and password from the settings and the client's secrets

    std::string webServiceUrl;
    std::string password;  // never shown or logged
    float timeOutLimit = 60.0f;  // seconds of frame time
    bool debugMode = false;      // status texts to the log
    std::string currentStatus;
    std::string errorCode = "PRFSCLD_ERROR.";
    ui::Event<std::string, QueryType> responseCallback;

    // The connector; made (on an object of its own) when none exists.
    static CloudPrefsConnector* Instance();
    static std::string GetErrorString();

    // "SVAL" sends key, value and type; "DKEY" the key; "DALL" and "UPDT"
    // nothing more; any other action only sets "Unrecognized query.".
    void SendQuery(QueryType action, const std::string& key = {}, const std::string& value = {},
                   const std::string& type = {});

    // The full address of a query (it holds the password: never log it).
    std::string requestUrl(QueryType action, const std::string& key, const std::string& value,
                           const std::string& type) const;

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    engine::Routine runQuery(QueryType action, std::string url);
    void setStatus(std::string status);
    bool registered_ = false;
    struct Queue {
        std::uint64_t issued = 0;   // tickets handed out
        std::uint64_t serving = 0;  // the ticket whose request may run
    };
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};
