// The empty procedure of the drawing tables, one instance per slot type.
#pragma once

#include "kx_vzsdk.h"

namespace vzdevice {

template <typename... Args>
INT16 EmptyProc(DrawEnvironment *, Args...) {
    return 0;
}

}  // namespace vzdevice
