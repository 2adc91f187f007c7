/*
 * Exercises reading a rank definition from a Category element, writing it back, copying it and
 * holding its rank cache. Parsed builds the Category around a fragment; ReadXml looks for the
 * RankInfo child below it, and WriteXml adds one to an empty Category. Written flattens the result
 * to a single line of text, so a round trip can be compared with the input string. Each test
 * builds its own objects, so no state passes from one to the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RankCache.h"
#include "RankInfo.h"
#include "XMLDocument.h"
#include "XMLString.h"

namespace {

// A Category element parsed from `inner`, kept alive with its document.
struct Parsed {
  CXMLDocument doc;
  CXMLElement *category = nullptr;
  // The category pointer leads into doc, so it is usable only while this object lives. An empty
  // inner gives a bare Category, which serves as the target of WriteXml. A failed parse is
  // reported but does not stop the test.
  explicit Parsed(const std::string &inner) {
    CXMLTextSource source(("<?xml version=\"1.0\"?><Category>" + inner + "</Category>").c_str());
    EXPECT_TRUE(doc.Parse(source));
    category = doc.FindElement("Category");
  }
};

// The RankInfo element a rank info writes, as text.
std::string Written(const CRankInfo &info) {
  Parsed out("");
  info.WriteXml(out.category);
  CXMLString text;
  out.category->FindChild("RankInfo")->Write(text, 0);
  // Without the writer's line breaks and indentation.
  std::string flat;
  // Set by a line break and cleared by the first character that is not a space, so only
  // indentation is dropped. The space inside Label="Top 10" survives, because no line break comes
  // right before it.
  bool lineStart = false;
  for (char ch : std::string(text.GetString())) {
    if (ch == '\n') lineStart = true;
    else if (!(lineStart && ch == ' ')) lineStart = false, flat += ch;
  }
  return flat;
}

}  // namespace

TEST(RankInfo, EmptyElementReadsDefaultsAndWritesBackEmpty) {
  Parsed in("<RankInfo/>");
  CRankInfo info;
  info.ReadXml(in.category, nullptr);
  EXPECT_EQ(info.topRank, 1);
  EXPECT_EQ(info.sortOrder, 0);
  EXPECT_EQ(info.catCount, -1);
  EXPECT_EQ(info.sequence, 1);
  EXPECT_EQ(info.autoReRank, 1);
  EXPECT_EQ(info.isGoverning, 0);
  EXPECT_EQ(info.summary, 0);
  EXPECT_TRUE(info.label.IsEmpty());
  Parsed out("");
  info.WriteXml(out.category);
  CXMLElement *written = out.category->FindChild("RankInfo");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->GetAttributeCount(), 0);
  EXPECT_FALSE(written->HasChildren());
}

TEST(RankInfo, AttributeTexts) {
  // The numbers are the fields expected after reading, in declaration order. An element without
  // attributes reads as 1, 0, 1, 1, 0, 0, 0, so a row differs from that just where its attribute
  // took effect; BottomRank="yes" therefore changes nothing.
  struct Case {
    const char *attributes;
    int topRank, sortOrder, sequence, autoReRank, isGoverning, summary, original;
  } cases[] = {
      {"BottomRank=\"true\"", 0, 0, 1, 1, 0, 0, 0},
      {"BottomRank=\"TRUE\"", 0, 0, 1, 1, 0, 0, 0},
      {"BottomRank=\"1\"", 0, 0, 1, 1, 0, 0, 0},
      {"BottomRank=\"yes\"", 1, 0, 1, 1, 0, 0, 0},
      {"SortOrder=\"ascending\"", 1, 2, 1, 1, 0, 0, 0},
      {"SortOrder=\"Ascending\"", 1, 1, 1, 1, 0, 0, 0},
      {"SortOrder=\"none\"", 1, 1, 1, 1, 0, 0, 0},
      // Presence alone counts for these three.
      {"Sequence=\"Normal\" AutoReRank=\"true\" IsGoverning=\"false\"", 1, 0, 0, 0, 1, 0, 0},
      {"Summary=\"true\" OrginalSortOrder=\"ascending\"", 1, 0, 1, 1, 0, 1, 2},
      {"Summary=\"TRUE\" OrginalSortOrder=\"x\"", 1, 0, 1, 1, 0, 0, 1},
  };
  for (const auto &c : cases) {
    Parsed in(std::string("<RankInfo ") + c.attributes + "/>");
    CRankInfo info;
    info.ReadXml(in.category, nullptr);
    EXPECT_EQ(info.topRank, c.topRank) << c.attributes;
    EXPECT_EQ(info.sortOrder, c.sortOrder) << c.attributes;
    EXPECT_EQ(info.sequence, c.sequence) << c.attributes;
    EXPECT_EQ(info.autoReRank, c.autoReRank) << c.attributes;
    EXPECT_EQ(info.isGoverning, c.isGoverning) << c.attributes;
    EXPECT_EQ(info.summary, c.summary) << c.attributes;
    EXPECT_EQ(info.orginalSortOrder, c.original) << c.attributes;
  }
}

TEST(RankInfo, EverySettingRoundTripsInOrder) {
  Parsed in(
      "<RankInfo BottomRank=\"true\" SortOrder=\"descending\" CatCount=\"10\" Pre8020Count=\"4\" "
      "Sequence=\"LowestGetsOne\" IsGoverning=\"true\" OrginalSortOrder=\"ascending\" Label=\"Top 10\" "
      "Summary=\"true\"/>");
  CRankInfo info;
  info.ReadXml(in.category, nullptr);
  EXPECT_EQ(info.catCount, 10);
  EXPECT_EQ(info.pre8020Count, 4);
  EXPECT_EQ(Written(info),
            "<RankInfo BottomRank=\"true\" SortOrder=\"descending\" CatCount=\"10\" Pre8020Count=\"4\" "
            "Sequence=\"LowestGetsOne\" IsGoverning=\"true\" OrginalSortOrder=\"ascending\" Label=\"Top 10\" "
            "Summary=\"true\"/>");
  CRankInfo copy(info);
  EXPECT_EQ(Written(copy), Written(info));
}

// The cache element is taken over when AutoReRank is present and dropped when it is absent, since
// absence means ranking again automatically.
TEST(RankInfo, RankCacheKeptOnlyWithoutAutomaticReRanking) {
  const std::string cache = "<RankCache Layer=\"3\"><Item RefId=\"T7\" Value=\"2\"/></RankCache>";
  {
    Parsed in("<RankInfo AutoReRank=\"false\">" + cache + "</RankInfo>");
    CRankInfo info;
    info.ReadXml(in.category, nullptr);
    ASSERT_NE(info.GetRankCache(), nullptr);
    EXPECT_EQ(Written(info), "<RankInfo AutoReRank=\"false\">" + cache + "</RankInfo>");
    CRankInfo copy(info);
    ASSERT_NE(copy.GetRankCache(), nullptr);
    // Different pointers with equal text show a deep copy: each rank info has a cache of its own.
    EXPECT_NE(copy.GetRankCache(), info.GetRankCache());
    EXPECT_EQ(Written(copy), Written(info));
    CRankInfo plain;
    // Assigning from a rank info without a cache must also remove the one the target held.
    copy.Assign(plain);
    EXPECT_EQ(copy.GetRankCache(), nullptr);
  }
  {
    Parsed in("<RankInfo>" + cache + "</RankInfo>");
    CRankInfo info;
    info.ReadXml(in.category, nullptr);
    EXPECT_EQ(info.GetRankCache(), nullptr);
    EXPECT_EQ(Written(info), "<RankInfo/>");
  }
}

TEST(RankInfo, CacheBindingNeedsADatagridAndNoElementChangesNothing) {
  CRankInfo info;
  EXPECT_EQ(info.CreateRankCache(nullptr, -1), 1);
  EXPECT_NE(info.GetRankCache(), nullptr);
  info.DeleteRankCache();
  EXPECT_EQ(info.GetRankCache(), nullptr);
  Parsed in("<Other/>");
  info.label = "kept";
  info.ReadXml(in.category, nullptr);
  EXPECT_STREQ(static_cast<const char *>(info.label), "kept");
  // A newly constructed rank info has 2 here, whereas reading an empty RankInfo element gives 0.
  // The 2 therefore shows that a Category without that element left the fields alone.
  EXPECT_EQ(info.sortOrder, 2);
}

TEST(RankInfo, BoolTexts) {
  EXPECT_EQ(CBool::FromText("TrUe").GetValue(), 1);
  EXPECT_EQ(CBool::FromText("1").GetValue(), 1);
  EXPECT_EQ(CBool::FromText("yes").GetValue(), 0);
  EXPECT_EQ(CBool::FromText(nullptr).GetValue(), 0);
  // The operator returns a new object by pointer, so the caller has to own it.
  std::unique_ptr<CBool> negated(!CBool(1));
  EXPECT_EQ(negated->GetValue(), 0);
}
