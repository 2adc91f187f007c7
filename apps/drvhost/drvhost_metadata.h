/* drvhost commands that show an open cube's metadata through the driver's
 * entry points: "info", "dimensions" and "measures". */
#ifndef DRVHOST_METADATA_H
#define DRVHOST_METADATA_H

#include <stdint.h>

#include "ZrdsDriver.h"

/* Nonzero when the word is one of these commands. */
int DrvhostIsMetadataCommand(const char *word);
/* Runs one on an open connection, printing to stdout; 0 when it succeeded. */
int DrvhostRunMetadataCommand(void *library, const char *prefix, ZRDS_HDRV driver, uint16_t connection,
                              const char *word);

#endif
