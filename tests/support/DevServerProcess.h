#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// Runs the demo service (kavro-devserver) for one test on an ephemeral loopback port.
//
//   DevServerProcess server;                 // fresh temporary data folder
//   QVERIFY2(server.start(), qPrintable(server.errorString()));
//   ApiConstants::setSettings({.baseUrl = server.baseUrlString(), .apiKey = server.apiKey(), …});
//   … server.demoToken(DevServerProcess::DemoUser::Regular) …
//
// Generated pictures and clips live in one folder shared by every test (<build>/test-media):
// the first start of a fresh build generates them (tens of seconds), later starts are instant.
// The data folder (SQLite state, demo tokens, the request log "server.log") is a temporary
// folder owned by this object unless Options::dataDir names one; stop() and start() again
// keep it, so a restart test sees the same state. The destructor stops the server.
class DevServerProcess {
public:
    enum class DemoUser {
        Regular,  // plan PRO, 15 views a day
        Limited,  // plan DEFAULT, 3 views a day
        Vip,      // plan ULTRA, unlimited
    };

    struct Options {
        QStringList extraArguments;  // e.g. {"--auto-approve"} or {"--latency-ms", "200"}
        QString dataDir;             // empty: a temporary folder
        QString apiKey;              // empty: the client's built-in default key
        int port = 0;                // 0: any free port
        int startTimeoutMs = 300000;
    };

    DevServerProcess();
    explicit DevServerProcess(Options options);
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // Starts the server and waits until it listens. False (with errorString()) when it exits
    // or does not get ready in time.
    bool start();
    // SIGTERM, then waits for a clean exit. Returns the exit code (-1 if it had to be killed).
    int stop();
    bool isRunning() const;

    QString errorString() const { return m_error; }
    QUrl baseUrl() const { return QUrl(baseUrlString()); }
    QString baseUrlString() const;
    int port() const { return m_port; }
    QString apiKey() const;
    QString dataDir() const;
    QString demoToken(DemoUser user) const;
    // Everything the server wrote to its request log so far.
    QString logText() const;
    // Requests in the log whose line starts with `lineStart`, e.g. "GET /api/stream ".
    int requestCount(const QString& lineStart) const;

    static QString defaultApiKey();
    static QString mediaDir();
    static QString binaryPath();

private:
    Options m_options;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
    int m_port = 0;
    QString m_tokens[3];
};
