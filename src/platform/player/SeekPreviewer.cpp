/*
 * Takes pictures one at a time from a paused libmpv core and keeps them by bucket. request()
 * stores the wish and calls next(), which starts the core if there is none and otherwise seeks
 * once the core is loaded and idle. The playback restart after the seek leads to shoot(), and
 * finishStep() turns to the newest waiting wish. One timer bounds loading and each seek with its
 * screenshot; after giveUp() no step starts until stop() clears m_failed.
 */
#include "SeekPreviewer.h"

#include "MpvPlayer.h"

#include <mpv/client.h>

namespace kavro {

SeekPreviewer::SeekPreviewer(QObject* parent) : QObject(parent) {
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(kStepTimeoutMs);
    // The timeout comes from the event loop, not from inside a core callback, so giveUp() can run
    // directly.
    connect(&m_stepTimer, &QTimer::timeout, this, &SeekPreviewer::giveUp);
}

// The generation is captured now and compared when the queued call runs. stop() raises it, so a
// late failure of the former stream cannot mark a new one as failed.
void SeekPreviewer::giveUpLater() {
    // From inside the core's callbacks: the core goes once they have returned.
    QMetaObject::invokeMethod(
        this, [this, generation = m_generation] { if (generation == m_generation) giveUp(); }, Qt::QueuedConnection);
}

void SeekPreviewer::giveUp() {
    // This stream gives no pictures (it failed to open, or a seek never ended): no more tries
    // on it; what was taken stays.
    m_stepTimer.stop();
    if (m_client)
        m_client->close(QStringLiteral("preview given up"));
    m_client.reset();
    m_step = Step::Idle;
    m_loaded = false;
    m_failed = true;
    m_wanted.reset();
    m_current = -1;
}

SeekPreviewer::~SeekPreviewer() { stop(); }

// Negative times count as 0. With 10'000 ms buckets, 9'999 gives 0, 10'000 gives 1 and 25'400
// gives 2.
int SeekPreviewer::bucketOf(qint64 positionMillis) { return int(std::max<qint64>(0, positionMillis) / kBucketMillis); }

void SeekPreviewer::setSource(const QString& url, const HttpHeaders& headers) {
    if (url == m_url && headers == m_headers)
        return;
    // stop() also clears the address and headers, so the new ones are stored after it.
    stop();
    m_url = url;
    m_headers = headers;
}

void SeekPreviewer::stop() {
    ++m_generation;
    m_stepTimer.stop();
    if (m_client)
        m_client->close(QStringLiteral("preview stopped"));
    m_client.reset();
    m_step = Step::Idle;
    m_loaded = false;
    m_wanted.reset();
    m_current = -1;
    m_pictures.clear();
    m_taken = 0;
    m_failed = false;
    m_url.clear();
    m_headers.clear();
}

void SeekPreviewer::setHeld(bool held) {
    if (m_held == held)
        return;
    // Holding interrupts no running step; it only keeps next() from starting another. Wishes made
    // meanwhile replace each other, and the release starts the last.
    m_held = held;
    if (!m_held)
        next();
}

void SeekPreviewer::request(qint64 positionMillis) {
    if (m_url.isEmpty())
        return;
    const int bucket = bucketOf(positionMillis);
    // The picture is kept or already being taken. An older waiting wish is dropped too, as it is
    // no longer the newest.
    if (m_pictures.contains(bucket) || bucket == m_current) {
        m_wanted.reset();
        return;
    }
    m_wanted = bucket;
    m_wantedAt = std::max<qint64>(0, positionMillis);
    next();
}

bool SeekPreviewer::startCore() {
    auto client = std::make_unique<MpvClient>();
    MpvClient::Handlers handlers;
    handlers.event = [this](const mpv_event& event) { onEvent(event); };
    if (!client->start({QStringLiteral("null"), false}, handlers))
        return false;
    m_client = std::move(client);
    // Nothing but pictures: no sound, no subtitles, key frames only, decoded small in software,
    // a small cache, and it never plays on its own.
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, QString>>{
             {"aid", QStringLiteral("no")},
             {"sid", QStringLiteral("no")},
             {"pause", QStringLiteral("yes")},
             {"hr-seek", QStringLiteral("no")},
             {"hwdec", QStringLiteral("no")},
             {"vd-lavc-skiploopfilter", QStringLiteral("all")},
             {"vf", QStringLiteral("scale=w=%1:h=-2").arg(kPictureWidth)},
             {"cache", QStringLiteral("no")},
             {"demuxer-max-bytes", QStringLiteral("4MiB")},
             {"demuxer-max-back-bytes", QStringLiteral("1MiB")},
             {"demuxer-readahead-secs", QStringLiteral("0")},
             {"network-timeout", QStringLiteral("10")}})
        m_client->setPropertyNoReply(name, value);
    QVariantMap fileOptions;
    const QString fields = MpvPlayer::headerFieldsValue(m_headers);
    if (!fields.isEmpty())
        fileOptions.insert(QStringLiteral("http-header-fields"), fields);
    auto request = std::make_shared<MpvRequest>();
    m_client->command(request, {QStringLiteral("loadfile"), m_url, QStringLiteral("replace"), fileOptions},
                      [this](bool ok, const QVariant&) {
                          if (!ok)
                              giveUpLater();
                      });
    m_step = Step::Loading;
    m_stepTimer.start();
    return true;
}

void SeekPreviewer::next() {
    if (m_held || m_failed || !m_wanted || m_url.isEmpty())
        return;
    // The wish stays in m_wanted while the stream loads, and the first playback restart calls
    // next() again. If the core cannot start, the wish is dropped but m_failed stays false, so a
    // later request tries again.
    if (!m_client) {
        if (!startCore())
            m_wanted.reset();
        return;
    }
    if (m_step != Step::Idle || !m_loaded)
        return;
    m_current = *std::exchange(m_wanted, std::nullopt);
    m_step = Step::Seeking;
    m_stepTimer.start();
    // The time last wished for in this bucket (always inside the stream); the key frame
    // before it is what the bucket shows.
    const QString seconds = QString::number(double(m_wantedAt) / 1000.0, 'f', 3);
    m_client->commandNoReply({"seek", seconds.toUtf8().constData(), "absolute+keyframes"});
}

void SeekPreviewer::onEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_PLAYBACK_RESTART:
        // This event follows both a load and a seek; m_step tells them apart, and in other steps
        // it is ignored.
        if (m_step == Step::Loading) {
            // The first picture is on: the core is ready for seeks.
            m_loaded = true;
            m_step = Step::Idle;
            m_stepTimer.stop();
            next();
        } else if (m_step == Step::Seeking) {
            shoot();
        }
        break;
    case MPV_EVENT_END_FILE:
        if (m_step != Step::Idle || !m_loaded)
            giveUpLater();
        break;
    default:
        break;
    }
}

void SeekPreviewer::shoot() {
    // The timer is not restarted: the 8 seconds begun in next() cover the seek and the screenshot
    // together.
    m_step = Step::Shooting;
    const int bucket = m_current;
    auto request = std::make_shared<MpvRequest>();
    m_client->command(request, {QStringLiteral("screenshot-raw"), QStringLiteral("video")},
                      [this, bucket](bool ok, const QVariant& result) {
                          if (ok && bucket == m_current) {
                              const QVariantMap shot = result.toMap();
                              const int w = shot.value(QStringLiteral("w")).toInt();
                              const int h = shot.value(QStringLiteral("h")).toInt();
                              const int stride = shot.value(QStringLiteral("stride")).toInt();
                              // At 160 by 90, for example, the stride must be at least 640 and the
                              // data at least 57'600 bytes.
                              const QByteArray data = shot.value(QStringLiteral("data")).toByteArray();
                              // "bgr0": 32 bits a pixel, the unused byte last, as Qt's RGB32.
                              if (shot.value(QStringLiteral("format")).toString() == u"bgr0" && w > 0 && h > 0 &&
                                  stride >= 4 * w && data.size() >= qsizetype(stride) * h) {
                                  const QImage view(reinterpret_cast<const uchar*>(data.constData()), w, h, stride,
                                                    QImage::Format_RGB32);
                                  // The view only borrows the bytes of `data`, which ends with
                                  // this block, so the kept picture needs its own copy.
                                  m_pictures.insert(bucket, view.copy());
                                  ++m_taken;
                              }
                          }
                          // A failed screenshot ends the step as well, without a signal, and its
                          // bucket can be requested again.
                          finishStep();
                          if (m_pictures.contains(bucket))
                              Q_EMIT pictureReady(bucket);
                      });
}

void SeekPreviewer::finishStep() {
    m_stepTimer.stop();
    m_step = Step::Idle;
    m_current = -1;
    next();
}

}  // namespace kavro
