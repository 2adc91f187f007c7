// Member-property texts: templates, the default-description format, the
// definition file with its section fallbacks and key forms, the statements
// byte for byte, and the texts members get through the driver over the
// provider's two flavours.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "OpenFixture.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplPropertyDefs.h"
#include "ZrdsplPropertyText.h"

using driver_test::kSales;
using driver_test::OpenClose;

namespace {

// The third field, MDRMSAP, is the provider name that gives a connection the SAP BW texts. Catalog
// and cube make up the section names the definition files below use.
const char kSapSales[] = "OLE DB for OLAP;localhost;MDRMSAP;CATALOG=sales;CUBE=Sales";

// ---------------------------------------------------------------- templates

TEST(PropertyTemplate, ReferencesEscapesAndTheCaption) {
  // The caption takes a place among the values but not among the properties, so values can be one
  // longer than properties. "Code [CODE], [caption]: [Name]" gives the properties CODE and Name
  // and caption position 1, so the values c, cap, n fill the three places in order. A position of
  // -1 means the template has no caption reference.
  struct Case {
    const char *value;
    std::vector<std::string> properties;
    SHORT caption;
    std::vector<std::string> values;
    const char *text;
  } cases[] = {
      // The caption alone: no property; its one value is the unique name.
      {"[Caption]", {}, 0, {"[Regions].[France]"}, "[Regions].[France]"},
      {"Code [CODE], [caption]: [Name]", {"CODE", "Name"}, 1, {"c", "cap", "n"}, "Code c, cap: n"},
      // Two caption references give the caption in both places.
      {"[CAPTION]/[P]/[Caption]", {"P"}, 0, {"cap", "p"}, "cap/p/cap"},
      {"a\\tb\\nc\\xd\\\\", {}, -1, {}, "a\tb\ncxd\\"},
      {"tab\there\nline\r", {}, -1, {}, "tabhereline"},
      {"50% %s %n [P]", {"P"}, -1, {"v"}, "50% %s %n v"},
      // An unclosed reference ends the template; so does a last backslash.
      {"before [P] after [Q", {"P"}, -1, {"v"}, "before v after "},
      {"end\\", {}, -1, {}, "end"},
      // A value the query did not give shows as a single blank.
      {"<[A]|[B]>", {"A", "B"}, -1, {"a"}, "<a| >"},
  };
  // Templates turn \t and \n into control characters and drop the backslash before any other
  // character, while raw tabs and line ends in the value vanish. The format is asserted because
  // the composing step dereferences it.
  for (const Case &c : cases) {
    CZRDSPLPropertySlot slot;
    zrdsplParseTemplate(c.value, slot);
    ASSERT_TRUE(slot.format) << c.value;
    EXPECT_EQ(slot.properties, c.properties) << c.value;
    EXPECT_EQ(slot.captionPosition, c.caption) << c.value;
    EXPECT_EQ(zrdsplComposeText(*slot.format, c.values), c.text) << c.value;
  }
  // An empty value defines no text, and replaces what the slot had.
  CZRDSPLPropertySlot slot;
  // Parsing "[A]" first gives the second call something to clear; on a fresh slot both checks
  // would pass even if an empty value changed nothing.
  zrdsplParseTemplate("[A]", slot);
  zrdsplParseTemplate("", slot);
  EXPECT_FALSE(slot.format);
  EXPECT_TRUE(slot.properties.empty());
}

TEST(PropertyTemplate, DefaultFormatLinesAndPrefixes) {
  // The labels are always Short and Long and the values FR and France, so a text shows the whole
  // format repeated once per label. An unknown escape keeps its backslash here, as in "\xFR",
  // whereas a template drops it.
  struct Case {
    const char *format;  // null: the built-in one
    const char *text;
  } cases[] = {
      {nullptr, "\n\tShort : FR\n\tLong : France"},
      // Only the first [Caption] and [Value] are places; the rest is text.
      {"[Caption]=[Value] [Caption][Value];", "Short=FR [Caption][Value];Long=France [Caption][Value];"},
      {"\\x[Value]\\t", "\\xFR\t\\xFrance\t"},
      // A label is text even when it looks like a place.
      {"([value])[Value]", "([value])FR([value])France"},
  };
  // Labels go in when the description is built and values only when it is composed, which is why
  // the two calls take separate lists.
  for (const Case &c : cases) {
    ZRDSPL_TEXT_FORMAT f = zrdsplDefaultDescription(zrdsplParseDefaultFormat(c.format), {"Short", "Long"});
    EXPECT_EQ(zrdsplComposeText(f, {"FR", "France"}), c.text) << (c.format ? c.format : "built-in");
  }
  // The built-in format gets a label spelled like its own value place. Putting the label in before
  // looking for the place would fill the wrong spot, so the label has to come out unchanged and
  // the v after the colon.
  EXPECT_EQ(zrdsplComposeText(zrdsplDefaultDescription(zrdsplParseDefaultFormat(nullptr), {"[Value]"}), {"v"}),
            "\n\t[Value] : v");

  using List = std::vector<std::string>;
  // The order is kept, because it ranks the prefixes when a default description picks its
  // properties.
  EXPECT_EQ(zrdsplParsePrefixes("2,1"), (List{"2", "1"}));
  // Empty parts disappear, but blanks around a prefix are not trimmed, so " 2 " stays as written.
  EXPECT_EQ(zrdsplParsePrefixes(",,1, 2 ,,"), (List{"1", " 2 "}));
  // Twelve prefixes are given and the first ten are kept; k and l are dropped.
  EXPECT_EQ(zrdsplParsePrefixes("a,b,c,d,e,f,g,h,i,j,k,l"), (List{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
  // Empty parts are dropped, so a doubled or trailing dot does not shift the later parts: five
  // pieces become three.
  EXPECT_EQ(zrdsplSplitKey("Products..Brands.Brand."), (List{"Products", "Brands", "Brand"}));
}

// ---------------------------------------------------------------- the file

class DefinitionFile : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // path is returned. The file name is the same each time, so a later call replaces the earlier
  // definitions.
  std::string Write(const std::string &body) {
    std::string path = dir_.File("OLAP Properties.ini");
    std::ofstream(path) << body;
    return path;
  }
  // Server, catalog and cube must be set before the read, as the section names looked for are
  // built from them: localhost.sales.Sales, then sales.Sales, then Sales.
  CZRDSPLPropertyCube Read(const ZRDSPL_DIALECT &dialect, const std::string &body) {
    CZRDSPLPropertyCube cube;
    cube.server = "localhost";
    cube.catalog = "sales";
    cube.cube = "Sales";
    zrdsplReadCubeDefinitions(dialect, Write(body), cube);
    return cube;
  }
  // Gives null when the hierarchy or level has no definition at all. A level that was found has
  // all its slots, so a text kind without a definition shows as a slot with no format. The pointer
  // leads into the cube's own data and must not outlive it. Hierarchy keys hold raw names:
  // "[Regions].[]" for a key without a hierarchy part, and no doubling of "]".
  static const CZRDSPLPropertySlot *Slot(const CZRDSPLPropertyCube &cube, const std::string &hierarchy,
                                         const std::string &level, int slot) {
    auto h = cube.hierarchies.find(hierarchy);
    if (h == cube.hierarchies.end()) return nullptr;
    auto l = h->second->levels.find(level);
    return l == h->second->levels.end() ? nullptr : &l->second.slots[slot];
  }
  driver_test::ScratchDir dir_;
};

// SHORT, LONG and DESC each look for their section separately. For SHORT the server section is
// present but empty, so the catalog one is taken; for LONG the server section has a key, which
// shuts out the catalog one; DESC exists only under the bare cube name.
TEST_F(DefinitionFile, AServerSectionWithoutKeysFallsBackToTheCatalogOne) {
  CZRDSPLPropertyCube cube = Read(ZRDSPL_DIALECT_OLAP_SERVICES,
                                  "[OLAP Services - localhost.sales.Sales - SHORT]\n"
                                  "[OLAP Services - sales.Sales - SHORT]\nRegions.Country=[SHORT_LABEL]\n"
                                  "[OLAP Services - Sales - SHORT]\nRegions.Region=[SHORT_LABEL]\n"
                                  "[OLAP Services - localhost.sales.Sales - LONG]\nRegions.Region=[Caption]\n"
                                  "[OLAP Services - sales.Sales - LONG]\nRegions.Country=[Caption]\n"
                                  "[OLAP Services - Sales - DESC]\nChannels.Channel=[DESCRIPTION_TEXT]\n");
  EXPECT_TRUE(Slot(cube, "[Regions].[]", "Country", ZRDSPL_SLOT_SHORT)->format);
  EXPECT_FALSE(Slot(cube, "[Regions].[]", "Region", ZRDSPL_SLOT_SHORT)->format);  // only the first section with keys
  EXPECT_TRUE(Slot(cube, "[Regions].[]", "Region", ZRDSPL_SLOT_LONG)->format);
  // The LONG server section defines Region alone, and sections are not merged, so the catalog
  // section's Country key has no effect.
  EXPECT_FALSE(Slot(cube, "[Regions].[]", "Country", ZRDSPL_SLOT_LONG)->format);
  EXPECT_TRUE(Slot(cube, "[Channels].[]", "Channel", ZRDSPL_SLOT_DESC)->format);
}

TEST_F(DefinitionFile, EachDialectTakesItsOwnKeyForms) {
  // The keys have one, two, three, three, no and four named parts. Both dialects read the same
  // text, so the differences below come from the dialect alone.
  const std::string keys = "Regions=[A]\nRegions.Country=[B]\nProducts.Brands.Brand=[C]\n"
                           "Products.ALL HIERARCHIES.Product=[D]\n...=[E]\nA.B.C.D=[F]\n";
  CZRDSPLPropertyCube sap = Read(ZRDSPL_DIALECT_SAP_BW, "[SAP BW - Sales - SHORT]\n" + keys);
  // SAP BW takes just the one-part key, "Regions=[A]", and files it under all hierarchies and the
  // leaf level.
  ASSERT_EQ(sap.hierarchies.size(), 1u);
  const CZRDSPLPropertySlot *leaf = Slot(sap, "[Regions].[ALL HIERARCHIES]", ZRDSPL_LEAF_LEVEL_ONLY, ZRDSPL_SLOT_SHORT);
  ASSERT_TRUE(leaf && leaf->format);
  EXPECT_EQ(leaf->properties, std::vector<std::string>{"A"});
  // The placeholder stays off although the key says ALL HIERARCHIES, because a SAP BW statement
  // names its properties by dimension only.
  EXPECT_EQ(leaf->hierarchyPlaceholder, 0);

  CZRDSPLPropertyCube olap = Read(ZRDSPL_DIALECT_OLAP_SERVICES, "[OLAP Services - Sales - SHORT]\n" + keys);
  // The two-part key and both three-part keys give one hierarchy each; the one-part, the empty and
  // the four-part keys are skipped.
  EXPECT_EQ(olap.hierarchies.size(), 3u);
  EXPECT_EQ(olap.hierarchies.count("[Regions].[ALL HIERARCHIES]"), 0u);
  EXPECT_EQ(Slot(olap, "[Regions].[]", "Country", ZRDSPL_SLOT_SHORT)->properties, std::vector<std::string>{"B"});
  EXPECT_EQ(Slot(olap, "[Products].[Brands]", "Brand", ZRDSPL_SLOT_SHORT)->hierarchyPlaceholder, 0);
  // With the placeholder on, the hierarchy's name is left open in the statement and put in when it
  // is filled for a member.
  EXPECT_EQ(Slot(olap, "[Products].[ALL HIERARCHIES]", "Product", ZRDSPL_SLOT_SHORT)->hierarchyPlaceholder, 1);
}

TEST_F(DefinitionFile, StatementsByteForByte) {
  // A reference ends at its first "]", so "[Na]me]" asks for the property Na and leaves "me]" as
  // plain text.
  CZRDSPLPropertyCube olap = Read(ZRDSPL_DIALECT_OLAP_SERVICES,
                                  "[OLAP Services - Sales - SHORT]\n"
                                  "Regions.Country=[SHORT_LABEL] ([Caption]) [DESCRIPTION_TEXT]\n"
                                  "Products.Brands.Brand=[SHORT_LABEL]\n"
                                  "Products.ALL HIERARCHIES.Product=[SHORT_LABEL]\n"
                                  "Odd]Dim.Pl]ace=[Na]me]\n");
  CZRDSPLPropertyCube sap = Read(ZRDSPL_DIALECT_SAP_BW, "[SAP BW - Sales - LONG]\nOdd]Dim=[1SHORT_LABEL] [Ke]y]\n");
  auto fill = [](const CZRDSPLPropertySlot *slot, const std::string &member, const std::string &hierarchy) {
    EXPECT_TRUE(slot && slot->query);
    auto text = slot && slot->query ? zrdsplFillQuery(*slot->query, member, hierarchy) : std::nullopt;
    return text.value_or("<none>");
  };
  // The template has three references but the statement two properties: the caption is not asked
  // for as a property.
  EXPECT_EQ(fill(Slot(olap, "[Regions].[]", "Country", ZRDSPL_SLOT_SHORT), "[Regions].[France]", ""),
            "SELECT \n{[Regions].[France]}\nPROPERTIES\n [Regions].[Country].[SHORT_LABEL],\n"
            " [Regions].[Country].[DESCRIPTION_TEXT]\nON COLUMNS\nFROM [Sales]");
  // Dimension and hierarchy share one pair of brackets, [Products.Brands], followed by the level.
  EXPECT_EQ(fill(Slot(olap, "[Products].[Brands]", "Brand", ZRDSPL_SLOT_SHORT), "[Products.Brands].[Ostra]", ""),
            "SELECT \n{[Products.Brands].[Ostra]}\nPROPERTIES\n [Products.Brands].[Brand].[SHORT_LABEL]\n"
            "ON COLUMNS\nFROM [Sales]");
  const CZRDSPLPropertySlot *all = Slot(olap, "[Products].[ALL HIERARCHIES]", "Product", ZRDSPL_SLOT_SHORT);
  // The name arrives only at fill time, so its "]" has to be doubled there: Bra]nds becomes
  // [Products.Bra]]nds].
  EXPECT_EQ(fill(all, "[Products].[RB-100]", "Bra]nds"),
            "SELECT \n{[Products].[RB-100]}\nPROPERTIES\n [Products.Bra]]nds].[Product].[SHORT_LABEL]\n"
            "ON COLUMNS\nFROM [Sales]");
  // Every hierarchy of the dimension: a hierarchy without a name has none.
  EXPECT_EQ(fill(all, "[Products].[RB-100]", ""), "<none>");
  // Names are bracketed with "]" doubled, wherever they come from.
  EXPECT_EQ(fill(Slot(olap, "[Odd]Dim].[]", "Pl]ace", ZRDSPL_SLOT_SHORT), "[Odd]]Dim].[Plain]", ""),
            "SELECT \n{[Odd]]Dim].[Plain]}\nPROPERTIES\n [Odd]]Dim].[Pl]]ace].[Na]\nON COLUMNS\nFROM [Sales]");
  // SAP BW statements leave out the level and use AXIS(0) instead of COLUMNS. The key's dimension
  // is still escaped, and "[Ke]y]" asks for Ke.
  EXPECT_EQ(fill(Slot(sap, "[Odd]Dim].[ALL HIERARCHIES]", ZRDSPL_LEAF_LEVEL_ONLY, ZRDSPL_SLOT_LONG), "[Odd]]Dim].[X]", ""),
            "SELECT \n{[Odd]]Dim].[X]}\nPROPERTIES\n [Odd]]Dim].[1SHORT_LABEL],\n [Odd]]Dim].[Ke]\n"
            "ON AXIS(0)\nFROM [Sales]");

  // Names the provider gave already bracketed stand; others are bracketed.
  CZRDSPLPropertyLevel level;
  // The names are put into the slot by hand, since a template reference ends at its first "]" and
  // could not produce them.
  level.slots[ZRDSPL_SLOT_DESC].format = ZRDSPL_TEXT_FORMAT{};
  // The first two are well formed and stand as they are. "[bad" has no closing bracket and "[x]y]"
  // has a single "]" inside, so both count as raw names and are bracketed whole, the latter as
  // [[x]]y]]].
  level.slots[ZRDSPL_SLOT_DESC].properties = {"[1SHORT_LABEL]", "[A]]B]", "[bad", "[x]y]"};
  zrdsplBuildCommands(ZRDSPL_DIALECT_SAP_BW, "Sales", "Regions", "", ZRDSPL_LEAF_LEVEL_ONLY, level, false);
  EXPECT_EQ(fill(&level.slots[ZRDSPL_SLOT_DESC], "[Regions].[France]", ""),
            "SELECT \n{[Regions].[France]}\nPROPERTIES\n [Regions].[1SHORT_LABEL],\n [Regions].[A]]B],\n"
            " [Regions].[[bad],\n [Regions].[[x]]y]]]\nON AXIS(0)\nFROM [Sales]");
}

TEST_F(DefinitionFile, AStatementNamesAtMostThirtyTwoValues) {
  std::string value;
  for (int i = 0; i < 40; ++i) value += "[P" + std::to_string(i) + "]";
  // Forty references exceed the 32 values a statement may give. A caption uses up one of them, so
  // the second template leaves room for 31 properties.
  for (const std::string &v : {value, "[Caption]" + value}) {
    CZRDSPLPropertyCube cube = Read(ZRDSPL_DIALECT_SAP_BW, "[SAP BW - Sales - DESC]\nRegions=" + v + "\n");
    const CZRDSPLPropertySlot *slot = Slot(cube, "[Regions].[ALL HIERARCHIES]", ZRDSPL_LEAF_LEVEL_ONLY, ZRDSPL_SLOT_DESC);
    ASSERT_TRUE(slot && slot->query);
    std::string text = *zrdsplFillQuery(*slot->query, "[m]", "");
    size_t named = 0;
    // Each property starts with "[Regions].", and neither the member "[m]" nor the cube contains
    // it, so the count is exactly the number of properties named.
    for (size_t at = text.find("[Regions]."); at != std::string::npos; at = text.find("[Regions].", at + 1)) ++named;
    EXPECT_EQ(named, slot->captionPosition >= 0 ? 31u : 32u);
  }
}

// Provider names are matched with their case, so "msolap" is as unknown as "OTHER". An unknown
// provider still gets an object, only one of neither dialect, so callers need no null check.
TEST(PropertyTextObjects, OneDialectPerProvider) {
  struct Case {
    const char *provider;
    bool olap, sap;
  } cases[] = {{"MSOLAP", true, false}, {"MDRMSAP", false, true}, {"msolap", false, false}, {"OTHER", false, false}};
  for (const Case &c : cases) {
    CZRDSPLPropertyTextRef text(zrdsplCreatePropertyText(c.provider));
    ASSERT_TRUE(text.Get());
    EXPECT_EQ(dynamic_cast<CZRDSPLOlapServicesText *>(text.Get()) != nullptr, c.olap) << c.provider;
    EXPECT_EQ(dynamic_cast<CZRDSPLSapBwText *>(text.Get()) != nullptr, c.sap) << c.provider;
    EXPECT_FALSE(text.Get()->m_HasShortText(1));
  }
}

// ---------------------------------------------------------------- through the driver

class MemberTexts : public OpenClose {
 protected:
  // Definitions are shared between connections, so leftovers from an earlier test would hide the
  // file this one writes. They are cleared before the fixture sets up, and again in TearDown after
  // it has finished with its connections.
  void SetUp() override {
    zrdsplClearPropertyTexts();
    OpenClose::SetUp();
  }
  void TearDown() override {
    OpenClose::TearDown();
    zrdsplClearPropertyTexts();
  }
  // Write the file before opening the connection that should see it. Once definitions have been
  // read, a new file takes effect only after the shared ones are cleared.
  void WriteDefinitions(const std::string &body) { std::ofstream(dir_.File("OLAP Properties.ini")) << body; }
  WORD OpenInfo(const std::string &name) {
    WORD c = Open(name);
    EXPECT_NE(c, 0) << Error();
    ZRDS_INFO info{};
    EXPECT_EQ(zrdsplGetInfo(handle_, c, &info), ZRDS_OK) << Error();
    return c;
  }
  // The "6" put before the unique name is the kind digit, in the form m_AddKindPrefix makes. The
  // status bit is checked after the loop, so it is the second lookup's record that must carry it.
  ZRDS_ID Member(WORD c, const char *dimension, const std::string &name) {
    ZRDS_DIMENSION d{};
    EXPECT_EQ(zrdsplFindDimension(handle_, c, dimension, &d), ZRDS_OK) << dimension;
    // A member fetched by name has its property flags resolved when it is
    // found again, in the cache.
    ZRDS_CATEGORY r{};
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(zrdsplFindCategory(handle_, c, d.id, ("6" + name).c_str(), &r), ZRDS_OK) << name;
    EXPECT_TRUE(r.status & 0x100000) << name;
    return r.id;
  }
  std::string Text(WORD c, ZRDS_ID id, uint16_t type) {
    // The starting text makes a call that reports success without writing anything show as
    // "unset", so it cannot pass for an expected empty text.
    char buffer[512] = "unset";
    if (zrdsplGetText(handle_, c, id, type, buffer, sizeof buffer) != ZRDS_OK) return "<failed>";
    return buffer;
  }
  // Short, long and description texts of members.
  struct Want {
    const char *dimension, *member, *shortLabel, *longLabel, *description;
  };
  void Expect(WORD c, const std::vector<Want> &wants) {
    for (const Want &w : wants) {
      ZRDS_ID id = Member(c, w.dimension, w.member);
      EXPECT_EQ(Text(c, id, 1), w.shortLabel) << w.member;
      EXPECT_EQ(Text(c, id, 2), w.longLabel) << w.member;
      EXPECT_EQ(Text(c, id, 4), w.description) << w.member;
    }
  }
};

TEST_F(MemberTexts, WithoutADefinitionFileDescriptionsAreTheDefaultOnes) {
  // OLAP Services: one line per extra MEMBERS column, of any level; labels
  // fall back to the caption.
  WORD c = OpenInfo(kSales);
  // The two blanks after "DESCRIPTION_TEXT :" are one from the format and one standing in for the
  // empty value.
  Expect(c, {{"[Regions]", "[Regions].[France]", "France", "France", "\n\tSHORT_LABEL : FR\n\tDESCRIPTION_TEXT :  "},
             {"[Regions]", "[Regions].[Asia Pacific]", "Asia Pacific", "Asia Pacific",
              "\n\tSHORT_LABEL : APAC\n\tDESCRIPTION_TEXT :  "},
             {"[Products]", "[Products.Brands].[Ostra]", "Ostra Outdoor", "Ostra Outdoor",
              "\n\tSHORT_LABEL : Ostra\n\tDESCRIPTION_TEXT :  "}});
  // The property query's provider calls are timed in the trace log.
  EXPECT_NE(Log().find("*T* c1 ICommand->Execute_PROPERTY_VALUES([Regions].[France])"), std::string::npos);
}

TEST_F(MemberTexts, SapBwDefaultDescriptionsTakeTheBestPrefixAtTheLeafLevel) {
  // The best prefix is chosen for each property separately. With "2,1" the short label comes from
  // prefix 2 (France), while the description, which has no prefix 2 form, still comes from prefix
  // 1. With "2" alone the description line disappears.
  struct Case {
    const char *prefixes;  // null: the default "1,4,5,2"
    const char *leaf;
  } cases[] = {
      {nullptr, "\n\tShort label : FR\n\tDescription :  "},
      {"2,1", "\n\tShort label : France\n\tDescription :  "},
      {"2", "\n\tShort label : France"},
      // Only the first ten prefixes count.
      {"7,7,7,7,7,7,7,7,7,7,1", ""},
  };
  for (const Case &k : cases) {
    // Each round needs its own prefixes, so the definitions shared by the previous round must go
    // before the next file is read.
    zrdsplClearPropertyTexts();
    // The default case writes an empty file rather than none, so the file of the round before is
    // replaced.
    WriteDefinitions(k.prefixes ? std::string("[SAP BW]\nProperty Prefixes=") + k.prefixes + "\n" : "");
    WORD c = OpenInfo(kSapSales);
    SCOPED_TRACE(k.prefixes ? k.prefixes : "default");
    // Above the leaf level there is no default description.
    Expect(c, {{"[Regions]", "[Regions].[France]", "France", "France", k.leaf},
               {"[Regions]", "[Regions].[Europe]", "Europe", "Europe", ""}});
    zrdsplClose(handle_, c);
  }
}

TEST_F(MemberTexts, DefinedTextsOfBothDialects) {
  // One file serves both connections, and the section titles decide which dialect sees what. A key
  // ends at its first "=", so the default format keeps the "=" in its value.
  WriteDefinitions(
      "[Property Formats]\nDefault Format=[Caption]=[Value];\n"
      "[OLAP Services - sales.Sales - SHORT]\nRegions.Country=[SHORT_LABEL]\nRegions.Region=[Caption]\n"
      "[OLAP Services - localhost.sales.Sales - LONG]\nRegions.Country=[Caption] ([SHORT_LABEL], [DESCRIPTION_TEXT])\n"
      "Products.ALL HIERARCHIES.Brand=Brand [SHORT_LABEL]\n"
      "[SAP BW - Sales - SHORT]\nRegions=[1SHORT_LABEL]/[2SHORT_LABEL]\nRegions.Region=[1SHORT_LABEL]\n"
      "[SAP BW - Sales - DESC]\nChannels=About [Caption]: [1DESCRIPTION]\n");
  WORD olap = OpenInfo(kSales);
  // France's long text "France (FR,  )" mixes the caption, a property and an empty property shown
  // as a blank. Tallis is reached through the ALL HIERARCHIES key, although the member belongs to
  // the Brands hierarchy.
  Expect(olap, {{"[Regions]", "[Regions].[France]", "FR", "France (FR,  )", "SHORT_LABEL=FR;DESCRIPTION_TEXT= ;"},
                // The caption alone makes no query: it is the unique name.
                {"[Regions]", "[Regions].[Europe]", "[Regions].[Europe]", "Europe", "SHORT_LABEL=Europe;DESCRIPTION_TEXT= ;"},
                {"[Products]", "[Products.Brands].[Tallis]", "Tallis Bicycle Works", "Brand Tallis",
                 "SHORT_LABEL=Tallis;DESCRIPTION_TEXT= ;"}});
  WORD sap = OpenInfo(kSapSales);
  // SAP BW takes the one-part keys, for the leaf level only.
  Expect(sap, {{"[Regions]", "[Regions].[France]", "FR/France", "France", "Short label=FR;Description= ;"},
               {"[Regions]", "[Regions].[Europe]", "Europe", "Europe", ""},
               {"[Channels]", "[Channels].[Online]", "Online shop", "Online shop", "About Online shop:  "}});
}

TEST_F(MemberTexts, BoundDefinitionsOutliveTheirClearing) {
  WriteDefinitions("[OLAP Services - Sales - SHORT]\nRegions.Country=<[SHORT_LABEL]>\n");
  WORD c = OpenInfo(kSales);
  ZRDS_ID france = Member(c, "[Regions]", "[Regions].[France]");
  // Spain is looked up now but its text is fetched only after the clearing, so "<ES>" below must
  // come from the kept definition and not from a text made earlier.
  ZRDS_ID spain = Member(c, "[Regions]", "[Regions].[Spain]");
  EXPECT_EQ(Text(c, france, 1), "<FR>");
  // TerminateClient while the connection is open: its members keep the
  // definitions they were bound to; a new connection reads the file again.
  zrdsplTerminateClient(handle_, 0);
  // The shared store really is empty at this point, so what the open connection still uses is held
  // by its own members.
  EXPECT_FALSE(zrdsplSharedProperties().cubes);
  WriteDefinitions("[OLAP Services - Sales - SHORT]\nRegions.Country=(([SHORT_LABEL]))\n");
  EXPECT_EQ(Text(c, spain, 1), "<ES>");
  WORD again = OpenInfo(kSales);
  EXPECT_EQ(Text(again, Member(again, "[Regions]", "[Regions].[Spain]"), 1), "((ES))");
  zrdsplClose(handle_, again);
  zrdsplClose(handle_, c);
}

TEST_F(MemberTexts, DefaultDescriptionsSwitchedOff) {
  // A default format is given as well, to show that the switch wins over it. Without the switch,
  // France's description would be "FR ".
  WriteDefinitions("[Property Formats]\nEnable Default Properties=0\nDefault Format=[Value]\n");
  WORD c = OpenInfo(kSales);
  Expect(c, {{"[Regions]", "[Regions].[France]", "France", "France", ""}});
}

}  // namespace
