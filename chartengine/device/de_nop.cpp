// Detection-only drawing procedures: each primitive becomes a detection node
// and nothing is painted (the dry run of the drawing pipeline).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "de_procs.h"
#include "de_raster.h"

namespace {

using vzdevice::kOutOfMemory;

using vzdevice::Ordered;
using vzdevice::OrderedBox;

// Turns drawing calls into detection nodes that carry the shape's geometry, with no mapping to
// device pixels. Rectangles, labels and text boxes go through RecordRect, slice walls through
// RecordCrust and point lists through RecordPoly, while lines, slices and arcs build their record
// in place; InsertDetNode's status goes back to the caller. DetectionDrawProcs lists the
// procedures in the slot order of the raster table, so the drawing code can run with either one.
// Ordered, ArcRecord and RecordPoly are also called by the raster procedures, so a change to them
// alters painting too.
INT16 RecordRect(DrawEnvironment *env, INT16 kind, const Rect32 &r, AreaInst *area, LineInst *line,
                 FontInst *third, VZ_DET_TAIL) {
    return vzdevice::InsertDetNode(env, kind, objectId, series, group, extraLength, extra, area, line, third,
                                   &r, sizeof r);
}

// Halves truncating; the sum is taken wide so that no rectangle overflows it.
INT32 Half(INT32 a, INT32 b) { return static_cast<INT32>((static_cast<int64_t>(a) + b) / 2); }

// Outer is 1 for the outer wall and 0 for the inner wall of a ring. Depth comes before ringPct
// here, but CalcCrustInfo takes them the other way round; both are INT16, so a swap would compile
// unnoticed.
INT16 RecordCrust(DrawEnvironment *env, INT16 outer, AreaInst *area, LineInst *line, const Rect32 *rect,
                  const Point32 *first, const Point32 *second, INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    CrustInfo crust;
    // A failed calculation returns its own status before a node is inserted, so no half-filled
    // crust is recorded.
    if (INT16 s = CalcCrustInfo(&crust, outer, rect, first, second, ringPct, depth)) return s;
    return vzdevice::InsertDetNode(env, kDetCrust, vzdevice::AbsId(objectId), series, group, extraLength, extra, area, line,
                                   nullptr, &crust, sizeof crust);
}

}  // namespace

extern "C" {

INT16 NOP_DrawLine(DrawEnvironment *env, LineInst *line, INT16 x1, INT16 y1, INT16 x2, INT16 y2, VZ_DET_TAIL) {
    // A null line is accepted here and recorded with width 0, whereas SDM_DrawLine refuses it with
    // kMissingArgument.
    const vzdevice::LineShape shape{{x1, y1}, {x2, y2}, line ? line->nWidth : INT16{0}};
    return vzdevice::InsertDetNode(env, kDetLine, objectId, series, group, extraLength, extra, nullptr, line,
                                   nullptr, &shape, sizeof shape);
}

INT16 NOP_DrawRect(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left, INT16 top, INT16 right,
                   INT16 bottom, VZ_DET_TAIL) {
    return RecordRect(env, kDetRect, Ordered(env, left, top, right, bottom), area, line, nullptr, objectId,
                      series, group, extra, extraLength);
}

// Shares the body of NOP_DrawRect, so both parameter lists must stay identical and a change there
// applies here too. The alias names its target as a plain string, which matches only because
// extern "C" keeps the symbol unmangled.
INT16 NOP_DrawEllipse(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left, INT16 top, INT16 right,
                      INT16 bottom, VZ_DET_TAIL) __attribute__((alias("NOP_DrawRect")));

// The rectangle is recorded as given, without the ordering NOP_DrawRect applies, and must not be
// null. The two unnamed corner sizes have no effect on the node.
INT16 NOP_DrawRoundedRect(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect, INT16,
                          INT16, VZ_DET_TAIL) {
    return RecordRect(env, kDetRect, *rect, area, line, nullptr, objectId, series, group, extra, extraLength);
}

INT16 NOP_DrawPolygon(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third, INT16 count,
                      const INT16 *points, VZ_DET_TAIL) {
    return vzdevice::RecordPoly(env, kDetPolygon, area, line, third, count, points, objectId, series, group, extra,
                      extraLength);
}

// Differs from NOP_DrawPolygon only in the node kind, which is what tells a polyline from a
// polygon later.
INT16 NOP_DrawPolyline(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third, INT16 count,
                       const INT16 *points, VZ_DET_TAIL) {
    return vzdevice::RecordPoly(env, kDetEffectsPolygon, area, line, third, count, points, objectId, series, group, extra,
                      extraLength);
}

INT16 NOP_DrawSlice(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect, const Point32 *first,
                    const Point32 *second, INT16 ringPct, VZ_DET_TAIL) {
    SliceInfo slice;
    CalcSliceInfo(&slice, rect, first, second, ringPct);
    // The id is recorded without its sign, as the raster procedures do for their nodes: there a
    // negative id means a node without painting, so -7 and 7 name the same object.
    return vzdevice::InsertDetNode(env, kDetSlice, vzdevice::AbsId(objectId), series, group, extraLength, extra, area, line,
                                   nullptr, &slice, sizeof slice);
}

// The cut face: centre, edge point, and both moved down by the depth.
INT16 NOP_DrawSliceFace(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                        const Point32 *edge, INT16 depth, INT16, VZ_DET_TAIL) {
    const auto cx = static_cast<INT16>(Half(rect->left, rect->right));
    const auto cy = static_cast<INT16>(Half(rect->top, rect->bottom));
    const auto x = static_cast<INT16>(edge->x), y = static_cast<INT16>(edge->y);
    // The corners run round the face so that the outline does not cross itself. Virtual y grows
    // upwards, hence the subtraction: a centre of (50, 50), an edge point of (100, 50) and depth
    // 10 give (50, 50), (100, 50), (100, 40), (50, 40).
    const INT16 points[8] = {cx, cy, x, y, x, static_cast<INT16>(y - depth), cx, static_cast<INT16>(cy - depth)};
    return NOP_DrawPolygon(env, area, line, nullptr, 4, points, vzdevice::AbsId(objectId), series, group, extra, extraLength);
}

// Nothing of the outer wall shows when the slice lies wholly at the back.
INT16 NOP_DrawSliceCrust(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                         const Point32 *first, const Point32 *second, INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    // Returns success with no node. With the centre line at y 50, a first point (60, 70) and a
    // second (40, 80) are both above it and the first is not to the left, so the wall is skipped.
    if (vzdevice::OuterWallHidden(rect, first, second)) return 0;
    return RecordCrust(env, 1, area, line, rect, first, second, depth, ringPct, objectId, series, group, extra,
                       extraLength);
}

INT16 NOP_DrawSliceRing(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                        const Point32 *first, const Point32 *second, INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    // The inner wall is skipped when both points lie below the centre line and the second is not
    // left of the first: with the line at 50, (40, 20) and (60, 30) record nothing.
    if (!vzdevice::InnerWallShows(rect, first, second)) return 0;
    return RecordCrust(env, 0, area, line, rect, first, second, depth, ringPct, objectId, series, group, extra,
                       extraLength);
}

INT16 NOP_DrawArc(DrawEnvironment *env, LineInst *line, const Rect32 *rect, const Point32 *first,
                  const Point32 *second, VZ_DET_TAIL) {
    const WedgeInfo wedge = vzdevice::ArcRecord(rect, first, second);
    return vzdevice::InsertDetNode(env, kDetArc, objectId, series, group, extraLength, extra, nullptr, line,
                                   nullptr, &wedge, sizeof wedge);
}

// The text is not measured: the box is widened by a margin instead.
INT16 NOP_DrawLabel(DrawEnvironment *env, FontInst *font, const Box16 *box, const char *, VZ_DET_TAIL) {
    Rect32 r = OrderedBox(env, box);
    // Negative insets move the edges outwards, 100 units on the left and right and 80 at the top
    // and bottom.
    xInsetRect(&r, -100, -80);
    return RecordRect(env, kDetRectangle, r, nullptr, nullptr, font, objectId, series, group, extra, extraLength);
}

// The box is recorded without the margin NOP_DrawLabel adds. The last Box16 pointer is unnamed, so
// nothing is written through it.
INT16 NOP_DrawRotLabel(DrawEnvironment *env, FontInst *font, const Box16 *anchor, const char *, void *, Box16 *,
                       VZ_DET_TAIL) {
    return RecordRect(env, kDetRotatedRect, OrderedBox(env, anchor), nullptr, nullptr, font, objectId, series,
                      group, extra, extraLength);
}

// The footnote, subtitle and title record their own series numbers.
INT16 NOP_DrawPara(DrawEnvironment *env, FontInst *font, AreaInst *area, LineInst *line, const Box16 *box,
                   const char *, VZ_DET_TAIL) {
    // The caller's series is replaced for these ids: 3 gives 2, 4 gives 1 and 5 gives 0. Other ids
    // keep the series passed in.
    if (objectId >= 3 && objectId <= 5) series = static_cast<INT16>(5 - objectId);
    return RecordRect(env, kDetRectangle, OrderedBox(env, box), area, line, font, objectId, series, group, extra,
                      extraLength);
}

}  // extern "C"

namespace vzdevice {

Rect32 Ordered(DrawEnvironment *env, INT16 left, INT16 top, INT16 right, INT16 bottom) {
    Rect32 r;
    vSetRect(env, &r, left, top, right, bottom);
    return r;
}

Rect32 OrderedBox(DrawEnvironment *env, const Box16 *b) { return Ordered(env, b->left, b->top, b->right, b->bottom); }

// 2 pi is added to an end angle below the start angle.
WedgeInfo ArcRecord(const Rect32 *rect, const Point32 *first, const Point32 *second) {
    constexpr REAL kTwoPi = 6.283185307179586;
    WedgeInfo wedge{};
    wedge.rect = *rect;
    wedge.startPoint = *first;
    wedge.endPoint = *second;
    const REAL start = xPt2Radians(first, rect);
    const REAL end = xPt2Radians(second, rect);
    wedge.startAngle = start;
    // Keeps the end from falling below the start: 5.5 and 0.5 become 5.5 and about 6.78. Equal
    // angles stay equal, giving an empty arc that SDM_DrawArc does not paint.
    wedge.endAngle = end < start ? end + kTwoPi : end;
    return wedge;
}

// The node takes the list over; on failure the list is freed here.
INT16 RecordPoly(DrawEnvironment *env, INT16 kind, AreaInst *area, LineInst *line, FontInst *third,
                 INT16 count, const INT16 *points, VZ_DET_TAIL) {
    PolyHandle poly = vzdevice::PolyOf(count, points);
    if (!poly) return kOutOfMemory;
    // The node's data is the handle itself, not the points, so after a success the caller must not
    // free the list.
    const INT16 status = vzdevice::InsertDetNode(env, kind, objectId, series, group, extraLength, extra, area,
                                                 line, third, &poly, sizeof poly);
    if (status) FreePolyHandle(poly);
    return status;
}

PolyHandle PolyOf(INT16 count, const INT16 *points) {
    PolyHandle poly = AllocPolyHandle(count);
    // The test of poly covers both a failed allocation and a failed append, which sets it to null
    // below. A count of zero or less adds no points. The last argument is true for the first point
    // only.
    for (INT16 i = 0; poly && i < count; ++i) {
        if (!AddPolyPoint(&poly, points[2 * i], points[2 * i + 1], i == 0)) {
            FreePolyHandle(poly);
            poly = nullptr;
        }
    }
    return poly;
}

// Slot 20 keeps the raster font selection: a dry run measures text too.
const DrawProcs &DetectionDrawProcs() {
    // Slots are filled by position, so the order must follow DrawProcs, and each EmptyProc must
    // spell out its slot's argument types. The table is built on the first call, which also builds
    // the raster table it reads setFont from.
    static const DrawProcs procs = {
        NOP_DrawLine,
        NOP_DrawRect,
        NOP_DrawRoundedRect,
        NOP_DrawEllipse,
        NOP_DrawSlice,
        NOP_DrawSliceFace,
        NOP_DrawSliceCrust,
        NOP_DrawSliceRing,
        NOP_DrawArc,
        NOP_DrawPolygon,
        NOP_DrawPolyline,
        NOP_DrawLabel,
        nullptr,
        NOP_DrawPara,
        NOP_DrawRotLabel,
        EmptyProc<INT16, INT16, INT16>,
        EmptyProc<INT16, INT16, INT16, const Rect32 *, const char *, INT16, const INT16 *>,
        EmptyProc<FontInst *>,
        EmptyProc<AreaInst *>,
        EmptyProc<LineInst *>,
        RasterDrawProcs().setFont,
        EmptyProc<void *, void *, void *, void *, void *>,
    };
    return procs;
}

}  // namespace vzdevice
