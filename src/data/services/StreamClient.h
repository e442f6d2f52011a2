#pragma once

// Turning a part link into a playable address (the stream endpoint, else a download token for
// a Telegram message link), and the subscription plans.

#include "data/models/StreamResolution.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <boost/json/object.hpp>

namespace kavro::api {

class Transport;

class StreamClient {
public:
    explicit StreamClient(Transport& transport) : m_transport(transport) {}

    static const QList<boost::json::object>& builtInPlans();

    // An address the service gave, made absolute: http(s) addresses stay as they are, others are
    // taken relative to the service's base URL ("/s/1.mp4" and "s/1.mp4" give the same address).
    static QString absoluteStreamUrl(const QString& url);
    // The address that plays a download token (percent-encoded into the query).
    static QString downloadUrl(const QString& token);

    QCoro::Task<StreamResolution> resolveStream(QString reference);
    QCoro::Task<QList<boost::json::object>> getPlans();

private:
    QCoro::Task<StreamResolution> resolveTelegramLink(QString reference, std::optional<QString> token);

    Transport& m_transport;
};

}  // namespace kavro::api
