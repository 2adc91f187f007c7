// A draw environment over the 640 x 480 device the chart tests lay out for.
#pragma once

#include "drawenv.h"

inline DrawEnvironment *NewTestDrawEnv() {
    DrawEnvironment *env = AllocDrawEnvPtr(nullptr, 0);
    if (env) {
        const Rect32 dest{0, 0, 639, 479};
        DESetDestRect(env, &dest);
    }
    return env;
}
