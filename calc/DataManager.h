// The data manager of a datagrid: the source of every cell value.
//
// A read is answered from the value cache of its measure slot; on a miss a
// window of uncached cells is planned around the cell, each cell's member
// expressions are translated into output byte code, all of them go to the
// data server in one cross query through the datagrid's session, and the
// results are stored. The reads and the line test are virtual so that the
// cross-tab model's tests can script values.
//
// Names: the cross-tab model calls ReRankAll, RankMemberWithValues,
// ClearCaches() (no flag) and reads flag 8 of TestLineSuppression as the
// exception ranges, as the cell-value side defines them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Collections.h"
#include "ObjectRoot.h"
#include "QGTranslator.h"
#include "RankEvaluator.h"
#include "ValueCache.h"
#include "ZRByteStream.h"
#include "ZRValue.h"
#include "wintypes.h"

class CAxisMember;
class CPrivateHeap;
class CReportAxes;
class CZRDatagrid;
class CZRServerAPI;
class CZRDimensionList;
class CTreeMember;
class CRankInfo;
class CRankCache;
class CZRException;

// Results of the value operations.
enum : int {
  DM_VALUE = 0,
  DM_NO_CACHE = 1,
  DM_CACHED_NON_VALUE = 6,
  DM_ERROR_VALUE = 7,
  DM_ABSENT = 8,
  DM_SLOT_OUTSIDE = 11,
  DM_STOP = 17,
};

// A cached cell whose value depends on the order or the ranking of an axis.
struct CCellDepend {
  DWORD rowKey;
  DWORD columnKey;
};

class CZRDataManager : public CObject {
public:
  static constexpr int kCellLimit = 300;

  explicit CZRDataManager(CPrivateHeap *pHeap);
  CZRDataManager(const CZRDataManager &) = delete;
  CZRDataManager &operator=(const CZRDataManager &) = delete;
  ~CZRDataManager() override;

  // Binds the datagrid, its session and its dimension line; 0.
  int Attach(CZRDatagrid *pDatagrid, CZRServerAPI *pSession, CZRDimensionList *pDimensionLine);
  // With bReset: every cache emptied, then the capacity computed. Without:
  // the axes whose count changed lose their dependents.
  int SetGridSize(int nRows, int nColumns, int a, int bReset);
  // Cells a request may carry; the request buffers are sized for them. 0,
  // or 1 when memory runs out.
  int SetFetchCapacity(int nCells);
  int GetFetchCapacity() const { return m_nFetchCapacity; }
  // Whole multiples of the shorter grid side, at most 300 cells.
  int ComputeFetchCapacity();
  // A changed layer with the apply flag clears the caches, then becomes
  // current.
  void SetLayer(int nLayer, BOOL bApply);
  int GetLayer() const { return m_nLayer; }
  // A changed value mode of the document clears the caches.
  void CheckValueMode();

  // The cell's value in `pValue`: 0 value, 6 cached non-value, 8 absent,
  // 11 slot outside the dimension line, 1 no cache. The layer argument does
  // not switch the current layer.
  virtual int GetCellValue(int nRow, int nColumn, int nLayer, CZRValue *pValue, int nCache, int nMode, int nList,
                           int bWithFormat);
  int GetCachedCellValue(int nRow, int nColumn, CZRValue *pValue, int nCache, int nList);
  int GetCachedMemberValue(CAxisMember *pRowMember, CAxisMember *pColumnMember, CZRValue *pValue, int nCache);
  int StoreCellValue(int nRow, int nColumn, const CZRValue *pValue, int nCache, int nList);
  // The cell of two members, fetching a run of members along the axis on a
  // miss; a rank member answers its rank (7 with an error value while it
  // has none).
  virtual int GetMemberValue(CZRValue *pValue, int nAxis, CTreeMember *pMember, CTreeMember *pOther);
  int StoreMemberValue(CAxisMember *pRowMember, CAxisMember *pColumnMember, const ZRDS_RESULT *pRecord);
  // Server-side filters: the filter's stream on the other axis against the
  // members at those indexes (actual list); results parallel to `members`,
  // failed members last with error records.
  virtual int GetLineValues(int nAxis, CZRByteStream *pStream, const CDWordArray &indexes, CPtrArray *pMembers,
                            CArray<ZRDS_RESULT, ZRDS_RESULT &> &results);
  int FetchLineValues(int nAxis, CZRByteStream *pStream, CPtrArray *pMembers,
                      CArray<ZRDS_RESULT, ZRDS_RESULT &> *pResults, int nList);
  // 1 with the format id of the member bearing the category that carries
  // the cell's own format; 0 when there is none.
  int GetServerCellFormat(int nRow, int nColumn, int *pFormatId);
  // Whether a row (axis 0) or column (axis 1) of the actual list may be
  // hidden: asked with flags 4 (zeros), 8 (the hidden ranges of the
  // member's exception definition) and 0x20 (an existing hide code does not
  // count). 1 with *pFlags = what qualified it (4, 8, both, or the hide
  // code), else 0. Cells not yet known are fetched on `nLayer`, and the
  // fetch stops at the first query that shows the line must stay.
  virtual int TestLineSuppression(int nAxis, int nLine, int nLayer, int *pFlags);

  // Plans the fetch around a missed cell into the fetch regions (mode 0 the
  // grid walk with summary strips, 1-5 fixed directions, other the cell
  // alone); the result of adding the window's rectangle. Probes use the
  // list of the read, so an axis whose display and actual lists differ
  // never probes another member than the one read.
  int PlanFetch(int nRow, int nColumn, int nMode, CValueCache *pCache, BOOL bWithFormat, int nList = 0);
  CFetchRegions &GetFetchRegions() { return m_regions; }
  // Requests the uncached cells of the regions, capacity cells at a time.
  int Fetch(CValueCache *pCache, int nList, int *pLineFlags, int *pVerdict, void *pExceptionDef);

  // Empties every value cache and the rank dependents; 0.
  int ClearCaches();
  // ClearCaches; virtual so that tests see who asks for it.
  virtual void ClearAllCaches();
  // Marks missing every cell recorded as depending on the axis; axis 2
  // does nothing (2).
  int InvalidateAxis(int nAxis);
  int InvalidateOrderDependents(int nAxis);
  CCellDepend *AddOrderDependency(int nAxis, int nIndex, int nOtherAxis, int nOtherIndex);
  CCellDepend *AddRankDependency(int nAxis, int nIndex, int nOtherAxis, int nOtherIndex);
  void InvalidateLineFormats(int nAxis, int nLine);
  void InvalidateMemberValues(int nAxis, CAxisMember *pMember);
  // Existing cache or a new one at the slot; null when it cannot be had.
  CValueCache *GetCache(int nSlot);
  CValueCache *FindCache(int nSlot) const;
  // On: at least two measure slots, two of them active; off: one, and
  // every cache but the first destroyed.
  void UseChartCache(BOOL bOn);

  // Ranks every rank member of rows, then columns, that governs or is
  // shown, each axis's summary on the dimension line meanwhile; 0.
  virtual int ReRankAll();
  // After a switch of mode (`pszSwitch` names it in warnings): a kept rank
  // whose ranked members the switch kept is made current for the slicing
  // the report now has, and saved current for the slicing its written file
  // loads with; one whose members the switch replaced, or that a reporter
  // file (`bToReporter`) cannot load current, is dropped, named in a
  // warning, and ranked afresh (for the slicing that file loads with, when
  // it is one). The number dropped.
  int CarryKeptRanks(const char *pszSwitch, BOOL bToReporter);
  // The members of the other axis that each rank member of the rows and
  // columns shows a rank for, by cube id, noted before a switch of mode;
  // after it, one such member shown where it takes no rank (a total of
  // explorer mode) is named in a warning with its rank. The number of
  // warnings.
  struct RankedMembers {
    std::string rank;                       // the rank's label
    std::vector<std::vector<DWORD>> places;  // each ranked member's cube ids, a combination's all
  };
  std::vector<RankedMembers> NoteRankedMembers();
  int WarnOfUnranked(const std::vector<RankedMembers> &noted, const char *pszSwitch, const char *pszWhy);
  // The kept ranks of a rank nested under outer members live on its
  // combination, which a switch builds anew: noted with the ranked members,
  // they are handed to the new combination by CarryKeptRanks.
  struct HeldRanks {
    std::string rank;          // the rank member's own key
    std::vector<DWORD> outer;  // the outer members' cube ids
    std::shared_ptr<CRankCache> ranks;
  };
  // The server-side filter's values: records parallel to the other axis's
  // members it sent; the members at the untranslated indexes (actual list)
  // are fetched at the ranked operand and join them. The ranks are not
  // handed back.
  virtual int RankMemberWithValues(const CPtrArray &members, const CArray<ZRDS_RESULT, ZRDS_RESULT &> &records,
                                   const CDWordArray &untranslated, CTreeMember *pMember, CRankInfo *pOverride);

  // Read by the refresh, written as AutoData by the settings writer.
  BOOL m_bAutoData = TRUE;
  // Cleared by the axes' sort.
  int32_t m_nStateWords[2] = {0, 0};

  // ---- line suppression ---------------------------------------------------------------
  // The flags of a line test.
  enum : int { LINE_ZEROS = 4, LINE_HIDDEN_RANGES = 8, LINE_IGNORE_HIDDEN = 0x20 };
  // Whether the cell where the line crosses a driven definition's driving
  // line lies in its hidden ranges (fetched alone when not known).
  int TestExceptionDriver(CZRException *pDefinition, int nLine);
  // The verdict after each query of a line test's fetch: the cells just
  // fetched examined as the test does; 0 once the line must stay.
  int TestFetchedLine(CValueCache *pCache, int *pFlags, CZRException *pDefinition);
  // With flag 4: the cell's row and column are known not to be zero.
  void MarkLineNotZero(int nRow, int nColumn, int nFlags);
  bool IsInExceptionRange(const CZRValue &value, CZRException *pDefinition);
  // Zero, or a status the application's options suppress.
  static bool IsSuppressibleValue(const CZRValue &value);

  CZRDatagrid *GetDatagrid() const { return m_pDatagrid; }
  CZRServerAPI *GetSession() const { return m_pSession; }
  CZRDimensionList *GetDimensionLine() const { return m_pDimensionLine; }
  CQGTranslator &GetTranslator() { return m_translator; }
  int GetRowCount() const;
  int GetColumnCount() const;

private:
  CReportAxes *GetAxes() const;
  // Sends the request stream; a data-server failure raises its explanation.
  int RunQuery(CValueCache *pCache, int *pLineFlags, int *pVerdict, void *pExceptionDef);
  // XQuery over the request stream into m_results; raises on failure.
  void SendRequest(int nCount);
  // The cell stream into the request (translated cells only).
  void AppendCell();
  CCellDepend *AddDependency(CArray<CCellDepend, CCellDepend &> *pLists, int nAxis, int nIndex, int nOtherAxis,
                             int nOtherIndex);
  void InvalidateList(CArray<CCellDepend, CCellDepend &> &list);
  // The error value, with its format when asked.
  void ErrorValue(CZRValue *pValue);

  int32_t m_nLayer = -1;
  std::vector<HeldRanks> m_heldRanks;
  CQGTranslator m_translator;
  CTypedPtrArray<CPtrArray, CValueCache *> m_caches;
  CZRServerAPI *m_pSession = nullptr;
  CZRDimensionList *m_pDimensionLine = nullptr;
  CZRDatagrid *m_pDatagrid = nullptr;
  int32_t m_nFetchCapacity = 0;
  int32_t m_nCellLimit = kCellLimit;
  CPrivateHeap *m_pHeap;
  CZRByteStream m_cellStream;
  CZRByteStream m_requestStream;
  int32_t m_nRequestCount = 0;
  CArray<ZRDS_RESULT, ZRDS_RESULT &> m_results;
  CFetchRegions m_regions;
  CArray<CPoint, CPoint &> m_positions;
  int32_t m_nRows = 0;
  int32_t m_nColumns = 0;
  CArray<CCellDepend, CCellDepend &> m_orderDependents[2];
  CArray<CCellDepend, CCellDepend &> m_rankDependents[2];

  // ---- line suppression ---------------------------------------------------------------
  // One cell of a line test: 1 when the cell must still be fetched, else
  // examined (flags dropped as it decides) and 0.
  int ExamineLineCell(int nRow, int nColumn, int *pFlags, CZRException *pDefinition, CValueCache *pCache);
  // Whether a cell of the running test gave the line a known value.
  BOOL m_bLineExamined = 0;

  // ---- ranking ------------------------------------------------------------------------
public:
  // One ranking pass of the rank member at (axis, index) of the list; 0.
  virtual int RankMember(int nAxis, int nIndex, int nList);
  // A ranking pass over given member and value pairs: each record's value
  // is overwritten with the member's rank, members the ranking cannot take
  // leave the records; `pOverride` stands for the member's settings when
  // the other axis is sorted by rank. 0.
  virtual int RankMemberWithValues(CArray<AxisValue, AxisValue &> *pRecords, CAxisMember *pMember,
                                   CRankInfo *pOverride);
  // +DBL_MAX when exactly one of the two is nonzero, else -DBL_MAX.
  static double GetExtremeValue(int a, int b);
  // The ranked operand of a rank key (from byte 6 on) as the whole of
  // `dest`; empty for a key too short to hold one.
  static void CopyRankOperand(CZRByteStream &dest, const CZRByteStream &rankKey);
};
