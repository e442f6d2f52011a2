#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>

namespace kavro {

// Keeps the largest of the values its items report, for rows of cards that share one height.
// Items report on every change and forget themselves when destroyed, so the value also
// shrinks when the tallest card gets shorter (a wider window) or goes away.
class TallestItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
public:
    explicit TallestItem(QObject* parent = nullptr);

    qreal value() const { return m_value; }
    Q_INVOKABLE void report(QObject* item, qreal height);
    Q_INVOKABLE void forget(QObject* item);

Q_SIGNALS:
    void valueChanged();

private:
    void update();
    QHash<QObject*, qreal> m_heights;
    qreal m_value = 0;
};

}  // namespace kavro
