// The rules of the browsing cards and shelves: size tables by width, the texts they build from
// their records, and the row's scrolling rules.
#include "TestMain.h"

#include "presentation/views/CardMetrics.h"
#include "presentation/views/GridRevealer.h"
#include "presentation/views/ShelfLayout.h"
#include "presentation/views/ShelfScroller.h"

#include <QTest>

using namespace kavro;

namespace {

// Fills only what the badge and season tests need and leaves the rest of the record at its
// defaults. temporada keeps two cases apart: std::nullopt means the record has no label, while
// QString() is a label that is present but empty. The rows below use both.
MediaItem title(const QString& type, int seasonsTotal, std::optional<QString> temporada = std::nullopt) {
    MediaItem m;
    m.title = QStringLiteral("Título");
    m.type = type;
    m.seasonsTotal = seasonsTotal;
    m.temporada = std::move(temporada);
    return m;
}

// Position and duration are in milliseconds, so rows build them from kMinute. The picture URLs
// stay unset here, which is why continuePicture() builds its own record. A missing episode and an
// empty one are separate inputs, as in title().
WatchHistoryItem entry(qint64 position, qint64 duration, std::optional<QString> episode = std::nullopt) {
    WatchHistoryItem e;
    e.positionMillis = position;
    e.durationMillis = duration;
    e.episodeTitle = std::move(episode);
    return e;
}

// The qint64 type matters beyond range: QTest checks that a streamed value has exactly the
// column's type, so 45 * kMinute fits a qint64 column as it is, while bare literals in the same
// table need a qint64(...) wrapper.
constexpr qint64 kMinute = 60 * 1000;

}  // namespace


// Qt Test runs each private slot as a test. Where a slot named x_data exists, it runs first to
// build a table, and x then runs once for each row. The two are tied by name alone, so rename them
// together. The functions under test are called directly with plain values and no card or shelf is
// created, so a failure points at a rule and not at painting or event delivery. posterClass() sits
// outside the slots section because it is a helper and must not be run as a test.
class BrowsingViewsTest : public QObject {
    Q_OBJECT

    // The metrics table, one column per size class.
    static PosterCardMetrics posterClass(int c) {
        PosterCardMetrics m;
        m.sizeClass = c;
        // Picks the column by using the size class as an array index, without a range check. This
        // relies on the CardMetrics classes being numbered 0 to 3 in the order tiny, small,
        // compact, regular. With c = 2, pick(8, 10, 12, 16) gives 12.
        const auto pick = [c](qreal tiny, qreal small, qreal compact, qreal regular) {
            return std::array<qreal, 4>{tiny, small, compact, regular}[c];
        };
        // In all four classes the image radius is one less than the outer radius (8 and 7 up to 16
        // and 15), so change these two lines together to keep that step.
        m.outerRadius = pick(8, 10, 12, 16);
        m.imageRadius = pick(7, 9, 11, 15);
        m.glossHeight = pick(24, 24, 30, 40);
        m.badgeInset = pick(4, 5, 6, 8);
        m.badgeRadius = pick(2.5, 3, 4, 6);
        m.badgePaddingH = pick(3, 4, 5, 7);
        m.badgePaddingV = pick(1, 1.5, 2, 3);
        m.badgeFontSize = pick(5.8, 6.5, 7.5, 9);
        m.typeBadgeLetterSpacing = pick(0.2, 0.4, 0.8, 0.8);
        m.playDiameter = pick(26, 32, 38, 46);
        m.playIconSize = pick(11, 13, 16, 19);
        m.playIconNudge = pick(1, 1.5, 1.5, 1.5);
        m.textInset = pick(4, 6, 7, 10);
        m.titleFontSize = pick(9.2, 10.5, 11.5, 13);
        m.titleGap = pick(1, 1.5, 2, 4);
        m.infoFontSize = pick(7.5, 8.5, 9.5, 11);
        m.starSize = pick(8, 9, 11, 13);
        // The glow and shadow values are the same for the three smaller classes and change only at
        // regular. They can't reveal a wrong limit between tiny, small and compact; the sizes
        // above do that.
        m.glowBlur = pick(18, 18, 18, 28);
        m.glowSpread = pick(1, 1, 1, 2);
        m.accentGlowBlur = pick(24, 24, 24, 40);
        m.accentGlowSpread = pick(2, 2, 2, 4);
        m.restShadowBlur = pick(10, 10, 10, 14);
        return m;
    }

private Q_SLOTS:
    // The rows sit on both sides of each limit: 95.9 and 96, 113.9 and 114, 134.9 and 135. A limit
    // belongs to the larger class, so exactly 96 is already small. When a limit moves, move both
    // rows of its pair.
    void posterMetrics_data() {
        // Widths are written as 80.0 and not 80 because an int streamed into a qreal column is a
        // type mismatch that QTest rejects at run time.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<PosterCardMetrics>("expected");
        QTest::newRow("80 tiny") << 80.0 << posterClass(CardMetrics::Tiny);
        QTest::newRow("95.9 tiny") << 95.9 << posterClass(CardMetrics::Tiny);
        QTest::newRow("96 small") << 96.0 << posterClass(CardMetrics::Small);
        QTest::newRow("113.9 small") << 113.9 << posterClass(CardMetrics::Small);
        QTest::newRow("114 compact") << 114.0 << posterClass(CardMetrics::Compact);
        QTest::newRow("134.9 compact") << 134.9 << posterClass(CardMetrics::Compact);
        QTest::newRow("135 regular") << 135.0 << posterClass(CardMetrics::Regular);
        QTest::newRow("188 regular") << 188.0 << posterClass(CardMetrics::Regular);
    }
    void posterMetrics() {
        QFETCH(qreal, width);
        QFETCH(PosterCardMetrics, expected);
        // Compares the structs whole through their operator==, so posterClass() has to fill in
        // each field that operator looks at, including sizeClass.
        QCOMPARE(CardMetrics::poster(width), expected);
    }

    // A width or height of -1 stands for "not given". Without a width the card is 160 wide;
    // without a height it is 1.5 times the width. The view's width is the poster plus the
    // numeral's room: 117 + 28 = 145, and 160 + 48 = 208 for the default.
    void top10_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("numeralWidth");
        QTest::addColumn<qreal>("fontSize");
        QTest::addColumn<qreal>("letterSpacing");
        QTest::addColumn<qreal>("drop");
        QTest::addColumn<qreal>("viewWidth");
        QTest::addColumn<qreal>("viewHeight");
        QTest::newRow("155 (shelf at 1000)") << 155.0 << -1.0 << 48.0 << 104.0 << -8.0 << 8.0 << 203.0 << 232.5;
        QTest::newRow("no size: 160") << -1.0 << -1.0 << 48.0 << 104.0 << -8.0 << 8.0 << 208.0 << 240.0;
        QTest::newRow("117") << 117.0 << -1.0 << 28.0 << 68.0 << -4.0 << 2.0 << 145.0 << 175.5;
        // The numeral grows in steps at 118 and 140, limits included in the larger step. Crossing
        // from 117 to 118 therefore widens the view by 9 (145 to 154) although the poster grows by
        // only 1.
        QTest::newRow("118") << 118.0 << -1.0 << 36.0 << 78.0 << -5.0 << 4.0 << 154.0 << 177.0;
        QTest::newRow("139.9") << 139.9 << -1.0 << 36.0 << 78.0 << -5.0 << 4.0 << 175.9 << 209.85;
        QTest::newRow("140") << 140.0 << -1.0 << 48.0 << 104.0 << -8.0 << 8.0 << 188.0 << 210.0;
        // A given height is used as it is: the view stays 200 high, where 1.5 * 170 would make it
        // 255.
        QTest::newRow("given height") << 170.0 << 200.0 << 48.0 << 104.0 << -8.0 << 8.0 << 218.0 << 200.0;
    }
    void top10() {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        const Top10CardMetrics m = CardMetrics::top10(width, height);
        // QTEST reads the expected value from the column named in its second argument. Doubles are
        // compared with a relative tolerance, so rounding in sums such as 139.9 + 36 does not fail
        // the row.
        QTEST(m.numeralWidth, "numeralWidth");
        QTEST(m.numeralFontSize, "fontSize");
        QTEST(m.numeralLetterSpacing, "letterSpacing");
        QTEST(m.numeralDrop, "drop");
        QTEST(m.viewWidth, "viewWidth");
        QTEST(m.viewHeight, "viewHeight");
    }

    // There are just two classes here, split at 225, with the limit itself in the regular one.
    // Both expected structs are written out in full because the test compares them whole.
    void continueCard_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<ContinueCardMetrics>("expected");
        ContinueCardMetrics regular;
        regular.compact = false;
        regular.outerRadius = 16;
        regular.imageRadius = 15;
        regular.glossHeight = 36;
        regular.playDiameter = 46;
        regular.playIconSize = 19;
        regular.cornerInset = 8;
        regular.badgeRadius = 6;
        regular.badgePaddingH = 6;
        regular.badgePaddingV = 2;
        regular.badgeFontSize = 8.5;
        regular.textInset = 10;
        regular.titleFontSize = 13;
        regular.subtitleFontSize = 11;
        regular.progressHeight = 4;
        regular.glowBlur = 28;
        regular.glowSpread = 2;
        regular.accentGlowBlur = 36;
        regular.restShadowBlur = 14;
        ContinueCardMetrics compact;
        compact.compact = true;
        compact.outerRadius = 12;
        compact.imageRadius = 11;
        compact.glossHeight = 26;
        compact.playDiameter = 36;
        compact.playIconSize = 16;
        compact.cornerInset = 6;
        compact.badgeRadius = 4;
        compact.badgePaddingH = 5;
        compact.badgePaddingV = 1.5;
        compact.badgeFontSize = 7.5;
        compact.textInset = 8;
        compact.titleFontSize = 11.5;
        compact.subtitleFontSize = 9.5;
        compact.progressHeight = 3;
        compact.glowBlur = 18;
        compact.glowSpread = 1;
        compact.accentGlowBlur = 24;
        compact.restShadowBlur = 10;
        QTest::newRow("190") << 190.0 << compact;
        QTest::newRow("224.9") << 224.9 << compact;
        QTest::newRow("225") << 225.0 << regular;
        QTest::newRow("270") << 270.0 << regular;
    }
    void continueCard() {
        QFETCH(qreal, width);
        QFETCH(ContinueCardMetrics, expected);
        QCOMPARE(CardMetrics::continueCard(width), expected);
    }

    // Two independent rules meet in this table. Card width steps up at 360, 480, 720, 1100 and
    // 1600, while compact ends at 500. The rows for 499 and 500 share the 138 card width, so they
    // show the compact flag changing on its own.
    void mediaShelf_data() {
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("cardWidth");
        QTest::addColumn<bool>("compact");
        QTest::newRow("320") << 320.0 << 112.0 << true;
        QTest::newRow("359") << 359.0 << 112.0 << true;
        QTest::newRow("360") << 360.0 << 124.0 << true;
        QTest::newRow("479") << 479.0 << 124.0 << true;
        QTest::newRow("480") << 480.0 << 138.0 << true;
        QTest::newRow("499") << 499.0 << 138.0 << true;
        QTest::newRow("500") << 500.0 << 138.0 << false;
        QTest::newRow("719") << 719.0 << 138.0 << false;
        QTest::newRow("720") << 720.0 << 155.0 << false;
        QTest::newRow("1099") << 1099.0 << 155.0 << false;
        QTest::newRow("1100") << 1100.0 << 170.0 << false;
        QTest::newRow("1599") << 1599.0 << 170.0 << false;
        QTest::newRow("1600") << 1600.0 << 188.0 << false;
        QTest::newRow("1920") << 1920.0 << 188.0 << false;
    }
    void mediaShelf() {
        QFETCH(qreal, window);
        QFETCH(qreal, cardWidth);
        QFETCH(bool, compact);
        const ShelfMetrics m = ShelfLayout::mediaShelf(window);
        QCOMPARE(m.cardWidth, cardWidth);
        // Posters are 2:3, so the other sizes follow from the card width. For a 720 window, a 155
        // card is 232.5 high, its row is 252.5 high with the extra 20, and one arrow step is 2.5
        // cards, or 387.5.
        QCOMPARE(m.cardHeight, 1.5 * cardWidth);
        QCOMPARE(m.itemWidth, cardWidth);
        QCOMPARE(m.compact, compact);
        // Paddings, gap and heading size depend on compact alone and not on the card width, so
        // they change at 500 and at none of the card width steps.
        QCOMPARE(m.sidePadding, compact ? 16.0 : 24.0);
        QCOMPARE(m.gap, compact ? 12.0 : 16.0);
        QCOMPARE(m.headingPadding, compact ? 6.0 : 10.0);
        QCOMPARE(m.headingFontSize, compact ? 18.0 : 20.0);
        QCOMPARE(m.headingIconSize, 0.0);
        QCOMPARE(m.rowPadding, 8.0);
        QCOMPARE(m.rowHeight, 1.5 * cardWidth + 20);
        QCOMPARE(m.trailingGap, 0.0);
        QCOMPARE(m.arrowStep, 2.5 * cardWidth);
        // Ranked: each card also takes its numeral's room; the arrows still step by posters.
        const ShelfMetrics ranked = ShelfLayout::mediaShelf(window, true);
        // This only checks that the shelf and the card agree, since the expected value itself
        // comes from top10(). A wrong numeral width would pass here; the fixed figures in
        // top10_data() and rankedShelfAt1000() catch it.
        QCOMPARE(ranked.itemWidth, CardMetrics::top10(cardWidth, 1.5 * cardWidth).viewWidth);
        QCOMPARE(ranked.arrowStep, m.arrowStep);
    }

    // Pins the ranked shelf to plain numbers: a 1000 window gives 155 cards, and the 48 numeral
    // makes each item 155 + 48 = 203 wide. The height stays that of the poster.
    void rankedShelfAt1000() {
        const ShelfMetrics m = ShelfLayout::mediaShelf(1000, true);
        QCOMPARE(m.cardWidth, 155.0);
        QCOMPARE(m.itemWidth, 203.0);
        QCOMPARE(m.cardHeight, 232.5);
    }

    // Uses the same limits as the media shelf up to 1100 and the same end of compact at 500, but
    // there is no further step at 1600: the card stays 270 wide at 1920.
    void continueShelf_data() {
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("cardWidth");
        QTest::addColumn<bool>("compact");
        QTest::newRow("359") << 359.0 << 190.0 << true;
        QTest::newRow("360") << 360.0 << 210.0 << true;
        QTest::newRow("479") << 479.0 << 210.0 << true;
        QTest::newRow("480") << 480.0 << 230.0 << true;
        QTest::newRow("499") << 499.0 << 230.0 << true;
        QTest::newRow("500") << 500.0 << 230.0 << false;
        QTest::newRow("719") << 719.0 << 230.0 << false;
        QTest::newRow("720") << 720.0 << 250.0 << false;
        QTest::newRow("1099") << 1099.0 << 250.0 << false;
        QTest::newRow("1100") << 1100.0 << 270.0 << false;
        QTest::newRow("1920") << 1920.0 << 270.0 << false;
    }
    void continueShelf() {
        QFETCH(qreal, window);
        QFETCH(qreal, cardWidth);
        QFETCH(bool, compact);
        const ShelfMetrics m = ShelfLayout::continueShelf(window);
        QCOMPARE(m.cardWidth, cardWidth);
        // These cards are 16:9 (0.5625 = 9 / 16), so a 250 card is 140.625 high and its row
        // 160.625.
        QCOMPARE(m.cardHeight, 0.5625 * cardWidth);
        QCOMPARE(m.compact, compact);
        QCOMPARE(m.sidePadding, compact ? 16.0 : 24.0);
        QCOMPARE(m.gap, compact ? 12.0 : 16.0);
        QCOMPARE(m.headingPadding, compact ? 8.0 : 12.0);
        QCOMPARE(m.headingFontSize, compact ? 18.0 : 21.0);
        QCOMPARE(m.headingIconSize, compact ? 20.0 : 22.0);
        QCOMPARE(m.rowHeight, 0.5625 * cardWidth + 20);
        // Unlike the media shelf, which expects 0 here, this one has a trailing gap of 12 at all
        // tested widths. Its arrows also step by 2 cards and not 2.5.
        QCOMPARE(m.trailingGap, 12.0);
        QCOMPARE(m.arrowStep, 2 * cardWidth);
    }

    void continueShelfAt1200() {
        const ShelfMetrics m = ShelfLayout::continueShelf(1200);
        QCOMPARE(m.cardWidth, 270.0);
        QCOMPARE(m.cardHeight, 151.875);
        QCOMPARE(m.arrowStep, 540.0);
    }

    // The two season texts follow different rules. The badge needs a series or anime with more
    // than one season. The info line shows that count too, and otherwise falls back to the
    // record's own label. Both switch from the short form to a longer one at 135 wide, the width
    // where the poster becomes regular.
    void badgeAndSeasonTexts_data() {
        QTest::addColumn<MediaItem>("item");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("typeBadge");
        QTest::addColumn<QString>("seasonsBadge");
        QTest::addColumn<QString>("seasonInfo");
        QTest::newRow("4-season series, 130 wide") << title("series", 4) << 130.0 << "SERIES" << "4T" << "4T";
        QTest::newRow("4-season series, 140 wide") << title("series", 4) << 140.0 << "SERIES" << "4 TEMPORADAS" << "4 Temp";
        QTest::newRow("4-season series, 134.9 wide") << title("series", 4) << 134.9 << "SERIES" << "4T" << "4T";
        QTest::newRow("4-season series, 135 wide") << title("series", 4) << 135.0 << "SERIES" << "4 TEMPORADAS" << "4 Temp";
        // The count wins over the label: the record says T2, yet the info line reads "2 Temp".
        QTest::newRow("2-season anime") << title("anime", 2, QStringLiteral("T2")) << 170.0 << "ANIME" << "2 TEMPORADAS" << "2 Temp";
        QTest::newRow("one-season series with its label") << title("series", 1, QStringLiteral("T1")) << 170.0 << "SERIES" << "" << "T1";
        QTest::newRow("one-season series without label") << title("series", 1) << 170.0 << "SERIES" << "" << "";
        // A movie's season count is ignored, even at 3. Its label is not, as the next row shows.
        QTest::newRow("movie with seasons count") << title("movie", 3) << 170.0 << "MOVIE" << "" << "";
        QTest::newRow("movie with a label") << title("movie", 1, QStringLiteral("Parte 2")) << 120.0 << "MOVIE" << "" << "Parte 2";
        // The label is present but empty, and must give the same empty text as a record without
        // one.
        QTest::newRow("empty label") << title("anime", 1, QString()) << 170.0 << "ANIME" << "" << "";
    }
    void badgeAndSeasonTexts() {
        QFETCH(MediaItem, item);
        QFETCH(qreal, width);
        QTEST(CardMetrics::typeBadgeText(item.type), "typeBadge");
        QTEST(CardMetrics::seasonsBadgeText(item, width), "seasonsBadge");
        QTEST(CardMetrics::seasonInfoText(item, width), "seasonInfo");
    }

    // Time is cut down to whole minutes, not rounded: 59,999 ms is still less than a minute, and
    // 125 min 59 s reads as 2h 5m. Hours appear from 60 minutes on, with the minutes kept even
    // when they are 0.
    void formatRemaining_data() {
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "Resta menos de 1 min";
        QTest::newRow("59 s") << qint64(59 * 1000) << "Resta menos de 1 min";
        QTest::newRow("59.999 s") << qint64(59999) << "Resta menos de 1 min";
        QTest::newRow("1 min") << kMinute << "Restan 1 min";
        QTest::newRow("45 min") << 45 * kMinute << "Restan 45 min";
        // Arithmetic binds tighter than <<, so the whole difference is streamed as one value:
        // 3,599,000 ms, which is 59 full minutes.
        QTest::newRow("59 min 59 s") << 60 * kMinute - 1000 << "Restan 59 min";
        QTest::newRow("60 min") << 60 * kMinute << "Restan 1h 0m";
        QTest::newRow("125 min") << 125 * kMinute << "Restan 2h 5m";
        QTest::newRow("125 min 59 s") << 125 * kMinute + 59000 << "Restan 2h 5m";
        QTest::newRow("negative") << qint64(-5000) << "Resta menos de 1 min";
    }
    void formatRemaining() {
        QFETCH(qint64, remaining);
        QTEST(CardMetrics::formatRemaining(remaining), "text");
    }

    // A non-empty episode title is shown as it is. Without one the subtitle is the time left,
    // duration minus position: 75 - 30 gives 45 minutes.
    void continueTexts_data() {
        QTest::addColumn<WatchHistoryItem>("entry");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("episode") << entry(10 * kMinute, 45 * kMinute, QStringLiteral("T1 · E3 · El puerto")) << "T1 · E3 · El puerto";
        QTest::newRow("movie: time left") << entry(30 * kMinute, 75 * kMinute) << "Restan 45 min";
        QTest::newRow("empty episode: time left") << entry(0, 125 * kMinute, QString()) << "Restan 2h 5m";
        QTest::newRow("no duration") << entry(0, 0) << "Resta menos de 1 min";
        // Here the difference is negative, 60 - 90 = -30 minutes, and must end in the same text as
        // no time left. The negative row of formatRemaining_data() covers the same case one level
        // down.
        QTest::newRow("position past the end") << entry(90 * kMinute, 60 * kMinute) << "Resta menos de 1 min";
    }
    void continueTexts() {
        // The fetched variable hides the entry() helper inside this slot, so the helper can't be
        // called from here.
        QFETCH(WatchHistoryItem, entry);
        QTEST(CardMetrics::continueSubtitle(entry), "subtitle");
    }

    // The banner comes first, then the poster image, then an empty text. The steps build on one
    // record, so their order matters: the poster must be set before the empty banner, or falling
    // back to it would prove nothing.
    void continuePicture() {
        WatchHistoryItem e;
        QCOMPARE(CardMetrics::continuePicture(e), QString());
        e.imageUrl = QStringLiteral("http://x/poster.jpg");
        QCOMPARE(CardMetrics::continuePicture(e), QStringLiteral("http://x/poster.jpg"));
        e.bannerUrl = QString();
        QCOMPARE(CardMetrics::continuePicture(e), QStringLiteral("http://x/poster.jpg"));  // an empty banner is none
        e.bannerUrl = QStringLiteral("http://x/banner.jpg");
        QCOMPARE(CardMetrics::continuePicture(e), QStringLiteral("http://x/banner.jpg"));
    }

    // The scale is available / natural, held between 0 and 1: content shrinks to fit (100 / 200 =
    // 0.5) but is not enlarged. The last two rows are the edges: a natural size of 0 gives 1
    // instead of a division by zero, and negative room gives 0 instead of a negative scale.
    void fitScale_data() {
        QTest::addColumn<qreal>("natural");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("fits") << 80.0 << 100.0 << 1.0;
        QTest::newRow("exactly") << 100.0 << 100.0 << 1.0;
        QTest::newRow("too wide") << 200.0 << 100.0 << 0.5;
        QTest::newRow("nothing to show") << 0.0 << 100.0 << 1.0;
        QTest::newRow("no room") << 50.0 << -4.0 << 0.0;
    }
    void fitScale() {
        QFETCH(qreal, natural);
        QFETCH(qreal, available);
        QTEST(CardMetrics::fitScale(natural, available), "scale");
    }

    // Which wheel events move the row, and how far (positive: towards later cards). nan: the
    // event is the page's.
    void wheelRule_data() {
        QTest::addColumn<QPointF>("angle");
        QTest::addColumn<QPointF>("pixels");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<qreal>("delta");
        // A qreal column can't hold an empty optional, so NaN marks the rows where the row of
        // cards must leave the event alone.
        const qreal page = qQNaN();
        QTest::newRow("wheel down") << QPointF(0, -120) << QPointF() << false << page;
        QTest::newRow("wheel up") << QPointF(0, 120) << QPointF() << false << page;
        // One notch is 120 angle units and moves the row 72. The sign flips, because a negative
        // angle means towards later cards: -120 gives +72, and the half notch of -60 below gives
        // +36.
        QTest::newRow("tilt right") << QPointF(-120, 0) << QPointF() << false << 72.0;
        QTest::newRow("tilt left") << QPointF(120, 0) << QPointF() << false << -72.0;
        // With Shift held, a vertical turn counts as a horizontal one, at the same 72 per notch. A
        // real tilt keeps working under Shift, as the "shift + tilt" row checks.
        QTest::newRow("shift + wheel down") << QPointF(0, -120) << QPointF() << true << 72.0;
        QTest::newRow("shift + wheel up, two notches") << QPointF(0, 240) << QPointF() << true << -144.0;
        QTest::newRow("shift + tilt") << QPointF(-120, 0) << QPointF() << true << 72.0;
        QTest::newRow("half notch") << QPointF(-60, 0) << QPointF() << false << 36.0;
        // Pixel deltas are used one for one when there are any: -30 gives 30, where the angle of
        // -100 would have given 60.
        QTest::newRow("trackpad swipe, pixels win") << QPointF(-100, 10) << QPointF(-30, 3) << false << 30.0;
        QTest::newRow("trackpad mostly vertical") << QPointF(-10, -100) << QPointF(-3, -30) << false << page;
        // Without Shift the horizontal part must be strictly larger than the vertical one, so
        // equal parts leave the event to the page.
        QTest::newRow("diagonal tie goes to the page") << QPointF(-120, -120) << QPointF() << false << page;
    }
    void wheelRule() {
        QFETCH(QPointF, angle);
        QFETCH(QPointF, pixels);
        QFETCH(bool, shift);
        QFETCH(qreal, delta);
        const auto got = ShelfScroller::wheelOffsetDelta(angle, pixels, shift ? Qt::ShiftModifier : Qt::NoModifier);
        // NaN does not compare equal to itself, so the marker needs qIsNaN(). For the other rows,
        // value_or(qQNaN()) turns a missing result into a failed comparison instead of reading an
        // empty optional.
        if (qIsNaN(delta))
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(qQNaN()), delta);
    }

    // max is the largest scroll offset, not the content's width. An arrow shows only when more
    // than 10 remains on its side, so exactly 10 hides it and 10.5 shows it. In the last row 8 is
    // left to scroll, too little for either arrow.
    void offsetRules_data() {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("max");
        QTest::addColumn<qreal>("clamped");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::newRow("start") << 0.0 << 1000.0 << 0.0 << false << true;
        QTest::newRow("10 in: still no left arrow") << 10.0 << 1000.0 << 10.0 << false << true;
        QTest::newRow("10.5 in") << 10.5 << 1000.0 << 10.5 << true << true;
        QTest::newRow("10.5 from the end") << 989.5 << 1000.0 << 989.5 << true << true;
        QTest::newRow("10 from the end: no right arrow") << 990.0 << 1000.0 << 990.0 << true << false;
        QTest::newRow("end") << 1000.0 << 1000.0 << 1000.0 << true << false;
        QTest::newRow("past the end") << 1200.0 << 1000.0 << 1000.0 << true << false;
        QTest::newRow("before the start") << -40.0 << 1000.0 << 0.0 << false << true;
        QTest::newRow("everything fits") << 0.0 << 0.0 << 0.0 << false << false;
        QTest::newRow("nearly fits") << 0.0 << 8.0 << 0.0 << false << false;
    }
    void offsetRules() {
        QFETCH(qreal, offset);
        QFETCH(qreal, max);
        QTEST(ShelfScroller::clampOffset(offset, max), "clamped");
        // The arrows are asked about the raw offset, not the clamped one, so they must also give
        // sensible answers outside the range, such as 1200 of 1000 or -40.
        QTEST(ShelfScroller::leftAvailable(offset), "left");
        QTEST(ShelfScroller::rightAvailable(offset, max), "right");
    }

    void revealOffset_data() {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("itemX");
        QTest::addColumn<qreal>("expected");
        // A 1000-wide view over 3000 of content, 170-wide items, 24 of margin.
        QTest::newRow("already in view") << 0.0 << 400.0 << 0.0;
        // The view scrolls just far enough for the item and its margin: 900 + 170 + 24 - 1000 =
        // 94.
        QTest::newRow("past the right edge") << 0.0 << 900.0 << 94.0;
        // On the left the item's start less the margin becomes the offset: 400 - 24 = 376.
        QTest::newRow("before the left edge") << 500.0 << 400.0 << 376.0;
        QTest::newRow("first item") << 300.0 << 24.0 << 0.0;
        // The last item lands exactly on the limit: 2806 + 170 + 24 - 1000 = 2000.
        QTest::newRow("last item") << 0.0 << 2806.0 << 2000.0;
    }
    void revealOffset() {
        QFETCH(qreal, offset);
        QFETCH(qreal, itemX);
        // The fixed arguments are the view width 1000, item width 170, margin 24 and the largest
        // offset 2000, which is the 3000 of content less the view.
        QTEST(ShelfScroller::revealOffset(offset, 1000, itemX, 170, 24, 2000), "expected");
    }

    // The grid's vertical counterpart: a 600-high view whose content starts at -80 (a header
    // above the first row) and can scroll to 1400; 263-high cells.
    void gridReveal_data() {
        QTest::addColumn<qreal>("contentY");
        QTest::addColumn<qreal>("itemY");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("in view") << 0.0 << 100.0 << 0.0;
        // Same arithmetic as for the row, with the cell's height: 500 + 263 + 24 - 600 = 187.
        QTest::newRow("below the bottom edge") << 0.0 << 500.0 << 187.0;
        QTest::newRow("above the top edge") << 700.0 << 600.0 << 576.0;
        // The margin would ask for -80 - 24 = -104, which is held at the content's start. The
        // lower limit is therefore -80 and not 0; stopping at 0 would leave the header out of
        // reach.
        QTest::newRow("the header, up to the content's start") << 300.0 << -80.0 << -80.0;
        // Here the upper limit applies: 1750 + 263 + 24 - 600 = 1437, held at 1400.
        QTest::newRow("the last row, not past the end") << 0.0 << 1750.0 << 1400.0;
    }
    void gridReveal() {
        QFETCH(qreal, contentY);
        QFETCH(qreal, itemY);
        QTEST(GridRevealer::revealedContentY(contentY, 600, itemY, 263, 24, -80, 1400), "expected");
    }
};

// The .moc include has to stay after the class: a Q_OBJECT class defined in a .cpp needs its
// generated code compiled in the same file, where the class definition is already visible.
KAVRO_TEST_MAIN(BrowsingViewsTest)
#include "tst_browsing_views.moc"
