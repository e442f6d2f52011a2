#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

// Small generated pictures for tests of the picture loader and views.
namespace testpictures {

// A picture of `size` in `format` ("PNG", "JPEG", "WEBP"): `color` with a white band across
// its top quarter, so cropping and alignment show in a screenshot.
inline QByteArray encode(QSize size, const QColor& color, const char* format = "PNG", int quality = 85) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 4), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline QColor colorFor(int index) { return QColor::fromHsv((index * 47) % 360, 200, 220); }

}  // namespace testpictures
