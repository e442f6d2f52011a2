// The home page's state: the catalog load and its rules, the user's shelves, the ways out and
// back, and answers that arrive out of order.
#include "TestMain.h"
#include "CatalogPages.h"
#include "ScreenFixture.h"
#include "PagePushes.h"

#include "app/Navigator.h"
#include "presentation/screens/home/HomeScreenState.h"

#include <QCoroSignal>
#include <QSignalSpy>

#include <boost/json/parse.hpp>

#include <stdexcept>

using namespace kavro;
using namespace catalogpages;

namespace {

// The daily counters drive canResume(): 15 views with 2 used leaves 13, so this user may resume.
// The flat user object sits under "user", which is why the tests parse the whole answer and then
// take that key.
const QByteArray kRegular = R"({"authenticated":true,"user":{"first_name":"Rita","plan_type":"PRO","is_vip":false,"daily_content":15,"daily_content_count":2}})";
const QByteArray kVip = R"({"authenticated":true,"user":{"first_name":"Vera","plan_type":"ULTRA","is_vip":true,"daily_content":0,"daily_content_count":0}})";
// All 3 of 3 daily views are used and is_vip is false, so this user is turned away on resume. The
// VIP answer above has nothing left either (0 of 0), which makes is_vip the only thing that lets
// it pass.
const QByteArray kLimited = R"({"authenticated":true,"user":{"first_name":"Lia","plan_type":"DEFAULT","is_vip":false,"daily_content":3,"daily_content_count":3}})";

// One catalog entry as the service sends it.
QByteArray entry(const QString& id, const QString& title, const QString& type, const QString& genre, double rating = 0) {
    // The object is left open so that a rating can still be added before the closing brace. The
    // texts go in without JSON escaping, so callers must pass no quotes or backslashes.
    QByteArray out = QStringLiteral(R"({"_id":"%1","title":"%2","type":"%3","genres":["%4"])").arg(id, title, type, genre).toUtf8();
    // A rating of 0 leaves the field out altogether, so such an entry reaches the parser as
    // unrated rather than as rated zero.
    if (rating > 0)
        out += ",\"rating\":" + QByteArray::number(rating);
    return out + "}";
}

QByteArray array(const QList<QByteArray>& entries) { return "[" + entries.join(',') + "]"; }
QByteArray items(const QList<QByteArray>& entries) { return R"({"items":)" + array(entries) + "}"; }

// 30 movies "Película 1…30"; odd ones animated. The last is the best rated.
QList<QByteArray> thirtyMovies() {
    QList<QByteArray> out;
    // Odd numbers give m1, m3 … m29, which makes 15 animated titles and 15 dramas. Only m30
    // carries a rating, and it stands last so that a list cut at 15 cannot contain it.
    for (int i = 1; i <= 30; ++i)
        out << entry(QStringLiteral("m%1").arg(i), QStringLiteral("Película %1").arg(i), QStringLiteral("movie"),
                     i % 2 ? QStringLiteral("Animación") : QStringLiteral("Drama"), i == 30 ? 9.5 : 0);
    return out;
}

// Order is kept, so comparing the result with a list checks the sequence as well as the members.
QStringList ids(const QList<MediaItem>& list) {
    QStringList out;
    for (const MediaItem& m : list)
        out << m.id;
    return out;
}
QStringList ids(RecordListModel* model) { return ids(model->records<MediaItem>()); }

// An empty model passes too, because all_of is true for no elements. Where that matters, as in
// kidsFiltering, the count is compared as well.
bool allAnimated(RecordListModel* model) {
    const QList<MediaItem> list = model->records<MediaItem>();
    return std::all_of(list.cbegin(), list.cend(), [](const MediaItem& m) { return m.isAnimated(); });
}

// The adult profile comes first and the kids profile, when asked for, second. The ids match the
// ones setKids() activates, so a profile set by hand and one restored from the service are the
// same to the tests.
QByteArray profilesBody(bool withKids) {
    QByteArray out = R"({"profiles":[{"id":"p-adult","name":"Rita","avatar":"p_default","is_kids":false})";
    if (withKids)
        out += R"(,{"id":"p-kids","name":"Peques","avatar":"p_default","is_kids":true})";
    return out + "]}";
}

// Position 600000 of 3600000 milliseconds is 10 minutes into an hour, a half-watched title.
// saveHistory() stores the same numbers locally.
QByteArray historyEntry(const QString& mediaId, const QString& rawUrl) {
    return QStringLiteral(R"({"mediaId":"%1","title":"Visto %1","type":"movie","rawUrl":"%2","positionMillis":600000,"durationMillis":3600000,"genres":["Drama"],"updatedAt":"2026-12-01T10:00:00Z"})")
        .arg(mediaId, rawUrl)
        .toUtf8();
}

}  // namespace

// Lets a test hold the user's shelves half way, and make a catalog load end in an exception.
class Gate : public QObject {
    Q_OBJECT
public:
    // A Qt signal is not remembered: it wakes only a coroutine already waiting on it. Opening the
    // gate before the shelf read has reached its wait has no effect on that read.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

class TestHome : public HomeScreenState {
public:
    using HomeScreenState::HomeScreenState;
    bool failNextLoad = false;
    bool holdUserShelves = false;
    int userShelfReads = 0;
    // Section fetches whose answers have all arrived (the load applies or drops them right after).
    int sectionsFetched = 0;
    Gate gate;

protected:
    QCoro::Task<HomeSections> _fetchSections(bool kids, bool signedIn) override {
        const bool fail = std::exchange(failNextLoad, false);
        QPointer<TestHome> self(this);
        auto base = HomeScreenState::_fetchSections(kids, signedIn);
        HomeSections sections = co_await base;
        // A late answer may come after the test's page is gone.
        if (self)
            ++self->sectionsFetched;
        if (fail)
            throw std::runtime_error("sin conexión");
        co_return sections;
    }
    QCoro::Task<HomeUserShelves> _fetchUserShelves(QList<MediaItem> candidates, bool signedIn) override {
        ++userShelfReads;
        auto base = HomeScreenState::_fetchUserShelves(candidates, signedIn);
        HomeUserShelves shelves = co_await base;
        if (holdUserShelves) {
            auto opened = qCoro(&gate, &Gate::opened);
            co_await opened;
        }
        co_return shelves;
    }
};

// A home page against a scripted service: hero "h1" (animated) and "h2"; top 10 "t1" (animated),
// "t2" and "m2"; 30 movies; series "s1" (animated) and "s2"; anime "a1", "a2" and a stray
// non-animated movie "x1" in the anime list. Signed out unless a user is set.
struct Home {
    // Declaration order matters. The fixture comes first because the catalog is built on its
    // server and the state uses its services; members are destroyed in reverse, so both go before
    // the fixture does.
    ScreenFixture f;
    Catalog catalog{f.server()};
    TestHome state;
    QByteArray user;           // /api/auth/check's answer; empty: 401
    QByteArray profiles;       // /api/user/profiles's answer; empty: none
    QByteArray kidsHistory;    // the kids profile's server history

    Home() {
        // The handler captures this and reads user, profiles and kidsHistory at each request. A
        // test can therefore change the service's answer half way by assigning a field, and a Home
        // must stay where it was built.
        catalog.answer = [this](const RecordedRequest& r) {
            const QByteArray path = r.path();
            if (path == "/api/hero")
                return ScriptedResponse::json(array({entry("h1", "Héroe Animado", "movie", "Animación"),
                                                     entry("h2", "Héroe Real", "movie", "Drama")}));
            if (path == "/api/top10")
                return ScriptedResponse::json(array({entry("t1", "Top Animado", "movie", "Animación"),
                                                     entry("t2", "Top Real", "movie", "Drama"),
                                                     entry("m2", "Película 2 (top)", "movie", "Drama")}));
            // Only the type is looked at here; genre, page and the kids flag do not change the
            // answer. Kids requests get the full mixed lists, so filtered shelves can only come
            // from the state's own rules. A type other than movie or series gets the anime list.
            if (path == "/api/contents") {
                const QString type = r.query().queryItemValue(QStringLiteral("type"));
                if (type == u"movie")
                    return ScriptedResponse::json(items(thirtyMovies()));
                if (type == u"series")
                    return ScriptedResponse::json(items({entry("s1", "Serie Animada", "series", "Animación"),
                                                         entry("s2", "Serie Real", "series", "Drama")}));
                return ScriptedResponse::json(items({entry("a1", "Anime Uno", "anime", "Acción"),
                                                     entry("a2", "Anime Dos", "anime", "Drama"),
                                                     entry("x1", "Suelta Real", "movie", "Drama")}));
            }
            if (path == "/api/auth/check")
                return user.isEmpty() ? ScriptedResponse::json(R"({"authenticated":false})", 401) : ScriptedResponse::json(user);
            if (path == "/api/user/profiles" && !profiles.isEmpty())
                return ScriptedResponse::json(profiles);
            // Only GET matches, so a write to this history falls through to the 404 below, as does
            // a read while kidsHistory is empty.
            if (path == "/api/user/profiles/p-kids/history" && r.method == "GET" && !kidsHistory.isEmpty())
                return ScriptedResponse::json(R"({"history":[)" + kidsHistory + "]}");
            // Whatever is not scripted above answers 404, so a request a test did not expect meets
            // a failure instead of data made up for it.
            return ScriptedResponse::json("{}", 404);
        };
        state.setServices(f.services());
    }

    // The service's answer is set before the token is saved, so anything that reacts to the new
    // token already meets the right user. No login page or login request is involved. An await
    // that gives no value counts as failure.
    bool signIn(const QByteArray& answer) {
        user = answer;
        return ScreenFixture::await(f.api().saveToken(QStringLiteral("tok-home"))).value_or(false);
    }
    // Activates a profile directly, without asking the service for its profiles. Before start() it
    // decides what the first load asks for; afterwards it counts as a profile change and reloads
    // the catalog.
    bool setKids(bool kids) {
        return ScreenFixture::finish(f.profiles().setActiveProfile(
            std::make_shared<const AccountProfile>(profile(kids ? QStringLiteral("p-kids") : QStringLiteral("p-adult"), kids))));
    }
    bool saveHistory(const QString& mediaId, const QString& rawUrl) {
        return ScreenFixture::finish(f.history().saveProgress(mediaId, QStringLiteral("Visto ") + mediaId, QStringLiteral("movie"),
                                                              std::nullopt, std::nullopt, std::nullopt, rawUrl, 600000,
                                                              3600000, {QStringLiteral("Drama")}));
    }
    // Started, and its first catalog load shown.
    bool started() {
        state.start();
        // The state reports loading even before start(), as guestSeesThePublicShelves checks, so
        // this wait cannot end before the first load has. It returns false if that takes more than
        // 8 seconds.
        return QTest::qWaitFor([this] { return !state.isLoading(); }, 8000);
    }
    // The request for the first page of movies stands for one whole catalog load. Adult and kids
    // loads are counted apart, so a count for one is not raised by the other.
    int catalogLoads(bool kids = false) const {
        return catalog.countAsked(QStringLiteral("contents type=movie genre= page=1 kids=%1").arg(kids ? 1 : 0));
    }
};

class HomeScreenTest : public QObject {
    Q_OBJECT

    using Pushes = PagePushes;

    // The pages it pushed close before the home page and its services go.
    static void popAll() {
        // Events are processed after each pop so that a coroutine waiting for that page to close
        // can go on while the home state still exists. Tests call this as their last step, before
        // the local Home is destroyed.
        while (Navigator::instance()->canPop()) {
            Navigator::instance()->pop();
            QCoreApplication::processEvents();
        }
    }

private Q_SLOTS:
    // The Navigator is one instance shared by the whole run, so the root page is set once and the
    // tests push on top of it.
    void initTestCase() { Navigator::instance()->setRootPage(QUrl(QStringLiteral("qrc:/Kavro/app/BlankPage.qml"))); }
    // A failed check returns from the test at once and skips its popAll(). This removes the pages
    // left behind, so the next test starts again from the root. By now the test's Home is gone.
    void cleanup() {
        while (Navigator::instance()->canPop())
            Navigator::instance()->pop();
    }

    // ---- Rules ----

    void layout_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<qreal>("logo");
        QTest::addColumn<qreal>("fallbackLogo");
        QTest::addColumn<qreal>("shelfGap");
        QTest::addColumn<qreal>("endGap");
        // The rows meet at the switch point: 719 is still narrow and 720 is already wide, so the
        // limit itself belongs to the wide layout. The narrow layout ends with 96 instead of 32
        // because the bottom bar covers that space.
        QTest::newRow("700: narrow, room for the bottom bar") << 700.0 << true << 200.0 << 80.0 << 8.0 << 96.0;
        QTest::newRow("719: still narrow") << 719.0 << true << 200.0 << 80.0 << 8.0 << 96.0;
        QTest::newRow("720: wide") << 720.0 << false << 260.0 << 100.0 << 16.0 << 32.0;
        QTest::newRow("1280") << 1280.0 << false << 260.0 << 100.0 << 16.0 << 32.0;
    }
    void layout() {
        QFETCH(qreal, width);
        QFETCH(bool, narrow);
        QFETCH(qreal, logo);
        QFETCH(qreal, fallbackLogo);
        QFETCH(qreal, shelfGap);
        QFETCH(qreal, endGap);
        const HomeLayout l = HomeScreenState::layoutFor(width);
        QCOMPARE(l.narrow, narrow);
        QCOMPARE(l.logoSize, logo);
        QCOMPARE(l.fallbackLogoSize, fallbackLogo);
        QCOMPARE(l.shelfGap, shelfGap);
        QCOMPARE(l.endGap, endGap);
    }

    void shelfTitles_data() {
        QTest::addColumn<bool>("kids");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("adult") << false
            << QStringList{"Para Ti", "Top 10 en KAVRO", "Películas", "Series", "Anime"};
        // "Anime" keeps its name in kids mode because that shelf is not filtered; kidsFiltering
        // shows it with its non-animated title still there.
        QTest::newRow("kids") << true
            << QStringList{"Para Ti (Animación)", "Top 10 Infantil y Animación", "Películas Animadas", "Series Animadas", "Anime"};
    }
    void shelfTitles() {
        QFETCH(bool, kids);
        QFETCH(QStringList, titles);
        const HomeShelfTitles t = HomeScreenState::titlesFor(kids);
        // The extra parentheses are needed: without them the preprocessor would split the braced
        // list at its commas and see too many macro arguments.
        QCOMPARE((QStringList{t.forYou, t.top10, t.movies, t.series, t.anime}), titles);
    }

    void body_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("body");
        // The tab is decided first. Loading and failure change the body only on tab 0; the catalog
        // and plans tabs show their own body whatever the home load is doing.
        QTest::newRow("home, loading: logo") << 0 << true << false << int(HomeScreenState::LogoBody);
        QTest::newRow("home, failed: error") << 0 << false << true << int(HomeScreenState::ErrorBody);
        QTest::newRow("home, loaded") << 0 << false << false << int(HomeScreenState::HomeBody);
        QTest::newRow("movies while loading") << 1 << true << false << int(HomeScreenState::CatalogBody);
        QTest::newRow("anime after a failure") << 3 << false << true << int(HomeScreenState::CatalogBody);
        QTest::newRow("plans while loading") << 4 << true << false << int(HomeScreenState::PlansBody);
    }
    void body() {
        QFETCH(int, tab);
        QFETCH(bool, loading);
        QFETCH(bool, failed);
        QFETCH(int, body);
        QCOMPARE(int(HomeScreenState::bodyFor(tab, loading, failed)), body);
    }

    void candidates_data() {
        QTest::addColumn<QList<QList<MediaItem>>>("lists");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("titles");
        const auto m = [](const char* id, const char* title) {
            return MediaItem::fromJson(boost::json::parse(QStringLiteral(R"({"_id":"%1","title":"%2"})").arg(id, title).toStdString()).as_object());
        };
        // After the first list the result is a, b "B top". The second list appends c and then
        // meets b again, which replaces the record in place without moving it: a, b "B movie", c.
        QTest::newRow("one title in two lists, once, at its first place, the later record")
            << QList<QList<MediaItem>>{{m("a", "A"), m("b", "B top")}, {m("c", "C"), m("b", "B movie")}}
            << QStringList{"a", "b", "c"} << QStringList{"A", "B movie", "C"};
        // Two entries here share the empty id. If it were treated like any other key, they would
        // merge into one candidate that cannot be opened or told apart.
        QTest::newRow("titles without an id are left out")
            << QList<QList<MediaItem>>{{m("", "Sin id"), m("a", "A")}, {m("", "Otro")}}
            << QStringList{"a"} << QStringList{"A"};
        QTest::newRow("order of the lists, then within each")
            << QList<QList<MediaItem>>{{m("h", "H")}, {}, {m("m1", "M1"), m("m2", "M2")}, {m("s", "S")}}
            << QStringList{"h", "m1", "m2", "s"} << QStringList{"H", "M1", "M2", "S"};
    }
    void candidates() {
        QFETCH(QList<QList<MediaItem>>, lists);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, titles);
        const QList<MediaItem> out = HomeScreenState::recommendationCandidates(lists);
        // The ids show the order and the absence of duplicates; the titles show which of two
        // records with the same id was kept. Neither check is enough alone.
        QCOMPARE(ids(out), expected);
        // The qualified name is required because the fetched local variable titles hides the
        // function.
        QCOMPARE(catalogpages::titles(out), titles);
    }

    void resumeRules_data() {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("allowed");
        // An empty array means no user could be read, which the test turns into an unset optional.
        // That is let through, unlike a user who was read and has no views left.
        QTest::newRow("no user read: the player decides") << QByteArray() << true;
        QTest::newRow("views left") << kRegular << true;
        QTest::newRow("VIP without an allowance") << kVip << true;
        QTest::newRow("limited, all views used") << kLimited << false;
    }
    void resumeRules() {
        QFETCH(QByteArray, user);
        QFETCH(bool, allowed);
        std::optional<UserProfile> profile;
        if (!user.isEmpty())
            profile = UserProfile::fromJson(boost::json::parse(user.toStdString()).as_object().at("user").as_object());
        QCOMPARE(HomeScreenState::canResume(profile), allowed);
    }

    void resumeInputs_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("imageUrl");
        // In JSON, \/ is an escaped slash, so the parsed addresses contain plain slashes as in the
        // expected column.
        QTest::newRow("banner first") << QByteArray(R"({"bannerUrl":"https:\/\/i.invalid/b.jpg","imageUrl":"https:\/\/i.invalid/p.jpg"})")
                                      << "https://i.invalid/b.jpg";
        QTest::newRow("poster without a banner") << QByteArray(R"({"imageUrl":"https:\/\/i.invalid/p.jpg"})") << "https://i.invalid/p.jpg";
        // An empty banner counts as a missing one, so the poster is used instead of an empty image
        // address.
        QTest::newRow("empty banner") << QByteArray(R"({"bannerUrl":"","imageUrl":"https:\/\/i.invalid/p.jpg"})") << "https://i.invalid/p.jpg";
    }
    void resumeInputs() {
        QFETCH(QByteArray, json);
        QFETCH(QString, imageUrl);
        // Each row supplies only the images; the fields added below are the same for all rows, so
        // the image address is the only value that varies.
        boost::json::object o = boost::json::parse(json.toStdString()).as_object();
        o["mediaId"] = "ser-1";
        o["title"] = "Calle";
        o["type"] = "series";
        o["episodeTitle"] = "Episodio 3";
        o["rawUrl"] = "https://cdn.invalid/s/3";
        o["positionMillis"] = 754000;
        o["durationMillis"] = 2520000;
        o["genres"] = boost::json::array{"Drama", "Crimen"};
        const QVariantMap in = HomeScreenState::resumeInputs(WatchHistoryItem::fromJson(o));
        QCOMPARE(in.value("title").toString(), QStringLiteral("Calle"));
        QCOMPARE(in.value("detailLine").toString(), QStringLiteral("Episodio 3"));
        QCOMPARE(in.value("streamUrl").toString(), QStringLiteral("https://cdn.invalid/s/3"));
        QCOMPARE(in.value("imageUrl").toString(), imageUrl);
        QCOMPARE(in.value("mediaId").toString(), QStringLiteral("ser-1"));
        QCOMPARE(in.value("mediaType").toString(), QStringLiteral("series"));
        QCOMPARE(in.value("startPositionMillis").toDouble(), 754000.0);
        QCOMPARE(in.value("genres").toStringList(), (QStringList{"Drama", "Crimen"}));
        // contains() tells an absent key from one with an empty value. A history entry knows
        // nothing of its neighbours, so the player must get no next or previous episode from it.
        QVERIFY(!in.contains("nextEpisodeTitle"));
        QVERIFY(!in.contains("nextEpisodeAction"));
        QVERIFY(!in.contains("previousEpisodeAction"));
    }

    // ---- Loads ----

    // A guest: the public shelves, 15 titles a kind, no user shelves even with a local history.
    void guestSeesThePublicShelves() {
        Home h;
        QVERIFY(h.f.ok());
        // Saved before the start so that the empty shelf checked later comes from the guest rule
        // and not from a lack of history.
        QVERIFY(h.saveHistory(QStringLiteral("m3"), QStringLiteral("https://cdn.invalid/m3")));
        QVERIFY(h.state.isLoading());
        QVERIFY(!h.state.showsTopBar());
        QCOMPARE(h.state.body(), HomeScreenState::LogoBody);
        QVERIFY(h.started());
        QVERIFY(!h.state.isSignedIn());
        QCOMPARE(ids(h.state.heroItems()), (QStringList{"h1", "h2"}));
        QCOMPARE(ids(h.state.top10Items()), (QStringList{"t1", "t2", "m2"}));
        QCOMPARE(h.state.movies()->count(), 15);
        QCOMPARE(ids(h.state.movies()).first(), QStringLiteral("m1"));
        QCOMPARE(ids(h.state.movies()).last(), QStringLiteral("m15"));
        QCOMPARE(ids(h.state.series()), (QStringList{"s1", "s2"}));
        // All three titles stay, including the stray movie x1: the anime shelf follows the list it
        // came from, not each title's type.
        QCOMPARE(h.state.anime()->count(), 3);
        QVERIFY(h.state.continueWatching()->isEmpty());
        QVERIFY(h.state.recommendations()->isEmpty());
        QVERIFY(!h.state.showsForYou());
        QCOMPARE(h.state.body(), HomeScreenState::HomeBody);
        QVERIFY(h.state.showsTopBar());
        QCOMPARE(h.catalogLoads(), 1);
        QCOMPARE(h.catalog.countAsked(QStringLiteral("user/profiles")), 0);
        // Nothing asked with the kids flag.
        QCOMPARE(h.catalog.countAsked(QStringLiteral("contents type=movie genre= page=1 kids=1")), 0);
    }

    // Signed in: "Para Ti" is computed from all 30 movies (the best rated one is the 30th, not
    // on the shelf) and offers a title of two lists once; "Continuar viendo" shows the profile's
    // history; the restored profile does not load the catalog again.
    void signedInStartUp() {
        Home h;
        QVERIFY(h.signIn(kRegular));
        h.profiles = profilesBody(false);
        QVERIFY(h.started());
        QVERIFY(h.state.isSignedIn());
        QCOMPARE(h.f.profiles().activeProfileId().value_or(QString()), QStringLiteral("p-adult"));
        // m30 is missing from the shelf yet comes first in "Para Ti" below. That holds only if the
        // candidates are taken from the full list before the shelf is cut to 15.
        QVERIFY(!ids(h.state.movies()).contains("m30"));
        const QStringList forYou = ids(h.state.recommendations());
        QCOMPARE(forYou.size(), HomeScreenState::kShelfCap);
        QCOMPARE(forYou.first(), QStringLiteral("m30"));
        // m2 comes both from the top 10 and from the movies, so without merging by id it could be
        // offered twice.
        QCOMPARE(forYou.count("m2"), 1);
        QVERIFY(h.state.showsForYou());
        QCOMPARE(h.catalogLoads(), 1);
        // History saved for the restored profile shows on return from the player.
        QVERIFY(h.saveHistory(QStringLiteral("m4"), QStringLiteral("https://cdn.invalid/m4")));
        // Runs the same refresh as a return from the player, without opening one. It reads the
        // user and the user's shelves again.
        QVERIFY(ScreenFixture::finish(h.state._refreshUserData()));
        QCOMPARE(h.state.continueWatching()->count(), 1);
    }

    // Kids mode: hero, top 10, movies and series keep only animated titles; anime is shown as
    // the service sent it; every request carries the kids flag.
    void kidsFiltering() {
        Home h;
        // Set before the start, so the first load is already a kids load. Set afterwards, it would
        // be a profile change, and the single load expected below would not hold.
        QVERIFY(h.setKids(true));
        QVERIFY(h.started());
        QVERIFY(h.state.isKids());
        QCOMPARE(ids(h.state.heroItems()), (QStringList{"h1"}));
        QCOMPARE(ids(h.state.top10Items()), (QStringList{"t1"}));
        QCOMPARE(ids(h.state.series()), (QStringList{"s1"}));
        // Filtering has to come before the cut to 15. Cutting first would leave m1 to m15, of
        // which only the 8 odd ones are animated, and the count below would be 8.
        QVERIFY(allAnimated(h.state.movies()));
        QCOMPARE(h.state.movies()->count(), 15);  // 15 animated among the 30
        QCOMPARE(ids(h.state.anime()), (QStringList{"a1", "a2", "x1"}));
        QCOMPARE(h.state.titles().movies, QStringLiteral("Películas Animadas"));
        QCOMPARE(h.catalogLoads(true), 1);
        QCOMPARE(h.catalogLoads(false), 0);
        // The counts above look only at the movie requests. This loop covers the hero, the top 10
        // and the other content types too, where a missing flag would go unnoticed.
        for (const RecordedRequest& r : h.f.server().requests())
            if (r.path() == "/api/hero" || r.path() == "/api/top10" || r.path() == "/api/contents")
                QCOMPARE(r.query().queryItemValue("kids"), QStringLiteral("true"));
    }

    // Only the newest load applies lists, loading and error: a pull-to-refresh on the adult
    // profile answering after (or before) the loads of a newly chosen kids profile changes
    // nothing. With `olderFails` the older load ends in an error instead.
    void newestLoadWins_data() {
        QTest::addColumn<bool>("olderFirst");
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older answers last") << false << false;
        QTest::newRow("older answers first") << true << false;
        QTest::newRow("older fails last") << false << true;
    }
    void newestLoadWins() {
        QFETCH(bool, olderFirst);
        QFETCH(bool, olderFails);
        Home h;
        QVERIFY(h.started());
        const QString adult = QStringLiteral("contents type=movie genre= page=1 kids=0");
        const QString kids = QStringLiteral("contents type=movie genre= page=1 kids=1");
        h.catalog.held = {adult, kids};
        h.state.failNextLoad = olderFails;
        QVERIFY(h.state.releasePull(HomeScreenState::kPullToRefresh));
        QVERIFY(h.state.isLoading());
        QVERIFY(h.f.server().waitForRequests(h.f.server().requestCount() + 1));
        QTRY_COMPARE(h.catalog.countAsked(adult), 2);
        QVERIFY(h.setKids(true));
        // Both of the profile change's loads (at once, and after the syncs) ask for kids titles.
        QTRY_COMPARE(h.catalog.countAsked(kids), 2);
        if (olderFirst) {
            const int fetched = h.state.sectionsFetched;
            QVERIFY(h.catalog.release(adult));
            // The older load has its answers: they change nothing.
            QTRY_COMPARE(h.state.sectionsFetched, fetched + 1);
            QCoreApplication::processEvents();
            QVERIFY(h.state.isLoading());
        }
        QVERIFY(h.catalog.release(kids));
        QVERIFY(h.catalog.release(kids));
        QTRY_VERIFY(!h.state.isLoading());
        if (!olderFirst)
            QVERIFY(h.catalog.release(adult));
        QTRY_COMPARE(h.f.server().heldCount(), 0);
        QCoreApplication::processEvents();
        QVERIFY(allAnimated(h.state.movies()));
        QVERIFY(allAnimated(h.state.heroItems()));
        QVERIFY(!h.state.isLoading());
        QVERIFY(!h.state.hasError());
    }

    // A load that ends in an error shows the error with its text; the lists keep what they
    // had; "Reintentar" loads again and clears it.
    void errorViewAndRetry() {
        Home h;
        QVERIFY(h.started());
        const QStringList before = ids(h.state.movies());
        h.state.failNextLoad = true;
        QSignalSpy loading(&h.state, &HomeScreenState::loadingChanged);
        h.state.reload();
        QTRY_VERIFY(h.state.hasError());
        QVERIFY(!h.state.isLoading());
        // The text shown is fixed: the exception's own "sin conexión" does not reach the user.
        QCOMPARE(h.state.error(), QStringLiteral("Error al conectar con los servicios de KAVRO"));
        QCOMPARE(h.state.body(), HomeScreenState::ErrorBody);
        QCOMPARE(ids(h.state.movies()), before);
        h.state.reload();
        // Checked right after the call, without waiting: reload() turns loading on and drops the
        // old error before any answer arrives.
        QVERIFY(h.state.isLoading());
        QVERIFY(!h.state.hasError());
        QTRY_VERIFY(!h.state.isLoading());
        QVERIFY(!h.state.hasError());
        QCOMPARE(h.state.body(), HomeScreenState::HomeBody);
        // A short pull does nothing.
        QVERIFY(!h.state.releasePull(HomeScreenState::kPullToRefresh - 1));
        QVERIFY(!h.state.isLoading());
    }

    // A profile change reloads at once and again after both syncs.
    void profileChangeLoadsTwice() {
        Home h;
        QVERIFY(h.started());
        QVERIFY(h.setKids(true));
        // Only kids requests are counted, so the adult load of the start is not among the two.
        QTRY_COMPARE(h.catalogLoads(true), 2);
        QTRY_VERIFY(!h.state.isLoading());
        QVERIFY(h.state.isKids());
        QVERIFY(allAnimated(h.state.movies()));
    }

    // User shelves read for one profile are dropped when another became active meanwhile.
    void userShelvesOfAnotherProfileDropped() {
        Home h;
        QVERIFY(h.signIn(kRegular));
        h.profiles = profilesBody(true);
        QVERIFY(h.started());
        // Gives the adult something to show. If the adult's shelves were applied after the change,
        // m3 would turn up under the kids profile.
        QVERIFY(h.saveHistory(QStringLiteral("m3"), QStringLiteral("https://cdn.invalid/m3")));  // adult's history
        h.state.holdUserShelves = true;
        auto refresh = h.state._refreshUserData();
        QTRY_COMPARE(h.state.userShelfReads, 1);
        h.state.holdUserShelves = false;
        QVERIFY(h.setKids(true));
        QTRY_VERIFY(!h.state.isLoading());
        h.state.gate.open();
        QVERIFY(ScreenFixture::finish(std::move(refresh)));
        QVERIFY(h.state.continueWatching()->isEmpty());  // the kids profile has none
    }

    // ---- Ways out and back ----

    void searchAndDetail() {
        Home h;
        QVERIFY(h.started());
        // The recorder must exist before the page opens, since it notes only the pushes made from
        // then on.
        Pushes pushes;
        h.state.openSearch();
        QCOMPARE(pushes.count(Navigator::Page::Search), 1);
        // The search page gets its behaviour as an action from the home state. Invoking it with an
        // item does what a tap on a result would do, with no page shown.
        const PageAction chosen = pushes.last().value("itemTapAction").value<PageAction>();
        QVERIFY(chosen.isSet());
        const MediaItem item = h.state.movies()->recordAt<MediaItem>(0);
        chosen.invoke(QVariant::fromValue(item));
        QTRY_COMPARE(pushes.count(Navigator::Page::Detail), 1);
        QCOMPARE(pushes.last().value("item").value<MediaItem>(), item);
        // The detail page's "sign in first" opens the login page from here.
        pushes.last().value("loginRequiredAction").value<PageAction>().invoke();
        QTRY_COMPARE(pushes.count(Navigator::Page::Login), 1);
        popAll();
    }

    // "Ver todo" and the bars select sections; catalog and plans are made when first shown.
    void tabs() {
        Home h;
        QVERIFY(h.started());
        QVERIFY(!h.state.catalogOpened());
        h.state.selectTab(2);
        QCOMPARE(h.state.body(), HomeScreenState::CatalogBody);
        QCOMPARE(h.state.catalogType(), QStringLiteral("series"));
        QCOMPARE(h.state.catalogTitle(), QStringLiteral("Series"));
        QVERIFY(h.state.catalogOpened());
        h.state.selectTab(3);
        QCOMPARE(h.state.catalogType(), QStringLiteral("anime"));
        h.state.selectTab(1);
        QCOMPARE(h.state.catalogTitle(), QStringLiteral("Películas"));
        QVERIFY(!h.state.plansOpened());
        h.state.selectTab(4);
        QCOMPARE(h.state.body(), HomeScreenState::PlansBody);
        QVERIFY(h.state.plansOpened());
        // There is no section 7, so the call is ignored and the plans tab selected before it
        // stays.
        h.state.selectTab(7);
        QCOMPARE(h.state.selectedTab(), 4);
        h.state.selectTab(0);
        QCOMPARE(h.state.body(), HomeScreenState::HomeBody);
    }

    // Signing in from the bar restores the account's profiles (the remembered kids profile
    // applies) and syncs its lists: the catalog is asked again for kids titles and the kids
    // profile's server history shows.
    void signInRestoresProfiles() {
        Home h;
        QVERIFY(h.started());
        // Written after the first load, so the start could not use it. The id is picked up when
        // the sign-in below restores the profiles.
        QVERIFY(ScreenFixture::await(h.f.preferences().setString(QStringLiteral("kavro_active_profile_id"), QStringLiteral("p-kids"))).value_or(false));
        Pushes pushes;
        // The task is kept, not awaited: it stops while the login page is open and goes on when
        // that page is popped. The page is already pushed when the call returns.
        auto login = h.state._openLogin();
        QCOMPARE(pushes.count(Navigator::Page::Login), 1);
        QVERIFY(h.signIn(kRegular));
        h.profiles = profilesBody(true);
        h.kidsHistory = historyEntry(QStringLiteral("s1"), QStringLiteral("https://cdn.invalid/s1"));
        const UserProfile user = UserProfile::fromJson(boost::json::parse(kRegular.toStdString()).as_object().at("user").as_object());
        // The popped value is the login page's result. Token, profiles and history are all in
        // place before it, because the waiting task starts to use them as soon as it gets the
        // user.
        Navigator::instance()->pop(QVariant::fromValue(user));
        QVERIFY(ScreenFixture::finish(std::move(login), 8000));
        QVERIFY(h.state.isSignedIn());
        QVERIFY(h.state.isKids());
        // One load, not the two of an ordinary profile change: restoring the profile as part of a
        // sign-in asks for the catalog once.
        QCOMPARE(h.catalogLoads(true), 1);
        QVERIFY(allAnimated(h.state.movies()));
        QCOMPARE(h.state.continueWatching()->count(), 1);
        QCOMPARE(h.state.continueWatching()->recordAt<WatchHistoryItem>(0).mediaId, QStringLiteral("s1"));
    }

    // Back from the profile page the user is read again before the user's shelves: after a
    // sign-out there the guest never sees "Continuar viendo" or "Para Ti".
    void profilePageReturnAwaitsTheUser() {
        Home h;
        QVERIFY(h.signIn(kRegular));
        QVERIFY(h.saveHistory(QStringLiteral("m3"), QStringLiteral("https://cdn.invalid/m3")));
        QVERIFY(h.started());
        QCOMPARE(h.state.continueWatching()->count(), 1);
        QVERIFY(h.state.showsForYou());
        Pushes pushes;
        auto profilePage = h.state._openProfile();
        QCOMPARE(pushes.count(Navigator::Page::Profile), 1);
        // The session ended there (the service no longer knows the token); its answer is held.
        h.user.clear();
        h.catalog.held = {QStringLiteral("auth/check")};
        const int reads = h.state.userShelfReads;
        Navigator::instance()->pop();
        QTRY_COMPARE(h.f.server().heldCount(), 1);
        QCOMPARE(h.state.userShelfReads, reads);  // nothing read before the user is known
        QVERIFY(h.catalog.release(QStringLiteral("auth/check")));
        QVERIFY(ScreenFixture::finish(std::move(profilePage)));
        QVERIFY(!h.state.isSignedIn());
        QVERIFY(h.state.continueWatching()->isEmpty());
        QVERIFY(!h.state.showsForYou());
        // The shelves are read once even for a guest. That read is what empties the history and
        // "Para Ti" left over from the signed-in user.
        QCOMPARE(h.state.userShelfReads, reads + 1);
    }

    void pickerFromTheKidsBanner() {
        Home h;
        QVERIFY(h.started());
        Pushes pushes;
        // Called as a guest: the picker opens without a token or a login page first.
        h.state.openProfilePicker();
        QCOMPARE(pushes.count(Navigator::Page::ProfilePicker), 1);
        popAll();
    }

    // ---- "Continuar viendo" ----

    // Resuming: without a token the login page (no user asked for); with no views left the
    // plans page as a page; otherwise the player with the entry.
    void resumeDecisions_data() {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("token");
        QTest::addColumn<int>("page");
        QTest::newRow("no token: login") << QByteArray() << false << int(Navigator::Page::Login);
        QTest::newRow("limited, no views left: plans") << kLimited << true << int(Navigator::Page::Plans);
        QTest::newRow("views left: player") << kRegular << true << int(Navigator::Page::Player);
        QTest::newRow("VIP: player") << kVip << true << int(Navigator::Page::Player);
    }
    void resumeDecisions() {
        QFETCH(QByteArray, user);
        QFETCH(bool, token);
        QFETCH(int, page);
        Home h;
        if (token)
            QVERIFY(h.signIn(user));
        QVERIFY(h.saveHistory(QStringLiteral("m3"), QStringLiteral("https://cdn.invalid/m3")));
        QVERIFY(h.started());
        WatchHistoryItem entry;
        entry.mediaId = QStringLiteral("m3");
        entry.rawUrl = QStringLiteral("https://cdn.invalid/m3");
        // The start may have asked for the user already, so only the difference after resume()
        // counts.
        const int checksBefore = h.catalog.countAsked(QStringLiteral("auth/check"));
        Pushes pushes;
        h.state.resume(entry);
        QTRY_COMPARE(pushes.spy.size(), 1);
        // The second argument of the recorded signal is the page's address. Comparing it, with
        // exactly one push recorded, also rules out a second page opened on the way.
        QCOMPARE(pushes.spy.last().at(1).toUrl(), Navigator::pageUrl(Navigator::Page(page)));
        if (!token)
            QCOMPARE(h.catalog.countAsked(QStringLiteral("auth/check")), checksBefore);
        // The plans also exist as a tab of the home page. Here they are pushed on top of it, so
        // the page has to be told that it is not embedded.
        if (Navigator::Page(page) == Navigator::Page::Plans)
            QCOMPARE(pushes.last().value("embedded"), QVariant(false));
        if (Navigator::Page(page) == Navigator::Page::Player)
            QCOMPARE(pushes.last().value("streamUrl").toString(), entry.rawUrl);
        popAll();
    }

    // One player: a second card pressed while the first is being checked starts nothing; once
    // the player closed, the user and the shelves are read again and a card plays again.
    void onePlayer() {
        Home h;
        QVERIFY(h.signIn(kRegular));
        QVERIFY(h.started());
        WatchHistoryItem first;
        first.rawUrl = QStringLiteral("https://cdn.invalid/m3");
        WatchHistoryItem second;
        second.rawUrl = QStringLiteral("https://cdn.invalid/m4");
        h.catalog.held = {QStringLiteral("auth/check")};
        Pushes pushes;
        h.state.resume(first);
        QTRY_COMPARE(h.f.server().heldCount(), 1);
        QVERIFY(h.state.isResuming());
        // Both presses fall while the first check is still open, one on another card and one on
        // the same card. Neither may be queued, or a second player would open after the first.
        h.state.resume(second);
        h.state.resume(first);
        // Cleared before the release so that later checks, such as the one after the player
        // closes, are answered at once instead of being held too.
        h.catalog.held.clear();
        QVERIFY(h.catalog.release(QStringLiteral("auth/check")));
        QTRY_COMPARE(pushes.count(Navigator::Page::Player), 1);
        QCOMPARE(pushes.last().value("streamUrl").toString(), first.rawUrl);
        // The block lasts beyond the check: while the player is open, another card is still
        // ignored.
        h.state.resume(second);
        QTest::qWait(50);
        QCOMPARE(pushes.count(Navigator::Page::Player), 1);
        const int reads = h.state.userShelfReads;
        Navigator::instance()->pop();
        // This read shows that the return from the player has been handled. Only then is the state
        // free to resume again.
        QTRY_COMPARE(h.state.userShelfReads, reads + 1);
        QVERIFY(!h.state.isResuming());
        h.state.resume(second);
        QTRY_COMPARE(pushes.count(Navigator::Page::Player), 2);
        popAll();
    }

    // Removing the last entry empties the shelf.
    void removingTheLastEntry() {
        Home h;
        QVERIFY(h.signIn(kRegular));
        QVERIFY(h.saveHistory(QStringLiteral("m3"), QStringLiteral("https://cdn.invalid/m3")));
        QVERIFY(h.started());
        QCOMPARE(h.state.continueWatching()->count(), 1);
        // Entries are removed by their stream address, not by the media id.
        QVERIFY(ScreenFixture::finish(h.state._removeFromHistory(QStringLiteral("https://cdn.invalid/m3"))));
        QVERIFY(h.state.continueWatching()->isEmpty());
    }

    // A closed page takes no late answer.
    void closedPageTakesNothing() {
        Home h;
        h.catalog.held = {QStringLiteral("contents type=movie genre= page=1 kids=0")};
        h.state.start();
        QTRY_COMPARE(h.f.server().heldCount(), 1);
        h.state.close();
        const int fetched = h.state.sectionsFetched;
        QVERIFY(h.catalog.release(QStringLiteral("contents type=movie genre= page=1 kids=0")));
        // The answers have all arrived: the closed page took none of them.
        QTRY_COMPARE(h.state.sectionsFetched, fetched + 1);
        QCoreApplication::processEvents();
        QVERIFY(h.state.movies()->isEmpty());
    }
};

// Gate and HomeScreenTest declare Q_OBJECT in this source file, so their generated meta-object
// code has to be included at its end; without it the program would not link.
KAVRO_TEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
