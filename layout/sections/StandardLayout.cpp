/*
 * Places the labels of one axis entry by entry, and answers cell rectangles, fit counts, zoom and
 * page breaks from the same extents. A layout sets the axis object to a first entry; each entry
 * then records where its groups start, adds a line and draws the labels of the groups ending
 * there. The group and cell lookups read the lines left behind, so they answer for the last
 * layout. The current entry and position live in the axis object and the measuring walks move them
 * too, so a walk sets them itself before it starts.
 */
#include "StandardLayout.h"

#include <new>

#include "SectionFrame.h"
#include "XAxis.h"

CXStandardLayout::CXStandardLayout(int nOrientation, CSectionFrame *pFrame) : CXLabelSection(nOrientation, pFrame) {
  // During construction this virtual call runs this class's version; an override in a derived
  // class is not reached from here.
  InitStandard();
}

void CXStandardLayout::InitStandard() {
  // With the total header off, the axis answers one extent per level instead of one for the whole
  // header.
  m_bTotalHeader = 0;
  m_levelStarts.RemoveAll();
}

// ---- layout ---------------------------------------------------------------------------

void CXStandardLayout::Layout(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol) {
  SetRect(rect.left, rect.top, rect.right, rect.bottom);
  m_bExtentRight = m_bExtentDown = IsExplorerMode();
  CRect extent;
  GetExtentRect(pDC, &extent, TRUE);
  // The pinned summary is laid out by a section of its own.
  const int nCount = m_bSummaryPart ? m_pAxis->GetCount() : m_pAxis->GetUnpinnedCount();
  int nFirst = m_nOrientation == 1 ? nFirstCol : nFirstRow;
  // Outside page layout a scrolled start is dropped when everything fits from entry 0, so no room
  // stays empty behind the last entry.
  if (!pDC->IsPageLayout() && nFirst > 0 && FitsFromStart(extent, nCount)) {
    nFirst = 0;
    m_nFirst = 0;
  }
  if (nCount == 0) {
    ClearLines();
    return;
  }
  // A group already open at nFirst gets no start in this layout and is drawn from 0, where the
  // walk begins; starts kept from an earlier layout would break that.
  m_levelStarts.RemoveAll();
  if (m_bSummaryPart) nFirst = nCount - 1;
  // FitsFromStart may have moved the current entry, so entry and position are both set again.
  m_pAxis->MoveTo(nFirst, 0);
  m_nFirst = nFirst;
  ClearLines();
  LayoutLines(pDC, nFirst, nCount, extent, TRUE);
  DrawOutline(pDC);
}

// Stops at the first entry that overruns the room. An exact fit counts: entries of 40, 40 and 20
// fit in 100.
BOOL CXStandardLayout::FitsFromStart(const CRect &rect, int nCount) {
  const int64_t room = m_pAxis->AlongSize(rect.Width(), rect.Height());
  int64_t sum = 0;
  for (int i = 0; i < nCount && sum <= room; ++i) sum += m_pAxis->GetEntryRoom(i);
  return sum <= room;
}

// The entry that does not fit still gets its line before the walk stops. The axis is left on the
// last entry laid out, as Advance is skipped after it.
int CXStandardLayout::LayoutLines(CDC *pDC, int nFirst, int nCount, const CRect &rect, BOOL bAtTail) {
  for (int i = nFirst; i < nCount; ++i) {
    const int nFits = LayoutEntry(pDC, rect, bAtTail);
    if (!nFits || i == nCount - 1) return nFits;
    m_pAxis->Advance();
  }
  return nCount;
}

int CXStandardLayout::LayoutEntry(CDC *pDC, const CRect &rect, BOOL bAtTail) {
  const int nIndex = m_pAxis->GetCurrent();
  const int nExtent = m_bSummaryPart ? m_pAxis->GetAvailableExtent(pDC) : m_pAxis->GetExtent(nIndex, 0, 0);
  // An entry without extent gets no line and counts as fitting, so the walk goes on.
  if (nExtent == 0) return 1;
  int nPos = m_pAxis->GetPosition();
  if (AddFloatingGap(pDC, nIndex, nPos, TRUE)) {
    // The fit test below reads the axis's position, not nPos, so the axis has to follow the gap
    // first.
    m_pAxis->SetPosition(nPos);
    if (nPos >= rect.right) return 0;
  }
  const BOOL bFits = !m_pAxis->IsPastEnd(rect.left, rect.top, rect.right, rect.bottom) && CanPlace(pDC, rect);
  // Set after the gap, so that groups begin behind it, and before the labels, which are measured
  // from these starts.
  SetLevelStarts(nIndex, nPos);
  if (!bFits) (m_nOrientation == 1 ? m_bExtentRight : m_bExtentDown) = 0;
  AddLine(pDC, nIndex, 0, nExtent, bAtTail);
  // An entry that fits draws the groups it closes. One that does not ends the walk, so the levels
  // still open are drawn as well, or their groups would show no label.
  DrawEntryLabels(pDC, bFits ? m_pAxis->GetEndLevel(nIndex) : m_pAxis->GetDepth(nIndex), nExtent);
  return bFits;
}

void CXStandardLayout::DrawEntryLabels(CDC *pDC, int nUpTo, int nExtent) {
  const int nIndex = m_pAxis->GetCurrent();
  const int nPos = m_pAxis->GetPosition();
  const int nDepth = m_pAxis->GetDepth(nIndex);
  const BOOL bGrid = m_pFrame ? m_pFrame->m_bLabelGrid : 1;
  // The innermost label column is the last one.
  int64_t across = 0;
  // Level 0 lies behind all outer columns. With extents 60 and 70 for levels 1 and 2 it starts at
  // 130, level 1 at 70 and level 2 at 0.
  for (int level = 1; level < nDepth; ++level) across += m_pAxis->GetLevelExtent(nIndex, level);
  int64_t end = int64_t(nPos) + nExtent;
  int64_t blanks = 0;
  // Counts the columns a label covers: a level skipped as a level end adds its column to the next
  // label drawn. With levels 0 and 1 skipped, level 2 spans 3.
  int nSpan = 2;
  if (!m_pAxis->IsLevelEnd(nIndex, 0)) {
    const CPoint at = OrientPoint(nPos, HoldExtent(across));
    DrawLabel(pDC, at.x, at.y, nExtent, 0, bGrid, 1);
    const int nBlanks = DrawBlanks(pDC, at.x, at.y, nExtent, 0, bGrid, 1);
    end += nBlanks;
    blanks += nBlanks;
    nSpan = 1;
  }
  if (!m_bSummaryPart) {
    for (int level = 1; level <= nUpTo && level < nDepth; ++level) {
      m_bHighlight = IsInShownSet(nIndex, level);
      // Taken off before the skip below, so that a level without a label still gives up its
      // column.
      across -= m_pAxis->GetLevelExtent(nIndex, level);
      if (m_pAxis->IsLevelEnd(nIndex, level)) {
        ++nSpan;
        continue;
      }
      const int nStart = level < m_levelStarts.GetSize() ? m_levelStarts[level] : 0;
      // Blank lines of inner levels lengthen the outer labels. A group begun at 100, closed by an
      // entry at 140 of extent 20 with 15 of inner blanks, is 75 long.
      const int nAlong = HoldExtent(end - nStart);
      const CPoint at = OrientPoint(nStart, HoldExtent(across));
      DrawLabel(pDC, at.x, at.y, nAlong, level, bGrid, nSpan);
      const int nBlanks = DrawBlanks(pDC, at.x, at.y, nAlong, level, bGrid, nSpan);
      end += nBlanks;
      blanks += nBlanks;
      nSpan = 1;
    }
  }
  // Only the blanks are added here; Advance adds the entry's own extent afterwards.
  m_pAxis->SetPosition(HoldExtent(nPos + blanks));
}

// Levels above the entry's start level keep their earlier start, as their group goes on. Filling
// from 0 upwards leaves no holes in the array.
void CXStandardLayout::SetLevelStarts(int nIndex, int nPosition) {
  const int nStart = m_pAxis->GetStartLevel(nIndex);
  for (int level = 0; level <= nStart; ++level) m_levelStarts.SetAtGrow(level, nPosition);
}

// ---- label geometry -------------------------------------------------------------------

BOOL CXStandardLayout::IsLevelShown(int nIndex, int nLevel) { return m_pAxis->GetEndLevel(nIndex) >= nLevel; }

int CXStandardLayout::GetLevelOffset(int nIndex, int nLevel) {
  const int nDepth = m_pAxis->GetDepth(nIndex);
  if (nLevel < 0 || nLevel >= nDepth) return -1;
  int64_t offset = 0;
  for (int level = nDepth - 1; level > nLevel; --level) offset += m_pAxis->GetLevelExtent(nIndex, level);
  return HoldExtent(offset);
}

// Steps back to the entry that opens the group, then sums the lines before it. If that entry lies
// before the first line, the offset is 0 but its own index is still answered; -1 means no line
// reaches it.
int CXStandardLayout::FindGroupStart(int nIndex, int nLevel, int *pOffset) {
  while (nIndex > 0 && m_pAxis->GetStartLevel(nIndex) < nLevel) --nIndex;
  int64_t offset = 0;
  for (POSITION pos = m_lines.GetHeadPosition(); pos;) {
    const auto *pLine = static_cast<const CXLabelLine *>(m_lines.GetNext(pos));
    if (pLine->nMember >= nIndex) {
      if (pOffset) *pOffset = HoldExtent(offset);
      return nIndex;
    }
    offset += pLine->nExtent;
  }
  return -1;
}

int CXStandardLayout::FindGroupEnd(int nIndex, int nLevel) {
  int64_t offset = 0;
  POSITION pos = m_lines.GetHeadPosition();
  while (pos) {
    const auto *pLine = static_cast<const CXLabelLine *>(m_lines.GetNext(pos));
    offset += pLine->nExtent;
    if (pLine->nMember >= nIndex && pLine->nEndLevel >= nLevel) break;
  }
  // The blank lines of inner levels that close the group belong to it.
  while (pos) {
    const auto *pLine = static_cast<const CXLabelLine *>(m_lines.GetNext(pos));
    if (!pLine->bShown || pLine->nBlank == 0 || pLine->nLevel >= nLevel) break;
    offset += pLine->nExtent;
  }
  return HoldExtent(offset);
}

BOOL CXStandardLayout::GetCellRect(CDC *pDC, int nIndex, int nLevel, CRect *pOut, BOOL bClip) {
  if (nLevel == -1) nLevel = 0;
  *pOut = CRect(0, 0, 0, 0);
  // A group's label belongs to the entry that closes it, so other entries of the group get an
  // empty rectangle and 0.
  if (!IsLevelShown(nIndex, nLevel)) return 0;
  int nStart = 0;
  if (FindGroupStart(nIndex, nLevel, &nStart) < 0) return 0;
  const int nEnd = FindGroupEnd(nIndex, nLevel);
  m_pAxis->MakeRect(nStart, GetLevelOffset(nIndex, nLevel), HoldExtent(int64_t(nEnd) - nStart),
                    m_pAxis->GetLevelExtent(nIndex, nLevel), pOut);
  if (bClip) ClipToSection(pDC, *pOut);
  return 1;
}

// ---- walks over the whole axis ----------------------------------------------------------

int CXStandardLayout::GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) {
  return m_pAxis->CountFit(nFirst == -1 ? m_nFirst : nFirst, bBackwards, m_pAxis->GetUnpinnedCount(),
                           m_pAxis->GetFitRoom(pDC), [this](int i) { return m_pAxis->GetEntryRoom(i); });
}

int16_t CXStandardLayout::GetZoomPercent(const CRect &rect, int nExtra, int nExtra2) {
  return m_pAxis->ZoomToFit(rect, nExtra, nExtra2, [this](int i) {
    m_pAxis->MoveTo(i, m_pAxis->GetPosition());
    int64_t room = m_pAxis->GetExtent(i, 0, 0);
    // Blank lines count up to the end level, the levels whose blanks DrawEntryLabels draws with
    // the entry.
    const int nEnd = m_pAxis->GetEndLevel(i);
    for (int level = 0; level <= nEnd; ++level) room += m_pAxis->GetLevelBlankSum(i, level);
    return room;
  });
}

int CXStandardLayout::Paginate(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
                               int nTrailer) {
  try {
    return PaginateWalk(pDC, rect, breaks, nOptions, nHeader, nTrailer);
  } catch (const std::bad_alloc &) {
    // Breaks added before the failure stay in the array; the 0 tells the caller not to count on
    // them.
    return 0;
  }
}

// With a room of 100 and five entries of 40, the third reaches 120 and breaks, the position
// restarts at 40, and the fifth breaks again: breaks 0, 2, 4 and 3 pages.
int CXStandardLayout::PaginateWalk(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions,
                                   int nHeader, int nTrailer) {
  CPageWalk walk(*this, rect, breaks, nOptions, nHeader, nTrailer);
  for (int i = 0; i < walk.GetEntries(); ++i) {
    m_pAxis->MoveTo(i, 0);
    walk.m_pos += m_pAxis->GetExtent(i, 0, 0);
    if (walk.m_nPages > 1 && walk.RepeatsHeader() && !walk.m_bHeaderAdded) {
      walk.m_pos += walk.m_nHeader;
      walk.m_bHeaderAdded = 1;
    }
    const int nDepth = m_pAxis->GetDepth(i);
    walk.AddPageTrailer(nDepth);
    int nGap = HoldExtent(walk.m_pos);
    if (AddFloatingGap(pDC, i, nGap, FALSE)) walk.m_pos = nGap;
    // The second test holds for entry 0, which stays on the first page even when larger than it.
    // Blank lines are added after the test, so they count against the next entry instead of
    // pushing this one over.
    const BOOL bStays = walk.m_pos <= walk.m_room || i == walk.m_nPageStart;
    for (int level = 0; level < nDepth; ++level)
      if (!m_pAxis->IsLevelEnd(i, level)) walk.m_pos += m_pAxis->GetLevelBlankSum(i, level);
    if (!bStays) walk.Break(i, m_pAxis->GetEntryRoom(i));
  }
  return walk.Finish();
}

// ---- the page walk ----------------------------------------------------------------------

CPageWalk::CPageWalk(CXLabelSection &section, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions,
                     int nHeader, int nTrailer)
    : m_room(section.GetAxis()->AlongSize(rect.Width(), rect.Height())),
      m_pos(section.GetFloatPartner() && section.HasFloatingBoundary() ? 0 : nHeader),
      m_nHeader(int(m_pos)),
      m_breaks(breaks),
      m_nOptions(nOptions),
      m_nTrailer(nTrailer),
      m_bExplorer(section.IsExplorerMode()),
      m_nTrailerFlag(section.m_nOrientation == 1 ? LAYOUT_COLUMN_TRAILER : LAYOUT_ROW_TRAILER),
      m_nCount(section.GetAxis()->GetCount()) {
  if (m_nCount == 0) return;
  breaks.Add(0);
  m_nEntries = m_bExplorer && nTrailer ? m_nCount - 1 : m_nCount;
  section.GetAxis()->MoveTo(0, 0);
}

void CPageWalk::AddPageTrailer(int nDepth) {
  if ((m_nOptions & m_nTrailerFlag) && m_bExplorer && nDepth <= 1 && !m_bTrailerAdded) {
    m_pos += m_nTrailer;
    m_bTrailerAdded = 1;
  }
}

void CPageWalk::Break(int nIndex, int64_t restart) {
  m_breaks.Add(nIndex);
  m_pos = restart;
  // Cleared so that the new page takes its own header and trailer.
  m_bHeaderAdded = m_bTrailerAdded = 0;
  m_nPageStart = nIndex;
  ++m_nPages;
}

int CPageWalk::Finish() {
  if (m_nCount == 0) return 0;
  // A trailer that no longer fits takes a page of its own.
  if (!(m_nOptions & m_nTrailerFlag) && m_bExplorer && m_nTrailer > 0 && m_pos + m_nTrailer > m_room) {
    m_breaks.Add(m_nEntries);
    ++m_nPages;
  }
  return m_nPages;
}
