// Tools for items whose text turns: the box of an axis title follows its
// text between horizontal and vertical.
#include "graph.h"

extern "C" {

// Code 478 only: a box turned from horizontal to vertical text, or back,
// keeps its left and top and exchanges its width and height.
INT16 CheckSwapBox(INT16 code, const INT16 *value, const FontInst *font, Box16 *box) {
    if (code != 478 || !value || !font || !box) return 0;
    const INT16 v = *value, o = font->nOrient;
    const bool toVertical = (v == 1 || v == 2 || v == 4) && (o == 0 || o == 16);
    const bool toHorizontal = (v == 0 || v == 3) && (o == 2 || o == 8 || o == 32);
    if (!toVertical && !toHorizontal) return 0;
    const INT32 width = box->right - box->left, height = box->top - box->bottom;
    box->right = static_cast<INT16>(box->left + height);
    box->bottom = static_cast<INT16>(box->top - width);
    return 1;
}

}  // extern "C"
