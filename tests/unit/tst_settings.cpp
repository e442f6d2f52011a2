/*
 * Checks how loadSettings layers a config file, environment variables and command-line options
 * over built-in defaults, and how image references become full URLs. The three outside sources are
 * passed in as arguments, so a test picks them without touching the process environment. A refused
 * value leaves the one from the layer below in force. Qt Test runs a function ending in _data
 * first to fill a table, then calls its namesake once per row.
 */
#include "TestMain.h"

#include "core/constants/ApiConstants.h"

#include <QTemporaryDir>

using namespace kavro;

class SettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every call reuses one path, and Truncate clears what an earlier row left there. The QFile
    // closes when f goes out of scope, which flushes the text before the caller hands the path to
    // loadSettings.
    QString writeConfig(const QByteArray& text) {
        const QString path = m_dir.filePath(QStringLiteral("kavro.conf"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }

private Q_SLOTS:
    void defaultsPointAtTheLocalDemoService() {
        const auto r = loadSettings(std::nullopt, {}, {QStringLiteral("kavro")});
        QVERIFY(r.errors.isEmpty());
        QCOMPARE(r.settings.baseUrl, QStringLiteral("http://127.0.0.1:8787"));
        // Comparing only the length keeps the key itself out of a failed check's output.
        QCOMPARE(r.settings.apiKey.size(), 42);
        QCOMPARE(r.settings.telegramLinkHost, QStringLiteral("t.me"));
    }

    void laterSourcesWin_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");

        QTest::newRow("file over default") << QByteArray("baseUrl = http://file:1\n") << QString() << QStringList()
                                           << "http://file:1";
        QTest::newRow("env over file") << QByteArray("baseUrl = http://file:1\n") << "http://env:2" << QStringList()
                                       << "http://env:2";
        QTest::newRow("option over env") << QByteArray("baseUrl = http://file:1\n") << "http://env:2"
                                         << QStringList{"--base-url=http://arg:3"} << "http://arg:3";
        QTest::newRow("option as two words") << QByteArray() << QString()
                                             << QStringList{"--base-url", "https://arg.example"}
                                             << "https://arg.example";
        QTest::newRow("trailing slash dropped") << QByteArray("baseUrl = https://api.example/\n") << QString()
                                                << QStringList() << "https://api.example";
        QTest::newRow("bad file value keeps default") << QByteArray("baseUrl = ftp://nope\n") << QString()
                                                      << QStringList() << "http://127.0.0.1:8787";
        // The fallback is the environment value, not the default, so a value must be checked
        // before it replaces the one below it.
        QTest::newRow("bad option keeps env") << QByteArray() << "http://env:2"
                                              << QStringList{"--base-url=not a url"} << "http://env:2";
        QTest::newRow("origin with a path refused") << QByteArray() << QString()
                                                    << QStringList{"--base-url=http://h/api"}
                                                    << "http://127.0.0.1:8787";
    }

    void laterSourcesWin() {
        QFETCH(QByteArray, config);
        QFETCH(QString, env);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QHash<QString, QString> environment;
        // An empty column stands for an absent variable. Inserting it blank would be another case:
        // secretsAreNeverEchoed expects an error for a blank variable.
        if (!env.isEmpty())
            environment.insert(QStringLiteral("KAVRO_BASE_URL"), env);
        const auto r = loadSettings(writeConfig(config), environment, QStringList{"kavro"} + args);
        QCOMPARE(r.settings.baseUrl, expected);
    }

    void malformedSourcesAreReportedAndSkipped_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("messagePart");

        QTest::newRow("line without =") << QByteArray("just words\n") << QStringList() << "kavro.conf:1";
        QTest::newRow("unknown key") << QByteArray("# c\n\nbaseUrll = http://x\n") << QStringList() << "kavro.conf:3";
        QTest::newRow("empty value") << QByteArray("botHandle =\n") << QStringList() << "botHandle";
        QTest::newRow("unknown option") << QByteArray() << QStringList{"--colour=red"} << "--colour";
        // No word follows --bot-url, so there is nothing to take as its value, unlike the two-word
        // row in laterSourcesWin_data.
        QTest::newRow("option without value") << QByteArray() << QStringList{"--bot-url"} << "--bot-url";
    }

    void malformedSourcesAreReportedAndSkipped() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, args);
        QFETCH(QString, messagePart);
        // Each non-empty config row ends in a newline, so the valid botUrl line added here stands
        // on its own after the bad one.
        const auto r = loadSettings(writeConfig(config + "botUrl = https://t.me/Otro\n"), {},
                                    QStringList{"kavro"} + args);
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.first().contains(messagePart), qPrintable(r.errors.first()));
        // Everything else still applies.
        QCOMPARE(r.settings.botUrl, QStringLiteral("https://t.me/Otro"));
    }

    void secretsAreNeverEchoed() {
        // A value of spaces and an empty option both count as missing: each adds one error, and
        // the 42-character default key stays.
        const auto r = loadSettings(std::nullopt, {{"KAVRO_API_KEY", "   "}}, {"kavro", "--api-key="});
        QCOMPARE(r.errors.size(), 2);
        QCOMPARE(r.settings.apiKey.size(), 42);
        const auto bad = loadSettings(writeConfig("apiKey\n"), {}, {"kavro"});
        for (const QString& e : bad.errors)
            QVERIFY(!e.contains("kvrdev"));
    }

    void missingFileIsNotAnError() {
        const auto r = loadSettings(m_dir.filePath("absent.conf"), {}, {"kavro"});
        QVERIFY(r.errors.isEmpty());
    }

    void helpListsEverySetting() {
        const auto r = loadSettings(std::nullopt, {}, {"kavro", "--help"});
        QVERIFY(r.helpRequested);
        // Looping over the descriptors means a setting added there is checked without editing this
        // test.
        for (const auto& d : settingDescriptors()) {
            QVERIFY2(r.helpText.contains("--" + d.option), qPrintable(d.option));
            QVERIFY(r.helpText.contains(d.envVar));
        }
    }

    void resolveImageUrl_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("https kept") << "https://cdn.example/a.jpg" << "https://cdn.example/a.jpg";
        QTest::newRow("http kept") << "http://cdn.example/a.jpg" << "http://cdn.example/a.jpg";
        QTest::newRow("leading slash") << "/img/a.jpg" << "http://api.test:9/img/a.jpg";
        QTest::newRow("no leading slash") << "img/a.jpg" << "http://api.test:9/img/a.jpg";
    }

    void resolveImageUrl() {
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        AppSettings s;
        s.baseUrl = QStringLiteral("http://api.test:9");
        // resolveImageUrl is given no base URL and works from the settings held by ApiConstants,
        // so the test swaps in its own and puts the earlier ones back once the comparison has
        // passed.
        const AppSettings saved = ApiConstants::settings();
        ApiConstants::setSettings(s);
        QCOMPARE(ApiConstants::resolveImageUrl(reference), expected);
        ApiConstants::setSettings(saved);
    }
};

KAVRO_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
