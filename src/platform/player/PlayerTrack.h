#pragma once

#include <QList>
#include <QMetaType>
#include <QQmlEngine>
#include <QString>

struct mpv_node;

namespace kavro {

// One audio or subtitle track as the player reports it. `id` is libmpv's track id as decimal
// text, or one of the pseudo-ids "auto" (let libmpv choose) and "no" (track off). Optional
// fields are null strings when libmpv gives nothing.
class PlayerTrack {
    Q_GADGET
    QML_VALUE_TYPE(playerTrack)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString codec MEMBER codec)
    Q_PROPERTY(QString channels MEMBER channels)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool isValid READ isValid)
public:
    enum class Kind { Audio, Subtitle };

    QString id;
    QString title;
    QString language;
    QString codec;
    QString channels;  // audio only ("demux-channels")
    // libmpv currently plays this track (only meaningful for real tracks).
    bool selected = false;

    bool isValid() const { return !id.isEmpty(); }
    bool isPseudo() const { return id == autoId() || id == noId(); }

    static QString autoId() { return QStringLiteral("auto"); }
    static QString noId() { return QStringLiteral("no"); }
    static PlayerTrack automatic() { return PlayerTrack{autoId(), {}, {}, {}, {}, false}; }
    static PlayerTrack off() { return PlayerTrack{noId(), {}, {}, {}, {}, false}; }

    // "auto" and "no", the head of every list.
    static QList<PlayerTrack> pseudoList() { return {automatic(), off()}; }

    // The lists of one kind from libmpv's "track-list" node: the pseudo-entries first, then the
    // real tracks of that kind in libmpv's order. Anything that is not a list of maps reads
    // as no real tracks.
    static QList<PlayerTrack> listFromTrackList(const mpv_node& trackList, Kind kind);

    friend bool operator==(const PlayerTrack&, const PlayerTrack&) = default;
};

}  // namespace kavro

Q_DECLARE_METATYPE(kavro::PlayerTrack)
