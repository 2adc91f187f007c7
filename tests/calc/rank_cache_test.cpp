// The rank cache over reports of the sample cube: the slicing it records and
// when its ranks still apply, the DimLineFilter text with its 32-bit ids,
// and the ranks written and read back by member.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AxisMember.h"
#include "MainDoc.h"
#include "RankCache.h"
#include "ReportAxes.h"
#include "XMLDocument.h"
#include "XMLString.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "Datagrid/loaded_report.h"
#include "calc/grid_report.h"

namespace rank_cache_test {
namespace {

using report_test::CategoryId;
using report_test::GridReport;

// Rows Bikes, Parts, Apparel by Revenue; layers 2024 and 2025 Q1 when asked.
std::string Report(bool layers) {
  return GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}, {"Products", "Apparel"}}},
                    {{"Measures", "Revenue"}}, layers ? report_test::Names{{"Years", "2024"}, {"Years", "2025 Q1"}}
                                                      : report_test::Names{});
}

// A RankInfo element holding `inner`, kept with its document.
struct Parsed {
  CXMLDocument doc;
  CXMLElement *info = nullptr;
  explicit Parsed(const std::string &inner) {
    CXMLTextSource source(("<?xml version=\"1.0\"?><RankInfo>" + inner + "</RankInfo>").c_str());
    EXPECT_TRUE(doc.Parse(source));
    info = doc.FindElement("RankInfo");
  }
};

struct Loaded : report_test::LoadedReport {
  using LoadedReport::LoadedReport;
  // The context category of each dimension-line object, in line order.
  std::vector<DWORD> Contexts() {
    std::vector<DWORD> ids;
    for (int i = 0; i < Line().GetObjectCount(); ++i)
      ids.push_back(Line().GetContextOfDimension(Line().GetObject(i)->GetDimensionId()));
    return ids;
  }
  // A cache bound to the grid, read from a RankCache element with these
  // attributes.
  std::unique_ptr<CRankCache> Read(const std::string &attributes) {
    auto cache = std::make_unique<CRankCache>();
    EXPECT_EQ(cache->Attach(&Grid(), 0), 1);
    Parsed in("<RankCache" + attributes + "/>");
    cache->ReadXml(in.info);
    return cache;
  }
  // The RankCache element the cache writes.
  std::string Written(const CRankCache &cache) {
    Parsed out("");
    cache.WriteXml(out.info);
    CXMLString text;
    out.info->FindChild("RankCache")->Write(text, 0);
    // Without the writer's line breaks and indentation.
    std::string flat;
    bool lineStart = false;
    for (char ch : std::string(text.GetString())) {
      if (ch == '\n') lineStart = true;
      else if (!(lineStart && ch == ' ')) lineStart = false, flat += ch;
    }
    return flat;
  }
};

std::string Joined(const std::vector<DWORD> &ids) {
  std::string text;
  for (DWORD id : ids) text += (text.empty() ? "" : ",") + std::to_string(int32_t(id));
  return text;
}

std::vector<DWORD> Ids(const CRankCache &cache) {
  std::vector<DWORD> ids;
  for (int i = 0; i < cache.GetFilterIds().GetSize(); ++i) ids.push_back(cache.GetFilterIds()[i]);
  return ids;
}

TEST(RankCache, AttachRecordsTheDimensionLineAndTheCurrentLayer) {
  Loaded r(Report(true));
  ASSERT_EQ(r.failure, "");
  r.doc->SetCurrentPosition(2, 1, 0, 1, 1);
  CRankCache cache;
  EXPECT_EQ(cache.Attach(nullptr, 0), 0);
  EXPECT_EQ(cache.GetFilterCount(), CRankCache::kNone);
  ASSERT_EQ(cache.Attach(&r.Grid(), 0), 1);
  EXPECT_EQ(Ids(cache), r.Contexts());
  EXPECT_EQ(cache.GetFilterCount(), DWORD(r.Line().GetObjectCount()));
  EXPECT_EQ(cache.GetLayerId(), CategoryId("Years", "2025 Q1"));
  EXPECT_EQ(cache.GetRanks().GetAxes(), r.Grid().GetAxes());
  EXPECT_TRUE(cache.IsValid(r.Grid().GetAxes()));

  Loaded plain(Report(false));
  ASSERT_EQ(plain.failure, "");
  ASSERT_EQ(cache.Attach(&plain.Grid(), 0), 1);
  EXPECT_EQ(cache.GetLayerId(), CRankCache::kNone) << "a report without layers records none";
}

// Which recorded slicing still applies, by the recorded layer, the layer now
// current and the dimension line's contexts.
TEST(RankCache, ValidityFollowsTheSlicing) {
  const DWORD y2024 = CategoryId("Years", "2024"), q1 = CategoryId("Years", "2025 Q1");
  const DWORD europe = CategoryId("Regions", "Europe");
  enum Filter { kCurrent, kAbsent, kOneChanged, kOneShort, kEmpty };
  struct Case {
    const char *what;
    bool layers;               // the report has the layers 2024, 2025 Q1
    DWORD yearsContext;        // 0: the root stays
    std::optional<DWORD> layer;  // recorded Layer
    int current;               // current layer position
    Filter filter;
    bool valid;
  };
  const Case cases[] = {
      {"no layers, same contexts", false, 0, {}, -1, kCurrent, true},
      {"no DimLineFilter: never valid", false, 0, {}, -1, kAbsent, false},
      {"an empty DimLineFilter on a line of objects", false, 0, {}, -1, kEmpty, false},
      {"a context changed", false, 0, {}, -1, kOneChanged, false},
      {"the line lost an object", false, 0, {}, -1, kOneShort, false},
      {"no current layer, recorded one off the line", false, 0, y2024, -1, kCurrent, false},
      {"no current layer, recorded one on the line", false, y2024, y2024, -1, kCurrent, true},
      {"none recorded, current layer in the contexts", true, y2024, {}, 0, kCurrent, true},
      {"none recorded, current layer not in the contexts", true, y2024, {}, 1, kCurrent, false},
      {"the recorded layer is current", true, y2024, q1, 1, kCurrent, true},
      {"another layer, not in the contexts", true, y2024, y2024, 1, kCurrent, false},
      {"another layer in the contexts, recorded one off the line", true, y2024, q1, 0, kCurrent, false},
      {"the recorded layer is current, a context changed", true, y2024, q1, 1, kOneChanged, false},
  };
  for (const Case &c : cases) {
    Loaded r(Report(c.layers));
    ASSERT_EQ(r.failure, "") << c.what;
    if (c.yearsContext) {
      ASSERT_EQ(r.Line().SetContext(c.yearsContext, 0), 0) << c.what;
    }
    if (c.layers) r.doc->SetCurrentPosition(2, c.current, 0, 1, 1);
    std::vector<DWORD> filter = r.Contexts();
    ASSERT_GE(filter.size(), 4u);
    std::string attributes;
    if (c.layer) attributes += " Layer=\"" + std::to_string(*c.layer) + "\"";
    if (c.filter == kOneChanged) filter[2] = europe;
    if (c.filter == kOneShort) filter.pop_back();
    if (c.filter == kEmpty) filter.clear();
    if (c.filter != kAbsent) attributes += " DimLineFilter=\"" + Joined(filter) + "\"";
    std::unique_ptr<CRankCache> cache = r.Read(attributes);
    EXPECT_EQ(cache->IsValid(r.Grid().GetAxes()), c.valid) << c.what;
  }
  // The one case the table cannot reach with a real line: a layer other than
  // the recorded one that both sit among the contexts keeps the cache.
  Loaded r(Report(true));
  ASSERT_EQ(r.failure, "");
  ASSERT_EQ(r.Line().SetContext(y2024, 0), 0);
  r.doc->SetCurrentPosition(2, 0, 0, 1, 1);
  DWORD root = r.Contexts()[1];
  std::unique_ptr<CRankCache> cache =
      r.Read(" Layer=\"" + std::to_string(root) + "\" DimLineFilter=\"" + Joined(r.Contexts()) + "\"");
  EXPECT_TRUE(cache->IsLayerInDimLine());
  EXPECT_TRUE(cache->HasFilterId(y2024));
  EXPECT_TRUE(cache->IsValid(r.Grid().GetAxes()));
}

TEST(RankCache, DimLineFilterPieces) {
  Loaded r(Report(false));
  ASSERT_EQ(r.failure, "");
  struct Case {
    std::optional<std::string> text;
    std::vector<DWORD> ids;
    DWORD count;
  };
  const Case cases[] = {
      {"12,,7,", {12, 0, 7}, 3},
      {"12", {12}, 1},
      {"", {}, 0},
      {",", {0}, 1},
      {"-1,-2147483648,2147483647", {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}, 3},
      {"4294967294", {0xFFFFFFFEu}, 1},
      {"x,3", {0, 3}, 2},
      {std::nullopt, {}, CRankCache::kNone},
  };
  for (const Case &c : cases) {
    std::unique_ptr<CRankCache> cache = r.Read(c.text ? " DimLineFilter=\"" + *c.text + "\"" : "");
    std::string what = c.text ? "\"" + *c.text + "\"" : "absent";
    EXPECT_EQ(Ids(*cache), c.ids) << what;
    EXPECT_EQ(cache->GetFilterCount(), c.count) << what;
    EXPECT_EQ(cache->GetLayerId(), CRankCache::kNone) << what;
  }
}

TEST(RankCache, HighIdsAreWrittenNegativeAndReadBackWhole) {
  Loaded r(Report(false));
  ASSERT_EQ(r.failure, "");
  std::unique_ptr<CRankCache> cache = r.Read(" Layer=\"3000000000\" DimLineFilter=\"4294967294,2147483648,5\"");
  EXPECT_EQ(cache->GetLayerId(), 3000000000u);
  std::string written = r.Written(*cache);
  EXPECT_EQ(written, "<RankCache Layer=\"3000000000\" DimLineFilter=\"-2,-2147483648,5\"/>");
  Parsed in(written);
  CRankCache back;
  ASSERT_EQ(back.Attach(&r.Grid(), 0), 1);
  back.ReadXml(in.info);
  EXPECT_EQ(Ids(back), (std::vector<DWORD>{0xFFFFFFFEu, 0x80000000u, 5}));
  EXPECT_EQ(back.GetLayerId(), 3000000000u);

  // No layer writes no Layer attribute; no ids an empty filter.
  std::unique_ptr<CRankCache> bare = r.Read(" DimLineFilter=\"\"");
  EXPECT_EQ(r.Written(*bare), "<RankCache DimLineFilter=\"\"/>");
  EXPECT_THROW(r.Read(" Layer=\"twelve\""), CString);
}

// Ranks are kept per member key: written as Item elements, read back into a
// new cache and copied, they answer for the same members.
TEST(RankCache, RanksByMemberSurviveWritingReadingAndCopying) {
  Loaded r(Report(false));
  ASSERT_EQ(r.failure, "");
  CReportAxes &axes = *r.Grid().GetAxes();
  const int rows = axes.GetMemberCount(0, 1);
  ASSERT_EQ(rows, 3);
  CRankCache cache;
  ASSERT_EQ(cache.Attach(&r.Grid(), 0), 1);
  for (int i = 0; i < rows; ++i) cache.SetRank(LONG(rows - i), axes.GetMember(0, i, 1));
  std::string written = r.Written(cache);
  EXPECT_NE(written.find("<Item RefId=\"" + std::to_string(CategoryId("Products", "Bikes")) + "\" Value=\"3\"/>"),
            std::string::npos)
      << written;

  Parsed in(written);
  CRankCache back;
  ASSERT_EQ(back.Attach(&r.Grid(), 0), 1);
  back.ReadXml(in.info);
  auto copy = std::make_unique<CRankCache>(back);
  back.GetRanks().RemoveAll();
  for (int i = 0; i < rows; ++i) {
    DWORD rank = 0;
    ASSERT_TRUE(copy->GetRanks().LookupMember(0, i, 1, rank)) << i;
    EXPECT_EQ(rank, DWORD(rows - i)) << i;
  }
  DWORD none = 0;
  EXPECT_FALSE(back.GetRanks().LookupMember(0, 0, 1, none)) << "the copy's keys are its own";
  EXPECT_EQ(copy->GetDatagrid(), &r.Grid());
  EXPECT_EQ(Ids(*copy), Ids(back));
  EXPECT_TRUE(copy->IsValid(&axes));
  EXPECT_EQ(r.Written(*copy), written);
}

}  // namespace
}  // namespace rank_cache_test
