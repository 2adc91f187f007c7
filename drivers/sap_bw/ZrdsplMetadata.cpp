// The metadata entry points of the OLE DB for OLAP driver: texts, objects by
// id and by name, the dimension, level and measure lists that fill a cube
// model, navigation between categories and levels, and the cube information.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "zrds/ZrdsSecrets.h"
#include "ZrdsplConnect.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplDriver.h"
#include "ZrdsplEntry.h"
#include "ZrdsplFrame.h"
#include "ZrdsplSchema.h"
#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"

using namespace vqole;

namespace {

constexpr char kModule[] = "zrdsplmd";
// Restriction numbers of the schema rowsets.
constexpr ULONG kCubeName = 3, kDimensionName = 4, kHierarchyName = 5, kLevelNumber = 7, kMemberName = 9,
                kTreeOp = 12, kMemberRestrictions = 12;
constexpr LONG kTreeChildren = 1, kTreeParent = 4, kTreeSelf = 8;
constexpr LONG kDimTypeTime = 1, kDimTypeMeasure = 2;
// Bits of the status field that dimension, level, measure and category records share.
// kStatusResolved tells that ResolvePropertyFlags has run for a category; zrdsplFindCategory tests
// it to do that work once.
constexpr DWORD kStatusTime = 0x1, kStatusMeasure = 0x2, kStatusCalculated = 0x100, kStatusNoAll = 0x200,
                kStatusTextBits = 0x70000, kStatusResolved = 0x100000, kStatusFormat = 0x200000;
constexpr DWORD kMeasureRootStatus = kStatusMeasure | kStatusTextBits | kStatusFormat;  // 0x270002
constexpr WORD kHierarchiesListed = 100, kHierarchiesNavigated = 256;

bool SameText(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Records the error number and gives the failure status back, so that one return statement does
// both.
ZRDS_STATUS Fail(CZRDSPLDriver *driver, WORD number) {
  driver->m_error.SetError(number);
  return ZRDS_FAILED;
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against literal formats.
void Log(CZRDSPLDriver *driver, WORD cls, const char *format, ...) __attribute__((format(printf, 3, 4)));
void Log(CZRDSPLDriver *driver, WORD cls, const char *format, ...) {
  va_list args;
  va_start(args, format);
  zrdsplLogLineV(driver->Depth(), cls, format, args);
  va_end(args);
}

// Dimension roots, hierarchies, levels and members share this one map and its ids. The model owns
// the object, so the pointer is good only until its entry is erased. The lookup uses find because
// indexing would enter an empty object for an unknown id.
CZRDSPLObject *ObjectOf(CZRDSPLDatabase *model, DWORD id) {
  auto it = model->m_pMapCatId.find(id);
  return it == model->m_pMapCatId.end() ? nullptr : it->second.get();
}
CZRDSPLDimension *DimensionOf(CZRDSPLDatabase *model, DWORD id) {
  auto it = model->m_pMapDimId.find(id);
  return it == model->m_pMapDimId.end() ? nullptr : it->second.get();
}
// Returns the first dimension of the measure type, or null while no dimensions are loaded or the
// cube has none.
CZRDSPLDimension *MeasuresDimension(CZRDSPLDatabase *model) {
  for (auto &[id, dim] : model->m_pMapDimId)
    if (dim->DIMENSION_TYPE == kDimTypeMeasure) return dim.get();
  return nullptr;
}
// The name must match exactly. The answer changes how hierarchies hang below a dimension: in SAP
// BW each is a step-child of the root, elsewhere the default one is the root's own roll-up.
bool IsSapBw(const CZRDSPLDatabase *model) { return model->m_strProvider == "MDRMSAP"; }

// The hierarchy a category belongs to: its own by name (any letter case),
// else the dimension's default one.
CZRDSPLHierarchy *HierarchyOf(CZRDSPLDimension &dim, const CZRDSPLObject &object) {
  for (auto &[id, h] : dim.m_pMapHierarchyId) {
    if (object.m_strHierarchyUniqueName.empty() ? h->m_bDefault != 0
                                                : SameText(h->HIERARCHY_UNIQUE_NAME, object.m_strHierarchyUniqueName))
      return h.get();
  }
  // Reached when the name is not among the dimension's hierarchies, or when the category has no
  // name and no hierarchy is marked as default. Callers have to test for null.
  return nullptr;
}

// Resolves the member-property flags of a category from its hierarchy's
// property texts; the description may then be fetched.
void ResolvePropertyFlags(CZRDSPLDimension &dim, CZRDSPLObject &object) {
  CZRDSPLHierarchy *hierarchy = HierarchyOf(dim, object);
  // The resolved bit stays clear here, so a later find tries again.
  if (!hierarchy) return;
  CZRDSPLPropertyText *text = hierarchy->m_pPropertyText.Get();
  object.m_bHasShortText = text && text->m_HasShortText(object.m_nLevelNumber);
  object.m_bHasLongText = text && text->m_HasLongText(object.m_nLevelNumber);
  // Set without asking, unlike the other two flags; whether there is a description shows only when
  // MemberText fetches it.
  object.m_bHasDescription = 1;
  object.m_rec.status |= kStatusResolved;
}

// A member's property text of a slot, fetched the first time it is asked
// for through its hierarchy's property-text object and kept.
const std::optional<std::string> &MemberText(CZRDSPLDriver *driver, CZRDSPLDatabase *model, CZRDSPLObject &object,
                                             int slot) {
  // Picks the place in the object where the text is kept and, below, the flag that allows the
  // fetch. The reference returned points into the object and lives as long as it does.
  std::optional<std::string> *kept = slot == ZRDSPL_SLOT_SHORT  ? &object.m_pShortText
                                     : slot == ZRDSPL_SLOT_LONG ? &object.m_pLongText
                                                                : &object.m_pDescription;
  BYTE wanted = slot == ZRDSPL_SLOT_SHORT  ? object.m_bHasShortText
                : slot == ZRDSPL_SLOT_LONG ? object.m_bHasLongText
                                           : object.m_bHasDescription;
  // Answers without the provider for anything but a member, for a text the level does not have,
  // and for a text already kept. TextOf then puts the caption or the empty text in place of an
  // empty optional.
  if (object.m_nKind != ZRDSPL_KIND_MEMBER || !wanted || kept->has_value()) return *kept;
  CZRDSPLDimension *dim = DimensionOf(model, object.m_rec.dimensionId);
  CZRDSPLHierarchy *hierarchy = dim ? HierarchyOf(*dim, object) : nullptr;
  CZRDSPLPropertyText *text = hierarchy ? hierarchy->m_pPropertyText.Get() : nullptr;
  if (!text) return *kept;
  // The fetch writes through kept, straight into the object. If it leaves the optional empty, the
  // next request asks the provider again.
  if (slot == ZRDSPL_SLOT_SHORT)
    text->m_GetShortText(object.m_nLevelNumber, object.m_strUniqueName, hierarchy->HIERARCHY_NAME, kept, driver);
  else if (slot == ZRDSPL_SLOT_LONG)
    text->m_GetLongText(object.m_nLevelNumber, object.m_strUniqueName, hierarchy->HIERARCHY_NAME, kept, driver);
  else
    text->m_GetDescText(object.m_nLevelNumber, object.m_strUniqueName, hierarchy->HIERARCHY_NAME, kept, driver);
  return *kept;
}

// Copies at most maximum ids, so a longer list is cut without a sign of it here; callers report
// the full number through their count.
void WriteIds(const std::vector<DWORD> &ids, ZRDS_ID *buffer, WORD maximum) {
  if (!buffer) return;
  size_t n = std::min<size_t>(ids.size(), maximum);
  std::copy_n(ids.begin(), n, buffer);
}

void ZeroBuffer(ZRDS_ID *buffer, WORD maximum) {
  if (buffer && maximum > 0) std::fill_n(buffer, maximum, ZRDS_ID{0});
}

// Counts are handed out in 16 bits. A size of 70000 becomes 65535 instead of wrapping round to
// 4464.
WORD Count16(size_t n) { return static_cast<WORD>(std::min<size_t>(n, 0xFFFF)); }

// ---------------------------------------------------------------- loads

// Every row of a schema rowset restricted to the cube (and a dimension).
bool ReadCubeRowset(CZRDSPLDatabase *model, const GUID &schema, ULONG restrictions, const std::string &dimension,
                    CZRDSPLDatabase::RecordList *rows, WORD maximum = ZRDSPL_MAX_CHILD_RETRIEVE) {
  CZRDSPLRestrictions r;
  // A restriction that cannot be set counts as lack of memory. The exception passes through the
  // loaders and is turned into a status by RunList.
  if (!r.SetText(kCubeName, model->m_strCube)) throw std::bad_alloc();
  if (!dimension.empty() && !r.SetText(kDimensionName, dimension)) throw std::bad_alloc();
  // The number must reach the highest restriction that is set: 3 covers the cube name, 4 also the
  // dimension name, and the measures rowset is asked with 5.
  r.cRestrictions = restrictions;
  WORD n = 0;
  return SUCCEEDED(model->m_GetMemberRowset(schema, &r, maximum, &n, rows));
}

// Counts the children of a cached member into its record, unless the model
// carries the SAP BW mark (the provider's cardinality then stands).
void CountChildren(CZRDSPLDatabase *model, CZRDSPLObject &object) {
  if (model->m_bSkipChildCount) return;
  WORD n = 0;
  if (model->m_CountMemberChildren(object.m_rec.id, &n) != 0) {
    Log(model->m_pDriver, ZRDSPL_LOG_ALWAYS, "*E* Failed to retrieve a number of children list for object #%d\n",
        static_cast<int>(object.m_rec.id));
    // A failed count leaves 0 children in the record and does not fail the load.
    n = 0;
  }
  object.m_rec.childCount = n;
}

// Fills the model with the dimensions and gives each a root category. It is the first of the
// loaders: LoadLevels finds its dimensions by the names entered here, and LoadMeasures needs the
// measures dimension.
bool LoadDimensions(CZRDSPLDatabase *model) {
  CZRDSPLDriver *driver = model->m_pDriver;
  CZRDSPLDatabase::RecordList rows;
  if (!ReadCubeRowset(model, MDSCHEMA_DIMENSIONS, 3, "", &rows)) {
    zrdsplLogFailedCall(kModule, __LINE__, "pDatabase->m_GetMemberRowset( MDSCHEMA_DIMENSIONS , &prestrict , ... )");
    return false;
  }
  for (auto &row : rows) {
    std::unique_ptr<CZRDSPLDimension> dim(dynamic_cast<CZRDSPLDimension *>(row.release()));
    if (!dim) return false;
    // One id serves both the dimension and its root category, so the same number finds the record
    // in m_pMapDimId and the root in m_pMapCatId.
    DWORD d = model->TakeObjectId();
    bool measure = dim->DIMENSION_TYPE == kDimTypeMeasure;
    dim->m_rec = ZRDS_DIMENSION{d, (measure ? kStatusMeasure : 0) | kStatusTextBits, d,
                                static_cast<DWORD>(dim->DIMENSION_CARDINALITY)};
    // The root category stands for the dimension in navigation. It takes the dimension's unique
    // name and caption, so texts and children can be asked for by the dimension's id.
    auto root = std::make_unique<CZRDSPLObject>();
    root->m_nKind = ZRDSPL_KIND_DIMENSION;
    root->m_rec.id = d;
    root->m_rec.dimensionId = d;
    root->m_rec.childCount = static_cast<WORD>(dim->DIMENSION_CARDINALITY);
    root->m_rec.status = (dim->DIMENSION_TYPE == kDimTypeTime ? kStatusTime : 0) | (measure ? kStatusMeasure : 0) |
                         kStatusTextBits;
    root->m_strUniqueName = dim->DIMENSION_UNIQUE_NAME;
    root->m_strCaption = dim->DIMENSION_CAPTION;
    Log(driver, ZRDSPL_LOG_METADATA, "\tDimension #%-d Name: %s\n", static_cast<int>(d),
        dim->DIMENSION_UNIQUE_NAME.c_str());
    // Moving the unique pointers into the maps does not move the objects, so these references stay
    // good. Both entries are made before the hierarchy and child calls below, which are given
    // nothing but the id.
    CZRDSPLDimension &cached = *dim;
    CZRDSPLObject &rootObject = *root;
    model->m_pMapDimId[d] = std::move(dim);
    model->m_pMapCatId[d] = std::move(root);
    model->m_pHeader.dimensionCount++;
    model->m_nDimensions++;

    WORD n = 0;
    CZRDSPLDatabase::HierarchyList hierarchies;
    if (model->m_GetHierarchyList(d, kHierarchiesListed, &n, &hierarchies) != 0) {
      Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* Failed to retrieve a hierarchy list for object #%d\n", static_cast<int>(d));
      return false;
    }
    if (n == 0) {
      Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* No hierarchies found for object #%d\n", static_cast<int>(d));
      return false;
    }
    // Outside SAP BW the default hierarchy is the root's roll-up and the rest are step-children,
    // so three hierarchies give two. In SAP BW all three are step-children and the root has no
    // roll-up children. HierarchyChildren and Children follow the same split; the measures
    // dimension is treated alike in both.
    if (!IsSapBw(model) || measure) {
      WORD children = 0;
      if (model->m_CountMemberChildren(d, &children) != 0) {
        Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* Failed to retrieve a number of children list for object #%d\n",
            static_cast<int>(d));
        // The failure was logged; the dimension stays in the model with no children counted.
        children = 0;
      }
      rootObject.m_rec.childCount = children;
      rootObject.m_rec.stepchildCount = static_cast<WORD>(n - 1);
    } else {
      rootObject.m_rec.childCount = 0;
      rootObject.m_rec.stepchildCount = n;
    }
    const CZRDSPLHierarchy *byDefault = nullptr;
    for (const auto &h : hierarchies)
      if (h->m_bDefault) {
        byDefault = h.get();
        break;
      }
    // A default hierarchy is required, since its name stands in for categories that carry no
    // hierarchy name of their own.
    if (!byDefault) {
      Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* No default hierarchy found for object #%d\n", static_cast<int>(d));
      return false;
    }
    cached.DEFAULT_HIERARCHY = byDefault->HIERARCHY_UNIQUE_NAME;
    // An "all" member takes up level 0 and moves the top level to 1, which TopLevelRestrictions
    // and ParentOf work out from this flag. Without one the default member serves as root member,
    // and both the dimension and its root carry kStatusNoAll.
    if (!byDefault->ALL_MEMBER.empty()) {
      cached.m_bHasAllMember = 1;
      cached.m_strRootMember = byDefault->ALL_MEMBER;
    } else {
      cached.m_bHasAllMember = 0;
      cached.m_strRootMember = byDefault->DEFAULT_MEMBER;
      cached.m_rec.status |= kStatusNoAll;
      rootObject.m_rec.status |= kStatusNoAll;
    }
    // Entered last, once the dimension has passed the checks above. LoadLevels looks dimensions up
    // by this name.
    model->m_pMapUniqueName[cached.DIMENSION_UNIQUE_NAME] = ZRDSPL_NAME_ENTRY{d, ZRDSPL_KIND_DIMENSION};
  }
  return true;
}

// Loads the levels of the whole cube in one rowset. The dimensions have to be in the model
// already, because each level is tied to its dimension by unique name.
bool LoadLevels(CZRDSPLDatabase *model) {
  CZRDSPLDriver *driver = model->m_pDriver;
  CZRDSPLDatabase::RecordList rows;
  if (!ReadCubeRowset(model, MDSCHEMA_LEVELS, 3, "", &rows)) {
    zrdsplLogFailedCall(kModule, __LINE__, "pDatabase->m_GetMemberRowset( MDSCHEMA_LEVELS , &prestrict , ... )");
    return false;
  }
  for (auto &row : rows) {
    std::unique_ptr<CZRDSPLLevel> level(dynamic_cast<CZRDSPLLevel *>(row.release()));
    if (!level) return false;
    auto name = model->m_pMapUniqueName.find(level->DIMENSION_UNIQUE_NAME);
    // A level whose dimension name is unknown, or names something other than a dimension, fails
    // the whole load.
    if (name == model->m_pMapUniqueName.end() || name->second.kind != ZRDSPL_KIND_DIMENSION ||
        !DimensionOf(model, name->second.id)) {
      driver->m_error.SetError(ZRDSPL_MSG_NOT_IN_CACHE);
      return false;
    }
    DWORD id = model->TakeObjectId();
    level->m_rec = ZRDS_LEVEL{id, name->second.id, kStatusTextBits};
    // Each level also gets a category object under its own id, so that texts, child levels and
    // parent levels can be asked for a level id through ObjectOf.
    auto object = std::make_unique<CZRDSPLObject>();
    object->m_nKind = ZRDSPL_KIND_LEVEL;
    object->m_rec.id = id;
    object->m_rec.levelId = id;
    // The level's own dimension, so that child and parent levels answer for
    // a level id as they do for its members.
    object->m_rec.dimensionId = name->second.id;
    object->m_rec.status = kStatusTextBits;
    object->m_strUniqueName = level->LEVEL_UNIQUE_NAME;
    object->m_strCaption = level->LEVEL_CAPTION;
    object->m_strHierarchyUniqueName = level->HIERARCHY_UNIQUE_NAME;
    object->m_nLevelNumber = level->LEVEL_NUMBER;
    Log(driver, ZRDSPL_LOG_LEVELS, "\tLevel     #%-d Name: %s\n", static_cast<int>(id), level->LEVEL_UNIQUE_NAME.c_str());
    model->m_pMapLevelId[id] = std::move(level);
    model->m_pMapCatId[id] = std::move(object);
    model->m_nLevels++;
  }
  // Set from the counter after the loop, so the header holds the levels entered.
  model->m_pHeader.levelCount = model->m_nLevels;
  return true;
}

// Translates the provider's aggregator into the driver's constants. Anything outside 1 to 7 has no
// aggregation; that includes 127, which LoadMeasures marks as calculated.
WORD MeasureAggregation(LONG aggregator) {
  switch (aggregator) {
    case 1: return ZRDS_AGG_SUM;
    case 2: return ZRDS_AGG_COUNT;
    case 3: return ZRDS_AGG_MIN;
    case 4: return ZRDS_AGG_MAX;
    case 5: return ZRDS_AGG_AVERAGE;
    case 6: return ZRDS_AGG_VARIANCE;
    case 7: return ZRDS_AGG_STDDEV;
    default: return ZRDS_AGG_NONE;
  }
}

// The result lies between 0 and 2. A decimal with scale 0 gives 0, scale 1 gives 1 and scale 4 is
// cut to 2; a negative scale or any other data type gives 2.
SHORT MeasureDecimals(LONG dataType, LONG scale) {
  if (dataType != 14 && dataType != 131) return 2;  // decimal and numeric carry their scale
  if (scale < 0) return 2;
  return static_cast<SHORT>(std::min<LONG>(scale, 2));
}

// The level of a member row, by its hierarchy and level number.
bool LevelIdOf(CZRDSPLDatabase *model, WORD connection, DWORD dimensionId, const CZRDSPLObject &member, DWORD *id) {
  // Works on the loaded levels, so callers run EnsureLoaded with Need::Levels first. Any status
  // but 0 counts as not found.
  return zrdsplFindLevelId(model->m_pDriver, connection, dimensionId, member.m_strHierarchyUniqueName.c_str(),
                           member.m_nLevelNumber, id) == 0;
}

// Works in two passes. The measures rowset creates the measure records and their ids; the members
// of the measures dimension then become categories under those same ids, matched by unique name.
// One id therefore finds both the measure and its category, which zrdsplGetMeasure and the format
// text depend on.
bool LoadMeasures(CZRDSPLDatabase *model, WORD connection, CZRDSPLDimension &measuresDim) {
  CZRDSPLDriver *driver = model->m_pDriver;
  CZRDSPLDatabase::RecordList rows;
  if (!ReadCubeRowset(model, MDSCHEMA_MEASURES, 5, "", &rows)) {
    zrdsplLogFailedCall(kModule, __LINE__, "pDatabase->m_GetMemberRowset( MDSCHEMA_MEASURES , &prestrict , ... )");
    return false;
  }
  for (auto &row : rows) {
    std::unique_ptr<CZRDSPLMeasure> measure(dynamic_cast<CZRDSPLMeasure *>(row.release()));
    if (!measure) return false;
    DWORD t = model->TakeObjectId();
    ZRDS_MEASURE &rec = measure->m_rec;
    rec = ZRDS_MEASURE{};
    rec.id = t;
    rec.aggregation = MeasureAggregation(measure->MEASURE_AGGREGATOR);
    // The measure bits are set for each record, and the calculated bit is added for aggregator
    // 127.
    rec.status = kMeasureRootStatus | (measure->MEASURE_AGGREGATOR == 127 ? kStatusCalculated : 0);
    rec.decimals = MeasureDecimals(measure->DATA_TYPE, measure->NUMERIC_SCALE);
    // Stands until m_GetMeasureFormat replaces it, and for good if the formats are switched off or
    // cannot be read.
    measure->m_strFormat = "General";
    Log(driver, ZRDSPL_LOG_METADATA, "\tMeasure   #%-d Name: %s\n", static_cast<int>(t),
        measure->MEASURE_UNIQUE_NAME.c_str());
    // Does not replace an existing entry, so if two rows carry the same unique name, the name
    // keeps the first id.
    model->m_pMapUniqueName.try_emplace(measure->MEASURE_UNIQUE_NAME, ZRDSPL_NAME_ENTRY{t, ZRDSPL_KIND_MEMBER});
    model->m_pMapMeasureId[t] = std::move(measure);
    model->m_nMeasures++;
    model->m_pHeader.measureCount++;
  }

  CZRDSPLDatabase::RecordList members;
  if (!ReadCubeRowset(model, MDSCHEMA_MEMBERS, 4, measuresDim.DIMENSION_UNIQUE_NAME, &members)) {
    zrdsplLogFailedCall(kModule, __LINE__, "pDatabase->m_GetMemberRowset( MDSCHEMA_MEMBERS , &prestrict , ... )");
    return false;
  }
  DWORD dimensionId = measuresDim.m_rec.id;
  for (auto &row : members) {
    std::unique_ptr<CZRDSPLObject> member(dynamic_cast<CZRDSPLObject *>(row.release()));
    if (!member) return false;
    auto name = model->m_pMapUniqueName.find(member->m_strUniqueName);
    // The name alone is not enough: its id must also be that of a measure. A member that is not
    // among the measures gets an id of its own and loses the measure bit below.
    bool known = name != model->m_pMapUniqueName.end() && model->m_pMapMeasureId.count(name->second.id);
    DWORD id = known ? name->second.id : model->TakeObjectId();
    DWORD levelId = 0;
    if (!LevelIdOf(model, connection, dimensionId, *member, &levelId)) return false;
    member->m_nKind = ZRDSPL_KIND_MEMBER;
    ZRDS_CATEGORY &rec = member->m_rec;
    rec.id = id;
    rec.levelId = levelId;
    rec.dimensionId = dimensionId;
    rec.parentCount = 1;
    rec.stepparentCount = 0;
    rec.stepchildCount = 0;
    rec.status = (known ? (rec.status | kStatusMeasure) : (rec.status & ~kStatusMeasure)) | kStatusTextBits;
    // Cleared so that the first find of this member resolves its property flags.
    rec.status &= ~kStatusResolved;
    Log(driver, ZRDSPL_LOG_METADATA, "\tMeasure Member #%.5d Name: %s\n", static_cast<int>(id),
        member->m_strUniqueName.c_str());
    if (!known) model->m_pMapUniqueName[member->m_strUniqueName] = ZRDSPL_NAME_ENTRY{id, ZRDSPL_KIND_MEMBER};
    CZRDSPLObject &object = *member;
    // Entered before the children are counted, because CountChildren hands the model only the id.
    // The reference taken above outlives the move.
    model->m_pMapCatId[id] = std::move(member);
    CountChildren(model, object);
  }
  // Must come after both passes, since the query names the measures held in the model. A failure
  // costs only the formats and the measures stay loaded.
  if (model->m_GetMeasureFormat() != 0)
    Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* The measure formats could not be read; \"General\" stands\n");
  return true;
}

// Loads what the lists depend on, in the order GetInfo loads them.
enum class Need { Dimensions, Levels, Measures };

// Loads in a fixed order, dimensions, levels, measures, because each step looks up names or ids
// entered by the one before. A map that already has entries is taken as loaded, so repeated calls
// cost no query. Need::Measures fails if the cube has no measures dimension.
bool EnsureLoaded(CZRDSPLDatabase *model, WORD connection, Need need) {
  if (model->m_pMapDimId.empty() && !LoadDimensions(model)) return false;
  if (need == Need::Dimensions) return true;
  if (model->m_pMapLevelId.empty() && !LoadLevels(model)) return false;
  if (need == Need::Levels) return true;
  if (!model->m_pMapMeasureId.empty()) return true;
  CZRDSPLDimension *measures = MeasuresDimension(model);
  return measures && LoadMeasures(model, connection, *measures);
}

// A list entry point's shared body: the model found, its part loaded, the
// failures turned into status 3 with the family's log lines.
template <class Body>
ZRDS_STATUS RunList(CZRDSPLDriver *driver, WORD connection, uint16_t *count, const char *name, Body body) {
  // Without a model the body does not run and the count stays as the entry point set it.
  CZRDSPLDatabase *model = zrdsplModelOf(driver, connection);
  if (!model) return ZRDS_FAILED;
  try {
    ZRDS_STATUS status = body(model);
    // A failed body may have written a count already; the caller is not to see it.
    if (status != ZRDS_OK && count) *count = 0;
    // Exceptions are turned into a status here, so the loaders can throw for lack of memory. The
    // bad_alloc handler has to stand first, because that class derives from std::exception and the
    // general handler would take it.
    return status;
  } catch (const std::bad_alloc &) {
    Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* Memory allocation failure in %s", name);
    if (count) *count = 0;
    return Fail(driver, ZRDSPL_MSG_OUT_OF_MEMORY);
  } catch (const std::exception &) {
    Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* failure in %s", name);
    if (count) *count = 0;
    return Fail(driver, ZRDSPL_MSG_INTERNAL);
  }
}

// Works for each of the model's maps from id to object and keeps the map's order.
std::vector<DWORD> KeysOf(const auto &map) {
  std::vector<DWORD> ids;
  ids.reserve(map.size());
  for (const auto &[id, value] : map) ids.push_back(id);
  return ids;
}

// ---------------------------------------------------------------- texts

// The text of an object by type: 0 with the text, or the status.
ZRDS_STATUS TextOf(CZRDSPLDriver *driver, CZRDSPLDatabase *model, ZRDS_ID id, WORD type, std::string *text,
                   const char *missingFormat, const char *entry) {
  // Id 1 is refused before the lookup and without an error number.
  if (id == 1) return ZRDS_FAILED;
  CZRDSPLObject *object = ObjectOf(model, id);
  if (!object) {
    Log(driver, ZRDSPL_LOG_ALWAYS, missingFormat, static_cast<int>(id));
    return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
  }
  switch (type) {
    // The kind's number stands directly in front of the unique name. The find functions accept
    // this form and take it apart with SplitName, so a name given out here can be handed back to
    // them.
    case ZRDS_TEXT_NAME: *text = std::to_string(object->m_nKind) + object->m_strUniqueName; return ZRDS_OK;
    // A short or long label falls back to the caption if the member has no such text. Dimensions,
    // hierarchies and levels get the caption at once, as MemberText fetches for members only.
    case ZRDS_TEXT_SHORT_LABEL:
      *text = MemberText(driver, model, *object, ZRDSPL_SLOT_SHORT).value_or(object->m_strCaption);
      return ZRDS_OK;
    case ZRDS_TEXT_LONG_LABEL:
      *text = MemberText(driver, model, *object, ZRDSPL_SLOT_LONG).value_or(object->m_strCaption);
      return ZRDS_OK;
    case ZRDS_TEXT_DESCRIPTION:
      // A lookup that finds no description answers with the empty text.
      *text = MemberText(driver, model, *object, ZRDSPL_SLOT_DESC).value_or(std::string());
      return ZRDS_OK;
    case ZRDS_TEXT_FORMAT: {
      // Only categories with the measure bit have a format. The root of the measures dimension
      // carries the bit too, but its id is not in the measure map, so it fails at the next test.
      if (!(object->m_rec.status & kStatusMeasure)) return ZRDS_FAILED;
      auto measure = model->m_pMapMeasureId.find(id);
      if (measure == model->m_pMapMeasureId.end() || measure->second->m_strFormat.empty()) return ZRDS_FAILED;
      *text = measure->second->m_strFormat;
      return ZRDS_OK;
    }
    default:
      Log(driver, ZRDSPL_LOG_ALWAYS, "*E* %s: Unsupported value encountered", entry);
      return ZRDS_FAILED;
  }
}

// ---------------------------------------------------------------- find

// Splits a name given to the find family into its kind and unique name.
std::string SplitName(const char *given, WORD *kind) {
  std::string name = given ? given : "";
  *kind = 0;
  CZRDSPLDatabase::m_SplitKindPrefix(kind, name);
  return name;
}

// MEMBERS rows related to a member by a tree operation, within a dimension.
bool MembersRelated(CZRDSPLDatabase *model, const std::string &dimension, const std::string &member, LONG op,
                    WORD maximum, CZRDSPLDatabase::RecordList *rows) {
  // Asks for the relatives of one member. Twelve restrictions are passed because the tree
  // operation is number 12. A restriction that cannot be set throws, so false means that the
  // rowset itself failed.
  CZRDSPLRestrictions r;
  if (!r.SetText(kCubeName, model->m_strCube) || !r.SetText(kDimensionName, dimension) ||
      !r.SetText(kMemberName, member) || !r.SetNumber(kTreeOp, VT_I4, op))
    throw std::bad_alloc();
  r.cRestrictions = kMemberRestrictions;
  WORD n = 0;
  return SUCCEEDED(model->m_GetMemberRowset(MDSCHEMA_MEMBERS, &r, maximum, &n, rows));
}

// A new member of a dimension from a MEMBERS row, entered in the model; null
// when its level is not known.
CZRDSPLObject *EnterMember(CZRDSPLDatabase *model, WORD connection, CZRDSPLDimension &dim,
                           std::unique_ptr<CZRDSPLObject> member, DWORD id, DWORD parent) {
  // The level is looked up before anything is changed, so a null result leaves the model
  // untouched. The id passed in is still taken then, and giving it back is up to the caller.
  DWORD levelId = 0;
  if (!LevelIdOf(model, connection, dim.m_rec.id, *member, &levelId)) return nullptr;
  member->m_nKind = ZRDSPL_KIND_MEMBER;
  ZRDS_CATEGORY &rec = member->m_rec;
  rec.id = id;
  rec.levelId = levelId;
  rec.dimensionId = dim.m_rec.id;
  rec.parentCount = 1;
  rec.stepparentCount = 0;
  rec.stepchildCount = 0;
  rec.reserved = 0;
  // Clears the time and resolved bits that came with the row, then sets the time bit again only
  // for a time dimension. The property flags are resolved later, when the member is found or
  // listed as a child.
  rec.status = ((rec.status & ~(kStatusTime | kStatusResolved)) | kStatusTextBits) |
               (dim.DIMENSION_TYPE == kDimTypeTime ? kStatusTime : 0);
  member->m_nParentId = parent;
  CZRDSPLObject &object = *member;
  // The name is entered first, since the next line moves the member away and leaves the pointer
  // empty.
  model->m_pMapUniqueName[member->m_strUniqueName] = ZRDSPL_NAME_ENTRY{id, ZRDSPL_KIND_MEMBER};
  model->m_pMapCatId[id] = std::move(member);
  return &object;
}

// Fetches a member the model does not know, with its siblings; 0 with the
// record (left zero when the rows do not hold the name), or 3.
ZRDS_STATUS FetchMember(CZRDSPLDriver *driver, CZRDSPLDatabase *model, WORD connection, CZRDSPLDimension &dim,
                        const std::string &name, ZRDS_CATEGORY *category) {
  // New members take their level ids from the level list.
  if (!EnsureLoaded(model, connection, Need::Levels)) return ZRDS_FAILED;
  // One id is taken ahead for the first new member. The lambda undoes this on the early failures,
  // removing the placeholder and returning the id, so the numbering has no gap.
  DWORD provisional = model->TakeObjectId();
  auto giveBack = [&] {
    model->m_pMapCatId.erase(provisional);
    model->GiveBackObjectId();
  };
  try {
    auto placeholder = std::make_unique<CZRDSPLObject>();
    placeholder->m_rec.id = provisional;
    placeholder->m_rec.dimensionId = dim.m_rec.id;
    placeholder->m_strUniqueName = name;
    model->m_pMapCatId[provisional] = std::move(placeholder);

    CZRDSPLDatabase::RecordList parents, rows;
    if (!MembersRelated(model, dim.DIMENSION_UNIQUE_NAME, name, kTreeParent, ZRDSPL_MAX_CHILD_RETRIEVE, &parents)) {
      giveBack();
      return ZRDS_FAILED;
    }
    // The first row of the parent query decides what to fetch. With a real parent, its children
    // are asked for, which brings the member and its siblings in one query. If there is no parent,
    // or the member is given as its own parent, only the member itself is asked for.
    const auto *parent = parents.empty() ? nullptr : dynamic_cast<const CZRDSPLObject *>(parents.front().get());
    bool siblings = parent && parent->m_strUniqueName != name;
    if (!MembersRelated(model, dim.DIMENSION_UNIQUE_NAME, siblings ? parent->m_strUniqueName : name,
                        siblings ? kTreeChildren : kTreeSelf, ZRDSPL_MAX_CHILD_RETRIEVE, &rows) ||
        rows.empty()) {
      driver->m_error.SetError(ZRDSPL_MSG_NOT_IN_CACHE);
      giveBack();
      return ZRDS_FAILED;
    }
    model->m_pMapCatId.erase(provisional);  // made again from its row
    bool provisionalUsed = false;
    CZRDSPLObject *answer = nullptr;
    DWORD lastId = provisional;
    for (auto &row : rows) {
      std::unique_ptr<CZRDSPLObject> member(dynamic_cast<CZRDSPLObject *>(row.release()));
      // Rows whose unique name the model already knows are skipped, so existing objects and their
      // ids stay as they are.
      if (!member || model->m_pMapUniqueName.count(member->m_strUniqueName)) continue;
      // The first new row takes the id set aside above; each further one takes a new id.
      DWORD id = provisionalUsed ? model->TakeObjectId() : provisional;
      provisionalUsed = true;
      CZRDSPLObject *object = EnterMember(model, connection, dim, std::move(member), id, 0);
      if (!object) {
        model->GiveBackObjectId();  // the id just taken: its object was never entered
        return ZRDS_FAILED;
      }
      lastId = id;
      // Counted once the member is in the model, for each sibling as well as for the one asked
      // for.
      CountChildren(model, *object);
      // Only members of level 0 are resolved here. The others wait until zrdsplFindCategory meets
      // them without the resolved bit, or until they are listed as children.
      if (object->m_nLevelNumber == 0 && HierarchyOf(dim, *object)) ResolvePropertyFlags(dim, *object);
      if (object->m_strUniqueName == name) answer = object;
    }
    // No row was new, so the id set aside goes back unused.
    if (!provisionalUsed) model->GiveBackObjectId();
    if (answer) {
      *category = answer->m_rec;
      Log(driver, ZRDSPL_LOG_CATEGORIES, "\t*I* FOUND #%.6d (NEW)\n", static_cast<int>(lastId));
    }
    return ZRDS_OK;
  } catch (const std::bad_alloc &) {
    Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Memory allocation failure in zrdsplFindCategory");
    giveBack();
    return Fail(driver, ZRDSPL_MSG_OUT_OF_MEMORY);
  }
}

// ---------------------------------------------------------------- navigation

// The MEMBERS restrictions of the top level of a hierarchy.
void TopLevelRestrictions(CZRDSPLDatabase *model, const CZRDSPLDimension &dim, const std::string &hierarchy,
                          bool hasAll, CZRDSPLRestrictions *r) {
  // With an "all" member, level 0 holds just that member, so the top level to list is 1; without
  // one it is 0. A restriction that cannot be set throws, as in the other helpers.
  if (!r->SetText(kCubeName, model->m_strCube) || !r->SetText(kDimensionName, dim.DIMENSION_UNIQUE_NAME) ||
      !r->SetText(kHierarchyName, hierarchy) || !r->SetNumber(kLevelNumber, VT_UI4, hasAll ? 1 : 0))
    throw std::bad_alloc();
  r->cRestrictions = kMemberRestrictions;
}

// The non-roll-up children of a dimension root: its hierarchies.
ZRDS_STATUS HierarchyChildren(CZRDSPLDriver *driver, CZRDSPLDatabase *model, CZRDSPLObject &category,
                              CZRDSPLDimension &dim, ZRDS_ID *ids, WORD maximum, uint16_t *count) {
  WORD n = 0;
  CZRDSPLDatabase::HierarchyList list;
  if (model->m_GetHierarchyList(dim.m_rec.id, kHierarchiesNavigated, &n, &list) != 0) return ZRDS_FAILED;
  std::vector<DWORD> found;
  // SAP BW lists each hierarchy, the default one too. Elsewhere the default hierarchy is reached
  // through the roll-up and is left out, and a single hierarchy with an "all" member gives an
  // empty list.
  if (IsSapBw(model)) {
    for (const auto &h : list) found.push_back(h->m_nHierarchyId);
  } else if (list.size() == 1 && dim.m_bHasAllMember) {
    Log(driver, ZRDSPL_LOG_CATEGORIES, "\t>>> NOROLLUP GetChildren\n");
  } else {
    for (const auto &h : list)
      if (!h->m_bDefault) found.push_back(h->m_nHierarchyId);
  }
  for (DWORD id : found) {
    const CZRDSPLObject *root = ObjectOf(model, id);
    Log(driver, ZRDSPL_LOG_CATEGORIES, "\t #%.5d \"%s\"\n", static_cast<int>(id),
        root ? root->m_strUniqueName.c_str() : "");
  }
  *count = Count16(found.size());
  // The list is kept only if the caller had room for all of it. The step-child count is updated in
  // either case, since the full number is known here.
  if (!found.empty() && found.size() <= maximum) category.m_pChildrenNoRollup = found;
  if (!found.empty()) category.m_rec.stepchildCount = *count;
  // Sorted after the list was kept; Children sorts its own copy when it answers from the kept
  // list. If there is less room than ids, WriteIds hands out the lowest ones while the count still
  // gives the full number.
  std::sort(found.begin(), found.end());
  WriteIds(found, ids, maximum);
  return ZRDS_OK;
}

// The roll-up children of a category, fetched from the provider.
ZRDS_STATUS MemberChildren(CZRDSPLDriver *driver, CZRDSPLDatabase *model, WORD connection, CZRDSPLObject &category,
                           CZRDSPLDimension &dim, ZRDS_ID *ids, WORD maximum, uint16_t *count) {
  DWORD categoryId = category.m_rec.id;
  // Members of the measures dimension are the measures: they keep their ids.
  if ((category.m_rec.status & kStatusMeasure) && !EnsureLoaded(model, connection, Need::Measures))
    return ZRDS_FAILED;
  CZRDSPLRestrictions r;
  // A root has no member to start from, so its children are the members of the hierarchy's top
  // level. For any other category the provider is asked for the children of that member.
  bool root = category.m_nKind == ZRDSPL_KIND_DIMENSION || category.m_nKind == ZRDSPL_KIND_HIERARCHY;
  if (root) {
    std::string hierarchy =
        category.m_strHierarchyUniqueName.empty() ? dim.DEFAULT_HIERARCHY : category.m_strHierarchyUniqueName;
    bool hasAll = dim.m_bHasAllMember != 0;
    // A hierarchy can differ from its dimension in having an "all" member, so its own record
    // decides. The hierarchy's root category and the hierarchy share one id, which makes this
    // lookup work.
    if (category.m_nKind == ZRDSPL_KIND_HIERARCHY) {
      auto h = dim.m_pMapHierarchyId.find(categoryId);
      if (h != dim.m_pMapHierarchyId.end()) hasAll = !h->second->ALL_MEMBER.empty();
    }
    TopLevelRestrictions(model, dim, hierarchy, hasAll, &r);
  } else {
    r.m_nTreeOp = kTreeChildren;
    if (model->m_SetRestrictions(categoryId, &r) != 0) return ZRDS_FAILED;
  }
  // One row past the caller's room tells whether the list is whole.
  WORD limit = maximum >= ZRDSPL_MAX_CHILD_RETRIEVE - 1 ? ZRDSPL_MAX_CHILD_RETRIEVE : static_cast<WORD>(maximum + 1);
  CZRDSPLDatabase::RecordList rows;
  WORD n = 0;
  if (FAILED(model->m_GetMemberRowset(MDSCHEMA_MEMBERS, &r, limit, &n, &rows))) {
    zrdsplLogFailedCall(kModule, __LINE__, "pDatabase->m_GetMemberRowset( MDSCHEMA_MEMBERS , &prestrict , ... )");
    return ZRDS_FAILED;
  }
  // EnterMember needs the levels to give each new member its level id.
  if (!EnsureLoaded(model, connection, Need::Levels)) return ZRDS_FAILED;
  std::vector<DWORD> found;
  for (auto &row : rows) {
    std::unique_ptr<CZRDSPLObject> member(dynamic_cast<CZRDSPLObject *>(row.release()));
    if (!member) return ZRDS_FAILED;
    // A member met before keeps its id and object, so the kept lists and the ids already handed
    // out stay valid. The parent is filled in only where none was known.
    auto name = model->m_pMapUniqueName.find(member->m_strUniqueName);
    if (name != model->m_pMapUniqueName.end() && name->second.kind == ZRDSPL_KIND_MEMBER &&
        model->m_pMapCatId.count(name->second.id)) {
      CZRDSPLObject &known = *model->m_pMapCatId[name->second.id];
      if (known.m_nParentId == 0) known.m_nParentId = categoryId;
      found.push_back(name->second.id);
      continue;
    }
    // The name is known but not usable: either it belongs to a dimension, hierarchy or level, or
    // its category is gone from the map. Going on would give one name two ids, so the call fails.
    if (name != model->m_pMapUniqueName.end()) {
      Log(driver, ZRDSPL_LOG_ALWAYS, name->second.kind == ZRDSPL_KIND_MEMBER
                                         ? "\t*E* Member category #%d can not be found\n"
                                         : "\t*E* child category #%d has duplications in the member cache\n",
          static_cast<int>(name->second.id));
      driver->m_error.SetError(ZRDSPL_MSG_NOT_IN_CACHE);
      return ZRDS_FAILED;
    }
    // The measures were loaded at the start of this function, so a child that is not known by now
    // is an error and must not be entered as a new member.
    if (category.m_rec.status & kStatusMeasure) {
      Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* The measure is not found in the cache\n");
      driver->m_error.SetError(ZRDSPL_MSG_NOT_IN_CACHE);
      return ZRDS_FAILED;
    }
    // A row without a hierarchy name takes that of its parent, so that HierarchyOf and the level
    // lists look in the right hierarchy later.
    if (member->m_strHierarchyUniqueName.empty()) member->m_strHierarchyUniqueName = category.m_strHierarchyUniqueName;
    CZRDSPLObject *object = EnterMember(model, connection, dim, std::move(member), model->TakeObjectId(), categoryId);
    if (!object) return ZRDS_FAILED;
    ResolvePropertyFlags(dim, *object);
    CountChildren(model, *object);
    Log(driver, ZRDSPL_LOG_CATEGORIES, "\t *I* Add to cache #%.5d \"%s\"\n", static_cast<int>(object->m_rec.id),
        object->m_strUniqueName.c_str());
    found.push_back(DWORD{object->m_rec.id});
  }
  bool whole = found.size() <= maximum;
  if (whole) {
    // Only a whole list is kept and counted; a cut answer leaves both alone.
    *count = Count16(found.size());
    // An empty list is not kept, so the provider is asked again the next time and the stored child
    // count stays.
    if (!found.empty()) {
      category.m_pChildrenRollup = found;
      category.m_rec.childCount = *count;
    }
  } else {
    *count = std::max(WORD{category.m_rec.childCount}, WORD{maximum});
    // Cut before sorting, so the rows the provider sent first are kept, not the lowest ids. With
    // room for 10, an 11th row only proves that there are more. The count is then the larger of
    // the stored child count and 10: a stored 25 is reported as 25.
    found.resize(maximum);
  }
  std::sort(found.begin(), found.end());
  WriteIds(found, ids, maximum);
  return ZRDS_OK;
}

// Answers from what the object holds where it can and goes to the provider only for a list not yet
// kept. The entry point has set the count to 0, and the paths that return without writing it rely
// on that.
ZRDS_STATUS Children(CZRDSPLDriver *driver, CZRDSPLDatabase *model, WORD connection, ZRDS_ID id, ZRDS_ID *ids,
                     WORD maximum, bool rollup, uint16_t *count) {
  CZRDSPLObject *category = ObjectOf(model, id);
  if (!category) {
    Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* Parent category #%d can not be found\n", static_cast<int>(id));
    return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
  }
  Log(driver, ZRDSPL_LOG_CATEGORIES, "\t*I* Categories name for #%d is %s\n", static_cast<int>(id),
      category->m_strCaption.c_str());
  const auto &cached = rollup ? category->m_pChildrenRollup : category->m_pChildrenNoRollup;
  WORD known = rollup ? category->m_rec.childCount : category->m_rec.stepchildCount;
  // Without room for ids this is a question for the number alone. It is answered from the record,
  // with no query.
  if (maximum == 0 || !ids) {
    *count = known;
    return ZRDS_OK;
  }
  if (cached) {
    // The kept list is copied before sorting, so its own order does not change.
    std::vector<DWORD> list = *cached;
    std::sort(list.begin(), list.end());
    WriteIds(list, ids, maximum);
    *count = known;
    return ZRDS_OK;
  }
  CZRDSPLDimension *dim = DimensionOf(model, category->m_rec.dimensionId);
  if (!dim) return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
  bool dimensionRoot = category->m_nKind == ZRDSPL_KIND_DIMENSION;
  if (!rollup) {
    // Only a dimension root has step-children (its hierarchies); every other
    // category's step-child count is 0, and the list agrees with it.
    if (!dimensionRoot) return ZRDS_OK;
    return HierarchyChildren(driver, model, *category, *dim, ids, maximum, count);
  }
  // In SAP BW the members hang below the hierarchies, so a dimension root has no roll-up children
  // of its own. The count stays 0, as LoadDimensions recorded it.
  if (dimensionRoot && IsSapBw(model) && dim->DIMENSION_TYPE != kDimTypeMeasure) return ZRDS_OK;
  return MemberChildren(driver, model, connection, *category, *dim, ids, maximum, count);
}

// The roll-up parent of a category: 0 with the id (0 for none), or 3.
ZRDS_STATUS ParentOf(CZRDSPLDriver *driver, CZRDSPLDatabase *model, WORD connection, CZRDSPLObject &category,
                     CZRDSPLDimension &dim, DWORD *parent) {
  *parent = 0;
  if (category.m_nKind == ZRDSPL_KIND_DIMENSION) return ZRDS_OK;
  if (category.m_nKind == ZRDSPL_KIND_HIERARCHY) {
    *parent = dim.m_rec.rootCategoryId;
    return ZRDS_OK;
  }
  // A parent found earlier, or set when the member was listed as a child, saves the query.
  if (category.m_nParentId != 0) {
    *parent = category.m_nParentId;
    return ZRDS_OK;
  }
  LONG top = dim.m_bHasAllMember ? 1 : 0;
  // Members of the top level have no member above them in navigation, so their parent is a root.
  // With an "all" member both that member at level 0 and those at level 1 come here, which agrees
  // with MemberChildren listing level 1 below the root.
  if (category.m_nLevelNumber == 0 || category.m_nLevelNumber == top) {
    bool sapBw = IsSapBw(model);
    if (category.m_strHierarchyUniqueName.empty()) {
      // Without a hierarchy name a SAP BW member goes to the default hierarchy's root. Measures,
      // and members of other providers, go to the dimension root.
      if (sapBw && !(category.m_rec.status & kStatusMeasure)) {
        for (const auto &[hid, h] : dim.m_pMapHierarchyId)
          if (h->m_bDefault) *parent = hid;
      } else {
        *parent = dim.m_rec.rootCategoryId;
      }
    } else {
      // The default hierarchy of other providers has the dimension root as its root. In SAP BW,
      // and for the remaining hierarchies, the hierarchy's own id is the parent.
      const CZRDSPLHierarchy *hierarchy = nullptr;
      for (const auto &[hid, h] : dim.m_pMapHierarchyId)
        if (SameText(h->HIERARCHY_UNIQUE_NAME, category.m_strHierarchyUniqueName)) hierarchy = h.get();
      if (!hierarchy) {
        Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Hierarchy for #%.5d is not in the cache", static_cast<int>(category.m_rec.id));
        return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
      }
      *parent = (hierarchy->m_bDefault && !sapBw) ? dim.m_rec.rootCategoryId : hierarchy->m_nHierarchyId;
    }
  } else {
    // Below the top level the provider is asked for the parent, and a single row is enough.
    CZRDSPLDatabase::RecordList rows;
    if (!MembersRelated(model, dim.DIMENSION_UNIQUE_NAME, category.m_strUniqueName, kTreeParent, 1, &rows)) {
      zrdsplLogFailedCall(kModule, __LINE__, "pDatabase->m_GetMemberRowset( MDSCHEMA_MEMBERS , &prestrict , ... )");
      return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
    }
    if (rows.empty()) return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
    std::unique_ptr<CZRDSPLObject> row(dynamic_cast<CZRDSPLObject *>(rows.front().release()));
    if (!row) return Fail(driver, ZRDSPL_MSG_INTERNAL);
    // A parent already in the model keeps its id; otherwise it is entered under a new one, which
    // needs the levels loaded first.
    auto name = model->m_pMapUniqueName.find(row->m_strUniqueName);
    if (name != model->m_pMapUniqueName.end()) {
      *parent = name->second.id;
    } else {
      if (!EnsureLoaded(model, connection, Need::Levels)) return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
      DWORD id = model->TakeObjectId();
      CZRDSPLObject *object = EnterMember(model, connection, dim, std::move(row), id, 0);
      if (!object) {
        // EnterMember changed nothing, so the id just taken can go back.
        model->GiveBackObjectId();
        return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
      }
      object->m_rec.status &= ~kStatusTime;
      *parent = id;
    }
  }
  Log(driver, ZRDSPL_LOG_CATEGORIES, "\t*I* Parent for \"%s\" is #%.5d\n", category.m_strUniqueName.c_str(),
      static_cast<int>(*parent));
  // Kept in the object so that the next request ends at the test near the top.
  if (category.m_nParentId == 0) category.m_nParentId = *parent;
  return ZRDS_OK;
}

// Child levels (child true) or parent levels of categories or levels.
ZRDS_STATUS Levels(CZRDSPLDriver *driver, CZRDSPLDatabase *model, const ZRDS_ID *from, uint32_t fromCount,
                   ZRDS_ID *ids, WORD maximum, uint16_t *count, bool child) {
  std::vector<DWORD> found;
  for (uint32_t i = 0; i < fromCount; ++i) {
    DWORD id = from[i];
    // Ids of 0 are passed over as empty places in the caller's array.
    if (id == 0) continue;
    CZRDSPLObject *object = ObjectOf(model, id);
    if (!object) {
      Log(driver, ZRDSPL_LOG_ALWAYS, child ? "*E* Category ID #%.5d is not in cache" : "*E* Object #%.5d is not in the cache",
          static_cast<int>(id));
      return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
    }
    CZRDSPLDimension *dim = DimensionOf(model, object->m_rec.dimensionId);
    if (!dim) {
      Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Dimension ID #%.5d is not in cache", static_cast<int>(id));
      return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
    }
    // An object without a hierarchy name is looked up under the dimension's default hierarchy.
    const std::string &hierarchy =
        object->m_strHierarchyUniqueName.empty() ? dim->DEFAULT_HIERARCHY : object->m_strHierarchyUniqueName;
    bool root = object->m_nKind == ZRDSPL_KIND_DIMENSION || object->m_nKind == ZRDSPL_KIND_HIERARCHY;
    // Nothing lies above a root, so it adds no parent levels, while as a starting point for child
    // levels it takes in the whole hierarchy.
    if (root && !child) continue;
    for (const auto &[lid, level] : model->m_pMapLevelId) {
      // Stops when the caller's buffer is full, so here the count does not exceed maximum, unlike
      // in the other lists.
      if (found.size() >= maximum) break;
      if (level->HIERARCHY_UNIQUE_NAME != hierarchy) continue;
      // In a hierarchy with levels 0 to 3, a member at level 2 has child level 3 and parent levels
      // 0 and 1. The line below drops level 0 from child lists if the dimension has an "all"
      // member; parent lists keep it.
      bool take = root || (child ? level->LEVEL_NUMBER > object->m_nLevelNumber
                                 : level->LEVEL_NUMBER < object->m_nLevelNumber);
      if (child && level->LEVEL_NUMBER == 0 && dim->m_bHasAllMember) take = false;
      if (!take) continue;
      Log(driver, ZRDSPL_LOG_LEVELS, "\tLevel     #%.2d Name: %s\n", static_cast<int>(level->LEVEL_NUMBER),
          level->LEVEL_UNIQUE_NAME.c_str());
      found.push_back(lid);
    }
  }
  // Child levels are given in rising order of id and parent levels in falling order.
  if (child) std::sort(found.begin(), found.end());
  else std::sort(found.begin(), found.end(), std::greater<DWORD>());
  *count = Count16(found.size());
  WriteIds(found, ids, maximum);
  return ZRDS_OK;
}

// Logs the SAP BW destination of the server from the SAP configuration file.
void LogSapDestination(CZRDSPLDriver *driver, const std::string &server) {
  // Without the variable the file is looked for by its bare name, relative to the current
  // directory. Whatever happens here affects only the log, so zrdsplGetInfo goes on without a
  // status.
  const char *configured = std::getenv("RFC_INI");
  std::string path = configured ? configured : "saprfc.ini";
  if (!configured) Log(driver, ZRDSPL_LOG_INFO, "\tRFC_INI environment variable is not defined in the local system");
  else Log(driver, ZRDSPL_LOG_INFO, "\tUsing SAP BW configuration file %s\n", path.c_str());
  std::ifstream in(path);
  if (!in) {
    Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* Can not open %s for [%d] reason\n", path.c_str(), errno);
    return;
  }
  std::string line;
  bool copying = false;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a file with Windows line ends, which would spoil the
    // comparison with the server name and the test for a blank line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (copying) {
      // The block ends at a line of fewer than two characters or at the next line that mentions
      // DEST. Only the first matching destination is copied.
      if (line.size() < 2 || line.find("DEST") != std::string::npos) break;
      // The file may hold a logon: its secrets never reach the log.
      Log(driver, ZRDSPL_LOG_INFO, "\t\t%s\n", zrdsRedactSecrets(line).c_str());
      continue;
    }
    size_t eq = line.find('=');
    // The key must stand at the very start of the line. Blanks around the value are cut, so "DEST
    // = ABC" matches the server "ABC"; letter case counts.
    if (line.compare(0, 4, "DEST") != 0 || eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (value == server) copying = true;
  }
}

// The size must be at least 1, or size - 1 would wrap. A longer text is cut and still terminated:
// with room for 4, "Sales" becomes "Sal".
void CopyField(char *field, size_t size, const std::string &text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- texts

ZRDS_STATUS zrdsplGetText(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID id, uint16_t type, char *buffer,
                          uint16_t length) {
  // The entry points share this pattern: the frame yields the driver and logs the call, then the
  // model is found, then the arguments are tested. A null model or argument returns a failure
  // before anything is looked up.
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_TEXT);
  if (!frame.Enter(ZRDSPL_LOG_TEXTS, "==== zrdsplGetText c%d #%d TEXT TYPE %d \n", connection, static_cast<int>(id),
                   type))
    return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  CZRDSPLDatabase *model = zrdsplModelOf(driver, connection);
  if (!model) return ZRDS_FAILED;
  // Tested before CopyField, which needs room for at least the terminator. A text longer than the
  // buffer is cut and still counts as success.
  if (!buffer || length == 0) return ZRDS_FAILED;
  std::string text;
  ZRDS_STATUS status = TextOf(driver, model, id, type, &text, "*E* Object #%.5d is not in the cache", "GetText");
  if (status != ZRDS_OK) return status;
  CopyField(buffer, length, text);
  Log(driver, ZRDSPL_LOG_TEXTS, "\n\tText String for #%-d is \"%s\"\n", static_cast<int>(id), buffer);
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplGetTextLength(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID id, uint16_t type, uint16_t *length) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_TEXT_LENGTH);
  if (!frame.Enter(ZRDSPL_LOG_TEXTS, "==== zrdsplGetTextLength c%d #%d TEXT TYPE %d\n", connection,
                   static_cast<int>(id), type))
    return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  CZRDSPLDatabase *model = zrdsplModelOf(driver, connection);
  if (!model || !length) return ZRDS_FAILED;
  *length = 0;
  if (id == 0) {
    *length = Count16(driver->m_strName.size());
    return Fail(driver, ZRDSPL_MSG_INTERNAL);
  }
  std::string text;
  ZRDS_STATUS status =
      TextOf(driver, model, id, type, &text, "*E* Object #%-d is not in the cache", "GetTextLength");
  // The length leaves out the terminator, so a buffer for zrdsplGetText needs one more byte. It is
  // worked out from the text itself, which may fetch a label and keep it for the call that
  // follows.
  if (status == ZRDS_OK) *length = Count16(text.size());
  return status;
}

// ---------------------------------------------------------------- objects by id

ZRDS_STATUS zrdsplGetDimension(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID id, struct ZRDS_DIMENSION *dimension) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_DIMENSION);
  if (!frame.Enter(ZRDSPL_LOG_METADATA, "==== zrdsplGetDimension  c%d #%d\n", connection, static_cast<int>(id)))
    return ZRDS_FAILED;
  CZRDSPLDatabase *model = zrdsplModelOf(frame.driver, connection);
  if (!model || !dimension) return ZRDS_FAILED;
  *dimension = ZRDS_DIMENSION{};
  // The id is filled in even if the dimension turns out to be unknown; the other fields are then
  // zero.
  dimension->id = id;
  CZRDSPLDimension *dim = DimensionOf(model, id);
  if (!dim) return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
  *dimension = dim->m_rec;
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplGetCategory(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID id, struct ZRDS_CATEGORY *category) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_CATEGORY);
  if (!frame.Enter(ZRDSPL_LOG_CATEGORIES, "==== zrdsplGetCategory  c%d #%d\n", connection, static_cast<int>(id)))
    return ZRDS_FAILED;
  CZRDSPLDatabase *model = zrdsplModelOf(frame.driver, connection);
  if (!model || !category) return ZRDS_FAILED;
  *category = ZRDS_CATEGORY{};
  // The map also holds roots, hierarchies and levels, so their ids are answered here as well as
  // those of members.
  CZRDSPLObject *object = ObjectOf(model, id);
  if (!object) return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
  *category = object->m_rec;
  Log(frame.driver, ZRDSPL_LOG_CATEGORIES, "\t%s Children(%d)\n", object->m_strUniqueName.c_str(),
      object->m_rec.childCount);
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplGetMeasure(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID id, struct ZRDS_MEASURE *measure) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_MEASURE);
  if (!frame.Enter(ZRDSPL_LOG_METADATA, "==== zrdsplGetMeasure  c%d #%d\n", connection, static_cast<int>(id)))
    return ZRDS_FAILED;
  CZRDSPLDatabase *model = zrdsplModelOf(frame.driver, connection);
  if (!model || !measure) return ZRDS_FAILED;
  *measure = ZRDS_MEASURE{};
  CZRDSPLObject *object = ObjectOf(model, id);
  if (!object) return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
  // A dimension root has no measure record. It is answered with one made up here, holding just the
  // id and the measure status bits, and without a check that the dimension is that of the
  // measures.
  if (object->m_nKind == ZRDSPL_KIND_DIMENSION) {
    measure->id = id;
    measure->status = kMeasureRootStatus;
    return ZRDS_OK;
  }
  auto found = model->m_pMapMeasureId.find(id);
  // The category exists but is no measure, for instance an ordinary member or a level.
  if (found == model->m_pMapMeasureId.end()) return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
  *measure = found->second->m_rec;
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplGetLevel(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID id, struct ZRDS_LEVEL *level) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_LEVEL);
  if (!frame.Enter(ZRDSPL_LOG_LEVELS, "==== zrdsplGetLevel  c%d #%d\n", connection, static_cast<int>(id)))
    return ZRDS_FAILED;
  CZRDSPLDatabase *model = zrdsplModelOf(frame.driver, connection);
  if (!model || !level) return ZRDS_FAILED;
  *level = ZRDS_LEVEL{};
  // As with dimensions, the id is filled in before the lookup, so it is there on failure too.
  level->id = id;
  auto found = model->m_pMapLevelId.find(id);
  if (found == model->m_pMapLevelId.end()) {
    Log(frame.driver, ZRDSPL_LOG_ALWAYS, "*E* Failed to retrieve the level [%d] in zrdsplGetLevelList",
        static_cast<int>(id));
    return Fail(frame.driver, ZRDSPL_MSG_NO_LEVELS);
  }
  *level = found->second->m_rec;
  return ZRDS_OK;
}

ZRDS_STATUS zrdsplGetCategoryHierarchyId(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID id, ZRDS_ID *hierarchyId) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_CATEGORY_HIERARCHY_ID);
  // This entry point writes no opening log line, so the driver is tested directly instead of
  // through Enter.
  if (!frame.driver) return ZRDS_FAILED;
  CZRDSPLDatabase *model = zrdsplModelOf(frame.driver, connection);
  if (!model || !hierarchyId) return ZRDS_FAILED;
  *hierarchyId = 0;
  CZRDSPLObject *object = ObjectOf(model, id);
  if (!object) {
    Log(frame.driver, ZRDSPL_LOG_ALWAYS, "\t*E* Parent category #%d can not be found\n", static_cast<int>(id));
    return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
  }
  CZRDSPLDimension *dim = DimensionOf(model, object->m_rec.dimensionId);
  // A category without a hierarchy name is answered with the default hierarchy of its dimension.
  CZRDSPLHierarchy *hierarchy = dim ? HierarchyOf(*dim, *object) : nullptr;
  if (!hierarchy) {
    Log(frame.driver, ZRDSPL_LOG_ALWAYS, "\t*E* Hierarchy category #%d can not be found\n", static_cast<int>(id));
    return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
  }
  *hierarchyId = hierarchy->m_nHierarchyId;
  return ZRDS_OK;
}

// ---------------------------------------------------------------- find by name

ZRDS_STATUS zrdsplFindDimension(ZRDS_HDRV handle, uint16_t connection, const char *name,
                                struct ZRDS_DIMENSION *dimension) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_FIND_DIMENSION);
  if (!frame.Enter(ZRDSPL_LOG_METADATA, "==== zrdsplFindDimension  c%d %s\n", connection, name ? name : ""))
    return ZRDS_FAILED;
  CZRDSPLDatabase *model = zrdsplModelOf(frame.driver, connection);
  if (!model || !dimension) return ZRDS_FAILED;
  *dimension = ZRDS_DIMENSION{};
  WORD kind = 0;
  // The kind is not looked at here: a prefix is only cut off, and the rest is compared with the
  // dimensions' names.
  std::string unique = SplitName(name, &kind);
  // This call does not load anything. The dimension list or zrdsplGetInfo must have run before, or
  // the name is reported as unknown.
  if (model->m_pMapDimId.empty()) {
    Log(frame.driver, ZRDSPL_LOG_ALWAYS, "*E* The dimension cache is empty");
    return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
  }
  for (const auto &[id, dim] : model->m_pMapDimId) {
    // Compared with letter case, unlike the hierarchy names in HierarchyOf.
    if (dim->DIMENSION_UNIQUE_NAME != unique) continue;
    *dimension = dim->m_rec;
    Log(frame.driver, ZRDSPL_LOG_METADATA, "\t*I* Dimension Found #%s\n", unique.c_str());
    return ZRDS_OK;
  }
  Log(frame.driver, ZRDSPL_LOG_ALWAYS, "*E* The dimension \"%s\" is not in the cache\n", unique.c_str());
  return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
}

ZRDS_STATUS zrdsplFindMeasure(ZRDS_HDRV handle, uint16_t connection, const char *name, struct ZRDS_MEASURE *measure) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_FIND_MEASURE);
  if (!frame.Enter(ZRDSPL_LOG_METADATA, "==== zrdsplFindMeasure  %s\n", name ? name : "")) return ZRDS_FAILED;
  CZRDSPLDatabase *model = zrdsplModelOf(frame.driver, connection);
  if (!model || !measure) return ZRDS_FAILED;
  *measure = ZRDS_MEASURE{};
  WORD kind = 0;
  std::string unique = SplitName(name, &kind);
  // Needs the measures loaded by an earlier call, just as the dimension search needs its
  // dimensions.
  if (model->m_pMapMeasureId.empty()) {
    Log(frame.driver, ZRDSPL_LOG_ALWAYS, "*E* The measure cache is empty");
    return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
  }
  for (const auto &[id, m] : model->m_pMapMeasureId) {
    if (m->MEASURE_UNIQUE_NAME != unique) continue;
    *measure = m->m_rec;
    Log(frame.driver, ZRDSPL_LOG_METADATA, "\t*I* Measure Found #%s", unique.c_str());
    return ZRDS_OK;
  }
  Log(frame.driver, ZRDSPL_LOG_ALWAYS, "*E* The measure \"%s\" is not in the cache\n", unique.c_str());
  return Fail(frame.driver, ZRDSPL_MSG_NOT_IN_CACHE);
}

ZRDS_STATUS zrdsplFindCategory(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID dimensionId, const char *name,
                               struct ZRDS_CATEGORY *category) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_FIND_CATEGORY);
  if (!frame.Enter(ZRDSPL_LOG_CATEGORIES, "==== zrdsplFindCategory  c%d #%d '%s'\n", connection,
                   static_cast<int>(dimensionId), name ? name : ""))
    return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  CZRDSPLDatabase *model = zrdsplModelOf(driver, connection);
  if (!model || !category) return ZRDS_FAILED;
  *category = ZRDS_CATEGORY{};
  WORD kind = 0;
  std::string unique = SplitName(name, &kind);
  WORD found = 2;
  // The prefix decides the search: roots of dimensions, hierarchies and levels have their own, and
  // everything else is taken as a member. The start value 2 only means not found, since 0 is the
  // one success value.
  if (kind == ZRDSPL_KIND_DIMENSION) found = model->m_FindDimensionRoot(unique, dimensionId, category);
  else if (kind == ZRDSPL_KIND_HIERARCHY) found = model->m_FindHierarchyRoot(unique, dimensionId, category);
  else if (kind == ZRDSPL_KIND_LEVEL) found = model->m_FindLevelRoot(unique, dimensionId, category);
  else {
    auto entry = model->m_pMapUniqueName.find(unique);
    if (entry != model->m_pMapUniqueName.end()) {
      CZRDSPLObject *object = ObjectOf(model, entry->second.id);
      CZRDSPLDimension *dim = DimensionOf(model, dimensionId);
      // Names are unique in the model as a whole, so a known name can belong to another dimension
      // than the one asked for. That counts as not found, and the provider is not asked.
      if (!object || !dim || object->m_rec.dimensionId != dimensionId) {
        Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Category %s is not found\n", unique.c_str());
        return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
      }
      // Done at the first find and before the record is copied, so the caller sees the resolved
      // bit.
      if (!(object->m_rec.status & kStatusResolved)) ResolvePropertyFlags(*dim, *object);
      *category = object->m_rec;
      Log(driver, ZRDSPL_LOG_CATEGORIES, "\t*I* Category FOUND #%d\n", static_cast<int>(object->m_rec.id));
      return ZRDS_OK;
    }
    CZRDSPLDimension *dim = DimensionOf(model, dimensionId);
    if (!dim) {
      Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Dimension #%.3d is not in the cache", static_cast<int>(dimensionId));
      Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Category %s is not found\n", unique.c_str());
      return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
    }
    // An OK status does not prove a match: if the fetched rows lack the name, the record stays
    // zeroed, and its id of 0 tells the caller.
    ZRDS_STATUS status = FetchMember(driver, model, connection, *dim, unique, category);
    if (status != ZRDS_OK) Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Category %s is not found\n", unique.c_str());
    return status;
  }
  if (found == 0) return ZRDS_OK;
  Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Category %s is not found\n", unique.c_str());
  return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
}

// ---------------------------------------------------------------- lists

ZRDS_STATUS zrdsplGetDimensionList(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID *ids, uint16_t maximum,
                                   uint16_t *count) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_DIMENSION_LIST);
  if (!frame.Enter(ZRDSPL_LOG_METADATA, "==== zrdsplGetDimensionList c%d\n", connection)) return ZRDS_FAILED;
  if (!count) return ZRDS_FAILED;
  *count = 0;
  ZeroBuffer(ids, maximum);
  return RunList(frame.driver, connection, count, "zrdsplGetDimensionList", [&](CZRDSPLDatabase *model) -> ZRDS_STATUS {
    if (!EnsureLoaded(model, connection, Need::Dimensions)) {
      Log(frame.driver, ZRDSPL_LOG_ALWAYS, "\t*E* Failure in zrdsplGetDimensionList\n");
      return ZRDS_FAILED;
    }
    std::vector<DWORD> list = KeysOf(model->m_pMapDimId);
    *count = Count16(list.size());
    CZRDSPLDimension *measures = MeasuresDimension(model);
    // The reordering is done only if all ids fit. Otherwise the list is cut in map order and the
    // measures dimension may be missing from it or stand anywhere in it, while the count still
    // gives the full number.
    if (measures && maximum >= list.size()) {
      // The measures dimension comes last; the others keep their order.
      list.erase(std::find(list.begin(), list.end(), DWORD{measures->m_rec.id}));
      list.push_back(DWORD{measures->m_rec.id});
    } else {
      list.resize(std::min<size_t>(list.size(), maximum));
    }
    WriteIds(list, ids, maximum);
    return ZRDS_STATUS{ZRDS_OK};
  });
}

ZRDS_STATUS zrdsplGetLevelList(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID *ids, uint16_t maximum,
                               uint16_t *count) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_LEVEL_LIST);
  if (!frame.Enter(ZRDSPL_LOG_LEVELS, "==== zrdsplGetLevelList c%d\n", connection)) return ZRDS_FAILED;
  // Without room for ids the call succeeds and leaves the count as it was. A caller that wants the
  // number must pass a buffer, as zrdsplGetInfo does.
  if (!ids || maximum == 0 || !count) return ZRDS_OK;
  *count = 0;
  ZeroBuffer(ids, maximum);
  return RunList(frame.driver, connection, count, "zrdsplGetLevelList", [&](CZRDSPLDatabase *model) -> ZRDS_STATUS {
    if (!EnsureLoaded(model, connection, Need::Levels)) {
      Log(frame.driver, ZRDSPL_LOG_ALWAYS, "*E* Failed to retrieve the level list in zrdsplGetLevelList");
      return ZRDS_FAILED;
    }
    std::vector<DWORD> list = KeysOf(model->m_pMapLevelId);
    *count = Count16(list.size());
    // Header and counter are set again from the map, so they agree with the list just given out.
    model->m_pHeader.levelCount = *count;
    model->m_nLevels = *count;
    WriteIds(list, ids, maximum);
    return ZRDS_STATUS{ZRDS_OK};
  });
}

ZRDS_STATUS zrdsplGetMeasureList(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID *ids, uint16_t maximum,
                                 uint16_t *count) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_MEASURE_LIST);
  if (!frame.Enter(ZRDSPL_LOG_METADATA, "==== zrdsplGetMeasureList c%d\n", connection)) return ZRDS_FAILED;
  if (!ids || maximum == 0 || !count) return ZRDS_OK;
  ZeroBuffer(ids, maximum);
  return RunList(frame.driver, connection, count, "zrdsplGetMeasureList", [&](CZRDSPLDatabase *model) -> ZRDS_STATUS {
    // The levels come first because LoadMeasures needs a level id for each member of the measures
    // dimension.
    if (!EnsureLoaded(model, connection, Need::Levels)) return ZRDS_STATUS{ZRDS_FAILED};
    CZRDSPLDimension *measures = MeasuresDimension(model);
    if (!measures || (model->m_pMapMeasureId.empty() && !LoadMeasures(model, connection, *measures))) {
      Log(frame.driver, ZRDSPL_LOG_ALWAYS, "\t*E* failure in zrdsplGetMeasureList");
      return ZRDS_STATUS{ZRDS_FAILED};
    }
    std::vector<DWORD> list = KeysOf(model->m_pMapMeasureId);
    *count = Count16(list.size());
    WriteIds(list, ids, maximum);
    // The dimension was loaded with the provider's cardinality. Once the measures are known their
    // number replaces it, in the record and in the row value.
    if (measures->m_rec.categoryCount != *count) {
      measures->m_rec.categoryCount = *count;
      measures->DIMENSION_CARDINALITY = *count;
    }
    return ZRDS_STATUS{ZRDS_OK};
  });
}

// ---------------------------------------------------------------- navigation

ZRDS_STATUS zrdsplGetChildren(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID id, ZRDS_ID *ids, uint16_t maximum,
                              uint8_t rollup, uint16_t *count) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_CHILDREN);
  if (!frame.Enter(ZRDSPL_LOG_CATEGORIES, "==== zrdsplGetChildren\tc%d #%d %s\n", connection, static_cast<int>(id),
                   rollup ? "ROLLUP" : "NO ROLLUP"))
    return ZRDS_FAILED;
  if (!count) return ZRDS_FAILED;
  *count = 0;
  ZeroBuffer(ids, maximum);
  ZRDS_STATUS status = RunList(frame.driver, connection, count, "zrdsplGetChildren", [&](CZRDSPLDatabase *model) -> ZRDS_STATUS {
    return Children(frame.driver, model, connection, id, ids, maximum, rollup != 0, count);
  });
  if (status != ZRDS_OK) {
    Log(frame.driver, ZRDSPL_LOG_ALWAYS, "\t*E* Failed to retrieve the child list of [%d] in zrdsplGetChildren\n",
        static_cast<int>(id));
    // Ends the list at its first place, so that a caller who reads the ids despite the status
    // finds none.
    if (ids && maximum > 0) ids[0] = 0;
  }
  return status;
}

ZRDS_STATUS zrdsplGetParents(ZRDS_HDRV handle, uint16_t connection, ZRDS_ID id, ZRDS_ID *ids, uint16_t maximum,
                             uint8_t rollup, uint16_t *count) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_PARENTS);
  if (!frame.Enter(ZRDSPL_LOG_CATEGORIES, "==== zrdsplGetParents c%d #%d %s\n", connection, static_cast<int>(id),
                   rollup ? "ROLLUP" : "NOROLLUP"))
    return ZRDS_FAILED;
  if (!count) return ZRDS_FAILED;
  *count = 0;
  // Only the roll-up has parents here. The other direction is answered with success and a count of
  // 0.
  if (!rollup) return ZRDS_OK;
  CZRDSPLDriver *driver = frame.driver;
  return RunList(driver, connection, count, "zrdsplGetParents", [&](CZRDSPLDatabase *model) -> ZRDS_STATUS {
    CZRDSPLObject *category = ObjectOf(model, id);
    CZRDSPLDimension *dim = category ? DimensionOf(model, category->m_rec.dimensionId) : nullptr;
    if (!category || !dim) {
      // The same line reports two failures: the id asked for if the category is unknown, otherwise
      // the id of its dimension.
      Log(driver, ZRDSPL_LOG_ALWAYS, !category ? "*E* The category #%.5d is not in the cache"
                                               : "*E* Dimension #%.5d is not in the cache",
          static_cast<int>(!category ? id : category->m_rec.dimensionId));
      Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Failure in zrdsplGetParents");
      return Fail(driver, ZRDSPL_MSG_NOT_IN_CACHE);
    }
    DWORD parent = 0;
    if (ParentOf(driver, model, connection, *category, *dim, &parent) != ZRDS_OK) {
      Log(driver, ZRDSPL_LOG_ALWAYS, "*E* Failure in zrdsplGetParents");
      return ZRDS_STATUS{ZRDS_FAILED};
    }
    // A category has at most one parent. A root gives 0, which is reported as an empty list and
    // not as an error.
    if (parent != 0) {
      *count = 1;
      if (ids && maximum > 0) ids[0] = parent;
    }
    return ZRDS_STATUS{ZRDS_OK};
  });
}

namespace {

// The child-level and parent-level entry points differ only in direction.
ZRDS_STATUS LevelsEntry(ZRDS_HDRV handle, uint16_t connection, const ZRDS_ID *from, uint32_t fromCount, ZRDS_ID *ids,
                        uint16_t maximum, uint16_t *count, bool child) {
  CZRDSPLEntryFrame frame(handle, child ? ZRDSPL_ROW_GET_CHILD_LEVELS : ZRDSPL_ROW_GET_PARENT_LEVELS);
  if (!frame.Enter(ZRDSPL_LOG_LEVELS, "==== zrdsplGet%sLevels c%d ", child ? "Child" : "Parent", connection))
    return ZRDS_FAILED;
  // Stricter than the level and measure lists: a missing buffer or an empty input is a failure
  // here.
  if (!from || fromCount == 0 || !ids || maximum == 0 || !count) return ZRDS_FAILED;
  for (uint32_t i = 0; i < fromCount; ++i) Log(frame.driver, ZRDSPL_LOG_LEVELS, "#%d ", static_cast<int>(from[i]));
  *count = 0;
  return RunList(frame.driver, connection, count, child ? "zrdsplGetChildLevels" : "zrdsplGetParentLevels",
                 [&](CZRDSPLDatabase *model) -> ZRDS_STATUS {
                   return Levels(frame.driver, model, from, fromCount, ids, maximum, count, child);
                 });
}

}  // namespace

ZRDS_STATUS zrdsplGetChildLevels(ZRDS_HDRV handle, uint16_t connection, const ZRDS_ID *from, uint32_t fromCount,
                                 ZRDS_ID *ids, uint16_t maximum, uint16_t *count) {
  return LevelsEntry(handle, connection, from, fromCount, ids, maximum, count, true);
}

ZRDS_STATUS zrdsplGetParentLevels(ZRDS_HDRV handle, uint16_t connection, const ZRDS_ID *from, uint32_t fromCount,
                                  ZRDS_ID *ids, uint16_t maximum, uint16_t *count) {
  return LevelsEntry(handle, connection, from, fromCount, ids, maximum, count, false);
}

// ---------------------------------------------------------------- cube information

ZRDS_STATUS zrdsplGetInfo(ZRDS_HDRV handle, uint16_t connection, struct ZRDS_INFO *info) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_GET_INFO);
  if (!frame.Enter(ZRDSPL_LOG_INFO, "==== zrdsplGetInfo c%d\n", connection)) return ZRDS_FAILED;
  CZRDSPLDriver *driver = frame.driver;
  CZRDSPLDatabase *model = zrdsplModelOf(driver, connection);
  if (!model || !info) return ZRDS_FAILED;
  try {
    // Only these two providers have a settings section of their own; with any other the two
    // switches keep their values. A setting of 1 turns a switch on, and any other value does not
    // turn it off.
    const char *settings = model->m_strProvider == "MSOLAP" ? "MS SSOS ODBO" : IsSapBw(model) ? "SAP BW ODBO" : nullptr;
    if (settings) {
      char value[16] = {};
      zrdsplGetIniValue(settings, "HALVORN_MISSING", value, sizeof value);
      if (zrdsplIniNumber(value) == 1) model->m_bMissing = 1;
      // Emptied so that the first setting cannot be read as the second if the lookup leaves the
      // buffer alone.
      value[0] = '\0';
      zrdsplGetIniValue(settings, "SuppressInaccessibleAsMissing", value, sizeof value);
      if (zrdsplIniNumber(value) == 1) model->m_bInaccessible = 1;
    }
    ZRDS_DATABASE_HEADER &header = model->m_pHeader;
    header.flags |= 0x100;
    // Must be settled before the lists below run, because CountChildren reads this mark while the
    // measures are being loaded.
    if (IsSapBw(model)) {
      model->m_bSkipChildCount = 1;
      LogSapDestination(driver, model->m_strServer);
    } else {
      if (model->m_nLocalCube) header.flags &= ~DWORD{0x2};
      else header.flags |= 0x2;
      model->m_bSkipChildCount = 0;
    }
    *info = ZRDS_INFO{};
    // The lists need a real buffer even though the ids are not used: without one, the level and
    // measure lists would leave n at 0 and the step would count as failed.
    std::vector<ZRDS_ID> scratch(ZRDSPL_MAX_CHILD_RETRIEVE);
    struct Step {
      ZRDS_STATUS (*list)(ZRDS_HDRV, uint16_t, ZRDS_ID *, uint16_t, uint16_t *);
      WORD error;
      const char *line;
    };
    const Step steps[] = {
        {zrdsplGetDimensionList, ZRDSPL_MSG_NO_DIMENSIONS, "\t*E* No dimensions has been found in specified database"},
        {zrdsplGetLevelList, ZRDSPL_MSG_NO_LEVELS, "\t*E* No levels has been found in specified database"},
        {zrdsplGetMeasureList, ZRDSPL_MSG_NO_MEASURES, "\t*E* No measures has been found in specified database"},
    };
    DWORD categories = 0, measuresDimension = 0;
    for (const Step &step : steps) {
      uint16_t n = 0;
      // An empty list is a failure as well as a bad status. The step's own error number is set
      // last, over whatever the list call recorded.
      if (step.list(handle, connection, scratch.data(), ZRDSPL_MAX_CHILD_RETRIEVE, &n) != ZRDS_OK || n == 0) {
        Log(driver, ZRDSPL_LOG_ALWAYS, "%s", step.line);
        return Fail(driver, step.error);
      }
      // Summed right after the dimension step, before the measure list replaces the count of the
      // measures dimension. The total is therefore that of the provider's cardinalities: 120, 30
      // and 5 give 155.
      if (step.list == zrdsplGetDimensionList) {
        for (const auto &[id, dim] : model->m_pMapDimId) {
          categories += dim->m_rec.categoryCount;
          if (dim->DIMENSION_TYPE == kDimTypeMeasure && !measuresDimension) measuresDimension = id;
        }
      }
    }
    header.marker = 1;
    header.markerSize = 32;
    // Taken from the maps, replacing the counts that the loaders added up on the way.
    header.dimensionCount = Count16(model->m_pMapDimId.size());
    header.levelCount = Count16(model->m_pMapLevelId.size());
    header.measureCount = Count16(model->m_pMapMeasureId.size());
    header.categoryCount = categories;
    header.measuresDimensionId = measuresDimension;
    header.flags |= 0x80 | 0x400;
    // Copied only after all steps have succeeded; on an earlier failure the caller's structure
    // stays zeroed.
    info->header = header;
    // The cube's name is given out as the database name. The three texts are cut to the size of
    // their fields.
    CopyField(info->databaseName, sizeof info->databaseName, model->m_strCube);
    CopyField(info->serverName, sizeof info->serverName, model->m_strServer);
    CopyField(info->serverType, sizeof info->serverType, model->m_strDbmsName);
    Log(driver, ZRDSPL_LOG_INFO, "\n\tDatabase Info:");
    Log(driver, ZRDSPL_LOG_INFO, "\t--------------");
    Log(driver, ZRDSPL_LOG_INFO, "\tSERVER      : \"%s\"", info->serverName);
    Log(driver, ZRDSPL_LOG_INFO, "\tSERVER TYPE : \"%s\"", info->serverType);
    Log(driver, ZRDSPL_LOG_INFO, "\tDIMENSIONS  : %d    ", header.dimensionCount);
    Log(driver, ZRDSPL_LOG_INFO, "\tMEASURES    : %d    ", header.measureCount);
    Log(driver, ZRDSPL_LOG_INFO, "\tLEVELS      : %d   ", header.levelCount);
    Log(driver, ZRDSPL_LOG_INFO, "\tCATEGORIES  : %u   \n", static_cast<unsigned>(header.categoryCount));
    return ZRDS_STATUS{ZRDS_OK};
  } catch (const std::bad_alloc &) {
    return Fail(driver, ZRDSPL_MSG_OUT_OF_MEMORY);
  } catch (const std::exception &) {
    Log(driver, ZRDSPL_LOG_ALWAYS, "\t*E* failure in zrdsplGetInfo");
    return Fail(driver, ZRDSPL_MSG_INTERNAL);
  }
}
