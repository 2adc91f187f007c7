// The suppression filter (zrdsFilterQuery) over the sample cube; every
// expected mask and value comes from the test's own SQL over the cube file.
#include <cmath>
#include <limits>
#include <map>

#include "CellBytes.h"

namespace zrdstest {
namespace {

// The order matters: tests address result lines by index, so France must stay at 0, Germany at 1
// and Brazil at 7.
const char *const kCountries[] = {"France", "Germany", "Netherlands", "Spain", "Sweden",
                                  "Canada", "United States", "Brazil", "Japan", "Australia"};
const char *const kChannels[] = {"Retail", "Online", "Wholesale"};

// The condition bytes as the client writes them.
Bytes Range(double low, double high, BYTE bit) {
  // The stream is postfix: 18 joins the two comparisons before it, and 39 gives the joined clause
  // its bit. Both bounds count as inside, since ConstantLinesMeetRangesAndZeros expects 5 to lie
  // in [5, 5].
  return Bytes{132} + Const(high) + Bytes{16, 132} + Const(low) + Bytes{13, 18, 39, bit};
}
// With the 15 bytes of Const the clause is 1 + 15 + 3 = 19 bytes long and its bit is byte 18, a
// position the malformed cases rely on.
Bytes Positive(BYTE bit) { return Bytes{132} + Const(0.0) + Bytes{12, 39, bit}; }

// Parameter block items and a type 1, version 2 block around them.
Bytes U(DWORD v) { return v < 256 ? Bytes{210, BYTE(v)} : Bytes{213, BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)}; }
Bytes B(bool v) { return Bytes{202, BYTE(v)}; }
// The head is 8 bytes long, so the first item stands at byte 8, the offset from which the expected
// messages count.
Bytes Block(const Bytes &items) {
  Bytes b = Bytes{0, 0, 0, 0, 200, 1, 210, 2} + items + Bytes{201};
  // The length word counts the whole block, itself included, high byte first, so it can be filled
  // in only once the items are joined. Block(Bytes{1} + U(1)) is 8 + 3 + 1 = 12 bytes and starts
  // with 0, 0, 0, 12.
  for (int i = 0; i < 4; ++i) b[i] = BYTE(b.size() >> (24 - 8 * i));
  return b;
}
// The bit must be one that a clause of the condition stream is given by 39; otherwise the block is
// refused. Behind the 8-byte head of a block the item of the bit stands at byte 16 and the item
// holding 145 at byte 21.
Bytes ThresholdItems(BYTE bit, DWORD percent) {
  return Bytes{9, 10} + B(true) + Bytes{11} + B(false) + Bytes{12} + U(bit) + U(2) + Bytes{13} + U(145) + U(percent) +
         Bytes{14};
}

// One axis of a request. The constructor's defaults allow short forms such as {Tuples(countries),
// 1}, so the order of its parameters is part of how the tests read.
struct AxisSpec {
  AxisSpec(std::vector<Bytes> p = {}, DWORD b = 0, std::vector<DWORD> m = {}, Bytes k = {})
      : programs(std::move(p)), bits(b), masks(std::move(m)), block(std::move(k)) {}
  std::vector<Bytes> programs;
  // Conditions asked of the axis, one per bit: bit 0 is the zero test, the others are the bits
  // that clauses are given by 39. So 0x3 asks for the zero test and clause bit 1.
  DWORD bits;
  // A range is tested on a line only if its bit is set here. Bit 0 does not switch the zero test,
  // which works with the masks left out; it enters the line in the threshold ranking.
  std::vector<DWORD> masks;  // per entry; missing entries 0
  Bytes block;
};

class Filter : public SalesCells {
 protected:
  // The release goes through cube_, so it has to come before the base class's teardown. A test
  // that releases the result itself must null result_, or it would be released again here.
  void TearDown() override {
    if (result_) {
      EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_FILTER_RESULT, result_), 0);
    }
    SalesCells::TearDown();
  }

  std::vector<Bytes> Tuples(const std::vector<std::string> &names) {
    std::vector<Bytes> out;
    for (const auto &n : names) out.push_back(Tup({n}) + Bytes{1});
    return out;
  }

  // Holds the request's parts alive for the call.
  struct Request {
    // The head points into the containers beside it, so a Request must stay unchanged from Build
    // to the end of the call, and a copy's head would still point into the first one.
    std::vector<ZRDS_FILTER_ENTRY> entries;
    Bytes stream, block;
    ZRDS_FILTER_REQUEST head{};
  };
  static void Build(const AxisSpec &spec, Request &r) {
    for (size_t i = 0; i < spec.programs.size(); ++i) {
      // An id is the index plus 1, the numbering the filter insists on and by which blocks name
      // entries. As Build appends, it needs a fresh Request.
      r.entries.push_back({DWORD(i + 1), i < spec.masks.size() ? spec.masks[i] : 0});
      // Programs are joined without lengths; the closing 1 of one marks where the next begins.
      // That is why cell + cell under a single entry is refused as too many programs.
      r.stream = r.stream + spec.programs[i];
    }
    r.block = spec.block;
    // Filled last, because adding entries or rebuilding the stream can move their storage and
    // would leave earlier pointers dangling.
    r.head = {DWORD(r.entries.size()), spec.bits, DWORD(r.stream.size()), r.entries.data(), r.stream.data(),
              r.block.empty() ? nullptr : r.block.data()};
  }

  WORD Run(const Bytes &conditions, const Bytes &globals, const AxisSpec &rows, const AxisSpec &columns,
           const Bytes &layer = {}) {
    Request r, c;
    Build(rows, r);
    Build(columns, c);
    // Releasing the former result lets a test call Run in a loop. The pointer is nulled before the
    // call so that a failed call cannot leave a released result for TearDown.
    if (result_) zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_FILTER_RESULT, result_);
    result_ = nullptr;
    return zrdsFilterQuery(cube_, DWORD(conditions.size()), conditions.data(), globals.empty() ? nullptr : globals.data(),
                           context_.data(), DWORD(layer.size()), layer.empty() ? nullptr : layer.data(), &r.head,
                           &c.head, &result_);
  }

  // Revenue of a country and a channel (either may be empty: every one),
  // under a year when given; 0 when there is no fact.
  double Revenue(const std::string &country, const std::string &channel, const std::string &year = {}) {
    // The condition 1 is true in SQL and lets each optional part below begin with AND.
    std::string where = "1";
    if (!country.empty()) where += " AND " + CubeDb::Under("country", {db_.Id(country)});
    if (!channel.empty()) where += " AND " + CubeDb::Under("channel", {db_.Id(channel)});
    if (!year.empty()) where += " AND " + CubeDb::Under("month", {db_.Id(year)});
    // SQL's sum over no rows is NULL, which coalesce turns into 0.
    return db_.Value("SELECT coalesce(sum(revenue), 0) FROM facts WHERE " + where);
  }

  // valueType decides which member of the value is filled. The status is not looked at, so a cell
  // that may be empty or failed needs its status checked separately.
  static double Number(const ZRDS_RESULT &r) {
    return r.valueType == ZRDS_VALUE_INT32 ? r.value.intValue : r.value.doubleValue;
  }

  ZRDS_FILTER_RESULT *result_ = nullptr;
};

TEST_F(Filter, ZeroLinesAreThoseTheFactsLeaveEmpty) {
  const std::vector<std::string> countries(std::begin(kCountries), std::end(kCountries));
  const struct {
    const char *what;
    std::vector<std::string> channels;
  } cases[] = {{"countries by every channel", {"Retail", "Online", "Wholesale"}}, {"countries by Online", {"Online"}}};
  // Filled by the one-channel case alone. Comparing it with Brazil at the end proves that a truly
  // empty line was met; without one, masks of 0 throughout could pass.
  std::vector<std::string> zeroRowsByOnline;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A condition stream of just 1 defines no clause, which leaves the zero test, bit 0, as the
    // one condition to ask for.
    ASSERT_EQ(Run({1}, {}, {Tuples(countries), 1}, {Tuples(c.channels), 1}), 0) << Explain(cube_);
    ASSERT_EQ(result_->rowCount, countries.size());
    ASSERT_EQ(result_->columnCount, c.channels.size());
    for (size_t r = 0; r < countries.size(); ++r) {
      bool zero = true;
      // A line is zero when each of its cells is, not when its total is: cells of 5 and -5 add up
      // to 0, yet their line is not zero.
      for (const auto &ch : c.channels) zero = zero && Revenue(countries[r], ch) == 0.0;
      EXPECT_EQ(result_->rows[r].mask, zero ? 1u : 0u) << countries[r];
      // No block asks for cells by tag 1, so the lines carry masks alone.
      EXPECT_EQ(result_->rows[r].values, nullptr);
      if (zero && c.channels.size() == 1) zeroRowsByOnline.push_back(countries[r]);
    }
    for (size_t k = 0; k < c.channels.size(); ++k) {
      bool zero = true;
      for (const auto &country : countries) zero = zero && Revenue(country, c.channels[k]) == 0.0;
      EXPECT_EQ(result_->columns[k].mask, zero ? 1u : 0u) << c.channels[k];
    }
  }
  // The fixture has its empty line where the sample's data says.
  EXPECT_EQ(zeroRowsByOnline, std::vector<std::string>{"Brazil"});
}

TEST_F(Filter, EntriesWithTagOneCarryTheCellsOfTheOtherAxis) {
  const std::vector<std::string> rows = {"France", "Brazil", "Japan"};
  const std::vector<std::string> columns(std::begin(kChannels), std::end(kChannels));
  // Tag 1 names entries 1 and 3, so France and Japan get their cells and Brazil, entry 2, gets
  // none. Tag 3 between them takes two numbers, and the tag 1 after it must still be found.
  AxisSpec r{Tuples(rows), 0, {}, Block(Bytes{1} + U(1) + Bytes{3} + U(1) + U(9) + Bytes{1} + U(3))};
  AxisSpec c{Tuples(columns), 0, {}, Block(Bytes{2} + U(2) + Bytes{1} + U(2))};
  ASSERT_EQ(Run({1}, Block(Bytes{4} + U(9) + Bytes{6} + B(true) + Bytes{7} + B(true) + Bytes{8} + B(true) + Bytes{5} + B(true)), r, c),
            0)
      << Explain(cube_);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    if (i == 1) {
      EXPECT_EQ(result_->rows[i].values, nullptr);
      continue;
    }
    ASSERT_NE(result_->rows[i].values, nullptr);
    for (size_t k = 0; k < columns.size(); ++k) {
      const ZRDS_RESULT &v = result_->rows[i].values[k];
      double expected = Revenue(rows[i], columns[k]);
      // Revenue gives 0 both for no facts and for facts that cancel out, so this check relies on
      // the sample having no cell of the second kind.
      EXPECT_EQ(v.status, expected == 0.0 ? ZRDS_CELL_NOT_AVAILABLE : ZRDS_CELL_VALUE) << columns[k];
      if (v.status == ZRDS_CELL_VALUE) {
        EXPECT_DOUBLE_EQ(Number(v), expected) << columns[k];
      }
    }
  }
  EXPECT_EQ(result_->columns[0].values, nullptr);
  ASSERT_NE(result_->columns[1].values, nullptr);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Values run along the other axis, so the index here is a row: columns[1].values[0] is the
    // same cell as rows[0].values[1].
    const ZRDS_RESULT &v = result_->columns[1].values[i];
    if (v.status == ZRDS_CELL_VALUE) {
      EXPECT_DOUBLE_EQ(Number(v), Revenue(rows[i], "Online")) << rows[i];
    } else {
      EXPECT_EQ(Revenue(rows[i], "Online"), 0.0) << rows[i];
    }
  }
}

// Row programs of several tuples take the column program at each tuple;
// the layer's ids narrow every tuple.
TEST_F(Filter, CellsCombineRowColumnAndLayerPrograms) {
  // Programs are postfix: 2 adds, 3 subtracts and 4 multiplies. The first row is France plus
  // Germany, the second Japan times 2, and tag 1 asks for the cells of both.
  AxisSpec rows{{Tup({"France"}) + Tup({"Germany"}) + Bytes{2, 1}, Tup({"Japan"}) + Const(2) + Bytes{4, 1}}, 0, {},
                Block(Bytes{1} + U(1) + Bytes{1} + U(2))};
  AxisSpec columns{{Tup({"Online"}) + Bytes{1}, Tup({"Retail"}) + Tup({"Wholesale"}) + Bytes{3, 1}}};
  for (const std::string year : {"", "2024"}) {
    SCOPED_TRACE(year.empty() ? "no layer" : year);
    Bytes layer = year.empty() ? Bytes{} : Tup({year}) + Bytes{1};
    ASSERT_EQ(Run({1}, {}, rows, columns, layer), 0) << Explain(cube_);
    auto cell = [&](const std::string &country, int column) {
      return column == 0 ? Revenue(country, "Online", year)
                         : Revenue(country, "Retail", year) - Revenue(country, "Wholesale", year);
    };
    for (int k = 0; k < 2; ++k) {
      // Column 1 of the first row is (France Retail - France Wholesale) + (Germany Retail -
      // Germany Wholesale).
      EXPECT_NEAR(Number(result_->rows[0].values[k]), cell("France", k) + cell("Germany", k), 1e-6) << k;
      EXPECT_NEAR(Number(result_->rows[1].values[k]), 2 * cell("Japan", k), 1e-6) << k;
    }
  }
}

// Crossed with a column program, a row program as deep as a program may
// stack goes deeper in the cell that program makes: that cell answers an
// error, and every other cell of the request its value.
TEST_F(Filter, ACrossedCellDeeperThanTheBoundFailsAlone) {
  const size_t deepest = ZRDS_CELL_MAX_DEPTH;
  Bytes deep;
  for (size_t i = 0; i < deepest; ++i) deep = deep + Tup({"France"});
  // All the tuples are pushed before the additions fold them, so the stack reaches exactly the
  // bound. Crossed with Online, each tuple is still one push. Crossed with Retail minus Wholesale,
  // the last tuple needs two pushes and the stack goes one past the bound.
  deep = deep + Bytes(deepest - 1, 2) + Bytes{1};
  AxisSpec rows{{deep, Tup({"Japan"}) + Bytes{1}}, 0, {}, Block(Bytes{1} + U(1) + Bytes{1} + U(2))};
  AxisSpec columns{{Tup({"Online"}) + Bytes{1}, Tup({"Retail"}) + Tup({"Wholesale"}) + Bytes{3, 1}}};
  ASSERT_EQ(Run({1}, {}, rows, columns), 0) << Explain(cube_);
  const double sum = double(deepest) * Revenue("France", "Online");
  // The tolerance is relative because rounding error grows with the size of a long sum.
  EXPECT_NEAR(Number(result_->rows[0].values[0]), sum, std::fabs(sum) * 1e-12);
  EXPECT_EQ(result_->rows[0].values[1].status, ZRDS_CELL_ERROR);
  EXPECT_NEAR(Number(result_->rows[1].values[0]), Revenue("Japan", "Online"), 1e-6);
  EXPECT_NEAR(Number(result_->rows[1].values[1]), Revenue("Japan", "Retail") - Revenue("Japan", "Wholesale"), 1e-6);
}

TEST_F(Filter, RangesHideLinesAllOfWhoseValuesLieInside) {
  const std::vector<std::string> countries(std::begin(kCountries), std::end(kCountries));
  // The range spans France's channels; only lines whose format uses the
  // range (mask bit 1) are tested, and empty cells do not count.
  double low = std::min({Revenue("France", "Retail"), Revenue("France", "Online"), Revenue("France", "Wholesale")});
  double high = std::max({Revenue("France", "Retail"), Revenue("France", "Online"), Revenue("France", "Wholesale")});
  // The value 2 is bit 1, the bit given to the range below.
  std::vector<DWORD> masks(countries.size(), 2);
  masks[1] = 0;  // Germany's format has no exception
  // The rows ask for bits 0 and 1, so a mask may carry the zero bit as well; the checks below
  // therefore look at bit 1 alone.
  ASSERT_EQ(Run(Range(low, high, 1) + Bytes{1}, {}, {Tuples(countries), 3, masks},
                {Tuples({"Retail", "Online", "Wholesale"}), 0}),
            0)
      << Explain(cube_);
  for (size_t r = 0; r < countries.size(); ++r) {
    bool inside = masks[r] != 0;
    for (const char *ch : kChannels) {
      double v = Revenue(countries[r], ch);
      // A line of nothing but empty cells stays inside, having no value that could leave the
      // range.
      if (v != 0.0) inside = inside && v >= low && v <= high;
    }
    EXPECT_EQ(result_->rows[r].mask & 2, inside ? 2u : 0u) << countries[r];
  }
  EXPECT_EQ(result_->rows[0].mask & 2, 2u) << "the range is France's own";
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(result_->columns[k].mask, 0u) << "the columns asked for nothing";
}

TEST_F(Filter, ConstantLinesMeetRangesAndZeros) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *what;
    Bytes program;
    DWORD mask;  // expected: bit 0 zero, bit 1 inside [-1e308, 1e308], bit 2 inside [5, 5]
  } cases[] = {
      {"zero", Const(0) + Bytes{1}, 0x3},
      {"five", Const(5) + Bytes{1}, 0x6},
      {"NaN is never in a range", Const(nan) + Bytes{1}, 0x0},
      {"no value: every valued cell is inside, none is", Const(0, 2) + Bytes{1}, 0x7},
      {"division by zero is no zero", Const(1) + Const(0) + Bytes{5, 1}, 0x6},
  };
  // The value 0 is zero and inside the wide range but not in [5, 5], hence 0x3. Division by zero
  // counts as inside both ranges because it offers no value to test; an infinity would lie outside
  // both and give 0x0.
  AxisSpec rows{{}, 0x7};
  for (const auto &c : cases) {
    rows.programs.push_back(c.program);
    rows.masks.push_back(0x6);
  }
  ASSERT_EQ(Run(Range(-1e308, 1e308, 1) + Range(5, 5, 2) + Bytes{1}, {}, rows, {{Tup({}) + Bytes{1}}}), 0)
      << Explain(cube_);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(result_->rows[i].mask, cases[i].mask) << cases[i].what;
}

TEST_F(Filter, ThresholdKeepsTheLinesThatFirstReachTheShare) {
  const std::vector<std::string> countries(std::begin(kCountries), std::end(kCountries));
  for (DWORD percent : {80u, 50u, 100u}) {
    SCOPED_TRACE(percent);
    AxisSpec rows{Tuples(countries), 0x3, std::vector<DWORD>(countries.size(), 1)};
    rows.masks[0] = 0;  // France takes no part in the ranking
    ASSERT_EQ(Run(Positive(1) + Bytes{1}, Block(ThresholdItems(1, percent)), rows, {Tuples({"Online"})}), 0)
        << Explain(cube_);
    // SQL ranks the others' positive totals and runs their sum.
    std::string under = CubeDb::Under("channel", {db_.Id("Online")});
    std::map<DWORD, double> before;
    double sum = db_.Value("SELECT coalesce(sum(revenue), 0) FROM facts WHERE " + under + " AND country <> " +
                           std::to_string(db_.Id("France")));
    std::vector<double> ids = db_.Column(
        "SELECT country FROM (SELECT country, sum(revenue) t FROM facts WHERE " + under + " AND country <> " +
        std::to_string(db_.Id("France")) + " GROUP BY country HAVING t > 0) ORDER BY t DESC");
    // Both queries sort by falling total, so runs[i] is the sum of the lines ranked above ids[i].
    // The first line has none above it, and coalesce makes its NULL a 0.
    std::vector<double> runs = db_.Column(
        "SELECT coalesce(sum(t) OVER (ORDER BY t DESC ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) FROM "
        "(SELECT country, sum(revenue) t FROM facts WHERE " + under + " AND country <> " +
        std::to_string(db_.Id("France")) + " GROUP BY country HAVING t > 0) ORDER BY t DESC");
    for (size_t i = 0; i < ids.size(); ++i) before[DWORD(ids[i])] = runs[i];
    for (size_t r = 0; r < countries.size(); ++r) {
      DWORD id = db_.Id(countries[r]);
      // A line is kept while the sum before it is below the share, so the line that crosses the
      // share stays. Totals of 50, 30 and 20 at 80 percent have 0, 50 and 80 before them: the
      // first two stay, and the third goes because 80 is not below 80.
      bool kept = r == 0 || (before.count(id) && before[id] < sum * percent / 100.0);
      EXPECT_EQ(result_->rows[r].mask & 2, kept ? 0u : 2u) << countries[r];
    }
    EXPECT_EQ(result_->rows[7].mask, 3u) << "Brazil: empty, and no positive total";
  }
}

TEST_F(Filter, GoldenConditionBytes) {
  // 20.0 and 10.0 as the value record of a double with status 1.
  const Bytes golden = {132, 22, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x40, 16,
                        132, 22, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x24, 0x40, 13,
                        18,  39, 3,  132, 22, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12,
                        39,  4,  1};
  // Ties the helpers to literal bytes, so a change in them fails here instead of quietly altering
  // what the other tests send.
  EXPECT_EQ(Range(10, 20, 3) + Positive(4) + Bytes{1}, golden);
  // 0x19 asks for bits 0, 3 and 4. The entry mask 9 is bits 0 and 3: bit 3 subjects the line to
  // the range, and bit 0 enters it in the ranking, which answers in bit 4.
  AxisSpec rows{{Const(15) + Bytes{1}, Const(25) + Bytes{1}, Const(10) + Bytes{1}}, 0x19, {9, 9, 9}};
  ASSERT_EQ(Run(golden, Block(ThresholdItems(4, 50)), rows, {{Tup({}) + Bytes{1}}}), 0) << Explain(cube_);
  // 25 alone reaches half of 50; 15 and 10 lie in [10, 20].
  EXPECT_EQ(result_->rows[0].mask, 0x18u);
  // Ranked 25, 15, 10, the lines have 0, 25 and 40 before them against a share of 25, so the first
  // is kept and the others get 0x10. Being in the range adds 0x08 to those two, while 25 lies
  // above 20.
  EXPECT_EQ(result_->rows[1].mask, 0x00u);
  EXPECT_EQ(result_->rows[2].mask, 0x18u);
}

TEST_F(Filter, MalformedInputIsRefusedNamingTheByte) {
  const Bytes cell = Tup({}) + Bytes{1};
  const struct {
    const char *what;
    Bytes conditions, globals;
    AxisSpec rows;
    Bytes layer;
    // Part of the expected message. Its byte counts from the start of the stream, program or block
    // it names: the second Positive(1) begins at byte 19, so its bit is at 19 + 18 = 37.
    const char *explained;
  } cases[] = {
      {"empty condition stream", {}, {}, {{cell}}, {}, "condition stream, byte 0: the stream is not ended by 1"},
      {"bytes after the 1", {1, 1}, {}, {{cell}}, {}, "condition stream, byte 1: bytes follow the closing 1"},
      {"unknown code", {7, 1}, {}, {{cell}}, {}, "condition stream, byte 0: unknown code 0x07"},
      {"cut comparison", {132, 22, 1}, {}, {{cell}}, {}, "condition stream, byte 0: the comparison is cut off"},
      {"132 without 22", Bytes{132, 23} + Bytes(15, 0) + Bytes{1}, {}, {{cell}}, {},
       "condition stream, byte 1: 132 is not followed by 22"},
      {"bit 0 assigned", Positive(0) + Bytes{1}, {}, {{cell}}, {}, "condition stream, byte 18: bit 0 is not 1 to 31"},
      {"bit given twice", Positive(1) + Positive(1) + Bytes{1}, {}, {{cell}}, {},
       "condition stream, byte 37: bit 1 is given twice"},
      {"clause without bit", Bytes{132} + Const(1) + Bytes{12, 1}, {}, {{cell}}, {},
       "condition stream, byte 17: a clause is not given a bit by 39"},
      {"18 alone", Bytes{132} + Const(1) + Bytes{12, 18}, {}, {{cell}}, {},
       "condition stream, byte 17: 18 finds fewer than two comparisons"},
      {"text constant", Bytes{132, 22, 2, 0, 3, 0} + Bytes(10, 0) + Bytes{12, 39, 1, 1}, {}, {{cell}}, {},
       "condition stream, byte 2: the constant holds no number"},
      {"row bit of no condition", {1}, {}, {{cell}, 2}, {}, "row request: condition bit 1 names no condition"},
      {"row program cut", {1}, {}, {{Bytes{28, 1, 2}}}, {}, "row entry 1, byte 0"},
      {"two programs for one entry", {1}, {}, {{cell + cell}}, {}, "more than 1 programs"},
      {"layer of two tuples", {1}, {}, {{cell}}, Tup({}) + Tup({}) + Bytes{2, 1}, "the layer program is not one tuple"},
      {"block tag out of place", {1}, Block(Bytes{1} + U(1)), {{cell}}, {},
       "global block: tag 1 has no meaning in the global block at byte 8"},
      {"block id of no entry", {1}, {}, {{cell}, 0, {}, Block(Bytes{1} + U(2))}, {}, "row block: id 2 names no entry at byte 9"},
      {"block frame", {1}, Bytes{0, 0, 0, 5, 200, 1}, {{cell}}, {}, "global block: length word out of range"},
      {"threshold bit without clause", {1}, Block(ThresholdItems(5, 80)), {{cell}}, {},
       "global block: threshold bit 5 names no clause of the condition stream at byte 16"},
      {"threshold rule other than 145", Positive(1) + Bytes{1},
       Block(Bytes{9, 10} + B(true) + Bytes{11} + B(false) + Bytes{12} + U(1) + U(2) + Bytes{13, 145} + U(80) + Bytes{14}),
       {{cell}}, {}, "global block: unsigned item expected at byte 21"},
      {"percent over 100", Positive(1) + Bytes{1}, Block(ThresholdItems(1, 101)), {{cell}}, {},
       "global block: percent 101 is not 1 to 100"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A non-null marker, so that finding null afterwards proves the call cleared it. Run cannot be
    // used here, as it would try to release the marker first.
    result_ = reinterpret_cast<ZRDS_FILTER_RESULT *>(1);
    Request r, col;
    Build(c.rows, r);
    Build({{cell}}, col);
    const BYTE none = 0;  // an empty stream still has an address
    WORD rc = zrdsFilterQuery(cube_, DWORD(c.conditions.size()), c.conditions.empty() ? &none : c.conditions.data(),
                              c.globals.empty() ? nullptr : c.globals.data(), context_.data(), DWORD(c.layer.size()),
                              c.layer.empty() ? nullptr : c.layer.data(), &r.head, &col.head, &result_);
    EXPECT_EQ(rc, ZRDS_E_BAD_REQUEST);
    EXPECT_EQ(result_, nullptr) << "nothing is handed out";
    std::string text = Explain(cube_);
    EXPECT_NE(text.find(c.explained), std::string::npos) << text;
  }
}

TEST_F(Filter, ArgumentsAndCapsAreChecked) {
  const Bytes cell = Tup({}) + Bytes{1};
  Request r;
  Build({{cell}}, r);
  const BYTE end = 1;
  // The result pointer, the row request and the condition stream are null in turn. The last goes
  // with a length of 1, so it cannot pass for an empty stream.
  EXPECT_EQ(zrdsFilterQuery(cube_, 1, &end, nullptr, context_.data(), 0, nullptr, &r.head, &r.head, nullptr),
            ZRDS_E_ARGUMENT);
  EXPECT_EQ(zrdsFilterQuery(cube_, 1, &end, nullptr, context_.data(), 0, nullptr, nullptr, &r.head, &result_),
            ZRDS_E_ARGUMENT);
  EXPECT_EQ(zrdsFilterQuery(cube_, 1, nullptr, nullptr, context_.data(), 0, nullptr, &r.head, &r.head, &result_),
            ZRDS_E_ARGUMENT);
  // Entries whose id is not their index + 1, and too many cells: refused
  // before any program is read.
  ZRDS_FILTER_ENTRY wrong[1] = {{7, 0}};
  // The copy keeps the program stream of r, so the entry's id is all that differs from a good
  // request.
  ZRDS_FILTER_REQUEST bad = r.head;
  bad.entries = wrong;
  EXPECT_EQ(zrdsFilterQuery(cube_, 1, &end, nullptr, context_.data(), 0, nullptr, &bad, &r.head, &result_),
            ZRDS_E_BAD_REQUEST);
  EXPECT_NE(Explain(cube_).find("row entry 1: id 7 is not its index + 1"), std::string::npos);
  std::vector<ZRDS_FILTER_ENTRY> many(2048);
  for (size_t i = 0; i < many.size(); ++i) many[i] = {DWORD(i + 1), 0};
  // 2048 by 2048 is 4194304 cells. The stream is null although 2048 programs are due, so the
  // message about cells shows that the size is checked first.
  ZRDS_FILTER_REQUEST wide = {DWORD(many.size()), 0, 0, many.data(), nullptr, nullptr};
  EXPECT_EQ(zrdsFilterQuery(cube_, 1, &end, nullptr, context_.data(), 0, nullptr, &wide, &wide, &result_),
            ZRDS_E_BAD_REQUEST);
  EXPECT_NE(Explain(cube_).find("2048 row entries times 2048 column entries exceed"), std::string::npos);
  EXPECT_EQ(result_, nullptr);
  // One cell whose row and column programs sum many tuples each: their
  // crossing is bounded before it is built whole.
  auto sum = [](int tuples) {
    // Adding after each new tuple keeps the stack at two, so the depth bound cannot be what
    // refuses the program. sum(3) is 27, 27, 2, 27, 2, 1.
    Bytes b{27};
    for (int i = 1; i < tuples; ++i) b = b + Bytes{27, 2};
    return b + Bytes{1};
  };
  // 2000 by 1000 makes 2000000 tuples, over the 1048576 allowed, though neither program comes near
  // that alone.
  EXPECT_EQ(Run({1}, {}, {{sum(2000)}, 1}, {{sum(1000)}}), ZRDS_E_BAD_REQUEST);
  EXPECT_NE(Explain(cube_).find("name more than 1048576 tuples"), std::string::npos) << Explain(cube_);
  EXPECT_EQ(result_, nullptr);
}

TEST_F(Filter, ResultsAreFreedOnceByTheirKind) {
  ASSERT_EQ(Run({1}, {}, {{Tup({}) + Bytes{1}}, 1}, {{}}), 0) << Explain(cube_);
  EXPECT_EQ(result_->rowCount, 1u);
  EXPECT_EQ(result_->rows[0].mask, 0u) << "a line without cells is never zero";
  // A release under the wrong kind must leave the result alive: the release under its own kind
  // still answers 0.
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_QUERY_RESULT, result_), ZRDS_E_UNKNOWN_OBJECT);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_FILTER_RESULT, result_), 0);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube_, ZRDS_OBJECT_FILTER_RESULT, result_), ZRDS_E_UNKNOWN_OBJECT);
  // Run and TearDown release whatever result_ holds, so it must not keep a released pointer.
  result_ = nullptr;
  // One left for zrdsClose to release (the leak check watches).
  ASSERT_EQ(Run({1}, {}, {{Tup({}) + Bytes{1}}, 1}, {{Tup({}) + Bytes{1}}}), 0);
  EXPECT_EQ(zrdsClose(cube_), 0);
  // The result went with the cube, so the teardown must find neither of them to release.
  result_ = nullptr;
  opened_.clear();
}

}  // namespace
}  // namespace zrdstest
