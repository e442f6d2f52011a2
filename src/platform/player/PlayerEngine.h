#pragma once

namespace kavro {

// One-time, process-wide initialisation of the playback engine. A second call does nothing.
// Returns false (after printing a diagnostic) when the engine cannot be used.
class PlayerEngine {
public:
    static bool initialize();
    static bool isInitialized();
};

}  // namespace kavro
