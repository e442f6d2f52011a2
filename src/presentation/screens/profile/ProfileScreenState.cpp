/*
 * Fills the account page and carries out its actions. The opening load gathers user, profiles,
 * lists and devices into one value, and PageLoad callbacks move such results into the record
 * models, whose count changes then renew the tab texts. Actions usually detach a coroutine that
 * awaits a service call or a pushed page, checks that this page still exists and is shown, and
 * reloads what may have changed. The stored user steers much of this: it decides whether lists are
 * synchronised, whether devices are requested and whether the profiles tab exists, so it has to be
 * set before any refresh that depends on it.
 */
#include "ProfileScreenState.h"

#include "app/Navigator.h"
#include "data/services/ApiResults.h"
#include "data/services/ApiService.h"
#include "data/services/ProfileService.h"
#include "data/services/WatchHistoryService.h"
#include "data/services/WatchlistService.h"
#include "presentation/kit/DetachedTask.h"
#include "presentation/kit/PageAction.h"

#include <QPointer>

#include <cmath>

namespace kavro {

namespace {

const QString kContext = QStringLiteral("perfil");
// A daily limit at or above this value counts as no limit in statsFor.
constexpr int kUnlimited = 999999;

// The result can still be empty, since b is returned without a check of its own.
QString firstNonEmpty(const QString& a, const QString& b) { return a.isEmpty() ? b : a; }

// Awaits a change of the local lists, then refreshes the page's lists while it is shown.
QCoro::Task<void> thenRefresh(QPointer<ProfileScreenState> page, QCoro::Task<void> change) {
    // The change is awaited to its end whether or not the page survives; the page is looked at
    // only afterwards.
    co_await change;
    // The QPointer turns null when the page is destroyed during the await, so it has to be tested
    // before isShown is called on it.
    if (!page || !page->isShown())
        co_return;
    auto refresh = page->_refreshLists();
    co_await refresh;
}

}  // namespace

// The second argument of each model names the field that the matching operation sends to its
// service: id for the watch list, rawUrl for the history and deviceId for revoking a device.
ProfileScreenState::ProfileScreenState(QObject* parent)
    : ScreenState(parent),
      _profiles(new RecordListModel(this, "id")),
      _watchlist(new RecordListModel(this, "id")),
      _history(new RecordListModel(this, "rawUrl")),
      _devices(new RecordListModel(this, "deviceId")),
      _pageLoad(new PageLoad(this, kContext)),
      _listsLoad(new PageLoad(this, kContext)),
      _devicesLoad(new PageLoad(this, QStringLiteral("dispositivos"))),
      _profilesLoad(new PageLoad(this, kContext)) {
    // Only the opening load and the device load are tied to page signals. List and profile reloads
    // therefore run without changing isLoading or isLoadingDevices.
    connect(_pageLoad, &PageLoad::statusChanged, this, &ProfileScreenState::isLoadingChanged);
    connect(_devicesLoad, &PageLoad::statusChanged, this, &ProfileScreenState::devicesStateChanged);
    // Tab labels, headings and the profile summary are computed from the model counts on each
    // read, so a count change in any of the four models has to announce them.
    for (RecordListModel* model : {_profiles, _watchlist, _history, _devices})
        connect(model, &RecordListModel::countChanged, this, &ProfileScreenState::tabsChanged);
    // Escape undoes one layer at a time: an open revoke dialog first, then the clear-history
    // dialog, and only with neither open does it close the page.
    keyActions()->add(QStringLiteral("volver"), {QKeySequence(Qt::Key_Escape)}, [this] {
        if (_revokeTarget)
            cancelRevoke();
        else if (_clearDialogOpen)
            cancelClearHistory();
        else
            goBack();
    });
}

void ProfileScreenState::onStart() {
    // Connected before the load starts, so a profile change made while the opening data is being
    // gathered already reaches the page's bindings.
    connect(&services().profiles(), &ProfileService::activeProfileChanged, this,
            &ProfileScreenState::activeProfileChanged);
    detach(_loadAllData(), kContext);
}

// ---- Rules ----

ProfileStats ProfileScreenState::statsFor(const UserProfile& user) {
    // The limit decides the last two cards. With a limit of 10 and no remaining views they read
    // "10" and "0" with the highlight on; with a limit of 999999 both read "∞" and the highlight
    // stays off, whatever remainingViews returns.
    const bool unlimited = user.dailyContent >= kUnlimited;
    const int remaining = user.remainingViews();
    // The values follow the field order of ProfileStats. Three of them are strings, so swapping
    // two would still compile and mix up the cards.
    return {QString::number(user.dailyContentCount),
            unlimited ? QStringLiteral("∞") : QString::number(user.dailyContent),
            unlimited ? QStringLiteral("∞") : QString::number(remaining), !unlimited && remaining == 0};
}

QString ProfileScreenState::formatTimeAgo(const QDateTime& time, const QDateTime& now) {
    // Each unit is cut down by integer division: 5399 seconds become 89 minutes, then 1 hour, and
    // read "Hace 1 h".
    const qint64 seconds = time.secsTo(now);
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    // Days are elapsed blocks of 24 hours, not calendar dates: 30 hours give 1 and read "Ayer".
    const qint64 days = hours / 24;
    // This also catches a time later than now, whose difference is negative, and an invalid time,
    // for which secsTo gives 0.
    if (minutes < 1)
        return QStringLiteral("Hace un momento");
    if (minutes < 60)
        return QStringLiteral("Hace %1 min").arg(minutes);
    if (hours < 24)
        return QStringLiteral("Hace %1 h").arg(hours);
    if (days == 1)
        return QStringLiteral("Ayer");
    if (days < 7)
        return QStringLiteral("Hace %1 días").arg(days);
    // From 7 full days on the local calendar date is shown, without leading zeros.
    const QDate date = time.toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString ProfileScreenState::formatTimeAgo(const QDateTime& time) {
    return formatTimeAgo(time, QDateTime::currentDateTime());
}

QString ProfileScreenState::historyLineFor(const WatchHistoryItem& item, const QDateTime& now) {
    // Rounding down keeps "100%" for items whose progress really reaches 1: 0.376 gives 37 and
    // 0.999 gives 99.
    const int percent = int(std::floor(item.progress() * 100));
    return QString::number(percent) + QStringLiteral("% completado • ") + formatTimeAgo(item.updatedAtDateTime(), now);
}

QString ProfileScreenState::historyLine(const WatchHistoryItem& item) {
    return historyLineFor(item, QDateTime::currentDateTime());
}

int ProfileScreenState::watchlistColumnsFor(qreal width) {
    if (width >= 700)
        return 5;
    if (width >= 450)
        return 4;
    return 3;
}

// The 48 is both margins together. A page of 1000 gives 820, one of 400 gives 352, and one
// narrower than 48 gives 0 instead of a negative width.
qreal ProfileScreenState::columnWidthFor(qreal pageWidth) { return qMax<qreal>(0, qMin<qreal>(820, pageWidth - 48)); }

// " ab12 " becomes "AB12". A field holding only blanks becomes empty, which _linkDevice takes as
// nothing to send.
QString ProfileScreenState::codeToSend(const QString& fieldText) { return fieldText.trimmed().toUpper(); }

QStringList ProfileScreenState::deviceTypeKeys() {
    return {QStringLiteral("tv"), QStringLiteral("tablet"), QStringLiteral("mobile"), QStringLiteral("desktop")};
}

// Any key other than the first three, "desktop" included, ends at the last label. _linkDevice also
// passes this text to the API, so rewording a label changes what is sent as well as what is shown.
QString ProfileScreenState::deviceTypeLabel(const QString& type) {
    if (type == u"tv")
        return QStringLiteral("Smart TV");
    if (type == u"tablet")
        return QStringLiteral("Tablet");
    if (type == u"mobile")
        return QStringLiteral("Teléfono Móvil");
    return QStringLiteral("Computadora");
}

QString ProfileScreenState::deviceTypeIcon(const QString& type) {
    // A throwaway device with only its type set borrows the model's own icon choice, so the form
    // and the device list cannot drift apart.
    UserDevice device;
    device.deviceType = type;
    return device.deviceIcon();
}

QString ProfileScreenState::deviceLine(const UserDevice& device) {
    return device.typeLabel() + QStringLiteral(" • ") + device.formattedLastActive();
}

bool ProfileScreenState::hasActiveProfile() const { return services().profiles().hasActiveProfile(); }

AccountProfile ProfileScreenState::activeProfile() const {
    const ProfileRef active = services().profiles().activeProfile();
    return active ? *active : AccountProfile();
}

QString ProfileScreenState::activeProfileId() const {
    return services().profiles().activeProfileId().value_or(QString());
}

bool ProfileScreenState::isActiveProfile(const AccountProfile& profile) const {
    // The optional is tested before the comparison, so with no active profile the answer is false
    // even for a profile whose id is empty.
    const std::optional<QString> active = services().profiles().activeProfileId();
    return active && *active == profile.id;
}

QString ProfileScreenState::profileStatus(const AccountProfile& profile) const {
    // Being in use takes precedence: an active children's profile shows the in-use text, not the
    // one about its content.
    if (isActiveProfile(profile))
        return QStringLiteral("Perfil actualmente en uso");
    return profile.isKids ? QStringLiteral("Solo contenido animado e infantil") : QStringLiteral("Perfil estándar");
}

QStringList ProfileScreenState::tabLabels() const {
    const auto label = [](const char* name, int count) {
        return QString::fromUtf8(name) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
    };
    // The order has to match the Tab enum, because selectedTab is an index into this list. The
    // profiles label comes last, so leaving it out while signed out shifts no other tab.
    QStringList out{label("Mi Lista", _watchlist->count()), label("Historial", _history->count()),
                    label("Dispositivos", _devices->count())};
    if (_user)
        out << label("Perfiles", _profiles->count());
    return out;
}

QString ProfileScreenState::watchlistHeading() const {
    return QStringLiteral("Títulos guardados (%1)").arg(_watchlist->count());
}

QString ProfileScreenState::historyHeading() const {
    return QStringLiteral("Actividad reciente (%1)").arg(_history->count());
}

QString ProfileScreenState::profilesSummary() const {
    return QString::number(_profiles->count()) +
           QStringLiteral(" de 5 perfiles creados. Cada uno mantiene su propia lista, historial y recomendaciones.");
}

QString ProfileScreenState::revokeTitle() const {
    return _revokeTarget ? QStringLiteral("¿Cerrar sesión en ") + _revokeTarget->deviceName + QLatin1Char('?') : QString();
}

QString ProfileScreenState::revokeText() const {
    if (!_revokeTarget)
        return QString();
    return QStringLiteral("Se cerrará la sesión de tu cuenta KAVRO en este equipo de inmediato (") +
           _revokeTarget->formattedLastActive() +
           QStringLiteral("). Para volver a usarlo, tendrás que ingresar un nuevo código.");
}

QVariantMap ProfileScreenState::result() const {
    // "signedOut" is set by _logout and taken back by a later sign-in from this page, which lets
    // the opener tell a sign-out here from a user who was never signed in.
    QVariantMap out{{QStringLiteral("signedIn"), _user.has_value()}, {QStringLiteral("signedOut"), _signedOutHere}};
    if (_user)
        out.insert(QStringLiteral("user"), QVariant::fromValue(*_user));
    return out;
}

// ---- Field setters ----

void ProfileScreenState::setUser(std::optional<UserProfile> user) {
    // An equal user emits nothing, so a reload that brings the same data does not make bindings
    // recompute.
    if (_user == user)
        return;
    _user = std::move(user);
    Q_EMIT userChanged();
    // The number of tabs depends on whether there is a user, even when no model count changes.
    Q_EMIT tabsChanged();
}

void ProfileScreenState::setLinking(bool linking) {
    if (_isLinking == linking)
        return;
    _isLinking = linking;
    Q_EMIT devicesStateChanged();
}

void ProfileScreenState::setCode(const QString& code) {
    // The cut happens on the raw text, before codeToSend trims it, so leading blanks count towards
    // the eight characters.
    const QString kept = code.left(kMaxCodeLength);
    if (_codeController == kept)
        return;
    _codeController = kept;
    Q_EMIT codeChanged();
}

void ProfileScreenState::selectTab(int index) {
    if (index < 0 || index == _selectedTab)
        return;
    _selectedTab = index;
    Q_EMIT selectedTabChanged();
}

void ProfileScreenState::selectDeviceType(const QString& type) {
    // Unknown keys are dropped here. As the field starts with "tv" and is changed nowhere else,
    // _linkDevice can only send one of the four known keys.
    if (type == _selectedDeviceType || !deviceTypeKeys().contains(type))
        return;
    _selectedDeviceType = type;
    Q_EMIT devicesStateChanged();
}

// ---- Opening ----

QCoro::Task<QList<AccountProfile>> ProfileScreenState::gatherProfiles() {
    auto loading = services().profiles().loadProfiles();
    const QList<ProfileRef> loaded = co_await loading;
    // The profiles are copied out of the service's shared references. After the await only locals
    // are touched, so this coroutine does not need the page to exist any longer.
    QList<AccountProfile> out;
    for (const ProfileRef& p : loaded)
        out.append(*p);
    co_return out;
}

QCoro::Task<ProfileScreenState::Lists> ProfileScreenState::gatherLists(bool sync) {
    // The services are reached through this reference after each await instead of through the
    // page, so they have to outlive the coroutine.
    ScreenServices& s = services();
    if (sync) {
        // Both at once; each keeps the local list when the server's is empty.
        auto watchlistSync = s.watchlist().syncWithServer();
        // A QCoro task starts running when it is created, so both requests are out before the
        // first await. Awaiting each call directly would run them one after the other.
        auto historySync = s.history().syncWithServer();
        co_await watchlistSync;
        co_await historySync;
    }
    // The lists are read only after both synchronisations have ended, so they contain what those
    // stored.
    Lists lists;
    auto watchlist = s.watchlist().getWatchlist();
    lists.watchlist = co_await watchlist;
    auto history = s.history().getAll();
    lists.history = co_await history;
    co_return lists;
}

QCoro::Task<ProfileScreenState::Opening> ProfileScreenState::gatherOpening() {
    // A page closed meanwhile asks for nothing more.
    QPointer<ProfileScreenState> self(this);
    ScreenServices& s = services();
    Opening opening;
    auto current = s.api().getCurrentUser();
    opening.user = co_await current;
    // The partly filled value is returned because the coroutine has to produce one; the remaining
    // requests are skipped.
    if (!self || !self->isShown())
        co_return opening;
    // Without a user the profiles and devices stay empty, and applying the result then empties
    // their models too.
    if (opening.user) {
        auto profiles = self->gatherProfiles();
        opening.profiles = co_await profiles;
        if (!self || !self->isShown())
            co_return opening;
    }
    auto lists = self->gatherLists(opening.user.has_value());
    opening.lists = co_await lists;
    if (!self || !self->isShown())
        co_return opening;
    if (opening.user) {
        auto devices = s.api().getDevices();
        opening.devices = co_await devices;
        // Detached, so the page does not wait for this upload before it shows its data.
        detach(s.api().syncCurrentDeviceInfo(), kContext);
    }
    co_return opening;
}

QCoro::Task<void> ProfileScreenState::_loadAllData() {
    // Everything is applied in one callback after the whole gathering has ended, so the page never
    // shows the new user beside lists from before the load.
    auto load = _pageLoad->load(gatherOpening(), [this](Opening opening) {
        setUser(opening.user);
        _profiles->setRecords(opening.profiles);
        applyLists(opening.lists);
        _devices->setRecords(opening.devices);
        // The active profile is read from the service, not from the model, so filling the model
        // alone would not refresh its bindings.
        Q_EMIT activeProfileChanged();
    });
    co_await load;
}

void ProfileScreenState::applyLists(const Lists& lists) {
    _watchlist->setRecords(lists.watchlist);
    _history->setRecords(lists.history);
}

// ---- Lists ----

QCoro::Task<void> ProfileScreenState::_refreshLists() {
    // Whether to synchronise is decided from the user held at this moment, so callers that change
    // the user have to do so first.
    auto load = _listsLoad->load(gatherLists(_user.has_value()), [this](Lists lists) { applyLists(lists); });
    co_await load;
}

QCoro::Task<void> ProfileScreenState::_removeFromWatchlist(QString id) {
    // This is a plain function that returns the helper's task. The service call is made while the
    // arguments are evaluated, and the page pointer becomes a QPointer on the way in.
    return thenRefresh(this, services().watchlist().removeFromWatchlist(id));
}

QCoro::Task<void> ProfileScreenState::_removeFromHistory(QString rawUrl) {
    return thenRefresh(this, services().history().removeItem(rawUrl));
}

QCoro::Task<void> ProfileScreenState::_clearHistory() { return thenRefresh(this, services().history().clearAll()); }

void ProfileScreenState::removeFromWatchlist(const MediaItem& item) { detach(_removeFromWatchlist(item.id), kContext); }

void ProfileScreenState::removeFromHistory(const WatchHistoryItem& item) {
    detach(_removeFromHistory(item.rawUrl), kContext);
}

void ProfileScreenState::confirmClearHistory() {
    if (_clearDialogOpen)
        return;
    _clearDialogOpen = true;
    Q_EMIT dialogsChanged();
}

void ProfileScreenState::cancelClearHistory() {
    if (!_clearDialogOpen)
        return;
    _clearDialogOpen = false;
    Q_EMIT dialogsChanged();
}

void ProfileScreenState::clearHistoryConfirmed() {
    // The first confirmation closes the dialog, so a repeated one stops here and the history is
    // cleared once per opened dialog.
    if (!_clearDialogOpen)
        return;
    cancelClearHistory();
    detach(_clearHistory(), kContext);
}

// ---- Devices ----

QCoro::Task<void> ProfileScreenState::_refreshDevices() {
    // There is no device list without an account; the model keeps its contents and no request is
    // made.
    if (!_user)
        co_return;
    auto load = _devicesLoad->load(services().api().getDevices(),
                                   [this](QList<UserDevice> devices) { _devices->setRecords(devices); });
    co_await load;
}

void ProfileScreenState::refreshDevices() { detach(_refreshDevices(), kContext); }

void ProfileScreenState::linkDevice() { detach(_linkDevice(), kContext); }

QCoro::Task<void> ProfileScreenState::_linkDevice() {
    // One request per code: Enter pressed again while it is out sends nothing.
    const QString code = codeToSend(_codeController);
    if (code.isEmpty() || _isLinking)
        co_return;
    // The page can be destroyed while a request is out, so after each await only this guarded
    // pointer is used, never the members directly.
    QPointer<ProfileScreenState> self(this);
    setLinking(true);
    // Taken before the request, so the label and the key sent belong together.
    const QString type = _selectedDeviceType;
    auto linking = services().api().linkDeviceWithCode(code, deviceTypeLabel(type), type);
    const ActionResult result = co_await linking;
    if (!self || !self->isShown())
        co_return;
    // Released before the result is examined, so a refused code can be sent again. In that case
    // the field also keeps its text.
    self->setLinking(false);
    if (!result.success)
        co_return;
    self->setCode(QString());
    auto refresh = self->_refreshDevices();
    co_await refresh;
}

void ProfileScreenState::confirmRevokeDevice(const UserDevice& device) {
    // The device the user is on cannot be chosen here; logging out is the way to end its session.
    if (device.isCurrent)
        return;
    _revokeTarget = device;
    Q_EMIT dialogsChanged();
}

void ProfileScreenState::cancelRevoke() {
    if (!_revokeTarget)
        return;
    _revokeTarget.reset();
    Q_EMIT dialogsChanged();
}

void ProfileScreenState::revokeConfirmed() {
    if (!_revokeTarget)
        return;
    // Copied first, because cancelRevoke empties the optional that holds the device.
    const UserDevice device = *_revokeTarget;
    cancelRevoke();
    detach(_revokeDevice(device), kContext);
}

QCoro::Task<void> ProfileScreenState::_revokeDevice(UserDevice device) {
    // Checked again because this operation is public and can be awaited without passing through
    // the dialog.
    if (device.isCurrent)
        co_return;
    QPointer<ProfileScreenState> self(this);
    auto revoking = services().api().revokeDevice(device.deviceId);
    const ActionResult result = co_await revoking;
    if (!self || !self->isShown() || !result.success)
        co_return;
    auto refresh = self->_refreshDevices();
    co_await refresh;
}

// ---- Account ----

void ProfileScreenState::logout() { detach(_logout(), kContext); }

QCoro::Task<void> ProfileScreenState::_logout() {
    QPointer<ProfileScreenState> self(this);
    ScreenServices& s = services();
    auto clearing = s.api().clearToken();
    co_await clearing;
    // Done before the page check, so the profiles of the old account are dropped even when the
    // page was closed during the await.
    s.profiles().clear();
    if (!self || !self->isShown())
        co_return;
    // The old account's device list, still on its way, must not come back.
    self->_devicesLoad->reset();
    // Likewise a profile list requested by an earlier sign-in must not fill the model after it has
    // been cleared.
    self->_profilesLoad->reset();
    self->_signedOutHere = true;
    // Has to come before the list refresh below, which would otherwise still synchronise with the
    // server.
    self->setUser(std::nullopt);
    self->_profiles->clear();
    self->_devices->clear();
    // The lists now belong to no profile: show those, so what the page acts on (clearing the
    // history) is what it shows.
    auto refresh = self->_refreshLists();
    co_await refresh;
}

void ProfileScreenState::openLogin() { detach(_openLogin(), kContext); }

QCoro::Task<void> ProfileScreenState::_openLogin() {
    QPointer<ProfileScreenState> self(this);
    auto push = Navigator::instance()->push(Navigator::Page::Login, withServices());
    const QVariant result = co_await push;
    if (!self || !self->isShown())
        co_return;
    // A login page closed without signing in returns something other than a user; the account then
    // stays as it is and only the lists are refreshed.
    if (result.metaType() == QMetaType::fromType<UserProfile>()) {
        self->_signedOutHere = false;
        // The device refresh and the list refresh below both look at the stored user, so it is set
        // ahead of them.
        self->setUser(result.value<UserProfile>());
        auto profiles = self->_profilesLoad->load(self->gatherProfiles(), [this](QList<AccountProfile> list) {
            _profiles->setRecords(list);
            Q_EMIT activeProfileChanged();
        });
        co_await profiles;
        if (!self || !self->isShown())
            co_return;
        self->refreshDevices();
        detach(self->services().api().syncCurrentDeviceInfo(), kContext);
    }
    auto refresh = self->_refreshLists();
    co_await refresh;
}

void ProfileScreenState::openProfilePicker() { detach(_openProfilePicker(), kContext); }

QCoro::Task<void> ProfileScreenState::_openProfilePicker() {
    QPointer<ProfileScreenState> self(this);
    auto push = Navigator::instance()->push(Navigator::Page::ProfilePicker, withServices());
    co_await push;
    if (!self || !self->isShown())
        co_return;
    // Profiles and both lists together, without a server synchronisation.
    struct Reloaded {
        QList<AccountProfile> profiles;
        Lists lists;
    };
    // The page is a parameter and not a capture: parameters are copied into the coroutine frame,
    // while captures would disappear with the lambda object during an await.
    auto gather = [](QPointer<ProfileScreenState> page) -> QCoro::Task<Reloaded> {
        Reloaded out;
        auto profiles = page->gatherProfiles();
        out.profiles = co_await profiles;
        // Checked again because the page may have been destroyed while the profiles were loading.
        if (page) {
            auto lists = page->gatherLists(false);
            out.lists = co_await lists;
        }
        co_return out;
    };
    // Sharing the load object with _refreshLists lets this reload replace an older refresh still
    // fetching the previous profile's lists.
    auto load = self->_listsLoad->load(gather(self), [this](Reloaded reloaded) {
        _profiles->setRecords(reloaded.profiles);
        applyLists(reloaded.lists);
        Q_EMIT activeProfileChanged();
    });
    co_await load;
}

void ProfileScreenState::activateProfile(const AccountProfile& profile) { detach(_activateProfile(profile), kContext); }

QCoro::Task<void> ProfileScreenState::_activateProfile(AccountProfile profile) {
    ProfileService& service = services().profiles();
    ProfileRef ref;
    // The service's own shared object is preferred over the copy that came from the page, matched
    // by id.
    for (const ProfileRef& p : service.profiles())
        if (p->id == profile.id)
            ref = p;
    // A profile the service does not hold is wrapped in a new shared object, so the reference
    // passed on is not null.
    if (!ref)
        ref = std::make_shared<const AccountProfile>(profile);
    return thenRefresh(this, service.setActiveProfile(ref));
}

void ProfileScreenState::openPlans() {
    // Nothing is awaited here, so returning from this page triggers no refresh, unlike openDetail.
    Navigator::instance()->pushPage(Navigator::Page::Plans, withServices({{QStringLiteral("embedded"), false}}));
}

void ProfileScreenState::openDetail(const MediaItem& item) { detach(_openDetail(item), kContext); }

QCoro::Task<void> ProfileScreenState::_openDetail(MediaItem item) {
    QPointer<ProfileScreenState> self(this);
    // When invoked, the action opens the login through this page, so the signed-in user ends up in
    // this page's state.
    const PageAction login = PageAction::bind(this, [this](const QVariant&) {
        if (isShown())
            openLogin();
    });
    auto push = Navigator::instance()->push(
        Navigator::Page::Detail, withServices({{QStringLiteral("item"), QVariant::fromValue(item)},
                                               {QStringLiteral("loginRequiredAction"), QVariant::fromValue(login)}}));
    co_await push;
    if (!self || !self->isShown())
        co_return;
    auto refresh = self->_refreshLists();
    co_await refresh;
}

void ProfileScreenState::resumeFromHistory(const WatchHistoryItem& item) { detach(_resumeFromHistory(item), kContext); }

QCoro::Task<void> ProfileScreenState::_resumeFromHistory(WatchHistoryItem item) {
    QPointer<ProfileScreenState> self(this);
    auto lookUp = services().api().getSavedToken();
    const std::optional<QString> token = co_await lookUp;
    if (!self || !self->isShown())
        co_return;
    // The saved token decides here, not the stored user. Without one the login opens and the
    // operation ends after it; playback does not start by itself.
    if (!token || token->isEmpty()) {
        auto login = self->_openLogin();
        co_await login;
        co_return;
    }
    // The item was taken by value and lives in the coroutine frame, so it is still valid after the
    // await above.
    const QVariantMap properties{
        {QStringLiteral("title"), item.title},
        {QStringLiteral("detailLine"), item.episodeTitleText()},
        {QStringLiteral("streamUrl"), item.rawUrl},
        {QStringLiteral("imageUrl"), firstNonEmpty(item.bannerUrlText(), item.imageUrlText())},
        {QStringLiteral("mediaId"), item.mediaId},
        {QStringLiteral("mediaType"), item.type},
        {QStringLiteral("startPositionMillis"), item.positionMillis},
        {QStringLiteral("genres"), item.genres},
    };
    auto push = Navigator::instance()->push(Navigator::Page::Player, self->withServices(properties));
    co_await push;
    if (!self || !self->isShown())
        co_return;
    // Reads the history again, so progress recorded during playback can show in its line.
    auto refresh = self->_refreshLists();
    co_await refresh;
}

void ProfileScreenState::goBack() { close(QVariant(result())); }

}  // namespace kavro
