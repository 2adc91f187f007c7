// The draw-environment queries the engine core relies on.
#include "drawenv.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr char kModule[] = "de_env";
constexpr INT16 kBadArgument = 10;
constexpr INT16 kBadRecordSize = 18;

INT16 CopyRect(DrawEnvironment *env, const Rect32 DrawEnvironment::*field, Rect32 *rect) {
    if (!_FailNIL(env, "pDE", kModule, __LINE__) || !_FailNIL(rect, "pRect", kModule, __LINE__))
        return kBadArgument;
    *rect = env->*field;
    return 0;
}
// (to extent x 65536) / from extent, truncated; 0 for an empty source
// extent instead of a division by zero.
INT32 Factor(INT32 toExtent, INT32 fromExtent) {
    if (fromExtent == 0) return 0;
    return static_cast<INT32>(static_cast<int64_t>(toExtent) * 65536 / fromExtent);
}

void ComputeFactors(DrawEnvironment *env) {
    const Rect32 &v = env->virtRect;
    const Rect32 &d = env->destRect;
    env->fxVirtToDestX = Factor(d.right - d.left, v.right - v.left);
    env->fxVirtToDestY = Factor(d.bottom - d.top, v.bottom - v.top);
    env->fxDestToVirtX = Factor(v.right - v.left, d.right - d.left);
    env->fxDestToVirtY = Factor(v.bottom - v.top, d.bottom - d.top);
}

INT16 StoreRect(DrawEnvironment *env, Rect32 DrawEnvironment::*field, const Rect32 *rect) {
    if (!_FailNIL(env, "pDE", kModule, __LINE__) ||
        !_FailNIL(const_cast<Rect32 *>(rect), "pRect", kModule, __LINE__))
        return kBadArgument;
    env->*field = *rect;
    ComputeFactors(env);
    return 0;
}

}  // namespace

extern "C" {

INT16 DEGetVirtRect(DrawEnvironment *env, Rect32 *rect) {
    return CopyRect(env, &DrawEnvironment::virtRect, rect);
}

INT16 DEGetDestRect(DrawEnvironment *env, Rect32 *rect) {
    return CopyRect(env, &DrawEnvironment::destRect, rect);
}

INT16 DESetVirtRect(DrawEnvironment *env, const Rect32 *rect) {
    return StoreRect(env, &DrawEnvironment::virtRect, rect);
}

INT16 DESetDestRect(DrawEnvironment *env, const Rect32 *rect) {
    return StoreRect(env, &DrawEnvironment::destRect, rect);
}

// The record must announce its own size, 8 bytes.
INT16 DEGetGlobalFontInfo(DrawEnvironment *env, GlobalFontInfo *record) {
    if (!env || !record || record->nSize != static_cast<INT16>(sizeof *record)) return kBadRecordSize;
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

}  // extern "C"
