// The data manager of a datagrid: the source of every cell value.
//
// What stands here is the frame the cube-access and cross-tab code call
// into. The value caches, the fetch planning and the calculation translator
// join it later; until then no cell is cached or fetched: every read answers
// "absent", every line test "does not qualify", every store "no cache". The
// automatic-data flag, the state words, the grid size, the fetch capacity
// and the current layer are real. The reads and the line test are virtual so
// that tests can script values.
#pragma once

#include "Collections.h"
#include "ObjectRoot.h"
#include "ZRValue.h"
#include "wintypes.h"

class CPrivateHeap;
class CZRDatagrid;
class CZRServerAPI;
class CZRDimensionList;
class CTreeMember;
class CRankInfo;

// Results of the value operations.
enum : int {
  DM_VALUE = 0,
  DM_NO_CACHE = 1,
  DM_CACHED_NON_VALUE = 6,
  DM_ERROR_VALUE = 7,
  DM_ABSENT = 8,
};

class CZRDataManager : public CObject {
public:
  explicit CZRDataManager(CPrivateHeap *pHeap);
  CZRDataManager(const CZRDataManager &) = delete;
  CZRDataManager &operator=(const CZRDataManager &) = delete;
  ~CZRDataManager() override = default;

  // Binds the datagrid, its session and its dimension line; 0.
  int Attach(CZRDatagrid *pDatagrid, CZRServerAPI *pSession, CZRDimensionList *pDimensionLine);
  // Records the grid size; nothing is cached to drop. 0.
  int SetGridSize(int nRows, int nColumns, int a, int bReset);
  // Records the cells a request may carry; 0.
  int SetFetchCapacity(int nCells);
  int GetFetchCapacity() const { return m_nFetchCapacity; }
  // A changed layer with the apply flag clears the caches, then becomes
  // current.
  void SetLayer(int nLayer, BOOL bApply);
  int GetLayer() const { return m_nLayer; }

  // The cell's value: nothing is fetched yet, so `value` is left missing and
  // the answer is DM_ABSENT.
  virtual int GetCellValue(int nRow, int nColumn, int nLayer, CZRValue *pValue, int nCache, int nFlags, int a,
                           int b);
  // No cache holds values yet: DM_NO_CACHE.
  int StoreCellValue(int nRow, int nColumn, const CZRValue *pValue, int nCache, int nFlag);
  // No value can be formed yet: the value gets status 8, the answer is 7.
  virtual int GetMemberValue(CZRValue *pValue, int nAxis, CTreeMember *pMember, CTreeMember *pOther);
  int StoreMemberValue(CTreeMember *pRowMember, CTreeMember *pColumnMember, const ZRDS_RESULT *pRecord);
  // Fetches nothing yet: the results stay empty and the answer is DM_ABSENT.
  virtual int GetLineValues(int nAxis, const CDWordArray &indexes, CArray<ZRDS_RESULT, ZRDS_RESULT &> &results);
  // No line qualifies for suppression yet: 0 with no flag matched.
  virtual int TestLineSuppression(int nAxis, int nLine, int nLayer, int *pFlags);

  // Empties every value cache (there is none yet); 0.
  int ClearCaches();
  // ClearCaches; virtual so that tests see who asks for it.
  virtual void ClearAllCaches();
  // Nothing is cached or depends on an axis yet: these change nothing.
  int InvalidateAxis(int nAxis);
  void InvalidateLineFormats(int nAxis, int nLine);
  void InvalidateMemberValues(int nAxis, CTreeMember *pMember);

  // No rank member exists yet: nothing is ranked; 0.
  int ReRankAll();
  int RankMemberWithValues(const CArray<ZRDS_RESULT, ZRDS_RESULT &> *pRecords, CTreeMember *pMember,
                           CRankInfo *pOverride);

  // Read by the refresh, written as AutoData by the settings writer.
  BOOL m_bAutoData = TRUE;
  // Cleared by the axes' sort.
  int32_t m_nStateWords[2] = {0, 0};

  CZRDatagrid *GetDatagrid() const { return m_pDatagrid; }
  CZRServerAPI *GetSession() const { return m_pSession; }
  CZRDimensionList *GetDimensionLine() const { return m_pDimensionLine; }
  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nColumns; }

private:
  CPrivateHeap *m_pHeap;
  CZRDatagrid *m_pDatagrid = nullptr;
  CZRServerAPI *m_pSession = nullptr;
  CZRDimensionList *m_pDimensionLine = nullptr;
  int32_t m_nLayer = -1;
  int32_t m_nFetchCapacity = 0;
  int32_t m_nRows = 0;
  int32_t m_nColumns = 0;
};
