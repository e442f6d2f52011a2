// Remembered track languages in a real window, with real libmpv on the demo's Matroska clip
// (audio: Latino (default), Castellano, English, Japanese; subtitles: Spanish full and forced,
// English SDH): what a profile chose is what the next open plays, read back from libmpv.
#include "TestMain.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/Navigator.h"
#include "platform/player/MpvPlayer.h"
#include "presentation/screens/player/PlayerScreenState.h"
#include "presentation/screens/player/TrackMemory.h"

using namespace kavro;

namespace {

const QString kMatroskaPart = QStringLiteral("https://cdn.kavro.invalid/ser-01-t1/parte-1");

}  // namespace

class PlayerTracksUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    std::unique_ptr<ScreenFixture> m_f;
    std::unique_ptr<UiHarness> m_h;

    // Opens the clip and waits for libmpv's track lists; null when they do not come.
    PlayerScreenState* open() {
        PlayerScreenState* s = DemoUiTest::pushPlayer(*m_h,
                                        {{QStringLiteral("services"), QVariant::fromValue(m_f->services())},
                                         {QStringLiteral("title"), QStringLiteral("Calle Sin Salida")},
                                         {QStringLiteral("detailLine"), QStringLiteral("La mudanza")},
                                         {QStringLiteral("streamUrl"), kMatroskaPart},
                                         {QStringLiteral("mediaId"), QStringLiteral("ser-01-t1")},
                                         {QStringLiteral("mediaType"), QStringLiteral("series")}});
        if (!s || !UiHarness::waitFor([&] {
                return s->audioTracks().size() == 6 && s->subtitleTracks().size() == 5 &&
                       playing(s->audioTracks()) != PlayerTrack::noId();
            }, 30000))
            return nullptr;
        return s;
    }

    bool leave() {
        const int depth = Navigator::instance()->depth();
        m_h->key(Qt::Key_Escape);
        return UiHarness::waitFor([&] { return Navigator::instance()->depth() == depth - 1; }) && m_h->stackSettled();
    }

    static std::optional<PlayerTrack> find(const QList<PlayerTrack>& tracks, const QString& key, const QString& kind = {}) {
        for (const PlayerTrack& t : tracks)
            if (!t.isPseudo() && TrackMemory::languageKey(t) == key && (kind.isEmpty() || TrackMemory::subtitleKind(t) == kind))
                return t;
        return std::nullopt;
    }

    // The track libmpv plays, as its track list marks it: an id, or "no" for none.
    static QString playing(const QList<PlayerTrack>& tracks) {
        for (const PlayerTrack& t : tracks)
            if (!t.isPseudo() && t.selected)
                return t.id;
        return PlayerTrack::noId();
    }
    static QString playingLanguage(PlayerScreenState* s) {
        for (const PlayerTrack& t : s->audioTracks())
            if (!t.isPseudo() && t.selected)
                return TrackMemory::languageKey(t);
        return {};
    }

    bool useProfile(bool kids) {
        for (const ProfileRef& p : m_f->profiles().profiles())
            if (p->isKids == kids)
                return ScreenFixture::finish(m_f->profiles().setActiveProfile(p));
        return false;
    }

    // Waits until libmpv plays these tracks, with no toast shown for them.
    bool playsSilently(PlayerScreenState* s, const QString& audioId, const QString& subtitleId) {
        return UiHarness::waitFor([&] { return playing(s->audioTracks()) == audioId && playing(s->subtitleTracks()) == subtitleId; },
                                  10000) &&
               s->feedbackText().isEmpty();
    }

private Q_SLOTS:
    void initTestCase() {
        const QString failure = DemoUiTest::start(m_server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() {
        m_f = std::make_unique<ScreenFixture>();
        m_f->pointAt(m_server.baseUrlString());
        m_h = std::make_unique<UiHarness>();
        QVERIFY(DemoUiTest::signIn(*m_f, m_server, DevServerProcess::DemoUser::Regular));
        QVERIFY(ScreenFixture::await(m_f->profiles().loadProfiles()).has_value());
    }

    void cleanup() { DemoUiTest::finish(m_h, m_f, m_server, QStringLiteral("playerScreen")); }

    // English audio with SDH subtitles, chosen in the sheet on the adult profile, come back at its
    // next open; the kids profile keeps libmpv's own choice, and its "off" stays off.
    void choicesComeBackPerProfile() {
        QVERIFY(useProfile(false));
        PlayerScreenState* s = open();
        QVERIFY(s);
        const QString defaultAudio = playing(s->audioTracks());
        QCOMPARE(playingLanguage(s), QStringLiteral("es-419"));
        const std::optional<PlayerTrack> english = find(s->audioTracks(), QStringLiteral("en"));
        const std::optional<PlayerTrack> sdh = find(s->subtitleTracks(), QStringLiteral("en"), QStringLiteral("sdh"));
        const std::optional<PlayerTrack> spanish = find(s->subtitleTracks(), QStringLiteral("es"), QStringLiteral("full"));
        QVERIFY(english && sdh && spanish);
        s->selectAudioTrack(*english, int(s->audioTracks().indexOf(*english)));
        QCOMPARE(s->feedbackText(), QStringLiteral("Audio: Inglés (Original)"));
        s->selectSubtitleTrack(*sdh, int(s->subtitleTracks().indexOf(*sdh)));
        QTRY_COMPARE(playing(s->subtitleTracks()), sdh->id);
        QVERIFY(leave());

        s = open();
        QVERIFY(s);
        QVERIFY(playsSilently(s, english->id, sdh->id));
        QVERIFY(leave());

        // The kids profile: nothing of the adult's choice.
        QVERIFY(useProfile(true));
        s = open();
        QVERIFY(s);
        QCOMPARE(playing(s->audioTracks()), defaultAudio);
        QVERIFY(playing(s->subtitleTracks()) != sdh->id);
        // Spanish subtitles, then off: the next open has them off.
        s->selectSubtitleTrack(*spanish, int(s->subtitleTracks().indexOf(*spanish)));
        QTRY_COMPARE(playing(s->subtitleTracks()), spanish->id);
        QVERIFY(leave());
        s = open();
        QVERIFY(s);
        QVERIFY(playsSilently(s, defaultAudio, spanish->id));
        s->selectSubtitleTrack(PlayerTrack::off(), 1);
        QTRY_COMPARE(playing(s->subtitleTracks()), PlayerTrack::noId());
        QVERIFY(leave());
        s = open();
        QVERIFY(s);
        QVERIFY(playsSilently(s, defaultAudio, PlayerTrack::noId()));
        QVERIFY(leave());

        // And the adult profile still has its own.
        QVERIFY(useProfile(false));
        s = open();
        QVERIFY(s);
        QVERIFY(playsSilently(s, english->id, sdh->id));
    }

    // A remembered language this stream does not have leaves libmpv's choice as it is.
    void missingLanguageLeavesTheDefault() {
        QVERIFY(useProfile(false));
        QVERIFY(ScreenFixture::await(m_f->trackLanguages().rememberAudio(QStringLiteral("fr"))).value_or(false));
        PlayerScreenState* s = open();
        QVERIFY(s);
        const QString audio = playing(s->audioTracks());
        QCOMPARE(playingLanguage(s), QStringLiteral("es-419"));
        QVERIFY(UiHarness::waitFor([&] { return s->position() > 1000; }, 20000));
        QCOMPARE(playing(s->audioTracks()), audio);
        QVERIFY(s->feedbackText().isEmpty());
    }
};

KAVRO_TEST_MAIN(PlayerTracksUiTest)
#include "tst_player_tracks_ui.moc"
