/*
 * Reads and changes the account's viewer profiles and the two lists kept for each profile, over
 * HTTP with JSON answers. Reads go through fetchSignedIn and decode, with an empty list as the
 * fallback. Profile changes take the token, send the request and turn the answer into a result or
 * a thrown ApiError. List changes share writeList and report their outcome as true or false.
 * Methods that change something check for a token first and send nothing without one.
 */
#include "ProfileClient.h"

#include "ApiTransport.h"
#include "ApiResults.h"
#include "core/Redaction.h"
#include "core/constants/ApiConstants.h"
#include "data/models/MediaItem.h"
#include "data/models/WatchHistoryItem.h"

namespace json = boost::json;

namespace kavro::api {

using namespace jsontext;

namespace {

// The list's address for a profile id (the id is encoded here).
QString listPath(ProfileList list, const QString& profileId) {
    // Callers pass the raw id; encoding it beforehand would encode it twice.
    const QString id = encodeSegment(profileId);
    return list == ProfileList::History ? ApiConstants::profileHistoryEndpoint(id)
                                        : ApiConstants::profileWatchlistEndpoint(id);
}

// Must stay paired with the address chosen in listPath: this is the member of the answer that
// holds the entries.
const char* answerKey(ProfileList list) { return list == ProfileList::History ? "history" : "watchlist"; }

// The service's "error", else its "message", else the fixed text; for answers that are not a
// success.
ApiError refusal(const json::value& answer, const QString& fallback) {
    // Hands the error back for the caller to throw. An answer that is not an object, such as an
    // array, goes straight to the fallback.
    if (answer.is_object())
        if (auto text = optText(answer.get_object(), "error", "message"))
            return ApiError(*text);
    return ApiError(fallback);
}

// A profile mutation's answer, decoded; ApiError for a network failure or a body that is not JSON.
json::value mutationAnswer(const HttpResponse& r) {
    // The HTTP status is not looked at here. A refused request may still carry the service's own
    // message in its body, so the body is decoded first and the caller judges the status
    // afterwards.
    if (!r.answered)
        throw ApiError(r.error);
    QString unreadable;
    std::optional<json::value> answer = parseBody(r.body, Decoding::Safe, &unreadable);
    // The parser's text passes through redactSecrets before it becomes an error that travels up to
    // callers.
    if (!answer)
        throw ApiError(redactSecrets(unreadable));
    // Without the move, returning the optional's content would copy the whole JSON tree.
    return std::move(*answer);
}

// Success needs status 200 and an object under "profile". Anything else throws, even a 201 or a
// 200 without that member: a body with "error" set to "x" gives the message x, an empty object
// gives the fallback.
AccountProfile profileFromMutation(int status, const json::value& answer, const QString& fallback) {
    if (status == 200 && answer.is_object())
        if (const json::value* profile = find(answer.get_object(), "profile"); profile && profile->is_object())
            return AccountProfile::fromJson(profile->get_object());
    throw refusal(answer, fallback);
}

}  // namespace

QCoro::Task<QList<AccountProfile>> ProfileClient::getProfiles() {
    const std::optional<json::value> answer =
        co_await m_transport.fetchSignedIn(QStringLiteral("/api/user/profiles"));
    co_return decode(answer, [](const json::value& a) { return readRecordList<AccountProfile>(a, "profiles"); },
                     QList<AccountProfile>());
}

// Shared by create and update, which differ in method, path and fallback text. A missing token
// returns nullopt before anything is built. The parameters are values because they are used again
// after suspensions, when a caller's temporaries may be gone.
QCoro::Task<std::optional<AccountProfile>> ProfileClient::writeProfile(QByteArray method, QString path, QString name,
                                                                       QString avatar, bool isKids,
                                                                       QString fallbackMessage) {
    const std::optional<QString> token = co_await m_transport.presentToken();
    if (!token)
        co_return std::nullopt;
    json::object body;
    // Only the name is trimmed: " Kids " is sent as "Kids". A name made of spaces becomes empty
    // and is still sent.
    body["name"] = toJsonString(name.trimmed());
    body["avatar"] = toJsonString(avatar);
    body["is_kids"] = isKids;
    const HttpResponse r = co_await m_transport.request(method, path, token, std::move(body), m_transport.requestTimeout);
    const json::value answer = mutationAnswer(r);
    co_return profileFromMutation(r.status, answer, fallbackMessage);
}

QCoro::Task<std::optional<AccountProfile>> ProfileClient::createProfile(QString name, QString avatar, bool isKids) {
    co_return co_await writeProfile("POST", QStringLiteral("/api/user/profiles"), name, avatar, isKids,
                                    QStringLiteral("Error al crear perfil"));
}

QCoro::Task<std::optional<AccountProfile>> ProfileClient::updateProfile(QString id, QString name, QString avatar,
                                                                        bool isKids) {
    co_return co_await writeProfile("PUT", QStringLiteral("/api/user/profiles/") + encodeSegment(id), name, avatar,
                                    isKids, QStringLiteral("Error al actualizar perfil"));
}

QCoro::Task<bool> ProfileClient::deleteProfile(QString id) {
    const std::optional<QString> token = co_await m_transport.presentToken();
    if (!token)
        co_return false;
    const HttpResponse r = co_await m_transport.request("DELETE", QStringLiteral("/api/user/profiles/") + encodeSegment(id),
                                                        token, std::nullopt, m_transport.requestTimeout);
    const json::value answer = mutationAnswer(r);
    // Status 200 alone is not enough; the body must also confirm with "success" or "deleted" set
    // to true. A 200 without either flag throws like any refusal, so a false result means only
    // that there was no token.
    if (r.status == 200 && answer.is_object() &&
        (isTrue(answer.get_object(), "success") || isTrue(answer.get_object(), "deleted")))
        co_return true;
    throw refusal(answer, QStringLiteral("Error al eliminar perfil"));
}

template <typename Record>
QCoro::Task<QList<Record>> ProfileClient::readList(ProfileList list, QString profileId) {
    // Without an id there is no profile to address, so no request is made.
    if (profileId.isEmpty())
        co_return QList<Record>();
    const std::optional<json::value> answer = co_await m_transport.fetchSignedIn(listPath(list, profileId));
    // The pointer refers to a string literal, so the lambda can hold it by value without any
    // lifetime concern.
    const char* key = answerKey(list);
    co_return decode(answer, [key](const json::value& a) { return readRecordList<Record>(a, key); }, QList<Record>());
}

// The template's body is visible only in this source file, so each record type has to be
// instantiated here; another type would compile in a caller and then fail to link. Nothing checks
// that the record fits the list, so callers must pair them correctly.
template QCoro::Task<QList<WatchHistoryItem>> ProfileClient::readList(ProfileList, QString);
template QCoro::Task<QList<MediaItem>> ProfileClient::readList(ProfileList, QString);

// A list write: nothing is sent without a token; the answer body is not read.
QCoro::Task<bool> ProfileClient::writeList(QByteArray method, QString path, std::optional<json::object> body) {
    const std::optional<QString> token = co_await m_transport.presentToken();
    if (!token)
        co_return false;
    co_return co_await m_transport.sendWrite(method, path, *token, std::move(body));
}

QCoro::Task<bool> ProfileClient::addToList(ProfileList list, QString profileId, json::object entry) {
    if (profileId.isEmpty())
        co_return false;
    co_return co_await writeList("POST", listPath(list, profileId), std::move(entry));
}

QCoro::Task<bool> ProfileClient::removeFromList(ProfileList list, QString profileId, QString mediaId) {
    // The media id test matters most here: with an empty one the path would be the list's address
    // plus a slash, almost the request clearList sends to delete everything.
    if (profileId.isEmpty() || mediaId.isEmpty())
        co_return false;
    co_return co_await writeList("DELETE", listPath(list, profileId) + u'/' + encodeSegment(mediaId), std::nullopt);
}

QCoro::Task<bool> ProfileClient::clearList(ProfileList list, QString profileId) {
    if (profileId.isEmpty())
        co_return false;
    // DELETE on the list's own address, with no media id behind it, addresses the whole list.
    co_return co_await writeList("DELETE", listPath(list, profileId), std::nullopt);
}

}  // namespace kavro::api
