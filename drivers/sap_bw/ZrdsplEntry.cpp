// The entry points of the OLE DB for OLAP driver: the common frame (call
// timer, call depth, trace line), housekeeping, errors and names.
#include "ZrdsplEntry.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "ZrdsplConnect.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplDriver.h"
#include "ZrdsplFrame.h"
#include "ZrdsplOpen.h"
#include "ZrdsplPropertyText.h"
#include "ZrdsplStrings.h"

namespace {

// Each row of the two entry-point lists expands to +1, so three rows would give 0 +1 +1 +1 = 3. A
// row added to either list enlarges the table without another edit here.
#define ZRDSPL_COUNT(ordinal, operation, result, params) +1
constexpr size_t kEntryCount = 0 ZRDS_COMMON_ENTRY_POINTS(ZRDSPL_COUNT) ZRDS_PL_ENTRY_POINTS(ZRDSPL_COUNT);
#undef ZRDSPL_COUNT

// Runs at compile time, so the table is already sorted when the library loads. The rows of the two
// lists may stand in any order, because the sort by ordinal decides the final one.
constexpr std::array<ZRDS_ENTRY_POINT, kEntryCount> MakeEntryTable() {
  std::array<ZRDS_ENTRY_POINT, kEntryCount> table{
      {ZRDS_COMMON_ENTRY_POINTS(ZRDS_ENTRY_POINT_ROW) ZRDS_PL_ENTRY_POINTS(ZRDS_ENTRY_POINT_ROW)}};
  std::sort(table.begin(), table.end(),
            [](const ZRDS_ENTRY_POINT &a, const ZRDS_ENTRY_POINT &b) { return a.ordinal < b.ordinal; });
  return table;
}
constexpr std::array<ZRDS_ENTRY_POINT, kEntryCount> kEntryTable = MakeEntryTable();

// Live driver instances: a handle that names none is treated as null.
std::set<const void *> &LiveDrivers() {
  // Built on the first call, so the set exists even when another static initialiser asks for it
  // early.
  static std::set<const void *> live;
  return live;
}

// Statistics row 0, for entry points whose frame is wanted for its depth and trace line but not
// for a timing.
constexpr int kUntimed = 0;

// Copies text into a caller buffer of `length` bytes, terminator included.
void CopyCut(const std::string &text, char *buffer, size_t length) {
  // The length must be at least 1, since 0 - 1 would wrap to a huge unsigned number; zrdsplExplain
  // checks this before the call. With length 8 and a text of 20 characters, 7 are copied and
  // buffer[7] takes the terminator.
  size_t n = std::min(text.size(), length - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

// Compares only the address and never reads through the handle, so a handle that zrdsplFinal has
// already ended gives null instead of a read of freed memory.
CZRDSPLDriver *zrdsplDriverOf(ZRDS_HDRV handle) {
  return handle && LiveDrivers().count(handle) ? static_cast<CZRDSPLDriver *>(handle) : nullptr;
}

// The constructor has already raised the depth when this runs. The null test must come first,
// because the depth is read from the driver; on false the entry point returns its own failure
// value.
bool CZRDSPLEntryFrame::Enter(WORD cls, const char *format, ...) {
  if (!driver) return false;
  va_list args;
  va_start(args, format);
  zrdsplLogLineV(driver->Depth(), cls, format, args);
  va_end(args);
  return true;
}

// The count is optional. The returned array is static: it stays valid for the life of the library
// and is not the caller's to free.
const ZRDS_ENTRY_POINT *zrdsplEntryPoints(size_t *count) {
  if (count) *count = kEntryTable.size();
  return kEntryTable.data();
}

// ---------------------------------------------------------------- housekeeping

ZRDS_HDRV zrdsplInitial(const char *clientName) {
  const char *name = clientName ? clientName : "";
  // The log is opened once and then shared, so a second driver instance writes to the log that was
  // opened under the first client's name.
  if (!zrdsplLogIsOpen()) zrdsplOpenLogFile(name);
  zrdsplLogLine(0, ZRDSPL_LOG_STARTUP, "==== zrdsplInitial\n");
  CZRDSPLDriver *driver = nullptr;
  try {
    driver = new CZRDSPLDriver(name);
    LiveDrivers().insert(driver);
  } catch (const std::bad_alloc &) {
    // If the set cannot grow, the new driver is not registered and must be freed here. If its own
    // allocation failed, the pointer is still null and delete does nothing.
    delete driver;
    return nullptr;
  }
  return driver;
}

ZRDS_STATUS zrdsplFinal(ZRDS_HDRV handle) {
  CZRDSPLDriver *driver = zrdsplDriverOf(handle);
  if (!driver) return ZRDS_FAILED;
  ZRDS_STATUS status = ZRDS_OK;
  {
    // The inner block ends before the driver is deleted, because the depth object still refers to
    // the driver when it is destroyed.
    CZRDSPLDepth depth(driver);
    zrdsplLogLine(driver->Depth(), ZRDSPL_LOG_STARTUP, "==== zrdsplFinal\n");
    // Connections still open turn the result into ZRDS_FAILED, but the teardown goes on: the
    // handle is dead afterwards in either case and must not be passed again.
    if (driver->m_nOpenConnections > 0) {
      driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
      status = ZRDS_FAILED;
    }
    // Cleared before the entries, so that it does not point at a model destroyed by the next line.
    driver->m_pCurrentDatabase = nullptr;
    driver->m_pServerEntries.clear();  // every cube model left, with its connections
  }
  // Taken out of the set before the delete, so the set never names a freed driver.
  LiveDrivers().erase(driver);
  delete driver;
  return status;
}

ZRDS_STATUS zrdsplSetOptions(ZRDS_HDRV handle, uint32_t, uint32_t options) {
  CZRDSPLEntryFrame frame(handle, kUntimed);
  if (!frame.Enter(ZRDSPL_LOG_STARTUP, "==== zrdsplSetOptions OPTIONS %d\n\n", static_cast<int>(options))) return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  // Replaces the whole option word; bits set by an earlier call are not kept.
  driver->m_nOptions = options;
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplTerminateClient(ZRDS_HDRV handle, uint32_t) {
  // Only checks the handle. No frame is built, so this call has no timing, depth change or trace
  // line.
  if (!zrdsplDriverOf(handle)) return ZRDS_FAILED;
  zrdsplClearPropertyTexts();
  return ZRDS_OK;
}

// Takes no handle, so a client can ask for the version before zrdsplInitial.
ZRDS_STATUS zrdsplGetDriverAPIVersion(uint32_t, struct ZRDS_VERSION *version) {
  if (!version) return ZRDS_FAILED;
  *version = ZRDS_VERSION{ZRDS_API_MAJOR, ZRDS_API_MINOR, ZRDS_API_BUILD, ZRDS_API_REVISION};
  return ZRDS_OK;
}

uint16_t zrdsplGetError(ZRDS_HDRV handle, uint32_t) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_ERROR);
  if (!frame.Enter(ZRDSPL_LOG_LISTS, "\n==== zrdsplGetError\n")) return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  // Reading the number leaves the error in place; zrdsplExplain is the call that clears it.
  return driver->m_error.GetNumber();
}

ZRDS_STATUS zrdsplSetError(ZRDS_HDRV handle, uint32_t, uint16_t number) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_SET_ERROR);
  if (!frame.Enter(ZRDSPL_LOG_LISTS, "==== zrdsplSetError\n")) return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  driver->m_error.SetError(number);
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplExplain(ZRDS_HDRV handle, uint16_t, char *buffer, uint16_t length) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_EXPLAIN);
  if (!frame.Enter(ZRDSPL_LOG_LISTS, "==== zrdsplExplain\n")) return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  if (!buffer || length == 0) return ZRDS_FAILED;
  // Number 0 means that no error is pending: the caller gets an empty text and ZRDS_OK.
  if (driver->m_error.GetNumber() == 0) {
    buffer[0] = '\0';
    return ZRDS_OK;
  }
  CopyCut(driver->m_error.GetText(), buffer, length);
  // Cleared only after the text has been delivered. A call refused for a missing buffer keeps the
  // error, while a second successful call returns an empty text.
  driver->m_error.Clear();
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplSetQueryContext(ZRDS_HDRV handle, uint16_t connection, const ZRDS_ID *) {
  CZRDSPLEntryFrame frame(handle, kUntimed);
  if (!frame.Enter(ZRDSPL_LOG_QUERIES, "==== zrdsplSetQueryContext c%d\n", connection)) return ZRDS_FAILED;
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplFlushQueries(ZRDS_HDRV handle, uint16_t connection) {
  CZRDSPLEntryFrame frame(handle, kUntimed);
  if (!frame.Enter(ZRDSPL_LOG_QUERIES, "==== zrdsplFlushQuery c%d\n", connection)) return ZRDS_FAILED;
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplQuery(ZRDS_HDRV handle, uint16_t connection, const ZRDS_ID *categories, struct ZRDS_RESULT *results) {
  CZRDSPLEntryFrame frame(handle, kUntimed);
  if (!frame.Enter(ZRDSPL_LOG_QUERIES, "==== zrdsplQuery c%d\n", connection)) return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  // One category list becomes an axis array with a single entry, closed by a null pointer.
  const ZRDS_ID *axes[] = {categories, nullptr};
  ZRDS_STATUS status = zrdsplVQuery(handle, connection, axes, results);
  if (status != ZRDS_OK) zrdsplLogLine(driver->Depth(), ZRDSPL_LOG_ALWAYS, "*E* Failure in zrdsplQuery.");
  return status;
}

// ---------------------------------------------------------------- names and lists

ZRDS_STATUS zrdsplGetDBInfo(ZRDS_HDRV handle, uint32_t, const char *dbmsName, const char *serverName,
                            const char *thirdName, char *buffer, uint16_t length, char *secondText, uint32_t) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_DB_INFO);
  if (!frame.Enter(ZRDSPL_LOG_INFO, "\n==== zrdsplGetDBInfo\n")) return ZRDS_FAILED;
  if (!buffer) return ZRDS_FAILED;
  std::string name = std::string(dbmsName ? dbmsName : "") + ";" + (serverName ? serverName : "") + ";" +
                     (thirdName ? thirdName : "");
  // The names are not cut: a buffer that is too short fails with nothing written. "A", "B" and "C"
  // give "A;B;C", 5 characters, so the length must be at least 6. Null names become empty, and
  // both semicolons stay.
  if (name.size() + 1 > length) return ZRDS_FAILED;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  if (secondText) secondText[0] = '\0';
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplGetServerList(ZRDS_HDRV handle, uint32_t, uint32_t, char *buffer, uint16_t length) {
  static constexpr char kLocalHost[] = "localhost";
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_SERVER_LIST);
  if (!frame.Enter(ZRDSPL_LOG_LISTS, "\n==== zrdsplGetServerList\n")) return ZRDS_FAILED;
  if (!buffer || length == 0) return ZRDS_FAILED;
  // sizeof counts the terminator, so "localhost" needs 10 bytes. A shorter buffer receives an
  // empty list, and the call still succeeds.
  if (sizeof kLocalHost <= length) std::memcpy(buffer, kLocalHost, sizeof kLocalHost);
  else buffer[0] = '\0';
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplGetDLLList(ZRDS_HDRV handle, uint32_t, char *buffer, uint16_t length) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_DLL_LIST);
  if (!frame.Enter(ZRDSPL_LOG_LISTS, "==== zrdsplGetDLLList\n")) return ZRDS_FAILED;
  // The list is empty, and a missing buffer is accepted too.
  if (buffer && length > 0) buffer[0] = '\0';
  return ZRDS_OK;
}

// ---------------------------------------------------------------- drill-through

ZRDS_STATUS zrdsplGetDrillList(ZRDS_HDRV handle, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                               uintptr_t) {
  // The frame is built although the call is refused, so that the attempt is counted in its
  // statistics row.
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_DRILL_LIST);
  return ZRDS_FAILED;  // drill-through is not offered by OLAP providers here
}

ZRDS_STATUS zrdsplGetDrillLink(ZRDS_HDRV handle, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                               uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_DRILL_LINK);
  return ZRDS_FAILED;
}

ZRDS_STATUS zrdsplDecodeContext(ZRDS_HDRV handle, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_DECODE_CONTEXT);
  return ZRDS_FAILED;
}

// ---------------------------------------------------------------- connection services

uint16_t zrdsplOpen(ZRDS_HDRV handle, ZRDS_HWND window, uint32_t, const char *openName, const char *user,
                    const char *password, const char *, const char *, uint32_t, uint32_t, uint32_t) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_OPEN);
  // The result is a connection number and not a status, so 0 stands for failure.
  if (!frame.driver) return 0;
  return zrdsplOpenConnection(frame.driver, window, openName, user, password);
}

ZRDS_STATUS zrdsplClose(ZRDS_HDRV handle, uint16_t connection) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_CLOSE);
  if (!frame.driver) return ZRDS_FAILED;
  return zrdsplCloseConnection(frame.driver, connection);
}


