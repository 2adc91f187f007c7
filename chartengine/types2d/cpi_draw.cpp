// Pie and multi-pie charts: slices from the value cursor, drawn back to
// front, with their walls, labels and group titles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "drawenv.h"
#include "graph.h"
#include "kx_vzsdk.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

using vzlayout::RoundPos;
using vzlayout::TruncPos;
using vztypes2d::PieSlice;

// Draws pie, multi-pie and pie-bar charts, one data group to a pie. The entry points lay out boxes
// and call DrawPieInBox, where ReadSlices turns values into angles, DrawPieBody paints the shadow
// and the pie, and DrawSliceLabels adds the texts. PiePaintOrder gives each slice a step type that
// tells SliceDrawer which walls to paint, so nearer slices cover those behind. Angles are in
// radians and grow counterclockwise from the right, with y upwards. PieBarDraw lends the graph to
// a bar through LentToBar, then joins bar and pie using the slice edges recorded while the pie was
// painted.
constexpr REAL kPi = std::numbers::pi;
constexpr REAL kTwoPi = 2 * kPi;
constexpr INT16 kFeeler = 337, kSliceLabel = vzcodes::kObjSliceLabels, kGroupTitle = 339, kRingTotal = 340, kTop = 341, kWall = 342,
                kFace = 343, kRingWall = 344, kConnector = 345;
using vzcodes::kNoDetect;

// State of one pie while it is drawn. ringPct is 100 for a full disc, otherwise 100 minus the
// hole. broken is optional and not owned: DrawOneSlice writes the edges of the broken-down slice
// into it. The shadow is painted from a copy of this struct.
struct Pie {
    DrawEnvironment *env;
    Graph *graph;
    DataAccess *access;
    INT16 group, absGroup;
    INT32 cx, cy, rx, ry;
    INT16 ringPct;
    bool ring, shadow;
    REAL total;
    std::vector<PieSlice> slices;
    vztypes2d::BrokenSlice *broken;
};

INT16 Layout(const Graph *graph) { return graph->opt2D.nRiserLayout; }
// Layout 7 is in both tests: a ring that is also scaled by its group's sum.
bool RingLayout(const Graph *graph) { return Layout(graph) == 6 || Layout(graph) == 7; }
bool ProportionalLayout(const Graph *graph) { return Layout(graph) == 5 || Layout(graph) == 7; }

// A chart file may hold any tilt: the flattening is kept above 0.
REAL TiltRatio(const Graph *graph) {
    const INT16 tilt = std::clamp<INT16>(graph->LObj.pie.nPieTilt, 0, 89);
    // A tilt of 0 gives 1.0, 45 gives 0.5, and 89 still leaves 1/90.
    return 1.0 - tilt / 90.0;
}

SerDepLook Look(const Graph *graph, INT16 absSeries) {
    const auto &looks = graph->DLObj.serDepLook;
    // Callers needn't check the series first: an index outside the array gets an empty look.
    if (absSeries < 0 || absSeries >= VarCount(looks)) return SerDepLook{};
    return looks.items[absSeries];
}

// A full turn has no direction to move in, so it stays in the centre even with a detach set. The
// tolerance absorbs rounding in the angles.
bool Detached(const SerDepLook &look, const PieSlice &s) {
    return look.nSliceDetach != 0 && std::fabs(s.end - s.start - kTwoPi) > 0.001;
}

// When the end lies below the start, the plain mean points the opposite way. From 1.5 pi to 0.5 pi
// it is pi, and adding pi gives the true middle at 2 pi.
REAL Middle(const PieSlice &s) { return (s.start + s.end) / 2 + (s.start > s.end ? kPi : 0); }

INT32 Trunc32(REAL v) { return static_cast<INT32>(TruncPos(v)); }

// The wall and face colours: the slice's colour darkened component-wise.
AreaInst Darker(const AreaInst *area, INT32 percent) {
    AreaInst a = area ? *area : AreaInst{};
    // Dividing first drops the remainder: 65535 at 78 percent becomes 655 * 78 = 51090.
    a.color.red = static_cast<UINT16>(a.color.red / 100 * percent);
    a.color.green = static_cast<UINT16>(a.color.green / 100 * percent);
    a.color.blue = static_cast<UINT16>(a.color.blue / 100 * percent);
    return a;
}

struct SliceGeometry {
    Rect32 rect;
    Point32 p1, p2, left, right;
    REAL start, end;   // end raised by a turn when it lies below start
    bool fullTurn;
};

// Works out the box, the edge points and the normalised angles of a slice. moveOut shifts the
// centre along the slice's middle by nSliceDetach percent of each radius: with rx 5000, a detach
// of 20 and a middle at angle 0, x grows by 1000. All the points returned use the shifted centre.
SliceGeometry Geometry(const Pie &pie, const PieSlice &s, bool moveOut) {
    INT32 x = pie.cx, y = pie.cy;
    if (moveOut) {
        const SerDepLook look = Look(pie.graph, s.absSeries);
        const REAL m = Middle(s);
        x += Trunc32(std::cos(m) * pie.rx * look.nSliceDetach / 100.0);
        y += Trunc32(std::sin(m) * pie.ry * look.nSliceDetach / 100.0);
    }
    SliceGeometry g;
    g.rect = {x - pie.rx, y + pie.ry, x + pie.rx, y - pie.ry};
    g.p1 = {x + Trunc32(pie.rx * std::cos(s.start)), y + Trunc32(pie.ry * std::sin(s.start))};
    g.p2 = {x + Trunc32(pie.rx * std::cos(s.end)), y + Trunc32(pie.ry * std::sin(s.end))};
    g.left = {x - pie.rx, y};
    g.right = {x + pie.rx, y};
    g.start = s.start;
    g.end = s.start > s.end ? s.end + kTwoPi : s.end;
    g.fullTurn = std::fabs(g.end - g.start - kTwoPi) <= 0.001;
    return g;
}

// Keeps the first failing status of a run of drawing calls.
struct FirstStatus {
    INT16 st = 0;
    // The drawing call has already run as the argument, so parts after a failure are still
    // attempted; just the returned status is the first one.
    void operator()(INT16 r) {
        if (st == 0) st = r;
    }
};

bool In(REAL v, REAL lo, REAL hi) { return v > lo && v < hi; }
bool InClosed(REAL v, REAL lo, REAL hi) { return v >= lo && v <= hi; }

// Paints the parts of one slice. It keeps references to the pie, slice and geometry, which must
// outlive it, but copies the colours, so darkening them leaves the graph's entries alone.
class SliceDrawer {
public:
    SliceDrawer(Pie &pie, const PieSlice &s, const SliceGeometry &g) : pie_(pie), s_(s), g_(g) {
        Graph *graph = pie.graph;
        AreaInst *colour = GetQDRColor(graph, s.absSeries, pie.absGroup);
        LineInst *border = GetQDRBorder(graph, graph->LObj.bColorBySeries ? s.absSeries : pie.absGroup);
        if (pie.shadow) {
            top_ = wall_ = face_ = graph->pShadowArea ? *graph->pShadowArea : AreaInst{};
            line_ = graph->pShadowLine;
        } else {
            top_ = colour ? *colour : AreaInst{};
            wall_ = Darker(colour, 78);
            face_ = Darker(colour, 63);
            line_ = border;
        }
        // Multiplied in 32 bits, since large stored depths times 4 don't fit 16. A depth attribute
        // of 100 is stored as 1000 and gives 4000.
        depth_ = static_cast<INT16>(std::clamp<INT32>(INT32{graph->LObj.pie.nPieDepth10} * 4, 0, 32767));
        // Without walls, Outer, Ring and Face return at once. A depth attribute of 7 is stored as
        // 70 and stays flat; 8 gets walls.
        walls_ = graph->LObj.pie.nPieDepth10 >= 71;
        const bool cut = graph->bRiserNoDetect != 0;
        idTop_ = cut ? kNoDetect : kTop;
        idWall_ = cut ? kNoDetect : kWall;
        idFace_ = cut ? kNoDetect : kFace;
        idRing_ = cut ? kNoDetect : kRingWall;
        extra_ = s.absSeries;
    }
    INT16 Outer(const Point32 &a, const Point32 &b) {
        if (!walls_) return 0;
        return DrawSliceCrust(pie_.env, &wall_, line_, &g_.rect, &a, &b, depth_, pie_.ringPct, idWall_, s_.absSeries,
                              pie_.absGroup, &extra_, 2);
    }
    // plainToo lets the side slices of a full disc through; other callers get an inner wall only
    // on a ring.
    INT16 Ring(const Point32 &a, const Point32 &b, bool plainToo = false) {
        if (!walls_ || (!pie_.ring && !plainToo)) return 0;
        return DrawSliceRing(pie_.env, &face_, line_, &g_.rect, &a, &b, depth_, pie_.ringPct, idRing_, s_.absSeries,
                             pie_.absGroup, &extra_, 2);
    }
    INT16 Face(const Point32 &at) {
        if (!walls_) return 0;
        return DrawSliceFace(pie_.env, &face_, line_, &g_.rect, &at, depth_, pie_.ringPct, idFace_, s_.absSeries,
                             pie_.absGroup, &extra_, 2);
    }
    INT16 Top() {
        // Below half a degree the two edge points nearly coincide, so the slice is drawn as a face
        // at its start, in the top colour.
        if (g_.end - g_.start < kPi / 360)
            return DrawSliceFace(pie_.env, &top_, line_, &g_.rect, &g_.p1, depth_, pie_.ringPct, idTop_,
                                 s_.absSeries, pie_.absGroup, &extra_, 2);
        return DrawSlice(pie_.env, &top_, line_, &g_.rect, &g_.p1, &g_.p2, pie_.ringPct, idTop_, s_.absSeries,
                         pie_.absGroup, &extra_, 2);
    }
    // The parts of a slice of the given type, back to front, then its top.
    INT16 Draw(INT16 type) {
        const REAL a = g_.start, b = g_.end;
        const SliceGeometry &g = g_;
        FirstStatus run;
        // Types 0 to 5 come from PiePaintOrder: 0 is the back slice, 1 the front one, 2 and 3 are
        // slices on the left and right side, and 4 and 5 are the two passes over a slice that
        // holds both back and front. Type 6 is a whole disc from DrawPieBody.
        switch (type) {
            case 6:
                run(Ring(g.right, g.left));
                run(Outer(g.left, g.right));
                break;
            case 0:
                run(Ring(g.fullTurn ? g.right : g.p1, g.p2));
                // The outer wall shows only on the lower half. A slice from 0.25 pi to 0.75 pi
                // fails the first test and one from 2.25 pi to 2.75 pi the second, so neither gets
                // a wall; 0.75 pi to 1.25 pi passes both.
                if ((a < 0 || b > kPi) && (a < kTwoPi || b > 3 * kPi)) run(Outer(g.p1, g.p2));
                if (!g.fullTurn) {
                    run(Face(g.p1));
                    run(Face(g.p2));
                }
                // Such a slice starts at the lower right, crosses the back and comes down on the
                // left, so its outer wall shows in a second piece from the left point to its end.
                if (InClosed(a, 1.5 * kPi, kTwoPi) && b > 3 * kPi && b <= 3.5 * kPi) run(Outer(g.left, g.p2));
                break;
            case 1:
                run(Ring(g.p1, g.p2));
                if (InClosed(a, kPi / 2, kPi) && b > kTwoPi && b <= 3.5 * kPi) run(Ring(g.right, g.p2));
                run(Outer(g.fullTurn ? g.left : g.p1, g.p2));
                break;
            case 2:
            case 3:
                run(Ring(g.p1, g.p2, true));
                run(Outer(g.p1, g.p2));
                // On the left side the end edge is turned to the viewer, on the right side the
                // start edge.
                run(Face(type == 2 ? g.p2 : g.p1));
                break;
            // Returns without the top. The side slices are painted next and their walls could
            // cover it, so type 5 draws it afterwards.
            case 4: return BackPass();
            case 5: run(FrontPass()); break;
            default: break;
        }
        // The top goes last, over the rims of the walls, and is left out once a part has failed.
        if (run.st == 0) run.st = Top();
        return run.st;
    }

private:
    static bool StartOnFront(REAL a) {
        // True when the start lies on the right half, where the start face is turned to the
        // viewer. The ranges repeat because the rotation can carry angles past a full turn.
        return a < kPi / 2 || (a > 1.5 * kPi && a <= 2.5 * kPi) || (a > 3.5 * kPi && a < 4.5 * kPi);
    }
    static bool OnLowerHalf(REAL v) { return In(v, kPi, kTwoPi) || In(v, 3 * kPi, 4 * kPi); }

    // First pass over a slice that holds both the back and the front angle: inner wall, visible
    // edge faces, and the piece of outer wall that belongs behind the side slices. FrontPass adds
    // the rest once those are painted.
    INT16 BackPass() {
        const REAL a = g_.start, b = g_.end;
        const SliceGeometry &g = g_;
        FirstStatus run;
        if ((g.fullTurn && InClosed(a, kPi, kTwoPi)) || (InClosed(a, kPi / 2, kPi) && InClosed(b, 2.5 * kPi, 3 * kPi)))
            run(Ring(g.right, g.p2));
        else
            run(Ring(g.p1, g.p2));
        if (!g.fullTurn) {
            if (StartOnFront(a)) run(Face(g.p1));
            if (In(b, kPi / 2, 1.5 * kPi) || In(b, 2.5 * kPi, 3.5 * kPi)) run(Face(g.p2));
        }
        if ((a < 0 || b > kPi) && (a < kTwoPi || b > 3 * kPi)) {
            Point32 ps = g.p1, pe = g.p2;
            // Cuts the outer wall at the right or left point. A slice from 1.6 pi to 3.55 pi
            // starts at the lower right, so this pass draws from its start to the right point, and
            // FrontPass from the left point to its end.
            if ((a <= kPi / 2 || a >= 1.5 * kPi) && (a <= 2.5 * kPi || a >= 3.5 * kPi)) {
                if (OnLowerHalf(a)) pe = g.right;
            } else if (OnLowerHalf(b)) {
                ps = g.left;
            }
            run(Outer(ps, pe));
        }
        if (InClosed(a, 1.5 * kPi, kTwoPi) && InClosed(b, 3 * kPi, 3.5 * kPi)) run(Outer(g.left, g.p2));
        return run.st;
    }

    INT16 FrontPass() {
        const REAL a = g_.start, b = g_.end;
        const SliceGeometry &g = g_;
        FirstStatus run;
        Point32 ps = g.p1, pe = g.p2;
        // The counterpart of the cut in BackPass. Both must use the same ranges, or a piece of
        // wall would be drawn twice or left out.
        if (StartOnFront(a)) {
            if (OnLowerHalf(a)) ps = g.left;
        } else if (OnLowerHalf(b)) {
            pe = g.right;
        }
        if (In(a, 0, kPi / 2) && In(b, kTwoPi, 2.5 * kPi)) run(Ring(g.right, pe));
        if (In(a, kPi / 2, kPi) && InClosed(b, 2.5 * kPi, 3 * kPi)) run(Ring(ps, g.left));
        if (g.fullTurn && InClosed(a, 0, kPi))
            run(Outer(g.left, pe));
        else
            run(Outer(ps, pe));
        return run.st;
    }

    Pie &pie_;
    const PieSlice &s_;
    const SliceGeometry &g_;
    AreaInst top_{}, wall_{}, face_{};
    LineInst *line_ = nullptr;
    INT16 depth_ = 0;
    bool walls_ = false;
    INT16 idTop_ = kTop, idWall_ = kWall, idFace_ = kFace, idRing_ = kRingWall;
    INT16 extra_ = 0;
};

INT16 DrawOneSlice(Pie &pie, const PieSlice &s, INT16 type) {
    // An empty slice or a pie with a radius of 9 units or less draws nothing and counts as
    // success.
    if (s.start == s.end || pie.rx <= 9 || pie.ry <= 9) return 0;
    const SerDepLook look = Look(pie.graph, s.absSeries);
    if (look.bSliceHidden) return 0;
    const SliceGeometry g = Geometry(pie, s, Detached(look, s));
    SliceDrawer drawer(pie, s, g);
    const INT16 status = drawer.Draw(type);
    // Edges are recorded only after the slice itself was painted. The shadow copy holds the same
    // pointer, so it is excluded, or its shifted points would be stored.
    if (status == 0 && pie.broken && !pie.shadow && s.absSeries == pie.broken->absSeries) {
        pie.broken->found = true;
        pie.broken->edge[0] = {g.p1.x + 50, g.p1.y};
        pie.broken->edge[1] = {g.p2.x + 50, g.p2.y};
    }
    return status;
}

// 1 when the slice holds the angle (or the angle a turn later).
bool Holds(const PieSlice &s, REAL angle) {
    // The rotation can carry a slice into the next turn, so the angle is tried in both: a slice
    // from 2.25 pi to 2.75 pi holds pi / 2 by way of 2.5 pi.
    for (REAL a : {angle, angle + kTwoPi}) {
        const REAL w = s.end - s.start;
        if (s.end < s.start) {
            if (s.end <= a && a <= s.start) return true;
        } else if (w < kPi) {
            if (s.start <= a && a <= s.end) return true;
        } else if (s.start < a && a < s.end) {
            return true;
        }
    }
    return false;
}

size_t FirstHolding(const std::vector<PieSlice> &slices, REAL angle) {
    for (size_t i = 0; i < slices.size(); ++i)
        if (Holds(slices[i], angle)) return i;
    // Slice 0 stands in when none holds the angle, so PiePaintOrder gets a valid index for any
    // list that isn't empty.
    return 0;
}

// The label text of a series: its name, then the formatted value.
void ComposeLabel(const char *name, const char *number, INT16 bits, char *out) {
    // Bit 2 asks for the name and bit 1 for the value, joined by a space only if there is a name:
    // North and 12 give "North 12".
    std::string text;
    if (bits & 2) text = name ? name : "";
    if (bits & 1) {
        if (!text.empty()) text += ' ';
        text += number;
    }
    // out must have room for 512 bytes: 511 of text and the terminator.
    const size_t n = std::min<size_t>(text.size(), 511);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void FormatSliceNumber(const Pie &pie, REAL value, INT16 absSeries, char *out) {
    char number[256] = "";
    const INT16 format = pie.graph->LObj.nPieLabelFormat;
    // Formats 11 to 16 are given the share instead of the value: 25 out of a total of 200 is
    // passed on as 0.125.
    const REAL shown = format >= 11 && format <= 16 && pie.total > 0 ? value / pie.total : value;
    vzlayout::FormatLabel(vzlayout::InfoOf(pie.access), shown, format, kSliceLabel, absSeries, pie.absGroup, number);
    std::strcpy(out, number);
}

struct LabelPlacer {
    // Four times 16383 means that no label has been placed yet; PlaceSliceLabel tests for exactly
    // this.
    Box16 placed{16383, 16383, 16383, 16383};
};

INT16 DrawSliceLabel(Pie &pie, const PieSlice &s, const Box16 &outer, const char *name, LabelPlacer &placer) {
    Graph *graph = pie.graph;
    const SerDepLook look = Look(graph, s.absSeries);
    char number[256] = "";
    FormatSliceNumber(pie, s.value, s.absSeries, number);
    char text[512];
    ComposeLabel(name, number, look.nSliceLabel, text);
    if (!text[0]) return 0;
    // Brings the middle into a single turn, because the test for the right side below knows only 0
    // to 2 pi.
    REAL m = std::fmod(Middle(s), kTwoPi);
    if (m < 0) m += kTwoPi;
    const REAL v = Detached(look, s) ? look.nSliceDetach / 100.0 : 0.0;
    const REAL st = look.nFeelerStart / 100.0, f = look.nFeelerLength / 100.0;
    // Distances are fractions of the radius from the pie's own centre, so a detached slice adds
    // its detach. With rx 5000, a middle at 0, detach 20, start 100 and length 30, the feeler runs
    // from 6000 to 7500 right of the centre.
    const Point32 from = {pie.cx + Trunc32((v + st) * pie.rx * std::cos(m)), pie.cy + Trunc32((v + st) * pie.ry * std::sin(m))};
    const Point32 at = {pie.cx + Trunc32((v + st + f) * pie.rx * std::cos(m)),
                        pie.cy + Trunc32((v + st + f) * pie.ry * std::sin(m))};
    FontInst *font = &graph->LObj.fonts[kFontDataLabel];
    INT16 w = 0, h = 0;
    vztypes2d::MeasureLabel(pie.env, text, font, &w, &h);
    INT32 width = w < 32300 ? INT32{w} + 400 : w;
    const bool right = m <= kPi / 2 || m >= 1.5 * kPi;
    // The pull moves the label from the feeler's end towards the edge of the outer box: from 7500
    // with the edge at 9500, a pull of 50 gives 8500.
    const INT32 x = right ? at.x + Trunc32((outer.right - at.x) * look.nLabelPull / 100.0)
                          : at.x - Trunc32((at.x - outer.left) * look.nLabelPull / 100.0);
    const INT32 y = vztypes2d::PlaceSliceLabel(&placer.placed, at.y, h, right);
    const bool moved = y != at.y;
    if (look.bSliceFeeler) {
        INT16 pts[6] = {TruncPos(from.x), TruncPos(from.y), TruncPos(at.x), TruncPos(y), TruncPos(x), TruncPos(y)};
        LineInst *feeler = GetQDRBorder(graph, s.absSeries);
        if (INT16 r = DrawPolyline(pie.env, nullptr, feeler, nullptr, 3, pts, kFeeler, s.absSeries, pie.absGroup,
                                   nullptr, 0))
            return r;
    }
    Box16 box = right ? Box16{TruncPos(x), TruncPos(y + h / 2), TruncPos(std::min<INT32>(x + width, 16383)),
                              TruncPos(y - h / 2)}
                      : Box16{TruncPos(std::max<INT32>(x - width, -32300)), TruncPos(y + h / 2), TruncPos(x),
                              TruncPos(y - h / 2)};
    // A shifted label widens the occupied box to span the whole pile, so the next one clears all
    // of it. A label that kept its height starts a new box.
    if (moved)
        placer.placed = {std::min(placer.placed.left, box.left), std::max(placer.placed.top, box.top),
                         std::max(placer.placed.right, box.right), std::min(placer.placed.bottom, box.bottom)};
    else
        placer.placed = box;
    INT16 extra = s.absSeries;
    if (VarCount(graph->DLObj.vaHighLight) > 0)
        return DrawHighLightedLabel(pie.env, graph, font, &box, text, kSliceLabel, s.absSeries, pie.absGroup, &extra,
                                    2);
    return DrawLabel(pie.env, font, &box, text, kSliceLabel, s.absSeries, pie.absGroup, &extra, 2);
}

INT16 DrawSliceLabels(Pie &pie, const Box16 &outer) {
    if (pie.total <= 0) return 0;
    std::unique_ptr<ScaleLabelSet, void (*)(ScaleLabelSet *)> names(
        BuildOrdScaleLabelsExact(pie.access, 0, 100.0, 1, 0, 0, 0, 0, 1), DestroyScaleLabels);
    LabelPlacer placer;
    for (const PieSlice &s : pie.slices) {
        if (s.value == 0 || Look(pie.graph, s.absSeries).bSliceHidden) continue;
        const char *name = names && s.series < names->nCount ? names->ppTexts[s.series] : "";
        if (INT16 r = DrawSliceLabel(pie, s, outer, name, placer)) return r;
    }
    return 0;
}

// The slices of the pie's group: every series of a positive value.
void ReadSlices(Pie &pie) {
    StdcCursor cursor;
    const INT16 n = AccSeriesCount(pie.access);
    StdcInit(pie.access, &cursor, 1, pie.group, 0, n, 0, 0, 0, 0, nullptr);
    std::vector<REAL> values;
    REAL total = 0;
    for (INT16 s = 0; s < n; ++s) {
        REAL out = 0;
        StdcGetNext(pie.access, &cursor, &out, nullptr);
        // The value is read from the cursor after each StdcGetNext, so the two calls must stay
        // paired.
        REAL v = StdcGetLast(&cursor);
        // Negative, infinite and NaN values count as 0 and get no slice.
        if (!std::isfinite(v) || v < 0) v = 0;
        values.push_back(v);
        total += v;
    }
    pie.total = total;
    pie.slices.clear();
    if (!(total > 0) || !std::isfinite(total)) return;
    REAL before = 0;
    const bool clockwise = pie.graph->LObj.pie.bPieClockwise != 0;
    for (INT16 s = 0; s < n; ++s) {
        if (values[s] == 0) continue;
        PieSlice slice{};
        slice.series = s;
        slice.absSeries = AccSeriesCon2Abs(pie.access, s);
        slice.value = values[s];
        // Each slice starts at the same quotient that ended the one before, so neighbours share
        // their edge exactly. Values 1 and 3 give the shares 0 to 0.25 and 0.25 to 1.
        const REAL startShare = before / total;
        before += values[s];
        vztypes2d::SliceAnglesFromShares(pie.graph, startShare, before / total, clockwise, &slice.start, &slice.end);
        pie.slices.push_back(slice);
    }
}

INT16 DrawPieBody(Pie &pie) {
    Graph *graph = pie.graph;
    if (INT16 r = BindColors(graph, AccSeriesCountAbs(pie.access))) return r;
    if (INT16 r = BindBorders(graph, AccSeriesCountAbs(pie.access))) return r;
    if (pie.total <= 0 || pie.slices.empty()) {
        // An empty group: one white disc in the first series' place.
        AreaInst *first = GetQDRColor(graph, 0, pie.absGroup);
        AreaInst saved = first ? *first : AreaInst{};
        // SliceDrawer looks the colour up again, so white must go into the shared entry itself. It
        // is put back before the status is returned, on failure too.
        if (first) {
            first->color.nPattern = 8888;
            first->color.red = first->color.green = first->color.blue = 0xFFFF;
        }
        PieSlice whole{0, 0, 0.0, kTwoPi, 0.0};
        const INT16 r = DrawOneSlice(pie, whole, 6);
        if (first) *first = saved;
        return r;
    }
    if (pie.slices.size() == 1) {
        PieSlice whole = pie.slices[0];
        // A lone slice ignores the rotation, and its full turn also keeps it from being moved out.
        whole.start = 0;
        whole.end = kTwoPi;
        return DrawOneSlice(pie, whole, 6);
    }
    std::vector<vztypes2d::PieStep> steps = vztypes2d::PiePaintOrder(pie.slices, graph->LObj.pie.bPieClockwise != 0);
    for (const auto &step : steps)
        if (INT16 r = DrawOneSlice(pie, pie.slices[step.slice], step.type)) return r;
    return 0;
}

FontInst *TitleFont(Graph *graph) { return &graph->LObj.fonts[kFont272]; }

using LabelSetPtr = std::unique_ptr<ScaleLabelSet, void (*)(ScaleLabelSet *)>;

char *GroupName(DataAccess *access, INT16 group, char *out) {
    out[0] = '\0';
    std::unique_ptr<ScaleLabelSet, void (*)(ScaleLabelSet *)> names(
        BuildOrdScaleLabelsExact(access, 0, 100.0, 0, 0, 0, 0, 0, 1), DestroyScaleLabels);
    if (names && group < names->nCount - 1 && names->ppTexts[group])
        std::snprintf(out, 256, "%s", names->ppTexts[group]);
    return out;
}

}  // namespace

namespace vztypes2d {

// Going clockwise mirrors the shares and swaps the two ends, so start doesn't exceed end in either
// direction. With no rotation, the shares 0 to 0.25 give 0 to 0.5 pi counterclockwise and 1.5 pi
// to 2 pi clockwise.
void SliceAnglesFromShares(const Graph *graph, REAL startShare, REAL endShare, bool clockwise, REAL *start,
                           REAL *end) {
    const REAL base = graph->LObj.pie.nPieRotation * kPi / 180.0;
    if (clockwise) {
        *start = base + kTwoPi * (1 - endShare);
        *end = base + kTwoPi * (1 - startShare);
    } else {
        *start = base + kTwoPi * startShare;
        *end = base + kTwoPi * endShare;
    }
}

// Starts with the slice at the back (pi / 2), goes down the right side, then the left, and ends at
// the front (1.5 pi). Four equal slices, counterclockwise with a rotation of 45, come out as 0, 3,
// 1, 2 with types 0, 3, 2, 1.
std::vector<PieStep> PiePaintOrder(const std::vector<PieSlice> &slices, bool clockwise) {
    std::vector<PieStep> steps;
    const size_t n = slices.size();
    if (n == 0) return steps;
    const size_t b = FirstHolding(slices, kPi / 2), e = FirstHolding(slices, 1.5 * kPi);
    steps.push_back({b, static_cast<INT16>(b == e ? 4 : 0)});
    auto prev = [n](size_t i) { return (i + n - 1) % n; };
    auto next = [n](size_t i) { return (i + 1) % n; };
    // The first sweep turns one way from the back slice, the second the other.
    auto sweep = [&](bool backwards, INT16 type) {
        for (size_t i = backwards ? prev(b) : next(b); i != e && i != b; i = backwards ? prev(i) : next(i))
            steps.push_back({i, type});
    };
    bool first = true, second = true;
    // One slice holds both back and front, so the others all lie on one side. A positive cosine at
    // its edge means the right side, and just the first sweep runs. The slice itself is listed
    // twice, as type 4 and type 5.
    if (b == e) {
        const REAL c = std::cos(clockwise ? slices[b].start : slices[b].end);
        first = c > 0;
        second = c < 0;
    }
    if (first) sweep(!clockwise, 3);
    if (second) sweep(clockwise, 2);
    steps.push_back({e, static_cast<INT16>(b == e ? 5 : 1)});
    return steps;
}

// Moves a label that meets the occupied box vertically: below it on the right side, above it on
// the left, with a gap of 150. For a box from 1400 down to 1000, a label of height 400 at y 900
// goes to 650 on the right or 1750 on the left. The outer limits keep it within the coordinate
// range.
INT32 PlaceSliceLabel(Box16 *placed, INT32 y, INT32 h, bool right) {
    const INT32 top = y + h / 2, bottom = y - h / 2;
    const bool overlaps = placed->left != 16383 || placed->top != 16383 || placed->right != 16383 ||
                          placed->bottom != 16383;
    if (!overlaps || top < placed->bottom || bottom > placed->top) return y;
    if (right) return std::max<INT32>(placed->bottom - h / 2 - 150, h / 2 - 16382);
    return std::min<INT32>(16382 - h / 2, placed->top + h / 2 + 150);
}

// Draws one complete pie and stops at the first failing status. single switches off the scaling by
// share. The title and ring total come after the body, so they lie on top of it.
INT16 DrawPieInBox(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 group, Box16 box, REAL share,
                   bool single, BrokenSlice *broken) {
    const PieLook &look = graph->LObj.pie;
    BoxInsets margins;
    std::memcpy(&margins, look.pieMargins, sizeof margins);
    if (look.bPieRound) {
        const REAL aspect = GetDeviceAspect(env);
        ConstrainBoxAspect(&box, &margins, 1.0 / aspect);
        if (look.nPieTilt != 0) {
            BoxInsets none{};
            ConstrainBoxAspect(&box, &none, TiltRatio(graph) / aspect);
        }
    } else {
        ConstrainBox(&box, &margins);
    }
    Pie pie{env, graph, access, group, AccGroupsCon2Abs(access, group), 0, 0, 0, 0, 100, RingLayout(graph), false,
            0, {}, broken};
    pie.cx = (INT32{box.left} + box.right) / 2;
    // The centre rises with the depth to leave room for the walls below: a stored depth of 1000
    // lifts it by 2500.
    pie.cy = (INT32{box.top} + box.bottom) / 2 + RoundPos(look.nPieDepth10 * 2.5);
    pie.rx = (INT32{box.right} - box.left) / 2;
    pie.ry = (INT32{box.top} - box.bottom) / 2;
    if (ProportionalLayout(graph) && !single) {
        pie.rx = RoundPos(pie.rx * share);
        pie.ry = RoundPos(pie.ry * share);
    }
    if (pie.ring) {
        const INT32 pct = 100 - look.nPieRingHole;
        // SetPieAttr sets no upper limit for the hole, hence the clamp: a hole of 30 gives 70, and
        // one above 100 gives 0.
        pie.ringPct = static_cast<INT16>(std::clamp<INT32>(pct, 0, 100));
    }
    ReadSlices(pie);
    if (graph->opt2D.bDropShadow == 1) {
        // Copied after ReadSlices so that both passes use the same slices, and painted first so
        // that it lies beneath the pie.
        Pie shadow = pie;
        shadow.shadow = true;
        shadow.cx += graph->opt2D.shadowOffset[0];
        shadow.cy += graph->opt2D.shadowOffset[1];
        if (INT16 r = DrawPieBody(shadow)) return r;
    }
    if (INT16 r = DrawPieBody(pie)) return r;
    if (pie.ring && look.bPieGroupTotals) {
        char total[256] = "";
        StdFormat(pie.total, graph->LObj.nPieTotalFormat, total);
        const char *t = total;
        while (*t == ' ') ++t;
        FontInst *font = &graph->LObj.fonts[kFontDataLabel];
        INT16 w = 0, h = 0;
        vztypes2d::MeasureLabel(env, t, font, &w, &h);
        const Box16 b = {TruncPos(pie.cx - w / 2), TruncPos(pie.cy + h / 2), TruncPos(pie.cx + w / 2),
                         TruncPos(pie.cy - h / 2)};
        if (INT16 r = DrawLabel(env, font, &b, t, kRingTotal, -3, -3, nullptr, 0)) return r;
    }
    const INT32 dx = (INT32{box.right} - box.left) / 10, dy = (INT32{box.top} - box.bottom) / 10;
    // A tenth larger than the pie's box on each side; it is the reach of the label pull and the
    // frame for the group title.
    Box16 outer = {TruncPos(box.left - dx), TruncPos(box.top + dy), TruncPos(box.right + dx), TruncPos(box.bottom - dy)};
    if (INT16 r = DrawSliceLabels(pie, outer)) return r;
    if (look.bPieGroupTitles) {
        char name[256];
        GroupName(access, group, name);
        BoxInsets insets;
        std::memcpy(&insets, look.pieTitleFit, sizeof insets);
        Box16 titleBox = outer;
        ConstrainBox(&titleBox, &insets);
        if (INT16 r = DrawLabel(env, TitleFont(graph), &titleBox, name, kGroupTitle, -3, pie.absGroup,
                                nullptr, 0))
            return r;
    }
    return 0;
}

INT16 FitGroupTitleFont(DrawEnvironment *env, Graph *graph, DataAccess *access, INT32 width, INT32 height) {
    const PieLook &look = graph->LObj.pie;
    if (!look.pieTitleFit[0] || !env->bMeasureText) return 0;
    BoxInsets insets;
    std::memcpy(&insets, look.pieTitleFit, sizeof insets);
    INT16 w = vzlayout::Saturate16(width), h = vzlayout::Saturate16(height);
    ConstrainSizes(&w, &h, &insets, 0);
    const INT16 groups = AccGroupsCount(access);
    if (groups < 1) return 0;
    // The names come as one label set ending in a null text; a group
    // without a name leaves the font as it is.
    LabelSetPtr names(BuildOrdScaleLabelsExact(access, 0, 100.0, 0, 0, 0, 0, 0, 1), DestroyScaleLabels);
    if (!names || names->nCount != groups + 1) return 0;
    for (INT16 g = 0; g < groups; ++g)
        if (!names->ppTexts[g] || !names->ppTexts[g][0]) return 0;
    return FindLabelBestFit(env, names->ppTexts, TitleFont(graph), &w, &h, 0, 2500);
}

INT16 PieEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16) {
    return PieDraw(env, graph, access, box->left, box->top, box->right, box->bottom);
}

INT16 MultPieEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16) {
    return MPieDraw(env, graph, access, box->left, box->top, box->right, box->bottom);
}

}  // namespace vztypes2d

extern "C" {

// Builds a sample label from a fixed value of 1000, so no slices have to be read. text must hold
// the 512 bytes that ComposeLabel may write, and it is left empty when graph or access is null.
INT16 GetFeelerLabel(Graph *graph, DataAccess *access, INT16 series, INT16 group, char *text) {
    if (!text) return 0;
    text[0] = '\0';
    if (!graph || !access) return 0;
    const SerDepLook look = Look(graph, AccSeriesCon2Abs(access, series));
    std::unique_ptr<ScaleLabelSet, void (*)(ScaleLabelSet *)> names(
        BuildOrdScaleLabelsExact(access, 0, 100.0, 1, 0, 0, 0, 0, 1), DestroyScaleLabels);
    const char *name = names && series >= 0 && series < names->nCount - 1 ? names->ppTexts[series] : "";
    char number[256] = "";
    vzlayout::FormatLabel(vzlayout::InfoOf(access), 1000.0, graph->LObj.nPieLabelFormat, kSliceLabel, series, group,
                          number);
    ComposeLabel(name, number, look.nSliceLabel, text);
    return 0;
}

INT16 PieDraw(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
              INT16 bottom) {
    if (!env || !graph || !access) return 7;
    graph->highlightHint = 0;
    if (INT16 r = vztypes2d::FitGroupTitleFont(env, graph, access, INT32{right} - left, INT32{top} - bottom)) return r;
    const INT16 status = vztypes2d::DrawPieInBox(env, graph, access, 0, Box16{left, top, right, bottom}, 1.0, true);
    if (status) return status;
    return DoColorLegend(env, graph, access, 1);
}

INT16 MPieDraw(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
               INT16 bottom) {
    if (!env || !graph || !access) return 7;
    graph->highlightHint = 0;
    const INT16 n = AccGroupsCount(access);
    if (n < 1) return DoColorLegend(env, graph, access, 1);
    std::vector<REAL> sums;
    try {
        sums.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        return 8;
    }
    // Columns from a chart file are held to 1..groups; 0 and below ask for
    // the automatic count.
    INT16 &stored = graph->LObj.pie.nPieColumns;
    // Five groups give floor(2.24) + 1 = 3 columns and thus 2 rows. The count is written back to
    // the look, so the next draw finds it there.
    if (stored <= 0) stored = static_cast<INT16>(std::floor(std::sqrt(static_cast<REAL>(n))) + 1);
    const INT32 columns = std::min<INT32>(stored, n);
    const INT32 rows = (n + columns - 1) / columns;
    // cellH is negative because bottom lies below top. Rows therefore step downwards, and the font
    // fit is given -cellH.
    const INT32 cellW = (INT32{right} - left) / columns, cellH = (INT32{bottom} - top) / rows;
    if (INT16 r = vztypes2d::FitGroupTitleFont(env, graph, access, cellW, -cellH)) return r;
    const REAL largest = GetSums(access, n, sums.data(), nullptr);
    // Without a positive sum there is nothing to scale by, and only the legend is drawn.
    if (largest > 0) {
        for (INT16 g = 0; g < n; ++g) {
            const INT32 col = g % columns, row = g / columns;
            const Box16 cell = {TruncPos(left + col * cellW), TruncPos(top + row * cellH),
                                TruncPos(left + (col + 1) * cellW), TruncPos(top + (row + 1) * cellH)};
            const REAL share = std::isfinite(sums[g] / largest) ? sums[g] / largest : 0.0;
            if (INT16 r = vztypes2d::DrawPieInBox(env, graph, access, g, cell, share, false)) return r;
        }
    }
    return DoColorLegend(env, graph, access, 1);
}

}  // extern "C"

namespace {

// The graph fields and data binding a pie-bar chart lends to its bar, put
// back by the destructor whatever way the drawing ends.
class LentToBar {
public:
    explicit LentToBar(Graph *graph)
        : graph_(graph), type_(graph->LObj.nTypeIndex), layout_(graph->opt2D.nRiserLayout),
          dataLook_(graph->DLObj) {
        std::memcpy(axes_, graph->LObj.axes, sizeof axes_);
        // The bar's sums are its own: the pie's (if any) wait aside.
        Swap();
    }
    // The order matters: the bar's limits and binding are released while the graph still carries
    // the bar's sums and settings. Then the pie's sums return, and last the saved fields overwrite
    // what the bar changed.
    ~LentToBar() {
        if (limits_) DestroyLimits(graph_, &access_);
        if (bound_) AccUnBindPath(&graph_->LObj, &graph_->DLObj, &access_, &graph_->data.storage);
        Swap();
        graph_->LObj.nTypeIndex = type_;
        graph_->opt2D.nRiserLayout = layout_;
        graph_->DLObj = dataLook_;
        std::memcpy(graph_->LObj.axes, axes_, sizeof axes_);
    }
    LentToBar(const LentToBar &) = delete;
    LentToBar &operator=(const LentToBar &) = delete;
    INT16 Draw(DrawEnvironment *env, const Box16 &box) {
        graph_->LObj.nTypeIndex = kBarType;
        graph_->opt2D.nRiserLayout = kPercentLayout;
        std::memset(&access_, 0, sizeof access_);
        // Set ahead of the call, so the destructor also undoes a bind that reports failure;
        // limits_ is handled the same way.
        bound_ = true;
        if (INT16 r = AccBindPath(kBarType, &graph_->LObj, &graph_->DLObj, &access_, &graph_->data.storage)) return r;
        limits_ = true;
        if (INT16 r = FindLimits(graph_, &access_)) return r;
        return Bars2D(env, graph_, &access_, box.left, box.top, box.right, box.bottom, 1);
    }

private:
    static constexpr INT16 kBarType = 18, kPercentLayout = 3;
    // The first call sets the pie's handles aside and gives the graph null ones; the second
    // restores them. The calls must therefore stay in pairs.
    void Swap() {
        for (int i = 0; i < 2; ++i) {
            std::swap(graph_->ahGroupSums[i], sums_[0][i]);
            std::swap(graph_->ahGroupNegSums[i], sums_[1][i]);
            std::swap(graph_->ahGroupTotals[i], sums_[2][i]);
            std::swap(graph_->ahGroupNegTotals[i], sums_[3][i]);
        }
    }
    Graph *graph_;
    INT16 type_, layout_;
    DataLook dataLook_;
    NumAxis axes_[kLookAxisCount];
    MEMHDL sums_[4][2]{};
    DataAccess access_{};
    bool bound_ = false, limits_ = false;
};

// The series broken down and the rotation that turns its middle to angle 0.
struct BreakDown {
    INT16 series = 0;
    INT16 rotation = 0;
};

// Picks the first slice with a detach, or else the first slice. Without a positive total the
// result is series 0 and rotation 0. The null environment is enough because ReadSlices draws
// nothing.
BreakDown ChooseBreakDown(const Graph *graph, DataAccess *access) {
    Pie pie{nullptr, const_cast<Graph *>(graph), access, 0, 0, 0, 0, 0, 0, 100, false, false, 0, {}, nullptr};
    ReadSlices(pie);
    BreakDown b;
    const PieSlice *chosen = nullptr;
    for (const PieSlice &s : pie.slices)
        if (Look(graph, s.absSeries).nSliceDetach != 0) {
            chosen = &s;
            break;
        }
    if (!chosen && !pie.slices.empty()) chosen = &pie.slices.front();
    if (!chosen || !(pie.total > 0)) return b;
    REAL before = 0;
    for (const PieSlice &s : pie.slices) {
        if (&s == chosen) break;
        before += s.value;
    }
    b.series = chosen->absSeries;
    // With 25 before it and a value of 50 out of 100, the slice has its middle at 180 degrees, and
    // a rotation of 180 takes it to 360, which is angle 0.
    b.rotation = static_cast<INT16>(RoundPos(360.0 - (before + chosen->value / 2) / pie.total * 360.0));
    return b;
}

}  // namespace

extern "C" {

INT16 PieBarDraw(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                 INT16 bottom) {
    if (!env || !graph || !access) return 7;
    graph->highlightHint = 0;
    const INT32 insetX = (INT32{right} - left) / 10, insetY = (INT32{top} - bottom) / 10;
    const INT32 l = left + insetX, r = right - insetX, t = top - insetY, b = bottom + insetY;
    const BreakDown down = ChooseBreakDown(graph, access);
    // SliceAnglesFromShares reads both settings from the look, so they must be stored before
    // drawing. The rotation was worked out for counterclockwise slices.
    graph->LObj.pie.nPieRotation = down.rotation;
    graph->LObj.pie.bPieClockwise = 0;
    // The width has 20 parts: 12 for the pie, 3 free, 3 for the bar and 2 free. From -8000 to 8000
    // a part is 800, so the pie ends at 1600 and the bar runs from 4000 to 6400.
    const INT32 w = (r - l) / 20, h = (t - b) / 8;
    if (INT16 st = vztypes2d::FitGroupTitleFont(env, graph, access, r - l - 2 * w, t - b - 2 * h)) return st;
    vztypes2d::BrokenSlice broken;
    broken.absSeries = down.series;
    const Box16 pieBox = {TruncPos(l), TruncPos(t), TruncPos(l + 12 * w), TruncPos(b)};
    if (INT16 st = vztypes2d::DrawPieInBox(env, graph, access, 0, pieBox, 1.0, true, &broken)) return st;
    if (INT16 st = DoColorLegend(env, graph, access, 1)) return st;
    const Box16 barBox = {TruncPos(r - 5 * w), TruncPos(t - h), TruncPos(r - 2 * w), TruncPos(b + h)};
    {
        // The inner scope ends the loan before the connectors are drawn, so the border lookup
        // below sees the pie's own settings again.
        LentToBar lent(graph);
        if (INT16 st = lent.Draw(env, barBox)) return st;
    }
    // A hidden slice is never painted and records no edges, so there is nothing to connect.
    if (!broken.found) return 0;
    // Each edge of the slice joins the near corner of the bar on its side.
    LineInst *line = GetQDRBorder(graph, down.series);
    const bool upperFirst = broken.edge[0].y >= broken.edge[1].y;
    const Point32 &upper = upperFirst ? broken.edge[0] : broken.edge[1];
    const Point32 &lower = upperFirst ? broken.edge[1] : broken.edge[0];
    if (INT16 st = DrawLine(env, line, TruncPos(upper.x), TruncPos(upper.y), barBox.left, barBox.top, kConnector, -4,
                            -3, nullptr, 0))
        return st;
    return DrawLine(env, line, TruncPos(lower.x), TruncPos(lower.y), barBox.left, barBox.bottom, kConnector, -5, -3,
                    nullptr, 0);
}

}  // extern "C"
