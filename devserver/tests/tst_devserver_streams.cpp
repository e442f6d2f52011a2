// Contract of the demo service's stream resolution, byte ranges, plan limits and faults, and
// the generated clips as real players and probes see them.

#include "DevServerProcess.h"
#include "HttpClient.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace json = boost::json;
using User = DevServerProcess::DemoUser;

namespace {
// The .invalid domain does not resolve in DNS, so these strings work only as keys that the service
// maps to its own clips.
const QString kMovieRef = QStringLiteral("https://cdn.kavro.invalid/mov-001/parte-1");        // the MP4 clip
const QString kEpisodeRef = QStringLiteral("https://cdn.kavro.invalid/ser-01-t1/parte-2");    // the Matroska clip
// Path below the media directory of the file that kEpisodeRef streams. servesByteRanges compares
// the two byte for byte, so the constants have to change together.
const QString kClipFile = QStringLiteral("/clips/kavro-demo-720p-v2.mkv");
}  // namespace

// Follows a stream from its reference to the bytes a player receives: /api/stream or /token hands
// out a token for /dl, which is then fetched without an API key by an HTTP client, mpv or ffprobe.
// One server runs for the whole class, so daily view counts add up from test to test, and the test
// of the limit starts a server of its own. Faults posted to /dev/faults also act on the shared
// server until they are deleted, which cleanup() does after each test. The bytes expected from a
// range come from the clip on disk.
class TestDevServerStreams : public QObject {
    Q_OBJECT

    DevServerProcess m_server;

    // Builds a new client that sends both the API key and the demo user's bearer token. The user
    // decides which plan and view count a request falls under.
    std::unique_ptr<HttpClient> client(User who) {
        auto c = std::make_unique<HttpClient>(m_server.baseUrlString(), m_server.apiKey());
        c->bearer = m_server.demoToken(who);
        return c;
    }
    // The whole reference travels as one query value, so its colon and slashes are encoded.
    static QString streamPath(const QString& ref) { return QStringLiteral("/api/stream?url=") + HttpClient::encode(ref); }
    // A /dl path (relative, as the service answers) for the reference.
    QString resolve(const QString& ref, User who = User::Vip) {
        // The default user is VIP because VIP resolutions are not counted, so tests that only need
        // a link use up nobody's daily views.
        return QString::fromStdString(str(client(who)->get(streamPath(ref)).object().if_contains("stream_url")));
    }
    // Returns an empty array if the file cannot be opened; servesByteRanges notices this through
    // its size check.
    static QByteArray clipBytes() {
        QFile f(DevServerProcess::mediaDir() + kClipFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The static client is built on the first call and keeps the URL and key of that moment, so it
    // must not be called before initTestCase has started the server.
    HttpClient& faultsClient() {
        static HttpClient c(m_server.baseUrlString(), m_server.apiKey());
        return c;
    }

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }
    // Qt Test runs this after each test function and each data row, also after a failed one, so a
    // fault left active cannot disturb the next test.
    void cleanup() { faultsClient().del(QStringLiteral("/dev/faults")); }

    // Uses the regular account, whose plan allows 15 views a day, to check the link together with
    // the counters that come with it.
    void resolvesToAPlayableLink() {
        auto r = client(User::Regular)->get(streamPath(kEpisodeRef));
        QCOMPARE(r.status, 200);
        const auto o = r.object();
        const QString url = QString::fromStdString(str(o.if_contains("stream_url")));
        QVERIFY(url.startsWith(QLatin1String("/dl?token=")));
        QCOMPARE(o.at("daily_content").as_int64(), std::int64_t(15));
        // Only a lower bound, because other tests resolve links with the same account on the same
        // server. The remaining views must still add up: a count of 1 leaves 14.
        QVERIFY(o.at("daily_content_count").as_int64() >= 1);
        QCOMPARE(o.at("remaining_views").as_int64(), 15 - o.at("daily_content_count").as_int64());
        QCOMPARE(str(o.if_contains("plan_type")), std::string("PRO"));

        auto unknown = client(User::Regular)->get(streamPath(QStringLiteral("https://cdn.kavro.invalid/nada/parte-1")));
        QCOMPARE(unknown.status, 404);
        // An empty reference is a bad request, unlike the unknown one above, which is well formed
        // but not found.
        QCOMPARE(client(User::Regular)->get(QStringLiteral("/api/stream?url=")).status, 400);
    }

    // start and length describe the part of the clip expected in the body; the -1 markers are
    // worked out in the test once the file size is known.
    void servesByteRanges_data() {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("start");   // -1: from the end
        QTest::addColumn<qint64>("length");  // -1: to the end
        QTest::newRow("whole") << QByteArray() << 200 << qint64(0) << qint64(-1);
        QTest::newRow("first bytes") << QByteArray("bytes=0-99") << 206 << qint64(0) << qint64(100);
        QTest::newRow("middle") << QByteArray("bytes=1000-1999") << 206 << qint64(1000) << qint64(1000);
        // Needs a clip of more than 5000000 bytes, which the test verifies before it sends
        // anything.
        QTest::newRow("open end") << QByteArray("bytes=5000000-") << 206 << qint64(5000000) << qint64(-1);
        QTest::newRow("suffix") << QByteArray("bytes=-500") << 206 << qint64(-1) << qint64(500);
        QTest::newRow("end past the size") << QByteArray("bytes=100-999999999999") << 206 << qint64(100) << qint64(-1);
        // A request for several ranges is answered as if there were no Range header: status 200
        // and the full body.
        QTest::newRow("several ranges served whole") << QByteArray("bytes=0-1,5-6") << 200 << qint64(0) << qint64(-1);
        // start and length are not used in this row, since the test returns after checking the 416
        // headers.
        QTest::newRow("start past the size") << QByteArray("bytes=999999999-") << 416 << qint64(0) << qint64(0);
    }
    void servesByteRanges() {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        const QByteArray file = clipBytes();
        QVERIFY(file.size() > 5000000);
        const qint64 size = file.size();
        // The order matters: a suffix row gets its start from its length, and only then is an open
        // length filled in. For a clip of 6000000 bytes, "bytes=-500" starts at 5999500, and
        // "bytes=5000000-" has a length of 1000000. No row may leave both at -1.
        if (start < 0) start = size - length;
        if (length < 0) length = size - start;

        HttpClient player(m_server.baseUrlString(), {});
        player.sendApiKey = false;  // the player sends no key
        QList<QPair<QByteArray, QByteArray>> headers;
        // The "whole" row sends no Range header at all rather than an empty one.
        if (!range.isEmpty()) headers.append({"Range", range});
        auto r = player.get(resolve(kEpisodeRef), headers);
        QCOMPARE(r.status, status);
        QCOMPARE(r.header("Accept-Ranges"), QByteArray("bytes"));
        if (status == 416) {
            // With an unsatisfiable range the header gives the full size after an asterisk, so a
            // client learns how long the clip is.
            QCOMPARE(r.header("Content-Range"), "bytes */" + QByteArray::number(size));
            return;
        }
        QCOMPARE(r.header("Content-Type"), QByteArray("video/x-matroska"));
        QCOMPARE(r.header("Content-Length"), QByteArray::number(length));
        // The end position in Content-Range is inclusive, hence the minus one: start 1000 and
        // length 1000 give "bytes 1000-1999/" and the size. A 200 answer is not checked for this
        // header.
        if (status == 206)
            QCOMPARE(r.header("Content-Range"), "bytes " + QByteArray::number(start) + "-" +
                                                    QByteArray::number(start + length - 1) + "/" + QByteArray::number(size));
        QCOMPARE(r.body.size(), length);
        // Compares the content with the same slice of the file on disk, so a range of the right
        // length taken from the wrong offset fails.
        QVERIFY(r.body == file.mid(start, length));
    }

    // The token is what opens /dl, as the player sends no API key. An invented token and a missing
    // one both give 403.
    void refusesUnknownStreamTokens() {
        HttpClient player(m_server.baseUrlString(), {});
        player.sendApiKey = false;
        QCOMPARE(player.get(QStringLiteral("/dl?token=made-up")).status, 403);
        QCOMPARE(player.get(QStringLiteral("/dl")).status, 403);
    }

    // Takes a Telegram link from a movie's detail, shows that /api/stream does not know it, then
    // trades its two numbers for a token and plays from that.
    void telegramLinksResolveOnlyThroughTokenEndpoint() {
        auto c = client(User::Regular);
        const auto detail = HttpClient(m_server.baseUrlString(), m_server.apiKey()).get(QStringLiteral("/api/detail/mov-004")).object();
        const QString link = QString::fromStdString(std::string(detail.at("partes").as_array()[0].as_string()));
        QVERIFY(link.startsWith(QLatin1String("https://t.me/c/")));
        QCOMPARE(c->get(streamPath(link)).status, 404);

        // The rest of the link is a chat number and a file number: "1987654321/101" gives chat_id
        // "-1001987654321" and file_id "101". The -100 prefix is how Telegram's Bot API writes
        // channel ids.
        const QStringList parts = link.mid(QStringLiteral("https://t.me/c/").size()).split(QLatin1Char('/'));
        auto token = c->post(QStringLiteral("/token"), json::object{{"chat_id", ("-100" + parts[0]).toStdString()},
                                                                   {"file_id", parts[1].toStdString()}});
        QCOMPARE(token.status, 200);
        const QString t = QString::fromStdString(str(token.object().if_contains("token")));
        QVERIFY(!t.isEmpty());
        HttpClient player(m_server.baseUrlString(), {});
        player.sendApiKey = false;
        auto r = player.get(QStringLiteral("/dl?token=") + t, {{"Range", "bytes=0-3"}});
        QCOMPARE(r.status, 206);
        QCOMPARE(r.body.size(), 4);
        // An MP4 box begins with its size as four big-endian bytes, so three zeros mean a first
        // box shorter than 256 bytes. A Matroska file starts with other bytes, so this also tells
        // the two clips apart.
        QVERIFY(r.body.startsWith(QByteArray(3, '\0')));  // the size of the MP4's first box

        // A file number unknown in a known chat gives 404, whereas a body without file_id is
        // refused with 400.
        QCOMPARE(c->post(QStringLiteral("/token"), json::object{{"chat_id", ("-100" + parts[0]).toStdString()}, {"file_id", "1"}}).status, 404);
        QCOMPARE(c->post(QStringLiteral("/token"), json::object{{"chat_id", "-100"}}).status, 400);
    }

    void planLimitCountsEveryResolution() {
        DevServerProcess server;  // a fresh account state
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        HttpClient c(server.baseUrlString(), server.apiKey());
        // This account may open three titles a day, so the limit is reached after a few requests.
        c.bearer = server.demoToken(User::Limited);
        // A reference that resolves to nothing costs no view.
        QCOMPARE(c.get(streamPath(QStringLiteral("https://cdn.kavro.invalid/nada/parte-1"))).status, 404);
        // Resolves the same reference each time, and each call still counts: after the first the
        // answer says 1 used and 2 left, after the third 3 used and 0 left.
        for (int i = 1; i <= 3; ++i) {
            const auto o = c.get(streamPath(kMovieRef)).object();
            QCOMPARE(o.at("daily_content_count").as_int64(), std::int64_t(i));
            QCOMPARE(o.at("remaining_views").as_int64(), std::int64_t(3 - i));
        }
        const auto user = c.get(QStringLiteral("/api/auth/check")).object().at("user").as_object();
        // The count is compared as text here, while the VIP check at the end of the test reads it
        // as an integer.
        QCOMPARE(str(user.if_contains("daily_content_count")), std::string("3"));

        // The fourth resolution is refused, and the count stays at 3, so a refusal is not itself
        // counted.
        auto refused = c.get(streamPath(kMovieRef));
        QCOMPARE(refused.status, 403);
        const auto o = refused.object();
        QCOMPARE(str(o.if_contains("error")), std::string("plan_limit_reached"));
        QVERIFY(!str(o.if_contains("message")).empty());
        QCOMPARE(o.at("daily_content").as_int64(), std::int64_t(3));
        QCOMPARE(o.at("daily_content_count").as_int64(), std::int64_t(3));
        QCOMPARE(str(o.if_contains("plan_type")), std::string("DEFAULT"));
        // The token endpoint falls under the same limit, so a Telegram file is no way to a further
        // view.
        QCOMPARE(c.post(QStringLiteral("/token"), json::object{{"chat_id", "-1001987654321"}, {"file_id", "101"}}).status, 403);

        // VIP resolutions are not counted.
        c.bearer = server.demoToken(User::Vip);
        // Five resolutions would exceed the limited plan's three, yet all succeed and the count
        // read afterwards is still zero.
        for (int i = 0; i < 5; ++i) QCOMPARE(c.get(streamPath(kMovieRef)).status, 200);
        QCOMPARE(c.get(QStringLiteral("/api/auth/check")).object().at("user").as_object().at("daily_content_count").as_int64(), std::int64_t(0));
    }

    void faultsAnswerAGivenStatus() {
        // The fault controls need the API key too; this client has an empty one.
        QCOMPARE(HttpClient(m_server.baseUrlString(), {}).post(QStringLiteral("/dev/faults"), json::object{}).status, 401);
        // A rule names an exact path or a prefix ending in an asterisk, and may replace the body
        // as well as the status. /api/detail/mov-001 falls under the second rule.
        auto set = faultsClient().post(QStringLiteral("/dev/faults"),
                                       json::object{{"status", json::array{json::object{{"path", "/api/hero"}, {"status", 503}},
                                                                           json::object{{"path", "/api/detail/*"}, {"status", 201},
                                                                                        {"body", json::object{{"_id", "x"}}}}}}});
        QCOMPARE(set.status, 200);
        auto c = client(User::Regular);
        QCOMPARE(c->get(QStringLiteral("/api/hero")).status, 503);
        auto detail = c->get(QStringLiteral("/api/detail/mov-001"));
        QCOMPARE(detail.status, 201);
        QCOMPARE(str(detail.object().if_contains("_id")), std::string("x"));
        // A path without a rule keeps answering normally while the faults are active.
        QCOMPARE(c->get(QStringLiteral("/api/top10")).status, 200);
        QCOMPARE(faultsClient().del(QStringLiteral("/dev/faults")).status, 200);
        QCOMPARE(c->get(QStringLiteral("/api/hero")).status, 200);
    }

    // Makes the service write NaN and the infinities into an answer, which JSON does not allow, so
    // that a client's repair of such text can be tried against it.
    void faultsWriteNonFiniteNumbers() {
        QCOMPARE(faultsClient().post(QStringLiteral("/dev/faults"), json::object{{"nan", json::array{"/api/auth/check"}}}).status, 200);
        auto r = client(User::Regular)->get(QStringLiteral("/api/auth/check"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.contains(": NaN") && r.body.contains(": Infinity") && r.body.contains(": -Infinity"));
        QVERIFY(r.json().is_null());  // not JSON as written
        QByteArray fixed = r.body;
        // The order of the replacements does not matter, since ": Infinity" does not occur inside
        // ": -Infinity". Including the colon and space keeps the change to values that follow a
        // key.
        fixed.replace(": Infinity", ": 999999").replace(": -Infinity", ": -999999").replace(": NaN", ": null");
        boost::system::error_code ec;
        // Parsing with an error code reports bad text without throwing. That it succeeds now shows
        // the three literals were the only thing wrong with the answer.
        const auto v = json::parse(fixed.toStdString(), ec);
        QVERIFY(!ec);
        QCOMPARE(v.at("authenticated").as_bool(), true);
    }

    void faultsDelayAnswers() {
        QCOMPARE(faultsClient().post(QStringLiteral("/dev/faults"), json::object{{"latency_ms", 3000}}).status, 200);
        // Sends its request only after the fault is cleared, to show that answers are back to
        // normal.
        HttpClient impatient(m_server.baseUrlString(), m_server.apiKey());
        // A client that waits far less than the added latency gives up.
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(m_server.baseUrlString() + QStringLiteral("/api/genres")));
        req.setRawHeader("X-API-Token", m_server.apiKey().toUtf8());
        // Qt aborts the request after 300 ms without progress, ten times less than the added 3000
        // ms, and reports it as OperationCanceledError. The request is built by hand to set this
        // timeout, so it has to add the key header itself.
        req.setTransferTimeout(300);
        QNetworkReply* reply = nam.get(req);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The reply arrives through the event loop, so the test waits in a local one that ends
        // when the request finishes, whether answered or aborted.
        loop.exec();
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        delete reply;
        faultsClient().del(QStringLiteral("/dev/faults"));  // /dev itself is never delayed
        QCOMPARE(impatient.get(QStringLiteral("/api/genres")).status, 200);
    }

    void faultsDropStreams() {
        QCOMPARE(faultsClient().post(QStringLiteral("/dev/faults"), json::object{{"drop_after_bytes", 200000}}).status, 200);
        HttpClient player(m_server.baseUrlString(), {});
        player.sendApiKey = false;
        // The clip is over 5000000 bytes, as servesByteRanges checks, so a cut at 200000 leaves
        // the body far shorter than announced.
        auto r = player.get(resolve(kEpisodeRef));
        // The connection ends early: fewer bytes than announced. (Qt does not always flag a
        // server-side close as an error, so the short body is what is checked.)
        QVERIFY2(r.body.size() <= 200000 && r.body.size() < r.header("Content-Length").toLongLong(),
                 qPrintable(QStringLiteral("status %1, %2 bytes, length %3")
                                .arg(r.status).arg(r.body.size()).arg(QString::fromLatin1(r.header("Content-Length")))));
    }

    // Each row holds one mistake: in a name, a value's range or type, a missing field, or the
    // syntax itself.
    void faultsRefuseBadBodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unknown key") << QByteArray(R"({"explode": true})");
        QTest::newRow("negative latency") << QByteArray(R"({"latency_ms": -1})");
        QTest::newRow("status without path") << QByteArray(R"({"status": [{"status": 500}]})");
        QTest::newRow("status out of range") << QByteArray(R"({"status": [{"path": "/api/hero", "status": 99}]})");
        QTest::newRow("nan not a list") << QByteArray(R"({"nan": "/api/hero"})");
        QTest::newRow("not json") << QByteArray("latency=5");
    }
    void faultsRefuseBadBodies() {
        QFETCH(QByteArray, body);
        // Sends the bytes untouched, since one of the rows is not JSON and could not be built as
        // an object.
        QCOMPARE(faultsClient().postRaw(QStringLiteral("/dev/faults"), body, {{"Content-Type", "application/json"}}).status, 400);
        // Reads the settings back to show that a refused body changed nothing. The zero relies on
        // cleanup() having removed earlier faults.
        QCOMPARE(faultsClient().get(QStringLiteral("/dev/faults")).object().at("latency_ms").as_int64(), std::int64_t(0));
    }

    // The issue's acceptance check with the real player and probe.
    void mpvPlaysToTheEndAndSeeks() {
        const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
        if (mpv.isEmpty()) QSKIP("mpv is not installed");
        const QString url = m_server.baseUrlString() + resolve(kEpisodeRef);
        QProcess play;
        // No user configuration and null outputs let it run on a machine without screen or sound.
        // The speed shortens the run, and starting at 20 seconds forces a seek.
        play.start(mpv, {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                         QStringLiteral("--speed=30"), QStringLiteral("--start=20"), url});
        QVERIFY(play.waitForFinished(120000));
        const QByteArray out = play.readAllStandardOutput() + play.readAllStandardError();
        QCOMPARE(play.exitCode(), 0);
        // mpv gives this as its reason for exiting when playback reached the end, which the exit
        // code alone would not show.
        QVERIFY2(out.contains("(End of file)"), out.constData());
        // A 206 in the server's log proves that the player really asked for ranges.
        QVERIFY(m_server.logText().contains(QLatin1String("GET /dl 206")));
    }

    // The two containers keep a track's name under different tags: "title" in Matroska and
    // "handler_name" in MP4.
    void ffprobeListsEveryTrack_data() {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("titleTag");
        QTest::newRow("matroska") << kEpisodeRef << "title";
        QTest::newRow("mp4") << kMovieRef << "handler_name";
    }
    void ffprobeListsEveryTrack() {
        QFETCH(QString, ref);
        QFETCH(QString, titleTag);
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (ffprobe.isEmpty()) QSKIP("ffprobe is not installed");
        QProcess probe;
        probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                              QStringLiteral("stream=codec_type:stream_tags"), QStringLiteral("-of"), QStringLiteral("json"),
                              m_server.baseUrlString() + resolve(ref)});
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitCode(), 0);
        const auto streams = json::parse(probe.readAllStandardOutput().toStdString()).at("streams").as_array();
        QStringList audio, subs;
        for (const auto& s : streams) {
            const auto& o = s.as_object();
            const std::string type(o.at("codec_type").as_string());
            // Video streams are passed over before their tags are read, because at() would throw
            // if a tag were absent.
            if (type == "video") continue;
            const auto& tags = o.at("tags").as_object();
            // Joins language and name into one line, such as "jpn Japanese", so that a single list
            // comparison checks both, along with the order of the tracks.
            const QString line = QString::fromStdString(std::string(tags.at("language").as_string())) + QLatin1Char(' ') +
                                 QString::fromStdString(std::string(tags.at(titleTag.toStdString()).as_string()));
            (type == "audio" ? audio : subs) << line;
        }
        // The audio lists differ because MP4's language field holds a three-letter code: both
        // Spanish tracks read "spa" there, while Matroska keeps "es-419" and "es-ES" apart.
        if (titleTag == QLatin1String("title"))
            QCOMPARE(audio, QStringList({"es-419 Español Latino", "es-ES Castellano", "eng English (Original)", "jpn Japanese"}));
        else
            QCOMPARE(audio, QStringList({"spa Español Latino", "spa Castellano", "eng English (Original)", "jpn Japanese"}));
        QCOMPARE(subs, QStringList({"spa Español (Completos)", "spa Español (Forzados)", "eng English SDH"}));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included after
// it for the program to link.
QTEST_MAIN(TestDevServerStreams)
#include "tst_devserver_streams.moc"
