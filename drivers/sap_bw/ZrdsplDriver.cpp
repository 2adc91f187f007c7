/*
 * Sets up and ends the driver instance. Construction chooses the log folder, starts COM, opens the
 * OLE DB root enumerator and copies its multidimensional sources into the driver's fixed provider
 * tables; destruction lets go of the COM pointers before it ends COM and writes the call
 * statistics last. Scoped timers feed those statistics through the driver, and without a
 * statistics object they count nothing. The COM error text of a failed call is moved from the
 * thread into the driver's error object, which the callers read later.
 */
#include "ZrdsplDriver.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "zrds/ZrdsLogFile.h"
#include "ZrdsplConnect.h"
#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"
#include "winpath.h"
#include "zrdsut.h"

using namespace vqole;

// ---------------------------------------------------------------- error

void CZRDSPLError::SetError(WORD n) {
  m_nNumber = n;
  const char *text = zrdsplLoadString(n);
  // The string table can answer null, and a std::string must not be built from a null pointer.
  m_strText = text ? text : "";
}

void CZRDSPLError::Clear() {
  m_nNumber = 0;
  m_strText.clear();
}

// ---------------------------------------------------------------- statistics

namespace {

// The order must match ZRDSPL_STAT_ROW, because row r is read at index r - 1: ZRDSPL_ROW_OPEN is 4
// and finds "ZRDSPLOpen" at index 3. A new row needs its name at the same place; a name left out
// at the end reads as null.
constexpr const char *kRowNames[ZRDSPL_ROW_LAST] = {
    "ZRDSPLInitial", "ZRDSPLFinal", "ZRDSPLTerminateClient", "ZRDSPLOpen", "ZRDSPLClose",
    "ZRDSPLGetInfo", "ZRDSPLGetText", "ZRDSPLGetTextLength", "ZRDSPLGetDimension",
    "ZRDSPLFindDimension", "ZRDSPLGetCategory", "ZRDSPLFindCategory", "ZRDSPLGetMeasure",
    "ZRDSPLGetMeasureList", "ZRDSPLFindMeasure", "ZRDSPLGetDimensionList", "ZRDSPLGetChildren",
    "ZRDSPLGetParents", "ZRDSPLSetQueryContext", "ZRDSPLSetOptions", "ZRDSPLQuery", "ZRDSPLVquery",
    "ZRDSPLGetLevel", "ZRDSPLGetLevelList", "ZRDSPLFlushQueries", "ZRDSPLSetError", "ZRDSPLGetError",
    "ZRDSPLExplain", "ZRDSPLGetDbmsList", "ZRDSPLGetDbmsListEx", "ZRDSPLGetDbInfo",
    "ZRDSPLGetServerList", "ZRDSPLGetDllList", "ZRDSPLGetChildLevels", "ZRDSPLGetParentLevels",
    "ZRDSPLGetDrillList", "ZRDSPLGetDrillLink", "ZRDSPLDecodeContext", "ZRDSPLGetDriverApiVersion",
    "ZRDSPLExtractSubCubeEx", "m_CountMemberChildren", "m_GetHierarchyList", "m_GetHierarchyChildren",
    "m_GetMeasureFormat", "zrdsplZeroCheck", "zrdsplGetCategoryHierarchyId"};

// The folder part of a path (drive and folder, separator kept).
std::string FolderOf(const std::string &path) {
  // Cuts after the last separator of either kind, so "C:\logs\a.log" gives "C:\logs\", a path
  // ending in a separator comes back whole, and a bare file name gives an empty folder.
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

const char *zrdsplStatisticsRowName(int row) {
  return row >= 1 && row <= ZRDSPL_ROW_LAST ? kRowNames[row - 1] : nullptr;
}

CZRDSPLStatistics::CZRDSPLStatistics(const std::string &logPath) {
  std::string file = vqwin::NormalizePath(FolderOf(logPath) + "logtime.txt");
  // The file is emptied when the instance starts but filled only by the destructor. A failed open
  // leaves m_pFile null, and the counts are then dropped.
  m_pFile = zrdsOpenLogFile(file, ZrdsLogMode::Truncate);
}

void CZRDSPLStatistics::Update(int row, double seconds) {
  const char *name = zrdsplStatisticsRowName(row);
  if (!name) return;
  // The first call of a row creates it with zero totals and later calls find it unchanged, so only
  // rows that were called reach the file.
  auto [it, fresh] = m_rows.try_emplace(row, Row{name, 0, 0.0});
  it->second.calls += 1;
  it->second.seconds += seconds;
}

CZRDSPLStatistics::~CZRDSPLStatistics() {
  if (!m_pFile) return;
  std::fprintf(m_pFile, "\t%-25s\t%15s\t%19s\n", "Function Name", "Call Frequency", "Total Time");
  std::fprintf(m_pFile, "\t%-25s\t%15s\t%19s\n", "-------------", "--------------", "----------");
  // The map is sorted by row number, so the table follows the enum and not the order of the calls.
  for (const auto &[row, r] : m_rows) {
    std::fprintf(m_pFile, "\n");
    std::fprintf(m_pFile, "\t%-25s", r.name.c_str());
    std::fprintf(m_pFile, "\t%15u", static_cast<unsigned>(r.calls));
    std::fprintf(m_pFile, "\t%15.4f sec", r.seconds);
  }
  std::fclose(m_pFile);
}

void zrdsplUpdateStatistics(CZRDSPLDriver *driver, int row, double seconds) {
  if (!driver || !driver->m_pStatistics) return;
  // Adding a row can allocate, and this runs from the destructor of CZRDSPLCallTimer, where an
  // escaping exception would end the process.
  try {
    driver->m_pStatistics->Update(row, seconds);
  } catch (const std::bad_alloc &) {
    zrdsplLogLine(driver->Depth(), ZRDSPL_LOG_ALWAYS, "%s\n", "*E* Memory exception in zrdsplUpdateStatistics\n");
  }
}

CZRDSPLCallTimer::CZRDSPLCallTimer(CZRDSPLDriver *driver, int row)
    : m_pDriver(driver), m_nRow(row), m_startMs(zrdsplClockMs()) {}

CZRDSPLCallTimer::~CZRDSPLCallTimer() {
  // The clock counts milliseconds and the statistics seconds: 1500 becomes 1.5. The driver must
  // outlive the timer, since the result is booked through it here.
  double elapsed = static_cast<double>(zrdsplClockMs() - m_startMs) * 0.001;
  zrdsplUpdateStatistics(m_pDriver, m_nRow, elapsed);
}

// ---------------------------------------------------------------- driver

CZRDSPLDriver::CZRDSPLDriver(const char *name) {
  // Paired with the detach in the destructor. Running out of memory below is caught and not passed
  // on, because a destructor does not run for an object whose constructor threw.
  zrdsplLogAttachInstance();
  try {
    char logPath[1024];
    const char *logKey = zrdsplLoadString(ZRDSPL_STR_LOGFILE);
    // The status is tested first, as logPath has no initial value and may hold nothing readable
    // when the lookup returns 3.
    if (zrdsplGetIniValue(name, logKey, logPath, sizeof logPath) == 3 || !logPath[0]) {
      // No settings or no Logfile: logtime.txt goes to the program directory,
      // never to whatever the current directory happens to be.
      std::string dir = zrdsGetAppBinDirectoryName();
      // The closing slash makes FolderOf keep the whole directory; without it the last folder
      // would be cut off like a file name.
      m_szLogPath = dir.substr(0, 1023) + "/";
    } else {
      m_szLogPath = logPath;
    }
    if (zrdsplLogTimingOn()) m_pStatistics = std::make_unique<CZRDSPLStatistics>(m_szLogPath);
    // CoInitialize returns S_FALSE when COM already runs on this thread, and that too needs its
    // own CoUninitialize. The full result is therefore kept for the destructor, while
    // m_bComInitialized is true for S_OK alone.
    m_hrComInit = CoInitialize(nullptr);
    m_bComInitialized = m_hrComInit == S_OK;
  } catch (const std::bad_alloc &) {
    m_error.SetError(ZRDSPL_MSG_OUT_OF_MEMORY);
    return;
  }

  HRESULT hr = CoCreateInstance(CLSID_OLEDB_ENUMERATOR, nullptr, CLSCTX_INPROC_SERVER, IID_ISourcesRowset,
                                m_pISrcRowset.PutVoid());
  if (FAILED(hr)) {
    zrdsplLogHResult(hr, "*E* Failed to create instance in CZRDSPLDriver");
    return;
  }
  // The same enumerator object is asked for its second interface, the one that binds the parse
  // names listed in its rowset.
  hr = m_pISrcRowset->QueryInterface(IID_IParseDisplayName, m_pIParse.PutVoid());
  if (FAILED(hr)) {
    zrdsplLogHResult(hr, "*E* Failed to get a QueryInterface in CZRDSPLDriver");
    return;
  }
  if (!m_pIParse) {
    m_error.SetError(ZRDSPL_MSG_INTERNAL);
    zrdsplLogLine(Depth(), ZRDSPL_LOG_ALWAYS, "%s\n", "*E* the \"g_pIParse\" is empty in Connect init\n");
    return;
  }
  if (FAILED(zrdsplGetEnumProviders(this))) {
    m_error.SetError(ZRDSPL_MSG_NO_PROVIDERS);
    zrdsplLogLine(Depth(), ZRDSPL_LOG_ALWAYS, "*E* unable to get the list of available providers\n");
  }
}

CZRDSPLDriver::~CZRDSPLDriver() {
  // Interface pointers must be released while COM is still running, so these resets and the
  // clearing of the server entries come before CoUninitialize.
  m_pIParse.Reset();
  m_pISrcRowset.Reset();
  m_pServerEntries.clear();
  m_strName.clear();
  zrdsplLogDetachInstance();
  try {
    CoFreeUnusedLibraries();
    // The driver serves no COM objects of its own, so it can always unload:
    // every successful start of COM on this thread is ended here.
    if (SUCCEEDED(m_hrComInit)) CoUninitialize();
    m_bComInitialized = FALSE;
  } catch (...) {
    CoFreeAllLibraries();
  }
  m_pStatistics.reset();  // writes logtime.txt
}

// ---------------------------------------------------------------- providers

namespace {

// One row of the sources rowset as the driver binds it.
struct SourcesRow {
  // GetData writes straight into this struct at the offsets given in s_rgSources, so a changed
  // field type or size needs the matching change in its binding.
  ULONG nameLength;
  DBSTATUS nameStatus;
  char name[ZRDSPL_PROVIDER_NAME_BYTES];
  ULONG parseLength;
  DBSTATUS parseStatus;
  WCHAR parseName[ZRDSPL_PARSE_NAME_CHARS];
  ULONG typeLength;
  DBSTATUS typeStatus;
  ULONG type;
};

// Lengths are in bytes: the 64 wide characters of the parse name are bound as 128, the 64 of the
// provider name as 64.
const DBBINDING s_rgSources[] = {
    MakeBinding(SOURCES_NAME, DBTYPE_STR, ZRDSPL_PROVIDER_NAME_BYTES, offsetof(SourcesRow, name),
         offsetof(SourcesRow, nameLength), offsetof(SourcesRow, nameStatus)),
    MakeBinding(SOURCES_PARSENAME, DBTYPE_WSTR, ZRDSPL_PARSE_NAME_CHARS * sizeof(WCHAR), offsetof(SourcesRow, parseName),
         offsetof(SourcesRow, parseLength), offsetof(SourcesRow, parseStatus)),
    MakeBinding(SOURCES_TYPE, DBTYPE_UI4, sizeof(ULONG), offsetof(SourcesRow, type), offsetof(SourcesRow, typeLength),
         offsetof(SourcesRow, typeStatus)),
};

// Takes the multidimensional sources of the fetched rows into the tables.
HRESULT TakeRows(CZRDSPLDriver *driver, IRowset *rowset, HACCESSOR accessor, const HROW *rows, DBCOUNTITEM count) {
  for (DBCOUNTITEM i = 0; i < count && driver->m_nProviders < MAX_NUM_PROVIDERS; ++i) {
    // Zeroed for each row, since a column that is null leaves its value unwritten; a missing type
    // then stays 0 and the row is passed over.
    SourcesRow row{};
    HRESULT hr = rowset->GetData(rows[i], accessor, &row);
    if (FAILED(hr)) {
      zrdsplLogFailedCall("zrdsplg", 521, "pIRowset->GetData(rghRows[ul], hAccessor, pData)");
      return hr;
    }
    // Sources of other types use no slot, so the table has no gaps.
    if (row.type != DBSOURCETYPE_DATASOURCE_MDP) continue;
    WORD n = driver->m_nProviders++;
    std::memcpy(driver->m_rgszProviderName[n].data(), row.name, sizeof row.name);
    // The last element is overwritten so that the stored name ends within its array whatever was
    // delivered; the parse name is treated likewise.
    driver->m_rgszProviderName[n].back() = '\0';
    std::memcpy(driver->m_rgwszParseName[n].data(), row.parseName, sizeof row.parseName);
    driver->m_rgwszParseName[n].back() = 0;
  }
  return S_OK;
}

HRESULT ReadProviders(CZRDSPLDriver *driver, IRowset *rowset, IAccessor *accessor) {
  HACCESSOR handle = 0;
  HRESULT hr = accessor->CreateAccessor(DBACCESSOR_ROWDATA, std::size(s_rgSources), s_rgSources, sizeof(SourcesRow),
                                        &handle, nullptr);
  if (FAILED(hr)) {
    zrdsplLogFailedCall("zrdsplg", 493,
                        "pIAccessor->CreateAccessor( DBACCESSOR_ROWDATA , NUMELEM(s_rgSources) , rgBind , dwOffset , "
                        "&hAccessor , NULL)");
    return hr;
  }
  DBCOUNTITEM count = 0;
  HROW *rows = nullptr;
  // Fewer than 32 rows give DB_S_ENDOFROWSET, which is a success code, so the rows delivered are
  // still taken.
  hr = rowset->GetNextRows(0, 0, MAX_NUM_PROVIDERS, &count, &rows);
  // Reset before the result is looked at: a repeated read starts again at slot 0, and a failed
  // fetch leaves an empty table.
  driver->m_nProviders = 0;
  if (FAILED(hr)) {
    zrdsplLogFailedCall("zrdsplg", 497, "pIRowset->GetNextRows(NULL, 0, MAX_NUM_PROVIDERS, &cRows, &rghRows)");
  } else {
    hr = TakeRows(driver, rowset, handle, rows, count);
    // The row handles are given back even when TakeRows failed, and a failure here is logged
    // without replacing its result.
    if (FAILED(rowset->ReleaseRows(count, rows, nullptr, nullptr, nullptr)))
      zrdsplLogFailedCall("zrdsplg", 534, "pIRowset->ReleaseRows(cRows, rghRows, NULL, NULL, NULL)");
  }
  // The handle array was allocated by the provider, as rows went in null; freeing null after a
  // failed fetch does nothing.
  CoTaskMemFree(rows);
  HRESULT released = accessor->ReleaseAccessor(handle, nullptr);
  if (FAILED(released)) zrdsplLogHResult(released, "*E* Release Accessor failed");
  return hr;
}

}  // namespace

HRESULT zrdsplGetEnumProviders(CZRDSPLDriver *driver) {
  if (!driver || !driver->m_pISrcRowset) return E_POINTER;
  ComPtr<IRowset> rowset;
  ComPtr<IAccessor> accessor;
  // Each step of this chain runs only if the one before succeeded, and hr carries the first
  // failure to the common handling at the end.
  HRESULT hr = driver->m_pISrcRowset->GetSourcesRowset(nullptr, IID_IRowset, 0, nullptr,
                                                       reinterpret_cast<IUnknown **>(rowset.Put()));
  if (FAILED(hr)) {
    zrdsplLogFailedCall("zrdsplg", 463,
                        "pDriver->m_pISrcRowset->GetSourcesRowset(NULL, IID_IRowset, 0, NULL, (IUnknown **) &pIRowset)");
  } else if (FAILED(hr = rowset->QueryInterface(IID_IAccessor, accessor.PutVoid()))) {
    zrdsplLogFailedCall("zrdsplg", 465, "pIRowset->QueryInterface(IID_IAccessor, (void **)&pIAccessor)");
  } else {
    hr = ReadProviders(driver, rowset.Get(), accessor.Get());
  }
  if (FAILED(hr)) {
    zrdsplLogHResult(hr, "*E* zrdsplGetEnumProviders FAILED");
    driver->m_error.SetError(ZRDSPL_MSG_NO_PROVIDERS);
  }
  return hr;
}

// ---------------------------------------------------------------- error text

namespace {

// The error records as one text; false when a call failed.
bool CollectErrorText(IErrorInfo *info, std::string &text) {
  ComPtr<IErrorRecords> records;
  if (FAILED(info->QueryInterface(IID_IErrorRecords, records.PutVoid())))
    return zrdsplLogFailedCall("zrdsplg", 1012, "pIErrorInfo->QueryInterface(IID_IErrorRecords, (void **) &pIErrorRecords)"), false;
  ULONG count = 0;
  if (FAILED(records->GetRecordCount(&count)))
    return zrdsplLogFailedCall("zrdsplg", 1013, "pIErrorRecords->GetRecordCount(&ulNumErrorRecs)"), false;
  for (ULONG i = 0; i < count; ++i) {
    ComPtr<IErrorInfo> rec;
    if (FAILED(records->GetErrorInfo(i, LOCALE_USER_DEFAULT, rec.Put())))
      return zrdsplLogFailedCall("zrdsplg", 1022, "pIErrorRecords->GetErrorInfo(i, lcid, &pIErrorInfoRec)"), false;
    // Only the first record gives its source, as a heading; two records read "source:", first
    // description, second description, each on its own line.
    if (i == 0) {
      BSTR source = nullptr;
      if (FAILED(rec->GetSource(&source)))
        return zrdsplLogFailedCall("zrdsplg", 1029, "pIErrorInfoRec->GetSource(&bstrSource)"), false;
      text += zrdsplTakeBstr(source, SIZE_MAX) + ":\n";
    }
    BSTR description = nullptr;
    if (FAILED(rec->GetDescription(&description)))
      return zrdsplLogFailedCall("zrdsplg", 1041, "pIErrorInfoRec->GetDescription(&bstrDescription)"), false;
    text += zrdsplTakeBstr(description, 511) + "\n";
  }
  return true;
}

}  // namespace

WORD zrdsplTakeErrorInfo(CZRDSPLDriver *driver) {
  if (!driver) return 3;
  try {
    ComPtr<IErrorInfo> info;
    // With no error object waiting, GetErrorInfo succeeds with S_FALSE and a null pointer, hence
    // the second test below. The call also clears the thread's error object, so it can be taken
    // only once.
    HRESULT hr = GetErrorInfo(0, info.Put());
    if (FAILED(hr)) {
      zrdsplLogFailedCall("zrdsplg", 1008, "GetErrorInfo(0, &pIErrorInfo)");
      return 3;
    }
    if (!info) return 3;
    std::string text = "\n";
    // A partly collected text is dropped and the driver's error stays as it was.
    if (!CollectErrorText(info.Get(), text)) return 3;
    zrdsplLogText("%s", text.c_str());
    // Only the text changes; the error number remains whatever was set before.
    driver->m_error.SetText(text);
    return 0;
  } catch (...) {
    driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
    return 3;
  }
}

// ---------------------------------------------------------------- helpers

std::string zrdsplWideToAnsi(const WCHAR *text, int count) {
  if (!text) return {};
  size_t n = 0;
  if (count < 0) {
    while (text[n]) ++n;
  } else {
    // A count of 0 or more is taken as given, without looking for a NUL, so the text must really
    // hold that many characters.
    n = static_cast<size_t>(count);
  }
  return WideToAnsi(text, n);
}

std::u16string zrdsplAnsiToWide(const char *text) { return AnsiToWide(text); }

int zrdsplCompareAscending(const void *a, const void *b) {
  DWORD x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  // Compared and not subtracted: 4000000000 - 5 would turn negative as an int and sort the larger
  // id first.
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Swapping the arguments reverses the order, and equal ids still give 0.
int zrdsplCompareDescending(const void *a, const void *b) { return zrdsplCompareAscending(b, a); }
