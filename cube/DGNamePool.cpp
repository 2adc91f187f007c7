/*
 * Keeps the dimension, category and level names a report uses, saves them as XML together with
 * their ids, and on loading finds the ids those names have in the cube now open. ReadXml drives
 * the load: it clears the pool, opens the cube, reads the names, resolves them, builds the map
 * from saved to current ids, and then reads the expressions through that map. Names and resolved
 * records are matched purely by position, dimension by dimension, so their order must not change
 * between these steps. ResolveLevels adds level ids to the same map and needs the dimension
 * records that ResolveNames fills.
 */
#include "DGNamePool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "EntityInterface.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "MessageText.h"
#include "ParamBlock.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

const char kNamePoolConnectionError[] = "ZRDSConnection";
const char kNamePoolResolveError[] = "ZRX Load Error : ZRDS names failed to resolve successfully\n";

namespace {

constexpr BYTE kNameBlockType = 3;
constexpr DWORD kNameBlockVersion = 1;
constexpr BYTE kTagDimension = 1, kTagCategory = 2;
const char kLevelPrefix[] = "LC_", kLevelSuffix[] = "_LC";
constexpr int kAffixLength = 3;

// Category "North" in dimension 2 gets the key "C2:North". The leading letter keeps a level and a
// category with the same text apart, and the index does so for equal names in different
// dimensions.
CString NameKey(BOOL bLevel, int dimIndex, const char *pszName) {
  CString key;
  key.Format("%c%d:", bLevel ? 'L' : 'C', dimIndex);
  return key + pszName;
}

// DimIdx within 0 .. limit - 1; false for anything else.
BOOL ReadDimIndex(const CXMLElement *pElement, DWORD limit, int &out) {
  const CXMLAttribute *pAttr = pElement->FindAttribute("DimIdx");
  DWORD value = 0;
  // The limit is exclusive, so a limit of 0 rejects each index.
  if (!pAttr || !ParseDecimalId(pAttr->GetValueText(), value) || value >= limit) return FALSE;
  out = static_cast<int>(value);
  return TRUE;
}

// A saved id, or "unknown" (no reference id).
BOOL ReadSavedId(const CXMLElement *pElement, const char *pszAttribute, DWORD &out, BOOL &bKnown) {
  const CXMLAttribute *pAttr = pElement->FindAttribute(pszAttribute);
  if (!pAttr) return FALSE;
  out = 0;
  bKnown = std::strcmp(pAttr->GetValueText(), "unknown") != 0;
  // "unknown" succeeds with id 0 and bKnown false; a missing attribute or a text that is no
  // decimal id fails, and the callers then skip the element.
  return !bKnown || ParseDecimalId(pAttr->GetValueText(), out);
}

// Zero and the two highest DWORD values count as "not found" and never enter the id map.
BOOL IsUnresolved(DWORD id) { return id == 0 || id == 0xFFFFFFFFu || id == 0xFFFFFFFEu; }

}  // namespace

// Both callbacks capture this, so the expressions work on this very pool: one turns a saved id
// into the current one, the other registers a category by id.
CDGNamePool::CDGNamePool(CZRServerAPI *pSession, CZRDatagrid *pDatagrid)
    : m_pSession(pSession), m_pDatagrid(pDatagrid),
      m_expressions(
          pDatagrid ? pDatagrid->GetExpressionPool() : nullptr, pDatagrid ? pDatagrid->GetHeap() : nullptr,
          [this](DWORD &id) { return MapRefId(id); }, [this](DWORD id) { AddCategoryId(id); }) {}

CMainDoc *CDGNamePool::GetDocument() const { return m_pDatagrid ? m_pDatagrid->GetDocument() : nullptr; }

// ---- registration --------------------------------------------------------------------

int CDGNamePool::AddDimension(const char *pszName) {
  if (!pszName || !*pszName) return -1;
  m_bChanged = 1;
  int index = -1;
  // A name registered before keeps its index, so adding it again is harmless.
  if (m_dimensionIndex.Lookup(pszName, index)) return index;
  index = m_dimensionNames.Add(pszName);
  m_dimensionIndex.SetAt(pszName, index);
  return index;
}

// Returns -1 for an empty or unregistered name. The Add methods hand that on to AddName, which
// rejects it, so no separate test is needed there.
int CDGNamePool::FindDimension(const char *pszName) const {
  int index = -1;
  if (!pszName || !*pszName || !m_dimensionIndex.Lookup(pszName, index)) return -1;
  return index;
}

CString CDGNamePool::GetDimensionName(int index) const {
  return index >= 0 && index < m_dimensionNames.GetSize() ? m_dimensionNames[index] : CString();
}

ZRDS_DIMENSION CDGNamePool::GetDimensionRecord(int index) const {
  // Outside the resolved range the record is all zero; callers read its id 0 as "dimension not
  // resolved".
  return index >= 0 && index < m_resolvedDimensions.GetSize() ? m_resolvedDimensions[index] : ZRDS_DIMENSION{};
}

void CDGNamePool::SizeNameLists() {
  // The lists are sized once, when the first name arrives. Register the dimensions before that:
  // one added later has no list, and AddName answers -1 for it.
  if (m_categoryNames.empty()) m_categoryNames.resize(static_cast<size_t>(m_dimensionNames.GetSize()));
}

int CDGNamePool::AddName(int dimIndex, const CString &name, DWORD referenceId, BOOL bLevel) {
  m_bChanged = 1;
  SizeNameLists();
  if (dimIndex < 0 || static_cast<size_t>(dimIndex) >= m_categoryNames.size()) return -1;
  CString key = NameKey(bLevel, dimIndex, name);
  int index = -1;
  // A known name returns its old index and keeps the reference id it was first added with.
  if (m_nameIndex.Lookup(key, index)) return index;
  std::vector<NameEntry> &names = m_categoryNames[static_cast<size_t>(dimIndex)];
  // A reference id of 0 means none was given; such an entry is saved as "unknown".
  names.push_back({name, referenceId, referenceId != 0, bLevel});
  // The index counts within its dimension, so it identifies a name only together with dimIndex.
  index = static_cast<int>(names.size()) - 1;
  m_nameIndex.SetAt(key, index);
  return index;
}

int CDGNamePool::AddCategoryName(int dimIndex, const char *pszName, DWORD referenceId) {
  if (!pszName || !*pszName) return -1;
  return AddName(dimIndex, pszName, referenceId, FALSE);
}

int CDGNamePool::AddLevelName(int dimIndex, const char *pszLevelName, DWORD levelId) {
  if (!pszLevelName || !*pszLevelName) return -1;
  // The level "Year" is stored as "LC_Year_LC"; WriteXml takes the affixes off again before
  // saving.
  return AddName(dimIndex, CString(kLevelPrefix) + pszLevelName + kLevelSuffix, levelId, TRUE);
}

int CDGNamePool::AddCategory(CCategory *pCategory) {
  if (!pCategory) return -1;
  CCategoryProxy category;
  category.SetEntity(pCategory);
  return AddCategory(category);
}

int CDGNamePool::AddCategory(CCategoryInterface &category) {
  CDimensionProxy dimension;
  category.GetDimension(dimension);
  // The dimension is matched by its name, not its id; if that name was never registered, the
  // result is -1.
  int dimIndex = FindDimension(dimension.GetText(0));
  return AddCategoryName(dimIndex, category.GetText(0), category.GetId());
}

int CDGNamePool::AddCategoryId(DWORD id) {
  CEntityStore *pStore = m_pDatagrid ? m_pDatagrid->GetEntityStore() : nullptr;
  return pStore ? AddCategory(pStore->GetCategory(id, TRUE)) : -1;
}

int CDGNamePool::AddLevel(CLevelInterface &level) {
  CDimensionProxy dimension;
  level.GetDimension(dimension);
  int dimIndex = FindDimension(dimension.GetText(0));
  auto *pLevel = dynamic_cast<CLevel *>(level.GetEntity());
  // Text kind 0 is used when the level has a name, otherwise kind 2. ResolveLevels chooses between
  // the same two kinds when it searches for the saved text.
  const char *pszName = level.GetText(pLevel && pLevel->HasName() ? 0 : 2);
  return AddLevelName(dimIndex, pszName, level.GetId());
}

int CDGNamePool::GetNameCount(int dimIndex) const {
  return dimIndex >= 0 && static_cast<size_t>(dimIndex) < m_categoryNames.size()
             ? static_cast<int>(m_categoryNames[static_cast<size_t>(dimIndex)].size())
             : 0;
}

const CDGNamePool::NameEntry *CDGNamePool::GetName(int dimIndex, int index) const {
  if (index < 0 || index >= GetNameCount(dimIndex)) return nullptr;
  // Points into a vector, so it may dangle once another name is added to the same dimension.
  return &m_categoryNames[static_cast<size_t>(dimIndex)][static_cast<size_t>(index)];
}

// Measure slots beyond the first are saved as contexts only when at least
// two are visible.
void CDGNamePool::AppendFilterIds(int index, CDWordArray &filter) {
  CZRDimensionList *pLine = m_pDatagrid ? m_pDatagrid->GetDimensionLine() : nullptr;
  if (!pLine) return;
  CZRDimensionObject *pObject = pLine->GetObject(index);
  if (!pObject) return;
  if (!pLine->IsContextSaved(index)) return;
  filter.Add(pObject->GetContextId());
  // With the measure position at 3 and two visible measure slots, index 3 adds the contexts of
  // objects 3 and 4; with one visible slot it adds that of object 3 alone.
  if (index < pLine->GetMeasurePosition() || pLine->GetVisibleMeasureSlots() < 2) return;
  if (CZRDimensionObject *pNext = pLine->GetObject(index + 1)) filter.Add(pNext->GetContextId());
}

void CDGNamePool::WriteXml(CXMLElement *pConnection) {
  if (!pConnection) return;
  CXMLElement *pDataPool = pConnection->AddChild("DataPool");
  // Before the names: writing the expressions registers their categories.
  m_expressions.WriteExpressions(pDataPool);
  CMainDoc *pDocument = GetDocument();
  // Names are written only while the document's loading-or-saving flag is set. In other cases the
  // connection gets just the expressions and the filter ids.
  BOOL bSaving = pDocument && pDocument->m_bLoadingOrSaving;
  CDWordArray filter;
  POSITION pos = m_dimensionIndex.GetStartPosition();
  // The map hands out dimensions in no useful order, which is why each element carries its DimIdx.
  // A dimension without names is left out, and reading copes with the gap.
  while (pos) {
    CString name;
    int index = -1;
    m_dimensionIndex.GetNextAssoc(pos, name, index);
    if (bSaving && GetNameCount(index) > 0) {
      CXMLElement *pDimension = pDataPool->AddChild("Dimension");
      pDimension->SetAttribute("DimIdx", index);
      pDimension->SetAttribute("Code", static_cast<const char *>(name));
    }
    // Outside the saving test on purpose of the output: filter ids are collected for each
    // registered dimension, with or without names.
    AppendFilterIds(index, filter);
  }
  if (bSaving) {
    for (size_t d = 0; d < m_categoryNames.size(); ++d)
      for (const NameEntry &entry : m_categoryNames[d]) {
        CXMLElement *pName = pDataPool->AddChild(entry.bLevel ? "Level" : "ZRDSID");
        const char *pszIdAttribute = entry.bLevel ? "LevelId" : "CatId";
        if (entry.bHasReference)
          pName->SetAttribute(pszIdAttribute, static_cast<unsigned>(entry.referenceId));
        else
          pName->SetAttribute(pszIdAttribute, "unknown");
        pName->SetAttribute("DimIdx", static_cast<int>(d));
        CString code = entry.name;
        // "LC_Year_LC" has 10 characters; taking 10 - 6 = 4 from position 3 leaves "Year".
        if (entry.bLevel) code = code.Mid(kAffixLength, code.GetLength() - 2 * kAffixLength);
        pName->SetAttribute("Code", static_cast<const char *>(code));
      }
  }
  if (filter.GetSize() > 0) {
    CString ids;
    for (int i = 0; i < filter.GetSize(); ++i) {
      CString one;
      // The first id goes without a comma, giving a list such as "12,15,18".
      one.Format(i ? ",%u" : "%u", filter[i]);
      ids += one;
    }
    pConnection->AddChild("Filter")->SetAttribute("RefIds", static_cast<const char *>(ids));
  }
}

// ---- loading ---------------------------------------------------------------------------

void CDGNamePool::OpenCube(CXMLElement *pConnection) {
  // A connect string already set on the session wins over what the report says.
  CString connect = m_pSession->GetConnectString();
  if (connect.IsEmpty()) {
    const char *pszCube = pConnection->GetAttribute("Cube", "");
    // Path and cube name are joined as they are, so the saved path has to end with its own
    // separator. A server gives the remote form of prefix, server and cube separated by ";".
    if (const CXMLAttribute *pPath = pConnection->FindAttribute("Path"))
      connect = CString(pPath->GetValueText()) + pszCube;
    else if (const CXMLAttribute *pServer = pConnection->FindAttribute("Server"))
      connect = CResourceString(kRemoteMarkerMessage) + ";" + pServer->GetValueText() + ";" + pszCube;
    else
      connect = pszCube;
  }
  m_pSession->SetConnectString(connect);
  try {
    m_pSession->Open();
  } catch (CMDCException *e) {
    // Rethrown as the same object, which must therefore not be deleted here, so that the caller
    // can tell a needed logon from other failures. Those are deleted and replaced by the session's
    // status text, thrown as a CString.
    if (e->m_code == MDC_LOGON_NEEDED) throw;
    delete e;
    CString text;
    m_pSession->GetStatusText(text);
    throw text;
  }
}

void CDGNamePool::ReadDataPool(CXMLElement *pDataPool) {
  DWORD largest = 0;
  BOOL bAny = FALSE;
  for (CXMLElement *p = pDataPool->FindChild("Dimension"); p; p = p->FindNextSibling("Dimension")) {
    int index = 0;
    const CXMLAttribute *pCode = p->FindAttribute("Code");
    // The index comes from the document and sizes an array below, so it is bounded before use; an
    // element that fails the test is skipped.
    if (!pCode || !ReadDimIndex(p, kMaxDimensionIndex + 1, index)) continue;
    m_dimensionIndex.SetAt(pCode->GetValueText(), index);
    // Names stay at their saved index. If just 0 and 2 were saved, the list has three entries and
    // entry 1 is empty.
    if (index >= m_dimensionNames.GetSize()) m_dimensionNames.SetSize(index + 1);
    m_dimensionNames[index] = pCode->GetValueText();
    largest = std::max(largest, static_cast<DWORD>(index));
    bAny = TRUE;
  }
  // A largest index of 4 makes five lists. With no valid dimension there are none, and the limit
  // of 0 then rejects each name and level below.
  m_categoryNames.assign(bAny ? largest + 1 : 0, {});
  const DWORD limit = static_cast<DWORD>(m_categoryNames.size());

  for (CXMLElement *p = pDataPool->FindChild("ZRDSID"); p; p = p->FindNextSibling("ZRDSID")) {
    int index = 0;
    DWORD referenceId = 0;
    BOOL bKnown = FALSE;
    const CXMLAttribute *pCode = p->FindAttribute("Code");
    if (!pCode || !ReadDimIndex(p, limit, index) || !ReadSavedId(p, "CatId", referenceId, bKnown)) continue;
    // Appended in document order; ResolveNames sends the names in this order and BuildIdMap counts
    // on it.
    m_categoryNames[static_cast<size_t>(index)].push_back({pCode->GetValueText(), referenceId, bKnown, FALSE});
  }
  for (CXMLElement *p = pDataPool->FindChild("Level"); p; p = p->FindNextSibling("Level")) {
    int index = 0;
    DWORD levelId = 0;
    BOOL bKnown = FALSE;
    const CXMLAttribute *pCode = p->FindAttribute("Code");
    // A level without a known id is dropped, since there would be nothing to map from. Levels go
    // into a list of their own and are not sent with the names; ResolveLevels looks them up.
    if (!pCode || !ReadDimIndex(p, limit, index) || !ReadSavedId(p, "LevelId", levelId, bKnown) || !bKnown)
      continue;
    LevelInfo info;
    info.name = pCode->GetValueText();
    info.dimIndex = index;
    info.levelId = levelId;
    m_levels.Add(info);
  }
}

void CDGNamePool::ReadXml(CXMLElement *pReport) {
  Clear();
  CXMLElement *pConnection = pReport ? pReport->FindChild("ZRDSConnection") : nullptr;
  // Tested before the cube is opened, so a report without a usable connection fails without
  // touching the session.
  if (!pConnection || !pConnection->FindAttribute("Cube")) ThrowErrorText(kNamePoolConnectionError);
  OpenCube(pConnection);
  CXMLElement *pDataPool = pConnection->FindChild("DataPool");
  // A connection without a data pool is valid: the cube is open and the pool stays empty.
  if (!pDataPool) return;
  ReadDataPool(pDataPool);
  if (ResolveNames() != 0) ThrowErrorText(kNamePoolResolveError);
  // One mapped id is enough to go on. An empty map ends the load, also when the data pool held no
  // names at all.
  if (!BuildIdMap()) ThrowResourceString(kNoSavedDataMessage);
  // Comes last because the saved ids in the expressions are translated through the map built just
  // before.
  ReadExpressions(pDataPool);
}

LONG CDGNamePool::ResolveNames() {
  size_t nameCount = 0;
  for (const auto &names : m_categoryNames) nameCount += names.size();
  int dimensionCount = m_dimensionNames.GetSize();
  if (dimensionCount == 0 || nameCount == 0) return 0;
  // The call counts in 16 bits: more names go in several calls, each with
  // every dimension and the next run of names, their records in order.
  if (size_t(dimensionCount) > kNamesPerResolveCall || nameCount > size_t(INT32_MAX)) return ZRDS_E_ARGUMENT;

  // Both arrays get their full size before the first call, since each call writes straight into
  // them. Zeroing makes a record that is not filled read as unresolved, its id being 0.
  m_resolvedDimensions.SetSize(dimensionCount);
  m_resolvedCategories.SetSize(static_cast<int>(nameCount));
  std::memset(m_resolvedDimensions.GetData(), 0, sizeof(ZRDS_DIMENSION) * size_t(dimensionCount));
  std::memset(m_resolvedCategories.GetData(), 0, sizeof(ZRDS_CATEGORY) * nameCount);

  // A call also ends before its block would pass the largest block the data
  // server takes: a name's item is at most its text and nine bytes.
  constexpr DWORD kItemOverhead = 9, kEndByte = 1;
  // These three carry over from call to call: the dimension, the place within it, and the records
  // already received. If a call took four names, dimensions of 3 and 2 names would send 3 + 1
  // first, then resume at d = 1, inDimension = 1 with done = 4.
  size_t d = 0, inDimension = 0, done = 0;
  while (done < nameCount) {
    CParamBlock block;
    block.Begin(kNameBlockType, kNameBlockVersion);
    for (int i = 0; i < dimensionCount; ++i) {
      block.WriteTag(kTagDimension);
      if (block.WriteString(m_dimensionNames[i]) != PB_OK) return PB_STRING_FAILED;
    }
    size_t inCall = 0;
    // The reset of inDimension belongs to the step to the next dimension. The break for a full
    // call skips that step, so the place within the dimension survives.
    for (; d < m_categoryNames.size(); inDimension = 0, ++d) {
      const std::vector<NameEntry> &names = m_categoryNames[d];
      for (; inDimension < names.size(); ++inDimension, ++inCall) {
        const CString &name = names[inDimension].name;
        DWORD room = CParamBlock::kMaxAttachLength - block.GetWrittenLength();
        // The test on inCall lets each call take at least one name; without it a name that does
        // not fit would leave the outer loop running forever.
        if (inCall > 0 && (inCall == kNamesPerResolveCall ||
                           DWORD(name.GetLength()) + kItemOverhead + kEndByte > room))
          break;
        block.WriteTag(kTagCategory);
        block.WriteUnsigned(static_cast<DWORD>(d));
        // A name too long for a string item fails the load instead of being cut.
        if (block.WriteString(name) != PB_OK) return PB_STRING_FAILED;
      }
      if (inDimension < names.size()) break;  // the call is full within this dimension
    }
    block.End();
    // Each call fills the dimension records afresh from the start, while its category records go
    // behind those of the calls before it.
    WORD status = m_pSession->ResolveNames(block.GetData(), static_cast<WORD>(dimensionCount),
                                           m_resolvedDimensions.GetData(), static_cast<WORD>(inCall),
                                           m_resolvedCategories.GetData() + done);
    if (status != 0) return status;
    done += inCall;
  }
  return 0;
}

BOOL CDGNamePool::BuildIdMap() {
  int record = 0;
  for (const auto &names : m_categoryNames)
    for (const NameEntry &entry : names) {
      // Fewer records than names means that the two no longer match by position, so no map is
      // reported.
      if (record >= m_resolvedCategories.GetSize()) return FALSE;
      DWORD id = m_resolvedCategories[record++].id;
      // A name saved as "unknown" still uses up its record, which keeps the count in step, but has
      // no old id to map from.
      if (!IsUnresolved(id) && entry.bHasReference) m_idMap.SetAt(entry.referenceId, id);
    }
  return m_idMap.GetCount() > 0;
}

BOOL CDGNamePool::MapRefId(DWORD &id) const {
  DWORD current = 0;
  // An id that is not in the map is left as it was.
  if (!m_idMap.Lookup(id, current)) return FALSE;
  id = current;
  return TRUE;
}

// Falls back to the root of the dimension the id was saved under: if saved id 57 belonged to
// dimension 1 and no longer resolves, the id becomes that of dimension 1's root category.
BOOL CDGNamePool::MapRefIdOrRoot(DWORD &id) {
  if (MapRefId(id)) return TRUE;
  CEntityStore *pStore = m_pDatagrid ? m_pDatagrid->GetEntityStore() : nullptr;
  for (size_t d = 0; d < m_categoryNames.size(); ++d)
    for (const NameEntry &entry : m_categoryNames[d]) {
      // Levels are passed over, because a root category could not stand in for a level id.
      if (entry.bLevel || !entry.bHasReference || entry.referenceId != id) continue;
      DWORD dimensionId = GetDimensionRecord(static_cast<int>(d)).id;
      CDimension *pDimension = pStore && dimensionId ? pStore->GetDimension(dimensionId, TRUE) : nullptr;
      CCategory *pRoot = pDimension ? pDimension->GetRootCategory() : nullptr;
      // The first name with this id decides; if its dimension has no root, the search ends without
      // trying other dimensions.
      if (!pRoot) return FALSE;
      id = pRoot->GetId();
      return TRUE;
    }
  return FALSE;
}

void CDGNamePool::ResolveLevels() {
  CEntityLoader *pLoader = m_pDatagrid ? m_pDatagrid->GetLoader() : nullptr;
  if (!pLoader || !pLoader->GetStore()) return;
  for (int i = 0; i < m_levels.GetSize(); ++i) {
    const LevelInfo &info = m_levels[i];
    // Id 0 marks a dimension that did not resolve; its levels are skipped and their ids stay
    // unmapped.
    DWORD dimensionId = GetDimensionRecord(info.dimIndex).id;
    CDimension *pDimension = dimensionId ? pLoader->GetDimension(dimensionId, TRUE) : nullptr;
    CCategory *pRoot = pDimension ? pDimension->GetRootCategory() : nullptr;
    if (!pRoot) continue;
    CDWordArray below;
    WORD count = 0;
    DWORD rootId = pRoot->GetId();
    if (m_pSession->GetChildLevels(&rootId, 1, below, count) != 0 || count == 0 || below.GetSize() == 0) continue;
    CLevel *pFirst = pLoader->GetLevel(below[0], TRUE);
    // The first level below the root decides which text the search compares: kind 0 if that level
    // has a name, otherwise kind 2.
    LONG kind = pFirst && pFirst->HasName() ? 0 : 2;
    if (CLevel *pFound = pLoader->FindLevelByName(pDimension, info.name.GetString(), kind))
      m_idMap.SetAt(info.levelId, pFound->GetId());
  }
}

// Empties names, records, indexes and the id map together, since they refer to each other by
// position. The session and the datagrid stay attached, and the pool counts as unchanged
// afterwards.
void CDGNamePool::Clear() {
  m_dimensionNames.RemoveAll();
  m_categoryNames.clear();
  m_resolvedDimensions.RemoveAll();
  m_resolvedCategories.RemoveAll();
  m_levels.RemoveAll();
  m_nameIndex.RemoveAll();
  m_dimensionIndex.RemoveAll();
  m_idMap.RemoveAll();
  m_expressions.Clear();
  m_bChanged = 0;
}
