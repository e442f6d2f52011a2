#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;
class QQuickView;

namespace kavro {

// The root view: title, theme, the page stack (first page) and the frame around each page.
class KavroApp {
public:
    static QString title() { return QStringLiteral("KAVRO"); }
    static QUrl rootViewUrl() { return QUrl(QStringLiteral("qrc:/Kavro/app/KavroApp.qml")); }
    static QUrl firstPageUrl();
    static QVariantMap firstPageProperties();

    // Before the application object: the graphics setup shared by the app, the UI tests and
    // the benchmarks (OpenGL for libmpv, windows without depth and stencil buffers).
    static void prepareGraphics();
    // Process-wide look (font, controls style) shared by the app and the UI tests.
    static void applyApplicationLook();
    // Engine-wide setup shared by the app and the UI tests.
    static void configureEngine(QQmlEngine& engine);
    // Loads the root view into the window; the first page opens in it.
    static bool attach(QQuickView& view);
};

}  // namespace kavro
