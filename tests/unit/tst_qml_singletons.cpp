/*
 * Checks that a QML singleton name resolves to the same object C++ code gets from its instance
 * accessor. Each data row supplies a name and the expected pointer, and the test body compiles a
 * tiny QML probe that reads the name back.
 */
#include "TestMain.h"

#include "app/Navigator.h"
#include "data/services/ProfileService.h"
#include "platform/WindowManager.h"
#include "presentation/views/WindowFrameController.h"

#include <QQmlComponent>
#include <QQmlEngine>

using namespace kavro;

// QML must see the very objects C++ drives; a second instance would silently miss every change.
class QmlSingletonsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qmlSeesTheProcessWideInstance_data() {
        QTest::addColumn<QString>("qmlName");
        // Rows must stream exactly this type, hence the upcasts to QObject* below.
        QTest::addColumn<QObject*>("instance");
        QTest::newRow("Navigator") << "Navigator" << static_cast<QObject*>(Navigator::instance());
        QTest::newRow("WindowManager") << "WindowManager" << static_cast<QObject*>(WindowManager::instance());
        QTest::newRow("WindowFrameController") << "WindowFrameController"
                                               << static_cast<QObject*>(WindowFrameController::instance());
        QTest::newRow("ProfileService") << "ProfileService" << static_cast<QObject*>(&ProfileService::instance());
    }

    void qmlSeesTheProcessWideInstance() {
        QFETCH(QString, qmlName);
        QFETCH(QObject*, instance);
        QQmlEngine engine;
        QQmlComponent c(&engine);
        // For the Navigator row this yields "property var s: Navigator", unquoted, so QML resolves
        // it as an identifier.
        c.setData(QStringLiteral("import QtQml\nimport Kavro\nQtObject { property var s: %1 }").arg(qmlName).toUtf8(),
                  QUrl(QStringLiteral("qrc:/Probe.qml")));
        // Null if the probe fails to compile; declared after the engine, so it is destroyed first.
        std::unique_ptr<QObject> probe(c.create());
        QVERIFY2(probe, qPrintable(c.errorString()));
        QCOMPARE(probe->property("s").value<QObject*>(), instance);
    }
};

KAVRO_TEST_MAIN(QmlSingletonsTest)
#include "tst_qml_singletons.moc"
