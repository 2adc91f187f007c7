/*
 * Keeps the ranks of one pass usable later by tying them to the slicing they were made under.
 * Attaching takes a snapshot of the dimension line's contexts and the current layer; the validity
 * test reads both again from the live report and compares. Saving writes layer, contexts and ranks
 * into one element and loading replaces all three from it, so a loaded cache passes through the
 * same test. The datagrid is borrowed, and without one the members cannot be resolved.
 */
#include "RankCache.h"

#include <cstdlib>

#include "AxisMember.h"
#include "DGNamePool.h"
#include "CatExp.h"
#include "MainDoc.h"
#include "MemoryException.h"
#include "ReportAxes.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"

namespace {

// The cube category of the document's current layer; kNone without a layer.
DWORD CurrentLayerId(CZRDatagrid *pDatagrid, CReportAxes *pAxes, bool &bHasLayer) {
  CMainDoc *pDoc = pDatagrid ? pDatagrid->GetDocument() : nullptr;
  int nLayer = pDoc ? pDoc->GetCurrentPosition(2) : -1;
  bHasLayer = nLayer >= 0 && pAxes && pAxes->GetMember(2, nLayer, 0);
  return bHasLayer ? pAxes->GetMemberCategoryId(2, nLayer, 0, 0) : CRankCache::kNone;
}

// The context category of the dimension of each object of the line; false
// without a line.
template <class F> bool ForEachContext(CZRDatagrid *pDatagrid, F &&f) {
  CZRDimensionList *pLine = pDatagrid ? pDatagrid->GetDimensionLine() : nullptr;
  if (!pLine) return false;
  int nCount = pLine->GetObjectCount();
  for (int i = 0; i < nCount; ++i)
    if (!f(i, nCount, pLine->GetContextOfDimension(pLine->GetObject(i)->GetDimensionId()))) break;
  // True even after an early stop or over an empty line: the result only tells whether there was a
  // line to walk.
  return true;
}

// A missing line gives -1 and an empty one 0, and CaptureDimLineFilter treats the two differently.
int LineCount(CZRDatagrid *pDatagrid) {
  CZRDimensionList *pLine = pDatagrid ? pDatagrid->GetDimensionLine() : nullptr;
  return pLine ? pLine->GetObjectCount() : -1;
}

}  // namespace

CRankCache::~CRankCache() = default;

int CRankCache::Attach(CZRDatagrid *pDatagrid, LONG) {
  if (!pDatagrid) return 0;
  m_pDatagrid = pDatagrid;
  m_savedFilterIds.RemoveAll();
  CaptureDimLineFilter();
  CReportAxes *pAxes = pDatagrid->GetAxes();
  if (!pAxes) return 0;
  m_ranks.Bind(pAxes);
  bool bHasLayer = false;
  m_dwLayerId = CurrentLayerId(pDatagrid, pAxes, bHasLayer);
  return 1;
}

void CRankCache::CaptureDimLineFilter() {
  ForEachContext(m_pDatagrid, [&](int i, int nCount, DWORD id) {
    // An empty line never calls back, so the size is set on the first object here and stale ids
    // are dropped below instead.
    if (i == 0) m_filterIds.SetSize(nCount);
    m_filterIds[i] = id;
    return true;
  });
  int nCount = LineCount(m_pDatagrid);
  if (nCount < 0) return;
  if (nCount == 0) m_filterIds.RemoveAll();
  m_nFilterCount = DWORD(nCount);
}

namespace {

void CopyIds(CDWordArray &to, const CDWordArray &from) {
  to.RemoveAll();
  to.Append(from);
}

}  // namespace

void CRankCache::SetSavedFilterIds(const CDWordArray &ids) { CopyIds(m_savedFilterIds, ids); }

void CRankCache::SetRank(LONG nRank, CAxisMember *pMember) { m_ranks.SetMember(pMember, DWORD(nRank)); }

bool CRankCache::IsDimLineFilterCurrent() const {
  int nCount = LineCount(m_pDatagrid);
  // A cache without a recorded line holds kNone, which no count equals. The array size is compared
  // as well because the walk below indexes it by position.
  if (nCount < 0 || DWORD(nCount) != m_nFilterCount || m_filterIds.GetSize() != nCount) return false;
  bool bSame = true;
  ForEachContext(m_pDatagrid, [&](int i, int, DWORD id) { return bSame = m_filterIds[i] == id; });
  return bSame;
}

bool CRankCache::HasFilterId(DWORD id) const {
  for (int i = 0; i < m_filterIds.GetSize(); ++i)
    if (m_filterIds[i] == id) return true;
  return false;
}

// The counterpart of HasFilterId: that one searches the recorded contexts, this one looks for the
// recorded layer among the live ones.
bool CRankCache::IsLayerInDimLine() const {
  bool bFound = false;
  ForEachContext(m_pDatagrid, [&](int, int, DWORD id) { return !(bFound = id == m_dwLayerId); });
  return bFound;
}

// After the contexts match position by position, the layer may differ only where the dimension
// line names the category anyway. Ranks recorded without a layer under contexts 3 and 12 still
// hold when the layer is now 12, but not when it is 9.
bool CRankCache::IsValid(CReportAxes *pAxes) const {
  if (!IsDimLineFilterCurrent()) return false;
  bool bHasLayer = false;
  DWORD dwLayer = CurrentLayerId(m_pDatagrid, pAxes, bHasLayer);
  if (!bHasLayer) return m_dwLayerId == kNone || IsLayerInDimLine();
  if (m_dwLayerId == kNone) return HasFilterId(dwLayer);
  if (dwLayer == m_dwLayerId) return true;
  return HasFilterId(dwLayer) && IsLayerInDimLine();
}

void CRankCache::CopyFrom(const CRankCache &other) {
  // Copying onto itself would lose the ids, as CopyIds empties its target first.
  if (&other == this) return;
  // Copied first, so that a failure here leaves this cache as it was.
  std::unique_ptr<CXMLElement> saved;
  if (other.m_pSaved) {
    saved = std::make_unique<CXMLElement>();
    if (!saved->CopyFrom(*other.m_pSaved)) ThrowMemoryException();
  }
  m_ranks.Copy(other.m_ranks);
  m_pDatagrid = other.m_pDatagrid;
  m_nFilterCount = other.m_nFilterCount;
  m_dwLayerId = other.m_dwLayerId;
  CopyIds(m_filterIds, other.m_filterIds);
  CopyIds(m_savedFilterIds, other.m_savedFilterIds);
  m_pSaved = std::move(saved);
}

void CRankCache::WriteXml(CXMLElement *pRankInfo) const {
  if (!pRankInfo) return;
  CXMLElement *e = pRankInfo->AddChild("RankCache");
  if (!e) ThrowMemoryException();
  if (m_pSaved) {
    if (!e->CopyFrom(*m_pSaved)) ThrowMemoryException();
    return;
  }
  CDGNamePool *pNames = m_pDatagrid ? m_pDatagrid->GetNamePool() : nullptr;
  if (!pNames) throw CString("The rank cache is not bound to a report and cannot be saved.");
  if (m_dwLayerId != kNone) {
    pNames->AddCategoryId(m_dwLayerId);
    e->SetAttribute("Layer", unsigned(m_dwLayerId));
  }
  // Signed: an id of 2^31 or more is written negative and read back to
  // the same 32 bits.
  const CDWordArray &ids = m_savedFilterIds.GetSize() ? m_savedFilterIds : m_filterIds;
  CString text;
  for (int i = 0; i < ids.GetSize(); ++i) {
    CString piece;
    piece.Format(i ? ",%d" : "%d", int32_t(ids[i]));
    text += piece;
  }
  e->SetAttribute("DimLineFilter", static_cast<const char *>(text));
  m_ranks.WriteXml(e, *pNames);
}

void CRankCache::ReadXml(CXMLElement *pRankInfo) {
  CXMLElement *e = pRankInfo ? pRankInfo->FindChild("RankCache") : nullptr;
  if (!e) return;
  // The old slicing and ranks go before anything is read: if the layer then throws, the filter
  // count is still kNone and the cache stays invalid.
  m_nFilterCount = kNone;
  m_dwLayerId = kNone;
  m_filterIds.RemoveAll();
  m_savedFilterIds.RemoveAll();
  m_ranks.RemoveAll();
  m_pSaved.reset();
  CDGNamePool *pNames = m_pDatagrid ? m_pDatagrid->GetNamePool() : nullptr;
  if (!pNames) {
    m_pSaved = std::make_unique<CXMLElement>();
    if (!m_pSaved->CopyFrom(*e)) ThrowMemoryException();
    return;
  }
  if (const char *pszLayer = e->GetAttribute("Layer", nullptr)) {
    DWORD id = 0;
    if (!ParseDecimalId(pszLayer, id)) {
      CString text;
      text.Format("ZRX Load Error : RankCache Layer=\"%s\" cannot be read.\n", pszLayer);
      throw text;
    }
    m_dwLayerId = id;
  }
  if (const char *p = e->GetAttribute("DimLineFilter", nullptr)) {
    // Each piece as atoi reads it: an empty or wordy piece is 0, and the
    // low 32 bits of the number are kept, so negative ids come back whole.
    while (*p) {
      m_filterIds.Add(DWORD(uint64_t(std::strtoll(p, nullptr, 10))));
      while (*p && *p != ',') ++p;
      // With "4,,7" the ids are 4, 0 and 7; a trailing comma as in "4,7," adds none.
      if (*p == ',') ++p;
    }
    m_nFilterCount = DWORD(m_filterIds.GetSize());
  }
  // The name pool came from the datagrid, so m_pDatagrid is set here.
  m_ranks.ReadXml(e, *pNames, m_pDatagrid->GetHeap());
}
