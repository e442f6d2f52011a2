// The picture-in-picture channel and service, and where the window host puts the small window.
#include "TestMain.h"
#include "FakePipHost.h"
#include "ScreenFixture.h"

#include "core/constants/ApiConstants.h"
#include "data/services/PipService.h"
#include "platform/MethodChannel.h"
#include "platform/pip/PipWindowHost.h"

#include <QWindow>

#include <stdexcept>

using namespace kavro;

namespace {

// If await comes back without a value, the answer reads as true, so the checks that expect false
// fail instead of passing by accident.
bool enter(int width, int height) { return ScreenFixture::await(PipService::enterPip(width, height)).value_or(true); }
bool exitPip() { return ScreenFixture::await(PipService::exitPip()).value_or(true); }

// An answer the host end gives at once.
MethodChannel::Handler answering(MethodCallResult result) {
    // The lambda keeps its own copy of the result because the handler runs after this function has
    // returned. It ignores the method name and the argument, so enterPip and exitPip get the same
    // answer.
    return [result](QString, QVariant) { return MethodChannel::answer(result); };
}

}  // namespace

// The tests play the host end themselves, with a bare handler or a FakePipHost, and call
// PipService as the app would. Handlers set by hand are removed before the test ends, since what
// they capture lives on the test's stack and a leftover one would answer a later test.
class PipServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostAnswerReadsAsBoolean_data() {
        QTest::addColumn<bool>("hasHost");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("result");
        // With no handler registered the call still completes, and its answer is false.
        QTest::newRow("no host") << false << false << QVariant() << false;
        QTest::newRow("true") << true << false << QVariant(true) << true;
        QTest::newRow("false") << true << false << QVariant(false) << false;
        QTest::newRow("null answer") << true << false << QVariant() << false;
        // QVariant would convert the string "true" to true, so this row fails if the service
        // converts the answer without looking at its type.
        QTest::newRow("not a boolean") << true << false << QVariant(QStringLiteral("true")) << false;
        // The true in this row is not sent: a failure is built in its place, and the row expects
        // false.
        QTest::newRow("error") << true << true << QVariant(true) << false;
    }
    void hostAnswerReadsAsBoolean() {
        QFETCH(bool, hasHost);
        QFETCH(bool, fails);
        QFETCH(QVariant, answer);
        QFETCH(bool, result);
        const MethodChannel host = PipService::channel(MethodChannel::End::Host);
        // In the row without a host this stays 0 and is still passed to the removal at the end,
        // which must accept it.
        quint64 registration = 0;
        if (hasHost)
            registration = host.setMethodCallHandler(
                answering(fails ? MethodCallResult::failure(QStringLiteral("x")) : MethodCallResult::success(answer)));
        // Both calls are held to the same expectation, as the handler does not look at the method.
        QCOMPARE(enter(1920, 800), result);
        QCOMPARE(exitPip(), result);
        host.removeMethodCallHandler(registration);
    }

    // The lambda holds no co_await or co_return, so it is a plain function that throws before any
    // task exists. The channel has to catch that at the handler call itself and turn the
    // exception's text into the error of an ordinary result.
    void handlerThatThrowsIsAFailure() {
        const MethodChannel host(QStringLiteral("test/throws"), MethodChannel::End::Host);
        const quint64 registration = host.setMethodCallHandler([](QString, QVariant) -> QCoro::Task<MethodCallResult> {
            throw std::runtime_error("roto");
        });
        // This end is made without naming an End, and its call reaches the handler registered at
        // the host end under the same name.
        const MethodChannel app(QStringLiteral("test/throws"));
        const auto result = ScreenFixture::await(app.invokeMethod(QStringLiteral("x")));
        QVERIFY(result.has_value());
        QVERIFY(!result->ok());
        QCOMPARE(*result->error, QStringLiteral("roto"));
        host.removeMethodCallHandler(registration);
    }

    // The host gets the method names and the video's size; the channel is the setting's.
    void callsReachTheHostNamedByTheSetting() {
        FakePipHost host;
        QVERIFY(enter(1920, 800));
        QVERIFY(exitPip());
        QCOMPARE(host.methods(), (QStringList{QStringLiteral("enterPip"), QStringLiteral("exitPip")}));
        const QVariantMap size = host.calls.first().second.toMap();
        QCOMPARE(size.value(QStringLiteral("width")).toInt(), 1920);
        QCOMPARE(size.value(QStringLiteral("height")).toInt(), 800);
        // exitPip carries no argument at all, not an empty map: an invalid QVariant is what the
        // host receives.
        QVERIFY(!host.calls.last().second.isValid());

        // The settings are shared by the whole process. They are put back before the check on
        // entered, because a failing QVERIFY returns at once and would leave the changed channel
        // name to the tests that follow.
        const AppSettings saved = ApiConstants::settings();
        AppSettings other = saved;
        other.pipChannelName = QStringLiteral("org.example/pip");
        ApiConstants::setSettings(other);
        // The fake host was built under the old name, so nobody listens on the new one: the answer
        // is false and the host's call count stays at 2.
        const bool entered = enter(16, 9);
        ApiConstants::setSettings(saved);
        QVERIFY(!entered);
        QCOMPARE(host.calls.size(), 2);
    }

    void listenerGetsOnlyModeChanges_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QList<bool>>("heard");
        QTest::newRow("true") << "onPipModeChanged" << QVariant(true) << QList<bool>{true};
        QTest::newRow("false") << "onPipModeChanged" << QVariant(false) << QList<bool>{false};
        // A mode change without an argument still reaches the listener and is read as having left
        // picture-in-picture.
        QTest::newRow("absent argument") << "onPipModeChanged" << QVariant() << QList<bool>{false};
        // An unknown method is answered without an error, yet the listener hears nothing.
        QTest::newRow("other method") << "onSomethingElse" << QVariant(true) << QList<bool>{};
    }
    void listenerGetsOnlyModeChanges() {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(QList<bool>, heard);
        QList<bool> calls;
        // The listener writes to calls by reference, so it has to be removed before that list goes
        // out of scope.
        const quint64 registration = PipService::setPipModeListener([&calls](bool isPip) { calls << isPip; });
        FakePipHost host;
        QVERIFY(host.tellApp(method, argument).ok());
        QCOMPARE(calls, heard);
        PipService::removePipModeListener(registration);
    }

    // One handler per channel: the newest wins, and an older owner's removal leaves it alone.
    void lastRegistrationWinsAndRemovalIsTheOwners() {
        FakePipHost host;
        QList<QString> heard;
        const quint64 first = PipService::setPipModeListener([&heard](bool) { heard << QStringLiteral("first"); });
        const quint64 second = PipService::setPipModeListener([&heard](bool) { heard << QStringLiteral("second"); });
        QVERIFY(host.tellApp(QStringLiteral("onPipModeChanged"), true).ok());
        // The first listener has already been replaced, so its number no longer matches the
        // current registration and this removal changes nothing. The second listener hears the
        // next message too.
        PipService::removePipModeListener(first);
        QVERIFY(host.tellApp(QStringLiteral("onPipModeChanged"), true).ok());
        QCOMPARE(heard, (QList<QString>{QStringLiteral("second"), QStringLiteral("second")}));
        PipService::removePipModeListener(second);
        // With the current owner gone there is no handler left at the app end, and the host's call
        // comes back as a failure.
        QVERIFY(!host.tellApp(QStringLiteral("onPipModeChanged"), true).ok());
        QCOMPARE(heard.size(), 2);
    }

    // A held call wakes once when released, and the answer decided at the call is the one given.
    void heldCallAnswersOnRelease() {
        FakePipHost host;
        host.holdEnter = true;
        std::optional<bool> answer;
        // The result pointer is a parameter and not a capture: a coroutine copies its parameters
        // into its own frame, while captures stay in the lambda object and would dangle if that
        // went first.
        auto watch = [](std::optional<bool>* out) -> QCoro::Task<void> {
            auto task = PipService::enterPip(16, 9);
            const bool entered = co_await task;
            *out = entered;
        };
        auto watcher = watch(&answer);
        // Waiting until the host holds the call proves that it arrived; the empty answer checked
        // next then means held, not merely unsent.
        QTRY_COMPARE(host.heldCount(), 1);
        QVERIFY(!answer);
        host.release();
        QTRY_VERIFY(answer.has_value());
        QVERIFY(*answer);
        QCOMPARE(host.heldCount(), 0);
        // The watcher is run to its end here, while the answer it points to still exists.
        QVERIFY(ScreenFixture::finish(std::move(watcher)));
    }

    void pipGeometry_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("geometry");
        const QRect hd(0, 0, 1920, 1080);
        // The longer side becomes 400 and the window keeps 16 from the right and bottom edges.
        // Here the height is 400 * 800 / 1920 = 166.7, rounded to 167, x is 1920 - 400 - 16 = 1504
        // and y is 1080 - 167 - 16 = 897.
        QTest::newRow("1920x800 clip") << hd << QSize(1920, 800) << QMargins() << QRect(1504, 897, 400, 167);
        QTest::newRow("16:9") << hd << QSize(16, 9) << QMargins() << QRect(1504, 839, 400, 225);
        QTest::newRow("no size: 16:9") << hd << QSize(0, 0) << QMargins() << QRect(1504, 839, 400, 225);
        // For an upright video the height is the side set to 400, so the width is 400 * 1080 /
        // 1920 = 225 and x is 1920 - 225 - 16 = 1679.
        QTest::newRow("portrait: 400 high") << hd << QSize(1080, 1920) << QMargins() << QRect(1679, 664, 225, 400);
        // The area's own origin counts: x is 1960 + 1880 - 400 - 16 = 3424 and y is 30 + 1050 -
        // 167 - 16 = 897.
        QTest::newRow("panel on the left, second screen")
            << QRect(1960, 30, 1880, 1050) << QSize(1920, 800) << QMargins() << QRect(3424, 897, 400, 167);
        // The right and bottom frame margins, 4 each, move the window further in: 1504 - 4 = 1500
        // and 897 - 4 = 893. The video's own size stays 400 by 167.
        QTest::newRow("frame inside the area")
            << hd << QSize(1920, 800) << QMargins(4, 24, 4, 4) << QRect(1500, 893, 400, 167);
    }
    void pipGeometry() {
        QFETCH(QRect, available);
        QFETCH(QSize, video);
        QFETCH(QMargins, frame);
        QFETCH(QRect, geometry);
        QCOMPARE(PipWindowHost::pipGeometry(available, video, frame), geometry);
    }

    // Without X11 (here: offscreen) there is no host, and entering answers false.
    void noHostWithoutX11() {
        // The rest of the test means something only on this platform, so a run on another one
        // stops here.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QWindow window;
        QVERIFY(!PipWindowHost::install(&window, ApiConstants::pipChannelName(), &window));
        QVERIFY(!enter(1920, 800));
    }
};

KAVRO_TEST_MAIN(PipServiceTest)
#include "tst_pip_service.moc"
