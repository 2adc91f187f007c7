/* drvhost's cell query over an Express connection. */
#ifndef DRVHOST_XP_H
#define DRVHOST_XP_H

#include <dlfcn.h>

#include "zrds/ZrdsDriver.h"

/* xpquery CONTEXT AXES: CONTEXT holds category codes separated by TABs (or
 * nothing), AXES one line a axis of TAB-separated codes. Prints one line a
 * cell in cross-product order; 0 on success, 1 when the driver fails. */
int DrvhostXpQuery(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, const char *context,
                   const char *axes);

#endif
