/* The data-server driver interface, one definition for both drivers and for
 * the client that loads them: the entry points with their export ordinals and
 * argument lists, the status codes and the conventions of id and text lists.
 * The records, text types and status-word bits are in ZrdsRecords.h.
 *
 * Readable from C as well, so that a C host can load a driver: C sees the
 * record types as incomplete structures. */
#ifndef ZRDS_DRIVER_H
#define ZRDS_DRIVER_H

#include <stdint.h>

#ifdef __cplusplus
#include "ZrdsRecords.h"
#else
struct ZRDS_DIMENSION;
struct ZRDS_CATEGORY;
struct ZRDS_LEVEL;
struct ZRDS_MEASURE;
struct ZRDS_RESULT;
struct ZRDS_VERSION;
struct ZRDS_INFO;
#endif

/* Status of every entry point except Initial and Open (16 bits). */
typedef uint16_t ZRDS_STATUS;
#define ZRDS_OK 0
#define ZRDS_WARNING 2 /* nothing found (the Express driver only) */
#define ZRDS_FAILED 3  /* GetError and Explain tell the error */

/* The version both drivers report through GetDriverAPIVersion. */
#define ZRDS_API_MAJOR 1
#define ZRDS_API_MINOR 0
#define ZRDS_API_BUILD 275
#define ZRDS_API_REVISION 16

/* Text types (ZRDS_TEXT_*), status-word bits (ZRDS_STATUS_*, ZrdsTextBit),
 * aggregation codes and cell statuses come with the records. */

/* The separator of text lists (server and cube lists). */
#define ZRDS_LIST_SEPARATOR '\t'

/* Id lists: arrays of 32-bit ids; a 0 ends a list passed in. */
typedef uint32_t ZRDS_ID;

/* The suppression result of ZeroCheck: one byte per row and per column
 * tuple, 1 suppress and 0 keep. */
struct ZRDS_ZERO_RESULT {
  unsigned char *rowFlags;
  unsigned char *columnFlags;
};

/* Handles: the driver handle that Initial returns, and a client window. */
typedef void *ZRDS_HDRV;
typedef void *ZRDS_HWND;

/* The entry points both drivers export under the same ordinals; the export
 * name is the driver's prefix ("zrdspl", "zrdsxp") and the operation.
 * X(ordinal, operation, result type, parameter list). 16-bit arguments and
 * results are the low half of the original 32-bit slots. */
#define ZRDS_COMMON_ENTRY_POINTS(X)                                                           \
  X(2, Open, uint16_t,                                                                        \
    (ZRDS_HDRV driver, ZRDS_HWND window, uint32_t clientId, const char *openName,             \
     const char *dbUser, const char *dbPassword, const char *serverUser,                      \
     const char *serverPassword, uint32_t reserved9, uint32_t reserved10, uint32_t reserved11)) \
  X(3, Close, ZRDS_STATUS, (ZRDS_HDRV driver, uint16_t connection))                           \
  X(4, GetInfo, ZRDS_STATUS, (ZRDS_HDRV driver, uint16_t connection, struct ZRDS_INFO *info)) \
  X(5, GetText, ZRDS_STATUS,                                                                  \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID id, uint16_t type, char *buffer,          \
     uint16_t length))                                                                        \
  X(6, GetTextLength, ZRDS_STATUS,                                                            \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID id, uint16_t type, uint16_t *length))     \
  X(7, GetDimension, ZRDS_STATUS,                                                             \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID id, struct ZRDS_DIMENSION *dimension))    \
  X(8, GetCategory, ZRDS_STATUS,                                                              \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID id, struct ZRDS_CATEGORY *category))      \
  X(9, FindCategory, ZRDS_STATUS,                                                             \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID dimensionId, const char *name,            \
     struct ZRDS_CATEGORY *category))                                                         \
  X(10, GetMeasure, ZRDS_STATUS,                                                              \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID id, struct ZRDS_MEASURE *measure))        \
  X(11, FindMeasure, ZRDS_STATUS,                                                             \
    (ZRDS_HDRV driver, uint16_t connection, const char *name, struct ZRDS_MEASURE *measure))  \
  X(12, GetDimensionList, ZRDS_STATUS,                                                        \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID *ids, uint16_t maximum, uint16_t *count)) \
  X(13, GetMeasureList, ZRDS_STATUS,                                                          \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID *ids, uint16_t maximum, uint16_t *count)) \
  X(14, GetChildren, ZRDS_STATUS,                                                             \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID id, ZRDS_ID *ids, uint16_t maximum,       \
     uint8_t rollup, uint16_t *count))                                                        \
  X(15, GetParents, ZRDS_STATUS,                                                              \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID id, ZRDS_ID *ids, uint16_t maximum,       \
     uint8_t rollup, uint16_t *count))                                                        \
  X(17, GetError, uint16_t, (ZRDS_HDRV driver, uint32_t unused))                              \
  X(18, Explain, ZRDS_STATUS,                                                                 \
    (ZRDS_HDRV driver, uint16_t connection, char *buffer, uint16_t length))                   \
  X(19, SetQueryContext, ZRDS_STATUS,                                                         \
    (ZRDS_HDRV driver, uint16_t connection, const ZRDS_ID *context))                          \
  X(20, FlushQueries, ZRDS_STATUS, (ZRDS_HDRV driver, uint16_t connection))                   \
  X(21, SetError, ZRDS_STATUS, (ZRDS_HDRV driver, uint32_t unused, uint16_t number))          \
  X(22, Initial, ZRDS_HDRV, (const char *clientName))                                         \
  X(23, Final, ZRDS_STATUS, (ZRDS_HDRV driver))                                               \
  X(24, TerminateClient, ZRDS_STATUS, (ZRDS_HDRV driver, uint32_t clientId))                  \
  X(26, GetDLLList, ZRDS_STATUS,                                                              \
    (ZRDS_HDRV driver, uint32_t unused, char *buffer, uint16_t length))                       \
  X(27, GetServerList, ZRDS_STATUS,                                                           \
    (ZRDS_HDRV driver, uint32_t unused1, uint32_t unused2, char *buffer, uint16_t length))    \
  X(28, GetDBMSList, ZRDS_STATUS,                                                             \
    (ZRDS_HDRV driver, ZRDS_HWND window, const char *clientName, const char *serverProvider,  \
     char *buffer, uint16_t length))                                                          \
  X(29, GetDBInfo, ZRDS_STATUS,                                                               \
    (ZRDS_HDRV driver, uint32_t unused, const char *dbmsName, const char *serverName,         \
     const char *thirdName, char *buffer, uint16_t length, char *secondText,                  \
     uint32_t unused2))                                                                       \
  X(30, SetOptions, ZRDS_STATUS, (ZRDS_HDRV driver, uint32_t unused, uint32_t options))       \
  X(31, VQuery, ZRDS_STATUS,                                                                  \
    (ZRDS_HDRV driver, uint16_t connection, const ZRDS_ID *const *axes,                       \
     struct ZRDS_RESULT *results))                                                            \
  X(79, GetDriverAPIVersion, ZRDS_STATUS, (uint32_t unused, struct ZRDS_VERSION *version))

/* Entry points of the OLE DB for OLAP driver only. Ordinal 16 is Query here;
 * the Express driver exports its window procedure under that ordinal. */
#define ZRDS_PL_ENTRY_POINTS(X)                                                               \
  X(16, Query, ZRDS_STATUS,                                                                   \
    (ZRDS_HDRV driver, uint16_t connection, const ZRDS_ID *categories,                        \
     struct ZRDS_RESULT *results))                                                            \
  X(32, GetLevel, ZRDS_STATUS,                                                                \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID id, struct ZRDS_LEVEL *level))            \
  X(33, GetLevelList, ZRDS_STATUS,                                                            \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID *ids, uint16_t maximum, uint16_t *count)) \
  X(45, GetChildLevels, ZRDS_STATUS,                                                          \
    (ZRDS_HDRV driver, uint16_t connection, const ZRDS_ID *from, uint32_t fromCount,          \
     ZRDS_ID *ids, uint16_t maximum, uint16_t *count))                                        \
  X(46, GetParentLevels, ZRDS_STATUS,                                                         \
    (ZRDS_HDRV driver, uint16_t connection, const ZRDS_ID *from, uint32_t fromCount,          \
     ZRDS_ID *ids, uint16_t maximum, uint16_t *count))                                        \
  X(58, FindDimension, ZRDS_STATUS,                                                           \
    (ZRDS_HDRV driver, uint16_t connection, const char *name,                                 \
     struct ZRDS_DIMENSION *dimension))                                                       \
  X(59, GetDrillList, ZRDS_STATUS,                                                            \
    (ZRDS_HDRV driver, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,  \
     uintptr_t a7, uintptr_t a8))                                                             \
  X(60, GetDrillLink, ZRDS_STATUS,                                                            \
    (ZRDS_HDRV driver, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,  \
     uintptr_t a7, uintptr_t a8, uintptr_t a9, uintptr_t a10, uintptr_t a11, uintptr_t a12))  \
  X(62, DecodeContext, ZRDS_STATUS,                                                           \
    (ZRDS_HDRV driver, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6)) \
  X(87, ExtractSubcubeEx, ZRDS_STATUS,                                                        \
    (ZRDS_HDRV driver, uint16_t connection, const ZRDS_ID *categories, const char *path,      \
     uint32_t unused))                                                                        \
  X(90, GetDBMSListEx, ZRDS_STATUS,                                                           \
    (ZRDS_HDRV driver, ZRDS_HWND window, const char *dbmsName, const char *serverProvider,    \
     uint32_t unused, void **streamData))                                                     \
  X(95, ZeroCheck, ZRDS_STATUS,                                                               \
    (uint16_t connection, ZRDS_HDRV driver, const uint32_t *options, uint32_t axes,           \
     uint32_t unused, const ZRDS_ID *context, uint32_t *rowCount, const ZRDS_ID *rowTuples,   \
     uint32_t *columnCount, const ZRDS_ID *columnTuples, struct ZRDS_ZERO_RESULT *result))    \
  X(96, GetCategoryHierarchyId, ZRDS_STATUS,                                                  \
    (ZRDS_HDRV driver, uint16_t connection, ZRDS_ID id, ZRDS_ID *hierarchyId))

/* One entry of an ordinal table: the export ordinal and the operation name
 * (the export name without the driver's prefix). */
struct ZRDS_ENTRY_POINT {
  uint16_t ordinal;
  const char *operation;
};
#define ZRDS_ENTRY_POINT_ROW(ordinal, operation, result, params) {ordinal, #operation},

#endif /* ZRDS_DRIVER_H */
