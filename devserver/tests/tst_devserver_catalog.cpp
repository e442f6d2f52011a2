// Contract of the demo service's public catalog, pictures and API-key check.

#include "DevServerProcess.h"
#include "HttpClient.h"

#include <QImage>
#include <QSet>
#include <QTest>

namespace json = boost::json;

// Checks the demo service's public answers over HTTP against one running server that initTestCase
// starts and the test slots share. A keyed client, m_http, carries most of the requests, while the
// tests about the key, pictures and QR codes build clients of their own. The private helpers even
// out the several shapes in which an item can arrive, so a test can compare genres, ids and
// picture references whichever keys were used. The expected titles, ids and counts are fixed here,
// so a change to the demo data has to be matched in these tests.
class TestDevServerCatalog : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    // Stays null until initTestCase has started the server, because the base URL and the key are
    // read from the running process. The helper items() dereferences it without a check.
    std::unique_ptr<HttpClient> m_http;

    // Fetches one listing page; the query comes without its question mark and with its values
    // already encoded. Any status other than 200 gives an empty array, so a caller that needs
    // items must assert that the list is not empty, and a test about status codes must call m_http
    // directly.
    json::array items(const QString& query) {
        auto r = m_http->get(QStringLiteral("/api/contents?") + query);
        if (r.status != 200) return {};
        return r.object()["items"].as_array();
    }
    // Picture references resolved the way the client resolves them.
    QString absolute(const std::string& ref) const {
        // A reference comes in three forms: absolute ones pass unchanged, rooted ones get the base
        // URL in front, and relative ones also get the missing slash. So "a/b.jpg" and "/a/b.jpg"
        // end up as the same URL.
        const QString r = QString::fromStdString(ref);
        if (r.startsWith(QLatin1String("http"))) return r;
        return m_server.baseUrlString() + (r.startsWith(QLatin1Char('/')) ? r : QLatin1Char('/') + r);
    }
    // Reads the genres from either shape: a "genres" array, or a "genre" string with commas, where
    // "Drama, Crimen" gives "Drama" and "Crimen" after trimming. The array wins if both are
    // present, and an item with neither gives an empty list.
    static QStringList genresOf(const json::object& o) {
        QStringList out;
        // if_contains returns a null pointer for an absent key, so the pointer is tested before
        // its type. A "genres" value that is not an array falls through to the "genre" string.
        if (auto* g = o.if_contains("genres"); g && g->is_array())
            for (const auto& x : g->as_array()) out << QString::fromStdString(std::string(x.as_string()));
        else if (auto* s = o.if_contains("genre"); s && s->is_string())
            for (const auto& part : QString::fromStdString(std::string(s->as_string())).split(QLatin1Char(',')))
                out << part.trimmed();
        return out;
    }
    // Brings text and numeric ids to one type so that they can share a set: an "id" of 4107
    // becomes "4107". "_id" is preferred, and at() throws if the item has neither key.
    static QString idOf(const json::object& o) {
        if (auto* v = o.if_contains("_id")) return QString::fromStdString(std::string(v->as_string()));
        return QString::number(o.at("id").as_int64());
    }

private slots:
    void initTestCase() {
        // A failure here makes Qt Test skip the test functions, so they can rely on a running
        // server and a non-null m_http. The message carries the process's own error text.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        m_http = std::make_unique<HttpClient>(m_server.baseUrlString(), m_server.apiKey());
    }

    // The rows mix GET and POST, the API, the token endpoint and the /dev controls, since the key
    // is demanded on all of these routes. The picture and QR routes are left out because they
    // answer without a key, as later tests show.
    void apiKeyIsRequired_data() {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("contents") << QByteArray("GET") << "/api/contents?type=movie&limit=5&page=1";
        QTest::newRow("hero") << QByteArray("GET") << "/api/hero";
        QTest::newRow("top10") << QByteArray("GET") << "/api/top10";
        QTest::newRow("search") << QByteArray("GET") << "/api/search?q=faro&page=1";
        QTest::newRow("genres") << QByteArray("GET") << "/api/genres";
        QTest::newRow("detail") << QByteArray("GET") << "/api/detail/mov-001";
        QTest::newRow("plans") << QByteArray("GET") << "/api/plans";
        QTest::newRow("qr") << QByteArray("POST") << "/api/auth/qr/generate";
        QTest::newRow("code") << QByteArray("POST") << "/api/auth/activate/code";
        QTest::newRow("stream") << QByteArray("GET") << "/api/stream?url=x";
        QTest::newRow("token") << QByteArray("POST") << "/token";
        QTest::newRow("faults") << QByteArray("GET") << "/dev/faults";
        // A path with no route must still answer 401 rather than 404, so the key has to be checked
        // before the route is looked up.
        QTest::newRow("unknown path") << QByteArray("GET") << "/api/nothing";
    }
    // Sends each row twice, once with no key and once with a wrong one, and expects 401 both
    // times. Only the first answer is also checked for an error text.
    void apiKeyIsRequired() {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        HttpClient none(m_server.baseUrlString(), {});
        // Switches the key off altogether, so the request tests a missing key and not an empty
        // one.
        none.sendApiKey = false;
        auto r = none.send(verb, path, {}, {});
        QCOMPARE(r.status, 401);
        QVERIFY(!str(r.object().if_contains("error")).empty());
        // Replaces the last character, so "abc1" would become "abcx": same length, same beginning,
        // and still refused. This needs a real key that does not end in x, or the two would be
        // equal.
        HttpClient wrong(m_server.baseUrlString(), m_server.apiKey().chopped(1) + QLatin1Char('x'));
        QCOMPARE(wrong.send(verb, path, {}, {}).status, 401);
    }

    // Walks the pages until one comes back empty, collecting ids. A repeated id fails inside the
    // loop, and a lost item shows up in the final comparison with the announced total.
    void contentsPagesCoverTheKindOnce() {
        const auto first = m_http->get(QStringLiteral("/api/contents?type=movie&limit=7&page=1")).object();
        const auto total = first.at("total").as_int64();
        // More than 14 items at 7 a page means at least three pages, so the walk crosses more than
        // one page boundary. With 15 items the pages hold 7, 7 and 1, and page 4 is empty.
        QVERIFY(total > 14);
        QSet<QString> seen;
        // The loop has no upper bound. If the server ignored the page number and repeated a page,
        // the duplicate check below would end the test.
        for (int page = 1;; ++page) {
            const auto list = items(QStringLiteral("type=movie&limit=7&page=%1").arg(page));
            if (list.empty()) break;
            QVERIFY(list.size() <= 7);
            for (const auto& v : list) {
                QVERIFY(!seen.contains(idOf(v.as_object())));
                seen.insert(idOf(v.as_object()));
            }
        }
        // Also catches a request that failed midway: items() would return an empty list, the loop
        // would stop early and the set would be smaller than the total.
        QCOMPARE(seen.size(), total);
    }

    // Each row spoils one parameter and keeps the others valid, so a 400 can be traced to that
    // parameter.
    void contentsRefusesBadQueries_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("no type") << "limit=5&page=1";
        QTest::newRow("unknown type") << "type=film&limit=5&page=1";
        QTest::newRow("limit zero") << "type=movie&limit=0&page=1";
        // Other tests ask for limit=100 and expect items, so the highest accepted limit lies
        // between 100 and 499.
        QTest::newRow("limit too big") << "type=movie&limit=500&page=1";
        QTest::newRow("limit text") << "type=movie&limit=diez&page=1";
        QTest::newRow("page zero") << "type=movie&limit=5&page=0";
        QTest::newRow("kids not boolean") << "type=movie&limit=5&page=1&kids=si";
    }
    // Goes through m_http instead of items(), which would hide the status behind an empty list.
    void contentsRefusesBadQueries() {
        QFETCH(QString, query);
        auto r = m_http->get(QStringLiteral("/api/contents?") + query);
        QCOMPARE(r.status, 400);
        QVERIFY(!str(r.object().if_contains("error")).empty());
    }

    void contentsFiltersByGenreAndKids() {
        // The genre holds a space and an accented letter, so it has to be percent-encoded before
        // it joins the query.
        const auto scifi = items(QStringLiteral("type=movie&limit=100&page=1&genre=") +
                                 HttpClient::encode(QStringLiteral("Ciencia ficción")));
        QVERIFY(!scifi.empty());
        for (const auto& v : scifi) QVERIFY(genresOf(v.as_object()).contains(QStringLiteral("Ciencia ficción")));
        QVERIFY(items(QStringLiteral("type=movie&limit=100&page=1&genre=Inexistente")).empty());

        for (const QString& kind : {QStringLiteral("movie"), QStringLiteral("series"), QStringLiteral("anime")}) {
            const auto all = items(QStringLiteral("type=%1&limit=100&page=1").arg(kind));
            const auto kids = items(QStringLiteral("type=%1&limit=100&page=1&kids=true").arg(kind));
            // The kids list must be neither empty nor as long as the full one, which shows that
            // the filter both keeps and drops titles of this kind.
            QVERIFY2(!kids.empty() && kids.size() < all.size(), qPrintable(kind));
            for (const auto& v : kids) {
                const auto g = genresOf(v.as_object());
                // A title counts as fit for kids when it has at least one of these two genres;
                // heroAndTop10AreLists applies the same rule.
                QVERIFY(g.contains(QStringLiteral("Animación")) || g.contains(QStringLiteral("Familia")));
            }
        }
    }

    // The per-season listing and the alternative keys and types the client's readers accept.
    void answersUseEveryKeyVariant() {
        // perTitle counts the entries that share a title, where each season is an entry of its
        // own. seen collects a label whenever an item shows a variant, and at the end the labels
        // are checked against the full list, so the demo data must hold at least one example of
        // each.
        QMap<QString, int> perTitle;
        QSet<QString> seen;
        for (const QString& kind : {QStringLiteral("movie"), QStringLiteral("series"), QStringLiteral("anime")}) {
            for (const auto& v : items(QStringLiteral("type=%1&limit=100&page=1").arg(kind))) {
                const auto& o = v.as_object();
                if (kind != QLatin1String("movie")) {
                    perTitle[QString::fromStdString(std::string(o.at("title").as_string()))]++;
                    QVERIFY(o.contains("temporada") || o.contains("season"));
                    if (o.contains("season")) seen << QStringLiteral("season key");
                }
                // Counts only items without "_id", because that is when a reader has to fall back
                // to the number. at() throws if "id" is absent too.
                if (!o.contains("_id") && o.at("id").is_int64()) seen << QStringLiteral("numeric id");
                if (o.contains("genre") && !o.contains("genres")) seen << QStringLiteral("genre string");
                if (o.contains("poster") && !o.contains("image_url")) seen << QStringLiteral("poster key");
                if (o.contains("calidades")) {
                    seen << QStringLiteral("calidades");
                    QVERIFY(o.at("calidades").as_object().size() >= 2);
                }
                // Several parts count as a variant only for movies, since in a season the parts
                // are its episodes and more than one is normal.
                if (o.at("partes").as_array().size() > 1 && kind == QLatin1String("movie")) seen << QStringLiteral("parts");
                if (o.at("year").is_string()) seen << QStringLiteral("year text");
                if (o.at("rating").is_string()) seen << QStringLiteral("rating text");
                const std::string type(o.at("type").as_string());
                // Catches type words other than the three that the listing is queried with, which
                // a reader must map to a kind itself.
                if (type != "movie" && type != "series" && type != "anime") seen << QStringLiteral("other type word");
                for (const char* key : {"image_url", "poster", "banner_url"}) {
                    const std::string ref = str(o.if_contains(key));
                    // Without this skip an empty reference would be counted as "relative", since
                    // it starts with neither "http" nor a slash.
                    if (ref.empty()) continue;
                    // rfind with position 0 can match only at the start, so this is a prefix test.
                    // The three labels are the same three forms that absolute() handles.
                    seen << (ref.rfind("http", 0) == 0 ? QStringLiteral("absolute")
                             : ref[0] == '/'            ? QStringLiteral("rooted")
                                                        : QStringLiteral("relative"));
                    // Takes what follows the last dot, so "a/b.webp" adds "webp". These labels
                    // satisfy the jpg, png and webp entries of the expected list.
                    seen << QString::fromStdString(ref.substr(ref.rfind('.') + 1));
                }
                for (const auto& p : o.at("partes").as_array())
                    if (std::string(p.as_string()).find("t.me/c/") != std::string::npos) seen << QStringLiteral("telegram");
            }
        }
        // The words must match the labels added above exactly. The failure message is the missing
        // label, which tells which variant the demo data has lost.
        for (const char* expected : {"season key", "numeric id", "genre string", "poster key", "calidades", "parts",
                                     "year text", "rating text", "other type word", "absolute", "rooted", "relative",
                                     "jpg", "png", "webp", "telegram"})
            QVERIFY2(seen.contains(QLatin1String(expected)), expected);
        // Each comparison adds 0 or 1, so counts of 3, 1 and 2 give two titles with several
        // seasons.
        int multiSeason = 0;
        for (int n : perTitle) multiSeason += n > 1;
        QVERIFY(multiSeason >= 5);
    }

    void heroAndTop10AreLists() {
        // Both routes answer with a bare array instead of an object with a list inside, hence
        // json() and not object().
        for (const QString& path : {QStringLiteral("/api/hero"), QStringLiteral("/api/top10")}) {
            const auto all = m_http->get(path).json();
            QVERIFY2(all.is_array() && !all.as_array().empty(), qPrintable(path));
            const auto kids = m_http->get(path + QStringLiteral("?kids=true")).json();
            QVERIFY(kids.is_array() && !kids.as_array().empty());
            for (const auto& v : kids.as_array()) {
                const auto g = genresOf(v.as_object());
                QVERIFY(g.contains(QStringLiteral("Animación")) || g.contains(QStringLiteral("Familia")));
            }
        }
        // The exact length holds for the unfiltered list; with kids=true the loop above asks only
        // for a non-empty one.
        QCOMPARE(m_http->get(QStringLiteral("/api/top10")).json().as_array().size(), size_t(10));
    }

    void searchMatchesTitlesIgnoringCaseAndAccents() {
        // The query has the wrong case, no accent and no article, yet must find "El Último Faro",
        // so matching works on part of a normalised title.
        auto r = m_http->get(QStringLiteral("/api/search?q=") + HttpClient::encode(QStringLiteral("ULTIMO faro")) +
                             QStringLiteral("&page=1"));
        QCOMPARE(r.status, 200);
        const auto results = r.object()["results"].as_array();
        QCOMPARE(results.size(), size_t(1));
        QCOMPARE(str(results[0].as_object().if_contains("title")), std::string("El Último Faro"));

        const auto seasons = m_http->get(QStringLiteral("/api/search?q=calle%20sin&page=1")).object()["results"].as_array();
        QCOMPARE(seasons.size(), size_t(3));  // one entry per season

        // A single common letter matches widely, which leaves the type parameter to do the
        // narrowing. The check lowers the case because the type word may be written differently
        // from the query.
        const auto anime = m_http->get(QStringLiteral("/api/search?q=a&page=1&type=anime")).object()["results"].as_array();
        QVERIFY(!anime.empty());
        for (const auto& v : anime) QVERIFY(QString::fromStdString(str(v.as_object().if_contains("type"))).toLower() == "anime");

        // Two encoded spaces make a blank query, which is refused, whereas a query that matches
        // nothing gets an empty results array.
        QCOMPARE(m_http->get(QStringLiteral("/api/search?q=%20%20&page=1")).status, 400);
        QCOMPARE(m_http->get(QStringLiteral("/api/search?q=zzzz&page=1")).object()["results"].as_array().size(), size_t(0));
    }

    void genresAreTheClientsList() {
        const auto g = m_http->get(QStringLiteral("/api/genres")).object()["genres"].as_array();
        QStringList names;
        for (const auto& x : g) names << QString::fromStdString(std::string(x.as_string()));
        // The lists are compared element by element, so the order counts as well as the names.
        QCOMPARE(names, QStringList({"Acción", "Animación", "Aventura", "Ciencia ficción", "Comedia", "Crimen",
                                     "Documental", "Drama", "Familia", "Fantasía", "Historia", "Misterio", "Música",
                                     "Romance", "Suspense", "Terror"}));
    }

    void detailSeasonsAndEpisodes() {
        auto movie = m_http->get(QStringLiteral("/api/detail/mov-001"));
        QCOMPARE(movie.status, 200);
        QCOMPARE(str(movie.object().if_contains("title")), std::string("El Último Faro"));
        QCOMPARE(m_http->get(QStringLiteral("/api/detail/4107")).status, 200);  // a numeric id
        auto missing = m_http->get(QStringLiteral("/api/detail/no-existe"));
        QCOMPARE(missing.status, 404);
        QVERIFY(!str(missing.object().if_contains("error")).empty());

        // A movie still answers the seasons route, with an empty array under "seasons".
        QCOMPARE(m_http->get(QStringLiteral("/api/detail/mov-001/seasons")).object()["seasons"].as_array().size(), size_t(0));
        // Asks from the middle season and expects all three, so the listing does not depend on
        // which season's id was used.
        const auto seasons = m_http->get(QStringLiteral("/api/detail/ser-01-t2/seasons")).object()["seasons"].as_array();
        QCOMPARE(seasons.size(), size_t(3));
        for (size_t i = 0; i < seasons.size(); ++i) {
            const auto& s = seasons[i].as_object();
            // Seasons come in order and count from one: index 0 must be "T1". The season asked for
            // is the one marked as current, and each listed id must open as a detail of its own.
            QCOMPARE(str(s.if_contains("season")), "T" + std::to_string(i + 1));
            QCOMPARE(s.at("is_current").as_bool(), str(s.if_contains("id")) == "ser-01-t2");
            QCOMPARE(s.at("partes").as_array().size(), size_t(s.at("episodesTotal").as_int64()));
            QCOMPARE(m_http->get(QStringLiteral("/api/detail/") + QString::fromStdString(str(s.if_contains("id")))).status, 200);
        }

        const auto episodes = m_http->get(QStringLiteral("/api/detail/ser-01-t1/episodes")).object()["episodes"].as_array();
        QCOMPARE(episodes.size(), size_t(6));
        for (size_t i = 0; i < episodes.size(); ++i) {
            const auto& e = episodes[i].as_object();
            QCOMPARE(e.at("index").as_int64(), std::int64_t(i + 1));
            QVERIFY(!str(e.if_contains("caption")).empty());
            // An episode may carry its address under either key, but at least one must be filled.
            QVERIFY(!str(e.if_contains("url")).empty() || !str(e.if_contains("raw_url")).empty());
            const QString thumb = QString::fromStdString(str(e.if_contains("thumbnail")));
            QVERIFY(thumb.startsWith(QLatin1String("/thumb?url=")));
            // The thumbnail is a path on this server and is fetched without a key, then decoded to
            // prove that the body is a picture of the stated size.
            HttpClient pictures(m_server.baseUrlString(), {});
            pictures.sendApiKey = false;
            auto t = pictures.get(thumb);
            QCOMPARE(t.status, 200);
            QCOMPARE(t.header("Content-Type"), QByteArray("image/jpeg"));
            QCOMPARE(QImage::fromData(t.body).size(), QSize(480, 270));
        }
        // Seasons without captions leave the listing to the client.
        QCOMPARE(m_http->get(QStringLiteral("/api/detail/ser-01-t3/episodes")).object()["episodes"].as_array().size(), size_t(0));
    }

    // Loads the pictures named by one listing of series with a client that sends no key, and
    // checks status, type and decoded size for each.
    void picturesAreServedWithoutKey() {
        HttpClient pictures(m_server.baseUrlString(), {});
        pictures.sendApiKey = false;
        QSet<QByteArray> types;
        for (const auto& v : items(QStringLiteral("type=series&limit=20&page=1"))) {
            const auto& o = v.as_object();
            for (const char* key : {"image_url", "poster", "banner_url"}) {
                const std::string ref = str(o.if_contains(key));
                if (ref.empty()) continue;
                const QString url = absolute(ref);
                // The client takes paths, so the base URL is cut off again. This works because the
                // absolute references point at this same server; one to another host would be cut
                // in the wrong place.
                auto r = pictures.get(url.mid(m_server.baseUrlString().size()));
                QCOMPARE(r.status, 200);
                types << r.header("Content-Type");
                // Decoding WebP needs Qt's image format plugin. Without it the image is null and
                // the next check fails even though the server answered correctly.
                const QImage img = QImage::fromData(r.body);
                QVERIFY2(!img.isNull(), qPrintable(url));
                QCOMPARE(img.size(), std::string(key) == "banner_url" ? QSize(1280, 720) : QSize(400, 600));
            }
        }
        // Set equality asks for both directions: all three formats must occur among these series,
        // and no other type may.
        QCOMPARE(types, QSet<QByteArray>({"image/jpeg", "image/png", "image/webp"}));
        QCOMPARE(pictures.get(QStringLiteral("/media/posters/nada.jpg")).status, 404);
        // This clip is in the media directory, where the stream tests read it from disk, but the
        // /media route does not hand it out.
        QCOMPARE(pictures.get(QStringLiteral("/media/clips/kavro-demo-720p-v2.mkv")).status, 404);
        // A well-formed Base64 value for an address the service does not know gives 404, while the
        // next line decodes to "%%%", which is not Base64, and gives 400.
        QCOMPARE(pictures.get(QStringLiteral("/thumb?url=") + QString::fromLatin1(QByteArray("https://otra.cosa/1").toBase64(QByteArray::Base64UrlEncoding))).status, 404);
        QCOMPARE(pictures.get(QStringLiteral("/thumb?url=%25%25%25")).status, 400);
    }

    void plansAnswerTheirKeys() {
        const auto plans = m_http->get(QStringLiteral("/api/plans")).object()["plans"].as_array();
        QCOMPARE(plans.size(), size_t(4));
        int recommended = 0;
        for (const auto& p : plans) {
            const auto& o = p.as_object();
            for (const char* key : {"name", "price", "currency", "period"}) QVERIFY(o.at(key).is_string());
            QVERIFY(!o.at("features").as_array().empty());
            // Adds 1 for each recommended plan, so the check after the loop allows exactly one.
            recommended += o.at("recommended").as_bool();
        }
        QCOMPARE(recommended, 1);
    }

    void qrCodePictures() {
        HttpClient qr(m_server.baseUrlString(), {});
        qr.sendApiKey = false;
        // The data value has its own question mark and equals sign, so it must be encoded or it
        // would break the outer query.
        auto r = qr.get(QStringLiteral("/v1/create-qr-code/?size=260x260&data=") +
                        HttpClient::encode(QStringLiteral("https://t.me/KavroBot?start=login_abc")) +
                        QStringLiteral("&color=000000&bgcolor=FFFFFF&margin=0"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Content-Type"), QByteArray("image/png"));
        const QImage img = QImage::fromData(r.body);
        QCOMPARE(img.size(), QSize(260, 260));
        // Samples every third pixel in both directions, 87 by 87 points, and masks out the alpha
        // byte. The set must be exactly black and white, which rules out both a blank picture and
        // grey edges from scaling.
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) colours << (img.pixel(x, y) & 0xFFFFFF);
        QCOMPARE(colours, QSet<QRgb>({0x000000, 0xFFFFFF}));
        // A size that is not width x height is refused, and so is a request without data.
        QCOMPARE(qr.get(QStringLiteral("/v1/create-qr-code/?size=big&data=x")).status, 400);
        QCOMPARE(qr.get(QStringLiteral("/v1/create-qr-code/?size=200x200")).status, 400);
    }
};

QTEST_MAIN(TestDevServerCatalog)
#include "tst_devserver_catalog.moc"
