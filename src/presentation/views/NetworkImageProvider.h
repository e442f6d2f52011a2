#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

class QQmlEngine;

namespace kavro {

// Decodes the encoded bytes a KavroNetworkImage holds, at the size it asks for. Qt Quick calls
// it on its own image-reading thread (or on the UI thread for a synchronous image), so the
// bytes are handed over through a small locked table keyed by a token ("image://kavro/<token>").
//
// The decoded pixels are let go once they are a texture (the window's texture is the picture
// from then on); a further texture of the same picture (a rebuilt scene graph) decodes the
// bytes again. A plain Image keeps both copies as long as it shows.
class NetworkImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* kProviderId = "kavro";

    NetworkImageProvider();
    QQuickTextureFactory* requestTexture(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Installs the provider on the engine once.
    static void ensureInstalled(QQmlEngine* engine);

    // Bytes shared with the table until released; returns the token.
    static QString registerBytes(const QByteArray& bytes);
    static void releaseBytes(const QString& token);
    static int registeredCount();

    // The size to decode at: `width` wide; `height` high too when given (> 0), the picture then
    // covering width x height with its own aspect ratio kept; never larger than the picture, and
    // never larger than it takes to cover `drawn` (the box it is shown in, in device pixels,
    // when known).
    static QSize decodeSize(QSize pictureSize, int width, int height, QSize drawn = {});
    // Decodes at decodeSize(); a null image when the bytes are not a picture.
    static QImage decode(const QByteArray& bytes, int width, int height, QSize drawn = {});
    // The id a picture is asked for by: its token, and the box it is drawn in when known.
    static QString imageId(const QString& token, QSize drawn);
    // Bytes of decoded pixels waiting to become textures, over every picture (for tests).
    static qint64 pendingPixelBytes();

private:
    static QMutex s_mutex;
    static QHash<QString, QByteArray> s_bytes;
    static quint64 s_nextToken;
};

}  // namespace kavro
