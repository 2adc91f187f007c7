// Internal helpers of the layout modules shared with the other engine folders.
#pragma once

#include "kx_vzsdk.h"

namespace vzlayout {

// The 91 sines of the whole degrees 0..90, or null while the library is not
// started.
const REAL *RotationTable();

// The depth-look offset of a graph from its depth angle and percentage
// (zero without the depth look); 0.
INT16 SetIMShear(Graph *graph, void *unused);

// Default placement. The frame moves by as much as a side of the measured
// bounds lies beyond its limit; 1 when any side moved.
INT16 FitFrameToLimits(Rect32 *bounds, const Rect32 *limits, Box16 *frame);
// The widest and tallest group name in the category label font (at least
// 1000 x 300); the slice sample labels likewise.
INT16 MeasureCategoryLabels(DrawEnvironment *env, Graph *graph, DataAccess *access, INT32 *width, INT32 *height);
INT16 MeasureSliceLabels(DrawEnvironment *env, Graph *graph, DataAccess *access, INT32 *width, INT32 *height);
// Sizes the slice-label font so that the widest sample label fits the width.
INT16 FitSliceLabelFont(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 width);

}  // namespace vzlayout
