/*
 * Holds records as variants and turns a new list into row removals, moves, inserts and updates
 * that attached views can follow. setItems() first drops rows whose key is gone, then walks the
 * new order, and last cuts surplus duplicates; keyOf() decides which old and new records count as
 * the same. Each structural change sits between its begin and end call, as Qt's model contract
 * demands, and countChanged() comes after the rows are settled.
 */
#include "RecordListModel.h"

#include <QMetaProperty>

namespace kavro {

RecordListModel::RecordListModel(QObject* parent, QByteArray keyProperty)
    : QAbstractListModel(parent), m_keyProperty(std::move(keyProperty)) {}

int RecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == ItemRole)
        return m_items.at(index.row());
    return {};
}

QHash<int, QByteArray> RecordListModel::roleNames() const { return {{ItemRole, QByteArrayLiteral("item")}}; }

QVariant RecordListModel::get(int row) const {
    return row >= 0 && row < m_items.size() ? m_items.at(row) : QVariant();
}

// Falls back to the whole record when no key property is set, or when the record's type has no
// such property.
QVariant RecordListModel::keyOf(const QVariant& record) const {
    if (m_keyProperty.isEmpty())
        return record;
    if (const QMetaObject* meta = record.metaType().metaObject()) {
        const int index = meta->indexOfProperty(m_keyProperty.constData());
        if (index >= 0)
            return meta->property(index).readOnGadget(record.constData());
    }
    return record;
}

qsizetype RecordListModel::indexOfKey(const QVariant& key, qsizetype from) const {
    for (qsizetype i = from; i < m_items.size(); ++i) {
        if (keyOf(m_items.at(i)) == key)
            return i;
    }
    return -1;
}

// Example with keys: A, B, C becoming C, A, D. B is removed, C moves from row 1 to row 0, A stays,
// D is inserted at row 2; the count is 3 again, so countChanged() is not emitted.
void RecordListModel::setItems(const QList<QVariant>& next) {
    const qsizetype before = m_items.size();
    if (m_items.isEmpty() || next.isEmpty()) {
        if (!m_items.isEmpty()) {
            beginRemoveRows(QModelIndex(), 0, int(m_items.size()) - 1);
            m_items.clear();
            endRemoveRows();
        }
        if (!next.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, int(next.size()) - 1);
            m_items = next;
            endInsertRows();
        }
        if (m_items.size() != before)
            Q_EMIT countChanged();
        return;
    }

    QList<QVariant> nextKeys;
    nextKeys.reserve(next.size());
    for (const QVariant& record : next)
        nextKeys.append(keyOf(record));

    // Rows whose record is gone, in contiguous runs from the end so indices stay valid.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (nextKeys.contains(keyOf(m_items.at(i))))
            continue;
        qsizetype first = i;
        while (first > 0 && !nextKeys.contains(keyOf(m_items.at(first - 1))))
            --first;
        beginRemoveRows(QModelIndex(), int(first), int(i));
        m_items.remove(first, i - first + 1);
        endRemoveRows();
        // The loop's own decrement then steps past the removed run to the row before it, if there
        // is one.
        i = first;
    }

    // Walk the new order: keep, move up, or insert.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QVariant& key = nextKeys.at(i);
        if (i >= m_items.size() || keyOf(m_items.at(i)) != key) {
            // Rows before i are already final, so the search starts after i and a move always goes
            // upward.
            const qsizetype found = indexOfKey(key, i + 1);
            if (found >= 0) {
                beginMoveRows(QModelIndex(), int(found), int(found), QModelIndex(), int(i));
                m_items.move(found, i);
                endMoveRows();
            } else {
                beginInsertRows(QModelIndex(), int(i), int(i));
                m_items.insert(i, next.at(i));
                endInsertRows();
                continue;
            }
        }
        // Same key, but other fields may have changed.
        if (m_items.at(i) != next.at(i)) {
            m_items[i] = next.at(i);
            const QModelIndex changed = index(int(i));
            Q_EMIT dataChanged(changed, changed, {ItemRole});
        }
    }

    // Repeated keys left over.
    if (m_items.size() > next.size()) {
        // Going from A, A to just A, both rows pass the removal step and row 1 is cut here.
        beginRemoveRows(QModelIndex(), int(next.size()), int(m_items.size()) - 1);
        m_items.resize(next.size());
        endRemoveRows();
    }
    if (m_items.size() != before)
        Q_EMIT countChanged();
}

void RecordListModel::append(const QList<QVariant>& items) {
    if (items.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_items.size()), int(m_items.size() + items.size()) - 1);
    m_items.append(items);
    endInsertRows();
    Q_EMIT countChanged();
}

}  // namespace kavro
