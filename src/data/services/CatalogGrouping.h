#pragma once

// How the catalog answers become titles: mapping a list of entries, the season numbering and
// order, and folding the per-season entries of a series into one title. Pure functions, used by
// ApiService and measured by the benchmarks.

#include "data/models/MediaItem.h"

#include <QByteArrayView>
#include <QList>

#include <boost/json/array.hpp>

#include <optional>

namespace kavro::catalog {

// The first run of ASCII digits in the label as a number; 1 for a null or empty label, a label
// without digits, or digits too large for 64 bits.
qint64 parseSeasonNumber(const std::optional<QString>& label);

// Season order: the earlier year first when both years are known (> 0) and differ; otherwise
// by id, code unit by code unit.
bool seasonOrderLess(const MediaItem& a, const MediaItem& b);

// The given indices of `entries` in season order (a stable merge sort).
QList<qsizetype> seasonOrderIndices(const QList<MediaItem>& entries, QList<qsizetype> indices);

// Stable merge sort with the season order. The order is not a strict weak ordering when only
// some entries have a year, so std::sort must not be used with it.
QList<MediaItem> sortedBySeasonOrder(QList<MediaItem> entries);

// The season built from the entry at `position` of an ordered group.
Season seasonFromEntry(const MediaItem& entry, qsizetype position, bool isCurrent);

// Folds the per-season entries of each series or anime (same trimmed, lower-cased title) into
// one title at the position of its first entry; movies stay where they were. O(n log n).
QList<MediaItem> groupSeriesAndAnime(QList<MediaItem> list);

// Reads every element as a MediaItem with absolute image URLs (a missing one becomes "").
// Throws JsonShapeError when an element is not an object.
QList<MediaItem> mapCatalogEntries(const boost::json::array& entries);

// One page of a listing: its titles, and how many entries the service sent for it. Grouping
// folds a series' seasons into one title, so only the entry count tells whether the page was
// full (and another may follow).
struct ContentsPage {
    QList<MediaItem> items;
    int entryCount = 0;
};

// The whole reading of a /api/contents answer body: parse, take the "items" list (or the body
// when it is a list; anything else is empty), map, and group when `group` is set. Throws on a
// body that is not JSON or an element that is not an object.
ContentsPage readContentsPage(QByteArrayView body, bool group);
// The titles of readContentsPage.
QList<MediaItem> readContentsAnswer(QByteArrayView body, bool group);

}  // namespace kavro::catalog
