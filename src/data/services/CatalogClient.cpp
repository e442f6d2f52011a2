/*
 * Reads the catalog from the service and shapes it into media items, seasons and episodes.
 * Requests go through the transport without a token, and answers pass through decode() or explicit
 * type checks, so an unusable one becomes a fallback value. getSeasons() is the longest path: it
 * tries the item itself, then the seasons endpoint, then a title search, and ends with one season
 * built from the item. getEpisodes() fills a caption cache that buildEpisodesSync() later reads,
 * so the order of those two calls decides which titles appear.
 */
#include "CatalogClient.h"

#include "ApiTransport.h"
#include "CatalogGrouping.h"
#include "core/constants/ApiConstants.h"

namespace json = boost::json;

namespace kavro::api {

using namespace jsontext;

// Doubles as the fallback of getGenres(), so a genre menu has entries even offline.
const QStringList& CatalogClient::builtInGenres() {
    static const QStringList genres = {
        QStringLiteral("Acción"),   QStringLiteral("Animación"), QStringLiteral("Aventura"),
        QStringLiteral("Ciencia ficción"), QStringLiteral("Comedia"), QStringLiteral("Crimen"),
        QStringLiteral("Documental"), QStringLiteral("Drama"),  QStringLiteral("Familia"),
        QStringLiteral("Fantasía"), QStringLiteral("Historia"), QStringLiteral("Misterio"),
        QStringLiteral("Música"),   QStringLiteral("Romance"),  QStringLiteral("Suspense"),
        QStringLiteral("Terror")};
    return genres;
}

// Expects a path that is already encoded. The list is either the whole answer (Body) or the
// "results" member of an object (ResultsKey); with Body, an answer that is not an array gives an
// empty list.
QCoro::Task<QList<MediaItem>> CatalogClient::fetchCatalogList(QString pathAndQuery, ListAt where, bool group) {
    const std::optional<json::value> answer =
        co_await m_transport.fetchJson("GET", pathAndQuery, std::nullopt, std::nullopt, Decoding::Plain);
    co_return decode(answer, [&](const json::value& a) {
        if (where == ListAt::Body && !a.is_array())
            return QList<MediaItem>();
        const json::array& entries = where == ListAt::Body ? a.get_array() : listOrEmpty(asObject(a), "results");
        QList<MediaItem> items = catalog::mapCatalogEntries(entries);
        return group ? catalog::groupSeriesAndAnime(std::move(items)) : items;
    }, QList<MediaItem>());
}

QCoro::Task<QList<MediaItem>> CatalogClient::getContents(QString type, int limit, bool isKids,
                                                         std::optional<QString> genre, int page) {
    const catalog::ContentsPage contents =
        co_await getContentsPage(std::move(type), limit, isKids, std::move(genre), page);
    co_return contents.items;
}

// The type goes into the query unencoded, so it must be a plain word such as "movie"; the genre is
// free text with accents and spaces and is encoded. An empty genre means no filter, the same as
// nullopt.
QCoro::Task<catalog::ContentsPage> CatalogClient::getContentsPage(QString type, int limit, bool isKids,
                                                                  std::optional<QString> genre, int page) {
    QString path = QStringLiteral("/api/contents?type=") + type + QStringLiteral("&limit=") + QString::number(limit) +
                   QStringLiteral("&page=") + QString::number(page);
    if (genre && !genre->isEmpty())
        path += QStringLiteral("&genre=") + encodeComponent(*genre);
    if (isKids)
        path += QStringLiteral("&kids=true");
    const std::optional<QByteArray> body = co_await m_transport.fetchBody("GET", path, std::nullopt, std::nullopt);
    // Only these two kinds are grouped, which is why the page can hold fewer titles than the
    // service sent.
    const bool group = type == u"series" || type == u"anime";
    co_return decode(body, [group](const QByteArray& bytes) { return catalog::readContentsPage(bytes, group); },
                     catalog::ContentsPage());
}

// The path is named before the co_await: g++ 12 destroys a ?: temporary inside one twice.
QCoro::Task<QList<MediaItem>> CatalogClient::getHeroItems(bool isKids) {
    const QString path = isKids ? QStringLiteral("/api/hero?kids=true") : QStringLiteral("/api/hero");
    co_return co_await fetchCatalogList(path, ListAt::Body, false);
}

QCoro::Task<QList<MediaItem>> CatalogClient::getTop10Items(bool isKids) {
    const QString path = isKids ? QStringLiteral("/api/top10?kids=true") : QStringLiteral("/api/top10");
    co_return co_await fetchCatalogList(path, ListAt::Body, false);
}

QCoro::Task<QList<MediaItem>> CatalogClient::search(QString query, bool isKids, std::optional<QString> type) {
    // Trimming serves only this test; the query is sent with its outer spaces as typed. Only the
    // first page of results is requested.
    if (query.trimmed().isEmpty())
        co_return QList<MediaItem>();
    QString path = QStringLiteral("/api/search?q=") + encodeComponent(query) + QStringLiteral("&page=1");
    if (type && !type->isEmpty())
        path += QStringLiteral("&type=") + *type;
    if (isKids)
        path += QStringLiteral("&kids=true");
    co_return co_await fetchCatalogList(path, ListAt::ResultsKey, true);
}

QCoro::Task<QStringList> CatalogClient::getGenres() {
    const std::optional<json::value> answer = co_await m_transport.fetchJson(
        "GET", QStringLiteral("/api/genres"), std::nullopt, std::nullopt, Decoding::Plain);
    co_return decode(answer, [](const json::value& a) {
        QStringList genres;
        for (const json::value& g : requiredList(asObject(a), "genres")) {
            // One entry that is not a string rejects the whole answer, so the caller gets the
            // built-in list rather than a partial one.
            if (!g.is_string())
                throw JsonShapeError(kUnexpectedAnswer);
            genres.append(toQString(g.get_string()));
        }
        return genres;
    }, builtInGenres());
}

QCoro::Task<std::optional<MediaItem>> CatalogClient::getDetail(QString id) {
    const std::optional<json::value> answer = co_await m_transport.fetchJson(
        "GET", QStringLiteral("/api/detail/") + encodeSegment(id), std::nullopt, std::nullopt, Decoding::Plain);
    if (!answer || !answer->is_object())
        co_return std::nullopt;
    MediaItem item = MediaItem::fromJson(answer->get_object());
    // A missing image reference goes through the resolver as an empty string, so both fields hold
    // whatever it returns for that.
    item.imageUrl = ApiConstants::resolveImageUrl(item.imageUrl.value_or(QString()));
    item.bannerUrl = ApiConstants::resolveImageUrl(item.bannerUrl.value_or(QString()));
    co_return item;
}

// Tries its sources from cheapest to least exact and stops at the first that yields a season. An
// item that carries seasons costs no request; one that reaches the search costs two.
QCoro::Task<QList<Season>> CatalogClient::getSeasons(MediaItem item) {
    if (!item.isSeriesLike())
        co_return QList<Season>();
    if (item.seasons && !item.seasons->isEmpty())
        co_return *item.seasons;

    // The service's own season list.
    const std::optional<json::value> answer = co_await m_transport.fetchJson(
        "GET", QStringLiteral("/api/detail/") + encodeSegment(item.id) + QStringLiteral("/seasons"), std::nullopt,
        std::nullopt, Decoding::Plain);
    if (answer && answer->is_object()) {
        const json::value* list = answer->get_object().if_contains("seasons");
        if (list && list->is_array()) {
            QList<Season> seasons;
            // Elements that are not objects are skipped here, unlike in getEpisodes(), where one
            // of them voids the list. If nothing usable remains, the search below takes over.
            for (const json::value& element : list->get_array())
                if (element.is_object())
                    seasons.append(Season::fromJson(element.get_object()));
            if (!seasons.isEmpty())
                co_return seasons;
        }
    }

    QList<Season> found = co_await seasonsFoundBySearch(item);
    if (!found.isEmpty())
        co_return found;

    // The item as its only season.
    const qint64 number = catalog::parseSeasonNumber(item.temporada);
    Season single;
    single.id = item.id;
    single.season = item.temporada ? *item.temporada : QStringLiteral("T%1").arg(number);
    single.title = QStringLiteral("Temporada %1").arg(number);
    single.episodesTotal = item.episodesTotal;
    single.partes = item.partes;
    single.isCurrent = true;
    co_return QList<Season>{single};
}

// Entries of the same series found by searching its title, as seasons; empty unless there are
// at least two.
QCoro::Task<QList<Season>> CatalogClient::seasonsFoundBySearch(MediaItem item) {
    // Searches without the kids filter or a type, so non-series results come back too and are
    // dropped in the loop.
    const QList<MediaItem> results = co_await search(item.title, false, std::nullopt);
    const QString wanted = item.title.trimmed().toLower();
    const QString wantedLower = item.title.toLower();
    QList<MediaItem> matches;
    for (const MediaItem& result : results) {
        if (!result.isSeriesLike())
            continue;
        const QString lower = result.title.toLower();
        // Compares without regard to case and in both directions, because either title may carry a
        // season suffix: "Luna" finds "Luna Temporada 2", and the longer title also finds "Luna".
        if (result.title.trimmed().toLower() == wanted || lower.contains(wantedLower) || wantedLower.contains(lower))
            matches.append(result);
    }
    QList<Season> seasons;
    // A lone match is usually the item itself and says nothing about other seasons, so
    // getSeasons() builds its single season instead.
    if (matches.size() < 2)
        co_return seasons;
    // Sorting has to come first, since the loop passes each entry's position on to
    // seasonFromEntry().
    matches = catalog::sortedBySeasonOrder(std::move(matches));
    for (qsizetype i = 0; i < matches.size(); ++i)
        seasons.append(catalog::seasonFromEntry(matches[i], i, matches[i].id == item.id || i == 0));
    co_return seasons;
}

// Decodes the list strictly, then caches captions and resolves thumbnails in a second pass. A
// failed request or a malformed entry gives an empty list and leaves the cache as it was.
QCoro::Task<QList<Episode>> CatalogClient::getEpisodes(QString id) {
    const std::optional<json::value> answer = co_await m_transport.fetchJson(
        "GET", QStringLiteral("/api/detail/") + encodeSegment(id) + QStringLiteral("/episodes"), std::nullopt,
        std::nullopt, Decoding::Plain);
    QList<Episode> episodes = decode(answer, [](const json::value& a) {
        QList<Episode> list;
        for (const json::value& element : listOrEmpty(asObject(a), "episodes")) {
            if (!element.is_object())
                throw JsonShapeError(kUnexpectedAnswer);
            // The position passed along counts from 1: the list is still empty for the first
            // episode, so it gets 0 + 1.
            list.append(Episode::fromJson(element.get_object(), int(list.size()) + 1));
        }
        return list;
    }, QList<Episode>());
    for (Episode& e : episodes) {
        // The key is the trimmed URL and must stay the same as in buildEpisodesSync(), or lookups
        // miss. Empty captions are not stored, and a later caption for the same URL replaces the
        // earlier one.
        if (e.rawUrl && e.caption && !e.caption->isEmpty())
            m_captionCache.insert(e.rawUrl->trimmed(), *e.caption);
        e.thumbnail = ApiConstants::resolveImageUrl(e.thumbnail.value_or(QString()));
    }
    co_return episodes;
}

// Keeps the order and number of the given URLs. Captions appear only for URLs that an earlier
// getEpisodes() call on this client has cached; the rest get numbered titles.
QList<Episode> CatalogClient::buildEpisodesSync(const QStringList& partes, bool isSeries) const {
    QList<Episode> episodes;
    episodes.reserve(partes.size());
    const QString thumbBase = ApiConstants::baseUrl() + QStringLiteral("/thumb?url=");
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString& url = partes[i];
        Episode e;
        const auto cached = m_captionCache.constFind(url.trimmed());
        if (cached != m_captionCache.constEnd() && !cached->isEmpty()) {
            e.title = *cached;
            e.caption = *cached;
        } else {
            // Titles count from 1 while e.index counts from 0: the third part of a series is
            // "Episodio 3" with index 2.
            e.title = (isSeries ? QStringLiteral("Episodio %1") : QStringLiteral("Parte %1")).arg(i + 1);
        }
        // The URL-safe alphabet replaces "+" and "/" with "-" and "_", so the encoded part URL can
        // sit in the query without further escaping. The untrimmed URL is used both here and in
        // rawUrl.
        e.thumbnail = thumbBase + QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
        e.index = int(i);
        e.rawUrl = url;
        episodes.append(std::move(e));
    }
    return episodes;
}

}  // namespace kavro::api
