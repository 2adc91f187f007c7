#include "ChartCarrier.h"

#include <cstring>
#include <new>

#include "FormatAtoms.h"
#include "XMLDocument.h"

namespace {

// What the view and the frames read of a chart element: the view the
// compound flag, a single chart's frame its summaries flag, and the frame
// base its four flags, its rectangles and its display pattern. Everything
// else belongs to the chart.
constexpr const char *kFrameAttributes[] = {"FrameCompoundChart", "SingleRowSummariesOnly", "FrameSelected",
                                            "FrameVisible",       "FrameDrawborder",        "FrameDrawBackground"};
constexpr const char *kFrameChildren[] = {"Rect", "DisplayPattern"};

template <size_t N> bool IsListed(const char *const (&names)[N], const char *pszName) {
  for (const char *name : names)
    if (std::strcmp(name, pszName) == 0)
      return true;
  return false;
}

// Appends the attributes and children of one element to another, in order;
// leaves out what the view and the frames read when asked to.
void CopyContent(const CXMLElement &from, CXMLElement &to, bool bChartPartOnly) {
  for (const CXMLAttribute *pAttr = from.GetFirstAttribute(); pAttr; pAttr = pAttr->GetNext())
    if (!bChartPartOnly || !CChartCarrier::IsFrameAttribute(pAttr->GetName()))
      to.SetAttribute(pAttr->GetName(), pAttr->GetValueText());
  for (const CXMLElement *pChild = from.GetFirstChild(); pChild; pChild = pChild->GetNextSibling()) {
    if (bChartPartOnly && pChild->GetType() == XML_NODE_ELEMENT && CChartCarrier::IsFrameChild(pChild->GetName()))
      continue;
    if (CXMLElement *pCopy = CXMLElement::CreateNode(&to, XML_NODE_ELEMENT, nullptr))
      pCopy->CopyFrom(*pChild);
  }
}

bool IsTwoDimensional(int nType) { return nType >= CHART_SIMPLE_BAR && nType <= CHART_SCATTER; }

} // namespace

CChartCarrier::CChartCarrier(int nType, CMainDoc *pDoc, int nRows, int nCols)
    : CVZBase(pDoc, nRows, nCols), m_nType(nType) {}

CChartCarrier::~CChartCarrier() = default;

bool CChartCarrier::IsFrameAttribute(const char *pszName) { return pszName && IsListed(kFrameAttributes, pszName); }

bool CChartCarrier::IsFrameChild(const char *pszName) { return pszName && IsListed(kFrameChildren, pszName); }

void CChartCarrier::ReadXml(CXMLElement *pElement) {
  m_pKept.reset();
  if (!pElement)
    return;
  auto pKept = std::unique_ptr<CXMLElement>(new (std::nothrow) CXMLElement);
  if (!pKept)
    return;
  CopyContent(*pElement, *pKept, true);
  m_pKept = std::move(pKept);
  ReadSettings(m_pKept.get());
}

// The settings the frames ask about, read as the charts read them; the
// kept element itself is what is written back.
void CChartCarrier::ReadSettings(const CXMLElement *pKept) {
  m_bShowDataValues = pKept->GetFlagAttribute("ShowDataValues", 0);
  m_bVisible = pKept->GetFlagAttribute("Visible", 1);
  m_bHideRankCategories = pKept->GetFlagAttribute("HideRankCategories", 1);
  m_bShowSummaryCol = pKept->GetFlagAttribute("ShowSummaryCol", 1);
  if (m_nType == CHART_PIE) {
    m_bShowSummaryCol = 0;
    m_bShowSliceLabel = pKept->GetFlagAttribute("ShowSliceLabel", 1);
  }
  const CXMLElement *pScroll = IsTwoDimensional(m_nType) ? pKept->FindChild("ScrollInfo") : nullptr;
  if (pScroll) {
    ScrollInfo &columns = m_Scroll[0];
    columns.nUseBar = pScroll->GetFlagAttribute("UseBar", 1);
    columns.nMaxVisible = int(ReadUnsignedAttribute(pScroll, "MaxVisible", 8));
    columns.nMaxPrinted = int(ReadUnsignedAttribute(pScroll, "MaxPrinted", 8));
    columns.nPosition = int(ReadUnsignedAttribute(pScroll, "Position", 0));
    columns.nKeepSummaryVisible = pScroll->GetFlagAttribute("KeepSummaryVisible", 1);
  }
}

int CChartCarrier::WriteXml(CXMLElement *pElement) {
  if (pElement && m_pKept)
    CopyContent(*m_pKept, *pElement, false);
  return 1;
}

BOOL CChartCarrier::IsSingleRow() const {
  switch (m_nType) {
  case CHART_PIE:
  case CHART_SIMPLE_BAR:
  case CHART_SIMPLE_LINE:
  case CHART_CORRELATION:
  case CHART_SCATTER:
    return 1;
  default:
    return 0;
  }
}

BOOL CChartCarrier::IsXYChart() const { return m_nType == CHART_CORRELATION || m_nType == CHART_SCATTER; }

BOOL CChartCarrier::GetSliceLabels() const { return m_nType == CHART_PIE ? m_bShowSliceLabel : 0; }
