#pragma once

#include "Database.h"

#include <boost/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro::devserver {

// A refusal with the status and JSON body the service answers.
struct HttpError {
    int status;
    boost::json::object body;
};

enum class DemoUser { Regular, Limited, Vip };

struct User {
    std::int64_t id = 0;
    std::string username;
    std::string firstName;
    std::string photoUrl;
    std::string planType;
    std::int64_t dailyContent = 0;
    bool vip = false;
    std::string demoKind;  // "regular", "limited", "vip"
};

struct Session {
    std::string tokenHash;
    std::int64_t userId = 0;
    std::string deviceId;
    std::string deviceName;
    std::string deviceType;
};

struct PendingSignIn {
    std::string kind;  // "qr" or "code"
    std::string id;    // session id or device code
    std::int64_t expiresAt = 0;
    std::int64_t polls = 0;
};

struct DemoToken {
    DemoUser user;
    std::string label;
    std::string token;
};

struct ViewCount {
    std::int64_t allowance = 0;
    std::int64_t used = 0;
};

class Store {
public:
    Store(Database& db, bool autoApprove);

    // Creates the schema and the demo accounts; returns the demo tokens (new ones when a
    // demo session was closed). secretsFile keeps them readable for the start-up message only.
    std::vector<DemoToken> init(const std::string& secretsFile);

    static std::int64_t nowMs();
    static std::string randomToken(int bytes = 32);
    static std::string hashToken(const std::string& token);

    // Sessions and users.
    std::optional<Session> sessionForToken(const std::string& token);
    std::optional<User> user(std::int64_t id);
    std::optional<User> demoUser(DemoUser which);
    boost::json::object userJson(const User& u, const std::string& baseUrl);
    std::string issueSession(std::int64_t userId, const std::string& deviceName, const std::string& deviceType);
    boost::json::array devices(const Session& current);
    boost::json::object revokeDevice(const Session& current, const std::string& deviceId);
    void updateDevice(const Session& current, const std::string& name, const std::string& type);

    // Daily views.
    ViewCount views(const User& u);
    // Counts one view; throws HttpError 403 plan_limit_reached when the allowance is used up.
    ViewCount consumeView(const User& u);
    void checkAllowance(const User& u);

    // Profiles.
    boost::json::array profiles(std::int64_t userId);
    boost::json::object createProfile(std::int64_t userId, const boost::json::object& body);
    boost::json::object updateProfile(std::int64_t userId, const std::string& id, const boost::json::object& body);
    void deleteProfile(std::int64_t userId, const std::string& id);
    void requireProfile(std::int64_t userId, const std::string& profileId);

    // History and watch list (bodies stored as sent).
    boost::json::array history(const std::string& profileId);
    void saveHistory(const std::string& profileId, const boost::json::object& item);
    bool removeHistory(const std::string& profileId, const std::string& id);
    void clearHistory(const std::string& profileId);
    boost::json::array watchlist(const std::string& profileId);
    void addWatchlist(const std::string& profileId, const boost::json::object& item);
    bool removeWatchlist(const std::string& profileId, const std::string& mediaId);

    // Sign-in by QR and by device code.
    boost::json::object createQrSession(const std::string& botUrl);
    boost::json::object checkQrSession(const std::string& id, const std::string& baseUrl);
    boost::json::object createDeviceCode();
    boost::json::object checkDeviceCode(const std::string& code, const std::string& baseUrl);
    boost::json::object confirmDeviceCode(const Session& current, const std::string& code, const std::string& name,
                                          const std::string& type);
    // From the local approval page.
    bool approve(const std::string& kind, const std::string& id, DemoUser as);
    std::vector<PendingSignIn> pending();

    // Playback tokens for /dl.
    std::string issueStreamToken(std::int64_t userId, const std::string& ref, const std::string& clip);
    std::optional<std::string> clipForStreamToken(const std::string& token);

private:
    boost::json::object profileJson(const std::vector<DbValue>& row);
    boost::json::object checkPending(const char* table, const char* key, const std::string& id,
                                     const std::string& baseUrl, const char* deviceName, const char* deviceType);
    std::string newDeviceId();

    Database& m_db;
    bool m_autoApprove;
};

const char* demoUserName(DemoUser u);

}  // namespace kavro::devserver
