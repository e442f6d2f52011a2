// KavroNetworkImage in a real window: a rounded picture drawn straight from its texture shows the
// same crop as a plain one, inside its corners only; and only a view someone can see fades its
// picture in (one made ahead, outside the window or its clipping parent, shows it at once), the
// new content easing in over the old as it eases out; a picture keeps no decoded copy once it is
// a texture, and is decoded again for a new scene graph.
#include "TestMain.h"

#include "ScriptedHttpServer.h"
#include "TestPictures.h"
#include "UiHarness.h"
#include "data/services/ImageLoaderService.h"
#include "presentation/views/NetworkImageProvider.h"
#include "presentation/views/NetworkImageState.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kavro::ImageLoaderService;
using kavro::NetworkImageProvider;
using kavro::NetworkImageState;

class TestNetworkImageUi : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    ScriptedHttpServer m_server;
    QNetworkAccessManager m_network;
    std::unique_ptr<ImageLoaderService> m_loader;

    QUrl writeQml(const QString& name, const QByteArray& text) {
        QFile file(m_tmp.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        return QUrl::fromLocalFile(file.fileName());
    }

    QString url(const QString& path) const { return m_server.baseUrl() + path; }

    // A 100 x 100 picture at (50, 50) on a black 200 x 200 page.
    QUrl pictureBox() {
        return writeQml(QStringLiteral("Box.qml"), R"(
import QtQuick
import Kavro
Rectangle {
    property alias loader: view.loader
    property alias url: view.url
    property alias pictureRadius: view.radius
    property alias alignment: view.alignment
    property alias fadeDuration: view.fadeDuration
    color: "black"
    KavroNetworkImage {
        id: view
        objectName: "view"
        x: 50; y: 50; width: 100; height: 100
        memCacheWidth: 100; memCacheHeight: 100
    }
}
)");
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_server.listen());
        // 600 x 900, magenta under a white band across its top quarter.
        m_server.setHandler([](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
            if (!r.path().startsWith("/p/"))
                return std::nullopt;
            ScriptedResponse response;
            response.contentType = "image/png";
            response.body = testpictures::encode({600, 900}, Qt::magenta);
            return response;
        });
    }

    void init() {
        m_loader = std::make_unique<ImageLoaderService>(ImageLoaderService::Options{
            .network = &m_network, .diskCacheDir = m_tmp.filePath(QStringLiteral("cache"))});
    }

    void cleanup() { m_loader.reset(); }

    // A 100 x 100 box over a 600 x 900 picture: cropped to its middle (the band's lower edge at
    // 12.5) or its top (at 37.5).
    void roundedPictureKeepsTheCropInsideItsCorners_data() {
        QTest::addColumn<int>("radius");
        QTest::addColumn<bool>("top");
        QTest::newRow("square, centred") << 0 << false;
        QTest::newRow("square, top") << 0 << true;
        QTest::newRow("rounded, centred") << 20 << false;
        QTest::newRow("rounded, top") << 20 << true;
    }

    void roundedPictureKeepsTheCropInsideItsCorners() {
        QFETCH(int, radius);
        QFETCH(bool, top);
        const QUrl qml = pictureBox();
        UiHarness ui(QSize(200, 200));
        QVERIFY(ui.loadComponent(qml, {{QStringLiteral("loader"), QVariant::fromValue(m_loader.get())},
                                       {QStringLiteral("url"), url(QStringLiteral("/p/r%1-%2.png").arg(radius).arg(int(top)))},
                                       {QStringLiteral("pictureRadius"), radius},
                                       {QStringLiteral("alignment"), int(top ? Qt::AlignTop | Qt::AlignHCenter : Qt::AlignCenter)}}));
        QQuickItem* view = ui.find(QStringLiteral("view"));
        QTRY_VERIFY(view->property("pictureShown").toBool());
        QTRY_VERIFY(!view->property("fading").toBool());
        const QImage shot = ui.grab().convertToFormat(QImage::Format_RGB32);
        const auto near = [](QRgb a, QColor b) {
            return std::abs(qRed(a) - b.red()) < 40 && std::abs(qGreen(a) - b.green()) < 40 && std::abs(qBlue(a) - b.blue()) < 40;
        };
        const auto at = [&](int x, int y) {
            return QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(shot.pixel(50 + x, 50 + y), 6, 16, QLatin1Char('0'));
        };
        // The crop: where the band ends.
        QVERIFY2(near(shot.pixel(100, 50 + 6), Qt::white), qPrintable(at(50, 6)));
        QVERIFY2(near(shot.pixel(100, 50 + 24), top ? QColor(Qt::white) : QColor(Qt::magenta)), qPrintable(at(50, 24)));
        QVERIFY2(near(shot.pixel(100, 50 + 60), Qt::magenta), qPrintable(at(50, 60)));
        QVERIFY2(near(shot.pixel(50 + 97, 50 + 60), Qt::magenta), qPrintable(at(97, 60)));
        // The corners: the background beyond the curve, the picture inside it.
        for (const QPoint corner : {QPoint(1, 1), QPoint(98, 1), QPoint(1, 98), QPoint(98, 98)}) {
            const QRgb px = shot.pixel(50 + corner.x(), 50 + corner.y());
            QVERIFY2(radius > 0 ? px == qRgb(0, 0, 0) : px != qRgb(0, 0, 0), qPrintable(at(corner.x(), corner.y())));
        }
        QVERIFY2(near(shot.pixel(50 + 8, 50 + 92), Qt::magenta), qPrintable(at(8, 92)));
        ui.screenshot(QStringLiteral("networkimage-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',')));
    }

    // The window's texture is the picture once drawn: no decoded copy stays. Hidden without
    // keeping its scene graph, the window loses that texture; shown again, the picture is
    // decoded from its bytes once more and drawn as before.
    void pixelsLeaveOnceDrawnAndComeBackForANewSceneGraph() {
        const QUrl qml = pictureBox();
        UiHarness ui(QSize(200, 200));
        QVERIFY(ui.loadComponent(qml, {{QStringLiteral("loader"), QVariant::fromValue(m_loader.get())},
                                       {QStringLiteral("url"), url(QStringLiteral("/p/again.png"))},
                                       {QStringLiteral("pictureRadius"), 0},
                                       {QStringLiteral("alignment"), int(Qt::AlignCenter)}}));
        QQuickItem* view = ui.find(QStringLiteral("view"));
        QTRY_VERIFY(view->property("pictureShown").toBool());
        QTRY_VERIFY(!view->property("fading").toBool());
        // Each grab waits for frames: a wall-clock limit, not a count of tries.
        QRgb middle = 0;
        const auto drawn = [&] {
            middle = ui.grab().convertToFormat(QImage::Format_RGB32).pixel(100, 120);
            return middle == qRgb(255, 0, 255);
        };
        QVERIFY2(UiHarness::waitFor(drawn, 10000), qPrintable(QString::number(middle, 16)));
        QTRY_COMPARE(NetworkImageProvider::pendingPixelBytes(), 0);

        ui.view().setPersistentSceneGraph(false);
        ui.view().setPersistentGraphics(false);
        QSignalSpy invalidated(&ui.view(), &QQuickWindow::sceneGraphInvalidated);
        ui.view().hide();
        QTRY_VERIFY(invalidated.count() > 0);
        ui.view().show();
        QVERIFY(QTest::qWaitForWindowExposed(&ui.view()));
        QVERIFY2(UiHarness::waitFor(drawn, 10000), qPrintable(QString::number(middle, 16)));
    }

    // Ease-out in over ease-in out: through the fade the two layers add up to more than one, so
    // the picture never dims through the middle. A new content mid-fade turns each layer from
    // where it stands.
    void crossFadeOverlapsAndTurnsFromWhereItStands() {
        UiHarness ui(QSize(200, 200));
        QVERIFY(ui.loadComponent(pictureBox(), {{QStringLiteral("loader"), QVariant::fromValue(m_loader.get())},
                                       {QStringLiteral("url"), url(QStringLiteral("/p/fade.png"))},
                                       {QStringLiteral("fadeDuration"), 800}}));
        QQuickItem* view = ui.find(QStringLiteral("view"));
        QVERIFY(view);
        auto* state = view->findChild<NetworkImageState*>();
        QVERIFY(state);
        auto opacity = [state](int layer) { return layer == 0 ? state->layer0Opacity() : state->layer1Opacity(); };

        QTRY_VERIFY(view->property("fading").toBool());
        const int front = state->frontLayer();
        // Sampled until the new layer is past halfway, or as soon as the two dim the picture.
        const bool midway = QTest::qWaitFor([&] {
            const qreal in = opacity(front), out = opacity(1 - front);
            return in > 0.05 && in < 0.95 && out > 0.05 && out < 0.95 && (in + out <= 1.0 || in > 0.6);
        }, 3000);
        QVERIFY2(midway, "the fade was never seen midway");
        const qreal in = opacity(front), out = opacity(1 - front);
        QVERIFY2(in + out > 1.0, qPrintable(QStringLiteral("%1 + %2").arg(in).arg(out)));

        // Another picture while the first is still coming in: the placeholder comes in on the
        // layer that was going out, from its opacity, and the half-shown picture goes from its.
        view->setProperty("url", url(QStringLiteral("/p/next.png")));
        QCOMPARE(state->frontLayer(), 1 - front);
        QVERIFY(qAbs(opacity(1 - front) - out) < 0.1);
        QVERIFY(qAbs(opacity(front) - in) < 0.1);
        QTRY_VERIFY(view->property("pictureShown").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!view->property("fading").toBool(), 5000);
        QCOMPARE(opacity(state->frontLayer()), 1.0);
        QCOMPARE(opacity(1 - state->frontLayer()), 0.0);
    }

    // Three views get their pictures while the window shows: the one in sight cross-fades from
    // its placeholder; the one beyond the window's edge and the one outside its clipping parent
    // show theirs at once.
    void onlyAViewInSightFades() {
        const QUrl qml = writeQml(QStringLiteral("Sight.qml"), R"(
import QtQuick
import Kavro
Rectangle {
    id: page
    property var loader
    property string base
    color: "black"
    component View: KavroNetworkImage {
        width: 60; height: 90
        memCacheWidth: 60; memCacheHeight: 90
        loader: page.loader
        fadeDuration: 4000
    }
    View { objectName: "inSight"; x: 10; y: 10; url: page.base + "/p/seen.png" }
    View { objectName: "pastTheEdge"; x: 210; y: 10; url: page.base + "/p/edge.png" }
    Item {
        x: 80; y: 10; width: 100; height: 100
        clip: true
        View { objectName: "clippedAway"; y: 120; url: page.base + "/p/clipped.png" }
    }
}
)");
        UiHarness ui(QSize(200, 200));
        QVERIFY(ui.loadComponent(qml, {{QStringLiteral("loader"), QVariant::fromValue(m_loader.get())},
                                       {QStringLiteral("base"), m_server.baseUrl()}}));
        for (const char* name : {"inSight", "pastTheEdge", "clippedAway"}) {
            QQuickItem* view = ui.find(QLatin1String(name));
            QVERIFY(view);
            QTRY_VERIFY(view->property("pictureShown").toBool());
            // The fade runs for 4 s from the picture's arrival.
            QVERIFY2(view->property("fading").toBool() == (qstrcmp(name, "inSight") == 0), name);
        }
    }
};

KAVRO_TEST_MAIN(TestNetworkImageUi)
#include "tst_networkimage_ui.moc"
