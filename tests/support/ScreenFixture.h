#pragma once

#include "ScriptedHttpServer.h"

#include "core/constants/ApiConstants.h"
#include "data/services/ApiService.h"
#include "data/services/PreferencesStore.h"
#include "data/services/ProfileService.h"
#include "data/services/RecommendationService.h"
#include "data/services/TrackLanguageService.h"
#include "data/services/WatchHistoryService.h"
#include "data/services/WatchlistService.h"
#include "presentation/kit/ScreenServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <QCoroTask>

#include <memory>
#include <optional>

// What a screen test needs: a scripted server, a client, preferences and the profile, history,
// watch-list and recommendation services of its own, and the services bundle a state object (or a page built from QML, as its `services` property) talks
// to. Build one per test function; it puts back the settings it changed when it goes.
class ScreenFixture {
public:
    ScreenFixture();
    ~ScreenFixture();
    ScreenFixture(const ScreenFixture&) = delete;
    ScreenFixture& operator=(const ScreenFixture&) = delete;

    bool ok() const { return m_ok; }
    ScriptedHttpServer& server() { return m_server; }
    kavro::ApiService& api() { return *m_api; }
    kavro::PreferencesStore& preferences() { return *m_preferences; }
    kavro::ProfileService& profiles() { return *m_profiles; }
    kavro::WatchHistoryService& history() { return *m_history; }
    kavro::WatchlistService& watchlist() { return *m_watchlist; }
    kavro::RecommendationService& recommendations() { return *m_recommendations; }
    kavro::TrackLanguageService& trackLanguages() { return *m_trackLanguages; }
    kavro::ScreenServices* services() { return &m_services; }
    // Talks to another server (the demo service) instead of the scripted one, with the app's own
    // request time-out.
    void pointAt(const QString& baseUrl);

    // Waits for a task while processing events, at most `timeoutMs`: a hang fails the test in
    // seconds instead of at the suite's time limit. nullopt when time ran out.
    template <class T>
    static std::optional<T> await(QCoro::Task<T>&& task, int timeoutMs = 5000) {
        auto state = std::make_shared<std::optional<T>>();
        auto watcher = watch<T>(std::move(task), state);
        Q_UNUSED(watcher);
        const QDeadlineTimer deadline(timeoutMs);
        while (!state->has_value() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        return *state;
    }
    // For Task<void>: true when it finished in time.
    static bool finish(QCoro::Task<void>&& task, int timeoutMs = 5000);

private:
    template <class T>
    static QCoro::Task<void> watch(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> state) {
        T value = co_await task;
        state->emplace(std::move(value));
    }
    static QCoro::Task<void> watchVoid(QCoro::Task<void> task, std::shared_ptr<bool> done);

    kavro::AppSettings m_savedSettings;
    QTemporaryDir m_dir;
    ScriptedHttpServer m_server;
    QNetworkAccessManager m_network;
    std::unique_ptr<kavro::PreferencesStore> m_preferences;
    std::unique_ptr<kavro::ApiService> m_api;
    std::unique_ptr<kavro::ProfileService> m_profiles;
    std::unique_ptr<kavro::WatchHistoryService> m_history;
    std::unique_ptr<kavro::WatchlistService> m_watchlist;
    std::unique_ptr<kavro::RecommendationService> m_recommendations;
    std::unique_ptr<kavro::TrackLanguageService> m_trackLanguages;
    kavro::ScreenServices m_services;
    bool m_ok = false;
};
