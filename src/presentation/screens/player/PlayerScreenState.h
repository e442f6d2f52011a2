#pragma once

#include "data/models/StreamResolution.h"
#include "presentation/screens/player/PlayerControls.h"
#include "presentation/screens/player/PlayerProgress.h"
#include "platform/player/MpvPlayer.h"
#include "platform/player/SeekPreviewer.h"
#include "platform/player/VideoSurface.h"
#include "presentation/kit/PageAction.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/ScreenState.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <chrono>
#include <QTimer>

#include <QCoroTask>

#include <array>
#include <optional>

namespace kavro {


// State of the player page: resolves the stream reference, opens it, follows the player's
// event streams and decides which layer shows. See docs/player-page.md.
class PlayerScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Inputs.
    Q_PROPERTY(QString title MEMBER m_title NOTIFY inputsChanged)
    Q_PROPERTY(QString detailLine MEMBER m_detailLine NOTIFY inputsChanged)
    Q_PROPERTY(QString streamUrl MEMBER m_streamUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString imageUrl MEMBER m_imageUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString mediaId MEMBER m_mediaId NOTIFY inputsChanged)
    Q_PROPERTY(QString mediaType MEMBER m_mediaType NOTIFY inputsChanged)
    Q_PROPERTY(QString nextEpisodeTitle MEMBER m_nextEpisodeTitle NOTIFY inputsChanged)
    // Below 0: not given.
    Q_PROPERTY(qint64 startPositionMillis MEMBER m_startPositionMillis NOTIFY inputsChanged)
    Q_PROPERTY(QStringList genres MEMBER m_genres NOTIFY inputsChanged)
    Q_PROPERTY(kavro::PageAction nextEpisodeAction MEMBER m_onNextEpisode NOTIFY inputsChanged)
    Q_PROPERTY(kavro::PageAction previousEpisodeAction MEMBER m_onPreviousEpisode NOTIFY inputsChanged)
    Q_PROPERTY(kavro::VideoSurface* surface READ surface WRITE setSurface NOTIFY inputsChanged)

    Q_PROPERTY(kavro::MpvPlayer* player READ player CONSTANT)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY stateChanged)
    Q_PROPERTY(bool needsLogin READ needsLogin NOTIFY stateChanged)
    Q_PROPERTY(bool planLimitReached READ planLimitReached NOTIFY stateChanged)
    Q_PROPERTY(QString planLimitText READ planLimitText NOTIFY stateChanged)
    Q_PROPERTY(QString resolvedUrl READ resolvedUrlText NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int retryCount READ retryCount NOTIFY stateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY stateChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY stateChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY stateChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY stateChanged)
    Q_PROPERTY(bool isFullscreen READ isFullscreen NOTIFY stateChanged)
    Q_PROPERTY(bool isPip READ isPip NOTIFY stateChanged)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY stateChanged)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY stateChanged)
    // What the view shows.
    Q_PROPERTY(Panel panel READ panel NOTIFY stateChanged)
    Q_PROPERTY(bool showsVideo READ showsVideo NOTIFY stateChanged)
    Q_PROPERTY(bool showsBufferingIndicator READ showsBufferingIndicator NOTIFY stateChanged)
    Q_PROPERTY(bool showsControls READ showsControls NOTIFY stateChanged)
    // Controls.
    Q_PROPERTY(QString feedbackText READ feedbackText NOTIFY feedbackChanged)
    Q_PROPERTY(double playbackRate READ playbackRate NOTIFY stateChanged)
    Q_PROPERTY(QString rateText READ rateText NOTIFY stateChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY stateChanged)
    Q_PROPERTY(double seekValue READ seekValue NOTIFY stateChanged)
    Q_PROPERTY(double bufferedFraction READ bufferedFraction NOTIFY stateChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY stateChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY stateChanged)
    Q_PROPERTY(QString resolutionLabel READ resolutionLabel NOTIFY stateChanged)
    Q_PROPERTY(bool hasPreviousEpisode READ hasPreviousEpisode NOTIFY inputsChanged)
    Q_PROPERTY(bool hasNextEpisode READ hasNextEpisode NOTIFY inputsChanged)
    // Resume and the next episode.
    Q_PROPERTY(QString resumeToastText READ resumeToastText NOTIFY stateChanged)
    Q_PROPERTY(bool showsNextEpisodeCard READ showsNextEpisodeCard NOTIFY stateChanged)
    Q_PROPERTY(QString nextEpisodeCountdownText READ nextEpisodeCountdownText NOTIFY stateChanged)
    // Seek-bar preview.
    Q_PROPERTY(kavro::SeekPreviewer* previewer READ previewer CONSTANT)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewChanged)
    Q_PROPERTY(double previewFraction READ previewFraction NOTIFY previewChanged)
    Q_PROPERTY(QString previewTimeText READ previewTimeText NOTIFY previewChanged)
    Q_PROPERTY(int previewBucket READ previewBucket NOTIFY previewChanged)
    Q_PROPERTY(bool previewHasPicture READ previewHasPicture NOTIFY previewChanged)
    // Tracks.
    Q_PROPERTY(QList<kavro::PlayerTrack> audioTracks READ audioTracks NOTIFY tracksChanged)
    Q_PROPERTY(QList<kavro::PlayerTrack> subtitleTracks READ subtitleTracks NOTIFY tracksChanged)
    Q_PROPERTY(kavro::PlayerTrack currentAudioTrack READ currentAudioTrack NOTIFY tracksChanged)
    Q_PROPERTY(kavro::PlayerTrack currentSubtitleTrack READ currentSubtitleTrack NOTIFY tracksChanged)
    Q_PROPERTY(QString badgeLabel READ badgeLabel NOTIFY badgeChanged)
    Q_PROPERTY(bool hasTrackChoice READ hasTrackChoice NOTIFY tracksChanged)
public:
    // The one blocking panel, in priority order.
    enum class Panel { None, Connecting, SignIn, PlanLimit, Error };
    // Q_ENUM makes the value names known to QML, so the view can compare the panel property with
    // them instead of with bare numbers.
    Q_ENUM(Panel)
    // What an error line from the player leads to.
    enum class ErrorAction { Ignore, Reopen, Card };
    Q_ENUM(ErrorAction)

    struct Flags {
        // flags() fills these fields by position. All four are bool, so swapping two of them would
        // still compile and would feed the panel rule the wrong condition.
        bool isConnecting = false;
        bool needsLogin = false;
        bool planLimitReached = false;
        // Comes from whether an error message is held, not from its text, so an empty message
        // still counts as an error.
        bool hasError = false;
    };

    explicit PlayerScreenState(QObject* parent = nullptr);
    ~PlayerScreenState() override;

    // Options of the players pages create from now on (tests use a null audio output).
    static void setPlayerOptions(const MpvPlayer::Options& options);
    // How long the controls stay up without input on pages created from now on (tests shorten it).
    static void setHideControlsDelay(std::chrono::milliseconds delay);

    // The player property is CONSTANT, so QML bindings do not watch it for changes; the pointer
    // handed out must stay the same for as long as the page lives.
    MpvPlayer* player();
    VideoSurface* surface() const { return m_surface; }
    // The MEMBER inputs get their write code and their inputsChanged emission from moc. This input
    // has a written setter, which has to emit the signal itself.
    void setSurface(VideoSurface* surface);

    bool isConnecting() const { return _isConnecting; }
    bool needsLogin() const { return _needsLogin; }
    bool planLimitReached() const { return _planLimitReached; }
    QString planLimitText() const;
    QString resolvedUrlText() const { return _resolvedUrl.value_or(QString()); }
    QString errorText() const { return _errorMessage.value_or(QString()); }
    int retryCount() const { return _retryCount; }
    bool isPlaying() const { return _isPlaying; }
    bool isBuffering() const { return _isBuffering; }
    bool controlsVisible() const { return _controlsVisible; }
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }
    bool isFullscreen() const { return _isFullscreen; }
    bool isPip() const { return _isPip; }
    int videoWidth() const { return _videoWidth.value_or(0); }
    int videoHeight() const { return _videoHeight.value_or(0); }
    std::optional<qint64> resumePositionMillis() const { return _resumePositionMillis; }
    bool isReopenPending() const { return _reopenTimer->isActive(); }
    // The history is being asked where this stream was left.
    bool isResumeLookupPending() const { return _resumeLookupPending; }

    // Worked out again on each read and never stored, so the panel cannot lag behind the fields;
    // the view still needs stateChanged to read it again.
    Panel panel() const { return panelFor(flags()); }
    bool showsVideo() const { return showsVideoFor(_resolvedUrl.has_value(), flags()); }
    bool showsBufferingIndicator() const;
    // Tells whether the controls have a place on the page at all. It leaves out _controlsVisible,
    // the show and hide state, which the view reads through its own property.
    bool showsControls() const { return panel() == Panel::None && !_isPip; }

    // Pure rules.
    static Panel panelFor(const Flags& flags);
    // Defined through panelFor() so that both answers agree: a condition added to the panel rule
    // counts as blocking without a change here.
    static bool isBlocking(const Flags& flags) { return panelFor(flags) != Panel::None; }
    static bool showsVideoFor(bool hasResolvedUrl, const Flags& flags);
    static bool bufferingIndicatorFor(bool buffering, bool playing, qint64 position, const Flags& flags);
    // Being static, the rule has to be handed the retry count and whether a reopen is already
    // waiting, so it can be evaluated without a page, a player or a running timer.
    static ErrorAction errorActionFor(const QString& text, int retryCount, bool reopenPending);
    static QString _formatUserFriendlyError(const QString& text);
    // libmpv properties set before every open, in order.
    static const QList<QPair<QString, QString>>& bufferingProperties();
    static const QString& streamUserAgent();
    static constexpr int kMaxReopens = 2;
    // A chrono duration carries its unit, so QTimer takes the 1500 ms as it stands.
    static constexpr std::chrono::milliseconds kReopenDelay{1500};

    // Starts the whole sequence again; only the newest start applies its result.
    Q_INVOKABLE void _resolveAndStartStream(bool isManual = false);
    // Passes true where the default is false, which lets the start sequence tell a request by the
    // user from an automatic one.
    Q_INVOKABLE void retry() { _resolveAndStartStream(true); }
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void showPlans();
    Q_INVOKABLE void goBack() { close(); }
    Q_INVOKABLE void _toggleControls();
    Q_INVOKABLE void _toggleFullscreen();
    // A coroutine may return to its caller before its work is done, so code that relies on the
    // settings has to await it. It is also a member, so the page must still exist whenever it
    // resumes and touches a field.
    QCoro::Task<void> _configureBuffering();

    // Controls.
    QString feedbackText() const { return _feedbackText; }
    double playbackRate() const { return _playbackRate; }
    QString rateText() const;
    bool isDragging() const { return _isDragging; }
    double seekValue() const;
    double bufferedFraction() const;
    QString elapsedText() const;
    QString remainingText() const;
    QString resolutionLabel() const;
    // Follows from whether the page was given an action, so it changes with inputsChanged and not
    // with stateChanged.
    bool hasPreviousEpisode() const { return m_onPreviousEpisode.isSet(); }
    bool hasNextEpisode() const { return m_onNextEpisode.isSet(); }
    bool isHideControlsTimerActive() const { return _hideControlsTimer->isActive(); }

    Q_INVOKABLE void _togglePlayPause();
    Q_INVOKABLE void _seekRelative(int seconds);
    Q_INVOKABLE void _showControlsTemporarily();
    Q_INVOKABLE void _resetHideControlsTimer();
    Q_INVOKABLE void _showFeedback(const QString& text);
    Q_INVOKABLE void _adjustVolume(double delta);
    Q_INVOKABLE void _toggleMute();
    Q_INVOKABLE void _cycleSpeed(bool reverse = false);
    Q_INVOKABLE void _setSpeed(double rate);
    // The sheets are the view's; opening one keeps the controls up.
    Q_INVOKABLE void _showSpeedSelector() { _resetHideControlsTimer(); }
    Q_INVOKABLE void _showAudioSubtitleSelector() { _resetHideControlsTimer(); }
    Q_INVOKABLE QVariantList speedRows() const;
    // Sizes of the controls for the space the overlay, its bottom panel and its button row get.
    Q_INVOKABLE QVariantMap controlsLayout(double overlayWidth, double overlayHeight, double panelWidth,
                                           double rowWidth) const;
    // One drag spans this call, moveDrag() and endDrag(), in that order; _isDragging and
    // _dragValue carry its state from one call to the next.
    Q_INVOKABLE void startDrag(double value);
    Q_INVOKABLE void moveDrag(double value);
    Q_INVOKABLE void endDrag(double value);
    Q_INVOKABLE void previousEpisode() const { m_onPreviousEpisode.invoke(); }
    Q_INVOKABLE void nextEpisode() const { m_onNextEpisode.invoke(); }
    // Escape: leaves picture-in-picture, else the page, else full screen; one of them.
    Q_INVOKABLE void escape();

    // Resume, progress saving and the next episode (PlayerScreenProgress.cpp).
    bool resumeApplied() const { return _resumeApplied; }
    QString resumeToastText() const { return _resumeToastText.value_or(QString()); }
    bool nextEpisodeHandled() const { return _nextEpisodeHandled; }
    bool showsNextEpisodeCard() const { return PlayerProgress::showsCard(episode(), _isPip); }
    QString nextEpisodeCountdownText() const { return PlayerProgress::countdownText(_position, _duration); }
    // bottom, right, left (below 0: none) and maxWidth of the card in a window this wide.
    Q_INVOKABLE QVariantMap nextEpisodeCardPlacement(double windowWidth, bool controlsShown) const;
    // The card's close button: no card and no automatic jump on this page any more.
    Q_INVOKABLE void dismissNextEpisode();
    // "Saltar ahora".
    Q_INVOKABLE void skipToNextEpisode();

    // Seek-bar preview: the pointer over the bar (or dragging it) at `fraction` of the stream.
    SeekPreviewer* previewer() const { return _previewer; }
    bool previewShown() const { return _previewShown; }
    double previewFraction() const { return _previewFraction; }
    QString previewTimeText() const { return _previewTimeText; }
    int previewBucket() const { return _previewBucket; }
    bool previewHasPicture() const;
    Q_INVOKABLE void previewAt(double fraction);
    Q_INVOKABLE double previewBubbleX(double pointerX, double bubbleWidth, double areaWidth) const {
        return PlayerControls::previewBubbleLeft(pointerX, bubbleWidth, areaWidth);
    }
    Q_INVOKABLE void endPreview();

    // Tracks.
    QList<PlayerTrack> audioTracks() const { return _audioTracks; }
    QList<PlayerTrack> subtitleTracks() const { return _subtitleTracks; }
    PlayerTrack currentAudioTrack() const { return _currentAudioTrack; }
    PlayerTrack currentSubtitleTrack() const { return _currentSubtitleTrack; }
    QString badgeLabel() const;
    bool hasTrackChoice() const;
    Q_INVOKABLE void _cycleAudioTrack();
    Q_INVOKABLE void _cycleSubtitleTrack();
    // A row of the sheet; `index` is its position in its list (-1: the fixed "Desactivados").
    Q_INVOKABLE void selectAudioTrack(const kavro::PlayerTrack& track, int index);
    Q_INVOKABLE void selectSubtitleTrack(const kavro::PlayerTrack& track, int index);
    // Gives the view the same entry that TrackNames::nextSubtitleTrack puts at the head of its
    // round, so the sheet and the cycling mean the same thing by "off".
    Q_INVOKABLE kavro::PlayerTrack offTrack() const { return PlayerTrack::off(); }
    Q_INVOKABLE QString audioTrackName(const kavro::PlayerTrack& track, int index) const;
    // QML passes a plain int, while the functions in TrackNames take an optional zero-based index
    // and add 1 for display: 0 shows as 1, and a -1 handed on unchanged would show as 0.
    Q_INVOKABLE QString subtitleTrackName(const kavro::PlayerTrack& track, int index) const;
    Q_INVOKABLE QString audioTrackLine(const kavro::PlayerTrack& track) const;
    Q_INVOKABLE QString subtitleTrackLine(const kavro::PlayerTrack& track) const;

    // Picture-in-picture (PlayerScreenPip.cpp): the host shrinks the window; the page swaps its
    // controls for the small overlay.
    Q_PROPERTY(bool pipControlsVisible READ pipControlsVisible NOTIFY stateChanged)
    Q_PROPERTY(double pipProgress READ pipProgress NOTIFY stateChanged)
public:
    bool pipControlsVisible() const { return _pipControlsVisible; }
    double pipProgress() const;
    Q_INVOKABLE void _togglePip();
    Q_INVOKABLE void _resetPipControlsTimer();
    // The overlay: a pointer entering or moving shows it, a tap on the window toggles it. The
    // scene re-sends hover events for a pointer that stands still; those are no movement.
    Q_INVOKABLE void pipPointerEntered();
    Q_INVOKABLE void pipPointerMoved(QPointF position);
    Q_INVOKABLE void pipTapped();
    // Leaves picture-in-picture, then closes the page.
    Q_INVOKABLE void closeFromPip();
    bool isPipControlsTimerActive() const { return _pipControlsTimer->isActive(); }
private:
    void listenToPipMode();
    void onPipModeChanged(bool isPip);
    void pipControlsDue();
    void tearDownPip();
    static QCoro::Task<void> togglePip(QPointer<PlayerScreenState> self);
    static QCoro::Task<void> leavePipThenClose(QPointer<PlayerScreenState> self);
    bool _pipControlsVisible = false;
    std::optional<QPointF> _pipPointer;
    quint64 _pipListener = 0;

Q_SIGNALS:
    void inputsChanged();
    void stateChanged();
    void feedbackChanged();
    void tracksChanged();
    void previewChanged();
    // The badge reads the tracks and the picture's size.
    void badgeChanged();

protected:
    void onStart() override;
    void onClosed() override;

private:
    Flags flags() const { return {_isConnecting, _needsLogin, _planLimitReached, _errorMessage.has_value()}; }
    void subscribe();
    void onPlayerError(const QString& text);
    void raiseError(const QString& message);
    void reopenDue();
    void _saveCurrentProgress();
    static QCoro::Task<void> _checkSavedResume(QPointer<PlayerScreenState> self);
    // The profile's remembered track languages, applied once to each stream's track lists
    // unless the viewer chose a track first; a viewer's choice is remembered.
    void onTrackListsChanged();
    static QCoro::Task<void> _restoreTrackLanguages(QPointer<PlayerScreenState> self, int generation);
    void rememberTrackChoice(const PlayerTrack& track, bool subtitle);
    void installPreview();
    void _triggerResumeSeek();
    bool resumePending() const { return _resumePositionMillis.has_value() && !_resumeApplied; }
    // A reopen goes on from the last position reached.
    void keepPositionForReopen();
    PlayerProgress::Episode episode() const {
        return {m_onNextEpisode.isSet(), _nextEpisodeHandled, _duration, _position};
    }
    void runNextEpisodeJump();
    void streamEnded();
    void installKeyMap();
    // Diagnostics go to standard output, redacted.
    static void printLine(const QString& line);
    void hideControlsDue();
    void useAudioTrack(const PlayerTrack& track, const QString& feedback);
    void useSubtitleTrack(const PlayerTrack& track, const QString& feedback);
    static QCoro::Task<std::optional<StreamResolution>> lookUp(ApiService* api, QString reference);
    static QCoro::Task<void> openResolved(QPointer<PlayerScreenState> self, int generation, QString url);
    static QCoro::Task<void> signInThenResolve(QPointer<PlayerScreenState> self);

    QString m_title;
    QString m_detailLine;
    QString m_streamUrl;
    QString m_imageUrl;
    QString m_mediaId;
    QString m_mediaType;
    QString m_nextEpisodeTitle;
    // -1 rather than 0 means "not given", because 0 is a real position, the beginning.
    qint64 m_startPositionMillis = -1;
    QStringList m_genres;
    PageAction m_onNextEpisode;
    PageAction m_onPreviousEpisode;
    // Does not own the surface. It becomes null by itself when the item is destroyed, so each use
    // has to allow for null.
    QPointer<VideoSurface> m_surface;

    MpvPlayer* _player = nullptr;
    PageLoad* _resolution;
    int _generation = 0;
    std::array<QMetaObject::Connection, 12> _subscriptions;
    QTimer* _progressTimer;
    QTimer* _hideControlsTimer;
    QTimer* _feedbackTimer;
    QTimer* _pipControlsTimer;
    QTimer* _reopenTimer;
    QTimer* _resumeToastTimer;

    bool _isConnecting = true;
    bool _needsLogin = false;
    bool _planLimitReached = false;
    std::optional<QString> _planLimitMessage;
    std::optional<QString> _resolvedUrl;
    std::optional<QString> _errorMessage;
    int _retryCount = 0;
    bool _isPlaying = false;
    bool _isBuffering = false;
    bool _controlsVisible = true;
    qint64 _position = 0;
    qint64 _duration = 0;
    qint64 _bufferedPosition = 0;
    QList<PlayerTrack> _audioTracks;
    QList<PlayerTrack> _subtitleTracks;
    PlayerTrack _currentAudioTrack;
    PlayerTrack _currentSubtitleTrack;
    double _playbackRate = 1.0;
    QString _feedbackText;
    bool _isDragging = false;
    double _dragValue = 0;
    bool _isFullscreen = false;
    bool _isPip = false;
    std::optional<int> _videoWidth;
    std::optional<int> _videoHeight;
    std::optional<qint64> _resumePositionMillis;
    bool _resumeLookupPending = false;
    bool _resumeApplied = false;
    std::optional<QString> _resumeToastText;
    bool _nextEpisodeHandled = false;
    // Moves on each time the lists lose their tracks (a new open); a restore of an older set is dropped.
    int _trackListGeneration = 0;
    SeekPreviewer* _previewer = nullptr;
    bool _previewShown = false;
    double _previewFraction = 0;
    QString _previewTimeText;
    int _previewBucket = -1;
    bool _trackLanguagesRestoring = false;
    bool _trackChosenByViewer = false;
};

}  // namespace kavro
