/*
 * Fills a media folder with painted pictures, subtitle files and ffmpeg-encoded test clips,
 * skipping what an earlier run finished. ensure() takes the folder's lock, starts one encoder per
 * missing clip, paints on its own thread meanwhile and then waits for the encoders in turn.
 * Finished work is recognised by a clip's final file name and by a stamp file for the pictures, so
 * both appear last, after the work they vouch for. The first failure or a stop request ends the
 * run and kills the encoders still waiting to be collected.
 */
#include "MediaGenerator.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QLockFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <vector>

namespace kavro::devserver {

namespace {

// Part of the picture stamp: changing it makes paintPictures() repaint a folder that an earlier
// run completed. Change it along with the drawing code, or old pictures stay.
constexpr const char* kPictureVersion = "pictures-v1";

QString path(const std::string& dir, const std::string& rel) {
    return QString::fromStdString(dir) + QLatin1Char('/') + QString::fromStdString(rel);
}

// Spanish dialogue, forced-only signs and English SDH cues, one cue every few seconds.
const char* const kSpanishLines[] = {
    "¿Escuchaste eso? Viene del sótano.", "No abras la puerta todavía.", "Llevamos tres días sin dormir.",
    "El mapa dice que el puerto queda al norte.", "Si nos separamos, nos vemos en la plaza.",
    "Nadie sabe quién dejó la carta.", "Confía en mí, esta vez sí funcionará.", "La tormenta llegará antes del amanecer.",
    "Guarda la llave, la vamos a necesitar.", "Todavía podemos volver a casa.", "Mira el reloj: faltan dos minutos.",
    "Sabía que vendrías.", "Esto apenas comienza.", "¡Corre!", "Nunca olvides de dónde vienes.",
    "La señal se perdió otra vez.", "¿Quién más conoce este lugar?", "Mañana será otro día."};
const char* const kForcedLines[] = {"[Cartel: PROHIBIDO EL PASO]", "(En japonés) Bienvenidos a la estación central.",
                                    "[Pantalla: SEÑAL PERDIDA]", "(En inglés) ¿Alguien me escucha?"};
const char* const kEnglishLines[] = {
    "[THUNDER RUMBLING]", "Did you hear that? It came from the basement.", "Don't open the door yet.",
    "[DOOR CREAKS]", "We haven't slept in three days.", "[SOFT MUSIC PLAYING]", "Trust me, this time it'll work.",
    "The storm will hit before dawn.", "[FOOTSTEPS APPROACHING]", "Keep the key. We'll need it.", "[PHONE BUZZING]",
    "I knew you'd come.", "This is only the beginning.", "[GASPS] Run!", "[WIND HOWLING]", "The signal's gone again.",
    "Who else knows this place?", "[MUSIC SWELLS]"};

// Formats milliseconds as SRT wants them, with a comma before the thousandths: 3661500 becomes
// 01:01:01,500. Each division drops the smaller units and each remainder drops the larger ones.
QString srtTime(int ms) {
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Writes cues of 2.5 seconds, the first at 1.5 s, and repeats the lines when they run out. With
// everyMs 4000 and 120 seconds the last start is 117500, which makes 30 cues, so with 18 lines cue
// 19 shows the first line again. An everyMs below 2500 would make cues overlap, and lineCount must
// not be 0.
bool writeSrt(const QString& file, const char* const* lines, int lineCount, int everyMs, int seconds) {
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QTextStream out(&f);
    int n = 0;
    for (int start = 1500; start + 2500 <= seconds * 1000; start += everyMs) {
        ++n;
        out << n << "\n"
            << srtTime(start) << " --> " << srtTime(start + 2500) << "\n"
            << QString::fromUtf8(lines[(n - 1) % lineCount]) << "\n\n";
    }
    // The stream buffers its text, so it has to reach the QSaveFile before commit() puts the file
    // in place.
    out.flush();
    return f.commit();
}

// Wraps the hue to 0-359, so callers can add an offset freely: hue 330 plus 80 becomes 50.
QColor tone(unsigned hue, int sat, int val) { return QColor::fromHsv(static_cast<int>(hue % 360), sat, val); }

// A title laid out in at most three lines, shrinking the font until it fits the box.
void drawTitle(QPainter& p, const QRect& box, const QString& text, int pixelSize, Qt::Alignment align) {
    QFont f(QStringLiteral("Inter"));
    f.setWeight(QFont::Black);
    // The size drops by 2 until the wrapped text fits the box in both directions. If nothing fits,
    // the loop runs out and the font keeps the last size tried, so an extreme title overflows
    // instead of vanishing.
    for (int size = pixelSize; size >= 12; size -= 2) {
        f.setPixelSize(size);
        QFontMetrics fm(f);
        QRect needed = fm.boundingRect(box, static_cast<int>(align) | Qt::TextWordWrap, text);
        if (needed.height() <= box.height() && needed.width() <= box.width()) break;
    }
    p.setFont(f);
    // The dark copy goes first, shifted by 2 and 3 pixels, so that the white text lands on top of
    // it and stays readable on a light background.
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(box.translated(2, 3), static_cast<int>(align) | Qt::TextWordWrap, text);
    p.setPen(Qt::white);
    p.drawText(box, static_cast<int>(align) | Qt::TextWordWrap, text);
}

// Paints in layers, each over the last: diagonal gradient, glow, rings, a shade that darkens the
// lower half, then the text. The same spec gives the same layout, since positions and colours come
// from the hue and not from chance. The text boxes below are fixed pixels for these three sizes,
// so a size can't change without them.
QImage paint(const PictureSpec& spec) {
    const QSize size = spec.shape == PictureSpec::Poster   ? QSize(400, 600)
                       : spec.shape == PictureSpec::Banner ? QSize(1280, 720)
                                                           : QSize(480, 270);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const unsigned hue = spec.hue;
    QLinearGradient bg(0, 0, size.width(), size.height());
    bg.setColorAt(0, tone(hue, 200, 150));
    bg.setColorAt(0.55, tone(hue + 40, 220, 70));
    bg.setColorAt(1, tone(hue + 80, 230, 25));
    p.fillRect(img.rect(), bg);
    // Soft light and a few rings, placed by the hue so every title looks different.
    QRadialGradient glow(QPointF(size.width() * (0.2 + (hue % 7) / 10.0), size.height() * 0.3), size.width() * 0.6);
    glow.setColorAt(0, tone(hue + 180, 120, 255).lighter(120));
    glow.setColorAt(1, Qt::transparent);
    p.setOpacity(0.35);
    p.fillRect(img.rect(), glow);
    p.setOpacity(0.18);
    p.setPen(QPen(Qt::white, size.width() / 100.0));
    for (int i = 0; i < 4; ++i) {
        const double r = size.width() * (0.15 + 0.12 * i);
        p.drawEllipse(QPointF(size.width() * 0.75, size.height() * (0.25 + (hue % 5) / 20.0)), r, r);
    }
    // Opacity stays set on the painter, so it goes back to 1 or the shade and the text would be
    // drawn as faintly as the rings.
    p.setOpacity(1);
    QLinearGradient shade(0, size.height() * 0.45, 0, size.height());
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(1, QColor(0, 0, 0, 200));
    p.fillRect(img.rect(), shade);

    const QString title = QString::fromStdString(spec.title);
    const QString line = QString::fromStdString(spec.subtitle);
    QFont small(QStringLiteral("Inter"));
    small.setWeight(QFont::DemiBold);
    if (spec.shape == PictureSpec::Poster) {
        drawTitle(p, QRect(28, 300, 344, 200), title, 52, Qt::AlignLeft | Qt::AlignBottom);
        small.setPixelSize(22);
        p.setFont(small);
        p.setPen(QColor(255, 255, 255, 210));
        p.drawText(QRect(28, 510, 344, 40), Qt::AlignLeft | Qt::AlignVCenter, line);
        small.setPixelSize(16);
        small.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        p.setFont(small);
        p.setPen(QColor(255, 255, 255, 160));
        p.drawText(QRect(28, 24, 344, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KAVRO"));
    } else if (spec.shape == PictureSpec::Banner) {
        drawTitle(p, QRect(80, 300, 760, 260), title, 96, Qt::AlignLeft | Qt::AlignBottom);
        small.setPixelSize(32);
        p.setFont(small);
        p.setPen(QColor(255, 255, 255, 210));
        p.drawText(QRect(80, 575, 900, 50), Qt::AlignLeft | Qt::AlignVCenter, line);
    } else {
        drawTitle(p, QRect(24, 120, 432, 90), title, 34, Qt::AlignLeft | Qt::AlignBottom);
        small.setPixelSize(18);
        p.setFont(small);
        p.setPen(QColor(255, 255, 255, 220));
        p.drawText(QRect(24, 214, 432, 36), Qt::AlignLeft | Qt::AlignVCenter, line);
    }
    // The painter must let go of the image before the image is handed out.
    p.end();
    return img;
}

// Picks the format from the file's extension and creates missing folders. The data goes to a
// temporary file that replaces the target on commit(), so a failed write leaves an existing
// picture as it was.
bool save(const QImage& img, const QString& file) {
    const QString ext = file.section(QLatin1Char('.'), -1).toLower();
    const QByteArray format = ext == QLatin1String("jpg") ? "jpg" : ext.toLatin1();
    QDir().mkpath(file.section(QLatin1Char('/'), 0, -2));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&out, format);
    // -1 asks the writer for its default, as PNG is lossless and quality would not mean picture
    // quality there.
    writer.setQuality(format == "png" ? -1 : 82);
    if (!writer.write(img)) return false;
    return out.commit();
}

// A disc with one centred letter. The corners stay transparent, so the image needs an alpha
// channel and is saved as PNG, not JPEG.
QImage avatar(const QString& initial, unsigned hue) {
    QImage img(256, 256, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 256, 256);
    g.setColorAt(0, tone(hue, 160, 240));
    g.setColorAt(1, tone(hue + 50, 220, 120));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(0, 0, 256, 256);
    QFont f(QStringLiteral("Inter"));
    f.setWeight(QFont::Bold);
    f.setPixelSize(120);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, initial);
    return img;
}

}  // namespace

// Built once and kept for the whole run, so pointers to its entries stay valid; ensure() stores
// such pointers beside its encoders. A clip is regenerated only when its file is missing, so
// changed encoding settings need a new file name to take effect in existing folders.
const std::map<std::string, Clip>& clips() {
    static const std::map<std::string, Clip> all = {
        {"mkv", {"mkv", "clips/kavro-demo-720p-v2.mkv", "video/x-matroska", 1280, 720, 60}},
        {"mp4", {"mp4", "clips/kavro-demo-800p-v2.mp4", "video/mp4", 1920, 800, 72}},
    };
    return all;
}

MediaGenerator::MediaGenerator(std::string mediaDir, const Catalog& catalog, std::string seedDigest)
    : m_dir(std::move(mediaDir)), m_catalog(catalog), m_digest(std::move(seedDigest)) {}

// A stop request returns false without setting m_error, while the failures handled here leave a
// message. The lock is released when this returns, by any path.
bool MediaGenerator::ensure(const std::atomic<bool>& stop) {
    if (!QDir().mkpath(QString::fromStdString(m_dir))) {
        m_error = "cannot create the media folder " + m_dir;
        return false;
    }
    QLockFile lock(path(m_dir, ".generate.lock"));
    lock.setStaleLockTime(0);  // a live generator may take long; only a dead owner's lock is stale
    // Waits in steps of 200 ms so that a stop request is noticed while another process generates.
    // A permission error would not go away by waiting, so it ends the loop.
    while (!lock.tryLock(200)) {
        if (stop) return false;
        if (lock.error() == QLockFile::PermissionError) {
            m_error = "cannot lock the media folder " + m_dir;
            return false;
        }
    }
    // The encoders run while the pictures are painted.
    std::vector<std::pair<const Clip*, std::unique_ptr<QProcess>>> encoders;
    for (const auto& [key, clip] : clips()) {
        // Checked after the lock is held, so a process that waited sees what the earlier one
        // produced. A half-encoded clip doesn't count, as it has another name until finishClip()
        // renames it.
        if (QFile::exists(path(m_dir, clip.file))) continue;
        // The subtitles are inputs of each encoder, so they are written once, before the first one
        // starts. A folder that has its clips skips this step.
        if (encoders.empty()) {
            QDir().mkpath(path(m_dir, "clips"));
            if (!writeSubtitles()) {
                m_error = "cannot write the subtitle files";
                return false;
            }
        }
        encoders.emplace_back(&clip, startClip(clip));
    }
    bool ok = paintPictures(stop);
    for (auto& [clip, process] : encoders) {
        // Once the pictures or a clip have failed, the remaining encoders are killed and
        // collected, and their partial files deleted. The last argument is the output path, which
        // startClip() guarantees by adding it at the end.
        if (!ok) {
            process->kill();
            process->waitForFinished(5000);
            QFile::remove(process->arguments().constLast());
            continue;
        }
        ok = finishClip(*clip, *process, stop);
    }
    return ok;
}

bool MediaGenerator::paintPictures(const std::atomic<bool>& stop) {
    const QString stampFile = path(m_dir, ".pictures-stamp");
    // Joins the drawing version and the seed digest, so a change in either one makes the
    // comparison below fail and the pictures are painted again.
    const QByteArray stamp = QByteArray(kPictureVersion) + ' ' + QByteArray::fromStdString(m_digest);
    {
        QFile f(stampFile);
        if (f.open(QIODevice::ReadOnly) && f.readAll() == stamp) return true;
    }
    // Comes after the stamp check, so a folder that is already complete works without the WebP
    // plugin.
    if (!QImageWriter::supportedImageFormats().contains("webp")) {
        m_error = "this Qt has no WebP writer (install qt6-image-formats-plugins)";
        return false;
    }
    m_generated = true;
    for (const auto& spec : m_catalog.pictures()) {
        if (stop) return false;
        if (!save(paint(spec), path(m_dir, spec.relativePath))) {
            m_error = "cannot write " + spec.relativePath;
            return false;
        }
    }
    if (!save(avatar(QStringLiteral("L"), 200), path(m_dir, "avatars/lucia.png")) ||
        !save(avatar(QStringLiteral("V"), 40), path(m_dir, "avatars/valentina.png"))) {
        m_error = "cannot write the avatars";
        return false;
    }
    // Written last: if the run stops or fails before this, the next one finds no matching stamp
    // and paints the whole set again.
    QSaveFile f(stampFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(stamp) != stamp.size() || !f.commit()) {
        m_error = "cannot write " + stampFile.toStdString();
        return false;
    }
    return true;
}

bool MediaGenerator::writeSubtitles() {
    const int seconds = 120;  // long enough for every clip; cues past the end are dropped
    return writeSrt(path(m_dir, "clips/es-completos.srt"), kSpanishLines, std::size(kSpanishLines), 4000, seconds) &&
           writeSrt(path(m_dir, "clips/es-forzados.srt"), kForcedLines, std::size(kForcedLines), 15000, seconds) &&
           writeSrt(path(m_dir, "clips/en-sdh.srt"), kEnglishLines, std::size(kEnglishLines), 4000, seconds);
}

// Returns at once with the encoder running or about to fail; a missing ffmpeg shows up later, in
// finishClip(). The inputs are numbered in the order they are added: 0 is the picture, 1 to 4 the
// tones, 5 to 7 the subtitles, and the maps below rely on it.
std::unique_ptr<QProcess> MediaGenerator::startClip(const Clip& clip) {
    m_generated = true;
    const bool mp4 = clip.key == "mp4";
    const QString secs = QString::number(clip.seconds);
    const QString label = QStringLiteral("KAVRO demo %1x%2").arg(clip.width).arg(clip.height);
    // -y lets ffmpeg overwrite a partial file left behind by a run that was cut off. The caption
    // shows the running time, so a seek can be checked by eye, and its size follows the height:
    // 720 / 16 = 45 pixels.
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=%1x%2:rate=24:duration=%3,"
                                       "drawtext=font=Inter:text='%4   %{pts\\:hms}':fontsize=%5:fontcolor=white:"
                                       "box=1:boxcolor=black@0.55:boxborderw=12:x=40:y=40")
                            .arg(clip.width)
                            .arg(clip.height)
                            .arg(secs, label)
                            .arg(clip.height / 16)};
    // One tone per language, so a switch of audio track is audible.
    for (int freq : {440, 554, 659, 880}) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:beep_factor=2:sample_rate=48000:duration=%2").arg(freq).arg(secs);
    }
    for (const char* s : {"es-completos.srt", "es-forzados.srt", "en-sdh.srt"})
        args << QStringLiteral("-i") << path(m_dir, std::string("clips/") + s);
    args << QStringLiteral("-map") << QStringLiteral("0:v");
    for (int i = 1; i <= 4; ++i) args << QStringLiteral("-map") << QStringLiteral("%1:a").arg(i);
    for (int i = 5; i <= 7; ++i) args << QStringLiteral("-map") << QStringLiteral("%1:s").arg(i);
    // At 24 frames a second, 48 frames between keyframes puts one every 2 seconds, which keeps
    // seeks short. MP4 can't hold SRT tracks, so its subtitles are converted to mov_text.
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
         << QStringLiteral("-b:v") << QStringLiteral("1400k") << QStringLiteral("-maxrate") << QStringLiteral("1800k")
         << QStringLiteral("-bufsize") << QStringLiteral("3600k") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-g") << QStringLiteral("48") << QStringLiteral("-c:a") << QStringLiteral("aac")
         << QStringLiteral("-b:a") << QStringLiteral("96k") << QStringLiteral("-ac") << QStringLiteral("2")
         << QStringLiteral("-c:s") << (mp4 ? QStringLiteral("mov_text") : QStringLiteral("srt"))
         << QStringLiteral("-metadata") << QStringLiteral("title=%1").arg(label);

    struct Track {
        const char* spec;
        const char* mkvLang;
        const char* mp4Lang;
        const char* title;
        const char* disposition;
    };
    // The order must match the maps above, as a:0 means the first audio track of the output. MP4
    // stores three-letter language codes, so es-419 and es-ES both become spa there and just the
    // titles tell them apart. A disposition of "0" clears the flags.
    const Track tracks[] = {
        {"a:0", "es-419", "spa", "Español Latino", "default"},
        {"a:1", "es-ES", "spa", "Castellano", "0"},
        {"a:2", "eng", "eng", "English (Original)", "0"},
        {"a:3", "jpn", "jpn", "Japanese", "0"},
        {"s:0", "spa", "spa", "Español (Completos)", "0"},
        {"s:1", "spa", "spa", "Español (Forzados)", "forced"},
        {"s:2", "eng", "eng", "English SDH", "hearing_impaired"},
    };
    for (const auto& t : tracks) {
        const QString s = QString::fromLatin1(t.spec);
        args << QStringLiteral("-metadata:s:%1").arg(s)
             << QStringLiteral("language=%1").arg(QString::fromLatin1(mp4 ? t.mp4Lang : t.mkvLang))
             << QStringLiteral("-metadata:s:%1").arg(s) << QStringLiteral("title=%1").arg(QString::fromUtf8(t.title))
             << QStringLiteral("-disposition:%1").arg(s) << QString::fromLatin1(t.disposition);
        // MP4 keeps a track's name in its handler.
        if (mp4)
            args << QStringLiteral("-metadata:s:%1").arg(s)
                 << QStringLiteral("handler_name=%1").arg(QString::fromUtf8(t.title));
    }
    const QString finalPath = path(m_dir, clip.file);
    // The real extension stays at the end because ffmpeg chooses the container from it.
    const QString partPath = finalPath + (mp4 ? QStringLiteral(".part.mp4") : QStringLiteral(".part.mkv"));
    // Moves the index to the front of the file, so a player can start before it has fetched the
    // end.
    if (mp4) args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    // -t cuts the output to the clip's length, as the subtitle cues run on to 120 seconds. The
    // path has to stay last, since ensure() and finishClip() read it back from there.
    args << QStringLiteral("-disposition:v:0") << QStringLiteral("default") << QStringLiteral("-t") << secs << partPath;

    auto ffmpeg = std::make_unique<QProcess>();
    ffmpeg->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg->start(QStringLiteral("ffmpeg"), args);
    return ffmpeg;
}

bool MediaGenerator::finishClip(const Clip& clip, QProcess& ffmpeg, const std::atomic<bool>& stop) {
    const QString finalPath = path(m_dir, clip.file);
    const QString partPath = ffmpeg.arguments().constLast();
    if (!ffmpeg.waitForStarted(10000)) {
        m_error = "cannot run ffmpeg (install it with scripts/bootstrap)";
        return false;
    }
    // Polls every 200 ms so that a stop request can kill a long encode; the partial file goes with
    // it.
    while (!ffmpeg.waitForFinished(200)) {
        if (stop) {
            ffmpeg.kill();
            ffmpeg.waitForFinished(5000);
            QFile::remove(partPath);
            return false;
        }
    }
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        QFile::remove(partPath);
        m_error = "ffmpeg failed to encode " + clip.file;
        return false;
    }
    // QFile::rename refuses to replace an existing file, so any old one is removed first. After
    // the rename the clip counts as finished for later runs.
    QFile::remove(finalPath);
    if (!QFile::rename(partPath, finalPath)) {
        m_error = "cannot rename the encoded clip " + clip.file;
        return false;
    }
    return true;
}

}  // namespace kavro::devserver
