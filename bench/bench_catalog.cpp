// Reading a /api/contents answer: parse + map + group, against a plain Boost.JSON parse of the
// same bytes in the same run. Prints medians; run by hand:
//   build/bench/bench_catalog [repetitions]

#include "core/constants/ApiConstants.h"
#include "data/services/CatalogGrouping.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace json = boost::json;
using namespace kavro;
using Clock = std::chrono::steady_clock;

namespace {

// n entries, a third of them seasons of series (three seasons each, spread over the listing),
// the rest movies; field sizes like the demo catalog.
// oneSeries: every season entry belongs to the same series (the largest group possible).
QByteArray makeContentsAnswer(int n, quint32 seed, bool oneSeries = false) {
    QRandomGenerator random(seed);
    json::array items;
    items.reserve(size_t(n));
    const std::string synopsis(180, 'x');
    const char* genreNames[] = {"Acción", "Drama", "Comedia", "Animación", "Terror", "Ciencia ficción"};
    for (int i = 0; i < n; ++i) {
        json::object o;
        char id[32];
        std::snprintf(id, sizeof id, "%024x", i * 2654435761u);
        o["_id"] = id;
        const bool season = i % 3 == 0;
        if (season) {
            const int series = oneSeries ? 0 : i / 9;  // three seasons per series
            o["title"] = "Serie " + std::to_string(series);
            o["type"] = "series";
            o["temporada"] = "T" + std::to_string((i / 3) % 3 + 1);
        } else {
            o["title"] = "Película " + std::to_string(i);
            o["type"] = "movie";
        }
        o["year"] = std::to_string(1980 + random.bounded(45));
        o["rating"] = 5.0 + random.bounded(50) / 10.0;
        o["synopsis"] = synopsis;
        json::array genres;
        for (int g = 0; g < 2 + int(random.bounded(2)); ++g)
            genres.emplace_back(genreNames[random.bounded(6)]);
        o["genres"] = std::move(genres);
        o["image_url"] = std::string("/img/posters/") + id + ".jpg";
        o["banner_url"] = std::string("/img/banners/") + id + ".jpg";
        json::array partes;
        const int parts = season ? 8 + int(random.bounded(5)) : 1 + int(random.bounded(2));
        for (int p = 0; p < parts; ++p)
            partes.emplace_back("https://t.me/c/1234567890/" + std::to_string(100000 + i * 20 + p));
        o["episodesTotal"] = parts;
        if (!season && i % 5 == 1) {
            json::object calidades;
            calidades["1080p"] = json::object{{"partes", partes}};
            calidades["720p"] = json::object{{"partes", partes}};
            o["calidades"] = std::move(calidades);
        }
        o["partes"] = std::move(partes);
        items.emplace_back(std::move(o));
    }
    // Spread the seasons over the listing, as a catalog sorted by date would.
    for (size_t i = items.size(); i > 1; --i)
        std::swap(items[i - 1], items[random.bounded(quint32(i))]);
    json::object answer;
    answer["items"] = std::move(items);
    answer["total"] = n;
    return QByteArray::fromStdString(json::serialize(answer));
}

template <typename F>
double seconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double parse;   // plain Boost.JSON parse
    double full;    // the client's reading: parse + map + group
    double group;   // grouping alone, of already mapped entries
};

Figures measure(const QByteArray& body, int repetitions) {
    std::vector<double> parse, full, group;
    size_t sink = 0;
    const QList<MediaItem> mapped = catalog::readContentsAnswer(body, false);
    for (int r = 0; r < repetitions; ++r) {
        // Interleaved so drift hits reference and subject alike.
        parse.push_back(seconds([&] {
            const json::value v = json::parse(json::string_view(body.constData(), size_t(body.size())));
            sink += v.as_object().size();
        }));
        full.push_back(seconds([&] { sink += size_t(catalog::readContentsAnswer(body, true).size()); }));
        QList<MediaItem> copy = mapped;
        copy.detach();  // grouping moves entries; the copy is not part of the figure
        group.push_back(seconds([&] { sink += size_t(catalog::groupSeriesAndAnime(std::move(copy)).size()); }));
    }
    if (sink == 42)
        std::puts("");
    return {median(parse), median(full), median(group)};
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    ApiConstants::setSettings(AppSettings{});

    std::printf("Reading a /api/contents answer (a third series seasons); medians of %d runs\n", repetitions);
    std::printf("%8s %9s %10s %10s %12s %13s %12s\n", "entries", "MiB", "parse ms", "full ms", "map+group ms",
                "(map+grp)/parse", "group ms");
    double groupPerEntry[2] = {0, 0};
    const int sizes[] = {10000, 40000};
    for (int s = 0; s < 2; ++s) {
        const int n = sizes[s];
        const QByteArray body = makeContentsAnswer(n, 20240601u + n);
        const QList<MediaItem> grouped = catalog::readContentsAnswer(body, true);
        const Figures f = measure(body, repetitions);
        const double extra = f.full - f.parse;
        std::printf("%8d %9.2f %10.2f %10.2f %12.2f %13.2fx %12.3f   (%lld titles)\n", n, body.size() / 1048576.0,
                    f.parse * 1e3, f.full * 1e3, extra * 1e3, extra / f.parse, f.group * 1e3,
                    static_cast<long long>(grouped.size()));
        groupPerEntry[s] = f.group / n;
    }
    std::printf("grouping time per entry, 40000 vs 10000: %.2fx (n log n predicts %.2fx, n^2 would be 4x per entry)\n",
                groupPerEntry[1] / groupPerEntry[0], std::log(40000.0) / std::log(10000.0));

    // Worst case for the season sort: all season entries are one series.
    double oneGroupPerEntry[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        const int n = sizes[s];
        const QByteArray body = makeContentsAnswer(n, 7u + n, true);
        const Figures f = measure(body, repetitions);
        std::printf("one series of %d seasons among %d entries: group %.3f ms, full %.2f ms, parse %.2f ms\n",
                    (n + 2) / 3, n, f.group * 1e3, f.full * 1e3, f.parse * 1e3);
        oneGroupPerEntry[s] = f.group / n;
    }
    std::printf("one-series grouping time per entry, 40000 vs 10000: %.2fx\n", oneGroupPerEntry[1] / oneGroupPerEntry[0]);

    // Grouping alone over a wider range of sizes: every entry a season of one of n/3 series, and
    // every entry a season of one series.
    std::printf("grouping alone, ns per entry (medians):\n%8s %14s %14s\n", "entries", "3 per series", "one series");
    for (int n : {10000, 20000, 40000, 80000, 160000}) {
        double perEntry[2];
        for (int oneSeries = 0; oneSeries < 2; ++oneSeries) {
            QList<MediaItem> items;
            items.reserve(n);
            QRandomGenerator random(99u + n);
            for (int i = 0; i < n; ++i) {
                MediaItem m;
                m.id = QString::number(random.generate(), 16);
                m.title = oneSeries ? QStringLiteral("Serie") : QStringLiteral("Serie %1").arg(random.bounded(n / 3));
                m.type = QStringLiteral("series");
                if (random.bounded(4) != 0)
                    m.year = QString::number(1980 + random.bounded(45));
                m.temporada = QStringLiteral("T%1").arg(1 + random.bounded(9));
                items.append(std::move(m));
            }
            std::vector<double> runs;
            for (int r = 0; r < std::max(3, repetitions / 3); ++r) {
                QList<MediaItem> copy = items;
                copy.detach();
                runs.push_back(seconds([&] { catalog::groupSeriesAndAnime(std::move(copy)); }));
            }
            perEntry[oneSeries] = median(runs) / n * 1e9;
        }
        std::printf("%8d %14.0f %14.0f\n", n, perEntry[0], perEntry[1]);
    }
    return 0;
}
