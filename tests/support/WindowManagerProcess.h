#pragma once

// A real window manager (openbox) on the test's own X display, for what only one can do:
// minimising, maximising on a key, keeping a window above others.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class WindowManagerProcess {
public:
    ~WindowManagerProcess();

    // Starts it with `keyboardXml` (openbox <keybind> entries) and waits until it manages the
    // screen. Empty when it does, else why not.
    QString start(const QByteArray& keyboardXml = {});
    void stop();

    // An X tool's standard output (xprop, xdotool, xwininfo), after at most 10 s.
    static QString run(const QString& program, const QStringList& arguments);

private:
    QTemporaryDir m_home;
    QProcess m_process;
};
