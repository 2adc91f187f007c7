// The one view of a report document, as far as the document and the report
// settings use it: the layout mode (which of a frame's three rectangles is
// in force) and the mode before the last change, the show-legend flag, the
// printable page size and the report's selections. Its frames and the
// ChartLayout element join it later, in place.
#pragma once

#include <memory>

#include "Collections.h"
#include "ObjectRoot.h"
#include "OwnerLink.h"
#include "wintypes.h"

class CDC;
class CMainDoc;
class CReportStyle;
class CXMLElement;

// The pattern frames take when they use the default: fill pattern 0..18
// (0 none) with its foreground and background colours.
struct CDisplayPattern {
  int32_t nPatternIndex = 0;
  COLORREF crForeground = 0x000000;
  COLORREF crBackground = 0xFFFFFF;
};

class CMainView : public CObject {
public:
  // The selections belong to the cross-tab model, which installs the maker
  // (a view made before that has none).
  using SelectionsMaker = CObject *(*)(CMainView *pView);
  static void SetSelectionsMaker(SelectionsMaker pfnMaker);

  // Layout mode 1, the mode before it remembered as previous.
  explicit CMainView(CMainDoc *pDoc = nullptr);
  ~CMainView() override;
  CMainView(const CMainView &) = delete;
  CMainView &operator=(const CMainView &) = delete;

  CMainDoc *GetDocument() const { return m_pDoc; }
  CObject *GetSelectionsObject() const { return m_pSelections; }
  const COwnerLink &GetOwnerLink() const { return *m_pOwnerLink; }

  // Sets the layout mode; with bRemember the previous one is kept.
  void SetLayoutMode(int nMode, BOOL bRemember);
  int GetLayoutMode() const { return m_nLayoutMode; }
  int GetPreviousLayoutMode() const { return m_nPreviousLayoutMode; }

  // The printable size in hundredths of an inch, (0, 0) until the document
  // gives one.
  void SetPageSize(int width, int height) {
    m_nPageSize[0] = width;
    m_nPageSize[1] = height;
  }
  void GetPageSize(int &width, int &height) const {
    width = m_nPageSize[0];
    height = m_nPageSize[1];
  }

  // The frames' rectangles come from a tiling rule while set: none are
  // read or written.
  BOOL IsTiling() const { return m_bTiling; }
  const CDisplayPattern &GetDisplayPattern() const { return m_displayPattern; }
  // The page rectangle of the page frame list.
  const CRect &GetPageRect() const { return m_pageRect; }
  // The document's report style, null until the document gives it.
  const CReportStyle *GetReportStyle() const { return m_pReportStyle; }
  void SetReportStyle(const CReportStyle *pStyle) { m_pReportStyle = pStyle; }

  // The cross-tab's user extents of rows (axis 0) and columns (axis 1):
  // actual index -> row height or column width, key -1 -> the header
  // extent. The report does not store them; the cross-tab's automatic fit
  // writes them. Null for another axis.
  using CExtentMap = CMap<int, int, int, int>;
  CExtentMap *GetCrosstabExtentMap(int nAxis) {
    return nAxis == 0 ? &m_rowSizeMap : nAxis == 1 ? &m_columnSizeMap : nullptr;
  }
  // Stores the extent unless the map holds a larger one: a fit only ever
  // raises an extent. The value now stored (0 for another axis).
  int RaiseCrosstabExtent(int nAxis, int nKey, int nExtent) {
    CExtentMap *pMap = GetCrosstabExtentMap(nAxis);
    if (!pMap) return 0;
    int stored = 0;
    if (pMap->Lookup(nKey, stored) && stored >= nExtent) return stored;
    pMap->SetAt(nKey, nExtent);
    return nExtent;
  }

  // The compound charts' tile extents, keyed by tile number (key level - 10
  // for a header row's extent, -10 for the legend width): the column map of
  // square tiles or of the others, and the row map. The report stores them
  // as its extent lists.
  CExtentMap *GetColumnChartExtentMap(BOOL bSquare) { return bSquare ? &m_squareColumnExtentMap : &m_columnExtentMap; }
  CExtentMap *GetRowChartExtentMap() { return &m_rowExtentMap; }

  // ---- steps of the ChartLayout element ----
  // The frame type a ChartLayout child's name stands for: 0 the cross-tab,
  // 1..9 the chart types, 10 a legend; -1 for any other name (case counts).
  static int GetChartTypeCode(const char *pszName);
  // The three tile extent maps as "CompoundExtentList" children, in the
  // maps' iteration order; empty maps write nothing.
  void WriteExtentLists(CXMLElement *pChartLayout);
  // Empties the three maps and fills them from the children; nothing
  // without the element. An "Info" lacking "Key" or "Value" is skipped.
  void ReadExtentLists(CXMLElement *pChartLayout);
  // The document's custom colours and pattern ids that differ from the
  // view's defaults, and its colours-as-patterns flag.
  void WriteCustomColors(CXMLElement *pChartLayout);
  // Gives the document the report's colours (the view's defaults where it
  // names none), pattern ids and colours-as-patterns flag, and rebuilds its
  // palette. Entries whose "Idx" is outside 0..15 are ignored.
  void ReadCustomColors(CXMLElement *pChartLayout);
  BOOL HasCustomColors() const { return m_bCustomColors; }
  // The colour child of the report charts' settings: "R", "G", "B" each
  // written only when nonzero; nothing for black. pszName null: "Color".
  static void WriteColorElement(CXMLElement *pParent, COLORREF color, const char *pszName);
  // With pPrevious the sibling after it (whatever its name), else the
  // parent's first child named pszName; the colour (0 without an element)
  // and the element read.
  static CXMLElement *ReadColorElement(CXMLElement *pParent, COLORREF &color, CXMLElement *pPrevious,
                                       const char *pszName);
  // The view's default custom colour of index 0..15 and its pattern id.
  static COLORREF DefaultCustomColor(int nIndex);
  static int DefaultPatternId(int nIndex) { return nIndex + 3; }

  // The legend frames' auxiliary rectangles, index and kind 0 or 1; an
  // empty rectangle for others.
  CRect GetAuxRect(int nIndex, int nKind) const;
  void SetAuxRect(int nIndex, int nKind, const CRect &rect);

  // The device context the view measures fonts on; null (the default)
  // when it has none. Not owned.
  CDC *GetMeasuringDC() const { return m_pMeasuringDC; }
  void SetMeasuringDC(CDC *pDC) { m_pMeasuringDC = pDC; }

  int32_t m_nLayoutMode = 0;
  int32_t m_nPreviousLayoutMode = 0;
  BOOL m_bShowLegend = FALSE;
  BOOL m_bTiling = FALSE;
  CDisplayPattern m_displayPattern;
  CRect m_pageRect{0, 0, 0, 0};
  int32_t m_nAutoFitMode = 0;

private:
  CMainDoc *m_pDoc;
  CObject *m_pSelections = nullptr;
  std::unique_ptr<COwnerLink> m_pOwnerLink;
  int32_t m_nPageSize[2] = {0, 0};
  const CReportStyle *m_pReportStyle = nullptr;
  BOOL m_bCustomColors = 0;
  CRect m_auxRects[2][2] = {{CRect(0, 0, 0, 0), CRect(0, 0, 0, 0)}, {CRect(0, 0, 0, 0), CRect(0, 0, 0, 0)}};
  CExtentMap m_columnExtentMap;
  CExtentMap m_squareColumnExtentMap;
  CExtentMap m_rowExtentMap;
  CExtentMap m_rowSizeMap;
  CExtentMap m_columnSizeMap;
  CDC *m_pMeasuringDC = nullptr;
};
