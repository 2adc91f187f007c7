// The DrawEnvironment record: one output device. Its leading fields, in
// their fixed order; the draw-environment module adds the rest behind them.
#pragma once

#include <cstddef>

#include "kx_vzsdk.h"

struct DrawEnvironment {
    INT16 nErrorID;     // same place as in Graph, so xReportError takes either
    INT16 nErrorClass;
    INT16 nPortKind;
    Rect32 virtRect;
    Rect32 destRect;
    // 16.16 factors between the two rectangles; 0 until a rectangle is set.
    INT32 fxVirtToDestX;
    INT32 fxVirtToDestY;
    INT32 fxDestToVirtX;
    INT32 fxDestToVirtY;
    INT16 measurements[2];    // width, height: divisors of the pv and vp scalings
    FontMaster *pFontMaster;  // the font master of the graph being drawn
    INT16 globalFont[3];      // kept for the host, compared by best-fit measuring
    INT16 bGlobalFontFlag;
};

static_assert(offsetof(DrawEnvironment, nErrorID) == 0 &&
              offsetof(DrawEnvironment, nErrorClass) == 2);
