/*
 * Runs the demo service as a child process and reads from its standard output when it is ready.
 * start() collects the demo tokens and the port from there, so the base URL and the tokens are of
 * use only after it has succeeded. Standard error goes to server.log in the data folder, which
 * logText() and requestCount() read back. stop() also runs at the beginning of start() and on
 * destruction, so one object never has two services running.
 */
#include "DevServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

DevServerProcess::DevServerProcess() : DevServerProcess(Options{}) {}

DevServerProcess::DevServerProcess(Options options) : m_options(std::move(options)) {
    // Made once per object, so a restart finds the data and log of the run before.
    if (m_options.dataDir.isEmpty()) m_tempDir = std::make_unique<QTemporaryDir>();
}

// The service has to end before the members go, as the temporary folder is deleted with them.
DevServerProcess::~DevServerProcess() { stop(); }

QString DevServerProcess::defaultApiKey() { return QStringLiteral("kvrdev-4c1f0a9e7b3d52e8a6f1c0b9d7e3a2f5c84"); }

QString DevServerProcess::mediaDir() { return QStringLiteral(KAVRO_BINARY_DIR "/test-media"); }

QString DevServerProcess::binaryPath() { return QStringLiteral(KAVRO_DEVSERVER_BINARY); }

QString DevServerProcess::apiKey() const {
    return m_options.apiKey.isEmpty() ? defaultApiKey() : m_options.apiKey;
}

QString DevServerProcess::dataDir() const { return m_tempDir ? m_tempDir->path() : m_options.dataDir; }

QString DevServerProcess::baseUrlString() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

// The index is the enum's value, so DemoUser has to keep the order in which start() fills the
// array: regular, limited, vip.
QString DevServerProcess::demoToken(DemoUser user) const { return m_tokens[static_cast<int>(user)]; }

QString DevServerProcess::logText() const {
    QFile f(dataDir() + QStringLiteral("/server.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Counts log lines that begin with this text, taken literally, so the "?" of a query is no
// pattern. "GET /a" also counts "GET /ab", and lines from earlier runs in the same folder count
// too.
int DevServerProcess::requestCount(const QString& lineStart) const {
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(lineStart),
                                  QRegularExpression::MultilineOption);
    return int(logText().count(line));
}

bool DevServerProcess::isRunning() const { return m_process && m_process->state() == QProcess::Running; }

bool DevServerProcess::start() {
    stop();
    m_error.clear();
    m_port = 0;
    if (m_tempDir && !m_tempDir->isValid()) {
        m_error = QStringLiteral("cannot create a temporary data folder");
        return false;
    }
    QDir().mkpath(mediaDir());
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(binaryPath());
    QStringList args = {QStringLiteral("--port"), QString::number(m_options.port), QStringLiteral("--data"), dataDir(),
                        QStringLiteral("--media"), mediaDir(), QStringLiteral("--api-key"), apiKey()};
    m_process->setArguments(args + m_options.extraArguments);
    // In a file the log can be read at any time, even after the process has ended, and no unread
    // pipe can fill up and block the service.
    m_process->setStandardErrorFile(dataDir() + QStringLiteral("/server.log"), QIODevice::Append);
    // A test that crashes must not leave its server behind.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot run %1: %2").arg(binaryPath(), m_process->errorString());
        return false;
    }

    static const QRegularExpression tokenLine(QStringLiteral("^demo token (regular|limited|vip): (\\S+)"));
    static const QRegularExpression readyLine(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)$"));
    QDeadlineTimer deadline(m_options.startTimeoutMs);
    QByteArray pending;
    while (!deadline.hasExpired()) {
        // Waits in slices of 200 ms so that the deadline is checked in between; a slice without
        // output ends the loop only if the process is gone.
        if (!m_process->waitForReadyRead(200) && m_process->state() != QProcess::Running) break;
        pending += m_process->readAllStandardOutput();
        qsizetype nl;
        // Output arrives in arbitrary pieces. "listening on 127.0" stays in `pending` until the
        // rest of its line and the newline have come, so a cut-off port is never read.
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (auto m = tokenLine.match(line); m.hasMatch()) {
                const QString who = m.captured(1);
                // The pattern admits three names only, so what is neither regular nor limited is
                // vip.
                m_tokens[who == QLatin1String("regular") ? 0 : who == QLatin1String("limited") ? 1 : 2] = m.captured(2);
            } else if (auto r = readyLine.match(line); r.hasMatch()) {
                // Reading stops here, so the service must print its tokens before this line.
                m_port = r.captured(1).toInt();
                return true;
            }
        }
    }
    // Composed before stop(), which drops the process and its exit code with it.
    m_error = m_process->state() == QProcess::Running
                  ? QStringLiteral("the demo service did not get ready in time")
                  : QStringLiteral("the demo service exited with code %1").arg(m_process->exitCode());
    m_error += QStringLiteral("\n") + logText().right(2000);
    stop();
    return false;
}

// Gives the service's exit code, 0 when there is no process, and -1 when it crashed or had to be
// killed after 15 s. A service that had already ended by itself with code 3 still yields 3.
int DevServerProcess::stop() {
    if (!m_process) return 0;
    int code = 0;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(15000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
            code = -1;
        }
    }
    if (code == 0) code = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    m_process.reset();
    return code;
}
