/*
 * Reads, writes and applies rules that give a cell a style according to the value range it falls
 * into. An undriven rule tests the cell's own value; a driven one tests the value where the cell's
 * line crosses the driving line. The stored key is the lasting identity of that line, while
 * m_nDrivingIndex is a position that matching looks up again, since it is valid for one state of
 * the axes. All lookups reach the grid through the document and give a neutral answer when either
 * is absent.
 */
#include "Exceptions.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "CategoryExpression.h"
#include "DGNamePool.h"
#include "DataManager.h"
#include "ExprByteCode.h"
#include "MainDoc.h"
#include "MessageText.h"
#include "PrivateHeap.h"
#include "ReportAxes.h"
#include "XMLDocument.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"
#include "ZRValue.h"

namespace {

constexpr int kDisplayList = 0;
constexpr int kActualList = 1;
constexpr int kVisibleList = 2;

// A stream made of one id list alone: the form a saved list of categories
// reads into. The stream utility's single-category test takes one id only.
bool IsPlainCategoryList(const CZRByteStream *pStream) {
  if (IsSingleCategoryStream(pStream)) return true;
  int length = pStream ? pStream->GetLength() : 0;
  if (length < 11) return false;
  const BYTE *p = pStream->GetData();
  // The count is little-endian and sits after two opcode bytes; four bytes per id and one end byte
  // follow. One id makes 11 bytes and two make 15. The count is compared with (length - 7) / 4
  // first, so 4 * count cannot overflow.
  DWORD count = DWORD(p[2]) | DWORD(p[3]) << 8 | DWORD(p[4]) << 16 | DWORD(p[5]) << 24;
  return p[0] == BC_CLASS_LIST && p[1] == BC_IDLIST && count >= 1 && count <= DWORD(length - 7) / 4 &&
         int(7 + 4 * count) == length && p[length - 1] == BC_END;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double ReadBound(const CXMLElement *pElement, const char *pszName, double absent) {
  const char *text = pElement->GetAttribute(pszName, nullptr);
  // Text that is not a number reads as 0, unlike an absent attribute, which gets the default.
  return text ? std::atof(text) : absent;
}

CReportAxes *AxesOf(CMainDoc *pDocument) {
  CZRDatagrid *grid = pDocument ? pDocument->GetDatagrid() : nullptr;
  return grid ? grid->GetAxes() : nullptr;
}

CZRDataManager *DataOf(CMainDoc *pDocument) {
  CZRDatagrid *grid = pDocument ? pDocument->GetDatagrid() : nullptr;
  return grid ? grid->GetDataManager() : nullptr;
}

CDGNamePool *NamePoolOf(CMainDoc *pDocument) {
  CZRDatagrid *grid = pDocument ? pDocument->GetDatagrid() : nullptr;
  return grid ? grid->GetNamePool() : nullptr;
}

}  // namespace

// ---- ranges ------------------------------------------------------------------------

BOOL CZRExceptRange::ReadXml(const CXMLElement *pElement) {
  const char *style = pElement ? pElement->GetAttribute("Style", nullptr) : nullptr;
  if (!style) return 0;
  m_strStyle = style;
  // An absent bound leaves that side open: High="10" alone gives -1e308 to 10. WriteXml leaves a
  // default bound out again, so the element keeps its form.
  m_dLow = ReadBound(pElement, "Low", kExceptRangeLowest);
  m_dHigh = ReadBound(pElement, "High", kExceptRangeHighest);
  return 1;
}

void CZRExceptRange::WriteXml(CXMLElement *pParent) const {
  CXMLElement *range = pParent ? pParent->AddChild("ExceptRange") : nullptr;
  if (!range) return;
  range->SetAttribute("Style", static_cast<const char *>(m_strStyle));
  if (!SameBits(m_dHigh, kExceptRangeHighest)) range->SetAttribute("High", m_dHigh);
  if (!SameBits(m_dLow, kExceptRangeLowest)) range->SetAttribute("Low", m_dLow);
}

// ---- definitions ---------------------------------------------------------------------

CZRException::CZRException(CMainDoc *pDocument) : m_pDocument(pDocument) {}

CZRException::~CZRException() {
  for (int i = 0; i < m_ranges.GetSize(); ++i) delete m_ranges[i];
  delete m_pDrivingKey;
}

BOOL CZRException::ReadXml(const CXMLElement *pElement) {
  const char *name = pElement ? pElement->GetAttribute("Name", nullptr) : nullptr;
  if (!name) return 0;
  m_strName = name;
  const char *applyTo = pElement->GetAttribute("ApplyTo", nullptr);
  m_nApplyTo = applyTo ? std::atoi(applyTo) : 3;
  const char *attribute = "RefId";
  const char *reference = pElement->GetAttribute(attribute, nullptr);
  // The assignment inside the call records which of the two names supplied the text, so an
  // unresolved reference is written back under the same one.
  if (!reference) reference = pElement->GetAttribute(attribute = "RefIds", nullptr);
  if (reference) {
    // Set before resolving, so a reference that fails still counts as driven; otherwise the rule
    // would start testing each cell's own value.
    m_bDriven = 1;
    m_nDrivingAxis = m_nApplyTo == 1 ? 1 : 0;
    ResolveDrivingReference(reference);
    if (!m_pDrivingKey) {
      m_strUnresolvedAttribute = attribute;
      m_strUnresolvedText = reference;
    }
  }
  for (CXMLElement *child = pElement->FindChild("ExceptRange"); child; child = child->FindNextSibling("ExceptRange")) {
    auto *range = new CZRExceptRange;
    if (range->ReadXml(child))
      m_ranges.Add(range);
    else
      delete range;
  }
  return 1;
}

void CZRException::ResolveDrivingReference(const char *pszText) {
  CDGNamePool *pool = NamePoolOf(m_pDocument);
  CZRCategoryExpression *expression = pool ? pool->GetExpression(pszText) : nullptr;
  // An unknown saved expression resolves to an empty stream: no line.
  CZRRawBuffer *stream = expression ? expression->GetStream() : nullptr;
  if (!stream || stream->GetLength() == 0) return;
  SetDrivingLine(stream);
  // SetDrivingLine leaves an undriven definition when the copy failed.
  m_bDriven = 1;
  // SetDrivingLine has just reset the axis to 0, so it is derived again, and this must precede the
  // refresh, which searches on that axis.
  m_nDrivingAxis = m_nApplyTo == 1 ? 1 : 0;
  RefreshDrivingLine();
}

void CZRException::WriteXml(CXMLElement *pElement) const {
  if (!pElement) return;
  pElement->SetAttribute("Name", static_cast<const char *>(m_strName));
  if (m_nApplyTo != 3) pElement->SetAttribute("ApplyTo", m_nApplyTo);
  if (m_bDriven && m_pDrivingKey) {
    CDGNamePool *pool = NamePoolOf(m_pDocument);
    CDWordArray ids;
    // A plain id list is saved as numbers: 12 alone becomes RefId "12", while 12 and 15 become
    // RefIds "12 15". Any other key goes into the name pool as an expression and is referred to as
    // T and its serial id, such as "T7".
    if (IsPlainCategoryList(m_pDrivingKey) && CollectCategoryIds(m_pDrivingKey, ids) == 0 && ids.GetSize() > 0) {
      CString text;
      for (int i = 0; i < ids.GetSize(); ++i) {
        if (pool) pool->AddCategoryId(ids[i]);
        CString one;
        one.Format(i ? " %u" : "%u", static_cast<unsigned>(ids[i]));
        text += one;
      }
      pElement->SetAttribute(ids.GetSize() == 1 ? "RefId" : "RefIds", static_cast<const char *>(text));
    } else {
      if (pool) pool->AddExpression(*m_pDrivingKey);
      CString text;
      text.Format("T%u", static_cast<unsigned>(m_pDrivingKey->GetSerialId()));
      pElement->SetAttribute("RefId", static_cast<const char *>(text));
    }
  } else if (m_bDriven && !m_strUnresolvedAttribute.IsEmpty()) {
    pElement->SetAttribute(m_strUnresolvedAttribute, static_cast<const char *>(m_strUnresolvedText));
  }
  for (int i = 0; i < m_ranges.GetSize(); ++i) m_ranges[i]->WriteXml(pElement);
}

// The old key is deleted and the state reset first, so null input and a failed allocation both end
// undriven. For the same reason pKey must not be the key this definition already holds. The axis
// falls back to 0, and a caller wanting the other one has to set it afterwards.
void CZRException::SetDrivingLine(const CZRByteStream *pKey) {
  delete m_pDrivingKey;
  m_pDrivingKey = nullptr;
  m_bDriven = 0;
  m_nDrivingIndex = 0;
  m_nDrivingAxis = 0;
  if (!pKey) return;
  // The copy outlives the datagrid's heap, so it goes on the process heap.
  CCurrentHeapScope scope(nullptr);
  CZRRawBuffer *copy = nullptr;
  try {
    copy = new CZRRawBuffer(1);
    if (auto *raw = dynamic_cast<const CZRRawBuffer *>(pKey)) {
      copy->Assign(*raw);
    } else {
      copy->AppendBytes(*pKey, 0, pKey->GetLength());
    }
  } catch (const std::bad_alloc &) {
    delete copy;
    return;
  }
  m_pDrivingKey = copy;
  m_bDriven = 1;
}

bool CZRException::RefreshDrivingLine() {
  CReportAxes *axes = AxesOf(m_pDocument);
  if (!m_pDrivingKey || !axes) {
    m_nDrivingIndex = -1;
    return false;
  }
  m_nDrivingIndex = axes->FindMemberByKey(m_nDrivingAxis, m_nDrivingIndex, m_pDrivingKey, kActualList);
  return m_nDrivingIndex != -1;
}

double CZRException::GetCellDouble(int nRow, int nColumn, int nList) {
  CZRDataManager *data = DataOf(m_pDocument);
  if (!data) return 0.0;
  CZRValue value;
  data->GetCellValue(nRow, nColumn, m_pDocument->GetCurrentPosition(2), &value, 0, 0, nList, 1);
  // A cell without a number counts as 0 here, so a range from 0 to 10 takes it in.
  // GetDrivingCellValue differs: it reports failure and nothing matches.
  return value.IsNumeric() ? value.GetDouble() : 0.0;
}

double CZRException::GetDrivenValue(int nAxis, int nIndex, int nOther, const CZRByteStream *pKey, int nList) {
  CReportAxes *axes = AxesOf(m_pDocument);
  if (!axes || !pKey) return 0.0;
  int found = axes->FindMemberByKey(nAxis, nIndex, pKey, kDisplayList);
  // When the key is not found in the display list, the index passed in is used as it stands.
  if (found == -1) found = nIndex;
  if (found != nIndex) SetDrivingIndex(found);
  return nAxis == 0 ? GetCellDouble(found, nOther, nList) : GetCellDouble(nOther, found, nList);
}

bool CZRException::GetDrivingCellValue(int nIndex, double *pOut, int bIndexIsActual) {
  CReportAxes *axes = AxesOf(m_pDocument);
  CZRDataManager *data = DataOf(m_pDocument);
  if (!axes || !data || !pOut) return false;
  // The line crossing the driving line lies on the other axis.
  int otherAxis = m_nDrivingAxis == 1 ? 0 : 1;
  if (bIndexIsActual != 1) nIndex = axes->ToActualIndex(otherAxis, nIndex);
  // Axis 1 means the driving line is a column. With driving column 3, a cell in row 7 is judged by
  // the value at row 7, column 3, whatever its own column. m_nDrivingIndex has to be current,
  // which is why MatchDriven refreshes it first.
  int row = m_nDrivingAxis == 1 ? nIndex : m_nDrivingIndex;
  int column = m_nDrivingAxis == 1 ? m_nDrivingIndex : nIndex;
  CZRValue value;
  data->GetCellValue(row, column, m_pDocument->GetCurrentPosition(2), &value, 0, 0, kActualList, 0);
  if (value.GetStatus() != ZRV_VALUE) return false;
  *pOut = value.GetDouble();
  return true;
}

int CZRException::FindRange(double value) const {
  // The order of the ranges decides overlaps: with 0 to 10 before 10 to 20, the value 10 takes the
  // first.
  for (int i = 0; i < m_ranges.GetSize(); ++i)
    if (m_ranges[i]->Contains(value)) return i;
  return -1;
}

int CZRException::FindRangeStyle(int nRow, int nColumn, CString &style) {
  double value = GetCellDouble(nRow, nColumn, kVisibleList);
  if (m_ranges.GetSize() == 0) return -1;
  if (m_bDriven) {
    CReportAxes *axes = AxesOf(m_pDocument);
    int found = -1;
    // Works from the stored index without refreshing it, unlike MatchDriven, so an earlier failed
    // search (-1) means no match here.
    if (m_pDrivingKey && m_nDrivingIndex != -1 && axes)
      found = axes->FindMemberByKey(m_nDrivingAxis, m_nDrivingIndex, m_pDrivingKey, kDisplayList);
    if (found == -1) {
      style.Empty();
      return -1;
    }
    int other = m_nDrivingAxis == 1 ? nRow : nColumn;
    value = GetDrivenValue(m_nDrivingAxis, found, other, m_pDrivingKey, kDisplayList);
  }
  int index = FindRange(value);
  if (index < 0) {
    style.Empty();
    return -1;
  }
  style = m_ranges[index]->m_strStyle;
  return index;
}

bool CZRException::MatchDriven(int nRow, int nColumn, int bIndexIsActual, CString &style) {
  if (!RefreshDrivingLine()) return false;
  double value = 0.0;
  if (!GetDrivingCellValue(m_nDrivingAxis == 1 ? nRow : nColumn, &value, bIndexIsActual)) return false;
  int index = FindRange(value);
  if (index < 0) return false;
  style = m_ranges[index]->m_strStyle;
  return true;
}

bool CZRException::MatchValue(double value, CString &style, int nRow, int nColumn, int bIndexIsActual) {
  // A driven rule ignores the value passed in; an undriven one ignores the row, the column and the
  // index flag.
  if (m_bDriven) return MatchDriven(nRow, nColumn, bIndexIsActual, style);
  int index = FindRange(value);
  if (index < 0) return false;
  style = m_ranges[index]->m_strStyle;
  return true;
}

bool CZRException::MatchCell(int nRow, int nColumn, CString &style) {
  return m_bDriven && MatchDriven(nRow, nColumn, 0, style);
}

bool CZRException::IsDrivenFromOtherAxis(int nAxis) const {
  if (!m_bDriven || (nAxis != 0 && nAxis != 1)) return false;
  return (m_nDrivingAxis == 0 || m_nDrivingAxis == 1) && m_nDrivingAxis != nAxis;
}

bool CZRException::GetHiddenRanges(CArray<double> &out) const {
  CResourceString hidden(static_cast<int>(kHiddenStyleMessage));
  // The limit counts leading ranges of every style, so a hiding range at index 5 is not seen. Each
  // hit adds two entries, low then high, which readers must take in pairs.
  for (int i = 0; i < m_ranges.GetSize() && i < kHiddenRangeLimit; ++i) {
    if (std::strcmp(m_ranges[i]->m_strStyle, hidden) != 0) continue;
    out.Add(m_ranges[i]->m_dLow);
    out.Add(m_ranges[i]->m_dHigh);
  }
  return out.GetSize() > 0;
}

int CZRException::GetHideMode() const {
  CArray<double> intervals;
  if (!GetHiddenRanges(intervals)) return 0;
  return m_bDriven ? 2 : 3;
}
