// The exported drawing dispatchers: each calls its slot of the
// environment's procedure table with its arguments unchanged.
#include "drawenv.h"

extern "C" {

// The slot comes from the table DESetDrawProcs last installed, so one call site serves raster
// drawing and detection alike, and the status handed back is the procedure's own. VZ_DET_TAIL
// supplies objectId, series, group, extra and extraLength. The slots take extra before
// extraLength, while InsertDetNode takes them the other way round. env is used unchecked and must
// not be null.
INT16 DrawLine(DrawEnvironment *env, LineInst *line, INT16 x1, INT16 y1, INT16 x2, INT16 y2, VZ_DET_TAIL) {
    return env->drawProcs.drawLine(env, line, x1, y1, x2, y2, objectId, series, group, extra, extraLength);
}

INT16 DrawRect(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left, INT16 top, INT16 right,
               INT16 bottom, VZ_DET_TAIL) {
    return env->drawProcs.drawRect(env, area, line, left, top, right, bottom, objectId, series, group, extra,
                                   extraLength);
}

// Unlike DrawRect, which takes its sides as four INT16 values, this passes the caller's Rect32 by
// address. No copy is made here, so it must stay valid until the call returns.
INT16 DrawRoundedRect(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect, INT16 cornerWidth,
                      INT16 cornerHeight, VZ_DET_TAIL) {
    return env->drawProcs.drawRoundedRect(env, area, line, rect, cornerWidth, cornerHeight, objectId, series,
                                          group, extra, extraLength);
}

INT16 DrawEllipse(DrawEnvironment *env, AreaInst *area, LineInst *line, INT16 left, INT16 top, INT16 right,
                  INT16 bottom, VZ_DET_TAIL) {
    return env->drawProcs.drawEllipse(env, area, line, left, top, right, bottom, objectId, series, group, extra,
                                      extraLength);
}

// The two points and ringPct go through without a range check; whatever the caller gives reaches
// the installed procedure as it is.
INT16 DrawSlice(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect, const Point32 *first,
                const Point32 *second, INT16 ringPct, VZ_DET_TAIL) {
    return env->drawProcs.drawSlice(env, area, line, rect, first, second, ringPct, objectId, series, group, extra,
                                    extraLength);
}

// One edge point takes the place of DrawSlice's first and second, and depth comes before ringPct.
// Both are INT16, so swapping them would still compile.
INT16 DrawSliceFace(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect, const Point32 *edge,
                    INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    return env->drawProcs.drawSliceFace(env, area, line, rect, edge, depth, ringPct, objectId, series, group,
                                        extra, extraLength);
}

INT16 DrawSliceCrust(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect,
                     const Point32 *first, const Point32 *second, INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    return env->drawProcs.drawSliceCrust(env, area, line, rect, first, second, depth, ringPct, objectId, series,
                                         group, extra, extraLength);
}

INT16 DrawSliceRing(DrawEnvironment *env, AreaInst *area, LineInst *line, const Rect32 *rect, const Point32 *first,
                    const Point32 *second, INT16 depth, INT16 ringPct, VZ_DET_TAIL) {
    return env->drawProcs.drawSliceRing(env, area, line, rect, first, second, depth, ringPct, objectId, series,
                                        group, extra, extraLength);
}

INT16 DrawArc(DrawEnvironment *env, LineInst *line, const Rect32 *rect, const Point32 *first,
              const Point32 *second, VZ_DET_TAIL) {
    return env->drawProcs.drawArc(env, line, rect, first, second, objectId, series, group, extra, extraLength);
}

// The last, unnamed INT16 is accepted but goes nowhere: the slot has no parameter for it, so its
// value has no effect on the drawing.
INT16 DrawPolygon(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third, INT16 count,
                  const INT16 *points, VZ_DET_TAIL, INT16) {
    return env->drawProcs.drawPolygon(env, area, line, third, count, points, objectId, series, group, extra,
                                      extraLength);
}

INT16 DrawPolyline(DrawEnvironment *env, AreaInst *area, LineInst *line, FontInst *third, INT16 count,
                   const INT16 *points, VZ_DET_TAIL) {
    return env->drawProcs.drawPolyline(env, area, line, third, count, points, objectId, series, group, extra,
                                       extraLength);
}

// The box handed on is a copy fitted to the measured text.
INT16 DrawLabel(DrawEnvironment *env, FontInst *font, const Box16 *box, const char *text, VZ_DET_TAIL) {
    // Both start at the largest INT16 and are passed by address, so the measuring call can replace
    // them with the text's size.
    INT16 width = 32767, height = 32767;
    Get1LabelDimensions(env, text, font, &width, &height);
    Box16 fitted = *box;
    // The font's justification decides which sides move. With nHJust 0, a box from 100 to 900 and
    // a measured width of 300 ends at 400.
    FitRectangleToText(font, &fitted, width, height);
    // fitted lives only for this call; a procedure that needs the box later has to copy it.
    return env->drawProcs.drawLabel(env, font, &fitted, text, objectId, series, group, extra, extraLength);
}

INT16 DrawPara(DrawEnvironment *env, FontInst *font, AreaInst *area, LineInst *line, const Box16 *box,
               const char *text, VZ_DET_TAIL) {
    return env->drawProcs.drawPara(env, font, area, line, box, text, objectId, series, group, extra, extraLength);
}

// anchor is read-only, while box is not const, so the installed procedure can write a box back to
// the caller through it.
INT16 DrawRotLabel(DrawEnvironment *env, FontInst *font, const Box16 *anchor, const char *text, void *spare,
                   Box16 *box, VZ_DET_TAIL) {
    return env->drawProcs.drawRotLabel(env, font, anchor, text, spare, box, objectId, series, group, extra,
                                       extraLength);
}

// Neither this nor DrawExtText has the detection parameters, so no object id, series or group
// reaches their slots.
INT16 DrawCharacter(DrawEnvironment *env, INT16 x, INT16 y, INT16 character) {
    return env->drawProcs.drawCharacter(env, x, y, character);
}

INT16 DrawExtText(DrawEnvironment *env, INT16 x, INT16 y, INT16 options, const Rect32 *clip, const char *text,
                  INT16 count, const INT16 *spacing) {
    return env->drawProcs.drawExtText(env, x, y, options, clip, text, count, spacing);
}

INT16 SetFont(DrawEnvironment *env, FontInst *font, void *spare, Box16 *box) {
    return env->drawProcs.setFont(env, font, spare, box);
}

INT16 SetFontColors(DrawEnvironment *env, FontInst *font) { return env->drawProcs.setFontColors(env, font); }
INT16 SetAreaColors(DrawEnvironment *env, AreaInst *area) { return env->drawProcs.setAreaColors(env, area); }
INT16 SetLineColors(DrawEnvironment *env, LineInst *line) { return env->drawProcs.setLineColors(env, line); }

// The five pointers are untyped and passed in order; the caller and the installed procedure must
// agree on what each one addresses.
INT16 GenericDrawFunction(DrawEnvironment *env, void *a, void *b, void *c, void *d, void *e) {
    return env->drawProcs.genericDrawFunction(env, a, b, c, d, e);
}

}  // extern "C"
