/*
 * Keeps the driver's error record and turns it into text for the user. Failing routines store a
 * message number and a routine id with zrdsxpSetXpError; XpExplainRecord later loads the message
 * text, appends the details that belong to that number and clears the record. The explain helpers
 * append to a caller's fixed buffer and cut what does not fit. Two heap helpers, zrdsxpStrCat and
 * zrdsxpStrNCat, build texts that grow as needed and report their failures through the same
 * record. They share process-wide counters, which zrdsxpPrintStatistics writes to the log.
 */
#include "XpError.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "XpLog.h"
#include "XpStrings.h"

namespace xp {
namespace {

// Searched by XpRoutineName when an error is explained. Ids may be missing, as 206 to 220 are, and
// then read as an unspecified routine.
constexpr XpIdText kRoutines[] = {
    {18, "zrdsxpGetDLLList"},
    {19, "zrdsxpGetServerList"},
    {20, "zrdsxpGetDBMSList"},
    {21, "zrdsxpGetDBInfo"},
    {22, "zrdsxpGetInfo"},
    {23, "zrdsxpGetText"},
    {24, "zrdsxpGetTextLength"},
    {25, "zrdsxpGetDimension"},
    {26, "zrdsxpGetCategoryP"},
    {27, "zrdsxpGetCategory"},
    {28, "zrdsxpFindCategoryP"},
    {29, "zrdsxpFindCategory"},
    {30, "zrdsxpGetMeasure"},
    {31, "zrdsxpFindMeasure"},
    {32, "zrdsxpGetDimensionList"},
    {33, "zrdsxpGetMeasureList"},
    {34, "zrdsxpGetChildrenP"},
    {35, "zrdsxpGetChildren"},
    {36, "zrdsxpGetParentsP"},
    {37, "zrdsxpGetParents"},
    {38, "zrdsxpSetQueryContext"},
    {39, "zrdsxpFlushQueriesP"},
    {40, "zrdsxpFlushQueries"},
    {41, "zrdsxpSetError"},
    {42, "zrdsxpGetError"},
    {43, "zrdsxpExplain"},
    {44, "zrdsxpSetOptions"},
    {45, "zrdsxpFreeXpObjNameEntry"},
    {46, "zrdsxpInsertObjName"},
    {47, "zrdsxpInsertXpDimName"},
    {48, "zrdsxpInsertXpVarName"},
    {49, "zrdsxpInsertXpRelName"},
    {50, "zrdsxpFindZRDimByName"},
    {51, "zrdsxpFindXpDimByName"},
    {52, "zrdsxpFindXpVarByName"},
    {53, "zrdsxpFindXpRelByName"},
    {54, "zrdsxpInsertRelEdge"},
    {55, "zrdsxpInsertVarEdge"},
    {56, "zrdsxpFreeEdge"},
    {57, "zrdsxpFreeXpDimNodeEntry"},
    {58, "zrdsxpFreeDimTable"},
    {59, "zrdsxpNewXpDimNodeEntry"},
    {60, "zrdsxpFreeXpVarNodeEntry"},
    {61, "zrdsxpFreeVarTable"},
    {62, "zrdsxpFreeCategoryRec"},
    {63, "zrdsxpFreeCategoryId"},
    {64, "zrdsxpParseCategoryCode"},
    {65, "zrdsxpXpName2Label"},
    {66, "zrdsxpNewCategory"},
    {67, "zrdsxpFreeDimensionEntry"},
    {68, "zrdsxpGetDimensionRec"},
    {69, "zrdsxpCalcDimCategoryCount"},
    {70, "zrdsxpCalcCategoryCounts"},
    {71, "zrdsxpFetchChildren"},
    {72, "zrdsxpFetchStepChildren"},
    {73, "zrdsxpFetchParents"},
    {74, "zrdsxpFetchStepParents"},
    {75, "zrdsxpLoadDimensions"},
    {76, "zrdsxpLoadRelations"},
    {77, "zrdsxpMakeMeasDimMap"},
    {78, "zrdsxpLoadVariables"},
    {79, "zrdsxpFreeMeasureEntry"},
    {80, "zrdsxpLoadMeasures"},
    {81, "zrdsxpPropagateIsMeasurableFlag"},
    {82, "zrdsxpUpdateZRdimNodeIdx"},
    {83, "zrdsxpNewZRDIM"},
    {84, "zrdsxpApplyDimensionDirectives"},
    {85, "zrdsxpApplyMeasureDirectives"},
    {86, "zrdsxpFindDrillPathDirective"},
    {87, "zrdsxpMarkDrillPath"},
    {88, "zrdsxpSetDrillPath"},
    {89, "zrdsxpFindLongestPath"},
    {90, "zrdsxpSetDefaultDrillPath"},
    {91, "zrdsxpSetDrillPaths"},
    {92, "zrdsxpHasReflexiveAncestor"},
    {93, "zrdsxpDumpXpDimNodeTable"},
    {94, "zrdsxpDumpXpVarNodeTable"},
    {95, "zrdsxpDumpXpDimEdges"},
    {96, "zrdsxpUnloadMetadata"},
    {97, "zrdsxpLoadMetadata"},
    {98, "zrdsxpLoadCategories"},
    {99, "regerrorExplain"},
    {100, "zrdsxpExplainSnResult"},
    {101, "zrdsxpExplainSnOutcome"},
    {102, "zrdsxpExplainAuthError"},
    {103, "zrdsxpExplainErrorLoc"},
    {104, "zrdsxpSetXpError"},
    {105, "zrdsxpClearXpError"},
    {106, "zrdsxpPrintStatistics"},
    {107, "zrdsxpStrCat"},
    {108, "zrdsxpStrNCat"},
    {109, "zrdsxpSnFree"},
    {110, "zrdsxpGetXpCategory"},
    {111, "zrdsxpNewTable"},
    {112, "zrdsxpExpandTable"},
    {113, "zrdsxpFreeTable"},
    {114, "zrdsxpEnumTaskWndProc"},
    {115, "GetClientWindowHandle"},
    {116, "zrdsxpListFilesByExt"},
    {117, "zrdsxpLoadGlobals"},
    {118, "zrdsxpFreeGlobals"},
    {119, "zrdsxpInitial"},
    {120, "zrdsxpFreeDbEntry"},
    {121, "zrdsxpParseDbOpenName"},
    {122, "zrdsxpFreeServerEntry"},
    {123, "zrdsxpNewServerEntry"},
    {124, "zrdsxpFindServerNameEntry"},
    {125, "zrdsxpNewDatabaseEntry"},
    {126, "zrdsxpStartLocalServer"},
    {127, "zrdsxpStopLocalServer"},
    {128, "zrdsxpStartRemoteDCEServer"},
    {129, "zrdsxpDeleteConnectEntry"},
    {130, "zrdsxpOpenCircuit"},
    {131, "zrdsxpCloseCircuit"},
    {132, "zrdsxpConnectServer"},
    {133, "zrdsxpDisconnectServer"},
    {134, "zrdsxpNewConnection"},
    {135, "zrdsxpGetConnection"},
    {136, "zrdsxpFindConnection"},
    {137, "zrdsxpCloseConnection"},
    {138, "zrdsxpOpenConnection"},
    {139, "zrdsxpFindDbNameEntry"},
    {140, "zrdsxpOpenDBMS"},
    {141, "zrdsxpCloseDBMS"},
    {142, "zrdsxpTerminateClient"},
    {143, "zrdsxpFinal"},
    {144, "zrdsxpSelectConnection"},
    {145, "zrdsxpDoCommand"},
    {146, "zrdsxpDoFetch"},
    {147, "zrdsxpDoFetchLong"},
    {148, "FakeWindowProc"},
    {149, "zrdsxpCreateFakeWindow"},
    {150, "zrdsxpDestroyFakeWindow"},
    {151, "zrdsxpGetCategoryL"},
    {152, "zrdsxpFindCategoryL"},
    {153, "zrdsxpGetChildrenL"},
    {154, "zrdsxpGetParentsL"},
    {155, "zrdsxpFlushQueriesL"},
    {156, "zrdsxpGetKeyword"},
    {157, "zrdsxpGetPatternTok"},
    {158, "zrdsxpFreeExcludeDirEntry"},
    {159, "zrdsxpParseExclude"},
    {160, "zrdsxpFreeDimDirEntry"},
    {161, "zrdsxpParseDimDir"},
    {162, "zrdsxpFreeDrillDirEntry"},
    {163, "zrdsxpParseDrillPath"},
    {164, "zrdsxpFreeMeasureDirEntry"},
    {165, "zrdsxpParseMeasure"},
    {166, "zrdsxpParseDirective"},
    {167, "zrdsxpFreeModelDirectives"},
    {168, "zrdsxpFreeDirectives"},
    {169, "zrdsxpLoadDbDirectives"},
    {170, "zrdsxpLoadFileDirectives"},
    {171, "zrdsxpLoadDirectives"},
    {172, "zrdsxpMatchObjName"},
    {173, "zrdsxpPrintQueryContext"},
    {174, "zrdsxpFreeResultList"},
    {175, "zrdsxpFreeEdgeValuesList"},
    {176, "zrdsxpFreeCellResults"},
    {177, "zrdsxpFreeQueryControl"},
    {178, "zrdsxpInitQueryControl"},
    {179, "zrdsxpIsAncestor"},
    {180, "zrdsxpIsParent"},
    {181, "zrdsxpEvaluateMeasurability"},
    {182, "zrdsxpEdgeValuesListFind"},
    {183, "zrdsxpResultListAppend"},
    {184, "zrdsxpEdgeValuesListAppend"},
    {185, "zrdsxpBeginQueryControl"},
    {186, "zrdsxpEndQueryControl"},
    {187, "zrdsxpQueryContextChange"},
    {188, "zrdsxpProcessQuery"},
    {189, "zrdsxpDoLimits"},
    {190, "zrdsxpStoreResult"},
    {191, "zrdsxpRollupTypeToXpOpStr"},
    {192, "zrdsxpFlushCellQueries"},
    {193, "zrdsxpFlushEdgeTotals"},
    {194, "zrdsxpLoadLibrary"},
    {195, "zrdsxpLoadSnapiDLL"},
    {196, "zrdsxpFreeSnapiDLL"},
    {197, "zrdsxpVQuery"},
    {198, "zrdsxpFetchCellData"},
    {199, "zrdsxpPrintVQueryContext"},
    {200, "zrdsxpVQueryInitControl"},
    {201, "zrdsxpGenerateLimits"},
    {202, "zrdsxpEvalResultPtr"},
    {203, "zrdsxpReMapResultPtr"},
    {204, "zrdsxpGetStepParents"},
    {205, "zrdsxpIsCommonAncestor"},
    {221, "zrdsxpOpen"},
    {222, "zrdsxpClose"},
    {229, "zrdsxpQuery"},
};

// A new row must go in at its place by id; one out of order stops the build here.
static_assert(XpSortedById(std::begin(kRoutines), std::end(kRoutines)));

// Counters of the text helpers, for the whole process (16-bit, wrapping).
struct TextStatistics {
  // Counts zrdsxpStrCat and zrdsxpStrNCat together, including calls that fail or add nothing.
  WORD calls;
  WORD allocations;
  // zrdsxpStrCat counts here when the block moved, zrdsxpStrNCat each time it replaces an existing
  // text.
  WORD reallocations;
};
TextStatistics gStats;

// Takes the pointer by reference and nulls it, so clearing a record twice does not free a text
// twice.
void FreeText(char *&text) {
  std::free(text);
  text = nullptr;
}

// Appends within the room the buffer has left.
void Append(char *buffer, WORD length, const char *text) {
  // The buffer must already hold a terminated text, since strlen finds its end. With length 10 and
  // "Error" in the buffer, used is 5 and room is 4, so " : DEFINE" adds " : D" and the terminator
  // takes the last byte.
  if (buffer == nullptr || length == 0 || text == nullptr) return;
  size_t used = std::strlen(buffer);
  if (used + 1 >= length) return;
  size_t room = length - used - 1;
  size_t n = std::min(room, std::strlen(text));
  std::memcpy(buffer + used, text, n);
  buffer[used + n] = '\0';
}

// An id without a text gets the unknown-code text, so the message does not simply end there.
void AppendString(UINT id, char *buffer, WORD length) {
  const char *text = XpStringText(id);
  Append(buffer, length, text != nullptr ? text : XpStringText(kMsgUnknownCode));
}

constexpr char kIndent[] = "\n    ";

// The SNAPI details: the result or outcome text, then the server output and
// the failing command, each on a line of its own.
void AppendSnapiDetails(const XpErrorRecord &e, bool outcome, char *buffer, WORD length) {
  if (outcome) zrdsxpExplainSnOutcome(e.snOutcome, buffer, length);
  else zrdsxpExplainSnResult(e.snResult, buffer, length);
  // An outcome of 0 leaves the server output out, while a failure told by its result shows the
  // output whatever the result is.
  if (e.output != nullptr && (!outcome || e.snOutcome != 0)) {
    Append(buffer, length, kIndent);
    Append(buffer, length, e.output);
  }
  if (e.command != nullptr) {
    Append(buffer, length, kIndent);
    Append(buffer, length, e.command);
  }
}

void AppendCommandHead(const char *command, char *buffer, WORD length) {
  if (command == nullptr) return;
  std::string head(command);
  // A command of up to 16 characters stays whole and a longer one is cut to 15; the dots follow in
  // both cases.
  if (head.size() > 16) head.resize(15);
  Append(buffer, length, " : ");
  Append(buffer, length, head.c_str());
  Append(buffer, length, "...");
}

void AppendDetails(const XpErrorRecord &e, char *buffer, WORD length) {
  // The message number decides which fields of the record are shown, such as the detail for 913 or
  // the command for 907. A null text adds nothing, and a number without a case shows its message
  // text alone.
  switch (e.message) {
    case 903: case 908: case 909:
      Append(buffer, length, e.command);
      break;
    case 904: case 906: case 910:
      AppendSnapiDetails(e, false, buffer, length);
      break;
    case 905: case 927:
      AppendSnapiDetails(e, true, buffer, length);
      break;
    case 907:
      AppendCommandHead(e.command, buffer, length);
      break;
    case 911: case 912: case 928:
      Append(buffer, length, " ");
      zrdsxpExplainErrorLoc(e.routine, buffer, length);
      break;
    case 913: case 914: case 915: case 930: case 932: case 933:
      Append(buffer, length, e.detail);
      break;
    case 920:
      // Without a detail, the routine field is read as a pattern error code and not as a routine
      // id, so code that records 920 in that form has to store the pattern code there.
      if (e.detail != nullptr) Append(buffer, length, e.detail);
      else regerrorExplain(e.routine, buffer, length);
      break;
    default:
      break;
  }
}

// Makes *text hold `size` bytes; counts what the text helpers allocate.
char *Resize(char *text, size_t size, bool *moved) {
  // A null text makes realloc allocate a new block. On failure the old block stays as it was and
  // still belongs to the caller, which keeps its old pointer.
  char *grown = static_cast<char *>(std::realloc(text, size));
  if (grown == nullptr) return nullptr;
  *moved = text != nullptr && grown != text;
  // A block that grew in place counts as neither an allocation nor a reallocation.
  if (text == nullptr) ++gStats.allocations;
  else if (*moved) ++gStats.reallocations;
  return grown;
}

}  // namespace

const char *XpRoutineName(WORD routine) {
  const char *name = XpFindIdText(std::begin(kRoutines), std::end(kRoutines), routine);
  return name != nullptr ? name : "an unspecified routine";
}

// Leaves the SNAPI codes and the owned texts alone, so a caller can relabel an error, as
// zrdsxpSetQueryContext does, and keep its details. A null driver is ignored, which lets the text
// helpers run without one.
void zrdsxpSetXpError(XpDriver *driver, WORD message, WORD routine) {
  if (driver == nullptr) return;
  driver->error.message = message;
  driver->error.routine = routine;
}

// Resets the codes and frees the three owned texts. It has to run before the block itself is
// freed, as zrdsxpFinal does.
void zrdsxpClearXpError(XpDriver *driver) {
  if (driver == nullptr) return;
  XpErrorRecord &e = driver->error;
  e.routine = kRtClear;
  e.message = 0;
  e.snResult = 0;
  e.snOutcome = 0;
  FreeText(e.detail);
  FreeText(e.command);
  FreeText(e.output);
}

void zrdsxpExplainSnResult(DWORD result, char *buffer, WORD length) {
  // Results 0 to 8 have texts numbered upward from the base, so result 3 is base + 3. Larger
  // values share the unknown text.
  AppendString(result <= 8 ? kStrSnResultBase + result : kStrSnResultUnknown, buffer, length);
}

void zrdsxpExplainSnOutcome(DWORD outcome, char *buffer, WORD length) {
  UINT id = kStrSnOutcomeUnknown;
  // The parameter is unsigned, so an outcome of -1 arrives as 0xFFFFFFFF and is recognised after
  // the cast; other values above 5 keep the unknown text.
  if (outcome <= 5) id = kStrSnOutcomeBase + outcome;
  else if (static_cast<INT32>(outcome) == -1) id = kStrSnOutcomeInvalid;
  AppendString(id, buffer, length);
}

void regerrorExplain(int code, char *buffer, WORD length) {
  // Both ends are tested because code is signed: a negative one would turn into a huge UINT and
  // point at an unrelated string id.
  UINT id = (code >= 1 && code <= 18) ? kStrPatternBase + static_cast<UINT>(code) : kStrPatternUnknown;
  AppendString(id, buffer, length);
}

void zrdsxpExplainErrorLoc(WORD routine, char *buffer, WORD length) {
  Append(buffer, length, XpRoutineName(routine));
}

// Expects a driver that is not null, which zrdsxpExplain has checked. The record is cleared even
// when there is no buffer to write to, so an error can be explained once.
void XpExplainRecord(XpDriver *driver, char *buffer, WORD length) {
  XpErrorRecord &e = driver->error;
  if (buffer != nullptr && length > 0) {
    // The message text starts the buffer and the details are appended behind it, so it has to be
    // loaded first.
    if (XpLoadString(e.message, buffer, length) == 0) XpLoadString(kMsgUnknownCode, buffer, length);
    // Line breaks in the server output become spaces, so that it stays on one line of the
    // explanation. The text is changed in place, which is harmless because the record is cleared
    // at the end.
    if (e.output != nullptr)
      for (char *c = e.output; *c; ++c)
        if (*c == '\r' || *c == '\n') *c = ' ';
    AppendDetails(e, buffer, length);
    buffer[length - 1] = '\0';
    XpLog("\t\tzrdsxpExplain: *E* %s\n", buffer);
  }
  zrdsxpClearXpError(driver);
}

// Appends to a heap text that the caller owns, starting one when *text is null. A null `add`
// leaves *text as it is, while an empty one turns a null *text into an empty text. `add` must not
// point into *text, because growing may move the block before the copy. If memory runs out, *text
// keeps its old content.
WORD zrdsxpStrCat(XpDriver *driver, WORD routine, char **text, const char *add) {
  ++gStats.calls;
  if (add == nullptr) return kXpDone;
  if (text == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, routine);
    return kXpFailed;
  }
  size_t old = *text != nullptr ? std::strlen(*text) : 0;
  size_t extra = std::strlen(add);
  bool moved = false;
  char *grown = Resize(*text, old + extra + 1, &moved);
  if (grown == nullptr) {
    zrdsxpSetXpError(driver, kMsgNoMemory, routine);
    return kXpFailed;
  }
  // The extra byte is the terminator of `add`: "ab" plus "cd" takes 5 bytes, with "cd" and its
  // zero written from offset 2.
  std::memcpy(grown + old, add, extra + 1);
  *text = grown;
  return kXpDone;
}

// Replaces *buffer with a newly formatted text and frees the old one. The arguments must be C
// strings closed by a null char pointer, which ends the length count, so the format can use %s but
// no number conversions. To append, a caller passes *buffer as one of the texts.
WORD zrdsxpStrNCat(XpDriver *driver, WORD routine, char **buffer, const char *format, ...) {
  ++gStats.calls;
  if (format == nullptr || buffer == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, routine);
    return kXpFailed;
  }
  // The format is counted whole, its %s included, so the size errs on the large side: "%s.%s" with
  // "ab" and "c" gives 5 + 3 = 8, while "ab.c" needs 4.
  size_t total = std::strlen(format);
  va_list args;
  va_start(args, format);
  for (const char *t; (t = va_arg(args, const char *)) != nullptr;) total += std::strlen(t);
  va_end(args);
  // With an empty format and no texts, *buffer is kept and not replaced by an empty text.
  if (total == 0) return kXpDone;
  // The texts may include the buffer's own text: format into a fresh block.
  char *made = static_cast<char *>(std::malloc(total + 1));
  if (made == nullptr) {
    zrdsxpSetXpError(driver, kMsgNoMemory, routine);
    return kXpFailed;
  }
  // Counting the lengths has used up the argument list, so it is started again for the formatting.
  va_start(args, format);
  std::vsnprintf(made, total + 1, format, args);
  va_end(args);
  if (*buffer == nullptr) ++gStats.allocations;
  else ++gStats.reallocations;
  std::free(*buffer);
  *buffer = made;
  return kXpDone;
}

void zrdsxpPrintStatistics(XpDriver *) {
  // The counters are not reset after printing, so a later start in the same process adds to them.
  if (!XpLogIsOpen()) return;
  XpLogReopen();
  XpLog("\nStatistics:\n");
  XpLog("  # zrdsxpStrCat calls: %6d\n", gStats.calls);
  XpLog("  # allocations:        %6d\n", gStats.allocations);
  XpLog("  # re-allocations:     %6d\n", gStats.reallocations);
}

}  // namespace xp
