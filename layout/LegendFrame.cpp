#include "LegendFrame.h"

#include "AxisMap.h"
#include "MainDoc.h"
#include "MainView.h"

CLegendFrame::CLegendFrame() : CDataScrollFrame(FRAME_KIND_LEGEND | FRAME_KIND_DATA2 | FRAME_KIND_DATA | FRAME_KIND_ANY) {}
CLegendFrame::CLegendFrame(CGraphFrame *pGraph) : CLegendFrame() { AddGraphFrame(pGraph); }
CLegendFrame::~CLegendFrame() {}
void CLegendFrame::AddGraphFrame(CGraphFrame *pGraph) {
  if (pGraph && !m_graphs.Find(pGraph)) m_graphs.AddTail(pGraph);
}
void CLegendFrame::RemoveGraphFrame(CGraphFrame *pGraph) {
  if (POSITION pos = m_graphs.Find(pGraph)) m_graphs.RemoveAt(pos);
}
CGraphFrame *CLegendFrame::GetMasterChart() const { return m_graphs.IsEmpty() ? nullptr : m_graphs.GetHead(); }
void CLegendFrame::GetPosition(CPoint *, BOOL) const {}
void CLegendFrame::SetPosition(const CPoint &) {}
void CLegendFrame::GetSize(CSize *, BOOL) const {}
void CLegendFrame::SetSize(const CSize &) {}
void CLegendFrame::ResetLegendPlacement() {}
void CLegendFrame::ComputeLegendRect(const CRect &, CRect *, BOOL) const {}
void CLegendFrame::PlaceLegend(CGraphFrame *, BOOL) {}
void CLegendFrame::SetSystemColours() {}
void CLegendFrame::LayoutLegend(CDC *, CRect) {}
void CLegendFrame::ComputeColumns(CDC *, const CRect &) {}
CString CLegendFrame::GetEntryLabel(int) const { return CString(); }
CString CLegendFrame::GetTitleText() const { return CString(); }
BOOL CLegendFrame::GetEntryValue(int, CString &) const { return 0; }
COLORREF CLegendFrame::GetEntryColor(int) const { return 0; }
void CLegendFrame::GetEntryCell(int, int *, int *) const {}
BOOL CLegendFrame::HasValues() const { return 0; }
BOOL CLegendFrame::HasTitle() const { return 0; }
BOOL CLegendFrame::TitleHasSwatch() const { return 0; }
void CLegendFrame::DrawTitle(CDC *, CRect) {}
void CLegendFrame::DrawCaptionBar(CDC *, const CRect &) {}
void CLegendFrame::DrawEntries(CDC *, int, int, int, int, COLORREF) {}
BOOL CLegendFrame::DrawSwatch(CDC *, int, CRect) { return 0; }
void CLegendFrame::DrawFrameOwnDC() {}
int CLegendFrame::SetView(CMainView *pView) { return CDataScrollFrame::SetView(pView); }
void CLegendFrame::Draw(CDC *, const CRect *, int, int) {}
void CLegendFrame::DrawLegend(CDC *, const CRect &, const int *, DWORD) {}
int CLegendFrame::DrawFrame(CDC *, CRect) { return 0; }
void CLegendFrame::GetDrawRect(CDC *, CRect *) {}
void CLegendFrame::WriteXml(CXMLElement *) {}
int CLegendFrame::ReadXml(CXMLElement *, int) { return 0; }
int CLegendFrame::GetPageBreaks(CDC *, const CRect &, CArray<int, int> &, CArray<int, int> &, int, DWORD) { return 0; }
int CLegendFrame::ReservedQuery1() const { return 0; }
void CLegendFrame::ResetLayout() {}
CMainDoc *CLegendFrame::GetDoc() const { return nullptr; }
