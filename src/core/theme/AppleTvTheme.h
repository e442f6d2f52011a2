/*
 * Exposes the app's fixed look to QML through two singletons, one for colours and type and one for
 * scrolling. AppleTvTheme hands out a ThemeData by value, which carries its TextStyle values
 * inside. The properties are CONSTANT, so QML bindings read them without waiting for a change
 * signal, and a theme altered at run time would not reach the bindings. A default-constructed
 * ThemeData has its numbers but no colours or font; darkTheme() supplies those.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

namespace kavro {

// The member order is part of the interface, because darkTheme() fills this type by position. With
// size and weight swapped, {white, 34, 700, -0.5} would still compile and mean size 700 and weight
// 34.
class TextStyle {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal size MEMBER size CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
    Q_PROPERTY(qreal letterSpacing MEMBER letterSpacing CONSTANT)
public:
    QColor color;
    qreal size = 14;
    int weight = 400;  // CSS-style weight: 400 regular, 600 semi-bold, 700 bold
    qreal letterSpacing = 0;
    // Exact on the two qreal members too; there is no rounding tolerance.
    bool operator==(const TextStyle&) const = default;
};

// The one (dark) theme of the app. Values are read by QML through AppleTvTheme.darkTheme.
class ThemeData {
    // A gadget can be copied and returned by value, which a QObject can't. QML sees a field only
    // through its Q_PROPERTY line, so a new field needs one of these besides the member.
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(int componentGeneration MEMBER componentGeneration CONSTANT)
    Q_PROPERTY(QColor scaffoldBackground MEMBER scaffoldBackground CONSTANT)
    Q_PROPERTY(QColor canvas MEMBER canvas CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor onBackground MEMBER onBackground CONSTANT)
    Q_PROPERTY(QColor cardColor MEMBER cardColor CONSTANT)
    Q_PROPERTY(qreal cardElevation MEMBER cardElevation CONSTANT)
    Q_PROPERTY(qreal cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(qreal scrollbarThickness MEMBER scrollbarThickness CONSTANT)
    Q_PROPERTY(QColor scrollbarThumb MEMBER scrollbarThumb CONSTANT)
    Q_PROPERTY(QColor scrollbarTrack MEMBER scrollbarTrack CONSTANT)
    Q_PROPERTY(kavro::TextStyle displayLarge MEMBER displayLarge CONSTANT)
    Q_PROPERTY(kavro::TextStyle displayMedium MEMBER displayMedium CONSTANT)
    Q_PROPERTY(kavro::TextStyle titleLarge MEMBER titleLarge CONSTANT)
    Q_PROPERTY(kavro::TextStyle titleMedium MEMBER titleMedium CONSTANT)
    Q_PROPERTY(kavro::TextStyle bodyLarge MEMBER bodyLarge CONSTANT)
    Q_PROPERTY(kavro::TextStyle bodyMedium MEMBER bodyMedium CONSTANT)
    Q_PROPERTY(kavro::TextStyle bodySmall MEMBER bodySmall CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
    Q_PROPERTY(int themeAnimationMs MEMBER themeAnimationMs CONSTANT)
public:
    bool dark = true;
    int componentGeneration = 3;
    // A QColor left unset is invalid, so a new colour here needs a line in darkTheme() as well.
    QColor scaffoldBackground;
    QColor canvas;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
    QColor cardColor;
    qreal cardElevation = 0;
    qreal cardRadius = 14;
    qreal scrollbarThickness = 0;
    QColor scrollbarThumb;
    QColor scrollbarTrack;
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    QString fontFamily;
    int themeAnimationMs = 200;
};

class AppleTvTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(kavro::ThemeData darkTheme READ darkTheme CONSTANT)
public:
    using QObject::QObject;
    // Built anew on each read; it is cheap and has no state.
    static ThemeData darkTheme();
    // installFontFallbacks() attaches the emoji family to exactly this name, so text set in a
    // family name typed elsewhere would miss that fallback.
    static QString applicationFontFamily() { return QStringLiteral("Inter"); }
};

// The app-wide scroll behaviour: content follows a mouse drag, no scroll bar is ever drawn.
class AppleTvScrollBehavior : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList dragDevices READ dragDevices CONSTANT)
    Q_PROPERTY(bool scrollBarsVisible READ scrollBarsVisible CONSTANT)
public:
    using QObject::QObject;
    static QStringList dragDevices() {
        return {QStringLiteral("touch"), QStringLiteral("mouse"), QStringLiteral("trackpad"),
                QStringLiteral("stylus")};
    }
    // Goes with the zero thickness and transparent bar colours that darkTheme() sets.
    static bool scrollBarsVisible() { return false; }
};

}  // namespace kavro
