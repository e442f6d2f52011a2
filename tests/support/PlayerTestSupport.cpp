/*
 * Supplies player tests with demo clips, a text record of player events, track lookups and memory
 * readings. Clip references become playable URLs through a blocking HTTP request to the demo
 * server, so the server must be running before DemoStreams::fetch() or setFaults() is called. The
 * expected track lists use the same "language/title" form that describe() makes from real tracks,
 * so a test can compare the two directly. EventLog turns player signals into "name:value" strings,
 * and its lookups search that text.
 */
#include "PlayerTestSupport.h"

#include "presentation/screens/player/PlayerScreenState.h"

#include "DevServerProcess.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <malloc.h>
#ifdef __SANITIZE_ADDRESS__
// From libasan; g++ ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using kavro::MpvPlayer;
using kavro::PlayerTrack;

namespace {

const QString kMovieRef = QStringLiteral("https://cdn.kavro.invalid/mov-001/parte-1");      // the MP4 clip
const QString kEpisodeRef = QStringLiteral("https://cdn.kavro.invalid/ser-01-t1/parte-2");  // the Matroska clip

struct Answer {
    int status = 0;
    QByteArray body;
};

// Blocks in a local event loop until the reply finishes or 30 seconds pass. When no response
// headers arrived, the status attribute is invalid and toInt() makes it 0, which both callers
// treat as failure.
Answer send(const QString& method, const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers,
            const QByteArray& body = {}) {
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = nam.sendCustomRequest(request, method.toLatin1(), body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so the timer cannot fire on it after this function
    // has returned.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return a;
}

// Returns an empty string for any status but 200 or a reply without stream_url;
// DemoStreams::isValid() is then false.
QString resolve(DevServerProcess& server, const QString& ref) {
    QUrl url(server.baseUrlString() + QStringLiteral("/api/stream"));
    QUrlQuery query;
    // Encoded here because QUrlQuery leaves reserved characters such as ':' and '/' as they are:
    // "a:/b" goes out as "a%3A%2Fb".
    query.addQueryItem(QStringLiteral("url"), QString::fromLatin1(QUrl::toPercentEncoding(ref)));
    url.setQuery(query);
    const Answer a = send(QStringLiteral("GET"), url,
                          {{"X-API-Token", server.apiKey().toUtf8()},
                           {"Authorization", "Bearer " + server.demoToken(DevServerProcess::DemoUser::Vip).toUtf8()}});
    const QString path = QJsonDocument::fromJson(a.body).object().value(QStringLiteral("stream_url")).toString();
    if (a.status != 200 || path.isEmpty())
        return {};
    // A value such as "/a/b" gets the base URL put in front; one that starts with "http" is
    // already complete.
    return path.startsWith(QLatin1String("http")) ? path : server.baseUrlString() + path;
}

// The output options strip section wrappers and key names, so ffprobe prints only the seconds:
// "12.5" becomes 12500. A missing ffprobe, a timeout or output that is no number gives 0.
qint64 probeDurationMs(const QString& file) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("format=duration"), QStringLiteral("-of"),
                                            QStringLiteral("default=nw=1:nk=1"), file});
    if (!probe.waitForFinished(30000))
        return 0;
    return qint64(QString::fromLatin1(probe.readAllStandardOutput()).trimmed().toDouble() * 1000.0);
}

}  // namespace

DemoStreams DemoStreams::fetch(DevServerProcess& server) {
    DemoStreams d;
    d.mp4Url = resolve(server, kMovieRef);
    d.mkvUrl = resolve(server, kEpisodeRef);
    d.notMediaUrl = server.baseUrlString() + QStringLiteral("/");
    d.mp4File = DevServerProcess::mediaDir() + QStringLiteral("/clips/kavro-demo-800p-v2.mp4");
    d.mkvFile = DevServerProcess::mediaDir() + QStringLiteral("/clips/kavro-demo-720p-v2.mkv");
    return d;
}

// Only an empty byte array sends DELETE; any other text, "{}" included, is posted as it stands.
bool DemoStreams::setFaults(DevServerProcess& server, const QByteArray& json) {
    const QUrl url(server.baseUrlString() + QStringLiteral("/dev/faults"));
    const QList<QPair<QByteArray, QByteArray>> headers = {{"X-API-Token", server.apiKey().toUtf8()},
                                                          {"Content-Type", "application/json"}};
    const Answer a = json.isEmpty() ? send(QStringLiteral("DELETE"), url, headers)
                                    : send(QStringLiteral("POST"), url, headers, json);
    return a.status == 200;
}

// Any container name other than "mkv" means the MP4 clip, here and in the methods below.
qint64 DemoStreams::durationMs(const QString& container) const {
    return probeDurationMs(container == QLatin1String("mkv") ? mkvFile : mp4File);
}

qint64 DemoStreams::sizeBytes(const QString& container) const {
    // QFileInfo reports 0 for a clip that is not on disk.
    return QFileInfo(container == QLatin1String("mkv") ? mkvFile : mp4File).size();
}

// As libmpv reads them: Matroska carries titles, the MP4 clip only languages (libmpv does not
// take MP4 handler names for titles).
QStringList DemoStreams::expectedAudio(const QString& container) const {
    if (container == QLatin1String("mkv"))
        return {QStringLiteral("es-419/Español Latino"), QStringLiteral("es-ES/Castellano"),
                QStringLiteral("eng/English (Original)"), QStringLiteral("jpn/Japanese")};
    // The two Spanish tracks read the same here, so in the MP4 clip only their order tells them
    // apart.
    return {QStringLiteral("spa/"), QStringLiteral("spa/"), QStringLiteral("eng/"), QStringLiteral("jpn/")};
}

QStringList DemoStreams::expectedSubtitles(const QString& container) const {
    if (container == QLatin1String("mkv"))
        return {QStringLiteral("spa/Español (Completos)"), QStringLiteral("spa/Español (Forzados)"),
                QStringLiteral("eng/English SDH")};
    return {QStringLiteral("spa/"), QStringLiteral("spa/"), QStringLiteral("eng/hearing impaired")};
}

// Goes by the title, which the Matroska clip carries. Among the MP4 clip's expected subtitles no
// title contains "Completos", so there the result is a default PlayerTrack.
PlayerTrack DemoStreams::fullSpanishSubtitles(const QList<PlayerTrack>& tracks) const {
    return findTrack(tracks, QStringLiteral("spa"), QStringLiteral("Completos"));
}

// The player becomes the QObject parent, so a log made with new is deleted together with it.
EventLog::EventLog(MpvPlayer* p) : QObject(p) {
    auto tracksText = [](const QList<PlayerTrack>& list) {
        QStringList ids;
        for (const auto& t : list)
            ids << t.id;
        return ids.join(QLatin1Char(','));
    };
    connect(p, &MpvPlayer::positionChanged, this, [this](qint64 v) { add(QStringLiteral("position"), QString::number(v)); });
    connect(p, &MpvPlayer::durationChanged, this, [this](qint64 v) { add(QStringLiteral("duration"), QString::number(v)); });
    connect(p, &MpvPlayer::playingChanged, this, [this](bool v) { add(QStringLiteral("playing"), v ? "true" : "false"); });
    connect(p, &MpvPlayer::bufferingChanged, this, [this](bool v) { add(QStringLiteral("buffering"), v ? "true" : "false"); });
    connect(p, &MpvPlayer::bufferChanged, this, [this](qint64 v) { add(QStringLiteral("buffer"), QString::number(v)); });
    connect(p, &MpvPlayer::errorOccurred, this, [this](const QString& v) { add(QStringLiteral("error"), v); });
    // A bar parts the two lists: ids 1 and 2 against id 3 give "tracks:1,2|3", and two empty lists
    // give "tracks:|".
    connect(p, &MpvPlayer::tracksChanged, this, [this, tracksText](const QList<PlayerTrack>& a, const QList<PlayerTrack>& s) {
        add(QStringLiteral("tracks"), tracksText(a) + QLatin1Char('|') + tracksText(s));
    });
    connect(p, &MpvPlayer::trackChanged, this, [this](const PlayerTrack& a, const PlayerTrack& s) {
        add(QStringLiteral("track"), a.id + QLatin1Char('|') + s.id);
    });
    connect(p, &MpvPlayer::rateChanged, this, [this](double v) { add(QStringLiteral("rate"), QString::number(v)); });
    connect(p, &MpvPlayer::widthChanged, this, [this](int v) { add(QStringLiteral("width"), QString::number(v)); });
    connect(p, &MpvPlayer::heightChanged, this, [this](int v) { add(QStringLiteral("height"), QString::number(v)); });
    // This event has no value, so its whole entry is "ended:", and contains() needs the colon to
    // find it.
    connect(p, &MpvPlayer::ended, this, [this] { add(QStringLiteral("ended"), QString()); });
}

// The colon is added when absent, so "buffer" does not match "buffering:true". The predicate gets
// the text after the colon, and is asked only about entries of that event.
int EventLog::indexOfPrefix(const QString& name, const std::function<bool(const QString&)>& value) const {
    const QString prefix = name.endsWith(QLatin1Char(':')) ? name : name + QLatin1Char(':');
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].startsWith(prefix) && value(m_entries[i].mid(prefix.size())))
            return i;
    return -1;
}

QStringList EventLog::all(const QString& prefix) const {
    const QString p = prefix.endsWith(QLatin1Char(':')) ? prefix : prefix + QLatin1Char(':');
    QStringList out;
    for (const QString& e : m_entries)
        if (e.startsWith(p))
            out << e.mid(p.size());
    return out;
}

// Unlike in all(), the colon is added unconditionally, so name must come without one: "error:"
// would search for "error::".
QString EventLog::first(const QString& name) const {
    for (const QString& e : m_entries)
        if (e.startsWith(name + QLatin1Char(':')))
            return e;
    return {};
}

QString EventLog::last(const QString& name) const {
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (it->startsWith(name + QLatin1Char(':')))
            return *it;
    return {};
}

QStringList describe(const QList<PlayerTrack>& tracks) {
    QStringList out;
    for (const auto& t : tracks)
        out << t.language + QLatin1Char('/') + t.title;
    return out;
}

// Case is ignored and list order decides: "es" matches both "es-419" and "es-ES", and the earlier
// one wins. An empty titlePart fits every title. Without a match the result is a default
// PlayerTrack.
PlayerTrack findTrack(const QList<PlayerTrack>& tracks, const QString& language, const QString& titlePart) {
    for (const auto& t : tracks)
        if (!t.isPseudo() && t.language.startsWith(language, Qt::CaseInsensitive) &&
            t.title.contains(titlePart, Qt::CaseInsensitive))
            return t;
    return {};
}

// Pseudo tracks are not skipped here, unlike in findTrack(), so a selected one has its id
// returned.
QString selectedId(const QList<PlayerTrack>& tracks) {
    for (const auto& t : tracks)
        if (t.selected)
            return t.id;
    return {};
}

QList<QPair<QString, QString>> screenBufferingProperties() { return kavro::PlayerScreenState::bufferingProperties(); }

MemoryUse MemoryUse::now() {
    MemoryUse m;
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer owns malloc: mallinfo reads nothing, and freed blocks wait in its
    // quarantine, so only its own count of live allocations says what is in use.
    m.heapKiB = static_cast<long long>(__sanitizer_get_current_allocated_bytes() / 1024);
    // A negative value makes hasRss() false, so callers can tell there is no reading.
    m.rssKiB = -1;
#else
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts the bytes in use inside the arenas and hblkhd those in blocks mapped on
    // their own; without the second, large allocations would go uncounted.
    m.heapKiB = static_cast<long long>((info.uordblks + info.hblkhd) / 1024);
    // Freed memory that malloc keeps in its per-thread arenas (libmpv starts threads for every
    // core, so on a machine with many cores there are many) is not in use: hand it back first.
    malloc_trim(0);
    // Anonymous pages only: a leak is there. File pages (libraries and media paged in as the
    // cycles go) vary with what else the machine is doing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        // A line such as "RssAnon:   20480 kB" yields 20480, already in KiB. If the file cannot be
        // opened or has no such line, rssKiB stays 0.
        static const QRegularExpression rss(QStringLiteral("RssAnon:\\s+(\\d+)"));
        const auto match = rss.match(QString::fromLatin1(status.readAll()));
        if (match.hasMatch())
            m.rssKiB = match.captured(1).toLongLong();
    }
#endif
    return m;
}
