/*
 * Runs the login page's three ways in, namely a QR session, a TV code and a pasted token, and
 * closes the page with the user who signs in. Opening the page requests a session and a code side
 * by side. Each answer is stored first and then starts its poller. Poll answers and the token
 * check all end in _onAuthSuccess, which takes the first user, stops the timers and leaves the
 * welcome up until _successTimer closes the page. _isAuthenticated and _signIn are shared by the
 * three ways, so requests that finish late must respect them. The static functions at the end
 * compute texts, lifetimes and layout from their arguments alone.
 */
#include "LoginScreenState.h"

#include "core/constants/ApiConstants.h"
#include "data/models/JsonText.h"
#include "data/services/ApiService.h"
#include "platform/Clipboard.h"
#include "presentation/kit/DetachedTask.h"

#include <algorithm>

namespace kavro {

namespace {
// Longer lives than this are taken as a day: the deadline must stay representable.
constexpr qint64 kLongestLifetimeSeconds = 24 * 3600;

// Absent, non-numeric, zero and negative values all give nullopt, so callers choose their own
// fallback in one place. A value of 90000 comes back as 86400.
std::optional<qint64> positiveSeconds(const boost::json::object& answer, std::string_view key) {
    const boost::json::value* value = jsontext::find(answer, key);
    if (!value || !value->is_number())
        return std::nullopt;
    const qint64 seconds = jsontext::truncatedNumber(*value);
    if (seconds <= 0)
        return std::nullopt;
    return std::min(seconds, kLongestLifetimeSeconds);
}

// An empty string counts as missing, just like an absent key or another JSON type, so a returned
// value always has content.
std::optional<QString> nonEmptyText(const boost::json::object& answer, std::string_view key) {
    const boost::json::value* value = jsontext::find(answer, key);
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return jsontext::toQString(value->get_string());
}
}  // namespace

LoginScreenState::LoginScreenState(QObject* parent)
    : ScreenState(parent),
      _qrLoad(new PageLoad(this, QStringLiteral("sesión QR"))),
      _codeLoad(new PageLoad(this, QStringLiteral("código TV"))),
      _tokenCheck(new PageLoad(this, QStringLiteral("token"))),
      _qrPoll(new Poller(this, kQrPollInterval, QStringLiteral("sesión QR"))),
      _codePoll(new Poller(this, kCodePollInterval, QStringLiteral("código TV"))),
      _countdown(new Countdown(this)),
      _successTimer(new QTimer(this)) {
    // The load callbacks store the link and the code without emitting anything; the status change
    // that follows is what makes the view read them again.
    connect(_qrLoad, &PageLoad::statusChanged, this, &LoginScreenState::qrChanged);
    connect(_codeLoad, &PageLoad::statusChanged, this, &LoginScreenState::codeChanged);
    // expiryText depends on whether a code exists as well as on the countdown, so the code's load
    // refreshes it too.
    connect(_codeLoad, &PageLoad::statusChanged, this, &LoginScreenState::expiryChanged);
    connect(_tokenCheck, &PageLoad::statusChanged, this, &LoginScreenState::tokenCheckChanged);
    connect(_countdown, &Countdown::remainingChanged, this, &LoginScreenState::expiryChanged);
    // The code is replaced when it runs out: 00:01 is the last value shown.
    connect(_countdown, &Countdown::finished, this, &LoginScreenState::fetchActivationCode);
    // A QR session the service let expire is renewed.
    connect(_qrPoll, &Poller::expired, this, [this] { detach(_fetchTelegramQr(), QStringLiteral("sesión QR")); });
    _successTimer->setSingleShot(true);
    _successTimer->setInterval(kSuccessDelay);
    connect(_successTimer, &QTimer::timeout, this, [this] {
        if (_authenticatedUser)
            close(QVariant::fromValue(*_authenticatedUser));
    });
    keyActions()->add(QStringLiteral("volver"), {QKeySequence(Qt::Key_Escape)}, [this] { goBack(); });
}

// Only a changed layout is announced. Going from 1300 to 1400 wide emits nothing, because the
// content is already at its 1100 limit and the margins are the same.
void LoginScreenState::setPageWidth(qreal width) {
    if (qFuzzyCompare(m_pageWidth, width))
        return;
    m_pageWidth = width;
    const LoginLayout next = layoutFor(width);
    if (next == m_layout)
        return;
    m_layout = next;
    Q_EMIT layoutChanged();
}

// Both requests are detached, so neither waits for the other and a failed one leaves the other
// method usable.
void LoginScreenState::onStart() {
    detach(_fetchTelegramQr(), QStringLiteral("sesión QR"));
    detach(_fetchActivationCode(), QStringLiteral("código TV"));
}

void LoginScreenState::onClosed() {
    // A check still out when the page goes may not sign in behind the user's back.
    _signIn.close();
}

// ---- QR session ----

QCoro::Task<void> LoginScreenState::_fetchTelegramQr() {
    // The old session must not be polled while its replacement is being requested.
    _qrPoll->stop();
    return _qrLoad->load(services().api().generateTelegramQrSession(),
                         [this](std::optional<boost::json::object> answer) {
                             const std::optional<QString> id = answer ? nonEmptyText(*answer, "session_id") : std::nullopt;
                             const std::optional<QString> link = answer ? nonEmptyText(*answer, "qr_link") : std::nullopt;
                             // No answer, a missing id and a missing link are handled alike: a
                             // link without its id could be scanned but never polled, so both are
                             // dropped together.
                             if (!id || !link) {
                                 // The bot's link is shown, never a session that may be dead; nothing to poll.
                                 _qrSessionId.reset();
                                 _qrLink.reset();
                                 return PageLoad::Failed;
                             }
                             // The id has to be stored before polling starts, because each poll
                             // dereferences _qrSessionId.
                             _qrSessionId = id;
                             _qrLink = link;
                             const std::optional<std::chrono::seconds> life = qrLifetime(*answer);
                             // The session's life counts from the moment the answer is handled.
                             // Without a usable "expires_in" the deadline never passes, and
                             // polling goes on until something else stops it.
                             _qrPoll->setDeadline(life ? QDeadlineTimer(*life) : QDeadlineTimer(QDeadlineTimer::Forever));
                             _startTelegramQrPolling();
                             return PageLoad::Loaded;
                         });
}

void LoginScreenState::_startTelegramQrPolling() {
    // Another method may have signed in while the session was being requested; its answer must not
    // start a poll again after _onAuthSuccess stopped them.
    if (_isAuthenticated)
        return;
    _qrPoll->start([this] { return services().api().checkTelegramQrSession(*_qrSessionId, _signIn); },
                   [this](std::optional<UserProfile> user) { return handleCheck(user); });
}

// Falls back to the bot's address while there is no session link, so the QR image has something to
// encode before the first answer and after a failure.
QString LoginScreenState::qrText() const { return _qrLink.value_or(ApiConstants::botUrl()); }

// ---- TV code ----

void LoginScreenState::fetchActivationCode() {
    // Covers both the button and the countdown's end: a request already out is not doubled, and a
    // signed-in page asks for no more codes.
    if (_codeLoad->isLoading() || _isAuthenticated)
        return;
    detach(_fetchActivationCode(), QStringLiteral("código TV"));
}

// Polling and countdown stop before the request goes out, so the old code can neither sign in nor
// run out while its successor is on the way. _activationCode is left alone, which keeps the old
// code on view during the load.
QCoro::Task<void> LoginScreenState::_fetchActivationCode() {
    setTokenError(std::nullopt);
    _codePoll->stop();
    _countdown->stop();
    return _codeLoad->load(services().api().generateActivationCode(),
                           [this](std::optional<boost::json::object> answer) {
                               const std::optional<QString> code = answer ? nonEmptyText(*answer, "code") : std::nullopt;
                               if (!code)
                                   return PageLoad::Failed;  // the previous code stays, nothing runs
                               // Stored ahead of _startCodePolling, whose request dereferences it.
                               // With "expires_in" at 600 the countdown runs ten minutes; without
                               // it, fifteen.
                               _activationCode = code;
                               _countdown->start(codeLifetime(*answer));
                               _startCodePolling();
                               return PageLoad::Loaded;
                           });
}

void LoginScreenState::_startCodePolling() {
    // As with the QR session, a code that arrives after a sign-in is not polled.
    if (_isAuthenticated)
        return;
    _codePoll->start([this] { return services().api().checkActivationCode(*_activationCode, _signIn); },
                     [this](std::optional<UserProfile> user) { return handleCheck(user); });
}

QString LoginScreenState::expiryText() const {
    // Before the first code the full default life is shown: 900 seconds read "15:00".
    if (!_activationCode)
        return formatTimer(int(kDefaultCodeLifetime.count()));
    // While a new code is fetched the last value stays: "00:00" is never shown.
    return formatTimer(std::max(1, _countdown->remainingSeconds()));
}

// ---- Direct token ----

void LoginScreenState::setTokenText(const QString& text) {
    // Equal text emits nothing, which ends the round trip when a bound field writes back the value
    // it was just given.
    if (_tokenText == text)
        return;
    _tokenText = text;
    Q_EMIT tokenTextChanged();
}

void LoginScreenState::loginWithDirectToken() {
    // One check at a time: Enter pressed again while one runs starts nothing.
    if (_tokenCheck->isLoading() || _isAuthenticated)
        return;
    detach(_loginWithDirectToken(), QStringLiteral("token"));
}

// The trimmed token is a local of the coroutine, so editing the field during the check does not
// alter the token being checked.
QCoro::Task<void> LoginScreenState::_loginWithDirectToken() {
    const QString token = _tokenText.trimmed();
    // A field holding only spaces ends here too, with an error and no request.
    if (token.isEmpty()) {
        setTokenError(QStringLiteral("Ingresa un token de acceso válido"));
        co_return;
    }
    setTokenError(std::nullopt);
    auto check = _tokenCheck->load(services().api().validateToken(token, _signIn),
                                   [this](std::optional<UserProfile> user) {
                                       // Without this return, a late empty answer would put a
                                       // token error on a page already showing the welcome.
                                       if (_isAuthenticated)
                                           return;  // another method signed in meanwhile
                                       if (user)
                                           _onAuthSuccess(*user);
                                       else
                                           setTokenError(QStringLiteral("Token inválido o inactivo. Verifica el token en ") +
                                                         ApiConstants::botHandle());
                                   });
    co_await check;
}

void LoginScreenState::pasteFromClipboard() {
    const QString pasted = Clipboard::text().trimmed();
    // A blank clipboard leaves the text already typed in place.
    if (!pasted.isEmpty())
        setTokenText(pasted);
}

void LoginScreenState::copyActivationCode() {
    // Until a code arrives the boxes show a placeholder; this check keeps the placeholder off the
    // clipboard.
    if (_activationCode)
        Clipboard::setText(*_activationCode);
}

void LoginScreenState::copyQrLink() {
    // Copies only a real session link, not the bot address that qrText falls back to.
    if (_qrLink)
        Clipboard::setText(*_qrLink);
}

// Passing nullopt clears the error, which the view reads as an empty string. Repeating the current
// error emits nothing.
void LoginScreenState::setTokenError(std::optional<QString> error) {
    if (_tokenError == error)
        return;
    _tokenError = std::move(error);
    Q_EMIT tokenErrorChanged();
}

// ---- Signing in ----

bool LoginScreenState::handleCheck(const std::optional<UserProfile>& user) {
    if (!user)
        return true;
    _onAuthSuccess(*user);
    // False ends the polling, even when _onAuthSuccess ignored the user because another sign-in
    // came first.
    return false;
}

// Pollers and the token check all arrive here. A second user, or one that comes when the page is
// not shown, is dropped before any state changes.
void LoginScreenState::_onAuthSuccess(const UserProfile& user) {
    if (_isAuthenticated || !isShown())
        return;
    _qrPoll->stop();
    _codePoll->stop();
    _countdown->stop();
    // Flag and user are both set before the signal, since its listeners read welcomeText, which
    // takes the name from _authenticatedUser.
    _isAuthenticated = true;
    _authenticatedUser = user;
    Q_EMIT authenticatedChanged();
    _successTimer->start();
}

QString LoginScreenState::welcomeText() const {
    const QString name = _authenticatedUser ? _authenticatedUser->firstName : QStringLiteral("Usuario");
    return QStringLiteral("Bienvenido a KAVRO, ") + name + u'.';
}

// ---- Methods and texts ----

void LoginScreenState::selectMethod(int method) {
    // The argument is a plain int from the view. The range test relies on Qr being the first
    // enumerator and Token the last, with no gaps between them.
    if (method < Qr || method > Token)
        return;
    // Cleared before the comparison, so choosing the current method again also removes an old
    // token error.
    setTokenError(std::nullopt);
    if (_selectedMethod == method)
        return;
    _selectedMethod = method;
    Q_EMIT selectedMethodChanged();
}

// Closes without a user, unlike the close from _successTimer.
void LoginScreenState::goBack() { close(); }

QString LoginScreenState::activationWebAddress() const { return ApiConstants::activationWebAddress(); }

QString LoginScreenState::accountHint() const {
    return QStringLiteral("¿Necesitas una cuenta? Créala en ") + ApiConstants::botHandle();
}

QStringList LoginScreenState::guidanceFor(int method) {
    const QString bot = ApiConstants::botHandle();
    switch (method) {
    case Qr:
        return {QStringLiteral("Abre la app de Telegram en tu teléfono o tablet."),
                QStringLiteral("Ve a Ajustes > Dispositivos > Vincular dispositivo."),
                QStringLiteral("Apunta la cámara de tu teléfono hacia el código QR.")};
    case TvCode:
        return {QStringLiteral("En tu teléfono, tablet o PC entra a ") + ApiConstants::activationWebAddress() +
                    QStringLiteral(" o envía /activar a ") + bot + u'.',
                QStringLiteral("Introduce el código mostrado en esta pantalla."),
                QStringLiteral("¡Listo! La sesión se iniciará de forma automática en este televisor o equipo.")};
    // Serves Token and also any number outside the enum, so the list is never empty.
    default:
        return {QStringLiteral("Genera o copia tu token de acceso desde ") + bot + u'.',
                QStringLiteral("Pega el token en el campo a la derecha."),
                QStringLiteral("Pulsa \"Iniciar Sesión\" para autorizar este dispositivo.")};
    }
}

// Negative input reads "00:00" and 905 reads "15:05". Two digits are a minimum, not a limit: the
// longest lifetime, 86400 seconds, reads "1440:00".
QString LoginScreenState::formatTimer(int seconds) {
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QStringList LoginScreenState::codeCharactersFor(const QString& code) {
    QStringList boxes;
    for (const QChar c : code)
        boxes << (c == u'-' ? QStringLiteral("—") : QString(c));
    return boxes;
}

std::chrono::seconds LoginScreenState::codeLifetime(const boost::json::object& answer) {
    const std::optional<qint64> seconds = positiveSeconds(answer, "expires_in");
    return seconds ? std::chrono::seconds(*seconds) : kDefaultCodeLifetime;
}

std::optional<std::chrono::seconds> LoginScreenState::qrLifetime(const boost::json::object& answer) {
    const std::optional<qint64> seconds = positiveSeconds(answer, "expires_in");
    if (!seconds)
        return std::nullopt;
    // No default here, unlike codeLifetime: the caller turns a missing life into a deadline that
    // never passes.
    return std::chrono::seconds(*seconds);
}

// Worked example for 1000 wide: margins of 32 leave 936 of content; less the gap of 56, 880 is
// shared as 400 for the text and 480 for the stage. The stage keeps 408 inside its padding, so the
// buttons fit in a row.
LoginLayout LoginScreenState::layoutFor(qreal pageWidth) {
    LoginLayout l;
    const bool roomy = pageWidth >= 650;
    l.marginH = roomy ? 32 : 16;
    l.marginV = roomy ? 24 : 16;
    // The lower bound matters for the initial width of 0, where the margins alone would make the
    // content negative.
    l.contentWidth = std::clamp<qreal>(pageWidth - 2 * l.marginH, 0, 1100);
    l.split = pageWidth >= 900;
    l.stagePaddingH = roomy ? 36 : 20;
    l.stagePaddingV = roomy ? 36 : 24;
    if (l.split) {
        l.gap = 56;
        l.leftWidth = (l.contentWidth - l.gap) * 5 / 11;
        l.stageWidth = l.contentWidth - l.gap - l.leftWidth;
    } else {
        l.stageWidth = l.contentWidth;
    }
    // Measured inside the padding. In one column a page 332 wide leaves exactly 260 and keeps the
    // row; at 331 the buttons stack.
    l.codeButtonsInRow = l.stageWidth - 2 * l.stagePaddingH >= 260;
    return l;
}

}  // namespace kavro
