#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSize>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "data/services/ImageLoaderService.h"

class QQuickItem;
class QVariantAnimation;

namespace kavro {

// What one of the two cross-fade layers of a KavroNetworkImage shows.
struct ImageLayer {
    QString kind;  // "img", "loading", "err" or "" (nothing)
    QUrl source;   // the picture, for "img"
    QString token;
    bool operator==(const ImageLayer&) const = default;
};

// The behaviour behind KavroNetworkImage: asks the loader for the bytes (memory first, so a
// picture seen before is there on the first frame), keeps the cancel action of a waiting
// request, and decides what each of the two cross-fade layers shows. A picture is decoded no
// larger than the view (its parent item) shows it, in device pixels.
class NetworkImageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(int memCacheWidth READ memCacheWidth WRITE setMemCacheWidth NOTIFY memCacheSizeChanged)
    Q_PROPERTY(int memCacheHeight READ memCacheHeight WRITE setMemCacheHeight NOTIFY memCacheSizeChanged)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(int fadeDuration READ fadeDuration WRITE setFadeDuration NOTIFY fadeDurationChanged)
    Q_PROPERTY(kavro::ImageLoaderService* loader READ loader WRITE setLoader NOTIFY loaderChanged)
    // While true a picture that is not in memory is not asked for until the loader has nothing
    // else to do (or this turns false), and a request still with the loader is withdrawn: a view
    // out of sight (a shelf below the fold) waits behind the ones the user sees, which the
    // loader's newest-first order would otherwise put after it.
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY heldChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY contentChanged)
    Q_PROPERTY(bool hasBytes READ hasBytes NOTIFY contentChanged)
    Q_PROPERTY(QString contentKey READ contentKey NOTIFY contentChanged)
    Q_PROPERTY(int frontLayer READ frontLayer NOTIFY contentChanged)
    // Decode the picture before the next frame (it was at hand at once). Changes before the
    // layers do, so an image never starts loading with the previous setting.
    Q_PROPERTY(bool synchronousDecode READ synchronousDecode NOTIFY synchronousDecodeChanged)
    // What each layer shows ("img", "loading", "err" or "" for nothing) and, for "img", its
    // picture: plain properties, read by every binding of the view without a value wrapper.
    Q_PROPERTY(QString layer0Kind READ layer0Kind NOTIFY layersChanged)
    Q_PROPERTY(QUrl layer0Source READ layer0Source NOTIFY layersChanged)
    Q_PROPERTY(QString layer1Kind READ layer1Kind NOTIFY layersChanged)
    Q_PROPERTY(QUrl layer1Source READ layer1Source NOTIFY layersChanged)
    // The layer behind still holds something: a cross-fade is under way.
    Q_PROPERTY(bool fading READ fading NOTIFY layersChanged)
    // The layers' opacities through a cross-fade: the new content comes in ease-out while the
    // old goes ease-in, each from where it stood. Driven here rather than by states and
    // transitions in every view: a grid has a hundred of these alive.
    Q_PROPERTY(qreal layer0Opacity READ layer0Opacity NOTIFY opacitiesChanged)
    Q_PROPERTY(qreal layer1Opacity READ layer1Opacity NOTIFY opacitiesChanged)
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(int verticalAlignment READ verticalAlignment NOTIFY alignmentChanged)
public:
    static constexpr int kDiskGraceMs = 100;

    explicit NetworkImageState(QObject* parent = nullptr);
    ~NetworkImageState() override;

    void classBegin() override;
    void componentComplete() override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    int memCacheWidth() const { return m_memCacheWidth; }
    void setMemCacheWidth(int width);
    int memCacheHeight() const { return m_memCacheHeight; }
    void setMemCacheHeight(int height);
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    int fadeDuration() const { return m_fadeDuration; }
    void setFadeDuration(int ms);
    ImageLoaderService* loader() const;
    void setLoader(ImageLoaderService* loader);
    bool held() const { return m_held; }
    void setHeld(bool held);

    bool isLoading() const { return m_isLoading; }
    bool hasBytes() const { return !m_bytes.isEmpty(); }
    QString contentKey() const { return m_contentKey; }
    int frontLayer() const { return m_front; }
    bool synchronousDecode() const { return m_bytesSynchronous; }
    QString layer0Kind() const { return m_layers[0].kind; }
    QUrl layer0Source() const { return m_layers[0].source; }
    QString layer1Kind() const { return m_layers[1].kind; }
    QUrl layer1Source() const { return m_layers[1].source; }
    bool fading() const { return !m_layers[1 - m_front].kind.isEmpty(); }
    qreal layer0Opacity() const { return m_opacity[0]; }
    qreal layer1Opacity() const { return m_opacity[1]; }
    int horizontalAlignment() const;
    int verticalAlignment() const;

    // The shown picture could not be decoded: the error view takes its place.
    Q_INVOKABLE void pictureFailed(const QUrl& source);

Q_SIGNALS:
    void urlChanged();
    void memCacheSizeChanged();
    void alignmentChanged();
    void fadeDurationChanged();
    void loaderChanged();
    void heldChanged();
    void contentChanged();
    void layersChanged();
    void synchronousDecodeChanged();
    void opacitiesChanged();

private:
    void fetch();
    void request();
    void waitForLoader();
    void stopWaiting();
    void cancelPending();
    void applyResult(const QByteArray& bytes, bool synchronous);
    void updateContent();
    void clearBackLayer();
    void startFade();
    void fadeTo(qreal progress);
    void setLayer(int index, ImageLayer layer);
    QSize drawnSize() const;
    bool viewSeen() const;
    void viewResized();

    QString m_url;
    int m_memCacheWidth = 0;
    int m_memCacheHeight = 0;
    int m_alignment = Qt::AlignCenter;
    int m_fadeDuration = 250;
    QPointer<ImageLoaderService> m_loader;
    bool m_complete = false;
    bool m_held = false;
    bool m_waiting = false;  // held: the request waits for the loader to go idle
    QMetaObject::Connection m_loaderIdle;

    QByteArray m_bytes;
    bool m_isLoading = true;
    bool m_decodeFailed = false;
    bool m_bytesSynchronous = false;
    ImageLoaderService::CancelAction m_cancel;
    quint64 m_generation = 0;

    QString m_contentKey;
    bool m_hasContent = false;
    int m_front = 0;
    ImageLayer m_layers[2];
    QSize m_decodedFor;  // the drawn size the front picture was asked for (empty: unknown)
    qreal m_opacity[2] = {1, 0};
    qreal m_fadeFrom[2] = {1, 0};            // where each layer stood when the fade began
    std::unique_ptr<QVariantAnimation> m_fade;  // made at the first fade
    QTimer m_clearTimer;  // drops the faded-out layer's content
    QTimer m_diskGrace;   // how long a disk read may take before the placeholder shows
};

}  // namespace kavro
