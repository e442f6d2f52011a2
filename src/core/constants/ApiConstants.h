#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kavro {

// Every value the app is given from outside. Loaded once at start-up; later sources win:
// built-in defaults < config file < KAVRO_* environment < command line.
struct AppSettings {
    QString baseUrl = QStringLiteral("http://127.0.0.1:8787");
    QString apiKey = QStringLiteral("kvrdev-4c1f0a9e7b3d52e8a6f1c0b9d7e3a2f5c84");
    QString botHandle = QStringLiteral("@KavroBot");
    QString botUrl = QStringLiteral("https://t.me/KavroBot");
    QString activationWebAddress = QStringLiteral("http://127.0.0.1:8787/activar");
    QString qrImageServiceUrl = QStringLiteral("http://127.0.0.1:8787");
    QString telegramLinkHost = QStringLiteral("t.me");
    // The app's reverse-domain id + "/pip"; the window's PiP host answers under the same name.
    QString pipChannelName = QStringLiteral("com.kavro.desktop/pip");
};

// One settable value: its key in the config file, its environment variable and option.
struct SettingDescriptor {
    QString key;          // config file key, e.g. "baseUrl"
    QString envVar;       // e.g. "KAVRO_BASE_URL"
    QString option;       // e.g. "base-url"
    QString description;  // shown by --help
    QString AppSettings::*field;
    bool isOrigin;        // scheme + host (+ port), no path, no trailing slash
    bool isSecret;        // never echoed back in messages
};

const std::vector<SettingDescriptor>& settingDescriptors();

struct SettingsLoadResult {
    AppSettings settings;
    QStringList errors;  // human-readable, one per rejected source value
    bool helpRequested = false;
    QString helpText;
};

// Pure: reads the given sources only, so tests can feed any combination.
SettingsLoadResult loadSettings(const std::optional<QString>& configFilePath,
                                const QHash<QString, QString>& environment,
                                const QStringList& arguments);

// Default config file: $XDG_CONFIG_HOME/kavro/kavro.conf (or ~/.config/kavro/kavro.conf).
QString defaultConfigFilePath();

class ApiConstants {
public:
    static const AppSettings& settings();
    static void setSettings(const AppSettings& settings);

    static QString baseUrl() { return settings().baseUrl; }
    static QString apiKey() { return settings().apiKey; }
    static QString botHandle() { return settings().botHandle; }
    static QString botUrl() { return settings().botUrl; }
    static QString activationWebAddress() { return settings().activationWebAddress; }
    static QString qrImageServiceUrl() { return settings().qrImageServiceUrl; }
    static QString telegramLinkHost() { return settings().telegramLinkHost; }
    static QString pipChannelName() { return settings().pipChannelName; }

    // An address the service gave, made absolute: http(s) addresses stay as they are; others are
    // taken relative to baseUrl(), with or without a leading "/". Empty stays empty.
    static QString resolveServiceUrl(const QString& url);
    static QString resolveImageUrl(const QString& url) { return resolveServiceUrl(url); }
    static QString profileHistoryEndpoint(const QString& profileId);
    static QString profileWatchlistEndpoint(const QString& profileId);
};

}  // namespace kavro
