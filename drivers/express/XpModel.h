// The server, database and metadata bookkeeping of the driver block: the
// server entries with their circuits, the attached databases with the
// report model read from each Express catalog, and the categories made from
// that model.
#pragma once

#include <cstdint>

#include "XpCache.h"
#include "XpDirectives.h"
#include "XpDriver.h"

namespace xp {

// ---- Servers -----------------------------------------------------------

struct ServerEntry {
  BOOL local;
  DWORD starter;    // client id that started it, 0 none
  LONG instance;    // local server: WinExec result or instance of its window
  HWND window;
  char *name;       // the binding text the entry was made for
  char *binding;    // remote: the binding SnOpen takes
  XpCircuit *firstCircuit;
  XpCircuit *lastCircuit;
  SHORT circuitCount;
  SHORT connectionCount;
};

// ---- The model graph ---------------------------------------------------

enum : WORD { kNodeRoot = 1, kNodeZrDim = 2, kNodeXpDim = 3 };
enum : WORD { kDimText = 1, kDimId = 2, kDimInteger = 3, kDimTime = 4, kDimConjoint = 5 };
enum : BYTE { kPeriodYear = 1, kPeriodQuarter = 2, kPeriodMonth = 4, kPeriodWeek = 8, kPeriodDay = 16 };
enum : DWORD {
  kNodeMeasurable = 1u << 0,
  kNodeReflexive = 1u << 1,
  kZrTypeShift = 2,
  kZrTypeMask = 3u << 2,
  kMetaShift = 4,
  kMetaMask = 7u << 4,
};
enum : WORD { kZrOrdinary = 0, kZrMeasure = 1, kZrTime = 2 };

enum : DWORD {
  kEdgeFromRoot = 0,
  kEdgeZrToXp = 1,
  kEdgeRelation = 2,
  kEdgeVariable = 3,
  kEdgeKindMask = 7,
  kEdgeReverse = 1u << 3,
  kEdgeReflexive = 1u << 4,
};

struct XpEdge {
  WORD adjacent;
  char *name;
  WORD noRollup;
  XpEdge *next;
  XpEdge *twin;
  DWORD flags;
};

struct XpDimNodeEntry {
  WORD type;
  char *name;
  XpEdge *firstEdge;
  XpEdge *lastEdge;
  WORD parentEdges;
  WORD childEdges;
  WORD dataType;
  WORD width;
  char *label;
  char *longDescription;
  DWORD valueCount;
  WORD variableCount;
  WORD numericVariableCount;
  WORD zrDimNode;
  BYTE timePeriod;
  char *idcode;
  DWORD flags;
};

enum : WORD {
  kVarText = 1, kVarId = 2, kVarInteger = 3, kVarShortInteger = 6, kVarDecimal = 7, kVarShort = 8,
  kVarBoolean = 9, kVarDate = 10,
};

struct XpVarNodeEntry {
  char *name;
  XpEdge *firstEdge;
  XpEdge *lastEdge;
  WORD dimensionCount;
  WORD dataType;
  WORD width;
  char *label;
  char *longDescription;
  DWORD measureRow;
  WORD measureZrDim;
  DWORD measurable;
  BYTE *dimensionSet;  // one bit per node of the node table
  WORD decimals;
  char *format;
  WORD rollup;
};

enum : WORD { kObjDimension = 1, kObjRelation = 2, kObjVariable = 3 };

// A record of the object-name cache. The value is a node or variable index
// or the relation's forward edge, so it is as wide as a pointer.
struct XpObjNameEntry {
  WORD kind;
  uintptr_t value;
};

struct DimensionEntry {
  ZRDS_DIMENSION dimension;
  WORD node;  // ordinary dimensions only
};

struct DatabaseEntry {
  ZRDS_DATABASE_HEADER header;
  char *name;
  WORD serverIndex;
  BOOL loaded;
  DWORD lastDimensionId;
  DWORD lastMeasureId;
  DWORD lastCategoryId;
  XpDirectiveLists directives;
  XpTable dimNodes;  // XpDimNodeEntry
  XpTable varNodes;  // XpVarNodeEntry, row 0 unused
  WORD timeZrDim;
  WORD measureZrDim;
  XpTable dimensions;  // DimensionEntry
  XpTable measures;    // ZRDS_MEASURE
  XpCache *objectNames;
  XpCache *categoryRecords;
  XpCache *categoryIds;
  SHORT connectionCount;
};

// ---- Categories ----------------------------------------------------------

enum : WORD { kCatRoot = 2, kCatValue = 3, kCatMeasure = 4 };
enum : DWORD {
  kCatChildrenKnown = 1u << 0,
  kCatStepChildrenKnown = 1u << 1,
  kCatParentsKnown = 1u << 2,
  kCatStepParentsKnown = 1u << 3,
  kCatCountsKnown = 0xF,
  kCatPseudo = 1u << 4,
  kCatTopValue = 1u << 5,
};
enum : DWORD { kCreatePseudo = 1, kCreateTopValue = 2 };
enum : DWORD {
  kStatusTime = 1u << 0,
  kStatusMeasure = 1u << 1,
  kStatusName = 1u << 16,
  kStatusLabel = 1u << 18,
  kStatusDescription = 1u << 20,
  kStatusFormat = 1u << 21,
};

struct CategoryRec {
  ZRDS_CATEGORY category;
  WORD kind;
  WORD node;
  char *code;
  char *label;
  char *description;
  char *format;
  DWORD *children;
  DWORD *stepChildren;
  DWORD *parents;
  DWORD *stepParents;
  DWORD flags;
};

// ---- Access --------------------------------------------------------------

ServerEntry *XpServer(XpDriver *driver, WORD index);
DatabaseEntry *XpDatabase(XpDriver *driver, WORD index);
// The database of the current connection, or null.
DatabaseEntry *XpCurrentDatabase(XpDriver *driver);
XpDimNodeEntry *XpNode(DatabaseEntry *db, WORD index);
XpVarNodeEntry *XpVar(DatabaseEntry *db, WORD index);

// ---- Loading -------------------------------------------------------------

WORD zrdsxpLoadMetadata(XpDriver *driver);
WORD zrdsxpUnloadMetadata(XpDriver *driver);
WORD zrdsxpLoadDimensions(XpDriver *driver);
WORD zrdsxpLoadRelations(XpDriver *driver);
WORD zrdsxpLoadVariables(XpDriver *driver);
WORD zrdsxpLoadMeasures(XpDriver *driver, DimensionEntry *measureRow);
WORD zrdsxpApplyDimensionDirectives(XpDriver *driver);
WORD zrdsxpApplyMeasureDirectives(XpDriver *driver);

WORD zrdsxpNewXpDimNodeEntry(XpDriver *driver, SHORT rowsWanted, const char *name, WORD type, WORD *node);
WORD zrdsxpInsertRelEdge(XpDriver *driver, WORD parent, WORD child, const char *name, WORD noRollup);
WORD zrdsxpInsertVarEdge(XpDriver *driver, WORD variable, WORD node);
WORD zrdsxpNewZRDIM(XpDriver *driver, const char *name, const char *label, WORD type, WORD xpDim,
                    WORD noRollup, WORD *node);
WORD zrdsxpMakeMeasDimMap(XpDriver *driver, WORD variable, WORD node);
WORD zrdsxpPropagateIsMeasurableFlag(XpDriver *driver, WORD node, WORD direction);
WORD zrdsxpUpdateZRdimNodeIdx(XpDriver *driver, WORD node, WORD zrDim, WORD direction);
WORD zrdsxpHasReflexiveAncestor(XpDriver *driver, WORD node);
DWORD zrdsxpCalcDimCategoryCount(XpDriver *driver, WORD node);
void zrdsxpFreeXpDimNodeEntry(void *row);
void zrdsxpFreeXpVarNodeEntry(void *row);

WORD zrdsxpSetDrillPaths(XpDriver *driver);
WORD zrdsxpFindDrillPathDirective(XpDriver *driver, const char *name, DrillDirEntry **directive);
WORD zrdsxpSetDrillPath(XpDriver *driver, const DrillDirEntry *directive);
WORD zrdsxpSetDefaultDrillPath(XpDriver *driver, WORD node);
WORD zrdsxpMarkDrillPath(XpDriver *driver, WORD node, WORD count, XpEdge *const *edges);

WORD zrdsxpInsertObjName(XpDriver *driver, const char *name, WORD kind, WORD index, XpEdge *edge);
WORD zrdsxpFindXpDimByName(XpDriver *driver, const char *name, WORD *node);
WORD zrdsxpFindXpVarByName(XpDriver *driver, const char *name, WORD *variable);
WORD zrdsxpFindXpRelByName(XpDriver *driver, const char *name, XpEdge **edge);
WORD zrdsxpFindZRDimByName(XpDriver *driver, const char *name, WORD *node);

WORD zrdsxpDumpXpDimNodeTable(XpDriver *driver);
WORD zrdsxpDumpXpVarNodeTable(XpDriver *driver);
WORD zrdsxpDumpXpDimEdges(XpDriver *driver);

// ---- Categories ----------------------------------------------------------

WORD zrdsxpNewCategory(XpDriver *driver, DWORD dimensionId, WORD kind, WORD index, DWORD creation,
                       const char *value, DWORD *id);
WORD zrdsxpParseCategoryCode(XpDriver *driver, WORD routine, const char *code, char **prefix, char **dimension,
                             char **value);
WORD zrdsxpXpName2Label(XpDriver *driver, const char *name, char **label);
WORD zrdsxpGetDimensionRec(XpDriver *driver, DWORD id, DimensionEntry **row);
WORD zrdsxpGetXpCategory(XpDriver *driver, DWORD id, CategoryRec **record);
void zrdsxpFreeCategoryRec(void *record);
// Looks a code up in the category id cache: 0 found, 2 not.
WORD XpFindCategoryId(DatabaseEntry *db, const char *code, DWORD *id);

// Frees the model, caches and directives of a database entry and leaves it
// as new, keeping its name and server index.
WORD zrdsxpFreeDbEntry(XpDriver *driver, WORD index);

}  // namespace xp
