#include "DeviceContext.h"
#include "VZBase.h"

// Placeholders while the looks are written.
void CVZBase::AfterLoad() {}
void CVZBase::ApplyHiddenCategories(BOOL) {}
void CVZBase::ApplySeriesColors() {}
COLORREF CVZBase::GetSeriesColor(int) { return 0; }
void CVZBase::ApplySeriesPatterns() {}
void CVZBase::SetEmptyScale() {}
void CVZBase::ApplyGraphBackground() {}
void CVZBase::ApplyFrameBackground() {}
void CVZBase::GetStatLineValue(int, int &, double &) {}
int CVZBase::ApplyAxisTitleFont(int, CFontAtom *) { return 0; }
CVZBase::EngineColor CVZBase::ToEngineColor(COLORREF) { return {}; }
COLORREF CVZBase::FromEngineColor(const EngineColor &) { return 0; }
COLORREF CVZBase::BlendColors(COLORREF, COLORREF) { return 0; }
void CVZBase::SetAreaObjectColors(int, COLORREF, COLORREF, BOOL) {}
int CVZBase::SetObjectPattern(int, int, int, int, BOOL) { return 0; }
int CVZBase::ApplyFontToObject(int, int, int, CFontAtom *, int) { return 0; }
int CVZBase::ApplyAreaLook(int, int, int, int, COLORREF, COLORREF, int, int) { return 0; }
void CVZBase::ApplyDrawFonts() {}
void CVZBase::ApplyCellLooks() {}
void CVZBase::ApplyStatLines(int) {}
void CVZBase::DrawStatLineCaptions(CDC *, const CRect &) {}
BOOL CVZBase::AnyStatLineShown() const { return 0; }
void CVZBase::SetDrawFromZeroLine(int) {}
void CVZBase::SetCatLabel(int, int) {}
void CVZBase::SetGroupSpacing(int) {}
void CVZBase::SetBarSpacing(int) {}
void CVZBase::SetShowFeelers(int) {}
void CVZBase::SetPieRotation(int, int) {}
void CVZBase::SetSeriesLineStyle(int, int, int, int) {}
void CVZBase::SetPrimaryScale(int, double, double) {}
void CVZBase::GetPrimaryScale(int &, double &, double &) {}
void CVZBase::SetSecondaryScale(int, double, double) {}
void CVZBase::GetSecondaryScale(int &, double &, double &) const {}
void CVZBase::SetUsePrimeAxisSetting(int) {}
void CVZBase::SetGraphBackground(int) {}
void CVZBase::SetGraphPattern(int) {}
void CVZBase::SetBackgroundColor(COLORREF) {}
void CVZBase::SetForegroundColor(COLORREF) {}
void CVZBase::SetWashColors(COLORREF, COLORREF) {}
void CVZBase::SetWashDirection(int) {}
void CVZBase::SetPictureName(const CString &) {}
void CVZBase::SetPictureScale(int) {}
void CVZBase::SetFrameBackground(int) {}
void CVZBase::SetFramePattern(int) {}
void CVZBase::SetFrameBackgroundColor(COLORREF) {}
void CVZBase::SetFrameForegroundColor(COLORREF) {}
int CVZBase::GetShowGrid(int) const { return 0; }
void CVZBase::SetShowGrid(int, int) {}
int CVZBase::GetAutoGrid(int) const { return 0; }
void CVZBase::SetAutoGrid(int, int) {}
int CVZBase::GetGridStyle(int) const { return 0; }
void CVZBase::SetGridStyle(int, int) {}
int CVZBase::GetGridLines(int) const { return 0; }
void CVZBase::SetGridLines(int, int) {}
void CVZBase::SetShowPrimeAxis(int) {}
void CVZBase::SetShowSecondAxis(int) {}
void CVZBase::SetShowMarker(int) {}
void CVZBase::SetHideRankCategories(BOOL) {}
CVZBase::StatLineInfo CVZBase::GetStatLine(int) const { return {}; }
void CVZBase::SetStatLine(int, const StatLineInfo &) {}
CVZBase::TitleInfo *CVZBase::GetTitleRecord(int) { return nullptr; }
