// Randomized checks of the cube model cache against plain standard-library
// models: record maps by id and unique name, object ids across several
// models, record copies (owned texts, kept GUIDs), the level lookup, model
// destruction with its cache dump, and the measure format code's buffer use.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "DriverTestEnv.h"
#include "ZrdsplConnect.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplDriver.h"
#include "ZrdsplEntry.h"
#include "ZrdsplStrings.h"

using driver_test::ReadFile;
using driver_test::ScratchDir;

namespace {

using Rng = std::mt19937;

// Both bounds are inclusive and lo must not exceed hi. The engine is passed by reference, so each
// draw moves it on: adding, removing or reordering a draw changes everything that follows for the
// same seed.
int Pick(Rng &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// 8-bit text without NUL, empty about one time in six.
std::string RandomText(Rng &rng) {
  std::string s(Pick(rng, 0, 5) == 0 ? 0 : Pick(rng, 1, 24), ' ');
  // Drawing from 1 keeps NUL out, which would cut the text short wherever it is read as a C
  // string. Values above 127 are drawn as well, so names hold bytes outside ASCII.
  for (char &c : s) c = static_cast<char>(Pick(rng, 1, 255));
  return s;
}

// Overwrites the object representation, so it suits plain numbers and fixed images only. A string,
// optional or vector must be caught by an earlier branch of RandomizeOne, or its internal pointers
// would be destroyed.
template <class T>
void RandomBytes(T &v, Rng &rng) {
  auto *b = reinterpret_cast<unsigned char *>(&v);
  for (size_t i = 0; i < sizeof v; ++i) b[i] = static_cast<unsigned char>(Pick(rng, 0, 255));
}

// Calls `f` on every copyable field of a record of the type: texts,
// numbers, fixed images; GUIDs go to `guid`.
template <class F, class G>
void VisitFields(WORD type, CZRDSPLRecord *record, F &&f, G &&guid) {
  // The field lists below drive Flatten, Randomize and Scribble alike, so a field added here is
  // filled, compared and, if it is a plain string, altered. When the record is not of the class
  // the type calls for, the cast gives null and neither callback runs, which flattens to an empty
  // Flat.
  switch (type) {
    case ZRDSPL_TYPE_CUBE:
      if (auto *r = dynamic_cast<CZRDSPLCube *>(record)) {
        f(r->CATALOG_NAME, r->SCHEMA_NAME, r->CUBE_NAME, r->CUBE_TYPE, r->CREATED_ON, r->LAST_SCHEMA_UPDATE,
          r->SCHEMA_UPDATED_BY, r->LAST_DATA_UPDATE, r->DATA_UPDATED_BY, r->DESCRIPTION);
        guid(r->CUBE_GUID);
      }
      break;
    case ZRDSPL_TYPE_DIMENSION:
      if (auto *r = dynamic_cast<CZRDSPLDimension *>(record)) {
        f(r->m_rec, r->m_bHasAllMember, r->CATALOG_NAME, r->SCHEMA_NAME, r->CUBE_NAME, r->DIMENSION_NAME,
          r->DIMENSION_UNIQUE_NAME, r->DIMENSION_ORDINAL, r->DIMENSION_CAPTION, r->DIMENSION_TYPE,
          r->DIMENSION_CARDINALITY, r->DEFAULT_HIERARCHY, r->DESCRIPTION, r->m_strRootMember, r->IS_VIRTUAL);
        guid(r->DIMENSION_GUID);
      }
      break;
    case ZRDSPL_TYPE_MEASURE:
      if (auto *r = dynamic_cast<CZRDSPLMeasure *>(record)) {
        f(r->m_rec, r->m_strFormat, r->m_strFormatString, r->CATALOG_NAME, r->SCHEMA_NAME, r->CUBE_NAME,
          r->MEASURE_NAME, r->MEASURE_UNIQUE_NAME, r->MEASURE_CAPTION, r->MEASURE_AGGREGATOR, r->DATA_TYPE,
          r->NUMERIC_PRECISION, r->NUMERIC_SCALE, r->MEASURE_UNITS, r->DESCRIPTION, r->EXPRESSION);
        guid(r->MEASURE_GUID);
      }
      break;
    case ZRDSPL_TYPE_HIERARCHY:
      if (auto *r = dynamic_cast<CZRDSPLHierarchy *>(record)) {
        // The reference to the property text is not among these fields. It is counted rather than
        // copied by value, and has a test of its own below.
        f(r->m_nHierarchyId, r->m_nDimensionId, r->m_bDefault, r->CATALOG_NAME, r->SCHEMA_NAME, r->CUBE_NAME,
          r->DIMENSION_UNIQUE_NAME, r->HIERARCHY_NAME, r->HIERARCHY_UNIQUE_NAME, r->DIMENSION_TYPE,
          r->HIERARCHY_CAPTION, r->HIERARCHY_CARDINALITY, r->DEFAULT_MEMBER, r->ALL_MEMBER, r->DESCRIPTION);
        guid(r->HIERARCHY_GUID);
      }
      break;
    case ZRDSPL_TYPE_LEVEL:
      if (auto *r = dynamic_cast<CZRDSPLLevel *>(record)) {
        f(r->m_rec, r->CATALOG_NAME, r->SCHEMA_NAME, r->CUBE_NAME, r->DIMENSION_UNIQUE_NAME,
          r->HIERARCHY_UNIQUE_NAME, r->LEVEL_NAME, r->LEVEL_UNIQUE_NAME, r->LEVEL_CAPTION, r->LEVEL_NUMBER,
          r->LEVEL_TYPE, r->LEVEL_CARDINALITY);
        guid(r->LEVEL_GUID);
      }
      break;
    case ZRDSPL_TYPE_MEMBER:
      // Members and catalogs make no call to `guid`, so the GUID of their Flat stays at its
      // initial value on both sides of a comparison.
      if (auto *r = dynamic_cast<CZRDSPLObject *>(record))
        f(r->m_nKind, r->m_rec, r->m_pChildrenRollup, r->m_pChildrenNoRollup, r->m_nParentId, r->m_bHasShortText,
          r->m_bHasLongText, r->m_bHasDescription, r->m_pShortText, r->m_pLongText, r->m_pDescription,
          r->m_nLevelNumber, r->m_strUniqueName, r->m_strCaption, r->m_strHierarchyUniqueName);
      break;
    case ZRDSPL_TYPE_CATALOG:
      if (auto *r = dynamic_cast<CZRDSPLCatalog *>(record)) f(r->CATALOG_NAME, r->DESCRIPTION);
      break;
    default:
      break;
  }
}

// A record's fields flattened to bytes (texts by content, never by address).
struct Flat {
  // One entry per visited field, in visiting order, so two Flats can be compared only when they
  // were made for the same type.
  std::vector<std::string> fields;
  ZRDSPL_GUID guid{};
  bool operator==(const Flat &) const = default;
};

// The leading letter keeps an absent value apart from an empty one: an optional text without a
// value becomes "-", one holding an empty text becomes "o". Other fields go in as their raw bytes.
template <class T>
void FlattenOne(std::vector<std::string> &out, const T &v) {
  if constexpr (std::is_same_v<T, std::string>) {
    out.push_back("s" + v);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    out.push_back(v ? "o" + *v : "-");
  } else if constexpr (std::is_same_v<T, std::optional<std::vector<DWORD>>>) {
    out.push_back(v ? "v" + std::string(reinterpret_cast<const char *>(v->data()), v->size() * sizeof(DWORD)) : "-");
  } else {
    out.emplace_back(reinterpret_cast<const char *>(&v), sizeof v);
  }
}

template <class T>
void RandomizeOne(T &v, Rng &rng) {
  if constexpr (std::is_same_v<T, std::string>) {
    v = RandomText(rng);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (Pick(rng, 0, 2)) v = RandomText(rng);
    else v.reset();
  } else if constexpr (std::is_same_v<T, std::optional<std::vector<DWORD>>>) {
    if (Pick(rng, 0, 2)) {
      // Builds a list of 0 to 6 ids closed by a 0. The ids start at 10, so 0 occurs only as the
      // terminator; a draw of 0 gives a list that holds just the terminator.
      v.emplace(Pick(rng, 0, 6));
      for (DWORD &id : *v) id = static_cast<DWORD>(Pick(rng, 10, 5000));
      v->push_back(0);
    } else {
      v.reset();
    }
  } else {
    RandomBytes(v, rng);
  }
}

// The fold over the comma operator runs left to right, so the entries stand in the order in which
// VisitFields passes the fields.
Flat Flatten(WORD type, CZRDSPLRecord *r) {
  Flat flat;
  VisitFields(
      type, r, [&](auto &...v) { (FlattenOne(flat.fields, v), ...); }, [&](ZRDSPL_GUID &g) { flat.guid = g; });
  return flat;
}

void Randomize(WORD type, CZRDSPLRecord *r, Rng &rng) {
  VisitFields(
      type, r, [&](auto &...v) { (RandomizeOne(v, rng), ...); }, [&](ZRDSPL_GUID &g) { RandomBytes(g, rng); });
}

// Appends to every text so a shared buffer would show in the copy.
void Scribble(WORD type, CZRDSPLRecord *r) {
  VisitFields(
      type, r,
      [](auto &...v) {
        // `x` is a reference, so its type must be decayed before the comparison can match. Only
        // plain strings are extended; optional texts, id lists and numbers pass through unchanged,
        // and for those the later freeing and deletion of the source is the test of independence.
        auto one = [](auto &x) {
          if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) x += "#scribbled#";
        };
        (one(v), ...);
      },
      [](ZRDSPL_GUID &g) { g.fill(0xEE); });
}

// Falls back to a catalog record when the factory returns null, so callers can use the result
// without a check.
std::unique_ptr<CZRDSPLRecord> MakeRecord(WORD type) {
  auto record = zrdsplNewRecord(type);
  return record ? std::move(record) : std::make_unique<CZRDSPLCatalog>();
}

// The order matters. The copy test draws indexes 0 to 6, while Load draws 1 to 5 to get a
// dimension, measure, hierarchy, level or member and to leave out the cube at 0 and the catalog at
// 6.
const WORD kCopyTypes[] = {ZRDSPL_TYPE_CUBE,  ZRDSPL_TYPE_DIMENSION, ZRDSPL_TYPE_MEASURE, ZRDSPL_TYPE_HIERARCHY,
                           ZRDSPL_TYPE_LEVEL, ZRDSPL_TYPE_MEMBER,    ZRDSPL_TYPE_CATALOG};

}  // namespace

// Copies carry every field by value but the GUID; the copy outlives changes
// to, freeing of and deletion of its source; a self-copy changes nothing;
// types without fields and mismatched classes copy nothing.
TEST(CubeModelProperty, RecordCopiesAreIndependentOfTheirSource) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    Rng rng(seed);
    for (int step = 0; step < 1500; ++step) {
      WORD type = kCopyTypes[Pick(rng, 0, 6)];
      auto source = MakeRecord(type), destination = MakeRecord(type);
      Randomize(type, source.get(), rng);
      Randomize(type, destination.get(), rng);
      // The expectation must be taken before the copy: the fields come from the source, the GUID
      // from what the destination holds at this moment.
      Flat expected = Flatten(type, source.get());
      expected.guid = Flatten(type, destination.get()).guid;
      Flat before = Flatten(type, destination.get());
      // Of the four equally likely draws, 0 is the self-copy, 1 the copy that must do nothing, and
      // 2 and 3 leave the switch for the real copy. The `continue` statements go on with the next
      // step of the loop, not with the code after the switch.
      switch (Pick(rng, 0, 3)) {
        case 0: {  // self-copy
          Flat self = Flatten(type, source.get());
          ASSERT_EQ(zrdsplCopyObject(source.get(), source.get(), type), source.get());
          ASSERT_EQ(Flatten(type, source.get()), self) << "seed " << seed << " step " << step;
          continue;
        }
        case 1:  // a type with nothing to copy, or another class's record
          zrdsplCopyObject(destination.get(), source.get(), Pick(rng, 0, 1) ? ZRDSPL_TYPE_PROPERTY : 9);
          ASSERT_EQ(Flatten(type, destination.get()), before);
          // The source is requested under a number other than `type`: 8 when the type is 1,
          // otherwise 1. The temporary record lives until the end of the full expression, so the
          // raw pointer stays valid during the call.
          zrdsplCopyObject(destination.get(), MakeRecord(type == 1 ? 8 : 1).get(), type);
          ASSERT_EQ(Flatten(type, destination.get()), before);
          continue;
        default:
          break;
      }
      ASSERT_EQ(zrdsplCopyObject(destination.get(), source.get(), type), destination.get());
      ASSERT_EQ(Flatten(type, destination.get()), expected) << "seed " << seed << " step " << step;
      // The source is taken apart in stages, with the destination compared after its texts change
      // and again after it is freed and deleted. Sharing that survives the first stage would show
      // in the second.
      Scribble(type, source.get());
      ASSERT_EQ(Flatten(type, destination.get()), expected);
      zrdsplFreeObjectTexts(type, source.get());
      source.reset();
      ASSERT_EQ(Flatten(type, destination.get()), expected);
      // The destination's texts are released after the source is gone, so a text owned by both
      // would be freed a second time here.
      zrdsplFreeObjectTexts(type, destination.get());
    }
  }
}

TEST(CubeModelProperty, HierarchyCopiesCountTheirPropertyTextReferences) {
  Rng rng(7);
  auto *text = new CZRDSPLPropertyText();
  std::vector<std::unique_ptr<CZRDSPLHierarchy>> holders;
  holders.push_back(std::make_unique<CZRDSPLHierarchy>());
  holders[0]->m_pPropertyText = CZRDSPLPropertyTextRef(text);
  for (int step = 0; step < 2000; ++step) {
    // One holder is always kept, because the last release frees the object and the count could
    // then no longer be read. With more than one holder, about a third of the steps remove one.
    if (holders.size() > 1 && Pick(rng, 0, 2) == 0) {
      holders.erase(holders.begin() + Pick(rng, 0, static_cast<int>(holders.size()) - 1));
    } else if (!holders.empty()) {
      auto copy = std::make_unique<CZRDSPLHierarchy>();
      CZRDSPLHierarchy *from = holders[Pick(rng, 0, static_cast<int>(holders.size()) - 1)].get();
      zrdsplCopyObject(copy.get(), from, ZRDSPL_TYPE_HIERARCHY);
      // The self-copy must leave the count alone. With three holders, the first copy brings it to
      // 4 and this one keeps it at 4; releasing the old reference before taking the new one could
      // free a text held only once.
      zrdsplCopyObject(copy.get(), copy.get(), ZRDSPL_TYPE_HIERARCHY);
      holders.push_back(std::move(copy));
    }
    ASSERT_EQ(text->RefCount(), static_cast<LONG>(holders.size()));
  }
  holders.clear();  // the last release frees the object (LSan sees a leak otherwise)
}

namespace {

// What the model keeps of a cached object.
struct ModelObject {
  WORD type;
  // Id of the object picked as the dimension, or 0 for none. For a level it may belong to an
  // object that is not a dimension.
  DWORD dimension;
  std::string hierarchy;
  LONG levelNumber;
  std::string uniqueName;
  // Set for members only. It stays 0 for the other types, whose name entry carries the type
  // instead.
  WORD kind;
};

// One cube model and its standard-library counterpart.
struct ModelPair {
  WORD connection;
  // Not owned: the driver's server entry holds the model. The pointer dangles after Close until
  // Open sets it again.
  CZRDSPLDatabase *model;
  // Mirrors the model's own counter and has to step back whenever an id is given back.
  DWORD nextId = ZRDSPL_FIRST_OBJECT_ID;
  std::map<DWORD, ModelObject> objects;  // every id taken, in id order
  std::map<std::string, ZRDSPL_NAME_ENTRY> names;
};

// The first two differ only in letter case, so a level lookup that ignored case would return a
// wrong id. The empty name is a valid value to search for as well.
const char *const kHierarchies[] = {"[Time].[Calendar]", "[time].[calendar]", "[Time].[Fiscal]", ""};

// Holds one driver whose models are opened by hand, without a data source. Open and Close work in
// pairs on a model and its counterpart, and Load, Compare and FindLevel may run only in between.
class CubeModelRandom : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteIni("[Vorquay Server - prop]\nLogfile=" + dir_.File("bw.log") + "\n");
    driver_ = static_cast<CZRDSPLDriver *>(zrdsplInitial("prop"));
    ASSERT_NE(driver_, nullptr);
    driver_->m_pServerEntries[0] = std::make_unique<CZRDSPLServerEntry>();
  }
  void TearDown() override {
    // TearDown also runs after the assertion in SetUp has failed, and then there is no driver to
    // end.
    if (driver_) zrdsplFinal(driver_);
  }

  void Open(ModelPair &pair, WORD key) {
    auto model = std::make_unique<CZRDSPLDatabase>(driver_);
    // The connection number is entered in the model and in its connection object. The test uses
    // connections 5 to 7 under keys 0 to 2, so taking one for the other cannot go unnoticed.
    model->m_pConnectionNumbers[pair.connection] = {pair.connection, 1};
    auto connect = std::make_unique<CZRDSPLConnect>(driver_);
    connect->m_nConnection = pair.connection;
    model->m_pConnections[0] = std::move(connect);
    // Taken before the move at the end, after which the local pointer is empty.
    pair.model = model.get();
    pair.nextId = ZRDSPL_FIRST_OBJECT_ID;
    pair.objects.clear();
    pair.names.clear();
    Entry()->m_pCubeModels[key] = std::move(model);
  }

  // Ends the model as Close does and checks its cache dump in the log.
  void Close(ModelPair &pair, WORD key) {
    // The length of the log is noted before the model goes, so that only the text written by its
    // destruction is examined and not the dump of an earlier model.
    std::string path = zrdsplLogFilePath();
    size_t logged = ReadFile(path).size();
    // The driver must not keep a pointer to the model that the next line destroys.
    driver_->m_pCurrentDatabase = nullptr;
    Entry()->m_pCubeModels.erase(key);
    std::string dump;
    // Members appear in ascending id order, which the map gives. Names are padded to 25 bytes and
    // longer ones stay whole: a name of 10 bytes gets 15 spaces. The size test keeps the unsigned
    // subtraction from wrapping.
    for (const auto &[id, o] : pair.objects)
      if (o.type == ZRDSPL_TYPE_MEMBER)
        dump += "\n\t#" + std::to_string(id) + "\tc" + std::to_string(pair.connection) + "\t\t" + o.uniqueName +
                std::string(o.uniqueName.size() < 25 ? 25 - o.uniqueName.size() : 0, ' ');
    if (!dump.empty())
      dump = std::string("\tZRDS ID\tConnection\tCategory Unique Name     \n") +
             "\t-------\t----------\t--------------------     \n" + dump;
    std::string added = ReadFile(path).substr(logged);
    // A model without members must not write even the heading.
    if (dump.empty()) EXPECT_EQ(added.find("ZRDS ID"), std::string::npos) << added;
    else EXPECT_NE(added.find(dump), std::string::npos) << added;
  }

  CZRDSPLServerEntry *Entry() { return driver_->m_pServerEntries[0].get(); }

  // Loads one object of a random kind, as the schema reader's callers do.
  void Load(ModelPair &p, Rng &rng) {
    DWORD id = p.model->TakeObjectId();
    ASSERT_EQ(id, p.nextId++);
    // Connection and id make the name unique within the driver, as in "[5].[10]" followed by
    // random text, so an insertion cannot replace an earlier entry.
    std::string name = "[" + std::to_string(p.connection) + "].[" + std::to_string(id) + "]" + RandomText(rng);
    ModelObject o{kCopyTypes[Pick(rng, 1, 5)], 0, kHierarchies[Pick(rng, 0, 3)], Pick(rng, 0, 3), name, 0};
    if (!p.objects.empty() && Pick(rng, 0, 1)) {
      // Takes the first object at or above a random id, whatever its type. With objects 10 and 12,
      // a draw of 11 gives 12, and a draw of 13 finds nothing and gives 0.
      auto it = p.objects.lower_bound(static_cast<DWORD>(Pick(rng, 10, static_cast<int>(id))));
      o.dimension = it == p.objects.end() ? 0 : it->first;
    }
    CZRDSPLDatabase &m = *p.model;
    switch (o.type) {
      case ZRDSPL_TYPE_DIMENSION: {
        auto d = std::make_unique<CZRDSPLDimension>();
        d->m_rec.id = id;
        d->DIMENSION_UNIQUE_NAME = name;
        m.m_pMapDimId[id] = std::move(d);
        break;
      }
      case ZRDSPL_TYPE_HIERARCHY: {
        auto dim = m.m_pMapDimId.find(o.dimension);
        // Hierarchies are stored inside their dimension, so one without a parent has no place.
        // Both counters step back and the function returns before a name or object is recorded;
        // the next load takes the same id again.
        if (dim == m.m_pMapDimId.end()) {  // no such dimension: the id goes back
          m.GiveBackObjectId();
          --p.nextId;
          return;
        }
        auto h = std::make_unique<CZRDSPLHierarchy>();
        h->m_nHierarchyId = id;
        h->m_nDimensionId = o.dimension;
        h->HIERARCHY_UNIQUE_NAME = name;
        h->m_pPropertyText = CZRDSPLPropertyTextRef(new CZRDSPLPropertyText());
        dim->second->m_pMapHierarchyId[id] = std::move(h);
        break;
      }
      case ZRDSPL_TYPE_MEASURE: {
        auto me = std::make_unique<CZRDSPLMeasure>();
        me->m_rec.id = id;
        me->MEASURE_UNIQUE_NAME = name;
        m.m_pMapMeasureId[id] = std::move(me);
        break;
      }
      case ZRDSPL_TYPE_LEVEL: {
        auto l = std::make_unique<CZRDSPLLevel>();
        // Dimension, hierarchy name and level number are what FindLevel searches by. The dimension
        // is not checked for existence here, unlike for a hierarchy.
        l->m_rec = {id, o.dimension, 0};
        l->HIERARCHY_UNIQUE_NAME = o.hierarchy;
        l->LEVEL_NUMBER = o.levelNumber;
        l->LEVEL_UNIQUE_NAME = name;
        m.m_pMapLevelId[id] = std::move(l);
        break;
      }
      default: {
        // A member's kind can be 4, the number by which Compare counts hierarchies, so the kind in
        // a name entry does not by itself tell a member from a hierarchy.
        o.kind = static_cast<WORD>(std::array{2, 4, 5, 6}[Pick(rng, 0, 3)]);
        auto c = std::make_unique<CZRDSPLObject>();
        c->m_nKind = o.kind;
        c->m_rec.id = id;
        c->m_strUniqueName = name;
        c->m_pChildrenRollup = std::vector<DWORD>{id + 1, 0};
        c->m_pShortText = RandomText(rng);
        m.m_pMapCatId[id] = std::move(c);
        break;
      }
    }
    ZRDSPL_NAME_ENTRY entry{id, o.type == ZRDSPL_TYPE_MEMBER ? o.kind : o.type};
    m.m_pMapUniqueName[name] = entry;
    p.names[name] = entry;
    p.objects[id] = o;
  }

  // Every id lookup and every name lookup agree with the model.
  void Compare(ModelPair &p) {
    CZRDSPLDatabase &m = *p.model;
    ASSERT_EQ(m.m_nNextObjectId, p.nextId);
    size_t dims = 0, measures = 0, levels = 0, cats = 0, hierarchies = 0;
    // The walk starts below the first id and ends two past the last one taken, so ids that were
    // never given out are checked to be absent too.
    for (DWORD id = 0; id <= p.nextId + 1; ++id) {
      auto it = p.objects.find(id);
      WORD type = it == p.objects.end() ? 0 : it->second.type;
      ASSERT_EQ(m.m_pMapDimId.count(id), type == ZRDSPL_TYPE_DIMENSION ? 1u : 0u) << id;
      ASSERT_EQ(m.m_pMapMeasureId.count(id), type == ZRDSPL_TYPE_MEASURE ? 1u : 0u) << id;
      ASSERT_EQ(m.m_pMapLevelId.count(id), type == ZRDSPL_TYPE_LEVEL ? 1u : 0u) << id;
      ASSERT_EQ(m.m_pMapCatId.count(id), type == ZRDSPL_TYPE_MEMBER ? 1u : 0u) << id;
      dims += type == ZRDSPL_TYPE_DIMENSION, measures += type == ZRDSPL_TYPE_MEASURE;
      levels += type == ZRDSPL_TYPE_LEVEL, cats += type == ZRDSPL_TYPE_MEMBER, hierarchies += type == 4;
      if (type == ZRDSPL_TYPE_HIERARCHY) {
        // A missing dimension or hierarchy makes `at` throw, which the test framework reports as a
        // failure.
        auto &map = m.m_pMapDimId.at(it->second.dimension)->m_pMapHierarchyId;
        ASSERT_EQ(map.at(id)->HIERARCHY_UNIQUE_NAME, it->second.uniqueName);
      }
      if (type == ZRDSPL_TYPE_LEVEL) {
        ASSERT_EQ(m.m_pMapLevelId.at(id)->LEVEL_UNIQUE_NAME, it->second.uniqueName);
      }
      if (type == ZRDSPL_TYPE_MEMBER) {
        ASSERT_EQ(m.m_pMapCatId.at(id)->m_strUniqueName, it->second.uniqueName);
      }
    }
    // Hierarchies are spread over their dimensions, so their number is a sum. The totals here
    // catch objects stored under ids outside the range walked above.
    size_t held = 0;
    for (const auto &[id, d] : m.m_pMapDimId) held += d->m_pMapHierarchyId.size();
    ASSERT_EQ(held, hierarchies);
    ASSERT_EQ(m.m_pMapDimId.size(), dims);
    ASSERT_EQ(m.m_pMapMeasureId.size(), measures);
    ASSERT_EQ(m.m_pMapLevelId.size(), levels);
    ASSERT_EQ(m.m_pMapCatId.size(), cats);
    // Equal sizes together with each expected name being found prove that the model holds no extra
    // names.
    ASSERT_EQ(m.m_pMapUniqueName.size(), p.names.size());
    for (const auto &[name, e] : p.names) {
      auto it = m.m_pMapUniqueName.find(name);
      ASSERT_NE(it, m.m_pMapUniqueName.end());
      ASSERT_EQ(it->second.id, e.id);
      ASSERT_EQ(it->second.kind, e.kind);
    }
  }

  // The level lookup returns the lowest id that matches exactly.
  void FindLevel(ModelPair &p, Rng &rng) {
    DWORD dimension = static_cast<DWORD>(Pick(rng, 0, 1) ? 0 : Pick(rng, 10, static_cast<int>(p.nextId)));
    // Random dimensions seldom match, so half of the time the dimension of an existing level is
    // tried, if the draw lands on one. The number runs from -1 to 4 while levels have 0 to 3,
    // which adds certain misses at both ends.
    if (!p.objects.empty() && Pick(rng, 0, 1)) {
      auto it = p.objects.lower_bound(static_cast<DWORD>(Pick(rng, 10, static_cast<int>(p.nextId))));
      if (it != p.objects.end() && it->second.type == ZRDSPL_TYPE_LEVEL) dimension = it->second.dimension;
    }
    const char *hierarchy = kHierarchies[Pick(rng, 0, 3)];
    LONG number = Pick(rng, -1, 4);
    DWORD expected = 0;
    // The map is in id order, so the first match is the lowest id.
    for (const auto &[id, o] : p.objects)
      if (o.type == ZRDSPL_TYPE_LEVEL && o.dimension == dimension && o.hierarchy == hierarchy &&
          o.levelNumber == number) {
        expected = id;
        break;
      }
    // Without this, the message of an earlier miss would still be set after a successful lookup.
    driver_->m_error.Clear();
    // Starts at a value other than 0, so a miss passes only if the lookup writes 0 itself.
    DWORD found = 12345;
    WORD status = zrdsplFindLevelId(driver_, p.connection, dimension, hierarchy, number, &found);
    ASSERT_EQ(status, expected ? 0 : 3);
    ASSERT_EQ(found, expected);
    ASSERT_EQ(driver_->m_error.GetNumber(), expected ? 0 : ZRDSPL_MSG_INTERNAL);
    // Must hold after a hit and after a miss alike, so the early exits of the lookup are covered
    // too.
    ASSERT_EQ(driver_->Depth(), -1);
  }

  ScratchDir dir_;
  CZRDSPLDriver *driver_ = nullptr;
};

}  // namespace

// Three models of one driver take objects in random order, answer lookups,
// end with their cache dumps and are reopened; ids restart at 10 per model.
TEST_F(CubeModelRandom, ModelsAgreeWithStandardMaps) {
  for (unsigned seed : {11u, 12u, 13u}) {
    Rng rng(seed);
    std::vector<ModelPair> pairs;
    for (WORD i = 0; i < 3; ++i) {
      ModelPair pair;
      pair.connection = static_cast<WORD>(5 + i);
      pair.model = nullptr;
      pairs.push_back(std::move(pair));
      // Opened only once it is in the vector. Later growth moves the pairs, which is harmless
      // because the model lives on the heap and keeps no pointer to its pair.
      Open(pairs.back(), i);
    }
    for (int step = 0; step < 2500; ++step) {
      WORD key = static_cast<WORD>(Pick(rng, 0, 2));
      ModelPair &p = pairs[key];
      // Out of 100 draws, about 55 load, 30 look up a level, 13 compare and 2 close and reopen the
      // model.
      int op = Pick(rng, 0, 99);
      // A failed assertion in a helper returns only from that helper; the wrapper ends the test as
      // well, so that it does not go on with a model out of step with its counterpart.
      if (op < 55) ASSERT_NO_FATAL_FAILURE(Load(p, rng));
      else if (op < 85) ASSERT_NO_FATAL_FAILURE(FindLevel(p, rng));
      else if (op < 98) ASSERT_NO_FATAL_FAILURE(Compare(p));
      else {
        ASSERT_NO_FATAL_FAILURE(Close(p, key));
        Open(p, key);
      }
    }
    for (WORD i = 0; i < 3; ++i) {
      ASSERT_NO_FATAL_FAILURE(Compare(pairs[i]));
      ASSERT_NO_FATAL_FAILURE(Close(pairs[i], i));
    }
  }
}

// ---------------------------------------------------------------- format code

namespace {

// Every code the derivation can build.
const std::regex kCodeShape(R"(General|general|%?\$?(#,##0|0)(%?([Ee]\+00)?(~[0-9]+|General)|general))");

std::string RandomSample(Rng &rng, double &value) {
  static const char kAlphabet[] = "0123456789.,$%Ee+- \t";
  // A tenth of the values are forced to zero to reach the zero shortcut often. Others can be as
  // small as 1/4096, which prints as "0" without decimals, so a text reading zero may come with a
  // value that is not.
  value = Pick(rng, 0, 9) == 0 ? 0 : std::ldexp(Pick(rng, -99999, 99999), Pick(rng, -12, 12));
  std::string s;
  char buf[64];
  switch (Pick(rng, 0, 3)) {
    case 0:
      std::snprintf(buf, sizeof buf, "%.*f", Pick(rng, 0, 6), value);
      s = buf;
      break;
    case 1:
      std::snprintf(buf, sizeof buf, "%.*E", Pick(rng, 0, 6), value);
      s = buf;
      break;
    case 2:
      std::snprintf(buf, sizeof buf, "$%.*f%%", Pick(rng, 0, 3), value);
      s = buf;
      break;
    default:
      s.resize(Pick(rng, 0, 30));
      // The array size counts the closing NUL, so the last usable index is the size less 2: 20
      // characters, size 21, indexes 0 to 19.
      for (char &c : s) c = kAlphabet[Pick(rng, 0, sizeof kAlphabet - 2)];
  }
  return s;
}

// Runs the derivation on a heap buffer of exactly `size` bytes (so the
// sanitizer sees any overrun) and a heap copy of the sample; `out` is the
// buffer's contents afterwards, `changed` whether it was written.
std::string Derive(const std::string &sample, double value, size_t size, bool &changed) {
  std::unique_ptr<char[]> text(new char[sample.size() + 1]);
  std::memcpy(text.get(), sample.c_str(), sample.size() + 1);
  std::unique_ptr<char[]> out(new char[size]);
  std::memset(out.get(), 0x7F, size);
  // The status must be 0 even when the buffer is too small; an omitted code shows only in the
  // untouched buffer.
  EXPECT_EQ(zrdsplDeriveMeasureFormat(text.get(), value, out.get(), size), 0);
  std::string bytes(out.get(), size);
  changed = bytes != std::string(size, '\x7F');
  // Without a NUL the whole buffer is returned, so its length equals `size`. The caller relies on
  // this to detect a code that was not terminated.
  size_t end = bytes.find('\0');
  return end == std::string::npos ? bytes : bytes.substr(0, end);
}

}  // namespace

// With a buffer of any size the code is written whole and terminated when it
// fits and not at all when it does not; what is written has a code's shape.
TEST(MeasureFormatProperty, BufferSizesNeverOverrunAndCodesFitOrAreLeftOut) {
  for (unsigned seed : {21u, 22u, 23u}) {
    Rng rng(seed);
    for (int step = 0; step < 1500; ++step) {
      double value;
      std::string sample = RandomSample(rng, value);
      bool changed;
      // The result in a roomy buffer serves as the reference for the random size tried below.
      std::string code = Derive(sample, value, 64, changed);
      ASSERT_TRUE(changed && std::regex_match(code, kCodeShape)) << '"' << sample << "\" " << value << " -> " << code;
      if (value == 0 && sample.size() < 64) {
        ASSERT_EQ(code, "General");
      }
      size_t size = static_cast<size_t>(Pick(rng, 0, static_cast<int>(std::max(code.size(), sample.size())) + 2));
      std::string small = Derive(sample, value, size, changed);
      if (value == 0 && size <= sample.size()) {
        // Too small a buffer for the sample skips the zero shortcut.
        ASSERT_TRUE(!changed || (small.size() < size && std::regex_match(small, kCodeShape))) << small;
      } else if (size > code.size()) {
        // The size must exceed the length by at least one for the NUL: a code of 7 characters
        // needs 8 bytes.
        ASSERT_EQ(small, code) << sample << " size " << size;
      } else {
        ASSERT_FALSE(changed) << sample << " size " << size;
      }
    }
  }
}

TEST(MeasureFormatProperty, WorkedValuesHoldForEveryBufferSize) {
  // The number after "~" is the count of decimals in the sample: "1,234.50" gives 2, "12.5%" gives
  // 1 and "1234" gives 0. A sample with both "$" and "%" gets a general code whose first letter
  // depends on their order, so the comparison must respect case.
  struct Case {
    const char *sample;
    double value;
    const char *code;
  } cases[] = {
      {"1,234.50", 1234.5, "#,##0~2"}, {"1234", 1234, "0~0"},       {"$1,234.50", 1234.5, "$#,##0~2"},
      {"12.5%", 12.5, "0%~1"},         {"1.23E+03", 1230, "0E+00~2"}, {"0.00", 0, "General"},
      {"$12.5%", 12.5, "General"},     {"%$12.5", 12.5, "general"},
  };
  for (const Case &c : cases) {
    // Covers sizes on both sides of the limit. "#,##0~2" has 7 characters, so sizes 0 to 7 must
    // leave the buffer alone and 8 and 9 must give the code.
    for (size_t size = 0; size <= std::strlen(c.code) + 2; ++size) {
      bool changed;
      std::string out = Derive(c.sample, c.value, size, changed);
      if (size > std::strlen(c.code)) EXPECT_EQ(out, c.code) << c.sample << " size " << size;
      else EXPECT_FALSE(changed) << c.sample << " size " << size;
    }
  }
}
