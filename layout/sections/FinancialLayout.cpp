/*
 * Gives each level of an entry its own line, from the entry's start level down to 0, and draws the
 * label as soon as the line exists. Layout walks the entries, LayoutEntry moves the axis position
 * past each label and its blanks, and MakeLine appends the line records that GetCellRect searches
 * later. The fit, zoom and page walks make no lines but add up GetEntryExtent instead. The axis's
 * current entry is shared state: MakeLine, GetLabelSize and IsSpanningSummary read it, so MoveTo
 * has to come first.
 */
#include "FinancialLayout.h"

#include <new>

#include "AxisMap.h"
#include "ReportAxes.h"
#include "SectionFrame.h"
#include "StandardLayout.h"
#include "XAxis.h"

CXFinancialLayout::CXFinancialLayout(int nOrientation, CSectionFrame *pFrame) : CXLabelSection(nOrientation, pFrame) {
  m_bTotalHeader = 1;
}

CXFinancialLayout::~CXFinancialLayout() { m_extraLines.RemoveAll(); }

// The same tests decide where MakeLine answers null. If the two part, measured extents no longer
// match the lines laid out.
BOOL CXFinancialLayout::TakesRoom(int nIndex, int nLevel) {
  if (m_pAxis->IsLevelEnd(nIndex, nLevel)) return 0;
  return !(m_bSkipSummaries && IsExplorerMode() && m_pAxis->IsSummary(nIndex, 0));
}

int CXFinancialLayout::GetEntryExtent(int nIndex) {
  // Changes the axis's current entry but keeps its position; a caller that needs the earlier entry
  // has to move back.
  m_pAxis->MoveTo(nIndex, m_pAxis->GetPosition());
  int64_t sum = 0;
  // With start level 2, 20 units per level and one blank of 10 at level 1, the entry takes 70.
  for (int level = m_pAxis->GetStartLevel(nIndex); level >= 0; --level)
    if (TakesRoom(nIndex, level))
      sum += int64_t(m_pAxis->GetExtent(nIndex, level, 0)) + m_pAxis->GetLevelBlankSum(nIndex, level);
  return HoldExtent(sum);
}

// ---- layout ---------------------------------------------------------------------------

void CXFinancialLayout::Layout(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol) {
  m_extraLines.RemoveAll();
  SetRect(rect.left, rect.top, rect.right, rect.bottom);
  CRect extent;
  GetExtentRect(pDC, &extent, TRUE);
  int nFirst = m_nOrientation == 1 ? nFirstCol : nFirstRow;
  const int nCount = m_pAxis->GetCount();
  // If everything from entry 0 on fits the room, a scrolled start is dropped, so no space stays
  // empty at the end.
  if (nFirst > 0) {
    const int64_t room = m_pAxis->AlongSize(extent.Width(), extent.Height());
    int64_t sum = 0;
    // Every level line of every entry, summaries included.
    for (int i = 0; i < nCount && sum <= room; ++i)
      for (int level = m_pAxis->GetStartLevel(i); level >= 0; --level)
        sum += int64_t(m_pAxis->GetExtent(i, level, 0)) + m_pAxis->GetLevelBlankSum(i, level);
    if (sum <= room) {
      nFirst = 0;
      m_nFirst = 0;
    }
  }
  // A single entry shows whatever it is.
  struct SkipGuard {
    // A reference to the member beside a copy of its value: the flag is put back however Layout
    // ends, even by an exception.
    int &flag;
    int saved;
    ~SkipGuard() { flag = saved; }
  } guard{m_bSkipSummaries, m_bSkipSummaries};
  if (nCount == 1) m_bSkipSummaries = 0;
  ClearLines();
  m_pAxis->MoveTo(nFirst, 0);
  m_nFirst = nFirst;
  for (int i = nFirst; i < nCount; ++i) {
    // Handing the position back keeps the running offset, which LayoutEntry has moved past the
    // previous entry.
    m_pAxis->MoveTo(i, m_pAxis->GetPosition());
    if (!LayoutEntry(pDC, extent)) break;
  }
  DrawOutline(pDC);
}

int CXFinancialLayout::LayoutEntry(CDC *pDC, const CRect &rect) {
  const int nIndex = m_pAxis->GetCurrent();
  for (int level = m_pAxis->GetStartLevel(nIndex); level >= 0; --level) {
    // Tested before each level, so an entry can be cut off after its outer levels; lines already
    // made stay in the list.
    if (m_pAxis->IsPastEnd(rect.left, rect.top, rect.right, rect.bottom)) return 0;
    // Must precede DrawLabel: AddLine sets m_bHighlight, which DrawLabel reads, and the label's
    // line has to stand before its blanks in the list.
    if (!MakeLine(pDC, level)) continue;
    const int nAlong = m_pAxis->GetExtent(nIndex, level, 0);
    const int nPos = m_pAxis->GetPosition();
    const CPoint at = OrientPoint(nPos, GetLevelOffset(nIndex, level));
    DrawLabel(pDC, at.x, at.y, nAlong, level, 0, 1);
    const int nBlanks = DrawBlanks(pDC, at.x, at.y, nAlong, level, 0, 1);
    // The blank lines are lines of their own: the next label follows them.
    m_pAxis->SetPosition(HoldExtent(int64_t(nPos) + nAlong + nBlanks));
  }
  return 1;
}

CXLabelLine *CXFinancialLayout::MakeLine(CDC *pDC, int nLevel) {
  const int nIndex = m_pAxis->GetCurrent();
  if (m_pAxis->IsLevelEnd(nIndex, nLevel)) return nullptr;
  const BOOL bSummary = m_pAxis->IsSummary(nIndex, 0);
  const int nExtent = m_pAxis->GetExtent(nIndex, nLevel, 0);
  CXLabelLine *pLine = nullptr;
  if (m_bSkipSummaries && IsExplorerMode()) {
    if (bSummary) return nullptr;
    pLine = AddLine(pDC, nIndex, nLevel, nExtent, TRUE);
    if (nLevel > 0) {
      // A heading shows the data of its group's summary.
      int nData = -1;
      if (m_pAxis->EndsBelow(nIndex, nLevel)) {
        nData = nIndex;
      } else if (m_pFrame && m_pFrame->GetShowSummaryRow()) {
        // The nested position is an actual index while lines hold visible ones, hence the
        // conversion; a summary that is not visible leaves the heading with -1, no data.
        const int nActual = m_pAxis->ToActual(nIndex);
        const int nNested = m_pAxes->GetNestedPosition(m_nOrientation, nActual, m_pAxis->AxesLevel(nActual, nLevel),
                                                       AXIS_LIST_DISPLAYED, 0);
        CAxisMap *pMap = m_pAxis->GetMap();
        const int nVisible = nNested >= 0 && pMap ? pMap->ActualToVisible(nNested) : -1;
        nData = nVisible >= 0 ? nVisible : -1;
      }
      pLine->nData = nData;
      pLine->nMember = nIndex;
    }
  } else {
    pLine = AddLine(pDC, nIndex, nLevel, nExtent, TRUE);
    if (nLevel > 0 && !m_pAxis->EndsBelow(nIndex, nLevel)) {
      pLine->nData = -1;
      pLine->nMember = nIndex;
    }
  }
  pLine->nLevel = int16_t(nLevel);
  if (bSummary) pLine->nSpanLevel = int16_t(nLevel);
  return pLine;
}

// ---- label geometry -------------------------------------------------------------------

int CXFinancialLayout::GetLevelOffset(int nIndex, int nLevel) {
  // At depth 3, level 2 starts at 0, level 1 at 15 and level 0 at 30.
  return HoldExtent((int64_t(m_pAxis->GetDepth(nIndex)) - nLevel - 1) * kIndent);
}

CSize CXFinancialLayout::GetLabelSize(CDC *, int nAlong, int, int nLevel) {
  // The label gets what its indent leaves of the header: 200 with an offset of 30 leaves 170.
  const int nAcross =
      HoldExtent(int64_t(GetHeaderExtent()) - GetLevelOffset(m_pAxis->GetCurrent(), nLevel));
  const CPoint size = OrientPoint(nAlong, nAcross);
  return CSize(size.x, size.y);
}

BOOL CXFinancialLayout::IsSpanningSummary(int nLevel) {
  const int nIndex = m_pAxis->GetCurrent();
  return m_pAxis->IsSummary(nIndex, nLevel) &&
         (nLevel == 0 || m_pAxis->EndsBelow(nIndex, nLevel) || m_bSkipSummaries);
}

BOOL CXFinancialLayout::AdjustIndent(int &nAlign, int &nLeft, int nLevelOffset) {
  if (m_bSkipSummaries || !m_pFrame) return 1;
  if (m_pFrame->m_nIndentSetting == 2) {
    nAlign = 2;
  } else if (m_pFrame->m_nIndentSetting == 1 && nLevelOffset >= kIndent) {
    // One step back towards the edge: offset 30 is drawn at 15, while a label at offset 0 stays
    // put.
    nLeft -= kIndent;
  }
  return 1;
}

BOOL CXFinancialLayout::GetCellRect(CDC *pDC, int nIndex, int nLevel, CRect *pOut, BOOL bClip) {
  *pOut = CRect(0, 0, 0, 0);
  int nOffset = 0;
  const CXLabelLine *pLine = FindLine(nIndex, nLevel, &nOffset);
  if (!pLine) return 0;
  // FindLine answers the end of the line, so its extent comes off again: after lines of 20, 20 and
  // 30 the third starts at 70 - 30 = 40.
  m_pAxis->MakeRect(HoldExtent(int64_t(nOffset) - pLine->nExtent), 0, pLine->nExtent, GetHeaderExtent(), pOut);
  if (bClip) ClipToSection(pDC, *pOut);
  return 1;
}

// ---- walks over the whole axis ----------------------------------------------------------

int CXFinancialLayout::GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) {
  return m_pAxis->CountFit(nFirst == -1 ? m_nFirst : nFirst, bBackwards, m_pAxis->GetUnpinnedCount(),
                           m_pAxis->GetFitRoom(pDC), [this](int i) { return GetEntryExtent(i); });
}

int16_t CXFinancialLayout::GetZoomPercent(const CRect &rect, int nExtra, int nExtra2) {
  return m_pAxis->ZoomToFit(rect, nExtra, nExtra2, [this](int i) { return GetEntryExtent(i); });
}

int CXFinancialLayout::Paginate(CDC *, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
                                int nTrailer) {
  try {
    CPageWalk walk(*this, rect, breaks, nOptions, nHeader, nTrailer);
    for (int i = 0; i < walk.GetEntries(); ++i) {
      const int nExtent = GetEntryExtent(i);
      // The entry is added before the test, so a break falls in front of it. With room 100 and
      // position 90, an entry of 20 reaches 110 and opens the next page, which counts its 20 plus
      // any repeated header.
      walk.m_pos += nExtent;
      walk.AddPageTrailer(m_pAxis->GetDepth(i));
      // A page holds at least one entry.
      if (walk.m_pos > walk.m_room && i != walk.m_nPageStart)
        walk.Break(i, int64_t(nExtent) + (walk.RepeatsHeader() ? walk.m_nHeader : 0));
    }
    return walk.Finish();
  } catch (const std::bad_alloc &) {
    return 0;
  }
}
