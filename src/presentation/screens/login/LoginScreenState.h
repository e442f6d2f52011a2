#pragma once

#include "data/models/UserProfile.h"
#include "data/services/ApiResults.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/Polling.h"
#include "presentation/kit/ScreenState.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace kavro {

// Where the login page puts things for a width: one value the view binds to.
struct LoginLayout {
    Q_GADGET
    QML_VALUE_TYPE(loginLayout)
    Q_PROPERTY(bool split MEMBER split CONSTANT)
    Q_PROPERTY(qreal marginH MEMBER marginH CONSTANT)
    Q_PROPERTY(qreal marginV MEMBER marginV CONSTANT)
    Q_PROPERTY(qreal contentWidth MEMBER contentWidth CONSTANT)
    Q_PROPERTY(qreal leftWidth MEMBER leftWidth CONSTANT)
    Q_PROPERTY(qreal gap MEMBER gap CONSTANT)
    Q_PROPERTY(qreal stageWidth MEMBER stageWidth CONSTANT)
    Q_PROPERTY(qreal stagePaddingH MEMBER stagePaddingH CONSTANT)
    Q_PROPERTY(qreal stagePaddingV MEMBER stagePaddingV CONSTANT)
    Q_PROPERTY(bool codeButtonsInRow MEMBER codeButtonsInRow CONSTANT)
public:
    bool split = false;         // two columns (5 : 6) from 900 wide, else one centred column
    qreal marginH = 16;         // outer margins: 32 × 24 from 650 wide, else 16
    qreal marginV = 16;
    qreal contentWidth = 0;     // the page less its margins, at most 1100
    qreal leftWidth = 0;        // split: the text column
    qreal gap = 0;              // split: between the columns
    qreal stageWidth = 0;       // the method stage
    qreal stagePaddingH = 36;   // inside the stage: 20 × 24 below 650 wide, else 36
    qreal stagePaddingV = 36;
    bool codeButtonsInRow = true;  // "Copiar Código" and "Nuevo Código" side by side
    bool operator==(const LoginLayout&) const = default;
};

// State of the login page: a QR session and a TV code are both requested at opening and polled
// for the page's whole life, whichever method is shown; a pasted token is checked on demand.
// The first sign-in that succeeds wins; the page shows the welcome for a second and closes with
// the user.
class LoginScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY layoutChanged)
    Q_PROPERTY(kavro::LoginLayout layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(int selectedMethod READ selectedMethod NOTIFY selectedMethodChanged)
    Q_PROPERTY(QStringList guidanceSteps READ guidanceSteps NOTIFY selectedMethodChanged)
    Q_PROPERTY(bool isLoadingQr READ isLoadingQr NOTIFY qrChanged)
    Q_PROPERTY(QString qrLink READ qrLink NOTIFY qrChanged)
    Q_PROPERTY(QString qrText READ qrText NOTIFY qrChanged)
    Q_PROPERTY(bool isLoadingCode READ isLoadingCode NOTIFY codeChanged)
    Q_PROPERTY(QString activationCode READ activationCode NOTIFY codeChanged)
    Q_PROPERTY(QStringList codeCharacters READ codeCharacters NOTIFY codeChanged)
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY expiryChanged)
    Q_PROPERTY(QString tokenText READ tokenText WRITE setTokenText NOTIFY tokenTextChanged)
    Q_PROPERTY(bool isValidatingToken READ isValidatingToken NOTIFY tokenCheckChanged)
    Q_PROPERTY(QString tokenError READ tokenError NOTIFY tokenErrorChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY authenticatedChanged)
    Q_PROPERTY(QString welcomeText READ welcomeText NOTIFY authenticatedChanged)
    Q_PROPERTY(QString activationWebAddress READ activationWebAddress CONSTANT)
    Q_PROPERTY(QString accountHint READ accountHint CONSTANT)
public:
    enum Method { Qr = 0, TvCode = 1, Token = 2 };
    Q_ENUM(Method)

    static constexpr std::chrono::milliseconds kQrPollInterval{2000};
    static constexpr std::chrono::milliseconds kCodePollInterval{2500};
    static constexpr std::chrono::seconds kDefaultCodeLifetime{900};
    static constexpr std::chrono::milliseconds kSuccessDelay{1000};

    explicit LoginScreenState(QObject* parent = nullptr);

    qreal pageWidth() const { return m_pageWidth; }
    void setPageWidth(qreal width);
    LoginLayout layout() const { return m_layout; }

    int selectedMethod() const { return _selectedMethod; }
    QStringList guidanceSteps() const { return guidanceFor(_selectedMethod); }
    bool isLoadingQr() const { return _qrLoad->isLoading() || _qrLoad->status() == PageLoad::Idle; }
    QString qrLink() const { return _qrLink.value_or(QString()); }
    QString qrText() const;
    std::optional<QString> qrSessionId() const { return _qrSessionId; }
    bool isLoadingCode() const { return _codeLoad->isLoading() || _codeLoad->status() == PageLoad::Idle; }
    QString activationCode() const { return _activationCode.value_or(QString()); }
    QStringList codeCharacters() const { return codeCharactersFor(_activationCode.value_or(QStringLiteral("KVR-0000"))); }
    QString expiryText() const;
    QString tokenText() const { return _tokenText; }
    void setTokenText(const QString& text);
    bool isValidatingToken() const { return _tokenCheck->isLoading(); }
    QString tokenError() const { return _tokenError.value_or(QString()); }
    bool isAuthenticated() const { return _isAuthenticated; }
    std::optional<UserProfile> authenticatedUser() const { return _authenticatedUser; }
    QString welcomeText() const;
    QString activationWebAddress() const;
    QString accountHint() const;

    Poller* qrPoll() const { return _qrPoll; }
    Poller* codePoll() const { return _codePoll; }
    Countdown* countdown() const { return _countdown; }

    Q_INVOKABLE void selectMethod(int method);
    // "Nuevo Código"; also run at opening and when the code runs out.
    Q_INVOKABLE void fetchActivationCode();
    Q_INVOKABLE void copyActivationCode();
    Q_INVOKABLE void copyQrLink();
    Q_INVOKABLE void pasteFromClipboard();
    // "Iniciar Sesión" and Enter in the token field.
    Q_INVOKABLE void loginWithDirectToken();
    Q_INVOKABLE void goBack();

    // Rules and texts, pure so they can be tested.
    static LoginLayout layoutFor(qreal pageWidth);
    static QString formatTimer(int seconds);
    // "KVR-AB12" → K, V, R, —, A, B, 1, 2: one entry per box, "—" between the groups.
    static QStringList codeCharactersFor(const QString& code);
    static QStringList guidanceFor(int method);
    // The code's life from a generate answer's "expires_in": whole seconds, 900 when absent or
    // not a positive number.
    static std::chrono::seconds codeLifetime(const boost::json::object& answer);
    // A QR session's life, when the answer gives one.
    static std::optional<std::chrono::seconds> qrLifetime(const boost::json::object& answer);

    // The steps of the page, awaitable for tests.
    QCoro::Task<void> _fetchTelegramQr();
    QCoro::Task<void> _fetchActivationCode();
    QCoro::Task<void> _loginWithDirectToken();

Q_SIGNALS:
    void layoutChanged();
    void selectedMethodChanged();
    void qrChanged();
    void codeChanged();
    void expiryChanged();
    void tokenTextChanged();
    void tokenCheckChanged();
    void tokenErrorChanged();
    void authenticatedChanged();

protected:
    void onStart() override;
    void onClosed() override;

private:
    void _startTelegramQrPolling();
    void _startCodePolling();
    void _onAuthSuccess(const UserProfile& user);
    void setTokenError(std::optional<QString> error);
    // Keeps polling while the answer is empty; signs in with a user.
    bool handleCheck(const std::optional<UserProfile>& user);

    qreal m_pageWidth = 0;
    LoginLayout m_layout = layoutFor(0);

    int _selectedMethod = Qr;
    QString _tokenText;
    std::optional<QString> _qrSessionId;
    std::optional<QString> _qrLink;
    std::optional<QString> _activationCode;
    bool _isAuthenticated = false;
    std::optional<UserProfile> _authenticatedUser;
    std::optional<QString> _tokenError;

    // Shared by every check of this page: one sign-in at most, none after the page closed.
    SignInOnce _signIn;
    PageLoad* _qrLoad;
    PageLoad* _codeLoad;
    PageLoad* _tokenCheck;
    Poller* _qrPoll;
    Poller* _codePoll;
    Countdown* _countdown;
    QTimer* _successTimer;
};

}  // namespace kavro
