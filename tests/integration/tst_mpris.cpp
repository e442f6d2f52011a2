// The app as an MPRIS media player on a private session bus: what the desktop's media controls
// read, and what their buttons and media keys do to the page that plays.
#include "TestMain.h"
#include "MprisClient.h"
#include "PrivateBus.h"
#include "ScreenFixture.h"

#include "platform/mpris/MprisService.h"
#include "presentation/screens/player/PlayerMediaSession.h"
#include "presentation/screens/player/PlayerScreenState.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

using namespace kavro;

namespace {

const QString kRoot = MprisClient::kRoot;
const QString kPlayer = MprisClient::kPlayer;

// A page that plays, as a script: its state is set by the test, its calls are written down.
class ScriptedSession : public MediaSession {
public:
    // Times are in milliseconds: a length of 120'000 and a position of 5'000, which the bus side
    // reads as 120'000'000 and 5'000'000 microseconds. The flags start as playing, with no next
    // and no previous episode.
    MediaSessionState state{QStringLiteral("La Serie"), QStringLiteral("T1 • Episodio 2"),
                            QStringLiteral("https://img.kavro.invalid/ser-01.jpg"), 120'000, 5'000, true, false, false};
    QStringList calls;

    MediaSessionState mediaState() const override { return state; }
    // The media calls only write to the log and leave `state` alone: after mediaPause() the
    // session still says it is playing until the test edits it.
    void mediaPlay() override { calls << QStringLiteral("play"); }
    void mediaPause() override { calls << QStringLiteral("pause"); }
    void mediaPlayPause() override { calls << QStringLiteral("playPause"); }
    void mediaStop() override { calls << QStringLiteral("stop"); }
    void mediaNext() override { calls << QStringLiteral("next"); }
    void mediaPrevious() override { calls << QStringLiteral("previous"); }
    void mediaSeekTo(qint64 positionMs) override { calls << QStringLiteral("seek:%1").arg(positionMs); }
    // Edits first and signals second, so whoever reads mediaState() on the signal gets the new
    // values. Writing to `state` directly signals nothing, which is enough before setSession().
    void change(const std::function<void(MediaSessionState&)>& edit) {
        edit(state);
        Q_EMIT mediaStateChanged();
    }
};

// What the desktop's side hears: PropertiesChanged of the player interface, and Seeked.
class Listener : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

public Q_SLOTS:
    // Properties of all interfaces on an object are announced through the one
    // org.freedesktop.DBus.Properties signal, so the interface name has to be checked here. The
    // third argument, the invalidated names, is not recorded.
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == kPlayer)
            changes << changed;
    }
    void seeked(qlonglong position) { seeks << position; }
};

}  // namespace

// Runs both ends of the bus in one process: m_service answers on the connection "app", while
// m_client and m_listener use "desktop". The bus, the desktop connection and the client last for
// the whole run; the service and the listener are made anew for each test and each data row. m_bus
// is declared first, so it is destroyed last, after the members that use it.
class MprisTest : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    // A placeholder until initTestCase() assigns the real connection, as QDBusConnection has no
    // default constructor.
    QDBusConnection m_desktop{QString()};
    std::unique_ptr<MprisService> m_service;
    std::unique_ptr<Listener> m_listener;
    int m_raised = 0;

    std::unique_ptr<MprisClient> m_client;
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        return m_client->call(interface, method, arguments);
    }
    QVariant get(const QString& interface, const QString& property) { return m_client->get(interface, property); }
    QVariantMap metadata() { return m_client->metadata(); }
    // The last value a PropertiesChanged carried for `property`.
    QVariant lastAnnounced(const QString& property) const {
        // Searches from the newest signal back, because a signal carries only what changed. After
        // {PlaybackStatus: Paused} and then {CanGoNext: true}, asking for PlaybackStatus skips the
        // second map and finds Paused in the first.
        for (auto it = m_listener->changes.crbegin(); it != m_listener->changes.crend(); ++it)
            if (it->contains(property))
                return it->value(property);
        // An invalid variant converts to an empty string, so a QTRY_COMPARE on a status not
        // announced yet keeps waiting.
        return QVariant();
    }

private Q_SLOTS:
    void initTestCase() {
        const QString failure = m_bus.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_desktop = m_bus.connect(QStringLiteral("desktop"));
        QVERIFY(m_desktop.isConnected());
        m_client = std::make_unique<MprisClient>(m_desktop);
        // A static setting, made here so that it is in place when playerPage() creates its page.
        PlayerScreenState::setPlayerOptions({QStringLiteral("null"), false});
    }

    void init() {
        m_service = std::make_unique<MprisService>();
        m_service->setRaiser([this] { ++m_raised; });
        QVERIFY(m_service->registerOn(m_bus.connect(QStringLiteral("app"))));
        // Registering makes this service the global instance; noBusNoService() checks that a
        // failed registration does not.
        QCOMPARE(MprisService::instance(), m_service.get());
        m_listener = std::make_unique<Listener>();
        // SLOT() is a string matched at run time, so a signature that differs from the listener's
        // slot makes connect() return false instead of failing to compile. Hence the QVERIFY on
        // both connections.
        QVERIFY(m_desktop.connect(QString(), QString::fromLatin1(MprisService::kObjectPath),
                                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                                  m_listener.get(), SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(m_desktop.connect(QString(), QString::fromLatin1(MprisService::kObjectPath), kPlayer,
                                  QStringLiteral("Seeked"), m_listener.get(), SLOT(seeked(qlonglong))));
        // The match rules go to the bus without waiting; a blocking call on the same connection
        // is answered after them, so no announcement can come before the listener hears it.
        QVERIFY(m_desktop.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
        m_raised = 0;
    }

    // The service goes first, while its connection is still open. disconnectFromBus() only drops
    // the name's reference, and the connection closes once no QDBusConnection copy holds it, so a
    // service still alive could keep it open. Dropping the name lets the next init() use "app"
    // again.
    void cleanup() {
        m_service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        m_listener.reset();
    }

    void describesTheApp() {
        QCOMPARE(get(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("KAVRO"));
        QCOMPARE(get(kRoot, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("kavro"));
        QCOMPARE(get(kRoot, QStringLiteral("CanRaise")).toBool(), true);
        QCOMPARE(get(kRoot, QStringLiteral("CanQuit")).toBool(), false);
        // m_raised is compared without waiting, so the raiser must have run by the time the call
        // is answered.
        QCOMPARE(call(kRoot, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_raised, 1);
        // Nothing plays: stopped, no track, nothing to press.
        QCOMPARE(get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
        // The property name doubles as the failure message, since one line checks all five.
        for (const char* property : {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"})
            QVERIFY2(!get(kPlayer, QString::fromLatin1(property)).toBool(), property);
        QCOMPARE(get(kPlayer, QStringLiteral("CanControl")).toBool(), true);
        // With no page to act on, the button is still answered with a plain reply and not with a
        // D-Bus error.
        QCOMPARE(call(kPlayer, QStringLiteral("PlayPause")).type(), QDBusMessage::ReplyMessage);
    }

    // Status and metadata follow the page; only what changed is announced.
    void statusAndMetadataFollowTheSession() {
        ScriptedSession session;
        m_service->setSession(&session);
        // Signals arrive through the event loop after setSession() has returned, so announced
        // values need the QTRY form; a property read is a round trip and can be compared directly.
        QTRY_COMPARE(lastAnnounced(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        const QVariantMap announced = MprisClient::asMap(lastAnnounced(QStringLiteral("Metadata")));
        QCOMPARE(announced.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("La Serie"));
        const QVariantMap m = metadata();
        // Compares the whole map, track id included: the announced metadata and the metadata read
        // later must name the same track.
        QCOMPARE(m, announced);
        // xesam:artist is a list of strings in MPRIS, so the page's single detail line becomes a
        // list of one.
        QCOMPARE(m.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("T1 • Episodio 2")});
        QCOMPARE(m.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("https://img.kavro.invalid/ser-01.jpg"));
        QCOMPARE(m.value(QStringLiteral("mpris:length")).toLongLong(), 120'000'000);
        // Only the prefix is fixed. The rest tells tracks apart, which setPositionOfAnotherTrack()
        // depends on.
        const QString track = m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        QVERIFY(track.startsWith(QStringLiteral("/com/kavro/desktop/track/")));
        QCOMPARE(get(kPlayer, QStringLiteral("Position")).toLongLong(), 5'000'000);
        QCOMPARE(get(kPlayer, QStringLiteral("CanSeek")).toBool(), true);

        const int before = int(m_listener->changes.size());
        session.change([](MediaSessionState& s) { s.playing = false; });
        QTRY_COMPARE(m_listener->changes.size(), before + 1);
        // The exact map is compared, so a signal that repeated unchanged properties such as
        // Metadata would fail here.
        QCOMPARE(m_listener->changes.last(), (QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}}));
        // The position alone is never announced.
        session.change([](MediaSessionState& s) { s.positionMs = 9'000; });
        // This second change also proves that the first was silent: signals arrive in order, so an
        // announced position would add a map of its own or an extra key to this one. Counting from
        // `before`, the pause is +1, the position adds nothing and CanGoNext is +2.
        session.change([](MediaSessionState& s) { s.canGoNext = true; });
        QTRY_COMPARE(m_listener->changes.size(), before + 2);
        QCOMPARE(m_listener->changes.last(), (QVariantMap{{QStringLiteral("CanGoNext"), true}}));
        QCOMPARE(get(kPlayer, QStringLiteral("Position")).toLongLong(), 9'000'000);

        m_service->clearSession(&session);
        QTRY_COMPARE(lastAnnounced(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    }

    // The buttons and keys, as the page would get them.
    void methodsReachThePage_data() {
        // Each row starts from the scripted position of 5'000 ms. Arguments are in microseconds as
        // on the bus, expected calls in milliseconds as the page gets them. The qlonglong casts
        // matter: D-Bus is strict about types, and a plain int would go out as a 32-bit argument.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("hasEpisodes");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QStringList>("calls");
        const qint64 d = 120'000;
        QTest::newRow("PlayPause") << "PlayPause" << QVariantList{} << true << false << d << QStringList{"playPause"};
        QTest::newRow("Play while paused") << "Play" << QVariantList{} << false << false << d << QStringList{"play"};
        // Play and Pause are passed on only if they would change something; an empty list means
        // that the page hears nothing.
        QTest::newRow("Play while playing") << "Play" << QVariantList{} << true << false << d << QStringList{};
        QTest::newRow("Pause while playing") << "Pause" << QVariantList{} << true << false << d << QStringList{"pause"};
        QTest::newRow("Pause while paused") << "Pause" << QVariantList{} << false << false << d << QStringList{};
        QTest::newRow("Stop") << "Stop" << QVariantList{} << true << false << d << QStringList{"stop"};
        QTest::newRow("Next without episodes") << "Next" << QVariantList{} << true << false << d << QStringList{};
        QTest::newRow("Next") << "Next" << QVariantList{} << true << true << d << QStringList{"next"};
        QTest::newRow("Previous") << "Previous" << QVariantList{} << true << true << d << QStringList{"previous"};
        // Seek is relative: 5'000 ms plus 10'000'000 µs gives 15'000 ms.
        QTest::newRow("Seek +10 s") << "Seek" << QVariantList{qlonglong(10'000'000)} << true << false << d
                                    << QStringList{"seek:15000"};
        // 5'000 - 60'000 = -55'000 ms, which is raised to 0.
        QTest::newRow("Seek before the start") << "Seek" << QVariantList{qlonglong(-60'000'000)} << true << false << d
                                               << QStringList{"seek:0"};
        // 5'000 + 600'000 = 605'000 ms, which is cut to the length of 120'000.
        QTest::newRow("Seek past the end") << "Seek" << QVariantList{qlonglong(600'000'000)} << true << false << d
                                           << QStringList{"seek:120000"};
        // A length of 0 means it is not known yet, so there is no end to limit the seek to and it
        // is dropped. The qint64 cast matches the column's type, which QTest checks.
        QTest::newRow("Seek with no length yet") << "Seek" << QVariantList{qlonglong(10'000'000)} << true << false
                                                 << qint64(0) << QStringList{};
        // Unlike Seek, SetPosition is not limited to the length: 130'000 ms lies past 120'000, so
        // the call is ignored.
        QTest::newRow("SetPosition out of range") << "SetPosition" << QVariantList{qlonglong(130'000'000)} << true
                                                  << false << d << QStringList{};
        // An absolute position, so the starting 5'000 ms plays no part.
        QTest::newRow("SetPosition") << "SetPosition" << QVariantList{qlonglong(30'000'000)} << true << false << d
                                     << QStringList{"seek:30000"};
    }
    void methodsReachThePage() {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(bool, playing);
        QFETCH(bool, hasEpisodes);
        QFETCH(qint64, duration);
        QFETCH(QStringList, calls);
        ScriptedSession session;
        session.state.playing = playing;
        session.state.canGoNext = session.state.canGoPrevious = hasEpisodes;
        session.state.durationMs = duration;
        m_service->setSession(&session);
        // SetPosition takes the track id as its first argument. The id exists only once the
        // session is set, so the data rows cannot hold it.
        if (method == QLatin1String("SetPosition"))
            arguments.prepend(QVariant::fromValue(metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>()));
        const QDBusMessage reply = call(kPlayer, method, arguments);
        // Ignored calls must succeed as well: rows that expect no call to the page still require a
        // normal reply.
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QCOMPARE(session.calls, calls);
    }

    // A position for a track that no longer plays is dropped.
    void setPositionOfAnotherTrack() {
        ScriptedSession first;
        m_service->setSession(&first);
        const QDBusObjectPath old = metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
        // Both sessions describe the same title, picture and length, so the ids must differ by
        // session and not by content.
        ScriptedSession second;
        m_service->setSession(&second);
        QCOMPARE(call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(old), qlonglong(30'000'000)}).type(),
                 QDBusMessage::ReplyMessage);
        // 30'000 ms is within the second track's length, so only the stale id can be the reason
        // for dropping the call.
        QVERIFY(first.calls.isEmpty() && second.calls.isEmpty());
    }

    // The newest page keeps the controls: an older one leaving takes nothing with it.
    void newestPageKeepsTheControls() {
        // On the heap, so that it can be destroyed in the middle of the test while the newer
        // session and the service live on.
        auto older = std::make_unique<ScriptedSession>();
        ScriptedSession newer;
        newer.state.title = QStringLiteral("Episodio 3");
        m_service->setSession(older.get());
        m_service->setSession(&newer);
        // Clearing a session that is not the current one must change nothing, and neither must its
        // destruction on the next line.
        m_service->clearSession(older.get());
        older.reset();
        QCOMPARE(metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Episodio 3"));
        QCOMPARE(get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        // A page that goes without saying so leaves the controls stopped.
        {
            // Destroyed at the closing brace without clearSession(), so the service has to notice
            // by itself and must not keep a dangling pointer.
            ScriptedSession gone;
            m_service->setSession(&gone);
        }
        // `newer` is still alive here, yet the controls do not fall back to it: a replaced session
        // does not come back.
        QCOMPARE(get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    }

    void noBusNoService() {
        // Removes the service that init() registered; otherwise instance() below could still
        // return it.
        m_service.reset();
        MprisService alone;
        QVERIFY(!alone.registerOn(QDBusConnection(QStringLiteral("nowhere"))));
        QVERIFY(!MprisService::instance());
        ScriptedSession session;
        // Without a bus the service still passes direct calls on to its session.
        alone.setSession(&session);
        alone.playPause();
        QCOMPARE(session.calls, QStringList{QStringLiteral("playPause")});
    }

    // The player page itself: what it plays, its seeks and episodes, and its end.
    void playerPage() {
        ScreenFixture f;
        ScreenFixture::await(f.api().saveToken(QStringLiteral("tok-secret")));
        ScriptedResponse held = ScriptedResponse::json("{}");
        held.hold = true;
        f.server().on("GET", "/api/stream", held);
        // The action below captures this by reference. Declared before the page, it outlives it.
        int nexts = 0;
        auto page = std::make_unique<PlayerScreenState>();
        page->setServices(f.services());
        page->setProperty("title", QStringLiteral("La Serie"));
        page->setProperty("detailLine", QStringLiteral("Episodio 2"));
        page->setProperty("streamUrl", QStringLiteral("https://cdn.kavro.invalid/ser-01/t1-e2"));
        page->setProperty("imageUrl", QStringLiteral("https://img.kavro.invalid/ser-01.jpg"));
        page->setProperty("startPositionMillis", qint64(0));
        // Only a next action is set, which is why CanGoNext is true and CanGoPrevious false
        // further down.
        page->setProperty("nextEpisodeAction",
                          QVariant::fromValue(PageAction::bind(page.get(), [&nexts](const QVariant&) { ++nexts; })));
        page->start();
        // The test emits the player's signals itself, so no media has to play. 2'400'000 ms
        // becomes 2'400'000'000 µs, more than a 32-bit int holds, hence toLongLong() below.
        Q_EMIT page->player()->durationChanged(2'400'000);
        Q_EMIT page->player()->playingChanged(true);
        Q_EMIT page->player()->positionChanged(250);
        QTRY_COMPARE(lastAnnounced(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        const QVariantMap m = metadata();
        QCOMPARE(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("La Serie"));
        QCOMPARE(m.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Episodio 2")});
        QCOMPARE(m.value(QStringLiteral("mpris:length")).toLongLong(), 2'400'000'000);
        QCOMPARE(get(kPlayer, QStringLiteral("CanGoNext")).toBool(), true);
        QCOMPARE(get(kPlayer, QStringLiteral("CanGoPrevious")).toBool(), false);

        // Steady playback is no seek; a jump is, wherever it came from.
        Q_EMIT page->player()->positionChanged(500);
        Q_EMIT page->player()->positionChanged(600'000);
        // The steps to 250 and 500 must not appear in the list; only the jump from 500 to 600'000
        // ms does, in microseconds.
        QTRY_COMPARE(m_listener->seeks, QList<qlonglong>{600'000'000});

        QCOMPARE(call(kPlayer, QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
        // Checked right after the reply: the page's action has to run before the call is answered.
        QCOMPARE(nexts, 1);
        Q_EMIT page->player()->playingChanged(false);
        QTRY_COMPARE(lastAnnounced(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));

        // Stop leaves the page; the controls then show nothing playing.
        QCOMPARE(call(kPlayer, QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(!page->isShown());
        // The page object still exists at this point, so it is leaving the screen, not
        // destruction, that stops the controls.
        QTRY_COMPARE(lastAnnounced(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    }
};

// Listener and MprisTest use Q_OBJECT inside a .cpp file, so the generated moc code has to be
// included at the end, after both classes are defined.
KAVRO_TEST_MAIN(MprisTest)
#include "tst_mpris.moc"
