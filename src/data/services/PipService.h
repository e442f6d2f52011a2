#pragma once

#include "platform/MethodChannel.h"

#include <QCoroTask>

#include <functional>

namespace kavro {

// The bridge to the host's picture-in-picture: "enterPip" / "exitPip" go to the host over the
// channel named by the pipChannelName setting, and the host reports the mode changes it makes
// on its own with "onPipModeChanged". Stateless; every failure reads as false.
class PipService {
public:
    using ModeListener = std::function<void(bool isPip)>;

    // The video's pixel size; true when the window is now in picture-in-picture.
    static QCoro::Task<bool> enterPip(int width, int height);
    // True when the window is back to normal.
    static QCoro::Task<bool> exitPip();
    // Forwards every "onPipModeChanged" to `listener` (absent or non-boolean argument: false);
    // other calls are ignored. The last registration wins; returns it for removal.
    static quint64 setPipModeListener(ModeListener listener);
    // Removes the listener while it is still `registration`'s, so a page leaving never takes a
    // newer page's listener with it.
    static void removePipModeListener(quint64 registration);

    static MethodChannel channel(MethodChannel::End end = MethodChannel::End::App);

private:
    static QCoro::Task<bool> call(QString method, QVariant arguments);
};

}  // namespace kavro
