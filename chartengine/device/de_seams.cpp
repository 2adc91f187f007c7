// The raster table of drawing procedures (modes 0 and 2).
#include "de_procs.h"
#include "drawenv.h"

namespace vzdevice {

// Builds the raster table once, on the first call, and returns the same constant table afterwards;
// slots are matched by position, the thirteenth stays null and must not be called, and the last
// one does nothing but return 0.
const DrawProcs &RasterDrawProcs() {
    static const DrawProcs procs = {
        SDM_DrawLine,
        SDM_DrawRect,
        SDM_DrawRoundedRect,
        SDM_DrawEllipse,
        SDM_DrawSlice,
        SDM_DrawSliceFace,
        SDM_DrawSliceCrust,
        SDM_DrawSliceRing,
        SDM_DrawArc,
        SDM_DrawPolygon,
        SDM_DrawPolyline,
        SDM_DrawLabel,
        nullptr,
        SDM_DrawPara,
        SDM_DrawRotLabel,
        SDM_DrawCharacter,
        SDM_DrawExtText,
        SDM_SetFontColors,
        SDM_SetAreaColors,
        SDM_SetLineColors,
        SDM_SetFont,
        EmptyProc<void *, void *, void *, void *, void *>,
    };
    return procs;
}

}  // namespace vzdevice
