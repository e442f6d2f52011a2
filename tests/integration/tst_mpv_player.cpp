// The player layer with real libmpv (no audio device, no picture) against streams of the
// demo service.
#include "TestMain.h"

#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "platform/player/MpvPlayer.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace kavro;

class TstMpvPlayer : public QObject {
    Q_OBJECT

private:
    DevServerProcess m_server{DevServerProcess::Options{{QStringLiteral("--log-headers")}, {}, {}, 0, 300000}};
    DemoStreams m_streams;

    std::unique_ptr<MpvPlayer> newPlayer() {
        return std::make_unique<MpvPlayer>(MpvPlayer::Options{QStringLiteral("null"), false});
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        m_streams = DemoStreams::fetch(m_server);
        QVERIFY2(m_streams.isValid(), "the demo service lists no playable streams");
    }

    // What a screen sees from open to steady playback, in order.
    void openReportsBufferingDurationTracksThenPlaying_data() {
        QTest::addColumn<QString>("container");
        QTest::newRow("mp4") << QStringLiteral("mp4");
        QTest::newRow("mkv") << QStringLiteral("mkv");
    }
    void openReportsBufferingDurationTracksThenPlaying() {
        QFETCH(QString, container);
        auto player = newPlayer();
        EventLog log(player.get());
        const QString url = m_streams.url(container);

        auto opened = player->open(url, {{QStringLiteral("User-Agent"), QStringLiteral("KAVRO-Web-Stream")}});
        // At once: pseudo-only lists with "auto" current, and the spinner.
        QCOMPARE(log.first(QStringLiteral("tracks")), QStringLiteral("tracks:auto,no|auto,no"));
        QCOMPARE(log.first(QStringLiteral("track")), QStringLiteral("track:auto|auto"));
        QVERIFY(player->isBuffering());
        QVERIFY(!player->isPlaying());

        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 1000, 20000);
        QVERIFY(QCoro::waitFor(std::move(opened)).ok);

        const int buffering = log.indexOf(QStringLiteral("buffering:true"));
        const int duration = log.indexOfPrefix(QStringLiteral("duration:"), [](const QString& v) { return v.toLongLong() > 0; });
        const int unbuffered = log.indexOf(QStringLiteral("buffering:false"));
        const int playing = log.indexOf(QStringLiteral("playing:true"));
        const int moving = log.indexOfPrefix(QStringLiteral("position:"), [](const QString& v) { return v.toLongLong() > 0; });
        QVERIFY2(buffering >= 0 && duration > buffering && playing > buffering && moving > playing,
                 qPrintable(log.join()));
        // Playing is reported only once the spinner's part is over.
        QVERIFY2(unbuffered >= 0 && unbuffered <= playing, qPrintable(log.join()));
        QCOMPARE(log.count(QStringLiteral("error:")), 0);

        QVERIFY2(qAbs(player->duration() - m_streams.durationMs(container)) < 500,
                 qPrintable(QString::number(player->duration())));
        QVERIFY(player->width() > 0 && player->height() > 0);
        QVERIFY(player->buffer() > 0);

        // Real tracks follow the pseudo-entries, with their languages and titles.
        const auto audio = player->audioTracks();
        const auto subs = player->subtitleTracks();
        QCOMPARE(audio.value(0).id, QStringLiteral("auto"));
        QCOMPARE(audio.value(1).id, QStringLiteral("no"));
        QCOMPARE(subs.value(0).id, QStringLiteral("auto"));
        QCOMPARE(subs.value(1).id, QStringLiteral("no"));
        QCOMPARE(describe(audio.mid(2)), m_streams.expectedAudio(container));
        QCOMPARE(describe(subs.mid(2)), m_streams.expectedSubtitles(container));
        for (const auto& t : audio.mid(2)) {
            QVERIFY(!t.codec.isEmpty());
            QVERIFY(!t.channels.isEmpty());
        }
        // Nothing chosen by the screen: the current tracks stay "auto".
        QCOMPARE(player->currentAudioTrack().id, QStringLiteral("auto"));
        QCOMPARE(player->currentSubtitleTrack().id, QStringLiteral("auto"));
    }

    void seekRateAndVolume() {
        auto player = newPlayer();
        auto opened = player->open(m_streams.url(QStringLiteral("mkv")));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 20000);

        const qint64 target = m_streams.durationMs(QStringLiteral("mkv")) / 2;
        player->seek(target);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= target && player->position() < target + 3000, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && !player->isBuffering(), 10000);

        QSignalSpy rate(player.get(), &MpvPlayer::rateChanged);
        player->setRate(1.5);
        QTRY_COMPARE(rate.count(), 1);
        QCOMPARE(rate.at(0).at(0).toDouble(), 1.5);
        player->setRate(0);  // not a speed
        player->setRate(1.0);
        QTRY_COMPARE(player->rate(), 1.0);

        player->setVolume(37.5);
        QCOMPARE(player->volume(), 37.5);
        player->setVolume(150);
        QCOMPARE(player->volume(), 100.0);
        player->setVolume(-3);
        QCOMPARE(player->volume(), 0.0);
        // libmpv confirms what the snapshot already says.
        QTRY_COMPARE(QCoro::waitFor(player->mpvProperty(QStringLiteral("volume"))).value, QStringLiteral("0.000000"));
    }

    void pauseAndPlay() {
        auto player = newPlayer();
        auto opened = player->open(m_streams.url(QStringLiteral("mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 20000);
        QSignalSpy playing(player.get(), &MpvPlayer::playingChanged);
        QSignalSpy ended(player.get(), &MpvPlayer::ended);
        player->playOrPause();
        QTRY_COMPARE(playing.count(), 1);
        QCOMPARE(playing.at(0).at(0).toBool(), false);
        const qint64 at = player->position();
        player->playOrPause();
        QTRY_COMPARE(playing.count(), 2);
        QCOMPARE(playing.at(1).at(0).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > at, 5000);
        QCOMPARE(ended.count(), 0);  // a pause is no end
    }

    // Selecting by id: the chosen track is the one libmpv plays; "no" turns it off.
    void switchingAudioAndSubtitleTracks() {
        auto player = newPlayer();
        EventLog log(player.get());
        auto opened = player->open(m_streams.url(QStringLiteral("mkv")));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && player->audioTracks().size() > 3, 20000);

        const PlayerTrack japanese = findTrack(player->audioTracks(), QStringLiteral("jpn"));
        QVERIFY(japanese.isValid());
        player->setAudioTrack(japanese);
        QCOMPARE(player->currentAudioTrack().id, japanese.id);
        QCOMPARE(log.last(QStringLiteral("track")), QStringLiteral("track:%1|auto").arg(japanese.id));
        QTRY_VERIFY(selectedId(player->audioTracks()) == japanese.id);

        player->setAudioTrack(PlayerTrack::off());
        QTRY_VERIFY(selectedId(player->audioTracks()).isEmpty());
        QCOMPARE(player->currentAudioTrack().id, QStringLiteral("no"));

        // A full subtitle track speaks from the start of the clip.
        const PlayerTrack full = m_streams.fullSpanishSubtitles(player->subtitleTracks());
        QVERIFY(full.isValid());
        player->seek(0);
        player->setSubtitleTrack(full);
        QTRY_VERIFY(selectedId(player->subtitleTracks()) == full.id);
        QTRY_VERIFY_WITH_TIMEOUT(!player->subtitleText().isEmpty(), 10000);

        // Switching clears the line on screen at once.
        QSignalSpy text(player.get(), &MpvPlayer::subtitleTextChanged);
        player->setSubtitleTrack(PlayerTrack::off());
        QCOMPARE(text.count(), 1);
        QCOMPARE(player->subtitleText(), QString());
        QTRY_VERIFY(selectedId(player->subtitleTracks()).isEmpty());
        // Two more lines would have been spoken by now if the track were still on.
        const qint64 at = player->position();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > at + 8000, 15000);
        QCOMPARE(player->subtitleText(), QString());
        QCOMPARE(player->currentSubtitleTrack().id, QStringLiteral("no"));
    }

    // The request headers of open() travel with the stream's requests, as the service saw them.
    void requestHeadersReachTheServer() {
        auto player = newPlayer();
        const QString marker = QStringLiteral("kavro-test-%1").arg(QDateTime::currentMSecsSinceEpoch());
        auto opened = player->open(m_streams.url(QStringLiteral("mp4")),
                                   {{QStringLiteral("User-Agent"), QStringLiteral("KAVRO-Web-Stream")},
                                    {QStringLiteral("X-Kavro-Test"), marker + QStringLiteral(", with a comma")},
                                    {QStringLiteral("X-Injected"), QStringLiteral("a\r\nX-Evil: 1")}});
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 20000);
        // The server logs a request once its answer is complete.
        const QString expected = QStringLiteral("X-Kavro-Test: ") + marker + QStringLiteral(", with a comma");
        QTRY_VERIFY_WITH_TIMEOUT(m_server.logText().contains(expected), 30000);
        const QString log = m_server.logText();
        QVERIFY(log.contains(QLatin1String("User-Agent: KAVRO-Web-Stream")));
        QVERIFY(!log.contains(QLatin1String("X-Evil")));
        QVERIFY(!log.contains(QLatin1String("X-Injected")));
    }

    void endOfStream() {
        auto player = newPlayer();
        auto opened = player->open(m_streams.url(QStringLiteral("mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && player->audioTracks().size() > 2, 20000);
        EventLog log(player.get());
        const qint64 duration = m_streams.durationMs(QStringLiteral("mp4"));
        player->seek(duration - 1500);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("playing:false")), 15000);
        QTRY_VERIFY(log.contains(QStringLiteral("tracks:auto,no|auto,no")));
        QCOMPARE(player->audioTracks().size(), 2);
        QCOMPARE(player->subtitleTracks().size(), 2);
        QCOMPARE(player->currentAudioTrack().id, QStringLiteral("auto"));
        QCOMPARE(player->currentSubtitleTrack().id, QStringLiteral("auto"));
        QVERIFY(!player->isBuffering());
        QCOMPARE(log.count(QStringLiteral("error:")), 0);
        // The position stays where the stream ended.
        QVERIFY(player->position() > duration - 2000);
        // The end itself, once, after playing turned false.
        QTRY_COMPARE(log.count(QStringLiteral("ended:")), 1);
        QVERIFY(log.indexOf(QStringLiteral("ended:")) > log.indexOf(QStringLiteral("playing:false")));
    }

    // Streams that never start end in an error event, and never leave a spinner turning.
    void failedOpensReportAnError_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("404") << QStringLiteral("404") << QStringLiteral("failed to open");
        QTest::newRow("expired link (403)") << QStringLiteral("expired link") << QStringLiteral("failed to open");
        QTest::newRow("connection refused") << QStringLiteral("refused") << QStringLiteral("connection refused");
        // libmpv says so in an error line that comes after the end of the file.
        QTest::newRow("not media") << QStringLiteral("not media") << QStringLiteral("file format");
        // Nothing to play: libmpv's only line is a fatal one, which the error stream leaves out.
        QTest::newRow("no audio or video (no error line)") << QStringLiteral("empty") << QStringLiteral("failed to open");
    }
    void failedOpensReportAnError() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QString url;
        if (kind == QLatin1String("404")) {
            url = m_server.baseUrlString() + QStringLiteral("/no-such-clip.mkv");
        } else if (kind == QLatin1String("expired link")) {
            url = m_server.baseUrlString() + QStringLiteral("/dl?token=no-such-token");
        } else if (kind == QLatin1String("refused")) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            url = QStringLiteral("http://127.0.0.1:%1/dl?token=x").arg(port);
        } else if (kind == QLatin1String("not media")) {
            url = m_streams.notMediaUrl;  // a web page of the service
        } else {
            url = QStringLiteral("null://");  // libmpv's empty stream
        }
        auto player = newPlayer();
        EventLog log(player.get());
        auto opened = player->open(url);
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("error:")) > 0 && !player->isBuffering(), 20000);
        const QString errors = log.all(QStringLiteral("error:")).join(QLatin1Char('\n'));
        QVERIFY2(errors.toLower().contains(expected), qPrintable(errors));
        QVERIFY(!player->isPlaying());
        QVERIFY(!log.contains(QStringLiteral("playing:true")));
        QCOMPARE(log.count(QStringLiteral("ended:")), 0);  // a failure is no end
        for (const QString& e : log.all(QStringLiteral("error:")))
            QCOMPARE(e, e.trimmed());
        // One failure, one event: no made-up error on top of libmpv's own line.
        if (kind != QLatin1String("refused"))
            QCOMPARE(log.count(QStringLiteral("error:")), 1);
    }

    // A connection cut by the service mid-stream: libmpv reconnects and playback goes on.
    void cutConnectionRecoversThroughReconnect() {
        auto player = newPlayer();
        // The screen's network settings, which carry the reconnect options.
        for (const auto& [name, value] : screenBufferingProperties())
            QVERIFY(QCoro::waitFor(player->setMpvProperty(name, value)).ok);
        // Small read-ahead so the stream is fetched over many cut connections.
        QVERIFY(QCoro::waitFor(player->setMpvProperty(QStringLiteral("demuxer-max-bytes"), QStringLiteral("262144"))).ok);
        QVERIFY(QCoro::waitFor(player->setMpvProperty(QStringLiteral("demuxer-readahead-secs"), QStringLiteral("2"))).ok);
        const qint64 size = m_streams.sizeBytes(QStringLiteral("mp4"));
        QVERIFY(size > 0);
        QVERIFY(DemoStreams::setFaults(m_server, QByteArray("{\"drop_after_bytes\": ") + QByteArray::number(size / 5) + "}"));
        auto clear = qScopeGuard([&] { DemoStreams::setFaults(m_server, {}); });
        const int requestsBefore = int(m_server.logText().count(QLatin1String("GET /dl ")));

        EventLog log(player.get());
        auto opened = player->open(m_streams.url(QStringLiteral("mp4")));
        const qint64 duration = m_streams.durationMs(QStringLiteral("mp4"));
        // Faster than real time, so the whole clip goes through the cut connections quickly.
        player->setRate(4.0);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > duration * 9 / 10, 90000);
        // Every connection was cut after a fifth of the clip: it took several to get here.
        const int requests = int(m_server.logText().count(QLatin1String("GET /dl "))) - requestsBefore;
        QVERIFY2(requests >= 4, qPrintable(QString::number(requests)));
        // Only transient network lines, which the screen ignores; nothing that stops playback.
        for (const QString& e : log.all(QStringLiteral("error:")))
            QVERIFY2(e.startsWith(QLatin1String("tcp:")), qPrintable(e));
    }

    void disposeWhileOpeningAndWhilePlaying_data() {
        QTest::addColumn<bool>("waitForPlaying");
        QTest::newRow("while opening") << false;
        QTest::newRow("while playing") << true;
    }
    void disposeWhileOpeningAndWhilePlaying() {
        QFETCH(bool, waitForPlaying);
        auto player = newPlayer();
        auto opened = player->open(m_streams.url(QStringLiteral("mkv")));
        if (waitForPlaying)
            QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 20000);
        EventLog log(player.get());
        player->dispose();
        QVERIFY(player->isDisposed());
        QVERIFY(!player->isPlaying());
        QVERIFY(!player->isBuffering());
        const MpvResult result = QCoro::waitFor(std::move(opened));
        QCOMPARE(result.ok, waitForPlaying);  // a pending open fails, a finished one stays done
        const int before = log.size();
        QTest::qWait(300);
        QCOMPARE(log.size(), before);  // nothing more arrives from a disposed player
        // Operations after dispose do nothing.
        player->play();
        player->seek(1000);
        player->setVolume(10);
        QVERIFY(!QCoro::waitFor(player->open(m_streams.url(QStringLiteral("mp4")))).ok);
        QVERIFY(!QCoro::waitFor(player->setMpvProperty(QStringLiteral("pause"), QStringLiteral("no"))).ok);
        player->dispose();
    }

    void setPropertyReportsFailure() {
        auto player = newPlayer();
        QVERIFY(QCoro::waitFor(player->setMpvProperty(QStringLiteral("cache-secs"), QStringLiteral("120"))).ok);
        const MpvResult unknown = QCoro::waitFor(player->setMpvProperty(QStringLiteral("no-such-property"), QStringLiteral("1")));
        QVERIFY(!unknown.ok);
        QVERIFY(unknown.error.contains(QStringLiteral("no-such-property")));
        const MpvResult bad = QCoro::waitFor(player->setMpvProperty(QStringLiteral("cache-secs"), QStringLiteral("lots")));
        QVERIFY(!bad.ok);
    }

    // 50 players opened and disposed: libmpv cores and their buffers do not pile up.
    void openDisposeCyclesDoNotGrowMemory() {
        auto cycle = [this](int i) {
            auto player = newPlayer();
            auto opened = player->open(m_streams.url(i % 2 ? QStringLiteral("mp4") : QStringLiteral("mkv")));
            // Every other cycle is disposed while still opening.
            if (i % 2 == 0)
                QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 20000);
            player->dispose();
            QCoro::waitFor(std::move(opened));
        };
        for (int i = 0; i < 6; ++i)  // warm-up: libraries, caches, first-use allocations
            cycle(i);
        QTest::qWait(100);
        const MemoryUse before = MemoryUse::now();
        for (int i = 0; i < 50; ++i)
            cycle(i);
        QTest::qWait(100);
        const MemoryUse after = MemoryUse::now();
        qInfo("heap in use %lld -> %lld KiB, anonymous resident %lld -> %lld KiB", before.heapKiB, after.heapKiB, before.rssKiB,
              after.rssKiB);
        // One leaked core with its demuxer cache would be several MiB; allow allocator noise.
        QVERIFY2(after.heapKiB - before.heapKiB < 8 * 1024, "heap grew over 50 open/dispose cycles");
        if (after.hasRss())
            QVERIFY2(after.rssKiB - before.rssKiB < 24 * 1024, "anonymous resident memory grew over 50 open/dispose cycles");
    }
};

KAVRO_TEST_MAIN(TstMpvPlayer)
#include "tst_mpv_player.moc"
