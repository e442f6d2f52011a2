// The allocator's free pages go back to the system once the window stops drawing: once per
// quiet spell, never while frames keep coming (an animation, a playing video).
#include "TestMain.h"

#include "UiHarness.h"
#include "platform/IdleMemoryTrim.h"

#include <QElapsedTimer>
#include <QTest>

using kavro::IdleMemoryTrim;

class TestIdleMemoryTrim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trimsOncePerQuietSpellAndNeverWhileDrawing() {
        UiHarness ui(QSize(100, 100));
        QVERIFY(ui.loadQml(R"(
import QtQuick
Rectangle {
    color: "black"
    property bool spinning: false
    Rectangle {
        width: 40; height: 40; x: 20; y: 20; color: "white"
        NumberAnimation on rotation { from: 0; to: 360; duration: 400; loops: Animation.Infinite; running: spinning }
    }
}
)"));

        int trims = 0;
        const std::chrono::milliseconds quiet(500);
        auto* idle = new IdleMemoryTrim(&ui.view(), quiet, [&trims] { ++trims; });
        int frames = 0;
        // Counted in the window's own context: no late count reaches this function once it returns.
        connect(&ui.view(), &QQuickWindow::frameSwapped, &ui.view(), [&frames] { ++frames; }, Qt::QueuedConnection);

        // A drawn frame, then quiet: one trim, and nothing more is due until the next frame.
        ui.view().update();
        QTRY_COMPARE(trims, 1);
        QCOMPARE(idle->trimCount(), 1);
        QVERIFY(!idle->isArmed());

        // Frames for three times the quiet time: no trim while they come.
        ui.root()->setProperty("spinning", true);
        const int start = frames;
        QElapsedTimer drawing;
        drawing.start();
        QTRY_VERIFY(idle->isArmed());
        QTRY_VERIFY_WITH_TIMEOUT(drawing.elapsed() > 3 * quiet.count() && frames - start >= 10, 20000);
        QCOMPARE(trims, 1);

        // They stop: the next quiet spell trims once more.
        ui.root()->setProperty("spinning", false);
        QTRY_COMPARE(trims, 2);
        QVERIFY(!idle->isArmed());
    }
};

KAVRO_TEST_MAIN(TestIdleMemoryTrim)
#include "tst_idle_memory_trim.moc"
