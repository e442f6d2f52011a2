#pragma once

#include "Catalog.h"
#include "Store.h"

#include <boost/json.hpp>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace kavro::devserver {

struct ServerOptions {
    std::string mediaDir;
    std::string apiKey;
    std::string botUrl;
    int latencyMs = 0;
    bool logHeaders = false;  // also log each request's headers (never credentials)
    bool keepAlive = true;    // false: one request per connection
};

// Faults a test or a demo switches on through /dev/faults. All off by default.
struct Faults {
    struct StatusRule {
        std::string path;  // exact, or a prefix when it ends with '*'
        std::string method;  // empty: any
        int status = 500;
        boost::json::value body;  // null: a generic error object
    };
    int latencyMs = 0;
    std::vector<StatusRule> status;
    std::vector<std::string> nan;  // answers on these paths carry NaN and Infinity literals
    long long dropAfterBytes = 0;  // /dl connections close after this many body bytes

    static Faults fromJson(const boost::json::object& o);  // throws HttpError 400
    boost::json::object toJson() const;
};

class Server {
public:
    Server(const Catalog& catalog, Store& store, ServerOptions options);

    // Binds 127.0.0.1:port (0: any free port); returns the port or -1.
    int bind(int port);
    void run();  // blocks until stop()
    void stop();

private:
    void routes();
    std::string baseUrl() const;

    const Catalog& m_catalog;
    Store& m_store;
    ServerOptions m_options;
    httplib::Server m_http;
    int m_port = 0;
    std::string m_devNonce;

    mutable std::mutex m_faultsMutex;
    Faults m_faults;
    Faults faults() const;

    void reply(const httplib::Request& req, httplib::Response& res, int status, const boost::json::value& body) const;
    Session requireSession(const httplib::Request& req) const;
    User requireUser(const Session& s) const;
    void serveClip(const httplib::Request& req, httplib::Response& res, const std::string& clipKey) const;
    void serveFile(httplib::Response& res, const std::string& relative) const;
    bool hostIsLocal(const httplib::Request& req) const;
    std::string devPage() const;
};

}  // namespace kavro::devserver
