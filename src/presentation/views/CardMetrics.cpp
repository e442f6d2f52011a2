/*
 * Turns a card's width into sizes, and its record into the short texts and picture it shows.
 * Poster cards go through sizeClass, whose result picks one column of the tables below; the top-10
 * and continue-watching cards start from the defaults in their structs and override them below
 * their own width limits. Nothing is stored, so equal arguments give equal results.
 */
#include "CardMetrics.h"

#include <algorithm>
#include <array>

namespace kavro {

// The result is used directly as a column index, so the enum order, these branches and the Row
// columns must stay in step. Limits belong to the larger class: 113.9 is Small, 114 is Compact.
int CardMetrics::sizeClass(qreal width) {
    if (width < 96)
        return Tiny;
    if (width < 114)
        return Small;
    if (width < 135)
        return Compact;
    return Regular;
}

namespace {
// One row per metric, one column per size class: tiny, small, compact, regular.
using Row = std::array<qreal, 4>;
// The image radius is one less than the outer radius in each column (8 and 7, 16 and 15), so
// change both rows together.
constexpr Row kOuterRadius{8, 10, 12, 16};
constexpr Row kImageRadius{7, 9, 11, 15};
constexpr Row kGlossHeight{24, 24, 30, 40};
constexpr Row kBadgeInset{4, 5, 6, 8};
constexpr Row kBadgeRadius{2.5, 3, 4, 6};
constexpr Row kBadgePaddingH{3, 4, 5, 7};
constexpr Row kBadgePaddingV{1, 1.5, 2, 3};
constexpr Row kBadgeFontSize{5.8, 6.5, 7.5, 9};
constexpr Row kTypeBadgeLetterSpacing{0.2, 0.4, 0.8, 0.8};
constexpr Row kPlayDiameter{26, 32, 38, 46};
constexpr Row kPlayIconSize{11, 13, 16, 19};
constexpr Row kPlayIconNudge{1, 1.5, 1.5, 1.5};
constexpr Row kTextInset{4, 6, 7, 10};
constexpr Row kTitleFontSize{9.2, 10.5, 11.5, 13};
constexpr Row kTitleGap{1, 1.5, 2, 4};
constexpr Row kInfoFontSize{7.5, 8.5, 9.5, 11};
constexpr Row kStarSize{8, 9, 11, 13};
constexpr Row kGlowBlur{18, 18, 18, 28};
constexpr Row kGlowSpread{1, 1, 1, 2};
constexpr Row kAccentGlowBlur{24, 24, 24, 40};
constexpr Row kAccentGlowSpread{2, 2, 2, 4};
constexpr Row kRestShadowBlur{10, 10, 10, 14};
}  // namespace

// Each field is copied from its own row. A field added to the struct but not here would keep its
// Regular default at all widths.
PosterCardMetrics CardMetrics::poster(qreal width) {
    const int c = sizeClass(width);
    PosterCardMetrics m;
    m.sizeClass = c;
    m.outerRadius = kOuterRadius[c];
    m.imageRadius = kImageRadius[c];
    m.glossHeight = kGlossHeight[c];
    m.badgeInset = kBadgeInset[c];
    m.badgeRadius = kBadgeRadius[c];
    m.badgePaddingH = kBadgePaddingH[c];
    m.badgePaddingV = kBadgePaddingV[c];
    m.badgeFontSize = kBadgeFontSize[c];
    m.typeBadgeLetterSpacing = kTypeBadgeLetterSpacing[c];
    m.playDiameter = kPlayDiameter[c];
    m.playIconSize = kPlayIconSize[c];
    m.playIconNudge = kPlayIconNudge[c];
    m.textInset = kTextInset[c];
    m.titleFontSize = kTitleFontSize[c];
    m.titleGap = kTitleGap[c];
    m.infoFontSize = kInfoFontSize[c];
    m.starSize = kStarSize[c];
    m.glowBlur = kGlowBlur[c];
    m.glowSpread = kGlowSpread[c];
    m.accentGlowBlur = kAccentGlowBlur[c];
    m.accentGlowSpread = kAccentGlowSpread[c];
    m.restShadowBlur = kRestShadowBlur[c];
    return m;
}

// Example: width 120 with no height gives a 120 × 180 card, a 36 wide numeral column and a 156 ×
// 180 view. From 140 upwards the numeral keeps the struct's defaults.
Top10CardMetrics CardMetrics::top10(qreal width, qreal height) {
    Top10CardMetrics m;
    m.cardWidth = width > 0 ? width : kDefaultWidth;
    m.cardHeight = height > 0 ? height : m.cardWidth * 1.5;
    if (m.cardWidth < 118) {
        m.numeralWidth = 28;
        m.numeralFontSize = 68;
        m.numeralLetterSpacing = -4;
        m.numeralDrop = 2;
    } else if (m.cardWidth < 140) {
        m.numeralWidth = 36;
        m.numeralFontSize = 78;
        m.numeralLetterSpacing = -5;
        m.numeralDrop = 4;
    }
    // The view widens by the numeral's column but not by numeralDrop, so the numeral reaches below
    // viewHeight.
    m.viewWidth = m.cardWidth + m.numeralWidth;
    m.viewHeight = m.cardHeight;
    return m;
}

ContinueCardMetrics CardMetrics::continueCard(qreal width) {
    ContinueCardMetrics m;  // regular
    if (width >= 225)
        return m;
    // From here each field of the struct gets its compact value; a new field needs a line here
    // too, or compact cards use its regular size.
    m.compact = true;
    m.outerRadius = 12;
    m.imageRadius = 11;
    m.glossHeight = 26;
    m.playDiameter = 36;
    m.playIconSize = 16;
    m.cornerInset = 6;
    m.badgeRadius = 4;
    m.badgePaddingH = 5;
    m.badgePaddingV = 1.5;
    m.badgeFontSize = 7.5;
    m.textInset = 8;
    m.titleFontSize = 11.5;
    m.subtitleFontSize = 9.5;
    m.progressHeight = 3;
    m.glowBlur = 18;
    m.glowSpread = 1;
    m.accentGlowBlur = 24;
    m.restShadowBlur = 10;
    return m;
}

QString CardMetrics::typeBadgeText(const QString& type) { return type.toUpper(); }

namespace {
bool severalSeasons(const MediaItem& item) { return item.isSeriesLike() && item.seasonsTotal > 1; }
// The same limit as between Compact and Regular in sizeClass, written separately: labels shorten
// exactly where poster cards leave the Regular size.
bool narrow(qreal width) { return width < 135; }
}  // namespace

QString CardMetrics::seasonsBadgeText(const MediaItem& item, qreal width) {
    if (!severalSeasons(item))
        return {};
    return QString::number(item.seasonsTotal) + (narrow(width) ? QStringLiteral("T") : QStringLiteral(" TEMPORADAS"));
}

QString CardMetrics::seasonInfoText(const MediaItem& item, qreal width) {
    if (severalSeasons(item))
        return QString::number(item.seasonsTotal) + (narrow(width) ? QStringLiteral("T") : QStringLiteral(" Temp"));
    // Reached for films and also for a series with a single season or an unset total.
    return item.temporadaText();
}

QString CardMetrics::formatRemaining(qint64 remainingMillis) {
    // Negative time counts as zero, and division drops the started minute: 59999 ms gives 0 and so
    // "menos de 1 min", while 7500000 ms gives 125 minutes, shown as "2h 5m".
    const qint64 minutes = std::max<qint64>(0, remainingMillis) / 60000;
    if (minutes < 1)
        return QStringLiteral("Resta menos de 1 min");
    const qint64 hours = minutes / 60;
    if (hours < 1)
        return QStringLiteral("Restan %1 min").arg(minutes);
    return QStringLiteral("Restan %1h %2m").arg(hours).arg(minutes - 60 * hours);
}

QString CardMetrics::continueSubtitle(const WatchHistoryItem& item) {
    const QString episode = item.episodeTitleText();
    return episode.isEmpty() ? formatRemaining(item.remainingDuration()) : episode;
}

QString CardMetrics::continuePicture(const WatchHistoryItem& item) {
    const QString banner = item.bannerUrlText();
    return banner.isEmpty() ? item.imageUrlText() : banner;
}

qreal CardMetrics::fitScale(qreal naturalWidth, qreal availableWidth) {
    // Also keeps an empty line from dividing by zero. A line of 200 in 150 gets 0.75, and a
    // negative available width gives 0.
    if (naturalWidth <= 0 || availableWidth >= naturalWidth)
        return 1;
    return std::max<qreal>(0, availableWidth) / naturalWidth;
}

}  // namespace kavro
