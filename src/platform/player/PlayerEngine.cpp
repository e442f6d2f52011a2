/*
 * Checks once whether libmpv can be used here and remembers the answer. The first initialize()
 * sets the numeric locale, compares API versions and creates a trial core. Later calls return the
 * stored result, failure included, until resetForTesting() clears it.
 */
#include "PlayerEngine.h"

#include <mpv/client.h>

#include <QString>
#include <QTextStream>

#include <clocale>

namespace kavro {

namespace {
enum class EngineState { NotTried, Ready, Failed };
EngineState g_state = EngineState::NotTried;
PlayerEngine::CoreFactory g_factory = &mpv_create;

bool fail(const QString& why) {
    QTextStream(stdout) << "[KAVRO Player]: No se pudo inicializar el motor de video (libmpv): " << why << Qt::endl;
    g_state = EngineState::Failed;
    return false;
}
}  // namespace

bool PlayerEngine::initialize() {
    if (g_state != EngineState::NotTried)
        return g_state == EngineState::Ready;
    // libmpv parses numbers with the C locale and refuses to start under any other.
    std::setlocale(LC_NUMERIC, "C");

    const unsigned long runtime = mpv_client_api_version();
    // The high 16 bits are the major version, the low 16 the minor: 0x20003 is 2.3 and passes
    // against any 2.x header.
    if ((runtime >> 16) != (MPV_CLIENT_API_VERSION >> 16))
        return fail(QStringLiteral("versión de la API de cliente %1.%2, se esperaba %3.x")
                        .arg(runtime >> 16)
                        .arg(runtime & 0xffff)
                        .arg(MPV_CLIENT_API_VERSION >> 16));

    mpv_handle* probe = g_factory ? g_factory() : nullptr;
    if (!probe)
        return fail(QStringLiteral("mpv_create() falló"));
    // Only creation is tested, so no handle outlives this call.
    mpv_terminate_destroy(probe);
    g_state = EngineState::Ready;
    return true;
}

bool PlayerEngine::isInitialized() { return g_state == EngineState::Ready; }

// Null restores mpv_create; a result already stored stays until resetForTesting().
void PlayerEngine::setCoreFactoryForTesting(CoreFactory factory) { g_factory = factory ? factory : &mpv_create; }

void PlayerEngine::resetForTesting() { g_state = EngineState::NotTried; }

}  // namespace kavro
