// The one entry point through which the program reads and changes the
// three axes of a datagrid: rows (0), columns (1) and layers (2). Nearly
// every operation names a member by (axis, index, list) or (axis, index,
// level, list) and forwards to that axis; a missing member gives the
// operation's "none" answer, and so does an axis, list or level outside its
// range.
#pragma once

class CXMLElement;

#include "CString.h"
#include "ObjectRoot.h"
#include "ReportAxis.h"
#include "ZRDatagrid.h"
#include "wintypes.h"

class CAxisMember;
class CCategoryInterface;
class CMainView;
struct CCalcDefinition;
class CMainDoc;
class CNestingLevel;
class CRankInfo;
class CTreeMember;
class CZRByteStream;
class CZRCategory;
class CZRCategoryExpression;
class CZRCategoryPool;
class CZRRawBuffer;
struct SortSettings;

class CReportAxes {
public:
  // The answer of hide operations that did nothing, and of a missing member
  // where a format id or extent of a member or blank is asked.
  static constexpr int kNothingDone = 5;
  static constexpr int kNoMemberOrBlank = 18;

  explicit CReportAxes(CZRDatagrid *pDatagrid);
  ~CReportAxes();
  CReportAxes(const CReportAxes &) = delete;
  CReportAxes &operator=(const CReportAxes &) = delete;

  // ---- the axes ----------------------------------------------------------------------
  // Null outside 0..2.
  CReportAxis *GetAxis(int nAxis) const;
  CZRDatagrid *GetDatagrid() const { return m_pDatagrid; }
  CMainDoc *GetDocument() const;
  BOOL IsExplorerMode() const;
  CZRCategoryPool *GetCategoryPool() const;
  const CZRDatagrid::CHeapHolder *GetHeapHolder() const;

  // ---- forwarding --------------------------------------------------------------------
  int GetMemberCount(int nAxis, int nList);
  CAxisMember *GetMember(int nAxis, int nIndex, int nList);
  CAxisMember *GetMemberAtLevel(int nAxis, int nIndex, int nLevel, int nList);
  BOOL HasMember(int nAxis, int nIndex, int nList);
  LONG GetMemberFormatId(int nAxis, int nIndex, int nLevel, int nList);
  // Blank 0 is the member itself, n >= 1 the n-th blank row of its category.
  LONG GetMemberOrBlankFormatId(int nAxis, int nIndex, int nLevel, int nBlank, int nList);
  int GetMemberExtent(int nAxis, int nIndex, int nLevel, int nList);
  int GetMemberOrBlankExtent(int nAxis, int nIndex, int nLevel, int nBlank, int nList);
  int GetBlankCount(int nAxis, int nIndex, int nLevel, int nList);
  int32_t GetMemberSuppressionState(int nAxis, int nIndex);
  int32_t SetMemberSuppressionState(int nAxis, int nIndex, int32_t nState);
  int32_t GetMemberHidden(int nAxis, int nIndex);
  void SetMemberHidden(int nAxis, int nIndex, int32_t nCode);
  int HideMember(int nAxis, int nIndex, int32_t nCode, int nList);
  int UnhideMember(int nAxis, int nIndex, int nList);
  void UnhideAll(int nAxis, int32_t nBits);
  BOOL ClearHideBits(int nAxis, int32_t nBits, BOOL bFlag);
  void ResetSuppressionState(int nAxis);
  CRankInfo *GetMemberRankInfo(int nAxis, int nIndex, int nList);
  BOOL IsMemberCalculated(int nAxis, int nIndex, BOOL bFlag, int nList);
  BOOL IsMemberCubeCalculated(int nAxis, int nIndex, int nList);
  BOOL IsMemberMeasure(int nAxis, int nIndex, int nLevel, int nList);
  BOOL IsSummaryMember(int nAxis, int nIndex, int nLevel, int nList);
  BOOL IsMultiLevelMember(int nAxis, int nIndex, int nList);
  CZRCategory *GetMemberCategory(int nAxis, int nIndex, int nLevel, int nList);
  DWORD GetMemberCategoryId(int nAxis, int nIndex, int nLevel, int nList);
  BOOL GetMemberCubeCategory(CCategoryInterface &out, int nAxis, int nIndex, int nLevel, int nList);
  CZRCategoryExpression *GetMemberExpression(int nAxis, int nIndex, int nLevel, int nList);

  // Inserts a custom set's calculation over the selected members at
  // (position, level), or before the anchor member when one is given;
  // non-zero on failure.
  int InsertSetCalculation(int nAxis, int nPosition, int nLevel, const CCalcDefinition &calc, CMainView *pView,
                           LONG nFormatId, CAxisMember *pAnchor, BOOL bHide);
  int32_t GetMemberPrecedence(int nAxis, int nIndex, int nLevel, int nList);
  CZRByteStream *GetMemberKey(int nAxis, int nIndex, int nList);
  DWORD GetMemberKeyId(int nAxis, int nIndex, int nList);
  void CopyMemberKey(CZRRawBuffer &out, int nAxis, int nIndex, int nList, BOOL bFlag);
  int FindMemberByKey(int nAxis, int nHint, const CZRByteStream *pStream, int nList);
  CAxisMember *FindAncestorByCategoryId(int nRow, int nColumn, int nLayer, DWORD id);
  const char *GetMemberLabel(int nAxis, int nIndex, int nLevel, int nList, int nKind);
  void GetMemberQualifiedLabel(CString &out, int nAxis, int nIndex, int nList);
  void GetMemberLevelLabel(CString &out, int nAxis, int nIndex, int nLevel, int nList);
  void GetIndentedMemberLabel(CString &out, int nAxis, int nIndex, int nLevel, int nKind);
  int GetMemberDepth(int nAxis, int nIndex, int nList);
  // Each axis reads its ReportAxis element of the report's layout element; 0.
  int ReadXml(CXMLElement *pLayout);
  CNestingLevel *GetMemberNestingLevel(int nAxis, int nIndex, int nLevel, int nList);
  int GetNestLevelValue(int nAxis, int nIndex, int nLevel, int nList);
  void SetNestLevelValue(int nAxis, int nIndex, int nLevel, int nValue, int nList);
  int GetNestLevelCount(int nAxis);
  int GetMemberNestSize(int nAxis, int nIndex, int nList);
  int GetGroupStartCount(int nAxis, int nIndex, int nList);
  int GetGroupEndCount(int nAxis, int nIndex, int nList);
  int CountSummaryRun(int nAxis, int nIndex, int &nCount, int nList, BOOL bFlag);
  BOOL IsInnermostLevel(int nAxis, int nIndex, int nLevel, int nList);
  int GetAxisExtent(int nAxis);
  BOOL IsShowingVisibleList(int nAxis);
  void ShowVisibleList(int nAxis, int nIgnored = 1);
  int ToActualIndex(int nAxis, int nIndex);

  // ---- custom suppression (rows and columns only) ------------------------------------------
  void SetCustomSuppressionCategory(int nAxis, LONG nFormatId);
  LONG GetCustomSuppressionCategory(int nAxis) const;
  void SetCustomSuppressionHidden(int nAxis, BYTE bHidden);
  BYTE GetCustomSuppressionHidden(int nAxis) const;

  void SetExplorerMode();
  int RebuildAll();

  // ---- sorting ---------------------------------------------------------------------------
  // Each axis fills its record of the three.
  void GetSortSettings(SortSettings *pSettings);
  // One record per axis (sortBy 0 none, 1 labels, 2 values); null resets
  // every sort. With bOneAxis only the axis opposite nAxis takes its record.
  void ApplySort(const SortSettings *pSettings, int nArgument, BOOL bOneAxis, int nAxis);

  // ---- own algorithms ---------------------------------------------------------------------
  // With pOperand, the id of the member ranked by.
  BOOL IsRankMember(int nAxis, int nIndex, int nList, LONG *pOperand);
  int FindMemberByRankOperand(int nAxis, int nStart, LONG nOperand, int nList);
  BOOL IsPassiveRank(int nAxis, int nIndex, int nList);
  int FindActiveRankMember(int nAxis, int nStart, int nList);
  // The member of this axis that the opposite axis ranks by; null while no
  // sort controller ranks.
  CAxisMember *GetRankedByMember(int nAxis);
  int GetNestedPosition(int nAxis, int nIndex, int nLevel, int nList, int nFlag);
  BOOL HasTrailingSummary(int nAxis);
  int CountMeasureMembers(int nAxis);
  BOOL AxisHasMeasures(int nAxis);
  BOOL AxisHasFlaggedDimension(int nAxis);
  void InvalidateMemberFormats(CAxisMember *pMember, int nAxis);
  void SetContextCategory(CCategoryInterface &category, int nValue);
  int InsertAt(int nAxis, int nIndex, int nLevel, CNestingGroup *pSource, int nType, BOOL bFlag, void *pContext,
               LONG nValue);
  int OfferToNests(void *pContext);
  int ReplaceMember(CTreeMember *pMember, CTreeMember *pReplacement);
  int DetachSummary(int nAxis);
  void ReattachSummary();
  void PushSummaryToDimensionLine(int nAxis);
  void RestoreDimensionLine(int nAxis);

  BYTE IsSummaryDetached() const { return m_bSummaryDetached; }
  BYTE IsPushed(int nAxis) const { return nAxis >= 0 && nAxis < 2 ? m_line[nAxis].bPushed : 0; }

private:
  // The member and its axis, or null for an index, level or list outside
  // its range.
  CAxisMember *MemberAt(int nAxis, int nIndex, int nLevel, int nList);
  CAxisMember *MemberOrBlankAt(int nAxis, int nIndex, int nLevel, int nBlank, int nList);
  CReportAxis *AxisOrNull(int nAxis) const { return GetAxis(nAxis); }
  template <class F> void ForEachGroup(F &&f);

  struct LineState {
    BYTE bPushed = 0;
    DWORD dwSavedEntry = 0;
    DWORD dwPushedId = 0;
    int32_t nPosition = -1;
  };

  CZRDatagrid *m_pDatagrid;
  CReportAxis *m_pAxes[3] = {nullptr, nullptr, nullptr};
  LONG m_nCustomFormat[2] = {-1, -1};
  BYTE m_bCustomHidden[2] = {0, 0};
  BYTE m_bSummaryDetached = 0;
  LineState m_line[2];
  CTreeMember *m_pDetachAnchor = nullptr;
  CTreeMember *m_pDetachedSummary = nullptr;
};
