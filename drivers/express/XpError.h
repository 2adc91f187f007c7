// The error record of the driver block, its explanation and the text
// helpers every part of the driver fills the record with.
#pragma once

#include "XpDriver.h"

namespace xp {

// Routine ids recorded with errors (the routine-name table has them all).
enum : WORD {
  kRtGetDLLList = 18,
  kRtGetServerList = 19,
  kRtGetDBMSList = 20,
  kRtGetDBInfo = 21,
  kRtGetInfo = 22,
  kRtGetText = 23,
  kRtGetTextLength = 24,
  kRtGetDimension = 25,
  kRtGetCategory = 27,
  kRtFindCategory = 29,
  kRtGetMeasure = 30,
  kRtFindMeasure = 31,
  kRtGetDimensionList = 32,
  kRtGetMeasureList = 33,
  kRtGetChildren = 35,
  kRtGetParents = 37,
  kRtSetQueryContext = 38,
  kRtFlushQueries = 40,
  kRtStrCat = 107,
  kRtStrNCat = 108,
  kRtListFilesByExt = 116,
  kRtLoadGlobals = 117,
  kRtCloseConnection = 137,
  kRtOpenDBMS = 140,
  kRtCloseDBMS = 141,
  kRtTerminateClient = 142,
  kRtFinal = 143,
  kRtSelectConnection = 144,
  kRtLoadLibrary = 194,
  kRtLoadSnapiDLL = 195,
  kRtFreeSnapiDLL = 196,
  kRtVQuery = 197,
  kRtClear = 200,
};

// Message numbers.
enum : WORD {
  kMsgInitFailure = 901,
  kMsgUnknownCode = 902,
  kMsgSnapiError = 903,
  kMsgSnResult = 904,
  kMsgSnOutcome = 905,
  kMsgSnFree = 906,
  kMsgCommandTooLong = 907,
  kMsgRemoteStart = 910,
  kMsgInternal = 911,
  kMsgBadParameter = 912,
  kMsgLocalServer = 913,
  kMsgDirectiveParse = 914,
  kMsgDirective = 915,
  kMsgNoMemory = 916,
  kMsgOpenName = 917,
  kMsgBufferTooSmall = 918,
  kMsgNoClientWindow = 919,
  kMsgPattern = 920,
  kMsgTaskInit = 923,
  kMsgSnOpen = 924,
  kMsgServerExecute = 925,
  kMsgNoMeasures = 926,
  kMsgAttach = 927,
  kMsgDuplicateKey = 928,
  kMsgKeyNotFound = 930,
  kMsgTooManyLevels = 932,
  kMsgDuplicateDimension = 933,
  kMsgHostIdentity = 936,
};

// The routine's text for messages 911, 912 and 928.
const char *XpRoutineName(WORD routine);

void zrdsxpSetXpError(XpDriver *driver, WORD message, WORD routine);
// Records the error and answers the failure, for `return XpFail(...)`.
inline WORD XpFail(XpDriver *driver, WORD message, WORD routine) {
  zrdsxpSetXpError(driver, message, routine);
  return kXpFailed;
}
void zrdsxpClearXpError(XpDriver *driver);

// Each appends its text to the buffer, within its length less one.
void zrdsxpExplainSnResult(DWORD result, char *buffer, WORD length);
void zrdsxpExplainSnOutcome(DWORD outcome, char *buffer, WORD length);
void regerrorExplain(int code, char *buffer, WORD length);
void zrdsxpExplainErrorLoc(WORD routine, char *buffer, WORD length);

// Turns the error record into one text in the buffer, logs it and clears
// the record (the work of zrdsxpExplain once a driver is there).
void XpExplainRecord(XpDriver *driver, char *buffer, WORD length);

// Appends a copy of `add` to *text (made when null); 916 when out of memory.
WORD zrdsxpStrCat(XpDriver *driver, WORD routine, char **text, const char *add);
// Writes the format with the texts (a null ends them) into *buffer, made
// or resized to fit. Only %s conversions may appear in the format.
WORD zrdsxpStrNCat(XpDriver *driver, WORD routine, char **buffer, const char *format, ...)
    __attribute__((sentinel));

// Writes the text-helper statistics to the log.
void zrdsxpPrintStatistics(XpDriver *driver);

}  // namespace xp
