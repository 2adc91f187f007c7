#include "CrosstabFrame.h"

CXFrame::CXFrame() : CSectionFrame(kKind) {}
CXFrame::~CXFrame() = default;
void CXFrame::WriteXml(CXMLElement *) {}
int CXFrame::ReadXml(CXMLElement *, int) { return 0; }
void CXFrame::PlaceFloatingSummaries(CDC *, const CRect &, int, int, DWORD) {}
BOOL CXFrame::CreateSections() { return 0; }
void CXFrame::BindSectionMaps() {}
void CXFrame::LinkSections() {}
void CXFrame::MeasureLayouts(CDC *, int) {}
void CXFrame::InstallExtentMaps() {}
int CXFrame::GetLayoutCode() const { return 0; }
void CXFrame::SetLayoutCode(int) {}
BOOL CXFrame::ReplaceRowLayout(BOOL) { return 1; }
void CXFrame::ComputeFloatingSummaries(DWORD) {}
