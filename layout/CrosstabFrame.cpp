/*
 * Builds a cross-tab frame from linked sections: row labels, column labels and data, plus second
 * copies of them that hold a floating summary row and column at the edges. The sections point at
 * each other, so they are linked after creation and again whenever the row labels are replaced.
 * For drawing, the floating parts are chosen first, then labels are laid out before the data that
 * uses them. The settings are stored in a Crosstab element that leaves out most values the reader
 * would assume anyway.
 */
#include "CrosstabFrame.h"

#include <initializer_list>
#include <new>
#include <utility>

#include "AxisMap.h"
#include "DataSection.h"
#include "FinancialLayout.h"
#include "MainDoc.h"
#include "MainView.h"
#include "StandardLayout.h"
#include "XAxis.h"
#include "XMLDocument.h"

namespace {

// These casts are not checked at run time. They hold only for the slots that CreateSections fills
// with the matching kind, so a data section must not be passed to AsLabels.
CXLabelSection *AsLabels(CXSection *pSection) { return static_cast<CXLabelSection *>(pSection); }
CXDataSection *AsData(CXSection *pSection) { return static_cast<CXDataSection *>(pSection); }

// The font atom writes itself into a "Font" child when its id is set.
void WriteFont(CXMLElement *pElement, const char *pszName, CFontAtom &font) {
  if (font.GetOwnerIndex() == 0) return;
  // The attribute tells the reader which font a Font child belongs to, as the children themselves
  // carry no such mark.
  pElement->SetAttribute(pszName, "true");
  if (CXMLElement *pFont = pElement->AddChild("Font")) font.WriteXml(pFont, nullptr);
}

}  // namespace

// The element's flags between the summary labels and the sets pattern
// index, in order, with the value the reader assumes when one is absent.
const CXFrame::Flag CXFrame::kFlags[] = {
    {"DrawBorder", &CXFrame::m_bBorder, 1},
    {"ShowSummaryRow", &CXFrame::m_bShowSummaryRow, 1},
    {"ShowSummaryCol", &CXFrame::m_bShowSummaryColumn, 1},
    {"LabelGridSettings", &CXFrame::m_bLabelGrid, 1},
    {"DataGridSettings", &CXFrame::m_bDataGrid, 1},
    {"RowDetailGridSettings", &CXFrame::m_bRowDetailGrid, 1},
    {"ColDetailGridSettings", &CXFrame::m_bColumnDetailGrid, 1},
    {"AutoIndent", &CXFrame::m_bAutoIndent, 1},
    {"UserSummaryRow", &CXFrame::m_bUserSummaryRow, 0},
    {"UserSummaryCol", &CXFrame::m_bUserSummaryColumn, 0},
    {"ShowSets", &CXFrame::m_bShowSets, 0},
    {"ShowSummaryBreakdown", &CXFrame::m_bShowSummaryBreakdown, 1},
};

CXFrame::CXFrame() : CSectionFrame(kKind) {}

CXFrame::~CXFrame() = default;

// Creates the sections in the order their constructors need: a data section takes its row and
// column labels, so those exist first. The first allocation that fails ends the method with 0,
// before anything is linked; the sections made up to then stay in their members.
BOOL CXFrame::CreateSections() {
  m_rowFont.CreateFont();
  m_columnFont.CreateFont();
  BindDocument();
  SetSummaryShown(0, m_bShowSummaryRow);
  SetSummaryShown(1, m_bShowSummaryColumn);
  if (!(m_pRowLabels = new (std::nothrow) CXStandardLayout(0, this))) return 0;
  if (!(m_pColLabels = new (std::nothrow) CXStandardLayout(1, this))) return 0;
  if (!(m_pData = new (std::nothrow) CXDataSection(this, AsLabels(m_pRowLabels), AsLabels(m_pColLabels)))) return 0;
  if (!(m_pRowLabels2 = new (std::nothrow) CXStandardLayout(0, this))) return 0;
  if (!(m_pData21 = new (std::nothrow) CXDataSection(this, AsLabels(m_pRowLabels2), AsLabels(m_pColLabels)))) return 0;
  if (!(m_pColLabels2 = new (std::nothrow) CXStandardLayout(1, this))) return 0;
  if (!(m_pData12 = new (std::nothrow) CXDataSection(this, AsLabels(m_pRowLabels), AsLabels(m_pColLabels2)))) return 0;
  if (!(m_pData22 = new (std::nothrow) CXDataSection(this, AsLabels(m_pRowLabels2), AsLabels(m_pColLabels2))))
    return 0;
  // Marks the five sections that make up the floating summary, the same ones
  // ComputeFloatingSummaries hides at its start.
  for (CXSection *pSection : {m_pRowLabels2, m_pData21, m_pColLabels2, m_pData12, m_pData22})
    pSection->m_bSummaryPart = 1;
  LinkSections();
  return 1;
}

void CXFrame::BindSectionMaps() {
  // Slots without a section are passed over, so this also works on a partly built frame.
  for (int i = 0; i < kSections; ++i)
    if (CXSection *pSection = *SectionSlot(i)) pSection->SetAxisMaps(m_pAxisMaps);
}

void CXFrame::LinkSections() {
  using Link = std::pair<CXSection *CXSection::*, CXSection *>;
  auto link = [](CXSection *pSection, std::initializer_list<Link> links) {
    // A missing section has no links to set, but a missing neighbour is still stored as null in
    // the others.
    if (!pSection) return;
    for (const Link &l : links) pSection->*l.first = l.second;
  };
  // The short names follow the page: R is left, C on top, D in the middle, R2 below and C2 at the
  // right. The remaining three data sections fill the bottom, the right side and the corner
  // between them.
  CXSection *R = m_pRowLabels, *C = m_pColLabels, *D = m_pData, *R2 = m_pRowLabels2, *C2 = m_pColLabels2;
  link(R, {{&CXSection::m_pAbove, C}, {&CXSection::m_pBelow, R2}, {&CXSection::m_pFloatPartner, C}});
  link(C, {{&CXSection::m_pLeft, R}, {&CXSection::m_pRight, C2}, {&CXSection::m_pFloatPartner, R}});
  link(D, {{&CXSection::m_pLeft, R}, {&CXSection::m_pAbove, C}, {&CXSection::m_pBelow, R2}, {&CXSection::m_pRight, C2}});
  link(R2, {{&CXSection::m_pHorzMaster, R}, {&CXSection::m_pAbove, D}, {&CXSection::m_pFloatPartner, C}});
  // A summary data section has no neighbours here, only masters. This one takes R2 as its vertical
  // master and D as its horizontal one.
  link(m_pData21, {{&CXSection::m_pVertMaster, R2}, {&CXSection::m_pHorzMaster, D}});
  link(C2, {{&CXSection::m_pVertMaster, C}, {&CXSection::m_pLeft, D}, {&CXSection::m_pFloatPartner, R}});
  link(m_pData12, {{&CXSection::m_pHorzMaster, C2}, {&CXSection::m_pVertMaster, D}});
  link(m_pData22, {{&CXSection::m_pHorzMaster, C2}, {&CXSection::m_pVertMaster, R2}});
  // A replaced row-label layout is also the data sections' row labels.
  for (CXSection *pData : {D, m_pData12})
    if (pData) AsData(pData)->m_pRowLabels = AsLabels(R);
}

BOOL CXFrame::ReplaceRowLayout(BOOL bFinancial) {
  const bool bIsFinancial = dynamic_cast<CXFinancialLayout *>(m_pRowLabels) != nullptr;
  // A layout that already has the wanted kind is kept, along with its state, and counts as
  // success.
  if (m_pRowLabels && bIsFinancial == bool(bFinancial)) return 1;
  CXLabelSection *pNew = nullptr;
  if (bFinancial) {
    pNew = new (std::nothrow) CXFinancialLayout(0, this);
  } else {
    pNew = new (std::nothrow) CXStandardLayout(0, this);
  }
  // The new section is made before the old one is deleted, so on failure the frame keeps its
  // working row labels.
  if (!pNew) return 0;
  if (m_pAxisMaps) pNew->SetAxisMaps(m_pAxisMaps);
  // From here until LinkSections runs, the neighbours and data sections still hold the address of
  // the deleted section, so nothing may use them in between.
  delete m_pRowLabels;
  m_pRowLabels = pNew;
  LinkSections();
  return 1;
}

int CXFrame::GetLayoutCode() const {
  // The skip setting exists only in the financial layout, so it is asked for only after the
  // standard one is ruled out.
  if (IsStandardLayout()) return LAYOUT_STANDARD;
  return GetFinancialMode() ? LAYOUT_FINANCIAL_SKIP : LAYOUT_FINANCIAL_KEEP;
}

void CXFrame::SetLayoutCode(int nCode) {
  // Any code other than the two financial ones selects the standard layout.
  const BOOL bFinancial = nCode == LAYOUT_FINANCIAL_SKIP || nCode == LAYOUT_FINANCIAL_KEEP;
  if (!ReplaceRowLayout(bFinancial) || !bFinancial) return;
  // The cast holds because ReplaceRowLayout has just succeeded in providing a financial layout.
  // The setting is also applied when the layout was financial before, so switching between skip
  // and keep needs no new section.
  static_cast<CXFinancialLayout *>(m_pRowLabels)->SetSkipSummaries(nCode == LAYOUT_FINANCIAL_SKIP);
}

// Decides which summary parts float. It starts with all five hidden, and outside explorer mode
// they stay that way.
void CXFrame::ComputeFloatingSummaries(DWORD nFlags) {
  for (CXSection *pSection : {m_pRowLabels2, m_pData21, m_pColLabels2, m_pData12, m_pData22})
    if (pSection) pSection->m_bVisible = 0;
  m_bFloatingSummaryRow = m_bFloatingSummaryColumn = 0;
  if (!IsExplorerMode()) return;
  CAxisMap *pRows = GetMap(0);
  // The summary test covers the first entry's depth and the standard layout.
  if (pRows && pRows->GetVisibleCount() > 0 && CanFloatSummaryRow()) {
    if ((nFlags & DRAW_SUMMARY_ROW) && m_pRowLabels2 && m_pData21) {
      // The floating row is as high as the last entry of its labels, and the column below gets its
      // width in the same way.
      m_pRowLabels2->m_nFixedHeight = LastEntryExtent(m_pRowLabels2);
      m_pRowLabels2->m_bVisible = m_pData21->m_bVisible = 1;
    }
    // Set even when the draw flags leave the row out: the member says that the summary floats, the
    // sections' visibility says whether it is drawn now.
    m_bFloatingSummaryRow = 1;
  }
  if (CanFloatSummaryColumn()) {
    if ((nFlags & DRAW_SUMMARY_COLUMN) && m_pColLabels2 && m_pData12) {
      m_pColLabels2->m_nFixedWidth = LastEntryExtent(m_pColLabels2);
      m_pColLabels2->m_bVisible = m_pData12->m_bVisible = 1;
    }
    m_bFloatingSummaryColumn = 1;
  }
  // The corner is shown only when both the row and the column are, since it lies where they cross.
  if (m_pRowLabels2 && m_pColLabels2 && m_pData22 && m_pRowLabels2->m_bVisible && m_pColLabels2->m_bVisible)
    m_pData22->m_bVisible = 1;
}

void CXFrame::PlaceFloatingSummaries(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol, DWORD nFlags) {
  ComputeFloatingSummaries(nFlags);
  if (!m_pRowLabels || !m_pColLabels || !m_pData || !m_pRowLabels2 || !m_pColLabels2) return;
  m_pData->m_bVisible = 1;
  CXSection *saved[] = {m_pRowLabels, m_pColLabels, m_pRowLabels2, m_pColLabels2};
  BOOL visible[4];
  // Visibility is changed below to suit this one drawing. The values are saved after the floating
  // parts were chosen and put back at the end, so the draw flags leave no trace in these four
  // sections.
  for (int i = 0; i < 4; ++i) visible[i] = saved[i]->m_bVisible;
  BOOL bRowPending = 0, bColumnPending = 0;
  if (!(nFlags & DRAW_ROW_LABELS)) {
    // Remembers that the summary labels were due to be shown before they are hidden together with
    // the row labels.
    bRowPending = m_pRowLabels2->m_bVisible;
    m_pRowLabels->m_bVisible = m_pRowLabels2->m_bVisible = 0;
  }
  if (!(nFlags & DRAW_COLUMN_LABELS)) {
    bColumnPending = m_pColLabels2->m_bVisible;
    m_pColLabels->m_bVisible = m_pColLabels2->m_bVisible = 0;
  }
  if (!(nFlags & DRAW_SUMMARY_ROW)) m_pRowLabels2->m_bVisible = 0;
  if (!(nFlags & DRAW_SUMMARY_COLUMN)) m_pColLabels2->m_bVisible = 0;

  // The data section was built on these two label sections, so both are laid out before it is
  // drawn.
  AsLabels(m_pColLabels)->Layout(pDC, rect, nFirstRow, nFirstCol);
  AsLabels(m_pRowLabels)->Layout(pDC, rect, nFirstRow, nFirstCol);
  AsData(m_pData)->Draw(pDC, rect);
  if (IsExplorerMode()) {
    const BOOL bRow = CanFloatSummaryRow(), bColumn = CanFloatSummaryColumn();
    if (bRow || bRowPending) {
      // Without DRAW_ROW_LABELS but with a visible floating row, the labels were hidden for the
      // main layout. They are shown again here for their own layout, so that the summary data
      // drawn next has its row.
      if (bRowPending) m_pRowLabels2->m_bVisible = 1;
      AsLabels(m_pRowLabels2)->Layout(pDC, rect, nFirstRow, nFirstCol);
      if (m_pData21) AsData(m_pData21)->Draw(pDC, rect);
    }
    if (bColumn || bColumnPending) {
      if (bColumnPending) m_pColLabels2->m_bVisible = 1;
      AsLabels(m_pColLabels2)->Layout(pDC, rect, nFirstRow, nFirstCol);
      if (m_pData12) AsData(m_pData12)->Draw(pDC, rect);
    }
    // The corner is drawn last, after both of its label sections have been laid out.
    if (bRow && bColumn && m_pData22) AsData(m_pData22)->Draw(pDC, rect);
  }
  for (int i = 0; i < 4; ++i) saved[i]->m_bVisible = visible[i];
}

void CXFrame::MeasureLayouts(CDC *pDC, BOOL bLastOnly) {
  // The font is measured before the cells and headers are fitted. Cells are fitted only in
  // explorer mode, headers in any mode.
  MeasureFont(pDC);
  if (IsExplorerMode() && m_pData) AsData(m_pData)->AutoFitCells(pDC, bLastOnly);
  if (m_pRowLabels) AsLabels(m_pRowLabels)->AutoFitHeader(pDC);
  if (m_pColLabels) AsLabels(m_pColLabels)->AutoFitHeader(pDC);
}

void CXFrame::InstallExtentMaps() {
  for (int axis = 0; axis < 2; ++axis) {
    CMainView::CExtentMap *pSizes = m_pView ? m_pView->GetCrosstabExtentMap(axis) : nullptr;
    // An empty map is not installed, so the axes keep the sizes they have.
    if (!pSizes || pSizes->GetCount() == 0) continue;
    // The summary labels get the same map as the main labels of their axis, so that a size set for
    // an entry applies in both.
    for (CXSection *pSection : {axis == 0 ? m_pRowLabels : m_pColLabels, axis == 0 ? m_pRowLabels2 : m_pColLabels2})
      if (pSection && AsLabels(pSection)->GetAxis()) AsLabels(pSection)->GetAxis()->SetExtentMap(pSizes);
  }
}

void CXFrame::WriteXml(CXMLElement *pChartLayout) {
  CXMLElement *pElement = pChartLayout ? pChartLayout->AddChild("Crosstab") : nullptr;
  if (!pElement) return;
  if (IsExplorerMode() && m_bCompound) pElement->SetAttribute("FrameCompoundChart", "true");
  const int firstRow = m_pRowLabels ? AsLabels(m_pRowLabels)->GetFirst() : 0;
  const int firstColumn = m_pColLabels ? AsLabels(m_pColLabels)->GetFirst() : 0;
  // First positions of 0 are left out, which is also what ReadXml assumes when they are absent.
  if (firstRow) pElement->SetAttribute("FirstRow", firstRow);
  if (firstColumn) pElement->SetAttribute("FirstCol", firstColumn);
  if (m_nFloatingRowBoundary != -1) pElement->SetAttribute("FloatingRowBoundary", int(m_nFloatingRowBoundary));
  if (m_nIndentSetting) pElement->SetAttribute("IndentSetting", int(m_nIndentSetting));
  if (const int layout = GetLayoutCode()) pElement->SetAttribute("Layout", layout);
  if (!m_strSummaryRow.IsEmpty()) pElement->SetAttribute("SummaryRow", static_cast<const char *>(m_strSummaryRow));
  if (!m_strSummaryColumn.IsEmpty()) pElement->SetAttribute("SummaryCol", static_cast<const char *>(m_strSummaryColumn));
  // A flag is written only where it differs from what the reader assumes.
  for (const Flag &flag : kFlags)
    if (this->*flag.field != flag.bDefault) pElement->SetAttribute(flag.pszName, flag.bDefault ? "false" : "true");
  if (m_nSetsPatternIndex != 7) pElement->SetAttribute("SetsPatternIndex", int(m_nSetsPatternIndex));
  // The order matters: ReadXml gives the first Font child to the row font and the next to the
  // column font.
  WriteFont(pElement, "RowFont", m_rowFont);
  WriteFont(pElement, "ColFont", m_columnFont);
  CFrame::WriteXml(pElement);
}

int CXFrame::ReadXml(CXMLElement *pElement, int nType) {
  if (!pElement) return 0;
  // "Layout" replaces the row labels: it is applied before the first row
  // is given to them, or a financial layout would start at the top.
  SetLayoutCode(ReadIntAttribute(pElement, "Layout", 0));
  if (CXLabelSection *pRows = AsLabels(m_pRowLabels)) pRows->SetFirst(ReadIntAttribute(pElement, "FirstRow", 0));
  if (CXLabelSection *pColumns = AsLabels(m_pColLabels))
    pColumns->SetFirst(ReadIntAttribute(pElement, "FirstCol", 0));
  m_nFloatingRowBoundary = ReadIntAttribute(pElement, "FloatingRowBoundary", -1);
  m_nIndentSetting = ReadIntAttribute(pElement, "IndentSetting", 2);
  m_strSummaryRow = pElement->GetAttribute("SummaryRow", "");
  m_strSummaryColumn = pElement->GetAttribute("SummaryCol", "");
  for (const Flag &flag : kFlags)
    this->*flag.field = pElement->GetFlagAttribute(flag.pszName, flag.bDefault);
  m_nSetsPatternIndex = ReadIntAttribute(pElement, "SetsPatternIndex", 7);
  // Each font set to true takes the next "Font" child; without one the
  // font stays as it was.
  CXMLElement *pFont = pElement->FindChild("Font");
  if (pElement->GetFlagAttribute("RowFont", 0) && pFont) {
    m_rowFont.ReadXml(pFont, nullptr);
    // Moves on only after the row font has used a child. If "ColFont" alone is true, the first
    // Font child goes to the column font.
    pFont = pFont->FindNextSibling("Font");
  }
  if (pElement->GetFlagAttribute("ColFont", 0) && pFont) m_columnFont.ReadXml(pFont, nullptr);
  // The base's "FrameVisible" is read after "DrawBorder" and wins, but
  // only when the element has it.
  const BOOL bBorder = m_bBorder;
  const int answer = CFrame::ReadXml(pElement, nType);
  if (!pElement->FindAttribute("FrameVisible")) m_bBorder = bBorder;
  return answer;
}
