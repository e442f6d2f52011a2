#pragma once

// The account's viewer profiles and each profile's lists on the service (watch history and
// watch list). Everything here needs the access token; nothing is sent without one.

#include "data/models/AccountProfile.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <boost/json/object.hpp>

#include <optional>

namespace kavro::api {

class Transport;

// A per-profile list on the service.
enum class ProfileList { History, Watchlist };

class ProfileClient {
public:
    explicit ProfileClient(Transport& transport) : m_transport(transport) {}

    QCoro::Task<QList<AccountProfile>> getProfiles();
    // nullopt / false without a token; otherwise ApiError on any failure.
    QCoro::Task<std::optional<AccountProfile>> createProfile(QString name, QString avatar, bool isKids);
    QCoro::Task<std::optional<AccountProfile>> updateProfile(QString id, QString name, QString avatar, bool isKids);
    QCoro::Task<bool> deleteProfile(QString id);

    // The list's entries (Record: WatchHistoryItem for History, MediaItem for Watchlist); empty
    // for an empty profile id or on any failure.
    template <typename Record>
    QCoro::Task<QList<Record>> readList(ProfileList list, QString profileId);
    // Adds or replaces one entry; false for an empty profile id or on any failure.
    QCoro::Task<bool> addToList(ProfileList list, QString profileId, boost::json::object entry);
    QCoro::Task<bool> removeFromList(ProfileList list, QString profileId, QString mediaId);
    QCoro::Task<bool> clearList(ProfileList list, QString profileId);

private:
    QCoro::Task<std::optional<AccountProfile>> writeProfile(QByteArray method, QString path, QString name,
                                                            QString avatar, bool isKids, QString fallbackMessage);
    QCoro::Task<bool> writeList(QByteArray method, QString path, std::optional<boost::json::object> body);

    Transport& m_transport;
};

}  // namespace kavro::api
