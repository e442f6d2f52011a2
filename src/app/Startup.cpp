#include "Startup.h"

#include "KavroApp.h"
#include "core/constants/ApiConstants.h"
#include "core/theme/AppleTvTheme.h"
#include "platform/IdleMemoryTrim.h"
#include "platform/SingleInstance.h"
#include "platform/mpris/MprisService.h"
#include "platform/WindowManager.h"
#include "platform/pip/PipWindowHost.h"
#include "platform/player/PlayerEngine.h"
#include "platform/player/ProbeNoiseFilter.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QProcessEnvironment>
#include <QQuickStyle>
#include <QQuickView>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

namespace kavro {

namespace {
constexpr QSize kStartSize{1280, 720};
constexpr QSize kMinimumSize{850, 500};

QHash<QString, QString> kavroEnvironment() {
    QHash<QString, QString> env;
    const auto system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        if (key.startsWith(QStringLiteral("KAVRO_")))
            env.insert(key, system.value(key));
    return env;
}
}  // namespace

void applyWindowOptions(WindowManager& manager) {
    manager.waitUntilReadyToShow();
    manager.setTitleBarStyle(WindowManager::TitleBarStyle::Hidden, true);
    // Full screen, maximised and minimised states are left first, so that the size and position
    // below apply to a normal window.
    if (manager.isFullScreen())
        manager.setFullScreen(false);
    if (manager.isMaximized())
        manager.unmaximize();
    if (manager.isMinimized())
        manager.restore();
    manager.setSize(kStartSize);
    // Comes after setSize because the centred position depends on the size.
    manager.center();
    manager.setMinimumSize(kMinimumSize);
    manager.setBackgroundColor(QColor(0, 0, 0, 0));
    manager.setSkipTaskbar(false);
}

void showWindow(WindowManager& manager) {
    if (manager.isMinimized())
        manager.restore();
    manager.show();
    manager.focus();
}

int runKavro(int argc, char** argv) {
    // Help needs no display: answer it before the user-interface layer exists.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            QTextStream(stdout) << loadSettings(std::nullopt, {}, {QStringLiteral("kavro"), QStringLiteral("--help")}).helpText;
            return 0;
        }
    }
    // Before any thread exists: hardware-decoder probing lines stay out of the terminal.
    ProbeNoiseFilter::install();
    // 1. User-interface layer. libmpv renders through OpenGL only.
    KavroApp::prepareGraphics();
    QQuickWindow::setDefaultAlphaBuffer(true);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kavro"));
    QGuiApplication::setApplicationDisplayName(KavroApp::title());
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kavro"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Kavro/images/icon.svg")));
    KavroApp::applyApplicationLook();

    const SettingsLoadResult loaded = loadSettings(defaultConfigFilePath(), kavroEnvironment(), app.arguments());
    if (loaded.helpRequested) {
        QTextStream(stdout) << loaded.helpText;
        return 0;
    }
    for (const QString& error : loaded.errors)
        QTextStream(stderr) << "kavro: " << error << " (se ignora)\n";
    ApiConstants::setSettings(loaded.settings);

    // A second start brings the running window forward instead of opening another player.
    SingleInstance instance(SingleInstance::defaultSocketPath());
    if (!instance.claim()) {
        QTextStream(stdout) << "KAVRO ya está abierto: se muestra su ventana.\n";
        return 0;
    }

    // 2. Player engine: without it there is no app.
    if (!PlayerEngine::initialize())
        return 1;

    // 3. Window manager.
    WindowManager& manager = *WindowManager::instance();
    manager.ensureInitialized();

    QQuickView view;
    view.setColor(Qt::black);
    manager.attach(&view);
    new IdleMemoryTrim(&view);  // owned by the window

    // The window's picture-in-picture side, where the platform allows it.
    PipWindowHost::install(&view, ApiConstants::pipChannelName(), &view);

    QObject::connect(&instance, &SingleInstance::raiseRequested, &view, [&manager] { showWindow(manager); });

    // The desktop's media controls; without a session bus the app plays as before.
    MprisService mpris;
    mpris.setRaiser([&manager] { showWindow(manager); });
    mpris.registerOn(QDBusConnection::sessionBus());

    // 4. Window options, then 5. show without waiting for it.
    applyWindowOptions(manager);
    QTimer::singleShot(0, &view, [&manager] { showWindow(manager); });

    // 6. Root view.
    if (!KavroApp::attach(view))
        return 1;
    return app.exec();
}

}  // namespace kavro
