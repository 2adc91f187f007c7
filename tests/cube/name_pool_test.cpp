// The name pool: a saved report's names bound to the sample cube as sqlite3
// finds them in the cube file, the request as the server receives it, the
// load's failures, hostile DataPool elements and the DataPool written on
// save and read back.
#include <cstdio>
#include <fstream>
#include <map>

#include "CategoryExpression.h"
#include "MessageTables.h"
#include "ReportFixture.h"
#include "SessionFixture.h"
#include "zrds32_test.h"
#include "scratch.h"

namespace report_test {
namespace {

// The call counters are shared by the whole test process, not owned by a Report, so they are reset
// around each test; otherwise one test's resolve calls would show in the counts of the next.
class NamePool : public ::testing::Test {
 protected:
  void SetUp() override { zrdsTestReset(); }
  void TearDown() override { zrdsTestReset(); }
};

// Wraps DataPool children into a report over the sample cube.
std::string ReportWith(const std::string &dataPool, const std::string &connection = "Cube=\"sales\"",
                       const std::string &filter = "") {
  // The arguments go in as raw XML with no escaping, so callers write whole attributes and
  // elements. The filter has to follow DataPool inside ZRDSConnection, not inside DataPool itself.
  return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection " + connection + "><DataPool>" + dataPool +
         "</DataPool>" + filter + "</ZRDSConnection></VorquayReport></Document>";
}

const std::string kYears = "<Dimension DimIdx=\"0\" Code=\"Years\"/>";
// Together with kYears this is the smallest pool that binds: DimIdx 0 points at the Dimension
// element of the same index, and 501 is the id the report used when it was saved, not an id of the
// cube.
const std::string k2025 = "<ZRDSID CatId=\"501\" DimIdx=\"0\" Code=\"2025\"/>";

TEST_F(NamePool, SavedNamesBindAsTheCubeFileSays) {
  Report r;
  CXMLElement *report = r.Parse(ReadFixture("names.zrx"));
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(r.BindFailure(report), "");

  struct Case {
    DWORD saved;
    bool resolves;
    DWORD expect;
  };
  // The expected ids are read from the cube file through sqlite3 and not through the session, so a
  // mistake in the server's name lookup cannot hide in both sides of the comparison. An expected 0
  // means that the file holds no such name in that dimension.
  const Case cases[] = {
      {501, true, CategoryId("Years", "2025")},
      {502, true, CategoryId("Products", "Road")},
      {503, true, CategoryId("Regions", "Germany")},
      {504, true, CategoryId("Measures", "Cost")},
      {505, true, CategoryId("Measures", "Revenue")},
      {506, false, 0},  // a name the cube does not hold
      {507, false, CategoryId("Regions", "Online")},  // a channel saved under Regions
      {508, true, CategoryId("Channels", "Online")},
      {601, true, LevelId("Type")},
      {999, false, 0},  // never saved
  };
  for (const Case &c : cases) {
    // The cube file is checked before the pool, so a sample cube that has changed fails here with
    // its own message and not as a wrong mapping.
    if (c.resolves) {
      ASSERT_NE(c.expect, 0u) << "sqlite3 finds " << c.saved;
    } else {
      ASSERT_EQ(c.expect, 0u) << "sqlite3 finds no " << c.saved;
    }
    // MapRefId overwrites its argument on success and must leave it alone on failure. For 507,
    // "Online" exists under Channels but was saved under Regions, so the call is false and id is
    // still 507.
    DWORD id = c.saved;
    ASSERT_EQ(bool(r.Pool().MapRefId(id)), c.resolves) << c.saved;
    EXPECT_EQ(id, c.resolves ? c.expect : c.saved) << c.saved;
  }

  // An unresolved saved name stands for its dimension's root.
  DWORD unknown = 506, wrongDimension = 507, never = 999;
  EXPECT_TRUE(r.Pool().MapRefIdOrRoot(unknown));
  EXPECT_EQ(unknown, RootId("Products"));
  EXPECT_TRUE(r.Pool().MapRefIdOrRoot(wrongDimension));
  EXPECT_EQ(wrongDimension, RootId("Regions"));
  EXPECT_FALSE(r.Pool().MapRefIdOrRoot(never));
  EXPECT_EQ(never, 999u);

  // Filter "503,,504,505,": Germany is the Regions context; the 0 item is
  // skipped; the measures fill the two slots in order; the trailing comma
  // adds nothing.
  CZRDimensionList &line = r.Line();
  int regions = line.FindDimension(SqliteValue("SELECT object FROM texts WHERE kind = 0 AND text = 'Regions'"));
  ASSERT_GE(regions, 0);
  EXPECT_EQ(line.GetObject(regions)->GetContextId(), CategoryId("Regions", "Germany"));
  int m = line.GetMeasurePosition();
  EXPECT_EQ(line.GetObject(m)->GetContextId(), CategoryId("Measures", "Cost"));
  EXPECT_EQ(line.GetObject(m + 1)->GetContextId(), CategoryId("Measures", "Revenue"));
  int count = 0;
  const DWORD *ids = line.GetContextIds(count);
  // The count takes in the first measure slot but not the second, and a 0 follows the last counted
  // id. With the measures at position 4, that would be five ids at 0 to 4 and the 0 at ids[5],
  // although the slot there holds Revenue.
  ASSERT_EQ(count, m + 1);
  EXPECT_EQ(ids[regions], CategoryId("Regions", "Germany"));
  EXPECT_EQ(ids[m], CategoryId("Measures", "Cost"));
  EXPECT_EQ(ids[m + 1], 0u);
  EXPECT_TRUE(r.Grid().GetRefreshFlags() & CZRDatagrid::REFRESH_CLEAR_ALL_SUPPRESSION);
}

// RefIds lists place contexts item by item: empty items read 0, a trailing
// comma adds no item, a later measure takes the slot after the first.
TEST_F(NamePool, FilterItemsPlaceContextsAndMeasureSlots) {
  // France is saved under id 0 on purpose: an item that reads as 0 then selects France and becomes
  // visible in the result, where it would otherwise be dropped as an unknown id.
  const std::string pool = "<Dimension DimIdx=\"0\" Code=\"Regions\"/><Dimension DimIdx=\"1\" Code=\"Measures\"/>"
                           "<ZRDSID CatId=\"12\" DimIdx=\"0\" Code=\"Germany\"/>"
                           "<ZRDSID CatId=\"7\" DimIdx=\"1\" Code=\"Quantity\"/>"
                           "<ZRDSID CatId=\"8\" DimIdx=\"1\" Code=\"Cost\"/>"
                           "<ZRDSID CatId=\"0\" DimIdx=\"0\" Code=\"France\"/>";
  struct Case {
    const char *refIds;
    const char *region;  // the Regions context, null for the root
    const char *slot0, *slot1;
  };
  // A later item for the same dimension replaces the earlier one: "12,,7" first sets Germany, then
  // the empty item sets France. Measures fill the slots in turn, and a slot that gets none keeps
  // its default, Revenue in the first and Cost in the second. In "x12,4294967296,12" the first two
  // items read 0 and give France, then 12 gives Germany; 4294967296 is one more than 32 bits hold.
  const Case cases[] = {
      {"12,,7", "France", "Quantity", "Cost"},  // the empty item reads 0, which France was saved as
      {"12,99,7", "Germany", "Quantity", "Cost"},  // an id the pool does not know is skipped
      {"7,8,", nullptr, "Quantity", "Cost"},       // a trailing comma adds no item
      {"8,7,12", "Germany", "Cost", "Quantity"},
      {",,", "France", "Revenue", "Cost"},
      {"x12,4294967296,12", "Germany", "Revenue", "Cost"},  // items that are no ids read 0
      {"", nullptr, "Revenue", "Cost"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.refIds);
    Report r;
    CXMLElement *report =
        r.Parse(ReportWith(pool, "Cube=\"sales\"", std::string("<Filter RefIds=\"") + c.refIds + "\"/>"));
    ASSERT_EQ(r.BindFailure(report), "");
    CZRDimensionList &line = r.Line();
    int regions = line.FindDimension(SqliteValue("SELECT object FROM texts WHERE kind = 0 AND text = 'Regions'"));
    // A null region means that no item named one, so the context must still be the root of
    // Regions.
    EXPECT_EQ(line.GetObject(regions)->GetContextId(), c.region ? CategoryId("Regions", c.region) : RootId("Regions"));
    int m = line.GetMeasurePosition();
    EXPECT_EQ(line.GetObject(m)->GetContextId(), CategoryId("Measures", c.slot0));
    EXPECT_EQ(line.GetObject(m + 1)->GetContextId(), CategoryId("Measures", c.slot1));
  }
}

TEST_F(NamePool, TheServerReceivesTheNamesInRequestOrder) {
  Report r;
  ASSERT_EQ(r.BindFailure(r.Parse(ReadFixture("names.zrx"))), "");
  const BYTE *bytes = nullptr;
  DWORD length = 0;
  zrdsTestLastNameBlock(&bytes, &length);
  ASSERT_GT(length, 0u);
  std::string file = vqtest::ScratchPath("name_block.bin");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the decoder started below opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes), length);
  FILE *pipe = popen((std::string(VQ_PYTHON) + " " + PARAMBLOCK_DECODER + " " + file).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string decoded;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) decoded += line;
  // A decoder that rejects the block ends with a non-zero status, which fails here with its output
  // before the texts are compared.
  ASSERT_EQ(pclose(pipe), 0) << decoded;

  // Names are compared as hex digits, two for each byte, so no character in a name can upset the
  // line format: "Cost" becomes 436f7374. The buffer holds the two digits and the closing null.
  auto hex = [](const std::string &text) {
    std::string out;
    char two[3];
    for (unsigned char ch : text) std::snprintf(two, sizeof two, "%02x", ch), out += two;
    return out;
  };
  std::string expect = "type 3\nversion 1\n";
  for (const char *d : {"Years", "Products", "Regions", "Channels", "Measures"})
    expect += "tag 1\nstr204 " + hex(d) + "\n";
  // Each name goes out with the index of its dimension, grouped in dimension order, which is why
  // "Online" appears under both 2 and 3. Names the cube lacks are sent too, since the server
  // decides what resolves. The level saved as 601 resolves in the same report but is not part of
  // this block.
  const std::pair<int, const char *> names[] = {{0, "2025"},    {1, "Road"},           {1, "Penny-farthing"},
                                                {2, "Germany"}, {2, "Online"},         {3, "Online"},
                                                {4, "Cost"},    {4, "Revenue"}};
  for (auto [d, n] : names) expect += "tag 2\nu1 " + std::to_string(d) + "\nstr204 " + hex(n) + "\n";
  expect += "length " + std::to_string(length) + "\n";
  EXPECT_EQ(decoded, expect);
}

// More names than one call carries (its counts are 16-bit, its block at most
// 1 MiB): the pool resolves them in several calls, each carrying every
// dimension, and each record lands on its own name across the calls'
// borders. Name i of Products is name i + 1 of the request ("2025" first).
TEST_F(NamePool, NamesBeyondOneCallResolveInSeveralCalls) {
  const size_t run = kNamesPerResolveCall;
  struct Case {
    const char *what;
    size_t count, padding;  // Products names, and the length of the unknown ones
    DWORD calls;
    std::vector<size_t> real;  // where real products stand
  };
  // "2025" takes place 0 of the request, so the first case sends 2 * run + 2 names and needs a
  // third call. Its real products sit on the borders: i = run - 2 is the last name of the first
  // call, run - 1 the first of the second, 2 * run - 2 and 2 * run - 1 do the same at the next
  // border. In the second case 6000 names of 240 characters make 1,440,000 bytes, more than the
  // 1,048,576 of one block but less than two.
  const Case cases[] = {
      {"short names: the count decides", 2 * run + 1, 8, 3, {0, run - 2, run - 1, 2 * run - 2, 2 * run - 1, 2 * run}},
      {"long names: the bytes decide", 6000, 240, 2, {0, 2999, 5999}},
  };
  const char *products[] = {"Road", "RB-100", "RB-200", "RB-300", "MB-100", "MB-200"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Report r;
    // Binding a small report first opens the session that ResolveNames needs; the pool is then
    // emptied and filled by hand with the test's own names.
    ASSERT_EQ(r.BindFailure(r.Parse(ReportWith(kYears + k2025))), "");
    CDGNamePool &pool = r.Pool();
    pool.Clear();
    ASSERT_EQ(pool.AddDimension("Years"), 0);
    ASSERT_EQ(pool.AddDimension("Products"), 1);
    ASSERT_EQ(pool.AddCategoryName(0, "2025", 1), 0);
    std::map<size_t, const char *> real;
    for (size_t k = 0; k < c.real.size(); ++k) real[c.real[k]] = products[k];
    for (size_t i = 0; i < c.count; ++i) {
      std::string name = std::to_string(i);
      // Pads on the left up to the wanted length, so i = 12 with padding 8 gives "xxxxxx12". The
      // padding must not be shorter than the digits, or the unsigned difference wraps. The numbers
      // keep the names distinct; a repeated name would return an earlier index and break the check
      // below.
      name.insert(0, c.padding - name.size(), 'x');  // no product's name
      if (real.count(i)) name = real[i];
      ASSERT_EQ(pool.AddCategoryName(1, name.c_str(), DWORD(100 + i)), int(i));
    }
    // The bind above made a resolve call of its own, which must not count towards the expected
    // calls.
    zrdsTestReset();
    ASSERT_EQ(pool.ResolveNames(), 0);
    EXPECT_EQ(zrdsTestCallCount("zrdsResolveNames"), c.calls);
    ASSERT_TRUE(pool.BuildIdMap());
    // Names that do not resolve get no entry, so the map holds "2025" and the real products: 7
    // entries in the first case and 4 in the second.
    EXPECT_EQ(pool.GetIdMapCount(), 1 + int(real.size()));
    DWORD year = 1;
    EXPECT_TRUE(pool.MapRefId(year));
    EXPECT_EQ(year, CategoryId("Years", "2025"));
    for (auto [at, text] : real) {
      DWORD expect = CategoryId("Products", text);
      ASSERT_NE(expect, 0u) << "sqlite3 finds " << text;
      DWORD id = DWORD(100 + at);
      EXPECT_TRUE(pool.MapRefId(id)) << text;
      EXPECT_EQ(id, expect) << text;
    }
    // Id 101 belongs to i = 1, a padded name in both cases: it was registered and sent, but no
    // record came back for it to map to.
    DWORD unknown = 100 + 1;
    EXPECT_FALSE(pool.MapRefId(unknown));
  }
}

TEST_F(NamePool, LoadFailuresGiveTheirTexts) {
  CResourceString nothingSaved(kNoSavedDataMessage);
  const std::string tooLong(70000, 'x');
  struct Case {
    const char *what;
    std::string xml;
    std::string expect;
    const char *inject = nullptr;
  };
  // The cases follow the load from the connection element to the server's answer. A pool holding
  // just a level counts as nothing saved, even though the level's name is real. A single oversized
  // name fails the whole load, although "2025" beside it would bind.
  const std::vector<Case> cases = {
      {"no connection element", "<?xml version=\"1.0\"?><Document><VorquayReport/></Document>", "ZRDSConnection"},
      {"no Cube attribute", ReportWith(kYears + k2025, "Server=\"x\""), "ZRDSConnection"},
      {"nothing resolves", ReportWith(kYears + "<ZRDSID CatId=\"1\" DimIdx=\"0\" Code=\"1999\"/>"),
       static_cast<const char *>(nothingSaved)},
      {"no saved category", ReportWith(kYears + "<Level LevelId=\"601\" DimIdx=\"0\" Code=\"Year\"/>"),
       static_cast<const char *>(nothingSaved)},
      {"refused by the data server", ReportWith(kYears + k2025), kNamePoolResolveError, "zrdsResolveNames"},
      {"a name too long for a string item",
       ReportWith(kYears + k2025 + "<ZRDSID CatId=\"2\" DimIdx=\"0\" Code=\"" + tooLong + "\"/>"),
       kNamePoolResolveError},
  };
  for (const Case &c : cases) {
    Report r;
    if (c.inject) zrdsTestFailNext(c.inject, ZRDS_E_NOT_SUPPORTED);
    EXPECT_EQ(r.BindFailure(r.Parse(c.xml)), c.expect) << c.what;
    // Status 0 takes the place of an injected failure, so one that the load did not use up cannot
    // reach the next case.
    zrdsTestFailNext("zrdsResolveNames", 0);
  }
}

TEST_F(NamePool, CubesThatDoNotOpen) {
  {
    Report r;
    std::string failure = r.BindFailure(r.Parse(ReportWith(kYears + k2025, "Cube=\"no-such-cube\"")));
    char explained[512];
    zrdsExplain(0, explained, sizeof explained);
    EXPECT_EQ(failure, explained) << "the session's status text";
    EXPECT_NE(failure.find("no-such-cube"), std::string::npos) << failure;
  }
  {
    // The remote form names the server and the cube.
    Report r;
    EXPECT_EQ(r.BindFailure(r.Parse(ReportWith(kYears + k2025, "Server=\"olap1\" Cube=\"sales\""))), "");
    // The connect string is put together from the report's attributes in the order form, server,
    // cube, with semicolons between them.
    EXPECT_STREQ(r.Grid().GetSession()->GetConnectString(), "ZRDSRemote;olap1;sales");
  }
  {
    // A connection the caller gave wins over the report's.
    Report r;
    // Set before the bind, because the load looks at the session's connect string then. The report
    // points at another path and another cube, so an empty failure shows that its attributes were
    // not used.
    r.Grid().GetSession()->SetConnectString("sales");
    EXPECT_EQ(r.BindFailure(r.Parse(ReportWith(kYears + k2025, "Path=\"/elsewhere/\" Cube=\"other\""))), "");
  }
  {
    // A cube that needs a logon passes its exception on.
    session_test::GuardedCubeCopy guarded;
    Report r;
    EXPECT_EQ(r.BindFailure(r.Parse(ReportWith(kYears + k2025, "Cube=\"guarded\""))), "MDC 7");
  }
}

// Elements with a missing attribute, a DimIdx outside 0..255 or beyond the
// Dimension elements, or an id that is no unsigned 32-bit number are
// skipped; the rest binds.
TEST_F(NamePool, HostileElementsAreSkipped) {
  // Just indexes 0 and 1 survive among the Dimension elements, which is why DimIdx 2 and 255 fail
  // further down although both lie within 0..255. Among the ids, 4294967295 is the largest
  // accepted and 4294967296 the first refused. The text "unknown" is no bad id but the mark that
  // WriteXml gives a name without one, so Gloves is still registered.
  const std::string pool =
      kYears + "<Dimension DimIdx=\"1\" Code=\"Products\"/>" +
      "<Dimension DimIdx=\"256\" Code=\"Regions\"/><Dimension DimIdx=\"-1\" Code=\"Regions\"/>"
      "<Dimension DimIdx=\"99999999999\" Code=\"Regions\"/><Dimension Code=\"Regions\"/>"
      "<Dimension DimIdx=\"2x\" Code=\"Regions\"/>" +
      k2025 +
      "<ZRDSID CatId=\"502\" DimIdx=\"1\" Code=\"Road\"/>"
      "<ZRDSID CatId=\"503\" DimIdx=\"2\" Code=\"Germany\"/>"   // beyond the Dimension elements
      "<ZRDSID CatId=\"504\" DimIdx=\"255\" Code=\"Germany\"/>"
      "<ZRDSID CatId=\"505\" Code=\"Mountain\"/>"
      "<ZRDSID DimIdx=\"1\" Code=\"City\"/>"
      "<ZRDSID CatId=\"506\" DimIdx=\"1\"/>"
      "<ZRDSID CatId=\"-5\" DimIdx=\"1\" Code=\"Wheels\"/>"
      "<ZRDSID CatId=\"4294967296\" DimIdx=\"1\" Code=\"Brakes\"/>"
      "<ZRDSID CatId=\"4294967295\" DimIdx=\"1\" Code=\"Helmets\"/>"
      "<ZRDSID CatId=\"unknown\" DimIdx=\"1\" Code=\"Gloves\"/>"
      "<Level LevelId=\"601\" DimIdx=\"7\" Code=\"Type\"/>"
      "<Level LevelId=\"x\" DimIdx=\"1\" Code=\"Type\"/>";
  Report r;
  ASSERT_EQ(r.BindFailure(r.Parse(ReportWith(pool))), "");
  EXPECT_EQ(r.Pool().GetDimensionCount(), 2);
  EXPECT_EQ(r.Pool().GetNameCount(0), 1);
  EXPECT_EQ(r.Pool().GetNameCount(1), 3) << "Road, Helmets and Gloves";
  EXPECT_EQ(r.Pool().GetLevels().GetSize(), 0);
  EXPECT_EQ(r.Pool().GetIdMapCount(), 3) << "2025, Road, Helmets; Gloves has no saved id";
  // The largest 32-bit id maps like any other, so the pool must not treat it as a mark for "no
  // id".
  DWORD id = 4294967295u;
  EXPECT_TRUE(r.Pool().MapRefId(id));
  EXPECT_EQ(id, CategoryId("Products", "Helmets"));
}

TEST_F(NamePool, RegistrationKeepsTheFirstIdAndRefusesWhatItCannotPlace) {
  Report r;
  CDGNamePool &pool = r.Pool();
  EXPECT_EQ(pool.AddDimension(""), -1);
  EXPECT_EQ(pool.AddDimension("Years"), 0);
  EXPECT_EQ(pool.AddDimension("Products"), 1);
  // A name registered again returns its old index and adds nothing, so callers can register
  // without looking first.
  EXPECT_EQ(pool.AddDimension("Years"), 0);
  EXPECT_EQ(pool.FindDimension("Products"), 1);
  EXPECT_EQ(pool.FindDimension("Nope"), -1);
  EXPECT_EQ(pool.AddCategoryName(0, "2024", 11), 0);
  EXPECT_EQ(pool.AddCategoryName(0, "2025", 12), 1);
  EXPECT_EQ(pool.AddCategoryName(0, "2024", 99), 0);
  EXPECT_EQ(pool.GetName(0, 0)->referenceId, 11u) << "the first reference id stays";
  EXPECT_EQ(pool.AddCategoryName(0, "", 5), -1);
  // Index 2 is refused while two dimensions exist. The third is added only afterwards.
  EXPECT_EQ(pool.AddCategoryName(2, "x", 5), -1) << "the lists were sized for two dimensions";
  EXPECT_EQ(pool.AddCategoryName(-1, "x", 5), -1);
  // Names of the two dimensions that concatenate alike stay apart.
  EXPECT_EQ(pool.AddDimension("Year"), 2);
  // A level and a category of the same text are two names.
  EXPECT_EQ(pool.AddLevelName(1, "Type", 111), 0);
  EXPECT_EQ(pool.AddCategoryName(1, "LC_Type_LC", 1234), 1);
  EXPECT_TRUE(pool.GetName(1, 0)->bLevel);
  EXPECT_FALSE(pool.GetName(1, 1)->bLevel);
  EXPECT_TRUE(pool.IsChanged());
  pool.Clear();
  EXPECT_FALSE(pool.IsChanged());
  EXPECT_EQ(pool.GetDimensionCount(), 0);
  // Clear also restarts the numbering: Products was index 1 before and is 0 now. Indexes kept from
  // before a Clear are worthless.
  EXPECT_EQ(pool.AddDimension("Products"), 0);
}

// Registration as the report writer does it (the pool emptied, the
// dimension line first, then the model's ids), the DataPool written,
// accepted by xmllint and read back into the same map.
TEST_F(NamePool, SavedPoolPassesXmllintAndReadsBack) {
  std::string written;
  std::vector<DWORD> registered;
  {
    Report r;
    ASSERT_EQ(r.BindFailure(r.Parse(ReadFixture("names.zrx"))), "");
    CDGNamePool &pool = r.Pool();
    pool.Clear();
    r.doc->m_bLoadingOrSaving = 1;
    r.Grid().RegisterDimensionLineNames();
    // These three come from the dimension line: the Regions context and both measure slots, which
    // the bind filled from the report's filter. The loop below adds three more by their cube ids.
    registered = {CategoryId("Regions", "Germany"), CategoryId("Measures", "Cost"), CategoryId("Measures", "Revenue")};
    for (DWORD id : {CategoryId("Products", "Road"), CategoryId("Years", "2025"), CategoryId("Channels", "Online")}) {
      EXPECT_GE(pool.AddCategoryId(id), 0);
      registered.push_back(id);
    }
    int products = pool.FindDimension("Products");
    // Reference id 0 marks a name without a saved id and is written as "unknown". The name after
    // it does have an id but is not in the cube, so neither of the two can come back in the map.
    EXPECT_GE(pool.AddCategoryName(products, "Penny-farthing", 0), 0);
    EXPECT_GE(pool.AddCategoryName(products, "xLC_odd_LCx", 4242), 0);
    CLevelProxy level;
    level.SetEntity(r.Grid().GetLoader()->GetLevel(LevelId("Type"), TRUE));
    EXPECT_GE(pool.AddLevel(level), 0);

    CXMLDocument out;
    // The skeleton has a connection element without children; WriteXml has to add both the
    // DataPool and the Filter to it.
    CXMLTextSource skeleton(
        "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport>"
        "<ZRDSConnection Cube=\"sales\"/></VorquayReport></Document>");
    ASSERT_TRUE(out.Parse(skeleton));
    CXMLElement *connection = out.FindElement("Document.VorquayReport.ZRDSConnection");
    pool.WriteXml(connection);
    CXMLString text;
    out.Write(text);
    // Copied into a string outside this block, because the document and the report end with the
    // block and the reading part must work from the text alone.
    written = text.GetString();

    CXMLElement *dataPool = connection->FindChild("DataPool");
    ASSERT_NE(dataPool, nullptr);
    EXPECT_EQ(dataPool->CountChildren("Dimension"), 5);
    auto find = [&](const char *kind, const char *code) -> CXMLElement * {
      for (CXMLElement *e = dataPool->FindChild(kind); e; e = e->FindNextSibling(kind))
        if (std::string(e->GetAttribute("Code", "")) == code) return e;
      return nullptr;
    };
    ASSERT_NE(find("ZRDSID", "Penny-farthing"), nullptr);
    EXPECT_STREQ(find("ZRDSID", "Penny-farthing")->GetAttribute("CatId", ""), "unknown");
    ASSERT_NE(find("ZRDSID", "xLC_odd_LCx"), nullptr) << "a category, whatever its name holds";
    ASSERT_NE(find("Level", "Type"), nullptr);
    EXPECT_EQ(std::string(find("Level", "Type")->GetAttribute("LevelId", "")), std::to_string(LevelId("Type")));
    ASSERT_NE(find("ZRDSID", "Road"), nullptr);
    EXPECT_EQ(std::string(find("ZRDSID", "Road")->GetAttribute("CatId", "")),
              std::to_string(CategoryId("Products", "Road")));
    CXMLElement *filter = connection->FindChild("Filter");
    ASSERT_NE(filter, nullptr);
    std::string refIds = filter->GetAttribute("RefIds", "");
    std::string germany = std::to_string(CategoryId("Regions", "Germany"));
    std::string cost = std::to_string(CategoryId("Measures", "Cost"));
    // The order follows the dimension line, so both orders pass. Revenue, in the second measure
    // slot, is left out, and dimensions without a chosen context leave no item, not even an empty
    // one.
    EXPECT_TRUE(refIds == germany + "," + cost || refIds == cost + "," + germany) << refIds;
  }

  std::string file = vqtest::ScratchPath("saved_pool.zrx");
  std::ofstream(file, std::ios::binary) << written;
  EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0) << written;

  Report back;
  ASSERT_EQ(back.BindFailure(back.Parse(written)), "");
  for (DWORD id : registered) {
    // The pool was saved with the cube's own ids, so mapping them against the same cube must give
    // each one back unchanged.
    DWORD mapped = id;
    EXPECT_TRUE(back.Pool().MapRefId(mapped)) << id;
    EXPECT_EQ(mapped, id);
  }
  DWORD level = LevelId("Type");
  EXPECT_TRUE(back.Pool().MapRefId(level));
  EXPECT_EQ(level, LevelId("Type"));
  // Six registered categories and the level make 7. The two odd Products names were written as
  // well but add nothing.
  EXPECT_EQ(back.Pool().GetIdMapCount(), int(registered.size()) + 1);
  int m = back.Line().GetMeasurePosition();
  EXPECT_EQ(back.Line().GetObject(m)->GetContextId(), CategoryId("Measures", "Cost"));
}

TEST(ParseDecimalId, OnlyDigitsWithinThirtyTwoBits) {
  struct Case {
    const char *text;
    bool ok;
    DWORD value;
  };
  // Signs and blanks are refused, though strtoul would take "-1", "+1" and " 1". The twenty nines
  // exceed 64 bits as well, so a range check made after adding up all the digits in a 64-bit value
  // could be fooled by a wrapped result.
  const Case cases[] = {{"0", true, 0},       {"12", true, 12},      {"4294967295", true, 4294967295u},
                        {"4294967296", false, 0}, {"", false, 0},    {"-1", false, 0},
                        {"+1", false, 0},     {" 1", false, 0},      {"1 ", false, 0},
                        {"0x10", false, 0},   {"99999999999999999999", false, 0}};
  for (const Case &c : cases) {
    // The 77 shows that a refused text leaves the caller's variable untouched.
    DWORD out = 77;
    EXPECT_EQ(bool(ParseDecimalId(c.text, out)), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : 77u) << c.text;
  }
}

}  // namespace
}  // namespace report_test

namespace report_test {
namespace {

// RefIds texts: saved ids mapped (unknown ones dropped), "T" serials shared.
TEST_F(NamePool, ExpressionsOfRefIdTexts) {
  Report r;
  ASSERT_EQ(r.BindFailure(r.Parse(ReadFixture("names.zrx"))), "");
  CDGNamePool &pool = r.Pool();
  const DWORD germany = CategoryId("Regions", "Germany"), road = CategoryId("Products", "Road");
  auto bytes = [](CZRCategoryExpression *e) {
    const CZRRawBuffer *s = e->GetStream();
    return std::vector<int>(s->GetData(), s->GetData() + s->GetLength());
  };
  // Splits an id into four bytes, lowest first: 1000 gives 232, 3, 0, 0.
  auto u32 = [](DWORD v) { return std::vector<int>{int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)}; };

  // 506 is saved but not in the cube: only 503 (Germany) is left.
  CZRCategoryExpression *one = pool.GetExpression("506 503");
  ASSERT_NE(one, nullptr);
  // Six leading bytes, four for each id and a closing 255 make 11 bytes for one category and 15
  // for the two below. The third byte is the count, 1 here and 2 there.
  std::vector<int> single = {1, 1, 1, 0, 0, 0};
  for (int b : u32(germany)) single.push_back(b);
  single.push_back(255);
  EXPECT_EQ(bytes(one), single);
  // Expressions are shared by what is left after mapping, not by the text: "503" and "506 503"
  // both come down to Germany, so both give the same object.
  EXPECT_EQ(pool.GetExpression("503"), one) << "the same one-category expression";
  EXPECT_EQ(pool.GetExpression("506 503"), one);

  CZRCategoryExpression *list = pool.GetExpression("502 503");
  ASSERT_NE(list, nullptr);
  std::vector<int> expect = {1, 1, 2, 0, 0, 0};
  for (DWORD id : {road, germany})
    for (int b : u32(id)) expect.push_back(b);
  expect.push_back(255);
  EXPECT_EQ(bytes(list), expect);

  // Each text leaves nothing to build from: a name the cube lacks, an id never saved, no item at
  // all, items that are no numbers, and a "T" whose serial is missing, has a letter behind it or
  // exceeds 32 bits.
  for (const char *nothing : {"506", "999", "", "x y", "T", "T12a", "T4294967296"})
    EXPECT_EQ(pool.GetExpression(nothing), nullptr) << nothing;

  // A serial needs no saved id behind it: the first request makes the expression and later ones
  // with the same number share it.
  CZRCategoryExpression *saved = pool.GetExpression("T77");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(pool.GetExpression("T77"), saved);
  EXPECT_NE(pool.GetExpression("T78"), saved);
  // Clear gives every expression back; the pool starts afresh.
  pool.Clear();
  EXPECT_EQ(pool.GetExpression("503"), nullptr) << "no ids are mapped after Clear";
}

}  // namespace
}  // namespace report_test
