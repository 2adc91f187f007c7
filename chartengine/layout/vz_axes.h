// The two-dimensional axes, shared by the chart-type drawers.
#pragma once

#include "graph.h"

extern "C" {

// One tick record drawn at `position` along an axis, across from the near to
// the far edge; an index outside the graph's line table draws hollow.
INT16 DrawTickMark(DrawEnvironment *env, Graph *graph, const AxisTick *tick, INT16 position, INT16 nearEdge,
                   INT16 farEdge, INT16 side, INT16 orientation, INT16 series, INT16 group);

// The nested-category axis from the host's description of each group: base
// labels (object 364; staggered, on two lines, repeated beyond the far edge
// on axis sides 1 and 2), one row per enclosing level (364 + level) with
// its level font and brackets when the graph's options ask, grid and axis
// lines unless the depth look is on. Orientation 1: the axis runs
// vertically. A horizontal axis writes the lowest edge its rows reached
// into the box's bottom.
INT16 DoHalvornMDOrdAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, Box16 *box,
                         INT16 depth, INT16 orientation, INT16 kind);

}

namespace vzlayout {

// The axis lines of an ordinal axis along the box, by the axis side.
INT16 DrawOrdAxisLines(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const Box16 &box, INT16 orientation);

// The line of an index into the graph's line table; null (hollow) outside it.
LineInst *AxisTableLine(const Graph *graph, INT16 index);

// The Y1 title, turned beside the value labels, keeps the outermost 1000
// units of a vertical axis's label room.
bool Y1TitleTakesRoomBesideLabels(const Graph *graph);

// One axis label, highlighted when the graph has highlights.
// The circle of polar and radar charts: centre and radii (magnitudes) of a
// circle box.
struct PolarFrame {
    INT32 cx, cy, rx, ry;
};
PolarFrame PolarFrameOf(const Box16 &circle);
// The circle made square on the device from the graph's frame rectangle.
PolarFrame PolarFrameOf(DrawEnvironment *env, const Graph *graph);
// The graph's start angle in 1024ths of a turn.
INT16 PolarStartAngle(const Graph *graph);
// An angle in 1024ths of a turn as whole degrees 0..359.
INT16 Degrees1024(INT32 angle);
// The point at an angle (1024ths) and a radial position 0..32767 (the rim).
Point32 PolarRimPoint(const PolarFrame &frame, INT32 angle, INT32 radial);

INT16 DrawAxisLabel(DrawEnvironment *env, Graph *graph, FontInst *font, const Box16 &box, const char *text,
                    INT16 objectId, INT16 series, INT16 group);

// The size of a set's labels within the room given in width and height:
// fitted (the font keeps the fitted size) when the axis autofits on a
// measuring environment, else measured.
void FitOrMeasureAxisLabels(DrawEnvironment *env, const NumAxis *axis, FontInst *font, const ScaleLabelSet *set,
                            INT16 *width, INT16 *height);

}  // namespace vzlayout
