// The report's axes as its elements give them: loaded, bound to the sample
// cube, written back; explorer-mode groups rebuilt from the cube as sqlite3
// reads it; the switch between the modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <vector>

#include "AxisNest.h"
#include "DataManager.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "Datagrid/loaded_report.h"
#include "LayoutServices.h"
#include "RankInfo.h"
#include "Suppression.h"
#include "ZRServerAPI.h"
#include "scratch.h"

namespace report_axes_elements_test {
namespace {

using report_test::CategoryId;
using report_test::InLayout;
using report_test::ReadFixture;
using report_test::Report;
using report_test::RootId;
using report_test::SqliteValue;

struct Loaded : report_test::LoadedReport {
  using LoadedReport::LoadedReport;
  CReportAxes &Axes() { return *Grid().GetAxes(); }
  CReportAxis &Axis(int n) { return *Axes().GetAxis(n); }
  std::vector<DWORD> Ids(int axis) {
    std::vector<DWORD> ids;
    for (int i = 0; i < Axis(axis).GetMemberCount(AXIS_LIST_ACTUAL); ++i)
      ids.push_back(Axis(axis).GetMemberCategoryId(i, -1, AXIS_LIST_ACTUAL));
    return ids;
  }
};

std::string SqliteTextOf(DWORD id) {
  sqlite3 *db = nullptr;
  std::string path = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, ("SELECT text FROM texts WHERE kind = 0 AND object = " + std::to_string(id)).c_str(), -1, &st,
                     nullptr);
  std::string text = st && sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char *>(sqlite3_column_text(st, 0)) : "";
  sqlite3_finalize(st);
  sqlite3_close(db);
  return text;
}

std::string WriteScratch(const std::string &name, const std::string &text) {
  std::string path = vqtest::ScratchPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The Python comparison of two layout-element subtrees: "" when equal.
std::string CompareLayouts(const std::string &expected, const std::string &actual, const std::string &name) {
  std::string out = vqtest::ScratchPath(name + ".diff");
  std::string command = std::string(VQ_PYTHON) + " " + VQ_TEST_SOURCE_DIR + "/compare_subtree.py " +
                        WriteScratch(name + ".expected.xml", expected) + " " +
                        WriteScratch(name + ".actual.xml", actual) + " " + kReportLayoutElement + " > " + out;
  int rc = std::system(command.c_str());
  std::ifstream in(out);
  std::string diff((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return rc == 0 ? "" : diff.empty() ? "comparison failed" : diff;
}

// A DataPool naming the cube's own ids, so that saved ids are the cube's.
std::string DataPool(const std::vector<std::pair<std::string, std::string>> &names) {
  static const char *const kDimensions[] = {"Years", "Products", "Regions", "Channels", "Measures"};
  std::string pool = "<DataPool>";
  for (int i = 0; i < 5; ++i)
    pool += "<Dimension DimIdx=\"" + std::to_string(i) + "\" Code=\"" + kDimensions[i] + "\"/>";
  for (auto &[dimension, name] : names) {
    int index = 0;
    while (dimension != kDimensions[index]) ++index;
    DWORD id = dimension == name ? RootId(dimension) : CategoryId(dimension, name);
    pool += "<ZRDSID CatId=\"" + std::to_string(id) + "\" DimIdx=\"" + std::to_string(index) + "\" Code=\"" +
            (dimension == name ? SqliteTextOf(id) : name) + "\"/>";
  }
  return pool + "</DataPool>";
}

// Children of a parent in cube order.
std::vector<DWORD> Children(DWORD parent) {
  std::vector<DWORD> ids;
  for (int i = 1;; ++i) {
    DWORD id = SqliteValue("SELECT child FROM relations WHERE parent = " + std::to_string(parent) +
                           " AND rollup = 1 ORDER BY seq LIMIT 1 OFFSET " + std::to_string(i - 1));
    if (!id) return ids;
    ids.push_back(id);
  }
}

TEST(ReportAxesElements, ReporterReportLoadsBindsAndWritesBackEqual) {
  std::string text = ReadFixture("axes_reporter.zrx");
  Loaded r(text);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.doc->m_bExplorer, 0);
  // Rows: (Bikes > Road, Mountain; Parts > Wheels) crossed with (Europe,
  // Americas); columns the measures; the layer the years.
  DWORD eu = CategoryId("Regions", "Europe"), am = CategoryId("Regions", "Americas");
  EXPECT_EQ(r.Ids(0), (std::vector<DWORD>{eu, am, eu, am, eu, am}));
  EXPECT_EQ(r.Axis(0).GetMemberDepth(0, AXIS_LIST_ACTUAL), 3);
  EXPECT_EQ(r.Ids(1), (std::vector<DWORD>{CategoryId("Measures", "Revenue"), CategoryId("Measures", "Cost"),
                                          CategoryId("Measures", "Margin")}));
  EXPECT_EQ(r.Ids(2), (std::vector<DWORD>{CategoryId("Years", "2024"), CategoryId("Years", "2025")}));
  EXPECT_EQ(r.Axis(0).m_nCustSuppressionFormat, LONG(5 | 0x80000000u));
  EXPECT_EQ(r.Axis(0).m_bCustSuppressionHidden, 1);
  EXPECT_EQ(r.Axis(1).GetSortState(), 1);
  EXPECT_EQ(r.doc->GetCurrentPosition(0), 2);
  EXPECT_EQ(r.doc->GetCurrentPosition(2), 1);
  EXPECT_EQ(r.Grid().m_nColRankIndex, 1);
  EXPECT_EQ(r.doc->GetSuppression()->m_nZeroMode, 2);

  // Written back: the same subtree with every saved id turned into the
  // cube's id.
  std::string first = r.Save();
  std::string mapped;
  std::smatch m;
  std::string rest = text;
  while (std::regex_search(rest, m, std::regex("RefId=\"([0-9]+)\""))) {
    DWORD id = DWORD(std::stoul(m[1]));
    EXPECT_TRUE(r.Pool().MapRefId(id)) << m[1];
    mapped += m.prefix().str() + "RefId=\"" + std::to_string(id) + "\"";
    rest = m.suffix().str();
  }
  mapped += rest;
  EXPECT_EQ(CompareLayouts(mapped, first, "reporter"), "");
  EXPECT_NE(first.find("RefId=\"" + std::to_string(CategoryId("Products", "Bikes")) + "\""), std::string::npos);
  EXPECT_EQ(r.Save(), first) << "a second save is byte-identical";
}

// The element cases of the axis, its groups and members, one report each.
TEST(ReportAxesElements, AxisElementCases) {
  auto report = [](const std::string &axes, const std::string &pool = "") {
    return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" +
           DataPool({{"Products", "Bikes"}, {"Products", "Parts"}, {"Years", "2024"}}) +
           "</ZRDSConnection>" + InLayout(axes + pool) + "</VorquayReport></Document>";
  };
  std::string bikes = std::to_string(CategoryId("Products", "Bikes"));
  std::string parts = std::to_string(CategoryId("Products", "Parts"));
  std::string y2024 = std::to_string(CategoryId("Years", "2024"));
  std::string cat = [&] { return "<NestGroup><Category RefId=\"" + bikes + "\"/></NestGroup>"; }();
  {
    // Layer, col, row in that order, "ROW" for the rows.
    Loaded r(report("<ReportAxis Identifier=\"layer\"><NestGroup><Category RefId=\"" + y2024 +
                    "\"/></NestGroup></ReportAxis><ReportAxis Identifier=\"col\"><NestGroup><Category RefId=\"" +
                    parts + "\"/></NestGroup></ReportAxis><ReportAxis Identifier=\"ROW\" RankOrSort=\"sort\">" +
                    cat + "</ReportAxis>"));
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.Ids(0), std::vector<DWORD>{CategoryId("Products", "Bikes")});
    EXPECT_EQ(r.Ids(1), std::vector<DWORD>{CategoryId("Products", "Parts")});
    EXPECT_EQ(r.Ids(2), std::vector<DWORD>{CategoryId("Years", "2024")});
    EXPECT_EQ(r.Axis(0).GetSortState(), 2) << "\"sort\" is not \"Sort\"";
    std::string saved = r.Save();
    EXPECT_LT(saved.find("Identifier=\"row\""), saved.find("Identifier=\"col\""));
    EXPECT_LT(saved.find("Identifier=\"col\""), saved.find("Identifier=\"layer\""));
  }
  {
    // An empty axis writes nothing; a reporter group writes neither RefId
    // nor Rollup.
    Loaded r(report("<ReportAxis Identifier=\"row\">" + cat + "</ReportAxis>"));
    std::string saved = r.Save();
    EXPECT_EQ(saved.find("Identifier=\"col\""), std::string::npos);
    EXPECT_EQ(saved.find("<NestGroup RefId"), std::string::npos);
    EXPECT_EQ(saved.find("Rollup"), std::string::npos);
  }
  {
    // An axis whose members all fail to bind holds no nest, as one read
    // empty: written, it would be an empty element that reads back as none.
    Loaded r(report("<ReportAxis Identifier=\"row\" CurPos=\"0\"><NestGroup><NestLevel/><Category RefId=\"999999\"/>"
                    "</NestGroup></ReportAxis>"));
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.Axis(0).GetFirstNest(), nullptr);
    EXPECT_EQ(r.Axis(0).GetNestCount(), 0);
    EXPECT_EQ(r.Save().find("ReportAxis"), std::string::npos);
  }
  {
    Loaded r(report("<ReportAxis>" + cat + "</ReportAxis>"));
    EXPECT_EQ(r.failure, "Invalid Report Axis.");
  }
  {
    // QueryKey 0 queues 1, -1 stays -1; the element's children are not read.
    Loaded r(report("<ReportAxis Identifier=\"row\"><NestGroup><Category QueryKey=\"0\"><Category RefId=\"" + bikes +
                    "\"/></Category><Category QueryKey=\"-1\"/></NestGroup></ReportAxis>"));
    ASSERT_EQ(r.failure, "");
    auto &locations = r.Grid().GetSubsetLocations();
    ASSERT_EQ(locations.GetSize(), 2);
    EXPECT_EQ(locations[0].nQueryKey, 1);
    EXPECT_EQ(locations[0].nWord2, 16);
    EXPECT_EQ(locations[1].nQueryKey, -1);
    EXPECT_EQ(locations[0].pMember->m_pFirstChild, nullptr);
  }
  for (const char *bad : {"<ReportAxis Identifier=\"row\" Extent=\"4294967296\">", "<ReportAxis Identifier=\"row\" CurPos=\"x\">"}) {
    Loaded r(report(std::string(bad) + cat + "</ReportAxis>"));
    EXPECT_EQ(r.failure.rfind("ZRX Load Error : ", 0), 0u) << bad;
  }
}

const char kExplorer[] = R"(<?xml version="1.0"?><Document><VorquayReport><ZRDSConnection Cube="sales">%POOL%</ZRDSConnection>
%LAYOUT%
  <ReportAxis Identifier="row"><NestGroup RefId="%ALL%"><NestLevel/><NestLevel/></NestGroup></ReportAxis>
  <ReportAxis Identifier="col"><NestGroup RefId="%MEASURES%"><NestLevel/></NestGroup></ReportAxis>
  <ReportAxis Identifier="layer"><NestGroup RefId="%RB100%"><NestLevel/></NestGroup></ReportAxis>
  <CategoryPool>
    <Category RefId="%BIKES%" RowExtent="24" Axis="row"/>
    <Category RefId="%ROAD%" RowExtent="30" Axis="layer"/>
    <Category RefId="%PARTS%" Summary="true" ColExtent="7" Axis="row"/>
  </CategoryPool>
%/LAYOUT%</VorquayReport></Document>)";

std::string ExplorerText() {
  std::string text = kExplorer;
  auto put = [&](const std::string &key, DWORD id) {
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), std::to_string(id));
  };
  const std::string tag = kReportLayoutElement;
  for (const auto &[key, value] : {std::pair{"%LAYOUT%", "<" + tag + ">"}, std::pair{"%/LAYOUT%", "</" + tag + ">"}})
    text.replace(text.find(key), std::string(key).size(), value);
  size_t at = text.find("%POOL%");
  text.replace(at, 6,
               DataPool({{"Products", "Products"}, {"Measures", "Measures"}, {"Products", "RB-100"},
                         {"Products", "Bikes"}, {"Products", "Road"}, {"Products", "Parts"}}));
  put("%ALL%", RootId("Products"));
  put("%MEASURES%", RootId("Measures"));
  put("%RB100%", CategoryId("Products", "RB-100"));
  put("%BIKES%", CategoryId("Products", "Bikes"));
  put("%ROAD%", CategoryId("Products", "Road"));
  put("%PARTS%", CategoryId("Products", "Parts"));
  return text;
}

TEST(ReportAxesElements, ExplorerGroupsAreRebuiltFromTheCube) {
  Loaded r(ExplorerText());
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.doc->m_bExplorer, 1);
  // Rows: every line's children in cube order, each run closed by the
  // line's summary, the roots by the group category's.
  std::vector<DWORD> expected;
  for (DWORD line : Children(RootId("Products"))) {
    for (DWORD type : Children(line)) expected.push_back(type);
    expected.push_back(line);
  }
  expected.push_back(RootId("Products"));
  EXPECT_EQ(r.Ids(0), expected);
  CTreeMember *bikes = r.Axis(0).GetFirstNest()->m_pInnermost->FindMemberByCategoryId(CategoryId("Products", "Bikes"));
  ASSERT_NE(bikes, nullptr);
  EXPECT_EQ(bikes->m_pCategory->m_nRowExtent, 24) << "the pool's settings come back";
  // Parts' entry says Summary: it came back on the summary closing its run.
  CTreeMember *parts = r.Axis(0).GetFirstNest()->m_pInnermost->FindMemberByCategoryId(CategoryId("Products", "Parts"));
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->m_pCategory->m_nColExtent, -1);
  CTreeMember *partsSummary = parts->m_pFirstChild;
  while (partsSummary && !partsSummary->IsSummary()) partsSummary = partsSummary->m_pNext;
  ASSERT_NE(partsSummary, nullptr);
  EXPECT_EQ(partsSummary->m_pCategory->m_nColExtent, 7);

  // Columns: the measures, with no summary root (the measures' root has no
  // parents).
  EXPECT_EQ(r.Ids(1), Children(RootId("Measures")));

  // Layer: a leaf under rollup parents: the group shows its parent's
  // children, focused on the leaf; the Road entry of the layer axis does not
  // reach the row axis's Road.
  CNestingGroup *layer = r.Axis(2).GetFirstNest()->m_pInnermost;
  EXPECT_TRUE(layer->IsFocused());
  EXPECT_EQ(r.Ids(2), std::vector<DWORD>{CategoryId("Products", "RB-100")});
  CTreeMember *road = r.Axis(0).GetFirstNest()->m_pInnermost->FindMemberByCategoryId(CategoryId("Products", "Road"));
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->m_pCategory->m_nRowExtent, -1);

  // Written back: only members with changed settings go to the pool; the
  // focused group keeps its whole tree inside.
  std::string saved = r.Save();
  Report check;
  CXMLElement *root = check.Parse("<?xml version=\"1.0\"?><Document><VorquayReport>" +
                                  saved.substr(saved.find(std::string("<") + kReportLayoutElement)) + "</VorquayReport></Document>");
  ASSERT_NE(root, nullptr);
  CXMLElement *pool = root->FindChild((std::string(kReportLayoutElement) + ".CategoryPool").c_str());
  ASSERT_NE(pool, nullptr);
  std::set<std::string> entries;
  for (CXMLElement *e = pool->GetFirstChild(); e; e = e->GetNextSibling())
    entries.insert(std::string(e->GetAttribute("RefId", "")) + "/" + e->GetAttribute("Axis", "") + "/" +
                   e->GetAttribute("Summary", "-"));
  // The layer's Road entry went to the summary closing the layer's roots
  // (the group category is Road); a root's entry carries no Summary. The
  // calculated measures carry the number format their cube format text
  // names, a changed setting.
  EXPECT_EQ(entries, (std::set<std::string>{std::to_string(CategoryId("Products", "Bikes")) + "/row/-",
                                            std::to_string(CategoryId("Products", "Parts")) + "/row/true",
                                            std::to_string(CategoryId("Products", "Road")) + "/layer/-",
                                            std::to_string(CategoryId("Measures", "Margin")) + "/col/-",
                                            std::to_string(CategoryId("Measures", "Margin %")) + "/col/-"}));
  EXPECT_NE(saved.find("<NestGroup RefId=\"" + std::to_string(CategoryId("Products", "RB-100")) + "\">"),
            std::string::npos);
  EXPECT_NE(saved.find("<NestGroup RefId=\"" + std::to_string(CategoryId("Products", "Road")) + "\">"),
            std::string::npos);

  // Loaded again from what was written: the same members, the same focus.
  Loaded again(ExplorerText().substr(0, ExplorerText().find(std::string("<") + kReportLayoutElement)) +
               saved.substr(saved.find(std::string("<") + kReportLayoutElement)) + "</VorquayReport></Document>");
  ASSERT_EQ(again.failure, "");
  EXPECT_EQ(again.Ids(0), r.Ids(0));
  EXPECT_EQ(again.Ids(2), r.Ids(2));
  EXPECT_TRUE(again.Axis(2).GetFirstNest()->m_pInnermost->IsFocused());
}

// ---- switching ---------------------------------------------------------------------------------

class Switching : public axes_test::Axes {};

DWORD GroupDimension(CNestingGroup *group) {
  CCategoryProxy category(group->m_groupCategory);
  CDimensionProxy dimension;
  category.GetDimension(dimension);
  CCategoryProxy root;
  dimension.GetRootCategory(root);
  return root.GetId();
}

std::vector<DWORD> RootIds(CNestingGroup *group) {
  std::vector<DWORD> ids;
  for (CTreeMember *p = group->m_pFirstRoot; p; p = p->m_pNext) ids.push_back(p->GetCubeId());
  return ids;
}

std::vector<DWORD> WithSummary(std::vector<DWORD> ids, DWORD summary) {
  ids.push_back(summary);
  return ids;
}

TEST(ReportAxesElements, SwitchingGroupsToExplorerMode) {
  {
    // Two products and a year as roots, products at both levels: products
    // win, and the years get no group of their own.
    Switching c;
    CNestingGroup *g = c.Roots({"Bikes", "Parts"});
    g->AddInnerLevel();
    g->AppendRoot(NewTreeMember(c.Category("2024", "Years"), 0));
    c.Child(g->m_pFirstRoot, "Road");
    c.Child(g->m_pFirstRoot->m_pNext, "Wheels");
    CAxisNest *nest = c.Axis(0).CreateNestFor(g);
    c.doc->m_bExplorer = 1;
    EXPECT_EQ(nest->SwitchToExplorer(), 0);
    ASSERT_EQ(nest->GetGroupCount(), 1);
    CNestingGroup *only = nest->m_pInnermost;
    EXPECT_TRUE(only->IsExplorer());
    EXPECT_EQ(only->m_groupCategory.GetId(), RootId("Products"));
    EXPECT_EQ(only->GetLevelCount(), 2);
    EXPECT_EQ(RootIds(only), WithSummary(Children(RootId("Products")), RootId("Products")));
  }
  {
    // Products on the outer level, regions alone on the inner one: the
    // regions get a group of their own, directly inside.
    Switching c;
    CNestingGroup *g = c.Roots({"Bikes", "Parts"});
    g->AddInnerLevel();
    g->m_pFirstRoot->AppendChild(NewTreeMember(c.Category("Europe", "Regions"), 0));
    g->m_pFirstRoot->m_pNext->AppendChild(NewTreeMember(c.Category("Americas", "Regions"), 0));
    CAxisNest *nest = c.Axis(0).CreateNestFor(g);
    c.doc->m_bExplorer = 1;
    EXPECT_EQ(nest->SwitchToExplorer(), 0);
    ASSERT_EQ(nest->GetGroupCount(), 2);
    CNestingGroup *inner = nest->m_pInnermost, *outer = inner->m_pNextGroup;
    EXPECT_EQ(outer, g);
    EXPECT_EQ(GroupDimension(outer), RootId("Products"));
    EXPECT_EQ(outer->GetLevelCount(), 1);
    EXPECT_EQ(GroupDimension(inner), RootId("Regions"));
    EXPECT_EQ(inner->GetLevelCount(), 1);
    EXPECT_EQ(RootIds(inner), WithSummary(Children(RootId("Regions")), RootId("Regions")));
  }
  {
    // A group already in explorer mode gives 18 and the nest stops there;
    // two groups of one dimension end as one.
    Switching c;
    CNestingGroup *inner = c.Roots({"Road"});
    CAxisNest *nest = c.Axis(0).CreateNestFor(inner);
    CNestingGroup *outer = c.Roots({"Bikes"});
    outer->m_pNest = nest;
    nest->InsertGroup(inner, outer, FALSE);
    c.doc->m_bExplorer = 1;
    inner->m_bExplorer = 1;
    EXPECT_EQ(inner->SwitchToExplorer(), 18);
    EXPECT_EQ(nest->SwitchToExplorer(), 18);
    EXPECT_FALSE(outer->IsExplorer());
    inner->m_bExplorer = 0;
    EXPECT_EQ(nest->SwitchToExplorer(), 0);
    ASSERT_EQ(nest->GetGroupCount(), 1);
    EXPECT_EQ(nest->m_pInnermost, outer) << "the inner one repeats the outer one's dimension";
  }
}

// The ids of a group's members in pre-order.
std::vector<DWORD> PreOrder(CNestingGroup *group) {
  std::vector<DWORD> ids;
  for (CTreeMember *p = group->m_pFirstRoot; p; p = p->NextInPreOrder()) ids.push_back(p->GetCubeId());
  return ids;
}

// What a build under `parent` through the given hierarchy steps per level
// shows in pre-order, as the cube file's relations give it: each member's
// members of the next level (`steps` generations down), then its summary;
// the roots' run closed by the parent's summary.
void Expected(std::vector<DWORD> &out, DWORD parent, const std::vector<int> &steps, size_t level) {
  std::vector<DWORD> run{parent};
  for (int i = 0; i < steps[level]; ++i) {
    std::vector<DWORD> next;
    for (DWORD id : run)
      for (DWORD child : Children(id)) next.push_back(child);
    run = next;
  }
  for (DWORD id : run) {
    out.push_back(id);
    if (level + 1 < steps.size() && !Children(id).empty()) Expected(out, id, steps, level + 1);
  }
  if (!run.empty()) out.push_back(parent);
}

std::vector<DWORD> Expected(DWORD parent, const std::vector<int> &steps) {
  std::vector<DWORD> out;
  Expected(out, parent, steps, 0);
  return out;
}

TEST(ReportAxesElements, SwitchingKeepsLevelsThatSkipTheHierarchy) {
  // A reporter group of lines (or years) whose inner level shows products
  // (or months): the explorer group shows the same cube levels, and the
  // levels keep their extents.
  struct Case {
    const char *dimension;
    std::vector<std::string> roots, children;
  };
  for (const Case &k : {Case{"Products", {"Bikes", "Parts"}, {"RB-100", "WH-200"}},
                        Case{"Years", {"2024"}, {"Mar 2024"}}}) {
    SCOPED_TRACE(k.dimension);
    Switching c;
    CNestingGroup *g = c.Group(0);
    for (size_t i = 0; i < k.roots.size(); ++i) {
      CTreeMember *root = NewTreeMember(c.Category(k.roots[i], k.dimension), 0);
      g->AppendRoot(root);
      root->AppendChild(NewTreeMember(c.Category(k.children[i], k.dimension), 0));
    }
    g->AddInnerLevel();
    g->GetLevel(0)->m_nExtent = 33;
    g->GetLevel(1)->m_nExtent = 12;
    CAxisNest *nest = c.Axis(0).CreateNestFor(g);
    c.doc->m_bExplorer = 1;
    ASSERT_EQ(nest->SwitchToExplorer(), 0);
    ASSERT_EQ(nest->GetGroupCount(), 1);
    EXPECT_EQ(g->m_groupCategory.GetId(), RootId(k.dimension));
    ASSERT_EQ(g->GetLevelCount(), 2);
    EXPECT_EQ(PreOrder(g), Expected(RootId(k.dimension), {1, 2}));
    EXPECT_EQ(g->GetLevel(0)->m_nExtent, 33);
    EXPECT_EQ(g->GetLevel(1)->m_nExtent, 12);
    EXPECT_EQ(g->m_buildCollection.GetCount(), 0) << "a later rebuild follows the hierarchy again";
  }
  {
    // Levels that step one by one are rebuilt as before.
    Switching c;
    CNestingGroup *g = c.Roots({"Bikes"});
    c.Child(g->m_pFirstRoot, "Road");
    g->AddInnerLevel();
    CAxisNest *nest = c.Axis(0).CreateNestFor(g);
    c.doc->m_bExplorer = 1;
    ASSERT_EQ(nest->SwitchToExplorer(), 0);
    EXPECT_EQ(PreOrder(g), Expected(RootId("Products"), {1, 1}));
  }
}

TEST(ReportAxesElements, BuildingByLevelMaps) {
  // The build collection naming a type and a product: three levels, each
  // level's members from the maps, every run closed by its summary.
  Switching c;
  CNestingGroup *g = c.Roots({"Bikes"});
  g->m_bExplorer = 1;
  c.Axis(0).CreateNestFor(g);
  g->AddInnerLevel();
  g->AddInnerLevel();
  CCategoryProxy root, type, product;
  c.CubeCategory(root, "All products");
  c.CubeCategory(type, "Mountain");
  c.CubeCategory(product, "CB-300");
  g->m_buildCollection.Add(type, TRUE);
  g->m_buildCollection.Add(product, TRUE);
  g->m_savedExtents = {-1, 20, 30};
  ASSERT_EQ(g->Rebuild(root, 1, 1, 1, 0, 0), 0);
  EXPECT_EQ(PreOrder(g), Expected(RootId("Products"), {1, 1, 1}));
  EXPECT_EQ(g->GetLevel(1)->m_nExtent, 20);
  EXPECT_EQ(g->GetLevel(0)->m_nExtent, 30);
  EXPECT_EQ(g->m_mapDeep1.GetCount() + g->m_mapDeep2.GetCount(), 0) << "the maps are emptied after the build";

  // A build collection whose first category stands at the roots' own level
  // cannot say what lies below them: the innermost level goes.
  CCategoryProxy line;
  c.CubeCategory(line, "Bikes");
  g->m_buildCollection.SetCollection(nullptr);
  g->m_buildCollection.Add(line, TRUE);
  ASSERT_EQ(g->Rebuild(root, 1, 1, 1, 0, 0), 0);
  EXPECT_EQ(g->GetLevelCount(), 2);
  g->m_buildCollection.SetCollection(nullptr);
  g->m_buildCollection.Add(line, TRUE);
  g->m_savedExtents.clear();
  // K is the first root itself when the roots are the lines: Bikes.
  ASSERT_EQ(g->Rebuild(root, 1, 1, 1, 0, 0), 0);
  EXPECT_EQ(g->GetLevelCount(), 1);
  EXPECT_EQ(PreOrder(g), Expected(RootId("Products"), {1}));
}

TEST(ReportAxesElements, RebuildingOnALeafShowsItsParentFocusedOnIt) {
  Switching c;
  CNestingGroup *g = c.Roots({"Bikes"});
  c.Axis(0).CreateNestFor(g);
  CCategoryProxy leaf;
  c.CubeCategory(leaf, "RB-100");
  ASSERT_EQ(g->Rebuild(leaf, 1, 1, 0, 0, 0), 0);
  EXPECT_TRUE(g->IsFocused());
  EXPECT_EQ(g->GetFocusedMember()->GetCubeId(), CategoryId("Products", "RB-100"));
  CCategoryProxy category;
  int32_t rollup = 0;
  ASSERT_TRUE(g->GetGroupCategory(category, rollup));
  EXPECT_EQ(category.GetId(), CategoryId("Products", "Road")) << "the full tree stands under the parent";
  g->Unfocus(0, 0, 1);
  EXPECT_EQ(RootIds(g), WithSummary(Children(CategoryId("Products", "Road")), CategoryId("Products", "Road")));
}

bool PoolNames(CDGNamePool &pool, const std::string &name) {
  for (int d = 0; d < pool.GetDimensionCount(); ++d)
    for (int i = 0; i < pool.GetNameCount(d); ++i)
      if (name == static_cast<const char *>(pool.GetName(d, i)->name)) return true;
  return false;
}

// An explorer root with only default settings is still written when its key
// is more than its category (here the category then share-of); its entry
// then names the cube category in the name pool as well. A plain root
// writes no entry and names nothing.
TEST(ReportAxesElements, ARootEntryWrittenForItsKeyNamesItsCategory) {
  Switching c;
  CNestingGroup *g = c.Roots({"Apparel", "Parts"});
  c.Axis(0).CreateNestFor(g);
  g->m_bExplorer = 1;
  c.CubeCategory(g->m_groupCategory, "Bikes");
  CZRRawBuffer *key = g->m_pFirstRoot->m_pCategory->GetExpression().GetStream();
  ASSERT_NE(key, nullptr);
  int end = key->GetLength() - 1;
  key->PutByte(end, 25);  // share-of before the end mark
  key->PutByte(end, 255);
  ASSERT_TRUE(CNestingGroup::HasDefaultSettings(*g->m_pFirstRoot->m_pCategory));
  ASSERT_FALSE(PoolNames(c.Pool(), "Apparel"));

  CXMLDocument out;
  CXMLElement *layout = out.GetRoot()->AddChild(kReportLayoutElement);
  c.doc->m_bLoadingOrSaving = 1;
  g->WriteXml(layout);
  c.doc->m_bLoadingOrSaving = 0;
  CXMLElement *pool = layout->FindChild("CategoryPool");
  ASSERT_NE(pool, nullptr);
  int entries = 0;
  for (CXMLElement *p = pool->GetFirstChild(); p; p = p->GetNextSibling()) ++entries;
  EXPECT_EQ(entries, 1) << "Parts is plain";
  EXPECT_TRUE(PoolNames(c.Pool(), "Apparel"));
}

// A group category the cube cannot give: a name the cube lacks stands for
// its dimension's root, an id the report does not name binds nothing.
TEST(ReportAxesElements, AnExplorerGroupOfAnUnknownCategory) {
  struct Case {
    const char *name;
    const char *refId;
    std::vector<DWORD> expected;
  } cases[] = {
      {"name gone from the cube", "8001", WithSummary(Children(RootId("Products")), RootId("Products"))},
      {"id the data pool does not hold", "8002", {}},
  };
  for (const Case &c : cases) {
    std::string text =
        "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\"><DataPool>"
        "<Dimension DimIdx=\"0\" Code=\"Products\"/><ZRDSID CatId=\"8001\" DimIdx=\"0\" Code=\"Unicycles\"/>"
        "<ZRDSID CatId=\"8003\" DimIdx=\"0\" Code=\"Bikes\"/>"
        "</DataPool></ZRDSConnection>" +
        InLayout("<ReportAxis Identifier=\"row\"><NestGroup RefId=\"" + std::string(c.refId) +
                 "\"><NestLevel/></NestGroup></ReportAxis>") +
        "</VorquayReport></Document>";
    Loaded r(text);
    ASSERT_EQ(r.failure, "") << c.name;
    EXPECT_EQ(r.Ids(0), c.expected) << c.name;
    EXPECT_EQ(r.doc->m_bExplorer, 1) << c.name;
  }
}

// Two product types each listed as the other's parent, and nothing at two
// steps below either: a group that wants members two levels down climbs
// from one to the other. The climb ends after as many steps as the
// dimension has levels, and the load goes on.
TEST(ReportAxesElements, ALoopingHierarchyEndsTheClimb) {
  entity_test::CubeVariant cube(
      "INSERT INTO categories (id, dimension, level, status) VALUES (99001, 11, 111, 0), (99002, 11, 111, 0);"
      "INSERT INTO relations VALUES (99002, 99001, 1, 0), (99001, 99002, 1, 1);"
      "INSERT INTO texts VALUES (99001, 0, 'Loop A'), (99002, 0, 'Loop B');");
  std::string text =
      "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"variant\"><DataPool>"
      "<Dimension DimIdx=\"0\" Code=\"Products\"/><ZRDSID CatId=\"99001\" DimIdx=\"0\" Code=\"Loop A\"/>"
      "</DataPool></ZRDSConnection>" +
      InLayout("<ReportAxis Identifier=\"row\"><NestGroup RefId=\"99001\"><NestLevel Distance=\"2\"/></NestGroup>"
               "</ReportAxis>") +
      "</VorquayReport></Document>";
  Loaded r(text);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.Axis(0).GetMemberCount(AXIS_LIST_ACTUAL), 0) << "neither type has members two levels down";
}

int CountElements(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST(ReportAxesElements, ToggleReportModeBothWays) {
  Loaded r(ReadFixture("axes_reporter.zrx"));
  ASSERT_EQ(r.failure, "");
  r.doc->SetValueMode(1);
  ASSERT_EQ(r.doc->ToggleReportMode(), 1);
  EXPECT_EQ(r.doc->m_bExplorer, 1);
  // Rows keep products crossed with regions, now from the cube.
  CAxisNest *rows = r.Axis(0).GetFirstNest();
  ASSERT_EQ(rows->GetGroupCount(), 2);
  EXPECT_EQ(rows->m_pInnermost->m_groupCategory.GetId(), RootId("Regions"));
  EXPECT_EQ(rows->m_pInnermost->m_pNextGroup->m_groupCategory.GetId(), RootId("Products"));
  std::string explorer = r.Save();
  EXPECT_NE(explorer.find("<NestGroup RefId=\"" + std::to_string(RootId("Products")) + "\""), std::string::npos);
  EXPECT_EQ(CountElements(explorer, "<NestGroup RefId="), 4);

  ASSERT_EQ(r.doc->ToggleReportMode(), 1);
  EXPECT_EQ(r.doc->m_bExplorer, 0);
  EXPECT_EQ(r.doc->GetValueMode(), 0);
  std::string reporter = r.Save();
  EXPECT_EQ(CountElements(reporter, "RefId=\"" + std::to_string(CategoryId("Products", "City")) + "\""), 1)
      << "the rebuilt members are saved as nested Category elements";
  EXPECT_EQ(CountElements(reporter, "<NestGroup RefId"), 0);

  // The explorer fixture to reporter: every rebuilt row member written.
  Loaded e(ExplorerText());
  ASSERT_EQ(e.failure, "");
  ASSERT_EQ(e.doc->ToggleReportMode(), 1);
  std::string saved = e.Save();
  size_t rowEnd = saved.find("</ReportAxis>");
  int members = 0;
  for (CTreeMember *p = e.Axis(0).GetFirstNest()->m_pInnermost->m_pFirstRoot; p; p = p->NextInPreOrder()) ++members;
  EXPECT_EQ(CountElements(saved.substr(0, rowEnd), "<Category "), members);
}

// ---- the mode switch there and back -------------------------------------------------------

// The load, refresh, switch and save of a conversion, on one document.
struct Converted : report_test::LoadedFile {
  using LoadedFile::LoadedFile;
  std::string Switch() {
    doc->Refresh(0);
    EXPECT_EQ(doc->ToggleReportMode(), 1);
    return Save();
  }
};

// An explorer report switched to reporter and back writes the layout it
// wrote before: the measures chosen for the columns (in their order, with
// their settings), the layer's hidden member, the pool's extents.
TEST(ReportAxesElements, ExplorerToReporterAndBackKeepsTheLayout) {
  std::string fixture = std::string(VQ_TEST_DATA_DIR) + "/reports/axes_roundtrip.zrx";
  Converted explorer(fixture);
  ASSERT_EQ(explorer.failure, "");
  ASSERT_EQ(explorer.doc->m_bExplorer, 1);
  // Refreshed as a conversion refreshes before it switches.
  explorer.doc->Refresh(0);
  std::string before = explorer.Save();
  DWORD quantity = CategoryId("Measures", "Quantity"), revenue = CategoryId("Measures", "Revenue");
  CReportAxes &axes = *explorer.doc->GetDatagrid()->GetAxes();
  ASSERT_EQ(axes.GetAxis(1)->GetMemberCount(AXIS_LIST_ACTUAL), 2);
  EXPECT_EQ(axes.GetAxis(1)->GetMemberCategoryId(0, -1, AXIS_LIST_ACTUAL), quantity);
  EXPECT_EQ(axes.GetAxis(1)->GetMemberCategoryId(1, -1, AXIS_LIST_ACTUAL), revenue);
  EXPECT_NE(before.find("Hidden=\"1\""), std::string::npos);

  std::string reporter = explorer.Switch();
  EXPECT_EQ(explorer.doc->m_bExplorer, 0);
  EXPECT_EQ(CountElements(reporter, "<NestGroup RefId"), 0);
  // In one document, switched straight back.
  EXPECT_EQ(CompareLayouts(before, explorer.Switch(), "back_in_place"), "");

  // Through the saved reporter report, as two conversions do it.
  std::string saved = WriteScratch("roundtrip_reporter.zrx", reporter);
  Converted again(saved);
  ASSERT_EQ(again.failure, "");
  ASSERT_EQ(again.doc->m_bExplorer, 0);
  std::string after = again.Switch();
  EXPECT_EQ(CompareLayouts(before, after, "back_through_reporter"), "");
  EXPECT_EQ(again.doc->GetDatagrid()->GetAxes()->GetAxis(1)->GetMemberCategoryId(0, -1, AXIS_LIST_ACTUAL), quantity);
}

// Every displayed cell, row by row: the two labels and the value (or its
// error status).
std::vector<std::string> DisplayedCells(CMainDoc &doc) {
  CZRDatagrid &grid = *doc.GetDatagrid();
  CReportAxes &axes = *grid.GetAxes();
  const int rows = grid.GetDisplayMemberCount(0), columns = grid.GetDisplayMemberCount(1);
  grid.GetDataManager()->SetGridSize(rows, columns, 1, 1);
  std::vector<std::string> cells;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      CString rowLabel, columnLabel;
      axes.GetAxis(0)->GetMemberLabelText(rowLabel, row, nullptr, AXIS_LIST_DISPLAYED);
      axes.GetAxis(1)->GetMemberLabelText(columnLabel, column, nullptr, AXIS_LIST_DISPLAYED);
      CZRValue value;
      grid.GetDataManager()->GetCellValue(row, column, doc.GetCurrentPosition(2), &value, 0, 0, AXIS_LIST_DISPLAYED, 0);
      char number[64];
      if (value.GetStatus() <= ZRV_VALUE)
        std::snprintf(number, sizeof number, "%.17g", value.GetDouble());
      else
        std::snprintf(number, sizeof number, "error %d", int(value.GetStatus()));
      cells.push_back(std::string(rowLabel) + "\t" + static_cast<const char *>(columnLabel) + "\t" + number);
    }
  return cells;
}

// The explorer report (of one calculation) loaded, switched to reporter mode
// and that report loaded all show the cells.
void ExpectCellsThroughTheRoundTrip(const std::string &name, const std::string &explorer,
                                    const std::vector<std::string> &cells) {
  Converted loaded(WriteScratch(name + ".explorer.zrx", explorer));
  ASSERT_EQ(loaded.failure, "") << name;
  loaded.doc->Refresh(0);
  EXPECT_EQ(DisplayedCells(*loaded.doc), cells) << name << ": the explorer report loaded";
  std::string back = loaded.Switch();
  EXPECT_EQ(CountElements(back, "<CatExp "), 1) << name;
  EXPECT_EQ(DisplayedCells(*loaded.doc), cells) << name << ": switched to reporter mode";

  Converted again(WriteScratch(name + ".back.zrx", back));
  ASSERT_EQ(again.failure, "") << name;
  again.doc->Refresh(0);
  EXPECT_EQ(DisplayedCells(*again.doc), cells) << name << ": the reporter report loaded";
}

// A category on the rows and the columns at once (a channel, a year): the
// cell where it meets itself holds what it holds beside the products' root.
// The two members read the one stream the name pool holds for the category.
TEST(ReportAxesElements, ACategoryOnBothAxesMeetsItself) {
  const std::string fixture = ReadFixture("category_on_both_axes.zrx");
  const std::string retail = "<Category RefId=\"1094\"/>", year = "<Category RefId=\"1001\"/>";
  std::string years = fixture;
  for (size_t at = years.find(retail); at != std::string::npos; at = years.find(retail, at))
    years.replace(at, retail.size(), year);
  const struct {
    const char *name;
    std::string text;
  } cases[] = {{"channel", fixture}, {"year", years}};
  for (const auto &c : cases) {
    Converted report(WriteScratch(std::string("both_axes_") + c.name + ".zrx", c.text));
    ASSERT_EQ(report.failure, "") << c.name;
    report.doc->Refresh(0);
    const std::vector<std::string> cells = DisplayedCells(*report.doc);
    ASSERT_EQ(cells.size(), 2u) << c.name;
    // Row, column and value; the value after the second tab.
    auto value = [](const std::string &cell) { return cell.substr(cell.find('\t', cell.find('\t') + 1) + 1); };
    EXPECT_EQ(cells[1].find("error"), std::string::npos) << cells[1];
    EXPECT_EQ(value(cells[0]), value(cells[1])) << c.name << ": " << cells[0] << " against " << cells[1];
  }
}

// A calculation beside Revenue whose operands (Cost, Quantity) the columns
// do not show: the switch to explorer mode keeps it, and so does every
// later load, in either mode, with the cells it had. With a group of years
// beside the measures, inside or outside them, it stays once, with the
// measures.
TEST(ReportAxesElements, ACalculationWhoseOperandsAreOffItsAxisReadsBackWhereItStood) {
  const std::string fixture = ReadFixture("calculation_operands_off_axis.zrx");
  const std::string measures = "<NestGroup><Category RefId=\"1098\"/><Category RefId=\"T1\"/></NestGroup>";
  const std::string years = "<NestGroup><Category RefId=\"1001\"/><Category RefId=\"1002\"/></NestGroup>";
  ASSERT_NE(fixture.find(measures), std::string::npos);
  auto withColumns = [&](const std::string &columns) {
    std::string text = fixture;
    text.replace(text.find(measures), measures.size(), columns);
    return text.replace(text.find("</DataPool>"), 0,
                        "<ZRDSID CatId=\"1001\" DimIdx=\"0\" Code=\"2024\"/>"
                        "<ZRDSID CatId=\"1002\" DimIdx=\"0\" Code=\"2025\"/>");
  };
  const struct {
    const char *name;
    std::string text;
  } cases[] = {{"alone", fixture}, {"years_inside", withColumns(measures + years)},
               {"years_outside", withColumns(years + measures)}};
  for (const auto &c : cases) {
    Converted reporter(WriteScratch(std::string("off_axis_") + c.name + ".zrx", c.text));
    ASSERT_EQ(reporter.failure, "") << c.name;
    std::string explorer = reporter.Switch();
    ASSERT_EQ(reporter.doc->m_bExplorer, 1) << c.name;
    const std::vector<std::string> cells = DisplayedCells(*reporter.doc);
    // The calculation has no label: its column's label has an empty part.
    int calculated = 0, revenue = 0;
    for (const std::string &cell : cells) {
      size_t tab = cell.find('\t');
      std::string column = cell.substr(tab + 1, cell.find('\t', tab + 1) - tab - 1);
      calculated += column.empty() || column.front() == '.' || column.back() == '.';
      revenue += column.find("Revenue") != std::string::npos;
    }
    EXPECT_GT(calculated, 0) << c.name;
    EXPECT_EQ(calculated, revenue) << c.name << ": a column of the calculation beside each of Revenue";

    ExpectCellsThroughTheRoundTrip(std::string("off_axis_") + c.name, explorer, cells);
  }
}

// A row group of one calculation, a sum of 65 products (else the difference
// of two measures, or a product of constants, whose group takes the
// measures): the switch to explorer mode has no category to rebuild the
// group from, so it rebuilds it over the operands' dimension and keeps the
// calculation; its row shows the cells it had, and so does every later
// load, in either mode.
TEST(ReportAxesElements, AGroupOfCalculationsAloneKeepsThemThroughTheModeSwitch) {
  const std::string fixture = ReadFixture("sum_of_65_references.zrx");
  const size_t sumAt = fixture.find("<Op Code=\"+\">");
  ASSERT_NE(sumAt, std::string::npos);
  std::string measures = fixture;
  measures.replace(sumAt, fixture.find("</CatExp>") - sumAt,
                   "<Op Code=\"-\"><Ref RefId=\"1098\"/><Ref RefId=\"1099\"/></Op>");
  measures.replace(measures.find("</DataPool>"), 0,
                   "<ZRDSID CatId=\"1098\" DimIdx=\"4\" Code=\"Revenue\"/>"
                   "<ZRDSID CatId=\"1099\" DimIdx=\"4\" Code=\"Cost\"/>");
  std::string constants = fixture;
  constants.replace(sumAt, fixture.find("</CatExp>") - sumAt,
                    "<Op Code=\"*\"><Const Value=\"2.5\"/><Const Value=\"4\"/></Op>");
  const struct {
    const char *name;
    std::string text;
    const char *rebuiltOver;
  } cases[] = {{"products", fixture, "Products"},
               {"measures", measures, "Measures"},
               {"constants", constants, "Measures"}};
  // The calculation has no label: its cells are those of an empty row label.
  auto calculated = [](const std::vector<std::string> &cells) {
    std::vector<std::string> out;
    for (const std::string &cell : cells)
      if (cell.front() == '\t') out.push_back(cell);
    return out;
  };
  for (const auto &c : cases) {
    Converted reporter(WriteScratch(std::string("calculations_alone_") + c.name + ".zrx", c.text));
    ASSERT_EQ(reporter.failure, "") << c.name;
    reporter.doc->Refresh(0);
    const std::vector<std::string> original = DisplayedCells(*reporter.doc);
    ASSERT_EQ(calculated(original).size(), 2u) << c.name;
    ASSERT_EQ(calculated(original)[0].find("error"), std::string::npos) << c.name << ": " << calculated(original)[0];

    std::string explorer = reporter.Switch();
    ASSERT_EQ(reporter.doc->m_bExplorer, 1) << c.name;
    CNestingGroup *pRows = reporter.doc->GetDatagrid()->GetAxes()->GetAxis(0)->GetFirstNest()->m_pInnermost;
    ASSERT_NE(pRows, nullptr) << c.name;
    EXPECT_EQ(pRows->m_groupCategory.GetId(), RootId(c.rebuiltOver)) << c.name;
    const std::vector<std::string> cells = DisplayedCells(*reporter.doc);
    // The explorer columns add the years' total after the two years.
    std::vector<std::string> shown = calculated(cells);
    ASSERT_EQ(shown.size(), 3u) << c.name;
    shown.pop_back();
    EXPECT_EQ(shown, calculated(original)) << c.name << ": switched to explorer mode";

    ExpectCellsThroughTheRoundTrip(std::string("calculations_alone_") + c.name, explorer, cells);
  }
}

// The row labels of displayed cells, each once, in order (a rank's is
// empty: it has no label of its own).
std::vector<std::string> RowLabels(const std::vector<std::string> &cells) {
  std::vector<std::string> rows;
  for (const std::string &cell : cells) {
    std::string row = cell.substr(0, cell.find('\t'));
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  }
  return rows;
}

// An explorer report of measures on the rows with a rank among them (after
// a measure that is not its operand, before its operand, or between): each
// switch to reporter mode and back, through the files it writes, shows the
// rows in the report's order, and the second round trip shows the cells the
// first did.
TEST(ReportAxesElements, ARankAmongTheMeasuresKeepsItsRowThroughRoundTrips) {
  const std::string cost = "<Category RefId=\"1099\"/>", margin = "<Category RefId=\"1101\"/>";
  const std::string costRank = "<Category RefId=\"T1\"><RankInfo Label=\"R1 Cost\"/></Category>";
  const std::string marginRank = "<Category RefId=\"T2\"><RankInfo Label=\"R2 Margin\"/></Category>";
  const struct {
    const char *name;
    std::string rows;
    std::vector<std::string> labels;
  } cases[] = {
      {"after_the_other_measure", cost + margin + costRank, {"Cost of sales", "Gross margin", ""}},
      {"before_its_operand", costRank + cost + margin, {"", "Cost of sales", "Gross margin"}},
      {"before_the_other_measure", cost + marginRank + margin, {"Cost of sales", "", "Gross margin"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report =
        "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\"><DataPool>"
        "<CatExp ExpId=\"T1\"><Op Code=\"rank\" RankId=\"1\"><Ref RefId=\"1099\"/></Op></CatExp>"
        "<CatExp ExpId=\"T2\"><Op Code=\"rank\" RankId=\"2\"><Ref RefId=\"1101\"/></Op></CatExp>"
        "<Dimension DimIdx=\"0\" Code=\"Years\"/><Dimension DimIdx=\"1\" Code=\"Products\"/>"
        "<Dimension DimIdx=\"2\" Code=\"Regions\"/><Dimension DimIdx=\"3\" Code=\"Channels\"/>"
        "<Dimension DimIdx=\"4\" Code=\"Measures\"/><ZRDSID CatId=\"1099\" DimIdx=\"4\" Code=\"Cost\"/>"
        "<ZRDSID CatId=\"1101\" DimIdx=\"4\" Code=\"Margin\"/><ZRDSID CatId=\"1080\" DimIdx=\"2\" Code=\"Europe\"/>"
        "</DataPool></ZRDSConnection>" +
        InLayout("<ReportAxis Identifier=\"row\"><NestGroup RefId=\"1097\"><NestLevel/>" + c.rows +
                 "</NestGroup></ReportAxis><ReportAxis Identifier=\"col\"><NestGroup RefId=\"1080\"><NestLevel/>"
                 "</NestGroup></ReportAxis>") +
        "</VorquayReport></Document>";
    std::string text = report;
    std::vector<std::string> written[4];
    for (int step = 0; step < 4; ++step) {
      Converted loaded(WriteScratch(std::string("rank_among_measures_") + c.name + std::to_string(step) + ".zrx", text));
      ASSERT_EQ(loaded.failure, "") << step;
      ASSERT_EQ(loaded.doc->m_bExplorer, step % 2 == 0) << step;
      text = loaded.Switch();
      const std::vector<std::string> switched = DisplayedCells(*loaded.doc);
      Converted again(WriteScratch(std::string("rank_among_measures_") + c.name + std::to_string(step) + ".out.zrx", text));
      ASSERT_EQ(again.failure, "") << step;
      again.doc->Refresh(0);
      written[step] = DisplayedCells(*again.doc);
      EXPECT_EQ(RowLabels(switched), c.labels) << "step " << step << ": the switch";
      EXPECT_EQ(RowLabels(written[step]), c.labels) << "step " << step << ": its file";
    }
    EXPECT_EQ(written[2], written[0]) << "the second trip's reporter file against the first's";
    EXPECT_EQ(written[3], written[1]) << "the second trip's explorer file against the first's";
  }
}

// The cells the calculations show: those of an empty part in a row's or a
// column's label (a calculation without a label of its own).
int CountCalculatedCells(const std::vector<std::string> &cells) {
  int n = 0;
  for (const std::string &cell : cells) {
    size_t tab = cell.find('\t'), second = cell.find('\t', tab + 1);
    for (const std::string &label : {cell.substr(0, tab), cell.substr(tab + 1, second - tab - 1)}) {
      bool empty = label.empty() || label.front() == '.' || label.back() == '.' ||
                   label.find("..") != std::string::npos;
      if (empty) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// A reporter report switched to explorer mode and back twice, each step a
// conversion of the file the step before wrote: the cells each switch shows,
// and those of the file it writes, loaded again.
struct RoundTrips {
  std::vector<std::string> switched[4], written[4];
  std::string files[4];
  explicit RoundTrips(const std::string &name, const std::string &reporter) {
    std::string text = reporter;
    for (int step = 0; step < 4; ++step) {
      const std::string path = WriteScratch(name + ".step" + std::to_string(step) + ".zrx", text);
      Converted loaded(path);
      EXPECT_EQ(loaded.failure, "") << name << " step " << step;
      if (!loaded.failure.empty()) return;
      EXPECT_EQ(loaded.doc->m_bExplorer, step % 2) << name << " step " << step;
      text = loaded.Switch();
      switched[step] = DisplayedCells(*loaded.doc);
      Converted again(WriteScratch(name + ".step" + std::to_string(step) + ".out.zrx", text));
      EXPECT_EQ(again.failure, "") << name << " step " << step;
      if (!again.failure.empty()) return;
      again.doc->Refresh(0);
      written[step] = DisplayedCells(*again.doc);
      files[step] = text;
    }
  }
};

// Calculations alone in their group, in any layout: an intersection of a
// product and a region alone on the rows; a maximum of two measures beside a
// sum of two years, nested in a group of one year, and a difference of two
// measures nested in products; a quotient of years beside a product of one
// region, nested in products; a percent of base of a channel and a product
// alone outside a group of products, which the file shows once, with the
// channel, as the switch placed it. Each switch to explorer mode keeps them,
// shows what the file it writes shows loaded again, and so does the switch
// back; a second round trip keeps what the first kept.
TEST(ReportAxesElements, CalculationsAloneInTheirGroupSurviveTwoRoundTrips) {
  const struct {
    const char *fixture;
    int calculations;  // the CatExp elements every written file holds
  } cases[] = {{"intersection_alone.zrx", 1},
               {"calculation_groups_nested.zrx", 3},
               {"sum_of_65_references.zrx", 1},
               {"calculations_over_other_dimensions.zrx", 2},
               {"extremes_beside_measures.zrx", 2},
               {"calculation_beside_operands_in_two_groups.zrx", 1}};
  for (const auto &c : cases) {
    RoundTrips trips(std::string("round_trips_") + c.fixture, ReadFixture(c.fixture));
    for (int step = 0; step < 4; ++step) {
      SCOPED_TRACE(std::string(c.fixture) + " step " + std::to_string(step));
      ASSERT_FALSE(trips.files[step].empty());
      EXPECT_EQ(CountElements(trips.files[step], "<CatExp "), c.calculations);
      EXPECT_GT(CountCalculatedCells(trips.switched[step]), 0);
      EXPECT_EQ(trips.switched[step], trips.written[step]) << "the switch shows what its file shows";
    }
    EXPECT_EQ(trips.written[1], trips.written[0]) << c.fixture << ": back in reporter mode, the same cells";
    EXPECT_EQ(trips.written[2], trips.written[0]) << c.fixture << ": the second switch shows what the first did";
    EXPECT_EQ(trips.written[3], trips.written[0]) << c.fixture;
  }
}

// A calculation among categories the cube shows other ones in place of
// (France - United States - France beside France and Europe, where explorer
// mode shows Europe's countries) goes, named on standard error; one the
// switch keeps is not named.
TEST(ReportAxesElements, ASwitchNamesEachCalculationItDrops) {
  Converted reporter(WriteScratch("drops_named.zrx", ReadFixture("calculations_over_other_dimensions.zrx")));
  ASSERT_EQ(reporter.failure, "");
  reporter.doc->Refresh(0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(reporter.doc->ToggleReportMode(), 1);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings,
            "Warning: the switch to explorer mode drops T3 (France - United States - France): explorer mode "
            "rebuilds its group from the cube, and keeps the calculations of a group only where the group holds "
            "calculations alone, measures, or the very categories the cube gives it\n");
  std::string explorer = reporter.Save();
  EXPECT_EQ(explorer.find("ExpId=\"T3\""), std::string::npos);
  EXPECT_NE(explorer.find("ExpId=\"T1\""), std::string::npos);

  testing::internal::CaptureStderr();
  ASSERT_EQ(reporter.doc->ToggleReportMode(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "back to reporter mode, nothing goes";
}

// A custom set has no place in explorer mode: a set whose rows the rebuilt
// group does not show is named once, by those rows; categories picked by
// hand from regions the rebuilt group does not show are named each once,
// whatever rows they stood in.
TEST(ReportAxesElements, ASwitchNamesEachSetAndCategoryItDrops) {
  const struct {
    const char *fixture;
    std::vector<std::string> warnings;
  } kCases[] = {
      {"custom_sets.zrx",
       {"Warning: the switch to explorer mode drops the set Bikes total, Road bikes, Mountain bikes, City bikes: "
        "explorer mode holds no custom set: it rebuilds the set's group from the cube, and the set's query stays in "
        "the report"}},
      {"picked_regions.zrx",
       {"Warning: the switch to explorer mode drops T1 (France + Canada): explorer mode rebuilds its group from the "
        "cube, and keeps the calculations of a group only where the group holds calculations alone, measures, or the "
        "very categories the cube gives it",
        "Warning: the switch to explorer mode drops Canada: explorer mode rebuilds its group from the cube, below one "
        "category of one dimension",
        "Warning: the switch to explorer mode drops Japan: explorer mode rebuilds its group from the cube, below one "
        "category of one dimension"}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.fixture);
    Converted reporter(WriteScratch(std::string("drops_named_") + c.fixture, ReadFixture(c.fixture)));
    ASSERT_EQ(reporter.failure, "");
    reporter.doc->Refresh(0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(reporter.doc->ToggleReportMode(), 1);
    std::string expected;
    for (const std::string &w : c.warnings) expected += w + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    testing::internal::CaptureStderr();
    ASSERT_EQ(reporter.doc->ToggleReportMode(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "back to reporter mode, nothing goes";
  }
}

// A group focused on a measure, whose inner write leaves the category pool
// empty and removes it: the outer write must not touch the removed pool.
TEST(ReportAxesElements, AFocusedGroupWritesAfterItsPoolWasRemoved) {
  Converted report(std::string(VQ_TEST_DATA_DIR) + "/reports/focused_measure_group.zrx");
  ASSERT_EQ(report.failure, "");
  std::string text = report.Save();
  EXPECT_NE(text.find("<NestGroup RefId"), std::string::npos);
  EXPECT_NE(report.Switch().find("<NestGroup"), std::string::npos);
  EXPECT_NE(report.Switch().find("<NestGroup RefId"), std::string::npos);
}

}  // namespace
}  // namespace report_axes_elements_test
