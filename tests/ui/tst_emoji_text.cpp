// Emoji in text from the service ("Ultra 👑 Familiar") draw in colour after the app's type,
// not as an empty box or a grey outline from some other font.
#include "TestMain.h"

#include "UiHarness.h"
#include "core/theme/Fonts.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

bool saturated(QRgb c) {
    const int hi = std::max({qRed(c), qGreen(c), qBlue(c)}), lo = std::min({qRed(c), qGreen(c), qBlue(c)});
    return hi > 100 && hi - lo > hi * 6 / 10;
}

// Pixels inside a clearly coloured area. White text on black has none: its antialiasing may
// tint the one-pixel fringe of a stroke, never a pixel whose four neighbours are tinted too.
int colouredPixels(const QImage& image) {
    int n = 0;
    for (int y = 1; y + 1 < image.height(); ++y)
        for (int x = 1; x + 1 < image.width(); ++x)
            n += saturated(image.pixel(x, y)) && saturated(image.pixel(x - 1, y)) && saturated(image.pixel(x + 1, y)) &&
                 saturated(image.pixel(x, y - 1)) && saturated(image.pixel(x, y + 1));
    return n;
}

}  // namespace

class TestEmojiText : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(kavro::installFontFallbacks(), "the colour emoji font is missing: run scripts/bootstrap");
    }

    void emojiDrawInColour_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fontLine");
        QTest::addColumn<QString>("renderType");
        const QString theme = QStringLiteral("font.family: AppleTvTheme.darkTheme.fontFamily; font.weight: Font.Bold");
        for (const char* render : {"Text.QtRendering", "Text.NativeRendering"}) {
            QTest::addRow("crown, app font, %s", render) << QStringLiteral("Ultra 👑 Familiar") << QString() << render;
            QTest::addRow("crown, theme family, bold, %s", render) << QStringLiteral("Ultra 👑 Familiar") << theme << render;
            // Inter lacks this one and DejaVu draws it in monochrome: the emoji font comes first.
            QTest::addRow("high voltage, %s", render) << QStringLiteral("Plan ⚡ Rápido") << theme << render;
        }
    }

    void emojiDrawInColour() {
        QFETCH(QString, text);
        QFETCH(QString, fontLine);
        QFETCH(QString, renderType);
        QFile file(m_tmp.filePath(QStringLiteral("Emoji.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral(R"(
import QtQuick
import Kavro
Rectangle {
    color: "black"
    Text {
        objectName: "label"
        x: 20; y: 20
        text: "%1"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 32
        renderType: %3
        %2
    }
}
)").arg(text, fontLine, renderType).toUtf8());
        file.close();
        UiHarness ui(QSize(480, 100));
        QVERIFY(ui.loadComponent(QUrl::fromLocalFile(file.fileName())));
        const QImage shot = ui.grab().convertToFormat(QImage::Format_RGB32);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
        shot.save(UiHarness::shotsDir() + QStringLiteral("/emoji-%1.png").arg(name));
        const int coloured = colouredPixels(shot);
        QVERIFY2(coloured > 80, qPrintable(QStringLiteral("%1 coloured pixels").arg(coloured)));
    }
};

KAVRO_TEST_MAIN(TestEmojiText)
#include "tst_emoji_text.moc"
