/*
 * Computes what the navigation bars show from plain inputs such as widths, the user and the
 * profile flags. The section list is built once and shared, while the layout and the pill geometry
 * are worked out afresh on each call and keep no state between calls.
 */
#include "NavigationMetrics.h"

#include "data/models/UserProfile.h"

#include <algorithm>

namespace kavro {

const QList<NavigationSection>& NavigationMetrics::sections() {
    static const QList<NavigationSection> list = {
        {0, QStringLiteral("Inicio"), QStringLiteral("house")},
        {1, QStringLiteral("Películas"), QStringLiteral("film")},
        {2, QStringLiteral("Series"), QStringLiteral("tv")},
        {3, QStringLiteral("Anime"), QStringLiteral("swords")},
        // The same crown as the "horus_gold" avatar.
        {4, QStringLiteral("Planes"), QStringLiteral("crown")},
    };
    return list;
}

QVariantList NavigationMetrics::sectionList() const {
    QVariantList out;
    for (const NavigationSection& s : sections())
        out.append(QVariant::fromValue(s));
    return out;
}

NavigationBarLayout NavigationMetrics::barLayout(bool compact, const QVariant& user, bool hasProfile,
                                                 bool kidsProfileActive) {
    // Signed in means the variant holds exactly a UserProfile; an empty variant or another type
    // counts as signed out.
    const bool signedIn = user.metaType() == QMetaType::fromType<UserProfile>();
    // The kids flag counts only while a profile is active.
    const bool kids = hasProfile && kidsProfileActive;
    const bool vip = signedIn && user.value<UserProfile>().isVip;

    NavigationBarLayout layout;
    layout.sideMargin = compact ? 16 : 28;
    layout.showsTabPill = !compact;
    layout.account = int(!signedIn ? Account::SignIn : hasProfile ? Account::ProfileAvatar : Account::UserPhoto);
    layout.signInIsCircle = compact;
    layout.showsKidsBadge = signedIn && kids && !compact;
    layout.profileAvatarSelected = kids;
    layout.userRingColor = vip ? QColor::fromRgba(0xFF007AFF) : QColor::fromRgbF(1, 1, 1, 0.22f);
    layout.userRingWidth = vip ? 1.6 : 0.8;
    return layout;
}

TabPillGeometry NavigationMetrics::tabPillGeometry(qreal barWidth, qreal sideMargin, qreal rightClusterWidth,
                                                   qreal tabsWidth) {
    const qreal left = sideMargin;
    // Clamped to left, so the room computed below is never negative in a very narrow bar.
    const qreal right = std::max(left, barWidth - sideMargin - rightClusterWidth - kPillClearance);
    const qreal centred = (barWidth - tabsWidth) / 2;
    if (centred >= left && centred + tabsWidth <= right)
        return {centred, tabsWidth, false};
    // With a bar of 1000, margin 28 and a cluster of 200, right is 756. Tabs of 500 fit centred at
    // 250; tabs of 600 would end at 800, so they move to x = 92 in the room of 728; tabs of 800
    // shrink to 728 at x = 28 and scroll.
    const qreal room = right - left;
    const qreal width = std::min(tabsWidth, room);
    return {left + (room - width) / 2, width, width < tabsWidth};
}

}  // namespace kavro
