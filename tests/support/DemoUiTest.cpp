/*
 * Brings a window test up against the demo service, signs it in, opens the player page and takes
 * everything down again. start() comes first, because the client's base URL depends on the port
 * the service reports; finish() undoes the rest after a test. Failures come back as return values,
 * a text, false or null, and nothing here fails the test itself, so callers must check them.
 */
#include "DemoUiTest.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

#include "DevServerProcess.h"
#include "../../devserver/tests/HttpClient.h"
#include "PlayerTestSupport.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/Navigator.h"
#include "core/constants/ApiConstants.h"
#include "platform/player/MpvPlayer.h"
#include "platform/player/VideoSurface.h"
#include "presentation/screens/player/PlayerScreenState.h"

namespace DemoUiTest {

QString start(DevServerProcess& server) {
    qputenv("KAVRO_TEST_RUN", "1");
    kavro::PlayerScreenState::setPlayerOptions({QStringLiteral("null"), true});
    // An empty result means success, so a failure without an error text needs a wording of its
    // own.
    if (!server.start())
        return server.errorString().isEmpty() ? QStringLiteral("the demo service did not start") : server.errorString();
    // Works on a copy of the current settings, so everything but the base URL stays as it was.
    kavro::AppSettings settings = kavro::ApiConstants::settings();
    settings.baseUrl = server.baseUrlString();
    kavro::ApiConstants::setSettings(settings);
    return {};
}

void finish(std::unique_ptr<UiHarness>& h, std::unique_ptr<ScreenFixture>& f, DevServerProcess& server,
            const QString& pageName) {
    // Either pointer may still be null, as when a test stopped before creating it. The page is
    // waited for only if a root was loaded, and after 10 s the teardown goes on regardless.
    if (h) {
        h->popToRoot();
        if (h->root())
            UiHarness::waitFor([&] { return !h->find(pageName); }, 10000);
        h.reset();
    }
    DemoStreams::setFaults(server, {});
    f.reset();
}

bool signIn(ScreenFixture& f, const DevServerProcess& server, DevServerProcess::DemoUser user) {
    // An await() that ends without a value counts as not stored.
    return ScreenFixture::await(f.api().saveToken(server.demoToken(user))).value_or(false);
}

kavro::PlayerScreenState* pushPlayer(UiHarness& h, const QVariantMap& properties) {
    if (!h.root() && !h.loadApp())
        return nullptr;
    // A player page may already be showing; remembering it keeps the wait below from taking the
    // old page for the new one.
    QQuickItem* before = h.findVisible(QStringLiteral("playerScreen"));
    kavro::Navigator::instance()->pushPage(kavro::Navigator::Page::Player, properties);
    QQuickItem* page = nullptr;
    UiHarness::waitFor([&] { return (page = h.findVisible(QStringLiteral("playerScreen"))) && page != before; });
    // The wait may have timed out with `page` null or still the old one, so both conditions are
    // checked again.
    return page && page != before ? page->property("screenState").value<kavro::PlayerScreenState*>() : nullptr;
}

// The form is accepted together with the nonce from the page, so the page is fetched first and the
// value of its nonce field is posted back with the other fields.
bool approveSignIn(const DevServerProcess& server, const QString& kind, const QString& id, const QString& user) {
    HttpClient browser(server.baseUrlString(), {});
    browser.sendApiKey = false;
    const HttpReply page = browser.get(QStringLiteral("/dev"));
    static const QRegularExpression nonceRe(QStringLiteral("name=nonce value=\"([^\"]+)\""));
    const QString nonce = nonceRe.match(QString::fromUtf8(page.body)).captured(1);
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("kind"), kind);
    form.addQueryItem(QStringLiteral("id"), id);
    form.addQueryItem(QStringLiteral("user"), user);
    form.addQueryItem(QStringLiteral("nonce"), nonce);
    const HttpReply r = browser.postRaw(QStringLiteral("/dev/approve"), form.toString(QUrl::FullyEncoded).toUtf8(),
                                        {{"Content-Type", "application/x-www-form-urlencoded"}});
    // A redirect after the post and a directly answered page both count as taken.
    return r.status == 303 || r.status == 200;
}

QString framesRise(UiHarness& h, const DevServerProcess& server, int timeoutMs) {
    auto* surface = qobject_cast<kavro::VideoSurface*>(h.findVisible(QStringLiteral("playerSurface")));
    if (!surface)
        return QStringLiteral("no video surface shows");
    int first = 0;
    // The poll that succeeds leaves its count in `first`. If that is 3, the second wait ends at 9
    // frames, since 9 > 3 + 5, so a single still picture does not pass. Each wait has the full
    // timeout, so both together may take twice `timeoutMs`.
    if (UiHarness::waitFor([&] { return (first = surface->renderedFrameCount()) > 0; }, timeoutMs) &&
        UiHarness::waitFor([&] { return surface->renderedFrameCount() > first + 5; }, timeoutMs))
        return {};
    QString page = QStringLiteral("no page");
    if (QQuickItem* item = h.findVisible(QStringLiteral("playerScreen")))
        if (auto* s = item->property("screenState").value<kavro::PlayerScreenState*>()) {
            kavro::MpvPlayer* p = s->player();
            // arg() fills the lowest marker left, so the error text, passed last, lands in %11. In
            // that place a percent sign within it cannot be mistaken for a marker by a later
            // arg(). A position of -1 means there is no player.
            page = QStringLiteral("panel %1 \"%11\", page playing %2 buffering %3 at %4/%5 ms; player playing %6 buffering "
                                  "%7 at %8 ms, video output ready %9, disposed %10")
                       .arg(int(s->panel()))
                       .arg(s->isPlaying())
                       .arg(s->isBuffering())
                       .arg(s->position())
                       .arg(s->duration())
                       .arg(p && p->isPlaying())
                       .arg(p && p->isBuffering())
                       .arg(p ? p->position() : -1)
                       .arg(p && p->isVideoOutputReady())
                       .arg(p && p->isDisposed())
                       .arg(s->errorText());
        }
    const QStringList log = server.logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The two-string arg() replaces both markers in one pass, so percent signs in the page text or
    // in logged URLs stay untouched. The log is cut to its last 12 lines: 40 lines start at 28,
    // and 5 lines at 0 instead of -7.
    return QStringLiteral("frames %1 (first seen %2), surface %3x%4, window exposed %5; %6; the service's last "
                          "requests:\n%7")
        .arg(surface->renderedFrameCount())
        .arg(first)
        .arg(surface->width())
        .arg(surface->height())
        .arg(h.view().isExposed())
        .arg(page, log.mid(std::max<qsizetype>(0, log.size() - 12)).join(QLatin1Char('\n')));
}

}  // namespace DemoUiTest
