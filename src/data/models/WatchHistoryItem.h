#pragma once

#include "JsonText.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <boost/json/object.hpp>

#include <optional>

namespace kavro {

// Watch progress of one title or episode. toJson() is both the history upload body and the
// element of the local history store.
struct WatchHistoryItem {
    Q_GADGET
    QML_VALUE_TYPE(watchHistoryItem)
    Q_PROPERTY(QString mediaId MEMBER mediaId CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString type MEMBER type CONSTANT)
    Q_PROPERTY(QString imageUrl READ imageUrlText CONSTANT)
    Q_PROPERTY(QString bannerUrl READ bannerUrlText CONSTANT)
    Q_PROPERTY(QString episodeTitle READ episodeTitleText CONSTANT)
    Q_PROPERTY(QString rawUrl MEMBER rawUrl CONSTANT)
    Q_PROPERTY(qint64 positionMillis MEMBER positionMillis CONSTANT)
    Q_PROPERTY(qint64 durationMillis MEMBER durationMillis CONSTANT)
    Q_PROPERTY(QStringList genres MEMBER genres CONSTANT)
    Q_PROPERTY(QDateTime updatedAt READ updatedAtDateTime CONSTANT)
    Q_PROPERTY(double progress READ progress CONSTANT)
    Q_PROPERTY(qint64 remainingDuration READ remainingDuration CONSTANT)
public:
    QString mediaId;
    QString title = QStringLiteral("Sin título");
    QString type = QStringLiteral("movie");
    std::optional<QString> imageUrl;
    std::optional<QString> bannerUrl;
    std::optional<QString> episodeTitle;
    QString rawUrl;               // the part URL to resume
    qint64 positionMillis = 0;
    qint64 durationMillis = 0;
    QStringList genres;
    PreciseDateTime updatedAt = PreciseDateTime::now();

    // Throws JsonShapeError when "positionMillis" or "durationMillis" is present, not null and
    // not a number: such a record cannot be read.
    static WatchHistoryItem fromJson(const boost::json::object& object);
    boost::json::object toJson() const;

    // Watched fraction, 0..1 (0 without a duration).
    double progress() const;
    // Milliseconds left, never negative.
    qint64 remainingDuration() const;

    QString imageUrlText() const { return imageUrl.value_or(QString()); }
    QString bannerUrlText() const { return bannerUrl.value_or(QString()); }
    QString episodeTitleText() const { return episodeTitle.value_or(QString()); }
    QDateTime updatedAtDateTime() const { return updatedAt.dateTime; }
    bool operator==(const WatchHistoryItem&) const = default;
};

}  // namespace kavro
