// Cubes answered through the two data-server drivers, loaded as the data
// server loads them, against the same cube read directly: the lists, the
// trees, the values of a table of queries, the logon and the refusals.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "CubeDb.h"
#include "DriverSource.h"
#include "ZrdsFixture.h"
#include "scratch.h"
#include "zrdsquery.h"

namespace {

namespace fs = std::filesystem;
using zrdstest::Logon;

struct Driver {
  const char *file;         // the driver cube file of the sample cube
  const char *productsName; // the name (text kind 0) the driver gives the products dimension
  const char *library;
  const char *lockedOpenName;
  // The text of the direct cube that the driver's label of a category is:
  // the provider's captions are the long labels, the Express server labels
  // categories by their names (measures by their long labels, and the time
  // dimension is its own "Time").
  WORD categoryLabelKind;
  // The cell status of a division by zero: neither driver has it; the OLE
  // DB for OLAP driver answers an error, the Express driver an empty cell.
  BYTE divideByZero;
};
const Driver kOdbo{"sales-odbo", "2[Products]", "zrdsbw32",
                   "OLE DB for OLAP;localhost;MSOLAP;CATALOG=locked;CUBE=Locked", ZRDS_TEXT_LONG_LABEL,
                   ZRDS_CELL_ERROR};
const Driver kExpress{"sales-express", "PRODUCTS", "zrdsxp32", "Express;Personal Express (local);locked",
                      ZRDS_TEXT_NAME, ZRDS_CELL_NOT_AVAILABLE};

std::string ReadFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

std::string ZdcText(const std::string &library, const std::string &openName) {
  return "; a cube answered by a driver\n[Driver]\nLibrary=" + library + "\nOpenName=" + openName + "\n";
}

// A program directory of its own: the drivers and what they load, linked
// from the build; settings that give each driver a trace log; a cube search
// path holding the sample cube, the locked cube and their driver cube files.
class DriverHome {
 public:
  explicit DriverHome(const std::string &name) : dir_(vqtest::ScratchPath(name)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cubes");
    const fs::path bin = VQ_BIN_DIR;
    for (const char *lib : {"libzrdsbw32.so", "libzrdsxp32.so", "libolapprov.so", "libxwsnlr32.so"})
      fs::create_symlink(bin / lib, dir_ / lib);
    fs::copy_file(bin / "data/cubes/sales.mdc", dir_ / "cubes/sales.mdc");
    fs::copy_file(bin / "data/cubes/sales-odbo.zdc", dir_ / "cubes/sales-odbo.zdc");
    fs::copy_file(bin / "data/cubes/sales-express.zdc", dir_ / "cubes/sales-express.zdc");
    fs::copy_file(LOCKED_CUBE, dir_ / "cubes/locked.mdc");
    WriteFile(dir_ / "cubes/locked-odbo.zdc", ZdcText(kOdbo.library, kOdbo.lockedOpenName));
    WriteFile(dir_ / "cubes/locked-express.zdc", ZdcText(kExpress.library, kExpress.lockedOpenName));
    WriteFile(dir_ / "vorquay.ini", "[Vorquay Server - Express]\nLogfile=" + (dir_ / "xp.log").string() +
                                        "\nPCXWIN=" + bin.string() + "\n[Vorquay Server - zrds32]\nLogfile=" +
                                        (dir_ / "bw.log").string() +
                                        "\n[Vorquay Server - MS SSOS ODBO]\nHALVORN_MISSING=1\n");
    Set("VQ_HOME", dir_.string());
    Set("VQ_REGISTRY", (bin / "registry.ini").string());
    Set("ZRDS_CUBE_PATH", (dir_ / "cubes").string());
  }
  ~DriverHome() {
    for (auto &[name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  const fs::path &Dir() const { return dir_; }

  // Everything the drivers wrote to their trace logs.
  std::string Logs() const {
    std::string all;
    for (const auto &e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".log") all += ReadFile(e.path());
    return all;
  }

 private:
  void Set(const std::string &name, const std::string &value) {
    const char *old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The texts of the direct cube a driver's label of a category may be, the
// likeliest first: the Express server labels some dimensions' values by
// their names, others by their long labels.
std::vector<WORD> LabelKinds(bool measure) {
  if (measure) return {ZRDS_TEXT_LONG_LABEL};
  return {ZRDS_TEXT_LONG_LABEL, ZRDS_TEXT_NAME, ZRDS_TEXT_SHORT_LABEL};
}

// The value part of an Express category's name ("PRODUCT:GL-300"), which is
// the cube's name of the category; other names as they are.
std::string Code(const std::string &name) { return name.substr(name.find(':') + 1); }

// One cube through the client calls: lists, texts and children.
struct ClientView {
  WORD cube;

  std::vector<DWORD> Ids(WORD (*call)(WORD, DWORD *, WORD, WORD *)) const {
    DWORD ids[256];
    WORD n = 0;
    EXPECT_EQ(call(cube, ids, 256, &n), 0);
    return std::vector<DWORD>(ids, ids + std::min<WORD>(n, 256));
  }
  std::vector<DWORD> Children(DWORD id, BYTE rollup = 1) const {
    DWORD ids[512];
    WORD n = 0;
    EXPECT_EQ(zrdsGetChildren(cube, id, ids, 512, rollup, &n), 0) << id;
    return std::vector<DWORD>(ids, ids + std::min<WORD>(n, 512));
  }
  std::string Text(DWORD id, WORD kind) const {
    char buf[512] = "";
    WORD n = 0;
    if (zrdsGetTextLength(cube, id, kind, &n) != 0 || zrdsGetText(cube, id, kind, buf, sizeof buf - 1) != 0)
      return "<none>";
    return buf;
  }
  std::vector<std::string> Labels(const std::vector<DWORD> &ids, WORD kind = ZRDS_TEXT_LONG_LABEL) const {
    std::vector<std::string> out;
    for (DWORD id : ids) out.push_back(Text(id, kind));
    return out;
  }
  ZRDS_DIMENSION Dimension(DWORD id) const {
    ZRDS_DIMENSION d{};
    EXPECT_EQ(zrdsGetDimension(cube, id, &d), 0);
    return d;
  }
};

class DriverCube : public zrdstest::ZrdsTest, public ::testing::WithParamInterface<Driver> {
 protected:
  DriverHome home_{std::string("drvcube_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// What cubeinfo shows of a cube: the dimensions, the measures and the
// children of every root, by label and count, the same through each driver
// as directly; names stay each driver's own.
TEST_P(DriverCube, ListsAndRootsAsTheDirectCube) {
  WORD direct = Open("sales"), driven = Open(GetParam().file);
  ASSERT_NE(direct, 0);
  ASSERT_NE(driven, 0) << zrdstest::Explain(0);
  ClientView a{direct}, b{driven};

  std::vector<DWORD> dimsA = a.Ids(zrdsGetDimensionList), dimsB = b.Ids(zrdsGetDimensionList);
  ASSERT_EQ(dimsA.size(), dimsB.size());
  const WORD kind = GetParam().categoryLabelKind;
  for (size_t d = 0; d < dimsA.size(); ++d) {
    SCOPED_TRACE(a.Text(dimsA[d], ZRDS_TEXT_LONG_LABEL));
    bool time = (a.Dimension(dimsA[d]).status & ZRDS_STATUS_TIME) != 0;
    bool measures = (a.Dimension(dimsA[d]).status & ZRDS_STATUS_MEASURE) != 0;
    if (!time || kind == ZRDS_TEXT_LONG_LABEL) {
      EXPECT_EQ(a.Text(dimsA[d], kind), b.Text(dimsB[d], ZRDS_TEXT_LONG_LABEL));
    }
    std::vector<DWORD> childrenA = a.Children(a.Dimension(dimsA[d]).rootCategoryId);
    std::vector<DWORD> childrenB = b.Children(b.Dimension(dimsB[d]).rootCategoryId);
    EXPECT_EQ(childrenA.size(), childrenB.size());
    EXPECT_EQ(a.Labels(childrenA, measures ? WORD{ZRDS_TEXT_LONG_LABEL} : kind), b.Labels(childrenB));
  }
  EXPECT_EQ(a.Labels(a.Ids(zrdsGetMeasureList)), b.Labels(b.Ids(zrdsGetMeasureList)));
  EXPECT_EQ(b.Text(dimsB[1], ZRDS_TEXT_NAME), GetParam().productsName);

  // The open record counts what the lists hold.
  ZRDS_INFO info{};
  ZRDS_OPEN_RESULT result{};
  ASSERT_EQ(zrdsGetOpenInfo(driven, 0, &info, &result), 0) << zrdstest::Explain(driven);
  EXPECT_EQ(info.header.dimensionCount, dimsB.size());
  EXPECT_EQ(info.header.measureCount, b.Ids(zrdsGetMeasureList).size());
  EXPECT_EQ(info.header.levelCount, b.Ids(zrdsGetLevelList).size());
  EXPECT_GT(info.header.levelCount, 0);
  EXPECT_EQ(zrdsDestroyAllocatedObject(driven, ZRDS_OBJECT_OPEN_RESULT, &result), 0);
}

// A dimension is found by the driver's name for it; levels have names and
// the levels below a root come nearest first, above a leaf level nearest
// first too.
TEST_P(DriverCube, DimensionsByNameAndLevelsInOrder) {
  WORD cube = Open(GetParam().file);
  ASSERT_NE(cube, 0) << zrdstest::Explain(0);
  ClientView v{cube};
  ZRDS_DIMENSION products{};
  ASSERT_EQ(zrdsFindDimension(cube, GetParam().productsName, &products), 0) << zrdstest::Explain(cube);
  EXPECT_EQ(v.Text(products.id, ZRDS_TEXT_LONG_LABEL), "Products");
  EXPECT_EQ(products.id, v.Ids(zrdsGetDimensionList)[1]);
  EXPECT_NE(zrdsFindDimension(cube, "no such dimension", &products), 0);

  ZRDS_DIMENSION years = v.Dimension(v.Ids(zrdsGetDimensionList)[0]);
  DWORD root = years.rootCategoryId;
  DWORD below[16];
  WORD n = 0;
  ASSERT_EQ(zrdsGetChildLevels(cube, &root, 1, below, 16, &n), 0) << zrdstest::Explain(cube);
  ASSERT_EQ(n, 3);  // years, quarters, months
  std::set<DWORD> levels;
  for (DWORD id : v.Ids(zrdsGetLevelList)) levels.insert(id);
  DWORD month = v.Children(v.Children(v.Children(root)[0])[0])[0];
  ZRDS_CATEGORY monthRecord{};
  ASSERT_EQ(zrdsGetCategory(cube, month, &monthRecord), 0);
  EXPECT_EQ(monthRecord.levelId, below[2]);
  for (WORD i = 0; i < n; ++i) {
    EXPECT_TRUE(levels.count(below[i])) << below[i];
    EXPECT_NE(v.Text(below[i], ZRDS_TEXT_NAME), "<none>");
  }
  DWORD above[16];
  WORD m = 0;
  ASSERT_EQ(zrdsGetParentLevels(cube, &below[2], 1, above, 16, &m), 0) << zrdstest::Explain(cube);
  ASSERT_GE(m, 2);
  EXPECT_EQ(above[0], below[1]);
  EXPECT_EQ(above[1], below[0]);
}

// Every category of a cube by its long label, walked from the roots along
// both kinds of children through the client calls; the first path found
// names a category seen on two paths.
std::map<std::string, DWORD> ByLabel(const ClientView &v) {
  std::map<std::string, DWORD> out;
  for (DWORD dim : v.Ids(zrdsGetDimensionList)) {
    DWORD root = v.Dimension(dim).rootCategoryId;
    std::deque<DWORD> next{root};
    std::set<DWORD> seen{root};
    while (!next.empty()) {
      DWORD id = next.front();
      next.pop_front();
      out.emplace(v.Text(id, ZRDS_TEXT_LONG_LABEL), id);
      out.emplace(Code(v.Text(id, ZRDS_TEXT_NAME)), id);
      for (BYTE rollup : {BYTE{1}, BYTE{0}})
        for (DWORD c : v.Children(id, rollup))
          if (seen.insert(c).second) next.push_back(c);
    }
  }
  return out;
}

// Cell programs over the direct cube and a driver's cube alike, written with
// the direct cube's long labels: each step names a category (28) or a member
// of the tuple's rollup (37); the label "?" names no category at all.
struct Step {
  BYTE op;
  std::string label;
};
using Program = std::vector<Step>;

Program Members(const std::vector<std::string> &labels) {
  Program p;
  for (const std::string &l : labels) p.push_back({28, l});
  return p;
}

class ProgramRunner {
 public:
  ProgramRunner(WORD direct, WORD driven) : a_{direct}, b_{driven}, idsA_(ByLabel(a_)), idsB_(ByLabel(b_)) {
    for (DWORD id : a_.Ids(zrdsGetMeasureList)) measuresA_.insert(id);
  }

  // The answers of the programs in one request (driven: of the driver's
  // cube), the context holding every dimension's root and Revenue.
  std::vector<ZRDS_RESULT> Run(bool driven, const std::vector<Program> &programs) {
    const ClientView &v = driven ? b_ : a_;
    std::vector<DWORD> context;
    for (DWORD dim : v.Ids(zrdsGetDimensionList))
      if (!(v.Dimension(dim).status & ZRDS_STATUS_MEASURE)) context.push_back(v.Dimension(dim).rootCategoryId);
    context.push_back(Id(driven, "Revenue"));
    context.push_back(0);
    std::vector<BYTE> request;
    for (const Program &program : programs) {
      for (const Step &step : program) {
        request.push_back(step.op);
        DWORD category = step.label == "?" ? 0x0FFFFFF0 : Id(driven, step.label);
        for (int i = 0; i < 4; ++i) request.push_back(BYTE(category >> (8 * i)));
      }
      request.push_back(27);
      request.push_back(1);
    }
    std::vector<ZRDS_RESULT> results(programs.size());
    EXPECT_EQ(zrdsXQuery(v.cube, context.data(), request.data(), DWORD(request.size()), DWORD(programs.size()), 0,
                         results.data(), 0, 0),
              0)
        << zrdstest::Explain(v.cube);
    return results;
  }

 private:
  // A category of the direct cube by its long label, or the same category
  // of the driver's cube by the label the driver gives it.
  DWORD Id(bool driven, const std::string &label) {
    auto a = idsA_.find(label);
    if (a == idsA_.end()) {
      ADD_FAILURE() << "the cube has no category " << label;
      return 0;
    }
    if (!driven) return a->second;
    for (WORD kind : LabelKinds(measuresA_.count(a->second) != 0))
      if (auto found = idsB_.find(a_.Text(a->second, kind)); found != idsB_.end()) return found->second;
    ADD_FAILURE() << "the driver has no category " << label;
    return 0;
  }

  ClientView a_, b_;
  std::map<std::string, DWORD> idsA_, idsB_;
  std::set<DWORD> measuresA_;
};

double Number(const ZRDS_RESULT &r) {
  return r.valueType == ZRDS_VALUE_INT32 ? double(r.value.intValue) : r.value.doubleValue;
}

// Cell programs naming one category per dimension (and a measure or not)
// answer through the driver what they answer directly.
TEST_P(DriverCube, CellProgramsAsTheDirectCube) {
  WORD direct = Open("sales"), driven = Open(GetParam().file);
  ASSERT_NE(driven, 0) << zrdstest::Explain(0);
  const std::vector<Program> programs = {
      Members({}),
      Members({"Year 2024"}),
      Members({"Bicycles", "Germany"}),
      Members({"Norvik Cycles", "Year 2025", "Retail stores"}),
      Members({"Ostra Mitts", "Brazil", "Online shop"}),
      Members({"Quantity sold", "Road bikes", "Quarter 2, 2024"}),
      Members({"Gross margin percentage", "Ostra Mitts"}),
      Members({"Gross margin", "Asia Pacific", "Wholesale to dealers", "Cycling apparel"}),
  };
  ProgramRunner runner(direct, driven);
  std::vector<ZRDS_RESULT> a = runner.Run(false, programs), b = runner.Run(true, programs);
  bool sawEmpty = false;
  for (size_t i = 0; i < programs.size(); ++i) {
    SCOPED_TRACE("program " + std::to_string(i));
    EXPECT_EQ(a[i].status == ZRDS_CELL_DIVIDE_BY_ZERO ? GetParam().divideByZero : a[i].status, b[i].status);
    sawEmpty = sawEmpty || a[i].status == ZRDS_CELL_NOT_AVAILABLE;
    if (a[i].status == ZRDS_CELL_VALUE) {
      EXPECT_NEAR(Number(a[i]), Number(b[i]), 1e-6 * std::max(1.0, std::fabs(Number(a[i]))));
    }
  }
  EXPECT_TRUE(sawEmpty);
}

// The driver queries a test's requests made, read from the drivers' trace
// logs (each driver logs every cell query it takes).
size_t DriverQueries(const DriverHome &home) {
  const std::string logs = home.Logs();
  size_t n = 0;
  for (size_t at = logs.find("VQuery c"); at != std::string::npos; at = logs.find("VQuery c", at + 1)) ++n;
  return n;
}

// The cells of one request go to the driver together: a grid of leaves by
// leaves is one driver query; a request mixing levels, drill paths, nested
// categories, several measures, empty cells, error cells and rollups answers
// every cell exactly as that cell alone answers, and as the direct cube
// does (a rollup of several categories of one dimension, and members of one
// dimension that do not nest, are no driver query: error cells).
TEST_P(DriverCube, BatchedCellsAsEachCellAloneAndAsTheDirectCube) {
  WORD direct = Open("sales"), driven = Open(GetParam().file);
  ASSERT_NE(driven, 0) << zrdstest::Explain(0);
  ProgramRunner runner(direct, driven);

  std::vector<Program> grid;
  for (const char *product : {"Norvik Aero Road", "Ostra Mitts", "Tallis Chain", "Ostra Folding"})
    for (const char *country : {"Germany", "Brazil", "Japan"}) grid.push_back(Members({product, country, "Online shop"}));
  size_t before = DriverQueries(home_);
  runner.Run(true, grid);
  EXPECT_EQ(DriverQueries(home_) - before, 1u);

  // Products of two levels and brands of the other drill path, by countries
  // and a region: a query per level of each.
  std::vector<Program> levels;
  for (const char *product : {"Road bikes", "Bicycles", "Norvik Cycles", "Tallis Bicycle Works"})
    for (const char *country : {"Germany", "Brazil", "Europe"}) levels.push_back(Members({product, country, "Online shop"}));
  before = DriverQueries(home_);
  runner.Run(true, levels);
  EXPECT_EQ(DriverQueries(home_) - before, 6u);

  std::vector<Program> programs = grid;
  programs.insert(programs.end(), levels.begin(), levels.end());
  // Quarters by types, a year by brands.
  for (const char *quarter : {"Quarter 2, 2024", "Quarter 3, 2024"})
    for (const char *type : {"Road bikes", "City bikes", "Gloves"}) programs.push_back(Members({quarter, type}));
  for (const char *brand : {"Norvik Cycles", "Ostra Outdoor"}) programs.push_back(Members({"Year 2025", brand, "Retail stores"}));
  const std::vector<Program> special = {
      Members({}),
      Members({"Cost of sales", "Germany"}),
      Members({"Revenue", "Cost of sales", "Germany", "Road bikes"}),  // two measures add up
      Members({"Quantity sold", "Japan", "Wholesale to dealers"}),
      Members({"Gross margin percentage", "Ostra Mitts"}),             // divides by zero
      Members({"Gross margin percentage", "Norvik Aero Road", "Spain"}),
      Members({"Bicycles", "Road bikes", "Germany"}),                  // nested: the innermost
      Members({"?"}),
      Members({"Ostra Mitts", "?", "Brazil"}),
  };
  programs.insert(programs.end(), special.begin(), special.end());
  // Several categories of one dimension that no driver query can ask.
  const std::vector<Program> several = {
      Members({"Germany", "France"}),
      {{37, "Germany"}, {37, "France"}, {28, "Road bikes"}},
      {{37, "Norvik Aero Road"}, {37, "Tallis Chain"}, {28, "Japan"}},
  };
  const size_t firstSeveral = programs.size();
  programs.insert(programs.end(), several.begin(), several.end());

  before = DriverQueries(home_);
  std::vector<ZRDS_RESULT> together = runner.Run(true, programs);
  const size_t batched = DriverQueries(home_) - before;
  std::vector<ZRDS_RESULT> directly = runner.Run(false, programs);
  before = DriverQueries(home_);
  bool sawEmpty = false, sawError = false;
  for (size_t i = 0; i < programs.size(); ++i) {
    SCOPED_TRACE("program " + std::to_string(i));
    std::vector<ZRDS_RESULT> alone = runner.Run(true, {programs[i]});
    EXPECT_EQ(std::memcmp(&alone[0], &together[i], sizeof(ZRDS_RESULT)), 0)
        << "alone: status " << int(alone[0].status) << " " << Number(alone[0]) << "; together: status "
        << int(together[i].status) << " " << Number(together[i]);
    const ZRDS_RESULT &a = directly[i];
    const bool error = i >= firstSeveral;
    EXPECT_EQ(together[i].status, error                                      ? BYTE{ZRDS_CELL_ERROR}
                                  : a.status == ZRDS_CELL_DIVIDE_BY_ZERO ? GetParam().divideByZero
                                                                         : a.status);
    if (!error && a.status == ZRDS_CELL_VALUE) {
      EXPECT_NEAR(Number(a), Number(together[i]), 1e-6 * std::max(1.0, std::fabs(Number(a))));
    }
    sawEmpty = sawEmpty || together[i].status == ZRDS_CELL_NOT_AVAILABLE;
    sawError = sawError || together[i].status == ZRDS_CELL_ERROR;
  }
  EXPECT_TRUE(sawEmpty);
  EXPECT_TRUE(sawError);
  // Fewer driver queries for the request than for its cells one by one.
  EXPECT_LT(batched, DriverQueries(home_) - before);
}

// The texts of the descendants of `root` at `level`, as the query's text
// arrays give them (`kind` 0, 1 or 2; names as the cube's, see Code); the
// call's code in `rc`.
std::multiset<std::string> DescendantTexts(WORD cube, DWORD root, DWORD level, WORD kind, WORD &rc) {
  const BYTE request[] = {ZRDS_Q_DESCENDANTS, BYTE(root),         BYTE(root >> 8), BYTE(root >> 16),  BYTE(root >> 24),
                          BYTE(level),        BYTE(level >> 8),   BYTE(level >> 16), BYTE(level >> 24), ZRDS_Q_END};
  const DWORD texts[3] = {ZRDS_QR_TEXT0, ZRDS_QR_TEXT1, ZRDS_QR_TEXT2};
  void *result = nullptr;
  rc = zrdsQueryEx(cube, 0, request, sizeof request, texts[kind], 0, &result);
  std::multiset<std::string> labels;
  if (rc) return labels;
  auto *block = static_cast<ZRDS_QUERY_RESULT *>(result);
  for (DWORD i = 0; i < block->count; ++i) {
    std::string text(block->texts[i].text, block->texts[i].length);
    labels.insert(kind == ZRDS_TEXT_NAME ? Code(text) : text);
  }
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, block), 0);
  return labels;
}

// A products dimension of 9,900 products below its nine types: every level
// the driver lists below the root answers, each what a level of the direct
// cube answers, and each level of the direct cube's hierarchy is answered;
// asking for the whole hierarchy over and over is still refused.
TEST_P(DriverCube, EveryLevelOfAWideHierarchyAnswersAsTheDirectCube) {
  CubeDb((home_.Dir() / "cubes/sales.mdc").string())
      .Exec("CREATE TEMP TABLE n AS WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 9872)"
            " SELECT i FROM k;"
            "INSERT INTO categories (id, dimension, level) SELECT 300000 + i, 11, 112 FROM n;"
            "CREATE TEMP TABLE t AS SELECT id, ROW_NUMBER() OVER (ORDER BY id) - 1 AS r FROM categories"
            " WHERE level = 111;"
            "INSERT INTO relations SELECT t.id, 300000 + i, 1, 1000 + i FROM n JOIN t ON t.r = i % 9;"
            "INSERT INTO texts SELECT 300000 + i, k.kind, 'Extra product ' || i FROM n CROSS JOIN"
            " (SELECT 0 AS kind UNION ALL SELECT 1 UNION ALL SELECT 2) k;");
  WORD direct = Open("sales"), driven = Open(GetParam().file);
  ASSERT_NE(direct, 0) << zrdstest::Explain(0);
  ASSERT_NE(driven, 0) << zrdstest::Explain(0);
  ClientView a{direct}, b{driven};
  const DWORD rootA = a.Dimension(a.Ids(zrdsGetDimensionList)[1]).rootCategoryId;
  const DWORD rootB = b.Dimension(b.Ids(zrdsGetDimensionList)[1]).rootCategoryId;

  // Lines, types and products.
  std::vector<std::multiset<std::string>> wanted;
  for (DWORD level : {110, 111, 112}) {
    WORD rc = 0;
    wanted.push_back(DescendantTexts(direct, rootA, level, GetParam().categoryLabelKind, rc));
    ASSERT_EQ(rc, 0) << zrdstest::Explain(direct);
  }
  ASSERT_EQ(wanted[2].size(), 9900u);

  DWORD levels[16];
  WORD n = 0;
  ASSERT_EQ(zrdsGetChildLevels(driven, &rootB, 1, levels, 16, &n), 0) << zrdstest::Explain(driven);
  std::set<size_t> answered;
  for (WORD i = 0; i < std::min<WORD>(n, 16); ++i) {
    SCOPED_TRACE("level " + b.Text(levels[i], ZRDS_TEXT_NAME));
    WORD rc = 0;
    // The Express server's labels are its own; its names hold the cube's.
    const WORD kind = GetParam().categoryLabelKind == ZRDS_TEXT_NAME ? WORD{ZRDS_TEXT_NAME} : WORD{ZRDS_TEXT_LONG_LABEL};
    std::multiset<std::string> got = DescendantTexts(driven, rootB, levels[i], kind, rc);
    ASSERT_EQ(rc, 0) << zrdstest::Explain(driven);
    if (got.empty()) continue;  // a level of another drill path
    auto same = std::find(wanted.begin(), wanted.end(), got);
    EXPECT_NE(same, wanted.end()) << got.size() << " categories, none of the direct cube's levels";
    if (same != wanted.end()) answered.insert(size_t(same - wanted.begin()));
  }
  EXPECT_EQ(answered.size(), wanted.size());

  // A few bytes asking for the whole hierarchy again and again are still
  // refused at the bound.
  std::vector<BYTE> again;
  for (int i = 0; i < 300; ++i) {
    again.insert(again.end(), {ZRDS_Q_SUBTREE, BYTE(rootB), BYTE(rootB >> 8), BYTE(rootB >> 16), BYTE(rootB >> 24), 0,
                               0, 0, 0});
    if (i) again.push_back(ZRDS_Q_UNION);
  }
  again.push_back(ZRDS_Q_END);
  void *result = nullptr;
  EXPECT_EQ(zrdsQueryEx(driven, 0, again.data(), DWORD(again.size()), 0, 0, &result), ZRDS_E_NOT_SUPPORTED);
  EXPECT_EQ(result, nullptr);
  EXPECT_NE(zrdstest::Explain(driven).find("category rows of the cube"), std::string::npos) << zrdstest::Explain(driven);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverCube, ::testing::Values(kOdbo, kExpress),
                         [](const auto &info) { return std::string(info.param.library); });

// The locked cube opens through each driver with the right password only,
// refusals carry the data server's codes, and the password is in no log and
// no explanation.
TEST_P(DriverCube, LogonThroughTheDriver) {
  const std::string driverFile =
      std::string("locked-") + (std::string(GetParam().library) == kOdbo.library ? "odbo" : "express");
  struct Case {
    Logon logon;
    WORD error;
  };
  const std::string secretWrong = "Wr0ngHorseBattery";
  for (const Case &c : {Case{{}, ZRDS_E_USER_REQUIRED}, Case{{21, "analyst", secretWrong}, ZRDS_E_LOGON_FAILED},
                        Case{{31, "analyst", secretWrong}, ZRDS_E_LOGON_FAILED}}) {
    WORD error = 0;
    EXPECT_EQ(Open(driverFile, c.logon, &error), 0);
    EXPECT_EQ(error, c.error) << zrdstest::Explain(0);
    EXPECT_EQ(zrdstest::Explain(0).find(secretWrong), std::string::npos);
  }
  WORD cube = Open(driverFile, {21, "analyst", "open sesame"});
  ASSERT_NE(cube, 0) << zrdstest::Explain(0);
  ClientView v{cube};
  EXPECT_EQ(v.Ids(zrdsGetDimensionList).size(), 3u);
  zrdsClose(cube);
  opened_.clear();
  std::string logs = home_.Logs();
  EXPECT_EQ(logs.find(secretWrong), std::string::npos);
  EXPECT_EQ(logs.find("open sesame"), std::string::npos);
}

// A host that returns from main with a driver cube still open and the
// client never ended: the data server closes the cube at exit while the
// driver can still take it, and the process exits 0 (under the sanitizers
// too, which the host is built with).
TEST_P(DriverCube, AHostForgettingToEndExitsCleanly) {
  const fs::path out = home_.Dir() / "host.out";
  const std::string command = std::string(FORGETFUL_HOST) + " " + GetParam().file + " > " + out.string() + " 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << ReadFile(out);
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(out);
  EXPECT_NE(ReadFile(out).find("categories below the first root"), std::string::npos) << ReadFile(out);
}

// A driver cube file is a cube path like any other, and names one of the
// two drivers only.
TEST(DriverCubeFiles, RefusedFiles) {
  DriverHome home("drvcube_refused");
  const fs::path outside = home.Dir() / "outside.zdc";
  WriteFile(outside, ZdcText("zrdsbw32", "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"));
  WriteFile(home.Dir() / "cubes/other-lib.zdc", ZdcText("olapprov", "anything"));
  WriteFile(home.Dir() / "cubes/path-lib.zdc", ZdcText("../libzrdsbw32", "anything"));
  WriteFile(home.Dir() / "cubes/no-open-name.zdc", ZdcText("zrdsxp32", ""));
  struct Case {
    std::string connection;
    WORD error;
  } cases[] = {
      {outside.string(), ZRDS_E_PATH_REFUSED},
      {"../outside.zdc", ZRDS_E_PATH_REFUSED},
      {"other-lib", ZRDS_E_CUBE_UNREADABLE},
      {"path-lib.zdc", ZRDS_E_CUBE_UNREADABLE},
      {"no-open-name", ZRDS_E_CUBE_UNREADABLE},
      {"missing-driver-cube", ZRDS_E_CUBE_NOT_FOUND},
  };
  zrdsTestReset();
  DWORD client = zrdsInitialEx(0, nullptr);
  for (const Case &c : cases) {
    KSTSTREAM request = zrdstest::BuildRequest(c.connection);
    EXPECT_EQ(zrdsOpenEx2(client, request, nullptr), 0) << c.connection;
    EXPECT_EQ(zrdsGetError(0), c.error) << c.connection << ": " << zrdstest::Explain(0);
    kstDestroyStream(request);
  }
  zrdsFinal(client);
}

// A driver that does not start is refused with its own reason: the Express
// driver names the setting its SNAPI library is looked for by.
TEST(DriverCubeFiles, ADriverThatDoesNotStartSaysWhy) {
  DriverHome home("drvcube_nostart");
  const std::string ini = (home.Dir() / "vorquay.ini").string();
  WriteFile(ini, "[Vorquay Server - Express]\nLogfile=" + (home.Dir() / "xp.log").string() + "\n");
  zrdsTestReset();
  DWORD client = zrdsInitialEx(0, nullptr);
  KSTSTREAM request = zrdstest::BuildRequest("sales-express");
  EXPECT_EQ(zrdsOpenEx2(client, request, nullptr), 0);
  kstDestroyStream(request);
  EXPECT_EQ(zrdsGetError(0), ZRDS_E_CUBE_UNREADABLE);
  const std::string explained = zrdstest::Explain(0);
  EXPECT_NE(explained.find("the driver zrdsxp32 did not start: Express API - initialization failure: "),
            std::string::npos)
      << explained;
  EXPECT_NE(explained.find("no PCXWIN or SnapiDLLPath setting in section [Vorquay Server - Express] of " + ini),
            std::string::npos)
      << explained;
  zrdsFinal(client);
}

// The driver-hosting source against the cube file's source, table by table.
class DriverSourceValues : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override {
    direct_ = zrds::OpenCubeFile((home_.Dir() / "cubes/sales.mdc").string());
    std::string none;
    driven_ = zrds::OpenDriverCube((home_.Dir() / "cubes" / (std::string(GetParam().file) + ".zdc")).string(),
                                   0x5A0000F0, "", none);
    byLabelA_ = LabelMap(*direct_);
    byLabelB_ = LabelMap(*driven_);
  }

  using Labels = std::vector<std::map<std::string, DWORD>>;  // per dimension (measures last)

  // Every category of every dimension by its long label, walked from the
  // root breadth first along both kinds of children: the first path found
  // names a category seen on two paths.
  static Labels LabelMap(zrds::CubeSource &s) {
    Labels out;
    for (const ZRDS_DIMENSION &d : s.Meta().dimensions) {
      std::map<std::string, DWORD> labels;
      std::deque<DWORD> next{d.rootCategoryId};
      std::set<DWORD> seen{d.rootCategoryId};
      while (!next.empty()) {
        DWORD id = next.front();
        next.pop_front();
        labels.emplace(s.Text(id, ZRDS_TEXT_LONG_LABEL).value_or("?"), id);
        labels.emplace(Code(s.Text(id, ZRDS_TEXT_NAME).value_or("?")), id);
        for (bool rollup : {true, false})
          for (DWORD c : s.Children(id, rollup, 0))
            if (seen.insert(c).second) next.push_back(c);
      }
      out.push_back(labels);
    }
    return out;
  }

  // A category by the long label it has in the direct cube: in the direct
  // cube (b false) or in the driver's, by the label the driver gives it.
  DWORD Id(bool b, size_t dim, const std::string &label) {
    auto it = byLabelA_.at(dim).find(label);
    EXPECT_NE(it, byLabelA_.at(dim).end()) << label;
    if (it == byLabelA_.at(dim).end()) return 0;
    if (!b) return it->second;
    bool measures = dim + 1 == byLabelA_.size();
    for (WORD kind : LabelKinds(measures)) {
      auto found = byLabelB_.at(dim).find(direct_->Text(it->second, kind).value_or("?"));
      if (found != byLabelB_.at(dim).end()) return found->second;
    }
    ADD_FAILURE() << "the driver has no category " << label;
    return 0;
  }

  zrds::AxisRequest Request(bool b, const std::vector<std::vector<std::string>> &axes, size_t measureDim,
                            const std::string &measure, const std::vector<bool> &onAxis) {
    zrds::AxisRequest r;
    r.measure = Id(b, measureDim, measure);
    for (size_t d = 0; d < axes.size(); ++d) {
      zrds::AxisDimension dim;
      dim.axis = onAxis[d];
      for (const std::string &label : axes[d]) dim.categories.push_back(Id(b, d, label));
      r.dimensions.push_back(dim);
    }
    return r;
  }

  static void ExpectSameCells(const std::vector<zrds::TupleValue> &a, const std::vector<zrds::TupleValue> &b) {
    ASSERT_EQ(a.size(), b.size());
    const zrds::CellState divideByZero =
        GetParam().divideByZero == ZRDS_CELL_ERROR ? zrds::CellState::kError : zrds::CellState::kNoFacts;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(int(a[i].state == zrds::CellState::kDivideByZero ? divideByZero : a[i].state), int(b[i].state))
          << "cell " << i;
      if (a[i].state == zrds::CellState::kValue) {
        EXPECT_NEAR(a[i].value, b[i].value, 1e-6 * std::max(1.0, std::fabs(a[i].value))) << "cell " << i;
      }
    }
  }

  DriverHome home_{std::string("drvvalues_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::unique_ptr<zrds::CubeSource> direct_, driven_;
  Labels byLabelA_, byLabelB_;
};

// Dimensions in cube order: years, products, regions, channels; measures last.
struct Query {
  const char *what;
  std::vector<std::vector<std::string>> members;  // per dimension; empty: every fact
  std::vector<bool> onAxis;
};

const Query kQueries[] = {
    {"lines by regions", {{}, {"Bicycles", "Parts and components", "Cycling apparel"}, {"Europe", "Americas"}, {}},
     {false, true, true, false}},
    {"months of a quarter by channel in one year",
     {{"January 2024", "February 2024", "March 2024"}, {}, {}, {"Online shop", "Retail stores", "Wholesale to dealers"}},
     {true, false, false, true}},
    {"brands by years", {{"Year 2024", "Year 2025"}, {"Norvik Cycles", "Tallis Bicycle Works", "Ostra Outdoor"}, {}, {}},
     {true, true, false, false}},
    {"one product by countries and channels, with empty cells",
     {{}, {"Ostra Mitts"}, {"Brazil", "Germany", "Japan"}, {"Online shop", "Retail stores", "Wholesale to dealers"}},
     {false, false, true, true}},
    {"types of one line in one country",
     {{"Year 2025"}, {"Road bikes", "Mountain bikes", "City bikes"}, {"Germany"}, {}}, {false, true, false, false}},
};

TEST_P(DriverSourceValues, AxisQueriesForEveryMeasureAsTheDirectCube) {
  const size_t measures = direct_->Meta().dimensions.size() - 1;
  bool sawEmpty = false;
  for (const Query &q : kQueries) {
    for (const ZRDS_MEASURE &m : direct_->Meta().measures) {
      std::string label = direct_->Text(m.id, ZRDS_TEXT_LONG_LABEL).value_or("?");
      SCOPED_TRACE(std::string(q.what) + ", " + label);
      auto a = direct_->AxisValues(Request(false, q.members, measures, label, q.onAxis), {});
      auto b = driven_->AxisValues(Request(true, q.members, measures, label, q.onAxis), {});
      ExpectSameCells(a, b);
      for (const auto &v : a) sawEmpty = sawEmpty || v.state == zrds::CellState::kNoFacts;
    }
  }
  EXPECT_TRUE(sawEmpty) << "the table has no empty cell";
}

// The tuple form: one category (or none) per dimension and one or more
// measures. Nested categories of one dimension read the innermost; others,
// and a rollup of several, answer an error cell, never a sum that may count
// facts twice.
TEST_P(DriverSourceValues, TuplesAsTheDirectCubeNestedNarrowedOthersErrors) {
  const size_t measures = direct_->Meta().dimensions.size() - 1;
  auto tuple = [&](bool b, const std::vector<std::string> &one, const std::vector<std::string> &ms) {
    zrds::Tuple t;
    for (size_t d = 0; d < one.size(); ++d)
      t.members.push_back(one[d].empty() ? std::vector<DWORD>{} : std::vector<DWORD>{Id(b, d, one[d])});
    for (const std::string &m : ms) t.measures.push_back(Id(b, measures, m));
    return t;
  };
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> table = {
      {{"", "", "", ""}, {"Revenue"}},
      {{"Year 2024", "Bicycles", "Europe", "Online shop"}, {"Quantity sold"}},
      {{"", "Norvik Cycles", "", ""}, {"Revenue", "Cost of sales"}},
      {{"March 2025", "Ostra Mitts", "Brazil", "Online shop"}, {"Revenue"}},
      {{"", "Road bikes", "Germany", ""}, {"Gross margin percentage"}},
  };
  std::vector<zrds::Tuple> ta, tb;
  for (const auto &[one, ms] : table) {
    ta.push_back(tuple(false, one, ms));
    tb.push_back(tuple(true, one, ms));
  }
  ExpectSameCells(direct_->Values(ta, {}), driven_->Values(tb, {}));

  // Nested, in either order, as the innermost alone.
  zrds::Tuple nested = tuple(true, {"Year 2024", "Bicycles", "Germany", ""}, {"Revenue"});
  nested.members[1].push_back(Id(true, 1, "Road bikes"));
  nested.members[2].insert(nested.members[2].begin(), Id(true, 2, "Europe"));
  ExpectSameCells(direct_->Values({tuple(false, {"Year 2024", "Road bikes", "Germany", ""}, {"Revenue"})}, {}),
                  driven_->Values({nested}, {}));

  zrds::Tuple apart = tuple(true, {"", "", "", ""}, {"Revenue"});
  apart.members[2] = {Id(true, 2, "Germany"), Id(true, 2, "France")};
  zrds::Tuple rollup = tuple(true, {"", "", "", ""}, {"Revenue"});
  rollup.rollups = {{}, {}, {Id(true, 2, "Germany"), Id(true, 2, "France")}};
  auto cells = driven_->Values({apart, rollup}, {});
  ASSERT_EQ(cells.size(), 2u);
  for (const auto &cell : cells) EXPECT_EQ(cell.state, zrds::CellState::kError);

  zrds::AxisRequest axisUnion = Request(true, {{}, {"Bicycles", "Parts and components"}, {"Germany", "France"}, {}},
                                        measures, "Revenue", {false, true, false, false});
  for (const auto &v : driven_->AxisValues(axisUnion, {})) EXPECT_EQ(v.state, zrds::CellState::kError);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverSourceValues, ::testing::Values(kOdbo, kExpress),
                         [](const auto &info) { return std::string(info.param.library); });

}  // namespace

namespace {

// A driver that answers more than it is asked, installed as zrdsbw32 in a
// program directory of its own; it notes how it is started and ended.
class MisbehavingDriver : public zrdstest::ZrdsTest {
 protected:
  void SetUp() override {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cubes");
    fs::create_symlink(FAKE_DRIVER, dir_ / "libzrdsbw32.so");
    for (const char *name : {"fake", "refuse", "broken"})
      WriteFile(dir_ / "cubes" / (std::string(name) + ".zdc"), ZdcText("zrdsbw32", name));
    setenv("VQ_HOME", dir_.c_str(), 1);
    setenv("ZRDS_CUBE_PATH", (dir_ / "cubes").c_str(), 1);
    setenv("ZRDS_FAKE_DRIVER_LOG", (dir_ / "calls.txt").c_str(), 1);
    ZrdsTest::SetUp();
  }
  void TearDown() override {
    ZrdsTest::TearDown();
    for (const char *name : {"VQ_HOME", "ZRDS_CUBE_PATH", "ZRDS_FAKE_DRIVER_LOG"}) unsetenv(name);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The calls noted since the last look.
  std::string Calls() {
    std::string calls = ReadFile(dir_ / "calls.txt");
    fs::remove(dir_ / "calls.txt");
    return calls;
  }

  fs::path dir_ = vqtest::ScratchPath("fake_driver_home");
};

TEST_F(MisbehavingDriver, AnswersAreCutToWhatWasAsked) {
  WORD cube = Open("fake");
  ASSERT_NE(cube, 0) << zrdstest::Explain(0);
  DWORD ids[9];
  ids[8] = 0xDEADBEEF;
  WORD count = 0;
  ASSERT_EQ(zrdsGetChildren(cube, 20, ids, 8, 1, &count), 0) << zrdstest::Explain(cube);
  EXPECT_EQ(count, 60000);
  EXPECT_EQ(ids[0], 100u);
  EXPECT_EQ(ids[7], 107u);
  EXPECT_EQ(ids[8], 0xDEADBEEF);
  ASSERT_EQ(zrdsGetParents(cube, 100, ids, 3, 1, &count), 0);
  EXPECT_EQ(ids[2], 22u);

  char text[16];
  std::memset(text, '#', sizeof text);
  ASSERT_EQ(zrdsGetText(cube, 20, ZRDS_TEXT_NAME, text, 15), 0) << zrdstest::Explain(cube);
  EXPECT_STREQ(text, "xxxx");
  ZRDS_INFO info{};
  ZRDS_OPEN_RESULT result{};
  ASSERT_EQ(zrdsGetOpenInfo(cube, 0, &info, &result), 0);
  EXPECT_EQ(std::string(info.cubeTitle, strnlen(info.cubeTitle, 31)), std::string(31, 'D'));
  zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &result);

  // A query the driver fails answers error cells.
  const DWORD context[] = {20, 31, 0};
  const BYTE program[] = {27, 1};
  ZRDS_RESULT cell{};
  ASSERT_EQ(zrdsXQuery(cube, context, program, sizeof program, 1, 0, &cell, 0, 0), 0) << zrdstest::Explain(cube);
  EXPECT_EQ(cell.status, ZRDS_CELL_ERROR);
}

// A request reads a category's record where it takes the category and
// again where it answers: the driver is asked once a request, and again by
// the next request.
TEST_F(MisbehavingDriver, ARequestAsksTheDriverForARecordOnce) {
  WORD cube = Open("fake");
  ASSERT_NE(cube, 0) << zrdstest::Explain(0);
  void *library = dlopen((dir_ / "libzrdsbw32.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto calls = reinterpret_cast<unsigned (*)()>(dlsym(library, "fakeCategoryCalls"));
  ASSERT_NE(calls, nullptr);
  const BYTE request[] = {ZRDS_Q_CATEGORY, 100, 0, 0, 0, ZRDS_Q_END};
  for (int round = 1; round <= 2; ++round) {
    const unsigned before = calls();
    void *result = nullptr;
    ASSERT_EQ(zrdsQueryEx(cube, 0, request, sizeof request, ZRDS_QR_RECORDS, 0, &result), 0) << zrdstest::Explain(cube);
    EXPECT_EQ(calls() - before, 1u) << "request " << round;
    auto *block = static_cast<ZRDS_QUERY_RESULT *>(result);
    ASSERT_EQ(block->count, 1u);
    const auto *records = static_cast<const ZRDS_CATEGORY *>(block->arrays[0]);
    EXPECT_EQ(records[0].id, 100u);
    EXPECT_EQ(records[0].childCount, 60000);
    EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, block), 0);
  }
  dlclose(library);
}

// The driver is ended in order when its last cube closes, also after a
// failed open; a driver failure is the data server's error with the
// driver's explanation.
TEST_F(MisbehavingDriver, EndedInOrderAlsoAfterFailures) {
  WORD first = Open("fake"), second = Open("fake");
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_EQ(Calls(), "Initial\nOpen\nOpen\n");
  zrdsClose(first);
  EXPECT_EQ(Calls(), "Close\n");
  zrdsClose(second);
  EXPECT_EQ(Calls(), "Close\nTerminateClient\nFinal\n");
  opened_.clear();

  for (const char *name : {"refuse", "broken"}) {
    WORD error = 0;
    EXPECT_EQ(Open(name, {}, &error), 0);
    EXPECT_EQ(error, ZRDS_E_CUBE_UNREADABLE);
    EXPECT_NE(zrdstest::Explain(0).find("fake driver error"), std::string::npos) << zrdstest::Explain(0);
  }
  EXPECT_EQ(Calls(), "Initial\nOpen\nTerminateClient\nFinal\nInitial\nOpen\nClose\nTerminateClient\nFinal\n");
}

}  // namespace
