#include "PlayerEngine.h"

#include <clocale>

namespace kavro {

namespace {
bool g_initialized = false;
}

bool PlayerEngine::initialize() {
    if (g_initialized)
        return true;
    // libmpv parses numbers with the C locale and refuses to start otherwise.
    std::setlocale(LC_NUMERIC, "C");
    g_initialized = true;
    return true;
}

bool PlayerEngine::isInitialized() { return g_initialized; }

}  // namespace kavro
