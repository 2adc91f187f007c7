#include "PageFrames.h"

#include "Frame.h"
#include "GraphFrame.h"
#include "LegendFrame.h"
#include "MainView.h"

CPageFrames::CPageFrames() = default;

CPageFrames::~CPageFrames() {
  m_frames.RemoveAll();
  m_legends.RemoveAll();
}

CMainDoc *CPageFrames::GetDocument() const { return m_pOwner ? m_pOwner->GetDocument() : nullptr; }

void CPageFrames::AddFrame(CFrame *) {}
CFrame *CPageFrames::FindLayerFrame() const { return nullptr; }
CFrame *CPageFrames::FindTitleFrame() const { return nullptr; }
BOOL CPageFrames::IsPrimaryLegend(const CFrame *) { return 0; }
BOOL CPageFrames::GetLegendRowFlag(const CFrame *) { return 0; }
CLegendFrame *CPageFrames::FindPrimaryLegend() const { return nullptr; }
CLegendFrame *CPageFrames::FindRowLegend(BOOL) const { return nullptr; }
BOOL CPageFrames::HasLegendableChart(const CFrame *) { return 0; }
BOOL CPageFrames::CreateLegendFor(CGraphFrame *) { return 0; }
void CPageFrames::LinkLegends(BOOL) {}
BOOL CPageFrames::FindLegendOfGraph(CGraphFrame *, CLegendFrame **) const { return 0; }
BOOL CPageFrames::DetachGraphFrame(CGraphFrame *) { return 0; }
void CPageFrames::GetFrameArea(CRect *pOut) const {
  if (pOut) *pOut = CRect(0, 0, 0, 0);
}
void CPageFrames::InstallGraphFrameServices() {}
