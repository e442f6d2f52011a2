// Folding the per-season catalog entries of a series into one title, and the season numbering.

#include "TestMain.h"

#include "core/constants/ApiConstants.h"
#include "data/services/CatalogGrouping.h"

#include <QRandomGenerator>

#include <boost/json.hpp>

namespace json = boost::json;
using namespace kavro;

namespace {

// The view borrows the bytes of the text for the length of the call and passes their size, so no
// terminator is needed. as_array throws when the text holds anything but a list, so a mistyped
// fixture fails loudly instead of giving an empty result.
QList<MediaItem> entries(const QByteArray& text) {
    return catalog::mapCatalogEntries(json::parse(json::string_view(text.constData(), size_t(text.size()))).as_array());
}

// "type:id" per title; a grouped title adds its seasons, episode total, label and count.
QString describe(const QList<MediaItem>& items) {
    // Flattening to text lets one comparison check order, numbering and totals together, and a
    // failure prints the whole result.
    QStringList out;
    for (const MediaItem& m : items) {
        QString text = m.type + u':' + m.id;
        // Only a folded title carries seasons, so an entry left alone prints as plain "series:s".
        if (m.seasons) {
            QStringList seasons;
            for (const Season& s : *m.seasons)
                seasons << QStringLiteral("%1/%2/%3%4").arg(s.id, s.season, s.title, s.isCurrent ? QStringLiteral("*") : QString());
            // Chained arg calls fill the lowest marker still left. The season list goes in first,
            // so ids and labels in the fixtures must not contain markers such as %2, or the later
            // calls would fill those too.
            text += QStringLiteral("{%1} eps=%2 %3 n=%4")
                        .arg(seasons.join(u','))
                        .arg(m.episodesTotal)
                        .arg(m.temporadaText())
                        .arg(m.seasonsTotal);
        }
        out << text;
    }
    return out.join(QStringLiteral(" | "));
}

}  // namespace

// Qt Test calls initTestCase first and then the slots in the order declared here. A slot ending in
// _data supplies the rows for the slot of the same name, so the two names must change together.
class TestCatalogGrouping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void parseSeasonNumber_data();
    void parseSeasonNumber();
    void grouping_data();
    void grouping();
    void groupedTitleCopiesTheFirstEntry();
    void inconsistentOrderNeverBreaks();
    void readContentsAnswer_data();
    void readContentsAnswer();
    void pageCountsTheEntriesSent_data();
    void pageCountsTheEntriesSent();
};

// The settings are static state that all later slots share. Relative image paths are resolved
// against this base, and groupedTitleCopiesTheFirstEntry compares full URLs built from it.
void TestCatalogGrouping::initTestCase() {
    AppSettings settings;
    settings.baseUrl = QStringLiteral("http://api.test");
    ApiConstants::setSettings(settings);
}

void TestCatalogGrouping::parseSeasonNumber_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<qint64>("number");
    QTest::newRow("null") << QString() << qint64(1);
    QTest::newRow("empty") << QString("") << qint64(1);
    QTest::newRow("T3") << "T3" << qint64(3);
    QTest::newRow("Temporada 3") << "Temporada 3" << qint64(3);
    QTest::newRow("leading zero") << "Temporada 03" << qint64(3);
    // Reading stops at the end of the first run of digits: "T12x5" gives 12, neither 125 nor 5.
    QTest::newRow("first run only") << "T12x5" << qint64(12);
    QTest::newRow("S01E07") << "S01E07" << qint64(1);
    QTest::newRow("no digits") << "Especial" << qint64(1);
    // A written zero comes back as 0, not as the fallback 1. Turning it into a usable number is
    // left to the grouping, which takes the position instead.
    QTest::newRow("zero") << "T0" << qint64(0);
    QTest::newRow("largest 64-bit") << "T9223372036854775807" << qint64(9223372036854775807LL);
    // This is one more than a qint64 can hold. An overflowing number counts as no number and gives
    // 1; it is neither clamped nor wrapped.
    QTest::newRow("beyond 64 bits") << "T9223372036854775808" << qint64(1);
    // The digit is an Arabic-Indic three. It is not read as a number, so the label falls back to
    // 1.
    QTest::newRow("non-ASCII digits") << QStringLiteral("T٣") << qint64(1);
}

void TestCatalogGrouping::parseSeasonNumber() {
    QFETCH(QString, label);
    QFETCH(qint64, number);
    // A table column cannot hold an absent value, so a null QString stands for it and becomes
    // nullopt here.
    const std::optional<QString> value = label.isNull() ? std::nullopt : std::optional(label);
    QCOMPARE(catalog::parseSeasonNumber(value), number);
}

void TestCatalogGrouping::grouping_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("expected");

    // The year may be a string or a number, and both forms compare: 2019 puts b ahead of a
    // although it was listed second. The totals add up to 7 + 5 = 12, and entries without a label
    // get T1 and T2 from their position.
    QTest::newRow("year before id")
        << QByteArray(R"([{"_id":"a","title":"X","type":"series","year":"2021","episodesTotal":5},)"
                      R"({"_id":"b","title":"X","type":"series","year":2019,"episodesTotal":7}])")
        << "series:b{b/T1/Temporada 1*,a/T2/Temporada 2} eps=12 T1 n=2";
    // With equal years the ids decide, so a comes first. A parsed 1 is also what the parser gives
    // for "no number", so it does not count: b sits at index 1 and becomes 1 + 1 = 2. Its raw
    // label T1 is kept, and both seasons end up titled "Temporada 2".
    QTest::newRow("same year: by id, T1 at position 1 is numbered 2")
        << QByteArray(R"([{"_id":"b","title":"X","type":"series","year":"2020","temporada":"T1"},)"
                      R"({"_id":"a","title":"X","type":"series","year":"2020","temporada":"T2"}])")
        << "series:a{a/T2/Temporada 2*,b/T1/Temporada 2} eps=0 T1 n=2";
    // The year counts only when both entries have one. Here y has none, so the ids are compared
    // and z comes second despite its 1999.
    QTest::newRow("a missing year falls back to id")
        << QByteArray(R"([{"_id":"z","title":"X","type":"anime","year":"1999"},{"_id":"y","title":"X","type":"anime"}])")
        << "anime:y{y/T1/Temporada 1*,z/T2/Temporada 2} eps=0 T1 n=2";
    // Index 0 keeps its own number 5. T0 at index 1 becomes 2 and the unlabelled entry at index 2
    // becomes 3, which also gets a generated label T3.
    QTest::newRow("labels give the number, T0 and none use the position")
        << QByteArray(R"([{"_id":"1","title":"X","type":"series","temporada":"Temporada 05"},)"
                      R"({"_id":"2","title":"X","type":"series","temporada":"T0"},{"_id":"3","title":"X","type":"series"}])")
        << "series:1{1/Temporada 05/Temporada 5*,2/T0/Temporada 2,3/T3/Temporada 3} eps=0 T1 n=3";
    // These entries have no type and are read as movies. Two films may share a name, so both stay.
    QTest::newRow("movies with the same title are never grouped")
        << QByteArray(R"([{"_id":"m1","title":"Same"},{"_id":"m2","title":"Same"}])")
        << "movie:m1 | movie:m2";
    // The folded title stands where the first entry of its group was met, at s2, even though
    // sorting then makes s1 the entry that names it.
    QTest::newRow("a series after a movie keeps the order")
        << QByteArray(R"([{"_id":"m","title":"Peli"},{"_id":"s2","title":"X","type":"series"},{"_id":"m2","title":"Otra"},)"
                      R"({"_id":"s1","title":"X","type":"series"}])")
        << "movie:m | series:s1{s1/T1/Temporada 1*,s2/T2/Temporada 2} eps=0 T1 n=2 | movie:m2";
    // The type of the folded title is that of the entry sorted first, here a, so the result is a
    // series although the anime came first in the list.
    QTest::newRow("series and anime with one title fold together; key trimmed and lower-cased")
        << QByteArray(R"([{"_id":"b","title":"  Dark ","type":"anime"},{"_id":"a","title":"dark","type":"series"}])")
        << "series:a{a/T1/Temporada 1*,b/T2/Temporada 2} eps=0 T1 n=2";
    // Folding needs at least two entries. The movie with the same title does not count as the
    // second one.
    QTest::newRow("a single entry stays as it is")
        << QByteArray(R"([{"_id":"s","title":"Solo","type":"series","temporada":"T4"},{"_id":"m","title":"Solo"}])")
        << "series:s | movie:m";
    QTest::newRow("two series interleaved")
        << QByteArray(R"([{"_id":"a2","title":"A","type":"series"},{"_id":"b1","title":"B","type":"series"},)"
                      R"({"_id":"a1","title":"A","type":"series"},{"_id":"b2","title":"B","type":"series"}])")
        << "series:a1{a1/T1/Temporada 1*,a2/T2/Temporada 2} eps=0 T1 n=2 | series:b1{b1/T1/Temporada 1*,b2/T2/Temporada 2} eps=0 T1 n=2";
    QTest::newRow("empty") << QByteArray("[]") << "";
}

void TestCatalogGrouping::grouping() {
    QFETCH(QByteArray, list);
    QFETCH(QString, expected);
    QCOMPARE(describe(catalog::groupSeriesAndAnime(entries(list))), expected);
}

// "First" means first after sorting: s1 from 2020 supplies the fields, although s2 is listed
// before it.
void TestCatalogGrouping::groupedTitleCopiesTheFirstEntry() {
    const QList<MediaItem> grouped = catalog::groupSeriesAndAnime(entries(
        R"([{"_id":"s2","title":"X","type":"series","year":"2022","rating":"9","synopsis":"two","genres":["B"],"partes":["p2"],"poster":"/2.jpg"},)"
        R"({"_id":"s1","title":"X","type":"series","year":"2020","rating":"8","synopsis":"one","genres":["A"],"partes":["p1a","p1b"],)"
        R"("poster":"/1.jpg","banner_url":"/b1.jpg","calidades":{"HD":{"partes":["h"]}},"episodesTotal":2}])"));
    // A failed QCOMPARE returns from the slot, so first() below is reached only when there is a
    // title.
    QCOMPARE(grouped.size(), 1);
    const MediaItem& m = grouped.first();
    QCOMPARE(m.id, QStringLiteral("s1"));
    QCOMPARE(*m.year, QStringLiteral("2020"));
    QCOMPARE(*m.rating, QStringLiteral("8"));
    QCOMPARE(*m.synopsis, QStringLiteral("one"));
    QCOMPARE(m.genres, QStringList{"A"});
    QCOMPARE(*m.imageUrl, QStringLiteral("http://api.test/1.jpg"));
    QCOMPARE(*m.bannerUrl, QStringLiteral("http://api.test/b1.jpg"));
    QCOMPARE(*m.partes, (QStringList{"p1a", "p1b"}));
    QCOMPARE(m.qualityKeys(), QStringList{"HD"});
    // s1 states 2 episodes. s2 states none, so its single part counts as 1, and the sum is 3.
    QCOMPARE(m.episodesTotal, 3);
    // The older entry's parts go on the title, but each season keeps its own, so playing season
    // two still finds p2.
    QCOMPARE(*m.seasons->at(1).partes, QStringList{"p2"});
    QCOMPARE(m.seasons->at(1).episodesTotal, 1);
}

void TestCatalogGrouping::inconsistentOrderNeverBreaks() {
    // With some years missing the order is not transitive (a < b < c < a); sorting such a group
    // must still give every entry exactly once.
    const QList<MediaItem> small = catalog::groupSeriesAndAnime(entries(
        R"([{"_id":"a","title":"X","type":"series","year":"2020"},{"_id":"b","title":"X","type":"series"},)"
        R"({"_id":"c","title":"X","type":"series","year":"2019"}])"));
    QCOMPARE(small.size(), 1);
    QCOMPARE(small[0].seasons->size(), 3);

    json::array big;
    // The fixed seed makes every run build the same list, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 2000; ++i) {
        json::object o;
        // Ids are drawn from 0 to 99999 and may repeat, so the check below counts occurrences
        // instead of expecting unique ids.
        o["_id"] = std::to_string(random.bounded(100000));
        o["title"] = "Y";
        o["type"] = "series";
        // About one entry in three gets no year, which mixes comparisons by year and by id
        // throughout the list.
        if (random.bounded(3) != 0)
            o["year"] = std::to_string(1990 + random.bounded(30));
        big.emplace_back(std::move(o));
    }
    const QList<MediaItem> grouped = catalog::groupSeriesAndAnime(catalog::mapCatalogEntries(big));
    QCOMPARE(grouped.size(), 1);
    QCOMPARE(grouped[0].seasons->size(), 2000);
    QMultiHash<QString, int> seen;
    for (const Season& s : *grouped[0].seasons)
        seen.insert(s.id, 1);
    QHash<QString, int> expected;
    for (const json::value& v : big)
        expected[QString::fromStdString(std::string(v.as_object().at("_id").as_string()))]++;
    // The total is already known to be 2000, so matching counts for each id leave no room for a
    // lost, doubled or foreign season.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(seen.count(it.key()), it.value());
}

void TestCatalogGrouping::readContentsAnswer_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("group");
    QTest::addColumn<int>("count");  // -1: throws
    QTest::newRow("items grouped") << QByteArray(R"({"items":[{"title":"X","type":"series"},{"title":"X","type":"series"}]})") << true << 1;
    QTest::newRow("items not grouped") << QByteArray(R"({"items":[{"title":"X","type":"series"},{"title":"X","type":"series"}]})") << false << 2;
    QTest::newRow("list body") << QByteArray(R"([{},{}])") << false << 2;
    // A null list, like a body that is a bare number, means no contents and is not an error.
    QTest::newRow("items null") << QByteArray(R"({"items":null})") << true << 0;
    QTest::newRow("number body") << QByteArray(R"(5)") << true << 0;
    // Unlike null, a value of the wrong kind in place of the list is an error.
    QTest::newRow("items not a list") << QByteArray(R"({"items":{}})") << true << -1;
    // One bad element rejects the whole answer; it is not skipped.
    QTest::newRow("element not an object") << QByteArray(R"([{},null])") << true << -1;
    QTest::newRow("not JSON") << QByteArray(R"({"items":[)") << true << -1;
}

void TestCatalogGrouping::readContentsAnswer() {
    QFETCH(QByteArray, body);
    QFETCH(bool, group);
    QFETCH(int, count);
    if (count < 0) {
        QVERIFY_THROWS_EXCEPTION(std::exception, catalog::readContentsAnswer(body, group));
        return;
    }
    QCOMPARE(catalog::readContentsAnswer(body, group).size(), count);
}

// A full page stays recognisable after grouping folded its seasons into fewer titles.
void TestCatalogGrouping::pageCountsTheEntriesSent_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("group");
    QTest::addColumn<int>("titles");
    QTest::addColumn<int>("entries");
    QByteArray seasons = "[";
    // Three entries in a row share a title and differ in season: i = 4 gives "Serie 1" with T2. So
    // 24 entries make 8 series.
    for (int i = 0; i < 24; ++i)
        seasons += QByteArray(i ? "," : "") + R"({"title":"Serie )" + QByteArray::number(i / 3) +
                   R"(","type":"series","temporada":"T)" + QByteArray::number(i % 3 + 1) + R"("})";
    seasons += "]";
    QTest::newRow("24 seasons of 8 series") << QByteArray(R"({"items":)" + seasons + "}") << true << 8 << 24;
    QTest::newRow("same, not grouped") << QByteArray(R"({"items":)" + seasons + "}") << false << 24 << 24;
    QTest::newRow("list body") << seasons << true << 8 << 24;
    QTest::newRow("no list") << QByteArray(R"({"items":null})") << true << 0 << 0;
}

void TestCatalogGrouping::pageCountsTheEntriesSent() {
    QFETCH(QByteArray, body);
    QFETCH(bool, group);
    QFETCH(int, titles);
    QFETCH(int, entries);
    // The page returns the titles together with the number of entries before folding. Paging needs
    // that second number, since 8 titles alone would look like a short page.
    const catalog::ContentsPage page = catalog::readContentsPage(body, group);
    QCOMPARE(page.items.size(), titles);
    QCOMPARE(page.entryCount, entries);
}

// The Q_OBJECT class lives in a .cpp file, so the generated .moc has to be included after it to
// supply its meta-object code.
KAVRO_TEST_MAIN(TestCatalogGrouping)
#include "tst_catalog_grouping.moc"
