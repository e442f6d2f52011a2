#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace kavro {

// One running app per user: a second start asks the first to come forward and then leaves,
// rather than opening another window with another player and its own timers.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath`: a local socket in a folder only this user can open.
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder's socket, or the temporary folder's with the user's id in it.
    static QString defaultSocketPath();

    // true: this process is the one instance and now listens. false: another one answered and
    // was asked to raise its window.
    bool claim();

Q_SIGNALS:
    // A later start asked for the window.
    void raiseRequested();

private:
    void readRequest();

    QString m_path;
    QLocalServer* m_server = nullptr;
};

}  // namespace kavro
