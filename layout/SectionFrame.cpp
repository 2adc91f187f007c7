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

CSectionFrame::CSectionFrame() : CDataScrollFrame(kSectionFrameKind) {
  m_rowFont.SetDefault();
  m_columnFont.SetDefault();
}

CSectionFrame::CSectionFrame(DWORD nKind) : CSectionFrame() { m_nKind = nKind; }

CSectionFrame::~CSectionFrame() { CSectionFrame::ReleaseResources(); }

CXSection **CSectionFrame::SectionSlot(int nIndex) {
  CXSection **slots[kSections] = {&m_pRowLabels, &m_pColLabels, &m_pData,   &m_pRowLabels2,
                                  &m_pData21,    &m_pColLabels2, &m_pData12, &m_pData22};
  return nIndex >= 0 && nIndex < kSections ? slots[nIndex] : nullptr;
}

void CSectionFrame::ReleaseResources() {
  m_nullPen.DeleteObject();
  m_gridPen.DeleteObject();
  for (int i = 0; i < kSections; ++i) {
    CXSection **ppSection = SectionSlot(i);
    delete *ppSection;
    *ppSection = nullptr;
  }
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

int CSectionFrame::SetSummaryShown(int nAxis, BOOL bShow, void *) {
  if (nAxis == 0)
    m_bShowSummaryRow = bShow;
  else if (nAxis == 1)
    m_bShowSummaryColumn = bShow;
  else
    return nAxis - 1;
  return bShow;
}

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

void CSectionFrame::Draw(CDC *, const CRect *, int, int) {}
void CSectionFrame::Paint(CDC *, const CRect *, int, int) {}
int CSectionFrame::DrawFrame(CDC *, CRect) { return 0; }
int CSectionFrame::GetPageBreaks(CDC *, int, CArray<int, int> &, CArray<int, int> &, int, DWORD) { return 0; }
void CSectionFrame::DrawFrameOwnDC(CRect) {}
void CSectionFrame::MeasureLayouts(CDC *, int) {}
void CSectionFrame::InstallExtentMaps() {}
int CSectionFrame::PrepareSections() { return 0; }
int CSectionFrame::RebuildSectionMaps() { return 1; }
BOOL CSectionFrame::CanFloatSummaryRow() { return 0; }
BOOL CSectionFrame::CanFloatSummaryColumn() { return 0; }
BOOL CSectionFrame::CanFloatSummary(int) { return 1; }
int CSectionFrame::GetFloatingColumnCount() { return -1; }
void CSectionFrame::DrawSections(CDC *, const CRect &, int, int, DWORD) {}
