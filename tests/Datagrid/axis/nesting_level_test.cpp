// Nesting levels: their NestLevel elements, the members standing at them
// and their distance below the group category through the cube's paths.
#include "axis_fixture.h"

#include <vector>

#include "LevelMemberIterator.h"
#include "XMLDocument.h"

namespace axis_test {
namespace {

// Holds a parsed document with a NestGroup root, the parent that NestLevel elements are written
// under or read from. The same helper is the output of WriteXml when built empty and the input of
// ReadXml when given text.
struct Xml {
  CXMLDocument doc;
  CXMLElement *root = nullptr;
  explicit Xml(const std::string &inner = "") {
    CXMLTextSource source(("<?xml version=\"1.0\"?><NestGroup>" + inner + "</NestGroup>").c_str());
    EXPECT_TRUE(doc.Parse(source));
    root = doc.FindElement("NestGroup");
  }
  // Needs a NestLevel child under the root. The fallback text makes an attribute that was left out
  // distinguishable from one written with a value.
  std::string Attr(const char *name) const {
    return root->FindChild("NestLevel")->GetAttribute(name, "<none>");
  }
};

TEST(NestingLevel, ElementWritesOnlyWhatDiffers) {
  CNestingLevel level(nullptr);
  // A new level starts at distance -1, but an element without Distance is read as 1, so 1 has to
  // be set by hand to get an element with no attributes.
  level.m_nDistance = 1;
  Xml empty;
  level.WriteXml(empty.root, TRUE);
  EXPECT_EQ(empty.root->FindChild("NestLevel")->GetAttributeCount(), 0) << "all defaults";

  level.m_bSummaryHidden = 1;
  level.m_nExtent = 30;
  level.m_nDistance = 2;
  Xml reporter, explorer;
  level.WriteXml(reporter.root, FALSE);
  level.WriteXml(explorer.root, TRUE);
  EXPECT_EQ(reporter.Attr("SummaryHidden"), "true");
  EXPECT_EQ(reporter.Attr("Extent"), "30");
  EXPECT_EQ(reporter.Attr("Distance"), "<none>") << "reporter mode";
  EXPECT_EQ(explorer.Attr("Distance"), "2");
}

TEST(NestingLevel, ElementReads) {
  // A missing Extent reads as -1 and a missing Distance as 1. For SummaryHidden, TRUE and 1 turn
  // the flag on, while yes quietly reads as off; bad numbers throw instead, as the loop below
  // checks.
  struct Case {
    std::string attributes;
    int32_t hidden, extent, distance;
  } cases[] = {
      {"", 0, -1, 1},
      {"SummaryHidden=\"TRUE\"", 1, -1, 1},
      {"SummaryHidden=\"1\" Extent=\"12\"", 1, 12, 1},
      {"SummaryHidden=\"yes\" Distance=\"3\"", 0, -1, 3},
      {"SummaryHidden=\"0\" Extent=\"-4\" Distance=\"0\"", 0, -4, 0},
  };
  for (const Case &k : cases) {
    Xml in("<NestLevel " + k.attributes + "/>");
    CNestingLevel level(nullptr);
    level.ReadXml(in.root->FindChild("NestLevel"));
    EXPECT_EQ(level.m_bSummaryHidden, k.hidden) << k.attributes;
    EXPECT_EQ(level.m_nExtent, k.extent) << k.attributes;
    EXPECT_EQ(level.m_nDistance, k.distance) << k.attributes;
  }
  // One value is no number, the other does not fit in 32 bits.
  for (const char *bad : {"Extent=\"x\"", "Distance=\"99999999999\""}) {
    Xml in(std::string("<NestLevel ") + bad + "/>");
    CNestingLevel level(nullptr);
    EXPECT_THROW(level.ReadXml(in.root->FindChild("NestLevel")), CString) << bad;
  }
}

TEST(NestingLevel, MembersAtALevelAndTheirRemoval) {
  Cube c;
  CNestingGroup *g = c.Group();
  g->AddInnerLevel();
  g->AddInnerLevel();
  CTreeMember *bikes = c.Member("Bikes"), *parts = c.Member("Parts"), *apparel = c.Member("Apparel");
  g->AppendRoot(bikes);
  g->AppendRoot(parts);
  g->AppendRoot(apparel);
  // Levels are numbered from the innermost: RB-100 stands at 0, Road and Wheels at 1, the three
  // roots at 2.
  CTreeMember *road = c.Child(bikes, "Road"), *rb = c.Child(road, "RB-100"), *wheels = c.Child(parts, "Wheels");

  CLevelMemberIterator it;
  it.Init(g->GetLevel(1));
  std::vector<CTreeMember *> middle;
  for (CTreeMember *p = it.First(); p; p = it.Next()) middle.push_back(p);
  EXPECT_EQ(middle, (std::vector<CTreeMember *>{road, wheels})) << "Apparel ends above the level";
  // No other member stands at RB-100's level, so nothing follows it.
  it.StartAt(rb);
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_TRUE(g->GetLevel(0)->IsOnlyMember(rb));
  EXPECT_FALSE(g->GetLevel(1)->IsOnlyMember(road));

  // The middle level goes with its members; their children take their places.
  EXPECT_EQ(g->GetLevel(1)->RemoveMembers(0), 0);
  // The roots have moved from level 2 to level 1, and RB-100 is still at level 0. Wheels had no
  // children, so Parts ends up as a leaf.
  EXPECT_EQ(g->GetLevelCount(), 2);
  EXPECT_EQ(bikes->m_pFirstChild, rb);
  EXPECT_EQ(rb->m_pParent, bikes);
  EXPECT_EQ(parts->m_pFirstChild, nullptr);

  // An empty innermost level is pruned; the outermost never is.
  rb->RemoveSubtree();
  EXPECT_EQ(g->PruneEmptyInnerLevels(0), 0);
  EXPECT_EQ(g->GetLevelCount(), 1);
  // The only level keeps its place when its members go.
  EXPECT_EQ(g->GetLevel(0)->RemoveMembers(0), 0);
  EXPECT_EQ(g->m_pFirstRoot, nullptr);
  EXPECT_EQ(g->GetLevelCount(), 1);
  // The group outlives its last member here because its level was kept, so the test must still
  // free it.
  delete g;
}

TEST(NestingLevel, DistanceThroughTheCubesPaths) {
  Cube c;
  auto category = [&](const char *name) {
    CCategoryProxy proxy;
    proxy.SetEntity(c.Grid().GetEntityStore()->GetCategory(CategoryId("Products", name), TRUE));
    return proxy;
  };
  // Distance counts the steps up from member to group: RB-100 to Road to Bikes is 2, and a
  // category is 0 from itself.
  struct Case {
    const char *member, *group;
    int32_t distance;
  } cases[] = {
      {"RB-100", "Bikes", 2},
      {"Road", "Bikes", 1},
      {"Bikes", "Bikes", 0},
      {"RB-100", "Brands", 2},   // through its brand, a non-rollup parent
  };
  for (const Case &k : cases) {
    // The level belongs to no group, so the result rests on the two categories and the cube alone.
    CNestingLevel level(nullptr);
    CCategoryProxy member = category(k.member), group = category(k.group);
    level.ComputeDistance(&member, group);
    EXPECT_EQ(level.m_nDistance, k.distance) << k.member << " under " << k.group;
  }
  CNestingLevel level(nullptr);
  CCategoryProxy bikes = category("Bikes");
  level.ComputeDistance(nullptr, bikes);
  EXPECT_EQ(level.m_nDistance, -1) << "no member category: unchanged";
}

}  // namespace
}  // namespace axis_test
