/*
 * Keeps string values under string keys in one JSON file, and sends keys listed as secret to the
 * desktop keyring when one can be reached. The asynchronous entry points take a lock on their key,
 * then go through getUnlocked and setUnlocked, which choose between keyring and file. A file write
 * loads the whole object, changes one member and replaces the file with a rename. That step never
 * suspends, so on the single thread two changes of different keys cannot interleave inside it. The
 * unlocked helpers expect the key's lock to be held already.
 */
#include "PreferencesStore.h"

#include "core/NextSignal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <boost/json.hpp>
#include <qt6keychain/keychain.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace json = boost::json;

namespace kavro {

// Waiting is a loop because several waiters may wake on the same release: the first to resume
// takes the key, the others find it held and wait again. Nothing suspends between the last test
// and the insert, so no one can slip in between. The lock is not re-entrant: a coroutine that
// acquires a key it already holds waits forever.
QCoro::Task<void> AsyncKeyLock::acquire(const QString& key) {
    while (m_held.contains(key)) {
        NextSignal released(this, &AsyncKeyLock::released);
        co_await released;
    }
    m_held.insert(key);
}

// The key leaves the set before the signal goes out; a waiter resumed from inside the emit would
// otherwise still find it held and go back to waiting.
void AsyncKeyLock::release(const QString& key) {
    m_held.remove(key);
    Q_EMIT released(key);
}

namespace {

// Gives the key back when the coroutine's frame unwinds, by return or by exception. Create it only
// after acquire has finished, or it would release a key that someone else holds.
struct LockGuard {
    AsyncKeyLock* lock;
    QString key;
    ~LockGuard() { lock->release(key); }
};

// Missing and Corrupt are kept apart because a missing file is simply created by the next write,
// while an unusable one is first moved aside.
enum class ReadState { Missing, Ok, Corrupt };

struct FileContents {
    ReadState state = ReadState::Missing;
    json::object values;
};

// The values are filled in only for Ok; in the other two states the object stays empty, so callers
// may look up keys without testing the state.
FileContents readFile(const QString& path) {
    FileContents contents;
    QFile file(path);
    if (!file.exists())
        return contents;
    // A file that exists but cannot be opened counts as Corrupt, not Missing, so that a write does
    // not treat it as absent.
    if (!file.open(QIODevice::ReadOnly)) {
        contents.state = ReadState::Corrupt;
        return contents;
    }
    const QByteArray bytes = file.readAll();
    boost::system::error_code ec;
    // With an error code given, bad syntax is reported instead of thrown. A zero-length file is
    // not valid JSON and so ends up Corrupt too.
    json::value parsed = json::parse(json::string_view(bytes.constData(), size_t(bytes.size())), ec);
    if (ec || !parsed.is_object()) {
        contents.state = ReadState::Corrupt;
        return contents;
    }
    // Only string values are ours; anything else makes the file untrustworthy.
    for (const auto& kv : parsed.as_object()) {
        // readFileValue calls get_string without checking the type and depends on this test.
        if (!kv.value().is_string()) {
            contents.state = ReadState::Corrupt;
            return contents;
        }
    }
    contents.values = std::move(parsed.as_object());
    contents.state = ReadState::Ok;
    return contents;
}

// Writes through a private temporary file in the same folder, then renames it into place,
// so a reader sees either the old or the new file, never a half-written one.
bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    ::chmod(dir.constData(), 0700);

    // A rename cannot cross file systems, hence the target's own folder. mkstemp overwrites the
    // six X's in this buffer, which then holds the real name.
    QByteArray tmpl = QFile::encodeName(info.absoluteFilePath()) + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());  // created 0600
    if (fd < 0)
        return false;
    // From here on, every early return deletes the temporary file. The guard is dismissed only
    // after the rename, when that name is gone.
    auto cleanup = qScopeGuard([&] { ::unlink(tmpl.constData()); });
    // Held until the file is renamed or this process ends (however it ends), so the clean-up of
    // stale temporary files can tell a live writer's file from a dead one's.
    ::flock(fd, LOCK_EX);
    ::fchmod(fd, 0600);
    qsizetype written = 0;
    // One write may take fewer bytes than asked. With 10 bytes to send and 4 taken, the next call
    // starts at offset 4 and asks for 6. An interrupted call is repeated; any other error, or a
    // call that takes nothing, gives up.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += n;
    }
    // The data must be on disk before the rename, or a crash could leave the final name on a file
    // with missing content. The close is tested because some file systems report a write error
    // only there.
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        return false;
    if (::rename(tmpl.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
        return false;
    cleanup.dismiss();
    return true;
}

// "<file name>.XXXXXX" as mkstemp fills it in: six letters or digits.
bool isTemporaryName(const QString& name, const QString& fileName) {
    // For preferences.json, 16 characters, a match has 23. The length is tested first, which keeps
    // at() in range. The ".corrupt" copy is eight longer, not seven, so it never matches.
    if (name.size() != fileName.size() + 7 || !name.startsWith(fileName) || name.at(fileName.size()) != u'.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// Removes the temporary files a writer killed mid-write left beside the preferences file (they
// may hold a copy of the token). Only regular files of that naming pattern, owned by this user,
// that no live writer holds locked.
void removeStaleTemporaryFiles(const QString& path) {
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const QStringList entries =
        QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (!isTemporaryName(name, fileName))
            continue;
        const QByteArray file = QFile::encodeName(info.absolutePath() + u'/' + name);
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging on a pipe
        // without a writer. The fstat below then looks at the file that was really opened.
        const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // LOCK_NB makes flock fail at once when the lock is held elsewhere, and the file is then
        // left alone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(file.constData());
        ::close(fd);
    }
}

QString fromJson(const json::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// The path has to be settled before the clean-up, which searches that path's folder.
PreferencesStore::PreferencesStore(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    if (m_options.filePath.isEmpty())
        m_options.filePath = defaultFilePath();
    removeStaleTemporaryFiles(m_options.filePath);
}

PreferencesStore::~PreferencesStore() = default;

PreferencesStore& PreferencesStore::instance() {
    // Never deleted, so the reference stays valid even for code that runs during static
    // destruction.
    static PreferencesStore* store = new PreferencesStore(Options{});
    return *store;
}

QString PreferencesStore::defaultFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored just like an unset one: "conf" leads to ~/.config.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kavro/preferences.json");
}

std::optional<QString> PreferencesStore::readFileValue(const QString& key) const {
    const FileContents contents = readFile(m_options.filePath);
    const QByteArray k = key.toUtf8();
    if (const auto* v = contents.values.if_contains(json::string_view(k.constData(), size_t(k.size()))))
        return fromJson(v->get_string());
    return std::nullopt;
}

// Every other key is carried over from the copy read here, so nothing may suspend between this
// read and the write, or a change of another key made meanwhile would be lost.
bool PreferencesStore::writeFileValue(const QString& key, const std::optional<QString>& value) {
    FileContents contents = readFile(m_options.filePath);
    if (contents.state == ReadState::Corrupt) {
        // Keep the unreadable file for inspection instead of silently destroying it.
        const QString aside = m_options.filePath + QStringLiteral(".corrupt");
        // QFile::rename does not overwrite, so an earlier copy has to go first; only the latest is
        // kept.
        QFile::remove(aside);
        QFile::rename(m_options.filePath, aside);
        contents.values.clear();
    }
    const QByteArray k = key.toUtf8();
    const json::string_view jk(k.constData(), size_t(k.size()));
    if (value) {
        const QByteArray v = value->toUtf8();
        contents.values[jk] = json::string(json::string_view(v.constData(), size_t(v.size())));
    } else {
        // Removing an absent key needs no write and does not create a file. After a Corrupt read
        // the write goes ahead and leaves an empty object.
        if (!contents.values.contains(jk) && contents.state != ReadState::Corrupt)
            return true;
        contents.values.erase(jk);
    }
    const std::string text = json::serialize(contents.values);
    return writeFileAtomically(m_options.filePath, QByteArray::fromStdString(text));
}

// Worked out on the first call that needs it and then kept for the store's lifetime, so a keyring
// service that starts or stops later does not change the answer.
bool PreferencesStore::keyringAvailable() {
    if (!m_options.useKeyring)
        return false;
    if (!m_keyringAvailable) {
        bool available = false;
        // Without a session bus address, asking for one would try to autolaunch a bus.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            auto bus = QDBusConnection::sessionBus();
            if (bus.isConnected() && bus.interface()) {
                const QString name = QStringLiteral("org.freedesktop.secrets");
                // A service that is not running but that the bus can start on demand counts as
                // available.
                available = bus.interface()->isServiceRegistered(name).value() ||
                            bus.interface()->activatableServiceNames().value().contains(name);
            }
        }
        m_keyringAvailable = available;
    }
    return *m_keyringAvailable;
}

// A missing entry gives nullopt with failed false; any other keyring error gives nullopt with
// failed true. The flag is written after the wait, so it must point to something that outlives
// this task, such as a local of the awaiting coroutine.
QCoro::Task<std::optional<QString>> PreferencesStore::readSecret(const QString& key, bool* failed) {
    auto* job = new QKeychain::ReadPasswordJob(m_options.keyringService, this);
    // The result is read after finished has fired, so the job must not delete itself. The guard
    // uses deleteLater because this coroutine may be resumed from inside the job's own signal.
    job->setAutoDelete(false);
    job->setKey(key);
    auto guard = qScopeGuard([job] { job->deleteLater(); });
    job->start();
    NextSignal finished(job, &QKeychain::Job::finished);
    co_await finished;
    *failed = false;
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    if (job->error() != QKeychain::EntryNotFound)
        *failed = true;
    co_return std::nullopt;
}

QCoro::Task<bool> PreferencesStore::writeSecret(const QString& key, const QString& value) {
    auto* job = new QKeychain::WritePasswordJob(m_options.keyringService, this);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    auto guard = qScopeGuard([job] { job->deleteLater(); });
    job->start();
    NextSignal finished(job, &QKeychain::Job::finished);
    co_await finished;
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> PreferencesStore::deleteSecret(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(m_options.keyringService, this);
    job->setAutoDelete(false);
    job->setKey(key);
    auto guard = qScopeGuard([job] { job->deleteLater(); });
    job->start();
    NextSignal finished(job, &QKeychain::Job::finished);
    co_await finished;
    // An entry that was not there counts as deleted, so removing a key twice succeeds.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<std::optional<QString>> PreferencesStore::getUnlocked(const QString& key) {
    if (isSecretKey(key) && keyringAvailable()) {
        bool failed = false;
        auto value = co_await readSecret(key, &failed);
        if (value)
            co_return value;
        // Not in the keyring (or the keyring failed): a value kept in the file still counts.
    }
    co_return readFileValue(key);
}

QCoro::Task<bool> PreferencesStore::setUnlocked(const QString& key, const std::optional<QString>& value) {
    if (isSecretKey(key) && keyringAvailable()) {
        if (!value) {
            // Both places are cleared even if the keyring fails, since an earlier fallback may
            // have left the value in the file, where getUnlocked would find it again.
            const bool keyringOk = co_await deleteSecret(key);
            const bool fileOk = writeFileValue(key, std::nullopt);
            co_return keyringOk && fileOk;
        }
        // Named before it is tested: `if (co_await …)` leaks the awaited frame with g++ 12.
        const bool stored = co_await writeSecret(key, *value);
        if (stored) {
            // Never leave a clear-text copy behind once the keyring holds the secret.
            writeFileValue(key, std::nullopt);
            co_return true;
        }
        // The keyring refused: fall back to the private file.
    }
    co_return writeFileValue(key, value);
}

// Reads take the lock too, so a read started during an update of the same key waits for its
// outcome. The key is passed by value because a reference could dangle once the coroutine
// suspends.
QCoro::Task<std::optional<QString>> PreferencesStore::getString(QString key) {
    co_await m_locks.acquire(key);
    LockGuard guard{&m_locks, key};
    co_return co_await getUnlocked(key);
}

QCoro::Task<bool> PreferencesStore::setString(QString key, QString value) {
    co_await m_locks.acquire(key);
    LockGuard guard{&m_locks, key};
    co_return co_await setUnlocked(key, value);
}

QCoro::Task<bool> PreferencesStore::remove(QString key) {
    co_await m_locks.acquire(key);
    LockGuard guard{&m_locks, key};
    co_return co_await setUnlocked(key, std::nullopt);
}

// The lock spans read, change and write, so the second of two updates starts from what the first
// stored. Calling getString or setString here would wait for the key this coroutine itself holds.
QCoro::Task<bool> PreferencesStore::update(QString key, Change change) {
    co_await m_locks.acquire(key);
    LockGuard guard{&m_locks, key};
    const auto current = co_await getUnlocked(key);
    co_return co_await setUnlocked(key, change(current));
}

}  // namespace kavro
