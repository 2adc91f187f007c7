// Raster shape procedures (the table of modes 0 and 2): each records its
// detection node on a painting port, maps its shape to device pixels and
// paints it into the port, a libgd palette image. Order in every shape:
// abort test, node, early exit (negative object id, hollow instruments),
// mapping, colours, paint.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "de_raster.h"
#include "vz_fixed.h"

using vzdevice::AbsId;
using vzdevice::Hollow;
using vzdevice::kMissingArgument;
using vzdevice::kOutOfMemory;
using vzdevice::Port;
using vzfixed::Low16;

namespace {

constexpr char kModule[] = "sux_sdm";
constexpr INT16 kAngleStepRadius = 800;
constexpr REAL kDegreesPerRadian = 57.29577951308232;

INT16 Node(DrawEnvironment *env, INT16 kind, AreaInst *area, LineInst *line, FontInst *third,
           const void *shape, INT32 bytes, VZ_DET_TAIL) {
    if (!vzdevice::Records(env, objectId)) return 0;
    return vzdevice::InsertDetNode(env, kind, AbsId(objectId), series, group, extraLength, extra, area, line,
                                   third, shape, bytes);
}

// Painting stops here: a node only, hollow instruments, or no image.
bool NothingToPaint(DrawEnvironment *env, INT16 objectId, bool hollow) {
    return objectId < 0 || hollow || !Port(env);
}

// A device rectangle with left <= right and top <= bottom.
Rect32 Normal(Rect32 r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// Device points as libgd points; null when memory runs out.
gdPointPtr GdPoints(const Point32 *pts, INT32 n) {
    auto *out = static_cast<gdPointPtr>(_AllocPtr(static_cast<INT32>(sizeof(gdPoint)) * std::max(n, 1), kModule,
                                                  __LINE__));
    for (INT32 i = 0; out && i < n; ++i) out[i] = {static_cast<int>(pts[i].x), static_cast<int>(pts[i].y)};
    return out;
}

// Fills and outlines a device outline in the selected colours.
INT16 PaintOutline(DrawEnvironment *env, AreaInst *area, LineInst *line, const Point32 *pts, INT32 n) {
    gdPointPtr gd = GdPoints(pts, n);
    if (!gd) return kOutOfMemory;
    SDM_SetAreaColors(env, area);
    SDM_SetLineColors(env, line);
    gdImagePtr port = Port(env);
    if (n > 0 && !Hollow(area)) gdImageFilledPolygon(port, gd, n, env->gdAreaColor);
    if (n > 0 && line && !Hollow(line)) gdImagePolygon(port, gd, n, env->gdLineColor);
    _FreePtr(gd, kModule, __LINE__);
    return 0;
}

// The same for an outline made for the purpose, which is freed; null (out
// of memory) gives 8.
INT16 PaintMadeOutline(DrawEnvironment *env, AreaInst *area, LineInst *line, Point32 *pts, INT16 n) {
    if (!pts) return kOutOfMemory;
    const INT16 s = PaintOutline(env, area, line, pts, n);
    _FreePtr(pts, kModule, __LINE__);
    return s;
}

INT16 FillFrameRect(DrawEnvironment *env, AreaInst *area, LineInst *line, Rect32 r, VZ_DET_TAIL) {
    if (AbortStdDraw()) return 11;
    if (INT16 s = Node(env, kDetRect, area, line, nullptr, &r, sizeof r, objectId, series, group, extra,
                       extraLength))
        return s;
    if (NothingToPaint(env, objectId, Hollow(area) && line && Hollow(line))) return 0;
    gdImagePtr port = Port(env);
    vdRect(env, &r);
    const Rect32 d = Normal(r);
    if (area && (area->nShadowDX || area->nShadowDY)) {
        const INT32 dx = vdScaleWidth(env, area->nShadowDX), dy = vdScaleHeight(env, area->nShadowDY);
        const INT32 shadow = SetGDColor(env, area->shadowRed, area->shadowGreen, area->shadowBlue);
        vzdevice::FillRect(port, d.left + dx, d.top + dy, d.right + dx, d.bottom + dy, shadow);
    }
    SDM_SetAreaColors(env, area);
    if (line) SDM_SetLineColors(env, line);
    if (!Hollow(area)) vzdevice::FillRect(port, d.left, d.top, d.right, d.bottom, env->gdAreaColor);
    if (line && !Hollow(line)) gdImageRectangle(port, d.left, d.top, d.right, d.bottom, env->gdLineColor);
    return 0;
}

INT16 CrustShape(DrawEnvironment *env, INT16 outer, AreaInst *area, LineInst *line, const Rect32 *rect,
                 const Point32 *first, const Point32 *second, INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    if (AbortStdDraw()) return 11;
    CrustInfo crust;
    if (INT16 s = CalcCrustInfo(&crust, outer, rect, first, second, ringPct, depth)) return s;
    if (INT16 s = Node(env, kDetCrust, area, line, nullptr, &crust, sizeof crust, objectId, series, group, extra,
                       extraLength))
        return s;
    if (NothingToPaint(env, objectId, Hollow(area) && Hollow(line))) return 0;
    vdCrust(env, &crust);
    INT16 n = 0;
    Point32 *pts = AllocCrustPoints(env, &crust, &n);
    return PaintMadeOutline(env, area, line, pts, n);
}

// The point of a device slice's ellipse at its start angle: by the sine
// table for large ellipses, else by the ellipse equation around the centre.
// The rectangle comes by value: it lives in a packed slice record.
Point32 StartPoint(bool large, INT16 angle, INT32 centerX, INT32 centerY, INT16 rx, INT16 ry, Rect32 r) {
    if (large) return vzfixed::PointAtAngle(centerX, centerY, rx, ry, angle);
    Point32 offset{}, p{};
    FindPtFromAngle(angle, rx, ry, &offset);
    TransformSavePoint(offset.x, offset.y, Low16((static_cast<int64_t>(r.left) + r.right) / 2),
                       Low16((static_cast<int64_t>(r.top) + r.bottom) / 2), &p);
    return p;
}

using Pixels = std::vector<std::pair<int, int>>;

// The device pixels a line instrument covers from a to b: the steps of the
// line that its dash style leaves on, each widened to a square of the
// line's device width.
void AddLinePixels(DrawEnvironment *env, const LineInst *line, Point32 a, Point32 b, Pixels &out) {
    const INT16 scaled = vdScaleWidth(env, line->nWidth);
    const int width = scaled >= 2 ? scaled : 1, lead = width / 2;
    bool on[16];
    const INT16 style = LineStyle(line);
    const int entries = style ? vzdevice::StylePattern(style, on) : 0;
    const int64_t dx = std::llabs(int64_t{b.x} - a.x), dy = -std::llabs(int64_t{b.y} - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int64_t error = dx + dy, x = a.x, y = a.y;
    for (int step = 0;; ++step) {
        if (!entries || on[step % entries])
            for (int i = 0; i < width; ++i)
                for (int j = 0; j < width; ++j)
                    out.emplace_back(static_cast<int>(x - lead + i), static_cast<int>(y - lead + j));
        if (x == b.x && y == b.y) break;
        const int64_t twice = 2 * error;
        if (twice >= dy) error += dy, x += sx;
        if (twice <= dx) error += dx, y += sy;
    }
}

// Pen mode 1: every covered pixel, once, becomes its colour XOR the line
// colour. Drawing the same line again gives the pixels back (exactly while
// the palette has room for the colours made), which is how the wireframe
// preview erases its old edges.
void XorPixels(DrawEnvironment *env, const LineInst *line, Pixels &pixels) {
    gdImagePtr port = Port(env);
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    const int r = line->color.red >> 8, g = line->color.green >> 8, b = line->color.blue >> 8;
    for (const auto &[x, y] : pixels) {
        if (!gdImageBoundsSafe(port, x, y)) continue;
        const int was = gdImageGetPixel(port, x, y);
        if (gdImageTrueColor(port)) {
            gdImageSetPixel(port, x, y, was ^ gdTrueColor(r, g, b));
            continue;
        }
        const auto high = [](int component) { return static_cast<UINT16>(component << 8); };
        gdImageSetPixel(port, x, y,
                        vzdevice::ResolveColor(port, high(gdImageRed(port, was) ^ r), high(gdImageGreen(port, was) ^ g),
                                               high(gdImageBlue(port, was) ^ b)));
    }
}

}  // namespace

namespace vzdevice {

void FillRect(gdImagePtr image, int x1, int y1, int x2, int y2, int colour) {
    if (gdImageTrueColor(image) || colour < 0 || (x1 == x2 && y1 == y2)) {
        gdImageFilledRectangle(image, x1, y1, x2, y2, colour);
        return;
    }
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int cx1, cy1, cx2, cy2;
    gdImageGetClip(image, &cx1, &cy1, &cx2, &cy2);
    x1 = std::max({x1, cx1, 0});
    y1 = std::max({y1, cy1, 0});
    x2 = std::min({x2, cx2, gdImageSX(image) - 1});
    y2 = std::min({y2, cy2, gdImageSY(image) - 1});
    if (x1 > x2) return;
    for (int y = y1; y <= y2; ++y)
        std::memset(image->pixels[y] + x1, static_cast<unsigned char>(colour), static_cast<size_t>(x2 - x1 + 1));
}

}  // namespace vzdevice

extern "C" {

INT16 SDM_DrawLine(DrawEnvironment *env, LineInst *line, INT16 x1, INT16 y1, INT16 x2, INT16 y2, VZ_DET_TAIL) {
    if (!_FailNIL(line, "pLine", kModule, __LINE__)) return kMissingArgument;
    const vzdevice::LineShape shape{{x1, y1}, {x2, y2}, line->nWidth};
    if (INT16 s = Node(env, kDetLine, nullptr, line, nullptr, &shape, sizeof shape, objectId, series, group, extra,
                       extraLength))
        return s;
    if (NothingToPaint(env, objectId, Hollow(line))) return 0;
    Point32 a{x1, y1}, b{x2, y2};
    vdPoint(env, &a);
    vdPoint(env, &b);
    if (env->nPenMode == 1) {
        Pixels pixels;
        AddLinePixels(env, line, a, b, pixels);
        XorPixels(env, line, pixels);
        return 0;
    }
    SDM_SetLineColors(env, line);
    gdImageLine(Port(env), a.x, a.y, b.x, b.y, env->gdLineColor);
    return 0;
}

INT16 SDM_DrawPolyline(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third, INT16 count,
                       const INT16 *points, VZ_DET_TAIL) {
    if (!_FailNIL(line, "pLine", kModule, __LINE__)) return kMissingArgument;
    if (count > 0 && !points) return kMissingArgument;
    if (vzdevice::Records(env, objectId)) {
        if (INT16 s = vzdevice::RecordPoly(env, kDetEffectsPolygon, area, line, third, count, points, AbsId(objectId), series,
                                           group, extra, extraLength))
            return s;
    }
    if (NothingToPaint(env, objectId, Hollow(line))) return 0;
    const bool xorPen = env->nPenMode == 1;
    if (!xorPen) SDM_SetLineColors(env, line);
    // Under pen mode 1 the whole polyline is one XOR, so that its joints
    // are not inverted twice.
    Pixels pixels;
    Point32 prev{};
    for (INT16 i = 0; i < count; ++i) {
        Point32 p{points[2 * i], points[2 * i + 1]};
        vdPoint(env, &p);
        if (i > 0 && xorPen) AddLinePixels(env, line, prev, p, pixels);
        if (i > 0 && !xorPen) gdImageLine(Port(env), prev.x, prev.y, p.x, p.y, env->gdLineColor);
        prev = p;
    }
    if (xorPen) XorPixels(env, line, pixels);
    return 0;
}

INT16 SDM_DrawRect(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left, INT16 top, INT16 right,
                   INT16 bottom, VZ_DET_TAIL) {
    return FillFrameRect(env, area, line, vzdevice::Ordered(env, left, top, right, bottom), objectId, series,
                         group, extra, extraLength);
}

// The corner sizes are read by nothing: the shape is a rectangle.
INT16 SDM_DrawRoundedRect(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect, INT16, INT16,
                          VZ_DET_TAIL) {
    if (!rect) return kMissingArgument;
    return FillFrameRect(env, area, line, *rect, objectId, series, group, extra, extraLength);
}

// A circle whose diameter is the device width of the box (callers make the
// box square on the device). The interior is filled by the circle's own
// shape, not flooded from the centre: a flood leaks through the gaps of a
// dashed outline and does nothing for tiled fills.
INT16 SDM_DrawEllipse(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left, INT16 top, INT16 right,
                      INT16 bottom, VZ_DET_TAIL) {
    if (AbortStdDraw()) return 11;
    Rect32 r = vzdevice::Ordered(env, left, top, right, bottom);
    if (INT16 s = Node(env, area ? kDetEllipse : kDetEllipseOutline, area, line, nullptr, &r, sizeof r, objectId,
                       series, group, extra, extraLength))
        return s;
    if (NothingToPaint(env, objectId, Hollow(area) && Hollow(line))) return 0;
    Point32 centre{Low16((r.left + r.right) / 2), Low16((r.top + r.bottom) / 2)};
    vdPoint(env, &centre);
    const INT32 d = std::abs(static_cast<INT32>(vdScaleWidth(env, Low16(r.right - r.left))));
    gdImagePtr port = Port(env);
    if (!Hollow(area)) {
        SDM_SetAreaColors(env, area);
        gdImageFilledEllipse(port, centre.x, centre.y, d, d, env->gdAreaColor);
    }
    if (!Hollow(line)) {
        SDM_SetLineColors(env, line);
        gdImageArc(port, centre.x, centre.y, d, d, 0, 360, env->gdLineColor);
    }
    return 0;
}

INT16 SDM_DrawSlice(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect, const Point32 *first,
                    const Point32 *second, INT16 ringPct, VZ_DET_TAIL) {
    if (AbortStdDraw()) return 11;
    SliceInfo slice;
    if (INT16 s = CalcSliceInfo(&slice, rect, first, second, ringPct)) return s;
    if (INT16 s = Node(env, kDetSlice, area, line, nullptr, &slice, sizeof slice, objectId, series, group, extra,
                       extraLength))
        return s;
    if (NothingToPaint(env, objectId, Hollow(area) && Hollow(line))) return 0;
    vdSlice(env, &slice);
    INT16 n = 0;
    Point32 *pts = AllocSlicePoints(env, &slice, &n);
    return PaintMadeOutline(env, area, line, pts, n);
}

// The cut face at one edge: the outer point, the inner (or centre) point,
// and both moved down by the depth, drawn as a polygon.
INT16 SDM_DrawSliceFace(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                        const Point32 *edge, INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    SliceInfo s;
    if (INT16 st = CalcSliceInfo(&s, rect, edge, edge, ringPct)) return st;
    vdSlice(env, &s);
    const INT32 h = vdScaleHeight(env, depth);
    const bool large = s.radiusX >= kAngleStepRadius;
    const Point32 p0 = StartPoint(large, s.startAngle, s.centerX, s.centerY, s.radiusX, s.radiusY, s.rect);
    Point32 p1;
    if (large ? ringPct != 0 : ringPct != 0 && ringPct != 100)
        p1 = StartPoint(large, s.startAngle, s.innerCenterX, s.innerCenterY, s.innerRadiusX, s.innerRadiusY,
                        s.innerRect);
    else if (large)
        p1 = {vzfixed::RoundFixed(s.centerX), vzfixed::RoundFixed(s.centerY)};
    else
        p1 = {Low16((static_cast<int64_t>(s.rect.left) + s.rect.right) / 2),
              Low16((static_cast<int64_t>(s.rect.top) + s.rect.bottom) / 2)};
    // Wild centres from a chart file sit near the ends of the 32-bit range;
    // the corners wrap like every device coordinate before their low words.
    const Point32 corners[4] = {p0, p1, {p1.x, vzfixed::Wrap32(int64_t{p1.y} + h)},
                                {p0.x, vzfixed::Wrap32(int64_t{p0.y} + h)}};
    INT16 points[8];
    for (int i = 0; i < 4; ++i) {
        Point2D v{Low16(corners[i].x), Low16(corners[i].y)};
        dvPoint16(env, &v);
        points[2 * i] = v.x;
        points[2 * i + 1] = v.y;
    }
    return SDM_DrawPolygon(env, area, line, nullptr, 4, points, objectId, series, group, extra, extraLength);
}

INT16 SDM_DrawSliceCrust(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                         const Point32 *first, const Point32 *second, INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    if (vzdevice::OuterWallHidden(rect, first, second) || (first->x == second->x && first->y == second->y))
        return 0;
    return CrustShape(env, 1, area, line, rect, first, second, depth, ringPct, objectId, series, group, extra,
                      extraLength);
}

INT16 SDM_DrawSliceRing(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                        const Point32 *first, const Point32 *second, INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    if (!vzdevice::InnerWallShows(rect, first, second)) return 0;
    return CrustShape(env, 0, area, line, rect, first, second, depth, ringPct, objectId, series, group, extra,
                      extraLength);
}

INT16 SDM_DrawPolygon(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third, INT16 count,
                      const INT16 *points, VZ_DET_TAIL) {
    if (AbortStdDraw()) return 11;
    if (count > 0 && !points) return kMissingArgument;
    if (vzdevice::Records(env, objectId)) {
        if (INT16 s = vzdevice::RecordPoly(env, kDetPolygon, area, line, third, count, points, AbsId(objectId), series,
                                           group, extra, extraLength))
            return s;
    }
    if (NothingToPaint(env, objectId, Hollow(area) && Hollow(line)) || count <= 0) return 0;
    auto *pts = static_cast<Point32 *>(_AllocPtr(static_cast<INT32>(sizeof(Point32)) * (count + 1), kModule,
                                                 __LINE__));
    for (INT16 i = 0; pts && i < count; ++i) {
        pts[i] = {points[2 * i], points[2 * i + 1]};
        vdPoint(env, &pts[i]);
    }
    return PaintMadeOutline(env, area, line, pts, count);
}

// The elliptical arc between the two angles, counterclockwise, in the line
// colour.
INT16 SDM_DrawArc(DrawEnvironment *env, LineInst *line, const Rect32 *rect, const Point32 *first,
                  const Point32 *second, VZ_DET_TAIL) {
    if (AbortStdDraw()) return 11;
    if (!rect || !first || !second) return kMissingArgument;
    WedgeInfo wedge = vzdevice::ArcRecord(rect, first, second);
    if (INT16 s = Node(env, kDetArc, nullptr, line, nullptr, &wedge, sizeof wedge, objectId, series, group, extra,
                       extraLength))
        return s;
    if (NothingToPaint(env, objectId, Hollow(line))) return 0;
    vdWedge(env, &wedge);
    SDM_SetLineColors(env, line);
    const Rect32 d = Normal(wedge.rect);
    // libgd counts degrees clockwise on the device: the arc from a to b
    // counterclockwise is the arc from -b to -a.
    int from = vzfixed::RoundHalfAway(-wedge.endAngle * kDegreesPerRadian);
    int to = vzfixed::RoundHalfAway(-wedge.startAngle * kDegreesPerRadian);
    if (to <= from) return 0;
    while (from < 0) from += 360, to += 360;
    gdImageArc(Port(env), static_cast<int>((static_cast<int64_t>(d.left) + d.right) / 2),
               static_cast<int>((static_cast<int64_t>(d.top) + d.bottom) / 2), d.right - d.left, d.bottom - d.top,
               from, to, env->gdLineColor);
    return 0;
}

// Mapped, nothing painted.
INT16 SDM_DrawCharacter(DrawEnvironment *env, INT16 x, INT16 y, INT16) {
    Point32 p{x, y};
    vdPoint(env, &p);
    return 0;
}

INT16 SDM_DrawExtText(DrawEnvironment *env, INT16 x, INT16 y, INT16, const Rect32 *clip, const char *, INT16,
                      const INT16 *) {
    Point32 p{x, y};
    vdPoint(env, &p);
    if (clip) {
        Rect32 r = *clip;
        vdRect(env, &r);
    }
    return 0;
}

}  // extern "C"
