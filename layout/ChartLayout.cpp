// The view's frame set and its ChartLayout element: the frame type names,
// the frames made from the element, the tile extent lists, the custom
// colours and the colour child the report charts' settings use. The view's
// making and unmaking live here too, with the page frame list they build
// (MainView.cpp stays in the base library the class library reaches).
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

#include "CrosstabFrame.h"
#include "DataManager.h"
#include "DeviceContext.h"
#include "GraphFrame.h"
#include "LayerFrame.h"
#include "LegendFrame.h"
#include "MainDoc.h"
#include "MainView.h"
#include "MemoryException.h"
#include "PageFrames.h"
#include "ReportAxes.h"
#include "TextFrame.h"
#include "VZBase.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"

namespace {

// The position in this table is the chart type code: "Crosstab" is 0, "Pie" is 1 and "LegendFrame"
// is 10. CreateFrameOfType tests these numbers directly, so reordering the names would build the
// wrong frames from a stored report.
constexpr const char *kChartTypeNames[] = {"Crosstab",   "Pie",       "3DBar",       "SimpleBar", "Clustered",  "Stacked",
                                           "SimpleLine", "MultiLine", "Correlation", "Scatter",   "LegendFrame"};

// Red goes into the lowest byte and blue into the third: Rgb(255, 0, 51) is 0x3300FF.
constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r | (g << 8) | (b << 16)); }

// Entries equal to this table are left out when writing and filled in from it when reading.
// Changing a colour here therefore also changes it in every stored report that left it out.
constexpr COLORREF kDefaultCustomColors[kCustomColorCount] = {
    Rgb(51, 51, 153),  Rgb(204, 153, 51), Rgb(153, 51, 51),  Rgb(204, 204, 0),  Rgb(51, 102, 51), Rgb(102, 153, 204),
    Rgb(255, 0, 51),   Rgb(255, 102, 51), Rgb(204, 0, 153),  Rgb(102, 204, 0),  Rgb(0, 51, 204),  Rgb(102, 102, 255),
    Rgb(153, 0, 255),  Rgb(51, 153, 102), Rgb(255, 204, 0),  Rgb(102, 51, 204)};

// A signed decimal attribute; false when absent.
bool ReadSigned(const CXMLElement *pElement, const char *pszName, int &value) {
  const CXMLAttribute *pAttr = pElement->FindAttribute(pszName);
  // The value is not touched when the attribute is absent, so a caller can load its default first
  // and ignore the answer.
  if (!pAttr) return false;
  pAttr->GetValue(value);
  return true;
}

void WriteMap(CXMLElement *pChartLayout, CMainView::CExtentMap &map, const char *pszDim, const char *pszSquare) {
  // An empty map adds no element at all; the reader clears its maps first, so it comes back empty.
  if (map.IsEmpty()) return;
  CXMLElement *pList = pChartLayout->AddChild("CompoundExtentList");
  pList->SetAttribute("ExtentDim", pszDim);
  if (pszSquare) pList->SetAttribute("square", pszSquare);
  POSITION pos = map.GetStartPosition();
  while (pos) {
    int key = 0, value = 0;
    map.GetNextAssoc(pos, key, value);
    CXMLElement *pInfo = pList->AddChild("Info");
    pInfo->SetAttribute("Key", key);
    pInfo->SetAttribute("Value", value);
  }
}

// The indexed entries of one table: "Idx" outside the table's 16 entries
// would write past it and is ignored.
template <class T> void ReadIndexed(CXMLElement *pChartLayout, const char *pszName, T (&table)[kCustomColorCount]) {
  for (CXMLElement *p = pChartLayout->FindChild(pszName); p; p = p->FindNextSibling(pszName)) {
    const CXMLAttribute *pValue = p->FindAttribute("Value");
    int index = 0;
    // A bad entry is skipped alone and the loop goes on. When two entries carry the same index,
    // the later one wins.
    if (!pValue || !ReadSigned(p, "Idx", index) || index < 0 || index >= kCustomColorCount) continue;
    // The table's element type picks how the number is parsed: pattern ids are signed and go
    // through an int, colours are unsigned and go through a ULONG.
    if constexpr (std::is_signed_v<T>) {
      int value = 0;
      pValue->GetValue(value);
      table[index] = value;
    } else {
      ULONG value = 0;
      pValue->GetValue(value);
      table[index] = value;
    }
  }
}

// The member count of an axis of the document's datagrid; 0 without one.
int AxisMemberCount(CMainDoc *pDoc, int nAxis) {
  // Each step of the chain may be null, and a null at any step ends in a count of 0.
  CZRDatagrid *pDatagrid = pDoc ? pDoc->GetDatagrid() : nullptr;
  CReportAxes *pAxes = pDatagrid ? pDatagrid->GetAxes() : nullptr;
  return pAxes ? pAxes->GetMemberCount(nAxis, AXIS_LIST_DISPLAYED) : 0;
}

// Attaches the frame and appends it to the list.
void AddAttached(CPageFrames &frames, CFrame *pFrame, CMainView *pView) {
  pFrame->SetView(pView);
  frames.AddFrame(pFrame);
}

constexpr COLORREF kDefaultBackground = 0xFFFFFF;
constexpr int kDefaultAutoFitMode = 1;

}  // namespace

CMainView::CMainView(CMainDoc *pDoc) : m_pDoc(pDoc) {
  // The destructor does not run for an object whose constructor throws, so the raw selections
  // pointer is released by hand. The owner link is a smart pointer and cleans up after itself, and
  // the page frames are made last, so nothing that follows them in the block can leak them.
  try {
    m_pSelections = MakeSelections(this);
    m_pOwnerLink = std::make_unique<COwnerLink>(this);
    m_pPageFrames = new CPageFrames;
  } catch (...) {
    delete m_pSelections;
    throw;
  }
  m_pPageFrames->SetOwner(this);
  CPageFrames::InstallGraphFrameServices();
  SetLayoutMode(1, TRUE);
}

CMainView::~CMainView() {
  // Legend frames go with their last chart: the others are deleted first.
  std::vector<CFrame *> others;
  for (CFrame *pFrame : ListedFrames(m_pPageFrames->GetFrames()))
    if (!pFrame->IsKind(FRAME_KIND_LEGEND)) others.push_back(pFrame);
  for (CFrame *pFrame : others) delete pFrame;
  // A legend that never served a chart (one the report stored for charts
  // it no longer has) has no chart to go with.
  for (CLegendFrame *pLegend : ListedFrames(m_pPageFrames->GetLegends())) delete pLegend;
  // Released by hand because a member would otherwise be destroyed only after this body, when the
  // page frames and the selections are already gone.
  m_pOwnerLink.reset();
  delete m_pPageFrames;
  delete m_pSelections;
}

const CRect &CMainView::GetPageRect() const { return m_pPageFrames->GetPageRect(); }

int CMainView::GetDisplayPattern(UINT &nIndex, COLORREF &crBackground, COLORREF &crForeground) const {
  nIndex = UINT(m_displayPattern.nPatternIndex);
  crBackground = m_displayPattern.crBackground;
  crForeground = m_displayPattern.crForeground;
  return 1;
}

// Frames, extents and colours go into the new ChartLayout element, while the title and the page
// rectangle go beside it, directly under the parent. ReadChartLayout looks for them in the same
// places, so the two must change together.
void CMainView::WriteChartLayout(CXMLElement *pParent) {
  if (!pParent) return;
  CXMLElement *pChartLayout = pParent->AddChild("ChartLayout");
  if (!pChartLayout) ThrowMemoryException();
  WriteExtentLists(pChartLayout);
  WriteCustomColors(pChartLayout);
  // A style of 0 stands for tiling switched off. The style in use at that moment is not stored,
  // and the reader puts 3 in its place.
  pChartLayout->SetAttribute("TileStyle", m_bTiling ? m_pPageFrames->GetTileStyle() : 0);
  // Written unless it is the reader's default: a 0 left out would come
  // back as 1.
  if (m_nAutoFitMode != kDefaultAutoFitMode) pChartLayout->SetAttribute("AutoFitMode", int(m_nAutoFitMode));
  // The cross-tab and chart frames add their own element; a legend fills
  // the one it is given.
  for (CFrame *pFrame : ListedFrames(m_pPageFrames->GetFrames())) {
    if (pFrame->IsKind(FRAME_KIND_LEGEND)) {
      CXMLElement *pLegend = pChartLayout->AddChild(kChartTypeNames[CHART_LEGEND]);
      if (!pLegend) ThrowMemoryException();
      pFrame->WriteXml(pLegend);
    } else if (pFrame->IsKind(FRAME_KIND_CROSSTAB | FRAME_KIND_GRAPH | FRAME_KIND_COMPOUND)) {
      // Frames of other kinds write nothing here. The title follows after the loop, and the layer
      // frame is made again by the reader from the datagrid's axis 2.
      pFrame->WriteXml(pChartLayout);
    }
  }
  if (CFrame *pTitle = m_pPageFrames->FindTitleFrame()) pTitle->WriteXml(pParent);
  // The page rectangle is stored in layout mode 1 only. In any other mode the element is missing
  // and ReadPageRect then keeps the rectangle the view has.
  if (m_nLayoutMode == 1) {
    const CRect &page = m_pPageFrames->GetPageRect();
    CXMLElement *pRect = pParent->AddChild("Rect");
    if (!pRect) ThrowMemoryException();
    pRect->SetAttribute("T", int(page.top));
    pRect->SetAttribute("B", int(page.bottom));
    pRect->SetAttribute("L", int(page.left));
    pRect->SetAttribute("R", int(page.right));
  }
  // With pattern index 0 nothing is written, not even colours that differ from white and black.
  if (m_displayPattern.nPatternIndex) {
    CXMLElement *pPattern = pChartLayout->AddChild("DisplayPattern");
    if (!pPattern) ThrowMemoryException();
    pPattern->SetAttribute("PatternIndex", unsigned(m_displayPattern.nPatternIndex));
    // The Color child exists only if at least one of the two colours differs from its default, and
    // it then holds just the ones that differ.
    if (m_displayPattern.crBackground != kDefaultBackground || m_displayPattern.crForeground != 0) {
      CXMLElement *pColor = pPattern->AddChild("Color");
      if (!pColor) ThrowMemoryException();
      if (m_displayPattern.crBackground != kDefaultBackground)
        pColor->SetAttribute("background", unsigned(m_displayPattern.crBackground));
      if (m_displayPattern.crForeground != 0) pColor->SetAttribute("foreground", unsigned(m_displayPattern.crForeground));
    }
  }
}

// Rebuilds the frame set from the parent element. Without a ChartLayout child the view gets the
// default frames and the extent maps and custom colours stay as they are, but the layer, title,
// page rectangle and display pattern steps still run.
void CMainView::ReadChartLayout(CXMLElement *pParent) {
  CXMLElement *pChartLayout = pParent ? pParent->FindChild("ChartLayout") : nullptr;
  ReadExtentLists(pChartLayout);
  if (pChartLayout) {
    int nTileStyle = 3;
    if (ReadSigned(pChartLayout, "TileStyle", nTileStyle)) {
      // "TileStyle" 0 turns tiling off and still gives the page frames style 3, so they have a
      // usable style once tiling is turned on. When the attribute is absent, the tiling switch
      // keeps its value and the style is 3.
      m_bTiling = nTileStyle != 0;
      if (nTileStyle == 0) nTileStyle = 3;
    }
    m_pPageFrames->SetTileStyle(nTileStyle);
    int nAutoFit = kDefaultAutoFitMode;
    ReadSigned(pChartLayout, "AutoFitMode", nAutoFit);
    m_nAutoFitMode = nAutoFit;
    for (CXMLElement *pElement = pChartLayout->GetFirstChild(); pElement; pElement = pElement->GetNextSibling()) {
      if (pElement->GetType() != XML_NODE_ELEMENT) continue;
      const int code = GetChartTypeCode(pElement->GetName().GetString());
      // Extent lists, custom colours and the display pattern are children of the same element.
      // Their names are not in the type table, so they give -1 and are passed over here.
      if (code == -1) continue;
      const BOOL bCompound = pElement->GetFlagAttribute("FrameCompoundChart", 0);
      CFrame *pFrame = CreateFrameOfType(code, bCompound);
      if (!pFrame) continue;
      if (pFrame->IsKind(FRAME_KIND_DATA)) static_cast<CDataScrollFrame *>(pFrame)->SetCompound(bCompound);
      pFrame->SetView(this);
      pFrame->ReadXml(pElement, code);
      // A legend goes into two lists: the legend list, which the destructor walks for leftovers,
      // and the frame list, from which it is written. Its visibility is set again after ReadXml so
      // that the view's own switch has the last word.
      if (code == 10) {
        m_pPageFrames->AddLegend(static_cast<CLegendFrame *>(pFrame));
        pFrame->SetVisible(m_bShowLegend);
      }
      m_pPageFrames->AddFrame(pFrame);
    }
    // An element that is present but produced no frame is treated like a missing one, so the view
    // does not stay empty.
    if (m_pPageFrames->GetFrames().IsEmpty()) CreateDefaultFrames();
    // Both steps wait until the loop has added the last frame: the cache setting depends on all
    // charts in the list, and a legend element may stand before the chart it belongs to.
    UpdateChartCache();
    m_pPageFrames->LinkLegends(1);
  } else {
    CreateDefaultFrames();
  }
  // The layer frame is made only when axis 2 has members and no such frame exists yet, so a second
  // read does not add another. If memory runs out, the view goes on without it.
  if (AxisMemberCount(m_pDoc, 2) > 0 && !m_pPageFrames->FindLayerFrame()) {
    CLayerFrame *pLayer = new (std::nothrow) CLayerFrame;
    if (pLayer) AddAttached(*m_pPageFrames, pLayer, this);
  }
  ReadTitleFrame(pParent);
  ReadPageRect(pParent);
  ReadCustomColors(pChartLayout);
  // Reset first, so a report without a pattern does not keep the one read before it.
  m_displayPattern = CDisplayPattern{};
  if (CXMLElement *pPattern = pChartLayout ? pChartLayout->FindChild("DisplayPattern") : nullptr) {
    if (const CXMLAttribute *pIndex = pPattern->FindAttribute("PatternIndex")) {
      ULONG index = 0;
      pIndex->GetValue(index);
      // The writer stores the index as unsigned, so -1 goes out as 4294967295 and this cast turns
      // it back into -1.
      m_displayPattern.nPatternIndex = int32_t(index);
    }
    if (CXMLElement *pColor = pPattern->FindChild("Color")) {
      if (const CXMLAttribute *pBack = pColor->FindAttribute("background")) {
        ULONG color = 0;
        pBack->GetValue(color);
        m_displayPattern.crBackground = color;
      }
      if (const CXMLAttribute *pFore = pColor->FindAttribute("foreground")) {
        ULONG color = 0;
        pFore->GetValue(color);
        m_displayPattern.crForeground = color;
      }
    }
  }
}

void CMainView::ReadPageRect(CXMLElement *pParent) {
  CXMLElement *pRect = pParent ? pParent->FindChild("Rect") : nullptr;
  if (!pRect) return;
  // Starts from the current rectangle, so a side missing from the element keeps its value. With
  // only "R" given, just the right edge moves.
  CRect page = m_pPageFrames->GetPageRect();
  int value = 0;
  if (ReadSigned(pRect, "T", value)) page.top = value;
  if (ReadSigned(pRect, "B", value)) page.bottom = value;
  if (ReadSigned(pRect, "L", value)) page.left = value;
  if (ReadSigned(pRect, "R", value)) page.right = value;
  m_pPageFrames->SetPageRect(page);
}

// Makes the frame for a type code: 0 is the cross-tab, 1 to 9 are charts and 10 is the legend.
// Other codes, and running out of memory, give null. The new frame is not yet in any list, so it
// belongs to the caller until it is added to the page frames.
CFrame *CMainView::CreateFrameOfType(int nCode, BOOL bCompound) {
  CFrame *pFrame = nullptr;
  try {
    if (nCode == 0) return new CXFrame;
    if (nCode >= 1 && nCode <= 9) {
      const BOOL bExplorer = m_pDoc && m_pDoc->IsExplorerMode();
      // Compound charts exist only in explorer mode. Elsewhere the request is dropped here, before
      // it picks both the frame class and the chart.
      if (!bExplorer) bCompound = 0;
      CDataScrollFrame *pChartFrame = bCompound ? static_cast<CDataScrollFrame *>(new CmpGraphFrame)
                                                : static_cast<CDataScrollFrame *>(new CGraphFrame);
      // Stored before the chart is made, so that the handler below can delete the frame if
      // CreateChart runs out of memory.
      pFrame = pChartFrame;
      pChartFrame->SetChart(
          CreateChart(nCode, m_pDoc, AxisMemberCount(m_pDoc, 0), AxisMemberCount(m_pDoc, 1), 1, 1, bCompound));
      return pFrame;
    }
    if (nCode == 10) {
      pFrame = new CLegendFrame;
      pFrame->SetVisible(m_bShowLegend);
      return pFrame;
    }
  } catch (const std::bad_alloc &) {
    delete pFrame;
  }
  return nullptr;
}

void CMainView::CreateDefaultFrames() {
  // Does nothing once the list holds a frame, so a repeated call cannot add a second cross-tab.
  if (!m_pPageFrames->GetFrames().IsEmpty()) return;
  if (CXFrame *pFrame = new (std::nothrow) CXFrame) AddAttached(*m_pPageFrames, pFrame, this);
}

CXMLElement *CMainView::FindTitleElement(CXMLElement *pParent) {
  // The title is known by its "Type" attribute, whatever the element is called. The first match in
  // document order wins.
  for (CXMLElement *p = pParent ? pParent->GetFirstChild() : nullptr; p; p = p->GetNextSibling())
    if (p->GetType() == XML_NODE_ELEMENT && std::strcmp(p->GetAttribute("Type", ""), "title") == 0) return p;
  return nullptr;
}

void CMainView::ReadTitleFrame(CXMLElement *pParent) {
  CXMLElement *pElement = FindTitleElement(pParent);
  auto *pTitle = static_cast<CTitleFrame *>(m_pPageFrames->FindTitleFrame());
  // An existing title is emptied even when the report has none, or the text of the previous report
  // would stay on the page. A missing frame is created only when there is a title to read.
  if (pTitle) pTitle->GetTextCtrl().Clear();
  if (!pElement) return;
  if (!pTitle) {
    pTitle = new CTitleFrame;
    m_pPageFrames->AddFrame(pTitle);
  }
  pTitle->SetView(this);
  pTitle->ReadText(pElement);
}

// One XY chart among the frames is enough to ask for the chart cache. The data manager is told
// only when the answer differs from the last one.
void CMainView::UpdateChartCache() {
  BOOL bXY = 0;
  for (CFrame *pFrame : ListedFrames(m_pPageFrames->GetFrames())) {
    if (!pFrame->IsKind(FRAME_KIND_DATA2)) continue;
    CVZBase *pChart = static_cast<CDataScrollFrame *>(pFrame)->GetChart();
    if (pChart && pChart->IsXYChart()) bXY = 1;
  }
  if (bXY == m_bChartCache) return;
  m_bChartCache = bXY;
  CZRDatagrid *pDatagrid = m_pDoc ? m_pDoc->GetDatagrid() : nullptr;
  if (CZRDataManager *pManager = pDatagrid ? pDatagrid->GetDataManager() : nullptr) pManager->UseChartCache(bXY);
}

void CMainView::RebuildSectionMaps() {
  for (CFrame *pFrame : ListedFrames(m_pPageFrames->GetFrames()))
    if (pFrame->IsKind(FRAME_KIND_SECTION)) static_cast<CSectionFrame *>(pFrame)->RebuildSectionMaps();
}

// Returns the palette that was selected before, for the caller to put back, or null if nothing was
// selected. The measuring hook is called only when the caller wants its result, and then even if
// no palette was selected.
CPalette *CMainView::SelectAppPalette(CDC *pDC, int *pHookResult) {
  CPalette *pPrevious = nullptr;
  CPalette *pPalette = GetFrameAppServices().pfnPalette ? GetFrameAppServices().pfnPalette() : nullptr;
  if (pDC && pPalette) pPrevious = pDC->SelectPalette(pPalette, FALSE);
  if (pHookResult) *pHookResult = m_pMeasuringHook ? m_pMeasuringHook->OnPaletteSelected(pDC) : 0;
  return pPrevious;
}

int CMainView::GetChartTypeCode(const char *pszName) {
  // Null and unknown names both give -1. The comparison is exact, so "pie" is not "Pie".
  if (!pszName) return -1;
  for (int code = 0; code < int(std::size(kChartTypeNames)); ++code)
    if (std::strcmp(pszName, kChartTypeNames[code]) == 0) return code;
  return -1;
}

void CMainView::WriteExtentLists(CXMLElement *pChartLayout) {
  WriteMap(pChartLayout, m_columnExtentMap, "col", "false");
  WriteMap(pChartLayout, m_squareColumnExtentMap, "col", "true");
  // Rows carry no "square" attribute, because the reader looks at it only for lists that are not
  // "row".
  WriteMap(pChartLayout, m_rowExtentMap, "row", nullptr);
}

void CMainView::ReadExtentLists(CXMLElement *pChartLayout) {
  // Without the element the maps keep what they hold; with it they are emptied first, so the
  // stored lists replace the old sizes instead of mixing with them.
  if (!pChartLayout) return;
  m_columnExtentMap.RemoveAll();
  m_squareColumnExtentMap.RemoveAll();
  m_rowExtentMap.RemoveAll();
  for (CXMLElement *pList = pChartLayout->FindChild("CompoundExtentList"); pList;
       pList = pList->FindNextSibling("CompoundExtentList")) {
    // Only "row" itself names the rows; any other dimension, or none, is a
    // column list.
    CExtentMap *pMap = std::strcmp(pList->GetAttribute("ExtentDim", ""), "row") == 0 ? &m_rowExtentMap
                       : pList->GetFlagAttribute("square", 0)                       ? &m_squareColumnExtentMap
                                                                                    : &m_columnExtentMap;
    for (CXMLElement *pInfo = pList->FindChild("Info"); pInfo; pInfo = pInfo->FindNextSibling("Info")) {
      int key = 0, value = 0;
      // A pair is taken only when both halves are present. For a repeated key the last value
      // stays.
      if (ReadSigned(pInfo, "Key", key) && ReadSigned(pInfo, "Value", value))
        pMap->SetAt(key, value);
    }
  }
}

COLORREF CMainView::DefaultCustomColor(int nIndex) {
  // An index outside the table gives 0, which is black.
  return nIndex >= 0 && nIndex < kCustomColorCount ? kDefaultCustomColors[nIndex] : 0;
}

void CMainView::WriteCustomColors(CXMLElement *pChartLayout) {
  if (!m_pDoc) return;
  const COLORREF *colors = m_pDoc->GetCustomColors();
  for (int i = 0; i < kCustomColorCount; ++i) {
    // Only changed entries are written, which is why each carries its own "Idx": if entry 3 alone
    // differs, there is one CustomColor element with Idx 3.
    if (colors[i] == kDefaultCustomColors[i]) continue;
    CXMLElement *pColor = pChartLayout->AddChild("CustomColor");
    pColor->SetAttribute("Idx", i);
    pColor->SetAttribute("Value", unsigned(colors[i]));
  }
  const int32_t *ids = m_pDoc->GetPatternIds();
  for (int i = 0; i < kCustomColorCount; ++i) {
    if (ids[i] == DefaultPatternId(i)) continue;
    CXMLElement *pIds = pChartLayout->AddChild("PatternIDs");
    pIds->SetAttribute("Idx", i);
    pIds->SetAttribute("Value", int(ids[i]));
  }
  if (m_pDoc->GetColorsAsPatterns()) pChartLayout->SetAttribute("ColorsAsPatterns", "true");
}

void CMainView::ReadCustomColors(CXMLElement *pChartLayout) {
  if (!pChartLayout || !m_pDoc) return;
  // Both tables start from the defaults and the stored entries are laid over them. An entry the
  // writer left out thus returns to its default instead of keeping the previous report's value.
  COLORREF colors[kCustomColorCount];
  int32_t ids[kCustomColorCount];
  for (int i = 0; i < kCustomColorCount; ++i) {
    colors[i] = kDefaultCustomColors[i];
    ids[i] = DefaultPatternId(i);
  }
  ReadIndexed(pChartLayout, "CustomColor", colors);
  ReadIndexed(pChartLayout, "PatternIDs", ids);
  m_pDoc->SetColorsAsPatterns(pChartLayout->GetFlagAttribute("ColorsAsPatterns", 0));
  m_pDoc->SetCustomColors(colors);
  m_pDoc->SetPatternIds(ids);
  // Comes after the three setters, so that the palette is updated from the new colours and
  // patterns.
  m_pDoc->UpdatePalette();
  m_bCustomColors = 1;
}

void CMainView::WriteColorElement(CXMLElement *pParent, COLORREF color, const char *pszName) {
  const int rgb[3] = {int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)};
  // Black is written as no element, and a component of 0 as no attribute; the reader takes 0 for
  // both. 0x3300FF becomes R 255 and B 51, without a G.
  if (!rgb[0] && !rgb[1] && !rgb[2]) return;
  CXMLElement *pColor = pParent->AddChild(pszName ? pszName : "Color");
  const char *names[3] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i)
    if (rgb[i]) pColor->SetAttribute(names[i], rgb[i]);
}

// Reads one colour, or walks through several: without a previous element it finds the first child
// of the name, and with one it takes that element's next sibling, whatever its name. Giving both a
// previous element and a name yields null. The colour is 0 whenever null is returned.
CXMLElement *CMainView::ReadColorElement(CXMLElement *pParent, COLORREF &color, CXMLElement *pPrevious,
                                         const char *pszName) {
  color = 0;
  if (pPrevious && pszName) return nullptr;
  CXMLElement *pColor = nullptr;
  if (pPrevious)
    pColor = pPrevious->GetNextSibling();
  else if (pParent)
    pColor = pParent->FindChild(pszName ? pszName : "Color");
  if (!pColor) return nullptr;
  int r = 0, g = 0, b = 0;
  ReadSigned(pColor, "R", r);
  ReadSigned(pColor, "G", g);
  ReadSigned(pColor, "B", b);
  color = COLORREF((r & 0xFF) | (((g & 0xFFFF) | ((b & 0xFF) << 8)) << 8));
  return pColor;
}

CRect CMainView::GetAuxRect(int nIndex, int nKind) const {
  // Both arguments are indexes of 0 or 1. Anything else reads as an empty rectangle here and is
  // ignored by SetAuxRect.
  if (nIndex < 0 || nIndex > 1 || nKind < 0 || nKind > 1) return CRect(0, 0, 0, 0);
  return m_auxRects[nIndex][nKind];
}

void CMainView::SetAuxRect(int nIndex, int nKind, const CRect &rect) {
  if (nIndex < 0 || nIndex > 1 || nKind < 0 || nKind > 1) return;
  m_auxRects[nIndex][nKind] = rect;
}
