// Fixed-point and integer-conversion rules shared by the coordinate,
// geometry and device modules.
#pragma once

#include <cmath>
#include <cstdint>

#include "kx_vzsdk.h"

namespace vzfixed {

// The low 32 bits of a wide value, sign-extended: a 32-bit product as the
// engine's integer arithmetic gives it.
constexpr INT32 Wrap32(int64_t v) { return static_cast<INT32>(static_cast<uint32_t>(v)); }

// The low 16 bits, sign-extended.
constexpr INT16 Low16(int64_t v) { return static_cast<INT16>(static_cast<uint16_t>(v)); }

// A 16.16 value brought to whole units, halves away from zero.
constexpr INT32 RoundFixed(INT32 t) {
    const int64_t w = t;
    return static_cast<INT32>(w >= 0 ? (w + 32768) >> 16 : -((-w + 32768) >> 16));
}

// Truncation toward zero of a double to a 32-bit integer. NaN, infinities
// and values outside the 32-bit range give 0x80000000, the integer
// indefinite of the x86 conversion, instead of undefined behaviour.
inline INT32 TruncToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<INT32>(v);
}

// Nearest whole number, halves away from zero, by the same conversion.
inline INT32 RoundHalfAway(double v) { return TruncToInt32(v >= 0 ? v + 0.5 : v - 0.5); }

// floor(v) by the same conversion.
inline INT32 FloorToInt32(double v) { return TruncToInt32(std::floor(v)); }

}  // namespace vzfixed

namespace vzfixed {

// Centre (16.16) and radii of the ellipse inscribed in a rectangle.
struct EllipseFrame {
    INT32 centerX;
    INT32 centerY;
    INT16 radiusX;
    INT16 radiusY;
};

inline EllipseFrame EllipseOf(Rect32 r) {
    const int64_t w = static_cast<int64_t>(r.right) - r.left;
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
    return {Wrap32((static_cast<int64_t>(r.left) + r.right) * 32768),
            Wrap32((static_cast<int64_t>(r.top) + r.bottom) * 32768),
            Low16((w < 0 ? -w : w) / 2), Low16((h < 0 ? -h : h) / 2)};
}

}  // namespace vzfixed

namespace vzfixed {

// A slice or crust record takes the centre and radii of its rectangle.
template <typename Record>
void FrameOuter(Record *rec) {
    const EllipseFrame e = EllipseOf(rec->rect);
    rec->centerX = e.centerX;
    rec->centerY = e.centerY;
    rec->radiusX = e.radiusX;
    rec->radiusY = e.radiusY;
}

// The same for the inner rectangle of a ring slice.
inline void FrameInner(SliceInfo *s) {
    const EllipseFrame e = EllipseOf(s->innerRect);
    s->innerCenterX = e.centerX;
    s->innerCenterY = e.centerY;
    s->innerRadiusX = e.radiusX;
    s->innerRadiusY = e.radiusY;
}

}  // namespace vzfixed

namespace vzfixed {

// Device point of an ellipse at a whole-degree angle (counterclockwise, up
// on the device), from its 16.16 centre, by the fixed-point sine table.
inline Point32 PointAtAngle(INT32 centerX, INT32 centerY, INT16 rx, INT16 ry, INT32 angle) {
    const INT32 x = Wrap32(centerX + static_cast<int64_t>(Wrap32(static_cast<int64_t>(FixedSin(Low16(90 - angle))) * rx)));
    const INT32 y = Wrap32(centerY - static_cast<int64_t>(Wrap32(static_cast<int64_t>(FixedSin(Low16(angle))) * ry)));
    return {Low16(RoundFixed(x)), Low16(RoundFixed(y))};
}

}  // namespace vzfixed
