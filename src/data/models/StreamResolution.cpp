/*
 * Builds the shared failure value on the first call; later calls return the same object.
 */
#include "StreamResolution.h"

namespace kavro {

const StreamResolution& StreamResolution::failure() {
    static const StreamResolution value = [] {
        StreamResolution r;
        r.message = QStringLiteral("No se pudo resolver el enlace de streaming de KAVRO.");
        return r;
    }();
    return value;
}

}  // namespace kavro
