#pragma once

#include "Catalog.h"

#include <atomic>
#include <map>
#include <memory>

class QProcess;
#include <string>

namespace kavro::devserver {

// A generated video clip and what to call it on the wire.
struct Clip {
    std::string key;       // "mkv" or "mp4", as the catalog names it
    std::string file;      // below the media folder
    std::string mimeType;
    int width;
    int height;
    int seconds;
};

const std::map<std::string, Clip>& clips();

// Paints the pictures and encodes the clips once into the media folder. Several processes
// may share one folder: a lock file makes the later ones wait and then reuse the result.
class MediaGenerator {
public:
    MediaGenerator(std::string mediaDir, const Catalog& catalog, std::string seedDigest);

    // Returns false with a message in error() on failure or when stop becomes true.
    bool ensure(const std::atomic<bool>& stop);
    const std::string& error() const { return m_error; }
    bool generatedSomething() const { return m_generated; }

private:
    bool paintPictures(const std::atomic<bool>& stop);
    std::unique_ptr<QProcess> startClip(const Clip& clip);
    bool finishClip(const Clip& clip, QProcess& ffmpeg, const std::atomic<bool>& stop);
    bool writeSubtitles();

    std::string m_dir;
    const Catalog& m_catalog;
    std::string m_digest;
    std::string m_error;
    bool m_generated = false;
};

}  // namespace kavro::devserver
