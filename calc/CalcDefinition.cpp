/*
 * Turns the tree members selected on an axis into lists, one per operand. The constructor gathers
 * the selected members and sets aside those that are ancestors of other selected ones. It then
 * hands the remaining operands to BuildOneGroup when they share a nesting group, or to
 * BuildMemberCombinations when several groups are involved. Both go through AppendList, which
 * stores a heap copy that the destructor frees; the tree members themselves are borrowed.
 * CountLevelsBetween later reads the order inside a list, member first and ancestors after it.
 */
#include "CalcDefinition.h"

#include <algorithm>
#include <new>

#include "AxisNest.h"
#include "CategoryExpression.h"
#include "MemoryException.h"
#include "NestingGroup.h"
#include "Selections.h"
#include "TreeMember.h"

namespace {

BOOL IsPlain(CTreeMember *pMember) { return IsSingleCategoryStream(pMember->GetOwnKey()); }

BOOL Holds(const CPtrArray &members, const CTreeMember *pMember) {
  for (int i = 0; i < members.GetSize(); ++i)
    if (members[i] == pMember) return TRUE;
  return FALSE;
}

// Strict: the walk starts at the parent, so a member is not its own ancestor. The constructor
// relies on this when it compares a member with itself.
BOOL IsAncestorOf(const CTreeMember *pAncestor, const CTreeMember *pMember) {
  for (const CTreeMember *p = pMember->m_pParent; p; p = p->m_pParent)
    if (p == pAncestor) return TRUE;
  return FALSE;
}

}  // namespace

CMemberLists::CMemberLists(CDGSelections *pSelections, int nAxis) {
  CDGAxisSelections *pAxis = pSelections ? pSelections->GetAxis(nAxis) : nullptr;
  if (!pAxis) return;
  CPtrArray selected;
  std::vector<CNestingGroup *> groups;
  for (const CDGAxisSelections::Node &node : pAxis->GetOrder()) {
    CAxisMember *pOwner = node.pBlank || !node.pMember ? nullptr : node.pMember->GetOwner();
    // Blank rows and members of other kinds are dropped here; the cast below depends on this kind
    // check.
    if (!pOwner || pOwner->GetMemberKind() != MEMBER_KIND_TREE) continue;
    auto *pMember = static_cast<CTreeMember *>(pOwner);
    selected.Add(pMember);
    if (std::find(groups.begin(), groups.end(), pMember->m_pGroup) == groups.end()) groups.push_back(pMember->m_pGroup);
  }
  // A selected ancestor of another selected member joins that member's list
  // instead of standing as an operand of its own.
  CPtrArray operands;
  for (int i = 0; i < selected.GetSize(); ++i) {
    auto *pMember = static_cast<CTreeMember *>(selected[i]);
    BOOL bAncestor = FALSE;
    for (int j = 0; j < selected.GetSize() && !bAncestor; ++j)
      bAncestor = IsAncestorOf(pMember, static_cast<CTreeMember *>(selected[j]));
    if (!bAncestor) operands.Add(pMember);
  }
  // Also taken when no tree member is selected: no list is made, the built flag stays FALSE, and
  // groups.front() below is not reached with an empty vector.
  if (groups.size() <= 1) {
    BuildOneGroup(operands, selected);
    return;
  }
  // Set ahead of the lists, so it holds even when the combinations come out empty.
  m_bBuilt = TRUE;
  // Numbered from the outermost group that holds a selected member inwards.
  CNestingGroup *pOuter = groups.front();
  while (pOuter && pOuter->m_pNextGroup) pOuter = pOuter->m_pNextGroup;
  std::vector<std::vector<CTreeMember *>> numbered;
  for (CNestingGroup *pGroup = pOuter; pGroup; pGroup = pGroup->m_pPrevGroup) {
    if (std::find(groups.begin(), groups.end(), pGroup) == groups.end()) continue;
    numbered.emplace_back();
    for (int i = 0; i < operands.GetSize(); ++i)
      if (static_cast<CTreeMember *>(operands[i])->m_pGroup == pGroup)
        numbered.back().push_back(static_cast<CTreeMember *>(operands[i]));
  }
  BuildMemberCombinations(numbered, selected);
}

CMemberLists::~CMemberLists() {
  for (int i = 0; i < m_lists.GetSize(); ++i)
    delete static_cast<CPtrArray *>(m_lists[i]);
}

// With A over B over C, all plain, and A and C selected, C is the one operand and its list is {C,
// A}: nearest ancestor first, unselected B skipped.
void CMemberLists::BuildOneGroup(const CPtrArray &operands, const CPtrArray &selected) {
  for (int i = 0; i < operands.GetSize(); ++i) {
    auto *pMember = static_cast<CTreeMember *>(operands[i]);
    CPtrArray list;
    list.Add(pMember);
    if (IsPlain(pMember))
      for (CTreeMember *p = pMember->m_pParent; p; p = p->m_pParent)
        if (Holds(selected, p) && IsPlain(p)) list.Add(p);
    if (!AppendList(list)) ThrowMemoryException();
  }
}

// Makes one list per choice of one operand from each group. Groups of 2 and 3 operands give 6
// lists, chosen as (0,0), (0,1), (0,2), (1,0) and so on.
void CMemberLists::BuildMemberCombinations(const std::vector<std::vector<CTreeMember *>> &groups,
                                           const CPtrArray &selected) {
  std::vector<size_t> choice(groups.size(), 0);
  // An empty group has no operand to choose, and indexing it below would read past its end.
  for (const auto &g : groups)
    if (g.empty()) return;
  for (;;) {
    CPtrArray list;
    bool ended = false;
    // Innermost group first, so a list starts with its innermost member.
    for (size_t g = groups.size(); g-- > 0 && !ended;) {
      CTreeMember *pMember = groups[g][choice[g]];
      list.Add(pMember);
      // Skips just this member's ancestors; the outer groups still add theirs.
      if (!IsPlain(pMember)) continue;
      for (CTreeMember *p = pMember->m_pParent; p && !ended; p = p->m_pParent) {
        if (!Holds(selected, p)) continue;
        if (!IsPlain(p)) {
          // A selected ancestor that is not plain closes the whole list, outer groups included.
          ended = true;
        } else {
          list.Add(p);
        }
      }
    }
    if (!AppendList(list)) ThrowMemoryException();
    // The last group turns fastest: group 0 is the outermost loop.
    size_t g = groups.size();
    while (g-- > 0) {
      if (++choice[g] < groups[g].size()) break;
      choice[g] = 0;
    }
    // When all choices have rolled over, the last g-- wraps 0 to size_t(-1), which marks the end.
    if (g == size_t(-1)) return;
  }
}

int CMemberLists::GetListSize(int nList) const {
  if (nList < 0 || nList >= m_lists.GetSize()) return 0;
  return static_cast<CPtrArray *>(m_lists[nList])->GetSize();
}

CTreeMember *CMemberLists::GetMember(int nList, int nMember) const {
  if (nMember < 0 || nMember >= GetListSize(nList)) return nullptr;
  return static_cast<CTreeMember *>(static_cast<CPtrArray *>(m_lists[nList])->GetAt(nMember));
}

BOOL CMemberLists::AppendList(const CPtrArray &members) {
  CPtrArray *pList = nullptr;
  try {
    pList = new CPtrArray;
    pList->Append(members);
    m_lists.Add(pList);
  } catch (const std::bad_alloc &) {
    // The copy is not yet in m_lists when Append or Add throws, so it is freed here.
    delete pList;
    return FALSE;
  }
  m_bBuilt = TRUE;
  return TRUE;
}

// Adds to nCount without clearing it, so the caller sets the start value. For the list {C, A} with
// B between them, asking for C adds 2.
BOOL CMemberLists::CountLevelsBetween(CTreeMember *pMember, int &nCount) const {
  for (int i = 0; i < GetListCount(); ++i) {
    int n = GetListSize(i);
    int at = 0;
    while (at < n && GetMember(i, at) != pMember) ++at;
    if (at == n) continue;
    CTreeMember *pWalk = pMember;
    for (int k = at + 1; k < n && pWalk; ++k) {
      CTreeMember *pTarget = GetMember(i, k);
      while (pWalk && pWalk != pTarget) {
        pWalk = pWalk->m_pParent;
        ++nCount;
      }
    }
    return TRUE;
  }
  return FALSE;
}
