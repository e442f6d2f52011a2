// Glass in a real window: what lies under a piece is blurred and tinted inside its rounded shape
// and left alone outside it; pieces over one backdrop share one blur and each shows its own
// place; the blur follows content that moves under a fixed backdrop.
#include "TestMain.h"

#include "UiHarness.h"
#include "presentation/views/RelativeRect.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

int luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// Signed distance from a pixel centre to a rounded rectangle's outline (negative inside).
qreal roundedRectDistance(QPointF p, QRectF rect, qreal radius) {
    const QPointF c = rect.center();
    const qreal qx = std::abs(p.x() - c.x()) - (rect.width() / 2 - radius);
    const qreal qy = std::abs(p.y() - c.y()) - (rect.height() / 2 - radius);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

int countNamed(QQuickItem* item, const QString& objectName) {
    int n = item->objectName() == objectName ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        n += countNamed(child, objectName);
    return n;
}

// Vertical stripes, `width` pixels of `stripe` every twice that, over four quadrants of colour (top left, top
// right, bottom left, bottom right): a blur turns them into an even mix, a missing blur leaves
// them sharp, and a piece that samples the wrong place shows the wrong colour.
QByteArray pattern(const QStringList& quadrants, const QString& stripe, int width = 2) {
    return QStringLiteral(R"(
    Item {
        id: pattern
        objectName: "pattern"
        width: 400; height: 300
        Rectangle { width: 200; height: 150; color: "%1" }
        Rectangle { x: 200; width: 200; height: 150; color: "%2" }
        Rectangle { y: 150; width: 200; height: 150; color: "%3" }
        Rectangle { x: 200; y: 150; width: 200; height: 150; color: "%4" }
        Repeater { model: 200 / %6; Rectangle { x: index * 2 * %6; width: %6; height: 300; color: "%5" } }
    })").arg(quadrants.value(0), quadrants.value(1), quadrants.value(2), quadrants.value(3), stripe).arg(width).toUtf8();
}

}  // namespace

class TestGlass : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    // `text` with PATTERN replaced by `pattern`.
    QUrl writeQml(const QString& name, QByteArray text, const QByteArray& pattern = {}) {
        QFile file(m_tmp.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.replace("PATTERN", pattern));
        return QUrl::fromLocalFile(file.fileName());
    }

private Q_SLOTS:
    void blurredAndTintedInsideTheShapeOnly_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("blurred");
        QTest::addColumn<int>("stripe");
        QTest::newRow("shared backdrop") << QStringLiteral("shared") << true << 2;
        QTest::newRow("standalone") << QStringLiteral("standalone") << true << 2;
        QTest::newRow("no backdrop: tint only") << QStringLiteral("none") << false << 2;
        // Its capture is a quarter of the size: stripes it can still see, which only a blur evens.
        QTest::newRow("shared backdrop, one pass") << QStringLiteral("single") << true << 8;
    }

    void blurredAndTintedInsideTheShapeOnly() {
        QFETCH(QString, mode);
        QFETCH(bool, blurred);
        QFETCH(int, stripe);
        const QUrl url = writeQml(QStringLiteral("Shape.qml"), R"(
import QtQuick
import Kavro
Item {
    id: root
    property string mode
PATTERN
    GlassBackdrop {
        id: shared
        x: 60; y: 60; width: 280; height: 180
        sourceItem: pattern
        singlePass: root.mode === "single"
    }
    GlassPanel {
        objectName: "panel"
        visible: false
        x: 100; y: 100; width: 200; height: 100
        radius: 30
        backdrop: root.mode === "shared" || root.mode === "single" ? shared : null
        source: root.mode === "standalone" ? pattern : null
        tint: Qt.rgba(1, 0, 0, 0.25)
        borderWidth: 0
    }
}
)", pattern({"black", "black", "black", "black"}, "white", stripe));
        UiHarness ui(QSize(400, 300));
        QVERIFY(ui.loadComponent(url, {{QStringLiteral("mode"), mode}}));
        const QImage before = ui.grab().convertToFormat(QImage::Format_RGB32);
        ui.find(QStringLiteral("panel"))->setVisible(true);
        const QImage after = ui.grab().convertToFormat(QImage::Format_RGB32);
        after.save(UiHarness::shotsDir() + QStringLiteral("/glass-shape-%1.png").arg(mode));

        const QRectF shape(100, 100, 200, 100);
        int insideMin = 255, insideMax = 0, changedOutside = 0;
        qint64 red = 0, green = 0, inside = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const qreal d = roundedRectDistance(QPointF(x + 0.5, y + 0.5), shape, 30);
                const QRgb px = after.pixel(x, y);
                if (d > 1.5) {  // beyond the antialiased edge
                    changedOutside += px != before.pixel(x, y) ? 1 : 0;
                } else if (d < -3) {
                    insideMin = std::min(insideMin, luma(px));
                    insideMax = std::max(insideMax, luma(px));
                    red += qRed(px);
                    green += qGreen(px);
                    ++inside;
                }
            }
        }
        QCOMPARE(changedOutside, 0);  // the corners of the bounding box included
        QVERIFY(inside > 15000);
        QVERIFY2(red / inside > green / inside + 40, "tinted red");
        if (blurred) {
            // Sharp black and white stripes become one even grey.
            QVERIFY2(insideMax - insideMin < 40, qPrintable(QStringLiteral("luma %1..%2").arg(insideMin).arg(insideMax)));
        } else {
            QVERIFY2(insideMax - insideMin > 120, "the stripes show through an unblurred tint");
        }
    }

    void piecesOverOneBackdropShareOneBlur() {
        const QUrl url = writeQml(QStringLiteral("Shared.qml"), R"(
import QtQuick
import Kavro
Item {
PATTERN
    GlassBackdrop { id: sharedBackdrop; anchors.fill: parent; sourceItem: pattern }
    Repeater {
        model: [20, 100, 230, 310]
        GlassPanel {
            objectName: "piece" + index
            x: modelData
            y: 30
            width: 50; height: 30; radius: 8
            backdrop: sharedBackdrop
            tint: "transparent"
            borderWidth: 0
        }
    }
    Repeater {
        model: [20, 100, 230, 310]
        GlassPanel {
            objectName: "piece" + (index + 4)
            x: modelData
            y: 225
            width: 50; height: 30; radius: 8
            backdrop: sharedBackdrop
            tint: "transparent"
            borderWidth: 0
        }
    }
}
)", pattern({"#C00000", "#0000C0", "#00C000", "#C0C0C0"}, "black"));
        UiHarness ui(QSize(400, 300));
        QVERIFY(ui.loadComponent(url));
        QCOMPARE(countNamed(ui.root(), QStringLiteral("glassBlur")), 1);
        QCOMPARE(countNamed(ui.root(), QStringLiteral("glassCapture")), 1);

        // Each piece shows the even mix of the stripes and the quadrant under it.
        const auto checkPieces = [&](const QString& shotName, const QList<QRgb>& expected, bool rightToo) {
            const QImage shot = ui.grab().convertToFormat(QImage::Format_RGB32);
            shot.save(UiHarness::shotsDir() + u'/' + shotName + QStringLiteral(".png"));
            for (int i = 0; i < 8; ++i) {
                const QPoint c = ui.centerOf(ui.find(QStringLiteral("piece%1").arg(i)));
                const int quadrant = (c.y() < 150 ? 0 : 2) + (c.x() < 200 ? 0 : 1);
                if (quadrant % 2 == 1 && !rightToo)
                    continue;
                int lo = 255, hi = 0;
                for (int x = c.x() - 18; x <= c.x() + 18; ++x) {
                    lo = std::min(lo, luma(shot.pixel(x, c.y())));
                    hi = std::max(hi, luma(shot.pixel(x, c.y())));
                }
                const QRgb px = shot.pixel(c), want = expected[quadrant];
                const QString what = QStringLiteral("piece %1 at (%2, %3): %4, want about %5, luma %6..%7")
                                         .arg(i).arg(c.x()).arg(c.y()).arg(px, 6, 16, QLatin1Char('0'))
                                         .arg(want, 6, 16, QLatin1Char('0')).arg(lo).arg(hi);
                QVERIFY2(hi - lo < 30, qPrintable(what));
                QVERIFY2(std::abs(qRed(px) - qRed(want)) < 35 && std::abs(qGreen(px) - qGreen(want)) < 35 &&
                             std::abs(qBlue(px) - qBlue(want)) < 35,
                         qPrintable(what));
            }
        };
        const QRgb red = qRgb(96, 0, 0), blue = qRgb(0, 0, 96), green = qRgb(0, 96, 0), grey = qRgb(96, 96, 96);
        checkPieces(QStringLiteral("glass-shared"), {red, blue, green, grey}, true);

        // Content moving under a fixed backdrop (a page scrolling under a bar): the right half
        // slides under the left pieces, and the blur follows. (The right pieces are now beyond
        // the content's edge.)
        ui.find(QStringLiteral("pattern"))->setX(-200);
        checkPieces(QStringLiteral("glass-shared-moved"), {blue, {}, grey, {}}, false);
    }

    // A backdrop whose source cross-fades keeps its blur between takes and takes it again when
    // the fade ends.
    void settlingTakesTheBlurNowAndThen() {
        UiHarness ui(QSize(200, 100));
        QVERIFY(ui.loadQml(R"(
import QtQuick
import Kavro
Item {
    Rectangle { id: source; objectName: "source"; width: 200; height: 100; color: Qt.rgba(0.75, 0, 0, 1) }
    GlassBackdrop { id: glass; objectName: "backdrop"; anchors.fill: parent; sourceItem: source; settleInterval: 100000 }
    GlassPanel {
        objectName: "piece"
        x: 50; y: 25; width: 100; height: 50
        backdrop: glass
        tint: "transparent"
        borderWidth: 0
    }
}
)"));
        QQuickItem* source = ui.find(QStringLiteral("source"));
        QQuickItem* backdrop = ui.find(QStringLiteral("backdrop"));
        const QPoint c = ui.centerOf(ui.find(QStringLiteral("piece")));
        const auto glassIs = [&](QRgb want, int withinMs = 3000) {
            return UiHarness::waitFor([&] {
                const QRgb px = ui.grab().pixel(c);
                return std::abs(qRed(px) - qRed(want)) < 30 && std::abs(qGreen(px) - qGreen(want)) < 30 &&
                       std::abs(qBlue(px) - qBlue(want)) < 30;
            }, withinMs);
        };
        QVERIFY2(glassIs(qRgb(0xC0, 0, 0)), "no blur of the source");

        // Settling with no take due: the source changes, the glass keeps what it had.
        backdrop->setProperty("settling", true);
        source->setProperty("color", QColor(0, 0, 0xC0));
        QVERIFY2(!glassIs(qRgb(0, 0, 0xC0), 1000), "the blur was taken again while settling");
        // The fade ends: taken at once.
        backdrop->setProperty("settling", false);
        QVERIFY2(glassIs(qRgb(0, 0, 0xC0)), "the blur was not taken when settling ended");

        // A take comes every interval while settling.
        backdrop->setProperty("settleInterval", 50);
        backdrop->setProperty("settling", true);
        source->setProperty("color", QColor(0, 0xC0, 0));
        QVERIFY2(glassIs(qRgb(0, 0xC0, 0)), "no take while settling");
    }

    void shadowFallsBelowThePiece() {
        const QUrl url = writeQml(QStringLiteral("Shadow.qml"), R"(
import QtQuick
import Kavro
Rectangle {
    color: "white"
    GlassPanel {
        x: 100; y: 100; width: 200; height: 60; radius: 12
        tint: Qt.rgba(0.12, 0.12, 0.12, 1)
        shadowColor: Qt.rgba(0, 0, 0, 0.6)
        shadowBlur: 14
        shadowOffsetY: 6
    }
}
)");
        UiHarness ui(QSize(400, 300));
        QVERIFY(ui.loadComponent(url));
        const QImage shot = ui.grab().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(luma(shot.pixel(200, 166)) < 200, "darker just below the piece");
        QVERIFY(luma(shot.pixel(200, 166)) < luma(shot.pixel(200, 90)));
        QCOMPARE(shot.pixel(200, 250), qRgb(255, 255, 255));
        QCOMPARE(shot.pixel(20, 130), qRgb(255, 255, 255));
    }

    // The rectangle a piece samples follows every ancestor up to the one it shares with its
    // backdrop, and nothing above it.
    void relativeRectFollowsTheChainsBelowTheCommonAncestor() {
        QQmlEngine engine;
        kavro::KavroApp::configureEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
Item {
    width: 500; height: 500
    Item {
        objectName: "top"
        x: 10; y: 10; width: 400; height: 400
        Item { objectName: "under"; x: 50; y: 50; width: 300; height: 200 }
        Item {
            objectName: "card"
            x: 100; y: 100; width: 100; height: 100
            Item { objectName: "piece"; x: 5; y: 6; width: 40; height: 20 }
        }
        Item { objectName: "elsewhere"; x: 0; y: 300; width: 100; height: 100 }
    }
}
)", QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* top = root->findChild<QQuickItem*>(QStringLiteral("top"));
        auto* under = root->findChild<QQuickItem*>(QStringLiteral("under"));
        auto* card = root->findChild<QQuickItem*>(QStringLiteral("card"));
        auto* piece = root->findChild<QQuickItem*>(QStringLiteral("piece"));
        auto* elsewhere = root->findChild<QQuickItem*>(QStringLiteral("elsewhere"));

        kavro::RelativeRect rel;
        QSignalSpy changed(&rel, &kavro::RelativeRect::rectChanged);
        rel.setItem(piece);
        rel.setRelativeTo(under);
        rel.setMargin(20);
        QCOMPARE(rel.rect(), QRectF(55, 56, 40, 20));
        QCOMPARE(rel.boundedRect(), QRectF(35, 36, 80, 60));

        card->setY(230);  // a parent on the chain moves
        QCOMPARE(rel.rect(), QRectF(55, 186, 40, 20));
        // Grown by the margin but kept inside `under` (300 x 200).
        QCOMPARE(rel.boundedRect(), QRectF(35, 166, 80, 34));

        changed.clear();
        top->setX(-300);  // the common ancestor moves: nothing to redo
        QCOMPARE(changed.count(), 0);

        piece->setParentItem(elsewhere);  // the chain itself changes
        QCOMPARE(rel.rect(), QRectF(-45, 256, 40, 20));
        elsewhere->setX(20);
        QCOMPARE(rel.rect(), QRectF(-25, 256, 40, 20));
        QCOMPARE(rel.boundedRect(), QRectF());

        piece->setParentItem(nullptr);  // no common ancestor: nothing to sample
        QCOMPARE(rel.rect(), QRectF());
        piece->setParentItem(card);
        QCOMPARE(rel.rect(), QRectF(55, 186, 40, 20));
    }
};

KAVRO_TEST_MAIN(TestGlass)
#include "tst_glass.moc"
