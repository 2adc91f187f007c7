// Gantt charts: a bar per series and group from its start to its start
// plus duration along a horizontal value axis, the groups down a mirrored
// category axis. The position and value callbacks here serve the stock
// charts too.
#include <algorithm>
#include <cmath>

#include "drawenv.h"
#include "vz_scale.h"
#include "vz_types2d.h"

namespace {

constexpr size_t kTextBytes = 256;
enum : INT16 { kStart, kDuration };

bool ReadItem(DataAccess *access, INT16 item, REAL *value) {
    *value = 0;
    return AccQDItemAsReal(access, value, item) == 0;
}

bool IsLog(const AxisSpace *space) { return space->pValueSettings && space->pValueSettings->bLog; }
INT16 At(INT32 v) { return vzlayout::Saturate16(v); }

}  // namespace

namespace vztypes2d {

bool GanttBarEnds(DataAccess *access, const AxisSpace *space, REAL *duration, INT32 *low, INT32 *high) {
    REAL start = 0;
    *duration = 0;
    if (!ReadItem(access, kStart, &start) || !ReadItem(access, kDuration, duration)) return false;
    // On a logarithmic axis both ends take their own logarithm: the bar
    // spans log10(start) .. log10(start + duration).
    const INT16 length = At(INT32{space->plotBox.right} - space->plotBox.left);
    INT16 p1 = 0, p2 = 0;
    if (!PlaceAxisValue(start, IsLog(space), space->pValueAxis, length, &p1) ||
        !PlaceAxisValue(start + *duration, IsLog(space), space->pValueAxis, length, &p2))
        return false;
    *low = INT32{space->plotBox.left} + std::min(p1, p2);
    *high = INT32{space->plotBox.left} + std::max(p1, p2);
    return true;
}

}  // namespace vztypes2d

extern "C" {

INT16 GANTT_GetDTXTPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16, Box16 *box, char *text,
                       INT16, INT16) {
    REAL duration = 0;
    INT32 low = 0, high = 0;
    if (!vztypes2d::GanttBarEnds(access, space, &duration, &low, &high)) return 0;
    // Only the duration is labelled; another item gives no label.
    if (space->nLabelledItem != kDuration) return 0;
    if (text) {
        char buffer[kTextBytes] = {};
        StdFormat(duration, space->pValueSettings ? space->pValueSettings->nFormat : 0, buffer);
        buffer[kTextBytes - 1] = '\0';
        std::copy(buffer, buffer + kTextBytes, text);
    }
    REAL e1 = 0, e2 = 0;
    NumWhereOrdBar(&space->ord, series, group, 0, &e1, &e2);
    const INT32 bottom = space->plotBox.bottom;
    *box = Box16{At(low), vzlayout::TruncPos(bottom + e1), At(high), vzlayout::TruncPos(bottom + e2)};
    return 1;
}

INT16 GANTT_GetQDRPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    *x = *y = 0;
    AccSetCurNode(access, series, group);
    REAL v = 0;
    if (!ReadItem(access, space->nFollowedItem, &v)) return 0;
    // A logarithmic axis places the logarithm, as the drawers do; a value
    // without one is not placed.
    if (IsLog(space)) {
        if (!(v > 0)) return 0;
        v = std::log10(v);
    }
    const NumAxis *axis = space->pValueAxis;
    NumWhere(v, axis->fDrawStart, axis->fDrawEnd, INT32{space->plotBox.top} - space->plotBox.bottom, y);
    NumWhereOrd(&space->ord, series, group, x);
    *x = At(INT32{*x} + space->plotBox.left);
    *y = At(INT32{*y} + space->plotBox.bottom);
    return 1;
}

INT16 GetQDRPosStoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return GANTT_GetQDRPos(access, space, series, group, x, y);
}

INT16 GANTT_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    *x = *y = 0;
    AccSetCurNode(access, series, group);
    const bool read = ReadItem(access, space->nFollowedItem, y);
    *x = group + 1;
    return read ? 1 : 0;
}

INT16 STOC_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    return GANTT_GetQDRValue(access, space, series, group, x, y);
}

}  // extern "C"
