// The driver's exported entry points and its single driver block.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "XpConnect.h"
#include "XpError.h"
#include "XpGlobals.h"
#include "XpLists.h"
#include "XpLog.h"
#include "XpModel.h"
#include "XpNavigate.h"
#include "XpQuery.h"
#include "XpSnapi.h"
#include "XpStrings.h"
#include "XpWindow.h"
#include "zrdsxp32.h"

using namespace xp;

namespace {

// Set by zrdsxpInitial and cleared by zrdsxpFinal or a failed start, so the process has at most
// one block at a time. XpCurrentDriver hands it to other code, and most entry points compare the
// caller's handle with it through Block.
XpDriver *gDriver = nullptr;

// The block behind a handle: only the process's own block is accepted, so
// a stale handle after zrdsxpFinal reads as no driver.
XpDriver *Block(void *handle) { return handle != nullptr && handle == gDriver ? gDriver : nullptr; }

// The failure line of an entry point, behind one or two tabs.
WORD FailureLine(int tabs, const char *operation) {
  // The answer is fixed so that a caller can log and leave in one return statement. The message
  // number is not set here and has to be recorded separately.
  XpLog("%s*E* %s failure\n", tabs == 1 ? "\t" : "\t\t", operation);
  return kXpFailed;
}

// Copies a text cut to `length` characters and terminated.
void CopyText(const char *text, char *buffer, WORD length) {
  // The terminator comes on top of the `length` characters, so the buffer needs length + 1 bytes:
  // with length 4, "Sales" becomes "Sale" and the fifth byte holds the zero. A caller that holds a
  // total size passes one less, as zrdsxpExplain does.
  size_t n = std::strlen(text);
  if (n > length) n = length;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// The text of one type from an object's texts; null for a type the
// driver has none of.
const char *TextOfType(const XpObjectTexts &t, WORD type, bool *known) {
  *known = true;
  // An object without a label answers its name for types 1 and 2, while a missing description or
  // format stays null and ObjectText turns it into an empty text. `known` separates that case from
  // a type without any text, such as 3.
  switch (type) {
    case 0: return t.name;
    case 1: case 2: return t.label != nullptr ? t.label : t.name;
    case 4: return t.description;
    case 5: return t.format;
    default: *known = false; return nullptr;
  }
}

// Shared work of GetText and GetTextLength: the text of an object, or null
// with the status to answer.
const char *ObjectText(XpDriver *d, DWORD connection, DWORD object, WORD type, WORD routine, const char *operation,
                       bool outputOk, WORD *status) {
  *status = kXpFailed;
  // *status already holds kXpFailed, so the early null returns leave it alone and the paths that
  // have a text overwrite it.
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return nullptr;
  if (!outputOk) {
    XpFail(d, kMsgBadParameter, routine);
    FailureLine(2, operation);
    return nullptr;
  }
  // The DBMS object is answered from the driver's own strings and not from the model, and `type`
  // is not looked at: types 0 and 5 give the same text.
  if (object == kDbmsObject) {
    const char *text = XpStringText(kStrDbmsObjectName);
    if (text == nullptr) {
      XpFail(d, kMsgInternal, routine);
      FailureLine(2, operation);
      return nullptr;
    }
    *status = kXpDone;
    return text;
  }
  XpObjectTexts texts{};
  if (object == kNoObject || XpFindObjectTexts(d, object, routine, &texts) != kXpDone) {
    FailureLine(2, operation);
    return nullptr;
  }
  bool known;
  const char *text = TextOfType(texts, type, &known);
  if (!known) {
    // An unknown type is a warning and not a failure: the caller gets an empty text with
    // kXpNotFound, so zrdsxpGetText still writes a terminator and zrdsxpGetTextLength still stores
    // 0.
    XpLog("\t\t*W* %s: no text of type %u for object #%u\n", operation, type, object);
    *status = kXpNotFound;
    return "";
  }
  *status = kXpDone;
  return text != nullptr ? text : "";
}

// Writes a text into a fixed field, cut and zero-filled to its end.
void FillField(char *field, size_t size, const char *text) {
  // One byte is kept for the terminator, so a field of 4 bytes takes "Sales" as "Sal". The size
  // must be at least 1, since size - 1 would wrap for 0. Clearing the whole field first leaves no
  // bytes of a longer earlier text behind the new one.
  size_t n = std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memset(field, 0, size);
  std::memcpy(field, text, n);
}

// The id list of an entry point: the count, and with a buffer the ids, a 0
// after them when there is room.
void WriteIds(const DWORD *ids, WORD count, uint32_t *buffer, WORD maximum) {
  // A null buffer or a maximum of 0 means that the caller wants the count alone, so nothing is
  // written or logged.
  if (buffer == nullptr || maximum == 0) return;
  XpLog("\t\t==> ");
  WORD i = 0;
  for (; i < count && i < maximum; ++i) {
    buffer[i] = ids[i];
    XpLog("%u ", ids[i]);
  }
  XpLog("\n");
  // With 3 ids and a maximum of 5, buffer[3] becomes 0. With a maximum of 3 the ids fill the
  // buffer and no end mark follows, so the reader must go by the count.
  if (count < maximum) buffer[count] = 0;
}

// The loaded model of the current connection, or null with 911 recorded.
DatabaseEntry *Model(XpDriver *d, WORD routine) {
  // Entry points call this after zrdsxpSelectConnection, because the answer depends on which
  // connection is current.
  DatabaseEntry *db = XpCurrentDatabase(d);
  if (db == nullptr || !db->loaded) {
    XpModelNotLoaded(d, routine);
    return nullptr;
  }
  return db;
}

// Whether the current connection's server takes its calls through the
// hidden window.
bool Synchronous(XpDriver *d) {
  // Decides between the L and P forms of an entry point, with true leading to the L form. Local
  // and remote servers have separate settings, and a connection without a server record counts as
  // not synchronous and takes the P form.
  const ServerEntry *server = d->current != nullptr ? XpServer(d, d->current->serverIndex) : nullptr;
  if (server == nullptr) return false;
  return server->local ? XpGlobals().localSync != 0 : XpGlobals().remoteSync != 0;
}

}  // namespace

namespace xp {
XpDriver *XpCurrentDriver() { return gDriver; }
}  // namespace xp

extern "C" {

// Creates the block, then loads the settings and after them the library. A repeated call returns
// the same block with its message reset. Calls are not counted, so one zrdsxpFinal ends the block
// for each caller that holds it. Null means that memory ran out or a load failed; zrdsxpExplain
// with a null handle then gives the reason where one is known.
void *zrdsxpInitial(const char *) {
  if (gDriver != nullptr) {
    gDriver->error.routine = kRtClear;
    gDriver->error.message = 0;
    return gDriver;
  }
  // The zeroed memory gives null lists, zero counts and no owned texts. The routine id is set
  // apart below because its clear value is not 0.
  auto *d = static_cast<XpDriver *>(std::calloc(1, sizeof(XpDriver)));
  if (d == nullptr) return nullptr;
  d->self = d;
  // The block is published before the loads run, so code they reach can get it through
  // XpCurrentDriver. The failure path withdraws it before freeing it.
  gDriver = d;
  d->error.routine = kRtClear;
  // The reason for a failed start is kept outside the block and outlasts it. Clearing it here
  // keeps an earlier failure from being reported for this start.
  XpClearStartFailure();
  if (zrdsxpLoadGlobals(d) != kXpDone || zrdsxpLoadLibrary(d) != kXpDone) {
    // The error texts hang on the block and would leak if the block were freed first.
    zrdsxpClearXpError(d);
    XpLogClose();
    zrdsxpFreeGlobals();
    gDriver = nullptr;
    std::free(d);
    return nullptr;
  }
  return d;
}

// Shuts down in dependency order: connections, tables, hidden window, SNAPI task, library, log,
// block and settings. A connection that fails to close, or a library that fails to unload, ends
// the call with the block still in place, so the handle stays valid and the error can still be
// read.
uint16_t zrdsxpFinal(void *driver) {
  XpDriver *d = Block(driver);
  if (d == nullptr) return kXpFailed;
  for (ConnectEntry *c = d->firstConnection; c != nullptr;) {
    // The next pointer is read first because closing a connection may free the entry that c points
    // to.
    ConnectEntry *next = c->next;
    if (zrdsxpCloseConnection(d, c->number) != kXpDone) return kXpFailed;
    c = next;
  }
  XpFreeServerAndDatabaseTables(d);
  // Connections whose attach failed leave no circuit to take the window.
  zrdsxpDestroyFakeWindow(d);
  // The task has to end while the library that provides SnTaskDestroy is still loaded. Clearing
  // the flag keeps a second zrdsxpFinal, made after a failed unload, from destroying the task
  // again.
  if (d->taskStarted) {
    XpSnapi().SnTaskDestroy();
    d->taskStarted = FALSE;
    XpLogLine("\t\tSnTaskDestroy() completed");
  }
  if (zrdsxpFreeSnapiDLL() != kXpDone) return kXpFailed;
  // The statistics go into the log, so they come before XpLogClose, and logPath is read before
  // zrdsxpFreeGlobals gives up the settings.
  zrdsxpPrintStatistics(d);
  if (XpGlobals().logPath != nullptr) {
    char now[64];
    XpLog("\nEnd: %s\n", XpNow(now, sizeof now));
    XpLogClose();
  }
  zrdsxpClearXpError(d);
  gDriver = nullptr;
  std::free(d);
  zrdsxpFreeGlobals();
  return kXpDone;
}

// Closes the connections of one client and leaves the block and the library in place. The handle
// is ignored in favour of the process's own block, so a stale one makes no difference. The first
// connection that fails to close stops the walk, and later ones of the same client stay open.
uint16_t zrdsxpTerminateClient(void *driver, uint32_t clientId) {
  XpDriver *d = gDriver;
  (void)driver;
  if (d == nullptr) return kXpFailed;
  XpLogLine("\n===== TerminateClient");
  for (ConnectEntry *c = d->firstConnection; c != nullptr;) {
    ConnectEntry *next = c->next;
    if (c->clientId == clientId && zrdsxpCloseConnection(d, c->number) != kXpDone) return kXpFailed;
    c = next;
  }
  return kXpDone;
}

// Answers a connection number and not a status code, with 0 for no connection. The status of
// zrdsxpOpenDBMS is dropped here, so a caller learns the reason for a failure from zrdsxpGetError
// or zrdsxpExplain.
uint16_t zrdsxpOpen(void *driver, void *clientWindow, uint32_t clientId, const char *openName, const char *,
                    const char *databasePassword, const char *serverUser, const char *serverPassword, uint32_t,
                    uint32_t, uint32_t) {
  XpDriver *d = Block(driver);
  if (d == nullptr) return 0;
  // The passwords never reach the trace log; a listed connection keeps
  // them registered until it is freed.
  XpLogAddSecret(serverPassword);
  XpLogAddSecret(databasePassword);
  WORD number = 0;
  zrdsxpOpenDBMS(d, clientWindow, openName, clientId, serverUser, serverPassword, databasePassword, &number);
  XpLogRemoveSecret(serverPassword);
  XpLogRemoveSecret(databasePassword);
  return number;
}

// zrdsxpCloseDBMS takes no connection number and relies on the selection made just before it.
uint16_t zrdsxpClose(void *driver, uint16_t connection) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  return zrdsxpCloseDBMS(d);
}

uint16_t zrdsxpGetInfo(void *driver, uint16_t connection, ZRDS_INFO *info) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  XpLogLine("===== GetInfo");
  if (info == nullptr) {
    XpFail(d, kMsgBadParameter, kRtGetInfo);
    return FailureLine(1, "GetInfo");
  }
  DatabaseEntry *db = Model(d, kRtGetInfo);
  const char *express = XpStringText(kStrDbmsName);
  // Model has already recorded why db is null, so a message is added here for the missing name
  // text alone.
  if (db == nullptr || express == nullptr) {
    if (express == nullptr) XpFail(d, kMsgInternal, kRtGetInfo);
    return FailureLine(1, "GetInfo");
  }
  const ConnectEntry *c = d->current;
  const ServerEntry *server = XpServer(d, c->serverIndex);
  // A null name is skipped and the caller's field keeps what it held, so a caller that needs an
  // empty text there clears the record beforehand.
  if (db->name != nullptr) FillField(info->databaseName, sizeof info->databaseName, db->name);
  if (c->serverUser != nullptr) FillField(info->userName, sizeof info->userName, c->serverUser);
  if (server != nullptr && server->name != nullptr) FillField(info->serverName, sizeof info->serverName, server->name);
  std::memset(info->reserved, 0, sizeof info->reserved);
  FillField(info->serverType, sizeof info->serverType, express);
  info->header = db->header;
  return kXpDone;
}

// `length` counts characters without the terminator, which matches what zrdsxpGetTextLength gives:
// 5 for "Sales" copies the whole text and takes 6 bytes. On failure the buffer is left untouched.
uint16_t zrdsxpGetText(void *driver, uint16_t connection, uint32_t object, uint16_t type, char *buffer,
                       uint16_t length) {
  WORD status;
  const char *text =
      ObjectText(Block(driver), connection, object, type, kRtGetText, "GetText", buffer != nullptr, &status);
  if (text != nullptr) CopyText(text, buffer, length);
  return status;
}

uint16_t zrdsxpGetTextLength(void *driver, uint16_t connection, uint32_t object, uint16_t type,
                             uint16_t *length) {
  WORD status;
  const char *text = ObjectText(Block(driver), connection, object, type, kRtGetTextLength, "GetTextLength",
                                length != nullptr, &status);
  if (text != nullptr) *length = static_cast<uint16_t>(std::strlen(text));
  return status;
}

uint16_t zrdsxpGetDimension(void *driver, uint16_t connection, uint32_t id, ZRDS_DIMENSION *record) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  XpLog("===== GetDimension #%u\n", id);
  if (record == nullptr) {
    XpFail(d, kMsgBadParameter, kRtGetDimension);
    return FailureLine(1, "GetDimension");
  }
  DimensionEntry *row = nullptr;
  if (Model(d, kRtGetDimension) == nullptr || zrdsxpGetDimensionRec(d, id, &row) != kXpDone) {
    // Replaces the message that the model check recorded, so the caller sees an internal error
    // under this routine's id even when the model was not loaded.
    zrdsxpSetXpError(d, kMsgInternal, kRtGetDimension);
    return FailureLine(1, "GetDimension");
  }
  *record = row->dimension;
  return kXpDone;
}

// Like the other entry points with an L and a P form, this one checks nothing beyond the
// connection. The chosen form gets the arguments as they came, null pointers included.
uint16_t zrdsxpGetCategory(void *driver, uint16_t connection, uint32_t id, ZRDS_CATEGORY *record) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  return Synchronous(d) ? zrdsxpGetCategoryL(d, connection, id, record) : zrdsxpGetCategoryP(d, connection, id, record);
}

uint16_t zrdsxpFindCategory(void *driver, uint16_t connection, uint32_t dimensionId, const char *name,
                            ZRDS_CATEGORY *record) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  return Synchronous(d) ? zrdsxpFindCategoryL(d, connection, dimensionId, name, record)
                        : zrdsxpFindCategoryP(d, connection, dimensionId, name, record);
}

uint16_t zrdsxpGetMeasure(void *driver, uint16_t connection, uint32_t id, ZRDS_MEASURE *record) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  XpLog("===== GetMeasure #%u\n", id);
  if (record == nullptr || id < kFirstMeasureId || id > kLastMeasureId) {
    XpFail(d, kMsgBadParameter, kRtGetMeasure);
    return FailureLine(1, "GetMeasure");
  }
  DatabaseEntry *db = Model(d, kRtGetMeasure);
  // Measure ids are row numbers shifted by 256, so id 258 is row 2. The range check above keeps
  // this unsigned subtraction from wrapping for smaller ids.
  const DWORD row = id - kFirstMeasureId;
  const auto *m = db != nullptr && row < static_cast<DWORD>(db->measures.count)
                      ? reinterpret_cast<const ZRDS_MEASURE *>(db->measures.rows) + row
                      : nullptr;
  // The row must also carry the id asked for, so a table whose ids do not follow its row order
  // gives an error and not another measure.
  if (m == nullptr || m->id != id) {
    XpFail(d, kMsgInternal, kRtGetMeasure);
    return FailureLine(1, "GetMeasure");
  }
  *record = *m;
  return kXpDone;
}

uint16_t zrdsxpFindMeasure(void *driver, uint16_t connection, const char *name, ZRDS_MEASURE *record) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  XpLog("===== FindMeasure \"%s\"\n", name != nullptr ? name : "");
  if (record == nullptr || name == nullptr) {
    XpFail(d, kMsgBadParameter, kRtFindMeasure);
    return FailureLine(1, "FindMeasure");
  }
  DatabaseEntry *db = Model(d, kRtFindMeasure);
  DWORD id = 0;
  // The tests run left to right, so id is looked at after the search has set it. An id outside 256
  // to 511 is not a measure's, and the last test keeps the row inside the table.
  if (db == nullptr || XpFindCategoryId(db, name, &id) != kXpDone || id < kFirstMeasureId || id > kLastMeasureId ||
      id - kFirstMeasureId >= static_cast<DWORD>(db->measures.count)) {
    XpFail(d, kMsgInternal, kRtFindMeasure);
    return FailureLine(1, "FindMeasure");
  }
  *record = *(reinterpret_cast<const ZRDS_MEASURE *>(db->measures.rows) + (id - kFirstMeasureId));
  return kXpDone;
}

// The count comes from the model's header and not from the number of ids written, so a small
// `maximum` does not lower it. A first call with a null buffer can therefore size a second one,
// with one more entry if the caller wants the closing 0.
uint16_t zrdsxpGetDimensionList(void *driver, uint16_t connection, uint32_t *ids, uint16_t maximum,
                                uint16_t *count) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  XpLogLine("===== GetDimensionList");
  if (count == nullptr) {
    XpFail(d, kMsgBadParameter, kRtGetDimensionList);
    return FailureLine(1, "GetDimensionList");
  }
  DatabaseEntry *db = Model(d, kRtGetDimensionList);
  if (db == nullptr) return FailureLine(1, "GetDimensionList");
  std::vector<DWORD> list;
  for (SHORT i = 0; i < db->dimensions.count; ++i)
  {
    const DWORD id = (reinterpret_cast<const DimensionEntry *>(db->dimensions.rows) + i)->dimension.id;
    list.push_back(id);
  }
  *count = db->header.dimensionCount;
  WriteIds(list.data(), static_cast<WORD>(list.size()), ids, maximum);
  return kXpDone;
}

// Follows zrdsxpGetDimensionList, but the rows here are plain ZRDS_MEASURE records, while a
// dimension row wraps its record in a DimensionEntry.
uint16_t zrdsxpGetMeasureList(void *driver, uint16_t connection, uint32_t *ids, uint16_t maximum,
                              uint16_t *count) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  XpLogLine("===== GetMeasureList");
  if (count == nullptr) {
    XpFail(d, kMsgBadParameter, kRtGetMeasureList);
    return FailureLine(1, "GetMeasureList");
  }
  DatabaseEntry *db = Model(d, kRtGetMeasureList);
  if (db == nullptr) return FailureLine(1, "GetMeasureList");
  std::vector<DWORD> list;
  for (SHORT i = 0; i < db->measures.count; ++i)
  {
    const DWORD id = (reinterpret_cast<const ZRDS_MEASURE *>(db->measures.rows) + i)->id;
    list.push_back(id);
  }
  *count = db->header.measureCount;
  WriteIds(list.data(), static_cast<WORD>(list.size()), ids, maximum);
  return kXpDone;
}

uint16_t zrdsxpGetChildren(void *driver, uint16_t connection, uint32_t id, uint32_t *ids, uint16_t maximum,
                           uint8_t rollup, uint16_t *count) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  return Synchronous(d) ? zrdsxpGetChildrenL(d, connection, id, ids, maximum, rollup, count)
                        : zrdsxpGetChildrenP(d, connection, id, ids, maximum, rollup, count);
}

uint16_t zrdsxpGetParents(void *driver, uint16_t connection, uint32_t id, uint32_t *ids, uint16_t maximum,
                          uint8_t rollup, uint16_t *count) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  return Synchronous(d) ? zrdsxpGetParentsL(d, connection, id, ids, maximum, rollup, count)
                        : zrdsxpGetParentsP(d, connection, id, ids, maximum, rollup, count);
}

uint16_t zrdsxpSetQueryContext(void *driver, uint16_t connection, const uint32_t *ids) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  // The counter numbers the contexts in the log, so here it advances while a log is open and
  // stands still otherwise.
  if (XpLogIsOpen()) {
    ++d->current->contextCounter;
    XpLog("\n<<<<< SetQueryContext c%d : #%d >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n", connection,
          d->current->contextCounter);
    zrdsxpLogQueryContext(d, ids);
  }
  if (zrdsxpInitQueryControl(d, ids) != kXpDone) {
    // Keeps the message that the failed step recorded and changes the routine to this entry point.
    zrdsxpSetXpError(d, d->error.message, kRtSetQueryContext);
    return FailureLine(1, "SetQueryContext");
  }
  return kXpDone;
}

uint16_t zrdsxpFlushQueries(void *driver, uint16_t connection) {
  XpDriver *d = Block(driver);
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  const WORD status = Synchronous(d) ? zrdsxpFlushQueriesL(d, connection) : zrdsxpFlushQueriesP(d, connection);
  // The status goes back as it is, so the caller can tell 2 from 3; the value of FailureLine is
  // ignored.
  if (status != kXpDone) FailureLine(1, "FlushQueries");
  return status;
}

uint16_t zrdsxpVQuery(void *driver, uint16_t connection, const ZRDS_ID *const *axes, ZRDS_RESULT *results) {
  XpDriver *d = Block(driver);
  // With both pointers null the call is turned away before a connection is selected, and no
  // message is recorded. A single null pointer is recorded as a bad parameter.
  if (axes == nullptr && results == nullptr) return kXpFailed;
  if (zrdsxpSelectConnection(d, connection) != kXpDone) return kXpFailed;
  if (axes == nullptr || results == nullptr) return XpFail(d, kMsgBadParameter, kRtVQuery);
  if (Model(d, kRtVQuery) == nullptr) return kXpFailed;
  return XpRunVQuery(d, connection, axes, results);
}

// TRUE keeps the enumeration going, so afterwards the record holds the last window seen and the
// count has grown by one per window. A null record ends the enumeration at once.
int32_t zrdsxpEnumTaskWndProc(void *window, void *record) {
  auto *search = static_cast<XpWindowSearch *>(record);
  if (search == nullptr) return FALSE;
  search->window = window;
  ++search->count;
  return TRUE;
}

uint16_t zrdsxpGetError(void *driver, uint32_t) {
  XpDriver *d = Block(driver);
  // Without a block there is no record to read, so the no-memory number is the fixed answer,
  // whatever stopped the start.
  return d != nullptr ? d->error.message : static_cast<uint16_t>(kMsgNoMemory);
}

uint16_t zrdsxpSetError(void *driver, uint32_t, uint16_t number) {
  XpDriver *d = Block(driver);
  if (d == nullptr) return kXpFailed;
  zrdsxpSetXpError(d, number, kRtClear);
  return kXpDone;
}

// Explaining also clears the error record, so a caller that wants the number as well must call
// zrdsxpGetError first.
uint16_t zrdsxpExplain(void *driver, uint16_t connection, char *buffer, uint16_t length) {
  XpDriver *d = Block(driver);
  if (d == nullptr) {
    // No block: a start that failed, and why, where the reason is known.
    if (buffer != nullptr && length > 0) {
      std::string text = XpStringText(kMsgInitFailure);
      if (*XpStartFailure() != '\0') text = text + ": " + XpStartFailure();
      // CopyText puts its terminator behind the characters, so one byte is held back; length is at
      // least 1 here and cannot wrap.
      CopyText(text.c_str(), buffer, length - 1);
    }
    return kXpDone;
  }
  // Selecting must not overwrite the error being explained.
  if ((connection & 0xFFFF) != 0) XpSelectQuietly(d, connection);
  XpExplainRecord(d, buffer, length);
  return kXpDone;
}

uint16_t zrdsxpSetOptions(void *driver, uint32_t, uint32_t options) {
  XpDriver *d = Block(driver);
  if (d == nullptr) return kXpFailed;
  d->options = options;
  return kXpDone;
}

uint16_t zrdsxpGetDLLList(void *, uint32_t, char *buffer, uint16_t length) {
  if (buffer != nullptr && length != 0) buffer[0] = '\0';
  return kXpDone;
}

uint16_t zrdsxpGetDBInfo(void *driver, uint32_t, const char *dbms, const char *server, const char *database,
                         char *buffer, uint16_t length, char *second, uint32_t) {
  XpDriver *d = Block(driver);
  XpLogLine("==== GetDbInfo");
  if (d == nullptr) return kXpFailed;
  if (dbms == nullptr || server == nullptr || database == nullptr || buffer == nullptr)
    return XpFail(d, kMsgBadParameter, kRtGetDBInfo);
  // The 3 stands for two semicolons and the terminator: "a", "b" and "c" need 6 bytes for "a;b;c".
  // A buffer that is too small fails the call before anything is written, so the text is not cut.
  size_t need = std::strlen(dbms) + std::strlen(server) + std::strlen(database) + 3;
  if (need > length) return kXpFailed;
  std::snprintf(buffer, length, "%s;%s;%s", dbms, server, database);
  if (second != nullptr) second[0] = '\0';
  return kXpDone;
}

uint16_t zrdsxpGetServerList(void *driver, uint32_t, uint32_t, char *buffer, uint16_t length) {
  XpDriver *d = Block(driver);
  if (d == nullptr) return kXpFailed;
  return zrdsxpServerList(d, buffer, length);
}

uint16_t zrdsxpGetDBMSList(void *driver, void *, const char *, const char *server, char *buffer,
                           uint16_t length) {
  XpDriver *d = Block(driver);
  if (d == nullptr) return kXpFailed;
  return zrdsxpDatabaseList(d, server, buffer, length);
}

// Needs no driver block, so it can be called before zrdsxpInitial.
uint16_t zrdsxpGetDriverAPIVersion(uint32_t, ZRDS_VERSION *version) {
  if (version == nullptr) return kXpFailed;
  *version = ZRDS_VERSION{1, 0, 275, 16};
  return kXpDone;
}

}  // extern "C"
