#pragma once

#include <QColor>
#include <QQuickItem>
#include <QUrl>

namespace kavro {

// Draws a stroke icon (by name) or an SVG picture (by source), tinted with `color`.
// Drawn at the window's device pixel ratio, so it stays crisp at any scale; the picture sits in
// the window's shared texture atlas, once for all the icons of one look, so icons cost no
// texture of their own and batch with other pictures.
class IconItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icon)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY validChanged)
public:
    explicit IconItem(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    bool isValid() const { return m_valid; }

    // The SVG text of a bundled icon, or empty when the app does not bundle it.
    static QByteArray iconSvg(const QString& name);
    // How many icon textures exist, in all windows: one per look in use.
    static int sharedTextureCount();

Q_SIGNALS:
    void nameChanged();
    void sourceChanged();
    void sizeChanged();
    void colorChanged();
    void strokeWidthChanged();
    void validChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void reload();

    QString m_name;
    QUrl m_source;
    qreal m_size = 24;
    QColor m_color = Qt::white;
    qreal m_strokeWidth = 0;  // 0: the icon's own
    QByteArray m_svg;
    QString m_svgId;  // the icon's name, or "/" and its file
    QString m_drawnKey;  // the look the node's texture shows (render thread, GUI blocked)
    bool m_valid = false;
};

}  // namespace kavro
