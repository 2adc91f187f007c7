/*
 * Keeps the list of laid-out label lines and supplies the geometry, lookup, drawing and header fit
 * that label layouts share. A derived Layout moves the axis through its entries, adds a line for
 * each label and calls DrawLabel and DrawBlanks, which work on the axis's current entry. Extents
 * and lookups read the list afterwards, so they describe the latest layout. Sizes are reckoned
 * along and across the axis, and OrientPoint turns them into x and y. Long sums run in 64 bits and
 * pass through HoldExtent on their way back to int.
 */
#include "LabelSection.h"

#include <algorithm>

#include "AxisMap.h"
#include "FormatPainter.h"
#include "MainDoc.h"
#include "MainView.h"
#include "ReportAxes.h"
#include "SectionFrame.h"
#include "StandardReporting.h"
#include "XAxis.h"

namespace {

// The list's walk does not change it; the class library gives it no const
// form.
CXLabelLine *NextLine(const CPtrList &lines, POSITION &pos) {
  return static_cast<CXLabelLine *>(const_cast<CPtrList &>(lines).GetNext(pos));
}
CXLabelLine *PrevLine(const CPtrList &lines, POSITION &pos) {
  return static_cast<CXLabelLine *>(const_cast<CPtrList &>(lines).GetPrev(pos));
}

// A blank line's own extent: unlike an entry's, never the axis's extent map
// entry.
int BlankExtent(CReportAxes *pAxes, const CXAxis &axis, int nActual, int nLevel, int nBlank) {
  return pAxes->GetMemberOrBlankExtent(axis.GetAxisNumber(), nActual, axis.AxesLevel(nActual, nLevel), nBlank,
                                       AXIS_LIST_DISPLAYED);
}

}  // namespace

CXLabelSection::CXLabelSection(int nOrientation, CSectionFrame *pFrame) : CXSection(pFrame) {
  Init(nOrientation, pFrame);
  m_nPendingRowExtent = -1;
  m_nPendingColExtent = -1;
}

// Derived overrides are already gone when this runs; the qualified name makes plain that this
// class's version is meant.
CXLabelSection::~CXLabelSection() { CXLabelSection::ReleaseLayout(); }

void CXLabelSection::Init(int nOrientation, CSectionFrame *) {
  m_bBorder = 1;
  m_nOrientation = nOrientation;
  // Init can run again on a live section, so m_pAxis must be either null or an axis this section
  // owns.
  delete m_pAxis;
  if (nOrientation == 0)
    m_pAxis = new CXRowAxis(m_pAxes, this);
  else
    m_pAxis = new CXColumnAxis(m_pAxes, this);
  ClearLines();
  m_nPendingRowExtent = -1;
  m_nPendingColExtent = -1;
  m_nFirst = 0;
  m_bVisible = 1;
  m_rect = CRect(0, 0, 0, 0);
  m_bHighlight = 0;
  m_pAxisMaps = nullptr;
  std::fill(std::begin(m_pMaps), std::end(m_pMaps), nullptr);
}

// Leaves the axis null, the state that many methods here test for; Init makes a new one.
void CXLabelSection::ReleaseLayout() {
  ClearLines();
  delete m_pAxis;
  m_pAxis = nullptr;
}

void CXLabelSection::SetAxisMaps(CAxisMapSet *pSet) {
  CXSection::SetAxisMaps(pSet);
  if (m_pAxis) m_pAxis->SetAxisMaps(pSet);
}

// The section owns its lines, so pointers got from AddLine or FindLine are dead after this.
void CXLabelSection::ClearLines() {
  while (!m_lines.IsEmpty()) delete static_cast<CXLabelLine *>(m_lines.RemoveTail());
}

void CXLabelSection::SetRect(int l, int t, int r, int b) {
  m_pCombinedFormat = nullptr;
  m_rect = CRect(l, t, r, b);
}

CPoint CXLabelSection::OrientPoint(int nAlong, int nAcross) const {
  // Along 100 and across 20 become (100, 20) for column labels and (20, 100) for row labels.
  return m_nOrientation == 1 ? CPoint(nAlong, nAcross) : CPoint(nAcross, nAlong);
}

// ---- extents -----------------------------------------------------------------------------

BOOL CXLabelSection::GetContentExtent(CDC *pDC, CRect *pOut, BOOL bNeighbour) {
  *pOut = CRect(0, 0, 0, 0);
  // Only a page layout treats a hidden section as empty. Elsewhere its lines still count, and the
  // size across is asked for with force.
  if (!IsVisible() && pDC->IsPageLayout()) return 1;
  if (m_lines.IsEmpty()) return 1;
  int64_t along = 0;
  for (POSITION pos = m_lines.GetHeadPosition(); pos;) along += NextLine(m_lines, pos)->nExtent;
  const bool bColumns = m_nOrientation == 1;
  const int across = bColumns ? GetHeight(pDC, 1) : GetWidth(pDC, 1);
  if (bNeighbour && IsExplorerMode()) {
    CXSection *pNext = bColumns ? m_pRight : m_pBelow;
    if (pNext && pNext->IsVisible()) {
      CRect next(0, 0, 0, 0);
      // The 0 keeps the neighbour from adding its own neighbour in turn.
      pNext->GetContentExtent(pDC, &next, 0);
      along += bColumns ? next.Width() : next.Height();
    }
  }
  const CPoint size = OrientPoint(HoldExtent(along), across);
  *pOut = CRect(0, 0, size.x, size.y);
  return 1;
}

namespace {

// The floating boundary of the frame when it places row labels among the
// columns (a visible column >= 1), else -1.
int FloatingBoundary(const CSectionFrame *pFrame) {
  return pFrame && pFrame->m_nFloatingRowBoundary >= 1 ? pFrame->m_nFloatingRowBoundary : -1;
}

}  // namespace

// Row labels floating among the columns start where the boundary column starts: with the partner's
// first shown column 2, boundary 4, columns of 80 and one blank of 10, the offset is 170.
int CXLabelSection::GetOffsetX(CDC *pDC) {
  const int b = m_nOrientation == 0 ? FloatingBoundary(m_pFrame) : -1;
  if (b < 0) return CXSection::GetOffsetX(pDC);
  auto *pPartner = dynamic_cast<CXLabelSection *>(GetFloatPartner());
  // The boundary column is scrolled out to the left; GetWidth answers 0 in the same case, so the
  // labels vanish instead of sliding.
  if (!pPartner || !pPartner->m_pAxis || b < pPartner->m_nFirst) return 0;
  int64_t offset = 0;
  for (int i = pPartner->m_nFirst; i < b; ++i)
    offset += int64_t(pPartner->m_pAxis->GetExtent(i, 0, 0)) + pPartner->m_pAxis->GetBlankExtentSum(i);
  // Held to the partner's width, so the labels never start beyond its end and the room left in
  // GetWidth is not negative.
  return HoldExtent(std::min<int64_t>(offset, pPartner->GetWidth(pDC, 1)));
}

int CXLabelSection::GetWidth(CDC *pDC, BOOL bForce) {
  if (m_nOrientation == 1) return CXSection::GetWidth(pDC, bForce);
  if (!IsVisible() && !bForce) return 0;
  const int header = GetHeaderExtent();
  const int b = FloatingBoundary(m_pFrame);
  auto *pPartner = b < 0 ? nullptr : dynamic_cast<CXLabelSection *>(GetFloatPartner());
  if (!pPartner) return header;
  if (b < pPartner->m_nFirst) return 0;
  // The floating labels get only what remains of the partner: a header of 120 at offset 250 in a
  // width of 300 is cut to 50.
  const int64_t room = int64_t(pPartner->GetWidth(pDC, 1)) - GetOffsetX(pDC);
  return HoldExtent(std::max<int64_t>(0, std::min<int64_t>(header, room)));
}

int CXLabelSection::GetHeight(CDC *pDC, BOOL bForce) {
  if (m_nOrientation == 0) return CXSection::GetHeight(pDC, bForce);
  if (!IsVisible() && !bForce) return 0;
  return GetHeaderExtent();
}

// This is the extent at the axis's current entry, so geometry built on it depends on where the
// axis stands, even in methods that are handed an index.
int CXLabelSection::GetLevelExtent(int nLevel) {
  return m_pAxis ? m_pAxis->GetLevelExtent(m_pAxis->GetCurrent(), nLevel) : 0;
}

int CXLabelSection::GetHeaderExtent() { return m_pAxis ? m_pAxis->GetHeaderExtent() : 0; }

int CXLabelSection::GetLevelBlankExtent(int nIndex, int nLevel) {
  if (!m_pAxis || !m_pAxes) return 0;
  if (nIndex == -1) nIndex = m_pAxis->GetCurrent();
  const int actual = m_pAxis->ToActual(nIndex);
  const int n = actual < 0 ? 0 : m_pAxis->GetBlankCount(nIndex, nLevel);
  int64_t sum = 0;
  // Blanks count from 1; 0 stands for the label itself, as in the DrawCell calls below.
  for (int blank = 1; blank <= n; ++blank) sum += BlankExtent(m_pAxes, *m_pAxis, actual, nLevel, blank);
  return HoldExtent(sum);
}

// ---- lines -------------------------------------------------------------------------------

BOOL CXLabelSection::IsInShownSet(int nIndex, int nLevel) {
  if (!m_pFrame || !m_pFrame->m_bSetsDrawn || !m_pAxis) return 0;
  CMainDoc *pDoc = GetDocument();
  CStandardReporting *pReporting = pDoc ? pDoc->GetStandardReporting() : nullptr;
  // Sets are looked up by actual index and the axes' own level count, so both the visible index
  // and the level are converted.
  const int actual = m_pAxis->ToActual(nIndex);
  if (!pReporting || actual < 0) return 0;
  return pReporting->GetMemberSet(m_nOrientation, actual, m_pAxis->AxesLevel(actual, nLevel), nullptr)
             ? 1
             : 0;
}

// Besides adding the line this sets m_bHighlight for the DrawLabel call that follows. The list
// owns the line; the caller may only fill it in.
CXLabelLine *CXLabelSection::AddLine(CDC *, int nIndex, int nLevel, int nExtent, BOOL bAtTail) {
  m_bHighlight = IsInShownSet(nIndex, nLevel);
  auto *pLine = new CXLabelLine;
  pLine->nMember = nIndex;
  pLine->nData = nIndex;
  pLine->nExtent = nExtent;
  if (m_pAxis) {
    // Both levels come from the axis's current entry, not from nIndex, so the axis has to stand on
    // that entry.
    pLine->nStartLevel = int16_t(m_pAxis->GetStartLevel(m_pAxis->GetCurrent()));
    pLine->nEndLevel = int16_t(m_pAxis->GetEndLevel(m_pAxis->GetCurrent()));
  }
  pLine->bHighlight = m_bHighlight;
  // The nLevel argument serves the set lookup only. A layout that wants a level on the line writes
  // it afterwards, as CXFinancialLayout::MakeLine does.
  pLine->nLevel = 0;
  pLine->nSpanLevel = -1;
  pLine->bShown = 1;
  if (bAtTail)
    m_lines.AddTail(pLine);
  else
    m_lines.AddHead(pLine);
  return pLine;
}

CXLabelLine *CXLabelSection::FindLine(int nIndex, int nLevel, int *pOffset) const {
  // No entry (-1) would otherwise match a placeholder's or blank line's
  // missing data index.
  if (nIndex < 0) return nullptr;
  // The offset goes in and out: it starts from the caller's value and ends behind the line found,
  // or behind the last line when none matches.
  int64_t offset = *pOffset;
  CXLabelLine *pFound = nullptr;
  for (POSITION pos = m_lines.GetHeadPosition(); pos && !pFound;) {
    CXLabelLine *pLine = NextLine(m_lines, pos);
    offset += pLine->nExtent;
    // Headings are found by member and level, data lines by the data they show, so a heading that
    // shows entry 7's data also answers for index 7 at level 0. Blank lines share their label's
    // member and level; the label wins because it stands before them.
    const bool match = nLevel > 0 ? pLine->nMember == nIndex && pLine->nLevel == nLevel : pLine->nData == nIndex;
    if (match) pFound = pLine;
  }
  *pOffset = HoldExtent(offset);
  return pFound;
}

int CXLabelSection::GetLastLaidOutIndex() const {
  for (POSITION pos = m_lines.GetTailPosition(); pos;) {
    const CXLabelLine *pLine = PrevLine(m_lines, pos);
    // The member goes first because a heading's data index may name a summary elsewhere. A
    // floating placeholder has neither and is passed over.
    if (pLine->nMember != -1) return pLine->nMember;
    if (pLine->nData != -1) return pLine->nData;
  }
  return -1;
}

BOOL CXLabelSection::AddFloatingGap(CDC *pDC, int nIndex, int &nPos, BOOL bAddLine) {
  if (m_nOrientation != 1 || !m_pFrame || !HasFloatingBoundary() || m_pFrame->m_nFloatingRowBoundary != nIndex)
    return 0;
  const int width = m_pFrame->GetFloatingLabelWidth(pDC);
  nPos = HoldExtent(int64_t(nPos) + width);
  if (bAddLine) {
    // The unseen line takes up the gap in the list, so that FindLine and GetContentExtent count it
    // and later columns keep their offsets.
    auto *pLine = new CXLabelLine;
    pLine->nExtent = width;
    pLine->bShown = 0;
    pLine->bPlaceholder = 1;
    m_lines.AddTail(pLine);
  }
  return 1;
}

// ---- label geometry ----------------------------------------------------------------------

int CXLabelSection::GetLevelOffset(int nIndex, int nLevel) {
  const int depth = m_pAxis ? m_pAxis->GetDepth(nIndex) : 0;
  // A level the entry does not have gives -1, which callers must tell from an offset.
  if (nLevel < 0 || nLevel >= depth) return -1;
  int64_t sum = 0;
  // The outermost level starts at 0. At depth 3, with 60 for level 2 and 50 for level 1, level 0
  // starts at 110.
  for (int level = depth - 1; level > nLevel; --level) sum += GetLevelExtent(level);
  return HoldExtent(sum);
}

BOOL CXLabelSection::GetLevelRect(CDC *pDC, int nIndex, int nLevel, int x, int nAlong, CRect *pOut, BOOL bClip) {
  *pOut = CRect(0, 0, 0, 0);
  if (!m_pAxis) return 0;
  if (nLevel == -1) nLevel = 0;
  const int offset = GetLevelOffset(nIndex, nLevel);
  int64_t across = 0;
  // Runs from the level to the innermost one, so the rectangle covers everything nested in it: 50
  // for level 1 and 40 for level 0 give 90.
  for (int level = 0; level <= nLevel; ++level) across += GetLevelExtent(level);
  m_pAxis->MakeRect(x, offset, nAlong, HoldExtent(across), pOut);
  if (bClip) ClipToSection(pDC, *pOut);
  return 1;
}

CSize CXLabelSection::GetLabelSize(CDC *, int nAlong, int nSpan, int nLevel) {
  int64_t across = 0;
  // The span counts inwards and stops at level 0: span 2 from level 2 covers levels 2 and 1, span
  // 5 from level 1 just 1 and 0.
  for (int level = nLevel; level >= 0 && level > nLevel - nSpan; --level) across += GetLevelExtent(level);
  const CPoint size = OrientPoint(nAlong, HoldExtent(across));
  return CSize(size.x, size.y);
}

BOOL CXLabelSection::IsGroupLaidOut(int nIndex, int nLevel) {
  if (!m_pAxis) return 0;
  // Widens the index to its whole group, then tests that range against the laid-out one. A group
  // of entries 3 to 6 counts as laid out when the first shown entry is 5 and the last is 9,
  // although 3 and 4 are scrolled out.
  const int last = m_pAxis->GetCount() - 1;
  int end = nIndex;
  while (end < last && m_pAxis->GetEndLevel(end) < nLevel) ++end;
  if (end < m_nFirst) return 0;
  int start = nIndex;
  while (start > 0 && m_pAxis->GetStartLevel(start) < nLevel) --start;
  return GetLastLaidOutIndex() >= start ? 1 : 0;
}

BOOL CXLabelSection::IsSpanningSummary(int nLevel) {
  if (!m_pAxis) return 0;
  const int current = m_pAxis->GetCurrent();
  return m_pAxis->IsSummary(current, nLevel) && m_pAxis->EndsBelow(current, nLevel) ? 1 : 0;
}

BOOL CXLabelSection::IsOutside(CDC *pDC, int x, int y, const CRect &rect) {
  // The position is relative to the section, so its offset is added. Only the right and bottom
  // edges are tested, and a label that starts exactly on one still counts as inside.
  return rect.right < int64_t(x) + GetOffsetX(pDC) || rect.bottom < int64_t(y) + GetOffsetY(pDC) ? 1 : 0;
}

// ---- the base answers of what the layouts compute ----------------------------------------

void CXLabelSection::Layout(CDC *, const CRect &, int, int) {}
int CXLabelSection::FindGroupStart(int, int, int *) { return -1; }
void CXLabelSection::GetKeyRect(CDC *, int, CRect *pOut) { *pOut = CRect(0, 0, 0, 0); }
int CXLabelSection::GetFitCount(int, BOOL, CDC *) { return 1; }
BOOL CXLabelSection::IsLevelShown(int, int) { return 1; }
int CXLabelSection::Paginate(CDC *, const CRect &, CArray<int, int> &, DWORD, int, int) { return 0; }
int16_t CXLabelSection::GetZoomPercent(const CRect &, int, int) { return 0; }
BOOL CXLabelSection::AdjustIndent(int &, int &, int) { return 1; }

// ---- drawing -----------------------------------------------------------------------------

void CXLabelSection::DrawLabel(CDC *pDC, int x, int y, int nAlong, int nLevel, BOOL bGrid, int nSpan) {
  if (!m_pFrame || !m_pAxis) return;
  if (IsOutside(pDC, x, y, m_pFrame->GetDrawRect(pDC))) return;
  const int current = m_pAxis->GetCurrent();
  CFormatPainter painter(GetDocument(), pDC, DWORD(m_pAxis->GetMemberFormatId(nLevel)));
  const int actual = m_pAxis->ToActual(current);
  // Comes before alignment, colour, pattern and font are read, since it may replace the painter's
  // format. The column test doubles as the axis number, 0 for rows and 1 for columns.
  if (actual >= 0) painter.ApplyException(m_pAxis->IsColumnAxis(), actual, nLevel);
  if (m_bHighlight) painter.m_nPatternOverride = m_pFrame->m_nSetsPatternIndex;
  m_nTextAlign = painter.GetAlignment(m_pAxis->IsColumnAxis() ? 1 : 0);
  m_nTextColor = int(painter.GetTextColor());

  const CSize size = GetLabelSize(pDC, nAlong, nSpan, nLevel);
  CRect rect(x, y, x + size.cx, y + size.cy);
  const BOOL bFill = painter.ApplyPattern();
  const int nClipMode = nLevel != 0 && nLevel == m_pAxis->GetStartLevel(current) ? 1 : 0;
  const BOOL bDrawn = DrawCell(pDC, rect, bFill, m_bTotalHeader, bGrid, nClipMode, m_pAxis, nLevel, 0);
  // On a page layout a cell that was not drawn gets no text either.
  if (!bDrawn && pDC->IsPageLayout()) return;
  if (IsSpanningSummary(nLevel)) {
    DrawSpanLabel(painter, pDC, rect, nLevel);
    return;
  }
  CXCellText text;
  if (!GetSpecialLabel(text.text)) text.text = m_pAxis->GetLabel(nLevel);
  painter.ApplyFont();
  text.pDC = pDC;
  text.rect = rect;
  text.nAlign = m_nTextAlign;
  text.crColor = COLORREF(m_nTextColor);
  text.bNumeric = 0;
  text.nWrap = nLevel;
  DrawCellText(text);
}

void CXLabelSection::DrawSpanLabel(CFormatPainter &painter, CDC *pDC, const CRect &rect, int nLevel) {
  CXCellText text;
  text.pDC = pDC;
  text.rect = rect;
  text.nAlign = m_nTextAlign;
  // Takes the rectangle and alignment in and out, so both are filled in before the call. It also
  // selects the font the text is drawn with.
  GetLabelText(painter, nLevel, text.text, text.rect, text.nAlign);
  text.crColor = COLORREF(m_nTextColor);
  text.nWrap = nLevel;
  DrawLabelText(text);
}

void CXLabelSection::GetLabelText(CFormatPainter &painter, int nLevel, CString &text, CRect &rect, int &nAlign) {
  const bool bColumns = m_nOrientation == 1;
  const bool bExplorer = IsExplorerMode();
  // A label font of the format's own beats the summary fonts. Otherwise row summaries without a
  // user setting are drawn in the default format's font, made bold.
  if (bExplorer && m_pFrame && !painter.HasLabelPresence()) {
    if (bColumns) {
      painter.m_bColumnSummary = 1;
      if (m_pFrame->m_bUserSummaryColumn) painter.m_pColumnSummaryFont = &m_pFrame->m_columnFont;
    } else {
      painter.m_bRowSummary = 1;
      if (m_pFrame->m_bUserSummaryRow)
        painter.m_pRowSummaryFont = &m_pFrame->m_rowFont;
      else
        painter.m_bBold = 1;
    }
  }
  // The user's text replaces the label for columns at any level but for rows only at level 0. An
  // empty one falls back to the axis's label.
  const CString *pUser = nullptr;
  if (bExplorer && m_pFrame && bColumns && m_pFrame->m_bUserSummaryColumn)
    pUser = &m_pFrame->m_strSummaryColumn;
  else if (bExplorer && m_pFrame && !bColumns && nLevel == 0 && m_pFrame->m_bUserSummaryRow)
    pUser = &m_pFrame->m_strSummaryRow;
  text = pUser && !pUser->IsEmpty() ? *pUser : m_pAxis ? m_pAxis->GetLabel(nLevel) : CString();
  // Has to follow the summary and bold flags set above, which decide the font it selects.
  painter.ApplyFont();
  int left = rect.left;
  AdjustIndent(nAlign, left, m_pAxis ? GetLevelOffset(m_pAxis->GetCurrent(), nLevel) : 0);
  rect.left = left;
}

void CXLabelSection::DrawLabelText(CXCellText &text) { DrawCellText(text); }

int CXLabelSection::DrawBlanks(CDC *pDC, int x, int y, int nAlong, int nLevel, BOOL bGrid, int nSpan) {
  if (!m_pFrame || !m_pAxis || !m_pAxes) return 0;
  const int current = m_pAxis->GetCurrent();
  const int actual = m_pAxis->ToActual(current);
  if (actual < 0) return 0;
  const int n = m_pAxis->GetBlankCount(current, nLevel);
  const CRect bounds = m_pFrame->GetDrawRect(pDC);
  int64_t total = 0;
  // The first blank follows the label, each later one the blank before it: a label at 40 of extent
  // 20 with two blanks of 10 puts them at 60 and 70, and the answer is 20.
  int previous = nAlong;
  for (int blank = 1; blank <= n; ++blank) {
    // Tests where the previous line starts, before moving on. Leaving here answers 0, even if
    // blanks were already added to the list.
    if (int64_t(x) + GetOffsetX(pDC) > bounds.right || int64_t(y) + GetOffsetY(pDC) > bounds.bottom) return 0;
    if (m_nOrientation == 1)
      x = HoldExtent(int64_t(x) + previous);
    else
      y = HoldExtent(int64_t(y) + previous);
    LONG format = m_pAxis->GetMemberFormat(current, nLevel, blank);
    // A blank without a format of its own looks like its member.
    if (format == 0) format = m_pAxis->GetMemberFormatId(nLevel);
    const int extent = BlankExtent(m_pAxes, *m_pAxis, actual, nLevel, blank);

    auto *pLine = new CXLabelLine;
    pLine->nMember = current;
    pLine->nLevel = pLine->nStartLevel = pLine->nEndLevel = int16_t(nLevel);
    // The field holds 8 bits, so blank 300 is recorded as 255 instead of wrapping to 44.
    pLine->nBlank = uint8_t(std::min(blank, 255));
    pLine->nExtent = extent;
    m_lines.AddTail(pLine);

    CFormatPainter painter(GetDocument(), pDC, DWORD(format));
    const BOOL bFill = painter.ApplyPattern();
    const CSize size = GetLabelSize(pDC, extent, nSpan, nLevel);
    CRect rect(x, y, x + size.cx, y + size.cy);
    DrawCell(pDC, rect, bFill, m_bTotalHeader, bGrid, 0, m_pAxis, nLevel, blank);
    total += extent;
    previous = extent;
  }
  return HoldExtent(total);
}

// ---- measuring ---------------------------------------------------------------------------

int CXLabelSection::MeasureLevelFont(int nLevel) {
  CMainView *pView = m_pFrame ? m_pFrame->GetView() : nullptr;
  CDC *pDC = pView ? pView->GetMeasuringDC() : nullptr;
  if (!pDC || !m_pAxis) return -1;
  // The painter puts the view's measuring context back when it goes, so measuring leaves no font
  // selected in it.
  CFormatPainter painter(GetDocument(), pDC, DWORD(m_pAxis->GetMemberFormatId(nLevel)));
  painter.ApplyFont();
  TEXTMETRICA metrics{};
  pDC->GetTextMetrics(&metrics);
  return std::abs(int(metrics.tmHeight));
}

// Measures every displayed member, laid out or not, and raises the header extent to the largest
// need. The loop index is an actual one; only the indent lookup needs the visible index, and a
// member without one is measured with no indent.
int CXLabelSection::AutoFitHeader(CDC *pDC) {
  if (!m_pAxis || !m_pAxes || !m_pFrame) return 0;
  const int fallback = m_pAxis->DefaultExtent(0);
  const int header = m_pAxis->GetLevelExtent(m_pAxis->GetCurrent(), 0);
  CMainView *pView = m_pFrame->GetView();
  CExtentMap *pMap = pView ? pView->GetCrosstabExtentMap(m_nOrientation) : nullptr;
  CAxisMap *pAxisMap = m_pAxis->GetMap();
  const bool bColumns = m_nOrientation == 1;
  const int count = m_pAxes->GetMemberCount(m_nOrientation, AXIS_LIST_DISPLAYED);
  int64_t largest = 0;
  for (int i = 0; i < count; ++i) {
    const int inner = m_pAxis->AxesLevel(i, 0);
    int extent = 0;
    if (!pMap || !pMap->Lookup(i, extent)) extent = m_pAxes->GetMemberExtent(m_nOrientation, i, inner, AXIS_LIST_DISPLAYED);
    // A member without an extent of its own (or none at all) takes the
    // default; the wrap below divides by the extent.
    if (extent <= 0) extent = fallback > 0 ? fallback : 1;
    CFormatPainter painter(GetDocument(), pDC,
                           DWORD(m_pAxes->GetMemberFormatId(m_nOrientation, i, inner, AXIS_LIST_DISPLAYED)));
    int64_t value = 0;
    if (!bColumns) {
      CString label;
      m_pAxes->GetIndentedMemberLabel(label, m_nOrientation, i, inner, 0);
      painter.ApplyException(0, i, 0);
      // Summary rows can be drawn bold, so the width is taken in bold to leave room for them.
      painter.m_bBold = 1;
      painter.ApplyFont();
      value = pDC->GetTextExtent(label).cx;
      if (m_bTotalHeader) {
        const int visible = pAxisMap ? pAxisMap->ActualToVisible(i) : -1;
        const int offset = visible >= 0 ? GetLevelOffset(visible, 0) : 0;
        CRect key(0, 0, 0, 0);
        GetKeyRect(pDC, extent, &key);
        value += std::max(0, offset) + int64_t(key.Width());
      }
      value += 16;
      // One fit at most doubles the header: with 100 now and 246 needed it becomes 200, and a
      // second fit can reach 246. A header of 0 stays 0.
      if (value > header) value = std::min<int64_t>(value, 2 * int64_t(header));
    } else {
      const char *pszLabel = m_pAxes->GetMemberLabel(m_nOrientation, i, inner, AXIS_LIST_DISPLAYED, 0);
      painter.ApplyFont();
      const CSize size = pDC->GetTextExtent(CString(pszLabel ? pszLabel : ""));
      // A label wider than its column is taken as wrapped: 250 wide in a column of 100 with a text
      // height of 16 needs (2 + 1) * 16 + 8 = 56, held to three times the present header.
      if (size.cx > extent)
        value = std::min<int64_t>((int64_t(size.cx) / extent + 1) * size.cy + 8, 3 * int64_t(header));
      else
        value = size.cy;
    }
    largest = std::max(largest, value);
  }
  // The header only grows; shorter labels leave it as it is.
  if (header >= largest) return header;
  const int fitted = HoldExtent(largest);
  // Stored under the header key, apart from the member extents looked up by index above. Without a
  // view the fitted value is only returned.
  if (pView) pView->RaiseCrosstabExtent(m_nOrientation, CXAxis::kHeaderKey, fitted);
  return fitted;
}
