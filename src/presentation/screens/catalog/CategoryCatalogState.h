#pragma once

#include "data/models/MediaItem.h"
#include "presentation/kit/PageAction.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"
#include "presentation/views/PosterGridLayout.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include <QCoroTask>

namespace kavro {

// Where the catalog puts its parts at one width.
struct CatalogLayout {
    Q_GADGET
    QML_VALUE_TYPE(catalogLayout)
    Q_PROPERTY(kavro::PosterGridSpec grid MEMBER grid CONSTANT)
    Q_PROPERTY(qreal topPadding MEMBER topPadding CONSTANT)
    Q_PROPERTY(qreal bottomPadding MEMBER bottomPadding CONSTANT)
    Q_PROPERTY(qreal headingFontSize MEMBER headingFontSize CONSTANT)
public:
    PosterGridSpec grid;
    qreal topPadding = 100;     // room for the home top bar
    qreal bottomPadding = 40;   // room for the bottom bar on narrow windows
    qreal headingFontSize = 34;
    bool operator==(const CatalogLayout&) const = default;
};

// State of a kind's whole catalog: genre chips and a grid that grows a page at a time.
// Shown as a home section (embedded) or pushed as a page of its own. A view reused for another
// kind (setType) starts again from page 1 without reloading the chips.
class CategoryCatalogState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Inputs.
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY textsChanged)
    Q_PROPERTY(bool embedded MEMBER m_embedded NOTIFY embeddedChanged)
    // Run with the chosen mediaItem; when not set, the detail page is pushed.
    Q_PROPERTY(kavro::PageAction itemTapAction MEMBER m_onItemTap NOTIFY itemTapActionChanged)
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY layoutChanged)

    Q_PROPERTY(kavro::CatalogLayout layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(QStringList genres READ genres NOTIFY genresChanged)
    Q_PROPERTY(QString selectedGenre READ selectedGenre NOTIFY selectedGenreChanged)
    // Its chip, kept in view; -1 while the chips are not there yet.
    Q_PROPERTY(int selectedGenreIndex READ selectedGenreIndex NOTIFY selectedGenreChanged)
    Q_PROPERTY(kavro::RecordListModel* items READ items CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY hasMoreChanged)
    Q_PROPERTY(bool isKids READ isKids NOTIFY textsChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY textsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY selectedGenreChanged)
public:
    static constexpr int kPageSize = 24;
    // The next page is asked for once the scroll is this close to the end.
    static constexpr qreal kLoadAhead = 400;
    static inline const QString kAllGenres = QStringLiteral("Todos");

    explicit CategoryCatalogState(QObject* parent = nullptr);

    QString type() const { return m_type; }
    void setType(const QString& type);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    qreal pageWidth() const { return m_pageWidth; }
    void setPageWidth(qreal width);
    CatalogLayout layout() const { return m_layout; }

    QStringList genres() const { return _genres; }
    QString selectedGenre() const { return _selectedGenre; }
    int selectedGenreIndex() const { return int(_genres.indexOf(_selectedGenre)); }
    RecordListModel* items() const { return _items; }
    QList<MediaItem> itemList() const { return _items->records<MediaItem>(); }
    bool isLoading() const;
    bool isLoadingMore() const { return _moreLoad->isLoading(); }
    bool hasMore() const { return _hasMore; }
    int currentPage() const { return _currentPage; }
    bool isKids() const { return m_kids; }
    QString heading() const;
    QString subtitle() const;
    QString emptyText() const;

    Q_INVOKABLE void selectGenre(const QString& genre);
    // The pill, or a scroll near the end.
    Q_INVOKABLE void loadNextPage();
    // Every change of the scroll position or of how far it can go.
    Q_INVOKABLE void onScroll(qreal position, qreal maxOffset);
    Q_INVOKABLE void openItem(const kavro::MediaItem& item);
    Q_INVOKABLE void goBack();

    static CatalogLayout layoutFor(qreal pageWidth);

    // The chips, then the first page. Completes once both were applied or dropped.
    QCoro::Task<void> _loadGenresAndItems();
    // From page 1 when `reset`, else the page after the last one asked for.
    QCoro::Task<void> _loadItems(bool reset);

Q_SIGNALS:
    void typeChanged();
    void embeddedChanged();
    void itemTapActionChanged();
    void layoutChanged();
    void genresChanged();
    void selectedGenreChanged();
    void loadingChanged();
    void hasMoreChanged();
    void textsChanged();

protected:
    void onStart() override;

private:
    void followProfile();
    void setHasMore(bool hasMore);
    void notifyLoading();
    QList<MediaItem> shownOf(QList<MediaItem> list) const;

    PageLoad* _load;       // page 1 of the current selection
    PageLoad* _moreLoad;   // a further page
    PageLoad* _genresLoad;
    RecordListModel* _items;
    QStringList _genres{kAllGenres};
    QString _selectedGenre = kAllGenres;
    int _currentPage = 1;
    bool _hasMore = true;

    QString m_type;
    QString m_title;
    bool m_embedded = false;
    bool m_started = false;
    bool m_kids = false;   // the profile the shown titles were asked for
    PageAction m_onItemTap;
    qreal m_pageWidth = 0;
    CatalogLayout m_layout;
    bool m_wasLoading = true;
    bool m_wasLoadingMore = false;
};

}  // namespace kavro
