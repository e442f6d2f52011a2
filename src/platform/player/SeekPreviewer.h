#pragma once

#include "MpvClient.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QPair>
#include <QString>
#include <QTimer>

#include <optional>

namespace kavro {

// Small pictures of a stream at given times, for the seek bar: a second libmpv core of its own
// on the stream's resolved address, with no audio, no subtitles and no video output, paused,
// seeking to key frames only and taking each picture to memory at a small size. One picture at
// a time; the newest wanted time wins; pictures are kept by time bucket until the source changes.
// It starts on the first request and never asks the service for anything.
class SeekPreviewer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the player page owns it")
public:
    using HttpHeaders = QList<QPair<QString, QString>>;

    static constexpr qint64 kBucketMillis = 10'000;
    static constexpr int kPictureWidth = 160;
    // A seek that brings no picture within this long is given up.
    static constexpr int kStepTimeoutMs = 8000;

    explicit SeekPreviewer(QObject* parent = nullptr);
    ~SeekPreviewer() override;

    static int bucketOf(qint64 positionMillis);

    // The stream pictures come from; a new one drops the core and every picture.
    void setSource(const QString& url, const HttpHeaders& headers);
    // The picture of the bucket of `positionMillis` is wanted now (the newest wish replaces any
    // older one that has not started).
    void request(qint64 positionMillis);
    // While held, nothing new is asked of the core (the main player is buffering).
    void setHeld(bool held);
    // Stops the core; the source and the pictures are forgotten.
    void stop();

    bool isRunning() const { return m_client != nullptr; }
    bool hasPicture(int bucket) const { return m_pictures.contains(bucket); }
    QImage picture(int bucket) const { return m_pictures.value(bucket); }
    // Pictures taken so far by this source's core (tests and benchmarks).
    int picturesTaken() const { return m_taken; }
    // A seek or a picture is on its way.
    bool isAsking() const { return m_step == Step::Seeking || m_step == Step::Shooting; }
    // The bucket wanted next and not asked for yet.
    std::optional<int> waitingBucket() const { return m_wanted; }

Q_SIGNALS:
    void pictureReady(int bucket);

private:
    enum class Step { Idle, Loading, Seeking, Shooting };

    bool startCore();
    void next();
    void onEvent(const mpv_event& event);
    void shoot();
    void finishStep();
    void giveUp();
    void giveUpLater();

    QString m_url;
    HttpHeaders m_headers;
    std::unique_ptr<MpvClient> m_client;
    Step m_step = Step::Idle;
    bool m_loaded = false;
    bool m_held = false;
    bool m_failed = false;
    int m_generation = 0;
    std::optional<int> m_wanted;
    qint64 m_wantedAt = 0;
    int m_current = -1;
    QHash<int, QImage> m_pictures;
    int m_taken = 0;
    QTimer m_stepTimer;
};

}  // namespace kavro
