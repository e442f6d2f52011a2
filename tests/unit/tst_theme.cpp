/*
 * Pins the colours, text styles and card and scroll values of the dark theme, so that an
 * accidental change to one of them fails a named row. The tables read AppleTvTheme::darkTheme()
 * from C++, and the last test reads a few of the same values through the Kavro QML module, which
 * shows that both sides agree.
 */
#include "TestMain.h"

#include "core/theme/AppleTvTheme.h"

#include <QQmlComponent>
#include <QQmlEngine>

using namespace kavro;

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colours_data() {
        QTest::addColumn<QColor>("actual");
        QTest::addColumn<quint32>("expected");
        // Expected values are written as 0xAARRGGBB. The u suffix makes each literal match the
        // quint32 column, since Qt Test insists that the type streamed into a row is the column's
        // own.
        const ThemeData t = AppleTvTheme::darkTheme();
        QTest::newRow("scaffold") << t.scaffoldBackground << 0xFF000000u;
        QTest::newRow("canvas") << t.canvas << 0xFF000000u;
        QTest::newRow("primary") << t.primary << 0xFF007AFFu;
        QTest::newRow("onPrimary") << t.onPrimary << 0xFF000000u;
        QTest::newRow("secondary") << t.secondary << 0xFF007AFFu;
        QTest::newRow("error") << t.error << 0xFFCF6679u;
        QTest::newRow("surface") << t.surface << 0xFF0A0A0Cu;
        QTest::newRow("onSurface") << t.onSurface << 0xFFFFFFFFu;
        QTest::newRow("background") << t.background << 0xFF121212u;
        QTest::newRow("card") << t.cardColor << 0xFF141416u;
        // Alpha is zero, so the thumb is fully transparent; cardShapeAndScrollBehaviour also
        // expects a thickness of 0.
        QTest::newRow("scrollbar thumb") << t.scrollbarThumb << 0x00000000u;
        QTest::newRow("body medium") << t.bodyMedium.color << 0xFF8E8E93u;
        QTest::newRow("body small") << t.bodySmall.color << 0xFF8E8E93u;
        QTest::newRow("display large") << t.displayLarge.color << 0xFFFFFFFFu;
    }

    void colours() {
        QFETCH(QColor, actual);
        QFETCH(quint32, expected);
        // rgba() keeps the alpha byte. rgb() would report the transparent thumb as opaque,
        // 0xFF000000, and fail its row.
        QCOMPARE(actual.rgba(), QRgb(expected));
    }

    void textStyles_data() {
        QTest::addColumn<TextStyle>("style");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("spacing");
        const ThemeData t = AppleTvTheme::darkTheme();
        // Sizes need the decimal point: a plain 34 is an int and would not match the qreal column.
        QTest::newRow("displayLarge") << t.displayLarge << 34.0 << 700 << -0.5;
        QTest::newRow("displayMedium") << t.displayMedium << 28.0 << 700 << -0.3;
        QTest::newRow("titleLarge") << t.titleLarge << 22.0 << 600 << 0.0;
        QTest::newRow("titleMedium") << t.titleMedium << 18.0 << 600 << 0.0;
        QTest::newRow("bodyLarge") << t.bodyLarge << 16.0 << 400 << 0.0;
        QTest::newRow("bodyMedium") << t.bodyMedium << 14.0 << 400 << 0.0;
        QTest::newRow("bodySmall") << t.bodySmall << 12.0 << 400 << 0.0;
    }

    void textStyles() {
        QFETCH(TextStyle, style);
        QFETCH(qreal, size);
        QFETCH(int, weight);
        QFETCH(qreal, spacing);
        QCOMPARE(style.size, size);
        QCOMPARE(style.weight, weight);
        QCOMPARE(style.letterSpacing, spacing);
    }

    void cardShapeAndScrollBehaviour() {
        const ThemeData t = AppleTvTheme::darkTheme();
        QCOMPARE(t.cardRadius, 14.0);
        QCOMPARE(t.cardElevation, 0.0);
        QCOMPARE(t.scrollbarThickness, 0.0);
        // List equality includes order, so rearranging the devices fails this check too.
        QCOMPARE(AppleTvScrollBehavior::dragDevices(),
                 (QStringList{"touch", "mouse", "trackpad", "stylus"}));
    }

    void qmlSeesTheSameValues() {
        // Locals are destroyed in reverse order, so the created object goes first, then the
        // component, and the engine they depend on goes last.
        QQmlEngine engine;
        QQmlComponent c(&engine);
        c.setData("import QtQuick\nimport Kavro\nQtObject {\n"
                  " property color primary: AppleTvTheme.darkTheme.primary\n"
                  " property real title: AppleTvTheme.darkTheme.titleLarge.size\n"
                  " property real radius: AppleTvTheme.darkTheme.cardRadius\n}",
                  QUrl("qrc:/ThemeProbe.qml"));
        // create() returns null when the QML cannot be built, for instance if the Kavro import
        // fails, so the pointer is checked, with the component's error text, before a property is
        // read.
        std::unique_ptr<QObject> o(c.create());
        QVERIFY2(o, qPrintable(c.errorString()));
        QCOMPARE(o->property("primary").value<QColor>().rgba(), QRgb(0xFF007AFF));
        QCOMPARE(o->property("title").toReal(), 22.0);
        QCOMPARE(o->property("radius").toReal(), 14.0);
    }
};

KAVRO_TEST_MAIN(ThemeTest)
#include "tst_theme.moc"
