/*
 * Drives a real window through the startup options, the title bar and its buttons, and checks the
 * state the window ends up in. A new harness window is made for each case and attached to the one
 * shared WindowManager, whose operation log and listener count are read back as evidence. Cases
 * about the window itself call applyWindowOptions and then showWindow; those about the bar load
 * the app's scene and send it mouse input. Window states arrive from the desktop with a delay, so
 * they are mostly awaited, not compared at once. The full screen flag and the environment variable
 * outlive a case, so the setup resets both.
 */
#include "TestMain.h"
#include "UiHarness.h"

#include "app/Startup.h"
#include "platform/WindowManager.h"
#include "presentation/views/WindowFrameController.h"

#include <QCursor>
#include <QScreen>

using namespace kavro;

class WindowFrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> h;
    // The manager is a singleton that lives on between cases, so what one leaves in it reaches the
    // next unless init or cleanup removes it.
    WindowManager& wm() { return *WindowManager::instance(); }

    // Looked up anew on every call, as the bar goes away and comes back with full screen. Cases
    // rely on null meaning there is no bar, so don't keep the pointer.
    QQuickItem* titleBar() { return h->find("titleBar"); }
    QColor colorOf(const char* name) { return h->find(name)->property("color").value<QColor>(); }
    // Searches the direct children of the button by meta-object name, which includes the
    // namespace. Without an icon the result is empty and matches neither expected name.
    QString middleIcon() {
        for (auto* child : h->find("maximizeButton")->childItems())
            if (child->inherits("kavro::IconItem"))
                return child->property("name").toString();
        return {};
    }

private Q_SLOTS:
    // Runs before each case. The shared flags are reset before the harness exists, and the log is
    // cleared last so that attaching leaves nothing in it.
    void init() {
        qunsetenv("KAVRO_TEST_RUN");
        WindowFrameController::instance()->setFullScreen(false);
        h = std::make_unique<UiHarness>();
        wm().attach(&h->view());
        wm().clearOperationLog();
    }

    // The manager is detached first so that it doesn't keep a pointer to a window that is being
    // destroyed.
    void cleanup() {
        wm().attach(nullptr);
        h.reset();
    }

    void startupOptionsReachAPlainCentredWindow_data() {
        QTest::addColumn<int>("previousState");
        QTest::newRow("normal") << int(Qt::WindowNoState);
        QTest::newRow("maximised") << int(Qt::WindowMaximized);
        QTest::newRow("minimised") << int(Qt::WindowMinimized);
        QTest::newRow("full screen") << int(Qt::WindowFullScreen);
    }

    // Puts the window in a leftover state and a wrong size first, so the options have something to
    // undo.
    void startupOptionsReachAPlainCentredWindow() {
        QFETCH(int, previousState);
        // The desktop hands the window back in the state a previous run left it.
        h->view().resize(640, 480);
        h->view().setWindowStates(Qt::WindowStates(previousState));
        applyWindowOptions(wm());
        showWindow(wm());
        QVERIFY(QTest::qWaitForWindowExposed(&h->view()));

        // Masked to these three flags because an active window also carries Qt::WindowActive,
        // which would spoil a plain comparison.
        QTRY_COMPARE(h->view().windowStates() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen),
                     Qt::WindowStates());
        QTRY_COMPARE(h->view().size(), QSize(1280, 720));
        QCOMPARE(h->view().minimumSize(), QSize(850, 500));
        QVERIFY(h->view().flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!h->view().flags().testFlag(Qt::Tool));
        QCOMPARE(h->view().color().alpha(), 0);
        // The window is expected on the screen under the mouse pointer, or on the primary one if
        // the pointer is on none.
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect avail = screen->availableGeometry();
        QTRY_COMPARE(h->view().position(), QPoint(avail.x() + (avail.width() - 1280) / 2,
                                                  avail.y() + (avail.height() - 720) / 2));
    }

    void startupOptionsFollowTheirOrder() {
        // Both states are set so that unmaximize and restore each have something to undo.
        h->view().setWindowStates(Qt::WindowMaximized | Qt::WindowMinimized);
        applyWindowOptions(wm());
        showWindow(wm());
        // The complete log is compared, so a missing, extra or swapped step fails. The window is
        // sized before it is centred and is shown after its look is set.
        const QStringList expected = {
            "waitUntilReadyToShow", "setTitleBarStyle:hidden:true", "unmaximize", "restore",
            "setSize:1280x720", "center", "setMinimumSize:850x500", "setBackgroundColor:#00000000",
            "setSkipTaskbar:false", "show", "focus"};
        QCOMPARE(wm().operationLog(), expected);
    }

    void centringUsesTheDisplayArea_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("primary at origin") << QRect(0, 0, 1920, 1080) << QPoint(320, 180);
        QTest::newRow("second display to the right") << QRect(1920, 0, 2560, 1440) << QPoint(1920 + 640, 360);
        // The free area is 1048 high, so the top is 32 + (1048 - 720) / 2 = 196. Leaving out the
        // area's own origin would put the window too high.
        QTest::newRow("panel on top") << QRect(0, 32, 1920, 1048) << QPoint(320, 32 + 164);
        // (1024 - 1280) / 2 = -128: the window stays centred and sticks out evenly on both sides
        // instead of being pushed to the corner.
        QTest::newRow("display smaller than window") << QRect(0, 0, 1024, 600) << QPoint(-128, -60);
    }

    void centringUsesTheDisplayArea() {
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowManager::centeredTopLeft(available, QSize(1280, 720)), expected);
    }

    void windowNeverShrinksBelowTheMinimum() {
        applyWindowOptions(wm());
        showWindow(wm());
        QVERIFY(QTest::qWaitForWindowExposed(&h->view()));
        // Depends on the minimum set by applyWindowOptions above. Both sides are too small here,
        // so both must be raised.
        wm().setSize(QSize(400, 300));
        QTRY_COMPARE(h->view().size(), QSize(850, 500));
    }

    void titleBarShowsBrandAndButtons() {
        QVERIFY(h->loadApp());
        QVERIFY(titleBar());
        QCOMPARE(titleBar()->height(), 38.0);
        for (const char* name : {"minimizeButton", "maximizeButton", "closeButton"}) {
            QVERIFY(h->find(name));
            QCOMPARE(h->find(name)->width(), 44.0);
            QCOMPARE(h->find(name)->height(), 38.0);
        }
        // The content begins exactly where the 38 high bar ends.
        QCOMPARE(h->find("frameContent")->y(), 38.0);
        h->screenshot("shell-window");
    }

    void hoverColours_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("hovered");
        QTest::newRow("close turns red") << "closeButton" << QColor::fromRgba(0xFFFF453A);
        QTest::newRow("minimise faint white") << "minimizeButton" << QColor::fromRgbF(1, 1, 1, 0.15);
        QTest::newRow("maximise faint white") << "maximizeButton" << QColor::fromRgbF(1, 1, 1, 0.15);
    }

    void hoverColours() {
        QFETCH(QString, button);
        QFETCH(QColor, hovered);
        QVERIFY(h->loadApp());
        auto* item = h->find(button);
        // At rest the button is fully transparent, so alpha alone tells whether it is highlighted.
        QCOMPARE(colorOf(qPrintable(button)).alpha(), 0);
        h->hover(item);
        // Wait for the 140 ms fade to end: colour and opacity both at their hovered values.
        QTRY_VERIFY(colorOf(qPrintable(button)).rgb() == hovered.rgb() &&
                    qAbs(colorOf(qPrintable(button)).alphaF() - hovered.alphaF()) < 0.01);
        h->screenshot("shell-hover-" + button);
        // Moves the pointer onto a neighbouring item, which ends the hover.
        h->hover(h->find("titleBarDragArea"));
        QTRY_COMPARE(colorOf(qPrintable(button)).alpha(), 0);
    }

    // One window goes through the whole round, so each step starts from the state the previous one
    // left. The icon is checked after each maximise and restore.
    void buttonsDriveTheWindow() {
        applyWindowOptions(wm());
        showWindow(wm());
        QVERIFY(h->loadApp());
        QCOMPARE(middleIcon(), QStringLiteral("square"));

        h->click(h->find("maximizeButton"));
        QTRY_VERIFY(h->view().windowStates().testFlag(Qt::WindowMaximized));
        QTRY_COMPARE(middleIcon(), QStringLiteral("copy"));

        h->click(h->find("maximizeButton"));
        QTRY_VERIFY(!h->view().windowStates().testFlag(Qt::WindowMaximized));
        QTRY_COMPARE(middleIcon(), QStringLiteral("square"));

        h->click(h->find("minimizeButton"));
        QTRY_VERIFY(h->view().windowStates().testFlag(Qt::WindowMinimized));
        // Brings the minimised window back, since the close button needs a window that can be
        // clicked.
        showWindow(wm());

        h->click(h->find("closeButton"));
        QTRY_VERIFY(!h->view().isVisible());
    }

    // The resize grips along the edges stay off the window buttons: a press on the very edge
    // of a button is the button's.
    void buttonEdgesBelongToTheButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QPointF>("at");  // within the button, 0..1
        QTest::newRow("close, top right corner") << "closeButton" << QPointF(0.98, 0.02);
        QTest::newRow("close, right edge") << "closeButton" << QPointF(0.98, 0.6);
        QTest::newRow("close, top edge") << "closeButton" << QPointF(0.5, 0.02);
        QTest::newRow("maximise, top edge") << "maximizeButton" << QPointF(0.5, 0.02);
    }

    void buttonEdgesBelongToTheButtons() {
        QFETCH(QString, button);
        QFETCH(QPointF, at);
        applyWindowOptions(wm());
        showWindow(wm());
        QVERIFY(h->loadApp());
        QQuickItem* item = h->find(button);
        // On a 44x38 button (0.98, 0.02) is (43.12, 0.76), rounded to (43, 1): the last column
        // inside the button.
        const QPoint point = item->mapToScene({item->width() * at.x(), item->height() * at.y()}).toPoint();
        // Sent to the window at a point, not to the item, so a grip lying over the button would
        // take the press and fail the case.
        QTest::mouseClick(&h->view(), Qt::LeftButton, Qt::NoModifier, point);
        if (button == u"closeButton")
            QTRY_VERIFY(!h->view().isVisible());
        else
            QTRY_VERIFY(h->view().windowStates().testFlag(Qt::WindowMaximized));
    }

    void maximiseByOtherMeansFlipsTheIcon() {
        QVERIFY(h->loadApp());
        h->view().showMaximized();  // as the desktop would, not through our button
        QTRY_COMPARE(middleIcon(), QStringLiteral("copy"));
        h->view().showNormal();
        QTRY_COMPARE(middleIcon(), QStringLiteral("square"));
    }

    // Uses the drag area, which is also free of buttons, so neither double click can be taken for
    // a button press.
    void doubleClickOnTheEmptyBarTogglesMaximise() {
        QVERIFY(h->loadApp());
        h->doubleClick(h->find("titleBarDragArea"));
        QTRY_VERIFY(h->view().windowStates().testFlag(Qt::WindowMaximized));
        h->doubleClick(h->find("titleBarDragArea"));
        QTRY_VERIFY(!h->view().windowStates().testFlag(Qt::WindowMaximized));
    }

    void fullScreenFlagRemovesAndRestoresTheBar() {
        QVERIFY(h->loadApp());
        QVERIFY(titleBar());
        WindowFrameController::instance()->setFullScreen(true);
        QTRY_VERIFY(!titleBar());
        QCOMPARE(h->find("frameContent")->y(), 0.0);
        // The content must also grow into the freed space, not just move up.
        QCOMPARE(h->find("frameContent")->height(), qreal(h->view().height()));
        WindowFrameController::instance()->setFullScreen(false);
        QTRY_VERIFY(titleBar());
        QCOMPARE(h->find("frameContent")->y(), 38.0);
    }

    void testRunVariableDrawsNoBarAndRegistersNothing() {
        // Set before the app is loaded, so the frame is built with it in place. If a check fails
        // before the unset below, init clears it for the next case.
        qputenv("KAVRO_TEST_RUN", "1");
        const int listenersBefore = wm().listenerCount();
        QVERIFY(h->loadApp());
        QVERIFY(h->find("appWindowFrame"));
        QVERIFY(!titleBar());
        QCOMPARE(h->find("frameContent")->y(), 0.0);
        // Compared with the count taken before loading, as the shared manager may already have
        // listeners.
        QCOMPARE(wm().listenerCount(), listenersBefore);
        qunsetenv("KAVRO_TEST_RUN");
    }

    void removedBarUnregistersItsListener() {
        const int before = wm().listenerCount();
        QVERIFY(h->loadApp());
        // The bar adds one listener. Full screen removes the bar, and the count must fall back, or
        // each round trip would leave one behind.
        QTRY_COMPARE(wm().listenerCount(), before + 1);
        WindowFrameController::instance()->setFullScreen(true);
        QTRY_COMPARE(wm().listenerCount(), before);
        WindowFrameController::instance()->setFullScreen(false);
    }
};

KAVRO_TEST_MAIN(WindowFrameTest)
#include "tst_window_frame.moc"
