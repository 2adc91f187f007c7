#include "DataSection.h"

CXDataSection::CXDataSection(CSectionFrame *pFrame, CXLabelSection *pRowLabels, CXLabelSection *pColumnLabels)
    : CXSection(pFrame), m_pRowLabels(pRowLabels), m_pColumnLabels(pColumnLabels) {
  m_bBorder = 0;
}

CXDataSection::~CXDataSection() = default;

BOOL CXDataSection::GetCellRect(CDC *, int, int, CRect *, BOOL) { return 0; }

BOOL CXDataSection::GetContentExtent(CDC *, CRect *pOut, BOOL) {
  pOut->SetRectEmpty();
  return 1;
}

BOOL CXDataSection::IsBeyond(CDC *pDC, int x, int y) { return GetWidth(pDC, 0) < x || GetHeight(pDC, 0) < y; }

void CXDataSection::Draw(CDC *, const CRect &rect) { m_rect = rect; }
void CXDataSection::AutoFitCells(CDC *, BOOL) {}
int CXDataSection::AutoFitRowCells(CDC *, int) { return 0; }
CSize CXDataSection::MeasureCell(CDC *, int, int) { return CSize(0, 0); }
void CXDataSection::DrawCells(CDC *) {}
void CXDataSection::DrawGridLines(CDC *) {}
