// Posters from the demo service into a scrolling grid: KavroNetworkImage cold (empty caches),
// warm (disk) and hot (memory), against a plain QML Image grid with sourceSize on the same URLs,
// each in its own process so every figure has its own peak memory.
//
//   tests/support/xvfb-run-test build/bench/bench_images [--count 200]
//
// The grid (1280x720, 8 columns of 160x240 cells) is scrolled one screen at a time; a page
// counts as loaded when every cell on screen shows its picture. "first frame" is how many cells
// showed their picture when they were made, before any frame could draw them; "no placeholder"
// how many never showed a placeholder; "scroll to frame" is how long the interface thread took
// from a scroll to the frame that shows it.
#include "DevServerProcess.h"
#include "GridBench.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include "app/KavroApp.h"

namespace {

constexpr int kColumns = 8;
constexpr int kCellW = 160, kCellH = 240, kPicW = 150, kPicH = 225;

const char* kOurs = R"(
import QtQuick
import Kavro
GridView {
    property var urls: []
    cellWidth: %1; cellHeight: %2
    interactive: false
    model: urls
    delegate: KavroNetworkImage {
        objectName: "cell"
        property int cellIndex: index
        property bool shown: pictureShown
        property bool failed: !isLoading && contentKey.endsWith("_err")
        property bool shownAtCreation: false
        Component.onCompleted: shownAtCreation = pictureShown
        property bool placeholderSeen: false
        onContentKeyChanged: if (contentKey.endsWith("_loading")) placeholderSeen = true
        width: %3; height: %4
        url: modelData
        memCacheWidth: %3; memCacheHeight: %4
    }
}
)";

int runChild(const QString& mode, const QStringList& urls) {
    QQuickView view;
    kavro::KavroApp::configureEngine(*view.engine());
    view.setColor(Qt::black);
    view.resize(kColumns * kCellW, 720);
    const QByteArray qml = mode == u"plain"
                               ? gridbench::plainGridQml(0, kCellW, kCellH, kPicW, kPicH)
                               : QString::fromLatin1(kOurs).arg(kCellW).arg(kCellH).arg(kPicW).arg(kPicH).toUtf8();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Grid.qml")));
    file.open(QIODevice::WriteOnly);
    file.write(qml);
    file.close();
    view.setInitialProperties({{QStringLiteral("urls"), urls}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    if (view.status() != QQuickView::Ready) {
        for (const auto& e : view.errors())
            qWarning().noquote() << e.toString();
        return 1;
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    const gridbench::Grid grid{view.rootObject(), [&view] { return gridbench::cellsBelow(view.rootObject(), gridbench::plainCell); }};

    QJsonObject out{{QStringLiteral("mode"), mode}};
    if (mode == u"plain") {
        out.insert(QStringLiteral("forward"), gridbench::toJson(gridbench::scroll(view, grid, false)));
        gridbench::traceMemory("after the scroll");
    } else if (mode == u"cold") {
        out.insert(QStringLiteral("forward"), gridbench::toJson(gridbench::scroll(view, grid, false)));
        // The peak of the cold scroll alone; the process's peak may come from the way back.
        out.insert(QStringLiteral("forwardPeakKb"), gridbench::statusKb("VmHWM:"));
        gridbench::traceMemory("after the cold scroll");
        // Back up through what was just seen: the most recent pictures are in memory.
        out.insert(QStringLiteral("back"), gridbench::toJson(gridbench::scroll(view, grid, true)));
    } else {  // warm: a new process, pictures on disk only
        out.insert(QStringLiteral("forward"), gridbench::toJson(gridbench::scroll(view, grid, false)));
        gridbench::traceMemory("after the scroll");
    }
    out.insert(QStringLiteral("peakKb"), gridbench::statusKb("VmHWM:"));
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Compact) << Qt::endl;
    return 0;
}

QJsonObject runMode(const QString& mode, const QString& base, int count, const QString& tmpdir) {
    return gridbench::runChild(QStringLiteral("bench_images"),
                               {QStringLiteral("--mode"), mode, QStringLiteral("--base"), base, QStringLiteral("--count"),
                                QString::number(count)},
                               tmpdir);
}

}  // namespace

int main(int argc, char** argv) {
    kavro::KavroApp::prepareGraphics();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("mode"), QStringLiteral("plain, cold or warm (internal)"), QStringLiteral("mode")});
    parser.addOption({QStringLiteral("base"), QStringLiteral("service base URL (internal)"), QStringLiteral("url")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("posters (200)"), QStringLiteral("n"), QStringLiteral("200")});
    parser.addHelpOption();
    parser.process(app);
    const int count = parser.value(QStringLiteral("count")).toInt();

    if (parser.isSet(QStringLiteral("mode")))
        return runChild(parser.value(QStringLiteral("mode")), gridbench::posterUrls(parser.value(QStringLiteral("base")), count));

    // Each picture on a fresh connection: Qt's image reader (the plain grid) otherwise now and
    // then waits out the service's idle close of a kept connection (3 s).
    DevServerProcess server(DevServerProcess::Options{.extraArguments = {QStringLiteral("--no-keep-alive")}});
    if (!server.start()) {
        QTextStream(stderr) << "bench_images: " << server.errorString() << Qt::endl;
        return 1;
    }
    QTemporaryDir tmp;
    const QString base = server.baseUrlString();
    QJsonObject plain = runMode(QStringLiteral("plain"), base, count, tmp.path());
    // Qt's own image reader now and then loses a request on a keep-alive connection the service
    // closed ("Connection closed", a page that never completes): measure the reference again.
    if (!plain.value(QStringLiteral("forward")).toObject().value(QStringLiteral("complete")).toBool()) {
        QTextStream(stdout) << "bench_images: plain grid stalled (" << plain.value(QStringLiteral("forward")).toObject().value(QStringLiteral("ms")).toInteger()
                            << " ms), measuring it again\n";
        plain = runMode(QStringLiteral("plain"), base, count, tmp.path());
    }
    const QJsonObject cold = runMode(QStringLiteral("cold"), base, count, tmp.path());
    const QJsonObject warm = runMode(QStringLiteral("warm"), base, count, tmp.path());

    QTextStream out(stdout);
    auto row = [&](const char* name, const QJsonObject& phase, qint64 peakKb) {
        out << QString::asprintf("%-38s %6lld ms  scroll to frame %5.1f ms (worst %5.1f)  first frame %3d/%3d  no placeholder %3d  failed %d  peak %6.1f MB%s\n", name,
                                 phase.value(QStringLiteral("ms")).toInteger(),
                                 phase.value(QStringLiteral("stepFrameMedianMs")).toDouble(),
                                 phase.value(QStringLiteral("stepFrameMaxMs")).toDouble(),
                                 phase.value(QStringLiteral("firstFrame")).toInt(),
                                 phase.value(QStringLiteral("cells")).toInt(),
                                 phase.value(QStringLiteral("withoutPlaceholder")).toInt(),
                                 phase.value(QStringLiteral("failed")).toInt(), peakKb / 1024.0,
                                 phase.value(QStringLiteral("complete")).toBool() ? "" : "  (INCOMPLETE)");
    };
    out << "bench_images: " << count << " posters, " << kColumns << " columns of " << kPicW << "x" << kPicH
        << ", scrolled one screen at a time\n";
    row("plain Image + sourceSize (network)", plain.value(QStringLiteral("forward")).toObject(),
        plain.value(QStringLiteral("peakKb")).toInteger());
    row("KavroNetworkImage cold", cold.value(QStringLiteral("forward")).toObject(),
        cold.value(QStringLiteral("forwardPeakKb")).toInteger());
    // Its peak is the whole process's: the cold scroll and then this one.
    row("KavroNetworkImage hot (back up)", cold.value(QStringLiteral("back")).toObject(),
        cold.value(QStringLiteral("peakKb")).toInteger());
    row("KavroNetworkImage warm (new process)", warm.value(QStringLiteral("forward")).toObject(),
        warm.value(QStringLiteral("peakKb")).toInteger());
    const double plainMs = plain.value(QStringLiteral("forward")).toObject().value(QStringLiteral("ms")).toDouble();
    const double warmMs = warm.value(QStringLiteral("forward")).toObject().value(QStringLiteral("ms")).toDouble();
    if (plainMs > 0)
        out << QString::asprintf("warm / plain time: %.2f\n", warmMs / plainMs);
    return 0;
}
