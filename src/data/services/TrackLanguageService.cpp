/*
 * Converts a profile's remembered track languages between a small JSON object and
 * TrackLanguageChoice, and edits them in the preferences store. Reading goes straight through
 * fromText. Both setters wrap their new values in an Edit and hand it to change, which applies it
 * inside PreferencesStore::update, so overlapping audio and subtitle changes for one profile both
 * survive.
 */
#include "TrackLanguageService.h"

#include "PreferencesStore.h"
#include "ProfileService.h"
#include "StoredList.h"
#include "data/models/JsonText.h"

#include <boost/json.hpp>

namespace kavro {

TrackLanguageChoice TrackLanguageChoice::fromText(const std::optional<QString>& text) {
    TrackLanguageChoice choice;
    if (!text || text->isEmpty())
        return choice;
    const std::optional<boost::json::value> parsed = storedlist::parse(*text);
    if (!parsed || !parsed->is_object())
        return choice;
    const boost::json::object& o = parsed->as_object();
    choice.audioLanguage = jsontext::optText(o, "audio").value_or(QString());
    choice.subtitleLanguage = jsontext::optText(o, "subtitle").value_or(QString());
    choice.subtitlesOff = jsontext::isTrue(o, "subtitlesOff");
    // Off wins over a stored language: {"subtitle":"es","subtitlesOff":true} loads with language
    // and kind both empty.
    if (choice.subtitlesOff)
        choice.subtitleLanguage.clear();
    // A kind has meaning only beside a language; stored text that has a language but no kind reads
    // as "full".
    if (!choice.subtitleLanguage.isEmpty())
        choice.subtitleKind = jsontext::optText(o, "subtitleKind").value_or(QStringLiteral("full"));
    return choice;
}

// Writes only what is set, so an audio-only choice gives {"audio":"es"}; fromText turns the absent
// fields back into empty ones.
QString TrackLanguageChoice::toText() const {
    boost::json::object o;
    if (remembersAudio())
        o["audio"] = jsontext::toJsonString(audioLanguage);
    if (subtitlesOff) {
        o["subtitlesOff"] = true;
    } else if (!subtitleLanguage.isEmpty()) {
        o["subtitle"] = jsontext::toJsonString(subtitleLanguage);
        o["subtitleKind"] = jsontext::toJsonString(subtitleKind.isEmpty() ? QStringLiteral("full") : subtitleKind);
    }
    return QString::fromStdString(boost::json::serialize(o));
}

TrackLanguageService::TrackLanguageService(PreferencesStore& preferences, ProfileService& profiles, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_profiles(profiles) {}

TrackLanguageService& TrackLanguageService::instance() {
    // Created on first use and never deleted, so its destructor does not run during static
    // teardown.
    static TrackLanguageService* service =
        new TrackLanguageService(PreferencesStore::instance(), ProfileService::instance());
    return *service;
}

QString TrackLanguageService::storageKey(const std::optional<QString>& profileId) {
    return storedlist::key(kStorageKey, profileId);
}

QCoro::Task<TrackLanguageChoice> TrackLanguageService::remembered() {
    const std::optional<QString> stored = co_await m_preferences.getString(storageKey(m_profiles.activeProfileId()));
    co_return TrackLanguageChoice::fromText(stored);
}

QCoro::Task<bool> TrackLanguageService::change(Edit edit) {
    // The key is fixed before the co_await, so a profile switch while the update is pending cannot
    // redirect the edit to another profile.
    const QString key = storageKey(m_profiles.activeProfileId());
    PreferencesStore::Change update = [edit](const std::optional<QString>& stored) -> std::optional<QString> {
        TrackLanguageChoice choice = TrackLanguageChoice::fromText(stored);
        edit(choice);
        // Forgetting the last remembered language removes the key instead of storing "{}".
        if (choice.isEmpty())
            return std::nullopt;
        return choice.toText();
    };
    const bool written = co_await m_preferences.update(key, update);
    co_return written;
}

QCoro::Task<bool> TrackLanguageService::rememberAudio(QString language) {
    Edit edit = [language](TrackLanguageChoice& c) { c.audioLanguage = language; };
    const bool written = co_await change(edit);
    co_return written;
}

QCoro::Task<bool> TrackLanguageService::rememberSubtitles(QString language, QString kind, bool off) {
    Edit edit = [language, kind, off](TrackLanguageChoice& c) {
        c.subtitlesOff = off;
        c.subtitleLanguage = off ? QString() : language;
        // The condition groups as (off || empty language), so either case drops the kind.
        c.subtitleKind = off || language.isEmpty() ? QString() : kind;
    };
    const bool written = co_await change(edit);
    co_return written;
}

}  // namespace kavro
