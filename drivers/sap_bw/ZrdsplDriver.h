// The driver instance that Initial makes and Final ends, with its error
// object, call statistics and the scoped call timer.
#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "ZrdsplLog.h"
#include "oledb.h"
#include "wintypes.h"

class CZRDSPLServerEntry;
class CZRDSPLDatabase;

constexpr WORD MAX_NUM_PROVIDERS = 32;
constexpr size_t ZRDSPL_PROVIDER_NAME_BYTES = 64;
constexpr size_t ZRDSPL_PARSE_NAME_CHARS = 64;

// The current error: a message number and its text.
class CZRDSPLError {
 public:
  // The number becomes n and the text string n of the driver's table (empty
  // when the table has none).
  void SetError(WORD n);
  // A bare code: the number changes, the text stays.
  void SetNumber(WORD n) { m_nNumber = n; }
  void SetText(std::string text) { m_strText = std::move(text); }
  WORD GetNumber() const { return m_nNumber; }
  std::string GetText() const { return m_strText; }
  void Clear();

 private:
  WORD m_nNumber = 0;
  std::string m_strText;
};

// Statistics rows: the row number of each timed entry point and step.
enum ZRDSPL_STAT_ROW : int {
  ZRDSPL_ROW_INITIAL = 1, ZRDSPL_ROW_FINAL, ZRDSPL_ROW_TERMINATE_CLIENT, ZRDSPL_ROW_OPEN,
  ZRDSPL_ROW_CLOSE, ZRDSPL_ROW_GET_INFO, ZRDSPL_ROW_GET_TEXT, ZRDSPL_ROW_GET_TEXT_LENGTH,
  ZRDSPL_ROW_GET_DIMENSION, ZRDSPL_ROW_FIND_DIMENSION, ZRDSPL_ROW_GET_CATEGORY,
  ZRDSPL_ROW_FIND_CATEGORY, ZRDSPL_ROW_GET_MEASURE, ZRDSPL_ROW_GET_MEASURE_LIST,
  ZRDSPL_ROW_FIND_MEASURE, ZRDSPL_ROW_GET_DIMENSION_LIST, ZRDSPL_ROW_GET_CHILDREN,
  ZRDSPL_ROW_GET_PARENTS, ZRDSPL_ROW_SET_QUERY_CONTEXT, ZRDSPL_ROW_SET_OPTIONS, ZRDSPL_ROW_QUERY,
  ZRDSPL_ROW_VQUERY, ZRDSPL_ROW_GET_LEVEL, ZRDSPL_ROW_GET_LEVEL_LIST, ZRDSPL_ROW_FLUSH_QUERIES,
  ZRDSPL_ROW_SET_ERROR, ZRDSPL_ROW_GET_ERROR, ZRDSPL_ROW_EXPLAIN, ZRDSPL_ROW_GET_DBMS_LIST,
  ZRDSPL_ROW_GET_DBMS_LIST_EX, ZRDSPL_ROW_GET_DB_INFO, ZRDSPL_ROW_GET_SERVER_LIST,
  ZRDSPL_ROW_GET_DLL_LIST, ZRDSPL_ROW_GET_CHILD_LEVELS, ZRDSPL_ROW_GET_PARENT_LEVELS,
  ZRDSPL_ROW_GET_DRILL_LIST, ZRDSPL_ROW_GET_DRILL_LINK, ZRDSPL_ROW_DECODE_CONTEXT,
  ZRDSPL_ROW_GET_DRIVER_API_VERSION, ZRDSPL_ROW_EXTRACT_SUBCUBE_EX,
  ZRDSPL_ROW_COUNT_MEMBER_CHILDREN, ZRDSPL_ROW_GET_HIERARCHY_LIST,
  ZRDSPL_ROW_GET_HIERARCHY_CHILDREN, ZRDSPL_ROW_GET_MEASURE_FORMAT, ZRDSPL_ROW_ZERO_CHECK,
  ZRDSPL_ROW_GET_CATEGORY_HIERARCHY_ID,
  ZRDSPL_ROW_LAST = ZRDSPL_ROW_GET_CATEGORY_HIERARCHY_ID,
};
// The name of a statistics row as logtime.txt writes it (null outside 1..46).
const char *zrdsplStatisticsRowName(int row);

// Per-entry-point call counts and times, written to logtime.txt in the log's
// folder when the instance ends.
class CZRDSPLStatistics {
 public:
  explicit CZRDSPLStatistics(const std::string &logPath);
  ~CZRDSPLStatistics();
  CZRDSPLStatistics(const CZRDSPLStatistics &) = delete;
  CZRDSPLStatistics &operator=(const CZRDSPLStatistics &) = delete;

  void Update(int row, double seconds);

 private:
  struct Row {
    std::string name;
    DWORD calls = 0;
    double seconds = 0;
  };
  std::map<int, Row> m_rows;
  FILE *m_pFile = nullptr;
};

class CZRDSPLDriver {
 public:
  explicit CZRDSPLDriver(const char *name);
  ~CZRDSPLDriver();
  CZRDSPLDriver(const CZRDSPLDriver &) = delete;
  CZRDSPLDriver &operator=(const CZRDSPLDriver &) = delete;

  // Call depth of the trace log: -1 while no call is in progress.
  int Depth() const { return m_nCallDepth; }

  std::string m_strName = "Generic";  // the DBMS name, text of object 0
  WORD m_nServerEntries = 0;
  // The id the next server entry gets: only rises (see m_nNextModelKey).
  WORD m_nNextEntryId = 0;
  WORD m_nOpenConnections = 0;
  DWORD m_nOptions = 0;
  WORD m_nLastConnection = 0;
  WORD m_nCurrentConnection = 0;
  CZRDSPLDatabase *m_pCurrentDatabase = nullptr;
  WORD m_nProviders = 0;
  std::array<std::array<char, ZRDSPL_PROVIDER_NAME_BYTES>, MAX_NUM_PROVIDERS> m_rgszProviderName{};
  std::array<std::array<vqole::WCHAR, ZRDSPL_PARSE_NAME_CHARS>, MAX_NUM_PROVIDERS> m_rgwszParseName{};
  BOOL m_bComInitialized = FALSE;
  vqole::ComPtr<vqole::IParseDisplayName> m_pIParse;
  std::map<WORD, std::unique_ptr<CZRDSPLServerEntry>> m_pServerEntries;
  CZRDSPLError m_error;
  vqole::ComPtr<vqole::ISourcesRowset> m_pISrcRowset;
  std::unique_ptr<CZRDSPLStatistics> m_pStatistics;
  std::string m_szLogPath;
  SHORT m_nCallDepth = -1;

 private:
  HRESULT m_hrComInit = vqole::E_FAIL;
};

// Raises the call depth for its own lifetime.
class CZRDSPLDepth {
 public:
  explicit CZRDSPLDepth(CZRDSPLDriver *driver) : m_pDriver(driver) {
    if (m_pDriver) ++m_pDriver->m_nCallDepth;
  }
  ~CZRDSPLDepth() {
    if (m_pDriver) --m_pDriver->m_nCallDepth;
  }
  CZRDSPLDepth(const CZRDSPLDepth &) = delete;
  CZRDSPLDepth &operator=(const CZRDSPLDepth &) = delete;

 private:
  CZRDSPLDriver *m_pDriver;
};

// Counts one call of a statistics row and its time, when it ends.
class CZRDSPLCallTimer {
 public:
  CZRDSPLCallTimer(CZRDSPLDriver *driver, int row);
  ~CZRDSPLCallTimer();
  CZRDSPLCallTimer(const CZRDSPLCallTimer &) = delete;
  CZRDSPLCallTimer &operator=(const CZRDSPLCallTimer &) = delete;

 private:
  CZRDSPLDriver *m_pDriver;
  int m_nRow;
  int64_t m_startMs;
};

// Adds a timed call to the driver's statistics (nothing without statistics).
void zrdsplUpdateStatistics(CZRDSPLDriver *driver, int row, double seconds);

// Fills the provider tables from the root enumerator's sources rowset: every
// multidimensional source, at most 32. Returns S_OK or the failing HRESULT.
HRESULT zrdsplGetEnumProviders(CZRDSPLDriver *driver);

// Moves the calling thread's error records into the driver's error text.
// Returns 0, or 3 when a step failed or there was no error object.
WORD zrdsplTakeErrorInfo(CZRDSPLDriver *driver);

// 8-bit (code page 1252) and wide texts; count -1 means up to the NUL.
std::string zrdsplWideToAnsi(const vqole::WCHAR *text, int count);
std::u16string zrdsplAnsiToWide(const char *text);

// Sort comparators of unsigned 32-bit ids, for qsort.
int zrdsplCompareAscending(const void *a, const void *b);
int zrdsplCompareDescending(const void *a, const void *b);
