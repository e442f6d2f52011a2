// The catalog's state: paging, genres, kids mode, and answers that arrive out of order.
#include "TestMain.h"
#include "CatalogPages.h"
#include "ScreenFixture.h"

#include "presentation/screens/catalog/CategoryCatalogState.h"

#include <QSignalSpy>

using namespace kavro;
using namespace catalogpages;

namespace {

// Reads the titles in grid order, so the tests can compare the order as well as the contents.
QStringList titlesOf(const CategoryCatalogState& s) { return titles(s.itemList()); }

// Every title starts with `prefix`.
bool allFrom(const CategoryCatalogState& s, const QString& prefix) {
    const QStringList titles = titlesOf(s);
    // all_of is true for an empty list, so without the first condition a grid that never loaded
    // would pass.
    return !titles.isEmpty() && std::all_of(titles.cbegin(), titles.cend(), [&](const QString& t) { return t.startsWith(prefix); });
}

// A catalog page with a scripted service: by default each request gets a full page of 24
// titles named after what was asked ("movie Acción p2 7"), genres "Acción" and "Drama".
struct Fixture {
    // Members are built in this order and destroyed in reverse. The catalog needs the fixture's
    // server when it is built, and the state must go before the services it was given.
    ScreenFixture f;
    Catalog catalog{f.server()};
    CategoryCatalogState state;
    QHash<QString, QList<Entry>> pages;  // key -> entries, instead of the full page

    explicit Fixture(const QString& type = QStringLiteral("movie"), const QString& title = QStringLiteral("Películas")) {
        // The script captures this, so a Fixture must not be copied or moved. It looks up pages
        // when a request arrives, which lets a test add a page after construction, as long as it
        // does so before triggering the request.
        catalog.answer = [this](const RecordedRequest& r) {
            const QString key = Catalog::keyOf(r);
            if (key == u"genres")
                return ScriptedResponse::json(R"({"genres":["Acción","Drama"]})");
            // An entry here replaces the full page for exactly one combination of type, genre,
            // page and kids. Fewer than 24 entries is how a test ends the paging.
            if (pages.contains(key))
                return ScriptedResponse::json(listBody(pages.value(key)));
            // The titles carry the query that produced them, so a test can tell from the grid
            // alone which request filled it. The genre is percent-encoded in the URL and has to be
            // fully decoded to read "Acción" again.
            const QUrlQuery q = r.query();
            const QString prefix = QStringLiteral("%1 %2 p%3").arg(q.queryItemValue("type"),
                q.queryItemValue("genre", QUrl::FullyDecoded).isEmpty() ? QStringLiteral("Todos") : q.queryItemValue("genre", QUrl::FullyDecoded),
                q.queryItemValue("page"));
            // The genre "Animación" passes the kids filter, and the numbered titles all differ, so
            // neither filtering nor season grouping shrinks this page below 24.
            return ScriptedResponse::json(listBody(titled(prefix, 24, q.queryItemValue("type"), QStringLiteral("Animación"))));
        };
        // Kind and title are set before start, so they belong to the first request and do not
        // cause a reload.
        state.setServices(f.services());
        state.setType(type);
        state.setTitle(title);
    }
    // Started and its first page shown.
    bool started() {
        // Returns false if the page has not arrived within five seconds. It waits for the grid
        // only; the genre chips come from a separate request.
        state.start();
        return QTest::qWaitFor([this] { return !state.isLoading(); }, 5000);
    }
    bool nextPageShown() {
        // If the state declines to load, isLoadingMore is false at once and this still returns
        // true. Callers therefore check the number of titles or the page as well.
        state.loadNextPage();
        return QTest::qWaitFor([this] { return !state.isLoadingMore(); }, 5000);
    }
    // The two kinds of profile have different ids, "k" and "a", so switching between them is a
    // real change of profile and not just of a flag.
    bool setKids(bool kids) {
        return ScreenFixture::finish(f.profiles().setActiveProfile(
            std::make_shared<const AccountProfile>(profile(kids ? QStringLiteral("k") : QStringLiteral("a"), kids))));
    }
};

}  // namespace

// Each test builds its own Fixture, so no server, profile or paging state carries over from one
// test or data row to the next.
class CatalogScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstPageThenPagingNearTheEnd() {
        Fixture t;
        QVERIFY(t.f.ok());
        QVERIFY(t.state.isLoading());  // skeleton from the start
        QVERIFY(t.started());
        QCOMPARE(t.state.genres(), (QStringList{"Todos", "Acción", "Drama"}));
        QCOMPARE(t.state.itemList().size(), 24);
        QVERIFY(t.state.hasMore());
        // Genres are asked for before the first page, so the last request is the one for the
        // contents.
        const RecordedRequest first = t.f.server().requests().last();
        QCOMPARE(first.query().queryItemValue("limit"), QStringLiteral("24"));
        QCOMPARE(first.query().queryItemValue("page"), QStringLiteral("1"));
        QVERIFY(!first.query().hasQueryItem("genre"));  // "Todos" sends none
        QVERIFY(!first.query().hasQueryItem("kids"));

        // Further than 400 from the end: nothing; within 400: page 2.
        t.state.onScroll(599, 1000);
        // 1000 - 599 leaves 401 to the end, just too far. The next call leaves exactly 400, which
        // already counts as near.
        QVERIFY(!t.state.isLoadingMore());
        // Has to be in place before the scroll below, because that call sends the request. Ten
        // entries are fewer than the limit of 24, which marks the last page.
        t.pages.insert("contents type=movie genre= page=2 kids=0", titled("última", 10));
        t.state.onScroll(600, 1000);
        QVERIFY(t.state.isLoadingMore());
        QTRY_VERIFY(!t.state.isLoadingMore());
        QCOMPARE(t.catalog.asked().last(), QStringLiteral("contents type=movie genre= page=2 kids=0"));
        // Page 2 is appended to the grid, not swapped in: 24 + 10.
        QCOMPARE(t.state.itemList().size(), 34);
        QCOMPARE(titlesOf(t.state).last(), QStringLiteral("última 10"));
        QCOMPARE(t.state.currentPage(), 2);
        QVERIFY(!t.state.hasMore());  // a short page ends paging: the pill goes

        // Both ways to ask for more, reaching the very end and tapping the pill, must respect
        // hasMore.
        t.state.onScroll(1000, 1000);
        t.state.loadNextPage();
        QVERIFY(!t.state.isLoadingMore());
        QCOMPARE(t.f.api().requestsInFlight(), 0);
    }

    // Whether another page exists comes from the entries the service sent, not from the
    // titles left after grouping seasons and the kids filter.
    void pagingJudgedByEntriesSent_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("titles");
        QTest::addColumn<bool>("hasMore");
        // A page is full when the service sent as many entries as the limit, 24. Only then is
        // there a next page, whatever number of titles is left to show.
        QTest::newRow("24 movies") << "movie" << false << 24 << 24 << true;
        QTest::newRow("10 movies") << "movie" << false << 10 << 10 << false;
        QTest::newRow("24 seasons of 8 series") << "series" << false << 24 << 8 << true;
        QTest::newRow("21 seasons of 7 anime") << "anime" << false << 21 << 7 << false;
        // 21 titles remain on screen, but 24 entries were sent, so paging goes on. Judging by the
        // titles would stop the catalog early for kids.
        QTest::newRow("kids: 24 of which 3 not animated") << "movie" << true << 24 << 21 << true;
        QTest::newRow("kids: 12 of which 3 not animated") << "movie" << true << 12 << 9 << false;
    }

    void pagingJudgedByEntriesSent() {
        QFETCH(QString, type);
        QFETCH(bool, kids);
        QFETCH(int, entries);
        QFETCH(int, titles);
        QFETCH(bool, hasMore);
        Fixture t(type);
        // The profile is set before start, so the first request already asks with kids=1 and
        // matches the page inserted below.
        QVERIFY(t.setKids(kids));
        QList<Entry> page;
        for (int i = 0; i < entries; ++i) {
            Entry e;
            if (type == u"movie") {
                e.title = QStringLiteral("Título %1").arg(i);
                // The comedies are i = 1, 5 and 9. The limit of 12 keeps them at three for both
                // kids rows: 24 - 3 = 21 and 12 - 3 = 9.
                e.genre = kids && i % 4 == 1 && i < 12 ? QStringLiteral("Comedia") : QStringLiteral("Animación");
            } else {
                // i = 4 gives "Serie 1" with T2. The 24 entries fold into 8 titles, and 21 into 7.
                e.title = QStringLiteral("Serie %1").arg(i / 3);  // three seasons each
                e.season = QStringLiteral("T%1").arg(i % 3 + 1);
            }
            e.type = type;
            page.append(e);
        }
        t.pages.insert(QStringLiteral("contents type=%1 genre= page=1 kids=%2").arg(type, kids ? "1" : "0"), page);
        QVERIFY(t.started());
        QCOMPARE(t.state.itemList().size(), titles);
        QCOMPARE(t.state.hasMore(), hasMore);
        if (kids)
            QVERIFY(!titlesOf(t.state).contains(QStringLiteral("Título 1")));  // a comedy: filtered out
        // With more to come, the next page is asked for.
        t.state.loadNextPage();
        // The flag is set within the call itself, before any answer, so it shows directly whether
        // a request was made.
        QCOMPARE(t.state.isLoadingMore(), hasMore);
        // The request reaches the server later than the flag changes, so the count is polled. It
        // includes page 1.
        QTRY_COMPARE(t.catalog.countAsked("contents"), hasMore ? 2 : 1);
    }

    void pillTappedTwiceAsksForOnePage() {
        Fixture t;
        QVERIFY(t.started());
        // A held answer stays at the server until released, which keeps the first load open while
        // the pill is tapped again.
        t.catalog.held << "contents type=movie genre= page=2 kids=0";
        t.state.loadNextPage();
        t.state.loadNextPage();
        // Page 2 must have reached the server before it can be released.
        QVERIFY(t.f.server().waitForRequests(3));  // genres, page 1, page 2
        QVERIFY(t.catalog.release("contents type=movie genre= page=2 kids=0"));
        QTRY_VERIFY(!t.state.isLoadingMore());
        QCOMPARE(t.catalog.countAsked("contents"), 2);
        QCOMPARE(t.state.currentPage(), 2);
        // 24 + 24: the second tap neither skipped to page 3 nor appended page 2 twice.
        QCOMPARE(t.state.itemList().size(), 48);
    }

    // A late answer of an old selection changes nothing, whichever order the answers come in.
    void staleAnswersNeverLand_data() {
        QTest::addColumn<QString>("heldKey");
        QTest::addColumn<QString>("change");  // genre, kind, kids
        // True holds page 2 after a normal start. False holds page 1 itself, so the selection
        // changes before anything has been shown.
        QTest::addColumn<bool>("heldIsFurtherPage");
        QTest::addColumn<bool>("releaseBeforeNew");  // the old answer comes first, while the new one is out
        QTest::addColumn<QString>("expectedPrefix");
        QTest::newRow("page 2 after a genre change") << "contents type=movie genre= page=2 kids=0" << "genre" << true << false << "movie Acción p1";
        QTest::newRow("page 2 after a kind change") << "contents type=movie genre= page=2 kids=0" << "kind" << true << false << "series Todos p1";
        QTest::newRow("page 2 after a kids switch") << "contents type=movie genre= page=2 kids=0" << "kids" << true << false << "movie Todos p1";
        QTest::newRow("first kind's page after a quick switch") << "contents type=movie genre= page=1 kids=0" << "kind" << false << false << "series Todos p1";
        // Here the old answer comes while the grid is empty and loading, the moment at which it
        // could most easily be taken for the new one.
        QTest::newRow("first kind's page while the new one is out") << "contents type=movie genre= page=1 kids=0" << "kind" << false << true << "series Todos p1";
        QTest::newRow("old genre's page after a genre change") << "contents type=movie genre= page=1 kids=0" << "genre" << false << false << "movie Acción p1";
        QTest::newRow("adult page after a kids switch") << "contents type=movie genre= page=1 kids=0" << "kids" << false << false << "movie Todos p1";
    }

    void staleAnswersNeverLand() {
        QFETCH(QString, heldKey);
        QFETCH(QString, change);
        QFETCH(bool, heldIsFurtherPage);
        QFETCH(bool, releaseBeforeNew);
        QFETCH(QString, expectedPrefix);
        Fixture t;
        // Set before start, because in some rows the held answer is the very first page.
        t.catalog.held << heldKey;
        if (heldIsFurtherPage) {
            QVERIFY(t.started());
            t.state.loadNextPage();
        } else {
            t.state.start();
        }
        // Makes sure the old request is really out before the selection changes; otherwise there
        // might be no late answer to test.
        QTRY_COMPARE(t.f.server().heldCount(), 1);
        if (change == u"genre") {
            // The chips have their own request, which is not held, so they arrive even while page
            // 1 is still waiting.
            QTRY_COMPARE(t.state.genres().size(), 3);
            t.state.selectGenre(QStringLiteral("Acción"));
        } else if (change == u"kind") {
            t.state.setType(QStringLiteral("series"));
        } else {
            QVERIFY(t.setKids(true));
        }
        // Whatever changed, the new selection starts at page 1. The key must match the request
        // exactly, since holding and releasing go by it.
        const QString newKey = change == u"genre" ? QStringLiteral("contents type=movie genre=Acción page=1 kids=0")
                               : change == u"kind" ? QStringLiteral("contents type=series genre= page=1 kids=0")
                                                   : QStringLiteral("contents type=movie genre= page=1 kids=1");
        if (releaseBeforeNew) {
            // The new answer is held too, so that the test decides the order: the old one first,
            // then the new one.
            t.catalog.held << newKey;
            QTRY_COMPARE(t.f.server().heldCount(), 2);
            QVERIFY(t.catalog.release(heldKey));
            // Waits until the old request is finished and only the new one is left. Checking
            // earlier would prove nothing about the old answer.
            QTRY_VERIFY(t.f.api().requestsInFlight() == 1);
            QVERIFY(t.state.isLoading());  // the old answer did not end the new load
            QVERIFY(t.state.itemList().isEmpty());
            QVERIFY(t.catalog.release(newKey));
            QTRY_VERIFY(!t.state.isLoading());
        } else {
            QTRY_VERIFY(!t.state.isLoading());
            QVERIFY(allFrom(t.state, expectedPrefix));
            // The new selection is fully shown by now, so this list is what the late answer must
            // leave alone.
            const QStringList before = titlesOf(t.state);
            // The spies start after the new load has settled, so any signal they count was caused
            // by the old answer. They also catch a flag that flips and flips back, which comparing
            // values at the end would miss.
            QSignalSpy loading(&t.state, &CategoryCatalogState::loadingChanged);
            QSignalSpy more(&t.state, &CategoryCatalogState::hasMoreChanged);
            QVERIFY(t.catalog.release(heldKey));
            // With nothing in flight the old answer has been dealt with, and the comparisons below
            // come after it.
            QTRY_COMPARE(t.f.api().requestsInFlight(), 0);
            QCOMPARE(titlesOf(t.state), before);
            QCOMPARE(loading.count(), 0);
            QCOMPARE(more.count(), 0);
        }
        QVERIFY(allFrom(t.state, expectedPrefix));
        QCOMPARE(t.state.itemList().size(), 24);
        QCOMPARE(t.state.currentPage(), 1);
        QVERIFY(!t.state.isLoadingMore());
        QVERIFY(t.state.hasMore());
        // Paging goes on from the new selection.
        QVERIFY(t.nextPageShown());
        QCOMPARE(t.state.itemList().size(), 48);
        // "movie Acción p1" becomes "movie Acción p2": the next page belongs to the new selection,
        // not to the old one.
        QVERIFY(titlesOf(t.state).last().startsWith(QString(expectedPrefix).replace(" p1", " p2")));
    }

    void kidsProfileFiltersAndRetitles() {
        Fixture t(QStringLiteral("series"), QStringLiteral("Series"));
        QVERIFY(t.started());
        // Going to page 2 first gives the profile switch something to reset; the page is 1 again
        // further down.
        QVERIFY(t.nextPageShown());
        QCOMPARE(t.state.heading(), QStringLiteral("Series"));
        QCOMPARE(t.state.subtitle(), QStringLiteral("Catálogo completo en vivo de series en KAVRO"));
        QVERIFY(!t.state.isKids());

        // The catalog stays mounted while the profile changes: a kids profile reloads from page 1.
        t.pages.insert("contents type=series genre= page=1 kids=1",
                       {{"Pixel y Bruno", "series", "Animación", "T1"}, {"La Familia Tornado", "series", "Comedia", "T1"}});
        QVERIFY(t.setKids(true));
        QVERIFY(t.state.isLoading());
        QTRY_VERIFY(!t.state.isLoading());
        QCOMPARE(t.catalog.asked().last(), QStringLiteral("contents type=series genre= page=1 kids=1"));
        QCOMPARE(titlesOf(t.state), QStringList{"Pixel y Bruno"});
        QCOMPARE(t.state.currentPage(), 1);
        // Two entries were sent, fewer than 24, so this is the last page.
        QVERIFY(!t.state.hasMore());
        QCOMPARE(t.state.heading(), QStringLiteral("Series Animadas"));
        QCOMPARE(t.state.subtitle(), QStringLiteral("Catálogo animado e infantil filtrado de series en KAVRO"));

        // Another kids profile keeps the grid; back to an adult one reloads.
        const int asked = t.catalog.countAsked("contents");
        // The filter depends on whether the profile is a kids one, not on which one it is. From
        // "k" to "k2" nothing would change, so no request is made and the grid stays.
        QVERIFY(ScreenFixture::finish(t.f.profiles().setActiveProfile(std::make_shared<const AccountProfile>(profile("k2", true)))));
        QCOMPARE(t.catalog.countAsked("contents"), asked);
        QVERIFY(t.setKids(false));
        QTRY_VERIFY(!t.state.isLoading());
        QCOMPARE(t.catalog.asked().last(), QStringLiteral("contents type=series genre= page=1 kids=0"));
        QVERIFY(allFrom(t.state, "series Todos p1"));
    }

    void genresAndEmptyText_data() {
        QTest::addColumn<int>("genresStatus");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QStringList>("expectedChips");
        const QStringList service{"Todos", "Acción", "Drama"};
        QStringList builtIn{"Todos"};
        builtIn << ApiService::builtInGenres();
        QTest::newRow("all genres, empty") << 200 << "Todos" << service;
        QTest::newRow("one genre, empty") << 200 << "Acción" << service;
        QTest::newRow("genres failed: the built-in list") << 500 << "Terror" << builtIn;
    }

    void genresAndEmptyText() {
        QFETCH(int, genresStatus);
        QFETCH(QString, genre);
        QFETCH(QStringList, expectedChips);
        Fixture t;
        // Copies the default script before it is replaced, so the new one can hand over every
        // request it does not treat itself.
        const auto full = t.catalog.answer;
        t.catalog.answer = [&](const RecordedRequest& r) {
            if (Catalog::keyOf(r) == u"genres")
                return genresStatus == 200 ? full(r) : ScriptedResponse::json("{}", genresStatus);
            const bool wanted = r.query().queryItemValue("genre", QUrl::FullyDecoded) == (genre == u"Todos" ? QString() : genre);
            return wanted ? ScriptedResponse::json(R"({"items":[]})") : full(r);
        };
        QVERIFY(t.started());
        // The chips may arrive after the first page, so they are waited for on their own.
        QTRY_COMPARE(t.state.genres(), expectedChips);
        if (genre != u"Todos") {
            // The grid has titles first, so the emptiness checked at the end comes from the chosen
            // genre and not from a failed start.
            QVERIFY(!t.state.itemList().isEmpty());
            t.state.selectGenre(genre);
            QCOMPARE(t.state.selectedGenre(), genre);
            QVERIFY(t.state.isLoading());
            QTRY_VERIFY(!t.state.isLoading());
            QCOMPARE(t.catalog.asked().last(), QStringLiteral("contents type=movie genre=%1 page=1 kids=0").arg(genre));
            // The same chip again asks for nothing.
            t.state.selectGenre(genre);
            // One request for the first page and one for the genre; selecting the active chip
            // again adds none.
            QCOMPARE(t.catalog.countAsked("contents"), 2);
        }
        QVERIFY(t.state.itemList().isEmpty());
        QCOMPARE(t.state.emptyText(), QStringLiteral("No se encontraron contenidos de género \"%1\"").arg(genre));
    }

    // The home screen reuses the view for another kind: "Todos" again, page 1, the same chips.
    void anotherKindStartsOverWithoutReloadingTheChips() {
        Fixture t(QStringLiteral("series"), QStringLiteral("Series"));
        QVERIFY(t.started());
        // A genre and a second page are set up first, so that the change of kind has both to undo.
        t.state.selectGenre(QStringLiteral("Drama"));
        QTRY_VERIFY(!t.state.isLoading());
        QVERIFY(t.nextPageShown());
        QCOMPARE(t.state.currentPage(), 2);
        // Changing the kind starts the reload by itself. The title affects only the heading, so
        // setting it afterwards is enough.
        t.state.setType(QStringLiteral("anime"));
        t.state.setTitle(QStringLiteral("Anime"));
        // These three checks run before any answer can arrive: the reset and the clearing happen
        // within setType, so titles of the old kind never stay under the new heading.
        QCOMPARE(t.state.selectedGenre(), QStringLiteral("Todos"));
        QVERIFY(t.state.isLoading());
        QVERIFY(t.state.itemList().isEmpty());
        QTRY_VERIFY(!t.state.isLoading());
        QCOMPARE(t.catalog.asked().last(), QStringLiteral("contents type=anime genre= page=1 kids=0"));
        QCOMPARE(t.state.currentPage(), 1);
        // The chips are the same for every kind, so the one request made at the start still
        // serves.
        QCOMPARE(t.catalog.countAsked("genres"), 1);
        QVERIFY(t.setKids(true));
        QTRY_VERIFY(!t.state.isLoading());
        // The kids heading is the title with "Animadas" added, whatever the title is.
        QCOMPARE(t.state.heading(), QStringLiteral("Anime Animadas"));
    }

    void aClosedCatalogAsksForNothing() {
        Fixture t;
        QVERIFY(t.started());
        // After closing, each way to start a load is tried in turn: the pill, a genre, another
        // kind and a change of profile.
        t.state.close();
        t.state.loadNextPage();
        t.state.selectGenre(QStringLiteral("Drama"));
        t.state.setType(QStringLiteral("anime"));
        QVERIFY(t.setKids(true));
        QVERIFY(!t.state.isLoadingMore());
        QCOMPARE(t.f.api().requestsInFlight(), 0);
        // The only contents request is the first page from before closing.
        QCOMPARE(t.catalog.countAsked("contents"), 1);
    }

    void layoutByWidth_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("side");
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("rowSpacing");
        QTest::addColumn<qreal>("columnSpacing");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottom");
        QTest::addColumn<qreal>("heading");
        QTest::newRow("500") << 500.0 << 12.0 << 4 << 12.0 << 8.0 << 84.0 << 96.0 << 26.0;
        // Compare with the next row: 700 and 720 share the same grid, while the paddings above and
        // below and the heading size change between them.
        QTest::newRow("700") << 700.0 << 18.0 << 6 << 14.0 << 10.0 << 84.0 << 96.0 << 26.0;
        QTest::newRow("720") << 720.0 << 18.0 << 6 << 14.0 << 10.0 << 100.0 << 40.0 << 34.0;
        // The number of columns follows the width left inside the padding: 900 - 2 * 24 = 852
        // gives 6.
        QTest::newRow("900: 852 left") << 900.0 << 24.0 << 6 << 14.0 << 10.0 << 100.0 << 40.0 << 34.0;
        QTest::newRow("1280: 1232 left") << 1280.0 << 24.0 << 7 << 16.0 << 12.0 << 100.0 << 40.0 << 34.0;
        // 1298 - 48 = 1250 is enough for 8 columns, while the 1232 of the row above gives 7.
        // Testing the window width instead would put the change in the wrong place.
        QTest::newRow("1298: 1250 left") << 1298.0 << 24.0 << 8 << 16.0 << 12.0 << 100.0 << 40.0 << 34.0;
        QTest::newRow("1920") << 1920.0 << 24.0 << 8 << 16.0 << 12.0 << 100.0 << 40.0 << 34.0;
    }

    void layoutByWidth() {
        QFETCH(qreal, width);
        QFETCH(qreal, side);
        QFETCH(int, columns);
        QFETCH(qreal, rowSpacing);
        QFETCH(qreal, columnSpacing);
        QFETCH(qreal, top);
        QFETCH(qreal, bottom);
        QFETCH(qreal, heading);
        // The layout depends on the width alone, so it is computed without a state or a server.
        const CatalogLayout l = CategoryCatalogState::layoutFor(width);
        QCOMPARE(l.grid.sidePadding, side);
        QCOMPARE(l.grid.columns, columns);
        QCOMPARE(l.grid.rowSpacing, rowSpacing);
        QCOMPARE(l.grid.columnSpacing, columnSpacing);
        QCOMPARE(l.topPadding, top);
        QCOMPARE(l.bottomPadding, bottom);
        QCOMPARE(l.headingFontSize, heading);
        // The cards and their gaps fill the width left by the padding; cells are 0.63 : 1.
        QCOMPARE(columns * l.grid.cardWidth + (columns - 1) * columnSpacing, width - 2 * side);
        QCOMPARE(l.grid.cardWidth / l.grid.cardHeight, 0.63);
        // A cell is a card plus one gap, 113 + 8 = 121. Four cells take 484, one gap more than the
        // 476 available, because the last card has a gap after it too.
        QCOMPARE(l.grid.cellWidth * columns, width - 2 * side + columnSpacing);
    }
};

KAVRO_TEST_MAIN(CatalogScreenTest)
#include "tst_catalog_screen.moc"
