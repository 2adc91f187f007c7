// Ranking passes: competition ranks, ties and category-count cuts in both
// sequences over scripted members (governing and not, cached, refused and
// unevaluable members), and on the sample cube a rank member's ranks
// against SQL RANK() over the same sums.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AxisMember.h"
#include "CategoryExpression.h"
#include "ZRCategory.h"
#include "DataManager.h"
#include "RankCache.h"
#include "RankEvaluator.h"
#include "RankInfo.h"
#include "TreeMember.h"
#include "ReportAxes.h"
#include "Sort.h"
#include "ZRDatagrid.h"
#include "Datagrid/expression_fixture.h"
#include "Datagrid/loaded_report.h"
#include "calc/grid_report.h"
#include "zrds32_test.h"

namespace ranking_test {
namespace {

using expression_test::Bytes;
using expression_test::Cat;
using expression_test::OneId;
using expression_test::U32;
using report_test::CategoryId;

// A member of the other axis: its own key, hide code and suppressibility.
class FakeMember : public CAxisMember {
public:
  explicit FakeMember(DWORD id, BOOL suppressible = 1, int32_t hidden = 0, BYTE header = 1)
      : m_key(expression_test::Stream(Cat({{header}, OneId(id), {255}}))), m_hidden(hidden), m_suppressible(suppressible) {}
  CZRByteStream *GetKey() override { return m_key.get(); }
  int32_t GetHidden() override { return m_hidden; }
  // As the tree members do: a lower code, a shown member or force wins.
  void SetHidden(int32_t code, BOOL force, BOOL) override {
    if (force || m_hidden == 0 || code < m_hidden) m_hidden = code;
  }
  BOOL IsShown() override { return m_hidden == 0; }
  BOOL IsSuppressible() override { return m_suppressible; }

private:
  std::unique_ptr<CZRRawBuffer> m_key;
  int32_t m_hidden;
  BOOL m_suppressible;
};

// A rank member on the columns ranking by `operand`, with its settings and
// the cache they own.
class FakeRankMember : public CAxisMember {
public:
  explicit FakeRankMember(DWORD operand)
      : m_key(expression_test::Stream(Cat({{5, 14}, U32(operand), {1}, OneId(operand), {15, 255}}))) {
    settings.axis = 1;
  }
  CZRByteStream *GetKey() override { return m_key.get(); }
  CRankInfo *GetRankInfo() override { return &settings; }
  CRankCache *GetRankCache() override { return settings.GetRankCache(); }
  LONG GetRank(void *grid, LONG count) override { return settings.CreateRankCache(static_cast<CZRDatagrid *>(grid), count); }
  void ReRank() override { settings.DeleteRankCache(); }
  BOOL IsRankGoverning() override { return settings.isGoverning; }
  int GetRankExpression() override { return 1; }

  CRankInfo settings;

private:
  std::unique_ptr<CZRRawBuffer> m_key;
};

// A small report over the sample cube: the datagrid, its heap, data manager
// and axes for passes over scripted members.
struct SmallGrid : report_test::LoadedReport {
  // `nested`: the rows nest regions inside the product.
  explicit SmallGrid(bool nested = false)
      : LoadedReport(report_test::GridReport(
            nested ? std::vector<report_test::Names>{{{"Products", "Bikes"}}, {{"Regions", "Europe"}}}
                   : std::vector<report_test::Names>{{{"Products", "Bikes"}}},
            {{"Measures", "Revenue"}})) {}
  CZRDatagrid *Get() { return &LoadedReport::Grid(); }
};

// Member and value pairs, as a server-side filter hands them over.
void AddRecords(CArray<AxisValue, AxisValue &> &records, const std::vector<CAxisMember *> &members, CZRValue *values) {
  for (size_t i = 0; i < members.size(); ++i) {
    AxisValue record{members[i], &values[i]};
    records.Add(record);
  }
}

constexpr double kError = -12345.0;  // marks an entry whose value cannot be evaluated

// What a pass leaves: the rank of each member (none: no rank) and its hide
// code.
struct Outcome {
  std::vector<std::optional<int>> ranks;
  std::vector<int32_t> hidden;
};

struct Settings {
  int32_t catCount = -1;
  int32_t bottom = 0;
  int32_t lowestGetsOne = 0;
  int32_t governing = 0;
  int32_t autoReRank = 1;
};

// One pass from values over fresh members.
Outcome RankValues(SmallGrid &g, const std::vector<double> &values, const Settings &s) {
  FakeRankMember rank(CategoryId("Measures", "Revenue"));
  rank.settings.catCount = s.catCount;
  rank.settings.topRank = !s.bottom;
  rank.settings.sequence = !s.lowestGetsOne;
  rank.settings.isGoverning = s.governing;
  rank.settings.autoReRank = s.autoReRank;
  std::vector<std::unique_ptr<FakeMember>> members;
  std::vector<CZRValue> results(values.size());
  std::vector<CAxisMember *> pointers;
  for (size_t i = 0; i < values.size(); ++i) {
    members.push_back(std::make_unique<FakeMember>(DWORD(5000 + i)));
    pointers.push_back(members.back().get());
    if (values[i] == kError)
      results[i].SetDouble(0.0, ZRV_ERROR);
    else
      results[i].SetDouble(values[i], ZRV_VALUE);
  }
  CArray<AxisValue, AxisValue &> records;
  AddRecords(records, pointers, results.data());
  g.Grid().GetDataManager()->RankMemberWithValues(&records, &rank, nullptr);
  Outcome out;
  CRankCache *cache = rank.GetRankCache();
  for (size_t i = 0; i < values.size(); ++i) {
    DWORD r = 0;
    bool has = cache && cache->GetRanks().LookupMember(members[i].get(), r);
    out.ranks.push_back(has ? std::optional<int>(int(r)) : std::nullopt);
    if (has) {
      // The record itself now holds the rank as an integer.
      const int status = results[i].status, kind = results[i].valueType, value = results[i].value.intValue;
      EXPECT_EQ(status, ZRV_VALUE);
      EXPECT_EQ(kind, ZRV_KIND_LONG);
      EXPECT_EQ(value, int(r));
    }
    out.hidden.push_back(members[i]->GetHidden());
  }
  return out;
}

const std::optional<int> kNone = std::nullopt;

TEST(Ranking, RanksTiesAndCutsInBothSequences) {
  SmallGrid g;
  ASSERT_EQ(g.failure, "");
  const double nan = std::nan("");
  struct Case {
    const char *name;
    std::vector<double> values;
    Settings settings;
    std::vector<std::optional<int>> ranks;
    std::vector<int32_t> hidden;
  } cases[] = {
      {"highest gets one", {5, 3, 3, 1}, {}, {1, 2, 2, 4}, {0, 0, 0, 0}},
      {"lowest gets one", {1, 3, 3, 5}, {.lowestGetsOne = 1}, {1, 2, 2, 4}, {0, 0, 0, 0}},
      {"a run of three ties", {2, 2, 2, 1}, {}, {1, 1, 1, 4}, {0, 0, 0, 0}},
      {"a top cut keeps the tie at its edge", {9, 7, 7, 4}, {.catCount = 2, .governing = 1}, {1, 2, 2, kNone}, {0, 0, 0, 16}},
      {"a top cut without auto re-rank hides with 2", {9, 7, 7, 4}, {.catCount = 1, .governing = 1, .autoReRank = 0},
       {1, kNone, kNone, kNone}, {0, 2, 2, 2}},
      {"a bottom cut, highest gets one", {9, 7, 7, 4}, {.catCount = 2, .bottom = 1, .governing = 1},
       {kNone, 2, 2, 4}, {16, 0, 0, 0}},
      {"a bottom cut of one", {9, 7, 7, 4}, {.catCount = 1, .bottom = 1, .governing = 1}, {kNone, kNone, kNone, 4},
       {16, 16, 16, 0}},
      {"a top cut, lowest gets one", {1, 3, 3, 5}, {.catCount = 2, .lowestGetsOne = 1, .governing = 1},
       {1, 2, 2, kNone}, {0, 0, 0, 16}},
      {"a bottom cut, lowest gets one", {1, 3, 3, 5}, {.catCount = 2, .bottom = 1, .lowestGetsOne = 1, .governing = 1},
       {kNone, 2, 2, 4}, {16, 0, 0, 0}},
      {"a count above the values ranks them all", {9, 7, 4}, {.catCount = 5, .governing = 1}, {1, 2, 3}, {0, 0, 0}},
      {"a count of 0 ranks nothing", {9, 7, 4}, {.catCount = 0, .governing = 1}, {kNone, kNone, kNone}, {16, 16, 16}},
      {"not governing: the count is ignored, nothing hidden", {9, 7, 7, 4}, {.catCount = 1}, {1, 2, 2, 4}, {0, 0, 0, 0}},
      {"NaN ranks below every number", {3, nan, 1}, {}, {1, 3, 2}, {0, 0, 0}},
      {"NaN first when the lowest gets one", {3, nan, 1}, {.lowestGetsOne = 1}, {3, 1, 2}, {0, 0, 0}},
      {"two NaNs tie", {nan, 2, nan}, {}, {2, 1, 2}, {0, 0, 0}},
      // Entries whose value could not be evaluated read as 0 and follow the
      // sorted values; a tie at the cut must not reach them.
      {"an error beside a 0 at a lowest-gets-one cut", {-1, 0, kError}, {.catCount = 2, .lowestGetsOne = 1, .governing = 1},
       {1, 2, kNone}, {0, 0, 16}},
      {"an error beside a 0 at a highest-gets-one bottom cut", {0, -1, kError},
       {.catCount = 2, .bottom = 1, .governing = 1}, {1, 2, kNone}, {0, 0, 16}},
      {"an error is shown unranked without a count", {4, kError, 7}, {.governing = 1}, {2, kNone, 1}, {0, 0, 0}},
      {"only errors: the saved hide codes come back", {kError, kError}, {.catCount = 1, .governing = 1}, {kNone, kNone},
       {0, 0}},
  };
  for (const Case &c : cases) {
    Outcome out = RankValues(g, c.values, c.settings);
    EXPECT_EQ(out.ranks, c.ranks) << c.name;
    EXPECT_EQ(out.hidden, c.hidden) << c.name;
  }
}

// Members the ranking cannot take keep their hide code and get no rank;
// members whose keys cannot be evaluated together become error entries.
TEST(Ranking, RefusedAndUnevaluableMembers) {
  SmallGrid g;
  ASSERT_EQ(g.failure, "");
  FakeRankMember rank(CategoryId("Measures", "Revenue"));
  rank.settings.isGoverning = 1;
  rank.settings.catCount = 1;
  FakeMember shown(6001), refused(6002, /*suppressible*/ 0, /*hidden*/ 4), untranslatable(6003, 1, 0, /*header*/ 7),
      twoPositions(6004, 1, 0, /*header*/ 6);
  CZRValue values[4];
  values[0].SetDouble(1.0, ZRV_VALUE);
  values[1].SetDouble(9.0, ZRV_VALUE);
  values[2].SetDouble(8.0, ZRV_VALUE);
  values[3].SetDouble(7.0, ZRV_VALUE);
  CArray<AxisValue, AxisValue &> records;
  AddRecords(records, {&shown, &refused, &untranslatable, &twoPositions}, values);
  CRankEvaluator pass(g.Get(), &rank, &records, 0);
  EXPECT_EQ(records.GetSize(), 3) << "the refused member left the records";
  EXPECT_EQ(pass.GetValueCount(), 2);
  EXPECT_EQ(pass.GetErrorCount(), 1);
  pass.Run(nullptr);
  DWORD r = 0;
  ASSERT_NE(rank.GetRankCache(), nullptr);
  EXPECT_TRUE(rank.GetRankCache()->GetRanks().LookupMember(&twoPositions, r));
  EXPECT_EQ(r, 1u) << "a header-6 member weighs 2 and still passes";
  EXPECT_FALSE(rank.GetRankCache()->GetRanks().LookupMember(&shown, r)) << "below the cut";
  EXPECT_FALSE(rank.GetRankCache()->GetRanks().LookupMember(&untranslatable, r));
  EXPECT_FALSE(rank.GetRankCache()->GetRanks().LookupMember(&refused, r));
  EXPECT_EQ(refused.GetHidden(), 4);
  EXPECT_EQ(untranslatable.GetHidden(), 16) << "an error entry stays hidden under a cut";
  EXPECT_EQ(shown.GetHidden(), 16);
  EXPECT_EQ(int(values[2].status), ZRV_ERROR);
}

// Passes that leave everything as it was: a member that does not re-rank
// automatically and holds a rank cache is left as the cache says, and a
// rank member on the layer axis is never evaluated.
TEST(Ranking, PassesThatChangeNothing) {
  SmallGrid g;
  ASSERT_EQ(g.failure, "");
  for (bool cached : {true, false}) {
    const char *name = cached ? "cached" : "layer axis";
    FakeRankMember rank(CategoryId("Measures", "Revenue"));
    rank.settings.isGoverning = 1;
    rank.settings.catCount = 0;
    if (cached) {
      rank.settings.autoReRank = 0;
      rank.GetRank(g.Get(), 0);
      ASSERT_NE(rank.GetRankCache(), nullptr);
    } else {
      rank.settings.axis = 2;
    }
    CRankCache *before = rank.GetRankCache();
    FakeMember m(7001);
    CZRValue v;
    v.SetDouble(3.0, ZRV_VALUE);
    CArray<AxisValue, AxisValue &> records;
    AddRecords(records, {&m}, &v);
    CRankEvaluator pass(g.Get(), &rank, &records, 0);
    EXPECT_EQ(pass.IsCached(), cached) << name;
    EXPECT_EQ(pass.GetEntryCount(), 0) << name;
    pass.Run(nullptr);
    EXPECT_EQ(rank.GetRankCache(), before) << name;
    EXPECT_EQ(m.GetHidden(), 0) << name;
    EXPECT_EQ(v.GetDouble(), 3.0) << name;
    DWORD r = 0;
    EXPECT_FALSE(before && before->GetRanks().LookupMember(&m, r)) << name;
  }
}

// The sort entries a pass hands to the axes.
class SortWatch : public CRankEvaluator {
public:
  using CRankEvaluator::CRankEvaluator;
  std::vector<std::pair<int, SortSettings>> sorts;

protected:
  void ApplySortEntry(int otherAxis, const SortSettings &entry, int) override { sorts.emplace_back(otherAxis, entry); }
};

// A governing rank sorts the other axis by rank only while that axis ranks,
// its members stand one level deep and a sort order is set; an override
// stands for the settings.
TEST(Ranking, AGoverningRankSortsTheOtherAxis) {
  struct Case {
    const char *name;
    bool nested;
    int sortState;
    int32_t governing, sortOrder;
    bool override;
    bool sorts;
  } cases[] = {
      {"ranking, governing, descending", false, 2, 1, 1, false, true},
      {"the override's order and auto flag", false, 2, 1, 0, true, true},
      {"the other axis sorts by labels", false, 1, 1, 1, false, false},
      {"not governing", false, 2, 0, 1, false, false},
      {"no sort order", false, 2, 1, 0, false, false},
      {"nested members on the other axis", true, 2, 1, 1, false, false},
  };
  for (const Case &c : cases) {
    SmallGrid g(c.nested);
    ASSERT_EQ(g.failure, "") << c.name;
    g.Grid().GetAxes()->GetAxis(0)->SetSortState(c.sortState, 0, -1);
    FakeRankMember rank(CategoryId("Measures", "Revenue"));
    rank.settings.isGoverning = c.governing;
    rank.settings.sortOrder = c.sortOrder;
    CRankInfo override;
    override.sortOrder = 2;
    override.autoReRank = 0;
    FakeMember m(8001);
    CZRValue v;
    v.SetDouble(2.0, ZRV_VALUE);
    CArray<AxisValue, AxisValue &> records;
    AddRecords(records, {&m}, &v);
    SortWatch pass(g.Get(), &rank, &records, 0);
    pass.Run(c.override ? &override : nullptr);
    ASSERT_EQ(pass.sorts.size(), c.sorts ? 1u : 0u) << c.name;
    if (!c.sorts) continue;
    const auto &[axis, entry] = pass.sorts[0];
    const CRankInfo &used = c.override ? override : rank.settings;
    EXPECT_EQ(axis, 0) << c.name;
    EXPECT_EQ(entry.autoSort, used.autoReRank) << c.name;
    EXPECT_EQ(entry.sortBy, 2) << c.name;
    EXPECT_EQ(entry.sortOrder, used.sortOrder) << c.name;
    EXPECT_EQ(entry.sortKey, rank.GetKey()) << c.name;
    EXPECT_FALSE(g.Grid().GetAxes()->IsSummaryDetached()) << c.name;
  }
}

TEST(Ranking, EvaluableIntersections) {
  using expression_test::Stream;
  std::unique_ptr<CZRRawBuffer> plain(Stream({1, 255})), position(Stream({6, 18, 255})), rank(Stream({5, 14, 255})),
      minimum(Stream({5, 8, 255})), none(Stream({0, 255})), refused(Stream({7, 255}));
  struct Case {
    const char *name;
    const CZRByteStream *streams[3];
    BOOL expected;
  } cases[] = {
      {"nothing present", {nullptr, nullptr, nullptr}, 0},
      {"one plain stream", {plain.get(), nullptr, nullptr}, 1},
      {"a position function", {position.get(), plain.get(), nullptr}, 1},
      {"a position function and a rank", {position.get(), rank.get(), plain.get()}, 0},
      {"two ranks", {rank.get(), rank.get(), nullptr}, 1},
      {"three ranks", {rank.get(), rank.get(), rank.get()}, 0},
      {"class 5 without the rank operator weighs nothing", {position.get(), minimum.get(), minimum.get()}, 1},
      {"header 0", {plain.get(), none.get(), nullptr}, 0},
      {"header 7", {nullptr, nullptr, refused.get()}, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(CRankEvaluator::CanEvaluate(c.streams), c.expected) << c.name;
}

TEST(Ranking, ExtremeValueAndRankOperand) {
  EXPECT_EQ(CZRDataManager::GetExtremeValue(0, 0), -DBL_MAX);
  EXPECT_EQ(CZRDataManager::GetExtremeValue(1, 0), DBL_MAX);
  EXPECT_EQ(CZRDataManager::GetExtremeValue(0, -3), DBL_MAX);
  EXPECT_EQ(CZRDataManager::GetExtremeValue(2, 5), -DBL_MAX);

  const Bytes operand = Cat({{1}, OneId(1234), {15, 255}});
  std::unique_ptr<CZRRawBuffer> key(expression_test::Stream(Cat({{5, 14}, U32(77), operand})));
  CZRByteStream out(4);
  int pos = 0;
  for (int i = 0; i < 30; ++i) out.PutByte(pos, 9);  // an earlier, longer content goes
  CZRDataManager::CopyRankOperand(out, *key);
  EXPECT_EQ(expression_test::Of(out), operand);
  std::unique_ptr<CZRRawBuffer> shortKey(expression_test::Stream({5, 14, 1, 0}));
  CZRDataManager::CopyRankOperand(out, *shortKey);
  EXPECT_EQ(out.GetLength(), 0);
}

}  // namespace
}  // namespace ranking_test

namespace ranking_test {
namespace {

const char *const kCountries[] = {"France", "Germany", "Netherlands", "Spain", "Sweden",
                                  "Canada", "United States", "Brazil", "Japan", "Australia"};

// Countries on the rows; on the columns Revenue and a rank member over it
// with the given RankInfo attributes.
// `rowAttributes` go on the rows' ReportAxis element; `settings` after the
// axes.
std::string RankReport(const std::string &rankInfo, const std::string &rowAttributes = "",
                       const std::string &settings = "") {
  const std::string revenue = std::to_string(CategoryId("Measures", "Revenue"));
  std::string pool = "<DataPool><Dimension DimIdx=\"2\" Code=\"Regions\"/><Dimension DimIdx=\"4\" Code=\"Measures\"/>";
  std::string rows = "<ReportAxis Identifier=\"row\"" + rowAttributes + "><NestGroup>";
  for (const char *name : kCountries) {
    std::string id = std::to_string(CategoryId("Regions", name));
    pool += "<ZRDSID CatId=\"" + id + "\" DimIdx=\"2\" Code=\"" + name + "\"/>";
    rows += "<Category RefId=\"" + id + "\"/>";
  }
  rows += "</NestGroup></ReportAxis>";
  pool += "<ZRDSID CatId=\"" + revenue + "\" DimIdx=\"4\" Code=\"Revenue\"/>";
  pool += "<CatExp ExpId=\"T3\"><Op Code=\"rank\" RankId=\"" + revenue + "\"><Ref RefId=\"" + revenue +
          "\"/></Op></CatExp></DataPool>";
  std::string columns = "<ReportAxis Identifier=\"col\"><NestGroup><Category RefId=\"" + revenue +
                        "\"/><Category RefId=\"T3\"><RankInfo " + rankInfo + "/></Category></NestGroup></ReportAxis>";
  return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + pool +
         "</ZRDSConnection>" + report_test::InLayout(rows + columns + settings) + "</VorquayReport></Document>";
}

// The second column of each row of the query over the cube file, by the
// first.
template <class T>
std::map<DWORD, T> SqlByCountry(const std::string &sql) {
  std::string path = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  std::map<DWORD, T> values;
  while (s && sqlite3_step(s) == SQLITE_ROW) values[DWORD(sqlite3_column_int64(s, 0))] = T(sqlite3_column_double(s, 1));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return values;
}

// SQL RANK() of each country by its revenue, highest first or lowest first.
std::map<DWORD, int> SqlRanks(bool lowestGetsOne) {
  return SqlByCountry<int>(std::string("SELECT country, RANK() OVER (ORDER BY sum(revenue) ") +
                           (lowestGetsOne ? "ASC" : "DESC") + ") FROM facts GROUP BY country");
}

// The ranks the rank member's cache holds for the rows, by category id.
std::map<DWORD, int> CachedRanks(report_test::LoadedReport &r, CAxisMember *rank) {
  CReportAxes &axes = *r.Grid().GetAxes();
  std::map<DWORD, int> ranks;
  CRankCache *cache = rank->GetRankCache();
  if (!cache) return ranks;
  for (int i = 0; i < axes.GetMemberCount(0, 1); ++i) {
    DWORD value = 0;
    if (cache->GetRanks().LookupMember(axes.GetMember(0, i, 1), value))
      ranks[axes.GetMemberCategoryId(0, i, 0, 1)] = int(value);
  }
  return ranks;
}

// The report names the ranked measure through a nested reference; the
// query here is given its flattened ids, which the ranking sends as they
// stand.
void FlattenRankKey(report_test::LoadedReport &r, CAxisMember *rank) {
  auto *tree = dynamic_cast<CTreeMember *>(rank);
  ASSERT_NE(tree, nullptr);
  CZRCategory *category = tree->GetCategory();
  CCurrentHeapScope scope(r.Grid().GetHeap());
  CZRRawBuffer *flat = ExpandNested(category->GetExpression().GetStream());
  ASSERT_NE(flat, nullptr);
  tree->ReleaseKey();
  category->GetExpression() = CZRCategoryExpression(*r.Grid().GetExpressionPool(), flat);
}

// A rank report loaded, with its rank member (the second column) whose key
// is flattened.
struct RankOnCube : report_test::LoadedReport {
  explicit RankOnCube(const std::string &text) : LoadedReport(text) {
    if (!failure.empty()) return;
    rank = Grid().GetAxes()->GetMember(1, 1, 1);
    FlattenRankKey(*this, rank);
  }
  CAxisMember *rank = nullptr;
};

TEST(RankingOnTheCube, RanksEqualSqlRankInBothSequences) {
  for (bool lowest : {false, true}) {
    SCOPED_TRACE(lowest ? "lowest gets one" : "highest gets one");
    report_test::LoadedReport r(RankReport(lowest ? "Sequence=\"LowestGetsOne\"" : ""));
    ASSERT_EQ(r.failure, "");
    CReportAxes &axes = *r.Grid().GetAxes();
    CZRDataManager &data = *r.Grid().GetDataManager();
    ASSERT_TRUE(axes.IsRankMember(1, 1, 1, nullptr));
    CAxisMember *rank = axes.GetMember(1, 1, 1);
    FlattenRankKey(r, rank);
    const std::map<DWORD, int> expected = SqlRanks(lowest);
    ASSERT_EQ(expected.size(), std::size(kCountries));

    // Before any pass a rank cell has nothing to answer.
    {
      CZRValue v;
      auto *row = dynamic_cast<CTreeMember *>(axes.GetMember(0, 0, 1));
      ASSERT_TRUE(row && dynamic_cast<CTreeMember *>(rank));
      EXPECT_EQ(data.GetMemberValue(&v, 1, dynamic_cast<CTreeMember *>(rank), row), DM_ERROR_VALUE);
      EXPECT_EQ(int(v.status), ZRV_ERROR);
    }

    // The translator's road: one member ranked by one query.
    zrdsTestReset();
    data.RankMember(1, 1, 1);
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u);
    EXPECT_EQ(CachedRanks(r, rank), expected);

    // A cell of the rank column answers the row's rank.
    for (int i = 0; i < axes.GetMemberCount(0, 1); ++i) {
      auto *row = dynamic_cast<CTreeMember *>(axes.GetMember(0, i, 1));
      auto *column = dynamic_cast<CTreeMember *>(rank);
      ASSERT_TRUE(row && column);
      CZRValue v;
      ASSERT_EQ(data.GetMemberValue(&v, 1, column, row), DM_VALUE);
      EXPECT_EQ(v.GetDouble(), expected.at(axes.GetMemberCategoryId(0, i, 0, 1)));
    }

    // The refresh's road: every rank member again, a new cache.
    rank->ReRank();
    ASSERT_EQ(rank->GetRankCache(), nullptr);
    EXPECT_EQ(data.ReRankAll(), 0);
    EXPECT_EQ(CachedRanks(r, rank), expected);
    EXPECT_FALSE(axes.IsPushed(0) || axes.IsPushed(1)) << "the dimension line is restored";
  }
}

// A governing rank member with a category count keeps the countries SQL
// ranks within the count and hides the others until they rank again.
TEST(RankingOnTheCube, AGoverningCountShowsTheTopCountries) {
  RankOnCube r(RankReport("IsGoverning=\"true\" CatCount=\"3\""));
  ASSERT_EQ(r.failure, "");
  CReportAxes &axes = *r.Grid().GetAxes();
  CAxisMember *rank = r.rank;
  ASSERT_TRUE(rank->IsRankGoverning());
  EXPECT_EQ(r.Grid().GetDataManager()->ReRankAll(), 0);
  std::map<DWORD, int> expected;
  for (auto [id, sqlRank] : SqlRanks(false))
    if (sqlRank <= 3) expected[id] = sqlRank;
  EXPECT_EQ(CachedRanks(r, rank), expected);
  for (int i = 0; i < axes.GetMemberCount(0, 1); ++i) {
    DWORD id = axes.GetMemberCategoryId(0, i, 0, 1);
    EXPECT_EQ(axes.GetMember(0, i, 1)->GetHidden(), expected.count(id) ? 0 : 16) << id;
  }
}

// A pass a cell read asks for (the translator's road) ranks, but leaves the
// cut as the refresh's pass made it: the read goes on addressing rows by
// their places. While the ranks are current it sends nothing at all.
TEST(RankingOnTheCube, APassACellReadAsksForKeepsTheCut) {
  RankOnCube r(RankReport("IsGoverning=\"true\" CatCount=\"3\""));
  ASSERT_EQ(r.failure, "");
  CReportAxes &axes = *r.Grid().GetAxes();
  CZRDataManager &data = *r.Grid().GetDataManager();
  ASSERT_EQ(data.ReRankAll(), 0);
  const std::map<DWORD, int> ranked = CachedRanks(r, r.rank);
  ASSERT_EQ(ranked.size(), 3u);
  // Another cut than the pass's, as a later governing pass leaves it.
  std::vector<int32_t> hidden;
  for (int i = 0; i < axes.GetMemberCount(0, 1); ++i) {
    CAxisMember *row = axes.GetMember(0, i, 1);
    row->SetHidden(i % 2 ? 16 : 0, 1, 1);
    hidden.push_back(row->GetHidden());
  }
  auto cut = [&] {
    std::vector<int32_t> now;
    for (int i = 0; i < axes.GetMemberCount(0, 1); ++i) now.push_back(axes.GetMember(0, i, 1)->GetHidden());
    return now;
  };
  for (bool current : {true, false}) {
    SCOPED_TRACE(current ? "ranks current" : "ranks dropped");
    if (!current) r.rank->ReRank();
    zrdsTestReset();
    data.RankMember(1, 1, 1);
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), current ? 0u : 1u);
    EXPECT_EQ(CachedRanks(r, r.rank), ranked);
    EXPECT_EQ(cut(), hidden);
  }
}

// The category ids of the rows in the order the actual list holds them.
std::vector<DWORD> RowOrder(report_test::LoadedReport &r) {
  CReportAxes &axes = *r.Grid().GetAxes();
  std::vector<DWORD> ids;
  for (int i = 0; i < axes.GetMemberCount(0, 1); ++i) ids.push_back(axes.GetMemberCategoryId(0, i, 0, 1));
  return ids;
}

// A governing rank member with a sort order sorts the rows, which rank by
// it, into the order of their SQL ranks; rows cut by the category count
// have no rank and follow in their own order. Both the refresh's pass
// (by one query) and the server-side filter's (from the values it
// fetched) sort.
TEST(RankingOnTheCube, AGoverningRankSortsTheOtherAxisByRank) {
  struct Case {
    const char *name;
    std::string rankInfo;
    bool ascending;
    int catCount;  // -1: all
    int road;  // 0 a pass of its own, 1 the refresh (no filter to run), 2 the refresh's server-side filter
  } cases[] = {
      {"ranks ascending", "IsGoverning=\"true\" SortOrder=\"ascending\"", true, -1, 0},
      {"ranks descending", "IsGoverning=\"true\" SortOrder=\"descending\"", false, -1, 0},
      {"the top three first", "IsGoverning=\"true\" SortOrder=\"ascending\" CatCount=\"3\"", true, 3, 0},
      {"through the refresh", "IsGoverning=\"true\" SortOrder=\"ascending\" CatCount=\"3\"", true, 3, 1},
      {"through the server-side filter", "IsGoverning=\"true\" SortOrder=\"descending\" CatCount=\"4\"", false, 4, 2},
  };
  const std::map<DWORD, int> sqlRanks = SqlRanks(false);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RankOnCube r(
        RankReport(c.rankInfo, " RankOrSort=\"Rank\"", c.road == 2 ? "<ReportSettings Suppression=\"zero\"/>" : ""));
    ASSERT_EQ(r.failure, "");
    CReportAxes &axes = *r.Grid().GetAxes();
    ASSERT_EQ(axes.GetAxis(0)->GetSortState(), 2);
    const std::vector<DWORD> before = RowOrder(r);
    zrdsTestReset();
    if (c.road == 0)
      r.Grid().GetDataManager()->ReRankAll();
    else
      r.Grid().Refresh(0);
    // The filter's values rank without a query of their own.
    EXPECT_EQ(zrdsTestCallCount("zrdsFilterQuery"), c.road == 2 ? 1u : 0u);
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), c.road == 2 ? 0u : 1u);
    // Ranked rows by rank in the asked order, then the unranked ones as
    // they stood.
    std::vector<std::pair<int, DWORD>> ranked;
    std::vector<DWORD> expected;
    for (DWORD id : before) {
      int sqlRank = sqlRanks.at(id);
      if (c.catCount < 0 || sqlRank <= c.catCount) ranked.emplace_back(c.ascending ? sqlRank : -sqlRank, id);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](auto &a, auto &b) { return a.first < b.first; });
    for (auto &[key, id] : ranked) expected.push_back(id);
    for (DWORD id : before)
      if (c.catCount >= 0 && sqlRanks.at(id) > c.catCount) expected.push_back(id);
    EXPECT_EQ(RowOrder(r), expected);
    EXPECT_EQ(axes.GetAxis(0)->GetSortController()->m_nSortBy, SORT_BY_VALUES);
  }
}

// The server-side filter's values come for the members it sent; the
// members it could not send are fetched at the ranked operand. Each value
// stays with its own member, whatever the axis's order.
TEST(RankingOnTheCube, FilterValuesAndFetchedMembersRankTogether) {
  RankOnCube r(RankReport(""));
  ASSERT_EQ(r.failure, "");
  CReportAxes &axes = *r.Grid().GetAxes();
  const std::map<DWORD, double> revenue =
      SqlByCountry<double>("SELECT country, sum(revenue) FROM facts GROUP BY country");
  // Sent: the odd rows, last first; not sent: the even rows.
  CPtrArray sent;
  CArray<ZRDS_RESULT, ZRDS_RESULT &> records;
  CDWordArray untranslated;
  const int count = axes.GetMemberCount(0, 1);
  for (int i = count - 1; i >= 0; --i) {
    if (i % 2 == 0) continue;
    CZRValue v;
    v.SetDouble(revenue.at(axes.GetMemberCategoryId(0, i, 0, 1)), ZRV_VALUE);
    ZRDS_RESULT record = v.GetRecord();
    sent.Add(axes.GetMember(0, i, 1));
    records.Add(record);
  }
  for (int i = 0; i < count; i += 2) untranslated.Add(DWORD(i));
  zrdsTestReset();
  r.Grid().GetDataManager()->RankMemberWithValues(sent, records, untranslated, dynamic_cast<CTreeMember *>(r.rank),
                                                  nullptr);
  EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u) << "one query for the members not sent";
  EXPECT_EQ(CachedRanks(r, r.rank), SqlRanks(false));
}

}  // namespace
}  // namespace ranking_test
