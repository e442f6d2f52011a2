// Start-up: from process start to the home page interactive (top bar shown, every picture on
// screen drawn), as a guest and signed in, against a bare Qt Quick window showing one picture
// from the same service, started the same way. Rounds alternate; medians. Every run starts
// with empty picture caches. Also: the catalog requests each start-up sends, and the app's
// memory after scrolling every shelf end to end and back (signed in).
//
//   tests/support/xvfb-run-test build/bench/bench_startup [--rounds 5]
#include "DevServerProcess.h"
#include "ScreenFixture.h"

#include "core/constants/ApiConstants.h"
#include "data/services/ApiService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kavro;

namespace {

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Launch {
    double ms = -1;
    QByteArray output;
};

// Runs `program` until it prints "ready" (the time) and exits; empty caches in `home`. With
// `shaders`, the program's shader caches (all it keeps under XDG_CACHE_HOME: Mesa's compiled
// shaders, Qt's program binaries and generated effect shaders) live there instead and are kept
// from one start to the next, as on a user's machine after the first start.
Launch launch(const QString& program, const QStringList& args, const QString& home, const QString& configDir,
              const QStringList& extraEnv = {}, const QString& shaders = {}) {
    QDir(home).removeRecursively();
    for (const char* sub : {"cache", "data", "runtime", "tmp"})
        QDir().mkpath(home + u'/' + QLatin1String(sub));
    if (!shaders.isEmpty())
        QDir().mkpath(shaders);
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), shaders.isEmpty() ? home + QStringLiteral("/cache") : shaders);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));  // the picture loader's disk cache
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    for (const QString& pair : extraEnv)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Launch result;
    QElapsedTimer clock;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &p, [&] {
        result.output += p.readAllStandardOutput();
        if (result.ms < 0 && result.output.contains("ready\n"))
            result.ms = double(clock.nsecsElapsed()) / 1e6;
    });
    clock.start();
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    result.output += p.readAllStandardOutput();
    return result;
}

int catalogRequests(const DevServerProcess& server) {
    static const QRegularExpression line(QStringLiteral("^GET /api/contents"), QRegularExpression::MultilineOption);
    return int(server.logText().count(line));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("rounds"), QStringLiteral("n"), QStringLiteral("5"));
    cli.addOption(roundsOpt);
    cli.process(app);
    const int rounds = std::max(1, cli.value(roundsOpt).toInt());

    const QString dir = QCoreApplication::applicationDirPath();
    const QString appExe = dir + QStringLiteral("/startup_probe_app");
    const QString bareExe = dir + QStringLiteral("/startup_probe_bare");

    DevServerProcess server;
    if (!server.start()) {
        std::printf("bench_startup: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QTemporaryDir work;
    const QString guestConfig = work.filePath(QStringLiteral("guest-config"));
    const QString signedConfig = work.filePath(QStringLiteral("signed-config"));
    QDir().mkpath(guestConfig);
    QDir().mkpath(signedConfig);
    // The signed-in runs read the token from their own preferences file.
    qputenv("XDG_CONFIG_HOME", signedConfig.toLocal8Bit());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!ScreenFixture::await(ApiService::instance().saveToken(server.demoToken(DevServerProcess::DemoUser::Regular)))
             .value_or(false)) {
        std::printf("bench_startup: cannot store the token\n");
        return 1;
    }
    const QStringList appArgs = {QStringLiteral("--base-url"), server.baseUrlString()};
    const QString picture = server.baseUrlString() + QStringLiteral("/media/banners/mov-001.jpg");
    const QString home = work.filePath(QStringLiteral("home"));

    std::vector<double> bare, guest, signedIn;
    int guestCatalog = -1, signedCatalog = -1;
    for (int i = 0; i < rounds; ++i) {
        bare.push_back(launch(bareExe, {picture}, home, guestConfig).ms);
        int before = catalogRequests(server);
        guest.push_back(launch(appExe, appArgs, home, guestConfig).ms);
        guestCatalog = catalogRequests(server) - before;
        before = catalogRequests(server);
        signedIn.push_back(launch(appExe, appArgs, home, signedConfig).ms);
        signedCatalog = catalogRequests(server) - before;
        std::printf("round %d: bare %.0f ms, guest %.0f ms, signed in %.0f ms\n", i + 1, bare.back(), guest.back(),
                    signedIn.back());
        std::fflush(stdout);
    }
    const double b = median(bare), g = median(guest), s = median(signedIn);
    std::printf("process start -> interactive (median of %d, interleaved, empty caches): bare window %.0f ms, "
                "home as guest %.0f ms (%.2fx), home signed in %.0f ms (%.2fx); goal at most 2x\n",
                rounds, b, g, g / b, s, s / b);

    // Every start after the first: the shaders compiled before are on disk (the picture
    // caches still empty). On llvmpipe compiling them is most of a first start.
    const QString bareShaders = work.filePath(QStringLiteral("bare-shaders"));
    const QString appShaders = work.filePath(QStringLiteral("app-shaders"));
    launch(bareExe, {picture}, home, guestConfig, {}, bareShaders);
    launch(appExe, appArgs, home, signedConfig, {}, appShaders);
    std::vector<double> bareWarm, guestWarm, signedWarm;
    for (int i = 0; i < rounds; ++i) {
        bareWarm.push_back(launch(bareExe, {picture}, home, guestConfig, {}, bareShaders).ms);
        guestWarm.push_back(launch(appExe, appArgs, home, guestConfig, {}, appShaders).ms);
        signedWarm.push_back(launch(appExe, appArgs, home, signedConfig, {}, appShaders).ms);
    }
    const double bw = median(bareWarm), gw = median(guestWarm), sw = median(signedWarm);
    std::printf("the same with the shaders of an earlier start kept (median of %d): bare window %.0f ms, "
                "home as guest %.0f ms (%.2fx), home signed in %.0f ms (%.2fx)\n",
                rounds, bw, gw, gw / bw, sw, sw / bw);
    std::printf("catalog requests per start-up: guest %d, signed in %d\n", guestCatalog, signedCatalog);

    const Launch scrolled = launch(appExe, appArgs, home, signedConfig, {QStringLiteral("BENCH_SCROLL=1")});
    const Launch plain = launch(bareExe, {picture}, home, guestConfig, {QStringLiteral("BENCH_SCROLL=1")});
    std::printf("%s", plain.output.mid(plain.output.indexOf("memory")).constData());
    const QByteArray memory = scrolled.output.mid(scrolled.output.indexOf("memory"));
    std::printf("%s", memory.isEmpty() ? "memory: the scroll run did not finish\n" : memory.constData());
    std::printf("goal: at most 150 MB resident\n");
    const bool ok = b > 0 && g > 0 && s > 0 && !memory.isEmpty();
    return ok ? 0 : 1;
}
