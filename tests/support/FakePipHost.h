#pragma once

#include "data/services/PipService.h"

#include <QObject>
#include <QPair>
#include <QPointer>

#include <vector>

// Opened once, to wake the one call held on it.
class PipCallGate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// A picture-in-picture host on the channel, as the window's native side would be: records the
// calls it gets and answers "enterPip" with `enterAnswer` (an invalid QVariant: no answer) or,
// with `enterFails`, fails the call; "exitPip" answers true. With `holdEnter` each "enterPip"
// waits until release(), which wakes every held call exactly once.
class FakePipHost {
public:
    FakePipHost();
    ~FakePipHost();
    FakePipHost(const FakePipHost&) = delete;
    FakePipHost& operator=(const FakePipHost&) = delete;

    QVariant enterAnswer = true;
    bool enterFails = false;
    bool holdEnter = false;

    QList<QPair<QString, QVariant>> calls;
    QStringList methods() const;
    int heldCount() const { return int(m_held.size()); }
    void release();
    // Calls the app's end, as the host does when it changes the mode on its own.
    kavro::MethodCallResult tellApp(const QString& method, const QVariant& argument = {});

private:
    static QCoro::Task<kavro::MethodCallResult> handle(FakePipHost* host, QString method, QVariant arguments);
    std::vector<QPointer<PipCallGate>> m_held;
    quint64 m_registration = 0;
};
