/*
 * Turns typing, a type choice or a change of the kids flag into a catalogue search and keeps what
 * the results area shows. Typing goes through a restartable timer, while the other two call
 * _performSearch() directly. The typed query and the shown query are separate: the second follows
 * only when a search begins, so the texts about the results do not change under the user's typing.
 * Kids mode is read from the profile service before each search and affects the request, the
 * filtering of the answer and the wording.
 */
#include "SearchScreenState.h"

#include "app/Navigator.h"
#include "data/services/ApiService.h"
#include "data/services/ProfileService.h"
#include "presentation/kit/DetachedTask.h"

#include <optional>

namespace kavro {

SearchScreenState::SearchScreenState(QObject* parent)
    : ScreenState(parent),
      _search(new PageLoad(this, QStringLiteral("búsqueda"))),
      _results(new RecordListModel(this)),
      _debounce(new QTimer(this)) {
    // Single shot, so one pause gives one search: keys at 0, 100 and 250 ms lead to a single
    // timeout at about 550 ms.
    _debounce->setSingleShot(true);
    _debounce->setInterval(kDebounce);
    connect(_debounce, &QTimer::timeout, this, [this] { detach(_performSearch(), QStringLiteral("búsqueda")); });
    connect(_search, &PageLoad::statusChanged, this, [this] {
        // Status changes that leave isSearching() as it was are swallowed; only a real flip is
        // passed on.
        if (m_wasSearching == isSearching())
            return;
        m_wasSearching = isSearching();
        Q_EMIT isSearchingChanged();
    });
    connect(_results, &RecordListModel::countChanged, this, &SearchScreenState::viewChanged);
    // Gives the page a layout for the initial width of 0, before the view has reported its own.
    m_layout = PosterGridLayout::layoutFor(m_pageWidth);
    keyActions()->add(QStringLiteral("volver"), {QKeySequence(Qt::Key_Escape)}, [this] { goBack(); });
}

void SearchScreenState::setPageWidth(qreal width) {
    if (qFuzzyCompare(m_pageWidth, width))
        return;
    m_pageWidth = width;
    const PosterGridSpec next = PosterGridLayout::layoutFor(width);
    // Resizing within the same grid spec emits nothing, which spares the view a new layout for
    // each pixel.
    if (next == m_layout)
        return;
    m_layout = next;
    Q_EMIT layoutChanged();
}

QVariantList SearchScreenState::typeOptions() {
    auto option = [](const char* label, const char* value) {
        return QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("value"), QString::fromUtf8(value)}};
    };
    return {option("Todo", ""), option("Películas", "movie"), option("Series", "series"), option("Animes", "anime")};
}

void SearchScreenState::onStart() {
    readKids();
    // An open search follows the profile: a change of the kids flag asks again.
    connect(&services().profiles(), &ProfileService::activeProfileChanged, this, [this] {
        // Switching between profiles with the same kids flag keeps the results. A page that is not
        // shown skips the change too; _performSearch() reads the flag again anyway.
        if (!isShown() || services().profiles().isKidsActive() == m_kids)
            return;
        readKids();
        if (!m_shownQuery.trimmed().isEmpty())
            detach(_performSearch(), QStringLiteral("búsqueda"));
    });
}

void SearchScreenState::readKids() {
    const bool kids = services().profiles().isKidsActive();
    if (kids == m_kids)
        return;
    m_kids = kids;
    Q_EMIT kidsChanged();
    // countText names the kids filter and is announced through viewChanged, so kidsChanged alone
    // would leave it stale.
    Q_EMIT viewChanged();
}

void SearchScreenState::setShownQuery(const QString& query) {
    if (m_shownQuery == query)
        return;
    m_shownQuery = query;
    Q_EMIT viewChanged();
}

SearchScreenState::View SearchScreenState::view() const {
    // Judged by the query last searched, not by the field: after clearing, the old results stay
    // until the timer fires. A query of spaces counts as empty.
    if (m_shownQuery.trimmed().isEmpty())
        return View::Welcome;
    return _results->isEmpty() ? View::NoResults : View::Results;
}

QString SearchScreenState::countText() const {
    // No singular form: "1 resultados encontrados".
    return QString::number(_results->count()) + QStringLiteral(" resultados encontrados") +
           (m_kids ? QStringLiteral(" (Filtro Niños activo)") : QString());
}

QString SearchScreenState::noResultsText() const {
    return QStringLiteral("No se encontraron resultados para \"") + m_shownQuery + QStringLiteral("\"");
}

QString SearchScreenState::hintText() const {
    return m_kids ? QStringLiteral("Intenta buscar con otro término de anime o animación")
                  : QStringLiteral("Intenta buscar con otro término o género");
}

QString SearchScreenState::fieldHint() const {
    return m_kids ? QStringLiteral("Buscar series infantiles, animación, anime...")
                  : QStringLiteral("Buscar películas, series, anime, géneros...");
}

QString SearchScreenState::welcomeText() const {
    return m_kids ? QStringLiteral("Encuentra tus películas y series animadas favoritas")
                  : QStringLiteral("Encuentra tus títulos favoritos en el catálogo de KAVRO");
}

void SearchScreenState::_onQueryChanged(const QString& text) {
    if (_query != text) {
        _query = text;
        Q_EMIT queryChanged();
    }
    // Starts even if the text is unchanged, so the delay counts from the last call.
    if (isShown())
        _debounce->start();  // restarts a pending one
}

void SearchScreenState::clearQuery() {
    // The view empties its field first. If that reports back through _onQueryChanged(), the call
    // below finds the same text and just restarts the timer.
    Q_EMIT fieldCleared();
    _onQueryChanged(QString());
}

void SearchScreenState::_onTypeSelected(const QString& value) {
    if (value == _selectedType)
        return;
    _selectedType = value;
    Q_EMIT selectedTypeChanged();
    // The search runs now; a pending one would only ask the same again.
    _debounce->stop();
    detach(_performSearch(), QStringLiteral("búsqueda"));
}

QCoro::Task<void> SearchScreenState::_performSearch() {
    const QString q = _query.trimmed();
    if (!isShown())
        return []() -> QCoro::Task<void> { co_return; }();
    readKids();
    // The untrimmed text is kept for display while the trimmed one is sent: for " luna " the
    // search is for "luna".
    setShownQuery(_query);
    if (q.isEmpty()) {
        // Searches still out answer into nothing.
        _search->reset();
        _results->clear();
        return []() -> QCoro::Task<void> { co_return; }();
    }
    // An empty selection is passed as an absent type, not as an empty string.
    std::optional<QString> type;
    if (!_selectedType.isEmpty())
        type = _selectedType;
    // Fixed at the time of asking, so the answer is filtered by the flag it was requested with,
    // even if the profile changes meanwhile.
    const bool kids = m_kids;
    return _search->load(services().api().search(q, kids, type), [this, kids](QList<MediaItem> list) {
        if (kids)
            list.removeIf([](const MediaItem& item) { return !item.isAnimated(); });
        _results->setRecords(list);
        // Judged after the kids filter: an answer of 3 items, none of them animated, counts as
        // empty.
        return !list.isEmpty();
    });
}

void SearchScreenState::openItem(const MediaItem& item) {
    if (!isShown())
        return;
    // Wrapped once, so a custom tap action and the detail page receive the same record.
    const QVariant record = QVariant::fromValue(item);
    m_onItemTap.invokeOr(record, [&] { Navigator::instance()->pushPage(Navigator::Page::Detail, withServices({{QStringLiteral("item"), record}})); });
}

void SearchScreenState::goBack() { close(); }

}  // namespace kavro
