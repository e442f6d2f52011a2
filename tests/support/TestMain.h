#pragma once

// Test executables link the app's QML module statically; this pulls its registration in.
#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include "app/KavroApp.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

// Like QTEST_MAIN, with the app's graphics and style settings.
#define KAVRO_TEST_MAIN(TestClass)                                        \
    int main(int argc, char** argv) {                                     \
        kavro::KavroApp::prepareGraphics();                               \
        QGuiApplication app(argc, argv);                                  \
        QGuiApplication::setApplicationName(QStringLiteral("kavro-test")); \
        kavro::KavroApp::applyApplicationLook();                          \
        QTEST_SET_MAIN_SOURCE_PATH                                        \
        TestClass tc;                                                     \
        return QTest::qExec(&tc, argc, argv);                             \
    }
