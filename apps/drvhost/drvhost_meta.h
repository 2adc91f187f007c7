/* drvhost's metadata commands over an open connection. */
#ifndef DRVHOST_META_H
#define DRVHOST_META_H

#include <dlfcn.h>

#include "zrds/ZrdsDriver.h"

/* The entry point named by the driver's prefix and the operation, or NULL. */
void *DrvhostResolve(void *lib, const char *prefix, const char *operation);
/* Loads the cube information, as a data server does right after it opens a
 * cube: the driver finds objects by id or name only once it is loaded.
 * 1 when the driver answers it. */
int DrvhostLoadInfo(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection);
/* The number of arguments a metadata command takes, or -1 for a name that
 * is not one of them. */
int DrvhostMetaArity(const char *command);
/* Runs the command argv[0] with its arguments; 0 on success, 1 when the
 * driver answers with a failure. */
int DrvhostMetaRun(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, char **argv);

#endif
