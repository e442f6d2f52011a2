#pragma once

#include <memory>

struct mpv_handle;

namespace kavro {

// Owns one libmpv core. Shared between the player (GUI thread) and the video surface's
// renderer (render thread): the render context must be freed before the core goes, so the
// core is destroyed by whichever of the two lets go last.
class MpvHandle {
public:
    explicit MpvHandle(mpv_handle* handle) : m_handle(handle) {}
    ~MpvHandle();
    MpvHandle(const MpvHandle&) = delete;
    MpvHandle& operator=(const MpvHandle&) = delete;

    mpv_handle* get() const { return m_handle; }

private:
    mpv_handle* m_handle;
};

using MpvHandlePtr = std::shared_ptr<MpvHandle>;

}  // namespace kavro
