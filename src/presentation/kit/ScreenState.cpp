/*
 * Tracks a page from view completion to its removal from the stack. componentComplete() finds the
 * page id, attachToPage() watches for that id being popped, and start() then runs onStart() once.
 * For a stacked page close() asks the Navigator, and the state turns to closed when pagePopped
 * arrives; without an id it closes directly. Both ways end in markClosed(), which acts once.
 */
#include "ScreenState.h"

#include "app/Navigator.h"

#include <QQmlContext>
#include <QTimer>

namespace kavro {

ScreenState::ScreenState(QObject* parent) : QObject(parent), m_keyActions(new KeyActionMap(this)) {}

ScreenState::~ScreenState() { disconnect(m_popWatch); }

ScreenServices& ScreenState::services() const { return m_services ? *m_services : ScreenServices::defaults(); }

void ScreenState::setServices(ScreenServices* services) {
    if (m_services == services)
        return;
    m_services = services;
    Q_EMIT servicesChanged();
}

void ScreenState::attachToPage(int pageId) {
    disconnect(m_popWatch);
    m_pageId = pageId;
    if (pageId < 0)
        return;
    Navigator* navigator = Navigator::instance();
    m_popWatch = connect(navigator, &Navigator::pagePopped, this, [this](int popped) {
        if (popped == m_pageId)
            markClosed();
    });
    if (!navigator->isOnStack(pageId))
        markClosed();  // popped before its view was even complete
}

void ScreenState::componentComplete() {
    // The page frame that loaded this page carries its stack id; look it up through the
    // contexts the page was created in.
    for (QQmlContext* context = qmlContext(this); context; context = context->parentContext()) {
        QObject* owner = context->contextObject();
        if (!owner)
            continue;
        const QVariant id = owner->property("navigatorPageId");
        if (id.isValid()) {
            attachToPage(id.toInt());
            break;
        }
    }
    // Does nothing if attaching already found the page popped, since m_shown is false by then.
    start();
}

void ScreenState::start() {
    if (m_started || !m_shown)
        return;
    m_started = true;
    onStart();
}

bool ScreenState::close(const QVariant& result) {
    if (!m_shown)
        return false;
    if (m_pageId < 0) {
        markClosed();
        return true;
    }
    return Navigator::instance()->closePage(m_pageId, result);
}

void ScreenState::markClosed() {
    if (!m_shown)
        return;
    // Cleared first so a close() called from onClosed() returns false instead of running this
    // again.
    m_shown = false;
    disconnect(m_popWatch);
    // Reaches timers at any depth below this object; Poller and Countdown keep theirs as
    // parentless members and stop on closed() instead.
    for (QTimer* timer : findChildren<QTimer*>())
        timer->stop();
    onClosed();
    Q_EMIT closed();
    Q_EMIT isShownChanged();
}

QVariantMap ScreenState::withServices(QVariantMap properties) const {
    if (m_services)
        properties.insert(QStringLiteral("services"), QVariant::fromValue(m_services.data()));
    return properties;
}

}  // namespace kavro
