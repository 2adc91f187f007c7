// Annotation shapes: arrows, arrow heads, text boxes, balloons, double and
// three-dimensional boxes and the legend-like T chart, built from the
// drawing dispatchers so that they paint, record detection nodes or both as
// the environment's procedure table decides.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawenv.h"
#include "vz_fixed.h"
#include "layout/vz_scale.h"
#include "vz_codes.h"

using vzlayout::RoundPos;

namespace {

// Turns annotation parameters into vertex lists, rectangles and text boxes and hands them to
// DrawPolygon, DrawRect, DrawLine, DrawMarker and DrawPara. The functions share no state; what
// they have in common are the small helpers that narrow coordinates and centre text. Coordinates
// are worked out in REAL or INT32 and narrowed to INT16 just before the drawing call. The y axis
// runs upwards, so a top edge is the larger number and moving down means subtracting. Where shapes
// overlap, the order of the calls is the order of the layers: frames and sides first, then the
// face, then the text.
constexpr INT16 kNoNode = vzcodes::kNoDetect;
using vzcodes::kAny;
constexpr INT16 kBalloonText = 1027;
constexpr INT16 kOuterFrame = 1029;
constexpr INT16 kBoxText = 1038;
constexpr INT16 kTChartMarker = 1039;
constexpr INT16 kTChartText = 1040;
constexpr INT16 kBoxSide = 1045;

struct Pt {
    REAL x, y;
};

// Vertices stay in REAL until this point, so a position built from several offsets is rounded once
// and not at each step. The x must go in before the y, since DrawPolygon gets the list as plain
// pairs.
void Push(std::vector<INT16> &pts, Pt p) {
    pts.push_back(RoundPos(p.x));
    pts.push_back(RoundPos(p.y));
}

// Gives vertices, not numbers: a list of 18 values is 9 points.
INT16 Count(const std::vector<INT16> &pts) { return static_cast<INT16>(pts.size() / 2); }

// Takes the edges as INT32 so that callers can add insets to INT16 positions without narrowing the
// sums themselves. The result is DrawPara's, which most text shapes here pass on as their own
// status.
INT16 Para(DrawEnvironment *env, FontInst *font, AreaInst *area, LineInst *line, INT32 left, INT32 top, INT32 right,
           INT32 bottom, const char *text, INT16 objectId, INT16 series, INT16 group, void *extra, INT16 extraLength) {
    const Box16 box{vzfixed::Low16(left), vzfixed::Low16(top), vzfixed::Low16(right), vzfixed::Low16(bottom)};
    return DrawPara(env, font, area, line, &box, text, objectId, series, group, extra, extraLength);
}

// The text band of the double and 3D boxes: the box's top and bottom move
// towards its middle by half the difference between its height and the
// paragraph's.
void Band(DrawEnvironment *env, FontInst *font, const char *text, INT32 &top, INT32 &bottom) {
    const INT32 p = GetParaHeight(env, font, nullptr, text);
    // With top 1000, bottom 400 and a paragraph 200 high, v is (600 - 200) / 2 = 200, so the band
    // becomes 800 to 600 and the text sits in the middle. The division drops an odd unit.
    const INT32 v = std::abs(std::abs(top - bottom) - p) / 2;
    top -= v;
    bottom += v;
}

}  // namespace

extern "C" {

// Builds the arrow as one closed polygon of nine points: from the tip down one side to the tail,
// through the notch, and back up the other side. The lengths are measured from the tip towards the
// tail, so headLength reaches the widest part of the head and neckLength goes on from there to
// where the shaft begins.
INT16 DrawAnArrow(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 tailX, INT16 tailY, INT16 tipX,
                  INT16 tipY, REAL headLength, INT16 headHalfWidth, INT16 neckLength, INT16 neckHalfWidth, INT16 notch,
                  INT16 tailHalfWidth, VZ_DET_TAIL) {
    // The angle points from the tip to the tail, so positive distances along u lead away from the
    // tip. When both ends are the same point atan2 gives 0 and the arrow is laid out along the x
    // axis.
    const REAL ang = std::atan2(static_cast<REAL>(tailY) - tipY, static_cast<REAL>(tailX) - tipX);
    const Pt u{std::cos(ang), std::sin(ang)};
    const Pt n1{std::cos(ang - M_PI / 2), std::sin(ang - M_PI / 2)};
    const Pt n2{std::cos(ang + M_PI / 2), std::sin(ang + M_PI / 2)};
    const Pt t{static_cast<REAL>(tipX), static_cast<REAL>(tipY)}, e{static_cast<REAL>(tailX), static_cast<REAL>(tailY)};
    // With the tip at (0, 0), the tail at (100, 0), headLength 20 and neckLength 5, s is (20, 0)
    // and n is (25, 0). A headHalfWidth of 10 then puts the corners of the head at (20, -10) and
    // (20, 10).
    const Pt s{t.x + headLength * u.x, t.y + headLength * u.y};
    const Pt n{s.x + neckLength * u.x, s.y + neckLength * u.y};
    auto off = [](Pt p, REAL d, Pt dir) { return Pt{p.x + d * dir.x, p.y + d * dir.y}; };
    std::vector<INT16> pts;
    Push(pts, t);
    Push(pts, off(s, headHalfWidth, n1));
    Push(pts, off(n, neckHalfWidth, n1));
    Push(pts, off(e, tailHalfWidth, n1));
    // The minus sign moves the middle of the tail towards the tip: a notch of 10 on a tail at
    // (100, 0) gives (90, 0). A notch of 0 leaves the tail flat.
    Push(pts, off(e, -notch, u));
    Push(pts, off(e, tailHalfWidth, n2));
    Push(pts, off(n, neckHalfWidth, n2));
    Push(pts, off(s, headHalfWidth, n2));
    Push(pts, t);
    DrawPolygon(env, area, line, nullptr, Count(pts), pts.data(), objectId, series, group, extra, extraLength, 100);
    return 0;
}

// Draws a closed triangle whose two sides leave the tip 0.4 radians either side of the direction
// to the far point. The length is that of the slanted sides, not of the axis: with the tip at (0,
// 0), the far point at (100, 0) and length 50, the corners lie near (46, -19) and (46, 19). A line
// is required, as it supplies the fill colour; without one the result is 7 and nothing is drawn.
INT16 DrawArrowHead(DrawEnvironment *env, LineInst *line, INT16 farX, INT16 farY, INT16 tipX, INT16 tipY, INT16 length,
                    INT16, INT16, INT16, void *extra, INT16 extraLength) {
    if (!line) return 7;
    const REAL ang = std::atan2(static_cast<REAL>(farY) - tipY, static_cast<REAL>(farX) - tipX);
    const Pt t{static_cast<REAL>(tipX), static_cast<REAL>(tipY)};
    std::vector<INT16> pts;
    Push(pts, t);
    Push(pts, {t.x + length * std::cos(ang - 0.4), t.y + length * std::sin(ang - 0.4)});
    Push(pts, {t.x + length * std::cos(ang + 0.4), t.y + length * std::sin(ang + 0.4)});
    Push(pts, t);
    // The head is filled in the line's colour; the copy shares no effects.
    AreaInst fill{};
    fill.color = line->color;
    // The assignment above also brings over the kind and the handle of the line's colour, so these
    // two resets have to come after it.
    fill.color.nKind = 0;
    fill.color.hOrvane = nullptr;
    DrawPolygon(env, &fill, line, nullptr, Count(pts), pts.data(), kNoNode, kAny, kAny, extra, extraLength, 100);
    return 0;
}

// Text without a frame of its own: here the text itself carries the caller's objectId, while the
// boxes below give that id to their frame or face and a fixed id to the text.
INT16 DrawTxt(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font, INT16 left, INT16 top, INT16 right,
              INT16 bottom, INT16, INT16, const char *text, VZ_DET_TAIL) {
    return Para(env, font, area, line, left, top, right, bottom, text, objectId, series, group, extra, extraLength);
}

// The insets shrink the text box on all four sides, which means subtracting at the top and adding
// at the bottom: top 1000 with insetTop 50 starts the text at 950. The frame goes first so that
// the text lies over it, and the status returned is that of the text.
INT16 DrawTBox(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font, INT16 left, INT16 top, INT16 right,
               INT16 bottom, INT16, INT16, const char *text, INT16 insetLeft, INT16 insetTop, INT16 insetRight,
               INT16 insetBottom, VZ_DET_TAIL) {
    DrawRect(env, area, line, left, top, right, bottom, objectId, series, group, extra, extraLength);
    return Para(env, font, area, line, left + insetLeft, top - insetTop, right - insetRight, bottom + insetBottom, text,
                kBoxText, series, group, extra, extraLength);
}

INT16 DrawBalloon(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font, INT16 left, INT16 top,
                  INT16 pointerX, INT16 pointerY, INT16, INT16, const char *text, INT16 insetLeft, INT16 insetTop,
                  INT16 insetRight, INT16 insetBottom, INT16 widthPct, INT16 heightPct, INT16 pointerBase,
                  VZ_DET_TAIL) {
    // The far corner of the body lies at a percentage of the distance from the anchor to the
    // pointer. With left 100, pointerX 600 and widthPct 80, w is 500; with top 1000, pointerY 200
    // and heightPct 50, b is 600. The absolute values make the body extend right and down from the
    // anchor whichever side the pointer is on.
    const INT32 w = left + RoundPos(widthPct * 0.01 * std::abs(pointerX - left));
    const INT32 b = top - RoundPos(heightPct * 0.01 * std::abs(pointerY - top));
    std::vector<INT16> pts;
    // The pointer takes the place of the lower right corner. With w 500, b 600 and pointerBase 40,
    // the outline leaves the right edge at (500, 640), goes to the pointer's tip and returns to
    // the bottom edge at (460, 600).
    for (Pt p : {Pt{static_cast<REAL>(left), static_cast<REAL>(top)}, Pt{static_cast<REAL>(w), static_cast<REAL>(top)},
                 Pt{static_cast<REAL>(w), static_cast<REAL>(b + pointerBase)},
                 Pt{static_cast<REAL>(pointerX), static_cast<REAL>(pointerY)},
                 Pt{static_cast<REAL>(w - pointerBase), static_cast<REAL>(b)},
                 Pt{static_cast<REAL>(left), static_cast<REAL>(b)}, Pt{static_cast<REAL>(left), static_cast<REAL>(top)}})
        Push(pts, p);
    DrawPolygon(env, area, line, nullptr, Count(pts), pts.data(), objectId, series, group, extra, extraLength, 100);
    // The text is laid out in the body alone, from the anchor to w and b, so the position of the
    // pointer's tip affects it just through those two values.
    return Para(env, font, area, line, left + insetLeft, top - insetTop, w - insetRight, b + insetBottom, text,
                kBalloonText, series, group, extra, extraLength);
}

INT16 DrawDblTBox(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font, AreaInst *outerArea,
                  LineInst *outerLine, INT16 left, INT16 top, INT16 right, INT16 bottom, INT16, INT16, const char *text,
                  INT16 insetLeft, INT16 insetTop, INT16 insetRight, INT16 insetBottom, INT16 gap, VZ_DET_TAIL) {
    // The outer frame comes first because the inner box is painted on top of it. It has its own
    // fixed id; the caller's objectId belongs to the inner box.
    DrawRect(env, outerArea, outerLine, left, top, right, bottom, kOuterFrame, series, group, extra, extraLength);
    const INT32 il = left + gap, it = top - gap, ir = right - gap, ib = bottom + gap;
    DrawRect(env, area, line, vzfixed::Low16(il), vzfixed::Low16(it), vzfixed::Low16(ir), vzfixed::Low16(ib), objectId,
             series, group, extra, extraLength);
    // The insets are taken off before centring, so the text is centred between them. Top 1000,
    // bottom 400, gap 50 and insets of 20 give 930 to 470; a paragraph 200 high then moves both by
    // 130, to 800 and 600.
    INT32 tt = it - insetTop, tb = ib + insetBottom;
    Band(env, font, text, tt, tb);
    return Para(env, font, area, line, il + insetLeft, tt, ir - insetRight, tb, text, kBoxText, series, group, extra,
                extraLength);
}

INT16 Draw3DTBox(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *font, AreaInst *sideArea,
                 LineInst *sideLine, INT16 left, INT16 top, INT16 right, INT16 bottom, INT16, INT16, const char *text,
                 INT16 insetLeft, INT16 insetTop, INT16 insetRight, INT16 insetBottom, INT16 depth, VZ_DET_TAIL) {
    // The given rectangle encloses the whole solid, so the front face is smaller than it by depth
    // at the right and at the bottom. With left 0, top 600, right 900, bottom 0 and depth 30, the
    // face ends at r2 870 and b2 30.
    const INT32 r2 = right - depth, b2 = bottom + depth;
    std::vector<INT16> side;
    // This outline runs round the face and both visible sides together, with the upper right and
    // lower left corners cut at a slant. It therefore covers the area of the face too, and the
    // face has to be painted after it.
    for (Pt p : {Pt{static_cast<REAL>(r2), static_cast<REAL>(top)},
                 Pt{static_cast<REAL>(right), static_cast<REAL>(top - depth)},
                 Pt{static_cast<REAL>(right), static_cast<REAL>(bottom)},
                 Pt{static_cast<REAL>(left + depth), static_cast<REAL>(bottom)},
                 Pt{static_cast<REAL>(left), static_cast<REAL>(b2)}, Pt{static_cast<REAL>(left), static_cast<REAL>(top)},
                 Pt{static_cast<REAL>(r2), static_cast<REAL>(top)}})
        Push(side, p);
    DrawPolygon(env, sideArea, sideLine, nullptr, Count(side), side.data(), kBoxSide, series, group, extra, extraLength,
                100);
    // The edge where the right side meets the underside, from the face's lower right corner to
    // that of the solid. It gets kNoNode in place of an object id.
    DrawLine(env, sideLine, vzfixed::Low16(r2), vzfixed::Low16(b2), right, bottom, kNoNode, kAny, kAny, extra,
             extraLength);
    DrawRect(env, area, line, left, top, vzfixed::Low16(r2), vzfixed::Low16(b2), objectId, series, group, extra,
             extraLength);
    INT32 tt = top - insetTop, tb = b2 + insetBottom;
    Band(env, font, text, tt, tb);
    Para(env, font, area, line, left + insetLeft, tt, r2 - insetRight, tb, text, kBoxText, series, group, extra,
         extraLength);
    return 0;
}

// Each '/'-separated entry gets a marker and a line of text; the entries
// are cut from a copy, so a literal text is never written to.
INT16 DrawTChart(DrawEnvironment *env, Graph *graph, AreaInst *area, LineInst *line, FontInst *font,
                 AreaInst *markerArea, LineInst *markerLine, INT16 left, INT16 top, INT16 right, INT16 bottom, INT16,
                 INT16, const char *text, INT16 inset, INT16, INT16 markerShare, INT16 gap, INT16 markerShape,
                 VZ_DET_TAIL) {
    // The marker size and the row height both come from the font, so a missing one is refused
    // before anything is drawn.
    if (!font) return 7;
    // The share arrives shifted by 512: a markerShare of -462 means 50 percent. Values outside 0
    // to 100 after the shift are clamped.
    const INT16 share = vzfixed::Low16(markerShare + 512);
    const INT32 p = std::clamp<INT32>(share, 0, 100);
    const INT32 size = std::abs(font->nSize);
    // h is the side of the marker and k the space above it, half of what the marker leaves of the
    // font size. With size 200 and a share of 60, h is 120 and k is 40, which centres the marker
    // in 200 units.
    const INT32 h = RoundPos(p * 0.01 * size);
    const INT32 k = RoundPos((100 - p) * 0.01 * size) / 2;
    DrawRect(env, area, line, left, top, right, bottom, objectId, series, group, extra, extraLength);
    const std::string all = text ? text : "";
    // The row height is measured once, over the whole text, so the rows are evenly spaced whatever
    // the single entries contain.
    const INT32 v = dvScaleHeight(env, GetParaHeight(env, font, nullptr, all.c_str()));
    INT32 q = top - inset;
    INT16 status = 0;
    size_t start = 0;
    while (true) {
        const size_t slash = all.find('/', start);
        // An empty piece still counts as an entry: "A/B/" gives three rows, the last with a marker
        // and no words, and an empty or null text gives one.
        const std::string entry = all.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Box16 marker{vzfixed::Low16(left + inset), vzfixed::Low16(q - k), vzfixed::Low16(left + inset + h),
                           vzfixed::Low16(q - k - h)};
        DrawMarker(env, graph, markerShape, markerArea, markerLine, &marker, kTChartMarker, series, group, extra,
                   extraLength);
        status = Para(env, font, area, line, left + inset + h + gap, q, right - inset, q - v, entry.c_str(), kTChartText,
                      series, group, extra, extraLength);
        q -= v;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // The status is that of the last entry's text; each row overwrites the one before.
    return status;
}

}  // extern "C"
