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
};

static_assert(offsetof(DrawEnvironment, nErrorID) == 0 &&
              offsetof(DrawEnvironment, nErrorClass) == 2);
