/*
 * Checks what the player's control and track-naming functions return for fixed inputs, from time,
 * speed and volume texts to button sizes, labels and the next track to select. Table-driven checks
 * come in pairs: Qt Test runs the method ending in _data first, then calls its namesake once per
 * row to fetch the columns and compare. The tests share no state, so their order doesn't matter.
 * Expected texts are Spanish and compared character for character. The two round tests instead
 * feed each returned track back in as the current one, to show the whole cycle and where it wraps.
 */
#include "TestMain.h"

#include "presentation/screens/player/PlayerControls.h"
#include "presentation/screens/player/TrackNames.h"

using namespace kavro;
namespace pc = kavro::PlayerControls;
namespace tn = kavro::TrackNames;

namespace {
// The arguments run id, language, title, while PlayerTrack is filled id, title, language, so the
// middle two swap places here. Both are strings, so a mix-up would compile and show only as wrong
// names.
PlayerTrack track(const QString& id, const QString& language = {}, const QString& title = {},
                  const QString& codec = {}, const QString& channels = {}) {
    return PlayerTrack{id, title, language, codec, channels, false};
}
// Reduces tracks to their ids so that a list can be compared in one step, order and length
// included.
QStringList ids(const QList<PlayerTrack>& tracks) {
    QStringList out;
    for (const PlayerTrack& t : tracks)
        out << t.id;
    return out;
}
}  // namespace

// The controls' texts, steps and sizes, and the tracks' names, lines, badge and rounds.
class PlayerControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Milliseconds are cut to whole seconds, so 59'999 gives 00:59 and not 01:00. The hour part
    // appears once an hour is reached and isn't padded: 3'723'000 ms is 3723 s, or 3600 + 120 + 3,
    // giving 1:02:03.
    void durations_data() {
        // Qt Test checks that each value in a row has exactly the type of its column. A bare 0 is
        // an int, hence the qint64 casts below.
        QTest::addColumn<qint64>("millis");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("65 s") << qint64(65'000) << "01:05";
        QTest::newRow("245 s") << qint64(245'000) << "04:05";
        QTest::newRow("fractions truncate") << qint64(59'999) << "00:59";
        QTest::newRow("an hour") << qint64(3'600'000) << "1:00:00";
        QTest::newRow("3723 s") << qint64(3'723'000) << "1:02:03";
        QTest::newRow("ten hours") << qint64(36'000'000) << "10:00:00";
        QTest::newRow("negative reads as zero") << qint64(-4'000) << "00:00";
    }
    void durations() {
        // QFETCH finds the column by the variable's name and type, so changing either side alone
        // stops the test at run time.
        QFETCH(qint64, millis);
        QFETCH(QString, text);
        QCOMPARE(pc::_formatDuration(millis), text);
    }

    // Without a duration there is nothing to subtract from, so dashes take the place of a time.
    // Otherwise the text is duration minus position: 65'000 - 5'000 = 60'000 ms, or -01:00. A
    // negative difference is held at zero.
    void remainingTime() {
        QCOMPARE(pc::remainingText(5'000, 0), QStringLiteral("--:--"));
        QCOMPARE(pc::remainingText(5'000, 65'000), QStringLiteral("-01:00"));
        // Past the reported end (the position runs ahead of a rounded duration).
        QCOMPARE(pc::remainingText(66'000, 65'000), QStringLiteral("-00:00"));
    }

    // The steps form a ring of 0.5, 0.75, 1.0, 1.25, 1.5 and 2.0, so next wraps from 2.0 to 0.5
    // and previous from 0.5 to 2.0. Whole rates keep one decimal.
    void speeds_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("next");
        QTest::addColumn<double>("previous");
        QTest::addColumn<QString>("rowTitle");
        QTest::addColumn<QString>("rowDescription");
        QTest::newRow("0.5") << 0.5 << "0.5" << 0.75 << 2.0 << "0.5x" << "Cámara lenta / Medio ritmo";
        QTest::newRow("0.75") << 0.75 << "0.75" << 1.0 << 0.5 << "0.75x" << "Pausado";
        QTest::newRow("1.0") << 1.0 << "1.0" << 1.25 << 0.75 << "1.0x (Normal)" << "Velocidad estándar de emisión";
        QTest::newRow("1.25") << 1.25 << "1.25" << 1.5 << 1.0 << "1.25x" << "Ligeramente acelerado";
        QTest::newRow("1.5") << 1.5 << "1.5" << 2.0 << 1.25 << "1.5x" << "Rápido";
        QTest::newRow("2.0") << 2.0 << "2.0" << 0.5 << 1.5 << "2.0x" << "Doble velocidad";
        // A rate that is not a step moves as if it were 1.0, whatever its size: 1.1 and 3.0 both
        // go up to 1.25 and down to 0.75. Starting from the nearest step would take 3.0 from 2.0
        // to 0.5 instead.
        QTest::newRow("not a step") << 1.1 << "1.1" << 1.25 << 0.75 << "1.1x" << "Velocidad personalizada";
        QTest::newRow("three") << 3.0 << "3.0" << 1.25 << 0.75 << "3.0x" << "Velocidad personalizada";
    }
    void speeds() {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QFETCH(double, next);
        QFETCH(double, previous);
        QFETCH(QString, rowTitle);
        QFETCH(QString, rowDescription);
        QCOMPARE(pc::rateText(rate), text);
        QCOMPARE(pc::_cycleSpeed(rate), next);
        // The second argument reverses the direction; left out, the step goes up.
        QCOMPARE(pc::_cycleSpeed(rate, true), previous);
        QCOMPARE(pc::speedRow(rate).title, rowTitle);
        QCOMPARE(pc::speedRow(rate).description, rowDescription);
    }

    // Width or height alone can decide the label, so films with a wide picture keep their class:
    // 1920x800 is 1080p although it has only 800 lines. With neither reported the answer is HD.
    void resolutionLabels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("label");
        QTest::newRow("nothing reported") << 0 << 0 << "HD";
        QTest::newRow("3840x1600") << 3840 << 1600 << "4K";
        QTest::newRow("height alone 2160") << 0 << 2160 << "4K";
        QTest::newRow("2560x1080") << 2560 << 1080 << "2K";
        QTest::newRow("1920x800") << 1920 << 800 << "1080p";
        QTest::newRow("1280x534") << 1280 << 534 << "720p";
        QTest::newRow("854x356") << 854 << 356 << "480p";
        QTest::newRow("640x360") << 640 << 360 << "360p";
        // A small size is named by its height, so 0x240 gives 240p. A width of 640 without a
        // height leaves no number to print and falls back to HD.
        QTest::newRow("width alone, small") << 640 << 0 << "HD";
        QTest::newRow("height alone, small") << 0 << 240 << "240p";
    }
    void resolutionLabels() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, label);
        QCOMPARE(pc::_getVideoResolutionLabel(width, height), label);
    }

    // The delta is a share of the full range and the volume a percentage, so 0.1 adds 10 points:
    // 37.5 becomes 47.5. Results are held between 0 and 100, as with 95 + 10 and 5 - 10. The toast
    // cuts the fraction to 47% while the volume itself keeps it.
    void volumeSteps_data() {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("after");
        QTest::addColumn<QString>("toast");
        QTest::newRow("up at 95") << 95.0 << 0.1 << 100.0 << "Volumen: 100%";
        QTest::newRow("down at 5") << 5.0 << -0.1 << 0.0 << "Volumen: 0%";
        QTest::newRow("up from 37.5 truncates") << 37.5 << 0.1 << 47.5 << "Volumen: 47%";
        QTest::newRow("down at 0 stays") << 0.0 << -0.1 << 0.0 << "Volumen: 0%";
    }
    void volumeSteps() {
        QFETCH(double, volume);
        QFETCH(double, delta);
        QFETCH(double, after);
        QFETCH(QString, toast);
        // QCOMPARE on doubles allows a tiny relative error, which absorbs rounding. Against 0.0 it
        // allows none, so the lower bound has to be hit exactly.
        QCOMPARE(pc::adjustedVolume(volume, delta), after);
        QCOMPARE(pc::volumeText(pc::adjustedVolume(volume, delta)), toast);
    }

    // The step returns a new volume and its message, but nothing of the old level. Muting at 40
    // gives 0, and a call with that 0 gives 100, not 40.
    void muteForgetsTheLevel() {
        const auto muted = pc::muteStep(40);
        QCOMPARE(muted.volume, 0.0);
        QCOMPARE(muted.feedback, QStringLiteral("Silenciado"));
        const auto back = pc::muteStep(muted.volume);
        QCOMPARE(back.volume, 100.0);
        QCOMPARE(back.feedback, QStringLiteral("Sonido activado"));
    }

    // Positions are in milliseconds but the step is in seconds: 20'000 + 10 * 1000 = 30'000. The
    // target is held between 0 and the duration, so 55'000 + 10'000 stops at 60'000 and 4'000 -
    // 10'000 at 0.
    void seeking_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<qint64>("target");
        QTest::newRow("forward") << qint64(20'000) << qint64(60'000) << 10 << qint64(30'000);
        QTest::newRow("5 s from the end") << qint64(55'000) << qint64(60'000) << 10 << qint64(60'000);
        QTest::newRow("back in the first 10 s") << qint64(4'000) << qint64(60'000) << -10 << qint64(0);
        // A duration of 0 leaves no room to move, so a forward step made before the length is
        // known stays at the start.
        QTest::newRow("no duration yet") << qint64(0) << qint64(0) << 10 << qint64(0);
    }
    void seeking() {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(int, seconds);
        QFETCH(qint64, target);
        QCOMPARE(pc::seekTarget(position, duration, seconds), target);
    }

    // The fraction is position over duration, here 15'000 / 60'000 = 0.25, held between 0 and 1
    // for positions outside the range. A duration of 0 gives 0.0 and not the result of a division
    // by zero.
    void seekFractions() {
        QCOMPARE(pc::seekFraction(5'000, 0), 0.0);
        QCOMPARE(pc::seekFraction(15'000, 60'000), 0.25);
        QCOMPARE(pc::seekFraction(70'000, 60'000), 1.0);
        QCOMPARE(pc::seekFraction(-1, 60'000), 0.0);
    }

    // A narrower row gets smaller buttons and a smaller gap, in two stages. Compact depends on the
    // overlay's height: 250 is compact, 280 no longer is.
    void sizeClasses_data() {
        QTest::addColumn<QSizeF>("overlay");
        QTest::addColumn<double>("row");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QList<int>>("diameters");  // play, other buttons, icons
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("track");
        QTest::newRow("wide") << QSizeF(1280, 720) << 1200.0 << false << false << QList<int>{48, 38, 20} << 14.0 << 4.0;
        QTest::newRow("row below 600") << QSizeF(560, 720) << 520.0 << false << true << QList<int>{42, 34, 18} << 6.0 << 3.5;
        QTest::newRow("row below 380") << QSizeF(360, 640) << 330.0 << false << true << QList<int>{36, 28, 15} << 3.5 << 3.5;
        // Compact brings the smallest buttons and the thinnest track even with a wide row, but
        // leaves the gap alone: at a row of 1200 it stays 14.0.
        QTest::newRow("compact, wide row") << QSizeF(1280, 250) << 1200.0 << true << false << QList<int>{36, 28, 15} << 14.0 << 3.0;
        QTest::newRow("height 280 is not compact") << QSizeF(1280, 280) << 1200.0 << false << false << QList<int>{48, 38, 20} << 14.0 << 4.0;
    }
    void sizeClasses() {
        QFETCH(QSizeF, overlay);
        QFETCH(double, row);
        QFETCH(bool, compact);
        QFETCH(bool, narrow);
        QFETCH(QList<int>, diameters);
        QFETCH(double, gap);
        QFETCH(double, track);
        // The third argument is derived as 32 less than the overlay's width, 1248 for 1280, while
        // the row's width comes from the table on its own.
        const pc::Layout l = pc::layoutFor(overlay.width(), overlay.height(), overlay.width() - 32, row);
        QCOMPARE(l.compact, compact);
        QCOMPARE(l.narrowTop, narrow);
        // The extra parentheses keep the commas in the list from splitting the macro's arguments;
        // braces alone don't do that.
        QCOMPARE((QList<int>{l.playDiameter, l.buttonDiameter, l.iconSize}), diameters);
        QCOMPARE(l.gap, gap);
        QCOMPARE(l.trackHeight, track);
    }

    // The code or the title can name the language, and the title can add a region or a tag. A
    // track with neither gets a number. The first column picks the subtitle or the audio function,
    // which differ in their tags and in how they treat the id "no".
    void trackNames_data() {
        QTest::addColumn<bool>("subtitle");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("index");  // -1: none
        QTest::addColumn<QString>("name");
        // The id "no" has a name of its own among subtitles. As an audio track it is numbered like
        // a nameless one, so index 1 gives 2.
        QTest::newRow("subtitles off") << true << "no" << "" << "" << 1 << "Desactivados";
        QTest::newRow("audio off is numbered") << false << "no" << "" << "" << 1 << "Pista de Audio 2";
        QTest::newRow("auto") << false << "auto" << "" << "" << 0 << "Automático";
        // The region of Spanish can come from the code (es-419, lat, es-ES) or from the title
        // beside a plain spa. Without either hint the name stays Español.
        QTest::newRow("es-419") << false << "1" << "es-419" << "" << -1 << "Español (Latino)";
        QTest::newRow("spa titled Latino") << false << "1" << "spa" << "Latino" << -1 << "Español (Latino)";
        QTest::newRow("lat code") << false << "1" << "lat" << "" << -1 << "Español (Latino)";
        QTest::newRow("spa titled Castellano") << false << "2" << "spa" << "Castellano" << -1 << "Español (Castellano)";
        QTest::newRow("es-ES") << false << "2" << "es-ES" << "" << -1 << "Español (Castellano)";
        QTest::newRow("spa") << false << "3" << "spa" << "" << -1 << "Español";
        QTest::newRow("title Spanish") << false << "3" << "" << " Spanish " << -1 << "Español";
        // The forced tag is read from the title, in Spanish or English, and goes after the region.
        // An audio track with the same title keeps the plain name, and SDH follows the same rule.
        QTest::newRow("forced spa") << true << "4" << "spa" << "Forzados" << -1 << "Español [Forzados]";
        QTest::newRow("forced latino") << true << "4" << "es-419" << "Forced" << -1 << "Español (Latino) [Forzados]";
        QTest::newRow("forced castellano") << true << "4" << "spa" << "Castellano forzados" << -1
                                           << "Español (Castellano) [Forzados]";
        QTest::newRow("forced only for subtitles") << false << "4" << "spa" << "Forzados" << -1 << "Español";
        QTest::newRow("English SDH") << true << "5" << "eng" << "English SDH" << -1 << "Inglés [SDH]";
        QTest::newRow("English original audio") << false << "5" << "eng" << "English (Original)" << -1 << "Inglés (Original)";
        QTest::newRow("SDH only for subtitles") << false << "5" << "eng" << "English SDH" << -1 << "Inglés";
        QTest::newRow("en-US") << false << "5" << "en-US" << "" << -1 << "Inglés";
        QTest::newRow("jpn original") << false << "6" << "jpn" << "Japanese original" << -1 << "Japonés (Original)";
        QTest::newRow("jpn") << false << "6" << "jpn" << "" << -1 << "Japonés";
        QTest::newRow("fre") << false << "7" << "fre" << "" << -1 << "Francés";
        QTest::newRow("title alemán") << false << "7" << "" << "Alemán" << -1 << "Alemán";
        QTest::newRow("ita") << false << "7" << "ita" << "" << -1 << "Italiano";
        QTest::newRow("pt-BR") << false << "7" << "pt-BR" << "" << -1 << "Portugués";
        QTest::newRow("code with br") << false << "7" << "bre" << "" << -1 << "Portugués";
        QTest::newRow("kor") << false << "7" << "kor" << "" << -1 << "Coreano";
        QTest::newRow("title mandarin") << false << "7" << "" << "Mandarin" << -1 << "Chino";
        QTest::newRow("rus") << false << "7" << "rus" << "" << -1 << "Ruso";
        QTest::newRow("title árabe") << false << "7" << "" << "Árabe" << -1 << "Árabe";
        QTest::newRow("hin") << false << "7" << "hin" << "" << -1 << "Hindi";
        // A language without a name in the list is shown by its code in capitals, so it can still
        // be told apart.
        QTest::newRow("tha without title") << false << "7" << "tha" << "" << -1 << "Idioma (THA)";
        // The codes und and mis count as no language, so the title is used next, trimmed. Generic
        // titles such as Track 2 or STEREO are passed over, and the track is numbered instead.
        QTest::newRow("und with AAC 2.0") << false << "7" << "und" << " AAC 2.0 " << -1 << "AAC 2.0";
        // The number is the index plus one when an index is given, so 3 makes 4. Without one the
        // track's id is used, here 7. The 2 in the title plays no part.
        QTest::newRow("und with Track 2, sheet") << false << "7" << "und" << "Track 2" << 3 << "Pista de Audio 4";
        QTest::newRow("und with Track 2, key") << false << "7" << "und" << "Track 2" << -1 << "Pista de Audio 7";
        QTest::newRow("generic ignores case") << false << "7" << "" << "STEREO" << -1 << "Pista de Audio 7";
        QTest::newRow("mis") << true << "8" << "mis" << "" << -1 << "Subtítulo 8";
        QTest::newRow("nameless, sheet") << false << "1" << "" << "" << 2 << "Pista de Audio 3";
        QTest::newRow("nameless, key") << false << "1" << "" << "" << -1 << "Pista de Audio 1";
        QTest::newRow("free title") << true << "9" << "" << "Comentarios del director" << -1 << "Comentarios del director";
    }
    void trackNames() {
        QFETCH(bool, subtitle);
        QFETCH(QString, id);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(int, index);
        QFETCH(QString, name);
        const PlayerTrack t = track(id, language, title);
        // Only an empty optional makes the name functions fall back to the id, so the table's -1
        // must not reach them as a position.
        const std::optional<int> at = index < 0 ? std::nullopt : std::optional<int>(index);
        QCOMPARE(subtitle ? tn::_getSubtitleTrackName(t, at) : tn::_getAudioTrackName(t, at), name);
    }

    // The line joins title, codec in capitals and channels with bullets and skips the parts that
    // are empty. With no part left it uses a fixed text.
    void audioLines_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << "" << "" << "" << "" << "Pista de audio principal";
        // The title appears only when it adds to the track's name. Here spa names the track
        // Español, so Doblaje 2019 is shown; in the next row Comentarios is itself the name and is
        // left out.
        QTest::newRow("title differs from the name") << "spa" << "Doblaje 2019" << "aac" << "stereo"
                                                     << "Doblaje 2019 • AAC • Estéreo 2.0";
        QTest::newRow("title is the name") << "" << "Comentarios" << "" << "" << "Pista de audio principal";
        QTest::newRow("5.1(side)") << "eng" << "" << "eac3" << "5.1(side)" << "EAC3 • Surround 5.1";
        QTest::newRow("7.1") << "eng" << "" << "" << "7.1" << "Surround 7.1";
        // Channels can come as a layout or as a count: 6 and 5.1(side) both read Surround 5.1.
        QTest::newRow("six channels") << "eng" << "" << "" << "6" << "Surround 5.1";
        QTest::newRow("mono") << "eng" << "" << "" << "mono" << "mono canales";
        // The word unknown followed by a count is read by the count. unknown2 is stereo and
        // unknown8 is 7.1, while 3 has no name and stays a number.
        QTest::newRow("unknown2") << "" << "" << "aac" << "unknown2" << "AAC • Estéreo 2.0";
        QTest::newRow("unknown6") << "" << "" << "" << "unknown6" << "Surround 5.1";
        QTest::newRow("unknown8") << "" << "" << "" << "unknown8" << "Surround 7.1";
        QTest::newRow("unknown3") << "" << "" << "" << "unknown3" << "3 canales";
    }
    void audioLines() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, codec);
        QFETCH(QString, channels);
        QFETCH(QString, line);
        QCOMPARE(tn::_buildAudioSubtitleSpec(track(QStringLiteral("1"), language, title, codec, channels)), line);
    }

    // The kind, read from the title, comes first and the codec in capitals second. A missing codec
    // reads Incrustado, so a plain track still gets a line. The id "no" has a text of its own.
    void subtitleLines_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("line");
        QTest::newRow("off") << "no" << "" << "" << "Sin subtítulos en pantalla";
        QTest::newRow("forced") << "3" << "Forzados" << "subrip" << "Solo forzados • SUBRIP";
        QTest::newRow("sdh") << "3" << "English SDH" << "ass" << "Accesibilidad (SDH) • ASS";
        QTest::newRow("full") << "3" << "Full" << "" << "Completos • Incrustado";
        QTest::newRow("completos") << "3" << "Español completo" << "webvtt" << "Completos • WEBVTT";
        QTest::newRow("plain") << "3" << "" << "" << "Incrustado";
    }
    void subtitleLines() {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, codec);
        QFETCH(QString, line);
        QCOMPARE(tn::_buildSubtitleSpec(track(id, QString(), title, codec)), line);
    }

    // The pseudo-entries count as audio, so they are enough for Dual Audio. A single audio track
    // adds no part beside Sub, and with both lists empty the badge falls back to Audio.
    void badges() {
        const QList<PlayerTrack> pseudo = PlayerTrack::pseudoList();
        QCOMPARE(tn::_getVideoBadgeLabel("1080p", {}, {}), QStringLiteral("1080p • Audio"));
        QCOMPARE(tn::_getVideoBadgeLabel("1080p", pseudo, {}), QStringLiteral("1080p • Dual Audio"));
        QCOMPARE(tn::_getVideoBadgeLabel("720p", {track("1")}, pseudo), QStringLiteral("720p • Sub"));
        // Once tracks are reported both lists hold at least their pseudo-entries.
        QCOMPARE(tn::_getVideoBadgeLabel("HD", pseudo + QList{track("1")}, pseudo), QStringLiteral("HD • Dual Audio • Sub"));
        QVERIFY(!tn::hasTrackChoice({}, {}));
        QVERIFY(tn::hasTrackChoice(pseudo, {}));
    }

    // Audio follows the order of the list, pseudo-entries included, and wraps after the last. Five
    // steps over four entries show the return to auto.
    void audioRound() {
        // An empty list yields no track, so a caller has to test the result before dereferencing
        // it. The loop below can skip that because its list has entries.
        QVERIFY(!tn::nextAudioTrack({}, {}));
        const QList<PlayerTrack> audio = PlayerTrack::pseudoList() + QList{track("1", "spa"), track("2", "eng")};
        QStringList visited;
        PlayerTrack current;  // none before the first open
        for (int i = 0; i < 5; ++i) {
            current = *tn::nextAudioTrack(audio, current);
            visited << current.id;
        }
        QCOMPARE(visited, (QStringList{"auto", "no", "1", "2", "auto"}));
        // A current track no longer in the list starts again from the first.
        QCOMPARE(tn::nextAudioTrack(audio, track("9"))->id, QStringLiteral("auto"));
    }

    // Unlike the audio round, this one puts off last: automatic, the real tracks, then off.
    // Comparing display names ties the round to the naming function as well.
    void subtitleRound() {
        const QList<PlayerTrack> subs = PlayerTrack::pseudoList() + QList{track("3", "spa"), track("4", "eng")};
        QStringList visited;
        PlayerTrack current;
        for (int i = 0; i < 5; ++i) {
            current = tn::nextSubtitleTrack(subs, current);
            visited << tn::_getSubtitleTrackName(current);
        }
        QCOMPARE(visited, (QStringList{"Automático", "Español", "Inglés", "Desactivados", "Automático"}));
        // Before any tracks: the round is the off entry alone.
        QCOMPARE(ids({tn::nextSubtitleTrack({}, {}), tn::nextSubtitleTrack({}, PlayerTrack::off())}),
                 (QStringList{"no", "no"}));
    }
};

// The include below brings in the meta-object code that moc generates for the Q_OBJECT class in
// this source file; without it the program doesn't link.
KAVRO_TEST_MAIN(PlayerControlsTest)
#include "tst_player_controls.moc"
