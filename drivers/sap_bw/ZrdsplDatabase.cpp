/*
 * Holds the lifetime of a cube model and the helpers its metadata records share. A schema GUID is
 * mapped to a record type number, and that number then selects how a record is copied or its texts
 * freed. Restriction values for the schema rowsets are kept as an array of VARIANTs that owns its
 * strings. The level lookup works on the levels already loaded into the model, reached through the
 * driver's connection number.
 */
#include "ZrdsplDatabase.h"

#include <algorithm>
#include <new>

#include "ZrdsplConnect.h"
#include "ZrdsplDriver.h"
#include "ZrdsplStrings.h"

using namespace vqole;

// ---------------------------------------------------------------- model

CZRDSPLDatabase::CZRDSPLDatabase(CZRDSPLDriver *driver) : m_pDriver(driver) {
  m_pMapUniqueName.reserve(10);
}

// Frees the dimensions with their hierarchies first, then the measures and levels, then the
// connections, and the categories last, since their dump needs a connection number.
CZRDSPLDatabase::~CZRDSPLDatabase() {
  for (auto &[id, dimension] : m_pMapDimId) {
    for (auto &[hid, hierarchy] : dimension->m_pMapHierarchyId) zrdsplFreeObjectTexts(ZRDSPL_TYPE_HIERARCHY, hierarchy.get());
    dimension->m_pMapHierarchyId.clear();
    zrdsplFreeObjectTexts(ZRDSPL_TYPE_DIMENSION, dimension.get());
  }
  m_pMapDimId.clear();
  m_pMapMeasureId.clear();
  m_pMapLevelId.clear();
  WORD lastConnection = 0;
  for (auto &[key, connect] : m_pConnections) {
    // The number must be read before the reset destroys the connection. With several connections
    // the last one in map order labels the dump.
    if (connect) lastConnection = connect->m_nConnection;
    connect.reset();  // ends the session
  }
  m_pConnections.clear();
  DumpAndFreeCategories(lastConnection);
  m_pConnectionNumbers.clear();
  m_pMapUniqueName.clear();
}

// Logs each loaded category with its id and the given connection number, then empties the category
// map. The table heading is written just when there are categories and the log is open.
void CZRDSPLDatabase::DumpAndFreeCategories(WORD connection) {
  if (!m_pMapCatId.empty() && zrdsplLogIsOpen()) {
    zrdsplLogText("\t%7s\t%s\t%-25s\n", "ZRDS ID", "Connection", "Category Unique Name");
    zrdsplLogText("\t%7s\t%s\t%-25s\n", "-------", "----------", "--------------------");
  }
  // Listed in id order, which is the order the objects were loaded.
  std::vector<DWORD> ids;
  ids.reserve(m_pMapCatId.size());
  for (const auto &[id, object] : m_pMapCatId) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (DWORD id : ids) {
    CZRDSPLObject *object = m_pMapCatId[id].get();
    // Objects of a kind above 8 are neither listed nor cleared here, but are still dropped with
    // the map below.
    if (!object || object->m_nKind > 8) continue;
    zrdsplLogText("\n\t#%d\tc%d\t\t%-25s", static_cast<int>(id), connection, object->m_strUniqueName.c_str());
    zrdsplFreeObjectTexts(ZRDSPL_TYPE_MEMBER, object);
  }
  m_pMapCatId.clear();
}

// ---------------------------------------------------------------- records

namespace {

// Copies every field but the GUID, which keeps the destination's value.
template <class T>
void CopyKeepingGuid(T &dst, const T &src, ZRDSPL_GUID T::*guid) {
  // The whole record is assigned and the GUID put back afterwards, so a field added to the record
  // is copied without a change here.
  ZRDSPL_GUID kept = dst.*guid;
  dst = src;
  dst.*guid = kept;
}

template <class T>
bool CopyAs(CZRDSPLRecord *dst, const CZRDSPLRecord *src, ZRDSPL_GUID T::*guid) {
  // Both records must really be of type T. A mismatch or a null gives false and leaves the
  // destination unchanged.
  auto *d = dynamic_cast<T *>(dst);
  auto *s = dynamic_cast<const T *>(src);
  if (!d || !s) return false;
  // A null member pointer stands for a record type with no GUID to keep, as with members and
  // catalogs.
  if (guid) CopyKeepingGuid(*d, *s, guid);
  else *d = *s;
  return true;
}

bool CopyDimension(CZRDSPLRecord *dst, const CZRDSPLRecord *src) {
  auto *d = dynamic_cast<CZRDSPLDimension *>(dst);
  auto *s = dynamic_cast<const CZRDSPLDimension *>(src);
  if (!d || !s) return false;
  ZRDSPL_GUID kept = d->DIMENSION_GUID;
  // Assigns just the ZRDSPL_DIMENSION_FIELDS part; whatever CZRDSPLDimension adds to it stays as
  // it was in the destination.
  static_cast<ZRDSPL_DIMENSION_FIELDS &>(*d) = *s;
  d->DIMENSION_GUID = kept;
  return true;
}

}  // namespace

// Returns the destination in every case, so a caller can't tell from the result whether anything
// was copied; a failure shows in the log alone.
CZRDSPLRecord *zrdsplCopyObject(CZRDSPLRecord *destination, const CZRDSPLRecord *source, WORD type) {
  bool copied = true;
  if (destination && source) {
    switch (type) {
      case ZRDSPL_TYPE_CUBE: copied = CopyAs<CZRDSPLCube>(destination, source, &CZRDSPLCube::CUBE_GUID); break;
      case ZRDSPL_TYPE_DIMENSION: copied = CopyDimension(destination, source); break;
      case ZRDSPL_TYPE_MEASURE:
        copied = CopyAs<CZRDSPLMeasure>(destination, source, &CZRDSPLMeasure::MEASURE_GUID);
        break;
      case ZRDSPL_TYPE_HIERARCHY:
        copied = CopyAs<CZRDSPLHierarchy>(destination, source, &CZRDSPLHierarchy::HIERARCHY_GUID);
        break;
      case ZRDSPL_TYPE_LEVEL: copied = CopyAs<CZRDSPLLevel>(destination, source, &CZRDSPLLevel::LEVEL_GUID); break;
      case ZRDSPL_TYPE_MEMBER: copied = CopyAs<CZRDSPLObject>(destination, source, nullptr); break;
      case ZRDSPL_TYPE_CATALOG: copied = CopyAs<CZRDSPLCatalog>(destination, source, nullptr); break;
      default: break;  // properties and other types carry nothing to copy
    }
  }
  // The same line is logged for a null record and for a record whose class doesn't fit the type.
  if (!destination || !source || !copied)
    zrdsplLogLine(0, ZRDSPL_LOG_ALWAYS, "*E* NULL object was received in zrdsplCopyObject\n");
  return destination;
}

// Empties the texts but keeps the record and its numbers. The type must match the record's class:
// on a mismatch or a null record the cast gives null and nothing happens.
void zrdsplFreeObjectTexts(WORD type, CZRDSPLRecord *record) {
  auto clear = [](auto &...texts) { (texts.clear(), ...); };
  switch (type) {
    case ZRDSPL_TYPE_CUBE:
      if (auto *r = dynamic_cast<CZRDSPLCube *>(record))
        clear(r->CATALOG_NAME, r->SCHEMA_NAME, r->CUBE_NAME, r->CUBE_TYPE, r->CREATED_ON, r->LAST_SCHEMA_UPDATE,
              r->LAST_DATA_UPDATE);
      break;
    case ZRDSPL_TYPE_DIMENSION:
      if (auto *r = dynamic_cast<CZRDSPLDimension *>(record))
        clear(r->CATALOG_NAME, r->CUBE_NAME, r->DIMENSION_NAME, r->DIMENSION_UNIQUE_NAME, r->DIMENSION_CAPTION,
              r->DEFAULT_HIERARCHY, r->m_strRootMember);
      break;
    case ZRDSPL_TYPE_MEASURE:
      if (auto *r = dynamic_cast<CZRDSPLMeasure *>(record))
        clear(r->CATALOG_NAME, r->CUBE_NAME, r->MEASURE_NAME, r->MEASURE_UNIQUE_NAME, r->MEASURE_CAPTION,
              r->m_strFormat, r->m_strFormatString, r->MEASURE_UNITS, r->EXPRESSION);
      break;
    case ZRDSPL_TYPE_HIERARCHY:
      if (auto *r = dynamic_cast<CZRDSPLHierarchy *>(record))
        clear(r->CATALOG_NAME, r->CUBE_NAME, r->DIMENSION_UNIQUE_NAME, r->HIERARCHY_NAME, r->HIERARCHY_UNIQUE_NAME,
              r->HIERARCHY_CAPTION, r->DEFAULT_MEMBER, r->ALL_MEMBER);
      break;
    case ZRDSPL_TYPE_LEVEL:
      if (auto *r = dynamic_cast<CZRDSPLLevel *>(record))
        clear(r->CATALOG_NAME, r->CUBE_NAME, r->DIMENSION_UNIQUE_NAME, r->HIERARCHY_UNIQUE_NAME, r->LEVEL_NAME,
              r->LEVEL_UNIQUE_NAME, r->LEVEL_CAPTION);
      break;
    case ZRDSPL_TYPE_MEMBER:
      if (auto *r = dynamic_cast<CZRDSPLObject *>(record)) {
        clear(r->m_strHierarchyUniqueName, r->m_strCaption, r->m_strUniqueName);
        // A member also drops its two stored child lists, with and without rollup.
        r->m_pChildrenRollup.reset();
        r->m_pChildrenNoRollup.reset();
      }
      break;
    default:
      break;
  }
}

// The GUIDs are compared by value, and a schema not in the table gives ZRDSPL_TYPE_OTHER, which
// the copying and freeing switches treat as nothing to do.
WORD zrdsplGetSchemaType(const GUID &schema) {
  struct Entry {
    const GUID *guid;
    WORD type;
  };
  const Entry table[] = {
      {&MDSCHEMA_CUBES, ZRDSPL_TYPE_CUBE},         {&MDSCHEMA_DIMENSIONS, ZRDSPL_TYPE_DIMENSION},
      {&MDSCHEMA_MEASURES, ZRDSPL_TYPE_MEASURE},   {&MDSCHEMA_HIERARCHIES, ZRDSPL_TYPE_HIERARCHY},
      {&MDSCHEMA_LEVELS, ZRDSPL_TYPE_LEVEL},       {&MDSCHEMA_MEMBERS, ZRDSPL_TYPE_MEMBER},
      {&MDSCHEMA_PROPERTIES, ZRDSPL_TYPE_PROPERTY}, {&DBSCHEMA_CATALOGS, ZRDSPL_TYPE_CATALOG},
  };
  for (const Entry &e : table)
    if (*e.guid == schema) return e.type;
  return ZRDSPL_TYPE_OTHER;
}

// ---------------------------------------------------------------- restrictions

CZRDSPLRestrictions::CZRDSPLRestrictions() {
  // A failed allocation leaves the array null instead of throwing; SetText and SetNumber then
  // return false.
  pRgRestrictions.reset(new (std::nothrow) VARIANT[kMaxRestrictions]);
  if (!pRgRestrictions) return;
  for (ULONG i = 0; i < kMaxRestrictions; ++i) VariantInit(&pRgRestrictions[i]);
}

CZRDSPLRestrictions::~CZRDSPLRestrictions() {
  if (!pRgRestrictions) return;
  // Frees the strings that SetText stored.
  for (ULONG i = 0; i < kMaxRestrictions; ++i) VariantClear(&pRgRestrictions[i]);
}

// Numbers count from 1, so restriction 1 lies in element 0. The setters don't touch cRestrictions;
// the caller sets how many are in use, as the cube browse does.
bool CZRDSPLRestrictions::SetText(ULONG number, const std::string &text) {
  if (!pRgRestrictions || number < 1 || number > kMaxRestrictions) return false;
  VARIANT &v = pRgRestrictions[number - 1];
  // Clearing first frees an earlier string and leaves the restriction empty if the new string
  // can't be allocated.
  VariantClear(&v);
  std::u16string wide = AnsiToWide(text.c_str());
  BSTR value = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!value) return false;
  v.vt = VT_BSTR;
  v.bstrVal = value;
  return true;
}

bool CZRDSPLRestrictions::SetNumber(ULONG number, VARTYPE type, LONG value) {
  if (!pRgRestrictions || number < 1 || number > kMaxRestrictions) return false;
  VARIANT &v = pRgRestrictions[number - 1];
  VariantClear(&v);
  v.vt = type;
  // The value is written as a 32-bit number whatever the type, so the type should be an integer
  // one of at most that width.
  v.lVal = value;
  return true;
}

// ---------------------------------------------------------------- level lookup

WORD zrdsplFindLevelId(CZRDSPLDriver *driver, WORD connection, DWORD dimensionId, const char *hierarchyUniqueName,
                       LONG levelNumber, DWORD *levelId) {
  // This early return sets no driver message and leaves *levelId alone; the later failures set the
  // message and leave it 0.
  if (!driver || !levelId) return 3;
  CZRDSPLDepth depth(driver);
  zrdsplLogLine(driver->Depth(), ZRDSPL_LOG_LEVELS, "---- zrdsplGetLevelId c%d\n", connection);
  *levelId = 0;
  if (CZRDSPLDatabase *model = zrdsplModelOf(driver, connection)) {
    std::string_view name = hierarchyUniqueName ? hierarchyUniqueName : "";
    // A level number is unique just within a hierarchy, so the dimension, the hierarchy name and
    // the number must all match. The name is compared exactly, letter case included.
    for (const auto &[id, level] : model->m_pMapLevelId) {
      if (level->m_rec.dimensionId == dimensionId && level->HIERARCHY_UNIQUE_NAME == name &&
          level->LEVEL_NUMBER == levelNumber) {
        *levelId = id;
        return 0;
      }
    }
    zrdsplLogLine(driver->Depth(), ZRDSPL_LOG_ALWAYS, "%s\n", "\t*E* failure in zrdsplFindLevelId");
  }
  // Reached both when no model holds the connection and when the model has no such level.
  driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
  return 3;
}
