#include "GraphFrame.h"

#include "ChartSection.h"
#include "TileSide.h"
#include "VZBase.h"

namespace {
GraphFrameServices g_services;
}

const char *GetChartElementName(int) { return "invalid_tag"; }
void ApplyDisplayPattern(CFrame &) {}
void SetGraphFrameServices(const GraphFrameServices &services) { g_services = services; }
const GraphFrameServices &GetGraphFrameServices() { return g_services; }

CGraphFrame::CGraphFrame() : CDataScrollFrame(0x047) {}
CGraphFrame::~CGraphFrame() {}
void CGraphFrame::Draw(CDC *, const CRect *, int, int) {}
int CGraphFrame::DrawFrame(CDC *, CRect) { return 0; }
void CGraphFrame::SetRect(const CRect &rect, int nMode) { CFrame::SetRect(rect, nMode); }
BOOL CGraphFrame::SetPatternIndex(int) { return 0; }
void CGraphFrame::SetBackgroundColor(COLORREF) {}
void CGraphFrame::SetForegroundColor(COLORREF) {}
BOOL CGraphFrame::IsSummaryShown(int) const { return 0; }
void CGraphFrame::WriteXml(CXMLElement *) {}
int CGraphFrame::ReadXml(CXMLElement *, int) { return 0; }
void CGraphFrame::ReleaseResources() {}
int CGraphFrame::GetPageBreaks(CDC *, const CRect &, CArray<int, int> &, CArray<int, int> &, int, DWORD) { return 0; }
int CGraphFrame::GetPageBreaks(CArray<int, int> &, const CReportStyle *) { return 0; }
BOOL CGraphFrame::IsSingleRowChart() const { return 0; }
void CGraphFrame::DrawFrameOwnDC(int) {}
void CGraphFrame::PlaceFloatingSummaries(const CRect &, int, int) {}
BOOL CGraphFrame::IsPieShowingValues() const { return 0; }

CmpGraphFrame::CmpGraphFrame() : CSectionFrame(0x227) {}
CmpGraphFrame::~CmpGraphFrame() {}
void CmpGraphFrame::WriteXml(CXMLElement *) {}
int CmpGraphFrame::ReadXml(CXMLElement *, int) { return 0; }
BOOL CmpGraphFrame::IsSingleRowChart() const { return 0; }
void CmpGraphFrame::PlaceFloatingSummaries(CDC *, const CRect &, int, int, DWORD) {}
int CmpGraphFrame::ReservedSectionQuery() const { return 0; }
BOOL CmpGraphFrame::CreateSections() { return 0; }
void CmpGraphFrame::BindSectionMaps() {}
void CmpGraphFrame::LinkSections() {}
