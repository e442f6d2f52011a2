#include "TestMain.h"

#include "data/services/PreferencesStore.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kavro;

namespace {
template <typename T> T await(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(QStringLiteral("cfg/kavro/preferences.json")); }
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
        QCOMPARE(await(again->getString("b")), std::optional<QString>(QString()));
        QVERIFY(await(again->remove("a")));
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
        const QStringList entries = QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(entries, QStringList{"preferences.json"});
        QCOMPARE(await(makeStore()->getString("k49")), std::optional<QString>(QString(1000, QChar('a' + 49 % 26))));
    }

    void unreadableFileReadsAsEmptyAndIsKeptUntilTheNextWrite_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("truncated json") << QByteArray("{\"a\":\"b\"");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("non-string value") << QByteArray("{\"a\":1}");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
    }

    void unreadableFileReadsAsEmptyAndIsKeptUntilTheNextWrite() {
        QFETCH(QByteArray, contents);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
        f.close();
        auto store = makeStore();
        QVERIFY(!await(store->getString("a")));
        QCOMPARE(readAll(path()), contents);  // reading never rewrites
        QVERIFY(await(store->setString("a", "nuevo")));
        QCOMPARE(await(store->getString("a")), std::optional<QString>("nuevo"));
        QCOMPARE(readAll(path() + ".corrupt"), contents);
    }

    void overlappingUpdatesLoseNothing() {
        auto store = makeStore();
        QVERIFY(await(store->setString("list", "")));
        // Many read-modify-write changes started before any finishes.
        std::vector<QCoro::Task<bool>> tasks;
        for (int i = 0; i < 20; ++i)
            tasks.push_back(store->update("list", [i](const std::optional<QString>& v) {
                return std::optional<QString>(v.value_or(QString()) + QString::number(i) + u',');
            }));
        for (auto& t : tasks)
            QVERIFY(QCoro::waitFor(std::move(t)));
        const QString result = await(store->getString("list")).value_or(QString());
        QCOMPARE(result.count(u','), 20);
        for (int i = 0; i < 20; ++i)
            QVERIFY(result.split(u',').contains(QString::number(i)));
    }

    void secretFallsBackToThePrivateFileWithoutAKeyring() {
        // No session bus in the test environment: the keyring path must not be taken or hang.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        auto store = makeStore(true);
        QVERIFY(await(store->setString("kavro_auth_token", "tok-123")));
        QCOMPARE(await(store->getString("kavro_auth_token")), std::optional<QString>("tok-123"));
        QVERIFY(readAll(path()).contains("tok-123"));
        QCOMPARE(modeOf(path()), mode_t(0600));
        QVERIFY(await(store->remove("kavro_auth_token")));
        QVERIFY(!readAll(path()).contains("tok-123"));
    }
};

KAVRO_TEST_MAIN(PreferencesTest)
#include "tst_preferences.moc"
