/*
 * Runs a title's detail page: its entries, seasons, qualities, watchlist mark and playback.
 * Entries come first from parts already in the record and are then replaced by the service's list
 * if that is not empty; setEntries() is where they change. Season and quality choices move the
 * entries' generation on, and slower coroutines compare it after waiting so as not to overwrite a
 * newer choice. Playback is one long request: it checks sign-in and plan, opens the player, waits
 * for it to close, then goes on with a neighbour if the player asked for one. Coroutines hold a
 * QPointer where they touch the page after a wait, since it may be gone by then.
 */
#include "DetailScreenState.h"

#include "app/Navigator.h"
#include "core/NextSignal.h"
#include "data/services/ApiService.h"
#include "data/services/WatchlistService.h"
#include "presentation/kit/DetachedTask.h"

#include <algorithm>
#include <utility>

namespace kavro {

namespace {

const QString kContext = QStringLiteral("detalle");

// Order is priority: the first value with text wins, and an empty string comes back when there is
// none.
QString firstNonEmpty(std::initializer_list<QString> values) {
    for (const QString& value : values)
        if (!value.isEmpty())
            return value;
    return QString();
}

bool hasLink(const Episode& episode) { return !episode.rawUrlText().isEmpty() || !episode.streamUrlText().isEmpty(); }

}  // namespace

DetailScreenState::DetailScreenState(QObject* parent)
    : ScreenState(parent),
      _episodes(new RecordListModel(this)),
      _seasons(new RecordListModel(this, "id")),
      _entriesLoad(new PageLoad(this, kContext)),
      _seasonsLoad(new PageLoad(this, kContext)),
      _watchlistLoad(new PageLoad(this, kContext)) {
    // Escape takes the topmost thing first: with the plan dialog open it closes just that, and a
    // second press leaves the page.
    keyActions()->add(QStringLiteral("volver"), {QKeySequence(Qt::Key_Escape)}, [this] {
        if (_planLimitDialogOpen)
            closePlanLimitDialog();
        else
            goBack();
    });
}

void DetailScreenState::setItem(const MediaItem& item) {
    if (m_item == item)
        return;
    m_item = item;
    Q_EMIT itemChanged();
    // entriesHeading() depends on the item's kind as well, so the entries' signal goes out with
    // the item's.
    Q_EMIT entriesChanged();
}

void DetailScreenState::setWindowHeight(qreal height) {
    if (qFuzzyCompare(m_windowHeight, height))
        return;
    m_windowHeight = height;
    Q_EMIT layoutChanged();
}

// ---- Rules ----

qreal DetailScreenState::headerHeightFor(qreal windowHeight) { return qBound<qreal>(340, 0.55 * windowHeight, 520); }

// The limit belongs to the wide look: 459 gives the compact row, 460 the wide one. The values are
// positional, so they must follow the field order of DetailRowLook.
DetailRowLook DetailScreenState::rowLookFor(qreal rowWidth) {
    if (rowWidth < 460)
        return {true, 90, 56, 10, 32, 14};
    return {false, 130, 76, 16, 40, 17};
}

QString DetailScreenState::countText(int count, bool seriesLike) {
    // No singular: "1 episodios" is what the pill says.
    return QString::number(count) + (seriesLike ? QStringLiteral(" episodios") : QStringLiteral(" partes"));
}

QString DetailScreenState::headingFor(const MediaItem& item, const QList<Season>& seasons, int selectedIndex) {
    if (!item.isSeriesLike())
        return QStringLiteral("Partes y Versiones Disponibles");
    if (seasons.isEmpty())
        return QStringLiteral("Episodios y Capítulos");
    // Clamped because the index may not fit the list: with three seasons, 5 reads the last and -1
    // the first. The empty list has to return earlier, as its upper bound would be -1.
    const qsizetype index = qBound(qsizetype(0), qsizetype(selectedIndex), seasons.size() - 1);
    return QStringLiteral("Episodios • ") + seasons.at(index).title;
}

QString DetailScreenState::ratingTextFor(const MediaItem& item) {
    const QString rating = item.ratingText();
    // A title without a rating shows nothing instead of a bare "/10".
    return rating.isEmpty() ? QString() : rating + QStringLiteral("/10");
}

bool DetailScreenState::isPlanLimitReached(const UserProfile& user) {
    // With 5 a day, a count of 4 leaves 1 and passes, while a count of 5 leaves 0 and blocks. VIP
    // users skip the sum.
    return !user.isVip && user.dailyContent - user.dailyContentCount < 1;
}

QString DetailScreenState::planLimitTextFor(const UserProfile& user) {
    // The plan name is filled in last, so a percent mark with a digit inside it cannot be taken
    // for a placeholder by a later arg().
    return QStringLiteral("Has utilizado tus %1 de %2 visualizaciones diarias del plan %3. Actualiza a un plan "
                          "superior para seguir disfrutando sin límites.")
        .arg(user.dailyContentCount)
        .arg(user.dailyContent)
        .arg(user.planType);
}

QString DetailScreenState::seasonEpisodesText(int episodesTotal) {
    return episodesTotal > 0 ? QString::number(episodesTotal) + QStringLiteral(" ep") : QString();
}

QString DetailScreenState::movieDetailLine(const MediaItem& item) {
    return item.type.toUpper() + QStringLiteral(" • ") + item.yearText();
}

QString DetailScreenState::streamReferenceFor(const Episode& episode, const MediaItem& item) {
    const QStringList partes = item.partesOrEmpty();
    // The episode's own links come before the title's first part, which serves only when the
    // episode has neither. An empty result makes _openPlayer() return without opening a page.
    return firstNonEmpty({episode.rawUrlText(), episode.streamUrlText(), partes.isEmpty() ? QString() : partes.first()});
}

QString DetailScreenState::backdropUrl() const { return firstNonEmpty({m_item.bannerUrlText(), m_item.imageUrlText()}); }

int DetailScreenState::seasonSelectorIndex() const {
    // Clamped in the same way as the heading, so selector and heading name the same season.
    // Without seasons the index is 0, and callers must check for the empty list before reading a
    // record.
    return _seasons->isEmpty() ? 0 : qBound(0, _selectedSeasonIndex, _seasons->count() - 1);
}

QString DetailScreenState::seasonSelectorText() const {
    return _seasons->isEmpty() ? QString() : _seasons->recordAt<Season>(seasonSelectorIndex()).title;
}

QString DetailScreenState::qualitySelectorValue() const {
    // A choice counts only while the title offers it; otherwise the first key is shown, or an
    // empty text when there are no qualities.
    if (_selectedQuality && _qualities.contains(*_selectedQuality))
        return *_selectedQuality;
    return _qualities.isEmpty() ? QString() : _qualities.first();
}

QString DetailScreenState::entriesHeading() const { return headingFor(m_item, seasonList(), _selectedSeasonIndex); }

// ---- Start ----

void DetailScreenState::onStart() {
    // Entries from the record's own parts show at once, without a skeleton.
    const QStringList partes = m_item.partesOrEmpty();
    if (!partes.isEmpty())
        setEntries(services().api().buildEpisodesSync(partes, isSeriesLike()), false);
    else
        setEntries({}, true);
    detach(_checkWatchlist(), kContext);
    // Set before the task is started, because a coroutine runs at once up to its first wait. If it
    // finished there, setting the flag afterwards would leave it on with no signal to come.
    _initRunning = true;
    detach(_initSeasonsAndEpisodes(), kContext);
}

void DetailScreenState::onClosed() {
    // Whoever waits for the start gives up now.
    _initRunning = false;
    // Sent after the flag is cleared: _waitForInit() wakes, tests the flag again and leaves its
    // loop.
    Q_EMIT initFinished();
}

void DetailScreenState::setEntries(const QList<Episode>& entries, bool loading) {
    _episodes->setRecords(entries);
    _isLoadingEpisodes = loading;
    Q_EMIT entriesChanged();
}

void DetailScreenState::setLoading(bool loading) {
    // Unlike setEntries(), which always signals because the list itself may differ, this stays
    // quiet when the flag does not move.
    if (_isLoadingEpisodes == loading)
        return;
    _isLoadingEpisodes = loading;
    Q_EMIT entriesChanged();
}

PageLoad::Status DetailScreenState::showMembership(bool present) {
    if (_isInWatchlist != present) {
        _isInWatchlist = present;
        Q_EMIT watchlistChanged();
    }
    // "Not in the list" is a full answer, so both values report Loaded and not Empty.
    return PageLoad::Loaded;
}

PageLoad::Status DetailScreenState::takeServiceEpisodes(const QList<Episode>& list) {
    // An empty answer leaves the entries there are.
    if (!list.isEmpty())
        setEntries(list, false);
    return PageLoad::Loaded;
}

QCoro::Task<void> DetailScreenState::_checkWatchlist() {
    auto check = _watchlistLoad->load(services().watchlist().isInWatchlist(m_item.id),
                                      [this](bool present) { return showMembership(present); });
    co_await check;
}

QCoro::Task<void> DetailScreenState::_initSeasonsAndEpisodes() {
    QPointer<DetailScreenState> self(this);
    // Any season or quality chosen from here on moves the entries' generation on; this start
    // then leaves the entries to that choice.
    const int generation = entriesGeneration();

    _qualities = m_item.qualityKeys();
    if (!_qualities.isEmpty())
        _selectedQuality = _qualities.first();
    Q_EMIT entriesChanged();

    if (isSeriesLike()) {
        auto seasonsLoad = _seasonsLoad->load(services().api().getSeasons(m_item), [this, generation](QList<Season> list) {
            if (list.isEmpty())
                return PageLoad::Empty;
            // The starting season is the first that is this very title or is marked current. A
            // match in third place gives index 2; no match gives 0.
            const auto start = std::find_if(list.begin(), list.end(), [this](const Season& s) {
                return s.id == m_item.id || s.isCurrent;
            });
            // The index is stored before the records, so a reader woken by the new list already
            // finds the right season selected.
            _selectedSeasonIndex = start == list.end() ? 0 : int(start - list.begin());
            _seasons->setRecords(list);
            const QStringList partes = list.at(_selectedSeasonIndex).partesOrEmpty();
            // A quality picked while the seasons were on their way has put its own entries up;
            // then only the signal goes out, for the heading and the selector.
            if (!partes.isEmpty() && !choiceMadeSince(generation))
                setEntries(services().api().buildEpisodesSync(partes, true), false);
            else
                Q_EMIT entriesChanged();
            return PageLoad::Loaded;
        });
        co_await seasonsLoad;
        if (!self || !self->isShown())
            co_return;
    }

    // When a choice was made meanwhile, its entries stand and the start asks for none. The end of
    // the start is still announced below, since a play request may be waiting for it.
    if (!choiceMadeSince(generation)) {
        auto episodes = _loadOrResolveEpisodes();
        co_await episodes;
    }
    // onClosed() may have cleared the flag and sent the signal during the wait, so it is tested
    // again and the signal is not repeated.
    if (self && self->_initRunning) {
        self->_initRunning = false;
        Q_EMIT self->initFinished();
    }
}

QCoro::Task<void> DetailScreenState::_loadOrResolveEpisodes() {
    ApiService& api = services().api();
    // With nothing to show, the skeleton goes up and the service is asked under the title's own
    // id. If it answers with an empty list, the title's parts are the fallback.
    if (_episodes->isEmpty()) {
        setLoading(true);
        auto load = _entriesLoad->load(api.getEpisodes(m_item.id), [this](QList<Episode> result) {
            const QStringList partes = m_item.partesOrEmpty();
            if (result.isEmpty() && !partes.isEmpty())
                result = services().api().buildEpisodesSync(partes, isSeriesLike());
            setEntries(result, false);
            return PageLoad::Loaded;
        });
        co_await load;
        co_return;
    }
    // Entries are on screen already, so no skeleton: the service's list is fetched behind them and
    // takes over only if it has something.
    setLoading(false);
    const QList<Season> seasons = seasonList();
    const bool inSeasons = _selectedSeasonIndex >= 0 && _selectedSeasonIndex < seasons.size();
    // The selected season's id is used when the index fits the list. A title without seasons falls
    // back to its own id.
    const QString id = inSeasons ? seasons.at(_selectedSeasonIndex).id : m_item.id;
    auto load = _entriesLoad->load(api.getEpisodes(id), [this](QList<Episode> list) { return takeServiceEpisodes(list); });
    co_await load;
}

// ---- Choices ----

void DetailScreenState::selectSeason(int index) {
    if (index == _selectedSeasonIndex)
        return;
    detach(_selectSeason(index), kContext);
}

QCoro::Task<void> DetailScreenState::_selectSeason(int index) {
    if (index < 0 || index >= _seasons->count())
        co_return;
    QPointer<DetailScreenState> self(this);
    ApiService& api = services().api();
    // A copy, because the coroutine waits below and the season records may be replaced in the
    // meantime.
    const Season season = _seasons->recordAt<Season>(index);
    const QStringList partes = season.partesOrEmpty();
    _selectedSeasonIndex = index;
    if (!partes.isEmpty()) {
        setEntries(api.buildEpisodesSync(partes, true), false);
    } else {
        // The skeleton shows until the season's entries come; the previous season's entries go,
        // so "Reproducir" can never start one of them under this season's heading.
        setEntries({}, true);
        auto detailLoad = _entriesLoad->load(api.getDetail(season.id), [this, index, season](std::optional<MediaItem> detail) {
            const QStringList found = detail ? detail->partesOrEmpty() : QStringList();
            if (found.isEmpty())
                return PageLoad::Empty;
            QList<Season> list = seasonList();
            // The found parts are kept in the season's record, with their number as its episode
            // count: 12 parts give a count of 12. Choosing this season again then takes the branch
            // above and needs no detail request.
            list[index] = season.copyWith(int(found.size()), found);
            _seasons->setRecords(list);
            setEntries(services().api().buildEpisodesSync(found, true), false);
            return PageLoad::Loaded;
        });
        // Read after the detail load has begun, so this load does not count as a newer choice and
        // anything chosen during the wait does.
        const int generation = entriesGeneration();
        co_await detailLoad;
        // Going on after a newer choice would start the episode load below for the wrong season
        // and displace the one that choice had begun.
        if (!self || !self->isShown() || self->choiceMadeSince(generation))
            co_return;
    }
    auto episodesLoad =
        _entriesLoad->load(api.getEpisodes(season.id), [this](QList<Episode> list) { return takeServiceEpisodes(list); });
    co_await episodesLoad;
}

void DetailScreenState::selectQuality(const QString& key) {
    // Keys the title does not offer are ignored, so _selectedQuality is never set from here to
    // something the selector cannot show.
    if (_selectedQuality == key || !_qualities.contains(key))
        return;
    const QStringList partes = m_item.qualityPartes(key);
    _selectedQuality = key;
    if (partes.isEmpty()) {
        // Only the selection changes; the entries (and any load of them) stay.
        Q_EMIT entriesChanged();
        return;
    }
    // Drops a load still on its way, whose answer would otherwise replace this quality's entries.
    // It also marks a choice, which makes a start still running leave the entries alone.
    _entriesLoad->reset();
    setEntries(services().api().buildEpisodesSync(partes, isSeriesLike()), false);
}

// ---- "Mi Lista" ----

void DetailScreenState::toggleWatchlist() { detach(_toggleWatchlist(), kContext); }

QCoro::Task<void> DetailScreenState::_toggleWatchlist() {
    // A newer load: the opening check, if still out, can no longer show the state before this.
    auto toggle = _watchlistLoad->load(services().watchlist().toggleWatchlist(m_item),
                                       [this](bool present) { return showMembership(present); });
    co_await toggle;
}

// ---- Playback ----

void DetailScreenState::play() {
    // The flag stays on until the player has closed and no neighbour follows, so a second press
    // cannot open another player on top.
    if (_isStartingPlayback)
        return;
    const std::optional<Episode> none;
    detach(_playRequest(none), kContext);
}

void DetailScreenState::playEpisode(const Episode& episode) {
    if (_isStartingPlayback)
        return;
    const std::optional<Episode> chosen = episode;
    detach(_playRequest(chosen), kContext);
}

// True when a saved token with text exists. Otherwise the sign-in step is offered, if the page is
// still shown, and false ends the play request; play has to be pressed again afterwards.
QCoro::Task<bool> DetailScreenState::_ensureAuthenticated() {
    QPointer<DetailScreenState> self(this);
    auto lookUp = services().api().getSavedToken();
    const std::optional<QString> token = co_await lookUp;
    if (token && !token->isEmpty())
        co_return true;
    if (self && self->isShown()) {
        if (self->m_loginRequired.isSet())
            self->m_loginRequired.invoke();
        else
            Navigator::instance()->pushPage(Navigator::Page::Login, self->withServices({}));
    }
    co_return false;
}

QCoro::Task<bool> DetailScreenState::_checkPlanLimit() {
    QPointer<DetailScreenState> self(this);
    ApiService& api = services().api();
    auto lookUp = api.getSavedToken();
    const std::optional<QString> token = co_await lookUp;
    // Only a known user at the limit is held back here. A missing token or user record, or a page
    // that is gone, gives true, so callers must test for the closed page themselves.
    if (!self || !token || token->isEmpty())
        co_return true;
    auto current = api.getCurrentUser();
    const std::optional<UserProfile> user = co_await current;
    if (!user || !isPlanLimitReached(*user))
        co_return true;
    if (self && self->isShown())
        self->_showPlanLimitDialog(*user);
    co_return false;
}

void DetailScreenState::_showPlanLimitDialog(const UserProfile& user) {
    _planLimitText = planLimitTextFor(user);
    _planLimitDialogOpen = true;
    Q_EMIT planLimitDialogChanged();
}

void DetailScreenState::closePlanLimitDialog() {
    if (!_planLimitDialogOpen)
        return;
    _planLimitDialogOpen = false;
    Q_EMIT planLimitDialogChanged();
}

void DetailScreenState::openPlans() {
    // Closed before the push, so the dialog is not still open when the user comes back from the
    // plans.
    closePlanLimitDialog();
    Navigator::instance()->pushPage(Navigator::Page::Plans, withServices({{QStringLiteral("embedded"), false}}));
}

QCoro::Task<void> DetailScreenState::_waitForInit() {
    QPointer<DetailScreenState> self(this);
    // The flag is tested before each wait: a start that has already ended sends no further signal,
    // and waiting for one would hang the request. A closed or deleted page ends the loop too.
    while (self && self->isShown() && self->_initRunning) {
        NextSignal finished(self.data(), &DetailScreenState::initFinished);
        co_await finished;
    }
}

QCoro::Task<void> DetailScreenState::_playRequest(std::optional<Episode> episode) {
    QPointer<DetailScreenState> self(this);
    _isStartingPlayback = true;
    Q_EMIT playbackChanged();
    // Asked after each wait before the page is used again. It refers to the QPointer in this
    // coroutine's frame, so it sees the page's deletion.
    const auto gone = [&] { return !self || !self->isShown(); };

    std::optional<Episode> next = episode;
    if (!next && !_episodes->isEmpty())
        next = _episodes->recordAt<Episode>(0);
    if (!next) {
        // A title without entries yet: the checks, then wait for the start's loads.
        auto signedIn = _ensureAuthenticated();
        const bool authenticated = co_await signedIn;
        bool allowed = false;
        if (authenticated && !gone()) {
            auto plan = self->_checkPlanLimit();
            allowed = co_await plan;
        }
        // Waits only while entries are still loading; with loading over and the list empty, the
        // request goes straight to the movie player.
        if (allowed && !gone() && self->_isLoadingEpisodes) {
            auto wait = self->_waitForInit();
            co_await wait;
        }
        if (allowed && !gone()) {
            if (!self->_episodes->isEmpty()) {
                next = self->_episodes->recordAt<Episode>(0);  // checked again below
            } else {
                // Reached when the loads brought no entries: the title is played from its first
                // part, with no neighbours, so next stays empty and the loop below is skipped.
                auto movie = self->_openMoviePlayer();
                co_await movie;
            }
        }
    }
    // One entry, then the neighbour asked for from its player, each through both checks.
    while (next && !gone()) {
        // Both checks run again for each entry, because the token or the day's count may have
        // changed while the last one played.
        auto signedIn = self->_ensureAuthenticated();
        const bool authenticated = co_await signedIn;
        if (!authenticated || gone())
            break;
        auto plan = self->_checkPlanLimit();
        const bool allowed = co_await plan;
        if (!allowed || gone())
            break;
        auto opened = self->_openPlayer(*next);
        // Resumes once the player has closed. No value means the user simply left it, which ends
        // the loop.
        next = co_await opened;
    }
    if (self) {
        self->_isStartingPlayback = false;
        Q_EMIT self->playbackChanged();
    }
}

PageAction DetailScreenState::neighbourAction(const Episode& neighbour) {
    return PageAction::bind(this, [this, neighbour](const QVariant&) {
        // The action may outlive its player; without a player page open it does nothing.
        if (!isShown() || _playerPageId < 0)
            return;
        // The player closes first; the request that opened it then plays the neighbour.
        _pendingNeighbour = neighbour;
        // The neighbour is stored before closing, as the close is what lets _openPlayer() read it.
        // If the page cannot be closed it is taken back, or a later ordinary close would start it.
        if (!Navigator::instance()->closePage(_playerPageId))
            _pendingNeighbour.reset();
    });
}

QCoro::Task<std::optional<Episode>> DetailScreenState::_openPlayer(Episode episode) {
    QPointer<DetailScreenState> self(this);
    const QString reference = streamReferenceFor(episode, m_item);
    if (reference.isEmpty())
        co_return std::nullopt;
    const QList<Episode> entries = episodeList();
    // In a list of three, index 0 has only a following entry, 1 has both and 2 only a preceding
    // one. An entry not in the list gives -1 and neither.
    const qsizetype i = entries.indexOf(episode);
    const std::optional<Episode> following =
        i >= 0 && i + 1 < entries.size() ? std::optional<Episode>(entries.at(i + 1)) : std::nullopt;
    const std::optional<Episode> preceding = i >= 1 ? std::optional<Episode>(entries.at(i - 1)) : std::nullopt;

    QVariantMap properties{
        {QStringLiteral("title"), m_item.title},
        {QStringLiteral("detailLine"), episode.title},
        {QStringLiteral("streamUrl"), reference},
        {QStringLiteral("imageUrl"), firstNonEmpty({episode.thumbnailText(), m_item.bannerUrlText(), m_item.imageUrlText()})},
        {QStringLiteral("mediaId"), m_item.id},
        {QStringLiteral("mediaType"), m_item.type},
        {QStringLiteral("genres"), m_item.genres},
    };
    if (following) {
        properties.insert(QStringLiteral("nextEpisodeTitle"), following->title);
        // The next title is passed on even when that entry has no link of its own; the action
        // needs the link.
        if (hasLink(*following))
            properties.insert(QStringLiteral("nextEpisodeAction"), QVariant::fromValue(neighbourAction(*following)));
    }
    if (preceding && hasLink(*preceding))
        properties.insert(QStringLiteral("previousEpisodeAction"), QVariant::fromValue(neighbourAction(*preceding)));

    // Cleared before every push, so what is found after the close was asked for from this very
    // player.
    _pendingNeighbour.reset();
    auto push = Navigator::instance()->push(Navigator::Page::Player, withServices(properties));
    // Read before the wait, while the page just pushed is the current one; neighbourAction() needs
    // this id to close that player and no other.
    _playerPageId = Navigator::instance()->currentPageId();
    co_await push;
    if (!self)
        co_return std::nullopt;
    self->_playerPageId = -1;
    // Hands the neighbour over and empties the field in one step, so it is played once.
    co_return std::exchange(self->_pendingNeighbour, std::nullopt);
}

QCoro::Task<void> DetailScreenState::_openMoviePlayer() {
    const QStringList partes = m_item.partesOrEmpty();
    // No first part, or an empty one, means there is nothing to play, and the request ends without
    // a page.
    if (partes.isEmpty() || partes.first().isEmpty())
        co_return;
    const QVariantMap properties{
        {QStringLiteral("title"), m_item.title},
        {QStringLiteral("detailLine"), movieDetailLine(m_item)},
        {QStringLiteral("streamUrl"), partes.first()},
        {QStringLiteral("imageUrl"), backdropUrl()},
        {QStringLiteral("mediaId"), m_item.id},
        {QStringLiteral("mediaType"), m_item.type},
        {QStringLiteral("genres"), m_item.genres},
    };
    auto push = Navigator::instance()->push(Navigator::Page::Player, withServices(properties));
    co_await push;
}

}  // namespace kavro
