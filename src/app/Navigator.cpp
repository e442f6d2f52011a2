/*
 * Keeps the stack of pages as entries of id, URL and properties, and announces changes by signal,
 * leaving the display to whoever listens. A push adds an entry and suspends its coroutine until a
 * pop has stored a result under that entry's id in m_closedResults. closePage() goes through
 * pop(), which refuses to remove the last entry. Ids come from one growing counter, so a late
 * close does not hit a newer page.
 */
#include "Navigator.h"

#include "core/NextSignal.h"

#include <algorithm>

namespace kavro {

Navigator::Navigator(QObject* parent) : QObject(parent) {}

Navigator* Navigator::instance() {
    static Navigator* navigator = new Navigator(nullptr);
    return navigator;
}

Navigator* Navigator::create(QQmlEngine*, QJSEngine*) {
    // A singleton returned from create() would otherwise belong to the QML engine, which would
    // delete the instance that C++ code still uses.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QUrl Navigator::pageUrl(Page page) {
    const char* path = "app/BlankPage.qml";
    switch (page) {
    case Page::Blank:
        path = "app/BlankPage.qml";
        break;
    case Page::Plans:
        path = "presentation/screens/plans/PlansScreen.qml";
        break;
    case Page::Login:
        path = "presentation/screens/login/LoginScreen.qml";
        break;
    case Page::ProfilePicker:
        path = "presentation/screens/profiles/ProfilePickerScreen.qml";
        break;
    case Page::Player:
        path = "presentation/screens/player/PlayerScreen.qml";
        break;
    case Page::Detail:
        path = "presentation/screens/detail/DetailScreen.qml";
        break;
    case Page::Catalog:
        path = "presentation/screens/catalog/CategoryCatalogView.qml";
        break;
    case Page::Search:
        path = "presentation/screens/search/SearchScreen.qml";
        break;
    case Page::Home:
        path = "presentation/screens/home/HomeScreen.qml";
        break;
    case Page::Profile:
        path = "presentation/screens/profile/ProfileScreen.qml";
        break;
    }
    return QUrl(QStringLiteral("qrc:/Kavro/") + QLatin1String(path));
}

void Navigator::setRootPage(const QUrl& page, const QVariantMap& properties) {
    // Replacing the root keeps its id: a stack with ids 1 and 2 still has 1 and 2 afterwards, and
    // the pages above stay.
    if (m_stack.empty())
        m_stack.push_back({m_nextId++, page, properties});
    else
        m_stack.front() = {m_stack.front().id, page, properties};
    Q_EMIT depthChanged();
}

QUrl Navigator::rootPageUrl() const { return m_stack.empty() ? QUrl() : m_stack.front().url; }

int Navigator::rootPageId() const { return m_stack.empty() ? -1 : m_stack.front().id; }

QVariantMap Navigator::rootPageProperties() const {
    return m_stack.empty() ? QVariantMap() : m_stack.front().properties;
}

QCoro::Task<QVariant> Navigator::push(QUrl page, QVariantMap properties) {
    const int id = m_nextId++;
    m_stack.push_back({id, page, properties});
    Q_EMIT pagePushed(id, page, properties);
    Q_EMIT depthChanged();
    // Wait for this page's own close. Pages can close back to back before this resumes, so the
    // result is kept for us rather than read from the signal.
    while (!m_closedResults.contains(id)) {
        NextSignal closed(this, &Navigator::pageClosed);
        co_await closed;
    }
    // take() also removes the entry, so results of finished pushes don't pile up.
    co_return m_closedResults.take(id);
}

QCoro::Task<QVariant> Navigator::push(Page page, QVariantMap properties) {
    return push(pageUrl(page), std::move(properties));
}

void Navigator::pushPage(const QUrl& page, const QVariantMap& properties) {
    // Nobody waits for this result; the push task frees itself when the page closes.
    auto task = push(page, properties);
    Q_UNUSED(task);
}

void Navigator::pushPage(Page page, const QVariantMap& properties) { pushPage(pageUrl(page), properties); }

bool Navigator::isOnStack(int pageId) const {
    return std::any_of(m_stack.begin(), m_stack.end(), [pageId](const Entry& e) { return e.id == pageId; });
}

bool Navigator::closePage(int pageId, const QVariant& result) {
    if (m_stack.size() <= 1 || m_stack.back().id != pageId)
        return false;
    return pop(result);
}

bool Navigator::pop(const QVariant& result) {
    if (m_stack.size() <= 1)
        return false;
    const int id = m_stack.back().id;
    m_stack.pop_back();
    // Stored before the signals because a waiter wakes on the first pageClosed of any page. If
    // pages 3 and 2 close back to back, the waiter for 2 wakes on 3's signal and misses its own,
    // yet finds its result here when it resumes.
    m_closedResults.insert(id, result);
    Q_EMIT pagePopped(id);
    Q_EMIT depthChanged();
    Q_EMIT pageClosed(id, result);
    return true;
}

}  // namespace kavro
