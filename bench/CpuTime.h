#pragma once
// CPU time and medians for the benchmarks that weigh a player against the mpv command line.

#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace kavro::bench {

// User + system CPU of this process (RUSAGE_SELF) or of its reaped children (RUSAGE_CHILDREN).
inline double cpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of this process's threads so far, summed by thread name with its digits left
// out (the llvmpipe-N rasterisers together), to see which threads a change moves.
inline QMap<QString, double> cpuByThread() {
    QMap<QString, double> out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QString name = QString::fromUtf8(line.mid(open + 1, close - open - 1)).remove(QRegularExpression(QStringLiteral("[0-9]+")));
        // After the name: state, then 10 fields up to utime and stime (fields 14 and 15).
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12)
            out[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return out;
}

// -1 for no values.
inline double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace kavro::bench
