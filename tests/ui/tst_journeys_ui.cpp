// The app as a person uses it, from its first page, with the keyboard and the mouse only, against
// the demo service: a guest signs in on the way to a title, watches, leaves, resumes and jumps to
// the next episode; then switches to the kids profile; then signs out.
#include "TestMain.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/KavroApp.h"
#include "app/Navigator.h"
#include "data/models/MediaItem.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/screens/detail/DetailScreenState.h"
#include "presentation/screens/home/HomeScreenState.h"
#include "presentation/screens/login/LoginScreenState.h"
#include "presentation/screens/player/PlayerControls.h"
#include "presentation/screens/player/PlayerScreenState.h"
#include "presentation/screens/profiles/ProfilePickerScreenState.h"
#include "presentation/screens/search/SearchScreenState.h"

using namespace kavro;
using Page = Navigator::Page;

namespace {

// A series of the demo catalog whose first season has two episodes (60-s clips).
const QString kSeriesTitle = QStringLiteral("Calle Sin Salida");
const QString kFirstEpisode = QStringLiteral("La mudanza");
const QString kSecondEpisode = QStringLiteral("El portón");

template <class State> State* stateOf(QQuickItem* page) {
    return page ? page->property("screenState").value<State*>() : nullptr;
}

bool shown(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    return true;
}

// Every card drawn in the window whose name starts with `prefix`, with its title.
void collectCards(QQuickItem* item, const QString& prefix, QList<QQuickItem*>& out) {
    if (!item)
        return;
    if (item->objectName().startsWith(prefix) && shown(item))
        out << item;
    for (QQuickItem* child : item->childItems())
        collectCards(child, prefix, out);
}

}  // namespace

class JourneysUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    // One app for the three journeys, which go on from where the previous one left it.
    std::unique_ptr<ScreenFixture> m_f;
    std::unique_ptr<UiHarness> m_h;
    qint64 m_leftAt = 0;
    qint64 m_duration = 0;

    Navigator* nav() const { return Navigator::instance(); }
    bool onPage(Page page) const { return nav()->currentPage() == Navigator::pageUrl(page); }
    bool reach(Page page, int timeoutMs = 15000) {
        return UiHarness::waitFor([&] { return onPage(page); }, timeoutMs) && m_h->stackSettled();
    }
    // Escape on the page on top: it closes, the one below shows.
    bool back(Page below) {
        m_h->key(Qt::Key_Escape);
        return reach(below);
    }
    HomeScreenState* home() const { return stateOf<HomeScreenState>(m_h->find(QStringLiteral("homeScreen"))); }
    PlayerScreenState* player() const { return stateOf<PlayerScreenState>(m_h->findVisible(QStringLiteral("playerScreen"))); }
    QString shot(const QString& step) { return m_h->screenshot(QStringLiteral("journey-") + step); }

    bool homeReady() {
        HomeScreenState* s = home();
        return s && UiHarness::waitFor([&] { return !s->isLoading(); }, 20000) &&
               UiHarness::waitFor([&] {
                   QQuickItem* body = m_h->find(QStringLiteral("homeBody"));
                   return body && body->opacity() == 1;
               });
    }

    // The top bar's search, the title typed, its first result opened: the detail page.
    DetailScreenState* openTitleFromSearch() {
        m_h->click(m_h->findVisible(QStringLiteral("searchButton")));
        if (!reach(Page::Search))
            return nullptr;
        auto* search = stateOf<SearchScreenState>(m_h->findVisible(QStringLiteral("searchScreen")));
        m_h->typeText(kSeriesTitle);
        if (!search || !UiHarness::waitFor([&] { return search->results()->count() > 0 && !search->isSearching(); }, 15000))
            return nullptr;
        const QList<MediaItem> results = search->results()->records<MediaItem>();
        if (results.first().title != kSeriesTitle)
            return nullptr;
        QQuickItem* card = nullptr;
        if (!UiHarness::waitFor([&] { return (card = m_h->findVisible(QStringLiteral("searchCard0"))) != nullptr; }))
            return nullptr;
        m_h->click(card);
        if (!reach(Page::Detail))
            return nullptr;
        auto* detail = stateOf<DetailScreenState>(m_h->findVisible(QStringLiteral("detailScreen")));
        if (detail && !UiHarness::waitFor([&] { return !detail->isInitRunning() && detail->episodeList().size() >= 2; }, 20000))
            return nullptr;
        return detail;
    }

    // Detail page → search page → home.
    bool backHomeFromDetail() { return back(Page::Search) && back(Page::Home) && homeReady(); }

    // The top bar's account button, then "Cambiar" on the profile page, then the tile of the
    // profile that is (or is not) a kids profile; back on the profile page afterwards.
    bool chooseProfile(bool kids) {
        m_h->click(m_h->findVisible(QStringLiteral("accountButton")));
        if (!reach(Page::Profile))
            return false;
        QQuickItem* change = nullptr;
        if (!UiHarness::waitFor([&] { return (change = m_h->findVisible(QStringLiteral("switchProfileButton"))) != nullptr; }, 15000))
            return false;
        m_h->click(change);
        if (!reach(Page::ProfilePicker))
            return false;
        auto* picker = stateOf<ProfilePickerScreenState>(m_h->findVisible(QStringLiteral("profilePickerScreen")));
        if (!picker || !UiHarness::waitFor([&] { return !picker->isLoading() && picker->profiles()->count() >= 2; }, 15000))
            return false;
        QQuickItem* tile = nullptr;
        for (int i = 0; i < picker->profiles()->count() && !tile; ++i) {
            QQuickItem* candidate = m_h->findVisible(QStringLiteral("profileTile%1").arg(i));
            QQuickItem* badge = candidate ? UiHarness::findBelow(candidate, QStringLiteral("profileKidsBadge")) : nullptr;
            if (candidate && (badge && badge->isVisible()) == kids)
                tile = candidate;
        }
        if (!tile)
            return false;
        shot(kids ? QStringLiteral("2-picker") : QStringLiteral("1-picker"));
        m_h->click(tile);
        return reach(Page::Profile) && UiHarness::waitFor([&] { return m_f->profiles().isKidsActive() == kids; });
    }

    // Plays until the page's video moves; true once it does.
    bool playing(PlayerScreenState* p) {
        const QString frames = DemoUiTest::framesRise(*m_h, m_server);
        if (!frames.isEmpty())
            qWarning("%s", qPrintable(frames));
        return frames.isEmpty() && UiHarness::waitFor([&] { return p->isPlaying() && p->duration() > 0; }, 30000);
    }

private Q_SLOTS:
    void initTestCase() {
        const QString failure = DemoUiTest::start(m_server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_f = std::make_unique<ScreenFixture>();
        m_f->pointAt(m_server.baseUrlString());
        nav()->setRootPage(KavroApp::firstPageUrl(), {{QStringLiteral("services"), QVariant::fromValue(m_f->services())}});
        m_h = std::make_unique<UiHarness>(QSize(1280, 720));
        QVERIFY(m_h->loadApp());
    }

    void cleanupTestCase() { DemoUiTest::finish(m_h, m_f, m_server, QStringLiteral("playerScreen")); }

    // First start as a guest → a title → "Reproducir" → the login page → the QR approved on /dev →
    // a profile chosen on the picker → the title plays → left at about 20 s → "Continuar viendo"
    // with that progress → resumed from there → the next episode.
    void guestSignsInWatchesAndResumes() {
        QVERIFY(homeReady());
        QVERIFY(!home()->isSignedIn());
        QVERIFY(m_h->findVisible(QStringLiteral("signInPill")));
        QVERIFY(!m_h->findVisible(QStringLiteral("homeContinueShelf")));
        shot(QStringLiteral("1-guest-home"));

        DetailScreenState* detail = openTitleFromSearch();
        QVERIFY(detail);
        m_h->click(m_h->findVisible(QStringLiteral("playButton")));
        QVERIFY(reach(Page::Login));
        QVERIFY(!m_h->find(QStringLiteral("playerScreen")));
        auto* login = stateOf<LoginScreenState>(m_h->findVisible(QStringLiteral("loginScreen")));
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(login->qrSessionId().has_value(), 15000);
        shot(QStringLiteral("1-login"));
        QVERIFY(DemoUiTest::approveSignIn(m_server, QStringLiteral("qr"), *login->qrSessionId()));
        QTRY_VERIFY_WITH_TIMEOUT(m_h->findVisible(QStringLiteral("loginSuccess")), 15000);
        QVERIFY(reach(Page::Detail));
        QTRY_VERIFY_WITH_TIMEOUT(home()->isSignedIn(), 15000);
        QVERIFY(!m_h->find(QStringLiteral("playerScreen")));

        // The picker is on the profile page: home, the account button, "Cambiar", the adult profile.
        QVERIFY(backHomeFromDetail());
        QVERIFY(chooseProfile(false));
        QVERIFY(back(Page::Home));
        QVERIFY(homeReady());

        // Back to the title; this time it plays its first episode.
        detail = openTitleFromSearch();
        QVERIFY(detail);
        QCOMPARE(detail->episodeList().first().title, kFirstEpisode);
        m_h->click(m_h->findVisible(QStringLiteral("playButton")));
        QVERIFY(reach(Page::Player, 20000));
        PlayerScreenState* p = player();
        QVERIFY(p);
        QCOMPARE(p->property("detailLine").toString(), kFirstEpisode);
        QVERIFY(playing(p));
        shot(QStringLiteral("1-playing"));

        // Paused near the start, then two jumps of 10 s: about 20 s in.
        m_h->key(Qt::Key_Space);
        QTRY_VERIFY(!p->isPlaying());
        const qint64 pausedAt = p->position();
        m_h->key(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(p->position() >= pausedAt + 9'000, 10000);
        m_h->key(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(p->position() >= pausedAt + 19'000, 10000);
        m_leftAt = p->position();
        m_duration = p->duration();
        QVERIFY2(m_leftAt >= 19'000 && m_leftAt < 30'000, qPrintable(QString::number(m_leftAt)));
        QVERIFY(back(Page::Detail));
        QVERIFY(backHomeFromDetail());

        // "Continuar viendo" holds the episode at that point.
        QQuickItem* shelf = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shelf = m_h->findVisible(QStringLiteral("homeContinueShelf"))) != nullptr, 15000);
        QQuickItem* card = UiHarness::findBelow(shelf, QStringLiteral("continueCard0"));
        QVERIFY(card);
        QQuickItem* track = UiHarness::findBelow(card, QStringLiteral("progressTrack"));
        QQuickItem* fill = UiHarness::findBelow(card, QStringLiteral("progressFill"));
        QVERIFY(track && fill && track->width() > 0);
        QVERIFY2(qAbs(fill->width() / track->width() - double(m_leftAt) / m_duration) < 0.02,
                 qPrintable(QStringLiteral("%1 of %2").arg(fill->width()).arg(track->width())));
        QVERIFY(m_h->stackSettled());
        shot(QStringLiteral("1-continue-watching"));

        // Resumed from the card: the toast names the point it was left at.
        const QString resumeText = QStringLiteral("Reanudando desde ") + PlayerControls::_formatDuration(m_leftAt);
        m_h->click(card);
        QVERIFY(reach(Page::Player, 20000));
        p = player();
        QVERIFY(p);
        QTRY_VERIFY_WITH_TIMEOUT(p->resumeApplied(), 30000);
        QCOMPARE(p->resumeToastText(), resumeText);
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("resumeToast")));
        shot(QStringLiteral("1-resume-toast"));
        QTRY_VERIFY_WITH_TIMEOUT(p->isPlaying() && p->position() >= m_leftAt, 20000);
        QVERIFY(back(Page::Home));

        // From the title again: it goes on from the history, and near the end the next episode
        // takes over on its own.
        QVERIFY(homeReady());
        detail = openTitleFromSearch();
        QVERIFY(detail);
        m_h->click(m_h->findVisible(QStringLiteral("playButton")));
        QVERIFY(reach(Page::Player, 20000));
        p = player();
        QVERIFY(p);
        QTRY_VERIFY_WITH_TIMEOUT(p->resumeApplied(), 30000);
        QVERIFY(p->resumeToastText().startsWith(QStringLiteral("Reanudando desde 00:")));
        QVERIFY(playing(p));
        const int firstPage = nav()->currentPageId();
        while (p->position() < p->duration() - 20'000) {
            const qint64 before = p->position();
            m_h->key(Qt::Key_Right);
            QTRY_VERIFY_WITH_TIMEOUT(p->position() >= before + 9'000, 10000);
        }
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("nextEpisodeCard")));
        QVERIFY(playing(p));
        QCOMPARE(m_h->findVisible(QStringLiteral("nextEpisodeTitleText"))->property("text").toString(), kSecondEpisode);
        shot(QStringLiteral("1-next-episode-card"));
        QTRY_VERIFY_WITH_TIMEOUT(nav()->currentPageId() != firstPage && onPage(Page::Player), 40000);
        QVERIFY(m_h->stackSettled());
        QVERIFY(!nav()->isOnStack(firstPage));
        p = player();
        QVERIFY(p);
        QCOMPARE(p->property("detailLine").toString(), kSecondEpisode);
        QVERIFY(playing(p));
        shot(QStringLiteral("1-next-episode"));
        QVERIFY(back(Page::Detail));
        QVERIFY(backHomeFromDetail());
    }

    // The kids profile: every card the home page draws and every search result is animated.
    void kidsProfileShowsOnlyAnimation() {
        QVERIFY(chooseProfile(true));
        QVERIFY(back(Page::Home));
        HomeScreenState* s = home();
        QTRY_VERIFY_WITH_TIMEOUT(s->isKids(), 15000);
        QVERIFY(homeReady());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("homeKidsBanner")));
        QVERIFY(m_h->stackSettled());
        for (RecordListModel* list : {s->heroItems(), s->top10Items(), s->movies(), s->series(), s->anime(), s->recommendations()})
            for (const MediaItem& m : list->records<MediaItem>())
                QVERIFY2(m.isAnimated(), qPrintable(m.title));

        // Down the page, shelf by shelf: what is drawn is animated.
        QQuickItem* content = m_h->findVisible(QStringLiteral("homeContent"));
        QVERIFY(content);
        int seen = 0;
        for (int step = 0; step < 12; ++step) {
            QList<QQuickItem*> cards;
            collectCards(m_h->root(), QStringLiteral("shelfCard"), cards);
            for (QQuickItem* card : cards) {
                const MediaItem m = card->property("item").value<MediaItem>();
                QVERIFY2(m.isAnimated(), qPrintable(m.title));
                ++seen;
            }
            if (step == 0)
                shot(QStringLiteral("2-kids-home"));
            if (content->property("atYEnd").toBool())
                break;
            const qreal before = content->property("contentY").toReal();
            m_h->wheel(content, QPoint(0, -360));
            QVERIFY(UiHarness::waitFor([&] {
                return content->property("contentY").toReal() > before && !content->property("moving").toBool();
            }));
        }
        QVERIFY(seen > 0);

        // Search: a letter that most titles share; only animation comes back.
        m_h->click(m_h->findVisible(QStringLiteral("searchButton")));
        QVERIFY(reach(Page::Search));
        auto* search = stateOf<SearchScreenState>(m_h->findVisible(QStringLiteral("searchScreen")));
        QVERIFY(search && search->isKids());
        m_h->typeText(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(search->results()->count() > 0 && !search->isSearching(), 15000);
        for (const MediaItem& m : search->results()->records<MediaItem>())
            QVERIFY2(m.isAnimated(), qPrintable(m.title));
        QList<QQuickItem*> cards;
        QTRY_VERIFY((cards.clear(), collectCards(m_h->root(), QStringLiteral("searchCard"), cards), !cards.isEmpty()));
        for (QQuickItem* card : cards)
            QVERIFY(card->property("item").value<MediaItem>().isAnimated());
        QVERIFY(m_h->stackSettled());
        shot(QStringLiteral("2-kids-search"));
        QVERIFY(back(Page::Home));
    }

    // Signing out on the profile page: the guest's home, without "Continuar viendo" or "Para Ti".
    void signOutLeavesAGuestHome() {
        QVERIFY(homeReady());
        m_h->click(m_h->findVisible(QStringLiteral("accountButton")));
        QVERIFY(reach(Page::Profile));
        QQuickItem* logout = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((logout = m_h->findVisible(QStringLiteral("logoutButton"))) != nullptr, 15000);
        m_h->click(logout);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->findVisible(QStringLiteral("guestHeader")), 15000);
        QVERIFY(back(Page::Home));
        HomeScreenState* s = home();
        QTRY_VERIFY_WITH_TIMEOUT(!s->isSignedIn(), 15000);
        QVERIFY(homeReady());
        QCOMPARE(s->continueWatching()->count(), 0);
        QVERIFY(!m_h->findVisible(QStringLiteral("homeContinueShelf")));
        QVERIFY(!m_h->findVisible(QStringLiteral("homeForYouShelf")));
        QVERIFY(!m_h->findVisible(QStringLiteral("homeKidsBanner")));
        QVERIFY(m_h->findVisible(QStringLiteral("signInPill")));
        QVERIFY(!s->isKids());
        shot(QStringLiteral("3-signed-out-home"));
    }
};

KAVRO_TEST_MAIN(JourneysUiTest)
#include "tst_journeys_ui.moc"
