#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QVector>

namespace kavro {

// The modules of one QR code (row by row, true = dark), drawn from a text on this machine.
struct QrMatrix {
    int size = 0;  // modules per side; 0 when the text could not be encoded
    QVector<bool> modules;
    bool isDark(int x, int y) const { return modules[y * size + x]; }
    bool isEmpty() const { return size == 0; }
};

// A QR code of `text`, encoded and drawn locally: the text never leaves the machine. Every
// module is a whole number of device pixels, so the code stays sharp at any device pixel ratio;
// the code is centred in the item, without a quiet zone of its own (give it a light margin).
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor background() const { return m_background; }
    void setBackground(const QColor& color);
    bool isValid() const { return !m_matrix.isEmpty(); }

    void paint(QPainter* painter) override;

    static QrMatrix encode(const QString& text);
    // The code drawn into `pixels` (device pixels): whole-pixel modules, centred.
    static QImage render(const QrMatrix& matrix, QSize pixels, QColor dark = Qt::black, QColor light = Qt::white);

Q_SIGNALS:
    void textChanged();
    void colorChanged();
    void backgroundChanged();

private:
    QString m_text;
    QrMatrix m_matrix;
    QColor m_color = Qt::black;
    QColor m_background = Qt::white;
};

}  // namespace kavro
