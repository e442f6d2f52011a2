/*
 * Converts a libmpv node tree into plain track values. One pass over the array keeps the maps
 * whose "type" matches the wanted kind and copies their fields through two lookup helpers, which
 * turn a missing key or unexpected format into a null string or false, so a sparse entry still
 * becomes a track.
 */
#include "PlayerTrack.h"

#include "MpvNode.h"

namespace kavro {

namespace {

// Numbers become text too: an integer 6 reads as "6".
QString text(const mpv_node& map, const char* key) {
    const mpv_node* v = mpvMapValue(map, key);
    if (!v)
        return {};
    switch (v->format) {
    case MPV_FORMAT_STRING:
        return v->u.string ? QString::fromUtf8(v->u.string) : QString();
    case MPV_FORMAT_INT64:
        return QString::number(v->u.int64);
    case MPV_FORMAT_DOUBLE:
        return QString::number(v->u.double_);
    default:
        return {};
    }
}

bool flag(const mpv_node& map, const char* key) {
    const mpv_node* v = mpvMapValue(map, key);
    return v && v->format == MPV_FORMAT_FLAG && v->u.flag != 0;
}

}  // namespace

QList<PlayerTrack> PlayerTrack::listFromTrackList(const mpv_node& trackList, Kind kind) {
    QList<PlayerTrack> result = pseudoList();
    if (trackList.format != MPV_FORMAT_NODE_ARRAY || !trackList.u.list)
        return result;
    const char* wanted = kind == Kind::Audio ? "audio" : "sub";
    const mpv_node_list& list = *trackList.u.list;
    for (int i = 0; i < list.num; ++i) {
        const mpv_node& entry = list.values[i];
        if (text(entry, "type") != QLatin1String(wanted))
            continue;
        // Read directly rather than through text(), because an entry without an integer id is
        // skipped, not listed with an empty id.
        const mpv_node* id = mpvMapValue(entry, "id");
        if (!id || id->format != MPV_FORMAT_INT64)
            continue;
        PlayerTrack track;
        track.id = QString::number(id->u.int64);
        track.title = text(entry, "title");
        track.language = text(entry, "lang");
        track.codec = text(entry, "codec");
        if (kind == Kind::Audio)
            track.channels = text(entry, "demux-channels");
        track.selected = flag(entry, "selected");
        result.append(track);
    }
    return result;
}

}  // namespace kavro
