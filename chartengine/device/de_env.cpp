// The draw-environment queries the engine core relies on.
#include "drawenv.h"

namespace {
constexpr char kModule[] = "de_env";
constexpr INT16 kBadArgument = 10;

INT16 CopyRect(DrawEnvironment *env, const Rect32 DrawEnvironment::*field, Rect32 *rect) {
    if (!_FailNIL(env, "pDE", kModule, __LINE__) || !_FailNIL(rect, "pRect", kModule, __LINE__))
        return kBadArgument;
    *rect = env->*field;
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

// The drawing layer holds nothing that needs ending.
INT16 FiniDraw(void) { return 0; }

}  // extern "C"
