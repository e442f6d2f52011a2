/*
 * Runs the player page from start to close: finds the stream's address, opens it in the player,
 * mirrors the player's events into fields and handles failures. onStart subscribes before anything
 * is opened, then _resolveAndStartStream looks the stream up and hands the address to
 * openResolved. Retries, sign-in and delayed reopens go through that same method, and _generation
 * lets results of an earlier attempt be dropped. Work that waits holds the page through a QPointer
 * or a guarded player, since the page may go meanwhile. onClosed saves progress before it takes
 * everything down.
 */
#include "PlayerScreenState.h"

#include "PlayerMediaSession.h"
#include "platform/mpris/MprisService.h"

#include "app/Navigator.h"
#include "core/Redaction.h"
#include "data/services/ApiService.h"
#include "platform/player/VideoSurface.h"
#include "presentation/kit/DetachedTask.h"
#include "presentation/screens/player/PlayerControls.h"
#include "presentation/views/WindowFrameController.h"

#include <QRegularExpression>

#include <cstdio>

namespace kavro {

using namespace std::chrono_literals;

namespace {

// One set of options shared by all pages. player() reads it when it creates the player, so a later
// change does not reach a player that already exists.
MpvPlayer::Options& playerOptions() {
    static MpvPlayer::Options options;
    return options;
}

// Read in the page's constructor; changing it affects pages built afterwards.
std::chrono::milliseconds& hideControlsDelay() {
    static std::chrono::milliseconds delay = PlayerControls::kHideControlsDelay;
    return delay;
}

// One group of failures and the text the user sees for it. A single matching word is enough, and
// the words must be lower case because the error text is lowered before the search.
struct ErrorRow {
    QStringList words;
    QString message;
};

// Order matters, since the first matching row wins: a text with both "403" and "format" gets the
// expired-link message, not the format one. Put a narrower group above a wider one that shares its
// words.
const QList<ErrorRow>& errorRows() {
    static const QList<ErrorRow> rows = {
        {{QStringLiteral("ffurl_read"), QStringLiteral("0xffffff"), QStringLiteral("tcp:"),
          QStringLiteral("connection refused"), QStringLiteral("connection reset"),
          QStringLiteral("connection closed"), QStringLiteral("timed out"), QStringLiteral("etimedout"),
          QStringLiteral("network"), QStringLiteral("broken pipe"), QStringLiteral("end of file"),
          QStringLiteral("eof"), QStringLiteral("failed to open")},
         QStringLiteral("Se interrumpió la conexión con el servidor de streaming. Por favor, verifica tu "
                        "conexión a internet o reintenta.")},
        {{QStringLiteral("403"), QStringLiteral("forbidden")},
         QStringLiteral("El enlace de streaming ha expirado o no tienes permisos suficientes.")},
        {{QStringLiteral("404"), QStringLiteral("not found")},
         QStringLiteral("El contenido solicitado no se encuentra disponible temporalmente.")},
        {{QStringLiteral("codec"), QStringLiteral("format"), QStringLiteral("demux")},
         QStringLiteral("El formato de video o audio no es compatible con el dispositivo.")},
        {{QStringLiteral("token"), QStringLiteral("resolv")},
         QStringLiteral("No se pudo obtener el enlace de reproducción. Reintenta en unos instantes.")},
    };
    return rows;
}

// Matches anywhere in the text, even inside a longer word, so "resolv" finds both "resolve" and
// "resolving".
bool containsAny(const QString& text, const QStringList& words) {
    for (const QString& word : words)
        if (text.contains(word))
            return true;
    return false;
}

}  // namespace

// Diagnostics go to standard output, already redacted: libmpv's lines name the address.
void PlayerScreenState::printLine(const QString& line) {
    std::printf("%s\n", redactSecrets(line).toUtf8().constData());
    // Flushed for each line, since output to a pipe or file is otherwise buffered and the last
    // lines could be lost in a crash.
    std::fflush(stdout);
}

// The timers are children of the page and are only set up here; no player exists yet. The delays
// of the single-shot timers count from their latest start.
PlayerScreenState::PlayerScreenState(QObject* parent)
    : ScreenState(parent),
      _resolution(new PageLoad(this, QStringLiteral("reproductor"))),
      _progressTimer(new QTimer(this)),
      _hideControlsTimer(new QTimer(this)),
      _feedbackTimer(new QTimer(this)),
      _pipControlsTimer(new QTimer(this)),
      _reopenTimer(new QTimer(this)),
      _resumeToastTimer(new QTimer(this)) {
    installPreview();
    _progressTimer->setInterval(PlayerProgress::kSaveInterval);
    connect(_progressTimer, &QTimer::timeout, this, [this] {
        // Nothing new is reached while paused, so the periodic save is skipped; onClosed makes the
        // last one.
        if (_isPlaying)
            _saveCurrentProgress();
    });
    _hideControlsTimer->setInterval(hideControlsDelay());
    _hideControlsTimer->setSingleShot(true);
    connect(_hideControlsTimer, &QTimer::timeout, this, &PlayerScreenState::hideControlsDue);
    _feedbackTimer->setInterval(PlayerControls::kFeedbackDuration);
    _feedbackTimer->setSingleShot(true);
    connect(_feedbackTimer, &QTimer::timeout, this, [this] {
        // A page that has closed must not signal its view any more, even if a timeout still
        // arrives.
        if (!isShown())
            return;
        _feedbackText.clear();
        Q_EMIT feedbackChanged();
    });
    _pipControlsTimer->setInterval(3s);
    _pipControlsTimer->setSingleShot(true);
    connect(_pipControlsTimer, &QTimer::timeout, this, &PlayerScreenState::pipControlsDue);
    // One pending reopen at most: a second failure while it waits adds nothing, and any new
    // start cancels it.
    _reopenTimer->setInterval(kReopenDelay);
    _reopenTimer->setSingleShot(true);
    connect(_reopenTimer, &QTimer::timeout, this, &PlayerScreenState::reopenDue);
    _resumeToastTimer->setInterval(PlayerProgress::kResumeToastDuration);
    _resumeToastTimer->setSingleShot(true);
    connect(_resumeToastTimer, &QTimer::timeout, this, [this] {
        if (!isShown())
            return;
        _resumeToastText.reset();
        Q_EMIT stateChanged();
    });

    installKeyMap();
}

// The player is a child and is deleted by the QObject base, after this class's own members are
// gone. Cutting the subscriptions here keeps their handlers off those members. After onClosed the
// handles are already cut, and cutting them again does nothing.
PlayerScreenState::~PlayerScreenState() {
    for (auto& subscription : _subscriptions)
        disconnect(subscription);
}

void PlayerScreenState::setPlayerOptions(const MpvPlayer::Options& options) { playerOptions() = options; }

void PlayerScreenState::setHideControlsDelay(std::chrono::milliseconds delay) { hideControlsDelay() = delay; }

// Creates the player on first use. Code that only wants to pause or dispose an existing one, as in
// raiseError and onClosed, tests _player instead, so as not to create one for that.
MpvPlayer* PlayerScreenState::player() {
    if (!_player)
        _player = new MpvPlayer(playerOptions(), this);
    return _player;
}

void PlayerScreenState::setSurface(VideoSurface* surface) {
    if (m_surface == surface)
        return;
    m_surface = surface;
    Q_EMIT inputsChanged();
}

// The service's own message is preferred; the fixed text stands in when it sent none.
QString PlayerScreenState::planLimitText() const {
    return _planLimitMessage.value_or(QStringLiteral(
        "Has alcanzado el límite diario de visualizaciones permitidas en tu plan. Actualiza a un plan superior "
        "para seguir viendo sin interrupciones."));
}

bool PlayerScreenState::showsBufferingIndicator() const {
    return bufferingIndicatorFor(_isBuffering, _isPlaying, _position, flags());
}

// The order of the tests is the priority of the panels: with isConnecting and hasError both set,
// Connecting is shown. Code that raises another panel therefore has to clear _isConnecting.
PlayerScreenState::Panel PlayerScreenState::panelFor(const Flags& f) {
    if (f.isConnecting)
        return Panel::Connecting;
    if (f.needsLogin)
        return Panel::SignIn;
    if (f.planLimitReached)
        return Panel::PlanLimit;
    if (f.hasError)
        return Panel::Error;
    return Panel::None;
}

bool PlayerScreenState::showsVideoFor(bool hasResolvedUrl, const Flags& f) { return hasResolvedUrl && !isBlocking(f); }

bool PlayerScreenState::bufferingIndicatorFor(bool buffering, bool playing, qint64 position, const Flags& f) {
    // Playing at position 0 counts as waiting too: the stream has been started but no progress has
    // been reported yet. A blocking panel suppresses the indicator.
    return (buffering || (playing && position == 0)) && !isBlocking(f);
}

// Chooses what an error line from the player leads to. Empty and transient texts are ignored, open
// failures are retried up to kMaxReopens times, and what is left becomes the error card. With no
// retries used and none pending, "Failed to open" gives Reopen; "codec not found" gives Card at
// once.
PlayerScreenState::ErrorAction PlayerScreenState::errorActionFor(const QString& text, int retryCount,
                                                                 bool reopenPending) {
    if (text.isEmpty())
        return ErrorAction::Ignore;
    const QString lower = text.toLower();
    // libmpv's reconnect options deal with these.
    static const QStringList transient = {QStringLiteral("ffurl_read"), QStringLiteral("0xffffff"),
                                          QStringLiteral("tcp:"), QStringLiteral("tls:")};
    // Tested before the open failures, so a line with both "tcp:" and "failed to open" is ignored
    // and uses up no retry.
    if (containsAny(lower, transient))
        return ErrorAction::Ignore;
    static const QStringList openFailures = {QStringLiteral("failed to open"), QStringLiteral("cannot open")};
    if (containsAny(lower, openFailures) && retryCount < kMaxReopens)
        return reopenPending ? ErrorAction::Ignore : ErrorAction::Reopen;
    return ErrorAction::Card;
}

QString PlayerScreenState::_formatUserFriendlyError(const QString& text) {
    static const QRegularExpression address(QStringLiteral("https?://[^\\s]+"));
    QString rest = text;
    // The address goes before the search: digits or words inside it, such as "403" or "token",
    // would otherwise pick a message that has nothing to do with the failure.
    rest.remove(address);
    rest = rest.toLower();
    for (const ErrorRow& row : errorRows())
        if (containsAny(rest, row.words))
            return row.message;
    return QStringLiteral("Ocurrió un error al reproducir el video. Por favor, reintenta.");
}

// A single source for the agent name: the mpv property, the headers of the open call and the
// preview's source all use it, so the server sees the same client for each.
const QString& PlayerScreenState::streamUserAgent() {
    static const QString agent = QStringLiteral("KAVRO-Web-Stream");
    return agent;
}

// Applied in this order by _configureBuffering. The byte limits are 128 MiB ahead of the position,
// 64 MiB behind it and a 1 MiB read buffer. The reconnect settings are what lets errorActionFor
// ignore short network errors.
const QList<QPair<QString, QString>>& PlayerScreenState::bufferingProperties() {
    static const QList<QPair<QString, QString>> properties = {
        {QStringLiteral("demuxer-readahead-secs"), QStringLiteral("120")},
        {QStringLiteral("cache-secs"), QStringLiteral("120")},
        {QStringLiteral("demuxer-max-bytes"), QStringLiteral("134217728")},
        {QStringLiteral("demuxer-max-back-bytes"), QStringLiteral("67108864")},
        {QStringLiteral("force-seekable"), QStringLiteral("yes")},
        {QStringLiteral("demuxer-lavf-buffersize"), QStringLiteral("1048576")},
        {QStringLiteral("stream-lavf-o"),
         QStringLiteral("reconnect=1,reconnect_streamed=1,reconnect_delay_max=10,reconnect_on_network_error=1,"
                        "reconnect_on_http_error=5xx")},
        {QStringLiteral("network-timeout"), QStringLiteral("120")},
        {QStringLiteral("user-agent"), streamUserAgent()},
    };
    return properties;
}

// Prepares the resume position, media controls and subscriptions before the stream is looked up,
// so no player event of the opening is missed. The start position has three cases: -1 asks the
// history, 3000 plays from the beginning without asking, and 60000 resumes there.
void PlayerScreenState::onStart() {
    // 1. System overlays: nothing to hide on a desktop.
    // 2.
    if (PlayerProgress::resumesFromStart(m_startPositionMillis))
        _resumePositionMillis = m_startPositionMillis;
    // 3. A position the caller gave, even one too early to resume, rules out the history's.
    if (m_startPositionMillis < 0) {
        // Set before the task is started: it runs at once up to its first wait and clears the flag
        // itself, so setting it afterwards could leave it raised for good.
        _resumeLookupPending = true;
        detach(_checkSavedResume(QPointer<PlayerScreenState>(this)), QStringLiteral("reanudar"));
    }
    // The desktop's media controls follow this page while it is the newest.
    if (MprisService* mpris = MprisService::instance())
        mpris->setSession(new PlayerMediaSession(this));
    // The episode keys belong to the page only when it has the episodes.
    if (m_onNextEpisode.isSet())
        keyActions()->add(QStringLiteral("siguiente episodio"), {QKeySequence(Qt::Key_MediaNext)}, [this] { nextEpisode(); });
    if (m_onPreviousEpisode.isSet())
        keyActions()->add(QStringLiteral("episodio anterior"), {QKeySequence(Qt::Key_MediaPrevious)},
                          [this] { previousEpisode(); });
    // 4.
    subscribe();
    // 5.
    _progressTimer->start();
    // 6.
    listenToPipMode();
    // 7.
    detach(_configureBuffering(), QStringLiteral("reproductor"));
    // 8.
    _resolveAndStartStream();
}

// Mirrors the player's events into the page's fields. The handles go into _subscriptions, which
// onClosed and the destructor walk to cut them, so a new connection needs its own slot there.
// Handlers leave the fields alone once the page is not shown.
void PlayerScreenState::subscribe() {
    MpvPlayer* p = player();
    std::size_t i = 0;
    _subscriptions[i++] = connect(p, &MpvPlayer::positionChanged, this, [this](qint64 value) {
        // The thumb follows the pointer while the seek bar is dragged.
        if (!isShown() || _isDragging || _position == value)
            return;
        // The position is stored before the jump is judged, because the episode handed to jumpDue
        // is taken from the page.
        _position = value;
        Q_EMIT stateChanged();
        if (PlayerProgress::jumpDue(episode()))
            runNextEpisodeJump();
    });
    _subscriptions[i++] = connect(p, &MpvPlayer::durationChanged, this, [this](qint64 value) {
        if (!isShown())
            return;
        // A resume seek needs both a known length and a position to go to. The history lookup and
        // this event may come in either order; _triggerResumeSeek does nothing until both are
        // there, so the later one performs the seek.
        _duration = value;
        Q_EMIT stateChanged();
        if (resumePending())
            _triggerResumeSeek();
    });
    _subscriptions[i++] = connect(p, &MpvPlayer::playingChanged, this, [this](bool value) {
        if (!isShown())
            return;
        _isPlaying = value;
        // Successful playback clears the count, so kMaxReopens limits failures in a row rather
        // than all failures during one viewing.
        if (value)
            _retryCount = 0;
        // "Playing" arrives after the open completed, whose timer start found it still false:
        // without this the controls would never hide on their own.
        if (value && _controlsVisible)
            _resetHideControlsTimer();
        Q_EMIT stateChanged();
    });
    _subscriptions[i++] = connect(p, &MpvPlayer::bufferingChanged, this, [this](bool value) {
        if (!isShown())
            return;
        _isBuffering = value;
        _previewer->setHeld(value);
        Q_EMIT stateChanged();
    });
    _subscriptions[i++] = connect(p, &MpvPlayer::bufferChanged, this, [this](qint64 value) {
        if (!isShown() || _bufferedPosition == value)
            return;
        _bufferedPosition = value;
        Q_EMIT stateChanged();
    });
    _subscriptions[i++] = connect(p, &MpvPlayer::errorOccurred, this, &PlayerScreenState::onPlayerError);
    _subscriptions[i++] = connect(p, &MpvPlayer::tracksChanged, this,
                                  [this](const QList<PlayerTrack>& audio, const QList<PlayerTrack>& subtitles) {
                                      if (!isShown())
                                          return;
                                      // Both lists are replaced before any signal goes out, so
                                      // listeners that read names or the badge see a matching
                                      // pair.
                                      _audioTracks = audio;
                                      _subtitleTracks = subtitles;
                                      Q_EMIT tracksChanged();
                                      Q_EMIT badgeChanged();
                                      onTrackListsChanged();
                                  });
    _subscriptions[i++] = connect(p, &MpvPlayer::trackChanged, this,
                                  [this](const PlayerTrack& audio, const PlayerTrack& subtitle) {
                                      if (!isShown())
                                          return;
                                      _currentAudioTrack = audio;
                                      _currentSubtitleTrack = subtitle;
                                      Q_EMIT tracksChanged();
                                  });
    _subscriptions[i++] = connect(p, &MpvPlayer::ended, this, &PlayerScreenState::streamEnded);
    _subscriptions[i++] = connect(p, &MpvPlayer::rateChanged, this, [this](double value) {
        if (!isShown() || _playbackRate == value)
            return;
        // Catches rate changes that did not come from _setSpeed, which has already stored its own
        // value.
        _playbackRate = value;
        Q_EMIT stateChanged();
    });
    _subscriptions[i++] = connect(p, &MpvPlayer::widthChanged, this, [this](int value) {
        // A size of 0 or less is ignored and the last real one kept; the resolution label and the
        // shape of the picture-in-picture window depend on it.
        if (!isShown() || value <= 0)
            return;
        _videoWidth = value;
        Q_EMIT stateChanged();
        Q_EMIT badgeChanged();
    });
    _subscriptions[i++] = connect(p, &MpvPlayer::heightChanged, this, [this](int value) {
        if (!isShown() || value <= 0)
            return;
        _videoHeight = value;
        Q_EMIT stateChanged();
        Q_EMIT badgeChanged();
    });
}

// The line is printed even for a page that is no longer shown; only the reaction to it needs a
// shown page.
void PlayerScreenState::onPlayerError(const QString& text) {
    printLine(QStringLiteral("[KAVRO Player MPV Log/Error]: ") + text);
    if (!isShown())
        return;
    switch (errorActionFor(text, _retryCount, _reopenTimer->isActive())) {
    case ErrorAction::Ignore:
        return;
    case ErrorAction::Reopen:
        // Counted before the wait, so the printed line shows this attempt's number, starting with
        // 1. The count returns to 0 when playback starts or the user retries by hand.
        ++_retryCount;
        printLine(QStringLiteral("[KAVRO Player]: Reintentando apertura de stream (%1/%2)...")
                      .arg(_retryCount)
                      .arg(kMaxReopens));
        _reopenTimer->start();
        Q_EMIT stateChanged();
        return;
    case ErrorAction::Card:
        raiseError(_formatUserFriendlyError(text));
        return;
    }
}

// Puts up the error card with a text that is already fit for the user; callers translate the
// player's text first.
void PlayerScreenState::raiseError(const QString& message) {
    _errorMessage = message;
    // The connecting panel outranks the error panel in panelFor, so the card would stay hidden
    // behind it.
    _isConnecting = false;
    _reopenTimer->stop();
    // The card hides the picture: the sound and progress saving must stop with it.
    if (_player)
        _player->pause();
    Q_EMIT stateChanged();
}

void PlayerScreenState::reopenDue() {
    // An error card raised during the wait stays until the user acts. Passing false keeps the
    // retry count, without which automatic reopens would never reach their limit.
    if (isShown() && !_errorMessage)
        _resolveAndStartStream(false);
}

// Starts a fresh attempt, whether the first, a retry by hand or an automatic reopen. It clears the
// outcome of the previous attempt, shows the connecting panel and looks the stream up; the answer
// leads to sign-in, the plan limit, an error or openResolved.
void PlayerScreenState::_resolveAndStartStream(bool isManual) {
    if (!isShown())
        return;
    _reopenTimer->stop();
    // Has to run before the new stream reports its own position, which starts near 0: it notes the
    // place reached and allows the resume seek to run once more.
    keepPositionForReopen();
    // Each attempt gets its own number, which the callback keeps. If attempt 1 is still waiting
    // when attempt 2 starts, its answer finds 1 against 2 and is dropped.
    const int generation = ++_generation;
    if (isManual)
        _retryCount = 0;
    _isConnecting = true;
    _needsLogin = false;
    _planLimitReached = false;
    _planLimitMessage.reset();
    _errorMessage.reset();
    Q_EMIT stateChanged();

    _resolution->start(lookUp(&services().api(), m_streamUrl),
                       [this, generation](std::optional<StreamResolution> result) {
                           if (generation != _generation)
                               return PageLoad::Idle;
                           _isConnecting = false;
                           // lookUp gives no result at all when there is no saved token, so this
                           // case means signing in, not a failed lookup.
                           if (!result) {
                               _needsLogin = true;
                           } else if (result->planLimitReached) {
                               _planLimitReached = true;
                               _planLimitMessage = result->message;
                           } else if (result->streamUrlText().isEmpty()) {
                               // A message from the service is mapped to a known text like any
                               // player error; the fixed one covers an answer with neither address
                               // nor message.
                               _errorMessage = result->message
                                                   ? _formatUserFriendlyError(*result->message)
                                                   : QStringLiteral("No se pudo resolver el token de streaming de KAVRO.");
                           } else {
                               _resolvedUrl = result->streamUrl;
                               // Runs detached, with the connecting panel already gone: the
                               // picture is in place while the player opens, and a failure there
                               // raises the card on its own.
                               detach(openResolved(QPointer<PlayerScreenState>(this), generation, *result->streamUrl),
                                      QStringLiteral("reproductor"));
                           }
                           Q_EMIT stateChanged();
                           return PageLoad::Loaded;
                       });
}

// Works only on its arguments and never touches the page, which may close during either wait. The
// reference is taken by value because the coroutine outlives the call that passed it.
QCoro::Task<std::optional<StreamResolution>> PlayerScreenState::lookUp(ApiService* api, QString reference) {
    auto tokenTask = api->getSavedToken();
    const std::optional<QString> token = co_await tokenTask;
    // A missing token and an empty one are treated alike, and the stream service is not called for
    // either.
    if (!token || token->isEmpty())
        co_return std::nullopt;
    auto resolveTask = api->resolveStream(reference);
    StreamResolution resolution = co_await resolveTask;
    co_return resolution;
}

// Opens a resolved address in the player. The buffering properties are applied and awaited first,
// so that they are in force when the stream opens.
QCoro::Task<void> PlayerScreenState::openResolved(QPointer<PlayerScreenState> self, int generation, QString url) {
    // Asked again after each wait, since by then the page may be deleted, closed or on a newer
    // attempt. In all three cases the rest of this one must not touch it.
    const auto current = [&] { return self && self->isShown() && self->_generation == generation; };
    auto configure = self->_configureBuffering();
    co_await configure;
    if (!current())
        co_return;
    const HttpHeaders headers{{QStringLiteral("User-Agent"), streamUserAgent()}};
    // Previews come from this address too, never from a resolution of their own.
    self->_previewer->setSource(url, headers);
    auto openTask = self->player()->open(url, headers);
    const MpvResult opened = co_await openTask;
    if (!current())
        co_return;
    if (!opened.ok) {
        // A failed open goes straight to the error card; retries are only decided for errors that
        // arrive through onPlayerError.
        self->raiseError(_formatUserFriendlyError(opened.error));
        co_return;
    }
    // Starts the delay only if playback is already reported; otherwise the playing event does it.
    self->_resetHideControlsTimer();
}

// Sets the properties one at a time, each awaited before the next. The first refusal is printed
// and ends the run, but it is not fatal: openResolved goes on to open the stream with what was
// set.
QCoro::Task<void> PlayerScreenState::_configureBuffering() {
    QPointer<MpvPlayer> p = player();
    for (const auto& [name, value] : bufferingProperties()) {
        // The player belongs to the page and may be deleted during a wait, so the guarded pointer
        // is checked before every property.
        if (!p)
            co_return;
        auto task = p->setMpvProperty(name, value);
        const MpvResult result = co_await task;
        if (!result.ok) {
            printLine(QStringLiteral("Configuración de buffering mpv: ") + result.error);
            co_return;
        }
    }
}

void PlayerScreenState::signIn() { detach(signInThenResolve(QPointer<PlayerScreenState>(this)), QStringLiteral("reproductor")); }

QCoro::Task<void> PlayerScreenState::signInThenResolve(QPointer<PlayerScreenState> self) {
    auto push = Navigator::instance()->push(Navigator::Page::Login, self->withServices());
    const QVariant user = co_await push;
    // An invalid value means the login page was left without a user; the sign-in panel then stays
    // as it is.
    if (!self || !self->isShown() || !user.isValid())
        co_return;
    self->_resolveAndStartStream(false);
}

void PlayerScreenState::showPlans() {
    Navigator::instance()->pushPage(Navigator::Page::Plans, withServices({{QStringLiteral("embedded"), false}}));
}

void PlayerScreenState::_toggleControls() {
    _controlsVisible = !_controlsVisible;
    // Hiding leaves a running timer alone: when it fires, hideControlsDue finds the controls
    // hidden and returns.
    if (_controlsVisible)
        _resetHideControlsTimer();
    Q_EMIT stateChanged();
}

// Takes the page down in a fixed order. Progress is saved while position and duration still hold
// the viewer's place. The subscriptions are cut before the player is disposed, so events from its
// shutdown cannot change the page. The progress timer must be stopped here, because its handler
// tests only _isPlaying and would go on saving.
void PlayerScreenState::onClosed() {
    // 1. The window frame comes back first.
    WindowFrameController::instance()->setFullScreen(false);
    // 2.
    _saveCurrentProgress();
    // 3. The focus node is the view's and goes with it.
    _progressTimer->stop();
    _feedbackTimer->stop();
    _pipControlsTimer->stop();
    _hideControlsTimer->stop();
    // A waiting reopen would otherwise fire after the close; reopenDue also checks that the page
    // is shown.
    _reopenTimer->stop();
    _resumeToastTimer->stop();
    // 4.
    for (auto& subscription : _subscriptions)
        disconnect(subscription);
    // 5. Not awaited.
    if (_isFullscreen && m_surface)
        m_surface->exitNativeFullScreen();
    // 6. The mode listener goes; the host leaves PiP, not awaited.
    tearDownPip();
    // 7.
    if (_player)
        _player->dispose();
    // The previewer is stopped separately, outside the check above, because it exists from the
    // constructor on, even when no player was created.
    _previewer->stop();
    // 8. System overlays: nothing to restore on a desktop.
    if (MprisService* mpris = MprisService::instance())
        mpris->clearSession(findChild<PlayerMediaSession*>(QString(), Qt::FindDirectChildrenOnly));
}

}  // namespace kavro
