// The frame of the depth look: an open box of five planes behind the plot,
// and the face tools the depth-look drawers share with it.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "graph.h"

namespace {

// The sign test of the cross product in the form the drawers rely on:
// collinear corners count as seen. 64-bit so that no INT16 corner overflows.
INT16 Visible(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    const int64_t dx = x0 - x1, dy = y0 - y1;
    if (std::llabs(dx) < std::llabs(dy)) {
        const int64_t g = x0 + (y2 - y0) * dx / dy;
        return (x2 > g && y1 >= y0) || x2 == g || (x2 < g && y0 >= y1);
    }
    if (dx == 0) return 0;
    const int64_t g = y0 + dy * (x2 - x0) / dx;
    return (y2 > g && x0 >= x1) || y2 == g || (y2 < g && x1 >= x0);
}

}  // namespace

extern "C" {

INT16 FaceVisible(const Point2D *p0, const Point2D *p1, const Point2D *p2) {
    if (!p0 || !p1 || !p2) return 0;
    return Visible(p0->x, p0->y, p1->x, p1->y, p2->x, p2->y);
}

INT16 FaceVisible3D(const Point3 *p0, const Point3 *p1, const Point3 *p2) {
    if (!p0 || !p1 || !p2) return 0;
    return Visible(p0->x, p0->y, p1->x, p1->y, p2->x, p2->y);
}

void DarkenColor(ColorInst *colour, INT16 percent) {
    if (!colour) return;
    if (percent == 0) {
        colour->nColorState = 1;
        return;
    }
    colour->nColorState = -2;
    // Beyond 100 percent a component stays black rather than wrapping.
    const INT32 keep = percent > 100 ? 0 : 100 - percent;
    for (UINT16 *c : {&colour->red, &colour->green, &colour->blue}) {
        const INT32 v = static_cast<INT32>(*c / 100) * keep;
        *c = static_cast<UINT16>(v > 65535 ? 65535 : v);
    }
}

}  // extern "C"
