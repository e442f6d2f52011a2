/*
 * Drives the profile picker's state object against an in-memory account that answers the profile
 * requests like a small service. Each test fills the account first, then opens the state, calls
 * the methods a user's taps would trigger, and compares the resulting list, sheet and dialog
 * values. Changes travel as real requests to the scripted server and come back through a fresh
 * list, so the checks cover both directions. Profiles have to be added before open(), since that
 * is when the list is loaded. The Navigator is the one object shared between tests.
 */
#include "TestMain.h"
#include "ScreenFixture.h"
#include "StdoutCapture.h"

#include "app/Navigator.h"
#include "presentation/screens/profiles/ProfilePickerScreenState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoroSignal>

using namespace kavro;

namespace {

// The account's profiles on a scripted server, with the service's own refusals scripted per test.
struct ProfileServer {
    struct P {
        QString id, name, avatar;
        bool kids;
    };
    QList<P> profiles;
    // Ids are handed out as p1, p2 and so on in the order of adding and are not reused after a
    // deletion, so a test can name a profile's id in advance.
    int nextId = 1;
    // Used up by one change. GET requests pass it by, so reloading the list neither consumes it
    // nor fails because of it.
    std::optional<QByteArray> refusal;  // answered (400) to the next change

    void add(const QString& name, bool kids = false, const QString& avatar = QStringLiteral("horus_gold")) {
        profiles.append({QStringLiteral("p%1").arg(nextId++), name, avatar, kids});
    }
    static QByteArray json(const P& p) {
        return QJsonDocument(QJsonObject{{"id", p.id}, {"name", p.name}, {"avatar", p.avatar}, {"is_kids", p.kids}})
            .toJson(QJsonDocument::Compact);
    }
    // Answers the profile paths from the list above and applies changes to it, so a later GET
    // shows their effect. For other paths it returns nothing, which leaves them to the server's
    // remaining answers.
    std::optional<ScriptedResponse> answer(const RecordedRequest& r) {
        if (!r.path().startsWith("/api/user/profiles"))
            return std::nullopt;
        if (r.method == "GET") {
            QByteArray list = "{\"profiles\":[";
            for (int i = 0; i < profiles.size(); ++i)
                list += (i ? "," : "") + json(profiles[i]);
            return ScriptedResponse::json(list + "]}");
        }
        // Checked before the body is looked at, so a refused change leaves the profiles untouched.
        // The text is copied out first because reset() destroys it.
        if (refusal) {
            const QByteArray body = *refusal;
            refusal.reset();
            return ScriptedResponse::json(body, 400);
        }
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // The rest of the path after the prefix: "/api/user/profiles/p2" gives "p2". For a POST to
        // the bare path mid() starts past the end and gives an empty id, which the POST branch
        // doesn't use.
        const QString id = QString::fromUtf8(r.path().mid(QByteArray("/api/user/profiles/").size()));
        if (r.method == "POST") {
            add(body["name"].toString(), body["is_kids"].toBool(), body["avatar"].toString());
            return ScriptedResponse::json("{\"profile\":" + json(profiles.last()) + "}");
        }
        for (int i = 0; i < profiles.size(); ++i) {
            if (profiles[i].id != id)
                continue;
            // Returning straight after the removal matters, since index i no longer stands for
            // this profile.
            if (r.method == "DELETE") {
                profiles.removeAt(i);
                return ScriptedResponse::json(R"({"success":true})");
            }
            // Any other method replaces the whole record and keeps just the id, so a field left
            // out of the body becomes empty, or false for is_kids.
            profiles[i] = {id, body["name"].toString(), body["avatar"].toString(), body["is_kids"].toBool()};
            return ScriptedResponse::json("{\"profile\":" + json(profiles[i]) + "}");
        }
        // Reached when no profile has the id, for example after it was deleted.
        return ScriptedResponse::json(R"({"error":"Perfil no encontrado"})", 404);
    }
};

// The state is declared last and so destroyed first, while the server and services it uses still
// exist. The handler keeps a pointer to this object, so a fixture must stay where it was built.
struct PickerFixture {
    ScreenFixture f;
    ProfileServer server;
    ProfilePickerScreenState state;

    PickerFixture() {
        f.server().setHandler([this](const RecordedRequest& r) { return server.answer(r); });
        // The token is stored before the state gets its services, so the first load already runs
        // for a signed-in account.
        ScreenFixture::await(f.api().saveToken(QStringLiteral("tok")));
        state.setServices(f.services());
    }
    // Starts the load and waits for it to end; false means that it didn't finish. The flag is read
    // again after each signal, because a change signal alone doesn't say which way it went.
    bool open() {
        state.start();
        // The state is passed as a parameter, which is copied into the coroutine's frame. A
        // capture would live in the temporary lambda instead.
        return ScreenFixture::finish([](ProfilePickerScreenState* s) -> QCoro::Task<void> {
            while (s->isLoading())
                co_await qCoro(s, &ProfilePickerScreenState::isLoadingChanged);
        }(&state));
    }
    // The names in page order, with a star after a kids profile, so one comparison covers order,
    // names and the kids mark: "Lucía", "Peques*".
    QStringList names() const {
        QStringList out;
        for (const AccountProfile& p : state.profileList())
            out << p.name + (p.isKids ? QStringLiteral("*") : QString());
        return out;
    }
    // Counts the requests other than GET, that is, attempts to change something, whether or not
    // they were accepted.
    int changes() {
        int n = 0;
        for (const RecordedRequest& r : f.server().requests())
            n += r.method != "GET";
        return n;
    }
};

}  // namespace

// Each test builds its own fixture, so profiles, preferences and scripted refusals don't carry
// over from one to the next.
class ProfilePickerScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsAndShowsTheActiveProfile() {
        PickerFixture t;
        t.server.add("Lucía");
        t.server.add("Peques", true, "kids_sparkle");
        // The state reports loading before start() is called, so the page can show its placeholder
        // from the first frame.
        QVERIFY(t.state.isLoading());
        QCOMPARE(t.state.title(), QStringLiteral("¿Quién está viendo?"));
        QCOMPARE(t.state.subtitle(), QStringLiteral("Elige tu perfil para continuar con tus recomendaciones e historial"));
        QVERIFY(t.open());
        QCOMPARE(t.names(), (QStringList{"Lucía", "Peques*"}));
        // No choice has been stored in this fixture, so the first profile of the list counts as
        // the active one.
        QCOMPARE(t.state.activeProfileId(), QStringLiteral("p1"));
        QVERIFY(t.state.canAddProfile());
        QCOMPARE(t.state.loadError(), QString());

        t.state.toggleManaging();
        QCOMPARE(t.state.title(), QStringLiteral("Administrar Perfiles"));
        QCOMPARE(t.state.subtitle(), QStringLiteral("Selecciona un perfil para editar su nombre, avatar o eliminarlo"));
        // In manage mode a tap edits instead of choosing.
        t.state.selectProfile(1);
        // Profile 1 was tapped, and the sheet opened on it as an edit while the page stayed up.
        // Outside manage mode the same call closes the page, as
        // selectingClosesWithTheChosenProfile shows.
        QVERIFY(t.state.sheetOpen());
        QVERIFY(t.state.sheetIsEdit());
        QVERIFY(t.state.isShown());
    }

    // A failed request reads as an empty account: only the add tile, no error line.
    void unreachableServiceShowsOnlyTheAddTile() {
        PickerFixture t;
        // Replaces the fixture's own handler, so the profile list is answered with 503 instead of
        // an empty account.
        t.f.server().setHandler([](const RecordedRequest&) { return ScriptedResponse::json("{}", 503); });
        QVERIFY(t.open());
        QVERIFY(t.names().isEmpty());
        QVERIFY(t.state.canAddProfile());
        QCOMPARE(t.state.loadError(), QString());
    }

    // Choosing makes the profile active before the page closes with it; a second quick tap on
    // another tile changes nothing.
    void selectingClosesWithTheChosenProfile() {
        PickerFixture t;
        t.server.add("Lucía");
        t.server.add("Mateo");
        // The Navigator is a process-wide instance, so a root page may already be there from
        // another test. One is set only when the stack is empty, and the picker then goes on top
        // of it.
        Navigator* nav = Navigator::instance();
        if (nav->depth() == 0)
            nav->setRootPage(QUrl(QStringLiteral("test:root")));
        auto result = nav->push(QUrl(QStringLiteral("test:picker")));
        // Tells the state which page is its own, so that choosing a profile closes that page and
        // hands the result to the push above.
        t.state.attachToPage(nav->currentPageId());
        QVERIFY(t.open());
        t.state.selectProfile(1);
        // Comes before the first choice has finished. Index 0 is Lucía, so if this tap counted,
        // the page would close with p1 instead of p2.
        t.state.selectProfile(0);
        // The outer optional is empty when the page didn't close in time; the QVariant inside
        // carries the chosen profile.
        const std::optional<QVariant> closedWith = ScreenFixture::await(std::move(result));
        QVERIFY(closedWith);
        QCOMPARE(closedWith->value<AccountProfile>().name, QStringLiteral("Mateo"));
        // The choice is checked twice, in the running service and, below, in the stored preference
        // that a later start would read.
        QCOMPARE(t.f.profiles().activeProfileId(), std::optional<QString>(QStringLiteral("p2")));
        QCOMPARE(ScreenFixture::await(t.f.preferences().getString(ProfileService::kActiveProfileKey)).value(),
                 std::optional<QString>(QStringLiteral("p2")));
    }

    // The two bounds of an account: five profiles at most, and the last one left can't be deleted.
    void limits_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<bool>("canDeleteFirst");
        QTest::newRow("one: never deleted") << 1 << true << false;
        QTest::newRow("four") << 4 << true << true;
        QTest::newRow("five: no more") << 5 << false << true;
    }

    void limits() {
        QFETCH(int, count);
        QFETCH(bool, canAdd);
        QFETCH(bool, canDeleteFirst);
        PickerFixture t;
        for (int i = 0; i < count; ++i)
            t.server.add(QStringLiteral("Perfil %1").arg(i + 1));
        QVERIFY(t.open());
        QCOMPARE(t.state.canAddProfile(), canAdd);
        t.state.toggleManaging();
        QCOMPARE(t.state.canAddProfile(), canAdd);  // manage mode as well
        t.state.openCreateSheet();
        // At the limit the call itself does nothing: with five profiles the sheet stays closed, so
        // the rule doesn't depend on the page hiding its add tile.
        QCOMPARE(t.state.sheetOpen(), canAdd);
        t.state.closeSheet();
        t.state.openEditSheet(0);
        QCOMPARE(t.state.sheetCanDelete(), canDeleteFirst);
        // With a single profile the request is ignored and the dialog stays shut, matching
        // sheetCanDelete().
        t.state.askDelete();
        QCOMPARE(t.state.deleteDialogOpen(), canDeleteFirst);
    }

    // Two accounts, without and with a kids profile. As one kids profile is the maximum, the
    // second account gets a disabled switch, another description, and a kids avatar that is no
    // more than a picture.
    void kidsRules_data() {
        QTest::addColumn<bool>("accountHasKids");
        QTest::addColumn<QString>("defaultAvatar");
        QTest::addColumn<bool>("switchEnabled");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("kidsAvatarTurnsKidsOn");
        // The suggested avatar also differs: amun_cyan when Lucía is the sole profile, bastet_pink
        // when there are two.
        QTest::newRow("no kids profile yet") << false << "amun_cyan" << true
                                             << "Muestra únicamente contenido infantil, animación y anime." << true;
        QTest::newRow("a kids profile exists") << true << "bastet_pink" << false
                                               << "Ya existe un perfil de niños en esta cuenta (máx. 1)." << false;
    }

    void kidsRules() {
        QFETCH(bool, accountHasKids);
        QFETCH(QString, defaultAvatar);
        QFETCH(bool, switchEnabled);
        QFETCH(QString, description);
        QFETCH(bool, kidsAvatarTurnsKidsOn);
        PickerFixture t;
        t.server.add("Lucía");
        if (accountHasKids)
            t.server.add("Peques", true, "kids_sparkle");
        QVERIFY(t.open());
        t.state.openCreateSheet();
        QCOMPARE(t.state.sheetTitle(), QStringLiteral("Nuevo Perfil"));
        QCOMPARE(t.state.sheetNameHint(), QStringLiteral("Ej. Juan, Familia, Niños"));
        QCOMPARE(t.state.sheetAvatarLabel(), QStringLiteral("Elige un Avatar"));
        QCOMPARE(t.state.sheetAvatar(), defaultAvatar);
        QCOMPARE(t.state.sheetKidsEnabled(), switchEnabled);
        QCOMPARE(t.state.sheetKidsDescription(), description);
        // A profile that is still being created has nothing to delete.
        QVERIFY(!t.state.sheetCanDelete());

        t.state.chooseAvatar(QStringLiteral("kids_sparkle"));
        QCOMPARE(t.state.sheetAvatar(), QStringLiteral("kids_sparkle"));
        QCOMPARE(t.state.sheetKids(), kidsAvatarTurnsKidsOn);
        t.state.chooseAvatar(QStringLiteral("no_existe"));  // not a preset: ignored
        QCOMPARE(t.state.sheetAvatar(), QStringLiteral("kids_sparkle"));

        // The switch: on picks the kids avatar, off keeps the avatar; refused while disabled.
        t.state.setSheetKids(false);
        // Moves away from the kids avatar first, so that the switch has something to change. With
        // the switch enabled the avatar goes ra_solar, then kids_sparkle; with it disabled it
        // stays ra_solar and kids stays off.
        t.state.chooseAvatar(QStringLiteral("ra_solar"));
        t.state.setSheetKids(true);
        QCOMPARE(t.state.sheetKids(), switchEnabled);
        QCOMPARE(t.state.sheetAvatar(), switchEnabled ? QStringLiteral("kids_sparkle") : QStringLiteral("ra_solar"));
        // Turning the switch off doesn't bring ra_solar back: the avatar that turning it on picked
        // remains.
        t.state.setSheetKids(false);
        QVERIFY(!t.state.sheetKids());
        QCOMPARE(t.state.sheetAvatar(), switchEnabled ? QStringLiteral("kids_sparkle") : QStringLiteral("ra_solar"));
    }

    // The limit of one kids profile counts the other profiles, not the one being edited; otherwise
    // opening Peques would lock its own switch.
    void editingAndKids() {
        PickerFixture t;
        t.server.add("Lucía");
        t.server.add("Peques", true, "kids_sparkle");
        QVERIFY(t.open());
        // The kids profile itself keeps its switch.
        t.state.openEditSheet(1);
        QCOMPARE(t.state.sheetTitle(), QStringLiteral("Editar Perfil"));
        QCOMPARE(t.state.sheetSubtitle(), QString());
        QCOMPARE(t.state.sheetNameHint(), QString());
        QCOMPARE(t.state.sheetAvatarLabel(), QStringLiteral("Avatar"));
        QCOMPARE(t.state.sheetName(), QStringLiteral("Peques"));
        QVERIFY(t.state.sheetKids());
        QVERIFY(t.state.sheetKidsEnabled());
        t.state.closeSheet();
        // Another profile: disabled, and the kids avatar does not turn it on.
        t.state.openEditSheet(0);
        QVERIFY(!t.state.sheetKidsEnabled());
        QCOMPARE(t.state.sheetKidsDescription(), QStringLiteral("Ya existe otro perfil de niños en la cuenta."));
        t.state.chooseAvatar(QStringLiteral("kids_sparkle"));
        QVERIFY(!t.state.sheetKids());
        // The question is already worded for the profile in the sheet, before the delete dialog is
        // asked for.
        QCOMPARE(t.state.deleteTitle(), QStringLiteral("¿Eliminar perfil \"Lucía\"?"));
    }

    // Spaces and a tab count as no name. The save ends without a request and the sheet stays open,
    // so the user can go on typing.
    void blankNameSendsNothing() {
        PickerFixture t;
        t.server.add("Lucía");
        QVERIFY(t.open());
        t.state.openCreateSheet();
        t.state.setSheetName(QStringLiteral("   \t"));
        QVERIFY(ScreenFixture::finish(t.state._saveSheet()));
        QVERIFY(t.state.sheetOpen());
        QCOMPARE(t.changes(), 0);
    }

    // One account taken through a create, an edit and a delete. The steps build on each other:
    // Mateo is p2 at index 1 throughout, and Peques is appended as p3.
    void createEditDelete() {
        PickerFixture t;
        t.server.add("Lucía");
        t.server.add("Mateo");
        QVERIFY(t.open());

        t.state.openCreateSheet();
        // The surrounding spaces must be gone from the request, as the body compared below shows.
        t.state.setSheetName(QStringLiteral("  Peques "));
        t.state.chooseAvatar(QStringLiteral("kids_sparkle"));
        QVERIFY(ScreenFixture::finish(t.state._saveSheet()));
        QVERIFY(!t.state.sheetOpen());
        QVERIFY(!t.state.isLoading());
        QCOMPARE(t.names(), (QStringList{"Lucía", "Mateo", "Peques*"}));
        // The second request from the end, because a successful save is followed by a GET for the
        // new list.
        QCOMPARE(QJsonDocument::fromJson(t.f.server().requests().at(t.f.server().requestCount() - 2).body).object(),
                 (QJsonObject{{"name", "Peques"}, {"avatar", "kids_sparkle"}, {"is_kids", true}}));

        t.state.openEditSheet(1);
        t.state.setSheetName(QStringLiteral("Mateo R."));
        t.state.chooseAvatar(QStringLiteral("ra_solar"));
        QVERIFY(ScreenFixture::finish(t.state._saveSheet()));
        QCOMPARE(t.names(), (QStringList{"Lucía", "Mateo R.", "Peques*"}));
        QCOMPARE(t.state.profileList().at(1).avatar, QStringLiteral("ra_solar"));

        // Deleting the active profile takes its local history and list along; the "Activo" mark
        // moves to the first profile left.
        QVERIFY(ScreenFixture::finish(t.f.profiles().setActiveProfile(t.f.profiles().profiles().at(1))));
        QCOMPARE(t.state.activeProfileId(), QStringLiteral("p2"));
        // Both profiles get stored lists, so that a missing key after the deletion proves a
        // removal and p1 shows that nobody else's data was touched.
        for (const QString& id : {QStringLiteral("p1"), QStringLiteral("p2")}) {
            ScreenFixture::await(t.f.preferences().setString(WatchHistoryService::storageKey(id), "[]"));
            ScreenFixture::await(t.f.preferences().setString(WatchlistService::storageKey(id), "[]"));
        }
        t.state.openEditSheet(1);
        t.state.askDelete();
        QVERIFY(t.state.deleteDialogOpen());
        QVERIFY(ScreenFixture::finish(t.state._confirmDelete()));
        QVERIFY(!t.state.deleteDialogOpen());
        QVERIFY(!t.state.sheetOpen());
        QCOMPARE(t.names(), (QStringList{"Lucía", "Peques*"}));
        QCOMPARE(t.state.activeProfileId(), QStringLiteral("p1"));
        // value() unwraps the finished wait; what remains is the stored text, or nullopt when the
        // key doesn't exist. An emptied list would read "[]", so the two cases can be told apart.
        auto stored = [&](const QString& key) { return ScreenFixture::await(t.f.preferences().getString(key)).value(); };
        QCOMPARE(stored(WatchHistoryService::storageKey(QStringLiteral("p2"))), std::nullopt);
        QCOMPARE(stored(WatchlistService::storageKey(QStringLiteral("p2"))), std::nullopt);
        QCOMPARE(stored(WatchHistoryService::storageKey(QStringLiteral("p1"))), std::optional<QString>("[]"));
        QCOMPARE(stored(WatchlistService::storageKey(QStringLiteral("p1"))), std::optional<QString>("[]"));
    }

    // The service refuses: no message on the page, the list as it was, the reason in the log.
    void refusedChangesShowNoMessage_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("create") << "create";
        QTest::newRow("edit") << "edit";
        QTest::newRow("delete") << "delete";
    }

    void refusedChangesShowNoMessage() {
        QFETCH(QString, change);
        PickerFixture t;
        t.server.add("Lucía");
        t.server.add("Mateo");
        QVERIFY(t.open());
        // Set after opening. The scripted server doesn't compare names itself, so this text is
        // what turns the change down.
        t.server.refusal = R"({"error":"Ya existe un perfil con ese nombre"})";
        // Has to exist before the change is made, because the reason is written to standard output
        // while the request is handled.
        StdoutCapture out;
        if (change == u"create") {
            t.state.openCreateSheet();
            t.state.setSheetName(QStringLiteral("Mateo"));
            QVERIFY(ScreenFixture::finish(t.state._saveSheet()));
        } else if (change == u"edit") {
            t.state.openEditSheet(0);
            t.state.setSheetName(QStringLiteral("Mateo"));
            QVERIFY(ScreenFixture::finish(t.state._saveSheet()));
        } else {
            // Deletes Mateo, the second profile. With two in the account the deletion is allowed
            // locally, so the request goes out and the refusal is the service's.
            t.state.openEditSheet(1);
            t.state.askDelete();
            QVERIFY(ScreenFixture::finish(t.state._confirmDelete()));
        }
        // A refused change must not leave the page in its loading state.
        QTRY_VERIFY(!t.state.isLoading());
        QCOMPARE(t.names(), (QStringList{"Lucía", "Mateo"}));
        QCOMPARE(t.state.loadError(), QString());
        QVERIFY2(out.text().contains("Ya existe un perfil con ese nombre"), out.text().constData());
    }
};

// The test class is declared in a .cpp, so its moc output has to be included here for Q_OBJECT to
// link.
KAVRO_TEST_MAIN(ProfilePickerScreenTest)
#include "tst_profile_picker_screen.moc"
