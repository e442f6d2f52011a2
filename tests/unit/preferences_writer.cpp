// Test helper for tst_preferences: rewrites the preferences file named by argv[1] in a loop,
// each time with a large value, until it is killed.

#include "data/services/PreferencesStore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    kavro::PreferencesStore store(kavro::PreferencesStore::Options{QString::fromLocal8Bit(argv[1]), false});
    // Every write rewrites the whole file, so the padding keeps each write long enough to be
    // caught in the middle.
    store.writeFileValue(QStringLiteral("padding"), QString(4 << 20, u'x'));
    store.writeFileValue(QStringLiteral("kavro_auth_token"), QStringLiteral("tok-secret-first"));
    // From here on the file on disk is always complete: the test may kill us.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (qint64 i = 0;; ++i)
        store.writeFileValue(QStringLiteral("kavro_auth_token"), QStringLiteral("tok-secret-%1").arg(i));
}
