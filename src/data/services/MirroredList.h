#pragma once

#include "PreferencesStore.h"
#include "StoredList.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

namespace kavro {

// A per-profile list kept in the preferences and mirrored to the service (the watch history and
// the watch list). A change is made locally first, serialised against every other change of
// that list; then the service is told, in the background and only for a profile:
//
//     co_await m_list.put(profileId, item, sameEntry);
//     m_list.tell(profileId, [&](const QString& id) { return _api.addTo…(id, item); });
//
// The local steps are plain functions handing back the preferences store's own task, so no
// coroutine of ours sits between the caller and the store.
template <typename Record>
class MirroredList {
public:
    using Match = std::function<bool(const Record&)>;

    MirroredList(PreferencesStore& preferences, const char* storagePrefix)
        : m_preferences(preferences), m_prefix(storagePrefix) {}

    QString key(const std::optional<QString>& profileId) const { return storedlist::key(m_prefix, profileId); }

    // The stored list; empty when absent or unreadable.
    QCoro::Task<QList<Record>> read(const std::optional<QString>& profileId) const {
        return readStored(m_preferences, key(profileId));
    }

    // Drops the entries `replaced` matches, puts `added` (when given) first and keeps at most
    // `cap` entries (0: no cap). An unreadable stored list is replaced.
    QCoro::Task<bool> put(const std::optional<QString>& profileId, std::optional<Record> added, Match replaced,
                          qsizetype cap = 0) const {
        return m_preferences.update(key(profileId), [added = std::move(added), replaced = std::move(replaced),
                                                     cap](const std::optional<QString>& stored) {
            QList<Record> items = storedlist::decode<Record>(stored).value_or(QList<Record>());
            items.removeIf(replaced);
            if (added)
                items.prepend(*added);
            if (cap > 0 && items.size() > cap)
                items.resize(cap);
            return std::optional<QString>(storedlist::encode(items));
        });
    }

    // Drops the entries `removed` matches; an unreadable stored list is left as it is.
    QCoro::Task<bool> remove(const std::optional<QString>& profileId, Match removed) const {
        return m_preferences.update(key(profileId), [removed = std::move(removed)](const std::optional<QString>& stored) {
            std::optional<QList<Record>> items = storedlist::decode<Record>(stored);
            if (!items)
                return stored;
            items->removeIf(removed);
            return std::optional<QString>(storedlist::encode(*items));
        });
    }

    QCoro::Task<bool> clear(const std::optional<QString>& profileId) const { return m_preferences.remove(key(profileId)); }

    // The list as the service has it, in place of the stored one.
    QCoro::Task<bool> replace(const std::optional<QString>& profileId, const QList<Record>& items) const {
        return m_preferences.update(key(profileId), [text = storedlist::encode(items)](const std::optional<QString>&) {
            return std::optional<QString>(text);
        });
    }

    // Starts `call(profileId)` (a task) when a profile is given, and lets it run on its own.
    template <typename Call>
    static void tell(const std::optional<QString>& profileId, Call&& call) {
        if (!storedlist::hasProfile(profileId))
            return;
        auto task = std::forward<Call>(call)(*profileId);
        Q_UNUSED(task);
    }

private:
    static QCoro::Task<QList<Record>> readStored(PreferencesStore& preferences, QString key) {
        const std::optional<QString> stored = co_await preferences.getString(key);
        co_return storedlist::decode<Record>(stored).value_or(QList<Record>());
    }

    PreferencesStore& m_preferences;
    const char* m_prefix;
};

}  // namespace kavro
