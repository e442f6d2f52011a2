/*
 * Turns the player's raw numbers (milliseconds, rates, volume, pixels) into display texts, bounded
 * values and control sizes. Nothing is kept between calls: results follow from the arguments and
 * constant tables, so the functions can be called in any order and the caller applies what they
 * return. Remaining time is built on the duration text, and the speed row falls back to the plain
 * rate text.
 */
#include "PlayerControls.h"

#include <algorithm>
#include <cmath>

namespace kavro::PlayerControls {

QString _formatDuration(qint64 millis) {
    const qint64 seconds = std::max<qint64>(0, millis) / 1000;
    const qint64 hours = seconds / 3600;
    // Total minutes, not minutes within the hour: 3723000 ms gives 3723 s, 1 h and 62 min, and the
    // subtractions below leave "1:02:03".
    const qint64 minutes = seconds / 60;
    const QString mm = QStringLiteral("%1").arg(minutes - 60 * hours, 2, 10, QLatin1Char('0'));
    const QString ss = QStringLiteral("%1").arg(seconds - 60 * minutes, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2:%3").arg(hours).arg(mm, ss) : mm + u':' + ss;
}

QString remainingText(qint64 positionMillis, qint64 durationMillis) {
    if (durationMillis == 0)
        return QStringLiteral("--:--");
    // A position past the end gives a negative difference, which _formatDuration clamps, so the
    // text is "-00:00".
    return u'-' + _formatDuration(durationMillis - positionMillis);
}

QString rateText(double rate) {
    QString text = QString::number(rate, 'g', 15);
    // 'g' drops trailing zeros, so 1.0 arrives as "1" and needs ".0"; an exponent form would be
    // malformed with it.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

double _cycleSpeed(double rate, bool reverse) {
    const auto n = qsizetype(kSpeedSteps.size());
    const auto found = std::find(kSpeedSteps.begin(), kSpeedSteps.end(), rate);
    // Index 2 is the 1.0 step, so this number must follow any change to the order of kSpeedSteps.
    const qsizetype at = found == kSpeedSteps.end() ? 2 : found - kSpeedSteps.begin();
    // Adding n - 1 steps back without a negative index: from 0.5, (0 + 5) % 6 = 5 gives 2.0.
    return kSpeedSteps[size_t((at + (reverse ? n - 1 : 1)) % n)];
}

SpeedRow speedRow(double rate) {
    struct Row {
        double rate;
        const char* title;
        const char* description;
    };
    static constexpr Row kRows[] = {
        {0.5, "0.5x", "Cámara lenta / Medio ritmo"}, {0.75, "0.75x", "Pausado"},
        {1.0, "1.0x (Normal)", "Velocidad estándar de emisión"}, {1.25, "1.25x", "Ligeramente acelerado"},
        {1.5, "1.5x", "Rápido"}, {2.0, "2.0x", "Doble velocidad"},
    };
    for (const Row& r : kRows)
        if (r.rate == rate)
            return {QString::fromUtf8(r.title), QString::fromUtf8(r.description)};
    return {rateText(rate) + u'x', QStringLiteral("Velocidad personalizada")};
}

QString _getVideoResolutionLabel(int width, int height) {
    if (width <= 0 && height <= 0)
        return QStringLiteral("HD");
    struct Row {
        int width;
        int height;
        const char* label;
    };
    static constexpr Row kRows[] = {
        {3800, 2100, "4K"}, {2500, 1400, "2K"}, {1900, 1000, "1080p"}, {1260, 700, "720p"}, {840, 470, "480p"},
    };
    // Rows must stay largest first because the first match wins. One side is enough: 1920x800 is
    // "1080p" by its width.
    for (const Row& r : kRows)
        if (width >= r.width || height >= r.height)
            return QString::fromUtf8(r.label);
    return height <= 0 ? QStringLiteral("HD") : QString::number(height) + u'p';
}

double adjustedVolume(double volume, double delta) { return std::clamp(volume + delta * 100, 0.0, 100.0); }

QString volumeText(double volume) {
    return QStringLiteral("Volumen: %1%").arg(qint64(std::trunc(volume)));
}

MuteStep muteStep(double volume) {
    if (volume == 0)
        return {100, QStringLiteral("Sonido activado")};
    return {0, QStringLiteral("Silenciado")};
}

qint64 seekTarget(qint64 positionMillis, qint64 durationMillis, int seconds) {
    // Widening before the multiplication avoids int overflow; the inner max keeps the upper bound
    // from falling below 0, which std::clamp requires.
    return std::clamp<qint64>(positionMillis + qint64(seconds) * 1000, 0, std::max<qint64>(0, durationMillis));
}

double seekFraction(qint64 positionMillis, qint64 durationMillis) {
    if (durationMillis < 1)
        return 0;
    return std::clamp(double(positionMillis) / double(durationMillis), 0.0, 1.0);
}

double previewBubbleLeft(double pointerX, double bubbleWidth, double areaWidth, double margin) {
    // In an area too narrow for the bubble the left margin wins: width 100, bubble 160, margin 8
    // gives max(8, -68) = 8.
    const double most = std::max(margin, areaWidth - bubbleWidth - margin);
    return std::clamp(pointerX - bubbleWidth / 2, margin, most);
}

Layout layoutFor(double overlayWidth, double overlayHeight, double panelWidth, double rowWidth) {
    Layout l;
    l.compact = overlayHeight < 280;
    l.narrowTop = overlayWidth < 600;
    l.narrowPanel = panelWidth < 600;
    if (l.compact || rowWidth < 380) {
        l.playDiameter = 36;
        l.buttonDiameter = 28;
        l.iconSize = 15;
    } else if (rowWidth < 600) {
        l.playDiameter = 42;
        l.buttonDiameter = 34;
        l.iconSize = 18;
    }
    // Depends on the row alone, so a compact overlay with a 900 wide row has small buttons but a
    // gap of 14.
    l.gap = rowWidth < 380 ? 3.5 : rowWidth < 600 ? 6 : 14;
    l.trackHeight = l.compact ? 3 : l.narrowPanel ? 3.5 : 4;
    l.thumbRadius = l.compact || l.narrowPanel ? 5.5 : 7;
    return l;
}

}  // namespace kavro::PlayerControls
