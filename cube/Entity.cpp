/*
 * Implements entities that start with little more than an id and fill themselves on demand.
 * Accessors call EnsureLoaded first; while the load state is 0 it passes the entity to the loader,
 * whose steps fill the fields and mark the entity loaded. Texts come separately, kind by kind, and
 * stay in a linked list on the entity's owning heap. Categories add relation flags that record
 * whether an answer is known apart from what it is, so a settled question does not go to the
 * loader again. Without a loader the accessors answer from whatever the entity already holds, or
 * with null or 0.
 */
#include "Entity.h"

#include <cstring>

#include "EntityInterface.h"
#include "EntityStore.h"
#include "LocaleNumber.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"

namespace {

// The texts-cached bit of a kind; kinds without one give 0.
WORD TextCachedBit(LONG kind) { return (kind >= 0 && kind <= 8) ? WORD(1u << kind) : 0; }

// The result of an entity's Resolve: itself when it is already usable.
LONG AnswerItself(CZRDSEntity *pEntity, CZRDSEntityInterface &out) {
  out.SetEntity(pEntity);
  return RESOLVE_OK;
}

}  // namespace

// ---- CZRDSEntity ---------------------------------------------------------------------

CZRDSEntity::CZRDSEntity(DWORD id, CEntityLoader *pLoader) : m_pLoader(pLoader), m_dwId(id) {}

// Frees the text before its node and reads the next pointer before either goes, since both blocks
// came from AllocOnHeap separately.
CZRDSEntity::~CZRDSEntity() {
  while (m_pTexts) {
    CTextNode *pNext = m_pTexts->pNext;
    FreeOnHeap(m_pTexts->pszText);
    FreeOnHeap(m_pTexts);
    m_pTexts = pNext;
  }
}

// Throws instead of returning null, so callers write to the block unchecked. A block must go back
// through FreeOnHeap while m_pOwningHeap is unchanged, because that field picks the heap to free
// on.
void *CZRDSEntity::AllocOnHeap(size_t nBytes) const {
  void *pBlock = AllocHeapMember(nBytes, m_pOwningHeap);
  if (!pBlock) ThrowMemoryException();
  return pBlock;
}

void CZRDSEntity::FreeOnHeap(void *pBlock) const {
  if (m_pOwningHeap)
    m_pOwningHeap->Free(pBlock);
  else
    std::free(pBlock);
}

// Returns 1 only for the call that drops the last reference. By then the entity has been handed to
// the loader or deleted, so the caller must not use it again.
int CZRDSEntity::Release() {
  if (--m_nRefs != 0) return 0;
  if (m_pLoader)
    m_pLoader->ReleaseEntity(this);
  else
    delete this;
  return 1;
}

CDimension *CZRDSEntity::GetDimension() {
  EnsureLoaded();
  return m_pDimension;
}

BOOL CZRDSEntity::WriteByteCode(CZRByteStream &stream) {
  stream.PutByte(stream.Cursor(), ZRBC_ENTITY);
  stream.PutULong(stream.Cursor(), m_dwId);
  return 1;
}

// The load state is the top two bits of the status, so MarkLoaded, which sets 0x40000000, makes it
// 1 and later calls return at once. A result of 0 means the fields still hold their initial
// values; many accessors ignore it and read those.
BOOL CZRDSEntity::EnsureLoaded() {
  if (GetLoadState() != 0) return 1;
  return m_pLoader ? m_pLoader->LoadDetails(this) : 0;
}

BOOL CZRDSEntity::HasStatusBit(int bit) {
  EnsureLoaded();
  return (m_dwStatus >> bit) & 1u;
}

// Only kind -1 is translated; other kinds, negative ones included, pass through, which is why
// HasText tests for a negative kind afterwards.
LONG CZRDSEntity::MapLabelKind(LONG kind) {
  if (kind != kTextKindDimensionLabel) return kind;
  // Outside the dimension list (and for dimensions) the loader's default.
  CDimension *pDimension = GetDimension();
  if (pDimension) return pDimension->GetLabelKind();
  return m_pLoader ? m_pLoader->GetDefaultLabelKind() : kDefaultLabelKind;
}

BOOL CZRDSEntity::HasText(LONG kind) {
  EnsureLoaded();
  kind = MapLabelKind(kind);
  if (kind < 0) return 0;
  return (m_dwStatus & ZrdsTextBit(unsigned(kind))) != 0;
}

const char *CZRDSEntity::GetText(LONG kind) {
  if (m_dwId == 0 || m_dwId == kInvalidEntityId) return nullptr;
  EnsureLoaded();
  // A label request falls back to kind 2 when the dimension's label kind has no text; the fallback
  // itself is not tested. Any other kind without a text ends in null.
  if (kind == kTextKindDimensionLabel) {
    kind = MapLabelKind(kind);
    if (!HasText(kind)) kind = kDefaultLabelKind;
  } else if (!HasText(kind)) {
    return nullptr;
  }
  // Kinds without a cached bit count as cached once a node holds them, so a
  // text is fetched at most once whatever its kind.
  WORD bit = TextCachedBit(kind);
  // Kinds 0 to 8 have a bit: kind 2 tests 0x0004. Kind 9 gives bit 0, so the list itself is
  // searched.
  BOOL cached = bit ? (m_wTextsCached & bit) != 0 : FindText(kind) != nullptr;
  if (!cached) return m_pLoader ? m_pLoader->LoadText(this, kind) : nullptr;
  return FindText(kind);
}

const char *CZRDSEntity::FindText(LONG kind) const {
  for (CTextNode *pNode = m_pTexts; pNode; pNode = pNode->pNext)
    if (pNode->nKind == kind) return pNode->pszText;
  return nullptr;
}

// New nodes go to the front, but replacing a text keeps its node in place, so this is the text of
// the kind added last.
const char *CZRDSEntity::GetFirstText() const { return m_pTexts ? m_pTexts->pszText : nullptr; }

void CZRDSEntity::SetText(const char *pszText, LONG kind) {
  if (!pszText) pszText = "";
  SetText(pszText, int(std::strlen(pszText)), kind);
}

// The copy is made before an old text is freed, so pszText may point into the text being replaced.
// Pointers handed out earlier for the same kind become invalid then.
void CZRDSEntity::SetText(const char *pszText, int nLength, LONG kind) {
  if (nLength < 0) nLength = 0;
  char *pszCopy = static_cast<char *>(AllocOnHeap(size_t(nLength) + 1));
  if (nLength) std::memcpy(pszCopy, pszText, size_t(nLength));
  pszCopy[nLength] = '\0';
  // One node per kind: a later text of the kind replaces the earlier one.
  for (CTextNode *pNode = m_pTexts; pNode; pNode = pNode->pNext) {
    if (pNode->nKind == kind) {
      FreeOnHeap(pNode->pszText);
      pNode->pszText = pszCopy;
      m_wTextsCached |= TextCachedBit(kind);
      return;
    }
  }
  CTextNode *pNode;
  try {
    pNode = static_cast<CTextNode *>(AllocOnHeap(sizeof(CTextNode)));
  } catch (...) {
    // No node owns the copy yet, so it must be freed here before the exception goes on.
    FreeOnHeap(pszCopy);
    throw;
  }
  *pNode = CTextNode{m_pTexts, kind, pszCopy};
  m_pTexts = pNode;
  m_wTextsCached |= TextCachedBit(kind);
}

BOOL CZRDSEntity::IsCalculated() { return HasStatusBit(8); }

// An entity without a loader counts as valid whatever its id.
BOOL CZRDSEntity::IsValid() const { return !m_pLoader || (m_dwId != 0 && m_dwId != kInvalidEntityId); }

// ---- CDimension --------------------------------------------------------------------------

CCategory *CDimension::GetRootCategory() {
  EnsureLoaded();
  return m_pLoader ? m_pLoader->GetCategory(m_dwRootCategoryId, TRUE) : nullptr;
}

LONG CDimension::Resolve(CZRDSEntityInterface &out) {
  if (GetLoadState() == 0 && m_dwId == 0 && m_pLoader) return m_pLoader->ResolveDimension(this, out);
  return AnswerItself(this, out);
}

CCategory *CDimension::FindCategory(const char *pszKey) {
  return m_pLoader ? m_pLoader->FindCategory(this, pszKey) : nullptr;
}

CLevel *CDimension::FindLevelByName(const char *pszName, LONG textKind) {
  if (!pszName || !*pszName || !m_pLoader) return nullptr;
  return m_pLoader->FindLevelByName(this, pszName, textKind);
}

// ---- CLevel ---------------------------------------------------------------------------------

CHierarchy *CLevel::GetHierarchy() {
  EnsureLoaded();
  return nullptr;
}

CCategoryCollection *CLevel::GetCategories() { return m_pLoader ? m_pLoader->GetLevelCategories(this) : nullptr; }

BOOL CLevel::HasName() { return m_dwId == 0 ? 0 : HasStatusBit(16); }

LONG CLevel::Resolve(CZRDSEntityInterface &out) {
  if (GetLoadState() == 0 && m_dwId == 0 && m_pLoader) return m_pLoader->ResolveLevel(this, out);
  return AnswerItself(this, out);
}

// ---- CMeasure ---------------------------------------------------------------------------------

CDimension *CMeasure::GetDimension() { return m_pLoader ? m_pLoader->GetMeasuresDimension() : nullptr; }

CCategory *CMeasure::GetCategory() { return m_pLoader ? m_pLoader->GetCategory(m_dwId, FALSE) : nullptr; }

BOOL CMeasure::HasMeasureFlag() {
  EnsureLoaded();
  return m_wAggregation != 0;
}

BOOL CMeasure::IsStatusFlag12Clear() {
  EnsureLoaded();
  return m_bStatusFlag12Clear;
}

// The flag is stored inverted: a status with bit 12 (0x1000) set gives 0. It is also 0 before
// loading.
void CMeasure::Fill(const ZRDS_MEASURE &record) {
  m_wReserved1 = record.reserved1;
  m_nDecimals = record.decimals;
  m_wAggregation = record.aggregation;
  m_wReserved2 = record.reserved2;
  m_dwReserved3 = record.reserved3;
  m_bStatusFlag12Clear = (record.status & ZRDS_STATUS_FLAG12) == 0;
  MarkLoaded(record.status);
}

// ---- CCategory ---------------------------------------------------------------------------------

CCategory::CCategory(DWORD id, CEntityLoader *pLoader) : CZRDSEntity(id, pLoader) { m_dwKind = kFilterKindCategory; }

CCategory::~CCategory() {
  for (DWORD *pList : m_pIdLists)
    if (pList) FreeOnHeap(pList);
}

BOOL CCategory::EnsureLoaded() {
  if (GetLoadState() != 0) return 1;
  return m_pLoader ? m_pLoader->LoadCategoryDetails(this) : 0;
}

// 0xFFFF marks a depth not yet asked for. Without a loader the answer is 0 and the field stays
// unknown.
LONG CCategory::GetDepth() {
  if (m_wDepth == kDepthUnknown && m_pLoader) m_wDepth = WORD(m_pLoader->GetDepth(this));
  return m_wDepth == kDepthUnknown ? 0 : m_wDepth;
}

CLevel *CCategory::GetLevel() {
  EnsureLoaded();
  return m_pLoader ? m_pLoader->GetLevel(m_dwLevelId, FALSE) : nullptr;
}

// Unlike dimensions and levels, a category with id 0 or the invalid id is looked up again even
// when it is already loaded, because IsValid fails for it.
LONG CCategory::Resolve(CZRDSEntityInterface &out) {
  BOOL unbound = GetLoadState() == 0 && (m_dwId == 0 || m_dwId == kInvalidEntityId);
  if ((unbound || !IsValid()) && m_pLoader) return m_pLoader->ResolveCategory(this, out);
  return AnswerItself(this, out);
}

BOOL CCategory::HasNoLevel() {
  EnsureLoaded();
  return m_dwLevelId == 0 || m_dwLevelId == kInvalidEntityId;
}

void CCategory::Fill(const ZRDS_CATEGORY &record) {
  MarkLoaded(record.status);
  m_dwLevelId = record.levelId;
  m_dwLinkedId = record.linkedCategoryId;
  // A count of 0 answers the relation without asking.
  const WORD counts[4] = {record.childCount, record.stepchildCount, record.parentCount, record.stepparentCount};
  // The order must match counts. With childCount 0 and parentCount 2, 0x01 is set while 0x10 stays
  // clear, so HasChildren answers 0 unasked; the parents bit stays unknown and HasParents still
  // asks.
  const BYTE known[4] = {REL_CHILDREN_KNOWN, REL_NR_CHILDREN_KNOWN, REL_PARENTS_KNOWN, REL_NR_PARENTS_KNOWN};
  for (int i = 0; i < 4; ++i)
    if (counts[i] == 0) m_bRelationFlags |= known[i];
}

BOOL CCategory::AskRelation(BYTE knownBit, BYTE rollup, BOOL children) {
  // Each present bit lies four above its known bit: parents known 0x02 gives present 0x20.
  BYTE presentBit = BYTE(knownBit << 4);
  if (!(m_bRelationFlags & knownBit) && m_pLoader) {
    // A failed call is no answer: it is asked again next time.
    BOOL failed = FALSE;
    BOOL present = children ? m_pLoader->HasChildren(this, rollup, &failed) : m_pLoader->HasParents(this, rollup, &failed);
    if (failed) return 0;
    m_bRelationFlags |= knownBit;
    if (present) m_bRelationFlags |= presentBit;
  }
  return (m_bRelationFlags & presentBit) != 0;
}

// The first answer stands; a later note for a known relation is ignored.
void CCategory::NoteRelation(BYTE knownBit, BYTE present) {
  if (m_bRelationFlags & knownBit) return;
  m_bRelationFlags |= knownBit;
  if (present) m_bRelationFlags |= BYTE(knownBit << 4);
}

// ---- CCurrency ---------------------------------------------------------------------------------

CCurrency::CCurrency(DWORD id, CEntityLoader *pLoader) : CZRDSEntity(id, pLoader) {}

CCurrency::~CCurrency() { FreeFormatter(); }

void CCurrency::SetTexts(const char *pszCode, const char *pszSymbol, const char *pszCountry) {
  m_code = pszCode;
  m_symbol = pszSymbol;
  m_country = pszCountry;
  CString label;
  label.Format("%s\t%s", m_country.GetText(), m_symbol.GetText());
  m_label = static_cast<const char *>(label);
}

// The old formatter is freed first, so pFormatter must not be one this currency already owns.
void CCurrency::SetLocale(LCID lcid, CLocaleFormatter *pFormatter, BOOL bOwnsFormatter) {
  FreeFormatter();
  m_lcid = lcid;
  m_pFormatter = pFormatter;
  m_bOwnsFormatter = bOwnsFormatter;
}

// Resetting both fields lets the destructor run safely after an earlier explicit call, with no
// second delete.
void CCurrency::FreeFormatter() {
  if (m_bOwnsFormatter) delete m_pFormatter;
  m_pFormatter = nullptr;
  m_bOwnsFormatter = FALSE;
}

CMainDoc *CZRDSEntity::GetDocument() const {
  CZRDatagrid *pDatagrid = m_pLoader ? m_pLoader->GetDatagrid() : nullptr;
  return pDatagrid ? pDatagrid->GetDocument() : nullptr;
}
