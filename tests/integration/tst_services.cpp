/*
 * Exercises the profile, watch history, watch list and recommendation services, checking both what
 * ends up in the preferences file and which HTTP requests go out. Tests that need storage or the
 * network build their own ServicesFixture, usually make a profile active with activate(), and
 * script replies before running a service task through await(). The active profile decides the
 * storage key and the server path of the lists. Requests that report a local change can outlive
 * the task that started them, so calls() waits before listing them. The pure ranking tests skip
 * the fixture and pass lists straight to RecommendationService::recommend().
 */
#include "TestMain.h"
#include "ScriptedHttpServer.h"

#include "core/constants/ApiConstants.h"
#include "data/services/ApiService.h"
#include "data/services/PreferencesStore.h"
#include "data/services/ProfileService.h"
#include "data/services/RecommendationService.h"
#include "data/services/WatchHistoryService.h"
#include "data/services/WatchlistService.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <boost/json.hpp>

using namespace kavro;
namespace json = boost::json;

namespace {

// Runs the event loop until the task is done, so network replies and other queued work are served
// while the calling line waits.
template <typename T> T await(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
inline void await(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

// The message of the ApiError a task raised, if any. (waitFor itself cannot carry an exception out.)
template <typename T> std::optional<QString> raisedError(QCoro::Task<T>&& task) {
    // Stays nullopt when the task ends normally, so comparing with an expected message also fails
    // if nothing was raised.
    std::optional<QString> error;
    // The task is taken by value so that it lives in the coroutine's frame. The captured reference
    // lives in the lambda object instead, which is why the lambda is a named local that outlasts
    // waitFor().
    auto run = [&error](QCoro::Task<T> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const ApiError& e) {
            error = e.message();
        }
    };
    QCoro::waitFor(run(std::move(task)));
    return error;
}

// Builds the reply to a profile load. {{"a", false}} gives one entry with id "a", name "Perfil a",
// avatar "amun_cyan" and is_kids false, in the order passed in.
QByteArray profilesBody(const QList<std::pair<QString, bool>>& profiles) {
    json::array list;
    for (const auto& [id, kids] : profiles)
        list.push_back(json::object{{"id", id.toStdString()}, {"name", "Perfil " + id.toStdString()},
                                    {"avatar", "amun_cyan"}, {"is_kids", kids}});
    return QByteArray::fromStdString(json::serialize(json::object{{"profiles", list}}));
}

// The rating is text, as the services get it: "8.5", something that is no number such as "n/a", or
// nullopt for none. Without a name, the title is "Título " plus the id.
MediaItem title(const QString& id, const QString& type, const QStringList& genres, std::optional<QString> rating,
                const QString& name = QString()) {
    MediaItem m;
    m.id = id;
    m.title = name.isEmpty() ? QStringLiteral("Título ") + id : name;
    m.type = type;
    m.genres = genres;
    m.rating = rating;
    return m;
}

// Keeps the order, so comparing ids checks the ranking as well as the selection.
QStringList ids(const QList<MediaItem>& items) {
    QStringList out;
    for (const auto& m : items)
        out << m.id;
    return out;
}

}  // namespace

// The local services against a real preferences file and the client talking to a scripted
// loopback server that records every call they send.
struct ServicesFixture {
    // Members are destroyed in reverse order of declaration: the services go before the api and
    // preferences they were built on, and the directory with the file goes last. Keep that order
    // when adding a member.
    QTemporaryDir dir;
    ScriptedHttpServer server;
    QNetworkAccessManager network;
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<ProfileService> profiles;
    std::unique_ptr<WatchHistoryService> history;
    std::unique_ptr<WatchlistService> watchlist;
    std::unique_ptr<RecommendationService> recommendations;

    explicit ServicesFixture(bool signedIn = true) {
        server.listen();
        AppSettings s;
        s.baseUrl = server.baseUrl();
        // These settings are not tied to the fixture object. Each new fixture points them at its
        // own server, so two fixtures must not be in use at once.
        ApiConstants::setSettings(s);
        // Anything a test has not scripted gets an empty JSON object, so background requests still
        // complete.
        server.setFallback(ScriptedResponse::json("{}"));
        prefs = std::make_unique<PreferencesStore>(
            PreferencesStore::Options{dir.filePath(QStringLiteral("preferences.json")), false});
        if (signedIn)
            prefs->writeFileValue(QStringLiteral("kavro_auth_token"), QStringLiteral("tok-test"));
        api = std::make_unique<ApiService>(&network, *prefs);
        // Shorter than the 5 s the destructor waits, so a request that gets no answer can time out
        // before the wait is over.
        api->setRequestTimeout(std::chrono::milliseconds(3000));
        // Each service is handed the ones built before it, so this order is fixed: moving a line
        // up would dereference an empty pointer.
        profiles = std::make_unique<ProfileService>(*api, *prefs);
        history = std::make_unique<WatchHistoryService>(*api, *prefs, *profiles);
        watchlist = std::make_unique<WatchlistService>(*api, *prefs, *profiles);
        recommendations = std::make_unique<RecommendationService>(*watchlist, *history, *profiles);
    }

    // Requests the services let run on their own (telling the service of a change) end before
    // the network goes.
    ~ServicesFixture() { QTest::qWaitFor([this] { return api->requestsInFlight() == 0; }, 5000); }

    // Makes profile `id` active as if loaded from the server.
    void activate(const QString& id, bool kids = false) {
        server.on("GET", "/api/user/profiles", ScriptedResponse::json(profilesBody({{id, kids}})));
        await(profiles->loadProfiles());
        // Forgets the load just made, so that calls() lists only what the test itself causes.
        server.clearRequests();
    }

    // The marker tells a key that was never written from one holding an empty string.
    QString stored(const QString& key) { return prefs->readFileValue(key).value_or(QStringLiteral("<absent>")); }

    // Saves progress with a fixed type and genre. mediaId names the title and rawUrl the part of
    // it being played; history keeps one item per title, while removal goes by the part's URL.
    void save(const QString& mediaId, const QString& rawUrl, qint64 position, qint64 duration) {
        await(history->saveProgress(mediaId, QStringLiteral("Título ") + mediaId, QStringLiteral("series"),
                                    std::nullopt, std::nullopt, std::nullopt, rawUrl, position, duration,
                                    {QStringLiteral("Drama")}));
    }

    // Requests other than the ones the fixture itself made, as "METHOD path".
    QStringList calls(int expectAtLeast = 0) {
        // The outcome of the wait is not checked here: on a timeout the list is simply shorter,
        // and the caller's comparison shows what did arrive. With 0 there is nothing to wait for,
        // hence the fixed pause.
        if (expectAtLeast > 0)
            server.waitForRequests(expectAtLeast, 3000);
        else
            QTest::qWait(50);  // let any stray fire-and-forget call arrive before asserting none came
        QStringList out;
        for (const auto& r : server.requests())
            out << QString::fromLatin1(r.method + ' ' + r.path());
        return out;
    }
};

class ServicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Profiles ----

    void loadRestoresTheRememberedProfile_data() {
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<QString>("expectedActive");
        QTest::newRow("matches the second") << "b" << "b";
        QTest::newRow("matches none") << "zz" << "a";
        // A null string stands for "no key in the file"; the test then skips the write altogether.
        QTest::newRow("nothing remembered") << QString() << "a";
    }

    void loadRestoresTheRememberedProfile() {
        QFETCH(QString, storedId);
        QFETCH(QString, expectedActive);
        ServicesFixture f;
        if (!storedId.isNull())
            f.prefs->writeFileValue(QStringLiteral("kavro_active_profile_id"), storedId);
        f.server.on("GET", "/api/user/profiles", ScriptedResponse::json(profilesBody({{"a", false}, {"b", true}})));
        const auto loaded = await(f.profiles->loadProfiles());
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(f.profiles->activeProfileId(), std::optional<QString>(expectedActive));
        QCOMPARE(f.profiles->isKidsActive(), expectedActive == u"b");
        // The choice is written back: the unknown "zz" is replaced by "a", the first profile in
        // the list.
        QCOMPARE(f.stored("kavro_active_profile_id"), expectedActive);
    }

    void loadWithoutTokenKeepsTheActiveProfile() {
        ServicesFixture f;
        f.activate("a");
        QVERIFY(await(f.prefs->remove("kavro_auth_token")));
        // Without a token the load returns an empty list and sends nothing. That emptiness is not
        // taken to mean that the account has no profiles, so "a" stays active.
        QVERIFY(await(f.profiles->loadProfiles()).isEmpty());
        QCOMPARE(f.profiles->activeProfileId(), std::optional<QString>("a"));
        QVERIFY(f.calls().isEmpty());
    }

    void notificationsFollowRecordIdentity() {
        ServicesFixture f;
        // The notifier goes by which record object is active, not by its fields. That is why a
        // reload with the same contents still counts as a change.
        QSignalSpy spy(&f.profiles->activeProfileNotifier(), &ActiveProfileNotifier::valueChanged);
        f.server.on("GET", "/api/user/profiles", ScriptedResponse::json(profilesBody({{"a", false}})));
        await(f.profiles->loadProfiles());
        QCOMPARE(spy.count(), 1);
        // The same record again: silent.
        await(f.profiles->setActiveProfile(f.profiles->profiles().first()));
        QCOMPARE(spy.count(), 1);
        // An equal record read anew from the server: a change.
        await(f.profiles->loadProfiles());
        QCOMPARE(spy.count(), 2);
    }

    void deletingProfiles() {
        ServicesFixture f;
        f.server.on("GET", "/api/user/profiles", ScriptedResponse::json(profilesBody({{"a", false}, {"k", true}})));
        // Remembering "k" makes the load pick the second profile, so the deletion below hits the
        // active one and the kids flag has to switch back.
        f.prefs->writeFileValue(QStringLiteral("kavro_active_profile_id"), QStringLiteral("k"));
        await(f.profiles->loadProfiles());
        QVERIFY(f.profiles->isKidsActive());
        f.server.setFallback(ScriptedResponse::json(R"({"success":true})"));

        // The active one: the first remaining takes over.
        QVERIFY(await(f.profiles->deleteProfile("k")));
        QCOMPARE(f.profiles->activeProfileId(), std::optional<QString>("a"));
        QVERIFY(!f.profiles->isKidsActive());
        QCOMPARE(f.stored("kavro_active_profile_id"), QStringLiteral("a"));

        // The last one: nobody is active, the remembered id stays.
        QVERIFY(await(f.profiles->deleteProfile("a")));
        QVERIFY(!f.profiles->hasActiveProfile());
        QVERIFY(!f.profiles->isKidsActive());
        // The remembered id is rewritten only when another profile takes over, and here none is
        // left.
        QCOMPARE(f.stored("kavro_active_profile_id"), QStringLiteral("a"));
    }

    void refusedDeletionRaisesAndChangesNothing() {
        ServicesFixture f;
        f.activate("a");
        f.server.setFallback(ScriptedResponse::json(R"({"error":"No puedes eliminar tu único perfil"})", 400));
        // The message comes from the "error" field of the 400 reply. The local list and the active
        // profile change only after the server has agreed.
        QCOMPARE(raisedError(f.profiles->deleteProfile("a")),
                 std::optional<QString>(QStringLiteral("No puedes eliminar tu único perfil")));
        QCOMPARE(f.profiles->profiles().size(), 1);
        QCOMPARE(f.profiles->activeProfileId(), std::optional<QString>("a"));
    }

    void updatingAndCreating() {
        ServicesFixture f;
        f.server.on("GET", "/api/user/profiles", ScriptedResponse::json(profilesBody({{"a", false}, {"b", false}})));
        await(f.profiles->loadProfiles());
        // Kept to compare by identity below: an update to "b" must leave this very record in
        // place.
        const ProfileRef active = f.profiles->activeProfile();
        QSignalSpy spy(f.profiles.get(), &ProfileService::activeProfileChanged);

        f.server.on("PUT", "/api/user/profiles/b",
                    ScriptedResponse::json(R"({"profile":{"id":"b","name":"Nuevo","avatar":"ra_solar"}})"));
        const ProfileRef updated = await(f.profiles->updateProfile("b", "Nuevo", "ra_solar", false));
        QVERIFY(updated);
        QCOMPARE(f.profiles->profiles().at(1)->name, QStringLiteral("Nuevo"));
        QCOMPARE(f.profiles->activeProfile(), active);  // not the active one: untouched
        QCOMPARE(spy.count(), 0);

        f.server.on("PUT", "/api/user/profiles/a",
                    ScriptedResponse::json(R"({"profile":{"id":"a","name":"Yo","avatar":"ra_solar"}})"));
        await(f.profiles->updateProfile("a", "Yo", "ra_solar", false));
        // Updating the active profile replaces its record and signals once. Code holding the old
        // ProfileRef would not see the new name; it has to ask activeProfile() again.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.profiles->activeProfile()->name, QStringLiteral("Yo"));

        f.server.on("POST", "/api/user/profiles",
                    ScriptedResponse::json(R"({"profile":{"id":"c","name":"Peque","is_kids":true}})"));
        // The record comes from the reply, which is where the id "c" originates. It is appended to
        // the list and does not become active, so the spy stays at 1.
        const ProfileRef created = await(f.profiles->createProfile("Peque", "kids_sparkle", true));
        QVERIFY(created);
        QCOMPARE(f.profiles->profiles().last()->id, QStringLiteral("c"));
        QCOMPARE(f.profiles->activeProfileId(), std::optional<QString>("a"));
        QCOMPARE(spy.count(), 1);
    }

    // ---- Watch history ----

    void historyThresholds_data() {
        // Each row gives a playback position and whether the title is still in the history
        // afterwards. A part that counts as finished is removed and deleted on the server; one
        // that has barely started leaves no item and sends nothing.
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("storedAfter");
        QTest::addColumn<QString>("serverCall");
        QTest::newRow("half way") << qint64(30000) << qint64(60000) << true << "POST /api/user/profiles/p1/history";
        // 14 s are left although only about 77 % has played, so the remaining time alone makes it
        // finished.
        QTest::newRow("within 15 s of the end") << qint64(46000) << qint64(60000) << false
                                                << "DELETE /api/user/profiles/p1/history/m1";
        // Here 144 s are left, far more than 15, so it is the share played that makes it finished.
        QTest::newRow("96 % of a long part") << qint64(3456000) << qint64(3600000) << false
                                             << "DELETE /api/user/profiles/p1/history/m1";
        // Exactly 95 %, with 180 s left, is still kept: the share has to be above 95 %.
        QTest::newRow("95 % of a long part") << qint64(3420000) << qint64(3600000) << true
                                             << "POST /api/user/profiles/p1/history";
        QTest::newRow("barely started") << qint64(1500) << qint64(60000) << false << QString();
        // The lower bound is exclusive as well: progress is kept only from above 2000 ms.
        QTest::newRow("exactly 2000 ms") << qint64(2000) << qint64(60000) << false << QString();
    }

    void historyThresholds() {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(bool, storedAfter);
        QFETCH(QString, serverCall);
        ServicesFixture f;
        f.activate("p1");
        // Puts an older part of the same title straight into the file. No request goes out for it,
        // so the call list below holds only what the save sends.
        f.prefs->writeFileValue(WatchHistoryService::storageKey(QStringLiteral("p1")),
                                WatchHistoryService::encodeList({[] {
                                    WatchHistoryItem old;
                                    old.mediaId = "m1";
                                    old.rawUrl = "https://t.me/c/1/1";
                                    old.positionMillis = 9000;
                                    old.durationMillis = 60000;
                                    return old;
                                }()}));
        f.save("m1", "https://t.me/c/1/2", position, duration);
        const auto items = await(f.history->getAll());
        QCOMPARE(items.size(), storedAfter ? 1 : 0);  // the older episode is replaced either way
        if (storedAfter) {
            QCOMPARE(items.first().positionMillis, position);
            QCOMPARE(items.first().rawUrl, QStringLiteral("https://t.me/c/1/2"));
        }
        // An empty expectation uses the fixed pause of calls(0), since there is no request to wait
        // for.
        QCOMPARE(f.calls(serverCall.isEmpty() ? 0 : 1), serverCall.isEmpty() ? QStringList() : QStringList{serverCall});
    }

    void zeroDurationSavesNothing() {
        ServicesFixture f;
        f.activate("p1");
        f.save("m1", "u1", 30000, 0);
        // An unknown duration is ignored before anything is touched, so the key is not even
        // created. A barely started part, by contrast, still clears the older item.
        QCOMPARE(f.stored(WatchHistoryService::storageKey(QStringLiteral("p1"))), QStringLiteral("<absent>"));
        QVERIFY(f.calls().isEmpty());
    }

    void historyKeepsOneItemPerTitleNewestFirstAndCapsAt30() {
        ServicesFixture f;
        f.activate("p1");
        f.save("m1", "u1", 30000, 60000);
        f.save("m1", "u1", 50000 - 10000, 60000);  // same part again
        auto items = await(f.history->getAll());
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().positionMillis, 40000);
        // m2 to m31 are 30 more titles, which with m1 makes 31, one over the cap.
        for (int i = 2; i <= 31; ++i)
            f.save(QStringLiteral("m%1").arg(i), QStringLiteral("u%1").arg(i), 30000, 60000);
        items = await(f.history->getAll());
        QCOMPARE(items.size(), 30);
        QCOMPARE(items.first().mediaId, QStringLiteral("m31"));
        QCOMPARE(items.last().mediaId, QStringLiteral("m2"));  // m1, the oldest, fell out
    }

    void continueWatchingFiltersAndOrders() {
        ServicesFixture f;
        f.activate("p1");
        // The age is written into updatedAt directly, so the order by time can be tested without
        // waiting between saves.
        auto item = [](const char* id, qint64 pos, qint64 dur, int minutesAgo) {
            WatchHistoryItem i;
            i.mediaId = id;
            i.rawUrl = QStringLiteral("u-") + id;
            i.positionMillis = pos;
            i.durationMillis = dur;
            i.updatedAt = PreciseDateTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
            return i;
        };
        // Stored order differs from recency on purpose.
        f.prefs->writeFileValue(WatchHistoryService::storageKey(QStringLiteral("p1")),
                                WatchHistoryService::encodeList({item("old", 10000, 60000, 50),
                                                                 item("nearly-done", 57000, 60000, 1),
                                                                 item("new", 20000, 60000, 2),
                                                                 item("barely", 2000, 60000, 0),
                                                                 item("mid", 30000, 60000, 10)}));
        // "nearly-done" has only 3 s left and "barely" sits exactly at 2000 ms, so both drop out.
        // The rest are sorted by updatedAt: 2, 10 and 50 minutes ago.
        const auto items = await(f.history->getContinueWatching());
        QStringList got;
        for (const auto& i : items)
            got << i.mediaId;
        QCOMPARE(got, (QStringList{"new", "mid", "old"}));
    }

    void syncTakesTheServerCopyOnlyWhenItHasOne() {
        ServicesFixture f;
        f.activate("p1");
        f.save("local", "u-local", 30000, 60000);

        // An empty list from the server does not wipe the local history; the sync returns the
        // local item instead.
        f.server.on("GET", "/api/user/profiles/p1/history", ScriptedResponse::json(R"({"history":[]})"));
        QCOMPARE(await(f.history->syncWithServer()).size(), 1);
        QCOMPARE(await(f.history->getAll()).first().mediaId, QStringLiteral("local"));

        json::array server;
        for (int i = 0; i < 40; ++i)
            server.push_back(json::object{{"mediaId", "s" + std::to_string(i)}, {"rawUrl", "r" + std::to_string(i)},
                                          {"positionMillis", 20000}, {"durationMillis", 60000}});
        f.server.on("GET", "/api/user/profiles/p1/history",
                    ScriptedResponse::json(QByteArray::fromStdString(json::serialize(json::object{{"history", server}}))));
        // A non-empty server list replaces the local one completely, so "local" is gone, and the
        // order is the server's.
        QCOMPARE(await(f.history->syncWithServer()).size(), 40);
        const auto all = await(f.history->getAll());
        QCOMPARE(all.size(), 40);  // no cap until the next save
        QCOMPARE(all.first().mediaId, QStringLiteral("s0"));
        // The save puts its item in front of the 40, and the resulting 41 are cut to 30.
        f.save("next", "u-next", 30000, 60000);
        QCOMPARE(await(f.history->getAll()).size(), 30);
    }

    void withoutProfileTheHistoryStaysLocal() {
        ServicesFixture f;
        // A token is present but no profile is active, so it is the missing profile that keeps the
        // save, the removal and the clearing off the network. The items go under the key without a
        // profile.
        f.save("m1", "u1", 30000, 60000);
        QCOMPARE(await(f.history->getAll()).size(), 1);
        QVERIFY(f.stored(QStringLiteral("kavro_watch_history_v1")).contains("u1"));
        await(f.history->removeItem("u1"));
        await(f.history->clearAll());
        QVERIFY(f.calls().isEmpty());
    }

    void removeAndClearTellTheServer() {
        ServicesFixture f;
        f.activate("p1");
        f.save("m1", "https://t.me/c/5/9", 30000, 60000);
        // The save's own request has to arrive before the list is cleared; coming later, it would
        // be counted with the two deletions.
        QVERIFY(f.server.waitForRequests(1));
        f.server.clearRequests();
        await(f.history->removeItem("https://t.me/c/5/9"));
        QVERIFY(await(f.history->getAll()).isEmpty());
        await(f.history->clearAll());
        // The two deletions are sent independently and may arrive in either order, so the checks
        // look for each one without relying on position.
        const QStringList calls = f.calls(2);
        QCOMPARE(calls.size(), 2);
        QVERIFY2(calls.contains("DELETE /api/user/profiles/p1/history"), qPrintable(calls.join(", ")));
        // The part URL itself travels as one encoded path segment.
        QVERIFY2(calls.contains("DELETE /api/user/profiles/p1/history/https%3A%2F%2Ft.me%2Fc%2F5%2F9"),
                 qPrintable(calls.join(", ")));
    }

    void unreadableHistoryReadsEmptyAndIsReplacedByTheNextSave() {
        ServicesFixture f;
        f.activate("p1");
        const QString key = WatchHistoryService::storageKey(QStringLiteral("p1"));
        // The position is a string where a number is expected. That one bad field makes the whole
        // list read as empty, not just its item.
        const QString broken = QStringLiteral(R"([{"mediaId":"a","positionMillis":"12"}])");
        f.prefs->writeFileValue(key, broken);
        QVERIFY(await(f.history->getAll()).isEmpty());
        // Reading leaves the broken text in the file; it is overwritten only by the next save.
        QCOMPARE(f.stored(key), broken);
        f.save("m1", "u1", 30000, 60000);
        QCOMPARE(await(f.history->getAll()).size(), 1);
    }

    void overlappingChangesLoseNothing() {
        ServicesFixture f;
        f.activate("p1");
        f.save("keep", "u-keep", 30000, 60000);
        f.save("gone", "u-gone", 30000, 60000);
        // A periodic save from the player and a removal from the home screen, started together.
        auto saveTask = f.history->saveProgress("new", "Nuevo", "movie", std::nullopt, std::nullopt, std::nullopt,
                                                "u-new", 30000, 60000, {});
        // QCoro tasks start running when called, so all three are under way before the first is
        // awaited. If each read, edited and wrote back the list without waiting its turn, the last
        // to write would undo the others.
        auto removeTask = f.history->removeItem("u-gone");
        auto saveTask2 = f.history->saveProgress("keep", "Otro", "movie", std::nullopt, std::nullopt, std::nullopt,
                                                 "u-keep", 40000, 60000, {});
        QCoro::waitFor(std::move(saveTask));
        QCoro::waitFor(std::move(removeTask));
        QCoro::waitFor(std::move(saveTask2));
        QStringList got;
        for (const auto& i : await(f.history->getAll()))
            got << i.mediaId;
        // Applied in the order they were started: [gone, keep] becomes [new, gone, keep], then
        // [new, keep], and saving "keep" again moves it to the front.
        QCOMPARE(got, (QStringList{"keep", "new"}));
    }

    // ---- Watch list ----

    void watchlistMovesAndToggles() {
        ServicesFixture f;
        f.activate("p1");
        const MediaItem a = title("a", "movie", {"Drama"}, "7");
        const MediaItem b = title("b", "series", {"Comedia"}, "8");
        await(f.watchlist->addToWatchlist(a));
        await(f.watchlist->addToWatchlist(b));
        // Adding a saved title again moves it to the front without duplicating it: [b, a] becomes
        // [a, b]. The server is told once more.
        await(f.watchlist->addToWatchlist(a));
        QCOMPARE(ids(await(f.watchlist->getWatchlist())), (QStringList{"a", "b"}));

        // The result is the new state: true when the title is now in the list, false when the
        // toggle took it out.
        QCOMPARE(await(f.watchlist->toggleWatchlist(title("c", "movie", {}, {}))), true);
        QCOMPARE(await(f.watchlist->toggleWatchlist(title("c", "movie", {}, {}))), false);
        QCOMPARE(ids(await(f.watchlist->getWatchlist())), (QStringList{"a", "b"}));
        QStringList expected = {"POST /api/user/profiles/p1/watchlist", "POST /api/user/profiles/p1/watchlist",
                                "POST /api/user/profiles/p1/watchlist", "POST /api/user/profiles/p1/watchlist",
                                "DELETE /api/user/profiles/p1/watchlist/c"};
        QStringList calls = f.calls(5);
        // Five requests are expected: four additions (a, b, a, c) and one removal. They are sent
        // independently, so both lists are sorted before comparing.
        calls.sort();
        expected.sort();
        QCOMPARE(calls, expected);
    }

    void emptyIdIsNeverInTheList() {
        ServicesFixture f;
        await(f.watchlist->addToWatchlist(title("", "movie", {}, {})));
        QCOMPARE(await(f.watchlist->getWatchlist()).size(), 1);
        // The title with an empty id was stored, yet asking for the empty id answers false
        // whatever the list holds.
        QVERIFY(!await(f.watchlist->isInWatchlist("")));
        // No profile: the profile-less key and no server call.
        QVERIFY(f.stored(QStringLiteral("kavro_watchlist_v1")).startsWith('['));
        QVERIFY(f.calls().isEmpty());
    }

    void locallyRemovedTitleReturnsWithTheServersList() {
        ServicesFixture f;
        f.activate("p1");
        await(f.watchlist->addToWatchlist(title("a", "movie", {}, {})));
        f.server.setFallback(ScriptedResponse::json(R"({"error":"caído"})", 500));
        // The failed request neither raises here nor puts the title back. The server still has it,
        // though, so the next sync brings it back.
        await(f.watchlist->removeFromWatchlist("a"));
        QVERIFY(await(f.watchlist->getWatchlist()).isEmpty());
        f.server.on("GET", "/api/user/profiles/p1/watchlist",
                    ScriptedResponse::json(R"({"watchlist":[{"id":"a","title":"Vuelve","image_url":"/p/a.jpg"}]})"));
        const auto synced = await(f.watchlist->syncWithServer());
        QCOMPARE(ids(synced), QStringList{"a"});
        QCOMPARE(ids(await(f.watchlist->getWatchlist())), QStringList{"a"});
        // Image references stay as the service sent them.
        QCOMPARE(await(f.watchlist->getWatchlist()).first().imageUrlText(), QStringLiteral("/p/a.jpg"));
    }

    void overlappingWatchlistChangesLoseNothing() {
        ServicesFixture f;
        f.activate("p1");
        auto t1 = f.watchlist->addToWatchlist(title("a", "movie", {}, {}));
        auto t2 = f.watchlist->addToWatchlist(title("b", "movie", {}, {}));
        auto t3 = f.watchlist->addToWatchlist(title("c", "movie", {}, {}));
        QCoro::waitFor(std::move(t1));
        QCoro::waitFor(std::move(t2));
        QCoro::waitFor(std::move(t3));
        // Each addition goes to the front in the order the tasks were started, so the last one
        // started comes first.
        QCOMPARE(ids(await(f.watchlist->getWatchlist())), (QStringList{"c", "b", "a"}));
    }

    // ---- Recommendations ----

    void coldStartRanksByRating() {
        QList<MediaItem> candidates = {title("none", "movie", {}, std::nullopt), title("eight", "movie", {}, "8"),
                                       title("bad", "movie", {}, "n/a"), title("eightHalf", "movie", {}, "8.5")};
        // These make 24 candidates for 15 places: 8.5 and 8 lead, 13 of the fives fill the rest,
        // and both the missing and the unreadable rating count as 0.
        for (int i = 0; i < 20; ++i)
            candidates << title(QStringLiteral("x%1").arg(i), "movie", {}, "5");
        // With nothing saved and nothing watched there are no tastes to score against, so the
        // rating alone decides.
        const auto r = RecommendationService::recommend(candidates, {}, {}, false);
        QCOMPARE(r.items.size(), 15);
        QCOMPARE(ids(r.items).mid(0, 2), (QStringList{"eightHalf", "eight"}));
        QVERIFY(!ids(r.items).contains("none"));  // 0 ranks below all the fives
    }

    void scoringRetentionAndFilling() {
        // Tastes: a saved sci-fi series, and an anime watched half way.
        const QList<MediaItem> saved = {title("saved", "series", {"Ciencia Ficción"}, "9")};
        WatchHistoryItem watched;
        watched.mediaId = "seen";
        watched.type = "anime";
        // The spaces and capital are deliberate: genres are compared trimmed and without regard to
        // case, so this matches "acción" below.
        watched.genres = {" Acción "};
        watched.positionMillis = 30000;
        watched.durationMillis = 60000;

        const QList<MediaItem> candidates = {
            title("filler1", "movie", {"Terror"}, "4"),               // 1.6: only for filling
            title("saved", "series", {"Ciencia Ficción"}, "9"),       // excluded: in the list
            title("seen", "anime", {"Acción"}, "9"),                  // excluded: in the history
            title("action", "movie", {"acción"}, "5"),                // genre match after trim/lower
            title("kindOnly", "series", {"Romance"}, "6"),            // 0.8*2.5 + 2.4 = 4.4 > 2
            title("scifi", "movie", {"ciencia ficción", "Acción"}, "7"),
            title("filler2", "movie", {}, std::nullopt),
        };
        // "scifi" matches both favoured genres, "action" one of them, and "kindOnly" just the
        // series kind. The fillers score 1.6 and 0, below the bar of 2, and are appended after the
        // ranked ones in catalog order.
        const auto r = RecommendationService::recommend(candidates, saved, {watched}, false);
        QCOMPARE(ids(r.items), (QStringList{"scifi", "action", "kindOnly", "filler1", "filler2"}));
    }

    void fillingUsesCatalogOrderUpToFifteen() {
        const QList<MediaItem> saved = {title("s", "movie", {"Drama"}, {})};
        QList<MediaItem> candidates;
        for (int i = 0; i < 3; ++i)
            candidates << title(QStringLiteral("drama%1").arg(i), "series", {"Drama"}, "1");
        for (int i = 0; i < 20; ++i)
            candidates << title(QStringLiteral("other%1").arg(i), "series", {"Terror"}, "1");
        // The three dramas pass through the genre match despite a rating of 1. The others get only
        // 0.4 from theirs, so they serve as filling: 3 + 12 = 15, which ends at "other11". Equal
        // scores keep catalog order.
        const auto r = RecommendationService::recommend(candidates, saved, {}, false);
        QCOMPARE(r.items.size(), 15);
        QCOMPARE(ids(r.items).mid(0, 3), (QStringList{"drama0", "drama1", "drama2"}));
        for (int i = 0; i < 12; ++i)
            QCOMPARE(r.items.at(3 + i).id, QStringLiteral("other%1").arg(i));
    }

    void kidsProfilesOnlyGetAnimation() {
        ServicesFixture f;
        f.activate("k", true);
        const QList<MediaItem> candidates = {title("live", "movie", {"Drama"}, "9"),
                                             title("toon", "movie", {"Animación"}, "7"),
                                             title("ani", "anime", {"Acción"}, "6")};
        // "toon" qualifies by its genre and "ani" by its type, although its genre is action.
        // "live" is left out despite the best rating. With no tastes yet, 7 comes before 6.
        QCOMPARE(ids(await(f.recommendations->getRecommendations(candidates)).items), (QStringList{"toon", "ani"}));
        // The kids rule also holds for filling: the result stays empty instead of being topped up
        // with other titles.
        QVERIFY(await(f.recommendations->getRecommendations({title("live", "movie", {"Drama"}, "9")})).items.isEmpty());
        QVERIFY(await(f.recommendations->getRecommendations({})).items.isEmpty());
    }

    void recommendationsReadTheActiveProfilesLists() {
        ServicesFixture f;
        f.activate("p1");
        // Saved through the watch list service and never passed to the recommendations, so it can
        // affect the result only if they read the active profile's list themselves.
        await(f.watchlist->addToWatchlist(title("w", "movie", {"Terror"}, "5")));
        // "a" gets 0.4 * 9 = 3.6 from its rating and more for being a movie like "w". "t" matches
        // the genre whatever the case, but its rating adds just 0.4, so it comes second.
        const QList<MediaItem> candidates = {title("a", "movie", {"Comedia"}, "9"), title("w", "movie", {"Terror"}, "5"),
                                             title("t", "series", {"terror"}, "1")};
        // "w" is saved, so never offered; "a" rides on the favoured kind and its rating.
        QCOMPARE(ids(await(f.recommendations->getRecommendations(candidates)).items), (QStringList{"a", "t"}));
    }
};

KAVRO_TEST_MAIN(ServicesTest)
#include "tst_services.moc"
