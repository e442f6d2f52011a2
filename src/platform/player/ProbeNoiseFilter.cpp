#include "ProbeNoiseFilter.h"

#include "MpvClient.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kavro {

namespace {

// How long a line without its line break waits for the rest.
constexpr int kPartialLineWaitMs = 50;

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // the terminal is gone: keep draining, drop the text
        data += n;
        size -= size_t(n);
    }
}

}  // namespace

bool ProbeNoiseFilter::isNoise(std::string_view line) {
    // ffmpeg's own prefix, when its log is not routed into a libmpv core at that moment.
    constexpr std::string_view context = "[AVHWDeviceContext @ ";
    if (line.starts_with(context)) {
        const size_t end = line.find("] ");
        if (end == std::string_view::npos)
            return false;
        line.remove_prefix(end + 2);
    }
    constexpr std::string_view noise[] = {
        "Failed to open VDPAU backend ",    // libvdpau: no driver for this display
        "Cannot load libcuda.so",           // the CUDA loader: no NVIDIA driver
        "Cannot load libnvcuvid.so",
        "Could not dynamically load CUDA",  // ffmpeg, after the line above
    };
    for (std::string_view n : noise)
        if (line.starts_with(n))
            return true;
    return false;
}

void ProbeNoiseFilter::copyWithoutNoise(int in, int out) {
    char buffer[16384];
    size_t used = 0;
    for (;;) {
        pollfd p{in, POLLIN, 0};
        const int ready = ::poll(&p, 1, used > 0 ? kPartialLineWaitMs : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0) {
            writeAll(out, buffer, used);
            used = 0;
            continue;
        }
        const ssize_t n = ::read(in, buffer + used, sizeof buffer - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += size_t(n);
        size_t start = 0;
        for (size_t i = 0; i < used; ++i) {
            if (buffer[i] != '\n')
                continue;
            if (!isNoise(std::string_view(buffer + start, i - start)))
                writeAll(out, buffer + start, i + 1 - start);
            start = i + 1;
        }
        std::memmove(buffer, buffer + start, used - start);
        used -= start;
        if (used == sizeof buffer) {  // one very long line: out as it is
            writeAll(out, buffer, used);
            used = 0;
        }
    }
    writeAll(out, buffer, used);
}

bool ProbeNoiseFilter::routeStandardError() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The child reads until the app and whatever it started have all let go of the pipe.
        // It ignores the terminal's signals so that it outlives the app and says its last words.
        ::prctl(PR_SET_NAME, "kavro-stderr");
        for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE})
            ::signal(sig, SIG_IGN);
        ::close(fds[1]);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
        copyWithoutNoise(fds[0], STDERR_FILENO);
        ::_exit(0);
    }
    ::close(fds[0]);
    const bool routed = ::dup2(fds[1], STDERR_FILENO) >= 0;
    ::close(fds[1]);  // the child then sees the end of input at once
    return routed;
}

bool ProbeNoiseFilter::install() {
    if (!MpvClient::userLogLevel().isEmpty())
        return false;
    std::fflush(stderr);
    return routeStandardError();
}

}  // namespace kavro
