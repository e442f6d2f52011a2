/*
 * Declares a client whose calls are coroutines over one borrowed Transport. Strings and items are
 * taken by value, so each coroutine owns its arguments while it is suspended. Listings come either
 * as bare titles or as a catalog::ContentsPage, which also carries the entry count needed for
 * paging.
 */
#pragma once

// The catalog endpoints (no token): listings, search, genres, detail, seasons and episodes.

#include "CatalogGrouping.h"
#include "data/models/MediaItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace kavro::api {

class Transport;

class CatalogClient {
public:
    explicit CatalogClient(Transport& transport) : m_transport(transport) {}

    static const QStringList& builtInGenres();

    QCoro::Task<QList<MediaItem>> getContents(QString type, int limit, bool isKids, std::optional<QString> genre,
                                              int page);
    // In a page filled by readContentsPage, 20 entries folded into 14 titles still give an
    // entryCount of 20; compare that with the limit, not the number of titles.
    QCoro::Task<catalog::ContentsPage> getContentsPage(QString type, int limit, bool isKids,
                                                       std::optional<QString> genre, int page);
    QCoro::Task<QList<MediaItem>> getHeroItems(bool isKids);
    QCoro::Task<QList<MediaItem>> getTop10Items(bool isKids);
    QCoro::Task<QList<MediaItem>> search(QString query, bool isKids, std::optional<QString> type);
    QCoro::Task<QStringList> getGenres();
    QCoro::Task<std::optional<MediaItem>> getDetail(QString id);
    QCoro::Task<QList<Season>> getSeasons(MediaItem item);
    QCoro::Task<QList<Episode>> getEpisodes(QString id);
    // Being const, this can look captions up in m_captionCache but not add to it.
    QList<Episode> buildEpisodesSync(const QStringList& partes, bool isSeries) const;

private:
    enum class ListAt { Body, ResultsKey };
    QCoro::Task<QList<MediaItem>> fetchCatalogList(QString pathAndQuery, ListAt where, bool group);
    QCoro::Task<QList<Season>> seasonsFoundBySearch(MediaItem item);

    // Held by reference and not owned, so the Transport must outlive the client and its running
    // calls.
    Transport& m_transport;
    // Part URL (trimmed) -> the service's caption for that episode. Lives with the process.
    QHash<QString, QString> m_captionCache;
};

}  // namespace kavro::api
