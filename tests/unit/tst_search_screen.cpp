// The search page's state: the delay, the kind chips, kids mode, the texts, and searches that
// answer out of order.
#include "TestMain.h"
#include "CatalogPages.h"
#include "ScreenFixture.h"

#include "app/Navigator.h"
#include "presentation/screens/search/SearchScreenState.h"

#include <QSignalSpy>

using namespace kavro;
using namespace catalogpages;

namespace {

// The titles as shown, after the page's own filtering, in their order on screen.
QStringList titlesOf(const SearchScreenState& s) { return titles(s.resultList()); }

// A search page with a scripted service: each query finds three animated titles named after
// it ("luna 1" …), unless `found` says otherwise.
struct Fixture {
    // The order of these members matters: the catalog is built on the fixture's server, and the
    // state, declared after both, is destroyed before the services it uses.
    ScreenFixture f;
    Catalog catalog{f.server()};
    SearchScreenState state;
    // Keys are written as Catalog::keyOf() builds them, for example "search q=luna type= kids=0".
    QHash<QString, QList<Entry>> found;  // key -> results

    // The answer callback is in place before start(), and the services are set before it as well,
    // so the page never starts half wired. The callback captures this, so a Fixture must stay
    // where it was built.
    Fixture() {
        catalog.answer = [this](const RecordedRequest& r) {
            const QString key = Catalog::keyOf(r);
            // Tests for the key, not for a filled list: an empty list entered on purpose means no
            // results and must not fall back to the three default titles.
            if (found.contains(key))
                return ScriptedResponse::json(listBody(found.value(key), "results"));
            // The default titles are animated, so they also pass the filter of a kids profile and
            // a test needs no extra setup for it.
            return ScriptedResponse::json(
                listBody(titled(r.query().queryItemValue("q", QUrl::FullyDecoded), 3, "movie", "Animación"), "results"));
        };
        state.setServices(f.services());
        state.start();
    }
    // Counts requests the server was asked for, so a search still in its typing delay is not
    // included.
    int searches() const { return catalog.countAsked("search"); }
    // Types `text` and waits until its search was answered.
    bool searched(const QString& text) {
        // Taken before typing, so that an earlier search cannot satisfy the wait. A blank text
        // sends nothing, so this would time out and return false; use it only with text that
        // really searches.
        const int before = searches();
        state._onQueryChanged(text);
        return QTest::qWaitFor([&] { return searches() > before && !state.isSearching() && !state.searchPending(); }, 5000);
    }
    // The two profiles have different ids, so this changes the active profile and not just a flag
    // on the same one.
    bool setKids(bool kids) {
        return ScreenFixture::finish(f.profiles().setActiveProfile(
            std::make_shared<const AccountProfile>(profile(kids ? QStringLiteral("k") : QStringLiteral("a"), kids))));
    }
};

}  // namespace

// Lets a data column and QFETCH carry a list of entries. It stands outside the anonymous
// namespace, with the name written in full, because the macro has to be used at global scope.
Q_DECLARE_METATYPE(QList<catalogpages::Entry>)

class SearchScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void welcomeUntilSomethingIsTyped() {
        Fixture t;
        QCOMPARE(t.state.view(), SearchScreenState::View::Welcome);
        QVERIFY(!t.state.isSearching());
        QCOMPARE(t.state.welcomeText(), QStringLiteral("Encuentra tus títulos favoritos en el catálogo de KAVRO"));
        QCOMPARE(t.state.fieldHint(), QStringLiteral("Buscar películas, series, anime, géneros..."));
    }

    // Keystrokes in quick succession send one request, for all of them, once typing paused.
    void oneSearchPerBurstOfTyping() {
        Fixture t;
        // Two signals make one complete search, on and then off; the wait below relies on that
        // count so as not to end before the search began.
        QSignalSpy searching(&t.state, &SearchScreenState::isSearchingChanged);
        t.state._onQueryChanged(QStringLiteral("l"));
        t.state._onQueryChanged(QStringLiteral("lu"));
        QCOMPARE(t.state.query(), QStringLiteral("lu"));
        QVERIFY(t.state.searchPending());
        // The text is taken over at once but nothing is sent during the delay; each further
        // keystroke replaces the search that was waiting.
        QCOMPARE(t.searches(), 0);
        QVERIFY(!t.state.isSearching());  // nothing changes until the search starts
        // One search ran once the typing paused: searching, then not.
        QTRY_VERIFY(!t.state.searchPending() && searching.count() == 2);
        QVERIFY(!t.state.isSearching());
        // The whole list is compared, so a request for the lone "l" would show up here.
        QCOMPARE(t.catalog.asked(), QStringList{"search q=lu type= kids=0"});
        QCOMPARE(t.state.view(), SearchScreenState::View::Results);
        QCOMPARE(titlesOf(t.state), (QStringList{"lu 1", "lu 2", "lu 3"}));
        QCOMPARE(t.state.countText(), QStringLiteral("3 resultados encontrados"));
    }

    void blankQueriesShowTheWelcome_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
    }

    void blankQueriesShowTheWelcome() {
        QFETCH(QString, text);
        Fixture t;
        // A real search first, so that there are results which the blank text has to clear.
        QVERIFY(t.searched(QStringLiteral("luna")));
        t.state._onQueryChanged(text);
        QTRY_VERIFY(!t.state.searchPending());
        QVERIFY(!t.state.isSearching());
        QCOMPARE(t.f.api().requestsInFlight(), 0);
        // Only the "luna" search. Text made of spaces counts as blank and never reaches the
        // service.
        QCOMPARE(t.searches(), 1);
        QCOMPARE(t.state.view(), SearchScreenState::View::Welcome);
        QVERIFY(t.state.resultList().isEmpty());
    }

    void kindChipsSearchAtOnce() {
        Fixture t;
        t.state._onTypeSelected(QStringLiteral("series"));  // nothing typed: nothing to search
        QCOMPARE(t.searches(), 0);
        QVERIFY(t.searched(QStringLiteral("luna")));
        t.state._onTypeSelected(QStringLiteral("movie"));
        // Checked right after the call, with no event loop turn in between: the search has to
        // start within the call itself.
        QVERIFY(t.state.isSearching());  // no delay
        QVERIFY(!t.state.searchPending());
        QTRY_VERIFY(!t.state.isSearching());
        QCOMPARE(t.catalog.asked().last(), QStringLiteral("search q=luna type=movie kids=0"));
        // Choosing the kind that is already chosen starts nothing, so the count below stays at
        // two: the typed "luna" and the switch to "movie".
        t.state._onTypeSelected(QStringLiteral("movie"));
        QVERIFY(!t.state.isSearching());
        QCOMPARE(t.f.api().requestsInFlight(), 0);
        QCOMPARE(t.searches(), 2);
        // The empty string is the value behind this chip and removes the type from the request;
        // being a real change, it searches again.
        t.state._onTypeSelected(QString());  // "Todo"
        QTRY_COMPARE(t.searches(), 3);
        QCOMPARE(t.catalog.asked().last(), QStringLiteral("search q=luna type= kids=0"));
    }

    void textsOfTheResults_data() {
        QTest::addColumn<bool>("kids");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<Entry>>("results");
        QTest::addColumn<QString>("countText");
        QTest::addColumn<QString>("hint");
        // Three animated entries and two dramas. For a kids profile the dramas are dropped on the
        // page, so the text counts 3 and not the 5 that the service sent.
        QList<Entry> mixed = titled("Anim", 3, "series", "Animación");
        mixed << Entry{"Drama 1", "movie", "Drama", {}} << Entry{"Drama 2", "movie", "Drama", {}};
        QTest::newRow("kids: 5 found, 2 not animated") << true << "luna" << mixed
            << "3 resultados encontrados (Filtro Niños activo)" << "Intenta buscar con otro término de anime o animación";
        QTest::newRow("one: no singular") << false << "luna" << titled("Luna", 1)
            << "1 resultados encontrados" << "Intenta buscar con otro término o género";
        // The request uses the trimmed text, while the message quotes it with its spaces.
        QTest::newRow("none, quoted as typed") << false << "  zz z " << QList<Entry>()
            << "0 resultados encontrados" << "Intenta buscar con otro término o género";
        QTest::newRow("markup stays text") << false << "<b>x</b>" << QList<Entry>()
            << "0 resultados encontrados" << "Intenta buscar con otro término o género";
    }

    void textsOfTheResults() {
        QFETCH(bool, kids);
        QFETCH(QString, query);
        QFETCH(QList<Entry>, results);
        QFETCH(QString, countText);
        QFETCH(QString, hint);
        Fixture t;
        // The profile is set before typing, so that the one search already goes out with its kids
        // flag.
        QVERIFY(t.setKids(kids));
        // The key repeats the trimming and the flag the page applies; with any other key the
        // scripted results would not be found and the default three would come back.
        t.found.insert(QStringLiteral("search q=%1 type= kids=%2").arg(query.trimmed(), kids ? "1" : "0"), results);
        QVERIFY(t.searched(query));
        QCOMPARE(t.catalog.asked().last(), QStringLiteral("search q=%1 type= kids=%2").arg(query.trimmed(), kids ? "1" : "0"));
        QCOMPARE(t.state.countText(), countText);
        QCOMPARE(t.state.hintText(), hint);
        QCOMPARE(t.state.isKids(), kids);
        // Derived from the unfiltered list. That works for these rows because the kids row keeps
        // three of its entries.
        QCOMPARE(t.state.view(), results.isEmpty() ? SearchScreenState::View::NoResults : SearchScreenState::View::Results);
        // Checked for rows with results too: the text follows the query and does not depend on the
        // current view.
        QCOMPARE(t.state.noResultsText(), QStringLiteral("No se encontraron resultados para \"%1\"").arg(query));
        for (const MediaItem& item : t.state.resultList())
            QVERIFY(!kids || item.isAnimated());
    }

    // The newest search is the one shown; an older answer, early or late, changes nothing.
    void staleSearchesNeverLand_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("older answers after the newer") << "after";
        QTest::newRow("older answers while the newer is out") << "while";
        QTest::newRow("field cleared while searching") << "cleared";
        QTest::newRow("kids switch while searching") << "kids";
    }

    void staleSearchesNeverLand() {
        QFETCH(QString, how);
        Fixture t;
        const QString old = QStringLiteral("search q=lu type= kids=0");
        // Put on hold before typing, so the answer cannot slip through before the test is ready.
        t.catalog.held << old;
        t.state._onQueryChanged(QStringLiteral("lu"));
        QTRY_COMPARE(t.f.server().heldCount(), 1);
        QVERIFY(t.state.isSearching());
        QString expected;
        if (how == u"after" || how == u"while") {
            if (how == u"while")
                t.catalog.held << QStringLiteral("search q=luna type= kids=0");
            t.state._onQueryChanged(QStringLiteral("luna"));
            // No longer pending means that the delay is over and the newer search has replaced the
            // older one.
            QTRY_VERIFY(!t.state.searchPending());
            expected = QStringLiteral("luna 1");
            if (how == u"while") {
                QTRY_COMPARE(t.f.server().heldCount(), 2);
                QVERIFY(t.catalog.release(old));
                // One request left in flight shows that the older answer has really arrived; only
                // then do the next checks prove that it was ignored.
                QTRY_COMPARE(t.f.api().requestsInFlight(), 1);
                QVERIFY(t.state.isSearching());  // still waiting for the newer one
                QVERIFY(t.state.resultList().isEmpty());
                QVERIFY(t.catalog.release(QStringLiteral("search q=luna type= kids=0")));
            }
        } else if (how == u"cleared") {
            // Clearing ends the searching state without waiting for the answer, which is still
            // held; the final expectation stays empty.
            t.state.clearQuery();
            QTRY_VERIFY(!t.state.isSearching());
            QCOMPARE(t.state.view(), SearchScreenState::View::Welcome);
        } else {
            // The flag is part of the key, so the repeated search is not on hold and is answered,
            // while the adult one stays out.
            QVERIFY(t.setKids(true));  // an open search runs again for the kids profile
            QTRY_COMPARE(t.catalog.asked().last(), QStringLiteral("search q=lu type= kids=1"));
            expected = QStringLiteral("lu 1");
        }
        QTRY_VERIFY(!t.state.isSearching());
        const QStringList before = titlesOf(t.state);
        QCOMPARE(before.isEmpty() ? QString() : before.first(), expected);
        // Spies and not just a comparison at the end: a late answer that switched the state on and
        // back off would leave equal values but still make the page flicker.
        QSignalSpy searching(&t.state, &SearchScreenState::isSearchingChanged);
        QSignalSpy view(&t.state, &SearchScreenState::viewChanged);
        // In the "while" case this answer has already been released, so the return value is not
        // checked here.
        t.catalog.release(old);
        QTRY_COMPARE(t.f.api().requestsInFlight(), 0);
        QCOMPARE(titlesOf(t.state), before);
        QCOMPARE(searching.count(), 0);
        QCOMPARE(view.count(), 0);
    }

    void closingDropsThePendingSearch() {
        Fixture t;
        t.state._onQueryChanged(QStringLiteral("luna"));
        QVERIFY(t.state.searchPending());
        t.state.close();
        QVERIFY(!t.state.searchPending());
        // After the close the input handlers may still be called; they must not arm the delay
        // again or, as with the chip below, start a search at once.
        t.state._onQueryChanged(QStringLiteral("lunas"));
        QVERIFY(!t.state.searchPending());
        t.state._onTypeSelected(QStringLiteral("anime"));
        QVERIFY(!t.state.isSearching());
        QCOMPARE(t.f.api().requestsInFlight(), 0);
        QCOMPARE(t.searches(), 0);
    }

    // A result runs the opener's action with its record; without one the page opens the detail
    // page itself. A closed page opens nothing.
    void openingAResult() {
        Fixture t;
        QVERIFY(t.searched(QStringLiteral("luna")));
        const MediaItem chosen = t.state.resultList().at(1);
        QSignalSpy pushed(Navigator::instance(), &Navigator::pagePushed);
        t.state.openItem(chosen);
        QCOMPARE(pushed.count(), 1);
        // Arguments 1 and 2 of pagePushed are the page's URL and the properties handed to it; the
        // record goes along whole, not as an id.
        QCOMPARE(pushed.at(0).at(1).toUrl(), Navigator::pageUrl(Navigator::Page::Detail));
        QCOMPARE(pushed.at(0).at(2).toMap().value("item").value<MediaItem>(), chosen);

        QObject opener;
        QList<MediaItem> opened;
        // Set by property name, the way an opening page hands it over. The opener must outlive the
        // calls below, since the action is bound to it.
        t.state.setProperty("itemTapAction", QVariant::fromValue(PageAction::bind(&opener, [&](const QVariant& v) {
            opened << v.value<MediaItem>();
        })));
        t.state.openItem(chosen);
        QCOMPARE(opened, QList<MediaItem>{chosen});
        // Still the push from before: with an action set, the page leaves the navigation to its
        // opener.
        QCOMPARE(pushed.count(), 1);
        t.state.close();
        t.state.openItem(chosen);
        QCOMPARE(opened.size(), 1);
    }

    void kindOptionsInOrder() {
        QStringList labels, values;
        for (const QVariant& v : SearchScreenState::typeOptions()) {
            labels << v.toMap().value("label").toString();
            values << v.toMap().value("value").toString();
        }
        QCOMPARE(labels, (QStringList{"Todo", "Películas", "Series", "Animes"}));
        // The values are what _onTypeSelected() takes and what goes into the request's type; the
        // empty one stands for no filter.
        QCOMPARE(values, (QStringList{"", "movie", "series", "anime"}));
    }
};

KAVRO_TEST_MAIN(SearchScreenTest)
#include "tst_search_screen.moc"
