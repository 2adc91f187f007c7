/* drvhost's cell commands over an open connection whose cube information
 * is loaded (DrvhostLoadInfo): a cell query of axis lists and the zero
 * check, with members named by their unique names. */
#ifndef DRVHOST_QUERY_H
#define DRVHOST_QUERY_H

#include "zrds/ZrdsDriver.h"

/* The number of arguments a cell command takes, or -1 for a name that is
 * not one of them. */
int DrvhostQueryArity(const char *command);
/* Runs the command argv[0] with its arguments; 0 on success, 1 when the
 * driver answers with a failure or a name is not found. */
int DrvhostQueryRun(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, char **argv);

/* Resolves one list of names (',' between them, as the query lists) into
 * ids ended by 0 in ids[maximum]; 0 when a name is not found, or the text is
 * not one list or too long for ids, with the reason on standard error. */
int DrvhostResolveList(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, const char *text,
                       ZRDS_ID *ids, int maximum);

#endif
