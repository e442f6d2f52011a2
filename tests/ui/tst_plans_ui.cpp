/*
 * Drives the plans page in a real window while a demo service, started once for the run, supplies
 * the plans. The page is either loaded alone through the harness or pushed over the app with
 * Navigator; the checks then find items by object name and compare geometry, text and visibility.
 * The service address sits in the global ApiConstants settings, so it must be set before a page
 * loads and put back by a test that changes it.
 */
#include "TestMain.h"
#include "DevServerProcess.h"
#include "ScriptedHttpServer.h"
#include "UiHarness.h"

#include "app/KavroApp.h"
#include "app/Navigator.h"
#include "core/constants/ApiConstants.h"

using namespace kavro;

// The plans page in a real window against the demo service.
class PlansUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    const QUrl m_page = Navigator::pageUrl(Navigator::Page::Plans);

    // Starts from a default AppSettings, so settings other than these two fall back to their
    // defaults. The handle is fixed here because the dialog test looks for it at the end of the
    // dialog's text.
    void pointAt(const QString& baseUrl) {
        AppSettings s;
        s.baseUrl = baseUrl;
        s.botHandle = QStringLiteral("@KavroBot");
        ApiConstants::setSettings(s);
    }

    // The height check matters: a card may already exist before it has been laid out. Gives up
    // with false after 20 seconds.
    bool waitLoaded(UiHarness& h) {
        return UiHarness::waitFor([&] { return h.find("planCard0") && h.find("planCard0")->height() > 100; }, 20000);
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("KAVRO_TEST_RUN", "1");  // pages without the title bar: the page itself is under test
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        pointAt(m_server.baseUrlString());
    }

    // The top of the content depends on the mode and not on the window size: 84 when embedded, 20
    // when pushed.
    void embeddedAndPushedAtTwoSizes_data() {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("expectedTop");
        QTest::newRow("embedded 1280x720") << true << QSize(1280, 720) << 84.0;
        QTest::newRow("embedded 800x600") << true << QSize(800, 600) << 84.0;
        QTest::newRow("pushed 1280x720") << false << QSize(1280, 720) << 20.0;
        QTest::newRow("pushed 800x600") << false << QSize(800, 600) << 20.0;
    }

    void embeddedAndPushedAtTwoSizes() {
        QFETCH(bool, embedded);
        QFETCH(QSize, size);
        QFETCH(qreal, expectedTop);
        UiHarness h(size);
        QVERIFY(h.loadPage(m_page, {{"embedded", embedded}}));
        QVERIFY(waitLoaded(h));
        QCOMPARE(h.find("plansContent")->y(), expectedTop);
        QCOMPARE(h.find("plansChrome")->isVisible(), !embedded);
        // Embedded, the page's own background is fully transparent (alpha 0); pushed, it is opaque
        // (255).
        QCOMPARE(h.find("plansScreen")->property("color").value<QColor>().alpha(), embedded ? 0 : 255);

        // Wide: four cards in a row; 800 wide leaves 752 for the cards: one column.
        auto* first = h.find("planCard0");
        auto* second = h.find("planCard1");
        QVERIFY(first && second);
        // The flow places its cards on the next polish: wait for it rather than read it mid-way.
        if (size.width() >= 1280)
            QTRY_COMPARE(first->mapToScene({0, 0}).y(), second->mapToScene({0, 0}).y());
        else
            QTRY_VERIFY(second->mapToScene({0, 0}).y() > first->mapToScene({0, 0}).y() + first->height());
        h.screenshot(QStringLiteral("plans-%1-%2x%3").arg(embedded ? "embedded" : "pushed").arg(size.width()).arg(size.height()));
    }

    void dialogOpensAndClosesByTappingOutside() {
        UiHarness h({1280, 720});
        QVERIFY(h.loadPage(m_page, {{"embedded", true}}));
        QVERIFY(waitLoaded(h));
        // The recommended plan's button.
        QQuickItem* recommended = nullptr;
        // Looks at planCard0 to planCard7 and stops at the first recommended one, so the test does
        // not depend on the order of the plans. Missing cards are skipped.
        for (int i = 0; i < 8 && !recommended; ++i) {
            auto* card = h.find(QStringLiteral("planCard%1").arg(i));
            if (card && card->property("recommended").toBool())
                recommended = card;
        }
        QVERIFY(recommended);
        QQuickItem* button = recommended->findChild<QQuickItem*>("planButton");
        QVERIFY(button);
        h.click(button);
        // The dialog is looked up as a QObject because a Qt Quick Controls popup is not an item
        // itself. Its `opened` turns true only when the enter transition is over.
        QTRY_VERIFY(h.view().findChild<QObject*>("planDialog") &&
                    h.view().findChild<QObject*>("planDialog")->property("opened").toBool());
        auto* title = h.view().findChild<QQuickItem*>("planDialogTitle");
        QVERIFY(title);
        QVERIFY2(title->property("text").toString().startsWith("Activar Plan "), qPrintable(title->property("text").toString()));
        QVERIFY(h.view().findChild<QQuickItem*>("planDialogBody")->property("text").toString().endsWith("\n\n@KavroBot"));
        h.screenshot("plans-dialog");
        // A point near the window's corner, away from the dialog. Both the popup and the page's
        // state must then agree that it is closed; otherwise the state could still hold the dialog
        // open.
        h.moveMouse({20, 20});
        QTest::mouseClick(&h.view(), Qt::LeftButton, Qt::NoModifier, {20, 20});
        QTRY_VERIFY(!h.view().findChild<QObject*>("planDialog")->property("visible").toBool());
        auto* state = h.find("plansScreen")->property("screenState").value<QObject*>();
        QVERIFY(!state->property("dialogOpen").toBool());
    }

    void pushedPageClosesWithItsBackButton() {
        UiHarness h({1280, 720});
        QVERIFY(h.loadApp());
        Navigator::instance()->pushPage(m_page, {{"embedded", false}});
        QTRY_VERIFY(h.findVisible("plansBackButton"));
        // The app's root page and the pushed page make two; the click on the back button must
        // bring this to one.
        QCOMPARE(Navigator::instance()->depth(), 2);
        QCOMPARE(h.findVisible("plansBackButton")->width(), 38.0);
        // Let the push transition settle before clicking.
        QTRY_VERIFY(!h.find("pageStack")->property("busy").toBool());
        h.screenshot("plans-pushed-over-app");
        h.click(h.findVisible("plansBackButton"));
        QTRY_COMPARE(Navigator::instance()->depth(), 1);
    }

    void skeletonWhileLoading() {
        // Accepts the request for the plans but never answers, which holds the page in its loading
        // state. Declared before the harness, so the window is destroyed first.
        ScriptedHttpServer silent;
        QVERIFY(silent.listen());
        ScriptedResponse never;
        never.neverAnswer = true;
        silent.on("GET", "/api/plans", never);
        pointAt(silent.baseUrl());
        UiHarness h({1280, 720});
        QVERIFY(h.loadPage(m_page, {{"embedded", false}}));
        QVERIFY(h.find("plansSkeleton")->isVisible());
        QVERIFY(!h.find("plansScroller")->isVisible());
        h.screenshot("plans-skeleton");
        // The settings outlive this test, so later pages need the demo service's address again.
        pointAt(m_server.baseUrlString());
    }
};

KAVRO_TEST_MAIN(PlansUiTest)
#include "tst_plans_ui.moc"
