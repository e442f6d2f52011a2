#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QVariant>

namespace kavro {

// A list of records (the Q_GADGET values of data/models) for shelves, grids and lists. A
// delegate gets the record as `item` (e.g. `required property mediaItem item`).
//
// setItems() moves the model to the new list with the fewest row changes: rows whose record
// is still there keep their delegate (posters are not loaded again when a shelf is refreshed
// with the same titles); with a key property (such as "id") a record that changed in place
// updates its row instead of replacing it.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a page's state object")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY countChanged)
public:
    enum Role { ItemRole = Qt::UserRole + 1 };

    // `keyProperty`: the record property naming the same record across refreshes; empty to
    // compare whole records.
    explicit RecordListModel(QObject* parent = nullptr, QByteArray keyProperty = {});

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = ItemRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    Q_INVOKABLE QVariant get(int row) const;
    const QList<QVariant>& items() const { return m_items; }

    void setItems(const QList<QVariant>& items);
    // The next page of a paged list.
    void append(const QList<QVariant>& items);
    void clear() { setItems({}); }

    template <class T>
    void setRecords(const QList<T>& records) { setItems(toVariants(records)); }
    template <class T>
    void appendRecords(const QList<T>& records) { append(toVariants(records)); }
    template <class T>
    T recordAt(int row) const { return m_items.at(row).value<T>(); }
    template <class T>
    QList<T> records() const {
        QList<T> out;
        out.reserve(m_items.size());
        for (const QVariant& v : m_items)
            out.append(v.value<T>());
        return out;
    }

Q_SIGNALS:
    void countChanged();

private:
    template <class T>
    static QList<QVariant> toVariants(const QList<T>& records) {
        QList<QVariant> out;
        out.reserve(records.size());
        for (const T& r : records)
            out.append(QVariant::fromValue(r));
        return out;
    }
    QVariant keyOf(const QVariant& record) const;
    qsizetype indexOfKey(const QVariant& key, qsizetype from) const;

    QByteArray m_keyProperty;
    QList<QVariant> m_items;
};

}  // namespace kavro
