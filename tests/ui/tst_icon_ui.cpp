// Icons in a real window: the shape in its colour inside its box and nothing outside it; a new
// colour or size redraws it; an unknown name draws nothing; two icons of one look draw alike,
// from one texture, and one of them taking another look leaves the other as it was.
#include "TestMain.h"

#include "UiHarness.h"
#include "presentation/views/IconItem.h"

#include <QTest>

class TestIconUi : public QObject {
    Q_OBJECT

    struct Ink {
        int inside = 0;   // lit pixels inside the box
        int outside = 0;  // lit pixels anywhere else
        int wrongColour = 0;
    };

    // Lit pixels (anything but the black page) inside and outside `box`, and how many of the
    // brightest are not `colour`.
    static Ink inkOf(const QImage& shot, QRect box, QColor colour) {
        Ink ink;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb px = shot.pixel(x, y);
                if (qRed(px) + qGreen(px) + qBlue(px) < 60)
                    continue;
                (box.contains(x, y) ? ink.inside : ink.outside) += 1;
                // The strongest pixels carry the colour itself.
                if (qMax(qMax(qRed(px), qGreen(px)), qBlue(px)) > 200 &&
                    (std::abs(qRed(px) - colour.red()) > 60 || std::abs(qGreen(px) - colour.green()) > 60 ||
                     std::abs(qBlue(px) - colour.blue()) > 60))
                    ++ink.wrongColour;
            }
        }
        return ink;
    }

private Q_SLOTS:
    void drawsItsShapeAndFollowsItsLook() {
        UiHarness ui(QSize(200, 200));
        QVERIFY(ui.loadQml(R"(
import QtQuick
import Kavro
Rectangle {
    color: "black"
    Icon { objectName: "icon"; x: 20; y: 20; name: "x"; size: 24; color: "white" }
    Icon { objectName: "twin"; x: 120; y: 20; name: "x"; size: 24; color: "white" }
    Icon { objectName: "unknown"; x: 20; y: 120; name: "no-such-icon"; size: 24 }
}
)"));
        QQuickItem* icon = ui.find(QStringLiteral("icon"));
        QVERIFY(icon);
        QVERIFY(icon->property("valid").toBool());
        QVERIFY(!ui.find(QStringLiteral("unknown"))->property("valid").toBool());

        // The first icon alone (the twin and the unknown name are judged apart).
        const auto inkFor = [&](const QImage& shot, QRect box, QColor colour) {
            return inkOf(shot.copy(0, 0, 100, 100), box, colour);
        };
        QImage shot = ui.grab().convertToFormat(QImage::Format_RGB32);
        Ink ink = inkFor(shot, QRect(20, 20, 24, 24), Qt::white);
        QVERIFY2(ink.inside > 40, qPrintable(QString::number(ink.inside)));
        QCOMPARE(ink.outside, 0);
        QCOMPARE(ink.wrongColour, 0);
        // One look, one picture: the twin draws the same pixels, from the same texture.
        QCOMPARE(shot.copy(120, 20, 24, 24), shot.copy(20, 20, 24, 24));
        QCOMPARE(kavro::IconItem::sharedTextureCount(), 1);
        // Nothing for a name the app does not bundle.
        QCOMPARE(inkOf(shot.copy(0, 100, 100, 100), QRect(), Qt::white).outside, 0);

        icon->setProperty("color", QColor(Qt::red));
        shot = ui.grab().convertToFormat(QImage::Format_RGB32);
        ink = inkFor(shot, QRect(20, 20, 24, 24), Qt::red);
        QVERIFY(ink.inside > 40);
        QCOMPARE(ink.wrongColour, 0);
        // The twin keeps its own look.
        const Ink twin = inkOf(shot.copy(100, 0, 100, 100), QRect(20, 20, 24, 24), Qt::white);
        QVERIFY(twin.inside > 40);
        QCOMPARE(twin.wrongColour, 0);
        QCOMPARE(kavro::IconItem::sharedTextureCount(), 2);

        icon->setProperty("size", 48);
        shot = ui.grab().convertToFormat(QImage::Format_RGB32);
        ink = inkFor(shot, QRect(20, 20, 48, 48), Qt::red);
        QCOMPARE(ink.outside, 0);
        // The larger cross reaches past where the small one ended.
        const Ink beyond = inkFor(shot, QRect(20, 20, 26, 26), Qt::red);
        QVERIFY2(beyond.outside > 20, qPrintable(QString::number(beyond.outside)));
        // The small red look is let go once nothing draws it.
        QCOMPARE(kavro::IconItem::sharedTextureCount(), 2);
        ui.screenshot(QStringLiteral("icons"));
    }
};

KAVRO_TEST_MAIN(TestIconUi)
#include "tst_icon_ui.moc"
