// The catalog grid scrolled through 200 posters, paging included, against the plain Image grid
// of bench_images at the same card size, each in a process of its own (peak memory per run).
//
//   tests/support/xvfb-run-test build/bench/bench_catalog_grid [--count 200] [--rounds 3]
//
// The catalog (CategoryCatalogView, 1280 x 720: 7 columns of 165.7 x 263 cards) asks a
// loopback catalog for its pages of 24 as it nears the end; the posters come from the demo
// service, each URL distinct (a query of its own), as in bench_images. Both grids are scrolled
// one screen at a time and wait on each screen until every card on it shows its picture; the
// plain grid has all 200 URLs from the start.
#include "DevServerProcess.h"
#include "GridBench.h"
#include "ScriptedHttpServer.h"
#include "app/KavroApp.h"
#include "app/Navigator.h"
#include "core/constants/ApiConstants.h"
#include "presentation/screens/catalog/CategoryCatalogState.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <functional>
#include <memory>

#include <QtQml/qqmlextensionplugin.h>
// The plugin's QML types are linked into the program, and this reference makes the linker keep
// them and registers the module with the engine.
Q_IMPORT_QML_PLUGIN(KavroPlugin)

using namespace kavro;

namespace {

// Both the window and the layout passed to the plain grid derive from this size, so the two modes
// lay out comparable cards.
constexpr QSize kWindow{1280, 720};

// A scripted server living on a thread of its own for as long as this lives.
class CatalogThread {
public:
    CatalogThread() {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        run([this] { m_server = std::make_unique<ScriptedHttpServer>(); });
    }
    ~CatalogThread() {
        run([this] { m_server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    ScriptedHttpServer& server() { return *m_server; }
    // Runs `work` on the server's thread and waits for it.
    void run(const std::function<void()>& work) {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<ScriptedHttpServer> m_server;
};

// A card of the catalog, with its picture.
gridbench::Cell catalogCell(QQuickItem* item) {
    // The object name carries the model index: "catalogCard37" gives 37 once its 11-character
    // prefix is cut off. Any other item returns the default index of -1, which tells cellsBelow()
    // to search its children instead.
    const QString name = item->objectName();
    if (!name.startsWith(u"catalogCard"))
        return {};
    QQuickItem* picture = item->findChild<QQuickItem*>(QStringLiteral("cardPicture"));
    // A failure counts only once loading has ended, so scroll() can move on from a card whose
    // picture will not come. A card without a picture item is neither shown nor failed and keeps
    // the screen waiting.
    const bool failed = picture && !picture->property("isLoading").toBool() &&
                        picture->property("contentKey").toString().endsWith(u"_err");
    return {item, name.mid(11).toInt(), picture && picture->property("pictureShown").toBool(), failed, false};
}

int runChild(const QString& mode, const QString& base, int count) {
    const QStringList urls = gridbench::posterUrls(base, count);
    const CatalogLayout layout = CategoryCatalogState::layoutFor(kWindow.width());
    QQuickView view;
    KavroApp::configureEngine(*view.engine());
    view.setColor(Qt::black);
    view.resize(kWindow);
    view.setResizeMode(QQuickView::SizeRootObjectToView);

    // The catalog's pages: 24 entries each, the posters in order, answered from a thread of
    // their own as a remote service answers: on the interface thread each page would wait for
    // the frames being drawn twice, once to be read and once to be answered.
    CatalogThread catalogThread;
    ScriptedHttpServer& catalog = catalogThread.server();
    catalogThread.run([&] {
        catalog.listen();
        catalog.setHandler([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
            if (r.path() == "/api/genres")
                return ScriptedResponse::json(R"({"genres":["Acción","Drama"]})");
            const int page = r.query().queryItemValue(QStringLiteral("page")).toInt();
            QByteArray body = R"({"items":[)";
            for (int i = (page - 1) * 24; i < std::min(count, page * 24); ++i)
                body += QByteArray(i % 24 ? "," : "") + R"({"_id":"t)" + QByteArray::number(i) + R"(","title":"Título )" +
                        QByteArray::number(i + 1) + R"(","type":"movie","year":"2021","rating":"7.5","image_url":")" +
                        urls.value(i).toUtf8() + R"("})";
            return ScriptedResponse::json(body + "]}");
        });
    });
    AppSettings settings = ApiConstants::settings();
    settings.baseUrl = catalog.baseUrl();
    ApiConstants::setSettings(settings);

    QTemporaryDir dir;
    if (mode == u"plain") {
        const QByteArray qml = gridbench::plainGridQml(layout.grid.sidePadding, layout.grid.cellWidth,
                                                       layout.grid.cellHeight, layout.grid.cardWidth, layout.grid.cardHeight);
        QFile file(dir.filePath(QStringLiteral("Grid.qml")));
        file.open(QIODevice::WriteOnly);
        file.write(qml);
        file.close();
        view.setInitialProperties({{QStringLiteral("urls"), urls}});
        view.setSource(QUrl::fromLocalFile(file.fileName()));
    } else {
        view.setInitialProperties({{QStringLiteral("type"), QStringLiteral("movie")},
                                   {QStringLiteral("title"), QStringLiteral("Películas")},
                                   {QStringLiteral("embedded"), true}});
        view.setSource(Navigator::pageUrl(Navigator::Page::Catalog));
    }
    if (view.status() != QQuickView::Ready) {
        for (const auto& e : view.errors())
            qWarning().noquote() << e.toString();
        return 1;
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;

    gridbench::Grid grid;
    grid.cells = [&view, &mode] {
        return gridbench::cellsBelow(view.rootObject(), mode == u"plain" ? gridbench::plainCell : catalogCell);
    };
    CategoryCatalogState* state = nullptr;
    if (mode == u"plain") {
        grid.view = view.rootObject();
    } else {
        grid.view = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("catalogGrid"));
        state = view.rootObject()->property("screenState").value<CategoryCatalogState*>();
        if (!QTest::qWaitFor([state] { return !state->isLoading(); }, 20000))
            return 1;
        // At the end of what was there, the grid asks for the next page by itself; the ask may
        // not have gone out yet, or its answer may be in already: wait until the list grew past
        // what the last end saw (or there is no more).
        grid.waitForMore = [state, seen = 0]() mutable {
            QTest::qWaitFor([&] { return !state->isLoadingMore() && (state->items()->count() > seen || !state->hasMore()); },
                            20000);
            seen = state->items()->count();
            return true;
        };
    }
    const gridbench::ScrollResult result = gridbench::scroll(view, grid, false);
    QJsonObject out{{QStringLiteral("mode"), mode}, {QStringLiteral("forward"), gridbench::toJson(result)}};
    if (state)
        out.insert(QStringLiteral("titles"), state->items()->count());
    out.insert(QStringLiteral("peakKb"), gridbench::statusKb("VmHWM:"));
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Compact) << Qt::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    KavroApp::prepareGraphics();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("mode"), QStringLiteral("plain or catalog (internal)"), QStringLiteral("mode")});
    parser.addOption({QStringLiteral("base"), QStringLiteral("service base URL (internal)"), QStringLiteral("url")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("posters (200)"), QStringLiteral("n"), QStringLiteral("200")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("rounds, alternating (3)"), QStringLiteral("n"), QStringLiteral("3")});
    parser.addHelpOption();
    parser.process(app);
    const int count = parser.value(QStringLiteral("count")).toInt();
    if (parser.isSet(QStringLiteral("mode")))
        return runChild(parser.value(QStringLiteral("mode")), parser.value(QStringLiteral("base")), count);

    // Each picture on a fresh connection: Qt's image reader (the plain grid) otherwise now and
    // then waits out the service's idle close of a kept connection (3 s).
    DevServerProcess server(DevServerProcess::Options{.extraArguments = {QStringLiteral("--no-keep-alive")}});
    if (!server.start()) {
        QTextStream(stderr) << "bench_catalog_grid: " << server.errorString() << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "bench_catalog_grid: " << count << " posters at " << kWindow.width() << "x" << kWindow.height()
        << ", scrolled one screen at a time until every card on it shows its picture\n";
    QList<double> ms[2];
    QList<double> peak[2];
    const QString modes[2] = {QStringLiteral("plain"), QStringLiteral("catalog")};
    const int rounds = parser.value(QStringLiteral("rounds")).toInt();
    for (int round = 0; round < rounds; ++round) {
        for (int m = 0; m < 2; ++m) {
            QTemporaryDir tmp;  // cold caches every run
            const QJsonObject r = gridbench::runChild(
                QStringLiteral("bench_catalog_grid"),
                {QStringLiteral("--mode"), modes[m], QStringLiteral("--base"), server.baseUrlString(),
                 QStringLiteral("--count"), QString::number(count)},
                tmp.path());
            const QJsonObject forward = r.value(QStringLiteral("forward")).toObject();
            // A round that stalled (Qt's image reader now and then loses a request on a
            // keep-alive connection the service closed) is shown but left out of the medians.
            const bool complete = forward.value(QStringLiteral("complete")).toBool();
            if (complete) {
                ms[m] << forward.value(QStringLiteral("ms")).toDouble();
                peak[m] << r.value(QStringLiteral("peakKb")).toDouble() / 1024.0;
            }
            out << QString::asprintf("  round %d %-8s %6.0f ms  scroll to frame %5.1f ms (worst %5.1f)  cards %3d  failed %d  peak %6.1f MB%s%s\n", round + 1,
                                     qPrintable(modes[m]), forward.value(QStringLiteral("ms")).toDouble(),
                                     forward.value(QStringLiteral("stepFrameMedianMs")).toDouble(),
                                     forward.value(QStringLiteral("stepFrameMaxMs")).toDouble(),
                                     forward.value(QStringLiteral("cells")).toInt(),
                                     forward.value(QStringLiteral("failed")).toInt(), r.value(QStringLiteral("peakKb")).toDouble() / 1024.0,
                                     r.contains(QStringLiteral("titles"))
                                         ? qPrintable(QStringLiteral("  titles %1").arg(r.value(QStringLiteral("titles")).toInt()))
                                         : "",
                                     complete ? "" : "  (INCOMPLETE)");
            out.flush();
        }
    }
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v[v.size() / 2];
    };
    out << QString::asprintf("plain    %6.0f ms  peak %6.1f MB (medians of the complete rounds)\n", median(ms[0]), median(peak[0]));
    out << QString::asprintf("catalog  %6.0f ms  peak %6.1f MB  time %.2fx  memory %.2fx plain\n", median(ms[1]),
                             median(peak[1]), median(ms[1]) / std::max(1.0, median(ms[0])),
                             median(peak[1]) / std::max(1.0, median(peak[0])));
    return 0;
}
