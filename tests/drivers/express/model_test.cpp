// The report model read from an Express catalog: the sample cube's
// dimensions, measures and drill paths through the entry points, small cubes
// and directive files for the edge cases, and the graph functions on a
// hand-made graph.
#include <cstring>

#include "XpError.h"
#include "xpopen.h"

namespace xp::testing {
namespace {

using Model = OpenFixture;

// The three parts are the server type, the server name and the database, which zrdsxpGetInfo later
// reports one by one.
constexpr char kSales[] = "Express;Personal Express (local);sales";

// A refused call gives an empty list, which matches none of the expected ones. Use this for cubes
// with fewer than 20 ids: the count reports the full number even when the buffer is smaller, and
// ids[count] is read here.
std::vector<uint32_t> IdList(void *handle, uint16_t c, bool measures) {
  uint32_t ids[20] = {};
  uint16_t count = 0;
  const uint16_t r = measures ? zrdsxpGetMeasureList(handle, c, ids, 20, &count)
                              : zrdsxpGetDimensionList(handle, c, ids, 20, &count);
  if (r != 0) return {};
  EXPECT_EQ(ids[count], 0u) << "a 0 follows the ids when there is room";
  return std::vector<uint32_t>(ids, ids + count);
}

TEST_F(Model, SampleCubeDimensionsAndMeasures) {
  Start();
  const uint16_t c = Open(kSales);
  ASSERT_NE(c, 0) << Explain() << Log();

  const auto dims = IdList(handle_, c, false);
  // Dimension ids run from 2 in catalog order, with the measures dimension last as 6. Measures are
  // numbered separately from 256.
  ASSERT_EQ(dims, (std::vector<uint32_t>{2, 3, 4, 5, 6}));
  const char *names[] = {"TIME", "PRODUCTS", "REGIONS", "CHANNELS", "ALLDATA"};
  const char *labels[] = {"Time", "Products", "Regions", "Channels", "Measures"};
  for (size_t i = 0; i < dims.size(); ++i) {
    EXPECT_EQ(Text(c, dims[i]), names[i]);
    // The last argument picks the kind of text: 1 is the label, 4 the description and 5 the number
    // format. Without it the name comes back.
    EXPECT_EQ(Text(c, dims[i], 1), labels[i]);
    ZRDS_DIMENSION d{};
    ASSERT_EQ(zrdsxpGetDimension(handle_, c, dims[i], &d), 0);
    EXPECT_EQ(d.id, dims[i]);
    EXPECT_EQ(Text(c, d.rootCategoryId), names[i]) << "the root category is named after its dimension";
    EXPECT_NE(d.status & (1u << 16), 0u);
  }
  ZRDS_DIMENSION time{}, measures{};
  zrdsxpGetDimension(handle_, c, 2, &time);
  zrdsxpGetDimension(handle_, c, 6, &measures);
  // The low four bits of the status tell the kinds of dimension apart: 1 for TIME, 2 for the
  // measures dimension.
  EXPECT_EQ(time.status & 0xF, 1u);
  EXPECT_EQ(measures.status & 0xF, 2u);
  EXPECT_EQ(measures.categoryCount, 5u);

  const auto ms = IdList(handle_, c, true);
  ASSERT_EQ(ms, (std::vector<uint32_t>{256, 257, 258, 259, 260}));
  struct Want {
    const char *name, *format;
    // The number after "~" in the format repeats the decimals, which the measure returns in
    // reserved1: "0.0%~1" goes with 1.
    uint16_t decimals;
  } want[] = {{"REVENUE", "#,##0.00~2", 2}, {"COST", "#,##0.00~2", 2}, {"QUANTITY", "#,##0~0", 0},
              {"MARGIN", "#,##0.00~2", 2},  {"MARGIN_PCT", "0.0%~1", 1}};
  for (size_t i = 0; i < ms.size(); ++i) {
    EXPECT_EQ(Text(c, ms[i]), want[i].name);
    EXPECT_EQ(Text(c, ms[i], 5), want[i].format);
    ZRDS_MEASURE m{};
    ASSERT_EQ(zrdsxpGetMeasure(handle_, c, ms[i], &m), 0);
    EXPECT_EQ(m.id, ms[i]);
    EXPECT_EQ(m.reserved1, want[i].decimals);
    EXPECT_NE(m.status & (1u << 21), 0u) << "format present";
    ZRDS_MEASURE found{};
    ASSERT_EQ(zrdsxpFindMeasure(handle_, c, want[i].name, &found), 0);
    EXPECT_EQ(found.id, ms[i]);
  }
  EXPECT_EQ(Text(c, 256, 1), "Revenue") << "the MEASURE directive's label";
  EXPECT_EQ(Text(c, 257, 4), "Cost of sales") << "the variable's description";

  ZRDS_INFO info{};
  // Filling the field first shows whether the call writes to it. It holds no terminator now, so
  // the check below looks at one character.
  std::memset(info.userName, 'u', sizeof info.userName);
  ASSERT_EQ(zrdsxpGetInfo(handle_, c, &info), 0);
  EXPECT_STREQ(info.databaseName, "sales");
  EXPECT_STREQ(info.serverName, "Personal Express (local)");
  EXPECT_STREQ(info.serverType, "Express");
  EXPECT_EQ(info.userName[0], 'u') << "no server user: the caller's field stays";
  EXPECT_EQ(info.header.marker, 1u);
  EXPECT_EQ(info.header.dimensionCount, 5);
  EXPECT_EQ(info.header.measureCount, 5);
  EXPECT_EQ(info.header.measuresDimensionId, 6u);
  // The measures dimension reports 5 categories without its root, so it enters the sum as 6 and
  // the loop skips id 6. The other four dimensions add their own counts.
  DWORD total = 6;  // the measures and their root
  for (uint32_t id : dims)
    if (id != 6) {
      ZRDS_DIMENSION d{};
      zrdsxpGetDimension(handle_, c, id, &d);
      total += d.categoryCount;
    }
  EXPECT_EQ(info.header.categoryCount, total);

  const std::string log = Log();
  // A drill path line pads the dimension name to 16 columns, then lists the relations from the top
  // level down.
  for (const char *line : {"            TIME : TIME ==> YEAR.QUARTER ==> QUARTER.MONTH\n",
                           "        PRODUCTS : PRODUCTS ==> TYPE.LINE ==> PRODUCT.TYPE\n",
                           "         REGIONS : REGIONS ==> COUNTRY.REGION\n", "XpDimNodeTable contents:",
                           "XpDim edges:", "XpVarNodeTable contents:"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_NE(log.find("is now the Measure dimension"), std::string::npos);
  // The Brands path is an alternate: its link from the ZRDIM keeps no-rollup.
  EXPECT_NE(log.find("-> BRAND_GROUP"), std::string::npos);
}

TEST_F(Model, EntryPointsRefuseWhatTheModelLacks) {
  Start();
  const uint16_t c = Open(kSales);
  ASSERT_NE(c, 0) << Explain();
  ZRDS_MEASURE m{};
  // The ids on either side of the valid range 256 to 260 both return 3 but record different
  // messages: 255 is a bad parameter (912), 261 an internal error (911).
  EXPECT_EQ(zrdsxpGetMeasure(handle_, c, 255, &m), 3);
  EXPECT_EQ(Error(), 912);
  EXPECT_EQ(zrdsxpGetMeasure(handle_, c, 261, &m), 3);
  EXPECT_EQ(Error(), 911);
  EXPECT_EQ(zrdsxpFindMeasure(handle_, c, "TIME", &m), 3) << "a dimension is no measure";
  ZRDS_DIMENSION d{};
  EXPECT_EQ(zrdsxpGetDimension(handle_, c, 7, &d), 3);
  EXPECT_EQ(Text(c, 9999), "<failed>");
  // The text starts as "xyz" so that the check proves the buffer is emptied when the text type
  // does not exist.
  char text[4] = "xyz";
  EXPECT_EQ(zrdsxpGetText(handle_, c, 2, 3, text, 3), 2) << "no text of type 3";
  EXPECT_STREQ(text, "");
  uint16_t length = 0;
  EXPECT_EQ(zrdsxpGetTextLength(handle_, c, 256, 0, &length), 0);
  // The length of "REVENUE" is 7, so the terminator is not counted and a caller must add a byte
  // for it.
  EXPECT_EQ(length, 7);
  uint32_t one[1] = {};
  uint16_t count = 0;
  EXPECT_EQ(zrdsxpGetMeasureList(handle_, c, one, 1, &count), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(one[0], 256u) << "a buffer of one id takes one id and no 0";
}

TEST_F(Model, MonthsAndDaysOnly) {
  Start();
  const uint16_t c = Open("Express;Personal Express (local);days");
  ASSERT_NE(c, 0) << Explain() << Log();
  EXPECT_EQ(Text(c, 2), "TIME");
  const std::string log = Log();
  // With no levels above the month, the path goes from TIME straight to MONTH.DAY.
  EXPECT_NE(log.find("            TIME : TIME ==> MONTH.DAY\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("YEAR."), std::string::npos);
  EXPECT_EQ(IdList(handle_, c, true), (std::vector<uint32_t>{256}));
}

TEST_F(Model, OneDimensionGivesNoMeasure) {
  Start();
  // HOURS is dropped for having fewer than two dimensions, which leaves the cube without a
  // measure, and the open fails with 926.
  EXPECT_EQ(Open("Express;Personal Express (local);staff"), 0);
  EXPECT_EQ(Error(), 926) << Explain();
  const std::string log = Log();
  EXPECT_NE(log.find("\t\t*I* Variable HOURS ignored because it has < 2 dimensions\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Reflexive"), std::string::npos) << "EMPLOYEE relates onto itself";
  EXPECT_EQ(CountCommands("database detach staff"), 1u) << "a failed load detaches again";
}

// Directive files shape the sample cube's model, or fail its load.
TEST_F(Model, DirectiveFiles) {
  // Error 933 is what zrdsxpNewZRDIM gives for a name already in use, here TIME. LINE is refused
  // as a parent of PRODUCT because TYPE stands between them: a DRILLPATH must name direct parents.
  struct Case {
    const char *directives;
    uint16_t error;        // 0: opens
    const char *expected;  // in the log, or in the explanation when it fails
  } cases[] = {
      {"DIMENSION TIME LINE\n", 933, "TIME"},
      {"EXCLUDE BRAND_GROUP\n", 0, "\t\tRelation BRAND.BRAND_GROUP ignored because parent dimension BRAND_GROUP was excluded\n"},
      {"DIMENSION PRODUCTS LINE BRAND_GROUP\nDRILLPATH PRODUCTS LINE PRODUCT\n", 915,
       "line 2: DrillPath directive: \"LINE\" is not a parent of \"PRODUCT\""},
      {"DIMENSION PRODUCTS LINE BRAND_GROUP\nDRILLPATH PRODUCTS BRAND_GROUP NOSUCH\n", 915,
       "line 2: DrillPath directive: invalid or excluded Express dimension name \"NOSUCH\""},
      // Two equally long default paths: the one found last (through LINE) wins.
      {"DIMENSION PRODUCTS BRAND_GROUP LINE\n", 0, "        PRODUCTS : PRODUCTS ==> TYPE.LINE ==> PRODUCT.TYPE\n"},
      {"MEASURE NOSUCH DECIMALS 1\n", 915, "Measure directive for 'NOSUCH'"},
      {"MEASURE COST LABEL \"Costs\" DECIMALS 3\n", 0, "COST"},
      {"bogus line\n", 914, "Unrecognized directive"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.directives);
    // The file has to be in place before the open, which reads the directives. Each case gets a
    // fresh driver, so no model carries over to the next.
    WriteText(dir_ / "directives.txt", k.directives);
    Start("Directives=" + (dir_ / "directives.txt").string());
    const uint16_t c = Open(kSales);
    if (k.error == 0) {
      ASSERT_NE(c, 0) << Explain();
      EXPECT_NE(Log().find(k.expected), std::string::npos) << Log();
      EXPECT_EQ(CountCommands("fetch inlist"), 0u) << "the file comes first";
    } else {
      EXPECT_EQ(c, 0);
      EXPECT_EQ(Error(), k.error);
      EXPECT_NE(Explain().find(k.expected), std::string::npos) << Log();
      // A failed open must leave no connection hanging on the driver block.
      EXPECT_EQ(Block()->firstConnection, nullptr);
    }
    if (std::strstr(k.directives, "Costs") != nullptr) {
      EXPECT_EQ(Text(c, 257, 1), "Costs");
      // COST is the second measure, id 257. DECIMALS 3 replaces its catalog format "#,##0.00~2" as
      // a whole, not just the number after "~".
      EXPECT_EQ(Text(c, 257, 5), "#,##0~3");
    }
    EXPECT_EQ(zrdsxpFinal(handle_), 0);
    // The handle is gone after zrdsxpFinal, so it is cleared before the next Start or the
    // fixture's cleanup could use it again.
    handle_ = nullptr;
  }
}

// ---- The graph functions on a graph made by hand ------------------------------

class Graph : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entry comes from calloc because TearDown gives it back with std::free, and its tables
    // must start out zeroed. One entry is enough: the tests work on database 0.
    driver_.databases = static_cast<DatabaseEntry *>(std::calloc(1, sizeof(DatabaseEntry)));
    driver_.databaseCount = 1;
    driver_.error.routine = kRtClear;
    driver_.current = &connection_;
    AddNode("ROOT", kNodeRoot);
  }
  void TearDown() override {
    // The entry's contents are released through the driver, so this has to run before the array
    // that holds the entry is freed.
    zrdsxpFreeDbEntry(&driver_, 0);
    std::free(driver_.databases);
    zrdsxpClearXpError(&driver_);
  }
  // Returns the index the new node got, which the edge functions take as parent or child.
  WORD AddNode(const char *name, WORD type = kNodeXpDim) {
    WORD index = 0;
    EXPECT_EQ(zrdsxpNewXpDimNodeEntry(&driver_, 0, name, type, &index), 0);
    return index;
  }
  DatabaseEntry *Db() { return &driver_.databases[0]; }

  XpDriver driver_{};
  ConnectEntry connection_{};
};

TEST_F(Graph, ReflexiveRelationsAndAncestors) {
  const WORD a = AddNode("A"), b = AddNode("B");
  // The arguments are parent, child, relation name and the initial no-rollup flag. A node that is
  // its own parent gets the reflexive flag, and its edge rolls up although 1 was passed.
  ASSERT_EQ(zrdsxpInsertRelEdge(&driver_, a, a, "A.PARENT", 1), 0);
  ASSERT_EQ(zrdsxpInsertRelEdge(&driver_, a, b, "B.A", 1), 0);
  const XpDimNodeEntry *na = XpNode(Db(), a);
  EXPECT_NE(na->flags & kNodeReflexive, 0u);
  EXPECT_EQ(na->childEdges, 1) << "the relation onto itself is not counted";
  EXPECT_EQ(na->parentEdges, 0);
  EXPECT_EQ(na->firstEdge->noRollup, 0) << "a reflexive edge rolls up";
  // A return of 0 means a reflexive ancestor was found, here A above B. A gets 2, because its own
  // loop does not make it its own ancestor. An index outside the table gives 3 and records 912.
  EXPECT_EQ(zrdsxpHasReflexiveAncestor(&driver_, b), 0);
  EXPECT_EQ(zrdsxpHasReflexiveAncestor(&driver_, a), 2);
  EXPECT_EQ(zrdsxpHasReflexiveAncestor(&driver_, 99), 3);
  EXPECT_EQ(driver_.error.message, 912);
  XpEdge *rel = nullptr;
  ASSERT_EQ(zrdsxpFindXpRelByName(&driver_, "b.a", &rel), 0) << "names are found in any case";
  EXPECT_EQ(rel->adjacent, b);
  // A relation is stored as two edges, one seen from the parent and one from the child, and their
  // twin pointers must lead back to each other.
  EXPECT_EQ(rel->twin->twin, rel);
  WORD found = 0;
  // The part up to the colon is skipped and case is ignored, so "X:b" finds B.
  EXPECT_EQ(zrdsxpFindXpDimByName(&driver_, "X:b", &found), 0);
  EXPECT_EQ(found, b);
  EXPECT_EQ(zrdsxpFindXpDimByName(&driver_, "B.A", &found), 2) << "a relation is no dimension";
  WORD dup = 0;
  // Since names are compared without case, "b" clashes with B and is refused with 928.
  EXPECT_EQ(zrdsxpNewXpDimNodeEntry(&driver_, 0, "b", kNodeXpDim, &dup), 3);
  EXPECT_EQ(driver_.error.message, 928);
}

TEST_F(Graph, LongestPathTiesAndDepthLimit) {
  // Two branches of the same length hang below TOP: L with LL, and R with RR.
  const WORD top = AddNode("TOP"), l = AddNode("L"), r = AddNode("R"), leafL = AddNode("LL"), leafR = AddNode("RR");
  for (auto [p, c, n] : {std::tuple{top, l, "L.TOP"}, {top, r, "R.TOP"}, {l, leafL, "LL.L"}, {r, leafR, "RR.R"}})
    ASSERT_EQ(zrdsxpInsertRelEdge(&driver_, p, c, n, 1), 0);
  WORD zr = 0;
  ASSERT_EQ(zrdsxpNewZRDIM(&driver_, "Z", nullptr, kZrOrdinary, top, 1, &zr), 0);
  // The edges went in with no-rollup set. Choosing the default path clears the flag along the
  // chosen branch, so R.TOP ends up 0 while L.TOP stays 1.
  ASSERT_EQ(zrdsxpSetDefaultDrillPath(&driver_, zr), 0);
  // Of the two equally long paths the last one found wins.
  for (XpEdge *e = XpNode(Db(), top)->firstEdge; e != nullptr; e = e->next) {
    if (std::strcmp(e->name, "R.TOP") == 0) {
      EXPECT_EQ(e->noRollup, 0);
    } else if (std::strcmp(e->name, "L.TOP") == 0) {
      EXPECT_EQ(e->noRollup, 1);
    }
  }
  EXPECT_EQ(zrdsxpCalcDimCategoryCount(&driver_, zr), 1u) << "value counts are 0 here: the root only";
  WORD again = 0;
  // ZRDIM names ignore case too, so "z" clashes with "Z".
  EXPECT_EQ(zrdsxpNewZRDIM(&driver_, "z", nullptr, kZrOrdinary, 0, 1, &again), 3);
  EXPECT_EQ(driver_.error.message, 933);

  // A chain of 64 relation edges below a ZRDIM is one too deep.
  WORD previous = AddNode("C0");
  const WORD first = previous;
  // The loop links C0 to C64, which makes 65 nodes joined by 64 edges. Building the chain and the
  // ZRDIM succeeds; the depth limit is met when the default path is searched, which fails with
  // 932.
  for (int i = 1; i <= 64; ++i) {
    const WORD next = AddNode(("C" + std::to_string(i)).c_str());
    ASSERT_EQ(zrdsxpInsertRelEdge(&driver_, previous, next, ("R" + std::to_string(i)).c_str(), 1), 0);
    previous = next;
  }
  WORD deep = 0;
  ASSERT_EQ(zrdsxpNewZRDIM(&driver_, "DEEP", nullptr, kZrOrdinary, first, 1, &deep), 0);
  EXPECT_EQ(zrdsxpSetDefaultDrillPath(&driver_, deep), 3);
  EXPECT_EQ(driver_.error.message, 932);
}

TEST_F(Graph, CategoryLabels) {
  struct Case {
    // Underscores and hyphens become blanks, and the first letter of a word stays a capital while
    // the rest go to lower case. A code with a prefix gives "By" and the dimension name unchanged.
    // "__" would leave nothing but blanks, so it is kept. In the accented names 0x9F becomes 0xFF,
    // so adding 0x20 is not enough for these letters. The literal is split before "B" because B
    // would be read as another hex digit.
    const char *name, *label;
  } cases[] = {{"ALLDATA", "Measures"}, {"SALES_REGION", "Sales Region"}, {"Q1-98", "Q1 98"},
               {"Sales_Total", "Sales Total"}, {"JAN98", "Jan98"}, {"YEAR^MONTH:1998", "By MONTH"},
               {"NEW_YORK", "New York"}, {"__", "__"},
               // Code page 1252 letters, whatever the process locale.
               {"\xC9T\xC9_\xC0" "B", "\xC9t\xE9 \xC0" "b"}, {"\x8A" "LA\x9F", "\x8A" "la\xFF"}};
  for (const Case &c : cases) {
    char *label = nullptr;
    ASSERT_EQ(zrdsxpXpName2Label(&driver_, c.name, &label), 0);
    EXPECT_STREQ(label, c.label) << c.name;
    // The label is allocated for the caller, who releases it with std::free.
    std::free(label);
  }
  char *prefix = nullptr, *dim = nullptr, *value = nullptr;
  // The first colon ends the dimension name and the rest is the value, so "1998:x" keeps its own
  // colon. The 64 is the routine id of zrdsxpParseCategoryCode, used when it records an error.
  ASSERT_EQ(zrdsxpParseCategoryCode(&driver_, 64, "YEAR^MONTH:1998:x", &prefix, &dim, &value), 0);
  EXPECT_STREQ(prefix, "YEAR");
  EXPECT_STREQ(dim, "MONTH");
  EXPECT_STREQ(value, "1998:x");
  // The pointers are stale after this loop, so the next call must overwrite them, with null for a
  // part the code lacks. Freeing a null pointer does nothing, so missing parts need no test.
  for (char *p : {prefix, dim, value}) std::free(p);
  // A value holding "^" stays whole: the prefix stands before the first ":".
  ASSERT_EQ(zrdsxpParseCategoryCode(&driver_, 64, "PRODUCT:A^B:C", &prefix, &dim, &value), 0);
  EXPECT_EQ(prefix, nullptr);
  EXPECT_STREQ(dim, "PRODUCT");
  EXPECT_STREQ(value, "A^B:C");
  for (char *p : {prefix, dim, value}) std::free(p);
  ASSERT_EQ(zrdsxpParseCategoryCode(&driver_, 64, "TIME", &prefix, &dim, &value), 0);
  EXPECT_EQ(prefix, nullptr);
  EXPECT_STREQ(dim, "TIME");
  EXPECT_EQ(value, nullptr);
  // A code without a colon yields the dimension name alone, so there is one string to free.
  std::free(dim);
}

}  // namespace
}  // namespace xp::testing
