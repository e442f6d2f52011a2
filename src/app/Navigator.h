#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include <QCoroTask>

#include <vector>

namespace kavro {

// The one page stack. Pages are only pushed and popped; a push completes with the result
// the page was popped with (an invalid QVariant when it closed without one).
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
public:
    // No default constructor: QML must take the process-wide instance through create().
    explicit Navigator(QObject* parent);
    static Navigator* instance();
    static Navigator* create(QQmlEngine*, QJSEngine*);

    // Every page the app can show. A new page gets an entry here and a line in pageUrl().
    enum class Page { Blank, Plans, Login, ProfilePicker, Player, Detail, Catalog, Search, Home, Profile };
    Q_ENUM(Page)
    // The page's QML file inside the app's module.
    Q_INVOKABLE static QUrl pageUrl(kavro::Navigator::Page page);

    // The first page; it is never popped.
    void setRootPage(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE QUrl rootPageUrl() const;
    Q_INVOKABLE QVariantMap rootPageProperties() const;
    Q_INVOKABLE int rootPageId() const;

    QCoro::Task<QVariant> push(QUrl page, QVariantMap properties = {});
    QCoro::Task<QVariant> push(Page page, QVariantMap properties = {});
    // Pushes without waiting for the result.
    Q_INVOKABLE void pushPage(const QUrl& page, const QVariantMap& properties = {});
    void pushPage(Page page, const QVariantMap& properties = {});
    // Pops the top page, whichever it is. Pages close themselves with closePage instead.
    bool pop(const QVariant& result = QVariant());
    // Pops the page only while it is the top one: a late close from a page that is already
    // gone, or that has a page above it, changes nothing.
    Q_INVOKABLE bool closePage(int pageId, const QVariant& result = QVariant());
    bool isOnStack(int pageId) const;
    Q_INVOKABLE bool canPop() const { return m_stack.size() > 1; }

    int depth() const { return int(m_stack.size()); }
    QUrl currentPage() const { return m_stack.empty() ? QUrl() : m_stack.back().url; }
    int currentPageId() const { return m_stack.empty() ? -1 : m_stack.back().id; }

Q_SIGNALS:
    void depthChanged();
    void pagePushed(int pageId, const QUrl& page, const QVariantMap& properties);
    // The page is off the stack: it stops its timers and tears down here, before the page
    // that pushed it hears pageClosed.
    void pagePopped(int pageId);
    void pageClosed(int pageId, const QVariant& result);

private:
    struct Entry {
        int id;
        QUrl url;
        QVariantMap properties;
    };
    std::vector<Entry> m_stack;
    int m_nextId = 1;
    QHash<int, QVariant> m_closedResults;  // closed pages whose push has not resumed yet
};

}  // namespace kavro
