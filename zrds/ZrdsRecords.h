// The data-server records: the fixed records that cross the boundary between
// the data-server client (zrds32), the report converter and the two drivers.
// One definition for all of them. Every record is packed and little-endian;
// the sizes and offsets below are a contract with stored and foreign code, so
// each is checked at compile time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "wintypes.h"

static_assert(std::endian::native == std::endian::little,
              "data-server records are little-endian and shared in memory");

// Status word bits of ZRDS_DIMENSION, ZRDS_CATEGORY, ZRDS_LEVEL and
// ZRDS_MEASURE. Bits not named here are 0 unless a record says otherwise.
enum : DWORD {
  ZRDS_STATUS_TIME = 0x00000001,        // belongs to a time dimension
  ZRDS_STATUS_MEASURE = 0x00000002,     // measures dimension, its root, measures
  ZRDS_STATUS_FLAG6 = 0x00000040,       // category flag the converter passes on
  ZRDS_STATUS_CALCULATED = 0x00000100,  // calculated measure or formula member
  ZRDS_STATUS_NO_ALL = 0x00000200,      // root stands for the default member
  ZRDS_STATUS_FLAG10 = 0x00000400,      // category flag the converter passes on
  // Bit 12: on a level a flag passed on as it is; on a measure it says that
  // the measure answers inverted (the converter sets no display currency).
  ZRDS_STATUS_FLAG12 = 0x00001000,
  ZRDS_STATUS_TEXT_FIRST_BIT = 16,      // bit 16 + k: a text of kind k exists
  ZRDS_STATUS_TEXT_MASK = 0x04FF0000,   // kinds 0 to 7 and kind 10 (bit 26)
  ZRDS_STATUS_LOAD_MASK = 0xC0000000,   // bits 30, 31: the converter's load state
};

// Text kinds (the `type` of GetText and GetTextLength).
enum : WORD {
  ZRDS_TEXT_NAME = 0,         // the name Find* looks objects up by
  ZRDS_TEXT_SHORT_LABEL = 1,
  ZRDS_TEXT_LONG_LABEL = 2,   // the default label
  ZRDS_TEXT_DESCRIPTION = 4,
  ZRDS_TEXT_FORMAT = 5,       // number format of a measure
  ZRDS_TEXT_FURTHER = 10,
};

// The status bit that says a text of `kind` exists (0 for kinds without one).
constexpr DWORD ZrdsTextBit(unsigned kind) {
  return (kind <= 7 || kind == 10) ? (DWORD{1} << (ZRDS_STATUS_TEXT_FIRST_BIT + kind)) : 0;
}

// Aggregation codes of ZRDS_MEASURE.
enum : WORD {
  ZRDS_AGG_NONE = 0, ZRDS_AGG_SUM = 1, ZRDS_AGG_COUNT = 2, ZRDS_AGG_MIN = 4,
  ZRDS_AGG_MAX = 5, ZRDS_AGG_ANY = 6, ZRDS_AGG_ALL = 7, ZRDS_AGG_AVERAGE = 10,
  ZRDS_AGG_VARIANCE = 14, ZRDS_AGG_STDDEV = 15,
};

// The deepest a cell program may stack values on the data server, and nest
// its counts (29 to 34). A deeper program is a malformed request there; the
// converter fails such a cell alone instead of sending it.
enum : DWORD { ZRDS_CELL_MAX_DEPTH = 4096 };

// Cell status of ZRDS_RESULT, shared with the converter's cell values.
enum : BYTE {
  ZRDS_CELL_VALUE = 1, ZRDS_CELL_NOT_AVAILABLE = 2, ZRDS_CELL_DIVIDE_BY_ZERO = 3,
  ZRDS_CELL_OVERFLOW = 4, ZRDS_CELL_NOT_AUTHORIZED = 5, ZRDS_CELL_WRONG_DOMAIN = 6,
  ZRDS_CELL_MISSING = 7, ZRDS_CELL_ERROR = 8,
};

// Flags of ZRDS_RESULT: the cell has a cell format of its own, which the
// cell-format call names.
enum : BYTE { ZRDS_RESULT_OWN_FORMAT = 0x04 };

// Value types of ZRDS_RESULT.
enum : WORD { ZRDS_VALUE_NONE = 0, ZRDS_VALUE_INT32 = 1, ZRDS_VALUE_DOUBLE = 3 };

#pragma pack(push, 1)

struct ZRDS_DIMENSION {
  DWORD id;
  DWORD status;
  DWORD rootCategoryId;
  DWORD categoryCount;  // the converter copies it and does not read it
};

struct ZRDS_CATEGORY {
  DWORD id;           // the converter reads 0, -1 and -2 as "name not found"
  DWORD levelId;      // 0 for the root category of a dimension or hierarchy
  DWORD dimensionId;
  DWORD status;
  // The client reads this word as the id of a linked category (0 = none);
  // the drivers keep it reserved and always write 0. Both names are the same
  // four bytes.
  union {
    DWORD linkedCategoryId;
    DWORD reserved;
  };
  WORD childCount;       // children with the rollup flag 1
  WORD stepchildCount;   // children with the rollup flag 0
  WORD parentCount;      // parents with the rollup flag 1
  WORD stepparentCount;  // parents with the rollup flag 0
};

struct ZRDS_LEVEL {
  DWORD id;
  DWORD dimensionId;
  DWORD status;
};

struct ZRDS_MEASURE {
  DWORD id;
  DWORD status;
  WORD reserved1;     // the Express driver writes the decimal places here
  SHORT decimals;
  WORD aggregation;   // the converter tests it for non-zero
  WORD reserved2;
  DWORD reserved3;
};

struct ZRDS_CURRENCY {
  char code[4];       // NUL-terminated within the four bytes
  DWORD id;
  DWORD reserved;
  // Bit 0: the record carries its own texts (the symbol from the data server,
  // the country below). Read by the converter as a 32-bit word at offset 12,
  // which sees the same bit 0.
  WORD flags;
  WORD value;         // used when bit 0 of flags is set
  char country[256];  // NUL-terminated
};

struct ZRDS_RESULT {
  BYTE status;
  // The drivers leave byte 1 reserved (0); the data server sets flags in it.
  union {
    BYTE flags;
    BYTE reserved;
  };
  WORD valueType;
  WORD scale;         // decimal places of an integer value
  union {
    INT32 intValue;
    double doubleValue;
    BYTE bytes[8];
  } value;
};

struct ZRDS_VERSION {
  DWORD major;
  DWORD minor;
  DWORD build;
  DWORD revision;
};

struct ZRDS_DATABASE_HEADER {
  DWORD marker;        // always 1
  WORD markerSize;     // always 32
  DWORD flags;         // the client reads bit 1 as "save as allowed"
  BYTE reserved1[6];
  WORD dimensionCount;
  WORD levelCount;
  WORD measureCount;
  WORD reserved2;
  DWORD categoryCount;
  DWORD currentPeriodId;  // the cube's current-period category; 0 when it names none
  BYTE reserved3[8];
  DWORD measuresDimensionId;
};

// The cube information of an open connection: what a driver's GetInfo fills,
// and the 640-byte open record that the client hands to the converter.
struct ZRDS_INFO {
  char databaseName[260];
  // The drivers write the server user here (zrdsbw32 leaves it empty); the
  // client writes the cube's title, which the converter reads from here as a
  // NUL-ended text. Both names are the same 32 bytes.
  union {
    char userName[32];
    char cubeTitle[32];
  };
  char reserved[256];
  char serverName[32];
  char serverType[16];
  ZRDS_DATABASE_HEADER header;
};

// The client's status record of an open cube.
struct ZRDS_CUBE_STATUS {
  DWORD size;          // 40
  DWORD flags;
  DWORD fileTime;      // the cube file's time, seconds since 1970
  BYTE reserved1[24];
  WORD status;         // cube status word (ZRDS_CUBE_*)
  WORD reserved2;
};

#pragma pack(pop)

// Cube status words of ZRDS_CUBE_STATUS. The converter accepts 0 to 4, 7
// and 8; 5 is a cube marked invalid, anything else a cube marked failed.
enum : WORD {
  ZRDS_CUBE_READY = 0,
  ZRDS_CUBE_INVALID = 5,
  ZRDS_CUBE_FAILED = 6,
};

#define ZRDS_CHECK_FIELD(rec, field, off) \
  static_assert(offsetof(rec, field) == (off), #rec "." #field " offset")

static_assert(sizeof(ZRDS_DIMENSION) == 16);
ZRDS_CHECK_FIELD(ZRDS_DIMENSION, status, 4);
ZRDS_CHECK_FIELD(ZRDS_DIMENSION, rootCategoryId, 8);
ZRDS_CHECK_FIELD(ZRDS_DIMENSION, categoryCount, 12);

static_assert(sizeof(ZRDS_CATEGORY) == 28);
ZRDS_CHECK_FIELD(ZRDS_CATEGORY, levelId, 4);
ZRDS_CHECK_FIELD(ZRDS_CATEGORY, dimensionId, 8);
ZRDS_CHECK_FIELD(ZRDS_CATEGORY, status, 12);
ZRDS_CHECK_FIELD(ZRDS_CATEGORY, linkedCategoryId, 16);
ZRDS_CHECK_FIELD(ZRDS_CATEGORY, reserved, 16);
ZRDS_CHECK_FIELD(ZRDS_CATEGORY, childCount, 20);
ZRDS_CHECK_FIELD(ZRDS_CATEGORY, stepchildCount, 22);
ZRDS_CHECK_FIELD(ZRDS_CATEGORY, parentCount, 24);
ZRDS_CHECK_FIELD(ZRDS_CATEGORY, stepparentCount, 26);

static_assert(sizeof(ZRDS_LEVEL) == 12);
ZRDS_CHECK_FIELD(ZRDS_LEVEL, dimensionId, 4);
ZRDS_CHECK_FIELD(ZRDS_LEVEL, status, 8);

static_assert(sizeof(ZRDS_MEASURE) == 20);
ZRDS_CHECK_FIELD(ZRDS_MEASURE, status, 4);
ZRDS_CHECK_FIELD(ZRDS_MEASURE, reserved1, 8);
ZRDS_CHECK_FIELD(ZRDS_MEASURE, decimals, 10);
ZRDS_CHECK_FIELD(ZRDS_MEASURE, aggregation, 12);
ZRDS_CHECK_FIELD(ZRDS_MEASURE, reserved2, 14);
ZRDS_CHECK_FIELD(ZRDS_MEASURE, reserved3, 16);

static_assert(sizeof(ZRDS_CURRENCY) == 272);
ZRDS_CHECK_FIELD(ZRDS_CURRENCY, id, 4);
ZRDS_CHECK_FIELD(ZRDS_CURRENCY, reserved, 8);
ZRDS_CHECK_FIELD(ZRDS_CURRENCY, flags, 12);
ZRDS_CHECK_FIELD(ZRDS_CURRENCY, value, 14);
ZRDS_CHECK_FIELD(ZRDS_CURRENCY, country, 16);

static_assert(sizeof(ZRDS_RESULT) == 14);
ZRDS_CHECK_FIELD(ZRDS_RESULT, reserved, 1);
ZRDS_CHECK_FIELD(ZRDS_RESULT, valueType, 2);
ZRDS_CHECK_FIELD(ZRDS_RESULT, scale, 4);
ZRDS_CHECK_FIELD(ZRDS_RESULT, value, 6);

static_assert(sizeof(ZRDS_VERSION) == 16);
ZRDS_CHECK_FIELD(ZRDS_VERSION, minor, 4);
ZRDS_CHECK_FIELD(ZRDS_VERSION, build, 8);
ZRDS_CHECK_FIELD(ZRDS_VERSION, revision, 12);

static_assert(sizeof(ZRDS_DATABASE_HEADER) == 44);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, markerSize, 4);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, flags, 6);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, reserved1, 10);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, dimensionCount, 16);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, levelCount, 18);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, measureCount, 20);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, reserved2, 22);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, categoryCount, 24);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, currentPeriodId, 28);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, reserved3, 32);
ZRDS_CHECK_FIELD(ZRDS_DATABASE_HEADER, measuresDimensionId, 40);

static_assert(sizeof(ZRDS_INFO) == 640);
ZRDS_CHECK_FIELD(ZRDS_INFO, userName, 260);
ZRDS_CHECK_FIELD(ZRDS_INFO, cubeTitle, 260);
ZRDS_CHECK_FIELD(ZRDS_INFO, reserved, 292);
ZRDS_CHECK_FIELD(ZRDS_INFO, serverName, 548);
ZRDS_CHECK_FIELD(ZRDS_INFO, serverType, 580);
ZRDS_CHECK_FIELD(ZRDS_INFO, header, 596);
// The offsets at which the converter reads the open record.
static_assert(offsetof(ZRDS_INFO, header) + offsetof(ZRDS_DATABASE_HEADER, flags) == 602);
static_assert(offsetof(ZRDS_INFO, header) + offsetof(ZRDS_DATABASE_HEADER, dimensionCount) == 612);
static_assert(offsetof(ZRDS_INFO, header) + offsetof(ZRDS_DATABASE_HEADER, levelCount) == 614);
static_assert(offsetof(ZRDS_INFO, header) + offsetof(ZRDS_DATABASE_HEADER, measureCount) == 616);
static_assert(offsetof(ZRDS_INFO, header) + offsetof(ZRDS_DATABASE_HEADER, measuresDimensionId) == 636);

static_assert(sizeof(ZRDS_CUBE_STATUS) == 40);
ZRDS_CHECK_FIELD(ZRDS_CUBE_STATUS, flags, 4);
ZRDS_CHECK_FIELD(ZRDS_CUBE_STATUS, fileTime, 8);
ZRDS_CHECK_FIELD(ZRDS_CUBE_STATUS, reserved1, 12);
ZRDS_CHECK_FIELD(ZRDS_CUBE_STATUS, status, 36);
ZRDS_CHECK_FIELD(ZRDS_CUBE_STATUS, reserved2, 38);

#undef ZRDS_CHECK_FIELD
