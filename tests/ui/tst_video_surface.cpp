// The video surface in a real window (Xvfb, Mesa): picture, fit, subtitles, full screen,
// hidden windows and the order in which the render context and the core go away.
#include "TestMain.h"

#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "UiHarness.h"
#include "platform/player/MpvPlayer.h"
#include "platform/player/VideoSurface.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QSignalSpy>

#include <cstdlib>

using namespace kavro;

namespace {

// The scene is read from the source tree at run time, so the sources must still be at the path
// compiled in. Adjacent string literals join, which is why the macro has to expand to a quoted
// literal.
QUrl sceneUrl() { return QUrl::fromLocalFile(QStringLiteral(KAVRO_SOURCE_DIR "/tests/ui/VideoSurfaceScene.qml")); }

// All three channels must be below 24, which leaves room for a not quite black bar. A strong blue
// such as (0, 0, 200) counts as lit.
bool isDark(QRgb c) { return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24; }

// Share of non-dark pixels in a rectangle of the image.
double litShare(const QImage& image, const QRect& area) {
    // Steps of two in both directions sample about a quarter of the pixels. The bounds are
    // inclusive because QRect::bottom() and right() name the last row and column inside the
    // rectangle.
    int lit = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            ++all;
            if (!isDark(image.pixel(x, y)))
                ++lit;
        }
    // An empty rectangle yields 0 instead of a division by zero, so 0 means either no lit sample
    // or nothing sampled.
    return all ? double(lit) / all : 0;
}

// Looks at every pixel, unlike litShare, because thin caption strokes could fall between samples.
// The result is a count rather than a share, so limits set on it depend on the size of the area.
int whiteCount(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > 235)
                ++n;
    return n;
}

// Mean difference of two pictures of one size, per channel (0 to 255).
double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

}  // namespace

class TstVideoSurface : public QObject {
    Q_OBJECT

private:
    DevServerProcess m_server;
    DemoStreams m_streams;

    // One place for the options, so the cases run with the same kind of player. The caller owns
    // the result; the scene is handed just the raw pointer.
    static std::unique_ptr<MpvPlayer> newPlayer() {
        return std::make_unique<MpvPlayer>(MpvPlayer::Options{QStringLiteral("null"), true});
    }

    // The surface's rectangle in window pixels.
    static QRect surfaceRect(UiHarness& ui, const QImage& shot) {
        // The scene has to be loaded before this is called, since the item is used straight away.
        QQuickItem* s = ui.find(QStringLiteral("surface"));
        // Item coordinates are logical while the grabbed image is in device pixels. At a ratio of
        // 2 a surface at (20, 30) starts at pixel (40, 60).
        const qreal dpr = shot.devicePixelRatio();
        const QRectF r(s->mapToScene(QPointF(0, 0)), QSizeF(s->width(), s->height()));
        return QRect((r.topLeft() * dpr).toPoint(), (r.size() * dpr).toSize());
    }

    // A surface filling the window, with two captures of it over the picture; null if the scene
    // does not load.
    static VideoSurface* loadFullScene(UiHarness& ui, MpvPlayer& player) {
        if (!ui.loadComponent(QUrl::fromLocalFile(QStringLiteral(KAVRO_SOURCE_DIR "/tests/ui/VideoSurfaceFullScene.qml")),
                              {{QStringLiteral("player"), QVariant::fromValue(&player)}}))
            return nullptr;
        return ui.findAs<VideoSurface>(QStringLiteral("surface"));
    }

    // Plays until the surface has drawn a few frames, then pauses there.
    static bool pausedOnAFrame(MpvPlayer& player, VideoSurface& surface) {
        if (!UiHarness::waitFor([&] { return player.isPlaying() && surface.renderedFrameCount() > 5; }, 20000))
            return false;
        player.pause();
        return UiHarness::waitFor([&] { return !player.isPlaying(); }, 5000);
    }

    // The window once libmpv has drawn straight into it again; a null picture if it never does.
    static QImage grabDrawnStraight(UiHarness& ui, VideoSurface& surface) {
        const int direct = surface.directRenderCount();
        QImage shot;
        UiHarness::waitFor([&] {
            shot = ui.grab();
            return surface.directRenderCount() > direct;
        }, 10000);
        return surface.directRenderCount() > direct ? shot : QImage();
    }

    // Upright: the clip's white caption is in the top sixth of `area`, not in its bottom sixth.
    static QString notUpright(const QImage& shot, const QRect& area) {
        const QRect top(area.x(), area.y(), area.width(), area.height() / 6);
        const QRect bottom(area.x(), area.bottom() + 1 - area.height() / 6, area.width(), area.height() / 6);
        const int t = whiteCount(shot, top), b = whiteCount(shot, bottom);
        return t > 100 && b < t / 4 ? QString() : QStringLiteral("white in the top rows %1, in the bottom rows %2").arg(t).arg(b);
    }

private Q_SLOTS:
    // Qt Test runs this once before the cases, and a failed check here keeps them from running.
    // The server must be up before the stream list is fetched from it.
    void initTestCase() {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        m_streams = DemoStreams::fetch(m_server);
        QVERIFY(m_streams.isValid());
    }

    // Contain shows the whole 16:9 picture with black bars in a 4:3 surface; cover fills it.
    void pictureContainAndCover_data() {
        QTest::addColumn<int>("fit");
        QTest::addColumn<QString>("shot");
        QTest::newRow("contain") << int(VideoSurface::Contain) << QStringLiteral("video-surface-contain");
        QTest::newRow("cover") << int(VideoSurface::Cover) << QStringLiteral("video-surface-cover");
    }
    // Starts playback, waits until the drawn picture matches the requested fit, then measures
    // areas of that one grabbed image.
    void pictureContainAndCover() {
        QFETCH(int, fit);
        QFETCH(QString, shot);
        auto player = newPlayer();
        // Opened before any surface exists: the load waits for the render context.
        auto opened = player->open(m_streams.url(QStringLiteral("mp4")));
        // Gives a load that wrongly started without a surface time to show itself before the check
        // that nothing plays.
        QTest::qWait(200);
        QCOMPARE(player->isPlaying(), false);

        UiHarness ui;
        QVERIFY(ui.loadComponent(sceneUrl(), {{QStringLiteral("player"), QVariant::fromValue(player.get())},
                                              {QStringLiteral("fit"), fit}}));
        auto* surface = ui.findAs<VideoSurface>(QStringLiteral("surface"));
        QVERIFY(surface);
        // An advancing position shows that playback really runs, beyond the player reporting that
        // it does.
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && player->position() > 500, 20000);
        // Playing does not prove drawing, since playback also goes on with a hidden window. The
        // surface's own counter does.
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderedFrameCount() > 5, 10000);

        // A loaded machine can still show a frame drawn before the surface took its final size.
        QImage image;
        // The lambda writes to the outer image, so the last grab is the one measured below. If the
        // wait runs out, the checks that follow report the failure.
        UiHarness::waitFor(
            [&] {
                image = ui.grab();
                const QRect s = surfaceRect(ui, image);
                // For a surface 600 high at the origin, bottom() is 599, so the band covers rows
                // 539 to 593. That lies inside the lower bar, rows 525 to 599, clear of both its
                // edges.
                const QRect band(s.left() + 10, s.bottom() - 60, s.width() - 20, 55);
                return (litShare(image, band) == 0.0) == (fit == VideoSurface::Contain);
            },
            10000);
        ui.screenshot(shot);
        const QRect r = surfaceRect(ui, image);
        // 16:9 in 800x600: the picture is 800x450, bars of 75 px above and below.
        const QRect topBand(r.left() + 10, r.top() + 5, r.width() - 20, 55);
        const QRect bottomBand(r.left() + 10, r.bottom() - 60, r.width() - 20, 55);
        // In 800x600 this is 600x300 starting at (100, 150). It falls within picture rows 75 to
        // 524 of the contained picture, so the same check serves both fits.
        const QRect middle(r.left() + 100, r.top() + 150, r.width() - 200, r.height() - 300);
        QVERIFY2(litShare(image, middle) > 0.3, "no picture in the middle of the surface");
        if (fit == VideoSurface::Contain) {
            // The bars must have no lit sample at all; a single one makes the share differ from
            // zero.
            QCOMPARE(litShare(image, topBand), 0.0);
            QCOMPARE(litShare(image, bottomBand), 0.0);
            // Upright: the clip's white caption is in the top rows of the picture, not the bottom.
            const int pictureHeight = r.width() * player->height() / player->width();
            // With a 1920x1080 clip in 800x600 the height is 800 * 1080 / 1920 = 450 and the top
            // is (600 - 450) / 2 = 75. Multiplying before dividing matters: 1080 / 1920 would be 0
            // in integers.
            const QRect picture(r.left(), r.top() + (r.height() - pictureHeight) / 2, r.width(), pictureHeight);
            const int captionTop = whiteCount(image, QRect(picture.left(), picture.top(), picture.width(), picture.height() / 6));
            const int captionBottom = whiteCount(
                image, QRect(picture.left(), picture.bottom() - picture.height() / 6, picture.width(), picture.height() / 6));
            // The minimum of 100 keeps a picture without any white from passing. With 400 white
            // pixels at the top, the bottom must stay below 100.
            QVERIFY2(captionTop > 100 && captionBottom < captionTop / 4,
                     qPrintable(QStringLiteral("%1 %2").arg(captionTop).arg(captionBottom)));
        } else {
            QVERIFY(litShare(image, topBand) > 0.2);
            QVERIFY(litShare(image, bottomBand) > 0.2);
        }
        // Outside the surface the page's grey is untouched.
        QCOMPARE(QColor(image.pixel(r.left() - 10, r.top() + 100)).name(), QStringLiteral("#404040"));
        player->dispose();
    }

    void subtitleLineInItsStyle() {
        auto player = newPlayer();
        UiHarness ui;
        // Cover, so the line stands over the picture as it does full window.
        QVERIFY(ui.loadComponent(sceneUrl(), {{QStringLiteral("player"), QVariant::fromValue(player.get())},
                                              {QStringLiteral("fit"), int(VideoSurface::Cover)}}));
        auto opened = player->open(m_streams.url(QStringLiteral("mkv")));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && player->subtitleTracks().size() > 2, 20000);
        const PlayerTrack full = m_streams.fullSpanishSubtitles(player->subtitleTracks());
        QVERIFY(full.isValid());
        player->setSubtitleTrack(full);
        player->seek(0);
        QTRY_VERIFY_WITH_TIMEOUT(!player->subtitleText().isEmpty(), 10000);
        player->pause();  // keep the line up for the picture

        QQuickItem* line = ui.find(QStringLiteral("subtitleLine"));
        QQuickItem* box = ui.find(QStringLiteral("subtitleBox"));
        QQuickItem* surface = ui.find(QStringLiteral("surface"));
        QVERIFY(line && box && surface);
        QTRY_COMPARE(line->property("text").toString(), player->subtitleText());
        QVERIFY(box->isVisible());
        QCOMPARE(line->property("color").value<QColor>(), QColor(Qt::white));
        const QFont font = line->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), 32);
        QCOMPARE(font.weight(), QFont::Normal);
        QCOMPARE(line->property("lineHeight").toReal(), 1.4);
        QCOMPARE(line->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
        QCOMPARE(box->property("color").value<QColor>(), QColor(0, 0, 0, 0xAA));
        // Centred, 24 px above the bottom, never closer than 16 px to the sides.
        const QRectF b(box->mapToItem(surface, QPointF(0, 0)), QSizeF(box->width(), box->height()));
        QCOMPARE(b.bottom(), surface->height() - 24);
        QVERIFY(qAbs(b.center().x() - surface->width() / 2) <= 1);
        QVERIFY(b.left() >= 16 && b.right() <= surface->width() - 16);

        const QImage image = ui.grab();
        ui.screenshot(QStringLiteral("video-surface-subtitle"));
        const qreal dpr = image.devicePixelRatio();
        const QRectF onScreen(box->mapToScene(QPointF(0, 0)) * dpr, QSizeF(box->width(), box->height()) * dpr);
        int white = 0;
        for (int y = int(onScreen.top()); y < int(onScreen.bottom()); ++y)
            for (int x = int(onScreen.left()); x < int(onScreen.right()); ++x)
                if (QColor(image.pixel(x, y)).lightness() > 240)
                    ++white;
        QVERIFY2(white > 50, "no white subtitle text drawn");

        // Half size in a small window: text and margins alike.
        surface->setProperty("subtitleScale", 0.5);
        QCOMPARE(line->property("font").value<QFont>().pixelSize(), 16);
        const QRectF half(box->mapToItem(surface, QPointF(0, 0)), QSizeF(box->width(), box->height()));
        QCOMPARE(half.bottom(), surface->height() - 12);
        QVERIFY(half.height() < b.height());

        // Subtitles off: the line goes at once.
        player->setSubtitleTrack(PlayerTrack::off());
        QTRY_VERIFY(!box->isVisible());
        player->dispose();
    }

    // Filling the window, libmpv draws straight into it, also while captures of the surface (the
    // controls' glass) read it: they get a small copy of the picture, the right way up.
    void fillingTheWindowDrawsStraightIntoIt() {
        auto player = newPlayer();
        UiHarness ui;
        VideoSurface* surface = loadFullScene(ui, *player);
        QVERIFY(surface);
        auto opened = player->open(m_streams.url(QStringLiteral("mkv")));
        // Playing under the captures, which read every new frame, the window still takes each
        // one straight.
        QVERIFY(UiHarness::waitFor([&] { return player->isPlaying() && surface->renderedFrameCount() > 5; }, 20000));
        const int frames = surface->renderedFrameCount(), direct = surface->directRenderCount();
        // (Both counts are read while the render thread draws: the last frame's straight render
        // may not be counted yet when its arrival is.)
        const bool allStraight = UiHarness::waitFor(
            [&] { return surface->renderedFrameCount() >= frames + 10 && surface->directRenderCount() >= direct + 10; }, 20000);
        QVERIFY2(allStraight, qPrintable(QStringLiteral("%1 new frames, %2 drawn straight")
                                          .arg(surface->renderedFrameCount() - frames)
                                          .arg(surface->directRenderCount() - direct)));
        QVERIFY(pausedOnAFrame(*player, *surface));

        // Paused, too; the captures read a copy of the picture.
        QQuickItem* capture = ui.find(QStringLiteral("capture"));
        QQuickItem* wholeCapture = ui.find(QStringLiteral("wholeCapture"));
        QImage withCapture = grabDrawnStraight(ui, *surface);
        QVERIFY2(!withCapture.isNull(), "not drawn straight into the window under a capture");
        UiHarness::waitFor([&] {
            withCapture = ui.grab();
            return litShare(withCapture, QRect(0, 0, 320, 30)) > 0.2;
        }, 10000);
        QVERIFY2(litShare(withCapture, QRect(0, 0, 320, 30)) > 0.2, "the capture shows no picture");
        capture->setVisible(false);
        wholeCapture->setVisible(false);
        const QImage straight = grabDrawnStraight(ui, *surface);
        QVERIFY2(!straight.isNull(), "never drawn straight into the window");
        ui.screenshot(QStringLiteral("video-surface-window"));

        // The small capture of all of it is the picture, the right way up.
        const QImage small = straight.scaled(320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage captured = withCapture.copy(straight.width() - 320, straight.height() - 180, 320, 180);
        const double upright = meanDifference(captured, small), flipped = meanDifference(captured, small.mirrored(false, true));
        QVERIFY2(upright < flipped / 2, qPrintable(QStringLiteral("off by %1 upright, %2 upside down").arg(upright).arg(flipped)));

        // Upright, as through the texture.
        const QString upside = notUpright(straight, straight.rect());
        QVERIFY2(upside.isEmpty(), qPrintable(upside));
        // The same picture either way, away from the capture's corner.
        const QRect middle(straight.width() / 4, straight.height() / 4, straight.width() / 2, straight.height() / 2);
        QVERIFY(qAbs(litShare(straight, middle) - litShare(withCapture, middle)) < 0.05);
        player->dispose();
        QVERIFY(QCoro::waitFor(std::move(opened)).ok);
    }

    // Layers over a playing picture can take its frames less often than the window does, and
    // still end on the last one when playback stops.
    void layersTakeFramesAtTheirOwnPace() {
        auto player = newPlayer();
        UiHarness ui;
        VideoSurface* surface = loadFullScene(ui, *player);
        QVERIFY(surface);
        constexpr int kInterval = 250;
        surface->setLayerFrameInterval(kInterval);
        auto opened = player->open(m_streams.url(QStringLiteral("mkv")));
        QVERIFY(UiHarness::waitFor([&] { return player->isPlaying() && surface->renderedFrameCount() > 5; }, 20000));

        const int frames = surface->renderedFrameCount(), draws = surface->layerDrawCount();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(UiHarness::waitFor([&] { return surface->renderedFrameCount() >= frames + 24; }, 20000));
        // Two captures in the scene, each drawing the picture once per update.
        const int allowed = 2 * int(clock.elapsed() / kInterval + 2);
        const int drawn = surface->layerDrawCount() - draws;
        QVERIFY2(drawn > 0 && drawn <= allowed, qPrintable(QStringLiteral("%1 layer draws over %2 frames, at most %3 expected")
                                                               .arg(drawn)
                                                               .arg(surface->renderedFrameCount() - frames)
                                                               .arg(allowed)));

        player->pause();
        QVERIFY(UiHarness::waitFor([&] { return !player->isPlaying(); }, 5000));
        const bool caughtUp = UiHarness::waitFor(
            [&] { return surface->layerFrame() == surface->renderedFrameCount(); }, 5000);
        QVERIFY2(caughtUp, qPrintable(QStringLiteral("layers show frame %1 of %2")
                                          .arg(surface->layerFrame())
                                          .arg(surface->renderedFrameCount())));
        player->dispose();
        QVERIFY(QCoro::waitFor(std::move(opened)).ok);
    }

    // Under a bar across the top (the title bar), libmpv draws straight into the rest of the
    // window, upright, and leaves the bar as it is.
    void underATitleBarDrawsStraightIntoTheRest() {
        auto player = newPlayer();
        UiHarness ui;
        QVERIFY(ui.loadComponent(QUrl::fromLocalFile(QStringLiteral(KAVRO_SOURCE_DIR "/tests/ui/VideoSurfaceBandScene.qml")),
                                 {{QStringLiteral("player"), QVariant::fromValue(player.get())}}));
        auto* surface = ui.findAs<VideoSurface>(QStringLiteral("surface"));
        auto opened = player->open(m_streams.url(QStringLiteral("mkv")));
        QVERIFY(pausedOnAFrame(*player, *surface));
        const QImage shot = grabDrawnStraight(ui, *surface);
        QVERIFY2(!shot.isNull(), "never drawn straight into the window");
        ui.screenshot(QStringLiteral("video-surface-under-bar"));

        int barPixels = 0, red = 0;
        for (int y = 0; y < 40; y += 3)
            for (int x = 0; x < shot.width(); x += 7, ++barPixels)
                red += shot.pixel(x, y) == qRgb(0xC0, 0, 0) ? 1 : 0;
        QCOMPARE(red, barPixels);
        const int h = shot.height() - 40;
        const QString upside = notUpright(shot, QRect(0, 40, shot.width(), h));
        QVERIFY2(upside.isEmpty(), qPrintable(upside));
        QVERIFY2(litShare(shot, QRect(shot.width() / 4, 40 + h / 4, shot.width() / 2, h / 2)) > 0.3,
                 "no picture in the middle of the surface");
        player->dispose();
        QVERIFY(QCoro::waitFor(std::move(opened)).ok);
    }

    // Opens no stream: full screen has to work from the surface and its window alone.
    void fullScreenOfTheWindow() {
        auto player = newPlayer();
        UiHarness ui;
        QVERIFY(ui.loadComponent(sceneUrl(), {{QStringLiteral("player"), QVariant::fromValue(player.get())}}));
        auto* surface = ui.findAs<VideoSurface>(QStringLiteral("surface"));
        // Set up before the switch, or a signal sent during the call would be missed.
        QSignalSpy changed(surface, &VideoSurface::fullScreenChanged);
        QVERIFY(surface->enterNativeFullScreen());
        // The window system answers a state change later, so the surface's state is checked after
        // the window's.
        QTRY_VERIFY(ui.view().windowStates().testFlag(Qt::WindowFullScreen));
        QVERIFY(surface->isFullScreen());
        QVERIFY(changed.count() >= 1);
        QVERIFY(surface->exitNativeFullScreen());
        QTRY_VERIFY(!ui.view().windowStates().testFlag(Qt::WindowFullScreen));
        QVERIFY(!surface->isFullScreen());
        player->dispose();
    }

    // Audio, position and events go on while nothing is drawn.
    void playbackContinuesWhileWindowHidden_data() {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimised") << true;
    }
    void playbackContinuesWhileWindowHidden() {
        QFETCH(bool, minimise);
        auto player = newPlayer();
        UiHarness ui;
        QVERIFY(ui.loadComponent(sceneUrl(), {{QStringLiteral("player"), QVariant::fromValue(player.get())}}));
        auto opened = player->open(m_streams.url(QStringLiteral("mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && player->position() > 300, 20000);
        minimise ? ui.view().showMinimized() : ui.view().hide();
        // Read after the window is gone, so the progress measured below was made while hidden.
        const qint64 from = player->position();
        QSignalSpy positions(player.get(), &MpvPlayer::positionChanged);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= from + 3000, 15000);
        QVERIFY(player->isPlaying());
        // Several signals show that the position was reported along the way and not in one jump at
        // the end.
        QVERIFY(positions.count() >= 3);
        // Shown again, the picture comes back.
        ui.view().showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&ui.view()));
        auto* surface = ui.findAs<VideoSurface>(QStringLiteral("surface"));
        // Counted from after the window is exposed, so at least six new frames must be drawn.
        const int frames = surface->renderedFrameCount();
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderedFrameCount() > frames + 5, 10000);
        player->dispose();
    }

    // Either side may go first; the render context is always freed before the core.
    void tearDownOrders_data() {
        QTest::addColumn<QString>("first");
        QTest::newRow("dispose the player, then close the window") << QStringLiteral("player");
        QTest::newRow("close the window, then dispose the player") << QStringLiteral("surface");
        QTest::newRow("delete the player while shown") << QStringLiteral("delete");
    }
    // Tears the pair down in the order the row names, once frames have been drawn and the render
    // context is in use.
    void tearDownOrders() {
        QFETCH(QString, first);
        auto player = newPlayer();
        auto ui = std::make_unique<UiHarness>();
        QVERIFY(ui->loadComponent(sceneUrl(), {{QStringLiteral("player"), QVariant::fromValue(player.get())}}));
        auto* surface = ui->findAs<VideoSurface>(QStringLiteral("surface"));
        auto opened = player->open(m_streams.url(QStringLiteral("mkv")));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && surface->renderedFrameCount() > 3, 20000);
        if (first == QLatin1String("player")) {
            player->dispose();
            // Disposing is not deleting: the surface still points to the same player, now
            // disposed.
            QTRY_VERIFY(surface->player() == player.get() && player->isDisposed());
            ui->grab();  // the render thread lets go of the core on its next frame
            ui.reset();
        } else if (first == QLatin1String("surface")) {
            // This deletes the surface too, so the surface pointer must not be used after it in
            // this branch.
            ui.reset();
            // Without a picture the stream still plays, then stops on dispose.
            const qint64 at = player->position();
            QTRY_VERIFY_WITH_TIMEOUT(player->position() > at + 500, 10000);
            player->dispose();
        } else {
            // Deleted without a dispose call first. The surface has to drop its pointer, and the
            // grab then draws a frame with no player behind it.
            player.reset();
            QTRY_VERIFY(surface->player() == nullptr);
            ui->grab();
            ui.reset();
        }
        // The future outlives both objects, and in each order the open must have ended well.
        // Waiting runs the event loop until it finishes.
        QVERIFY(QCoro::waitFor(std::move(opened)).ok);
    }
};

KAVRO_TEST_MAIN(TstVideoSurface)
#include "tst_video_surface.moc"
