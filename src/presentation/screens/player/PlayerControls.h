#pragma once

#include <QString>

#include <array>
#include <chrono>

namespace kavro {

// The player controls' texts, sizes and steps. Pure functions; the page and its view use them.
namespace PlayerControls {

inline constexpr std::array<double, 6> kSpeedSteps{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
inline constexpr std::chrono::milliseconds kHideControlsDelay{4000};
inline constexpr std::chrono::milliseconds kFeedbackDuration{1400};
inline constexpr int kFadeMs = 250;

// "04:05" below an hour, "1:02:03" from one on. A negative time reads as zero.
QString _formatDuration(qint64 millis);
// "--:--" until the duration is known, else "-" and what is left.
QString remainingText(qint64 positionMillis, qint64 durationMillis);

// The shortest decimal form with a digit after the point: "0.75", "1.0", "2.0".
QString rateText(double rate);
// The next step of `[` / `]`, wrapping around; a rate that is not a step counts as 1.0.
double _cycleSpeed(double rate, bool reverse = false);
struct SpeedRow {
    QString title;
    QString description;
};
SpeedRow speedRow(double rate);

// "4K", "1080p", "360p"…; "HD" when no size is known. 0 is a side not reported.
QString _getVideoResolutionLabel(int width, int height);

// Volume after an Up / Down step of ±0.1 (in libmpv's 0–100), and its toast.
double adjustedVolume(double volume, double delta);
QString volumeText(double volume);
// M: muted at anything above 0, else back to 100.
struct MuteStep {
    double volume;
    QString feedback;
};
MuteStep muteStep(double volume);

// The seek target of ±seconds, within the stream.
qint64 seekTarget(qint64 positionMillis, qint64 durationMillis, int seconds);
// The seek bar's value and buffered part, both within 0..1.
double seekFraction(qint64 positionMillis, qint64 durationMillis);

// Left edge of the seek-bar preview centred over the pointer, kept `margin` inside the area.
double previewBubbleLeft(double pointerX, double bubbleWidth, double areaWidth, double margin = 8);

// Sizes of the controls by the space they get.
struct Layout {
    bool compact = false;       // overlay below 280 high: no top bar
    bool narrowTop = false;     // top bar below 600 wide
    bool narrowPanel = false;   // bottom panel below 600 wide
    int playDiameter = 48;
    int buttonDiameter = 38;
    int iconSize = 20;
    double gap = 14;
    double trackHeight = 4;
    double thumbRadius = 7;
};
Layout layoutFor(double overlayWidth, double overlayHeight, double panelWidth, double rowWidth);

}  // namespace PlayerControls

}  // namespace kavro
