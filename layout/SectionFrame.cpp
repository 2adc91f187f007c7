#include "SectionFrame.h"

#include <cstdlib>

#include "AxisMap.h"
#include "FinancialLayout.h"
#include "FormatList.h"
#include "FormatPainter.h"
#include "MainDoc.h"
#include "MainView.h"
#include "Section.h"
#include "XAxis.h"
#include "ZRDatagrid.h"

namespace {
constexpr DWORD kSectionFrameKind = 0x027;
}

CSectionFrame::CSectionFrame() : CFrame(kSectionFrameKind) {
  m_rowFont.SetDefault();
  m_columnFont.SetDefault();
}

CSectionFrame::CSectionFrame(DWORD nKind) : CSectionFrame() { m_nKind = nKind; }

CSectionFrame::~CSectionFrame() {
  CXSection *sections[] = {m_pRowLabels, m_pColLabels, m_pData,   m_pRowLabels2,
                           m_pData21,    m_pColLabels2, m_pData12, m_pData22};
  for (CXSection *pSection : sections) delete pSection;
  if (m_bOwnsMaps) delete m_pAxisMaps;
}

BOOL CSectionFrame::IsSummaryShown(int nAxis) const {
  switch (nAxis) {
  case 0:
    return m_bShowSummaryRow;
  case 1:
    return m_bShowSummaryColumn;
  case 2:
    return 1;
  default:
    return 0;
  }
}

int CSectionFrame::SetSummaryShown(int nAxis, BOOL bShow) {
  if (nAxis == 0)
    m_bShowSummaryRow = bShow;
  else if (nAxis == 1)
    m_bShowSummaryColumn = bShow;
  else
    return nAxis - 1;
  return bShow;
}

BOOL CSectionFrame::AttachAxisMaps(CAxisMapSet *pSet, BOOL bOwn) {
  if (m_bOwnsMaps && m_pAxisMaps != pSet) delete m_pAxisMaps;
  m_pAxisMaps = pSet;
  m_bOwnsMaps = pSet && bOwn;
  return pSet != nullptr;
}

CAxisMap *CSectionFrame::GetMap(int nAxis) const { return m_pAxisMaps ? m_pAxisMaps->GetMap(nAxis) : nullptr; }

CMainDoc *CSectionFrame::GetDocument() const { return m_pView ? m_pView->GetDocument() : nullptr; }

BOOL CSectionFrame::IsExplorerMode() const {
  const CMainDoc *pDoc = GetDocument();
  return pDoc ? pDoc->IsExplorerMode() : 0;
}

int CSectionFrame::BindDocument() {
  CMainDoc *pDoc = GetDocument();
  m_pDatagrid = pDoc ? pDoc->GetDatagrid() : nullptr;
  m_pAxes = m_pDatagrid ? m_pDatagrid->GetAxes() : nullptr;
  m_pFormatList = pDoc ? pDoc->GetFormatList() : nullptr;
  return m_pDatagrid && m_pFormatList;
}

void CSectionFrame::MeasureFont(CDC *pDC) {
  if (!pDC) return;
  // The default format's font, selected for the measure only.
  CFormatPainter painter(GetDocument(), pDC, static_cast<CFormatAtomCollection *>(nullptr));
  if (m_pFormatList && m_pFormatList->GetDefaultFormat()) {
    painter.SetFormat(m_pFormatList->GetDefaultFormat());
    painter.ApplyFont();
  }
  TEXTMETRICA metrics{};
  pDC->GetTextMetrics(&metrics);
  m_nDefaultRowHeight = std::abs(int(metrics.tmHeight));
  m_nDefaultColumnWidth = HoldExtent(int64_t(m_nDefaultRowHeight) * 6);
}

BOOL CSectionFrame::IsStandardLayout() const {
  return dynamic_cast<const CXFinancialLayout *>(m_pRowLabels) == nullptr;
}

int CSectionFrame::GetFinancialMode() const {
  const auto *pFinancial = dynamic_cast<const CXFinancialLayout *>(m_pRowLabels);
  return pFinancial ? pFinancial->GetSkipSummaries() : 0;
}

int CSectionFrame::GetFloatingLabelWidth(CDC *pDC) {
  if (!HasFloatingBoundary() || !m_pRowLabels) return 0;
  return m_pRowLabels->GetWidth(pDC, 0);
}
