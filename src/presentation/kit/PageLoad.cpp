/*
 * Gives each load a number and lets a status change through only while that number is still the
 * newest and the page is shown.
 */
#include "PageLoad.h"

namespace kavro {

PageLoad::PageLoad(ScreenState* page, QString context)
    : QObject(page), m_page(page), m_context(std::move(context)) {}

int PageLoad::begin() {
    ++m_generation;
    // A load restarted while Loading emits nothing.
    if (m_status != Loading) {
        m_status = Loading;
        Q_EMIT statusChanged();
    }
    return m_generation;
}

bool PageLoad::isCurrent(int generation) const {
    return generation == m_generation && m_page && m_page->isShown();
}

void PageLoad::finish(int generation, Status status) {
    // apply() may have started a newer load or closed the page.
    if (!isCurrent(generation) || m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void PageLoad::fail(int generation) { finish(generation, Failed); }

void PageLoad::reset() {
    // A run in flight still holds the older number, so its answer is dropped.
    ++m_generation;
    if (m_status == Idle)
        return;
    m_status = Idle;
    Q_EMIT statusChanged();
}

}  // namespace kavro
