// KavroNetworkImage with a fresh loader and a scripted loopback server: the first frame of a
// memory hit, placeholder and error views, decoding size, shared downloads and cancellation.
#include "TestMain.h"

#include "ScriptedHttpServer.h"
#include "TestPictures.h"
#include "data/services/ImageLoaderService.h"
#include "presentation/views/NetworkImageProvider.h"

#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using kavro::ImageLoaderService;

// Each test builds real QML views on a real loader and compares what the views report with what a
// loopback server was asked for. `init` rebuilds server, network, loader and engine for every test
// row, so cache contents and request counts start from nothing. The usual path runs from
// `createView` through the loader to the server's handler, and comes back as the view's
// `contentKey`, `pictureShown` and `decodedSize`. `m_hold` and `takeTheOnlySlot` stop that path at
// the server, which keeps later requests in the loader's queue where a test can act on them.
// Checks made straight after a call cover what must happen synchronously; the QTRY ones let the
// event loop run first.
class TestNetworkImage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // Holds a plain pointer to `m_network` and writes below `m_tmp`, so both must outlive it.
    std::unique_ptr<ImageLoaderService> m_loader;
    std::unique_ptr<QQmlEngine> m_engine;
    // Copied into each answer when its request arrives. Changing it affects later requests only;
    // an answer already held needs `releaseHeld`.
    bool m_hold = false;

    // Replaces the loader but keeps the cache directory, so a second call gives empty memory over
    // the files already written. The old loader is destroyed here, so views using it should be
    // gone before.
    void makeLoader(int maxActive = 5) {
        m_loader = std::make_unique<ImageLoaderService>(ImageLoaderService::Options{
            .network = m_network.get(),
            .diskCacheDir = m_tmp->path() + QStringLiteral("/kavro_img_cache"),
            .maxActiveDownloads = maxActive});
    }

    QString url(const QString& path) const { return m_server->baseUrl() + path; }

    // A view with the test's loader; `extra` is added to the QML object's body.
    QQuickItem* createView(const QString& url, int memCacheWidth = 100, int memCacheHeight = 0,
                           const QString& extra = {}) {
        // The component may go at the end of this function: the created object lives on without
        // it. It has no parent, so the caller owns it and keeps it in a unique_ptr.
        QQmlComponent component(m_engine.get());
        component.setData(QStringLiteral("import QtQuick\nimport Kavro\nKavroNetworkImage { width: 100; height: 150\n%1\n}")
                              .arg(extra)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/test/View.qml")));
        if (!component.isReady()) {
            qWarning() << component.errors();
            return nullptr;
        }
        // Initial properties are set before creation completes, so the view has its loader and url
        // from the start and a memory hit can show at once.
        QObject* object = component.createWithInitialProperties(
            {{QStringLiteral("loader"), QVariant::fromValue(m_loader.get())},
             {QStringLiteral("url"), url},
             {QStringLiteral("memCacheWidth"), memCacheWidth},
             {QStringLiteral("memCacheHeight"), memCacheHeight}});
        if (!object)
            qWarning() << component.errors();
        return qobject_cast<QQuickItem*>(object);
    }

    // A loader with one download slot, taken by a picture whose answer the server holds until
    // `releaseHeld`; null when the request never arrived.
    std::unique_ptr<QQuickItem> takeTheOnlySlot() {
        // Comes first because it destroys the previous loader, which no view may still be using.
        makeLoader(1);
        m_hold = true;
        std::unique_ptr<QQuickItem> blocker(createView(url(QStringLiteral("/p/blocker.png"))));
        // Waiting for the arrival proves that the slot is taken and that the handler has read
        // `m_hold` while it was true. Callers can then clear the flag without letting this answer
        // go.
        if (!m_server->waitForRequests(1))
            blocker.reset();
        return blocker;
    }

    // The key is the url plus the state: `_loading` for the placeholder, `_img` for the picture,
    // `_err` for the error view. One comparison thus checks both the address and what is shown.
    static QString key(QQuickItem* view) { return view->property("contentKey").toString(); }
    static bool pictureShown(QQuickItem* view) { return view->property("pictureShown").toBool(); }
    // Counts one exact path, for tests where the blocker's request is part of the server's total.
    int requestsFor(const QByteArray& path) const {
        int n = 0;
        for (const auto& r : m_server->requests())
            n += r.path() == path ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for each data row.
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_hold = false;
        // Only paths below /p/ get a picture here. /garbage.png has its own reply below, and
        // /missing.png has none, which gives the 404 row.
        m_server->setHandler([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
            if (!r.path().startsWith("/p/"))
                return std::nullopt;
            ScriptedResponse response;
            response.contentType = "image/png";
            response.body = r.path().endsWith(".jpg") ? testpictures::encode({600, 900}, Qt::darkCyan, "JPEG")
                                                      : testpictures::encode({600, 900}, Qt::darkMagenta);
            response.hold = m_hold;
            return response;
        });
        // The lambda is called on the spot to build one fixed reply. Its type claims a picture, so
        // the failure has to come from decoding the body.
        m_server->on("GET", "/garbage.png", [] {
            ScriptedResponse r;
            r.body = "<html>not a picture</html>";
            r.contentType = "image/png";
            return r;
        }());
        m_network = std::make_unique<QNetworkAccessManager>();
        makeLoader();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
    }

    void cleanup() {
        // Users go before what they use: the engine, then the loader, then the network it points
        // to, then the server, and last the directory the loader writes to. The views are locals
        // of the test functions and are already gone.
        m_engine.reset();
        m_loader.reset();
        m_network.reset();
        m_server.reset();
        m_tmp.reset();
    }

    void memoryHitIsThereOnTheFirstFrame() {
        const QString u = url(QStringLiteral("/p/hot.png"));
        std::unique_ptr<QQuickItem> first(createView(u));
        QTRY_VERIFY(pictureShown(first.get()));
        // Makes sure that the second view really meets a memory hit.
        QVERIFY(m_loader->memoryContains(u));

        // Created after: the picture is decoded before the constructor returns, no placeholder.
        std::unique_ptr<QQuickItem> second(createView(u));
        QVERIFY(second);
        // No event loop turn lies between creation and these checks, so a picture that came even
        // slightly later would fail them.
        QCOMPARE(key(second.get()), u + QStringLiteral("_img"));
        QCOMPARE(second->property("isLoading").toBool(), false);
        QVERIFY(pictureShown(second.get()));
        QCOMPARE(m_server->requestCount(), 1);
    }

    // Read from disk (off the interface thread, so it comes a moment later): no placeholder
    // in between and no fade, as for a memory hit.
    void diskHitShowsNoPlaceholder() {
        const QString u = url(QStringLiteral("/p/on-disk.png"));
        {
            std::unique_ptr<QQuickItem> first(createView(u));
            QTRY_VERIFY(pictureShown(first.get()));
        }
        // Without this wait the new loader could miss the file and download again, making the
        // request count 2.
        QTRY_COMPARE(m_loader->pendingDiskWrites(), 0);
        makeLoader();  // a new process: empty memory, the file on disk

        // Logs every key the view passes through, each followed by a space. A placeholder shown
        // for a moment would leave a `_loading` entry that the final key alone would not reveal.
        std::unique_ptr<QQuickItem> view(
            createView(u, 100, 0, QStringLiteral("property string keys\nonContentKeyChanged: keys += contentKey + ' '")));
        QTRY_VERIFY(pictureShown(view.get()));
        QCOMPARE(view->property("keys").toString(), u + QStringLiteral("_img "));
        QCOMPARE(key(view.get()), u + QStringLiteral("_img"));
        QVERIFY(!view->property("fading").toBool());
        QCOMPARE(m_server->requestCount(), 1);
    }

    void missShowsPlaceholderThenPicture() {
        const QString u = url(QStringLiteral("/p/cold.png"));
        std::unique_ptr<QQuickItem> view(createView(u));
        QCOMPARE(key(view.get()), u + QStringLiteral("_loading"));
        QVERIFY(view->property("isLoading").toBool());
        // The key may change before the picture is shown, so each gets its own wait.
        QTRY_COMPARE(key(view.get()), u + QStringLiteral("_img"));
        QTRY_VERIFY(pictureShown(view.get()));
        QCOMPARE(view->property("isLoading").toBool(), false);
    }

    // The pictures are 600 x 900. The smaller of the asked size and what the box shows wins.
    void decodesAtTheRequestedSize_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("memCacheWidth");
        QTest::addColumn<int>("memCacheHeight");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        // Larger than the picture both ways, so in the rows using it the box never sets the limit.
        const QSize large(1000, 1500);
        QTest::newRow("png, width only") << "/p/a.png" << 100 << 0 << large << QSize(100, 150);
        QTest::newRow("jpeg, width only") << "/p/a.jpg" << 120 << 0 << large << QSize(120, 180);
        // Covering takes the larger scale: 200/600 beats 200/900, so the picture becomes 200 x 300
        // and its height runs past the asked 200.
        QTest::newRow("width and height, cover") << "/p/b.png" << 200 << 200 << large << QSize(200, 300);
        QTest::newRow("larger than the picture") << "/p/c.png" << 2000 << 0 << large << QSize(600, 900);
        // Scales for the box are 166/600 = 0.277 and 263/900 = 0.292. The height wins, and 600 *
        // 263 / 900 = 175.3 gives a width of 175, well below the asked 360 x 540.
        QTest::newRow("box smaller than asked") << "/p/d.png" << 360 << 540 << QSize(166, 263) << QSize(175, 263);
        QTest::newRow("wide box covers with height") << "/p/e.jpg" << 1920 << 0 << QSize(400, 100) << QSize(400, 600);
        // Here 600/900 beats 100/600, so the height decides and the width becomes 400, four times
        // that of the box.
        QTest::newRow("tall box covers with width") << "/p/f.png" << 1920 << 0 << QSize(100, 600) << QSize(400, 600);
    }

    void decodesAtTheRequestedSize() {
        QFETCH(QString, path);
        QFETCH(int, memCacheWidth);
        QFETCH(int, memCacheHeight);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        std::unique_ptr<QQuickItem> view(createView(url(path), memCacheWidth, memCacheHeight));
        view->setSize(box);  // before the picture arrives from the network
        QTRY_VERIFY(pictureShown(view.get()));
        QCOMPARE(view->property("decodedSize").toSizeF().toSize(), decoded);
    }

    // A box that grows well past its picture (a wider window) decodes it again from the bytes at
    // hand, with no new request and no fade; shrinking keeps the picture.
    void aGrownBoxDecodesAgain() {
        const QString u = url(QStringLiteral("/p/grow.png"));
        std::unique_ptr<QQuickItem> view(createView(u, 360, 540));
        QTRY_VERIFY(pictureShown(view.get()));
        // The first fade must be over, or the check after the resize could not tell it from a new
        // one.
        QTRY_VERIFY(!view->property("fading").toBool());  // the fade from the placeholder
        QCOMPARE(view->property("decodedSize").toSizeF().toSize(), QSize(100, 150));
        const QString shownKey = key(view.get());

        view->setSize(QSizeF(104, 156));  // within a tenth: kept
        QCOMPARE(view->property("decodedSize").toSizeF().toSize(), QSize(100, 150));
        // Three times the decoded width, so a new decode is due. It may finish later, hence the
        // wait.
        view->setSize(QSizeF(300, 450));
        QTRY_COMPARE(view->property("decodedSize").toSizeF().toSize(), QSize(300, 450));
        QVERIFY(!view->property("fading").toBool());
        view->setSize(QSizeF(600, 900));  // past what was asked for: the asked size is the limit
        QTRY_COMPARE(view->property("decodedSize").toSizeF().toSize(), QSize(360, 540));
        view->setSize(QSizeF(50, 75));
        QCOMPARE(view->property("decodedSize").toSizeF().toSize(), QSize(360, 540));
        QCOMPARE(key(view.get()), shownKey);
        QCOMPARE(m_server->requestCount(), 1);
    }

    void noPictureShowsTheErrorView_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("requests");
        // With no url the expected key is just `_err`, and the server must see nothing.
        QTest::newRow("empty url") << QString() << 0;
        QTest::newRow("404") << "/missing.png" << 1;
        QTest::newRow("not a picture") << "/garbage.png" << 1;
    }

    void noPictureShowsTheErrorView() {
        QFETCH(QString, path);
        QFETCH(int, requests);
        // An empty path must stay an empty url; passed through `url` it would become the server's
        // base address.
        const QString u = path.isEmpty() ? QString() : url(path);
        std::unique_ptr<QQuickItem> view(createView(u));
        QTRY_COMPARE(key(view.get()), u + QStringLiteral("_err"));
        QCOMPARE(view->property("isLoading").toBool(), false);
        QVERIFY(!pictureShown(view.get()));
        QCOMPARE(m_server->requestCount(), requests);
    }

    void customPlaceholderAndErrorView() {
        const QString extra = QStringLiteral(
            "placeholder: Component { Rectangle { objectName: 'myPlaceholder'; color: 'red' } }\n"
            "errorView: Component { Rectangle { objectName: 'myError'; color: 'blue' } }");
        // Keeps the first view on its placeholder. The second has no url and needs no answer to
        // reach its error view.
        m_hold = true;
        std::unique_ptr<QQuickItem> view(createView(url(QStringLiteral("/p/x.png")), 100, 0, extra));
        QVERIFY(view->findChild<QQuickItem*>(QStringLiteral("myPlaceholder")));
        std::unique_ptr<QQuickItem> broken(createView(QString(), 100, 0, extra));
        QVERIFY(broken->findChild<QQuickItem*>(QStringLiteral("myError")));
        QVERIFY(!broken->findChild<QQuickItem*>(QStringLiteral("myPlaceholder")));
    }

    void viewsOnOneUrlShareOneDownload() {
        const QString u = url(QStringLiteral("/p/shared.png"));
        std::unique_ptr<QQuickItem> a(createView(u));
        // Created before the event loop can deliver an answer, so the second view joins a download
        // under way instead of finding a finished picture in memory.
        std::unique_ptr<QQuickItem> b(createView(u));
        QTRY_VERIFY(pictureShown(a.get()) && pictureShown(b.get()));
        QCOMPARE(m_server->requestCount(), 1);
    }

    void removedOrRetargetedViewWithdrawsItsQueuedRequest_data() {
        QTest::addColumn<bool>("remove");
        QTest::newRow("view removed") << true;
        QTest::newRow("url changed") << false;
    }

    void removedOrRetargetedViewWithdrawsItsQueuedRequest() {
        QFETCH(bool, remove);
        std::unique_ptr<QQuickItem> blocker = takeTheOnlySlot();
        QVERIFY(blocker);
        std::unique_ptr<QQuickItem> view(createView(url(QStringLiteral("/p/queued.png"))));
        QCOMPARE(m_loader->queuedCount(), 1);

        if (remove)
            view.reset();
        else
            view->setProperty("url", url(QStringLiteral("/p/next.png")));

        // Must precede the release: the freed slot starts the next request, whose answer would
        // otherwise be held too.
        m_hold = false;
        QVERIFY(m_server->releaseHeld());
        QTRY_VERIFY(pictureShown(blocker.get()));
        if (!remove) {
            QTRY_VERIFY(pictureShown(view.get()));
            QCOMPARE(key(view.get()), url(QStringLiteral("/p/next.png")) + QStringLiteral("_img"));
        }
        // Counting waits until the loader has drained, so a withdrawn request that was still sent
        // would show up.
        QTRY_COMPARE(m_loader->activeDownloads(), 0);
        QCOMPARE(m_loader->queuedCount(), 0);
        QCOMPARE(requestsFor("/p/queued.png"), 0);
    }

    // One of two views waiting on the same queued picture goes away: the other still gets it.
    void remainingViewStillGetsItsPicture() {
        std::unique_ptr<QQuickItem> blocker = takeTheOnlySlot();
        QVERIFY(blocker);
        const QString u = url(QStringLiteral("/p/wanted.png"));
        // The view that leaves is the one that asked first, so the shared request must not depend
        // on its first requester.
        std::unique_ptr<QQuickItem> leaving(createView(u));
        std::unique_ptr<QQuickItem> staying(createView(u));
        leaving.reset();

        m_hold = false;
        QVERIFY(m_server->releaseHeld());
        QTRY_VERIFY(pictureShown(staying.get()));
        QCOMPARE(requestsFor("/p/wanted.png"), 1);
    }

    // A view out of sight (`held`) waits behind the ones in sight: not even queued while the
    // loader is busy, asked for once it is idle or at once when the view comes into sight; a
    // view that goes out of sight while queued steps back, whatever the newest-first order says.
    void heldViewsWaitBehindTheOnesInSight_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("held from the start") << QStringLiteral("start");
        QTest::newRow("held while queued") << QStringLiteral("queued");
        QTest::newRow("in sight again before the loader is idle") << QStringLiteral("released");
    }

    void heldViewsWaitBehindTheOnesInSight() {
        QFETCH(QString, how);
        std::unique_ptr<QQuickItem> blocker = takeTheOnlySlot();
        QVERIFY(blocker);
        std::unique_ptr<QQuickItem> seen(createView(url(QStringLiteral("/p/seen.png"))));
        // Created after `seen`, so plain newest-first order would load it first. Coming last in
        // the first two rows is therefore the effect of `held`.
        std::unique_ptr<QQuickItem> held(createView(url(QStringLiteral("/p/held.png")), 100, 0,
                                                    how == u"start" ? QStringLiteral("held: true") : QString()));
        if (how != u"start")
            held->setProperty("held", true);
        QCOMPARE(key(held.get()), url(QStringLiteral("/p/held.png")) + QStringLiteral("_loading"));
        if (how == u"released")
            held->setProperty("held", false);

        m_hold = false;
        QVERIFY(m_server->releaseHeld());
        QTRY_VERIFY(pictureShown(seen.get()) && pictureShown(held.get()));
        // With a single slot, requests reach the server one at a time, so their arrival order is
        // the order in which the loader chose them.
        QList<QByteArray> order;
        for (const auto& r : m_server->requests())
            order << r.path();
        // Released: newest first again, so before the view that was in sight all along.
        QCOMPARE(order, how == u"released" ? (QList<QByteArray>{"/p/blocker.png", "/p/held.png", "/p/seen.png"})
                                           : (QList<QByteArray>{"/p/blocker.png", "/p/seen.png", "/p/held.png"}));
    }

    void heldViewTakesWhatIsAtHand() {
        const QString hot = url(QStringLiteral("/p/hot.png"));
        std::unique_ptr<QQuickItem> first(createView(hot));
        QTRY_VERIFY(pictureShown(first.get()));
        // In memory: shown on the first frame, held or not.
        std::unique_ptr<QQuickItem> again(createView(hot, 100, 0, QStringLiteral("held: true")));
        // Checked before the event loop runs, so the picture cannot have come by way of a later
        // request.
        QCOMPARE(key(again.get()), hot + QStringLiteral("_img"));
        // Nothing else to load: asked for at once (on the next turn of the event loop).
        std::unique_ptr<QQuickItem> alone(createView(url(QStringLiteral("/p/alone.png")), 100, 0,
                                                     QStringLiteral("held: true")));
        QTRY_VERIFY(pictureShown(alone.get()));
        QCOMPARE(requestsFor("/p/alone.png"), 1);
    }

    void sameUrlAgainChangesNothing() {
        const QString u = url(QStringLiteral("/p/same.png"));
        std::unique_ptr<QQuickItem> view(createView(u));
        QTRY_VERIFY(pictureShown(view.get()));
        view->setProperty("url", u);
        // Checked at once, as a reload would show up here as a `_loading` key.
        QCOMPARE(key(view.get()), u + QStringLiteral("_img"));
        QVERIFY(pictureShown(view.get()));
    }

    void changingUrlCrossFadesAndReleasesTheOldPicture() {
        // The count is static and shared by all views in the process, so the test measures
        // differences from its starting value.
        const int baseline = kavro::NetworkImageProvider::registeredCount();
        const QString first = url(QStringLiteral("/p/one.png"));
        const QString second = url(QStringLiteral("/p/two.png"));
        std::unique_ptr<QQuickItem> view(createView(first, 100, 0, QStringLiteral("fadeDuration: 60")));
        QTRY_VERIFY(pictureShown(view.get()));
        QCOMPARE(kavro::NetworkImageProvider::registeredCount(), baseline + 1);
        view->setProperty("url", second);
        QCOMPARE(key(view.get()), second + QStringLiteral("_loading"));
        // Relies on `pictureShown` being false while the second picture loads; if the old one
        // still counted, the wait would end early and the next check would find the `_loading`
        // key.
        QTRY_VERIFY(pictureShown(view.get()));
        QCOMPARE(key(view.get()), second + QStringLiteral("_img"));
        // After the fade only the shown picture is held.
        QTRY_COMPARE(kavro::NetworkImageProvider::registeredCount(), baseline + 1);
        view.reset();
        // No wait here: destroying the view must release its picture immediately.
        QCOMPARE(kavro::NetworkImageProvider::registeredCount(), baseline);
    }
};

KAVRO_TEST_MAIN(TestNetworkImage)
#include "tst_networkimage.moc"
