#pragma once

#include "SeekPreviewer.h"

#include <QPointer>
#include <QQuickPaintedItem>

namespace kavro {

// Draws the previewer's picture of one bucket, scaled to the item; nothing while there is none.
class SeekPreviewImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavro::SeekPreviewer* previewer READ previewer WRITE setPreviewer NOTIFY previewerChanged)
    Q_PROPERTY(int bucket READ bucket WRITE setBucket NOTIFY bucketChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    // The shown picture's width over its height (16:9 until there is one).
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY pictureChanged)
public:
    explicit SeekPreviewImage(QQuickItem* parent = nullptr);

    SeekPreviewer* previewer() const { return m_previewer; }
    void setPreviewer(SeekPreviewer* previewer);
    int bucket() const { return m_bucket; }
    void setBucket(int bucket);
    bool hasPicture() const { return !m_picture.isNull(); }
    double aspectRatio() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void previewerChanged();
    void bucketChanged();
    void pictureChanged();

private:
    void refresh();

    QPointer<SeekPreviewer> m_previewer;
    QMetaObject::Connection m_ready;
    int m_bucket = -1;
    QImage m_picture;
};

}  // namespace kavro
