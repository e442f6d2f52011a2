#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace kavro {

// Keeps the desktop's screensaver away through the session bus (org.freedesktop.ScreenSaver
// Inhibit / UnInhibit). Calls are asynchronous; where no bus or no such service answers,
// nothing happens and nothing is printed.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QObject* parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // Requests (true) or releases (false) the inhibition; repeated values do nothing.
    void setInhibited(bool inhibited);
    bool isInhibited() const { return m_wanted; }
    // A cookie is held right now (the service answered an Inhibit call).
    bool isHeld() const;

    static QString serviceName() { return QStringLiteral("org.freedesktop.ScreenSaver"); }
    static QString objectPath() { return QStringLiteral("/org/freedesktop/ScreenSaver"); }

private:
    struct State;
    void request();
    void release();

    bool m_wanted = false;
    // Shared with in-flight replies, which may arrive after this object is gone.
    std::shared_ptr<State> m_state;
};

}  // namespace kavro
