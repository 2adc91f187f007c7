// Rectangle and point helpers of the geometry toolkit.
#include "kx_vzsdk.h"

extern "C" {

// Inwards in either vertical orientation; negative amounts grow the rectangle.
void xInsetRect(Rect32 *rect, INT16 dx, INT16 dy) {
    rect->left += dx;
    rect->right -= dx;
    const INT32 toward = rect->top > rect->bottom ? -dy : dy;
    rect->top += toward;
    rect->bottom -= toward;
}

void xOffsetRect(Rect32 *rect, INT16 dx, INT16 dy) {
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
}

void xSetPt(Point32 *point, INT16 x, INT16 y) {
    point->x = x;
    point->y = y;
}

}  // extern "C"
