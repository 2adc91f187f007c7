// Stock charts: a high-low bar with open and close ticks, or a candlestick,
// per trading period on a horizontal category axis, and the check of a
// graph's price values a host asks before drawing them.
#include <algorithm>
#include <cmath>

#include "drawenv.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

// Slack for two price comparisons: whether open and close are equal enough for a flat candle, and
// whether a price is really out of order in CheckStockMktData.
constexpr REAL kTol = 1e-14;
constexpr INT16 kStockObject = 350;
using vzcodes::kNoDetect;
using vzcodes::kAny;
using vzcodes::MakeHollow;
constexpr INT16 kLowerWickGap = 25;
// The numbers are the data items' own indices and also index the v and off arrays in DrawCandle,
// so the four must stay 0 to 3 in this order.
enum : INT16 { kHigh, kLow, kOpen, kClose };

// With detection switched off for the graph, every shape gets the no-detect id in place of its
// own.
INT16 Id(const Graph *graph, INT16 id) { return graph->bNoDataDetect ? kNoDetect : id; }
// Coordinates are summed in INT32 throughout and narrowed here, as the last step before a drawing
// call or a Box16 takes them.
INT16 At(INT32 v) { return vzlayout::Saturate16(v); }

// Reads from the access's current node, so AccSetCurNode must have selected the series and group
// first. A failed read returns false and the callers leave the shape out.
bool ReadItem(DataAccess *access, INT16 item, REAL *value) {
    *value = 0;
    return AccQDItemAsReal(access, value, item) == 0;
}

// A space without value settings counts as linear.
bool IsLog(const AxisSpace *space) { return space->pValueSettings && space->pValueSettings->bLog; }

// A value's offset along the space's value axis; a logarithmic axis places
// its logarithm and refuses what has none.
bool PlaceValue(const AxisSpace *space, REAL value, INT16 *offset) {
    return vztypes2d::PlaceAxisValue(value, IsLog(space), space->pValueAxis, space->nValueLength, offset);
}

// The centre of a period's bar, in plot coordinates.
INT32 BarCentre(const AxisSpace *space, INT16 series, INT16 group) {
    // NumWhereOrd gives an offset within the plot, so the box's left edge is added to make it
    // comparable with the y values PlacedPrice returns.
    INT16 x = 0;
    NumWhereOrd(&space->ord, series, group, &x);
    return INT32{space->plotBox.left} + x;
}

// One price read and placed: its y in plot coordinates.
bool PlacedPrice(DataAccess *access, const AxisSpace *space, INT16 item, INT32 *y, INT16 *offset = nullptr) {
    REAL v = 0;
    INT16 at = 0;
    // A price that is missing and one that the axis cannot place end alike: false, with y and
    // offset left as they were.
    if (!ReadItem(access, item, &v) || !PlaceValue(space, v, &at)) return false;
    *y = INT32{space->plotBox.bottom} + at;
    if (offset) *offset = at;
    return true;
}

// The pointers in axes and decor refer to first and second of the same object, so a StockSpaces
// must stay where it was set up. A copy would still point into the original.
struct StockSpaces {
    AxisSpace first{}, second{};
    AxisSpace *axes[2] = {nullptr, nullptr};    // the second only with the split axis
    AxisSpace *decor[2] = {nullptr, nullptr};   // the first again without it
    bool bOpen = false, bClose = false;         // the items taking part
};

bool ItemAvailable(DataAccess *access, INT16 item) {
    // Starts at 0, so an item counts as absent unless the access layer sets the flag.
    INT16 flag = 0;
    AccQDItemAsAvailable(access, &flag, item);
    return flag != 0;
}

// The axes, the axis spaces and the items taking part, in the order both
// drawers share.
INT16 SetUpStock(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 &box, bool japanese,
                 StockSpaces &ss) {
    GraphLook &look = graph->LObj;
    ScaleSettings *scales = graph->DLObj.scales;
    NumAxis &cat = look.axes[kAxisCategory];
    const INT16 groups = AccGroupsCount(access);
    // Top minus bottom: y grows upwards in these boxes, so the height is positive when top is the
    // larger.
    const INT16 width = At(INT32{box.right} - box.left), height = At(INT32{box.top} - box.bottom);
    OrdSpacing spacing{};
    // The spacing comes first because InitOrdAxis needs its area kind, and the same spacing is
    // later copied into the space so that BarCentre agrees with the axis. Periods do not share
    // their slot with other series, hence the series count of 1.
    SetOrdSpacing(graph, &spacing, 1, groups, width, 0);
    INT16 status = InitOrdAxis(&cat, spacing.nAreaKind, groups, 0);
    if (status) return status;
    SetRawRange(&look.axes[kAxisY1], &scales[1]);
    if ((status = InitNumAxis(&look.axes[kAxisY1], &scales[1], 0, 0, 0))) return status;
    if (look.bSplit) {
        SetRawRange(&look.axes[kAxisY2], &scales[2]);
        if ((status = InitNumAxis(&look.axes[kAxisY2], &scales[2], 0, 0, 0))) return status;
    }
    // The drawing passes follow once the axes in use have their ranges and scales. A status other
    // than 0 from any step ends the setup, and DrawStock then draws no bars.
    if ((status = DoNumAxis(access, env, graph, &look.axes[kAxisY1], &scales[1], &box, 0, 1))) return status;
    if ((status = DoOrdAxis(env, graph, access, &cat, &box, 0, 0, 0))) return status;
    if (look.bSplit && (status = DoNumAxis(access, env, graph, &look.axes[kAxisY2], &scales[2], &box, 0, 1)))
        return status;

    AxisSpace &first = ss.first;
    first.plotBox = box;
    first.pValueAxis = &look.axes[kAxisY1];
    first.pValueSettings = &scales[1];
    first.nValueLength = height;
    first.pCatAxis = &cat;
    first.nCatLength = width;
    first.ord = spacing;
    // The bar and tick sizes are copied into the space because STOC_GetDTXTPos is handed a space
    // and not the graph, yet must rebuild the same rectangles.
    const StockLook &s = graph->stock;
    first.nLabelledItem = s.nLabelledItem;
    first.nFollowedItem = s.nFollowedItem;
    first.nTickThickness = s.nTickThickness;
    first.nTickLength = s.nTickLength;
    first.nBarWidth = s.nBarWidth;
    BindDTXTPlace(first.pValueAxis, first.pCatAxis, &first);
    // Without a split axis axes[1] stays null while decor[1] repeats the first space, so the
    // decorations can index either entry.
    ss.axes[0] = ss.decor[0] = ss.decor[1] = &first;
    if (look.bSplit) {
        // The copy brings over the box, lengths, spacing and stock sizes. Just the value axis and
        // its settings are then replaced, and the label placement is bound again for the new pair.
        ss.second = first;
        ss.second.pValueAxis = &look.axes[kAxisY2];
        ss.second.pValueSettings = &scales[2];
        BindDTXTPlace(ss.second.pValueAxis, ss.second.pCatAxis, &ss.second);
        ss.axes[1] = ss.decor[1] = &ss.second;
    }
    graph->highlightHint = 0;
    // A candlestick has no meaning without open and close, so the show flags count for the
    // high-low style alone. Availability of the data is required in both.
    ss.bOpen = ItemAvailable(access, kOpen) && (japanese || s.bShowOpen);
    ss.bClose = ItemAvailable(access, kClose) && (japanese || s.bShowClose);
    return 0;
}

// A tick of thickness t centred on y, from x1 to x2.
INT16 DrawTick(DrawEnvironment *env, AreaInst *colour, LineInst *border, INT32 x1, INT32 x2, INT32 y,
               const StockLook &s, INT16 id, INT16 series, INT16 group) {
    // The top edge is rounded up from the centre and the bottom is measured from it, so the
    // thickness is exact. With y = 100 and thickness 5 the half is 3, and the tick runs from 103
    // down to 98.
    const INT32 top = y + vztypes2d::StockHalf(s.nTickThickness);
    return DrawRect(env, colour, border, At(x1), At(top), At(x2), At(top - s.nTickThickness), id, series, group,
                    nullptr, 0);
}

INT16 DrawOHLC(DrawEnvironment *env, Graph *graph, DataAccess *access, const StockSpaces &ss, INT16 series,
               INT16 group) {
    REAL high = 0, low = 0;
    // A period lacking its high or low is skipped with status 0, so the loop in DrawStock goes on
    // to the next one.
    if (!ReadItem(access, kHigh, &high) || !ReadItem(access, kLow, &low)) return 0;
    const AxisSpace *space = vztypes2d::SeriesSpace(access, const_cast<AxisSpace **>(ss.axes));
    const INT16 absSeries = AccSeriesCon2Abs(access, series), absGroup = AccGroupsCon2Abs(access, group);
    AreaInst *colour = GetQDRColor(graph, absSeries, absGroup);
    LineInst *border = GetQDRBorder(graph, absSeries);
    const StockLook &s = graph->stock;
    // The right edge is taken from the left one, which keeps the full width when it is odd: centre
    // 100 and width 5 give 97 to 102.
    const INT32 xl = BarCentre(space, series, group) - vztypes2d::StockHalf(s.nBarWidth), xr = xl + s.nBarWidth;
    const INT16 id = Id(graph, kStockObject);
    INT16 status = 0;
    INT32 yHigh = 0, yLow = 0, y = 0;
    // On a logarithmic axis a low that cannot be placed drops the bar, but the open and close
    // ticks are still tried on their own.
    if (PlacedPrice(access, space, kHigh, &yHigh) && PlacedPrice(access, space, kLow, &yLow))
        status = DrawRect(env, colour, border, At(xl), At(yHigh), At(xr), At(yLow), id, absSeries, absGroup,
                          nullptr, 0);
    // The open tick ends at the bar's left edge and the close tick starts at its right edge, so
    // the two can be told apart by side.
    if (ss.bOpen && status == 0 && PlacedPrice(access, space, kOpen, &y))
        status = DrawTick(env, colour, border, xl - s.nTickLength, xl, y, s, id, absSeries, absGroup);
    if (ss.bClose && status == 0 && PlacedPrice(access, space, kClose, &y))
        status = DrawTick(env, colour, border, xr, xr + s.nTickLength, y, s, id, absSeries, absGroup);
    return status;
}

// The series' area with nothing filled, owning its own copy of any effects.
struct HollowArea {
    AreaInst area{};
    bool bOwned = false;
    explicit HollowArea(const AreaInst *from) {
        if (!from) return;
        area = *from;
        // Owned means that there was nothing to clone or that the clone succeeded. After a failed
        // clone the destructor must free nothing, because the effects would not be this object's
        // own.
        bOwned = !area.color.hOrvane || CloneHandle(&area.color.hOrvane) != 0;
        // Hollow is the hidden pattern of kind 0: a kind of another origin
        // would still be filled.
        MakeHollow(area.color);
    }
    ~HollowArea() {
        if (bOwned) FreeColorInstSFX(&area.color);
    }
    // A copy would hold the same effects handle and both destructors would free it.
    HollowArea(const HollowArea &) = delete;
    HollowArea &operator=(const HollowArea &) = delete;
};

INT16 DrawCandle(DrawEnvironment *env, Graph *graph, DataAccess *access, const StockSpaces &ss, INT16 series,
                 INT16 group) {
    // DrawStock calls this for each period, so data without open or close prices yields an empty
    // plot with its axes and decorations, not an error.
    if (!ss.bOpen || !ss.bClose) return 0;
    REAL v[4] = {};
    for (INT16 k = kHigh; k <= kClose; ++k)
        if (!ReadItem(access, k, &v[k])) return 0;
    const AxisSpace *space = vztypes2d::SeriesSpace(access, const_cast<AxisSpace **>(ss.axes));
    INT16 off[4] = {};
    // All four prices are placed before anything is drawn, so a candle is either complete or left
    // out, never a lone wick.
    for (INT16 k = kHigh; k <= kClose; ++k)
        if (!PlaceValue(space, v[k], &off[k])) return 0;
    const INT16 absSeries = AccSeriesCon2Abs(access, series);
    AreaInst *colour = GetQDRColor(graph, absSeries, group);
    LineInst *border = GetQDRBorder(graph, absSeries);
    const INT32 x = BarCentre(space, series, group), half = vztypes2d::StockHalf(graph->stock.nBarWidth);
    const INT32 bottom = space->plotBox.bottom;
    // The body spans open and close whichever is higher. With bottom 100, open at 40 and close at
    // 70, it runs from 140 to 170.
    const INT32 bodyTop = bottom + std::max(off[kOpen], off[kClose]);
    const INT32 bodyBottom = bottom + std::min(off[kOpen], off[kClose]);
    // The wicks carry no detection id. The body drawn afterwards is what a host can pick.
    INT16 status = DrawLine(env, border, At(x), At(bottom + off[kHigh]), At(x), At(bodyTop), kNoDetect, kAny,
                            kAny, nullptr, 0);
    if (status == 0)
        status = DrawLine(env, border, At(x), At(bottom + off[kLow]), At(x), At(bodyBottom + kLowerWickGap),
                          kNoDetect, kAny, kAny, nullptr, 0);
    if (status) return status;
    // Compared as placed: on a logarithmic axis the logarithms, whose order
    // is the prices' own.
    REAL open = v[kOpen], close = v[kClose];
    // Both logarithms exist here, since PlaceValue has already accepted these prices on the same
    // axis.
    if (IsLog(space)) open = std::log10(open), close = std::log10(close);
    const INT16 id = Id(graph, kStockObject);
    // Equal prices would make a rectangle without height, so the body becomes a horizontal line
    // across the bar's width.
    if (std::fabs(open - close) <= kTol)
        return DrawLine(env, border, At(x - half), At(bodyTop), At(x + half), At(bodyBottom), id, kAny, kAny,
                        nullptr, 0);
    // A falling period is filled with the series colour. A rising one goes on to the hollow body
    // below.
    if (open > close)
        return DrawRect(env, colour, border, At(x - half), At(bodyTop), At(x + half), At(bodyBottom), id, absSeries,
                        group, nullptr, 0);
    // The hollow area must outlive the DrawRect call that points to it, and it frees its cloned
    // effects on return. With no series colour a null area is passed on.
    HollowArea hollow(colour);
    return DrawRect(env, colour ? &hollow.area : nullptr, border, At(x - half), At(bodyTop), At(x + half),
                    At(bodyBottom), id, absSeries, group, nullptr, 0);
}

// Runs the sequence both styles share: axes and spaces, then one shape per series and period, then
// the decorations. The first status other than 0 stops whatever is left and is returned.
INT16 DrawStock(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 &box, bool japanese) {
    StockSpaces ss;
    INT16 status = SetUpStock(env, graph, access, box, japanese, ss);
    for (INT16 s = 0, n = AccSeriesCount(access); s < n && status == 0; ++s) {
        for (INT16 g = 0, groups = AccGroupsCount(access); g < groups && status == 0; ++g) {
            // The drawers read prices without naming a series or group, so the current node has to
            // be set before each call.
            AccSetCurNode(access, s, g);
            status = japanese ? DrawCandle(env, graph, access, ss, s, g) : DrawOHLC(env, graph, access, ss, s, g);
        }
    }
    if (status == 0) status = DoColorLegend(env, graph, access, 1);
    // The callbacks place series and regression lines from the same spaces as the bars. These
    // steps take decor, whose second entry is filled in even without a split axis, whereas the
    // user lines take axes.
    if (status == 0) status = DoSeriesLines(graph, env, access, GANTT_GetQDRPos, ss.decor, 1);
    if (status == 0) status = DoLinRLines(graph, env, access, GANTT_GetQDRValue, ss.decor, 1);
    if (status == 0) status = DoDataLabels(graph, env, access, STOC_GetDTXTPos, ss.decor, 2);
    if (status == 0) status = DoUserLines(graph, env, access, ss.axes, 1);
    return status;
}

// The sheet cell of item k of the current point, as the host's hook takes it.
void ItemCell(const DataAccess *access, INT16 item, INT16 *column, INT16 *row) {
    *column = access->curColumn;
    *row = access->curRow;
    // Items outside 0 to 4 have no entry in itemOffsets, so they report the point's own cell.
    if (item < 0 || item >= 5) return;
    *column = At(INT32{*column} + access->itemOffsets[item].column);
    *row = At(INT32{*row} + access->itemOffsets[item].row);
}

}  // namespace

namespace vztypes2d {

INT32 StockHalf(INT32 width) {
    // Rounds halves away from zero on both sides: 5 gives 3, 4 gives 2, -5 gives -3 and -4 gives
    // -2. The bars, ticks and label boxes all use it, so their edges coincide.
    return width >= 0 ? (width + 1) / 2 : static_cast<INT32>(width / 2.0 - 0.5);
}

INT16 StockEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 japanese) {
    return japanese ? JapaneseStockMkt(env, graph, access, box->left, box->top, box->right, box->bottom)
                    : StockMkt(env, graph, access, box->left, box->top, box->right, box->bottom);
}

}  // namespace vztypes2d

extern "C" {

INT16 StockMkt(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
               INT16 bottom) {
    return DrawStock(env, graph, access, Box16{left, top, right, bottom}, false);
}

INT16 JapaneseStockMkt(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                       INT16 bottom) {
    return DrawStock(env, graph, access, Box16{left, top, right, bottom}, true);
}

// Tells the label drawer where the labelled item of one point lies and, if asked, how it reads. It
// returns 0 when the price is missing or cannot be placed, and box is then untouched.
INT16 STOC_GetDTXTPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16, Box16 *box, char *text,
                      INT16, INT16) {
    const INT16 k = space->nLabelledItem;
    REAL value = 0;
    if (!ReadItem(access, k, &value)) return 0;
    const INT32 xl = BarCentre(space, series, group) - vztypes2d::StockHalf(space->nBarWidth);
    const INT32 xr = xl + space->nBarWidth;
    // The text is formatted before the price is placed, so the buffer can be filled even when the
    // call goes on to return 0.
    if (text) {
        INT16 column = 0, row = 0;
        ItemCell(access, k, &column, &row);
        vzlayout::FormatLabel(vzlayout::InfoOf(access), value,
                              space->pValueSettings ? space->pValueSettings->nFormat : 0, 260, column, row, text);
    }
    INT32 y = 0, other = 0;
    if (!PlacedPrice(access, space, k, &y)) return 0;
    const INT32 tickTop = y + vztypes2d::StockHalf(space->nTickThickness);
    switch (k) {
    case kHigh:
        // The labels of high and low use the whole bar as their box, so each needs the other price
        // as well. Both cases put the high at the top.
        if (!PlacedPrice(access, space, kLow, &other)) return 0;
        *box = Box16{At(xl), At(y), At(xr), At(other)};
        break;
    case kLow:
        if (!PlacedPrice(access, space, kHigh, &other)) return 0;
        *box = Box16{At(xl), At(other), At(xr), At(y)};
        break;
    // Repeats the arithmetic of DrawTick, so the box covers the tick that was drawn. A change to
    // one must be made in the other.
    case kOpen:
        *box = Box16{At(xl - space->nTickLength), At(tickTop), At(xl), At(tickTop - space->nTickThickness)};
        break;
    case kClose:
        *box = Box16{At(xr), At(tickTop), At(xr + space->nTickLength), At(tickTop - space->nTickThickness)};
        break;
    default:
        break;
    }
    return 1;
}

// Stops at the first period out of order: 1 for high below low, 2 for an open outside the range, 3
// for such a close, 0 when none is found. A failure to bind the graph's data returns the binding's
// own status.
INT16 CheckStockMktData(Graph *graph) {
    vzlayout::BoundAccess bound(graph);
    if (bound.status) return bound.status;
    DataAccess *access = &bound.access;
    // The show flags play no part here, unlike in SetUpStock: prices are checked even when their
    // ticks are hidden.
    const bool hasOpen = ItemAvailable(access, kOpen), hasClose = ItemAvailable(access, kClose);
    const INT16 series = AccSeriesCount(access), groups = AccGroupsCount(access);
    for (INT16 s = 0; s < series; ++s) {
        for (INT16 g = 0; g < groups; ++g) {
            AccSetCurNode(access, s, g);
            REAL high = 0, low = 0, open = 0, close = 0;
            // Without both ends there is no range to check against, so the period is passed over,
            // as the drawers do.
            if (!ReadItem(access, kHigh, &high) || !ReadItem(access, kLow, &low)) continue;
            // A NaN price fails every comparison: the codes name ordering
            // faults only.
            if (low - high > kTol) return 1;
            // With low 8 and high 10 a close of 10.5 exceeds the high by 0.5 and returns 3, while
            // one of exactly 10 passes.
            const auto outside = [&](REAL v) { return low - v > kTol || v - high > kTol; };
            if (hasOpen && ReadItem(access, kOpen, &open) && outside(open)) return 2;
            if (hasClose && ReadItem(access, kClose, &close) && outside(close)) return 3;
        }
    }
    return 0;
}

}  // extern "C"
