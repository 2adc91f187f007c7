// The one view of a report document: it owns the report's frames through
// its page frame list, the report's layout settings (layout mode, tiling,
// legends shown, auto-fit, display pattern, page size) and the datagrid's
// selections, and it reads and writes the report's ChartLayout element.
#pragma once

#include <memory>

#include "Collections.h"
#include "ObjectRoot.h"
#include "OwnerLink.h"
#include "wintypes.h"

class CDC;
class CFrame;
class CMainDoc;
class CPageFrames;
class CPalette;
class CReportStyle;
class CXMLElement;

// The pattern frames take when they use the default: fill pattern 0..18
// (0 none) with its foreground and background colours.
struct CDisplayPattern {
  int32_t nPatternIndex = 0;
  COLORREF crForeground = 0x000000;
  COLORREF crBackground = 0xFFFFFF;
};

// The object the view asks, when it selects the application palette, about
// the device context it selected it into.
class CViewMeasuringHook {
public:
  virtual ~CViewMeasuringHook() = default;
  virtual int OnPaletteSelected(CDC *pDC) = 0;
};

class CMainView : public CObject {
public:
  // The selections belong to the cross-tab model, which installs the maker
  // (a view made before that has none).
  using SelectionsMaker = CObject *(*)(CMainView *pView);
  static void SetSelectionsMaker(SelectionsMaker pfnMaker);

  // Makes the selections, the owner link and the page frame list, installs
  // the graph frames' services and sets layout mode 1, which is also the
  // previous mode.
  explicit CMainView(CMainDoc *pDoc = nullptr);
  // Deletes every frame of the list but the legends (their charts' frames
  // delete those), then the list, the link and the selections.
  ~CMainView() override;
  CMainView(const CMainView &) = delete;
  CMainView &operator=(const CMainView &) = delete;

  CMainDoc *GetDocument() const { return m_pDoc; }
  CObject *GetSelectionsObject() const { return m_pSelections; }
  const COwnerLink &GetOwnerLink() const { return *m_pOwnerLink; }
  CPageFrames *GetPageFrames() const { return m_pPageFrames; }

  // Sets the layout mode; with bRemember the previous one is kept first.
  void SetLayoutMode(int nMode, BOOL bRemember) {
    if (bRemember) m_nPreviousLayoutMode = m_nLayoutMode;
    m_nLayoutMode = nMode;
  }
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
  // The pattern index and its colours: 1.
  int GetDisplayPattern(UINT &nIndex, COLORREF &crBackground, COLORREF &crForeground) const;
  // The page rectangle of the page frame list.
  const CRect &GetPageRect() const;
  // The rectangle the text frames draw in.
  const CRect &GetClientRect() const { return m_clientRect; }
  void SetClientRect(const CRect &rect) { m_clientRect = rect; }
  // The document's report style, null until the document gives it.
  const CReportStyle *GetReportStyle() const { return m_pReportStyle; }
  void SetReportStyle(const CReportStyle *pStyle) { m_pReportStyle = pStyle; }
  // The value last handed to the data manager's chart cache switch.
  BOOL IsChartCacheOn() const { return m_bChartCache; }

  // ---- the ChartLayout element ----
  // Adds ChartLayout to the report element (with the page rectangle as
  // "Rect" beside it in layout mode 1) and the title frame's element.
  void WriteChartLayout(CXMLElement *pParent);
  // Rebuilds the frame set from the report element's ChartLayout, with the
  // frames every report has, the title frame and the custom colours.
  void ReadChartLayout(CXMLElement *pParent);
  // A new frame of a chart type code: the cross-tab (0), a single or, in
  // explorer mode, compound chart frame with its chart (1..9), a legend
  // (10); null for other codes or when memory runs out.
  CFrame *CreateFrameOfType(int nCode, BOOL bCompound);
  // A cross-tab frame when the list has no frame.
  void CreateDefaultFrames();
  // The first child of the report element whose "Type" is "title" makes or
  // feeds the title frame.
  void ReadTitleFrame(CXMLElement *pParent);
  // That child, whatever its name; null without one.
  static CXMLElement *FindTitleElement(CXMLElement *pParent);
  // The page rectangle from the report element's "Rect", which the writer
  // puts beside ChartLayout in layout mode 1; unchanged without one.
  void ReadPageRect(CXMLElement *pParent);
  // Switches the data manager's chart cache on while any chart frame
  // shows an XY chart, off otherwise.
  void UpdateChartCache();
  // Rebuilds the section maps of every section frame.
  void RebuildSectionMaps();
  // Selects the application palette into the device context; the palette
  // it replaced. pHookResult (when given) receives the measuring hook's
  // answer, 0 without a hook.
  CPalette *SelectAppPalette(CDC *pDC, int *pHookResult);
  CViewMeasuringHook *GetMeasuringHook() const { return m_pMeasuringHook; }
  void SetMeasuringHook(CViewMeasuringHook *pHook) { m_pMeasuringHook = pHook; }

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

  // Read and written directly by the report settings and the tests.
  int32_t m_nLayoutMode = 1;
  // The first mode set until a change with bRemember.
  int32_t m_nPreviousLayoutMode = 0;
  // The report setting's default until the settings say otherwise.
  BOOL m_bShowLegend = TRUE;
  BOOL m_bTiling = FALSE;
  CDisplayPattern m_displayPattern;
  int32_t m_nAutoFitMode = 0;

private:
  // The installed maker's selections for the view; null without a maker.
  static CObject *MakeSelections(CMainView *pView);

  CMainDoc *m_pDoc;
  BOOL m_bCustomColors = 0;
  CViewMeasuringHook *m_pMeasuringHook = nullptr;
  CObject *m_pSelections = nullptr;
  std::unique_ptr<COwnerLink> m_pOwnerLink;
  CPageFrames *m_pPageFrames = nullptr;
  CRect m_clientRect{0, 0, 0, 0};
  int32_t m_nPageSize[2] = {0, 0};
  CRect m_auxRects[2][2] = {{CRect(0, 0, 0, 0), CRect(0, 0, 0, 0)}, {CRect(0, 0, 0, 0), CRect(0, 0, 0, 0)}};
  // The data manager starts without the chart cache.
  BOOL m_bChartCache = FALSE;
  CExtentMap m_columnExtentMap;
  CExtentMap m_squareColumnExtentMap;
  CExtentMap m_rowExtentMap;
  CExtentMap m_rowSizeMap;
  CExtentMap m_columnSizeMap;
  const CReportStyle *m_pReportStyle = nullptr;
  CDC *m_pMeasuringDC = nullptr;
};
