#pragma once

#include <string_view>

namespace kavro {

// With hwdec=auto-safe libmpv tries each hardware decoder on every open, and on a machine
// without NVIDIA or VDPAU drivers the libraries it loads print "Cannot load libcuda.so.1" and
// "Failed to open VDPAU backend …" straight to standard error, past libmpv's log. This filter
// routes the process's standard error through a small child process that drops exactly those
// lines and passes everything else on unchanged, including what a crashing process writes
// last (the child drains the pipe after the app is gone). See docs/player.md.
class ProbeNoiseFilter {
public:
    // Installs the filter unless the user asked for libmpv's log (KAVRO_MPV_LOG). Call at
    // start-up, before any thread exists. False when not installed; standard error is then
    // left as it was.
    static bool install();
    // The same without asking; only async-signal-safe calls (tests call it in a forked child).
    static bool routeStandardError();

    // Whether one line of standard error (without its line break) is probing noise.
    static bool isNoise(std::string_view line);
    // The child's work: copies `in` to `out` until the end of input, leaving out noise lines.
    // A line still without its line break goes out once nothing more has come for a moment.
    static void copyWithoutNoise(int in, int out);
};

}  // namespace kavro
