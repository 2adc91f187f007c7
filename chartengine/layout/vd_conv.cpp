// Virtual and device coordinates: points, rectangles, lengths, point lists
// and the pie geometry records mapped between the virtual space and a draw
// environment's destination rectangle with the environment's 16.16 factors,
// halves rounded away from zero.
#include <cstdlib>
#include <utility>

#include "drawenv.h"
#include "vz_fixed.h"

using vzfixed::Low16;
using vzfixed::RoundFixed;
using vzfixed::Wrap32;

namespace {

// Converts points, rectangles, lengths and pie records in place between the environment's virtual
// and destination rectangles. An exported function picks a direction or a pair of rectangles;
// positions then go through a per-axis origin and factor, while lengths and depths use the
// factor's magnitude alone. The ScalePoint calls take the ratio of the rectangles' extents
// instead, and the pv and vp calls the measurements. The environment is only read here, so its
// rectangles and factors must already agree when a call is made.
enum class Dir { kVirtToDest, kDestToVirt };

// A signed 32-bit product with a 16.16 factor, rounded, cut to 16 bits.
INT16 ScaledOffset(INT32 d, INT32 factor) {
    // The 64-bit multiply cannot overflow, but Wrap32 then keeps 32 bits, so the scaled offset
    // must fit 16 bits. With factor 32768 (one half), 3 gives 1.5 and so 2, and -3 gives -2. With
    // factor 65536, an offset of 32768 wraps to -32768.
    return Low16(RoundFixed(Wrap32(static_cast<int64_t>(d) * factor)));
}

// One axis in one direction: result = dstOrigin + (v - srcOrigin) x factor. A negative factor
// reverses the axis.
struct AxisMap {
    INT32 srcOrigin;
    INT32 dstOrigin;
    INT32 factor;
};

// Origins and factor must change together: each direction has its own stored factor, so going
// there and back can differ by rounding.
AxisMap XMap(const DrawEnvironment *env, Dir dir) {
    return dir == Dir::kVirtToDest
               ? AxisMap{env->virtRect.left, env->destRect.left, env->fxVirtToDestX}
               : AxisMap{env->destRect.left, env->virtRect.left, env->fxDestToVirtX};
}

AxisMap YMap(const DrawEnvironment *env, Dir dir) {
    return dir == Dir::kVirtToDest
               ? AxisMap{env->virtRect.top, env->destRect.top, env->fxVirtToDestY}
               : AxisMap{env->destRect.top, env->virtRect.top, env->fxDestToVirtY};
}

// Only the offset is cut to 16 bits; the origin keeps 32. With source origin 0, destination origin
// 10 and factor 32768, 101 gives 50.5, rounded to 51, and so 61.
INT32 Map(const AxisMap &m, INT32 v) {
    return Wrap32(static_cast<int64_t>(m.dstOrigin) +
                  ScaledOffset(Wrap32(static_cast<int64_t>(v) - m.srcOrigin), m.factor));
}

// The 16-bit form takes the origins as INT16 and keeps an INT16 sum; the
// offset from the origin is a 32-bit difference, as in the 32-bit form.
INT16 Map16(const AxisMap &m, INT16 v) {
    const INT16 src = Low16(m.srcOrigin);
    const INT16 dst = Low16(m.dstOrigin);
    // The sum wraps at 16 bits: origin 32760 plus offset 20 gives -32756.
    return Low16(dst + ScaledOffset(v - src, m.factor));
}

Point32 MapPointValue(const DrawEnvironment *env, Point32 p, Dir dir) {
    return {Map(XMap(env, dir), p.x), Map(YMap(env, dir), p.y)};
}

DrawEnvironment *MapPoint(DrawEnvironment *env, Point32 *p, Dir dir) {
    *p = MapPointValue(env, *p, dir);
    return env;
}

DrawEnvironment *MapPoint2D(DrawEnvironment *env, Point2D *p, Dir dir) {
    p->x = Map16(XMap(env, dir), p->x);
    p->y = Map16(YMap(env, dir), p->y);
    return env;
}

Rect32 MapRectValue(const DrawEnvironment *env, Rect32 r, Dir dir) {
    // Edges are mapped and rounded separately, and not reordered. A reversed axis therefore leaves
    // left beyond right until a CheckRect call, and a width can differ from the scaled length: at
    // one half from origin 0, edges 1 and 2 both become 1, while a length of 1 stays 1.
    const AxisMap x = XMap(env, dir), y = YMap(env, dir);
    return {Map(x, r.left), Map(y, r.top), Map(x, r.right), Map(y, r.bottom)};
}

DrawEnvironment *MapRect(DrawEnvironment *env, Rect32 *r, Dir dir) {
    *r = MapRectValue(env, *r, dir);
    return env;
}

INT16 ScaleLength(INT16 n, INT32 factor) {
    // Dropping the factor's sign keeps a length's own sign on a reversed axis: 10 at factor -32768
    // gives 5. The magnitude is taken in 64 bits because that of the lowest INT32 does not fit in
    // 32.
    return ScaledOffset(n, static_cast<INT32>(std::abs(static_cast<int64_t>(factor)) & 0xffffffff));
}

INT16 ScaleHeight(DrawEnvironment *env, INT16 h, Dir dir) {
    return ScaleLength(h, dir == Dir::kVirtToDest ? env->fxVirtToDestY : env->fxDestToVirtY);
}

// n x |to extent| / |from extent|: 32-bit product, truncated, low 16 bits.
INT32 ScaleByExtent(INT32 n, INT32 toExtent, INT32 fromExtent) {
    const int64_t from = std::abs(static_cast<int64_t>(fromExtent));
    // A rectangle without extent gives 0 instead of a division by zero.
    if (from == 0) return 0;
    // For n 50, to -200 and from 400 the product is 10000 and the result 25. A product beyond 32
    // bits wraps before the division.
    const INT32 product = Wrap32(static_cast<int64_t>(n) * std::abs(static_cast<int64_t>(toExtent)));
    return Low16(product / from);
}

DrawEnvironment *ScaleExtentPoint(DrawEnvironment *env, Point32 *p, const Rect32 &to, const Rect32 &from) {
    // No origin is involved, so the point is treated as a pair of sizes. The extents are plain
    // INT32 differences and must not overflow.
    p->x = ScaleByExtent(p->x, to.right - to.left, from.right - from.left);
    p->y = ScaleByExtent(p->y, to.bottom - to.top, from.bottom - from.top);
    return env;
}

DrawEnvironment *ScaleExtentPoint2D(DrawEnvironment *env, Point2D *p, bool toDevice) {
    Point32 wide;
    // The arithmetic runs on a 32-bit copy, written back to the caller's point afterwards.
    xPoint2DToPoint(&wide, p);
    if (toDevice)
        ScaleExtentPoint(env, &wide, env->destRect, env->virtRect);
    else
        ScaleExtentPoint(env, &wide, env->virtRect, env->destRect);
    xPointToPoint2D(p, &wide);
    return env;
}

// pv: (32766 / measure) x a; vp: a / (32766 / measure); 0 while unmeasured.
INT16 PvScale(INT16 measure, INT16 a, bool toVirtual) {
    if (measure == 0) return 0;
    // The measure corresponds to 32766 virtual units. With measure 1000, 100 becomes 3276.6,
    // rounded to 3277, and 3277 goes back to 100. Results beyond 16 bits wrap: 2000 gives 65532,
    // cut to -4.
    const double ratio = 32766.0 / measure;
    return Low16(vzfixed::RoundHalfAway(toVirtual ? ratio * a : a / ratio));
}

Rect32 *CheckOrder(Rect32 *rect, const Rect32 &model) {
    // Edges swap only where their order disagrees with the model's. If the model has top 32767 and
    // bottom 0, a rectangle with top 10 and bottom 50 becomes 50 and 10. Equal model edges count
    // as top not above bottom in value, and right not greater than left.
    if ((model.top > model.bottom) != (rect->top > rect->bottom)) std::swap(rect->top, rect->bottom);
    if ((model.right > model.left) != (rect->right > rect->left)) std::swap(rect->left, rect->right);
    return rect;
}

Rect32 *Widen(Rect32 *rect, INT16 left, INT16 top, INT16 right, INT16 bottom) {
    *rect = {left, top, right, bottom};
    return rect;
}

DrawEnvironment *MapPoly(DrawEnvironment *env, PolyHandle poly, Dir dir) {
    PolyHandle locked = LockPolyHandle(poly);
    // The points lie directly behind the polygon header, as consecutive Point32 records.
    auto *points = reinterpret_cast<Point32 *>(locked + 1);
    for (INT32 i = 0, n = GetPolyPtrPointCount(locked); i < n; ++i) MapPoint(env, &points[i], dir);
    // The bounds are mapped like any rectangle, not recomputed from the points, so this happens
    // even for an empty list.
    MapRect(env, &locked->bounds, dir);
    return env;
}

DrawEnvironment *MapWedge(DrawEnvironment *env, WedgeInfo *w, Dir dir) {
    w->rect = MapRectValue(env, w->rect, dir);
    w->startPoint = MapPointValue(env, w->startPoint, dir);
    w->endPoint = MapPointValue(env, w->endPoint, dir);
    // Depth is a length, so it takes the vertical factor without an origin.
    w->depth = ScaleHeight(env, w->depth, dir);
    return env;
}

// The port's logical-to-device step of the Log conversions. The ports of
// this device are raster images, whose logical units are their pixels.
Rect32 LogicalToDevice(const DrawEnvironment *, Rect32 r) { return r; }

Rect32 MapFrame(DrawEnvironment *env, Rect32 r, Dir dir, bool logical) {
    r = MapRectValue(env, r, dir);
    return logical ? LogicalToDevice(env, r) : r;
}

DrawEnvironment *MapCrust(DrawEnvironment *env, CrustInfo *c, Dir dir, bool logical) {
    c->rect = MapFrame(env, c->rect, dir, logical);
    // FrameOuter receives the record with its rectangle already mapped but its depth still
    // unscaled; keep this order.
    vzfixed::FrameOuter(c);
    c->depth = ScaleHeight(env, c->depth, dir);
    if (logical) {
        // The depth passes through the port step as the height of an empty-width rectangle. Taking
        // the magnitude of the difference cancels any shift or reversal, so a depth of -5 comes
        // out as 5 here but keeps its sign in the plain conversions.
        const Rect32 span = LogicalToDevice(env, {0, 0, 0, c->depth});
        c->depth = Low16(std::abs(static_cast<int64_t>(span.bottom) - span.top));
    }
    return env;
}

DrawEnvironment *MapSlice(DrawEnvironment *env, SliceInfo *s, Dir dir, bool logical) {
    s->rect = MapFrame(env, s->rect, dir, logical);
    s->innerRect = MapFrame(env, s->innerRect, dir, logical);
    // Both rectangles must be mapped before the frame calls, which work on the updated record.
    vzfixed::FrameOuter(s);
    vzfixed::FrameInner(s);
    return env;
}

}  // namespace

extern "C" {

DrawEnvironment *vdPoint(DrawEnvironment *env, Point32 *p) { return MapPoint(env, p, Dir::kVirtToDest); }
DrawEnvironment *dvPoint(DrawEnvironment *env, Point32 *p) { return MapPoint(env, p, Dir::kDestToVirt); }
DrawEnvironment *vdPoint2D(DrawEnvironment *env, Point2D *p) {
    return MapPoint2D(env, p, Dir::kVirtToDest);
}
DrawEnvironment *dvPoint2D(DrawEnvironment *env, Point2D *p) {
    return MapPoint2D(env, p, Dir::kDestToVirt);
}
DrawEnvironment *dvPoint16(DrawEnvironment *env, Point2D *p) { return dvPoint2D(env, p); }
DrawEnvironment *vdRect(DrawEnvironment *env, Rect32 *r) { return MapRect(env, r, Dir::kVirtToDest); }
DrawEnvironment *dvRect(DrawEnvironment *env, Rect32 *r) { return MapRect(env, r, Dir::kDestToVirt); }
DrawEnvironment *vdPoly(DrawEnvironment *env, PolyHandle poly) { return MapPoly(env, poly, Dir::kVirtToDest); }
DrawEnvironment *dvPoly(DrawEnvironment *env, PolyHandle poly) { return MapPoly(env, poly, Dir::kDestToVirt); }
DrawEnvironment *vdWedge(DrawEnvironment *env, WedgeInfo *w) { return MapWedge(env, w, Dir::kVirtToDest); }
DrawEnvironment *dvWedge(DrawEnvironment *env, WedgeInfo *w) { return MapWedge(env, w, Dir::kDestToVirt); }
DrawEnvironment *vdCrust(DrawEnvironment *env, CrustInfo *c) { return MapCrust(env, c, Dir::kVirtToDest, false); }
DrawEnvironment *dvCrust(DrawEnvironment *env, CrustInfo *c) { return MapCrust(env, c, Dir::kDestToVirt, false); }
DrawEnvironment *vdSlice(DrawEnvironment *env, SliceInfo *s) { return MapSlice(env, s, Dir::kVirtToDest, false); }
DrawEnvironment *dvSlice(DrawEnvironment *env, SliceInfo *s) { return MapSlice(env, s, Dir::kDestToVirt, false); }
DrawEnvironment *vdLogSlice(DrawEnvironment *env, SliceInfo *s) { return MapSlice(env, s, Dir::kVirtToDest, true); }
DrawEnvironment *vdLogCrust(DrawEnvironment *env, CrustInfo *c) { return MapCrust(env, c, Dir::kVirtToDest, true); }

// Widths follow the horizontal factor and heights the vertical one, so the two can scale
// differently.
INT16 vdScaleWidth(DrawEnvironment *env, INT16 w) { return ScaleLength(w, env->fxVirtToDestX); }
INT16 vdScaleHeight(DrawEnvironment *env, INT16 h) { return ScaleHeight(env, h, Dir::kVirtToDest); }
INT16 dvScaleWidth(DrawEnvironment *env, INT16 w) { return ScaleLength(w, env->fxDestToVirtX); }
INT16 dvScaleHeight(DrawEnvironment *env, INT16 h) { return ScaleHeight(env, h, Dir::kDestToVirt); }

// Unlike vdPoint, this ignores origins and truncates instead of rounding.
DrawEnvironment *vdScalePoint(DrawEnvironment *env, Point32 *p) {
    return ScaleExtentPoint(env, p, env->destRect, env->virtRect);
}
DrawEnvironment *dvScalePoint(DrawEnvironment *env, Point32 *p) {
    return ScaleExtentPoint(env, p, env->virtRect, env->destRect);
}
DrawEnvironment *vdScalePoint2D(DrawEnvironment *env, Point2D *p) { return ScaleExtentPoint2D(env, p, true); }
DrawEnvironment *dvScalePoint2D(DrawEnvironment *env, Point2D *p) { return ScaleExtentPoint2D(env, p, false); }

// measurements[0] serves widths and measurements[1] heights; either gives 0 while it is zero.
INT16 pvScaleWidth(DrawEnvironment *env, INT16 a) { return PvScale(env->measurements[0], a, true); }
INT16 pvScaleHeight(DrawEnvironment *env, INT16 a) { return PvScale(env->measurements[1], a, true); }
INT16 vpScaleWidth(DrawEnvironment *env, INT16 a) { return PvScale(env->measurements[0], a, false); }
INT16 vpScaleHeight(DrawEnvironment *env, INT16 a) { return PvScale(env->measurements[1], a, false); }

// The space's own rectangle is the model, so the same edges can be ordered differently by the
// virtual and device checks.
Rect32 *vCheckRect(DrawEnvironment *env, Rect32 *rect) { return CheckOrder(rect, env->virtRect); }
Rect32 *dCheckRect(DrawEnvironment *env, Rect32 *rect) { return CheckOrder(rect, env->destRect); }

Rect32 *vSetRect(DrawEnvironment *env, Rect32 *rect, INT16 left, INT16 top, INT16 right, INT16 bottom) {
    // Edges may be passed in either order, since the check runs after they are stored.
    return vCheckRect(env, Widen(rect, left, top, right, bottom));
}

Rect32 *dSetRect(DrawEnvironment *env, Rect32 *rect, INT16 left, INT16 top, INT16 right, INT16 bottom) {
    return dCheckRect(env, Widen(rect, left, top, right, bottom));
}

}  // extern "C"
