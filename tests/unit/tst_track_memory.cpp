// Remembered track languages: how a track is remembered, how it is found in the next stream's
// lists, and where the choice is kept per profile.
#include "TestMain.h"
#include "CatalogPages.h"
#include "ScreenFixture.h"

#include "data/services/TrackLanguageService.h"
#include "presentation/screens/player/TrackMemory.h"

// The subtitle and stored-text tables hold whole choices as QTest columns, and QTest carries
// column values by metatype. The macro belongs at global scope, hence the qualified name ahead of
// the using directive.
Q_DECLARE_METATYPE(kavro::TrackLanguageChoice)

using namespace kavro;

namespace {

// Takes the language before the title, while PlayerTrack is filled id, title, language: both are
// QStrings, so a swap would compile and quietly test the wrong field. The remaining fields are the
// same for each track, subtitles included, so rows differ only in id, language and title.
PlayerTrack track(const QString& id, const QString& language, const QString& title = {}) {
    return PlayerTrack{id, title, language, QStringLiteral("aac"), {}, false};
}

// libmpv's lists begin with the pseudo-entries.
QList<PlayerTrack> withPseudo(const QList<PlayerTrack>& real) { return PlayerTrack::pseudoList() + real; }

}  // namespace

// Follows a remembered language through its whole life. A track is first reduced to a language key
// and, for subtitles, a kind; those values are then matched against another stream's list, turned
// to text and back, and finally stored through TrackLanguageService. The table-driven tests work
// on plain values and share nothing. Only choicesPerProfile needs a ScreenFixture, and its steps
// build on each other, so their order matters.
class TrackMemoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The title refines a code that names no region: "spa" alone gives "es", but "spa" with
    // "Español Latino" gives "es-419". Words about the kind of track, such as "Forzados",
    // "Original" or "SDH", leave the key alone. With no code, a language word in the title decides
    // ("francés" gives "fr"); failing that, the lowercased title itself becomes the key, behind
    // "title:".
    void languageKeys_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("latino by code") << "es-419" << "" << "es-419";
        QTest::newRow("latino by title") << "spa" << "Español Latino" << "es-419";
        QTest::newRow("castellano by code") << "es-ES" << "" << "es-ES";
        QTest::newRow("castellano by title") << "spa" << "Castellano" << "es-ES";
        QTest::newRow("plain spanish") << "spa" << "" << "es";
        QTest::newRow("forced spanish is spanish") << "spa" << "Español (Forzados)" << "es";
        QTest::newRow("english original") << "eng" << "English (Original)" << "en";
        QTest::newRow("english sdh") << "eng" << "English SDH" << "en";
        QTest::newRow("japanese") << "jpn" << "" << "ja";
        QTest::newRow("french by word") << "" << "Doblaje francés" << "fr";
        // Not every code is shortened: "eng" and "jpn" become two letters, while "tur" is kept as
        // it came.
        QTest::newRow("other code") << "tur" << "" << "tur";
        QTest::newRow("title only") << "" << "Comentarios del director" << "title:comentarios del director";
        QTest::newRow("nothing said") << "" << "" << "";
        // Expects no key at all, not "title:aac": such a track can't be recognised again in
        // another stream.
        QTest::newRow("undetermined") << "und" << "AAC" << "";
    }
    void languageKeys() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, key);
        QCOMPARE(TrackMemory::languageKey(track(QStringLiteral("3"), language, title)), key);
    }

    // They share the empty key with tracks that say nothing of their language. Subtitles turned
    // off are therefore remembered by a flag of their own, not by a language.
    void pseudoEntriesNameNoLanguage() {
        QCOMPARE(TrackMemory::languageKey(PlayerTrack::automatic()), QString());
        QCOMPARE(TrackMemory::languageKey(PlayerTrack::off()), QString());
    }

    // The kind is read from the title in either language, and anything unmarked counts as "full".
    // The test gives every track the code "spa", even "English SDH", so the language has no say
    // here.
    void subtitleKinds_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kind");
        QTest::newRow("forced") << "Español (Forzados)" << "forced";
        QTest::newRow("forced english") << "Forced" << "forced";
        QTest::newRow("sdh") << "English SDH" << "sdh";
        QTest::newRow("full") << "Español (Completos)" << "full";
        QTest::newRow("no title") << "" << "full";
    }
    void subtitleKinds() {
        QFETCH(QString, title);
        QFETCH(QString, kind);
        QCOMPARE(TrackMemory::subtitleKind(track(QStringLiteral("1"), QStringLiteral("spa"), title)), kind);
    }

    // Which audio track a remembered language picks, by id ("" = none: libmpv's choice stays).
    void audioMatches_data() {
        // The order of preference: the exact key first, wherever it stands in the list, then plain
        // Spanish and a regional variant standing in for each other. Among equals the first listed
        // wins.
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QList<PlayerTrack>>("tracks");
        QTest::addColumn<QString>("picked");
        const PlayerTrack latino = track(QStringLiteral("1"), QStringLiteral("es-419"));
        const PlayerTrack castellano = track(QStringLiteral("2"), QStringLiteral("es-ES"));
        const PlayerTrack plain = track(QStringLiteral("3"), QStringLiteral("spa"));
        const PlayerTrack english = track(QStringLiteral("4"), QStringLiteral("eng"));
        QTest::newRow("exact variant") << "es-ES" << withPseudo({latino, castellano, english}) << "2";
        // The plain track stands second, so taking the first Spanish one would give "1".
        QTest::newRow("exact plain over variants") << "es" << withPseudo({latino, plain, castellano}) << "3";
        QTest::newRow("exact variant over plain") << "es-419" << withPseudo({plain, latino}) << "1";
        QTest::newRow("plain takes the first variant") << "es" << withPseudo({castellano, latino}) << "2";
        QTest::newRow("a variant takes plain") << "es-419" << withPseudo({english, plain}) << "3";
        // Latino and castellano never replace each other: better no match than the wrong dub.
        QTest::newRow("never the other variant") << "es-419" << withPseudo({castellano, english}) << "";
        QTest::newRow("missing language") << "fr" << withPseudo({latino, english}) << "";
        // "eng" and "en" come down to the same key, so list order decides.
        QTest::newRow("first of two equal") << "en" << withPseudo({english, track(QStringLiteral("5"), QStringLiteral("en"))}) << "4";
        QTest::newRow("nothing remembered") << "" << withPseudo({latino}) << "";
        QTest::newRow("only pseudo-entries") << "es" << PlayerTrack::pseudoList() << "";
    }
    void audioMatches() {
        QFETCH(QString, remembered);
        QFETCH(QList<PlayerTrack>, tracks);
        QFETCH(QString, picked);
        const std::optional<PlayerTrack> match = TrackMemory::matchAudio(tracks, remembered);
        QCOMPARE(match ? match->id : QString(), picked);
    }

    // Each row runs against the three-track list in subtitleMatches. The language may fall back as
    // it does for audio, but the kind must agree.
    void subtitleMatches_data() {
        QTest::addColumn<TrackLanguageChoice>("choice");
        QTest::addColumn<QString>("picked");
        const auto sub = [](QString language, QString kind) {
            TrackLanguageChoice c;
            c.subtitleLanguage = language;
            c.subtitleKind = kind;
            return c;
        };
        TrackLanguageChoice off;
        off.subtitlesOff = true;
        QTest::newRow("full spanish") << sub("es", "full") << "1";
        QTest::newRow("forced spanish") << sub("es", "forced") << "2";
        QTest::newRow("english sdh") << sub("en", "sdh") << "3";
        // The only English track is SDH, and it isn't offered in place of a full one.
        QTest::newRow("english full is not there") << sub("en", "full") << "";
        QTest::newRow("latino full takes plain spanish") << sub("es-419", "full") << "1";
        // "Off" is a real match, the pseudo-entry with id "no"; an empty result means nothing was
        // picked.
        QTest::newRow("off") << off << "no";
        QTest::newRow("nothing remembered") << TrackLanguageChoice() << "";
    }
    void subtitleMatches() {
        QFETCH(TrackLanguageChoice, choice);
        QFETCH(QString, picked);
        const QList<PlayerTrack> tracks = withPseudo({track(QStringLiteral("1"), QStringLiteral("spa"), QStringLiteral("Español (Completos)")),
                                                      track(QStringLiteral("2"), QStringLiteral("spa"), QStringLiteral("Español (Forzados)")),
                                                      track(QStringLiteral("3"), QStringLiteral("eng"), QStringLiteral("English SDH"))});
        const std::optional<PlayerTrack> match = TrackMemory::matchSubtitles(tracks, choice);
        QCOMPARE(match ? match->id : QString(), picked);
    }

    // The first two rows make their text with toText(), so they check the round trip without
    // fixing the stored format. The others show that unreadable text gives an empty choice instead
    // of an error.
    void storedTextReadsBack_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TrackLanguageChoice>("choice");
        TrackLanguageChoice both;
        both.audioLanguage = QStringLiteral("es-419");
        both.subtitleLanguage = QStringLiteral("en");
        both.subtitleKind = QStringLiteral("sdh");
        TrackLanguageChoice off;
        off.audioLanguage = QStringLiteral("ja");
        off.subtitlesOff = true;
        QTest::newRow("audio and subtitles") << both.toText() << both;
        QTest::newRow("subtitles off") << off.toText() << off;
        QTest::newRow("not JSON") << "{audio" << TrackLanguageChoice();
        // Valid JSON, but not an object.
        QTest::newRow("a list") << "[1,2]" << TrackLanguageChoice();
        QTest::newRow("empty") << "" << TrackLanguageChoice();
    }
    void storedTextReadsBack() {
        QFETCH(QString, text);
        QFETCH(TrackLanguageChoice, choice);
        QCOMPARE(TrackLanguageChoice::fromText(text), choice);
    }

    // Each profile keeps its own choice, a guest the profile-less one; audio and subtitles are
    // remembered apart, and "Automático" forgets.
    void choicesPerProfile() {
        ScreenFixture f;
        TrackLanguageService& memory = f.trackLanguages();
        // No profile has been made active yet, so this is the guest's choice. An await that yields
        // no value counts as false and fails the check.
        QVERIFY(ScreenFixture::await(memory.rememberAudio(QStringLiteral("en"))).value_or(false));
        QVERIFY(f.preferences().readFileValue(QStringLiteral("kavro_track_languages_v1")).has_value());

        QVERIFY(ScreenFixture::finish(f.profiles().setActiveProfile(std::make_shared<const AccountProfile>(catalogpages::profile(QStringLiteral("a"), false)))));
        // The guest's "en" must not show through in a profile that has remembered nothing.
        QCOMPARE(ScreenFixture::await(memory.remembered()).value_or(TrackLanguageChoice()), TrackLanguageChoice());
        QVERIFY(ScreenFixture::await(memory.rememberAudio(QStringLiteral("ja"))).value_or(false));
        // Written separately from the audio: the "ja" stored just before has to survive this
        // second write, which is checked on the return to this profile.
        QVERIFY(ScreenFixture::await(memory.rememberSubtitles(QStringLiteral("es"), QStringLiteral("forced"), false)).value_or(false));

        QVERIFY(ScreenFixture::finish(f.profiles().setActiveProfile(std::make_shared<const AccountProfile>(catalogpages::profile(QStringLiteral("k"), true)))));
        // The last argument says subtitles are off; language and kind stay empty.
        QVERIFY(ScreenFixture::await(memory.rememberSubtitles({}, {}, true)).value_or(false));
        TrackLanguageChoice kids = ScreenFixture::await(memory.remembered()).value_or(TrackLanguageChoice());
        QVERIFY(kids.subtitlesOff);
        QVERIFY(!kids.remembersAudio());

        // Back to the first profile, to see that what "k" stored has not touched it.
        QVERIFY(ScreenFixture::finish(f.profiles().setActiveProfile(std::make_shared<const AccountProfile>(catalogpages::profile(QStringLiteral("a"), false)))));
        TrackLanguageChoice adult = ScreenFixture::await(memory.remembered()).value_or(TrackLanguageChoice());
        QCOMPARE(adult.audioLanguage, QStringLiteral("ja"));
        QCOMPARE(adult.subtitleLanguage, QStringLiteral("es"));
        QCOMPARE(adult.subtitleKind, QStringLiteral("forced"));
        QVERIFY(!adult.subtitlesOff);

        // "Automático" for both: nothing left, the key goes.
        QVERIFY(ScreenFixture::await(memory.rememberAudio({})).value_or(false));
        // Same empty strings as in the call for "k", but with false: this forgets the subtitles
        // instead of remembering them as off.
        QVERIFY(ScreenFixture::await(memory.rememberSubtitles({}, {}, false)).value_or(false));
        QVERIFY(ScreenFixture::await(memory.remembered()).value_or(TrackLanguageChoice()).isEmpty());
        // An emptied choice leaves no entry behind, not even an empty one.
        QVERIFY(!f.preferences().readFileValue(TrackLanguageService::storageKey(QStringLiteral("a"))).has_value());
        // The guest's stays.
        QCOMPARE(TrackLanguageChoice::fromText(f.preferences().readFileValue(QStringLiteral("kavro_track_languages_v1"))).audioLanguage,
                 QStringLiteral("en"));
    }
};

KAVRO_TEST_MAIN(TrackMemoryTest)
#include "tst_track_memory.moc"
