// The picture loader against a scripted loopback server: download slots and order, shared
// downloads, the memory and disk caches, failures, and withdrawing requests.
#include "TestMain.h"

#include "ScriptedHttpServer.h"
#include "StdoutCapture.h"
#include "TestPictures.h"
#include "data/services/ImageLoaderService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <memory>
#include <sys/stat.h>

using kavro::ImageLoaderService;

namespace {

// What one loadImage() call came to. `done` is kept apart from `bytes` because a failed or
// cancelled load ends with null bytes too: only the flag tells "ended without a picture" from
// "still running".
struct Outcome {
    bool done = false;
    QByteArray bytes;
};

// Serves /p/<name> with a picture made from the name; `hold` parks every answer.
struct PictureServer {
    // The handler set in the constructor captures `this`, so a PictureServer must stay at one
    // address while its server runs; the fixture holds it by unique_ptr.
    ScriptedHttpServer server;
    bool hold = false;

    PictureServer() {
        server.setHandler([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
            // Paths outside /p/ are not answered here; the failure test registers /broken.png with
            // on() instead.
            if (!r.path().startsWith("/p/"))
                return std::nullopt;
            ScriptedResponse response;
            response.body = bytesFor(r.path());
            response.contentType = "image/png";
            // Read anew for each request: setting `hold` affects the requests that arrive
            // afterwards, while answers already parked wait for releaseHeld().
            response.hold = hold;
            return response;
        });
    }
    // "/p/large-…" pictures carry 300 KB more, enough to arrive in many reads.
    static QByteArray bytesFor(const QByteArray& path) {
        // 300 * 1024 = 307200 extra bytes, for the names that start with "large-" only.
        const QByteArray padding = path.startsWith("/p/large-") ? QByteArray(300 * 1024, 'x') : QByteArray();
        // The colour index is 0 to 96, so two paths can get the same colour. The path appended
        // after the picture keeps the bytes of different paths different, which lets a test notice
        // a picture delivered for the wrong URL.
        return testpictures::encode({8, 12}, testpictures::colorFor(int(qHash(path) % 97))) + path + padding;
    }
    QString url(const QString& name) const { return server.baseUrl() + QStringLiteral("/p/") + name; }
    int requestsFor(const QString& url) const {
        // Only the path is compared; host, port and query of `url` play no part in the count.
        const QByteArray path = QUrl(url).path().toUtf8();
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path() == path ? 1 : 0;
        return n;
    }
};

}  // namespace

// Each test builds its loaders as locals on top of the fixture's folder, server and network
// manager, so a loader is gone before cleanup() takes away what it uses. Tests follow one pattern:
// start() or load() a URL, steer the server with `hold` and releaseHeld(), then check the outcome,
// the loader's counters and the number of requests the server saw.
class TestImageLoaderService : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<PictureServer> m_pictures;
    std::unique_ptr<QNetworkAccessManager> m_network;

    QString cacheDir() const { return m_tmp->path() + QStringLiteral("/kavro_img_cache"); }

    // `network` is always replaced by the fixture's manager, while a disk folder given by the test
    // is kept. Two loaders made without a folder share cacheDir() but not their memory, which is
    // how the tests imitate a restart of the program.
    std::unique_ptr<ImageLoaderService> makeLoader(ImageLoaderService::Options options = {}) {
        options.network = m_network.get();
        if (options.diskCacheDir.isEmpty())
            options.diskCacheDir = cacheDir();
        return std::make_unique<ImageLoaderService>(options);
    }

    // Begins a load and returns without waiting. The outcome is shared with the completion
    // callback, so it stays valid whichever side lets go first. `cancel` and `cancelOffered` are
    // written through plain pointers when the loader offers its cancel action, so they must still
    // exist at that moment.
    std::shared_ptr<Outcome> start(ImageLoaderService& loader, const QString& url,
                                   ImageLoaderService::CancelAction* cancel = nullptr, bool* cancelOffered = nullptr) {
        auto outcome = std::make_shared<Outcome>();
        // The loader hands over its cancel action through the first lambda; the second one, bound
        // to the lifetime of `this`, receives the result when the coroutine ends.
        QCoro::connect(loader.loadImage(url,
                                        [cancel, cancelOffered](ImageLoaderService::CancelAction action) {
                                            if (cancel)
                                                *cancel = std::move(action);
                                            if (cancelOffered)
                                                *cancelOffered = true;
                                        }),
                       this, [outcome](QByteArray bytes) {
                           outcome->done = true;
                           outcome->bytes = std::move(bytes);
                       });
        return outcome;
    }

    // Runs the event loop until the load ends, for at most 10 seconds. A load that is still
    // running then gives empty bytes plus a warning, so the caller's own check on the bytes fails.
    QByteArray load(ImageLoaderService& loader, const QString& url) {
        auto outcome = start(loader, url);
        if (!QTest::qWaitFor([&] { return outcome->done; }, 10000))
            qWarning() << "load did not finish:" << url;
        return outcome->bytes;
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so every case starts with an empty folder,
    // a request count of 0 and `hold` off.
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_pictures = std::make_unique<PictureServer>();
        QVERIFY(m_pictures->server.listen());
        m_network = std::make_unique<QNetworkAccessManager>();
    }

    void cleanup() {
        // The manager goes first, so that no connection of its own is left when the server closes;
        // the folder goes last.
        m_network.reset();
        m_pictures.reset();
        m_tmp.reset();
    }

    void fiveDownloadsAtOnceThenNewestFirst() {
        auto loader = makeLoader();
        QSignalSpy idle(loader.get(), &ImageLoaderService::idle);
        // Set before the first start(), so that no answer comes back and frees a slot while the
        // ten requests are being placed.
        m_pictures->hold = true;
        QList<std::shared_ptr<Outcome>> outcomes;
        for (int i = 0; i < 10; ++i)
            outcomes << start(*loader, m_pictures->url(QStringLiteral("%1.png").arg(i)));

        // With default options five of the ten requests take a slot at once and the other five
        // wait.
        QCOMPARE(loader->activeDownloads(), 5);
        QCOMPARE(loader->queuedCount(), 5);
        QVERIFY(m_pictures->server.waitForRequests(5));
        // Compared as a set: the five downloads run side by side, so their order of arrival at the
        // server is not fixed.
        QSet<QByteArray> first;
        for (const auto& r : m_pictures->server.requests())
            first << r.path();
        QCOMPARE(first, (QSet<QByteArray>{"/p/0.png", "/p/1.png", "/p/2.png", "/p/3.png", "/p/4.png"}));

        // Each freed slot goes to the newest request still waiting.
        for (int expected = 9, seen = 5; expected >= 5; --expected, ++seen) {
            // One parked answer is let go per round. In the first round (expected 9, seen 5)
            // request number 6, at index 5, must be for 9.png; in the last (expected 5, seen 9)
            // index 9 must be for 5.png.
            QVERIFY(m_pictures->server.releaseHeld());
            QVERIFY(m_pictures->server.waitForRequests(seen + 1));
            QCOMPARE(m_pictures->server.requests().at(seen).path(), QStringLiteral("/p/%1.png").arg(expected).toUtf8());
            // Waits until the new request is parked as well, so the next round again starts with
            // five held answers and a full set of slots.
            QTRY_COMPARE(m_pictures->server.heldCount(), 5);
            QCOMPARE(loader->activeDownloads(), 5);
            QVERIFY(!loader->isIdle());
        }
        // The queue is empty by now, but five downloads still run: an empty queue alone must not
        // count as idle.
        QCOMPARE(idle.count(), 0);
        // Lets the five remaining answers go; releaseHeld() returns false once none is parked.
        while (m_pictures->server.releaseHeld()) {}
        QTRY_VERIFY(std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o->done; }));
        // Once, when the last download ended.
        QTRY_COMPARE(idle.count(), 1);
        QVERIFY(loader->isIdle());
        for (int i = 0; i < 10; ++i)
            QCOMPARE(outcomes[i]->bytes, PictureServer::bytesFor(QStringLiteral("/p/%1.png").arg(i).toUtf8()));
        // One request per picture: none was sent twice while the slots changed hands.
        QCOMPARE(m_pictures->server.requestCount(), 10);
        QCOMPARE(loader->activeDownloads(), 0);
    }

    void requestsForOneUrlShareOneDownload() {
        auto loader = makeLoader();
        m_pictures->hold = true;
        // Both requests are placed while the answer is held, so the second one has to join a
        // download under way and cannot be served from a cache.
        const QString url = m_pictures->url(QStringLiteral("shared.png"));
        auto a = start(*loader, url);
        auto b = start(*loader, url);
        QVERIFY(m_pictures->server.waitForRequests(1));
        QVERIFY(m_pictures->server.releaseHeld());
        QTRY_VERIFY(a->done && b->done);
        QCOMPARE(a->bytes, PictureServer::bytesFor("/p/shared.png"));
        QCOMPARE(b->bytes, a->bytes);
        QCOMPARE(m_pictures->server.requestCount(), 1);
        // Later requests are answered from memory.
        QCOMPARE(loader->getFromMemory(url), a->bytes);
        // The full loadImage() path has to find the picture in memory too; the unchanged request
        // count below shows it.
        QCOMPARE(load(*loader, url), a->bytes);
        QCOMPARE(m_pictures->server.requestCount(), 1);
    }

    void requestCarriesOnlyTheTwoPictureHeaders() {
        auto loader = makeLoader();
        QVERIFY(!load(*loader, m_pictures->url(QStringLiteral("h.png"))).isEmpty());
        const RecordedRequest& r = m_pictures->server.requests().at(0);
        QCOMPARE(r.method, QByteArray("GET"));
        // Both values are compared byte for byte, so a change to either header in the loader has
        // to be made here as well.
        QCOMPARE(r.header("Accept"), QByteArray("image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8"));
        QCOMPARE(r.header("User-Agent"), QByteArray("KAVRO-App/1.0"));
        QVERIFY(!r.hasHeader("X-API-Token"));
        QVERIFY(!r.hasHeader("Authorization"));
        QVERIFY(!r.hasHeader("Cookie"));
    }

    void leastRecentlyUsedLeavesMemoryAfter160() {
        // The disk cache is off here so every miss shows up as a request.
        auto loader = makeLoader({.diskCacheDir = m_tmp->path() + QStringLiteral("/file")});
        // The path given as cache folder becomes an ordinary file. It has to be there before the
        // first load, which is when the loader prepares its folder.
        QFile blocker(m_tmp->path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Swallows the message the loader prints when it finds its cache folder unusable.
        StdoutCapture quiet;

        // 161 URLs, one more than memory holds: 0 to 159 fill it and 160 forces the first
        // eviction.
        QStringList urls;
        for (int i = 0; i < 161; ++i)
            urls << m_pictures->url(QStringLiteral("m%1.png").arg(i));
        for (int i = 0; i < 160; ++i)
            QVERIFY(!load(*loader, urls[i]).isEmpty());
        QCOMPARE(loader->memoryCacheCount(), 160);

        // Reading counts as use, so the order from oldest to newest becomes 1, 2, ... 159, 0.
        // Loading number 160 then pushes out number 1 instead of number 0.
        QVERIFY(!loader->getFromMemory(urls[0]).isEmpty());  // read just before: stays
        QVERIFY(!load(*loader, urls[160]).isEmpty());
        QCOMPARE(loader->memoryCacheCount(), 160);
        QVERIFY(loader->memoryContains(urls[0]));
        QVERIFY(!loader->memoryContains(urls[1]));  // the least recently used one left
        QVERIFY(loader->memoryContains(urls[160]));
        // memoryCacheUrls() lists the most recently used picture last.
        QCOMPARE(loader->memoryCacheUrls().constLast(), urls[160]);

        // The evicted picture comes from the network again.
        const int before = m_pictures->server.requestCount();
        // Bringing number 1 back into the full cache evicts the next oldest, number 2, as the last
        // check confirms.
        QVERIFY(!load(*loader, urls[1]).isEmpty());
        QCOMPARE(m_pictures->server.requestCount(), before + 1);
        QVERIFY(!loader->memoryContains(urls[2]));
    }

    void fileNames_data() {
        QTest::addColumn<QString>("url");
        // An empty fileName means that no exact name is expected: fileNames() then checks the
        // shape of the name and takes the extension from the row's tag.
        QTest::addColumn<QString>("fileName");
        // Standard 64-bit FNV-1a vectors: "a" and "foobar".
        QTest::newRow("fnv a") << "a" << "kavro_af63dc4c8601ec8c.img";
        QTest::newRow("fnv foobar") << "foobar" << "kavro_85944171f73967e8.img";
        QTest::newRow("empty") << "" << "kavro_cbf29ce484222325.img";
        const QString base = QStringLiteral("http://h/p/poster");
        QTest::newRow("JPEG capitals") << base + ".JPEG" << QString();
        QTest::newRow("jpg") << base + ".jpg" << QString();
        QTest::newRow("png then query") << base + ".png?w=300&h=450" << QString();
        QTest::newRow("webp then fragment") << base + ".webp#x" << QString();
        // Only jpg, png and webp keep an extension of their own; other endings, and none at all,
        // become .img.
        QTest::newRow("gif") << base + ".gif" << QString();
        QTest::newRow("no extension") << base << QString();
        // The extension is looked for in the path alone, so neither this query nor the host in the
        // next row counts.
        QTest::newRow("extension only in query") << base + "?f=a.jpg" << QString();
        QTest::newRow("extension only in host") << "http://cdn.png/" << QString();
        // Only the last suffix counts: ".bak" is not a known one, so the ".png" before it does not
        // help.
        QTest::newRow("png.bak") << base + ".png.bak" << QString();
    }

    void fileNames() {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        const QString name = ImageLoaderService::_urlToFilename(url);
        if (!fileName.isEmpty()) {
            QCOMPARE(name, fileName);
            return;
        }
        // Hash part: lower-case hex without leading zeros; same URL, same name.
        static const QRegularExpression shape(QStringLiteral("^kavro_[1-9a-f][0-9a-f]{0,15}\\.(jpg|png|webp|img)$"));
        QVERIFY2(shape.match(name).hasMatch(), qPrintable(name));
        QCOMPARE(ImageLoaderService::_urlToFilename(url), name);
        // The expected extension hangs on how the tag begins, so renaming a row in
        // fileNames_data() can change what is expected of it. Tags that match none of the prefixes
        // expect .img.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString expectedExt = tag.startsWith(u"JPEG") || tag == u"jpg" ? ".jpg"
                                    : tag.startsWith(u"png then") ? ".png"
                                    : tag.startsWith(u"webp") ? ".webp"
                                                              : ".img";
        QVERIFY2(name.endsWith(expectedExt), qPrintable(name));
    }

    void downloadedPictureIsKeptOnDisk() {
        auto loader = makeLoader();
        const QString url = m_pictures->url(QStringLiteral("disk.JPEG"));
        const QByteArray bytes = load(*loader, url);
        QVERIFY(!bytes.isEmpty());
        // The file is written off the interface thread, after the picture was handed out.
        QTRY_COMPARE(loader->pendingDiskWrites(), 0);

        const QFileInfo folder(cacheDir());
        QVERIFY(folder.isDir());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(cacheDir()).constData(), &st), 0);
        // Only the owner may list, enter or change the folder.
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QFile file(cacheDir() + u'/' + ImageLoaderService::_urlToFilename(url));
        // The URL ends in ".JPEG"; on disk both the capitals and the longer spelling are reduced
        // to ".jpg".
        QVERIFY(file.fileName().endsWith(u".jpg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);

        // A new process (a fresh loader) finds it on disk and sends nothing.
        auto next = makeLoader();
        // The new loader's memory is empty, so with the request count still at 1 the bytes can
        // only have come from the file. Such a hit also fills memory, as checked below.
        QCOMPARE(load(*next, url), bytes);
        QCOMPARE(m_pictures->server.requestCount(), 1);
        QVERIFY(next->memoryContains(url));
    }

    // The memory cache holds up to 160 pictures: each as large as its bytes, not as the buffer
    // the download grew while the body arrived.
    void downloadedPictureIsKeptAtItsOwnSize() {
        auto loader = makeLoader();
        const QString url = m_pictures->url(QStringLiteral("large-one.jpg"));
        const QByteArray bytes = load(*loader, url);
        QCOMPARE(bytes, PictureServer::bytesFor(QUrl(url).path().toUtf8()));
        const QByteArray kept = loader->getFromMemory(url);
        QCOMPARE(kept.size(), bytes.size());
        // size() is the length of the picture and capacity() what the array has allocated. For
        // these 300 KB and more, 64 bytes of slack leave room for rounding but not for a buffer
        // grown in steps.
        QVERIFY2(kept.capacity() <= kept.size() + 64, qPrintable(QStringLiteral("%1 bytes held for %2").arg(kept.capacity()).arg(kept.size())));
    }

    // The folder is listed once; a file that went away after that is fetched again.
    void fileGoneSinceStartIsDownloadedAgain() {
        const QString url = m_pictures->url(QStringLiteral("gone.png"));
        {
            // The inner block ends the first loader, so the second one knows the picture only
            // through the file on disk.
            auto first = makeLoader();
            QVERIFY(!load(*first, url).isEmpty());
            QTRY_COMPARE(first->pendingDiskWrites(), 0);
        }
        auto loader = makeLoader();
        QVERIFY(!load(*loader, m_pictures->url(QStringLiteral("other.png"))).isEmpty());  // lists the folder
        // Removed after the listing, so the loader still believes the file is there and finds out
        // only when it tries to read it.
        QVERIFY(QFile::remove(loader->diskFilePath(url)));
        QCOMPARE(load(*loader, url), PictureServer::bytesFor("/p/gone.png"));
        // Three requests: gone.png, other.png, and gone.png once more. The second download also
        // writes the file again.
        QCOMPARE(m_pictures->server.requestCount(), 3);
        QTRY_COMPARE(loader->pendingDiskWrites(), 0);
        QVERIFY(QFile::exists(loader->diskFilePath(url)));
    }

    // A loader that goes while its files are being written leaves each file whole.
    void closingLoaderFinishesItsFiles() {
        auto loader = makeLoader();
        QStringList urls;
        for (const char* name : {"a.png", "b.jpg", "c.webp"})
            urls << m_pictures->url(QString::fromLatin1(name));
        QList<QByteArray> bytes;
        for (const QString& url : urls)
            bytes << load(*loader, url);
        // pendingDiskWrites() is deliberately not awaited. The files are read straight after the
        // destructor with no event loop in between, so the destructor itself has to finish the
        // writes.
        loader.reset();
        for (int i = 0; i < urls.size(); ++i) {
            QFile file(cacheDir() + u'/' + ImageLoaderService::_urlToFilename(urls[i]));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes[i]);
        }
    }

    void emptyDiskFileIsIgnored() {
        auto loader = makeLoader();
        const QString url = m_pictures->url(QStringLiteral("empty-file.png"));
        QVERIFY(QDir().mkpath(cacheDir()));
        // Put in place before the first load, under the very name the loader will look up. A file
        // of zero bytes counts as a miss, hence the one request.
        QFile file(cacheDir() + u'/' + ImageLoaderService::_urlToFilename(url));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(load(*loader, url), PictureServer::bytesFor("/p/empty-file.png"));
        QCOMPARE(m_pictures->server.requestCount(), 1);
    }

    void failuresGiveNoPictureAndAreRetried_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::newRow("404") << 404 << QByteArray("not here") << false;
        QTest::newRow("500") << 500 << QByteArray("oops") << false;
        // This row and the next have a successful status but no bytes, which counts as a failure
        // just like an error status.
        QTest::newRow("204 no content") << 204 << QByteArray() << false;
        QTest::newRow("200 empty body") << 200 << QByteArray() << false;
        QTest::newRow("time-out") << 200 << QByteArray("late") << true;
    }

    void failuresGiveNoPictureAndAreRetried() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        // Short enough for the silent row to end well within the wait of QTRY_VERIFY; that row
        // finishes only through this limit.
        auto loader = makeLoader({.timeout = std::chrono::milliseconds(300)});
        ScriptedResponse response;
        response.status = status;
        response.body = body;
        response.contentType = "image/png";
        response.neverAnswer = silent;
        m_pictures->server.on("GET", "/broken.png", response);
        const QString url = m_pictures->server.baseUrl() + QStringLiteral("/broken.png");

        auto outcome = start(*loader, url);
        QTRY_VERIFY(outcome->done);
        // Null, not merely empty: the body of a 404 or 500 answer must not be passed on as a
        // picture.
        QVERIFY(outcome->bytes.isNull());
        QCOMPARE(loader->memoryCacheCount(), 0);
        QVERIFY(!QFile::exists(loader->diskFilePath(url)));
        QCOMPARE(loader->activeDownloads(), 0);

        // Failures are not remembered: the next request goes to the network again.
        auto again = start(*loader, url);
        QTRY_VERIFY(again->done);
        QVERIFY(again->bytes.isNull());
        // Exactly one request per call: the loader does not repeat a failed download by itself.
        QCOMPARE(m_pictures->server.requestCount(), 2);
    }

    void unusableUrlsSendNothing_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << QString();
        QTest::newRow("not a url") << QStringLiteral("http://[::1");
        QTest::newRow("no host") << QStringLiteral("http:///p/a.png");
        QTest::newRow("local file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("relative") << QStringLiteral("/p/a.png");
    }

    void unusableUrlsSendNothing() {
        QFETCH(QString, url);
        auto loader = makeLoader();
        bool offered = false;
        auto outcome = start(*loader, url, nullptr, &offered);
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->bytes.isNull());
        QCOMPARE(m_pictures->server.requestCount(), 0);
        QCOMPARE(loader->activeDownloads(), 0);
        QCOMPARE(loader->memoryCacheCount(), 0);
        // Whether a cancel action is offered is checked for the empty URL only; the other rows
        // make no statement about it.
        if (url.isEmpty())
            QVERIFY(!offered);  // nothing to wait for, nothing to cancel
    }

    void unusableCacheFolderLoadsFromNetworkAndMemory_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file in the way") << "file";
        QTest::newRow("a symbolic link to another folder") << "symlink";
        QTest::newRow("parent cannot be created") << "parent";
    }

    void unusableCacheFolderLoadsFromNetworkAndMemory() {
        QFETCH(QString, kind);
        const QString dir = m_tmp->path() + QStringLiteral("/cache");
        const QString planted = m_tmp->path() + QStringLiteral("/planted");
        QString cache = dir;
        if (kind == u"file") {
            QFile f(dir);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == u"symlink") {
            QVERIFY(QDir().mkpath(planted));
            QVERIFY(QFile::link(planted, dir));
        } else {
            // A file stands where a parent folder would have to be, so creating the path below it
            // fails.
            QFile f(m_tmp->path() + QStringLiteral("/notadir"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            cache = f.fileName() + QStringLiteral("/sub/kavro_img_cache");
        }

        auto loader = makeLoader({.diskCacheDir = cache});
        // Capturing starts before the load because the message is printed during the first one. It
        // is restored before the checks so that their own output gets through.
        StdoutCapture out;
        const QString url = m_pictures->url(QStringLiteral("nocache.png"));
        const QByteArray bytes = load(*loader, url);
        out.restore();
        QCOMPARE(bytes, PictureServer::bytesFor("/p/nocache.png"));
        QVERIFY2(out.text().startsWith("[ImageLoaderService] Error al inicializar caché en disco: "), out.text().constData());
        QCOMPARE(out.text().count('\n'), 1);
        // diskCacheDir() has no value once the folder was found unusable.
        QVERIFY(!loader->diskCacheDir());

        // Memory still answers, and nothing went into the planted folder.
        QCOMPARE(load(*loader, url), bytes);
        QCOMPARE(m_pictures->server.requestCount(), 1);
        if (kind == u"symlink")
            QVERIFY(QDir(planted).isEmpty());

        // The failure is not retried and not printed again.
        StdoutCapture second;
        QVERIFY(!load(*loader, m_pictures->url(QStringLiteral("other.png"))).isEmpty());
        second.restore();
        QVERIFY(second.text().isEmpty());
    }

    void openCacheFolderIsClosedToOthers() {
        QVERIFY(QDir().mkpath(cacheDir()));
        // The mode is 0725: everything for the owner, write for the group, read and enter for
        // others. The loader has to narrow this to 0700 and still use the folder, not reject it.
        QVERIFY(QFile::setPermissions(cacheDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther | QFile::WriteGroup));
        auto loader = makeLoader();
        QVERIFY(!load(*loader, m_pictures->url(QStringLiteral("perm.png"))).isEmpty());
        QCOMPARE(loader->diskCacheDir(), std::optional<QString>(cacheDir()));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(cacheDir()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }

    void defaultFolderIsInTheTemporaryDirectory() {
        const QByteArray saved = qgetenv("TMPDIR");
        // The variable belongs to the whole process, so its old state is put back below for the
        // tests that follow.
        qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
        const QString expected = m_tmp->path() + QStringLiteral("/kavro_img_cache");
        QCOMPARE(ImageLoaderService::defaultDiskCacheDir(), expected);
        // Built without makeLoader(), which would fill in a folder and so bypass the default.
        ImageLoaderService loader(ImageLoaderService::Options{.network = m_network.get()});
        QVERIFY(!load(loader, m_pictures->url(QStringLiteral("default.png"))).isEmpty());
        // The write has to end while TMPDIR still names the test's folder.
        QTRY_COMPARE(loader.pendingDiskWrites(), 0);
        if (saved.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved);
        QCOMPARE(loader.diskCacheDir(), std::optional<QString>(expected));
        QVERIFY(QFile::exists(loader.diskFilePath(m_pictures->url(QStringLiteral("default.png")))));
    }

    // A cancel withdraws only the request that made it; the download is dropped once nobody
    // waits for it.
    void cancellingQueuedRequests_data() {
        QTest::addColumn<bool>("hasSecond");
        QTest::addColumn<bool>("firstCancels");
        QTest::addColumn<bool>("secondCancels");
        QTest::newRow("only waiter cancels") << false << true << false;
        QTest::newRow("first cancels, second still shown") << true << true << false;
        QTest::newRow("second cancels, first still shown") << true << false << true;
        QTest::newRow("both cancel") << true << true << true;
    }

    void cancellingQueuedRequests() {
        QFETCH(bool, hasSecond);
        QFETCH(bool, firstCancels);
        QFETCH(bool, secondCancels);
        // With a single slot, the blocker's held answer decides exactly when the queue moves on.
        auto loader = makeLoader({.maxActiveDownloads = 1});
        m_pictures->hold = true;

        // Occupy the only slot so the next URL waits in the queue.
        auto blocker = start(*loader, m_pictures->url(QStringLiteral("blocker.png")));
        QVERIFY(m_pictures->server.waitForRequests(1));

        const QString url = m_pictures->url(QStringLiteral("queued.png"));
        ImageLoaderService::CancelAction cancelFirst, cancelSecond;
        auto first = start(*loader, url, &cancelFirst);
        std::shared_ptr<Outcome> second;
        if (hasSecond)
            second = start(*loader, url, &cancelSecond);
        // The queue counts downloads, not waiters: two requests for one URL are still one entry.
        QCOMPARE(loader->queuedCount(), 1);
        // The cancel action is there as soon as start() returns; no event loop has run since.
        QVERIFY(cancelFirst);
        QVERIFY(!hasSecond || cancelSecond);

        if (firstCancels)
            cancelFirst();
        if (secondCancels)
            cancelSecond();
        // Cancelling ends that waiter's load inside the call itself, with null bytes, so no
        // waiting is needed here.
        if (firstCancels)
            QVERIFY(first->done && first->bytes.isNull());
        if (secondCancels)
            QVERIFY(second->done && second->bytes.isNull());

        QVERIFY(m_pictures->server.releaseHeld());
        QTRY_VERIFY(blocker->done);
        // True for the two rows where one of two waiters cancels. It is false when the only waiter
        // or both of them cancel, and then the download must not happen at all.
        const bool someoneWaits = !firstCancels || (hasSecond && !secondCancels);
        if (someoneWaits) {
            QVERIFY(m_pictures->server.waitForRequests(2));
            QVERIFY(m_pictures->server.releaseHeld());
            // The waiter left over: the second one if the first cancelled, otherwise the first.
            const auto waiting = firstCancels ? second : first;
            QTRY_VERIFY(waiting->done);
            QCOMPARE(waiting->bytes, PictureServer::bytesFor("/p/queued.png"));
            QCOMPARE(m_pictures->requestsFor(url), 1);
        } else {
            // The dropped task frees its place: a new URL starts right away, the cancelled never.
            auto later = start(*loader, m_pictures->url(QStringLiteral("later.png")));
            QVERIFY(m_pictures->server.waitForRequests(2));
            // Index 0 is the blocker. Had the cancelled download kept its place in the queue, its
            // request could have turned up here.
            QCOMPARE(m_pictures->server.requests().at(1).path(), QByteArray("/p/later.png"));
            QVERIFY(m_pictures->server.releaseHeld());
            QTRY_VERIFY(later->done);
            QCOMPARE(m_pictures->requestsFor(url), 0);
            QCOMPARE(loader->queuedCount(), 0);
        }
        // A cancel that comes late changes nothing.
        cancelFirst();
        if (cancelSecond)
            cancelSecond();
        QCOMPARE(loader->activeDownloads(), 0);
    }

    void requestAfterEveryoneCancelledStartsAFreshDownload() {
        auto loader = makeLoader({.maxActiveDownloads = 1});
        m_pictures->hold = true;
        auto blocker = start(*loader, m_pictures->url(QStringLiteral("blocker.png")));
        QVERIFY(m_pictures->server.waitForRequests(1));
        const QString url = m_pictures->url(QStringLiteral("again.png"));
        ImageLoaderService::CancelAction cancel;
        auto first = start(*loader, url, &cancel);
        cancel();
        // Scrolled back: the same URL is wanted again before the queue reached the old task.
        auto second = start(*loader, url);
        QVERIFY(m_pictures->server.releaseHeld());
        // The blocker and one request for again.png: the abandoned entry must neither swallow the
        // new request nor send one of its own.
        QVERIFY(m_pictures->server.waitForRequests(2));
        QVERIFY(m_pictures->server.releaseHeld());
        QTRY_VERIFY(second->done);
        QCOMPARE(second->bytes, PictureServer::bytesFor("/p/again.png"));
        QVERIFY(first->bytes.isNull());
        QCOMPARE(m_pictures->requestsFor(url), 1);
    }

    void cancelAfterDownloadStartedStillFillsTheCache() {
        auto loader = makeLoader();
        m_pictures->hold = true;
        const QString url = m_pictures->url(QStringLiteral("started.png"));
        ImageLoaderService::CancelAction cancel;
        auto outcome = start(*loader, url, &cancel);
        QVERIFY(m_pictures->server.waitForRequests(1));
        // The request has already reached the server. The waiter is released at once with null
        // bytes, but the transfer runs on and its picture goes into memory, so a later request
        // needs no new download.
        cancel();
        QVERIFY(outcome->done && outcome->bytes.isNull());
        QVERIFY(m_pictures->server.releaseHeld());
        QTRY_COMPARE(loader->activeDownloads(), 0);
        QVERIFY(loader->memoryContains(url));
    }

    void destroyingTheLoaderEndsEveryWait() {
        auto loader = makeLoader({.maxActiveDownloads = 1});
        m_pictures->hold = true;
        auto active = start(*loader, m_pictures->url(QStringLiteral("a.png")));
        auto queued = start(*loader, m_pictures->url(QStringLiteral("b.png")));
        QVERIFY(m_pictures->server.waitForRequests(1));
        // One download is in flight and one is queued. Both outcomes are checked without running
        // the event loop, so the destructor itself has to complete them; otherwise their
        // coroutines would wait for ever.
        loader.reset();
        QVERIFY(active->done && active->bytes.isNull());
        QVERIFY(queued->done && queued->bytes.isNull());
        // Lets go of the answer parked for the destroyed loader and runs pending events, so that
        // anything arriving late does so while the fixture still exists.
        m_pictures->server.releaseHeld();
        QTest::qWait(0);
    }
};

KAVRO_TEST_MAIN(TestImageLoaderService)
#include "tst_imageloaderservice.moc"
