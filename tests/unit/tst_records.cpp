// Readers and writers of the records that travel through the service client.

#include "TestMain.h"

#include "data/models/AccountProfile.h"
#include "data/models/JsonText.h"
#include "data/models/MediaItem.h"
#include "data/models/StreamResolution.h"
#include "data/models/UserDevice.h"
#include "data/models/UserProfile.h"
#include "data/models/WatchHistoryItem.h"
#include "presentation/views/IconItem.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <ctime>
#include <limits>

#include <boost/json.hpp>

namespace json = boost::json;
using namespace kavro;

namespace {

// Parses text whose root must be a JSON object. Malformed text or another root, such as a list or
// a number, makes Boost.JSON throw, so the test fails here before the reader under test runs. The
// length is passed explicitly because string_view otherwise counts up to the first zero byte.
json::object obj(const QByteArray& text) {
    return json::parse(json::string_view(text.constData(), size_t(text.size()))).as_object();
}

// Counterpart of obj() for cases whose root may be a bare scalar such as 8.0 or "Año 2", which
// as_object() would refuse.
json::value val(const QByteArray& text) {
    return json::parse(json::string_view(text.constData(), size_t(text.size())));
}

// Compact text in the object's own key order. Comparing it as bytes therefore also checks the
// order of keys and whether a number was written as 7.0, "7.0" or 7, which a comparison of two
// JSON objects would not show for the order.
QByteArray serialized(const json::object& o) {
    return QByteArray::fromStdString(json::serialize(o));
}

// Boost.JSON objects iterate in insertion order, so this list shows the order in which a writer
// added its keys. It keeps that order unsorted on purpose: the tests compare it position by
// position.
QStringList keysOf(const json::object& o) {
    QStringList keys;
    for (const auto& kv : o)
        keys << QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size()));
    return keys;
}

}  // namespace

// Qt Test finds these methods as private slots through moc, runs initTestCase() before the rest
// and then follows declaration order. A slot ending in _data fills the table for the slot of the
// same name without the suffix, which then runs once per row. Renaming one of such a pair without
// the other leaves the test without its rows, and QFETCH fails.
class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void textForm_data();
    void textForm();
    void listElementsKeepNullAsText();

    void mediaItemId_data();
    void mediaItemId();
    void mediaItemGenres_data();
    void mediaItemGenres();
    void mediaItemType_data();
    void mediaItemType();
    void mediaItemCounts_data();
    void mediaItemCounts();
    void mediaItemDefaultsAndAlternatives();
    void mediaItemRoundTripKeepsOrderAndNumbers();
    void isAnimated_data();
    void isAnimated();

    void seasonReading_data();
    void seasonReading();
    void seasonCopyWith();
    void episodeReading_data();
    void episodeReading();
    void episodeToJsonKeyOrder();

    void userProfileCounters_data();
    void userProfileCounters();
    void userProfileTexts();

    void deviceLastActive_data();
    void deviceLastActive();
    void deviceUnreadableLastActiveIsNow_data();
    void deviceUnreadableLastActiveIsNow();
    void deviceFormattedLastActive_data();
    void deviceFormattedLastActive();
    void deviceKinds_data();
    void deviceKinds();
    void deviceDatedFormUsesOwnZone();

    void accountProfileReading();
    void accountProfileDates_data();
    void accountProfileDates();
    void avatarPresets();

    void historyItemReading_data();
    void historyItemReading();
    void historyItemUnreadable_data();
    void historyItemUnreadable();
    void historyItemDerived_data();
    void historyItemDerived();
    void historyItemRoundTrip();
    void historyItemDatesRoundTrip_data();
    void historyItemDatesRoundTrip();

    void streamResolutionFailure();
    void qmlReadsRecords();
};

void TestRecords::initTestCase() {
    // A zone east of UTC, so local and UTC dates differ late in the UTC evening.
    qputenv("TZ", "Asia/Tokyo");
    // The C library may hold zone data it has already loaded, so the new TZ value is made
    // effective before the first local date is computed. The check below proves that it took hold:
    // 23:30 UTC plus nine hours is 08:30 on the next day. The tests for local dates depend on this
    // offset.
    tzset();
    QCOMPARE(QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC).toLocalTime().date(), QDate(2024, 3, 6));
}

// ---- text form ----

void TestRecords::textForm_data() {
    // The column name and type must match the QFETCH in the test exactly, since Qt looks the value
    // up by name and aborts on a different type.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("string") << QByteArray(R"("Año 2")") << QStringLiteral("Año 2");
    QTest::newRow("integer") << QByteArray("8") << QStringLiteral("8");
    QTest::newRow("negative integer") << QByteArray("-12") << QStringLiteral("-12");
    // A number written with a fraction part is a double to the parser and keeps its ".0" as text,
    // while 8 stays an integer and gives "8". Identifiers, years and ratings pass through this
    // form, so the two must not be merged.
    QTest::newRow("integral double") << QByteArray("8.0") << QStringLiteral("8.0");
    QTest::newRow("exponent integral") << QByteArray("1e2") << QStringLiteral("100.0");
    QTest::newRow("fraction") << QByteArray("7.25") << QStringLiteral("7.25");
    QTest::newRow("shortest round trip") << QByteArray("0.1") << QStringLiteral("0.1");
    // From this size on the text uses an exponent with an explicit plus sign, whereas 1e2 above is
    // spelled out as 100.0.
    QTest::newRow("huge") << QByteArray("1e21") << QStringLiteral("1e+21");
    QTest::newRow("tiny") << QByteArray("1.5e-7") << QStringLiteral("1.5e-7");
    // This is the largest unsigned 64-bit value. It exceeds the signed range, so a text form that
    // went through a signed integer or a double would change its digits.
    QTest::newRow("big unsigned") << QByteArray("18446744073709551615") << QStringLiteral("18446744073709551615");
    QTest::newRow("true") << QByteArray("true") << QStringLiteral("true");
    QTest::newRow("false") << QByteArray("false") << QStringLiteral("false");
    QTest::newRow("object") << QByteArray(R"({"a":1})") << QStringLiteral(R"({"a":1})");
}

// Goes through val() because most rows are scalars. The same conversion feeds the text fields of
// the records, so a changed expectation here would also show in ids, years and genres.
void TestRecords::textForm() {
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(jsontext::textForm(val(json)), expected);
}

// Elements of a text list are converted one by one and none is dropped, so positions and counts
// stay those of the input. A null element becomes the word "null", and 8 and 8.0 remain distinct.
void TestRecords::listElementsKeepNullAsText() {
    const MediaItem m = MediaItem::fromJson(obj(R"({"genres":["Drama",null,8,8.0],"partes":["a",null]})"));
    QCOMPARE(m.genres, (QStringList{"Drama", "null", "8", "8.0"}));
    QCOMPARE(*m.partes, (QStringList{"a", "null"}));
    // A null key is absent, not the text "null".
    QVERIFY(!MediaItem::fromJson(obj(R"({"year":null})")).year);
}

// ---- MediaItem ----

void TestRecords::mediaItemId_data() {
    // Two keys can carry the id and "_id" is tried first. A null there counts as absent, so the
    // reader goes on to "id". With neither key the id is an empty string and the record is still
    // read.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");
    QTest::newRow("_id wins") << QByteArray(R"({"_id":"a1","id":"b2"})") << "a1";
    QTest::newRow("numeric id") << QByteArray(R"({"id":123})") << "123";
    QTest::newRow("null _id falls back") << QByteArray(R"({"_id":null,"id":"b2"})") << "b2";
    QTest::newRow("neither") << QByteArray(R"({})") << "";
}

void TestRecords::mediaItemId() {
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    QCOMPARE(MediaItem::fromJson(obj(json)).id, id);
}

// Genres come from a "genres" list or, when that is not a list, from one comma-separated "genre"
// string. The pieces are trimmed but empty ones are kept: "a,,b" gives three genres and an empty
// string gives one empty genre, not an empty list.
void TestRecords::mediaItemGenres_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("genres");
    QTest::newRow("comma string trimmed") << QByteArray(R"({"genre":"Acción , Drama,  Terror"})")
                                          << QStringList{"Acción", "Drama", "Terror"};
    QTest::newRow("empty string gives one empty genre") << QByteArray(R"({"genre":""})") << QStringList{""};
    QTest::newRow("empty pieces stay") << QByteArray(R"({"genre":"a,,b"})") << QStringList{"a", "", "b"};
    QTest::newRow("list wins over string") << QByteArray(R"({"genres":["X"],"genre":"Y,Z"})") << QStringList{"X"};
    // A "genres" value of the wrong kind does not end the search; the string "X" is passed over
    // and "genre" supplies Y.
    QTest::newRow("list not a list falls to string") << QByteArray(R"({"genres":"X","genre":"Y"})") << QStringList{"Y"};
    QTest::newRow("genre not a string") << QByteArray(R"({"genre":5})") << QStringList{};
    QTest::newRow("none") << QByteArray(R"({})") << QStringList{};
}

void TestRecords::mediaItemGenres() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, genres);
    QCOMPARE(MediaItem::fromJson(obj(json)).genres, genres);
}

// The type is reduced to one of three words by a case-insensitive substring search. "serie" is
// looked for before "anime", so "anime-serie" becomes series. Anything unrecognized, missing or
// not text falls back to movie.
void TestRecords::mediaItemType_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("type");
    QTest::newRow("series upper") << QByteArray(R"({"type":"SERIES"})") << "series";
    QTest::newRow("contains serie") << QByteArray(R"({"type":"miniserie"})") << "series";
    QTest::newRow("anime mixed case") << QByteArray(R"({"type":"AniMe"})") << "anime";
    QTest::newRow("serie before anime") << QByteArray(R"({"type":"anime-serie"})") << "series";
    QTest::newRow("other word") << QByteArray(R"({"type":"documental"})") << "movie";
    QTest::newRow("missing") << QByteArray(R"({})") << "movie";
    QTest::newRow("number") << QByteArray(R"({"type":3})") << "movie";
}

void TestRecords::mediaItemType() {
    QFETCH(QByteArray, json);
    QFETCH(QString, type);
    QCOMPARE(MediaItem::fromJson(obj(json)).type, type);
}

// Both totals prefer an explicit integer and otherwise count a list. A value such as 3.0 or 2.0 is
// a double and is passed over, even though it is integral. Episodes fall back to the length of
// partes, then 0; seasons fall back to the length of the seasons list, then 1.
void TestRecords::mediaItemCounts_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("episodesTotal");
    QTest::addColumn<int>("seasonsTotal");
    QTest::addColumn<int>("seasonCount");  // -1: no seasons list
    // Twelve entries, spliced into two rows: alone they give 12 episodes, next to an explicit
    // episodesTotal of 3 they give 3.
    const QByteArray twelve = R"("1","2","3","4","5","6","7","8","9","10","11","12")";
    QTest::newRow("partes count") << (R"({"partes":[)" + twelve + "]}") << 12 << 1 << -1;
    QTest::newRow("episodesTotal wins") << (R"({"episodesTotal":3,"partes":[)" + twelve + "]}") << 3 << 1 << -1;
    QTest::newRow("episodesTotal 3.0 is not an integer") << QByteArray(R"({"episodesTotal":3.0,"partes":["a"]})") << 1 << 1 << -1;
    QTest::newRow("three seasons") << QByteArray(R"({"seasons":[{},{},{}]})") << 0 << 3 << 3;
    // An empty list is still present, so the record holds a list of size 0, yet the total stays at
    // its minimum of 1.
    QTest::newRow("empty seasons") << QByteArray(R"({"seasons":[]})") << 0 << 1 << 0;
    QTest::newRow("seasons_total 2.0 ignored") << QByteArray(R"({"seasons_total":2.0,"seasons":[{},{},{}]})") << 0 << 3 << 3;
    QTest::newRow("seasons_total integer") << QByteArray(R"({"seasons_total":2,"seasons":[{},{},{}]})") << 0 << 2 << 3;
    QTest::newRow("seasonsTotal first") << QByteArray(R"({"seasonsTotal":4,"seasons_total":2})") << 0 << 4 << -1;
    // Entries that are not objects are dropped before counting: of the four here, "T2" and 7 go,
    // leaving two seasons and a total of 2.
    QTest::newRow("mixed seasons keep objects") << QByteArray(R"({"seasons":[{"id":"a"},"T2",7,{"id":"b"}]})") << 0 << 2 << 2;
}

void TestRecords::mediaItemCounts() {
    QFETCH(QByteArray, json);
    QFETCH(int, episodesTotal);
    QFETCH(int, seasonsTotal);
    QFETCH(int, seasonCount);
    const MediaItem m = MediaItem::fromJson(obj(json));
    QCOMPARE(m.episodesTotal, episodesTotal);
    QCOMPARE(m.seasonsTotal, seasonsTotal);
    // Presence is checked before size because an absent list and an empty one are different
    // states, and reading the size of an absent optional is undefined.
    QCOMPARE(m.seasons.has_value(), seasonCount >= 0);
    if (seasonCount >= 0)
        QCOMPARE(m.seasons->size(), seasonCount);
}

// An empty object is a valid record: the title and type get defaults, while optional fields stay
// unset, so callers can tell "not given" from an empty text.
void TestRecords::mediaItemDefaultsAndAlternatives() {
    const MediaItem empty = MediaItem::fromJson(obj("{}"));
    QCOMPARE(empty.title, QStringLiteral("Sin título"));
    QCOMPARE(empty.type, QStringLiteral("movie"));
    QVERIFY(!empty.year && !empty.rating && !empty.synopsis && !empty.imageUrl && !empty.bannerUrl);
    QVERIFY(!empty.partes && !empty.temporada && !empty.seasons && !empty.calidades);
    QCOMPARE(empty.seasonsTotal, 1);

    // Older or alternative key names fill a field when the main one is absent, and numbers become
    // text on the way: 2021 gives "2021" and 8.0 gives "8.0".
    const MediaItem alt = MediaItem::fromJson(obj(R"({"poster":"/p.jpg","season":"T2","year":2021,"rating":8.0})"));
    QCOMPARE(*alt.imageUrl, QStringLiteral("/p.jpg"));
    QCOMPARE(*alt.temporada, QStringLiteral("T2"));
    QCOMPARE(*alt.year, QStringLiteral("2021"));
    QCOMPARE(*alt.rating, QStringLiteral("8.0"));
    // With both spellings present the main key decides, whatever the alternative says.
    const MediaItem both = MediaItem::fromJson(obj(R"({"image_url":"a","poster":"b","temporada":"T3","season":"T9"})"));
    QCOMPARE(*both.imageUrl, QStringLiteral("a"));
    QCOMPARE(*both.temporada, QStringLiteral("T3"));
    // A calidades value that is not an object is ignored.
    QVERIFY(!MediaItem::fromJson(obj(R"({"calidades":["HD"]})")).calidades);
}

// Reads alternative spellings and writes the main ones, so the output differs from the input while
// the record read back is equal. Year 2020 turns into the text "2020" and rating 7.0 into "7.0";
// the top-level episodesTotal of 2 comes from the two partes entries, and the season's 1 from its
// single one.
void TestRecords::mediaItemRoundTripKeepsOrderAndNumbers() {
    const QByteArray text = R"({"id":"s1","title":"Serie","year":2020,"rating":7.0,"synopsis":"x",)"
                            R"("genres":["Drama"],"type":"Series","image_url":"i","banner_url":"b",)"
                            R"("partes":["u1","u2"],"temporada":"T1","seasons":[{"_id":"e1","temporada":"T1","name":"Uno","partes":["u1"],"is_current":true}],)"
                            R"("calidades":{"1080p":{"partes":["h1","h2"]},"720p":{"partes":["m1"]},"4K":{"x":1}}})";
    const MediaItem item = MediaItem::fromJson(obj(text));
    const json::object out = item.toJson();
    // The order of keys is part of the written format and independent of the order in the input.
    // Moving a line in the writer breaks this comparison even if the values stay right.
    QCOMPARE(keysOf(out), (QStringList{"_id", "title", "year", "rating", "synopsis", "genres", "type", "image_url",
                                       "banner_url", "episodesTotal", "partes", "temporada", "seasonsTotal",
                                       "seasons", "calidades"}));
    QCOMPARE(serialized(out),
             QByteArray(R"({"_id":"s1","title":"Serie","year":"2020","rating":"7.0","synopsis":"x","genres":["Drama"],)"
                        R"("type":"series","image_url":"i","banner_url":"b","episodesTotal":2,"partes":["u1","u2"],)"
                        R"("temporada":"T1","seasonsTotal":1,"seasons":[{"id":"e1","season":"T1","title":"Uno",)"
                        R"("episodesTotal":1,"partes":["u1"],"is_current":true}],)"
                        R"("calidades":{"1080p":{"partes":["h1","h2"]},"720p":{"partes":["m1"]},"4K":{"x":1}}})"));
    // Equality after a second reading requires that normalizing is stable: "series" stays series,
    // a counted total comes back as an integer, and "_id" replaces the "id" of the input.
    QCOMPARE(MediaItem::fromJson(out), item);
    // Quality names keep the order of the input. Sorting them, as a map ordered by key would, puts
    // "4K" between "1080p" and "720p" and fails here.
    QCOMPARE(item.qualityKeys(), (QStringList{"1080p", "720p", "4K"}));
    QCOMPARE(item.qualityPartes("1080p"), (QStringList{"h1", "h2"}));
    // A quality without a partes list gives an empty result, though its key is still listed and
    // its other contents survive the round trip.
    QCOMPARE(item.qualityPartes("4K"), QStringList{});

    // Unset fields are written as null instead of being left out, so the key list is the same for
    // a bare record and a full one. Reading null back as absent is what makes the bare record
    // equal to itself after the trip.
    const MediaItem bare = MediaItem::fromJson(obj("{}"));
    QCOMPARE(serialized(bare.toJson()),
             QByteArray(R"({"_id":"","title":"Sin título","year":null,"rating":null,"synopsis":null,"genres":[],)"
                        R"("type":"movie","image_url":null,"banner_url":null,"episodesTotal":0,"partes":null,)"
                        R"("temporada":null,"seasonsTotal":1,"seasons":null,"calidades":null})"));
    QCOMPARE(MediaItem::fromJson(bare.toJson()), bare);
}

// One match in the type, the genres or the title is enough. Matching ignores case, accepts
// "animacion" with and without the accent and finds words inside other words, so "Skidskids"
// counts because it contains "kids".
void TestRecords::isAnimated_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("animated");
    QTest::newRow("anime type") << QByteArray(R"({"type":"anime","title":"X"})") << true;
    QTest::newRow("Animación genre") << QByteArray(R"({"title":"X","genres":["Animación"]})") << true;
    QTest::newRow("without accent") << QByteArray(R"({"title":"X","genres":["animacion"]})") << true;
    QTest::newRow("infantil") << QByteArray(R"({"title":"X","genre":"Drama, Infantil"})") << true;
    QTest::newRow("title cartoon") << QByteArray(R"({"title":"Cartoon Night"})") << true;
    QTest::newRow("substring kids") << QByteArray(R"({"title":"Skidskids"})") << true;
    // The type alone would say series here, so the genre must be examined even when the type is
    // already known.
    QTest::newRow("series with anime genre") << QByteArray(R"({"type":"series","genres":["Anime"]})") << true;
    QTest::newRow("plain drama") << QByteArray(R"({"title":"El caso","genres":["Drama"]})") << false;
}

void TestRecords::isAnimated() {
    QFETCH(QByteArray, json);
    QFETCH(bool, animated);
    QCOMPARE(MediaItem::fromJson(obj(json)).isAnimated(), animated);
}

// ---- Season and Episode ----

void TestRecords::seasonReading_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("season");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("episodesTotal");
    QTest::addColumn<bool>("isCurrent");
    QTest::newRow("defaults") << QByteArray("{}") << "" << "" << "Temporada" << 0 << false;
    QTest::newRow("alternatives") << QByteArray(R"({"_id":7,"temporada":"T2","name":"Dos","partes":["a","b"]})")
                                  << "7" << "T2" << "Dos" << 2 << false;
    QTest::newRow("primary keys win") << QByteArray(R"({"id":"a","_id":"b","season":"S","temporada":"T","title":"X","name":"Y","episodesTotal":9,"is_current":true})")
                                      << "a" << "S" << "X" << 9 << true;
    // The flag needs a JSON true; the text "true" counts as false.
    QTest::newRow("is_current string is false") << QByteArray(R"({"is_current":"true"})") << "" << "" << "Temporada" << 0 << false;
}

void TestRecords::seasonReading() {
    QFETCH(QByteArray, json);
    const Season s = Season::fromJson(obj(json));
    QTEST(s.id, "id");
    QTEST(s.season, "season");
    QTEST(s.title, "title");
    QTEST(s.episodesTotal, "episodesTotal");
    QTEST(s.isCurrent, "isCurrent");
    // Holds for the defaults row as well, so partes is written even when the season was read
    // without it.
    QCOMPARE(keysOf(s.toJson()), (QStringList{"id", "season", "title", "episodesTotal", "partes", "is_current"}));
    QCOMPARE(Season::fromJson(s.toJson()), s);
}

// Replaces the episode count and the partes together and carries the other fields over. The last
// check guards the source, which must keep its own list of one entry after the copy was given
// three.
void TestRecords::seasonCopyWith() {
    const Season s = Season::fromJson(obj(R"({"id":"a","season":"T2","title":"Dos","is_current":true,"partes":["x"]})"));
    const Season c = s.copyWith(3, QStringList{"p", "q", "r"});
    QCOMPARE(c.id, s.id);
    QCOMPARE(c.season, s.season);
    QCOMPARE(c.title, s.title);
    QCOMPARE(c.isCurrent, true);
    QCOMPARE(c.episodesTotal, 3);
    QCOMPARE(*c.partes, (QStringList{"p", "q", "r"}));
    QCOMPARE(*s.partes, QStringList{"x"});
}

// The title is the trimmed caption if that leaves any text, then "title", then "Episodio" with the
// fallback number. The caption itself is stored untrimmed, so a caption of blanks is present yet
// gives no title. "raw_url" goes before "url".
void TestRecords::episodeReading_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");  // "<null>" for absent
    QTest::addColumn<QString>("rawUrl");
    QTest::newRow("caption trimmed as title, kept untrimmed")
        << QByteArray(R"({"caption":"  El inicio  ","title":"ignored","url":"u"})") << 1 << 1 << "El inicio"
        << "  El inicio  " << "u";
    QTest::newRow("empty caption, no title") << QByteArray(R"({"caption":"   "})") << 4 << 4 << "Episodio 4" << "   " << "<null>";
    QTest::newRow("title used") << QByteArray(R"({"title":"Piloto","raw_url":"r","url":"u"})") << 2 << 2 << "Piloto" << "<null>" << "r";
    // The fallback title takes the number handed in by the caller and not the index from the JSON:
    // with index 9 and fallback 3 the episode has index 9 but is called "Episodio 3".
    QTest::newRow("integer index, title from fallback")
        << QByteArray(R"({"index":9})") << 3 << 9 << "Episodio 3" << "<null>" << "<null>";
    QTest::newRow("index 2.0 is not an integer") << QByteArray(R"({"index":2.0})") << 5 << 5 << "Episodio 5" << "<null>" << "<null>";
}

// The fallback is a number the caller supplies, used for the index when the JSON has no integer
// there. Optional texts are compared through the marker "<null>", which keeps an absent caption
// apart from an empty or blank one.
void TestRecords::episodeReading() {
    QFETCH(QByteArray, json);
    QFETCH(int, fallback);
    QFETCH(QString, caption);
    QFETCH(QString, rawUrl);
    const Episode e = Episode::fromJson(obj(json), fallback);
    QTEST(e.index, "index");
    QTEST(e.title, "title");
    QCOMPARE(e.caption.value_or(QStringLiteral("<null>")), caption);
    QCOMPARE(e.rawUrl.value_or(QStringLiteral("<null>")), rawUrl);
}

// Input under "url" leaves under "raw_url", and the index, absent from the input, is the fallback
// of 1. The string comparison fixes the key order too.
void TestRecords::episodeToJsonKeyOrder() {
    const Episode e = Episode::fromJson(obj(R"({"caption":"c","duration":"24:00","thumbnail":"t","stream_url":"s","url":"u"})"), 1);
    QCOMPARE(serialized(e.toJson()),
             QByteArray(R"({"index":1,"title":"c","caption":"c","duration":"24:00","thumbnail":"t","stream_url":"s","raw_url":"u"})"));
}

// ---- UserProfile ----

void TestRecords::userProfileCounters_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("dailyContent");
    QTest::addColumn<int>("dailyContentCount");
    QTest::addColumn<int>("remaining");
    QTest::newRow("defaults") << QByteArray("{}") << 5 << 0 << 5;
    QTest::newRow("string of digits") << QByteArray(R"({"daily_content":"15","daily_content_count":"3"})") << 15 << 3 << 12;
    QTest::newRow("string without digits") << QByteArray(R"({"daily_content":"muchos"})") << 5 << 0 << 5;
    QTest::newRow("signed string") << QByteArray(R"({"daily_content":"-3"})") << 5 << 0 << 5;
    // Cutting toward zero turns 9.9 into 9 and -1.5 into -1, so the remainder is 9 - (-1) = 10.
    // Rounding down would give -2 and 11.
    QTest::newRow("fraction truncated") << QByteArray(R"({"daily_content":9.9,"daily_content_count":-1.5})") << 9 << -1 << 10;
    // 5 - 7 is negative, and the remainder stops at 0. The row after this tests the upper bound:
    // 5000000 is stored unchanged but reported as 999999 remaining.
    QTest::newRow("used more than allowed") << QByteArray(R"({"daily_content":5,"daily_content_count":7})") << 5 << 7 << 0;
    QTest::newRow("unlimited clamps") << QByteArray(R"({"daily_content":5000000})") << 5000000 << 0 << 999999;
    QTest::newRow("boolean gives default") << QByteArray(R"({"daily_content":true,"daily_content_count":false})") << 5 << 0 << 5;
}

void TestRecords::userProfileCounters() {
    QFETCH(QByteArray, json);
    const UserProfile p = UserProfile::fromJson(obj(json));
    QTEST(p.dailyContent, "dailyContent");
    QTEST(p.dailyContentCount, "dailyContentCount");
    QTEST(p.remainingViews(), "remaining");
}

// The plan name is upper-cased on reading, so "plus" becomes "PLUS", while the photo address, here
// inline image data, must pass unchanged. As with a season's flag, the VIP mark needs a JSON true.
void TestRecords::userProfileTexts() {
    const UserProfile empty = UserProfile::fromJson(obj("{}"));
    QCOMPARE(empty.firstName, QStringLiteral("Usuario"));
    QCOMPARE(empty.planType, QStringLiteral("DEFAULT"));
    QCOMPARE(empty.username, QString());
    QVERIFY(!empty.isVip);
    const UserProfile p = UserProfile::fromJson(
        obj(R"({"first_name":"Ana","username":"ana9","photo_url":"data:image/png;base64,AA","plan_type":"plus","is_vip":true})"));
    QCOMPARE(p.firstName, QStringLiteral("Ana"));
    QCOMPARE(p.planType, QStringLiteral("PLUS"));
    QCOMPARE(p.photoUrl, QStringLiteral("data:image/png;base64,AA"));
    QVERIFY(p.isVip);
    QVERIFY(!UserProfile::fromJson(obj(R"({"is_vip":"true"})")).isVip);
}

// ---- UserDevice ----

void TestRecords::deviceLastActive_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDateTime>("expected");
    // The same moment, 2023-11-14 22:13:20 UTC, is the expected result in several notations. The
    // reader has to tell seconds from milliseconds by magnitude, for numbers and for digits in a
    // string alike.
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::LocalTime);
    QTest::newRow("seconds") << QByteArray(R"({"last_active":1700000000})") << instant;
    QTest::newRow("milliseconds") << QByteArray(R"({"last_active":1700000000000})") << instant;
    QTest::newRow("seconds with fraction") << QByteArray(R"({"last_active":1700000000.5})") << instant.addMSecs(500);
    QTest::newRow("seconds as text") << QByteArray(R"({"last_active":"1700000000"})") << instant;
    QTest::newRow("milliseconds as text") << QByteArray(R"({"last_active":"1700000000000"})") << instant;
    QTest::newRow("ISO UTC") << QByteArray(R"({"last_active":"2023-11-14T22:13:20Z"})") << instant;
    // 00:13:20 at two hours ahead of UTC is 22:13:20 UTC on the day before, which equals the
    // shared instant.
    QTest::newRow("ISO offset") << QByteArray(R"({"last_active":"2023-11-15T00:13:20+02:00"})") << instant;
    // A text without a zone is local time, hence Tokyo time under the setting made in
    // initTestCase().
    QTest::newRow("ISO local") << QByteArray(R"({"last_active":"2024-02-03 04:05:06"})")
                               << QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::LocalTime);
}

// Compares milliseconds since the epoch, so the zone attached to the value does not matter here,
// just the instant.
void TestRecords::deviceLastActive() {
    QFETCH(QByteArray, json);
    QFETCH(QDateTime, expected);
    const UserDevice d = UserDevice::fromJson(obj(json));
    QCOMPARE(d.lastActive.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

// A time that cannot be read does not reject the device; the present moment takes its place. The
// last row is a valid JSON number whose size no date can hold, so a range check must come before
// any conversion to an integer.
void TestRecords::deviceUnreadableLastActiveIsNow_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("missing") << QByteArray("{}");
    QTest::newRow("null") << QByteArray(R"({"last_active":null})");
    QTest::newRow("garbage text") << QByteArray(R"({"last_active":"ayer"})");
    QTest::newRow("boolean") << QByteArray(R"({"last_active":true})");
    QTest::newRow("object") << QByteArray(R"({"last_active":{"t":1}})");
    QTest::newRow("out of range") << QByteArray(R"({"last_active":1e300})");
}

void TestRecords::deviceUnreadableLastActiveIsNow() {
    QFETCH(QByteArray, json);
    // Taken before the read so that the result can be bracketed between two clock readings; no
    // fixed value could be expected.
    const QDateTime before = QDateTime::currentDateTime();
    const UserDevice d = UserDevice::fromJson(obj(json));
    QVERIFY(d.lastActive >= before);
    QVERIFY(d.lastActive <= QDateTime::currentDateTime());
    QCOMPARE(d.formattedLastActive(), QStringLiteral("Activo hace unos instantes"));
}

// Ages are cut to whole units, and the rows sit at the edges: 119 s is still "instantes", 120 s is
// 2 minutes, 3599 s is 59 minutes, 86399 s is 23 hours and 604799 s is 6 days. Ten days gives a
// date.
void TestRecords::deviceFormattedLastActive_data() {
    QTest::addColumn<qint64>("agoSeconds");
    QTest::addColumn<bool>("isCurrent");
    QTest::addColumn<QString>("expected");
    // The mark for the device in use wins over the age, here five days.
    QTest::newRow("current") << qint64(5 * 86400) << true << "En uso ahora";
    QTest::newRow("119 s") << qint64(119) << false << "Activo hace unos instantes";
    // A negative age, which a clock running behind can produce, reads as just now and not as a
    // negative count.
    QTest::newRow("future") << qint64(-3600) << false << "Activo hace unos instantes";
    QTest::newRow("2 min") << qint64(120) << false << "Activo hace 2 minutos";
    QTest::newRow("59 min") << qint64(59 * 60 + 59) << false << "Activo hace 59 minutos";
    QTest::newRow("90 min") << qint64(90 * 60) << false << "Activo hace 1 hora";
    QTest::newRow("23 h") << qint64(23 * 3600 + 3599) << false << "Activo hace 23 horas";
    QTest::newRow("1 day") << qint64(86400) << false << "Activo hace 1 día";
    QTest::newRow("3 days") << qint64(3 * 86400) << false << "Activo hace 3 días";
    QTest::newRow("6 days") << qint64(6 * 86400 + 86399) << false << "Activo hace 6 días";
    QTest::newRow("10 days") << qint64(10 * 86400) << false << "Última actividad: 05/06/2024";
}

void TestRecords::deviceFormattedLastActive() {
    QFETCH(qint64, agoSeconds);
    QFETCH(bool, isCurrent);
    QFETCH(QString, expected);
    // A fixed present makes the ages exact and the dated row predictable: ten days before 15 June
    // is 05/06/2024.
    const QDateTime now(QDate(2024, 6, 15), QTime(12, 0), Qt::LocalTime);
    UserDevice d;
    d.lastActive = now.addSecs(-agoSeconds);
    d.isCurrent = isCurrent;
    QCOMPARE(d.formattedLastActive(now), expected);
}

// The device type is lower-cased and kept even when unknown, so "console" remains the type while
// the label and icon fall back to general ones. A missing type becomes "other" and ends with the
// same label and icon.
void TestRecords::deviceKinds_data() {
    QTest::addColumn<QString>("typeJson");
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::newRow("tv") << "TV" << "tv" << "Smart TV" << "tv";
    QTest::newRow("desktop") << "desktop" << "desktop" << "Computadora" << "laptop";
    QTest::newRow("tablet") << "Tablet" << "tablet" << "Tablet" << "tablet";
    QTest::newRow("mobile") << "mobile" << "mobile" << "Teléfono Móvil" << "smartphone";
    QTest::newRow("web") << "web" << "web" << "Navegador Web" << "globe";
    QTest::newRow("other") << "console" << "console" << "Dispositivo" << "monitor-smartphone";
    QTest::newRow("missing") << QString() << "other" << "Dispositivo" << "monitor-smartphone";
}

void TestRecords::deviceKinds() {
    QFETCH(QString, typeJson);
    QFETCH(QString, icon);
    json::object o;
    // The null QString of the "missing" row means that the key is left out altogether; an empty
    // string would be written and test a different case.
    if (!typeJson.isNull())
        o["device_type"] = typeJson.toStdString();
    const UserDevice d = UserDevice::fromJson(o);
    QTEST(d.deviceType, "deviceType");
    QTEST(d.typeLabel(), "label");
    QCOMPARE(d.deviceIcon(), icon);
    // An icon name is plain text that no compiler checks, so this catches a device kind mapped to
    // an icon that the program does not carry.
    QVERIFY2(!IconItem::iconSvg(icon).isEmpty(), "the icon is bundled");
    QCOMPARE(d.deviceName, QStringLiteral("Dispositivo KAVRO"));
}

void TestRecords::deviceDatedFormUsesOwnZone() {
    // Late evening UTC is already the next day in zones east of UTC; the text keeps the UTC day.
    UserDevice d = UserDevice::fromJson(obj(R"({"last_active":"2024-03-05T23:30:00Z"})"));
    // Ten days after the stored instant, so the text is a date and not an age. Converting to Tokyo
    // time first would give 06/03/2024.
    QCOMPARE(d.formattedLastActive(QDateTime(QDate(2024, 3, 15), QTime(23, 30), Qt::UTC)),
             QStringLiteral("Última actividad: 05/03/2024"));
}

// ---- AccountProfile ----

void TestRecords::accountProfileReading() {
    const AccountProfile empty = AccountProfile::fromJson(obj(R"({"is_kids":"true"})"));
    QCOMPARE(empty.id, QStringLiteral("p_default"));
    QCOMPARE(empty.name, QStringLiteral("Usuario"));
    QCOMPARE(empty.avatar, QStringLiteral("horus_gold"));
    QVERIFY(!empty.isKids);
    // The creation date falls back to the present. The clock moves between reading and checking,
    // so a gap of up to a minute passes.
    QVERIFY(qAbs(empty.createdAt.dateTime.secsTo(QDateTime::currentDateTime())) < 60);

    const AccountProfile p = AccountProfile::fromJson(
        obj(R"({"id":42,"name":"Leo","avatar":"kids_sparkle","is_kids":true,"created_at":"2024-01-02T03:04:05.678Z"})"));
    QCOMPARE(p.id, QStringLiteral("42"));
    QVERIFY(p.isKids);
    QCOMPARE(p.preset().name, QStringLiteral("Mundo Niños"));
    // The numeric id 42 is written as the text "42", and the date keeps its three fraction digits
    // and its Z.
    QCOMPARE(serialized(p.toJson()),
             QByteArray(R"({"id":"42","name":"Leo","avatar":"kids_sparkle","is_kids":true,"created_at":"2024-01-02T03:04:05.678Z"})"));
}

// Dates with a zone are written in UTC with a Z, those without one stay local and carry no suffix.
// The fraction has at least three digits and grows to six when microseconds are present. QDateTime
// holds just milliseconds, so the finer digits must be carried beside it.
void TestRecords::accountProfileDates_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("utc millis") << "2024-01-02T03:04:05.678Z" << "2024-01-02T03:04:05.678Z";
    QTest::newRow("utc micros kept") << "2024-01-02T03:04:05.678901Z" << "2024-01-02T03:04:05.678901Z";
    // The seventh digit is cut, not rounded; rounding would give .678902.
    QTest::newRow("beyond micros dropped") << "2024-01-02T03:04:05.6789019Z" << "2024-01-02T03:04:05.678901Z";
    QTest::newRow("no fraction") << "2024-01-02T03:04:05Z" << "2024-01-02T03:04:05.000Z";
    QTest::newRow("blank separator, local") << "2024-01-02 03:04:05.5" << "2024-01-02T03:04:05.500";
    // Subtracting the offset of 1 h 30 min from 03:04:05 leaves 01:34:05 UTC. The next row has a
    // negative offset, written without a colon, and adds two hours.
    QTest::newRow("offset becomes utc") << "2024-01-02T03:04:05+01:30" << "2024-01-02T01:34:05.000Z";
    QTest::newRow("compact offset") << "2024-01-02T03:04:05-0200" << "2024-01-02T05:04:05.000Z";
    QTest::newRow("date only, local midnight") << "2024-01-02" << "2024-01-02T00:00:00.000";
}

void TestRecords::accountProfileDates() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    json::object o;
    o["created_at"] = in.toStdString();
    const AccountProfile p = AccountProfile::fromJson(o);
    QCOMPARE(jsontext::formatIsoDateTime(p.createdAt), out);
    // Equality covers the date too, so the written form has to retain the microseconds and the
    // difference between local time and UTC.
    QCOMPARE(AccountProfile::fromJson(p.toJson()), p);
}

// Checks the fixed preset table: three colors apiece, an icon that exists, and the children's mark
// on kids_sparkle alone.
void TestRecords::avatarPresets() {
    const auto& presets = AccountProfile::presets();
    QStringList ids;
    for (const auto& p : presets) {
        ids << p.id;
        QCOMPARE(p.colors.size(), 3);
        QVERIFY2(!IconItem::iconSvg(p.icon).isEmpty(), qPrintable(p.icon));
        QCOMPARE(p.isKids, p.id == u"kids_sparkle");
    }
    // The order of the table is checked together with its content, so a new preset has to be added
    // here at the same position.
    QCOMPARE(ids, (QStringList{"horus_gold", "amun_cyan", "anubis_purple", "bastet_pink", "osiris_emerald",
                               "ra_solar", "kids_sparkle"}));
    // fromRgba takes alpha in the highest byte, so the leading FF makes the color opaque; QColor
    // compares alpha as well.
    QCOMPARE(AccountProfile::getPresetById("ra_solar").colors.first(), QColor::fromRgba(0xFFFFB347));
    // An unknown id yields the horus_gold preset instead of failing, so a profile with an avatar
    // name that is not in the table can still be shown.
    QCOMPARE(AccountProfile::getPresetById("nope").id, QStringLiteral("horus_gold"));
    QCOMPARE(AccountProfile::fromJson(obj(R"({"avatar":"unknown"})")).preset().id, QStringLiteral("horus_gold"));
}

// ---- WatchHistoryItem ----

void TestRecords::historyItemReading_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::newRow("fraction truncated") << QByteArray(R"({"positionMillis":1234.9,"durationMillis":5000})") << qint64(1234) << qint64(5000);
    QTest::newRow("negative fraction toward zero") << QByteArray(R"({"positionMillis":-1.9})") << qint64(-1) << qint64(0);
    QTest::newRow("null is zero") << QByteArray(R"({"positionMillis":null,"durationMillis":null})") << qint64(0) << qint64(0);
    QTest::newRow("long durations") << QByteArray(R"({"positionMillis":9000000000,"durationMillis":9000000001})")
                                    << qint64(9000000000) << qint64(9000000001);
    // Both ends of the range must arrive exactly. A detour through double would lose the low
    // digits of the maximum, since a double has 53 bits of precision.
    QTest::newRow("64-bit extremes")
        << QByteArray(R"({"positionMillis":-9223372036854775808,"durationMillis":9223372036854775807})")
        << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max();
}

void TestRecords::historyItemReading() {
    QFETCH(QByteArray, json);
    const WatchHistoryItem h = WatchHistoryItem::fromJson(obj(json));
    QTEST(h.positionMillis, "position");
    QTEST(h.durationMillis, "duration");
    QCOMPARE(h.title, QStringLiteral("Sin título"));
    QCOMPARE(h.type, QStringLiteral("movie"));
}

// Unlike the counters of UserProfile, these times do not accept digits in a string and do not
// replace a wrong kind with a default: the reader throws.
void TestRecords::historyItemUnreadable_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("position string of digits") << QByteArray(R"({"positionMillis":"1000"})");
    QTest::newRow("duration boolean") << QByteArray(R"({"durationMillis":true})");
}

void TestRecords::historyItemUnreadable() {
    QFETCH(QByteArray, json);
    // The JSON itself is well formed, so the parser lets it through and the exception comes from
    // the shape of the record. A different exception type fails the test.
    QVERIFY_THROWS_EXCEPTION(JsonShapeError, WatchHistoryItem::fromJson(obj(json)));
}

// Progress lies between 0 and 1, and the remaining time is duration minus position, held at 0 or
// above. With no duration both are 0, which also keeps the division from running with a zero
// divisor.
void TestRecords::historyItemDerived_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<double>("progress");
    QTest::addColumn<qint64>("remaining");
    QTest::newRow("no duration") << qint64(500) << qint64(0) << 0.0 << qint64(0);
    QTest::newRow("half") << qint64(500) << qint64(1000) << 0.5 << qint64(500);
    QTest::newRow("beyond the end") << qint64(1500) << qint64(1000) << 1.0 << qint64(0);
    // A position before the start counts as no progress but lengthens the rest: 1000 - (-10) =
    // 1010.
    QTest::newRow("negative position") << qint64(-10) << qint64(1000) << 0.0 << qint64(1010);
    // Values the reader accepts from a history answer; the difference does not fit in 64 bits.
    const qint64 min = std::numeric_limits<qint64>::min();
    const qint64 max = std::numeric_limits<qint64>::max();
    // 1000 minus the minimum is 1000 above 2^63, more than a signed 64-bit value holds, so the
    // result stops at the maximum. Signed overflow is undefined in C++, so the limit has to be
    // tested before subtracting.
    QTest::newRow("position at the 64-bit minimum") << min << qint64(1000) << 0.0 << max;
    QTest::newRow("both extremes") << min << max << 0.0 << max;
    // The opposite direction: the difference falls below the minimum and the answer is 0. A
    // negative duration is treated like none, so the progress is 0 too.
    QTest::newRow("duration at the 64-bit minimum") << max << min << 0.0 << qint64(0);
}

void TestRecords::historyItemDerived() {
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    WatchHistoryItem h;
    h.positionMillis = position;
    h.durationMillis = duration;
    QTEST(h.progress(), "progress");
    QTEST(h.remainingDuration(), "remaining");
}

// The input already uses the writer's keys and order, so it can serve as the expected output apart
// from one change: the number 5 among the genres returns as "5". The null banner stays null and
// the microseconds .010011 keep their leading zero.
void TestRecords::historyItemRoundTrip() {
    const QByteArray text =
        R"({"mediaId":"m1","title":"Serie","type":"series","imageUrl":"/i.jpg","bannerUrl":null,"episodeTitle":"Episodio 2",)"
        R"("rawUrl":"https://x/y","positionMillis":61000,"durationMillis":1200000,"genres":["Drama",5],)"
        R"("updatedAt":"2024-05-06T07:08:09.010011Z"})";
    const WatchHistoryItem h = WatchHistoryItem::fromJson(obj(text));
    QCOMPARE(serialized(h.toJson()), QByteArray(text).replace(R"("Drama",5)", R"("Drama","5")"));
    QCOMPARE(WatchHistoryItem::fromJson(h.toJson()), h);
}

// The limit applies to the UTC form, whose year must stay within 1 to 9999. 23:30 on the last day
// with an offset of -01:00 is already in year 10000 and is refused, while 22:59:59.999999 with the
// same offset just fits.
void TestRecords::historyItemDatesRoundTrip_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");  // empty: unreadable, so the entry's date is now
    QTest::newRow("offset past the year 9999") << "9999-12-31T23:30:00-01:00" << "";
    // Half past midnight at one hour ahead of UTC is 23:30 on the day before year 1 begins. Half
    // an hour later, in the row for the first writable instant, the UTC form is exactly the start
    // of that year.
    QTest::newRow("offset before the year 1") << "0001-01-01T00:30:00+01:00" << "";
    QTest::newRow("last writable instant") << "9999-12-31T22:59:59.999999-01:00" << "9999-12-31T23:59:59.999999Z";
    QTest::newRow("first writable instant") << "0001-01-01T01:00:00+01:00" << "0001-01-01T00:00:00.000Z";
    QTest::newRow("year 9999 in utc") << "9999-12-31T23:30:00Z" << "9999-12-31T23:30:00.000Z";
}

// What the reader accepts, the writer writes back as text the reader takes unchanged.
void TestRecords::historyItemDatesRoundTrip() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    json::object o;
    o["updatedAt"] = in.toStdString();
    const WatchHistoryItem h = WatchHistoryItem::fromJson(o);
    // An empty expectation marks a date that was refused; the present moment then stands in, with
    // the same one-minute allowance as for profiles.
    if (out.isEmpty())
        QVERIFY(qAbs(h.updatedAt.dateTime.secsTo(QDateTime::currentDateTime())) < 60);
    else
        QCOMPARE(jsontext::textForm(h.toJson().at("updatedAt")), out);
    // Applies to both branches, so a date filled in from the clock must also survive writing and
    // reading without losing precision.
    QCOMPARE(WatchHistoryItem::fromJson(h.toJson()), h);
}

// The ready-made failure result carries a message for the user and neither a stream address nor
// plan data, so a failed lookup cannot be taken for a reached plan limit.
void TestRecords::streamResolutionFailure() {
    const StreamResolution& f = StreamResolution::failure();
    QVERIFY(!f.streamUrl);
    QVERIFY(!f.planLimitReached);
    QCOMPARE(*f.message, QStringLiteral("No se pudo resolver el enlace de streaming de KAVRO."));
    QVERIFY(!f.dailyContent && !f.dailyContentCount && !f.remainingViews && !f.planType);
}

// Hands records to QML as values and reads their fields through a binding. It covers what C++
// tests cannot: that the properties are visible by name, that optional texts arrive as plain
// strings, and that lists offer length, indexing and join.
void TestRecords::qmlReadsRecords() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQml
QtObject {
    property var item
    property var device
    readonly property string summary: !item || !device ? "" : item.title + "|" + item.year + "|" + item.seasons.length + "|"
        + item.seasons[1].title + "|" + item.genres.join(",") + "|" + device.typeLabel
})", QUrl());
    // create() leaves ownership with the caller. The pointer is declared after the engine and so
    // is destroyed before it, as QML objects need their engine while they live.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    const MediaItem item = MediaItem::fromJson(
        obj(R"({"title":"Serie","year":2020,"genres":["A","B"],"seasons":[{"title":"Uno"},{"title":"Dos"}]})"));
    // The two properties are set one after the other, and the binding is evaluated again after
    // each change. Its guard returns an empty text while the device is still unset, which avoids
    // an error on a missing value.
    root->setProperty("item", QVariant::fromValue(item));
    UserDevice device;
    // The label is derived from the type, so setting "tv" is enough for the summary to end in
    // "Smart TV".
    device.deviceType = QStringLiteral("tv");
    root->setProperty("device", QVariant::fromValue(device));
    QCOMPARE(root->property("summary").toString(), QStringLiteral("Serie|2020|2|Dos|A,B|Smart TV"));
}

KAVRO_TEST_MAIN(TestRecords)
#include "tst_records.moc"
