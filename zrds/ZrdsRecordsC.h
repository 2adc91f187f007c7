/* The data-server records as a C host sees them: the same packed,
 * little-endian layouts as ZrdsRecords.h, with C types and names prefixed
 * ZRDSC_. A C++ test holds the two layouts equal field by field. */
#ifndef ZRDS_RECORDS_C_H
#define ZRDS_RECORDS_C_H

#include <stdint.h>

#pragma pack(push, 1)
struct ZRDSC_CATEGORY {
  uint32_t id, levelId, dimensionId, status, reserved;
  uint16_t childCount, stepchildCount, parentCount, stepparentCount;
};
struct ZRDSC_DIMENSION {
  uint32_t id, status, rootCategoryId, categoryCount;
};
struct ZRDSC_LEVEL {
  uint32_t id, dimensionId, status;
};
struct ZRDSC_MEASURE {
  uint32_t id, status;
  uint16_t reserved1;
  int16_t decimals;
  uint16_t aggregation, reserved2;
  uint32_t reserved3;
};
struct ZRDSC_DATABASE_HEADER {
  uint32_t marker;
  uint16_t markerSize;
  uint32_t flags;
  unsigned char reserved1[6];
  uint16_t dimensionCount, levelCount, measureCount, reserved2;
  uint32_t categoryCount, currentPeriodId;
  unsigned char reserved3[8];
  uint32_t measuresDimensionId;
};
struct ZRDSC_INFO {
  char databaseName[260];
  char userName[32];
  char reserved[256];
  char serverName[32];
  char serverType[16];
  struct ZRDSC_DATABASE_HEADER header;
};
struct ZRDSC_RESULT {
  unsigned char status, reserved;
  uint16_t valueType, scale;
  union {
    int32_t intValue;
    double doubleValue;
  } value;
};
#pragma pack(pop)

#endif /* ZRDS_RECORDS_C_H */
