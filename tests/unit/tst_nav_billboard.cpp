/*
 * Checks the rules behind the navigation bars, the profile avatar and the hero billboard without
 * drawing anything. Layout, look and text rules are tested as tables: a _data slot lists inputs
 * with expected results, and the slot of the same name calls one function and compares its fields.
 * The billboard tests run a live HeroBillboardState inside the Billboard helper, which plays the
 * view: it answers slideTo and jumpTo by setting the position, from which the state works out the
 * current page. The last test drives an ActiveProfileWatch through a ProfileService.
 */
#include "TestMain.h"
#include "ScreenFixture.h"

#include "data/models/AccountProfile.h"
#include "data/models/MediaItem.h"
#include "data/models/UserProfile.h"
#include "data/services/ProfileService.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"
#include "presentation/views/ActiveProfileWatch.h"
#include "presentation/views/BrandMetrics.h"
#include "presentation/views/HeroBillboardState.h"
#include "presentation/views/IconItem.h"
#include "presentation/views/NavigationMetrics.h"

#include <QSignalSpy>

using namespace kavro;

namespace {

MediaItem titled(const QString& id) {
    MediaItem m;
    m.id = id;
    m.title = QStringLiteral("Título ") + id;
    return m;
}

// The ids run from "0" to n - 1, so a shorter list is the start of a longer one: titles(2) after
// titles(5) keeps "0" and "1" and drops the rest, like a refresh that lost titles.
QList<MediaItem> titles(int n) {
    QList<MediaItem> out;
    for (int i = 0; i < n; ++i)
        out.append(titled(QString::number(i)));
    return out;
}

// Sets just the three fields that the kind and badge tests vary; the others keep their defaults.
MediaItem kindOf(const QString& type, int seasons, int episodes) {
    MediaItem m;
    m.type = type;
    m.seasonsTotal = seasons;
    m.episodesTotal = episodes;
    return m;
}

enum UserKind { SignedOut, Regular, Vip };

// An invalid QVariant stands for nobody signed in. Regular and Vip users differ in isVip alone, so
// a difference between their results can come from that flag only.
QVariant userOf(UserKind kind) {
    if (kind == SignedOut)
        return {};
    UserProfile u;
    u.firstName = QStringLiteral("Ana");
    u.isVip = kind == Vip;
    return QVariant::fromValue(u);
}

// A billboard state as its view drives it: `pages` wide pages, completed with `count` titles.
struct Billboard {
    // Declared before the state because members are destroyed in reverse order: the model is still
    // there while the state that was given it goes away.
    RecordListModel model{nullptr, "id"};
    HeroBillboardState state;
    // Titles, page, width and interval are all in place before componentComplete. The tests rely
    // on this order, because whether the billboard advances depends on the titles and the page it
    // finds at creation.
    explicit Billboard(int count, ScreenState* page = nullptr) {
        model.setRecords(titles(count));
        state.setItems(&model);
        state.setPage(page);
        state.setPageWidth(100);
        // Ticks every 20 ms keep the timed tests short. Tests that need the pages to stand still
        // raise the interval to 60000 ms afterwards.
        state.setInterval(20);
        state.classBegin();
        state.componentComplete();
        // The view follows every slide at once.
        QObject::connect(&state, &HeroBillboardState::slideTo, &state, [this](qreal x) { state.setPosition(x); });
        // jumpTo carries a page index where slideTo carries a position, so the index is converted
        // here: page 2 with pages 100 wide is position 200. Both lambdas hold this, so a Billboard
        // must stay where it was built.
        QObject::connect(&state, &HeroBillboardState::jumpTo, &state, [this](int i) { state.setPosition(i * state.pageWidth()); });
    }
};

}  // namespace

// The rules of the navigation bars, the profile avatar and the hero billboard.
class NavBillboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionsInTabOrder() {
        const QList<NavigationSection>& s = NavigationMetrics::sections();
        // A failed QCOMPARE leaves the slot, so with a wrong count the loop below can't read past
        // the five labels and icons.
        QCOMPARE(s.size(), 5);
        const QStringList labels = {"Inicio", "Películas", "Series", "Anime", "Planes"};
        const QStringList icons = {"house", "film", "tv", "swords", "crown"};
        for (int i = 0; i < s.size(); ++i) {
            QCOMPARE(s[i].index, i);
            QCOMPARE(s[i].label, labels[i]);
            QCOMPARE(s[i].icon, icons[i]);
            // A name that iconSvg doesn't know must not slip through as an empty drawing; the
            // failure message gives the name.
            QVERIFY2(!IconItem::iconSvg(s[i].icon).isEmpty(), qPrintable(s[i].icon));
        }
        // The plans tab wears the same crown as the "horus_gold" avatar.
        QCOMPARE(s[4].icon, AccountProfile::getPresetById(QStringLiteral("horus_gold")).icon);
    }

    // 719 and 720 lie on either side of the compact limit, which switches the margin between 16
    // and 28 and hides or shows the tab pill. The account goes by the user first and the profile
    // second. The sign-in circle follows the width alone: the last row expects it even though that
    // bar shows an avatar.
    void barLayout_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("user");
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<qreal>("sideMargin");
        QTest::addColumn<bool>("pill");
        QTest::addColumn<int>("account");
        QTest::addColumn<bool>("signInCircle");
        QTest::addColumn<bool>("kidsBadge");
        QTest::addColumn<bool>("avatarSelected");

        using A = NavigationMetrics::Account;
        QTest::newRow("719, signed out") << 719.0 << int(SignedOut) << false << false << 16.0 << false << int(A::SignIn) << true << false << false;
        QTest::newRow("720, signed out") << 720.0 << int(SignedOut) << false << false << 28.0 << true << int(A::SignIn) << false << false << false;
        // Being signed out wins over a profile that is still active: the bar offers sign-in and
        // drops the kids badge. The avatar's selected flag still follows the kids flag and stays
        // true.
        QTest::newRow("signed out with a kids profile left active")
            << 1280.0 << int(SignedOut) << true << true << 28.0 << true << int(A::SignIn) << false << false << true;
        QTest::newRow("720, no profile: the user's photo") << 720.0 << int(Regular) << false << false << 28.0 << true << int(A::UserPhoto) << false << false << false;
        QTest::newRow("720, adult profile") << 720.0 << int(Regular) << true << false << 28.0 << true << int(A::ProfileAvatar) << false << false << false;
        // The badge needs a signed-in user, a kids profile and a wide bar together; the next row,
        // one pixel narrower, loses it.
        QTest::newRow("720, kids profile: badge") << 720.0 << int(Regular) << true << true << 28.0 << true << int(A::ProfileAvatar) << false << true << true;
        QTest::newRow("719, kids profile: no badge") << 719.0 << int(Vip) << true << true << 16.0 << false << int(A::ProfileAvatar) << true << false << true;
    }

    void barLayout() {
        QFETCH(qreal, width);
        QFETCH(int, user);
        QFETCH(bool, hasProfile);
        QFETCH(bool, kids);
        const NavigationBarLayout l =
            NavigationMetrics::barLayout(NavigationMetrics::isCompact(width), userOf(UserKind(user)), hasProfile, kids);
        QTEST(l.sideMargin, "sideMargin");
        QTEST(l.showsTabPill, "pill");
        QTEST(l.account, "account");
        QTEST(l.signInIsCircle, "signInCircle");
        QTEST(l.showsKidsBadge, "kidsBadge");
        QTEST(l.profileAvatarSelected, "avatarSelected");
    }

    void userRing_data() {
        QTest::addColumn<int>("user");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("width");
        QTest::newRow("VIP: accent blue") << int(Vip) << QColor::fromRgba(0xFF007AFF) << 1.6;
        // Built from floats because QColor compares its channels at 16 bits: 0.22 rounded to 8
        // bits first would be a slightly different colour.
        QTest::newRow("regular: faint white") << int(Regular) << QColor::fromRgbF(1, 1, 1, 0.22f) << 0.8;
    }

    void userRing() {
        QFETCH(int, user);
        // A wide bar with a user and no profile is the case in which barLayout picks the user's
        // photo.
        const NavigationBarLayout l = NavigationMetrics::barLayout(false, userOf(UserKind(user)), false, false);
        QTEST(l.userRingColor, "color");
        QTEST(l.userRingWidth, "width");
    }

    // The pill is centred in the bar as long as it clears the right cluster. If not, it is centred
    // in the room between the left margin and the cluster, less a gap of 16. If it is wider than
    // that room, it takes the room's width and scrolls.
    void tabPill_data() {
        QTest::addColumn<qreal>("barWidth");
        QTest::addColumn<qreal>("clusterWidth");
        QTest::addColumn<qreal>("tabsWidth");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("scrolls");
        // Right cluster: search 38 + 10 + sign-in pill 135 = 183, or + avatar 38 = 86.
        QTest::newRow("1280: centred") << 1280.0 << 183.0 << 480.0 << 400.0 << 480.0 << false;
        QTest::newRow("900 signed in: centred") << 900.0 << 86.0 << 480.0 << 210.0 << 480.0 << false;
        // Kids badge and avatar: 38 + 10 + 80 + 8 + 38.
        QTest::newRow("760 with the kids badge: centred would touch it, moves left")
            << 760.0 << 174.0 << 480.0 << 45.0 << 480.0 << false;
        // The room is 720 - 28 - 183 - 16 - 28 = 465, short of the 480 that the tabs need.
        QTest::newRow("720 signed out: scrolls in the room left")
            << 720.0 << 183.0 << 480.0 << 28.0 << 720.0 - 28 - 183 - 16 - 28 << true;
        // The same sum gives 200 - 28 - 183 - 16 - 28 = -55, so the width has to stop at 0 instead
        // of going negative.
        QTest::newRow("no room at all") << 200.0 << 183.0 << 480.0 << 28.0 << 0.0 << true;
    }

    void tabPill() {
        QFETCH(qreal, barWidth);
        QFETCH(qreal, clusterWidth);
        QFETCH(qreal, tabsWidth);
        // 28 is the side margin of a wide bar. In the 760 row a centred pill would end at 620, but
        // the cluster starts at 760 - 28 - 174 = 558 and the gap brings the limit to 542. Between
        // 28 and 542 there are 514, so the pill starts at 28 + (514 - 480) / 2 = 45.
        const TabPillGeometry g = NavigationMetrics::tabPillGeometry(barWidth, 28, clusterWidth, tabsWidth);
        QTEST(g.x, "x");
        QTEST(g.width, "width");
        QTEST(g.scrolls, "scrolls");
    }

    // A kids profile changes the border colour and nothing else; selection overrides that colour
    // and also thickens the border and strengthens the shadow. The icon and the first colour come
    // from the preset, so both kids_sparkle rows share them.
    void profileAvatarLook_data() {
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<qreal>("shadowAlpha");
        QTest::addColumn<qreal>("shadowBlur");
        QTest::addColumn<qreal>("shadowSpread");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("first");
        const QColor white = Qt::white;
        const QColor faint = QColor::fromRgbF(1, 1, 1, 0.35f);
        const QColor lightBlue = QColor::fromRgba(0xFF64D2FF);
        QTest::newRow("other") << "amun_cyan" << false << false << faint << 1.2 << 0.3 << 8.0 << 0.0 << "sparkles" << QColor::fromRgba(0xFF00E5FF);
        QTest::newRow("kids") << "kids_sparkle" << true << false << lightBlue << 1.2 << 0.3 << 8.0 << 0.0 << "gamepad-2" << QColor::fromRgba(0xFFFF6FD8);
        QTest::newRow("selected kids: white wins") << "kids_sparkle" << true << true << white << 2.5 << 0.5 << 16.0 << 1.5 << "gamepad-2" << QColor::fromRgba(0xFFFF6FD8);
        QTest::newRow("selected") << "ra_solar" << false << true << white << 2.5 << 0.5 << 16.0 << 1.5 << "sun" << QColor::fromRgba(0xFFFFB347);
        // An avatar id without a preset falls back to horus_gold, which is where the crown and the
        // gold come from.
        QTest::newRow("unknown preset: horus_gold") << "no_such" << false << false << faint << 1.2 << 0.3 << 8.0 << 0.0 << "crown" << QColor::fromRgba(0xFFFFE066);
    }

    void profileAvatarLook() {
        QFETCH(QString, avatar);
        QFETCH(bool, kids);
        QFETCH(bool, selected);
        QFETCH(qreal, shadowAlpha);
        QFETCH(QColor, first);
        AccountProfile p;
        p.avatar = avatar;
        p.isKids = kids;
        const ProfileAvatarLook look = BrandMetrics::profileAvatarLook(p, 50, selected);
        QTEST(look.borderColor, "border");
        QTEST(look.borderWidth, "borderWidth");
        QTEST(look.shadowBlur, "shadowBlur");
        QTEST(look.shadowSpread, "shadowSpread");
        QTEST(look.icon, "icon");
        // The size passed above is 50 in each row, so the icon size and the shadow offset are
        // constants here and not columns.
        QCOMPARE(look.iconSize, 24.0);
        QCOMPARE(look.shadowOffsetY, 3.0);
        QCOMPARE(look.colors, p.preset().colors);
        QCOMPARE(look.colors.first(), first);
        // The shadow is the gradient's first colour, faded.
        QCOMPARE(look.shadowColor.rgb(), first.rgb());
        // rgb() leaves alpha out, so the fading is checked separately. QColor stores alpha in 16
        // bits and 0.3 or 0.5 comes back slightly off, hence the tolerance.
        QVERIFY(qAbs(look.shadowColor.alphaF() - shadowAlpha) < 0.01);
    }

    // On wide windows the height is 0.68 of the window's, held between 440 and 640; on compact
    // ones, below a width of 720, it is 0.58, held between 380 and 500. So 720 gives 489.6, 640
    // gives 435.2 and is raised to 440, and 1000 at width 719 gives 580 and is cut to 500.
    void billboardLayout_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("synopsis");
        QTest::addColumn<int>("synopsisLines");
        QTest::addColumn<qreal>("textWidth");
        QTest::addColumn<qreal>("titleSize");
        QTest::addColumn<qreal>("activeDot");
        QTest::newRow("1280x720") << QSize(1280, 720) << 489.6 << false << true << 2 << 640.0 << 38.0 << 24.0;
        // 0.58 * 500 is 290, raised to the floor. The synopsis is hidden, yet synopsisLines still
        // has its compact value of 1: the two fields are independent.
        QTest::newRow("600x500: compact, at its floor") << QSize(600, 500) << 380.0 << true << false << 1 << 540.0 << 26.0 << 18.0;
        QTest::newRow("1280x640: short, no synopsis") << QSize(1280, 640) << 440.0 << false << false << 2 << 640.0 << 38.0 << 24.0;
        QTest::newRow("1280x800: two lines of synopsis") << QSize(1280, 800) << 544.0 << false << true << 2 << 640.0 << 38.0 << 24.0;
        QTest::newRow("700x800: compact, one line") << QSize(700, 800) << 464.0 << true << true << 1 << 540.0 << 26.0 << 18.0;
        QTest::newRow("1920x1080: at its ceiling") << QSize(1920, 1080) << 640.0 << false << true << 2 << 640.0 << 38.0 << 24.0;
        // The synopsis goes by the window's height: hidden at 640, shown at 680. The text width
        // here is 720 less 40 on each side, which just reaches the maximum of 640.
        QTest::newRow("720x680: wide, tall enough") << QSize(720, 680) << 462.4 << false << true << 2 << 640.0 << 38.0 << 24.0;
        QTest::newRow("719x1000: compact at its ceiling") << QSize(719, 1000) << 500.0 << true << true << 1 << 540.0 << 26.0 << 18.0;
        // 400 less 20 on each side leaves 360, below the compact maximum of 540.
        QTest::newRow("400x800: text narrower than its maximum") << QSize(400, 800) << 464.0 << true << true << 1 << 360.0 << 26.0 << 18.0;
    }

    void billboardLayout() {
        QFETCH(QSize, window);
        QFETCH(qreal, height);
        const HeroBillboardLayout l = HeroBillboardMetrics::layoutFor(window.width(), window.height());
        QVERIFY2(qAbs(l.height - height) < 1e-9, qPrintable(QString::number(l.height)));
        QTEST(l.compact, "compact");
        QTEST(l.showsSynopsis, "synopsis");
        QTEST(l.synopsisLines, "synopsisLines");
        QTEST(l.textWidth, "textWidth");
        QTEST(l.titleSize, "titleSize");
        QTEST(l.activeDotWidth, "activeDot");
        QCOMPARE(l.genreCount, l.compact ? 2 : 3);
        QCOMPARE(l.textLeft, l.compact ? 20.0 : 40.0);
        QCOMPARE(l.dotsBottom, l.compact ? 24.0 : 44.0);
    }

    // Only series and anime get a badge. More than one season wins over the episode count, so 3
    // seasons with 40 episodes read "3 TEMPORADAS"; with a single season the episodes are given if
    // there are any, and otherwise the badge is empty.
    void kindAndSeasons_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("seasons");
        QTest::addColumn<int>("episodes");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("badge");
        QTest::newRow("movie") << "movie" << 1 << 0 << "PELÍCULA" << "";
        QTest::newRow("movie with episodes: no badge") << "movie" << 3 << 12 << "PELÍCULA" << "";
        QTest::newRow("series, 1 season of 12") << "series" << 1 << 12 << "SERIE" << "12 EPISODIOS";
        QTest::newRow("series, 3 seasons: no episodes") << "series" << 3 << 40 << "SERIE" << "3 TEMPORADAS";
        QTest::newRow("series, 2 seasons") << "series" << 2 << 0 << "SERIE" << "2 TEMPORADAS";
        QTest::newRow("series, nothing known") << "series" << 1 << 0 << "SERIE" << "";
        QTest::newRow("anime: its kind in capitals") << "anime" << 1 << 24 << "ANIME" << "24 EPISODIOS";
        QTest::newRow("anime, 4 seasons") << "anime" << 4 << 0 << "ANIME" << "4 TEMPORADAS";
        // A type without a label of its own is shown in capitals, and its seasons are ignored.
        QTest::newRow("another kind") << "documental" << 3 << 5 << "DOCUMENTAL" << "";
    }

    void kindAndSeasons() {
        QFETCH(QString, type);
        QFETCH(int, seasons);
        QFETCH(int, episodes);
        QTEST(HeroBillboardMetrics::kindLabel(type), "kind");
        QTEST(HeroBillboardMetrics::seasonsBadge(kindOf(type, seasons, episodes)), "badge");
    }

    // The line joins the year and the first genres, three on a wide billboard and two on a compact
    // one. Missing parts take their separator with them, so without a year the line starts at the
    // first genre.
    void metaLine_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QStringList>("genres");
        QTest::addColumn<QString>("wide");
        QTest::addColumn<QString>("compact");
        const QStringList four = {"Acción", "Drama", "Comedia", "Terror"};
        QTest::newRow("year and four genres") << "2021" << four << "2021 • Acción • Drama • Comedia" << "2021 • Acción • Drama";
        QTest::newRow("no year") << "" << four << "Acción • Drama • Comedia" << "Acción • Drama";
        QTest::newRow("year only") << "1999" << QStringList() << "1999" << "1999";
        QTest::newRow("one genre") << "2020" << QStringList{"Anime"} << "2020 • Anime" << "2020 • Anime";
        QTest::newRow("nothing: no line") << "" << QStringList() << "" << "";
        // Tags in a genre come out neither stripped nor escaped, so whatever shows the line has to
        // treat it as plain text.
        QTest::newRow("markup stays text") << "2001" << QStringList{"<b>x</b>"} << "2001 • <b>x</b>" << "2001 • <b>x</b>";
    }

    void metaLine() {
        QFETCH(QString, year);
        QFETCH(QStringList, genres);
        MediaItem m;
        // An empty column leaves the year at its default, the state of a title whose year was
        // never set.
        if (!year.isEmpty())
            m.year = year;
        m.genres = genres;
        QTEST(HeroBillboardMetrics::metaLine(m, false), "wide");
        QTEST(HeroBillboardMetrics::metaLine(m, true), "compact");
    }

    // An empty banner counts as none and the poster takes its place; with both empty the result is
    // empty too.
    void backdropUrl_data() {
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("poster");
        QTest::addColumn<QString>("expected");
        QTest::newRow("banner first") << "http://x/b.jpg" << "http://x/p.jpg" << "http://x/b.jpg";
        QTest::newRow("empty banner: poster") << "" << "http://x/p.jpg" << "http://x/p.jpg";
        QTest::newRow("neither") << "" << "" << "";
    }

    void backdropUrl() {
        QFETCH(QString, banner);
        QFETCH(QString, poster);
        MediaItem m;
        m.bannerUrl = banner;
        m.imageUrl = poster;
        QTEST(HeroBillboardMetrics::backdropUrl(m), "expected");
    }

    // Every tick slides to the next page; after the last comes the first.
    void billboardAdvancesAndWraps() {
        Billboard b(3);
        QVERIFY(b.state.autoAdvances());
        // Attached before the event loop runs, so the first tick is recorded. Pages are 100 wide:
        // page 1 is at 100, page 2 at 200, and after it page 0 at 0. More than three slides may
        // have arrived by the time of the check.
        QSignalSpy slides(&b.state, &HeroBillboardState::slideTo);
        QTRY_VERIFY(slides.size() >= 3);
        QCOMPARE(slides[0].at(0).toReal(), 100.0);
        QCOMPARE(slides[1].at(0).toReal(), 200.0);
        QCOMPARE(slides[2].at(0).toReal(), 0.0);
        QCOMPARE(HeroBillboardState::kDefaultInterval, 8000);
        // Asks a fresh state, because the helper replaces the default interval with 20.
        QCOMPARE(HeroBillboardState().interval(), 8000);
    }

    // The page shown most is the current one: the dots change half-way through a slide.
    void currentIndexFollowsThePosition_data() {
        // The position is divided by the page width, rounded and held within the pages: 149 / 100
        // = 1.49 gives 1, 1.51 gives 2, and 4.8 would give 5 but four pages end at index 3.
        QTest::addColumn<qreal>("position");
        QTest::addColumn<int>("index");
        QTest::newRow("start") << 0.0 << 0;
        QTest::newRow("just before half-way") << 149.0 << 1;
        QTest::newRow("just past half-way") << 151.0 << 2;
        QTest::newRow("overshoot past the end") << 480.0 << 3;
        QTest::newRow("overshoot before the start") << -40.0 << 0;
    }

    void currentIndexFollowsThePosition() {
        QFETCH(qreal, position);
        Billboard b(4);
        b.state.setInterval(60000);
        b.state.setPosition(position);
        QTEST(b.state.currentIndex(), "index");
    }

    // Whether it advances is decided once, at creation.
    void advanceDecidedAtCreation_data() {
        QTest::addColumn<int>("atCreation");
        QTest::addColumn<int>("later");
        QTest::addColumn<bool>("advances");
        // Titles that arrive after creation don't start a billboard that began with none or one,
        // although count() follows the model in each row.
        QTest::newRow("none, then three") << 0 << 3 << false;
        QTest::newRow("one, then three") << 1 << 3 << false;
        QTest::newRow("two, then one") << 2 << 1 << true;
        QTest::newRow("three, then none") << 3 << 0 << true;
    }

    void advanceDecidedAtCreation() {
        QFETCH(int, atCreation);
        QFETCH(int, later);
        Billboard b(atCreation);
        b.model.setRecords(titles(later));
        QTEST(b.state.autoAdvances(), "advances");
        QCOMPARE(b.state.count(), later);
    }

    // One title (from the start, or left after a refresh) never moves.
    void oneTitleNeverMoves() {
        Billboard b(3);
        b.state.setPosition(200);
        b.model.setRecords(titles(1));
        QSignalSpy slides(&b.state, &HeroBillboardState::slideTo);
        // The billboard still counts as advancing, so the missing slides below show that the ticks
        // themselves do nothing with a single title.
        QVERIFY(b.state.autoAdvances());
        // Wait for several periods through a probe timer firing after them.
        QTimer probe;
        probe.setSingleShot(true);
        QSignalSpy probed(&probe, &QTimer::timeout);
        // Five periods of 20 ms make 100 ms, time for several ticks. The spy on the probe exists
        // before the start, so its timeout can't be missed.
        probe.start(5 * b.state.interval());
        QVERIFY(probed.wait());
        QCOMPARE(slides.size(), 0);
        QCOMPARE(b.state.currentIndex(), 0);
    }

    // The list gets shorter while the last page shows: the current page moves to the new last
    // one at once and the next tick goes on from there.
    void shorterListClampsTheCurrentPage() {
        Billboard b(5);
        b.state.setInterval(60000);
        b.state.setPosition(400);
        QCOMPARE(b.state.currentIndex(), 4);
        QSignalSpy jumps(&b.state, &HeroBillboardState::jumpTo);
        QSignalSpy changes(&b.state, &HeroBillboardState::currentIndexChanged);
        b.model.setRecords(titles(2));
        QCOMPARE(b.state.count(), 2);
        QCOMPARE(b.state.currentIndex(), 1);
        // The view is told once, by index: the helper turns page 1 into position 100, away from
        // the 400 that no longer exists.
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps[0].at(0).toInt(), 1);
        // How many steps the change is reported in is left open; it must be reported at least
        // once.
        QVERIFY(changes.size() >= 1);

        QSignalSpy slides(&b.state, &HeroBillboardState::slideTo);
        b.state.setInterval(20);
        QTRY_VERIFY(slides.size() >= 1);
        // The tick counts from the clamped page: after page 1 of two comes page 0.
        QCOMPARE(slides[0].at(0).toReal(), 0.0);

        b.model.setRecords(titles(0));
        // With no titles the index is 0 and not -1, so an index of 0 doesn't prove that there is a
        // page; count() does.
        QCOMPARE(b.state.currentIndex(), 0);
        QCOMPARE(b.state.count(), 0);
    }

    // A tick while the user holds the pages, has the focus on the buttons, or before the view
    // has a size does nothing; the rhythm goes on.
    void ticksWaitForTheView_data() {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<qreal>("pageWidth");
        QTest::newRow("paused") << true << 100.0;
        QTest::newRow("no size yet") << false << 0.0;
    }

    void ticksWaitForTheView() {
        QFETCH(bool, paused);
        QFETCH(qreal, pageWidth);
        Billboard b(3);
        b.state.setPaused(paused);
        // Each row holds the ticks back for one reason only: the paused one keeps its width, and
        // the one without a width isn't paused.
        b.state.setPageWidth(pageWidth);
        QSignalSpy slides(&b.state, &HeroBillboardState::slideTo);
        QTimer probe;
        probe.setSingleShot(true);
        QSignalSpy probed(&probe, &QTimer::timeout);
        probe.start(5 * b.state.interval());
        QVERIFY(probed.wait());
        QCOMPARE(slides.size(), 0);
        b.state.setPaused(false);
        b.state.setPageWidth(100);
        QVERIFY(slides.wait());
        // Ticks that were held back aren't made up for: after five idle periods the first slide
        // still goes to page 1.
        QCOMPARE(slides[0].at(0).toReal(), 100.0);
    }

    // Its timer stops when its page closes, like the kit's pollers.
    void stopsWithItsPage() {
        // Declared before the billboards, so the page outlives the states that were given it.
        ScreenState page;
        Billboard b(3, &page);
        QVERIFY(b.state.autoAdvances());
        QSignalSpy slides(&b.state, &HeroBillboardState::slideTo);
        QVERIFY(slides.wait());
        QVERIFY(page.close());
        QVERIFY(!b.state.autoAdvances());

        // A billboard made for a page already closed never starts.
        Billboard late(3, &page);
        // Three titles would advance on an open page, so the closed page is what holds this one
        // back.
        QVERIFY(!late.state.autoAdvances());
    }

    // A resized view keeps the page it showed.
    void resizeKeepsThePage() {
        Billboard b(4);
        b.state.setInterval(60000);
        b.state.setPosition(200);
        QSignalSpy jumps(&b.state, &HeroBillboardState::jumpTo);
        // Position 200 read at the new width would be 200 / 70 = 2.86 and round to page 3. The
        // state therefore keeps page 2 and asks for a jump, which the helper answers with position
        // 140.
        b.state.setPageWidth(70);
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps[0].at(0).toInt(), 2);
        QCOMPARE(b.state.currentIndex(), 2);
    }

    // The top bar's account button follows the active profile of its own services.
    void activeProfileWatchFollowsItsService() {
        ScreenFixture f;
        QVERIFY(f.ok());
        ProfileService profiles(f.api(), f.preferences());
        f.services()->setProfiles(&profiles);
        ActiveProfileWatch watch;
        // The ProfileService is already in the services when the watch receives them, and the spy
        // comes after both, so it counts profile switches and not the setup.
        watch.setServices(f.services());
        QSignalSpy changes(&watch, &ActiveProfileWatch::profileChanged);
        QVERIFY(!watch.hasProfile());

        AccountProfile kids;
        kids.id = QStringLiteral("k1");
        kids.name = QStringLiteral("Peques");
        kids.avatar = QStringLiteral("kids_sparkle");
        kids.isKids = true;
        QVERIFY(ScreenFixture::finish(profiles.setActiveProfile(std::make_shared<const AccountProfile>(kids))));
        QCOMPARE(changes.size(), 1);
        QVERIFY(watch.hasProfile());
        QVERIFY(watch.isKids());
        QCOMPARE(watch.profile().name, QStringLiteral("Peques"));

        profiles.clear();
        // Clearing is reported like a switch. The kids flag has to go with the profile, or the bar
        // would keep treating nobody as a child.
        QCOMPARE(changes.size(), 2);
        QVERIFY(!watch.hasProfile());
        QVERIFY(!watch.isKids());
    }
};

KAVRO_TEST_MAIN(NavBillboardTest)
#include "tst_nav_billboard.moc"
