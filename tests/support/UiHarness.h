#pragma once

#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

// Drives the real QML app (or one page of it) in a real window: find items by objectName,
// click, hover, type, wait on conditions, save screenshots to build/test-shots/.
class UiHarness {
public:
    explicit UiHarness(QSize size = {1280, 720});
    ~UiHarness();

    QQuickView& view() { return *m_view; }

    // The whole root view, with the navigator's root page.
    bool loadApp();
    // One page inside its window frame.
    bool loadPage(const QUrl& page, const QVariantMap& properties = {});
    // Any QML component from the module, as the window's root.
    bool loadComponent(const QUrl& url, const QVariantMap& properties = {});
    // A scene written out here, from QML text, as the window's root.
    bool loadQml(const QByteArray& qml, const QVariantMap& properties = {});

    void resize(QSize size);

    QQuickItem* find(const QString& objectName) const;
    // The first match whose whole ancestry is visible (e.g. on the page at the top of the stack).
    QQuickItem* findVisible(const QString& objectName) const;
    // An item below `item` in the visual tree (delegates of repeaters and views included).
    static QQuickItem* findBelow(QQuickItem* item, const QString& objectName);
    template <class T> T* findAs(const QString& objectName) const { return qobject_cast<T*>(find(objectName)); }
    QQuickItem* root() const;

    QPoint centerOf(QQuickItem* item) const;
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick(QQuickItem* item);
    void hover(QQuickItem* item);
    void moveMouse(QPoint windowPos);
    void drag(QPoint from, QPoint to, int steps = 10);
    void typeText(const QString& text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A key held down: one press, `repeats` auto-repeated presses, one release.
    void holdKey(Qt::Key key, int repeats, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Tab (or Shift+Tab) `times` times; returns the item holding the focus afterwards.
    QQuickItem* tab(int times = 1, bool backwards = false);
    QQuickItem* focusedItem() const;
    // Wheel turns over an item: angleDelta in eighths of a degree (120 = one notch); y > 0 scrolls
    // up, x > 0 scrolls left.
    void wheel(QQuickItem* item, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Press on one item and release over another (or anywhere): a press that must not click.
    void pressAt(QPoint windowPos);
    void releaseAt(QPoint windowPos);

    // Waits for the page stack's transition to end; true once it has.
    bool stackSettled() const;
    // Pops every page above the root one at a time, each after the stack's transition.
    void popToRoot();

    // Waits up to timeoutMs while processing events; true once the condition holds.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
    // Waits for the next frames to be rendered, then grabs the window.
    QImage grab();
    // Saves a screenshot as <shots dir>/<name>.png and returns its path.
    QString screenshot(const QString& name);
    static QString shotsDir();

private:
    bool show(const QUrl& url, const QVariantMap& properties);
    std::unique_ptr<QTemporaryDir> m_scenes;  // outlives the view that loaded them
    int m_sceneCount = 0;
    std::unique_ptr<QQuickView> m_view;
};
