/*
 * Builds JSON list bodies for tests and turns each request a ScriptedHttpServer receives into a
 * readable text key. The server calls the handler set in the constructor, which asks `answer` for
 * the response and then checks the key against `held`. A match is tagged with that key, which
 * release() later uses to find it. The request queries derive their keys from the server's own
 * record, so no second log has to be kept in step.
 */
#include "CatalogPages.h"

namespace catalogpages {

// Texts are inserted without JSON escaping, so entries must not contain quotes or backslashes.
QByteArray listBody(const QList<Entry>& entries, const char* key) {
    QByteArray out = QByteArray("{\"") + key + "\":[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (i)
            out += ',';
        // The index keeps ids distinct when titles repeat, and hex keeps them plain: "Luna" at
        // index 0 becomes "0-4c756e61".
        out += "{\"_id\":\"" + QByteArray::number(i) + "-" + e.title.toUtf8().toHex() + "\",\"title\":\"" +
               e.title.toUtf8() + "\",\"type\":\"" + e.type.toUtf8() + "\",\"genres\":[\"" + e.genre.toUtf8() + "\"]";
        if (!e.season.isEmpty())
            out += ",\"temporada\":\"" + e.season.toUtf8() + "\"";
        out += '}';
    }
    return out + "]}";
}

QList<Entry> titled(const QString& prefix, int count, const QString& type, const QString& genre) {
    QList<Entry> out;
    for (int i = 1; i <= count; ++i)
        out.append({prefix + QStringLiteral(" %1").arg(i), type, genre, {}});
    return out;
}

QStringList titles(const QList<kavro::MediaItem>& items) {
    QStringList out;
    for (const kavro::MediaItem& item : items)
        out << item.title;
    return out;
}

kavro::AccountProfile profile(const QString& id, bool isKids) {
    kavro::AccountProfile p;
    p.id = id;
    p.name = isKids ? QStringLiteral("Peques") : QStringLiteral("Adulto ") + id;
    p.avatar = isKids ? QStringLiteral("kids_sparkle") : QStringLiteral("horus_gold");
    p.isKids = isKids;
    return p;
}

QString Catalog::keyOf(const RecordedRequest& r) {
    const QUrlQuery q = r.query();
    // A missing `kids`, or any value but "true", counts as 0.
    const QString kids = q.queryItemValue(QStringLiteral("kids")) == u"true" ? QStringLiteral("1") : QStringLiteral("0");
    if (r.path() == "/api/contents")
        return QStringLiteral("contents type=%1 genre=%2 page=%3 kids=%4")
            .arg(q.queryItemValue(QStringLiteral("type")), q.queryItemValue(QStringLiteral("genre"), QUrl::FullyDecoded),
                 q.queryItemValue(QStringLiteral("page")), kids);
    if (r.path() == "/api/search")
        return QStringLiteral("search q=%1 type=%2 kids=%3")
            .arg(q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), q.queryItemValue(QStringLiteral("type")), kids);
    // Drops the five characters of "/api/", so "/api/genres" becomes "genres"; the query is left
    // out.
    return QString::fromUtf8(r.path().mid(5));
}

Catalog::Catalog(ScriptedHttpServer& server) : m_server(server) {
    server.setHandler([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
        if (!answer)
            return std::nullopt;
        // `answer` runs on arrival even for a held key, so a parked response keeps the content of
        // that moment.
        ScriptedResponse response = answer(r);
        const QString key = keyOf(r);
        if (held.contains(key)) {
            response.hold = true;
            response.tag = key.toUtf8();
        }
        return response;
    });
}

QStringList Catalog::asked() const {
    QStringList keys;
    for (const RecordedRequest& r : m_server.requests())
        keys.append(keyOf(r));
    return keys;
}

// This is a plain text prefix: one ending in "page=1" also counts page=10, unless " kids=" follows
// it.
int Catalog::countAsked(const QString& keyPrefix) const {
    int n = 0;
    for (const QString& key : asked())
        n += key.startsWith(keyPrefix) ? 1 : 0;
    return n;
}

}  // namespace catalogpages
