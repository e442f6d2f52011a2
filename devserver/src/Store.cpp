/*
 * Keeps the dev server's accounts, sessions, profiles, viewing lists, daily view counts and
 * playback tokens in SQL tables, and builds the JSON answers from their rows. init has to run
 * first, since it creates the tables and demo accounts. A sign-in starts as a pending row, gets a
 * user through approve, confirmDeviceCode or auto-approval, and ends in checkPending, which issues
 * the session token that sessionForToken later resolves. Refusals leave as a thrown HttpError
 * holding a status and a JSON body. Methods call each other while holding the Database lock, so
 * one thread must be able to take it repeatedly.
 */
#include "Store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>

namespace json = boost::json;

namespace kavro::devserver {

namespace {

// Lifetimes are in milliseconds, like the stored timestamps. The sign-in answers divide by 1000,
// so a QR session reports 300 seconds and a device code 900.
constexpr std::int64_t kQrLifetimeMs = 5 * 60 * 1000;
constexpr std::int64_t kCodeLifetimeMs = 15 * 60 * 1000;
constexpr std::int64_t kStreamTokenLifetimeMs = 6 * 60 * 60 * 1000;
constexpr size_t kMaxProfiles = 5;
// Applies to each profile separately; saveHistory drops the oldest entries beyond it.
constexpr size_t kMaxHistory = 200;
// Compared with QString::size(), which counts UTF-16 units, so an emoji outside the basic plane
// uses up two of the 30.
constexpr int kMaxNameLength = 30;
// Must keep exactly 32 characters, because createDeviceCode picks an index with bounded(32).
constexpr const char* kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // no 0/O, 1/I

// readProfile rejects an avatar that is not listed here. "horus_gold" has to stay, since it is the
// default and goes through the same check.
const std::array<const char*, 7> kAvatars = {"horus_gold",     "amun_cyan", "anubis_purple", "bastet_pink",
                                             "osiris_emerald", "ra_solar",  "kids_sparkle"};

// The key chooses the field that carries the text: "error" by default, "message" for the few
// answers that pass it explicitly.
HttpError error(int status, const std::string& message, const char* key = "error") {
    json::object body;
    body["success"] = false;
    body[key] = message;
    return {status, body};
}

// Uses the local date, not UTC, so the daily view counts roll over at the machine's own midnight.
std::string today() { return QDate::currentDate().toString(Qt::ISODate).toStdString(); }

std::string isoUtc(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// The text form of a scalar the client sent (ids may arrive as numbers).
std::string textOf(const json::value* v) {
    // Absent and null both become an empty string, which the callers treat as "not given". The
    // number 7 and the string "7" both give "7", so an item saved with one form is found again
    // with the other.
    if (!v || v->is_null()) return {};
    if (v->is_string()) return std::string(v->get_string());
    if (v->is_int64()) return std::to_string(v->get_int64());
    if (v->is_uint64()) return std::to_string(v->get_uint64());
    return json::serialize(*v);
}

// kDemo fills this by position, so a new or moved field means changing each row there too.
struct DemoSpec {
    DemoUser which;
    const char* kind;
    std::int64_t id;
    const char* username;
    const char* firstName;
    const char* photo;
    const char* plan;
    std::int64_t daily;
    bool vip;
};

// The ids are fixed: checkPending signs auto-approved devices in as 1001, the regular user. The
// kind is stored in users.demo_kind and is also the key of the account's token in the secrets
// file. "{base}" is replaced by userJson when the user is sent.
const std::array<DemoSpec, 3> kDemo = {{
    {DemoUser::Regular, "regular", 1001, "lucia_demo", "Lucía", "{base}/media/avatars/lucia.png", "pro", 15, false},
    {DemoUser::Limited, "limited", 1002, "mateo_demo", "Mateo", "", "default", 3, false},
    {DemoUser::Vip, "vip", 1003, "valentina_vip", "Valentina", "{base}/media/avatars/valentina.png", "ultra", 999999,
     true},
}};

}  // namespace

// Falls back to "regular" for a value with no row in kDemo.
const char* demoUserName(DemoUser u) {
    for (const auto& d : kDemo)
        if (d.which == u) return d.kind;
    return "regular";
}

Store::Store(Database& db, bool autoApprove) : m_db(db), m_autoApprove(autoApprove) {}

// Wall-clock time rather than a steady clock, because the values are stored and compared again
// after a restart.
std::int64_t Store::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Store::randomToken(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    // The URL-safe alphabet without "=" padding lets a token stand in a link as it is. 24 bytes
    // become 32 characters.
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// Has to give the same result for the same token each time, because sessions and stream tokens are
// looked up by comparing this hash. The tables never hold the token itself.
std::string Store::hashToken(const std::string& token) {
    return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string Store::newDeviceId() { return "dev_" + randomToken(12); }

// Can run at each start: tables and demo users that exist are kept, and missing ones are added.
// Returns one usable token per demo account, in the order of kDemo.
std::vector<DemoToken> Store::init(const std::string& secretsFile) {
    auto lock = m_db.lock();
    m_db.exec(R"SQL(
        CREATE TABLE IF NOT EXISTS users(
            id INTEGER PRIMARY KEY, username TEXT UNIQUE NOT NULL, first_name TEXT NOT NULL,
            photo_url TEXT NOT NULL, plan_type TEXT NOT NULL, daily_content INTEGER NOT NULL,
            is_vip INTEGER NOT NULL, demo_kind TEXT UNIQUE);
        CREATE TABLE IF NOT EXISTS sessions(
            token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
            device_id TEXT UNIQUE NOT NULL, device_name TEXT NOT NULL, device_type TEXT NOT NULL,
            created_at INTEGER NOT NULL, last_active INTEGER NOT NULL, demo INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE IF NOT EXISTS profiles(
            id TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), name TEXT NOT NULL,
            avatar TEXT NOT NULL, is_kids INTEGER NOT NULL, created_at INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS history(
            seq INTEGER PRIMARY KEY AUTOINCREMENT,
            profile_id TEXT NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
            media_id TEXT NOT NULL, raw_url TEXT NOT NULL, body TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS watchlist(
            seq INTEGER PRIMARY KEY AUTOINCREMENT,
            profile_id TEXT NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
            media_id TEXT NOT NULL, body TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS qr_sessions(
            id TEXT PRIMARY KEY, expires_at INTEGER NOT NULL, polls INTEGER NOT NULL DEFAULT 0,
            user_id INTEGER, device_name TEXT, device_type TEXT, consumed INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE IF NOT EXISTS device_codes(
            id TEXT PRIMARY KEY, expires_at INTEGER NOT NULL, polls INTEGER NOT NULL DEFAULT 0,
            user_id INTEGER, device_name TEXT, device_type TEXT, consumed INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE IF NOT EXISTS daily_views(
            user_id INTEGER NOT NULL, day TEXT NOT NULL, count INTEGER NOT NULL,
            PRIMARY KEY(user_id, day));
        CREATE TABLE IF NOT EXISTS stream_tokens(
            token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, ref TEXT NOT NULL, clip TEXT NOT NULL,
            expires_at INTEGER NOT NULL);
    )SQL");

    // One timestamp serves all rows written here, so the offsets below stay exact relative to each
    // other.
    const auto now = nowMs();
    for (const auto& d : kDemo) {
        // An existing account is skipped whole, profiles and extra sessions included. Changes made
        // through the API therefore survive a restart, and an edit to kDemo does not reach a
        // database that already has the user.
        if (!m_db.query("SELECT id FROM users WHERE id=?", {d.id}).empty()) continue;
        m_db.run("INSERT INTO users(id, username, first_name, photo_url, plan_type, daily_content, is_vip, demo_kind)"
                 " VALUES(?,?,?,?,?,?,?,?)",
                 {d.id, std::string(d.username), std::string(d.firstName), std::string(d.photo), std::string(d.plan),
                  d.daily, std::int64_t(d.vip), std::string(d.kind)});
        m_db.run("INSERT INTO profiles(id, user_id, name, avatar, is_kids, created_at) VALUES(?,?,?,?,0,?)",
                 {"p_" + randomToken(9), d.id, std::string(d.firstName), std::string("horus_gold"), now});
        // The kids profile is dated one millisecond later, so profiles(), which sorts by
        // created_at, lists it after the main one.
        if (d.which == DemoUser::Regular) {
            m_db.run("INSERT INTO profiles(id, user_id, name, avatar, is_kids, created_at) VALUES(?,?,?,?,1,?)",
                     {"p_" + randomToken(9), d.id, std::string("Peques"), std::string("kids_sparkle"), now + 1});
            // Other screens of the same account, so the devices list has something to show.
            struct Other {
                const char* name;
                const char* type;
                std::int64_t agoMs;
            };
            for (const Other& o : {Other{"Smart TV Sala", "tv", 3LL * 3600 * 1000},
                                   Other{"Teléfono de Lucía", "mobile", 2LL * 86400 * 1000},
                                   Other{"Navegador en el trabajo", "web", 12LL * 86400 * 1000}}) {
                // The random token is hashed and then dropped, so nobody can sign in with these
                // sessions; they exist to be listed and revoked. Created and last active share one
                // time, such as three hours before now for the TV.
                m_db.run("INSERT INTO sessions(token_hash, user_id, device_id, device_name, device_type, created_at,"
                         " last_active) VALUES(?,?,?,?,?,?,?)",
                         {hashToken(randomToken()), d.id, newDeviceId(), std::string(o.name), std::string(o.type),
                          now - o.agoMs, now - o.agoMs});
            }
        }
    }

    // Demo tokens: kept in a private file so they can be shown at every start; a closed
    // demo session gets a fresh token.
    json::object stored;
    QFile in(QString::fromStdString(secretsFile));
    if (in.open(QIODevice::ReadOnly)) {
        boost::system::error_code ec;
        auto v = json::parse(in.readAll().toStdString(), ec);
        // A file that is missing, unreadable or not a JSON object leaves stored empty, and each
        // demo account then gets a new token below.
        if (!ec && v.is_object()) stored = v.as_object();
    }
    std::vector<DemoToken> out;
    bool changed = false;
    for (const auto& d : kDemo) {
        std::string token = textOf(stored.if_contains(d.kind));
        // The token from the file counts only while its session row exists. Revoking that session,
        // or starting with a new database, leads to a new token here.
        if (token.empty() || m_db.query("SELECT 1 FROM sessions WHERE token_hash=?", {hashToken(token)}).empty()) {
            token = "kvr_" + randomToken(24);
            m_db.run("INSERT INTO sessions(token_hash, user_id, device_id, device_name, device_type, created_at,"
                     " last_active, demo) VALUES(?,?,?,?,?,?,?,1)",
                     {hashToken(token), d.id, newDeviceId(), std::string("Token del bot"), std::string("other"), now,
                      now});
            // Tokens that still work stay in stored untouched, so rewriting the file for one
            // account keeps the others.
            stored[d.kind] = token;
            changed = true;
        }
        const char* label = d.which == DemoUser::Regular   ? "regular user (plan PRO, 15 views a day)"
                            : d.which == DemoUser::Limited ? "user on a 3-views-a-day plan (DEFAULT)"
                                                           : "VIP user (plan ULTRA, unlimited)";
        out.push_back({d.which, label, token});
    }
    if (changed) {
        // QSaveFile writes to a temporary file and replaces the real one on commit, so a failed
        // write leaves the earlier tokens in place. The permissions are narrowed before any token
        // is written.
        QSaveFile f(QString::fromStdString(secretsFile));
        if (!f.open(QIODevice::WriteOnly)) throw DbError("cannot write " + secretsFile);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QByteArray::fromStdString(json::serialize(stored)));
        if (!f.commit()) throw DbError("cannot write " + secretsFile);
    }
    // Old sign-in attempts and playback tokens are of no use after a day.
    m_db.run("DELETE FROM qr_sessions WHERE expires_at < ?", {now - 86400000});
    // Keeping expired rows for a day lets a late poll get 410 "expired" instead of 404, until a
    // start after that day removes them.
    m_db.run("DELETE FROM device_codes WHERE expires_at < ?", {now - 86400000});
    // Playback tokens get no such delay: clipForStreamToken answers the same for an expired token
    // as for an unknown one.
    m_db.run("DELETE FROM stream_tokens WHERE expires_at < ?", {now});
    return out;
}

// Resolves a token through its hash, and returns nothing when it is empty or its session was
// revoked.
std::optional<Session> Store::sessionForToken(const std::string& token) {
    if (token.empty()) return std::nullopt;
    auto lock = m_db.lock();
    const auto hash = hashToken(token);
    auto rows = m_db.query("SELECT user_id, device_id, device_name, device_type FROM sessions WHERE token_hash=?", {hash});
    if (rows.empty()) return std::nullopt;
    // Each successful lookup counts as activity, which gives devices() its times and its order.
    m_db.run("UPDATE sessions SET last_active=? WHERE token_hash=?", {nowMs(), hash});
    const auto& r = rows.front();
    return Session{hash, asInt(r[0]), asText(r[1]), asText(r[2]), asText(r[3])};
}

std::optional<User> Store::user(std::int64_t id) {
    auto lock = m_db.lock();
    auto rows = m_db.query(
        "SELECT id, username, first_name, photo_url, plan_type, daily_content, is_vip, demo_kind FROM users WHERE id=?",
        {id});
    if (rows.empty()) return std::nullopt;
    const auto& r = rows.front();
    // Values are taken by position, so the SELECT list, these indexes and the fields of User must
    // change together.
    return User{asInt(r[0]), asText(r[1]), asText(r[2]), asText(r[3]), asText(r[4]), asInt(r[5]), asInt(r[6]) != 0,
                asText(r[7])};
}

std::optional<User> Store::demoUser(DemoUser which) {
    for (const auto& d : kDemo)
        if (d.which == which) return user(d.id);
    return std::nullopt;
}

// Reads the view count afresh, so the counters reflect views taken since u was loaded.
json::object Store::userJson(const User& u, const std::string& baseUrl) {
    const auto v = views(u);
    std::string photo = u.photoUrl;
    // "{base}" is six characters long, so "{base}/media/avatars/lucia.png" keeps
    // "/media/avatars/lucia.png" after the server's own base URL. An empty photo passes through
    // unchanged.
    if (photo.rfind("{base}", 0) == 0) photo = baseUrl + photo.substr(6);
    json::object o;
    o["id"] = u.id;
    o["first_name"] = u.firstName;
    o["username"] = u.username;
    o["photo_url"] = photo;
    o["plan_type"] = u.planType;
    if (u.demoKind == "limited") {
        // This account's counters come back as digit strings, as some of the service's nodes send them.
        o["daily_content"] = std::to_string(u.dailyContent);
        o["daily_content_count"] = std::to_string(v.used);
    } else {
        o["daily_content"] = u.dailyContent;
        o["daily_content_count"] = v.used;
    }
    o["is_vip"] = u.vip;
    return o;
}

// Returns the plain token, which cannot be read back later because the row stores its hash. Each
// call makes a new device id, so signing in twice on one device gives two entries in devices().
std::string Store::issueSession(std::int64_t userId, const std::string& deviceName, const std::string& deviceType) {
    auto lock = m_db.lock();
    const std::string token = "kvr_" + randomToken(24);
    const auto now = nowMs();
    m_db.run("INSERT INTO sessions(token_hash, user_id, device_id, device_name, device_type, created_at, last_active)"
             " VALUES(?,?,?,?,?,?,?)",
             {hashToken(token), userId, newDeviceId(), deviceName, deviceType, now, now});
    return token;
}

json::array Store::devices(const Session& current) {
    auto lock = m_db.lock();
    // The comparison yields 1 for the caller's own session and 0 for the others, so the current
    // device comes first and the rest follow by latest activity.
    auto rows = m_db.query("SELECT device_id, device_name, device_type, last_active FROM sessions WHERE user_id=?"
                           " ORDER BY (token_hash=?) DESC, last_active DESC",
                           {current.userId, current.tokenHash});
    json::array out;
    int i = 0;
    for (const auto& r : rows) {
        json::object d;
        d["device_id"] = asText(r[0]);
        d["device_name"] = asText(r[1]);
        d["device_type"] = asText(r[2]);
        const auto ms = asInt(r[3]);
        // The service's nodes disagree on the time format: seconds, milliseconds or ISO text.
        switch (i++ % 3) {
        case 0: d["last_active"] = ms / 1000; break;
        case 1: d["last_active"] = ms; break;
        default: d["last_active"] = isoUtc(ms); break;
        }
        d["is_current"] = asText(r[0]) == current.deviceId;
        out.push_back(std::move(d));
    }
    return out;
}

json::object Store::revokeDevice(const Session& current, const std::string& deviceId) {
    auto lock = m_db.lock();
    if (deviceId.empty()) throw error(400, "Falta el dispositivo a desconectar");
    // The session in use cannot be closed this way, so a client does not cut itself off from the
    // devices list.
    if (deviceId == current.deviceId) {
        auto e = error(409, "No puedes cerrar la sesión del dispositivo que estás usando");
        e.body["message"] = "Usa «Cerrar sesión» en este equipo";
        throw e;
    }
    // Matching on the user as well gives another account's device the same 404 as an unknown one.
    // The name is read before the delete because the answer quotes it.
    auto rows = m_db.query("SELECT device_name FROM sessions WHERE device_id=? AND user_id=?",
                           {deviceId, current.userId});
    if (rows.empty()) throw error(404, "Dispositivo no encontrado");
    m_db.run("DELETE FROM sessions WHERE device_id=? AND user_id=?", {deviceId, current.userId});
    return {{"success", true}, {"message", "Sesión cerrada en " + asText(rows.front()[0])}};
}

void Store::updateDevice(const Session& current, const std::string& name, const std::string& type) {
    auto lock = m_db.lock();
    m_db.run("UPDATE sessions SET device_name=?, device_type=? WHERE token_hash=?",
             {name, type, current.tokenHash});
}

// A day without a row counts as zero, so no reset job is needed: a new date simply has no row yet.
ViewCount Store::views(const User& u) {
    auto lock = m_db.lock();
    auto rows = m_db.query("SELECT count FROM daily_views WHERE user_id=? AND day=?", {u.id, today()});
    return {u.dailyContent, rows.empty() ? 0 : asInt(rows.front()[0])};
}

// Throws 403 once the allowance is used up and changes nothing itself. With an allowance of 3, a
// user with 2 views passes and one with 3 is refused. VIP users pass whatever their count.
void Store::checkAllowance(const User& u) {
    const auto v = views(u);
    if (u.vip || v.used < v.allowance) return;
    QString plan = QString::fromStdString(u.planType).toUpper();
    json::object body;
    body["error"] = "plan_limit_reached";
    body["message"] = "Has usado las " + std::to_string(v.allowance) + " visualizaciones de hoy de tu plan " +
                      plan.toStdString() + ". Vuelve mañana o mejora tu plan.";
    body["daily_content"] = v.allowance;
    body["daily_content_count"] = v.used;
    body["plan_type"] = plan.toStdString();
    throw HttpError{403, body};
}

ViewCount Store::consumeView(const User& u) {
    // Held from the check to the increment, so two requests cannot both take the last view of the
    // day.
    auto lock = m_db.lock();
    checkAllowance(u);
    // VIP views are not recorded, so the returned count does not rise for them. For others the
    // first view of a day inserts a row with 1, and later ones add to it.
    if (!u.vip) {
        m_db.run("INSERT INTO daily_views(user_id, day, count) VALUES(?,?,1)"
                 " ON CONFLICT(user_id, day) DO UPDATE SET count=count+1",
                 {u.id, today()});
    }
    return views(u);
}

// Expects the columns id, name, avatar, is_kids, created_at in that order; the queries that feed
// it must select them so.
json::object Store::profileJson(const std::vector<DbValue>& r) {
    json::object o;
    o["id"] = asText(r[0]);
    o["name"] = asText(r[1]);
    o["avatar"] = asText(r[2]);
    o["is_kids"] = asInt(r[3]) != 0;
    o["created_at"] = isoUtc(asInt(r[4]));
    return o;
}

json::array Store::profiles(std::int64_t userId) {
    auto lock = m_db.lock();
    json::array out;
    for (const auto& r : m_db.query("SELECT id, name, avatar, is_kids, created_at FROM profiles WHERE user_id=?"
                                    " ORDER BY created_at, id",
                                    {userId}))
        out.push_back(profileJson(r));
    return out;
}

namespace {

struct ProfileInput {
    std::string name;
    std::string avatar;
    bool isKids = false;
};

// Checks a create or update body and throws 400 at the first bad field. The name is required; a
// missing avatar or is_kids takes its default.
ProfileInput readProfile(const json::object& body) {
    ProfileInput in;
    const auto* name = body.if_contains("name");
    if (!name || !name->is_string()) throw error(400, "El nombre del perfil es obligatorio");
    // Trimmed before the checks, so a name of spaces counts as empty and outer spaces do not use
    // up the length limit.
    QString n = QString::fromUtf8(name->get_string().c_str()).trimmed();
    if (n.isEmpty()) throw error(400, "El nombre del perfil es obligatorio");
    if (n.size() > kMaxNameLength)
        throw error(400, "El nombre del perfil no puede superar los " + std::to_string(kMaxNameLength) + " caracteres");
    in.name = n.toStdString();
    const auto* avatar = body.if_contains("avatar");
    // An avatar that is not a string is treated like a missing one, while an unknown string is
    // refused below.
    in.avatar = avatar && avatar->is_string() ? std::string(avatar->get_string()) : std::string("horus_gold");
    if (std::find_if(kAvatars.begin(), kAvatars.end(), [&](const char* a) { return in.avatar == a; }) == kAvatars.end())
        throw error(400, "Avatar no válido");
    if (const auto* k = body.if_contains("is_kids"); k && !k->is_null()) {
        if (!k->is_bool()) throw error(400, "El campo is_kids debe ser verdadero o falso");
        in.isKids = k->get_bool();
    }
    return in;
}

}  // namespace

json::object Store::createProfile(std::int64_t userId, const json::object& body) {
    const auto in = readProfile(body);
    // The count, the name check and the insert share one lock, so two simultaneous requests cannot
    // both take the fifth place or the same name.
    auto lock = m_db.lock();
    auto rows = m_db.query("SELECT name, is_kids FROM profiles WHERE user_id=?", {userId});
    if (rows.size() >= kMaxProfiles)
        throw error(409, "Has alcanzado el máximo de " + std::to_string(kMaxProfiles) + " perfiles por cuenta");
    for (const auto& r : rows) {
        // Case is ignored, so "lucía" clashes with "Lucía".
        if (QString::fromStdString(asText(r[0])).compare(QString::fromStdString(in.name), Qt::CaseInsensitive) == 0)
            throw error(409, "Ya existe un perfil con ese nombre");
        if (in.isKids && asInt(r[1]) != 0) throw error(409, "Solo se permite un perfil infantil por cuenta");
    }
    const std::string id = "p_" + randomToken(9);
    m_db.run("INSERT INTO profiles(id, user_id, name, avatar, is_kids, created_at) VALUES(?,?,?,?,?,?)",
             {id, userId, in.name, in.avatar, std::int64_t(in.isKids), nowMs()});
    // Read back from the table, so the answer shows the stored row, with its creation time.
    return profileJson(m_db.query("SELECT id, name, avatar, is_kids, created_at FROM profiles WHERE id=?", {id}).front());
}

json::object Store::updateProfile(std::int64_t userId, const std::string& id, const json::object& body) {
    auto lock = m_db.lock();
    // Ownership comes before validation: an unknown or foreign profile gives 404 even when the
    // body is invalid too.
    if (m_db.query("SELECT 1 FROM profiles WHERE id=? AND user_id=?", {id, userId}).empty())
        throw error(404, "Perfil no encontrado", "message");
    // An update replaces all three fields. Leaving out avatar or is_kids sets the default rather
    // than keeping the old value.
    const auto in = readProfile(body);
    // The profile itself is left out of the comparison, so it can keep its own name or stay the
    // kids profile.
    for (const auto& r : m_db.query("SELECT name, is_kids FROM profiles WHERE user_id=? AND id<>?", {userId, id})) {
        if (QString::fromStdString(asText(r[0])).compare(QString::fromStdString(in.name), Qt::CaseInsensitive) == 0)
            throw error(409, "Ya existe un perfil con ese nombre");
        if (in.isKids && asInt(r[1]) != 0) throw error(409, "Solo se permite un perfil infantil por cuenta");
    }
    m_db.run("UPDATE profiles SET name=?, avatar=?, is_kids=? WHERE id=?",
             {in.name, in.avatar, std::int64_t(in.isKids), id});
    return profileJson(m_db.query("SELECT id, name, avatar, is_kids, created_at FROM profiles WHERE id=?", {id}).front());
}

void Store::deleteProfile(std::int64_t userId, const std::string& id) {
    auto lock = m_db.lock();
    if (m_db.query("SELECT 1 FROM profiles WHERE id=? AND user_id=?", {id, userId}).empty())
        throw error(404, "Perfil no encontrado", "message");
    // An account keeps at least one profile. The count runs after the ownership check, so it
    // concerns the account that owns this id.
    if (m_db.query("SELECT COUNT(*) FROM profiles WHERE user_id=?", {userId}).front()[0] == DbValue(std::int64_t(1)))
        throw error(409, "No puedes eliminar el único perfil de la cuenta");
    m_db.run("DELETE FROM profiles WHERE id=?", {id});
}

// The history and watchlist methods take only a profile id and do not check its owner; this is the
// check to make before calling them.
void Store::requireProfile(std::int64_t userId, const std::string& profileId) {
    auto lock = m_db.lock();
    if (m_db.query("SELECT 1 FROM profiles WHERE id=? AND user_id=?", {profileId, userId}).empty())
        throw error(404, "Perfil no encontrado");
}

json::array Store::history(const std::string& profileId) {
    auto lock = m_db.lock();
    json::array out;
    for (const auto& r : m_db.query("SELECT body FROM history WHERE profile_id=? ORDER BY seq DESC", {profileId}))
        out.push_back(json::parse(asText(r[0])));
    return out;
}

void Store::saveHistory(const std::string& profileId, const json::object& item) {
    const std::string mediaId = textOf(item.if_contains("mediaId"));
    const std::string rawUrl = textOf(item.if_contains("rawUrl"));
    if (mediaId.empty() && rawUrl.empty()) throw error(400, "El elemento necesita mediaId o rawUrl");
    // Positions may be absent or null, but a value such as "120" in quotes is refused.
    for (const char* key : {"positionMillis", "durationMillis"}) {
        const auto* v = item.if_contains(key);
        if (v && !v->is_null() && !v->is_number())
            throw error(400, std::string("El campo ") + key + " debe ser numérico");
    }
    auto lock = m_db.lock();
    // An entry is replaced when either key matches, and the <>'' tests stop two items that both
    // lack a key from counting as the same. An item with only a rawUrl therefore leaves other
    // entries with an empty media_id alone.
    m_db.run("DELETE FROM history WHERE profile_id=? AND (raw_url=? AND raw_url<>'' OR media_id=? AND media_id<>'')",
             {profileId, rawUrl, mediaId});
    // The insert gives the item a new, higher seq, which moves it to the top of history(). The
    // body is stored whole, so fields not read here come back too.
    m_db.run("INSERT INTO history(profile_id, media_id, raw_url, body) VALUES(?,?,?,?)",
             {profileId, mediaId, rawUrl, json::serialize(item)});
    // Keeps the 200 highest seq values of this profile; saving a 201st title removes the one saved
    // longest ago.
    m_db.run("DELETE FROM history WHERE profile_id=? AND seq NOT IN"
             " (SELECT seq FROM history WHERE profile_id=? ORDER BY seq DESC LIMIT ?)",
             {profileId, profileId, std::int64_t(kMaxHistory)});
}

// Accepts either form of key, since an entry may have been saved with only one of them. Returns
// false when nothing matched.
bool Store::removeHistory(const std::string& profileId, const std::string& id) {
    auto lock = m_db.lock();
    m_db.run("DELETE FROM history WHERE profile_id=? AND (media_id=? OR raw_url=?)", {profileId, id, id});
    // Must directly follow the delete under the same lock, since it reports on the latest
    // statement.
    return m_db.changes() > 0;
}

void Store::clearHistory(const std::string& profileId) {
    auto lock = m_db.lock();
    m_db.run("DELETE FROM history WHERE profile_id=?", {profileId});
}

json::array Store::watchlist(const std::string& profileId) {
    auto lock = m_db.lock();
    json::array out;
    for (const auto& r : m_db.query("SELECT body FROM watchlist WHERE profile_id=? ORDER BY seq DESC", {profileId}))
        out.push_back(json::parse(asText(r[0])));
    return out;
}

void Store::addWatchlist(const std::string& profileId, const json::object& item) {
    // "_id" wins when both are sent, and removeWatchlist has to be given that same value.
    std::string id = textOf(item.if_contains("_id"));
    if (id.empty()) id = textOf(item.if_contains("id"));
    if (id.empty()) throw error(400, "El título necesita un _id");
    const auto* title = item.if_contains("title");
    if (!title || !title->is_string() || title->get_string().empty()) throw error(400, "El título necesita un nombre");
    auto lock = m_db.lock();
    // Deleting first means a title added again appears once, and at the top, because the new row
    // gets a higher seq.
    m_db.run("DELETE FROM watchlist WHERE profile_id=? AND media_id=?", {profileId, id});
    m_db.run("INSERT INTO watchlist(profile_id, media_id, body) VALUES(?,?,?)", {profileId, id, json::serialize(item)});
}

bool Store::removeWatchlist(const std::string& profileId, const std::string& mediaId) {
    auto lock = m_db.lock();
    m_db.run("DELETE FROM watchlist WHERE profile_id=? AND media_id=?", {profileId, mediaId});
    return m_db.changes() > 0;
}

// The id is both what the client polls with and what the link carries after "login_". botUrl is
// used as it stands, so it must not already hold a query string.
json::object Store::createQrSession(const std::string& botUrl) {
    auto lock = m_db.lock();
    const std::string id = randomToken(18);
    m_db.run("INSERT INTO qr_sessions(id, expires_at) VALUES(?,?)", {id, nowMs() + kQrLifetimeMs});
    return {{"session_id", id},
            {"qr_link", botUrl + "?start=login_" + id},
            {"expires_in", kQrLifetimeMs / 1000}};
}

json::object Store::createDeviceCode() {
    auto lock = m_db.lock();
    const auto now = nowMs();
    std::string code;
    for (int attempt = 0; attempt < 50; ++attempt) {
        code = "KVR-";
        // Four draws from 32 characters give 1,048,576 codes, few enough that clashes are checked
        // for below.
        for (int i = 0; i < 4; ++i) code += kCodeAlphabet[QRandomGenerator::system()->bounded(32)];
        if (m_db.query("SELECT 1 FROM device_codes WHERE id=?", {code}).empty()) break;
        auto old = m_db.query("SELECT expires_at FROM device_codes WHERE id=?", {code});
        // The id is the primary key, so the expired row must go before its code can be inserted
        // again. A code that is still live is never taken over; the loop draws another.
        if (asInt(old.front()[0]) < now) {  // a dead code may be handed out again
            m_db.run("DELETE FROM device_codes WHERE id=?", {code});
            break;
        }
    }
    m_db.run("INSERT INTO device_codes(id, expires_at) VALUES(?,?)", {code, now + kCodeLifetimeMs});
    return {{"code", code}, {"expires_in", kCodeLifetimeMs / 1000}};
}

// One poll of a pending sign-in, shared by QR sessions and device codes, whose tables have the
// same columns. It answers pending until a user is known, then issues the session. The table name
// is joined into the SQL because a name cannot be bound as a parameter, so it must come from a
// constant.
json::object Store::checkPending(const char* table, const char* key, const std::string& id,
                                 const std::string& baseUrl, const char* deviceName, const char* deviceType) {
    auto lock = m_db.lock();
    const std::string t(table);
    auto rows = m_db.query("SELECT expires_at, polls, user_id, device_name, device_type, consumed FROM " + t +
                               " WHERE id=?",
                           {id});
    // A consumed request looks like an unknown one, so a finished sign-in cannot be polled for a
    // second token.
    if (rows.empty() || asInt(rows.front()[5]) != 0)
        throw HttpError{404, {{"status", "not_found"}, {"error", std::string("No existe una solicitud con ese ") + key}}};
    const auto& r = rows.front();
    const auto now = nowMs();
    if (asInt(r[0]) < now) throw HttpError{410, {{"status", "expired"}, {"error", "La solicitud ha expirado"}}};
    const auto polls = asInt(r[1]) + 1;
    m_db.run("UPDATE " + t + " SET polls=? WHERE id=?", {polls, id});
    std::int64_t userId = isNull(r[2]) ? 0 : asInt(r[2]);
    // The current poll is already counted, so the first two answer "pending" and the third, with
    // polls at 3, signs in. A user set by approve or confirmDeviceCode takes effect at the next
    // poll.
    if (!userId && m_autoApprove && polls > 2) userId = 1001;  // approved after two polls
    if (!userId) return {{"status", "pending"}, {"expires_in", (asInt(r[0]) - now) / 1000}};

    const auto u = user(userId);
    // The names given in confirmDeviceCode win. approve and auto-approval store none, so the
    // defaults apply there.
    const std::string name = isNull(r[3]) ? deviceName : asText(r[3]);
    const std::string type = isNull(r[4]) ? deviceType : asText(r[4]);
    const std::string token = issueSession(userId, name, type);
    // Recorded under the same lock that covered the consumed check, so two polls at once cannot
    // both receive a token.
    m_db.run("UPDATE " + t + " SET consumed=1, user_id=? WHERE id=?", {userId, id});
    return {{"status", "authenticated"}, {"token", token}, {"user", userJson(*u, baseUrl)}};
}

json::object Store::checkQrSession(const std::string& id, const std::string& baseUrl) {
    return checkPending("qr_sessions", "identificador", id, baseUrl, "Dispositivo KAVRO", "other");
}

json::object Store::checkDeviceCode(const std::string& code, const std::string& baseUrl) {
    return checkPending("device_codes", "código", code, baseUrl, "Dispositivo KAVRO", "other");
}

// Only ties the code to the signed-in user and names the new device. The session itself is created
// when that device next polls checkDeviceCode.
json::object Store::confirmDeviceCode(const Session& current, const std::string& code, const std::string& name,
                                      const std::string& type) {
    auto lock = m_db.lock();
    auto rows = m_db.query("SELECT expires_at, user_id, consumed FROM device_codes WHERE id=?", {code});
    if (rows.empty()) throw error(404, "El código no existe. Revisa la pantalla del dispositivo.", "message");
    const auto& r = rows.front();
    // Tested before the expiry, so a code that was used and has since expired is reported as used
    // (409), not as expired (410).
    if (asInt(r[2]) != 0 || !isNull(r[1])) throw error(409, "Este código ya fue utilizado");
    if (asInt(r[0]) < nowMs()) throw error(410, "El código ha expirado; pide uno nuevo en la pantalla");
    m_db.run("UPDATE device_codes SET user_id=?, device_name=?, device_type=? WHERE id=?",
             {current.userId, name, type, code});
    return {{"success", true}, {"device_name", name}};
}

bool Store::approve(const std::string& kind, const std::string& id, DemoUser as) {
    const auto u = demoUser(as);
    auto lock = m_db.lock();
    const std::string table = kind == "qr" ? "qr_sessions" : "device_codes";
    // The conditions make approval a one-time step: an unknown, expired, used or already assigned
    // request matches no row, and the method returns false. Any kind other than "qr" is looked up
    // among the device codes.
    m_db.run("UPDATE " + table + " SET user_id=? WHERE id=? AND user_id IS NULL AND consumed=0 AND expires_at>=?",
             {u->id, id, nowMs()});
    return m_db.changes() > 0;
}

// Lists what approve can still act on, QR sessions first and then device codes, each group with
// the soonest to expire first.
std::vector<PendingSignIn> Store::pending() {
    auto lock = m_db.lock();
    std::vector<PendingSignIn> out;
    for (const char* table : {"qr_sessions", "device_codes"}) {
        for (const auto& r : m_db.query(std::string("SELECT id, expires_at, polls FROM ") + table +
                                            " WHERE user_id IS NULL AND consumed=0 AND expires_at>=? ORDER BY expires_at",
                                        {nowMs()}))
            out.push_back({std::string(table) == "qr_sessions" ? "qr" : "code", asText(r[0]), asInt(r[1]), asInt(r[2])});
    }
    return out;
}

// Ties a clip to a new token for six hours. As with sessions, only the hash is stored, so the
// caller gets the token just this once.
std::string Store::issueStreamToken(std::int64_t userId, const std::string& ref, const std::string& clip) {
    auto lock = m_db.lock();
    const std::string token = randomToken(24);
    m_db.run("INSERT INTO stream_tokens(token_hash, user_id, ref, clip, expires_at) VALUES(?,?,?,?,?)",
             {hashToken(token), userId, ref, clip, nowMs() + kStreamTokenLifetimeMs});
    return token;
}

// The lookup leaves the row in place, so a player can send the same token with many requests until
// it expires.
std::optional<std::string> Store::clipForStreamToken(const std::string& token) {
    if (token.empty()) return std::nullopt;
    auto lock = m_db.lock();
    auto rows = m_db.query("SELECT clip FROM stream_tokens WHERE token_hash=? AND expires_at>=?",
                           {hashToken(token), nowMs()});
    if (rows.empty()) return std::nullopt;
    return asText(rows.front()[0]);
}

}  // namespace kavro::devserver
