#pragma once

#include <QByteArray>
#include <QVariant>

#include <deque>
#include <vector>

#include <mpv/client.h>

namespace kavro {

// libmpv's node trees and Qt values, both ways.

// The entry `key` of a node map, or null (not a map, no such key).
const mpv_node* mpvMapValue(const mpv_node& map, const char* key);

// A node as a Qt value: string, bool, qint64, double, QVariantList, QVariantMap; anything
// else (none, byte arrays) is an invalid QVariant.
QVariant mpvNodeToVariant(const mpv_node& node);

// A node tree for a Qt value (string, bool, integers, double, lists and maps of those; any
// other value is sent as its text form). The tree points into storage the builder owns, so
// it lives as long as the builder.
class MpvNodeBuilder {
public:
    explicit MpvNodeBuilder(const QVariant& value);
    MpvNodeBuilder(const MpvNodeBuilder&) = delete;
    MpvNodeBuilder& operator=(const MpvNodeBuilder&) = delete;

    mpv_node* node() { return &m_root; }

private:
    mpv_node build(const QVariant& value);
    char* keep(QByteArray text);

    // deques: growing them never moves what earlier nodes point at
    std::deque<QByteArray> m_strings;
    std::deque<std::vector<mpv_node>> m_values;
    std::deque<std::vector<char*>> m_keys;
    std::deque<mpv_node_list> m_lists;
    mpv_node m_root;
};

}  // namespace kavro
