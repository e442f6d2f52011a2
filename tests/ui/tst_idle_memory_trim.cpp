// The allocator's free pages go back to the system once the window stops drawing: once per
// quiet spell, never while frames keep coming (an animation, a playing video).
#include "TestMain.h"

#include "UiHarness.h"
#include "platform/IdleMemoryTrim.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using kavro::IdleMemoryTrim;

class TestIdleMemoryTrim : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

private Q_SLOTS:
    void trimsOncePerQuietSpellAndNeverWhileDrawing() {
        QFile file(m_tmp.filePath(QStringLiteral("Spinner.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"(
import QtQuick
Rectangle {
    color: "black"
    property bool spinning: false
    Rectangle {
        width: 40; height: 40; x: 20; y: 20; color: "white"
        NumberAnimation on rotation { from: 0; to: 360; duration: 400; loops: Animation.Infinite; running: spinning }
    }
}
)");
        file.close();
        UiHarness ui(QSize(100, 100));
        QVERIFY(ui.loadComponent(QUrl::fromLocalFile(file.fileName())));

        int trims = 0;
        auto* idle = new IdleMemoryTrim(&ui.view(), std::chrono::milliseconds(500), [&trims] { ++trims; });
        int frames = 0;
        connect(&ui.view(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; }, Qt::QueuedConnection);

        // A drawn frame, then quiet: one trim, and nothing more is due until the next frame.
        ui.view().update();
        QTRY_COMPARE(trims, 1);
        QCOMPARE(idle->trimCount(), 1);
        QVERIFY(!idle->isArmed());

        // Frames for well over the quiet time: no trim while they come.
        ui.root()->setProperty("spinning", true);
        const int start = frames;
        QTRY_VERIFY(idle->isArmed());
        QTRY_VERIFY_WITH_TIMEOUT(frames - start >= 40, 20000);
        QCOMPARE(trims, 1);

        // They stop: the next quiet spell trims once more.
        ui.root()->setProperty("spinning", false);
        QTRY_COMPARE(trims, 2);
        QVERIFY(!idle->isArmed());
    }
};

KAVRO_TEST_MAIN(TestIdleMemoryTrim)
#include "tst_idle_memory_trim.moc"
