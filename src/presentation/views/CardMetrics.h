#pragma once

#include "data/models/MediaItem.h"
#include "data/models/WatchHistoryItem.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace kavro {

// Sizes of a poster card's parts, by the width the card is laid out at.
class PosterCardMetrics {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(int sizeClass MEMBER sizeClass CONSTANT)
    Q_PROPERTY(qreal outerRadius MEMBER outerRadius CONSTANT)
    Q_PROPERTY(qreal imageRadius MEMBER imageRadius CONSTANT)
    Q_PROPERTY(qreal glossHeight MEMBER glossHeight CONSTANT)
    Q_PROPERTY(qreal badgeInset MEMBER badgeInset CONSTANT)
    Q_PROPERTY(qreal badgeRadius MEMBER badgeRadius CONSTANT)
    Q_PROPERTY(qreal badgePaddingH MEMBER badgePaddingH CONSTANT)
    Q_PROPERTY(qreal badgePaddingV MEMBER badgePaddingV CONSTANT)
    Q_PROPERTY(qreal badgeFontSize MEMBER badgeFontSize CONSTANT)
    Q_PROPERTY(qreal typeBadgeLetterSpacing MEMBER typeBadgeLetterSpacing CONSTANT)
    Q_PROPERTY(qreal playDiameter MEMBER playDiameter CONSTANT)
    Q_PROPERTY(qreal playIconSize MEMBER playIconSize CONSTANT)
    Q_PROPERTY(qreal playIconNudge MEMBER playIconNudge CONSTANT)
    Q_PROPERTY(qreal textInset MEMBER textInset CONSTANT)
    Q_PROPERTY(qreal titleFontSize MEMBER titleFontSize CONSTANT)
    Q_PROPERTY(qreal titleGap MEMBER titleGap CONSTANT)
    Q_PROPERTY(qreal infoFontSize MEMBER infoFontSize CONSTANT)
    Q_PROPERTY(qreal starSize MEMBER starSize CONSTANT)
    Q_PROPERTY(qreal glowBlur MEMBER glowBlur CONSTANT)
    Q_PROPERTY(qreal glowSpread MEMBER glowSpread CONSTANT)
    Q_PROPERTY(qreal accentGlowBlur MEMBER accentGlowBlur CONSTANT)
    Q_PROPERTY(qreal accentGlowSpread MEMBER accentGlowSpread CONSTANT)
    Q_PROPERTY(qreal restShadowBlur MEMBER restShadowBlur CONSTANT)
public:
    int sizeClass = 3;  // CardMetrics::SizeClass
    qreal outerRadius = 16;
    qreal imageRadius = 15;
    qreal glossHeight = 40;
    qreal badgeInset = 8;
    qreal badgeRadius = 6;
    qreal badgePaddingH = 7;
    qreal badgePaddingV = 3;
    qreal badgeFontSize = 9;
    qreal typeBadgeLetterSpacing = 0.8;
    qreal playDiameter = 46;
    qreal playIconSize = 19;
    qreal playIconNudge = 1.5;   // the play triangle looks centred a little right of centre
    qreal textInset = 10;
    qreal titleFontSize = 13;
    qreal titleGap = 4;
    qreal infoFontSize = 11;
    qreal starSize = 13;
    // Box shadows (blur as a CSS-style blur length): the white glow and the accent glow while
    // hovered or focused, the dark shadow otherwise.
    qreal glowBlur = 28;
    qreal glowSpread = 2;
    qreal accentGlowBlur = 40;
    qreal accentGlowSpread = 4;
    qreal restShadowBlur = 14;
    bool operator==(const PosterCardMetrics&) const = default;
};

// The top-10 card: a poster with its rank numeral hanging out to the left and below.
class Top10CardMetrics {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(qreal cardWidth MEMBER cardWidth CONSTANT)
    Q_PROPERTY(qreal cardHeight MEMBER cardHeight CONSTANT)
    Q_PROPERTY(qreal numeralWidth MEMBER numeralWidth CONSTANT)
    Q_PROPERTY(qreal numeralFontSize MEMBER numeralFontSize CONSTANT)
    Q_PROPERTY(qreal numeralLetterSpacing MEMBER numeralLetterSpacing CONSTANT)
    Q_PROPERTY(qreal numeralDrop MEMBER numeralDrop CONSTANT)
    Q_PROPERTY(qreal viewWidth MEMBER viewWidth CONSTANT)
    Q_PROPERTY(qreal viewHeight MEMBER viewHeight CONSTANT)
public:
    qreal cardWidth = 160;
    qreal cardHeight = 240;
    qreal numeralWidth = 48;        // room reserved left of the poster
    qreal numeralFontSize = 104;
    qreal numeralLetterSpacing = -8;
    qreal numeralDrop = 8;          // how far the numeral hangs below the poster's bottom edge
    qreal viewWidth = 208;
    qreal viewHeight = 240;
    bool operator==(const Top10CardMetrics&) const = default;
};

// Sizes of a continue-watching card's parts, regular or compact.
class ContinueCardMetrics {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(bool compact MEMBER compact CONSTANT)
    Q_PROPERTY(qreal outerRadius MEMBER outerRadius CONSTANT)
    Q_PROPERTY(qreal imageRadius MEMBER imageRadius CONSTANT)
    Q_PROPERTY(qreal glossHeight MEMBER glossHeight CONSTANT)
    Q_PROPERTY(qreal playDiameter MEMBER playDiameter CONSTANT)
    Q_PROPERTY(qreal playIconSize MEMBER playIconSize CONSTANT)
    Q_PROPERTY(qreal cornerInset MEMBER cornerInset CONSTANT)
    Q_PROPERTY(qreal badgeRadius MEMBER badgeRadius CONSTANT)
    Q_PROPERTY(qreal badgePaddingH MEMBER badgePaddingH CONSTANT)
    Q_PROPERTY(qreal badgePaddingV MEMBER badgePaddingV CONSTANT)
    Q_PROPERTY(qreal badgeFontSize MEMBER badgeFontSize CONSTANT)
    Q_PROPERTY(qreal textInset MEMBER textInset CONSTANT)
    Q_PROPERTY(qreal titleFontSize MEMBER titleFontSize CONSTANT)
    Q_PROPERTY(qreal subtitleFontSize MEMBER subtitleFontSize CONSTANT)
    Q_PROPERTY(qreal progressHeight MEMBER progressHeight CONSTANT)
    Q_PROPERTY(qreal glowBlur MEMBER glowBlur CONSTANT)
    Q_PROPERTY(qreal glowSpread MEMBER glowSpread CONSTANT)
    Q_PROPERTY(qreal accentGlowBlur MEMBER accentGlowBlur CONSTANT)
    Q_PROPERTY(qreal restShadowBlur MEMBER restShadowBlur CONSTANT)
public:
    bool compact = false;
    qreal outerRadius = 16;
    qreal imageRadius = 15;
    qreal glossHeight = 36;
    qreal playDiameter = 46;
    qreal playIconSize = 19;
    qreal cornerInset = 8;       // the kind badge and the remove button, from the top corners
    qreal badgeRadius = 6;
    qreal badgePaddingH = 6;
    qreal badgePaddingV = 2;
    qreal badgeFontSize = 8.5;
    qreal textInset = 10;
    qreal titleFontSize = 13;
    qreal subtitleFontSize = 11;
    qreal progressHeight = 4;
    qreal glowBlur = 28;
    qreal glowSpread = 2;
    qreal accentGlowBlur = 36;
    qreal restShadowBlur = 14;
    bool operator==(const ContinueCardMetrics&) const = default;
};

// The rules of the browsing cards (poster, top-10, continue watching) and every text they build
// from their record, for QML (CardMetrics.poster(width), CardMetrics.formatRemaining(ms), …).
class CardMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum SizeClass { Tiny, Small, Compact, Regular };
    Q_ENUM(SizeClass)

    using QObject::QObject;

    // The width a poster card is laid out at when its parent leaves it unbounded.
    static constexpr qreal kDefaultWidth = 160;

    Q_INVOKABLE static int sizeClass(qreal width);
    Q_INVOKABLE static kavro::PosterCardMetrics poster(qreal width);
    // `width` and `height` of the poster; width <= 0 gives the default, height <= 0 gives 1.5 × width.
    Q_INVOKABLE static kavro::Top10CardMetrics top10(qreal width = -1, qreal height = -1);
    Q_INVOKABLE static kavro::ContinueCardMetrics continueCard(qreal width);

    // "MOVIE", "SERIES", "ANIME": the type as the badge shows it.
    Q_INVOKABLE static QString typeBadgeText(const QString& type);
    // "4T" on narrow cards, "4 TEMPORADAS" on wide ones; empty when the title is no series or
    // anime of several seasons (no badge).
    Q_INVOKABLE static QString seasonsBadgeText(const kavro::MediaItem& item, qreal width);
    // The light-blue start of the info line: "4T" / "4 Temp" for a series or anime of several
    // seasons, else the entry's own season label; empty for none.
    Q_INVOKABLE static QString seasonInfoText(const kavro::MediaItem& item, qreal width);
    // "Resta menos de 1 min", "Restan 45 min", "Restan 2h 5m".
    Q_INVOKABLE static QString formatRemaining(qint64 remainingMillis);
    // Under a continue-watching title: the episode when there is one, else the time left.
    Q_INVOKABLE static QString continueSubtitle(const kavro::WatchHistoryItem& item);
    // A continue-watching card's picture: the banner, else the poster; empty for none.
    Q_INVOKABLE static QString continuePicture(const kavro::WatchHistoryItem& item);
    // Scale that fits a line of `naturalWidth` into `availableWidth`; never enlarges.
    Q_INVOKABLE static qreal fitScale(qreal naturalWidth, qreal availableWidth);
};

}  // namespace kavro
