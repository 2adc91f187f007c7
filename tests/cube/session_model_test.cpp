// Random sequences of metadata reads against a model of the session's caches
// (which reads cost a client call) and against the answers read straight
// from the client without the session, with injected errors, lost
// connections, closes and reopens of two cubes in between.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "ZRDSClient.h"

namespace {

using namespace session_test;

constexpr DWORD kNoId = 0xFFFFFFFFu;
constexpr DWORD kUnknownId = 999999;
constexpr WORD kLost = ZRDS_E_CONNECTION_LOST;

// The client calls whose counts the model predicts.
const char *const kCounted[] = {"zrdsGetCategory", "zrdsGetChildren", "zrdsGetParents", "zrdsGetLevel",
                                "zrdsGetDimension", "zrdsGetMeasure", "zrdsGetTextLength", "zrdsGetText",
                                "zrdsFindCategory", "zrdsGetLevelList", "zrdsClose"};

std::vector<DWORD> Ids(const CDWordArray &a, int count) { return {a.GetData(), a.GetData() + count}; }

// What the client answers about one cube, read with its own calls.
struct CubeTruth {
  std::map<DWORD, ZRDS_CATEGORY> categories;
  std::set<DWORD> roots;
  std::map<std::pair<DWORD, int>, std::vector<DWORD>> relatives;  // (id, rollup + 2 * parents)
  std::map<std::pair<DWORD, WORD>, std::optional<std::string>> texts;  // none: the read fails
  std::vector<DWORD> dimensions, levels, measures;
  std::vector<std::pair<DWORD, std::string>> names;  // (dimension, name) of categories
  std::map<std::pair<DWORD, std::string>, LONG> found;

  void Read(WORD h) {
    auto list = [h](auto call) {
      DWORD ids[512];
      WORD count = 0;
      EXPECT_EQ(call(h, ids, 512, &count), 0);
      return std::vector<DWORD>(ids, ids + count);
    };
    dimensions = list(zrdsGetDimensionList);
    levels = list(zrdsGetLevelList);
    measures = list(zrdsGetMeasureList);
    for (DWORD d : dimensions) {
      ZRDS_DIMENSION record;
      ASSERT_EQ(zrdsGetDimension(h, d, &record), 0);
      roots.insert(record.rootCategoryId);
    }
    for (DWORD id = 990; id < 2200; ++id) {
      ZRDS_CATEGORY record;
      if (zrdsGetCategory(h, id, &record) != 0) continue;
      categories[id] = record;
      for (int k = 0; k < 4; ++k) {
        DWORD buffer[512];
        WORD count = 0;
        WORD rc = k < 2 ? zrdsGetChildren(h, id, buffer, 512, BYTE(k), &count)
                        : zrdsGetParents(h, id, buffer, 512, BYTE(k - 2), &count);
        ASSERT_EQ(rc, 0);
        relatives[{id, k}] = std::vector<DWORD>(buffer, buffer + count);
      }
    }
    std::vector<DWORD> objects = {1, kUnknownId};
    for (auto &[id, record] : categories) objects.push_back(id);
    objects.insert(objects.end(), levels.begin(), levels.end());
    objects.insert(objects.end(), dimensions.begin(), dimensions.end());
    for (DWORD id : objects)
      for (WORD kind : {0, 1, 2, 4}) {
        CString text;
        texts[{id, kind}] = ZrdsGetText(h, id, kind, text) == 0 ? std::optional<std::string>(static_cast<const char *>(text))
                                                                : std::nullopt;
        if (kind == 0 && categories.count(id) && texts[{id, kind}])
          names.push_back({categories[id].dimensionId, *texts[{id, kind}]});
      }
    names.push_back({dimensions[0], "no such name"});
    for (auto &[dimension, name] : names) {
      ZRDS_CATEGORY record;
      found[{dimension, name}] = zrdsFindCategory(h, dimension, name.c_str(), &record) == 0 ? LONG(record.id) : -1;
    }
  }
  const ZRDS_CATEGORY *Category(DWORD id) const {
    auto it = categories.find(id);
    return it == categories.end() ? nullptr : &it->second;
  }
};

// Kinds of injected errors, one per class the error handling knows.
enum class ErrorClass { Lost, Fatal, Cancelled, Other };
ErrorClass ClassOf(WORD code) {
  if (code >= 2001 && code <= 2009) return ErrorClass::Lost;
  switch (code) {
    case 15: case 22: case 71: case 72: case 101: case 132: case 187: return ErrorClass::Lost;
    case 83: case 148: return ErrorClass::Fatal;
    case 123: return ErrorClass::Cancelled;
    default: return ErrorClass::Other;
  }
}
const WORD kInjected[] = {15, 22, 71, 72, 101, 132, 187, 2001, 2005, 2009, 83, 148, 123, 43, 2000, 2010};

// The client as the session sees it: the cube's answers, injected failures
// and the lost-connection countdown; counts the calls it is asked for.
struct ClientModel {
  std::map<std::string, DWORD> calls;
  std::map<std::string, WORD> failNext;
  std::optional<DWORD> loseAfter;
  bool connectionLost = false;
  bool closed = false;  // the session closed the cube on a lost connection
  WORD lastError = 0;

  // The status of the next call of `fn`.
  WORD Call(const std::string &fn, bool cubeSays) {
    ++calls[fn];
    // An injected failure comes first, then the connection, then the handle.
    auto it = failNext.find(fn);
    if (it != failNext.end()) {
      WORD code = it->second;
      failNext.erase(it);
      return lastError = code;
    }
    if (loseAfter && !connectionLost) {
      if (*loseAfter == 0)
        connectionLost = true;
      else
        --*loseAfter;
    }
    if (connectionLost) return lastError = kLost;
    if (closed) return lastError = ZRDS_E_BAD_HANDLE;
    return cubeSays ? 0 : (lastError = ZRDS_E_UNKNOWN_ID);
  }
};

// The session as the caches are defined: the ring of the last 100 category
// records read from the client (oldest replaced first), the maps of the
// open, the lost flag.
struct SessionModel {
  const CubeTruth *cube = nullptr;
  ClientModel client;
  std::deque<DWORD> ring;
  bool maps = false, lost = false;
  bool thrown = false;  // a fatal error ended the operation
  int losses = 0, throws = 0;  // what the run went through

  void HandleError() {
    switch (ClassOf(client.lastError)) {
      case ErrorClass::Lost:
        if (!lost) {
          ++client.calls["zrdsClose"];
          client.closed = true;
          lost = true;
          ++losses;
          maps = false;
        }
        break;
      case ErrorClass::Fatal:
        thrown = true;
        ++throws;
        break;
      default: break;
    }
  }
  bool Failed(WORD status) {
    if (status) HandleError();
    return status != 0;
  }
  // 0, 5 or 6 as GetCategory; the record when 0.
  LONG Category(DWORD id, const ZRDS_CATEGORY *&record) {
    record = nullptr;
    if (id == kNoId) return ZRS_NO_ENTITY;
    if (std::find(ring.begin(), ring.end(), id) != ring.end() || (maps && cube->roots.count(id))) {
      record = cube->Category(id);
      return ZRS_OK;
    }
    if (Failed(client.Call("zrdsGetCategory", cube->Category(id)))) return ZRS_FAILED;
    ring.push_back(id);
    if (ring.size() > CZRServerAPI::kDefaultCacheSize) ring.pop_front();
    record = cube->Category(id);
    return ZRS_OK;
  }
  LONG Relatives(DWORD id, bool parents, BYTE rollup, std::vector<DWORD> &out) {
    out.clear();
    const ZRDS_CATEGORY *r;
    if (Category(id, r) != ZRS_OK) return ZRS_FAILED;
    WORD expected = parents ? (rollup ? r->parentCount : r->stepparentCount)
                            : (rollup ? r->childCount : r->stepchildCount);
    if (expected == 0) return ZRS_OK;
    if (Failed(client.Call(parents ? "zrdsGetParents" : "zrdsGetChildren", true))) return ZRS_FAILED;
    out = cube->relatives.at({id, rollup + (parents ? 2 : 0)});
    return ZRS_OK;
  }
  bool Has(DWORD id, bool parents, BYTE rollup) {
    if (Failed(client.Call(parents ? "zrdsGetParents" : "zrdsGetChildren", cube->Category(id)))) return false;
    auto it = cube->relatives.find({id, rollup + (parents ? 2 : 0)});
    return it != cube->relatives.end() && !it->second.empty();
  }
  // GetTextOfKind: no error handling.
  LONG TextOfKind(DWORD id, WORD kind, std::string &out) {
    out.clear();
    auto it = cube->texts.find({id, kind});
    bool exists = it != cube->texts.end() && it->second;
    if (client.Call("zrdsGetTextLength", exists)) return ZRS_FAILED;
    if (it->second->empty()) return ZRS_OK;
    if (client.Call("zrdsGetText", true)) return ZRS_FAILED;
    out = *it->second;
    return ZRS_OK;
  }
  LONG Text(DWORD id, WORD kind, std::string &out) {
    LONG result = TextOfKind(id, kind, out);
    if (kind == ZRDS_TEXT_SHORT_LABEL && (result != ZRS_OK || out.empty())) result = TextOfKind(id, 2, out);
    return result;
  }
  // A record of the open's maps, else one client call of `fn`.
  LONG Fixed(const std::vector<DWORD> &known, DWORD id, const char *fn, bool handles) {
    bool exists = std::count(known.begin(), known.end(), id) != 0;
    if (maps && exists) return ZRS_OK;
    WORD status = client.Call(fn, exists);
    if (handles) Failed(status);
    return status ? ZRS_FAILED : ZRS_OK;
  }
};

class SessionModelTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The guarded cube with 120 more categories, enough to go round the ring;
    // the ones past 2100 are children of the first region.
    m_big = std::make_unique<GuardedCubeCopy>(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)"
        " INSERT INTO categories (id, dimension, level) SELECT 2000 + i, 10, 100 FROM n;"
        "INSERT INTO relations SELECT 1001, 2000 + i, i % 2, i FROM (WITH RECURSIVE n(i) AS"
        " (SELECT 101 UNION ALL SELECT i + 1 FROM n WHERE i < 120) SELECT i FROM n);"
        "INSERT INTO texts SELECT 2000 + i, i % 3, 'extra ' || i FROM (WITH RECURSIVE n(i) AS"
        " (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) SELECT i FROM n)");
    // The sample cube stays on the search path beside the copy.
    m_path = std::make_unique<ScopedEnv>("ZRDS_CUBE_PATH", std::string(std::getenv("ZRDS_CUBE_PATH")) + ":" +
                                                               (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data/cubes").string());
    m_logon.SetSlot(CRED_LOGON_USER, kGuardedUser);
    m_logon.SetSlot(CRED_LOGON_PASSWORD, kGuardedPassword);
    for (int c = 0; c < 2; ++c) {
      CZRServerAPI reader;
      ASSERT_NO_FATAL_FAILURE(OpenCube(reader, c));
      ASSERT_NO_FATAL_FAILURE(m_truth[c].Read(reader.GetHandle()));
    }
    ASSERT_GT(m_truth[1].categories.size(), 110u);
    ASSERT_GT(m_truth[0].categories.size(), 20u);
    zrdsTestReset();
  }
  void TearDown() override {
    m_path.reset();
    m_big.reset();
    SessionTest::TearDown();
  }

  void OpenCube(CZRServerAPI &session, int cube) {
    session.SetCredentials(cube ? &m_logon : nullptr);
    ASSERT_EQ(Open(session, cube ? "guarded" : "sales"), nullptr);
  }

  // The counters of the model against the client's, since the last resync.
  void CheckCalls(const std::string &what) {
    for (const char *fn : kCounted)
      ASSERT_EQ(Calls(fn) - m_base[fn], m.client.calls[fn]) << fn << " after " << what;
  }
  void Resync() {
    m.client = ClientModel();
    for (const char *fn : kCounted) m_base[fn] = Calls(fn);
  }

  // Closes (really, or keeping the cube open for the caller) and opens
  // again; a real close may switch to the other cube.
  void Reopen(CZRServerAPI &s, std::mt19937 &rng) {
    zrdsTestReset();
    bool keep = rng() % 3 == 0 && !m.lost;
    if (keep) {
      ++m_keeps;
      s.SetKeepOpen(1);
      WORD handle = s.GetHandle();
      ASSERT_EQ(s.Close(), ZRS_OK);
      ASSERT_EQ(s.GetHandle(), handle) << "a kept cube stays open";
      ASSERT_EQ(Calls("zrdsClose"), 0u);
      m.maps = false;
      // Reads between the close and the adoption go to the client.
      Resync();
      RandomOps(s, rng, 20, false);
      zrdsTestReset();
      s.SetKeepOpen(0);
      ASSERT_EQ(s.Open(), ZRS_OK) << "the kept handle is adopted";
      ASSERT_EQ(s.GetHandle(), handle);
    } else {
      EXPECT_EQ(s.Close(), ZRS_OK);
      EXPECT_EQ(Calls("zrdsClose"), m.lost ? 0u : 1u) << "a lost cube is not closed twice";
      EXPECT_FALSE(s.IsOpen());
      // A closed cube's records are no answer for the next one.
      m.ring.clear();
      int next = int(rng() % 2);
      m_switches += next != m_cube;
      m_cube = next;
      m.cube = &m_truth[m_cube];
      m.lost = false;
      OpenCube(s, m_cube);
    }
    EXPECT_FALSE(s.IsLost());
    m.maps = true;
    Resync();
  }

  // One random metadata read, compared with the model.
  void RandomRead(CZRServerAPI &s, std::mt19937 &rng) {
    const CubeTruth &t = *m.cube;
    auto pick = [&](const auto &v) { return v[rng() % v.size()]; };
    // Mostly existing categories, a few roots and invalid ids.
    DWORD id;
    switch (rng() % 10) {
      case 0: id = pick(std::vector<DWORD>(t.roots.begin(), t.roots.end())); break;
      case 1: id = pick(std::vector<DWORD>{kNoId, kUnknownId, 0}); break;
      default: id = std::next(t.categories.begin(), rng() % t.categories.size())->first;
    }
    BYTE rollup = BYTE(rng() % 2);
    switch (rng() % 10) {
      case 0: case 1: {
        ZRDS_CATEGORY got;
        const ZRDS_CATEGORY *want;
        LONG expected = m.Category(id, want);
        ASSERT_EQ(s.GetCategoryRecord(id, &got), expected) << id;
        if (expected == ZRS_OK) {
        ASSERT_EQ(std::memcmp(&got, want, sizeof got), 0) << "record of " << id;
      }
        break;
      }
      case 2: {
        // One field, the measure flag or the link, each through one record read.
        const ZRDS_CATEGORY *want;
        int which = int(rng() % 4);
        if (which == 2 && id == 0) {
          ASSERT_FALSE(s.IsMeasureCategory(0));
          break;
        }
        LONG expected = m.Category(id, want);
        DWORD value = 0;
        WORD count = 0;
        if (which == 0) {
          ASSERT_EQ(s.GetCategoryLevel(id, value), expected);
          if (want) {
        ASSERT_EQ(value, want->levelId);
      }
        } else if (which == 1) {
          ASSERT_EQ(s.GetRollupParentCount(id, count), expected);
          if (want) {
        ASSERT_EQ(count, want->parentCount);
      }
        } else if (which == 2) {
          ASSERT_EQ(bool(s.IsMeasureCategory(id)), want && (want->status & ZRDS_STATUS_MEASURE));
        } else {
          ASSERT_EQ(s.ResolveCategoryLink(id, value), ZRS_OK);
          ASSERT_EQ(value, want && want->linkedCategoryId ? want->linkedCategoryId : id);
        }
        break;
      }
      case 3: {
        bool parents = rng() % 2;
        std::vector<DWORD> want;
        LONG expected = m.Relatives(id, parents, rollup, want);
        CDWordArray ids;
        WORD count = 7;
        ASSERT_EQ(parents ? s.GetParents(id, ids, count, rollup) : s.GetChildren(id, ids, count, rollup), expected)
            << id << (parents ? " parents " : " children ") << int(rollup) << " lost " << m.lost << " error "
            << s.GetLastError();
        ASSERT_EQ(Ids(ids, count), want) << (parents ? "parents of " : "children of ") << id;
        break;
      }
      case 4: {
        bool parents = rng() % 2;
        bool want = m.Has(id, parents, rollup);
        ASSERT_EQ(bool(parents ? s.HasParents(id, rollup) : s.HasChildren(id, rollup)), want) << id;
        break;
      }
      case 5: {
        DWORD object = rng() % 4 == 0 ? pick(t.levels) : rng() % 4 == 0 ? pick(t.dimensions) : id;
        WORD kind = pick(std::vector<WORD>{0, 1, 2, 4});
        std::string want;
        LONG expected = rng() % 2 ? m.Text(object, kind, want) : -1;
        CString got;
        if (expected < 0)
          ASSERT_EQ(s.GetTextOfKind(got, object, kind), m.TextOfKind(object, kind, want));
        else
          ASSERT_EQ(s.GetText(got, object, kind), expected);
        ASSERT_EQ(std::string(static_cast<const char *>(got)), want) << "text " << kind << " of " << object;
        break;
      }
      case 6: {
        auto name = pick(t.names);
        LONG want = m.Failed(m.client.Call("zrdsFindCategory", t.found.at(name) != -1)) ? -1 : t.found.at(name);
        ASSERT_EQ(s.FindCategory(name.first, name.second.c_str()), want) << name.second;
        break;
      }
      case 7: {
        // From the open's maps, or the client without them (or for an unknown id).
        DWORD level = rng() % 5 ? pick(t.levels) : 555;
        ZRDS_LEVEL record;
        LONG want = m.Fixed(t.levels, level, "zrdsGetLevel", false);
        ASSERT_EQ(s.GetLevel(level, &record), want) << level;
        if (want == ZRS_OK) {
          ASSERT_EQ(record.id, level);
        }
        DWORD dimension = rng() % 5 ? pick(t.dimensions) : 555;
        ZRDS_DIMENSION d;
        want = m.Fixed(t.dimensions, dimension, "zrdsGetDimension", true);
        ASSERT_EQ(s.GetDimension(dimension, &d), want) << dimension;
        if (want == ZRS_OK) {
          ASSERT_EQ(d.id, dimension);
          ASSERT_TRUE(t.roots.count(d.rootCategoryId));
        }
        DWORD measure = pick(t.measures);
        ZRDS_MEASURE mr;
        want = m.Fixed(t.measures, measure, "zrdsGetMeasure", true);
        ASSERT_EQ(s.GetMeasure(measure, &mr), want) << measure;
        if (want == ZRS_OK) {
          ASSERT_EQ(mr.id, measure);
        }
        break;
      }
      case 9: {
        // The depth walks the first rollup parents through the ring.
        DWORD want = 0, current = id;
        LONG expected = id == 0 || id == kNoId ? ZRS_NO_ENTITY : ZRS_OK;
        std::vector<DWORD> parents;
        while (expected == ZRS_OK && !m.thrown) {
          expected = m.Relatives(current, true, 1, parents);
          if (expected != ZRS_OK || parents.empty()) break;
          current = parents[0];
          ++want;
        }
        DWORD depth = 0;
        ASSERT_EQ(s.GetDepth(id, &depth), expected) << id;
        if (expected == ZRS_OK) {
        ASSERT_EQ(depth, want) << id;
      }
        break;
      }
      case 8: {
        CDWordArray ids;
        WORD count = 0;
        if (!m.maps) break;  // without the open's ids the list is the client's
        ASSERT_EQ(s.GetLevelList(ids, count), ZRS_OK);
        ASSERT_EQ(Ids(ids, count), t.levels);
        WORD measures = 0;
        const DWORD *measureIds = s.GetMeasureIds(measures);
        ASSERT_EQ(std::vector<DWORD>(measureIds, measureIds + measures), t.measures);
        break;
      }
    }
  }

  // A read under the model, or an injected fault before it.
  void RandomOps(CZRServerAPI &s, std::mt19937 &rng, int count, bool faults = true) {
    for (int i = 0; i < count && !HasFatalFailure(); ++i) {
      int dice = int(rng() % 100);
      if (faults && dice < 3) {
        // An error the next call of one function gets.
        const char *fns[] = {"zrdsGetCategory", "zrdsGetChildren", "zrdsGetParents", "zrdsGetTextLength",
                             "zrdsFindCategory"};
        const char *fn = fns[rng() % 5];
        WORD code = kInjected[rng() % std::size(kInjected)];
        zrdsTestFailNext(fn, code);
        m.client.failNext[fn] = code;
        continue;
      }
      if (faults && dice < 4 && rng() % 2 && !m.client.loseAfter && !m.lost) {
        DWORD n = rng() % 30;
        zrdsTestLoseConnectionAfter(n);
        m.client.loseAfter = n;
        continue;
      }
      bool wasLost = m.lost, threw = false;
      std::string thrownText;
      WORD handle = s.GetHandle();
      try {
        RandomRead(s, rng);
      } catch (const CString &text) {
        threw = true;
        thrownText = static_cast<const char *>(text);
        ASSERT_STREQ(text, ZrdsExplainText(handle, kExplainCapacity)) << "the explanation is the text";
      }
      if (HasFatalFailure()) return;
      CheckCalls("op " + std::to_string(i));
      ASSERT_EQ(threw, m.thrown) << "op " << i << ": error ending the conversion " << thrownText;
      m.thrown = false;
      ASSERT_EQ(bool(s.IsLost()), m.lost) << "op " << i;
      ASSERT_EQ(s.GetHandle(), handle) << "the handle is kept, also after a loss";
      if (m.lost && !wasLost) {
        ASSERT_EQ(s.GetDimensionIds().GetSize(), 0) << "the open's records went with the cube";
      }
      CheckCalls("op " + std::to_string(i));
    }
  }

  std::unique_ptr<GuardedCubeCopy> m_big;
  std::unique_ptr<ScopedEnv> m_path;
  Credentials m_logon;
  CubeTruth m_truth[2];
  int m_cube = 0, m_keeps = 0, m_switches = 0;
  SessionModel m;
  std::map<std::string, DWORD> m_base;
};

TEST_F(SessionModelTest, RandomReadsMatchTheCachesAndTheClient) {
  for (unsigned seed : {1u, 7u, 42u, 1234u, 98765u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    zrdsTestReset();
    CZRServerAPI session;
    m = SessionModel();
    m_cube = int(seed % 2);
    m.cube = &m_truth[m_cube];
    ASSERT_NO_FATAL_FAILURE(OpenCube(session, m_cube));
    m.maps = true;
    Resync();
    for (int round = 0; round < 10 && !HasFatalFailure(); ++round) {
      RandomOps(session, rng, 20 + int(rng() % 250));
      if (!HasFatalFailure()) {
        ASSERT_NO_FATAL_FAILURE(Reopen(session, rng));
      }
    }
    // The seed took the session through every kind of event.
    EXPECT_GT(m.losses, 0);
    EXPECT_GT(m.throws, 0);
  }
  EXPECT_GT(m_keeps, 0);
  EXPECT_GT(m_switches, 0);
}

// A session that lost its connection and then opens a cube again treats the
// new cube as its own: it closes it, and a new loss closes it again.
TEST_F(SessionModelTest, ReopenAfterALostConnection) {
  CZRServerAPI session;
  ASSERT_NO_FATAL_FAILURE(OpenCube(session, 0));
  zrdsTestFailNext("zrdsGetCategory", kLost);
  const ZRDS_CATEGORY *record;
  EXPECT_EQ(session.GetCategory(1001, record), ZRS_FAILED);
  ASSERT_TRUE(session.IsLost());
  EXPECT_EQ(session.Close(), ZRS_OK);
  EXPECT_EQ(Calls("zrdsClose"), 1u) << "the lost cube is not closed twice";
  ASSERT_NO_FATAL_FAILURE(OpenCube(session, 0));
  EXPECT_FALSE(session.IsLost());
  zrdsTestFailNext("zrdsGetCategory", 2005);
  EXPECT_EQ(session.GetCategory(1002, record), ZRS_FAILED);
  EXPECT_TRUE(session.IsLost());
  EXPECT_EQ(Calls("zrdsClose"), 2u) << "the second loss closes the second cube";
  EXPECT_EQ(session.Close(), ZRS_OK);
  ASSERT_NO_FATAL_FAILURE(OpenCube(session, 0));
  EXPECT_EQ(session.Close(), ZRS_OK);
  EXPECT_EQ(Calls("zrdsClose"), 3u) << "the third cube is closed by the session";
}

// The ring does not answer for a cube that was closed: the same id in the
// next cube is read from that cube.
TEST_F(SessionModelTest, NoRecordOfAClosedCube) {
  CZRServerAPI session;
  ASSERT_NO_FATAL_FAILURE(OpenCube(session, 0));
  ZRDS_CATEGORY before, after;
  ASSERT_EQ(session.GetCategoryRecord(1001, &before), ZRS_OK);
  ASSERT_EQ(std::memcmp(&before, m_truth[0].Category(1001), sizeof before), 0);
  EXPECT_EQ(session.Close(), ZRS_OK);
  ASSERT_NO_FATAL_FAILURE(OpenCube(session, 1));
  DWORD calls = Calls("zrdsGetCategory");
  ASSERT_EQ(session.GetCategoryRecord(1001, &after), ZRS_OK);
  EXPECT_EQ(Calls("zrdsGetCategory"), calls + 1);
  ASSERT_NE(std::memcmp(&before, &after, sizeof after), 0) << "the two cubes differ in 1001";
  EXPECT_EQ(std::memcmp(&after, m_truth[1].Category(1001), sizeof after), 0);
}

}  // namespace
