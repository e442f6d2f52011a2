/*
 * Fills the one ThemeData value of the app with fixed colours, sizes and font, starting from a
 * default-constructed object each time.
 */
#include "AppleTvTheme.h"

namespace kavro {

namespace {
// Reads 0xAARRGGBB with the alpha in the top byte, so 0xFF8E8E93 is opaque and 0x00000000
// transparent. QColor's own constructor from QRgb would drop the alpha.
QColor argb(quint32 value) { return QColor::fromRgba(value); }
}  // namespace

ThemeData AppleTvTheme::darkTheme() {
    const QColor white = argb(0xFFFFFFFF);
    const QColor secondaryText = argb(0xFF8E8E93);
    ThemeData t;
    t.dark = true;
    t.componentGeneration = 3;
    t.scaffoldBackground = argb(0xFF000000);
    t.canvas = argb(0xFF000000);
    t.primary = argb(0xFF007AFF);
    t.onPrimary = argb(0xFF000000);
    t.secondary = argb(0xFF007AFF);
    t.onSecondary = argb(0xFF000000);
    t.error = argb(0xFFCF6679);
    t.onError = argb(0xFF000000);
    t.surface = argb(0xFF0A0A0C);
    t.onSurface = white;
    t.background = argb(0xFF121212);
    t.onBackground = white;
    t.cardColor = argb(0xFF141416);
    t.cardElevation = 0;
    t.cardRadius = 14;
    t.scrollbarThickness = 0;
    t.scrollbarThumb = argb(0x00000000);
    t.scrollbarTrack = argb(0x00000000);
    // Positional, in the member order of TextStyle: colour, size, weight, letter spacing.
    t.displayLarge = {white, 34, 700, -0.5};
    t.displayMedium = {white, 28, 700, -0.3};
    t.titleLarge = {white, 22, 600, 0};
    t.titleMedium = {white, 18, 600, 0};
    t.bodyLarge = {white, 16, 400, 0};
    t.bodyMedium = {secondaryText, 14, 400, 0};
    t.bodySmall = {secondaryText, 12, 400, 0};
    t.fontFamily = applicationFontFamily();
    t.themeAnimationMs = 200;
    return t;
}

}  // namespace kavro
