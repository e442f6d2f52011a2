// What a player screen's handlers may rely on: a handler may dispose the player from any of its
// signals and then hears nothing more, and nothing the player reports carries a stream's token.
// Real libmpv (no audio device, no picture) against the demo service.
#include "TestMain.h"

#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "StdoutCapture.h"
#include "platform/player/MpvPlayer.h"

#include <QCoroFuture>
#include <QMetaMethod>
#include <QTcpServer>
#include <QTest>

using namespace kavro;

// Records the name of every signal a player emits, in order.
class SignalTrail : public QObject {
    Q_OBJECT
public:
    explicit SignalTrail(MpvPlayer* player) {
        const QMetaObject& meta = MpvPlayer::staticMetaObject;
        const QMetaMethod record = staticMetaObject.method(staticMetaObject.indexOfSlot("record()"));
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                connect(player, meta.method(i), this, record);
    }
    QStringList names;

private Q_SLOTS:
    void record() { names << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()); }
};

namespace {

enum class DisposeAt {
    TracksResetByOpen,     // inside open(), before it has issued the load
    FirstFrame,            // buffering ends as playback starts
    PlayingStarts,
    SeekWhilePlaying,      // buffering starts again while playing
    DurationKnown,
    EndOfStream,           // the track lists go back to the pseudo-entries
    LoadFailure,           // the error event of a stream that never starts
};

}  // namespace

Q_DECLARE_METATYPE(DisposeAt)

class TstPlayerHandlers : public QObject {
    Q_OBJECT

private:
    DevServerProcess m_server;
    DemoStreams m_streams;

    static QString refusedAddress(const QString& query) {
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost))
            return {};
        const quint16 port = closed.serverPort();
        closed.close();
        return QStringLiteral("http://127.0.0.1:%1/dl?%2").arg(port).arg(query);
    }

private Q_SLOTS:
    void initTestCase() {
        // libmpv's own error lines are printed too, as a user asking for them would see them.
        qputenv("KAVRO_MPV_LOG", "error");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        m_streams = DemoStreams::fetch(m_server);
        QVERIFY2(m_streams.isValid(), "the demo service lists no playable streams");
    }

    // A handler that disposes ends the player's reports: after the handler's call only what
    // dispose reports (buffering and playing false, disposed) arrives, and the player stays
    // stopped. Handlers connected after the disposing one still get the signal being sent.
    void handlerDisposes_data() {
        QTest::addColumn<DisposeAt>("at");
        QTest::addColumn<bool>("video");
        QTest::newRow("tracks reset by open") << DisposeAt::TracksResetByOpen << false;
        QTest::newRow("tracks reset by open, waiting for a surface") << DisposeAt::TracksResetByOpen << true;
        QTest::newRow("first frame") << DisposeAt::FirstFrame << false;
        QTest::newRow("playing starts") << DisposeAt::PlayingStarts << false;
        QTest::newRow("seek while playing") << DisposeAt::SeekWhilePlaying << false;
        QTest::newRow("duration known") << DisposeAt::DurationKnown << false;
        QTest::newRow("end of stream") << DisposeAt::EndOfStream << false;
        QTest::newRow("load failure") << DisposeAt::LoadFailure << false;
    }
    void handlerDisposes() {
        QFETCH(DisposeAt, at);
        QFETCH(bool, video);
        auto player = std::make_unique<MpvPlayer>(MpvPlayer::Options{QStringLiteral("null"), video});
        MpvPlayer* p = player.get();
        SignalTrail trail(p);
        int disposedFrom = -1;  // trail length when the handler disposed
        auto disposeWhen = [&](bool now) {
            if (now && disposedFrom < 0) {
                disposedFrom = int(trail.names.size());
                p->dispose();
            }
        };

        const QString mkv = m_streams.url(QStringLiteral("mkv"));
        const qint64 duration = m_streams.durationMs(QStringLiteral("mkv"));
        QCoro::Task<MpvResult> opened;
        switch (at) {
        case DisposeAt::TracksResetByOpen:
            connect(p, &MpvPlayer::tracksChanged, this, [&] { disposeWhen(true); });
            opened = p->open(mkv);
            break;
        case DisposeAt::FirstFrame:
            connect(p, &MpvPlayer::bufferingChanged, this, [&](bool buffering) { disposeWhen(!buffering); });
            opened = p->open(mkv);
            break;
        case DisposeAt::PlayingStarts:
            connect(p, &MpvPlayer::playingChanged, this, [&](bool playing) { disposeWhen(playing); });
            opened = p->open(mkv);
            break;
        case DisposeAt::SeekWhilePlaying:
            opened = p->open(mkv);
            QTRY_VERIFY_WITH_TIMEOUT(p->isPlaying() && !p->isBuffering(), 20000);
            connect(p, &MpvPlayer::bufferingChanged, this, [&](bool buffering) { disposeWhen(buffering); });
            p->seek(duration / 2);
            break;
        case DisposeAt::DurationKnown:
            connect(p, &MpvPlayer::durationChanged, this, [&](qint64 ms) { disposeWhen(ms > 0); });
            opened = p->open(mkv);
            break;
        case DisposeAt::EndOfStream:
            opened = p->open(mkv);
            QTRY_VERIFY_WITH_TIMEOUT(p->isPlaying() && p->audioTracks().size() > 2, 20000);
            connect(p, &MpvPlayer::tracksChanged, this,
                    [&](const QList<PlayerTrack>& audio) { disposeWhen(audio.size() == 2); });
            p->seek(duration - 1000);
            break;
        case DisposeAt::LoadFailure:
            connect(p, &MpvPlayer::errorOccurred, this, [&] { disposeWhen(true); });
            opened = p->open(refusedAddress(QStringLiteral("token=x")));
            break;
        }

        QTRY_VERIFY_WITH_TIMEOUT(p->isDisposed(), 30000);
        // The open completes (a pending one fails) instead of waiting for ever.
        QTRY_VERIFY_WITH_TIMEOUT(opened.isReady(), 5000);
        const QStringList after = trail.names.mid(disposedFrom);
        QVERIFY2(!after.isEmpty() && after.last() == QLatin1String("disposedChanged"), qPrintable(after.join(u' ')));
        for (const QString& name : after)
            QVERIFY2(name == QLatin1String("bufferingChanged") || name == QLatin1String("playingChanged") ||
                         name == QLatin1String("disposedChanged"),
                     qPrintable(after.join(u' ')));
        QCOMPARE(after.count(QStringLiteral("disposedChanged")), 1);
        QVERIFY(!p->isPlaying());
        QVERIFY(!p->isBuffering());
        // Still nothing once the event loop has run the queued wake-ups and replies.
        QCoro::waitFor(std::move(opened));
        QCOMPARE(trail.names.mid(disposedFrom), after);
    }

    // libmpv names the address it failed to open, query and all: the token never reaches the
    // error stream nor the printed log.
    void reportedLinesCarryNoToken_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("connection refused") << refusedAddress(QStringLiteral("token=secretvalue"));
        QTest::newRow("link refused by the service (403)")
            << m_server.baseUrlString() + QStringLiteral("/dl?token=secretvalue&part=1");
    }
    void reportedLinesCarryNoToken() {
        QFETCH(QString, url);
        QVERIFY(!url.isEmpty());
        MpvPlayer player(MpvPlayer::Options{QStringLiteral("null"), false});
        EventLog log(&player);
        auto printed = std::make_unique<StdoutCapture>();
        auto opened = player.open(url);
        // QtTest writes to standard output too: waits here, checks once the capture is over.
        const bool reported = QTest::qWaitFor([&] { return log.count(QStringLiteral("error:")) > 0 && !player.isBuffering(); }, 20000);
        player.dispose();
        QCoro::waitFor(std::move(opened));
        const QString out = QString::fromUtf8(printed->text());
        printed.reset();

        const QString errors = log.all(QStringLiteral("error:")).join(u'\n');
        QVERIFY2(reported, qPrintable(log.join()));
        QVERIFY2(!errors.contains(QLatin1String("secretvalue")), qPrintable(errors));
        // The line that named the address is there, without its query.
        QVERIFY2(errors.contains(QStringLiteral("/dl?…")), qPrintable(errors));
        QVERIFY2(out.contains(QLatin1String("[KAVRO Player]: libmpv [stream] error: Failed to open http://127.0.0.1:")),
                 qPrintable(out));
        QVERIFY2(!out.contains(QLatin1String("secretvalue")), qPrintable(out));
    }
};

KAVRO_TEST_MAIN(TstPlayerHandlers)
#include "tst_player_handlers.moc"
