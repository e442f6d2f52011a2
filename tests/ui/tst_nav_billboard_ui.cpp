#include "TestMain.h"
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "core/constants/ApiConstants.h"
#include "data/models/AccountProfile.h"
#include "data/models/UserProfile.h"
#include "data/services/ApiService.h"
#include "data/services/PreferencesStore.h"
#include "data/services/ProfileService.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenServices.h"
#include "presentation/views/HeroBillboardState.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace kavro;

namespace {

QUrl sceneUrl() { return QUrl::fromLocalFile(QStringLiteral(KAVRO_SOURCE_DIR "/tests/ui/BrowsingScene.qml")); }

QVariant obj(QObject* o) { return QVariant::fromValue(o); }

UserProfile user(bool vip) {
    UserProfile u;
    u.firstName = QStringLiteral("Lucía");
    u.isVip = vip;
    return u;
}

AccountProfile profile(bool kids) {
    AccountProfile p;
    p.id = kids ? QStringLiteral("pk") : QStringLiteral("pa");
    p.name = kids ? QStringLiteral("Peques") : QStringLiteral("Lucía");
    p.avatar = kids ? QStringLiteral("kids_sparkle") : QStringLiteral("anubis_purple");
    p.isKids = kids;
    return p;
}

// The accent blue (0x007AFF), not a grey or a dimmed picture.
bool accentBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 90; }

QQuickItem* within(QQuickItem* item, const QString& name) { return UiHarness::findBelow(item, name); }

}  // namespace

// The navigation bars, the profile avatar and the hero billboard on a component page, in a
// real window, fed with the demo service's featured titles.
class NavBillboardUiTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    DevServerProcess m_server;
    AppSettings m_savedSettings;
    QList<MediaItem> m_hero;
    QList<MediaItem> m_movies;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<ProfileService> m_profiles;
    std::unique_ptr<ScreenServices> m_services;

    void setActive(std::optional<AccountProfile> p) {
        if (p)
            QVERIFY(ScreenFixture::finish(m_profiles->setActiveProfile(std::make_shared<const AccountProfile>(*p))));
        else
            m_profiles->clear();
    }

    struct Scene {
        // The model outlives the window that shows it.
        std::unique_ptr<RecordListModel> model = std::make_unique<RecordListModel>(nullptr, "id");
        std::unique_ptr<RecordListModel> movies = std::make_unique<RecordListModel>(nullptr, "id");
        UiHarness h;
        explicit Scene(QSize size) : h(size) {}
        QQuickItem* root() { return h.root(); }
        int prop(const char* name) { return root()->property(name).toInt(); }
        QQuickItem* billboard() { return h.find("heroBillboard"); }
        int current() { return billboard()->property("currentIndex").toInt(); }
        QQuickItem* page(int i) { return h.find(QStringLiteral("heroPage%1").arg(i)); }
        QQuickItem* inPage(int i, const char* name) { return within(page(i), QString::fromLatin1(name)); }
        QQuickItem* pages() { return h.find("billboardPages"); }
        qreal contentX() { return pages()->property("contentX").toReal() - pages()->property("originX").toReal(); }
    };

    std::unique_ptr<Scene> open(QSize size, const QList<MediaItem>& titles, const QVariant& signedIn = {},
                                int interval = 8000, bool withShelf = false) {
        auto s = std::make_unique<Scene>(size);
        s->model->setRecords(titles);
        if (withShelf)
            s->movies->setRecords(m_movies);
        QVariantMap props{{"heroItems", obj(s->model.get())},
                          {"movies", obj(s->movies.get())},
                          {"services", obj(m_services.get())},
                          {"billboardInterval", interval}};
        if (signedIn.isValid())
            props.insert("user", signedIn);
        if (!s->h.loadComponent(sceneUrl(), props))
            return nullptr;
        return s;
    }

    // Every backdrop on screen is drawn (or has failed to an error view).
    static bool picturesSettled(Scene& s) {
        for (int i = 0; i < s.model->count(); ++i) {
            QQuickItem* page = s.page(i);
            if (!page)
                continue;
            QQuickItem* image = within(page, "heroBackdrop");
            if (image && image->isVisible() && (image->property("isLoading").toBool() || image->property("fading").toBool()))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("KAVRO_TEST_RUN", "1");
        // The picture cache and the process-wide preferences stay in this test's folder.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp.path()));
        m_savedSettings = ApiConstants::settings();
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        AppSettings s = m_savedSettings;
        s.baseUrl = m_server.baseUrlString();
        ApiConstants::setSettings(s);
        const auto hero = ScreenFixture::await(ApiService::instance().getHeroItems(false), 20000);
        QVERIFY(hero.has_value());
        m_hero = *hero;
        QVERIFY2(m_hero.size() >= 4, "the demo service features at least four titles");
        const auto movies = ScreenFixture::await(ApiService::instance().getContents(QStringLiteral("movie"), 30, false), 20000);
        QVERIFY(movies.has_value());
        m_movies = *movies;

        m_preferences = std::make_unique<PreferencesStore>(
            PreferencesStore::Options{m_tmp.filePath(QStringLiteral("preferences.json")), false});
        m_profiles = std::make_unique<ProfileService>(ApiService::instance(), *m_preferences);
        m_services = std::make_unique<ScreenServices>();
        m_services->setProfiles(m_profiles.get());
    }

    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Unable to assign|Cannot read")));
    }

    void cleanupTestCase() { ApiConstants::setSettings(m_savedSettings); }

    void cleanup() { m_profiles->clear(); }

    // 719 wide: compact top bar (no pill, round sign-in) and the bottom bar; 720: the pill and
    // no bottom bar. The "NIÑOS" badge only on the wide bar with a kids profile.
    void barsAtTheCompactBoundary_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("activeProfile");  // 0 none, 1 adult, 2 kids
        QTest::newRow("719 signed out") << 719 << false << 0;
        QTest::newRow("720 signed out") << 720 << false << 0;
        QTest::newRow("719 kids profile") << 719 << true << 2;
        QTest::newRow("720 kids profile") << 720 << true << 2;
        QTest::newRow("719 adult profile") << 719 << true << 1;
        QTest::newRow("720 adult profile") << 720 << true << 1;
        QTest::newRow("720 no profile") << 720 << true << 0;
    }

    void barsAtTheCompactBoundary() {
        QFETCH(int, width);
        QFETCH(bool, signedIn);
        QFETCH(int, activeProfile);
        if (activeProfile)
            setActive(profile(activeProfile == 2));
        auto s = open({width, 720}, m_hero.mid(0, 3), signedIn ? QVariant::fromValue(user(false)) : QVariant());
        QVERIFY(s);
        UiHarness& h = s->h;
        const bool wide = width >= 720;
        QCOMPARE(h.find("tabPill")->isVisible(), wide);
        QCOMPARE(h.find("bottomBar")->isVisible(), !wide);
        QCOMPARE(h.find("signInPill")->isVisible(), !signedIn && wide);
        QCOMPARE(h.find("signInCircle")->isVisible(), !signedIn && !wide);
        QCOMPARE(h.find("accountButton")->isVisible(), signedIn);
        QCOMPARE(h.find("kidsBadge")->isVisible(), signedIn && wide && activeProfile == 2);
        QCOMPARE(h.find("accountProfileAvatar")->isVisible(), signedIn && activeProfile != 0);
        QCOMPARE(h.find("accountUserPhoto")->isVisible(), signedIn && activeProfile == 0);
        if (signedIn && activeProfile) {
            // The kids profile's avatar wears the selected (white, 2.5) ring.
            auto* avatar = h.find("accountProfileAvatar")->property("item").value<QQuickItem*>();
            QVERIFY(avatar);
            QCOMPARE(avatar->property("isSelected").toBool(), activeProfile == 2);
            QCOMPARE(avatar->width(), 38.0);
        }
        // Nothing at the right overlaps the pill.
        if (wide) {
            const QRectF pill = h.find("tabPill")->mapRectToScene(QRectF(0, 0, h.find("tabPill")->width(), 44));
            const QRectF actions = h.find("topBarActions")->mapRectToScene(
                QRectF(0, 0, h.find("topBarActions")->width(), h.find("topBarActions")->height()));
            QVERIFY(pill.right() <= actions.left());
            QVERIFY(pill.left() >= 28);
        }
        QVERIFY(UiHarness::waitFor([&] { return picturesSettled(*s); }, 20000));
        h.screenshot(QStringLiteral("navbars-%1-%2").arg(width).arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    }

    // The active profile changes while the bar is shown: the account button follows it.
    void accountButtonFollowsTheActiveProfile() {
        auto s = open({1280, 720}, m_hero.mid(0, 2), QVariant::fromValue(user(false)));
        QVERIFY(s);
        UiHarness& h = s->h;
        QVERIFY(h.find("accountUserPhoto")->isVisible());
        setActive(profile(true));
        QTRY_VERIFY(h.find("kidsBadge")->isVisible());
        QVERIFY(h.find("accountProfileAvatar")->isVisible());
        setActive(profile(false));
        QTRY_VERIFY(!h.find("kidsBadge")->isVisible());
        m_profiles->clear();
        QTRY_VERIFY(h.find("accountUserPhoto")->isVisible());
    }

    // Signed in without a profile: the user's photo in a ring, accent blue for a VIP user.
    void vipRing_data() {
        QTest::addColumn<bool>("vip");
        QTest::newRow("VIP") << true;
        QTest::newRow("regular") << false;
    }

    void vipRing() {
        QFETCH(bool, vip);
        auto s = open({1280, 720}, m_hero.mid(0, 1), QVariant::fromValue(user(vip)));
        QVERIFY(s);
        UiHarness& h = s->h;
        auto* photo = h.find("accountUserPhoto")->property("item").value<QQuickItem*>();
        QVERIFY(photo);
        QCOMPARE(photo->property("borderWidth").toReal(), vip ? 1.6 : 0.8);
        // The ring shows on screen: the leftmost column of the circle, at its middle.
        const QPointF edge = photo->mapToScene(QPointF(0.5, 19));
        const QImage shot = h.grab();
        QCOMPARE(accentBlue(shot.pixel(edge.toPoint())), vip);
        QCOMPARE(within(photo, "avatarInitial")->property("text").toString(), QStringLiteral("L"));
        h.screenshot(vip ? "navbars-vip-ring" : "navbars-regular-ring");
    }

    // Tabs by mouse and by keyboard: Tab walks the bar, Enter or Space select once per press.
    void tabsByMouseAndKeyboard() {
        auto s = open({1280, 720}, m_hero.mid(0, 2));
        QVERIFY(s);
        UiHarness& h = s->h;
        h.click(h.find("topTab2"));
        QCOMPARE(s->prop("selectedTab"), 2);
        QTRY_COMPARE(within(h.find("topTab2"), "tabSelection")->opacity(), 1.0);
        QTRY_COMPARE(within(h.find("topTab0"), "tabSelection")->opacity(), 0.0);

        h.find("topTab0")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(h.tab()->objectName(), QStringLiteral("topTab1"));
        h.holdKey(Qt::Key_Return, 5);
        QCOMPARE(s->prop("selectedTab"), 1);
        QCOMPARE(s->prop("tabSelections"), 2);
        QVERIFY(within(h.focusedItem(), "focusRing")->isVisible());
        h.screenshot("navbars-tab-focus");
        // Past the last tab: search, then sign-in.
        h.tab(4);
        QCOMPARE(h.focusedItem()->objectName(), QStringLiteral("searchButton"));
        h.key(Qt::Key_Space);
        QCOMPARE(s->prop("searchTaps"), 1);
        QCOMPARE(h.tab()->objectName(), QStringLiteral("signInPill"));
        h.key(Qt::Key_Enter);
        QCOMPARE(s->prop("loginTaps"), 1);

        QAccessible::setActive(true);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(h.find("topTab1"));
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Películas"));
        QCOMPARE(QAccessible::queryAccessibleInterface(h.find("searchButton"))->text(QAccessible::Name),
                 QStringLiteral("Buscar"));
    }

    void bottomBarByMouseAndKeyboard() {
        setActive(profile(false));
        auto s = open({700, 800}, m_hero.mid(0, 2), QVariant::fromValue(user(false)));
        QVERIFY(s);
        UiHarness& h = s->h;
        QVERIFY(h.find("bottomBar")->isVisible());
        // Five tabs share the width.
        QCOMPARE(h.find("bottomTab4")->width(), 140.0);
        h.click(h.find("bottomTab3"));
        QCOMPARE(s->prop("selectedTab"), 3);
        QTRY_COMPARE(within(h.find("bottomTab3"), "tabSelection")->opacity(), 1.0);
        h.find("bottomTab3")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(h.tab()->objectName(), QStringLiteral("bottomTab4"));
        h.holdKey(Qt::Key_Space, 4);
        QCOMPARE(s->prop("selectedTab"), 4);
        QCOMPARE(s->prop("tabSelections"), 2);
        h.click(h.find("accountButton"));
        QCOMPARE(s->prop("profileTaps"), 1);
        h.screenshot("navbars-bottom-700x800");
    }

    // With a shortened period the billboard moves on, page by page, and from the last title back
    // to the first; the dots follow.
    void billboardAdvancesAndWraps() {
        auto s = open({1280, 720}, m_hero.mid(0, 3), {}, 2500);
        QVERIFY(s);
        QVERIFY(s->billboard()->property("autoAdvances").toBool());
        QCOMPARE(s->billboard()->height(), 489.6);
        QCOMPARE(s->h.find("billboardDots")->isVisible(), true);
        QQuickItem* dot0 = s->h.find("billboardDot0");
        QVERIFY(dot0);
        QTRY_COMPARE(dot0->width(), 24.0 + 6);
        for (int expected : {1, 2, 0}) {
            QTRY_COMPARE_WITH_TIMEOUT(s->current(), expected, 10000);
            // The slide ends exactly on the page.
            QTRY_COMPARE_WITH_TIMEOUT(s->contentX(), expected * 1280.0, 10000);
            QTRY_COMPARE(s->h.find(QStringLiteral("billboardDot%1").arg(expected))->width(), 24.0 + 6);
            QTRY_COMPARE(s->h.find(QStringLiteral("billboardDot%1").arg((expected + 1) % 3))->width(), 6.0 + 6);
        }
    }

    // One title: no dots, no advance, nothing to drag to. Titles are shown as written.
    void oneTitleStandsStill() {
        MediaItem odd = m_hero.first();
        odd.title = QStringLiteral("<b>x</b>");
        auto s = open({1280, 720}, {odd}, {}, 100);
        QVERIFY(s);
        QVERIFY(!s->billboard()->property("autoAdvances").toBool());
        QVERIFY(!s->h.find("billboardDots")->isVisible());
        QVERIFY(!s->pages()->property("interactive").toBool());
        QQuickItem* title = s->inPage(0, "heroTitle");
        QCOMPARE(title->property("text").toString(), QStringLiteral("<b>x</b>"));
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        s->h.screenshot("billboard-markup-title");
    }

    // The list shrinks while its last page shows: the billboard moves to the new last page at
    // once, the dots with it, and reads nothing past the end.
    void shorterListWhileShown() {
        auto s = open({1280, 720}, m_hero.mid(0, 4), {}, 600000);
        QVERIFY(s);
        // Drag to the last page.
        for (int i = 1; i < 4; ++i) {
            s->h.drag(s->h.centerOf(s->billboard()) + QPoint(300, -100), s->h.centerOf(s->billboard()) + QPoint(-300, -100));
            QTRY_COMPARE(s->current(), i);
            QTRY_COMPARE(s->contentX(), i * 1280.0);
        }
        QCOMPARE(s->root()->property("played").toString(), QString());
        s->model->setRecords(m_hero.mid(0, 2));
        QTRY_COMPARE(s->current(), 1);
        QTRY_COMPARE(s->contentX(), 1280.0);
        QVERIFY(!s->h.find("billboardDot2"));
        QTRY_COMPARE(s->h.find("billboardDot1")->width(), 24.0 + 6);
        QVERIFY(s->page(1)->isVisible());
        s->h.screenshot("billboard-after-shrink");

        s->model->setRecords(m_hero.mid(0, 1));
        QTRY_COMPARE(s->current(), 0);
        QTRY_COMPARE(s->contentX(), 0.0);
        QTRY_VERIFY(!s->h.find("billboardDots")->isVisible());
        s->model->setRecords(QList<MediaItem>());
        QTRY_COMPARE(s->billboard()->height(), 0.0);
    }

    // The buttons act on the title of their own page; a drag that starts on a button scrolls
    // and plays nothing.
    void buttonsActOnTheirPage() {
        auto s = open({1280, 720}, m_hero.mid(0, 3), {}, 600000);
        QVERIFY(s);
        UiHarness& h = s->h;
        QQuickItem* play = s->inPage(0, "heroPlayButton");
        h.drag(h.centerOf(play), h.centerOf(play) - QPoint(500, 0));
        QTRY_COMPARE(s->current(), 1);
        QCOMPARE(s->prop("plays"), 0);
        QTRY_COMPARE(s->contentX(), 1280.0);
        h.click(s->inPage(1, "heroPlayButton"));
        QCOMPARE(s->root()->property("played").toString(), m_hero[1].title);
        h.click(s->inPage(1, "heroInfoButton"));
        QCOMPARE(s->root()->property("infoAsked").toString(), m_hero[1].title);

        // Keyboard: Tab reaches only the shown page's buttons, and holds the billboard still.
        s->inPage(1, "heroPlayButton")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(h.tab()->objectName(), QStringLiteral("heroInfoButton"));
        QVERIFY(s->page(1)->isAncestorOf(h.focusedItem()));
        auto* state = s->billboard()->findChild<HeroBillboardState*>();
        QVERIFY(state && state->paused());
        h.holdKey(Qt::Key_Return, 3);
        QCOMPARE(s->root()->property("infoAsked").toString(), m_hero[1].title);
        QCOMPARE(h.tab()->objectName(), QStringLiteral("topTab0"));
        QVERIFY(!state->paused());
    }

    // A vertical wheel over the billboard scrolls the page it sits in; the billboard stays.
    void verticalWheelScrollsThePage() {
        auto s = open({1280, 720}, m_hero.mid(0, 3), {}, 600000, true);
        QVERIFY(s);
        QQuickItem* content = s->h.find("page");
        s->h.wheel(s->billboard(), QPoint(0, -120));
        QTRY_VERIFY(content->property("contentY").toReal() > 0);
        QCOMPARE(s->contentX(), 0.0);
        QCOMPARE(s->current(), 0);
    }

    // A resized window keeps the page it showed.
    void resizeKeepsThePage() {
        auto s = open({1280, 720}, m_hero.mid(0, 4), {}, 600000);
        QVERIFY(s);
        for (int i = 1; i <= 2; ++i) {
            s->h.drag(s->h.centerOf(s->billboard()) + QPoint(300, -100), s->h.centerOf(s->billboard()) + QPoint(-300, -100));
            QTRY_COMPARE(s->current(), i);
            // Settled on the page before the next drag (a drag that catches the snap mid-way
            // lands on the page it was leaving).
            QTRY_COMPARE(s->contentX(), i * 1280.0);
        }
        s->h.resize({700, 800});
        QTRY_COMPARE(s->contentX(), 1400.0);
        QCOMPARE(s->current(), 2);
        QCOMPARE(s->billboard()->height(), 464.0);
    }

    // The pieces together at three window sizes, with what each size must show.
    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<int>("synopsisLines");
        QTest::newRow("700x800") << QSize(700, 800) << 464.0 << 1;
        QTest::newRow("1280x720") << QSize(1280, 720) << 489.6 << 2;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 640.0 << 2;
    }

    void screenshots() {
        QFETCH(QSize, size);
        QFETCH(int, synopsisLines);
        setActive(profile(true));
        // A title with a synopsis, genres and seasons first.
        QList<MediaItem> titles = m_hero;
        std::stable_partition(titles.begin(), titles.end(),
                              [](const MediaItem& m) { return !m.synopsisText().isEmpty() && m.isSeriesLike(); });
        auto s = open(size, titles.mid(0, 4), QVariant::fromValue(user(true)), 8000, true);
        QVERIFY(s);
        QTEST(s->billboard()->height(), "height");
        QQuickItem* synopsis = s->inPage(0, "heroSynopsis");
        QCOMPARE(synopsis->property("maximumLineCount").toInt(), synopsisLines);
        QVERIFY(synopsis->isVisible() || titles.first().synopsisText().isEmpty());
        QCOMPARE(s->inPage(0, "heroMeta")->property("text").toString(),
                 HeroBillboardMetrics::metaLine(titles.first(), size.width() < 720));
        QVERIFY(UiHarness::waitFor([&] { return picturesSettled(*s); }, 20000));
        s->h.screenshot(QStringLiteral("billboard-%1x%2").arg(size.width()).arg(size.height()));
    }

    // A short window hides the synopsis.
    void shortWindowHidesTheSynopsis() {
        QList<MediaItem> titles = m_hero;
        std::stable_partition(titles.begin(), titles.end(), [](const MediaItem& m) { return !m.synopsisText().isEmpty(); });
        QVERIFY(!titles.first().synopsisText().isEmpty());
        auto s = open({1280, 640}, titles.mid(0, 2));
        QVERIFY(s);
        QVERIFY(!s->inPage(0, "heroSynopsis")->isVisible());
        QCOMPARE(s->billboard()->height(), 440.0);
        s->h.resize({1280, 800});
        QTRY_VERIFY(s->inPage(0, "heroSynopsis")->isVisible());
    }
};

KAVRO_TEST_MAIN(NavBillboardUiTest)
#include "tst_nav_billboard_ui.moc"
