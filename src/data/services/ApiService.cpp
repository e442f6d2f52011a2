#include "ApiService.h"

#include "CatalogGrouping.h"
#include "PreferencesStore.h"
#include "core/constants/ApiConstants.h"
#include "core/Redaction.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <memory>

namespace json = boost::json;

namespace kavro {

using namespace jsontext;

namespace {

// A body that could not be decoded as JSON.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString errorText(const std::exception& e) {
    return ApiService::redactSecrets(QString::fromUtf8(e.what()));
}

// Values typed by the user go in the query as a URI component (like encodeURIComponent).
QString encodeComponent(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!*'()"));
}

// Identifiers issued by the service go in the path as one segment each.
QString encodeSegment(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QByteArray bodyBytes(const json::object& body) { return QByteArray::fromStdString(json::serialize(body)); }

json::value decodeBody(const QByteArray& body, bool safe) {
    QByteArray text = body;
    if (safe) {
        // The service may write these non-JSON numbers; the replacement is textual on purpose.
        text.replace(": Infinity", ": 999999");
        text.replace(": -Infinity", ": -999999");
        text.replace(": NaN", ": null");
    }
    boost::system::error_code ec;
    json::value value = json::parse(json::string_view(text.constData(), size_t(text.size())), ec);
    if (ec)
        throw DecodeError("respuesta no válida del servidor (" + ec.message() + ")");
    return value;
}

const json::object& asObject(const json::value& value) {
    if (!value.is_object())
        throw JsonShapeError("respuesta inesperada del servidor");
    return value.get_object();
}

// obj[key] as a list; an absent or null key counts as an empty list.
const json::array& listOrEmpty(const json::object& object, std::string_view key) {
    static const json::array empty;
    const json::value* v = find(object, key);
    if (!v)
        return empty;
    if (!v->is_array())
        throw JsonShapeError("respuesta inesperada del servidor");
    return v->get_array();
}

// obj[key], which must be a list.
const json::array& requiredList(const json::object& object, std::string_view key) {
    const json::value* v = object.if_contains(key);
    if (!v || !v->is_array())
        throw JsonShapeError("respuesta inesperada del servidor");
    return v->get_array();
}

template <typename Record, typename Reader>
QList<Record> readObjects(const json::array& list, Reader read) {
    QList<Record> records;
    records.reserve(qsizetype(list.size()));
    for (const json::value& element : list) {
        if (!element.is_object())
            throw JsonShapeError("respuesta inesperada del servidor");
        records.append(read(element.get_object()));
    }
    return records;
}

// The user of a sign-in answer: "authenticated" true and a "user" object; nullopt otherwise.
std::optional<UserProfile> authenticatedUser(const json::value& answer) {
    const json::object& o = asObject(answer);
    if (!isTrue(o, "authenticated"))
        return std::nullopt;
    const json::value* user = find(o, "user");
    if (!user)
        return std::nullopt;
    if (!user->is_object())
        throw JsonShapeError("respuesta inesperada del servidor");
    return UserProfile::fromJson(user->get_object());
}

std::optional<int> truncatedInt(const json::object& object, std::string_view key) {
    const json::value* v = find(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return int(std::clamp<qint64>(truncatedNumber(*v), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

QString absoluteStreamUrl(const QString& url) {
    return url.startsWith(QStringLiteral("http")) ? url : ApiConstants::baseUrl() + url;
}

bool isTransportError(QNetworkReply::NetworkError error) {
    // Errors that mean no complete HTTP answer; HTTP statuses map to the 2xx/3xx/4xx ranges.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

}  // namespace

QVariantMap ActionResult::toVariantMap() const {
    QVariantMap map{{QStringLiteral("success"), success}, {QStringLiteral("message"), message}};
    if (deviceName)
        map.insert(QStringLiteral("device_name"), *deviceName);
    return map;
}

ApiService::ApiService(QNetworkAccessManager* network, PreferencesStore& preferences, QObject* parent)
    : QObject(parent), m_network(network), m_preferences(preferences) {}

ApiService::~ApiService() = default;

ApiService& ApiService::instance() {
    // Created on first use, alive until the process ends.
    static ApiService* service = [] {
        auto* network = new QNetworkAccessManager();
        auto* api = new ApiService(network, PreferencesStore::instance());
        network->setParent(api);
        return api;
    }();
    return *service;
}

QString ApiService::userAgent() { return QStringLiteral("KAVRO-Qt-Native/1.0.0"); }

const QStringList& ApiService::builtInGenres() {
    static const QStringList genres = {
        QStringLiteral("Acción"),   QStringLiteral("Animación"), QStringLiteral("Aventura"),
        QStringLiteral("Ciencia ficción"), QStringLiteral("Comedia"), QStringLiteral("Crimen"),
        QStringLiteral("Documental"), QStringLiteral("Drama"),  QStringLiteral("Familia"),
        QStringLiteral("Fantasía"), QStringLiteral("Historia"), QStringLiteral("Misterio"),
        QStringLiteral("Música"),   QStringLiteral("Romance"),  QStringLiteral("Suspense"),
        QStringLiteral("Terror")};
    return genres;
}

const QList<json::object>& ApiService::builtInPlans() {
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

QString ApiService::redactSecrets(QString text) { return kavro::redactSecrets(std::move(text)); }

// ---------------------------------------------------------------------------------------------
// Token

QCoro::Task<std::optional<QString>> ApiService::getSavedToken() {
    co_return co_await m_preferences.getString(QString::fromLatin1(kTokenKey));
}

QCoro::Task<bool> ApiService::saveToken(QString token) {
    co_return co_await m_preferences.setString(QString::fromLatin1(kTokenKey), token);
}

QCoro::Task<bool> ApiService::clearToken() {
    co_return co_await m_preferences.remove(QString::fromLatin1(kTokenKey));
}

QCoro::Task<std::optional<QString>> ApiService::presentToken() {
    std::optional<QString> token = co_await getSavedToken();
    if (token && token->isEmpty())
        token.reset();
    co_return token;
}

// ---------------------------------------------------------------------------------------------
// Transport

ApiService::Headers ApiService::_getHeaders() const {
    return {{"Accept", "application/json"},
            {"User-Agent", userAgent().toUtf8()},
            {"X-API-Token", ApiConstants::apiKey().toUtf8()}};
}

ApiService::Headers ApiService::requestHeaders(bool hasBody, const std::optional<QString>& token) const {
    Headers headers;
    if (hasBody)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (token)
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
    headers.append(_getHeaders());
    return headers;
}

QCoro::Task<ApiService::HttpResponse> ApiService::send(QByteArray method, QString pathAndQuery, Headers headers,
                                                       std::optional<QByteArray> body,
                                                       std::chrono::milliseconds timeout) {
    HttpResponse response;
    const QUrl url = QUrl::fromEncoded((ApiConstants::baseUrl() + pathAndQuery).toUtf8(), QUrl::StrictMode);
    if (!url.isValid()) {
        response.error = QStringLiteral("dirección no válida");
        co_return response;
    }
    QNetworkRequest request(url);
    // Redirects only within the same origin, so the bearer token never travels elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply* raw = nullptr;
    if (method == "GET")
        raw = m_network->get(request);
    else if (method == "DELETE" && !body)
        raw = m_network->deleteResource(request);
    else
        raw = m_network->sendCustomRequest(request, method, body.value_or(QByteArray()));
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);

    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    timer.start(timeout);
    if (!raw->isFinished())
        co_await raw;
    timer.stop();

    if (timedOut) {
        response.error = QStringLiteral("tiempo de espera agotado");
        co_return response;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportError(raw->error())) {
        response.error = redactSecrets(raw->errorString());
        co_return response;
    }
    response.answered = true;
    response.status = status.toInt();
    response.body = raw->readAll();
    co_return response;
}

QCoro::Task<std::optional<json::value>> ApiService::fetchJson(QByteArray method, QString pathAndQuery,
                                                              std::optional<QString> token,
                                                              std::optional<json::object> body, Decoding decoding) {
    std::optional<QByteArray> bytes;
    if (body)
        bytes = bodyBytes(*body);
    const HttpResponse r = co_await send(method, pathAndQuery, requestHeaders(body.has_value(), token), bytes,
                                         m_requestTimeout);
    if (!r.answered || r.status != 200)
        co_return std::nullopt;
    try {
        co_return decodeBody(r.body, decoding == Decoding::Safe);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> ApiService::sendWrite(QByteArray method, QString pathAndQuery, QString token,
                                        std::optional<json::object> body) {
    std::optional<QByteArray> bytes;
    if (body)
        bytes = bodyBytes(*body);
    const HttpResponse r = co_await send(method, pathAndQuery, requestHeaders(body.has_value(), token), bytes,
                                         m_requestTimeout);
    co_return r.answered && r.status == 200;
}

// ---------------------------------------------------------------------------------------------
// Catalog

QCoro::Task<QList<MediaItem>> ApiService::fetchCatalogList(QString pathAndQuery, const char* listKey,
                                                           bool bodyMustBeList, bool group) {
    const std::optional<json::value> answer =
        co_await fetchJson("GET", pathAndQuery, std::nullopt, std::nullopt, Decoding::Plain);
    if (!answer)
        co_return QList<MediaItem>();
    try {
        const json::array* entries = nullptr;
        if (bodyMustBeList) {
            if (!answer->is_array())
                co_return QList<MediaItem>();
            entries = &answer->get_array();
        } else {
            entries = &listOrEmpty(asObject(*answer), listKey);
        }
        QList<MediaItem> items = catalog::mapCatalogEntries(*entries);
        co_return group ? catalog::groupSeriesAndAnime(std::move(items)) : items;
    } catch (const std::exception&) {
        co_return QList<MediaItem>();
    }
}

QCoro::Task<QList<MediaItem>> ApiService::getContents(QString type, int limit, bool isKids,
                                                      std::optional<QString> genre, int page) {
    QString path = QStringLiteral("/api/contents?type=") + type + QStringLiteral("&limit=") + QString::number(limit) +
                   QStringLiteral("&page=") + QString::number(page);
    if (genre && !genre->isEmpty())
        path += QStringLiteral("&genre=") + encodeComponent(*genre);
    if (isKids)
        path += QStringLiteral("&kids=true");
    const HttpResponse r = co_await send("GET", path, requestHeaders(false, std::nullopt), std::nullopt,
                                         m_requestTimeout);
    if (!r.answered || r.status != 200)
        co_return QList<MediaItem>();
    try {
        co_return catalog::readContentsAnswer(r.body, type == u"series" || type == u"anime");
    } catch (const std::exception&) {
        co_return QList<MediaItem>();
    }
}

QCoro::Task<QList<MediaItem>> ApiService::getHeroItems(bool isKids) {
    co_return co_await fetchCatalogList(isKids ? QStringLiteral("/api/hero?kids=true") : QStringLiteral("/api/hero"),
                                        nullptr, true, false);
}

QCoro::Task<QList<MediaItem>> ApiService::getTop10Items(bool isKids) {
    co_return co_await fetchCatalogList(isKids ? QStringLiteral("/api/top10?kids=true") : QStringLiteral("/api/top10"),
                                        nullptr, true, false);
}

QCoro::Task<QList<MediaItem>> ApiService::search(QString query, bool isKids, std::optional<QString> type) {
    if (query.trimmed().isEmpty())
        co_return QList<MediaItem>();
    QString path = QStringLiteral("/api/search?q=") + encodeComponent(query) + QStringLiteral("&page=1");
    if (type && !type->isEmpty())
        path += QStringLiteral("&type=") + *type;
    if (isKids)
        path += QStringLiteral("&kids=true");
    co_return co_await fetchCatalogList(path, "results", false, true);
}

QCoro::Task<QStringList> ApiService::getGenres() {
    const std::optional<json::value> answer =
        co_await fetchJson("GET", QStringLiteral("/api/genres"), std::nullopt, std::nullopt, Decoding::Plain);
    if (!answer)
        co_return builtInGenres();
    try {
        QStringList genres;
        for (const json::value& g : requiredList(asObject(*answer), "genres")) {
            if (!g.is_string())
                throw JsonShapeError("respuesta inesperada del servidor");
            genres.append(toQString(g.get_string()));
        }
        co_return genres;
    } catch (const std::exception&) {
        co_return builtInGenres();
    }
}

QCoro::Task<std::optional<MediaItem>> ApiService::getDetail(QString id) {
    const std::optional<json::value> answer = co_await fetchJson(
        "GET", QStringLiteral("/api/detail/") + encodeSegment(id), std::nullopt, std::nullopt, Decoding::Plain);
    if (!answer || !answer->is_object())
        co_return std::nullopt;
    MediaItem item = MediaItem::fromJson(answer->get_object());
    item.imageUrl = ApiConstants::resolveImageUrl(item.imageUrl.value_or(QString()));
    item.bannerUrl = ApiConstants::resolveImageUrl(item.bannerUrl.value_or(QString()));
    co_return item;
}

QCoro::Task<QList<Season>> ApiService::getSeasons(MediaItem item) {
    if (!item.isSeriesLike())
        co_return QList<Season>();
    if (item.seasons && !item.seasons->isEmpty())
        co_return *item.seasons;

    // The service's own season list.
    const std::optional<json::value> answer =
        co_await fetchJson("GET", QStringLiteral("/api/detail/") + encodeSegment(item.id) + QStringLiteral("/seasons"),
                           std::nullopt, std::nullopt, Decoding::Plain);
    if (answer && answer->is_object()) {
        const json::value* list = answer->get_object().if_contains("seasons");
        if (list && list->is_array()) {
            QList<Season> seasons;
            for (const json::value& element : list->get_array())
                if (element.is_object())
                    seasons.append(Season::fromJson(element.get_object()));
            if (!seasons.isEmpty())
                co_return seasons;
        }
    }

    // Entries of the same series found by searching its title.
    const QList<MediaItem> results = co_await search(item.title);
    const QString wanted = item.title.trimmed().toLower();
    const QString wantedLower = item.title.toLower();
    QList<MediaItem> matches;
    for (const MediaItem& result : results) {
        if (!result.isSeriesLike())
            continue;
        const QString lower = result.title.toLower();
        if (result.title.trimmed().toLower() == wanted || lower.contains(wantedLower) || wantedLower.contains(lower))
            matches.append(result);
    }
    if (matches.size() > 1) {
        matches = catalog::sortedBySeasonOrder(std::move(matches));
        QList<Season> seasons;
        for (qsizetype i = 0; i < matches.size(); ++i)
            seasons.append(catalog::seasonFromEntry(matches[i], i, matches[i].id == item.id || i == 0));
        co_return seasons;
    }

    // The item as its only season.
    const qint64 number = catalog::parseSeasonNumber(item.temporada);
    Season single;
    single.id = item.id;
    single.season = item.temporada ? *item.temporada : QStringLiteral("T%1").arg(number);
    single.title = QStringLiteral("Temporada %1").arg(number);
    single.episodesTotal = item.episodesTotal;
    single.partes = item.partes;
    single.isCurrent = true;
    co_return QList<Season>{single};
}

QCoro::Task<QList<Episode>> ApiService::getEpisodes(QString id) {
    const std::optional<json::value> answer =
        co_await fetchJson("GET", QStringLiteral("/api/detail/") + encodeSegment(id) + QStringLiteral("/episodes"),
                           std::nullopt, std::nullopt, Decoding::Plain);
    if (!answer)
        co_return QList<Episode>();
    QList<Episode> episodes;
    try {
        const json::array& list = listOrEmpty(asObject(*answer), "episodes");
        for (const json::value& element : list) {
            if (!element.is_object())
                throw JsonShapeError("respuesta inesperada del servidor");
            episodes.append(Episode::fromJson(element.get_object(), int(episodes.size()) + 1));
        }
    } catch (const std::exception&) {
        co_return QList<Episode>();
    }
    for (Episode& e : episodes) {
        if (e.rawUrl && e.caption && !e.caption->isEmpty())
            _captionCache.insert(e.rawUrl->trimmed(), *e.caption);
        e.thumbnail = ApiConstants::resolveImageUrl(e.thumbnail.value_or(QString()));
    }
    co_return episodes;
}

QList<Episode> ApiService::buildEpisodesSync(const QStringList& partes, bool isSeries) const {
    QList<Episode> episodes;
    episodes.reserve(partes.size());
    const QString thumbBase = ApiConstants::baseUrl() + QStringLiteral("/thumb?url=");
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString& url = partes[i];
        Episode e;
        const auto cached = _captionCache.constFind(url.trimmed());
        if (cached != _captionCache.constEnd() && !cached->isEmpty()) {
            e.title = *cached;
            e.caption = *cached;
        } else {
            e.title = (isSeries ? QStringLiteral("Episodio %1") : QStringLiteral("Parte %1")).arg(i + 1);
        }
        e.thumbnail = thumbBase + QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
        e.index = int(i);
        e.rawUrl = url;
        episodes.append(std::move(e));
    }
    return episodes;
}

// ---------------------------------------------------------------------------------------------
// Sign-in and devices

QCoro::Task<std::optional<UserProfile>> ApiService::validateToken(QString token) {
    const QString trimmed = token.trimmed();
    json::object body;
    body["token"] = toJsonString(trimmed);
    const std::optional<json::value> answer =
        co_await fetchJson("POST", QStringLiteral("/api/auth/token"), std::nullopt, body, Decoding::Safe);
    if (!answer)
        co_return std::nullopt;
    std::optional<UserProfile> user;
    try {
        user = authenticatedUser(*answer);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    // Stored only once the answer proved readable, so a refused sign-in leaves nothing behind.
    if (user)
        co_await saveToken(trimmed);
    co_return user;
}

QCoro::Task<std::optional<UserProfile>> ApiService::getCurrentUser() {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return std::nullopt;
    const std::optional<json::value> answer =
        co_await fetchJson("GET", QStringLiteral("/api/auth/check"), token, std::nullopt, Decoding::Safe);
    if (!answer)
        co_return std::nullopt;
    try {
        co_return authenticatedUser(*answer);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<json::object>> ApiService::generateSession(QString path) {
    const HttpResponse r = co_await send("POST", path, requestHeaders(false, std::nullopt), QByteArray(),
                                         m_requestTimeout);
    if (!r.answered || r.status != 200)
        co_return std::nullopt;
    try {
        json::value answer = decodeBody(r.body, false);
        if (!answer.is_object())
            co_return std::nullopt;
        co_return std::move(answer.get_object());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<json::object>> ApiService::generateTelegramQrSession() {
    co_return co_await generateSession(QStringLiteral("/api/auth/qr/generate"));
}

QCoro::Task<std::optional<json::object>> ApiService::generateActivationCode() {
    co_return co_await generateSession(QStringLiteral("/api/auth/activate/code"));
}

QCoro::Task<std::optional<UserProfile>> ApiService::checkSignInSession(QString pathAndQuery) {
    const std::optional<json::value> answer =
        co_await fetchJson("GET", pathAndQuery, std::nullopt, std::nullopt, Decoding::Plain);
    if (!answer)
        co_return std::nullopt;
    QString token;
    std::optional<UserProfile> user;
    try {
        const json::object& o = asObject(*answer);
        const json::value* status = o.if_contains("status");
        if (!status || !status->is_string() || status->get_string() != "authenticated")
            co_return std::nullopt;
        const json::value* tokenValue = find(o, "token");
        const json::value* userValue = find(o, "user");
        if (!tokenValue || !userValue)
            co_return std::nullopt;
        if (!tokenValue->is_string() || !userValue->is_object())
            co_return std::nullopt;
        token = toQString(tokenValue->get_string());
        user = UserProfile::fromJson(userValue->get_object());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    co_await saveToken(token);
    co_return user;
}

QCoro::Task<std::optional<UserProfile>> ApiService::checkTelegramQrSession(QString sessionId) {
    co_return co_await checkSignInSession(QStringLiteral("/api/auth/qr/check?session_id=") + encodeComponent(sessionId));
}

QCoro::Task<std::optional<UserProfile>> ApiService::checkActivationCode(QString code) {
    co_return co_await checkSignInSession(QStringLiteral("/api/auth/activate/check?code=") + encodeComponent(code));
}

QCoro::Task<ActionResult> ApiService::linkDeviceWithCode(QString code, QString deviceName, QString deviceType) {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return ActionResult{false, QStringLiteral("Debes iniciar sesión para vincular dispositivos"), {}};
    QString normalised = code.trimmed().toUpper();
    if (!normalised.startsWith(QStringLiteral("KVR-")))
        normalised.prepend(QStringLiteral("KVR-"));
    json::object body;
    body["code"] = toJsonString(normalised);
    body["token"] = toJsonString(*token);
    body["device_name"] = toJsonString(deviceName);
    body["device_type"] = toJsonString(deviceType);

    const QString connectionError = QStringLiteral("Error de conexión al vincular el dispositivo: ");
    const HttpResponse r = co_await send("POST", QStringLiteral("/api/auth/activate/confirm"),
                                         requestHeaders(true, token), bodyBytes(body), m_requestTimeout);
    if (!r.answered)
        co_return ActionResult{false, connectionError + r.error, {}};
    try {
        const json::value answer = decodeBody(r.body, true);
        const json::object& o = asObject(answer);
        if (r.status == 200 && isTrue(o, "success"))
            co_return ActionResult{
                true, QStringLiteral("¡Dispositivo vinculado exitosamente! La sesión se inició en tu pantalla."),
                optText(o, "device_name").value_or(deviceName)};
        co_return ActionResult{
            false,
            optText(o, "message", "error")
                .value_or(QStringLiteral("Código inválido o expirado. Revisa la pantalla del dispositivo.")),
            {}};
    } catch (const std::exception& e) {
        co_return ActionResult{false, connectionError + errorText(e), {}};
    }
}

QCoro::Task<QList<UserDevice>> ApiService::getDevices() {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return QList<UserDevice>();
    const std::optional<json::value> answer =
        co_await fetchJson("GET", QStringLiteral("/api/auth/devices"), token, std::nullopt, Decoding::Safe);
    if (!answer)
        co_return QList<UserDevice>();
    try {
        co_return readObjects<UserDevice>(requiredList(asObject(*answer), "devices"), &UserDevice::fromJson);
    } catch (const std::exception&) {
        co_return QList<UserDevice>();
    }
}

QCoro::Task<ActionResult> ApiService::revokeDevice(QString deviceId) {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return ActionResult{false, QStringLiteral("Sesión no válida"), {}};
    json::object body;
    body["device_id"] = toJsonString(deviceId);
    body["token"] = toJsonString(*token);

    const QString connectionError = QStringLiteral("Error de conexión: ");
    const HttpResponse r = co_await send("POST", QStringLiteral("/api/auth/devices/revoke"),
                                         requestHeaders(true, token), bodyBytes(body), m_requestTimeout);
    if (!r.answered)
        co_return ActionResult{false, connectionError + r.error, {}};
    try {
        const json::value answer = decodeBody(r.body, true);
        const json::object& o = asObject(answer);
        if (r.status == 200 && isTrue(o, "success"))
            co_return ActionResult{
                true, optText(o, "message").value_or(QStringLiteral("Sesión remota cerrada exitosamente")), {}};
        co_return ActionResult{
            false,
            optText(o, "error", "message").value_or(QStringLiteral("No se pudo cerrar la sesión del dispositivo")),
            {}};
    } catch (const std::exception& e) {
        co_return ActionResult{false, connectionError + errorText(e), {}};
    }
}

QCoro::Task<void> ApiService::syncCurrentDeviceInfo() {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return;
    json::object body;
    body["token"] = toJsonString(*token);
    body["device_name"] = "Dispositivo KAVRO";
    body["device_type"] = "desktop";
    co_await send("POST", QStringLiteral("/api/auth/devices/current"), requestHeaders(true, token), bodyBytes(body),
                  m_deviceSyncTimeout);
}

// ---------------------------------------------------------------------------------------------
// Profiles, history, watch list

QCoro::Task<QList<AccountProfile>> ApiService::getProfiles() {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return QList<AccountProfile>();
    const std::optional<json::value> answer =
        co_await fetchJson("GET", QStringLiteral("/api/user/profiles"), token, std::nullopt, Decoding::Safe);
    if (!answer)
        co_return QList<AccountProfile>();
    try {
        co_return readObjects<AccountProfile>(requiredList(asObject(*answer), "profiles"), &AccountProfile::fromJson);
    } catch (const std::exception&) {
        co_return QList<AccountProfile>();
    }
}

namespace {

// The service's "error", else its "message", else the fixed text; for answers that are not a
// success.
ApiError refusal(const json::value& answer, const QString& fallback) {
    if (answer.is_object())
        if (auto text = optText(answer.get_object(), "error", "message"))
            return ApiError(*text);
    return ApiError(fallback);
}

// Decodes a profile mutation's answer; throws ApiError for a network failure or a body that is
// not JSON.
json::value decodeMutationAnswer(bool answered, const QString& error, const QByteArray& body) {
    if (!answered)
        throw ApiError(error);
    try {
        return decodeBody(body, true);
    } catch (const std::exception& e) {
        throw ApiError(errorText(e));
    }
}

AccountProfile profileFromMutation(int status, const json::value& answer, const QString& fallback) {
    if (status == 200 && answer.is_object())
        if (const json::value* profile = find(answer.get_object(), "profile"); profile && profile->is_object())
            return AccountProfile::fromJson(profile->get_object());
    throw refusal(answer, fallback);
}

}  // namespace

QCoro::Task<std::optional<AccountProfile>> ApiService::writeProfile(QByteArray method, QString path, QString name,
                                                                    QString avatar, bool isKids,
                                                                    QString fallbackMessage) {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return std::nullopt;
    json::object body;
    body["name"] = toJsonString(name.trimmed());
    body["avatar"] = toJsonString(avatar);
    body["is_kids"] = isKids;
    const HttpResponse r =
        co_await send(method, path, requestHeaders(true, token), bodyBytes(body), m_requestTimeout);
    const json::value answer = decodeMutationAnswer(r.answered, r.error, r.body);
    co_return profileFromMutation(r.status, answer, fallbackMessage);
}

QCoro::Task<std::optional<AccountProfile>> ApiService::createProfile(QString name, QString avatar, bool isKids) {
    co_return co_await writeProfile("POST", QStringLiteral("/api/user/profiles"), name, avatar, isKids,
                                    QStringLiteral("Error al crear perfil"));
}

QCoro::Task<std::optional<AccountProfile>> ApiService::updateProfile(QString id, QString name, QString avatar,
                                                                     bool isKids) {
    co_return co_await writeProfile("PUT", QStringLiteral("/api/user/profiles/") + encodeSegment(id), name, avatar,
                                    isKids, QStringLiteral("Error al actualizar perfil"));
}

QCoro::Task<bool> ApiService::deleteProfile(QString id) {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return false;
    const HttpResponse r = co_await send("DELETE", QStringLiteral("/api/user/profiles/") + encodeSegment(id),
                                         requestHeaders(false, token), std::nullopt, m_requestTimeout);
    const json::value answer = decodeMutationAnswer(r.answered, r.error, r.body);
    if (r.status == 200 && answer.is_object() &&
        (isTrue(answer.get_object(), "success") || isTrue(answer.get_object(), "deleted")))
        co_return true;
    throw refusal(answer, QStringLiteral("Error al eliminar perfil"));
}

QCoro::Task<QList<WatchHistoryItem>> ApiService::getProfileHistory(QString profileId) {
    if (profileId.isEmpty())
        co_return QList<WatchHistoryItem>();
    const std::optional<json::value> answer =
        co_await profileListRead(ApiConstants::profileHistoryEndpoint(encodeSegment(profileId)));
    if (!answer)
        co_return QList<WatchHistoryItem>();
    try {
        co_return readObjects<WatchHistoryItem>(requiredList(asObject(*answer), "history"),
                                                &WatchHistoryItem::fromJson);
    } catch (const std::exception&) {
        co_return QList<WatchHistoryItem>();
    }
}

// A history or watch-list read: nothing is sent without a token.
QCoro::Task<std::optional<json::value>> ApiService::profileListRead(QString path) {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return std::nullopt;
    co_return co_await fetchJson("GET", path, token, std::nullopt, Decoding::Safe);
}

// A history or watch-list write: nothing is sent without a token; the answer body is not read.
QCoro::Task<bool> ApiService::profileListWrite(QByteArray method, QString path, std::optional<json::object> body) {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return false;
    co_return co_await sendWrite(method, path, *token, std::move(body));
}

QCoro::Task<bool> ApiService::saveProfileHistory(QString profileId, WatchHistoryItem item) {
    if (profileId.isEmpty())
        co_return false;
    co_return co_await profileListWrite("POST", ApiConstants::profileHistoryEndpoint(encodeSegment(profileId)),
                                        item.toJson());
}

QCoro::Task<bool> ApiService::removeFromProfileHistory(QString profileId, QString mediaId) {
    if (profileId.isEmpty() || mediaId.isEmpty())
        co_return false;
    co_return co_await profileListWrite(
        "DELETE", ApiConstants::profileHistoryEndpoint(encodeSegment(profileId)) + u'/' + encodeSegment(mediaId),
        std::nullopt);
}

QCoro::Task<bool> ApiService::clearProfileHistory(QString profileId) {
    if (profileId.isEmpty())
        co_return false;
    co_return co_await profileListWrite("DELETE", ApiConstants::profileHistoryEndpoint(encodeSegment(profileId)),
                                        std::nullopt);
}

QCoro::Task<QList<MediaItem>> ApiService::getProfileWatchlist(QString profileId) {
    if (profileId.isEmpty())
        co_return QList<MediaItem>();
    const std::optional<json::value> answer =
        co_await profileListRead(ApiConstants::profileWatchlistEndpoint(encodeSegment(profileId)));
    if (!answer)
        co_return QList<MediaItem>();
    try {
        co_return readObjects<MediaItem>(requiredList(asObject(*answer), "watchlist"), &MediaItem::fromJson);
    } catch (const std::exception&) {
        co_return QList<MediaItem>();
    }
}

QCoro::Task<bool> ApiService::addToProfileWatchlist(QString profileId, MediaItem item) {
    if (profileId.isEmpty())
        co_return false;
    co_return co_await profileListWrite("POST", ApiConstants::profileWatchlistEndpoint(encodeSegment(profileId)),
                                        item.toJson());
}

QCoro::Task<bool> ApiService::removeFromProfileWatchlist(QString profileId, QString mediaId) {
    if (profileId.isEmpty() || mediaId.isEmpty())
        co_return false;
    co_return co_await profileListWrite(
        "DELETE", ApiConstants::profileWatchlistEndpoint(encodeSegment(profileId)) + u'/' + encodeSegment(mediaId),
        std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Streams and plans

QCoro::Task<StreamResolution> ApiService::resolveStream(QString reference) {
    const QString ref = reference.trimmed();
    if (ref.contains(QStringLiteral("/dl?token="))) {
        StreamResolution direct;
        direct.streamUrl = absoluteStreamUrl(ref);
        co_return direct;
    }

    const std::optional<QString> token = co_await presentToken();
    Headers headers = _getHeaders();
    if (token)
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));

    // The stream endpoint.
    const HttpResponse r = co_await send("GET", QStringLiteral("/api/stream?url=") + encodeComponent(ref), headers,
                                         std::nullopt, m_requestTimeout);
    if (r.answered && (r.status == 200 || r.status == 403)) {
        try {
            const json::value answer = decodeBody(r.body, true);
            if (answer.is_object()) {
                const json::object& o = answer.get_object();
                if (r.status == 200) {
                    const std::optional<QString> url = optText(o, "stream_url");
                    if (url && !url->isEmpty()) {
                        StreamResolution result;
                        result.streamUrl = absoluteStreamUrl(*url);
                        result.dailyContent = truncatedInt(o, "daily_content");
                        result.dailyContentCount = truncatedInt(o, "daily_content_count");
                        result.remainingViews = truncatedInt(o, "remaining_views");
                        result.planType = optText(o, "plan_type");
                        co_return result;
                    }
                } else if (const json::value* error = o.if_contains("error");
                           error && error->is_string() && error->get_string() == "plan_limit_reached") {
                    StreamResolution limit;
                    limit.planLimitReached = true;
                    limit.message = optText(o, "message").value_or(
                        QStringLiteral("Has alcanzado el límite diario de visualizaciones de tu plan."));
                    limit.dailyContent = truncatedInt(o, "daily_content");
                    limit.dailyContentCount = truncatedInt(o, "daily_content_count");
                    limit.remainingViews = 0;
                    limit.planType = optText(o, "plan_type");
                    co_return limit;
                }
            }
        } catch (const std::exception&) {
            // Falls through to the Telegram link.
        }
    }

    // A Telegram private-channel message link: ask the service for a download token.
    const QRegularExpression link(QRegularExpression::escape(ApiConstants::telegramLinkHost()) +
                                  QStringLiteral(R"(/c/(-?\d+)/(\d+))"));
    const QRegularExpressionMatch match = link.match(ref);
    if (!match.hasMatch())
        co_return StreamResolution::failure();
    QString chat = match.captured(1);
    if (!chat.startsWith(QStringLiteral("-100")) && !chat.startsWith(u'-'))
        chat.prepend(QStringLiteral("-100"));
    json::object body;
    body["chat_id"] = toJsonString(chat);
    body["file_id"] = toJsonString(match.captured(2));
    Headers tokenHeaders{{"Content-Type", "application/json"}};
    tokenHeaders.append(headers);
    const HttpResponse t =
        co_await send("POST", QStringLiteral("/token"), tokenHeaders, bodyBytes(body), m_requestTimeout);
    if (!t.answered || t.status != 200)
        co_return StreamResolution::failure();
    try {
        const json::value answer = decodeBody(t.body, false);
        if (answer.is_object())
            if (const auto downloadToken = optText(answer.get_object(), "token")) {
                StreamResolution result;
                result.streamUrl = ApiConstants::baseUrl() + QStringLiteral("/dl?token=") + *downloadToken;
                co_return result;
            }
    } catch (const std::exception&) {
    }
    co_return StreamResolution::failure();
}

QCoro::Task<QList<json::object>> ApiService::getPlans() {
    const std::optional<json::value> answer =
        co_await fetchJson("GET", QStringLiteral("/api/plans"), std::nullopt, std::nullopt, Decoding::Plain);
    if (!answer || !answer->is_object())
        co_return builtInPlans();
    const json::value* plans = answer->get_object().if_contains("plans");
    if (!plans || !plans->is_array())
        co_return builtInPlans();
    QList<json::object> result;
    for (const json::value& plan : plans->get_array()) {
        if (!plan.is_object())
            co_return builtInPlans();
        result.append(plan.get_object());
    }
    co_return result;
}

}  // namespace kavro
