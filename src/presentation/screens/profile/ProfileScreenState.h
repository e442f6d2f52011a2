/*
 * Presents an account page to QML through properties, list models and invokable actions, with its
 * text and layout rules as static functions that need no page. Properties are mostly computed when
 * read, and one signal often stands for several of them, so a setter has to emit the signal of
 * whichever group it touches. Many actions only start the operation of the same name with a
 * leading underscore. Private structs carry gathered results from the coroutines to the callbacks
 * that apply them.
 */
#pragma once

#include "data/models/AccountProfile.h"
#include "data/models/MediaItem.h"
#include "data/models/UserDevice.h"
#include "data/models/UserProfile.h"
#include "data/models/WatchHistoryItem.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <QCoroTask>

#include <optional>

namespace kavro {

// The three daily-limit cards of the signed-in header.
struct ProfileStats {
    // A value passed to QML by copy and built anew by statsFor on each read. Its properties can be
    // constant because the owning page announces a new value through userChanged.
    Q_GADGET
    QML_VALUE_TYPE(profileStats)
    Q_PROPERTY(QString viewedToday MEMBER viewedToday CONSTANT)
    Q_PROPERTY(QString dailyLimit MEMBER dailyLimit CONSTANT)
    Q_PROPERTY(QString remaining MEMBER remaining CONSTANT)
    Q_PROPERTY(bool remainingHighlighted MEMBER remainingHighlighted CONSTANT)
public:
    // The figures are texts because the limit and the remainder may be "∞" instead of a number.
    QString viewedToday;
    QString dailyLimit;
    QString remaining;
    // True only when there is a limit and no views are left.
    bool remainingHighlighted = false;
    bool operator==(const ProfileStats&) const = default;
};

// State of "Mi Perfil": the account (plan, daily limits, active viewer profile), the watch list,
// the history, the linked devices with the TV link form, the viewer profiles, sign-in and
// sign-out. Closes with {"signedIn": bool, "user": UserProfile (signed in only),
// "signedOut": bool}; see docs/account-pages.md.
class ProfileScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY userChanged)
    Q_PROPERTY(kavro::UserProfile user READ userOrDefault NOTIFY userChanged)
    Q_PROPERTY(kavro::ProfileStats stats READ stats NOTIFY userChanged)
    Q_PROPERTY(QString planText READ planText NOTIFY userChanged)
    Q_PROPERTY(bool hasActiveProfile READ hasActiveProfile NOTIFY activeProfileChanged)
    Q_PROPERTY(kavro::AccountProfile activeProfile READ activeProfile NOTIFY activeProfileChanged)
    Q_PROPERTY(QString activeProfileId READ activeProfileId NOTIFY activeProfileChanged)
    Q_PROPERTY(kavro::RecordListModel* watchlist READ watchlist CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* history READ history CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* profiles READ profiles CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* devices READ devices CONSTANT)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY tabsChanged)
    Q_PROPERTY(QString watchlistHeading READ watchlistHeading NOTIFY tabsChanged)
    Q_PROPERTY(QString historyHeading READ historyHeading NOTIFY tabsChanged)
    Q_PROPERTY(QString profilesSummary READ profilesSummary NOTIFY tabsChanged)
    // Devices tab.
    Q_PROPERTY(bool isLoadingDevices READ isLoadingDevices NOTIFY devicesStateChanged)
    Q_PROPERTY(bool isLinking READ isLinking NOTIFY devicesStateChanged)
    Q_PROPERTY(QString selectedDeviceType READ selectedDeviceType NOTIFY devicesStateChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QStringList deviceTypes READ deviceTypes CONSTANT)
    // Dialogs.
    Q_PROPERTY(bool clearHistoryDialogOpen READ clearHistoryDialogOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool revokeDialogOpen READ revokeDialogOpen NOTIFY dialogsChanged)
    Q_PROPERTY(kavro::UserDevice revokeDevice READ revokeDeviceOrDefault NOTIFY dialogsChanged)
    Q_PROPERTY(QString revokeTitle READ revokeTitle NOTIFY dialogsChanged)
    Q_PROPERTY(QString revokeText READ revokeText NOTIFY dialogsChanged)
public:
    // profilesSummary spells the same 5 inside its text, so the two have to change together.
    static constexpr int kMaxProfiles = 5;
    // setCode cuts longer input to this many characters.
    static constexpr int kMaxCodeLength = 8;
    // The values are positions in tabLabels. The last one has a label only while a user is signed
    // in.
    enum Tab { WatchlistTab = 0, HistoryTab = 1, DevicesTab = 2, ProfilesTab = 3 };
    Q_ENUM(Tab)

    explicit ProfileScreenState(QObject* parent = nullptr);

    // True from creation until the opening load is applied.
    bool isLoading() const { return _pageLoad->isLoading() || _pageLoad->status() == PageLoad::Idle; }
    // Tells whether a user has been loaded, not whether a token is saved; _resumeFromHistory asks
    // for the token separately.
    bool isSignedIn() const { return _user.has_value(); }
    const std::optional<UserProfile>& user() const { return _user; }
    // Gives QML a plain value in place of an optional. A default user means nobody is signed in,
    // so isSignedIn has to be consulted to tell the two apart.
    UserProfile userOrDefault() const { return _user.value_or(UserProfile()); }
    // Signed out, the texts are empty and nothing is highlighted.
    ProfileStats stats() const { return _user ? statsFor(*_user) : ProfileStats(); }
    QString planText() const { return _user ? QStringLiteral("PLAN ") + _user->planType : QString(); }
    bool hasActiveProfile() const;
    // The active viewer profile; a default one while there is none.
    AccountProfile activeProfile() const;
    // Empty while no profile is active.
    QString activeProfileId() const;
    // The four model pointers are set in the constructor and not replaced, which is why their
    // properties are constant; changes show through the models' own signals.
    RecordListModel* watchlist() const { return _watchlist; }
    RecordListModel* history() const { return _history; }
    RecordListModel* profiles() const { return _profiles; }
    RecordListModel* devices() const { return _devices; }
    // The record types named in these four getters are the ones the load callbacks store in the
    // models.
    QList<MediaItem> watchlistItems() const { return _watchlist->records<MediaItem>(); }
    QList<WatchHistoryItem> historyItems() const { return _history->records<WatchHistoryItem>(); }
    QList<AccountProfile> profileList() const { return _profiles->records<AccountProfile>(); }
    QList<UserDevice> deviceList() const { return _devices->records<UserDevice>(); }
    int selectedTab() const { return _selectedTab; }
    QStringList tabLabels() const;
    QString watchlistHeading() const;
    QString historyHeading() const;
    QString profilesSummary() const;
    bool isLoadingDevices() const { return _devicesLoad->isLoading(); }
    bool isLinking() const { return _isLinking; }
    QString selectedDeviceType() const { return _selectedDeviceType; }
    QString code() const { return _codeController; }
    void setCode(const QString& code);
    QStringList deviceTypes() const { return deviceTypeKeys(); }
    bool clearHistoryDialogOpen() const { return _clearDialogOpen; }
    // The stored device doubles as the open flag, so an open dialog has a device to name.
    bool revokeDialogOpen() const { return _revokeTarget.has_value(); }
    UserDevice revokeDeviceOrDefault() const { return _revokeTarget.value_or(UserDevice()); }
    QString revokeTitle() const;
    QString revokeText() const;

    // Pure rules.
    static ProfileStats statsFor(const UserProfile& user);
    // "Hace un momento", "Hace 5 min", "Hace 3 h", "Ayer", "Hace 4 días", or "3/2/2026".
    static QString formatTimeAgo(const QDateTime& time, const QDateTime& now);
    // Uses the current clock. The overload that takes the time as an argument gives repeatable
    // results for fixed inputs.
    Q_INVOKABLE static QString formatTimeAgo(const QDateTime& time);
    // "37% completado • Hace 5 min".
    static QString historyLineFor(const WatchHistoryItem& item, const QDateTime& now);
    Q_INVOKABLE static QString historyLine(const kavro::WatchHistoryItem& item);
    // Watch-list grid: 5 columns from 700 pixels, 4 from 450, else 3.
    Q_INVOKABLE static int watchlistColumnsFor(qreal width);
    // The three limit cards side by side from 440 pixels; header buttons from 360; the code
    // field and its button from 480.
    Q_INVOKABLE static bool statCardsInRow(qreal width) { return width >= 440; }
    Q_INVOKABLE static bool buttonsInRow(qreal width) { return width >= 360; }
    Q_INVOKABLE static bool codeRowInLine(qreal width) { return width >= 480; }
    // The page's column: at most 820 wide inside a 24-pixel margin.
    Q_INVOKABLE static qreal columnWidthFor(qreal pageWidth);
    // The code as sent: trimmed, in capitals.
    static QString codeToSend(const QString& fieldText);
    // These keys are what selectDeviceType accepts and what is sent when linking; the order is the
    // one deviceTypes hands to QML.
    static QStringList deviceTypeKeys();
    Q_INVOKABLE static QString deviceTypeLabel(const QString& type);
    Q_INVOKABLE static QString deviceTypeIcon(const QString& type);
    Q_INVOKABLE static QString deviceLine(const kavro::UserDevice& device);
    // Being an invokable, it has no change signal of its own: a QML binding that calls it is
    // evaluated again only when a property it also reads, such as activeProfileId, changes.
    Q_INVOKABLE QString profileStatus(const kavro::AccountProfile& profile) const;
    Q_INVOKABLE bool isActiveProfile(const kavro::AccountProfile& profile) const;

    // The operations, awaitable for tests; each completes once its results were applied or
    // dropped, or once the page it opened has closed.
    QCoro::Task<void> _loadAllData();
    // Reads the local lists, after a synchronisation with the server if a user is signed in.
    QCoro::Task<void> _refreshLists();
    QCoro::Task<void> _refreshDevices();
    QCoro::Task<void> _linkDevice();
    // The operations take their records by value, because a reference could dangle once the
    // coroutine has been suspended.
    QCoro::Task<void> _revokeDevice(UserDevice device);
    QCoro::Task<void> _logout();
    QCoro::Task<void> _openLogin();
    QCoro::Task<void> _openProfilePicker();
    QCoro::Task<void> _activateProfile(AccountProfile profile);
    QCoro::Task<void> _openDetail(MediaItem item);
    QCoro::Task<void> _resumeFromHistory(WatchHistoryItem item);
    QCoro::Task<void> _removeFromWatchlist(QString id);
    QCoro::Task<void> _removeFromHistory(QString rawUrl);
    QCoro::Task<void> _clearHistory();

    // User actions.
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void selectDeviceType(const QString& type);
    Q_INVOKABLE void linkDevice();
    Q_INVOKABLE void refreshDevices();
    // Only opens the dialog and remembers the device. The request goes out from revokeConfirmed,
    // which does nothing unless a device is being asked about.
    Q_INVOKABLE void confirmRevokeDevice(const kavro::UserDevice& device);
    Q_INVOKABLE void cancelRevoke();
    Q_INVOKABLE void revokeConfirmed();
    // Deletes nothing by itself; clearHistoryConfirmed does the work and needs this call first.
    Q_INVOKABLE void confirmClearHistory();
    Q_INVOKABLE void cancelClearHistory();
    Q_INVOKABLE void clearHistoryConfirmed();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void openLogin();
    Q_INVOKABLE void openProfilePicker();
    Q_INVOKABLE void activateProfile(const kavro::AccountProfile& profile);
    Q_INVOKABLE void openPlans();
    Q_INVOKABLE void openDetail(const kavro::MediaItem& item);
    Q_INVOKABLE void resumeFromHistory(const kavro::WatchHistoryItem& item);
    Q_INVOKABLE void removeFromWatchlist(const kavro::MediaItem& item);
    Q_INVOKABLE void removeFromHistory(const kavro::WatchHistoryItem& item);
    Q_INVOKABLE void goBack();

    // What the page closes with.
    QVariantMap result() const;

Q_SIGNALS:
    void isLoadingChanged();
    void userChanged();
    // Passed on from the profile service, and also emitted after profiles have been loaded here.
    void activeProfileChanged();
    void selectedTabChanged();
    // Covers the labels, both headings and the profile summary, which change with the model counts
    // or the signed-in state.
    void tabsChanged();
    // Covers three things at once: the device load's status, a link request in progress and the
    // chosen device type.
    void devicesStateChanged();
    void codeChanged();
    void dialogsChanged();

protected:
    void onStart() override;

private:
    // The two lists travel together, so both models are filled from the same gathering.
    struct Lists {
        QList<MediaItem> watchlist;
        QList<WatchHistoryItem> history;
    };
    // An empty user means signed out, and then the profiles and devices are empty as well.
    struct Opening {
        std::optional<UserProfile> user;
        QList<AccountProfile> profiles;
        Lists lists;
        QList<UserDevice> devices;
    };
    QCoro::Task<Opening> gatherOpening();
    // With sync set, both lists are first synchronised with the server; otherwise only the local
    // ones are read.
    QCoro::Task<Lists> gatherLists(bool sync);
    QCoro::Task<QList<AccountProfile>> gatherProfiles();
    void applyLists(const Lists& lists);
    void setUser(std::optional<UserProfile> user);
    void setLinking(bool linking);

    // Empty while signed out, and also until the opening load has been applied.
    std::optional<UserProfile> _user;
    RecordListModel* _profiles;
    RecordListModel* _watchlist;
    RecordListModel* _history;
    RecordListModel* _devices;
    // The opening load: its Loading is the page's placeholder.
    PageLoad* _pageLoad;
    // Newest wins among the list refreshes (and the profile switch's reload).
    PageLoad* _listsLoad;
    // Newest wins among the device refreshes; the newest owns the placeholder.
    PageLoad* _devicesLoad;
    // Loads the profiles after a sign-in from this page; _logout resets it so that a late answer
    // is not applied.
    PageLoad* _profilesLoad;
    // True while a link request is out, which makes _linkDevice ignore further presses.
    bool _isLinking = false;
    bool _signedOutHere = false;
    // Always one of deviceTypeKeys.
    QString _selectedDeviceType = QStringLiteral("tv");
    // The text as typed, cut to kMaxCodeLength. Trimming and capitals are applied only when it is
    // sent.
    QString _codeController;
    int _selectedTab = WatchlistTab;
    bool _clearDialogOpen = false;
    // The device the revoke dialog asks about; empty while that dialog is closed.
    std::optional<UserDevice> _revokeTarget;
};

}  // namespace kavro
