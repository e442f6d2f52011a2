// The catalog and search pages in a real window against the demo service.
#include "TestMain.h"
#include "CatalogPages.h"
#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/Navigator.h"
#include "presentation/screens/catalog/CategoryCatalogState.h"
#include "presentation/screens/search/SearchScreenState.h"

#include <QSignalSpy>

using namespace kavro;

namespace {

// A null item gives an empty string, so comparing with a non-empty text fails the test instead of
// crashing it.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

using catalogpages::titles;

}  // namespace

// Each test pushes a page through the shared Navigator, drives it by clicks and keys in the
// harness window, and checks both the visible items and the page's state object. One demo server
// serves the whole run, while init() and cleanup() replace the fixture and the window around each
// test and each data row. The server's request log therefore spans tests, so request counts are
// compared with a reading taken earlier in the same test.
class CatalogSearchUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    // Per test; the pages are popped before either goes, so no page outlives its services.
    std::unique_ptr<ScreenFixture> m_f;
    // Declared after the fixture, so it is also destroyed first if the members go without
    // cleanup().
    std::unique_ptr<UiHarness> m_h;

    // The closing space ends the path in the text looked for, so a longer path such as
    // /api/contents/x is not counted as /api/contents. Tests use the difference between two
    // readings, not the total.
    int logged(const QString& path) const { return m_server.requestCount(QStringLiteral("GET ") + path + QStringLiteral(" ")); }
    bool settled() { return m_h->stackSettled(); }
    // Waits for the profile change to finish and returns whether it did. Call it before pushing a
    // page, so that the page opens with the kids profile already active.
    bool setKids() {
        return ScreenFixture::finish(m_f->profiles().setActiveProfile(
            std::make_shared<const AccountProfile>(catalogpages::profile(QStringLiteral("k"), true))));
    }

    // Opens the catalog for one kind and returns the state object behind the page, or null if the
    // page did not become visible in time. Callers check the pointer before using it.
    CategoryCatalogState* pushCatalog(const QString& type, const QString& title) {
        // The app is loaded at the first push rather than in init(), which leaves a test room to
        // set the profile, the window size or the server's faults first. A second push in the same
        // test reuses the loaded window.
        if (!m_h->root())
            m_h->loadApp();
        Navigator::instance()->pushPage(Navigator::Page::Catalog, {{QStringLiteral("services"), QVariant::fromValue(m_f->services())},
                                                                   {QStringLiteral("type"), type},
                                                                   {QStringLiteral("title"), title}});
        QQuickItem* page = nullptr;
        // The condition stores the item it finds, so after the wait `page` is either the visible
        // page or still null from the last failed lookup.
        UiHarness::waitFor([&] { return (page = m_h->findVisible(QStringLiteral("catalogScreen"))) != nullptr; });
        return page ? page->property("screenState").value<CategoryCatalogState*>() : nullptr;
    }
    // Works as pushCatalog() does, but the search page takes just the services: its query and kind
    // come from the user.
    SearchScreenState* pushSearch() {
        if (!m_h->root())
            m_h->loadApp();
        Navigator::instance()->pushPage(Navigator::Page::Search, {{QStringLiteral("services"), QVariant::fromValue(m_f->services())}});
        QQuickItem* page = nullptr;
        UiHarness::waitFor([&] { return (page = m_h->findVisible(QStringLiteral("searchScreen"))) != nullptr; });
        return page ? page->property("screenState").value<SearchScreenState*>() : nullptr;
    }
    // Scrolls the catalog grid to its end.
    void scrollToEnd() {
        QQuickItem* grid = m_h->findVisible(QStringLiteral("catalogGrid"));
        // Finishes any pending layout first; without it contentHeight could still describe the
        // grid before the latest cards were added.
        grid->ensurePolished();
        // A grid's content need not start at 0, so the origin is part of the sum. With originY 0,
        // contentHeight 2000 and a height of 600 the last position is 1400, where the bottom of
        // the content meets the bottom of the view.
        const qreal end = grid->property("originY").toReal() + grid->property("contentHeight").toReal() - grid->height();
        grid->setProperty("contentY", end);
    }
    // Gives for example "-1280x720", so that shots of the same page at different window sizes get
    // different names.
    QString tag() const { return QStringLiteral("-%1x%2").arg(m_h->view().width()).arg(m_h->view().height()); }

private Q_SLOTS:
    void initTestCase() {
        // Set before the server starts and before the first fixture is built, so both come up with
        // the variable in place.
        qputenv("KAVRO_TEST_RUN", "1");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    void init() {
        m_f = std::make_unique<ScreenFixture>();
        // The fixture must point at the server before a page is pushed, because pages get their
        // services from it.
        m_f->pointAt(m_server.baseUrlString());
        m_h = std::make_unique<UiHarness>();
    }

    void cleanup() {
        // The order matters. The pages go first while their services still exist, then the window,
        // then the server's faults, and the fixture last. This also runs after a failed check, so
        // a latency that a test had no chance to remove does not slow the next one.
        m_h->popToRoot();
        // Uses find() rather than findVisible(), so a page that is hidden but still exists keeps
        // the wait going. With no root no page was ever pushed, and there is nothing to wait for.
        if (m_h->root())
            UiHarness::waitFor([&] { return !m_h->find(QStringLiteral("catalogScreen")) && !m_h->find(QStringLiteral("searchScreen")); }, 10000);
        m_h.reset();
        DemoStreams::setFaults(m_server, {});
        m_f.reset();
    }

    // 30 movies: a first page of 24 with the pill, then the last 6 when the grid nears its end.
    void moviesPageByPage() {
        CategoryCatalogState* s = pushCatalog(QStringLiteral("movie"), QStringLiteral("Películas"));
        QVERIFY(s);
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogCard0")));
        QCOMPARE(s->itemList().size(), 24);
        QCOMPARE(textOf(m_h->findVisible(QStringLiteral("catalogHeading"))), QStringLiteral("Películas"));
        QVERIFY(!m_h->findVisible(QStringLiteral("catalogKidsStrip")));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("genreChip1")));
        QCOMPARE(textOf(m_h->findVisible(QStringLiteral("genreChip0"))), QStringLiteral("Todos"));
        QVERIFY(settled());
        // Seven columns at 1280: the eighth card starts the second row.
        QQuickItem* first = m_h->findVisible(QStringLiteral("catalogCard0"));
        QCOMPARE(m_h->findVisible(QStringLiteral("catalogCard7"))->mapToScene({0, 0}).x(), first->mapToScene({0, 0}).x());
        // QCOMPARE compares doubles with a small relative tolerance, so rounding in the division
        // does not fail this.
        QCOMPARE(first->width() / first->height(), 0.63);
        // Read once the first page is in and the stack is at rest, so the increase checked below
        // belongs to the second page alone.
        const int pages = logged(QStringLiteral("/api/contents"));
        scrollToEnd();
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogLoadMore")));
        QTRY_COMPARE(s->itemList().size(), 30);
        QCOMPARE(logged(QStringLiteral("/api/contents")), pages + 1);
        QVERIFY(!s->hasMore());
        // The six new cards made the content longer, so the old end is no longer the end. Reaching
        // the new one must not send another request, which the unchanged count below confirms.
        scrollToEnd();
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogCard29")));
        QTRY_VERIFY(!m_h->findVisible(QStringLiteral("catalogLoadMore")));  // the pill is gone
        QCOMPARE(logged(QStringLiteral("/api/contents")), pages + 1);
        m_h->screenshot(QStringLiteral("catalog-last-page") + tag());
    }

    // Tab walks the cards; the grid scrolls each focused card fully into view, down and back up.
    void tabKeepsTheFocusedCardInView() {
        CategoryCatalogState* s = pushCatalog(QStringLiteral("movie"), QStringLiteral("Películas"));
        QVERIFY(s);
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogCard0")));
        QVERIFY(settled());
        QQuickItem* grid = m_h->findVisible(QStringLiteral("catalogGrid"));
        QVERIFY(grid);
        // The resting position is kept to prove below that the grid really scrolled, not just that
        // the focus moved.
        const qreal top = grid->property("contentY").toReal();
        const auto fullyShown = [&](int index) {
            // The card may not exist while it is far outside the view, so a null result counts as
            // not shown yet and the caller tries again.
            QQuickItem* card = m_h->find(QStringLiteral("catalogCard%1").arg(index));
            if (!card || !card->hasActiveFocus())
                return false;
            // The card's rectangle is taken in the grid's own coordinates, where 0 is the top edge
            // of the view whatever the scroll position. A card cut off at either edge fails.
            const QRectF r = card->mapRectToItem(grid, QRectF(0, 0, card->width(), card->height()));
            return r.top() >= 0 && r.bottom() <= grid->height();
        };
        // Starting on card 0 makes the arithmetic simple: 21 tabs forward end on index 21, and 21
        // back end on index 0 again.
        m_h->findVisible(QStringLiteral("catalogCard0"))->forceActiveFocus(Qt::TabFocusReason);
        // Seven columns at 1280 × 720: the 22nd card is in the fourth row, below the fold.
        m_h->tab(21);
        QTRY_VERIFY(fullyShown(21));
        QVERIFY(grid->property("contentY").toReal() > top);
        m_h->tab(21, true);
        QTRY_VERIFY(fullyShown(0));
    }

    // A genre chip asks for that genre; one the kind does not have shows the empty text.
    void genreChipsAndTheEmptyText() {
        CategoryCatalogState* s = pushCatalog(QStringLiteral("anime"), QStringLiteral("Anime"));
        QVERIFY(s);
        QTRY_VERIFY(!s->isLoading());
        QTRY_VERIFY(s->genres().size() > 2);
        QVERIFY(settled());
        // The chip names carry the index in this list, so one copy is used for both lookups. A
        // genre missing from it would give "genreChip-1", which is not found and fails the check
        // on the chip.
        const QStringList genres = s->genres();
        // Terror has to come last, because the checks after the loop look at the empty result it
        // leaves behind.
        for (const QString& genre : {QStringLiteral("Fantasía"), QStringLiteral("Terror")}) {
            QQuickItem* chip = m_h->findVisible(QStringLiteral("genreChip%1").arg(genres.indexOf(genre)));
            QVERIFY(chip);
            QQuickItem* chips = m_h->findVisible(QStringLiteral("genreChips"));
            // Mode 0 is Beginning, which brings the chip to the left edge of the row. A click on a
            // chip outside the window would miss it, so the test waits for the position before it
            // clicks.
            QMetaObject::invokeMethod(chips, "positionViewAtIndex", Q_ARG(int, int(genres.indexOf(genre))), Q_ARG(int, 0));
            QTRY_VERIFY(chip->mapToItem(chips, {0, 0}).x() >= 0);
            m_h->click(chip);
            QTRY_VERIFY(!s->isLoading());
            QCOMPARE(s->selectedGenre(), genre);
        }
        // Fantasía has anime; Terror none.
        QVERIFY(m_h->findVisible(QStringLiteral("catalogEmpty")));
        QCOMPARE(textOf(m_h->findVisible(QStringLiteral("catalogEmptyText"))),
                 QStringLiteral("No se encontraron contenidos de género \"Terror\""));
        QVERIFY(!m_h->findVisible(QStringLiteral("catalogCard0")));
        QVERIFY(!m_h->findVisible(QStringLiteral("catalogLoadMore")));
        QVERIFY(m_server.logText().contains(QStringLiteral("GET /api/contents")));
    }

    // A kids profile: the headings change and the demo's kids titles that are not animated go.
    void kidsCatalog() {
        QVERIFY(setKids());
        CategoryCatalogState* s = pushCatalog(QStringLiteral("movie"), QStringLiteral("Películas"));
        QVERIFY(s);
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogCard0")));
        QCOMPARE(textOf(m_h->findVisible(QStringLiteral("catalogHeading"))), QStringLiteral("Películas Animadas"));
        QCOMPARE(textOf(m_h->findVisible(QStringLiteral("catalogSubtitle"))),
                 QStringLiteral("Catálogo animado e infantil filtrado de películas en KAVRO"));
        QVERIFY(m_h->findVisible(QStringLiteral("catalogKidsStrip")));
        QStringList shown = titles(s->itemList());
        // Sorting both sides the same way makes this a check on which titles are shown, not on the
        // order the service sends them in.
        shown.sort();
        QCOMPARE(shown, (QStringList{"Dragoncito y la Luna", "El Robot que Quería Bailar", "La Ciudad de Papel",
                                      "Pequeño Gigante Azul"}));
        QVERIFY(!s->hasMore());
        QVERIFY(settled());
        m_h->screenshot(QStringLiteral("catalog-kids") + tag());
    }

    // Typing a word sends one search after the pause; the kind chip searches at once.
    void searchAsYouType() {
        SearchScreenState* s = pushSearch();
        QVERIFY(s);
        QVERIFY(settled());
        QQuickItem* field = m_h->findVisible(QStringLiteral("searchField"));
        QTRY_VERIFY(field->hasActiveFocus());  // the field has the keyboard on opening
        QVERIFY(m_h->findVisible(QStringLiteral("searchWelcome")));
        QVERIFY(!m_h->findVisible(QStringLiteral("searchClearButton")));
        const int before = logged(QStringLiteral("/api/search"));
        m_h->typeText(QStringLiteral("faro"));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("searchCard0")));
        QCOMPARE(logged(QStringLiteral("/api/search")), before + 1);  // one request for the burst
        QCOMPARE(textOf(m_h->findVisible(QStringLiteral("searchCount"))), QStringLiteral("1 resultados encontrados"));
        QCOMPARE(titles(s->resultList()), QStringList{"El Último Faro"});
        QVERIFY(m_h->findVisible(QStringLiteral("searchClearButton")));

        // Another word; then "Series" searches at once, without the pause.
        field->setProperty("text", QString());
        // The text was set from code and not typed, so the state is told of the empty query
        // directly.
        s->_onQueryChanged(QString());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("searchWelcome")));
        m_h->typeText(QStringLiteral("la"));
        // Both flags are needed: the first covers the pause after the last key, the second the
        // request that follows it. Either one alone could be false while the other part is still
        // to come.
        QTRY_VERIFY(!s->searchPending() && !s->isSearching());
        const int typed = logged(QStringLiteral("/api/search"));
        QVERIFY(s->resultList().size() > 1);
        // The answer may already be in by the time the click returns: count the flag's changes.
        QSignalSpy searching(s, &SearchScreenState::isSearchingChanged);
        m_h->click(m_h->findVisible(QStringLiteral("typeChip2")));
        // No search is waiting right after the click, which shows that the chip skipped the typing
        // pause.
        QVERIFY(!s->searchPending());
        // Two changes mean the flag went up and came down again. Waiting for !isSearching() alone
        // could succeed before the search had begun.
        QTRY_VERIFY(searching.count() >= 2 && !s->isSearching());
        QCOMPARE(logged(QStringLiteral("/api/search")), typed + 1);
        // Without this an empty list would pass the loop below with nothing checked.
        QVERIFY(!s->resultList().isEmpty());
        for (const MediaItem& item : s->resultList())
            QCOMPARE(item.type, QStringLiteral("series"));
        QVERIFY(settled());
        m_h->screenshot(QStringLiteral("search-series") + tag());

        // The clear button empties the field; the welcome comes back after the pause.
        m_h->click(m_h->findVisible(QStringLiteral("searchClearButton")));
        QCOMPARE(field->property("text").toString(), QString());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("searchWelcome")));
    }

    // The query is shown as typed and as text; a detail page opened from the results returns
    // to them.
    void noResultsThenResultsKeptUnderADetailPage() {
        SearchScreenState* s = pushSearch();
        QVERIFY(s);
        QVERIFY(settled());
        m_h->typeText(QStringLiteral("<b>x</b>"));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("searchNoResults")));
        QCOMPARE(textOf(m_h->findVisible(QStringLiteral("searchNoResultsText"))),
                 QStringLiteral("No se encontraron resultados para \"<b>x</b>\""));
        // With PlainText the tags are shown as characters; a rich text format would turn the x
        // bold and hide them.
        QCOMPARE(m_h->findVisible(QStringLiteral("searchNoResultsText"))->property("textFormat").toInt(), int(Qt::PlainText));

        QQuickItem* field = m_h->findVisible(QStringLiteral("searchField"));
        field->setProperty("text", QString());
        m_h->typeText(QStringLiteral("luna"));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("searchCard0")));
        const QStringList found = titles(s->resultList());
        // Taken after the results are in, so any search sent by opening the detail page or coming
        // back from it would show as a difference.
        const int searches = logged(QStringLiteral("/api/search"));
        QVERIFY(settled());
        m_h->click(m_h->findVisible(QStringLiteral("searchCard0")));
        // Root, search and detail make three. The search page stays on the stack underneath, which
        // is why `s` and `field` are still used after the pop.
        QTRY_COMPARE(Navigator::instance()->depth(), 3);
        QVERIFY(settled());
        QVERIFY(Navigator::instance()->pop());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("searchCard0")));
        QVERIFY(settled());
        QCOMPARE(titles(s->resultList()), found);
        QCOMPARE(field->property("text").toString(), QStringLiteral("luna"));
        QCOMPARE(logged(QStringLiteral("/api/search")), searches);
    }

    // Loading, empty, results and loading more, at three widths.
    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("700") << QSize(700, 800);
        QTest::newRow("1280") << QSize(1280, 720);
        QTest::newRow("1920") << QSize(1920, 1080);
    }
    void screenshots() {
        QFETCH(QSize, size);
        // Resized before the first push, so the page is laid out at this size from the start.
        m_h->resize(size);
        // Catalog: loading (the service slowed down), then more loading at the end of page 1.
        QVERIFY(DemoStreams::setFaults(m_server, R"({"latency_ms": 2500})"));
        CategoryCatalogState* c = pushCatalog(QStringLiteral("movie"), QStringLiteral("Películas"));
        QVERIFY(c);
        QVERIFY(settled());
        QVERIFY(c->isLoading());
        QVERIFY(m_h->findVisible(QStringLiteral("catalogSkeleton")));
        m_h->screenshot(QStringLiteral("catalog-loading") + tag());
        // The default wait of five seconds leaves little room above the added latency, hence the
        // longer limit here and below.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 15000);
        if (!c->isLoadingMore())
            c->loadNextPage();  // a tall window asks by itself
        QVERIFY(c->isLoadingMore());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogMoreSkeleton")));
        QVERIFY(settled());
        scrollToEnd();
        QTRY_COMPARE(textOf(m_h->findVisible(QStringLiteral("loadMoreText"))), QStringLiteral("Cargando más títulos..."));
        m_h->screenshot(QStringLiteral("catalog-loading-more") + tag());
        // Lifted while the second page is still loading, so that the requests after it are
        // answered without the delay.
        QVERIFY(DemoStreams::setFaults(m_server, {}));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoadingMore(), 15000);
        // Results, with their posters.
        QMetaObject::invokeMethod(m_h->findVisible(QStringLiteral("catalogGrid")), "positionViewAtBeginning");
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogCard0")));
        QTRY_VERIFY_WITH_TIMEOUT(UiHarness::findBelow(m_h->findVisible(QStringLiteral("catalogCard0")), QStringLiteral("cardPicture"))
                                     ->property("pictureShown").toBool(), 15000);
        m_h->screenshot(QStringLiteral("catalog-results") + tag());
        // Empty: the view reused for anime (as the home tabs do), and a genre anime do not have.
        QQuickItem* page = m_h->findVisible(QStringLiteral("catalogScreen"));
        // The page and its state `c` stay the same and just the kind changes. The paging must
        // start again, which the check for page 1 confirms after the second page was loaded for
        // movies.
        page->setProperty("type", QStringLiteral("anime"));
        page->setProperty("title", QStringLiteral("Anime"));
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(c->currentPage(), 1);
        c->selectGenre(QStringLiteral("Terror"));
        QTRY_VERIFY(!c->isLoading());
        QVERIFY(c->itemList().isEmpty());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogEmptyText")));
        m_h->screenshot(QStringLiteral("catalog-empty") + tag());
        // The catalog page goes away here, so `c` must not be used below this line.
        m_h->popToRoot();

        // Search: welcome, searching, no results, results.
        SearchScreenState* s = pushSearch();
        QVERIFY(s);
        QVERIFY(settled());
        m_h->screenshot(QStringLiteral("search-welcome") + tag());
        QVERIFY(DemoStreams::setFaults(m_server, R"({"latency_ms": 2500})"));
        m_h->typeText(QStringLiteral("el"));
        QTRY_VERIFY(s->isSearching());
        m_h->screenshot(QStringLiteral("search-loading") + tag());
        QVERIFY(DemoStreams::setFaults(m_server, {}));
        QTRY_VERIFY_WITH_TIMEOUT(!s->isSearching(), 15000);
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("searchCard0")));
        m_h->screenshot(QStringLiteral("search-results") + tag());
        // Typed after the "el" still in the field, so the query becomes "elzzz", which matches
        // nothing.
        m_h->typeText(QStringLiteral("zzz"));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("searchNoResults")));
        m_h->screenshot(QStringLiteral("search-empty") + tag());
    }
};

// The class with Q_OBJECT lives in this .cpp, so its generated meta-object code is included below,
// after the full declaration.
KAVRO_TEST_MAIN(CatalogSearchUiTest)
#include "tst_catalog_search_ui.moc"
