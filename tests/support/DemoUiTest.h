#pragma once

// What every real-window test against the demo service does around its test functions.

#include <QString>
#include <QTest>

#include <memory>

class DevServerProcess;
class ScreenFixture;
class UiHarness;

namespace DemoUiTest {

// initTestCase: frames without title bar, the players' silent output, the service started and
// the client pointed at it. Empty when all went well, else why not.
QString start(DevServerProcess& server);

// cleanup: every page popped and `pageName` gone, then the harness, the service's faults and the
// fixture, in that order, so that no page outlives its services.
void finish(std::unique_ptr<UiHarness>& h, std::unique_ptr<ScreenFixture>& f, DevServerProcess& server,
            const QString& pageName);

// The player page's video shows moving pictures: a first frame, then five more, each within
// `timeoutMs`. Empty when it does, else what the page, its player and the service were doing.
QString framesRise(UiHarness& h, const DevServerProcess& server, int timeoutMs = 30000);
#define VERIFY_FRAMES_RISE(harness, server)                                    \
    do {                                                                       \
        const QString framesFailure = DemoUiTest::framesRise(harness, server); \
        QVERIFY2(framesFailure.isEmpty(), qPrintable(framesFailure));          \
    } while (false)

}  // namespace DemoUiTest
