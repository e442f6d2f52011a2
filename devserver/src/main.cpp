// kavro-devserver: the local stand-in for the KAVRO service (catalog, accounts, streams).

#include "Catalog.h"
#include "Database.h"
#include "MediaGenerator.h"
#include "Server.h"
#include "Store.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <chrono>
#include <thread>

using namespace kavro::devserver;

namespace {

// Serves as the default of --api-key, so main's check for an empty key trips only when the option
// is given an empty value.
constexpr const char* kDefaultApiKey = "kvrdev-4c1f0a9e7b3d52e8a6f1c0b9d7e3a2f5c84";

// Returns the exit code for a refused start, so that callers can print and leave in one statement.
// Once the signal thread runs, the result has to go through finish() as well.
int fail(const QString& message) {
    std::fprintf(stderr, "kavro-devserver: %s\n", qPrintable(message));
    return 2;
}

// Tells early whether the port is free, before minutes of media generation.
bool portIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // Without this option, connections of an earlier run that linger in TIME_WAIT could make the
    // probe fail just after a restart.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding is enough to learn whether the port is taken, so the probe never listens. The port
    // is given up again on close, and another process can take it before the server binds; main
    // therefore checks the result of server.bind() too.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Finds out by really writing a byte, since permission bits alone don't tell about read-only
// mounts. mkpath also succeeds when the folder already exists, and the temporary file removes
// itself when probe goes out of scope.
bool folderIsWritable(const QString& dir) {
    if (!QDir().mkpath(dir)) return false;
    QTemporaryFile probe(dir + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open() && probe.write("x", 1) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Signals are taken by one thread with sigwait, so block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Painting needs fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavro-devserver"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Local demo service for the KAVRO desktop client."));
    cli.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                     QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Folder for the state (required)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption mediaOpt(QStringLiteral("media"),
                                      QStringLiteral("Folder for generated pictures and clips (default DATA/media)."),
                                      QStringLiteral("DIR"));
    const QCommandLineOption keyOpt(QStringLiteral("api-key"), QStringLiteral("Expected X-API-Token value."),
                                    QStringLiteral("K"), QString::fromLatin1(kDefaultApiKey));
    const QCommandLineOption approveOpt(QStringLiteral("auto-approve"),
                                        QStringLiteral("Approve QR and device-code sign-ins after two polls."));
    const QCommandLineOption latencyOpt(QStringLiteral("latency-ms"), QStringLiteral("Delay added to every request."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption botOpt(QStringLiteral("bot-url"), QStringLiteral("Bot link put in QR sign-in links."),
                                    QStringLiteral("URL"), QStringLiteral("https://t.me/KavroBot"));
    const QCommandLineOption headersOpt(QStringLiteral("log-headers"),
                                        QStringLiteral("Also log request headers (credentials are never logged)."));
    const QCommandLineOption noKeepAliveOpt(QStringLiteral("no-keep-alive"),
                                            QStringLiteral("Close each connection after one answer."));
    cli.addOptions({portOpt, dataOpt, mediaOpt, keyOpt, approveOpt, latencyOpt, botOpt, headersOpt, noKeepAliveOpt});
    if (!cli.parse(app.arguments())) return fail(cli.errorText());
    if (cli.isSet(QStringLiteral("help"))) cli.showHelp(0);
    if (!cli.positionalArguments().isEmpty()) return fail(QStringLiteral("unexpected argument ") + cli.positionalArguments().first());

    bool ok = false;
    const int port = cli.value(portOpt).toInt(&ok);
    if (!ok || port < 0 || port > 65535) return fail(QStringLiteral("--port must be a number from 0 to 65535"));
    const int latency = cli.value(latencyOpt).toInt(&ok);
    if (!ok || latency < 0 || latency > 60000) return fail(QStringLiteral("--latency-ms must be 0 to 60000"));
    if (!cli.isSet(dataOpt) || cli.value(dataOpt).isEmpty()) return fail(QStringLiteral("--data DIR is required"));
    const QString dataDir = QDir(cli.value(dataOpt)).absolutePath();
    const QString mediaDir = QDir(cli.isSet(mediaOpt) ? cli.value(mediaOpt) : dataDir + QStringLiteral("/media")).absolutePath();
    const std::string apiKey = cli.value(keyOpt).toStdString();
    if (apiKey.empty()) return fail(QStringLiteral("--api-key must not be empty"));

    if (!folderIsWritable(dataDir)) return fail(QStringLiteral("the data folder %1 is not writable").arg(dataDir));
    if (!folderIsWritable(mediaDir)) return fail(QStringLiteral("the media folder %1 is not writable").arg(mediaDir));
    if (port != 0 && !portIsFree(port)) return fail(QStringLiteral("port %1 on 127.0.0.1 is already in use").arg(port));

    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::mutex runningMutex;
    Server* running = nullptr;
    // Keeps asking the server to stop: a signal may land just before it starts listening.
    std::thread signalThread([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        stop = true;
        while (!done) {
            {
                std::lock_guard g(runningMutex);
                if (running) running->stop();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    auto finish = [&](int code) {
        done = true;
        if (!stop.exchange(true)) pthread_kill(signalThread.native_handle(), SIGTERM);
        signalThread.join();
        return code;
    };

    QFile seedFile(QStringLiteral(":/devserver/catalog.json"));
    if (!seedFile.open(QIODevice::ReadOnly)) return finish(fail(QStringLiteral("the built-in catalog is missing")));
    const QByteArray seed = seedFile.readAll();
    std::optional<Catalog> catalog;
    try {
        catalog = Catalog::fromSeed(seed.toStdString());
    } catch (const std::exception& e) {
        return finish(fail(QStringLiteral("the built-in catalog is unreadable: %1").arg(QString::fromUtf8(e.what()))));
    }

    QElapsedTimer timer;
    timer.start();
    MediaGenerator media(mediaDir.toStdString(), *catalog,
                         QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().toStdString());
    if (!media.ensure(stop)) {
        if (stop) return finish(0);
        return finish(fail(QStringLiteral("media generation failed: %1").arg(QString::fromStdString(media.error()))));
    }
    if (media.generatedSomething())
        std::fprintf(stderr, "kavro-devserver: media generated in %s in %.1f s\n", qPrintable(mediaDir),
                     static_cast<double>(timer.elapsed()) / 1000.0);

    try {
        Database db((dataDir + QStringLiteral("/kavro-devserver.sqlite3")).toStdString());
        Store store(db, cli.isSet(approveOpt));
        const auto tokens = store.init((dataDir + QStringLiteral("/demo-tokens.json")).toStdString());

        Server server(*catalog, store,
                      ServerOptions{mediaDir.toStdString(), apiKey, cli.value(botOpt).toStdString(), latency, cli.isSet(headersOpt),
                                    !cli.isSet(noKeepAliveOpt)});
        const int bound = server.bind(port);
        if (bound <= 0) return finish(fail(QStringLiteral("port %1 on 127.0.0.1 is already in use").arg(port)));

        for (const auto& t : tokens)
            std::printf("demo token %s: %s  (%s)\n", demoUserName(t.user), t.token.c_str(), t.label.c_str());
        std::printf("approve sign-ins at http://127.0.0.1:%d/dev%s\n", bound,
                    cli.isSet(approveOpt) ? " (or wait: --auto-approve approves after two polls)" : "");
        std::printf("listening on 127.0.0.1:%d\n", bound);
        std::fflush(stdout);

        {
            std::lock_guard g(runningMutex);
            running = &server;
        }
        if (!stop) server.run();
        {
            std::lock_guard g(runningMutex);
            running = nullptr;
        }
        std::fprintf(stderr, "kavro-devserver: stopped\n");
    } catch (const std::exception& e) {
        return finish(fail(QStringLiteral("cannot start: %1").arg(QString::fromUtf8(e.what()))));
    }
    return finish(0);
}
