// The colour legend: one cell per series (or group) with a marker or box
// in its colour, an optional sample line and its name, in a grid inside
// the legend box under an optional title.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drawenv.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "new_C2d_lgnd";
using vzcodes::kObjLegend;
// These ids go with the draw calls, so that each drawn piece of the legend carries its own object
// number: sample line, marker, entry text and title.
constexpr INT16 kSampleObject = 7, kMarkerObject = 8, kTextObject = 9, kTitleObject = 402;
constexpr INT16 kPieType = 38;
// Legend boxes are kept within -16000 to 16000 on both axes. The grid limit caps the product of
// cell size and cell count at 30000, which leaves room below the 16-bit maximum of 32767 for
// margins and gaps.
constexpr INT32 kEdge = 16000, kGridLimit = 30000;
constexpr INT32 kBarLike = 0x10, kPointLike = 0x20, kLineLike = 0x40;
// These are 1/0.98 and 1/0.99. They enlarge a measured text to the cell whose inner 98 or 99 per
// cent holds it, the reverse of the 0.01 and 0.99 margins in CellLayout.
constexpr REAL kGrow98 = 1.0204081632653061, kGrow99 = 1.0101010101010102;

using vzlayout::Saturate16;
INT16 T16(REAL v) { return vzlayout::TruncPos(v); }

// A cell dimension below 1 counts as 1, so that the grid limits never
// divide by zero.
INT32 AtLeast1(INT32 v) { return v < 1 ? 1 : v; }
// Rounds up, so 7 entries in 3 columns need (7 + 2) / 3 = 3 rows. A divisor of zero or less gives
// 0, and the callers raise that to at least one row or column.
INT32 CeilDiv(INT32 a, INT32 b) { return b > 0 ? (a + b - 1) / b : 0; }

// When this holds, the layouts keep to a single column and entry texts are measured without
// wrapping.
bool PieMode(const Graph *graph, const LegendClass *legend) {
    return legend->nMode > 2 && graph->LObj.nTypeIndex == kPieType;
}

bool Unstacked(const Graph *graph) { return graph->opt2D.nRiserLayout != 1 && graph->opt2D.nRiserLayout != 3; }

// A missing look table or a series outside the table answers kind 0, so callers may pass an
// unchecked series number.
INT16 KindOf(DataAccess *access, INT16 absSeries) {
    return access->pSerDepLook && absSeries >= 0 && absSeries < AccSeriesCountAbs(access)
               ? access->pSerDepLook[absSeries].nRiserKind
               : 0;
}

// Bar and area charts, whose series of riser kind 1 are keyed as points.
bool BarsOrArea(INT16 type) {
    using namespace vzcodes;
    return type == kTypeBars || type == kTypeHBars || type == kTypeArea || type == kTypeHArea;
}

template <typename T>
T *Entry(const VarArray<HandlePtr<T>> &a, INT32 i) {
    // An index outside the array gives null instead of a read past its end. BuildLegendEntries
    // stores that null as the entry's fill, and DrawEntry passes it on as no fill.
    return i >= 0 && i < VarCount(a) ? static_cast<T *>(a.items[i]) : nullptr;
}

// The size of a text, wrapped at the limit unless asked not to.
void MeasureText(DrawEnvironment *env, FontInst *font, const char *text, INT32 limit, bool wrap, INT32 *w,
                 INT32 *h) {
    // The single-line size comes first. It stands as the answer whenever wrapping is off or the
    // text fits.
    INT16 tw = 0, th = 0;
    vztypes2d::MeasureLabel(env, text, font, &tw, &th);
    *w = tw;
    *h = th;
    // Wrapping needs real text measuring in the environment. The height is then lines times the
    // single-line height, so a 400 high text broken into 3 lines counts 1200. Without text
    // measuring only the width is cut to the limit and the height stays that of one line.
    if (wrap && env->bMeasureText && tw > limit && limit > 0) {
        INT16 lines = 1, used = 0;
        CalcMultiLineLabelInfo(env, font, text, Saturate16(limit), 100, &lines, &used);
        *w = std::min<INT32>(used, limit);
        *h = static_cast<INT32>(th) * std::max<INT16>(lines, 1);
    } else if (limit > 0 && wrap) {
        *w = std::min<INT32>(tw, limit);
    }
}

// The legend title (the series title) measured wrapped at a width; false
// without a title.
bool MeasureTitle(DrawEnvironment *env, Graph *graph, DataAccess *access, INT32 width, char *text, INT32 *w,
                  INT32 *h) {
    *w = *h = 0;
    // Both sizes are already zero here, so a caller may ignore the result and still subtract the
    // title height.
    if (!graph->attr.legend.bTitle) return false;
    text[0] = '\0';
    if (AccSummaryItemAsString(access, text, 3) != 0 || !text[0]) return false;
    // Callers hand in a buffer of 256 characters, and its last one is forced to be the terminator
    // before the text is measured.
    text[255] = '\0';
    MeasureText(env, &graph->attr.legend.titleFont, text, width, true, w, h);
    return true;
}

// Turns a horizontal distance into the matching vertical one by dividing by the device aspect. The
// argument need not be 200; the callers also pass 99 and 100.
INT32 Aspect200(DrawEnvironment *env, INT32 v) { return T16(v / GetDeviceAspect(env)); }

// The gaps are half gaps: each cell has one on either side, so neighbouring cells lie two gaps
// apart.
struct Relayout {
    INT16 rows, columns, rowGap, columnGap;
    vztypes2d::LegendCell cell;
};

// The stored grid fitted into the legend box: spare room becomes the gaps,
// a box too small grows to the grid.
Relayout RelayoutStoredLegend(DrawEnvironment *env, Graph *graph, DataAccess *access, LegendClass *legend) {
    Relayout r{};
    // Measuring also stores the marker size in the legend, which DrawLegend needs later for
    // placing the cells.
    r.cell = vztypes2d::MeasureLegendEntries(env, graph, legend);
    const INT32 cw = AtLeast1(r.cell.width), ch = AtLeast1(r.cell.height), n = legend->nEntries;
    const LegendLook &look = *legend->pLook;
    // The stored column count is only an upper bound. It is cut to the number of entries and to
    // what the grid limit allows, then raised to at least 1 because it serves as a divisor below.
    INT32 columns = std::min<INT32>({static_cast<INT32>(look.nColumns), n, kGridLimit / cw});
    if (PieMode(graph, legend)) columns = std::min<INT32>(columns, 1);
    columns = std::max<INT32>(columns, 1);
    INT32 rows = look.nRows > 0 ? std::min<INT32>(look.nRows, CeilDiv(n, columns)) : CeilDiv(n, columns);
    rows = std::clamp<INT32>(rows, 1, std::max<INT32>(1, kGridLimit / ch));
    Box16 &box = *legend->pBox;
    char text[256];
    INT32 tw = 0, th = 0;
    // The result can be ignored: without a title the height stays 0 and the spare height is not
    // reduced.
    MeasureTitle(env, graph, access, columns * cw, text, &tw, &th);
    const INT32 aspect200 = Aspect200(env, 200);
    // The box keeps 100 free on each side. A box 5000 wide with two columns of 1500 has 5000 - 200
    // - 3000 = 1800 to spare, which makes a column gap of 1800 / 4 = 450.
    const INT32 spareW = box.right - box.left - 200 - columns * cw;
    const INT32 spareH = box.top - box.bottom - aspect200 - th - rows * ch;
    r.rows = Saturate16(rows);
    r.columns = Saturate16(columns);
    // Both directions must fit for the box to stay as it is. If either falls short, the gaps
    // remain 0 and the box takes the exact grid size in both directions, so a side with room to
    // spare shrinks.
    if (spareW >= 0 && spareH >= 0) {
        r.columnGap = Saturate16(spareW / (2 * columns));
        r.rowGap = Saturate16(spareH / (2 * rows));
        return r;
    }
    // A title wider than all columns together sets the width.
    const INT32 width = std::max(columns * cw, tw) + 200, height = rows * ch + th + aspect200;
    INT32 right = box.left + width, bottom = box.top - height;
    INT32 left = box.left, top = box.top;
    // A box that would pass the right or bottom edge is moved back inside instead of being cut.
    // Only one larger than the whole range loses size, through the clamp on its other side.
    if (right > kEdge) {
        right = kEdge;
        left = std::max(-kEdge, right - width);
    }
    if (bottom < -kEdge) {
        bottom = -kEdge;
        top = std::min(kEdge, bottom + height);
    }
    box = {Saturate16(left), Saturate16(top), Saturate16(right), Saturate16(bottom)};
    return r;
}

// Marker and text boxes inside a cell whose lower left corner is (x, y).
struct CellBoxes {
    Box16 marker, text;
};

// Kind 1 puts the marker at the right of the text, 2 centres it over the text area, 3 puts it
// above and 4 below; any other kind puts it at the left. The offsets use the same fractions of the
// marker size that MeasureLegendEntries reserves, so the two must change together.
CellBoxes CellLayout(INT16 kind, INT32 x, INT32 y, INT32 cw, INT32 ch, INT32 ms, INT32 mw) {
    // Offsets are given as left, bottom, right, top from the lower left corner with y growing
    // upwards, while the box is filled in the order left, top, right, bottom.
    auto box = [&](INT32 l, INT32 b, INT32 r, INT32 t) { return Box16{Saturate16(x + l), Saturate16(y + t), Saturate16(x + r), Saturate16(y + b)}; };
    const INT32 ty0 = T16(0.01 * ch), ty1 = T16(0.99 * ch);
    const INT32 mid = (ty0 + ty1) / 2;
    switch (kind) {
        case 1: {
            // With a cell 3000 wide and a marker 600 wide, the marker spans 2200 to 2800 and the
            // text 250 to 1800. Such a cell comes from a text 1400 wide plus the reserve of 1600,
            // so the text box has 150 more than was measured.
            const INT32 ml = cw - mw / 3 - mw;
            return {box(ml, mid - ms / 2, cw - mw / 3, mid + ms / 2), box(2 * mw / 3 - mw / 4, ty0, ml - 2 * mw / 3, ty1)};
        }
        case 2:
            return {box(cw / 2 - mw / 2, ch / 2 - ms / 2, cw / 2 + mw / 2, ch / 2 + ms / 2),
                    box(T16(0.01 * cw), ty0, T16(0.99 * cw), ty1)};
        case 3:
            return {box(cw / 2 - mw / 2, ch - ms / 3 - ms, cw / 2 + mw / 2, ch - ms / 3),
                    box(T16(0.01 * cw), T16(0.04 * ch), T16(0.99 * cw), ch - ms / 3 - ms - ms / 3)};
        case 4:
            return {box(cw / 2 - mw / 2, ms / 3, cw / 2 + mw / 2, ms + ms / 3),
                    box(T16(0.01 * cw), ms + ms / 3 + ms / 3, T16(0.99 * cw), ty1)};
        default:
            // Mirror image of kind 1: in the same 3000 wide cell the marker spans 200 to 800 and
            // the text 1200 to 2750.
            return {box(mw / 3, mid - ms / 2, mw + mw / 3, mid + ms / 2),
                    box(mw + mw / 3 + 2 * mw / 3, ty0, cw + mw / 4 - 2 * mw / 3, ty1)};
    }
}

// Says where in the spare width the columns start. Kind 0 begins flush left, kind 1 shifts by the
// full double gap so that its last column ends flush right, and the others shift by one gap, which
// centres them.
INT16 ColumnOffset(INT16 kind, INT16 columnGap) {
    if (kind == 0) return 0;
    if (kind == 1) return Saturate16(2 * columnGap);
    return columnGap;
}

// Indexed by the legend kind. A kind outside 0 to 4 gets the same value as kinds 0 to 2.
INT16 TextJustification(INT16 kind) {
    static const INT16 just[] = {1, 1, 1, 0, 2};
    return kind >= 0 && kind <= 4 ? just[kind] : 1;
}

// Draws the sample line, then the marker over it, then the text, and skips the later steps once
// one fails. Style 1 means no line and style 2 no marker; any other style draws both.
INT16 DrawEntry(DrawEnvironment *env, Graph *graph, LegendClass *legend, const LegendEntry &e, const char *text,
                const CellBoxes &boxes, INT16 kind) {
    INT16 status = 0;
    const Box16 &m = boxes.marker;
    if (e.nStyle != 1) {
        // The line runs through the middle of the marker and sticks out 200 on either side, so it
        // stays visible behind the marker.
        const INT16 y = Saturate16((static_cast<INT32>(m.top) + m.bottom) / 2);
        status = DrawLine(env, e.pSample, Saturate16(m.left - 200), y, Saturate16(m.right + 200), y, kSampleObject,
                          graph->LObj.bColorBySeries ? e.series : e.group, -3, nullptr, 0);
    }
    if (status == 0 && e.nStyle != 2) {
        // The marker call gets a pointer to a local copy, so the fill stored in the graph cannot
        // be altered through it.
        AreaInst fill{};
        if (e.pFill) fill = *e.pFill;
        // A box-only entry with shape 0 is drawn with shape 1 instead.
        const INT16 shape = e.nShape == 0 && e.nStyle == 1 ? 1 : e.nShape;
        status = DrawMarker(env, graph, shape, e.pFill ? &fill : nullptr, e.pBorder, &m, kMarkerObject, e.series,
                            e.group, nullptr, 0);
    }
    if (status == 0) {
        FontInst *font = legend->pFont;
        // The font belongs to the graph, not to the legend. Its justification is changed for this
        // one label and put back even when the label fails, so nothing may return between the two
        // assignments.
        const INT16 saved = font->nHJust;
        font->nHJust = TextJustification(kind);
        status = DrawLabel(env, font, &boxes.text, text ? text : "", kTextObject, e.series, e.group, nullptr, 0);
        font->nHJust = saved;
    }
    return status;
}

// The widest entry text, unlimited.
INT32 WidestText(DrawEnvironment *env, LegendClass *legend) {
    INT32 widest = 0;
    for (INT16 i = 0; i < legend->nEntries; ++i) {
        INT32 w = 0, h = 0;
        MeasureText(env, legend->pFont, legend->ppTexts[i] ? legend->ppTexts[i] : "", 0, false, &w, &h);
        widest = std::max(widest, w);
    }
    return widest;
}

// A data access bound to the graph for a legend call of the host's.
using vzlayout::BoundAccess;

}  // namespace

namespace vztypes2d {

// Decides whether an entry is keyed by a plain box, without a line. The chart type is tested
// first, then the series' riser kind, which overrides it only for bars and areas or in layouts
// other than 1 and 3. BuildLegendEntries turns a true answer into style 1.
bool LegendEntryIsBoxOnly(Graph *graph, DataAccess *access, INT16 absSeries) {
    INT32 bits = 0;
    const INT16 type = graph->LObj.nTypeIndex;
    AccGraphInfoBits(type, &bits);
    const INT16 k = KindOf(access, absSeries);
    if (BarsOrArea(type)) return k != 1;
    // Types without the point bit get a box, except bar-like ones in an unstacked layout whose
    // series has its own riser kind.
    if (!(bits & kPointLike)) {
        if (bits & kBarLike) return !(k != 0 && Unstacked(graph));
        return true;
    }
    // Here a series of kind 0 keeps its line and marker, while one with another kind falls back to
    // the box.
    if ((bits & kLineLike) && Unstacked(graph)) return k != 0;
    return false;
}

// Fills the entries that InitLegendClass has allocated, one per label. Shape, border, style and
// line come from the entry's series; when colours go by group, series 0 supplies them for each
// entry and only the fill and the group number differ.
INT16 BuildLegendEntries(Graph *graph, DataAccess *access, LegendClass *legend) {
    const bool bySeries = graph->LObj.bColorBySeries == 1;
    const INT16 type = graph->LObj.nTypeIndex;
    const INT16 absCount = AccSeriesCountAbs(access);
    for (INT16 i = 0; i < legend->nEntries; ++i) {
        LegendEntry &e = legend->pEntries[i];
        // The entry number counts the series in use, while the tables below are indexed by
        // absolute series number, hence the conversion.
        const INT16 s = bySeries ? AccSeriesCon2Abs(access, i) : 0;
        const INT16 k = KindOf(access, s);
        // Only entries drawn as points take the series' own marker shape. A line chart qualifies
        // through kind 0, a bar or area chart through kind 1.
        const bool points = Is2DScatterGraph(type) || Is2DBubbleGraph(type) || (Is2DLineGraph(type) && k == 0) ||
                            (BarsOrArea(type) && k == 1);
        e.nShape = points ? GetQDRShape(graph, s) : 1;
        // Colours are looked up by series or by entry position, depending on what the colours
        // stand for.
        e.pFill = Entry(graph->LObj.colors, bySeries ? s : i);
        const VarArray<SerTextLook> &looks = graph->LObj.serTextLooks;
        e.pSymbolFont = s >= 0 && s < VarCount(looks) ? looks.items[s].pFont : nullptr;
        e.pBorder = GetQDRBorder(graph, s);
        const VarArray<INT16> &styles = graph->LObj.seriesStyles;
        const INT16 style = s >= 0 && s < VarCount(styles) ? styles.items[s] : 0;
        e.nStyle = LegendEntryIsBoxOnly(graph, access, s) ? 1 : style;
        e.pSample = e.nStyle != 1 ? GetDataSerLine(graph, absCount, s) : nullptr;
        // One of the two numbers identifies the entry for the draw calls; the other is set to -3,
        // the value the frame and title also pass.
        e.series = bySeries ? s : -3;
        e.group = bySeries ? -3 : i;
    }
    return 0;
}

// Finds one cell size that holds the largest entry, and stores the marker size in the legend on
// the way. A width above 0 limits the whole cell and makes long texts wrap; without it the limit
// is 32000.
LegendCell MeasureLegendEntries(DrawEnvironment *env, Graph *graph, LegendClass *legend, INT16 width) {
    const INT32 size = std::abs(static_cast<INT32>(legend->pFont->nSize));
    // The marker is 95 per cent of the font size but at most 950: a size of 600 gives 570, a size
    // of 1200 gives 950. The width is scaled by the aspect so that the marker keeps its
    // proportions on the device.
    const INT32 ms = std::min<INT32>(T16(0.95 * size), 950);
    const INT32 mw = T16(GetDeviceAspect(env) * ms);
    const INT16 kind = legend->pLook->nKind;
    INT32 limit = 32000;
    if (width > 0) {
        if (kind == 0 || kind == 1)
            limit = width - 8 * mw / 3;
        else if (kind >= 2 && kind <= 4)
            limit = width - T16(0.02 * width);
        else
            limit = width;
    }
    const bool wrap = !PieMode(graph, legend);
    INT32 cw = 0, ch = 0;
    for (INT16 i = 0; i < legend->nEntries; ++i) {
        INT32 w = 0, h = 0;
        MeasureText(env, legend->pFont, legend->ppTexts[i] ? legend->ppTexts[i] : "", std::max<INT32>(limit, 1),
                    wrap, &w, &h);
        cw = std::max(cw, w);
        ch = std::max(ch, h);
    }
    // Even empty texts get a cell 1000 wide and one font size high.
    cw = std::max<INT32>(cw, 1000);
    ch = std::max(ch, size);
    // From here the text size becomes a cell size, by undoing the margins that CellLayout will
    // take off again.
    switch (kind) {
        case 2:
            ch = T16(ch * kGrow98);
            cw = T16(cw * kGrow98);
            break;
        case 3:
        case 4:
            cw = T16(cw * kGrow98);
            // The marker part is a third of the marker as margin, the marker itself and another
            // third before the text.
            ch = 5 * ms / 3 + T16(ch * kGrow99);
            break;
        case 0:
        case 1:
            // Eight thirds are a third outside the marker, the marker, two thirds between it and
            // the text and two thirds beyond the text.
            cw += 8 * mw / 3;
            ch = T16(ch * kGrow98);
            break;
        default:
            break;
    }
    legend->nMarkerSize = Saturate16(ms);
    legend->nMarkerWidth = Saturate16(mw);
    return {Saturate16(cw), Saturate16(ch)};
}

// Works out a grid and the size of the box around it without moving any box. Stored counts above 0
// are used as upper bounds; with 0 or less the count follows from the width or height limit.
LegendGrid LayoutLegendGrid(DrawEnvironment *env, Graph *graph, DataAccess *access, LegendClass *legend,
                            INT16 widthLimit, INT16 heightLimit, INT16 storedColumns, INT16 storedRows) {
    const LegendCell cell = MeasureLegendEntries(env, graph, legend);
    const INT32 cw = AtLeast1(cell.width), ch = AtLeast1(cell.height), n = legend->nEntries;
    if (PieMode(graph, legend)) storedColumns = 1;
    const INT32 aspect200 = Aspect200(env, 200);
    const INT32 w = widthLimit - 200;
    INT32 h = heightLimit - aspect200;
    INT32 columns = storedColumns > 0 ? std::min<INT32>({static_cast<INT32>(storedColumns), n, kGridLimit / cw})
                                      : std::min<INT32>(n, std::min(w, kGridLimit) / cw);
    columns = std::max<INT32>(columns, 1);
    char text[256];
    INT32 tw = 0, th = 0;
    // The title takes its height from the room for rows, so it must be measured before they are
    // counted, at the width the columns give it.
    if (MeasureTitle(env, graph, access, columns * cw, text, &tw, &th)) h -= th;
    INT32 rows = storedRows > 0 ? std::min<INT32>({static_cast<INT32>(storedRows), CeilDiv(n, columns), kGridLimit / ch})
                                : std::min<INT32>(CeilDiv(n, columns), std::min(h, kGridLimit) / ch);
    rows = std::max<INT32>(rows, 1);
    // Every entry should get a cell, so too small a grid grows past the height limit. Ten entries
    // in 2 columns with room for 3 rows get 5 rows; if the grid limit allows only 4 rows, the
    // columns rise to 3.
    if (rows * columns < n) {
        rows = std::max<INT32>(1, std::min<INT32>(kGridLimit / ch, CeilDiv(n, columns)));
        if (rows * columns < n) columns = std::max<INT32>(1, std::min<INT32>(CeilDiv(n, rows), kGridLimit / cw));
    }
    // The extra 85 per column and 75 become gaps when the stored grid is laid out again: two
    // columns of 3000 give 6445, and 6445 - 200 - 6000 = 245 yields a column gap of 61.
    const INT32 width = std::max(columns * cw, tw) + 200 + 85 * columns + 75;
    const INT32 height = rows * ch + th + aspect200 + 30 * rows + 100;
    return {Saturate16(columns), Saturate16(rows), Saturate16(width), Saturate16(height)};
}

// Fits the grid into the caller's box and returns cells, gaps and origin. The result is 1 if at
// least one cell fits each way; otherwise it is 0 and the box has been changed to hold a single
// column or row.
LegendBoxLayout LayoutLegendInBox(DrawEnvironment *env, Graph *graph, DataAccess *access, LegendClass *legend,
                                  Box16 *box) {
    LegendBoxLayout out{};
    out.result = 1;
    const INT32 aspect200 = Aspect200(env, 200);
    INT32 w = box->right - box->left - 75;
    INT32 h = box->top - box->bottom + 125 - aspect200;
    LegendCell cell = MeasureLegendEntries(env, graph, legend);
    const INT32 n = legend->nEntries;
    INT32 columns = w / AtLeast1(cell.width);
    const INT16 stored = legend->nStoredColumns;
    // A stored column count invites a second measurement with the texts wrapped to that column's
    // share of the width. The narrower cell is taken only if it gives no fewer columns than the
    // unwrapped one.
    if (stored > 0) {
        const LegendCell narrow = MeasureLegendEntries(env, graph, legend, Saturate16(w / stored));
        const INT32 fit = std::min<INT32>(w / AtLeast1(narrow.width), n);
        if (fit >= columns) cell = narrow;
        else MeasureLegendEntries(env, graph, legend);
    }
    const INT32 cw = AtLeast1(cell.width), ch = AtLeast1(cell.height);
    columns = std::min<INT32>(w / cw, n);
    if (PieMode(graph, legend)) columns = std::min<INT32>(columns, 1);
    // Reached when one cell is wider than the box, and also when there are no entries. The box
    // widens to one column and moves left if that passes the right edge.
    if (columns < 1) {
        columns = 1;
        out.result = 0;
        // The single spare unit makes the column gap computed below come out as 0.
        w = cw + 1;
        INT32 right = box->left + cw + 200;
        if (right > kEdge) {
            right = kEdge;
            box->left = Saturate16(kEdge - (cw + 200));
        }
        box->right = Saturate16(right);
    }
    char text[256];
    INT32 tw = 0, th = 0;
    if (MeasureTitle(env, graph, access, std::max(columns * cw, w - 100), text, &tw, &th)) h -= th;
    INT32 rows = std::min<INT32>(h / ch, CeilDiv(n, columns));
    if (rows < 1) {
        rows = 1;
        out.result = 0;
        // As with the width, one unit more than the cell gives a row gap of 0.
        h = ch + 1;
        const INT32 height = ch + aspect200 + th;
        INT32 bottom = box->top - height;
        if (bottom < -kEdge) {
            bottom = -kEdge;
            box->top = Saturate16(-kEdge + height);
        }
        box->bottom = Saturate16(bottom);
    }
    out.rows = Saturate16(rows);
    out.columns = Saturate16(columns);
    // The spare width is shared over both sides of each column: 9000 with two columns of 4000
    // leaves 1000, a gap of 250.
    out.columnGap = Saturate16((w - columns * cw) / (2 * columns));
    out.rowGap = Saturate16((h - rows * ch) / (2 * rows));
    out.cell = {Saturate16(cw), Saturate16(ch)};
    // The origin is the upper left corner of the grid: 100 inside the box and below the title.
    out.origin[0] = box->left + 100;
    out.origin[1] = box->top - Aspect200(env, 100) - th;
    return out;
}

// The first draw computes the grid, stores its counts and sets the valid flag; later draws start
// from the stored counts. Both ways may alter the graph's own box, because the legend only points
// to it, so the frame is drawn after the layout.
INT16 DrawLegend(DrawEnvironment *env, Graph *graph, DataAccess *access, LegendClass *legend) {
    LegendLook &look = *legend->pLook;
    Relayout r{};
    if (look.bLayoutValid) {
        r = RelayoutStoredLegend(env, graph, access, legend);
    } else {
        const LegendBoxLayout l = LayoutLegendInBox(env, graph, access, legend, legend->pBox);
        r = {l.rows, l.columns, l.rowGap, l.columnGap, l.cell};
        look.nRows = l.rows;
        look.nColumns = l.columns;
        look.bLayoutValid = 1;
    }
    const Box16 &box = *legend->pBox;
    INT16 status = DrawRect(env, graph->objAreas[kObjLegend], graph->objLines[kObjLegend], box.left, box.top,
                            box.right, box.bottom, kObjLegend, -3, -3, nullptr, 0);
    if (status) return status;
    Box16 inner = box;
    xInsetBox(&inner, 99, Aspect200(env, 99));
    char title[256];
    INT32 tw = 0, th = 0;
    // A title taller than the inner box is left out, and the cells then start at the top.
    if (MeasureTitle(env, graph, access, inner.right - inner.left, title, &tw, &th) && th <= inner.top - inner.bottom) {
        const Box16 at{inner.left, inner.top, inner.right, Saturate16(inner.top - th)};
        status = DrawLabel(env, &look.titleFont, &at, title, kTitleObject, -3, -3, nullptr, 0);
        if (status) return status;
        // Moves the top of the cell area below the title.
        inner.top = Saturate16(inner.top - th);
    }
    const INT32 cw = AtLeast1(r.cell.width), ch = AtLeast1(r.cell.height);
    const INT16 kind = look.nKind;
    const INT32 offset = ColumnOffset(kind, r.columnGap);
    INT32 e = 0;
    // Entries fill the grid row by row. Drawing ends at the last entry, when the grid is full or
    // at the first failing draw call.
    for (INT32 row = 0; row < r.rows && status == 0; ++row)
        for (INT32 column = 0; column < r.columns && e < legend->nEntries && status == 0; ++column, ++e) {
            const INT32 x = offset + column * (cw + 2 * r.columnGap) + inner.left;
            // Rows run downwards from the top, and y is the lower edge of the cell. With a top of
            // 5000, cells 600 high and a row gap of 50, the first row has y = 4350 and the second
            // 3650.
            const INT32 y = inner.top - row * (ch + 2 * r.rowGap) - ch - r.rowGap;
            const CellBoxes boxes = CellLayout(kind, x, y, cw, ch, legend->nMarkerSize, legend->nMarkerWidth);
            status = DrawEntry(env, graph, legend, legend->pEntries[e], legend->ppTexts[e], boxes, kind);
        }
    return status;
}

}  // namespace vztypes2d

extern "C" {

// Sets up a legend whose box, font and look point into the graph, so writes through them last
// beyond the legend. A return of 0 may still mean no entries, which callers have to test; 8 means
// that labels or entries could not be built.
INT16 InitLegendClass(Graph *graph, DataAccess *access, LegendClass *legend, INT16 kind) {
    // Clearing first means that FreeLegendClass finds null pointers, not leftovers, after any
    // early return.
    std::memset(legend, 0, sizeof *legend);
    LegendLook &look = graph->attr.legend;
    legend->pBox = &look.box;
    legend->pFont = &graph->LObj.fonts[kFontLegend];
    legend->nStoredColumns = look.nColumns;
    legend->nMode = look.nMode;
    legend->pLook = &look;
    const bool bySeries = graph->LObj.bColorBySeries != 0;
    // Nothing to name: no entries, nothing to show.
    if ((bySeries ? AccSeriesCount(access) : AccGroupsCount(access)) < 1) return 0;
    legend->pLabels = BuildOrdScaleLabelsExact(access, 0, 100.0, bySeries ? 1 : 0, 0, 0, static_cast<INT16>(kind - 1),
                                               0, 1);
    if (!legend->pLabels) return 8;
    // The entry count is one less than the count of the labels object.
    const INT16 entries = static_cast<INT16>(legend->pLabels->nCount - 1);
    if (entries < 1) {
        DestroyScaleLabels(legend->pLabels);
        legend->pLabels = nullptr;
        return 0;
    }
    legend->nEntries = entries;
    // The texts are borrowed from the labels and stay valid only as long as those do.
    legend->ppTexts = legend->pLabels->ppTexts;
    legend->pEntries =
        static_cast<LegendEntry *>(_AllocPtrClear(static_cast<INT32>(sizeof(LegendEntry)) * entries, kModule, __LINE__));
    if (!legend->pEntries || vztypes2d::BuildLegendEntries(graph, access, legend) != 0) {
        FreeLegendClass(graph, legend);
        return 8;
    }
    return 0;
}

// Releases the entries and the labels, which are all the legend owns. The texts go with the
// labels, and the box, font and look stay with the graph.
void FreeLegendClass(Graph *, LegendClass *legend) {
    if (!legend) return;
    if (legend->pEntries) _FreePtr(legend->pEntries, kModule, __LINE__);
    DestroyScaleLabels(legend->pLabels);
    legend->pEntries = nullptr;
    legend->pLabels = nullptr;
    legend->ppTexts = nullptr;
    legend->nEntries = 0;
}

INT16 DoColorLegend(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 kind) {
    // The lowest flag bit switches the legend on; without it nothing is built and the call
    // succeeds.
    if (!(graph->attr.legend.flags & 1)) return 0;
    LegendClass legend;
    INT16 status = InitLegendClass(graph, access, &legend, kind);
    if (status == 0 && legend.nEntries > 0) status = vztypes2d::DrawLegend(env, graph, access, &legend);
    FreeLegendClass(graph, &legend);
    return status;
}

// Puts the legend at the right (0), left (1) or bottom (2) of the chart and stores box, kind and
// grid counts in the graph. Any other position leaves the box and counts alone but still marks the
// layout as valid.
INT16 PlaceDefaultLegend(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 position) {
    LegendClass legend;
    const INT16 status = InitLegendClass(graph, access, &legend, 1);
    LegendLook &look = graph->attr.legend;
    FontInst &font = graph->LObj.fonts[kFontLegend];
    const INT16 n = legend.nEntries;
    if (status == 0 && n > 0 && (position == 0 || position == 1)) {
        // The more entries, the smaller the font, though never below 350: with 40 entries the size
        // is at most 500, with 100 the quotient of 200 is raised to 350.
        font.nSize = Saturate16(std::max<INT32>(350, std::min<INT32>(std::abs(static_cast<INT32>(font.nSize)), 20000 / n)));
        // An entry too wide for a side legend shrinks the font.
        if (WidestText(env, &legend) > 8000) {
            // The fit works on a copy, and its size is taken over only if smaller, so this step
            // can shrink the font but not enlarge it.
            FontInst fitted = font;
            INT16 w = 8000, h = 2000;
            FindLabelBestFit(env, legend.ppTexts, &fitted, &w, &h, 300, 2500);
            font.nSize = std::min(font.nSize, fitted.nSize);
        }
        const INT16 cap = T16(1.2 * font.nSize);
        // An unset cap is filled in and a larger one lowered; a smaller cap is kept.
        if (look.nSizeCap <= 0 || look.nSizeCap > cap) look.nSizeCap = cap;
    }
    if (status == 0) {
        if (PieMode(graph, &legend)) look.nKind = 0;
        const Box16 &frame = graph->LObj.rcFrame;
        const INT32 frameH = frame.top - frame.bottom, frameW = frame.right - frame.left;
        Box16 &box = look.box;
        // With a frame from 10000 down to -10000 and a height of 6000 the top becomes 10000 - 7000
        // = 3000 and the bottom -3000. A legend taller than the frame sticks out equally above and
        // below until the edges stop it.
        auto centreVertically = [&](INT32 height) {
            const INT32 top = std::min(kEdge, frame.top - (frameH - height) / 2);
            box.top = Saturate16(top);
            box.bottom = Saturate16(std::max(-kEdge, top - height));
        };
        if (n > 0 && (position == 0 || position == 1)) {
            look.nKind = position == 0 ? 0 : 1;
            look.nPosition = position == 0 ? 0 : 2;
            legend.nStoredColumns = 1;
            // One column is asked for, and the row count of 0 lets the height limit decide the
            // rows.
            const vztypes2d::LegendGrid g = vztypes2d::LayoutLegendGrid(env, graph, access, &legend,
                                                                        position == 0 ? 8500 : 7500, 20000, 1, 0);
            if (position == 0) {
                box.right = Saturate16(kEdge);
                box.left = Saturate16(std::max(-kEdge, kEdge - g.width));
            } else {
                box.left = Saturate16(-kEdge);
                box.right = Saturate16(std::min(kEdge, -kEdge + g.width));
            }
            centreVertically(g.height);
            look.nColumns = g.columns;
            look.nRows = g.rows;
        } else if (n > 0 && position == 2) {
            look.nKind = 3;
            look.nPosition = 1;
            // Asking for as many columns as entries gives one row if the grid limit allows it. Six
            // cells 6000 wide exceed 30000, so they become 5 columns in 2 rows.
            const vztypes2d::LegendGrid g = vztypes2d::LayoutLegendGrid(env, graph, access, &legend, 31000, 8000, n, 0);
            box.bottom = Saturate16(-kEdge);
            const INT32 left = std::max(-kEdge, frame.left + (frameW - g.width) / 2);
            box.left = Saturate16(left);
            box.right = Saturate16(std::min(kEdge, left + g.width));
            box.top = Saturate16(std::min(kEdge, -kEdge + g.height));
            look.nColumns = g.columns;
            look.nRows = g.rows;
        }
        // The flag makes the next DrawLegend start from this box and grid instead of computing its
        // own.
        look.bLayoutValid = 1;
    }
    FreeLegendClass(graph, &legend);
    return status;
}

// Sizes the box anew around the stored grid. Its upper left corner stays put unless the box would
// pass the right or bottom edge.
INT16 RecalcLegend(DrawEnvironment *env, Graph *graph) {
    BoundAccess bound(graph);
    if (bound.status) return bound.status;
    LegendClass legend;
    INT16 status = InitLegendClass(graph, &bound.access, &legend, 1);
    LegendLook &look = graph->attr.legend;
    if (status == 0 && legend.nEntries > 0) {
        Box16 &box = look.box;
        // The limits are the present width plus 500 and the distance from the top of the box to
        // the lower edge at -16000. They matter only for a count that is not stored.
        const vztypes2d::LegendGrid g = vztypes2d::LayoutLegendGrid(
            env, graph, &bound.access, &legend, Saturate16(box.right - box.left + 500), Saturate16(box.top + 16000), look.nColumns,
            look.nRows);
        INT32 right = box.left + g.width;
        if (right > kEdge) {
            right = kEdge;
            // The box slides left by the overshoot: left 12000 and width 6000 would end at 18000,
            // so it becomes 10000 to 16000.
            box.left = Saturate16(kEdge - g.width);
        }
        box.right = Saturate16(right);
        INT32 bottom = box.top - g.height;
        if (bottom < -kEdge) {
            bottom = -kEdge;
            box.top = Saturate16(g.height - kEdge);
        }
        box.bottom = Saturate16(bottom);
        look.nColumns = g.columns;
        look.nRows = g.rows;
        look.bLayoutValid = 1;
    }
    FreeLegendClass(graph, &legend);
    return status;
}

// Reports the layout for a box of the caller's, which may be enlarged or moved, while the graph's
// stored grid stays untouched. After a successful setup the return value is the fit result, where
// 1 means that it fitted and 0 that the box was changed. Null output pointers are skipped.
INT16 GetLegendLayoutInformation(DrawEnvironment *env, Graph *graph, Box16 *box, INT16 *cellWidth,
                                 INT16 *cellHeight, INT16 *xOffset, INT16 *yOffset, INT32 *origin) {
    BoundAccess bound(graph);
    if (bound.status) return bound.status;
    LegendClass legend;
    // Without a legend class the outputs stay as they were.
    if (InitLegendClass(graph, &bound.access, &legend, 1) != 0) return 8;
    const vztypes2d::LegendBoxLayout l = vztypes2d::LayoutLegendInBox(env, graph, &bound.access, &legend, box);
    // This is the step from one cell to the next, gaps included: a cell of 4000 with a gap of 250
    // reports 4500.
    if (cellWidth) *cellWidth = Saturate16(l.cell.width + 2 * l.columnGap);
    if (cellHeight) *cellHeight = Saturate16(l.cell.height + 2 * l.rowGap);
    if (xOffset) *xOffset = 0;
    if (yOffset) *yOffset = 0;
    if (origin) {
        origin[0] = l.origin[0];
        origin[1] = l.origin[1];
    }
    FreeLegendClass(graph, &legend);
    return l.result;
}

}  // extern "C"
