// The steps of the view's ChartLayout element: the frame type names, the
// tile extent lists, the custom colours and the colour child the report
// charts' settings use.
#include <cstring>
#include <iterator>
#include <type_traits>

#include "MainDoc.h"
#include "MainView.h"
#include "XMLDocument.h"

namespace {

constexpr const char *kChartTypeNames[] = {"Crosstab",   "Pie",       "3DBar",       "SimpleBar", "Clustered",  "Stacked",
                                           "SimpleLine", "MultiLine", "Correlation", "Scatter",   "LegendFrame"};

constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r | (g << 8) | (b << 16)); }

constexpr COLORREF kDefaultCustomColors[kCustomColorCount] = {
    Rgb(51, 51, 153),  Rgb(204, 153, 51), Rgb(153, 51, 51),  Rgb(204, 204, 0),  Rgb(51, 102, 51), Rgb(102, 153, 204),
    Rgb(255, 0, 51),   Rgb(255, 102, 51), Rgb(204, 0, 153),  Rgb(102, 204, 0),  Rgb(0, 51, 204),  Rgb(102, 102, 255),
    Rgb(153, 0, 255),  Rgb(51, 153, 102), Rgb(255, 204, 0),  Rgb(102, 51, 204)};

// A signed decimal attribute; false when absent.
bool ReadSigned(const CXMLElement *pElement, const char *pszName, int &value) {
  const CXMLAttribute *pAttr = pElement->FindAttribute(pszName);
  if (!pAttr) return false;
  pAttr->GetValue(value);
  return true;
}

void WriteMap(CXMLElement *pChartLayout, CMainView::CExtentMap &map, const char *pszDim, const char *pszSquare) {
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
    if (!pValue || !ReadSigned(p, "Idx", index) || index < 0 || index >= kCustomColorCount) continue;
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

}  // namespace

int CMainView::GetChartTypeCode(const char *pszName) {
  if (!pszName) return -1;
  for (int code = 0; code < int(std::size(kChartTypeNames)); ++code)
    if (std::strcmp(pszName, kChartTypeNames[code]) == 0) return code;
  return -1;
}

void CMainView::WriteExtentLists(CXMLElement *pChartLayout) {
  WriteMap(pChartLayout, m_columnExtentMap, "col", "false");
  WriteMap(pChartLayout, m_squareColumnExtentMap, "col", "true");
  WriteMap(pChartLayout, m_rowExtentMap, "row", nullptr);
}

void CMainView::ReadExtentLists(CXMLElement *pChartLayout) {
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
      if (ReadSigned(pInfo, "Key", key) && ReadSigned(pInfo, "Value", value))
        pMap->SetAt(key, value);
    }
  }
}

COLORREF CMainView::DefaultCustomColor(int nIndex) {
  return nIndex >= 0 && nIndex < kCustomColorCount ? kDefaultCustomColors[nIndex] : 0;
}

void CMainView::WriteCustomColors(CXMLElement *pChartLayout) {
  if (!m_pDoc) return;
  const COLORREF *colors = m_pDoc->GetCustomColors();
  for (int i = 0; i < kCustomColorCount; ++i) {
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
  m_pDoc->UpdatePalette();
  m_bCustomColors = 1;
}

void CMainView::WriteColorElement(CXMLElement *pParent, COLORREF color, const char *pszName) {
  const int rgb[3] = {int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)};
  if (!rgb[0] && !rgb[1] && !rgb[2]) return;
  CXMLElement *pColor = pParent->AddChild(pszName ? pszName : "Color");
  const char *names[3] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i)
    if (rgb[i]) pColor->SetAttribute(names[i], rgb[i]);
}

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
  if (nIndex < 0 || nIndex > 1 || nKind < 0 || nKind > 1) return CRect(0, 0, 0, 0);
  return m_auxRects[nIndex][nKind];
}

void CMainView::SetAuxRect(int nIndex, int nKind, const CRect &rect) {
  if (nIndex < 0 || nIndex > 1 || nKind < 0 || nKind > 1) return;
  m_auxRects[nIndex][nKind] = rect;
}
