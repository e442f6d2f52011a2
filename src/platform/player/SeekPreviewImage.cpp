/*
 * Holds the previewer's picture for one bucket and paints it stretched over the item. A new
 * previewer, a new bucket or a pictureReady for the bucket shown leads to refresh(), which fetches
 * the picture again and schedules a repaint.
 */
#include "SeekPreviewImage.h"

#include <QPainter>

namespace kavro {

SeekPreviewImage::SeekPreviewImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SeekPreviewImage::setPreviewer(SeekPreviewer* previewer) {
    if (m_previewer == previewer)
        return;
    // Without this the former previewer's pictures would still trigger refreshes.
    disconnect(m_ready);
    m_previewer = previewer;
    if (m_previewer)
        m_ready = connect(m_previewer, &SeekPreviewer::pictureReady, this, [this](int bucket) {
            if (bucket == m_bucket)
                refresh();
        });
    Q_EMIT previewerChanged();
    refresh();
}

void SeekPreviewImage::setBucket(int bucket) {
    if (m_bucket == bucket)
        return;
    m_bucket = bucket;
    Q_EMIT bucketChanged();
    refresh();
}

double SeekPreviewImage::aspectRatio() const {
    return hasPicture() && m_picture.height() > 0 ? double(m_picture.width()) / m_picture.height() : 16.0 / 9.0;
}

void SeekPreviewImage::refresh() {
    QImage next = m_previewer ? m_previewer->picture(m_bucket) : QImage();
    const bool had = hasPicture();
    m_picture = std::move(next);
    // Silent only when there was no picture and still is none; one picture replacing another may
    // change the aspect ratio.
    if (had != hasPicture() || hasPicture())
        Q_EMIT pictureChanged();
    update();
}

void SeekPreviewImage::paint(QPainter* painter) {
    if (m_picture.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_picture);
}

}  // namespace kavro
