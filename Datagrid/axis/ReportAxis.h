// One axis of the cross-tab: rows (0), columns (1) or layers (2). It owns
// its chain of nests and the lists through which every caller addresses the
// members, and a sort controller that keeps and applies the axis's sort.
#pragma once

#include "CString.h"
#include "ObjectRoot.h"
#include "PrivateHeap.h"
#include "wintypes.h"

class CAxisList;
class CXMLElement;
class CAxisMember;
class CAxisNest;
class CActualList;
class C8020ActualList;
class CNestingGroup;
class CReportAxes;
class CReportAxis;
class CSortController;
class CVisibleList;
class CZRByteStream;
class CZRCategory;
class CZRDatagrid;
class CTreeMember;

// The group's summary member (the first root carrying the summary flag);
// null for none or no group.
CTreeMember *FindGroupSummary(CNestingGroup *pGroup);

// Callers number the levels of a position from the outermost (0); -1 is
// the innermost. Members number them from themselves (0) outwards: the
// member level of a caller's level, -1 when the member has no such level.
int ToMemberLevel(CAxisMember *pMember, int nLevel);

// The axis of the member's nest (null off an axis), and the mark a changed
// hide code leaves on it: the visible list resolves again.
CReportAxis *AxisOfMember(CAxisMember *pMember);
void MarkHiddenChanged(CAxisMember *pMember);

// "row", "col" or "layer"; empty outside 0..2.
const char *AxisIdentifier(int nAxis);

// List numbers of the `list` argument.
enum : int { AXIS_LIST_DISPLAYED = 0, AXIS_LIST_ACTUAL = 1, AXIS_LIST_VISIBLE = 2 };

class CReportAxis : public CObject, public CPrivateHeapObject {
public:
  CReportAxis(CReportAxes *pAxes, int nAxis);
  ~CReportAxis() override;
  CReportAxis(const CReportAxis &) = delete;
  CReportAxis &operator=(const CReportAxis &) = delete;

  // ---- lists --------------------------------------------------------------------
  // Null for a list number outside 0..2.
  CAxisList *GetList(int nList) const;
  CAxisList *GetActualList() const { return m_pActual; }
  CVisibleList *GetVisibleList() const { return m_pVisible; }
  CAxisList *GetDisplayedList() const { return m_pDisplayed; }
  void ShowActualList();
  // Displays the visible list, rebuilt.
  void ShowVisibleList();
  // The list becomes the actual list in force (the displayed list follows
  // when it showed the old one); the visible list is re-based on it.
  void SetActualList(CAxisList *pList);
  BOOL IsShowingVisibleList() const;
  int ToActualIndex(int nIndex);

  // ---- members ------------------------------------------------------------------
  CAxisMember *GetMember(int nIndex, int nList);
  // Level -1 is the innermost level; null without member.
  CAxisMember *GetMemberAtLevel(int nIndex, int nLevel, int nList);
  int GetMemberCount(int nList);
  int GetMemberDepth(int nIndex, int nList);
  CZRByteStream *GetMemberKey(int nIndex, int nList);
  // The hint is tried first when inside the list; -1 when no key matches.
  int FindMemberByKey(int nHint, const CZRByteStream *pStream, int nList);
  const char *GetMemberLabel(int nIndex, int nLevel, int nList, int nKind);
  // With a level the member's level label, else its qualified label.
  void GetMemberLabelText(CString &out, int nIndex, const int *pLevel, int nList);
  LONG GetMemberFormatId(int nIndex, int nLevel, int nList);
  int GetMemberExtent(int nIndex, int nLevel, int nList);
  DWORD GetMemberCategoryId(int nIndex, int nLevel, int nList);
  BOOL IsSummaryMember(int nIndex, int nLevel, int nList);
  int GetNestLevelValue(int nIndex, int nLevel, int nList);
  void SetNestLevelValue(int nIndex, int nLevel, int nValue, int nList);
  int GetGroupStartCount(int nIndex, int nList);
  int GetGroupEndCount(int nIndex, int nList);
  BOOL IsInnermostLevel(int nIndex, int nLevel, int nList);
  // 5 without member; else the code is set and the visible list shown.
  int HideMemberAt(int nIndex, int32_t nCode, int nList);
  // From nPosition on, the next position showing the member (a list member
  // counts by its first tree member); nPosition moves past it. 0 when none.
  BOOL FindMemberInList(int &nPosition, CAxisMember *pMember, int nList);

  // ---- nests ------------------------------------------------------------------------
  // Null when memory runs out.
  CAxisNest *NewNest();
  void AppendNest(CAxisNest *pNest);
  CAxisNest *GetNest(int n) const;
  CAxisNest *GetFirstNest() const { return m_pFirstNest; }
  int GetNestCount() const { return m_nNests; }
  // A new group for the nest in the document's mode; null when memory runs out.
  CNestingGroup *NewNestingGroup(CAxisNest *pNest);
  void RemoveAllNests();
  // Takes the nest out of the chain and destroys it.
  void RemoveNest(CAxisNest *pNest);
  int GetPositionCount();

  // ---- building ---------------------------------------------------------------------
  // The category is taken; 5 for an index past the end (the category is then
  // deleted), else 0. pContext's first word becomes 0 when a nest was made.
  int AddCategoryAt(int nIndex, int nLevel, CZRCategory *pCategory, int32_t *pContext, BOOL bFlag);
  // The member's nest takes the category beside the member, or without a
  // member a new nest holds it; null when nothing could be made.
  CAxisNest *AddToNestAt(CAxisMember *pMember, CZRCategory *pCategory);
  // A new nest holding the group; null when memory runs out (the group is
  // then the caller's).
  CAxisNest *CreateNestFor(CNestingGroup *pSource);
  // The source group goes into the member's group (or a new nest): 18 when
  // the displayed list has members but none at its end.
  int InsertAt(CAxisMember *pMember, CNestingGroup *pSource, int nType, BOOL bFlag, void *pContext, LONG nValue);

  // ---- state ----------------------------------------------------------------------------
  void Invalidate(BOOL bAll);
  int Rebuild();
  void RebuildLists(BOOL bWith8020);
  void SetExplorerMode(BOOL bExplorer);
  void SetSortState(int nState, BOOL bCheck, int nOrder);
  int GetSortState() const { return m_nSortState; }
  CSortController *GetSortController() const { return m_pSortController; }
  BOOL Is8020Axis() const;
  BOOL HasSummaryMember();
  BOOL HasEmptyGroup() const;
  // The new 80/20 list keeps the old list's members found in the base list
  // and its generated members at their places; the old list goes.
  void Build8020List(C8020ActualList *pOld);

  int GetAxisNumber() const { return m_nAxis; }
  CReportAxes *GetAxes() const { return m_pAxes; }
  CZRDatagrid *GetDatagrid() const;
  CPrivateHeap *GetNestHeap() const { return m_pNestHeap; }

  // ---- the ReportAxis element ----------------------------------------------------
  // Nothing for an axis without nests.
  void WriteXml(CXMLElement *pLayout);
  // The first ReportAxis child whose Identifier names this axis (any letter
  // case); an element without Identifier raises "Invalid Report Axis.".
  // The number of nests read.
  int ReadXml(CXMLElement *pLayout);

  int32_t m_nExtent = -1;
  LONG m_nCustSuppressionFormat = -1;  // bit 31 set
  int32_t m_bCustSuppressionHidden = 0;
  int32_t m_bNestedPositions = 1;
  int32_t m_nFirstBlankPosition = 0;

private:
  CReportAxes *m_pAxes;
  CAxisNest *m_pFirstNest = nullptr;
  int32_t m_nNests = 0;
  CAxisList *m_pActual = nullptr;
  CActualList *m_pCreatedActual = nullptr;
  CVisibleList *m_pVisible = nullptr;
  CAxisList *m_pDisplayed = nullptr;
  int32_t m_nAxis;
  CPrivateHeap *m_pNestHeap = nullptr;
  int32_t m_nPositionCount = -1;
  int32_t m_nSortState = 0;
  CSortController *m_pSortController = nullptr;
};
