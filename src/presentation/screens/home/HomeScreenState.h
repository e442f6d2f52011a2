#pragma once

#include "data/models/MediaItem.h"
#include "data/models/UserProfile.h"
#include "data/models/WatchHistoryItem.h"
#include "presentation/kit/PageAction.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <QCoroTask>

#include <optional>

namespace kavro {

// Sizes of the home page at one window width (narrow below 720).
struct HomeLayout {
    Q_GADGET
    QML_VALUE_TYPE(homeLayout)
    Q_PROPERTY(bool narrow MEMBER narrow CONSTANT)
    Q_PROPERTY(qreal logoSize MEMBER logoSize CONSTANT)
    Q_PROPERTY(qreal fallbackLogoSize MEMBER fallbackLogoSize CONSTANT)
    Q_PROPERTY(qreal shelfGap MEMBER shelfGap CONSTANT)
    Q_PROPERTY(qreal endGap MEMBER endGap CONSTANT)
    Q_PROPERTY(qreal sidePadding MEMBER sidePadding CONSTANT)
public:
    bool narrow = false;
    qreal logoSize = 260;          // the loading picture
    qreal fallbackLogoSize = 100;  // the drawn logo when the picture cannot be loaded
    qreal shelfGap = 16;           // after each shelf
    qreal endGap = 32;             // below the last shelf (room for the bottom bar when narrow)
    qreal sidePadding = 24;        // the kids banner's margins
    bool operator==(const HomeLayout&) const = default;
};

// The shelf headings, which change in kids mode.
struct HomeShelfTitles {
    Q_GADGET
    QML_VALUE_TYPE(homeShelfTitles)
    Q_PROPERTY(QString forYou MEMBER forYou CONSTANT)
    Q_PROPERTY(QString top10 MEMBER top10 CONSTANT)
    Q_PROPERTY(QString movies MEMBER movies CONSTANT)
    Q_PROPERTY(QString series MEMBER series CONSTANT)
    Q_PROPERTY(QString anime MEMBER anime CONSTANT)
public:
    QString forYou, top10, movies, series, anime;
    bool operator==(const HomeShelfTitles&) const = default;
};

// What one catalog load brings: the six lists (the kind lists whole, before the cap) and the
// recommendations computed from them.
struct HomeSections {
    QList<MediaItem> hero, top10, movies, series, anime;
    QList<WatchHistoryItem> continueWatching;
    QList<MediaItem> recommendations;
};

// The user's own shelves, read again after returning from another page.
struct HomeUserShelves {
    QList<WatchHistoryItem> continueWatching;
    QList<MediaItem> recommendations;
};

// State of the app's first page: the billboard and shelves of the home section, the section
// chosen in the bars, the signed-in user, and the ways out to search, detail, sign-in, the
// profile pages and the player. See docs/home.md.
class HomeScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY layoutChanged)
    Q_PROPERTY(kavro::HomeLayout layout READ layout NOTIFY layoutChanged)

    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY loadingChanged)
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString catalogType READ catalogType NOTIFY bodyChanged)
    Q_PROPERTY(QString catalogTitle READ catalogTitle NOTIFY bodyChanged)
    // Sections made once they were first shown; kept afterwards.
    Q_PROPERTY(bool catalogOpened READ catalogOpened NOTIFY bodyChanged)
    Q_PROPERTY(bool plansOpened READ plansOpened NOTIFY bodyChanged)
    Q_PROPERTY(bool showsTopBar READ showsTopBar NOTIFY loadingChanged)
    Q_PROPERTY(bool showsBottomBar READ showsBottomBar NOTIFY barsChanged)

    // A userProfile, or null for a guest.
    Q_PROPERTY(QVariant currentUser READ currentUserVariant NOTIFY currentUserChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY currentUserChanged)
    Q_PROPERTY(bool isKids READ isKids NOTIFY kidsChanged)
    Q_PROPERTY(kavro::HomeShelfTitles titles READ titles NOTIFY kidsChanged)
    Q_PROPERTY(bool showsForYou READ showsForYou NOTIFY forYouChanged)
    Q_PROPERTY(qreal topInset READ topInset NOTIFY topInsetChanged)
    Q_PROPERTY(bool isResuming READ isResuming NOTIFY resumingChanged)
    // What the embedded catalog and the search page run with a chosen title.
    Q_PROPERTY(kavro::PageAction openDetailAction READ openDetailAction CONSTANT)

    Q_PROPERTY(kavro::RecordListModel* heroItems READ heroItems CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* top10Items READ top10Items CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* recommendations READ recommendations CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* movies READ movies CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* series READ series CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* anime READ anime CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* continueWatching READ continueWatching CONSTANT)
public:
    enum Body { HomeBody, LogoBody, ErrorBody, CatalogBody, PlansBody };
    Q_ENUM(Body)
    enum Tab { HomeTab = 0, MoviesTab = 1, SeriesTab = 2, AnimeTab = 3, PlansTab = 4 };
    Q_ENUM(Tab)

    static constexpr int kShelfCap = 15;
    static constexpr int kContentsLimit = 30;
    // How far the page must be pulled past its top before a release reloads it.
    static constexpr qreal kPullToRefresh = 80;
    static inline const QString kErrorText = QStringLiteral("Error al conectar con los servicios de KAVRO");

    explicit HomeScreenState(QObject* parent = nullptr);

    qreal pageWidth() const { return m_pageWidth; }
    void setPageWidth(qreal width);
    HomeLayout layout() const { return m_layout; }

    int selectedTab() const { return _selectedTab; }
    bool isLoading() const;
    bool hasError() const { return _catalogLoad->isFailed(); }
    QString error() const { return hasError() ? kErrorText : QString(); }
    Body body() const { return bodyFor(_selectedTab, isLoading(), hasError()); }
    QString catalogType() const;
    QString catalogTitle() const;
    bool catalogOpened() const { return m_catalogOpened; }
    bool plansOpened() const { return m_plansOpened; }
    bool showsTopBar() const { return !isLoading(); }
    bool showsBottomBar() const { return m_layout.narrow && !isLoading(); }

    std::optional<UserProfile> currentUser() const { return _currentUser; }
    QVariant currentUserVariant() const;
    bool isSignedIn() const { return _currentUser.has_value(); }
    bool isKids() const;
    HomeShelfTitles titles() const { return titlesFor(isKids()); }
    bool showsForYou() const { return isSignedIn() && !_recommendations->isEmpty(); }
    qreal topInset() const;
    bool isResuming() const { return _isResuming; }
    PageAction openDetailAction() const { return m_openDetailAction; }

    RecordListModel* heroItems() const { return _heroItems; }
    RecordListModel* top10Items() const { return _top10Items; }
    RecordListModel* recommendations() const { return _recommendations; }
    RecordListModel* movies() const { return _movies; }
    RecordListModel* series() const { return _series; }
    RecordListModel* anime() const { return _anime; }
    RecordListModel* continueWatching() const { return _continueWatching; }

    // Pure rules.
    static HomeLayout layoutFor(qreal pageWidth);
    static HomeShelfTitles titlesFor(bool kids);
    static Body bodyFor(int tab, bool loading, bool failed);
    // Titles with an id, each once, in first-seen order; a later title with the same id takes
    // the earlier one's place.
    static QList<MediaItem> recommendationCandidates(const QList<QList<MediaItem>>& lists);
    static QList<MediaItem> animatedOnly(QList<MediaItem> items);
    // The player's inputs for resuming an entry of "Continuar viendo".
    static QVariantMap resumeInputs(const WatchHistoryItem& entry);
    // True when a user may open one more stream today (absent: the player decides).
    static bool canResume(const std::optional<UserProfile>& user);

    // User actions.
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void reload();
    // The page was let go while pulled down `distance` pixels past its top: reloads when far enough.
    Q_INVOKABLE bool releasePull(qreal distance);
    Q_INVOKABLE void openDetail(const kavro::MediaItem& item);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openLogin();
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openProfilePicker();
    Q_INVOKABLE void resume(const kavro::WatchHistoryItem& entry);
    Q_INVOKABLE void removeFromHistory(const kavro::WatchHistoryItem& entry);

    // The operations, awaitable (tests): each completes once its results were applied or dropped.
    QCoro::Task<void> _loadInitialData();
    QCoro::Task<void> _loadCurrentUser();
    QCoro::Task<void> _loadCatalog();
    QCoro::Task<void> _refreshUserData();
    QCoro::Task<void> _openDetail(MediaItem item);
    QCoro::Task<void> _openLogin();
    QCoro::Task<void> _openProfile();
    QCoro::Task<void> _resumeFromHistory(WatchHistoryItem entry);
    QCoro::Task<void> _removeFromHistory(QString rawUrl);

Q_SIGNALS:
    void layoutChanged();
    void selectedTabChanged();
    void loadingChanged();
    void bodyChanged();
    void barsChanged();
    void currentUserChanged();
    void kidsChanged();
    void forYouChanged();
    void topInsetChanged();
    void resumingChanged();

protected:
    void onStart() override;
    void onClosed() override;
    // The six requests of a catalog load and the recommendations from their lists.
    virtual QCoro::Task<HomeSections> _fetchSections(bool kids, bool signedIn);
    // "Continuar viendo" and, signed in, "Para Ti" from the candidates.
    virtual QCoro::Task<HomeUserShelves> _fetchUserShelves(QList<MediaItem> candidates, bool signedIn);

private:
    void _onProfileChanged();
    QCoro::Task<void> _syncLists();
    // Back from a page: the user first, then the user's shelves for whoever that is.
    QCoro::Task<void> _rereadUserAndShelves();
    QCoro::Task<void> _syncThenReload();
    // Profiles and both syncs after a sign-in; a profile change meanwhile waits for the end.
    QCoro::Task<bool> _restoreProfiles();
    void setCurrentUser(const std::optional<UserProfile>& user);
    void applySections(const HomeSections& sections);
    void applyUserShelves(const HomeUserShelves& shelves);
    void notifyLoading();
    void notifyShelves(bool heroWasEmpty, bool forYouWas);
    void setResuming(bool resuming);
    QList<MediaItem> shownCandidates() const;

    qreal m_pageWidth = 1280;
    HomeLayout m_layout;
    bool m_catalogOpened = false;
    bool m_plansOpened = false;
    bool m_wasLoading = true;
    bool m_wasFailed = false;
    bool m_wasKids = false;
    QMetaObject::Connection m_profileWatch;
    PageAction m_openDetailAction;

    int _selectedTab = HomeTab;
    std::optional<UserProfile> _currentUser;
    RecordListModel* _heroItems;
    RecordListModel* _top10Items;
    RecordListModel* _recommendations;
    RecordListModel* _movies;
    RecordListModel* _series;
    RecordListModel* _anime;
    RecordListModel* _continueWatching;
    // Newest wins: only the last catalog load started applies its lists, loading and error.
    PageLoad* _catalogLoad;
    PageLoad* _userShelvesLoad;
    PageLoad* _userLoad;
    // Moves on with every change of the active profile: user shelves read before it are dropped.
    int _profileEpoch = 0;
    // While profiles are being restored (start-up, sign-in) a profile change only marks itself:
    // the restore's own load follows.
    int _restoring = 0;
    bool _profileChangedDuringRestore = false;
    bool _isResuming = false;
};

}  // namespace kavro
