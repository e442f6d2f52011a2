/*
 * Drives the detail page's state object through its public calls while a scripted HTTP server
 * plays the service. Canned JSON becomes a media item, a page is built on the fixture's services,
 * and the tests then compare its rows, selection and flags, or the pages pushed on the Navigator.
 * Race tests hold an answer back, act on the page while the request is out, then release it and
 * check what the late answer changed. The Navigator is one shared instance, so whatever a test
 * pushes has to be popped before the next one begins.
 */
#include "TestMain.h"
#include "ScreenFixture.h"
#include "PagePushes.h"

#include "app/Navigator.h"
#include "presentation/screens/detail/DetailScreenState.h"

#include <QSignalSpy>

#include <boost/json/parse.hpp>

using namespace kavro;

namespace {

// The allowance and the count are both 0, which for an ordinary user already means the limit is
// reached (see planLimit_data). Playback with this user therefore depends on is_vip alone.
const QByteArray kVip = R"({"authenticated":true,"user":{"first_name":"Vera","plan_type":"ULTRA","is_vip":true,"daily_content":0,"daily_content_count":0}})";
// Three of three views used: the smallest count that reaches this limit. The numbers and the plan
// name come back in the text that noViewsLeftShowsThePlanLimitDialog expects.
const QByteArray kLimited = R"({"authenticated":true,"user":{"first_name":"Lia","plan_type":"DEFAULT","is_vip":false,"daily_content":3,"daily_content_count":3}})";

// Malformed text makes boost::json::parse throw, so a typo in a fixture shows up as an exception
// and not as an empty item.
MediaItem itemFrom(const char* json) { return MediaItem::fromJson(boost::json::parse(json).as_object()); }

// A movie in three parts.
MediaItem movie() {
    // The adjacent raw strings join into one JSON text, so the first has to end with its comma.
    // The parts are bare URLs without titles; the "Parte 1" to "Parte 3" that the tests expect are
    // made by the page.
    return itemFrom(R"({"_id":"mov-1","title":"El Faro","type":"movie","year":"2021","genres":["Drama"],)"
        R"("banner_url":"https:\/\/img.invalid/b.jpg","partes":["https:\/\/cdn.invalid/m/p1","https:\/\/cdn.invalid/m/p2","https:\/\/cdn.invalid/m/p3"]})");
}

// A movie whose record lists qualities: two with parts, one without.
MediaItem movieWithQualities() {
    // The top-level parts are the same as those of 1080p, so the rows shown at the start fit that
    // quality. Titles restart at "Parte 1" for every quality, which is why the tests look at the
    // URL to tell which one is showing.
    return itemFrom(R"({"_id":"mov-q","title":"Código","type":"movie","partes":["https:\/\/cdn.invalid/q/1080-1","https:\/\/cdn.invalid/q/1080-2"],)"
        R"("calidades":{"1080p":{"partes":["https:\/\/cdn.invalid/q/1080-1","https:\/\/cdn.invalid/q/1080-2"]},)"
                     R"("720p":{"partes":["https:\/\/cdn.invalid/q/720-1"]},)"
                     R"("480p":{"otro":1}}})");
}

// A series entry without parts of its own; its seasons come from the service.
MediaItem series() { return itemFrom(R"({"_id":"ser-t2","title":"Calle","type":"series","temporada":"T2"})"); }

// Each season covers one case: T1 (index 0) has two parts, T2 (index 1) has three and is the
// current one with the id of series(), T3 (index 2) has no parts and needs a further request.
const QByteArray kThreeSeasons = R"({"seasons":[)"
    R"({"id":"ser-t1","season":"T1","title":"Temporada 1","partes":["https:\/\/cdn.invalid/s/t1-1","https:\/\/cdn.invalid/s/t1-2"]},)"
    R"({"id":"ser-t2","season":"T2","title":"Temporada 2","partes":["https:\/\/cdn.invalid/s/t2-1","https:\/\/cdn.invalid/s/t2-2","https:\/\/cdn.invalid/s/t2-3"],"is_current":true},)"
    R"({"id":"ser-t3","season":"T3","title":"Temporada 3"}]})";

// Builds the service's episode answer with numbers from 1. For "Capítulo" and 2 the captions are
// "Capítulo 1" and "Capítulo 2" and the URLs end in "/e/Capítulo-1" and "/e/Capítulo-2"; a count
// of 0 gives an empty list.
QByteArray episodesJson(const QString& prefix, int count) {
    QByteArray out = R"({"episodes":[)";
    for (int i = 1; i <= count; ++i) {
        // The comma goes before every entry but the first, which keeps the array valid. Each arg()
        // fills the lowest marker left, and every place it occurs, so the number lands in index,
        // caption and URL at once.
        out += QStringLiteral(R"(%1{"index":%2,"caption":"%3 %2","url":"https:\/\/cdn.invalid/e/%3-%2","duration":"42:00"})")
                   .arg(i > 1 ? "," : "")
                   .arg(i)
                   .arg(prefix)
                   .toUtf8();
    }
    return out + "]}";
}

// The server keeps this answer back until releaseHeld(), which gives a test a window in which the
// request is out and the page can be acted on.
ScriptedResponse held(const QByteArray& body) {
    ScriptedResponse r = ScriptedResponse::json(body);
    r.hold = true;
    return r;
}

// Reduces the rows to their titles, so one comparison checks number, order and content.
QStringList titles(const DetailScreenState& s) {
    QStringList out;
    for (const Episode& e : s.episodeList())
        out << e.title;
    return out;
}

// The whole path has to match, so a request for a season's episodes is not counted as one for the
// season itself. Each comparison adds 0 or 1.
int requestsTo(ScriptedHttpServer& server, const QByteArray& path) {
    int n = 0;
    for (const auto& r : server.requests())
        n += r.path() == path;
    return n;
}

}  // namespace

class DetailScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DetailScreenState> page(ScreenFixture& f, const MediaItem& item) {
        // The page is returned unstarted, so a test can attach spies or set properties before
        // start(). Callers declare the fixture first, so the page is destroyed before the services
        // it uses.
        auto s = std::make_unique<DetailScreenState>();
        s->setServices(f.services());
        s->setItem(item);
        return s;
    }

    // A started page; requests nobody scripted get an empty episode list, and with `user` a
    // token is stored and /api/auth/check answers that user.
    std::unique_ptr<DetailScreenState> started(ScreenFixture& f, const MediaItem& item, const QByteArray& user = {}) {
        f.server().setFallback(ScriptedResponse::json(R"({"episodes":[]})"));
        // Signing in finishes before the page exists, so the token is already stored when the page
        // starts. A failed sign-in returns null, which is why callers that pass a user verify the
        // pointer first.
        if (!user.isEmpty() && !signIn(f, user))
            return nullptr;
        auto s = page(f, item);
        s->start();
        return s;
    }

    bool signIn(ScreenFixture& f, const QByteArray& user) {
        f.server().on("GET", "/api/auth/check", ScriptedResponse::json(user));
        // An empty result from await counts as a failed sign-in, the same as false.
        return ScreenFixture::await(f.api().saveToken(QStringLiteral("tok-detail"))).value_or(false);
    }

    using Pushes = PagePushes;

    // Pops the pushed pages while the state still exists and only then closes it. cleanup() can't
    // stand in for this, as it runs after the test's locals are destroyed.
    static void closeAll(DetailScreenState& s) {
        while (Navigator::instance()->canPop())
            Navigator::instance()->pop();
        s.close();
    }

private Q_SLOTS:
    // The root stays on the stack for the whole run, so one open player makes a depth of 2.
    void initTestCase() { Navigator::instance()->setRootPage(QUrl(QStringLiteral("qrc:/Kavro/app/BlankPage.qml"))); }
    // Also runs after a check has failed and left the test early, so pages that test pushed don't
    // reach the next one.
    void cleanup() {
        while (Navigator::instance()->canPop())
            Navigator::instance()->pop();
    }

    // ---- Rules ----

    void headerHeight_data() {
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("header");
        // 0.55 of 500 is 275, which is under the lower bound, so 340 is used.
        QTest::newRow("low window: 340") << 500.0 << 340.0;
        QTest::newRow("0.55 of 720") << 720.0 << 396.0;
        QTest::newRow("0.55 of 900") << 900.0 << 495.0;
        // 0.55 of 1080 is 594, which is over the upper bound, so 520 is used.
        QTest::newRow("tall window: 520") << 1080.0 << 520.0;
    }
    void headerHeight() {
        QFETCH(qreal, window);
        QFETCH(qreal, header);
        // For floating-point values QCOMPARE allows a tiny relative difference, so 0.55 times 720
        // need not be exactly 396.
        QCOMPARE(DetailScreenState::headerHeightFor(window), header);
    }

    void rowLook_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("thumbWidth");
        QTest::addColumn<qreal>("gap");
        // The two rows sit on either side of the limit: 460 itself is already the full layout.
        QTest::newRow("459 compact") << 459.0 << true << 90.0 << 10.0;
        QTest::newRow("460 full") << 460.0 << false << 130.0 << 16.0;
    }
    void rowLook() {
        QFETCH(qreal, width);
        QFETCH(bool, compact);
        QFETCH(qreal, thumbWidth);
        QFETCH(qreal, gap);
        const DetailRowLook look = DetailScreenState::rowLookFor(width);
        QCOMPARE(look.compact, compact);
        QCOMPARE(look.thumbWidth, thumbWidth);
        QCOMPARE(look.thumbHeight, compact ? 56.0 : 76.0);
        QCOMPARE(look.gap, gap);
        QCOMPARE(look.playSize, compact ? 32.0 : 40.0);
    }

    void texts_data() {
        // The texts are computed while the rows are being built; texts() only compares the
        // finished strings.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const QList<Season> seasons = {Season{"a", "T1", "Temporada 1"}, Season{"b", "T2", "Temporada 2"}};
        QTest::newRow("one part, no singular") << DetailScreenState::countText(1, false) << "1 partes";
        QTest::newRow("one episode, no singular") << DetailScreenState::countText(1, true) << "1 episodios";
        QTest::newRow("three parts") << DetailScreenState::countText(3, false) << "3 partes";
        // Two seasons and an index are passed on purpose: a movie's heading ignores both.
        QTest::newRow("movie heading") << DetailScreenState::headingFor(movie(), seasons, 1) << "Partes y Versiones Disponibles";
        QTest::newRow("series without seasons") << DetailScreenState::headingFor(series(), {}, 0) << "Episodios y Capítulos";
        QTest::newRow("series, second season") << DetailScreenState::headingFor(series(), seasons, 1) << "Episodios • Temporada 2";
        // Index 7 of two seasons falls back to the last one, index 1.
        QTest::newRow("index clamped") << DetailScreenState::headingFor(series(), seasons, 7) << "Episodios • Temporada 2";
        QTest::newRow("rating") << DetailScreenState::ratingTextFor(itemFrom(R"({"rating":8.1})")) << "8.1/10";
        QTest::newRow("no rating, no text") << DetailScreenState::ratingTextFor(itemFrom(R"({"title":"x"})")) << "";
        QTest::newRow("season pill") << DetailScreenState::seasonEpisodesText(6) << "6 ep";
        QTest::newRow("no count, no pill") << DetailScreenState::seasonEpisodesText(0) << "";
        QTest::newRow("movie detail line") << DetailScreenState::movieDetailLine(movie()) << "MOVIE • 2021";
        // A missing year leaves the separator and its trailing space in place, and "pelicula" is
        // shown as MOVIE just as "movie" is.
        QTest::newRow("movie detail line, no year") << DetailScreenState::movieDetailLine(itemFrom(R"({"type":"pelicula"})")) << "MOVIE • ";
    }
    void texts() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void planLimit_data() {
        QTest::addColumn<bool>("vip");
        QTest::addColumn<int>("daily");
        QTest::addColumn<int>("used");
        QTest::addColumn<bool>("reached");
        QTest::newRow("views left") << false << 3 << 2 << false;
        QTest::newRow("all used") << false << 3 << 3 << true;
        QTest::newRow("more used than allowed") << false << 3 << 5 << true;
        // 0 used of 0 allowed already counts as reached: the limit applies from "used equals
        // allowed" on, not only above it.
        QTest::newRow("no allowance") << false << 0 << 0 << true;
        // For a VIP the counts don't matter, even 9 used of 0.
        QTest::newRow("VIP never") << true << 0 << 9 << false;
    }
    void planLimit() {
        QFETCH(bool, vip);
        QFETCH(int, daily);
        QFETCH(int, used);
        QFETCH(bool, reached);
        UserProfile user;
        user.isVip = vip;
        user.dailyContent = daily;
        user.dailyContentCount = used;
        QCOMPARE(DetailScreenState::isPlanLimitReached(user), reached);
    }

    // ---- The start ----

    void movieWithPartsShowsThemAtOnce() {
        ScreenFixture f;
        // Held, so the first checks see what the page makes of the item alone.
        f.server().on("GET", "/api/detail/mov-1/episodes", held(R"({"episodes":[]})"));
        auto s = page(f, movie());
        s->start();
        // Before any answer: the rows, no skeleton.
        QCOMPARE(titles(*s), QStringList({"Parte 1", "Parte 2", "Parte 3"}));
        QVERIFY(!s->isLoadingEpisodes());
        QCOMPARE(s->entriesHeading(), QStringLiteral("Partes y Versiones Disponibles"));
        QCOMPARE(s->entriesCountText(), QStringLiteral("3 partes"));
        QVERIFY(!s->showsSelectors());
        // An empty episode list from the service leaves them.
        QVERIFY(f.server().waitForRequests(1));
        // The request must have arrived before this, or there would be no held answer to release.
        QVERIFY(f.server().releaseHeld());
        // The rows are already right before the answer, so comparing them again proves something
        // only once the start has finished with it.
        QTRY_VERIFY(!s->isInitRunning());
        QCOMPARE(titles(*s), QStringList({"Parte 1", "Parte 2", "Parte 3"}));
        s->close();
    }

    void seriesStartsOnItsSeasonAndTakesTheServicesEpisodes() {
        ScreenFixture f;
        f.server().on("GET", "/api/detail/ser-t2/seasons", ScriptedResponse::json(kThreeSeasons));
        f.server().on("GET", "/api/detail/ser-t2/episodes", ScriptedResponse::json(episodesJson("Capítulo", 3)));
        auto s = page(f, series());
        s->start();
        // Read before control returns to the event loop, so no answer can have been handled yet.
        // The item has no parts, so the page shows itself as loading.
        QVERIFY(s->isLoadingEpisodes());
        QTRY_VERIFY(!s->isInitRunning());
        QCOMPARE(s->seasonList().size(), 3);
        // Index 1 is T2, whose id is the item's own and which is also marked current; this test
        // doesn't tell which of the two decides.
        QCOMPARE(s->selectedSeasonIndex(), 1);
        QVERIFY(s->showsSeasonSelector());
        QCOMPARE(s->seasonSelectorText(), QStringLiteral("Temporada 2"));
        QCOMPARE(s->entriesHeading(), QStringLiteral("Episodios • Temporada 2"));
        // Season T2 has three parts of its own, so the number of rows would not show where they
        // came from. The "Capítulo" captions exist only in the episode answer.
        QCOMPARE(titles(*s), QStringList({"Capítulo 1", "Capítulo 2", "Capítulo 3"}));
        QCOMPARE(s->entriesCountText(), QStringLiteral("3 episodios"));
        QVERIFY(!s->isLoadingEpisodes());
        s->close();
    }

    // ---- A newer choice is never overwritten ----

    void newerSeasonChoiceKeepsItsEntries_data() {
        QTest::addColumn<bool>("withParts");
        QTest::newRow("season with parts") << true;
        QTest::newRow("season without parts: skeleton") << false;
    }
    void newerSeasonChoiceKeepsItsEntries() {
        QFETCH(bool, withParts);
        ScreenFixture f;
        f.server().on("GET", "/api/detail/ser-t2/seasons", ScriptedResponse::json(kThreeSeasons));
        // The start's episode load for season 2 is out when season 1 (or 3) is chosen.
        f.server().on("GET", "/api/detail/ser-t2/episodes", held(episodesJson("Dos", 3)));
        // An empty list, so the "Episodio" rows expected for season 1 can come only from the parts
        // in its season record.
        f.server().on("GET", "/api/detail/ser-t1/episodes", ScriptedResponse::json(R"({"episodes":[]})"));
        // Never released in this test, so season 3 has to be still loading at the end.
        f.server().on("GET", "/api/detail/ser-t3", held(R"({"_id":"ser-t3"})"));
        auto s = page(f, series());
        s->start();
        QTRY_COMPARE(f.server().heldCount(), 1);
        // Indexes into kThreeSeasons: 0 is T1 with two parts, 2 is T3 without any.
        const int chosen = withParts ? 0 : 2;
        s->selectSeason(chosen);
        if (withParts) {
            QCOMPARE(titles(*s), QStringList({"Episodio 1", "Episodio 2"}));
            QTRY_VERIFY(requestsTo(f.server(), "/api/detail/ser-t1/episodes") == 1);
        } else {
            QVERIFY(s->isLoadingEpisodes());
            QVERIFY(s->episodeList().isEmpty());
        }
        // Released by path, so only the outdated load of season 2 is answered and season 3's
        // request stays held.
        QVERIFY(f.server().releaseHeld("/api/detail/ser-t2/episodes"));
        // The start ends only after its episode load, so from here on the late answer has had its
        // chance to overwrite the choice.
        QTRY_VERIFY(!s->isInitRunning());
        QCOMPARE(s->selectedSeasonIndex(), chosen);
        if (withParts) {
            QCOMPARE(titles(*s), QStringList({"Episodio 1", "Episodio 2"}));
            QCOMPARE(s->entriesHeading(), QStringLiteral("Episodios • Temporada 1"));
        } else {
            // The newer skeleton stays; season 2's episodes never show under season 3.
            QVERIFY(s->isLoadingEpisodes());
            QVERIFY(s->episodeList().isEmpty());
        }
        s->close();
    }

    void newerQualityChoiceKeepsItsEntries() {
        ScreenFixture f;
        f.server().on("GET", "/api/detail/mov-q/episodes", held(episodesJson("Versión", 2)));
        auto s = page(f, movieWithQualities());
        s->start();
        QTRY_COMPARE(f.server().heldCount(), 1);
        s->selectQuality(QStringLiteral("720p"));
        QCOMPARE(titles(*s), QStringList({"Parte 1"}));
        QVERIFY(f.server().releaseHeld());
        QTRY_VERIFY(!s->isInitRunning());
        // The title "Parte 1" exists under 1080p as well, so the URL is what proves the row is
        // still that of 720p and not "Versión 1" from the late answer.
        QCOMPARE(s->episodeList().first().rawUrlText(), QStringLiteral("https://cdn.invalid/q/720-1"));
        s->close();
    }

    void qualityRules() {
        ScreenFixture f;
        f.server().on("GET", "/api/detail/mov-q/episodes", ScriptedResponse::json(R"({"episodes":[]})"));
        auto s = page(f, movieWithQualities());
        s->start();
        QTRY_VERIFY(!s->isInitRunning());
        // The order is that of the record, not alphabetical, which would put 1080p before 480p.
        QCOMPARE(s->qualities(), QStringList({"1080p", "720p", "480p"}));
        QCOMPARE(s->qualitySelectorValue(), QStringLiteral("1080p"));
        QVERIFY(s->showsQualitySelector());
        QCOMPARE(s->episodeList().size(), 2);
        // A quality with parts replaces the rows.
        s->selectQuality(QStringLiteral("720p"));
        QCOMPARE(s->qualitySelectorValue(), QStringLiteral("720p"));
        QCOMPARE(s->episodeList().size(), 1);
        // One without parts only changes the selection.
        s->selectQuality(QStringLiteral("480p"));
        QCOMPARE(s->qualitySelectorValue(), QStringLiteral("480p"));
        QCOMPARE(s->episodeList().size(), 1);
        QCOMPARE(s->episodeList().first().rawUrlText(), QStringLiteral("https://cdn.invalid/q/720-1"));
        // An unknown key changes nothing.
        s->selectQuality(QStringLiteral("4K"));
        QCOMPARE(s->qualitySelectorValue(), QStringLiteral("480p"));
        s->close();

        // One quality: no selector.
        auto single = page(f, itemFrom(R"({"_id":"m","calidades":{"1080p":{"partes":["x"]}}})"));
        single->start();
        // Checked straight after start(): the number of qualities comes from the item itself and
        // needs no answer.
        QVERIFY(!single->showsQualitySelector());
        QVERIFY(!single->showsSelectors());
        QTRY_VERIFY(!single->isInitRunning());
        single->close();
    }

    // ---- Nothing written into a closed page ----

    void closedPageTakesNoLateAnswer_data() {
        QTest::addColumn<QByteArray>("heldPath");
        QTest::newRow("seasons of the start") << QByteArray("/api/detail/ser-t2/seasons");
        QTest::newRow("a chosen season's detail") << QByteArray("/api/detail/ser-t3");
    }
    void closedPageTakesNoLateAnswer() {
        QFETCH(QByteArray, heldPath);
        ScreenFixture f;
        // The held path also decides when the page is closed: during the start for the seasons, or
        // after it, with season 3 just chosen, for the detail.
        const bool atStart = heldPath.endsWith("/seasons");
        f.server().on("GET", "/api/detail/ser-t2/seasons", atStart ? held(kThreeSeasons) : ScriptedResponse::json(kThreeSeasons));
        f.server().on("GET", "/api/detail/ser-t2/episodes", ScriptedResponse::json(R"({"episodes":[]})"));
        // The answer carries a part, so a late write would add a row and be noticed.
        f.server().on("GET", "/api/detail/ser-t3",
                      held(R"({"_id":"ser-t3","partes":["https:\/\/cdn.invalid/s/t3-1"]})"));
        auto s = page(f, series());
        s->start();
        if (!atStart) {
            QTRY_VERIFY(!s->isInitRunning());
            s->selectSeason(2);
        }
        QTRY_COMPARE(f.server().heldCount(), 1);
        // Taken while the request is out and before the close, so any later difference comes from
        // closing or from the late answer.
        const QList<Season> seasonsBefore = s->seasonList();
        const QList<Episode> entriesBefore = s->episodeList();
        const bool loadingBefore = s->isLoadingEpisodes();
        // Attached after the start or the season choice, so their own changes aren't counted.
        QSignalSpy entries(s.get(), &DetailScreenState::entriesChanged);
        s->close();
        QVERIFY(f.server().releaseHeld(heldPath));
        // The answer has to be received in full before the checks, and the extra event round lets
        // work queued behind it run. Otherwise the comparisons could pass just because nothing had
        // happened yet.
        QTRY_COMPARE(f.api().requestsInFlight(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(entries.count(), 0);
        QCOMPARE(s->seasonList(), seasonsBefore);
        QCOMPARE(s->episodeList(), entriesBefore);
        QCOMPARE(s->isLoadingEpisodes(), loadingBefore);
    }

    // ---- "Mi Lista" ----

    void watchlistShowsWhatTheToggleDid() {
        ScreenFixture f;
        f.server().setFallback(ScriptedResponse::json(R"({"episodes":[]})"));
        // Stored before the page opens, so the opening check has a true answer to report.
        QVERIFY(ScreenFixture::finish(f.watchlist().addToWatchlist(movie())));
        auto s = page(f, movie());
        // Attached before start(), so the change made by the opening check is counted too.
        QSignalSpy changes(s.get(), &DetailScreenState::watchlistChanged);
        s->start();
        QTRY_VERIFY(s->isInWatchlist());
        // A toggle pressed while the opening check is out: the check's older answer is dropped.
        s->toggleWatchlist();
        QTRY_VERIFY(!s->isInWatchlist());
        // Asks the service directly: the page's flag alone would not prove that the entry was
        // really removed.
        QCOMPARE(ScreenFixture::await(f.watchlist().isInWatchlist(QStringLiteral("mov-1"))), std::optional<bool>(false));
        s->toggleWatchlist();
        QTRY_VERIFY(s->isInWatchlist());
        QCOMPARE(ScreenFixture::await(f.watchlist().isInWatchlist(QStringLiteral("mov-1"))), std::optional<bool>(true));
        // One signal for each step: found by the opening check, removed, added again.
        QCOMPARE(changes.count(), 3);
        s->close();
    }

    // ---- Sign-in and plan checks ----

    void signedOutAsksForSignInAndPlaysNothing() {
        ScreenFixture f;
        f.server().setFallback(ScriptedResponse::json(R"({"episodes":[]})"));
        Pushes pushes;
        // With the opener's action: it runs, nothing is pushed.
        auto s = page(f, movie());
        int asked = 0;
        QObject owner;
        // Bound to a local object; the action only counts its calls, so a login page pushed as
        // well would show up in the spy.
        s->setProperty("loginRequiredAction", QVariant::fromValue(PageAction::bind(&owner, [&](const QVariant&) { ++asked; })));
        s->start();
        const std::optional<Episode> none;
        // finish() runs the request to its end, so the counts can be compared at once without
        // waiting.
        QVERIFY(ScreenFixture::finish(s->_playRequest(none)));
        QCOMPARE(asked, 1);
        QCOMPARE(pushes.spy.count(), 0);
        s->close();
        // Without one: the login page.
        auto bare = page(f, movie());
        bare->start();
        QVERIFY(ScreenFixture::finish(bare->_playRequest(none)));
        QCOMPARE(pushes.count(Navigator::Page::Login), 1);
        QCOMPARE(pushes.count(Navigator::Page::Player), 0);
        // With no token stored, neither of the two presses reaches the server's sign-in check.
        QCOMPARE(requestsTo(f.server(), "/api/auth/check"), 0);
        closeAll(*bare);
    }

    void noViewsLeftShowsThePlanLimitDialog() {
        ScreenFixture f;
        Pushes pushes;
        auto s = started(f, movie(), kLimited);
        QVERIFY(s);
        // The second part, so the limit is shown to apply to a chosen row as well.
        const std::optional<Episode> second = s->episodeList().at(1);
        QVERIFY(ScreenFixture::finish(s->_playRequest(second)));
        QVERIFY(s->planLimitDialogOpen());
        QCOMPARE(s->planLimitText(),
                 QStringLiteral("Has utilizado tus 3 de 3 visualizaciones diarias del plan DEFAULT. Actualiza a un plan "
                                "superior para seguir disfrutando sin límites."));
        QCOMPARE(pushes.count(Navigator::Page::Player), 0);
        s->openPlans();
        QVERIFY(!s->planLimitDialogOpen());
        QCOMPARE(pushes.count(Navigator::Page::Plans), 1);
        // A missing key would give an invalid QVariant, which differs from false, so this also
        // proves that the input is passed.
        QCOMPARE(pushes.last().value(QStringLiteral("embedded")), QVariant(false));
        closeAll(*s);
    }

    // ---- One player ----

    void secondPressStartsNoSecondPlayer() {
        ScreenFixture f;
        Pushes pushes;
        auto s = started(f, movie(), kVip);
        QVERIFY(s);
        // Replaces the immediate answer that signIn() scripted, so the first press stays
        // unfinished while the others arrive.
        f.server().on("GET", "/api/auth/check", held(kVip));
        const Episode third = s->episodeList().at(2);
        s->play();
        // The flag is set before play() returns; the presses that follow meet it without the event
        // loop having run.
        QVERIFY(s->isStartingPlayback());
        s->play();
        s->playEpisode(third);
        QTRY_COMPARE(f.server().heldCount(), 1);
        QVERIFY(f.server().releaseHeld());
        QTRY_COMPARE(pushes.count(Navigator::Page::Player), 1);
        // One request for three presses: the refused ones stop before the sign-in check, not just
        // before the push.
        QCOMPARE(requestsTo(f.server(), "/api/auth/check"), 1);
        // "Parte 1" belongs to play(), which was given no episode. "Parte 3" here would mean that
        // the later press had won.
        QCOMPARE(pushes.last().value(QStringLiteral("detailLine")).toString(), QStringLiteral("Parte 1"));
        // Still one while it is open.
        s->playEpisode(third);
        QCoreApplication::processEvents();
        QCOMPARE(pushes.count(Navigator::Page::Player), 1);
        closeAll(*s);
    }

    void playWaitsForTheEpisodesThenPlaysTheFirst() {
        ScreenFixture f;
        // Requests without a script of their own fail, the seasons among them, so the held episode
        // answer is the only source of rows.
        f.server().setFallback(ScriptedResponse::json(R"({"error":"x"})", 404));
        QVERIFY(signIn(f, kVip));
        f.server().on("GET", "/api/detail/ser-t2/episodes", held(episodesJson("Capítulo", 2)));
        Pushes pushes;
        auto s = page(f, series());
        s->start();
        QTRY_COMPARE(f.server().heldCount(), 1);
        QVERIFY(s->isLoadingEpisodes());
        s->play();
        s->play();
        s->play();
        // The sign-in check goes out while the episodes are still held, so what keeps the player
        // back is the missing first episode.
        QTRY_VERIFY(requestsTo(f.server(), "/api/auth/check") >= 1);
        QCOMPARE(pushes.count(Navigator::Page::Player), 0);
        QVERIFY(f.server().releaseHeld());
        QTRY_COMPARE(pushes.count(Navigator::Page::Player), 1);
        const QVariantMap inputs = pushes.last();
        QCOMPARE(inputs.value(QStringLiteral("detailLine")).toString(), QStringLiteral("Capítulo 1"));
        QCOMPARE(inputs.value(QStringLiteral("streamUrl")).toString(), QStringLiteral("https://cdn.invalid/e/Capítulo-1"));
        QCOMPARE(inputs.value(QStringLiteral("nextEpisodeTitle")).toString(), QStringLiteral("Capítulo 2"));
        closeAll(*s);
    }

    // ---- The player's inputs and the episode actions ----

    void playerInputsAndNeighbours() {
        ScreenFixture f;
        Pushes pushes;
        auto s = started(f, movie(), kVip);
        QVERIFY(s);
        s->playEpisode(s->episodeList().first());
        QTRY_COMPARE(pushes.count(Navigator::Page::Player), 1);
        QVariantMap inputs = pushes.last();
        QCOMPARE(inputs.value("title").toString(), QStringLiteral("El Faro"));
        QCOMPARE(inputs.value("detailLine").toString(), QStringLiteral("Parte 1"));
        QCOMPARE(inputs.value("streamUrl").toString(), QStringLiteral("https://cdn.invalid/m/p1"));
        // The player gets a thumbnail address built around the picture, not the item's plain
        // banner URL.
        QVERIFY(inputs.value("imageUrl").toString().contains(QStringLiteral("/thumb?url=")));
        QCOMPARE(inputs.value("mediaId").toString(), QStringLiteral("mov-1"));
        QCOMPARE(inputs.value("mediaType").toString(), QStringLiteral("movie"));
        QCOMPARE(inputs.value("genres").toStringList(), QStringList({"Drama"}));
        QCOMPARE(inputs.value("nextEpisodeTitle").toString(), QStringLiteral("Parte 2"));
        QVERIFY(inputs.value("nextEpisodeAction").value<PageAction>().isSet());
        // For the first part the key is absent, not present with an unset action, and the same
        // holds for the missing "next" of the last part.
        QVERIFY(!inputs.contains("previousEpisodeAction"));
        QVERIFY(!inputs.contains("startPositionMillis"));
        // Kept so that this very player can be looked for on the stack after the switch.
        const int firstPlayer = Navigator::instance()->currentPageId();

        // Next: the player closes, then the next part plays in a new one.
        inputs.value("nextEpisodeAction").value<PageAction>().invoke();
        // The old player is gone as soon as invoke() returns, while the new one has to be waited
        // for because its start runs the sign-in check first.
        QVERIFY(!Navigator::instance()->isOnStack(firstPlayer));
        QTRY_COMPARE(pushes.count(Navigator::Page::Player), 2);
        inputs = pushes.last();
        QCOMPARE(inputs.value("detailLine").toString(), QStringLiteral("Parte 2"));
        QVERIFY(inputs.value("previousEpisodeAction").value<PageAction>().isSet());
        QVERIFY(inputs.value("nextEpisodeAction").value<PageAction>().isSet());

        // Next again: the last part has no next.
        inputs.value("nextEpisodeAction").value<PageAction>().invoke();
        QTRY_COMPARE(pushes.count(Navigator::Page::Player), 3);
        inputs = pushes.last();
        QCOMPARE(inputs.value("detailLine").toString(), QStringLiteral("Parte 3"));
        QVERIFY(!inputs.contains("nextEpisodeTitle"));
        QVERIFY(!inputs.contains("nextEpisodeAction"));
        // Each of the three players made its own check; moving to a neighbour doesn't reuse the
        // earlier answer.
        QCOMPARE(requestsTo(f.server(), "/api/auth/check"), 3);
        // The root and the third player: the two before it were closed, not covered.
        QCOMPARE(Navigator::instance()->depth(), 2);
        Navigator::instance()->pop();
        // The flag falls only some time after the player has left the stack, so the page is closed
        // once that has settled.
        QTRY_VERIFY(!s->isStartingPlayback());
        s->close();
    }
};

KAVRO_TEST_MAIN(DetailScreenTest)
#include "tst_detail_screen.moc"
