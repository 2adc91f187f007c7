/*
 * Sorts the members of a report axis by label or by cell value, purely by relinking siblings and
 * updating first-child and first-root pointers. The controller holds the settings and the key;
 * Sort walks the axis with a handler that gathers members into runs, orders them and links them
 * again. After root runs are relinked, ListsChanged has the axis rebuild its lists. Reversing a
 * run or placing only its last member are shortcuts for runs that are already in order. The
 * settings also travel as records and as an XML element, and a value sort whose key can't be found
 * is switched off.
 */
#include "Sort.h"


#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "AxisMember.h"
#include "AxisNest.h"
#include "CategoryExpression.h"
#include "DGNamePool.h"
#include "DataManager.h"
#include "MainDoc.h"
#include "NestingGroup.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "TreeMember.h"
#include "XMLDocument.h"
#include "ZRByteStream.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"
#include "ZRValue.h"

// ---- comparators ------------------------------------------------------------------------------

static const char *SortLabel(CTreeMember *pMember) {
  // A member without a category or label counts as the empty text, so it comes first in ascending
  // order.
  const char *text = pMember && pMember->m_pCategory ? pMember->m_pCategory->GetLabel(0) : nullptr;
  return text ? text : "";
}

int CompareLabelsAscending(CTreeMember *a, CTreeMember *b) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  const auto *p = reinterpret_cast<const unsigned char *>(SortLabel(a));
  const auto *q = reinterpret_cast<const unsigned char *>(SortLabel(b));
  // Checking only the end of a is enough: equal folded bytes mean b has not ended either. For "ab"
  // against "abc" the loop stops at the end of a and the result is 0 - 'c', which is negative.
  for (; *p && fold(*p) == fold(*q); ++p, ++q) {
  }
  return fold(*p) - fold(*q);
}

int CompareLabelsDescending(CTreeMember *a, CTreeMember *b) { return -CompareLabelsAscending(a, b); }

static int ComparePresent(double a, double b) { return a > b ? 1 : a == b ? 0 : -1; }

int CompareValuesAscending(const TreeValue &a, const TreeValue &b) {
  // With a missing and b present this is 1 - 0 = 1, so a goes behind; two missing values tie.
  if (a.missing || b.missing) return a.missing - b.missing;
  return ComparePresent(a.value, b.value);
}

int CompareValuesDescending(const TreeValue &a, const TreeValue &b) {
  // Not negated, unlike the line below, which is what keeps missing values last in descending
  // order too.
  if (a.missing || b.missing) return a.missing - b.missing;
  return -ComparePresent(a.value, b.value);
}

LabelComparator ChooseLabelComparator(int32_t sortOrder) {
  return sortOrder == SORT_DESCENDING  ? CompareLabelsDescending
         : sortOrder == SORT_ASCENDING ? CompareLabelsAscending
                                       : nullptr;
}

ValueComparator ChooseValueComparator(int32_t sortOrder) {
  return sortOrder == SORT_DESCENDING  ? CompareValuesDescending
         : sortOrder == SORT_ASCENDING ? CompareValuesAscending
                                       : nullptr;
}

// ---- relinking ----------------------------------------------------------------------------------

void LinkRun(const std::vector<CTreeMember *> &run) {
  // Only the sibling links change here. The caller must store the new first member in the parent
  // or group, or the run is still entered at its old head.
  if (run.empty()) return;
  run.front()->m_pPrev = nullptr;
  for (size_t i = 0; i + 1 < run.size(); ++i) {
    run[i]->m_pNext = run[i + 1];
    run[i + 1]->m_pPrev = run[i];
  }
  run.back()->m_pNext = nullptr;
}

static std::vector<CTreeMember *> CollectRun(CTreeMember *pFirst) {
  std::vector<CTreeMember *> run;
  // The run is copied out first because relinking overwrites the m_pNext pointers this loop
  // follows.
  for (CTreeMember *p = pFirst; p; p = p->m_pNext) run.push_back(p);
  return run;
}

// A stable sort of the elements; in explorer mode the last one keeps its
// place (the summary).
template <class T, class Less> static void SortKeepingLast(std::vector<T> &items, BOOL bExplorer, Less less) {
  // The empty check matters: stepping back from the end of an empty vector is undefined.
  auto end = bExplorer && !items.empty() ? items.end() - 1 : items.end();
  std::stable_sort(items.begin(), end, less);
}

static BOOL IsTreeKind(CAxisMember *pMember) {
  // Null counts as blank. Callers rely on this test before they cast an axis member to
  // CTreeMember.
  int kind = pMember ? pMember->GetMemberKind() : MEMBER_KIND_BLANK;
  return kind == MEMBER_KIND_TREE || kind == MEMBER_KIND_BIN;
}

// ---- controller ----------------------------------------------------------------------------------

CSortController::CSortController(CReportAxis *pAxis, CZRDatagrid *pDatagrid)
    : m_pAxes(pAxis ? pAxis->GetAxes() : nullptr), m_pDatagrid(pDatagrid), m_pAxis(pAxis) {}

CSortController::~CSortController() { SetSortKey(nullptr); }

int CSortController::GetAxisIndex() const { return m_pAxis ? m_pAxis->GetAxisNumber() : 0; }

CZRDatagrid *CSortController::GetDatagrid() const {
  return m_pDatagrid ? m_pDatagrid : m_pAxes ? m_pAxes->GetDatagrid() : nullptr;
}

BOOL CSortController::IsSortable() {
  if (m_nSortBy == SORT_BY_NONE || m_nSortOrder == SORT_ORDER_NONE || !m_pAxes) return 0;
  int axis = GetAxisIndex();
  // A value sort reads cells where this axis crosses the opposite one, and GetOppositeAxis pairs
  // only axes 0 and 1.
  if (m_nSortBy == SORT_BY_VALUES && axis == 2) return 0;
  if (m_pAxes->GetMemberCount(axis, AXIS_LIST_DISPLAYED) <= 0) return 0;
  // Value sorts are limited to axes one level deep, judged by the first displayed member; label
  // sorts also handle nested members.
  if (m_nSortBy == SORT_BY_VALUES && m_pAxes->GetMemberDepth(axis, 0, AXIS_LIST_DISPLAYED) > 1) return 0;
  return 1;
}

int CSortController::Sort() {
  if (!IsSortable()) return 0;
  // Set before the walk is made, so WriteXml saves the settings even when the allocation below
  // fails and the order stays as it was.
  m_bSorted = 1;
  std::unique_ptr<CAxisTreeIterator> walk;
  try {
    walk = std::make_unique<CAxisTreeIterator>(m_pAxes, GetAxisIndex());
  } catch (const std::bad_alloc &) {
    return 1;
  }
  // Constructing the handler can itself turn the value sort off, when the key names no member of
  // the opposite axis.
  CSortHandler handler(this);
  walk->Iterate(&handler);
  return 0;
}

void CSortController::ListsChanged() {
  if (m_pAxis) m_pAxis->RebuildLists(1);
}

CTreeMember *CSortController::FindKeyMember() {
  if (!m_pSortKey || !m_pAxes) return nullptr;
  int opposite = GetOppositeAxis();
  int index = m_pAxes->FindMemberByKey(opposite, 1, m_pSortKey, AXIS_LIST_DISPLAYED);
  CAxisMember *pMember = index < 0 ? nullptr : m_pAxes->GetMember(opposite, index, AXIS_LIST_ACTUAL);
  return IsTreeKind(pMember) ? static_cast<CTreeMember *>(pMember) : nullptr;
}

TreeValue CSortController::ReadValue(CTreeMember *pMember, CTreeMember *pKeyMember) {
  TreeValue record;
  record.member = pMember;
  CZRDatagrid *pGrid = GetDatagrid();
  CZRDataManager *pData = pGrid ? pGrid->GetDataManager() : nullptr;
  CZRValue value;
  if (pData) pData->GetMemberValue(&value, GetAxisIndex(), pMember, pKeyMember);
  if (!pData || !value.IsNumeric()) {
    // The -1.0 is only a filler: the comparators look at the missing flag first and never compare
    // this number.
    record.value = -1.0;
    record.missing = 1;
    return record;
  }
  // Status 0 is a number too: read it as a value.
  value.status = ZRV_VALUE;
  record.value = value.GetDouble();
  return record;
}

void CSortController::Reverse() {
  if (!m_pAxis || !m_pAxes) return;
  BOOL bExplorer = m_pAxes->IsExplorerMode();
  // The run reversed, its child runs first; summaries stay behind it.
  auto reverse = [bExplorer](auto &self, CTreeMember *pFirst) -> CTreeMember * {
    std::vector<CTreeMember *> run, summaries;
    for (CTreeMember *p = pFirst; p; p = p->m_pNext) {
      // Children are reversed while p still has its old links; this run is relinked only after the
      // loop. In explorer mode A, B, C, summary becomes C, B, A, summary.
      if (p->m_pFirstChild) p->m_pFirstChild = self(self, p->m_pFirstChild);
      (bExplorer && p->IsSummary() ? summaries : run).push_back(p);
    }
    std::reverse(run.begin(), run.end());
    run.insert(run.end(), summaries.begin(), summaries.end());
    LinkRun(run);
    return run.empty() ? nullptr : run.front();
  };
  // Each group's root run is reversed separately, so members never move between groups. The lambda
  // gets itself as an argument because it can't call itself by name.
  for (CAxisNest *pNest = m_pAxis->GetFirstNest(); pNest; pNest = pNest->m_pNextNest)
    for (CNestingGroup *pGroup = pNest->m_pInnermost; pGroup; pGroup = pGroup->m_pNextGroup) {
      if (!pGroup->m_pFirstRoot) return;
      pGroup->m_pFirstRoot = reverse(reverse, pGroup->m_pFirstRoot);
      ListsChanged();
    }
}

BOOL CSortController::PlacesLastMembers() const {
  return m_nAutoSort != 0 && m_nSortBy != SORT_BY_NONE && m_nSortOrder != SORT_ORDER_NONE;
}

CTreeMember *CSortController::PlaceLastMember(CTreeMember *pFirst) {
  if (!pFirst) return pFirst;
  CTreeMember *pLast = pFirst;
  for (CTreeMember *p = pFirst; p; p = p->m_pNext) {
    // Child runs are handled before the single-member exit below, so the children of an only
    // member are placed too.
    if (p->m_pFirstChild) p->m_pFirstChild = PlaceLastMember(p->m_pFirstChild);
    pLast = p;
  }
  if (pLast == pFirst) return pFirst;
  // Labels compare members directly; values through the key member's cells.
  LabelComparator labels = m_nSortBy == SORT_BY_LABELS ? ChooseLabelComparator(m_nSortOrder) : nullptr;
  ValueComparator values = m_nSortBy == SORT_BY_VALUES ? ChooseValueComparator(m_nSortOrder) : nullptr;
  CTreeMember *pKey = values ? FindKeyMember() : nullptr;
  // Without a label comparator or a key member there is nothing to compare by, and the run keeps
  // its order.
  if (!labels && !pKey) return pFirst;
  // The last member's value is read once, while the others are read only as far as the search
  // goes.
  TreeValue lastValue = pKey ? ReadValue(pLast, pKey) : TreeValue{};
  auto precedes = [&](CTreeMember *p) {
    return labels ? labels(p, pLast) < 0 : values(ReadValue(p, pKey), lastValue) < 0;
  };
  std::vector<CTreeMember *> run = CollectRun(pFirst);
  run.pop_back();
  // This relies on the rest of the run being sorted already. The search stops at the first member
  // that does not strictly precede the last one, so an ascending 1, 3, 5 with a last 3 becomes 1,
  // 3, 3, 5 with the moved member ahead of its equal.
  auto at = std::find_if_not(run.begin(), run.end(), precedes);
  run.insert(at, pLast);
  LinkRun(run);
  return run.front();
}

void CSortController::GetSettings(SortSettings *pSettings) const {
  if (!pSettings) return;
  SortSettings &record = pSettings[GetAxisIndex()];
  record.autoSort = m_nAutoSort;
  record.sortBy = m_nSortBy;
  record.sortOrder = m_nSortOrder;
  // The pointer is lent, not copied: it is valid only until this controller's key is replaced or
  // the controller is destroyed.
  record.sortKey = m_pSortKey;
}

void CSortController::ApplySettings(const SortSettings *pSettings, int) {
  if (!pSettings) return;
  const SortSettings &record = pSettings[GetAxisIndex()];
  // Collects what changed: 1 for auto sort, 2 for the order, 4 for the sort basis, 8 for the key.
  // The fields already hold the new values when the switch below reads them.
  int mask = 0;
  if (record.sortOrder != m_nSortOrder) m_nSortOrder = record.sortOrder, mask |= 2;
  if (record.sortBy != m_nSortBy) m_nSortBy = record.sortBy, mask |= 4;
  if (record.autoSort != m_nAutoSort) m_nAutoSort = record.autoSort, mask |= 1;
  const CZRByteStream *pOld = m_pSortKey;
  // Keys match by content, or when both are absent. A matching key is left in place, which matters
  // when a record from GetSettings brings back this controller's own pointer.
  BOOL bSameKey = (!pOld && !record.sortKey) || (pOld && record.sortKey && pOld->IsEqual(*record.sortKey));
  if (!bSameKey) {
    SetSortKey(record.sortKey);
    mask |= 8;
  }
  switch (mask) {
    case 1:
      if (m_nAutoSort) Sort();
      break;
    case 2:
      // Only the direction changed. With auto sort on, the members are taken to be in sorted order
      // already, so reversing them replaces a full sort.
      if (m_nAutoSort)
        Reverse();
      else
        Sort();
      break;
    case 3:
      // Auto sort and direction both changed. If auto sort is now off it was on before, so the
      // order is taken as sorted and only needs reversing.
      if (m_nAutoSort)
        Sort();
      else
        Reverse();
      break;
    default:
      // Reached for every other combination, including a mask of 0: applying unchanged settings
      // sorts again.
      Sort();
  }
}

void CSortController::SetSortKey(const CZRByteStream *pStream) {
  // Keys live outside every private heap, so the heap switched off here
  // comes back also when the copy throws.
  CCurrentHeapScope scope(nullptr);
  // The old key goes before the new one is copied, so pStream must not be this controller's own
  // key.
  delete m_pSortKey;
  m_pSortKey = nullptr;
  if (pStream) {
    try {
      auto copy = std::make_unique<CZRRawBuffer>(1);
      // Raw buffers are assigned whole; any other stream type is copied byte by byte from its full
      // length.
      if (auto *pRaw = dynamic_cast<const CZRRawBuffer *>(pStream))
        copy->Assign(*pRaw);
      else
        copy->AppendBytes(*pStream, 0, pStream->GetLength());
      m_pSortKey = copy.release();
    } catch (const std::bad_alloc &) {
      // CMemoryException is one too: no key.
    }
  }
  // A value sort can't stand without a key, so it is turned off here, also after a failed copy.
  // The sort order itself stays.
  if (!m_pSortKey && m_nSortBy == SORT_BY_VALUES) m_nSortBy = SORT_BY_NONE;
}

void CSortController::Reset() {
  // m_bSorted is left as it is, but WriteXml still writes nothing, since IsSortable refuses
  // SORT_BY_NONE.
  m_nAutoSort = 0;
  m_nSortBy = SORT_BY_NONE;
  m_nSortOrder = SORT_ORDER_NONE;
  SetSortKey(nullptr);
}

void CSortController::Refresh() {
  int axis = GetAxisIndex();
  // Checks that the key still names a displayed member of the opposite axis; if not, the value
  // sort is dropped before the resort below is considered.
  if (m_nSortBy == SORT_BY_VALUES && axis != 2 && m_pAxes) {
    int opposite = GetOppositeAxis();
    CAxisMember *pFirst = m_pAxes->GetMember(opposite, 0, AXIS_LIST_ACTUAL);
    CAxisMember *pOwner = pFirst ? pFirst->GetAncestorAtLevel(0) : nullptr;
    CNestingGroup *pGroup = pOwner ? pOwner->GetNestingGroup() : nullptr;
    // A drilled-down opposite axis shows other members for a while: the
    // key stays.
    if (!(pGroup && pGroup->IsFocused()) &&
        m_pAxes->FindMemberByKey(opposite, 0, m_pSortKey, AXIS_LIST_DISPLAYED) < 0) {
      m_nSortBy = SORT_BY_NONE;
      SetSortKey(nullptr);
    }
  }
  int state = m_pAxis ? m_pAxis->GetSortState() : 0;
  // A pending resort runs only with auto sort on and a sort basis set, in sort state 1, or in
  // state 2 on an 80/20 axis.
  if (m_nAutoSort == 1 && m_nSortBy != SORT_BY_NONE && m_bResortPending &&
      (state == 1 || (state == 2 && m_pAxis->Is8020Axis()))) {
    m_bResortPending = 0;
    Sort();
  }
  // Cleared even when no sort ran, so a request that could not be met now is not carried over to a
  // later refresh.
  m_bResortPending = 0;
}

// ---- the SortController element ----------------------------------------------------------------

void CSortController::WriteXml(CXMLElement *pAxisElement) {
  if (!pAxisElement || !m_bSorted || !IsSortable()) return;
  CXMLElement *pSort = pAxisElement->AddChild("SortController");
  if (!pSort) return;
  // Ascending is left out because ReadXml takes a missing SortOrder as ascending.
  if (m_nSortOrder != SORT_ASCENDING)
    pSort->SetAttribute("SortOrder", m_nSortOrder == SORT_DESCENDING ? "descending" : "ascending");
  if (m_nSortBy != SORT_BY_NONE)
    pSort->SetAttribute("SortBy", m_nSortBy == SORT_BY_LABELS  ? "labels"
                                  : m_nSortBy == SORT_BY_VALUES ? "values"
                                                                : "none");
  pSort->SetAttribute("AutoSort", m_nAutoSort ? "true" : "false");
  if (m_nSortBy != SORT_BY_VALUES || !m_pSortKey) return;
  CZRDatagrid *pGrid = GetDatagrid();
  CDGNamePool *pNames = pGrid ? pGrid->GetNamePool() : nullptr;
  CDWordArray ids;
  // A key made of plain categories is saved as its ids: a lone 12 gives RefId "12", while 12 and
  // 34 give RefIds "12 34". Each id is also added to the name pool, through which ReadXml looks
  // references up.
  if (IsSingleCategoryStream(m_pSortKey) && CollectCategoryIds(m_pSortKey, ids) == 0 && ids.GetSize() > 0) {
    CString text;
    for (int i = 0; i < ids.GetSize(); ++i) {
      if (pNames) pNames->AddCategoryId(ids[i]);
      CString one;
      one.Format(i ? " %u" : "%u", unsigned(ids[i]));
      text += one;
    }
    pSort->SetAttribute(ids.GetSize() == 1 ? "RefId" : "RefIds", static_cast<const char *>(text));
    return;
  }
  // Any other key is saved as a reference to its expression in the name pool: serial id 7 gives
  // "T7".
  if (pNames) pNames->AddExpression(*m_pSortKey);
  CString text;
  text.Format("T%u", unsigned(m_pSortKey->GetSerialId()));
  pSort->SetAttribute("RefId", static_cast<const char *>(text));
}

void CSortController::ReadXml(CXMLElement *pAxisElement) {
  CXMLElement *pSort = pAxisElement ? pAxisElement->FindChild("SortController") : nullptr;
  if (!pSort) return;
  // The words are compared exactly: another spelling leaves the setting.
  if (const char *pszOrder = pSort->GetAttribute("SortOrder", nullptr)) {
    if (std::strcmp(pszOrder, "descending") == 0)
      m_nSortOrder = SORT_DESCENDING;
    else if (std::strcmp(pszOrder, "ascending") == 0)
      m_nSortOrder = SORT_ASCENDING;
  } else {
    m_nSortOrder = SORT_ASCENDING;
  }
  if (const char *pszBy = pSort->GetAttribute("SortBy", nullptr)) {
    if (std::strcmp(pszBy, "labels") == 0)
      m_nSortBy = SORT_BY_LABELS;
    else if (std::strcmp(pszBy, "values") == 0)
      m_nSortBy = SORT_BY_VALUES;
  }
  m_nAutoSort = pSort->GetFlagAttribute("AutoSort", 1);
  const char *pszRef = pSort->GetAttribute("RefId", nullptr);
  // The writer uses one of the two names depending on the number of ids, so both are tried.
  if (!pszRef) pszRef = pSort->GetAttribute("RefIds", nullptr);
  if (pszRef) {
    CZRDatagrid *pGrid = GetDatagrid();
    CDGNamePool *pNames = pGrid ? pGrid->GetNamePool() : nullptr;
    CZRCategoryExpression *pExpression = pNames ? pNames->GetExpression(pszRef) : nullptr;
    // A reference that can't be resolved gives a null stream, which clears the key and with it a
    // value sort read above. Without any reference the present key stays.
    SetSortKey(pExpression ? pExpression->GetStream() : nullptr);
  }
  // The saved order is the report's: it is written back unless changed.
  m_bSorted = 1;
}

// ---- handler ----------------------------------------------------------------------------------

CSortHandler::CSortHandler(CSortController *pController)
    : m_bLabels(pController->m_nSortBy == SORT_BY_LABELS), m_pController(pController) {
  CReportAxes *pAxes = pController->GetReportAxes();
  m_bReporterMode = pAxes && pAxes->IsExplorerMode() ? 0 : 1;
  // Labels need no key member, so the key is neither looked up nor dropped in this case.
  if (m_bLabels) {
    m_pLabelCompare = ChooseLabelComparator(pController->m_nSortOrder);
    return;
  }
  if (pController->m_nSortBy == SORT_BY_VALUES) m_pValueCompare = ChooseValueComparator(pController->m_nSortOrder);
  if (pController->GetSortKey()) {
    m_pKeyMember = pController->FindKeyMember();
    // The key names no usable member: the sort is also turned off in the controller, and with no
    // comparator left OnNext handles no members.
    if (!m_pKeyMember) {
      m_pValueCompare = nullptr;
      pController->m_nSortBy = SORT_BY_NONE;
      pController->SetSortKey(nullptr);
    }
  }
}

int CSortHandler::OnNext(CReportMemberInterface &handle) {
  if (!HasComparator() || !IsTreeKind(handle.m_pMember)) return 2;
  auto *pMember = static_cast<CTreeMember *>(handle.m_pMember);
  return m_bLabels ? HandleLabel(pMember) : HandleValue(pMember);
}

CTreeMember *CSortHandler::SortRun(std::vector<CTreeMember *> &run) {
  if (run.empty()) return nullptr;
  // Equal members keep their order (any order among equals would do).
  SortKeepingLast(run, !m_bReporterMode,
                  [this](CTreeMember *a, CTreeMember *b) { return m_pLabelCompare(a, b) < 0; });
  LinkRun(run);
  return run.front();
}

CTreeMember *CSortHandler::SortValues(std::vector<TreeValue> &values) {
  if (values.empty()) return nullptr;
  SortKeepingLast(values, !m_bReporterMode,
                  [this](const TreeValue &a, const TreeValue &b) { return m_pValueCompare(a, b) < 0; });
  std::vector<CTreeMember *> run;
  for (const TreeValue &v : values) run.push_back(v.member);
  LinkRun(run);
  return run.front();
}

int CSortHandler::HandleLabel(CTreeMember *pMember) {
  // The first member of another group closes the previous one: its collected roots are sorted and
  // stored as that group's run before this member is handled.
  if (m_bGroupOpen && pMember->m_pGroup != m_pCurrentGroup) {
    // A single root is already in order, so neither the relinking nor the list rebuild is needed.
    if (m_members.size() > 1) {
      m_pCurrentGroup->m_pFirstRoot = SortRun(m_members);
      m_pController->ListsChanged();
    }
    m_bGroupOpen = 0;
    m_members.clear();
  }
  // A child run is sorted as a whole from its parent, which is why only roots are collected
  // further down.
  if (pMember->m_pFirstChild) {
    std::vector<CTreeMember *> children = CollectRun(pMember->m_pFirstChild);
    pMember->m_pFirstChild = SortRun(children);
  }
  if (pMember->m_pParent) return 0;
  m_members.push_back(pMember);
  if (pMember->m_pNext) return 0;
  CNestingGroup *pGroup = pMember->m_pGroup;
  // The last root of a group that has a successor only marks the group as open; its roots are
  // sorted when a member of another group arrives.
  if (pGroup && pGroup->m_pNextGroup) {
    m_pCurrentGroup = pGroup;
    m_bGroupOpen = 1;
    return 0;
  }
  // No group follows to trigger the sort, so the last group's roots are sorted right here.
  if (m_members.size() > 1) {
    CTreeMember *pFirst = SortRun(m_members);
    if (pGroup) pGroup->m_pFirstRoot = pFirst;
    m_pController->ListsChanged();
  }
  return 1;
}

int CSortHandler::HandleValue(CTreeMember *pMember) {
  CZRDatagrid *pGrid = m_pController->GetDatagrid();
  if (!pGrid || !pGrid->GetDocument() || !pGrid->GetDataManager() || !m_pKeyMember) return 2;
  m_values.push_back(m_pController->ReadValue(pMember, m_pKeyMember));
  // Values pile up until the end of the sibling run, because the run can be ordered only once all
  // its members are read.
  if (pMember->m_pNext) return 0;
  CTreeMember *pFirst = SortValues(m_values);
  // Only a root run has its head stored in the group, which fits the one-level limit IsSortable
  // sets for value sorts.
  if (pFirst && pFirst->m_pGroup && !pFirst->m_pParent) pFirst->m_pGroup->m_pFirstRoot = pFirst;
  m_pController->ListsChanged();
  return 1;
}

// ---- the axes' refresh -------------------------------------------------------------------------

void RefreshAxisSorts(CReportAxes *pAxes, BOOL bRankState) {
  // Only axes 0 and 1 are refreshed; null axes end the loop before its first pass.
  for (int axis = 0; pAxes && axis < 2; ++axis) {
    CReportAxis *pAxis = pAxes->GetAxis(axis);
    // Compares two truth values: sort state 2 is refreshed only with bRankState set, and other
    // states only with it clear. State 1 with bRankState 0 is false == false, so that axis is
    // refreshed.
    if (pAxis && (pAxis->GetSortState() == 2) == (bRankState != 0)) pAxis->GetSortController()->Refresh();
  }
}
