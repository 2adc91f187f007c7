// What the copied sources of previous_parser/ include from outside it, taken
// in before the wrappers open the namespace previous_xml around them, so
// that their own includes of these find them included already.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <strings.h>
#include <utility>

#include "wintypes.h"
