#include "Fonts.h"

#include "AppleTvTheme.h"

#include <QFont>
#include <QFontDatabase>

namespace kavro {

QString emojiFontFamily() { return QStringLiteral("Noto Color Emoji"); }

bool installFontFallbacks() {
    const QString family = AppleTvTheme::applicationFontFamily();
    // Substitutes are tried right after the family itself, before the system's own fallbacks
    // (which may hold a monochrome drawing of the same symbol, e.g. DejaVu's hearts and stars).
    if (!QFont::substitutes(family).contains(emojiFontFamily()))
        QFont::insertSubstitution(family, emojiFontFamily());
    return QFontDatabase::hasFamily(emojiFontFamily());
}

}  // namespace kavro
