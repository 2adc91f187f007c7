// Highlights and label boxes of data labels.
#include "vz_types2d.h"

extern "C" {

INT16 DoFontSizeLimit(INT16 *size, const FontInst *font) {
    if (!font || font->nSizeLimit >= 0) return 0;
    const INT32 cap = -static_cast<INT32>(font->nSizeLimit);
    if (*size <= cap) return 0;
    *size = static_cast<INT16>(cap);
    return 1;
}

}  // extern "C"
