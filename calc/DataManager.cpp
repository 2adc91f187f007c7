/*
 * Answers reads of grid values from one value cache per measure slot and fetches what is missing
 * from the data server. A cell read checks its cache, plans a region around the miss, translates
 * each uncached cell into a request stream, sends that stream as one query, stores the records and
 * looks the cell up again. Member and line reads follow the same translate, append and send path
 * with loops of their own. These paths share m_cellStream, m_requestStream and m_results, so one
 * request must be finished and its records taken before the next begins. Attach has to come before
 * a fetch. Cache entries are found by row and column keys alone, which is why a change of layer or
 * value mode empties the caches.
 */
#include "DataManager.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "AxisMember.h"
#include "CategoryExpression.h"
#include "MainDoc.h"
#include "MemoryException.h"
#include "MessageText.h"
#include "RankCache.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "ZRDSClient.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

// Restores the translator's list kind on every way out.
class CListScope {
public:
  // A list of 0 means "keep the translator's current list", so code inside the scope asks the
  // translator for its list rather than using the number it was given.
  CListScope(CQGTranslator &translator, int nList) : m_translator(translator), m_nSaved(translator.GetList()) {
    if (nList) translator.SetList(nList);
  }
  ~CListScope() { m_translator.SetList(m_nSaved); }
  CListScope(const CListScope &) = delete;
  CListScope &operator=(const CListScope &) = delete;

private:
  CQGTranslator &m_translator;
  int m_nSaved;
};

// Makes a measure slot current for a read and puts the previous one back.
class CSlotScope {
public:
  // Relies on SetCurrentMeasureSlot handing back the slot that was current before. A null
  // dimension line makes the whole scope a no-op.
  CSlotScope(CZRDimensionList *pLine, int nSlot)
      : m_pLine(pLine), m_nSaved(pLine ? pLine->SetCurrentMeasureSlot(nSlot) : 0) {}
  ~CSlotScope() {
    if (m_pLine) m_pLine->SetCurrentMeasureSlot(m_nSaved);
  }
  CSlotScope(const CSlotScope &) = delete;
  CSlotScope &operator=(const CSlotScope &) = delete;

private:
  CZRDimensionList *m_pLine;
  int m_nSaved;
};

// Runs f; running out of memory in it gives 1.
template <class F> int OneWhenOutOfMemory(F &&f) {
  // Other exceptions pass through, so an error text raised by SendRequest still reaches the caller
  // of the read.
  try {
    return f();
  } catch (const CMemoryException &) {
    return 1;
  } catch (const std::bad_alloc &) {
    return 1;
  }
}

// Stands in for the record of a member that could not be translated, so that result arrays stay
// parallel to member arrays.
ZRDS_RESULT ErrorRecord() {
  ZRDS_RESULT r{};
  r.status = ZRDS_CELL_ERROR;
  r.valueType = ZRDS_VALUE_DOUBLE;
  r.value.doubleValue = 0.0;
  return r;
}

}  // namespace

CZRDataManager::CZRDataManager(CPrivateHeap *pHeap)
    : m_translator(5, 3, nullptr), m_pHeap(pHeap), m_cellStream(20), m_requestStream(20) {}

CZRDataManager::~CZRDataManager() {
  // The caches are the only attached objects owned here; the datagrid, session and dimension line
  // are borrowed. Deleting an empty slot's null pointer has no effect.
  for (int i = 0; i < m_caches.GetSize(); ++i) delete m_caches[i];
  m_caches.RemoveAll();
}

// The translator gets the same session and datagrid, so both must be rebound together. Values
// already cached are left in place.
int CZRDataManager::Attach(CZRDatagrid *pDatagrid, CZRServerAPI *pSession, CZRDimensionList *pDimensionLine) {
  m_pDatagrid = pDatagrid;
  m_pSession = pSession;
  m_pDimensionLine = pDimensionLine;
  m_translator.SetSession(pSession);
  m_translator.SetDatagrid(pDatagrid);
  return 0;
}

CReportAxes *CZRDataManager::GetAxes() const { return m_pDatagrid ? m_pDatagrid->GetAxes() : nullptr; }

int CZRDataManager::GetRowCount() const {
  CReportAxes *pAxes = GetAxes();
  return pAxes ? pAxes->GetMemberCount(0, 0) : 0;
}

int CZRDataManager::GetColumnCount() const {
  CReportAxes *pAxes = GetAxes();
  return pAxes ? pAxes->GetMemberCount(1, 0) : 0;
}

// ---- sizing -----------------------------------------------------------------------

int CZRDataManager::SetFetchCapacity(int nCells) {
  if (nCells < 0) return 1;
  return OneWhenOutOfMemory([&] {
    m_nFetchCapacity = nCells;
    // The streams, positions and results are sized together: Fetch writes m_positions by request
    // index without a bounds check and counts on the capacity for it.
    m_requestStream.EnsureSize(7 * nCells);
    m_positions.SetSize(nCells);
    m_results.SetSize(nCells);
    for (int i = 0; i < nCells; ++i) {
      m_positions[i] = CPoint(0, 0);
      m_results[i] = ZRDS_RESULT{};
    }
    return 0;
  });
}

// Picks a capacity that holds whole lines of the shorter side. A 40 by 100 grid has 4000 cells,
// over the limit of 300, so 300 / 40 = 7 lines give 280 cells. A 500 by 400 grid cannot fit one
// line and gets 300; a 10 by 20 grid also gets the full 300. An empty grid keeps the capacity it
// had.
int CZRDataManager::ComputeFetchCapacity() {
  // Widened before multiplying, as the product of two large counts would overflow an int and
  // defeat the comparison with the limit.
  int64_t n = int64_t(m_nRows) * m_nColumns;
  if (n <= 0) return 0;
  int nCapacity = m_nCellLimit;
  if (n > m_nCellLimit) {
    int m = std::min(m_nRows, m_nColumns);
    nCapacity = m < m_nCellLimit ? m * (m_nCellLimit / m) : m_nCellLimit;
  } else if (n == m_nCellLimit) {
    nCapacity = int(n);
  }
  // The request buffers are sized once per change.
  return nCapacity == m_nFetchCapacity ? 0 : SetFetchCapacity(nCapacity);
}

int CZRDataManager::SetGridSize(int nRows, int nColumns, int, int bReset) {
  if (bReset) {
    m_nRows = nRows;
    m_nColumns = nColumns;
    int r = 0;
    // The first cache that fails ends the resizing: later ones are not called, and the capacity is
    // not recomputed.
    for (int i = 0; i < m_caches.GetSize(); ++i)
      if (m_caches[i]) r = r ? r : m_caches[i]->SetGridSize(nRows, nColumns);
    return r ? r : ComputeFetchCapacity();
  }
  // The new counts are compared with what the axes report now, not with m_nRows and m_nColumns,
  // which are only the sizes last passed in.
  BOOL bRows = nRows != GetRowCount(), bColumns = nColumns != GetColumnCount();
  m_nRows = nRows;
  m_nColumns = nColumns;
  int r = 0;
  if (bRows) r = InvalidateAxis(0);
  if (bColumns && !r) r = InvalidateAxis(1);
  int c = ComputeFetchCapacity();
  return r ? r : c;
}

void CZRDataManager::SetLayer(int nLayer, BOOL bApply) {
  if (!bApply || nLayer == m_nLayer) return;
  // Entries carry no layer, so values of the old layer would otherwise be answered for the new
  // one. Without bApply the call changes nothing.
  ClearCaches();
  m_nLayer = nLayer;
}

// Runs at the start of each cell read, before the cache is looked at, so that a value computed
// under the former mode is not returned.
void CZRDataManager::CheckValueMode() {
  CMainDoc *pDoc = m_pDatagrid ? m_pDatagrid->GetDocument() : nullptr;
  if (!pDoc || pDoc->GetValueMode() == m_translator.GetValueMode()) return;
  m_translator.SetValueMode(pDoc->GetValueMode());
  ClearCaches();
}

// ---- caches -----------------------------------------------------------------------

CValueCache *CZRDataManager::FindCache(int nSlot) const {
  return nSlot >= 0 && nSlot < m_caches.GetSize() ? m_caches[nSlot] : nullptr;
}

// Creates the cache on first use, and null covers a negative slot, a failed Reset and lack of
// memory alike. Asking for slot 3 when only slot 0 exists grows the array to 4 entries, so loops
// over m_caches must expect null gaps.
CValueCache *CZRDataManager::GetCache(int nSlot) {
  if (nSlot < 0) return nullptr;
  if (CValueCache *pCache = FindCache(nSlot)) return pCache;
  try {
    // The cache reaches the document's format list through the axes.
    auto *pCache = new CValueCache(GetAxes(), nullptr);
    if (!pCache->Reset()) {
      delete pCache;
      return nullptr;
    }
    if (nSlot >= m_caches.GetSize()) m_caches.SetSize(nSlot + 1);
    m_caches[nSlot] = pCache;
    return pCache;
  } catch (const CMemoryException &) {
    return nullptr;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// Rank dependents name cells whose cached values are now gone, so they are dropped too. Order
// dependents stay listed until their axis is invalidated.
int CZRDataManager::ClearCaches() {
  for (int i = 0; i < m_caches.GetSize(); ++i)
    if (m_caches[i]) m_caches[i]->Clear();
  m_rankDependents[0].RemoveAll();
  m_rankDependents[1].RemoveAll();
  return 0;
}

void CZRDataManager::ClearAllCaches() { ClearCaches(); }

// Turning the chart cache on only raises the slot counts; a line with three slots keeps them.
// Turning it off destroys the caches from slot 1 up, so pointers to them obtained from GetCache
// must not be kept across this call.
void CZRDataManager::UseChartCache(BOOL bOn) {
  if (bOn) {
    if (m_pDimensionLine) {
      if (m_pDimensionLine->GetMeasureSlotCapacity() < 2) m_pDimensionLine->SetMeasureSlotCount(2);
      if (m_pDimensionLine->GetVisibleMeasureSlots() < 2) m_pDimensionLine->SetVisibleMeasureSlots(2);
    }
    return;
  }
  if (m_pDimensionLine) m_pDimensionLine->SetVisibleMeasureSlots(1);
  for (int i = 1; i < m_caches.GetSize(); ++i) delete m_caches[i];
  if (m_caches.GetSize() > 1) m_caches.SetSize(1);
}

void CZRDataManager::ErrorValue(CZRValue *pValue) {
  if (!pValue) return;
  pValue->SetStatus(ZRV_ERROR);
  pValue->m_pFormat = nullptr;
}

// ---- reads ------------------------------------------------------------------------

int CZRDataManager::GetCellValue(int nRow, int nColumn, int nLayer, CZRValue *pValue, int nCache, int nMode,
                                 int nList, int bWithFormat) {
  SetLayer(nLayer, 0);  // the document switches layers; a read does not
  CheckValueMode();
  CValueCache *pCache = GetCache(nCache);
  if (!pCache) {
    ErrorValue(pValue);
    return DM_NO_CACHE;
  }
  if (m_pDimensionLine && nCache >= m_pDimensionLine->GetMeasureSlotCapacity()) {
    ErrorValue(pValue);
    return DM_SLOT_OUTSIDE;
  }
  // The slot stays current through lookup, planning and fetch, and is restored even when the fetch
  // raises an error.
  CSlotScope slot(m_pDimensionLine, nCache);
  int r = pCache->Lookup(nRow, nColumn, pValue, nList, bWithFormat);
  if (r == DM_ABSENT) {
    // Regions left from an earlier fetch would be requested again along with this one.
    m_regions.Clear();
    int p = PlanFetch(nRow, nColumn, nMode, pCache, bWithFormat, nList);
    if (p != 0) return p;
    int f = Fetch(pCache, nList, nullptr, nullptr, nullptr);
    if (f != 0) return f;
    // The fetch only fills the cache, so the value has to be looked up again. A cell whose
    // translation failed was not requested, and the read still ends as absent.
    r = pCache->Lookup(nRow, nColumn, pValue, nList, bWithFormat);
  }
  return r;
}

// Neither creates a cache nor contacts the server. A slot without a cache counts as a successful
// read of a missing value.
int CZRDataManager::GetCachedCellValue(int nRow, int nColumn, CZRValue *pValue, int nCache, int nList) {
  CValueCache *pCache = FindCache(nCache);
  if (!pCache) {
    pValue->SetStatus(ZRV_MISSING);
    return 0;
  }
  return pCache->Lookup(nRow, nColumn, pValue, nList, 1);
}

int CZRDataManager::GetCachedMemberValue(CAxisMember *pRowMember, CAxisMember *pColumnMember, CZRValue *pValue,
                                         int nCache) {
  CValueCache *pCache = FindCache(nCache);
  pValue->SetStatus(ZRV_MISSING);
  if (!pCache) return 0;
  // A null member is looked up under key 0, the same convention GetMemberValue uses.
  CZRValue *pEntry = pCache->Find(pRowMember ? pRowMember->GetKeyId() : 0, pColumnMember ? pColumnMember->GetKeyId() : 0);
  if (!pEntry) return DM_ABSENT;
  if (pEntry->status == ZRV_VALUE) {
    pValue->CopyResult(*pEntry);
    return 0;
  }
  // A cached entry that is neither a value nor missing returns 0, yet pValue keeps the missing
  // status set above; callers must check the status as well as the result.
  return pEntry->status == ZRV_MISSING ? DM_ABSENT : 0;
}

int CZRDataManager::StoreCellValue(int nRow, int nColumn, const CZRValue *pValue, int nCache, int nList) {
  CValueCache *pCache = GetCache(nCache);
  return pCache ? pCache->StoreValue(nRow, nColumn, pValue, nList) : DM_NO_CACHE;
}

int CZRDataManager::StoreMemberValue(CAxisMember *pRowMember, CAxisMember *pColumnMember, const ZRDS_RESULT *pRecord) {
  // Values may come before any cell was read (the server-side filter).
  CValueCache *pCache = GetCache(0);
  return pCache ? pCache->StoreMemberValue(pRowMember, pColumnMember, pRecord) : DM_NO_CACHE;
}

// ---- fetching ---------------------------------------------------------------------

int CZRDataManager::PlanFetch(int nRow, int nColumn, int nMode, CValueCache *pCache, BOOL bWithFormat, int nList) {
  CFetchWindow window;
  window.Init(nRow, nColumn, m_nFetchCapacity, pCache, nList, bWithFormat);
  auto run = [](auto step) {
    while (step()) {
    }
  };
  auto right = [&] { return window.GrowRight(1); };
  auto left = [&] { return window.GrowLeft(1); };
  auto down = [&] { return window.GrowDown(1); };
  auto up = [&] { return window.GrowUp(1); };
  switch (nMode) {
    case 0: {
      window.ClampBounds();
      CCellKeyMap &keys = pCache->GetKeyMap();
      // With more rows than columns the window first widens across the columns, then adds rows. On
      // a 100 by 40 grid with a capacity of 280 this can give 7 complete rows of 40.
      if (keys.MemberCount(0, nList) > keys.MemberCount(1, nList)) {
        run(right);
        // The first step is both the test and the first growth. Upward growth is tried only when
        // not even one row could be added below.
        if (down())
          run(down);
        else
          run(up);
      } else {
        run(down);
        if (right())
          run(right);
        else
          run(left);
      }
      CRect strip;
      // Summary cells lie outside the grown rectangle and are added as separate strips; a nonzero
      // result from AddRect abandons the plan.
      if (window.SummaryRow(strip) && m_regions.AddRect(strip)) return 1;
      if (window.SummaryColumn(strip) && m_regions.AddRect(strip)) return 1;
      if (window.Corner(strip) && m_regions.AddRect(strip)) return 1;
      break;
    }
    case 1: run(right); run(down); break;
    case 2: run(right); run(up); break;
    case 3: run(down); run(right); break;
    case 4: run(right); break;
    case 5: run(down); break;
    default: break;
  }
  return m_regions.AddRect(window.GetRect());
}

void CZRDataManager::AppendCell() {
  // Translation has just written to this stream, so it is rewound for the append to take the cell
  // from its start.
  m_cellStream.SetPosition(0);
  m_requestStream.Append(m_cellStream);
}

// Walks the planned cells and sends them in batches: with a capacity of 300, 650 uncached cells
// that all translate go out as 300, 300 and 50. When pVerdict is given, each batch is judged as it
// arrives and a verdict of 0 leaves the remaining cells unfetched.
int CZRDataManager::Fetch(CValueCache *pCache, int nList, int *pLineFlags, int *pVerdict, void *pExceptionDef) {
  CListScope list(m_translator, nList);
  if (m_nFetchCapacity <= 0 && SetFetchCapacity(m_nCellLimit)) return 1;
  // An error raised during an earlier request skips the resets at the end, so leftovers are
  // cleared here as well.
  m_requestStream.Reset();
  m_nRequestCount = 0;
  int r = OneWhenOutOfMemory([&] {
    int q = 0;
    CFetchRegions::Iterator it;
    // There is no increment because Next advances the iterator; IsEnd inside the body therefore
    // tells whether the cell in hand is the last.
    for (m_regions.Begin(it); !m_regions.IsEnd(it);) {
      int nRow = 0, nColumn = 0;
      m_regions.Next(it, nRow, nColumn);
      // Tested in the list of the read, the list the results are stored in.
      if (!pCache->IsCached(nRow, nColumn, m_translator.GetList())) {
        m_cellStream.Reset();
        // Decided by what the translator reports: a failed or missing cell
        // is dropped (read as absent, translated again next time), while a
        // cell whose translation is one constant is requested.
        if (m_translator.TranslateCell(nRow, nColumn, m_nLayer, m_cellStream) == QG_CELL_TRANSLATED) {
          AppendCell();
          // Points hold the column in x and the row in y. The index must match the cell's place in
          // the request, since records are paired with positions by index.
          m_positions[m_nRequestCount] = CPoint(nColumn, nRow);
          ++m_nRequestCount;
        }
      }
      // Stands outside the cache test on purpose: when the last cells are already cached or do not
      // translate, the partly filled batch must still be sent.
      if (m_nRequestCount >= m_nFetchCapacity || (m_regions.IsEnd(it) && m_nRequestCount > 0)) {
        q = RunQuery(pCache, pLineFlags, pVerdict, pExceptionDef);
        if ((pVerdict && *pVerdict == 0) || q == DM_STOP) break;
      }
    }
    return q;
  });
  m_nRequestCount = 0;
  m_requestStream.Reset();
  return r;
}

// Leaves nCount records in m_results in request order, valid until the next request overwrites
// them. Every failure leaves by exception, so a normal return means the records can be read.
void CZRDataManager::SendRequest(int nCount) {
  if (!m_pSession || !m_pDimensionLine) ThrowErrorText("The report is not bound to a data server.");
  int nIds = 0;
  const DWORD *pContext = m_pDimensionLine->GetContextIds(nIds);
  // FetchLineValues sends all its members at once, without regard to the fetch capacity, so the
  // buffer may have to grow before the server call fills it.
  if (m_results.GetSize() < nCount) m_results.SetSize(nCount);
  WORD status = m_pSession->XQuery(pContext, m_requestStream.GetData(), DWORD(m_requestStream.GetLength()),
                                   DWORD(nCount), 0, m_results.GetData());
  if (status == 0) return;
  CString text = ZrdsExplainText(m_pSession->GetHandle(), kExplainCapacity);
  if (text.IsEmpty()) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "The data server failed with error %u.", unsigned(status));
    text = buffer;
  }
  ThrowErrorText(text);
}

int CZRDataManager::RunQuery(CValueCache *pCache, int *pLineFlags, int *pVerdict, void *pExceptionDef) {
  SendRequest(m_nRequestCount);
  for (int i = 0; i < m_nRequestCount; ++i)
    pCache->StoreResult(m_positions[i].y, m_positions[i].x, &m_results[i], m_translator.GetList());
  // Judged after the records are stored and while m_nRequestCount and m_positions still describe
  // this batch; clearing the count earlier would leave no cells to examine.
  if (pVerdict) *pVerdict = TestFetchedLine(pCache, pLineFlags, static_cast<CZRException *>(pExceptionDef));
  m_nRequestCount = 0;
  m_requestStream.Reset();
  return 0;
}

// Tries a cached value first, then a rank, and only then the server. pMember lies on nAxis and
// pOther on the opposite axis; the keys lambda turns the pair into row and column order.
int CZRDataManager::GetMemberValue(CZRValue *pValue, int nAxis, CTreeMember *pMember, CTreeMember *pOther) {
  CValueCache *pCache = GetCache(0);
  if (!pCache || !pMember || (nAxis != 0 && nAxis != 1)) {
    ErrorValue(pValue);
    return DM_NO_CACHE;
  }
  auto keys = [&](CAxisMember *p) {
    CAxisMember *pRow = nAxis == 0 ? p : pOther, *pColumn = nAxis == 0 ? pOther : p;
    return std::pair<DWORD, DWORD>(pRow ? pRow->GetKeyId() : 0, pColumn ? pColumn->GetKeyId() : 0);
  };
  auto [rowKey, columnKey] = keys(pMember);
  const CZRValue *pEntry = pCache->Find(rowKey, columnKey);
  if (pEntry && pEntry->status == ZRV_VALUE) {
    pValue->CopyResult(*pEntry);
    return DM_VALUE;
  }
  // A rank member answers the rank its last pass gave the other member.
  if (pMember->GetRankInfo() || (pOther && pOther->GetRankInfo())) {
    // When both members are ranks, pMember's ranking is the one answered. Ranks come from the rank
    // cache and are not requested from the server, so a member without one gives an error value.
    CAxisMember *pRanked = pMember->GetRankInfo() ? pMember : pOther;
    CAxisMember *pRankedBy = pRanked == pMember ? pOther : pMember;
    CRankCache *pRanks = pRanked->GetRankCache();
    DWORD rank = 0;
    if (!pRanks || !pRankedBy || !pRanks->GetRanks().LookupMember(pRankedBy, rank)) {
      ErrorValue(pValue);
      return DM_ERROR_VALUE;
    }
    pValue->SetLong(INT32(rank), ZRV_VALUE);
    return DM_VALUE;
  }
  if (!pEntry) {
    CReportAxes *pAxes = GetAxes();
    CAxisMember *pLayer = pAxes && m_nLayer >= 0 ? pAxes->GetMember(2, m_nLayer, 0) : nullptr;
    if (m_nFetchCapacity <= 0 && SetFetchCapacity(m_nCellLimit)) return 1;
    CPtrArray run;
    m_requestStream.Reset();
    int nCount = 0;
    int failed = OneWhenOutOfMemory([&] {
      // Requests the following members along with the one asked for, so that reading a line member
      // by member costs few queries. Cells already cached are passed over without using up
      // capacity.
      for (CAxisMember *p = pMember; p && nCount < m_nFetchCapacity; p = p->GetNext()) {
        auto [r, c] = keys(p);
        if (pCache->Find(r, c)) continue;
        CAxisMember *pRow = nAxis == 0 ? p : pOther, *pColumn = nAxis == 0 ? pOther : p;
        m_cellStream.Reset();
        if (m_translator.TranslateMembers(pRow, pColumn, pLayer, m_cellStream) != QG_CELL_TRANSLATED) continue;
        AppendCell();
        // Holds only the members that were translated, which keeps run[i] paired with m_results[i]
        // despite the skipped ones.
        run.Add(p);
        ++nCount;
      }
      if (nCount > 0) SendRequest(nCount);
      return 0;
    });
    m_requestStream.Reset();
    if (failed) return 1;
    for (int i = 0; i < nCount; ++i) {
      auto *p = static_cast<CAxisMember *>(run[i]);
      pCache->StoreMemberValue(nAxis == 0 ? p : pOther, nAxis == 0 ? pOther : p, &m_results[i]);
    }
    // Looked up again because pMember itself may have failed to translate while its successors
    // were stored; it then reads as absent.
    pEntry = pCache->Find(rowKey, columnKey);
  }
  if (!pEntry) {
    pValue->SetStatus(ZRV_MISSING);
    return DM_ABSENT;
  }
  pValue->CopyResult(*pEntry);
  return DM_VALUE;
}

int CZRDataManager::GetLineValues(int nAxis, CZRByteStream *pStream, const CDWordArray &indexes, CPtrArray *pMembers,
                                  CArray<ZRDS_RESULT, ZRDS_RESULT &> &results) {
  CReportAxes *pAxes = GetAxes();
  if (!pAxes || !pMembers) return 1;
  // Members are appended to whatever pMembers already holds, and the whole array is then fetched
  // and reordered.
  for (int i = 0; i < indexes.GetSize(); ++i) pMembers->Add(pAxes->GetMember(nAxis, int(indexes[i]), 1));
  return FetchLineValues(nAxis, pStream, pMembers, &results, 1);
}

// Returns records to the caller instead of caching them, and rewrites pMembers to match. For
// members A, B and C where B fails, pMembers becomes A, C, B and the results are A's record, C's
// record and an error record.
int CZRDataManager::FetchLineValues(int nAxis, CZRByteStream *pStream, CPtrArray *pMembers,
                                    CArray<ZRDS_RESULT, ZRDS_RESULT &> *pResults, int nList) {
  if ((nAxis != 0 && nAxis != 1) || !pMembers || !pResults) return 1;
  CListScope list(m_translator, nList);
  CReportAxes *pAxes = GetAxes();
  CZRByteStream *pLayerKey = pAxes && m_nLayer >= 0 ? pAxes->GetMemberKey(2, m_nLayer, 0) : nullptr;
  CPtrArray translated, failed;
  m_requestStream.Reset();
  int r = OneWhenOutOfMemory([&] {
    for (int i = 0; i < pMembers->GetSize(); ++i) {
      auto *pMember = static_cast<CAxisMember *>((*pMembers)[i]);
      CZRByteStream *streams[3] = {nullptr, nullptr, pLayerKey};
      // Streams are ordered row, column, layer, so 1 - nAxis is the place of the given stream. A
      // member without a key is not translated and joins the failed ones.
      streams[nAxis] = pMember ? pMember->GetKey() : nullptr;
      streams[1 - nAxis] = pStream;
      m_cellStream.Reset();
      int r = streams[nAxis] ? m_translator.TranslateStreams(streams, m_cellStream, nullptr, nullptr) : QG_INVALID;
      if (r == QG_DONE && !m_translator.WasMissing()) {
        AppendCell();
        translated.Add(pMember);
      } else {
        failed.Add(pMember);
      }
    }
    if (translated.GetSize() > 0) SendRequest(translated.GetSize());
    m_requestStream.Reset();
    // The caller's arrays are touched only after the request has returned, so a server error
    // leaves pMembers in its original order.
    pResults->RemoveAll();
    for (int i = 0; i < translated.GetSize(); ++i) pResults->Add(m_results[i]);
    pMembers->RemoveAll();
    for (int i = 0; i < translated.GetSize(); ++i) pMembers->Add(translated[i]);
    ZRDS_RESULT error = ErrorRecord();
    for (int i = 0; i < failed.GetSize(); ++i) {
      pResults->Add(error);
      pMembers->Add(failed[i]);
    }
    return 0;
  });
  m_requestStream.Reset();
  return r;
}

// Collects the category ids of row, column and layer into one list ended by 0; ids 12, 30 and 4
// are sent as 12, 30, 4, 0. A key that is not a single category ends the search with 0.
int CZRDataManager::GetServerCellFormat(int nRow, int nColumn, int *pFormatId) {
  CReportAxes *pAxes = GetAxes();
  if (!pAxes || !m_pSession || !m_pDimensionLine || !pFormatId) return 0;
  CZRByteStream *streams[3] = {pAxes->GetMemberKey(0, nRow, 0), pAxes->GetMemberKey(1, nColumn, 0),
                               m_nLayer >= 0 ? pAxes->GetMemberKey(2, m_nLayer, 0) : nullptr};
  CDWordArray ids;
  for (CZRByteStream *pStream : streams) {
    if (!pStream) continue;
    if (!IsSingleCategoryStream(pStream)) return 0;
    CDWordArray one;
    if (CollectCategoryIds(pStream, one) != 0) return 0;
    for (int i = 0; i < one.GetSize(); ++i) ids.Add(one[i]);
  }
  ids.Add(0);
  int nIds = 0;
  const DWORD *pContext = m_pDimensionLine->GetContextIds(nIds);
  DWORD id = 0;
  if (zrdsGetCellFormatID(m_pSession->GetHandle(), pContext, ids.GetData(), &id) != 0 || id == 0) return 0;
  // The server names a category, not a format, so the cell's members and their ancestors are
  // searched for the one bearing it.
  CAxisMember *pMember = pAxes->FindAncestorByCategoryId(nRow, nColumn, m_nLayer, id);
  if (!pMember) return 0;
  *pFormatId = int(pMember->GetFormatId());
  return 1;
}

// ---- dependents and invalidation -----------------------------------------------------

CCellDepend *CZRDataManager::AddDependency(CArray<CCellDepend, CCellDepend &> *pLists, int nAxis, int nIndex,
                                           int nOtherAxis, int nOtherIndex) {
  if (nAxis != 0 && nAxis != 1) return nullptr;
  CReportAxes *pAxes = GetAxes();
  DWORD key = pAxes ? pAxes->GetMemberKeyId(nAxis, nIndex, 0) : 0;
  DWORD other = pAxes ? pAxes->GetMemberKeyId(nOtherAxis, nOtherIndex, 0) : 0;
  // Records are stored as row then column whichever axis they depend on, because MarkMissing takes
  // its keys in that order. A dependency on axis 1 therefore puts the other member's key first.
  CCellDepend record = nAxis == 0 ? CCellDepend{key, other} : CCellDepend{other, key};
  int i = pLists[nAxis].Add(record);
  // Points into the array itself, so it must not be kept past the next add to the same list, which
  // may move the elements.
  return &pLists[nAxis][i];
}

CCellDepend *CZRDataManager::AddOrderDependency(int nAxis, int nIndex, int nOtherAxis, int nOtherIndex) {
  return AddDependency(m_orderDependents, nAxis, nIndex, nOtherAxis, nOtherIndex);
}

CCellDepend *CZRDataManager::AddRankDependency(int nAxis, int nIndex, int nOtherAxis, int nOtherIndex) {
  return AddDependency(m_rankDependents, nAxis, nIndex, nOtherAxis, nOtherIndex);
}

// The records do not say which slot they came from, so the cell is marked in every existing cache.
// The list is emptied afterwards, and a cell must be recorded again to be invalidated a second
// time.
void CZRDataManager::InvalidateList(CArray<CCellDepend, CCellDepend &> &list) {
  for (int i = 0; i < list.GetSize(); ++i)
    for (int c = 0; c < m_caches.GetSize(); ++c)
      if (m_caches[c]) m_caches[c]->MarkMissing(list[i].rowKey, list[i].columnKey);
  list.RemoveAll();
}

int CZRDataManager::InvalidateAxis(int nAxis) {
  if (nAxis != 0 && nAxis != 1) return 2;
  InvalidateList(m_orderDependents[nAxis]);
  InvalidateList(m_rankDependents[nAxis]);
  return 0;
}

int CZRDataManager::InvalidateOrderDependents(int nAxis) {
  if (nAxis != 0 && nAxis != 1) return 2;
  InvalidateList(m_orderDependents[nAxis]);
  return 0;
}

void CZRDataManager::InvalidateLineFormats(int nAxis, int nLine) {
  CValueCache *pCache = FindCache(0);
  CReportAxes *pAxes = GetAxes();
  if (!pCache || !pAxes || (nAxis != 0 && nAxis != 1)) return;
  // The count passed is that of the opposite axis in list 1, the number of cells the line crosses.
  // Only the first slot's cache is affected.
  pCache->ForgetLineFormats(nAxis == 1, nLine, pAxes->GetMemberCount(1 - nAxis, 1));
}

void CZRDataManager::InvalidateMemberValues(int nAxis, CAxisMember *pMember) {
  if (nAxis == 2) return;
  if (CValueCache *pCache = GetCache(0)) pCache->InvalidateMember(nAxis, pMember);
}

