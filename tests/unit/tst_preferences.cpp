/*
 * Tests PreferencesStore on a real file in a temporary folder that init() renews for each test and
 * each table row. The store's operations are coroutine tasks, which await() runs to their end so
 * that the test slots stay ordinary functions. Opening a second store on the same path shows what
 * really reached the disk. Later tests put leftover files beside the preferences, or kill a
 * separate writer process in the middle of a write, and then check what the next store removes and
 * reads. File modes, locks and signals are handled through POSIX calls.
 */
#include "TestMain.h"

#include "data/services/PreferencesStore.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kavro;

namespace {
// waitFor() keeps an event loop running until the task is done, so work that completes through
// events can finish while the test waits here.
template <typename T> T await(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }

// A file that cannot be opened gives an empty array, so a comparison with expected contents fails
// instead of stopping the program.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// QVERIFY returns from the function it stands in, which is why this one returns void. A failure is
// recorded, but the calling test goes on.
void writeFile(const QString& path, const QByteArray& contents) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

// The mask keeps only the permission bits, without the file type. If stat() fails, the zeroed
// struct gives mode 0, which none of the expected values equals.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The folders cfg/kavro do not exist in a new temporary folder. Unless a test creates them,
    // the store has to do so at its first write.
    QString path() const { return m_dir->filePath(QStringLiteral("cfg/kavro/preferences.json")); }
    QString folder() const { return QFileInfo(path()).absolutePath(); }
    // The writer's temporary files: "preferences.json." and six letters or digits.
    QStringList temporaryFiles() const {
        // The wildcard accepts any six characters, so the expression then drops names such as
        // "Ab-xY9". The ending "corrupt" has seven letters and already fails the wildcard.
        return QDir(folder()).entryList({QStringLiteral("preferences.json.??????")}, QDir::Files | QDir::Hidden)
            .filter(QRegularExpression(QStringLiteral("\\.[A-Za-z0-9]{6}$")));
    }
    // The keyring is off unless asked for, so secrets in most tests go to the file and do not
    // depend on the desktop session.
    std::unique_ptr<PreferencesStore> makeStore(bool keyring = false) {
        return std::make_unique<PreferencesStore>(PreferencesStore::Options{path(), keyring});
    }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void valuesRoundTripAndSurviveANewStore() {
        auto store = makeStore();
        QVERIFY(!await(store->getString("a")));
        QVERIFY(await(store->setString("a", QStringLiteral("uno ñ \"dos\""))));
        QVERIFY(await(store->setString("b", "")));
        auto again = makeStore();
        QCOMPARE(await(again->getString("a")), std::optional<QString>(QStringLiteral("uno ñ \"dos\"")));
        // A stored empty string comes back as a value, while a key that was never set gives no
        // value at all. Callers rely on that difference.
        QCOMPARE(await(again->getString("b")), std::optional<QString>(QString()));
        QVERIFY(await(again->remove("a")));
        // The removal went through the other store, so the first one must look at the file again
        // and not answer from values it read or wrote earlier.
        QVERIFY(!await(store->getString("a")));
    }

    void fileIsPrivateFromItsCreation() {
        auto store = makeStore();
        QVERIFY(await(store->setString("kavro_auth_token", "secret")));
        QCOMPARE(modeOf(path()), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(path()).absolutePath()), mode_t(0700));
        // A file someone widened is replaced by a private one at the next write.
        ::chmod(QFile::encodeName(path()).constData(), 0644);
        QVERIFY(await(store->setString("x", "y")));
        QCOMPARE(modeOf(path()), mode_t(0600));
    }

    void writesLeaveNoPartialFileOrLeftovers() {
        auto store = makeStore();
        for (int i = 0; i < 50; ++i)
            QVERIFY(await(store->setString(QStringLiteral("k%1").arg(i), QString(1000, QChar('a' + i % 26)))));
        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // noticed.
        const QStringList entries = QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(entries, QStringList{"preferences.json"});
        // Index 49 leaves 23 when divided by 26, so the value is the letter x a thousand times,
        // read by a new store.
        QCOMPARE(await(makeStore()->getString("k49")), std::optional<QString>(QString(1000, QChar('a' + 49 % 26))));
    }

    void unreadableFileReadsAsEmptyAndIsKeptUntilTheNextWrite_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("truncated json") << QByteArray("{\"a\":\"b\"");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        // One value of the wrong type makes the whole file count as unreadable; the store does not
        // keep the rest.
        QTest::newRow("non-string value") << QByteArray("{\"a\":1}");
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
    }

    void unreadableFileReadsAsEmptyAndIsKeptUntilTheNextWrite() {
        QFETCH(QByteArray, contents);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
        // Closing writes out the buffered bytes before the store reads the file.
        f.close();
        auto store = makeStore();
        QVERIFY(!await(store->getString("a")));
        QCOMPARE(readAll(path()), contents);  // reading never rewrites
        QVERIFY(await(store->setString("a", "nuevo")));
        QCOMPARE(await(store->getString("a")), std::optional<QString>("nuevo"));
        // The unreadable contents are moved aside at the first write, so nothing is lost that
        // might still be recovered by hand.
        QCOMPARE(readAll(path() + ".corrupt"), contents);
    }

    void overlappingUpdatesLoseNothing() {
        auto store = makeStore();
        QVERIFY(await(store->setString("list", "")));
        // Many read-modify-write changes started before any finishes.
        std::vector<QCoro::Task<bool>> tasks;
        // A task starts running when it is created, so all twenty updates are under way before the
        // first is awaited. The index is captured by value because the function may run after the
        // loop has moved on.
        for (int i = 0; i < 20; ++i)
            tasks.push_back(store->update("list", [i](const std::optional<QString>& v) {
                return std::optional<QString>(v.value_or(QString()) + QString::number(i) + u',');
            }));
        for (auto& t : tasks)
            QVERIFY(QCoro::waitFor(std::move(t)));
        const QString result = await(store->getString("list")).value_or(QString());
        // Every update adds one number and one comma. Two updates working from the same old value
        // would lose an entry and leave fewer than 20 commas. Their order is not checked.
        QCOMPARE(result.count(u','), 20);
        // Splitting compares whole entries, so the 1 inside "11" cannot stand in for a missing
        // "1".
        for (int i = 0; i < 20; ++i)
            QVERIFY(result.split(u',').contains(QString::number(i)));
    }

    // Leftovers beside the preferences file when a store opens: only the store's own stale
    // temporary files go.
    void staleTemporaryFilesAreRemovedOnOpen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");  // file, locked, symlink, folder, foreign
        QTest::addColumn<bool>("removed");
        QTest::newRow("a dead writer's file") << "preferences.json.Ab3xY9" << "file" << true;
        // Has the same name as the row above, but the file is locked. The lock is what tells a
        // writer still at work from a dead one.
        QTest::newRow("a live writer's file") << "preferences.json.Ab3xY9" << "locked" << false;
        QTest::newRow("the unreadable copy") << "preferences.json.corrupt" << "file" << false;
        QTest::newRow("five characters") << "preferences.json.Ab3xY" << "file" << false;
        QTest::newRow("not a letter or digit") << "preferences.json.Ab-xY9" << "file" << false;
        QTest::newRow("another file's pattern") << "settings.json.Ab3xY9" << "file" << false;
        QTest::newRow("a link of the pattern") << "preferences.json.Ab3xY9" << "symlink" << false;
        QTest::newRow("a folder of the pattern") << "preferences.json.Ab3xY9" << "folder" << false;
        QTest::newRow("another user's file") << "preferences.json.Ab3xY9" << "foreign" << false;
    }

    void staleTemporaryFilesAreRemovedOnOpen() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QVERIFY(QDir().mkpath(folder()));
        writeFile(path(), "{\"a\":\"b\"}");
        const QString leftover = folder() + u'/' + name;
        const QString elsewhere = m_dir->filePath(QStringLiteral("outside"));
        int lockFd = -1;
        // Closes the descriptor on every way out, including a failed check that returns early, and
        // so releases the lock.
        auto unlock = qScopeGuard([&] {
            if (lockFd >= 0)
                ::close(lockFd);
        });
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(leftover));
        } else if (kind == u"symlink") {
            writeFile(elsewhere, "kept");
            QVERIFY(QFile::link(elsewhere, leftover));
        } else {
            // The contents break off in the middle of a string, as a writer stopped halfway would
            // leave them.
            writeFile(leftover, "{\"kavro_auth_token\":\"tok-");
        }
        if (kind == u"locked") {
            // A flock() lock belongs to the opened file, so it also conflicts with a second open
            // in the same process. A lock taken with fcntl() would not hold back a store in this
            // process.
            lockFd = ::open(QFile::encodeName(leftover).constData(), O_RDONLY);
            QVERIFY(lockFd >= 0 && ::flock(lockFd, LOCK_EX) == 0);
        } else if (kind == u"foreign") {
            if (::geteuid() != 0)
                QSKIP("needs root to give a file to another user");
            QVERIFY(::chown(QFile::encodeName(leftover).constData(), 65534, 65534) == 0);
        }

        // The cleaning is done while the store is being constructed; the next line checks the
        // result without awaiting anything.
        auto store = makeStore();
        // exists() follows links and is false for one whose target is gone. The extra test for a
        // link keeps such a leftover from counting as removed.
        QCOMPARE(!QFileInfo::exists(leftover) && !QFileInfo(leftover).isSymLink(), removed);
        QCOMPARE(await(store->getString("a")), std::optional<QString>("b"));
        if (kind == u"symlink")
            QCOMPARE(readAll(elsewhere), QByteArray("kept"));
    }

    // A writer killed in the middle of a write leaves its temporary file (which can hold the
    // token) behind; the next store to open removes it and reads the last complete file.
    void writerKilledMidWriteLeavesNoTemporaryFile() {
        // On a loaded machine (or under the sanitizers) the writer may not be seen mid-write
        // within one look; such an attempt simply kills it between writes and tries again.
        bool caught = false;
        QDeadlineTimer deadline(std::chrono::minutes(3));
        while (!caught && !deadline.hasExpired()) {
            QProcess writer;
            writer.start(QStringLiteral(KAVRO_PREFERENCES_WRITER), {path()});
            QVERIFY(writer.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(writer.canReadLine(), 60000);
            // The result is not used: if no temporary file is seen within 20 seconds, the writer
            // is killed all the same and the loop tries again.
            QTest::qWaitFor([&] { return !temporaryFiles().isEmpty(); }, 20000);
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());
            // Ending by the signal counts as a crash exit. A normal exit would mean the writer had
            // stopped by itself before the kill.
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            // The write may have been renamed into place between the look and the kill.
            caught = !temporaryFiles().isEmpty();
        }
        QVERIFY2(caught, "the writer was never killed in the middle of a write");
        QCOMPARE(modeOf(folder() + u'/' + temporaryFiles().first()), mode_t(0600));

        auto store = makeStore();
        QCOMPARE(temporaryFiles(), QStringList());
        QVERIFY(await(store->getString("kavro_auth_token")).value_or(QString()).startsWith(u"tok-secret-"));
        // The value must have all 4 << 20, that is 4 194 304, characters. A shorter one would mean
        // that a partly written file had taken the place of the complete one.
        QCOMPARE(await(store->getString("padding")).value_or(QString()).size(), 4 << 20);
    }

    void secretFallsBackToThePrivateFileWithoutAKeyring() {
        // No session bus in the test environment: the keyring path must not be taken or hang.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The store is created after the variable is removed, so it already finds no session bus
        // when it opens.
        auto store = makeStore(true);
        QVERIFY(await(store->setString("kavro_auth_token", "tok-123")));
        QCOMPARE(await(store->getString("kavro_auth_token")), std::optional<QString>("tok-123"));
        QVERIFY(readAll(path()).contains("tok-123"));
        QCOMPARE(modeOf(path()), mode_t(0600));
        QVERIFY(await(store->remove("kavro_auth_token")));
        // Removing the key must also take the token out of the file's text, not merely hide it
        // from getString().
        QVERIFY(!readAll(path()).contains("tok-123"));
    }
};

KAVRO_TEST_MAIN(PreferencesTest)
#include "tst_preferences.moc"
