// The real app started twice on one desktop: the second start brings the first window back
// from the task bar and leaves, so there is never a second player with its own timers.
#include "TestMain.h"
#include "UiHarness.h"
#include "WindowManagerProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Drives the built application as a child process and watches its windows from outside, through
// xdotool and xprop. A window manager and private folders are set up once, before either process
// starts, because minimising needs the former and both processes need the latter. The two starts
// get the same environment, which lets the second one meet the first. Window changes are
// asynchronous, so the checks poll with a time limit.
class AppInstanceUiTest : public QObject {
    Q_OBJECT

    WindowManagerProcess m_wm;
    QTemporaryDir m_home;
    // A member, not a local, so cleanupTestCase can still end the process when a failed check
    // leaves the test early. Declared after m_home, it is destroyed before the folders it uses.
    QProcess m_first;

    // Its own folders (so its own instance socket) and a service that refuses at once.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(name), m_home.filePath(QString::fromLatin1(name).toLower()));
        env.insert(QStringLiteral("KAVRO_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
        // The app's own leaks are checked by the tests that run its code in-process.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        // Options are joined by colons and a later one wins: "verbosity=1" becomes
        // "verbosity=1:detect_leaks=0".
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                                                                  : asan + QStringLiteral(":detect_leaks=0"));
        return env;
    }

    // Takes the first id xdotool prints; an empty result means no visible window yet.
    static QString windowOf(qint64 pid) {
        return WindowManagerProcess::run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                     QStringLiteral("--pid"), QString::number(pid)})
            .section(QLatin1Char('\n'), 0, 0)
            .trimmed();
    }

    static bool minimised(const QString& window) {
        return WindowManagerProcess::run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")})
            .contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        for (const char* name : {"xdg_config_home", "xdg_data_home", "xdg_cache_home", "xdg_runtime_dir"})
            QVERIFY(QDir().mkpath(m_home.filePath(QString::fromLatin1(name))));
        // The XDG rules require a runtime folder that only its owner can access.
        QVERIFY(QFile::setPermissions(m_home.filePath(QStringLiteral("xdg_runtime_dir")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString wm = m_wm.start();
        QVERIFY2(wm.isEmpty(), qPrintable(wm));
    }

    void cleanupTestCase() {
        m_first.terminate();
        if (!m_first.waitForFinished(10000))
            m_first.kill();
        m_wm.stop();
    }

    void secondStartRaisesTheFirstWindow() {
        m_first.setProcessEnvironment(environment());
        m_first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_first.start(QStringLiteral(KAVRO_APP_BINARY));
        QVERIFY(m_first.waitForStarted());
        QString window;
        // A started process has no window yet, so this polls and keeps the id found.
        QVERIFY(UiHarness::waitFor([&] { return !(window = windowOf(m_first.processId())).isEmpty(); }, 60000));
        // The desktop entry names the window's class, so docks group the window under it.
        QFile entry(QStringLiteral(KAVRO_SOURCE_DIR "/assets/kavro.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // Without the key this yields an empty string, which the next check catches.
        const QString wmClass = QString::fromUtf8(entry.readAll()).section(QStringLiteral("StartupWMClass="), 1).section(u'\n', 0, 0);
        QVERIFY(!wmClass.isEmpty());
        // xprop prints the instance name, then the class; the leading comma makes only the second
        // one match.
        QVERIFY2(WindowManagerProcess::run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")})
                     .contains(QStringLiteral(", \"%1\"").arg(wmClass)),
                 qPrintable(wmClass));

        WindowManagerProcess::run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), window});
        // Without this wait, the later check for a restored window could pass before the window
        // was ever minimised.
        QVERIFY(UiHarness::waitFor([&] { return minimised(window); }, 10000));

        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(QStringLiteral(KAVRO_APP_BINARY));
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(QString::fromUtf8(second.readAllStandardOutput()).contains(QStringLiteral("ya está abierto")));

        QVERIFY(UiHarness::waitFor([&] { return !minimised(window); }, 10000));
        // The same id shows that the old window came back, not a new one.
        QCOMPARE(windowOf(m_first.processId()), window);
        QCOMPARE(m_first.state(), QProcess::Running);
    }
};

KAVRO_TEST_MAIN(AppInstanceUiTest)
#include "tst_app_instance_ui.moc"
