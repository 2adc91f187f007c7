// Shared rules of the raster procedures: hollow instruments, when a node is
// recorded, the port as a libgd image, colour resolution, and the strings of
// the two font kinds.
#pragma once

#include <gd.h>

#include <cstdlib>

#include "drawenv.h"
#include "vz_codes.h"

namespace vzdevice {

using vzcodes::kMissingArgument;
using vzcodes::kOutOfMemory;
using vzcodes::kNoDetect;
using vzcodes::Hollow;
using vzcodes::IsHollow;

inline INT16 AbsId(INT16 objectId) { return static_cast<INT16>(std::abs(static_cast<INT32>(objectId))); }

// A raster procedure records a node only on a painting port.
inline bool Records(const DrawEnvironment *env, INT16 objectId) {
    return objectId != kNoDetect && env->nPortKind == kPortKindPainting;
}

// The shape of a line node: both end points and the line's width.
struct LineShape {
    Point32 from;
    Point32 to;
    INT16 width;
};

// A rectangle ordered like the virtual rectangle.
Rect32 Ordered(DrawEnvironment *env, INT16 left, INT16 top, INT16 right, INT16 bottom);
Rect32 OrderedBox(DrawEnvironment *env, const Box16 *box);
// The arc record of two points on a rectangle's ellipse.
WedgeInfo ArcRecord(const Rect32 *rect, const Point32 *first, const Point32 *second);

// A point list of INT16 x, y pairs; null when memory runs out.
PolyHandle PolyOf(INT16 count, const INT16 *points);

// Records a node of a point list (kinds 6 and 18), which takes the list
// over; 8 when the list cannot be made.
INT16 RecordPoly(DrawEnvironment *env, INT16 kind, AreaInst *area, LineInst *line, FontInst *third, INT16 count,
                 const INT16 *points, VZ_DET_TAIL);

// The y of a pie rectangle's centre line; halves truncating.
inline INT32 CentreLine(const Rect32 *r) {
    return static_cast<INT32>((static_cast<int64_t>(r->top) + r->bottom) / 2);
}
// Nothing of a slice's outer wall shows when both edge points lie above the
// centre line and the first is not left of the second.
inline bool OuterWallHidden(const Rect32 *r, const Point32 *a, const Point32 *b) {
    const INT32 c = CentreLine(r);
    return a->y > c && b->y > c && a->x >= b->x;
}
// The inner wall of a ring shows when either point lies on or above the
// centre line, or the second lies left of the first.
inline bool InnerWallShows(const Rect32 *r, const Point32 *a, const Point32 *b) {
    const INT32 c = CentreLine(r);
    return a->y >= c || b->y >= c || b->x < a->x;
}

// The port as the image the procedures paint into; null paints nothing.
inline gdImagePtr Port(const DrawEnvironment *env) { return static_cast<gdImagePtr>(env->port); }

// gdImageFilledRectangle's pixels, written a row at a time where the colour
// is a plain index of a palette image (libgd sets them one call per pixel).
void FillRect(gdImagePtr image, int x1, int y1, int x2, int y2, int colour);

// A colour given as three 16-bit components (high bytes used) as an index
// of the image: its exact entry, a new one, or the closest once full.
INT32 ResolveColor(gdImagePtr image, UINT16 red, UINT16 green, UINT16 blue);

// The on/off entries of a dash style, one per pixel along a line (at most
// 16); their count.
int StylePattern(INT16 style, bool *on);

// The font chosen by SDM_SetFont: its face as the host sees it, a string
// drawn in it at a device point (for TrueType fonts the baseline, for raster
// fonts the top of the characters), and a text measured in it.
struct TextSize {
    INT32 width;
    INT32 height;
};
TextSize MeasureDeviceText(DrawEnvironment *env, const char *text);
// The TrueType bounding box of a text at angle 0 drawn at (0, 0): corner
// x, y pairs lower left, lower right, upper right, upper left; false when
// the current font is not a TrueType file or the text cannot be measured.
bool MeasureTrueType(DrawEnvironment *env, const char *text, int brect[8]);
void DrawDeviceText(DrawEnvironment *env, INT32 x, INT32 y, REAL angle, bool upwards, INT32 colour,
                    const char *text);
// The face name handed to the host text hook: the font master's name with
// " Bold" and " Italic" for the style bits.
void HookFaceName(DrawEnvironment *env, const FontInst *font, char *out, size_t size);
// The host's text hook of the graph being drawn, or null.
GDI_TextHookProc TextHook(const DrawEnvironment *env);

}  // namespace vzdevice
