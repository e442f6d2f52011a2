#pragma once

#include <QString>

namespace kavro {

// The colour emoji family that follows the app's type (Debian: fonts-noto-color-emoji).
QString emojiFontFamily();

// Makes every text set in the app's family fall back to colour emoji before any other font,
// so "Ultra 👑 Familiar" from the service draws a crown, not an empty box or a grey outline
// from whichever system font happens to hold the code point. Call once, after the application
// object exists and before the first text is laid out. Returns whether the emoji family is
// installed (without it, emoji still fall back to the system's fonts).
bool installFontFallbacks();

}  // namespace kavro
