// The cards and shelves in a real window, fed from the demo service through the client: a page
// with "Continuar viendo", a top-10 shelf and shelves of titles (tests/ui/BrowsingScene.qml).
#include "TestMain.h"

#include "DevServerProcess.h"
#include "UiHarness.h"

#include "core/constants/ApiConstants.h"
#include "data/services/ApiService.h"
#include "data/models/UserProfile.h"
#include "data/services/PreferencesStore.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/views/CardMetrics.h"
#include "presentation/views/ShelfLayout.h"

#include <QAccessible>
#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <QCoroTask>

using namespace kavro;

namespace {

QUrl sceneUrl() { return QUrl::fromLocalFile(QStringLiteral(KAVRO_SOURCE_DIR "/tests/ui/BrowsingScene.qml")); }

QQuickItem* in(QQuickItem* root, const QString& name) { return UiHarness::findBelow(root, name); }

qreal contentX(QQuickItem* list) { return list->property("contentX").toReal(); }
qreal maxContentX(QQuickItem* list) { return list->property("contentWidth").toReal() - list->width(); }
// An arrow's or a focus change's scroll animation is running on the shelf's row.
bool animating(QQuickItem* shelf) {
    return in(shelf, QStringLiteral("shelfRow"))->property("scroller").value<QObject*>()->property("animating").toBool();
}
QString mediaIdOf(QQuickItem* card) { return card->property("item").value<WatchHistoryItem>().mediaId; }

// The lowest offset a row reaches while watched (an overshoot past its start is negative).
class LowestOffset : public QObject {
    Q_OBJECT
public:
    explicit LowestOffset(QQuickItem* list) : m_list(list) { connect(list, SIGNAL(contentXChanged()), this, SLOT(sample())); }
    qreal least = 0;
private Q_SLOTS:
    void sample() { least = std::min(least, contentX(m_list)); }
private:
    QQuickItem* m_list;
};

}  // namespace

class BrowsingUiTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<DevServerProcess> m_server;
    QNetworkAccessManager m_network;
    std::unique_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<ApiService> m_api;
    QList<MediaItem> m_movies, m_series, m_top10, m_hero;
    QList<WatchHistoryItem> m_history;

    // The page's lists (as a page's state object holds them) and its window.
    struct Scene {
        RecordListModel history{nullptr, "mediaId"};
        RecordListModel top10{nullptr, "id"};
        RecordListModel movies{nullptr, "id"};
        RecordListModel series{nullptr, "id"};
        RecordListModel hero{nullptr, "id"};
        UiHarness h;
        explicit Scene(QSize size) : h(size) {}
        QQuickItem* shelf(const char* name) { return h.find(QString::fromLatin1(name)); }
        // Scrolls the page so the shelf is at the top of the window, under the top bar, and
        // returns it.
        QQuickItem* shown(const char* name) {
            QQuickItem* item = shelf(name);
            QQuickItem* page = h.find(QStringLiteral("page"));
            const qreal most = page->property("contentHeight").toReal() - page->height();
            const qreal bar = h.root()->property("topBarHeight").toReal();
            page->setProperty("contentY", std::clamp<qreal>(item->y() - bar, 0, std::max<qreal>(0, most)));
            return item;
        }
        int count(const char* counter) { return h.root()->property(counter).toInt(); }
        QString text(const char* property) { return h.root()->property(property).toString(); }
    };

    // The shelves; with `whole`, also the billboard over them and a signed-in VIP user.
    std::unique_ptr<Scene> open(QSize size, bool whole = false) {
        auto s = std::make_unique<Scene>(size);
        s->history.setRecords(m_history);
        s->top10.setRecords(m_top10);
        s->movies.setRecords(m_movies);
        s->series.setRecords(m_series);
        QVariantMap props{{"history", QVariant::fromValue<QObject*>(&s->history)},
                          {"top10", QVariant::fromValue<QObject*>(&s->top10)},
                          {"movies", QVariant::fromValue<QObject*>(&s->movies)},
                          {"series", QVariant::fromValue<QObject*>(&s->series)}};
        if (whole) {
            s->hero.setRecords(m_hero);
            props.insert(QStringLiteral("heroItems"), QVariant::fromValue<QObject*>(&s->hero));
            UserProfile user;
            user.firstName = QStringLiteral("Lucía");
            user.isVip = true;
            props.insert(QStringLiteral("user"), QVariant::fromValue(user));
            props.insert(QStringLiteral("billboardInterval"), 600000);  // still for the screenshots
        }
        const bool loaded = s->h.loadComponent(sceneUrl(), props);
        return loaded ? std::move(s) : nullptr;
    }

    static bool allPicturesShown(QQuickItem* root) {
        for (QQuickItem* child : root->childItems()) {
            const bool picture = child->objectName() == u"cardPicture" || child->objectName() == u"heroBackdrop";
            if (picture && child->isVisible() && !child->property("pictureShown").toBool())
                return false;
            if (picture && child->property("fading").toBool())
                return false;
            if (!allPicturesShown(child))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        // The picture loader's cache folder goes under this test's own temporary directory.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        m_server = std::make_unique<DevServerProcess>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        AppSettings settings;
        settings.baseUrl = m_server->baseUrlString();
        ApiConstants::setSettings(settings);
        m_prefs = std::make_unique<PreferencesStore>(
            PreferencesStore::Options{m_tmp.filePath(QStringLiteral("preferences.json")), false});
        m_prefs->writeFileValue(QStringLiteral("kavro_auth_token"), m_server->demoToken(DevServerProcess::DemoUser::Regular));
        m_api = std::make_unique<ApiService>(&m_network, *m_prefs);

        m_movies = QCoro::waitFor(m_api->getContents(QStringLiteral("movie"), 30, false));
        m_series = QCoro::waitFor(m_api->getContents(QStringLiteral("series"), 30, false));
        m_top10 = QCoro::waitFor(m_api->getTop10Items(false));
        m_hero = QCoro::waitFor(m_api->getHeroItems(false));
        QVERIFY(m_movies.size() >= 20);
        QVERIFY(m_series.size() >= 3);
        QCOMPARE(m_top10.size(), 10);

        // Three unfinished titles of the first profile: an episode of a series and two movies.
        const QList<AccountProfile> profiles = QCoro::waitFor(m_api->getProfiles());
        QVERIFY(!profiles.isEmpty());
        const auto watched = [](const MediaItem& m, qint64 position, qint64 duration, std::optional<QString> episode) {
            WatchHistoryItem e;
            e.mediaId = m.id;
            e.title = m.title;
            e.type = m.type;
            e.imageUrl = m.imageUrl;
            e.bannerUrl = m.bannerUrl;
            e.episodeTitle = std::move(episode);
            e.rawUrl = m.partesOrEmpty().value(0);
            e.positionMillis = position;
            e.durationMillis = duration;
            e.genres = m.genres;
            return e;
        };
        const QList<WatchHistoryItem> entries = {
            watched(m_series[0], 600000, 2700000, QStringLiteral("T1 · E2")),
            watched(m_movies[0], 1800000, 6300000, std::nullopt),
            watched(m_movies[1], 5000000, 7500000, std::nullopt),
        };
        for (const WatchHistoryItem& e : entries) {
            const bool saved = QCoro::waitFor(m_api->saveProfileHistory(profiles.first().id, e));
            QVERIFY(saved);
        }
        m_history = QCoro::waitFor(m_api->getProfileHistory(profiles.first().id));
        QCOMPARE(m_history.size(), 3);
    }

    void cleanupTestCase() { m_server.reset(); }

    void pageAtThreeSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("700x800") << QSize(700, 800);
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void pageAtThreeSizes() {
        QFETCH(QSize, size);
        auto s = open(size, true);
        QVERIFY(s);
        const ShelfMetrics media = ShelfLayout::mediaShelf(size.width());
        const ShelfMetrics cont = ShelfLayout::continueShelf(size.width());
        QQuickItem* movie = in(s->shelf("moviesShelf"), QStringLiteral("shelfCard0"));
        QQuickItem* ranked = in(s->shelf("top10Shelf"), QStringLiteral("shelfCard0"));
        QQuickItem* resume = in(s->shelf("continueShelf"), QStringLiteral("continueCard0"));
        QVERIFY(movie && ranked && resume);
        QCOMPARE(movie->size(), QSizeF(media.cardWidth, media.cardHeight));
        QCOMPARE(ranked->width(), CardMetrics::top10(media.cardWidth, media.cardHeight).viewWidth);
        QCOMPARE(in(ranked, QStringLiteral("cardBody"))->width(), media.cardWidth);
        QCOMPARE(resume->size(), QSizeF(cont.cardWidth, cont.cardHeight));
        QVERIFY(in(s->shelf("moviesShelf"), QStringLiteral("seeAllButton"))->isVisible());
        QVERIFY(!in(s->shelf("top10Shelf"), QStringLiteral("seeAllButton"))->isVisible());
        QVERIFY(UiHarness::waitFor([&] { return allPicturesShown(s->h.root()); }, 60000));
        const QString name = QStringLiteral("browsing-%1x%2").arg(size.width()).arg(size.height());
        s->h.screenshot(name);
        // The shelves under the bar, with the pointer on a top-10 card and the focus on a
        // continue-watching card.
        s->shown("continueShelf");
        QQuickItem* resumeNext = in(s->shelf("continueShelf"), QStringLiteral("continueCard1"));
        resumeNext->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* rankedNext = in(s->shelf("top10Shelf"), QStringLiteral("shelfCard1"));
        s->h.hover(rankedNext);
        QTRY_VERIFY(in(s->shelf("top10Shelf"), QStringLiteral("shelfArrowRight"))->isVisible());
        QTRY_COMPARE(in(rankedNext, QStringLiteral("cardBody"))->scale(), 1.06);
        QTRY_VERIFY(in(resumeNext, QStringLiteral("removeButton"))->isVisible());
        QVERIFY(UiHarness::waitFor([&] { return allPicturesShown(s->h.root()); }, 10000));
        s->h.screenshot(name + QStringLiteral("-hover"));
    }

    // The pointer raises the card under it and shows the row's arrows; leaving lowers it again.
    void hoverRaisesACardAndOffersTheArrows() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* shelf = s->shown("moviesShelf");
        QQuickItem* card = in(shelf, QStringLiteral("shelfCard1"));
        QQuickItem* left = in(shelf, QStringLiteral("shelfArrowLeft"));
        QQuickItem* right = in(shelf, QStringLiteral("shelfArrowRight"));
        QVERIFY(!left->isVisible());
        QVERIFY(!right->isVisible());
        s->h.hover(card);
        QTRY_COMPARE(card->property("lookScale").toReal(), 1.06);
        QCOMPARE(card->scale(), 1.06);
        QVERIFY(in(card, QStringLiteral("cardPlayCircle"))->property("item").value<QQuickItem*>());
        QTRY_VERIFY(right->isVisible());
        QVERIFY(!left->isVisible());  // at the start

        // A top-10 card grows its poster only; its numeral stays put.
        QQuickItem* ranked = in(s->shown("top10Shelf"), QStringLiteral("shelfCard0"));
        s->h.hover(ranked);
        QTRY_COMPARE(in(ranked, QStringLiteral("cardBody"))->scale(), 1.06);
        QCOMPARE(ranked->scale(), 1.0);
        QTRY_COMPARE(card->property("lookScale").toReal(), 1.0);
        QTRY_VERIFY(!right->isVisible());  // the pointer left that row
        QQuickItem* numeral = in(ranked, QStringLiteral("rankNumeral"));
        const QPointF numeralAt = numeral->mapToItem(ranked, QPointF(0, 0));
        QCOMPARE(numeralAt.x(), 0.0);
        QCOMPARE(numeralAt.y() + numeral->height(), ranked->height() + 8);  // hangs 8 below the poster

        s->h.moveMouse(s->h.centerOf(in(shelf, QStringLiteral("shelfTitle"))));
        QTRY_COMPARE(in(ranked, QStringLiteral("cardBody"))->scale(), 1.0);
        QCOMPARE(s->count("tapCount"), 0);
    }

    // Held down, a card shrinks; let go elsewhere, it returns and nothing opens.
    void pressHeldAndReleasedOutsideDoesNotActivate() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* card = in(s->shown("moviesShelf"), QStringLiteral("shelfCard0"));
        s->h.pressAt(s->h.centerOf(card));
        QTRY_COMPARE(card->property("lookScale").toReal(), 0.94);
        QVERIFY(card->property("pressed").toBool());
        s->h.releaseAt(s->h.centerOf(in(s->shelf("moviesShelf"), QStringLiteral("shelfTitle"))));
        QTRY_COMPARE(card->property("lookScale").toReal(), 1.0);
        QVERIFY(!card->property("pressed").toBool());
        QCOMPARE(s->count("tapCount"), 0);
        // A click still opens it, with its own record.
        s->h.click(card);
        QCOMPARE(s->count("tapCount"), 1);
        QCOMPARE(s->text("lastTapped"), m_movies[0].id);
    }

    // Tab gives a card the raised look; Enter, Space and Select open it once per key press,
    // however long the key is held.
    void tabFocusThenKeysActivateOncePerPress() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* shelf = s->shown("moviesShelf");
        in(shelf, QStringLiteral("shelfCard0"))->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* card = s->h.tab();
        QCOMPARE(card, in(shelf, QStringLiteral("shelfCard1")));
        QTRY_COMPARE(card->property("lookScale").toReal(), 1.06);
        QVERIFY(!card->findChild<QQuickItem*>(QStringLiteral("focusRing"))->isVisible());  // the raised look is the focus look

        s->h.key(Qt::Key_Return);
        QCOMPARE(s->count("tapCount"), 1);
        QCOMPARE(s->text("lastTapped"), m_movies[1].id);
        s->h.holdKey(Qt::Key_Return, 6);
        QCOMPARE(s->count("tapCount"), 2);
        s->h.holdKey(Qt::Key_Space, 6);
        QCOMPARE(s->count("tapCount"), 3);
        s->h.key(Qt::Key_Select);
        QCOMPARE(s->count("tapCount"), 4);
        s->h.key(Qt::Key_Right);  // other keys travel on
        QCOMPARE(s->count("tapCount"), 4);

        QAccessible::setActive(true);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(card);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), m_movies[1].title);
    }

    // Tabbing on to a card beyond the window's edge brings it into view.
    void focusScrollsTheCardIntoView() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* shelf = s->shown("moviesShelf");
        QQuickItem* list = in(shelf, QStringLiteral("shelfList"));
        in(shelf, QStringLiteral("shelfCard0"))->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem* card = s->h.tab(8);
        QCOMPARE(card, in(shelf, QStringLiteral("shelfCard8")));
        QTRY_VERIFY(!animating(shelf) && contentX(list) > 0);
        const QRectF inList = card->mapRectToItem(list, card->boundingRect());
        QVERIFY2(inList.left() >= 0 && inList.right() <= list->width(), qPrintable(QString::number(inList.right())));
        // Backwards to the first card: back to the start.
        s->h.tab(8, true);
        QTRY_COMPARE(contentX(list), 0.0);
    }

    // A drag that starts on a card scrolls the row; the card neither opens nor stays pressed.
    void dragScrollsAndNeverOpens() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* shelf = s->shown("moviesShelf");
        QQuickItem* list = in(shelf, QStringLiteral("shelfList"));
        QQuickItem* card = in(shelf, QStringLiteral("shelfCard2"));
        const QPoint from = s->h.centerOf(card);
        s->h.drag(from, from - QPoint(400, 0), 20);
        QTRY_VERIFY(contentX(list) > 200);
        QTRY_VERIFY(!list->property("moving").toBool());
        QVERIFY(!card->property("pressed").toBool());
        QCOMPARE(s->count("tapCount"), 0);

        // Dragged past the start, the row follows and springs back. (The wheel goes to the row,
        // whose middle stays put while the cards move.)
        s->h.wheel(in(shelf, QStringLiteral("shelfRow")), QPoint(2400, 0));  // jump back to the start
        QCOMPARE(contentX(list), 0.0);
        LowestOffset lowest(list);
        const QPoint start = s->h.centerOf(in(shelf, QStringLiteral("shelfCard0")));
        s->h.drag(start, start + QPoint(300, 0), 20);
        QVERIFY2(lowest.least < -20, qPrintable(QString::number(lowest.least)));
        QTRY_COMPARE(contentX(list), 0.0);
        QCOMPARE(s->count("tapCount"), 0);
    }

    // A vertical wheel over a shelf scrolls the page; a horizontal one (or Shift + wheel) jumps
    // the row, and stops at its ends.
    void wheelVerticalScrollsThePageHorizontalTheRow() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* page = s->h.find(QStringLiteral("page"));
        QQuickItem* shelf = s->shown("moviesShelf");
        QQuickItem* list = in(shelf, QStringLiteral("shelfList"));
        // The row's middle: the cards move away under the pointer, the row stays.
        QQuickItem* card = in(shelf, QStringLiteral("shelfRow"));

        s->h.wheel(card, QPoint(-120, 0));  // tilt right
        QCOMPARE(contentX(list), 72.0);
        s->h.wheel(card, QPoint(0, -120), Qt::ShiftModifier);
        QCOMPARE(contentX(list), 144.0);
        s->h.wheel(card, QPoint(0, 120), Qt::ShiftModifier);
        QCOMPARE(contentX(list), 72.0);
        const qreal pageY = page->property("contentY").toReal();
        QVERIFY(pageY > 0);
        QCOMPARE(page->property("moving").toBool(), false);
        for (int i = 0; i < 120; ++i)
            s->h.wheel(card, QPoint(-120, 0));
        QCOMPARE(contentX(list), maxContentX(list));  // the end, not beyond
        for (int i = 0; i < 120; ++i)
            s->h.wheel(card, QPoint(120, 0));
        QCOMPARE(contentX(list), 0.0);

        QCOMPARE(page->property("contentY").toReal(), pageY);
        s->h.wheel(card, QPoint(0, 120));  // wheel up: the page
        QTRY_VERIFY(page->property("contentY").toReal() < pageY);
        QCOMPARE(contentX(list), 0.0);
        QTRY_VERIFY(!page->property("moving").toBool());
    }

    // Arrows step the row by two and a half cards and show only where it can still go.
    void arrowsStepTheRowAndFollowItsEnds() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* shelf = s->shown("moviesShelf");
        QQuickItem* list = in(shelf, QStringLiteral("shelfList"));
        QQuickItem* left = in(shelf, QStringLiteral("shelfArrowLeft"));
        QQuickItem* right = in(shelf, QStringLiteral("shelfArrowRight"));
        const qreal step = ShelfLayout::mediaShelf(1280).arrowStep;
        QCOMPARE(step, 425.0);
        s->h.hover(in(shelf, QStringLiteral("shelfCard0")));
        QTRY_VERIFY(right->isVisible());
        s->h.click(right);
        QTRY_COMPARE(contentX(list), step);
        QTRY_VERIFY(left->isVisible());
        for (int i = 0; i < 20 && right->isVisible(); ++i) {
            s->h.click(right);
            QTRY_VERIFY(!animating(shelf));
        }
        QCOMPARE(contentX(list), maxContentX(list));
        QVERIFY(!right->isVisible());
        QVERIFY(left->isVisible());
        s->h.click(left);
        QTRY_COMPARE(contentX(list), maxContentX(list) - step);
        QTRY_VERIFY(right->isVisible());
        QCOMPARE(s->count("tapCount"), 0);  // the cards under the arrows stayed shut
        s->h.moveMouse(s->h.centerOf(in(shelf, QStringLiteral("shelfTitle"))));
        QTRY_VERIFY(!right->isVisible());
        QVERIFY(!left->isVisible());
    }

    // A row whose cards all fit offers no arrow at all.
    void aRowThatFitsHasNoArrows() {
        auto s = open({1920, 1080});
        QVERIFY(s);
        QQuickItem* shelf = s->shelf("continueShelf");
        s->h.hover(in(shelf, QStringLiteral("continueCard0")));
        QTRY_COMPARE(in(shelf, QStringLiteral("continueCard0"))->property("lookScale").toReal(), 1.05);
        QVERIFY(!in(shelf, QStringLiteral("shelfArrowRight"))->isVisible());
        QVERIFY(!in(shelf, QStringLiteral("shelfArrowLeft"))->isVisible());
    }

    // The remove button shows only on a raised card (pointer or focus), removes only, and
    // reports the entry of its own card.
    void removeOnlyOnHoverOrFocus() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* shelf = s->shelf("continueShelf");
        QQuickItem* first = in(shelf, QStringLiteral("continueCard0"));
        QQuickItem* remove = in(first, QStringLiteral("removeButton"));
        QVERIFY(!remove->isVisible());
        s->h.hover(first);
        QTRY_VERIFY(remove->isVisible());
        s->h.hover(remove);
        QTRY_VERIFY(first->property("highlighted").toBool());  // the pointer on the button keeps the card raised
        QVERIFY(remove->isVisible());
        s->h.click(remove);
        QCOMPARE(s->count("removeCount"), 1);
        QCOMPARE(s->text("lastRemoved"), mediaIdOf(first));
        QCOMPARE(s->count("resumeCount"), 0);
        s->h.moveMouse(s->h.centerOf(in(shelf, QStringLiteral("shelfTitle"))));
        QTRY_VERIFY(!remove->isVisible());

        // Keyboard: the card, then its remove button, then the next card.
        QQuickItem* second = in(shelf, QStringLiteral("continueCard1"));
        QQuickItem* secondRemove = in(second, QStringLiteral("removeButton"));
        second->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(secondRemove->isVisible());
        QCOMPARE(s->h.tab(), secondRemove);
        QVERIFY(secondRemove->isVisible());
        s->h.key(Qt::Key_Return);
        QCOMPARE(s->count("removeCount"), 2);
        QCOMPARE(s->text("lastRemoved"), mediaIdOf(second));
        QCOMPARE(s->count("resumeCount"), 0);
        QQuickItem* third = in(shelf, QStringLiteral("continueCard2"));
        QCOMPARE(s->h.tab(), third);
        QTRY_VERIFY(!secondRemove->isVisible());
        s->h.key(Qt::Key_Return);
        QCOMPARE(s->count("resumeCount"), 1);
        QCOMPARE(s->text("lastResumed"), mediaIdOf(third));
    }

    // A continue-watching card shows the episode, else the time left, and its progress bar in
    // full colour along the bottom edge, over the darkening scrim.
    void continueCardShowsProgressAndWhatIsLeft() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* shelf = s->shelf("continueShelf");
        QVERIFY(UiHarness::waitFor([&] { return allPicturesShown(shelf); }, 30000));
        const QImage shot = s->h.grab();
        for (int i = 0; i < 3; ++i) {
            QQuickItem* card = in(shelf, QStringLiteral("continueCard%1").arg(i));
            const WatchHistoryItem entry = card->property("item").value<WatchHistoryItem>();
            const QString subtitle = in(card, QStringLiteral("cardSubtitle"))->property("text").toString();
            QCOMPARE(subtitle, entry.episodeTitle ? *entry.episodeTitle : CardMetrics::formatRemaining(entry.remainingDuration()));
            QVERIFY(entry.progress() > 0.1);
            // Just inside the filled part, on the bar's middle line.
            QQuickItem* fill = in(card, QStringLiteral("progressFill"));
            const QPoint onBar = fill->mapToScene(QPointF(fill->width() / 2, fill->height() / 2)).toPoint();
            const QColor c = shot.pixelColor(onBar);
            QVERIFY2(c.blue() > 200 && c.red() < 110, qPrintable(c.name()));
            // Past the filled part: the pale track.
            const QPoint onTrack = fill->mapToScene(QPointF(fill->width() + 12, fill->height() / 2)).toPoint();
            const QColor t = shot.pixelColor(onTrack);
            QVERIFY2(t.red() > 40 && std::abs(t.red() - t.blue()) < 20, qPrintable(t.name()));
        }
    }

    // A card acts on its own entry even after the list was replaced under it (a reload put a
    // new entry first): the record travels with the action, not a row number.
    void actionsCarryTheCardsOwnRecord() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* shelf = s->shelf("continueShelf");
        QQuickItem* card = in(shelf, QStringLiteral("continueCard1"));
        const QString id = mediaIdOf(card);
        QCOMPARE(id, m_history[1].mediaId);
        WatchHistoryItem fresh = m_history[0];
        fresh.mediaId = m_movies[5].id;
        fresh.title = m_movies[5].title;
        s->history.setRecords(QList<WatchHistoryItem>{fresh} + m_history);
        QTRY_COMPARE(mediaIdOf(in(shelf, QStringLiteral("continueCard0"))), fresh.mediaId);
        QCOMPARE(mediaIdOf(in(shelf, QStringLiteral("continueCard1"))), m_history[0].mediaId);
        s->h.click(card);
        QCOMPARE(s->text("lastResumed"), id);
        s->h.hover(card);
        QTRY_VERIFY(in(card, QStringLiteral("removeButton"))->isVisible());
        s->h.click(in(card, QStringLiteral("removeButton")));
        QCOMPARE(s->text("lastRemoved"), id);
    }

    // Service text is shown as written; a title without a picture shows the film-strip box, and
    // one without year, rating or season label shows only its title.
    void titlesArePlainTextAndMissingPicturesShowTheBox() {
        auto s = open({1280, 720});
        QVERIFY(s);
        MediaItem odd;
        odd.id = QStringLiteral("odd");
        odd.title = QStringLiteral("<b>Negrita</b>");
        s->movies.setRecords(QList<MediaItem>{odd} + m_movies.mid(0, 4));
        QQuickItem* card = nullptr;
        QTRY_VERIFY((card = in(s->shown("moviesShelf"), QStringLiteral("shelfCard0")))
                    && card->property("item").value<MediaItem>().id == odd.id);
        QQuickItem* title = in(card, QStringLiteral("cardTitle"));
        QCOMPARE(title->property("text").toString(), odd.title);
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        // The dark box under the gloss, not a placeholder or a broken picture.
        const QImage shot = s->h.grab();
        const QPoint inBox = card->mapToScene(QPointF(card->width() / 4, card->height() * 0.35)).toPoint();
        const QColor box = shot.pixelColor(inBox);
        QVERIFY2(box.red() <= 14 && box.green() <= 14 && box.blue() <= 16, qPrintable(box.name()));
        const QColor strip = shot.pixelColor(s->h.centerOf(card));  // the film strip, grey
        QVERIFY2(strip.red() > 0x50 && std::abs(strip.red() - strip.blue()) < 12, qPrintable(strip.name()));
        QVERIFY(!in(card, QStringLiteral("cardInfo"))->isVisible());
        QQuickItem* seasons = in(card, QStringLiteral("seasonsBadge"));
        QVERIFY(!seasons || !seasons->isVisible());
        QCOMPARE(in(in(card, QStringLiteral("typeBadge")), QStringLiteral("badgeText"))->property("text").toString(),
                 QStringLiteral("MOVIE"));
        s->h.screenshot(QStringLiteral("browsing-markup-title"));
    }

    // Posters that arrive after the page's first frame (not in any cache yet) show on the cards
    // without the pointer passing over them.
    void postersArrivingLateAreShown() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QList<MediaItem> fresh = m_movies.mid(0, 4);
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        for (MediaItem& m : fresh) {
            m.id += stamp;
            m.imageUrl = m.imageUrlText() + QStringLiteral("?late=") + stamp;
        }
        QQuickItem* shelf = s->shown("moviesShelf");
        s->movies.setRecords(fresh);
        QTRY_COMPARE(in(shelf, QStringLiteral("shelfCard0"))->property("item").value<MediaItem>().id, fresh[0].id);
        QVERIFY(UiHarness::waitFor([&] { return allPicturesShown(shelf); }, 30000));
        const QImage shot = s->h.grab();
        for (int i = 0; i < fresh.size(); ++i) {
            QQuickItem* card = in(shelf, QStringLiteral("shelfCard%1").arg(i));
            // Above the scrim, below the badges: the poster's own colour, not the dark box.
            const QColor c = shot.pixelColor(card->mapToScene(QPointF(card->width() / 2, card->height() * 0.3)).toPoint());
            QVERIFY2(c.hsvSaturation() > 60 && c.value() > 60, qPrintable(QStringLiteral("%1: %2").arg(i).arg(c.name())));
        }
    }

    // A shelf not made yet (below the first screen) keeps its place and heading but has no
    // cards, so nothing below it moves when they come.
    void shelfNotMadeYetKeepsItsPlace() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QQuickItem* shelf = s->shelf("seriesShelf");
        const qreal height = shelf->height();
        QVERIFY(in(shelf, QStringLiteral("shelfCard0")));
        shelf->setProperty("made", false);
        QTRY_VERIFY(!in(shelf, QStringLiteral("shelfCard0")));
        QVERIFY(shelf->isVisible());
        QCOMPARE(shelf->height(), height);
        QCOMPARE(shelf->property("count").toInt(), m_series.size());
        shelf->setProperty("made", true);
        QVERIFY(in(shelf, QStringLiteral("shelfCard0")));
        QVERIFY(in(shelf, QStringLiteral("shelfCard%1").arg(m_series.size() - 1)));
    }

    // An empty list takes no space: no heading, no row.
    void emptyShelvesTakeNoSpace() {
        auto s = open({1280, 720});
        QVERIFY(s);
        QVERIFY(s->shelf("continueShelf")->height() > 100);
        s->history.setRecords(QList<WatchHistoryItem>{});
        s->series.setRecords(QList<MediaItem>{});
        QTRY_COMPARE(s->shelf("continueShelf")->height(), 0.0);
        QVERIFY(!s->shelf("continueShelf")->isVisible());
        QCOMPARE(s->shelf("seriesShelf")->height(), 0.0);
        QVERIFY(!s->shelf("seriesShelf")->isVisible());
    }
};

KAVRO_TEST_MAIN(BrowsingUiTest)
#include "tst_browsing_ui.moc"
