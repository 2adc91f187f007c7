// What the report charts read of the document: cells from the value caches,
// the dimension line's labels and keys, member labels and fonts, and values
// formatted as their cells or the axes format them.
#include "AxisMap.h"
#include "DataManager.h"
#include "EntityInterface.h"
#include "FormatAtoms.h"
#include "FormatList.h"
#include "FormatRef.h"
#include "MainDoc.h"
#include "NumFormatAtom.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"
#include "ZRValue.h"

namespace {

// Reads cells, labels, keys and fonts from the datagrid and turns values into text with the number
// format that applies. Labels and members are looked up in the displayed axis lists, while the
// third position, the layer, comes from GetCurrentPosition(2). Format lookups go through a
// short-lived CFormatRef built for a cell, a member or the whole document, and a missing atom
// passes the search on to the next source. FormatCellValue joins these steps and lets percent and
// rank formats override what was found.
constexpr int kPercentType = 12;
constexpr int kPercentDecimals = 2;
constexpr int kGeneralType = 1;
// A number-format entry that names no atom of its own.
constexpr DWORD kNoneNumberFormat = DWORD(-2);

CReportAxes *AxesOf(CZRDatagrid *pGrid) { return pGrid ? pGrid->GetAxes() : nullptr; }

// The format reference's number atom for the document's measure; null for
// the entry that names none.
CNumFormatAtom *MeasureAtomOf(CFormatRef &ref, LONG nMeasure) {
  // The entry is checked before the atom is fetched, so that a format naming no atom gives null
  // and FormatCellValue can try its next source.
  CFormatAtomCollection *pFormat = ref.GetFormat();
  if (!pFormat || pFormat->GetNumberFormat(DWORD(nMeasure)) == kNoneNumberFormat) return nullptr;
  return static_cast<CNumFormatAtom *>(ref.GetAtom(ATOM_NUMBER, DWORD(nMeasure)));
}

}  // namespace

// Returns 1 even when there are no axes or no label, so an empty text is the only sign that
// nothing was found. The label kind counts only for the unqualified form.
int CMainDoc::GetMemberLabel(int nAxis, int nMember, CString &out, int nKind, int bQualified) {
  out.Empty();
  CReportAxes *pAxes = AxesOf(m_pDatagrid);
  if (!pAxes) return 1;
  if (bQualified) {
    pAxes->GetMemberQualifiedLabel(out, nAxis, nMember, AXIS_LIST_DISPLAYED);
    return 1;
  }
  // The entry's own member is its innermost one.
  const int nLevel = ToAxesLevel(pAxes, nAxis, nMember, 0, AXIS_LIST_DISPLAYED);
  if (const char *pszLabel = pAxes->GetMemberLabel(nAxis, nMember, nLevel, AXIS_LIST_DISPLAYED, nKind))
    out = pszLabel;
  return 1;
}

int CMainDoc::GetChartCellValue(int nRow, int nColumn, int nCache, int nSource, double *pValue) {
  CZRDataManager *pData = m_pDatagrid ? m_pDatagrid->GetDataManager() : nullptr;
  CZRValue value;
  if (pData)
    pData->GetCellValue(nRow, nColumn, GetCurrentPosition(2), &value, nCache, nSource, AXIS_LIST_DISPLAYED, 0);
  else
    value.SetStatus(ZRV_ERROR);
  // The number is written whatever the status, so callers have to go by the return value: only
  // ZRV_VALUE gives 1.
  if (pValue) *pValue = value.GetDouble();
  return value.GetStatus() == ZRV_VALUE ? 1 : 0;
}

void CMainDoc::GetLineLabel(int nWhich, CString &out) {
  out.Empty();
  CZRDimensionList *pLine = m_pDatagrid ? m_pDatagrid->GetDimensionLine() : nullptr;
  if (!pLine) return;
  if (nWhich == 0) {
    pLine->GetMeasureLabel(out);
  } else if (nWhich == 1) {
    // Entry 1 is the line's object right after the measure. If there is none, or for another
    // nWhich, the text stays empty.
    if (CZRDimensionObject *pNext = pLine->GetObject(pLine->GetMeasurePosition() + 1)) out = pNext->GetLabel();
  }
}

// Finds the measure key of the entry nOffset places from the measure. The results differ: -1 means
// there is no such entry, while 0 also stands for a missing line or session.
LONG CMainDoc::GetLineEntryKey(int nOffset) {
  CZRDimensionList *pLine = m_pDatagrid ? m_pDatagrid->GetDimensionLine() : nullptr;
  if (!pLine) return 0;
  CZRDimensionObject *pEntry = pLine->GetObject(pLine->GetMeasurePosition() + nOffset);
  if (!pEntry) return -1;
  DWORD measure = 0;
  CZRServerAPI *pSession = m_pDatagrid->GetSession();
  if (pSession) pSession->FindMeasureCategory(pEntry->GetContextId(), measure);
  return LONG(measure);
}

int CMainDoc::FormatWithAtom(double value, CNumFormatAtom *pAtom, CString &out) {
  if (!pAtom) return 0;
  pAtom->FormatValue(value, out);
  return 1;
}

CNumFormatAtom *CMainDoc::GetAxisNumberFormat(int nOffset, int bForRow) {
  const LONG nKey = GetLineEntryKey(nOffset);
  // Only -1 stops the lookup; a key of 0 goes on to the formats.
  if (nKey == -1 || !m_pFormatList) return nullptr;
  CFormatRef ref(this, kNoFormat);
  // A number format set for the grid takes precedence over the measure's own.
  if (CNumFormatAtom *pGrid = ref.GetGridNumberFormat(bForRow)) return pGrid;
  return static_cast<CNumFormatAtom *>(ref.GetAtom(ATOM_NUMBER, DWORD(nKey)));
}

// Copies the member's font into the caller's atom. When no font is found the atom keeps what it
// held, so the caller should fill in a default first.
int CMainDoc::GetMemberFont(int nAxis, int nMember, CFontAtom &out) {
  if (!m_pFormatList) return 1;
  CFormatRef ref(this, nAxis, nMember, 0);
  if (auto *pFont = static_cast<CFontAtom *>(ref.GetAtom(ATOM_FONT, 0))) out = *pFont;
  return 1;
}

// Picks a format in falling order: the caller's atom, the cell's grid format, the cell's measure
// format, then the document's measure format. A row or column of -1 means no single cell, and only
// document formats are tried. It returns 1 even if no atom turns up.
int CMainDoc::FormatCellValue(int nRow, int nColumn, double value, CNumFormatAtom *pAtom, CString &out,
                              int bForRow) {
  out.Empty();
  CReportAxes *pAxes = AxesOf(m_pDatagrid);
  const LONG nMeasure = m_pFormatList ? m_pFormatList->GetMeasureId() : -1;
  const int nLayer = GetCurrentPosition(2);
  if (!pAtom && m_pFormatList) {
    CFormatRef document(this, kNoFormat);
    if (nRow != -1 && nColumn != -1) {
      CFormatRef cell(this, nRow, nColumn);
      pAtom = cell.GetGridNumberFormat(bForRow);
      if (!pAtom) pAtom = MeasureAtomOf(cell, nMeasure);
      if (!pAtom) pAtom = MeasureAtomOf(document, nMeasure);
    } else {
      pAtom = document.GetGridNumberFormat(bForRow);
      if (!pAtom) pAtom = MeasureAtomOf(document, nMeasure);
    }
    // A general format leaves the number to the measures on the axes.
    if (pAtom && pAtom->GetType() == 0 && pAxes) {
      const int positions[3] = {nRow, nColumn, nLayer};
      // The loop does not stop at the first hit, so a later axis wins: with measures on both rows
      // and columns, the column's atom is used, and one on the layer would replace it.
      for (int axis = 0; axis < 3; ++axis) {
        CCategoryInterface category;
        // The order of these tests matters: a position of -1 must not reach the axes, and the
        // category is filled in by the second test before the third reads it.
        if (positions[axis] >= 0 &&
            pAxes->GetMemberCubeCategory(category, axis, positions[axis], 0, AXIS_LIST_DISPLAYED) &&
            category.IsMeasure())
          if (CNumFormatAtom *pMeasure = m_pFormatList->GetMeasureNumberAtom(category.GetId())) pAtom = pMeasure;
      }
    }
  }
  FormatWithAtom(value, pAtom, out);
  // Runs after the normal formatting, so in this mode the percent text takes over even from an
  // atom the caller passed.
  if (IsExplorerMode() && GetValueMode() != 0) CNumFormatAtom(kPercentType, DWORD(nMeasure), kPercentDecimals).FormatValue(value, out);
  // Rank members come last and so have the final word over the percent form. They are formatted
  // with no decimals, whether the rank lies on the row or the column.
  if (pAxes && ((nRow >= 0 && pAxes->IsRankMember(0, nRow, AXIS_LIST_DISPLAYED, nullptr)) ||
                (nColumn >= 0 && pAxes->IsRankMember(1, nColumn, AXIS_LIST_DISPLAYED, nullptr))))
    CNumFormatAtom(kGeneralType, DWORD(nMeasure), 0).FormatValue(value, out);
  return 1;
}
