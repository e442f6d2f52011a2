/*
 * Keeps the home page's shelves, user and selected tab in step with the services, and opens the
 * other pages. A catalog load replaces the seven lists together; coming back from the detail,
 * profile or player page rereads only the user and the two personal shelves. Separate PageLoads
 * carry the catalog, the personal shelves and the user, and starting a catalog load resets the
 * personal one. A profile change triggers a sync and reloads, except while `_restoring` is above
 * zero, when the code that began the restore loads afterwards. Coroutines that continue after a
 * wait hold a QPointer, because the page may be gone by then.
 */
#include "HomeScreenState.h"

#include "app/Navigator.h"
#include "data/services/ApiService.h"
#include "data/services/ProfileService.h"
#include "data/services/RecommendationService.h"
#include "data/services/WatchHistoryService.h"
#include "data/services/WatchlistService.h"
#include "presentation/kit/DetachedTask.h"
#include "presentation/kit/PageAction.h"
#include "presentation/views/NavigationMetrics.h"
#include "presentation/views/ShelfLayout.h"

#include <QHash>
#include <QPointer>

#include <utility>

namespace kavro {

namespace {

// Label handed to the three PageLoads and to the detached tasks started here.
const QString kContext = QStringLiteral("inicio");

// A list shorter than `count` comes back whole, since mid() stops at the end.
QList<MediaItem> firstOf(const QList<MediaItem>& items, int count) { return items.mid(0, count); }

}  // namespace

// The continue-watching model is given "rawUrl" instead of "id"; the same field names the entry
// when one is removed from the history.
HomeScreenState::HomeScreenState(QObject* parent)
    : ScreenState(parent),
      _heroItems(new RecordListModel(this, "id")),
      _top10Items(new RecordListModel(this, "id")),
      _recommendations(new RecordListModel(this, "id")),
      _movies(new RecordListModel(this, "id")),
      _series(new RecordListModel(this, "id")),
      _anime(new RecordListModel(this, "id")),
      _continueWatching(new RecordListModel(this, "rawUrl")),
      _catalogLoad(new PageLoad(this, kContext)),
      _userShelvesLoad(new PageLoad(this, kContext)),
      _userLoad(new PageLoad(this, kContext)) {
    m_layout = layoutFor(m_pageWidth);
    // Built once and shared, so a title chosen on another page opens through this page's
    // openDetail(), with its sign-in action and the reread afterwards. A variant that holds no
    // MediaItem is ignored.
    m_openDetailAction = PageAction::bind(this, [this](const QVariant& item) {
        if (item.canConvert<MediaItem>())
            openDetail(item.value<MediaItem>());
    });
    // The loading, error, body and bar properties all derive from this one status, so
    // notifyLoading() is the single place that announces them.
    connect(_catalogLoad, &PageLoad::statusChanged, this, &HomeScreenState::notifyLoading);
}

// ---- Rules ----

HomeLayout HomeScreenState::layoutFor(qreal pageWidth) {
    // At 600 pixels the page is narrow: logo 200, fallback logo 80, shelf gap 8 and end gap 96. At
    // 1280 the same fields are 260, 100, 16 and 32.
    HomeLayout l;
    l.narrow = NavigationMetrics::isCompact(pageWidth);
    l.logoSize = l.narrow ? 200 : 260;
    l.fallbackLogoSize = l.narrow ? 80 : 100;
    l.shelfGap = l.narrow ? 8 : 16;
    l.endGap = l.narrow ? 96 : 32;
    // Taken from the shelf layout rather than fixed here, so the banner's margins follow those of
    // the media shelves at the same width.
    l.sidePadding = ShelfLayout::mediaShelf(pageWidth).sidePadding;
    return l;
}

// The braces fill HomeShelfTitles by position: forYou, top10, movies, series, anime. They are all
// strings, so a swapped pair would still compile and show the wrong heading.
HomeShelfTitles HomeScreenState::titlesFor(bool kids) {
    if (kids)
        return {QStringLiteral("Para Ti (Animación)"), QStringLiteral("Top 10 Infantil y Animación"),
                QStringLiteral("Películas Animadas"), QStringLiteral("Series Animadas"), QStringLiteral("Anime")};
    return {QStringLiteral("Para Ti"), QStringLiteral("Top 10 en KAVRO"), QStringLiteral("Películas"),
            QStringLiteral("Series"), QStringLiteral("Anime")};
}

// The tab is decided first, then loading, then failure. With MoviesTab and loading true the result
// is CatalogBody; with HomeTab it is LogoBody, even if `failed` is also true.
HomeScreenState::Body HomeScreenState::bodyFor(int tab, bool loading, bool failed) {
    switch (tab) {
    case MoviesTab:
    case SeriesTab:
    case AnimeTab:
        return CatalogBody;  // shown while the home sections load too
    case PlansTab:
        return PlansBody;
    default:
        break;
    }
    if (loading)
        return LogoBody;
    return failed ? ErrorBody : HomeBody;
}

QList<MediaItem> HomeScreenState::recommendationCandidates(const QList<QList<MediaItem>>& lists) {
    QList<MediaItem> out;
    // Maps an id to its index in `out`, so a repeat is overwritten in place. Lists [a, b] and [c,
    // a2], where a2 shares a's id, give [a2, b, c].
    QHash<QString, qsizetype> at;
    for (const QList<MediaItem>& list : lists) {
        for (const MediaItem& item : list) {
            if (item.id.isEmpty())
                continue;
            const auto found = at.constFind(item.id);
            if (found != at.constEnd()) {
                out[*found] = item;
            } else {
                at.insert(item.id, out.size());
                out.append(item);
            }
        }
    }
    return out;
}

// Works on its own copy of the list; callers that no longer need theirs move it in.
QList<MediaItem> HomeScreenState::animatedOnly(QList<MediaItem> items) {
    items.removeIf([](const MediaItem& item) { return !item.isAnimated(); });
    return items;
}

QVariantMap HomeScreenState::resumeInputs(const WatchHistoryItem& entry) {
    const QString banner = entry.bannerUrlText();
    return {
        {QStringLiteral("title"), entry.title},
        {QStringLiteral("detailLine"), entry.episodeTitleText()},
        {QStringLiteral("streamUrl"), entry.rawUrl},
        {QStringLiteral("imageUrl"), banner.isEmpty() ? entry.imageUrlText() : banner},
        {QStringLiteral("mediaId"), entry.mediaId},
        {QStringLiteral("mediaType"), entry.type},
        {QStringLiteral("startPositionMillis"), double(entry.positionMillis)},
        {QStringLiteral("genres"), entry.genres},
    };
}

// The order matters: an absent user passes before anything is dereferenced, and a VIP passes
// whatever the remaining count. Someone else with 1 view left may resume, with 0 may not.
bool HomeScreenState::canResume(const std::optional<UserProfile>& user) {
    return !user || user->isVip || user->remainingViews() > 0;
}

// ---- What the view binds ----

void HomeScreenState::setPageWidth(qreal width) {
    // Resizing calls this often, so the work stops at the first thing that did not change: the
    // width, then the computed layout, then the narrow flag.
    if (qFuzzyCompare(m_pageWidth, width))
        return;
    m_pageWidth = width;
    const HomeLayout next = layoutFor(width);
    if (next == m_layout)
        return;
    // Compared before m_layout is overwritten. The bottom bar depends on the narrow flag alone
    // among the layout's fields, so other size changes leave the bars untouched.
    const bool narrowChanged = next.narrow != m_layout.narrow;
    m_layout = next;
    Q_EMIT layoutChanged();
    if (narrowChanged)
        Q_EMIT barsChanged();
}

// Idle counts as loading: before the first catalog request starts there is nothing to show, and
// the logo must be up rather than an empty home body.
bool HomeScreenState::isLoading() const { return _catalogLoad->status() == PageLoad::Idle || _catalogLoad->isLoading(); }

void HomeScreenState::notifyLoading() {
    // Going from Idle to loading changes neither value, so it emits nothing. A status change is
    // announced only when the loading or failed answer differs from the one last announced.
    if (m_wasLoading == isLoading() && m_wasFailed == hasError())
        return;
    // Stored before the signals, so a handler that leads back here compares with the current
    // values.
    m_wasLoading = isLoading();
    m_wasFailed = hasError();
    Q_EMIT loadingChanged();
    Q_EMIT barsChanged();
    Q_EMIT bodyChanged();
}

namespace {

// The kind and title of the catalog a tab shows.
QPair<QString, QString> catalogSectionFor(int tab) {
    if (tab == HomeScreenState::SeriesTab)
        return {QStringLiteral("series"), QStringLiteral("Series")};
    if (tab == HomeScreenState::AnimeTab)
        return {QStringLiteral("anime"), QStringLiteral("Anime")};
    // Also the answer for the home and plans tabs, so the type and title are never empty.
    return {QStringLiteral("movie"), QStringLiteral("Películas")};
}

}  // namespace

QString HomeScreenState::catalogType() const { return catalogSectionFor(_selectedTab).first; }

QString HomeScreenState::catalogTitle() const { return catalogSectionFor(_selectedTab).second; }

QVariant HomeScreenState::currentUserVariant() const {
    // A variant holding nullptr reaches QML as null, while an empty QVariant would arrive as
    // undefined.
    return _currentUser ? QVariant::fromValue(*_currentUser) : QVariant::fromValue(nullptr);
}

// Asked from the profile service each time; m_wasKids serves only to notice that the answer
// changed.
bool HomeScreenState::isKids() const { return services().profiles().isKidsActive(); }

// Depends on both kids mode and whether the billboard is empty, so a change in either must emit
// topInsetChanged().
qreal HomeScreenState::topInset() const {
    // The billboard goes under the glass bar; a banner or a first shelf keeps clear of it.
    return !isKids() && !_heroItems->isEmpty() ? 0 : NavigationMetrics::kTopBarHeight + 12;
}

void HomeScreenState::setResuming(bool resuming) {
    if (_isResuming == resuming)
        return;
    _isResuming = resuming;
    Q_EMIT resumingChanged();
}

// ---- Start and profile changes ----

void HomeScreenState::onStart() {
    // Baseline for _onProfileChanged(). It and the connection come before the first load, because
    // that load can restore a profile and so trigger the change signal.
    m_wasKids = isKids();
    m_profileWatch = connect(&services().profiles().activeProfileNotifier(), &ActiveProfileNotifier::valueChanged,
                             this, &HomeScreenState::_onProfileChanged);
    detach(_loadInitialData(), kContext);
}

void HomeScreenState::onClosed() { disconnect(m_profileWatch); }

void HomeScreenState::_onProfileChanged() {
    // Moved on before the early returns below, so a shelf refresh under way is outdated even when
    // this change starts no load.
    ++_profileEpoch;
    if (m_wasKids != isKids()) {
        m_wasKids = isKids();
        Q_EMIT kidsChanged();
        Q_EMIT topInsetChanged();
    }
    if (!isShown())
        return;
    // Only a mark is left here. _restoreProfiles() hands it to its caller, which then decides
    // whether the catalog has to be read again.
    if (_restoring > 0) {
        _profileChangedDuringRestore = true;
        return;
    }
    detach(_syncThenReload(), kContext);
    // The catalog is read at once for the new profile, and again after the sync above has brought
    // its lists up to date. Both use _catalogLoad, where the later load wins.
    detach(_loadCatalog(), kContext);
}

QCoro::Task<void> HomeScreenState::_syncLists() {
    // Both at once.
    auto history = services().history().syncWithServer();
    auto watchlist = services().watchlist().syncWithServer();
    co_await history;
    co_await watchlist;
}

QCoro::Task<void> HomeScreenState::_syncThenReload() {
    QPointer<HomeScreenState> self(this);
    auto sync = _syncLists();
    co_await sync;
    if (!self || !self->isShown())
        co_return;
    auto load = self->_loadCatalog();
    co_await load;
}

QCoro::Task<bool> HomeScreenState::_restoreProfiles() {
    QPointer<HomeScreenState> self(this);
    // A counter rather than a flag, because restores nest: at start-up _loadInitialData() has
    // already raised it to 1, this makes it 2, and the decrement below leaves it at 1, still
    // holding back reloads.
    ++_restoring;
    _profileChangedDuringRestore = false;
    auto profiles = services().profiles().loadProfiles();
    co_await profiles;
    if (self) {
        auto sync = self->_syncLists();
        co_await sync;
    }
    if (!self)
        co_return false;
    --self->_restoring;
    // Returns whether the profile changed during the restore and clears the mark in the same step,
    // so the next restore cannot see it.
    co_return std::exchange(self->_profileChangedDuringRestore, false);
}

QCoro::Task<void> HomeScreenState::_loadInitialData() {
    QPointer<HomeScreenState> self(this);
    // The catalog load below already follows a profile the restore brings back and its synced
    // lists: changes until then need no loads of their own.
    ++_restoring;
    auto user = _loadCurrentUser();
    co_await user;
    if (!self)
        co_return;
    // Guests have no profiles or lists to restore, so they go straight to the catalog load.
    if (self->isShown() && self->_currentUser) {
        auto restore = self->_restoreProfiles();
        co_await restore;
        if (!self)
            co_return;
    }
    --self->_restoring;
    // The result of the restore is not needed here: the catalog load below runs whether or not the
    // profile changed.
    self->_profileChangedDuringRestore = false;
    if (!self->isShown())
        co_return;
    auto load = self->_loadCatalog();
    co_await load;
}

// ---- Loads ----

void HomeScreenState::setCurrentUser(const std::optional<UserProfile>& user) {
    // Read before the user and the models change, because showsForYou() depends on both; the
    // comparison at the end then emits only on a real switch.
    const bool forYouWas = showsForYou();
    const bool changed = user != _currentUser;
    _currentUser = user;
    if (!_currentUser) {
        // A guest never sees the user's shelves, not even until the next refresh.
        _userShelvesLoad->reset();
        _continueWatching->clear();
        _recommendations->clear();
    }
    if (changed)
        Q_EMIT currentUserChanged();
    if (forYouWas != showsForYou())
        Q_EMIT forYouChanged();
}

QCoro::Task<void> HomeScreenState::_loadCurrentUser() {
    // An empty answer means a guest and goes through setCurrentUser() too, which clears the
    // personal shelves.
    auto load = _userLoad->load(services().api().getCurrentUser(),
                                [this](std::optional<UserProfile> user) { setCurrentUser(user); });
    co_await load;
}

QCoro::Task<HomeSections> HomeScreenState::_fetchSections(bool kids, bool signedIn) {
    ApiService& api = services().api();
    RecommendationService& recommender = services().recommendations();
    // All six are under way before the first is awaited.
    auto hero = api.getHeroItems(kids);
    auto top10 = api.getTop10Items(kids);
    auto movies = api.getContents(QStringLiteral("movie"), kContentsLimit, kids);
    auto series = api.getContents(QStringLiteral("series"), kContentsLimit, kids);
    auto anime = api.getContents(QStringLiteral("anime"), kContentsLimit, kids);
    auto history = services().history().getContinueWatching();

    // The waits are sequential but the requests overlap, so the total is roughly that of the
    // slowest one, not the sum of six.
    HomeSections s;
    s.hero = co_await hero;
    s.top10 = co_await top10;
    s.movies = co_await movies;
    s.series = co_await series;
    s.anime = co_await anime;
    s.continueWatching = co_await history;
    if (kids) {
        // Anime is animation by definition and stays as the service sent it.
        s.hero = animatedOnly(std::move(s.hero));
        s.top10 = animatedOnly(std::move(s.top10));
        s.movies = animatedOnly(std::move(s.movies));
        s.series = animatedOnly(std::move(s.series));
    }
    if (signedIn) {
        // Built after the kids filter, so in kids mode the candidates from the other four lists
        // are animated titles only. The kind lists are still uncapped here.
        const QList<MediaItem> candidates = recommendationCandidates({s.hero, s.top10, s.movies, s.series, s.anime});
        auto recommend = recommender.getRecommendations(candidates);
        const RecommendationResult result = co_await recommend;
        s.recommendations = result.items;
    }
    co_return s;
}

QCoro::Task<void> HomeScreenState::_loadCatalog() {
    // Read once: a profile changing meanwhile starts a load of its own, which wins.
    const bool kids = services().profiles().isKidsActive();
    // Fixed together with `kids` for the whole load; it decides whether recommendations are
    // requested. Whether they are shown is decided again in applySections().
    const bool signedIn = _currentUser.has_value();
    // The user's shelves come with this load; a refresh started before it has older data.
    _userShelvesLoad->reset();
    auto sections = _fetchSections(kids, signedIn);
    auto load = _catalogLoad->load(std::move(sections), [this](HomeSections s) { applySections(s); });
    co_await load;
}

void HomeScreenState::applySections(const HomeSections& sections) {
    // Both values are taken before the models change, so notifyShelves() can compare before with
    // after.
    const bool heroWasEmpty = _heroItems->isEmpty();
    const bool forYouWas = showsForYou();
    _heroItems->setRecords(sections.hero);
    _top10Items->setRecords(sections.top10);
    // The service is asked for 30 titles of a kind, and the shelf keeps the first 15. The
    // billboard and the top 10 are not cut here.
    _movies->setRecords(firstOf(sections.movies, kShelfCap));
    _series->setRecords(firstOf(sections.series, kShelfCap));
    _anime->setRecords(firstOf(sections.anime, kShelfCap));
    // Whoever is signed in when the answer lands decides: a sign-out meanwhile shows nothing.
    _continueWatching->setRecords(_currentUser ? sections.continueWatching : QList<WatchHistoryItem>());
    _recommendations->setRecords(_currentUser ? sections.recommendations : QList<MediaItem>());
    notifyShelves(heroWasEmpty, forYouWas);
}

void HomeScreenState::notifyShelves(bool heroWasEmpty, bool forYouWas) {
    if (heroWasEmpty != _heroItems->isEmpty())
        Q_EMIT topInsetChanged();
    if (forYouWas != showsForYou())
        Q_EMIT forYouChanged();
}

// Reads back what the models hold, so a refresh recommends from the 15 titles a kind shelf keeps,
// where a catalog load uses up to the 30 it asked for. No catalog request is needed.
QList<MediaItem> HomeScreenState::shownCandidates() const {
    return recommendationCandidates({_heroItems->records<MediaItem>(), _top10Items->records<MediaItem>(),
                                     _movies->records<MediaItem>(), _series->records<MediaItem>(),
                                     _anime->records<MediaItem>()});
}

// The candidates are taken by value because the coroutine still needs them after its first wait.
QCoro::Task<HomeUserShelves> HomeScreenState::_fetchUserShelves(QList<MediaItem> candidates, bool signedIn) {
    auto history = services().history().getContinueWatching();
    RecommendationService& recommender = services().recommendations();
    HomeUserShelves shelves;
    shelves.continueWatching = co_await history;
    if (signedIn) {
        auto recommend = recommender.getRecommendations(candidates);
        const RecommendationResult result = co_await recommend;
        shelves.recommendations = result.items;
    }
    co_return shelves;
}

QCoro::Task<void> HomeScreenState::_refreshUserData() {
    // If the epoch is 3 here and the profile changes during the fetch, it becomes 4 and the answer
    // is dropped when it lands.
    const int epoch = _profileEpoch;
    const QList<MediaItem> candidates = shownCandidates();
    auto fetch = _fetchUserShelves(candidates, _currentUser.has_value());
    auto load = _userShelvesLoad->load(std::move(fetch), [this, epoch](HomeUserShelves shelves) {
        // Read for a profile that is no longer active: its history must not show on this one.
        if (epoch == _profileEpoch)
            applyUserShelves(shelves);
    });
    co_await load;
}

void HomeScreenState::applyUserShelves(const HomeUserShelves& shelves) {
    const bool forYouWas = showsForYou();
    _continueWatching->setRecords(_currentUser ? shelves.continueWatching : QList<WatchHistoryItem>());
    _recommendations->setRecords(_currentUser ? shelves.recommendations : QList<MediaItem>());
    // The billboard is not touched by this refresh, so its present state is passed as the old one
    // and topInsetChanged() stays silent.
    notifyShelves(_heroItems->isEmpty(), forYouWas);
}

// ---- User actions ----

void HomeScreenState::selectTab(int index) {
    if (index < HomeTab || index > PlansTab || index == _selectedTab)
        return;
    // The tab and both opened flags are set before the signals, since the body, the catalog type
    // and the flags are all announced by bodyChanged(). The flags are never set back, which keeps
    // a section alive once it was shown.
    _selectedTab = index;
    if (index >= MoviesTab && index <= AnimeTab)
        m_catalogOpened = true;
    if (index == PlansTab)
        m_plansOpened = true;
    Q_EMIT selectedTabChanged();
    Q_EMIT bodyChanged();
}

void HomeScreenState::reload() {
    if (isShown())
        detach(_loadCatalog(), kContext);
}

bool HomeScreenState::releasePull(qreal distance) {
    // The limit itself counts: 79 pixels do nothing, 80 reload. A pull during a load is refused
    // instead of starting that load over.
    if (distance < kPullToRefresh || isLoading())
        return false;
    reload();
    return true;
}

void HomeScreenState::openDetail(const MediaItem& item) {
    if (isShown())
        detach(_openDetail(item), kContext);
}

// The item is copied into the coroutine, because the caller's reference may be gone while the
// detail page is open.
QCoro::Task<void> HomeScreenState::_openDetail(MediaItem item) {
    QPointer<HomeScreenState> self(this);
    // Lets the detail page start this page's own sign-in flow, so the new user, profiles and
    // shelves are taken over here.
    const PageAction signIn = PageAction::bind(this, [this](const QVariant&) { openLogin(); });
    const QVariantMap inputs{{QStringLiteral("item"), QVariant::fromValue(item)},
                             {QStringLiteral("loginRequiredAction"), QVariant::fromValue(signIn)}};
    auto push = Navigator::instance()->push(Navigator::Page::Detail, withServices(inputs));
    co_await push;
    if (!self || !self->isShown())
        co_return;
    // Playback or a sign-in on the detail page can have changed the user, the history and the
    // recommendations.
    auto reread = self->_rereadUserAndShelves();
    co_await reread;
}

// The order is needed: the refresh reads _currentUser to decide on recommendations and on what may
// be shown, so a sign-out must be known first.
QCoro::Task<void> HomeScreenState::_rereadUserAndShelves() {
    QPointer<HomeScreenState> self(this);
    auto user = _loadCurrentUser();
    co_await user;
    if (!self || !self->isShown())
        co_return;
    auto refresh = self->_refreshUserData();
    co_await refresh;
}

void HomeScreenState::openSearch() {
    if (!isShown())
        return;
    // Not awaited, so nothing is reread on return from search itself; a title opened there runs
    // _openDetail(), which does its own reread.
    Navigator::instance()->pushPage(Navigator::Page::Search,
                                    withServices({{QStringLiteral("itemTapAction"), QVariant::fromValue(m_openDetailAction)}}));
}

void HomeScreenState::openLogin() {
    if (isShown())
        detach(_openLogin(), kContext);
}

QCoro::Task<void> HomeScreenState::_openLogin() {
    QPointer<HomeScreenState> self(this);
    auto push = Navigator::instance()->push(Navigator::Page::Login, withServices());
    const QVariant result = co_await push;
    // A login page left without signing in gives no UserProfile, and the current user then stays
    // as it was.
    if (!self || !self->isShown() || result.metaType() != QMetaType::fromType<UserProfile>())
        co_return;
    // Set before the restore, because the loads that follow take the signed-in state from
    // _currentUser.
    self->setCurrentUser(result.value<UserProfile>());
    // As at start-up: the account's profiles (a remembered kids profile applies) and its lists.
    auto restore = self->_restoreProfiles();
    const bool profileChanged = co_await restore;
    if (!self || !self->isShown())
        co_return;
    if (profileChanged) {
        // The shown lists were asked for another profile.
        auto load = self->_loadCatalog();
        co_await load;
    } else {
        // The catalog on screen still fits the profile, so reading the two personal shelves is
        // enough.
        auto refresh = self->_refreshUserData();
        co_await refresh;
    }
}

void HomeScreenState::openProfile() {
    if (isShown())
        detach(_openProfile(), kContext);
}

QCoro::Task<void> HomeScreenState::_openProfile() {
    QPointer<HomeScreenState> self(this);
    auto push = Navigator::instance()->push(Navigator::Page::Profile, withServices());
    co_await push;
    if (!self || !self->isShown())
        co_return;
    // The user may have signed out there: know it before the user's shelves are read again.
    auto reread = self->_rereadUserAndShelves();
    co_await reread;
}

void HomeScreenState::openProfilePicker() {
    // A choice there reaches this page as a profile change.
    if (isShown())
        Navigator::instance()->pushPage(Navigator::Page::ProfilePicker, withServices());
}

void HomeScreenState::resume(const WatchHistoryItem& entry) {
    // One player: a second card pressed while the first is being checked or played starts nothing.
    if (_isResuming || !isShown())
        return;
    detach(_resumeFromHistory(entry), kContext);
}

QCoro::Task<void> HomeScreenState::_resumeFromHistory(WatchHistoryItem entry) {
    QPointer<HomeScreenState> self(this);
    // Set before the first wait, so a second press is refused from here until the player closes.
    // Each return below that is reached with the page still alive clears it again.
    setResuming(true);
    ApiService& api = services().api();
    auto lookUp = api.getSavedToken();
    const std::optional<QString> token = co_await lookUp;
    if (!self)
        co_return;
    // Without a stored token the sign-in page opens and this resume ends; the entry is not played
    // automatically afterwards.
    if (!token || token->isEmpty()) {
        self->setResuming(false);
        self->openLogin();
        co_return;
    }
    // Asked afresh instead of using _currentUser, whose count of remaining views may be out of
    // date. The answer only decides this resume and is not stored.
    auto check = api.getCurrentUser();
    const std::optional<UserProfile> user = co_await check;
    if (!self)
        co_return;
    if (!self->isShown()) {
        self->setResuming(false);
        co_return;
    }
    if (!canResume(user)) {
        self->setResuming(false);
        Navigator::instance()->pushPage(Navigator::Page::Plans, self->withServices({{QStringLiteral("embedded"), false}}));
        co_return;
    }
    auto play = Navigator::instance()->push(Navigator::Page::Player, self->withServices(resumeInputs(entry)));
    co_await play;
    if (!self)
        co_return;
    self->setResuming(false);
    if (!self->isShown())
        co_return;
    // Watching moves the saved position and can use up a view, so the user and the shelves are
    // read again.
    auto reread = self->_rereadUserAndShelves();
    co_await reread;
}

void HomeScreenState::removeFromHistory(const WatchHistoryItem& entry) {
    // Only the url is passed on, as a copy, since the entry may belong to a row that disappears
    // during the removal.
    if (isShown())
        detach(_removeFromHistory(entry.rawUrl), kContext);
}

QCoro::Task<void> HomeScreenState::_removeFromHistory(QString rawUrl) {
    QPointer<HomeScreenState> self(this);
    auto remove = services().history().removeItem(rawUrl);
    co_await remove;
    if (!self || !self->isShown())
        co_return;
    // The shelf is read again from the history instead of having its row taken out here, so it
    // shows what the service really holds.
    auto refresh = self->_refreshUserData();
    co_await refresh;
}

}  // namespace kavro
