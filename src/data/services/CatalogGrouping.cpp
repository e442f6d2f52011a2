#include "CatalogGrouping.h"

#include "core/constants/ApiConstants.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

#include <limits>

namespace json = boost::json;

namespace kavro::catalog {

qint64 parseSeasonNumber(const std::optional<QString>& label) {
    if (!label || label->isEmpty())
        return 1;
    const QString& text = *label;
    qsizetype start = 0;
    while (start < text.size() && !(text.at(start) >= u'0' && text.at(start) <= u'9'))
        ++start;
    if (start == text.size())
        return 1;
    qint64 value = 0;
    for (qsizetype i = start; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 1;
        value = value * 10 + digit;
    }
    return value;
}

namespace {

qint64 yearNumber(const MediaItem& item) {
    if (!item.year)
        return 0;
    bool ok = false;
    const qint64 year = item.year->toLongLong(&ok);
    return ok ? year : 0;
}

}  // namespace

bool seasonOrderLess(const MediaItem& a, const MediaItem& b) {
    const qint64 ya = yearNumber(a);
    const qint64 yb = yearNumber(b);
    if (ya > 0 && yb > 0 && ya != yb)
        return ya < yb;
    return a.id < b.id;
}

namespace {

// The first four UTF-16 code units of a text packed so that integer order is code-unit order
// (missing units count as 0); equal prefixes need the full comparison.
quint64 idPrefix(const QString& id) {
    quint64 packed = 0;
    for (qsizetype i = 0; i < 4; ++i)
        packed = (packed << 16) | (i < id.size() ? id.at(i).unicode() : 0u);
    return packed;
}

}  // namespace

QList<qsizetype> seasonOrderIndices(const QList<MediaItem>& entries, QList<qsizetype> indices) {
    // Bottom-up merge sort of indices: every access is bounds-checked by construction, so an
    // inconsistent comparison can only give an odd order, never a crash. Years and id prefixes
    // are read once per entry, so most comparisons touch only the compact key array.
    const qsizetype n = indices.size();
    if (n < 2)
        return indices;
    struct Key {
        qint64 year;
        quint64 prefix;
        qsizetype index;
    };
    QList<Key> keys(n);
    for (qsizetype i = 0; i < n; ++i) {
        const MediaItem& entry = entries[indices[i]];
        keys[i] = {yearNumber(entry), idPrefix(entry.id), indices[i]};
    }
    auto less = [&](const Key& a, const Key& b) {
        if (a.year > 0 && b.year > 0 && a.year != b.year)
            return a.year < b.year;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return entries[a.index].id < entries[b.index].id;
    };
    QList<Key> buffer(n);
    for (qsizetype width = 1; width < n; width *= 2) {
        for (qsizetype lo = 0; lo < n; lo += 2 * width) {
            const qsizetype mid = std::min(lo + width, n);
            const qsizetype hi = std::min(lo + 2 * width, n);
            qsizetype i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                buffer[k++] = less(keys[j], keys[i]) ? keys[j++] : keys[i++];
            while (i < mid)
                buffer[k++] = keys[i++];
            while (j < hi)
                buffer[k++] = keys[j++];
        }
        keys.swap(buffer);
    }
    for (qsizetype i = 0; i < n; ++i)
        indices[i] = keys[i].index;
    return indices;
}

QList<MediaItem> sortedBySeasonOrder(QList<MediaItem> entries) {
    QList<qsizetype> indices(entries.size());
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    indices = seasonOrderIndices(entries, std::move(indices));
    QList<MediaItem> sorted;
    sorted.reserve(entries.size());
    for (qsizetype index : std::as_const(indices))
        sorted.append(std::move(entries[index]));
    return sorted;
}

Season seasonFromEntry(const MediaItem& entry, qsizetype position, bool isCurrent) {
    qint64 number = parseSeasonNumber(entry.temporada);
    if (!entry.temporada || number <= 1)
        number = position + 1;
    Season s;
    s.id = entry.id;
    s.season = entry.temporada ? *entry.temporada : u'T' + QString::number(number);
    s.title = QStringLiteral("Temporada ") + QString::number(number);
    s.episodesTotal = entry.episodesTotal;
    s.partes = entry.partes;
    s.isCurrent = isCurrent;
    return s;
}

QList<MediaItem> groupSeriesAndAnime(QList<MediaItem> list) {
    // First pass: the entries of each series, in list order.
    QHash<QString, QList<qsizetype>> groups;
    groups.reserve(list.size());
    QList<QString> keys(list.size());
    std::vector<bool> seriesLike(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        seriesLike[size_t(i)] = list[i].isSeriesLike();
        if (!seriesLike[size_t(i)])
            continue;
        keys[i] = list[i].title.trimmed().toLower();
        groups[keys[i]].append(i);
    }
    const bool anyGroup = std::any_of(groups.cbegin(), groups.cend(), [](const auto& g) { return g.size() > 1; });
    if (!anyGroup)
        return list;

    // Second pass: one title per series at the position of its first entry.
    QList<MediaItem> result;
    result.reserve(list.size());
    QSet<QString> handled;
    handled.reserve(groups.size());
    // Every entry ends in exactly one place, so entries are moved, not copied.
    for (qsizetype i = 0; i < list.size(); ++i) {
        MediaItem& entry = list[i];
        if (!seriesLike[size_t(i)]) {
            result.append(std::move(entry));
            continue;
        }
        if (handled.contains(keys[i]))
            continue;
        handled.insert(keys[i]);
        const QList<qsizetype>& members = groups[keys[i]];
        if (members.size() == 1) {
            result.append(std::move(entry));
            continue;
        }
        // Seasons are read in season order straight from the list; only the first entry moves.
        const QList<qsizetype> order = seasonOrderIndices(list, members);
        QList<Season> seasons;
        seasons.reserve(order.size());
        qint64 episodes = 0;
        for (qsizetype p = 0; p < order.size(); ++p) {
            const MediaItem& season = list[order[p]];
            seasons.append(seasonFromEntry(season, p, p == 0));
            episodes += season.episodesTotal;
        }
        // The first entry's own fields, except the four that describe the whole series.
        MediaItem grouped = std::move(list[order.first()]);
        grouped.episodesTotal = int(std::clamp<qint64>(episodes, 0, std::numeric_limits<int>::max()));
        grouped.temporada = QStringLiteral("T1");
        grouped.seasonsTotal = int(order.size());
        grouped.seasons = std::move(seasons);
        result.append(std::move(grouped));
    }
    return result;
}

QList<MediaItem> mapCatalogEntries(const json::array& entries) {
    QList<MediaItem> items;
    items.reserve(qsizetype(entries.size()));
    for (const json::value& element : entries) {
        if (!element.is_object())
            throw JsonShapeError("catalog entry is not an object");
        MediaItem item = MediaItem::fromJson(element.get_object());
        item.imageUrl = ApiConstants::resolveImageUrl(item.imageUrl.value_or(QString()));
        item.bannerUrl = ApiConstants::resolveImageUrl(item.bannerUrl.value_or(QString()));
        items.append(std::move(item));
    }
    return items;
}

ContentsPage readContentsPage(QByteArrayView body, bool group) {
    // The parsed tree only lives while the entries are read: one arena instead of a heap
    // allocation per value. Nothing read from it may keep its storage (records copy out).
    json::monotonic_resource arena(size_t(body.size()) * 2);
    const json::value decoded = json::parse(json::string_view(body.data(), size_t(body.size())), &arena);
    const json::array* entries = nullptr;
    if (decoded.is_array()) {
        entries = &decoded.get_array();
    } else if (decoded.is_object()) {
        const json::value* items = decoded.get_object().if_contains("items");
        if (items && !items->is_null()) {
            if (!items->is_array())
                throw JsonShapeError("\"items\" is not a list");
            entries = &items->get_array();
        }
    }
    if (!entries)
        return {};
    ContentsPage page;
    page.items = mapCatalogEntries(*entries);
    page.entryCount = int(page.items.size());
    if (group)
        page.items = groupSeriesAndAnime(std::move(page.items));
    return page;
}

QList<MediaItem> readContentsAnswer(QByteArrayView body, bool group) { return readContentsPage(body, group).items; }

}  // namespace kavro::catalog
