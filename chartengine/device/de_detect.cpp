// Recording of detection nodes for the drawing procedures, into the list
// the environment addresses. What the environment decides (raster export,
// no object, the host's hook, the device's scale) is settled here; the
// node's layout and the list belong to the core's detection module.
#include <cstdlib>

#include "drawenv.h"
#include "vz_core.h"
#include "vz_codes.h"

namespace {

using vzcodes::kNoDetect;

// Two device pixels in virtual units; the port's own mapping is the
// identity on raster ports.
INT32 TwoPixels(INT16 scaled) {
    const INT32 v = std::abs(static_cast<INT32>(scaled));
    return v > 0 ? v : 1;
}

}  // namespace

namespace vzdevice {

INT16 InsertDetNode(DrawEnvironment *env, INT16 kind, INT16 objectId, INT16 series, INT16 group,
                    INT16 extraLength, const void *extra, AreaInst *area, LineInst *line,
                    FontInst *third, const void *shape, INT32 shapeBytes) {
    if (env->nDrawProcsMode == kProcsRasterExport || objectId == kNoDetect || !env->phDetList ||
        (env->pfnDetHook &&
         !env->pfnDetHook(env, kind, objectId, series, group, extraLength, extra, area, line, third, shape))) {
        if (vzcore::DetKindTakesPointList(kind)) FreePolyHandle(*static_cast<const PolyHandle *>(shape));
        return 0;
    }
    const vzcore::DetNodeSpec spec{kind,  objectId, series, group,      extraLength,
                                   extra, area,     line,   third,      shape,
                                   shapeBytes,      TwoPixels(dvScaleWidth(env, 2)),
                                   TwoPixels(dvScaleHeight(env, 2))};
    return vzcore::RecordDetNode(env->phDetList, spec);
}

}  // namespace vzdevice
