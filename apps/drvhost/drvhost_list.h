/* drvhost's cube-list and extraction commands of the OLE DB for OLAP
 * driver. */
#ifndef DRVHOST_LIST_H
#define DRVHOST_LIST_H

#include <stddef.h>

#include "zrds/ZrdsDriver.h"

/* The number of arguments a list command takes, or -1 for another name. */
int DrvhostListArity(const char *command);
/* Runs the command argv[0] with its arguments; 0 on success, 1 when the
 * driver answers with a failure, -1 when the command failed otherwise and
 * said why (cubestream's file not written). */
/* The user and password with which cubestream answers the driver's logon
 * dialog (empty for none), for USES cubestream commands: once the last of
 * them has run, the password's SIZE bytes are wiped. */
void DrvhostListLogon(const char *user, char *password, size_t size, int uses);
int DrvhostListRun(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, char **argv);

#endif
