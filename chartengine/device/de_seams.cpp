// Links from the draw environment to the modules that paint and measure.
// Each is taken over by the module that owns it: the raster procedures and
// the text measurement of the engine core.
#include <cstdint>
#include <cstring>

#include "de_procs.h"
#include "drawenv.h"

namespace vzdevice {

// The raster table of modes 0 and 2. Until the raster procedures join, its
// slots paint nothing and record no node.
const DrawProcs &RasterDrawProcs() {
    static const DrawProcs procs = {
        EmptyProc<LineInst *, INT16, INT16, INT16, INT16, INT16, INT16, INT16, void *, INT16>,
        EmptyProc<AreaInst *, LineInst *, INT16, INT16, INT16, INT16, INT16, INT16, INT16, void *, INT16>,
        EmptyProc<AreaInst *, LineInst *, const Rect32 *, INT16, INT16, INT16, INT16, INT16, void *, INT16>,
        EmptyProc<AreaInst *, LineInst *, INT16, INT16, INT16, INT16, INT16, INT16, INT16, void *, INT16>,
        EmptyProc<AreaInst *, LineInst *, const Rect32 *, const Point32 *, const Point32 *, INT16, INT16, INT16,
                  INT16, void *, INT16>,
        EmptyProc<AreaInst *, LineInst *, const Rect32 *, const Point32 *, INT16, INT16, INT16, INT16, INT16,
                  void *, INT16>,
        EmptyProc<AreaInst *, LineInst *, const Rect32 *, const Point32 *, const Point32 *, INT16, INT16, INT16,
                  INT16, INT16, void *, INT16>,
        EmptyProc<AreaInst *, LineInst *, const Rect32 *, const Point32 *, const Point32 *, INT16, INT16, INT16,
                  INT16, INT16, void *, INT16>,
        EmptyProc<LineInst *, const Rect32 *, const Point32 *, const Point32 *, INT16, INT16, INT16, void *, INT16>,
        EmptyProc<AreaInst *, LineInst *, FontInst *, INT16, const INT16 *, INT16, INT16, INT16, void *, INT16>,
        EmptyProc<AreaInst *, LineInst *, FontInst *, INT16, const INT16 *, INT16, INT16, INT16, void *, INT16>,
        EmptyProc<FontInst *, const Box16 *, const char *, INT16, INT16, INT16, void *, INT16>,
        nullptr,
        EmptyProc<FontInst *, AreaInst *, LineInst *, const Box16 *, const char *, INT16, INT16, INT16, void *,
                  INT16>,
        EmptyProc<FontInst *, const Box16 *, const char *, void *, Box16 *, INT16, INT16, INT16, void *, INT16>,
        EmptyProc<INT16, INT16, INT16>,
        EmptyProc<INT16, INT16, INT16, const Rect32 *, const char *, INT16, const INT16 *>,
        EmptyProc<FontInst *>,
        EmptyProc<AreaInst *>,
        EmptyProc<LineInst *>,
        EmptyProc<FontInst *, void *, Box16 *>,
        EmptyProc<void *, void *, void *, void *, void *>,
    };
    return procs;
}

// Until the device measures text, a line's size is estimated from its font:
// one third of the size per character, the size high.
void MeasureLabel(DrawEnvironment *, const char *text, FontInst *font, INT16 *width, INT16 *height) {
    const INT32 size = font ? (font->nSize < 0 ? -font->nSize : font->nSize) : 0;
    // Widened: a long text cannot overflow on its way to the limit.
    const int64_t w = text ? static_cast<int64_t>(std::strlen(text)) * (size / 3) : 0;
    *width = static_cast<INT16>(w < *width ? w : *width);
    *height = static_cast<INT16>(size < *height ? size : *height);
}

}  // namespace vzdevice
