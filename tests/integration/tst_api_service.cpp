// ApiService against a scripted loopback server: what each operation sends, what it makes of
// each kind of answer, and the edge cases of decoding, time-outs, grouping and sign-in.

#include "TestMain.h"

#include "ScriptedHttpServer.h"
#include "core/constants/ApiConstants.h"
#include "data/services/ApiService.h"
#include "data/services/PreferencesStore.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <QCoroTask>

#include <boost/json.hpp>

#include <functional>
#include <memory>

namespace json = boost::json;
using namespace kavro;
using namespace std::chrono_literals;

namespace {

// A fake credential; tests compare texts with it replaced so it never reaches a log.
const QString kToken = QStringLiteral("tok-7Hq2-secret");
// init() puts this key into the settings, and requestsSent() expects it back in the X-API-Token
// header, whether or not the operation also sends the bearer token.
const QString kApiKey = QStringLiteral("test-api-key-0123456789abcdef0123456789ab");

// Both overloads take their text by value, so the recorded request or result stays as it was and
// only the copy that is compared or printed loses the token.
QByteArray hideToken(QByteArray text) { return text.replace(kToken.toUtf8(), "<TOKEN>"); }
QString hideToken(QString text) { return text.replace(kToken, QStringLiteral("<TOKEN>")); }

// QCoro 0.8's waitFor never returns when the task throws, so exceptions are caught inside.
template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr& error) {
    // The exception is parked in the caller's variable, so the coroutine itself ends normally and
    // waitFor can return. An empty result therefore comes together with a set error. The variable
    // is held by reference and must outlive the task, which it does in wait().
    try {
        co_return co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return std::nullopt;
}

// Lets a test call a coroutine like a plain function: it runs an event loop until the task ends,
// then hands out the value or rethrows what the task threw. run() depends on the rethrow to turn
// an ApiError into text.
template <typename T>
T wait(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    std::optional<T> result = QCoro::waitFor(catching(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
    // Reached only without an error, and then catching() has filled the optional, so the
    // dereference needs no check of its own.
    return std::move(*result);
}
// This overload hands the task to waitFor directly, without catching(). A task passed here must
// therefore not throw, or the wait would not end.
inline void wait(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

// Only the length is compared, which lets titles, devices, profiles and episodes share one form of
// expected text such as "list:2". Tests that care about the contents read the elements themselves.
QString listSummary(qsizetype n) { return QStringLiteral("list:%1").arg(n); }

// For literals written in the tests, which must be JSON objects: parse() throws on bad text and
// as_object() on another kind of value. The size is passed explicitly, so the view covers exactly
// the bytes of the array.
json::object obj(const QByteArray& text) {
    return json::parse(json::string_view(text.constData(), size_t(text.size()))).as_object();
}

// Writes a season as id/season/title, with a star when it is current, and joins them with a comma
// and a blank. An empty field keeps its slash, so "x//Uno" means a season with id x, title Uno and
// no season label.
QString seasonsSummary(const QList<Season>& seasons) {
    QStringList parts;
    for (const Season& s : seasons)
        parts << QStringLiteral("%1/%2/%3%4").arg(s.id, s.season, s.title, s.isCurrent ? QStringLiteral("*") : QString());
    return parts.join(QStringLiteral(", "));
}

// The expected body of the "history save" row spells out this item field by field, so the two
// change together. The date is built in UTC and is sent as 2024-01-02T03:04:05.000Z; fields left
// unset here show up there as null or an empty list.
WatchHistoryItem sampleHistoryItem() {
    WatchHistoryItem h;
    h.mediaId = QStringLiteral("m1");
    h.title = QStringLiteral("Película");
    h.rawUrl = QStringLiteral("https://cdn/x.mp4");
    h.positionMillis = 1000;
    h.durationMillis = 5000;
    h.updatedAt = PreciseDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    return h;
}

// The relative image path matters: the "watchlist add" row expects "/i.jpg" in the body, so an
// entry is sent with its reference unresolved.
MediaItem sampleMediaItem() {
    return MediaItem::fromJson(obj(R"({"_id":"m1","title":"Película","image_url":"/i.jpg"})"));
}

}  // namespace

// Qt Test runs the private slots as tests and takes the rows of a test from the slot with the same
// name and "_data". init() and cleanup() run around each row, so scripted routes, recorded
// requests, time-outs and the stored token do not carry over to the next row. The _data slots run
// before init(), when there is no server yet; tables therefore write BASE where the base URL
// belongs.
class TestApiService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void requestsSent_data();
    void requestsSent();
    void failureResults_data();
    void failureResults();
    void noTokenSendsNothing_data();
    void noTokenSendsNothing();
    void preconditionsSendNothing_data();
    void preconditionsSendNothing();

    void safeDecoding_data();
    void safeDecoding();
    void bodyIsUtf8WhateverTheCharset_data();
    void bodyIsUtf8WhateverTheCharset();
    void timeOuts();
    void redirectsStayOnTheOrigin();
    void redactSecrets_data();
    void redactSecrets();
    void resolveImageUrl_data();
    void resolveImageUrl();

    void catalogAnswers_data();
    void catalogAnswers();
    void contentsGroupOnlySeriesAndAnime();
    void genres_data();
    void genres();
    void seasonsFallbacks();
    void episodesAndCaptions();

    void signInStoresTokenOnlyWhenUserIsRead_data();
    void signInStoresTokenOnlyWhenUserIsRead();
    void sessionChecks_data();
    void sessionChecks();
    void linkAndRevokeMessages_data();
    void linkAndRevokeMessages();
    void devicesAndProfilesLists();
    void profileMutationsRaise_data();
    void profileMutationsRaise();
    void historyAndWatchlistReads();

    void streamResolution_data();
    void streamResolution();
    void plans_data();
    void plans();

private:
    QString run(const QString& op);
    // An empty optional removes the stored token, which differs from storing an empty string;
    // noTokenSendsNothing() covers both.
    void storeToken(const std::optional<QString>& token);
    std::optional<QString> storedToken();
    QString summary(const StreamResolution& r);

    // Declared in the order in which init() builds them, since later ones are made from earlier
    // ones: the preferences from a path in the directory, the service from the network manager and
    // the preferences.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<ApiService> m_api;
};

// Builds a fresh service signed in with kToken. Tests about signing in or about a missing token
// have to change the stored token first, as otherwise they would see the one set here.
void TestApiService::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ScriptedHttpServer>();
    // Has to come before the settings are filled in, because they take the base URL from the
    // server that is now listening.
    QVERIFY(m_server->listen());
    AppSettings settings;
    settings.baseUrl = m_server->baseUrl();
    settings.apiKey = kApiKey;
    settings.telegramLinkHost = QStringLiteral("t.me");
    // The settings are reached through a static call and not through the service, so they are set
    // before the service is built and replaced for each row with the address of the new server.
    ApiConstants::setSettings(settings);
    m_network = std::make_unique<QNetworkAccessManager>();
    m_prefs = std::make_unique<PreferencesStore>(PreferencesStore::Options{m_dir->filePath("prefs.json"), false});
    m_api = std::make_unique<ApiService>(m_network.get(), *m_prefs);
    storeToken(kToken);
}

void TestApiService::cleanup() {
    // The service goes first because it was given the network manager and the preferences. The
    // directory goes last because the preferences file lies in it.
    m_api.reset();
    m_prefs.reset();
    m_network.reset();
    m_server.reset();
    m_dir.reset();
}

// Writes the token under the key that the service reads; with another key the authorised
// operations would behave as if signed out. A failed check leaves only this helper, not the
// calling test, although the test is still marked as failed.
void TestApiService::storeToken(const std::optional<QString>& token) {
    if (token)
        QVERIFY(wait(m_prefs->setString(QStringLiteral("kavro_auth_token"), *token)));
    else
        QVERIFY(wait(m_prefs->remove(QStringLiteral("kavro_auth_token"))));
}

// Reads through the same preferences object that the service was given, so a token the service
// stored is seen here, and nullopt means that none is stored.
std::optional<QString> TestApiService::storedToken() {
    return wait(m_prefs->getString(QStringLiteral("kavro_auth_token")));
}

// Puts a resolution into one line: the word failure, or limit: or url: followed by text|daily
// content/count|remaining views|plan. A missing number shows as -1 and a missing plan as a dash,
// so a result without figures ends in "|-1/-1|-1|-".
QString TestApiService::summary(const StreamResolution& r) {
    // Compared as a whole with the failure value before the other branches, so a failed resolution
    // does not come out as "url:" with an empty address.
    if (r == StreamResolution::failure())
        return QStringLiteral("failure");
    if (r.planLimitReached)
        return QStringLiteral("limit:%1|%2/%3|%4|%5")
            .arg(r.messageText())
            .arg(r.dailyContent.value_or(-1))
            .arg(r.dailyContentCount.value_or(-1))
            .arg(r.remainingViews.value_or(-1))
            .arg(r.planType.value_or(QStringLiteral("-")));
    // One multi-argument arg() call, so a "%2B" in the address is not taken for a placeholder.
    return QStringLiteral("url:%1|%2/%3|%4|%5")
        .arg(r.streamUrlText().replace(m_server->baseUrl(), QStringLiteral("BASE")),
             QString::number(r.dailyContent.value_or(-1)), QString::number(r.dailyContentCount.value_or(-1)),
             QString::number(r.remainingViews.value_or(-1)), r.planType.value_or(QStringLiteral("-")));
}

// Runs one operation with fixed arguments and summarises its result.
QString TestApiService::run(const QString& op) {
    ApiService& a = *m_api;
    // Works for an optional of whatever type and says only whether there is a value. What the
    // value holds is checked in the tests that call the operation themselves.
    auto opt = [](const auto& v) { return v ? QStringLiteral("value") : QStringLiteral("null"); };
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // Keeps the message next to the outcome, because the texts shown to the user are part of what
    // the tables compare.
    auto action = [](const ActionResult& r) { return (r.success ? QStringLiteral("ok:") : QStringLiteral("fail:")) + r.message; };
    // An ApiError becomes a text of its own, so a table can tell an operation that raises
    // ("raised:...") from one that swallows the failure and returns null, false or an empty list.
    // Other exception types pass through.
    try {
        if (op == u"getContents") return listSummary(wait(a.getContents("series", 30, false)).size());
        if (op == u"getContentsGenreKids") return listSummary(wait(a.getContents("movie", 24, true, QStringLiteral("Ciencia ficción"), 2)).size());
        // The genre is present but empty, which the matching row expects to be treated like no
        // genre at all.
        if (op == u"getContentsEmptyGenre") return listSummary(wait(a.getContents("anime", 30, false, QString(""))).size());
        if (op == u"getHeroItems") return listSummary(wait(a.getHeroItems(true)).size());
        if (op == u"getTop10Items") return listSummary(wait(a.getTop10Items(false)).size());
        // The text mixes outer blanks, a non-ASCII letter and characters that have a meaning in a
        // query, so one request shows both the encoding and that a search text is sent untrimmed.
        if (op == u"search") return listSummary(wait(a.search(QStringLiteral(" ñ & a+b/c?'(x)! "), true, QStringLiteral("anime"))).size());
        if (op == u"searchPlain") return listSummary(wait(a.search(QStringLiteral("dune"))).size());
        if (op == u"getGenres") return QStringLiteral("genres:%1").arg(wait(a.getGenres()).size());
        if (op == u"getDetail") return opt(wait(a.getDetail(QStringLiteral("abc-1_2"))));
        // A slash and a question mark inside the id would start a new path segment or a query if
        // they were sent unencoded.
        if (op == u"getDetailOddId") return opt(wait(a.getDetail(QStringLiteral("a/b c?"))));
        if (op == u"getSeasons") {
            const MediaItem series = MediaItem::fromJson(obj(R"({"_id":"s1","title":"","type":"series"})"));
            return seasonsSummary(wait(a.getSeasons(series)));
        }
        if (op == u"getEpisodes") return listSummary(wait(a.getEpisodes(QStringLiteral("e1"))).size());
        // The blanks and the line break around the token must be gone from the request body; the
        // row "validate token trimmed" expects the bare token.
        if (op == u"validateToken") return opt(wait(a.validateToken(QStringLiteral("  ") + kToken + QStringLiteral("\n"))));
        if (op == u"getCurrentUser") return opt(wait(a.getCurrentUser()));
        if (op == u"generateTelegramQrSession") return opt(wait(a.generateTelegramQrSession()));
        if (op == u"checkTelegramQrSession") return opt(wait(a.checkTelegramQrSession(QStringLiteral("s 1/+"))));
        if (op == u"generateActivationCode") return opt(wait(a.generateActivationCode()));
        if (op == u"checkActivationCode") return opt(wait(a.checkActivationCode(QStringLiteral("KVR-AB12"))));
        // Lower case, blanks around and no prefix: the service has to bring this to KVR-AB12. The
        // next operation gives a code that has its prefix already.
        if (op == u"linkDeviceWithCode") return action(wait(a.linkDeviceWithCode(QStringLiteral(" ab12 "), QStringLiteral("Sala"), QStringLiteral("tv"))));
        if (op == u"linkDeviceWithPrefixedCode") return action(wait(a.linkDeviceWithCode(QStringLiteral("kvr-zz99"), QStringLiteral("Sala"), QStringLiteral("tv"))));
        if (op == u"getDevices") return listSummary(wait(a.getDevices()).size());
        if (op == u"revokeDevice") return action(wait(a.revokeDevice(QStringLiteral("d1"))));
        // The operation has no result, so "done" says only that it returned without raising.
        // Whether it sent something is seen from the server's request count.
        if (op == u"syncCurrentDeviceInfo") { wait(a.syncCurrentDeviceInfo()); return QStringLiteral("done"); }
        if (op == u"getProfiles") return listSummary(wait(a.getProfiles()).size());
        if (op == u"createProfile") return opt(wait(a.createProfile(QStringLiteral("  Ana  "), QStringLiteral("ra_solar"), true)));
        if (op == u"updateProfile") return opt(wait(a.updateProfile(QStringLiteral("p1"), QStringLiteral("Leo"), QStringLiteral("horus_gold"), false)));
        if (op == u"deleteProfile") return flag(wait(a.deleteProfile(QStringLiteral("p1"))));
        if (op == u"getProfileHistory") return listSummary(wait(a.getProfileHistory(QStringLiteral("p1"))).size());
        if (op == u"saveProfileHistory") return flag(wait(a.saveProfileHistory(QStringLiteral("p1"), sampleHistoryItem())));
        if (op == u"removeFromProfileHistory") return flag(wait(a.removeFromProfileHistory(QStringLiteral("p1"), QStringLiteral("m 1"))));
        if (op == u"clearProfileHistory") return flag(wait(a.clearProfileHistory(QStringLiteral("p1"))));
        if (op == u"getProfileWatchlist") return listSummary(wait(a.getProfileWatchlist(QStringLiteral("p1"))).size());
        if (op == u"addToProfileWatchlist") return flag(wait(a.addToProfileWatchlist(QStringLiteral("p1"), sampleMediaItem())));
        if (op == u"removeFromProfileWatchlist") return flag(wait(a.removeFromProfileWatchlist(QStringLiteral("p1"), QStringLiteral("m1"))));
        if (op == u"resolveStream") return summary(wait(a.resolveStream(QStringLiteral(" https://cdn.example/v/1.mkv "))));
        if (op == u"getPlans") {
            QStringList names;
            // Only the names are listed, in the order of the plans. at() throws when a plan has no
            // name, so the scripted plans must have one.
            for (const json::object& p : wait(a.getPlans()))
                names << jsontext::textForm(p.at("name"));
            return QStringLiteral("plans:") + names.join(u',');
        }
    } catch (const ApiError& e) {
        return QStringLiteral("raised:") + e.message();
    }
    // Reached only by a name that is in no branch. It ends the whole run, so a misspelt row cannot
    // pass as an odd result, and the function needs no return value after it.
    qFatal("unknown operation %s", qPrintable(op));
}

// ---- What each operation sends ----

void TestApiService::requestsSent_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("headers");  // our headers, in order: C=Content-Type A=Authorization
    QTest::addColumn<QByteArray>("body");  // the token shows as <TOKEN>

    // These lists are joined with commas and compared as one text, so the order of the names
    // counts as well as their presence.
    const QString common = QStringLiteral("Accept,User-Agent,X-API-Token");
    // For authorised operations the bearer header comes before the common three. The stream
    // request is the exception and has its own list further down.
    const QString auth = QStringLiteral("Authorization,") + common;
    const QString jsonAuth = QStringLiteral("Content-Type,Authorization,") + common;
    const QString jsonOnly = QStringLiteral("Content-Type,") + common;

    // Without a genre or the kids flag those parameters are left out; there is no "kids=false".
    // The page is sent even when the caller gives none, as 1.
    QTest::newRow("contents") << "getContents" << QByteArray("GET") << QByteArray("/api/contents?type=series&limit=30&page=1") << common << QByteArray();
    // With all options set, genre and kids follow the page. In the genre the blank becomes %20 and
    // the two UTF-8 bytes of the accented o become %C3%B3.
    QTest::newRow("contents genre kids") << "getContentsGenreKids" << QByteArray("GET")
        << QByteArray("/api/contents?type=movie&limit=24&page=2&genre=Ciencia%20ficci%C3%B3n&kids=true") << common << QByteArray();
    QTest::newRow("contents empty genre") << "getContentsEmptyGenre" << QByteArray("GET") << QByteArray("/api/contents?type=anime&limit=30&page=1") << common << QByteArray();
    QTest::newRow("hero kids") << "getHeroItems" << QByteArray("GET") << QByteArray("/api/hero?kids=true") << common << QByteArray();
    QTest::newRow("top10") << "getTop10Items" << QByteArray("GET") << QByteArray("/api/top10") << common << QByteArray();
    // Traced from the text in run(): the outer blanks stay as %20, the letter with tilde becomes
    // %C3%B1, and & + / ? become %26 %2B %2F %3F, while the apostrophe, brackets and exclamation
    // mark are sent as they are. Encoding the plus sign matters because many servers read a bare
    // one as a blank.
    QTest::newRow("search encoded, untrimmed") << "search" << QByteArray("GET")
        << QByteArray("/api/search?q=%20%C3%B1%20%26%20a%2Bb%2Fc%3F'(x)!%20&page=1&type=anime&kids=true") << common << QByteArray();
    QTest::newRow("genres") << "getGenres" << QByteArray("GET") << QByteArray("/api/genres") << common << QByteArray();
    QTest::newRow("detail") << "getDetail" << QByteArray("GET") << QByteArray("/api/detail/abc-1_2") << common << QByteArray();
    // The id "a/b c?" arrives as a%2Fb%20c%3F, so the path still has one segment after /api/detail
    // and no query.
    QTest::newRow("detail id is one segment") << "getDetailOddId" << QByteArray("GET") << QByteArray("/api/detail/a%2Fb%20c%3F") << common << QByteArray();
    QTest::newRow("seasons") << "getSeasons" << QByteArray("GET") << QByteArray("/api/detail/s1/seasons") << common << QByteArray();
    QTest::newRow("episodes") << "getEpisodes" << QByteArray("GET") << QByteArray("/api/detail/e1/episodes") << common << QByteArray();
    // Signing in sends the token in the body and has no Authorization header, since the token is
    // not yet known to be good.
    QTest::newRow("validate token trimmed") << "validateToken" << QByteArray("POST") << QByteArray("/api/auth/token") << jsonOnly
        << QByteArray(R"({"token":"<TOKEN>"})");
    QTest::newRow("current user") << "getCurrentUser" << QByteArray("GET") << QByteArray("/api/auth/check") << auth << QByteArray();
    // A POST without a body also goes without Content-Type, which is why the plain common list is
    // expected here.
    QTest::newRow("qr generate, no body") << "generateTelegramQrSession" << QByteArray("POST") << QByteArray("/api/auth/qr/generate") << common << QByteArray();
    QTest::newRow("qr check") << "checkTelegramQrSession" << QByteArray("GET") << QByteArray("/api/auth/qr/check?session_id=s%201%2F%2B") << common << QByteArray();
    QTest::newRow("code generate, no body") << "generateActivationCode" << QByteArray("POST") << QByteArray("/api/auth/activate/code") << common << QByteArray();
    QTest::newRow("code check") << "checkActivationCode" << QByteArray("GET") << QByteArray("/api/auth/activate/check?code=KVR-AB12") << common << QByteArray();
    // From " ab12 " the blanks are cut, the letters raised and KVR- put in front. The token
    // travels twice, in the body and in the Authorization header.
    QTest::newRow("link: prefix added, upper case") << "linkDeviceWithCode" << QByteArray("POST") << QByteArray("/api/auth/activate/confirm") << jsonAuth
        << QByteArray(R"({"code":"KVR-AB12","token":"<TOKEN>","device_name":"Sala","device_type":"tv"})");
    // "kvr-zz99" is raised to KVR-ZZ99 and recognised as having its prefix, so it does not become
    // KVR-KVR-ZZ99.
    QTest::newRow("link: prefix not doubled") << "linkDeviceWithPrefixedCode" << QByteArray("POST") << QByteArray("/api/auth/activate/confirm") << jsonAuth
        << QByteArray(R"({"code":"KVR-ZZ99","token":"<TOKEN>","device_name":"Sala","device_type":"tv"})");
    QTest::newRow("devices") << "getDevices" << QByteArray("GET") << QByteArray("/api/auth/devices") << auth << QByteArray();
    QTest::newRow("revoke") << "revokeDevice" << QByteArray("POST") << QByteArray("/api/auth/devices/revoke") << jsonAuth
        << QByteArray(R"({"device_id":"d1","token":"<TOKEN>"})");
    // The device name and type are not arguments of the call. This row therefore fixes the values
    // that the service reports by itself.
    QTest::newRow("device sync") << "syncCurrentDeviceInfo" << QByteArray("POST") << QByteArray("/api/auth/devices/current") << jsonAuth
        << QByteArray(R"({"token":"<TOKEN>","device_name":"Dispositivo KAVRO","device_type":"desktop"})");
    QTest::newRow("profiles") << "getProfiles" << QByteArray("GET") << QByteArray("/api/user/profiles") << auth << QByteArray();
    // "  Ana  " is sent as "Ana".
    QTest::newRow("create profile, name trimmed") << "createProfile" << QByteArray("POST") << QByteArray("/api/user/profiles") << jsonAuth
        << QByteArray(R"({"name":"Ana","avatar":"ra_solar","is_kids":true})");
    QTest::newRow("update profile") << "updateProfile" << QByteArray("PUT") << QByteArray("/api/user/profiles/p1") << jsonAuth
        << QByteArray(R"({"name":"Leo","avatar":"horus_gold","is_kids":false})");
    QTest::newRow("delete profile") << "deleteProfile" << QByteArray("DELETE") << QByteArray("/api/user/profiles/p1") << auth << QByteArray();
    QTest::newRow("history") << "getProfileHistory" << QByteArray("GET") << QByteArray("/api/user/profiles/p1/history") << auth << QByteArray();
    // The body is compared as bytes, so the order of the keys, the nulls for unset fields and the
    // three digits of the milliseconds are all fixed by this row.
    QTest::newRow("history save") << "saveProfileHistory" << QByteArray("POST") << QByteArray("/api/user/profiles/p1/history") << jsonAuth
        << QByteArray(R"({"mediaId":"m1","title":"Película","type":"movie","imageUrl":null,"bannerUrl":null,"episodeTitle":null,)"
                      R"("rawUrl":"https://cdn/x.mp4","positionMillis":1000,"durationMillis":5000,"genres":[],"updatedAt":"2024-01-02T03:04:05.000Z"})");
    QTest::newRow("history remove") << "removeFromProfileHistory" << QByteArray("DELETE") << QByteArray("/api/user/profiles/p1/history/m%201") << auth << QByteArray();
    QTest::newRow("history clear") << "clearProfileHistory" << QByteArray("DELETE") << QByteArray("/api/user/profiles/p1/history") << auth << QByteArray();
    QTest::newRow("watchlist") << "getProfileWatchlist" << QByteArray("GET") << QByteArray("/api/user/profiles/p1/watchlist") << auth << QByteArray();
    // Fields that the sample item lacks are written out with null, an empty list or a number:
    // episodesTotal is 0 but seasonsTotal is 1. The image path goes out as it came in, without the
    // base URL.
    QTest::newRow("watchlist add") << "addToProfileWatchlist" << QByteArray("POST") << QByteArray("/api/user/profiles/p1/watchlist") << jsonAuth
        << QByteArray(R"({"_id":"m1","title":"Película","year":null,"rating":null,"synopsis":null,"genres":[],"type":"movie",)"
                      R"("image_url":"/i.jpg","banner_url":null,"episodesTotal":0,"partes":null,"temporada":null,"seasonsTotal":1,"seasons":null,"calidades":null})");
    QTest::newRow("watchlist remove") << "removeFromProfileWatchlist" << QByteArray("DELETE") << QByteArray("/api/user/profiles/p1/watchlist/m1") << auth << QByteArray();
    // The blanks around the reference are cut before it is encoded. Here the Authorization header
    // comes last, unlike in the other authorised requests.
    QTest::newRow("stream: bearer after the common three") << "resolveStream" << QByteArray("GET")
        << QByteArray("/api/stream?url=https%3A%2F%2Fcdn.example%2Fv%2F1.mkv") << (common + QStringLiteral(",Authorization")) << QByteArray();
    QTest::newRow("plans") << "getPlans" << QByteArray("GET") << QByteArray("/api/plans") << common << QByteArray();
}

// Checks only the first request of an operation, since some make a follow-up request when the
// first answer is of no use. No answer is scripted, and the result of run() is ignored on purpose
// of this check being about what was sent.
void TestApiService::requestsSent() {
    QFETCH(QString, op);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QString, headers);
    QFETCH(QByteArray, body);
    run(op);
    QVERIFY(m_server->requestCount() >= 1);
    const RecordedRequest& r = m_server->requests().first();
    QCOMPARE(r.method, method);
    QCOMPARE(r.target, target);
    QStringList ours;
    // The network layer adds headers of its own, so only these five are kept. They are matched in
    // lower case but listed as they were sent, so the spelling is compared too.
    const QSet<QByteArray> known = {"content-type", "authorization", "accept", "user-agent", "x-api-token"};
    for (const QByteArray& name : r.headerNames())
        if (known.contains(name.toLower()))
            ours << QString::fromLatin1(name);
    QCOMPARE(ours.join(u','), headers);
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    QCOMPARE(r.header("User-Agent"), QByteArray("KAVRO-Qt-Native/1.0.0"));
    QCOMPARE(r.header("X-API-Token"), kApiKey.toUtf8());
    // Whether the header is present was settled by the list above; only its value is left to
    // check.
    if (r.hasHeader("Content-Type"))
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    // Checked with QVERIFY2 and a fixed text, because a failed QCOMPARE would print both values
    // and with them the token.
    if (r.hasHeader("Authorization"))
        QVERIFY2(r.header("Authorization") == "Bearer " + kToken.toUtf8(), "bearer token");
    QCOMPARE(hideToken(r.body), body);
}

// ---- What each kind of operation gives when the answer is not a success ----

void TestApiService::failureResults_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // One body that would satisfy all operations of the table: it has a filled entry under the
    // keys they read. A failure with status 201 is therefore due to the status and not to missing
    // data.
    const QByteArray listBody = R"({"items":[{"_id":"a"}],"results":[{"_id":"a"}],"profiles":[{"id":"p"}],)"
                                R"("devices":[{"device_id":"d"}],"history":[{"mediaId":"m"}],"watchlist":[{"_id":"w"}],)"
                                R"("episodes":[{"title":"e"}],"genres":["Drama"],"plans":[{"name":"Solo"}],)"
                                R"("authenticated":true,"user":{},"success":true,"deleted":true,"profile":{"id":"p"},)"
                                R"("status":"authenticated","token":"t","stream_url":"/s"})";
    // Pairs an operation with what it returns when it gives up. Genres and plans fall back to
    // built-in lists, 16 genres and four plans, and the others to an empty or negative value.
    // Operations that report the failure in words or by raising have tables of their own below.
    const struct {
        const char* op;
        const char* failure;
    } ops[] = {
        {"getContents", "list:0"}, {"getHeroItems", "list:0"}, {"getTop10Items", "list:0"}, {"searchPlain", "list:0"},
        {"getEpisodes", "list:0"}, {"getGenres", "genres:16"}, {"getDetail", "null"}, {"validateToken", "null"},
        {"getCurrentUser", "null"}, {"generateTelegramQrSession", "null"}, {"checkTelegramQrSession", "null"},
        {"generateActivationCode", "null"}, {"checkActivationCode", "null"}, {"getDevices", "list:0"},
        {"syncCurrentDeviceInfo", "done"}, {"getProfiles", "list:0"}, {"getProfileHistory", "list:0"},
        {"saveProfileHistory", "false"}, {"removeFromProfileHistory", "false"}, {"clearProfileHistory", "false"},
        {"getProfileWatchlist", "list:0"}, {"addToProfileWatchlist", "false"}, {"removeFromProfileWatchlist", "false"},
        {"getPlans", "plans:Default,Pro,Plus,Ultra"}, {"resolveStream", "failure"},
    };
    for (const auto& o : ops) {
        // Only 200 counts as success: the body is good, and still 201 gives the failure value, for
        // the writes as well.
        QTest::addRow("%s: 201 with a good body", o.op) << o.op << 201 << listBody << o.failure;
        QTest::addRow("%s: 500", o.op) << o.op << 500 << QByteArray(R"({"error":"boom"})") << o.failure;
        // The writes do not read the answer's body: a 200 is a success whatever it says.
        const bool write = QByteArray(o.failure) == "false";
        // The writes are told apart by their failure text "false". For them a page of HTML with
        // status 200 gives true, whereas the reading operations fail on it.
        QTest::addRow("%s: 200 not JSON", o.op) << o.op << 200 << QByteArray("<html>oops</html>")
                                                << (write ? "true" : o.failure);
    }
    // Array answers where an object is expected, and the reverse.
    QTest::newRow("hero: object instead of list") << "getHeroItems" << 200 << QByteArray(R"({"items":[{"_id":"a"}]})") << "list:0";
    // One element of the wrong kind spoils the whole list: the result is empty and not the one
    // good title.
    QTest::newRow("contents: element not an object") << "getContents" << 200 << QByteArray(R"({"items":[{"_id":"a"},3]})") << "list:0";
    // A bare array is accepted as a listing by this operation. Search is stricter, as its row
    // below shows.
    QTest::newRow("contents: list body") << "getContents" << 200 << QByteArray(R"([{"_id":"a"},{"_id":"b"}])") << "list:2";
    // A missing "items" gives an empty list, the same outcome as a body that cannot be used.
    QTest::newRow("contents: object without items") << "getContents" << 200 << QByteArray(R"({"total":0})") << "list:0";
    QTest::newRow("contents: string body") << "getContents" << 200 << QByteArray(R"("nada")") << "list:0";
    QTest::newRow("search: list body") << "searchPlain" << 200 << QByteArray(R"([{"_id":"a"}])") << "list:0";
    // The first element, an empty object, is good enough for an episode; it is the string after it
    // that empties the list.
    QTest::newRow("episodes: element is a string") << "getEpisodes" << 200 << QByteArray(R"({"episodes":[{},"x"]})") << "list:0";
    QTest::newRow("devices: missing list") << "getDevices" << 200 << QByteArray(R"({})") << "list:0";
    QTest::newRow("profiles: element is a list") << "getProfiles" << 200 << QByteArray(R"({"profiles":[[]]})") << "list:0";
    QTest::newRow("detail: list body") << "getDetail" << 200 << QByteArray(R"([{"_id":"a"}])") << "null";
    QTest::newRow("qr generate: list body") << "generateTelegramQrSession" << 200 << QByteArray(R"([1])") << "null";
    // And the successes of the same answers, so the failures above are not vacuous.
    QTest::newRow("contents ok") << "getContents" << 200 << listBody << "list:1";
    QTest::newRow("profiles ok") << "getProfiles" << 200 << listBody << "list:1";
    // An empty body is enough for a write, since the status alone decides.
    QTest::newRow("writes ok") << "saveProfileHistory" << 200 << QByteArray() << "true";
    QTest::newRow("qr generate ok") << "generateTelegramQrSession" << 200 << listBody << "value";
}

// Scripts one answer for whatever path the operation asks, so the table needs no routes.
void TestApiService::failureResults() {
    QFETCH(QString, op);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    ScriptedResponse response = ScriptedResponse::json(body, status);
    m_server->setFallback(response);
    QCOMPARE(run(op), expected);
    // Shows that the failure value came from the answer. An operation that gave up before sending
    // would return the same value and pass otherwise.
    QVERIFY(m_server->requestCount() >= 1);
}

// The operations listed here need the stored token. They must give their failure value without a
// request both when no token is stored and when the stored one is an empty string.
void TestApiService::noTokenSendsNothing_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("emptyString");  // stored "" instead of nothing
    QTest::addColumn<QString>("expected");
    const struct {
        const char* op;
        const char* result;
    } ops[] = {
        {"getCurrentUser", "null"},
        {"linkDeviceWithCode", "fail:Debes iniciar sesión para vincular dispositivos"},
        {"getDevices", "list:0"},
        {"revokeDevice", "fail:Sesión no válida"},
        {"syncCurrentDeviceInfo", "done"},
        {"getProfiles", "list:0"},
        {"createProfile", "null"},
        {"updateProfile", "null"},
        {"deleteProfile", "false"},
        {"getProfileHistory", "list:0"},
        {"saveProfileHistory", "false"},
        {"removeFromProfileHistory", "false"},
        {"clearProfileHistory", "false"},
        {"getProfileWatchlist", "list:0"},
        {"addToProfileWatchlist", "false"},
        {"removeFromProfileWatchlist", "false"},
    };
    // Makes two rows per operation, with the same expected result.
    for (const auto& o : ops) {
        QTest::addRow("%s, no token", o.op) << o.op << false << o.result;
        QTest::addRow("%s, empty token", o.op) << o.op << true << o.result;
    }
}

void TestApiService::noTokenSendsNothing() {
    QFETCH(QString, op);
    QFETCH(bool, emptyString);
    QFETCH(QString, expected);
    // Replaces the token that init() stored; for the second kind of row an empty string stays
    // under the key.
    storeToken(emptyString ? std::optional<QString>(QString("")) : std::nullopt);
    // The answer would be a success for several of these operations, so a request that slipped out
    // would also tend to show in the result and not only in the count.
    m_server->setFallback(ScriptedResponse::json(R"({"success":true,"deleted":true,"profile":{"id":"p"},"profiles":[{}]})"));
    QCOMPARE(run(op), expected);
    QCOMPARE(m_server->requestCount(), 0);
}

// The number picks the case in the test's switch, so a new row needs a branch there too.
void TestApiService::preconditionsSendNothing_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("search blanks") << 0;
    QTest::newRow("history empty profile") << 1;
    QTest::newRow("history remove empty media id") << 2;
    QTest::newRow("watchlist remove empty media id") << 3;
    QTest::newRow("watchlist add empty profile") << 4;
    QTest::newRow("seasons of a movie") << 5;
    QTest::newRow("seasons of a grouped series") << 6;
    QTest::newRow("direct download link") << 7;
}

void TestApiService::preconditionsSendNothing() {
    QFETCH(int, which);
    // Holds a search result and a history entry, so that a blank search or an empty profile id
    // that did reach the server would not come back empty.
    m_server->setFallback(ScriptedResponse::json(R"({"results":[{"_id":"a"}],"history":[{}]})"));
    ApiService& a = *m_api;
    switch (which) {
    // Blanks and a tab count as no search text, although a text with other characters is sent with
    // its blanks.
    case 0: QCOMPARE(wait(a.search(QStringLiteral("  \t "))).size(), 0); break;
    case 1: QCOMPARE(wait(a.getProfileHistory(QString())).size(), 0); break;
    case 2: QCOMPARE(wait(a.removeFromProfileHistory(QStringLiteral("p1"), QString())), false); break;
    case 3: QCOMPARE(wait(a.removeFromProfileWatchlist(QStringLiteral("p1"), QString())), false); break;
    case 4: QCOMPARE(wait(a.addToProfileWatchlist(QString(), sampleMediaItem())), false); break;
    // A movie has no seasons, so the empty list is the full answer and no fallback is tried.
    case 5: QCOMPARE(wait(a.getSeasons(MediaItem::fromJson(obj(R"({"type":"movie"})")))).size(), 0); break;
    // The item brings its seasons along, as grouped titles do, and they are returned as they are.
    // The second has only an id: its label stays empty and its title becomes "Temporada".
    case 6: {
        const MediaItem grouped = MediaItem::fromJson(obj(R"({"type":"anime","seasons":[{"id":"x","title":"Uno"},{"id":"y"}]})"));
        QCOMPARE(seasonsSummary(wait(a.getSeasons(grouped))), QStringLiteral("x//Uno, y//Temporada"));
        break;
    }
    // A reference that is already a download link is returned without asking the stream endpoint.
    // The relative form gets the base URL after its blanks are cut, the absolute one stays
    // unchanged, and as no answer was read there are no view figures.
    case 7:
        QCOMPARE(summary(wait(a.resolveStream(QStringLiteral(" /dl?token=abc ")))), QStringLiteral("url:BASE/dl?token=abc|-1/-1|-1|-"));
        QCOMPARE(summary(wait(a.resolveStream(QStringLiteral("https://x.example/dl?token=abc")))),
                 QStringLiteral("url:https://x.example/dl?token=abc|-1/-1|-1|-"));
        break;
    }
    // Applies to all the cases: whatever they returned, nothing may have been sent.
    QCOMPARE(m_server->requestCount(), 0);
}

// ---- Decoding ----

void TestApiService::safeDecoding_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // NaN turns into null, and a null daily_content takes its default of 5. The count is missing
    // and becomes 0.
    QTest::newRow("safe: NaN after colon and blank is null") << "currentUser"
        << QByteArray(R"({"authenticated": true, "user": {"daily_content": NaN, "first_name": "Ana"}})") << "Ana/5/0";
    // The infinities become plus or minus 999999. The missing first name shows as "Usuario".
    QTest::newRow("safe: -Infinity") << "currentUser"
        << QByteArray(R"({"authenticated": true, "user": {"daily_content": -Infinity}})") << "Usuario/-999999/0";
    QTest::newRow("safe: Infinity") << "currentUser"
        << QByteArray(R"({"authenticated": true, "user": {"daily_content_count": Infinity}})") << "Usuario/5/999999";
    // The replacement looks for the colon, a blank and the word. Without the blank the text stays
    // as it is, the parser rejects it, and the user is null.
    QTest::newRow("safe: NaN without blank fails") << "currentUser"
        << QByteArray(R"({"authenticated": true, "user": {"daily_content":NaN}})") << "null";
    QTest::newRow("safe: -Infinity without blank fails") << "currentUser"
        << QByteArray(R"({"authenticated": true, "user": {"daily_content":-Infinity}})") << "null";
    // The replacement works on the raw text and knows nothing of quotes, so "x: NaN" inside a name
    // is changed to "x: null" as well.
    QTest::newRow("safe: replacement reaches strings too") << "currentUser"
        << QByteArray(R"({"authenticated": true, "user": {"first_name": "x: NaN"}})") << "x: null/5/0";
    QTest::newRow("plain: NaN fails") << "detail" << QByteArray(R"({"title": "X", "rating": NaN})") << "null";
    QTest::newRow("plain: -Infinity fails") << "detail" << QByteArray(R"({"title": "X", "rating": -Infinity})") << "null";
    // A whole rating keeps its decimal: 7.0 is shown as "7.0" and not as "7".
    QTest::newRow("plain: ordinary") << "detail" << QByteArray(R"({"title": "X", "rating": 7.0})") << "X/7.0";
}

// The op picks both the decoding and the form of the summary. Names other than "currentUser" go to
// the detail request.
void TestApiService::safeDecoding() {
    QFETCH(QString, op);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_server->setFallback(ScriptedResponse::json(body));
    QString result;
    if (op == u"currentUser") {
        const auto user = wait(m_api->getCurrentUser());
        result = user ? QStringLiteral("%1/%2/%3").arg(user->firstName).arg(user->dailyContent).arg(user->dailyContentCount)
                      : QStringLiteral("null");
    } else {
        const auto item = wait(m_api->getDetail(QStringLiteral("x")));
        result = item ? item->title + u'/' + item->ratingText() : QStringLiteral("null");
    }
    QCOMPARE(result, expected);
}

void TestApiService::bodyIsUtf8WhateverTheCharset_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("genres");
    // The first three rows send these same UTF-8 bytes and vary only the declared type, so a
    // service that followed the header would garble the accents there.
    const QByteArray utf8 = QStringLiteral(R"({"genres":["Acción","Música"]})").toUtf8();
    QTest::newRow("declared ISO-8859-1, sent UTF-8") << QByteArray("application/json; charset=ISO-8859-1") << utf8
                                                     << QStringList{"Acción", "Música"};
    QTest::newRow("no charset") << QByteArray("application/json") << utf8 << QStringList{"Acción", "Música"};
    QTest::newRow("text/plain") << QByteArray("text/plain; charset=windows-1252") << utf8 << QStringList{"Acción", "Música"};
    // In Latin-1 the accented o is the single byte F3, which in UTF-8 must be followed by
    // continuation bytes and not by an n. The body is therefore unreadable, and the built-in
    // genres are returned.
    QTest::newRow("Latin-1 bytes are not UTF-8") << QByteArray("application/json; charset=ISO-8859-1")
                                                 << QStringLiteral(R"({"genres":["Acción"]})").toLatin1() << ApiService::builtInGenres();
}

void TestApiService::bodyIsUtf8WhateverTheCharset() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, genres);
    ScriptedResponse r = ScriptedResponse::json(body);
    // Replaces the type that json() set, leaving body and status alone.
    r.contentType = contentType;
    m_server->on("GET", "/api/genres", r);
    QCOMPARE(wait(m_api->getGenres()), genres);
}

// Goes through the time-outs in turn with a server that accepts requests but stays silent. The
// later steps change the time-outs and the fallback of the same service, so their order matters.
void TestApiService::timeOuts() {
    ScriptedResponse silent;
    silent.neverAnswer = true;
    m_server->setFallback(silent);

    // A catalog list read gives up after its time-out with an empty list.
    m_api->setRequestTimeout(300ms);
    QCOMPARE(wait(m_api->getContents("movie", 30, false)).size(), 0);
    QCOMPARE(wait(m_api->getGenres()), ApiService::builtInGenres());
    // The same time-out comes out in different ways: listings swallow it, profile changes raise
    // it, and linking a device puts it behind a sentence of its own.
    QCOMPARE(run("createProfile"), QStringLiteral("raised:tiempo de espera agotado"));
    QCOMPARE(run("linkDeviceWithCode"), QStringLiteral("fail:Error de conexión al vincular el dispositivo: tiempo de espera agotado"));

    // The device registration has its own, shorter time-out.
    m_api->setRequestTimeout(10min);
    m_api->setDeviceSyncTimeout(200ms);
    // The calls above have been counted already, so only the difference is of interest.
    const int before = m_server->requestCount();
    QCOMPARE(run("syncCurrentDeviceInfo"), QStringLiteral("done"));
    // "done" would also be the result if nothing had been sent; the count shows that the
    // registration went out once and was not repeated.
    QCOMPARE(m_server->requestCount(), before + 1);

    // An answer slower than usual but within the time-out is taken.
    m_api->setRequestTimeout(5s);
    ScriptedResponse slow = ScriptedResponse::json(R"({"items":[{"_id":"a"}]})");
    // 300 ms is the time-out used at the start of this test, so the answer arrives only because
    // the limit is now 5 s.
    slow.delayMs = 300;
    m_server->setFallback(slow);
    QCOMPARE(wait(m_api->getContents("movie", 30, false)).size(), 1);

    // The steps above replaced both time-outs, so the defaults are checked as constants: 20 s for
    // ordinary requests and 5 s for the device registration.
    QCOMPARE(ApiService::kDefaultTimeout, 20000ms);
    QCOMPARE(ApiService::kDeviceSyncTimeout, 5000ms);
}

void TestApiService::redirectsStayOnTheOrigin() {
    // Within the service's origin a redirect is followed.
    ScriptedResponse moved = ScriptedResponse::json("", 302);
    // A relative address stays on the scripted server. "Drama" is found only behind the second
    // route, so the list below proves that the redirect was followed.
    moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/api/genres-v2")));
    m_server->on("GET", "/api/genres", moved);
    m_server->on("GET", "/api/genres-v2", ScriptedResponse::json(R"({"genres":["Drama"]})"));
    QCOMPARE(wait(m_api->getGenres()), QStringList{"Drama"});

    // To another origin it is not: the answer is a non-200 failure and the bearer token stays home.
    ScriptedHttpServer elsewhere;
    // A second server on the same machine has another port, and that is enough to make it another
    // origin.
    QVERIFY(elsewhere.listen());
    // This answer would give a valid user. If the redirect were followed, the check below would
    // find one and fail.
    elsewhere.setFallback(ScriptedResponse::json(R"({"authenticated":true,"user":{}})"));
    ScriptedResponse away = ScriptedResponse::json("", 307);
    // The second server's own address goes in front, which makes the target absolute. The path is
    // one that would carry the bearer token.
    away.headers.append(qMakePair(QByteArray("Location"), elsewhere.baseUrl().toUtf8() + "/api/auth/check"));
    m_server->on("GET", "/api/auth/check", away);
    QVERIFY(!wait(m_api->getCurrentUser()));
    // No request at all reached the other server, so no header did either.
    QCOMPARE(elsewhere.requestCount(), 0);
}

// In a text with a URL, what follows the question mark is replaced up to the next blank, harmless
// parameters included. Outside a URL only the value of token= goes, up to the next &.
void TestApiService::redactSecrets_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The server's words after the address remain, so the message is still of use in a log.
    QTest::newRow("query of a URL") << "Error transferring http://h:1/api/stream?url=x&token=abc - server replied: Forbidden"
                                    << "Error transferring http://h:1/api/stream?… - server replied: Forbidden";
    QTest::newRow("download link") << "https://h/dl?token=s3cr3t" << "https://h/dl?…";
    // There is no question mark here, so the rule for a lone pair applies and x=1 survives.
    QTest::newRow("bare token pair") << "failed: token=s3cr3t&x=1" << "failed: token=…&x=1";
    QTest::newRow("nothing to hide") << "Connection refused" << "Connection refused";
}

void TestApiService::redactSecrets() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ApiService::redactSecrets(text), expected);
}

void TestApiService::resolveImageUrl_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("expected");  // BASE stands for the base URL
    QTest::newRow("relative with slash") << "/img/a.jpg" << "BASE/img/a.jpg";
    // The missing slash between the base URL and the path is added, so both relative forms give
    // the same address.
    QTest::newRow("relative without slash") << "img/a.jpg" << "BASE/img/a.jpg";
    QTest::newRow("https") << "https://cdn.example/a.jpg" << "https://cdn.example/a.jpg";
    QTest::newRow("http") << "http://cdn.example/a.jpg" << "http://cdn.example/a.jpg";
    // An empty or null reference gives an empty text and not the bare base URL, which would look
    // like an image address.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("null") << QString() << "";
}

void TestApiService::resolveImageUrl() {
    QFETCH(QString, reference);
    QFETCH(QString, expected);
    // The base URL is filled in here because it is known only once init() has started the server,
    // after the table was built.
    QCOMPARE(ApiConstants::resolveImageUrl(reference), QString(expected).replace("BASE", m_server->baseUrl()));
}

// ---- Catalog ----

void TestApiService::catalogAnswers_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");  // "id:image:banner" per title, BASE for the base URL
    // The first title has its image under "poster", and its banner path lacks the leading slash;
    // the second has an absolute image and no banner. Between them they cover the forms that have
    // to be resolved.
    const QByteArray list = R"([{"_id":"a","poster":"/p/a.jpg","banner_url":"b/a.jpg"},{"_id":"b","image_url":"https://cdn/b.jpg"}])";
    QTest::newRow("hero resolves images") << "hero" << list << "a:BASE/p/a.jpg:BASE/b/a.jpg b:https://cdn/b.jpg:";
    QTest::newRow("top10 resolves images") << "top10" << list << "a:BASE/p/a.jpg:BASE/b/a.jpg b:https://cdn/b.jpg:";
    QTest::newRow("detail resolves images") << "detail" << QByteArray(R"({"_id":"d","image_url":"x.jpg"})") << "d:BASE/x.jpg:";
    // Titles are matched without regard to case or outer blanks, so "Dune " and "dune" become one
    // entry although one is a series and the other an anime. The season T1 leads, hence the id s1,
    // and the movie of the same name stays apart.
    QTest::newRow("search groups") << "search"
        << QByteArray(R"({"results":[{"_id":"m","title":"Dune","type":"movie"},{"_id":"s2","title":"Dune ","type":"series","temporada":"T2"},)"
                      R"({"_id":"s1","title":"dune","type":"anime","temporada":"T1"}]})")
        << "m:: s1::";
    // A missing list counts as no results.
    QTest::newRow("search without results key") << "search" << QByteArray(R"({"total":0})") << "";
}

void TestApiService::catalogAnswers() {
    QFETCH(QString, op);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_server->setFallback(ScriptedResponse::json(body));
    QList<MediaItem> items;
    if (op == u"hero")
        items = wait(m_api->getHeroItems(false));
    else if (op == u"top10")
        items = wait(m_api->getTop10Items(false));
    else if (op == u"search")
        items = wait(m_api->search(QStringLiteral("dune")));
    else if (auto d = wait(m_api->getDetail(QStringLiteral("d"))))
        items << *d;
    QStringList parts;
    // The trailing colons in the expected texts come from here: a title without a banner still
    // writes its separator.
    for (const MediaItem& m : items)
        parts << QStringLiteral("%1:%2:%3").arg(m.id, m.imageUrlText(), m.bannerUrlText()).replace(m_server->baseUrl(), "BASE");
    QCOMPARE(parts.join(u' '), expected);
}

void TestApiService::contentsGroupOnlySeriesAndAnime() {
    // The same two entries are sent for the three calls below, so a different result can come only
    // from the kind that was asked for.
    const QByteArray body = R"({"items":[{"_id":"a","title":"Same","type":"series","temporada":"T1","episodesTotal":3},)"
                            R"({"_id":"b","title":"Same","type":"series","temporada":"T2","episodesTotal":4}]})";
    m_server->setFallback(ScriptedResponse::json(body));
    // The grouping applies to the series and anime kinds only; a movie listing is taken as it is.
    QCOMPARE(wait(m_api->getContents("movie", 30, false)).size(), 2);
    const QList<MediaItem> series = wait(m_api->getContents("series", 30, false));
    QCOMPARE(series.size(), 1);
    // The group adds up its members: 3 + 4 = 7 episodes.
    QCOMPARE(series[0].episodesTotal, 7);
    // The members stay reachable as seasons, numbered in order, with the first as the current one.
    QCOMPARE(seasonsSummary(*series[0].seasons), QStringLiteral("a/T1/Temporada 1*, b/T2/Temporada 2"));
    QCOMPARE(wait(m_api->getContents("anime", 30, false)).size(), 1);
}

void TestApiService::genres_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("service list") << QByteArray(R"({"genres":["Drama","Terror"]})") << QStringList{"Drama", "Terror"};
    // An empty list is a valid answer and is not replaced by the built-in one, unlike a missing
    // key.
    QTest::newRow("empty list stays empty") << QByteArray(R"({"genres":[]})") << QStringList{};
    // One number among the names rejects the whole list; "Drama" is not kept on its own.
    QTest::newRow("a number among them") << QByteArray(R"({"genres":["Drama",3]})") << ApiService::builtInGenres();
    QTest::newRow("missing key") << QByteArray(R"({})") << ApiService::builtInGenres();
    QTest::newRow("list body") << QByteArray(R"(["Drama"])") << ApiService::builtInGenres();
}

void TestApiService::genres() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    m_server->on("GET", "/api/genres", ScriptedResponse::json(body));
    QCOMPARE(wait(m_api->getGenres()), expected);
    // The built-in list is pinned by its length and its two ends. The length agrees with
    // "genres:16" in failureResults_data(), so both change together.
    QCOMPARE(ApiService::builtInGenres().size(), 16);
    QCOMPARE(ApiService::builtInGenres().first(), QStringLiteral("Acción"));
    QCOMPARE(ApiService::builtInGenres().last(), QStringLiteral("Terror"));
}

void TestApiService::seasonsFallbacks() {
    // Carries a season label, an episode count and parts of its own, because the last fallback
    // builds a season from just these fields.
    const MediaItem item = MediaItem::fromJson(
        obj(R"({"_id":"s2","title":"Naruto","type":"anime","temporada":"T3","episodesTotal":12,"partes":["u1"]})"));

    // The service's own list.
    m_server->on("GET", "/api/detail/s2/seasons",
                 ScriptedResponse::json(R"({"seasons":[{"id":"x","season":"T1","title":"Uno"},"skip",{"id":"y"}]})"));
    // The string between the seasons is skipped and the others are kept, where an episode list
    // would be dropped as a whole. The entry with only an id gets the title "Temporada".
    QCOMPARE(seasonsSummary(wait(m_api->getSeasons(item))), QStringLiteral("x/T1/Uno, y//Temporada"));

    // An empty list falls back to searching the title; entries are ordered and numbered, and the
    // item's own entry is current too.
    m_server->clearRequests();
    m_server->on("GET", "/api/detail/s2/seasons", ScriptedResponse::json(R"({"seasons":[]})"));
    // Of the four results two remain: the movie of the same name and the anime with another title
    // are dropped. "Naruto Shippuden" stays, so the title need not be equal. s2 is sent first but
    // comes out after s1.
    m_server->on("GET", "/api/search",
                 ScriptedResponse::json(R"({"results":[{"_id":"s2","title":"Naruto Shippuden","type":"anime","year":"2007"},)"
                                        R"({"_id":"s1","title":"NARUTO","type":"anime","year":"2002"},)"
                                        R"({"_id":"m","title":"Naruto","type":"movie"},)"
                                        R"({"_id":"z","title":"Bleach","type":"anime"}]})"));
    // Two stars: the first of the ordered list is current, and so is s2, the item that was asked
    // about. The numbers come from the new order, so the item's own label T3 does not appear.
    QCOMPARE(seasonsSummary(wait(m_api->getSeasons(item))), QStringLiteral("s1/T1/Temporada 1*, s2/T2/Temporada 2*"));
    QCOMPARE(m_server->requestCount(), 2);
    // The fallback searches by title alone, without a type. That is why results of other kinds can
    // come back and have to be filtered.
    QCOMPARE(m_server->requests().at(1).target, QByteArray("/api/search?q=Naruto&page=1"));

    // Neither: the item as its single season.
    m_server->on("GET", "/api/detail/s2/seasons", ScriptedResponse::json(R"({"error":"x"})", 500));
    // Only the item itself is found, which does not make a list of seasons.
    m_server->on("GET", "/api/search", ScriptedResponse::json(R"({"results":[{"_id":"s2","title":"Naruto","type":"anime"}]})"));
    const QList<Season> single = wait(m_api->getSeasons(item));
    // Here the item's own label is used, and the number in the title comes from it: T3 gives
    // "Temporada 3".
    QCOMPARE(seasonsSummary(single), QStringLiteral("s2/T3/Temporada 3*"));
    QCOMPARE(single[0].episodesTotal, 12);
    QCOMPARE(*single[0].partes, QStringList{"u1"});

    // Without a label of its own the item counts as the first season.
    const MediaItem unlabelled = MediaItem::fromJson(obj(R"({"_id":"q","title":"Q","type":"series"})"));
    QCOMPARE(seasonsSummary(wait(m_api->getSeasons(unlabelled))), QStringLiteral("q/T1/Temporada 1*"));
}

// Follows captions from the service's episode list to the episodes built from bare URLs.
// buildEpisodesSync() sends nothing and can use only captions that an earlier getEpisodes() has
// seen, so it is called before and after.
void TestApiService::episodesAndCaptions() {
    // The three tildes encode to fn5+ in ordinary Base64 and to fn5- in the URL-safe alphabet, so
    // this address shows which of the two is used.
    const QString withCaption = QStringLiteral("https://cdn.example/v/1.mp4?x=~~~");
    m_server->on("GET", "/api/detail/e1/episodes",
                 ScriptedResponse::json(QStringLiteral(
                     R"({"episodes":[{"caption":"  Piloto ","url":" %1 ","thumbnail":"/t/1.jpg"},)"
                     R"({"title":"Dos","index":7,"raw_url":"u2"},{"caption":"","url":"a"}]})").arg(withCaption).toUtf8()));

    // Before any caption is known.
    QList<Episode> built = m_api->buildEpisodesSync({withCaption, QStringLiteral("a"), QStringLiteral("b")}, false);
    QCOMPARE(built.size(), 3);
    QCOMPARE(built[0].title, QStringLiteral("Parte 1"));
    QCOMPARE(built[2].title, QStringLiteral("Parte 3"));
    QCOMPARE(built[1].index, 1);
    QCOMPARE(m_api->buildEpisodesSync({QStringLiteral("a")}, true)[0].title, QStringLiteral("Episodio 1"));
    // No URLs give no episodes, whatever the flag says.
    QCOMPARE(m_api->buildEpisodesSync({}, true).size(), 0);

    const QList<Episode> episodes = wait(m_api->getEpisodes(QStringLiteral("e1")));
    QCOMPARE(episodes.size(), 3);
    // In the service's list the caption becomes the title with its outer blanks cut.
    QCOMPARE(episodes[0].title, QStringLiteral("Piloto"));
    // This entry has no index and gets its position counted from 1. The second one keeps the 7 it
    // was sent with.
    QCOMPARE(episodes[0].index, 1);
    QCOMPARE(episodes[0].thumbnailText(), m_server->baseUrl() + QStringLiteral("/t/1.jpg"));
    QCOMPARE(episodes[1].index, 7);
    QCOMPARE(episodes[1].thumbnailText(), QString(""));
    // An empty caption is no title, so the entry is named after its position, the third.
    QCOMPARE(episodes[2].title, QStringLiteral("Episodio 3"));

    // The caption of the first episode is found by its trimmed URL; the empty one is not cached.
    built = m_api->buildEpisodesSync({withCaption, QStringLiteral("a")}, true);
    // The remembered caption keeps its blanks, unlike the title that getEpisodes() returned for
    // the same episode.
    QCOMPARE(built[0].title, QStringLiteral("  Piloto "));
    QCOMPARE(built[0].captionText(), QStringLiteral("  Piloto "));
    // The index is the position in the given list and not the number known from the service.
    QCOMPARE(built[0].index, 0);
    QCOMPARE(*built[0].rawUrl, withCaption);
    // A bare URL tells neither duration nor stream address, so both stay unset.
    QVERIFY(!built[0].duration && !built[0].streamUrl);
    QCOMPARE(built[1].title, QStringLiteral("Episodio 2"));
    QVERIFY(!built[1].caption);
    // URL-safe Base64 with its "=" fill, not percent-encoded.
    QCOMPARE(built[0].thumbnailText(), m_server->baseUrl() + QStringLiteral("/thumb?url=aHR0cHM6Ly9jZG4uZXhhbXBsZS92LzEubXA0P3g9fn5-"));
    // One byte needs two fill characters: "a" becomes YQ==, and the equals signs are left in the
    // query as they are.
    QCOMPARE(built[1].thumbnailText(), m_server->baseUrl() + QStringLiteral("/thumb?url=YQ=="));
}

// ---- Sign-in and devices ----

void TestApiService::signInStoresTokenOnlyWhenUserIsRead_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("signedIn");
    // Only this row has status 200, a true authenticated and a user object together. The others
    // each break one of the three conditions.
    QTest::newRow("accepted") << 200 << QByteArray(R"({"authenticated":true,"user":{"first_name":"Ana"}})") << true;
    QTest::newRow("refused") << 200 << QByteArray(R"({"authenticated":false,"user":{"first_name":"Ana"}})") << false;
    // The text "true" is not taken for the boolean, although the user object is there.
    QTest::newRow("authenticated as text") << 200 << QByteArray(R"({"authenticated":"true","user":{}})") << false;
    QTest::newRow("no user") << 200 << QByteArray(R"({"authenticated":true,"user":null})") << false;
    QTest::newRow("user not an object") << 200 << QByteArray(R"({"authenticated":true,"user":"Ana"})") << false;
    QTest::newRow("401") << 401 << QByteArray(R"({"authenticated":true,"user":{}})") << false;
}

void TestApiService::signInStoresTokenOnlyWhenUserIsRead() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, signedIn);
    // init() has stored the same token, so without this the refused rows would find one and look
    // like a sign-in.
    storeToken(std::nullopt);
    m_server->on("POST", "/api/auth/token", ScriptedResponse::json(body, status));
    const auto user = wait(m_api->validateToken(QStringLiteral("  ") + kToken + QStringLiteral(" ")));
    QCOMPARE(user.has_value(), signedIn);
    const auto stored = storedToken();
    // User and token go together: a refused sign-in must leave the store empty and not only return
    // nothing.
    QCOMPARE(stored.has_value(), signedIn);
    if (signedIn) {
        // The token is compared without printing it on failure. It was passed with blanks around
        // it, which must not reach the store.
        QVERIFY2(*stored == kToken, "stored trimmed");
        QCOMPARE(user->firstName, QStringLiteral("Ana"));
    }
}

void TestApiService::sessionChecks_data() {
    QTest::addColumn<bool>("qr");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("stored");  // "" when nothing is stored
    // Both ways of signing in from another device answer in the same form, so they share the rows.
    for (bool qr : {true, false}) {
        const char* route = qr ? "qr" : "code";
        // Here the token is stored exactly as the service sent it, blanks included, whereas a
        // token typed in by the user is trimmed.
        QTest::addRow("%s: authenticated", route) << qr << QByteArray(R"({"status":"authenticated","token":" new-token ","user":{"first_name":"Ana"}})") << " new-token ";
        // Token and user are present, yet the status decides: pending stores nothing.
        QTest::addRow("%s: pending", route) << qr << QByteArray(R"({"status":"pending","token":"t","user":{}})") << "";
        QTest::addRow("%s: expired", route) << qr << QByteArray(R"({"status":"expired"})") << "";
        QTest::addRow("%s: no token", route) << qr << QByteArray(R"({"status":"authenticated","user":{}})") << "";
        QTest::addRow("%s: token not text", route) << qr << QByteArray(R"({"status":"authenticated","token":5,"user":{}})") << "";
        // The user is checked before the token is kept, so an answer with a good token and a bad
        // user leaves nothing behind.
        QTest::addRow("%s: user not an object", route) << qr << QByteArray(R"({"status":"authenticated","token":"t","user":[]})") << "";
    }
}

void TestApiService::sessionChecks() {
    QFETCH(bool, qr);
    QFETCH(QByteArray, body);
    QFETCH(QString, stored);
    storeToken(std::nullopt);
    m_server->setFallback(ScriptedResponse::json(body));
    const auto user = qr ? wait(m_api->checkTelegramQrSession(QStringLiteral("s1")))
                         : wait(m_api->checkActivationCode(QStringLiteral("KVR-1234")));
    // The expected token also says whether a user is expected, since the two come together.
    QCOMPARE(user.has_value(), !stored.isEmpty());
    QCOMPARE(storedToken().value_or(QString()), stored);
}

// The expected text is ok: or fail: and the message. For linking, the device name follows after a
// bar when there is one.
void TestApiService::linkAndRevokeMessages_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("link ok, service name") << "linkDeviceWithCode" << 200 << QByteArray(R"({"success":true,"device_name":"TV Salón"})")
        << "ok:¡Dispositivo vinculado exitosamente! La sesión se inició en tu pantalla.|TV Salón";
    // The service's null leaves the name that the caller gave.
    QTest::newRow("link ok, given name") << "linkDeviceWithCode" << 200 << QByteArray(R"({"success":true,"device_name":null})")
        << "ok:¡Dispositivo vinculado exitosamente! La sesión se inició en tu pantalla.|Sala";
    QTest::newRow("link 400 with error only") << "linkDeviceWithCode" << 400 << QByteArray(R"({"error":"Código caducado"})") << "fail:Código caducado";
    // Linking prefers "message" over "error". Revoking does the reverse with the same body, as a
    // row below shows.
    QTest::newRow("link prefers message") << "linkDeviceWithCode" << 400 << QByteArray(R"({"error":"E","message":"M"})") << "fail:M";
    QTest::newRow("link refused without text") << "linkDeviceWithCode" << 200 << QByteArray(R"({"success":false})")
        << "fail:Código inválido o expirado. Revisa la pantalla del dispositivo.";
    // An HTML page cannot be decoded, so the parser's reason ends up in the message and the status
    // 502 does not.
    QTest::newRow("link html page") << "linkDeviceWithCode" << 502 << QByteArray("<html>Bad gateway</html>")
        << "fail:Error de conexión al vincular el dispositivo: respuesta no válida del servidor (syntax error)";
    QTest::newRow("revoke ok, service text") << "revokeDevice" << 200 << QByteArray(R"({"success":true,"message":"Listo"})") << "ok:Listo";
    QTest::newRow("revoke ok, fixed text") << "revokeDevice" << 200 << QByteArray(R"({"success":true})") << "ok:Sesión remota cerrada exitosamente";
    QTest::newRow("revoke prefers error") << "revokeDevice" << 403 << QByteArray(R"({"error":"E","message":"M"})") << "fail:E";
    QTest::newRow("revoke message only") << "revokeDevice" << 403 << QByteArray(R"({"message":"M"})") << "fail:M";
    // Success must be the boolean true; the text "yes" counts as a refusal even with status 200.
    QTest::newRow("revoke refused without text") << "revokeDevice" << 200 << QByteArray(R"({"success":"yes"})")
        << "fail:No se pudo cerrar la sesión del dispositivo";
    QTest::newRow("revoke html page") << "revokeDevice" << 500 << QByteArray("<!DOCTYPE html><p>error</p>")
        << "fail:Error de conexión: respuesta no válida del servidor (syntax error)";
    // The NaN behind a blank is replaced before parsing, so an unrelated field does not turn a
    // success into a failure.
    QTest::newRow("revoke safe decoding") << "revokeDevice" << 200 << QByteArray(R"({"success": true, "left": NaN})")
        << "ok:Sesión remota cerrada exitosamente";
}

void TestApiService::linkAndRevokeMessages() {
    QFETCH(QString, op);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_server->setFallback(ScriptedResponse::json(body, status));
    QString result;
    // Called directly and not through run(), whose summary leaves out the device name.
    if (op == u"linkDeviceWithCode") {
        const ActionResult r = wait(m_api->linkDeviceWithCode(QStringLiteral("1234"), QStringLiteral("Sala"), QStringLiteral("tv")));
        result = (r.success ? QStringLiteral("ok:") : QStringLiteral("fail:")) + r.message;
        if (r.deviceName)
            result += u'|' + *r.deviceName;
        // The map form must agree with the fields, and its device_name key exists only for a
        // success.
        QCOMPARE(r.toVariantMap().value("success").toBool(), r.success);
        QCOMPARE(r.toVariantMap().contains("device_name"), r.success);
    } else {
        result = run(op);
    }
    QCOMPARE(hideToken(result), expected);
}

void TestApiService::devicesAndProfilesLists() {
    // The devices are sent with b before a and must come back in that order. The second has no
    // last activity, but being the current device is enough for "En uso ahora".
    m_server->on("GET", "/api/auth/devices",
                 ScriptedResponse::json(R"({"devices":[{"device_id":"b","device_type":"TV","last_active":1700000000},)"
                                        R"({"device_id":"a","is_current":true}]})"));
    const QList<UserDevice> devices = wait(m_api->getDevices());
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices[0].deviceId, QStringLiteral("b"));
    QCOMPARE(devices[0].typeLabel(), QStringLiteral("Smart TV"));
    QCOMPARE(devices[1].formattedLastActive(), QStringLiteral("En uso ahora"));

    m_server->on("GET", "/api/user/profiles",
                 ScriptedResponse::json(R"({"profiles":[{"id":"p2","name":"Leo","is_kids":true},{}]})"));
    const QList<AccountProfile> profiles = wait(m_api->getProfiles());
    QCOMPARE(profiles.size(), 2);
    QCOMPARE(profiles[0].name, QStringLiteral("Leo"));
    QVERIFY(profiles[0].isKids);
    // An empty object is accepted as a profile and gets the default id, so it is not dropped from
    // the list.
    QCOMPARE(profiles[1].id, QStringLiteral("p_default"));
}

// ---- Profile mutations ----

void TestApiService::profileMutationsRaise_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("create ok") << "createProfile" << 200 << QByteArray(R"({"profile":{"id":"p9","name":"Ana"}})") << "value";
    QTest::newRow("update ok") << "updateProfile" << 200 << QByteArray(R"({"profile":{"id":"p1"}})") << "value";
    // Either flag confirms a deletion, as this row and the next show; one of them must be the
    // boolean true.
    QTest::newRow("delete ok by success") << "deleteProfile" << 200 << QByteArray(R"({"success":true})") << "true";
    QTest::newRow("delete ok by deleted") << "deleteProfile" << 200 << QByteArray(R"({"deleted":true})") << "true";
    // When both texts are there, "error" wins, as it does for revoking a device.
    QTest::newRow("create: service error") << "createProfile" << 400 << QByteArray(R"({"error":"Máximo 5 perfiles","message":"M"})") << "raised:Máximo 5 perfiles";
    QTest::newRow("update: service message") << "updateProfile" << 409 << QByteArray(R"({"message":"Nombre en uso"})") << "raised:Nombre en uso";
    QTest::newRow("create: no text") << "createProfile" << 500 << QByteArray(R"({})") << "raised:Error al crear perfil";
    // Status 200 is not enough: without the profile in the answer the change counts as failed.
    QTest::newRow("update: 200 without profile") << "updateProfile" << 200 << QByteArray(R"({"ok":true})") << "raised:Error al actualizar perfil";
    // The reverse case: the profile is there, but a status other than 200 is refused.
    QTest::newRow("create: 201 with profile") << "createProfile" << 201 << QByteArray(R"({"profile":{"id":"p9"}})") << "raised:Error al crear perfil";
    QTest::newRow("delete: 200 empty object") << "deleteProfile" << 200 << QByteArray(R"({})") << "raised:Error al eliminar perfil";
    QTest::newRow("delete: success as text") << "deleteProfile" << 200 << QByteArray(R"({"success":"true"})") << "raised:Error al eliminar perfil";
    // Deleting a profile reads the body, so plain "OK" fails here. The history and watch-list
    // writes would accept it.
    QTest::newRow("delete: not JSON") << "deleteProfile" << 200 << QByteArray("OK") << "raised:respuesta no válida del servidor (syntax error)";
    QTest::newRow("create: list body") << "createProfile" << 200 << QByteArray("[]") << "raised:Error al crear perfil";
}

void TestApiService::profileMutationsRaise() {
    QFETCH(QString, op);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_server->setFallback(ScriptedResponse::json(body, status));
    const QString result = run(op);
    // Comes before the comparison, which would print the whole text if it failed.
    QVERIFY2(!result.contains(kToken), "the token never reaches an error text");
    QCOMPARE(result, expected);
}

void TestApiService::historyAndWatchlistReads() {
    // The position 1500.9 loses its fraction and is not rounded up. Progress is then 1500 / 3000 =
    // 0.5 exactly.
    m_server->on("GET", "/api/user/profiles/p1/history",
                 ScriptedResponse::json(R"({"history":[{"mediaId":"m1","positionMillis":1500.9,"durationMillis":3000}]})"));
    const QList<WatchHistoryItem> history = wait(m_api->getProfileHistory(QStringLiteral("p1")));
    QCOMPARE(history.size(), 1);
    QCOMPARE(history[0].positionMillis, qint64(1500));
    QCOMPARE(history[0].progress(), 0.5);

    // The position sent as text makes the second entry invalid, and the first, which is good, is
    // lost with it.
    m_server->on("GET", "/api/user/profiles/p1/history",
                 ScriptedResponse::json(R"({"history":[{"mediaId":"m1"},{"mediaId":"m2","positionMillis":"1500"}]})"));
    QCOMPARE(wait(m_api->getProfileHistory(QStringLiteral("p1"))).size(), 0);

    // Watch-list entries keep their image references as sent.
    m_server->on("GET", "/api/user/profiles/p1/watchlist",
                 ScriptedResponse::json(R"({"watchlist":[{"_id":"w","image_url":"/i.jpg"}]})"));
    const QList<MediaItem> watchlist = wait(m_api->getProfileWatchlist(QStringLiteral("p1")));
    QCOMPARE(watchlist.size(), 1);
    QCOMPARE(watchlist[0].imageUrlText(), QStringLiteral("/i.jpg"));
    // An image the service did not send stays unset and does not become an empty text.
    QVERIFY(!watchlist[0].bannerUrl);
}

// ---- Streams and plans ----

void TestApiService::streamResolution_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("streamStatus");     // 0: never answers
    QTest::addColumn<QByteArray>("streamBody");
    QTest::addColumn<int>("tokenStatus");
    QTest::addColumn<QByteArray>("tokenBody");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("tokenRequest");  // body sent to /token, empty when none

    const QString plain = QStringLiteral("https://cdn.example/v/1.mkv");
    const QString tg = QStringLiteral("https://t.me/c/12345/678");
    const QByteArray tokenOk = R"({"token":"dl-abc"})";
    // The numbers are read strictly by kind: 5.7 is cut to 5, while the text "3" is not taken as a
    // number and leaves the remaining views unset.
    QTest::newRow("relative stream_url") << plain << 200
        << QByteArray(R"({"stream_url":"/s/1.mp4","daily_content":5.7,"daily_content_count":2,"remaining_views":"3","plan_type":"PLUS"})")
        << 0 << QByteArray() << "url:BASE/s/1.mp4|5/2|-1|PLUS" << QByteArray();
    QTest::newRow("relative stream_url without a slash") << plain << 200 << QByteArray(R"({"stream_url":"s/1.mp4"})")
        << 0 << QByteArray() << "url:BASE/s/1.mp4|-1/-1|-1|-" << QByteArray();
    // This answer goes through the tolerant decoding, so the NaN behind a blank becomes null and
    // the address is still used.
    QTest::newRow("absolute stream_url, safe decoding") << plain << 200 << QByteArray(R"({"stream_url": "https://s.example/x", "remaining_views": NaN})")
        << 0 << QByteArray() << "url:https://s.example/x|-1/-1|-1|-" << QByteArray();
    // Once the limit is reached the remaining views are 0, although the service did not send that
    // figure.
    QTest::newRow("plan limit") << plain << 403
        << QByteArray(R"({"error":"plan_limit_reached","message":"Sin vistas","daily_content":3,"daily_content_count":3,"plan_type":"DEFAULT"})")
        << 0 << QByteArray() << "limit:Sin vistas|3/3|0|DEFAULT" << QByteArray();
    QTest::newRow("plan limit, default text") << plain << 403 << QByteArray(R"({"error":"plan_limit_reached"})")
        << 0 << QByteArray() << "limit:Has alcanzado el límite diario de visualizaciones de tu plan.|-1/-1|0|-" << QByteArray();
    // The status alone does not make a plan limit; the error code in the body does.
    QTest::newRow("other 403 is not a plan limit") << plain << 403 << QByteArray(R"({"error":"forbidden"})")
        << 0 << QByteArray() << "failure" << QByteArray();
    // An empty address counts as none. With no Telegram link to fall back on the resolution fails
    // after one request.
    QTest::newRow("empty stream_url, no telegram link") << plain << 200 << QByteArray(R"({"stream_url":""})")
        << 0 << QByteArray() << "failure" << QByteArray();
    // The path /c/12345/678 gives chat 12345 and file 678. The chat id is sent with -100 in front,
    // as -10012345, and both are sent as text.
    QTest::newRow("telegram: -100 added") << tg << 200 << QByteArray(R"({"stream_url":null})")
        << 200 << tokenOk << "url:BASE/dl?token=dl-abc|-1/-1|-1|-" << QByteArray(R"({"chat_id":"-10012345","file_id":"678"})");
    // The link is found in the middle of other words, and an id that starts with -100 does not get
    // it a second time.
    QTest::newRow("telegram: -100 kept") << QStringLiteral("see https://t.me/c/-10012345/9 now") << 500 << QByteArray("{}")
        << 200 << tokenOk << "url:BASE/dl?token=dl-abc|-1/-1|-1|-" << QByteArray(R"({"chat_id":"-10012345","file_id":"9"})");
    // A leading minus is enough to leave the id as it is.
    QTest::newRow("telegram: bare minus kept") << QStringLiteral("https://t.me/c/-555/9") << 404 << QByteArray("{}")
        << 200 << tokenOk << "url:BASE/dl?token=dl-abc|-1/-1|-1|-" << QByteArray(R"({"chat_id":"-555","file_id":"9"})");
    // A time-out at the first endpoint is treated like an error status, so the fallback still
    // runs.
    QTest::newRow("telegram: after a stream endpoint that never answers") << tg << 0 << QByteArray()
        << 200 << tokenOk << "url:BASE/dl?token=dl-abc|-1/-1|-1|-" << QByteArray(R"({"chat_id":"-10012345","file_id":"678"})");
    // The token holds characters that would end or split the query if they were put into the
    // address bare: & becomes %26, # becomes %23 and the per cent sign itself %25.
    QTest::newRow("telegram: download token percent-encoded") << tg << 500 << QByteArray("{}")
        << 200 << QByteArray(R"({"token":"a&b#c+d/e=f g%"})") << "url:BASE/dl?token=a%26b%23c%2Bd%2Fe%3Df%20g%25|-1/-1|-1|-"
        << QByteArray(R"({"chat_id":"-10012345","file_id":"678"})");
    // The host is compared with the telegramLinkHost setting letter by letter, so T.ME is no link
    // and /token is not asked.
    QTest::newRow("telegram: host is case-sensitive") << QStringLiteral("https://T.ME/c/1/2") << 500 << QByteArray("{}")
        << 200 << tokenOk << "failure" << QByteArray();
    // The body is a good one, so it is the status that makes this fail.
    QTest::newRow("telegram: token refused") << tg << 500 << QByteArray("{}")
        << 500 << tokenOk << "failure" << QByteArray(R"({"chat_id":"-10012345","file_id":"678"})");
    QTest::newRow("telegram: no token in answer") << tg << 500 << QByteArray("{}")
        << 200 << QByteArray(R"({"token":null})") << "failure" << QByteArray(R"({"chat_id":"-10012345","file_id":"678"})");
    // Unlike the stream answer this one is decoded plainly, so a NaN in another field loses the
    // token.
    QTest::newRow("telegram: plain decoding of /token") << tg << 500 << QByteArray("{}")
        << 200 << QByteArray(R"({"token": "x", "n": NaN})") << "failure" << QByteArray(R"({"chat_id":"-10012345","file_id":"678"})");
}

void TestApiService::streamResolution() {
    QFETCH(QString, reference);
    QFETCH(int, streamStatus);
    QFETCH(QByteArray, streamBody);
    QFETCH(int, tokenStatus);
    QFETCH(QByteArray, tokenBody);
    QFETCH(QString, expected);
    QFETCH(QByteArray, tokenRequest);
    ScriptedResponse stream = ScriptedResponse::json(streamBody, streamStatus);
    // Status 0 in the table stands for silence. The shorter time-out is set only then and applies
    // to the following /token request as well.
    if (streamStatus == 0) {
        stream.neverAnswer = true;
        m_api->setRequestTimeout(300ms);
    }
    m_server->on("GET", "/api/stream", stream);
    // Scripted for all rows, also those that must not ask for a token; for them the request count
    // below is what tells.
    m_server->on("POST", "/token", ScriptedResponse::json(tokenBody, tokenStatus));
    const StreamResolution resolved = wait(m_api->resolveStream(reference));
    QCOMPARE(summary(resolved), expected);
    if (resolved.streamUrlText().contains(QStringLiteral("/dl?token="))) {
        // The player gets back exactly the token the service issued.
        const QUrl url(resolved.streamUrlText(), QUrl::StrictMode);
        QVERIFY(url.isValid());
        // Takes the address apart again and compares the decoded token with the scripted one,
        // which would differ if a character had been encoded wrongly or not at all.
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded),
                 jsontext::textForm(obj(tokenBody).at("token")));
    }

    // Whatever the outcome, the first request carried the whole reference with its outer blanks
    // cut, even for a Telegram link.
    QCOMPARE(m_server->requests().first().query().queryItemValue("url", QUrl::FullyDecoded), reference.trimmed());
    // An empty last column means that the stream endpoint was the only one asked.
    if (tokenRequest.isEmpty()) {
        QCOMPARE(m_server->requestCount(), 1);
        return;
    }
    QCOMPARE(m_server->requestCount(), 2);
    const RecordedRequest& t = m_server->requests().at(1);
    QCOMPARE(t.method, QByteArray("POST"));
    QCOMPARE(t.target, QByteArray("/token"));
    QCOMPARE(t.body, tokenRequest);
    // The names are matched with their exact spelling here, so a header sent in another case would
    // be missing from the list.
    QStringList names;
    for (const QByteArray& n : t.headerNames())
        if (QList<QByteArray>{"Content-Type", "Accept", "User-Agent", "X-API-Token", "Authorization"}.contains(n))
            names << QString::fromLatin1(n);
    // For /token the Authorization header comes last, after the common three. The other POST
    // requests have it right behind Content-Type.
    QCOMPARE(names.join(u','), QStringLiteral("Content-Type,Accept,User-Agent,X-API-Token,Authorization"));
}

void TestApiService::plans_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // A plan needs no price to be accepted.
    QTest::newRow("service plans") << 200 << QByteArray(R"({"plans":[{"name":"Solo","price":2.5},{"name":"Duo"}]})") << "plans:Solo,Duo";
    // A list of the wrong form, one bad element or a status other than 200 gives the four built-in
    // plans in full; they are not mixed with those of the service.
    QTest::newRow("plans not a list") << 200 << QByteArray(R"({"plans":{"name":"Solo"}})") << "plans:Default,Pro,Plus,Ultra";
    QTest::newRow("element not an object") << 200 << QByteArray(R"({"plans":[{"name":"Solo"},1]})") << "plans:Default,Pro,Plus,Ultra";
    QTest::newRow("unreachable status") << 503 << QByteArray(R"({"plans":[]})") << "plans:Default,Pro,Plus,Ultra";
}

void TestApiService::plans() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_server->on("GET", "/api/plans", ScriptedResponse::json(body, status));
    QCOMPARE(run("getPlans"), expected);
    // The built-in list as the plans screen reads it.
    const json::object& plus = ApiService::builtInPlans().at(2);
    // Compared as serialised text, so the order of the keys is fixed too, and the price is the
    // text "2.25" and not a number.
    QCOMPARE(QByteArray::fromStdString(json::serialize(plus)),
             QByteArray(R"({"name":"Plus","price":"2.25","currency":"$","period":"/mes","recommended":true,)"
                        R"("features":["50 contenidos diarios","3 solicitudes diarias","Reenvío permitido","2 Tokens activos"]})"));
    // The first plan, "Default", has an empty currency text. The key is still present, as at()
    // would throw without it.
    QVERIFY(ApiService::builtInPlans().at(0).at("currency").as_string().empty());
    // A token is stored by init(), so its absence here shows that plans are asked for without it.
    QVERIFY(!m_server->requests().first().hasHeader("Authorization"));
}

// The class is declared in a source file, so the moc output has to be included at the end, after
// the class is known.
KAVRO_TEST_MAIN(TestApiService)
#include "tst_api_service.moc"
