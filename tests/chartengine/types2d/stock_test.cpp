// Stock charts through the pipeline's dispatch: the recorded bars, ticks,
// wicks and bodies against the positions the laid-out axes give, the label
// boxes of the stock callback and the price check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "chart_fixture.h"
#include "vz_pipeline.h"
#include "vz_types2d.h"
#include "core/vz_codes.h"

namespace {

using acctest::HostSheet;

// Builds one-series sheets of prices, lays out a stock chart and redraws it through procedures
// that store lines and rectangles, so the tests can compare coordinates. MakeStock comes first,
// then changes to graph->stock or the scales, then Draw; Y is read after Draw, from the axis and
// frame the graph then holds. The recorders reach the fixture's list through gDrawn, which is set
// only while Draw runs. The later tests hand the label, value and price-check functions their
// input directly. The constant here is the id under which bars, ticks and bodies are recorded.
constexpr INT16 kStock = 350;
using vzcodes::kNoDetect;
// The order must match the array v in Prices, because tests use these values as column offsets
// within a period. With four items a period, the close of period 1 is column 1 * 4 + 3 = 7.
enum : INT16 { kHigh, kLow, kOpen, kClose };

struct Price {
    REAL high, low, open, close;
};

// One series, four items a period side by side (format variant 3), or
// high and low only (variant 1).
HostSheet Prices(const std::vector<Price> &prices, bool withOpenClose = true) {
    const INT16 items = withOpenClose ? 4 : 2;
    HostSheet s = HostSheet::Grid(1, static_cast<INT16>(prices.size() * items));
    for (size_t g = 0; g < prices.size(); ++g) {
        const REAL v[4] = {prices[g].high, prices[g].low, prices[g].open, prices[g].close};
        // Period g starts at column g * items: with four items the open of period 1 lands in
        // column 6, with two items its low lands in column 3 and the open and close never reach
        // the sheet.
        for (INT16 k = 0; k < items; ++k) s.values[0][g * items + k] = v[k];
    }
    return s;
}

// What reached the drawing procedures, with the area a rectangle was
// filled with.
struct Drawn {
    int slot;                    // 0 line, 1 rectangle
    INT16 id, series, group;
    // The y values grow upwards, so the top y1 of a rectangle is the larger number and y1 - y2 is
    // its height.
    INT32 x1, y1, x2, y2;        // a rectangle as left, top, right, bottom
    INT16 pattern = 0, kind = 0; // the rectangle's area
    bool hasArea = false;
};

// The recorders capture nothing and cannot see the fixture, so they find its list here. It is null
// outside Draw.
std::vector<Drawn> *gDrawn = nullptr;

class StockCharts : public charttest::ChartTest {
protected:
    std::vector<Drawn> drawn;
    INT16 drawerStatus = 0;

    // One flag picks both the sheet's shape and the format variant, so the two cannot disagree.
    // Nothing is recorded yet, which leaves room to change sizes or scales before Draw.
    void MakeStock(const char *type, const std::vector<Price> &prices, bool withOpenClose = true) {
        Make(type, 0, Prices(prices, withOpenClose));
        Layout(withOpenClose ? 3 : 1, 0, 0, 0, 0);
    }

    // Draws through the dispatch into recorders after the dry run.
    INT16 Draw() {
        drawn.clear();
        gDrawn = &drawn;
        // Only the line and rectangle entries of this copy are replaced; other shapes still go to
        // the environment's own procedures and leave no record.
        DrawProcs procs = env->drawProcs;
        procs.drawLine = [](DrawEnvironment *, LineInst *, INT16 x1, INT16 y1, INT16 x2, INT16 y2, INT16 id, INT16 s,
                            INT16 g, void *, INT16) -> INT16 {
            gDrawn->push_back({0, id, s, g, x1, y1, x2, y2});
            return 0;
        };
        procs.drawRect = [](DrawEnvironment *, AreaInst *area, LineInst *, INT16 l, INT16 t, INT16 r, INT16 bt,
                            INT16 id, INT16 s, INT16 g, void *, INT16) -> INT16 {
            Drawn d{1, id, s, g, l, t, r, bt};
            // Pattern and kind are copied out at the time of the call, so a later change to the
            // area cannot alter the record. Without an area hasArea stays false and the two zeros
            // mean nothing.
            if (area) d.pattern = area->color.nPattern, d.kind = area->color.nKind, d.hasArea = true;
            gDrawn->push_back(d);
            return 0;
        };
        const INT16 status = DryRunThenRedraw(procs, &drawerStatus);
        gDrawn = nullptr;
        return status;
    }
    // Keeps the drawing order, which the tests rely on when they index the result, such as 3 * g
    // for the bar of period g.
    std::vector<Drawn> Of(int slot, INT16 id) const {
        std::vector<Drawn> out;
        for (const Drawn &d : drawn)
            if (d.slot == slot && d.id == id) out.push_back(d);
        return out;
    }
    // Where the laid-out value axis puts a price.
    INT32 Y(REAL v) const {
        const NumAxis &a = graph->LObj.axes[kAxisY1];
        const Box16 f = graph->LObj.rcFrame;
        // Interpolates between the frame's bottom and top: on an axis from 0 to 50 in a frame from
        // 0 to 10000, 40 lies at 8000. The cast drops the fraction, hence the tolerance of 1 in
        // the comparisons. On a logarithmic axis the caller passes the exponent.
        return f.bottom + static_cast<INT32>((v - a.fDrawStart) / (a.fDrawEnd - a.fDrawStart) * (f.top - f.bottom));
    }
    // Thickness comes before length: Stock(5, 10, 200) asks for ticks 10 thick and 200 long. It
    // writes to the current graph, so it must follow MakeStock.
    void Stock(INT16 barWidth, INT16 thickness, INT16 length) {
        graph->stock.nBarWidth = barWidth;
        graph->stock.nTickThickness = thickness;
        graph->stock.nTickLength = length;
    }
};

// All eight prices differ, so one read from the wrong column or period shows up as a wrong height.
const std::vector<Price> kRiseFall = {{40, 10, 20, 30}, {45, 15, 35, 25}};  // rising, then falling

TEST(StockHalf, RoundsHalvesAwayFromZero) {
    const struct {
        // Plain integer division would turn 5 into 2 and -5 into -2. The largest INT16 must give
        // 16384, which adding one in 16 bits before halving would spoil.
        INT32 width, half;
    } cases[] = {{5, 3}, {4, 2}, {1, 1}, {0, 0}, {-1, -1}, {-4, -2}, {-5, -3}, {32767, 16384}};
    for (const auto &c : cases) EXPECT_EQ(vztypes2d::StockHalf(c.width), c.half) << c.width;
}

TEST_F(StockCharts, BarAndTicksOfFiveUnitsSpanThreeLeftAndTwoRight) {
    MakeStock("OHLClose", kRiseFall);
    // The odd width makes the two sides unequal: 3 to the left and 5 - 3 = 2 to the right. The
    // thickness of 10 puts 5 on each side of the price.
    Stock(5, 10, 200);
    ASSERT_EQ(Draw(), 1);
    ASSERT_EQ(drawerStatus, 0);
    const std::vector<Drawn> rects = Of(1, kStock);
    ASSERT_EQ(rects.size(), 6u);  // bar, open tick, close tick per period
    for (INT16 g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        const Price &p = kRiseFall[g];
        const Drawn &bar = rects[3 * g], &open = rects[3 * g + 1], &close = rects[3 * g + 2];
        EXPECT_EQ(bar.group, g);
        EXPECT_EQ(bar.x2 - bar.x1, 5);
        EXPECT_NEAR(bar.y1, Y(p.high), 1);
        EXPECT_NEAR(bar.y2, Y(p.low), 1);
        // The open tick ends at the bar's left edge, the close tick starts
        // at its right; both are 10 thick about their price.
        EXPECT_EQ(open.x2, bar.x1);
        EXPECT_EQ(open.x1, bar.x1 - 200);
        EXPECT_EQ(open.y1 - open.y2, 10);
        EXPECT_NEAR(open.y1, Y(p.open) + 5, 1);
        EXPECT_EQ(close.x1, bar.x2);
        EXPECT_EQ(close.x2, bar.x2 + 200);
        EXPECT_NEAR(close.y1, Y(p.close) + 5, 1);
    }
    // A candle's body of the same width is one unit wider on the right:
    // x - 3 .. x + 3 against the bar's x - 3 .. x + 2.
    const std::vector<Drawn> bars = rects;
    // The bars are copies, so they outlive the first graph and the clearing of the list by the
    // next Draw.
    Renew();
    MakeStock("VJapaneseStock", kRiseFall);
    Stock(5, 10, 200);
    ASSERT_EQ(Draw(), 1);
    const std::vector<Drawn> bodies = Of(1, kStock);
    ASSERT_EQ(bodies.size(), 2u);
    for (INT16 g = 0; g < 2; ++g) {
        EXPECT_EQ(bodies[g].x1, bars[3 * g].x1) << g;
        EXPECT_EQ(bodies[g].x2, bars[3 * g].x2 + 1) << g;
    }
}

TEST_F(StockCharts, RisingCandleIsHollowAndFallingOneFilled) {
    MakeStock("VJapaneseStock", kRiseFall);
    ASSERT_EQ(Draw(), 1);
    ASSERT_EQ(drawerStatus, 0);
    const std::vector<Drawn> bodies = Of(1, kStock);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(bodies[0].hasArea);
    EXPECT_EQ(bodies[0].pattern, 9999);
    EXPECT_EQ(bodies[0].kind, 0);
    // Both candles belong to one series and the falling one is drawn second, so a hollow pattern
    // left behind by the rising one would show here.
    EXPECT_NE(bodies[1].pattern, 9999);
    // Bodies span open and close; wicks (not detected) reach high and low,
    // the lower one stopping 25 above the body.
    for (INT16 g = 0; g < 2; ++g) {
        const Price &p = kRiseFall[g];
        EXPECT_NEAR(bodies[g].y1, Y(std::max(p.open, p.close)), 1) << g;
        EXPECT_NEAR(bodies[g].y2, Y(std::min(p.open, p.close)), 1) << g;
    }
    const std::vector<Drawn> wicks = Of(0, kNoDetect);
    // Two wicks a candle, the upper before the lower.
    ASSERT_EQ(wicks.size(), 4u);
    EXPECT_NEAR(wicks[0].y1, Y(kRiseFall[0].high), 1);
    EXPECT_EQ(wicks[0].y2, bodies[0].y1);
    EXPECT_NEAR(wicks[1].y1, Y(kRiseFall[0].low), 1);
    // As y grows upwards, adding 25 ends the lower wick past the body's bottom edge, while the
    // upper wick stops exactly on the top edge.
    EXPECT_EQ(wicks[1].y2, bodies[0].y2 + 25);
    // The body reaches equally far to both sides of the wick, so the sum of its edges is even and
    // the halving is exact, for negative coordinates too.
    EXPECT_EQ(wicks[0].x1, (bodies[0].x1 + bodies[0].x2) / 2);
    // The series' own area is left as it was.
    AreaInst *area = GetQDRColor(graph, 0, 0);
    ASSERT_NE(area, nullptr);
    EXPECT_NE(area->color.nPattern, 9999);
}

TEST_F(StockCharts, OpenEqualToCloseDrawsOneFlatLine) {
    MakeStock("VJapaneseStock", {{40, 10, 25, 25}});
    ASSERT_EQ(Draw(), 1);
    EXPECT_TRUE(Of(1, kStock).empty());
    const std::vector<Drawn> lines = Of(0, kStock);
    ASSERT_EQ(lines.size(), 1u);
    // The line keeps the id of a body but carries -3 in place of both series and group, so a
    // lookup by series 0 and group 0 would miss it.
    EXPECT_EQ(lines[0].series, -3);
    EXPECT_EQ(lines[0].group, -3);
    EXPECT_EQ(lines[0].y1, lines[0].y2);
    EXPECT_NEAR(lines[0].y1, Y(25), 1);
    EXPECT_EQ(lines[0].x2 - lines[0].x1, 2 * vztypes2d::StockHalf(graph->stock.nBarWidth));
}

TEST_F(StockCharts, ShowCloseOffDropsOnlyTheCloseTickOfHighLowBars) {
    for (const char *type : {"OHLClose", "VJapaneseStock"}) {
        SCOPED_TRACE(type);
        Renew();
        MakeStock(type, kRiseFall);
        // Set afresh on each pass, because the setting belongs to the graph just made.
        graph->stock.bShowClose = 0;
        ASSERT_EQ(Draw(), 1);
        const std::vector<Drawn> rects = Of(1, kStock);
        if (type[0] == 'O') {
            ASSERT_EQ(rects.size(), 4u);  // bar and open tick
            EXPECT_EQ(rects[1].x2, rects[0].x1);
        } else {
            EXPECT_EQ(rects.size(), 2u);  // the candles still use the close
        }
    }
}

TEST_F(StockCharts, MissingAndNonFinitePricesDrawOnlyWhatTheyCan) {
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
    // Period 0: close refused; 1: open NaN; 2: high missing; 3: whole.
    HostSheet s = Prices({{40, 10, 20, 30}, {40, 10, nan, 30}, {40, 10, 20, 30}, {40, 10, 20, 30}});
    // The pairs are row and column: column 3 is the close of period 0, and column 8 = 2 * 4 + 0 is
    // the high of period 2.
    s.refused = {{0, 3}, {0, 8}};
    for (const char *type : {"OHLClose", "VJapaneseStock"}) {
        SCOPED_TRACE(type);
        Renew();
        Make(type, 0, s);
        Layout(3, 0, 0, 0, 0);
        ASSERT_EQ(Draw(), 1);
        EXPECT_EQ(drawerStatus, 0);
        std::vector<INT16> groups;
        for (const Drawn &d : Of(1, kStock)) groups.push_back(d.group);
        // Bars lose only the tick whose price is missing, but without its high period 2 loses its
        // ticks as well. A candle needs both open and close, so only the whole period is left.
        if (type[0] == 'O')
            EXPECT_EQ(groups, (std::vector<INT16>{0, 0, 1, 1, 3, 3, 3}));  // the open tick of 0, the close of 1
        else
            EXPECT_EQ(groups, (std::vector<INT16>{3}));
    }
}

TEST_F(StockCharts, LogarithmicAxisPlacesTheLogarithms) {
    MakeStock("OHLClose", {{1000, 10, 100, 100}});
    // With the flag set before Draw, the axis runs in exponents: 1000, 100 and 10 lie at 3, 2 and
    // 1.
    graph->DLObj.scales[1].bLog = 1;
    ASSERT_EQ(Draw(), 1);
    const std::vector<Drawn> rects = Of(1, kStock);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_NEAR(rects[0].y1, Y(3), 1);
    EXPECT_NEAR(rects[0].y2, Y(1), 1);
    // The rectangle's top is half a thickness above the price, so that half is taken off again.
    EXPECT_NEAR(rects[1].y1 - graph->stock.nTickThickness / 2, Y(2), 1);
}

TEST_F(StockCharts, LabelBoxFollowsTheLabelledItem) {
    MakeStock("OHLClose", {{40, 10, 20, 30}});
    Stock(5, 10, 200);
    ASSERT_EQ(Draw(), 1);
    const Drawn bar = Of(1, kStock)[0];
    acctest::Bound b(graph);
    // The callback gets its layout in this struct, filled by hand. Its frame, axis and three sizes
    // must repeat those of the drawn chart, or the boxes would not meet the recorded bar.
    AxisSpace space{};
    space.plotBox = graph->LObj.rcFrame;
    space.pValueAxis = &graph->LObj.axes[kAxisY1];
    space.pValueSettings = &graph->DLObj.scales[1];
    space.nValueLength = static_cast<INT16>(space.plotBox.top - space.plotBox.bottom);
    SetOrdSpacing(graph, &space.ord, 1, 1, static_cast<INT16>(space.plotBox.right - space.plotBox.left), 0);
    space.nBarWidth = 5, space.nTickThickness = 10, space.nTickLength = 200;
    const struct {
        INT16 item;
        INT32 left, top, right, bottom;
    } cases[] = {
        {kHigh, bar.x1, Y(40), bar.x2, Y(10)},
        {kLow, bar.x1, Y(40), bar.x2, Y(10)},
        {kOpen, bar.x1 - 200, Y(20) + 5, bar.x1, Y(20) - 5},
        {kClose, bar.x2, Y(30) + 5, bar.x2 + 200, Y(30) - 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        space.nLabelledItem = c.item;
        AccSetCurNode(b.get(), 0, 0);
        Box16 box{};
        char text[256] = {};
        ASSERT_EQ(STOC_GetDTXTPos(b.get(), &space, 0, 0, 0, &box, text, 0, 0), 1);
        EXPECT_EQ(box.left, c.left);
        EXPECT_NEAR(box.top, c.top, 1);
        EXPECT_EQ(box.right, c.right);
        EXPECT_NEAR(box.bottom, c.bottom, 1);
        char expected[256] = {};
        // Formatting with the scale's own format keeps the test independent of how numbers look.
        // The item serves as column because there is only one period.
        StdFormat(sheet.values[0][c.item], graph->DLObj.scales[1].nFormat, expected);
        EXPECT_STREQ(text, expected);
    }
}

TEST_F(StockCharts, ValueCallbackPutsGroupZeroAtOne) {
    MakeStock("OHLClose", kRiseFall);
    acctest::Bound b(graph);
    AxisSpace space{};
    // x is the group plus one, and y comes from column group * 4 + followed: group 1 with the open
    // reads column 6, which is 35.
    const struct {
        INT16 followed, group;
        REAL x, y;
    } cases[] = {{kClose, 0, 1, 30}, {kHigh, 1, 2, 45}, {kOpen, 1, 2, 35}};
    for (const auto &c : cases) {
        space.nFollowedItem = c.followed;
        REAL x = -1, y = -1;
        EXPECT_EQ(GANTT_GetQDRValue(b.get(), &space, 0, c.group, &x, &y), 1);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(STOC_GetQDRValue(b.get(), &space, 0, c.group, &x, &y), 1);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(StockCharts, CheckStockMktDataNamesTheFirstFault) {
    // Code 1 is a low above its high, 2 an open outside that range and 3 a close outside it,
    // tested in that order. The range includes its ends, as the second valid period shows with its
    // open on the low and its close on the high.
    const struct {
        const char *name;
        std::vector<Price> prices;
        bool withOpenClose;
        INT16 code;
    } cases[] = {
        {"valid", {{40, 10, 20, 30}, {40, 10, 10, 40}}, true, 0},
        {"low above high", {{40, 10, 20, 30}, {10, 40, 20, 30}}, true, 1},
        {"open below low", {{40, 10, 5, 30}}, true, 2},
        {"open above high", {{40, 10, 45, 30}}, true, 2},
        {"close outside", {{40, 10, 20, 41}}, true, 3},
        {"open checked before close", {{40, 10, 50, 50}}, true, 2},
        {"low above high before open", {{10, 40, 50, 50}}, true, 1},
        {"within the tolerance", {{40, 40 + 1e-15, 40, 40}}, true, 0},
        {"high and low only", {{40, 10, 0, 0}, {45, 15, 0, 0}}, false, 0},
        {"high and low only, crossed", {{40, 10, 0, 0}, {15, 45, 0, 0}}, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        // In the two-item cases the zeros for open and close are left out of the sheet; as prices
        // they would lie below the low and give code 2.
        MakeStock("OHLClose", c.prices, c.withOpenClose);
        EXPECT_EQ(CheckStockMktData(graph), c.code);
    }
}

}  // namespace
