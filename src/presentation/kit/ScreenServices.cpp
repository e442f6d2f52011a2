#include "ScreenServices.h"

#include "data/services/ApiService.h"
#include "data/services/ImageLoaderService.h"
#include "data/services/ProfileService.h"
#include "data/services/RecommendationService.h"
#include "data/services/TrackLanguageService.h"
#include "data/services/WatchHistoryService.h"
#include "data/services/WatchlistService.h"

namespace kavro {

ScreenServices::ScreenServices(QObject* parent) : QObject(parent) {}

ScreenServices& ScreenServices::defaults() {
    // Built on first use and never deleted, so the returned reference stays valid until the
    // process ends.
    static ScreenServices* bundle = new ScreenServices(nullptr);
    return *bundle;
}

ApiService& ScreenServices::api() const { return m_api ? *m_api : ApiService::instance(); }
ProfileService& ScreenServices::profiles() const { return m_profiles ? *m_profiles : ProfileService::instance(); }
WatchHistoryService& ScreenServices::history() const {
    return m_history ? *m_history : WatchHistoryService::instance();
}
WatchlistService& ScreenServices::watchlist() const {
    return m_watchlist ? *m_watchlist : WatchlistService::instance();
}
RecommendationService& ScreenServices::recommendations() const {
    return m_recommendations ? *m_recommendations : RecommendationService::instance();
}
ImageLoaderService& ScreenServices::images() const {
    return m_images ? *m_images : *ImageLoaderService::instance();
}

TrackLanguageService& ScreenServices::trackLanguages() const {
    return m_trackLanguages ? *m_trackLanguages : TrackLanguageService::instance();
}

}  // namespace kavro
