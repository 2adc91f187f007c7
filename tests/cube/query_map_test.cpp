// The saved queries and value filters of a report's QueryList, read and
// written back through the query map.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "ValueFilter.h"
#include "cube/query_fixture.h"

namespace query_map_test {
namespace {

using namespace query_test;

// Each child of the list as "Name:Key".
std::vector<std::string> Children(CXMLElement *list) {
  // A null list gives an empty result. Key is preferred, then Name, then nothing, so an element
  // with neither attribute shows as its name and a bare colon.
  std::vector<std::string> out;
  for (CXMLElement *p = list ? list->GetFirstChild() : nullptr; p; p = p->GetNextSibling())
    out.push_back(std::string(p->GetName()) + ":" + p->GetAttribute("Key", p->GetAttribute("Name", "")));
  return out;
}

// The attributes of an element, "name=value" in order.
std::vector<std::string> Attributes(CXMLElement *element) {
  // A null element gives an empty result. The comparisons in the tests are between vectors, so
  // they fix the order of the attributes as well as their values.
  std::vector<std::string> out;
  for (CXMLAttribute *a = element ? element->GetFirstAttribute() : nullptr; a; a = a->GetNext())
    out.push_back(std::string(a->GetName()) + "=" + a->GetValueText());
  return out;
}

// Products has index 1 in this pool, which is what Dimension="1" and SearchDim="1" in the tests
// below refer to.
std::string Pool() {
  return DataPool({{"Products", "Bikes"}, {"Products", "Road"}, {"Regions", "All regions"}, {"Regions", "Europe"},
                   {"Measures", "Revenue"}, {"Years", "2024"}, {"Channels", "Online"}},
                  {{"Products", "Type"}, {"Products", "Product"}});
}

TEST(QueryMap, QueriesGoBackInTheReverseOfTheMapsOrder) {
  // Key 1 lies in bucket 0, key 20 in bucket 1: 20 is written first.
  Loaded r(Text(Pool(), "<QueryList><ParentageQuery Key=\"1\" Type=\"0\" RefId=\"" + Id("Products", "Bikes") +
                            "\"/><FindQuery Key=\"20\" Alias=\"\" QueryString=\"RB\"/></QueryList>"));
  ASSERT_EQ(r.failure, "");
  // The expected order depends on the buckets the keys fall into, so changing a key here may
  // change it.
  EXPECT_EQ(Children(r.SavedStandard()->FindChild("QueryList")),
            (std::vector<std::string>{"FindQuery:20", "ParentageQuery:1"}));
  // Type 0 reads as all descendants and goes back as 0.
  auto *parentage = r.Query<CParentageQuery>(1);
  ASSERT_NE(parentage, nullptr);
  EXPECT_TRUE(parentage->m_bDescendants);
  // This reads a second, fresh save. The flag checked above has to be turned back into the number
  // 0 for it to pass.
  EXPECT_STREQ(r.SavedStandard()->FindChild("QueryList.ParentageQuery")->GetAttribute("Type", ""), "0");
}

TEST(QueryMap, TheFirstOfTwoQueriesOfOneKeyIsKept) {
  // The fragment ends with the closing tag of AdvancedSubset, so the two opening tags below are
  // left open on purpose and each is closed by it.
  std::string subset = "<Level RefId=\"" + std::to_string(LevelId("Type")) + "\"/></AdvancedSubset>";
  Loaded r(Text(Pool(), "<QueryList><AdvancedSubset Key=\"3\" Alias=\"first\" Dimension=\"1\">" + subset +
                            "<AdvancedSubset Key=\"259\" Alias=\"second\" Dimension=\"1\">" + subset + "</QueryList>"));
  ASSERT_EQ(r.failure, "");
  // 259 is 256 + 3, so cutting it to a byte makes it collide with the first key.
  EXPECT_EQ(r.Map().GetCount(), 1) << "Key keeps its low byte: 259 is 3";
  auto *query = r.Query<CQualifyQuery>(3);
  ASSERT_NE(query, nullptr);
  // The alias tells the two apart: the later query is dropped and does not replace the earlier
  // one.
  EXPECT_STREQ(query->m_strAlias, "first");
  // The display name is separate from the alias and has its own number, 4 for key 3.
  EXPECT_STREQ(query->m_strDisplayName, "Subset 4");
  // Dropping the second query must not release the key, which the first one still holds.
  EXPECT_TRUE(r.Map().GetKeyTable().Has(3));
  EXPECT_EQ(Children(r.SavedStandard()->FindChild("QueryList")), (std::vector<std::string>{"AdvancedSubset:3"}));
}

// Three reports cover the cases: no StandardReporting at all, a list with a value filter alone,
// and a set together with a query.
TEST(QueryMap, StandardReportingIsAlwaysWrittenAndAQueryListOnlyWithAQuery) {
  {
    // The input lacks the StandardReporting element, so the one found after saving was made by the
    // writer and not carried over.
    Loaded r(Text(Pool(), "", false));
    ASSERT_EQ(r.failure, "");
    CXMLElement *standard = r.SavedStandard();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->GetChildCount(), 0);
  }
  {
    // Value filters without a saved query: nothing could refer to them.
    Loaded r(Text(Pool(), "<QueryList><ValueFilter Name=\"top\" Dimension=\"" + Id("Regions", "All regions") +
                              "\"/></QueryList>"));
    ASSERT_EQ(r.failure, "");
    // The filter was read, so the missing list below comes from the writing side and not from a
    // filter lost on loading.
    EXPECT_EQ(r.Map().GetController()->GetCount(), 1);
    CXMLElement *standard = r.SavedStandard();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->FindChild("QueryList"), nullptr);
  }
  {
    // The sets of a reporter-mode report go before the list.
    Loaded r(Text(Pool(), "<Set QueryKey=\"1\"/><QueryList><ParentageQuery Key=\"1\" RefId=\"" +
                              Id("Products", "Bikes") + "\"/></QueryList>"),
             true);
    ASSERT_EQ(r.failure, "");
    // The set has a QueryKey but neither Key nor Name, and the list has none of these, so both
    // show nothing after the colon.
    EXPECT_EQ(Children(r.SavedStandard()), (std::vector<std::string>{"Set:", "QueryList:"}));
  }
}

TEST(QueryMap, ValueFiltersWriteWhatDiffersFromTheDefaults) {
  // Filter a spells out the default Count and Value, b sets others, c brings its own UniqueId, and
  // the last names an unknown dimension. The query put before them in the list is needed, since
  // without one no QueryList would be saved.
  std::string filters =
      "<ValueFilter Name=\"a\" Dimension=\"" + Id("Regions", "All regions") + "\" Measure=\"" +
      Id("Measures", "Revenue") + "\" Type=\"0\" Operator=\"0\" Count=\"10\" Value=\"-2147483648\"/>"
      "<ValueFilter Name=\"b\" Dimension=\"" + Id("Regions", "All regions") + "\" Type=\"2\" Operator=\"7\" "
      "Count=\"3\" Value=\"100.5\" BetweenValue=\"2000\"/>"
      "<ValueFilter Name=\"c\" Dimension=\"" + Id("Regions", "All regions") + "\" UniqueId=\"7\"/>"
      "<ValueFilter Name=\"lost\" Dimension=\"99999\"/>";
  Loaded r(Text(Pool(), "<QueryList><ParentageQuery Key=\"1\" RefId=\"" + Id("Products", "Bikes") + "\"/>" + filters +
                            "</QueryList>"));
  ASSERT_EQ(r.failure, "");
  CValueFilterController &filters_ = *r.Map().GetController();
  ASSERT_EQ(filters_.GetCount(), 3) << "a filter of a dimension the cube lacks is dropped";
  // Filters a and b have no saved UniqueId, so they keep the numbers given while reading, 0 and 1.
  // The saved 7 of c wins over its own.
  EXPECT_EQ(filters_.GetAt(0)->m_nUniqueId, 0);
  EXPECT_EQ(filters_.GetAt(1)->m_nUniqueId, 1);
  EXPECT_EQ(filters_.GetAt(2)->m_nUniqueId, 7);
  EXPECT_EQ(filters_.GetAt(0)->m_dwCount, 10u);
  EXPECT_EQ(filters_.GetAt(0)->m_dValue, CValueFilter::kNoValue);
  EXPECT_EQ(filters_.GetAt(1)->m_dwCount, 3u);
  EXPECT_EQ(filters_.GetAt(1)->m_dBetweenValue, 2000.0);

  // A new filter of the document writes its name and its unique id only.
  auto *fresh = new CValueFilter(r.doc.get());
  fresh->m_strName = "new";
  // After Add the test leaves the filter to the controller and does not delete it. Add is also
  // what gives it its unique id.
  filters_.Add(fresh);
  // Reading took 0 for a, 1 for b, 2 for c (then replaced by 7) and 3 for the dropped filter, so
  // the next is 4. The saved 7 does not move the counter.
  EXPECT_EQ(fresh->m_nUniqueId, 4) << "every filter read took an id, the dropped one and the one read over too";

  CXMLElement *list = r.SavedStandard()->FindChild("QueryList");
  ASSERT_NE(list, nullptr);
  std::vector<std::vector<std::string>> written;
  // The walk goes by element name, so the ParentageQuery in the same list is passed over.
  for (CXMLElement *p = list->FindChild("ValueFilter"); p; p = p->FindNextSibling("ValueFilter"))
    written.push_back(Attributes(p));
  // This has to stop the test when it fails, because the checks below index up to written[3].
  ASSERT_EQ(written.size(), 4u);
  // Count 10 and Value -2147483648 are the defaults: not written.
  EXPECT_EQ(written[0], (std::vector<std::string>{"Name=a", "Dimension=" + Id("Regions", "All regions"),
                                                  "Measure=" + Id("Measures", "Revenue"), "Type=0", "Operator=0",
                                                  "UniqueId=0"}));
  // Filter b has no measure, so its attributes run Name, Dimension, Type, Operator, Count, and
  // Count stands at index 4.
  EXPECT_EQ(written[1][4], "Count=3");
  EXPECT_EQ(written[3], (std::vector<std::string>{"Name=new", "UniqueId=4"}));
}

TEST(QueryMap, SelectedCategoriesEndAsTheContextRoots) {
  // Three selected categories against the context roots (every entry of
  // the dimension line but the filtered dimension's: the line holds two
  // measure slots): the roots win.
  Loaded r(Text(Pool(), "<QueryList><ParentageQuery Key=\"1\" RefId=\"" + Id("Products", "Bikes") +
                            "\"/><ValueFilter Name=\"v\" Dimension=\"" + Id("Regions", "All regions") +
                            "\" Measure=\"" + Id("Measures", "Revenue") + "\"><SelectedCat RefId=\"" +
                            Id("Years", "2024") + "\"/><SelectedCat RefId=\"" + Id("Products", "Bikes") +
                            "\"/><SelectedCat RefId=\"" + Id("Channels", "Online") + "\"/><SelectedCat/>" +
                            "</ValueFilter></QueryList>"));
  ASSERT_EQ(r.failure, "");
  CValueFilter *filter = r.Map().GetController()->Find(0);
  ASSERT_NE(filter, nullptr);
  // The order is that of the dimension line, with Regions left out as the filter's own dimension
  // and Measures there twice for the two measure slots.
  std::vector<DWORD> roots{RootId("Years"), RootId("Products"), RootId("Channels"), RootId("Measures"),
                           RootId("Measures")};
  EXPECT_EQ(Ids(*filter->m_pContextRoots), roots);
  // None of the three saved choices survives: 2024, Bikes and Online give way to the roots of
  // their dimensions, and the measure roots are added.
  EXPECT_EQ(Ids(*filter->m_pSelected), roots);
  // The SelectedCat without a RefId does not make the filter invalid.
  EXPECT_FALSE(filter->IsInvalid());
}

TEST(QueryMap, FindQueryOptionsAndScope) {
  // The quotes are part of the string, since it is placed directly after SearchCat= and RefId=
  // below.
  std::string unknown = "\"123456789\"";
  // Key 1 carries the options and a dimension, key 2 no scope, key 3 a known category. Keys 4 to 6
  // refer to something that cannot be found: an unknown category, dimension index 17 of a pool of
  // five, and an unknown RefId.
  Loaded r(Text(Pool(), "<QueryList>"
                        "<FindQuery Key=\"1\" Alias=\"a\" QueryString=\"RB\" MatchWhole=\"TRUE\" WildCards=\"1\" "
                        "MatchCase=\"yes\" SearchDim=\"1\"/>"
                        "<FindQuery Key=\"2\" Alias=\"\" QueryString=\"RB\"/>"
                        "<FindQuery Key=\"3\" Alias=\"\" QueryString=\"RB\" SearchCat=\"" + Id("Products", "Road") + "\"/>"
                        "<FindQuery Key=\"4\" Alias=\"\" QueryString=\"RB\" SearchCat=" + unknown + "/>"
                        "<FindQuery Key=\"5\" Alias=\"\" QueryString=\"RB\" SearchDim=\"17\"/>"
                        "<ParentageQuery Key=\"6\" Type=\"2\" RefId=" + unknown + "/>"
                        "</QueryList>"));
  ASSERT_EQ(r.failure, "");
  auto *first = r.Query<CFindQuery>(1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->m_bMatchWhole);
  EXPECT_TRUE(first->m_bWildCards);
  EXPECT_FALSE(first->m_bMatchCase) << "only true or 1 set an option";
  EXPECT_STREQ(first->m_strSearch, "Products");
  // With neither SearchDim nor SearchCat the search covers all dimensions, and that counts as a
  // usable scope: the state of this query is 1 below.
  EXPECT_STREQ(r.Query<CFindQuery>(2)->m_strSearch, "All dimensions");
  EXPECT_EQ(r.Query<CFindQuery>(3)->m_searchCategory.GetId(), CategoryId("Products", "Road"));
  // A query whose reference cannot be resolved stays in the map with state 0. It is not dropped,
  // unlike a value filter of an unknown dimension, so it can still be saved.
  for (BYTE key : {4, 5, 6}) EXPECT_EQ(r.Map().GetQuery(key)->GetState(), 0) << int(key);
  EXPECT_EQ(r.Query<CFindQuery>(2)->GetState(), 1);

  // Results are filed by Key because the saved order follows the map and not the input.
  std::map<std::string, std::vector<std::string>> written;
  // SavedStandard is called once, in the loop head. Another call inside the loop would replace the
  // document being walked.
  for (CXMLElement *p = r.SavedStandard()->FindChild("QueryList")->GetFirstChild(); p; p = p->GetNextSibling())
    written[p->GetAttribute("Key", "")] = Attributes(p);
  // "TRUE" and "1" both go back as "true". MatchCase was read as false from "yes" and is not
  // written.
  EXPECT_EQ(written["1"], (std::vector<std::string>{"Key=1", "Alias=a", "QueryString=RB", "MatchWhole=true",
                                                    "WildCards=true", "SearchDim=1"}));
  // An empty alias is still written, while options that are off and a missing scope are left out.
  EXPECT_EQ(written["2"], (std::vector<std::string>{"Key=2", "Alias=", "QueryString=RB"}));
  // The scope is the last attribute written, so back() picks it out here and in the two checks
  // that follow.
  EXPECT_EQ(written["3"].back(), "SearchCat=" + Id("Products", "Road"));
  // What the cube does not know goes back unchanged.
  EXPECT_EQ(written["4"].back(), "SearchCat=123456789");
  EXPECT_EQ(written["5"].back(), "SearchDim=17");
  EXPECT_EQ(written["6"], (std::vector<std::string>{"Key=6", "Type=2", "RefId=123456789"}));
}

}  // namespace
}  // namespace query_map_test
