/*
 * Keeps a paged billboard's current index and auto-advance timer, and asks the view to move
 * without moving it itself. The timer's tick emits slideTo with a pixel position; the view reports
 * its scroll through setPosition, and the current index follows from that. jumpTo carries a page
 * index instead, and is emitted when a resize or a shrinking list leaves the view at the wrong
 * offset. Below that, HeroBillboardMetrics holds stateless layout and text rules.
 */
#include "HeroBillboardState.h"

#include <algorithm>
#include <cmath>

namespace kavro {

HeroBillboardState::HeroBillboardState(QObject* parent) : QObject(parent) {
    _autoScrollTimer.setInterval(kDefaultInterval);
    connect(&_autoScrollTimer, &QTimer::timeout, this, &HeroBillboardState::tick);
}

void HeroBillboardState::setItems(RecordListModel* items) {
    if (m_items == items)
        return;
    // Drops the old list first, so its later count changes no longer reach this object.
    disconnect(m_countConnection);
    m_items = items;
    if (items)
        m_countConnection = connect(items, &RecordListModel::countChanged, this, [this] {
            Q_EMIT countChanged();
            clampToCount();
        });
    Q_EMIT itemsChanged();
    Q_EMIT countChanged();
    clampToCount();
}

void HeroBillboardState::setPage(ScreenState* page) {
    if (m_page == page)
        return;
    disconnect(m_pageConnection);
    m_page = page;
    if (page) {
        m_pageConnection = connect(page, &ScreenState::closed, this, &HeroBillboardState::stop);
        // A page that is already hidden has no closing ahead to wait for, so the timer is stopped
        // directly.
        if (!page->isShown())
            stop();
    }
    Q_EMIT pageChanged();
}

void HeroBillboardState::setInterval(int ms) {
    // An interval of 0 would make the timer fire on each pass of the event loop.
    ms = std::max(1, ms);
    if (ms == _autoScrollTimer.interval())
        return;
    _autoScrollTimer.setInterval(ms);  // a running timer restarts with the new period
    Q_EMIT intervalChanged();
}

// The timer keeps running while paused and tick skips its work, so after resuming the next slide
// can come sooner than a full interval.
void HeroBillboardState::setPaused(bool paused) {
    if (m_paused == paused)
        return;
    m_paused = paused;
    Q_EMIT pausedChanged();
}

// A resized view keeps showing the page it showed.
void HeroBillboardState::setPageWidth(qreal width) {
    if (m_pageWidth == width)
        return;
    m_pageWidth = width;
    Q_EMIT viewChanged();
    // The scroll offset is in pixels of the old width, so the view must be placed again on the
    // same index.
    if (width > 0 && count() > 0)
        Q_EMIT jumpTo(_currentIndex);
}

void HeroBillboardState::setPosition(qreal position) {
    if (m_position == position)
        return;
    m_position = position;
    Q_EMIT viewChanged();
    updateCurrentIndex();
}

void HeroBillboardState::componentComplete() {
    if (m_complete)
        return;
    m_complete = true;
    if (count() > 1)
        _startAutoScroll();
}

// Without a page the billboard counts as shown. The timer has to be started before the signal, so
// listeners read the new state.
void HeroBillboardState::_startAutoScroll() {
    if (m_page && !m_page->isShown())
        return;
    _autoScrollTimer.start();
    Q_EMIT autoAdvancesChanged();
}

void HeroBillboardState::stop() {
    // Makes repeated stops harmless and signals only a real change.
    if (!_autoScrollTimer.isActive())
        return;
    _autoScrollTimer.stop();
    Q_EMIT autoAdvancesChanged();
}

void HeroBillboardState::tick() {
    const int n = count();
    if (m_paused || m_pageWidth <= 0 || n == 0)
        return;
    // Wraps round: with 4 items, index 3 leads to 0 and a slide back to position 0. A single item
    // leads to itself, so no slide is requested.
    const int next = (_currentIndex + 1) % n;
    if (next != _currentIndex)
        Q_EMIT slideTo(next * m_pageWidth);
}

// The page the view shows most of is the current one (it changes half-way through a slide).
void HeroBillboardState::updateCurrentIndex() {
    const int n = count();
    if (m_pageWidth <= 0 || n == 0)
        return;
    // With pages 1000 wide, position 1499 is still page 1 and 1500 is page 2. Clamping covers
    // overscroll before the first page and past the last.
    const int index = std::clamp(int(std::lround(m_position / m_pageWidth)), 0, n - 1);
    if (index == _currentIndex)
        return;
    _currentIndex = index;
    Q_EMIT currentIndexChanged();
}

// The list may get shorter while it is shown: the current page never points past its end.
void HeroBillboardState::clampToCount() {
    // An empty list gives 0 rather than -1, so the index stays valid as a starting point for later
    // items.
    const int last = std::max(0, count() - 1);
    if (_currentIndex <= last)
        return;
    // Stored before jumpTo, so that the position the view then reports matches the index and
    // causes no second change signal. Going from 5 items to 3 at index 4 yields 2.
    _currentIndex = last;
    Q_EMIT currentIndexChanged();
    Q_EMIT jumpTo(last);
}

// Width decides compact and height decides isShort, independently. A 1280 × 720 window gets a
// height of 489.6, and a 600 × 700 one gets 406 with a text width of 540.
HeroBillboardLayout HeroBillboardMetrics::layoutFor(qreal windowWidth, qreal windowHeight) {
    HeroBillboardLayout l;
    l.compact = windowWidth < 720;
    l.isShort = windowHeight < 680;
    l.height = l.compact ? std::clamp(windowHeight * 0.58, 380.0, 500.0) : std::clamp(windowHeight * 0.68, 440.0, 640.0);
    l.dotsRight = l.compact ? 20 : 40;
    l.dotsBottom = l.compact ? 24 : 44;
    l.activeDotWidth = l.compact ? 18 : 24;
    l.textLeft = l.compact ? 20 : 40;
    l.textBottom = l.compact ? 24 : 44;
    // Subtracts the left margin on both sides; the outer max keeps a window narrower than both
    // margins from giving a negative width.
    l.textWidth = std::max(0.0, std::min(l.compact ? 540.0 : 640.0, windowWidth - 2 * l.textLeft));
    l.badgesGap = l.compact ? 8 : 12;
    l.titleSize = l.compact ? 26 : 38;
    l.metaGap = l.compact ? 6 : 10;
    l.showsSynopsis = !l.isShort;
    l.synopsisSize = l.compact ? 12 : 13;
    l.synopsisLines = l.compact ? 1 : 2;
    l.buttonsGap = l.compact ? 14 : 20;
    l.buttonFontSize = l.compact ? 13 : 14;
    l.buttonPaddingY = l.compact ? 12 : 15;
    l.playIconSize = l.compact ? 20 : 24;
    l.playPaddingX = l.compact ? 20 : 26;
    l.infoIconSize = l.compact ? 18 : 20;
    l.infoPaddingX = l.compact ? 18 : 22;
    l.genreCount = l.compact ? 2 : 3;
    return l;
}

QString HeroBillboardMetrics::kindLabel(const QString& type) {
    if (type == u"movie")
        return QStringLiteral("PELÍCULA");
    if (type == u"series")
        return QStringLiteral("SERIE");
    // The comparisons above are case-sensitive, so "Movie" ends here as "MOVIE".
    return type.toUpper();
}

QString HeroBillboardMetrics::seasonsBadge(const MediaItem& item) {
    if (!item.isSeriesLike())
        return {};
    // Seasons win over episodes: 1 season with 12 episodes shows "12 EPISODIOS", 2 seasons show "2
    // TEMPORADAS".
    if (item.seasonsTotal >= 2)
        return QStringLiteral("%1 TEMPORADAS").arg(item.seasonsTotal);
    if (item.episodesTotal > 0)
        return QStringLiteral("%1 EPISODIOS").arg(item.episodesTotal);
    return {};
}

QString HeroBillboardMetrics::metaLine(const MediaItem& item, bool compact) {
    QStringList parts;
    if (!item.yearText().isEmpty())
        parts << item.yearText();
    // The limits repeat genreCount from layoutFor, so change them together. mid copes with shorter
    // lists, and a missing year leaves no stray separator.
    parts << item.genres.mid(0, compact ? 2 : 3);
    return parts.join(QStringLiteral(" • "));
}

QString HeroBillboardMetrics::backdropUrl(const MediaItem& item) {
    if (!item.bannerUrlText().isEmpty())
        return item.bannerUrlText();
    return item.imageUrlText();
}

}  // namespace kavro
