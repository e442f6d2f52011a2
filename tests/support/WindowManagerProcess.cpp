/*
 * Runs openbox as a child process on a configuration written to a temporary folder. start()
 * reports trouble as text and polls the X root window through run() until the manager has
 * announced itself; the destructor calls stop().
 */
#include "WindowManagerProcess.h"

#include "UiHarness.h"

#include <QFile>
#include <QProcessEnvironment>

WindowManagerProcess::~WindowManagerProcess() { stop(); }

QString WindowManagerProcess::start(const QByteArray& keyboardXml) {
    if (!m_home.isValid())
        return QStringLiteral("no folder for the window manager's settings");
    const QString config = m_home.filePath(QStringLiteral("rc.xml"));
    QFile rc(config);
    if (!rc.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1").arg(config);
    // The key bindings go in verbatim, so they must be well-formed XML.
    rc.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n  <keyboard>" +
             keyboardXml + "</keyboard>\n</openbox_config>\n");
    rc.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A temporary HOME keeps the user's own openbox settings out of the test.
    env.insert(QStringLiteral("HOME"), m_home.path());
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--config-file"), config, QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted())
        return QStringLiteral("openbox missing: run scripts/bootstrap");
    // A started process does not manage the screen yet. A window manager sets this root property
    // once it has taken over, and xprop prints "window id" only then.
    const bool managing = UiHarness::waitFor(
        [] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        },
        15000);
    return managing ? QString() : QStringLiteral("openbox did not take the screen");
}

void WindowManagerProcess::stop() {
    // Makes stop() harmless when nothing was started or it already ran.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    m_process.waitForFinished(5000);
}

QString WindowManagerProcess::run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
