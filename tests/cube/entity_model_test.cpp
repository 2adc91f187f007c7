// Randomized model check of the entity store, entity interfaces, category
// collection proxies and a category iterator: a seeded run of gets, holds,
// releases and collection edits, compared after every step with a small
// standard-library model of the store's rules (one object per id while it is
// kept, id 0 never kept, released entries parked most recent first, the list
// trimmed to 256 after a creation, nothing destroyed that is still held).
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "EntityInterface.h"
#include "entity_testbed.h"

namespace entity_test {
namespace {

// Step picks a row by its index here, so a change of order or length changes what each seed plays.
constexpr int kRows[] = {ENTITY_DIMENSION, ENTITY_CATEGORY, ENTITY_ATTRIBUTE_ROW, ENTITY_LEVEL, ENTITY_MEASURE,
                         ENTITY_CURRENCY};
constexpr int kSlotsPerRow = 4;
constexpr int kCollectionProxies = 3;
// Client calls an entity made or resolved without details must never cost.
const char *const kRecordCalls[] = {"zrdsGetCategory", "zrdsGetLevel",      "zrdsGetMeasure",
                                    "zrdsGetDimension", "zrdsGetTextLength", "zrdsGetText"};

// Plays each operation on the real objects and on the model, then lets the Check methods compare
// the two. The model creates no entities: it uses the addresses the store returns as their
// identity and predicts counts, parked entries and collection contents for them. Whenever an
// operation can create an entity, the implementation therefore has to run before the model asks
// for its address.
class StoreModelRun {
 public:
  StoreModelRun(EntityModel &model, unsigned seed) : m_model(model), m_rng(seed) {
    for (int row : kRows) {
      for (int s = 0; s < kSlotsPerRow; ++s) m_slots[row].push_back(MakeHolder(row));
      m_released[row];
      EXPECT_EQ(m_model.store.GetReleasedCount(row), 0) << "row " << row;
      // Entities the datagrid already holds (its dimensions and currencies).
      for (DWORD id : Domain())
        if (CZRDSEntity *p = m_model.store.Lookup(row, id)) Register(p, row, id, p->GetRefCount(), true);
    }
    for (auto &proxy : m_proxies) proxy = std::make_unique<CCategoryCollectionProxy>();
    // Matches the model's starting state, in which the iterator belongs to proxy 0 and stands at
    // -1.
    m_proxies[0]->AttachIterator(m_iterator);
  }

  // This body runs before the members are destroyed, so the iterator holds neither an entity nor a
  // link to a proxy when those go.
  ~StoreModelRun() {
    m_iterator.SetEntity(nullptr);
    m_iterator.Detach();
  }

  // A failed ASSERT leaves only the helper it stands in, so the loop condition and the check at
  // the end of each step are what stop the run at the first mismatch.
  void Run(int steps) {
    for (m_step = 0; m_step < steps && !::testing::Test::HasFatalFailure(); ++m_step) {
      Step();
      // Every row in full now and then and after a trim; else what the step touched.
      for (int row : kRows) {
        // A full check looks up 425 ids in a row. With 2500 steps the periodic one runs 50 times
        // for each row, at steps 0, 50 and so on up to 2450.
        if (m_trimmed.count(row) || m_step % 50 == 0) CheckRow(row);
        ASSERT_EQ(m_model.store.GetReleasedCount(row), int(m_released[row].size())) << "row " << row;
      }
      // The pointers can be dereferenced here because Trim removes destroyed entities from the
      // set.
      for (CZRDSEntity *p : m_touched) CheckEntity(p);
      m_trimmed.clear();
      m_touched.clear();
      CheckCollections();
      for (const char *call : kRecordCalls) ASSERT_EQ(zrdsTestCallCount(call), 0u) << call << " step " << m_step;
      if (::testing::Test::HasFailure()) FAIL() << "first mismatch at step " << m_step << " (operation " << m_op << ")";
    }
  }

 private:
  // The model's view of one entity. refs counts the slots, collection caches and iterator that
  // hold it, plus any references that existed before the run.
  struct ModelEntity {
    int row;
    DWORD id;
    int refs;
  };
  // ids and cached have the same length: cached[i] is the entity for ids[i], or null until that
  // index is resolved. refs counts the proxies sharing the collection. The shared_ptr's own count
  // would not do, because local copies such as source in Step raise it.
  struct ModelCollection {
    std::vector<DWORD> ids;
    std::vector<CZRDSEntity *> cached;
    int refs = 0;
  };
  using CollectionRef = std::shared_ptr<ModelCollection>;

  // Ids asked for: a small range that repeats (with 0 and the invalid id),
  // the sample cube's dimension ids, and a wide range that forces trims.
  DWORD RandomId() {
    // Out of 100 values, 5 give id 0, 3 the invalid id, 7 a dimension id, 45 an id from 1 to 24
    // and 40 an id from 2000 to 2399. The last range has 400 ids, more than the 256 entries a trim
    // leaves.
    int pick = Uniform(100);
    if (pick < 5) return 0;
    if (pick < 8) return kInvalidEntityId;
    if (pick < 15) return kYears + DWORD(Uniform(5));
    if (pick < 60) return 1 + DWORD(Uniform(24));
    return 2000 + DWORD(Uniform(400));
  }
  static const std::vector<DWORD> &Domain() {
    static const std::vector<DWORD> ids = [] {
      std::vector<DWORD> all = {kInvalidEntityId};
      for (DWORD id = 1; id <= 24; ++id) all.push_back(id);
      for (DWORD id = 2000; id < 2400; ++id) all.push_back(id);
      return all;
    }();
    return ids;
  }
  // The C++ standard fixes the raw output of mt19937 but not that of the library's distributions,
  // so a seed gives the same numbers with each library. n must be above 0.
  int Uniform(int n) { return int(m_rng() % unsigned(n)); }

  static std::unique_ptr<CZRDSEntityInterface> MakeHolder(int row) {
    switch (row) {
      case ENTITY_DIMENSION: return std::make_unique<CDimensionProxy>();
      case ENTITY_LEVEL: return std::make_unique<CLevelProxy>();
      case ENTITY_MEASURE: return std::make_unique<CMeasureProxy>();
      case ENTITY_CURRENCY: return std::make_unique<CCurrencyProxy>();
      default: return std::make_unique<CCategoryProxy>();
    }
  }

  // FALSE in each call asks for the entity without its details, which is what lets Run demand that
  // no record call is made.
  CZRDSEntity *StoreGet(int row, DWORD id) {
    switch (row) {
      case ENTITY_DIMENSION: return m_model.store.GetDimension(id, FALSE);
      case ENTITY_CATEGORY: return m_model.store.GetCategory(id, FALSE);
      case ENTITY_ATTRIBUTE_ROW: return m_model.store.GetAttribute(id, FALSE);
      case ENTITY_LEVEL: return m_model.store.GetLevel(id, FALSE);
      case ENTITY_MEASURE: return m_model.store.GetMeasure(id, FALSE);
      default: return m_model.store.GetCurrency(id, FALSE);
    }
  }

  // Trim forgets destroyed entities, so a reused address is accepted, while an address still in
  // m_entities is an error. An entity with id 0 is recorded there but not in m_map, since it
  // cannot be found again by id.
  void Register(CZRDSEntity *p, int row, DWORD id, int refs, bool kept) {
    EXPECT_EQ(m_entities.count(p), 0u) << "a new entity shares the address of a live one";
    m_entities[p] = {row, id, refs};
    if (kept) m_map[row][id] = p;
  }

  // The store's get-or-create, applied to both sides; answers the entity.
  CZRDSEntity *Get(int row, DWORD id) {
    CZRDSEntity *actual = StoreGet(row, id);
    EXPECT_EQ(actual, ModelGet(row, id, actual)) << "row " << row << " id " << id << ": not the kept entity";
    return actual;
  }

  // The get-or-create rule on the model alone; a new entity is the one the
  // implementation made (found in a collection's cache).
  CZRDSEntity *ModelGet(int row, DWORD id, CZRDSEntity *made) {
    auto found = m_map[row].find(id);
    // An existing entity is returned before Trim is reached, so only the creation of a kept id
    // trims the row.
    if (id != 0 && found != m_map[row].end()) return found->second;
    EXPECT_NE(made, nullptr) << "id " << id;
    Register(made, row, id, 0, id != 0);
    m_touched.insert(made);
    if (id != 0) Trim(row);
    return made;
  }

  void Trim(int row) {
    std::vector<CZRDSEntity *> &list = m_released[row];
    if (list.size() <= size_t(CEntityStore::kKeptReleased)) return;
    m_trimmed.insert(row);
    std::set<CZRDSEntity *> doomed;
    // Goes from the oldest entry down to index 256. With 258 entries, indexes 257 and 256 are
    // taken out and the first 256 stay.
    for (size_t i = list.size(); i-- > size_t(CEntityStore::kKeptReleased);) {
      CZRDSEntity *p = list[i];
      list.erase(list.begin() + long(i));
      const ModelEntity &e = m_entities.at(p);
      auto kept = m_map[row].find(e.id);
      // AddRef does not take an entity off the list, so an entry may belong to one that is held
      // again. Such an entry is dropped and the entity lives on. The same goes for id 0, which is
      // not in m_map.
      if (e.refs != 0 || kept == m_map[row].end() || kept->second != p) continue;
      m_map[row].erase(kept);
      doomed.insert(p);
    }
    // An entity released twice is listed twice. Once it is destroyed through an old entry, its
    // newer ones must go too, which can leave fewer than 256.
    std::erase_if(list, [&](CZRDSEntity *p) { return doomed.count(p) != 0; });
    // m_entities is cleaned only after the loop above, because a second entry of the same entity
    // still looks it up there.
    for (CZRDSEntity *p : doomed) {
      m_entities.erase(p);
      m_touched.erase(p);
    }
  }

  void AddRef(CZRDSEntity *p) {
    if (!p) return;
    ++m_entities.at(p).refs;
    m_touched.insert(p);
  }
  // Answers 1 when the last reference goes, as SetEntity does. The entity is then parked but stays
  // in m_map, so a later get by id returns the same object.
  int Release(CZRDSEntity *p) {
    if (!p) return 0;
    ModelEntity &e = m_entities.at(p);
    EXPECT_GT(e.refs, 0);
    m_touched.insert(p);
    if (--e.refs != 0) return 0;
    m_released[e.row].insert(m_released[e.row].begin(), p);
    return 1;
  }
  // SetEntity of an interface: the old entity goes before the new one comes.
  void ModelSet(CZRDSEntityInterface &holder, CZRDSEntity *before, CZRDSEntity *p) {
    // The order shows when both are the same entity with one reference: the count goes 1, 0, 1,
    // the result is 1 and the entity is parked once more. Adding first would go 2, 1 and predict
    // 0.
    int expected = Release(before);
    AddRef(p);
    EXPECT_EQ(holder.SetEntity(p), expected);
  }

  // ---- collections ----
  CollectionRef &ModelOf(int proxy) { return m_modelProxies[proxy]; }
  // The cached entities are released only when the last sharing proxy leaves; until then just this
  // proxy's link goes.
  void DropModelCollection(CollectionRef &ref) {
    if (ref && --ref->refs == 0)
      for (CZRDSEntity *p : ref->cached) Release(p);
    ref.reset();
  }
  void ModelRemoveAll(ModelCollection &c) {
    // Released from first to last, because the order decides the places in the parked list and so
    // what a later trim destroys.
    for (CZRDSEntity *p : c.cached) Release(p);
    c.ids.clear();
    c.cached.clear();
  }
  // Resolution of an index, after the implementation resolved it in `actual`.
  CZRDSEntity *ModelResolve(ModelCollection &c, size_t index, CCategoryCollection *actual) {
    // GetAt with FALSE only reads the cache: CheckCollections expects null from it for an
    // unresolved index. The implementation must have resolved this index before the model gets
    // here. The cache then owns one reference.
    if (!c.cached[index]) {
      c.cached[index] = ModelGet(ENTITY_CATEGORY, c.ids[index], actual->GetAt(int(index), FALSE));
      AddRef(c.cached[index]);
    }
    return c.cached[index];
  }
  // Add of a category proxy; answers the model's result.
  BOOL ModelAdd(int proxy, CZRDSEntity *p, BOOL force) {
    if (!dynamic_cast<CCategory *>(p)) return 0;
    CollectionRef &ref = ModelOf(proxy);
    if (!ref) {
      // Validity counts only while there is no collection. Without force an invalid entity does
      // not create one, but it is appended to a collection that exists.
      if (!p->IsValid() && !force) return 0;
      ref = std::make_shared<ModelCollection>();
      ref->refs = 1;
    }
    ref->ids.push_back(p->GetId());
    ref->cached.push_back(p);
    AddRef(p);
    return 1;
  }
  // The model keeps index and held entity as they are, so attaching again must not move the
  // iterator.
  void Reattach(int proxy) {
    if (m_iteratorProxy == proxy) m_proxies[proxy]->AttachIterator(m_iterator);
  }

  void Step() {
    int row = kRows[Uniform(std::size(kRows))];
    int slot = Uniform(kSlotsPerRow);
    CZRDSEntityInterface &holder = *m_slots[row][size_t(slot)];
    int proxy = Uniform(kCollectionProxies);
    int other = Uniform(kCollectionProxies);
    // Cases 0 to 2 are one operation, which makes get and hold 3 of 16 draws. The default is
    // reached only by 15.
    switch (m_op = Uniform(16)) {
      case 0:
      case 1:
      case 2: {  // get and hold
        CZRDSEntity *p = Get(row, RandomId());
        ModelSet(holder, holder.GetEntity(), p);
        break;
      }
      case 3:  // get without holding
        // A new entity stays at count 0 without being parked, since only Release parks. No trim
        // can reach it until it has been held and let go.
        Get(row, RandomId());
        break;
      case 4:  // let go
        ModelSet(holder, holder.GetEntity(), nullptr);
        break;
      case 5: {  // take another holder's entity (possibly its own)
        CZRDSEntityInterface &from = *m_slots[row][size_t(Uniform(kSlotsPerRow))];
        // Read before the release, because from may be the holder itself. The count then drops and
        // rises again, as in ModelSet.
        CZRDSEntity *p = from.GetEntity();
        Release(holder.GetEntity());
        AddRef(p);
        holder.Assign(from);
        break;
      }
      case 6: {  // destroy the holder
        Release(holder.GetEntity());
        m_slots[row][size_t(slot)] = MakeHolder(row);
        break;
      }
      case 7: {  // a burst of short-lived holders of fresh ids
        // Each turn can park one entry, so seven bursts may give 280 and pass the limit of 256.
        for (int i = 0; i < 40; ++i) {
          CCategoryProxy brief;
          CZRDSEntity *p = Get(ENTITY_CATEGORY, 2000 + DWORD(Uniform(400)));
          ModelSet(brief, nullptr, p);
          Release(p);
        }
        break;
      }
      case 8: {  // Add of a category holder to a collection proxy
        CZRDSEntityInterface &category = *m_slots[Uniform(2) ? ENTITY_CATEGORY : ENTITY_ATTRIBUTE_ROW][size_t(slot)];
        BOOL force = Uniform(2);
        bool hadCollection = ModelOf(proxy) != nullptr;
        BOOL expected = category.GetEntity() ? ModelAdd(proxy, category.GetEntity(), force) : 0;
        EXPECT_EQ(m_proxies[proxy]->Add(category, force), expected);
        if (!hadCollection) Reattach(proxy);
        break;
      }
      case 9: {  // Remove
        auto &category = static_cast<CCategoryInterface &>(*m_slots[ENTITY_CATEGORY][size_t(slot)]);
        BOOL expected = 1;
        if (CollectionRef &ref = ModelOf(proxy); ref && !category.IsValid()) {
          expected = 0;
        } else if (ref) {
          // Only the first of several equal ids goes: removing 5 from 5, 9, 5 leaves 9, 5. An id
          // that is not in the list still answers 1.
          auto at = std::find(ref->ids.begin(), ref->ids.end(), category.GetId());
          if (at != ref->ids.end()) {
            size_t i = size_t(at - ref->ids.begin());
            Release(ref->cached[i]);
            ref->ids.erase(at);
            ref->cached.erase(ref->cached.begin() + long(i));
          }
        }
        EXPECT_EQ(m_proxies[proxy]->Remove(category), expected);
        break;
      }
      case 10:  // RemoveAll
        if (ModelOf(proxy)) ModelRemoveAll(*ModelOf(proxy));
        EXPECT_EQ(m_proxies[proxy]->RemoveAll(), 1);
        break;
      case 11: {  // CopyFrom (a shared or the same collection is left alone)
        CollectionRef source = ModelOf(other);
        if (source && source != ModelOf(proxy)) {
          bool hadCollection = ModelOf(proxy) != nullptr;
          // Runs before the model's copy, which reads the entities this call resolved in the
          // source.
          m_proxies[proxy]->CopyFrom(*m_proxies[other]);
          if (hadCollection) ModelRemoveAll(*ModelOf(proxy));
          CZRDSEntity *current = nullptr;  // the walking iterator's entity
          for (size_t i = 0; i < source->ids.size(); ++i) {
            CZRDSEntity *p = ModelResolve(*source, i, m_proxies[other]->GetCollection());
            Release(current);
            AddRef(current = p);
            // If the target has no collection, invalid entities at the head of the source are
            // skipped until a valid one creates it; later invalid ones are added. A source of
            // invalid entities alone leaves the target without a collection.
            ModelAdd(proxy, p, FALSE);
          }
          Release(current);
          if (!hadCollection) Reattach(proxy);
        } else {
          m_proxies[proxy]->CopyFrom(*m_proxies[other]);
        }
        break;
      }
      case 12: {  // Assign (shares the other's collection)
        CollectionRef source = ModelOf(other);
        // Counted up before the drop, so assigning a collection to a proxy that already has it
        // goes 1, 2, 1 and does not release its entities.
        if (source) ++source->refs;
        DropModelCollection(ModelOf(proxy));
        ModelOf(proxy) = source;
        m_proxies[proxy]->Assign(*m_proxies[other]);
        Reattach(proxy);
        break;
      }
      case 13: {  // SetIds, with ids that repeat
        CCategoryCollection *pCollection = m_proxies[proxy]->GetCollection();
        if (!pCollection) break;
        std::vector<DWORD> ids(size_t(Uniform(6)));
        for (DWORD &id : ids) id = RandomId();
        ModelRemoveAll(*ModelOf(proxy));
        ModelOf(proxy)->ids = ids;
        // SetIds fetches no entity, so each index starts unresolved.
        ModelOf(proxy)->cached.assign(ids.size(), nullptr);
        pCollection->SetIds(ids.data(), int(ids.size()));
        break;
      }
      case 14: {  // resolve one index (or one past the end)
        ModelCollection *c = ModelOf(proxy).get();
        int count = c ? int(c->ids.size()) : 0;
        // count + 1 includes the index just past the end, which must give null, and keeps the
        // argument above 0 for an empty collection.
        int index = Uniform(count + 1);
        CZRDSEntity *actual = m_proxies[proxy]->GetAt(index);
        CZRDSEntity *expected =
            index < count ? ModelResolve(*c, size_t(index), m_proxies[proxy]->GetCollection()) : nullptr;
        EXPECT_EQ(actual, expected);
        break;
      }
      default:
        IteratorStep(proxy);
        break;
    }
  }

  // The iterator's index and entity, after the walk's rules.
  void ModelUpdateCurrent() {
    ModelCollection *c = ModelOf(m_iteratorProxy).get();
    int count = c ? int(c->ids.size()) : 0;
    // The collection may have shrunk since the last move: index 4 with 3 ids left ends the walk at
    // -1.
    if (m_iteratorIndex >= count) m_iteratorIndex = -1;
    CZRDSEntity *p = m_iteratorIndex == -1
                         ? nullptr
                         : ModelResolve(*c, size_t(m_iteratorIndex), m_proxies[m_iteratorProxy]->GetCollection());
    Release(m_iteratorHeld);
    AddRef(m_iteratorHeld = p);
  }
  void IteratorStep(int proxy) {
    ModelCollection *c = ModelOf(m_iteratorProxy).get();
    int count = c ? int(c->ids.size()) : 0;
    switch (Uniform(4)) {
      case 0:  // move to another proxy
        m_iteratorProxy = proxy;
        m_proxies[proxy]->AttachIterator(m_iterator);
        return;
      case 1:  // one step
        // On an empty collection Next must change nothing, so an entity held from before it was
        // emptied stays held.
        if (count == 0) {
          m_iterator.Next();
          break;
        }
        // With 3 ids the index runs -1, 0, 1, 2 and back to -1. An index beyond a shortened
        // collection is counted up here and then set to -1 by ModelUpdateCurrent.
        if (m_iteratorIndex == -1) {
          m_iteratorIndex = 0;
        } else if (m_iteratorIndex == count - 1) {
          m_iteratorIndex = -1;
        } else {
          ++m_iteratorIndex;
        }
        m_iterator.Next();
        ModelUpdateCurrent();
        break;
      default: {  // a whole walk
        std::vector<DWORD> seen;
        m_iterator.First();
        m_iteratorIndex = count ? 0 : -1;
        // On an empty collection First sets the index to -1 but keeps the held entity, so the
        // model leaves m_iteratorHeld alone.
        if (count) ModelUpdateCurrent();
        // The size limit ends a walk that would not stop by itself after count + 1 ids, and the
        // comparison below then fails.
        while (!m_iterator.IsDone() && seen.size() <= size_t(count)) {
          seen.push_back(m_iterator.GetId());
          EXPECT_EQ(m_iterator.GetEntity(), m_iteratorHeld);
          m_iterator.Next();
          m_iteratorIndex = m_iteratorIndex == count - 1 ? -1 : m_iteratorIndex + 1;
          ModelUpdateCurrent();
        }
        EXPECT_EQ(seen, c ? c->ids : std::vector<DWORD>());
        if (count) {
          EXPECT_EQ(m_iterator.GetEntity(), nullptr) << "a finished walk holds nothing";
        }
        break;
      }
    }
    EXPECT_EQ(m_iterator.GetIndex(), m_iteratorIndex);
    EXPECT_EQ(m_iterator.GetEntity(), m_iteratorHeld);
  }

  // ---- comparison ----
  void CheckEntity(CZRDSEntity *p) {
    const ModelEntity &e = m_entities.at(p);
    ASSERT_EQ(p->GetRefCount(), e.refs) << "row " << e.row << " id " << e.id << " step " << m_step;
    auto kept = m_map[e.row].find(e.id);
    if (e.id != 0 && kept != m_map[e.row].end() && kept->second == p) {
      ASSERT_EQ(m_model.store.Lookup(e.row, e.id), p) << "row " << e.row << " id " << e.id << " step " << m_step;
    }
  }
  void CheckRow(int row) {
    for (DWORD id : Domain()) {
      // An id the model no longer keeps must give null, so this also proves that trimmed entities
      // are gone and that Lookup creates none.
      auto kept = m_map[row].find(id);
      CZRDSEntity *expected = kept == m_map[row].end() ? nullptr : kept->second;
      ASSERT_EQ(m_model.store.Lookup(row, id), expected) << "row " << row << " id " << id << " step " << m_step;
    }
    EXPECT_EQ(m_model.store.Lookup(row, 0), nullptr) << "id 0 is never kept";
    ASSERT_EQ(m_model.store.GetReleasedCount(row), int(m_released[row].size())) << "row " << row << " step " << m_step;
    for (auto &[p, e] : m_entities) {
      if (e.row == row) {
        ASSERT_EQ(p->GetRefCount(), e.refs) << "row " << row << " id " << e.id << " step " << m_step;
      }
    }
    for (auto &holder : m_slots[row]) {
      // Only the address is compared, so a destroyed entity is reported without being read.
      if (CZRDSEntity *p = holder->GetEntity()) {
        ASSERT_EQ(m_entities.count(p), 1u) << "a held entity was destroyed";
      }
    }
  }
  void CheckCollections() {
    for (int i = 0; i < kCollectionProxies; ++i) {
      const CollectionRef &ref = ModelOf(i);
      CCategoryCollection *pActual = m_proxies[i]->GetCollection();
      ASSERT_EQ(pActual != nullptr, ref != nullptr) << "proxy " << i << " step " << m_step;
      if (!ref) {
        EXPECT_EQ(m_proxies[i]->GetCount(), 0);
        continue;
      }
      ASSERT_EQ(pActual->GetRefCount(), ref->refs);
      const CDWordArray &ids = pActual->GetIds();
      ASSERT_EQ(std::vector<DWORD>(ids.GetData(), ids.GetData() + ids.GetSize()), ref->ids)
          << "proxy " << i << " step " << m_step;
      for (size_t k = 0; k < ref->cached.size(); ++k) ASSERT_EQ(pActual->GetAt(int(k), FALSE), ref->cached[k]);
      // Two proxies must have the same collection object exactly when the model's proxies share
      // one.
      for (int j = 0; j < kCollectionProxies; ++j)
        EXPECT_EQ(m_proxies[j]->GetCollection() == pActual, ModelOf(j) == ref) << "sharing of " << i << "," << j;
    }
  }

  EntityModel &m_model;
  std::mt19937 m_rng;
  int m_step = 0;
  int m_op = 0;
  std::map<CZRDSEntity *, ModelEntity> m_entities;
  std::map<int, std::map<DWORD, CZRDSEntity *>> m_map;
  // Front is the latest release. An entity can be listed more than once, or while it is held
  // again.
  std::map<int, std::vector<CZRDSEntity *>> m_released;
  std::set<int> m_trimmed;
  std::set<CZRDSEntity *> m_touched;
  std::map<int, std::vector<std::unique_ptr<CZRDSEntityInterface>>> m_slots;
  // Proxies go first and detach the iterator.
  CCategoryIterator m_iterator;
  int m_iteratorProxy = 0;
  int m_iteratorIndex = -1;
  // Kept apart from the index, because edits to the collection do not change what the iterator
  // holds until it moves.
  CZRDSEntity *m_iteratorHeld = nullptr;
  std::unique_ptr<CCategoryCollectionProxy> m_proxies[kCollectionProxies];
  CollectionRef m_modelProxies[kCollectionProxies];
};

using EntityModelTest = EntityTest;

TEST_F(EntityModelTest, StoreInterfacesAndCollectionsFollowTheModel) {
  for (unsigned seed : {1u, 7u, 2026u, 31337u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    EntityModel model;
    ASSERT_EQ(model.InitResult(), 0);
    // Clears the calls of the model's setup, since Run expects the record calls to stay at 0.
    zrdsTestReset();
    // Declared after the model, so its holders and collections are destroyed while the store still
    // exists.
    StoreModelRun run(model, seed);
    run.Run(2500);
  }
}

}  // namespace
}  // namespace entity_test
