/*
 * Decides from plain positions and durations when to resume, show the next-episode card and jump,
 * and builds the texts and card placement for it. Nothing is stored here: the caller keeps the
 * handled flag that stops a second jump.
 */
#include "PlayerProgress.h"

#include "PlayerControls.h"

#include <algorithm>

namespace kavro::PlayerProgress {

// Both limits are exclusive: exactly 5000 ms, or a share of exactly 0.95, does not resume.
bool resumesFrom(qint64 positionMillis, double progress) {
    return positionMillis > kResumeMinimumMillis && progress < kResumeMaximumShare;
}

bool resumesFromStart(qint64 startPositionMillis) { return startPositionMillis > kResumeMinimumMillis; }

QString resumeToastText(qint64 positionMillis) {
    return QStringLiteral("Reanudando desde ") + PlayerControls::_formatDuration(positionMillis);
}

namespace {

bool counting(const Episode& e) {
    return e.hasNext && !e.handled && e.durationMillis > kMinimumDurationMillis;
}

}  // namespace

bool showsCard(const Episode& e, bool pip) {
    return counting(e) && !pip && e.positionMillis >= e.durationMillis - kCardWindowMillis &&
           e.positionMillis < e.durationMillis;
}

bool jumpDue(const Episode& e) { return counting(e) && e.positionMillis >= e.durationMillis - kJumpBeforeEndMillis; }

// For a 100 s stream this holds from 80000 ms, while jumpDue waits for 99000.
bool jumpDueAtEnd(const Episode& e) {
    return counting(e) && e.positionMillis >= e.durationMillis - kCardWindowMillis;
}

// Division drops the fraction: 7500 ms left gives 7. A position past the end gives 0.
int countdownSeconds(qint64 positionMillis, qint64 durationMillis) {
    const qint64 left = (durationMillis - positionMillis) / 1000;
    return int(std::clamp<qint64>(left, 0, kCardWindowMillis / 1000));
}

QString countdownText(qint64 positionMillis, qint64 durationMillis) {
    return QStringLiteral("Saltando en %1s...").arg(countdownSeconds(positionMillis, durationMillis));
}

CardPlacement cardPlacement(double windowWidth, bool controlsVisible) {
    const bool wide = windowWidth >= 500;
    CardPlacement p;
    p.bottom = !controlsVisible ? 36 : wide ? 150 : 130;
    p.right = wide ? 28 : 16;
    // A narrow window anchors the card on both sides, 16 each.
    p.left = wide ? -1 : 16;
    p.maxWidth = wide ? 330 : 360;
    return p;
}

}  // namespace kavro::PlayerProgress
