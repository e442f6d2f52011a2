#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>

namespace kavro {

// Serialises async critical sections on one key (single thread, so no locking primitive).
class AsyncKeyLock : public QObject {
    Q_OBJECT
public:
    QCoro::Task<void> acquire(const QString& key);
    void release(const QString& key);

Q_SIGNALS:
    void released(const QString& key);

private:
    QSet<QString> m_held;
};

// String key-value preferences: one JSON object in one file, written atomically, mode 0600.
// Secret keys (the access token) go to the Secret Service when one answers on the session bus,
// and to the file otherwise.
class PreferencesStore : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString filePath;  // empty: the default path under the user's config directory
        bool useKeyring = true;
        QString keyringService = QStringLiteral("kavro");
        QSet<QString> secretKeys = {QStringLiteral("kavro_auth_token")};
    };

    explicit PreferencesStore(Options options, QObject* parent = nullptr);
    ~PreferencesStore() override;

    static PreferencesStore& instance();
    static QString defaultFilePath();

    QCoro::Task<std::optional<QString>> getString(QString key);
    QCoro::Task<bool> setString(QString key, QString value);
    QCoro::Task<bool> remove(QString key);

    // Read-modify-write of one key, serialised against every other change of that key.
    // `change` gets the current value and returns the new one (nullopt removes the key).
    using Change = std::function<std::optional<QString>(const std::optional<QString>&)>;
    QCoro::Task<bool> update(QString key, Change change);

    QString filePath() const { return m_options.filePath; }
    bool isSecretKey(const QString& key) const { return m_options.secretKeys.contains(key); }

    // Synchronous file-only access (never the keyring).
    std::optional<QString> readFileValue(const QString& key) const;
    bool writeFileValue(const QString& key, const std::optional<QString>& value);

private:
    bool keyringAvailable();
    QCoro::Task<std::optional<QString>> readSecret(const QString& key, bool* failed);
    QCoro::Task<bool> writeSecret(const QString& key, const QString& value);
    QCoro::Task<bool> deleteSecret(const QString& key);

    QCoro::Task<std::optional<QString>> getUnlocked(const QString& key);
    QCoro::Task<bool> setUnlocked(const QString& key, const std::optional<QString>& value);

    Options m_options;
    std::optional<bool> m_keyringAvailable;
    AsyncKeyLock m_locks;
};

}  // namespace kavro
