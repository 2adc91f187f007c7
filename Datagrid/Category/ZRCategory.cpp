/*
 * Builds a crosstab category from a cube category, a list of result ids or a calculation, and
 * saves it to and loads it from an element. The constructors set m_expression first, because later
 * steps read its byte stream: the first byte is the class that decides the calculation kind and
 * can set the precedence flag, and an id list may start at the second. WriteXml registers the
 * expression with the name pool and writes a RefId; ReadXml turns a RefId back into an expression
 * through the grid's name pool, then resolves the calculation kind.
 */
#include "ZRCategory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "DGNamePool.h"
#include "EntityStore.h"
#include "ExprByteCode.h"
#include "FormatRef.h"
#include "MainDoc.h"
#include "RankInfo.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"

namespace {

[[noreturn]] void BadAttribute(const char *name, const char *value) {
  CString text;
  text.Format("ZRX Load Error : Category attribute %s=\"%s\" is not valid.\n", name, value);
  throw text;
}

// A signed decimal within [low, high]; a load error otherwise.
LONG ReadSigned(const CXMLAttribute &a, LONG low, LONG high) {
  const char *text = a.GetValueText();
  char *end = nullptr;
  // strtoll reports overflow only through errno, so it is cleared first. For a RowExtent, "40000"
  // parses but is above 32767, and "12x" stops before the end of the text; both are load errors.
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (!*text || *end || errno == ERANGE || v < low || v > high) BadAttribute(a.GetName(), text);
  return LONG(v);
}

}  // namespace

CZRCategory::CZRCategory(LONG kind, CCategoryInterface &category, CZRDatagrid &grid, LONG formatId,
                         const CRankInfo *pRank, BOOL bLabelSet)
    : m_bLabelSet(bLabelSet), m_nKind(kind), m_nFormatId(formatId) {
  CZRCategoryExpression single(*grid.GetExpressionPool(), category.GetId());
  m_expression = single;
  SetRank(pRank);
  // With the id and the kind set here, ResolveCalculationKind returns at once for a category built
  // this way.
  m_nSingleId = category.GetId();
  m_nCalcKind = CALC_KIND_SINGLE;
  m_cubeCategory.Assign(category);
  // A calculated cube category names its number format in text kind 5;
  // formats are not made yet, so the id stays as given.
  if (category.IsCalculated() && category.HasText(5)) {
    LONG found = CFormatRef(grid.GetDocument(), -1).NewNumberFormat(category.GetText(5));
    if (found != -1) {
      m_nFormatId = found;
      m_bPlain = 0;
    }
  }
  m_bPlain = m_bPlain && !m_bLabelSet && m_nFormatId == -1;
  if (GetClassByte() == BC_CLASS_POSITION) m_bPrecedence = 1;
}

CZRCategory::CZRCategory(LONG kind, const CDWordArray &resultIds, CZRDatagrid &grid, const CStringArray *pLabels,
                         LONG formatId, BOOL bHidden, const CRankInfo *pRank, BOOL bLabelSet)
    : m_bLabelSet(bLabelSet), m_nKind(kind), m_nFormatId(formatId) {
  // The calculation kind stays 0 in this constructor, so the first ResolveCalculationKind works it
  // out from the stream.
  CZRCategoryExpression query(*grid.GetExpressionPool(), resultIds);
  m_expression = query;
  SetRank(pRank);
  if (pLabels)
    for (int i = 0; i < pLabels->GetSize(); ++i) m_labels.Add((*pLabels)[i]);
  if (bHidden) m_nHidden = 1;
  m_bPlain = !m_bLabelSet && m_nFormatId == -1;
}

CZRCategory::CZRCategory(LONG kind, CMainDoc &document, CAxisMember &member, const CCalcDefinition &calc,
                         CStringArray &labels, LONG formatId, const CRankInfo *pRank, BOOL bLabelSet)
    : m_bLabelSet(bLabelSet), m_nKind(kind), m_nFormatId(formatId) {
  TakeCalculation(CZRCategoryExpression(document, member, calc), labels, pRank);
}

CZRCategory::CZRCategory(LONG kind, CMainDoc &document, const CCalcDefinition &calc, CStringArray &labels,
                         LONG formatId, const CRankInfo *pRank, BOOL bLabelSet)
    : m_bLabelSet(bLabelSet), m_nKind(kind), m_nFormatId(formatId) {
  TakeCalculation(CZRCategoryExpression(document, calc), labels, pRank);
}

void CZRCategory::TakeCalculation(const CZRCategoryExpression &compiled, CStringArray &labels,
                                  const CRankInfo *pRank) {
  m_expression = compiled;
  SetRank(pRank);
  for (int i = 0; i < labels.GetSize(); ++i) m_labels.Add(labels[i]);
  labels.RemoveAll();
  m_bPlain = !m_bLabelSet && m_nFormatId == -1;
  // The class byte comes from m_expression, so this test has to follow its assignment.
  if (GetClassByte() == BC_CLASS_POSITION) m_bPrecedence = 1;
}

CZRCategory::CZRCategory(const CZRCategory &other)
    : CObject(), CPrivateHeapObject(),
      m_nSuppressionState(other.m_nSuppressionState), m_bLabelSet(other.m_bLabelSet), m_nKind(other.m_nKind),
      m_nFormatId(other.m_nFormatId), m_nHidden(other.m_nHidden), m_bPlain(other.m_bPlain),
      m_nSingleId(other.m_nSingleId), m_nCalcKind(other.m_nCalcKind), m_nRowExtent(other.m_nRowExtent),
      m_nColExtent(other.m_nColExtent), m_bPrecedence(other.m_bPrecedence), m_expression(other.m_expression),
      m_cubeCategory(other.m_cubeCategory) {
  for (int i = 0; i < other.m_labels.GetSize(); ++i) m_labels.Add(other.m_labels[i]);
  // SetRank makes a separate CRankInfo, since each destructor deletes its own. It also sets
  // m_bHasRank, which is therefore not among the initializers above.
  if (other.m_bHasRank) SetRank(other.m_pRankInfo);
}

CZRCategory::~CZRCategory() { delete m_pRankInfo; }

// The constructors call this while m_pRankInfo is still null; it does not free an earlier object.
// A null pRank leaves the category unranked.
void CZRCategory::SetRank(const CRankInfo *pRank) {
  if (!pRank) return;
  m_pRankInfo = new CRankInfo(*pRank);
  m_bHasRank = 1;
}

BYTE CZRCategory::GetClassByte() const {
  const CZRRawBuffer *s = m_expression.GetStream();
  return s && s->GetLength() > 0 ? s->GetData()[0] : 0;
}

// Only the proxy is taken, so the category does not hold on to pExpression itself, which belongs
// to the name pool's table.
void CZRCategory::TakeExpression(CZRCategoryExpression *pExpression) {
  m_expression.SetProxy(pExpression ? pExpression->GetProxy() : nullptr);
}

// ---- calculation kind ------------------------------------------------------------

int CZRCategory::GetIdList(CDWordArray &ids) const {
  const CZRRawBuffer *s = m_expression.GetStream();
  // Byte 0 is the class and byte 1 the first operator, so two bytes must exist before the operator
  // can be compared.
  if (!s || s->GetLength() < 2 || s->GetData()[1] != BC_IDLIST) return 11;
  return CollectMemberListIds(s, FALSE, ids);
}

int CZRCategory::ResolveCalculationKind(CMainDoc *pDocument) {
  // The first successful call decides. One made without a document leaves the measure bit out, and
  // a later call with a document returns here without adding it.
  if (m_nCalcKind != 0 || m_nSingleId != kNoSingleId) return 1;
  const CZRRawBuffer *s = m_expression.GetStream();
  if (!s || s->GetLength() == 0) return 0;
  m_nSingleId = kNoSingleId;
  switch (s->GetData()[0]) {
    case BC_CONST:
      m_nCalcKind = CALC_KIND_CONSTANT;
      return 1;
    case BC_CLASS_LIST: {
      CDWordArray ids;
      if (GetIdList(ids) != 0) {
        // The kind stays 0, so a later call tries again.
        m_nCalcKind = 0;
        return 0;
      }
      // An empty id list counts as a list as well, not only one of several ids.
      if (ids.GetSize() != 1) {
        m_nCalcKind = CALC_KIND_LIST;
        return 1;
      }
      int position = 0;
      // One id does not yet prove a single category: a share-of calculation can hold just one id
      // too, so its operator is looked for first.
      if (FindOperator(*s, BC_SHARE_OF, &position, nullptr, FALSE)) {
        m_nCalcKind = CALC_KIND_SHARE_OF;
        return 1;
      }
      m_nCalcKind = CALC_KIND_SINGLE;
      m_nSingleId = ids[0];
      CZRDatagrid *grid = pDocument ? pDocument->GetDatagrid() : nullptr;
      CEntityStore *store = grid ? grid->GetEntityStore() : nullptr;
      if (store) {
        CCategoryProxy category;
        category.SetEntity(store->GetCategory(ids[0], TRUE));
        // A single measure ends up as 4 | 1 = 5, so callers must test the CALC_KIND_SINGLE bit and
        // not compare for equality.
        if (category.IsMeasure()) m_nCalcKind |= CALC_KIND_MEASURE;
      }
      return 1;
    }
    default:
      m_nCalcKind = CALC_KIND_OTHER;
      return 1;
  }
}

BOOL CZRCategory::HasNoMissingCategories() const {
  const CZRRawBuffer *s = m_expression.GetStream();
  // Only a class list without a valid cube category is asked for fixups; anything else, a missing
  // or empty stream too, gives 1.
  if (!m_cubeCategory.IsValid() && s && s->GetLength() > 0 && s->GetData()[0] == BC_CLASS_LIST)
    return s->HasNoFixups();
  return 1;
}

const char *CZRCategory::GetLabel(int index) {
  if (index >= 0 && index < m_labels.GetSize()) return m_labels[index];
  return m_cubeCategory.GetText(kTextKindDimensionLabel);
}

void CZRCategory::CopyFormat(const CZRCategory &other) {
  m_nFormatId = other.m_nFormatId;
  m_nRowExtent = other.m_nRowExtent;
  m_nColExtent = other.m_nColExtent;
}

// ---- element -----------------------------------------------------------------------

void CZRCategory::WriteXml(CXMLElement *pElement, CDGNamePool &names) const {
  if (!pElement) return;
  // The entry is one more than the custom set, so set 2 has entry 3 and is written as QueryKey -3.
  // Nothing else of the category is written then, neither format nor labels.
  if (m_nSetEntry) {
    pElement->SetAttribute("QueryKey", -int(m_nSetEntry));
    return;
  }
  if (CZRRawBuffer *s = m_expression.GetStream()) {
    DWORD id = 0;
    // A valid cube category is preferred because it is registered as an object and not just by its
    // id. Any other expression gets a "T" before its serial, so that ReadXml can tell expression
    // 17 ("T17") from category 17 ("17").
    if (IsSingleCategoryStream(s) && m_cubeCategory.IsValid()) {
      names.AddCategory(const_cast<CCategoryProxy &>(m_cubeCategory));
      pElement->SetAttribute("RefId", unsigned(m_cubeCategory.GetId()));
    } else if (GetSingleCategoryId(s, id)) {
      // No cube category to name: the id the stream holds stands for it.
      names.AddCategoryId(id);
      pElement->SetAttribute("RefId", unsigned(id));
    } else {
      names.AddExpression(*s);
      CString text;
      text.Format("T%u", s->GetSerialId());
      pElement->SetAttribute("RefId", static_cast<const char *>(text));
    }
  }
  if (m_nFormatId != -1) CFormatRef::WriteFormatAttribute(pElement, DWORD(m_nFormatId));
  if (m_nRowExtent != -1) pElement->SetAttribute("RowExtent", int(m_nRowExtent));
  if (m_nColExtent != -1) pElement->SetAttribute("ColExtent", int(m_nColExtent));
  if (m_nHidden != 0) pElement->SetAttribute("Hidden", int(m_nHidden));
  if ((m_bLabelSet || m_labels.GetSize() > 0) && m_labels.GetSize() > 0) {
    if (m_labels.GetSize() > 1) pElement->SetAttribute("DefaultLabel", static_cast<const char *>(m_labels[1]));
    pElement->SetAttribute("Label", static_cast<const char *>(m_labels[0]));
  }
  if (m_bHasRank && m_pRankInfo) m_pRankInfo->WriteXml(pElement);
  // Writing the blank rows changes none of them.
  const_cast<CZRCategoryPropGroups &>(m_propGroups).WriteXml(pElement);
  if (m_bPrecedence == 1) pElement->SetAttribute("Precedence", "true");
}

void CZRCategory::ReadXml(CXMLElement *pElement, CZRDatagrid &grid) {
  if (!pElement) return;
  CDGNamePool &names = *grid.GetNamePool();
  auto ensureLabels = [&] {
    if (m_labels.GetSize() < 2) m_labels.SetSize(2);
  };
  // Attributes are applied in the element's order and unknown names are passed over. An exception
  // leaves those before it applied.
  for (const CXMLAttribute *a = pElement->GetFirstAttribute(); a; a = a->GetNext()) {
    const char *name = a->GetName();
    const char *value = a->GetValueText();
    if (!std::strcmp(name, "RefId")) {
      if (value[0] == 'T') {
        // A saved expression that DataPool did not hold (or could not read).
        CZRCategoryExpression *expression = names.GetExpression(value);
        // An unknown serial gives an empty expression and not null, so the stream has to be
        // examined as well.
        if (!expression || !expression->GetStream() || expression->GetStream()->GetLength() == 0)
          BadAttribute(name, value);
        TakeExpression(expression);
        continue;
      }
      DWORD saved = 0;
      if (!ParseDecimalId(value, saved)) BadAttribute(name, value);
      DWORD current = saved;
      // MapRefId changes its argument to the id in the open cube; the saved id is kept apart for
      // the exception.
      if (!names.MapRefId(current)) throw CUnknownCategoryIdException{saved};
      // The text with the saved id is passed because GetExpression maps ids itself; the mapped id
      // would be mapped a second time. The loader below takes the mapped one.
      TakeExpression(names.GetExpression(value));
      CEntityLoader *loader = grid.GetLoader();
      m_cubeCategory.SetEntity(loader ? loader->GetCategory(current, TRUE) : nullptr);
    } else if (!std::strcmp(name, "Format")) {
      DWORD id = 0;
      // The top value would read back as "no format".
      if (!ParseDecimalId(value, id) || id >= 0x7FFFFFFFu) BadAttribute(name, value);
      // 0x7FFFFFFF with bit 31 added would be 0xFFFFFFFF, the -1 that stands for no format.
      m_nFormatId = CFormatRef::ReadFormatAttribute(id);
    } else if (!std::strcmp(name, "RowExtent")) {
      m_nRowExtent = int16_t(ReadSigned(*a, INT16_MIN, INT16_MAX));
    } else if (!std::strcmp(name, "ColExtent")) {
      m_nColExtent = int16_t(ReadSigned(*a, INT16_MIN, INT16_MAX));
    } else if (!std::strcmp(name, "Hidden")) {
      m_nHidden = ReadSigned(*a, INT32_MIN, INT32_MAX);
    } else if (!std::strcmp(name, "Label")) {
      ensureLabels();
      m_labels[0] = value;
      if (m_labels[1].IsEmpty()) m_labels[1] = value;
    } else if (!std::strcmp(name, "DefaultLabel")) {
      ensureLabels();
      m_labels[1] = value;
      // Only an empty slot is filled, so Label and DefaultLabel may come in either order without
      // one overwriting the other here.
      if (m_labels[0].IsEmpty()) m_labels[0] = value;
    } else if (!std::strcmp(name, "Precedence")) {
      // Written only as "true": its presence is what counts.
      m_bPrecedence = 1;
    }
  }
  if (m_labels.GetSize() > 0) {
    m_labels.SetSize(3);
    m_labels[1] = m_labels[0];
    m_labels[2] = m_labels[0];
  }
  if (pElement->FindChild("RankInfo")) {
    delete m_pRankInfo;
    // A new object is needed because CRankInfo::ReadXml keeps the current value of most attributes
    // that are missing.
    m_pRankInfo = new CRankInfo;
    m_bHasRank = 1;
    m_pRankInfo->ReadXml(pElement, &grid);
  }
  m_propGroups.ReadXml(pElement);
  // This waits until the loop is over because RefId may be any of the attributes, and the kind is
  // read from its expression.
  ResolveCalculationKind(grid.GetDocument());
  if (GetClassByte() == BC_CLASS_POSITION) m_bPrecedence = 1;
}
