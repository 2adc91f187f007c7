// The text a cross-tab cell shows and the fonts and patterns the document
// hands out of cell formats.
#include "AxisMember.h"
#include "DataManager.h"
#include "EntityInterface.h"
#include "Exceptions.h"
#include "FormatList.h"
#include "FormatRef.h"
#include "MainDoc.h"
#include "MessageTables.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "NestingGroup.h"
#include "ZRDatagrid.h"
#include "ZRValue.h"

namespace {

// Lies inside the reserved range below, so a rank member on the layer axis shows the not-available
// text.
constexpr BYTE kRankNotAvailable = 23;
// Both ends of this range count: statuses 20 to 25 are shown like ZRV_NOT_AVAILABLE.
constexpr BYTE kFirstReservedStatus = 20;
constexpr BYTE kLastReservedStatus = 25;
constexpr int kNotAvailableText = 14157;
constexpr int kDivideByZeroText = 14150;
constexpr int kPercentType = 12;
constexpr int kPercentDecimals = 2;
constexpr int kGeneralType = 1;
constexpr int kPercentOfRowSubtotals = 16;
constexpr int kPercentOfColumnSubtotals = 32;

// The texts of the statuses that always show, by status.
int StatusText(BYTE status) {
  switch (status) {
    case ZRV_OVERFLOW:
      return 14151;
    case ZRV_NOT_AUTHORIZED:
      return 14152;
    case ZRV_WRONG_DOMAIN:
      return 14153;
    case ZRV_MISSING:
      return 14154;
    case ZRV_ERROR:
      return 14155;
    case ZRV_SKIPPED_MEASURE:
      return 14156;
    default:
      // Zero means the status has no text; GetCellText then leaves the cell empty.
      return 0;
  }
}

BOOL IsCubeCalculated(CReportAxes &axes, int axis, int index, int list) {
  CCategoryInterface category;
  // The category is asked only after the lookup has filled it; a failed lookup counts as not
  // calculated.
  return axes.GetMemberCubeCategory(category, axis, index, 0, list) && category.IsCalculated();
}

// A percentage of subtotals has no meaning below the outermost level of a
// nesting group.
BOOL IsBelowOutermostLevel(CReportAxes &axes, int axis, int index, int list) {
  CAxisMember *member = axes.GetMember(axis, index, list);
  CNestingGroup *group = member ? member->GetNestingGroup() : nullptr;
  // A group of one level has nothing below its outermost level.
  if (!group || group->GetLevelCount() <= 1) return 0;
  auto *tree = dynamic_cast<CTreeMember *>(member->GetAncestorAtLevel(0));
  // The outermost level has the highest index: in a group of three levels, index 2 is outermost,
  // while 0 and 1 answer true. An ancestor that is no CTreeMember answers false.
  return tree && tree->GetLevelIndex() != group->GetLevelCount() - 1;
}

// The number as text by a number format made for this one call.
void FormatWith(int type, DWORD measureId, int decimals, double x, CString &text) {
  // The atom lives on the stack, so the format list's own atoms stay unchanged.
  CNumFormatAtom atom(type, measureId, decimals);
  atom.FormatValue(x, text);
}

}  // namespace

// The result is 1 on every path, even without a format list or axes, so callers must judge by the
// text. A value supplied by the caller is formatted instead of a fetched one.
int CMainDoc::GetCellText(CString &text, int nRow, int nColumn, int nCache, int nFetchOption, CZRValue *pValue,
                          CFormat **pFormat, int nList) {
  text.Empty();
  CFormatList *pList = m_pFormatList;
  CReportAxes *pAxes = m_pDatagrid ? m_pDatagrid->GetAxes() : nullptr;
  if (!pList || !pAxes) return 1;
  const int nLayer = GetCurrentPosition(2);
  const BOOL bSupplied = pValue != nullptr;

  // 1. The value and its format.
  CZRValue value;
  if (pValue) {
    // A supplied value without a format gets the cell's format written into the caller's own
    // object; an existing format is kept.
    if (!pValue->m_pFormat) pValue->m_pFormat = pList->GetCellFormat(nRow, nColumn, nullptr, nList);
    value.CopyValue(*pValue);
  } else if (pAxes->IsRankMember(2, nLayer, nList, nullptr)) {
    // No data is fetched when the current layer is a rank member; the status alone decides the
    // text.
    value.SetStatus(kRankNotAvailable);
    value.m_pFormat = pList->GetCellFormat(nRow, nColumn, nullptr, nList);
  } else if (CZRDataManager *pData = m_pDatagrid->GetDataManager()) {
    pData->GetCellValue(nRow, nColumn, nLayer, &value, nCache, nFetchOption, nList, 1);
  } else {
    value.SetStatus(ZRV_ERROR);
  }
  // Handed out before the text is made, so the caller gets the format, possibly null, even when
  // the cell ends up blank.
  if (pFormat) *pFormat = value.m_pFormat;

  // 2. The atom that formats the number and the one whose blank-when flags
  // apply.
  const LONG nMeasure = pList->GetMeasureId();
  CNumFormatAtom *pNumber = pList->GetMeasureNumberAtom(DWORD(nMeasure));
  if (value.m_pFormat) {
    pNumber = pList->GetNumberAtom(value.m_pFormat->GetNumberFormat(DWORD(nMeasure)));
    // Only an atom with owner index 0, or one reached through the base format, gives way to a
    // measure's default. Other formats keep their own number atom.
    if (pNumber && (pNumber->GetOwnerIndex() == 0 || value.m_pFormat == pList->GetBaseFormat())) {
      // Measures on the axes name their own default number format.
      const int positions[3] = {nRow, nColumn, nLayer};
      // The loop doesn't stop at the first measure, so a later axis wins: a measure on the layer
      // overrides one on the column, which overrides one on the row.
      for (int axis = 0; axis < 3; ++axis) {
        CCategoryInterface category;
        if (pAxes->GetMemberCubeCategory(category, axis, positions[axis], 0, axis == 2 ? 0 : nList) &&
            category.IsMeasure())
          pNumber = pList->GetMeasureNumberAtom(category.GetId());
      }
    }
  }
  // The blank flags come from the chosen atom only when its owner index is 0, otherwise from the
  // current measure's atom.
  CNumFormatAtom *pBlank =
      pNumber && pNumber->GetOwnerIndex() == 0 ? pNumber : pList->GetMeasureNumberAtom(DWORD(nMeasure));
  // A supplied value is not blanked through this test; its text is shown even for zero.
  auto blanks = [&](BYTE flag) { return !bSupplied && pBlank && pBlank->HasBlankFlag(flag); };

  // 3. The text by the status.
  const BYTE status = value.GetStatus();
  if (status == 0 || status == ZRV_VALUE) {
    CZRValue number;
    number.CopyResult(value);
    // Status 0 is treated as a plain value, so the copy is marked as one before the number is
    // read.
    number.status = ZRV_VALUE;
    const double x = number.GetDouble();
    // Compares the unrounded number: 0.001 is not blanked, even where its format would print 0.00.
    // The return also skips the percent and rank steps.
    if (x == 0.0 && blanks(kBlankZero)) return 1;
    if (pNumber) pNumber->FormatValue(x, text);
    if (m_bExplorer && m_nValueMode != 0) {
      // A calculated member on either the row or the column rules out a percentage.
      BOOL bPercent = !IsCubeCalculated(*pAxes, 0, nRow, nList) && !IsCubeCalculated(*pAxes, 1, nColumn, nList);
      // Each mode checks the opposite axis: row subtotals look at the column's nesting, column
      // subtotals at the row's.
      if (bPercent && m_nValueMode == kPercentOfRowSubtotals && IsBelowOutermostLevel(*pAxes, 1, nColumn, nList))
        bPercent = 0;
      if (bPercent && m_nValueMode == kPercentOfColumnSubtotals && IsBelowOutermostLevel(*pAxes, 0, nRow, nList))
        bPercent = 0;
      if (!bPercent) {
        // Reads the flag directly rather than through blanks, so here it also applies to supplied
        // values.
        if (pBlank && pBlank->HasBlankFlag(kBlankNotAvailable))
          text.Empty();
        else
          text = CResourceString(kNotAvailableText);
        return 1;
      }
      // Replaces the text made by the measure's own format above.
      FormatWith(kPercentType, DWORD(nMeasure), kPercentDecimals, x, text);
    }
    // Runs last, so a rank on the row or column replaces earlier text with one of no decimals.
    if (pAxes->IsRankMember(0, nRow, 0, nullptr) || pAxes->IsRankMember(1, nColumn, 0, nullptr))
      FormatWith(kGeneralType, DWORD(nMeasure), 0, x, text);
  } else if (status == ZRV_NOT_AVAILABLE || (status >= kFirstReservedStatus && status <= kLastReservedStatus)) {
    if (!blanks(kBlankNotAvailable)) text = CResourceString(kNotAvailableText);
  } else if (status == ZRV_DIVIDE_BY_ZERO) {
    if (!blanks(kBlankDivideByZero)) text = CResourceString(kDivideByZeroText);
  } else if (int id = StatusText(status)) {
    text = CResourceString(id);
  }
  return 1;
}

// Copies the font into the caller's atom, so the caller never holds the list's own. Zero means no
// format or no font, with pOut untouched.
int CMainDoc::GetCellFont(int nRow, int nColumn, CFontAtom *pOut) {
  if (!pOut || !m_pFormatList) return 0;
  CFormatRef format(this, nRow, nColumn);
  CFontAtom *pFont = format.GetFormat() ? static_cast<CFontAtom *>(format.GetAtom(ATOM_FONT, 0)) : nullptr;
  if (!pFont) return 0;
  pOut->CopyFontFrom(*pFont);
  return 1;
}

int CMainDoc::GetDefaultFont(CFontAtom *pOut) {
  if (!pOut || !m_pFormatList) return 0;
  CFontAtom *pFont = m_pFormatList->GetFontAtom(kNoAtom);
  if (!pFont) return 0;
  pOut->CopyFontFrom(*pFont);
  return 1;
}

// Finds the exception on the cell, then the style name of the range the cell falls in, then that
// style's pattern. A negative range index means no range applies.
int CMainDoc::GetExceptionPattern(int nRow, int nColumn, COLORREF *pForeground, COLORREF *pBackground, int *pStyle) {
  if (!m_pFormatList) return 0;
  CFormatRef cell(this, nRow, nColumn);
  CZRException *pDefinition = cell.GetException();
  CString style;
  if (!pDefinition || pDefinition->FindRangeStyle(nRow, nColumn, style) < 0) return 0;
  CFormatRef styled(this, static_cast<const char *>(style));
  if (styled.HasAtom(ATOM_PATTERN, 0)) {
    auto *pPattern = static_cast<CPatternAtom *>(styled.GetAtom(ATOM_PATTERN, 0));
    // Written before the test below, so pStyle is set to 0 even when the answer is 0.
    if (pStyle) *pStyle = pPattern->GetStyle();
    if (pPattern->GetStyle() == 0) return 0;
    if (pForeground) *pForeground = pPattern->GetForeground();
    if (pBackground) *pBackground = pPattern->GetBackground();
    return 1;
  }
  // A style with a font but no pattern still answers 1, with style 0 and both colours left as the
  // caller had them.
  if (!styled.HasAtom(ATOM_FONT, 0)) return 0;
  if (pStyle) *pStyle = 0;
  return 1;
}
