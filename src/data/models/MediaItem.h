#pragma once

// The catalog records: a title (MediaItem), one season of a series (Season) and one playable
// episode or part (Episode). Immutable values; a changed record is a new record. Readers are
// lenient: they accept alternative keys and value types and fall back to defaults.

#include "JsonText.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <boost/json/object.hpp>

#include <optional>

namespace kavro {

struct Season {
    Q_GADGET
    QML_VALUE_TYPE(season)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString season MEMBER season CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(int episodesTotal MEMBER episodesTotal CONSTANT)
    Q_PROPERTY(QStringList partes READ partesOrEmpty CONSTANT)
    Q_PROPERTY(bool isCurrent MEMBER isCurrent CONSTANT)
public:
    QString id;                          // catalog id of the season's own entry
    QString season;                      // the service's label, e.g. "T2"
    QString title = QStringLiteral("Temporada");
    int episodesTotal = 0;
    std::optional<QStringList> partes;   // part URLs
    bool isCurrent = false;

    static Season fromJson(const boost::json::object& object);
    boost::json::object toJson() const;
    Season copyWith(int newEpisodesTotal, std::optional<QStringList> newPartes) const;

    QStringList partesOrEmpty() const { return partes.value_or(QStringList()); }
    bool operator==(const Season&) const = default;
};

struct Episode {
    Q_GADGET
    QML_VALUE_TYPE(episode)
    Q_PROPERTY(int index MEMBER index CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString caption READ captionText CONSTANT)
    Q_PROPERTY(QString duration READ durationText CONSTANT)
    Q_PROPERTY(QString thumbnail READ thumbnailText CONSTANT)
    Q_PROPERTY(QString streamUrl READ streamUrlText CONSTANT)
    Q_PROPERTY(QString rawUrl READ rawUrlText CONSTANT)
public:
    int index = 0;
    QString title;
    std::optional<QString> caption;
    std::optional<QString> duration;
    std::optional<QString> thumbnail;
    std::optional<QString> streamUrl;
    std::optional<QString> rawUrl;   // the part URL the player resolves

    // fallbackIndex: the index when "index" is not an integer, and the number in the default
    // title "Episodio N".
    static Episode fromJson(const boost::json::object& object, int fallbackIndex);
    boost::json::object toJson() const;

    QString captionText() const { return caption.value_or(QString()); }
    QString durationText() const { return duration.value_or(QString()); }
    QString thumbnailText() const { return thumbnail.value_or(QString()); }
    QString streamUrlText() const { return streamUrl.value_or(QString()); }
    QString rawUrlText() const { return rawUrl.value_or(QString()); }
    bool operator==(const Episode&) const = default;
};

struct MediaItem {
    Q_GADGET
    QML_VALUE_TYPE(mediaItem)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString year READ yearText CONSTANT)
    Q_PROPERTY(QString rating READ ratingText CONSTANT)
    Q_PROPERTY(QString synopsis READ synopsisText CONSTANT)
    Q_PROPERTY(QStringList genres MEMBER genres CONSTANT)
    Q_PROPERTY(QString type MEMBER type CONSTANT)
    Q_PROPERTY(QString imageUrl READ imageUrlText CONSTANT)
    Q_PROPERTY(QString bannerUrl READ bannerUrlText CONSTANT)
    Q_PROPERTY(int episodesTotal MEMBER episodesTotal CONSTANT)
    Q_PROPERTY(QStringList partes READ partesOrEmpty CONSTANT)
    Q_PROPERTY(QString temporada READ temporadaText CONSTANT)
    Q_PROPERTY(int seasonsTotal MEMBER seasonsTotal CONSTANT)
    Q_PROPERTY(QVariantList seasons READ seasonsVariant CONSTANT)
    Q_PROPERTY(QStringList qualityKeys READ qualityKeys CONSTANT)
    Q_PROPERTY(bool isAnimated READ isAnimated CONSTANT)
public:
    QString id;
    QString title = QStringLiteral("Sin título");
    std::optional<QString> year;
    std::optional<QString> rating;
    std::optional<QString> synopsis;
    QStringList genres;
    QString type = QStringLiteral("movie");       // "movie", "series" or "anime"
    std::optional<QString> imageUrl;
    std::optional<QString> bannerUrl;
    int episodesTotal = 0;
    std::optional<QStringList> partes;             // part URLs of a movie or of one season
    std::optional<QString> temporada;              // season label of a per-season entry ("T2")
    int seasonsTotal = 1;
    std::optional<QList<Season>> seasons;
    std::optional<SharedJsonObject> calidades;     // quality label -> {"partes": [...]}, service order

    static MediaItem fromJson(const boost::json::object& object);
    // Also the watch-list element and request body; fromJson(toJson()) == *this.
    boost::json::object toJson() const;

    // Animation or children's content (the kids filters).
    bool isAnimated() const;
    bool isSeriesLike() const { return type == u"series" || type == u"anime"; }

    // The quality labels of `calidades` in the service's order, and one quality's part URLs
    // (empty when that quality has no "partes" list).
    QStringList qualityKeys() const;
    QStringList qualityPartes(const QString& key) const;

    QString yearText() const { return year.value_or(QString()); }
    QString ratingText() const { return rating.value_or(QString()); }
    QString synopsisText() const { return synopsis.value_or(QString()); }
    QString imageUrlText() const { return imageUrl.value_or(QString()); }
    QString bannerUrlText() const { return bannerUrl.value_or(QString()); }
    QString temporadaText() const { return temporada.value_or(QString()); }
    QStringList partesOrEmpty() const { return partes.value_or(QStringList()); }
    QVariantList seasonsVariant() const;

    bool operator==(const MediaItem&) const = default;
};

}  // namespace kavro
