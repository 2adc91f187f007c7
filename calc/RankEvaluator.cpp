/*
 * Ranks the members of one axis by the values that a ranked member of the other axis gives them.
 * Construction binds the member and, unless its ranks are kept, fills the entries from one server
 * query or from values the caller already has, split into values and errors. Run then sorts the
 * values, gives ranks to the range that cut and direction select and has the axes sorted; kept
 * ranks are only shown again. The two lists point into the entries and these at result records, so
 * both must stay in place until the ranks are assigned.
 */
#include "RankEvaluator.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AxisMember.h"
#include "DataManager.h"
#include "ExprByteCode.h"
#include "MemoryException.h"
#include "PrivateHeap.h"
#include "RankCache.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "Sort.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

// Indexed by the ranked member's axis, 0 or 1; there is no entry for axis 2, so callers check the
// axis first.
constexpr int kOtherAxis[2] = {1, 0};
constexpr BYTE kStatusUnevaluated = ZRV_ERROR;

// As a cell value reads it; the records are packed, so the head is copied.
double ValueOf(const AxisValue *p) {
  CZRValue v;
  v.CopyResult(*p->pResult);
  return v.GetDouble();
}

// One ordering for sorting, ties and ranks: NaN below every number, two
// NaNs alike, so the order stays a strict weak one.
int Compare(double a, double b) {
  bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Byte 0 is the header, so the operator is looked for at byte 1.
BOOL IsRankOperator(const CZRByteStream *pStream) {
  return pStream->GetLength() > 1 && pStream->GetData()[1] == BC_RANK;
}

}  // namespace

// ---- construction -------------------------------------------------------------------

CRankEvaluator::CRankEvaluator(CZRDatagrid *pDatagrid, int nAxis, int nIndex, int nList, int nSortValue,
                               Layout layout)
    : m_layout(layout) {
  CReportAxes *pAxes = pDatagrid ? pDatagrid->GetAxes() : nullptr;
  Bind(pDatagrid, pAxes ? pAxes->GetMember(nAxis, nIndex, nList) : nullptr, nAxis, nList, nSortValue);
  // Kept ranks cost no query. An evaluation that returns FALSE leaves empty lists, so Run has
  // nothing to rank.
  if (m_pRankInfo && !IsCached() && !EvaluateByQuery()) Clear();
}

CRankEvaluator::CRankEvaluator(CZRDatagrid *pDatagrid, CAxisMember *pMember, CArray<AxisValue, AxisValue &> *pRecords,
                               int nSortValue) {
  // Without rank info the axis 0 is only a filler: m_pRankInfo is null then and nothing is
  // evaluated.
  CRankInfo *pRank = pMember ? pMember->GetRankInfo() : nullptr;
  Bind(pDatagrid, pMember, pRank ? pRank->axis : 0, 0, nSortValue);
  if (m_pRankInfo && !IsCached() && !EvaluateFromValues(pRecords)) Clear();
}

CRankEvaluator::~CRankEvaluator() = default;

void CRankEvaluator::Bind(CZRDatagrid *pDatagrid, CAxisMember *pMember, int nAxis, int nList, int nSortValue) {
  m_pDatagrid = pDatagrid;
  m_pData = pDatagrid ? pDatagrid->GetDataManager() : nullptr;
  m_pAxes = pDatagrid ? pDatagrid->GetAxes() : nullptr;
  m_pMember = pMember;
  m_pRankInfo = pMember ? pMember->GetRankInfo() : nullptr;
  m_pRankCache = pMember ? pMember->GetRankCache() : nullptr;
  m_nAxis = nAxis;
  m_nList = nList;
  m_nSortValue = nSortValue;
  // Kept ranks hide with code 2 both in the pass that makes them and in ApplyKeptRanks, automatic
  // ones with 16.
  m_nHideCode = m_pRankInfo && m_pRankInfo->autoReRank ? 16 : 2;
}

void CRankEvaluator::Clear() {
  // The entries and their saved hidden states stay; only the lists that point into them are
  // emptied.
  m_values.clear();
  m_errors.clear();
  m_nEntries = 0;
}

BOOL CRankEvaluator::IsCached() const {
  // A cache on an automatically re-ranked member does not count, so its ranks are evaluated anew.
  return m_pRankInfo && !m_pRankInfo->autoReRank && m_pMember && m_pMember->GetRankCache();
}

BOOL CRankEvaluator::IsGoverning() const { return m_pMember && m_pMember->IsRankGoverning() ? 1 : 0; }

// ---- evaluation ---------------------------------------------------------------------

BOOL CRankEvaluator::PrepareKeys(CZRByteStream &operand, CZRByteStream *&pLayerKey) {
  CZRByteStream *pKey = m_pMember->GetKey();
  if (!pKey) return FALSE;
  CZRDataManager::CopyRankOperand(operand, *pKey);
  // Having no layer is no failure: the key stays null, and both TranslateStreams and CanEvaluate
  // pass over a null stream.
  pLayerKey = nullptr;
  if (m_pData && m_pAxes && m_pData->GetLayer() >= 0) pLayerKey = m_pAxes->GetMemberKey(2, m_pData->GetLayer(), 0);
  return TRUE;
}

BOOL CRankEvaluator::EvaluateByQuery() {
  if (m_nAxis != 0 && m_nAxis != 1) return FALSE;
  if (!m_pMember->GetKey() || !m_pAxes || !m_pData || !m_pDatagrid) return FALSE;
  CZRServerAPI *pSession = m_pDatagrid->GetSession();
  CZRDimensionList *pLine = m_pDatagrid->GetDimensionLine();
  if (!pSession || !pLine) return FALSE;
  try {
    CQGTranslator translator(5, 3, nullptr);
    translator.SetSession(pSession);
    translator.SetDatagrid(m_pDatagrid);
    // Opened before the streams, so they are built under the datagrid's heap and, destroyed in
    // reverse order, are gone before the scope ends.
    CCurrentHeapScope heap(m_pDatagrid->GetHeap());
    CZRByteStream operand(20), request(20), cell(20);
    CZRByteStream *pLayerKey = nullptr;
    if (!PrepareKeys(operand, pLayerKey)) return FALSE;
    const int other = kOtherAxis[m_nAxis];
    CPtrArray members;
    std::vector<BYTE> unevaluated;
    const ZRDS_RESULT extreme = [] {
      CZRValue v;
      v.SetDouble(CZRDataManager::GetExtremeValue(0, 0), ZRV_VALUE);
      return v.GetRecord();
    }();
    const int count = m_pAxes->GetMemberCount(other, 1);
    for (int i = 0; i < count; ++i) {
      CAxisMember *p = m_pAxes->GetMember(other, i, 1);
      if (!p || !p->IsSuppressible()) continue;
      // Members, marks and programs grow in step: result k of the query belongs to members[k], so
      // each member added here must append exactly one program below.
      members.Add(p);
      CZRByteStream *streams[3] = {nullptr, nullptr, pLayerKey};
      streams[m_nAxis] = &operand;
      streams[other] = p->GetKey();
      cell.Reset();
      int r = streams[other] ? translator.TranslateStreams(streams, cell, nullptr, nullptr) : QG_INVALID;
      // TranslateStreams returns the raw loop result, so success is QG_DONE, which is -1, and not
      // 0.
      if (r == QG_DONE) {
        cell.SetPosition(0);
        request.Append(cell);
        unevaluated.push_back(0);
      } else {
        // A member the server cannot evaluate still takes its place in the
        // request, as the lowest value, and becomes an error entry.
        int pos = request.GetPosition();
        request.PutByte(pos, OUT_CONST);
        request.PutValueRecord(pos, extreme);
        request.PutByte(pos, OUT_END);
        request.SetPosition(pos);
        unevaluated.push_back(1);
      }
    }
    // The entries will point into m_fetched and AssignRanks writes through them, so it must not be
    // resized after this.
    m_fetched.assign(size_t(members.GetSize()), ZRDS_RESULT{});
    // Without members no query is sent, and the evaluation still succeeds with no entries.
    if (!members.IsEmpty()) {
      int nIds = 0;
      const DWORD *pContext = pLine->GetContextIds(nIds);
      WORD status = pSession->XQuery(pContext, request.GetData(), DWORD(request.GetLength()),
                                     DWORD(members.GetSize()), 0, m_fetched.data());
      if (status != 0) return FALSE;
    }
    // Marked after the query, because its reply fills these records and would overwrite an earlier
    // mark.
    for (size_t i = 0; i < m_fetched.size(); ++i)
      if (unevaluated[i]) m_fetched[i].status = kStatusUnevaluated;
    return CollectResults(members, m_fetched.data());
  } catch (const CMemoryException &) {
    return FALSE;
  } catch (const std::bad_alloc &) {
    return FALSE;
  }
}

BOOL CRankEvaluator::EvaluateFromValues(CArray<AxisValue, AxisValue &> *pRecords) {
  if (!pRecords || !m_pDatagrid || (m_nAxis != 0 && m_nAxis != 1)) return FALSE;
  try {
    CCurrentHeapScope heap(m_pDatagrid->GetHeap());
    CZRByteStream operand(20);
    CZRByteStream *pLayerKey = nullptr;
    if (!PrepareKeys(operand, pLayerKey)) return FALSE;
    // The loop head has no step: RemoveAt moves the next record to i, so i advances only past a
    // record that is kept. The caller's array loses the others.
    for (int i = 0; i < pRecords->GetSize();) {
      AxisValue &record = (*pRecords)[i];
      if (!record.pMember || !record.pResult || !record.pMember->IsSuppressible()) {
        pRecords->RemoveAt(i);
        continue;
      }
      // The streams are not in axis order here, which does not matter to CanEvaluate: it only
      // looks at headers and adds up weights.
      const CZRByteStream *streams[3] = {&operand, pLayerKey, record.pMember->GetKey()};
      if (!CanEvaluate(streams)) record.pResult->status = kStatusUnevaluated;
      ++i;
    }
    // The entries are copies, but their pResult still points at the caller's records. Those must
    // outlive the ranking, and the ranks are written into them.
    m_entries.assign(pRecords->GetData(), pRecords->GetData() + pRecords->GetSize());
    m_savedHidden.assign(m_entries.size(), -1);
    // Reserved before the first member is hidden, so that adding to the lists in AddEntry cannot
    // run out of memory halfway.
    m_values.reserve(m_entries.size());
    m_errors.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) AddEntry(i);
    m_nEntries = int(m_values.size() + m_errors.size());
    return TRUE;
  } catch (const CMemoryException &) {
    return FALSE;
  } catch (const std::bad_alloc &) {
    return FALSE;
  }
}

// An empty stream reads as header 0 and is refused, and so are three null streams. Two rank
// streams weigh 2 and pass; a header 6 beside one rank stream weighs 3 and does not.
BOOL CRankEvaluator::CanEvaluate(const CZRByteStream *const streams[3]) {
  int weight = 0;
  bool present = false;
  for (int i = 0; i < 3; ++i) {
    const CZRByteStream *p = streams[i];
    if (!p) continue;
    present = true;
    BYTE header = p->GetLength() > 0 ? p->GetData()[0] : 0;
    if (header == 0 || header == 7) return FALSE;
    if (header == 6) weight += 2;
    if (header == 5 && IsRankOperator(p)) weight += 1;
  }
  return present && weight <= 2;
}

void CRankEvaluator::AddEntry(size_t i) {
  AxisValue &entry = m_entries[i];
  // Members are hidden first and AssignRanks shows those that take a rank, so whatever the cut
  // leaves out stays hidden. The old state is saved before it is overwritten; -1 marks an entry
  // that was not hidden here.
  if (AppliesLayout()) {
    m_savedHidden[i] = entry.pMember->GetHidden();
    entry.pMember->SetHidden(m_nHideCode, 1, 1);
  }
  if (entry.pResult->status == kStatusUnevaluated)
    m_errors.push_back(&entry);
  else
    m_values.push_back(&entry);
}

BOOL CRankEvaluator::CollectResults(const CPtrArray &members, ZRDS_RESULT *pResults) {
  // The lists point into m_entries, so they are emptied before it is reassigned.
  Clear();
  try {
    m_entries.assign(size_t(members.GetSize()), AxisValue{});
    m_savedHidden.assign(m_entries.size(), -1);
    m_values.reserve(m_entries.size());
    m_errors.reserve(m_entries.size());
  } catch (const std::bad_alloc &) {
    return FALSE;
  }
  m_nEntries = int(m_entries.size());
  for (size_t i = 0; i < m_entries.size(); ++i) {
    m_entries[i] = AxisValue{static_cast<CAxisMember *>(members[int(i)]), &pResults[i]};
    AddEntry(i);
  }
  return TRUE;
}

// ---- ranking ------------------------------------------------------------------------

void CRankEvaluator::Sort(int nType) {
  // Type 2 sorts ascending, type 1 descending. ComputeRankRange relies on ascending order.
  if (m_values.empty() || (nType != 1 && nType != 2)) return;
  // Stable, so members of equal value keep the axis's order.
  std::stable_sort(m_values.begin(), m_values.end(), [nType](const AxisValue *a, const AxisValue *b) {
    int c = Compare(ValueOf(a), ValueOf(b));
    return nType == 2 ? c < 0 : c > 0;
  });
  // From here m_values holds the values first and the errors behind them, which is why the number
  // of values is m_nEntries less the error count. Another call would append the errors again.
  m_values.insert(m_values.end(), m_errors.begin(), m_errors.end());
  m_bSorted = 1;
}

int CRankEvaluator::CountTies(int nStart, int nStep) const {
  // Only the value entries: the errors appended after them are no values
  // and must not join a tie run at the cut.
  const int v = m_nEntries - GetErrorCount();
  // Callers pass c - 1 or v - c, which fall outside the values when the cut is 0; that counts as
  // no ties.
  if (v <= 1 || nStart < 0 || nStart >= v) return 0;
  if ((nStart == 0 && nStep < 0) || (nStart == v - 1 && nStep > 0)) return 0;
  const double reference = ValueOf(m_values[size_t(nStart)]);
  int ties = 0;
  // In 1, 2, 2, 5 a start at index 2 with step -1 finds one tie and stops at the 1.
  for (int i = nStart + nStep; i >= 0 && i < v; i += nStep) {
    if (Compare(ValueOf(m_values[size_t(i)]), reference) != 0) break;
    ++ties;
  }
  return ties;
}

CRankEvaluator::RankRange CRankEvaluator::ComputeRankRange() const {
  RankRange range;
  const int v = m_nEntries - GetErrorCount();
  const int32_t catCount = m_pRankInfo ? m_pRankInfo->catCount : -1;
  int c = v;
  // Only a governing rank cuts. The comparison is unsigned, so a negative count other than -1 is
  // too large to cut anything.
  if (catCount != -1 && IsGoverning() && DWORD(catCount) < DWORD(v)) c = catCount;
  // Top and bottom refer to ranks, not values: with sequence 0 the top ranks are the lowest
  // values. When c equals v, both walks cover every value.
  const bool bottom = catCount != -1 && m_pRankInfo && !m_pRankInfo->topRank;
  const bool highestGetsOne = !m_pRankInfo || m_pRankInfo->sequence != 0;
  if (highestGetsOne && !bottom) {
    // Ties at the cut are all kept. In 1, 2, 2, 5 with a cut of 2 the walk starts at the 5 and
    // takes 2 + 1 entries, ranked 1, 2, 2.
    range = {v - 1, -1, 1, c + CountTies(v - c, -1)};
  } else if (highestGetsOne) {
    int g = CountTies(c - 1, +1);
    // The ranks stay those of the full list. With the same values and cut, g is 1 and the walk
    // starts at index 2 with rank 4 - 2 = 2, giving 2, 2 and, for the value 1, rank 4.
    range = {c - 1 + g, -1, v - (c - 1 + g), c + g};
  } else if (!bottom) {
    range = {0, +1, 1, c + CountTies(c - 1, +1)};
  } else {
    int g = CountTies(v - c, -1);
    // The mirror case: the start is index 4 - 2 - 1 = 1 with rank 2, so 2, 2, 5 take the ranks 2,
    // 2, 4.
    range = {v - c - g, +1, v - c - g + 1, c + g};
  }
  // A walk that would leave the values ranks nothing.
  int last = range.start + (range.count - 1) * range.step;
  if (range.count <= 0 || range.start < 0 || range.start >= v || last < 0 || last >= v) range.count = 0;
  return range;
}

BOOL CRankEvaluator::AssignRanks() {
  RankRange range = ComputeRankRange();
  if (range.count == 0 || !m_pData || !m_pData->GetCache(0)) return FALSE;
  m_pMember->ReRank();
  {
    // The member's answer differs by kind; the cache it holds tells.
    CCurrentHeapScope heap(m_pDatagrid ? m_pDatagrid->GetHeap() : CPrivateHeap::GetCurrent());
    m_pMember->GetRank(m_pDatagrid, m_nEntries);
  }
  // Fetched again, because the pointer taken in Bind is from before ReRank and GetRank.
  m_pRankCache = m_pMember->GetRankCache();
  if (!m_pRankCache) return FALSE;
  const BOOL bGoverning = AppliesLayout();
  // run counts the entries that share the current rank beyond the first, and the next different
  // value skips that many: 9, 7, 7, 4 take the ranks 1, 2, 2, 4.
  int rank = range.firstRank, run = 0;
  double previous = 0.0;  // read before its record took the rank
  for (int k = 0; k < range.count; ++k) {
    AxisValue *p = m_values[size_t(range.start + k * range.step)];
    const double value = ValueOf(p);
    if (k > 0) {
      if (Compare(value, previous) == 0) {
        ++run;
      } else {
        rank += run + 1;
        run = 0;
      }
    }
    previous = value;
    CZRValue ranked;
    ranked.SetLong(INT32(rank), ZRV_VALUE);
    *p->pResult = ranked.GetRecord();
    m_pRankCache->SetRank(LONG(rank), p->pMember);
    if (bGoverning) p->pMember->SetHidden(0, 1, 1);
  }
  // Errors take no rank and are shown again when no count is set. With a count they stay hidden,
  // even one larger than the number of values.
  if (bGoverning && (range.count == m_nEntries || m_pRankInfo->catCount == -1))
    for (AxisValue *p : m_errors) p->pMember->SetHidden(0, 1, 1);
  return TRUE;
}

BOOL CRankEvaluator::HasNestedMembers() const {
  if (!m_pAxes || (m_nAxis != 0 && m_nAxis != 1)) return FALSE;
  const int other = kOtherAxis[m_nAxis];
  const int count = m_pAxes->GetMemberCount(other, 1);
  for (int i = 0; i < count; ++i)
    if (m_pAxes->GetMemberDepth(other, i, 1) > 1) return TRUE;
  return FALSE;
}

void CRankEvaluator::ApplyRankSort(CRankInfo *pOverride) {
  // An override replaces the rank's settings only; the sort key is still the bound member's, so
  // m_pMember must be set.
  const CRankInfo *pRank = pOverride ? pOverride : m_pRankInfo;
  if (!pRank || pRank->sortOrder == 0 || (m_nAxis != 0 && m_nAxis != 1)) return;
  SortSettings entry;
  entry.autoSort = pRank->autoReRank;
  entry.sortBy = SORT_BY_VALUES;
  entry.sortOrder = pRank->sortOrder;
  entry.sortKey = m_pMember->GetKey();
  ApplySortEntry(kOtherAxis[m_nAxis], entry, m_nSortValue);
}

void CRankEvaluator::ApplySortEntry(int nOtherAxis, const SortSettings &entry, int nSortValue) {
  if (!m_pAxes) return;
  SortSettings settings[3];
  // All three settings are read first, so that replacing one leaves the other axes sorted as they
  // were.
  m_pAxes->GetSortSettings(settings);
  settings[nOtherAxis] = entry;
  m_pAxes->ApplySort(settings, nSortValue, 1, m_nAxis);
}

void CRankEvaluator::SortByRank(CRankInfo *pOverride) {
  CReportAxis *pOther = m_pAxes && (m_nAxis == 0 || m_nAxis == 1) ? m_pAxes->GetAxis(kOtherAxis[m_nAxis]) : nullptr;
  if (pOther && pOther->GetSortState() == 2 && !HasNestedMembers() && AppliesLayout()) {
    // The summary is put back only if this call detached it; with an override it is not touched.
    int detached = pOverride ? 0 : m_pAxes->DetachSummary(m_nAxis);
    ApplyRankSort(pOverride);
    if (detached) m_pAxes->ReattachSummary();
  }
}

// Kept ranks are not made again, but the members they rank are shown as the
// pass that made them showed them: an explorer report does not write the
// cut, and a switch of mode rebuilds the members, so without this a loaded
// or switched report would show every member in the cube's order.
void CRankEvaluator::ApplyKeptRanks(CRankInfo *pOverride) {
  if (!AppliesLayout() || !m_pRankCache || !m_pAxes || (m_nAxis != 0 && m_nAxis != 1)) return;
  // Ranks from another slicing change nothing: the members are neither shown, hidden nor sorted.
  if (!m_pRankCache->IsValid(m_pAxes)) return;
  const int other = kOtherAxis[m_nAxis];
  const BOOL bCut = m_pRankInfo->catCount != -1;
  for (int i = 0; i < m_pAxes->GetMemberCount(other, 1); ++i) {
    CAxisMember *p = m_pAxes->GetMember(other, i, 1);
    if (!p || !p->IsSuppressible()) continue;
    DWORD rank = 0;
    // A member with a rank is shown. One without was cut or had no value, and is hidden only if
    // the rank has a count; members already in the right state are skipped.
    if (m_pRankCache->GetRanks().LookupMember(p, rank)) {
      if (p->GetHidden() != 0) p->SetHidden(0, 1, 1);
    } else if (bCut && p->GetHidden() != m_nHideCode) {
      p->SetHidden(m_nHideCode, 1, 1);
    }
  }
  SortByRank(pOverride);
}

void CRankEvaluator::Run(CRankInfo *pOverride) {
  if (!m_pRankInfo) return;
  if (IsCached()) {
    ApplyKeptRanks(pOverride);
    return;
  }
  if (!m_values.empty()) {
    // Ascending whatever the rank's direction; ComputeRankRange chooses the end to start from. The
    // errors join the list here, before AssignRanks counts.
    Sort(2);
    AssignRanks();
    SortByRank(pOverride);
    return;
  }
  // There are no values, so no ranks are given: the error entries that AddEntry hid get their
  // saved state back instead of staying hidden.
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_savedHidden[i] != -1 && m_entries[i].pResult->status == kStatusUnevaluated)
      m_entries[i].pMember->SetHidden(m_savedHidden[i], 0, 0);
}
