/*
 * Checks the page stack of Navigator and the way a page hands a result back to whoever opened it.
 * push() adds a page and returns a task that completes with the value given to the matching pop(),
 * while pushPage() adds one that nobody waits for. The depth changes at once but the result
 * arrives through the event loop, which is why the tests wait with QTRY_VERIFY after a pop. A root
 * page has to be set first, and it is never popped.
 */
#include "TestMain.h"

#include "app/Navigator.h"

#include <QCoroTask>
#include <QSignalSpy>

using namespace kavro;

class NavigatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pushCompletesWithThePopResult_data() {
        QTest::addColumn<QVariant>("result");
        QTest::newRow("with a result") << QVariant(QStringLiteral("perfil-2"));
        // Closing without a result still completes the push, with an invalid QVariant.
        QTest::newRow("closed without one") << QVariant();
    }

    void pushCompletesWithThePopResult() {
        QFETCH(QVariant, result);
        Navigator nav(nullptr);
        nav.setRootPage(QUrl("qrc:/root.qml"));
        // The optional separates "not resumed yet" from "resumed with an invalid QVariant", which
        // a plain QVariant could not do.
        std::optional<QVariant> got;
        auto flow = [&]() -> QCoro::Task<void> { got = co_await nav.push(QUrl("qrc:/a.qml")); };
        // A QCoro task starts running when it is called, so the page is already pushed on return
        // and the depth is 2 before any event is handled.
        auto task = flow();
        QCOMPARE(nav.depth(), 2);
        QVERIFY(!got);
        QVERIFY(nav.pop(result));
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, result);
        QCOMPARE(nav.depth(), 1);
    }

    void nestedPagesEachGetTheirOwnResult() {
        Navigator nav(nullptr);
        nav.setRootPage(QUrl("qrc:/root.qml"));
        QVariant outer, inner;
        bool outerDone = false, innerDone = false;
        // The closures must outlive their coroutines.
        auto openA = [&]() -> QCoro::Task<void> { outer = co_await nav.push(QUrl("qrc:/a.qml")); outerDone = true; };
        auto openB = [&]() -> QCoro::Task<void> { inner = co_await nav.push(QUrl("qrc:/b.qml")); innerDone = true; };
        auto a = openA();
        auto b = openB();
        // pop() closes the top page, which is b. Only its push may complete; the one for a keeps
        // waiting for the second pop.
        nav.pop(QStringLiteral("de b"));
        QTRY_VERIFY(innerDone);
        QVERIFY(!outerDone);
        nav.pop(QStringLiteral("de a"));
        QTRY_VERIFY(outerDone);
        QCOMPARE(inner.toString(), QStringLiteral("de b"));
        QCOMPARE(outer.toString(), QStringLiteral("de a"));
    }

    // Two pops before the event loop runs: each push hears its own close once, whether someone
    // awaits it or, as with pushPage, nobody does.
    void backToBackPopsCloseEachPageOnce_data() {
        QTest::addColumn<bool>("awaited");
        QTest::newRow("awaited pushes") << true;
        QTest::newRow("pushes nobody awaits") << false;
    }
    void backToBackPopsCloseEachPageOnce() {
        QFETCH(bool, awaited);
        Navigator nav(nullptr);
        nav.setRootPage(QUrl("qrc:/root.qml"));
        QVariant outer, inner;
        // Counters instead of flags, so that a push resumed twice shows up as 2.
        int outerDone = 0, innerDone = 0;
        auto openA = [&]() -> QCoro::Task<void> { outer = co_await nav.push(QUrl("qrc:/a.qml")); ++outerDone; };
        auto openB = [&]() -> QCoro::Task<void> { inner = co_await nav.push(QUrl("qrc:/b.qml")); ++innerDone; };
        if (awaited) {
            auto a = openA();
            auto b = openB();
            QVERIFY(nav.pop(QStringLiteral("de b")));
            QVERIFY(nav.pop(QStringLiteral("de a")));
            QTRY_VERIFY(outerDone && innerDone);
        } else {
            nav.pushPage(QUrl("qrc:/a.qml"));
            nav.pushPage(QUrl("qrc:/b.qml"));
            QVERIFY(nav.pop());
            QVERIFY(nav.pop());
            // A page pushed after them still hears its own close.
            auto c = openB();
            // If a close left over from the two earlier pops reached this push, it would complete
            // without "de c".
            QVERIFY(nav.pop(QStringLiteral("de c")));
            QTRY_VERIFY(innerDone);
            QCOMPARE(inner.toString(), QStringLiteral("de c"));
        }
        // Lets a late second delivery arrive before the counts are checked; without this a double
        // close could go unseen.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        if (awaited) {
            QCOMPARE(std::pair(outerDone, innerDone), std::pair(1, 1));
            QCOMPARE(inner.toString(), QStringLiteral("de b"));
            QCOMPARE(outer.toString(), QStringLiteral("de a"));
        } else {
            QCOMPARE(innerDone, 1);
        }
        QCOMPARE(nav.depth(), 1);
    }

    void theRootPageIsNeverPopped() {
        Navigator nav(nullptr);
        nav.setRootPage(QUrl("qrc:/root.qml"));
        QSignalSpy popped(&nav, &Navigator::pagePopped);
        QVERIFY(!nav.canPop());
        QVERIFY(!nav.pop());
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(popped.count(), 0);
    }

    void pushAnnouncesThePageForTheView() {
        Navigator nav(nullptr);
        nav.setRootPage(QUrl("qrc:/root.qml"));
        // Attached after setRootPage, so the count covers the pushed page alone.
        QSignalSpy pushed(&nav, &Navigator::pagePushed);
        nav.pushPage(QUrl("qrc:/detail.qml"), {{"id", "m1"}});
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(pushed.at(0).at(1).toUrl(), QUrl("qrc:/detail.qml"));
        // The properties given to pushPage travel with the signal, so the view can create the page
        // with them.
        QCOMPARE(pushed.at(0).at(2).toMap().value("id").toString(), QStringLiteral("m1"));
        QCOMPARE(nav.currentPage(), QUrl("qrc:/detail.qml"));
        // The push waits for the page to close, and hears of it through the event loop; a
        // navigator never outlives its pages.
        QVERIFY(nav.pop());
        QCoreApplication::processEvents();
    }
};

KAVRO_TEST_MAIN(NavigatorTest)
#include "tst_navigator.moc"
