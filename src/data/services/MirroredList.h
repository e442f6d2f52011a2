#pragma once

#include "StoredList.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace kavro {

class PreferencesStore;

// A per-profile list kept in the preferences and mirrored to the service (the watch history and
// the watch list). Every change is made locally first, serialised against every other change of
// that list, and only then told to the service, in the background and only for a profile: the
// local list never waits on the network, and the service sees a change before any refresh that
// follows it.
template <typename Record>
class MirroredList {
public:
    using Match = std::function<bool(const Record&)>;
    // Starts the service's side of a change for a profile id; the task runs on its own.
    using Tell = std::function<QCoro::Task<bool>(const QString& profileId)>;
    using Fetch = std::function<QCoro::Task<QList<Record>>(const QString& profileId)>;

    MirroredList(PreferencesStore& preferences, const char* storagePrefix)
        : m_preferences(preferences), m_prefix(storagePrefix) {}

    QString key(const std::optional<QString>& profileId) const { return storedlist::key(m_prefix, profileId); }

    // The stored list; empty when absent or unreadable.
    QCoro::Task<QList<Record>> read(std::optional<QString> profileId);
    // Drops the entries `replaced` matches, puts `added` (when given) first and keeps at most
    // `cap` entries (0: no cap). An unreadable stored list is replaced. `tell` may be empty.
    QCoro::Task<void> put(std::optional<QString> profileId, std::optional<Record> added, Match replaced,
                          qsizetype cap, Tell tell);
    // Drops the entries `removed` matches; an unreadable stored list is left as it is.
    QCoro::Task<void> remove(std::optional<QString> profileId, Match removed, Tell tell);
    QCoro::Task<void> clear(std::optional<QString> profileId, Tell tell);
    // The profile's list on the service, stored in place of the local one, when it has entries;
    // nullopt without a profile or when the service has none (or did not answer).
    QCoro::Task<std::optional<QList<Record>>> adopt(std::optional<QString> profileId, Fetch fetch);

private:
    static void tellService(const std::optional<QString>& profileId, const Tell& tell);

    PreferencesStore& m_preferences;
    const char* m_prefix;
};

}  // namespace kavro
