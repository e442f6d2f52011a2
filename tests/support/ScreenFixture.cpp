#include "ScreenFixture.h"

#include <QTest>

ScreenFixture::ScreenFixture() : m_savedSettings(kavro::ApiConstants::settings()) {
    m_ok = m_dir.isValid() && m_server.listen();
    m_preferences = std::make_unique<kavro::PreferencesStore>(
        kavro::PreferencesStore::Options{m_dir.filePath(QStringLiteral("preferences.json")), false});
    m_api = std::make_unique<kavro::ApiService>(&m_network, *m_preferences);
    m_api->setRequestTimeout(std::chrono::milliseconds(3000));
    kavro::AppSettings settings = m_savedSettings;
    settings.baseUrl = m_server.baseUrl();
    kavro::ApiConstants::setSettings(settings);
    m_profiles = std::make_unique<kavro::ProfileService>(*m_api, *m_preferences);
    m_history = std::make_unique<kavro::WatchHistoryService>(*m_api, *m_preferences, *m_profiles);
    m_watchlist = std::make_unique<kavro::WatchlistService>(*m_api, *m_preferences, *m_profiles);
    m_recommendations = std::make_unique<kavro::RecommendationService>(*m_watchlist, *m_history, *m_profiles);
    m_trackLanguages = std::make_unique<kavro::TrackLanguageService>(*m_preferences, *m_profiles);
    m_services.setApi(m_api.get());
    m_services.setProfiles(m_profiles.get());
    m_services.setHistory(m_history.get());
    m_services.setWatchlist(m_watchlist.get());
    m_services.setRecommendations(m_recommendations.get());
    m_services.setTrackLanguages(m_trackLanguages.get());
}

void ScreenFixture::pointAt(const QString& baseUrl) {
    // The short limit suits the scripted server; the demo service runs beside the pages, slowed
    // down by some tests and by the sanitizers, and gets the app's own.
    m_api->setRequestTimeout(kavro::ApiService::kDefaultTimeout);
    kavro::AppSettings settings = kavro::ApiConstants::settings();
    settings.baseUrl = baseUrl;
    kavro::ApiConstants::setSettings(settings);
}

ScreenFixture::~ScreenFixture() {
    // A request left waiting would stay suspended forever once the network goes: answer what
    // the test parked and let every exchange end first.
    while (m_server.releaseHeld()) {
    }
    if (m_api)
        QTest::qWaitFor([this] { return m_api->requestsInFlight() == 0; }, 5000);
    // A page torn down just before queues the resumption of what it was awaiting (a disposed
    // player's requests); run them now, or those coroutines never finish.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    kavro::ApiConstants::setSettings(m_savedSettings);
}

QCoro::Task<void> ScreenFixture::watchVoid(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await task;
    *done = true;
}

bool ScreenFixture::finish(QCoro::Task<void>&& task, int timeoutMs) {
    auto done = std::make_shared<bool>(false);
    auto watcher = watchVoid(std::move(task), done);
    Q_UNUSED(watcher);
    const QDeadlineTimer deadline(timeoutMs);
    while (!*done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return *done;
}
