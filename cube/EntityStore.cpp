/*
 * Creates cube entities on a private heap, keeps one object per id and kind, and fills them from
 * the server session. The store owns the maps and the queue of released entities; the loader sits
 * between entities and session, asking the store for objects and loading their details, texts and
 * relations. The two call each other: the loader requests an entity, and the store may call back
 * into LoadDetails before keeping it. Init must run before the loader can answer, since store,
 * factory and session are bound there. Saved entities are matched to the open cube by name through
 * the Resolve methods.
 */
#include "EntityStore.h"

#include <algorithm>
#include <cstring>

#include "CategoryFilter.h"
#include "LocaleNumber.h"
#include "LocaleTable.h"
#include "ZRServerAPI.h"
#include "winlocale.h"

namespace {

// Locale queries of the currency step (country name, abbreviated country
// name, currency symbol).
constexpr LCTYPE kLocaleCountryName = 0x0006;
constexpr LCTYPE kLocaleAbbrevCountryName = 0x0007;
constexpr LCTYPE kLocaleCurrencySymbol = 0x0014;

// Parts of a locale id: primary language, sublanguage, sort id.
constexpr LCID kPrimaryLanguageMask = 0x000003FFu;
// The three masks do not overlap, so a locale id can be assembled from the parts of two others
// with a plain OR.
constexpr LCID kSubLanguageMask = 0x0000FC00u;
constexpr LCID kSortIdMask = 0x000F0000u;

// The client's error for a handle that names no open cube.
constexpr WORD kBadHandleError = 91;

CString LocaleText(LCID lcid, LCTYPE type) {
  char buffer[256];
  int n = GetLocaleInfoA(lcid, type, buffer, int(sizeof buffer));
  // GetLocaleInfoA returns 0 on failure, also when the text does not fit in the buffer, and the
  // buffer must not be read then.
  return n > 0 ? CString(buffer) : CString();
}

// A fixed-size text field that may lack its terminator.
CString FieldText(const char *pField, size_t size) {
  CString text;
  // strnlen stops at the field's size, so a field filled to its last byte is taken whole without
  // reading past it.
  size_t n = strnlen(pField, size);
  std::memcpy(text.GetBuffer(int(n)), pField, n);
  // The length is passed explicitly because memcpy copied no terminator for ReleaseBuffer to find.
  text.ReleaseBuffer(int(n));
  return text;
}

// The formatter currencies share when they cannot have one of their own.
CLocaleFormatter &SharedDefaultFormatter() {
  static CLocaleFormatter formatter;
  return formatter;
}

// The locale record whose code equals the text (case ignored); the table's
// selection is left as it was.
LocaleInfo *FindLocaleByCode(CLocaleTable *pTable, const CString &code) {
  if (!pTable || code.IsEmpty()) return nullptr;
  // SelectLocale is the table's only search used here, and it moves the selection, so the current
  // record is remembered first and selected again after a hit.
  LocaleInfo *pSelected = pTable->GetSelected();
  LocaleInfo *pFound = pTable->SelectLocale(code);
  if (pFound && pSelected) pTable->SelectLocale(pSelected->GetCode());
  return pFound;
}

}  // namespace

// ---- CEntityStore ---------------------------------------------------------------------------

CEntityStore::CEntityStore(CPrivateHeap *pHeap, CEntityLoader *pLoader) : m_pHeap(pHeap), m_pLoader(pLoader) {}

int CEntityStore::RowOf(const CZRDSEntity *pEntity) {
  LONG kind = pEntity->GetEntityKind();
  // Attributes report the category kind but have a row of their own. In a shared row, GetOrCreate
  // could find a category and cast it to CAttribute.
  if (kind == ENTITY_CATEGORY && dynamic_cast<const CAttribute *>(pEntity)) return ENTITY_ATTRIBUTE_ROW;
  return (kind > 0 && kind < kRowCount) ? int(kind) : 0;
}

CZRDSEntity *CEntityStore::Lookup(int row, DWORD id) const {
  CZRDSEntity *pEntity = nullptr;
  if (row < 0 || row >= kRowCount || !m_maps[row].Lookup(id, pEntity)) return nullptr;
  return pEntity;
}

template <class T> T *CEntityStore::GetOrCreate(int row, DWORD id, BOOL bDetails) {
  if (id != 0) {
    // A kept entity is returned as it is, whatever bDetails says. The static cast holds because
    // each row is filled with one type only. No reference is added here, so a caller that keeps
    // the pointer across later requests must count it, or trimming may destroy it.
    if (CZRDSEntity *pFound = Lookup(row, id)) return static_cast<T *>(pFound);
  }
  T *pEntity;
  {
    // Members that remember the current heap (a currency's texts) take the
    // entity heap.
    CCurrentHeapScope scope(m_pHeap);
    pEntity = Datagrid::CPrivateHeapMemberFactory(m_pHeap).MakeMember<T>(id, m_pLoader);
  }
  if (!pEntity) ThrowMemoryException();
  try {
    // Loading comes before the map entry, so an entity whose details cannot be read is destroyed
    // without any later request finding it.
    if (bDetails && !m_pLoader->LoadDetails(pEntity)) {
      DestroyEntity(pEntity);
      return nullptr;
    }
  } catch (...) {
    DestroyEntity(pEntity);
    throw;
  }
  if (id == 0) return pEntity;  // never kept: every request makes a new one
  m_maps[row][id] = pEntity;
  // Trimming happens only when a new entity is kept, never on release. An entity whose last
  // reference has just gone therefore stays usable until the row grows again.
  TrimReleased(row);
  return pEntity;
}

CDimension *CEntityStore::GetDimension(DWORD id, BOOL bDetails) {
  return GetOrCreate<CDimension>(ENTITY_DIMENSION, id, bDetails);
}
CCategory *CEntityStore::GetCategory(DWORD id, BOOL bDetails) {
  return GetOrCreate<CCategory>(ENTITY_CATEGORY, id, bDetails);
}
CAttribute *CEntityStore::GetAttribute(DWORD id, BOOL bDetails) {
  return GetOrCreate<CAttribute>(ENTITY_ATTRIBUTE_ROW, id, bDetails);
}
CLevel *CEntityStore::GetLevel(DWORD id, BOOL bDetails) { return GetOrCreate<CLevel>(ENTITY_LEVEL, id, bDetails); }
CMeasure *CEntityStore::GetMeasure(DWORD id, BOOL bDetails) {
  return GetOrCreate<CMeasure>(ENTITY_MEASURE, id, bDetails);
}
CCurrency *CEntityStore::GetCurrency(DWORD id, BOOL bDetails) {
  return GetOrCreate<CCurrency>(ENTITY_CURRENCY, id, bDetails);
}

// Nothing is destroyed here. The entity stays in its map and can be handed out again, and may then
// be queued a second time.
void CEntityStore::ReleaseEntity(CZRDSEntity *pEntity) { m_released[RowOf(pEntity)].Add(pEntity); }

// Past the kKeptReleased most recent, oldest first: an entry in use again, or
// no longer its id's entity in the map, is only dropped; the others leave the
// map and are destroyed, their other entries among the kept ones dropped too.
void CEntityStore::TrimReleased(int row) {
  CTypedPtrArray<CPtrArray, CZRDSEntity *> &released = m_released[row];
  const int older = released.GetSize() - kKeptReleased;
  if (older <= 0) return;
  CTypedPtrArray<CPtrArray, CZRDSEntity *> doomed;
  for (int i = 0; i < older; ++i) {
    CZRDSEntity *pEntity = released[i];
    // An entity queued twice among the older entries passes this test once only: its first entry
    // removes it from the map, so the second no longer finds it. That keeps doomed free of
    // duplicates, and no object is deleted twice. It also needs the deletion to wait, because the
    // second entry still reads the object.
    if (pEntity->GetRefCount() != 0 || Lookup(row, pEntity->GetId()) != pEntity) continue;
    m_maps[row].RemoveKey(pEntity->GetId());
    doomed.Add(pEntity);
  }
  released.RemoveAt(0, older);
  auto isDoomed = [&doomed](CZRDSEntity *pEntity) {
    for (int j = 0; j < doomed.GetSize(); ++j)
      if (doomed[j] == pEntity) return true;
    return false;
  };
  // Walking backwards lets RemoveAt shift only entries that have already been checked.
  if (doomed.GetSize() > 0)
    for (int i = released.GetSize() - 1; i >= 0; --i)
      if (isDoomed(released[i])) released.RemoveAt(i);
  // By now neither the map nor the queue refers to these entities.
  for (int j = 0; j < doomed.GetSize(); ++j) DestroyEntity(doomed[j]);
}

void CEntityStore::DestroyEntity(CZRDSEntity *pEntity) {
  // Destructors of heap objects leave their heap current: restore ours.
  CCurrentHeapScope scope(CPrivateHeap::GetCurrent());
  delete pEntity;
}

// ---- CEntityLoader: binding --------------------------------------------------------------

CEntityLoader::~CEntityLoader() {
  // Matches the AddRef made in ReadCurrencies.
  if (m_pCurrencies) m_pCurrencies->Release();
  delete m_pOwnFilterFactory;
}

LONG CEntityLoader::Init(CEntityStore *pStore, CEntityCollectionFactory *pFactory, CDimensionList *pDimensions,
                         CZRServerAPI *pSession) {
  m_pStore = pStore;
  m_pFactory = pFactory;
  m_pSession = pSession;
  // A dimension list that is already bound stays; a later Init only refills it.
  if (!m_pDimensions) m_pDimensions = pDimensions;
  BOOL read = ReadDimensions();
  // A failed read counts as an error only if no dimensions are left from before. Currencies are
  // read either way and do not affect the result.
  LONG result = (!read && (!m_pDimensions || m_pDimensions->GetCount() == 0)) ? kNoDimensions : 0;
  ReadCurrencies();
  return result;
}

BOOL CEntityLoader::ReadDimensions() {
  if (!m_pSession || !m_pDimensions || !m_pFactory) return 0;
  WORD count = m_pSession->GetDimensionCount();
  if (count == 0) return 0;
  CDWordArray ids;
  // Ids the session already has save the server call.
  if (!m_pSession->GetDimensionIds().IsEmpty()) {
    ids.Append(m_pSession->GetDimensionIds());
  } else {
    ids.SetSize(count);
    WORD returned = 0;
    if (zrdsGetDimensionList(m_pSession->GetHandle(), ids.GetData(), count, &returned) != 0) {
      m_pSession->HandleError();
      return 0;
    }
    // The array was sized for count ids, so a larger returned number must not stretch it over
    // entries that were never filled.
    ids.SetSize(std::min(returned, count));
  }
  m_pDimensions->SetCollection(m_pFactory->MakeDimensionCollection(ids));
  return 1;
}

void CEntityLoader::ReadCurrencies() {
  if (!m_pSession || !m_pFactory) return;
  CDWordArray ids;
  const ZRDS_CURRENCY *pRecords = m_pSession->GetCurrencies();
  WORD count = pRecords ? m_pSession->GetCurrencyCount() : 0;
  for (WORD i = 0; i < count; ++i) ids.Add(pRecords[i].id);
  // Without currencies the collection holds id 0, which yields none.
  if (count == 0) ids.Add(0);
  CCurrencyCollection *pCurrencies = m_pFactory->MakeCurrencyCollection(ids);
  // The new collection is counted before the old one is released and replaced, so the member
  // always points to a live collection.
  pCurrencies->AddRef();
  if (m_pCurrencies) m_pCurrencies->Release();
  m_pCurrencies = pCurrencies;
}

// ---- CEntityLoader: entities -------------------------------------------------------------

template <class T> T *CEntityLoader::WithDetails(T *pEntity, BOOL bDetails) {
  // The load result is ignored: the entity is already in the store and is returned even if its
  // details could not be read. As the store was asked without details, they are read again on
  // every request that wants them.
  if (pEntity && bDetails) LoadDetails(pEntity);
  return pEntity;
}

CDimension *CEntityLoader::GetDimension(DWORD id, BOOL bDetails) {
  return WithDetails(m_pStore ? m_pStore->GetDimension(id, FALSE) : nullptr, bDetails);
}

CLevel *CEntityLoader::GetLevel(DWORD id, BOOL bDetails) {
  return WithDetails(m_pStore ? m_pStore->GetLevel(id, FALSE) : nullptr, bDetails);
}

CMeasure *CEntityLoader::GetMeasure(DWORD id, BOOL bDetails) {
  return WithDetails(m_pStore ? m_pStore->GetMeasure(id, FALSE) : nullptr, bDetails);
}

CAttribute *CEntityLoader::GetAttribute(DWORD id, BOOL bDetails) {
  return WithDetails(m_pStore ? m_pStore->GetAttribute(id, FALSE) : nullptr, bDetails);
}

CCurrency *CEntityLoader::GetCurrency(DWORD id, BOOL bDetails) {
  CCurrency *pCurrency = m_pStore ? m_pStore->GetCurrency(id, FALSE) : nullptr;
  // Unlike the entities above, a currency without details is not returned, though it stays in the
  // store.
  if (pCurrency && bDetails && !LoadCurrencyDetails(pCurrency)) return nullptr;
  return pCurrency;
}

CCategory *CEntityLoader::GetCategory(DWORD id, BOOL bDetails) {
  // Here the store itself does the loading, so only a new category costs a query, and one that
  // fails to load is neither kept nor returned.
  return m_pStore ? m_pStore->GetCategory(id, bDetails) : nullptr;
}

void CEntityLoader::ReleaseEntity(CZRDSEntity *pEntity) {
  if (m_pStore) m_pStore->ReleaseEntity(pEntity);
}

BOOL CEntityLoader::LoadDetails(CZRDSEntity *pEntity) {
  if (auto *p = dynamic_cast<CDimension *>(pEntity)) return LoadDimensionDetails(p);
  if (auto *p = dynamic_cast<CHierarchy *>(pEntity)) return LoadHierarchyDetails(p);
  if (auto *p = dynamic_cast<CLevel *>(pEntity)) return LoadLevelDetails(p);
  if (auto *p = dynamic_cast<CMeasure *>(pEntity)) return LoadMeasureDetails(p);
  if (auto *p = dynamic_cast<CCategory *>(pEntity)) return LoadCategoryDetails(p);
  if (auto *p = dynamic_cast<CCurrency *>(pEntity)) return LoadCurrencyDetails(p);
  return 0;
}

// ---- CEntityLoader: details steps ---------------------------------------------------------

BOOL CEntityLoader::LoadDimensionDetails(CDimension *pDimension) {
  ZRDS_DIMENSION record;
  if (pDimension->GetId() == 0 || !m_pSession || m_pSession->GetDimension(pDimension->GetId(), &record) != 0)
    return 0;
  pDimension->SetRootCategoryId(record.rootCategoryId);
  pDimension->MarkLoaded(record.status);
  return 1;
}

BOOL CEntityLoader::LoadLevelDetails(CLevel *pLevel) {
  ZRDS_LEVEL record;
  if (pLevel->GetId() == 0 || !m_pSession || m_pSession->GetLevel(pLevel->GetId(), &record) != 0) return 0;
  pLevel->MarkLoaded(record.status);
  // The owner is looked up among the bound dimensions and becomes null if the id is not there.
  pLevel->SetOwningDimension(FindDimensionById(record.dimensionId));
  return 1;
}

BOOL CEntityLoader::LoadMeasureDetails(CMeasure *pMeasure) {
  ZRDS_MEASURE record;
  if (pMeasure->GetId() == 0 || !m_pSession || m_pSession->GetMeasure(pMeasure->GetId(), &record) != 0) return 0;
  pMeasure->Fill(record);
  return 1;
}

BOOL CEntityLoader::LoadCategoryDetails(CCategory *pCategory, const ZRDS_CATEGORY *pRecord) {
  // The signed comparison refuses both 0 and ids with the top bit set, such as 0xFFFFFFFF, which
  // reads as -1.
  if (LONG(pCategory->GetId()) <= 0) return 0;
  ZRDS_CATEGORY record;
  // A record the caller already has spares one server query per category.
  if (pRecord) {
    record = *pRecord;
  } else if (!m_pSession || m_pSession->GetCategoryRecord(pCategory->GetId(), &record) != 0) {
    return 0;
  }
  pCategory->Fill(record);
  pCategory->SetOwningDimension(FindDimensionById(record.dimensionId));
  return 1;
}

BOOL CEntityLoader::LoadCurrencyDetails(CCurrency *pCurrency) {
  DWORD id = pCurrency->GetId();
  const ZRDS_CURRENCY *pRecords = m_pSession ? m_pSession->GetCurrencies() : nullptr;
  if (id == 0 || !pRecords) return 0;
  const ZRDS_CURRENCY *pRecord = nullptr;
  for (WORD i = 0; i < m_pSession->GetCurrencyCount() && !pRecord; ++i)
    if (pRecords[i].id == id) pRecord = &pRecords[i];
  if (!pRecord) return 0;
  CString code = FieldText(pRecord->code, sizeof pRecord->code);

  // The locale: the session's, unless the code names a locale of its own.
  CLocaleTable *pTable = m_pSession->GetLocaleTable();
  LocaleInfo *pCurrent = pTable ? pTable->GetSelected() : nullptr;
  // With nothing selected, English is chosen first, which also gives FindLocaleByCode a selection
  // to return to.
  if (!pCurrent && pTable) pCurrent = pTable->SelectLocale("en");
  LCID session = pCurrent ? pCurrent->GetLocaleId() : CurrentOrBuiltinLocaleInfo().GetLocaleId();
  LocaleInfo *pMatch = FindLocaleByCode(pTable, code);
  LCID lcid = session;
  if (pMatch) {
    LCID own = pMatch->GetLocaleId();
    lcid = own;
    if ((session & kPrimaryLanguageMask) != (own & kPrimaryLanguageMask)) {
      // Keeps the session's language but takes the currency's country part. For example, session
      // 0x0409 and own 0x0807 give 0x0009 | 0x0800 = 0x0809.
      LCID mixed = (session & kPrimaryLanguageMask) | (own & kSubLanguageMask) | (own & kSortIdMask);
      // The mixed id may name another country or no locale at all. It is used only if its country
      // abbreviation is still the currency's code; otherwise the currency's own locale stays.
      if (code.CompareNoCase(LocaleText(mixed, kLocaleAbbrevCountryName)) == 0) lcid = mixed;
    }
  }

  BOOL ownTexts = (pRecord->flags & 1u) != 0;
  if (ownTexts) pCurrency->SetRecordValue(pRecord->value);
  // Server texts win when bit 0 of the record's flags is set, and are the only source when no
  // locale matches the code. In the remaining case, name and symbol come from the chosen locale.
  BOOL serverTexts = ownTexts || !pMatch;
  CString symbol, country;
  if (serverTexts) {
    if (m_pSession->GetTextOfKind(symbol, id, ZRDS_TEXT_SHORT_LABEL) != 0) return 0;
    country = FieldText(pRecord->country, sizeof pRecord->country);
  } else {
    country = LocaleText(lcid, kLocaleCountryName);
    symbol = LocaleText(lcid, kLocaleCurrencySymbol);
  }
  pCurrency->SetTexts(code, symbol, country);

  DWORD defaultId = 0;
  if (zrdsGetDefaultCurrency(m_pSession->GetHandle(), &defaultId) != 0) {
    m_pSession->HandleError();
    return 0;
  }
  pCurrency->SetDefaultFlag(defaultId == id);

  CLocaleFormatter *pFormatter = nullptr;
  // Running out of memory is not an error here: the currency falls back to the shared formatter.
  // That one is passed with FALSE because it is a static that no currency may delete.
  try {
    pFormatter = new CLocaleFormatter(lcid);
  } catch (const std::bad_alloc &) {
    pFormatter = nullptr;
  }
  if (pFormatter) {
    // The formatter is built from the locale alone, so a symbol taken from the server has to be
    // set on it separately.
    if (serverTexts) pFormatter->SetCurrencySymbol(symbol);
    pCurrency->SetLocale(lcid, pFormatter, TRUE);
  } else {
    pCurrency->SetLocale(lcid, &SharedDefaultFormatter(), FALSE);
  }
  // Comes last, so a currency left early by one of the failures above is not marked as loaded.
  pCurrency->MarkLoaded(0);
  return 1;
}

const char *CEntityLoader::LoadText(CZRDSEntity *pEntity, LONG kind) {
  // From here on the real kind is used, so the text is stored and found under that kind and not
  // under the placeholder.
  if (kind == kTextKindDimensionLabel) kind = m_nDefaultLabelKind;
  // The session takes a WORD. Without the upper limit, kind 0x10003 would be cut to 3 and fetch a
  // different text.
  if (!m_pSession || kind < 0 || kind > 0xFFFF) return nullptr;
  CString text;
  if (m_pSession->GetTextOfKind(text, pEntity->GetId(), WORD(kind)) != 0) return nullptr;
  pEntity->SetText(text, text.GetLength(), kind);
  // Answered from the node just stored, never by asking GetText again: a
  // kind without a cached bit would come straight back here.
  return pEntity->FindText(kind);
}

// ---- CEntityLoader: relations and lookups -------------------------------------------------

BOOL CEntityLoader::HasChildren(CCategory *pCategory, BYTE rollup, BOOL *pFailed) {
  // Preset so that a missing session can be told from a plain no; with a session, the call gets
  // the same pointer to report its own failure.
  if (pFailed) *pFailed = !m_pSession;
  return m_pSession ? m_pSession->HasChildren(pCategory->GetId(), rollup, pFailed) : 0;
}

BOOL CEntityLoader::HasParents(CCategory *pCategory, BYTE rollup, BOOL *pFailed) {
  if (pFailed) *pFailed = !m_pSession;
  return m_pSession ? m_pSession->HasParents(pCategory->GetId(), rollup, pFailed) : 0;
}

LONG CEntityLoader::GetDepth(CCategory *pCategory) {
  // Stays 0 without a session, so an unknown depth reads the same as depth 0.
  DWORD count = 0;
  if (m_pSession) m_pSession->GetDepth(pCategory->GetId(), &count);
  return LONG(count);
}

CLevel *CEntityLoader::FindLevelByName(CDimension *pDimension, const char *pszName, LONG textKind) {
  if (!pDimension || !pszName || !*pszName || !m_pSession) return nullptr;
  CDWordArray ids;
  WORD count = 0;
  if (m_pSession->GetLevelList(ids, count) != 0) return nullptr;
  CLevel *pAnswer = nullptr;
  for (int i = 0; i < std::min<int>(count, ids.GetSize()); ++i) {
    CLevel *pLevel = GetLevel(ids[i], FALSE);
    // Comparing pointers is enough because the store keeps one object per dimension id.
    if (!pLevel || pLevel->GetDimension() != pDimension) continue;
    const char *pszText = pLevel->GetText(textKind);
    if (!pszText || std::strcmp(pszText, pszName) != 0) continue;
    // For kind 0 the first match ends the search. For other kinds the loop goes on to the end to
    // detect a second match: two levels labelled "Year" give null, not the first of them.
    if (textKind == 0) return pLevel;
    // A label must name one level only.
    if (pAnswer) return nullptr;
    pAnswer = pLevel;
  }
  return pAnswer;
}

CDimension *CEntityLoader::GetMeasuresDimension() {
  // The measures dimension is taken to be the last one in the list, so the order of that list
  // matters.
  return m_pDimensions ? static_cast<CDimension *>(m_pDimensions->GetLast()) : nullptr;
}

CDimension *CEntityLoader::FindDimensionById(DWORD id) {
  CDimensionCollection *pCollection = m_pDimensions ? m_pDimensions->GetCollection() : nullptr;
  if (id == 0 || id == kInvalidEntityId || !pCollection) return nullptr;
  // Only ids are compared during the search, so no dimension other than the match has to be
  // created.
  for (int i = 0; i < pCollection->GetCount(); ++i)
    if (pCollection->GetIdAt(i) == id) return pCollection->GetTypedAt(i, TRUE);
  return nullptr;
}

CCategory *CEntityLoader::FindCategory(CDimension *pDimension, const char *pszKey) {
  if (!pDimension || !pszKey || !m_pSession) return nullptr;
  LONG id = m_pSession->FindCategory(pDimension->GetId(), pszKey);
  return (id == 0 || id == -1) ? nullptr : GetCategory(DWORD(id), FALSE);
}

CMeasureCollection *CEntityLoader::GetMeasures() {
  if (!m_pDimensions || m_pDimensions->GetCount() == 0 || !m_pSession || !m_pFactory) return nullptr;
  CDWordArray ids;
  WORD cached = 0;
  const DWORD *pCached = m_pSession->GetMeasureIds(cached);
  if (pCached && cached) {
    ids.SetSize(cached);
    std::memcpy(ids.GetData(), pCached, size_t(cached) * sizeof(DWORD));
  } else {
    WORD count = m_pSession->GetMeasureCount();
    ids.SetSize(count);
    WORD returned = 0;
    // A count of 0 skips the call and leads to an empty collection, whereas a failed call gives
    // null.
    if (count && zrdsGetMeasureList(m_pSession->GetHandle(), ids.GetData(), count, &returned) != 0) {
      m_pSession->HandleError();
      return nullptr;
    }
    ids.SetSize(std::min(returned, count));
  }
  return m_pFactory->MakeMeasureCollection(ids);
}

// ---- CEntityLoader: resolving saved names ---------------------------------------------------

LONG CEntityLoader::NotFoundResult() {
  // Reads the error of the call that has just failed, so it must run before any other session
  // call. It does not check for a session; its callers have done so.
  return m_pSession->GetLastError() == kBadHandleError ? RESOLVE_SERVER_ERROR : RESOLVE_NOT_FOUND;
}

LONG CEntityLoader::ResolveDimension(CDimension *pDimension, CZRDSEntityInterface &out) {
  const char *pszName = pDimension->GetFirstText();
  if (!pszName) pszName = "";
  if (CDimensionCollection *pCollection = m_pDimensions ? m_pDimensions->GetCollection() : nullptr) {
    for (int i = 0; i < pCollection->GetCount(); ++i) {
      CDimension *pCandidate = pCollection->GetTypedAt(i, TRUE);
      const char *pszText = pCandidate ? pCandidate->GetText(ZRDS_TEXT_NAME) : nullptr;
      if (pszText && std::strcmp(pszText, pszName) == 0) {
        // The saved dimension is left as it was, and out receives the cube's existing object
        // instead.
        out.SetEntity(pCandidate);
        return RESOLVE_OK;
      }
    }
  }
  if (!m_pSession) return RESOLVE_NOT_FOUND;
  ZRDS_DIMENSION record;
  if (zrdsFindDimension(m_pSession->GetHandle(), pszName, &record) != 0) {
    m_pSession->HandleError();
    return NotFoundResult();
  }
  // With no match among the bound dimensions, the saved object itself takes the server's id and
  // becomes the answer.
  pDimension->SetId(record.id);
  out.SetEntity(pDimension);
  return RESOLVE_OK;
}

template <class T, class LOAD>
LONG CEntityLoader::ResolveByName(T *pEntity, CDimension *pDimension, LOAD load, CZRDSEntityInterface &out) {
  if (!pDimension || !m_pSession) {
    // A name can only be looked up within a dimension. Without one, the id and owner are cleared
    // so the entity does not keep values from another cube, and out is not touched.
    pEntity->SetId(0);
    pEntity->SetOwningDimension(nullptr);
    return RESOLVE_NOTHING;
  }
  const char *pszName = pEntity->GetFirstText();
  LONG id = m_pSession->FindCategory(pDimension->GetId(), pszName ? pszName : "");
  if (id == -1) return NotFoundResult();
  // The id must be set before load, which reads its record by that id. The load result is not
  // checked: a name that was found counts as resolved even if its details are missing.
  pEntity->SetId(DWORD(id));
  load(pEntity);
  out.SetEntity(pEntity);
  return RESOLVE_OK;
}

LONG CEntityLoader::ResolveCategory(CCategory *pCategory, CZRDSEntityInterface &out) {
  // The lambda passes no record, so the details are read from the session.
  return ResolveByName(
      pCategory, pCategory->GetDimension(), [this](CCategory *p) { LoadCategoryDetails(p); }, out);
}

LONG CEntityLoader::ResolveLevel(CLevel *pLevel, CZRDSEntityInterface &out) {
  // Level names go through the same session lookup as category names; only the details step
  // differs.
  return ResolveByName(pLevel, pLevel->GetDimension(), [this](CLevel *p) { LoadLevelDetails(p); }, out);
}
