#pragma once

#include "KeyActionMap.h"
#include "ScreenServices.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariant>

namespace kavro {

// Base of every page's state object: which page of the stack it belongs to, whether that page
// is still shown, the services it talks to, and the one start when its view is complete.
//
// A page stops being shown the moment the Navigator pops it, not when its view is destroyed
// after the exit transition: then its timers (QTimer children) stop, onClosed() tears down,
// closed() is emitted, and every guarded continuation finds isShown() false.
class ScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kavro::ScreenServices* services READ servicesObject WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY isShownChanged)
    Q_PROPERTY(kavro::KeyActionMap* keyActions READ keyActions CONSTANT)
public:
    explicit ScreenState(QObject* parent = nullptr);
    ~ScreenState() override;

    ScreenServices& services() const;
    ScreenServices* servicesObject() const { return m_services; }
    // Null: the process-wide services.
    void setServices(ScreenServices* services);

    bool isShown() const { return m_shown; }
    // The page's keyboard map; the view forwards unused keys to it.
    KeyActionMap* keyActions() const { return m_keyActions; }
    // The Navigator's id for the page, -1 while it is not on the stack (a page shown alone).
    int pageId() const { return m_pageId; }
    // Ties this state to a stack entry; QML pages find theirs when complete.
    void attachToPage(int pageId);

    // Closes this page, and only this one, with an optional result for the page that pushed it.
    // A page that is not on top (or already gone) is not closed by this.
    Q_INVOKABLE bool close(const QVariant& result = QVariant());

    // The properties of a page this one pushes, with the services this one talks to.
    QVariantMap withServices(QVariantMap properties = {}) const;

    // Runs onStart() once; QML views call it through componentComplete.
    void start();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void servicesChanged();
    void isShownChanged();
    // The page left the stack; emitted once, after onClosed().
    void closed();

protected:
    // The page is complete: start loading.
    virtual void onStart() {}
    // The page was popped: release what the page holds (players, subscriptions).
    virtual void onClosed() {}
    // Marks the page closed (Navigator pop, or close() on a page outside the stack).
    void markClosed();

private:
    QPointer<ScreenServices> m_services;
    KeyActionMap* m_keyActions;
    QMetaObject::Connection m_popWatch;
    int m_pageId = -1;
    bool m_shown = true;
    bool m_started = false;
};

}  // namespace kavro
