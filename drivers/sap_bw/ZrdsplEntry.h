// The entry points libzrdsbw32.so exports, by name, and its ordinal table.
#pragma once

#include <cstddef>

#include "zrds/ZrdsDriver.h"

#define ZRDSPL_EXPORT extern "C" __attribute__((visibility("default")))
#define ZRDSPL_DECLARE(ordinal, operation, result, params) ZRDSPL_EXPORT result zrdspl##operation params;
ZRDS_COMMON_ENTRY_POINTS(ZRDSPL_DECLARE)
ZRDS_PL_ENTRY_POINTS(ZRDSPL_DECLARE)
#undef ZRDSPL_DECLARE

// Every entry point of the driver with its export ordinal, in ordinal order.
const ZRDS_ENTRY_POINT *zrdsplEntryPoints(size_t *count);
