#include "NetworkImageProvider.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace kavro {

QMutex NetworkImageProvider::s_mutex;
QHash<QString, QByteArray> NetworkImageProvider::s_bytes;
quint64 NetworkImageProvider::s_nextToken = 1;

NetworkImageProvider::NetworkImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

void NetworkImageProvider::ensureInstalled(QQmlEngine* engine) {
    if (engine && !engine->imageProvider(QLatin1String(kProviderId)))
        engine->addImageProvider(QLatin1String(kProviderId), new NetworkImageProvider());
}

QString NetworkImageProvider::registerBytes(const QByteArray& bytes) {
    QMutexLocker lock(&s_mutex);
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

QImage NetworkImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // "<token>" or "<token>/<width>x<height>"
    const qsizetype slash = id.indexOf(u'/');
    const QString token = slash < 0 ? id : id.left(slash);
    QSize drawn;
    if (slash >= 0) {
        const QString box = id.mid(slash + 1);
        const qsizetype x = box.indexOf(u'x');
        drawn = QSize(box.left(x).toInt(), box.mid(x + 1).toInt());
    }
    QByteArray bytes;
    {
        QMutexLocker lock(&s_mutex);
        bytes = s_bytes.value(token);
    }
    QImage image = decode(bytes, requestedSize.width(), requestedSize.height(), drawn);
    if (size)
        *size = image.size();
    return image;
}

}  // namespace kavro
