#pragma once

#include "MediaSession.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

namespace kavro {

// The app on the session bus as an MPRIS media player (org.mpris.MediaPlayer2 and its .Player
// interface), so the desktop's media controls and media keys show and drive what plays.
// Without a session bus there is nothing to register and the app plays as before.
class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kServiceName = "org.mpris.MediaPlayer2.kavro";
    static constexpr auto kObjectPath = "/org/mpris/MediaPlayer2";

    explicit MprisService(QObject* parent = nullptr);
    ~MprisService() override;

    // The one registered on a bus, or none.
    static MprisService* instance();

    // false when the bus is not there or the name is taken.
    bool registerOn(QDBusConnection bus);
    bool isRegistered() const { return m_registered; }
    // What Raise does (brings the window forward).
    void setRaiser(std::function<void()> raiser) { m_raiser = std::move(raiser); }

    // The page that plays now; a later one replaces it. Clearing only clears that same page.
    void setSession(MediaSession* session);
    void clearSession(MediaSession* session);
    MediaSession* session() const { return m_session; }

    // The interfaces' values (the adaptors read them).
    bool canRaise() const { return bool(m_raiser); }
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 positionMicros() const;
    bool hasSession() const { return m_session != nullptr; }
    bool canSeek() const;
    bool canGoNext() const;
    bool canGoPrevious() const;

    // The interfaces' methods.
    void raise();
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seekBy(qint64 offsetMicros);
    void setPosition(const QDBusObjectPath& trackId, qint64 positionMicros);

Q_SIGNALS:
    void seeked(qint64 positionMicros);

private:
    MediaSessionState state() const;
    // Sends PropertiesChanged for what differs from the last values sent.
    void announce();

    QDBusConnection m_bus;
    bool m_registered = false;
    std::function<void()> m_raiser;
    QPointer<MediaSession> m_session;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_seekConnection;
    int m_track = 0;
    QVariantMap m_announced;
};

}  // namespace kavro
