/*
 * Feeds a poster grid that grows by pages and narrows by genre. A change of type, genre or kids
 * flag leads to _loadItems(true), which empties the grid and asks for page 1; onScroll() leads to
 * loadNextPage(), which appends. The kids flag is read from the active profile at each load, sent
 * with the request and applied again by shownOf(). Page 1, further pages and genres have a
 * PageLoad each, so a new selection can drop a late further page and leave the genre request
 * alone. A type set before onStart() is only stored, and the first load picks it up.
 */
#include "CategoryCatalogState.h"

#include "app/Navigator.h"
#include "data/services/ApiService.h"
#include "data/services/ProfileService.h"
#include "presentation/kit/DetachedTask.h"

#include <optional>

namespace kavro {

CategoryCatalogState::CategoryCatalogState(QObject* parent)
    : ScreenState(parent),
      _load(new PageLoad(this, QStringLiteral("catálogo"))),
      _moreLoad(new PageLoad(this, QStringLiteral("catálogo, más títulos"))),
      _genresLoad(new PageLoad(this, QStringLiteral("géneros"))),
      _items(new RecordListModel(this)) {
    connect(_load, &PageLoad::statusChanged, this, &CategoryCatalogState::notifyLoading);
    connect(_moreLoad, &PageLoad::statusChanged, this, &CategoryCatalogState::notifyLoading);
    // The width is still 0 here, so a view that reads the layout early gets the narrow one: 84 and
    // 96 of padding, heading size 26.
    m_layout = layoutFor(m_pageWidth);
    // Escape leaves a pushed catalog; embedded, the home screen owns the key.
    keyActions()->add(QStringLiteral("volver"), {QKeySequence(Qt::Key_Escape)}, [this] {
        if (!m_embedded)
            goBack();
    });
}

bool CategoryCatalogState::isLoading() const {
    // Idle counts as loading, so the time before the first request does not pass for an empty
    // catalog, and loadNextPage() stays blocked until page 1 has been asked for.
    return _load->status() == PageLoad::Idle || _load->isLoading();
}

void CategoryCatalogState::notifyLoading() {
    // A status change need not move either flag: going from Idle to loading keeps isLoading()
    // true, and m_wasLoading starts as true to match.
    if (m_wasLoading == isLoading() && m_wasLoadingMore == isLoadingMore())
        return;
    m_wasLoading = isLoading();
    m_wasLoadingMore = isLoadingMore();
    Q_EMIT loadingChanged();
}

void CategoryCatalogState::setHasMore(bool hasMore) {
    _hasMore = hasMore;
    Q_EMIT hasMoreChanged();  // the page number moved too
}

void CategoryCatalogState::setType(const QString& type) {
    if (m_type == type)
        return;
    m_type = type;
    Q_EMIT typeChanged();
    if (!m_started || !isShown())
        return;
    // Another kind in the same view: back to "Todos" and page 1; the chips stay.
    if (_selectedGenre != kAllGenres) {
        _selectedGenre = kAllGenres;
        Q_EMIT selectedGenreChanged();
    }
    detach(_loadItems(true), QStringLiteral("catálogo"));
}

void CategoryCatalogState::setTitle(const QString& title) {
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT textsChanged();
}

void CategoryCatalogState::setPageWidth(qreal width) {
    if (qFuzzyCompare(m_pageWidth, width))
        return;
    m_pageWidth = width;
    const CatalogLayout next = layoutFor(width);
    if (next == m_layout)
        return;
    m_layout = next;
    Q_EMIT layoutChanged();
}

CatalogLayout CategoryCatalogState::layoutFor(qreal pageWidth) {
    CatalogLayout l;
    l.grid = PosterGridLayout::layoutFor(pageWidth);
    const bool narrow = pageWidth < 720;
    l.topPadding = narrow ? 84 : 100;
    l.bottomPadding = narrow ? 96 : 40;
    l.headingFontSize = narrow ? 26 : 34;
    return l;
}

QString CategoryCatalogState::heading() const { return m_kids ? m_title + QStringLiteral(" Animadas") : m_title; }

QString CategoryCatalogState::subtitle() const {
    const QString kind = m_title.toLower();
    return m_kids ? QStringLiteral("Catálogo animado e infantil filtrado de ") + kind + QStringLiteral(" en KAVRO")
                  : QStringLiteral("Catálogo completo en vivo de ") + kind + QStringLiteral(" en KAVRO");
}

QString CategoryCatalogState::emptyText() const {
    return QStringLiteral("No se encontraron contenidos de género \"") + _selectedGenre + QStringLiteral("\"");
}

void CategoryCatalogState::onStart() {
    m_started = true;
    followProfile();
    detach(_loadGenresAndItems(), QStringLiteral("catálogo"));
}

// The catalog stays mounted on its tab while the profile changes: a change of the kids flag
// asks again from page 1, so a kids profile never keeps an adult grid.
void CategoryCatalogState::followProfile() {
    connect(&services().profiles(), &ProfileService::activeProfileChanged, this, [this] {
        // Compared with the flag of the last load, so a switch between two profiles of the same
        // sort keeps the grid and its scroll.
        if (!isShown() || services().profiles().isKidsActive() == m_kids)
            return;
        detach(_loadItems(true), QStringLiteral("catálogo"));
    });
}

QCoro::Task<void> CategoryCatalogState::_loadGenresAndItems() {
    // The titles do not wait for the chips: both are asked for at once.
    QCoro::Task<void> genres = _genresLoad->load(services().api().getGenres(), [this](QStringList names) {
        names.prepend(kAllGenres);
        if (names != _genres) {
            _genres = names;
            Q_EMIT genresChanged();
            Q_EMIT selectedGenreChanged();  // its chip's index
        }
    });
    // QCoro tasks start when called, so this request is already out before the first co_await
    // below.
    QCoro::Task<void> items = _loadItems(true);
    co_await genres;
    co_await items;
}

QList<MediaItem> CategoryCatalogState::shownOf(QList<MediaItem> list) const {
    if (m_kids)
        list.removeIf([](const MediaItem& item) { return !item.isAnimated(); });
    return list;
}

QCoro::Task<void> CategoryCatalogState::_loadItems(bool reset) {
    const bool kids = services().profiles().isKidsActive();
    // Stored before the request goes out, because shownOf() filters the answer by m_kids and
    // followProfile() compares against it.
    if (kids != m_kids) {
        m_kids = kids;
        Q_EMIT textsChanged();
    }
    std::optional<QString> genre;
    if (_selectedGenre != kAllGenres)
        genre = _selectedGenre;
    ApiService& api = services().api();
    // Whether another page exists is judged from the entries the service sent: grouping and
    // the kids filter leave fewer titles than that on a full page.
    if (reset) {
        _moreLoad->reset();  // a further page of the old selection never lands on the new one
        // Set ahead of setHasMore(), whose signal also announces currentPage.
        _currentPage = 1;
        _items->clear();
        setHasMore(true);
        return _load->load(api.getContentsPage(m_type, kPageSize, kids, genre, 1), [this](catalog::ContentsPage page) {
            _items->setRecords(shownOf(std::move(page.items)));
            // With 24 entries sent and 9 left by the filter, another page is expected; with 23
            // sent, this was the last.
            setHasMore(page.entryCount >= kPageSize);
            return !_items->isEmpty();
        });
    }
    return _moreLoad->load(api.getContentsPage(m_type, kPageSize, kids, genre, _currentPage),
                           [this](catalog::ContentsPage page) {
                               _items->appendRecords(shownOf(std::move(page.items)));
                               setHasMore(page.entryCount >= kPageSize);
                           });
}

void CategoryCatalogState::loadNextPage() {
    // onScroll() can call this many times near the end; without the loading checks each call would
    // raise the page number and ask again.
    if (isLoading() || isLoadingMore() || !_hasMore || !isShown())
        return;
    ++_currentPage;
    detach(_loadItems(false), QStringLiteral("catálogo, más títulos"));
}

void CategoryCatalogState::onScroll(qreal position, qreal maxOffset) {
    // With maxOffset 1000 this holds from position 600. Up to a maxOffset of 400 it holds at
    // position 0 too, so a short grid asks for more without being scrolled.
    if (position >= maxOffset - kLoadAhead)
        loadNextPage();
}

void CategoryCatalogState::selectGenre(const QString& genre) {
    if (genre == _selectedGenre || !_genres.contains(genre) || !isShown())
        return;
    _selectedGenre = genre;
    Q_EMIT selectedGenreChanged();
    detach(_loadItems(true), QStringLiteral("catálogo"));
}

void CategoryCatalogState::openItem(const MediaItem& item) {
    if (!isShown())
        return;
    const QVariant record = QVariant::fromValue(item);
    m_onItemTap.invokeOr(record, [&] { Navigator::instance()->pushPage(Navigator::Page::Detail, withServices({{QStringLiteral("item"), record}})); });
}

void CategoryCatalogState::goBack() { close(); }

}  // namespace kavro
