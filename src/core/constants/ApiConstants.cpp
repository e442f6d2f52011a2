/*
 * Builds the app's settings from layered sources and keeps the one process-wide copy that the
 * accessors read. loadSettings goes through config file, environment and command line in that
 * order, finds the matching row of the descriptor table and lets applyValue check and store the
 * text, so a later source overwrites an earlier one. Rejected values become error texts and
 * loading goes on. Nothing loaded reaches the accessors until a caller passes the settings to
 * setSettings; before that they give the built-in defaults.
 */
#include "ApiConstants.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace kavro {

namespace {

AppSettings& currentSettings() {
    static AppSettings settings;
    return settings;
}

// Accepts "http(s)://host[:port]" with an optional trailing slash; nothing else.
std::optional<QString> normaliseOrigin(const QString& raw) {
    QString value = raw.trimmed();
    while (value.endsWith(u'/'))
        value.chop(1);
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") ||
        url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    return value;
}

// Returns an error text, or an empty string when the value was taken.
QString applyValue(AppSettings& settings, const SettingDescriptor& d, const QString& raw,
                   const QString& source) {
    QString value = raw.trimmed();
    // An empty origin already fails in normaliseOrigin, so only plain values need the separate
    // empty test. On either error the field keeps what an earlier source gave it.
    if (d.isOrigin) {
        const auto origin = normaliseOrigin(value);
        // %3 quotes the rejected text except for a secret, where it stays empty. The
        // three-argument arg() fills all places in one pass, so a "%1" typed by the user is not
        // expanded.
        if (!origin)
            return QStringLiteral("%1: valor no válido para %2 (se espera http(s)://servidor[:puerto])%3")
                .arg(source, d.key, d.isSecret ? QString() : QStringLiteral(": \"%1\"").arg(raw.trimmed()));
        value = *origin;
    } else if (value.isEmpty()) {
        return QStringLiteral("%1: %2 no puede estar vacío").arg(source, d.key);
    }
    settings.*(d.field) = value;
    return {};
}

QString helpText() {
    QString text;
    QTextStream out(&text);
    out << "Uso: kavro [opciones]\n\n"
        << "Cliente de escritorio de KAVRO.\n\n"
        << "Opciones:\n"
        << QStringLiteral("  --help").leftJustified(36) << " muestra esta ayuda\n";
    for (const auto& d : settingDescriptors()) {
        // leftJustified pads but does not cut. The longest option, activation-web-address, takes
        // 32 characters with its indent, dashes and "=VALOR", so the column of 36 still leaves a
        // gap.
        const QString option = QStringLiteral("  --") + d.option + QStringLiteral("=VALOR");
        out << option.leftJustified(36) << ' ' << d.description << " (" << d.envVar << ", clave " << d.key << ")\n";
    }
    out << "\nFuentes, de menor a mayor prioridad: valores por defecto, " << defaultConfigFilePath()
        << ", variables de entorno KAVRO_*, opciones de la línea de órdenes.\n";
    return text;
}

}  // namespace

const std::vector<SettingDescriptor>& settingDescriptors() {
    // One row here makes a value settable from all three sources and lists it in the help. The
    // last two flags are isOrigin and isSecret.
    static const std::vector<SettingDescriptor> descriptors = {
        {"baseUrl", "KAVRO_BASE_URL", "base-url", "origen de la API REST", &AppSettings::baseUrl, true, false},
        {"apiKey", "KAVRO_API_KEY", "api-key", "clave de la API (cabecera X-API-Token)", &AppSettings::apiKey, false, true},
        {"botHandle", "KAVRO_BOT_HANDLE", "bot-handle", "usuario del bot de Telegram", &AppSettings::botHandle, false, false},
        {"botUrl", "KAVRO_BOT_URL", "bot-url", "enlace del bot de Telegram", &AppSettings::botUrl, false, false},
        {"activationWebAddress", "KAVRO_ACTIVATION_WEB_ADDRESS", "activation-web-address",
         "dirección web para confirmar un código de dispositivo", &AppSettings::activationWebAddress, false, false},
        {"qrImageServiceUrl", "KAVRO_QR_IMAGE_SERVICE_URL", "qr-image-service-url",
         "sin uso: el código QR se dibuja en este equipo", &AppSettings::qrImageServiceUrl, true, false},
        {"telegramLinkHost", "KAVRO_TELEGRAM_LINK_HOST", "telegram-link-host",
         "servidor de enlaces cortos de Telegram", &AppSettings::telegramLinkHost, false, false},
        {"pipChannelName", "KAVRO_PIP_CHANNEL_NAME", "pip-channel-name",
         "nombre del canal de imagen en imagen", &AppSettings::pipChannelName, false, false},
    };
    return descriptors;
}

QString defaultConfigFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path would tie the file to the working directory, so it is ignored like an empty
    // one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kavro/kavro.conf");
}

SettingsLoadResult loadSettings(const std::optional<QString>& configFilePath,
                                const QHash<QString, QString>& environment,
                                const QStringList& arguments) {
    SettingsLoadResult result;
    const auto& descriptors = settingDescriptors();
    auto byKey = [&](auto member, const QString& name) -> const SettingDescriptor* {
        for (const auto& d : descriptors)
            if (d.*member == name)
                return &d;
        return nullptr;
    };

    // 1. Config file: "key = value" lines, '#' comments. A missing file is not an error.
    if (configFilePath) {
        QFile file(*configFilePath);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                result.errors << QStringLiteral("%1: no se puede leer (%2)").arg(*configFilePath, file.errorString());
            } else {
                int lineNo = 0;
                while (!file.atEnd()) {
                    // Counted before blank and comment lines are skipped, so the number in a
                    // message is the one an editor shows.
                    ++lineNo;
                    const QString line = QString::fromUtf8(file.readLine()).trimmed();
                    if (line.isEmpty() || line.startsWith(u'#'))
                        continue;
                    const QString where = QStringLiteral("%1:%2").arg(*configFilePath).arg(lineNo);
                    const qsizetype eq = line.indexOf(u'=');
                    // -1 means no "=" and 0 an empty key; both are errors. Only the first "="
                    // splits the line, so "botUrl = x?a=b" gives the value "x?a=b", and a "#"
                    // after the value belongs to it.
                    if (eq <= 0) {
                        result.errors << QStringLiteral("%1: se esperaba «clave = valor»").arg(where);
                        continue;
                    }
                    const QString key = line.left(eq).trimmed();
                    const auto* d = byKey(&SettingDescriptor::key, key);
                    if (!d) {
                        result.errors << QStringLiteral("%1: clave desconocida «%2»").arg(where, key);
                        continue;
                    }
                    const QString error = applyValue(result.settings, *d, line.mid(eq + 1), where);
                    if (!error.isEmpty())
                        result.errors << error;
                }
            }
        }
    }

    // 2. Environment.
    for (const auto& d : descriptors) {
        // Goes by the table, so an unknown KAVRO_* variable is not reported, unlike an unknown key
        // or option. A variable that is set but empty is found and ends up as an error.
        const auto it = environment.constFind(d.envVar);
        if (it == environment.constEnd())
            continue;
        const QString error = applyValue(result.settings, d, *it, d.envVar);
        if (!error.isEmpty())
            result.errors << error;
    }

    // 3. Command line: --option=value or --option value. Unknown options are reported.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == u"--help" || arg == u"-h") {
            result.helpRequested = true;
            continue;
        }
        if (!arg.startsWith(QStringLiteral("--"))) {
            result.errors << QStringLiteral("argumento no reconocido «%1»").arg(arg);
            continue;
        }
        QString name = arg.mid(2);
        QString value;
        bool hasValue = false;
        // For "--base-url=x" name is "base-url=x" and eq is 8. The value is copied before name is
        // cut, as the cut would lose it. With "--bot-url=" hasValue is true and the value empty,
        // so applyValue rejects it and the next argument is not consumed.
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        const auto* d = byKey(&SettingDescriptor::option, name);
        if (!d) {
            // Qt's own options (-platform, --style…) are handled by QGuiApplication before us.
            result.errors << QStringLiteral("opción desconocida «--%1»").arg(name);
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                result.errors << QStringLiteral("--%1: falta el valor").arg(name);
                continue;
            }
            // Takes the next argument as it stands, even if it begins with "--"; ++i keeps the
            // loop from reading it again as an option.
            value = arguments.at(++i);
        }
        const QString error = applyValue(result.settings, *d, value, QStringLiteral("--") + name);
        if (!error.isEmpty())
            result.errors << error;
    }

    if (result.helpRequested)
        result.helpText = helpText();
    return result;
}

const AppSettings& ApiConstants::settings() { return currentSettings(); }

void ApiConstants::setSettings(const AppSettings& settings) { currentSettings() = settings; }

QString ApiConstants::resolveServiceUrl(const QString& url) {
    if (url.isEmpty())
        return {};
    if (url.startsWith(QStringLiteral("http://")) || url.startsWith(QStringLiteral("https://")))
        return url;
    // "/img/a.png" and "img/a.png" give the same address. This relies on baseUrl() having no
    // trailing slash, which normaliseOrigin sees to for loaded values.
    if (url.startsWith(u'/'))
        return baseUrl() + url;
    return baseUrl() + u'/' + url;
}

QString ApiConstants::profileHistoryEndpoint(const QString& profileId) {
    return QStringLiteral("/api/user/profiles/") + profileId + QStringLiteral("/history");
}

QString ApiConstants::profileWatchlistEndpoint(const QString& profileId) {
    return QStringLiteral("/api/user/profiles/") + profileId + QStringLiteral("/watchlist");
}

}  // namespace kavro
