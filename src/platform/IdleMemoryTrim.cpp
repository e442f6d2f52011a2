/*
 * Runs a trim callback after a window stops swapping frames: each swap restarts a single-shot
 * timer, and its timeout runs the callback once, until another frame arms it again.
 */
#include "IdleMemoryTrim.h"

#include <QQuickWindow>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavro {

IdleMemoryTrim::IdleMemoryTrim(QQuickWindow* window, std::chrono::milliseconds quiet, Trim trim)
    : QObject(window), m_trim(std::move(trim)) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quiet);
    connect(&m_quiet, &QTimer::timeout, this, &IdleMemoryTrim::quietSpell);
    // Swaps are reported from the render thread; the timer lives here.
    if (window)
        connect(window, &QQuickWindow::frameSwapped, this, &IdleMemoryTrim::frameDrawn, Qt::QueuedConnection);
}

void IdleMemoryTrim::systemTrim() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Restarts a running countdown: with 2000 ms, frames at 0 and 1500 trim at 3500.
void IdleMemoryTrim::frameDrawn() { m_quiet.start(); }

void IdleMemoryTrim::quietSpell() {
    ++m_trims;
    if (m_trim)
        m_trim();
}

}  // namespace kavro
