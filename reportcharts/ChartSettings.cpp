/*
 * Moves chart settings between CVZBase members and XML, with one table of rows serving both
 * directions so that names and defaults stay the same for writing and reading. A row ties an XML
 * name to a pointer to the member, the value at which writing leaves it out and a rule for when it
 * is absent. Transfer runs the rows in order through WriteRow or ReadRow, and the CVZBase methods
 * build the rows and add or find the child elements around them. Because values equal to the
 * default are left out, members must hold their initial values before a read, which ReadXml
 * ensures by calling Initialize first.
 */
#include "ChartSettings.h"

#include <cstdint>
#include <cstring>

#include "MainView.h"
#include "MessageTables.h"
#include "VZBase.h"
#include "XMLDocument.h"

namespace ChartSettings {

namespace {

// get_if yields a pointer to the stored member pointer, hence the double dereference. A double or
// CString member matches none of the branches and reads as 0.
int64_t GetInteger(const Member &member) {
  if (int *const *p = std::get_if<int *>(&member)) return **p;
  if (SHORT *const *p = std::get_if<SHORT *>(&member)) return **p;
  if (COLORREF *const *p = std::get_if<COLORREF *>(&member)) return **p;
  return 0;
}

// Narrows to the member's own width without a range check: 70000 stored in a SHORT becomes 4464.
void SetInteger(const Member &member, int64_t value) {
  if (int *const *p = std::get_if<int *>(&member)) **p = int(value);
  else if (SHORT *const *p = std::get_if<SHORT *>(&member)) **p = SHORT(value);
  else if (COLORREF *const *p = std::get_if<COLORREF *>(&member)) **p = COLORREF(value);
}

// Uses one number both as the value left out on writing and as the value restored on reading, so
// an omitted attribute comes back unchanged. Flags arrive here as 1.0 or 0.0.
Row Make(const char *pszName, Kind kind, Member member, double dOmit, Absent absent) {
  Row row;
  row.pszName = pszName;
  row.kind = kind;
  row.member = member;
  row.dOmit = row.dDefault = dOmit;
  row.absent = absent;
  return row;
}

// Writes one row; whether it was written.
bool WriteRow(CXMLElement *pElement, const Row &row, bool bGateWritten) {
  bool bDiffers = false;
  switch (row.kind) {
  case Kind::Flag: {
    const bool bOn = GetInteger(row.member) != 0;
    // Compares truth values, not numbers, so a member holding 1 and one holding -1 are both "true"
    // and both count as equal to a default of true.
    bDiffers = bOn != (row.dOmit != 0.0);
    if (bDiffers || row.bAlways) pElement->SetAttribute(row.pszName, bOn ? "true" : "false");
    return bDiffers || row.bAlways;
  }
  case Kind::Int:
  case Kind::Unsigned: {
    const int64_t value = GetInteger(row.member);
    bDiffers = value != int64_t(row.dOmit);
    // A gated value is dropped when its gate was not written, even if it differs from the omit
    // value; bAlways still forces it out.
    if (row.absent == Absent::Gated) bDiffers = bDiffers && bGateWritten;
    if (!bDiffers && !row.bAlways) return false;
    // An int member of kind Unsigned goes out as its 32-bit pattern: -1 is written as 4294967295,
    // and ReadRow turns that back into -1.
    if (row.kind == Kind::Int)
      pElement->SetAttribute(row.pszName, int(value));
    else
      pElement->SetAttribute(row.pszName, unsigned(uint32_t(value)));
    return true;
  }
  case Kind::Double: {
    const double value = *std::get<double *>(row.member);
    // A NaN differs from everything, so it is written and settles as "nan".
    bDiffers = !(value == row.dOmit);
    if (row.absent == Absent::Gated) bDiffers = bDiffers && bGateWritten;
    if (!bDiffers && !row.bAlways) return false;
    pElement->SetAttribute(row.pszName, value);
    return true;
  }
  case Kind::Text: {
    const CString &text = *std::get<CString *>(row.member);
    // The text is compared byte for byte, so a change of case alone is enough to have it written.
    if (!row.bAlways && std::strcmp(text, row.pszOmit) == 0) return false;
    pElement->SetAttribute(row.pszName, static_cast<const char *>(text));
    return true;
  }
  case Kind::Color: {
    const COLORREF color = *std::get<COLORREF *>(row.member);
    // The omit value and bAlways play no part for colors: the helper is called for each one, and
    // the result reports only a non-zero color as written.
    CMainView::WriteColorElement(pElement, color, row.pszName);
    return color != 0;
  }
  }
  return false;
}

// Reads one row; whether its attribute (or element) was there.
bool ReadRow(CXMLElement *pElement, const Row &row, bool bGatePresent) {
  // Colors are handled first because they are looked up through ReadColorElement, not as a plain
  // attribute. They also ignore the absent rule: a color that is not found takes dDefault.
  if (row.kind == Kind::Color) {
    COLORREF color = 0;
    const bool bFound = CMainView::ReadColorElement(pElement, color, nullptr, row.pszName) != nullptr;
    *std::get<COLORREF *>(row.member) = bFound ? color : COLORREF(row.dDefault);
    return bFound;
  }
  const CXMLAttribute *pAttr = pElement->FindAttribute(row.pszName);
  // Tested before the attribute itself, so a gated value without its gate is ignored even when
  // present. ManualScaleMax="50" with no ManualScale leaves the member untouched.
  if (row.absent == Absent::Gated && !bGatePresent) return false;
  if (!pAttr) {
    // Keep leaves the member as it was, so the caller must have set it beforehand. A gated row
    // whose gate was present falls through and gets its default.
    if (row.absent == Absent::Keep) return false;
    switch (row.kind) {
    case Kind::Flag:
      SetInteger(row.member, row.dDefault != 0.0 ? 1 : 0);
      break;
    case Kind::Int:
    case Kind::Unsigned:
      SetInteger(row.member, int64_t(row.dDefault));
      break;
    case Kind::Double:
      *std::get<double *>(row.member) = row.dDefault;
      break;
    case Kind::Text:
      // Absent text becomes empty, not pszOmit. A row with a non-empty omit text therefore needs
      // Absent::Keep.
      std::get<CString *>(row.member)->Empty();
      break;
    case Kind::Color:
      break;
    }
    return false;
  }
  switch (row.kind) {
  case Kind::Flag:
    SetInteger(row.member, XmlIsTrue(pAttr->GetValueText()));
    break;
  case Kind::Int: {
    // Starts at 0 so that the member gets a defined value even if GetValue stores nothing.
    int value = 0;
    pAttr->GetValue(value);
    SetInteger(row.member, value);
    break;
  }
  case Kind::Unsigned: {
    ULONG value = 0;
    pAttr->GetValue(value);
    // The cast to a signed 32-bit value restores negative members: 4294967295 becomes -1.
    SetInteger(row.member, int32_t(value));
    break;
  }
  case Kind::Double:
    pAttr->GetValue(*std::get<double *>(row.member));
    break;
  case Kind::Text:
    *std::get<CString *>(row.member) = pAttr->GetValueText();
    break;
  case Kind::Color:
    break;
  }
  return true;
}

}  // namespace

// The row keeps the member's address, not its value, so the member must outlive the row. The same
// holds for the other row builders below.
Row Flag(const char *pszName, int &member, bool bDefault) {
  return Make(pszName, Kind::Flag, &member, bDefault, Absent::Default);
}
Row Flag(const char *pszName, SHORT &member, bool bDefault) {
  return Make(pszName, Kind::Flag, &member, bDefault, Absent::Default);
}
Row Number(const char *pszName, int &member, int nOmit, Absent absent) {
  return Make(pszName, Kind::Int, &member, nOmit, absent);
}
Row Number(const char *pszName, SHORT &member, int nOmit, Absent absent) {
  return Make(pszName, Kind::Int, &member, nOmit, absent);
}
Row Unsigned(const char *pszName, int &member, unsigned nOmit) {
  return Make(pszName, Kind::Unsigned, &member, nOmit, Absent::Default);
}
Row Real(const char *pszName, double &member, double dOmit, Absent absent) {
  return Make(pszName, Kind::Double, &member, dOmit, absent);
}
// pszOmit is borrowed, not copied; the string it points to must stay alive and unchanged until the
// row has been transferred.
Row Text(const char *pszName, CString &member, const char *pszOmit, Absent absent) {
  Row row = Make(pszName, Kind::Text, &member, 0.0, absent);
  row.pszOmit = pszOmit;
  return row;
}
Row Color(const char *pszName, COLORREF &member, COLORREF crDefault) {
  Row row = Make(pszName, Kind::Color, &member, 0.0, Absent::Default);
  // Set apart from the omit value, which stays 0, so a missing color can read back as something
  // else, such as white. A double holds any 32-bit color exactly.
  row.dDefault = crDefault;
  return row;
}
Row Always(Row row) {
  row.bAlways = true;
  return row;
}

// Returns whether at least one row was written or found, which callers use to decide if a new
// element is worth keeping. A null element returns false and leaves all members as they are, so
// optional children need no test of their own.
bool Transfer(CXMLElement *pElement, bool bWrite, std::span<const Row> rows) {
  if (!pElement) return false;
  bool bAny = false, bGate = false;
  for (const Row &row : rows) {
    const bool bDone = bWrite ? WriteRow(pElement, row, bGate) : ReadRow(pElement, row, bGate);
    // The gate is the result of the nearest earlier row that is not gated. Gated rows don't change
    // it, so several in a row share one gate; putting an ungated row between them would change
    // what they depend on.
    if (row.absent != Absent::Gated) bGate = bDone;
    bAny = bAny || bDone;
  }
  return bAny;
}

// Call this after all attributes and children have been added, since an element that is still
// empty is removed from its parent and must not be filled afterwards.
bool KeepIfFilled(CXMLElement *pParent, CXMLElement *pChild) {
  if (!pChild) return false;
  if (pChild->GetFirstAttribute() || pChild->HasChildren()) return true;
  pParent->RemoveChild(pChild);
  return false;
}

// Order is preserved and matters: a gated row at the start of one part takes its gate from the
// last ungated row of the part before.
std::vector<Row> Join(std::initializer_list<std::vector<Row>> parts) {
  std::vector<Row> rows;
  for (const std::vector<Row> &part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

// Size and angle are left out at 40 and 45 but are not reset when absent, so the members must
// already hold those values before a read for them to survive a round trip.
std::vector<Row> DepthRows(SHORT &bShowDepth, SHORT &nDepthSize, SHORT &nDepthAngle) {
  return {Flag("ShowDepth", bShowDepth, true), Number("BarDepthSize", nDepthSize, 40, Absent::Keep),
          Number("BarDepthAngle", nDepthAngle, 45, Absent::Keep)};
}

std::vector<Row> MarkerRows(SHORT &bShowMarker, SHORT &nMarkerSize, int &nMarkerShape) {
  return {Flag("ShowMarker", bShowMarker, true), Number("MarkerSize", nMarkerSize, 4, Absent::Keep),
          Number("MarkerShape", nMarkerShape, 24, Absent::Keep)};
}

}  // namespace ChartSettings

using namespace ChartSettings;

namespace {

constexpr COLORREF kWhite = ChartRGB(255, 255, 255);
constexpr int kFirstStatCaption = 8097;
// Indexed by grid slot. Raising kGridSlots needs a name here too, because the missing entries
// would be null and the strcmp on reading would receive them.
const char *const kGridTypes[CVZBase::kGridSlots] = {"GridX", "GridY", "GridZ"};

std::vector<Row> GridRows(CVZBase::GridInfo &grid) {
  return {Flag("ShowGrid", grid.nShowGrid, true), Flag("AutoGrid", grid.nAutoGrid, true),
          Number("Style", grid.nStyle, 1), Number("GridLines", grid.nGridLines, 5)};
}

// The repeated children's "Type" as an index below nCount; -1 when it is
// missing (the walk ends), nCount when it is out of range (skipped).
int ReadTypeIndex(CXMLElement *pChild, int nCount) {
  const CXMLAttribute *pType = pChild->FindAttribute("Type");
  if (!pType) return -1;
  int nType = 0;
  pType->GetValue(nType);
  // With nCount 3, a Type of 2 gives 2, while 7 and -2 both give 3, which callers skip without
  // ending the walk.
  return nType >= 0 && nType < nCount ? nType : nCount;
}

}  // namespace

int CVZBase::WriteXml(CXMLElement *pElement) {
  TransferBase(pElement, true);
  return 1;
}

void CVZBase::ReadXml(CXMLElement *pElement) {
  // Must come before the transfer: Keep and Gated rows can leave their members untouched, and
  // without this they would carry over values from an earlier load.
  Initialize();
  TransferBase(pElement, false);
}

void CVZBase::TransferBase(CXMLElement *pChart, bool bWrite) {
  Transfer(pChart, bWrite,
           {Number("DataValuesLocation", m_nDataValuesLocation, 0), Flag("ShowDataValues", m_bShowDataValues, false),
            Flag("Visible", m_bVisible, true), Flag("HideRankCategories", m_bHideRankCategories, true),
            Flag("ShowSummaryCol", m_bShowSummaryCol, true)});
}

void CVZBase::WriteBackground(CXMLElement *pChart) { TransferBackground(pChart, true); }
void CVZBase::ReadBackground(CXMLElement *pChart) { TransferBackground(pChart, false); }

void CVZBase::TransferBackground(CXMLElement *pChart, bool bWrite) {
  Transfer(pChart, bWrite,
           {Number("GraphBackground", m_nGraphBackground, 0), Number("FrameBackground", m_nFrameBackground, 0),
            Color("WashBeginColor", m_crWashBegin, 0), Color("WashEndColor", m_crWashEnd, 0),
            Color("BackgroundColor", m_crBackground, 0), Color("ForegroundColor", m_crForeground, kWhite),
            Color("BackgroundFrameColor", m_crFrameBackground, 0),
            Color("ForegroundFrameColor", m_crFrameForeground, kWhite), Number("GraphPattern", m_nGraphPattern, 6),
            Number("FramePattern", m_nFramePattern, 0), Number("WashDir", m_nWashDir, 1),
            Number("PictScale", m_nPictScale, 1), Text("PictName", m_strPictName, "")});
}

void CVZBase::WritePrimaryAxis(CXMLElement *pChart) { TransferPrimaryAxis(pChart, true); }
void CVZBase::ReadPrimaryAxis(CXMLElement *pChart) { TransferPrimaryAxis(pChart, false); }

void CVZBase::TransferPrimaryAxis(CXMLElement *pChart, bool bWrite) {
  CXMLElement *pAxis = bWrite ? pChart->AddChild("PrimaryAxis") : pChart->FindChild("PrimaryAxis");
  if (!pAxis) return;
  // ManualScale gates the two limits after it. With ManualScale 1, maximum 100 and minimum 0, the
  // minimum is left out and reads back as 0.0. With ManualScale 0, neither limit is written, and a
  // read leaves both as they were.
  Transfer(pAxis, bWrite,
           {Number("ShowPrimeAxis", m_nShowPrimeAxis, 0), Flag("DrawFromZeroLine", m_bDrawFromZeroLine, true),
            Number("ManualScale", m_bManualScale, 0, Absent::Keep),
            Real("ManualScaleMax", m_dScaleMax, 0.0, Absent::Gated),
            Real("ManualScaleMin", m_dScaleMin, 0.0, Absent::Gated)});
  if (!bWrite) {
    WalkChildren(pAxis, "Grid", [&](CXMLElement *pGrid) {
      const CXMLAttribute *pType = pGrid->FindAttribute("Type");
      for (int i = 0; pType && i < kGridSlots; ++i)
        if (std::strcmp(pType->GetValueText(), kGridTypes[i]) == 0) {
          Transfer(pGrid, false, GridRows(m_Grid[i]));
          return true;
        }
      // A grid with a missing or unknown Type ends the walk, so grids after it are not read.
      return false;
    });
    return;
  }
  // Only a 3D bar chart writes all slots; other types write just the first, GridX.
  const int nGrids = GetChartType() == CHART_3DBAR ? kGridSlots : 1;
  for (int i = 0; i < nGrids; ++i) {
    CXMLElement *pGrid = pAxis->AddChild("Grid");
    // Type is set only after Transfer reports a written row, so a grid with nothing but default
    // values is removed instead of being kept for its name.
    if (Transfer(pGrid, true, GridRows(m_Grid[i])))
      pGrid->SetAttribute("Type", kGridTypes[i]);
    else
      pAxis->RemoveChild(pGrid);
  }
  // Runs after the grids, since one kept grid is enough to keep an axis that has no attributes of
  // its own.
  KeepIfFilled(pChart, pAxis);
}

void CVZBase::WriteSecondaryAxis(CXMLElement *pChart) { TransferSecondaryAxis(pChart, true); }
void CVZBase::ReadSecondaryAxis(CXMLElement *pChart) { TransferSecondaryAxis(pChart, false); }

void CVZBase::TransferSecondaryAxis(CXMLElement *pChart, bool bWrite) {
  CXMLElement *pAxis = bWrite ? pChart->AddChild("SecondaryAxis") : pChart->FindChild("SecondaryAxis");
  if (!pAxis) return;
  // The omitted value depends on the chart type: a correlation chart leaves out ShowSecondAxis at
  // 1, the others at 0. The type must therefore be the same when writing and reading.
  const int nShowDefault = GetChartType() == CHART_CORRELATION ? 1 : 0;
  Transfer(pAxis, bWrite,
           {Flag("UsePrimeAxisSetting", m_bUsePrimeAxisSetting, true),
            Number("ShowSecondAxis", m_nShowSecondAxis, nShowDefault),
            Number("ManualScale", m_bManualScale2, 0, Absent::Keep),
            Real("ManualScaleMax", m_dScaleMax2, 0.0, Absent::Gated),
            Real("ManualScaleMin", m_dScaleMin2, 0.0, Absent::Gated)});
  // The secondary axis keeps its grid in slot Y.
  CXMLElement *pGrid = bWrite ? pAxis->AddChild("Grid") : pAxis->FindChild("Grid");
  // Slot 1 is shared with the primary axis, which also uses it for GridY, so the axis transferred
  // last sets the slot on a read.
  Transfer(pGrid, bWrite, GridRows(m_Grid[1]));
  if (bWrite && pGrid) pGrid->SetAttribute("RefId", kGridTypes[1]);
}

void CVZBase::WriteScrollInfo(CXMLElement *pChart) { TransferScrollInfo(pChart, true); }
void CVZBase::ReadScrollInfo(CXMLElement *pChart) { TransferScrollInfo(pChart, false); }

void CVZBase::TransferScrollInfo(CXMLElement *pChart, bool bWrite) {
  CXMLElement *pScroll = bWrite ? pChart->AddChild("ScrollInfo") : pChart->FindChild("ScrollInfo");
  ScrollInfo &info = m_Scroll[0];
  Transfer(pScroll, bWrite,
           {Flag("UseBar", info.nUseBar, true), Unsigned("MaxVisible", info.nMaxVisible, 8),
            Unsigned("MaxPrinted", info.nMaxPrinted, 8), Unsigned("Position", info.nPosition, 0),
            Flag("KeepSummaryVisible", info.nKeepSummaryVisible, true)});
  if (bWrite) KeepIfFilled(pChart, pScroll);
}

void CVZBase::WriteStatLines(CXMLElement *pChart) { TransferStatLines(pChart, true); }
void CVZBase::ReadStatLines(CXMLElement *pChart) { TransferStatLines(pChart, false); }

void CVZBase::TransferStatLines(CXMLElement *pChart, bool bWrite) {
  // Declared outside the lambda because each Caption row points into its entry, which must still
  // exist when Transfer compares the text.
  CString captions[kStatLines];
  auto lineRows = [&](int i) -> std::vector<Row> {
    StatLineInfo &line = m_StatLines[i];
    // The default caption is the one of the language the report is
    // written or read in.
    LoadMessageText(captions[i], kFirstStatCaption + i);
    // Caption uses Keep because the default rule would empty it; an omitted caption leaves the
    // member's present text in place.
    return {Flag("Show", line.nShow, false), Text("Caption", line.caption, captions[i], Absent::Keep),
            Unsigned("Style", line.nStyle, 0), Unsigned("Color", line.nColor, 0),
            Real("Value", line.dValue, 0.0)};
  };
  if (!bWrite) {
    WalkChildren(pChart, "StatLineInfo", [&](CXMLElement *pLine) {
      const int nLine = ReadTypeIndex(pLine, kStatLines);
      if (nLine >= 0 && nLine < kStatLines) Transfer(pLine, false, lineRows(nLine));
      // An out-of-range Type is skipped and the walk goes on; a missing one stops it.
      return nLine >= 0;
    });
    return;
  }
  for (int i = 0; i < kStatLines; ++i) {
    CXMLElement *pLine = pChart->AddChild("StatLineInfo");
    if (Transfer(pLine, true, lineRows(i)))
      pLine->SetAttribute("Type", i);
    else
      pChart->RemoveChild(pLine);
  }
}

void CVZBase::WriteTitleInfo(CXMLElement *pChart) { TransferTitleInfo(pChart, true); }
void CVZBase::ReadTitleInfo(CXMLElement *pChart) { TransferTitleInfo(pChart, false); }

void CVZBase::TransferTitleInfo(CXMLElement *pChart, bool bWrite) {
  CXMLElement *pInfo = bWrite ? pChart->AddChild("TitleInfo") : pChart->FindChild("TitleInfo");
  if (!pInfo) return;
  Transfer(pInfo, bWrite, {Number("CatLabel", m_nCatLabel, 0), Number("TruncLength", m_nTruncLength, 20)});
  auto titleRows = [&](int i) -> std::vector<Row> {
    return {Flag("AutoFont", m_Titles[i].nAutoFont, true), Text("Title", m_Titles[i].text, "")};
  };
  if (!bWrite) {
    WalkChildren(pInfo, "AxisInfo", [&](CXMLElement *pAxis) {
      const int nTitle = ReadTypeIndex(pAxis, kTitleRecords);
      if (nTitle < 0 || nTitle >= kTitleRecords) return nTitle >= 0;
      TitleInfo &title = m_Titles[nTitle];
      Transfer(pAxis, false, titleRows(nTitle));
      CXMLElement *pFont = pAxis->FindChild("Font");
      // The flag has no attribute of its own: the presence of a Font child stands for it, and
      // without one the title's font is left untouched.
      title.nUseDefaultFont = pFont ? 0 : 1;
      if (pFont) title.font.ReadXml(pFont, nullptr);
      return true;
    });
    return;
  }
  for (int i = 0; i < kTitleRecords; ++i) {
    CXMLElement *pAxis = pInfo->AddChild("AxisInfo");
    bool bAny = Transfer(pAxis, true, titleRows(i));
    if (!m_Titles[i].nUseDefaultFont) {
      if (CXMLElement *pFont = pAxis->AddChild("Font")) m_Titles[i].font.WriteXml(pFont, nullptr);
      // Forces the entry to be kept even if its text and AutoFont are at their defaults, because
      // dropping it would lose the title's own font.
      bAny = true;
    }
    if (bAny)
      pAxis->SetAttribute("Type", i);
    else
      pInfo->RemoveChild(pAxis);
  }
  KeepIfFilled(pChart, pInfo);
}
