/*
 * Stores value filters, saves and loads them as XML, checks them against the cube, and writes them
 * as request codes. The controller owns the filters it reads and keeps those whose dimension
 * resolves; a filter element owns its own filter and turns it into bytes. Selected categories and
 * context roots are parallel lists, one position per remaining dimension, and reading brings them
 * into step. Defaults are left out when saving, so loading relies on the fields' initial values.
 */
#include "ValueFilter.h"

#include <cstring>
#include <memory>

#include "DGNamePool.h"
#include "ElementNumbers.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "Query.h"
#include "QueryMap.h"
#include "XMLDocument.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRValue.h"

CValueFilter::CValueFilter(CMainDoc *pDocument) : m_pDocument(pDocument) {
  // Held by a unique_ptr until the second allocation has succeeded, so a failure there does not
  // leak the first collection.
  auto selected = std::make_unique<CCategoryCollectionProxy>();
  m_pContextRoots = new CCategoryCollectionProxy;
  m_pSelected = selected.release();
  // The counter starts at -1 and is raised before use, so the first id is 0. A saved UniqueId
  // replaces the number in ReadXml, but the number drawn here is used up all the same.
  if (CQueryMap *pMap = pDocument ? pDocument->GetQueryMap() : nullptr) m_nUniqueId = pMap->GetController()->NextId();
}

CValueFilter::~CValueFilter() {
  delete m_pSelected;
  delete m_pContextRoots;
}

// Appends at the stream's cursor and adds no end marker; WriteFilterCode calls this between the
// measure and ZRBC_VALUE_TUPLE_END. An empty selection writes nothing.
void CValueFilter::WriteSelectedCategories(CZRByteStream &stream) {
  CEntityCollectionBase *pCollection = m_pSelected ? m_pSelected->GetBaseCollection() : nullptr;
  for (int i = 0; pCollection && i < pCollection->GetCount(); ++i) {
    stream.PutByte(stream.Cursor(), ZRBC_VALUE_TUPLE);
    stream.PutULong(stream.Cursor(), pCollection->GetIdAt(i));
  }
}

namespace {

CZRDatagrid *GridOf(CMainDoc *pDocument) { return pDocument ? pDocument->GetDatagrid() : nullptr; }

BOOL IsDefaultValue(double value) {
  uint64_t bits, none;
  // Compares bit patterns, so only the exact default counts as unset; a value next to it is still
  // saved.
  std::memcpy(&bits, &value, sizeof bits);
  double d = CValueFilter::kNoValue;
  std::memcpy(&none, &d, sizeof none);
  return bits == none;
}

}  // namespace

void CValueFilter::WriteXml(CXMLElement *pQueryList) {
  CXMLElement *pElement = pQueryList ? pQueryList->AddChild("ValueFilter") : nullptr;
  if (!pElement) return;
  CZRDatagrid *pGrid = GridOf(m_pDocument);
  CDGNamePool *pPool = pGrid ? pGrid->GetNamePool() : nullptr;
  pElement->SetAttribute("Name", static_cast<const char *>(m_strName));
  if (m_dimension.IsValid()) WriteCategoryAttribute(pElement, "Dimension", m_dimension, pPool);
  if (m_measure.IsValid()) WriteCategoryAttribute(pElement, "Measure", m_measure, pPool);
  if (m_nType != -1) pElement->SetAttribute("Type", int(m_nType));
  if (m_nOperator != -1) pElement->SetAttribute("Operator", int(m_nOperator));
  // This 10 repeats the initial value of m_dwCount. An omitted attribute comes back only through
  // that initial value, so both must change together.
  if (m_dwCount != 10) pElement->SetAttribute("Count", unsigned(m_dwCount));
  if (!IsDefaultValue(m_dValue)) pElement->SetAttribute("Value", m_dValue);
  if (!IsDefaultValue(m_dBetweenValue)) pElement->SetAttribute("BetweenValue", m_dBetweenValue);
  if (m_nUniqueId != -1) pElement->SetAttribute("UniqueId", unsigned(m_nUniqueId));
  for (int i = 0; m_pSelected && i < m_pSelected->GetCount(); ++i) {
    CCategoryProxy selected;
    // An entry that cannot be fetched is left out, which shortens the saved list; on reading, a
    // count differing from that of the roots discards the whole selection.
    if (!m_pSelected->GetAtInterface(i, selected)) continue;
    if (CXMLElement *pCat = pElement->AddChild("SelectedCat")) WriteCategoryAttribute(pCat, "RefId", selected, pPool);
  }
}

void CValueFilter::ReadXml(CXMLElement *pElement) {
  if (!pElement) return;
  CZRDatagrid *pGrid = GridOf(m_pDocument);
  m_strName = pElement->GetAttribute("Name", "");
  ReadCategoryAttribute(pElement, "Dimension", pGrid, m_dimension);
  ReadCategoryAttribute(pElement, "Measure", pGrid, m_measure);
  int32_t number = 0;
  // A failed parse leaves the field as it was, which for a new filter is its default.
  if (ParseLong32(pElement->GetAttribute("Type", nullptr), number)) m_nType = number;
  if (ParseLong32(pElement->GetAttribute("Operator", nullptr), number)) m_nOperator = number;
  DWORD count = 0;
  if (ParseULong32(pElement->GetAttribute("Count", nullptr), count)) m_dwCount = count;
  // Text that holds no number makes atof return 0, so only a missing attribute keeps kNoValue.
  if (const char *pszValue = pElement->GetAttribute("Value", nullptr)) m_dValue = std::atof(pszValue);
  if (const char *pszValue = pElement->GetAttribute("BetweenValue", nullptr)) m_dBetweenValue = std::atof(pszValue);
  DWORD id = 0;
  if (ParseULong32(pElement->GetAttribute("UniqueId", nullptr), id)) m_nUniqueId = LONG(id);
  for (CXMLElement *p = pElement->GetFirstChild(); p; p = p->GetNextSibling()) {
    if (std::strcmp(p->GetName(), "SelectedCat") != 0) continue;
    CCategoryProxy selected;
    // The loop keeps file order, since positions are matched to the context roots below. A
    // category without an entity is skipped and makes the list shorter.
    if (ReadCategoryAttribute(p, "RefId", pGrid, selected) && selected.HasEntity()) m_pSelected->Add(selected, TRUE);
  }

  // The context roots: every dimension of the line with a context, but the
  // filtered one.
  m_pContextRoots->SetCollection(nullptr);
  CZRDimensionList *pLine = pGrid ? pGrid->GetDimensionLine() : nullptr;
  for (int i = 0; pLine && i < pLine->GetObjectCount(); ++i) {
    CZRDimensionObject *pObject = pLine->GetObject(i);
    CCategoryProxy root;
    // The filtered dimension is recognised by its context id, so m_dimension must have been read
    // before this loop.
    if (!pObject || pObject->GetLabel().IsEmpty() || pObject->GetContextId() == m_dimension.GetId()) continue;
    if (pObject->GetRoot(root)) m_pContextRoots->Add(root, TRUE);
  }
  // Both counts are taken before anything is dropped, because they decide whether position i means
  // the same dimension in both lists.
  int roots = m_pContextRoots->GetCount(), selectedCount = m_pSelected->GetCount();
  CCategoryCollectionProxy keptRoots, keptSelected;
  BOOL bDropped = 0;
  for (int i = 0; i < roots; ++i) {
    CCategoryProxy root;
    // Dropping a root drops the selection at its position. With 3 roots, 3 selected categories and
    // the second root unresolved, entries 0 and 2 survive in both lists, so the pairs still match.
    if (!m_pContextRoots->GetAtInterface(i, root) || root.Resolve() != 0) {
      bDropped = 1;
      continue;
    }
    keptRoots.Add(root, TRUE);
    CCategoryProxy selected;
    if (roots == selectedCount && m_pSelected->GetAtInterface(i, selected)) keptSelected.Add(selected, TRUE);
  }
  if (bDropped) {
    m_pContextRoots->SetCollection(keptRoots.GetCollection());
    m_pSelected->SetCollection(keptSelected.GetCollection());
  }
  // Unequal counts leave no way to pair the lists, so the roots become the selection. With 3 roots
  // and 2 selected categories, the 2 are given up and the remaining dimensions stand at their
  // roots.
  if (roots != selectedCount) m_pSelected->SetCollection(m_pContextRoots->GetCollection());
}

// Resolve answers 0 when the category is found. The controller asks this right after reading and
// drops the filter otherwise.
BOOL CValueFilter::IsDimensionLost() { return m_dimension.Resolve() != 0; }

// Matches by entity rather than by proxy object; -1 when no root is the same.
int CValueFilter::IndexOfContextRoot(CCategoryInterface &category) {
  for (int i = 0; m_pContextRoots && i < m_pContextRoots->GetCount(); ++i) {
    CCategoryProxy root;
    if (m_pContextRoots->GetAtInterface(i, root) && root.IsSameEntity(category)) return i;
  }
  return -1;
}

BOOL CValueFilter::IsInvalid() {
  // The cheapest test comes first. Without a grid the dimension loop is skipped, and the measure
  // and the selected categories alone decide.
  if (m_measure.Resolve() != 0) return 1;
  CZRDatagrid *pGrid = GridOf(m_pDocument);
  CDimensionList *pDimensions = pGrid ? pGrid->GetDimensionList() : nullptr;
  for (int i = 0; pDimensions && i < pDimensions->GetCount(); ++i) {
    CDimensionProxy dimension;
    if (!pDimensions->GetAtInterface(i, dimension) || dimension.IsMeasureDimension()) continue;
    CCategoryProxy root;
    dimension.GetRootCategory(root);
    // A dimension is accounted for when its root is the filtered category or one of the context
    // roots; a dimension that is neither, such as one added to the cube since, makes the filter
    // invalid.
    if (!root.IsSameEntity(m_dimension) && IndexOfContextRoot(root) < 0) return 1;
  }
  for (int i = 0; m_pSelected && i < m_pSelected->GetCount(); ++i) {
    CCategoryProxy selected;
    // Here an entry that cannot be fetched makes the filter invalid, whereas WriteXml passes over
    // it.
    if (!m_pSelected->GetAtInterface(i, selected) || selected.Resolve() != 0) return 1;
  }
  return 0;
}

void CValueFilterController::RemoveAt(int index) {
  if (index < 0 || index >= m_filters.GetSize()) return;
  CValueFilter *pFilter = GetAt(index);
  // Taken out of the array before it is deleted, so the list at no time holds a dead pointer.
  m_filters.RemoveAt(index);
  delete pFilter;
}

void CValueFilterController::RemoveAll() {
  while (m_filters.GetSize() > 0) RemoveAt(0);
  m_nCounter = 0;
}

// The first match wins. Looking for -1 finds a filter that was made without an id.
CValueFilter *CValueFilterController::Find(LONG uniqueId) const {
  for (int i = 0; i < m_filters.GetSize(); ++i)
    if (GetAt(i)->m_nUniqueId == uniqueId) return GetAt(i);
  return nullptr;
}

void CValueFilterController::WriteXml(CXMLElement *pQueryList) {
  for (int i = 0; i < m_filters.GetSize(); ++i) GetAt(i)->WriteXml(pQueryList);
}

void CValueFilterController::ReadXml(CXMLElement *pQueryList, CMainDoc *pDocument) {
  for (CXMLElement *p = pQueryList ? pQueryList->GetFirstChild() : nullptr; p; p = p->GetNextSibling()) {
    if (std::strcmp(p->GetName(), "ValueFilter") != 0) continue;
    // The constructor draws an id even for a filter that is dropped below, so ids can have gaps.
    auto pFilter = std::make_unique<CValueFilter>(pDocument);
    pFilter->ReadXml(p);
    if (!pFilter->IsDimensionLost()) m_filters.Add(pFilter.release());
  }
}

// ---- the value-filter part of every filter element -------------------------------------

namespace {

void PutIntConstant(CZRByteStream &stream, DWORD value) {
  CZRValue constant;
  // The count is stored as a signed number: values above 2147483647 turn negative.
  constant.SetLong(INT32(value), ZRV_VALUE);
  stream.PutValueRecord(stream.Cursor(), constant.GetRecord());
}

void PutDoubleConstant(CZRByteStream &stream, double value) {
  CZRValue constant;
  constant.SetDouble(value, ZRV_VALUE);
  stream.PutValueRecord(stream.Cursor(), constant.GetRecord());
}

void PutBytes(CZRByteStream &stream, std::initializer_list<BYTE> bytes) {
  for (BYTE b : bytes) stream.PutByte(stream.Cursor(), b);
}

// The comparison codes of Type 2, Operators 2 to 6.
BYTE ComparisonCode(LONG op) {
  // 0 stands for an operator without a single comparison. Operator 7 needs two and is handled by
  // WriteFilterCode before it asks here.
  switch (op) {
    case 2: return 17;
    case 3: return 16;
    case 4: return 12;
    case 5: return 13;
    case 6: return 14;
    default: return 0;
  }
}

}  // namespace

// The element owns its filter, so the same pointer must not also be in a controller, which deletes
// its own.
CFilterElement::~CFilterElement() { delete m_pValueFilter; }

BOOL CFilterElement::WriteValueResult(CZRByteStream &stream) {
  CValueFilter *vf = m_pValueFilter;
  // Only types 0 and 1 use a count; for other types nothing is written, and that is still a
  // success.
  if (!vf || (vf->m_nType != 0 && vf->m_nType != 1)) return 1;
  stream.PutByte(stream.Cursor(), ZRBC_CONSTANT);
  PutIntConstant(stream, vf->m_dwCount);
  PutBytes(stream, {ZRBC_COUNT_RESULT, ZRBC_END});
  return 1;
}

// Writes the tuple of dimension, measure and selected categories, then the selection or
// comparison. The answer 0 means the type or operator has no code; by then bytes are already in
// the stream, so the caller must not take them as a complete filter.
BOOL CFilterElement::WriteFilterCode(CZRByteStream &stream) {
  CValueFilter *vf = m_pValueFilter;
  if (!vf) return 1;
  stream.PutByte(stream.Cursor(), ZRBC_VALUE_TUPLE);
  stream.PutULong(stream.Cursor(), vf->m_dimension.GetId());
  stream.PutByte(stream.Cursor(), ZRBC_VALUE_TUPLE);
  stream.PutULong(stream.Cursor(), vf->m_measure.GetId());
  vf->WriteSelectedCategories(stream);
  stream.PutByte(stream.Cursor(), ZRBC_VALUE_TUPLE_END);
  if (vf->m_nType == 0 || vf->m_nType == 1) {
    // Indexed by type, then operator: type 1 with operator 0 gives ZRBC_TOP_PERCENT.
    static const BYTE codes[2][2] = {{ZRBC_TOP, ZRBC_BOTTOM}, {ZRBC_TOP_PERCENT, ZRBC_BOTTOM_PERCENT}};
    BOOL known = vf->m_nOperator == 0 || vf->m_nOperator == 1;
    // The range check guards the table index. An unknown operator still writes ZRBC_TOP and the
    // end code to finish the sequence, but 0 is returned.
    PutBytes(stream, {known ? codes[vf->m_nType][vf->m_nOperator] : BYTE(ZRBC_TOP), ZRBC_END});
    return known;
  }
  if (vf->m_nType != 2) return 0;
  PutBytes(stream, {ZRBC_VALUE_COMPARE, ZRBC_CONSTANT});
  PutDoubleConstant(stream, vf->m_dValue);
  // Operator 7 is two comparisons in a row, using the codes of operators 3 and 5. With m_dValue 10
  // and m_dBetweenValue 20 it writes 10 with code 16, then 20 with code 13.
  if (vf->m_nOperator == 7) {
    PutBytes(stream, {16, ZRBC_MATCH_END, ZRBC_VALUE_COMPARE2, ZRBC_CONSTANT});
    PutDoubleConstant(stream, vf->m_dBetweenValue);
    PutBytes(stream, {13, ZRBC_MATCH_END});
    return 1;
  }
  BYTE comparison = ComparisonCode(vf->m_nOperator);
  if (!comparison) return 0;
  PutBytes(stream, {comparison, ZRBC_MATCH_END});
  return 1;
}
