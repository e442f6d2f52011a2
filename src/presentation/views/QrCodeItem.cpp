/*
 * Encodes a text into a matrix of modules with libqrencode and paints it as an item. setText
 * encodes once and keeps the matrix; paint draws it afresh at the item's size in device pixels, so
 * a new size or colour needs no new encoding. An empty text, or one the library refuses, leaves
 * the matrix empty, which paints as plain background.
 */
#include "QrCodeItem.h"

#include <QPainter>
#include <QQuickWindow>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace kavro {

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    setSmooth(false);  // the texture is already at device pixels: no filtering
}

void QrCodeItem::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    // Must come before textChanged: that signal also announces `valid`, which is read from the
    // matrix.
    m_matrix = encode(text);
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::setColor(const QColor& color) {
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void QrCodeItem::setBackground(const QColor& color) {
    if (m_background == color)
        return;
    m_background = color;
    Q_EMIT backgroundChanged();
    update();
}

QrMatrix QrCodeItem::encode(const QString& text) {
    QrMatrix matrix;
    if (text.isEmpty())
        return matrix;
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that fits the text. The pointer frees
    // the code on both returns below.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.modules.resize(matrix.size * matrix.size);
    // The lowest bit of a data byte is the module's colour; the higher bits hold other flags and
    // are masked off.
    for (int i = 0; i < matrix.modules.size(); ++i)
        matrix.modules[i] = code->data[i] & 1;
    return matrix;
}

QImage QrCodeItem::render(const QrMatrix& matrix, QSize pixels, QColor dark, QColor light) {
    QImage image(pixels.expandedTo({1, 1}), QImage::Format_RGB32);
    image.fill(light);
    if (matrix.isEmpty())
        return image;
    // The division rounds down: 29 modules in 300 pixels get 10 each, 290 in all, which leaves 5
    // pixels of background on either side.
    const int cell = std::min(image.width(), image.height()) / matrix.size;
    if (cell < 1)
        return image;  // too small to be read: better blank than a smeared code
    const int side = cell * matrix.size;
    const int left = (image.width() - side) / 2;
    const int top = (image.height() - side) / 2;
    const QRgb ink = dark.rgb();
    for (int y = 0; y < matrix.size; ++y)
        for (int x = 0; x < matrix.size; ++x)
            if (matrix.isDark(x, y))
                for (int py = 0; py < cell; ++py) {
                    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(top + y * cell + py));
                    std::fill(line + left + x * cell, line + left + (x + 1) * cell, ink);
                }
    return image;
}

void QrCodeItem::paint(QPainter* painter) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::floor(width() * ratio)), int(std::floor(height() * ratio)));
    QImage image = render(m_matrix, pixels, m_color, m_background);
    // Makes one image pixel cover one device pixel; without it the image would be drawn `ratio`
    // times too large.
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0, 0), image);
}

}  // namespace kavro
