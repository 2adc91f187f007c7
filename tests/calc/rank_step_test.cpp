// The translator's rank step over a report of the sample cube whose data
// manager answers ranks from a script: the rank a cell shows, the statuses
// of cells where no rank applies, and when the ranking is asked for.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AxisMember.h"
#include "BinTreeMember.h"
#include "DataManager.h"
#include "ExplainTree.h"
#include "ExprByteCode.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "Datagrid/loaded_report.h"
#include "calc/cube_cells.h"
#include "calc/grid_report.h"

namespace rank_step_test {
namespace {

using report_test::CategoryId;
using Bytes = std::vector<BYTE>;

void PutU32(Bytes &b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}

// Class 5, the rank of the one category `id` under rank id `rankId`.
Bytes RankStream(DWORD rankId, DWORD id) {
  Bytes b = {BC_CLASS_MINMAX, BC_RANK};
  PutU32(b, rankId);
  b.insert(b.end(), {BC_CLASS_LIST, BC_IDLIST});
  PutU32(b, 1);
  PutU32(b, id);
  b.insert(b.end(), {BC_RANK_END, BC_END});
  return b;
}

// The constant cell: 22, the record, 1.
Bytes ConstantCell(BYTE status, int32_t value) {
  Bytes b = {OUT_CONST, status, 0, 1, 0, 0, 0};
  PutU32(b, DWORD(value));
  b.insert(b.end(), 4, 0);
  b.push_back(OUT_END);
  return b;
}

// Ranks from a table of other-axis members; RankMember counts its calls and
// gives the member a rank cache when allowed to.
class ScriptedRanks : public CZRDataManager {
public:
  using CZRDataManager::CZRDataManager;
  int RankMember(int axis, int index, int list) override {
    ++rankings;
    CAxisMember *member = GetDatagrid()->GetAxes()->GetMember(axis, index, list);
    CRankInfo *info = member ? member->GetRankInfo() : nullptr;
    if (info && makesCache) info->CreateRankCache(GetDatagrid(), -1);
    return 0;
  }
  int GetMemberValue(CZRValue *value, int, CTreeMember *member, CTreeMember *other) override {
    auto it = ranks.find(other);
    if (!member->GetRankCache() || it == ranks.end()) {
      value->SetStatus(ZRV_ERROR);
      return DM_ERROR_VALUE;
    }
    value->SetLong(it->second, ZRV_VALUE);
    return DM_VALUE;
  }
  std::map<CAxisMember *, int32_t> ranks;
  int rankings = 0;
  bool makesCache = true;
};

// Rows Bikes, Parts, Apparel; columns 2024, 2025, 2025 Q1. Parts (and, when
// asked, 2025) carry rank settings.
struct RankReport : cube_cells::Loaded {
  // `partsRank`: the RankInfo element of Parts.
  explicit RankReport(bool columnRank = false, const std::string &partsRank = "<RankInfo/>")
      : Loaded(Text(columnRank, partsRank)) {
    EXPECT_EQ(failure, "");
    Size();
    CCurrentHeapScope scope(Grid().GetHeap());
    data = new ScriptedRanks(Grid().GetHeap());
    data->Attach(&Grid(), Grid().GetSession(), &Line());
    delete Grid().ReplaceDataManager(data);
    data->GetCache(0);
  }
  static std::string Text(bool columnRank, const std::string &partsRank) {
    std::string text = report_test::GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}, {"Products", "Apparel"}}},
                                               {{"Years", "2024"}, {"Years", "2025"}, {"Years", "2025 Q1"}});
    std::vector<DWORD> ranked = {CategoryId("Products", "Parts")};
    if (columnRank) ranked.push_back(CategoryId("Years", "2025"));
    for (DWORD id : ranked) {
      std::string plain = "<Category RefId=\"" + std::to_string(id) + "\"/>";
      const std::string &info = id == ranked[0] ? partsRank : "<RankInfo/>";
      text.replace(text.find(plain), plain.size(), "<Category RefId=\"" + std::to_string(id) + "\">" + info + "</Category>");
    }
    return text;
  }
  // The member's key and its category's expression both become `bytes`.
  void SetStream(int axis, int index, const Bytes &bytes) {
    CZRByteStream *streams[2] = {Axes().GetMemberKey(axis, index, 0),
                                 Axes().GetMemberCategory(axis, index, 0, 0)->GetExpression().GetStream()};
    for (CZRByteStream *s : streams) {
      ASSERT_NE(s, nullptr);
      s->Reset();
      int pos = 0;
      for (BYTE b : bytes) s->PutByte(pos, b);
      s->SetPosition(0);
    }
  }
  Bytes Cell(int row, int column) {
    CZRByteStream out(20);
    data->GetTranslator().TranslateCell(row, column, -1, out);
    return Bytes(out.GetData(), out.GetData() + out.GetLength());
  }
  CAxisMember *Member(int axis, int index) { return Axes().GetMember(axis, index, 0); }
  ScriptedRanks *data;
};

constexpr DWORD kRankId = 77;

TEST(RankStep, ACellShowsTheRankOfItsOtherMember) {
  RankReport r;
  r.SetStream(0, 1, RankStream(kRankId, CategoryId("Products", "Bikes")));
  ASSERT_TRUE(r.Axes().IsRankMember(0, 1, 1, nullptr));
  r.data->ranks = {{r.Member(1, 0), 2}, {r.Member(1, 1), 1}, {r.Member(1, 2), 3}};
  EXPECT_EQ(r.Cell(1, 0), ConstantCell(ZRV_VALUE, 2));
  EXPECT_EQ(r.data->rankings, 1) << "no rank cache yet: ranked once";
  EXPECT_EQ(r.Cell(1, 1), ConstantCell(ZRV_VALUE, 1));
  EXPECT_EQ(r.Cell(1, 2), ConstantCell(ZRV_VALUE, 3));
  EXPECT_EQ(r.data->rankings, 1) << "the cache stands";
  // The rank was stored for the pair and is read from there next time.
  CZRValue v;
  EXPECT_EQ(r.data->GetCachedMemberValue(r.Member(0, 1), r.Member(1, 2), &v, 0), 0);
  EXPECT_EQ(v.GetDouble(), 3.0);
  r.data->ranks.clear();
  EXPECT_EQ(r.Cell(1, 2), ConstantCell(ZRV_VALUE, 3));
  // Plain rows are plain tuples.
  EXPECT_EQ(r.Cell(0, 0)[0], OUT_MEMBER);
}

TEST(RankStep, AnExplainedRankCellHoldsItsRankAndTheRankedExpression) {
  RankReport r;
  const DWORD bikes = CategoryId("Products", "Bikes");
  r.SetStream(0, 1, RankStream(kRankId, bikes));
  r.data->ranks = {{r.Member(1, 0), 2}};
  CExplainStack stack;
  r.data->GetTranslator().SetExplainStack(&stack);
  const Bytes program = r.Cell(1, 0);
  r.data->GetTranslator().SetExplainStack(nullptr);
  ASSERT_EQ(stack.GetCount(), 1);
  auto *rank = static_cast<CZRRankExp *>(stack.GetRoot());
  ASSERT_EQ(rank->GetKind(), SE_RANK);
  CZRByteStream rewritten(20);
  rank->WriteByteCode(rewritten, nullptr);
  int at = rewritten.GetLength();
  rewritten.PutByte(at, OUT_END);
  EXPECT_EQ(Bytes(rewritten.GetData(), rewritten.GetData() + rewritten.GetLength()), program);
  // The ranked expression at the cell's column, evaluated on its own.
  ASSERT_NE(rank->GetOperand(), nullptr);
  ASSERT_EQ(rank->GetOperand()->GetCount(), 1);
  CZRSubExpression *ranked = rank->GetOperand()->GetRoot();
  ASSERT_EQ(ranked->GetKind(), SE_DB_VALUE);
  CZRValue value;
  ranked->GetValue(&r.Grid(), value);
  cube_cells::ExpectCell(value, cube_cells::Expected({bikes, CategoryId("Years", "2024")}, "Revenue"), "ranked");
  // Its dimensions are the rank's.
  CDimensionMap map;
  rank->CollectDimensions(&r.Grid(), map);
  EXPECT_EQ(map.GetCount(), 2);
  // The explanation names the ranked expression inside the rank.
  CString explained;
  stack.Explain(&r.Grid(), explained, nullptr, 0, 0);
  const std::string text(explained);
  const size_t rankAt = text.find("(Rank([");
  ASSERT_NE(rankAt, std::string::npos) << text;
  EXPECT_NE(text.find("] = ", rankAt), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), "))") << text;
}

TEST(RankStep, NoRankGivesAFailedCell) {
  Bytes failed = {OUT_CONST, ZRV_ERROR};
  failed.insert(failed.end(), 13, 0);
  failed.push_back(OUT_END);
  struct Case {
    const char *what;
    DWORD rankId;         // of the row's stream (the settings answer kRankId)
    bool makesCache;
    bool rankKnown;
    int32_t columnHidden;  // a hide code that leaves the member suppressible
  };
  const Case cases[] = {
      {"a rank id no member answers", kRankId + 1, true, true, 0},
      {"the ranking leaves no rank cache", kRankId, false, true, 0},
      {"no rank for the member", kRankId, true, false, 0},
      {"a hidden member", kRankId, true, true, 2},
  };
  for (const Case &c : cases) {
    RankReport r;
    r.SetStream(0, 1, RankStream(kRankId, CategoryId("Products", "Bikes")));
    // A second row whose stream names the rank id of the case.
    r.SetStream(0, 2, RankStream(c.rankId, CategoryId("Products", "Bikes")));
    r.data->makesCache = c.makesCache;
    if (c.rankKnown) r.data->ranks = {{r.Member(1, 0), 1}};
    if (c.columnHidden) r.Member(1, 0)->SetHidden(c.columnHidden, 1, 0);
    EXPECT_EQ(r.Cell(c.rankId == kRankId ? 1 : 2, 0), failed) << c.what;
  }
  // A filter's expression never ranks; a rank against an accumulation fails
  // the cell check.
  RankReport r;
  r.SetStream(0, 1, RankStream(kRankId, CategoryId("Products", "Bikes")));
  Bytes accumulate = {BC_CLASS_POSITION, BC_ACCUM};
  PutU32(accumulate, 11);
  accumulate.insert(accumulate.end(), {BC_CLASS_LIST, BC_IDLIST, 1, 0, 0, 0});
  PutU32(accumulate, CategoryId("Years", "2024"));
  accumulate.insert(accumulate.end(), {BC_ACCUM_END, BC_END});
  r.SetStream(1, 2, accumulate);
  EXPECT_EQ(r.Cell(1, 2), failed);
  CZRByteStream out(20);
  EXPECT_EQ(r.data->GetTranslator().TranslateExpression(r.Axes().GetMemberKey(0, 1, 0), out, 0, 1), 9);
  EXPECT_EQ(r.data->rankings, 0);
}

TEST(RankStep, CellsWhereNoRankAppliesKeepAStatus) {
  RankReport r(true);
  r.SetStream(0, 1, RankStream(kRankId, CategoryId("Products", "Bikes")));
  r.SetStream(1, 1, RankStream(kRankId + 5, CategoryId("Years", "2024")));
  // 2025 Q1 hidden by hand: not a plain suppressible member.
  r.Member(1, 2)->SetHidden(1, 1, 0);
  r.data->ranks = {{r.Member(1, 0), 4}};
  struct Case {
    const char *what;
    int row, column;
    BYTE status;
  };
  const Case cases[] = {
      {"rank against rank", 1, 1, 20},
      {"rank against a hidden member", 1, 2, 25},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(r.Cell(c.row, c.column), ConstantCell(c.status, 0)) << c.what;
    CZRValue v;
    EXPECT_EQ(r.data->GetCachedCellValue(c.row, c.column, &v, 0, 0), DM_CACHED_NON_VALUE) << c.what;
    EXPECT_EQ(int(v.status), c.status) << c.what;
    EXPECT_TRUE(v.IsReservedStatus()) << c.what;
  }
  EXPECT_EQ(r.data->rankings, 0) << "no rank was needed";
  EXPECT_EQ(r.Cell(1, 0), ConstantCell(ZRV_VALUE, 4)) << "against a plain member the rank";
}

// Members the axes' lists do not give a cell: a member folded by 80/20
// suppression and a summary member, each with a key of its own.
class KeyedBin : public CBinTreeMember {
public:
  explicit KeyedBin(CZRByteStream *key) : m_key(key) {}
  CZRByteStream *GetKey() override { return m_key; }

private:
  CZRByteStream *m_key;
};

class KeyedSummary : public CTreeMember {
public:
  explicit KeyedSummary(CZRByteStream *key) : CTreeMember(nullptr, 1), m_key(key) {}
  CZRByteStream *GetKey() override { return m_key; }
  BOOL IsSuppressible() override { return 1; }

private:
  CZRByteStream *m_key;
};

// The key of one category, as an id list.
std::unique_ptr<CZRRawBuffer> CategoryKey(DWORD id) {
  Bytes b = {BC_CLASS_LIST, BC_IDLIST};
  PutU32(b, 1);
  PutU32(b, id);
  b.push_back(BC_END);
  auto key = std::make_unique<CZRRawBuffer>(16);
  int pos = 0;
  for (BYTE x : b) key->PutByte(pos, x);
  key->SetPosition(0);
  return key;
}

// A folded member keeps status 24 in either mode; a member under a summary
// keeps 21 in explorer mode only and shows the rank in reporter mode. The
// status is stored for the pair of members.
TEST(RankStep, FoldedAndSummaryMembersKeepTheirStatuses) {
  RankReport r;
  r.SetStream(0, 1, RankStream(kRankId, CategoryId("Products", "Bikes")));
  auto binKey = CategoryKey(CategoryId("Years", "2024")), summaryKey = CategoryKey(CategoryId("Years", "2025"));
  KeyedBin bin(binKey.get());
  KeyedSummary summary(summaryKey.get());
  r.data->ranks = {{&summary, 3}};
  struct Case {
    const char *what;
    BOOL explorer;
    CTreeMember *column;
    Bytes cell;
  };
  const Case cases[] = {
      {"a folded member", 0, &bin, ConstantCell(24, 0)},
      {"a folded member in explorer mode", 1, &bin, ConstantCell(24, 0)},
      {"a summary member in explorer mode", 1, &summary, ConstantCell(21, 0)},
      {"a summary member in reporter mode", 0, &summary, ConstantCell(ZRV_VALUE, 3)},
  };
  for (const Case &c : cases) {
    r.data->ClearCaches();
    r.data->GetCache(0);
    r.doc->m_bExplorer = c.explorer;
    CZRByteStream out(20);
    r.data->GetTranslator().TranslateMembers(r.Member(0, 1), c.column, nullptr, out);
    EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetLength()), c.cell) << c.what;
    const CZRValue *stored = r.data->GetCache(0)->Find(r.Member(0, 1)->GetKeyId(), c.column->GetKeyId());
    ASSERT_NE(stored, nullptr) << c.what;
    EXPECT_EQ(int(stored->status), int(c.cell[1])) << c.what;
  }
  r.doc->m_bExplorer = 0;
}

// Ranks that are not re-ranked automatically: a rank cache made under the
// current slicing gives the rank; one read from a report without its
// slicing is not current, and the cell keeps status 22 without a new
// ranking.
TEST(RankStep, AStaleRankCacheGivesStatus22) {
  for (bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "cache read from the report" : "cache made by the ranking");
    RankReport r(false, stale ? "<RankInfo AutoReRank=\"false\"><RankCache/></RankInfo>"
                              : "<RankInfo AutoReRank=\"false\"/>");
    r.SetStream(0, 1, RankStream(kRankId, CategoryId("Products", "Bikes")));
    ASSERT_EQ(r.Member(0, 1)->GetRankCache() != nullptr, stale);
    r.data->ranks = {{r.Member(1, 0), 2}};
    EXPECT_EQ(r.Cell(1, 0), ConstantCell(stale ? 22 : ZRV_VALUE, stale ? 0 : 2));
    EXPECT_EQ(r.data->rankings, stale ? 0 : 1);
    CZRValue v;
    r.data->GetCachedCellValue(1, 0, &v, 0, 0);
    EXPECT_EQ(int(v.status), stale ? 22 : ZRV_VALUE);
  }
}

}  // namespace
}  // namespace rank_step_test
