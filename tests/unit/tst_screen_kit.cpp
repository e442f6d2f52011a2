/*
 * Exercises the parts a page is built from: the row model, loads, polling, countdowns, closing,
 * key actions and small layout helpers. A bare TestPage stands in for the page, and the loads,
 * pollers and timers created on it are watched through Qt signals and their state getters. Where
 * the order of events matters, a ScreenFixture's scripted server holds an answer back: the test
 * waits until the request has arrived, changes the page, then releases the answer and checks what
 * was applied. Navigation goes through one shared Navigator, whose stack has to be emptied between
 * tests.
 */
#include "TestMain.h"
#include "ScreenFixture.h"
#include "StdoutCapture.h"

#include "app/Navigator.h"
#include "data/models/MediaItem.h"
#include "data/models/Plan.h"
#include "presentation/kit/DetachedTask.h"
#include "presentation/kit/KeyActionMap.h"
#include "presentation/kit/PageAction.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/Polling.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"
#include "presentation/kit/TallestItem.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTimer>

#include <stdexcept>

using namespace kavro;

namespace {

// Without a name the title is derived from the id, so two calls with the same id build equal
// records, which a refresh must treat as unchanged. Passing a name gives a changed record under
// the same id.
MediaItem title(const QString& id, const QString& name = {}) {
    MediaItem m;
    m.id = id;
    m.title = name.isEmpty() ? QStringLiteral("Título ") + id : name;
    return m;
}

// Keeps order and duplicates: {"a", "a", "b"} gives three records, the first two equal.
QList<MediaItem> titles(const QStringList& ids) {
    QList<MediaItem> out;
    for (const QString& id : ids)
        out.append(title(id));
    return out;
}

// Ids in row order, so one comparison with the input list checks both content and order.
QStringList idsOf(const RecordListModel& model) {
    QStringList out;
    for (const MediaItem& m : model.records<MediaItem>())
        out << m.id;
    return out;
}

// A page state with nothing of its own: enough to hold loads, pollers and timers.
class TestPage : public ScreenState {
public:
    using ScreenState::ScreenState;
    // A counter rather than a flag, so that a second close() running the tear-down again would
    // show.
    int closedRuns = 0;
    // Starts at the failing value: it turns false only if onClosed() ran and the page already
    // counted as not shown by then.
    bool shownDuringTearDown = true;

protected:
    // Samples isShown() inside the hook itself, since after close() returns it could no longer be
    // told which of the two came first.
    void onClosed() override {
        ++closedRuns;
        shownDuringTearDown = isShown();
    }
};

// Suspends on a 1 ms timer before throwing, so the exception comes out of a resumed coroutine,
// after the caller already holds the task. The timer is a local of the coroutine and lives in its
// frame across the co_await.
QCoro::Task<int> throwing() {
    QTimer later;
    later.setSingleShot(true);
    later.start(1);
    co_await later;
    throw std::runtime_error("respuesta ilegible");
}

}  // namespace

class ScreenKitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after each test function and each data row, also after a failed one. pop()
    // returns false once there is nothing left to pop, which ends the loop; a leftover page would
    // shift the depths the next test compares.
    void cleanup() {
        while (Navigator::instance()->pop()) {
        }
    }

    // ---- RecordListModel ----

    void refreshKeepsRowsOfUnchangedRecords_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("same titles") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("one new in the middle") << QStringList{"a", "b", "c"} << QStringList{"a", "x", "b", "c"};
        QTest::newRow("one gone") << QStringList{"a", "b", "c", "d"} << QStringList{"a", "c", "d"};
        // Here "d" jumps to the front while "b" and "c" swap. The ids stay the same, so the rows
        // must be moved; removing and inserting them again would invalidate their indexes.
        QTest::newRow("reordered") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "a", "c", "b"};
        QTest::newRow("all new") << QStringList{"a", "b"} << QStringList{"x", "y", "z"};
        QTest::newRow("emptied") << QStringList{"a", "b"} << QStringList{};
        QTest::newRow("from empty") << QStringList{} << QStringList{"a", "b"};
        // Two records share the key "a", so neither old row has a clear successor. The contents
        // must still come out right, and "b" must still keep its row on the way from 2 to 0.
        QTest::newRow("repeated key") << QStringList{"a", "a", "b"} << QStringList{"b", "a"};
    }

    void refreshKeepsRowsOfUnchangedRecords() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        RecordListModel model(nullptr, "id");
        // Listens to the model's signals and checks its structure at each change; in this mode an
        // inconsistency, such as a wrong row count after an insert, fails the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRecords(titles(before));
        // Taken before the refresh, because Qt carries persistent indexes along through moves,
        // inserts and removals, and invalidates those whose row is removed. They show whether a
        // row survived or was merely replaced by an equal one.
        QList<QPersistentModelIndex> rows;
        for (int i = 0; i < model.rowCount(); ++i)
            rows.append(QPersistentModelIndex(model.index(i)));
        // The spies start after the first fill, so they count the signals of the refresh alone.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy count(&model, &RecordListModel::countChanged);

        model.setRecords(titles(after));

        QCOMPARE(idsOf(model), after);
        QCOMPARE(reset.count(), 0);
        // The count signal follows the size, not the content: "reordered" stays at 4 rows and
        // gives 0, while "all new" goes from 2 to 3 and gives 1, however many steps the refresh
        // takes.
        QCOMPARE(count.count(), before.size() == after.size() ? 0 : 1);
        QCOMPARE(model.isEmpty(), after.isEmpty());
        // A row whose record is still there is the same row (its delegate stays), now at the
        // record's new place.
        for (int i = 0; i < rows.size(); ++i) {
            const QString id = before.at(i);
            // Records that are gone have no row to follow, and for a repeated id it is open which
            // of the rows is kept.
            if (!after.contains(id) || before.count(id) > 1)
                continue;
            QVERIFY2(rows.at(i).isValid(), qPrintable(id));
            QCOMPARE(rows.at(i).data(RecordListModel::ItemRole).value<MediaItem>().id, id);
        }
    }

    // With "id" as the key, a record with a known id and another title keeps its row, and the
    // change arrives as dataChanged. The equal record "a" must stay silent, hence exactly one
    // signal.
    void changedRecordUpdatesItsRowInPlace() {
        RecordListModel model(nullptr, "id");
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRecords(titles({"a", "b"}));
        const QPersistentModelIndex b(model.index(1));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.setRecords(QList<MediaItem>{title("a"), title("b", "Nuevo nombre")});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(removed.count(), 0);
        QVERIFY(b.isValid());
        QCOMPARE(b.data(RecordListModel::ItemRole).value<MediaItem>().title, QStringLiteral("Nuevo nombre"));

        // Without a key, a changed record is another record.
        RecordListModel whole;
        whole.setRecords(titles({"a", "b"}));
        QSignalSpy wholeRemoved(&whole, &QAbstractItemModel::rowsRemoved);
        whole.setRecords(QList<MediaItem>{title("a"), title("b", "Nuevo nombre")});
        // The old "b" loses its row even though the id is the same, so a delegate on that row
        // would be rebuilt.
        QCOMPARE(wholeRemoved.count(), 1);
        QCOMPARE(whole.recordAt<MediaItem>(1).title, QStringLiteral("Nuevo nombre"));
    }

    void appendAddsThePageAtTheEnd() {
        RecordListModel model(nullptr, "id");
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRecords(titles({"a", "b"}));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.appendRecords(titles({"c", "d"}));
        // An empty page must not announce an insert; the spy stays at the one signal of the page
        // before.
        model.appendRecords(QList<MediaItem>{});
        QCOMPARE(inserted.count(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row. Two rows were there
        // and two came, so the range is 2 to 3, sent as one insert.
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(inserted.at(0).at(2).toInt(), 3);
        QCOMPARE(idsOf(model), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(model.roleNames().value(RecordListModel::ItemRole), QByteArray("item"));
        // A row past the end, 9 of 4, gives an invalid value.
        QVERIFY(!model.get(9).isValid());
    }

    // ---- PageLoad ----

    void onlyTheNewestLoadApplies_data() {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answers last") << true;
        QTest::newRow("older answers first") << false;
    }

    // An adult profile's load still out when a kids profile's load starts: whichever answers
    // last, only the kids answer lands.
    void onlyTheNewestLoadApplies() {
        QFETCH(bool, olderAnswersLast);
        ScreenFixture f;
        QVERIFY(f.ok());
        ScriptedResponse older = ScriptedResponse::json(R"({"genres":["Terror","Drama"]})");
        // A held response stays at the server until releaseHeld() names its path, so the test and
        // not the network decides who answers first.
        older.hold = true;
        ScriptedResponse newer = ScriptedResponse::json(R"({"plans":[{"name":"infantil"}]})");
        newer.hold = true;
        f.server().on("GET", "/api/genres", older);
        f.server().on("GET", "/api/plans", newer);
        TestPage page;
        PageLoad load(&page, QStringLiteral("inicio"));
        QStringList applied;
        // Created before the first load, so that the step from Idle to Loading is counted too.
        QSignalSpy status(&load, &PageLoad::statusChanged);

        // The callback notes whose answer landed and how many entries it had. Returning true
        // reports that there was something to show.
        auto first = load.load(f.api().getGenres(), [&](QStringList genres) {
            applied << QStringLiteral("adulto:%1").arg(genres.size());
            return true;
        });
        // The first request has to be at the server before the second load starts; otherwise the
        // two might not be out together.
        QTRY_COMPARE(f.server().heldCount(), 1);
        // Same PageLoad, other endpoint and other result type: being the newest is decided per
        // PageLoad, not per kind of request.
        auto second = load.load(f.api().getPlans(), [&](QList<boost::json::object> plans) {
            applied << QStringLiteral("infantil:%1").arg(plans.size());
            return true;
        });
        QTRY_COMPARE(f.server().heldCount(), 2);
        QCOMPARE(load.status(), PageLoad::Loading);

        if (olderAnswersLast) {
            QVERIFY(f.server().releaseHeld("/api/plans"));
            QVERIFY(ScreenFixture::finish(std::move(second)));
            QCOMPARE(load.status(), PageLoad::Loaded);
            QVERIFY(f.server().releaseHeld("/api/genres"));
            // The superseded task must still run to its end, although its answer is dropped.
            QVERIFY(ScreenFixture::finish(std::move(first)));
        } else {
            QVERIFY(f.server().releaseHeld("/api/genres"));
            QVERIFY(ScreenFixture::finish(std::move(first)));
            QCOMPARE(applied, QStringList());
            QCOMPARE(load.status(), PageLoad::Loading);  // a dropped answer clears nothing
            QVERIFY(f.server().releaseHeld("/api/plans"));
            QVERIFY(ScreenFixture::finish(std::move(second)));
        }
        // The 1 is the single plan in the scripted answer. Had the older load landed, "adulto:2"
        // would be in the list for its two genres.
        QCOMPARE(applied, QStringList{"infantil:1"});
        QCOMPARE(load.status(), PageLoad::Loaded);
        // The second load starts while the status is already Loading, so it adds no signal of its
        // own.
        QCOMPARE(status.count(), 2);  // Idle -> Loading -> Loaded, nothing in between
    }

    void aClosedPageAppliesNothing() {
        ScreenFixture f;
        QVERIFY(f.ok());
        ScriptedResponse held = ScriptedResponse::json(R"({"plans":[]})");
        held.hold = true;
        f.server().setFallback(held);
        TestPage page;
        PageLoad load(&page, QStringLiteral("prueba"));
        bool applied = false;
        // This callback returns nothing, unlike the ones that decide between Loaded and Empty;
        // load() takes both forms.
        auto task = load.load(f.api().getPlans(), [&](QList<boost::json::object>) { applied = true; });
        QTRY_COMPARE(f.server().heldCount(), 1);
        // Closed while the request is out, so the answer meets a page that is no longer shown. The
        // page object itself is still alive, so its destruction is not what stops the callback.
        QVERIFY(page.close());
        QVERIFY(!page.isShown());
        QVERIFY(f.server().releaseHeld());
        QVERIFY(ScreenFixture::finish(std::move(task)));
        QVERIFY(!applied);
        // The status is left alone as well: after closing, the load changes neither the page's
        // data nor its own state.
        QCOMPARE(load.status(), PageLoad::Loading);
    }

    void aFailingTaskIsReportedAndFails() {
        TestPage page;
        PageLoad load(&page, QStringLiteral("catálogo"));
        StdoutCapture out;
        bool applied = false;
        // finish() succeeds for the failing load too: the exception ends inside load(), which
        // turns it into a status, and does not travel on to whoever awaits the task.
        QVERIFY(ScreenFixture::finish(load.load(throwing(), [&](int) { applied = true; })));
        // Read first, then stdout is given back before the checks run, so that a failing check can
        // print its message normally.
        const QByteArray printed = out.text();
        out.restore();
        QVERIFY(!applied);
        QCOMPARE(load.status(), PageLoad::Failed);
        // The name given to the PageLoad stands in front of the exception's what() text, which
        // tells the reader of the log which page failed.
        QVERIFY2(printed.contains("[KAVRO]: catálogo: respuesta ilegible"), printed.constData());

        // A detached task's exception is reported too, not lost with the discarded task.
        StdoutCapture again;
        detach(throwing(), QStringLiteral("inicio"));
        // detach() hands back nothing to wait on and the exception comes about 1 ms later, so the
        // output is polled.
        QTRY_VERIFY(again.text().contains("[KAVRO]: inicio: respuesta ilegible"));
    }

    void applyDecidesTheOutcome_data() {
        QTest::addColumn<int>("items");
        // The enum travels as an int, which a data column can hold without registering another
        // type.
        QTest::addColumn<int>("status");
        QTest::newRow("something") << 2 << int(PageLoad::Loaded);
        QTest::newRow("nothing") << 0 << int(PageLoad::Empty);
    }

    void applyDecidesTheOutcome() {
        QFETCH(int, items);
        QFETCH(int, status);
        TestPage page;
        PageLoad load(&page, QStringLiteral("prueba"));
        // The number is a parameter, which the coroutine copies into its frame. A captured value
        // would live in the lambda object instead and would depend on that object's lifetime.
        auto value = [](int n) -> QCoro::Task<int> { co_return n; };
        // The callback's bool picks the status: 2 items give true and Loaded, 0 items give false
        // and Empty. An empty answer is thus kept apart from a failed one.
        QVERIFY(ScreenFixture::finish(load.load(value(items), [](int n) { return n > 0; })));
        QCOMPARE(int(load.status()), status);
        load.reset();
        QCOMPARE(load.status(), PageLoad::Idle);
    }

    // ---- Poller and Countdown ----

    void pollingStopsWithItsPage() {
        ScreenFixture f;
        QVERIFY(f.ok());
        ScriptedResponse held = ScriptedResponse::json(R"({"plans":[]})");
        held.hold = true;
        f.server().setFallback(held);
        TestPage page;
        Poller poller(&page, std::chrono::milliseconds(20), QStringLiteral("sesión QR"));
        int handled = 0;
        // The request callback captures this by value, so each copy of the callback raises the use
        // count. That makes a tick that never finished visible from outside.
        auto alive = std::make_shared<int>(0);
        poller.start([&, alive] { return f.api().getPlans(); },
                     [&](QList<boost::json::object>) {
                         ++handled;
                         return true;
                     });
        QTRY_COMPARE(f.server().heldCount(), 1);
        // One request at a time: later ticks wait for the answer.
        QTest::qWait(100);
        // At 20 ms per tick the wait spans about five ticks, yet the server has seen a single
        // request.
        QCOMPARE(f.server().requestCount(), 1);
        QVERIFY(poller.isRequestOut());

        page.close();
        QVERIFY(!poller.isActive());
        // Released only after the close. The wait that follows gives the late answer time to
        // arrive and a tick that was not stopped time to send.
        QVERIFY(f.server().releaseHeld());
        QTest::qWait(100);
        QCOMPARE(handled, 0);                   // the late answer applies nothing
        QCOMPARE(f.server().requestCount(), 1);  // and nothing more is sent
        // Every tick's coroutine has finished and let go of its copy of the request.
        QTRY_COMPARE(alive.use_count(), 2);      // ours and the poller's stored callback
    }

    void pollingEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the answer says stop") << "answer";
        QTest::newRow("the deadline passes") << "deadline";
        QTest::newRow("stopped by the page") << "stop";
    }

    void pollingEnds() {
        QFETCH(QString, how);
        TestPage page;
        Poller poller(&page, std::chrono::milliseconds(10), QStringLiteral("código"));
        QSignalSpy expired(&poller, &Poller::expired);
        int requests = 0;
        auto answer = [&]() -> QCoro::Task<int> {
            ++requests;
            co_return requests;
        };
        // 60 ms against an interval of 10 ms leaves room for several polls before the time is up.
        if (how == u"deadline")
            poller.setDeadline(QDeadlineTimer(std::chrono::milliseconds(60)));
        // The handler returns true to go on. In the "answer" case it returns false at n = 3; in
        // the other two it always returns true, so something else has to end the polling.
        poller.start(answer, [&](int n) { return how != u"answer" || n < 3; }, true);
        if (how == u"stop") {
            // Two requests show that the poller really repeats before it is stopped.
            QTRY_VERIFY(requests >= 2);
            poller.stop();
        }
        QTRY_VERIFY(!poller.isActive());
        // Once the poller is inactive the number must stand still; the wait below covers about six
        // more intervals.
        const int sent = requests;
        QTest::qWait(60);
        QCOMPARE(requests, sent);
        // Answers 1 and 2 pass n < 3 and answer 3 does not, so the third request is the last.
        if (how == u"answer")
            QCOMPARE(requests, 3);
        // Only a passed deadline is an expiry; stopping by the answer or by the page stays silent.
        QCOMPARE(expired.count(), how == u"deadline" ? 1 : 0);
    }

    void countdownReachesZeroAndStopsWithItsPage() {
        TestPage page;
        Countdown countdown(&page);
        QSignalSpy finished(&countdown, &Countdown::finished);
        countdown.start(std::chrono::seconds(1));
        QCOMPARE(countdown.remainingSeconds(), 1);
        QVERIFY(countdown.isRunning());
        // The limit is well above the one second counted down, so a slow machine does not fail the
        // test.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
        QCOMPARE(countdown.remainingSeconds(), 0);
        QVERIFY(!countdown.isRunning());

        // A finished countdown can be started again. Five minutes is far longer than the test
        // runs, so only closing the page can stop it.
        countdown.start(std::chrono::seconds(300));
        QCOMPARE(countdown.remainingSeconds(), 300);
        page.close();
        QVERIFY(!countdown.isRunning());
        // Still the one from the first run: a countdown cut off by closing does not report that it
        // finished.
        QCOMPARE(finished.count(), 1);
    }

    void countdownShowsEverySecondOnce() {
        // Each value from the start down to 0, in order, none skipped or repeated, however the
        // timer's wake-ups fall.
        TestPage page;
        Countdown countdown(&page);
        QList<int> shown{};
        // Connected before start(), because start() itself announces the first value.
        connect(&countdown, &Countdown::remainingChanged, &page,
                [&] { shown.append(countdown.remainingSeconds()); });
        countdown.start(std::chrono::seconds(3));
        QTRY_VERIFY_WITH_TIMEOUT(!countdown.isRunning(), 6000);
        // Three seconds give four signals, as both the starting 3 and the final 0 are announced.
        QCOMPARE(shown, (QList<int>{3, 2, 1, 0}));
    }

    // ---- Closing a page ----

    void aPageClosesWhenPoppedNotWhenDestroyed() {
        Navigator* nav = Navigator::instance();
        nav->setRootPage(Navigator::pageUrl(Navigator::Page::Blank));
        nav->pushPage(Navigator::pageUrl(Navigator::Page::Plans));
        TestPage page;
        // Ties the test page to the entry just pushed, so that close() pops this very entry.
        page.attachToPage(nav->currentPageId());
        // A plain timer parented to the page and not otherwise registered with it. Closing must
        // stop it, since the page is not destroyed at that point.
        auto* timer = new QTimer(&page);
        int fired = 0;
        connect(timer, &QTimer::timeout, &page, [&] { ++fired; });
        timer->start(5);

        // Tear-down runs at the pop, before whoever pushed the page hears it closed.
        QString order;
        QObject listener;  // the connections end with this test
        connect(&page, &ScreenState::closed, &listener, [&] { order += u'p'; });
        connect(nav, &Navigator::pageClosed, &listener, [&] { order += u'n'; });
        QVERIFY(page.close(QStringLiteral("hecho")));
        // The page's own signal comes first, then the navigator's.
        QCOMPARE(order, QStringLiteral("pn"));
        QCOMPARE(page.closedRuns, 1);
        QVERIFY(!page.shownDuringTearDown);
        QVERIFY(!timer->isActive());
        const int firedAtClose = fired;
        // Six times the timer's 5 ms period, enough for a timer still running to show up in the
        // count.
        QTest::qWait(30);  // the view's exit transition: the page object lives on
        QCOMPARE(fired, firedAtClose);
        // A second close() reports false and must not repeat the tear-down.
        QVERIFY(!page.close());
        QCOMPARE(page.closedRuns, 1);
    }

    // What a page pushes must reach the next page's `services` property as the bundle itself.
    void pushedPagesGetTheOpenersServices() {
        TestPage page;
        // Without services of its own, the page leaves the key out and does not pass on an empty
        // one that would overwrite something in the next page.
        QVERIFY(!page.withServices({{QStringLiteral("item"), 1}}).contains(QStringLiteral("services")));
        ScreenServices bundle;
        page.setServices(&bundle);
        const QVariantMap props = page.withServices({{QStringLiteral("item"), 1}});
        QCOMPARE(props.value(QStringLiteral("item")).toInt(), 1);
        // Compared by address: the next page must share the bundle, not get a copy.
        QCOMPARE(props.value(QStringLiteral("services")).value<ScreenServices*>(), &bundle);
        TestPage next;
        // setProperty() returns true only for a declared property that accepts the value, so this
        // also checks that the variant holds the type the property expects.
        QVERIFY(next.setProperty("services", props.value(QStringLiteral("services"))));
        QCOMPARE(next.servicesObject(), &bundle);
    }

    void aLateCloseLeavesThePageAboveAlone() {
        Navigator* nav = Navigator::instance();
        nav->setRootPage(Navigator::pageUrl(Navigator::Page::Blank));
        nav->pushPage(Navigator::pageUrl(Navigator::Page::Plans));
        TestPage lower;
        lower.attachToPage(nav->currentPageId());
        // The same URL twice, so that only the page id can tell the two entries apart.
        nav->pushPage(Navigator::pageUrl(Navigator::Page::Plans));
        TestPage upper;
        upper.attachToPage(nav->currentPageId());

        // Not on top: a page closes only itself, and only from the top.
        QVERIFY(!lower.close());
        // Blank plus the two pushed pages; the refused close() has popped nothing.
        QCOMPARE(nav->depth(), 3);
        QVERIFY(lower.isShown());

        QVERIFY(upper.close());
        QCOMPARE(nav->depth(), 2);
        QVERIFY(lower.close());
        QCOMPARE(nav->depth(), 1);
        // The closed upper page asking again (a late timer, a double click) pops nobody.
        nav->pushPage(Navigator::pageUrl(Navigator::Page::Plans));
        QVERIFY(!upper.close());
        // Asking the navigator directly with the old id is refused as well, so the check does not
        // rest on the closed page remembering its state.
        QVERIFY(!nav->closePage(upper.pageId()));
        QCOMPARE(nav->depth(), 2);
    }

    // ---- Keys, actions, layout helpers ----

    void keyActionsFireOncePerPress_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("fired");
        QTest::addColumn<bool>("consumed");
        QTest::newRow("space plays") << int(Qt::Key_Space) << 0 << false << "play" << true;
        QTest::newRow("k plays too") << int(Qt::Key_K) << 0 << false << "play" << true;
        // A repeat of a non-repeating action is consumed without firing, so that the held key does
        // not fall through to another handler.
        QTest::newRow("held space fires once") << int(Qt::Key_Space) << 0 << true << "" << true;
        QTest::newRow("held right repeats") << int(Qt::Key_Right) << 0 << true << "forward" << true;
        QTest::newRow("keypad is the same key") << int(Qt::Key_Right) << int(Qt::KeypadModifier) << false << "forward" << true;
        QTest::newRow("shifted symbol") << int(Qt::Key_Question) << int(Qt::ShiftModifier) << false << "help" << true;
        // F is mapped, but Ctrl makes it another key: it neither fires "fullscreen" nor is
        // consumed. Shift and the keypad flag in the rows above do not matter in this way.
        QTest::newRow("ctrl+f is its own action") << int(Qt::Key_F) << int(Qt::ControlModifier) << false << "" << false;
        QTest::newRow("unknown key falls through") << int(Qt::Key_Z) << 0 << false << "" << false;
    }

    void keyActionsFireOncePerPress() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, fired);
        QFETCH(bool, consumed);
        KeyActionMap map;
        QStringList log;
        map.add(QStringLiteral("play"), {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_K)}, [&] { log << "play"; });
        // The trailing true lets this action fire on auto-repeat; the others are added without it.
        map.add(QStringLiteral("forward"), {QKeySequence(Qt::Key_Right)}, [&] { log << "forward"; }, true);
        map.add(QStringLiteral("help"), {QKeySequence(Qt::Key_Question)}, [&] { log << "help"; });
        map.add(QStringLiteral("fullscreen"), {QKeySequence(Qt::Key_F)}, [&] { log << "fullscreen"; });
        QCOMPARE(map.handleKey(key, modifiers, autoRepeat), consumed);
        QCOMPARE(log.join(','), fired);
        // Counts actions, not keys: "play" has two keys but is listed once.
        QCOMPARE(map.actionList().size(), 4);
    }

    void pageActionDiesWithItsOwner() {
        auto* owner = new QObject;
        QVariant received;
        const PageAction action = PageAction::bind(owner, [&](const QVariant& v) { received = v; });
        // Sent through a QVariant, as happens when an action is handed over as a page property.
        // The copy must stay bound to the same owner.
        const PageAction copy = QVariant::fromValue(action).value<PageAction>();
        QVERIFY(copy.isSet());
        copy.invoke(QStringLiteral("ep-2"));
        QCOMPARE(received.toString(), QStringLiteral("ep-2"));
        delete owner;
        // With the owner gone the copy does nothing, so the last value stays "ep-2". Without the
        // binding, the callback could run for a page that no longer exists.
        copy.invoke(QStringLiteral("ep-3"));
        QCOMPARE(received.toString(), QStringLiteral("ep-2"));
        PageAction().invoke();  // an empty action does nothing
        QVERIFY(!PageAction().isSet());
    }

    void tallestItemFollowsItsItems() {
        TallestItem tallest;
        // On the stack after the TallestItem, so these two are destroyed before it; only c is on
        // the heap, to be deleted midway.
        QObject a, b;
        auto* c = new QObject;
        tallest.report(&a, 300);
        tallest.report(&b, 420);
        tallest.report(c, 500);
        QCOMPARE(tallest.value(), 500.0);
        delete c;
        // Deleting the object is enough to drop its 500, with no call to unregister it; the larger
        // of 300 and 420 remains.
        QCOMPARE(tallest.value(), 420.0);
        tallest.report(&b, 280);  // a wider window: the card got shorter
        // A new report replaces the old one of the same object: b falls from 420 to 280, so a's
        // 300 is now the tallest.
        QCOMPARE(tallest.value(), 300.0);
    }

    void planPeriodText_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("text");
        // A period that brings its own slash only gets a space in front; a plain word also gets
        // the slash, and an empty period gives no text, so no slash is left dangling.
        QTest::newRow("service's own slash") << "/mes" << " /mes";
        QTest::newRow("plain word") << "mes" << " / mes";
        QTest::newRow("none") << "" << "";
    }

    void planPeriodText() {
        QFETCH(QString, period);
        QFETCH(QString, text);
        Plan p;
        p.period = period;
        QCOMPARE(p.periodText(), text);
        // Writing to JSON and back must give an equal plan, for an empty period too.
        QCOMPARE(Plan::fromJson(p.toJson()), p);
    }
};

KAVRO_TEST_MAIN(ScreenKitTest)
#include "tst_screen_kit.moc"
