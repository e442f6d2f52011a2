// The home page as the app's first page, in a real window against the demo service.
#include "TestMain.h"
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/KavroApp.h"
#include "app/Navigator.h"
#include "presentation/screens/home/HomeScreenState.h"

#include <QRegularExpression>

using namespace kavro;

namespace {

// Passes null through, so a lookup inside a missing shelf gives null instead of a crash. Together
// with textOf(), a missing shelf ends up as an empty string.
QQuickItem* in(QQuickItem* item, const QString& name) { return item ? UiHarness::findBelow(item, name) : nullptr; }
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

// An empty model also passes, since all_of over nothing is true: this tells that no wrong title is
// present, not that there are titles.
bool allAnimated(RecordListModel* model) {
    const QList<MediaItem> list = model->records<MediaItem>();
    return std::all_of(list.cbegin(), list.cend(), [](const MediaItem& m) { return m.isAnimated(); });
}

QStringList idsOf(RecordListModel* model) {
    QStringList out;
    for (const MediaItem& m : model->records<MediaItem>())
        out << m.id;
    return out;
}

}  // namespace

// Drives the real window with clicks and reads results from both the item tree and the page's
// HomeScreenState. One demo server serves the whole run, while services and window are made anew
// for each test. A test that needs an account or stored history prepares them through m_f first
// and calls openHome() afterwards, so the page finds them on its first load. Changes on screen
// arrive later than the action that causes them, hence the QTRY_ checks after clicks and resizes.
class HomeUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    // Per test; the pages are popped before either goes, so no page outlives its services.
    std::unique_ptr<ScreenFixture> m_f;
    // Null until openHome() has run. Declared after m_f, so plain member destruction also takes
    // the window down before the services.
    std::unique_ptr<UiHarness> m_h;

    // Stores a ready token through the API object, with no sign-in page involved. A wait that
    // yields no value counts as a failed sign-in.
    bool signIn(DevServerProcess::DemoUser user) {
        return ScreenFixture::await(m_f->api().saveToken(m_server.demoToken(user))).value_or(false);
    }

    // The app with the home page first, talking to the test's services; loaded and settled.
    HomeScreenState* openHome(QSize size = {1280, 720}) {
        // The app's own first page, with the test's services.
        Navigator::instance()->setRootPage(KavroApp::firstPageUrl(),
                                           {{QStringLiteral("services"), QVariant::fromValue(m_f->services())}});
        // The Navigator is one shared instance, so its root page has to be set again for each
        // test, with this test's services, before loadApp() runs.
        m_h = std::make_unique<UiHarness>(size);
        if (!m_h->loadApp())
            return nullptr;
        // A missing page or a state of another type gives null here, skips the wait and is
        // returned as null; callers therefore check the result before anything else.
        QQuickItem* page = m_h->find(QStringLiteral("homeScreen"));
        auto* s = page ? page->property("screenState").value<HomeScreenState*>() : nullptr;
        if (s && !UiHarness::waitFor([s] { return !s->isLoading(); }, 15000))
            return nullptr;
        return s;
    }
    // Finds visible items only, so a negated shelf() holds both for a shelf that does not exist
    // and for one that is merely hidden.
    QQuickItem* shelf(const QString& name) const { return m_h->findVisible(name); }
    QString heading(const QString& shelfName) const { return textOf(in(shelf(shelfName), QStringLiteral("shelfTitle"))); }
    bool settled() { return m_h->stackSettled(); }
    // Every shelf's first visible posters have their pictures, and the cross-fade is over.
    bool drawn() {
        // Looks the body up again on each try, so it may also appear during the wait; gives up
        // with false after five seconds.
        return UiHarness::waitFor([this] {
            QQuickItem* body = m_h->find(QStringLiteral("homeBody"));
            return body && body->opacity() == 1;
        }, 5000);
    }
    // The home column scrolled so `item` is in view, below the top bar.
    void scrollTo(QQuickItem* item) {
        QQuickItem* content = m_h->findVisible(QStringLiteral("homeContent"));
        // Mapped into the content item rather than the window, so the position does not depend on
        // how far the column is scrolled already.
        const QPointF at = item->mapToItem(content->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        // The furthest the column can scroll. Content shorter than the window would give a
        // negative number; 0 keeps the bounds below in order.
        const qreal most = qMax<qreal>(0, content->property("contentHeight").toReal() - content->height());
        // Leaves 120 pixels above the item. With a content height of 2000 in a window of 720 the
        // limit is 1280: an item at 900 scrolls to 780, one at 80 stays at 0 and one at 1500 stops
        // at 1280.
        content->setProperty("contentY", qBound<qreal>(0, at.y() - 120, most));
    }
    // Uses the view's actual size, giving for example "1280x720", so shots of one page at several
    // sizes get different file names.
    QString tag() const { return QStringLiteral("%1x%2").arg(m_h->view().width()).arg(m_h->view().height()); }

    // Leaves the window at the last size, 1920x1080. A test that goes on to depend on the layout
    // has to resize again.
    void shootSizes(const QString& name) {
        for (const QSize size : {QSize(700, 800), QSize(1280, 720), QSize(1920, 1080)}) {
            m_h->resize(size);
            // The bar belongs to widths below 720: shown at 700, hidden at 1280 and 1920. It is
            // looked up with find() because the hidden state is checked too.
            QTRY_COMPARE(m_h->find(QStringLiteral("homeBottomBar"))->isVisible(), size.width() < 720);
            QVERIFY(drawn());
            m_h->screenshot(name + QStringLiteral("-") + tag());
        }
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("KAVRO_TEST_RUN", "1");
        // Qt Test runs no test function when initTestCase() fails, so a server that does not start
        // is reported once, with its own error text.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    // Runs before each test. The window is not made here, because a test may still have to sign in
    // or store history before the page loads.
    void init() {
        m_f = std::make_unique<ScreenFixture>();
        m_f->pointAt(m_server.baseUrlString());
    }

    void cleanup() {
        // Qt Test calls cleanup() after a failed test too, and that test may have stopped before
        // openHome() made a window.
        if (m_h)
            m_h->popToRoot();
        // The window goes before the fixture because the root page was given the fixture's
        // services as a property.
        m_h.reset();
        m_f.reset();
    }

    // A guest: the logo while loading, then the bars and the public shelves; no "Continuar
    // viendo", no "Para Ti"; the bottom bar only on a narrow window.
    void guestHome() {
        // No signIn() came before this, so the page loads as a guest.
        HomeScreenState* s = openHome();
        QVERIFY(s);
        QVERIFY(drawn());
        QVERIFY(m_h->findVisible(QStringLiteral("homeTopBar")));
        QVERIFY(!m_h->find(QStringLiteral("homeBottomBar"))->isVisible());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("heroBillboard")));
        QCOMPARE(heading(QStringLiteral("homeTop10Shelf")), QStringLiteral("Top 10 en KAVRO"));
        QCOMPARE(heading(QStringLiteral("homeMoviesShelf")), QStringLiteral("Películas"));
        QCOMPARE(heading(QStringLiteral("homeSeriesShelf")), QStringLiteral("Series"));
        QCOMPARE(heading(QStringLiteral("homeAnimeShelf")), QStringLiteral("Anime"));
        QVERIFY(!shelf(QStringLiteral("homeContinueShelf")));
        QVERIFY(!shelf(QStringLiteral("homeForYouShelf")));
        QVERIFY(!m_h->findVisible(QStringLiteral("homeKidsBanner")));
        // Equality rather than an upper limit: the demo catalogue has to hold enough movies to
        // fill the shelf to its cap.
        QCOMPARE(s->movies()->count(), HomeScreenState::kShelfCap);
        QVERIFY(m_h->findVisible(QStringLiteral("topTab0")));
        shootSizes(QStringLiteral("home-guest"));
        // The end gap: room for the bottom bar when narrow.
        m_h->resize({700, 800});
        // The gap follows the same widths as the bar: 96 at 700 pixels wide, back to 32 at 1280.
        // Both directions are tested in one window.
        QTRY_COMPARE(m_h->find(QStringLiteral("homeEndGap"))->height(), 96.0);
        m_h->resize({1280, 720});
        QTRY_COMPARE(m_h->find(QStringLiteral("homeEndGap"))->height(), 32.0);
    }

    // Signed in with the regular account: "Para Ti"; then its kids profile: only animated titles
    // on the billboard, top 10, movies and series (the demo's non-animated kids titles filtered),
    // the banner and the animation headings.
    void regularAccountThenKidsProfile() {
        QVERIFY(signIn(DevServerProcess::DemoUser::Regular));
        HomeScreenState* s = openHome();
        QVERIFY(s);
        QVERIFY(s->isSignedIn());
        QVERIFY(!s->isKids());
        QTRY_VERIFY(shelf(QStringLiteral("homeForYouShelf")));
        QCOMPARE(heading(QStringLiteral("homeForYouShelf")), QStringLiteral("Para Ti"));
        shootSizes(QStringLiteral("home-signed-in"));

        // Kept in a local list so that the iterator `kids` stays valid until the profile is
        // activated further down.
        const QList<ProfileRef> profiles = m_f->profiles().profiles();
        const auto kids = std::find_if(profiles.cbegin(), profiles.cend(), [](const ProfileRef& p) { return p->isKids; });
        QVERIFY(kids != profiles.cend());
        // What the service offers a kids profile, before the page's own filter.
        const QList<MediaItem> offered = ScreenFixture::await(m_f->api().getContents(QStringLiteral("movie"), 30, true)).value_or(QList<MediaItem>());
        // The ids the page has to leave out, taken from the service's own answer for kids.
        QStringList unanimated;
        for (const MediaItem& m : offered)
            if (!m.isAnimated())
                unanimated << m.id;
        // Without at least one such title, the later check that none of them is on the page would
        // pass without testing anything.
        QVERIFY2(!unanimated.isEmpty(), "the demo offers kids titles that are not animated");

        // Counted after the direct getContents() call above and before the switch, so only
        // requests that follow the switch add to it.
        const int catalogAsked = m_server.requestCount(QStringLiteral("GET /api/contents "));
        QVERIFY(ScreenFixture::finish(m_f->profiles().setActiveProfile(*kids)));
        // Loading has to be seen starting first; otherwise the next wait could pass at once on the
        // previous profile's finished load.
        QTRY_VERIFY(s->isLoading());
        QTRY_VERIFY(!s->isLoading());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("homeKidsBanner")));
        for (RecordListModel* list : {s->heroItems(), s->top10Items(), s->movies(), s->series(), s->recommendations()})
            QVERIFY(allAnimated(list));
        for (const QString& id : unanimated)
            QVERIFY(!idsOf(s->movies()).contains(id));
        QCOMPARE(heading(QStringLiteral("homeMoviesShelf")), QStringLiteral("Películas Animadas"));
        QCOMPARE(heading(QStringLiteral("homeSeriesShelf")), QStringLiteral("Series Animadas"));
        QCOMPARE(heading(QStringLiteral("homeTop10Shelf")), QStringLiteral("Top 10 Infantil y Animación"));
        QCOMPARE(heading(QStringLiteral("homeAnimeShelf")), QStringLiteral("Anime"));
        // The shelf is optional for the kids profile, so its heading is compared only when it is
        // there.
        if (shelf(QStringLiteral("homeForYouShelf")))
            QCOMPARE(heading(QStringLiteral("homeForYouShelf")), QStringLiteral("Para Ti (Animación)"));
        // The reload after the syncs (the change's second load: three kinds each) keeps it so.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("GET /api/contents ")) >= catalogAsked + 6, 15000);
        // The count reaches two loads of three kinds, for example from 9 to 15, as soon as the
        // requests arrive. The page may still be handling the answers, so wait again before
        // reading the list.
        QTRY_VERIFY(!s->isLoading());
        QVERIFY(allAnimated(s->movies()));
        shootSizes(QStringLiteral("home-kids"));
        // "Cambiar" opens the profile picker.
        QVERIFY(settled());
        // The shots left the window at 1920x1080. The button is looked up after this resize and
        // the list is then put at its start, so the click goes to its final place.
        m_h->resize({1280, 720});
        QQuickItem* change = m_h->findVisible(QStringLiteral("homeKidsChangeButton"));
        QVERIFY(change);
        QMetaObject::invokeMethod(m_h->findVisible(QStringLiteral("homeContent")), "positionViewAtBeginning");
        m_h->click(change);
        QTRY_COMPARE(Navigator::instance()->currentPage(), Navigator::pageUrl(Navigator::Page::ProfilePicker));
    }

    // The limited user with no views left resumes from "Continuar viendo": the plans page opens.
    void limitedUserResumesIntoPlans() {
        QVERIFY(signIn(DevServerProcess::DemoUser::Limited));
        // Two optionals are unwrapped: one for the request, one for the title. If either is empty
        // the item has no parts, and the check on `part` stops the test.
        const MediaItem item = ScreenFixture::await(m_f->api().getDetail(QStringLiteral("mov-010"))).value_or(std::nullopt).value_or(MediaItem());
        const QString part = item.partesOrEmpty().value(0);
        QVERIFY(!part.isEmpty());
        // Each of these resolves must still yield an address. They come before the click on the
        // card, which is why that click leads to the plans and not to the player.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!ScreenFixture::await(m_f->api().resolveStream(part)).value_or(StreamResolution()).streamUrlText().isEmpty());
        QVERIFY(ScreenFixture::await(m_f->profiles().loadProfiles()).has_value());
        // Saved before openHome(), so the entry is already in the history when the page first
        // loads.
        QVERIFY(ScreenFixture::finish(m_f->history().saveProgress(item.id, item.title, item.type, item.imageUrl, item.bannerUrl,
                                                                  std::nullopt, part, 600000, 3600000, item.genres)));
        HomeScreenState* s = openHome();
        QVERIFY(s);
        QTRY_VERIFY(shelf(QStringLiteral("homeContinueShelf")));
        QVERIFY(settled());
        QQuickItem* card = in(shelf(QStringLiteral("homeContinueShelf")), QStringLiteral("continueCard0"));
        QVERIFY(card);
        m_h->click(card);
        QTRY_COMPARE(Navigator::instance()->currentPage(), Navigator::pageUrl(Navigator::Page::Plans));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("plansBackButton")));
        // Uses find(), not findVisible(): the player must not exist even as a hidden page.
        QVERIFY(!m_h->find(QStringLiteral("playerScreen")));
    }

    // Removing the only "Continuar viendo" entry takes the shelf away.
    void removingTheLastEntryRemovesTheShelf() {
        QVERIFY(signIn(DevServerProcess::DemoUser::Vip));
        QVERIFY(ScreenFixture::await(m_f->profiles().loadProfiles()).has_value());
        // Starts from an empty history, which the count of exactly 1 below relies on.
        QVERIFY(ScreenFixture::finish(m_f->history().clearAll()));
        QVERIFY(ScreenFixture::finish(m_f->history().saveProgress(QStringLiteral("mov-010"), QStringLiteral("Uno"), QStringLiteral("movie"),
                                                                  std::nullopt, std::nullopt, std::nullopt,
                                                                  QStringLiteral("https://cdn.invalid/uno"), 600000, 3600000, {})));
        HomeScreenState* s = openHome();
        QVERIFY(s);
        QTRY_VERIFY(shelf(QStringLiteral("homeContinueShelf")));
        QCOMPARE(s->continueWatching()->count(), 1);
        QVERIFY(settled());
        QQuickItem* card = in(shelf(QStringLiteral("homeContinueShelf")), QStringLiteral("continueCard0"));
        // May still be hidden when it is looked up; hovering over the card reveals it, so the
        // click waits until it is visible.
        QQuickItem* remove = in(card, QStringLiteral("removeButton"));
        m_h->hover(card);
        QTRY_VERIFY(remove->isVisible());
        m_h->click(remove);
        QTRY_VERIFY(!shelf(QStringLiteral("homeContinueShelf")));
        // The shelf could also vanish by being hidden; this confirms that the entry has left the
        // model itself.
        QVERIFY(s->continueWatching()->isEmpty());
    }

    // Tabs 1–3 show the catalog of their kind in place of the shelves; "Ver todo" selects its tab;
    // the plans tab shows the plans.
    void tabsAndSeeAll() {
        HomeScreenState* s = openHome();
        QVERIFY(s);
        QVERIFY(settled());
        const QList<QPair<int, QString>> tabs{{1, QStringLiteral("Películas")}, {2, QStringLiteral("Series")}, {3, QStringLiteral("Anime")}};
        for (const auto& [index, title] : tabs) {
            m_h->click(m_h->findVisible(QStringLiteral("topTab%1").arg(index)));
            QTRY_COMPARE(s->selectedTab(), index);
            QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogScreen")));
            // From the second round on the catalogue is already visible from the previous tab, so
            // the changed heading is what proves the switch: it has to go from "Películas" to
            // "Series", for instance.
            QTRY_COMPARE(textOf(m_h->findVisible(QStringLiteral("catalogHeading"))), title);
            QTRY_VERIFY(m_h->findVisible(QStringLiteral("catalogCard0")));
            QVERIFY(!m_h->findVisible(QStringLiteral("homeMoviesShelf")));
        }
        m_h->screenshot(QStringLiteral("home-tab-anime-") + tag());
        m_h->click(m_h->findVisible(QStringLiteral("topTab4")));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("plansScreen")));
        m_h->click(m_h->findVisible(QStringLiteral("topTab0")));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("homeMoviesShelf")));
        QTRY_VERIFY(!m_h->findVisible(QStringLiteral("catalogScreen")));
        QQuickItem* seeAll = in(shelf(QStringLiteral("homeSeriesShelf")), QStringLiteral("seeAllButton"));
        // The series shelf may lie below the visible part of the column, where a click would not
        // reach the button.
        scrollTo(seeAll);
        m_h->click(seeAll);
        QTRY_COMPARE(s->selectedTab(), 2);
        QTRY_COMPARE(textOf(m_h->findVisible(QStringLiteral("catalogHeading"))), QStringLiteral("Series"));
        // The narrow window's bottom bar switches too.
        m_h->resize({700, 800});
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("homeBottomBar")));
        m_h->click(m_h->findVisible(QStringLiteral("bottomTab0")));
        QTRY_COMPARE(s->selectedTab(), 0);
    }

    // A card opens the detail page; back on the home page nothing else changed.
    void cardOpensDetail() {
        HomeScreenState* s = openHome();
        QVERIFY(s);
        QVERIFY(settled());
        QVERIFY(drawn());
        // Below the first screen: its cards are made a moment after it.
        QQuickItem* card = nullptr;
        // The assignment is evaluated again on each try, so `card` is set once the shelf has made
        // it. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((card = in(shelf(QStringLiteral("homeMoviesShelf")), QStringLiteral("shelfCard0"))));
        scrollTo(card);
        m_h->click(card);
        QTRY_COMPARE(Navigator::instance()->currentPage(), Navigator::pageUrl(Navigator::Page::Detail));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("detailScreen")));
        m_h->popToRoot();
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("homeMoviesShelf")));
    }

    // Home → profile page → sign out there → back: the guest's home, with none of the account's
    // shelves, and the bar offers signing in again.
    void profilePageRoundTripSignsOut() {
        QVERIFY(signIn(DevServerProcess::DemoUser::Regular));
        QVERIFY(ScreenFixture::await(m_f->profiles().loadProfiles()).has_value());
        QVERIFY(ScreenFixture::finish(m_f->history().saveProgress(QStringLiteral("mov-010"), QStringLiteral("Uno"), QStringLiteral("movie"),
                                                                  std::nullopt, std::nullopt, std::nullopt,
                                                                  QStringLiteral("https://cdn.invalid/uno"), 600000, 3600000, {})));
        HomeScreenState* s = openHome();
        QVERIFY(s);
        QTRY_VERIFY(shelf(QStringLiteral("homeContinueShelf")));
        QVERIFY(settled());
        m_h->click(m_h->findVisible(QStringLiteral("accountButton")));
        QTRY_COMPARE(Navigator::instance()->currentPage(), Navigator::pageUrl(Navigator::Page::Profile));
        QQuickItem* page = nullptr;
        QTRY_VERIFY((page = m_h->findVisible(QStringLiteral("profileScreen"))));
        QVERIFY(settled());
        // Held as a plain QObject, because the profile page's state type is not included here; its
        // method is therefore called by name.
        QObject* profile = page->property("screenState").value<QObject*>();
        QVERIFY(profile);
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("profileTab3")));
        // Selects the tab through the state, not by a click, after the wait above has shown that
        // the tab bar is there.
        QMetaObject::invokeMethod(profile, "selectTab", Q_ARG(int, 3));
        QQuickItem* logout = nullptr;
        QTRY_VERIFY((logout = m_h->findVisible(QStringLiteral("logoutButton"))));
        QQuickItem* scroller = m_h->findVisible(QStringLiteral("profileScroller"));
        // The end of the page, where the sign-out button is brought into view: content of 1500 in
        // a scroller of 720 gives 780, shorter content gives 0.
        const qreal most = qMax<qreal>(0, scroller->property("contentHeight").toReal() - scroller->height());
        scroller->setProperty("contentY", most);
        QVERIFY(settled());
        m_h->click(logout);
        // Waits until the profile page itself shows a guest before going back, so the sign-out has
        // taken effect by then.
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("guestHeader")));
        m_h->click(m_h->findVisible(QStringLiteral("profileBackButton")));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("homeMoviesShelf")));
        // `s` is still the state read before the profile page opened: the home page stayed on the
        // stack and has to notice the sign-out by itself.
        QTRY_VERIFY(!s->isSignedIn());
        QVERIFY(!shelf(QStringLiteral("homeContinueShelf")));
        QVERIFY(!shelf(QStringLiteral("homeForYouShelf")));
        // Either form of the sign-in button will do; which one is shown is not what this test is
        // about.
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("signInPill")) || m_h->findVisible(QStringLiteral("signInCircle")));
        // Looks past the page as well: no token may remain stored once the user has signed out.
        QVERIFY(!ScreenFixture::await(m_f->api().getSavedToken()).value_or(std::nullopt));
        QVERIFY(settled());
        m_h->screenshot(QStringLiteral("home-after-profile-sign-out"));
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT is included at the end,
// after the full declaration.
KAVRO_TEST_MAIN(HomeUiTest)
#include "tst_home_ui.moc"
