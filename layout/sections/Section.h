// One rectangular section of a section frame's grid (row labels, column
// labels, data, chart parts). A section knows its neighbours and computes
// its own size and offset inside the frame from them on every call, clips
// to its extent, turns section coordinates into frame coordinates and
// draws cell borders and cell text.
//
// Neighbour and master chains may hold null links (a frame that could not
// make all its sections keeps the ones it made): a null link ends a chain.
// Drawing goes to a device context that only measures; what is computed is
// the geometry.
#pragma once

#include <cstdint>

#include "CString.h"
#include "DeviceContext.h"
#include "ObjectRoot.h"
#include "wintypes.h"

class CAxisMap;
class CAxisMapSet;
class CFormatAtomCollection;
class CFormatList;
class CMainDoc;
class CReportAxes;
class CSectionFrame;
class CXAxis;

// Sums and products of extents are computed in 64 bits and held to the
// 32-bit range, so a huge report saturates instead of wrapping.
inline int HoldExtent(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int(value);
}

// Moves the rectangle, keeping its size, inside the bounds: down, up, right,
// left in that order, so one taller (wider) than the bounds ends on their
// bottom (right). 1 when it moved.
BOOL MoveRectInside(CRect &rect, const CRect &bounds);

// A cell text to draw: the text may be replaced by "#" signs when a number
// does not fit.
struct CXCellText {
  CDC *pDC = nullptr;
  CString text;
  CRect rect{0, 0, 0, 0};
  int nAlign = 0;
  COLORREF crColor = 0;
  BOOL bNumeric = 0;
  int nWrap = 0;
};

class CXSection : public CObject {
public:
  // A number too wide for its cell shows as this many "#" signs.
  static constexpr int kOverflowLength = 250;
  // The cell text is inset by this on every side of its cell.
  static constexpr int kTextInset = 4;

  explicit CXSection(CSectionFrame *pFrame);
  ~CXSection() override = default;
  CXSection(const CXSection &) = delete;
  CXSection &operator=(const CXSection &) = delete;

  // Stores the set and copies its three maps; null is ignored.
  virtual void SetAxisMaps(CAxisMapSet *pSet);
  // 0 here; data sections and label layouts answer their cells.
  virtual BOOL GetCellRect(CDC *pDC, int nRow, int nColumn, CRect *pOut, BOOL bClip);
  // What the section's content covers, from (0, 0).
  virtual BOOL GetContentExtent(CDC *pDC, CRect *pOut, BOOL bForce) = 0;
  // The content extent moved by the section's offsets.
  virtual BOOL GetPlacedExtent(CDC *pDC, CRect *pOut, BOOL bForce);
  // Whether a point lies past the section's content (0 here).
  virtual BOOL IsBeyond(CDC *pDC, int x, int y);
  // Clips the cell to the section, fills and borders it. 1 when the cell
  // was not clipped, or when the clip mode is 0 and the level is not 0.
  virtual BOOL DrawCell(CDC *pDC, CRect &rect, BOOL bFill, BOOL bExtend, BOOL bGrid, int nClipMode, CXAxis *pAxis,
                        int nLevel, int nBlank);
  virtual void DrawCellText(CXCellText &text);
  virtual void Init(CSectionFrame *pFrame);
  virtual void ReleaseLayout() {}
  // Sizes in the frame's device units; bForce answers an invisible section
  // as if it were shown.
  virtual int GetWidth(CDC *pDC, BOOL bForce);
  virtual int GetHeight(CDC *pDC, BOOL bForce);
  virtual int GetOffsetX(CDC *pDC);
  virtual BOOL IsVisible() { return m_bVisible; }

  int GetOffsetY(CDC *pDC);
  // (0, 0, width, height).
  void GetExtentRect(CDC *pDC, CRect *pOut, BOOL bForce);
  // Intersects the rectangle with the extent; 1 when it changed.
  BOOL ClipToSection(CDC *pDC, CRect &rect);
  void ToFrameRect(CDC *pDC, CRect &rect);
  void MoveTo(CDC *pDC, int x, int y);
  void LineTo(CDC *pDC, int x, int y);
  // One line in the pen; nothing without a pen.
  void DrawEdge(CDC *pDC, CPen *pPen, int x1, int y1, int x2, int y2);
  // Fills the rectangle, placed in the frame, with the current brush.
  void FillCell(CDC *pDC, const CRect &rect);
  void DrawOutline(CDC *pDC);
  // The pens of the lines before and after a label cell (null: no line);
  // index -1 is the axis's current index.
  CPen *GetStartPen(CXAxis *pAxis, int nIndex, int nLevel, int nBlank);
  CPen *GetEndPen(CXAxis *pAxis, int nIndex, int nLevel, int nBlank);
  BOOL IsExplorerMode() const;
  BOOL HasFloatingBoundary() const;
  CXSection *GetFloatPartner() const;
  CMainDoc *GetDocument() const;

  CRect m_rect{0, 0, 0, 0};
  CXSection *m_pLeft = nullptr;
  CXSection *m_pRight = nullptr;
  CXSection *m_pAbove = nullptr;
  CXSection *m_pBelow = nullptr;
  CXSection *m_pHorzMaster = nullptr;
  CXSection *m_pVertMaster = nullptr;
  int m_nFixedWidth = -1;
  int m_nFixedHeight = -1;
  CXSection *m_pFloatPartner = nullptr;
  CSectionFrame *m_pFrame = nullptr;
  BOOL m_bBorder = 0;
  int m_nOrientation = 0;
  CReportAxes *m_pAxes = nullptr;
  CFormatList *m_pFormatList = nullptr;
  BOOL m_bSummaryPart = 0;
  BOOL m_bVisible = 1;
  BOOL m_bExtentDown = 1;
  BOOL m_bExtentRight = 1;
  BOOL m_bPlainOffset = 1;
  int m_nTextAlign = -1;
  int m_nTextColor = -1;
  CFormatAtomCollection *m_pCombinedFormat = nullptr;
  CAxisMapSet *m_pAxisMaps = nullptr;
  CAxisMap *m_pMaps[3] = {nullptr, nullptr, nullptr};

private:
  // The width (height) from the frame's or own rectangle less the visible
  // neighbours that follow.
  int ComputeAlong(CDC *pDC, bool bHorizontal);
  CPen *GetEdgePen(CXAxis *pAxis, int nIndex, int nLevel, int nBlank, bool bEnd);
};
