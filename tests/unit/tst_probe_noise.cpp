// The standard-error filter that keeps hardware-decoder probing lines out of the terminal:
// which lines go, that everything else arrives unchanged, and that a crashing process's last
// words still arrive.
#include "TestMain.h"

#include "platform/player/ProbeNoiseFilter.h"

#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kavro;

namespace {

// Everything readable from `fd` until its end (or 20 s without data).
QByteArray readToEnd(int fd) {
    QByteArray all;
    char chunk[4096];
    for (;;) {
        // Waiting in poll first bounds the test: a write end left open elsewhere ends the loop
        // after 20,000 ms with what has arrived, where a bare read would block for good.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            break;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // Zero means that the write ends are closed and the pipe is drained, a negative value that
        // the read failed. Both end the loop and keep the bytes gathered so far.
        if (n <= 0)
            break;
        all.append(chunk, n);
    }
    return all;
}

// Seven pieces, four of them noise: two bare and two behind ffmpeg's prefix. The last piece has no
// line break, so a filter that passes on finished lines alone would lose it.
const QByteArray kMixed =
    "qt.qpa.xcb: could not connect to display\n"
    "Cannot load libcuda.so.1\n"
    "Failed to open VDPAU backend libvdpau_nvidia.so: cannot open shared object file: No such file or directory\n"
    "[AVHWDeviceContext @ 0x7efdfc075b80] Cannot load libcuda.so.1\n"
    "[AVHWDeviceContext @ 0x7efdfc075b80] Could not dynamically load CUDA\n"
    "kavro: unknown key 'x' (se ignora)\n"
    "last words without a line break";
// kMixed with the four noise lines taken out whole, line breaks included, so no blank lines stay
// behind. Change the two constants together.
const QByteArray kKept =
    "qt.qpa.xcb: could not connect to display\n"
    "kavro: unknown key 'x' (se ignora)\n"
    "last words without a line break";

}  // namespace

class TstProbeNoise : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("noise");
        QTest::newRow("CUDA loader") << QByteArray("Cannot load libcuda.so.1") << true;
        QTest::newRow("NVDEC loader") << QByteArray("Cannot load libnvcuvid.so.1") << true;
        QTest::newRow("libvdpau") << QByteArray("Failed to open VDPAU backend libvdpau_nvidia.so: cannot open shared object file: No such file or directory") << true;
        QTest::newRow("ffmpeg's prefix") << QByteArray("[AVHWDeviceContext @ 0x55d0c0] Could not dynamically load CUDA") << true;
        QTest::newRow("other library") << QByteArray("Cannot load libfoo.so.1") << false;
        QTest::newRow("ffmpeg, other text") << QByteArray("[AVHWDeviceContext @ 0x55d0c0] Failed to create device") << false;
        // The same words further into a line are somebody else's message, so the match has to hold
        // from the start of the line.
        QTest::newRow("quoted, not at the start") << QByteArray("warning: Cannot load libcuda.so.1") << false;
        QTest::newRow("Qt warning") << QByteArray("QQmlApplicationEngine failed to load component") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void lines() {
        QFETCH(QByteArray, line);
        QFETCH(bool, noise);
        QCOMPARE(ProbeNoiseFilter::isNoise(std::string_view(line.constData(), size_t(line.size()))), noise);
    }

    void copyLeavesOutOnlyTheNoise() {
        int in[2];
        int out[2];
        QVERIFY(::pipe(in) == 0 && ::pipe(out) == 0);
        // The few hundred bytes fit in the pipe's buffer, so this write returns although nobody is
        // reading yet.
        QCOMPARE(::write(in[1], kMixed.constData(), size_t(kMixed.size())), ssize_t(kMixed.size()));
        ::close(in[1]);
        // The copy runs on this thread. It needs the writing end of its input closed beforehand,
        // or it would wait for more input that cannot come.
        ProbeNoiseFilter::copyWithoutNoise(in[0], out[1]);
        ::close(in[0]);
        ::close(out[1]);
        QCOMPARE(readToEnd(out[0]), kKept);
        ::close(out[0]);
    }

    // A process that routes its standard error and is then killed outright: what it wrote
    // before dying still arrives, without the noise.
    void killedProcessKeepsItsLastWords() {
        int err[2];
        QVERIFY(::pipe(err) == 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::close(err[0]);
            ::dup2(err[1], STDERR_FILENO);
            ::close(err[1]);
            // The exit codes tell the failures apart: 3 means that routing was refused, 4 that the
            // kill did not take effect. Either one fails the WIFSIGNALED check below.
            if (!ProbeNoiseFilter::routeStandardError())
                ::_exit(3);
            ssize_t written = ::write(STDERR_FILENO, kMixed.constData(), size_t(kMixed.size()));
            (void)written;
            ::kill(::getpid(), SIGKILL);
            ::_exit(4);
        }
        ::close(err[1]);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(QString::number(status)));
        // SIGKILL cannot be caught, so the child has no chance to flush anything itself. The
        // parent closed its own write end after the fork, as otherwise this read would find no end
        // and would sit out the 20 s.
        QCOMPARE(readToEnd(err[0]), kKept);
        ::close(err[0]);
    }
};

KAVRO_TEST_MAIN(TstProbeNoise)
#include "tst_probe_noise.moc"
