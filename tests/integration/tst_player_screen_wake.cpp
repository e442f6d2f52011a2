// Screen wake: a playing player holds off the screensaver through the session bus. The test
// runs its own session bus with a stand-in org.freedesktop.ScreenSaver service.
#include "TestMain.h"

#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "PrivateBus.h"
#include "platform/player/MpvPlayer.h"
#include "platform/player/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSet>
#include <QTest>

using namespace kavro;

// Each call is logged as a string and the cookies still held sit in `active`, so a test can check
// the order of calls as well as what is left held. Without the class info Qt would export the
// slots under an interface name built from the class name, and calls addressed to
// org.freedesktop.ScreenSaver would not find them.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    QSet<uint> active;

public Q_SLOTS:
    // An empty reason is logged as "-" and a given one as "reason", so the tests check that there
    // is one without fixing its wording.
    uint Inhibit(const QString& application, const QString& reason) {
        const uint cookie = m_next++;
        active.insert(cookie);
        calls << QStringLiteral("Inhibit:%1:%2").arg(application, reason.isEmpty() ? "-" : "reason");
        return cookie;
    }
    // remove() is true only for a cookie still in the set, so releasing one twice, or one never
    // handed out, is logged as "unknown".
    void UnInhibit(uint cookie) {
        calls << QStringLiteral("UnInhibit:%1").arg(active.remove(cookie) ? "held" : "unknown");
    }

private:
    // Not reset between tests, so a late release from one test cannot match a cookie of the next.
    uint m_next = 7;
};

class TstPlayerScreenWake : public QObject {
    Q_OBJECT

private:
    PrivateBus m_bus;
    DevServerProcess m_server;
    DemoStreams m_streams;
    FakeScreenSaver m_service;
    QDBusConnection m_serviceConnection{QString()};

    // Takes the name first and exports the object only if that worked.
    bool registerService() {
        return m_serviceConnection.registerService(ScreenSaverInhibitor::serviceName()) &&
               m_serviceConnection.registerObject(ScreenSaverInhibitor::objectPath(), &m_service,
                                                  QDBusConnection::ExportAllSlots);
    }
    // The match is anchored at the start, so "Inhibit" does not count "UnInhibit:held".
    int countCalls(const QString& prefix) const {
        return int(std::count_if(m_service.calls.begin(), m_service.calls.end(),
                                 [&](const QString& c) { return c.startsWith(prefix); }));
    }

private Q_SLOTS:
    void initTestCase() {
        // A private session bus, so the desktop's own screensaver is never touched.
        const QString failure = m_bus.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Must precede the first use of sessionBus(), which opens the shared connection once and
        // keeps it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        m_serviceConnection = m_bus.connect(QStringLiteral("fake-screensaver"));
        QVERIFY(m_serviceConnection.isConnected());
        QVERIFY(registerService());

        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        m_streams = DemoStreams::fetch(m_server);
        QVERIFY(m_streams.isValid());
    }
    void init() { m_service.calls.clear(); }
    // Whatever a test left held is let go before the next one counts calls.
    void cleanup() { QTRY_VERIFY(m_service.active.isEmpty()); }

    // Held while playing; let go on pause, at the end of the stream and on dispose.
    void heldOnlyWhilePlaying() {
        MpvPlayer player(MpvPlayer::Options{QStringLiteral("null"), false});
        auto opened = player.open(m_streams.url(QStringLiteral("mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 20000);
        QTRY_COMPARE(m_service.active.size(), 1);
        QCOMPARE(m_service.calls.value(0), QStringLiteral("Inhibit:KAVRO:reason"));

        player.pause();
        QTRY_VERIFY(m_service.active.isEmpty());
        // One slot call both removes the cookie and logs it, so once `active` is empty the entry
        // is there.
        QCOMPARE(m_service.calls.last(), QStringLiteral("UnInhibit:held"));
        player.play();
        QTRY_COMPARE(m_service.active.size(), 1);

        // Leaves one second to play, so playback ends by itself and not through pause().
        player.seek(m_streams.durationMs(QStringLiteral("mp4")) - 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 15000);
        QTRY_VERIFY(m_service.active.isEmpty());

        auto reopened = player.open(m_streams.url(QStringLiteral("mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 20000);
        QTRY_COMPARE(m_service.active.size(), 1);
        player.dispose();
        QTRY_VERIFY(m_service.active.isEmpty());
        // Three holds: first open, play() after the pause, reopening. Three releases: pause, end
        // of stream, dispose. A repeated request would raise a count.
        QCOMPARE(countCalls(QStringLiteral("Inhibit")), 3);
        QCOMPARE(countCalls(QStringLiteral("UnInhibit:held")), 3);
    }

    void nothingWhenKeepingAwakeIsOff() {
        MpvPlayer player(MpvPlayer::Options{QStringLiteral("null"), false});
        player.setKeepScreenAwake(false);
        auto opened = player.open(m_streams.url(QStringLiteral("mp4")));
        // Right after open() a count of zero would prove little; half a second of playback gives
        // an unwanted call time to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 500, 20000);
        QCOMPARE(countCalls(QStringLiteral("Inhibit")), 0);
        // Switching on during playback must take the hold without another play(). The player is
        // then destroyed while holding it, and cleanup() waits for that release.
        player.setKeepScreenAwake(true);
        QTRY_COMPARE(m_service.active.size(), 1);
    }

    // A release asked for before the service has answered still reaches it, also from an
    // inhibitor that is gone by then.
    void releaseBeforeTheAnswer_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("released") << false;
        QTest::newRow("destroyed") << true;
    }
    void releaseBeforeTheAnswer() {
        QFETCH(bool, destroy);
        auto inhibitor = std::make_unique<ScreenSaverInhibitor>();
        inhibitor->setInhibited(true);
        destroy ? inhibitor.reset() : inhibitor->setInhibited(false);
        QTRY_COMPARE(m_service.calls.size(), 2);
        QCOMPARE(m_service.calls.value(0), QStringLiteral("Inhibit:KAVRO:reason"));
        // "held" shows that the release carried the real cookie, which could be known only after
        // the answer.
        QCOMPARE(m_service.calls.value(1), QStringLiteral("UnInhibit:held"));
        QVERIFY(m_service.active.isEmpty());
    }

    // No such service on the bus: playback is not disturbed and nothing is held.
    void silentWithoutTheService() {
        QVERIFY(m_serviceConnection.unregisterService(ScreenSaverInhibitor::serviceName()));
        // QVERIFY returns from the function on failure, so a guard puts the name back for later
        // tests. Being declared before the player, it runs after the player is destroyed, which
        // therefore also happens without the service.
        auto restore = qScopeGuard([this] { m_serviceConnection.registerService(ScreenSaverInhibitor::serviceName()); });
        MpvPlayer player(MpvPlayer::Options{QStringLiteral("null"), false});
        auto opened = player.open(m_streams.url(QStringLiteral("mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying() && player.position() > 500, 20000);
        player.pause();
        QTRY_VERIFY(!player.isPlaying());
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 5000);
        QVERIFY(m_service.calls.isEmpty());
    }
};

KAVRO_TEST_MAIN(TstPlayerScreenWake)
#include "tst_player_screen_wake.moc"
