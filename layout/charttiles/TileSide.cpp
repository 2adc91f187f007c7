#include "TileSide.h"

#include "LabelSection.h"

CTileSide::CTileSide(CXLabelSection *pSection)
    : m_pSection(pSection), m_pAxis(pSection ? pSection->GetAxis() : nullptr),
      m_bSquare(pSection ? pSection->IsSquareTiles() : 0) {}

BOOL CTileSide::Layout(int) { return 0; }
int CTileSide::GetTileKey(int) const { return -1; }
void CTileSide::FitTo(int) {}
int CTileSide::GetStartOffset(int) const { return 0; }
BOOL CTileSide::LookupStoredExtent(int &) const { return 0; }
BOOL CTileSide::IsTrailingSummary(int) const { return 0; }
CVZBase *CTileSide::GetChart() const { return nullptr; }

CHeaderTileSide::CHeaderTileSide(CXLabelSection *pSection) : CTileSide(pSection) {}
int CHeaderTileSide::GetEntryExtent(int) { return 0; }
int CHeaderTileSide::GetIndexAt(int, int) { return 0; }
int CHeaderTileSide::GetTileExtent(int) { return 0; }
int CHeaderTileSide::GetEntryCount() const { return 0; }
int CHeaderTileSide::GetTitleExtent() const { return kTitleExtent; }

CLegendTileSide::CLegendTileSide(CXLabelSection *pSection) : CTileSide(pSection) {}
int CLegendTileSide::GetEntryExtent(int) { return 0; }
int CLegendTileSide::GetTileExtent(int) { return 0; }
