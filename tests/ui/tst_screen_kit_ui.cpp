/*
 * Loads a scene of controls and the plans page into UiHarness windows, sends them keys and mouse
 * input, and checks focus, click counters, accessibility, plain text and card heights. Each test
 * builds its own harness, so focus and counters start fresh. Tests of the plans page also build a
 * ScreenFixture, script its server's reply, and only then load the page with the fixture's
 * services. The fixture is declared before the harness and so is destroyed after it, which keeps
 * the services and the server alive for as long as the page can use them.
 */
#include "TestMain.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/Navigator.h"

#include <QAccessible>
#include <QSignalSpy>

using namespace kavro;

namespace {
// The macro and the path are joined into one literal at compile time, so the scene is read from
// the source tree, which must still be there when the test runs.
QUrl sceneUrl() { return QUrl::fromLocalFile(QStringLiteral(KAVRO_SOURCE_DIR "/tests/ui/ControlsScene.qml")); }
}  // namespace

// The shared controls and the plans page built on them, in a real window.
class ScreenKitUiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the variable is set before any
    // fixture or harness below exists.
    void initTestCase() { qputenv("KAVRO_TEST_RUN", "1"); }

    // The order matters: each expected name depends on where the previous step left the focus.
    void tabWalksTheControlsInOrder() {
        UiHarness h({640, 360});
        QVERIFY(h.loadComponent(sceneUrl()));
        QCOMPARE(h.tab()->objectName(), QStringLiteral("solidButton"));
        QCOMPARE(h.tab()->objectName(), QStringLiteral("outlinedButton"));
        QCOMPARE(h.tab()->objectName(), QStringLiteral("roundButton"));
        QCOMPARE(h.tab()->objectName(), QStringLiteral("card"));
        // A disabled button is skipped; the walk wraps around.
        QCOMPARE(h.tab()->objectName(), QStringLiteral("solidButton"));
        // The second argument reverses the walk: from solidButton it goes back over the wrap to
        // card, which holds the focus for the checks below.
        QCOMPARE(h.tab(1, true)->objectName(), QStringLiteral("card"));
        // Each control has its own child called focusRing, so the search starts at the control;
        // from the root it could return another control's ring.
        QVERIFY(h.focusedItem()->findChild<QQuickItem*>("focusRing")->isVisible());
        QVERIFY(!h.find("solidButton")->findChild<QQuickItem*>("focusRing")->isVisible());
        h.screenshot("controls-card-focused");
    }

    // Each row names a control, a key and the root property that counts its clicks. Key_Return and
    // Key_Enter are different codes in Qt (main key and keypad), so both are tried.
    void keysActivateOncePerPress_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("counter");
        QTest::newRow("button, Enter held") << "solidButton" << int(Qt::Key_Return) << "solidClicks";
        QTest::newRow("button, Space held") << "outlinedButton" << int(Qt::Key_Space) << "outlinedClicks";
        QTest::newRow("round button, keypad Enter") << "roundButton" << int(Qt::Key_Enter) << "roundClicks";
        QTest::newRow("card, Space held") << "card" << int(Qt::Key_Space) << "cardClicks";
    }

    // The counter is never reset, so the expected values add up: 1 after the held key, 2 after a
    // single press, 3 after a mouse click.
    void keysActivateOncePerPress() {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, counter);
        UiHarness h({640, 360});
        QVERIFY(h.loadComponent(sceneUrl()));
        QQuickItem* item = h.find(control);
        item->forceActiveFocus(Qt::TabFocusReason);
        // The focus must be set first, since keys go to the focused item. A control that also
        // acted on repeats would count more than 1 here.
        h.holdKey(Qt::Key(key), 6);
        // An unknown property reads as an invalid variant and converts to 0, so a misspelled
        // counter name fails this comparison instead of passing.
        QCOMPARE(h.root()->property(qPrintable(counter)).toInt(), 1);
        h.key(Qt::Key(key));
        QCOMPARE(h.root()->property(qPrintable(counter)).toInt(), 2);
        h.click(item);
        QCOMPARE(h.root()->property(qPrintable(counter)).toInt(), 3);
    }

    void aPressReleasedElsewhereDoesNotActivate() {
        UiHarness h({640, 360});
        QVERIFY(h.loadComponent(sceneUrl()));
        h.pressAt(h.centerOf(h.find("solidButton")));
        // Checked while the button is still down: without it, a press that missed the button would
        // also leave the counter at 0 and the test would prove nothing.
        QVERIFY(h.find("solidButton")->property("pressed").toBool());
        h.releaseAt({600, 340});
        QCOMPARE(h.root()->property("solidClicks").toInt(), 0);
        h.click(h.find("disabledButton"));  // and a disabled one ignores clicks
        QCOMPARE(h.root()->property("solidClicks").toInt(), 0);
    }

    // The narrow literals become QString as UTF-8, so this source must stay in UTF-8 for the
    // accented name to match.
    void controlsAreAccessibleButtons_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("text button") << "solidButton" << "Obtener Plus";
        QTest::newRow("icon button") << "roundButton" << "Volver";
        QTest::newRow("card") << "card" << "Película de prueba";
    }

    void controlsAreAccessibleButtons() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        UiHarness h({640, 360});
        QVERIFY(h.loadComponent(sceneUrl()));
        // Switches accessibility on by hand, since no assistive tool is connected during the test.
        QAccessible::setActive(true);
        // The interface belongs to Qt's accessibility cache, so it is not deleted here.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(h.find(control));
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(iface->state().focusable);
    }

    // A plan named with markup shows the markup as text and fetches nothing.
    void serviceTextIsNeverMarkup() {
        ScreenFixture f;
        QVERIFY(f.ok());
        // Three backslashes and a quote leave \" in the bytes, which JSON reads as a plain quote
        // inside the name. The picture address points at the fixture's own server, so a fetch
        // would show up among its recorded requests.
        const QByteArray name = "<b>X</b><img src=\\\"" + f.server().baseUrl().toUtf8() + "/probe\\\">";
        // Scripted before the page loads, so that the page's request for plans gets this answer.
        f.server().on("GET", "/api/plans",
                      ScriptedResponse::json(R"({"plans":[{"name":")" + name + R"(","price":"1","features":["<i>HD</i>"]}]})"));
        UiHarness h({1280, 720});
        QVERIFY(h.loadPage(Navigator::pageUrl(Navigator::Page::Plans),
                           {{"embedded", false}, {"services", QVariant::fromValue<QObject*>(f.services())}}));
        // The lookup is repeated on every try and guarded against null, because the card appears
        // only once the reply has been handled.
        QTRY_VERIFY(h.find("planCard0") && h.find("planCard0")->isVisible());
        QQuickItem* label = h.find("planCard0")->findChild<QQuickItem*>("planName");
        QVERIFY(label);
        const QString expected = QStringLiteral("<b>X</b><img src=\"") + f.server().baseUrl() + QStringLiteral("/probe\">");
        QCOMPARE(label->property("text").toString(), expected);
        // The comparison above is not enough: a label that rendered the markup would still return
        // the same source string from its text property. The format decides how it is drawn.
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        // Grabbing renders the window, so the label has really been drawn before the wait for a
        // stray request begins.
        h.grab();
        // A request that must not happen gives nothing to poll for, so the wait is a fixed time.
        QTest::qWait(200);  // room for a picture request to show up
        for (const RecordedRequest& r : f.server().requests())
            QVERIFY2(r.path() != "/probe", "the markup's picture was fetched");
        h.screenshot("plans-markup-name");
    }

    void plansPageAtTwoSizesWithKeyboardFocus_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("700x800") << QSize(700, 800);
    }

    void plansPageAtTwoSizesWithKeyboardFocus() {
        QFETCH(QSize, size);
        ScreenFixture f;
        QVERIFY(f.ok());
        // Every request gets a 500, so the cards awaited below cannot come from the server.
        f.server().setFallback(ScriptedResponse::json("{}", 500));  // the built-in plans
        UiHarness h(size);
        QVERIFY(h.loadPage(Navigator::pageUrl(Navigator::Page::Plans),
                           {{"embedded", false}, {"services", QVariant::fromValue<QObject*>(f.services())}}));
        QTRY_VERIFY(h.find("planCard3") && h.find("planCard3")->isVisible());
        // Back button, then the first card's button.
        QCOMPARE(h.tab()->objectName(), QStringLiteral("plansBackButton"));
        // Every card's button may carry this name, so the ancestor check below is what ties the
        // focus to the first card.
        QQuickItem* focused = h.tab();
        QCOMPARE(focused->objectName(), QStringLiteral("planButton"));
        QVERIFY(h.find("planCard0")->isAncestorOf(focused));
        QVERIFY(focused->findChild<QQuickItem*>("focusRing")->isVisible());
        // The size is part of the file name, so the two rows do not overwrite each other's
        // picture.
        h.screenshot(QStringLiteral("plans-focus-%1x%2").arg(size.width()).arg(size.height()));

        // Enter opens the dialog, whose button takes the focus; Enter again closes it.
        h.key(Qt::Key_Return);
        // The dialog is looked up from the view as a QObject, which does not require it to be a
        // visual item. Its state is polled, as it may change some time after the key.
        QTRY_VERIFY(h.view().findChild<QObject*>("planDialog")->property("opened").toBool());
        // Wait for this before sending the second Enter; sent too early, it would go to whatever
        // still had the focus instead of the dialog's button.
        QTRY_COMPARE(h.focusedItem()->objectName(), QStringLiteral("planDialogButton"));
        h.key(Qt::Key_Return);
        QTRY_VERIFY(!h.view().findChild<QObject*>("planDialog")->property("visible").toBool());
    }

    // The cards of a row share the tallest one's height, and lose it again when the window
    // gets wider and the tallest card's text wraps less.
    void equalCardHeightsFollowTheWindow() {
        ScreenFixture f;
        QVERIFY(f.ok());
        // Only the first plan has a long feature, so card 0 is the tallest by its own content.
        // Card 1 can match it only by being stretched.
        f.server().on("GET", "/api/plans", ScriptedResponse::json(R"({"plans":[
            {"name":"Largo","price":"1","features":["Todo el catálogo de películas, series y anime en alta definición y sin anuncios"]},
            {"name":"Corto","price":"2","features":["HD"]},
            {"name":"Tres","price":"3","features":["HD"]},
            {"name":"Cuatro","price":"4","features":["HD"]}]})"));
        UiHarness h({1128, 720});  // 1080 for the cards: one row of narrow cards
        QVERIFY(h.loadPage(Navigator::pageUrl(Navigator::Page::Plans),
                           {{"embedded", false}, {"services", QVariant::fromValue<QObject*>(f.services())}}));
        // A card can exist before it is laid out; asking for more than 100 rules out comparing two
        // heights that are both still 0.
        QTRY_VERIFY(h.find("planCard3") && h.find("planCard3")->height() > 100);
        QTRY_COMPARE(h.find("planCard1")->height(), h.find("planCard0")->height());
        // Two frames later every polish the layout had queued has run: the height is final.
        QSignalSpy frames(&h.view(), &QQuickWindow::frameSwapped);
        // Asked again on every look: a frame with nothing new to draw may never be swapped.
        QVERIFY(UiHarness::waitFor(
            [&] {
                // Requests another frame on each look, so the count can reach two even when
                // nothing in the scene changes.
                h.view().update();
                return frames.count() >= 2;
            },
            20000));
        QTRY_COMPARE(h.find("planCard1")->height(), h.find("planCard0")->height());
        // Taken only after the layout has settled; a height read halfway would make the "less
        // than" check below meaningless.
        const qreal inRow = h.find("planCard0")->height();
        // One pixel narrower crosses the limit: 1128 left 1080 for the cards, 1127 leaves 1079,
        // which no longer holds the row of four. Each card becomes wider although the window
        // shrinks, so the long text needs fewer lines.
        h.resize({1127, 720});  // two wide columns
        QTRY_VERIFY_WITH_TIMEOUT(h.find("planCard0")->height() < inRow, 20000);
        // Cards 0 and 1 still share a row with two columns, so they must be equal again at the
        // lower height.
        QTRY_COMPARE_WITH_TIMEOUT(h.find("planCard1")->height(), h.find("planCard0")->height(), 20000);
    }
};

KAVRO_TEST_MAIN(ScreenKitUiTest)
#include "tst_screen_kit_ui.moc"
