#pragma once

#include "app/Navigator.h"

#include <QSignalSpy>
#include <QUrl>
#include <QVariantMap>

// Pages the navigator was asked to push from now on, with their inputs.
struct PagePushes {
    QSignalSpy spy{kavro::Navigator::instance(), &kavro::Navigator::pagePushed};
    int count(kavro::Navigator::Page page) const {
        int n = 0;
        for (const auto& args : spy)
            n += args.at(1).toUrl() == kavro::Navigator::pageUrl(page);
        return n;
    }
    QVariantMap last() const { return spy.isEmpty() ? QVariantMap() : spy.last().at(2).toMap(); }
};
