/*
 * Gives callers counted access to cube entities without letting them meet a null or a wrongly
 * typed pointer. A getter either forwards to the base entity or first casts it with As, and a
 * failed cast is answered like a missing entity. Related entities are handed back through an out
 * interface, whose SetEntity swaps the reference it held for a new one. Resolve works the same way
 * in reverse: the entity finds its cube counterpart, and the interface then holds that one in
 * place of the saved entity.
 */
#include "EntityInterface.h"

#include "EntityCollection.h"

namespace {

// Resolve through a scratch proxy of the same kind: on success the
// interface takes the entity the scratch proxy holds.
template <class PROXY, class ENTITY> LONG ResolveInto(CZRDSEntityInterface &target, ENTITY *pEntity) {
  // Callers pass the result of As, so an interface holding an entity of another kind ends here
  // just like an empty one. The target keeps what it had.
  if (!pEntity) return RESOLVE_NOTHING;
  PROXY scratch;
  LONG result = pEntity->Resolve(scratch);
  // The scratch proxy still holds its own reference while the target takes a second one, so the
  // resolved entity stays counted throughout. When scratch is destroyed on return, only its own
  // reference goes. Any other result leaves the target with its old entity.
  if (result == RESOLVE_OK) target.Assign(scratch);
  return result;
}

// The entity's answer, or the neutral one without an entity.
template <class RESULT, class T, class METHOD> RESULT AskOr(T *pEntity, METHOD method, RESULT neutral) {
  // RESULT is deduced from the neutral argument alone, so that argument must have exactly the type
  // the caller returns.
  return pEntity ? (pEntity->*method)() : neutral;
}

}  // namespace

// ---- CZRDSEntityInterface -------------------------------------------------------------

CZRDSEntityInterface::~CZRDSEntityInterface() { SetEntity(nullptr); }

// Every change of the held entity passes through here, the destructor's included, which keeps
// AddRef and Release paired. Null just lets go of the old entity, and 0 comes back when nothing
// was held.
int CZRDSEntityInterface::SetEntity(CZRDSEntity *pEntity) {
  int released = 0;
  if (m_pEntity) released = m_pEntity->Release();
  m_pEntity = pEntity;
  if (m_pEntity) m_pEntity->AddRef();
  return released;
}

BOOL CZRDSEntityInterface::HasText(LONG kind) { return m_pEntity ? m_pEntity->HasText(kind) : 0; }

BOOL CZRDSEntityInterface::IsCalculated() { return m_pEntity ? m_pEntity->IsCalculated() : 0; }

const char *CZRDSEntityInterface::GetText(LONG kind) { return m_pEntity ? m_pEntity->GetText(kind) : nullptr; }

LONG CZRDSEntityInterface::GetEntityKind() { return m_pEntity ? m_pEntity->GetEntityKind() : ENTITY_NONE; }

BOOL CZRDSEntityInterface::HasOnlyNonRollupParents() {
  CCategory *pCategory = As<CCategory>();
  // Entities other than categories answer 0 here, so this base class method can be called on any
  // interface.
  if (!pCategory || pCategory->IsCalculated()) return 0;
  // The second question is asked only when the first finds no rollup parents. A category with both
  // kinds of parent therefore answers 0, and so does one with neither.
  return !pCategory->HasParents() && pCategory->HasNonRollupParents();
}

// ---- CDimensionInterface -------------------------------------------------------------

void CDimensionInterface::GetRootCategory(CCategoryInterface &out) {
  CDimension *pDimension = As<CDimension>();
  // The out interface is set in both cases, so an entity left in it from an earlier call never
  // passes for this answer.
  out.SetEntity(pDimension ? pDimension->GetRootCategory() : nullptr);
}

void CDimensionInterface::GetLevels(CLevelCollectionProxy &out) { out.SetCollection(nullptr); }

BOOL CDimensionInterface::IsMeasureDimension() { return AskOr(As<CDimension>(), &CDimension::IsMeasureDimension, BOOL{0}); }

BOOL CDimensionInterface::HasStatusFlag0() { return AskOr(As<CDimension>(), &CDimension::HasStatusFlag0, BOOL{0}); }

LONG CDimensionInterface::Resolve() { return ResolveInto<CDimensionProxy>(*this, As<CDimension>()); }

// A result of 0 means only that the search could be made. When no category matches, out is emptied
// and 0 is still returned, so callers have to test out.HasEntity(). Without a dimension, out is
// left untouched.
LONG CDimensionInterface::FindCategory(const char *pszKey, CCategoryInterface &out) {
  CDimension *pDimension = As<CDimension>();
  if (!pDimension) return ENTITY_RESULT_NO_ENTITY;
  out.SetEntity(pDimension->FindCategory(pszKey));
  return 0;
}

// Follows the same convention as FindCategory: an unknown name gives 0 and an empty out.
LONG CDimensionInterface::FindLevelByName(const char *pszName, CLevelInterface &out, LONG textKind) {
  CDimension *pDimension = As<CDimension>();
  if (!pDimension) return ENTITY_RESULT_NO_ENTITY;
  out.SetEntity(pDimension->FindLevelByName(pszName, textKind));
  return 0;
}

void CDimensionInterface::SetLabelKind(LONG kind) {
  if (CDimension *pDimension = As<CDimension>()) pDimension->SetLabelKind(kind);
}

LONG CDimensionInterface::GetLabelKind() {
  CDimension *pDimension = As<CDimension>();
  // Text kinds are not negative, so -2 cannot be mistaken for a label kind in use.
  return pDimension ? pDimension->GetLabelKind() : -2;
}

// ---- CHierarchyInterface -------------------------------------------------------------

void CHierarchyInterface::GetRootCategory(CCategoryInterface &out) {
  CHierarchy *pHierarchy = As<CHierarchy>();
  out.SetEntity(pHierarchy ? pHierarchy->GetRootCategory() : nullptr);
}

void CHierarchyInterface::GetLevels(CLevelCollectionProxy &out) { out.SetCollection(nullptr); }

// ---- CLevelInterface -------------------------------------------------------------------

void CLevelInterface::GetDimension(CDimensionInterface &out) {
  // GetDimension belongs to the base entity, so no cast is needed and the held pointer is asked
  // directly.
  out.SetEntity(m_pEntity ? m_pEntity->GetDimension() : nullptr);
}

void CLevelInterface::GetHierarchy(CHierarchyInterface &out) {
  CLevel *pLevel = As<CLevel>();
  out.SetEntity(pLevel ? pLevel->GetHierarchy() : nullptr);
}

void CLevelInterface::GetCategories(CCategoryCollectionProxy &out) {
  CLevel *pLevel = As<CLevel>();
  // A null collection empties the proxy, so it does not go on showing the categories of another
  // level.
  out.SetCollection(pLevel ? pLevel->GetCategories() : nullptr);
}

BOOL CLevelInterface::HasStatusFlag12() { return AskOr(As<CLevel>(), &CLevel::HasStatusFlag12, BOOL{0}); }

LONG CLevelInterface::Resolve() { return ResolveInto<CLevelProxy>(*this, As<CLevel>()); }

// ---- CMeasureInterface -------------------------------------------------------------------

void CMeasureInterface::GetDimension(CDimensionInterface &out) {
  out.SetEntity(m_pEntity ? m_pEntity->GetDimension() : nullptr);
}

void CMeasureInterface::GetCategory(CCategoryInterface &out) {
  CMeasure *pMeasure = As<CMeasure>();
  out.SetEntity(pMeasure ? pMeasure->GetCategory() : nullptr);
}

BOOL CMeasureInterface::HasMeasureFlag() { return AskOr(As<CMeasure>(), &CMeasure::HasMeasureFlag, BOOL{0}); }

BOOL CMeasureInterface::IsStatusFlag12Clear() { return AskOr(As<CMeasure>(), &CMeasure::IsStatusFlag12Clear, BOOL{0}); }

// ---- CCategoryInterface -------------------------------------------------------------------

BOOL CCategoryInterface::HasChildren() { return AskOr(As<CCategory>(), &CCategory::HasChildren, BOOL{0}); }
BOOL CCategoryInterface::HasNonRollupChildren() {
  return AskOr(As<CCategory>(), &CCategory::HasNonRollupChildren, BOOL{0});
}
BOOL CCategoryInterface::HasParents() { return AskOr(As<CCategory>(), &CCategory::HasParents, BOOL{0}); }
BOOL CCategoryInterface::HasNonRollupParents() {
  return AskOr(As<CCategory>(), &CCategory::HasNonRollupParents, BOOL{0});
}
BOOL CCategoryInterface::IsMeasure() { return AskOr(As<CCategory>(), &CCategory::IsMeasure, BOOL{0}); }
BOOL CCategoryInterface::HasStatusFlag6() { return AskOr(As<CCategory>(), &CCategory::HasStatusFlag6, BOOL{0}); }
BOOL CCategoryInterface::HasStatusFlag10() { return AskOr(As<CCategory>(), &CCategory::HasStatusFlag10, BOOL{0}); }
BOOL CCategoryInterface::HasNoLevel() { return AskOr(As<CCategory>(), &CCategory::HasNoLevel, BOOL{0}); }

void CCategoryInterface::GetLevel(CLevelInterface &out) {
  CCategory *pCategory = As<CCategory>();
  out.SetEntity(pCategory ? pCategory->GetLevel() : nullptr);
}

void CCategoryInterface::GetDimension(CDimensionInterface &out) {
  out.SetEntity(m_pEntity ? m_pEntity->GetDimension() : nullptr);
}

LONG CCategoryInterface::Resolve() { return ResolveInto<CCategoryProxy>(*this, As<CCategory>()); }

// ---- CCurrencyInterface -------------------------------------------------------------------

CString CCurrencyInterface::GetCode() { return AskOr(As<CCurrency>(), &CCurrency::GetCode, CString()); }

CString CCurrencyInterface::GetText2() { return AskOr(As<CCurrency>(), &CCurrency::GetCountryName, CString()); }

CString CCurrencyInterface::GetText3() { return AskOr(As<CCurrency>(), &CCurrency::GetSymbol, CString()); }

CString CCurrencyInterface::GetText4() { return AskOr(As<CCurrency>(), &CCurrency::GetLabel, CString()); }

LCID CCurrencyInterface::GetValue1() { return AskOr(As<CCurrency>(), &CCurrency::GetLocaleId, LCID{0}); }

// The cast gives AskOr a pointer type to deduce. A bare nullptr would make RESULT nullptr_t, which
// the formatter pointer cannot convert to.
CLocaleFormatter *CCurrencyInterface::GetValue2() { return AskOr(As<CCurrency>(), &CCurrency::GetFormatter, static_cast<CLocaleFormatter *>(nullptr)); }

BOOL CCurrencyInterface::GetValue3(LONG &out) {
  CCurrency *pCurrency = As<CCurrency>();
  if (!pCurrency) return 0;
  // The value is written before it is tested: a currency whose record value is -1 returns 0 with
  // out set to -1, while a missing currency returns 0 with out unchanged.
  out = pCurrency->GetRecordValue();
  return out != -1;
}

DWORD CCurrencyInterface::GetFlagWord() { return AskOr(As<CCurrency>(), &CCurrency::GetDefaultFlag, DWORD{0}); }
