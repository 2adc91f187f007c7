// The 3D chart's texts: scale labels placed on the cube's edges, pushed off
// the projected edge and turned into the corner the edge's direction on the
// page calls for, and the four axis titles drawn flat into their layout
// rectangles.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "kx_vzsdk.h"
#include "vz_3d.h"
#include "vz_codes.h"
#include "vz_fixed.h"
#include "vz_scale.h"

namespace {

using vzcodes::kType3DScatter;
using vzcodes::kAny;
constexpr INT16 kSmallestFit = 300;
// Draw3DLabelBlock applies these bounds after its measuring pass, so the shared size can end above
// what the tightest label fitted: a smallest fit of 700 is drawn at 850.
constexpr INT16 kUniformLow = 850, kUniformHigh = 1800;
constexpr INT16 kFallbackSize = 96;
constexpr REAL kRadPerDegree = 0.017453292520882225;
constexpr INT16 kBlocks = 8;

using vzfixed::TruncToInt32;
using vzlayout::Saturate16;

// The edge blocks' object ids, and the axis whose labels each carries.
constexpr INT16 kLabelIds[4] = {553, 513, 532, 559};
// Parallel to kLabelIds. A block number from 0 to 3 indexes both tables, so their order must
// agree.
constexpr INT16 kLabelAxes[4] = {0, 2, 1, 1};

// The two summary numbers are the items asked of AccSummaryItemAsString, chosen by chart type.
// rectCode counts from 256 into words3D, so 285 means words3D[29].
struct TitleBlock {
    INT16 block, objectId, summary, scatterSummary, rectCode;
};
// In the order they are drawn.
constexpr TitleBlock kTitles[4] = {
    {5, 516, 4, 8, 285}, {4, 556, 3, 5, 288}, {7, 562, 7, 7, 289}, {6, 535, 6, 6, 287}};

bool IsScatter(Graph *graph) { return GetGraphTypeIndex(graph) == kType3DScatter; }

INT16 &Setting(Graph *graph, INT16 block, int which) { return graph->LObj.text3D[block].settings[which]; }
FontInst &BlockFont(Graph *graph, INT16 block) { return graph->attr.text3DFonts[block]; }

// World coordinates wrap at 32 bits as the transform's do; page
// coordinates are held within their range.
using vzfixed::Wrap32;
INT32 Sat32(int64_t v) { return static_cast<INT32>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Start and length of a label's cell on a cube axis, in world units.
void LabelCell(Graph *graph, INT16 axis, INT16 index, INT16 position, INT32 *start, INT32 *length) {
    const Cube3D &c = *graph->view3D.pCube;
    const int64_t L = c.axisLength[axis];
    const int64_t s = c.axisMargin[axis] / 2;
    const int64_t cells = int64_t{c.divisions[axis]} + 1;
    // No cells (an axis without items) gives an empty cell, not a division by 0.
    const int64_t cell = cells > 0 ? L / cells : 0;
    int64_t u;
    // A position is in thousandths of the axis length and marks the cell's middle; -1 leaves the
    // choice to the index. With length 8000, 3 divisions and no margin a cell is 2000, so position
    // 250 gives 2000 - 1000 = 1000 and the cell ends at 3000. By index, scatter charts and axis 1
    // centre the cell on the division line, index 1 running from 1000 to 3000; the rest fill the
    // cell itself, index 1 running from 2000 to 4000.
    if (position != -1)
        u = s + static_cast<int64_t>(std::trunc(static_cast<REAL>(position) * L / 1000.0)) - cell / 2;
    else if (IsScatter(graph) || axis == 1)
        u = s + static_cast<int64_t>(std::trunc((index - 0.5) * static_cast<REAL>(cell)));
    else
        u = s + index * cell;
    *start = Wrap32(u);
    *length = Wrap32(cell);
}

// The label's text width and height in device units.
void Measure3DLabel(DrawEnvironment *env, FontInst *font, const char *text, INT16 *width, INT16 *height) {
    const char *labels[2] = {text, nullptr};
    INT16 w = 0, h = 0;
    GetLabelDimensions(env, labels, font, &w, &h);
    Point32 p{w, h};
    vdScalePoint(env, &p);
    *width = Saturate16(p.x);
    *height = Saturate16(p.y);
}

// The series and group a label's detection node carries.
void LabelItems(Graph *graph, DataAccess *access, INT16 objectId, INT16 index, INT16 *series, INT16 *group) {
    *series = *group = kAny;
    // Scatter charts use the label index as it is; otherwise the access object translates it for
    // 553 and 513. Whatever is not set stays kAny.
    const bool scatter = IsScatter(graph);
    switch (objectId) {
        case 553: *series = scatter ? index : AccSeriesCon2Abs(access, index); break;
        case 513: *group = scatter ? index : AccGroupsCon2Abs(access, index); break;
        default: *series = index; break;
    }
}

// The world segment of a label's cell along its edge.
void LabelSegment(Graph *graph, INT16 objectId, INT32 u, INT32 c, Point3D32 *a, Point3D32 *b) {
    const View3DState &v = graph->view3D;
    const Cube3D &cube = *v.pCube;
    // The outer faces of the left wall and of the floor.
    const INT32 wallX = Wrap32(-int64_t{v.wallThickness[0]}), floorY = Wrap32(-int64_t{v.wallThickness[1]});
    const INT32 E = Wrap32(int64_t{cube.size[0]} - cube.leftWallSlab[0]);
    const INT32 Z = Wrap32(int64_t{v.wallThickness[2]} + cube.size[2] - cube.backWallSlab[2]);
    const INT32 end = Wrap32(int64_t{u} + c);
    // 553 runs along x, 513 along z, and the other two along y on different edges. a is the cell's
    // start and b its end; PlaceLabel derives the side it pushes to from that direction, so the
    // two must not be exchanged.
    switch (objectId) {
        case 553: *a = {u, floorY, 0}; *b = {end, floorY, 0}; break;
        case 513: *a = {E, floorY, u}; *b = {E, floorY, end}; break;
        case 532: *a = {wallX, u, 0}; *b = {wallX, end, 0}; break;
        default: *a = {E, u, Z}; *b = {E, end, Z}; break;
    }
}

Point2D ProjectWorld(Graph *graph, Point3D32 p) {
    Transform3DPoint(graph, &p);
    Point2D out{};
    Project3DPoint(graph, p.x, p.y, p.z, &out);
    return out;
}

// Where the label's box goes: anchored on the edge by the fraction the
// edge's angle gives, pushed off along the normal and turned to a corner.
Box16 PlaceLabel(Graph *graph, INT16 block, INT16 objectId, Point2D pa, Point2D pb, INT32 sw, INT32 sh) {
    const REAL dx = static_cast<REAL>(pb.x) - pa.x, dy = static_cast<REAL>(pb.y) - pa.y;
    const REAL len = std::sqrt(dx * dx + dy * dy);
    // An edge projected to a point has no direction: it runs to the right.
    const REAL sine = len > 0 ? dy / len : 0, cosine = len > 0 ? dx / len : 1;
    // asin alone covers -90 to 90 degrees. The next two lines extend it to the full circle: dx =
    // -1, dy = -1 goes from -45 to 225.
    REAL angle = std::asin(std::clamp(sine, -1.0, 1.0)) / kRadPerDegree;
    if (cosine < 0) angle = 180 - angle;
    if (angle < 0) angle += 360;
    const int quadrant = sine >= 0 ? (cosine >= 0 ? 1 : 2) : (cosine < 0 ? 3 : 4);
    REAL reduced = angle;
    while (reduced > 90) reduced -= 90;
    // In quadrants 2 and 4 the reduced angle counts from the vertical, so the label's width and
    // height change places.
    const bool swap = quadrant == 2 || quadrant == 4;
    const REAL X = swap ? sh : sw, Y = swap ? sw : sh;
    const bool mirrored = objectId == 532;
    REAL g;
    // g is how far along the edge the anchor lies. Near the quadrant's ends it centres the label:
    // for a level edge 1000 long and a label 200 wide, g = 800 / 2000 = 0.4, so the box runs from
    // 400 to 600. In between it is the middle, except that 553 and 513 outside scatter charts
    // slide with the angle, 30 degrees giving a third.
    if (len <= 0)
        g = 0;
    else if (reduced < 15)
        g = (len - X) / (2 * len);
    else if (reduced > 75)
        g = (Y + len) / (2 * len);
    else if (IsScatter(graph) || objectId == 532 || objectId == 559)
        g = 0.5;
    else
        g = reduced / 90;
    const int64_t mx = mirrored ? pb.x - int64_t{TruncToInt32(dx * g)} : pa.x + int64_t{TruncToInt32(dx * g)};
    const int64_t my = mirrored ? pb.y - int64_t{TruncToInt32(dy * g)} : pa.y + int64_t{TruncToInt32(dy * g)};
    // The normal lies 90 degrees clockwise of the edge; small angles get 270 added to stay
    // positive. Page y grows upwards, so a level edge running right has its normal at 270 and its
    // label is pushed down.
    const REAL n = (angle >= 90 ? angle - 90 : angle + 270) * kRadPerDegree;
    const REAL push = 20.0 * Setting(graph, block, kText3DGap);
    const int64_t ox = TruncToInt32(push * std::cos(n)), oy = TruncToInt32(push * std::sin(n));
    // For 532 the sideways push is reversed and the vertical one kept, which puts the label on the
    // edge's other side. The corner must then be exchanged for its diagonal opposite, so that the
    // box still extends away from the edge.
    const int64_t qx = mirrored ? mx - ox : mx + ox, qy = my + oy;
    static constexpr int kMirror[5] = {0, 3, 4, 1, 2};
    const int corner = mirrored ? kMirror[quadrant] : quadrant;
    int64_t l = qx, t = qy, r = qx + sw, bt = qy - sh;  // corner 1: Q top-left
    switch (corner) {
        case 2: l = qx; t = qy + sh; r = qx + sw; bt = qy; break;
        case 3: l = qx - sw; t = qy + sh; r = qx; bt = qy; break;
        case 4: l = qx - sw; t = qy; r = qx; bt = qy - sh; break;
        default: break;
    }
    // The 64-bit sums are held to 32 bits and then to 16, so a far-off label stops at the limit
    // and does not wrap round.
    return {Saturate16(Sat32(l)), Saturate16(Sat32(t)), Saturate16(Sat32(r)), Saturate16(Sat32(bt))};
}

// Lays a copy of a scatter axis out over its raw range, leaving the
// graph's own records as they are.
ScaleLabelSet *ScatterAxisLabels(Graph *graph, DataAccess *access, INT16 axis) {
    // SetRawRange and InitNumAxis work on these local copies. If the axis cannot be laid out the
    // result is null, which Draw3DLabelBlock takes as nothing to draw.
    NumAxis a = graph->LObj.axes[axis == 0 ? kAxisXValue : kAxisSpare1];
    ScaleSettings s = graph->DLObj.scales[axis == 0 ? 0 : 3];
    SetRawRange(&a, &s);
    if (InitNumAxis(&a, &s, 0, 0, 0)) return nullptr;
    return a.bOddScale ? BuildOddNumScaleLabels(access, &a, 1000, s.bLog, s.nFormat)
                       : BuildNumScaleLabels(graph, access, &a, 1000, s.bLog, s.nFormat);
}

}  // namespace

extern "C" {

INT16 Get3DLabelCell(Graph *graph, INT16 axis, INT16 index, INT16 position, INT16 *start, INT16 *length) {
    if (!graph || !graph->view3D.pCube || axis < 0 || axis > 2 || !start || !length) return 0;
    INT32 u = 0, c = 0;
    LabelCell(graph, axis, index, position, &u, &c);
    *start = Saturate16(u);
    *length = Saturate16(c);
    return 0;
}

// The caller owns the set and releases it with DestroyScaleLabels. Axis 1 is numeric in all charts
// and built from the graph's own record; the other two are numeric in scatter charts and ordinal
// elsewhere.
ScaleLabelSet *Build3DScaleLabels(Graph *graph, DataAccess *access, INT16 axis) {
    if (!graph || !access || axis < 0 || axis > 2) return nullptr;
    if (axis != 1 && IsScatter(graph)) return ScatterAxisLabels(graph, access, axis);
    if (axis != 1) return BuildOrdScaleLabels(access, 0, 1000, axis == 0 ? 1 : 2);
    NumAxis *a = &graph->LObj.axes[kAxisY1];
    const ScaleSettings &s = graph->DLObj.scales[1];
    return a->bOddScale ? BuildOddNumScaleLabels(access, a, 1000, s.bLog, s.nFormat)
                        : BuildNumScaleLabels(graph, access, a, 1000, s.bLog, s.nFormat);
}

// Settles the font size for one text and reports its extent at that size. With fit set the size is
// worked out and recorded in kText3DFitted; without it, an automatic uniform block takes the
// recorded size. The block's font is changed in place, so a caller that wants the old size back
// must save it.
INT16 Fit3DAxisLabel(DrawEnvironment *env, Graph *graph, INT16 block, const char *text, INT16 roomWidth,
                     INT16 roomHeight, INT16 *width, INT16 *height, INT16 mode, INT16 fit) {
    if (!env || !graph || !text || block < 0 || block >= kBlocks || !width || !height) return 0;
    FontInst &font = BlockFont(graph, block);
    const bool autoSize = Setting(graph, block, kText3DAutoSize) != 0;
    if (fit) {
        INT16 w = 0, h = 0;
        Measure3DLabel(env, &font, text, &w, &h);
        INT16 size = font.nSize;
        if (autoSize) {
            Point32 room{roomWidth, roomHeight};
            vdScalePoint(env, &room);
            if (w <= 0 || h <= 0) {
                size = kSmallestFit;
            } else {
                // Takes the text's extent to grow in proportion to the font size. At size 1000, a
                // text of 400 by 100 in a room of 600 by 120 could reach 1500 by width and 1200 by
                // height; modes other than 0 and 1 take the smaller, 1200.
                const REAL own = std::abs(static_cast<REAL>(font.nSize));
                const REAL byWidth = own * room.x / w, byHeight = own * room.y / h;
                const REAL chosen = mode == 0 ? byWidth : mode == 1 ? byHeight : std::min(byWidth, byHeight);
                size = Saturate16(TruncToInt32(chosen));
                if (size < kSmallestFit) size = kSmallestFit;
                DoFontSizeLimit(&size, &font);
            }
            font.nSize = size;
        }
        Setting(graph, block, kText3DFitted) = size;
    } else if (autoSize && Setting(graph, block, kText3DUniform)) {
        font.nSize = Setting(graph, block, kText3DFitted);
    }
    Measure3DLabel(env, &font, text, width, height);
    return 0;
}

// With draw 0 the label is fitted and the result left in kText3DFitted; otherwise it is also
// placed and output. Empty text or an unknown objectId returns 0, so a block's loop carries on
// with its next label.
INT16 Draw3DAxisLabel(DrawEnvironment *env, Graph *graph, INT16 block, const char *text, INT16 position,
                      INT16 index, INT16 objectId, INT16 fit, INT16 draw, DataAccess *access) {
    if (!env || !graph || !graph->view3D.pCube || !text || !*text || block < 0 || block >= kBlocks) return 0;
    const INT16 *id = std::find(std::begin(kLabelIds), std::end(kLabelIds), objectId);
    if (id == std::end(kLabelIds)) return 0;
    const INT16 axis = kLabelAxes[id - kLabelIds];
    INT32 u = 0, c = 0;
    LabelCell(graph, axis, index, position, &u, &c);
    Point3D32 a{}, b{};
    LabelSegment(graph, objectId, u, c, &a, &b);
    INT16 series = kAny, group = kAny;
    LabelItems(graph, access, objectId, index, &series, &group);

    // A font without a size is drawn at 96 from now on, its size cap gone.
    FontInst &font = BlockFont(graph, block);
    if (font.nSize <= 0) {
        font.nSize = kFallbackSize;
        font.nSizeLimit = 0;
    }
    // Saved after the fallback, so the 96 survives the restore while a fitted size does not, and
    // the next label is fitted from the same starting size. nColorState alone keeps the value it
    // has by then.
    const FontInst saved = font;
    const auto restore = [&] {
        const INT16 state = font.color.nColorState;
        font = saved;
        font.color.nColorState = state;
    };

    const Point2D pa = ProjectWorld(graph, a), pb = ProjectWorld(graph, b);
    // The room is the edge's projected height and, sideways, the distance of its middle from
    // -16383, less 500 where that is exceeded. Ends at x -12000 and -10000 give 5383 and so a room
    // of 4883.
    const INT16 roomHeight = Saturate16(std::abs(INT32{pb.y} - pa.y));
    INT32 roomWidth = std::abs((INT32{pa.x} + pb.x) / 2 + 16383);
    if (roomWidth > 500) roomWidth -= 500;
    INT16 w = 0, h = 0;
    Fit3DAxisLabel(env, graph, block, text, Saturate16(roomWidth), roomHeight, &w, &h, 2, fit);
    if (!draw) {
        restore();
        return 0;
    }
    Point32 size{INT32{w} + 2, INT32{h} + 1};
    dvScalePoint(env, &size);
    const Box16 box = PlaceLabel(graph, block, objectId, pa, pb, size.x, size.y);
    if (Is3DFitMeasuring(graph)) {
        Widen3DFitBounds(graph, box.left, box.top);
        Widen3DFitBounds(graph, box.right, box.top);
        Widen3DFitBounds(graph, box.right, box.bottom);
        Widen3DFitBounds(graph, box.left, box.bottom);
    } else if (VarCount(graph->DLObj.vaHighLight) > 0) {
        DrawHighLightedLabel(env, graph, &font, &box, text, objectId, series, group, nullptr, 0);
    } else {
        DrawLabel(env, &font, &box, text, objectId, series, group, nullptr, 0);
    }
    restore();
    return 0;
}

// A uniform block with automatic sizing needs two passes, as the shared size is known only once
// all its texts have been fitted. Without uniform sizing, labels are fitted as they are drawn.
INT16 Draw3DLabelBlock(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 block) {
    if (!env || !graph || block < 0 || block > 3 || !Setting(graph, block, kText3DShow)) return 0;
    ScaleLabelSet *set = Build3DScaleLabels(graph, access, kLabelAxes[block]);
    if (!set) return 0;
    const INT16 objectId = kLabelIds[block];
    // The set's last entry is left out, and a count of 0 or 1 runs neither loop.
    const INT16 n = static_cast<INT16>(set->nCount - 1);
    const auto text = [&](INT16 i) { return set->ppTexts ? set->ppTexts[i] : nullptr; };
    const auto position = [&](INT16 i) { return set->pPositions ? set->pPositions[i] : INT16{-1}; };
    const bool autoSize = Setting(graph, block, kText3DAutoSize) != 0;
    const bool uniform = Setting(graph, block, kText3DUniform) != 0;
    if (autoSize && uniform && n > 0) {
        bool any = false;
        // The first fitted text replaces this earlier value; if no entry has text it stays and is
        // clamped. Fits of 1400, 950 and 2000 give 950.
        INT16 smallest = Setting(graph, block, kText3DFitted);
        for (INT16 i = 0; i < n; ++i) {
            if (!text(i) || !*text(i)) continue;
            Draw3DAxisLabel(env, graph, block, text(i), position(i), i, objectId, 1, 0, access);
            const INT16 fitted = Setting(graph, block, kText3DFitted);
            smallest = any ? std::min(smallest, fitted) : fitted;
            any = true;
        }
        Setting(graph, block, kText3DFitted) = std::clamp(smallest, kUniformLow, kUniformHigh);
    }
    const INT16 fit = !uniform && autoSize ? 1 : 0;
    INT16 status = 0;
    for (INT16 i = 0; i < n && !status; ++i)
        status = Draw3DAxisLabel(env, graph, block, text(i), position(i), i, objectId, fit, 1, access);
    // A failure ends the loop but still comes through here, so the set is released on that path
    // too.
    DestroyScaleLabels(set);
    return status ? 1 : 0;
}

// Draws one axis 0 or axis 2 edge together with one axis 1 edge. A failure in the first block
// leaves the second undrawn.
INT16 Draw3DAxisLabels(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 pair, INT16) {
    if (!graph || graph->view3D.nOutputMode != 0) return 0;
    const INT16 status = Draw3DLabelBlock(env, graph, access, pair ? 1 : 0);
    if (status) return status;
    return Draw3DLabelBlock(env, graph, access, pair ? 3 : 2);
}

INT16 Draw3DAxisTitles(DrawEnvironment *env, Graph *graph, DataAccess *access) {
    if (!env || !graph) return 0;
    const bool scatter = IsScatter(graph);
    // A title switched off or without text is passed over. Without an access object the buffer
    // stays zeroed, so no title appears.
    for (const TitleBlock &t : kTitles) {
        if (!Setting(graph, t.block, kText3DShow)) continue;
        char text[VDM_TEXT_BYTES] = {};
        if (access) AccSummaryItemAsString(access, text, scatter ? t.scatterSummary : t.summary);
        text[sizeof text - 1] = '\0';
        if (!text[0]) continue;
        const INT16 *r = graph->attr.words3D[t.rectCode - 256];
        const Box16 box{r[0], r[1], r[2], r[3]};
        DrawLabel(env, &BlockFont(graph, t.block), &box, text, t.objectId, kAny, kAny, nullptr, 0);
    }
    return 0;
}

}  // extern "C"
