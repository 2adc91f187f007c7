// Bar charts: vertical and horizontal bars through the shared series
// driver, and the bar pass procedures the line and area drawers borrow.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawenv.h"
#include "vz_core.h"
#include "vz_sfx.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

// A remainder above this, left over after a picture bar's whole tiles, earns one more tile.
constexpr REAL kTol = 1e-14;
using vzcodes::kObjRisers;
using vzcodes::kObjShadow;
using vzcodes::kNoDetect;
// The longest picture tile: the span of the 16-bit device space.
constexpr REAL kMaxTile = 65535.0;

// The riser boxes of a space: one Box16 per group, edges by index
// 0 left, 1 top, 2 right, 3 bottom.
INT16 *Boxes(AxisSpace *space) { return static_cast<INT16 *>(space->pSerQDR); }
// Returns a reference so that the pass procedures can write through it. Nothing is checked here:
// pSerQDR must hold four INT16 per group. The bottom of group 2, for example, is element 4 * 2 + 3
// = 11.
INT16 &Edge(AxisSpace *space, INT16 group, INT16 edge) { return Boxes(space)[4 * group + edge]; }

// Hands out a copy, so a drawer may order or shift the corners while the shared edges stay as they
// are. Stacked series need that, because the next one starts from an edge this one left behind.
Box16 BoxOf(AxisSpace *space, INT16 group) {
    const INT16 *b = &Boxes(space)[4 * group];
    return {b[0], b[1], b[2], b[3]};
}

// Compares for equality only, so the corners may be in either order. Zero-length bars and unplaced
// points, whose edges the placing procedures make equal, both count as empty.
bool Empty(const Box16 &b) { return b.left == b.right || b.top == b.bottom; }

// Narrows without clamping, so the sum must already fit in 16 bits.
INT16 Offset(INT32 v, INT16 by) { return static_cast<INT16>(v + by); }

// The edge moved by the next series: m becomes s - m.
void NextSeries(AxisSpace *space) { space->nMovingEdge = static_cast<INT16>(space->nAltSum - space->nMovingEdge); }

// A series' riser is suppressed when, with suppression on (339), a
// series-wide suppression record (340, target 1) holds less than the full
// value. Only the picture and shadow passes honour it.
bool SuppressedRiser(Graph *graph, INT16 series) {
    return vzcore::PointSuppressionOn(graph) && vzcore::PointSuppressPercent(graph, series, 0, 1) < 100;
}

INT16 DrawRiser(DrawEnvironment *env, Graph *graph, INT16 shape, AreaInst *area, LineInst *line, Box16 b,
                INT16 objectId, INT16 series, INT16 group) {
    // Works on the by-value copy. Callers may therefore pass reversed corners, as picture tiles on
    // a descending axis do.
    OrderCorners(&b.left, &b.top, &b.right, &b.bottom);
    // Shapes 0 and 1 are plain rectangles; any other number is drawn as a marker fitted to the
    // same box.
    if (shape != 0 && shape != 1)
        return DrawMarker(env, graph, shape, area, line, &b, objectId, series, group, nullptr, 2);
    return DrawRect(env, area, line, b.left, b.top, b.right, b.bottom, objectId, series, group, nullptr, 2);
}

// Only layout 2 gives each series a slot of its own, with count as the slot number. This must run
// before the boxes are read, since it rewrites their across edges. The other layouts share slot 0,
// set once by SetupBarPass.
INT16 SlotsForSideBySide(Graph *graph, RiserPoint *point, AxisSpace *space, INT16 orientation, INT16 count,
                         INT16 groups) {
    if (graph->opt2D.nRiserLayout == 2) SetBarSlots(point, space, orientation, count, groups);
    return 0;
}

INT16 BarObject(const Graph *graph, INT16 id) { return graph->bNoDataDetect ? kNoDetect : id; }

// Widens [low, high] (both starting at 0) by the x and y offsets of the
// effect entries of one colour record: the two words after its type.
void EffectOffsets(const ColorInst &colour, INT32 &lowX, INT32 &highX, INT32 &lowY, INT32 &highY) {
    if (!colour.hOrvane) return;
    const SFXBlock *block = static_cast<const SFXBlock *>(LockHandle(colour.hOrvane));
    if (!block) return;
    // The ranges only ever widen. Offsets 5 and -3 give low -3 and high 5, while a lone 5 leaves
    // low at its starting 0.
    for (const SFXEntry &e : block->entries) {
        lowX = std::min<INT32>(lowX, e.common[1]);
        highX = std::max<INT32>(highX, e.common[1]);
        lowY = std::min<INT32>(lowY, e.common[2]);
        highY = std::max<INT32>(highY, e.common[2]);
    }
    UnlockHandle(colour.hOrvane);
}

}  // namespace

namespace vztypes2d {

INT16 BarsEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation) {
    return Bars2D(env, graph, access, box->left, box->top, box->right, box->bottom, orientation);
}

}  // namespace vztypes2d

extern "C" {

// Writes only the two edges across the bar, for all groups; the value edges belong to the placing
// procedures.
void SetBarSlots(RiserPoint *, AxisSpace *space, INT16 orientation, INT16 slot, INT16 groups) {
    for (INT16 i = 0; i < groups; ++i) {
        REAL start = 0, end = 0;
        NumWhereOrdBar(&space->ord, slot, i, space->nBarSubSlot, &start, &end);
        // The fraction is dropped before the plot origin is added: start 12.7 with a plot left of
        // 100 gives 112.
        const INT32 s = static_cast<INT32>(start), e = static_cast<INT32>(end);
        if (orientation == 1) {
            Edge(space, i, 0) = Offset(s, space->plotBox.left);
            Edge(space, i, 2) = Offset(e, space->plotBox.left);
        } else {
            // For horizontal bars the slot runs in y, so its start becomes the bottom edge and its
            // end the top.
            Edge(space, i, 3) = Offset(s, space->plotBox.bottom);
            Edge(space, i, 1) = Offset(e, space->plotBox.bottom);
        }
    }
}

// Prepares the edge numbers that the placing and drawing procedures share, puts the starting edge
// of each box on the base line and, unless bars stand side by side, sets the slots. It has to run
// before any point of the pass is placed.
INT16 SetupBarPass(Graph *graph, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16 orientation, INT16,
                   INT16 groups) {
    INT16 base = 0;
    GetBaseLoc(space, &base);
    const bool stacked = graph->opt2D.nRiserLayout == 1 || graph->opt2D.nRiserLayout == 3;
    if (orientation == 1) {
        space->nMovingEdge = 1;
        // NextSeries replaces m by sum - m. With sum 4 the moving edge alternates 1, 3, 1, so each
        // stacked bar starts where the previous one ended. With sum 2 it stays 1, and every bar
        // starts at the base.
        space->nAltSum = stacked ? 4 : 2;
        // Sum minus the moving edge always gives the opposite edge here, top for bottom and the
        // reverse, whether stacked or not.
        space->nCollapseSum = 4;
    } else {
        space->nMovingEdge = 2;
        // The same scheme for left (0) and right (2): sum 2 alternates 2, 0, 2 and sum 4 stays at
        // 2.
        space->nAltSum = stacked ? 2 : 4;
        space->nCollapseSum = 2;
    }
    // The edge opposite the first moving edge: bottom for vertical bars, left for horizontal ones.
    const INT16 edge = orientation == 1 ? 3 : 0;
    const INT16 at = Offset(base, orientation == 1 ? space->plotBox.bottom : space->plotBox.left);
    for (INT16 g = 0; g < groups; ++g) Edge(space, g, edge) = at;
    if (graph->opt2D.nRiserLayout != 2) SetBarSlots(point, space, orientation, 0, groups);
    graph->highlightHint = 0;
    return 0;
}

// An unplaced point copies the opposite edge, which makes the box empty and keeps a stack intact.
// With the plot bottom at 0, a first series at 30 sets the top to 30; a missing second sets the
// bottom to 30 as well; a third at 70 then spans 30 to 70.
static INT16 PlaceBar(RiserPoint *point, AxisSpace *space, INT16 group, INT16 origin) {
    const INT16 m = space->nMovingEdge;
    Edge(space, group, m) = point->bPlaced ? Offset(point->pos[0], origin)
                                            : Edge(space, group, static_cast<INT16>(space->nCollapseSum - m));
    return 0;
}

// Takes both ends from the point instead of relying on the previous series. The second edge is
// nAltSum - m, which is the opposite edge only with the stacked sums. An unplaced point zeroes
// both, so its box is empty.
static INT16 PlaceNegBar(RiserPoint *point, AxisSpace *space, INT16 group, INT16 origin) {
    const INT16 m = space->nMovingEdge, other = static_cast<INT16>(space->nAltSum - m);
    Edge(space, group, m) = point->bPlaced ? Offset(point->pos[0], origin) : 0;
    Edge(space, group, other) = point->bPlaced ? Offset(point->pos[1], origin) : 0;
    return 0;
}

INT16 PlaceBarPointVert(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16, INT16 group) {
    return PlaceBar(point, space, group, space->plotBox.bottom);
}

INT16 PlaceBarPointHorz(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16, INT16 group) {
    return PlaceBar(point, space, group, space->plotBox.left);
}

INT16 PlaceNegBarPointVert(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16,
                           INT16 group) {
    return PlaceNegBar(point, space, group, space->plotBox.bottom);
}

INT16 PlaceNegBarPointHorz(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16,
                           INT16 group) {
    return PlaceNegBar(point, space, group, space->plotBox.left);
}

INT16 DrawBarSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access, AxisSpace *space,
                    INT16 orientation, INT16, INT16 groups, INT16 count) {
    const INT16 id = BarObject(graph, kObjRisers);
    const INT16 absSeries = point->nAbsSeries;
    SlotsForSideBySide(graph, point, space, orientation, count, groups);
    const bool exchanged = graph->opt2D.bExchangedRoles != 0;
    const INT16 offset = graph->opt2D.nColorOffset;
    INT16 status = 0;
    for (INT16 g = 0; g < groups && status == 0; ++g) {
        const INT16 absGroup = AccGroupsCon2Abs(access, g);
        const INT16 shape = GetQDRShape(graph, absSeries);
        // With exchanged roles the colour comes from the local group number and the series number,
        // both shifted by nColorOffset, rather than from the absolute group.
        AreaInst *area = exchanged ? GetQDRColor(graph, static_cast<INT16>(absSeries + offset),
                                                 static_cast<INT16>(g + offset))
                                   : GetQDRColor(graph, absSeries, absGroup);
        const Box16 b = BoxOf(space, g);
        if (Empty(b)) continue;
        // The series and group numbers passed along with the object are swapped too when the roles
        // are exchanged.
        status = DrawRiser(env, graph, shape, area, GetQDRBorder(graph, absSeries), b, id,
                           exchanged ? absGroup : absSeries, exchanged ? absSeries : absGroup);
    }
    // Turns the edge once per series, after the boxes have been read; turning it earlier would
    // make the next series overwrite the wrong end.
    NextSeries(space);
    return status;
}

INT16 DrawPictureBarSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                           AxisSpace *space, INT16 orientation, INT16, INT16 groups, INT16 count) {
    const INT16 id = BarObject(graph, kObjRisers);
    const INT16 absSeries = point->nAbsSeries;
    const INT16 shape = GetQDRShape(graph, absSeries);
    // The moving edge still turns, so that the stacked series after this
    // one keep their own segments.
    if (SuppressedRiser(graph, absSeries)) {
        NextSeries(space);
        return 0;
    }
    SlotsForSideBySide(graph, point, space, orientation, count, groups);
    const NumAxis *axis = space->pValueAxis;
    const ScaleSettings *st = space->pValueSettings;
    // Without settings, or with a zero range, the tile length becomes 0 and the bars are drawn
    // plain.
    const REAL raw = st ? st->fRawMax - st->fRawMin : 0;
    // The device length of one axis step: a step of 20 in a range of 100 over a length of 5000
    // gives tiles of 1000.
    const REAL t = raw != 0 ? axis->fStep / raw * space->nValueLength : 0;
    const REAL d = axis->bDescending ? -t : t;
    INT16 status = 0;
    for (INT16 g = 0; g < groups && status == 0; ++g) {
        const INT16 absGroup = AccGroupsCon2Abs(access, g);
        AreaInst *area = GetQDRColor(graph, absSeries, absGroup);
        LineInst *border = GetQDRBorder(graph, absSeries);
        Box16 b = BoxOf(space, g);
        // The length below is top minus bottom or right minus left, so the corners have to be in
        // order first.
        OrderCorners(&b.left, &b.top, &b.right, &b.bottom);
        if (Empty(b)) continue;
        // A tile shorter than one virtual unit would need unbounded tiles,
        // and one longer than the whole 16-bit space cannot be placed:
        // either way the bar is drawn plain.
        if (!(std::fabs(t) >= 1.0 && std::fabs(t) <= kMaxTile)) {
            // The test is written negated so that a NaN tile length also ends up here.
            status = DrawRiser(env, graph, shape, area, border, b, id, absSeries, absGroup);
            continue;
        }
        // The clip rectangle is made but, as the tiles are drawn, not applied.
        Rect32 clip = {b.left, b.top, b.right, b.bottom};
        // A bar whose clip rectangle can't be made is skipped without an error status.
        if (!CLIP_CreateRect(env, &clip)) continue;
        const bool vertical = orientation == 1;
        const REAL length = vertical ? b.top - b.bottom : b.right - b.left;
        const REAL whole = std::trunc(length / std::fabs(t));
        // A length of 2500 with tiles of 1000 gives two whole tiles and a remainder, so n is 3; a
        // length of 2000 gives 2.
        const INT32 n = static_cast<INT32>(whole) + (length - whole * std::fabs(t) > kTol ? 1 : 0);
        // Tiles start at the end of the bar nearer the axis minimum, which is the top or right on
        // a descending axis, where d is negative.
        const INT32 start = vertical ? (axis->bDescending ? b.top : b.bottom) : (axis->bDescending ? b.right : b.left);
        for (INT32 k = 0; k < n && status == 0; ++k) {
            // Each edge is computed from k rather than summed, so truncation does not build up and
            // neighbours share an edge: d = 33.4 gives 0, 33, 66, 100.
            const INT16 from = Offset(start + static_cast<INT32>(k * d), 0);
            const INT16 to = Offset(start + static_cast<INT32>((k + 1) * d), 0);
            const Box16 tile = vertical ? Box16{b.left, to, b.right, from} : Box16{from, b.top, to, b.bottom};
            status = DrawRiser(env, graph, shape, area, border, tile, id, absSeries, absGroup);
        }
    }
    NextSeries(space);
    return status;
}

INT16 DrawBarShadowSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                          AxisSpace *space, INT16 orientation, INT16, INT16 groups, INT16 count) {
    const INT16 id = BarObject(graph, kObjShadow);
    const INT16 absSeries = point->nAbsSeries;
    if (SuppressedRiser(graph, absSeries)) {
        NextSeries(space);
        return 0;
    }
    SlotsForSideBySide(graph, point, space, orientation, count, groups);
    const INT16 dx = graph->opt2D.shadowOffset[0], dy = graph->opt2D.shadowOffset[1];
    INT16 status = 0;
    for (INT16 g = 0; g < groups && status == 0; ++g) {
        const INT16 shape = GetQDRShape(graph, absSeries);
        Box16 b = BoxOf(space, g);
        // Only the copy is shifted; the shared edges stay put for the series that follow.
        b = {Offset(b.left, dx), Offset(b.top, dy), Offset(b.right, dx), Offset(b.bottom, dy)};
        if (Empty(b)) continue;
        status = DrawRiser(env, graph, shape, graph->pShadowArea, graph->pShadowLine, b, id, absSeries,
                           AccGroupsCon2Abs(access, g));
    }
    NextSeries(space);
    return status;
}

// Grows the rectangle to cover the effect offsets of the node's area, line and font. A null
// argument or a failed lock leaves it unchanged.
void SFX_PadRect(Rect32 *rect, const DetNodeRef *ref) {
    if (!rect || !ref) return;
    const DetNode *node = LockDetNodeRef(ref);
    if (!node) return;
    INT32 lowX = 0, highX = 0, lowY = 0, highY = 0;
    AreaInst *area = node->pArea;
    LineInst *line = node->pLine;
    FontInst *font = node->pFont;
    if (area) EffectOffsets(area->color, lowX, highX, lowY, highY);
    if (line) EffectOffsets(line->color, lowX, highX, lowY, highY);
    if (font) EffectOffsets(font->color, lowX, highX, lowY, highY);
    rect->left += lowX;
    rect->right += highX;
    // Effect offsets count y downwards while the rectangle's top is its larger y, hence the
    // subtraction. An offset of (5, 4) moves right by 5 and bottom by -4, leaving left and top
    // alone.
    rect->top -= lowY;
    rect->bottom -= highY;
    UnlockDetNodeRef(ref);
}

INT16 Bars2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right, INT16 bottom,
             INT16 orientation) {
    // The depth look takes over the whole chart, including its own buffers and passes.
    if (graph->opt2D.bDepthLook)
        return Bars3D(env, graph, access, left, top, right, bottom, orientation);
    using vztypes2d::Riser;
    const RiserProcs procs =
        vztypes2d::ChartProcs(graph, orientation, {Riser::kBars, Riser::kLines, Riser::kAreas}, {2, 0, 1});
    const Box16 box = {left, top, right, bottom};
    return vztypes2d::RunRiserChart(env, graph, access, box, orientation, procs, AccGroupsCount(access));
}

}  // extern "C"
