// Virtual and device coordinates: points, rectangles and lengths mapped
// between the virtual space and a draw environment's destination rectangle
// with the environment's 16.16 factors, halves rounded away from zero.
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "drawenv.h"

namespace {

enum class Dir { kVirtToDest, kDestToVirt };

// A 16.16 product brought to whole units, halves away from zero.
INT32 RoundFixed(int64_t t) {
    return static_cast<INT32>(t >= 0 ? (t + 32768) >> 16 : -((-t + 32768) >> 16));
}

// The product is a signed 32-bit one, as the factors are defined for.
INT16 ScaledOffset(INT32 d, INT32 factor) {
    const auto t = static_cast<INT32>(static_cast<int64_t>(d) * factor);
    return static_cast<INT16>(RoundFixed(t));
}

struct AxisMap {
    INT32 srcOrigin;
    INT32 dstOrigin;
    INT32 factor;
};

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

INT32 Map(const AxisMap &m, INT32 v) {
    return m.dstOrigin + ScaledOffset(v - m.srcOrigin, m.factor);
}

// The 16-bit form takes the origins as INT16 and keeps an INT16 sum.
INT16 Map16(const AxisMap &m, INT16 v) {
    const auto src = static_cast<INT16>(m.srcOrigin);
    const auto dst = static_cast<INT16>(m.dstOrigin);
    return static_cast<INT16>(dst + ScaledOffset(static_cast<INT16>(v - src), m.factor));
}

DrawEnvironment *MapPoint(DrawEnvironment *env, Point32 *p, Dir dir) {
    p->x = Map(XMap(env, dir), p->x);
    p->y = Map(YMap(env, dir), p->y);
    return env;
}

DrawEnvironment *MapPoint2D(DrawEnvironment *env, Point2D *p, Dir dir) {
    p->x = Map16(XMap(env, dir), p->x);
    p->y = Map16(YMap(env, dir), p->y);
    return env;
}

DrawEnvironment *MapRect(DrawEnvironment *env, Rect32 *r, Dir dir) {
    const AxisMap x = XMap(env, dir), y = YMap(env, dir);
    r->top = Map(y, r->top);
    r->bottom = Map(y, r->bottom);
    r->left = Map(x, r->left);
    r->right = Map(x, r->right);
    return env;
}

INT16 ScaleLength(INT16 n, INT32 factor) { return ScaledOffset(n, std::abs(factor)); }

// n x |to extent| / |from extent| in 32 bits, truncated, low 16 bits.
INT32 ScaleByExtent(INT32 n, INT32 toExtent, INT32 fromExtent) {
    const INT32 from = std::abs(fromExtent);
    if (from == 0) return 0;
    const auto product = static_cast<INT32>(static_cast<int64_t>(n) * std::abs(toExtent));
    return static_cast<INT16>(product / from);
}

DrawEnvironment *ScalePoint(DrawEnvironment *env, Point32 *p, const Rect32 &to, const Rect32 &from) {
    p->x = ScaleByExtent(p->x, to.right - to.left, from.right - from.left);
    p->y = ScaleByExtent(p->y, to.bottom - to.top, from.bottom - from.top);
    return env;
}

INT16 RoundToInt16(double v) {
    const double r = v >= 0 ? v + 0.5 : v - 0.5;
    return static_cast<INT16>(static_cast<int64_t>(r));
}

// pv: (32766 / measure) x a; vp: a / (32766 / measure); 0 while unmeasured.
INT16 PvScale(INT16 measure, INT16 a, bool toVirtual) {
    if (measure == 0) return 0;
    const double ratio = 32766.0 / measure;
    return RoundToInt16(toVirtual ? ratio * a : a / ratio);
}

Rect32 *CheckOrder(Rect32 *rect, const Rect32 &model) {
    if ((model.top > model.bottom) != (rect->top > rect->bottom)) std::swap(rect->top, rect->bottom);
    if ((model.right > model.left) != (rect->right > rect->left)) std::swap(rect->left, rect->right);
    return rect;
}

Rect32 *Widen(Rect32 *rect, INT16 left, INT16 top, INT16 right, INT16 bottom) {
    *rect = {left, top, right, bottom};
    return rect;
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

INT16 vdScaleWidth(DrawEnvironment *env, INT16 w) { return ScaleLength(w, env->fxVirtToDestX); }
INT16 vdScaleHeight(DrawEnvironment *env, INT16 h) { return ScaleLength(h, env->fxVirtToDestY); }
INT16 dvScaleWidth(DrawEnvironment *env, INT16 w) { return ScaleLength(w, env->fxDestToVirtX); }
INT16 dvScaleHeight(DrawEnvironment *env, INT16 h) { return ScaleLength(h, env->fxDestToVirtY); }

DrawEnvironment *vdScalePoint(DrawEnvironment *env, Point32 *p) {
    return ScalePoint(env, p, env->destRect, env->virtRect);
}
DrawEnvironment *dvScalePoint(DrawEnvironment *env, Point32 *p) {
    return ScalePoint(env, p, env->virtRect, env->destRect);
}

INT16 pvScaleWidth(DrawEnvironment *env, INT16 a) { return PvScale(env->measurements[0], a, true); }
INT16 pvScaleHeight(DrawEnvironment *env, INT16 a) { return PvScale(env->measurements[1], a, true); }
INT16 vpScaleWidth(DrawEnvironment *env, INT16 a) { return PvScale(env->measurements[0], a, false); }
INT16 vpScaleHeight(DrawEnvironment *env, INT16 a) { return PvScale(env->measurements[1], a, false); }

Rect32 *vCheckRect(DrawEnvironment *env, Rect32 *rect) { return CheckOrder(rect, env->virtRect); }
Rect32 *dCheckRect(DrawEnvironment *env, Rect32 *rect) { return CheckOrder(rect, env->destRect); }

Rect32 *vSetRect(DrawEnvironment *env, Rect32 *rect, INT16 left, INT16 top, INT16 right, INT16 bottom) {
    return vCheckRect(env, Widen(rect, left, top, right, bottom));
}

Rect32 *dSetRect(DrawEnvironment *env, Rect32 *rect, INT16 left, INT16 top, INT16 right, INT16 bottom) {
    return dCheckRect(env, Widen(rect, left, top, right, bottom));
}

}  // extern "C"
