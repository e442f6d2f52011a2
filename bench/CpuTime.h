#pragma once
// CPU time and medians for the benchmarks that weigh a player against the mpv command line.

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace kavro::bench {

// User + system CPU of this process (RUSAGE_SELF) or of its reaped children (RUSAGE_CHILDREN).
inline double cpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// -1 for no values.
inline double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace kavro::bench
