/*
 * Turns encoded picture bytes, registered under a token, into textures for Qt Quick. The caller
 * registers bytes, builds an id from the token and the drawn box, and releases the token later;
 * requestTexture parses that id, looks the bytes up, decodes them and returns a factory. The
 * factory gives its pixels to the first texture and decodes again from its own share of the bytes
 * if asked once more. One mutex guards the token table, and each factory has another for its
 * pixels.
 */
#include "NetworkImageProvider.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QQuickWindow>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace kavro {

namespace {

// Summed over the live factories, each of which locks only its own mutex, so the total itself has
// to be atomic.
std::atomic<qint64> s_pendingPixelBytes{0};

// The texture formats Qt Quick uploads without a conversion of its own.
QImage uploadable(QImage image) {
    if (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32)
        return image;
    // A null image stays null here, which requestTexture and createTexture rely on when they test
    // the result.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

class PictureTextureFactory final : public QQuickTextureFactory {
public:
    struct Request {
        QByteArray bytes;
        int width = 0;
        int height = 0;
        QSize drawn;
    };

    PictureTextureFactory(QImage image, Request request)
        : m_request(std::move(request)), m_image(std::move(image)), m_size(m_image.size()),
          m_byteCount(int(m_image.sizeInBytes())) {
        s_pendingPixelBytes += m_byteCount;
    }
    ~PictureTextureFactory() override { dropPixels(); }

    // Render thread (or the interface thread with the basic loop).
    QSGTexture* createTexture(QQuickWindow* window) const override {
        QImage image;
        {
            QMutexLocker lock(&m_mutex);
            // Taking the pixels out under the lock means they are handed over and subtracted from
            // the total once; a later call finds a null image and decodes outside the lock.
            image = std::exchange(m_image, QImage());
            if (!image.isNull())
                s_pendingPixelBytes -= m_byteCount;
        }
        if (image.isNull())
            image = decodeAgain();
        if (image.isNull()) {
            // Only when memory runs out: Qt Quick takes no texture for an answer.
            image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has uninitialised pixels, so they must be filled.
            image.fill(Qt::transparent);
        }
        return window->createTextureFromImage(image, QQuickWindow::TextureCanUseAtlas);
    }
    QSize textureSize() const override { return m_size; }
    int textureByteCount() const override { return m_byteCount; }
    QImage image() const override {
        {
            QMutexLocker lock(&m_mutex);
            if (!m_image.isNull())
                return m_image;
        }
        // This result is not stored, so the pending total stays as it is.
        return decodeAgain();
    }

private:
    QImage decodeAgain() const {
        return uploadable(NetworkImageProvider::decode(m_request.bytes, m_request.width, m_request.height, m_request.drawn));
    }
    void dropPixels() const {
        QMutexLocker lock(&m_mutex);
        // Pixels that already became a texture were subtracted there; only a factory destroyed
        // before that still has some to subtract.
        if (!m_image.isNull())
            s_pendingPixelBytes -= m_byteCount;
        m_image = QImage();
    }

    const Request m_request;
    mutable QMutex m_mutex;
    mutable QImage m_image;
    // This and m_byteCount are read from m_image, so they must be declared after it. They keep
    // answering once the pixels are gone.
    const QSize m_size;
    const int m_byteCount;
};

}  // namespace

QMutex NetworkImageProvider::s_mutex;
QHash<QString, QByteArray> NetworkImageProvider::s_bytes;
quint64 NetworkImageProvider::s_nextToken = 1;

NetworkImageProvider::NetworkImageProvider() : QQuickImageProvider(QQuickImageProvider::Texture) {}

qint64 NetworkImageProvider::pendingPixelBytes() { return s_pendingPixelBytes.load(); }

void NetworkImageProvider::ensureInstalled(QQmlEngine* engine) {
    // The engine takes ownership of the provider.
    if (engine && !engine->imageProvider(QLatin1String(kProviderId)))
        engine->addImageProvider(QLatin1String(kProviderId), new NetworkImageProvider());
}

QString NetworkImageProvider::registerBytes(const QByteArray& bytes) {
    QMutexLocker lock(&s_mutex);
    // The counter only goes up, so an id with a released token finds no bytes rather than another
    // picture's.
    const QString token = QString::number(s_nextToken++);
    s_bytes.insert(token, bytes);
    return token;
}

void NetworkImageProvider::releaseBytes(const QString& token) {
    if (token.isEmpty())
        return;
    QMutexLocker lock(&s_mutex);
    s_bytes.remove(token);
}

int NetworkImageProvider::registeredCount() {
    QMutexLocker lock(&s_mutex);
    return int(s_bytes.size());
}

QSize NetworkImageProvider::decodeSize(QSize pictureSize, int width, int height, QSize drawn) {
    if (!pictureSize.isValid() || pictureSize.isEmpty())
        return {};
    const double pw = pictureSize.width();
    const double ph = pictureSize.height();
    double scale = 1.0;
    // A 1000x1500 picture for a 200x200 box takes max(0.2, 0.133) = 0.2 and becomes 200x300. If it
    // is drawn at 100x150, the cap below lowers the scale to 0.1.
    if (width > 0 && height > 0)
        scale = std::max(width / pw, height / ph);  // cover the box, keep the aspect ratio
    else if (width > 0)
        scale = width / pw;
    else if (height > 0)
        scale = height / ph;
    // More pixels than the box shows are only memory: the picture is drawn scaled down anyway.
    if (drawn.width() > 0 && drawn.height() > 0)
        scale = std::min(scale, std::max(drawn.width() / pw, drawn.height() / ph));
    if (scale >= 1.0)
        return pictureSize;
    // A very flat picture could round to nothing: 2000x1 at width 100 gives a height of 0.05,
    // which is raised to 1.
    return QSize(std::max(1, int(std::lround(pw * scale))), std::max(1, int(std::lround(ph * scale))));
}

QString NetworkImageProvider::imageId(const QString& token, QSize drawn) {
    if (drawn.width() <= 0 || drawn.height() <= 0)
        return token;
    return token + u'/' + QString::number(drawn.width()) + u'x' + QString::number(drawn.height());
}

QImage NetworkImageProvider::decode(const QByteArray& bytes, int width, int height, QSize drawn) {
    if (bytes.isEmpty())
        return {};
    QByteArray data = bytes;  // shares, no copy
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    QSize target = decodeSize(full, width, height, drawn);
    // Set before read(), so that the reader delivers the picture already scaled.
    if (target.isValid() && target != full)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (!target.isValid())  // the format did not tell its size before decoding
        target = decodeSize(image.size(), width, height, drawn);
    if (target.isValid() && (image.width() > target.width() || image.height() > target.height()))
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QQuickTextureFactory* NetworkImageProvider::requestTexture(const QString& id, QSize* size, const QSize& requestedSize) {
    // "<token>" or "<token>/<width>x<height>"
    const qsizetype slash = id.indexOf(u'/');
    const QString token = slash < 0 ? id : id.left(slash);
    PictureTextureFactory::Request request;
    // A side of zero or less counts as not given in decodeSize.
    request.width = requestedSize.width();
    request.height = requestedSize.height();
    if (slash >= 0) {
        const QString box = id.mid(slash + 1);
        const qsizetype x = box.indexOf(u'x');
        // "7/300x450" gives 300x450. Text that is not a number becomes 0, and decodeSize then
        // ignores the box.
        request.drawn = QSize(box.left(x).toInt(), box.mid(x + 1).toInt());
    }
    {
        QMutexLocker lock(&s_mutex);
        // An unknown token yields empty bytes and so a null image. The shared copy stays valid if
        // the token is released during the decode, which runs after the lock is dropped.
        request.bytes = s_bytes.value(token);
    }
    QImage image = uploadable(decode(request.bytes, request.width, request.height, request.drawn));
    if (size)
        *size = image.size();
    if (image.isNull())
        return nullptr;  // the view shows its error
    return new PictureTextureFactory(std::move(image), std::move(request));
}

}  // namespace kavro
