// What making poster cards costs the interface thread: rows of AppleTvCard made at once by a
// Repeater, against a plain Image delegate of the same size on the same URLs, in the same run
// (rounds alternate). The pictures point at a closed port, so no download competes.
//
//   tests/support/xvfb-run-test build/bench/bench_card_make [--cards 120] [--rounds 5]
#include "app/KavroApp.h"
#include "data/models/MediaItem.h"
#include "presentation/kit/RecordListModel.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>
// Refers to the statically linked plugin so that the scene's `import Kavro` resolves.
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kavro;

namespace {

// Both variants sit in the same Item and Loader, so that overhead is in both figures. At 1280
// wide, seven cards of 166 fit a row (1162), so 120 cards fill 18 rows; the Repeater makes them
// all, including those below the window.
const char* kScene = R"(
import QtQuick
import Kavro
Flow {
    property var cards
    property bool plain: false
    width: 1280
    Repeater {
        model: cards
        delegate: Item {
            id: cell
            required property var item
            width: 166; height: 263
            Loader { anchors.fill: parent; sourceComponent: plain ? plainCard : posterCard }
            Component { id: posterCard; AppleTvCard { item: cell.item } }
            Component { id: plainCard; Image { source: cell.item.imageUrl; asynchronous: true; sourceSize: Qt.size(166, 263) } }
        }
    }
}
)";

// The round is part of every id and URL, so no round meets a record or picture of an earlier one.
// For 120 cards in round 4, ids run from r4-0 to r4-119 and 40 of them are series.
QList<MediaItem> titles(int count, int round) {
    QList<MediaItem> out;
    for (int i = 0; i < count; ++i) {
        MediaItem m;
        m.id = QStringLiteral("r%1-%2").arg(round).arg(i);
        m.title = QStringLiteral("Título %1").arg(i);
        m.type = i % 3 == 0 ? QStringLiteral("series") : QStringLiteral("movie");
        m.seasonsTotal = i % 3 == 0 ? 3 : 1;
        m.year = QStringLiteral("2021");
        m.rating = QStringLiteral("7.5");
        m.imageUrl = QStringLiteral("http://127.0.0.1:9/p/%1-%2.jpg").arg(round).arg(i);
        out << m;
    }
    return out;
}

// Depth first through the visual children.
QQuickItem* firstNamed(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        if (QQuickItem* found = firstNamed(child, name))
            return found;
    return nullptr;
}

// For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    KavroApp::prepareGraphics();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("cards"), QStringLiteral("cards per round (120)"), QStringLiteral("n"), QStringLiteral("120")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("rounds (5)"), QStringLiteral("n"), QStringLiteral("5")});
    parser.process(app);
    // Text that is no number reads as 0. At least one card is needed for the title check and the
    // per-card division, and one round for the medians.
    const int cards = std::max(1, parser.value(QStringLiteral("cards")).toInt());
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QQuickView view;
    KavroApp::configureEngine(*view.engine());
    view.setColor(Qt::black);
    view.resize(1280, 720);
    RecordListModel model(nullptr, "id");
    QQmlComponent component(view.engine());
    component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/CardMake.qml")));
    // Passed as an initial property so that the Repeater's model is set before its bindings are
    // first evaluated. The model has no records yet, so no cards are made outside the timing.
    auto* root = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("cards"), QVariant::fromValue<QObject*>(&model)}}));
    if (!root) {
        std::printf("bench_card_make: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(view.contentItem());
    view.show();
    // Waiting here keeps the window's first appearance out of the first round's figure.
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;

    std::vector<double> poster, plain;
    // Even passes make poster cards and odd ones plain images: 5 rounds are passes 0 to 9, five of
    // each.
    for (int r = 0; r < 2 * rounds; ++r) {
        const bool isPlain = r % 2 == 1;
        // Switched while the model is empty, so the change itself makes or replaces no cards.
        root->setProperty("plain", isPlain);
        QElapsedTimer clock;
        clock.start();
        // The span includes building the records, the same work for both variants. Drawing that
        // waits for the event loop falls outside it.
        model.setRecords(titles(cards, r));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        (isPlain ? plain : poster).push_back(ms);
        // Checked after the clock has been read. Cards that failed to load would otherwise give a
        // low time that looks like a good result.
        if (!isPlain) {
            // The cards show the records they were given.
            QQuickItem* title = firstNamed(root, QStringLiteral("cardTitle"));
            if (!title || title->property("text").toString() != u"Título 0") {
                std::printf("bench_card_make: the cards do not show their titles (%s)\n", title ? qPrintable(title->property("text").toString()) : "none");
                return 1;
            }
        }
        // Lets the event loop handle drawing and the failing picture requests; the second wait,
        // after the model is emptied, leaves time for deferred deletions, so they do not run into
        // the next pass.
        QTest::qWait(200);
        model.setRecords(QList<MediaItem>{});
        QTest::qWait(200);
    }
    // Above 1x, poster cards cost more: 60 ms against 12 ms for 120 cards prints 0.50 and 0.10 ms
    // each, and 5.0x.
    const double p = median(poster), q = median(plain);
    std::printf("making %d cards at once (median of %d): poster cards %.1f ms (%.2f ms a card), plain images %.1f ms "
                "(%.2f ms each), %.1fx\n",
                cards, rounds, p, p / cards, q, q / cards, p / q);
    return 0;
}
