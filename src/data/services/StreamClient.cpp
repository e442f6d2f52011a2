/*
 * Turns a media reference into a playable address and supplies the subscription plans.
 * resolveStream works in steps: a reference that already carries a download token is only made
 * absolute, others go to the stream endpoint, and if that gives no usable answer the reference is
 * tried as a Telegram message link. A reached plan limit is a usable answer, so it ends the search
 * instead of falling through. The session token is fetched once and shared by both requests.
 */
#include "StreamClient.h"

#include "ApiTransport.h"
#include "core/constants/ApiConstants.h"

#include <QRegularExpression>
#include <QUrl>

namespace json = boost::json;

namespace kavro::api {

using namespace jsontext;

namespace {

// The stream endpoint's answer: a playable address (200) or the plan limit (403); nullopt for
// anything else, which leaves the Telegram link to try.
std::optional<StreamResolution> streamAnswer(int status, const json::object& o) {
    if (status == 200) {
        const std::optional<QString> url = optText(o, "stream_url");
        // A 200 without an address is no answer, so the caller goes on to the Telegram link.
        if (!url || url->isEmpty())
            return std::nullopt;
        StreamResolution result;
        result.streamUrl = StreamClient::absoluteStreamUrl(*url);
        result.dailyContent = truncatedInt(o, "daily_content");
        result.dailyContentCount = truncatedInt(o, "daily_content_count");
        result.remainingViews = truncatedInt(o, "remaining_views");
        result.planType = optText(o, "plan_type");
        return result;
    }
    // resolveStream lets only 200 and 403 through, so this part handles a 403. One with a
    // different error, or with an error that isn't a string, also yields nullopt.
    const json::value* error = o.if_contains("error");
    if (!error || !error->is_string() || error->get_string() != "plan_limit_reached")
        return std::nullopt;
    StreamResolution limit;
    limit.planLimitReached = true;
    limit.message =
        optText(o, "message").value_or(QStringLiteral("Has alcanzado el límite diario de visualizaciones de tu plan."));
    limit.dailyContent = truncatedInt(o, "daily_content");
    limit.dailyContentCount = truncatedInt(o, "daily_content_count");
    // Set to 0 whatever the answer says, since the limit has been reached; the other counters are
    // taken from the answer.
    limit.remainingViews = 0;
    limit.planType = optText(o, "plan_type");
    return limit;
}

}  // namespace

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid. Prices are text, which keeps "1.00" as written.
const QList<json::object>& StreamClient::builtInPlans() {
    static const QList<json::object> plans = [] {
        auto plan = [](const char* name, const char* price, const char* currency, const char* period,
                       bool recommended, std::initializer_list<const char*> features) {
            json::array list;
            for (const char* f : features)
                list.emplace_back(f);
            json::object o;
            o["name"] = name;
            o["price"] = price;
            o["currency"] = currency;
            o["period"] = period;
            o["recommended"] = recommended;
            o["features"] = std::move(list);
            return o;
        };
        return QList<json::object>{
            plan("Default", "Gratis", "", "", false,
                 {"3 contenidos diarios", "1 solicitud diaria", "Sin reenvío", "1 Token activo"}),
            plan("Pro", "1.00", "$", "/mes", false,
                 {"15 contenidos diarios", "1 solicitud diaria", "Sin reenvío", "1 Token activo"}),
            plan("Plus", "2.25", "$", "/mes", true,
                 {"50 contenidos diarios", "3 solicitudes diarias", "Reenvío permitido", "2 Tokens activos"}),
            plan("Ultra", "3.99", "$", "/mes", false,
                 {"Contenido ilimitado", "5 solicitudes diarias", "Reenvío permitido", "3 Tokens activos"}),
        };
    }();
    return plans;
}

QString StreamClient::absoluteStreamUrl(const QString& url) { return ApiConstants::resolveServiceUrl(url); }

// Encoding keeps characters with a meaning in a query from altering the token: "a+b/c" becomes
// "a%2Bb%2Fc". The encoded text is plain ASCII, so fromLatin1 loses nothing.
QString StreamClient::downloadUrl(const QString& token) {
    return ApiConstants::baseUrl() + QStringLiteral("/dl?token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

QCoro::Task<StreamResolution> StreamClient::resolveStream(QString reference) {
    const QString ref = reference.trimmed();
    // No request is made here, so the result carries an address but no plan or view counts.
    if (ref.contains(QStringLiteral("/dl?token="))) {
        StreamResolution direct;
        direct.streamUrl = absoluteStreamUrl(ref);
        co_return direct;
    }

    // Without a token the request is still sent, just without the bearer header.
    const std::optional<QString> token = co_await m_transport.presentToken();
    Headers headers = Transport::commonHeaders();
    if (token)
        headers.append(Transport::bearer(*token));
    // The reference is itself a URL, so it must be encoded or its own "&" and "?" would be read as
    // part of this query.
    const HttpResponse r = co_await m_transport.send("GET", QStringLiteral("/api/stream?url=") + encodeComponent(ref),
                                                     headers, std::nullopt, m_transport.requestTimeout);
    // A 403 is read too because its body can report the plan limit. No reply, another status or a
    // body that isn't a JSON object leads to the Telegram attempt below.
    if (r.answered && (r.status == 200 || r.status == 403)) {
        const std::optional<json::value> answer = parseBody(r.body, Decoding::Safe);
        if (answer && answer->is_object())
            if (std::optional<StreamResolution> result = streamAnswer(r.status, answer->get_object()))
                co_return *result;
    }
    co_return co_await resolveTelegramLink(ref, token);
}

// A Telegram private-channel message link: the service trades it for a download token.
QCoro::Task<StreamResolution> StreamClient::resolveTelegramLink(QString reference, std::optional<QString> token) {
    // The host is escaped so that its dots match only dots. The pattern isn't anchored, so the
    // link may stand anywhere in the reference.
    const QRegularExpression link(QRegularExpression::escape(ApiConstants::telegramLinkHost()) +
                                  QStringLiteral(R"(/c/(-?\d+)/(\d+))"));
    const QRegularExpressionMatch match = link.match(reference);
    if (!match.hasMatch())
        co_return StreamResolution::failure();
    QString chat = match.captured(1);
    // A bare id gets the "-100" prefix, and one that already has a minus sign is kept: "/c/123/45"
    // gives chat "-100123" and file "45", and "/c/-100123/45" gives the same pair.
    if (!chat.startsWith(QStringLiteral("-100")) && !chat.startsWith(u'-'))
        chat.prepend(QStringLiteral("-100"));
    json::object body;
    body["chat_id"] = toJsonString(chat);
    body["file_id"] = toJsonString(match.captured(2));
    // Unlike requestHeaders(), the bearer comes after the common three here.
    Headers headers{{"Content-Type", "application/json"}};
    headers.append(Transport::commonHeaders());
    if (token)
        headers.append(Transport::bearer(*token));
    const HttpResponse t = co_await m_transport.send("POST", QStringLiteral("/token"), headers, bodyBytes(body),
                                                     m_transport.requestTimeout);
    if (!t.ok())
        co_return StreamResolution::failure();
    const std::optional<json::value> answer = parseBody(t.body, Decoding::Plain);
    // An answer that isn't an object, or has no "token" text, ends in the same failure as a
    // rejected request.
    if (answer && answer->is_object())
        if (const std::optional<QString> downloadToken = optText(answer->get_object(), "token")) {
            StreamResolution result;
            result.streamUrl = downloadUrl(*downloadToken);
            co_return result;
        }
    co_return StreamResolution::failure();
}

QCoro::Task<QList<json::object>> StreamClient::getPlans() {
    const std::optional<json::value> answer = co_await m_transport.fetchJson(
        "GET", QStringLiteral("/api/plans"), std::nullopt, std::nullopt, Decoding::Plain);
    // The reader expects an object with a list under "plans" and returns each plan object
    // unchanged, so fields unknown to this class are kept. The built-in plans are handed to decode
    // along with it.
    co_return decode(answer, [](const json::value& a) {
        return readObjects<json::object>(requiredList(asObject(a), "plans"), [](const json::object& plan) { return plan; });
    }, builtInPlans());
}

}  // namespace kavro::api
