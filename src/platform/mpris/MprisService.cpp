/*
 * Two D-Bus adaptors turn the desktop's property reads and method calls into calls on the
 * MprisService that owns them, which answers from the current MediaSession. Reads are not cached:
 * state() asks the session anew each time and gives a default state when there is none. In the
 * other direction the session's signals lead to announce() and seeked(), which put changes on the
 * bus. Sessions count in milliseconds and the bus in microseconds; the service converts. Nothing
 * is announced until registerOn() has succeeded, but a session may be set before that.
 */
#include "MprisService.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <algorithm>

namespace kavro {

namespace {

MprisService* g_registered = nullptr;

// announce() names this interface as the owner of the changed values, so it must stay equal to the
// Q_CLASSINFO of MprisPlayerAdaptor.
constexpr auto kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// org.mpris.MediaPlayer2: the application.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanSetFullscreen READ no)
    Q_PROPERTY(bool Fullscreen READ no)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    explicit MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), m_service(service) {}
    bool no() const { return false; }
    bool canRaise() const { return m_service->canRaise(); }
    QString identity() const { return QStringLiteral("KAVRO"); }
    QString desktopEntry() const { return QStringLiteral("kavro"); }
    QStringList none() const { return {}; }

public Q_SLOTS:
    void Raise() { m_service->raise(); }
    void Quit() {}

private:
    MprisService* m_service;
};

// org.mpris.MediaPlayer2.Player: what plays.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ one)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(double Volume READ one)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ hasSession)
    Q_PROPERTY(bool CanPause READ hasSession)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ yes)
public:
    explicit MprisPlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), m_service(service) {
        // QtDBus relays an adaptor's own signals to the bus, so the service's seeked is passed on
        // to Seeked here.
        connect(service, &MprisService::seeked, this, &MprisPlayerAdaptor::Seeked);
    }
    QString playbackStatus() const { return m_service->playbackStatus(); }
    double one() const { return 1.0; }
    bool yes() const { return true; }
    QVariantMap metadata() const { return m_service->metadata(); }
    qlonglong position() const { return m_service->positionMicros(); }
    bool canGoNext() const { return m_service->canGoNext(); }
    bool canGoPrevious() const { return m_service->canGoPrevious(); }
    bool hasSession() const { return m_service->hasSession(); }
    bool canSeek() const { return m_service->canSeek(); }

public Q_SLOTS:
    void Next() { m_service->next(); }
    void Previous() { m_service->previous(); }
    void Pause() { m_service->pause(); }
    void PlayPause() { m_service->playPause(); }
    void Stop() { m_service->stop(); }
    void Play() { m_service->play(); }
    void Seek(qlonglong Offset) { m_service->seekBy(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) { m_service->setPosition(TrackId, Position); }
    void OpenUri(const QString&) {}

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    MprisService* m_service;
};

}  // namespace

MprisService::MprisService(QObject* parent) : QObject(parent), m_bus(QString()) {
    // No pointer to the adaptors is kept: as children of the service they are found by
    // ExportAdaptors in registerOn() and deleted along with it.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

MprisService::~MprisService() {
    if (m_registered) {
        m_bus.unregisterService(QString::fromLatin1(kServiceName));
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    }
    // A service registered later may have taken this place, so only its own entry is cleared.
    if (g_registered == this)
        g_registered = nullptr;
}

MprisService* MprisService::instance() { return g_registered; }

bool MprisService::registerOn(QDBusConnection bus) {
    if (m_registered || !bus.isConnected())
        return false;
    // The object goes up before the name, so whoever sees the name appear already finds the
    // interfaces there. If the name is refused, the object is taken down again and a later call
    // can start afresh.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(QString::fromLatin1(kServiceName))) {
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    m_bus = bus;
    m_registered = true;
    g_registered = this;
    // With nothing remembered as sent, announce() finds all of its values different and sends the
    // full set once.
    m_announced = {};
    announce();
    return true;
}

void MprisService::setSession(MediaSession* session) {
    if (m_session == session)
        return;
    disconnect(m_stateConnection);
    disconnect(m_seekConnection);
    m_session = session;
    // The new number gives the page its own track id in metadata(), so a SetPosition meant for the
    // previous page no longer matches.
    ++m_track;
    if (session) {
        m_stateConnection = connect(session, &MediaSession::mediaStateChanged, this, &MprisService::announce);
        m_seekConnection = connect(session, &MediaSession::mediaSeeked, this,
                                   [this](qint64 positionMs) { Q_EMIT seeked(positionMs * 1000); });
        // The captured pointer is only compared in clearSession(), never dereferenced, because the
        // page is already being destroyed by then.
        connect(session, &QObject::destroyed, this, [this, session] { clearSession(session); });
    }
    announce();
}

// QPointer is already null when destroyed() arrives, so an empty m_session must pass the check
// too; otherwise the desktop would not be told that the page has gone.
void MprisService::clearSession(MediaSession* session) {
    // A newer page may have taken over already.
    if (m_session != session && m_session)
        return;
    disconnect(m_stateConnection);
    disconnect(m_seekConnection);
    m_session = nullptr;
    announce();
}

MediaSessionState MprisService::state() const { return m_session ? m_session->mediaState() : MediaSessionState{}; }

QString MprisService::playbackStatus() const {
    if (!m_session)
        return QStringLiteral("Stopped");
    return state().playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap MprisService::metadata() const {
    if (!m_session)
        return {{QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    const MediaSessionState s = state();
    QVariantMap map{
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/kavro/desktop/track/%1").arg(m_track)))},
        {QStringLiteral("xesam:title"), s.title},
    };
    // An unknown length is left out rather than sent as 0. The 64-bit type matters: 5,400,000 ms
    // (90 minutes) becomes 5,400,000,000 µs, beyond a 32-bit int.
    if (s.durationMs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(s.durationMs) * 1000);
    if (!s.subtitle.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{s.subtitle});
    if (!s.artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), s.artUrl);
    return map;
}

qint64 MprisService::positionMicros() const { return qint64(state().positionMs) * 1000; }
bool MprisService::canSeek() const { return m_session && state().canSeek(); }
bool MprisService::canGoNext() const { return m_session && state().canGoNext; }
bool MprisService::canGoPrevious() const { return m_session && state().canGoPrevious; }

void MprisService::raise() {
    if (m_raiser)
        m_raiser();
}

void MprisService::play() {
    if (m_session && !state().playing)
        m_session->mediaPlay();
}

void MprisService::pause() {
    if (m_session && state().playing)
        m_session->mediaPause();
}

void MprisService::playPause() {
    if (m_session)
        m_session->mediaPlayPause();
}

void MprisService::stop() {
    if (m_session)
        m_session->mediaStop();
}

// canGoNext() is false without a session, so the pointer needs no check of its own; previous()
// relies on the same.
void MprisService::next() {
    if (canGoNext())
        m_session->mediaNext();
}

void MprisService::previous() {
    if (canGoPrevious())
        m_session->mediaPrevious();
}

void MprisService::seekBy(qint64 offsetMicros) {
    if (!canSeek())
        return;
    const MediaSessionState s = state();
    // canSeek() has ensured a duration above 0, so the clamp's bounds are in order. At 5,000 ms an
    // offset of -10,000,000 µs gives -5,000 and seeks to 0.
    m_session->mediaSeekTo(std::clamp<qint64>(s.positionMs + offsetMicros / 1000, 0, s.durationMs));
}

// A controller may still hold the id of an earlier track, whose position means nothing in the
// current one, so a mismatch is dropped. Unlike in seekBy(), a target past the end is ignored, not
// clamped: with a duration of 60,000 ms, 61,000,000 µs does nothing.
void MprisService::setPosition(const QDBusObjectPath& trackId, qint64 positionMicros) {
    if (!canSeek() || metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>() != trackId)
        return;
    const qint64 target = positionMicros / 1000;
    if (target < 0 || target > state().durationMs)
        return;
    m_session->mediaSeekTo(target);
}

void MprisService::announce() {
    if (!m_registered)
        return;
    // Position is absent because it advances all the time: controllers read it on demand and learn
    // of jumps from Seeked.
    const QVariantMap now{
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanSeek"), canSeek()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), hasSession()},
        {QStringLiteral("CanPause"), hasSession()},
    };
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    m_announced = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The signal carries the interface, the new values and the names of properties changed without
    // a value; that last list is empty because the values are sent along.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    m_bus.send(signal);
}

}  // namespace kavro

#include "MprisService.moc"
