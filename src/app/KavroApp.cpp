/*
 * Prepares the look and the QML engine, then loads the root view into a window. attach() makes
 * sure the navigator holds a first page before it loads the view; it does not call
 * applyApplicationLook(), so the caller runs that first.
 */
#include "KavroApp.h"

#include "Navigator.h"

#include "core/theme/AppleTvTheme.h"
#include "core/theme/Fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>
#include <QTextStream>

namespace kavro {

QUrl KavroApp::firstPageUrl() { return Navigator::pageUrl(Navigator::Page::Home); }

QVariantMap KavroApp::firstPageProperties() { return {}; }

void KavroApp::applyApplicationLook() {
    installFontFallbacks();
    QFont font(AppleTvTheme::applicationFontFamily());
    font.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(font);
    // The style takes effect only if it is set before QML that imports Qt Quick Controls is
    // loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

void KavroApp::configureEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

bool KavroApp::attach(QQuickView& view) {
    configureEngine(*view.engine());
    view.setTitle(title());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // A root page set earlier by the caller is kept.
    if (Navigator::instance()->depth() == 0)
        Navigator::instance()->setRootPage(firstPageUrl(), firstPageProperties());
    view.setSource(rootViewUrl());
    if (view.status() == QQuickView::Error) {
        QTextStream err(stderr);
        for (const auto& e : view.errors())
            err << e.toString() << '\n';
        return false;
    }
    return true;
}

}  // namespace kavro
