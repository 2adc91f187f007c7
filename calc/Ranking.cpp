// The data manager's ranking entry points: the refresh re-ranks, the
// translator's rank function ranks one member, the server-side filter ranks
// with the values it fetched.
#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AxisMember.h"
#include "CategoryExpression.h"
#include "DataManager.h"
#include "ListMember.h"
#include "MessageText.h"
#include "PrivateHeap.h"
#include "RankCache.h"
#include "RankEvaluator.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

// Byte 0 the class, 1 the rank operator, 2-5 the rank id.
constexpr int kRankOperandStart = 6;
// The hide code of the members a kept rank's cut leaves out.
constexpr int32_t kKeptCutHideCode = 2;

}  // namespace

int CZRDataManager::ReRankAll() {
  CReportAxes *pAxes = GetAxes();
  if (!pAxes || !m_pDatagrid) return 0;
  for (int axis = 0; axis < 2; ++axis) {
    // Detaching a summary rebuilds the axis's combinations, and with them
    // the cut the other axis's ranks just gave a nested axis: an axis
    // without ranks is left as it stands.
    BOOL bRanks = 0;
    for (int i = 0; i < pAxes->GetMemberCount(axis, 1) && !bRanks; ++i)
      bRanks = pAxes->IsRankMember(axis, i, 1, nullptr);
    if (!bRanks) continue;
    pAxes->PushSummaryToDimensionLine(axis);
    int detached = pAxes->DetachSummary(axis);
    for (int i = 0; i < pAxes->GetMemberCount(axis, 1); ++i) {
      if (!pAxes->IsRankMember(axis, i, 1, nullptr)) continue;
      CAxisMember *pMember = pAxes->GetMember(axis, i, 1);
      if (!pMember || !(pMember->IsRankGoverning() || pMember->IsShown())) continue;
      CRankEvaluator(m_pDatagrid, axis, i, 1, 0).Run(nullptr);
    }
    if (detached) pAxes->ReattachSummary();
    // The line goes back whenever it was pushed, detached summary or not.
    pAxes->RestoreDimensionLine(axis);
  }
  return 0;
}

namespace {

// A member's kept rank, whatever shape of key the ranks were made under: a
// switch of mode keys a member of an inner level by its path in reporter
// mode and by its own category in explorer mode.
BOOL FindKeptRank(const CMemberValueMap &ranks, CAxisMember *pMember, DWORD &rank) {
  if (ranks.LookupMember(pMember, rank)) return TRUE;
  if (pMember->GetMemberKind() == MEMBER_KIND_LIST) {
    // A combination: by its members' path, or by their cube ids.
    auto *pList = static_cast<CListMember *>(pMember);
    for (BOOL bExplorer : {0, 1}) {
      std::unique_ptr<CZRByteStream> pKey(pList->NewKeyInMode(bExplorer));
      if (pKey && ranks.Lookup(pKey.get(), rank)) return TRUE;
    }
    return FALSE;
  }
  if (pMember->GetMemberKind() != MEMBER_KIND_TREE) return FALSE;
  auto *pTree = static_cast<CTreeMember *>(pMember);
  return ranks.Lookup(pTree->GetOwnKey(), rank) || ranks.Lookup(pTree->BuildKey(), rank);
}

// The cube ids a member of an axis stands for: a combination's each.
std::vector<DWORD> PlaceOf(CAxisMember &member) {
  if (member.GetMemberKind() == MEMBER_KIND_TREE) return {static_cast<CTreeMember &>(member).GetCubeId()};
  std::vector<DWORD> place;
  if (member.GetMemberKind() == MEMBER_KIND_LIST) {
    auto &list = static_cast<CListMember &>(member);
    for (int i = 0, n = list.GetNestCount(); i < n; ++i) place.push_back(list.m_ppMembers[i]->GetCubeId());
  }
  return place;
}

// A nested rank member as either mode builds it: its own key, and its outer
// members' cube ids; FALSE for a member that is no such combination.
BOOL NestedRankIdentity(CAxisMember &member, std::string &rank, std::vector<DWORD> &outer) {
  if (member.GetMemberKind() != MEMBER_KIND_LIST) return FALSE;
  auto &list = static_cast<CListMember &>(member);
  const CZRByteStream *pKey = list.First() ? list.First()->GetKey() : nullptr;
  if (!pKey || !pKey->GetData()) return FALSE;
  rank.assign(reinterpret_cast<const char *>(pKey->GetData()), size_t(pKey->GetLength()));
  outer = PlaceOf(member);
  outer.erase(outer.begin());
  return TRUE;
}

// Whether every category the rank's operand names belongs to `dimensionId`,
// so that the ranks do not depend on that dimension's context.
BOOL OperandFixesDimension(CZRDatagrid &grid, CAxisMember &rankMember, DWORD dimensionId) {
  CZRByteStream *pKey = rankMember.GetKey();
  CZRServerAPI *pSession = grid.GetSession();
  if (!pKey || !pSession) return FALSE;
  CZRByteStream operand(20);
  CZRDataManager::CopyRankOperand(operand, *pKey);
  CDWordArray ids;
  if (CollectCategoryIds(&operand, ids) != 0 || ids.GetSize() == 0) return FALSE;
  for (int i = 0; i < ids.GetSize(); ++i) {
    DWORD dimension = 0;
    if (pSession->GetCategoryDimension(ids[i], dimension) != ZRS_OK || dimension != dimensionId) return FALSE;
  }
  return TRUE;
}

// A reporter report does not save every context a switch leaves on the
// dimension line: the measures' root that an explorer measures group set
// loads as the first measure. The kept ranks, current for the line as the
// switch left it, are saved current for the line the report loads with
// when only one dimension's context differs and the rank's operand fixes
// that dimension; FALSE when they cannot be.
BOOL SaveForLoadedLine(CZRDatagrid &grid, CAxisMember &rankMember, CRankCache &ranks) {
  CZRDimensionList *pLine = grid.GetDimensionLine();
  const CDWordArray &recorded = ranks.GetFilterIds();
  if (!pLine || recorded.GetSize() != pLine->GetObjectCount()) return TRUE;
  CDWordArray loaded;
  loaded.SetSize(recorded.GetSize());
  DWORD differing = 0;
  for (int i = 0; i < recorded.GetSize(); ++i) {
    const DWORD dimension = pLine->GetObject(i)->GetDimensionId();
    const int at = pLine->FindDimension(dimension);
    loaded[i] = at < 0 ? recorded[i] : pLine->GetLoadedContext(at);
    if (loaded[i] == recorded[i]) continue;
    if (differing && differing != dimension) return FALSE;
    differing = dimension;
  }
  if (!differing) return TRUE;
  if (!OperandFixesDimension(grid, rankMember, differing)) return FALSE;
  ranks.SetSavedFilterIds(loaded);
  return TRUE;
}

// A rank as warnings name it: its label, else its member's.
std::string RankName(CAxisMember &rankMember, const CRankInfo &info) {
  CString name = info.label;
  if (name.IsEmpty()) rankMember.GetQualifiedLabel(name, 2);
  return static_cast<const char *>(name);
}

// Each rank member of the rows and columns: its axis, its index there
// (actual list) and its settings.
template <class F> void ForEachRankMember(CReportAxes &axes, F &&visit) {
  for (int axis = 0; axis < 2; ++axis)
    for (int i = 0; i < axes.GetMemberCount(axis, 1); ++i) {
      CAxisMember *pMember = axes.GetMember(axis, i, 1);
      CRankInfo *pInfo = pMember ? pMember->GetRankInfo() : nullptr;
      if (pInfo && axes.IsRankMember(axis, i, 1, nullptr)) visit(axis, i, *pMember, *pInfo);
    }
}

void WarnOfDroppedRanks(const char *pszSwitch, CAxisMember &rankMember, const CRankInfo &info, const char *pszWhy) {
  ReportWarning(
      (std::string(pszSwitch) + " drops the kept ranks of " + RankName(rankMember, info) + ": " + pszWhy).c_str());
}

// Ranks the rank member at `index` of `axis` afresh. A reporter report does
// not save every context a switch leaves on the line: going there, the ranks
// are made for the line the written report loads with and kept current for
// the line in memory, so that the switched view shows the ranks its file
// shows.
void RankAfresh(CZRDatagrid &grid, int axis, int index, CAxisMember &rankMember, BOOL bToReporter) {
  rankMember.ReRank();
  CZRDimensionList *pLine = bToReporter ? grid.GetDimensionLine() : nullptr;
  if (!pLine) return;
  struct Differing {
    int at;
    DWORD inMemory, loaded;
  };
  std::vector<Differing> differing;
  for (int at = 0; at < pLine->GetObjectCount(); ++at) {
    const DWORD now = pLine->GetObject(at)->GetContextId(), loaded = pLine->GetLoadedContext(at);
    if (now != loaded) differing.push_back({at, now, loaded});
  }
  if (differing.empty()) return;
  for (const Differing &d : differing) pLine->SetContextAt(d.loaded, 0, d.at);
  CRankEvaluator(&grid, axis, index, 1, 0).Run(nullptr);
  CRankCache *pRanks = rankMember.GetRankCache();
  CDWordArray loaded;
  if (pRanks) loaded.Append(pRanks->GetFilterIds());
  for (const Differing &d : differing) pLine->SetContextAt(d.inMemory, 0, d.at);
  if (!pRanks) return;
  pRanks->Attach(&grid, 0);
  pRanks->SetSavedFilterIds(loaded);
}

}  // namespace

int CZRDataManager::CarryKeptRanks(const char *pszSwitch, BOOL bToReporter) {
  CReportAxes *pAxes = GetAxes();
  if (!pAxes || !m_pDatagrid) return 0;
  CCurrentHeapScope heap(m_pDatagrid->GetHeap());
  int dropped = 0;
  ForEachRankMember(*pAxes, [&](int axis, int i, CAxisMember &rankMember, CRankInfo &info) {
    CRankCache *pRanks = info.autoReRank ? nullptr : rankMember.GetRankCache();
    std::string rank;
    std::vector<DWORD> outer;
    if (!pRanks && !info.autoReRank && NestedRankIdentity(rankMember, rank, outer)) {
      auto held = std::find_if(m_heldRanks.begin(), m_heldRanks.end(),
                               [&](const HeldRanks &h) { return h.rank == rank && h.outer == outer; });
      if (held != m_heldRanks.end()) {
        auto &list = static_cast<CListMember &>(rankMember);
        list.m_pRankCache = new CRankCache(*held->ranks);
        pRanks = list.m_pRankCache;
      }
    }
    if (!pRanks) return;
    // Kept when every member the ranks name is still on the other axis
    // and still takes a rank there (not a total of explorer mode).
    const int other = 1 - axis;
    const char *pszLine = other == 0 ? "rows" : "columns";
    std::vector<std::pair<CAxisMember *, DWORD>> kept;
    int unranked = 0;
    // A written report holds the kept ranks of a rank member of its own, not
    // those of one nested under outer members: loaded, it ranks the members
    // afresh, and so must the switched view unless the kept ranks name them.
    const BOOL bNested = rankMember.GetMemberKind() == MEMBER_KIND_LIST;
    for (int k = 0; k < pAxes->GetMemberCount(other, 1); ++k) {
      CAxisMember *p = pAxes->GetMember(other, k, 1);
      DWORD rank = 0;
      const int32_t hidden = p ? p->GetHidden() : 0;
      // An explorer total takes no rank, so no cut hides it: an explorer
      // report does not write the cut, and loads it shown.
      if (p && !bToReporter && hidden == kKeptCutHideCode && !p->IsSuppressible()) p->SetHidden(0, 1, 1);
      const BOOL bRankable =
          p && (p->IsSuppressible() || hidden == HIDE_ZERO_SUPPRESSED || hidden == HIDE_EXCEPTION_SUPPRESSED);
      if (bRankable && FindKeptRank(pRanks->GetRanks(), p, rank))
        kept.emplace_back(p, rank);
      else if (bRankable && bNested)
        ++unranked;
    }
    const DWORD ranked = pRanks->GetRanks().GetCount();
    if (unranked) {
      WarnOfDroppedRanks(pszSwitch, rankMember, info,
                         ("they name no rank for " + std::to_string(unranked) + " of the members on the " + pszLine +
                          " after it; the " + pszLine + " are ranked afresh")
                             .c_str());
    } else if (kept.size() == ranked) {
      pRanks->GetRanks().RemoveAll();
      for (auto &[p, rank] : kept) pRanks->SetRank(LONG(rank), p);
      pRanks->Attach(m_pDatagrid, 0);
      if (!bToReporter || SaveForLoadedLine(*m_pDatagrid, rankMember, *pRanks)) return;
      WarnOfDroppedRanks(pszSwitch, rankMember, info,
                         (std::string("the reporter report loads with another slicing than they were made for; "
                                      "the ") +
                          pszLine + " are ranked afresh")
                             .c_str());
    } else {
      WarnOfDroppedRanks(pszSwitch, rankMember, info,
                         (std::to_string(ranked - kept.size()) + " of the " + std::to_string(ranked) +
                          " members they rank do not take a rank on the " + pszLine + " after it; the " + pszLine +
                          " are ranked afresh")
                             .c_str());
    }
    RankAfresh(*m_pDatagrid, axis, i, rankMember, bToReporter);
    ++dropped;
  });
  m_heldRanks.clear();
  return dropped;
}

std::vector<CZRDataManager::RankedMembers> CZRDataManager::NoteRankedMembers() {
  std::vector<RankedMembers> noted;
  m_heldRanks.clear();
  CReportAxes *pAxes = GetAxes();
  if (!pAxes) return noted;
  ForEachRankMember(*pAxes, [&](int axis, int, CAxisMember &rankMember, CRankInfo &info) {
    CRankCache *pRanks = rankMember.GetRankCache();
    if (!pRanks) return;
    HeldRanks held;
    if (!info.autoReRank && NestedRankIdentity(rankMember, held.rank, held.outer)) {
      CCurrentHeapScope heap(m_pDatagrid ? m_pDatagrid->GetHeap() : CPrivateHeap::GetCurrent());
      held.ranks = std::make_shared<CRankCache>(*pRanks);
      m_heldRanks.push_back(std::move(held));
    }
    const int other = 1 - axis;
    // A rank nested under outer members stands once per combination: its
    // ranked members are noted together.
    const std::string name = RankName(rankMember, info);
    auto same = std::find_if(noted.begin(), noted.end(), [&](const RankedMembers &r) { return r.rank == name; });
    RankedMembers &ranked = same != noted.end() ? *same : noted.emplace_back(RankedMembers{name, {}});
    for (int k = 0; k < pAxes->GetMemberCount(other, 1); ++k) {
      CAxisMember *p = pAxes->GetMember(other, k, 1);
      DWORD rank = 0;
      if (p && p->GetHidden() == 0 && FindKeptRank(pRanks->GetRanks(), p, rank)) {
        std::vector<DWORD> place = PlaceOf(*p);
        if (!place.empty()) ranked.places.push_back(std::move(place));
      }
    }
    if (ranked.places.empty()) noted.pop_back();
  });
  return noted;
}

int CZRDataManager::WarnOfUnranked(const std::vector<RankedMembers> &noted, const char *pszSwitch,
                                   const char *pszWhy) {
  CReportAxes *pAxes = GetAxes();
  if (noted.empty() || !pAxes) return 0;
  int count = 0;
  // A rank nested under outer members stands once per combination: it is
  // named once.
  std::vector<std::string> named;
  ForEachRankMember(*pAxes, [&](int axis, int, CAxisMember &rankMember, CRankInfo &info) {
    const int other = 1 - axis;
    const std::string name = RankName(rankMember, info);
    if (std::find(named.begin(), named.end(), name) != named.end()) return;
    auto before = std::find_if(noted.begin(), noted.end(), [&](const RankedMembers &r) { return r.rank == name; });
    if (before == noted.end()) return;
    std::string members;
    for (int k = 0; k < pAxes->GetMemberCount(other, 1); ++k) {
      CAxisMember *p = pAxes->GetMember(other, k, 1);
      if (!p || p->GetHidden() != 0 || p->IsSuppressible()) continue;
      const std::vector<DWORD> place = PlaceOf(*p);
      if (place.empty() || std::find(before->places.begin(), before->places.end(), place) == before->places.end())
        continue;
      CString label;
      p->GetQualifiedLabel(label, 2);
      members += (members.empty() ? "" : ", ") + std::string(static_cast<const char *>(label));
    }
    if (members.empty()) return;
    ReportWarning((std::string(pszSwitch) + " drops the ranks of " + name + " for " + members + ": " + pszWhy).c_str());
    named.push_back(name);
    ++count;
  });
  return count;
}

int CZRDataManager::RankMember(int nAxis, int nIndex, int nList) {
  // Asked for by a cell read. Ranks still current for the slicing are the
  // pass's answer: a member they miss took no rank there, and ranking again
  // would give the same. A pass made here leaves the other axis's cut and
  // order as the refresh's passes left them: the read goes on addressing
  // members by their places, and with several governing ranks on an axis
  // an earlier pass would otherwise put back its own cut over the last one.
  CReportAxes *pAxes = GetAxes();
  CAxisMember *pMember = pAxes ? pAxes->GetMember(nAxis, nIndex, nList) : nullptr;
  CRankCache *pRanks = pMember ? pMember->GetRankCache() : nullptr;
  if (pRanks && pRanks->IsValid(pAxes)) return 0;
  CRankEvaluator(m_pDatagrid, nAxis, nIndex, nList, 0, CRankEvaluator::Layout::Keep).Run(nullptr);
  return 0;
}

int CZRDataManager::RankMemberWithValues(CArray<AxisValue, AxisValue &> *pRecords, CAxisMember *pMember,
                                         CRankInfo *pOverride) {
  CRankEvaluator(m_pDatagrid, pMember, pRecords, 0).Run(pOverride);
  return 0;
}

int CZRDataManager::RankMemberWithValues(const CPtrArray &members, const CArray<ZRDS_RESULT, ZRDS_RESULT &> &records,
                                         const CDWordArray &untranslated, CTreeMember *pMember,
                                         CRankInfo *pOverride) {
  CRankInfo *pRank = pMember ? pMember->GetRankInfo() : nullptr;
  CZRByteStream *pKey = pMember ? pMember->GetKey() : nullptr;
  if (!pRank || !pKey || (pRank->axis != 0 && pRank->axis != 1)) return 0;
  // The evaluator writes ranks into the records: it works on copies.
  CArray<ZRDS_RESULT, ZRDS_RESULT &> values;
  CPtrArray others;
  for (int i = 0; i < records.GetSize() && i < members.GetSize(); ++i) {
    values.Add(const_cast<ZRDS_RESULT &>(records[i]));
    others.Add(members[i]);
  }
  if (untranslated.GetSize() > 0) {
    // The filter could not send these members: their values at the ranked
    // operand, as the server gave it for the others.
    CCurrentHeapScope heap(m_pDatagrid ? m_pDatagrid->GetHeap() : CPrivateHeap::GetCurrent());
    CZRByteStream operand(20);
    CopyRankOperand(operand, *pKey);
    CPtrArray fetchedMembers;
    CArray<ZRDS_RESULT, ZRDS_RESULT &> fetched;
    if (GetLineValues(1 - pRank->axis, &operand, untranslated, &fetchedMembers, fetched) == 0)
      for (int i = 0; i < fetched.GetSize() && i < fetchedMembers.GetSize(); ++i) {
        values.Add(fetched[i]);
        others.Add(fetchedMembers[i]);
      }
  }
  CArray<AxisValue, AxisValue &> pairs;
  for (int i = 0; i < values.GetSize(); ++i) {
    AxisValue pair{static_cast<CAxisMember *>(others[i]), &values[i]};
    pairs.Add(pair);
  }
  return RankMemberWithValues(&pairs, pMember, pOverride);
}

double CZRDataManager::GetExtremeValue(int a, int b) { return (a != 0) != (b != 0) ? DBL_MAX : -DBL_MAX; }

void CZRDataManager::CopyRankOperand(CZRByteStream &dest, const CZRByteStream &rankKey) {
  dest.Reset();
  const int n = rankKey.GetLength() - kRankOperandStart;
  if (n > 0) dest.AppendBytes(rankKey, kRankOperandStart, n);
  dest.SetPosition(0);
}
