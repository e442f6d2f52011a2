/*
 * Keeps a list of records per profile as encoded text in the preferences and mirrors changes to a
 * service. Changes are written locally first and then passed to the Tell callback, without waiting
 * for its outcome. In the other direction, adopt replaces the local list with the one the service
 * holds.
 */
#include "MirroredList.h"

#include "PreferencesStore.h"
#include "data/models/MediaItem.h"
#include "data/models/WatchHistoryItem.h"

#include <cstdio>
namespace kavro {
void* dbgPtr(const std::optional<QString>& s) { return s ? (void*)const_cast<QString&>(*s).data_ptr().d_ptr() : nullptr; }
int dbgRefs(const std::optional<QString>& s) { auto& d = const_cast<QString&>(*s).data_ptr(); return s && d.d_ptr() ? d.d_ptr()->ref_.loadRelaxed() : -1; }

template <typename Record>
void MirroredList<Record>::tellService(const std::optional<QString>& profileId, const Tell& tell) {
    // Without a profile the local change still stands; only the service call is skipped.
    if (!tell || !storedlist::hasProfile(profileId))
        return;
    std::fprintf(stderr, "tellService refs=%d\n", dbgRefs(profileId));
    auto call = tell(*profileId);
    std::fprintf(stderr, "tellService after call refs=%d\n", dbgRefs(profileId));
    // The call is not awaited, so the caller neither waits for the service nor learns of its
    // result.
    Q_UNUSED(call);
}

template <typename Record>
QCoro::Task<QList<Record>> MirroredList<Record>::read(std::optional<QString> profileId) {
    const std::optional<QString> stored = co_await m_preferences.getString(key(profileId));
    co_return storedlist::decode<Record>(stored).value_or(QList<Record>());
}

// Removes the records matching replaced, puts the new one first, then cuts from the end. With cap
// 3, adding D to A, B, C gives D, A, B. A cap of 0 or less means no limit.
template <typename Record>
QCoro::Task<void> MirroredList<Record>::put(std::optional<QString> profileId, std::optional<Record> added,
                                            Match replaced, qsizetype cap, Tell tell) {
    std::fprintf(stderr, "put start refs=%d\n", dbgRefs(profileId));
    co_await m_preferences.update(key(profileId), [&](const std::optional<QString>& stored) {
        // When decode yields no list, the change starts from an empty one.
        QList<Record> items = storedlist::decode<Record>(stored).value_or(QList<Record>());
        items.removeIf(replaced);
        if (added)
            items.prepend(*added);
        if (cap > 0 && items.size() > cap)
            items.resize(cap);
        return std::optional<QString>(storedlist::encode(items));
    });
    std::fprintf(stderr, "put before tell refs=%d\n", dbgRefs(profileId));
    tellService(profileId, tell);
    std::fprintf(stderr, "put after tell refs=%d\n", dbgRefs(profileId));
}

template <typename Record>
QCoro::Task<void> MirroredList<Record>::remove(std::optional<QString> profileId, Match removed, Tell tell) {
    co_await m_preferences.update(key(profileId), [&](const std::optional<QString>& stored) {
        std::optional<QList<Record>> items = storedlist::decode<Record>(stored);
        // With no list to remove from, the stored value is handed back as it was.
        if (!items)
            return stored;
        items->removeIf(removed);
        return std::optional<QString>(storedlist::encode(*items));
    });
    tellService(profileId, tell);
}

template <typename Record>
QCoro::Task<void> MirroredList<Record>::clear(std::optional<QString> profileId, Tell tell) {
    co_await m_preferences.remove(key(profileId));
    tellService(profileId, tell);
}

// Returns nullopt and leaves the local list alone when there is no profile or the fetched list is
// empty. Otherwise the fetched list overwrites the stored one; the two are not merged.
template <typename Record>
QCoro::Task<std::optional<QList<Record>>> MirroredList<Record>::adopt(std::optional<QString> profileId, Fetch fetch) {
    if (!storedlist::hasProfile(profileId))
        co_return std::nullopt;
    const QList<Record> server = co_await fetch(*profileId);
    if (server.isEmpty())
        co_return std::nullopt;
    const QString text = storedlist::encode(server);
    co_await m_preferences.update(key(profileId), [&](const std::optional<QString>&) { return std::optional<QString>(text); });
    co_return server;
}

// The member bodies are visible only in this source file, so each record type used elsewhere has
// to be instantiated here or it will not link.
template class MirroredList<MediaItem>;
template class MirroredList<WatchHistoryItem>;

}  // namespace kavro
