/*
 * Exercises the profile page in two ways: its formatting and layout rules as plain static calls,
 * and its behaviour through a state object talking to a scripted server. A page test scripts the
 * server, stores lists in the local preferences, runs the full load, and then starts the page's
 * coroutines and compares what the page would show. Answers can be held back and released by hand,
 * which lets a test decide what happens while a request is out and in which order answers arrive.
 * The Navigator is shared by the tests and is brought back to its root page after each one.
 */
#include "TestMain.h"
#include "ScreenFixture.h"

#include "app/Navigator.h"
#include "data/services/StoredList.h"
#include "presentation/screens/profile/ProfileScreenState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <boost/json/parse.hpp>

#include <map>

using namespace kavro;

namespace {

// The demo service's three accounts as /api/auth/check answers them (the limited one's
// counters come as digit strings).
const QByteArray kRegular = R"({"authenticated":true,"user":{"first_name":"Lucía","username":"lucia_demo","plan_type":"pro","daily_content":15,"daily_content_count":2,"is_vip":false}})";
const QByteArray kLimited = R"({"authenticated":true,"user":{"first_name":"Mateo","username":"mateo_demo","plan_type":"default","daily_content":"3","daily_content_count":"3","is_vip":false}})";
// The count 999999 is shown as "∞", not as a number.
const QByteArray kVip = R"({"authenticated":true,"user":{"first_name":"Valentina","username":"valentina_vip","plan_type":"ultra","daily_content":999999,"daily_content_count":4,"is_vip":true}})";

// p1 is an ordinary profile and p2 the kids one. With no choice stored, p1 becomes the active one,
// which is why most tests store their lists under it.
const QByteArray kProfiles = R"({"profiles":[{"id":"p1","name":"Lucía","avatar":"horus_gold","is_kids":false},{"id":"p2","name":"Peques","avatar":"kids_sparkle","is_kids":true}]})";

// This computer first, then count - 1 televisions: 3 gives "this", "d1", "d2". Below 1 the answer
// still holds this computer. The televisions carry no is_current, so the reader has to cope with
// its absence.
QByteArray devicesJson(int count) {
    QByteArray out = R"({"devices":[{"device_id":"this","device_name":"Este PC","device_type":"desktop","last_active":1700000000,"is_current":true})";
    for (int i = 1; i < count; ++i)
        out += QStringLiteral(R"(,{"device_id":"d%1","device_name":"TV %1","device_type":"tv","last_active":1700000000})").arg(i).toUtf8();
    return out + "]}";
}

// Takes the "user" object out of an answer from the check request. Malformed JSON or a missing
// "user" throws, so a mistake in a constant can't pass as an empty profile.
UserProfile userFrom(const QByteArray& check) {
    return UserProfile::fromJson(boost::json::parse(check.toStdString()).as_object().at("user").as_object());
}

MediaItem title(const QString& id) {
    MediaItem item;
    item.id = id;
    item.title = QStringLiteral("Título ") + id;
    return item;
}

// The argument is just the last part of the address; the full one goes into rawUrl, which is the
// key that removals use. The default position is a tenth of the duration.
WatchHistoryItem watched(const QString& rawUrl, qint64 position = 1000, qint64 duration = 10000) {
    WatchHistoryItem item;
    item.mediaId = QStringLiteral("m-") + rawUrl;
    item.title = QStringLiteral("Visto ") + rawUrl;
    item.rawUrl = QStringLiteral("https://cdn.invalid/") + rawUrl;
    item.positionMillis = position;
    item.durationMillis = duration;
    item.bannerUrl = QStringLiteral("https://img.invalid/b.jpg");
    item.episodeTitle = QStringLiteral("Episodio 3");
    item.genres = {QStringLiteral("Drama")};
    return item;
}

// Uses the same encoder as the local storage, so a scripted server list and a stored one hold the
// same fields.
QByteArray historyAnswer(const QList<WatchHistoryItem>& items) {
    return "{\"history\":" + storedlist::encode(items).toUtf8() + "}";
}

// The request stays unanswered, and counts in heldCount(), until the test releases it.
ScriptedResponse held(const QByteArray& body) {
    ScriptedResponse r = ScriptedResponse::json(body);
    r.hold = true;
    return r;
}

// One text per record, in order.
template <class Record, class Text>
QStringList textsOf(const QList<Record>& records, Text text) {
    QStringList out;
    for (const Record& r : records)
        out << text(r);
    return out;
}

QStringList ids(const QList<MediaItem>& items) {
    return textsOf(items, [](const MediaItem& i) { return i.id; });
}

QStringList urls(const QList<WatchHistoryItem>& items) {
    return textsOf(items, [](const WatchHistoryItem& i) { return i.rawUrl.section(QLatin1Char('/'), -1); });
}

QStringList deviceIds(const QList<UserDevice>& devices) {
    return textsOf(devices, [](const UserDevice& d) { return d.deviceId; });
}

// A scripted account: answers queued per path (the oldest first, the last one repeated), so a
// test can give successive requests different, held or immediate answers.
struct Account {
    // Keyed by path alone, so a GET and a POST to the same path draw from the same queue.
    std::map<QByteArray, QList<ScriptedResponse>> queued;
    void queue(const QByteArray& path, const ScriptedResponse& r) { queued[path].append(r); }
    std::optional<ScriptedResponse> answer(const RecordedRequest& r) {
        auto it = queued.find(r.path());
        // A path without queued answers gives nothing, and the answers set with on() or the
        // fallback then apply.
        if (it == queued.end() || it->second.isEmpty())
            return std::nullopt;
        // Two queued answers A and B are given as A, B, B and so on: the last one isn't removed,
        // so an extra request doesn't run the queue dry.
        return it->second.size() > 1 ? it->second.takeFirst() : it->second.first();
    }
};

// Counts by path and ignores the method. Requests still held are included, since they have already
// been received.
int requestsTo(ScriptedHttpServer& server, const QByteArray& path) {
    int n = 0;
    for (const auto& r : server.requests())
        n += r.path() == path;
    return n;
}

}  // namespace

// The page tests share these helpers. The Account lives here rather than in the helper that
// scripts it, because the server's handler goes on using it until the test ends.
class ProfileScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Account> m_account;

    // The server answers the user, two profiles, empty server lists and `devices` devices;
    // with an empty `user` no token is stored.
    void script(ScreenFixture& f, const QByteArray& user, int devices = 3) {
        // Replaces the Account of the test before. The handler holds a bare pointer to it, so a
        // second call within one test would leave an earlier fixture's handler without its
        // Account.
        m_account = std::make_unique<Account>();
        Account* account = m_account.get();
        f.server().setHandler([account](const RecordedRequest& r) { return account->answer(r); });
        // One answer for everything not scripted: it has the keys of both lists and a success
        // mark, so synchronising and registering the device get a usable reply.
        f.server().setFallback(ScriptedResponse::json(R"({"history":[],"watchlist":[],"success":true})"));
        f.server().on("GET", "/api/user/profiles", ScriptedResponse::json(kProfiles));
        f.server().on("GET", "/api/auth/devices", ScriptedResponse::json(devicesJson(devices)));
        if (!user.isEmpty()) {
            f.server().on("GET", "/api/auth/check", ScriptedResponse::json(user));
            // A QVERIFY in a helper leaves the helper, not the test: the test is marked as failed
            // and carries on.
            QVERIFY(ScreenFixture::await(f.api().saveToken(QStringLiteral("tok-profile"))).value_or(false));
        }
    }

    // Writes both lists straight into the preferences, past the services, and replaces what was
    // there; an empty list is stored as such. Without a profile the guest's lists are written.
    static void storeLists(ScreenFixture& f, const std::optional<QString>& profile, const QList<MediaItem>& watchlist,
                           const QList<WatchHistoryItem>& history) {
        QVERIFY(ScreenFixture::await(f.preferences().setString(WatchlistService::storageKey(profile),
                                                               storedlist::encode(watchlist)))
                    .value_or(false));
        QVERIFY(ScreenFixture::await(f.preferences().setString(WatchHistoryService::storageKey(profile),
                                                               storedlist::encode(history)))
                    .value_or(false));
    }

    // Runs the whole load to its end. A load that doesn't finish gives nullptr, so callers check
    // the pointer before using it. The state uses the fixture's services and must not outlive it.
    std::unique_ptr<ProfileScreenState> opened(ScreenFixture& f) {
        auto s = std::make_unique<ProfileScreenState>();
        s->setServices(f.services());
        if (!ScreenFixture::finish(s->_loadAllData()))
            return nullptr;
        return s;
    }

private Q_SLOTS:
    // Tests push pages and close them again, which needs a root page underneath.
    void initTestCase() { Navigator::instance()->setRootPage(QUrl(QStringLiteral("qrc:/Kavro/app/BlankPage.qml"))); }
    void cleanup() {
        // A test that stops at a failed check may leave pages open; they would shift the stack for
        // the next test.
        while (Navigator::instance()->canPop())
            Navigator::instance()->pop();
    }

    // ---- Rules ----

    void limitCards_data() {
        QTest::addColumn<QByteArray>("check");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("regular: 13 of 15 left") << kRegular << "2" << "15" << "13" << false;
        QTest::newRow("limited: all used, red") << kLimited << "3" << "3" << "0" << true;
        QTest::newRow("VIP: unlimited, never red") << kVip << "4" << "∞" << "∞" << false;
        // The user object has just the two counters, so the other fields fall back to their
        // defaults. 5 - 7 would be -2, and the card shows 0 instead.
        QTest::newRow("more used than allowed: 0, red")
            << QByteArray(R"({"user":{"daily_content":5,"daily_content_count":7}})") << "7" << "5" << "0" << true;
        // By subtraction 0 would be left and the card would turn red. The unlimited rule is
        // applied first, so neither happens.
        QTest::newRow("limit above the unlimited mark")
            << QByteArray(R"({"user":{"daily_content":1000000,"daily_content_count":1000000}})") << "1000000" << "∞" << "∞" << false;
    }
    void limitCards() {
        QFETCH(QByteArray, check);
        QFETCH(QString, viewed);
        QFETCH(QString, limit);
        QFETCH(QString, remaining);
        QFETCH(bool, highlighted);
        const ProfileStats stats = ProfileScreenState::statsFor(userFrom(check));
        QCOMPARE(stats.viewedToday, viewed);
        QCOMPARE(stats.dailyLimit, limit);
        QCOMPARE(stats.remaining, remaining);
        QCOMPARE(stats.remainingHighlighted, highlighted);
    }

    // The rows sit on both sides of each change of unit. Units are cut, not rounded: 90 s is 1
    // min, and 6 days 23 h is 6 days. From seven days on the date stands in.
    void timeAgo_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << "Hace un momento";
        QTest::newRow("in the future") << qint64(-600) << "Hace un momento";
        QTest::newRow("90 s") << qint64(90) << "Hace 1 min";
        QTest::newRow("59 min") << qint64(59 * 60 + 59) << "Hace 59 min";
        QTest::newRow("60 min") << qint64(3600) << "Hace 1 h";
        QTest::newRow("23 h 59") << qint64(24 * 3600 - 1) << "Hace 23 h";
        QTest::newRow("25 h") << qint64(25 * 3600) << "Ayer";
        // The day is counted in elapsed hours, not by the calendar: 47 h before noon on the 13th
        // is 13:00 on the 11th, still "Ayer".
        QTest::newRow("47 h") << qint64(47 * 3600) << "Ayer";
        QTest::newRow("2 days") << qint64(48 * 3600) << "Hace 2 días";
        QTest::newRow("6 days 23 h") << qint64(7 * 24 * 3600 - 3600) << "Hace 6 días";
        QTest::newRow("10 days: the date") << qint64(10 * 24 * 3600) << "3/2/2026";
    }
    void timeAgo() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // A fixed moment keeps the date row stable: ten days before 13 February 2026 is the 3rd,
        // written without leading zeros.
        const QDateTime now(QDate(2026, 2, 13), QTime(12, 0));
        // A negative secondsAgo puts the moment after now, as happens when two clocks disagree.
        QCOMPARE(ProfileScreenState::formatTimeAgo(now.addSecs(-secondsAgo), now), text);
    }

    void historyLine_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("line");
        QTest::newRow("not started") << qint64(0) << qint64(60000) << "0% completado • Hace 2 min";
        // 59999 of 60000 is 99.998 percent. Cutting it keeps 100% for an item that was really
        // watched to its end.
        QTest::newRow("rounded toward zero") << qint64(59999) << qint64(60000) << "99% completado • Hace 2 min";
        // Some entries have no known duration. They read 0% and must not lead to a division by
        // zero.
        QTest::newRow("no duration") << qint64(5000) << qint64(0) << "0% completado • Hace 2 min";
    }
    void historyLine() {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(QString, line);
        const QDateTime now = QDateTime::currentDateTime();
        WatchHistoryItem item = watched(QStringLiteral("x"), position, duration);
        // 150 s before the same now that is passed to the rule, so the text is "Hace 2 min"
        // however slowly the test runs.
        item.updatedAt = PreciseDateTime{now.addSecs(-150)};
        QCOMPARE(ProfileScreenState::historyLineFor(item, now), line);
    }

    // The four rules switch at different widths: the buttons share a row by 360, the stat cards
    // from 440, the code row by 480, and the fifth column comes at 700. Neighbouring rows such as
    // 439 and 440 pin the exact edge.
    void layout_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("statsInRow");
        QTest::addColumn<bool>("buttonsInRow");
        QTest::addColumn<bool>("codeInLine");
        QTest::newRow("340") << 340.0 << 3 << false << false << false;
        QTest::newRow("360") << 360.0 << 3 << false << true << false;
        QTest::newRow("439") << 439.0 << 3 << false << true << false;
        QTest::newRow("440 content area: 3 columns") << 440.0 << 3 << true << true << false;
        // The fourth column begins somewhere above 440, so a page can have its stat cards in a row
        // and still show three columns.
        QTest::newRow("450") << 450.0 << 4 << true << true << false;
        QTest::newRow("480") << 480.0 << 4 << true << true << true;
        QTest::newRow("699") << 699.0 << 4 << true << true << true;
        QTest::newRow("700") << 700.0 << 5 << true << true << true;
        QTest::newRow("820 full column: 5 columns") << 820.0 << 5 << true << true << true;
    }
    void layout() {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QFETCH(bool, statsInRow);
        QFETCH(bool, buttonsInRow);
        QFETCH(bool, codeInLine);
        QCOMPARE(ProfileScreenState::watchlistColumnsFor(width), columns);
        QCOMPARE(ProfileScreenState::statCardsInRow(width), statsInRow);
        QCOMPARE(ProfileScreenState::buttonsInRow(width), buttonsInRow);
        QCOMPARE(ProfileScreenState::codeRowInLine(width), codeInLine);
    }

    // The page width less 48, at most 820 and at least 0: 868 - 48 is exactly 820, 700 - 48 is
    // 652, and 20 - 48 would be negative.
    void columnWidth_data() {
        QTest::addColumn<qreal>("page");
        QTest::addColumn<qreal>("column");
        QTest::newRow("1280: 820") << 1280.0 << 820.0;
        QTest::newRow("868: 820") << 868.0 << 820.0;
        QTest::newRow("700: margins") << 700.0 << 652.0;
        QTest::newRow("tiny") << 20.0 << 0.0;
    }
    void columnWidth() {
        QFETCH(qreal, page);
        QFETCH(qreal, column);
        QCOMPARE(ProfileScreenState::columnWidthFor(page), column);
    }

    void deviceTexts_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // The rule is called while the row is being built, so one test body can compare the
        // results of several different functions.
        QTest::newRow("tv chip") << ProfileScreenState::deviceTypeLabel("tv") << "Smart TV";
        QTest::newRow("tablet chip") << ProfileScreenState::deviceTypeLabel("tablet") << "Tablet";
        QTest::newRow("mobile chip") << ProfileScreenState::deviceTypeLabel("mobile") << "Teléfono Móvil";
        QTest::newRow("desktop chip") << ProfileScreenState::deviceTypeLabel("desktop") << "Computadora";
        QTest::newRow("chips in order") << ProfileScreenState::deviceTypeKeys().join(',') << "tv,tablet,mobile,desktop";
        QTest::newRow("code trimmed, capitals") << ProfileScreenState::codeToSend("  kvr-ab12 ") << "KVR-AB12";
        // This step trims and capitalises but adds no prefix. The request itself carries
        // "KVR-AB12" for the same input, as linkSendsTheCodeOnce checks.
        QTest::newRow("code without prefix") << ProfileScreenState::codeToSend("ab12") << "AB12";
        // An empty result is what keeps a blank field from being sent.
        QTest::newRow("blank code") << ProfileScreenState::codeToSend("   ") << "";
    }
    void deviceTexts() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // "KVR-AB12" is eight characters long, so the ninth, "Z", is dropped.
    void codeFieldKeepsEightCharacters() {
        ProfileScreenState s;
        s.setCode(QStringLiteral("KVR-AB12Z"));
        QCOMPARE(s.code(), QStringLiteral("KVR-AB12"));
    }

    // ---- Opening ----

    void openingSignedIn() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular);
        // Stored under p1 before the page opens, because the load is what reads them.
        storeLists(f, QStringLiteral("p1"), {title("a"), title("b")}, {watched("h1")});
        auto s = opened(f);
        QVERIFY(s);
        QVERIFY(!s->isLoading());
        QVERIFY(s->isSignedIn());
        QCOMPARE(s->user()->firstName, QStringLiteral("Lucía"));
        QCOMPARE(s->planText(), QStringLiteral("PLAN PRO"));
        QCOMPARE(s->activeProfileId(), QStringLiteral("p1"));
        QCOMPARE(s->profileList().size(), 2);
        // The server's lists are empty in the fallback answer, yet the local entries stay on the
        // page after synchronising.
        QCOMPARE(ids(s->watchlistItems()), QStringList({"a", "b"}));
        QCOMPARE(urls(s->historyItems()), QStringList({"h1"}));
        QCOMPARE(deviceIds(s->deviceList()), QStringList({"this", "d1", "d2"}));
        // The count in each label comes from the list itself. The fourth tab is there for
        // signed-in accounts only.
        QCOMPARE(s->tabLabels(),
                 QStringList({"Mi Lista (2)", "Historial (1)", "Dispositivos (3)", "Perfiles (2)"}));
        QCOMPARE(s->watchlistHeading(), QStringLiteral("Títulos guardados (2)"));
        QCOMPARE(s->historyHeading(), QStringLiteral("Actividad reciente (1)"));
        QCOMPARE(s->profilesSummary(),
                 QStringLiteral("2 de 5 perfiles creados. Cada uno mantiene su propia lista, historial y recomendaciones."));
        const QList<AccountProfile> profiles = s->profileList();
        // Being in use outranks the other texts; the idle p2 is described by its kids mark.
        QCOMPARE(s->profileStatus(profiles[0]), QStringLiteral("Perfil actualmente en uso"));
        QCOMPARE(s->profileStatus(profiles[1]), QStringLiteral("Solo contenido animado e infantil"));
        // Both lists were synchronised, and this computer registered (not awaited).
        QVERIFY(f.server().waitForRequests(1));
        // The load doesn't wait for the registration, so this request may arrive after opened()
        // has returned and needs a retrying check.
        QTRY_COMPARE(requestsTo(f.server(), "/api/auth/devices/current"), 1);
        QCOMPARE(requestsTo(f.server(), "/api/user/profiles/p1/history"), 1);
        QCOMPARE(requestsTo(f.server(), "/api/user/profiles/p1/watchlist"), 1);
    }

    // A stored token isn't enough to count as signed in. When the service can't confirm it, the
    // page falls back to the guest view.
    void openingAsGuest_data() {
        QTest::addColumn<bool>("tokenStored");
        QTest::newRow("no token") << false;
        QTest::newRow("token, service unreachable") << true;
    }
    void openingAsGuest() {
        QFETCH(bool, tokenStored);
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, {});
        if (tokenStored) {
            // Set by hand because script() with an empty user leaves this path to the fallback
            // answer.
            f.server().on("GET", "/api/auth/check", ScriptedResponse::json(R"({"error":"down"})", 503));
            QVERIFY(ScreenFixture::await(f.api().saveToken(QStringLiteral("tok"))).value_or(false));
        }
        // Without a profile these go under the guest's keys, the ones the page reads in both rows.
        storeLists(f, std::nullopt, {title("g")}, {watched("g1"), watched("g2")});
        auto s = opened(f);
        QVERIFY(s);
        QVERIFY(!s->isSignedIn());
        QCOMPARE(s->tabLabels(), QStringList({"Mi Lista (1)", "Historial (2)", "Dispositivos (0)"}));
        QCOMPARE(ids(s->watchlistItems()), QStringList({"g"}));
        QCOMPARE(urls(s->historyItems()), QStringList({"g1", "g2"}));
        // A guest page doesn't ask for devices or profiles, not even to get a refusal.
        QCOMPARE(requestsTo(f.server(), "/api/auth/devices"), 0);
        QCOMPARE(requestsTo(f.server(), "/api/user/profiles"), 0);
    }

    void closedPageTakesNoLateAnswer() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular);
        // Takes the place of the immediate answer from script(), so the load stops at its first
        // request.
        f.server().on("GET", "/api/auth/check", held(kRegular));
        auto s = std::make_unique<ProfileScreenState>();
        s->setServices(f.services());
        QSignalSpy userChanges(s.get(), &ProfileScreenState::userChanged);
        // The coroutine runs up to that held request and returns here; the test then acts while it
        // is suspended.
        auto load = s->_loadAllData();
        QVERIFY(f.server().waitForRequests(1));
        QVERIFY(s->isLoading());
        // From here on the state must not be changed by the answer still under way.
        s->close();
        QVERIFY(f.server().releaseHeld("/api/auth/check"));
        // The suspended load still has to run to its end. It merely drops the answer, and the zero
        // device requests below show that it didn't go on to the next step.
        QVERIFY(ScreenFixture::finish(std::move(load)));
        QVERIFY(!s->isSignedIn());
        QCOMPARE(userChanges.count(), 0);
        QCOMPARE(requestsTo(f.server(), "/api/auth/devices"), 0);
    }

    // ---- Lists ----

    // Two quick removals: the second refresh's answer is on the page even when the first
    // one's comes later.
    void newestListRefreshWins() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular);
        const QList<WatchHistoryItem> all = {watched("h1"), watched("h2"), watched("h3")};
        // The answers are queued after opening, so the load's own synchronisation doesn't use up
        // one of them.
        storeLists(f, QStringLiteral("p1"), {}, all);
        auto s = opened(f);
        QVERIFY(s);
        const QByteArray path = "/api/user/profiles/p1/history";
        // The first refresh's synchronisation is answered last, with the service's older list.
        ScriptedResponse older = held(historyAnswer({all[1], all[2]}));
        // Both answers wait on the same path, so the tags are what lets the test choose which goes
        // first.
        older.tag = "older";
        ScriptedResponse newer = held(historyAnswer({all[2]}));
        newer.tag = "newer";
        m_account->queue(path, older);
        m_account->queue(path, newer);
        auto first = s->_removeFromHistory(all[0].rawUrl);
        // The second removal starts only once the first request is out. That order fixes which
        // request gets which queued answer.
        QTRY_COMPARE(f.server().heldCount(), 1);
        auto second = s->_removeFromHistory(all[1].rawUrl);
        QTRY_COMPARE(f.server().heldCount(), 2);
        // The newer answer first…
        QVERIFY(f.server().releaseTagged("newer"));
        QVERIFY(ScreenFixture::finish(std::move(second)));
        // After both removals h3 is what is left, and the newer answer agrees.
        QCOMPARE(urls(s->historyItems()), QStringList({"h3"}));
        // …then the older one changes nothing on the page.
        QVERIFY(f.server().releaseTagged("older"));
        QVERIFY(ScreenFixture::finish(std::move(first)));
        // The older answer still contains h2. If it were applied, an entry the user had just
        // removed would come back.
        QCOMPARE(urls(s->historyItems()), QStringList({"h3"}));
    }

    void removalsAndClearing() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, {});
        storeLists(f, std::nullopt, {title("a"), title("b")}, {watched("h1"), watched("h2")});
        auto s = opened(f);
        QVERIFY(s);
        QVERIFY(ScreenFixture::finish(s->_removeFromWatchlist(QStringLiteral("a"))));
        QCOMPARE(ids(s->watchlistItems()), QStringList({"b"}));
        // Entries are found by their full address, so the helper is used again to build the same
        // one.
        QVERIFY(ScreenFixture::finish(s->_removeFromHistory(watched("h2").rawUrl)));
        QCOMPARE(urls(s->historyItems()), QStringList({"h1"}));
        QCOMPARE(s->tabLabels().first(2), QStringList({"Mi Lista (1)", "Historial (1)"}));

        // Opening the dialog deletes nothing, and cancelling leaves h1 in place; the confirmation
        // alone starts the clearing.
        s->confirmClearHistory();
        QVERIFY(s->clearHistoryDialogOpen());
        s->cancelClearHistory();
        QVERIFY(!s->clearHistoryDialogOpen());
        QCOMPARE(urls(s->historyItems()), QStringList({"h1"}));
        s->confirmClearHistory();
        s->clearHistoryConfirmed();
        QVERIFY(!s->clearHistoryDialogOpen());
        // The confirmation returns before the clearing is done, so the list is polled. The
        // watchlist must come through untouched.
        QTRY_VERIFY(s->historyItems().isEmpty());
        QCOMPARE(ids(s->watchlistItems()), QStringList({"b"}));
    }

    // Lists belong to a profile, so changing the active one has to read both again.
    void activatingAProfileShowsItsLists() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular);
        storeLists(f, QStringLiteral("p1"), {title("a")}, {});
        storeLists(f, QStringLiteral("p2"), {title("kid")}, {watched("k1")});
        auto s = opened(f);
        QVERIFY(s);
        QCOMPARE(ids(s->watchlistItems()), QStringList({"a"}));
        // The copy keeps its two entries for the checks that follow the switch.
        const QList<AccountProfile> profiles = s->profileList();
        QVERIFY(ScreenFixture::finish(s->_activateProfile(profiles[1])));
        QCOMPARE(s->activeProfileId(), QStringLiteral("p2"));
        QVERIFY(s->isActiveProfile(profiles[1]));
        // p1 is neither active nor a kids profile now, which leaves the standard text.
        QCOMPARE(s->profileStatus(profiles[0]), QStringLiteral("Perfil estándar"));
        QCOMPARE(ids(s->watchlistItems()), QStringList({"kid"}));
        QCOMPARE(urls(s->historyItems()), QStringList({"k1"}));
    }

    // ---- Sign-out ----

    void signOutLeavesAGuestPage() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular);
        storeLists(f, QStringLiteral("p1"), {title("mine")}, {watched("mine1"), watched("mine2")});
        storeLists(f, std::nullopt, {title("guest")}, {watched("guest1")});
        auto s = opened(f);
        QVERIFY(s);
        s->selectTab(ProfileScreenState::ProfilesTab);
        // The registration is sent in the background. Waiting for it before the request log is
        // cleared keeps it from arriving late and spoiling the count of 0 below.
        QTRY_COMPARE(requestsTo(f.server(), "/api/auth/devices/current"), 1);
        f.server().clearRequests();

        QVERIFY(ScreenFixture::finish(s->_logout()));
        QCOMPARE(f.server().requestCount(), 0);  // nothing is sent to the service
        QVERIFY(!ScreenFixture::await(f.api().getSavedToken()).value_or(std::nullopt).has_value());
        QVERIFY(!f.profiles().hasActiveProfile());
        QVERIFY(!s->isSignedIn());
        QVERIFY(s->profileList().isEmpty());
        QVERIFY(s->deviceList().isEmpty());
        QCOMPARE(s->selectedTab(), int(ProfileScreenState::ProfilesTab));
        QCOMPARE(s->tabLabels(), QStringList({"Mi Lista (1)", "Historial (1)", "Dispositivos (0)"}));
        // The guest's lists are shown, so "Borrar historial" clears the list on the screen.
        QCOMPARE(ids(s->watchlistItems()), QStringList({"guest"}));
        QCOMPARE(urls(s->historyItems()), QStringList({"guest1"}));
        QVERIFY(ScreenFixture::finish(s->_clearHistory()));
        QVERIFY(s->historyItems().isEmpty());
        // Read straight from the history service: the clearing hit the guest's list, and both of
        // p1's entries are still stored.
        const auto kept = ScreenFixture::await(f.history().getAll(QStringLiteral("p1")));
        QCOMPARE(urls(kept.value_or(QList<WatchHistoryItem>())), QStringList({"mine1", "mine2"}));
        QCOMPARE(f.server().requestCount(), 0);

        // The caller learns that a sign-out took place, not merely that nobody is signed in. The
        // "user" key is left out altogether.
        const QVariantMap result = s->result();
        QCOMPARE(result.value("signedIn").toBool(), false);
        QCOMPARE(result.value("signedOut").toBool(), true);
        QVERIFY(!result.contains("user"));
    }

    void deviceRefreshDuringSignOutBringsNothingBack() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular);
        auto s = opened(f);
        QVERIFY(s);
        // Set after opening, so the load got its devices at once and just the refresh is held.
        f.server().on("GET", "/api/auth/devices", held(devicesJson(3)));
        auto refresh = s->_refreshDevices();
        QTRY_COMPARE(f.server().heldCount(), 1);
        QVERIFY(s->isLoadingDevices());
        // The sign-out finishes while the device request is still out, and empties the list. The
        // answer released next has three devices, which must not reappear.
        QVERIFY(ScreenFixture::finish(s->_logout()));
        QVERIFY(f.server().releaseHeld("/api/auth/devices"));
        QVERIFY(ScreenFixture::finish(std::move(refresh)));
        QVERIFY(s->deviceList().isEmpty());
        // The late answer is dropped, but the loading flag is still cleared; otherwise the
        // placeholder would stay.
        QVERIFY(!s->isLoadingDevices());
        // A guest has no list to refresh.
        QVERIFY(ScreenFixture::finish(s->_refreshDevices()));
        // One request from opening and one from the held refresh; the guest's refresh sent
        // nothing.
        QCOMPARE(requestsTo(f.server(), "/api/auth/devices"), 2);
    }

    // ---- Devices ----

    void linkSendsTheCodeOnce_data() {
        // The typed text is trimmed, capitalised and given the prefix when it lacks one. The
        // device name sent along is the label of the chosen chip.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("sentCode");
        QTest::addColumn<QString>("sentName");
        QTest::newRow("small letters, TV") << "kvr-ab12" << "tv" << "KVR-AB12" << "Smart TV";
        QTest::newRow("spaces around, no prefix") << " ab12 " << "tv" << "KVR-AB12" << "Smart TV";
        QTest::newRow("no prefix, tablet") << "ab12" << "tablet" << "KVR-AB12" << "Tablet";
        QTest::newRow("mobile") << "KVR-ZZ99" << "mobile" << "KVR-ZZ99" << "Teléfono Móvil";
        QTest::newRow("computer") << "KVR-ZZ99" << "desktop" << "KVR-ZZ99" << "Computadora";
    }
    void linkSendsTheCodeOnce() {
        QFETCH(QString, typed);
        QFETCH(QString, chip);
        QFETCH(QString, sentCode);
        QFETCH(QString, sentName);
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular, 1);
        auto s = opened(f);
        QVERIFY(s);
        s->selectDeviceType(chip);
        s->setCode(typed);
        f.server().on("POST", "/api/auth/activate/confirm", held(R"({"success":true,"device_name":"x"})"));
        // The list the service gives once the new device is linked, replacing the one-device
        // answer from script().
        f.server().on("GET", "/api/auth/devices", ScriptedResponse::json(devicesJson(2)));
        auto link = s->_linkDevice();
        // The flag is set before the request gets anywhere, so the second call below already finds
        // it and returns.
        QVERIFY(s->isLinking());
        // Enter again while the request is out: nothing more is sent.
        QVERIFY(ScreenFixture::finish(s->_linkDevice()));
        QTRY_COMPARE(f.server().heldCount(), 1);
        QCOMPARE(requestsTo(f.server(), "/api/auth/activate/confirm"), 1);
        QVERIFY(f.server().releaseHeld());
        QVERIFY(ScreenFixture::finish(std::move(link)));
        QVERIFY(!s->isLinking());
        // The field is emptied after a success, and the list grows from one device to two because
        // linking refreshes it.
        QCOMPARE(s->code(), QString());
        QCOMPARE(s->deviceList().size(), 2);
        QCOMPARE(s->selectedDeviceType(), chip);  // not reset after a link
        // The body of the first confirm request. Were there none, the empty array would give an
        // empty object and the comparisons would fail.
        const QJsonObject body = QJsonDocument::fromJson([&] {
            for (const auto& r : f.server().requests())
                if (r.path() == "/api/auth/activate/confirm")
                    return r.body;
            return QByteArray();
        }()).object();
        QCOMPARE(body.value("code").toString(), sentCode);
        QCOMPARE(body.value("device_name").toString(), sentName);
        QCOMPARE(body.value("device_type").toString(), chip);
    }

    void refusedOrEmptyLinkChangesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("requests");
        QTest::newRow("empty field") << "   " << 0;
        QTest::newRow("refused code") << "KVR-NOPE" << 1;
    }
    void refusedOrEmptyLinkChangesNothing() {
        QFETCH(QString, typed);
        QFETCH(int, requests);
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular, 2);
        auto s = opened(f);
        QVERIFY(s);
        f.server().on("POST", "/api/auth/activate/confirm",
                      ScriptedResponse::json(R"({"success":false,"error":"Código inválido"})", 404));
        // Forgets the requests made by opening, so that the counts below belong to the link
        // attempt alone.
        f.server().clearRequests();
        QSignalSpy states(s.get(), &ProfileScreenState::devicesStateChanged);
        s->setCode(typed);
        QVERIFY(ScreenFixture::finish(s->_linkDevice()));
        QCOMPARE(requestsTo(f.server(), "/api/auth/activate/confirm"), requests);
        QCOMPARE(requestsTo(f.server(), "/api/auth/devices"), 0);
        // The typed text stays in the field, so a mistyped code can be corrected.
        QCOMPARE(s->code(), typed);
        QVERIFY(!s->isLinking());
        // A real attempt signals twice, once when the flag goes on and once when it goes off: 2 *
        // 1 = 2 for the refused code, 2 * 0 = 0 for the blank one.
        QCOMPARE(states.count(), 2 * requests);  // no spinner at all for an empty field
    }

    // A refresh pressed while a link is out, answered after the link's own refresh: only the
    // newest list shows, and the placeholder stays until it is in.
    void newestDeviceRefreshWins() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular, 1);
        auto s = opened(f);
        QVERIFY(s);
        // Handed out in the order of the requests: the refresh pressed by hand gets one device,
        // the refresh that follows the link gets two.
        m_account->queue("/api/auth/devices", held(devicesJson(1)));
        m_account->queue("/api/auth/devices", held(devicesJson(2)));
        f.server().on("POST", "/api/auth/activate/confirm", held(R"({"success":true})"));
        s->setCode(QStringLiteral("KVR-AB12"));
        auto link = s->_linkDevice();
        QTRY_COMPARE(f.server().heldCount(), 1);
        auto refresh = s->_refreshDevices();
        QTRY_COMPARE(f.server().heldCount(), 2);
        QVERIFY(f.server().releaseHeld("/api/auth/activate/confirm"));
        // Releasing the confirmation takes one off the held count, and the refresh that the link
        // starts brings it back to 2.
        QTRY_COMPARE(f.server().heldCount(), 2);  // the link's refresh is out too
        QVERIFY(s->isLoadingDevices());
        // The refresh pressed first answers first, with the list from before the link.
        QVERIFY(f.server().releaseHeld("/api/auth/devices"));
        QVERIFY(ScreenFixture::finish(std::move(refresh)));
        // The first refresh has ended, but a newer one is still out, so it may neither fill the
        // list nor clear the loading flag.
        QVERIFY(s->isLoadingDevices());
        QCOMPARE(s->deviceList().size(), 1);
        QVERIFY(f.server().releaseHeld("/api/auth/devices"));
        QVERIFY(ScreenFixture::finish(std::move(link)));
        QVERIFY(!s->isLoadingDevices());
        // "d1" comes from the second queued answer, so the refresh started last decided the list.
        QCOMPARE(deviceIds(s->deviceList()), QStringList({"this", "d1"}));
    }

    void revoke() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kRegular, 3);
        auto s = opened(f);
        QVERIFY(s);
        // A copy of the three devices, so the indexes below keep their meaning when the page's own
        // list changes.
        const QList<UserDevice> devices = s->deviceList();
        QVERIFY(devices[0].isCurrent);
        f.server().clearRequests();

        // This computer is never offered.
        s->confirmRevokeDevice(devices[0]);
        QVERIFY(!s->revokeDialogOpen());
        // The dialog isn't the sole guard: calling the action directly for this computer sends
        // nothing either.
        QVERIFY(ScreenFixture::finish(s->_revokeDevice(devices[0])));
        QCOMPARE(requestsTo(f.server(), "/api/auth/devices/revoke"), 0);

        s->confirmRevokeDevice(devices[1]);
        QVERIFY(s->revokeDialogOpen());
        QCOMPARE(s->revokeTitle(), QStringLiteral("¿Cerrar sesión en TV 1?"));
        QCOMPARE(s->revokeText(), QStringLiteral("Se cerrará la sesión de tu cuenta KAVRO en este equipo de inmediato (") +
                                      devices[1].formattedLastActive() +
                                      QStringLiteral("). Para volver a usarlo, tendrás que ingresar un nuevo código."));
        s->cancelRevoke();
        QVERIFY(!s->revokeDialogOpen());
        QCOMPARE(f.server().requestCount(), 0);

        // Refused: the list stays as it is.
        f.server().on("POST", "/api/auth/devices/revoke", ScriptedResponse::json(R"({"success":false})", 409));
        QVERIFY(ScreenFixture::finish(s->_revokeDevice(devices[1])));
        // A refusal isn't followed by a refresh, as nothing has changed.
        QCOMPARE(requestsTo(f.server(), "/api/auth/devices"), 0);

        // Setting the same method and path again replaces the 409 above.
        f.server().on("POST", "/api/auth/devices/revoke", ScriptedResponse::json(R"({"success":true})"));
        f.server().on("GET", "/api/auth/devices", ScriptedResponse::json(devicesJson(2)));
        s->confirmRevokeDevice(devices[2]);
        s->revokeConfirmed();
        QVERIFY(!s->revokeDialogOpen());
        // revokeConfirmed() doesn't wait for the request, so the shorter list is polled for.
        QTRY_COMPARE(s->deviceList().size(), 2);
        // Keeps the last match rather than the first, because the refused attempt for d1 went to
        // the same path earlier.
        const RecordedRequest last = [&] {
            RecordedRequest found;
            for (const auto& r : f.server().requests())
                if (r.path() == "/api/auth/devices/revoke")
                    found = r;
            return found;
        }();
        QCOMPARE(QJsonDocument::fromJson(last.body).object().value("device_id").toString(), QStringLiteral("d2"));
    }

    // ---- Pages opened ----

    void resumeFromHistory_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("token: the player") << true;
        QTest::newRow("no token: the login page") << false;
    }
    void resumeFromHistory() {
        QFETCH(bool, signedIn);
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, signedIn ? kRegular : QByteArray());
        auto s = opened(f);
        QVERIFY(s);
        QSignalSpy pushes(Navigator::instance(), &Navigator::pagePushed);
        const WatchHistoryItem item = watched(QStringLiteral("ep3"), 125000, 600000);
        // Stays suspended for as long as the pushed page is open; it is finished further down,
        // after the pop.
        auto resume = s->_resumeFromHistory(item);
        QTRY_COMPARE(pushes.count(), 1);
        const QUrl expected = Navigator::pageUrl(signedIn ? Navigator::Page::Player : Navigator::Page::Login);
        // The signal's second argument is the page address, and the third holds the properties
        // passed to the page.
        QCOMPARE(pushes.last().at(1).toUrl(), expected);
        if (signedIn) {
            const QVariantMap p = pushes.last().at(2).toMap();
            QCOMPARE(p.value("title").toString(), item.title);
            QCOMPARE(p.value("detailLine").toString(), QStringLiteral("Episodio 3"));
            QCOMPARE(p.value("streamUrl").toString(), item.rawUrl);
            QCOMPARE(p.value("imageUrl").toString(), QStringLiteral("https://img.invalid/b.jpg"));
            QCOMPARE(p.value("mediaId").toString(), item.mediaId);
            QCOMPARE(p.value("mediaType").toString(), item.type);
            // Playback goes on from the saved position, 125000 ms or 2 min 5 s, not from the
            // beginning.
            QCOMPARE(p.value("startPositionMillis").toLongLong(), 125000);
            QCOMPARE(p.value("genres").toStringList(), item.genres);
            QCOMPARE(p.value("services").value<ScreenServices*>(), f.services());
        }
        // When it closes, the lists are read again.
        storeLists(f, signedIn ? std::optional<QString>(QStringLiteral("p1")) : std::nullopt, {title("new")}, {});
        // The new lists are stored while the other page is still on top, so seeing "new"
        // afterwards proves a fresh read after the pop.
        Navigator::instance()->pop();
        QVERIFY(ScreenFixture::finish(std::move(resume)));
        QCOMPARE(ids(s->watchlistItems()), QStringList({"new"}));
    }

    void signInFromThePage() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, {});
        auto s = opened(f);
        QVERIFY(s);
        QVERIFY(!s->isSignedIn());
        QSignalSpy pushes(Navigator::instance(), &Navigator::pagePushed);
        auto login = s->_openLogin();
        QTRY_COMPARE(pushes.count(), 1);
        // Stands for what the login page does before it closes: the token is already stored when
        // the result arrives.
        QVERIFY(ScreenFixture::await(f.api().saveToken(QStringLiteral("tok-new"))).value_or(false));
        // The page closes with the account as its result. No answer for the check request is
        // scripted here, so Valentina's data can come only from this value.
        Navigator::instance()->pop(QVariant::fromValue(userFrom(kVip)));
        QVERIFY(ScreenFixture::finish(std::move(login)));
        QVERIFY(s->isSignedIn());
        QCOMPARE(s->stats().dailyLimit, QStringLiteral("∞"));
        QCOMPARE(s->profileList().size(), 2);
        // The devices arrive after _openLogin() has finished, unlike the profiles, which are
        // already there.
        QTRY_COMPARE(s->deviceList().size(), 3);
        QCOMPARE(s->tabLabels().size(), 4);
        QTRY_COMPARE(requestsTo(f.server(), "/api/auth/devices/current"), 1);
        const QVariantMap result = s->result();
        QVERIFY(result.value("signedIn").toBool());
        QCOMPARE(result.value("user").value<UserProfile>().firstName, QStringLiteral("Valentina"));
    }

    void backClosesWithTheAccount() {
        ScreenFixture f;
        QVERIFY(f.ok());
        script(f, kLimited);
        // Going back needs a page above the root, and attachToPage() then ties the state to that
        // page.
        Navigator::instance()->pushPage(QUrl(QStringLiteral("qrc:/Kavro/app/BlankPage.qml")));
        auto s = opened(f);
        QVERIFY(s);
        s->attachToPage(Navigator::instance()->currentPageId());
        QSignalSpy closes(Navigator::instance(), &Navigator::pageClosed);
        s->goBack();
        QCOMPARE(closes.count(), 1);
        // The second argument of pageClosed is the result given to whoever opened the page.
        const QVariantMap result = closes.last().at(1).toMap();
        QVERIFY(result.value("signedIn").toBool());
        QVERIFY(!result.value("signedOut").toBool());
        // The service sends "default"; the account holds the plan in capitals.
        QCOMPARE(result.value("user").value<UserProfile>().planType, QStringLiteral("DEFAULT"));
    }

};

KAVRO_TEST_MAIN(ProfileScreenTest)
#include "tst_profile_screen.moc"
