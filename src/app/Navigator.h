#pragma once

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

    // "presentation/screens/plans/PlansScreen.qml" -> the page inside the app's QML module.
    static QUrl pageUrl(const QString& relativePath);

    // The first page; it is never popped.
    void setRootPage(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE QUrl rootPageUrl() const;
    Q_INVOKABLE QVariantMap rootPageProperties() const;

    QCoro::Task<QVariant> push(QUrl page, QVariantMap properties = {});
    Q_INVOKABLE void pushPage(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE bool pop(const QVariant& result = QVariant());
    Q_INVOKABLE bool canPop() const { return m_stack.size() > 1; }

    int depth() const { return int(m_stack.size()); }
    QUrl currentPage() const { return m_stack.empty() ? QUrl() : m_stack.back().url; }

Q_SIGNALS:
    void depthChanged();
    void pagePushed(int pageId, const QUrl& page, const QVariantMap& properties);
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
};

}  // namespace kavro
