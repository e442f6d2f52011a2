#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QQuickWindow;

namespace kavro {

// Hands the allocator's free pages back to the system once a window has drawn nothing for a
// while. Starting up and scrolling free a lot (shader compiling, pictures decoded on their way
// to a texture, cards made and dropped), and the allocator keeps the pages it had: a window
// left on a still page would hold tens of megabytes it no longer uses. One trim per quiet spell;
// a window that keeps drawing (a playing video, an animation) is never trimmed.
class IdleMemoryTrim : public QObject {
    Q_OBJECT
public:
    using Trim = std::function<void()>;
    static constexpr std::chrono::milliseconds kDefaultQuiet{2000};

    explicit IdleMemoryTrim(QQuickWindow* window, std::chrono::milliseconds quiet = kDefaultQuiet,
                            Trim trim = systemTrim);

    // malloc_trim(0) where the C library has it; nothing elsewhere.
    static void systemTrim();

    // A frame was drawn since the last trim: one is due once the window stays quiet.
    bool isArmed() const { return m_quiet.isActive(); }
    int trimCount() const { return m_trims; }

private:
    void frameDrawn();
    void quietSpell();

    QTimer m_quiet;
    Trim m_trim;
    int m_trims = 0;
};

}  // namespace kavro
