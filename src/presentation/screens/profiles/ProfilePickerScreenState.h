#pragma once

#include "data/models/AccountProfile.h"
#include "data/services/ProfileService.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace kavro {

// State of "¿Quién está viendo?": the account's viewer profiles, choosing the active one, and in
// manage mode creating, editing and deleting them (at most 5 profiles, at most 1 kids profile,
// never the only one deleted). Closes with the chosen AccountProfile.
class ProfilePickerScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isManaging READ isManaging NOTIFY isManagingChanged)
    Q_PROPERTY(kavro::RecordListModel* profiles READ profiles CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* avatarPresets READ avatarPresets CONSTANT)
    Q_PROPERTY(bool canAddProfile READ canAddProfile NOTIFY profilesChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(QString activeProfileId READ activeProfileId NOTIFY activeProfileChanged)
    Q_PROPERTY(QString title READ title NOTIFY isManagingChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY isManagingChanged)
    // The create or edit sheet and its working values.
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetChanged)
    Q_PROPERTY(bool sheetIsEdit READ sheetIsEdit NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetTitle READ sheetTitle NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetSubtitle READ sheetSubtitle NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetNameHint READ sheetNameHint NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetAvatarLabel READ sheetAvatarLabel NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetKidsDescription READ sheetKidsDescription NOTIFY sheetChanged)
    Q_PROPERTY(bool sheetKidsEnabled READ sheetKidsEnabled NOTIFY sheetChanged)
    Q_PROPERTY(bool sheetCanDelete READ sheetCanDelete NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetName READ sheetName WRITE setSheetName NOTIFY sheetValuesChanged)
    Q_PROPERTY(QString sheetAvatar READ sheetAvatar NOTIFY sheetValuesChanged)
    Q_PROPERTY(bool sheetKids READ sheetKids WRITE setSheetKids NOTIFY sheetValuesChanged)
    // The delete confirmation.
    Q_PROPERTY(bool deleteDialogOpen READ deleteDialogOpen NOTIFY deleteDialogChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY sheetChanged)
public:
    static constexpr int kMaxProfiles = 5;

    explicit ProfilePickerScreenState(QObject* parent = nullptr);

    bool isLoading() const { return _isLoading; }
    bool isManaging() const { return _isManaging; }
    RecordListModel* profiles() const { return _profiles; }
    QList<AccountProfile> profileList() const { return _profiles->records<AccountProfile>(); }
    RecordListModel* avatarPresets() const { return _presets; }
    bool canAddProfile() const { return _profiles->count() < kMaxProfiles; }
    QString loadError() const { return _loadError.value_or(QString()); }
    QString activeProfileId() const;
    QString title() const;
    QString subtitle() const;

    bool sheetOpen() const { return _sheet.has_value(); }
    bool sheetIsEdit() const { return _sheet && _sheet->editedId; }
    QString sheetTitle() const;
    QString sheetSubtitle() const;
    QString sheetNameHint() const;
    QString sheetAvatarLabel() const;
    QString sheetKidsDescription() const;
    bool sheetKidsEnabled() const { return _sheet && !_sheet->otherKids; }
    bool sheetCanDelete() const { return _sheet && _sheet->editedId && !_sheet->onlyProfile; }
    QString sheetName() const { return _sheet ? _sheet->name : QString(); }
    void setSheetName(const QString& name);
    QString sheetAvatar() const { return _sheet ? _sheet->avatar : QString(); }
    bool sheetKids() const { return _sheet && _sheet->kids; }
    void setSheetKids(bool kids);
    bool deleteDialogOpen() const { return _deleteDialogOpen; }
    QString deleteTitle() const;

    // A profile tile's tap: choose it, or in manage mode edit it. Ignored once a choice is
    // under way, so a second quick tap cannot make another profile active behind the first.
    Q_INVOKABLE void selectProfile(int index);
    Q_INVOKABLE void toggleManaging();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openCreateSheet();
    Q_INVOKABLE void openEditSheet(int index);
    Q_INVOKABLE void chooseAvatar(const QString& presetId);
    Q_INVOKABLE void closeSheet();
    // "Guardar": nothing happens while the trimmed name is empty.
    Q_INVOKABLE void saveSheet();
    Q_INVOKABLE void askDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void goBack();

    // Awaitable steps for tests: each completes once its result was applied (or dropped).
    QCoro::Task<void> _loadProfiles();
    QCoro::Task<void> _saveSheet();
    QCoro::Task<void> _confirmDelete();
    QCoro::Task<void> _selectProfile(int index);

Q_SIGNALS:
    void isLoadingChanged();
    void isManagingChanged();
    void profilesChanged();
    void loadErrorChanged();
    void activeProfileChanged();
    void sheetChanged();
    void sheetValuesChanged();
    void deleteDialogChanged();

protected:
    void onStart() override;

private:
    struct Sheet {
        std::optional<QString> editedId;  // absent: a new profile
        bool otherKids = false;           // another kids profile exists: the switch is off limits
        bool onlyProfile = false;
        QString name;
        QString avatar;
        bool kids = false;
    };
    // The profiles, or the text of the error that kept them from loading.
    struct LoadResult {
        QList<AccountProfile> profiles;
        std::optional<QString> error;
    };
    static QCoro::Task<LoadResult> loadOrError(ProfileService& service);
    static QCoro::Task<bool> saveProfile(ProfileService& service, std::optional<QString> editedId, QString name,
                                         QString avatar, bool kids);
    static QCoro::Task<bool> deleteProfile(ProfileService& service, QString id);
    // Shows the placeholder while `change` runs, then reads the list again when it returns true.
    QCoro::Task<void> runChange(QCoro::Task<bool>&& change);
    static QCoro::Task<void> reloadThen(QCoro::Task<void> applied, QPointer<ProfilePickerScreenState> self,
                                        std::shared_ptr<bool> reloadAfter);
    void setLoading(bool loading);
    void setLoadError(std::optional<QString> error);
    bool hasKidsProfile(const std::optional<QString>& except) const;

    bool _isLoading = true;
    bool _isManaging = false;
    bool _selecting = false;
    bool _deleteDialogOpen = false;
    std::optional<QString> _loadError;
    std::optional<Sheet> _sheet;
    QString _editedName;  // the edited profile's name as stored, for the delete dialog
    RecordListModel* _profiles;
    RecordListModel* _presets;
    PageLoad* _load;
    PageLoad* _change;
};

}  // namespace kavro
