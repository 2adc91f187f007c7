// Sorting an axis: label and value sorts over hand-built trees of sample-cube
// categories, explorer summaries, reversing, applying settings, placing the
// last member, the SortController element and a value sort whose order the
// cube file itself predicts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "DataManager.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "MainDoc.h"
#include "ReportElements.h"
#include "Sort.h"
#include "XMLDocument.h"
#include "ZRByteStream.h"
#include "calc/grid_report.h"

namespace {

using axes_test::Axes;
using axes_test::Names;
using Labels = std::vector<std::string>;

// A null label reads as an empty string, because std::string cannot be built from a null pointer.
std::string LabelOf(CTreeMember *m) {
  const char *text = m->m_pCategory->GetLabel(0);
  return text ? text : "";
}

// The labels of a sibling run; the back links must mirror the forward ones.
Labels SiblingRun(CTreeMember *first) {
  Labels out;
  CTreeMember *prev = nullptr;
  // The step stores the current member in prev before moving on, so in each round prev is the
  // member just left, and null for the first.
  for (CTreeMember *p = first; p; prev = p, p = p->m_pNext) {
    EXPECT_EQ(p->m_pPrev, prev) << LabelOf(p);
    out.push_back(LabelOf(p));
  }
  return out;
}

std::string Lower(std::string s) {
  // The cast matters for bytes from 0x80 up: where char is signed they are negative, and
  // std::tolower is undefined for such values.
  for (char &ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The run sorted as the test expects labels to sort; with keepLast the last
// label stays in place.
Labels Sorted(Labels labels, bool descending, bool keepLast = false) {
  auto end = keepLast ? labels.end() - 1 : labels.end();
  // Descending swaps the operands instead of reversing the result, so labels that differ only in
  // case keep their given order in both directions.
  std::stable_sort(labels.begin(), end, [&](const std::string &a, const std::string &b) {
    return descending ? Lower(b) < Lower(a) : Lower(a) < Lower(b);
  });
  return labels;
}

struct SortAxes : Axes {
  CSortController &Sorter(int axis) { return *Axis(axis).GetSortController(); }
  // The innermost group of the axis's first nest; on an axis built with a single Nest call that is
  // the group holding the tested roots.
  CNestingGroup *Group0(int axis) { return Axis(axis).GetFirstNest()->m_pInnermost; }
  // Bikes with Road, Mountain, City below, then the other roots.
  CNestingGroup *BikeTree(int axis, const Names &roots, int summary = -1) {
    // The three children are hung below whichever root comes first, so callers must list "Bikes"
    // first. AddLevel makes the second level before the children are added.
    CNestingGroup *g = Nest(axis, roots, summary);
    g->AddLevel(0);
    CTreeMember *bikes = g->m_pFirstRoot;
    for (const char *name : {"Road", "Mountain", "City"}) Child(bikes, name);
    g->Invalidate(TRUE);
    return g;
  }
  // Writes the fields directly and sorts nothing, so a test can still record the unsorted order
  // afterwards and decide itself when Sort() runs. Auto sort is on unless a caller passes 0.
  void Set(int axis, int32_t by, int32_t order, int32_t autoSort = 1) {
    Sorter(axis).m_nSortBy = by;
    Sorter(axis).m_nSortOrder = order;
    Sorter(axis).m_nAutoSort = autoSort;
  }
};

TEST(Sort, LabelSortOrdersFirstLevelAndChildRunsBothWays) {
  for (int32_t order : {SORT_ASCENDING, SORT_DESCENDING}) {
    SortAxes c;
    // Explorer mode would hold the last member of a run in place; with it off the whole run takes
    // part in the sort.
    c.doc->m_bExplorer = 0;
    CNestingGroup *g = c.BikeTree(0, {"Bikes", "Parts", "Apparel"});
    Labels roots = SiblingRun(g->m_pFirstRoot);
    Labels children = SiblingRun(g->m_pFirstRoot->m_pFirstChild);
    c.Set(0, SORT_BY_LABELS, order);
    ASSERT_TRUE(c.Sorter(0).IsSortable());
    EXPECT_EQ(c.Sorter(0).Sort(), 0);
    bool descending = order == SORT_DESCENDING;
    EXPECT_EQ(SiblingRun(g->m_pFirstRoot), Sorted(roots, descending));
    // Looked up by id because after the sort Bikes need not be the first root any more.
    CTreeMember *bikes = g->FindMemberByCategoryId(report_test::CategoryId("Products", "Bikes"));
    ASSERT_NE(bikes, nullptr);
    EXPECT_EQ(SiblingRun(bikes->m_pFirstChild), Sorted(children, descending));
    EXPECT_EQ(c.Sorter(0).m_bSorted, 1);
    // The lists follow the new order.
    EXPECT_EQ(c.Label(0, 0, AXIS_LIST_ACTUAL), SiblingRun(g->m_pFirstRoot)[0]);
  }
}

TEST(Sort, OneFirstLevelMemberKeepsItsPlaceButItsChildrenSort) {
  SortAxes c;
  c.doc->m_bExplorer = 0;
  CNestingGroup *g = c.BikeTree(0, {"Bikes"});
  Labels children = SiblingRun(g->m_pFirstRoot->m_pFirstChild);
  c.Set(0, SORT_BY_LABELS, SORT_ASCENDING);
  c.Sorter(0).Sort();
  // "Bicycles" is the label of the category whose name is "Bikes": the sort and these lists work
  // with labels, the builders and id lookups with names.
  EXPECT_EQ(SiblingRun(g->m_pFirstRoot), Labels{"Bicycles"});
  EXPECT_EQ(SiblingRun(g->m_pFirstRoot->m_pFirstChild), Sorted(children, false));
}

// Cells scripted by the member's cube category: a missing entry is a cell
// without a number.
class ScriptedValues : public CZRDataManager {
public:
  using CZRDataManager::CZRDataManager;
  // Returns DM_VALUE in both branches, so a caller can tell a missing cell from a number just by
  // the status in the value. The opposite member is ignored: a row has the same value in whatever
  // column the key names.
  int GetMemberValue(CZRValue *pValue, int, CTreeMember *pMember, CTreeMember *) override {
    auto it = values.find(pMember->GetCubeId());
    if (it == values.end()) {
      pValue->SetStatus(ZRV_MISSING);
      return DM_VALUE;
    }
    pValue->SetDouble(it->second, ZRV_VALUE);
    return DM_VALUE;
  }
  // Filled by Build from product names and keyed by cube category id, the same id GetCubeId()
  // gives for a member.
  std::map<DWORD, double> values;
};

struct ValueAxes : SortAxes {
  ValueAxes() {
    CCurrentHeapScope scope(Grid().GetHeap());
    data = new ScriptedValues(Grid().GetHeap());
    // The manager is attached to the grid, session and line before it replaces the old one, so the
    // grid never holds one that is not attached.
    data->Attach(&Grid(), Grid().GetSession(), &Line());
    delete Grid().ReplaceDataManager(data);
  }
  // Rows of products, one column (the key); every value but the missing.
  void Build(const Names &rows, const std::map<std::string, double> &cells, int summary = -1) {
    // Rows and the single column must exist before the key is set, because the key is read from
    // column 0 of the displayed list. The key in turn comes before SORT_BY_VALUES, since a value
    // sort without a key is turned off.
    Nest(0, rows, summary);
    Nest(1, {"Wheels"});
    for (auto &[name, value] : cells) data->values[report_test::CategoryId("Products", name)] = value;
    Sorter(0).SetSortKey(A().GetMemberKey(1, 0, AXIS_LIST_DISPLAYED));
    Set(0, SORT_BY_VALUES, SORT_ASCENDING);
  }
  // Ids in the order of the sibling links, not of the axis lists, so it shows what the sort did to
  // the tree itself.
  std::vector<DWORD> Order() {
    std::vector<DWORD> ids;
    for (CTreeMember *p = Group0(0)->m_pFirstRoot; p; p = p->m_pNext) ids.push_back(p->GetCubeId());
    return ids;
  }
  DWORD Id(const std::string &name) { return report_test::CategoryId("Products", name); }
  ScriptedValues *data;
};

TEST(Sort, ValueSortPutsMissingValuesLastBothWays) {
  for (int32_t order : {SORT_ASCENDING, SORT_DESCENDING}) {
    ValueAxes c;
    c.doc->m_bExplorer = 0;
    // Road and City get no value. Ascending gives Parts (-2), Bikes (5), Apparel (9), then Road
    // and City; descending turns the first three around and leaves Road and City behind them in
    // the same order.
    c.Build({"Bikes", "Road", "Parts", "City", "Apparel"}, {{"Bikes", 5}, {"Parts", -2}, {"Apparel", 9}});
    c.Sorter(0).m_nSortOrder = order;
    EXPECT_EQ(c.Sorter(0).Sort(), 0);
    std::vector<DWORD> order3 = c.Order();
    std::vector<DWORD> present = order == SORT_ASCENDING
                                     ? std::vector<DWORD>{c.Id("Parts"), c.Id("Bikes"), c.Id("Apparel")}
                                     : std::vector<DWORD>{c.Id("Apparel"), c.Id("Bikes"), c.Id("Parts")};
    // Stops the test before the iterator range and the indexes below could run past a shorter
    // list.
    ASSERT_EQ(order3.size(), 5u);
    EXPECT_EQ(std::vector<DWORD>(order3.begin(), order3.begin() + 3), present);
    // The two without a number keep their order behind the others.
    EXPECT_EQ(order3[3], c.Id("Road"));
    EXPECT_EQ(order3[4], c.Id("City"));
  }
}

TEST(Sort, ExplorerSummaryStaysLastAfterSortReverseAndValueSort) {
  // The summary's label and value would sort it first.
  for (BOOL explorer : {1, 0}) {
    ValueAxes c;
    c.doc->m_bExplorer = explorer;
    // The summary index 2 makes Bikes the summary, with the lowest value and the first label. In
    // explorer mode the ascending value sort gives Road (2), Parts (3), Bikes (1); otherwise
    // Bikes, Road, Parts.
    c.Build({"Parts", "Road", "Bikes"}, {{"Parts", 3}, {"Road", 2}, {"Bikes", 1}}, 2);
    CTreeMember *summary = c.Group0(0)->LastRoot();
    ASSERT_TRUE(summary->IsSummary());
    // Compares member pointers, so it follows this one member however the run is relinked.
    auto last = [&] { return c.Group0(0)->LastRoot() == summary; };

    c.Sorter(0).Sort();
    EXPECT_EQ(last(), explorer != 0) << "value sort, explorer " << explorer;
    EXPECT_EQ(c.Order().front(), explorer ? c.Id("Road") : c.Id("Bikes"));

    c.Set(0, SORT_BY_LABELS, SORT_ASCENDING);
    c.Sorter(0).Sort();
    EXPECT_EQ(last(), explorer != 0) << "label sort, explorer " << explorer;
    Labels before = SiblingRun(c.Group0(0)->m_pFirstRoot);
    c.Sorter(0).Reverse();
    // The expected order is turned around the same way: in explorer mode all but the last entry,
    // otherwise the whole run.
    std::reverse(before.begin(), explorer ? before.end() - 1 : before.end());
    EXPECT_EQ(SiblingRun(c.Group0(0)->m_pFirstRoot), before) << "reverse, explorer " << explorer;
  }
}

TEST(Sort, ReverseTurnsEveryRunAround) {
  SortAxes c;
  c.doc->m_bExplorer = 0;
  CNestingGroup *g = c.BikeTree(0, {"Bikes", "Parts", "Apparel"});
  Labels roots = SiblingRun(g->m_pFirstRoot);
  Labels children = SiblingRun(g->m_pFirstRoot->m_pFirstChild);
  // Taken before the reversal, after which Bikes is the last root. Reversing relinks the members,
  // so the pointer still leads to the same children.
  CTreeMember *bikes = g->m_pFirstRoot;
  c.Sorter(0).Reverse();
  std::reverse(roots.begin(), roots.end());
  std::reverse(children.begin(), children.end());
  EXPECT_EQ(SiblingRun(g->m_pFirstRoot), roots);
  EXPECT_EQ(SiblingRun(bikes->m_pFirstChild), children);
  EXPECT_EQ(c.Label(0, 0, AXIS_LIST_ACTUAL), roots[0]);
}

TEST(Sort, ApplyingSettingsReversesOrSortsByWhatChanged) {
  // Starting unsorted with labels ascending, the record changes auto sort
  // and order as given; "reverse" and "sort" differ on this run.
  struct Case {
    const char *name;
    int32_t autoBefore, autoSort, sortOrder;
    // What the tree must show afterwards: the order as built, that order turned around, or a real
    // sort in the requested direction.
    enum { kNone, kReverse, kSort } expect;
  };
  // A changed order reverses the run if auto sort was on before, even when the same record turns
  // it off, because the run then counts as already sorted. If auto sort was off, it sorts. Turning
  // auto sort off by itself moves nothing, and a record without changes sorts again.
  const Case cases[] = {
      {"order only, auto on", 1, 1, SORT_DESCENDING, Case::kReverse},
      {"order only, auto off", 0, 0, SORT_DESCENDING, Case::kSort},
      {"auto turned off", 1, 0, SORT_ASCENDING, Case::kNone},
      {"auto turned on", 0, 1, SORT_ASCENDING, Case::kSort},
      {"order and auto, now off", 1, 0, SORT_DESCENDING, Case::kReverse},
      {"order and auto, now on", 0, 1, SORT_DESCENDING, Case::kSort},
      {"nothing changed", 1, 1, SORT_ASCENDING, Case::kSort},
  };
  for (const Case &k : cases) {
    SortAxes c;
    c.doc->m_bExplorer = 0;
    CNestingGroup *g = c.Nest(0, {"Parts", "Bikes", "Apparel"});
    // Nothing sorts the run here, so a reversal works on the order as built and cannot be mistaken
    // for a descending sort.
    c.Set(0, SORT_BY_LABELS, SORT_ASCENDING, k.autoBefore);
    Labels before = SiblingRun(g->m_pFirstRoot);
    // One record per axis. They are filled from the controller first, so that the two fields set
    // below are the sole differences it can find.
    SortSettings records[3];
    c.Sorter(0).GetSettings(records);
    records[0].autoSort = k.autoSort;
    records[0].sortOrder = k.sortOrder;
    c.Sorter(0).ApplySettings(records, 0);
    Labels expected = before;
    if (k.expect == Case::kReverse) std::reverse(expected.begin(), expected.end());
    if (k.expect == Case::kSort) expected = Sorted(before, k.sortOrder == SORT_DESCENDING);
    EXPECT_EQ(SiblingRun(g->m_pFirstRoot), expected) << k.name;
    EXPECT_EQ(c.Sorter(0).m_nSortOrder, k.sortOrder) << k.name;
    EXPECT_EQ(c.Sorter(0).m_nAutoSort, k.autoSort) << k.name;
  }
}

TEST(Sort, ReporterModePlacesTheLastMemberOfEveryRun) {
  SortAxes c;
  c.doc->m_bExplorer = 1;
  CNestingGroup *g = c.BikeTree(0, {"Bikes", "Parts", "Apparel"});
  c.Set(0, SORT_BY_LABELS, SORT_ASCENDING);
  c.Sorter(0).Sort();
  Labels roots = SiblingRun(g->m_pFirstRoot);
  // Apparel was built as the last root and stays there, although its label belongs before that of
  // Parts.
  ASSERT_EQ(roots.back(), "Cycling apparel") << "explorer mode kept the last member";
  c.doc->m_bExplorer = 0;
  // Changing the flag alone moves nothing; this call makes the axes take up the new mode and sort
  // the member that had been held back into its place.
  c.A().SetExplorerMode();
  EXPECT_EQ(SiblingRun(g->m_pFirstRoot), Sorted(roots, false));
  CTreeMember *bikes = g->FindMemberByCategoryId(report_test::CategoryId("Products", "Bikes"));
  Labels children = SiblingRun(bikes->m_pFirstChild);
  // The run is compared with a sorted copy of itself, so this checks the order and not which
  // children are there.
  EXPECT_EQ(children, Sorted(children, false));
  // Without auto sort nothing moves.
  SortAxes d;
  d.doc->m_bExplorer = 1;
  CNestingGroup *h = d.Nest(0, {"Parts", "Bikes", "Apparel"});
  Labels kept = SiblingRun(h->m_pFirstRoot);
  d.Set(0, SORT_BY_LABELS, SORT_ASCENDING, 0);
  d.doc->m_bExplorer = 0;
  d.A().SetExplorerMode();
  EXPECT_EQ(SiblingRun(h->m_pFirstRoot), kept);
}

TEST(Sort, WhatCannotBeSortedIsNeitherRunNorWritten) {
  struct Case {
    const char *name;
    int axis;
    int32_t by, order;
    bool nested;
  };
  // Each case breaks one condition of a sortable axis: an order, a sort kind, and for values an
  // axis that is neither the layers nor nested. The other settings are valid, so a refusal can be
  // traced to the one named.
  const Case cases[] = {
      {"no order", 0, SORT_BY_LABELS, SORT_ORDER_NONE, false},
      {"no sort", 0, SORT_BY_NONE, SORT_ASCENDING, false},
      {"values on layers", 2, SORT_BY_VALUES, SORT_ASCENDING, false},
      {"values on a nested axis", 0, SORT_BY_VALUES, SORT_ASCENDING, true},
  };
  for (const Case &k : cases) {
    SortAxes c;
    c.doc->m_bExplorer = 0;
    if (k.nested)
      c.Cross(k.axis, {"Parts", "Bikes"}, {"Road", "City"});
    else
      c.Nest(k.axis, {"Parts", "Bikes"});
    // The opposite axis needs a member so that a valid key can be set below; a value sort is then
    // refused for its axis and not for a lacking key.
    c.Nest(k.axis == 1 ? 0 : 1, {"Wheels"});
    Labels before = c.Labels(k.axis, AXIS_LIST_ACTUAL);
    c.Sorter(k.axis).SetSortKey(c.A().GetMemberKey(k.axis == 1 ? 0 : 1, 0, AXIS_LIST_DISPLAYED));
    c.Set(k.axis, k.by, k.order);
    EXPECT_FALSE(c.Sorter(k.axis).IsSortable()) << k.name;
    // 0 is no proof that anything was sorted: Sort() also returns it when there was nothing it
    // could do. The order and m_bSorted show the difference.
    EXPECT_EQ(c.Sorter(k.axis).Sort(), 0) << k.name;
    EXPECT_EQ(c.Labels(k.axis, AXIS_LIST_ACTUAL), before) << k.name;
    EXPECT_EQ(c.Sorter(k.axis).m_bSorted, 0) << k.name;
    // Forced on, so that the missing element further down comes from the axis not being sortable
    // and not from the flag being 0.
    c.Sorter(k.axis).m_bSorted = 1;
    CXMLDocument out;
    CXMLElement *axis = out.GetRoot()->AddChild("ReportAxis");
    c.Sorter(k.axis).WriteXml(axis);
    EXPECT_EQ(axis->FindChild("SortController"), nullptr) << k.name;
  }
  SortAxes empty;
  empty.Set(0, SORT_BY_LABELS, SORT_ASCENDING);
  EXPECT_FALSE(empty.Sorter(0).IsSortable()) << "an empty axis";
}

TEST(Sort, AKeyOffTheOppositeAxisTurnsTheValueSortOff) {
  ValueAxes c;
  c.doc->m_bExplorer = 0;
  c.Build({"Parts", "Bikes"}, {{"Parts", 1}, {"Bikes", 2}});
  // A key naming no member of the opposite axis: a row's.
  CZRRawBuffer other(1);
  // The key of row 0, copied into a buffer of the test's own. It is well formed but names a
  // product, which the column axis does not hold.
  CZRByteStream *parts = c.A().GetMemberKey(0, 0, AXIS_LIST_DISPLAYED);
  other.AppendBytes(*parts, 0, parts->GetLength());
  // Remembered before the call because setting the key switches the current heap while it copies;
  // the comparison shows that it is restored.
  CPrivateHeap *heap = CPrivateHeap::GetCurrent();
  c.Sorter(0).SetSortKey(&other);
  EXPECT_EQ(CPrivateHeap::GetCurrent(), heap) << "the heap switched off for the copy is back";
  // Refresh looks the key up on the opposite axis. As it is not found, both the sort kind and the
  // key are dropped.
  c.Sorter(0).Refresh();
  EXPECT_EQ(c.Sorter(0).m_nSortBy, SORT_BY_NONE);
  EXPECT_EQ(c.Sorter(0).GetSortKey(), nullptr);

  // Found at the sort instead: the sort is turned off there.
  c.Sorter(0).SetSortKey(&other);
  c.Set(0, SORT_BY_VALUES, SORT_ASCENDING);
  std::vector<DWORD> before = c.Order();
  c.Sorter(0).Sort();
  EXPECT_EQ(c.Order(), before);
  EXPECT_EQ(c.Sorter(0).m_nSortBy, SORT_BY_NONE);

  // No key at all turns a value sort off.
  c.Set(0, SORT_BY_VALUES, SORT_ASCENDING);
  // A null key switches the sort off at once, without waiting for a refresh or a sort.
  c.Sorter(0).SetSortKey(nullptr);
  EXPECT_EQ(c.Sorter(0).m_nSortBy, SORT_BY_NONE);
}

TEST(Sort, RefreshSortsAPendingAxisInSortState) {
  SortAxes c;
  c.doc->m_bExplorer = 0;
  CNestingGroup *g = c.Nest(0, {"Parts", "Bikes", "Apparel"});
  Labels before = SiblingRun(g->m_pFirstRoot);
  c.Set(0, SORT_BY_LABELS, SORT_ASCENDING);
  c.Sorter(0).m_bResortPending = 1;
  c.Axis(0).SetSortState(0, 0, -1);
  // Set again after the sort state, so the request is certainly pending when Refresh runs,
  // whatever SetSortState did to it. Refresh then drops the request although state 0 lets it sort
  // nothing.
  c.Sorter(0).m_bResortPending = 1;
  c.Sorter(0).Refresh();
  EXPECT_EQ(SiblingRun(g->m_pFirstRoot), before) << "sort state 0: no sort";
  EXPECT_EQ(c.Sorter(0).m_bResortPending, 0);
  // Going from state 0 to 1 raises the request by itself; the test does not set the flag this
  // time.
  c.Axis(0).SetSortState(1, 0, -1);
  EXPECT_EQ(c.Sorter(0).m_bResortPending, 1) << "a changed sort state asks for a sort";
  // The datagrid's refresh re-applies it.
  c.Grid().Refresh(0);
  EXPECT_EQ(SiblingRun(g->m_pFirstRoot), Sorted(before, false));
  EXPECT_EQ(c.Sorter(0).m_bResortPending, 0);
}

TEST(Sort, SortStateTwoKeepsAnUnorderedRankUnderTheSort) {
  SortAxes c;
  c.Nest(0, {"Parts", "Bikes"});
  c.Set(0, SORT_BY_LABELS, SORT_ASCENDING, 0);
  c.Axis(0).SetSortState(1, 0, -1);
  // The last argument is 0, a rank without an order, so state 2 is not taken and the axis stays in
  // state 1. Auto sort, set to 0 above, is on by then.
  c.Axis(0).SetSortState(2, 1, 0);
  EXPECT_EQ(c.Axis(0).GetSortState(), 1);
  EXPECT_EQ(c.Sorter(0).m_nAutoSort, 1);
  // The same call with an ordered rank does move the axis to state 2.
  c.Axis(0).SetSortState(2, 1, 1);
  EXPECT_EQ(c.Axis(0).GetSortState(), 2);
}

// ---- the SortController element ----------------------------------------------------------------

CXMLElement *Element(CXMLDocument &xml, const std::string &attributes) {
  std::string text = "<?xml version=\"1.0\"?><ReportAxis><SortController " + attributes + "/></ReportAxis>";
  // The source reads from the local string, which is fine because parsing ends before the function
  // returns. The document is the caller's, and the returned element must not be used after it is
  // gone.
  CXMLTextSource source(text.c_str());
  EXPECT_TRUE(xml.Parse(source)) << text;
  return xml.FindElement("ReportAxis");
}

// An absent SortOrder reads as ascending, but a word that is not known, such as "Descending" with
// a capital, leaves the order and kind at none. AutoSort is looser: "TRUE" and "1" both turn it
// on, any case of true included, and "yes" turns it off.
TEST(Sort, ElementWordsAreReadExactly) {
  struct Case {
    const char *attributes;
    int32_t order, by, autoSort;
  };
  // The controller starts at order 0, by 0, auto 1.
  const Case cases[] = {
      {"SortBy=\"labels\"", SORT_ASCENDING, SORT_BY_LABELS, 1},
      {"SortOrder=\"descending\" SortBy=\"values\" AutoSort=\"false\"", SORT_DESCENDING, SORT_BY_VALUES, 0},
      {"SortOrder=\"Descending\" SortBy=\"Labels\"", SORT_ORDER_NONE, SORT_BY_NONE, 1},
      {"SortOrder=\"ascending\" AutoSort=\"TRUE\"", SORT_ASCENDING, SORT_BY_NONE, 1},
      {"AutoSort=\"1\"", SORT_ASCENDING, SORT_BY_NONE, 1},
      {"AutoSort=\"yes\"", SORT_ASCENDING, SORT_BY_NONE, 0},
  };
  for (const Case &k : cases) {
    SortAxes c;
    CXMLDocument xml;
    CSortController &s = c.Sorter(0);
    s.ReadXml(Element(xml, k.attributes));
    EXPECT_EQ(s.m_nSortOrder, k.order) << k.attributes;
    EXPECT_EQ(s.m_nSortBy, k.by) << k.attributes;
    EXPECT_EQ(s.m_nAutoSort, k.autoSort) << k.attributes;
  }
  // No element changes nothing.
  SortAxes c;
  CXMLDocument xml;
  CXMLTextSource source("<?xml version=\"1.0\"?><ReportAxis/>");
  ASSERT_TRUE(xml.Parse(source));
  // None of the three values is what the controller starts with, so a reset by ReadXml would show.
  c.Set(0, SORT_BY_LABELS, SORT_DESCENDING, 0);
  c.Sorter(0).ReadXml(xml.FindElement("ReportAxis"));
  EXPECT_EQ(c.Sorter(0).m_nSortOrder, SORT_DESCENDING);
  EXPECT_EQ(c.Sorter(0).m_nAutoSort, 0);
}

TEST(Sort, ElementRoundTripsThroughAReport) {
  struct Case {
    int32_t by, order, autoSort;
    const char *orderWord;  // null: not written
    const char *keyAttribute;
  };
  // Ascending is the order assumed when the word is absent, so it is not written. The key is set
  // in each case, yet its RefId is expected just for the value sort.
  const Case cases[] = {
      {SORT_BY_LABELS, SORT_ASCENDING, 1, nullptr, nullptr},
      {SORT_BY_LABELS, SORT_DESCENDING, 0, "descending", nullptr},
      {SORT_BY_VALUES, SORT_DESCENDING, 1, "descending", "RefId"},
  };
  for (const Case &k : cases) {
    const std::string text = report_test::GridReport({{{"Regions", "France"}, {"Regions", "Brazil"}}},
                                                     {{"Channels", "Retail"}, {"Channels", "Online"}});
    report_test::LoadedReport r(text);
    ASSERT_EQ(r.failure, "");
    CReportAxes &axes = *r.Grid().GetAxes();
    CSortController &s = *axes.GetAxis(0)->GetSortController();
    // Column 1 is Online, which explains the id the saved RefId is compared with and the index 1
    // expected after reading back.
    s.SetSortKey(axes.GetMemberKey(1, 1, AXIS_LIST_DISPLAYED));
    s.m_nSortBy = k.by;
    s.m_nSortOrder = k.order;
    s.m_nAutoSort = k.autoSort;
    // Puts the axis in sort state 1, which the save records as RankOrSort="Sort".
    axes.GetAxis(0)->SetSortState(1, 0, -1);
    ASSERT_EQ(s.Sort(), 0);
    std::string saved = r.Save();
    CXMLDocument xml;
    CXMLTextSource source(saved.c_str());
    ASSERT_TRUE(xml.Parse(source));
    CXMLElement *axis = xml.FindElement((std::string(kReportLayoutElement) + ".ReportAxis").c_str());
    ASSERT_NE(axis, nullptr);
    CXMLElement *element = axis->FindChild("SortController");
    ASSERT_NE(element, nullptr) << saved;
    // The null default tells an absent attribute from an empty one; the comparison below then
    // turns null into an empty string on both sides.
    const char *orderWord = element->GetAttribute("SortOrder", nullptr);
    EXPECT_EQ(orderWord ? std::string(orderWord) : "", k.orderWord ? k.orderWord : "");
    EXPECT_STREQ(element->GetAttribute("AutoSort", ""), k.autoSort ? "true" : "false");
    EXPECT_EQ(element->GetAttribute("RefId", nullptr) != nullptr, k.keyAttribute != nullptr);
    if (k.keyAttribute) {
      EXPECT_EQ(std::string(element->GetAttribute("RefId", "")),
                std::to_string(report_test::CategoryId("Channels", "Online")));
    }
    EXPECT_STREQ(axis->GetAttribute("RankOrSort", ""), "Sort");

    // Read back into a second report: the same settings and key.
    // The saved layout in place of the first one.
    const std::string open = std::string("<") + kReportLayoutElement, close = "</" + open.substr(1) + ">";
    // Takes everything from the layout's opening tag to the end of the save, so it relies on the
    // layout being the last thing Save() writes. The data pool in front of it comes from the first
    // report's text.
    std::string layout = saved.substr(saved.find(open));
    size_t from = text.find(open), to = text.find(close) + close.size();
    report_test::LoadedReport again(text.substr(0, from) + layout + text.substr(to));
    ASSERT_EQ(again.failure, "") << saved;
    CReportAxes &axes2 = *again.Grid().GetAxes();
    CSortController &t = *axes2.GetAxis(0)->GetSortController();
    EXPECT_EQ(t.m_nSortBy, k.by);
    EXPECT_EQ(t.m_nSortOrder, k.order);
    EXPECT_EQ(t.m_nAutoSort, k.autoSort);
    if (k.by == SORT_BY_VALUES) {
      ASSERT_NE(t.GetSortKey(), nullptr);
      EXPECT_EQ(axes2.FindMemberByKey(1, 0, t.GetSortKey(), AXIS_LIST_DISPLAYED), 1);
    }
    EXPECT_EQ(axes2.GetAxis(0)->GetSortState(), 1);
    EXPECT_EQ(again.Save(), saved) << "a second save writes the same";
  }
}

// ---- a value sort the cube predicts -------------------------------------------------------------

// Countries in the order of their revenue sold through the channel; countries
// without such facts are left out.
std::vector<DWORD> SqlOrder(const std::vector<DWORD> &countries, DWORD channel, bool descending) {
  std::string list;
  for (DWORD id : countries) list += (list.empty() ? "" : ",") + std::to_string(id);
  // Countries without facts in the channel form no group and so are absent from the result, which
  // is how the caller learns which ones have a missing value.
  std::string sql = "SELECT country FROM facts WHERE channel = " + std::to_string(channel) + " AND country IN (" +
                    list + ") GROUP BY country ORDER BY sum(revenue) " + (descending ? "DESC" : "ASC");
  std::string path = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
  sqlite3 *db = nullptr;
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value and cannot stand in a
  // function that returns one. After a failed prepare the statement is still null, so the loop
  // ends at once and the result is empty.
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
  std::vector<DWORD> out;
  while (s && sqlite3_step(s) == SQLITE_ROW) out.push_back(DWORD(sqlite3_column_int64(s, 0)));
  // The statement goes first: sqlite3_close refuses to close a connection that still has an open
  // statement.
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

TEST(Sort, ValueSortFollowsTheCubeWithMissingValuesLast) {
  const char *names[] = {"Brazil", "France", "Japan", "Germany", "United States", "Sweden"};
  report_test::Names rows;
  std::vector<DWORD> ids;
  for (const char *n : names) {
    rows.push_back({"Regions", n});
    ids.push_back(report_test::CategoryId("Regions", n));
  }
  DWORD online = report_test::CategoryId("Channels", "Online");
  for (int32_t order : {SORT_ASCENDING, SORT_DESCENDING}) {
    report_test::LoadedReport r(report_test::GridReport({rows}, {{"Channels", "Retail"}, {"Channels", "Online"}}));
    ASSERT_EQ(r.failure, "");
    r.doc->m_bExplorer = 0;
    CReportAxes &axes = *r.Grid().GetAxes();
    CSortController &s = *axes.GetAxis(0)->GetSortController();
    // Column 1 is Online, the same channel the SQL query filters on.
    s.SetSortKey(axes.GetMemberKey(1, 1, AXIS_LIST_DISPLAYED));
    s.m_nSortBy = SORT_BY_VALUES;
    s.m_nSortOrder = order;
    ASSERT_EQ(s.Sort(), 0);
    std::vector<DWORD> got;
    for (int i = 0; i < axes.GetMemberCount(0, AXIS_LIST_ACTUAL); ++i)
      got.push_back(axes.GetMemberCategoryId(0, i, 0, AXIS_LIST_ACTUAL));
    std::vector<DWORD> expected = SqlOrder(ids, online, order == SORT_DESCENDING);
    // Without a country lacking online sales the test would pass without ever reaching the
    // missing-value rule.
    ASSERT_LT(expected.size(), ids.size()) << "some country sells nothing online";
    // Missing countries are added in the order of the rows as built, for both directions, since
    // the sort keeps their order and puts them last.
    for (DWORD id : ids)
      if (std::find(expected.begin(), expected.end(), id) == expected.end()) expected.push_back(id);
    EXPECT_EQ(got, expected) << "order " << order;
  }
}

TEST(Sort, AxesApplyAndCollectSettings) {
  SortAxes c;
  c.doc->m_bExplorer = 0;
  CNestingGroup *rows = c.Nest(0, {"Parts", "Bikes", "Apparel"});
  CNestingGroup *columns = c.Nest(1, {"Wheels", "Brakes"});
  Labels rowLabels = SiblingRun(rows->m_pFirstRoot), columnLabels = SiblingRun(columns->m_pFirstRoot);
  // Given a value other than 0 so that the reset by ApplySort can be seen.
  c.Grid().GetDataManager()->m_nStateWords[0] = 7;
  // The third record stays as constructed, with no sort kind, and stands for the layers.
  SortSettings spec[3];
  spec[0].sortBy = SORT_BY_LABELS;
  spec[0].sortOrder = SORT_DESCENDING;
  spec[1].sortBy = SORT_BY_LABELS;
  spec[1].sortOrder = SORT_ASCENDING;
  // One axis: only the one opposite the given axis (columns for rows).
  c.A().ApplySort(spec, 0, 1, 0);
  // Axis 0 was given together with the one-axis argument, so the columns are sorted and the rows
  // stay as they were.
  EXPECT_EQ(SiblingRun(rows->m_pFirstRoot), rowLabels);
  EXPECT_EQ(SiblingRun(columns->m_pFirstRoot), Sorted(columnLabels, false));
  EXPECT_EQ(c.Axis(1).GetSortState(), 0) << "one axis leaves the sort state";
  EXPECT_EQ(c.Grid().GetDataManager()->m_nStateWords[0], 0);
  // With the third argument 0 each axis takes its own record, and the axes that have a sort kind
  // move to sort state 1.
  c.A().ApplySort(spec, 0, 0, 0);
  EXPECT_EQ(SiblingRun(rows->m_pFirstRoot), Sorted(rowLabels, true));
  EXPECT_EQ(c.Axis(0).GetSortState(), 1);
  EXPECT_EQ(c.Axis(2).GetSortState(), 0) << "an entry of kind 0";
  SortSettings got[3];
  c.A().GetSortSettings(got);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(got[axis].sortBy, spec[axis].sortBy) << axis;
    EXPECT_EQ(got[axis].sortOrder, spec[axis].sortOrder) << axis;
  }
  // No records at all clears the settings: the rows lose their sort kind and the columns their
  // order.
  c.A().ApplySort(nullptr, 0, 0, 0);
  c.A().GetSortSettings(got);
  EXPECT_EQ(got[0].sortBy, SORT_BY_NONE);
  EXPECT_EQ(got[1].sortOrder, SORT_ORDER_NONE);
}

}  // namespace
