#pragma once

#include <QString>

#include <chrono>

namespace kavro {

// Resume, progress saving and the next episode: the rules, as pure functions.
namespace PlayerProgress {

// A saved or given position is resumed only past the first seconds and before the end.
inline constexpr qint64 kResumeMinimumMillis = 5000;
inline constexpr double kResumeMaximumShare = 0.95;
// The next-episode card shows in the last 20 s of streams longer than 25 s; the jump comes 1 s
// before the end.
inline constexpr qint64 kCardWindowMillis = 20'000;
inline constexpr qint64 kMinimumDurationMillis = 25'000;
inline constexpr qint64 kJumpBeforeEndMillis = 1000;
inline constexpr std::chrono::milliseconds kSaveInterval{4000};
inline constexpr std::chrono::milliseconds kResumeToastDuration{3000};

// A history entry at this position and progress is worth resuming.
bool resumesFrom(qint64 positionMillis, double progress);
// The position a caller gave, when it is worth a resume.
bool resumesFromStart(qint64 startPositionMillis);
// "Reanudando desde 12:34".
QString resumeToastText(qint64 positionMillis);

struct Episode {
    bool hasNext = false;
    bool handled = false;  // card closed or jump done
    qint64 durationMillis = 0;
    qint64 positionMillis = 0;
};
// The card is up: in the window before the end, not closed, not in picture-in-picture.
bool showsCard(const Episode& e, bool pip);
// The position is close enough to the end for the automatic jump.
bool jumpDue(const Episode& e);
// The stream ended while the card was counting down (its last position may stop short of the
// jump point).
bool jumpDueAtEnd(const Episode& e);
// Whole seconds left, 0..20, and the card's line "Saltando en 7s...".
int countdownSeconds(qint64 positionMillis, qint64 durationMillis);
QString countdownText(qint64 positionMillis, qint64 durationMillis);

// Where the card sits by the window's width and whether the controls show.
struct CardPlacement {
    double bottom = 36;
    double right = 28;
    double left = -1;  // below 0: not anchored on the left
    double maxWidth = 330;
};
CardPlacement cardPlacement(double windowWidth, bool controlsVisible);

}  // namespace PlayerProgress

}  // namespace kavro
