// Contract of the demo service's sign-in, devices, profiles, history and watch lists, and of
// its persistence and start-up checks.

#include "DevServerProcess.h"
#include "HttpClient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace json = boost::json;
using User = DevServerProcess::DemoUser;

// The slots run in the order they are declared and mostly share m_server, so what one leaves
// behind is seen by the next. A new slot that adds profiles to the regular account ahead of
// profileLimits, for example, would break its exact counts. Slots that need other options or a
// restart start a server of their own.
class TestDevServerAccount : public QObject {
    Q_OBJECT

    DevServerProcess m_server;

    // Signs in with the demo token the server printed for this account, so two clients for the
    // same user share one session and count as the same device.
    std::unique_ptr<HttpClient> client(User who) {
        auto c = std::make_unique<HttpClient>(m_server.baseUrlString(), m_server.apiKey());
        c->bearer = m_server.demoToken(who);
        return c;
    }
    // Keeps the API key and leaves only the bearer token out, so what is missing from its requests
    // is the session.
    std::unique_ptr<HttpClient> anonymous() {
        return std::make_unique<HttpClient>(m_server.baseUrlString(), m_server.apiKey());
    }
    // Approves a pending sign-in the way a person does it on the local page.
    int approveFromPage(const QString& id, const char* user) {
        // Returns -1 when the page doesn't load or doesn't list the id, otherwise the status of
        // the form post, which is 303 on success. The nonce has to be read from the page first,
        // since a post with a wrong one is refused. Neither key nor bearer token is sent, as a
        // browser has none.
        HttpClient browser(m_server.baseUrlString(), {});
        browser.sendApiKey = false;
        const auto page = browser.get(QStringLiteral("/dev"));
        if (page.status != 200 || !page.body.contains(id.toUtf8())) return -1;
        static const QRegularExpression nonceRe(QStringLiteral("name=nonce value=\"([^\"]+)\""));
        const auto nonce = nonceRe.match(QString::fromUtf8(page.body)).captured(1);
        // The kind follows from the form of the id: "KVR-7Q2M" is sent as "code", and an id
        // without that prefix as "qr".
        const QString kind = id.startsWith(QLatin1String("KVR-")) ? QStringLiteral("code") : QStringLiteral("qr");
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("kind"), kind);
        form.addQueryItem(QStringLiteral("id"), id);
        form.addQueryItem(QStringLiteral("user"), QString::fromLatin1(user));
        form.addQueryItem(QStringLiteral("nonce"), nonce);
        return browser
            .postRaw(QStringLiteral("/dev/approve"), form.toString(QUrl::FullyEncoded).toUtf8(),
                     {{"Content-Type", "application/x-www-form-urlencoded"}})
            .status;
    }
    // Expects a signed-in client whose account has at least one profile; with no "profiles" array
    // as_array() throws. The pointer from if_contains() points into a temporary answer, which is
    // fine because str() copies the text before the statement ends.
    std::string firstProfileId(HttpClient& c) {
        return str(c.get(QStringLiteral("/api/user/profiles")).object()["profiles"].as_array()[0].as_object().if_contains("id"));
    }

private slots:
    // When this fails, Qt Test runs none of the other slots, so they can rely on a running server.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    // The p_x rows name a profile that doesn't exist, which gives a signed-in user 404. Expecting
    // 401 for them shows that the session is checked before the profile is looked up.
    void tokenOperationsNeedALiveSession_data() {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("check") << QByteArray("GET") << "/api/auth/check";
        QTest::newRow("confirm") << QByteArray("POST") << "/api/auth/activate/confirm";
        QTest::newRow("devices") << QByteArray("GET") << "/api/auth/devices";
        QTest::newRow("revoke") << QByteArray("POST") << "/api/auth/devices/revoke";
        QTest::newRow("current") << QByteArray("POST") << "/api/auth/devices/current";
        QTest::newRow("profiles") << QByteArray("GET") << "/api/user/profiles";
        QTest::newRow("create profile") << QByteArray("POST") << "/api/user/profiles";
        QTest::newRow("update profile") << QByteArray("PUT") << "/api/user/profiles/p_x";
        QTest::newRow("delete profile") << QByteArray("DELETE") << "/api/user/profiles/p_x";
        QTest::newRow("history") << QByteArray("GET") << "/api/user/profiles/p_x/history";
        QTest::newRow("watchlist") << QByteArray("GET") << "/api/user/profiles/p_x/watchlist";
        QTest::newRow("stream") << QByteArray("GET") << "/api/stream?url=x";
        QTest::newRow("telegram token") << QByteArray("POST") << "/token";
    }
    void tokenOperationsNeedALiveSession() {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        // POST and PUT carry an empty JSON object with its content type, so that the refusal can't
        // be blamed on a missing or mistyped body.
        const QByteArray body = verb == "GET" || verb == "DELETE" ? QByteArray() : QByteArray("{}");
        // This local variable hides the json namespace alias for the rest of the function.
        const QList<QPair<QByteArray, QByteArray>> json = {{"Content-Type", "application/json"}};
        auto c = anonymous();
        auto r = c->send(verb, path, body, body.isEmpty() ? QList<QPair<QByteArray, QByteArray>>{} : json);
        QCOMPARE(r.status, 401);
        QVERIFY(!str(r.object().if_contains("error")).empty());
        // A token that no session has must be refused with the same status as no token at all.
        c->bearer = QStringLiteral("kvr_not-a-session");
        QCOMPARE(c->send(verb, path, body, body.isEmpty() ? QList<QPair<QByteArray, QByteArray>>{} : json).status, 401);
    }

    void pastedTokenSignsIn() {
        auto c = anonymous();
        // The token goes in the body and the client has no bearer, so the sign-in rests on the
        // pasted text alone.
        auto ok = c->post(QStringLiteral("/api/auth/token"),
                          json::object{{"token", m_server.demoToken(User::Regular).toStdString()}});
        QCOMPARE(ok.status, 200);
        auto o = ok.object();
        QCOMPARE(o.at("authenticated").as_bool(), true);
        const auto& u = o.at("user").as_object();
        QCOMPARE(str(u.if_contains("first_name")), std::string("Lucía"));
        QCOMPARE(u.at("is_vip").as_bool(), false);
        // The regular account has a JSON integer here and the limited one below a digit string, so
        // a reader of this field must accept both forms.
        QVERIFY(u.at("daily_content").is_int64());

        auto limited = client(User::Limited)->get(QStringLiteral("/api/auth/check")).object();
        QVERIFY(limited.at("user").as_object().at("daily_content").is_string());  // "3", a digit string
        QCOMPARE(str(limited.at("user").as_object().if_contains("daily_content")), std::string("3"));
        QCOMPARE(client(User::Vip)->get(QStringLiteral("/api/auth/check")).object().at("user").as_object().at("is_vip").as_bool(), true);

        // A refused token still gets a JSON body with authenticated set to false, not just a
        // status.
        auto bad = c->post(QStringLiteral("/api/auth/token"), json::object{{"token", "kvr_nope"}});
        QCOMPARE(bad.status, 401);
        QCOMPARE(bad.object().at("authenticated").as_bool(), false);
        // The two bad requests are told apart: a body that isn't declared as JSON gives 415, and
        // one declared as JSON that doesn't parse gives 400.
        QCOMPARE(c->postRaw(QStringLiteral("/api/auth/token"), "token=x", {{"Content-Type", "text/plain"}}).status, 415);
        QCOMPARE(c->postRaw(QStringLiteral("/api/auth/token"), "{nope", {{"Content-Type", "application/json"}}).status, 400);
    }

    void qrSignInIsApprovedOnTheLocalPage() {
        auto tv = anonymous();
        // The app sends these two without a body.
        const auto code = tv->postRaw(QStringLiteral("/api/auth/activate/code"), QByteArray());
        QCOMPARE(code.status, 200);
        QVERIFY(code.object().contains("code"));
        const auto session = tv->postRaw(QStringLiteral("/api/auth/qr/generate"), QByteArray()).object();
        const QString id = QString::fromStdString(str(session.if_contains("session_id")));
        QVERIFY(!id.isEmpty());
        // The link carries the session id, which ties the scanned code to the session that this
        // client polls.
        QVERIFY(QString::fromStdString(str(session.if_contains("qr_link"))).contains(id));
        const QString check = QStringLiteral("/api/auth/qr/check?session_id=") + HttpClient::encode(id);
        QCOMPARE(str(tv->get(check).object().if_contains("status")), std::string("pending"));

        // The 303 is visible because HttpClient doesn't follow redirects. A -1 here would mean
        // that the page did not list the pending session.
        QCOMPARE(approveFromPage(id, "vip"), 303);
        auto done = tv->get(check);
        QCOMPARE(done.status, 200);
        const auto o = done.object();
        QCOMPARE(str(o.if_contains("status")), std::string("authenticated"));
        // The polling client never named an account, so is_vip shows that the user chosen on the
        // page decides who is signed in.
        QCOMPARE(o.at("user").as_object().at("is_vip").as_bool(), true);
        tv->bearer = QString::fromStdString(str(o.if_contains("token")));
        QCOMPARE(tv->get(QStringLiteral("/api/auth/check")).status, 200);
        // The token is handed out once.
        QCOMPARE(tv->get(check).status, 404);
        // A session that was never created answers just like one whose token has been collected.
        QCOMPARE(tv->get(QStringLiteral("/api/auth/qr/check?session_id=unknown")).status, 404);
    }

    // Sends a complete form for a session that really is pending, with only the nonce wrong, so
    // the 403 can come from nothing else in the form. The check afterwards shows that the refused
    // form left the sign-in as it was.
    void approvalPageRefusesForgedForms() {
        auto tv = anonymous();
        const QString id = QString::fromStdString(
            str(tv->post(QStringLiteral("/api/auth/qr/generate"), json::object{}).object().if_contains("session_id")));
        HttpClient browser(m_server.baseUrlString(), {});
        browser.sendApiKey = false;
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("kind"), QStringLiteral("qr"));
        form.addQueryItem(QStringLiteral("id"), id);
        form.addQueryItem(QStringLiteral("user"), QStringLiteral("vip"));
        form.addQueryItem(QStringLiteral("nonce"), QStringLiteral("guess"));
        QCOMPARE(browser.postRaw(QStringLiteral("/dev/approve"), form.toString(QUrl::FullyEncoded).toUtf8(),
                                 {{"Content-Type", "application/x-www-form-urlencoded"}})
                     .status,
                 403);
        QCOMPARE(str(tv->get(QStringLiteral("/api/auth/qr/check?session_id=") + id).object().if_contains("status")),
                 std::string("pending"));
    }

    void deviceCodeIsConfirmedByASignedInDevice() {
        auto tv = anonymous();
        const auto generated = tv->post(QStringLiteral("/api/auth/activate/code"), json::object{}).object();
        const QString code = QString::fromStdString(str(generated.if_contains("code")));
        // Four characters follow the prefix, so "KVR-7Q2M" matches, while a lower-case or longer
        // code does not.
        QVERIFY(QRegularExpression(QStringLiteral("^KVR-[A-Z0-9]{4}$")).match(code).hasMatch());
        QVERIFY(generated.at("expires_in").as_int64() > 0);
        const QString check = QStringLiteral("/api/auth/activate/check?code=") + HttpClient::encode(code);
        QCOMPARE(str(tv->get(check).object().if_contains("status")), std::string("pending"));

        auto desktop = client(User::Regular);
        const std::string token = m_server.demoToken(User::Regular).toStdString();
        // The code is sent in lower case on purpose: "kvr-7q2m" has to find KVR-7Q2M. The accented
        // device name also checks that UTF-8 text comes back unchanged.
        auto confirmed = desktop->post(QStringLiteral("/api/auth/activate/confirm"),
                                       json::object{{"code", code.toLower().toStdString()}, {"token", token},
                                                    {"device_name", "Smart TV Salón"}, {"device_type", "tv"}});
        QCOMPARE(confirmed.status, 200);
        QCOMPARE(confirmed.object().at("success").as_bool(), true);
        QCOMPARE(str(confirmed.object().if_contains("device_name")), std::string("Smart TV Salón"));

        // The waiting device gets the account of the session that confirmed the code, here the
        // regular demo user.
        const auto signedIn = tv->get(check).object();
        QCOMPARE(str(signedIn.if_contains("status")), std::string("authenticated"));
        QCOMPARE(str(signedIn.at("user").as_object().if_contains("username")), std::string("lucia_demo"));

        bool listed = false;
        // Name and type must match on the same entry; |= keeps a hit from being overwritten by the
        // entries after it.
        for (const auto& d : desktop->get(QStringLiteral("/api/auth/devices")).list("devices"))
            listed |= str(d.as_object().if_contains("device_name")) == "Smart TV Salón" &&
                      str(d.as_object().if_contains("device_type")) == "tv";
        QVERIFY(listed);

        // The device has already collected its token, and still the used code answers 409 and not
        // 404. A code therefore has to be remembered after use, so that "already used" can be told
        // from "unknown".
        auto again = desktop->post(QStringLiteral("/api/auth/activate/confirm"),
                                   json::object{{"code", code.toStdString()}, {"token", token},
                                                {"device_name", "Otra"}, {"device_type", "tv"}});
        QCOMPARE(again.status, 409);
        QCOMPARE(again.object().at("success").as_bool(), false);
        // This code has the right form, so the 404 is about its not being known and not about its
        // spelling.
        auto unknown = desktop->post(QStringLiteral("/api/auth/activate/confirm"),
                                     json::object{{"code", "KVR-0000"}, {"token", token},
                                                  {"device_name", "Otra"}, {"device_type", "tv"}});
        QCOMPARE(unknown.status, 404);
        QVERIFY(!str(unknown.object().if_contains("message")).empty());
    }

    // Needs a server of its own because the shared one runs without --auto-approve. Each check
    // counts as a poll: the first two answer "pending" and the third signs in. The QR session
    // still answers "pending" twice after the code was polled three times, so polls are counted
    // per sign-in.
    void autoApproveSignsInAfterTwoPolls() {
        DevServerProcess::Options options;
        options.extraArguments = {QStringLiteral("--auto-approve")};
        DevServerProcess server(options);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        HttpClient tv(server.baseUrlString(), server.apiKey());
        const QString code = QString::fromStdString(
            str(tv.post(QStringLiteral("/api/auth/activate/code"), json::object{}).object().if_contains("code")));
        const QString qr = QString::fromStdString(
            str(tv.post(QStringLiteral("/api/auth/qr/generate"), json::object{}).object().if_contains("session_id")));
        for (const QString& path : {QStringLiteral("/api/auth/activate/check?code=") + code,
                                    QStringLiteral("/api/auth/qr/check?session_id=") + qr}) {
            QCOMPARE(str(tv.get(path).object().if_contains("status")), std::string("pending"));
            QCOMPARE(str(tv.get(path).object().if_contains("status")), std::string("pending"));
            const auto third = tv.get(path).object();
            QCOMPARE(str(third.if_contains("status")), std::string("authenticated"));
            QVERIFY(!str(third.if_contains("token")).empty());
        }
    }

    void devicesListRevokeAndRename() {
        auto desktop = client(User::Regular);
        const auto before = desktop->get(QStringLiteral("/api/auth/devices")).object()["devices"].as_array();
        // A lower bound and not an exact count, because sign-ins in earlier slots add devices to
        // this account.
        QVERIFY(before.size() >= 4);
        int current = 0;
        std::string currentId, otherId;
        QSet<int> timeKinds;
        for (const auto& v : before) {
            const auto& d = v.as_object();
            if (d.at("is_current").as_bool()) {
                // Counted rather than just found, so that two entries marked as current would fail
                // the check below.
                ++current;
                currentId = str(d.if_contains("device_id"));
            } else if (otherId.empty()) {
                otherId = str(d.if_contains("device_id"));
            }
            const auto& t = d.at("last_active");
            // Sorts the time into 0 for text, 1 for milliseconds and 2 for seconds. The limit lies
            // between the two numeric forms: 10:00 UTC on 1 May 2024 is 1714557600 in seconds,
            // well below it, and 1714557600000 in milliseconds, above it.
            timeKinds << (t.is_string() ? 0 : t.as_int64() > 200000000000 ? 1 : 2);
        }
        QCOMPARE(current, 1);
        QCOMPARE(timeKinds.size(), 3);  // ISO text, milliseconds and seconds all occur

        const std::string token = m_server.demoToken(User::Regular).toStdString();
        // A device can't revoke itself through this call. The refusal also keeps the regular demo
        // token usable for the slots that follow.
        auto self = desktop->post(QStringLiteral("/api/auth/devices/revoke"),
                                  json::object{{"device_id", currentId}, {"token", token}});
        QCOMPARE(self.status, 409);
        QVERIFY(!str(self.object().if_contains("error")).empty());
        auto ok = desktop->post(QStringLiteral("/api/auth/devices/revoke"), json::object{{"device_id", otherId}, {"token", token}});
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.object().at("success").as_bool(), true);
        // The same request again finds nothing, because the first one removed the device from the
        // account.
        QCOMPARE(desktop->post(QStringLiteral("/api/auth/devices/revoke"), json::object{{"device_id", otherId}, {"token", token}}).status, 404);
        // Another account's device is not found either.
        auto vip = client(User::Vip);
        // The id is real but belongs to the regular account. The answer is the same 404 as for a
        // device that doesn't exist, so it doesn't reveal that the id is in use.
        QCOMPARE(vip->post(QStringLiteral("/api/auth/devices/revoke"), json::object{{"device_id", currentId}}).status, 404);

        QCOMPARE(desktop->post(QStringLiteral("/api/auth/devices/current"),
                               json::object{{"token", token}, {"device_name", "Dispositivo KAVRO"}, {"device_type", "desktop"}})
                     .status,
                 200);
        // The list is read again after both changes: the revoked device must be gone, and the
        // entry marked as current must carry the new type.
        for (const auto& v : desktop->get(QStringLiteral("/api/auth/devices")).list("devices")) {
            const auto& d = v.as_object();
            QVERIFY(str(d.if_contains("device_id")) != otherId);
            if (d.at("is_current").as_bool()) QCOMPARE(str(d.if_contains("device_type")), std::string("desktop"));
        }
    }

    // Follows one session through its life: created by a device code, accepted, revoked from
    // another device, refused. It uses the VIP account, so the regular account's device list is
    // left alone.
    void revokedSessionStopsWorking() {
        auto tv = anonymous();
        const QString code = QString::fromStdString(
            str(tv->post(QStringLiteral("/api/auth/activate/code"), json::object{}).object().if_contains("code")));
        auto desktop = client(User::Vip);
        // The body holds no token here, unlike in the slots above, so the bearer header alone has
        // to identify the confirming session.
        QCOMPARE(desktop->post(QStringLiteral("/api/auth/activate/confirm"),
                               json::object{{"code", code.toStdString()}, {"device_name", "Tablet"}, {"device_type", "tablet"}})
                     .status,
                 200);
        tv->bearer = QString::fromStdString(
            str(tv->get(QStringLiteral("/api/auth/activate/check?code=") + code).object().if_contains("token")));
        QCOMPARE(tv->get(QStringLiteral("/api/auth/check")).status, 200);
        std::string tabletId;
        // The new device is found by its name, which this slot has just given it.
        for (const auto& v : desktop->get(QStringLiteral("/api/auth/devices")).list("devices"))
            if (str(v.as_object().if_contains("device_name")) == "Tablet") tabletId = str(v.as_object().if_contains("device_id"));
        QCOMPARE(desktop->post(QStringLiteral("/api/auth/devices/revoke"), json::object{{"device_id", tabletId}}).status, 200);
        // The token that got 200 before the revocation now gets 401, so a session is looked up on
        // each request and revoking takes effect at once.
        QCOMPARE(tv->get(QStringLiteral("/api/auth/check")).status, 401);
    }

    void profileLimits() {
        auto c = client(User::Regular);
        // Fetches the list from the server on each call, so the counts show what is stored and not
        // what an answer claimed.
        auto list = [&] { return c->get(QStringLiteral("/api/user/profiles")).object()["profiles"].as_array(); };
        QCOMPARE(list().size(), size_t(2));  // the account's own and a kids profile

        // The account holds only 2 of its 5 profiles, so this 409 can come only from the rule of
        // one kids profile.
        auto kids = c->post(QStringLiteral("/api/user/profiles"),
                            json::object{{"name", "Otro peque"}, {"avatar", "kids_sparkle"}, {"is_kids", true}});
        QCOMPARE(kids.status, 409);
        QCOMPARE(str(kids.object().if_contains("error")), std::string("Solo se permite un perfil infantil por cuenta"));
        // The name is trimmed before it is checked, so three spaces count as empty. The two
        // requests after it fail on an unknown avatar and on is_kids given as text instead of a
        // boolean.
        QCOMPARE(c->post(QStringLiteral("/api/user/profiles"), json::object{{"name", "   "}, {"avatar", "ra_solar"}}).status, 400);
        QCOMPARE(c->post(QStringLiteral("/api/user/profiles"), json::object{{"name", "Ana"}, {"avatar", "dragon"}}).status, 400);
        QCOMPARE(c->post(QStringLiteral("/api/user/profiles"), json::object{{"name", "Ana"}, {"is_kids", "true"}}).status, 400);

        // Ends up holding the id of the last profile made, Carla's, which the update and delete
        // steps below use.
        std::string created;
        for (const char* name : {"Ana", "Beto", "Carla"}) {
            auto r = c->post(QStringLiteral("/api/user/profiles"),
                             json::object{{"name", std::string("  ") + name + " "}, {"avatar", "amun_cyan"}, {"is_kids", false}});
            // The refused requests must not have stored anything: starting from 2 profiles, these
            // three bring the account to exactly 5. Each name is sent as "  Ana " and has to come
            // back as "Ana".
            QCOMPARE(r.status, 200);
            const auto p = r.object().at("profile").as_object();
            QCOMPARE(str(p.if_contains("name")), std::string(name));
            QCOMPARE(p.at("is_kids").as_bool(), false);
            QVERIFY(!str(p.if_contains("created_at")).empty());
            created = str(p.if_contains("id"));
        }
        // The sixth profile is an ordinary one with valid fields, so only the limit of 5 can
        // refuse it.
        auto sixth = c->post(QStringLiteral("/api/user/profiles"), json::object{{"name", "Diego"}, {"avatar", "ra_solar"}});
        QCOMPARE(sixth.status, 409);
        QCOMPARE(str(sixth.object().if_contains("error")), std::string("Has alcanzado el máximo de 5 perfiles por cuenta"));
        QCOMPARE(list().size(), size_t(5));

        const QString path = QStringLiteral("/api/user/profiles/") + QString::fromStdString(created);
        auto updated = c->put(path, json::object{{"name", "Carla M."}, {"avatar", "bastet_pink"}, {"is_kids", false}});
        QCOMPARE(updated.status, 200);
        QCOMPARE(str(updated.object().at("profile").as_object().if_contains("avatar")), std::string("bastet_pink"));
        // The kids limit holds for updates too; otherwise an ordinary profile could be turned into
        // a second kids profile after it was created.
        QCOMPARE(c->put(path, json::object{{"name", "Carla"}, {"avatar", "kids_sparkle"}, {"is_kids", true}}).status, 409);
        auto missing = c->put(QStringLiteral("/api/user/profiles/p_nadie"), json::object{{"name", "X"}, {"avatar", "ra_solar"}});
        QCOMPARE(missing.status, 404);
        QVERIFY(!str(missing.object().if_contains("message")).empty());
        // Another account cannot touch it.
        QCOMPARE(client(User::Vip)->del(path).status, 404);

        // That this succeeds also proves that the other account's attempt just before did not
        // remove the profile.
        auto deleted = c->del(path);
        QCOMPARE(deleted.status, 200);
        QCOMPARE(deleted.object().at("deleted").as_bool(), true);
        QCOMPARE(list().size(), size_t(4));

        auto limited = client(User::Limited);
        const QString only = QStringLiteral("/api/user/profiles/") + QString::fromStdString(firstProfileId(*limited));
        // The limited account has a single profile, and an account must keep at least one, so the
        // delete is refused with 409.
        auto last = limited->del(only);
        QCOMPARE(last.status, 409);
        QVERIFY(!str(last.object().if_contains("error")).empty());
    }

    void historyAndWatchlistPerProfile() {
        auto c = client(User::Vip);
        // One base path serves the whole history: a POST saves an item, a DELETE on the path
        // itself clears the list, and a DELETE with one more segment removes a single item.
        const QString h = QStringLiteral("/api/user/profiles/") + QString::fromStdString(firstProfileId(*c)) +
                          QStringLiteral("/history");
        // Builds a full item in which only the ids and the position vary. All items carry the same
        // updatedAt, so that field can't explain the order of the list checked below.
        auto item = [](const char* mediaId, const char* rawUrl, double pos) {
            return json::object{{"mediaId", mediaId}, {"title", "Calle Sin Salida"}, {"type", "series"},
                                {"imageUrl", nullptr}, {"bannerUrl", nullptr}, {"episodeTitle", "Episodio 1"},
                                {"rawUrl", rawUrl}, {"positionMillis", pos}, {"durationMillis", 60000},
                                {"genres", json::array{"Drama"}}, {"updatedAt", "2024-05-01T10:00:00.000Z"}};
        };
        // The position has a fraction on purpose, to show that it need not be a whole number.
        QCOMPARE(c->post(h, item("ser-01-t1", "https://cdn.kavro.invalid/ser-01-t1/parte-1", 1000.5)).status, 200);
        QCOMPARE(c->post(h, item("mov-001", "https://cdn.kavro.invalid/mov-001/parte-1", 2000)).status, 200);
        // The next episode of the same title replaces the item.
        QCOMPARE(c->post(h, item("ser-01-t1", "https://cdn.kavro.invalid/ser-01-t1/parte-2", 3000)).status, 200);
        auto history = c->get(h).object()["history"].as_array();
        // Three saves leave two items, because the title's second save replaced its first. That
        // title was saved last and so stands first: ser-01-t1 with part 2, then mov-001.
        QCOMPARE(history.size(), size_t(2));
        QCOMPARE(str(history[0].as_object().if_contains("rawUrl")), std::string("https://cdn.kavro.invalid/ser-01-t1/parte-2"));
        // Parsing may store the number as an integer or as a double; to_number accepts both,
        // whereas as_double() would throw on an integer.
        QCOMPARE(history[1].as_object().at("positionMillis").to_number<double>(), 2000.0);

        auto bad = item("x", "y", 0);
        // A number sent as text is refused and not converted.
        bad["positionMillis"] = "12";
        QCOMPARE(c->post(h, bad).status, 400);
        QCOMPARE(c->post(h, json::object{{"title", "Sin ids"}}).status, 400);

        // Removal by media id, or by the part link when there is none.
        QCOMPARE(c->del(h + QStringLiteral("/") + HttpClient::encode(QStringLiteral("https://cdn.kavro.invalid/mov-001/parte-1"))).status, 200);
        QCOMPARE(c->del(h + QStringLiteral("/ser-01-t1")).status, 200);
        // Removing an item that is no longer there gives 404, so a client can tell the two cases
        // apart.
        QCOMPARE(c->del(h + QStringLiteral("/ser-01-t1")).status, 404);
        QCOMPARE(c->get(h).object()["history"].as_array().size(), size_t(0));
        // Puts one item back so that clearing the list has something to remove.
        QCOMPARE(c->post(h, item("mov-002", "r", 1)).status, 200);
        QCOMPARE(c->del(h).status, 200);
        QCOMPARE(c->get(h).object()["history"].as_array().size(), size_t(0));

        const QString w = QStringLiteral("/api/user/profiles/") + QString::fromStdString(firstProfileId(*c)) +
                          QStringLiteral("/watchlist");
        // Uses a complete title from the catalog, fetched without a session, so that the
        // comparison below covers all the fields a real title has.
        auto title = HttpClient(m_server.baseUrlString(), m_server.apiKey()).get(QStringLiteral("/api/detail/mov-001")).object();
        QCOMPARE(c->post(w, title).status, 200);
        QCOMPARE(c->post(w, title).status, 200);  // adding twice keeps one
        const auto list = c->get(w).object()["watchlist"].as_array();
        QCOMPARE(list.size(), size_t(1));
        // Equality of JSON objects ignores the order of the keys, so this checks fields and values
        // but not their order.
        QCOMPARE(list[0].as_object(), title);  // stored as sent
        QCOMPARE(c->post(w, json::object{{"title", "Sin id"}}).status, 400);
        QCOMPARE(c->del(w + QStringLiteral("/mov-001")).status, 200);
        QCOMPARE(c->del(w + QStringLiteral("/mov-001")).status, 404);

        // Someone else's profile is not found.
        QCOMPARE(client(User::Regular)->get(h).status, 404);
        QCOMPARE(client(User::Regular)->post(w, title).status, 404);
    }

    // Runs on its own server because it stops it and then expects exact counts, which the traffic
    // of the other slots would spoil.
    void stateSurvivesARestart() {
        DevServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString token = server.demoToken(User::Regular);
        HttpClient c(server.baseUrlString(), server.apiKey());
        c.bearer = token;
        QCOMPARE(c.post(QStringLiteral("/api/user/profiles"), json::object{{"name", "Persistente"}, {"avatar", "ra_solar"}}).status, 200);
        const auto profiles = c.get(QStringLiteral("/api/user/profiles")).object()["profiles"].as_array();
        const QString pid = QString::fromStdString(str(profiles[0].as_object().if_contains("id")));
        QCOMPARE(c.post(QStringLiteral("/api/user/profiles/") + pid + QStringLiteral("/watchlist"),
                        json::object{{"_id", "mov-003"}, {"title", "La Cartógrafa"}})
                     .status,
                 200);
        // Asking for a stream uses up one daily view; this is the 1 that the count at the end of
        // the slot must still show after the restart.
        QVERIFY(c.get(QStringLiteral("/api/stream?url=") + HttpClient::encode(QStringLiteral("https://cdn.kavro.invalid/mov-003/parte-1"))).status == 200);

        // A requested stop has to end with exit code 0, which tells it apart from the 2 of a
        // refused start.
        QCOMPARE(server.stop(), 0);  // SIGTERM ends it cleanly
        QVERIFY(server.logText().contains(QLatin1String("stopped")));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The token must be the same as before, since a client that saved it would otherwise be
        // signed out by a restart.
        QCOMPARE(server.demoToken(User::Regular), token);
        // A new client is built because the restarted server may listen on another port, which
        // changes the base URL.
        HttpClient after(server.baseUrlString(), server.apiKey());
        after.bearer = token;
        const auto again = after.get(QStringLiteral("/api/user/profiles")).object()["profiles"].as_array();
        // Compares the whole array, so ids, names, creation times and the order of the profiles
        // must all survive.
        QCOMPARE(again, profiles);
        QCOMPARE(after.get(QStringLiteral("/api/user/profiles/") + pid + QStringLiteral("/watchlist")).object()["watchlist"].as_array().size(), size_t(1));
        const auto user = after.get(QStringLiteral("/api/auth/check")).object().at("user").as_object();
        QCOMPARE(user.at("daily_content_count").as_int64(), std::int64_t(1));
    }

    void refusesToStartWithoutPortOrFolder() {
        QProcess second;
        QTemporaryDir dir;
        // Only the port is at fault here: the data folder is new and writable. The port is checked
        // before any media is generated, so the process should end well within the wait.
        second.start(DevServerProcess::binaryPath(),
                     {QStringLiteral("--port"), QString::number(m_server.port()), QStringLiteral("--data"), dir.path(),
                      QStringLiteral("--media"), DevServerProcess::mediaDir()});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 2);
        QVERIFY(second.readAllStandardError().contains("already in use"));

        // A plain file stands where a parent folder is needed, so creating the subfolder fails
        // even for root, whom permission bits would not stop.
        QFile file(dir.path() + QStringLiteral("/a-file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QProcess third;
        // Port 0 rules out a busy port as the reason, so the message has to be about the folder.
        third.start(DevServerProcess::binaryPath(),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), file.fileName() + QStringLiteral("/sub")});
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(third.exitCode(), 2);
        QVERIFY(third.readAllStandardError().contains("not writable"));
    }

    void logHasOneLinePerRequestAndNoTokens() {
        auto c = client(User::Regular);
        const auto r = c->get(QStringLiteral("/api/stream?url=") + HttpClient::encode(QStringLiteral("https://cdn.kavro.invalid/mov-001/parte-1")));
        // Takes everything after the first equals sign, so "/dl?token=abc" gives "abc".
        const QString streamToken = QString::fromStdString(str(r.object().if_contains("stream_url"))).section(QLatin1Char('='), 1);
        QVERIFY(!streamToken.isEmpty());
        // Bytes 0 to 15 are only a part of the clip, hence the 206 expected in the log below.
        c->get(QStringLiteral("/dl?token=") + streamToken, {{"Range", "bytes=0-15"}});
        // A history item whose part link is itself a stream link, removed by that link.
        const QString profile = QString::fromStdString(firstProfileId(*c));
        // The answer is left unchecked, because only the path that ends up in the log counts here.
        c->del(QStringLiteral("/api/user/profiles/") + profile + QStringLiteral("/history/") +
               HttpClient::encode(m_server.baseUrlString() + QStringLiteral("/dl?token=") + streamToken));
        const QString log = m_server.logText();
        // The multiline option lets ^ and $ match at each line. Since the status must follow the
        // path directly, a logged query string would make the match fail.
        QVERIFY(log.contains(QRegularExpression(QStringLiteral("^GET /api/stream 200 \\d+ ms$"), QRegularExpression::MultilineOption)));
        QVERIFY(log.contains(QRegularExpression(QStringLiteral("^GET /dl 206 \\d+ ms$"), QRegularExpression::MultilineOption)));
        QVERIFY(!log.contains(streamToken));
        QVERIFY(log.contains(QStringLiteral("/dl?token=…")));  // the stream link in the history path, redacted
        // Covers tokens this slot doesn't know: "token=" followed by anything but the ellipsis
        // fails.
        QVERIFY(!log.contains(QRegularExpression(QStringLiteral("token=[^…]"))));
        for (User u : {User::Regular, User::Limited, User::Vip}) QVERIFY(!log.contains(m_server.demoToken(u)));
    }

    // With header logging on, ordinary headers are logged and credentials still are not.
    void headerLogKeepsCredentialsOut() {
        // The values are matched by position, so a change in the order of the members of Options
        // would alter what they mean here.
        DevServerProcess server(DevServerProcess::Options{{QStringLiteral("--log-headers")}, {}, {}, 0, 300000});
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        HttpClient c(server.baseUrlString(), server.apiKey());
        c.bearer = server.demoToken(User::Regular);
        c.get(QStringLiteral("/api/auth/check"), {{"X-Kavro-Probe", "sonda-1"}});
        // The server writes a request's lines once its answer has gone out.
        QTRY_VERIFY2(server.logText().contains(QStringLiteral("X-Kavro-Probe: sonda-1")), qPrintable(server.logText()));
        // Read only once the probe header has shown up. On an earlier copy the checks for absence
        // could pass just because the request had not been logged yet.
        const QString log = server.logText();
        QVERIFY(!log.contains(server.apiKey()));
        QVERIFY(!log.contains(server.demoToken(User::Regular)));
        // Even the name of the header must be missing, not just its value.
        QVERIFY(!log.contains(QStringLiteral("Authorization"), Qt::CaseInsensitive));
    }
};

// Supplies main() with the application object that HttpClient's event loop and network manager
// need. The .moc file is included after it because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(TestDevServerAccount)
#include "tst_devserver_account.moc"
