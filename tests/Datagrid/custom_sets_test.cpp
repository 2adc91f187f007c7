// Custom sets of a reporter-mode report: the Set element read and written,
// the sets standard reporting keeps, and the members the sets place at the
// axes' subset locations on the sample cube, checked against the cube file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AxisNest.h"
#include "CustomSets.h"
#include "EntityStore.h"
#include "NestingGroup.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "StandardReporting.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRServerAPI.h"
#include "cube/query_fixture.h"

namespace custom_sets_test {
namespace {

using namespace query_test;

std::string Pool() {
  return DataPool({{"Products", "All products"}, {"Products", "Bikes"}, {"Products", "Road"}, {"Products", "Parts"},
                   {"Measures", "Revenue"}},
                  {{"Products", "Line"}, {"Products", "Type"}, {"Products", "Product"}});
}

std::string Cat(const std::string &dimension, const std::string &name) {
  return "<Category RefId=\"" + Id(dimension, name) + "\"/>";
}

// A reporter report: the rows hold `rows`, the columns `columns`, the
// settings the sets and the saved queries.
std::string Report(const std::string &rows, const std::string &sets, const std::string &queries,
                   const std::string &columns = Cat("Measures", "Revenue")) {
  return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + Pool() +
         "</ZRDSConnection>" +
         report_test::InLayout("<ReportAxis Identifier=\"row\"><NestGroup><NestLevel/>" + rows +
                               "</NestGroup></ReportAxis><ReportAxis Identifier=\"col\"><NestGroup><NestLevel/>" +
                               columns + "</NestGroup></ReportAxis><ReportSettings><StandardReporting>" + sets +
                               "<QueryList>" + queries + "</QueryList></StandardReporting></ReportSettings>") +
         "</VorquayReport></Document>";
}

struct Sets : Loaded {
  explicit Sets(const std::string &text) : Loaded(text, true) { EXPECT_EQ(failure, ""); }
  CStandardReporting &Standard() { return *doc->GetStandardReporting(); }
  CNestingGroup *Rows() {
    CAxisNest *nest = Grid().GetAxes()->GetAxis(0)->GetFirstNest();
    return nest ? nest->m_pInnermost : nullptr;
  }
  // The row members in pre-order as (cube id, depth).
  std::vector<std::pair<DWORD, int>> RowMembers() {
    std::vector<std::pair<DWORD, int>> out;
    CNestingGroup *group = Rows();
    for (CTreeMember *p = group ? group->m_pFirstRoot : nullptr; p; p = p->NextInPreOrder())
      out.emplace_back(p->GetCubeId(), p->CountAncestors());
    return out;
  }
};

// The children of a category in cube order.
std::vector<DWORD> Children(DWORD parent) {
  return SqliteIds("SELECT child FROM relations WHERE parent = " + std::to_string(parent) +
                   " AND rollup = 1 ORDER BY seq");
}

// Pre-order of `depth` generations below the category, as (id, depth).
void Tree(DWORD id, int depth, int at, std::vector<std::pair<DWORD, int>> &out) {
  for (DWORD child : Children(id)) {
    out.emplace_back(child, at);
    if (depth > 1) Tree(child, depth - 1, at + 1, out);
  }
}

std::vector<std::pair<DWORD, int>> Tree(DWORD id, int depth) {
  std::vector<std::pair<DWORD, int>> out;
  Tree(id, depth, 0, out);
  return out;
}

std::vector<std::pair<DWORD, int>> Roots(const std::vector<DWORD> &ids) {
  std::vector<std::pair<DWORD, int>> out;
  for (DWORD id : ids) out.emplace_back(id, 0);
  return out;
}

std::string Level(const std::string &name) { return "<Level RefId=\"" + std::to_string(LevelId(name)) + "\"/>"; }

// ---- the Set element ---------------------------------------------------------------------

TEST(CustomSets, SetElementReadsAndWritesItsForms) {
  std::string road = Id("Products", "Road");
  Sets r(Report("", "<Set QueryKey=\"300\" Hidden=\"false\" RowExtent=\"30\">"
                    "<SetFormatEntries RefId=\"" + road + "\" Hidden=\"TRUE\" ColExtent=\"12\"/>"
                    "<SetFormatEntries RefId=\"" + Id("Products", "Parts") + "\" Hidden=\"yes\" Format=\"3\"/>"
                    "<SetFormatEntries RefId=\"" + road + "\" Hidden=\"1\"/>"
                    "<SetFormatEntries RefId=\"987654321\" ColExtent=\"9\"/>"
                    "<SetCalculation><CalcOp Operations=\"1\" Value=\"2.5\"/></SetCalculation>"
                    "<SetCalculation Label=\"Total\"><CalcOp Group=\"1\" CatIdx=\"3\"/></SetCalculation>"
                    "</Set>",
                "<FindQuery Key=\"44\" Alias=\"\" QueryString=\"RB\"/>"));
  ASSERT_EQ(r.Standard().GetCount(), 1);
  CSet &set = *r.Standard().GetSet(0);
  EXPECT_EQ(set.GetQueryKey(), 44) << "QueryKey keeps its low 8 bits";
  EXPECT_EQ(set.m_bHidden, 1) << "a Set's Hidden counts by its presence";
  EXPECT_EQ(set.m_bUseDefault, 0);
  // The entry whose category the name pool does not know is dropped.
  ASSERT_EQ(set.m_formatEntries.size(), 3u);
  struct Case {
    int32_t hidden;
    int16_t colExtent;
  } cases[] = {{1, 12}, {0, -1}, {1, -1}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set.m_formatEntries[i]->m_bHidden, cases[i].hidden) << i;
    EXPECT_EQ(set.m_formatEntries[i]->m_nColExtent, cases[i].colExtent) << i;
  }
  EXPECT_EQ(set.m_formatEntries[0]->m_category.GetId(), CategoryId("Products", "Road"));
  ASSERT_EQ(set.m_calculations.size(), 2u);
  EXPECT_EQ(set.m_calculations[1]->m_bGroup, 1);
  EXPECT_EQ(set.m_calculations[1]->m_dwCatIdx, 3u);

  CXMLElement *saved = r.SavedStandard();
  CXMLElement *element = saved ? saved->FindChild("Set") : nullptr;
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->GetAttribute("QueryKey", ""), "44");
  EXPECT_STREQ(element->GetAttribute("Hidden", ""), "true");
  EXPECT_STREQ(element->GetAttribute("RowExtent", ""), "30");
  CXMLElement *first = element->FindChild("SetCalculation");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FindAttribute("Label"), nullptr) << "a calculation without its own label";
  EXPECT_STREQ(first->FindChild("CalcOp")->GetAttribute("Operations", ""), "1");
  EXPECT_EQ(first->FindChild("CalcOp")->FindAttribute("Group"), nullptr);
  CXMLElement *second = first->FindNextSibling("SetCalculation");
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetAttribute("Label", ""), "Total");
  EXPECT_STREQ(second->FindChild("CalcOp")->GetAttribute("Group", ""), "true");
  EXPECT_STREQ(second->FindChild("CalcOp")->GetAttribute("CatIdx", ""), "3");
  int entries = 0;
  for (CXMLElement *p = element->FindChild("SetFormatEntries"); p; p = p->FindNextSibling("SetFormatEntries")) ++entries;
  EXPECT_EQ(entries, 3);
}

TEST(CustomSets, ASetWithoutQueryKeyIsLeftUntouched) {
  Sets r(Report("", "", ""));
  CXMLDocument xml;
  CXMLElement *element = xml.GetRoot()->AddChild("Set");
  element->SetAttribute("Format", 4);
  element->SetAttribute("Hidden", "true");
  element->AddChild("SetFormatEntries")->SetAttribute("ColExtent", 5);
  CSet set;
  set.ReadXml(element, r.Grid());
  EXPECT_EQ(set.m_nFormatId, -1);
  EXPECT_EQ(set.m_bHidden, 0);
  EXPECT_EQ(set.m_bUseDefault, 1);
  EXPECT_TRUE(set.m_formatEntries.empty());
}

TEST(CustomSets, SetsAreKeptOnlyForSavedCategoryQueries) {
  Sets r(Report("",
                "<Set QueryKey=\"1\"/><Set QueryKey=\"2\"/><Set QueryKey=\"3\"/><Set QueryKey=\"9\"/>"
                "<Set QueryKey=\"2\" RowExtent=\"7\"/>",
                "<FindQuery Key=\"1\" Alias=\"\" QueryString=\"RB\"/>"
                "<ParentageQuery Key=\"2\" Type=\"1\" RefId=\"" + Id("Products", "Bikes") + "\"/>"
                "<AdvancedSubset Key=\"3\" Alias=\"\" Dimension=\"1\">" + Level("Type") + "</AdvancedSubset>"));
  std::vector<int> keys;
  for (int i = 0; i < r.Standard().GetCount(); ++i) keys.push_back(r.Standard().GetSet(i)->GetQueryKey());
  EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 2}));
  std::vector<CSet *> found;
  EXPECT_EQ(r.Standard().GetSetsForKey(2, found), 1);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1]->m_nRowExtent, 7);
  found.clear();
  EXPECT_EQ(r.Standard().GetSetsForKey(9, found), 0);
  EXPECT_TRUE(found.empty());
}

// ---- applying the sets ----------------------------------------------------------------------

TEST(CustomSets, EachQueryKindFillsItsSubsetLocation) {
  DWORD bikes = CategoryId("Products", "Bikes"), root = RootId("Products");
  std::vector<DWORD> types;
  for (DWORD line : Children(root))
    for (DWORD type : Children(line)) types.push_back(type);
  // A search of the labels below the dimension's root.
  std::vector<std::pair<DWORD, int>> all = Tree(root, 10);
  std::string under = "0";
  for (auto &m : all) under += "," + std::to_string(m.first);
  std::vector<DWORD> found =
      SqliteIds("SELECT c.id FROM categories c JOIN texts t ON t.object = c.id AND t.kind = 2"
                " WHERE instr(lower(t.text), 'norvik') > 0 AND c.id IN (" + under + ") ORDER BY c.id");
  struct Case {
    const char *name;
    std::string query;
    std::vector<std::pair<DWORD, int>> members;
    bool ordered;
  } cases[] = {
      {"children", "<ParentageQuery Key=\"5\" Type=\"1\" RefId=\"" + Id("Products", "Bikes") + "\"/>",
       Roots(Children(bikes)), true},
      {"two generations", "<ParentageQuery Key=\"5\" Type=\"2\" RefId=\"" + Id("Products", "Bikes") + "\"/>",
       Tree(bikes, 2), true},
      {"find", "<FindQuery Key=\"5\" Alias=\"\" QueryString=\"norvik\" SearchDim=\"1\"/>", Roots(found), false},
      {"one-level subset", "<AdvancedSubset Key=\"5\" Alias=\"\" Dimension=\"1\">" + Level("Type") + "</AdvancedSubset>",
       Roots(types), false},
      {"two-level subset",
       "<AdvancedSubset Key=\"5\" Alias=\"\" Dimension=\"1\">" + Level("Line") + Level("Type") + "</AdvancedSubset>",
       Tree(root, 2), true},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    Sets r(Report("<Category QueryKey=\"5\"/>", "<Set QueryKey=\"5\"/>", c.query));
    ASSERT_EQ(r.Grid().GetSubsetLocations().GetSize(), 1);
    r.Standard().ApplySets();
    std::vector<std::pair<DWORD, int>> members = r.RowMembers();
    if (!c.ordered) {
      std::sort(members.begin(), members.end());
      std::sort(c.members.begin(), c.members.end());
    }
    ASSERT_FALSE(c.members.empty());
    EXPECT_EQ(members, c.members);
    EXPECT_EQ(r.Standard().GetSet(0)->m_members.size(), c.members.size());
    int depth = 0;
    for (auto &m : c.members) depth = std::max(depth, m.second + 1);
    EXPECT_GE(r.Rows()->GetLevelCount(), depth);
    // Saved once, through its first member.
    std::string saved = r.Save();
    size_t rows = saved.find("</ReportAxis>");
    EXPECT_NE(saved.substr(0, rows).find("<Category QueryKey=\"5\"/>"), std::string::npos);
    EXPECT_EQ(saved.substr(0, rows).find("RefId"), std::string::npos);
  }
}

TEST(CustomSets, DisplaySettingsGoToTheMembers) {
  DWORD bikes = CategoryId("Products", "Bikes"), road = CategoryId("Products", "Road");
  Sets r(Report(Cat("Products", "Parts") + "<Category QueryKey=\"2\"/>",
                "<Set QueryKey=\"2\" RowExtent=\"30\"><SetFormatEntries RefId=\"" + std::to_string(road) +
                    "\" ColExtent=\"12\" Hidden=\"true\"/></Set>",
                "<ParentageQuery Key=\"2\" Type=\"1\" RefId=\"" + std::to_string(bikes) + "\"/>"));
  // A saved rank index is checked once the sets stand: this one names no
  // rank member.
  r.Grid().m_nRowRankIndex = 1;
  r.Standard().ApplySets();
  EXPECT_EQ(r.Grid().m_nRowRankIndex, -1);
  std::vector<std::pair<DWORD, int>> expected{{CategoryId("Products", "Parts"), 0}};
  for (auto &m : Roots(Children(bikes))) expected.push_back(m);
  EXPECT_EQ(r.RowMembers(), expected) << "after the member the location held, which is gone";
  for (CTreeMember *p = r.Rows()->m_pFirstRoot->m_pNext; p; p = p->m_pNext) {
    // An entry's settings replace the set-wide ones for its member.
    EXPECT_EQ(p->m_pCategory->m_nRowExtent, p->GetCubeId() == road ? -1 : 30);
    EXPECT_EQ(p->m_pCategory->m_nColExtent, p->GetCubeId() == road ? 12 : -1);
    EXPECT_EQ(p->m_pCategory->m_nHidden, p->GetCubeId() == road ? 1 : 0);
  }
  CSet *set = nullptr;
  EXPECT_EQ(r.Standard().GetMemberSet(0, 1, -1, &set), 1);
  EXPECT_EQ(set, r.Standard().GetSet(0));
  EXPECT_EQ(r.Standard().GetMemberSet(0, 0, -1, nullptr), 0) << "Parts is no set's";
  // A calculation placed for a member that the axes replace follows the
  // replacement instead of keeping a pointer to the member that goes.
  set->m_calculations.push_back(std::make_unique<CSet::CSetCalculation>());
  CTreeMember *last = r.Rows()->LastRoot();
  set->m_calculations.back()->m_pMember = last;
  size_t count = set->m_members.size();
  EXPECT_EQ(r.Grid().GetAxes()->ReplaceMember(last, nullptr), 0);
  EXPECT_EQ(set->m_calculations.back()->m_pMember, nullptr);
  EXPECT_EQ(set->m_members.size(), count - 1) << "the set lets go of the member the axes removed";
  EXPECT_EQ(set->m_pLastMember, r.Rows()->LastRoot());
  EXPECT_NE(r.Save().find("<Set QueryKey=\"2\""), std::string::npos);
}

// A set whose answer names a category the cube lacks cannot be applied: the
// conversion ends with 1027, and the axis keeps what it had.
TEST(CustomSets, ASetThatCannotBeAppliedLeavesTheAxisAsItWas) {
  Sets r(Report(Cat("Products", "Parts") + "<Category QueryKey=\"1\"/>", "<Set QueryKey=\"1\"/>",
                "<FindQuery Key=\"1\" Alias=\"\" QueryString=\"RB\"/>"));
  auto *find = r.Query<CFindQuery>(1);
  ASSERT_NE(find, nullptr);
  find->Execute();
  ASSERT_GT(find->m_result.GetCount(), 1);
  find->m_result.GetCollection()->Append(987654321, nullptr);
  find->SetResultCount(find->m_result.GetCount());
  std::vector<std::pair<DWORD, int>> before = r.RowMembers();
  std::string thrown;
  try {
    r.Standard().ApplySets();
  } catch (const CString &text) {
    thrown = static_cast<const char *>(text);
  }
  EXPECT_EQ(thrown, "Can not open this Vorquay Standard Report.");
  EXPECT_EQ(r.RowMembers(), before);
  EXPECT_EQ(r.Rows()->GetLevelCount(), 1);
  EXPECT_TRUE(r.Standard().GetSet(0)->m_members.empty());
  EXPECT_EQ(r.Standard().GetSet(0)->m_pFirstMember, nullptr);
}

// ---- building from a parentage answer -------------------------------------------------------

TEST(CustomSets, ParentageAnswersHangUnderTheirParents) {
  Sets r(Report("", "", "<ParentageQuery Key=\"1\" Type=\"2\" RefId=\"" + Id("Products", "Bikes") + "\"/>"));
  DWORD a = CategoryId("Products", "Bikes"), b = CategoryId("Products", "Road");
  DWORD c = CategoryId("Products", "Wheels"), d = CategoryId("Products", "Parts");
  ASSERT_NE(c, 0u);
  CEntityLoader &loader = *r.Grid().GetLoader();
  CCategoryCollectionProxy categories, parents;
  for (DWORD id : {a, b, c}) {
    CCategoryProxy category;
    category.SetEntity(loader.GetCategory(id, TRUE));
    categories.Add(category, TRUE);
  }
  for (DWORD id : {RootId("Products"), a, d}) {
    CCategoryProxy category;
    category.SetEntity(loader.GetCategory(id, TRUE));
    parents.Add(category, TRUE);
  }
  CReportAxis &rows = *r.Grid().GetAxes()->GetAxis(0);
  std::unique_ptr<CNestingGroup> group(rows.NewNestingGroup(nullptr));
  ASSERT_EQ(group->BuildFromQuery(categories, &parents, &rows, r.Query<CParentageQuery>(1)), 0);
  std::vector<std::pair<DWORD, int>> members;
  for (CTreeMember *p = group->m_pFirstRoot; p; p = p->NextInPreOrder()) members.emplace_back(p->GetCubeId(), p->CountAncestors());
  EXPECT_EQ(members, (std::vector<std::pair<DWORD, int>>{{a, 0}, {b, 1}, {c, 0}}));
  EXPECT_EQ(group->GetLevelCount(), 2);
  // Another kind of query is not built from.
  std::unique_ptr<CNestingGroup> other(rows.NewNestingGroup(nullptr));
  CFindQuery find(r.doc.get());
  EXPECT_EQ(other->BuildFromQuery(categories, &parents, &rows, &find), 5);
  EXPECT_EQ(other->m_pFirstRoot, nullptr);
}


// ---- the Set fixture through the report loader ----------------------------------------------

namespace fixture {

// The text in a file for the report's life.
struct TempReport {
  TempReport(const std::string &text, const std::string &name)
      : path((std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".zrx")).string()) {
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempReport() { std::filesystem::remove(path); }
  std::string path;
};

// The text loaded from its file as a conversion loads a report.
struct Loaded : TempReport, report_test::LoadedFile {
  Loaded(const std::string &text, const std::string &name) : TempReport(text, name), LoadedFile(path) {}
};

}  // namespace fixture

TEST(CustomSets, TheSetFixtureSurvivesALoadAndSave) {
  fixture::Loaded r(report_test::ReadFixture("custom_sets.zrx"), "sets-first");
  ASSERT_EQ(r.failure, "");
  ASSERT_NE(r.doc->GetStandardReporting(), nullptr);
  DWORD bikes = CategoryId("Products", "Bikes"), road = CategoryId("Products", "Road");
  CNestingGroup *rows = r.doc->GetDatagrid()->GetAxes()->GetAxis(0)->GetFirstNest()->m_pInnermost;
  std::vector<DWORD> members;
  for (CTreeMember *p = rows->m_pFirstRoot; p; p = p->m_pNext) members.push_back(p->GetCubeId());
  // The set's calculation stands before its members: a category of no cube id.
  std::vector<DWORD> expected{CategoryId("Products", "Parts"), 0};
  for (DWORD id : Children(bikes)) expected.push_back(id);
  EXPECT_EQ(members, expected) << "the location is filled by the parentage query and the placeholder gone";
  CZRCategory *calculated = rows->m_pFirstRoot->m_pNext->m_pCategory;
  ASSERT_TRUE(calculated && calculated->GetLabels().GetSize() == 4);
  EXPECT_STREQ(calculated->GetLabels()[0], "Bikes total");

  std::string saved = r.Save();
  size_t rowsEnd = saved.find("</ReportAxis>");
  EXPECT_NE(saved.find("<Category QueryKey=\"2\"/>"), std::string::npos);
  EXPECT_EQ(saved.substr(0, rowsEnd).find("RefId=\"" + std::to_string(road) + "\""), std::string::npos)
      << "the set's members travel as the set";
  EXPECT_NE(saved.find("<Set QueryKey=\"2\" RowExtent=\"30\">"), std::string::npos);
  EXPECT_NE(saved.find("<SetFormatEntries RefId=\"" + std::to_string(road) + "\" ColExtent=\"12\" Hidden=\"true\"/>"),
            std::string::npos);
  EXPECT_NE(saved.find("<SetCalculation Label=\"Bikes total\">"), std::string::npos);
  EXPECT_NE(saved.find("<CalcOp Operations=\"1\" Type=\"3\"/>"), std::string::npos);
  EXPECT_NE(saved.find("<ParentageQuery Key=\"2\""), std::string::npos);

  // Accepted by xmllint, and loaded again it saves the same text.
  fixture::Loaded again(saved, "sets-again");
  ASSERT_EQ(again.failure, "");
  EXPECT_EQ(std::system(("xmllint --noout " + again.path + " 2>/dev/null").c_str()), 0);
  auto report = [](const std::string &text) { return text.substr(text.find("<VorquayReport")); };
  EXPECT_EQ(report(again.Save()), report(saved)) << "beyond the title, which names the file";
}


// ---- the switch to explorer mode -------------------------------------------------------------

// A reporter report loaded as a conversion loads it, switched to explorer
// mode and saved: what the switch printed, and what the save wrote or
// raised.
struct SwitchedToExplorer {
  explicit SwitchedToExplorer(const std::string &text) : file(text, "sets-switched") {
    EXPECT_EQ(file.failure, "");
    if (!file.failure.empty()) return;
    EXPECT_EQ(file.doc->m_bExplorer, 0);
    file.doc->Refresh(0);
    CReportAxes *axes = file.doc->GetDatagrid()->GetAxes();
    for (int axis = 0; axis < 3; ++axis)
      for (CAxisNest *nest = axes->GetAxis(axis)->GetFirstNest(); nest; nest = nest->m_pNextNest)
        for (CNestingGroup *group = nest->m_pInnermost; group; group = group->m_pNextGroup)
          for (CTreeMember *p = group->m_pFirstRoot; p; p = p->NextInPreOrder())
            if (p->m_pCategory && p->GetLabel(0)) shown.insert(p->GetLabel(0));
    testing::internal::CaptureStderr();
    toggled = file.doc->ToggleReportMode();
    warnings = testing::internal::GetCapturedStderr();
    try {
      CString text;
      if (file.doc->SaveToString(text)) saved = static_cast<const char *>(text);
    } catch (const CString &text) {
      raised = static_cast<const char *>(text);
    }
  }
  // The warnings that name no saved expression: the report holds none, so
  // any "T<digits>" a warning names is no id of the user's.
  bool NamesAnExpressionId() const {
    for (size_t at = warnings.find('T'); at != std::string::npos; at = warnings.find('T', at + 1))
      if (at + 1 < warnings.size() && std::isdigit(static_cast<unsigned char>(warnings[at + 1])) &&
          (at == 0 || !std::isalnum(static_cast<unsigned char>(warnings[at - 1]))))
        return true;
    return false;
  }
  fixture::Loaded file;
  std::set<std::string> shown;  // the labels of the members before the switch
  int toggled = 0;
  std::string warnings, saved, raised;
};

const char kSetCalculationDropped[] =
    ": explorer mode holds no custom set, and the report it writes cannot hold this calculation of the set's "
    "members without the set\n";

// A set's calculation of each operation, one or one per member, with the
// set alone on the rows, beside a category of its dimension or alone on the
// columns: the switch goes through and its report saves; a calculation the
// written report does not hold is named by its label, the rank and the
// intersection of the set's members (which only the set's element saves)
// with their own why; no warning names an expression id or an empty axis.
// (A calculation one per member that the set cannot place in reporter mode
// is not there to save or name.)
TEST(CustomSets, TheSwitchToExplorerModeSavesOrNamesEachSetCalculation) {
  const std::string bikes = Id("Products", "Bikes");
  const std::string query = "<ParentageQuery Key=\"0\" Alias=\"\" Type=\"1\" RefId=\"" + bikes + "\"/>";
  enum Layout { kRowsAlone, kBesideParts, kColumnsAlone };
  struct Case {
    DWORD operation;
    bool group;
    Layout layout;
    bool constant = false;  // with a constant, over the children of Parts
  };
  std::vector<Case> cases;
  // Each operation once, the layouts and the form taken in turn; the rank
  // and the intersection in every layout. Then each operation with a
  // constant, in both forms: a growth by a constant is saved by no operation
  // of its class when one value stands alone.
  for (int bit = 0; bit < 16; ++bit) cases.push_back({DWORD(1) << bit, bit % 2 == 1, Layout(bit % 3)});
  for (DWORD operation : {0x200u, 0x2000u})
    for (Layout layout : {kRowsAlone, kBesideParts, kColumnsAlone}) cases.push_back({operation, false, layout});
  for (int bit = 0; bit < 16; ++bit)
    for (bool group : {false, true})
      cases.push_back({DWORD(1) << bit, group, group ? kRowsAlone : kColumnsAlone, true});
  const std::string parts =
      "<ParentageQuery Key=\"0\" Alias=\"\" Type=\"1\" RefId=\"" + Id("Products", "Parts") + "\"/>";
  for (const Case &c : cases) {
    const std::string label = "S" + std::to_string(c.operation);
    SCOPED_TRACE(label + (c.group ? " one per member" : "") + (c.constant ? " with a constant" : "") + " layout " +
                 std::to_string(c.layout));
    const std::string set = "<Set QueryKey=\"0\"><SetCalculation Label=\"" + label + "\"><CalcOp Operations=\"" +
                            std::to_string(c.operation) + "\"" + (c.group ? " Group=\"true\"" : "") +
                            (c.constant ? " Type=\"1\" Value=\"2\"" : "") + "/></SetCalculation></Set>";
    const std::string place = "<Category QueryKey=\"0\"/>";
    const std::string &over = c.constant ? parts : query;
    const std::string text =
        c.layout == kColumnsAlone ? Report(Cat("Measures", "Revenue"), set, over, place)
        : c.layout == kBesideParts ? Report(Cat("Products", "Parts") + place, set, over)
                                   : Report(place, set, over);
    SwitchedToExplorer r(text);
    EXPECT_EQ(r.toggled, 1);
    EXPECT_EQ(r.raised, "");
    EXPECT_FALSE(r.NamesAnExpressionId()) << r.warnings;
    if (r.saved.empty()) {
      ADD_FAILURE() << "the switched report was not written: " << r.raised << "\n" << r.warnings;
      continue;  // the other cases still run
    }
    EXPECT_EQ(r.warnings.find("leaves the"), std::string::npos) << r.warnings;
    const bool written = r.saved.find("Label=\"" + label + "\"") != std::string::npos;
    const bool named = r.warnings.find(label) != std::string::npos;
    if (r.shown.count(label)) {
      EXPECT_NE(written, named) << "written in the report or named, not both:\n" << r.warnings;
    } else {
      EXPECT_FALSE(written || named) << "placed by no set, nor named:\n" << r.warnings;
    }
    const bool onlyTheSetSaves = !c.group && (c.operation == 0x200 || c.operation == 0x2000);
    if (onlyTheSetSaves) {
      EXPECT_TRUE(r.shown.count(label)) << "the set placed it in reporter mode";
    }
    EXPECT_EQ(r.warnings.find("the switch to explorer mode drops the set " + label + kSetCalculationDropped) !=
                  std::string::npos,
              onlyTheSetSaves)
        << r.warnings;
  }
}

// A set whose key names no saved category query (a value filter alone in
// the query list) is not kept, and its place stands alone on the columns:
// the switch names the set by its key and says that it leaves the columns
// empty, and the report it writes holds no column axis, so that it reads
// back in explorer mode. With the rows beside it, nothing is left empty.
TEST(CustomSets, ASetLeftWithoutItsQueryIsNamedAndAnAxisItLeavesEmptyIsTold) {
  const std::string filter = "<ValueFilter Name=\"Top 4\" Dimension=\"" + Id("Products", "All products") +
                             "\" Measure=\"" + Id("Measures", "Revenue") + "\" Type=\"0\" Operator=\"0\" Count=\"4\"/>";
  const std::string place = "<Category QueryKey=\"0\"/>", set = "<Set QueryKey=\"0\"/>";
  const std::string dropped =
      "the switch to explorer mode drops the set of QueryKey 0: the report holds no saved query of that key, so only "
      "the set's place stood, and explorer mode holds no custom set\n";
  {
    SwitchedToExplorer alone(Report(Cat("Measures", "Revenue"), set, filter, place));
    EXPECT_EQ(alone.toggled, 1);
    ASSERT_FALSE(alone.saved.empty()) << alone.raised;
    EXPECT_NE(alone.warnings.find(dropped), std::string::npos) << alone.warnings;
    EXPECT_NE(alone.warnings.find("the switch to explorer mode leaves the columns empty: nothing they showed stays, "
                                  "and the report shows no cell\n"),
              std::string::npos)
        << alone.warnings;
    EXPECT_EQ(alone.saved.find("Identifier=\"col\""), std::string::npos);
    fixture::Loaded again(alone.saved, "sets-switched-again");
    ASSERT_EQ(again.failure, "");
    EXPECT_EQ(again.doc->m_bExplorer, 1) << "an empty group would read back as a reporter one";
  }
  SwitchedToExplorer beside(Report(Cat("Measures", "Revenue"), set, filter, Cat("Products", "Parts") + place));
  ASSERT_FALSE(beside.saved.empty()) << beside.raised;
  EXPECT_NE(beside.warnings.find(dropped), std::string::npos) << beside.warnings;
  EXPECT_EQ(beside.warnings.find("leaves the"), std::string::npos) << beside.warnings;
  EXPECT_NE(beside.saved.find("Identifier=\"col\""), std::string::npos);
}

}  // namespace
}  // namespace custom_sets_test
