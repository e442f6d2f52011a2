/*
 * Hosts a QML scene in a QQuickView and turns test calls into input events on that window. The
 * load methods end in show(), which has to succeed before items are looked up or clicked, because
 * root() is null until then. Input goes to the window at scene coordinates or through its focus,
 * as a user's would, so an item that is covered or unfocused does not receive it. Methods that
 * have to see a result poll with waitFor(), which keeps the event loop running. The navigator is
 * one instance for the whole process, so its page stack carries over from one harness to the next.
 */
#include "UiHarness.h"

#include "app/KavroApp.h"
#include "app/Navigator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

// The engine is configured here because show() may load a scene at any time after. The root item
// follows the window's size, so resize() alone is enough to change the layout.
UiHarness::UiHarness(QSize size) : m_view(std::make_unique<QQuickView>()) {
    kavro::KavroApp::configureEngine(*m_view->engine());
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setColor(Qt::black);
    m_view->resize(size);
}

UiHarness::~UiHarness() = default;

bool UiHarness::show(const QUrl& url, const QVariantMap& properties) {
    // Initial properties apply while the root object is being created, so they have to be set
    // before the source.
    m_view->setInitialProperties(properties);
    m_view->setSource(url);
    // Anything short of Ready is a failure, including a url that would still be loading.
    if (m_view->status() != QQuickView::Ready) {
        for (const auto& e : m_view->errors())
            qWarning().noquote() << e.toString();
        return false;
    }
    m_view->show();
    m_view->requestActivate();
    if (!QTest::qWaitForWindowExposed(m_view.get()))
        return false;
    // Keys reach the focused item only once the window is active; on a loaded machine that can
    // come after the first frame.
    waitFor([this] { return m_view->isActive(); }, 3000);
    // True means loaded and exposed; the wait for activation gives up after 3 s without changing
    // the result.
    return true;
}

bool UiHarness::loadApp() {
    // Only an empty stack gets the first page. If an earlier harness left pages behind, they are
    // shown again unless popToRoot() ran.
    if (kavro::Navigator::instance()->depth() == 0)
        kavro::Navigator::instance()->setRootPage(kavro::KavroApp::firstPageUrl(), kavro::KavroApp::firstPageProperties());
    return show(kavro::KavroApp::rootViewUrl(), {});
}

bool UiHarness::loadPage(const QUrl& page, const QVariantMap& properties) {
    // The page is created inside the frame, so root() is the frame; find the page itself by its
    // objectName.
    return show(QUrl(QStringLiteral("qrc:/Kavro/app/PageFrame.qml")),
                {{QStringLiteral("pageUrl"), page}, {QStringLiteral("pageProperties"), properties}});
}

bool UiHarness::loadComponent(const QUrl& url, const QVariantMap& properties) { return show(url, properties); }

bool UiHarness::loadQml(const QByteArray& qml, const QVariantMap& properties) {
    if (!m_scenes)
        m_scenes = std::make_unique<QTemporaryDir>();
    // A name of its own each time: the engine keeps what it compiled for a file name.
    QFile file(m_scenes->filePath(QStringLiteral("Scene%1.qml").arg(++m_sceneCount)));
    // A short write counts as a failure, so a truncated scene is never loaded.
    if (!file.open(QIODevice::WriteOnly) || file.write(qml) != qml.size())
        return false;
    // Closing flushes the text to disk before the engine reads the file.
    file.close();
    return show(QUrl::fromLocalFile(file.fileName()), properties);
}

void UiHarness::resize(QSize size) {
    m_view->resize(size);
    waitFor([&] { return m_view->size() == size; }, 2000);
}

QQuickItem* UiHarness::root() const { return m_view->rootObject(); }

namespace {
// Visual children (delegates of repeaters and views) are not always QObject children, so walk
// both trees.
QQuickItem* findIn(QQuickItem* item, const QString& objectName, bool visibleOnly = false) {
    // A hidden item ends the search of its whole subtree. The null check lets callers pass root()
    // before anything is loaded.
    if (!item || (visibleOnly && !item->isVisible()))
        return nullptr;
    // Depth first, the item itself before its children: with duplicate names the first in that
    // order wins.
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findIn(child, objectName, visibleOnly))
            return found;
    return nullptr;
}
}  // namespace

QQuickItem* UiHarness::find(const QString& objectName) const {
    // The root's visual tree comes first, then the window's content item, which also holds the
    // overlay where popups live, and last the QObject tree for items with no visual parent.
    if (QQuickItem* found = findIn(root(), objectName))
        return found;
    if (QQuickItem* found = findIn(m_view->contentItem(), objectName))
        return found;
    return root() ? root()->findChild<QQuickItem*>(objectName) : nullptr;
}

QQuickItem* UiHarness::findBelow(QQuickItem* item, const QString& objectName) {
    if (!item)
        return nullptr;
    // Starting from the children keeps `item` itself from matching when it has the same name.
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findIn(child, objectName))
            return found;
    return nullptr;
}

QQuickItem* UiHarness::findVisible(const QString& objectName) const {
    return findIn(m_view->contentItem(), objectName, true);
}

QPoint UiHarness::centerOf(QQuickItem* item) const {
    // Mapping the item's own middle takes in scaling and other transforms. An unscaled 101x40 item
    // at (10, 20) gives (60.5, 40), rounded to (61, 40). The item must not be null.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void UiHarness::click(QQuickItem* item, Qt::MouseButton button) {
    QTest::mouseClick(m_view.get(), button, Qt::NoModifier, centerOf(item));
}

void UiHarness::doubleClick(QQuickItem* item) {
    QTest::mouseDClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centerOf(item));
}

void UiHarness::hover(QQuickItem* item) {
    // Qt drops a move to where the pointer already is (say, where the previous test's window
    // left it), so step beside the point first.
    const QPoint center = centerOf(item);
    moveMouse(center + QPoint(1, 0));
    moveMouse(center);
}

void UiHarness::moveMouse(QPoint windowPos) { QTest::mouseMove(m_view.get(), windowPos); }

void UiHarness::drag(QPoint from, QPoint to, int steps) {
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps rounding from adding up, and the last step lands
        // exactly on `to`. From x = 0 to 50 in 10 steps the pointer visits 5, 10 and so on to 50.
        const QPoint p = from + (to - from) * i / steps;
        QTest::mouseMove(m_view.get(), p, 16);
    }
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, to, 16);
}

void UiHarness::typeText(const QString& text) {
    // Key events carrying the text, so non-ASCII letters (ñ, á) type too.
    for (const QChar c : text) {
        // The key code is unknown, so only handlers that read the event's text react. Use key()
        // for Return, arrows and shortcuts.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(m_view.get(), &press);
        QGuiApplication::sendEvent(m_view.get(), &release);
    }
}

void UiHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(m_view.get(), key, modifiers); }

void UiHarness::holdKey(Qt::Key key, int repeats, Qt::KeyboardModifiers modifiers) {
    auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QGuiApplication::sendEvent(m_view.get(), &event);
    };
    // Three repeats make eight events: the first press, three release and press pairs, and the
    // final release, the only one not marked auto-repeat.
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        // X11 sends a release and a press for every repeat, both marked auto-repeat.
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
}

QQuickItem* UiHarness::tab(int times, bool backwards) {
    for (int i = 0; i < times; ++i)
        QTest::keyClick(m_view.get(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    return focusedItem();
}

QQuickItem* UiHarness::focusedItem() const { return m_view->activeFocusItem(); }

void UiHarness::wheel(QQuickItem* item, QPoint angleDelta, Qt::KeyboardModifiers modifiers) {
    const QPointF local = centerOf(item);
    // The empty pixel delta and missing scroll phase make this a notched mouse wheel, not a
    // touchpad.
    QWheelEvent event(local, m_view->mapToGlobal(local), QPoint(), angleDelta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(m_view.get(), &event);
}

void UiHarness::pressAt(QPoint windowPos) { QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, windowPos); }

void UiHarness::releaseAt(QPoint windowPos) {
    // The move comes first so that the pressed item sees the pointer leave before the button goes
    // up.
    QTest::mouseMove(m_view.get(), windowPos);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, windowPos);
}

bool UiHarness::stackSettled() const {
    // Generous: on a loaded machine under the sanitizers a transition can take seconds.
    return waitFor([&] { return !find(QStringLiteral("pageStack"))->property("busy").toBool(); }, 15000);
}

void UiHarness::popToRoot() {
    // Without a loaded scene there is no transition to wait for. The last pop is not waited for
    // either; call stackSettled() if its transition matters.
    while (kavro::Navigator::instance()->canPop()) {
        if (root())
            stackSettled();
        kavro::Navigator::instance()->pop();
    }
}

bool UiHarness::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns at once, without
    // processing events.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QImage UiHarness::grab() {
    // Let animations and pending polish settle for a couple of frames.
    QSignalSpy swapped(m_view.get(), &QQuickWindow::frameSwapped);
    m_view->update();
    // A still scene may never draw a second frame, so the wait ends after a second and the grab
    // goes ahead.
    waitFor([&] { return swapped.count() >= 2; }, 1000);
    return m_view->grabWindow();
}

QString UiHarness::shotsDir() {
    QString dir = qEnvironmentVariable("KAVRO_TEST_SHOTS_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(KAVRO_DEFAULT_SHOTS_DIR);
    QDir().mkpath(dir);
    return dir;
}

QString UiHarness::screenshot(const QString& name) {
    const QString path = shotsDir() + u'/' + name + QStringLiteral(".png");
    grab().save(path);
    return path;
}
