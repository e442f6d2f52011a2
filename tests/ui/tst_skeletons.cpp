// The loading placeholders in a real window: each one at a wide and a narrow width (with
// screenshots), one sweep animation per skeleton, and where the shimmer band is.
#include "TestMain.h"

#include "UiHarness.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

QUrl viewUrl(const QString& name) { return QUrl(QStringLiteral("qrc:/Kavro/presentation/views/%1.qml").arg(name)); }

// Sum of the three channels, from 0 to 765; alpha is ignored.
int brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

// Visible items of `parent` that look like cards (the Repeater itself has no size).
QList<QQuickItem*> sizedChildren(QQuickItem* parent) {
    // Keeps the order of childItems, which the grid check relies on when it takes the last card as
    // part of the bottom row. Items are chosen by size alone; the visible flag is not read.
    QList<QQuickItem*> out;
    for (QQuickItem* child : parent->childItems())
        if (child->width() > 0 && child->height() > 0)
            out << child;
    return out;
}

}  // namespace

// Checks layouts by counting and measuring items, and the shimmer by reading pixels from a grabbed
// window. The temporary folder belongs to the test object, so files written there last until the
// whole run ends.
class TestSkeletons : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    QUrl writeQml(const QString& name, const QByteArray& text) {
        QFile file(m_tmp.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        // The URL is built first, then the QFile destructor closes and flushes the file, so the
        // text is on disk by the time the caller loads it.
        return QUrl::fromLocalFile(file.fileName());
    }

private Q_SLOTS:
    // Seven names at two widths give 14 rows, named like "SkeletonGrid-1348".
    void eachSkeletonAtTwoWidths_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<QVariantMap>("properties");
        const QStringList names = {QStringLiteral("SkeletonGrid"),          QStringLiteral("SkeletonEpisodeList"),
                                   QStringLiteral("SkeletonPlans"),         QStringLiteral("SkeletonProfileScreen"),
                                   QStringLiteral("SkeletonDeviceList"),    QStringLiteral("SkeletonProfilePicker"),
                                   QStringLiteral("SkeletonCodeSegments")};
        for (const QString& name : names) {
            QVariantMap props;
            // Only the grid gets an item count; the others load with an empty map and their own
            // defaults.
            if (name == u"SkeletonGrid")
                props.insert(QStringLiteral("itemCount"), 16);
            for (int width : {1348, 560})
                QTest::addRow("%s-%d", qPrintable(name), width) << name << width << props;
        }
    }

    void eachSkeletonAtTwoWidths() {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(QVariantMap, properties);
        UiHarness ui(QSize(width, 720));
        QVERIFY(ui.loadComponent(viewUrl(name), properties));

        // One sweep drives the whole skeleton.
        const auto shimmers = ui.root()->findChildren<QQuickItem*>(QStringLiteral("appleTvShimmer"));
        // The search goes through all levels, so a shimmer nested inside another would make the
        // count 2 and fail.
        QCOMPARE(shimmers.size(), 1);
        QVERIFY(shimmers.first()->property("animating").toBool());
        QVERIFY(ui.root()->implicitHeight() > 0);

        // Both test widths are well away from 900: 1348 is wide, 560 is not.
        const bool wide = width >= 900;
        if (name == u"SkeletonGrid") {
            // Margin 24 (wide) or 12: 1300 available gives 8 columns, 536 gives 4.
            const auto cards = sizedChildren(ui.find(QStringLiteral("skeletonGridCells")));
            // 16 cards fill whole rows at both widths: 2 rows of 8 or 4 rows of 4. The last card
            // therefore ends the bottom row.
            QCOMPARE(cards.size(), 16);
            QSet<int> xs, ys;
            for (QQuickItem* card : cards) {
                // Rounding merges positions that differ by a fraction of a pixel, so the size of
                // each set is the number of columns or rows.
                xs << qRound(card->x());
                ys << qRound(card->y());
                QCOMPARE(card->height(), card->width() * 1.5);
                QCOMPARE(card->property("radius").toReal(), wide ? 14.0 : 10.0);
            }
            QCOMPARE(xs.size(), wide ? 8 : 4);
            QCOMPARE(ys.size(), wide ? 2 : 4);
            const qreal lastRowBottom = cards.last()->y() + cards.last()->height();
            // The height ends exactly at the last row, with no gap or margin added below it.
            QCOMPARE(ui.root()->implicitHeight(), lastRowBottom);
        } else if (name == u"SkeletonPlans") {
            QCOMPARE(sizedChildren(ui.find(QStringLiteral("skeletonPlanCards"))).size(), wide ? 4 : 1);
        } else if (name == u"SkeletonProfileScreen") {
            QCOMPARE(sizedChildren(ui.find(QStringLiteral("skeletonProfileCards"))).size(), wide ? 4 : 3);
        } else if (name == u"SkeletonProfilePicker") {
            const auto tiles = sizedChildren(ui.find(QStringLiteral("skeletonPickerTiles")));
            QCOMPARE(tiles.size(), 3);
            QCOMPARE(tiles.first()->childItems().first()->width(), wide ? 110.0 : 86.0);
        }
        ui.screenshot(QStringLiteral("skeleton-%1-%2").arg(name).arg(width));
    }

    // The first card sets only a width of 120 and must come out 120 * 1.5 = 180 high. The second
    // sets a height of 90, which must win over the ratio.
    void cardWithoutHeightIsOneAndAHalfTimesItsWidth() {
        const QUrl url = writeQml(QStringLiteral("Card.qml"), R"(
import QtQuick
import Kavro
Item {
    AppleTvShimmer {
        width: 400; height: 400
        SkeletonCard { objectName: "card"; x: 20; y: 20; width: 120 }
        SkeletonCard { objectName: "fixed"; x: 200; y: 20; width: 120; height: 90; radius: 6 }
    }
}
)");
        UiHarness ui(QSize(420, 420));
        QVERIFY(ui.loadComponent(url));
        QCOMPARE(ui.find(QStringLiteral("card"))->height(), 180.0);
        QCOMPARE(ui.find(QStringLiteral("fixed"))->height(), 90.0);
        ui.screenshot(QStringLiteral("skeleton-SkeletonCard"));
    }

    // The band is near the left edge at t near 0 and near the right edge at t near 1, and it
    // paints nothing outside the shapes.
    void shimmerBandPosition_data() {
        QTest::addColumn<qreal>("t");
        QTest::addColumn<bool>("brightOnTheLeft");
        QTest::newRow("t=0.05") << 0.05 << true;
        QTest::newRow("t=0.95") << 0.95 << false;
    }

    // The animation is off (running is false), so the t set by hand stays put and the grabbed
    // frame shows the band at a known place.
    void shimmerBandPosition() {
        QFETCH(qreal, t);
        QFETCH(bool, brightOnTheLeft);
        const QUrl url = writeQml(QStringLiteral("Band.qml"), R"(
import QtQuick
import Kavro
Item {
    AppleTvShimmer {
        objectName: "shimmer"
        width: 400; height: 200
        running: false
        Rectangle { y: 50; width: 400; height: 100; color: "white" }
    }
}
)");
        UiHarness ui(QSize(400, 200));
        QVERIFY(ui.loadComponent(url));
        QQuickItem* shimmer = ui.find(QStringLiteral("shimmer"));
        shimmer->setProperty("t", t);
        const QImage shot = ui.grab();
        // Rounding gives whole numbers for the file name: 0.05 becomes t5 and 0.95 becomes t95.
        shot.save(UiHarness::shotsDir() + QStringLiteral("/shimmer-band-t%1.png").arg(qRound(t * 100)));

        const QRgb base = qRgb(0x14, 0x14, 0x18);
        // The samples mirror each other, 8 pixels in from either edge (399 - 8 = 391), halfway
        // down the rectangle that spans 50 to 150. Image pixels are used as item coordinates,
        // which needs one image pixel per unit.
        const QRgb left = shot.pixel(8, 100);
        const QRgb right = shot.pixel(391, 100);
        const QRgb bright = brightOnTheLeft ? left : right;
        const QRgb dim = brightOnTheLeft ? right : left;
        // The base sums to 20 + 20 + 24 = 64, so the side with the band must exceed 76, while the
        // far side must stay within 58 to 70.
        QVERIFY2(brightness(bright) > brightness(base) + 12,
                 qPrintable(QStringLiteral("band colour %1").arg(bright, 0, 16)));
        QVERIFY2(qAbs(brightness(dim) - brightness(base)) <= 6, qPrintable(QStringLiteral("far side %1").arg(dim, 0, 16)));
        // Never brighter than the highlight colour.
        for (int x = 0; x < 400; x += 4)
            QVERIFY(brightness(shot.pixel(x, 100)) <= brightness(qRgb(0x28, 0x28, 0x32)) + 6);
        // Outside the shape: the window's black, untouched.
        for (int x = 0; x < 400; x += 20) {
            // Rows 20 and 180 lie above and below the rectangle but inside the 200 high shimmer,
            // so a band painted over the whole item would show here.
            QCOMPARE(shot.pixel(x, 20), qRgb(0, 0, 0));
            QCOMPARE(shot.pixel(x, 180), qRgb(0, 0, 0));
        }
    }
};

KAVRO_TEST_MAIN(TestSkeletons)
#include "tst_skeletons.moc"
