#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kavro {

// One section of the home page's navigation, in tab order (its index is what the bars report).
struct NavigationSection {
    Q_GADGET
    QML_VALUE_TYPE(navigationSection)
    Q_PROPERTY(int index MEMBER index CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
public:
    int index = 0;
    QString label;
    QString icon;  // stroke icon name (assets/icons.txt)
    bool operator==(const NavigationSection&) const = default;
};

// What the top bar shows for one width, user and active profile.
struct NavigationBarLayout {
    Q_GADGET
    QML_VALUE_TYPE(navigationBarLayout)
    Q_PROPERTY(qreal sideMargin MEMBER sideMargin CONSTANT)
    Q_PROPERTY(bool showsTabPill MEMBER showsTabPill CONSTANT)
    Q_PROPERTY(int account MEMBER account CONSTANT)
    Q_PROPERTY(bool signInIsCircle MEMBER signInIsCircle CONSTANT)
    Q_PROPERTY(bool showsKidsBadge MEMBER showsKidsBadge CONSTANT)
    Q_PROPERTY(bool profileAvatarSelected MEMBER profileAvatarSelected CONSTANT)
    Q_PROPERTY(QColor userRingColor MEMBER userRingColor CONSTANT)
    Q_PROPERTY(qreal userRingWidth MEMBER userRingWidth CONSTANT)
public:
    qreal sideMargin = 28;
    bool showsTabPill = true;
    int account = 0;               // NavigationMetrics::Account
    bool signInIsCircle = false;   // compact: a round icon button instead of the labelled pill
    bool showsKidsBadge = false;   // "NIÑOS" before the avatar
    bool profileAvatarSelected = false;  // the kids profile's avatar wears the white ring
    QColor userRingColor;          // ring of the user's photo (no active profile)
    qreal userRingWidth = 0.8;
    bool operator==(const NavigationBarLayout&) const = default;
};

// Where the tab pill goes in the top bar.
struct TabPillGeometry {
    Q_GADGET
    QML_VALUE_TYPE(tabPillGeometry)
    Q_PROPERTY(qreal x MEMBER x CONSTANT)
    Q_PROPERTY(qreal width MEMBER width CONSTANT)
    Q_PROPERTY(bool scrolls MEMBER scrolls CONSTANT)
public:
    qreal x = 0;
    qreal width = 0;
    bool scrolls = false;  // narrower than its tabs: they scroll inside it
    bool operator==(const TabPillGeometry&) const = default;
};

// The rules of the two navigation bars, pure functions shared with QML.
class NavigationMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList sections READ sectionList CONSTANT)
public:
    // What sits at the right end of the top bar after the search button.
    enum class Account { SignIn, ProfileAvatar, UserPhoto };
    Q_ENUM(Account)

    static constexpr qreal kCompactBelow = 720;
    static constexpr qreal kTopBarHeight = 72;
    static constexpr qreal kBottomBarHeight = 60;
    // Between the pill and the buttons at the right when both are there.
    static constexpr qreal kPillClearance = 16;

    explicit NavigationMetrics(QObject* parent = nullptr) : QObject(parent) {}

    // Inicio, Películas, Series, Anime, Planes.
    static const QList<NavigationSection>& sections();
    QVariantList sectionList() const;

    // Narrow windows get the compact top bar and the bottom bar.
    Q_INVOKABLE static bool isCompact(qreal windowWidth) { return windowWidth < kCompactBelow; }
    // `user`: a userProfile, or nothing when signed out.
    Q_INVOKABLE static kavro::NavigationBarLayout barLayout(bool compact, const QVariant& user, bool hasActiveProfile,
                                                            bool kidsProfileActive);
    // Centred in the bar while that keeps it clear of the buttons at the right; otherwise in the
    // room left of them, scrolling its tabs when even that is too narrow.
    Q_INVOKABLE static kavro::TabPillGeometry tabPillGeometry(qreal barWidth, qreal sideMargin,
                                                              qreal rightClusterWidth, qreal tabsWidth);
};

}  // namespace kavro
