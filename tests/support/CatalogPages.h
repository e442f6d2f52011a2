#pragma once

#include "ScriptedHttpServer.h"

#include "data/models/AccountProfile.h"
#include "data/models/MediaItem.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Catalog answers for screen tests: lists of made-up entries, and a scripted catalog that
// answers /api/contents, /api/search and /api/genres by their queries and parks the answers a
// test wants to release out of order.
namespace catalogpages {

struct Entry {
    QString title;
    QString type = QStringLiteral("movie");
    QString genre = QStringLiteral("Drama");  // "Animación" makes it animated
    QString season;                           // "T1", … for series entries
};

// {"items": [...]} (or {"results": [...]} with `key`) of the entries.
QByteArray listBody(const QList<Entry>& entries, const char* key = "items");

// `count` entries titled "<prefix> 1" … "<prefix> <count>".
QList<Entry> titled(const QString& prefix, int count, const QString& type = QStringLiteral("movie"),
                    const QString& genre = QStringLiteral("Drama"));

QStringList titles(const QList<kavro::MediaItem>& items);

kavro::AccountProfile profile(const QString& id, bool isKids);

// Answers every catalog request through `answer`, keyed by what it asks for, and parks those
// whose key is in `held` until release(key).
class Catalog : public QObject {
public:
    // "contents type=movie genre= page=2 kids=0", "search q=luna type= kids=1", "genres"
    static QString keyOf(const RecordedRequest& request);

    explicit Catalog(ScriptedHttpServer& server);
    // Requests still arriving after this get the server's fallback.
    ~Catalog() override { m_server.setHandler({}); }
    std::function<ScriptedResponse(const RecordedRequest&)> answer;
    QStringList held;
    // The parked answer for `key` is sent (the oldest one when several wait).
    bool release(const QString& key) { return m_server.releaseTagged(key.toUtf8()); }
    // Keys of the requests received, in order.
    QStringList asked() const;
    // Requests whose key starts with `keyPrefix`.
    int countAsked(const QString& keyPrefix) const;

private:
    ScriptedHttpServer& m_server;
};

}  // namespace catalogpages
