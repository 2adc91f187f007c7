// The labels of one cross-tab axis: the row-label section stacks the row
// entries top to bottom with one label column per nesting level, the
// column-label section places the column entries left to right with one
// header row per level. A layout leaves one line record per line it
// reached; the data and chart sections draw their cells on those lines.
// The concrete layouts derive from this class; it keeps what they share:
// the line list, the label geometry, label drawing and the automatic fit of
// the header.
//
// Font heights. Every frame draws on a device context that measures every
// text as (0, 0), so sizes come from font heights alone: the height of a
// font is the absolute logical height of the selected font as the device
// context's text metrics give it. The report's default font (height -13)
// therefore measures 13.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "Section.h"
#include "wintypes.h"

class CXAxis;
class CFormatPainter;

// One line of a layout: a row line of a row-label section, a column line
// of a column-label section.
struct CXLabelLine {
  int32_t nMember = -1;      // visible index of the entry (-1 placeholder)
  int32_t nData = -1;        // visible index whose data cells it shows; -1 none
  int32_t nExtent = -1;      // height of a row line, width of a column line
  int16_t nStartLevel = 0;
  int16_t nEndLevel = 0;
  int16_t nLevel = -1;       // level of the line's own label
  int16_t nSpanLevel = -1;   // level of a summary heading, else -1
  int32_t bHighlight = 0;    // the entry belongs to a shown member set
  uint8_t nBlank = 0;        // blank-line number after a member; 0 none
  uint8_t bShown = 1;        // 0 for a placeholder
  uint8_t bPlaceholder = 0;  // the gap kept for the floating row labels
};

class CXLabelSection : public CXSection {
  friend class CXAxis;

public:
  // Orientation 0 rows, 1 columns.
  CXLabelSection(int nOrientation, CSectionFrame *pFrame);
  ~CXLabelSection() override;

  // ---- CXSection ---------------------------------------------------------------------
  void SetAxisMaps(CAxisMapSet *pSet) override;
  // The sum of the line extents along by the header across; with
  // bNeighbour in explorer mode the visible following neighbour's content
  // is added along.
  BOOL GetContentExtent(CDC *pDC, CRect *pOut, BOOL bNeighbour) override;
  void ReleaseLayout() override;
  // Across an axis a label section is as big as its header. Floating row
  // labels (the frame's floating boundary at a visible column >= 1) sit
  // after the partner's entries before the boundary and never pass the
  // partner's width.
  int GetWidth(CDC *pDC, BOOL bForce) override;
  int GetHeight(CDC *pDC, BOOL bForce) override;
  int GetOffsetX(CDC *pDC) override;

  // ---- own virtual operations, in order ------------------------------------------------
  using CXSection::Init;
  virtual void Init(int nOrientation, CSectionFrame *pFrame);
  virtual BOOL IsChartLayout() { return 0; }
  virtual BOOL IsSquareTiles() { return 0; }
  // The base lays out nothing.
  virtual void Layout(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol);
  virtual void DrawLabel(CDC *pDC, int x, int y, int nAlong, int nLevel, BOOL bGrid, int nSpan);
  virtual BOOL IsOutside(CDC *pDC, int x, int y, const CRect &rect);
  virtual void DrawSpanLabel(CFormatPainter &painter, CDC *pDC, const CRect &rect, int nLevel);
  // The text of a summary label; may change the rectangle and alignment.
  virtual void GetLabelText(CFormatPainter &painter, int nLevel, CString &text, CRect &rect, int &nAlign);
  virtual void DrawLabelText(CXCellText &text);
  // (along size, across size), oriented as x and y.
  virtual CSize GetLabelSize(CDC *pDC, int nAlong, int nSpan, int nLevel);
  virtual CXLabelLine *AddLine(CDC *pDC, int nIndex, int nLevel, int nExtent, BOOL bAtTail);
  virtual int FindGroupStart(int nIndex, int nLevel, int *pOffset);
  virtual void GetKeyRect(CDC *pDC, int nHeight, CRect *pOut);
  // Part of the layouts; the base fits one entry.
  virtual int GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC);
  virtual BOOL IsLevelShown(int nIndex, int nLevel);
  virtual BOOL ReservedQuery1() { return 1; }
  // The first index of every page goes to the breaks; answers the page
  // count. The base places no pages.
  virtual int Paginate(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
                       int nTrailer);
  virtual int16_t GetZoomPercent(const CRect &rect, int nExtra, int nExtra2);
  virtual BOOL GetLevelRect(CDC *pDC, int nIndex, int nLevel, int x, int nAlong, CRect *pOut, BOOL bClip);
  virtual BOOL IsGroupLaidOut(int nIndex, int nLevel);
  // -1 when the level is not below the entry's depth.
  virtual int GetLevelOffset(int nIndex, int nLevel);
  virtual BOOL ReservedQuery2() { return 1; }
  virtual BOOL IsSpanningSummary(int nLevel);
  virtual BOOL GetSpecialLabel(CString &) { return 0; }
  virtual BOOL AdjustIndent(int &nAlign, int &nLeft, int nLevelOffset);
  virtual BOOL CanPlace() { return 1; }
  // The placement test of a layout that knows the rectangle it fills; the
  // base asks the one above.
  virtual BOOL CanPlace(CDC *, const CRect &) { return CanPlace(); }
  virtual void SetLevelStarts(int, int) {}
  virtual int GetLevelExtent(int nLevel);
  virtual int GetHeaderExtent();

  // ---- lines -----------------------------------------------------------------------------
  void ClearLines();
  void SetRect(int l, int t, int r, int b);
  CPoint OrientPoint(int nAlong, int nAcross) const;
  // Sums the extents of the lines up to and including the one found into
  // *pOffset. Above level 0 the line whose member and level match, else
  // the line whose data index matches: a placeholder or blank line is
  // never found at level 0. Null when none, and for a negative index.
  CXLabelLine *FindLine(int nIndex, int nLevel, int *pOffset) const;
  int GetLastLaidOutIndex() const;
  // 1 when the frame's floating boundary is at this visible column of a
  // column-label section: the position moves on by the floating label width.
  BOOL AddFloatingGap(CDC *pDC, int nIndex, int &nPos, BOOL bAddLine);
  // nIndex -1: the extent axis's current index.
  int GetLevelBlankExtent(int nIndex, int nLevel);
  // The total extent of the blank lines drawn.
  int DrawBlanks(CDC *pDC, int x, int y, int nAlong, int nLevel, BOOL bGrid, int nSpan);
  // -1 when the view has no measuring device context.
  int MeasureLevelFont(int nLevel);
  // The frame shows sets and the document's standard reporting puts the
  // member (this orientation, visible index, level) in one.
  BOOL IsInShownSet(int nIndex, int nLevel);
  // Never lowers the header extent; caps a row header at twice and a
  // column header at three times the current extent.
  int AutoFitHeader(CDC *pDC);

  // ---- state -----------------------------------------------------------------------------
  const CPtrList &GetLines() const { return m_lines; }
  CXAxis *GetAxis() const { return m_pAxis; }
  int GetFirst() const { return m_nFirst; }
  void SetFirst(int nFirst) { m_nFirst = nFirst; }
  BOOL IsTotalHeader() const { return m_bTotalHeader; }

protected:
  int m_bTotalHeader = 0;
  CXAxis *m_pAxis = nullptr;
  CPtrList m_lines{10};
  int m_nFirst = 0;
  int m_bHighlight = 0;
  int m_nPendingRowExtent = -1;
  int m_nPendingColExtent = -1;
};

// Calls fn(line, start along the axis) for each line of the section in
// order until it answers false; nothing for a null section.
template <class Fn> void ForEachLine(const CXLabelSection *pSection, Fn fn) {
  if (!pSection) return;
  CPtrList &lines = const_cast<CPtrList &>(pSection->GetLines());
  int64_t start = 0;
  for (POSITION pos = lines.GetHeadPosition(); pos;) {
    const CXLabelLine *pLine = static_cast<const CXLabelLine *>(lines.GetNext(pos));
    if (!fn(*pLine, start)) return;
    start += pLine->nExtent;
  }
}

// Calls fn(line, start, level of the line before) for each line after the
// first, while the start is within the limit: where grid lines go.
template <class Fn> void ForEachLineBoundary(const CXLabelSection *pSection, int64_t limit, Fn fn) {
  bool bFirst = true;
  int previousLevel = 0;
  ForEachLine(pSection, [&](const CXLabelLine &line, int64_t start) {
    if (start > limit) return false;
    if (!bFirst) fn(line, HoldExtent(start), previousLevel);
    bFirst = false;
    previousLevel = line.nLevel;
    return true;
  });
}

// The sum of the section's line extents.
inline int64_t SumOfLineExtents(const CXLabelSection *pSection) {
  int64_t sum = 0;
  ForEachLine(pSection, [&](const CXLabelLine &line, int64_t) {
    sum += line.nExtent;
    return true;
  });
  return sum;
}
