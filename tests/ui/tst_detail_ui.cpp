/*
 * Drives the detail page in a real window: its rows, its season and quality menus, and what the
 * play controls lead to for a signed-out, a limited and a VIP user. A test fetches a title from
 * the demo server through the fixture's API, hands it to open(), and then checks the visible items
 * against the page's state object. The server lives for the whole run, while the fixture and the
 * window are made anew for each test and data row. Sign-in and server faults are set before the
 * page opens, because the page acts on them from its first moment.
 */
#include "TestMain.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/Navigator.h"
#include "presentation/screens/detail/DetailScreenState.h"
#include "presentation/screens/player/PlayerScreenState.h"


using namespace kavro;

// The detail page in a real window against the demo service and its catalog.
class DetailUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    // Per test; the pages are popped before either goes, so no page outlives its services.
    std::unique_ptr<ScreenFixture> m_f;
    // Declared after the fixture, so on destruction the window goes before the services its pages
    // use.
    std::unique_ptr<UiHarness> m_h;

    // Counts the requests for a playable stream. An unchanged value across a click shows that the
    // page stopped before asking for one.
    int resolutions() const { return m_server.requestCount(QStringLiteral("GET /api/stream ")); }

    bool signIn(DevServerProcess::DemoUser user) {
        // No answer in time and a token that was not saved both give false, so the caller needs a
        // single check.
        return ScreenFixture::await(m_f->api().saveToken(m_server.demoToken(user))).value_or(false);
    }

    MediaItem title(const QString& id) {
        // The first value_or covers a request that gave no answer, the second an answer without a
        // title. Both end as a default MediaItem, so a wrong id shows up in the caller's later
        // checks and not here.
        return ScreenFixture::await(m_f->api().getDetail(id)).value_or(std::nullopt).value_or(MediaItem());
    }

    // Pushes the page for `item` and returns its state object, or null if the page did not become
    // visible in time. The app is loaded on the first call, so a test can resize the window or
    // slow the server before it.
    DetailScreenState* open(const MediaItem& item) {
        UiHarness& h = *m_h;
        if (!h.root())
            h.loadApp();
        Navigator::instance()->pushPage(Navigator::Page::Detail,
                                        {{QStringLiteral("services"), QVariant::fromValue(m_f->services())},
                                         {QStringLiteral("item"), QVariant::fromValue(item)}});
        QQuickItem* page = nullptr;
        // The lookup is stored from inside the condition, so `page` holds the visible page when
        // the wait succeeds and null when it times out.
        UiHarness::waitFor([&] { return (page = h.findVisible(QStringLiteral("detailScreen"))) != nullptr; });
        return page ? page->property("screenState").value<DetailScreenState*>() : nullptr;
    }

    bool settled() { return m_h->stackSettled(); }

    // Names such as entryLabel and selectorValue occur once in each row or selector. With `below`
    // the container is found first and the name is then looked up inside it. If either is missing
    // the result is an empty string.
    QString textOf(const QString& name, const QString& below = {}) {
        QQuickItem* item = m_h->findVisible(below.isEmpty() ? name : below);
        if (item && !below.isEmpty())
            item = UiHarness::findBelow(item, name);
        return item ? item->property("text").toString() : QString();
    }

    // Returns exactly `count` entries, with an empty string for a row that is not visible. Rows
    // after those are not looked at, so rowLabels(2) says nothing about a third.
    QStringList rowLabels(int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << textOf(QStringLiteral("entryLabel"), QStringLiteral("entryRow%1").arg(i));
        return out;
    }

    // The page's scroller moved so `item` is in view.
    void scrollTo(QQuickItem* item) {
        QQuickItem* scroller = m_h->findVisible(QStringLiteral("detailScroller"));
        // Measured against the scroller's content, so the result does not depend on how far the
        // page is scrolled now.
        const QPointF at = item->mapToItem(scroller->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        // Content shorter than the view would give a negative limit; 0 keeps the range below
        // valid.
        const qreal most = qMax<qreal>(0, scroller->property("contentHeight").toReal() - scroller->height());
        // Leaves 120 pixels above the item where the range allows. With content of 1500 in a view
        // of 720 the limit is 780: an item at 500 gives 380, one at 50 gives 0, and one at 1200
        // gives 780.
        scroller->setProperty("contentY", qBound<qreal>(0, at.y() - 120, most));
    }

    // Drawn at full strength: a popup's enter transition is over.
    static bool fullyShown(QQuickItem* item) {
        // Climbs through all the parents, because a transition may fade or scale the popup around
        // the item and not the item itself. A null item passes, so callers first wait until the
        // item can be found.
        for (; item; item = item->parentItem())
            if (item->opacity() < 1 || item->scale() != 1)
                return false;
        return true;
    }

    static QString shotTag(QSize size) { return QStringLiteral("-%1x%2").arg(size.width()).arg(size.height()); }

private Q_SLOTS:
    void initTestCase() {
        // The helper returns the reason for a failure, and an empty text means that the server is
        // up.
        const QString failure = DemoUiTest::start(m_server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() {
        m_f = std::make_unique<ScreenFixture>();
        m_f->pointAt(m_server.baseUrlString());
        m_h = std::make_unique<UiHarness>();
    }

    void cleanup() {
        DemoUiTest::finish(m_h, m_f, m_server, QStringLiteral("detailScreen"));
    }

    // The rows share the height 720, which the header checks below rely on, and differ in width so
    // that the normal and the compact row layouts both occur.
    void movieInThreeParts_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("700x720") << QSize(700, 720);
        QTest::newRow("500x720 compact rows") << QSize(500, 720);
    }
    void movieInThreeParts() {
        QFETCH(QSize, size);
        m_h->resize(size);
        const MediaItem item = title(QStringLiteral("mov-010"));
        // Guards the test data: with another number of parts the row checks below would fail for a
        // misleading reason.
        QCOMPARE(item.partesOrEmpty().size(), 3);
        DetailScreenState* s = open(item);
        QVERIFY(s);
        // At once, before any answer: the rows and no skeleton.
        QVERIFY(!s->isLoadingEpisodes());
        QVERIFY(m_h->findVisible(QStringLiteral("entryRow2")));
        QVERIFY(!m_h->findVisible(QStringLiteral("episodeSkeleton")));
        QCOMPARE(rowLabels(3), QStringList({"Parte 1", "Parte 2", "Parte 3"}));
        QCOMPARE(textOf(QStringLiteral("entriesHeading")), QStringLiteral("Partes y Versiones Disponibles"));
        QCOMPARE(textOf(QStringLiteral("entriesCount")), QStringLiteral("3 partes"));
        QVERIFY(!m_h->findVisible(QStringLiteral("selectors")));
        QTRY_VERIFY(!s->isInitRunning());
        // The same labels once more after the page's own requests are done: the answers must not
        // rename or reorder rows that were already on screen.
        QCOMPARE(rowLabels(3), QStringList({"Parte 1", "Parte 2", "Parte 3"}));
        QCOMPARE(m_h->findVisible(QStringLiteral("detailHeader"))->height(), DetailScreenState::headerHeightFor(720));
        QVERIFY(settled());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("detailBackdrop"))->property("pictureShown").toBool());
        m_h->screenshot(QStringLiteral("detail-header") + shotTag(size));
        scrollTo(m_h->findVisible(QStringLiteral("entries")));
        const bool compact = DetailScreenState::rowLookFor(m_h->findVisible(QStringLiteral("entryRow0"))->width()).compact;
        // Of the three widths just 500 is below 524, so the rows are compact there and normal at
        // 700 and 1280.
        QCOMPARE(compact, size.width() < 524);
        // The header gives up height as the page scrolls, so it must now be lower than its full
        // height for a 720 window.
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("detailHeader"))->height() < DetailScreenState::headerHeightFor(720));
        m_h->screenshot(QStringLiteral("detail-rows") + shotTag(size));
    }

    void seriesOpensOnItsSeason() {
        const MediaItem item = title(QStringLiteral("ser-01-t2"));
        DetailScreenState* s = open(item);
        QVERIFY(s);
        QTRY_VERIFY(!s->isInitRunning());
        QVERIFY(settled());
        QCOMPARE(s->seasonList().size(), 3);
        QCOMPARE(textOf(QStringLiteral("selectorValue"), QStringLiteral("seasonSelector")), QStringLiteral("Temporada 2"));
        QCOMPARE(textOf(QStringLiteral("entriesHeading")), QStringLiteral("Episodios • Temporada 2"));
        QCOMPARE(textOf(QStringLiteral("entriesCount")), QStringLiteral("6 episodios"));
        QVERIFY(!m_h->findVisible(QStringLiteral("qualitySelector")));

        // The click goes to the item's place in the window, so the selectors are scrolled into
        // view first.
        scrollTo(m_h->findVisible(QStringLiteral("selectors")));
        m_h->click(m_h->findVisible(QStringLiteral("seasonSelector")));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("seasonChoice0")));
        // Being found is not enough for a screenshot, as the menu may still be fading or growing.
        QTRY_VERIFY(fullyShown(m_h->findVisible(QStringLiteral("seasonChoice0"))));
        m_h->screenshot(QStringLiteral("detail-season-menu"));
        m_h->click(m_h->findVisible(QStringLiteral("seasonChoice0")));
        QTRY_COMPARE(textOf(QStringLiteral("entriesHeading")), QStringLiteral("Episodios • Temporada 1"));
        // Season 1's episodes come with the service's captions.
        QTRY_COMPARE(rowLabels(2), QStringList({"La mudanza", "El portón"}));
        QCOMPARE(textOf(QStringLiteral("selectorValue"), QStringLiteral("seasonSelector")), QStringLiteral("Temporada 1"));
    }

    void skeletonWhileTheEpisodesLoad() {
        MediaItem item = title(QStringLiteral("ser-01-t2"));
        // Without its parts the item gives the page nothing to list at once, so it has to load the
        // episodes and show the skeleton meanwhile.
        item.partes.reset();
        // Set after title() has fetched the item, so that the delay falls on the page's requests
        // and not on the preparation.
        QVERIFY(DemoStreams::setFaults(m_server, R"({"latency_ms": 2500})"));
        DetailScreenState* s = open(item);
        QVERIFY(s);
        QVERIFY(s->isLoadingEpisodes());
        QVERIFY(settled());
        QQuickItem* skeleton = m_h->findVisible(QStringLiteral("episodeSkeleton"));
        QVERIFY(skeleton);
        scrollTo(skeleton);
        m_h->screenshot(QStringLiteral("detail-skeleton"));
        QVERIFY(DemoStreams::setFaults(m_server, {}));
        // The request already under way may still be served with the old delay, so the wait is
        // longer than the default.
        QTRY_VERIFY_WITH_TIMEOUT(!s->isLoadingEpisodes(), 15000);
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("entryRow0")));
        QVERIFY(!m_h->findVisible(QStringLiteral("episodeSkeleton")));
    }

    void titleWithQualities() {
        const MediaItem item = title(QStringLiteral("mov-007"));
        DetailScreenState* s = open(item);
        QVERIFY(s);
        QTRY_VERIFY(!s->isInitRunning());
        QVERIFY(settled());
        QCOMPARE(textOf(QStringLiteral("selectorValue"), QStringLiteral("qualitySelector")), QStringLiteral("1080p"));
        QVERIFY(!m_h->findVisible(QStringLiteral("seasonSelector")));
        scrollTo(m_h->findVisible(QStringLiteral("selectors")));
        m_h->click(m_h->findVisible(QStringLiteral("qualitySelector")));
        // The third choice being visible shows that the menu is open; the one clicked below is the
        // second, 720p.
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("qualityChoice2")));
        m_h->screenshot(QStringLiteral("detail-quality-menu"));
        m_h->click(m_h->findVisible(QStringLiteral("qualityChoice1")));
        QTRY_COMPARE(textOf(QStringLiteral("selectorValue"), QStringLiteral("qualitySelector")), QStringLiteral("720p"));
        // The size is checked first, since an empty list would pass the loop. Each URL must then
        // carry the new quality, which shows that the episodes changed along with the label.
        QCOMPARE(s->episodeList().size(), 2);
        for (const Episode& e : s->episodeList())
            QVERIFY2(e.rawUrlText().contains(QStringLiteral("/720p-")), qPrintable(e.rawUrlText()));
    }

    void signedOutOpensTheLoginPage() {
        const int before = resolutions();
        DetailScreenState* s = open(title(QStringLiteral("mov-010")));
        QVERIFY(s);
        QVERIFY(settled());
        m_h->click(m_h->findVisible(QStringLiteral("playButton")));
        QTRY_COMPARE(Navigator::instance()->currentPage(), Navigator::pageUrl(Navigator::Page::Login));
        QVERIFY(settled());
        // Root, detail and login: the login page was pushed on top of the detail page and did not
        // replace it.
        QCOMPARE(Navigator::instance()->depth(), 3);
        // Uses find() so that a player page that exists without being visible would fail this too.
        QVERIFY(!m_h->find(QStringLiteral("playerScreen")));
        QCOMPARE(resolutions(), before);
    }

    void limitedUserSeesThePlanLimitDialog() {
        QVERIFY(signIn(DevServerProcess::DemoUser::Limited));
        const MediaItem item = title(QStringLiteral("mov-010"));
        // Uses up the three daily views through the API, without the page. Each call must return a
        // stream URL, which proves that the view was granted and the limit is reached just when
        // the page opens.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!ScreenFixture::await(m_f->api().resolveStream(item.partesOrEmpty().first()))
                         .value_or(StreamResolution())
                         .streamUrlText()
                         .isEmpty());
        // Read after those three calls, so a difference later could come just from the page.
        const int before = resolutions();
        DetailScreenState* s = open(item);
        QVERIFY(s);
        QVERIFY(settled());
        m_h->click(m_h->findVisible(QStringLiteral("playButton")));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("planLimitCard")));
        QCOMPARE(textOf(QStringLiteral("planLimitTitle")), QStringLiteral("Límite Diario Alcanzado"));
        QCOMPARE(textOf(QStringLiteral("planLimitMessage")),
                 QStringLiteral("Has utilizado tus 3 de 3 visualizaciones diarias del plan DEFAULT. Actualiza a un plan "
                                "superior para seguir disfrutando sin límites."));
        QVERIFY(!m_h->find(QStringLiteral("playerScreen")));
        // The dialog came up without a stream request, so the page knew of the limit before trying
        // to play.
        QCOMPARE(resolutions(), before);
        QTRY_VERIFY(fullyShown(m_h->findVisible(QStringLiteral("planLimitCard"))));
        m_h->screenshot(QStringLiteral("detail-plan-limit"));
        // The dialog stays open during the resize, so the second shot shows it adapting to the
        // narrow window.
        m_h->resize({700, 720});
        m_h->screenshot(QStringLiteral("detail-plan-limit-700x720"));
        m_h->click(m_h->findVisible(QStringLiteral("planLimitPlansButton")));
        QTRY_COMPARE(Navigator::instance()->currentPage(), Navigator::pageUrl(Navigator::Page::Plans));
        QVERIFY(!s->planLimitDialogOpen());
    }

    void vipPlaysAnEpisode() {
        QVERIFY(signIn(DevServerProcess::DemoUser::Vip));
        DetailScreenState* s = open(title(QStringLiteral("ser-01-t1")));
        QVERIFY(s);
        QTRY_VERIFY(!s->isInitRunning());
        QVERIFY(settled());
        // The captions may arrive after the first rows, so the copy of the episode list below is
        // taken once they are in.
        QTRY_COMPARE(rowLabels(2), QStringList({"La mudanza", "El portón"}));
        const QList<Episode> entries = s->episodeList();
        QQuickItem* row = m_h->findVisible(QStringLiteral("entryRow0"));
        scrollTo(row);
        m_h->click(row);
        QQuickItem* player = nullptr;
        QTRY_VERIFY((player = m_h->findVisible(QStringLiteral("playerScreen"))) != nullptr);
        auto* p = player->property("screenState").value<PlayerScreenState*>();
        QVERIFY(p);
        QCOMPARE(p->property("title").toString(), QStringLiteral("Calle Sin Salida"));
        QCOMPARE(p->property("detailLine").toString(), QStringLiteral("La mudanza"));
        // The player must have been given the data of the clicked row, so its fields are compared
        // with the first entry of the copied list.
        QCOMPARE(p->property("streamUrl").toString(), entries.first().rawUrlText());
        QVERIFY(p->property("streamUrl").toString().startsWith(QStringLiteral("https://cdn.kavro.invalid/ser-01-t1/")));
        QCOMPARE(p->property("imageUrl").toString(), entries.first().thumbnailText());
        QVERIFY(p->property("imageUrl").toString().startsWith(m_server.baseUrlString() + QStringLiteral("/thumb?url=")));
        QCOMPARE(p->property("nextEpisodeTitle").toString(), QStringLiteral("El portón"));
        QCOMPARE(p->property("mediaId").toString(), QStringLiteral("ser-01-t1"));
        QCOMPARE(p->property("mediaType").toString(), QStringLiteral("series"));
        // The first episode has a next one and no previous one.
        QVERIFY(p->property("nextEpisodeAction").value<PageAction>().isSet());
        QVERIFY(!p->property("previousEpisodeAction").value<PageAction>().isSet());
        QTRY_VERIFY_WITH_TIMEOUT(!p->resolvedUrlText().isEmpty(), 20000);
        QVERIFY(settled());

        // Next episode: this player closes, a new one plays episode 2.
        const int firstPlayer = Navigator::instance()->currentPageId();
        p->property("nextEpisodeAction").value<PageAction>().invoke();
        QTRY_VERIFY(Navigator::instance()->currentPageId() != firstPlayer
                    && Navigator::instance()->currentPage() == Navigator::pageUrl(Navigator::Page::Player));
        QVERIFY(!Navigator::instance()->isOnStack(firstPlayer));
        // The depth is still root, detail and player, so the new player took the old one's place
        // and did not pile up on it.
        QCOMPARE(Navigator::instance()->depth(), 3);
        QVERIFY(settled());
        QTRY_VERIFY((player = m_h->findVisible(QStringLiteral("playerScreen"))) != nullptr);
        // The first player's page is off the stack, so `player` and `p` are both fetched again
        // before they are used.
        p = player->property("screenState").value<PlayerScreenState*>();
        QCOMPARE(p->property("detailLine").toString(), QStringLiteral("El portón"));
        QVERIFY(p->property("previousEpisodeAction").value<PageAction>().isSet());
    }
};

// The generated meta-object code for the class is included after it, as the class is declared in
// this .cpp and not in a header.
KAVRO_TEST_MAIN(DetailUiTest)
#include "tst_detail_ui.moc"
