#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace kavro {

class ApiService;
class ProfileService;
class WatchHistoryService;
class WatchlistService;
class RecommendationService;
class ImageLoaderService;
class TrackLanguageService;

// The services a page talks to. Each one is the process-wide instance unless a test set its
// own, so a page built from QML can be pointed at a scripted server as an initial property
// ({"services": bundle}) without touching process-wide settings.
class ScreenServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ScreenServices(QObject* parent = nullptr);

    ApiService& api() const;
    ProfileService& profiles() const;
    WatchHistoryService& history() const;
    WatchlistService& watchlist() const;
    RecommendationService& recommendations() const;
    ImageLoaderService& images() const;
    TrackLanguageService& trackLanguages() const;

    void setApi(ApiService* api) { m_api = api; }
    void setProfiles(ProfileService* profiles) { m_profiles = profiles; }
    void setHistory(WatchHistoryService* history) { m_history = history; }
    void setWatchlist(WatchlistService* watchlist) { m_watchlist = watchlist; }
    void setRecommendations(RecommendationService* recommendations) { m_recommendations = recommendations; }
    void setImages(ImageLoaderService* images) { m_images = images; }
    void setTrackLanguages(TrackLanguageService* trackLanguages) { m_trackLanguages = trackLanguages; }

    // The bundle every page uses when none is given: all process-wide instances.
    static ScreenServices& defaults();

private:
    // Null means "the process-wide one", looked up on use so nothing is created early.
    ApiService* m_api = nullptr;
    ProfileService* m_profiles = nullptr;
    WatchHistoryService* m_history = nullptr;
    WatchlistService* m_watchlist = nullptr;
    RecommendationService* m_recommendations = nullptr;
    ImageLoaderService* m_images = nullptr;
    TrackLanguageService* m_trackLanguages = nullptr;
};

}  // namespace kavro
