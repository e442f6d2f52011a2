#pragma once

#include "data/models/MediaItem.h"
#include "data/models/UserProfile.h"
#include "presentation/kit/PageAction.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace kavro {

// How one entry row is drawn at a given row width (compact below 460).
struct DetailRowLook {
    Q_GADGET
    QML_VALUE_TYPE(detailRowLook)
    Q_PROPERTY(bool compact MEMBER compact CONSTANT)
    Q_PROPERTY(qreal thumbWidth MEMBER thumbWidth CONSTANT)
    Q_PROPERTY(qreal thumbHeight MEMBER thumbHeight CONSTANT)
    Q_PROPERTY(qreal gap MEMBER gap CONSTANT)
    Q_PROPERTY(qreal playSize MEMBER playSize CONSTANT)
    Q_PROPERTY(qreal playIconSize MEMBER playIconSize CONSTANT)
public:
    bool compact = false;
    qreal thumbWidth = 130;
    qreal thumbHeight = 76;
    qreal gap = 16;
    qreal playSize = 40;
    qreal playIconSize = 17;
    bool operator==(const DetailRowLook&) const = default;
};

// State of a title's page: its entries (episodes of the chosen season, or the parts of a movie
// or of the chosen quality), the seasons and qualities, "Mi Lista", and the way to the player
// through the sign-in and plan checks. See docs/detail.md.
class DetailScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Inputs.
    Q_PROPERTY(kavro::MediaItem item READ item WRITE setItem NOTIFY itemChanged)
    // Run when playback is asked for without a stored token; absent: the login page is pushed.
    Q_PROPERTY(kavro::PageAction loginRequiredAction MEMBER m_loginRequired NOTIFY itemChanged)

    Q_PROPERTY(kavro::RecordListModel* episodes READ episodes CONSTANT)
    Q_PROPERTY(kavro::RecordListModel* seasons READ seasons CONSTANT)
    Q_PROPERTY(int selectedSeasonIndex READ selectedSeasonIndex NOTIFY entriesChanged)
    Q_PROPERTY(bool isLoadingEpisodes READ isLoadingEpisodes NOTIFY entriesChanged)
    Q_PROPERTY(QStringList qualities READ qualities NOTIFY entriesChanged)
    Q_PROPERTY(QString selectedQuality READ selectedQualityText NOTIFY entriesChanged)
    Q_PROPERTY(bool isInWatchlist READ isInWatchlist NOTIFY watchlistChanged)
    Q_PROPERTY(bool isStartingPlayback READ isStartingPlayback NOTIFY playbackChanged)
    // What the view shows.
    Q_PROPERTY(bool isSeriesLike READ isSeriesLike NOTIFY itemChanged)
    Q_PROPERTY(QString kindText READ kindText NOTIFY itemChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY itemChanged)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY itemChanged)
    Q_PROPERTY(bool showsSelectors READ showsSelectors NOTIFY entriesChanged)
    Q_PROPERTY(bool showsSeasonSelector READ showsSeasonSelector NOTIFY entriesChanged)
    Q_PROPERTY(bool showsQualitySelector READ showsQualitySelector NOTIFY entriesChanged)
    Q_PROPERTY(int seasonSelectorIndex READ seasonSelectorIndex NOTIFY entriesChanged)
    Q_PROPERTY(QString seasonSelectorText READ seasonSelectorText NOTIFY entriesChanged)
    Q_PROPERTY(QString qualitySelectorValue READ qualitySelectorValue NOTIFY entriesChanged)
    Q_PROPERTY(bool showsEntries READ showsEntries NOTIFY entriesChanged)
    Q_PROPERTY(QString entriesHeading READ entriesHeading NOTIFY entriesChanged)
    Q_PROPERTY(QString entriesCountText READ entriesCountText NOTIFY entriesChanged)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal headerHeight READ headerHeight NOTIFY layoutChanged)
    // The plan-limit dialog.
    Q_PROPERTY(bool planLimitDialogOpen READ planLimitDialogOpen NOTIFY planLimitDialogChanged)
    Q_PROPERTY(QString planLimitText READ planLimitText NOTIFY planLimitDialogChanged)
public:
    explicit DetailScreenState(QObject* parent = nullptr);

    MediaItem item() const { return m_item; }
    void setItem(const MediaItem& item);

    RecordListModel* episodes() const { return _episodes; }
    RecordListModel* seasons() const { return _seasons; }
    QList<Episode> episodeList() const { return _episodes->records<Episode>(); }
    QList<Season> seasonList() const { return _seasons->records<Season>(); }
    int selectedSeasonIndex() const { return _selectedSeasonIndex; }
    bool isLoadingEpisodes() const { return _isLoadingEpisodes; }
    QStringList qualities() const { return _qualities; }
    std::optional<QString> selectedQuality() const { return _selectedQuality; }
    QString selectedQualityText() const { return _selectedQuality.value_or(QString()); }
    bool isInWatchlist() const { return _isInWatchlist; }
    bool isStartingPlayback() const { return _isStartingPlayback; }
    // The start's seasons and episode loads are still under way.
    bool isInitRunning() const { return _initRunning; }

    bool isSeriesLike() const { return m_item.isSeriesLike(); }
    QString kindText() const { return m_item.type.toUpper(); }
    QString ratingText() const { return ratingTextFor(m_item); }
    QString backdropUrl() const;
    bool showsSeasonSelector() const { return _seasons->count() > 1; }
    bool showsQualitySelector() const { return _qualities.size() > 1; }
    bool showsSelectors() const { return showsSeasonSelector() || showsQualitySelector(); }
    int seasonSelectorIndex() const;
    QString seasonSelectorText() const;
    QString qualitySelectorValue() const;
    bool showsEntries() const { return !_isLoadingEpisodes && !_episodes->isEmpty(); }
    QString entriesHeading() const;
    QString entriesCountText() const { return countText(int(_episodes->count()), isSeriesLike()); }
    qreal windowHeight() const { return m_windowHeight; }
    void setWindowHeight(qreal height);
    qreal headerHeight() const { return headerHeightFor(m_windowHeight); }
    bool planLimitDialogOpen() const { return _planLimitDialogOpen; }
    QString planLimitText() const { return _planLimitText; }

    // Pure rules.
    static qreal headerHeightFor(qreal windowHeight);
    Q_INVOKABLE static kavro::DetailRowLook rowLookFor(qreal rowWidth);
    static QString countText(int count, bool seriesLike);
    static QString headingFor(const MediaItem& item, const QList<Season>& seasons, int selectedIndex);
    static QString ratingTextFor(const MediaItem& item);
    static QString planLimitTextFor(const UserProfile& user);
    // No views left today on a plan with a daily allowance.
    static bool isPlanLimitReached(const UserProfile& user);
    // The text after a season's title in its selector item ("6 ep"), empty without a count.
    Q_INVOKABLE static QString seasonEpisodesText(int episodesTotal);
    // The detail line of a movie played without entries: "MOVIE • 2021".
    static QString movieDetailLine(const MediaItem& item);
    // The stream reference of an entry: its raw link, else its stream link, else the title's
    // first part; empty when none.
    static QString streamReferenceFor(const Episode& episode, const MediaItem& item);

    // The start: seasons, then the service's episode records. Completes when both are applied
    // or dropped (tests await it).
    QCoro::Task<void> _initSeasonsAndEpisodes();
    QCoro::Task<void> _loadOrResolveEpisodes();
    QCoro::Task<void> _checkWatchlist();

    // User actions.
    Q_INVOKABLE void selectSeason(int index);
    Q_INVOKABLE void selectQuality(const QString& key);
    Q_INVOKABLE void play();
    Q_INVOKABLE void playEpisode(const kavro::Episode& episode);
    Q_INVOKABLE void toggleWatchlist();
    Q_INVOKABLE void openPlans();
    Q_INVOKABLE void closePlanLimitDialog();
    Q_INVOKABLE void goBack() { close(); }

    // The same, awaitable (tests): complete when the season's loads are applied or dropped, or
    // when the player that was opened has closed again.
    QCoro::Task<void> _selectSeason(int index);
    QCoro::Task<void> _playRequest(std::optional<Episode> episode);
    QCoro::Task<void> _toggleWatchlist();

Q_SIGNALS:
    void itemChanged();
    void entriesChanged();
    void watchlistChanged();
    void playbackChanged();
    void layoutChanged();
    void planLimitDialogChanged();
    // The start's loads are done (or the page closed); what "Reproducir" waits for.
    void initFinished();

protected:
    void onStart() override;
    void onClosed() override;

private:
    void setEntries(const QList<Episode>& entries, bool loading);
    void setLoading(bool loading);
    PageLoad::Status showMembership(bool present);
    PageLoad::Status takeServiceEpisodes(const QList<Episode>& list);
    int entriesGeneration() const { return _entriesLoad->generation(); }
    bool choiceMadeSince(int generation) const { return entriesGeneration() != generation; }
    QCoro::Task<bool> _ensureAuthenticated();
    QCoro::Task<bool> _checkPlanLimit();
    QCoro::Task<void> _waitForInit();
    // Pushes the player for one entry and waits until it closes; the neighbour asked for
    // through the player's episode actions, if any.
    QCoro::Task<std::optional<Episode>> _openPlayer(Episode episode);
    QCoro::Task<void> _openMoviePlayer();
    void _showPlanLimitDialog(const UserProfile& user);
    PageAction neighbourAction(const Episode& neighbour);

    MediaItem m_item;
    PageAction m_loginRequired;
    qreal m_windowHeight = 720;

    RecordListModel* _episodes;
    RecordListModel* _seasons;
    // Newest wins: every season or quality choice that replaces the entries starts or resets
    // this load, so an older episode answer never lands on a newer choice.
    PageLoad* _entriesLoad;
    PageLoad* _seasonsLoad;
    // Newest wins between the opening check and the toggles.
    PageLoad* _watchlistLoad;
    int _selectedSeasonIndex = 0;
    bool _isLoadingEpisodes = false;
    bool _isInWatchlist = false;
    std::optional<QString> _selectedQuality;
    QStringList _qualities;
    bool _initRunning = false;
    bool _isStartingPlayback = false;
    int _playerPageId = -1;
    std::optional<Episode> _pendingNeighbour;
    bool _planLimitDialogOpen = false;
    QString _planLimitText;
};

}  // namespace kavro
