/*
 * Writes a small QML scene with a 60-item KavroListView to disk, loads it into a 900x500 window,
 * and checks that dragging and the wheel move its content and that no scroll bar item exists. The
 * harness lives in a member that loadList replaces, so a list pointer is valid only until the next
 * call.
 */
#include "TestMain.h"
#include "UiHarness.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QWheelEvent>

// Lists follow the mouse like a finger and never show a scroll bar.
class ScrollBehaviorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> h;

    // Returns null when the scene fails to load, which callers must check. The content far exceeds
    // the window: 60 items of 160 with 59 gaps of 8 make 10072 across, and items of 60 make 4072
    // down.
    QQuickItem* loadList(Qt::Orientation orientation) {
        h = std::make_unique<UiHarness>(QSize(900, 500));
        const QString qml = QStringLiteral(
            "import QtQuick\nimport Kavro\nRectangle { color: 'black'\n"
            " KavroListView { objectName: 'list'; anchors.fill: parent; orientation: %1; model: 60; spacing: 8\n"
            "  delegate: Rectangle { width: %2; height: %3; radius: 14; color: Qt.hsla(index / 60, 0.5, 0.4, 1) } } }")
            .arg(orientation == Qt::Horizontal ? "ListView.Horizontal" : "ListView.Vertical",
                 orientation == Qt::Horizontal ? "160" : "ListView.view.width",
                 orientation == Qt::Horizontal ? "240" : "60");
        const QString path = UiHarness::shotsDir() + QStringLiteral("/scroll_probe.qml");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(qml.toUtf8());
        // Closing flushes the buffered text, so the engine reads the complete scene.
        f.close();
        if (!h->loadComponent(QUrl::fromLocalFile(path)))
            return nullptr;
        return h->find("list");
    }

private Q_SLOTS:
    void mouseDragScrolls_data() {
        QTest::addColumn<int>("orientation");
        QTest::newRow("shelf") << int(Qt::Horizontal);
        QTest::newRow("list") << int(Qt::Vertical);
    }

    void mouseDragScrolls() {
        QFETCH(int, orientation);
        auto* list = loadList(Qt::Orientation(orientation));
        QVERIFY(list);
        const QPoint from(600, 300);
        // The drag covers 450 to the left or 240 upwards. The check for more than 100 leaves room
        // for the distance used up before a press counts as a drag.
        const QPoint to = orientation == Qt::Horizontal ? QPoint(150, 300) : QPoint(600, 60);
        h->drag(from, to, 20);
        const char* contentPos = orientation == Qt::Horizontal ? "contentX" : "contentY";
        QTRY_VERIFY(list->property(contentPos).toReal() > 100);
    }

    void wheelScrollsAndNoScrollBarIsDrawn() {
        auto* list = loadList(Qt::Vertical);
        QVERIFY(list);
        for (int i = 0; i < 3; ++i) {
            // An angle delta of -120 is one notch towards the user, which moves the content
            // forward.
            QWheelEvent wheel(QPointF(450, 250), h->view().mapToGlobal(QPointF(450, 250)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(&h->view(), &wheel);
        }
        QTRY_VERIFY(list->property("contentY").toReal() > 0);
        // No scroll bar of any kind is attached or drawn.
        const auto children = h->root()->findChildren<QQuickItem*>();
        // Classes generated for QML types carry suffixes after the type name, so the check looks
        // for a substring, not an exact name.
        for (auto* item : children)
            QVERIFY2(!QByteArray(item->metaObject()->className()).contains("ScrollBar"),
                     item->metaObject()->className());
        h->screenshot("shell-scroll-list");
    }
};

KAVRO_TEST_MAIN(ScrollBehaviorTest)
#include "tst_scroll_behavior.moc"
