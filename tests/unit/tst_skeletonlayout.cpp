// Width tables of the loading placeholders.
#include "TestMain.h"

#include "presentation/views/SkeletonLayout.h"

#include <QTest>

using kavro::SkeletonLayout;

// Widths on both sides of a breakpoint are tested one unit apart, such as 599 and 600, so a limit
// that moves, or a < that turns into <=, fails a row.
class TestSkeletonLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardHeight() {
        // With no height given, 120 * 1.5 = 180; the next call shows that an explicit height
        // replaces the ratio.
        QCOMPARE(SkeletonLayout::cardHeight(120), 180.0);  // no height: the 2:3 poster
        QCOMPARE(SkeletonLayout::cardHeight(120, 90), 90.0);
    }

    void gridMargin_data() {
        QTest::addColumn<qreal>("screenWidth");
        QTest::addColumn<qreal>("margin");
        QTest::newRow("599") << 599.0 << 12.0;
        QTest::newRow("600") << 600.0 << 18.0;
        QTest::newRow("899") << 899.0 << 18.0;
        QTest::newRow("900") << 900.0 << 24.0;
        QTest::newRow("1920") << 1920.0 << 24.0;
    }
    void gridMargin() {
        QFETCH(qreal, screenWidth);
        QFETCH(qreal, margin);
        QCOMPARE(SkeletonLayout::gridMargin(screenWidth), margin);
    }

    void gridColumns_data() {
        QTest::addColumn<qreal>("available");
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("vertical");
        QTest::addColumn<qreal>("horizontal");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("320") << 320.0 << 4 << 12.0 << 8.0 << 10.0;
        QTest::newRow("599") << 599.0 << 4 << 12.0 << 8.0 << 10.0;
        QTest::newRow("600") << 600.0 << 6 << 16.0 << 12.0 << 14.0;
        QTest::newRow("899") << 899.0 << 6 << 16.0 << 12.0 << 14.0;
        QTest::newRow("900") << 900.0 << 7 << 20.0 << 14.0 << 14.0;
        QTest::newRow("1279") << 1279.0 << 7 << 20.0 << 14.0 << 14.0;
        QTest::newRow("1280") << 1280.0 << 8 << 24.0 << 16.0 << 14.0;
        QTest::newRow("2400") << 2400.0 << 8 << 24.0 << 16.0 << 14.0;
    }
    void gridColumns() {
        QFETCH(qreal, available);
        QFETCH(int, columns);
        QFETCH(qreal, vertical);
        QFETCH(qreal, horizontal);
        QFETCH(qreal, radius);
        // At 320 the four columns leave three gaps of 8, so a cell is (320 - 24) / 4 = 74 wide and
        // 111 high. At 1279 the width is 1195 / 7, which is not exact; QCOMPARE allows for such
        // rounding in floating-point values. The item count of 10 bears on rows and height, which
        // gridTakesTheHeightOfItsRows covers.
        const auto spec = SkeletonLayout::grid(available, 10);
        QCOMPARE(spec.columns, columns);
        QCOMPARE(spec.verticalSpacing, vertical);
        QCOMPARE(spec.horizontalSpacing, horizontal);
        QCOMPARE(spec.cardRadius, radius);
        // The cells and gaps fill the width exactly; cells are 2:3.
        QCOMPARE(spec.cellWidth * columns + horizontal * (columns - 1), available);
        QCOMPARE(spec.cellHeight, spec.cellWidth * 1.5);
    }

    void gridTakesTheHeightOfItsRows() {
        // 1300 falls in the eight-column range: (1300 - 7 * 16) / 8 = 148.5 wide, 222.75 high, so
        // two rows and one gap of 24 come to 469.5.
        const auto full = SkeletonLayout::grid(1300, 16);  // two full rows of 8
        QCOMPARE(full.columns, 8);
        QCOMPARE(full.rows, 2);
        QCOMPARE(full.height, 2 * full.cellHeight + 24);
        // One item beyond two full rows opens a third, so the division rounds up.
        QCOMPARE(SkeletonLayout::grid(1300, 17).rows, 3);
        // Zero rows need their own case, as rows - 1 gaps would give a height of -24.
        QCOMPARE(SkeletonLayout::grid(1300, 0).height, 0.0);
        // The four-column spacing would give (0 - 24) / 4 = -6 here, so the width has to be
        // clamped at zero.
        QCOMPARE(SkeletonLayout::grid(0, 4).cellWidth, 0.0);  // not laid out yet: no negative sizes
    }

    void plansColumns_data() {
        QTest::addColumn<qreal>("available");
        QTest::addColumn<int>("columns");
        QTest::newRow("500") << 500.0 << 1;
        QTest::newRow("759") << 759.0 << 1;
        QTest::newRow("760") << 760.0 << 2;
        QTest::newRow("1079") << 1079.0 << 2;
        // The count goes from 2 straight to 4 at this width, with no three-column step.
        QTest::newRow("1080") << 1080.0 << 4;
    }
    void plansColumns() {
        QFETCH(qreal, available);
        QFETCH(int, columns);
        QCOMPARE(SkeletonLayout::plansColumns(available), columns);
    }

    void profileScreenAndPicker() {
        QCOMPARE(SkeletonLayout::profileScreenColumns(599), 3);
        QCOMPARE(SkeletonLayout::profileScreenColumns(600), 4);

        // Name height is the one size that stays the same on both sides of 600.
        const auto narrow = SkeletonLayout::profilePicker(599);
        QCOMPARE(narrow.tileSize, 86.0);
        QCOMPARE(narrow.tileRadius, 22.0);
        QCOMPARE(narrow.nameWidth, 70.0);
        QCOMPARE(narrow.nameHeight, 14.0);
        QCOMPARE(narrow.gap, 10.0);
        const auto wide = SkeletonLayout::profilePicker(600);
        QCOMPARE(wide.tileSize, 110.0);
        QCOMPARE(wide.tileRadius, 28.0);
        QCOMPARE(wide.nameWidth, 88.0);
        QCOMPARE(wide.nameHeight, 14.0);
        QCOMPARE(wide.gap, 16.0);
    }
};

KAVRO_TEST_MAIN(TestSkeletonLayout)
#include "tst_skeletonlayout.moc"
