/*
 * Converts between libmpv's node trees and Qt values. Reading copies a node recursively into a
 * QVariant that no longer depends on libmpv's memory. Writing recurses the other way: the builder
 * parks strings, value arrays, key arrays and list headers in its deques, and the nodes hold raw
 * pointers into them.
 */
#include "MpvNode.h"

#include <cstring>

namespace kavro {

// The result points into the map itself, so it is valid only as long as that tree. With duplicate
// keys the first one wins.
const mpv_node* mpvMapValue(const mpv_node& map, const char* key) {
    if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list)
        return nullptr;
    const mpv_node_list& list = *map.u.list;
    for (int i = 0; i < list.num; ++i)
        if (list.keys && list.keys[i] && std::strcmp(list.keys[i], key) == 0)
            return &list.values[i];
    return nullptr;
}

QVariant mpvNodeToVariant(const mpv_node& node) {
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return node.u.string ? QVariant(QString::fromUtf8(node.u.string)) : QVariant();
    case MPV_FORMAT_FLAG:
        return QVariant(node.u.flag != 0);
    case MPV_FORMAT_INT64:
        // Stays a 64-bit integer: MpvPlayer accepts a playlist_entry_id only when its type is
        // LongLong.
        return QVariant(qint64(node.u.int64));
    case MPV_FORMAT_DOUBLE:
        return QVariant(node.u.double_);
    case MPV_FORMAT_BYTE_ARRAY:
        return node.u.ba ? QVariant(QByteArray(static_cast<const char*>(node.u.ba->data), qsizetype(node.u.ba->size)))
                         : QVariant(QByteArray());
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        if (node.u.list)
            for (int i = 0; i < node.u.list->num; ++i)
                list.append(mpvNodeToVariant(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        // A null list or key array gives an empty map, and an entry with a null key is skipped.
        QVariantMap map;
        if (node.u.list && node.u.list->keys)
            for (int i = 0; i < node.u.list->num; ++i)
                if (node.u.list->keys[i])
                    map.insert(QString::fromUtf8(node.u.list->keys[i]), mpvNodeToVariant(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

// m_root is declared after the deques, so they already exist when build() fills them.
MpvNodeBuilder::MpvNodeBuilder(const QVariant& value) : m_root(build(value)) {}

// The pointer is taken after the move, from the stored copy.
char* MpvNodeBuilder::keep(QByteArray text) {
    m_strings.push_back(std::move(text));
    return m_strings.back().data();
}

mpv_node MpvNodeBuilder::build(const QVariant& value) {
    mpv_node node{};
    switch (value.typeId()) {
    case QMetaType::Bool:
        node.format = MPV_FORMAT_FLAG;
        node.u.flag = value.toBool() ? 1 : 0;
        return node;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        node.format = MPV_FORMAT_INT64;
        node.u.int64 = value.toLongLong();
        return node;
    case QMetaType::Double:
        node.format = MPV_FORMAT_DOUBLE;
        node.u.double_ = value.toDouble();
        return node;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList items = value.toList();
        // This reference survives the nested build() calls, which append to the same deque.
        auto& values = m_values.emplace_back();
        values.reserve(items.size());
        for (const QVariant& item : items)
            values.push_back(build(item));
        // Children come first: for ["a", {}] the map's header is m_lists[0] and the array's is
        // m_lists[1].
        m_lists.push_back(mpv_node_list{int(values.size()), values.data(), nullptr});
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &m_lists.back();
        return node;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap entries = value.toMap();
        auto& values = m_values.emplace_back();
        auto& keys = m_keys.emplace_back();
        values.reserve(entries.size());
        keys.reserve(entries.size());
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            // Key and value are pushed together, so keys[i] names values[i].
            keys.push_back(keep(it.key().toUtf8()));
            values.push_back(build(it.value()));
        }
        m_lists.push_back(mpv_node_list{int(values.size()), values.data(), keys.data()});
        node.format = MPV_FORMAT_NODE_MAP;
        node.u.list = &m_lists.back();
        return node;
    }
    // Unlisted types go as text, so an unsigned 64-bit 5 becomes "5" and an invalid QVariant an
    // empty string.
    default:
        node.format = MPV_FORMAT_STRING;
        node.u.string = keep(value.toString().toUtf8());
        return node;
    }
}

}  // namespace kavro
