#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace kavro {

class PreferencesStore;
class ProfileService;

// The audio and subtitle languages a viewer last chose, as the player names them: a language
// key (see TrackMemory) and, for subtitles, the kind of track or "off".
struct TrackLanguageChoice {
    QString audioLanguage;     // empty: nothing remembered
    QString subtitleLanguage;  // empty: nothing remembered (or subtitles off)
    QString subtitleKind;      // "full", "forced" or "sdh"
    bool subtitlesOff = false;

    bool remembersAudio() const { return !audioLanguage.isEmpty(); }
    bool remembersSubtitles() const { return subtitlesOff || !subtitleLanguage.isEmpty(); }
    bool isEmpty() const { return !remembersAudio() && !remembersSubtitles(); }

    // Stored text, and back. Text that cannot be read is an empty choice.
    static TrackLanguageChoice fromText(const std::optional<QString>& text);
    QString toText() const;

    friend bool operator==(const TrackLanguageChoice&, const TrackLanguageChoice&) = default;
};

// Remembers the viewer's track languages per profile in the preferences store, so the next
// stream of that profile opens with them. A guest uses the profile-less key.
class TrackLanguageService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kStorageKey = "kavro_track_languages_v1";

    TrackLanguageService(PreferencesStore& preferences, ProfileService& profiles, QObject* parent = nullptr);
    static TrackLanguageService& instance();

    // "kavro_track_languages_v1_<id>", or the bare prefix without a profile.
    static QString storageKey(const std::optional<QString>& profileId);

    // The active profile's choice.
    QCoro::Task<TrackLanguageChoice> remembered();
    // A new audio language for the active profile (empty forgets it); subtitles stay.
    QCoro::Task<bool> rememberAudio(QString language);
    // A new subtitle choice for the active profile: a language with its kind, or off (`language`
    // empty and `off` false forgets it); audio stays.
    QCoro::Task<bool> rememberSubtitles(QString language, QString kind, bool off);

private:
    using Edit = std::function<void(TrackLanguageChoice&)>;
    QCoro::Task<bool> change(Edit edit);

    PreferencesStore& m_preferences;
    ProfileService& m_profiles;
};

}  // namespace kavro
