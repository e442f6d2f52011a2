/*
 * Works through the profile page's tabs as a signed-in user and as a guest, and follows three
 * longer paths: linking a TV and closing its session, resuming from the history, and signing out.
 * One service process serves the whole class, while the fixture and the harness are new for each
 * test. The order within a test matters: signIn() first, then fillLists(), which looks at the
 * saved token to decide where to put its entries, and open() last, because the page loads what it
 * finds at opening. After that, selectTab() and scrollTo() bring items into view so that clicks
 * hit them.
 */
#include "TestMain.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"
#include "../../devserver/tests/HttpClient.h"

#include "app/Navigator.h"
#include "data/services/StoredList.h"
#include "presentation/screens/player/PlayerScreenState.h"
#include "presentation/screens/profile/ProfileScreenState.h"

#include <boost/json/value_to.hpp>

#include <utility>

using namespace kavro;

// The profile page in a real window against the demo service.
class ProfileUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    // Per test; the pages are popped before either goes, so no page outlives its services.
    std::unique_ptr<ScreenFixture> m_f;
    std::unique_ptr<UiHarness> m_h;

    // Saves the account's token straight into the fixture, without going through the login page.
    // It has to run before open() for the page to come up signed in.
    bool signIn(DevServerProcess::DemoUser user) {
        return ScreenFixture::await(m_f->api().saveToken(m_server.demoToken(user))).value_or(false);
    }

    // A failed request and an unknown id both end in a default item with an empty id, which is
    // what callers check.
    MediaItem title(const QString& id) {
        return ScreenFixture::await(m_f->api().getDetail(id)).value_or(std::nullopt).value_or(MediaItem());
    }

    // Something in both lists: on the service for a signed-in user (the page synchronises at
    // opening), in the local lists of no profile for a guest.
    void fillLists() {
        const MediaItem movie = title(QStringLiteral("mov-010"));
        const MediaItem series = title(QStringLiteral("ser-01-t2"));
        const MediaItem other = title(QStringLiteral("mov-007"));
        // A failed check leaves just this helper, not the test that called it; the failure is
        // still recorded.
        QVERIFY(!movie.id.isEmpty() && !series.id.isEmpty() && !other.id.isEmpty());
        WatchHistoryItem movieProgress;
        movieProgress.mediaId = movie.id;
        movieProgress.title = movie.title;
        movieProgress.type = movie.type;
        movieProgress.imageUrl = movie.imageUrl;
        movieProgress.bannerUrl = movie.bannerUrl;
        // value() gives an empty string when the title has no such part, where at() would abort.
        movieProgress.rawUrl = movie.partesOrEmpty().value(0);
        // historyResumesWhereItStopped() expects this very position to reach the player, so the
        // two have to change together.
        movieProgress.positionMillis = 30000;
        movieProgress.durationMillis = 72000;
        movieProgress.genres = movie.genres;
        movieProgress.updatedAt = PreciseDateTime(QDateTime::currentDateTime().addSecs(-7200));
        // No position is set here, and that is how historyResumesWhereItStopped() tells the
        // movie's row from this one.
        WatchHistoryItem episode;
        episode.mediaId = series.id;
        episode.title = series.title;
        episode.type = series.type;
        episode.episodeTitle = QStringLiteral("Episodio 2");
        // Index 1 is the second part, in line with the episode title above.
        episode.rawUrl = series.partesOrEmpty().value(1);
        episode.genres = series.genres;
        const QList<MediaItem> saved{movie, series, other};
        const QList<WatchHistoryItem> history{episode, movieProgress};

        // The saved token decides the destination; a read that fails is treated like a guest.
        const std::optional<QString> token = ScreenFixture::await(m_f->api().getSavedToken()).value_or(std::nullopt);
        if (!token) {
            // The guest's lists are written in the same encoding and under the same keys as the
            // app's own services use, with no profile given, so the page reads them as its own.
            QVERIFY(ScreenFixture::await(m_f->preferences().setString(WatchlistService::storageKey(std::nullopt),
                                                                      storedlist::encode(saved))).value_or(false));
            QVERIFY(ScreenFixture::await(m_f->preferences().setString(WatchHistoryService::storageKey(std::nullopt),
                                                                      storedlist::encode(history))).value_or(false));
            return;
        }
        const auto profiles = ScreenFixture::await(m_f->api().getProfiles()).value_or(QList<AccountProfile>());
        QVERIFY(!profiles.isEmpty());
        // A separate client puts the entries on the service, leaving the app's local lists alone:
        // what the page shows later has to come from its synchronisation.
        HttpClient account(m_server.baseUrlString(), m_server.apiKey());
        account.bearer = *token;
        // Filled for each profile of the account, so it doesn't matter which one is active when
        // the page opens.
        for (const AccountProfile& profile : profiles) {
            const QString base = QStringLiteral("/api/user/profiles/") + profile.id;
            for (const MediaItem& item : saved)
                QCOMPARE(account.post(base + QStringLiteral("/watchlist"), item.toJson()).status, 200);
            for (const WatchHistoryItem& item : history)
                QCOMPARE(account.post(base + QStringLiteral("/history"), item.toJson()).status, 200);
        }
    }

    ProfileScreenState* open() {
        UiHarness& h = *m_h;
        // Over a blank page: the home page would load and sync the same account underneath.
        if (!h.root()) {
            // The root has to be set before the app is loaded, since loading is what shows it.
            Navigator::instance()->setRootPage(Navigator::pageUrl(Navigator::Page::Blank));
            h.loadApp();
        }
        Navigator::instance()->pushPage(Navigator::Page::Profile,
                                        {{QStringLiteral("services"), QVariant::fromValue(m_f->services())}});
        QQuickItem* page = nullptr;
        // The result of the wait is not needed: if the page never appears, page stays null and so
        // does the returned state, which callers check.
        UiHarness::waitFor([&] { return (page = h.findVisible(QStringLiteral("profileScreen"))) != nullptr; });
        auto* s = page ? page->property("screenState").value<ProfileScreenState*>() : nullptr;
        // The page is handed over once its first load and the push transition are done. Clicks
        // made earlier could miss items that are still moving.
        if (s)
            UiHarness::waitFor([&] { return !s->isLoading() && h.stackSettled(); }, 15000);
        return s;
    }

    QQuickItem* visible(const QString& name) const { return m_h->findVisible(name); }

    // The item found may itself be hidden, as the parent is what has to be visible; combine with
    // shown() to test for visibility.
    QQuickItem* below(const QString& parent, const QString& name) const {
        QQuickItem* item = m_h->findVisible(parent);
        return item ? UiHarness::findBelow(item, name) : nullptr;
    }

    static bool shown(QQuickItem* item) {
        // A missing item counts as not shown, so !shown(...) holds both for a button that is
        // hidden and for one that was never created.
        if (!item)
            return false;
        for (; item; item = item->parentItem())
            if (!item->isVisible())
                return false;
        return item == nullptr;
    }

    // The page scrolled so `item` is near the top.
    void scrollTo(QQuickItem* item) {
        QQuickItem* scroller = visible(QStringLiteral("profileScroller"));
        // Measured against the scrolled content and not the window, so the result doesn't depend
        // on the current scroll position.
        const QPointF at = item->mapToItem(scroller->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        // The furthest the page can scroll, or 0 when everything fits. With 1800 of content in a
        // view 720 high it is 1080: an item at 1500 asks for 1420 and gets 1080, and one at 50
        // asks for -30 and gets 0.
        const qreal most = qMax<qreal>(0, scroller->property("contentHeight").toReal() - scroller->height());
        scroller->setProperty("contentY", qBound<qreal>(0, at.y() - 80, most));
    }

    void selectTab(ProfileScreenState* s, int index) {
        QQuickItem* tab = visible(QStringLiteral("profileTab%1").arg(index));
        QVERIFY(tab);
        // The lists above the tabs may still be growing: click once the tab stays where it is.
        for (int attempt = 0; attempt < 3 && s->selectedTab() != index; ++attempt) {
            // Repeated on each attempt, since content growing above the tabs may have pushed the
            // tab out of view again.
            scrollTo(tab);
            QPointF at = tab->mapToScene(QPointF(0, 0));
            // Stores the new position and compares it with the previous one, so it ends when two
            // polls in a row agree. For heights of 400, 380 and 380 it ends at the last.
            UiHarness::waitFor([&] {
                const QPointF now = tab->mapToScene(QPointF(0, 0));
                return std::exchange(at, now) == now;
            }, 2000);
            m_h->click(tab);
            // Not a check yet: if the click missed, the loop tries again, up to three times, and
            // the comparison after the loop decides.
            QTest::qWaitFor([&] { return s->selectedTab() == index; }, 2000);
        }
        QTRY_COMPARE(s->selectedTab(), index);
        // Let the segment's change finish animating for the screenshots (not a check).
        UiHarness::waitFor([&] { return UiHarness::findBelow(tab, QStringLiteral("tabGlow"))->opacity() == 1.0; }, 2000);
        // The new tab's content may differ in height, so the page is scrolled again to bring the
        // tab bar and what lies below it into view.
        scrollTo(visible(QStringLiteral("profileTabs")));
    }

    // Drawn at full strength: a popup's enter transition is over.
    static bool fullyShown(QQuickItem* item) {
        // The parents are walked because a popup fades and scales as a whole, while an item inside
        // it still reports its own opacity as 1. A null item passes, so check that it exists
        // first.
        for (; item; item = item->parentItem())
            if (item->opacity() < 1 || item->scale() != 1)
                return false;
        return true;
    }

    // The index is also the number in the card's name, "deviceCard" plus index; -1 means no such
    // device.
    int indexOfDevice(ProfileScreenState* s, const QString& name) {
        const QList<UserDevice> devices = s->deviceList();
        for (int i = 0; i < devices.size(); ++i)
            if (devices[i].deviceName == name)
                return i;
        return -1;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString failure = DemoUiTest::start(m_server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() {
        m_f = std::make_unique<ScreenFixture>();
        // Pointed at the service before the test body runs, so signIn() and title() can make
        // requests straight away.
        m_f->pointAt(m_server.baseUrlString());
        m_h = std::make_unique<UiHarness>();
    }

    void cleanup() {
        DemoUiTest::finish(m_h, m_f, m_server, QStringLiteral("profileScreen"));
    }

    // A second client shows a TV code; the tab links it, the TV signs in, and its session is
    // closed again from here.
    void linkAndRevokeATv() {
        QVERIFY(signIn(DevServerProcess::DemoUser::Vip));
        ProfileScreenState* s = open();
        QVERIFY(s);
        selectTab(s, ProfileScreenState::DevicesTab);
        QTRY_VERIFY(!s->isLoadingDevices());
        // The starting point for the counts below: one more after linking, the same again after
        // closing the session.
        const int before = int(s->deviceList().size());
        QVERIFY(before >= 1);
        // This computer: "En uso", no "Cerrar Sesión".
        QTRY_VERIFY(below(QStringLiteral("deviceCard0"), QStringLiteral("inUseTag")));
        QVERIFY(s->deviceList().first().isCurrent);
        QVERIFY(shown(below(QStringLiteral("deviceCard0"), QStringLiteral("inUseTag"))));
        QVERIFY(!shown(below(QStringLiteral("deviceCard0"), QStringLiteral("revokeButton"))));

        // A second fixture plays the TV, with its own API client and saved token, so its sign-in
        // doesn't touch the account on the page.
        ScreenFixture tv;
        tv.pointAt(m_server.baseUrlString());
        const auto generated = ScreenFixture::await(tv.api().generateActivationCode()).value_or(std::nullopt);
        QVERIFY(generated);
        const QString code = QString::fromStdString(boost::json::value_to<std::string>(generated->at("code")));
        QVERIFY(code.startsWith(QStringLiteral("KVR-")));
        // Until the code is confirmed, the TV's check must give no user.
        QVERIFY(!ScreenFixture::await(tv.api().checkActivationCode(code)).value_or(std::nullopt));

        // Typed in small letters without the prefix; the chip stays on "Smart TV".
        QQuickItem* field = visible(QStringLiteral("deviceCodeField"));
        QVERIFY(field);
        scrollTo(visible(QStringLiteral("linkCard")));
        m_h->click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // Skips the four characters of the "KVR-" prefix: "KVR-AB12" is typed as "ab12", and the
        // service must still recognise it.
        m_h->typeText(code.mid(4).toLower());
        QTRY_COMPARE(s->code(), code.mid(4).toLower());
        m_h->screenshot(QStringLiteral("profile-devices-code"));
        m_h->key(Qt::Key_Return);
        m_h->key(Qt::Key_Return);  // while linking: nothing more is sent
        // The field empties when linking has succeeded, so this also waits for the answer to the
        // first Return.
        QTRY_VERIFY_WITH_TIMEOUT(s->code().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isLoadingDevices(), 10000);
        // An absolute count works because no other test in this class confirms a code; two presses
        // of Return must make one request.
        QCOMPARE(m_server.requestCount(QStringLiteral("POST /api/auth/activate/confirm ")), 1);

        // The TV's own check now signs it in, and a refresh lists it.
        const auto tvUser = ScreenFixture::await(tv.api().checkActivationCode(code)).value_or(std::nullopt);
        QVERIFY(tvUser);
        QCOMPARE(tvUser->firstName, QStringLiteral("Valentina"));
        // Kept for the last step, which tries the token again after its session has been closed.
        const QString tvToken = ScreenFixture::await(tv.api().getSavedToken()).value_or(std::nullopt).value_or(QString());
        QVERIFY(!tvToken.isEmpty());
        QQuickItem* refresh = visible(QStringLiteral("refreshDevicesButton"));
        scrollTo(refresh);
        m_h->click(refresh);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isLoadingDevices() && s->deviceList().size() == before + 1, 10000);

        const int index = indexOfDevice(s, QStringLiteral("Smart TV"));
        // Card 0 is this computer, so the TV has to come after it.
        QVERIFY(index > 0);
        QQuickItem* revoke = below(QStringLiteral("deviceCard%1").arg(index), QStringLiteral("revokeButton"));
        QVERIFY(shown(revoke));
        scrollTo(revoke);
        m_h->click(revoke);
        QTRY_VERIFY(s->revokeDialogOpen());
        QTRY_VERIFY(visible(QStringLiteral("revokeConfirm")));
        QCOMPARE(s->revokeTitle(), QStringLiteral("¿Cerrar sesión en Smart TV?"));
        // The dialog scales and fades in; a picture or a click during that time would catch it
        // half drawn or out of place.
        QTRY_VERIFY(fullyShown(visible(QStringLiteral("revokeConfirm"))));
        m_h->screenshot(QStringLiteral("profile-revoke-dialog"));
        m_h->click(visible(QStringLiteral("revokeConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(!s->isLoadingDevices() && s->deviceList().size() == before, 10000);
        QCOMPARE(indexOfDevice(s, QStringLiteral("Smart TV")), -1);

        HttpClient tvClient(m_server.baseUrlString(), m_server.apiKey());
        tvClient.bearer = tvToken;
        // The entry disappearing from the list is not enough: the service itself has to refuse the
        // TV's old token.
        QCOMPARE(tvClient.get(QStringLiteral("/api/auth/check")).status, 401);
    }

    void historyResumesWhereItStopped() {
        QVERIFY(signIn(DevServerProcess::DemoUser::Vip));
        // Must come after signing in, otherwise the entries would go to the guest's lists, and
        // before open(), so that the page finds them.
        fillLists();
        ProfileScreenState* s = open();
        QVERIFY(s);
        selectTab(s, ProfileScreenState::HistoryTab);
        QTRY_VERIFY(visible(QStringLiteral("historyRow1")));
        const QList<WatchHistoryItem> history = s->historyItems();
        QCOMPARE(history.size(), 2);
        // The newest first: the episode, then the movie with its position.
        const int movieRow = history[0].positionMillis > 0 ? 0 : 1;
        // The row was chosen by its position being above zero, so this holds whichever order the
        // list is in.
        QCOMPARE(history[movieRow].positionMillis, 30000);
        QQuickItem* resume = below(QStringLiteral("historyRow%1").arg(movieRow), QStringLiteral("historyResume"));
        QVERIFY(resume);
        scrollTo(resume);
        m_h->click(resume);
        QQuickItem* player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player = visible(QStringLiteral("playerScreen"))) != nullptr, 10000);
        auto* p = player->property("screenState").value<PlayerScreenState*>();
        QVERIFY(p);
        // The player gets the stored position in milliseconds, together with the address and title
        // of the same history entry.
        QCOMPARE(player->property("startPositionMillis").toLongLong(), 30000);
        QCOMPARE(player->property("streamUrl").toString(), history[movieRow].rawUrl);
        QCOMPARE(player->property("title").toString(), history[movieRow].title);
        // The push has to finish before the pop, and the pop before the test ends, so that cleanup
        // starts from a stack at rest.
        QTRY_VERIFY(m_h->stackSettled());
        Navigator::instance()->pop();
        QTRY_VERIFY(visible(QStringLiteral("profileScreen")));
        QTRY_VERIFY(m_h->stackSettled());
    }

    void signOutOnTheProfilesTab() {
        QVERIFY(signIn(DevServerProcess::DemoUser::Regular));
        ProfileScreenState* s = open();
        QVERIFY(s);
        QVERIFY(visible(QStringLiteral("profileTab3")));
        selectTab(s, ProfileScreenState::ProfilesTab);
        QTRY_VERIFY(visible(QStringLiteral("profileCard1")));
        // The first profile is the active one and carries the tag, while the other offers the
        // button to switch to it.
        QVERIFY(shown(below(QStringLiteral("profileCard0"), QStringLiteral("activeTag"))));
        QVERIFY(shown(below(QStringLiteral("profileCard1"), QStringLiteral("activateButton"))));
        QQuickItem* logout = visible(QStringLiteral("logoutButton"));
        scrollTo(logout);
        m_h->click(logout);
        QTRY_VERIFY(!s->isSignedIn());
        // Guests have three tabs, so the fourth, number 3, goes away although it was the one
        // selected.
        QTRY_VERIFY(!visible(QStringLiteral("profileTab3")));
        QVERIFY(visible(QStringLiteral("profileTab2")));
        QVERIFY(visible(QStringLiteral("guestHeader")));
        // The content of the Profiles tab stays open after its button is gone, now in its form for
        // guests.
        QVERIFY(visible(QStringLiteral("profilesGuest")));
        // Signing out has to remove the stored token too; otherwise the next start would be signed
        // in again.
        QVERIFY(!ScreenFixture::await(m_f->api().getSavedToken()).value_or(std::nullopt));
        m_h->screenshot(QStringLiteral("profile-signed-out-profiles-tab"));
    }

    void everyTab_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("1280x720 signed in") << QSize(1280, 720) << true;
        QTest::newRow("1280x720 guest") << QSize(1280, 720) << false;
        QTest::newRow("700x800 signed in") << QSize(700, 800) << true;
        QTest::newRow("700x800 guest") << QSize(700, 800) << false;
    }
    void everyTab() {
        QFETCH(QSize, size);
        QFETCH(bool, signedIn);
        m_h->resize(size);
        if (signedIn)
            QVERIFY(signIn(DevServerProcess::DemoUser::Limited));
        fillLists();
        ProfileScreenState* s = open();
        QVERIFY(s);
        QCOMPARE(s->isSignedIn(), signedIn);
        const QString tag = QStringLiteral("%1-%2x%3").arg(signedIn ? "signed-in" : "guest").arg(size.width()).arg(size.height());
        QQuickItem* header = visible(signedIn ? QStringLiteral("accountHeader") : QStringLiteral("guestHeader"));
        QVERIFY(header);
        if (signedIn) {
            // The limited account has used nothing today: 0, 3, 3.
            QCOMPARE(s->stats().dailyLimit, QStringLiteral("3"));
            QVERIFY(visible(QStringLiteral("activeProfileRow")));
        }
        m_h->screenshot(QStringLiteral("profile-header-") + tag);
        // In tab order, so that names[i] belongs to tab i; guests never reach the last one.
        const QStringList names{"watchlist", "history", "devices", "profiles"};
        const int tabs = signedIn ? 4 : 3;
        QCOMPARE(s->tabLabels().size(), tabs);
        for (int i = 0; i < tabs; ++i) {
            selectTab(s, i);
            QQuickItem* content = visible(names[i] + QStringLiteral("Tab"));
            QVERIFY(content);
            // fillLists() saves three titles, so card 2 being visible means that the whole list
            // has arrived.
            if (i == ProfileScreenState::WatchlistTab) {
                QTRY_VERIFY(visible(QStringLiteral("watchlistCard2")));
                // Worked out from the width of the content: of the two sizes used here, the 1280
                // window gives 5 columns and the 700 one gives 4.
                const int columns = ProfileScreenState::watchlistColumnsFor(content->width());
                QCOMPARE(columns, size.width() >= 868 ? 5 : 4);
            }
            // The device list is fetched for an account, so there is nothing to wait for as a
            // guest.
            if (i == ProfileScreenState::DevicesTab && signedIn)
                QTRY_VERIFY(!s->isLoadingDevices());
            QVERIFY(m_h->stackSettled());
            m_h->screenshot(QStringLiteral("profile-%1-").arg(names[i]) + tag);
        }
        // For a guest the loop ends on tab 2, Devices, so its guest content is still the one on
        // screen.
        if (!signedIn) {
            QVERIFY(visible(QStringLiteral("devicesGuest")));
        }
    }
};

KAVRO_TEST_MAIN(ProfileUiTest)
#include "tst_profile_ui.moc"
