/*
 * Holds the profile list and a single working copy, the sheet, through which a profile is created,
 * edited or deleted. Loading fills the list from the profile service. Saving and deleting copy
 * what they need out of the sheet, close it, run the service call and then read the list again
 * instead of patching rows. Choosing a profile activates it in the service first and closes the
 * screen with it afterwards. The loading flag spans a change and the reload behind it, and it
 * blocks choosing meanwhile. Work that outlives the screen is guarded by QPointer and isShown().
 */
#include "ProfilePickerScreenState.h"

#include "data/services/ApiResults.h"
#include "presentation/kit/DetachedTask.h"

#include <QPointer>

namespace kavro {

namespace {
const QString kKidsAvatar = QStringLiteral("kids_sparkle");

bool isPreset(const QString& id) {
    for (const ProfileAvatarPreset& p : AccountProfile::presets())
        if (p.id == id)
            return true;
    return false;
}
}  // namespace

ProfilePickerScreenState::ProfilePickerScreenState(QObject* parent)
    : ScreenState(parent),
      _profiles(new RecordListModel(this, "id")),
      _presets(new RecordListModel(this, "id")),
      _load(new PageLoad(this, QStringLiteral("perfiles"))),
      _change(new PageLoad(this, QStringLiteral("perfil"))) {
    _presets->setRecords(AccountProfile::presets());
    // canAddProfile depends on the row count alone, so a count change is all that has to be
    // announced for it.
    connect(_profiles, &RecordListModel::countChanged, this, &ProfilePickerScreenState::profilesChanged);
    // A refused or failed change shows no message: the list comes back as it was.
    connect(_change, &PageLoad::statusChanged, this, [this] {
        if (_change->isFailed())
            setLoading(false);
    });
    // Escape leaves the innermost layer first. The dialog is open only while a sheet is, and
    // closeSheet() drops both, so testing the sheet first would lose the edits along with the
    // dialog.
    keyActions()->add(QStringLiteral("volver"), {QKeySequence(Qt::Key_Escape)}, [this] {
        if (_deleteDialogOpen)
            cancelDelete();
        else if (_sheet)
            closeSheet();
        else
            goBack();
    });
}

void ProfilePickerScreenState::onStart() {
    connect(&services().profiles(), &ProfileService::activeProfileChanged, this,
            &ProfilePickerScreenState::activeProfileChanged);
    // _isLoading starts out true, so the setLoading(true) of this first load changes nothing and
    // emits nothing; the first signal comes when the load ends.
    detach(_loadProfiles(), QStringLiteral("perfiles"));
}

QString ProfilePickerScreenState::activeProfileId() const {
    return services().profiles().activeProfileId().value_or(QString());
}

void ProfilePickerScreenState::setLoading(bool loading) {
    if (_isLoading == loading)
        return;
    _isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void ProfilePickerScreenState::setLoadError(std::optional<QString> error) {
    if (_loadError == error)
        return;
    _loadError = std::move(error);
    Q_EMIT loadErrorChanged();
}

// ---- Loading ----

QCoro::Task<ProfilePickerScreenState::LoadResult> ProfilePickerScreenState::loadOrError(ProfileService& service) {
    LoadResult result;
    try {
        const QList<ProfileRef> loaded = co_await service.loadProfiles();
        for (const ProfileRef& p : loaded)
            result.profiles.append(*p);
    } catch (const ApiError& e) {
        result.error = e.message();
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    }
    co_return result;
}

void ProfilePickerScreenState::reload() { detach(_loadProfiles(), QStringLiteral("perfiles")); }

QCoro::Task<void> ProfilePickerScreenState::_loadProfiles() {
    setLoading(true);
    setLoadError(std::nullopt);
    // On an error the rows of the previous load stay in the model, beside the error text. The
    // active id is announced after either outcome, once the rows are settled.
    return _load->load(loadOrError(services().profiles()), [this](LoadResult result) {
        if (result.error)
            setLoadError(QStringLiteral("No se pudieron cargar los perfiles: ") + *result.error);
        else
            _profiles->setRecords(result.profiles);
        setLoading(false);
        Q_EMIT activeProfileChanged();
    });
}

// ---- Choosing ----

void ProfilePickerScreenState::selectProfile(int index) { detach(_selectProfile(index), QStringLiteral("perfil")); }

QCoro::Task<void> ProfilePickerScreenState::_selectProfile(int index) {
    if (_selecting || _isLoading || index < 0 || index >= _profiles->count())
        co_return;
    // Manage mode branches off before _selecting is set; openEditSheet() refuses to open while
    // that flag is on.
    if (_isManaging) {
        openEditSheet(index);
        co_return;
    }
    _selecting = true;
    const AccountProfile chosen = _profiles->recordAt<AccountProfile>(index);
    ProfileService& service = services().profiles();
    ProfileRef ref;
    // Prefers the service's own shared record over the copy in the list model. If the service no
    // longer holds the id, a new record is made from the row, so ref is never null below.
    for (const ProfileRef& p : service.profiles())
        if (p->id == chosen.id)
            ref = p;
    if (!ref)
        ref = std::make_shared<const AccountProfile>(chosen);
    // The screen can be destroyed while the activation is awaited. After the await only self and
    // locals of the coroutine are used, and a screen left in the meantime is not closed again.
    QPointer<ProfilePickerScreenState> self(this);
    auto activation = service.setActiveProfile(ref);
    co_await activation;
    if (self && self->isShown())
        self->close(QVariant::fromValue(chosen));
}

void ProfilePickerScreenState::toggleManaging() {
    if (_selecting)
        return;
    _isManaging = !_isManaging;
    Q_EMIT isManagingChanged();
}

void ProfilePickerScreenState::goBack() { close(); }

QString ProfilePickerScreenState::title() const {
    return _isManaging ? QStringLiteral("Administrar Perfiles") : QStringLiteral("¿Quién está viendo?");
}

QString ProfilePickerScreenState::subtitle() const {
    return _isManaging ? QStringLiteral("Selecciona un perfil para editar su nombre, avatar o eliminarlo")
                       : QStringLiteral("Elige tu perfil para continuar con tus recomendaciones e historial");
}

// ---- The sheet ----

bool ProfilePickerScreenState::hasKidsProfile(const std::optional<QString>& except) const {
    for (const AccountProfile& p : profileList())
        if (p.isKids && (!except || p.id != *except))
            return true;
    return false;
}

void ProfilePickerScreenState::openCreateSheet() {
    // With 4 profiles 4 < 5 holds and the sheet opens; with 5 it does not.
    if (_selecting || _sheet || !canAddProfile())
        return;
    Sheet sheet;
    sheet.otherKids = hasKidsProfile(std::nullopt);
    sheet.avatar = sheet.otherKids ? QStringLiteral("bastet_pink") : QStringLiteral("amun_cyan");
    _sheet = sheet;
    Q_EMIT sheetChanged();
    Q_EMIT sheetValuesChanged();
}

void ProfilePickerScreenState::openEditSheet(int index) {
    if (_selecting || _sheet || index < 0 || index >= _profiles->count())
        return;
    const AccountProfile profile = _profiles->recordAt<AccountProfile>(index);
    Sheet sheet;
    sheet.editedId = profile.id;
    // Both flags are taken once, when the sheet opens, and the setters and sheetCanDelete() rely
    // on them until it closes. With one profile in the list, 1 < 2 makes it the only one and rules
    // out deleting.
    sheet.otherKids = hasKidsProfile(profile.id);
    sheet.onlyProfile = _profiles->count() < 2;
    sheet.name = profile.name;
    sheet.avatar = profile.avatar;
    sheet.kids = profile.isKids;
    _sheet = sheet;
    // Kept apart from sheet.name, so the delete dialog names the profile as stored even after the
    // field was edited. It must be set before sheetChanged, which is also the notification for
    // deleteTitle.
    _editedName = profile.name;
    Q_EMIT sheetChanged();
    Q_EMIT sheetValuesChanged();
}

void ProfilePickerScreenState::closeSheet() {
    if (!_sheet)
        return;
    // Sheet and dialog are both reset before the first signal, so a handler cannot see a dialog
    // without its sheet.
    _sheet.reset();
    _deleteDialogOpen = false;
    Q_EMIT deleteDialogChanged();
    Q_EMIT sheetChanged();
    Q_EMIT sheetValuesChanged();
}

void ProfilePickerScreenState::setSheetName(const QString& name) {
    // The equality test also stops a two-way binding from echoing. The text is kept as typed;
    // trimming waits until _saveSheet().
    if (!_sheet || _sheet->name == name)
        return;
    _sheet->name = name;
    Q_EMIT sheetValuesChanged();
}

void ProfilePickerScreenState::chooseAvatar(const QString& presetId) {
    // Ids outside the presets are ignored. A stored avatar that openEditSheet() copied in is not
    // checked this way.
    if (!_sheet || !isPreset(presetId))
        return;
    _sheet->avatar = presetId;
    // Creating: the kids avatar makes a kids profile, while the account has none.
    if (!_sheet->editedId && !_sheet->otherKids && AccountProfile::getPresetById(presetId).isKids)
        _sheet->kids = true;
    Q_EMIT sheetValuesChanged();
}

void ProfilePickerScreenState::setSheetKids(bool kids) {
    // While another kids profile exists the switch is fixed in both directions. Turning it on
    // replaces the avatar with the kids one; turning it off leaves the avatar as it is.
    if (!_sheet || _sheet->otherKids || _sheet->kids == kids)
        return;
    _sheet->kids = kids;
    if (kids)
        _sheet->avatar = kKidsAvatar;
    Q_EMIT sheetValuesChanged();
}

QString ProfilePickerScreenState::sheetTitle() const {
    // The creation wording is also the answer while no sheet is open, since sheetIsEdit() is false
    // then. The same goes for the other sheet texts.
    return sheetIsEdit() ? QStringLiteral("Editar Perfil") : QStringLiteral("Nuevo Perfil");
}

QString ProfilePickerScreenState::sheetSubtitle() const {
    return sheetIsEdit() ? QString() : QStringLiteral("Personaliza el nombre, avatar y preferencias de visualización");
}

QString ProfilePickerScreenState::sheetNameHint() const {
    return sheetIsEdit() ? QString() : QStringLiteral("Ej. Juan, Familia, Niños");
}

QString ProfilePickerScreenState::sheetAvatarLabel() const {
    return sheetIsEdit() ? QStringLiteral("Avatar") : QStringLiteral("Elige un Avatar");
}

QString ProfilePickerScreenState::sheetKidsDescription() const {
    if (!_sheet || !_sheet->otherKids)
        return QStringLiteral("Muestra únicamente contenido infantil, animación y anime.");
    return sheetIsEdit() ? QStringLiteral("Ya existe otro perfil de niños en la cuenta.")
                         : QStringLiteral("Ya existe un perfil de niños en esta cuenta (máx. 1).");
}

QString ProfilePickerScreenState::deleteTitle() const {
    return QStringLiteral("¿Eliminar perfil \"") + _editedName + QStringLiteral("\"?");
}

// ---- Saving and deleting ----

void ProfilePickerScreenState::saveSheet() { detach(_saveSheet(), QStringLiteral("perfil")); }

// Strings are taken by value because the coroutine keeps using them after the caller has returned.
// The result tells runChange() whether to read the list again: true after any update that did not
// throw, and for a creation only if a profile came back.
QCoro::Task<bool> ProfilePickerScreenState::saveProfile(ProfileService& service, std::optional<QString> editedId,
                                                        QString name, QString avatar, bool kids) {
    if (editedId) {
        auto update = service.updateProfile(*editedId, name, avatar, kids);
        co_await update;
        co_return true;  // the list is read again whatever the service kept
    }
    auto create = service.createProfile(name, avatar, kids);
    const ProfileRef created = co_await create;
    co_return bool(created);
}

QCoro::Task<void> ProfilePickerScreenState::_saveSheet() {
    if (!_sheet)
        return []() -> QCoro::Task<void> { co_return; }();
    const QString name = _sheet->name.trimmed();
    if (name.isEmpty())
        return []() -> QCoro::Task<void> { co_return; }();  // the sheet stays open, nothing is sent
    // Copied first, because closeSheet() destroys the values the service call still needs.
    const Sheet sheet = *_sheet;
    closeSheet();
    // The list may have filled up since the sheet was opened, so the limit is tested again for a
    // new profile.
    if (!sheet.editedId && !canAddProfile())
        return []() -> QCoro::Task<void> { co_return; }();
    return runChange(saveProfile(services().profiles(), sheet.editedId, name, sheet.avatar, sheet.kids));
}

void ProfilePickerScreenState::askDelete() {
    if (!sheetCanDelete() || _deleteDialogOpen)
        return;
    _deleteDialogOpen = true;
    Q_EMIT deleteDialogChanged();
}

void ProfilePickerScreenState::cancelDelete() {
    if (!_deleteDialogOpen)
        return;
    _deleteDialogOpen = false;
    Q_EMIT deleteDialogChanged();
}

void ProfilePickerScreenState::confirmDelete() { detach(_confirmDelete(), QStringLiteral("perfil")); }

QCoro::Task<bool> ProfilePickerScreenState::deleteProfile(ProfileService& service, QString id) {
    auto removal = service.deleteProfile(id);
    const bool deleted = co_await removal;
    co_return deleted;
}

QCoro::Task<void> ProfilePickerScreenState::_confirmDelete() {
    if (!_deleteDialogOpen || !sheetCanDelete())
        return []() -> QCoro::Task<void> { co_return; }();
    // Taken before closeSheet(), which resets the sheet holding it. sheetCanDelete() has just
    // ensured that editedId is set.
    const QString id = *_sheet->editedId;
    closeSheet();
    return runChange(deleteProfile(services().profiles(), id));
}

QCoro::Task<void> ProfilePickerScreenState::runChange(QCoro::Task<bool>&& change) {
    setLoading(true);
    // Shared, because the callback writes it and reloadThen() reads it after this method has
    // returned. It stays false if the callback never runs, and then no reload follows.
    auto reloadAfter = std::make_shared<bool>(false);
    auto applied = _change->load(std::move(change), [this, reloadAfter](bool changed) {
        *reloadAfter = changed;
        // After a successful change the flag stays on, so the placeholder lasts without a gap
        // until _loadProfiles() turns it off.
        if (!changed)
            setLoading(false);
    });
    return reloadThen(std::move(applied), QPointer<ProfilePickerScreenState>(this), reloadAfter);
}

// Static and with its arguments by value, so that nothing here depends on a screen that may vanish
// during the await.
QCoro::Task<void> ProfilePickerScreenState::reloadThen(QCoro::Task<void> applied, QPointer<ProfilePickerScreenState> self,
                                                       std::shared_ptr<bool> reloadAfter) {
    co_await applied;
    if (!self || !self->isShown() || !*reloadAfter)
        co_return;
    auto reload = self->_loadProfiles();
    co_await reload;
}

}  // namespace kavro
