/*
 * Keeps the category at which each dimension of the cube is sliced and flattens those choices into
 * an array of coordinate words. Build fills one entry per dimension, measures last, adds a copy of
 * the measures entry as a second slot and tries to preselect a measure in each. Later changes pass
 * through SetContextAt, which updates the entry, then its word, then the data manager's caches and
 * the datagrid's refresh flags. All measure slots share the single word at the measure position,
 * which stands for the current slot. Build must run first, since it sets the session, notifier and
 * document used afterwards.
 */
#include "ZRDimensionList.h"

#include <algorithm>

#include "DataManager.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

// ---- CZRDimensionObject ------------------------------------------------------------

CZRDimensionObject &CZRDimensionObject::operator=(const CZRDimensionObject &other) {
  if (this == &other) return *this;
  m_record = other.m_record;
  m_root.category.Assign(other.m_root.category);
  m_root.measure = other.m_root.measure;
  m_context.category.Assign(other.m_context.category);
  m_context.measure = other.m_context.measure;
  m_nLabelMode = other.m_nLabelMode;
  m_name = other.m_name;
  m_pStore = other.m_pStore;
  return *this;
}

// The measure is zeroed before any lookup, so a null category, a failed server call or a category
// of another dimension leaves 0. GetContextValue reads that 0 as "use the category id".
void CZRDimensionObject::Hold(CCategoryHolder &holder, CCategory *pCategory, CZRServerAPI *pSession) {
  holder.category.SetEntity(pCategory);
  holder.measure = 0;
  if (!pCategory || !pSession) return;
  DWORD dimensionId = 0;
  if (pSession->GetCategoryDimension(pCategory->GetId(), dimensionId) != ZRS_OK) return;
  if (dimensionId != pSession->GetMeasuresDimensionId()) return;
  DWORD measure = 0;
  if (pSession->FindMeasureCategory(pCategory->GetId(), measure) == ZRS_OK) holder.measure = measure;
}

LONG CZRDimensionObject::Init(CZRServerAPI *pSession, CEntityStore *pStore, DWORD dimensionId,
                              CMeasureProxy *pMeasure) {
  m_pStore = pStore;
  if (!pSession || !pStore) return DL_FAILED;
  CDimension *pDimension = pStore->GetDimension(dimensionId, TRUE);
  if (!pDimension) return DL_FAILED;
  if (pSession->GetDimension(dimensionId, &m_record) != ZRS_OK) return DL_FAILED;
  const char *pszName = pDimension->GetText(0);
  m_name = pszName ? pszName : "";
  Hold(m_root, pDimension->GetRootCategory(), pSession);
  // A new entry is sliced at its root, which means the whole dimension, until SetContext moves it.
  m_context.category.Assign(m_root.category);
  m_context.measure = m_root.measure;
  // Build passes pMeasure for the last dimension only, and a root without a measure leaves the
  // proxy untouched.
  if (pMeasure && m_root.measure) pMeasure->SetEntity(pStore->GetMeasure(m_root.measure, TRUE));
  return DL_OK;
}

BOOL CZRDimensionObject::GetRoot(CCategoryInterface &out) const {
  out.Assign(m_root.category);
  return out.HasEntity();
}

BOOL CZRDimensionObject::GetContext(CCategoryInterface &out) const {
  out.Assign(m_context.category);
  return out.HasEntity();
}

LONG CZRDimensionObject::SetContext(CZRServerAPI *pSession, DWORD categoryId) {
  // The root's holder already carries its measure, so going back to the root needs neither the
  // store nor the server.
  if (categoryId == GetRootId()) {
    m_context.category.Assign(m_root.category);
    m_context.measure = m_root.measure;
    return DL_OK;
  }
  CCategory *pCategory = m_pStore ? m_pStore->GetCategory(categoryId, TRUE) : nullptr;
  if (!pCategory) return DL_NO_CATEGORY;
  Hold(m_context, pCategory, pSession);
  return DL_OK;
}

CString CZRDimensionObject::GetLabel() {
  const char *pszText = nullptr;
  if (m_nLabelMode == 1) pszText = m_context.category.GetText(1);
  // Only a null text falls back to kind 2; an empty kind 1 text is kept as the label.
  if (!pszText) pszText = m_context.category.GetText(2);
  return CString(pszText ? pszText : "");
}

// ---- CZRDimensionList ----------------------------------------------------------------

LONG CZRDimensionList::Build(CZRServerAPI *pSession, CZRDataManager *pNotifier, CMainDoc *pDocument) {
  m_pSession = pSession;
  m_pNotifier = pNotifier;
  m_pDocument = pDocument;
  if (!pSession || !pDocument || !pDocument->GetDatagrid()) return DL_FAILED;
  CEntityStore *pStore = pDocument->GetDatagrid()->GetEntityStore();
  int count = pSession->GetDimensionCount();
  if (count == 0) return DL_NOTHING;

  CDWordArray ids;
  // The session's own id list is preferred; the server is asked only when that list is empty.
  if (pSession->GetDimensionIds().GetSize() > 0) {
    ids.SetSize(pSession->GetDimensionIds().GetSize());
    for (int i = 0; i < ids.GetSize(); ++i) ids[i] = pSession->GetDimensionIds()[i];
  } else {
    ids.SetSize(count);
    WORD got = 0;
    if (zrdsGetDimensionList(pSession->GetHandle(), ids.GetData(), static_cast<WORD>(count), &got) != 0)
      return DL_FAILED;
    // The buffer holds count ids, so a larger number reported by the server is cut to what was
    // allotted.
    ids.SetSize(std::min<int>(got, count));
  }
  count = ids.GetSize();
  if (count == 0) return DL_NOTHING;

  // Emptying the array first gives each entry its defaults again; Init does not reset the label
  // mode, so a mode from an earlier Build would otherwise stay.
  m_objects.RemoveAll();
  m_objects.SetSize(count);
  m_contextIds.SetSize(count + 1);
  m_nCurrentMeasureSlot = 0;
  // The last id is taken as the measures dimension. With 4 dimensions the position and the base
  // are 3, and the measure slots are entries 3, 4 and so on.
  m_nMeasurePosition = m_nMeasureBase = count - 1;
  m_nMeasureSlotCapacity = m_nVisibleMeasureSlots = 1;
  LONG result = DL_OK;
  for (int i = 0; i < count && result == DL_OK; ++i) {
    result = m_objects[i].Init(pSession, pStore, ids[i], i == count - 1 ? &m_currentMeasure : nullptr);
    m_contextIds[i] = m_objects[i].GetContextValue();
  }
  m_contextIds[count] = 0;
  m_dwMeasuresDimensionId = ids[count - 1];
  // This has to follow the Init loop, because the second slot is a copy of the finished measures
  // entry, and precede the preselection, which writes to that slot.
  SetMeasureSlotCount(2);
  // One slot is visible at this point, so this stops a cube that has only a single dimension.
  if (m_nVisibleMeasureSlots >= count) return DL_NOTHING;

  if (!StartsWithMeasures(pStore)) return DL_NOTHING;

  WORD measureCount = 0;
  const DWORD *pMeasures = pSession->GetMeasureIds(measureCount);
  for (int slot = 0; slot < 2 && slot < measureCount; ++slot)
    SetContextCategory(pMeasures[slot], m_nMeasureBase + slot, 0);
  // SetContextAt notifies only when a context changes; this call clears the caches for the rebuilt
  // line in any case.
  Notify();
  return result;
}

BOOL CZRDimensionList::StartsWithMeasures(CEntityStore *pStore) {
  CCategory *pRoot = pStore ? pStore->GetCategory(m_objects[m_nMeasurePosition].GetRootId(), TRUE) : nullptr;
  // Children outside the rollup count too, so a root that has only such children still gets its
  // measures preselected.
  return pRoot && (pRoot->HasChildren() || pRoot->HasNonRollupChildren());
}

DWORD CZRDimensionList::GetLoadedContext(int index) {
  CZRDimensionObject *pObject = GetObject(index);
  if (!pObject) return 0;
  if (IsContextSaved(index)) return pObject->GetContextId();
  const int slot = index - m_nMeasureBase;
  WORD measureCount = 0;
  const DWORD *pMeasures = m_pSession && slot >= 0 && slot < 2 ? m_pSession->GetMeasureIds(measureCount) : nullptr;
  CEntityStore *pStore = m_pDocument && m_pDocument->GetDatagrid() ? m_pDocument->GetDatagrid()->GetEntityStore() : nullptr;
  // These conditions mirror Build's preselection: two slots at most, more than one dimension and a
  // measures root with children. A change to either place needs the same change in the other.
  if (pMeasures && slot < measureCount && m_nMeasurePosition > 0 && StartsWithMeasures(pStore)) return pMeasures[slot];
  return pObject->GetRootId();
}

void CZRDimensionList::Notify() {
  if (m_bNotify && m_pNotifier) m_pNotifier->ClearAllCaches();
}

DWORD CZRDimensionList::GetMeasureDimensionId() const {
  return m_nMeasurePosition < m_objects.GetSize() ? m_objects[m_nMeasurePosition].GetDimensionId() : 0;
}

CZRDimensionObject *CZRDimensionList::GetObject(int index) {
  return index >= 0 && index < m_objects.GetSize() ? &m_objects[index] : nullptr;
}

const DWORD *CZRDimensionList::GetContextIds(int &count) const {
  // The array has one more word than is reported, a trailing 0 set by Build. The count stays at
  // one per dimension however many measure slots exist.
  count = m_objects.GetSize() ? m_nMeasureBase + 1 : 0;
  return m_contextIds.GetData();
}

int CZRDimensionList::FindDimension(DWORD dimensionId) const {
  // The search stops at the measure position, so the measures dimension is found at its first slot
  // and never at a further one. With 4 dimensions and 2 slots it looks at entries 0 to 3 and skips
  // 4.
  int dimensions = std::min(m_objects.GetSize(), m_nMeasurePosition + 1);
  for (int i = 0; i < dimensions; ++i)
    if (m_objects[i].GetDimensionId() == dimensionId) return i;
  return -1;
}

DWORD CZRDimensionList::GetContextOfDimension(DWORD dimensionId) const {
  int index = FindDimension(dimensionId);
  return index < 0 ? 0 : m_objects[index].GetContextId();
}

DWORD CZRDimensionList::GetMeasureContext() const {
  return m_nMeasurePosition < m_objects.GetSize() ? m_objects[m_nMeasurePosition].GetContextValue() : 0;
}

void CZRDimensionList::GetMeasureLabel(CString &out) {
  CZRDimensionObject *pObject = GetObject(m_nMeasurePosition);
  out = pObject ? pObject->GetLabel() : CString();
}

BOOL CZRDimensionList::GetLabelOfContext(DWORD categoryId, CString &out) {
  // Further measure slots are searched as well, and category ids are compared, not the measure
  // values kept in the context words.
  for (int i = 0; i < m_objects.GetSize(); ++i)
    if (m_objects[i].GetContextId() == categoryId) {
      out = m_objects[i].GetLabel();
      return TRUE;
    }
  return FALSE;
}

// The caller names the entry, which is the way to reach a measure slot after the first. The
// category must belong to that entry's dimension.
LONG CZRDimensionList::SetContextCategory(DWORD categoryId, int index, int flag) {
  DWORD dimensionId = 0;
  if (!m_pSession || m_pSession->GetCategoryDimension(categoryId, dimensionId) != ZRS_OK ||
      FindDimension(dimensionId) < 0)
    return DL_NO_DIMENSION;
  CZRDimensionObject *pObject = GetObject(index);
  if (!pObject || pObject->GetDimensionId() != dimensionId) return DL_NO_CATEGORY;
  return SetContextAt(categoryId, flag, index);
}

// The entry is found from the category's dimension, so a measure always lands in the first slot,
// whichever slot is current.
LONG CZRDimensionList::SetContext(DWORD categoryId, int flag) {
  DWORD dimensionId = 0;
  if (!m_pSession || m_pSession->GetCategoryDimension(categoryId, dimensionId) != ZRS_OK) return DL_NO_DIMENSION;
  int index = FindDimension(dimensionId);
  if (index < 0) return DL_NO_DIMENSION;
  return SetContextAt(categoryId, flag, index);
}

LONG CZRDimensionList::SetContextAt(DWORD categoryId, int, int index) {
  CZRDimensionObject *pObject = GetObject(index);
  if (!pObject) return DL_NO_CATEGORY;
  DWORD oldContext = pObject->GetContextId();
  LONG result = pObject->SetContext(m_pSession, categoryId);
  // A category the store cannot give leaves the context and its id as they were.
  if (result != DL_OK) return result;
  if (index < m_nMeasurePosition)
    m_contextIds[index] = categoryId;
  else if (index - m_nMeasureBase == m_nCurrentMeasureSlot)
    m_contextIds[m_nMeasurePosition] = pObject->GetContextValue();
  if (categoryId != oldContext) Notify();
  // The flag is raised even when the same category is set again, unlike the cache clearing above.
  if (m_pDocument && m_pDocument->GetDatagrid())
    m_pDocument->GetDatagrid()->AddRefreshFlags(CZRDatagrid::REFRESH_CLEAR_ALL_SUPPRESSION);
  return result;
}

int CZRDimensionList::SetMeasureSlotCount(int n) {
  if (n < 2) n = 1;
  int old = m_nMeasureSlotCapacity;
  m_nMeasureSlotCapacity = n;
  if (m_nMeasurePosition < m_objects.GetSize()) {
    int oldSize = m_objects.GetSize();
    m_objects.SetSize(m_nMeasureBase + n);
    // Added slots start as copies of the first slot, with its context and label mode. Going from 2
    // to 4 slots at base 3 grows the array from 5 to 7 entries and fills 5 and 6.
    for (int i = oldSize; i < m_objects.GetSize(); ++i) m_objects[i] = m_objects[m_nMeasurePosition];
  }
  // Both numbers are pulled back within the new capacity, but growing the capacity does not show
  // more slots; SetVisibleMeasureSlots does that.
  m_nVisibleMeasureSlots = std::min(m_nVisibleMeasureSlots, n);
  m_nCurrentMeasureSlot = std::min(m_nCurrentMeasureSlot, n - 1);
  return old;
}

int CZRDimensionList::SetVisibleMeasureSlots(int n) {
  int old = m_nVisibleMeasureSlots;
  // With a capacity of 2, asking for 5 gives 2 and asking for 0 gives 1. The former number is
  // returned so that a caller can restore it.
  m_nVisibleMeasureSlots = std::clamp(n, 1, m_nMeasureSlotCapacity);
  return old;
}

int CZRDimensionList::SetCurrentMeasureSlot(int index) {
  int old = m_nCurrentMeasureSlot;
  if (index == old) return old;
  m_nCurrentMeasureSlot = std::clamp(index, 0, m_nMeasureSlotCapacity - 1);
  // The shared measure word is reloaded from the chosen slot, so the coordinates from
  // GetContextIds switch to that slot's measure.
  if (CZRDimensionObject *pSlot = GetObject(m_nMeasureBase + m_nCurrentMeasureSlot))
    m_contextIds[m_nMeasurePosition] = pSlot->GetContextValue();
  return old;
}
