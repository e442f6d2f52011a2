#pragma once

struct mpv_handle;

namespace kavro {

// One-time, process-wide preparation of libmpv: the C numeric locale it needs, a matching
// client API and a core that can be created. A second call does nothing and returns the first
// call's answer. On failure a diagnostic goes to standard output and start-up stops.
class PlayerEngine {
public:
    static bool initialize();
    static bool isInitialized();

    // Tests only: how a core is created, and forgetting the first call's answer.
    using CoreFactory = mpv_handle* (*)();
    static void setCoreFactoryForTesting(CoreFactory factory);
    static void resetForTesting();
};

}  // namespace kavro
