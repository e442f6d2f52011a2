/*
 * Checks the plans screen from the request to the dialog, and the brand helpers for the logo and
 * the avatars. The loading tests point the global API settings at a scripted local server, run
 * _loadPlans to its end and read the resulting plans; any failure has to end in the built-in list.
 * init() builds new preferences and a new API service before each test and hands the service to
 * m_services, which the screen states use. The layout, logo and avatar tests call static functions
 * and need no server.
 */
#include "TestMain.h"
#include "ScriptedHttpServer.h"

#include "core/constants/ApiConstants.h"
#include "data/services/ApiService.h"
#include "data/services/PreferencesStore.h"
#include "presentation/screens/plans/PlansScreenState.h"
#include "presentation/views/BrandMetrics.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace kavro;

namespace {

QStringList names(const PlansScreenState& s) {
    QStringList out;
    for (const auto& p : s.planList())
        out << p.name;
    return out;
}

// An address where nothing listens: connections are refused at once.
QString refusedBaseUrl() {
    // Port 0 lets the system pick a free port. It has to be read before close(), since a server
    // that isn't listening reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace

class PlansScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // These members are declared in order of dependence: the API service is built from the network
    // manager and the preferences, so it is destroyed before both.
    QNetworkAccessManager m_network;
    std::unique_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<ApiService> m_api;
    ScreenServices m_services;

    // The settings are process-wide and stay in place after a test, so each test that sends a
    // request sets its own address first. The bot handle is the one expected in the dialog's text.
    void pointAt(const QString& baseUrl) {
        AppSettings s;
        s.baseUrl = baseUrl;
        s.botHandle = QStringLiteral("@KavroPruebaBot");
        ApiConstants::setSettings(s);
    }

    // Returns once the load has ended, whether it succeeded or fell back. The state is a QObject
    // and can't be copied, hence the pointer.
    std::unique_ptr<PlansScreenState> loadedState() {
        auto state = std::make_unique<PlansScreenState>();
        state->setServices(&m_services);
        QCoro::waitFor(state->_loadPlans());
        return state;
    }

private Q_SLOTS:
    void init() {
        m_prefs = std::make_unique<PreferencesStore>(PreferencesStore::Options{m_dir.filePath("prefs.json"), false});
        m_api = std::make_unique<ApiService>(&m_network, *m_prefs);
        // Repeated before each test because the assignment above destroys the previous service,
        // and m_services would otherwise still point to it.
        m_services.setApi(m_api.get());
    }

    void loadsOnceAndShowsTheServicesPlans() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        pointAt(server.baseUrl());
        server.on("GET", "/api/plans", ScriptedResponse::json(R"({"plans":[
            {"name":"Básico","price":"0.99","currency":"€","period":"/mes","features":["HD"]},
            {"name":"Familia","price":"4.99","currency":"€","period":"/mes","recommended":true,"features":["4K","4 pantallas"]}]})"));
        PlansScreenState state;
        state.setServices(&m_services);
        // The screen counts as loading from its creation, before any request, so the single change
        // the spy sees below is the one to false.
        QVERIFY(state.isLoading());
        QSignalSpy loaded(&state, &PlansScreenState::isLoadingChanged);
        QCoro::waitFor(state._loadPlans());
        QCoro::waitFor(state._loadPlans());  // a second call loads nothing more
        QVERIFY(!state.isLoading());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(names(state), (QStringList{"Básico", "Familia"}));
        const Plan familia = state.planList().at(1);
        QCOMPARE(familia.buttonLabel(), QStringLiteral("Obtener Familia"));
        QCOMPARE(familia.features, (QStringList{"4K", "4 pantallas"}));
        // "Familia" is recommended and has its name on the button, while "Básico" gets the general
        // label.
        QCOMPARE(state.planList().at(0).buttonLabel(), QStringLiteral("Seleccionar Plan"));
    }

    // Covers the ways a load can fail: no connection, no answer, an error status, and a readable
    // answer in which "plans" is an object instead of a list.
    void failuresShowTheBuiltInPlans_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("silent server") << "silent";
        QTest::newRow("server error") << "500";
        QTest::newRow("no plans list") << "shape";
    }

    void failuresShowTheBuiltInPlans() {
        QFETCH(QString, how);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        if (how == u"refused") {
            pointAt(refusedBaseUrl());
        } else {
            pointAt(server.baseUrl());
            // Starts as the wrongly shaped answer; the silent row keeps this body but never sends
            // it, and the error row replaces it.
            ScriptedResponse r = ScriptedResponse::json(R"({"plans":{"name":"x"}})");
            if (how == u"silent")
                r.neverAnswer = true;
            if (how == u"500")
                r = ScriptedResponse::json(R"({"error":"mantenimiento"})", 500);
            server.on("GET", "/api/plans", r);
        }
        // Bounds the wait for the silent server to 400 ms. It has to be set before loadedState(),
        // which sends the request.
        m_api->setRequestTimeout(std::chrono::milliseconds(400));
        const auto state = loadedState();
        QVERIFY(!state->isLoading());
        QCOMPARE(names(*state), (QStringList{"Default", "Pro", "Plus", "Ultra"}));
        const Plan plus = state->planList().at(2);
        QVERIFY(plus.recommended);
        QCOMPARE(plus.buttonLabel(), QStringLiteral("Obtener Plus"));
        QCOMPARE(state->planList().at(0).price, QStringLiteral("Gratis"));
        QCOMPARE(state->planList().at(0).currency, QString());
        // The free plan puts "Gratis" in the price and leaves the currency empty, so nothing is
        // added to the word.
        QCOMPARE(state->planList().at(0).features.size(), 4);
    }

    void lenientPlanFields() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        pointAt(server.baseUrl());
        // Wrong or missing fields don't reject a plan or the list: the number 5 becomes the text
        // "5", a null period becomes empty, and features that aren't a list become none.
        server.on("GET", "/api/plans", ScriptedResponse::json(R"({"plans":[
            {"price":5,"recommended":"true"},
            {"name":"Sin extras","price":"Gratis","currency":"","period":null,"features":"no es lista"}]})"));
        const auto state = loadedState();
        const Plan unnamed = state->planList().at(0);
        QCOMPARE(unnamed.name, QString());
        QCOMPARE(unnamed.price, QStringLiteral("5"));
        QVERIFY(!unnamed.recommended);  // only a JSON true recommends
        QVERIFY(unnamed.features.isEmpty());
        const Plan bare = state->planList().at(1);
        QCOMPARE(bare.currency, QString());
        QCOMPARE(bare.period, QString());
        QVERIFY(bare.features.isEmpty());

        // A plan without a name opens the dialog for "Premium".
        state->choosePlan(0);
        QVERIFY(state->dialogOpen());
        QCOMPARE(state->dialogTitle(), QStringLiteral("Activar Plan Premium"));
        QCOMPARE(state->dialogBody(),
                 QStringLiteral("Para activar o renovar tu suscripción al plan Premium, comunícate directamente con "
                                "nuestro bot oficial en Telegram:\n\n@KavroPruebaBot"));
        state->closeDialog();
        QVERIFY(!state->dialogOpen());
        // The list has two plans, so the valid indexes are 0 and 1. The dialog was closed first,
        // otherwise an ignored call couldn't be told from one that opened it.
        state->choosePlan(7);  // out of range: ignored
        QVERIFY(!state->dialogOpen());
    }

    void aClosedPageDropsTheLateAnswer() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        pointAt(server.baseUrl());
        ScriptedResponse slow = ScriptedResponse::json(R"({"plans":[]})");
        // The delay makes sure that the answer comes after the delete below, while the task is
        // still waiting for it.
        slow.delayMs = 200;
        server.on("GET", "/api/plans", slow);
        // A plain pointer, so that the page can be destroyed in the middle of its own load.
        auto* state = new PlansScreenState();
        state->setServices(&m_services);
        auto task = state->_loadPlans();
        delete state;
        QCoro::waitFor(std::move(task));  // completes without touching the deleted page
        QCOMPARE(server.requestCount(), 1);
    }

    // From 1080 on, the cards share one row, each a quarter of the width less 16: 1200 / 4 - 16 =
    // 284. Below that, two columns share the width less a gap of 20, so 900 gives 440. At 700 a
    // card takes the full width; the change to one column lies somewhere between 700 and 760.
    void cardArrangement_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("arrangement");
        QTest::addColumn<qreal>("cardWidth");
        QTest::newRow("1200: one row") << 1200.0 << int(PlansScreenState::Arrangement::Row) << 1200.0 / 4 - 16;
        QTest::newRow("1080: one row") << 1080.0 << int(PlansScreenState::Arrangement::Row) << 1080.0 / 4 - 16;
        QTest::newRow("1079: grid") << 1079.0 << int(PlansScreenState::Arrangement::Grid) << (1079.0 - 20) / 2;
        QTest::newRow("900: grid") << 900.0 << int(PlansScreenState::Arrangement::Grid) << 440.0;
        QTest::newRow("760: grid") << 760.0 << int(PlansScreenState::Arrangement::Grid) << 370.0;
        QTest::newRow("700: column") << 700.0 << int(PlansScreenState::Arrangement::Column) << 700.0;
    }

    void cardArrangement() {
        QFETCH(qreal, width);
        QFETCH(int, arrangement);
        QFETCH(qreal, cardWidth);
        QCOMPARE(int(PlansScreenState::arrangementFor(width)), arrangement);
        QCOMPARE(PlansScreenState::cardWidth(width, 4), cardWidth);
    }

    // An embedded page needs 84 at the top and bottom instead of 20, and below a window width of
    // 720 the bottom grows to 100.
    void margins_data() {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<qreal>("windowWidth");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottom");
        QTest::newRow("pushed") << false << 1280.0 << 20.0 << 20.0;
        QTest::newRow("embedded wide") << true << 720.0 << 84.0 << 84.0;
        QTest::newRow("embedded narrow") << true << 719.0 << 84.0 << 100.0;
    }

    void margins() {
        QFETCH(bool, embedded);
        QFETCH(qreal, windowWidth);
        QFETCH(qreal, top);
        QFETCH(qreal, bottom);
        QCOMPARE(PlansScreenState::topMargin(embedded), top);
        QCOMPARE(PlansScreenState::bottomMargin(embedded, windowWidth), bottom);
        // The content is the window less 48, up to 1180: 900 gives 852, while 1400 would give 1352
        // and is capped.
        QCOMPARE(PlansScreenState::contentWidth(1400), 1180.0);
        QCOMPARE(PlansScreenState::contentWidth(900), 852.0);
    }

    // The text is 0.54 of the logo's size, held between 11 and 18: 40 would give 21.6 and 16 would
    // give 8.64, so both are clamped.
    void logoTextSize_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("textSize");
        QTest::newRow("40 clamps to 18") << 40.0 << 18.0;
        QTest::newRow("16 clamps to 11") << 16.0 << 11.0;
        QTest::newRow("30 is 0.54 of it") << 30.0 << 16.2;
    }

    void logoTextSize() {
        QFETCH(qreal, size);
        QFETCH(qreal, textSize);
        QCOMPARE(BrandMetrics::logoTextSize(size), textSize);
    }

    // The initial is the first character after the leading blanks, in capitals, with "U" when
    // nothing is left. The emoji takes two UTF-16 units, so taking a single QChar would cut it in
    // half.
    void avatarInitials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("plain") << "lucía" << "L";
        QTest::newRow("leading blanks") << "   mateo" << "M";
        QTest::newRow("empty") << "" << "U";
        QTest::newRow("only blanks") << "   " << "U";
        QTest::newRow("accented") << "ánxela" << "Á";
        QTest::newRow("emoji stays whole") << "🎬 cine" << "🎬";
    }

    void avatarInitials() {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(BrandMetrics::avatarInitial(name), initial);
    }

    void avatarPhotos() {
        // A real picture is encoded here because avatarDataSource accepts data only if it decodes
        // to an image.
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        const QString good = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());

        QCOMPARE(BrandMetrics::avatarPhotoKind(good), QStringLiteral("data"));
        QVERIFY(BrandMetrics::avatarDataSource(good).startsWith("data:image/png;base64,"));
        // Broken Base64, and valid Base64 that is no picture, both fall back to the initial.
        QCOMPARE(BrandMetrics::avatarDataSource(QStringLiteral("data:image/png;base64,@@no base64@@")), QString());
        QCOMPARE(BrandMetrics::avatarDataSource(QStringLiteral("data:image/png;base64,aG9sYQ==")), QString());
        // Without a comma there is nothing to separate the header from the data, so the source is
        // empty here as well.
        QCOMPARE(BrandMetrics::avatarDataSource(QStringLiteral("data:sin-coma")), QString());
        QCOMPARE(BrandMetrics::avatarPhotoKind(QStringLiteral("https://cdn.example/a.jpg")), QStringLiteral("network"));
        // Only a web address counts as "network"; another scheme, like an empty photo, ends in the
        // fallback.
        QCOMPARE(BrandMetrics::avatarPhotoKind(QStringLiteral("ftp://cdn.example/a.jpg")), QStringLiteral("fallback"));
        QCOMPARE(BrandMetrics::avatarPhotoKind(QString()), QStringLiteral("fallback"));
    }
};

KAVRO_TEST_MAIN(PlansScreenTest)
#include "tst_plans_screen.moc"
