#include "ChartCarrier.h"

#include "XMLDocument.h"

CChartCarrier::CChartCarrier(int nType, CMainDoc *pDoc, int nRows, int nCols)
    : CVZBase(pDoc, nRows, nCols), m_nType(nType) {}

CChartCarrier::~CChartCarrier() = default;

int CChartCarrier::WriteXml(CXMLElement *) { return 1; }

void CChartCarrier::ReadXml(CXMLElement *) {}

BOOL CChartCarrier::IsSingleRow() const { return 0; }

BOOL CChartCarrier::IsXYChart() const { return m_nType == CHART_CORRELATION || m_nType == CHART_SCATTER; }

BOOL CChartCarrier::GetSliceLabels() const { return 0; }

bool CChartCarrier::IsFrameAttribute(const char *) { return false; }

bool CChartCarrier::IsFrameChild(const char *) { return false; }
