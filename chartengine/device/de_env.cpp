// Draw environments: life, port, rectangles and mapping factors, procedure
// tables, the begin and end of a drawing, and the small device services.
#include <algorithm>
#include <cstring>

#include "drawenv.h"
#include "vz_codes.h"
#include "vz_fixed.h"

using vzfixed::Low16;

namespace {

constexpr char kModule[] = "sux_sdm";
using vzcodes::kMissingArgument;
using vzcodes::kBadArgument;
// Also the answer of the global font calls when the environment or the record is null.
constexpr INT16 kBadRecordSize = 18;
using vzcodes::kNotAvailable;
// Top lies above bottom, so virtual y grows upwards. Each side is 32766 long, which still fits a
// signed 16-bit value.
constexpr Rect32 kDefaultVirtRect{-16383, 16383, 16383, -16383};
constexpr Rect32 kDefaultDestRect{0, 0, 16, 16};

// The member pointer lets the four getters share one body. The checks run in order and stop at the
// first null, and the caller's rectangle is written only after both have passed.
INT16 CopyRect(DrawEnvironment *env, const Rect32 DrawEnvironment::*field, Rect32 *rect) {
    if (!_FailNIL(env, "pDE", kModule, __LINE__) || !_FailNIL(rect, "pRect", kModule, __LINE__))
        return kMissingArgument;
    *rect = env->*field;
    return 0;
}

// (to extent x 65536) / from extent: a 32-bit product divided with
// truncation. An empty source extent gives 0 instead of a division by zero.
INT32 Factor(INT32 toExtent, INT32 fromExtent) {
    if (fromExtent == 0) return 0;
    // The product is formed in 64 bits and then cut to 32, so 32767 is the largest positive extent
    // that does not wrap. With the default rectangles, 16 x 65536 / 32766 gives 32 horizontally;
    // vertically the virtual extent is -32766, which gives -32 and so turns the y axis over.
    const INT32 product = vzfixed::Wrap32(static_cast<int64_t>(toExtent) * 65536);
    return vzfixed::Wrap32(static_cast<int64_t>(product) / fromExtent);
}

// All four together; 10 when a rectangle has no width or height.
INT16 ComputeFactors(DrawEnvironment *env) {
    const Rect32 &v = env->virtRect;
    const Rect32 &d = env->destRect;
    env->fxVirtToDestX = Factor(d.right - d.left, v.right - v.left);
    env->fxVirtToDestY = Factor(d.bottom - d.top, v.bottom - v.top);
    env->fxDestToVirtX = Factor(v.right - v.left, d.right - d.left);
    env->fxDestToVirtY = Factor(v.bottom - v.top, d.bottom - d.top);
    // The factors are already stored at this point, flat or not. An axis without extent in either
    // rectangle has both of its factors at 0, while the other axis keeps usable ones.
    const bool flat = v.right == v.left || v.bottom == v.top || d.right == d.left || d.bottom == d.top;
    return flat ? kBadArgument : 0;
}

// The rectangle is stored before the factors are computed, so it stays in place even when the
// result is 10. Only the virtual and destination rectangles enter the factors; the other two pass
// remap as false.
INT16 StoreRect(DrawEnvironment *env, Rect32 DrawEnvironment::*field, const Rect32 *rect, bool remap) {
    if (!_FailNIL(env, "pDE", kModule, __LINE__) ||
        !_FailNIL(const_cast<Rect32 *>(rect), "pRect", kModule, __LINE__))
        return kMissingArgument;
    env->*field = *rect;
    return remap ? ComputeFactors(env) : 0;
}

// Takes the field by reference and leaves it null, so a second call on the same field does
// nothing.
void DestroyImage(gdImagePtr &image) {
    if (image) gdImageDestroy(image);
    image = nullptr;
}

// Moves both sides of the longer extent inwards to the shorter one.
void Square(INT32 &lo, INT32 &hi, INT32 extent, INT32 target) {
    // An odd difference leaves the side one unit too long: 101 against 50 moves each end by 25 and
    // leaves 51. When lo is above hi the signs swap, so 100 and 0 with a target of 60 become 80
    // and 20.
    const INT32 half = (extent - target) / 2;
    if (lo <= hi) {
        lo += half;
        hi -= half;
    } else {
        lo -= half;
        hi += half;
    }
}

}  // namespace

extern "C" {

// The block is cleared, so every field not set below starts as zero or null. The port is only
// pointed to and remains the caller's.
DrawEnvironment *AllocDrawEnvPtr(void *port, INT16 portKind) {
    auto *env = static_cast<DrawEnvironment *>(_AllocPtrClear(sizeof(DrawEnvironment), kModule, __LINE__));
    if (!env) return nullptr;
    // A port kind out of range gives the same null as a failed allocation, so the caller cannot
    // tell the two apart.
    if (DESetPortInfo(env, port, portKind) != 0) {
        _FreePtr(env, kModule, __LINE__);
        return nullptr;
    }
    env->nPenMode = 0;
    // The default rectangles are assigned directly, without computing the mapping factors; these
    // stay 0 until DESetVirtRect or DESetDestRect is called.
    env->virtRect = kDefaultVirtRect;
    env->destRect = kDefaultDestRect;
    DESetDrawProcs(env, kProcsRaster);
    env->globalFont[0] = 1;
    env->globalFont[1] = 1;
    env->globalFont[2] = 8;
    env->bMeasureText = 1;
    return env;
}

// The images and lists the record points to belong to others.
INT16 FreeDrawEnvPtr(DrawEnvironment *env) {
    // Only the record itself is freed. The brush and tile images made during a drawing are
    // destroyed by DrawEnd, which therefore has to run first.
    if (!env) return kMissingArgument;
    _FreePtr(env, kModule, __LINE__);
    return 0;
}

// The kind is checked before anything is stored, so a refused call leaves the old port and kind.
// curPort does not change here; DrawBegin takes the new port over.
INT16 DESetPortInfo(DrawEnvironment *env, void *port, INT16 portKind) {
    if (portKind < 0 || portKind > kPortKindLast) return kBadArgument;
    env->nPortKind = portKind;
    env->port = port;
    return 0;
}

INT16 DEGetPortInfo(DrawEnvironment *env, void **port, INT16 *portKind) {
    *port = env->port;
    *portKind = env->nPortKind;
    return 0;
}

INT16 DESetDrawProcs(DrawEnvironment *env, INT16 mode) {
    if (mode != kProcsRaster && mode != kProcsDetection && mode != kProcsRasterExport) return kBadArgument;
    // Raster export uses the raster table too. What sets it apart is the stored mode, which makes
    // InsertDetNode record nothing.
    env->drawProcs = mode == kProcsDetection ? vzdevice::DetectionDrawProcs() : vzdevice::RasterDrawProcs();
    env->nDrawProcsMode = mode;
    return 0;
}

// The result is the mode itself, not a status, and the output argument may be null.
INT16 DEGetDrawProcs(DrawEnvironment *env, INT16 *mode) {
    if (mode) *mode = env->nDrawProcsMode;
    return env->nDrawProcsMode;
}

INT16 DEGetVirtRect(DrawEnvironment *env, Rect32 *rect) { return CopyRect(env, &DrawEnvironment::virtRect, rect); }
INT16 DEGetDestRect(DrawEnvironment *env, Rect32 *rect) { return CopyRect(env, &DrawEnvironment::destRect, rect); }
INT16 DEGetFrameRect(DrawEnvironment *env, Rect32 *rect) { return CopyRect(env, &DrawEnvironment::frameRect, rect); }
INT16 DEGetBackgroundRect(DrawEnvironment *env, Rect32 *rect) {
    return CopyRect(env, &DrawEnvironment::backgroundRect, rect);
}

// The virtual and destination rectangles may be set in either order, because each call recomputes
// all four factors from both.
INT16 DESetVirtRect(DrawEnvironment *env, const Rect32 *rect) {
    return StoreRect(env, &DrawEnvironment::virtRect, rect, true);
}
INT16 DESetDestRect(DrawEnvironment *env, const Rect32 *rect) {
    return StoreRect(env, &DrawEnvironment::destRect, rect, true);
}
INT16 DESetFrameRect(DrawEnvironment *env, const Rect32 *rect) {
    return StoreRect(env, &DrawEnvironment::frameRect, rect, false);
}
INT16 DESetBackgroundRect(DrawEnvironment *env, const Rect32 *rect) {
    return StoreRect(env, &DrawEnvironment::backgroundRect, rect, false);
}

// Stored even when null.
INT16 DESetDetList(DrawEnvironment *env, MEMHDL *phList) {
    // Passing null switches recording off: InsertDetNode drops its nodes when there is no list.
    // The 7 returned then does not mean that the old list was kept.
    env->phDetList = phList;
    return phList ? 0 : kMissingArgument;
}

INT16 DESetFontMaster(DrawEnvironment *env, FontMaster *fontMaster) {
    env->pFontMaster = fontMaster;
    return fontMaster ? 0 : kMissingArgument;
}

INT16 DESetMeasurements(DrawEnvironment *env, INT16 width, INT16 height) {
    env->measurements[0] = width;
    env->measurements[1] = height;
    return 0;
}

INT16 DEGetMeasurements(DrawEnvironment *env, INT16 *width, INT16 *height) {
    *width = env->measurements[0];
    *height = env->measurements[1];
    return 0;
}

INT16 DESetPenMode(DrawEnvironment *env, INT16 mode) {
    if (mode != 0 && mode != 1) return kBadArgument;
    env->nPenMode = mode;
    return 0;
}

INT16 DEGetPenMode(DrawEnvironment *env, INT16 *mode) {
    *mode = env->nPenMode;
    return 0;
}

// The pen mode needs no re-applying on a raster image; clearing the last
// instruments makes the drawing's first colour selections take effect, and
// each drawing looks its font files up afresh.
INT16 DrawBegin(DrawEnvironment *env) {
    // For the excepted port kind, curPort keeps whatever it held before.
    if (env->nPortKind != kPortKindNoCurPort) env->curPort = env->port;
    env->lastArea = AreaInst{};
    env->lastLine = LineInst{};
    // SDM_SetAreaColors skips its work when this flag is set and the instrument's bytes match the
    // last one. With the flag down, the first selection is resolved against this drawing's own
    // palette.
    env->bLastAreaSet = 0;
    env->bLastLineSet = 0;
    env->bFontChosen = 0;
    return 0;
}

// The port forgets the brush and tile before they go, and the colour caches
// with them, so that nothing draws with a destroyed image afterwards.
INT16 DrawEnd(DrawEnvironment *env) {
    env->curPort = nullptr;
    if (auto *port = static_cast<gdImagePtr>(env->port)) {
        // libgd keeps only a pointer to the brush and tile, so a destroyed one would be left
        // dangling in the image. The comparison leaves alone a brush that somebody else has set on
        // the port.
        if (env->gdBrush && port->brush == env->gdBrush) port->brush = nullptr;
        if (env->gdTile && port->tile == env->gdTile) port->tile = nullptr;
    }
    DestroyImage(env->gdBrush);
    DestroyImage(env->gdTile);
    env->bLastAreaSet = 0;
    env->bLastLineSet = 0;
    return 0;
}

// The record must announce its own size, 8 bytes.
INT16 DEGetGlobalFontInfo(DrawEnvironment *env, GlobalFontInfo *record) {
    if (!env || !record || record->nSize != static_cast<INT16>(sizeof *record)) return kBadRecordSize;
    // The getter measures the copy by the record's array and DESetGlobalFontInfo by the
    // environment's, so the two arrays must keep the same size.
    std::memcpy(record->values, env->globalFont, sizeof record->values);
    return 0;
}

INT16 DESetGlobalFontInfo(DrawEnvironment *env, const GlobalFontInfo *record) {
    if (!env || !record || record->nSize != static_cast<INT16>(sizeof *record)) return kBadRecordSize;
    std::memcpy(env->globalFont, record->values, sizeof env->globalFont);
    return 0;
}

// The drawing layer holds nothing that needs ending.
INT16 FiniDraw(void) { return 0; }

// Each justification holds one part of the box still and fits the rest to the text: left, centre
// or right for 0, 1 and 2 across, and bottom, middle or top for 0, 1 and 2 upwards. Any other
// value leaves that axis unchanged.
void FitRectangleToText(const FontInst *font, Box16 *box, INT16 width, INT16 height) {
    switch (font->nHJust) {
    case 0:
        // Capped because the sum can pass the INT16 range: 30000 + 5000 becomes 32767.
        box->right = Low16(std::min<INT32>(box->left + width, 32767));
        break;
    case 1:
        // A box from 100 to 500 with a width of 100 becomes 250 to 350. The right side is taken
        // from the new left one, so the width stays exact even when the halves are truncated.
        box->left = Low16(box->left + (box->right - box->left) / 2 - width / 2);
        box->right = Low16(box->left + width);
        break;
    case 2:
        box->left = Low16(box->right - width);
        break;
    default:
        break;
    }
    switch (font->nVJust) {
    case 0:
        box->top = Low16(box->bottom + height);
        break;
    case 1:
        // A box from 0 up to 400 with a height of 100 gets its top at 250 and its bottom at 150.
        box->top = Low16(box->bottom + (box->top - box->bottom) / 2 + height / 2);
        box->bottom = Low16(box->top - height);
        break;
    case 2:
        box->bottom = Low16(box->top - height);
        break;
    default:
        break;
    }
}

// Works on a copy in device units, because equal virtual lengths need not be equal on the device.
// The rectangle is inset by one unit, its longer extent is cut to the shorter around the same
// centre, and the result is mapped back. The caller's box is not changed.
Box16 PerfectCircle(DrawEnvironment *env, const Box16 *box) {
    Rect32 r;
    xBoxToRect(&r, box);
    vdRect(env, &r);
    xInsetRect(&r, 1, 1);
    const INT32 w = xWidthOfRect(&r), h = xHeightOfRect(&r);
    if (w > h)
        Square(r.left, r.right, w, h);
    else
        Square(r.top, r.bottom, h, w);
    dvRect(env, &r);
    Box16 out;
    xRectToBox(&out, &r);
    return out;
}

// Reports surface 0 with a success status, whatever the first two arguments are; the output
// pointer is required.
INT16 GetRiserSurface(void *, void *, INT32 *surface) {
    *surface = 0;
    return 0;
}

INT16 GetRiserBounds(void *, void *, Rect32 *rect) {
    *rect = {};
    return 0;
}

// A fixed height: neither the text nor the font is looked at.
INT16 GetParaHeight(DrawEnvironment *, FontInst *, void *, const char *) { return 500; }

// Drawing is never aborted.
INT16 AbortStdDraw(void) { return 0; }

// Clip regions are not kept by this device.
Rect32 *CLIP_CreateRect(DrawEnvironment *env, Rect32 *rect) {
    Rect32 mapped = *rect;
    vdRect(env, &mapped);
    // The caller's own pointer comes back. Nothing is allocated, so the result must not be freed
    // as a separate block.
    return rect;
}

// One body for the operations of the device that do nothing.
INT16 VzDeviceNoOp(DrawEnvironment *, ...) { return 0; }
// Answers 9 instead of 0, so that callers can tell a missing service from one that had nothing to
// do.
INT16 VzDeviceNotAvailable(DrawEnvironment *, ...) { return kNotAvailable; }
void VzDeviceNothing(void *, ...) {}
INT16 VzDeviceNoOpPtr(void *, ...) { return 0; }

// Makes the name a second symbol for the same function. An alias needs its target defined in this
// translation unit under exactly that symbol name, which the surrounding C linkage provides. The
// shared bodies are variadic and read none of their arguments.
#define VZ_NOOP(name) INT16 name(DrawEnvironment *, ...) __attribute__((alias("VzDeviceNoOp")))
VZ_NOOP(NOP_DrawCharacter);
VZ_NOOP(NOP_DrawExtText);
VZ_NOOP(NOP_GenericFunction);
VZ_NOOP(NOP_SetAreaColors);
VZ_NOOP(NOP_SetFont);
VZ_NOOP(NOP_SetFontColors);
VZ_NOOP(NOP_SetLineColors);
VZ_NOOP(SDM_GenericFunction);
VZ_NOOP(DEClearDPMode);
VZ_NOOP(DESetDPMode);
VZ_NOOP(DEForceDetNodes);
VZ_NOOP(DESetUpdateRGN);
VZ_NOOP(CLIP_Push);
VZ_NOOP(CLIP_Pop);
VZ_NOOP(CLIP_DeleteRgn);
#undef VZ_NOOP
INT16 DEGetPalette(DrawEnvironment *, ...) __attribute__((alias("VzDeviceNotAvailable")));
INT16 DESetPalette(DrawEnvironment *, ...) __attribute__((alias("VzDeviceNotAvailable")));
// Grouping of selections is not available either: the same answer.
INT16 Select_Group(...) __attribute__((alias("VzDeviceNotAvailable")));
INT16 Select_UnGroup(...) __attribute__((alias("VzDeviceNotAvailable")));
// These aliases take a plain pointer first, not an environment, and give no result.
void FreeDefaultPalette(void *, ...) __attribute__((alias("VzDeviceNothing")));
void UnlockPolyHandle(void *, ...) __attribute__((alias("VzDeviceNothing")));
void ClosePolyHandle(void *, ...) __attribute__((alias("VzDeviceNothing")));
void dump_PolyHandle(void *, ...) __attribute__((alias("VzDeviceNothing")));
// A result of 0 here means only that the call was accepted; no argument is read and nothing is
// written.
INT16 Points2Poly(void *, ...) __attribute__((alias("VzDeviceNoOpPtr")));
INT16 SaveUndoInfo(void *, ...) __attribute__((alias("VzDeviceNoOpPtr")));
INT16 env_CompactMem(void *, ...) __attribute__((alias("VzDeviceNoOpPtr")));

}  // extern "C"
