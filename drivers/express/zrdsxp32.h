/* The entry points of the Express data-server driver, libzrdsxp32.so: the
 * common entry points of the driver interface under the prefix "zrdsxp",
 * and the window-enumeration procedure under ordinal 16. Usable from C. */
#ifndef ZRDSXP32_H
#define ZRDSXP32_H

#include "zrds/ZrdsDriver.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZRDSXP_API __attribute__((visibility("default")))

#define ZRDSXP_DECLARE(ordinal, operation, result, params) ZRDSXP_API result zrdsxp##operation params;
ZRDS_COMMON_ENTRY_POINTS(ZRDSXP_DECLARE)
#undef ZRDSXP_DECLARE

/* Ordinal 16: stores each enumerated window in the record (a window handle
 * followed by a 32-bit count) and counts it; FALSE for a null record. */
ZRDSXP_API int32_t zrdsxpEnumTaskWndProc(ZRDS_HWND window, void *record);

#ifdef __cplusplus
}
#endif

#endif /* ZRDSXP32_H */
