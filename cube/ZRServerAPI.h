// The data-server session of a datagrid: starting the client library,
// opening a cube (or adopting the caller's handle), the open record and its
// indexes, the status check, closing, the metadata reads with their caches
// and the handling of data-server errors.
//
// The session lives on its datagrid's private heap: it is allocated from the
// heap that is current when it is made and freed into the heap that is
// current when it is deleted. Its first member is the 16-bit cube handle,
// which request builders read directly.
#pragma once

#include <cstddef>

#include "CString.h"
#include "Collections.h"
#include "Credentials.h"
#include "LocaleTable.h"
#include "ObjectRoot.h"
#include "ParamBlock.h"
#include "wintypes.h"
#include "zrds32.h"

// Results of the session's operations.
enum : LONG {
  ZRS_OK = 0,
  ZRS_NO_MEMORY = 1,
  ZRS_NO_OUTPUT = 2,
  ZRS_NO_ENTITY = 5,
  ZRS_FAILED = 6,
  ZRS_WRONG_CLIENT = 18
};

// The message reported when the data-server client cannot be started.
constexpr UINT kClientStartMessage = 8000;
constexpr UINT kCubeInvalidMessage = 20114;
constexpr UINT kCubeFailedMessage = 20115;

// The client interface level this converter speaks.
constexpr DWORD kClientVersion = 27;

// What the session tells about its cube file, and how a conversion names
// the cube to open (cube path first).
struct CConnectionInfo {
  CString cubePath;
  CTime fileTime;
  CString description;
  CString title;
  CString further1;
  CString further2;
};

// Process-wide state the application drives. While a conversion runs the
// client is not started again.
void SetConversionInProgress(BOOL running);
BOOL IsConversionInProgress();

// Called once when the connection to the data server is found lost; the
// application releases its cached logons there. Null: nothing is called.
using LostConnectionHandler = void (*)();
void SetLostConnectionHandler(LostConnectionHandler handler);

class CEntityCollectionBase;

class CZRServerAPI {
public:
  static constexpr int kDefaultCacheSize = 100;

  CZRServerAPI();
  CZRServerAPI(const CZRServerAPI &) = delete;
  CZRServerAPI &operator=(const CZRServerAPI &) = delete;
  ~CZRServerAPI();

  // On the current private heap (global allocator when none).
  static void *operator new(size_t bytes);
  static void operator delete(void *block);

  // ---- client start ----------------------------------------------------------
  // 0 when the client speaks interface level 27, else 18.
  static LONG CheckClientVersion();
  // 0, or 6 when the client gives no handle; does nothing while a
  // conversion runs.
  static LONG InitialiseClient();
  // The version check, then the start; a client of the wrong level is not
  // started. Raises the text of message 8000 as a CString when either fails.
  static void StartClient();
  static DWORD GetClientHandle();

  // ---- open and close --------------------------------------------------------
  void Reset();
  BOOL SetLocale(const char *code);
  void SetConnectString(const char *text) { m_strConnectString = text ? text : ""; }
  const CString &GetConnectString() const { return m_strConnectString; }
  const CString &GetCubePath() const { return m_strCubePath; }
  BOOL IsOpen() const { return m_handle != 0; }
  WORD GetHandle() const { return m_handle; }
  // Takes over a cube the caller already holds; Open then only reads it.
  void AdoptHandle(WORD handle) { m_handle = handle; }
  void SetKeepOpen(BOOL keep) { m_bKeepOpen = keep; }
  BOOL GetKeepOpen() const { return m_bKeepOpen; }
  // Null selects the default record; the record must outlive the session's
  // opens.
  void SetCredentials(const Credentials *credentials) { m_pCredentials = credentials; }

  // 0, or raises CMDCException (by pointer).
  LONG Open(void *unused = nullptr);
  LONG Close();
  void GetCubeFileInfo(CConnectionInfo &info) const;
  void GetStatusText(CString &text);

  // ---- what the open gave ----------------------------------------------------
  const ZRDS_INFO &GetOpenRecord() const { return m_openRecord; }
  WORD GetDimensionCount() const { return m_openRecord.header.dimensionCount; }
  WORD GetLevelCount() const { return m_openRecord.header.levelCount; }
  WORD GetMeasureCount() const { return m_openRecord.header.measureCount; }
  DWORD GetMeasuresDimensionId() const { return m_openRecord.header.measuresDimensionId; }
  DWORD GetCurrentPeriodId() const { return m_openRecord.header.currentPeriodId; }
  const CDWordArray &GetDimensionIds() const { return m_dimensionIds; }
  const CDWordArray &GetLevelIdArray() const { return m_levelIds; }
  const DWORD *GetMeasureIds(WORD &count) const;
  WORD GetCurrencyCount() const { return m_nCurrencyCount; }
  const ZRDS_CURRENCY *GetCurrencies() const { return m_pCurrencies; }
  // Currency records by the address of their code text.
  const CMap<const char *, const char *, ZRDS_CURRENCY *, ZRDS_CURRENCY *> &GetCurrencyMap() const {
    return m_currencyMap;
  }
  const CString &GetTitle() const { return m_strTitle; }
  const CString &GetDescription() const { return m_strDescription; }
  CTime GetFileTime() const { return m_fileTime; }
  BOOL HasOptionBlock() const { return m_bOptionBlockPresent; }
  const COpenOptions &GetOptions() const { return m_options; }
  BOOL IsLost() const { return m_bLost; }
  LocaleInfo *GetLocale() const { return m_pLocale; }
  CLocaleTable *GetLocaleTable() const { return m_pLocaleTable; }

  // ---- categories ------------------------------------------------------------
  LONG GetCategory(DWORD id, const ZRDS_CATEGORY *&record);
  LONG GetCategoryRecord(DWORD id, ZRDS_CATEGORY *out);
  LONG GetCategoryDimension(DWORD id, DWORD &out);
  LONG GetCategoryLevel(DWORD id, DWORD &out);
  LONG GetCategoryStatus(DWORD id, DWORD &out);
  LONG GetRollupChildCount(DWORD id, WORD &out);
  LONG GetChildCount(DWORD id, WORD &out);
  LONG GetRollupParentCount(DWORD id, WORD &out);
  LONG GetParentCount(DWORD id, WORD &out);
  BOOL IsMeasureCategory(DWORD id);
  LONG ResolveCategoryLink(DWORD id, DWORD &out);
  LONG SetCacheSize(int size);

  // ---- relations -------------------------------------------------------------
  LONG GetChildren(DWORD id, CDWordArray &ids, WORD &count, BYTE rollup);
  LONG GetParents(DWORD id, CDWordArray &ids, WORD &count, BYTE rollup);
  // 0 also on failure, which pFailed reports when given.
  BOOL HasChildren(DWORD id, BYTE rollup, BOOL *pFailed = nullptr);
  BOOL HasParents(DWORD id, BYTE rollup, BOOL *pFailed = nullptr);
  LONG GetDepth(DWORD id, DWORD *count);
  LONG FindMeasureCategory(DWORD id, DWORD &out);
  LONG GetAncestorsInPath(DWORD id, DWORD pathId, CDWordArray &ids);
  // The levels below (above) the given levels; the result is the client's
  // status.
  LONG GetChildLevels(const DWORD *levelIds, WORD levelCount, CDWordArray &ids, WORD &count);
  LONG GetParentLevels(const DWORD *levelIds, WORD levelCount, CDWordArray &ids, WORD &count);
  // The same for the ids of an entity collection (a level collection, or a
  // category collection whose categories stand for their levels).
  LONG GetChildLevels(CEntityCollectionBase &levels, CDWordArray &ids, WORD &count);
  LONG GetParentLevels(CEntityCollectionBase &levels, CDWordArray &ids, WORD &count);
  LONG GetLevelList(CDWordArray &ids, WORD &count);

  // ---- records of the cube's fixed parts -------------------------------------
  LONG GetLevel(DWORD id, ZRDS_LEVEL *out);
  LONG GetDimension(DWORD id, ZRDS_DIMENSION *out);
  LONG GetMeasure(DWORD id, ZRDS_MEASURE *out);

  // ---- texts -----------------------------------------------------------------
  LONG GetText(CString &out, DWORD id, WORD kind);
  LONG GetTextOfKind(CString &out, DWORD id, WORD kind);

  // ---- queries: the client's status; failures went through HandleError ------
  WORD XQuery(const DWORD *contextIds, const BYTE *request, DWORD requestLength, DWORD requestCount,
              DWORD option, ZRDS_RESULT *results);
  WORD QueryEx(DWORD flags, const BYTE *request, DWORD requestLength, DWORD code, DWORD option,
               void **result);
  WORD FilterQuery(DWORD conditionLength, const BYTE *conditions, const BYTE *globals,
                   const DWORD *contextIds, DWORD layerLength, const BYTE *layers,
                   const ZRDS_FILTER_REQUEST *rows, const ZRDS_FILTER_REQUEST *columns,
                   ZRDS_FILTER_RESULT **result);
  WORD ResolveNames(const BYTE *block, WORD dimensionCount, ZRDS_DIMENSION *dimensions, WORD nameCount,
                    ZRDS_CATEGORY *categories);
  // The id of the category found, -1 on failure.
  LONG FindCategory(DWORD dimensionId, const char *name);
  WORD GetHeader(const char *cubePath, char *title, char *description);
  WORD DestroyQueryResult(void *result);

  // ---- errors ----------------------------------------------------------------
  void HandleError();
  WORD GetLastError() const;
  static BOOL IsLogonError(WORD code);

private:
  using CategoryMap = CMap<DWORD, DWORD, ZRDS_CATEGORY *, ZRDS_CATEGORY *>;

  // Open
  WORD OpenCube(const CString &connectString, WORD &error);
  BOOL ReadOpenInfo(WORD handle);
  void IndexOpenRecord();
  void AfterOpen();
  void CheckStatus();
  [[noreturn]] void ThrowOpenFailure(WORD error);
  // Gives the result record back to the client (when held) and forgets
  // every pointer into it.
  void ReleaseOpenInfo(BOOL giveBack);
  WORD ReadStatusWord(BOOL &known);

  // Categories
  ZRDS_CATEGORY *FindInRing(DWORD id);
  void StoreInRing(const ZRDS_CATEGORY &record);
  void FreeRing();
  // Forgets every record, keeping the ring's room.
  void EmptyRing();
  LONG GetRelatives(DWORD id, CDWordArray &ids, WORD &count, BYTE rollup, BOOL children);
  LONG GetLevelsOf(const DWORD *levelIds, WORD levelCount, CDWordArray &ids, WORD &count, BOOL children);
  LONG GetLevelsOf(CEntityCollectionBase &levels, CDWordArray &ids, WORD &count, BOOL children);
  // Routes a failed status to HandleError and hands the status back.
  WORD Checked(WORD status);

  // Errors
  void OnConnectionLost();
  // The category ring and the locale table.
  void FreeOwned();

  WORD m_handle = 0;
  CString m_strCubePath;
  CTime m_fileTime;
  CString m_strDescription;
  CString m_strTitle;
  CString m_strConnectString;
  // Why the last open failed when the session itself refused it, before
  // the data server was asked or after it answered; empty otherwise.
  CString m_strOwnFailure;
  ZRDS_INFO m_openRecord;
  const ZRDS_CUBE_STATUS *m_pStatusRecord = nullptr;
  const DWORD *m_pMeasureIdData = nullptr;
  const ZRDS_CURRENCY *m_pCurrencies = nullptr;
  WORD m_nCurrencyCount = 0;
  CDWordArray m_dimensionIds;
  CDWordArray m_levelIds;
  CDWordArray m_measureIds;
  CMap<DWORD, DWORD, ZRDS_DIMENSION *, ZRDS_DIMENSION *> m_dimensionMap;
  CategoryMap m_rootMap;
  CMap<DWORD, DWORD, ZRDS_LEVEL *, ZRDS_LEVEL *> m_levelMap;
  CMap<DWORD, DWORD, ZRDS_MEASURE *, ZRDS_MEASURE *> m_measureMap;
  CMap<const char *, const char *, ZRDS_CURRENCY *, ZRDS_CURRENCY *> m_currencyMap;
  BOOL m_bOptionBlockPresent = 0;
  BOOL m_bLost = 0;
  const Credentials *m_pCredentials = nullptr;
  LocaleInfo *m_pLocale = nullptr;
  CLocaleTable *m_pLocaleTable = nullptr;
  BOOL m_bKeepOpen = 0;

  // The category ring cache.
  ZRDS_CATEGORY m_inlineSlot;
  ZRDS_CATEGORY *m_pRingBase = nullptr;
  LONG m_nRingCapacity = 0;
  LONG m_nRingCount = 0;
  ZRDS_CATEGORY *m_pLastHit = nullptr;
  ZRDS_CATEGORY *m_pRingHigh = nullptr;
  ZRDS_CATEGORY *m_pRingNext = nullptr;

  ZRDS_OPEN_RESULT m_openResult;
  BOOL m_bOpenResultHeld = 0;
  COpenOptions m_options;
};
