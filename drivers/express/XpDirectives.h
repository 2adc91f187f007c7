// Database directives: which Express objects to hide (EXCLUDE), which
// dimensions form one reporting dimension (DIMENSION), the main drill path
// (DRILLPATH) and how measures look and roll up (MEASURE). They come from the
// file the Directives setting names or, without lines there, from the
// database's text variable HALVORN.VORQUAY.
#pragma once

#include "XpCache.h"
#include "XpRegex.h"

namespace xp {

enum : WORD {
  kRtGetKeyword = 156,
  kRtGetPatternTok = 157,
  kRtParseDirective = 166,
  kRtFreeModelDirectives = 167,
  kRtFreeDirectives = 168,
  kRtLoadDbDirectives = 169,
  kRtLoadFileDirectives = 170,
  kRtLoadDirectives = 171,
  kRtMatchObjName = 172,
};

// Token classes of zrdsxpGetKeyword.
enum : WORD {
  kTokNumber = 256,
  kTokString = 257,
  kTokWord = 258,
  kTokComment = 259,
  kTokEmpty = 260,
  kTokExclude = 265,
  kTokDimension,
  kTokLabel,
  kTokType,
  kTokDrillPath,
  kTokMeasure,
  kTokDecimals,
  kTokFormat,
  kTokTotal,
  kTokLargest,
  kTokSmallest,
  kTokAverage,
  kTokEquate,
  kTokWith,
  kTokRollup,
  kTokOver,
  kTokUsing,
  kTokAllocate,
  kTokAcross,
  kTokCount,
  kTokAny,
  kTokAll,
  kTokVariance,
  kTokStddev,
};

struct ExcludeDirEntry {
  char *pattern;  // joined, anchored, upper case
  XpRegProgram *program;
};

struct DimDirEntry {
  WORD line;
  char *name;   // upper case
  char *label;  // or null
  BYTE type;    // 0, or 2 time
  char *xpDims; // tab-separated, upper case
};

struct DrillDirEntry {
  WORD line;
  char *name;
  char *path;  // tab-separated relation and dimension names, upper case
};

enum : WORD { kMeasDecimalsGiven = 1, kMeasFormatGiven = 2, kMeasRollupGiven = 4 };

struct MeasureDirEntry {
  WORD line;
  char *name;
  char *label;
  WORD decimals;
  char *format;
  WORD rollup;
  WORD flags;
};

// The directive lists a database entry holds while its model loads (the
// MEASURE list until the entry is freed).
struct XpDirectiveLists {
  XpTable exclude;
  XpTable dimension;
  XpTable drillPath;
  XpTable measure;
};

WORD zrdsxpGetKeyword(const char *word);
// Terminates the first pattern of the text in place; the text after its
// single separating blank, or null when the pattern ran to the end.
char *zrdsxpGetPatternTok(char *text);

WORD zrdsxpParseDirective(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text);
WORD zrdsxpParseExclude(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text);
WORD zrdsxpParseDimDir(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text);
WORD zrdsxpParseDrillPath(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text);
WORD zrdsxpParseMeasure(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text);

// Reads the file of the Directives setting (none: no line). A file that
// cannot be opened fails with 914 and a detail line naming it.
WORD zrdsxpLoadFileDirectives(XpDriver *driver, XpDirectiveLists *lists, const char *path, WORD *lineCount);
// Reads the database's HALVORN.VORQUAY text over the current connection.
WORD zrdsxpLoadDbDirectives(XpDriver *driver, XpDirectiveLists *lists, const char *database);
// The file first, else the database variable; any line in error fails the
// whole load with 914 once every line was read.
WORD zrdsxpLoadDirectives(XpDriver *driver, XpDirectiveLists *lists, const char *path, const char *database);

// Sets *excluded when the name matches an EXCLUDE row (first match wins).
WORD zrdsxpMatchObjName(XpDriver *driver, XpDirectiveLists *lists, const char *name, BOOL *excluded);

// Drops the EXCLUDE, DIMENSION and DRILLPATH lists; FreeDirectives drops
// every list.
void zrdsxpFreeModelDirectives(XpDirectiveLists *lists);
void zrdsxpFreeDirectives(XpDirectiveLists *lists);

}  // namespace xp
