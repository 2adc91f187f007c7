/*
 * Gives the datagrid one entry point to its three axes: 0 for rows, 1 for columns, 2 for the
 * layer. Most calls find the axis by number, then a member by index, nesting level and list, and
 * answer null, 0, -1 or a named constant when either is missing. Work that crosses axes is done
 * here too: sorting, resetting suppression states, re-basing groups on a category and replacing
 * members. Two pairs of calls keep state in between: DetachSummary with ReattachSummary, and
 * PushSummaryToDimensionLine with RestoreDimensionLine. The tree members held meanwhile are plain
 * pointers, so they have to outlive the gap.
 */
#include "ReportAxes.h"
#include "Sort.h"

#include <memory>
#include <new>

#include "AxisList.h"
#include "AxisMember.h"
#include "AxisNest.h"
#include "Blank.h"
#include "CalcDefinition.h"
#include "CalcInsertion.h"
#include "CategoryExpression.h"
#include "CustomSets.h"
#include "DataManager.h"
#include "EntityInterface.h"
#include "FormatList.h"
#include "ListMember.h"
#include "MainDoc.h"
#include "MessageText.h"
#include "NestingGroup.h"
#include "NestingLevel.h"
#include "RankInfo.h"
#include "Selections.h"
#include "StandardReporting.h"
#include "TreeMember.h"
#include "ZRByteStream.h"
#include "ZRCategory.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

// The group's dimension: its group category's, else its first root's.
BOOL GroupDimension(CNestingGroup *pGroup, CDimensionProxy &out) {
  if (!pGroup) return 0;
  if (pGroup->m_groupCategory.HasEntity()) {
    pGroup->m_groupCategory.GetDimension(out);
  } else if (CTreeMember *pRoot = pGroup->m_pFirstRoot; pRoot && pRoot->m_pCategory) {
    pRoot->m_pCategory->GetCubeCategory().GetDimension(out);
  }
  // Without a group category and without a first root that has a category, out is left as it came
  // in, and this test then reports the caller's old entity. Pass a freshly made proxy for each
  // group.
  return out.HasEntity();
}

// Reduces a member to a tree member: a list member yields its first one, a tree or bin member is
// itself one, and other kinds yield null. The kind is checked before the cast because the cast
// itself checks nothing.
CTreeMember *FirstTree(CAxisMember *pMember) {
  if (!pMember) return nullptr;
  if (pMember->GetMemberKind() == MEMBER_KIND_LIST) return static_cast<CListMember *>(pMember)->First();
  int kind = pMember->GetMemberKind();
  return kind == MEMBER_KIND_TREE || kind == MEMBER_KIND_BIN ? static_cast<CTreeMember *>(pMember) : nullptr;
}

// The blank rows of the member's category (a list member's by its first tree member).
CZRBlankProperties *BlanksOf(CAxisMember *pMember) {
  CTreeMember *pTree = FirstTree(pMember);
  return pTree && pTree->m_pCategory ? pTree->m_pCategory->GetPropGroups().GetBlanks() : nullptr;
}

}  // namespace

CReportAxes::CReportAxes(CZRDatagrid *pDatagrid) : m_pDatagrid(pDatagrid) {
  try {
    // A destructor does not run for an object whose constructor threw, so the axes built before a
    // failure are deleted here before the exception goes on. This relies on m_pAxes starting out
    // null, since the entries not reached yet are deleted as well.
    for (int i = 0; i < 3; ++i) m_pAxes[i] = new CReportAxis(this, i);
  } catch (...) {
    for (CReportAxis *&p : m_pAxes) {
      delete p;
      p = nullptr;
    }
    throw;
  }
}

CReportAxes::~CReportAxes() {
  for (CReportAxis *&p : m_pAxes) {
    delete p;
    p = nullptr;
  }
  m_pDetachAnchor = m_pDetachedSummary = nullptr;
}

// The range check that the forwarding methods depend on: an axis number outside 0 to 2 becomes
// null here, and they turn that into their own neutral answer.
CReportAxis *CReportAxes::GetAxis(int nAxis) const { return nAxis >= 0 && nAxis < 3 ? m_pAxes[nAxis] : nullptr; }

CMainDoc *CReportAxes::GetDocument() const { return m_pDatagrid ? m_pDatagrid->GetDocument() : nullptr; }

BOOL CReportAxes::IsExplorerMode() const {
  CMainDoc *pDocument = GetDocument();
  // Without a document the report counts as being in explorer mode, so the mode tests further down
  // let such a report through.
  return pDocument ? pDocument->m_bExplorer : 1;
}

CZRCategoryPool *CReportAxes::GetCategoryPool() const {
  return m_pDatagrid ? m_pDatagrid->GetCategoryPool() : nullptr;
}

const CZRDatagrid::CHeapHolder *CReportAxes::GetHeapHolder() const {
  return m_pDatagrid ? &m_pDatagrid->GetHeapHolder() : nullptr;
}

CAxisMember *CReportAxes::MemberAt(int nAxis, int nIndex, int nLevel, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->GetMemberAtLevel(nIndex, nLevel, nList) : nullptr;
}

// ---- forwarding -------------------------------------------------------------------------------

int CReportAxes::GetMemberCount(int nAxis, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->GetMemberCount(nList) : 0;
}

CAxisMember *CReportAxes::GetMember(int nAxis, int nIndex, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->GetMember(nIndex, nList) : nullptr;
}

CAxisMember *CReportAxes::GetMemberAtLevel(int nAxis, int nIndex, int nLevel, int nList) {
  return MemberAt(nAxis, nIndex, nLevel, nList);
}

BOOL CReportAxes::HasMember(int nAxis, int nIndex, int nList) { return GetMember(nAxis, nIndex, nList) != nullptr; }

LONG CReportAxes::GetMemberFormatId(int nAxis, int nIndex, int nLevel, int nList) {
  CAxisMember *pMember = MemberAt(nAxis, nIndex, nLevel, nList);
  return pMember ? pMember->GetFormatId() : -1;
}

LONG CReportAxes::GetMemberOrBlankFormatId(int nAxis, int nIndex, int nLevel, int nBlank, int nList) {
  CAxisMember *pMember = MemberOrBlankAt(nAxis, nIndex, nLevel, nBlank, nList);
  // The value for a missing line differs from that of GetMemberFormatId: there it is -1, here
  // kNoMemberOrBlank, which also covers a blank row that does not exist.
  return pMember ? pMember->GetFormatId() : kNoMemberOrBlank;
}

int CReportAxes::GetMemberExtent(int nAxis, int nIndex, int nLevel, int nList) {
  CAxisMember *pMember = MemberAt(nAxis, nIndex, nLevel, nList);
  return pMember ? pMember->GetExtent(nAxis) : 0;
}

int CReportAxes::GetMemberOrBlankExtent(int nAxis, int nIndex, int nLevel, int nBlank, int nList) {
  CAxisMember *pMember = MemberOrBlankAt(nAxis, nIndex, nLevel, nBlank, nList);
  return pMember ? pMember->GetExtent(nAxis) : kNoMemberOrBlank;
}

int CReportAxes::GetBlankCount(int nAxis, int nIndex, int nLevel, int nList) {
  // The blank rows belong to the category, not to the axis member, so members that share a
  // category report the same count.
  CZRBlankProperties *pBlanks = BlanksOf(MemberAt(nAxis, nIndex, nLevel, nList));
  return pBlanks ? pBlanks->GetCount() : 0;
}

CAxisMember *CReportAxes::MemberOrBlankAt(int nAxis, int nIndex, int nLevel, int nBlank, int nList) {
  CAxisMember *pMember = MemberAt(nAxis, nIndex, nLevel, nList);
  // Blank number 0 stands for the member itself, so the callers can walk a line and its blank rows
  // with one counter. Other numbers are passed on to GetBlank unchanged.
  if (nBlank == 0 || !pMember) return pMember;
  CZRBlankProperties *pBlanks = BlanksOf(pMember);
  return pBlanks ? pBlanks->GetBlank(nBlank) : nullptr;
}

int32_t CReportAxes::GetMemberSuppressionState(int nAxis, int nIndex) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, AXIS_LIST_ACTUAL);
  // A missing member answers 2, the same value ResetSuppressionState writes, so a caller cannot
  // tell a bad index from a state that was reset.
  return pMember ? pMember->GetSuppressionState() : 2;
}

int32_t CReportAxes::SetMemberSuppressionState(int nAxis, int nIndex, int32_t nState) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, AXIS_LIST_ACTUAL);
  if (!pMember) return 2;
  // The old state is read before it is overwritten, so that a caller can put it back later. With
  // no member nothing is set and the answer is 2.
  int32_t nPrevious = pMember->GetSuppressionState();
  pMember->SetSuppressionState(nState);
  return nPrevious;
}

int32_t CReportAxes::GetMemberHidden(int nAxis, int nIndex) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, AXIS_LIST_ACTUAL);
  return pMember ? pMember->GetHidden() : 0;
}

void CReportAxes::SetMemberHidden(int nAxis, int nIndex, int32_t nCode) {
  if (CAxisMember *pMember = GetMember(nAxis, nIndex, AXIS_LIST_ACTUAL)) pMember->SetHidden(nCode, 0, 0);
}

int CReportAxes::HideMember(int nAxis, int nIndex, int32_t nCode, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  // The layer axis takes no part in hiding: the call is refused before the index or the list is
  // looked at.
  if (!pAxis || nAxis == 2) return kNothingDone;
  return pAxis->HideMemberAt(nIndex, nCode, nList);
}

int CReportAxes::UnhideMember(int nAxis, int nIndex, int nList) {
  if (nAxis == 2) return kNothingDone;
  if (CAxisMember *pMember = GetMember(nAxis, nIndex, nList)) pMember->SetHidden(0, 0, 0);
  return kNothingDone;
}

void CReportAxes::UnhideAll(int nAxis, int32_t nBits) {
  CReportAxis *pAxis = GetAxis(nAxis);
  if (!pAxis || nAxis == 2) return;
  BOOL bAny = 0;
  for (int i = 0; CAxisMember *pMember = pAxis->GetMember(i, AXIS_LIST_ACTUAL); ++i)
    if (pMember->GetHidden() & nBits) {
      pMember->ClearHidden(nBits, 0);
      bAny = 1;
    }
  // Nothing is rebuilt when no member carried one of the bits, which spares both axes the work.
  // Otherwise this axis shows its visible list and the opposite one, 1 - nAxis, has its
  // suppression states set back to 2.
  if (!bAny) return;
  pAxis->ShowVisibleList();
  if (nAxis < 2) ResetSuppressionState(1 - nAxis);
}

BOOL CReportAxes::ClearHideBits(int nAxis, int32_t nBits, BOOL bFlag) {
  CReportAxis *pAxis = GetAxis(nAxis);
  if (!pAxis || nAxis == 2) return 0;
  BOOL bAny = 0;
  for (int i = 0; CAxisMember *pMember = pAxis->GetMember(i, AXIS_LIST_ACTUAL); ++i)
    if (pMember->GetHidden() & nBits) {
      pMember->ClearHidden(nBits, bFlag);
      // Suppression states are touched just for masks within the two lowest bits. Clearing 1, 2 or
      // 3 sets this member's state back to 2, while clearing 4 or 8, the hide codes of the zero
      // and exception conditions, leaves the states as they are.
      if (nBits <= 3) pMember->SetSuppressionState(2);
      bAny = 1;
    }
  // The opposite axis is reset under the same limit on the mask. Unlike UnhideAll, this method
  // does not refresh the visible list of its own axis, so a caller that needs it uses the result
  // to decide.
  if (bAny && nBits <= 3 && nAxis < 2) ResetSuppressionState(1 - nAxis);
  return bAny;
}

void CReportAxes::ResetSuppressionState(int nAxis) {
  CReportAxis *pAxis = GetAxis(nAxis);
  if (!pAxis) return;
  // The walk goes over the actual list, which reaches hidden members too. The visible list is
  // shown after the states are set, so that it is brought up with the new ones.
  for (int i = 0; CAxisMember *pMember = pAxis->GetMember(i, AXIS_LIST_ACTUAL); ++i) pMember->SetSuppressionState(2);
  pAxis->ShowVisibleList();
}

CRankInfo *CReportAxes::GetMemberRankInfo(int nAxis, int nIndex, int nList) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, nList);
  return pMember ? pMember->GetRankInfo() : nullptr;
}

BOOL CReportAxes::IsMemberCalculated(int nAxis, int nIndex, BOOL bFlag, int nList) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, nList);
  return pMember ? pMember->IsCalculated(bFlag) : 0;
}

BOOL CReportAxes::IsMemberCubeCalculated(int nAxis, int nIndex, int nList) {
  CAxisMember *pMember = MemberAt(nAxis, nIndex, 0, nList);
  return pMember ? pMember->IsCalculatedInCube() : 0;
}

BOOL CReportAxes::IsMemberMeasure(int nAxis, int nIndex, int nLevel, int nList) {
  CZRCategory *pCategory = GetMemberCategory(nAxis, nIndex, nLevel, nList);
  // A category may have no cube entity behind it. That is tested first, and such a member counts
  // as no measure.
  return pCategory && pCategory->GetCubeCategory().HasEntity() ? pCategory->GetCubeCategory().IsMeasure() : 0;
}

BOOL CReportAxes::IsSummaryMember(int nAxis, int nIndex, int nLevel, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->IsSummaryMember(nIndex, nLevel, nList) : 0;
}

BOOL CReportAxes::IsMultiLevelMember(int nAxis, int nIndex, int nList) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, nList);
  return pMember && pMember->GetNestCount() > 1;
}

CZRCategory *CReportAxes::GetMemberCategory(int nAxis, int nIndex, int nLevel, int nList) {
  CAxisMember *pMember = MemberAt(nAxis, nIndex, nLevel, nList);
  return pMember ? pMember->GetCategory() : nullptr;
}

DWORD CReportAxes::GetMemberCategoryId(int nAxis, int nIndex, int nLevel, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->GetMemberCategoryId(nIndex, nLevel, nList) : 0;
}

BOOL CReportAxes::GetMemberCubeCategory(CCategoryInterface &out, int nAxis, int nIndex, int nLevel, int nList) {
  CZRCategory *pCategory = GetMemberCategory(nAxis, nIndex, nLevel, nList);
  // The entity in out is replaced in either case: without a category it becomes null, so an entity
  // from an earlier call cannot be taken for this member's.
  out.SetEntity(pCategory ? pCategory->GetCubeCategory().GetEntity() : nullptr);
  return out.HasEntity();
}

CZRCategoryExpression *CReportAxes::GetMemberExpression(int nAxis, int nIndex, int nLevel, int nList) {
  CZRCategory *pCategory = GetMemberCategory(nAxis, nIndex, nLevel, nList);
  return pCategory ? &pCategory->GetExpression() : nullptr;
}

int32_t CReportAxes::GetMemberPrecedence(int nAxis, int nIndex, int nLevel, int nList) {
  CZRCategory *pCategory = GetMemberCategory(nAxis, nIndex, nLevel, nList);
  // -1 marks a member without a category and keeps it apart from a category whose precedence is 0.
  return pCategory ? pCategory->m_bPrecedence : -1;
}

CZRByteStream *CReportAxes::GetMemberKey(int nAxis, int nIndex, int nList) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, nList);
  return pMember ? pMember->GetKey() : nullptr;
}

DWORD CReportAxes::GetMemberKeyId(int nAxis, int nIndex, int nList) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, nList);
  return pMember ? pMember->GetKeyId() : 0;
}

void CReportAxes::CopyMemberKey(CZRRawBuffer &out, int nAxis, int nIndex, int nList, BOOL bFlag) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, nList);
  if (!pMember) return;
  // The flag matters to list members alone, whose CopyKey takes a second argument; hence the test
  // of the kind and the cast. When there is no member, out keeps its old contents.
  if (pMember->GetMemberKind() == MEMBER_KIND_LIST)
    static_cast<CListMember *>(pMember)->CopyKey(out, bFlag);
  else
    pMember->CopyKey(out);
}

int CReportAxes::FindMemberByKey(int nAxis, int nHint, const CZRByteStream *pStream, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->FindMemberByKey(nHint, pStream, nList) : -1;
}

CAxisMember *CReportAxes::FindAncestorByCategoryId(int nRow, int nColumn, int nLayer, DWORD id) {
  const int positions[3] = {nRow, nColumn, nLayer};
  for (int axis = 0; axis < 3; ++axis) {
    // A position of -1 leaves that axis out of the search. The axes are tried in the order row,
    // column, layer and the first hit ends it, so an id found above both the row and the column
    // comes back as the row's ancestor.
    if (positions[axis] == -1) continue;
    CAxisMember *pMember = MemberAt(axis, positions[axis], 0, AXIS_LIST_DISPLAYED);
    if (CAxisMember *pFound = pMember ? pMember->FindAncestorByCategoryId(id) : nullptr) return pFound;
  }
  return nullptr;
}

const char *CReportAxes::GetMemberLabel(int nAxis, int nIndex, int nLevel, int nList, int nKind) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->GetMemberLabel(nIndex, nLevel, nList, nKind) : nullptr;
}

void CReportAxes::GetMemberQualifiedLabel(CString &out, int nAxis, int nIndex, int nList) {
  out.Empty();
  if (CReportAxis *pAxis = GetAxis(nAxis)) pAxis->GetMemberLabelText(out, nIndex, nullptr, nList);
}

void CReportAxes::GetMemberLevelLabel(CString &out, int nAxis, int nIndex, int nLevel, int nList) {
  out.Empty();
  CReportAxis *pAxis = GetAxis(nAxis);
  if (!pAxis) return;
  // Level 0 counts as no level.
  pAxis->GetMemberLabelText(out, nIndex, nLevel == 0 ? nullptr : &nLevel, nList);
}

void CReportAxes::GetIndentedMemberLabel(CString &out, int nAxis, int nIndex, int nLevel, int nKind) {
  out.Empty();
  CAxisMember *pMember = MemberAt(nAxis, nIndex, nLevel, AXIS_LIST_DISPLAYED);
  const char *pszLabel = pMember ? pMember->GetLabel(nKind) : nullptr;
  CString label(pszLabel);
  CZRCategory *pCategory = pMember ? pMember->GetCategory() : nullptr;
  // Without a category there is no depth to indent by, so the label goes out as it is.
  if (!pCategory) {
    out = label;
    return;
  }
  LONG nDepth = pCategory->GetCubeCategory().GetDepth();
  // A depth of -1 means that the category has none of its own. Just a label equal to message 25358
  // borrows one from its siblings; other labels without a depth are returned without indentation.
  if (nDepth == -1) {
    if (label != ResolveMessage(25358)) {
      out = label;
      return;
    }
    // An "Other" member takes the depth of the members it stands among.
    CTreeMember *pTree = FirstTree(pMember);
    // The direction is chosen once: forward if there is a next sibling, else backward. A member
    // with followers therefore does not look at the siblings in front of it, even when none of the
    // followers has a depth.
    BOOL bForward = pTree && pTree->m_pNext;
    for (CTreeMember *p = pTree ? (bForward ? pTree->m_pNext : pTree->m_pPrev) : nullptr; p;
         p = bForward ? p->m_pNext : p->m_pPrev) {
      // Siblings without a category or with depth -1 are passed over. If the chain ends without a
      // hit, nDepth is still -1 and the label gets no indentation.
      if (p->m_pCategory && (nDepth = p->m_pCategory->GetCubeCategory().GetDepth()) != -1) break;
    }
  }
  // Two spaces per depth: depth 3 puts 6 spaces in front of the label, depths 0 and -1 none.
  out = CString(' ', nDepth > 0 ? int(2 * nDepth) : 0) + label;
}

int CReportAxes::GetMemberDepth(int nAxis, int nIndex, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->GetMemberDepth(nIndex, nList) : 0;
}

CNestingLevel *CReportAxes::GetMemberNestingLevel(int nAxis, int nIndex, int nLevel, int nList) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, nList);
  // ToMemberLevel is given the member before it is tested for null, and pMember is used unchecked
  // afterwards. It must therefore answer a null member with a negative level, just as it does for
  // a level the member does not have.
  int nMemberLevel = ToMemberLevel(pMember, nLevel);
  return nMemberLevel < 0 ? nullptr : pMember->GetNestingLevel(nMemberLevel);
}

int CReportAxes::GetNestLevelValue(int nAxis, int nIndex, int nLevel, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->GetNestLevelValue(nIndex, nLevel, nList) : 0;
}

void CReportAxes::SetNestLevelValue(int nAxis, int nIndex, int nLevel, int nValue, int nList) {
  if (CReportAxis *pAxis = GetAxis(nAxis)) pAxis->SetNestLevelValue(nIndex, nLevel, nValue, nList);
}

int CReportAxes::GetNestLevelCount(int nAxis) {
  CReportAxis *pAxis = GetAxis(nAxis);
  // The count comes from the axis's first nest; nests that follow it may be built differently and
  // are not looked at.
  CAxisNest *pNest = pAxis ? pAxis->GetFirstNest() : nullptr;
  return pNest ? pNest->GetLevelCount() : 0;
}

int CReportAxes::GetMemberNestSize(int nAxis, int nIndex, int nList) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, nList);
  CAxisNest *pNest = pMember ? pMember->GetAxisNest() : nullptr;
  return pNest ? pNest->GetGroupCount() : 0;
}

int CReportAxes::GetGroupStartCount(int nAxis, int nIndex, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  // -1 says that there is no such axis, so it cannot be mistaken for a member at which 0 groups
  // start.
  return pAxis ? pAxis->GetGroupStartCount(nIndex, nList) : -1;
}

int CReportAxes::GetGroupEndCount(int nAxis, int nIndex, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->GetGroupEndCount(nIndex, nList) : -1;
}

int CReportAxes::CountSummaryRun(int nAxis, int nIndex, int &nCount, int nList, BOOL bFlag) {
  CReportAxis *pAxis = GetAxis(nAxis);
  CAxisList *pList = pAxis ? pAxis->GetList(nList) : nullptr;
  return pList ? pList->CountSummaryRun(nIndex, nCount, bFlag) : 0;
}

BOOL CReportAxes::IsInnermostLevel(int nAxis, int nIndex, int nLevel, int nList) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->IsInnermostLevel(nIndex, nLevel, nList) : 0;
}

int CReportAxes::GetAxisExtent(int nAxis) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->m_nExtent : -1;
}

BOOL CReportAxes::IsShowingVisibleList(int nAxis) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->IsShowingVisibleList() : 0;
}

void CReportAxes::ShowVisibleList(int nAxis, int) {
  if (CReportAxis *pAxis = GetAxis(nAxis)) pAxis->ShowVisibleList();
}

int CReportAxes::ToActualIndex(int nAxis, int nIndex) {
  CReportAxis *pAxis = GetAxis(nAxis);
  return pAxis ? pAxis->ToActualIndex(nIndex) : -1;
}

// ---- custom suppression -------------------------------------------------------------------

void CReportAxes::SetCustomSuppressionCategory(int nAxis, LONG nFormatId) {
  // Custom suppression is kept for rows and columns. A setting for the layer is dropped without
  // notice, and the getter answers -1 for it.
  if (nAxis == 0 || nAxis == 1) m_nCustomFormat[nAxis] = nFormatId;
}

LONG CReportAxes::GetCustomSuppressionCategory(int nAxis) const {
  return nAxis == 0 || nAxis == 1 ? m_nCustomFormat[nAxis] : -1;
}

void CReportAxes::SetCustomSuppressionHidden(int nAxis, BYTE bHidden) {
  if (nAxis == 0 || nAxis == 1) m_bCustomHidden[nAxis] = bHidden;
}

BYTE CReportAxes::GetCustomSuppressionHidden(int nAxis) const {
  return nAxis == 0 || nAxis == 1 ? m_bCustomHidden[nAxis] : 0;
}

void CReportAxes::SetExplorerMode() {
  BOOL bExplorer = IsExplorerMode();
  for (CReportAxis *pAxis : m_pAxes) pAxis->SetExplorerMode(bExplorer);
}

int CReportAxes::RebuildAll() {
  int nFirst = 0;
  for (CReportAxis *pAxis : m_pAxes) {
    int n = pAxis->Rebuild();
    // A failing axis does not stop the others from being rebuilt. The first result other than 0 is
    // kept: 0, 5 and 7 give 5.
    if (n && !nFirst) nFirst = n;
  }
  return nFirst;
}

// ---- rank members ----------------------------------------------------------------------------

BOOL CReportAxes::IsRankMember(int nAxis, int nIndex, int nList, LONG *pOperand) {
  CAxisMember *pMember = GetMember(nAxis, nIndex, nList);
  CZRCategory *pCategory = pMember ? pMember->GetCategory() : nullptr;
  CZRRawBuffer *pStream = pCategory ? pCategory->GetExpression().GetStream() : nullptr;
  // The code bytes alone do not make a rank member: the category must carry rank information as
  // well.
  if (!pStream || !pCategory->GetRankInfo()) return 0;
  const BYTE *pData = pStream->GetData();
  int nLength = pStream->GetLength();
  BOOL bRank = (nLength > 0 && pData[0] == 5) || (nLength > 1 && pData[1] == 14);
  // The operand takes four bytes from offset 2, so the stream needs at least 6. A shorter one is
  // refused when the operand is asked for, although the same member passes as a rank when pOperand
  // is null.
  if (bRank && pOperand) {
    // The id of the member ranked by follows the two code bytes.
    if (nLength < 6) return 0;
    int pos = 2;
    *pOperand = pStream->GetLong(pos);
  }
  return bRank;
}

int CReportAxes::FindMemberByRankOperand(int nAxis, int nStart, LONG nOperand, int nList) {
  auto rankWith = [&](int i) {
    LONG operand = 0;
    return IsRankMember(nAxis, i, nList, &operand) && operand == nOperand;
  };
  // The start index gets the first try, which saves the search when the member has not moved since
  // the index was taken.
  if (nStart != -1 && rankWith(nStart)) return nStart;
  CAxisMember *pStart = nStart != -1 ? GetMember(nAxis, nStart, nList) : nullptr;
  // In nested axes the same operand can occur once under each outer member, so the match must also
  // have the start's depth and the same ancestors. For depth 3 the ancestors at levels 1 and 2 are
  // compared, by pointer; for depth 1 there are none to compare.
  if (pStart && pStart->GetNestCount() > 1) {
    int nDepth = pStart->GetDepth();
    for (int i = 0; CAxisMember *pMember = GetMember(nAxis, i, nList); ++i) {
      if (!rankWith(i)) continue;
      BOOL bSame = pMember->GetDepth() == nDepth;
      for (int level = 1; bSame && level < nDepth; ++level)
        bSame = pMember->GetAncestorAtLevel(level) == pStart->GetAncestorAtLevel(level);
      if (bSame) return i;
    }
    // A nested start does not fall back to the plain search below, as that could return a rank
    // under another outer member.
    return -1;
  }
  for (int i = 0; GetMember(nAxis, i, nList); ++i)
    if (rankWith(i)) return i;
  return -1;
}

BOOL CReportAxes::IsPassiveRank(int nAxis, int nIndex, int nList) {
  CRankInfo *pRank = GetMemberRankInfo(nAxis, nIndex, nList);
  // A member without rank information is not passive, so a false result does not prove that it is
  // a rank. FindActiveRankMember therefore tests IsRankMember first.
  return pRank && pRank->catCount == -1 && pRank->sortOrder == 0;
}

int CReportAxes::FindActiveRankMember(int nAxis, int nStart, int nList) {
  for (int i = nStart == -1 ? 0 : nStart; GetMember(nAxis, i, nList); ++i)
    if (IsRankMember(nAxis, i, nList, nullptr) && !IsPassiveRank(nAxis, i, nList)) return i;
  // With no active rank from nStart onward, nStart itself comes back, be it -1 or the index of a
  // member that is no rank. Members in front of nStart are not searched.
  return nStart;
}

CAxisMember *CReportAxes::GetRankedByMember(int nAxis) {
  CReportAxis *pOpposite = nAxis == 0 || nAxis == 1 ? GetAxis(1 - nAxis) : nullptr;
  // The key sits on the opposite axis: when that axis is in sort state 2, its sort controller
  // holds the key of the member on nAxis that it is ranked by. For rows (0) the controller of the
  // columns (1) is read. The layer has no opposite axis and yields null.
  CZRRawBuffer *pKey = pOpposite && pOpposite->GetSortState() == 2 ? pOpposite->GetSortController()->GetSortKey() : nullptr;
  int index = pKey ? FindMemberByKey(nAxis, 0, pKey, AXIS_LIST_ACTUAL) : -1;
  return index < 0 ? nullptr : GetMemberAtLevel(nAxis, index, 0, AXIS_LIST_ACTUAL);
}

// ---- sorting ------------------------------------------------------------------------------------

void CReportAxes::GetSortSettings(SortSettings *pSettings) {
  // Each controller is handed the start of the array, not an element of its own, so pSettings must
  // have room for three entries.
  for (CReportAxis *pAxis : m_pAxes) pAxis->GetSortController()->GetSettings(pSettings);
}

void CReportAxes::ApplySort(const SortSettings *pSettings, int nArgument, BOOL bOneAxis, int nAxis) {
  SortSettings current[3];
  GetSortSettings(current);
  for (int axis = 0; axis < 3; ++axis) {
    // The axis that is sorted is the opposite of the one named: nAxis 1 works on axis 0, and other
    // values work on axis 1. The layer is skipped in this mode.
    if (bOneAxis && axis != (nAxis == 1 ? 0 : 1)) continue;
    CSortController *pSort = m_pAxes[axis]->GetSortController();
    // Null settings mean that sorting is taken off, so the tests below, which read pSettings, are
    // not reached.
    if (!pSettings) {
      pSort->Reset();
      continue;
    }
    // Sorting by values is not applied to rows or columns nested more than one level deep, judged
    // by the first actual member. Such an axis is skipped and its controller keeps what it had.
    if (pSettings[axis].sortBy == SORT_BY_VALUES && axis != 2 && GetMemberDepth(axis, 0, AXIS_LIST_ACTUAL) > 1)
      continue;
    pSort->ApplySettings(pSettings, nArgument);
    if (!bOneAxis && pSettings[axis].sortBy != SORT_BY_NONE) m_pAxes[axis]->SetSortState(1, 0, -1);
  }
  // The state words are cleared after the loop even if an axis was skipped, so what the data
  // manager noted for the old order does not survive.
  if (CZRDataManager *pData = m_pDatagrid ? m_pDatagrid->GetDataManager() : nullptr)
    pData->m_nStateWords[0] = pData->m_nStateWords[1] = 0;
  // With 80/20 on, sorting rows or columns by labels needs a full refresh. It must come after the
  // controllers have their settings, and the settings of both axes are tested even when just one
  // was sorted.
  if (pSettings && m_pDatagrid && m_pDatagrid->Get8020Mode() != 0 &&
      (pSettings[0].sortBy == SORT_BY_LABELS || pSettings[1].sortBy == SORT_BY_LABELS))
    m_pDatagrid->Refresh(CZRDatagrid::REFRESH_ARG_NO_SORT);
  // This comes last because the refresh above may have moved members. Sorting a single axis leaves
  // the rank indexes alone.
  if (!bOneAxis && m_pDatagrid) m_pDatagrid->RestoreRankIndexes();
}

// ---- positions and mode tests ----------------------------------------------------------

int CReportAxes::GetNestedPosition(int nAxis, int nIndex, int nLevel, int nList, int nFlag) {
  CReportAxis *pAxis = GetAxis(nAxis);
  if (!pAxis || !IsExplorerMode() || !pAxis->m_bNestedPositions) return -1;
  // An 80/20 list is refused whether it is the displayed or the actual one, because the position
  // below is computed from the regular nesting of groups, which such a list does not follow.
  CAxisList *pDisplayed = pAxis->GetDisplayedList();
  if (pDisplayed->GetListKind() == LIST_KIND_8020 ||
      pAxis->GetActualList()->GetListKind() == LIST_KIND_8020)
    return -1;
  CAxisMember *pMember = pAxis->GetMemberAtLevel(nIndex, nLevel, AXIS_LIST_DISPLAYED);
  CTreeMember *pTree = FirstTree(pMember);
  CNestingGroup *pGroup = pTree ? pTree->m_pGroup : nullptr;
  CAxisNest *pNest = pGroup ? pGroup->GetNest() : nullptr;
  if (!pNest) return -1;
  // Outer groups repeat the member's group: its offset among them (e)
  // and the stride of the inner ones (d) place it.
  std::vector<CAxisMember *> members;
  for (int i = 0; CAxisMember *p = pAxis->GetMember(i, AXIS_LIST_ACTUAL); ++i) members.push_back(p);
  // ToActualIndex can answer -1. The uses below clamp that to 0, so the stride and the offset are
  // still given a valid place in members.
  int nActual = pAxis->ToActualIndex(nIndex);
  // The stride is taken over the members up to and including this one, hence the + 1, while the
  // offset gets the whole list.
  int d = pNest->GetCrossStride(pMember, members.data(), std::max(nActual, 0) + 1);
  int e = pNest->GetCrossOffset(pMember, members.data(), int(members.size()), std::max(nActual, 0));
  int f = pGroup->GetLeafPosition(pTree);
  int h = pGroup->GetLeafCount();
  int nPosition = (d ? d : 1) * (e * h + f) + (d ? d - 1 : 0);
  CAxisList *pList = pAxis->GetList(nList);
  return pList ? pList->FindDisplayIndex(nPosition, nFlag) : -1;
}

BOOL CReportAxes::HasTrailingSummary(int nAxis) {
  CReportAxis *pAxis = GetAxis(nAxis);
  // Nested axes are ruled out: just a displayed axis one level deep can have its last line taken
  // for the trailing summary.
  if (!pAxis || !IsExplorerMode() || pAxis->GetMemberDepth(0, AXIS_LIST_DISPLAYED) != 1) return 0;
  int nLast = pAxis->GetMemberCount(AXIS_LIST_DISPLAYED) - 1;
  return pAxis->IsSummaryMember(nLast, 0, AXIS_LIST_DISPLAYED);
}

template <class F> void CReportAxes::ForEachGroup(F &&f) {
  // Covers the groups of all nests on the three axes. The link to the next group is read after f
  // returns, so f may change a group but must leave it linked in its nest.
  for (CReportAxis *pAxis : m_pAxes)
    for (CAxisNest *pNest = pAxis->GetFirstNest(); pNest; pNest = pNest->m_pNextNest)
      for (CNestingGroup *pGroup = pNest->m_pInnermost; pGroup; pGroup = pGroup->m_pNextGroup) f(pGroup);
}

int CReportAxes::CountMeasureMembers(int nAxis) {
  // -1 says that the question does not apply outside explorer mode, while 0 is a real count or an
  // axis without a nest.
  if (!IsExplorerMode()) return -1;
  CReportAxis *pAxis = GetAxis(nAxis);
  CAxisNest *pNest = pAxis ? pAxis->GetFirstNest() : nullptr;
  if (!pNest) return 0;
  int n = 0;
  for (CNestingGroup *pGroup = pNest->m_pInnermost; pGroup; pGroup = pGroup->m_pNextGroup) {
    CDimensionProxy dimension;
    // Groups without a dimension are passed over, and the proxy is made anew in each round so that
    // one group's dimension cannot be counted for the next.
    if (GroupDimension(pGroup, dimension) && dimension.IsMeasureDimension()) n += pGroup->CountMeasureRoots();
  }
  return n;
}

// Whether a group of the axis's first nest has a dimension with the test.
static BOOL AnyGroupDimension(CReportAxis *pAxis, BOOL (CDimensionInterface::*test)()) {
  CAxisNest *pNest = pAxis ? pAxis->GetFirstNest() : nullptr;
  for (CNestingGroup *pGroup = pNest ? pNest->m_pInnermost : nullptr; pGroup; pGroup = pGroup->m_pNextGroup) {
    CDimensionProxy dimension;
    // The first group that passes ends the search. The dimension is made sure of before the test
    // is called on it through the member pointer.
    if (GroupDimension(pGroup, dimension) && (dimension.*test)()) return 1;
  }
  return 0;
}

BOOL CReportAxes::AxisHasMeasures(int nAxis) {
  return AnyGroupDimension(GetAxis(nAxis), &CDimensionInterface::IsMeasureDimension);
}

BOOL CReportAxes::AxisHasFlaggedDimension(int nAxis) {
  return AnyGroupDimension(GetAxis(nAxis), &CDimensionInterface::HasStatusFlag0);
}

void CReportAxes::InvalidateMemberFormats(CAxisMember *pMember, int nAxis) {
  CReportAxis *pAxis = GetAxis(nAxis);
  CZRDataManager *pData = m_pDatagrid ? m_pDatagrid->GetDataManager() : nullptr;
  if (!pMember || !pAxis || nAxis == 2 || !pData) return;
  // Every line of the displayed list that shows the member (a list member
  // counts by its tree member) drops its cached formats.
  int nPosition = 0;
  while (pAxis->FindMemberInList(nPosition, pMember, AXIS_LIST_DISPLAYED))
    pData->InvalidateLineFormats(nAxis, nPosition - 1);
}

void CReportAxes::SetContextCategory(CCategoryInterface &category, int) {
  CZRDimensionList *pLine = m_pDatagrid ? m_pDatagrid->GetDimensionLine() : nullptr;
  // The dimension line gets the new context whether or not a group is re-based afterwards.
  if (pLine) pLine->SetContext(category.GetId(), 1);
  CDimensionProxy dimension;
  category.GetDimension(dimension);
  CCategoryCollectionProxy relatives;
  category.GetRelatedKind11(relatives);
  ForEachGroup([&](CNestingGroup *pGroup) {
    if (pGroup->m_groupCategory.IsSameEntity(category)) return;
    CCategoryProxy current;
    int32_t rollup = 1;
    // A group that yields no current category has nothing to compare with and stays as it is.
    if (!pGroup->GetGroupCategory(current, rollup)) return;
    CDimensionProxy groupDimension;
    current.GetDimension(groupDimension);
    // A group is a candidate when its current category lies in the same dimension, is no measure
    // and is not already the category given.
    if (!groupDimension.IsSameEntity(dimension) || current.IsMeasure() || current.IsSameEntity(category)) return;
    CCategoryCollectionProxy groupRelatives;
    current.GetRelatedKind11(groupRelatives);
    BOOL bShared = 0;
    for (int i = 0; !bShared && i < groupRelatives.GetCount(); ++i)
      for (int j = 0; !bShared && j < relatives.GetCount(); ++j) {
        CZRDSEntity *a = groupRelatives.GetAt(i);
        CZRDSEntity *b = relatives.GetAt(j);
        bShared = a && b && a->GetId() == b->GetId();
      }
    if (!bShared) return;
    // The group is re-based on the given category.
    pGroup->m_groupCategory.Assign(category);
    pGroup->Invalidate(TRUE);
  });
}

int CReportAxes::InsertAt(int nAxis, int nIndex, int nLevel, CNestingGroup *pSource, int nType, BOOL bFlag,
                          void *pContext, LONG nValue) {
  CReportAxis *pAxis = GetAxis(nAxis);
  if (!pAxis) return kNothingDone;
  // The index is looked up in the displayed list, so it is the position the user sees. A position
  // without a member is passed on as null for the axis to deal with.
  return pAxis->InsertAt(pAxis->GetMemberAtLevel(nIndex, nLevel, AXIS_LIST_DISPLAYED), pSource, nType, bFlag,
                         pContext, nValue);
}

// No nest takes an offered context yet.
int CReportAxes::OfferToNests(void *) { return 0; }

int CReportAxes::ReplaceMember(CTreeMember *pMember, CTreeMember *pReplacement) {
  if (!pMember) return kNothingDone;
  // The calculations a reporter-mode set placed for the member follow the
  // replacement.
  CMainDoc *pDocument = GetDocument();
  // Sets are consulted in reporter mode only. In explorer mode pSet stays null and the two steps
  // below are left out.
  CStandardReporting *pSets = pDocument && !pDocument->m_bExplorer ? pDocument->GetStandardReporting() : nullptr;
  CSet *pSet = pSets ? pSets->FindSetOf(pMember) : nullptr;
  // The calculations are moved to the replacement before the set forgets the member; in the other
  // order the set would no longer know which ones belong to it.
  if (pSet && pSet->IsActive()) pSets->ReplaceMember(pSet->GetQueryKey() + 1, pMember, pReplacement);
  if (pSet) pSet->ForgetMember(pMember);
  // Cells whose exception styles the member's line drives were formatted
  // with its values: the lines of the other axis format them again.
  CFormatList *pFormats = pDocument ? pDocument->GetFormatList() : nullptr;
  // Axis and key are read while the member is still linked into its group. A member without a
  // group gives -1 and leaves the formats alone.
  const int nAxis = pMember->m_pGroup ? pMember->m_pGroup->GetAxisNumber() : -1;
  if (pFormats && (nAxis == 0 || nAxis == 1)) pFormats->InvalidateMemberFormats(pMember->GetKey(), nAxis);
  // The blank rows go on after the member that follows; the last member's
  // go to the replacement rather than with the member.
  if (pReplacement) pMember->InsertBefore(pReplacement);
  // The heir is looked up before the removal, while the links still lead somewhere. The
  // replacement already stands in front of the member, so it is not found here and gets the blank
  // rows just when nothing follows.
  CTreeMember *pHeir = pMember->NextInPreOrder();
  pMember->HandBlanksTo(pHeir ? pHeir : pReplacement, 0);
  // Saved now because pMember is not to be used after RemoveMember. With a replacement in front of
  // it the member has a previous sibling and the group stays; a sole root removed without one
  // takes its group along, and pGroup must not be touched then.
  CNestingGroup *pGroup = pMember->m_pGroup;
  // A group left without roots goes with the member.
  BOOL bGroupStays = pMember->m_pParent || pMember->m_pPrev || pMember->m_pNext;
  pMember->RemoveMember();
  if (pGroup && bGroupStays) pGroup->Invalidate(TRUE);
  return 0;
}

// ---- summary detach and the dimension line ------------------------------------------

int CReportAxes::DetachSummary(int nAxis) {
  // One summary can be out at a time, whichever axis it came from. The answer 1 means that this
  // call took one out and that ReattachSummary has to follow.
  if (m_bSummaryDetached) return 0;
  CAxisMember *pFirst = GetMember(nAxis, 0, AXIS_LIST_ACTUAL);
  if (!pFirst) {
    m_pDetachAnchor = m_pDetachedSummary = nullptr;
    return 0;
  }
  CNestingGroup *pGroup = pFirst->GetNestingGroup();
  CTreeMember *pSummary = FindGroupSummary(pGroup);
  if (!pSummary) return 0;
  // The member it followed (null: it led its siblings) puts it back.
  m_pDetachAnchor = pSummary->m_pPrev;
  m_pDetachedSummary = pSummary;
  // Unlinking drops the parent, so it is saved and set again on the loose member. ReattachSummary
  // needs it when there is no anchor, and until then the anchor and the parent must not be
  // deleted.
  CTreeMember *pParent = pSummary->m_pParent;
  pSummary->Unlink();
  pSummary->m_pParent = pParent;
  pGroup->Invalidate(TRUE);
  m_bSummaryDetached = 1;
  return 1;
}

void CReportAxes::ReattachSummary() {
  if (m_bSummaryDetached && m_pDetachedSummary) {
    CTreeMember *pSummary = m_pDetachedSummary;
    CNestingGroup *pGroup = pSummary->m_pGroup;
    // Three ways back: behind the sibling it followed; else, having led its siblings, to the front
    // of its parent's children, which may be empty by now; else, without a parent, to the front of
    // the group's roots.
    if (m_pDetachAnchor) {
      m_pDetachAnchor->InsertAfter(pSummary);
    } else if (CTreeMember *pParent = pSummary->m_pParent) {
      if (pParent->m_pFirstChild)
        pParent->m_pFirstChild->InsertBefore(pSummary);
      else
        pParent->AppendChild(pSummary);
    } else if (pGroup) {
      pGroup->PrependRoot(pSummary);
    }
    if (pGroup) pGroup->Invalidate(TRUE);
  }
  // The state is cleared even when nothing was out, so a second call does nothing and the next
  // DetachSummary is allowed again.
  m_pDetachAnchor = m_pDetachedSummary = nullptr;
  m_bSummaryDetached = 0;
}

void CReportAxes::PushSummaryToDimensionLine(int nAxis) {
  if (nAxis != 0 && nAxis != 1) return;
  LineState &state = m_line[nAxis];
  // A second push before the restore is ignored. It would otherwise save the pushed id as the old
  // context, and the real one would be lost.
  if (state.bPushed) return;
  CAxisMember *pFirst = GetMember(nAxis, 0, AXIS_LIST_ACTUAL);
  CTreeMember *pSummary = pFirst ? FindGroupSummary(pFirst->GetNestingGroup()) : nullptr;
  CZRServerAPI *pSession = m_pDatagrid ? m_pDatagrid->GetSession() : nullptr;
  CZRDimensionList *pLine = m_pDatagrid ? m_pDatagrid->GetDimensionLine() : nullptr;
  DWORD id = pSummary ? pSummary->GetCubeId() : 0;
  DWORD dimension = 0;
  int nPosition = -1;
  // The summary's category id is turned into its dimension, and that into an entry of the
  // dimension line. If a step fails, nPosition stays -1 and nothing is pushed.
  if (pSummary && pSession && pLine && pSession->GetCategoryDimension(id, dimension) == ZRS_OK)
    nPosition = pLine->FindDimension(dimension);
  CZRDimensionObject *pEntry = nPosition >= 0 ? pLine->GetObject(nPosition) : nullptr;
  if (!pEntry) {
    state = LineState();
    return;
  }
  // The old context id has to be read before SetContextAt replaces it with the summary's.
  state.dwSavedEntry = pEntry->GetContextId();
  state.dwPushedId = id;
  state.nPosition = nPosition;
  pLine->SetContextAt(id, 0, nPosition);
  state.bPushed = 1;
}

void CReportAxes::RestoreDimensionLine(int nAxis) {
  if (nAxis != 0 && nAxis != 1) return;
  LineState &state = m_line[nAxis];
  CZRDimensionList *pLine = m_pDatagrid ? m_pDatagrid->GetDimensionLine() : nullptr;
  // The context goes back by position, so entries must not be added to or removed from the
  // dimension line between push and restore. The state is then cleared in any case, which allows
  // the next push.
  if (state.bPushed && state.dwSavedEntry && pLine) pLine->SetContextAt(state.dwSavedEntry, 0, state.nPosition);
  state = LineState();
}

int CReportAxes::ReadXml(CXMLElement *pLayout) {
  for (CReportAxis *pAxis : m_pAxes) pAxis->ReadXml(pLayout);
  return 0;
}

// The set has selected its members: they are the operands, one list per
// operand as their nesting groups them. The set gives the new member its
// hide code itself, so the flag is not the insertion's.
int CReportAxes::InsertSetCalculation(int nAxis, int nPosition, int nLevel, const CCalcDefinition &calc,
                                      CMainView *pView, LONG nFormatId, CAxisMember *pAnchor, BOOL) {
  CDGSelections *pSelections = CDGSelections::OfView(pView);
  // The axis of the selection is found separately from nAxis: the operands may be selected on one
  // axis and nAxis tells where the calculation goes.
  const int selectionAxis = FirstSelectedAxis(pSelections);
  if (selectionAxis < 0) return CALC_INSERT_NO_SELECTION;
  try {
    CMemberLists lists(pSelections, selectionAxis);
    // The caller's definition is const, so a copy receives the lists. It points to the local
    // object above, so InsertCalculation may use the pointer during the call but must not keep it.
    CCalcDefinition overLists = calc;
    overLists.pMemberLists = &lists;
    return InsertCalculation(*this, nAxis, nPosition, nLevel, overLists, pSelections, nullptr, pAnchor, nFormatId,
                             nullptr, FALSE, 0);
  } catch (const std::bad_alloc &) {
    // Running out of memory, be it while the lists are built or during the insertion, is reported
    // as a result code, so callers need no handler of their own for it.
    return CALC_INSERT_NO_MEMORY;
  }
}
