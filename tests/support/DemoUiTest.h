#pragma once

// What every real-window test against the demo service does around its test functions.

#include <QString>
#include <QTest>
#include <QVariantMap>

#include <memory>

#include "DevServerProcess.h"

class ScreenFixture;
class UiHarness;
namespace kavro {
class PlayerScreenState;
}

namespace DemoUiTest {

// initTestCase: frames without title bar, the players' silent output, the service started and
// the client pointed at it. Empty when all went well, else why not.
QString start(DevServerProcess& server);

// cleanup: every page popped and `pageName` gone, then the harness, the service's faults and the
// fixture, in that order, so that no page outlives its services.
void finish(std::unique_ptr<UiHarness>& h, std::unique_ptr<ScreenFixture>& f, DevServerProcess& server,
            const QString& pageName);

// The fixture's client holds the demo user's token; true when stored.
bool signIn(ScreenFixture& f, const DevServerProcess& server, DevServerProcess::DemoUser user);

// Pushes the player page with `properties` (the app loaded first if need be) and returns the
// state of the page that then shows, a new one; null when none does.
kavro::PlayerScreenState* pushPlayer(UiHarness& h, const QVariantMap& properties);

// Approves a pending sign-in on the service's /dev page as a person would in a browser: `kind`
// "qr" or "code", `id` the QR session or the TV code, `user` the demo account ("regular", "vip",
// "limited"). True when the page took it.
bool approveSignIn(const DevServerProcess& server, const QString& kind, const QString& id,
                   const QString& user = QStringLiteral("regular"));

// The player page's video shows moving pictures: a first frame, then five more, each within
// `timeoutMs`. Empty when it does, else what the page, its player and the service were doing.
QString framesRise(UiHarness& h, const DevServerProcess& server, int timeoutMs = 30000);
#define VERIFY_FRAMES_RISE(harness, server)                                    \
    do {                                                                       \
        const QString framesFailure = DemoUiTest::framesRise(harness, server); \
        QVERIFY2(framesFailure.isEmpty(), qPrintable(framesFailure));          \
    } while (false)

}  // namespace DemoUiTest
