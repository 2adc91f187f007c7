// zrds32: the data-server client library. Every call returns a 16-bit
// status, 0 for success; after a failure zrdsGetError gives the error code
// (ZRDS_E_...) and zrdsExplain its text. The status of a failed call is its
// error code. The first argument is the client handle (start, options, open)
// or the cube handle that zrdsOpenEx2 returned.
//
// Id lists come back in a caller buffer with a capacity (entries) and a count
// out-argument: the count is the size of the full answer, min(count,
// capacity) ids are written, and a null buffer or a capacity of 0 asks for
// the count only.
#pragma once

#include <cstdint>

#include "zrds/ZrdsRecords.h"
#include "kst32.h"
#include "wintypes.h"

#if defined(ZRDS32_BUILD)
#define ZRDS_API __attribute__((visibility("default")))
#else
#define ZRDS_API
#endif

// Error codes (zrdsGetError). The numbers are the data server's own; the
// converter gives several of them a meaning (logon needed, connection lost).
enum : WORD {
  ZRDS_E_NONE = 0,
  ZRDS_E_NO_MEMORY = 12,
  ZRDS_E_NOT_STARTED = 20,      // no client started, or an unknown client handle
  ZRDS_E_NAME_NOT_FOUND = 41,   // no object of the cube has that name
  ZRDS_E_UNKNOWN_ID = 43,       // the id names no object of the cube
  ZRDS_E_ARGUMENT = 44,         // a null record, an unknown kind, a bad count
  ZRDS_E_NO_TEXT = 45,          // the object has no text of that kind
  ZRDS_E_NOT_IN_PATH = 46,      // the path category is no ancestor of the category
  ZRDS_E_UNKNOWN_OBJECT = 47,   // zrdsDestroyAllocatedObject of something not ours
  ZRDS_E_NOT_SUPPORTED = 60,    // the request is not supported by this data server
  ZRDS_E_BAD_REQUEST = 61,      // the open request stream is not well formed
  ZRDS_E_BAD_BLOCK = 62,        // a parameter block is not well formed
  ZRDS_E_BAD_CELL_REQUEST = 63, // a cell request (zrdsXQuery) is not well formed
  ZRDS_E_BAD_HANDLE = 91,       // the cube handle names no open cube
  ZRDS_E_CONNECTION_LOST = 101, // the connection to the cube was lost
  ZRDS_E_USER_REQUIRED = 145,   // the cube needs a user name and password
  ZRDS_E_LOGON_FAILED = 146,    // the user name or password is not valid
  ZRDS_E_CUBE_NOT_FOUND = 251,  // no cube of that name or path
  ZRDS_E_PATH_REFUSED = 252,    // the path lies outside the cube search path
  ZRDS_E_CUBE_UNREADABLE = 2003 // the cube file cannot be read
};

// The kinds of zrdsDestroyAllocatedObject.
enum : WORD {
  ZRDS_OBJECT_QUERY_RESULT = 2,
  ZRDS_OBJECT_OPEN_RESULT = 3,
  ZRDS_OBJECT_FILTER_RESULT = 4,
};

// zrdsSetCategoryClass: categories with the calculated status bit are
// delivered (lists, counts) only while the class mask has this bit.
enum : DWORD { ZRDS_CLASS_CALCULATED = 0x0100, ZRDS_CLASS_ALL = 0xFFFF };

// zrdsGetVersionInfo answers major 27 (the client interface level).
enum : DWORD { ZRDS_CLIENT_LEVEL = 27 };

// The result record of zrdsGetOpenInfo: what the open returns beside the
// open record. It holds pointers, so it takes its natural layout. The arrays
// belong to the client; zrdsDestroyAllocatedObject(cube,
// ZRDS_OBJECT_OPEN_RESULT, record) releases them, and so does zrdsClose.
struct ZRDS_OPEN_RESULT {
  ZRDS_DIMENSION *dimensions;     // dimension count records, in cube order
  ZRDS_CATEGORY *rootCategories;  // one per dimension, in the same order
  ZRDS_LEVEL *levels;             // level count records
  ZRDS_MEASURE *measures;         // measure count records
  void *reserved;
  BYTE *optionBlock;              // parameter block type 2, version 1, or null
  WORD currencyCount;
  ZRDS_CURRENCY *currencies;      // currencyCount records, 272 bytes apart
  ZRDS_CUBE_STATUS *status;
};

// The result block of zrdsQueryEx (request codes: zrdsquery.h). It holds
// pointers, so it takes its natural layout. `arrays` lists, in this order,
// only those the request code asks for: the records (ZRDS_CATEGORY), the
// second ids, then the has-children rollup / non-rollup and has-parents
// rollup / non-rollup bytes. `texts` holds one record per asked kind and
// member (length 0 when the member has no such text), ended by a record of
// id 0; it is null when no text was asked for. The block belongs to the
// client: zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, block)
// releases it, and so does zrdsClose.
struct ZRDS_TEXT_VAL {
  DWORD id;
  WORD kind;
  WORD length;
  const char *text;  // `length` characters, not NUL-ended
};

struct ZRDS_QUERY_RESULT {
  DWORD count;
  DWORD reserved1;
  DWORD *ids;
  void **arrays;
  DWORD reserved2;
  ZRDS_TEXT_VAL *texts;
};

// The suppression filter (zrdsFilterQuery). One request per axis; the
// meanings of the streams, parameter tags and condition bits are the
// server's (engine/Queries.h). Members are named by their entry's id, valid
// for this one call: the entry's index + 1.
// Codes of the filter's condition stream, read in postfix order.
enum : BYTE {
  ZRDS_FILTER_END = 1,
  ZRDS_FILTER_GREATER = 12,
  ZRDS_FILTER_GREATER_EQUAL = 13,
  ZRDS_FILTER_EQUAL = 14,
  ZRDS_FILTER_LESS_EQUAL = 16,
  ZRDS_FILTER_LESS = 17,
  ZRDS_FILTER_AND = 18,
  ZRDS_FILTER_CONSTANT = 22,
  ZRDS_FILTER_SET_BIT = 39,
  ZRDS_FILTER_LINE_VALUE = 132,
};

// Tags of the filter's parameter blocks (block type 1, version 2).
enum : BYTE {
  ZRDS_FILTER_TAG_VALUES = 1,
  ZRDS_FILTER_TAG_RANKED_BY = 2,
  ZRDS_FILTER_TAG_WEIGHT = 3,
  ZRDS_FILTER_TAG_LAYER_WEIGHT = 4,
  ZRDS_FILTER_TAG_THRESHOLD = 9,
  ZRDS_FILTER_TAG_THRESHOLD_ORDER = 10,
  ZRDS_FILTER_TAG_THRESHOLD_ABSOLUTE = 11,
  ZRDS_FILTER_TAG_THRESHOLD_BIT = 12,
  ZRDS_FILTER_TAG_THRESHOLD_RULE = 13,
  ZRDS_FILTER_TAG_THRESHOLD_END = 14,
};
enum : DWORD {
  ZRDS_FILTER_BLOCK_TYPE = 1,
  ZRDS_FILTER_BLOCK_VERSION = 2,
  ZRDS_FILTER_SHARE_OF_SUM = 2,        // tag 12's second item
  ZRDS_FILTER_FIRST_REACH_PERCENT = 145,  // tag 13's rule
};

struct ZRDS_FILTER_ENTRY {
  DWORD id;    // index + 1
  DWORD mask;  // the condition bits this entry takes part in
};

struct ZRDS_FILTER_REQUEST {
  DWORD entryCount;
  DWORD conditionBits;    // bit n: condition n applies to this axis
  DWORD streamLength;     // bytes of `stream`
  const ZRDS_FILTER_ENTRY *entries;  // entryCount entries
  const BYTE *stream;     // entryCount cell programs, each ended by 1
  const BYTE *parameters; // parameter block type 1, version 2, or null
};

// The answer for one entry: its result mask (only bits of the axis's
// condition bits) and, for an entry whose values were asked for (tag 1),
// one value per entry of the other axis in its order, else null.
struct ZRDS_FILTER_LINE {
  DWORD mask;
  ZRDS_RESULT *values;
};

// It holds pointers, so it takes its natural layout. The block belongs to
// the client: zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_FILTER_RESULT,
// block) releases it, and so does zrdsClose.
struct ZRDS_FILTER_RESULT {
  DWORD rowCount;
  ZRDS_FILTER_LINE *rows;     // one per row entry, in request order
  DWORD columnCount;
  ZRDS_FILTER_LINE *columns;  // one per column entry
};

extern "C" {

// Start and end of the client. zrdsInitialEx takes 0 and a start-up parameter
// block (type 6, version from 1, no settings: the 9 bytes 0 0 0 9 200 6 210
// version 201) or null, and answers the client handle (0 on failure; a block
// whose length field names anything else is refused unread). Starting again answers the same handle. zrdsFinal closes every
// cube and ends the client.
ZRDS_API WORD zrdsGetVersionInfo(ZRDS_VERSION *version);
ZRDS_API DWORD zrdsInitialEx(DWORD reserved, const BYTE *startBlock);
ZRDS_API WORD zrdsFinal(DWORD client);
ZRDS_API WORD zrdsSetOptions(DWORD client, DWORD options);

// Open and close. The request is a closed kst32 stream of kind 7, version 1:
// mark 10 and the connection string first, then the logon marks. Answers the
// cube handle, 0 on failure; *reply receives a reply stream (the caller
// destroys it) when the open failed for want of a logon, else null. The
// client keeps no copy of the request's secrets once the open returns.
ZRDS_API WORD zrdsOpenEx2(DWORD client, KSTSTREAM request, KSTSTREAM *reply);
ZRDS_API WORD zrdsClose(WORD cube);
ZRDS_API WORD zrdsGetOpenInfo(WORD cube, DWORD reserved, ZRDS_INFO *openRecord,
                              ZRDS_OPEN_RESULT *result);
ZRDS_API WORD zrdsDestroyAllocatedObject(WORD cube, WORD kind, void *object);
ZRDS_API WORD zrdsGetStatus(WORD cube, ZRDS_CUBE_STATUS *status);
// The title and the description of a cube, named as for an open, without
// opening it; both buffers hold 256 bytes. Needs a started client. A cube
// that names users answers only while the client holds it open (an open
// takes the logon); else ZRDS_E_USER_REQUIRED and neither buffer is written.
ZRDS_API WORD zrdsGetHeader(const char *cubePath, char *title, char *description);

// Errors. zrdsGetError of a handle that names no open cube answers the last
// error of the calling thread. zrdsExplain writes a NUL-ended text cut to
// capacity - 1 characters.
ZRDS_API WORD zrdsGetError(WORD cube);
ZRDS_API WORD zrdsExplain(WORD cube, char *buffer, WORD capacity);

// Records.
ZRDS_API WORD zrdsGetCategory(WORD cube, DWORD id, ZRDS_CATEGORY *record);
ZRDS_API WORD zrdsGetLevel(WORD cube, DWORD id, ZRDS_LEVEL *record);
ZRDS_API WORD zrdsGetDimension(WORD cube, DWORD id, ZRDS_DIMENSION *record);
ZRDS_API WORD zrdsGetMeasure(WORD cube, DWORD id, ZRDS_MEASURE *record);

// Relations; rollup 1 asks for the rollup relation, 0 for the others.
ZRDS_API WORD zrdsGetChildren(WORD cube, DWORD id, DWORD *ids, WORD capacity, BYTE rollup,
                              WORD *count);
ZRDS_API WORD zrdsGetParents(WORD cube, DWORD id, DWORD *ids, WORD capacity, BYTE rollup,
                             WORD *count);
// The category, then its ancestors up to and including the path category
// (pathId 0: up to the root along the rollup parents).
ZRDS_API WORD zrdsGetAncestorsInPath(WORD cube, DWORD id, DWORD pathId, WORD capacity,
                                     DWORD *ids, WORD *count);
// The levels below (above) the given level or category ids, nearest first
// for parent levels, by depth for child levels, each level once.
ZRDS_API WORD zrdsGetChildLevels(WORD cube, const DWORD *ids, WORD idCount, DWORD *levels,
                                 WORD capacity, WORD *count);
ZRDS_API WORD zrdsGetParentLevels(WORD cube, const DWORD *ids, WORD idCount, DWORD *levels,
                                  WORD capacity, WORD *count);

// Lists of all ids, in cube order.
ZRDS_API WORD zrdsGetLevelList(WORD cube, DWORD *ids, WORD capacity, WORD *count);
ZRDS_API WORD zrdsGetDimensionList(WORD cube, DWORD *ids, WORD capacity, WORD *count);
ZRDS_API WORD zrdsGetMeasureList(WORD cube, DWORD *ids, WORD capacity, WORD *count);

// Texts of any object (id 1 is the cube itself). The length counts the
// characters without the NUL; zrdsGetText writes at most `length`
// characters and a NUL, so the buffer holds length + 1 bytes.
ZRDS_API WORD zrdsGetTextLength(WORD cube, DWORD id, WORD kind, WORD *length);
ZRDS_API WORD zrdsGetText(WORD cube, DWORD id, WORD kind, char *buffer, WORD length);

// Lookups by name (text kind 0); zrdsFindCategory searches one dimension.
ZRDS_API WORD zrdsFindCategory(WORD cube, DWORD dimensionId, const char *name,
                               ZRDS_CATEGORY *record);
ZRDS_API WORD zrdsFindDimension(WORD cube, const char *name, ZRDS_DIMENSION *record);

// Currencies and category classes.
ZRDS_API WORD zrdsGetDefaultCurrency(WORD cube, DWORD *currencyId);
ZRDS_API WORD zrdsSetDisplayCurrency(WORD cube, DWORD measureId, DWORD currencyId);
ZRDS_API WORD zrdsSetCategoryClass(WORD cube, DWORD classMask);

// Queries over the cube's values and names. zrdsQueryEx answers the
// category query of the request (zrdsquery.h) as a new ZRDS_QUERY_RESULT in
// *result; a malformed request fails with ZRDS_E_BAD_REQUEST, an id naming
// no category with ZRDS_E_UNKNOWN_ID, the explanation naming the byte, and
// nothing is allocated.
ZRDS_API WORD zrdsQueryEx(WORD cube, DWORD flags, const BYTE *request, DWORD requestLength,
                          DWORD code, DWORD option, void **result);
ZRDS_API WORD zrdsXQuery(WORD cube, const DWORD *contextIds, const BYTE *request,
                         DWORD requestLength, DWORD requestCount, DWORD option,
                         ZRDS_RESULT *results, DWORD reserved1, DWORD reserved2);
// The suppression filter: tests every row and column entry against the
// conditions and answers a new ZRDS_FILTER_RESULT in *result (null on
// failure). `globals` is a parameter block (type 1, version 2) or null; the
// context is as for zrdsXQuery; `layers` is the layer's cell program of one
// tuple (layerLength 0: none). Malformed input, parameter blocks included,
// fails with ZRDS_E_BAD_REQUEST, the explanation naming the part and the
// byte, and nothing is allocated; null arguments give ZRDS_E_ARGUMENT.
ZRDS_API WORD zrdsFilterQuery(WORD cube, DWORD conditionLength, const BYTE *conditions,
                              const BYTE *globals, const DWORD *contextIds,
                              DWORD layerLength, const BYTE *layers,
                              const ZRDS_FILTER_REQUEST *rows,
                              const ZRDS_FILTER_REQUEST *columns,
                              ZRDS_FILTER_RESULT **result);
ZRDS_API WORD zrdsResolveNames(WORD cube, const BYTE *block, WORD dimensionCount,
                               ZRDS_DIMENSION *dimensions, WORD nameCount,
                               ZRDS_CATEGORY *categories);
ZRDS_API WORD zrdsGetCellFormatID(WORD cube, const DWORD *contextIds, const DWORD *categoryIds,
                                  DWORD *formatId);

}  // extern "C"
