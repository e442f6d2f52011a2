#pragma once

#include "data/models/MediaItem.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTimer>

namespace kavro {

// Sizes and gaps of the billboard for one window size; compact below 720 wide, short below
// 680 high.
struct HeroBillboardLayout {
    Q_GADGET
    QML_VALUE_TYPE(heroBillboardLayout)
    Q_PROPERTY(bool compact MEMBER compact CONSTANT)
    Q_PROPERTY(bool isShort MEMBER isShort CONSTANT)
    Q_PROPERTY(qreal height MEMBER height CONSTANT)
    Q_PROPERTY(qreal dotsRight MEMBER dotsRight CONSTANT)
    Q_PROPERTY(qreal dotsBottom MEMBER dotsBottom CONSTANT)
    Q_PROPERTY(qreal activeDotWidth MEMBER activeDotWidth CONSTANT)
    Q_PROPERTY(qreal textLeft MEMBER textLeft CONSTANT)
    Q_PROPERTY(qreal textBottom MEMBER textBottom CONSTANT)
    Q_PROPERTY(qreal textWidth MEMBER textWidth CONSTANT)
    Q_PROPERTY(qreal badgesGap MEMBER badgesGap CONSTANT)
    Q_PROPERTY(qreal titleSize MEMBER titleSize CONSTANT)
    Q_PROPERTY(qreal metaGap MEMBER metaGap CONSTANT)
    Q_PROPERTY(bool showsSynopsis MEMBER showsSynopsis CONSTANT)
    Q_PROPERTY(qreal synopsisSize MEMBER synopsisSize CONSTANT)
    Q_PROPERTY(int synopsisLines MEMBER synopsisLines CONSTANT)
    Q_PROPERTY(qreal buttonsGap MEMBER buttonsGap CONSTANT)
    Q_PROPERTY(qreal buttonFontSize MEMBER buttonFontSize CONSTANT)
    Q_PROPERTY(qreal buttonPaddingY MEMBER buttonPaddingY CONSTANT)
    Q_PROPERTY(qreal playIconSize MEMBER playIconSize CONSTANT)
    Q_PROPERTY(qreal playPaddingX MEMBER playPaddingX CONSTANT)
    Q_PROPERTY(qreal infoIconSize MEMBER infoIconSize CONSTANT)
    Q_PROPERTY(qreal infoPaddingX MEMBER infoPaddingX CONSTANT)
    Q_PROPERTY(int genreCount MEMBER genreCount CONSTANT)
public:
    bool compact = false;
    bool isShort = false;
    qreal height = 0;
    qreal dotsRight = 40;       // page dots from the right and bottom edges
    qreal dotsBottom = 44;
    qreal activeDotWidth = 24;
    qreal textLeft = 40;        // the text block: left and bottom inset (the right one is the same)
    qreal textBottom = 44;
    qreal textWidth = 0;        // the width less both insets, at most 640 (compact 540)
    qreal badgesGap = 12;       // below the kind, rating and seasons row
    qreal titleSize = 38;
    qreal metaGap = 10;         // below the year and genres line
    bool showsSynopsis = true;  // not in a short window
    qreal synopsisSize = 13;
    int synopsisLines = 2;
    qreal buttonsGap = 20;      // above the buttons
    qreal buttonFontSize = 14;
    qreal buttonPaddingY = 15;
    qreal playIconSize = 24;
    qreal playPaddingX = 26;
    qreal infoIconSize = 20;
    qreal infoPaddingX = 22;
    int genreCount = 3;         // genres in the meta line
    bool operator==(const HeroBillboardLayout&) const = default;
};

// The billboard's layout and the texts it builds from a title, pure functions shared with QML.
class HeroBillboardMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit HeroBillboardMetrics(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static kavro::HeroBillboardLayout layoutFor(qreal windowWidth, qreal windowHeight);
    // "PELÍCULA", "SERIE", or the kind in capitals.
    Q_INVOKABLE static QString kindLabel(const QString& type);
    // "3 TEMPORADAS", "12 EPISODIOS" or nothing, for series and anime only.
    Q_INVOKABLE static QString seasonsBadge(const kavro::MediaItem& item);
    // Year and the first 2 (compact) or 3 genres, joined with " • ".
    Q_INVOKABLE static QString metaLine(const kavro::MediaItem& item, bool compact);
    // The banner, else the poster; empty when neither.
    Q_INVOKABLE static QString backdropUrl(const kavro::MediaItem& item);
};

// The billboard's own state: which title is current, and the automatic advance to the next one.
//
// Whether the billboard advances by itself is decided once, when it is created (complete):
// with more than one title it advances every `interval` (8 s) for as long as it lives, and a
// later change of `items` neither starts nor stops that. The view reports where its pages
// are (`position`, `pageWidth`); a tick asks the view to slide to the next page (`slideTo`),
// wrapping to the first. A tick does nothing while the view has no size, the list is empty or
// the view is `paused` (the user is dragging it or has the keyboard focus in it).
//
// The timer stops when the billboard goes, and when its `page` closes: give the page's state
// object (`page: screenState`), as for Poller and Countdown.
class HeroBillboardState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kavro::RecordListModel* items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(kavro::ScreenState* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY viewChanged)
    Q_PROPERTY(qreal position READ position WRITE setPosition NOTIFY viewChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool autoAdvances READ autoAdvances NOTIFY autoAdvancesChanged)
public:
    static constexpr int kDefaultInterval = 8000;
    static constexpr int kSlideDuration = 900;

    explicit HeroBillboardState(QObject* parent = nullptr);

    RecordListModel* items() const { return m_items; }
    void setItems(RecordListModel* items);
    ScreenState* page() const { return m_page; }
    void setPage(ScreenState* page);
    int interval() const { return _autoScrollTimer.interval(); }
    void setInterval(int ms);
    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    qreal pageWidth() const { return m_pageWidth; }
    void setPageWidth(qreal width);
    qreal position() const { return m_position; }
    void setPosition(qreal position);

    int count() const { return m_items ? m_items->count() : 0; }
    int currentIndex() const { return _currentIndex; }
    bool autoAdvances() const { return _autoScrollTimer.isActive(); }

    void classBegin() override {}
    // Creation: the one decision whether to advance by itself.
    void componentComplete() override;

Q_SIGNALS:
    void itemsChanged();
    void pageChanged();
    void intervalChanged();
    void pausedChanged();
    void viewChanged();
    void countChanged();
    void currentIndexChanged();
    void autoAdvancesChanged();
    // The view slides its pages to this position (from its first page) over kSlideDuration.
    void slideTo(qreal position);
    // The view shows this page at once (the list got shorter than the page, or the view was
    // resized).
    void jumpTo(int index);

private:
    void _startAutoScroll();
    void tick();
    void stop();
    void updateCurrentIndex();
    void clampToCount();

    QPointer<RecordListModel> m_items;
    QPointer<ScreenState> m_page;
    QMetaObject::Connection m_countConnection;
    QMetaObject::Connection m_pageConnection;
    QTimer _autoScrollTimer;
    int _currentIndex = 0;
    qreal m_pageWidth = 0;
    qreal m_position = 0;
    bool m_paused = false;
    bool m_complete = false;
};

}  // namespace kavro
