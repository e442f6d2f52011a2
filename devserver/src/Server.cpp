/*
 * Answers the HTTP API of a local demo service: catalog, sign-in, profiles, streams and a small
 * approval page. A request first passes the pre-routing handler, which delays it, checks the API
 * key and may answer with an injected fault; then a route handler reads its input, asks the
 * Catalog or the Store, and ends in reply(), serveFile() or serveClip(). Helpers refuse a request
 * by throwing HttpError, which the api wrapper in routes() turns into a JSON answer. The fault
 * settings are shared by the request threads and guarded by a mutex. bind() must come before
 * run(), because base URLs and the Host check use the bound port.
 */
#include "Server.h"

#include "JsonText.h"
#include "MediaGenerator.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>

#include <qrencode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

namespace json = boost::json;
using Req = httplib::Request;
using Res = httplib::Response;

namespace kavro::devserver {

namespace {

// Set in the pre-routing handler and read in the logger. Both run on the thread that serves the
// request, so a thread-local is enough and parallel requests don't overwrite each other's start
// time.
thread_local std::chrono::steady_clock::time_point t_requestStart;

// Builds the refusal but does not throw it; callers write "throw bad(...)". The throw must happen
// inside a handler wrapped by api in routes(), which is where HttpError is caught.
HttpError bad(int status, const std::string& message) { return {status, {{"error", message}}}; }

// Accepts plain digits only, so a sign, a space or an empty string gives nullopt and the callers
// answer 400.
std::optional<long long> parseInt(const std::string& s) {
    // Nine digits at most keeps the value at or below 999999999, so stoll cannot throw and later
    // products such as (page - 1) * limit stay well inside long long.
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(s);
}

// A missing parameter means false, but a present one must be exactly "true" or "false": "kids=1"
// and "kids=" are both refused with 400 rather than read as false.
bool flag(const Req& req, const char* name) {
    if (!req.has_param(name)) return false;
    const auto v = req.get_param_value(name);
    if (v == "true") return true;
    if (v == "false") return false;
    throw bad(400, std::string("El parámetro ") + name + " debe ser true o false");
}

// Checks in order: empty body (400), content type (415), then syntax and shape (400). An array or
// a bare value is refused too, so handlers can rely on having an object.
json::object readBody(const Req& req) {
    if (req.body.empty()) throw bad(400, "Falta el cuerpo JSON de la solicitud");
    // Compares only the start of the header, so "application/json; charset=utf-8" passes as well.
    if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0)
        throw bad(415, "El cuerpo debe enviarse como application/json");
    boost::system::error_code ec;
    auto v = json::parse(req.body, ec);
    if (ec || !v.is_object()) throw bad(400, "El cuerpo no es un objeto JSON válido");
    return std::move(v.as_object());
}

// Reads a field leniently: an integer comes back as its decimal text, so a client may send chat_id
// as 123 or "123". A missing key, null, or another type gives "", which the handlers treat as a
// missing field.
std::string text(const json::object& o, const char* key) {
    const auto* v = o.if_contains(key);
    if (!v || v->is_null()) return {};
    if (v->is_string()) return std::string(v->get_string());
    if (v->is_int64()) return std::to_string(v->get_int64());
    return {};
}

// The answer body with NaN and Infinity literals, as some of the service's nodes write them.
std::string withNonFinite(std::string body) {
    // The literals are not legal JSON, so they are spliced into the finished text right after the
    // first brace. In an array answer that brace belongs to the first object; a body without an
    // object is returned unchanged.
    const auto pos = body.find('{');
    if (pos == std::string::npos) return body;
    // An empty object must not get a trailing comma: "{}" becomes {"score": NaN, ...} while
    // {"a":1} needs ", " before its own first key.
    const bool empty = pos + 1 < body.size() && body[pos + 1] == '}';
    body.insert(pos + 1, std::string(R"("score": NaN, "trend": Infinity, "floor": -Infinity)") + (empty ? "" : ", "));
    return body;
}

// Collects the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how many leading characters matched. Different lengths return at once.
bool constantTimeEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Decides by path alone. The entries of the open list are prefixes, whereas the paths in the last
// line must match exactly: "/dev" and "/dev/approve" work without the key, but "/dev/faults" needs
// it. A new route needs the key unless it is added here.
bool needsApiKey(const std::string& path) {
    // Pictures and streams are fetched by the image loader and the player without the key;
    // the approval page is opened in a browser.
    static const char* const open[] = {"/dl", "/thumb", "/media/", "/v1/create-qr-code/", "/activar"};
    for (const char* p : open)
        if (path.rfind(p, 0) == 0) return false;
    return !(path == "/" || path == "/dev" || path == "/dev/approve" || path == "/favicon.ico");
}

// Both quote characters are replaced as well, because devPage() puts the results inside attribute
// values and not only between tags.
std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The extension is compared in lower case only. A name without a dot makes find_last_of return
// npos, and npos + 1 wraps to 0, so the whole name is taken as the extension and normally falls
// through to the default type.
std::string mimeOf(const std::string& file) {
    const auto ext = file.substr(file.find_last_of('.') + 1);
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    if (ext == "webp") return "image/webp";
    return "application/octet-stream";
}

// A resolved range, already clipped to the file. Length 0 is reserved as the mark for a range that
// cannot be satisfied, which serveClip() answers with 416.
struct ByteRange {
    long long start = 0;
    long long length = 0;
};

// One "bytes=" range; multi-range and malformed headers are served whole, as RFC 9110 allows.
// Returns std::nullopt for "serve everything", a range with length 0 for unsatisfiable.
std::optional<ByteRange> parseRange(const std::string& header, long long size) {
    static const std::regex re(R"(^bytes=(\d*)-(\d*)$)");
    std::smatch m;
    if (header.empty() || !std::regex_match(header, m, re)) return std::nullopt;
    const std::string a = m[1], b = m[2];
    if (a.empty() && b.empty()) return std::nullopt;
    // Eighteen digits always fit a long long. Longer numbers are treated as unsatisfiable before
    // stoll could throw out_of_range, which would end as a 500.
    if (a.size() > 18 || b.size() > 18) return ByteRange{0, 0};
    if (a.empty()) {  // suffix: the last n bytes
        const long long n = std::stoll(b);
        if (n == 0) return ByteRange{0, 0};
        // With a size of 1000, "bytes=-200" gives start 800 and length 200. Asking for more than
        // the file holds, such as "bytes=-5000", gives the whole file from 0.
        const long long len = std::min(n, size);
        return ByteRange{size - len, len};
    }
    const long long start = std::stoll(a);
    // The first byte past the end is already outside: for 1000 bytes, "bytes=1000-" is
    // unsatisfiable and "bytes=999-" yields one byte.
    if (start >= size) return ByteRange{0, 0};
    long long end = b.empty() ? size - 1 : std::stoll(b);
    // A reversed pair such as "bytes=500-400" is malformed rather than unsatisfiable, so it leads
    // to a full 200 answer and not to a 416. This test must stay ahead of the clipping below,
    // which would change the end the client sent.
    if (end < start) return std::nullopt;
    // Ends are inclusive and may lie beyond the file: with 1000 bytes, "bytes=900-2000" becomes
    // 900 to 999, so the length is 999 - 900 + 1 = 100.
    end = std::min(end, size - 1);
    return ByteRange{start, end - start + 1};
}

// Draws the code with whole-pixel modules, centred in the w by h picture. An empty result means
// that the data could not be encoded; the route turns that into a 400.
QByteArray qrPng(const std::string& data, int w, int h, QRgb fg, QRgb bg, int margin) {
    // Version 0 lets libqrencode pick the smallest symbol that holds the data. The library
    // allocates the symbol, so it has to be released with QRcode_free and not with delete.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeString(data.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!qr) return {};
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(bg);
    const int modules = qr->width;
    const int avail = std::min(w, h) - 2 * margin;
    // Rounding down keeps all modules the same size, and the rest goes to the border. For 200x200,
    // margin 10 and 25 modules: avail is 180, cell is 7, the code covers 175 pixels and starts at
    // (200 - 175) / 2 = 12. The lower limit of 1 keeps modules visible when the margin leaves too
    // little room.
    const int cell = std::max(1, avail / modules);
    const int ox = (w - cell * modules) / 2, oy = (h - cell * modules) / 2;
    QPainter p(&img);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (qr->data[y * modules + x] & 1) p.fillRect(ox + x * cell, oy + y * cell, cell, cell, QColor(fg));
    // The painter must be finished before the image is saved below, so that all drawing has
    // reached it.
    p.end();
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// Takes exactly six hex digits without "#". The alpha byte is forced to 0xFF, so "1a2b3c" becomes
// 0xFF1A2B3C, a fully opaque colour.
std::optional<QRgb> hexColour(const std::string& s) {
    static const std::regex re("^[0-9A-Fa-f]{6}$");
    if (!std::regex_match(s, re)) return std::nullopt;
    return 0xFF000000u | static_cast<QRgb>(std::stoul(s, nullptr, 16));
}

}  // namespace

// Builds a complete new set of faults from defaults, so a key that is left out goes back to its
// default instead of keeping its earlier value. The first invalid entry throws a 400, and as the
// caller stores the result only afterwards, a refused body leaves the active faults untouched.
Faults Faults::fromJson(const json::object& o) {
    Faults f;
    auto fail = [](const std::string& m) { return bad(400, m); };
    for (const auto& kv : o) {
        const std::string key(kv.key());
        if (key == "latency_ms") {
            if (!kv.value().is_int64() || kv.value().get_int64() < 0 || kv.value().get_int64() > 60000)
                throw fail("latency_ms debe ser un entero entre 0 y 60000");
            f.latencyMs = static_cast<int>(kv.value().get_int64());
        } else if (key == "status") {
            if (!kv.value().is_array()) throw fail("status debe ser una lista");
            for (const auto& r : kv.value().get_array()) {
                if (!r.is_object()) throw fail("cada regla de status debe ser un objeto");
                const auto& ro = r.get_object();
                StatusRule rule;
                rule.path = text(ro, "path");
                rule.method = text(ro, "method");
                const auto* st = ro.if_contains("status");
                // The order of these tests matters: the path must be known to be non-empty before
                // its first character is read, and the status must be known to exist and be an
                // integer before its value is compared.
                if (rule.path.empty() || rule.path[0] != '/' || !st || !st->is_int64() || st->get_int64() < 100 ||
                    st->get_int64() > 599)
                    throw fail("una regla de status necesita path (\"/...\") y status (100-599)");
                rule.status = static_cast<int>(st->get_int64());
                // An omitted body and an explicit null end up the same: the pre-routing handler
                // then sends its default "fault_injected" object.
                if (const auto* b = ro.if_contains("body")) rule.body = *b;
                f.status.push_back(std::move(rule));
            }
        } else if (key == "nan") {
            if (!kv.value().is_array()) throw fail("nan debe ser una lista de rutas");
            for (const auto& p : kv.value().get_array()) {
                if (!p.is_string()) throw fail("nan debe ser una lista de rutas");
                f.nan.emplace_back(p.get_string());
            }
        } else if (key == "drop_after_bytes") {
            if (!kv.value().is_int64() || kv.value().get_int64() < 0)
                throw fail("drop_after_bytes debe ser un entero no negativo");
            f.dropAfterBytes = kv.value().get_int64();
        } else {
            // Unknown keys are refused so that a misspelt setting shows up as an error instead of
            // silently doing nothing.
            throw fail("clave desconocida: " + key);
        }
    }
    return f;
}

// Uses the same keys that fromJson() accepts. An empty method (any method) and a null body
// (default answer) are left out instead of being written as empty values.
json::object Faults::toJson() const {
    json::array rules;
    for (const auto& r : status) {
        json::object o{{"path", r.path}, {"status", r.status}};
        if (!r.method.empty()) o["method"] = r.method;
        if (!r.body.is_null()) o["body"] = r.body;
        rules.push_back(std::move(o));
    }
    json::array nanPaths;
    for (const auto& p : nan) nanPaths.emplace_back(p);
    return {{"latency_ms", latencyMs}, {"status", rules}, {"nan", nanPaths}, {"drop_after_bytes", dropAfterBytes}};
}

namespace {
bool pathMatches(const std::string& pattern, const std::string& path) {
    if (!pattern.empty() && pattern.back() == '*') return path.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return pattern == path;
}
}  // namespace

// Configures httplib and registers the routes, but opens no socket; that is left to bind(). The
// handlers capture this, so the object must stay at its address for as long as it serves.
Server::Server(const Catalog& catalog, Store& store, ServerOptions options)
    : m_catalog(catalog), m_store(store), m_options(std::move(options)), m_devNonce(Store::randomToken(18)) {
    // Players keep connections open while they stream; leave room for many.
    m_http.new_task_queue = [] { return new httplib::ThreadPool(32); };
    m_http.set_keep_alive_timeout(3);  // also bounds how long a stop waits for idle connections
    // One request per connection amounts to switching keep-alive off.
    if (!m_options.keepAlive)
        m_http.set_keep_alive_max_count(1);
    // Limits request bodies to 1 MiB (1048576 bytes).
    m_http.set_payload_max_length(1 << 20);
    routes();
}

// Returns a copy taken under the lock, so a request works on one consistent set even if
// /dev/faults replaces it meanwhile.
Faults Server::faults() const {
    std::lock_guard g(m_faultsMutex);
    return m_faults;
}

std::string Server::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

int Server::bind(int port) {
    m_port = port == 0 ? m_http.bind_to_any_port("127.0.0.1") : (m_http.bind_to_port("127.0.0.1", port) ? port : -1);
    return m_port;
}

// Blocks the calling thread until stop() is called from another one. Needs a successful bind()
// first.
void Server::run() { m_http.listen_after_bind(); }

void Server::stop() { m_http.stop(); }

// Common exit for JSON answers, errors included. The "nan" fault is applied here, on the
// serialised text, so it reaches whatever goes through reply() for a matching path, but not
// pictures, clips or the HTML page.
void Server::reply(const Req& req, Res& res, int status, const json::value& body) const {
    res.status = status;
    std::string text = toJsonText(body);
    const auto f = faults();
    if (std::any_of(f.nan.begin(), f.nan.end(), [&](const std::string& p) { return pathMatches(p, req.path); }))
        text = withNonFinite(std::move(text));
    res.set_content(text, "application/json; charset=utf-8");
}

// Expects "Authorization: Bearer <token>" with exactly this spelling of the prefix. A missing
// header, another scheme and an unknown token all give the same 401, so a client cannot tell them
// apart. Handlers call it before they read the body, so a 401 wins over a 400.
Session Server::requireSession(const Req& req) const {
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (auth.rfind(prefix, 0) == 0) {
        if (auto s = m_store.sessionForToken(auth.substr(prefix.size()))) return *s;
    }
    throw HttpError{401, {{"authenticated", false}, {"error", "Sesión no válida o expirada"}}};
}

// A session can outlive its user record; that case is answered exactly like an invalid session.
User Server::requireUser(const Session& s) const {
    if (auto u = m_store.user(s.userId)) return *u;
    throw HttpError{401, {{"authenticated", false}, {"error", "Sesión no válida o expirada"}}};
}

bool Server::hostIsLocal(const Req& req) const {
    const std::string host = req.get_header_value("Host");
    const std::string port = ":" + std::to_string(m_port);
    return host == "127.0.0.1" + port || host == "localhost" + port;
}

// Appends the relative path as given, so callers have to restrict it: the /media route admits one
// known folder and a file name without slashes, and /thumb builds the name from a catalog entry.
// The file is read into memory whole, which suits pictures; clips go through serveClip().
void Server::serveFile(Res& res, const std::string& relative) const {
    std::ifstream in(m_options.mediaDir + "/" + relative, std::ios::binary);
    if (!in) throw bad(404, "Imagen no encontrada");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.status = 200;
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_content(std::move(data), mimeOf(relative).c_str());
}

void Server::serveClip(const Req& req, Res& res, const std::string& clipKey) const {
    const auto it = clips().find(clipKey);
    if (it == clips().end()) throw bad(404, "Contenido no disponible");
    const std::string file = m_options.mediaDir + "/" + it->second.file;
    // Shared ownership, because the content provider below runs after this function has returned
    // and still reads from the stream.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*in) throw bad(404, "Contenido no disponible");
    in->seekg(0, std::ios::end);
    const long long size = in->tellg();
    res.set_header("Accept-Ranges", "bytes");
    const auto range = parseRange(req.get_header_value("Range"), size);
    if (range && range->length == 0) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    const long long start = range ? range->start : 0;
    const long long length = range ? range->length : size;
    res.status = range ? 206 : 200;
    if (range)
        res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(start + length - 1) +
                                            "/" + std::to_string(size));
    // Read once per response, so a change of the faults does not affect a stream that is already
    // running.
    const long long dropAfter = faults().dropAfterBytes;
    auto sent = std::make_shared<long long>(0);
    // Sends the clip in pieces of at most 64 KiB instead of loading it. The offset passed in
    // counts from the start of this response, not of the file, so the range start is added when
    // seeking. That holds because the pre-routing handler clears the ranges httplib parsed;
    // otherwise the range would be applied twice.
    res.set_content_provider(
        static_cast<size_t>(length), it->second.mimeType.c_str(),
        [in, start, dropAfter, sent](size_t offset, size_t len, httplib::DataSink& sink) {
            long long chunk = std::min<long long>(static_cast<long long>(len), 64 * 1024);
            if (dropAfter > 0) {
                if (*sent >= dropAfter) return false;  // the fault: the connection just ends
                // Cuts the last piece so that the drop happens at the exact byte. With a limit of
                // 100000 the pieces are 65536 and 34464 bytes, and the next call returns false.
                // The limit counts per response; 0 switches it off.
                chunk = std::min(chunk, dropAfter - *sent);
            }
            std::string buf(static_cast<size_t>(chunk), '\0');
            // A read that ran into the end of the file leaves the fail bit set, and seekg does
            // nothing on a failed stream, so the state is reset first.
            in->clear();
            in->seekg(start + static_cast<long long>(offset));
            in->read(buf.data(), chunk);
            const auto got = in->gcount();
            if (got <= 0) return false;
            *sent += got;
            return sink.write(buf.data(), static_cast<size_t>(got));
        });
}

// Builds one table row with its own form for each pending sign-in. The user values "regular",
// "limited" and "vip" and the kind, id and nonce fields are read back by POST /dev/approve, so
// both places must change together.
std::string Server::devPage() const {
    std::string rows;
    for (const auto& p : m_store.pending()) {
        // The time left is clamped at 0 for an entry that has just run out. 125 seconds are shown
        // as "2 min 5 s".
        const long long left = std::max<long long>(0, (p.expiresAt - Store::nowMs()) / 1000);
        rows += "<tr><td>" + std::string(p.kind == "qr" ? "Código QR" : "Código de dispositivo") + "</td><td><code>" +
                htmlEscape(p.kind == "qr" ? p.id.substr(0, 8) + "…" : p.id) + "</code></td><td>" +
                std::to_string(p.polls) + "</td><td>" + std::to_string(left / 60) + " min " +
                std::to_string(left % 60) + " s</td><td><form method=post action=/dev/approve>"
                "<input type=hidden name=kind value=\"" + htmlEscape(p.kind) + "\">"
                "<input type=hidden name=id value=\"" + htmlEscape(p.id) + "\">"
                "<input type=hidden name=nonce value=\"" + m_devNonce + "\">"
                "<select name=user><option value=regular>Lucía (PRO)</option>"
                "<option value=limited>Mateo (3 vistas al día)</option>"
                "<option value=vip>Valentina (VIP)</option></select> "
                "<button>Aprobar</button></form></td></tr>";
    }
    if (rows.empty()) rows = "<tr><td colspan=5>No hay inicios de sesión pendientes.</td></tr>";
    return "<!doctype html><html lang=es><head><meta charset=utf-8><meta http-equiv=refresh content=3>"
           "<title>KAVRO · servicio de demostración</title><style>"
           "body{font-family:Inter,sans-serif;background:#111;color:#eee;margin:40px}"
           "table{border-collapse:collapse}td,th{padding:8px 14px;border-bottom:1px solid #333;text-align:left}"
           "button{background:#fff;border:0;border-radius:8px;padding:6px 14px;font-weight:600;cursor:pointer}"
           "</style></head><body><h1>Inicios de sesión pendientes</h1>"
           "<p>Aprueba un código QR o un código de dispositivo para iniciar sesión en la app.</p>"
           "<table><tr><th>Tipo</th><th>Código</th><th>Consultas</th><th>Caduca en</th><th></th></tr>" +
           rows + "</table></body></html>";
}

// Registers the hooks and routes. The local lambdas are captured by value, since the handlers run
// long after this function has returned. Route patterns must match the whole path, so
// "/api/detail/x/seasons" does not fall into the plain detail route.
void Server::routes() {
    m_http.set_pre_routing_handler([this](const Req& req, Res& res) {
        t_requestStart = std::chrono::steady_clock::now();
        // Byte ranges are honoured by /dl alone, which reads the header itself.
        const_cast<Req&>(req).ranges.clear();
        const auto f = faults();
        // The configured latency applies everywhere, the injected one not under /dev, so the page
        // and the fault controls stay quick while a fault is active. The sleep comes after the
        // start time is taken and therefore shows up in the logged duration.
        const int delay = m_options.latencyMs + (req.path.rfind("/dev", 0) == 0 ? 0 : f.latencyMs);
        if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // The key is checked before the fault rules: a request without a valid key gets this 401
        // even when a rule for its path asks for another status.
        if (needsApiKey(req.path) &&
            !constantTimeEquals(req.get_header_value("X-API-Token"), m_options.apiKey)) {
            reply(req, res, 401, json::object{{"error", "Falta la cabecera X-API-Token o no es válida"}});
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.path.rfind("/dev", 0) != 0) {
            // The first matching rule wins, so a specific path has to be listed before a wildcard
            // that covers it. Paths under /dev are exempt; otherwise a rule for "*" would also
            // block the request that removes it.
            for (const auto& rule : f.status) {
                if (!pathMatches(rule.path, req.path) || (!rule.method.empty() && rule.method != req.method)) continue;
                reply(req, res, rule.status,
                      rule.body.is_null() ? json::value(json::object{{"error", "fault_injected"}}) : rule.body);
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Gives a JSON body to errors that httplib raises itself, such as an unknown route. Answers
    // that already have a body are kept as they are.
    m_http.set_error_handler([this](const Req& req, Res& res) {
        if (res.body.empty() && !res.content_length_ && res.status != 416)
            reply(req, res, res.status, json::object{{"error", res.status == 404 ? "Ruta no encontrada" : "Error"}});
    });
    m_http.set_logger([this](const Req& req, const Res& res) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              t_requestStart)
                            .count();
        // The path only, as queries may carry tokens; a decoded path can hold a stream link too.
        static const std::regex tokenValue("(token=)[^&/?#\\s]*");
        // Keeps the name and hides the value up to the next separator: "token=abc&x=1" is logged
        // as "token=…&x=1". The same replacement is applied to header values below, because a
        // Referer may hold a stream link.
        const std::string path = std::regex_replace(req.path, tokenValue, "$1…");
        std::string line = req.method + " " + path + " " + std::to_string(res.status) + " " + std::to_string(ms) + " ms\n";
        if (m_options.logHeaders) {
            // Credentials stay out of the log whatever the option says.
            static const std::vector<std::string> secret = {"authorization", "x-api-token", "cookie", "proxy-authorization"};
            for (const auto& [name, value] : req.headers) {
                std::string lower = name;
                std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                // Header names are compared in lower case, as HTTP ignores their case. The remote_
                // and local_ entries are connection details that httplib adds to the headers, not
                // something the client sent.
                if (std::find(secret.begin(), secret.end(), lower) != secret.end() || lower.rfind("remote_", 0) == 0 ||
                    lower.rfind("local_", 0) == 0)
                    continue;
                line += "  " + name + ": " + std::regex_replace(value, tokenValue, "$1…") + "\n";
            }
        }
        // The whole entry goes out in one call, so entries of parallel requests do not mix line by
        // line.
        std::fputs(line.c_str(), stderr);
    });

    // Wraps a handler: service refusals become their JSON answer, anything else a 500.
    auto api = [this](auto fn) {
        return [this, fn](const Req& req, Res& res) {
            try {
                fn(req, res);
            } catch (const HttpError& e) {
                // The handler may have set this header before it failed, and it would be wrong on
                // an error body.
                res.headers.erase("Content-Range");
                reply(req, res, e.status, e.body);
            } catch (const std::exception& e) {
                // The details go to stderr only; the client gets a general message.
                std::fprintf(stderr, "error in %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
                reply(req, res, 500, json::object{{"error", "Error interno del servidor"}});
            }
        };
    };
    // Renders a slice of a list. Comparing i - from with count, instead of i with from + count,
    // avoids an overflow with the default count of SIZE_MAX. A start beyond the end gives an empty
    // array, so a page past the last one is an empty 200 and not an error.
    auto titles = [this](const std::vector<const Title*>& list, size_t from = 0, size_t count = SIZE_MAX) {
        json::array out;
        for (size_t i = from; i < list.size() && i - from < count; ++i) out.push_back(m_catalog.wire(*list[i], baseUrl()));
        return out;
    };

    // Catalog.
    m_http.Get("/api/contents", api([this, titles](const Req& req, Res& res) {
        const auto kind = Catalog::parseKind(req.get_param_value("type"));
        if (!kind) throw bad(400, "El parámetro type debe ser movie, series o anime");
        const auto limit = req.has_param("limit") ? parseInt(req.get_param_value("limit")) : 20;
        if (!limit || *limit < 1 || *limit > 100) throw bad(400, "El parámetro limit debe estar entre 1 y 100");
        const auto page = req.has_param("page") ? parseInt(req.get_param_value("page")) : 1;
        if (!page || *page < 1) throw bad(400, "El parámetro page debe ser un entero positivo");
        const auto list = m_catalog.list(*kind, req.get_param_value("genre"), flag(req, "kids"));
        const auto total = static_cast<long long>(list.size());
        json::object o;
        // Pages start at 1. With 45 entries and a limit of 20, page 3 starts at index 40 and holds
        // 5 items.
        o["items"] = titles(list, static_cast<size_t>((*page - 1) * *limit), static_cast<size_t>(*limit));
        o["page"] = *page;
        o["limit"] = *limit;
        o["total"] = total;
        // Division rounded up: 45 entries at 20 per page give (45 + 19) / 20 = 3 pages, and an
        // empty list gives 0.
        o["total_pages"] = (total + *limit - 1) / *limit;
        reply(req, res, 200, o);
    }));
    m_http.Get("/api/hero", api([this, titles](const Req& req, Res& res) {
        reply(req, res, 200, titles(m_catalog.hero(flag(req, "kids"))));
    }));
    m_http.Get("/api/top10", api([this, titles](const Req& req, Res& res) {
        reply(req, res, 200, titles(m_catalog.top10(flag(req, "kids"))));
    }));
    m_http.Get("/api/search", api([this, titles](const Req& req, Res& res) {
        const std::string q = req.get_param_value("q");
        // Only the test uses the trimmed text, to refuse a query of blanks; the search receives q
        // as it was sent.
        if (QString::fromStdString(q).trimmed().isEmpty()) throw bad(400, "El parámetro q es obligatorio");
        std::optional<Kind> kind;
        // An empty "type=" counts as no filter here, whereas /api/contents requires a valid type.
        if (req.has_param("type") && !req.get_param_value("type").empty()) {
            kind = Catalog::parseKind(req.get_param_value("type"));
            if (!kind) throw bad(400, "El parámetro type debe ser movie, series o anime");
        }
        const auto page = req.has_param("page") ? parseInt(req.get_param_value("page")) : 1;
        if (!page || *page < 1) throw bad(400, "El parámetro page debe ser un entero positivo");
        const auto list = m_catalog.search(q, kind, flag(req, "kids"));
        constexpr long long kPage = 20;
        json::object o;
        o["results"] = titles(list, static_cast<size_t>((*page - 1) * kPage), kPage);
        o["page"] = *page;
        o["total"] = static_cast<long long>(list.size());
        reply(req, res, 200, o);
    }));
    m_http.Get("/api/genres", api([this](const Req& req, Res& res) {
        json::array g;
        for (const auto& x : m_catalog.genres()) g.emplace_back(x);
        reply(req, res, 200, json::object{{"genres", g}});
    }));
    m_http.Get(R"(/api/detail/([^/]+))", api([this](const Req& req, Res& res) {
        const Title* t = m_catalog.find(req.matches[1]);
        if (!t) throw bad(404, "Contenido no encontrado");
        auto o = m_catalog.wire(*t, baseUrl());
        // Films have no seasons, so the field is absent for them rather than 0.
        if (t->kind != Kind::Movie) o["seasons_total"] = static_cast<long long>(m_catalog.seasonsOf(*t).size());
        reply(req, res, 200, o);
    }));
    m_http.Get(R"(/api/detail/([^/]+)/seasons)", api([this](const Req& req, Res& res) {
        const Title* t = m_catalog.find(req.matches[1]);
        if (!t) throw bad(404, "Contenido no encontrado");
        json::array seasons;
        for (const Title* s : m_catalog.seasonsOf(*t)) {
            json::array partes;
            for (const auto& p : s->partes) partes.emplace_back(p);
            // An entry without a season number is shown as season 1, giving "T1" and "Temporada
            // 1".
            const std::string n = std::to_string(s->seasonNumber > 0 ? s->seasonNumber : 1);
            seasons.push_back(json::object{{"id", s->id},
                                           {"season", "T" + n},
                                           {"title", "Temporada " + n},
                                           {"episodesTotal", static_cast<long long>(s->partes.size())},
                                           {"partes", partes},
                                           {"is_current", s == t}});
        }
        reply(req, res, 200, json::object{{"seasons", seasons}});
    }));
    m_http.Get(R"(/api/detail/([^/]+)/episodes)", api([this](const Req& req, Res& res) {
        const Title* t = m_catalog.find(req.matches[1]);
        if (!t) throw bad(404, "Contenido no encontrado");
        reply(req, res, 200, json::object{{"episodes", m_catalog.episodes(*t, baseUrl())}});
    }));
    m_http.Get("/thumb", api([this](const Req& req, Res& res) {
        const QByteArray encoded = QByteArray::fromStdString(req.get_param_value("url"));
        // Without the abort flag Qt would skip invalid characters and decode the rest, and a
        // damaged value would end as a puzzling 404 instead of a 400.
        auto decoded = QByteArray::fromBase64Encoding(
            encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (encoded.isEmpty() || !decoded) throw bad(400, "El parámetro url debe ir en Base64 URL");
        // The decoded text is only used as a lookup key; the file name comes from the catalog
        // entry found, so only pictures of listed parts can be requested.
        const PartRef* p = m_catalog.findRef(decoded.decoded.toStdString());
        if (!p) throw bad(404, "Miniatura no encontrada");
        serveFile(res, "thumbs/" + Catalog::thumbKey(p->ref) + ".jpg");
    }));
    // The pattern allows one of three folders and a name with a single dot and no slash, which
    // keeps the path inside the media folder.
    m_http.Get(R"(/media/(posters|banners|avatars)/([A-Za-z0-9_-]+\.(jpg|png|webp)))",
               api([this](const Req& req, Res& res) {
                   serveFile(res, std::string(req.matches[1]) + "/" + std::string(req.matches[2]));
               }));
    m_http.Get("/v1/create-qr-code/", api([](const Req& req, Res& res) {
        static const std::regex sizeRe(R"(^(\d{2,4})x(\d{2,4})$)");
        std::smatch m;
        const std::string size = req.has_param("size") ? req.get_param_value("size") : "200x200";
        if (!std::regex_match(size, m, sizeRe)) throw bad(400, "size debe tener la forma 200x200");
        // The pattern admits two to four digits, so stoi cannot fail; the range test that follows
        // narrows this to 10..1000 pixels per side.
        const int w = std::stoi(m[1]), h = std::stoi(m[2]);
        const std::string data = req.get_param_value("data");
        if (w < 10 || h < 10 || w > 1000 || h > 1000 || data.empty() || data.size() > 900)
            throw bad(400, "Parámetros del código QR no válidos");
        const auto fg = hexColour(req.has_param("color") ? req.get_param_value("color") : "000000");
        const auto bg = hexColour(req.has_param("bgcolor") ? req.get_param_value("bgcolor") : "FFFFFF");
        const auto margin = req.has_param("margin") ? parseInt(req.get_param_value("margin")) : 0;
        // parseInt() already refuses negative margins, so only the upper limit needs a test.
        if (!fg || !bg || !margin || *margin > 50) throw bad(400, "Parámetros del código QR no válidos");
        const QByteArray png = qrPng(data, w, h, *fg, *bg, static_cast<int>(*margin));
        if (png.isEmpty()) throw bad(400, "Datos demasiado largos para un código QR");
        res.status = 200;
        res.set_content(png.toStdString(), "image/png");
    }));
    m_http.Get("/api/plans", api([this](const Req& req, Res& res) {
        // The plans are literals written here; nothing is read from the store, so the texts must
        // be kept in step with the real allowances by hand.
        auto plan = [](const char* name, const char* price, const char* currency, const char* period, bool rec,
                       std::initializer_list<const char*> features) {
            json::array f;
            for (const char* x : features) f.emplace_back(x);
            return json::object{{"name", name},         {"price", price},   {"currency", currency},
                                {"period", period},     {"recommended", rec}, {"features", f}};
        };
        json::array plans{
            plan("Default", "Gratis", "", "", false,
                 {"3 contenidos diarios", "1 solicitud diaria", "Calidad hasta 720p", "1 Token activo"}),
            plan("Pro", "1.00", "$", "/mes", false,
                 {"15 contenidos diarios", "1 solicitud diaria", "Calidad hasta 1080p", "1 Token activo"}),
            plan("Plus", "2.25", "$", "/mes", true,
                 {"50 contenidos diarios", "3 solicitudes diarias", "Reenvío permitido", "2 Tokens activos"}),
            plan("Ultra", "3.99", "$", "/mes", false,
                 {"Contenido ilimitado", "5 solicitudes diarias", "Reenvío permitido", "3 Tokens activos"}),
        };
        reply(req, res, 200, json::object{{"plans", plans}});
    }));

    // Account and devices.
    m_http.Post("/api/auth/token", api([this](const Req& req, Res& res) {
        // The token comes in the body instead of the Authorization header, and blanks around it
        // are dropped, which helps with pasted text. The 401 body carries "authenticated": false
        // like the one of requireSession().
        const auto body = readBody(req);
        const std::string token = QString::fromStdString(text(body, "token")).trimmed().toStdString();
        const auto s = m_store.sessionForToken(token);
        if (!s) throw HttpError{401, {{"authenticated", false}, {"error", "Token inválido o revocado"}}};
        reply(req, res, 200, json::object{{"authenticated", true}, {"user", m_store.userJson(requireUser(*s), baseUrl())}});
    }));
    m_http.Get("/api/auth/check", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        reply(req, res, 200, json::object{{"authenticated", true}, {"user", m_store.userJson(requireUser(s), baseUrl())}});
    }));
    m_http.Post("/api/auth/qr/generate", api([this](const Req& req, Res& res) {
        reply(req, res, 200, m_store.createQrSession(m_options.botUrl));
    }));
    m_http.Get("/api/auth/qr/check", api([this](const Req& req, Res& res) {
        const std::string id = req.get_param_value("session_id");
        if (id.empty()) throw bad(400, "Falta session_id");
        reply(req, res, 200, m_store.checkQrSession(id, baseUrl()));
    }));
    m_http.Post("/api/auth/activate/code", api([this](const Req& req, Res& res) {
        reply(req, res, 200, m_store.createDeviceCode());
    }));
    m_http.Get("/api/auth/activate/check", api([this](const Req& req, Res& res) {
        const std::string code = req.get_param_value("code");
        if (code.empty()) throw bad(400, "Falta code");
        reply(req, res, 200, m_store.checkDeviceCode(code, baseUrl()));
    }));
    // Called by a device that is already signed in, to let in the one that shows the code; hence a
    // session is required here but not for creating or checking a code.
    m_http.Post("/api/auth/activate/confirm", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        const auto body = readBody(req);
        // Trimmed and put in upper case, so " ab12 " is looked up as "AB12".
        const std::string code = QString::fromStdString(text(body, "code")).trimmed().toUpper().toStdString();
        if (code.empty()) throw HttpError{400, {{"success", false}, {"error", "Falta el código"}}};
        // simplified() also collapses inner runs of white space, and the length is cut before
        // storing. An empty name or type gets a default below, while /api/auth/devices/current
        // refuses it.
        const std::string name = QString::fromStdString(text(body, "device_name")).simplified().left(60).toStdString();
        std::string type = QString::fromStdString(text(body, "device_type")).trimmed().toLower().left(20).toStdString();
        reply(req, res, 200,
              m_store.confirmDeviceCode(s, code, name.empty() ? "Dispositivo KAVRO" : name, type.empty() ? "other" : type));
    }));
    m_http.Get("/api/auth/devices", api([this](const Req& req, Res& res) {
        reply(req, res, 200, json::object{{"devices", m_store.devices(requireSession(req))}});
    }));
    m_http.Post("/api/auth/devices/revoke", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        const auto body = readBody(req);
        reply(req, res, 200, m_store.revokeDevice(s, text(body, "device_id")));
    }));
    m_http.Post("/api/auth/devices/current", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        const auto body = readBody(req);
        const std::string name = QString::fromStdString(text(body, "device_name")).simplified().left(60).toStdString();
        const std::string type = QString::fromStdString(text(body, "device_type")).trimmed().toLower().left(20).toStdString();
        if (name.empty() || type.empty()) throw bad(400, "Faltan device_name o device_type");
        m_store.updateDevice(s, name, type);
        reply(req, res, 200, json::object{{"success", true}});
    }));

    // Profiles, history and watch lists.
    m_http.Get("/api/user/profiles", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        reply(req, res, 200, json::object{{"profiles", m_store.profiles(s.userId)}});
    }));
    m_http.Post("/api/user/profiles", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        reply(req, res, 200,
              json::object{{"success", true}, {"profile", m_store.createProfile(s.userId, readBody(req))}});
    }));
    m_http.Put(R"(/api/user/profiles/([^/]+))", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        reply(req, res, 200,
              json::object{{"success", true}, {"profile", m_store.updateProfile(s.userId, req.matches[1], readBody(req))}});
    }));
    m_http.Delete(R"(/api/user/profiles/([^/]+))", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        m_store.deleteProfile(s.userId, req.matches[1]);
        reply(req, res, 200, json::object{{"deleted", true}, {"id", std::string(req.matches[1])}});
    }));
    // Takes the profile id from the first capture group and checks it against the session's user.
    // The history and watch list calls of the store receive only the profile id, so these handlers
    // must go through here first. requireProfile()'s result is not looked at; the check counts on
    // it throwing.
    auto profileOf = [this](const Req& req) {
        const auto s = requireSession(req);
        const std::string id = req.matches[1];
        m_store.requireProfile(s.userId, id);
        return id;
    };
    m_http.Get(R"(/api/user/profiles/([^/]+)/history)", api([this, profileOf](const Req& req, Res& res) {
        reply(req, res, 200, json::object{{"history", m_store.history(profileOf(req))}});
    }));
    m_http.Post(R"(/api/user/profiles/([^/]+)/history)", api([this, profileOf](const Req& req, Res& res) {
        // Runs before the body is read, so a missing session is reported ahead of a malformed
        // body.
        const auto id = profileOf(req);
        m_store.saveHistory(id, readBody(req));
        reply(req, res, 200, json::object{{"success", true}});
    }));
    m_http.Delete(R"(/api/user/profiles/([^/]+)/history)", api([this, profileOf](const Req& req, Res& res) {
        m_store.clearHistory(profileOf(req));
        reply(req, res, 200, json::object{{"success", true}});
    }));
    // The last group is (.+) and not [^/]+, so an item id may itself contain slashes.
    m_http.Delete(R"(/api/user/profiles/([^/]+)/history/(.+))", api([this, profileOf](const Req& req, Res& res) {
        if (!m_store.removeHistory(profileOf(req), req.matches[2])) throw bad(404, "No está en el historial");
        reply(req, res, 200, json::object{{"success", true}});
    }));
    m_http.Get(R"(/api/user/profiles/([^/]+)/watchlist)", api([this, profileOf](const Req& req, Res& res) {
        reply(req, res, 200, json::object{{"watchlist", m_store.watchlist(profileOf(req))}});
    }));
    m_http.Post(R"(/api/user/profiles/([^/]+)/watchlist)", api([this, profileOf](const Req& req, Res& res) {
        const auto id = profileOf(req);
        m_store.addWatchlist(id, readBody(req));
        reply(req, res, 200, json::object{{"success", true}});
    }));
    m_http.Delete(R"(/api/user/profiles/([^/]+)/watchlist/(.+))", api([this, profileOf](const Req& req, Res& res) {
        if (!m_store.removeWatchlist(profileOf(req), req.matches[2])) throw bad(404, "No está en tu lista");
        reply(req, res, 200, json::object{{"success", true}});
    }));

    // Streams.
    m_http.Get("/api/stream", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        const auto u = requireUser(s);
        // Trimmed so that a link copied with blanks around it still matches the catalog's
        // spelling.
        const std::string ref = QString::fromStdString(req.get_param_value("url")).trimmed().toStdString();
        if (ref.empty()) throw bad(400, "Falta el parámetro url");
        m_store.checkAllowance(u);
        const PartRef* p = m_catalog.findRef(ref);
        // Private-channel parts are answered with the same 404 as unknown ones; those are opened
        // through POST /token.
        if (!p || p->telegram) throw bad(404, "No se pudo resolver el enlace de este contenido");
        // Counted only once the part has been found, so a 404 does not use up one of the user's
        // views.
        const auto views = m_store.consumeView(u);
        const std::string token = m_store.issueStreamToken(u.id, p->ref, p->clip);
        // With an allowance of 3 and 1 used, 2 remain; the result never goes below 0. VIP users
        // get a fixed large number instead.
        const long long left = u.vip ? 999999 : std::max<long long>(0, views.allowance - views.used);
        reply(req, res, 200,
              json::object{{"stream_url", "/dl?token=" + token},
                           {"daily_content", views.allowance},
                           {"daily_content_count", views.used},
                           {"remaining_views", left},
                           {"plan_type", QString::fromStdString(u.planType).toUpper().toStdString()}});
    }));
    m_http.Post("/token", api([this](const Req& req, Res& res) {
        const auto s = requireSession(req);
        const auto u = requireUser(s);
        const auto body = readBody(req);
        const std::string chat = text(body, "chat_id"), message = text(body, "file_id");
        if (chat.empty() || message.empty()) throw bad(400, "Faltan chat_id o file_id");
        m_store.checkAllowance(u);
        // Looks the part up by chat and message number. As in /api/stream, the lookup comes before
        // consumeView(), so an unknown message costs nothing.
        const PartRef* p = m_catalog.findTelegram(chat, message);
        if (!p) throw bad(404, "Mensaje no encontrado en el canal");
        m_store.consumeView(u);
        reply(req, res, 200, json::object{{"token", m_store.issueStreamToken(u.id, p->ref, p->clip)}, {"expires_in", 21600}});
    }));
    // The token in the query takes the place of both the API key and the session, since players
    // send neither. It is looked up again on each request, including each range request made while
    // seeking.
    m_http.Get("/dl", api([this](const Req& req, Res& res) {
        const auto clip = m_store.clipForStreamToken(req.get_param_value("token"));
        if (!clip) throw bad(403, "El enlace de streaming ha expirado o no es válido");
        serveClip(req, res, *clip);
    }));

    // Local development pages.
    m_http.Get("/", api([this](const Req& req, Res& res) {
        reply(req, res, 200, json::object{{"service", "kavro-devserver"}, {"approve", baseUrl() + "/dev"}});
    }));
    m_http.Get("/activar", [](const Req&, Res& res) { res.set_redirect("/dev"); });
    m_http.Get("/dev", api([this](const Req& req, Res& res) {
        if (!hostIsLocal(req)) throw bad(403, "Solo desde este equipo");
        res.status = 200;
        // The page holds the nonce and running countdowns, so a stored copy could submit an
        // outdated form.
        res.set_header("Cache-Control", "no-store");
        res.set_content(devPage(), "text/html; charset=utf-8");
    }));
    m_http.Post("/dev/approve", api([this](const Req& req, Res& res) {
        // The nonce proves that the form came from a page this server instance produced: it is
        // drawn in the constructor, so a form left open across a restart is refused and has to be
        // reloaded.
        if (!hostIsLocal(req) || !constantTimeEquals(req.get_param_value("nonce"), m_devNonce))
            throw bad(403, "Formulario caducado: recarga la página");
        const std::string who = req.get_param_value("user");
        // Any value other than "vip" or "limited", including a missing one, selects the regular
        // user.
        const DemoUser as = who == "vip" ? DemoUser::Vip : who == "limited" ? DemoUser::Limited : DemoUser::Regular;
        const std::string kind = req.get_param_value("kind");
        if (kind != "qr" && kind != "code") throw bad(400, "Tipo desconocido");
        m_store.approve(kind, req.get_param_value("id"), as);
        // Status 303 makes the browser fetch /dev with GET, so reloading the page afterwards does
        // not submit the approval again.
        res.set_redirect("/dev", 303);
    }));
    m_http.Get("/dev/faults", api([this](const Req& req, Res& res) { reply(req, res, 200, faults().toJson()); }));
    m_http.Post("/dev/faults", api([this](const Req& req, Res& res) {
        // Parsing happens before the lock is taken: an invalid body throws without touching the
        // active faults, and other requests wait only for the assignment.
        auto f = Faults::fromJson(readBody(req));
        {
            std::lock_guard g(m_faultsMutex);
            m_faults = f;
        }
        reply(req, res, 200, f.toJson());
    }));
    m_http.Delete("/dev/faults", api([this](const Req& req, Res& res) {
        {
            std::lock_guard g(m_faultsMutex);
            m_faults = {};
        }
        reply(req, res, 200, m_faults.toJson());
    }));
}

}  // namespace kavro::devserver
