/*
 * Checks where the player page resumes, when it saves the position, and when it offers or starts
 * the next episode. The rules in PlayerProgress are checked with tables, while the page tests emit
 * the player's signals by hand, so no stream has to play. Entries go through the fixture's history
 * service, which the page reads after start() and writes while playing and on closing. A resume
 * needs both a start position and a known duration, and the tests deliver these in either order.
 * Much of this is asynchronous, so the tests wait for a result, or for a later write, before they
 * conclude that nothing happened.
 */
#include "TestMain.h"
#include "ScreenFixture.h"

#include "presentation/screens/player/PlayerProgress.h"
#include "presentation/screens/player/PlayerScreenState.h"

#include <QTimer>

using namespace kavro;
namespace Progress = kavro::PlayerProgress;

namespace {

constexpr qint64 kMinute = 60'000;
// 2,400,000 ms. The last 20 seconds start at 2,380,000, the jump point is 2,399,000 and 95 % is
// 2,280,000.
constexpr qint64 kEpisode = 40 * kMinute;
const QString kReference = QStringLiteral("https://cdn.kavro.invalid/ser-01/t1-e2");
// A second address under the same title, for telling a match on the episode from a match on the
// title.
const QString kOtherEpisode = QStringLiteral("https://cdn.kavro.invalid/ser-01/t1-e1");

// The history's entries, newest first.
QList<WatchHistoryItem> stored(ScreenFixture& f) {
    // A read that gives no value counts as an empty history.
    return ScreenFixture::await(f.history().getAll()).value_or(QList<WatchHistoryItem>{});
}

bool store(ScreenFixture& f, const QString& rawUrl, const QString& episodeTitle, qint64 position, qint64 duration) {
    // The media id is fixed, so entries stored for different episodes belong to the same title.
    // The result tells whether the write finished, which callers check before they open a page on
    // it.
    return ScreenFixture::finish(f.history().saveProgress(QStringLiteral("ser-01"), QStringLiteral("La Serie"),
                                                          QStringLiteral("series"), std::nullopt, std::nullopt,
                                                          episodeTitle, rawUrl, position, duration, {}));
}

}  // namespace

// The tests share no page or history: each builds its own ScreenFixture and declares the page
// after it, so the page is destroyed before the services it uses.
class PlayerProgressTest : public QObject {
    Q_OBJECT

    // A page for the second episode of a series; its resolution never answers, the player's
    // events are played by the test.
    std::unique_ptr<PlayerScreenState> page(ScreenFixture& f, qint64 startPosition = -1) {
        // Without a token the page would stay on its sign-in card, so the token is saved before
        // the page exists.
        ScreenFixture::await(f.api().saveToken(QStringLiteral("tok-secret")));
        ScriptedResponse held = ScriptedResponse::json("{}");
        // The stream request stays open, so neither an answer nor an error from the server
        // interferes with the signals the test emits.
        held.hold = true;
        f.server().on("GET", "/api/stream", held);
        auto state = std::make_unique<PlayerScreenState>();
        state->setServices(f.services());
        state->setProperty("title", QStringLiteral("La Serie"));
        state->setProperty("detailLine", QStringLiteral("Episodio 2"));
        state->setProperty("streamUrl", kReference);
        state->setProperty("mediaId", QStringLiteral("ser-01"));
        state->setProperty("mediaType", QStringLiteral("series"));
        state->setProperty("imageUrl", QStringLiteral("https://img.kavro.invalid/ser-01.jpg"));
        state->setProperty("genres", QStringList{QStringLiteral("Drama")});
        // -1 means that the caller gave no position and the history decides. 0 is a position like
        // any other: it rules the history out and starts at the beginning.
        state->setProperty("startPositionMillis", startPosition);
        // The page is returned unstarted, so a test can still set it up before calling start().
        return state;
    }

    // The same page with a next episode whose runs are counted.
    std::unique_ptr<PlayerScreenState> episodePage(ScreenFixture& f, int& jumps) {
        auto state = page(f);
        // The action only counts and leaves the page open, which lets a test see whether a second
        // run would follow. The counter is held by reference and must outlive the page, so callers
        // declare it first.
        state->setProperty("nextEpisodeAction",
                           QVariant::fromValue(PageAction::bind(state.get(), [&jumps](const QVariant&) { ++jumps; })));
        // Unlike page(), this one starts the page itself, after the action is set.
        state->start();
        return state;
    }

    static void play(PlayerScreenState& s, qint64 duration, qint64 position) {
        // The duration goes first, so that the position is judged against a known length; the
        // other order is the case of a stream that is still opening.
        Q_EMIT s.player()->durationChanged(duration);
        Q_EMIT s.player()->positionChanged(position);
    }

private Q_SLOTS:
    void initTestCase() { PlayerScreenState::setPlayerOptions({QStringLiteral("null"), false}); }

    void resumeThresholds_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("resumes");
        QTest::newRow("4000 ms") << qint64(4000) << kEpisode << false;
        // Exactly 5 seconds is still too early to resume; the position has to be greater.
        QTest::newRow("5000 ms") << qint64(5000) << kEpisode << false;
        QTest::newRow("5001 ms") << qint64(5001) << kEpisode << true;
        // 0.9499 * 2,400,000 is 2,279,760 ms, below the limit of 2,280,000 that the next row hits
        // exactly and that no longer resumes.
        QTest::newRow("just below 95 %") << qint64(0.9499 * kEpisode) << kEpisode << true;
        QTest::newRow("95 %") << qint64(0.95 * kEpisode) << kEpisode << false;
        // An unknown length must not block a resume: the progress then stays below 95 %, and the
        // position alone decides.
        QTest::newRow("no duration") << qint64(20'000) << qint64(0) << true;
    }
    void resumeThresholds() {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(bool, resumes);
        // The progress is taken from a real history item, so its division, and its handling of a
        // zero duration, are tested along with the thresholds.
        WatchHistoryItem item;
        item.positionMillis = position;
        item.durationMillis = duration;
        QCOMPARE(Progress::resumesFrom(position, item.progress()), resumes);
    }

    void nextEpisodeWindow_data() {
        QTest::addColumn<bool>("hasNext");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("pip");
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("jump");
        QTest::addColumn<bool>("jumpAtEnd");
        QTest::addColumn<QString>("countdown");
        const qint64 e = kEpisode;
        // Only 500 ms are left, but a stream this short gets neither card nor jump. The text is
        // still computed, and 500 ms truncates to 0 seconds.
        QTest::newRow("25-s stream near its end") << true << false << qint64(25'000) << qint64(24'500) << false << false
                                                  << false << false << "Saltando en 0s...";
        // 20,001 ms are left, one too many for the card, though the text already says 20 after
        // truncation.
        QTest::newRow("39:39.9") << true << false << e << e - 20'001 << false << false << false << false
                                 << "Saltando en 20s...";
        // Exactly 20,000 ms left opens the window. From here on the end of the stream would also
        // run the jump, while the position alone does not yet.
        QTest::newRow("39:40") << true << false << e << e - 20'000 << false << true << false << true
                               << "Saltando en 20s...";
        QTest::newRow("39:45.5 truncates") << true << false << e << e - 14'500 << false << true << false << true
                                           << "Saltando en 14s...";
        // 1,001 ms are left: the text shows 1 second, but the jump waits for 1,000 or less.
        QTest::newRow("39:58.9") << true << false << e << e - 1'001 << false << true << false << true
                                 << "Saltando en 1s...";
        QTest::newRow("39:59 jumps") << true << false << e << e - 1'000 << false << true << true << true
                                     << "Saltando en 1s...";
        // With nothing left the card goes, but the jump is still due, so a position that lands
        // right on the end does not lose it.
        QTest::newRow("at the end: no card") << true << false << e << e << false << false << true << true
                                             << "Saltando en 0s...";
        // Once handled, the card and both kinds of jump are off, although the position is at the
        // jump point.
        QTest::newRow("closed") << true << true << e << e - 1'000 << false << false << false << false
                                << "Saltando en 1s...";
        QTest::newRow("no next episode") << false << false << e << e - 1'000 << false << false << false << false
                                         << "Saltando en 1s...";
        // Picture-in-picture affects the card alone; it is passed beside the episode, and the jump
        // rules do not receive it.
        QTest::newRow("in PiP: no card, still the jump") << true << false << e << e - 1'000 << true << false << true
                                                         << true << "Saltando en 1s...";
        // Thirty minutes remain, yet the text is capped at 20 seconds.
        QTest::newRow("mid-episode") << true << false << e << 10 * kMinute << false << false << false << false
                                     << "Saltando en 20s...";
    }
    void nextEpisodeWindow() {
        QFETCH(bool, hasNext);
        QFETCH(bool, handled);
        QFETCH(qint64, duration);
        QFETCH(qint64, position);
        QFETCH(bool, pip);
        QFETCH(bool, card);
        QFETCH(bool, jump);
        QFETCH(bool, jumpAtEnd);
        QFETCH(QString, countdown);
        const Progress::Episode episode{hasNext, handled, duration, position};
        QCOMPARE(Progress::showsCard(episode, pip), card);
        QCOMPARE(Progress::jumpDue(episode), jump);
        QCOMPARE(Progress::jumpDueAtEnd(episode), jumpAtEnd);
        // The text takes just the two times and not the episode, so it has a value even in rows
        // where no card is shown.
        QCOMPARE(Progress::countdownText(position, duration), countdown);
    }

    void cardPlacement_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("controls");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("maxWidth");
        // Without the controls the card sits at 36 in both layouts. Showing them lifts it to 150
        // when wide and 130 when narrow. The wide rows have -1 for left and a distance for right
        // alone, while the narrow ones have 16 on both sides.
        QTest::newRow("wide, controls hidden") << 1280.0 << false << 36.0 << 28.0 << -1.0 << 330.0;
        QTest::newRow("wide, controls shown") << 1280.0 << true << 150.0 << 28.0 << -1.0 << 330.0;
        // The boundary belongs to the wide layout: 500 is wide, 499 is narrow.
        QTest::newRow("500 counts as wide") << 500.0 << true << 150.0 << 28.0 << -1.0 << 330.0;
        QTest::newRow("narrow, controls shown") << 499.0 << true << 130.0 << 16.0 << 16.0 << 360.0;
        QTest::newRow("narrow, controls hidden") << 400.0 << false << 36.0 << 16.0 << 16.0 << 360.0;
    }
    void cardPlacement() {
        QFETCH(double, width);
        QFETCH(bool, controls);
        QFETCH(double, bottom);
        QFETCH(double, right);
        QFETCH(double, left);
        QFETCH(double, maxWidth);
        const Progress::CardPlacement p = Progress::cardPlacement(width, controls);
        QCOMPARE(p.bottom, bottom);
        QCOMPARE(p.right, right);
        QCOMPARE(p.left, left);
        QCOMPARE(p.maxWidth, maxWidth);
    }

    // What the history holds decides where the page starts.
    void savedResume_data() {
        QTest::addColumn<QString>("savedUrl");
        QTest::addColumn<QString>("savedEpisode");
        QTest::addColumn<qint64>("savedPosition");
        QTest::addColumn<qint64>("start");    // the caller's start position; -1: none given
        QTest::addColumn<QString>("toast");   // empty: starts at 0
        QTest::addColumn<qint64>("resumed");
        const QString here = kReference;
        const QString e2 = QStringLiteral("Episodio 2");
        QTest::newRow("this episode at 4 s") << here << e2 << qint64(4000) << qint64(-1) << "" << qint64(0);
        QTest::newRow("this episode at 5.001 s") << here << e2 << qint64(5001) << qint64(-1) << "00:05" << qint64(5001);
        QTest::newRow("this episode at 95 %") << here << e2 << qint64(0.95 * kEpisode) << qint64(-1) << "" << qint64(0);
        // The entry is for the same title but differs in both address and episode name, so its 12
        // minutes must not be applied to this episode.
        QTest::newRow("another episode of the title") << kOtherEpisode << "Episodio 1" << 12 * kMinute << qint64(-1)
                                                      << "" << qint64(0);
        // The address differs but the episode name matches, and that is enough to resume.
        QTest::newRow("same episode under another address") << kOtherEpisode << e2 << 12 * kMinute << qint64(-1)
                                                            << "12:00" << 12 * kMinute;
        // 3 seconds is below the resume threshold, so playback starts at 0, and the 12 minutes in
        // the history do not step in.
        QTest::newRow("a caller's 3 s rules out the history") << here << e2 << 12 * kMinute << qint64(3000) << ""
                                                              << qint64(0);
        // 7 seconds passes the threshold and is used in place of the stored 12 minutes.
        QTest::newRow("a caller's 7 s wins over the history") << here << e2 << 12 * kMinute << qint64(7000)
                                                              << "00:07" << qint64(7000);
    }
    void savedResume() {
        QFETCH(QString, savedUrl);
        QFETCH(QString, savedEpisode);
        QFETCH(qint64, savedPosition);
        QFETCH(qint64, start);
        QFETCH(QString, toast);
        QFETCH(qint64, resumed);
        ScreenFixture f;
        QVERIFY(store(f, savedUrl, savedEpisode, savedPosition, kEpisode));
        // Confirms that the entry can be read back, so a page that does not resume has rejected it
        // and not just found nothing.
        QCOMPARE(stored(f).size(), 1);
        auto s = page(f, start);
        s->start();
        if (toast.isEmpty()) {
            // The lookup has to be over first; otherwise the checks below would pass merely
            // because the history had not answered yet.
            QTRY_VERIFY(!s->isResumeLookupPending());
            Q_EMIT s->player()->durationChanged(kEpisode);  // a resume would seek right here
            QVERIFY(!s->resumeApplied());
            QCOMPARE(s->position(), 0);
            QCOMPARE(s->resumeToastText(), QString());
            return;
        }
        // The entry first: the seek waits for the duration.
        QTRY_COMPARE(s->resumePositionMillis(), std::optional<qint64>(resumed));
        // Knowing the position is not enough: without a duration the page has nothing to seek in,
        // so the resume is still open.
        QVERIFY(!s->resumeApplied());
        Q_EMIT s->player()->durationChanged(kEpisode);
        QVERIFY(s->resumeApplied());
        // The page's position moves with the seek itself, without waiting for the player to report
        // it.
        QCOMPARE(s->position(), resumed);
        QCOMPARE(s->resumeToastText(), QStringLiteral("Reanudando desde ") + toast);
    }

    // The duration first: the seek comes with the history's answer. The toast goes 3 s later,
    // paused or not.
    void resumeSeekWhenTheEntryArrives() {
        ScreenFixture f;
        // 754,000 ms is 12 minutes and 34 seconds, the 12:34 expected in the toast.
        QVERIFY(store(f, kReference, QStringLiteral("Episodio 2"), 754'000, kEpisode));
        auto s = page(f);
        s->start();
        Q_EMIT s->player()->durationChanged(kEpisode);
        QTRY_VERIFY(s->resumeApplied());
        QCOMPARE(s->position(), 754'000);
        QCOMPARE(s->resumeToastText(), QStringLiteral("Reanudando desde 12:34"));
        // Later durations (a reopen reports 0 then the length again) do not seek again.
        Q_EMIT s->player()->positionChanged(800'000);
        // A second seek would throw the position back from 800,000 to 754,000; the resume is used
        // up by the first one.
        Q_EMIT s->player()->durationChanged(kEpisode);
        QCOMPARE(s->position(), 800'000);
        // The limit of 6 seconds leaves room for a slow machine around the toast's 3 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(s->resumeToastText(), QString(), 6000);
    }

    // Saving: never without a duration or at 0, nothing while paused, once when leaving.
    void savesProgress() {
        {
            ScreenFixture f;
            // A save at 0 would remove the title's entry, so a wrong one shows there. The pages
            // start at 0 so they do not resume from it.
            QVERIFY(store(f, kReference, QStringLiteral("Episodio 2"), 30'000, kEpisode));
            {
                // The explicit 0 matters: with the default the page would resume from the stored
                // 30 seconds and the position under test would not be the one emitted.
                auto s = page(f, 0);
                s->start();
                Q_EMIT s->player()->positionChanged(20'000);  // still opening: no duration
                // Closing is the moment a save would be made. The position is above 0, so the
                // missing duration is what has to prevent it.
                QVERIFY(s->close());
            }
            {
                auto s = page(f, 0);
                s->start();
                // Now the duration is known and the position is 0, which has to prevent the save
                // just as well.
                play(*s, kEpisode, 0);
                QVERIFY(s->close());
            }
            // Changes apply in order: once this one is stored, any the pages made are too.
            QVERIFY(ScreenFixture::finish(f.history().saveProgress(
                QStringLiteral("mov-9"), QStringLiteral("Otra"), QStringLiteral("movie"), std::nullopt, std::nullopt,
                std::nullopt, QStringLiteral("https://cdn.kavro.invalid/mov-9"), 10'000, kEpisode, {})));
            const QList<WatchHistoryItem> items = stored(f);
            QCOMPARE(items.size(), 2);
            // Entries come newest first, so the one just written leads and the series is last. Its
            // 30,000 ms are unchanged, so neither page saved over it or removed it.
            QCOMPARE(items.last().mediaId, QStringLiteral("ser-01"));
            QCOMPARE(items.last().positionMillis, 30'000);
        }

        // A fresh fixture with an empty history, so the entry found at the end can only come from
        // this page.
        ScreenFixture f;
        auto s = page(f);
        s->start();
        play(*s, kEpisode, 20'000);
        // Paused, no saving period runs: the page's save timer stands still, nothing is stored.
        QTimer* saver = nullptr;
        // The timer is recognised by its interval among the page's child timers; this finds
        // nothing if the page sets the interval later than start().
        for (QTimer* t : s->findChildren<QTimer*>())
            if (std::chrono::milliseconds(t->interval()) == PlayerProgress::kSaveInterval)
                saver = t;
        QVERIFY(saver);
        // Checking the timer itself proves that no save is coming, without having to wait out a
        // whole period.
        QVERIFY(!saver->isActive());
        QCOMPARE(stored(f).size(), 0);
        QVERIFY(s->close());
        // The save made on closing is asynchronous and finishes after close() has returned, hence
        // the wait.
        QTRY_COMPARE(stored(f).size(), 1);
        // The page has to fill the entry from its own properties and from the last signals, since
        // nothing else was stored here.
        const WatchHistoryItem item = stored(f).first();
        QCOMPARE(item.rawUrl, kReference);
        QCOMPARE(item.positionMillis, 20'000);
        QCOMPARE(item.durationMillis, kEpisode);
        QCOMPARE(item.episodeTitle.value_or(QString()), QStringLiteral("Episodio 2"));
        QCOMPARE(item.mediaId, QStringLiteral("ser-01"));
        QCOMPARE(item.type, QStringLiteral("series"));
        QCOMPARE(item.bannerUrl.value_or(QString()), QStringLiteral("https://img.kavro.invalid/ser-01.jpg"));
        QCOMPARE(item.genres, QStringList{QStringLiteral("Drama")});
    }

    void savesEveryFourSecondsWhilePlaying() {
        ScreenFixture f;
        auto s = page(f);
        s->start();
        play(*s, kEpisode, 20'000);
        // Playing is what starts the periodic save; the duration and position above do not start
        // it.
        Q_EMIT s->player()->playingChanged(true);
        // 8 seconds allow for two periods of 4, so a late timer does not fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(stored(f).size(), 1, 8000);
        QCOMPARE(stored(f).first().positionMillis, 20'000);
        Q_EMIT s->player()->positionChanged(24'000);
        // No new playing signal was sent, so this second save shows that the timer repeats. The
        // series' entry is updated with the new position.
        QTRY_COMPARE_WITH_TIMEOUT(stored(f).first().positionMillis, 24'000, 8000);
    }

    // A reopen after a failure goes on where the stream was, and saves nothing before that.
    void reopenKeepsThePosition() {
        ScreenFixture f;
        // The stored 30,000 differs from every position the page reports later, so a save made at
        // the wrong time would show in this entry.
        QVERIFY(store(f, kReference, QStringLiteral("Episodio 2"), 30'000, kEpisode));
        auto s = page(f, 30'000);
        s->start();
        // The duration triggers the first seek, to 30,000; the 100 that follows is an ordinary
        // position report and does not undo it.
        play(*s, kEpisode, 100);
        QVERIFY(s->resumeApplied());
        Q_EMIT s->player()->positionChanged(31'000);
        s->retry();
        // A retry takes the current position as the new resume point and reopens the resume, so
        // the next known duration seeks again.
        QVERIFY(!s->resumeApplied());
        QCOMPARE(s->resumePositionMillis(), 31'000);
        // The new stream starts at its beginning and may be left before the seek.
        Q_EMIT s->player()->durationChanged(0);
        // The 400 belongs to the new stream's beginning. As the seek is still due, it must not
        // replace the 31,000 remembered at the retry.
        Q_EMIT s->player()->positionChanged(400);
        Q_EMIT s->player()->durationChanged(kEpisode);
        QCOMPARE(s->position(), 31'000);
        QCOMPARE(s->resumeToastText(), QStringLiteral("Reanudando desde 00:31"));
        // Reopened again before any duration: still the same place, and leaving saves nothing.
        s->retry();
        // A duration of 0 means the length is not known yet, so no seek happens here.
        Q_EMIT s->player()->durationChanged(0);
        Q_EMIT s->player()->positionChanged(300);
        Q_EMIT s->player()->durationChanged(kEpisode);
        // A reported 0 must not replace the remembered place either: the retry that follows still
        // goes on from 31,000.
        Q_EMIT s->player()->positionChanged(0);
        s->retry();
        QCOMPARE(s->resumePositionMillis(), 31'000);
        // The page is left with its resume still open. A save now would put 31,000, or a position
        // near the start, over the stored 30,000.
        QVERIFY(s->close());
        // Changes apply in order: once a later one is stored, a save the page made would be too.
        QVERIFY(ScreenFixture::finish(f.history().saveProgress(
            QStringLiteral("mov-9"), QStringLiteral("Otra"), QStringLiteral("movie"), std::nullopt, std::nullopt,
            std::nullopt, QStringLiteral("https://cdn.kavro.invalid/mov-9"), 10'000, kEpisode, {})));
        const QList<WatchHistoryItem> items = stored(f);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.last().rawUrl, kReference);
        QCOMPARE(items.last().positionMillis, 30'000);
    }

    // The card counts down over the last 20 s; the jump comes once, one second before the end.
    void nextEpisodeCountdownAndJump() {
        ScreenFixture f;
        int jumps = 0;
        auto s = episodePage(f, jumps);
        // 20,001 ms are left, 1 ms before the window opens.
        play(*s, kEpisode, kEpisode - 20'001);
        QVERIFY(!s->showsNextEpisodeCard());
        Q_EMIT s->player()->positionChanged(kEpisode - 20'000);
        QVERIFY(s->showsNextEpisodeCard());
        QCOMPARE(s->nextEpisodeCountdownText(), QStringLiteral("Saltando en 20s..."));
        // 1,500 ms are left: the text truncates to 1 second and the jump is not due yet.
        Q_EMIT s->player()->positionChanged(kEpisode - 1'500);
        QCOMPARE(s->nextEpisodeCountdownText(), QStringLiteral("Saltando en 1s..."));
        QCOMPARE(jumps, 0);
        Q_EMIT s->player()->positionChanged(kEpisode - 1'000);
        QCOMPARE(jumps, 1);
        // Running the jump marks the episode as handled, which also takes the card away although
        // the position is still in the window.
        QVERIFY(s->nextEpisodeHandled());
        QVERIFY(!s->showsNextEpisodeCard());
        // A later position and the end of the stream could each start the jump again; the handled
        // mark stops both.
        Q_EMIT s->player()->positionChanged(kEpisode - 500);
        Q_EMIT s->player()->ended();
        QCOMPARE(jumps, 1);
    }

    void noJumpWhileDragging() {
        ScreenFixture f;
        int jumps = 0;
        auto s = episodePage(f, jumps);
        play(*s, kEpisode, 10 * kMinute);
        // The drag stands at 0.9999 * 2,400,000 = 2,399,760 ms, well past the jump point.
        s->startDrag(0.9999);
        // Playback goes on under the drag and reports 400 ms left. That would be due, but the jump
        // waits until the user lets go.
        Q_EMIT s->player()->positionChanged(kEpisode - 400);
        QCOMPARE(jumps, 0);
        s->endDrag(0.9999);
        // Letting go does not jump by itself, even this close to the end; the next position report
        // does.
        QCOMPARE(jumps, 0);
        Q_EMIT s->player()->positionChanged(kEpisode - 300);
        QCOMPARE(jumps, 1);
    }

    void closedCardStaysOnThisEpisode() {
        ScreenFixture f;
        int jumps = 0;
        auto s = episodePage(f, jumps);
        play(*s, kEpisode, kEpisode - 10'000);
        QVERIFY(s->showsNextEpisodeCard());
        // Dismissing marks the episode as handled, so it cancels the jump as well as the card.
        s->dismissNextEpisode();
        QVERIFY(!s->showsNextEpisodeCard());
        Q_EMIT s->player()->positionChanged(kEpisode - 200);
        // The end must not run the action either, and the page stays open afterwards.
        Q_EMIT s->player()->ended();
        QCOMPARE(jumps, 0);
        QVERIFY(s->isShown());
    }

    // The stream may end before any position reaches the jump point: the end runs it, but only
    // while the card was counting; a pause in the window does not.
    void endOfStreamFinishesTheCountdown_data() {
        QTest::addColumn<qint64>("lastPosition");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<int>("jumps");
        // 3 seconds are left, so the card is counting but the jump point at 39:59 has not been
        // reached; the end has to supply the missing jump.
        QTest::newRow("ended at 39:57") << kEpisode - 3'000 << true << 1;
        QTest::newRow("paused at 39:57") << kEpisode - 3'000 << false << 0;
        // The end arrives with 30 minutes still to go, outside the window, so it counts as a
        // broken-off stream and not as a finished episode.
        QTest::newRow("ended mid-episode") << 10 * kMinute << true << 0;
    }
    void endOfStreamFinishesTheCountdown() {
        QFETCH(qint64, lastPosition);
        QFETCH(bool, ends);
        QFETCH(int, jumps);
        ScreenFixture f;
        int runs = 0;
        auto s = episodePage(f, runs);
        play(*s, kEpisode, lastPosition);
        Q_EMIT s->player()->playingChanged(true);
        // Playing turns false both for a pause and at the end, so the page cannot take this signal
        // as the end; ended() is what makes the difference.
        Q_EMIT s->player()->playingChanged(false);
        if (ends)
            Q_EMIT s->player()->ended();
        // Here runs is the number counted and jumps the number the row expects.
        QCOMPARE(runs, jumps);
    }

    void skipNowRunsTheNextEpisodeOnce() {
        ScreenFixture f;
        int jumps = 0;
        auto s = episodePage(f, jumps);
        play(*s, kEpisode, kEpisode - 15'000);
        // 15 seconds are left, so the automatic jump is not due and this run comes from the skip
        // alone. The second skip and the position 900 ms before the end find the episode handled.
        s->skipToNextEpisode();
        s->skipToNextEpisode();
        Q_EMIT s->player()->positionChanged(kEpisode - 900);
        QCOMPARE(jumps, 1);
    }
};

KAVRO_TEST_MAIN(PlayerProgressTest)
#include "tst_player_progress.moc"
