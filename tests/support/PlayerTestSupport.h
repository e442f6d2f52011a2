#pragma once

// Helpers shared by the player tests and the player benchmark.

#include "platform/player/MpvPlayer.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class DevServerProcess;

// The demo service's generated clips (an MP4 film and a Matroska episode): where to play them
// and what they hold.
struct DemoStreams {
    QString mp4Url;
    QString mkvUrl;
    QString notMediaUrl;  // a page of the service that is no media at all
    QString mp4File;      // the clips on disk, for their sizes and durations
    QString mkvFile;

    bool isValid() const { return !mp4Url.isEmpty() && !mkvUrl.isEmpty(); }
    QString url(const QString& container) const { return container == QLatin1String("mkv") ? mkvUrl : mp4Url; }
    qint64 durationMs(const QString& container) const;
    qint64 sizeBytes(const QString& container) const;
    // "language/title" of each real track, in the order the clip carries them.
    QStringList expectedAudio(const QString& container) const;
    QStringList expectedSubtitles(const QString& container) const;
    // The Spanish subtitle track with every line (not the forced-only one).
    kavro::PlayerTrack fullSpanishSubtitles(const QList<kavro::PlayerTrack>& tracks) const;

    // Resolves both clips through the service's stream endpoint (as the VIP demo user).
    static DemoStreams fetch(DevServerProcess& server);
    // Sets (or with an empty object clears) the service's fault injection.
    static bool setFaults(DevServerProcess& server, const QByteArray& json);
};

// Every player event as "name:value" text, in arrival order.
class EventLog : public QObject {
public:
    explicit EventLog(kavro::MpvPlayer* player);

    QStringList entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    QString join() const { return m_entries.join(QLatin1Char('\n')); }
    bool contains(const QString& entry) const { return m_entries.contains(entry); }
    int indexOf(const QString& entry) const { return int(m_entries.indexOf(entry)); }
    int indexOfPrefix(const QString& name, const std::function<bool(const QString&)>& value) const;
    int count(const QString& prefix) const { return int(all(prefix).size()); }
    QStringList all(const QString& prefix) const;  // entries of one event, prefix stripped
    QString first(const QString& name) const;      // first "name:…" entry, whole
    QString last(const QString& name) const;

private:
    void add(const QString& name, const QString& value) { m_entries << name + QLatin1Char(':') + value; }
    QStringList m_entries;
};

// "language/title" of each track.
QStringList describe(const QList<kavro::PlayerTrack>& tracks);
// First track whose language starts with `language` and whose title contains `titlePart`.
kavro::PlayerTrack findTrack(const QList<kavro::PlayerTrack>& tracks, const QString& language,
                             const QString& titlePart = {});
// Id of the track libmpv plays, empty when none.
QString selectedId(const QList<kavro::PlayerTrack>& tracks);

// The network settings a player screen gives libmpv before opening a stream.
QList<QPair<QString, QString>> screenBufferingProperties();

// Heap in use (malloc arenas and mapped blocks) and resident set of this process. The resident
// set is -1 under AddressSanitizer, whose quarantine and shadow memory make it meaningless.
struct MemoryUse {
    long long heapKiB = 0;
    long long rssKiB = 0;
    bool hasRss() const { return rssKiB >= 0; }
    static MemoryUse now();
};
