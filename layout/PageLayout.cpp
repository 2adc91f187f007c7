/*
 * Converts page units, works out the printable area, and moves the page layout and report style to
 * and from XML. Writing leaves out values equal to their defaults and then removes elements that
 * stayed empty, so a default layout leaves no trace. Reading touches little that is absent from
 * the XML, so the object must hold its defaults beforehand to get back what was written. The
 * defaults therefore stand both in the member initialisers and in the writers, and the two must
 * agree.
 */
#include "PageLayout.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "MemoryException.h"
#include "XMLDocument.h"

// Rows are found by id, not by position, and the first six already break the id order. The array
// has a fixed size, so a new row needs kPaperSizeCount raised; a missing row would be filled with
// zeros and match id 0.
const PaperSize kPaperSizes[kPaperSizeCount] = {
    {1, "Letter", 850, 1100},
    {5, "Legal", 850, 1400},
    {9, "A4 Sheet", 827, 1169},
    {24, "C Sheet", 1700, 2200},
    {25, "D Sheet", 2200, 3400},
    {26, "E Sheet", 3400, 4400},
    {2, "Letter Small", 850, 1100},
    {3, "Tabloid", 1100, 1700},
    {4, "Ledger", 1700, 1100},
    {6, "Statement", 550, 850},
    {7, "Executive", 725, 1050},
    {8, "A3 sheet", 1169, 1654},
    {10, "A4 small sheet", 827, 1169},
    {11, "A5 sheet", 583, 827},
    {12, "B4 sheet", 984, 1394},
    {13, "B5 sheet", 717, 1012},
    {14, "Folio", 850, 1300},
    {15, "Quarto", 846, 1083},
    {16, "10- by 14-inch sheet", 1000, 1400},
    {17, "11- by 17-inch sheet", 1100, 1700},
    {18, "Note", 850, 1100},
    {19, "#9 Envelope", 388, 888},
    {20, "#10 Envelope", 413, 950},
    {21, "#11 Envelope", 450, 1038},
    {22, "#12 Envelope", 475, 1100},
    {23, "#14 Envelope", 500, 1150},
    {27, "DL Envelope", 433, 866},
    {28, "C5 Envelope", 638, 902},
    {29, "C3 Envelope", 1276, 1803},
    {30, "C4 Envelope", 901, 1276},
    {31, "C6 Envelope", 449, 638},
    {32, "C65 Envelope", 449, 901},
    {33, "B4 Envelope", 984, 1390},
    {34, "B5 Envelope", 696, 984},
    {35, "B6 Envelope", 696, 492},
    {36, "Italy Envelope", 433, 905},
    {37, "Monarch Envelope", 388, 750},
    {38, "6 3/4 Envelope", 363, 650},
    {39, "US Std Fanfold", 1488, 1100},
    {40, "German Std Fanfold", 850, 1200},
    {41, "German Legal Fanfold", 850, 1300},
};

const PaperSize *FindPaperSize(int id) {
  for (const PaperSize &p : kPaperSizes)
    if (p.id == id) return &p;
  return nullptr;
}

float ConvertPageUnits(float value, int flags) {
  // Flag 2 wins when both are set. A width of 2159 becomes about 8.5 inches, and 8.5 inches with
  // flag 1 becomes 2159.
  if (flags & 2) return value * 0.003937008f;
  if (flags & 1) return value * 254.0f;
  return 0.0f;
}

namespace {

// Compares bits rather than values, so 0.0 and -0.0 differ and a NaN equals one with the same
// bits.
bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The cast cuts toward zero, so half is added away from zero first: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(float value) {
  return static_cast<int>(value >= 0 ? value + 0.5f : value - 0.5f);
}

// Adds a child and drops it again when it ended up empty.
void DropIfEmpty(CXMLElement *pParent, CXMLElement *pChild) {
  // Call this only after the child's attributes and children are written, since it judges by what
  // is there at that moment.
  if (pChild->GetAttributeCount() == 0 && !pChild->HasChildren()) pParent->RemoveChild(pChild);
}

// Turning a null result into an exception lets the writers use the element without a test.
// Elements added before the failure are not removed here.
CXMLElement *AddChecked(CXMLElement *pParent, const char *name) {
  CXMLElement *p = pParent->AddChild(name);
  if (!p) ThrowMemoryException();
  return p;
}

void SetChecked(CXMLElement *pElement, const char *name, const char *value) {
  if (!pElement->SetAttribute(name, value)) ThrowMemoryException();
}

void SetChecked(CXMLElement *pElement, const char *name, int value) {
  if (!pElement->SetAttribute(name, value)) ThrowMemoryException();
}

}  // namespace

void CReportStyle::WriteXml(CXMLElement *pParent) const {
  CXMLElement *pStyle = AddChecked(pParent, "ReportStyle");
  // The sense is inverted: 0 is written as true, and any other value is left out and reads back as
  // 1.
  if (m_nPageLayout == 0) SetChecked(pStyle, "PageLayout", "true");
  const struct {
    const char *name;
    int32_t value;
  } flags[] = {{"AxesAllPages", m_bAxesAllPages},
               {"SummaryRowAllPages", m_bSummaryRowAllPages},
               {"SummaryColAllPages", m_bSummaryColAllPages},
               {"TitleAllPages", m_bTitleAllPages}};
  for (const auto &f : flags)
    if (f.value) SetChecked(pStyle, f.name, "true");
  // Legends are on by default, so this flag is written when off, unlike the flags above.
  if (!m_bIncludeLegends) SetChecked(pStyle, "IncludeLegends", "false");
  if (m_bColorsAsPatterns) SetChecked(pStyle, "ColorsAsPatterns", "true");
  DropIfEmpty(pParent, pStyle);
}

void CReportStyle::ReadXml(CXMLElement *pParent) {
  CXMLElement *pStyle = pParent ? pParent->FindChild("ReportStyle") : nullptr;
  if (!pStyle) return;
  // Once a ReportStyle element exists, a missing attribute resets its field. The fallback values
  // here must match what WriteXml leaves out.
  m_nPageLayout = pStyle->GetFlagAttribute("PageLayout", 0) ? 0 : 1;
  m_bAxesAllPages = pStyle->GetFlagAttribute("AxesAllPages", 0);
  m_bSummaryRowAllPages = pStyle->GetFlagAttribute("SummaryRowAllPages", 0);
  m_bSummaryColAllPages = pStyle->GetFlagAttribute("SummaryColAllPages", 0);
  m_bTitleAllPages = pStyle->GetFlagAttribute("TitleAllPages", 0);
  m_bIncludeLegends = pStyle->GetFlagAttribute("IncludeLegends", 1);
  m_bColorsAsPatterns = pStyle->GetFlagAttribute("ColorsAsPatterns", 0);
}

void CPageLayout::GetPrintableSizeFor(int orientation, int &width, int &height) const {
  // Margins keep their sides when the page is turned; only the paper's width and height swap. The
  // default page gives 8.5 - 1 by 11 - 2 inches, so 750 by 900, and in landscape 11 - 1 by 8.5 -
  // 2, so 1000 by 650. Margins larger than the paper give a negative size, which is not clamped.
  float horizontal = ConvertPageUnits(m_fLeft + m_fRight, 2);
  float vertical = ConvertPageUnits(m_fTop + m_fBottom, 2);
  int16_t across = orientation == 1 ? m_nPageWidth : m_nPageHeight;
  int16_t down = orientation == 1 ? m_nPageHeight : m_nPageWidth;
  width = RoundHalfAway((ConvertPageUnits(across, 2) - horizontal) * 100.0f);
  height = RoundHalfAway((ConvertPageUnits(down, 2) - vertical) * 100.0f);
}

void CPageLayout::ReadXml(CXMLElement *pReport) {
  // Reading starts one level higher than writing: this takes the parent of ChartLayout, while
  // WriteXml is given ChartLayout itself.
  CXMLElement *pPage = pReport ? pReport->FindChild("ChartLayout.PageLayout") : nullptr;
  if (!pPage) return;
  if (CXMLElement *pMargins = pPage->FindChild("MarginInfo")) {
    // Pointers and names are paired by index, so both arrays must keep the same order. An absent
    // "L" leaves m_fLeft as it was, not at 127.
    float *margins[4] = {&m_fLeft, &m_fRight, &m_fTop, &m_fBottom};
    const char *names[4] = {"L", "R", "T", "B"};
    for (int i = 0; i < 4; ++i)
      if (const CXMLAttribute *pAttr = pMargins->FindAttribute(names[i])) pAttr->GetValue(*margins[i]);
  }
  if (CXMLElement *pInfo = pPage->FindChild("PageInfo")) {
    int16_t *values[5] = {&m_nPageWidth, &m_nPageHeight, &m_nOrientation, &m_nPaperType, &m_nPaperSource};
    const char *names[5] = {"PageWidth", "PageHeight", "PageOrientation", "PageTypeID", "PaperSource"};
    for (int i = 0; i < 5; ++i)
      if (const CXMLAttribute *pAttr = pInfo->FindAttribute(names[i])) pAttr->GetValue(*values[i]);
  }
  m_style.ReadXml(pPage);
}

void CPageLayout::WriteXml(CXMLElement *pChartLayout) const {
  if (!pChartLayout) return;
  CXMLElement *pPage = AddChecked(pChartLayout, "PageLayout");
  CXMLElement *pMargins = AddChecked(pPage, "MarginInfo");
  const struct {
    const char *name;
    float value, byDefault;
  } margins[] = {{"L", m_fLeft, 127.0f}, {"R", m_fRight, 127.0f}, {"T", m_fTop, 254.0f}, {"B", m_fBottom, 254.0f}};
  for (const auto &m : margins)
    if (!SameFloat(m.value, m.byDefault)) {
      // A margin too large for an int is written at the int's bound.
      double truncated = std::trunc(static_cast<double>(m.value));
      // The bounds are tested before the cast because converting an out-of-range value to int is
      // undefined. Fractions are lost: 127.9 differs from the default and is written as 127.
      int value = std::isnan(truncated) ? 0
                  : truncated > 2147483647.0 ? 2147483647
                  : truncated < -2147483648.0 ? (-2147483647 - 1)
                                             : static_cast<int>(truncated);
      SetChecked(pMargins, m.name, value);
    }
  DropIfEmpty(pPage, pMargins);
  CXMLElement *pInfo = AddChecked(pPage, "PageInfo");
  const struct {
    const char *name;
    int16_t value, byDefault;
  } infos[] = {{"PageWidth", m_nPageWidth, 2159},
               {"PageHeight", m_nPageHeight, 2794},
               {"PageOrientation", m_nOrientation, 1},
               {"PageTypeID", m_nPaperType, 1},
               {"PaperSource", m_nPaperSource, 0}};
  for (const auto &f : infos)
    if (f.value != f.byDefault) SetChecked(pInfo, f.name, int(f.value));
  DropIfEmpty(pPage, pInfo);
  m_style.WriteXml(pPage);
  // The page goes last, after its own children were dropped, or it would never look empty.
  DropIfEmpty(pChartLayout, pPage);
}
