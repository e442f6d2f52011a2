// Pure parts of the player layer: engine start-up, the error-stream filter, request headers
// and reading libmpv's track list.
#include "TestMain.h"

#include "platform/player/MpvPlayer.h"
#include "platform/player/PlayerEngine.h"
#include "platform/player/PlayerTrack.h"

#include <mpv/client.h>

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace kavro;

namespace {

// Runs `f` with standard output going to a file and returns what was written.
QString captureStdout(const std::function<void()>& f) {
    // The file must be open before the swap, as only then does it have a descriptor for dup2. If
    // opening fails, f is not run and the result is empty.
    QTemporaryFile file;
    if (!file.open())
        return {};
    // Text still buffered from earlier would otherwise end up in the file.
    std::fflush(stdout);
    // Keeps a second descriptor for the real output, since dup2 closes the one it replaces.
    const int saved = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
    f();
    // What f printed may still sit in the stdio buffer, so it is pushed out while the descriptor
    // points at the file. After the swap back it would go to the real output.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The duplicated descriptor shares the file's offset, which now stands after the written text.
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

// Gives the engine the null that mpv_create() also returns when it fails.
mpv_handle* noCore() { return nullptr; }

// Lasts for the whole process, so a test sets it to 0 before relying on it.
int g_created = 0;
mpv_handle* countingCore() {
    ++g_created;
    return mpv_create();
}

// Builds libmpv's node shapes for the track-list reader.
struct NodeBuilder {
    // These members own what the nodes merely point at, so the builder has to outlive its nodes.
    // The unique_ptr layer keeps addresses fixed when the outer vectors grow.
    std::vector<std::unique_ptr<mpv_node_list>> lists;
    std::vector<std::unique_ptr<std::vector<mpv_node>>> values;
    std::vector<std::unique_ptr<std::vector<char*>>> keys;
    // Growth moves the QByteArray objects but not their heap buffers, so pointers taken from
    // data() stay valid as long as no string is changed or removed.
    std::vector<QByteArray> strings;

    mpv_node str(const char* s) {
        strings.emplace_back(s);
        mpv_node n;
        n.format = MPV_FORMAT_STRING;
        n.u.string = strings.back().data();
        return n;
    }
    // Numbers and flags sit inside the node itself, so these builders need no storage and can be
    // static.
    static mpv_node int64(int64_t v) {
        mpv_node n;
        n.format = MPV_FORMAT_INT64;
        n.u.int64 = v;
        return n;
    }
    static mpv_node flag(bool v) {
        mpv_node n;
        n.format = MPV_FORMAT_FLAG;
        n.u.flag = v;
        return n;
    }
    // Keys and values go into two arrays in which the same position belongs to one entry, as
    // libmpv lays out a map.
    mpv_node map(std::vector<std::pair<const char*, mpv_node>> entries) {
        auto k = std::make_unique<std::vector<char*>>();
        auto v = std::make_unique<std::vector<mpv_node>>();
        for (auto& [key, value] : entries) {
            strings.emplace_back(key);
            k->push_back(strings.back().data());
            v->push_back(value);
        }
        return finish(MPV_FORMAT_NODE_MAP, std::move(v), std::move(k));
    }
    mpv_node array(std::vector<mpv_node> items) {
        return finish(MPV_FORMAT_NODE_ARRAY, std::make_unique<std::vector<mpv_node>>(std::move(items)), nullptr);
    }

private:
    // Raw pointers are taken first and the owners moved into the members afterwards; moving a
    // unique_ptr leaves its array in place. An array node has no keys and gets null there.
    mpv_node finish(mpv_format format, std::unique_ptr<std::vector<mpv_node>> v,
                    std::unique_ptr<std::vector<char*>> k) {
        auto list = std::make_unique<mpv_node_list>();
        list->num = int(v->size());
        list->values = v->data();
        list->keys = k ? k->data() : nullptr;
        mpv_node n;
        n.format = format;
        n.u.list = list.get();
        lists.push_back(std::move(list));
        values.push_back(std::move(v));
        if (k)
            keys.push_back(std::move(k));
        return n;
    }
};

QString ids(const QList<PlayerTrack>& tracks) {
    QStringList out;
    for (const auto& t : tracks)
        out << t.id;
    return out.join(QLatin1Char(','));
}

}  // namespace

class TstPlayerLayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function, even a failed one. The factory and the engine's
    // state outlast a test, so a fake core or a remembered failure could otherwise reach the next.
    void cleanup() {
        PlayerEngine::setCoreFactoryForTesting(nullptr);
        PlayerEngine::resetForTesting();
    }

    void engineInitialisesOncePerProcess() {
        PlayerEngine::resetForTesting();
        g_created = 0;
        PlayerEngine::setCoreFactoryForTesting(&countingCore);
        QVERIFY(PlayerEngine::initialize());
        QVERIFY(PlayerEngine::initialize());
        QVERIFY(PlayerEngine::isInitialized());
        QCOMPARE(g_created, 1);
    }

    // A libmpv that cannot be created stops start-up with a diagnostic on standard output.
    void engineThatCannotStartSaysSo() {
        PlayerEngine::resetForTesting();
        PlayerEngine::setCoreFactoryForTesting(&noCore);
        // Starts as true so that the false checked below has to come from initialize().
        bool ok = true;
        const QString out = captureStdout([&] { ok = PlayerEngine::initialize(); });
        QVERIFY(!ok);
        QVERIFY(!PlayerEngine::isInitialized());
        QVERIFY2(out.startsWith(QLatin1String("[KAVRO Player]: ")), qPrintable(out));
        QVERIFY(out.contains(QLatin1String("libmpv")));
        // The answer stays: a second call does nothing.
        const QString again = captureStdout([&] { ok = PlayerEngine::initialize(); });
        QVERIFY(!ok);
        QVERIFY(again.isEmpty());
    }

    // The level must be error, so even fatal is refused. The module must match exactly: streamx
    // and ffmpeg/demuxer fail although they begin like accepted names. Of the ffmpeg rows only the
    // tcp text passes.
    void errorStreamFilter_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reported");  // null: not reported
        // A default-built QString is null, while a "" literal in a row would be empty but not
        // null.
        const QString none;
        QTest::newRow("stream") << "error" << "stream" << "Failed to open http://x/dl.\n" << "Failed to open http://x/dl.";
        QTest::newRow("file") << "error" << "file" << "  Cannot open file 'x'  \n" << "Cannot open file 'x'";
        QTest::newRow("vd") << "error" << "vd" << "Could not open codec.\n" << "Could not open codec.";
        QTest::newRow("ad") << "error" << "ad" << "Error decoding audio.\n" << "Error decoding audio.";
        QTest::newRow("cplayer") << "error" << "cplayer" << "Failed to recognize file format.\n"
                                 << "Failed to recognize file format.";
        QTest::newRow("ffmpeg tcp") << "error" << "ffmpeg" << "tcp: Connection refused\n" << "tcp: Connection refused";
        QTest::newRow("ffmpeg other") << "error" << "ffmpeg" << "http: HTTP error 404\n" << none;
        QTest::newRow("ffmpeg tls") << "error" << "ffmpeg" << "tls: The TLS connection was non-properly terminated.\n" << none;
        QTest::newRow("ffmpeg demuxer tcp") << "error" << "ffmpeg/demuxer" << "tcp: x\n" << none;
        QTest::newRow("other module") << "error" << "vo/gpu" << "Something.\n" << none;
        QTest::newRow("module prefix only") << "error" << "streamx" << "Something.\n" << none;
        QTest::newRow("warning level") << "warn" << "stream" << "Something.\n" << none;
        QTest::newRow("fatal level") << "fatal" << "cplayer" << "No video or audio streams selected.\n" << none;
    }
    void errorStreamFilter() {
        QFETCH(QString, level);
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(QString, reported);
        const QString got = MpvPlayer::reportableError(level, prefix, text);
        // QCOMPARE treats null and empty strings as equal, so nullness needs its own check.
        QCOMPARE(got.isNull(), reported.isNull());
        QCOMPARE(got, reported);
    }

    // Headers become "Name: value" and are joined by commas in the given order. An entry that
    // can't be used is left out whole and the others stay.
    void requestHeaders_data() {
        QTest::addColumn<HttpHeaders>("headers");
        QTest::addColumn<QString>("value");
        QTest::newRow("one") << HttpHeaders{{"User-Agent", "KAVRO-Web-Stream"}} << "User-Agent: KAVRO-Web-Stream";
        QTest::newRow("in order") << HttpHeaders{{"User-Agent", "A"}, {"Referer", "http://h/"}}
                                  << "User-Agent: A,Referer: http://h/";
        QTest::newRow("comma kept inside a value") << HttpHeaders{{"Accept", "a, b"}} << "Accept: a\\, b";
        QTest::newRow("backslash kept") << HttpHeaders{{"X-P", "a\\b"}} << "X-P: a\\b";
        // A comma in a value gets a backslash so that it doesn't read as the separator, but
        // existing backslashes aren't doubled. Here the value's own backslash is followed by the
        // one added for the comma.
        QTest::newRow("backslash before a comma") << HttpHeaders{{"X-P", "a\\,b"}} << "X-P: a\\\\,b";
        // A final backslash would stand right before the separator and escape it, running both
        // headers together.
        QTest::newRow("final backslash dropped") << HttpHeaders{{"X-P", "a\\"}, {"X-Q", "b"}} << "X-Q: b";
        QTest::newRow("line break dropped") << HttpHeaders{{"X-A", "1\r\nX-Evil: 2"}, {"X-B", "ok"}} << "X-B: ok";
        QTest::newRow("bad name dropped") << HttpHeaders{{"X A", "1"}, {"X:B", "1"}, {"", "1"}} << "";
        QTest::newRow("none") << HttpHeaders{} << "";
    }
    void requestHeaders() {
        QFETCH(HttpHeaders, headers);
        QFETCH(QString, value);
        QCOMPARE(MpvPlayer::headerFieldsValue(headers), value);
    }

    // libmpv's list, read leniently: odd entries are skipped, never trusted blindly.
    void trackListReading() {
        // The builder owns the memory behind the list and must live until the last read. Ids count
        // per type: video, audio and subtitles each have a 1, so the type decides which entry is
        // meant.
        NodeBuilder b;
        const mpv_node list = b.array({
            b.map({{"id", b.int64(1)}, {"type", b.str("video")}, {"codec", b.str("h264")}}),
            b.map({{"id", b.int64(1)}, {"type", b.str("audio")}, {"lang", b.str("es-419")}, {"title", b.str("Latino")},
                   {"codec", b.str("aac")}, {"demux-channels", b.str("stereo")}, {"selected", b.flag(true)}}),
            b.map({{"id", b.int64(2)}, {"type", b.str("audio")}, {"codec", b.str("aac")}}),
            b.map({{"id", b.str("3")}, {"type", b.str("audio")}}),  // id of the wrong type
            b.map({{"type", b.str("audio")}}),                      // no id
            b.int64(5),                                             // not a map
            b.map({{"id", b.int64(1)}, {"type", b.str("sub")}, {"lang", b.str("en")}, {"title", b.str("English SDH")},
                   {"codec", b.str("subrip")}, {"demux-channels", b.str("stereo")}}),
        });
        const auto audio = PlayerTrack::listFromTrackList(list, PlayerTrack::Kind::Audio);
        const auto subs = PlayerTrack::listFromTrackList(list, PlayerTrack::Kind::Subtitle);
        // The two pseudo-entries come first, so real tracks start at position 2. Of the four audio
        // maps, two lack a usable id and are skipped.
        QCOMPARE(ids(audio), QStringLiteral("auto,no,1,2"));
        QCOMPARE(ids(subs), QStringLiteral("auto,no,1"));
        QCOMPARE(audio[2].language, QStringLiteral("es-419"));
        QCOMPARE(audio[2].title, QStringLiteral("Latino"));
        QCOMPARE(audio[2].codec, QStringLiteral("aac"));
        QCOMPARE(audio[2].channels, QStringLiteral("stereo"));
        QVERIFY(audio[2].selected);
        // Keys missing from an entry leave null strings and an unset flag; the track itself is
        // kept.
        QVERIFY(audio[3].title.isNull() && audio[3].language.isNull());
        QVERIFY(!audio[3].selected);
        QCOMPARE(subs[2].title, QStringLiteral("English SDH"));
        QVERIFY(subs[2].channels.isNull());  // a channel layout belongs to audio only

        // A node that is no list at all still yields the pseudo-entries, as a list without usable
        // tracks would.
        mpv_node notAList;
        notAList.format = MPV_FORMAT_NONE;
        QCOMPARE(ids(PlayerTrack::listFromTrackList(notAList, PlayerTrack::Kind::Audio)), QStringLiteral("auto,no"));
    }
};

KAVRO_TEST_MAIN(TstPlayerLayer)
#include "tst_player_layer.moc"
