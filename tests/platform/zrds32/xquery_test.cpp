// Cell programs (zrdsXQuery) and cell formats over the sample cube; every
// expected value comes from the test's own SQL over the cube file.
#include <cmath>
#include <cstring>

#include "CellBytes.h"
#include "CubeDb.h"
#include "ZrdsFixture.h"

namespace {

using zrdstest::Bytes;
using zrdstest::Const;
using zrdstest::U32;
using zrdstest::operator+;
using Members = std::vector<std::vector<std::string>>;  // month, product, country, channel


// The base fixture supplies the open cube, the context of one member id per dimension, the
// database reader and the helpers that spell programs. This class adds the two sides of each
// comparison: Run asks the library, and Facts works out the same number in SQL.
class XQuery : public zrdstest::SalesCells {
 protected:

  // The facts' answer: `expr` over the facts under every one of the
  // members and under any category of each rollup.
  double Facts(const std::string &expr, const Members &members, const Members &rollups = {}) {
    // The order is that of Members, so position d of a member list picks its column here. Lists
    // may be shorter than four, and dimensions left out aren't restricted.
    static const char *columns[] = {"month", "product", "country", "channel"};
    auto ids = [&](const std::vector<std::string> &names) {
      std::vector<DWORD> out;
      for (const auto &n : names) out.push_back(db_.Id(n));
      return out;
    };
    // A condition that always holds, so that each further one can be added with AND, and no
    // restriction at all still gives valid SQL.
    std::string where = "1";
    // Members narrow: a fact has to lie under all names given for a dimension. Rollups, next,
    // widen: it is enough to lie under one of them. An empty rollup list is skipped, as it means
    // no restriction and not an empty set.
    for (size_t d = 0; d < members.size(); ++d) where += " AND " + CubeDb::UnderAll(columns[d], ids(members[d]));
    for (size_t d = 0; d < rollups.size(); ++d)
      if (!rollups[d].empty()) where += " AND " + CubeDb::Under(columns[d], ids(rollups[d]));
    return db_.Value("SELECT " + expr + " FROM facts WHERE " + where);
  }

  WORD Run(const std::vector<Bytes> &programs, std::vector<ZRDS_RESULT> &out, const DWORD *context = nullptr) {
    Bytes request;
    // Each program gets its end byte 1 here, so callers pass programs without it.
    for (const Bytes &p : programs) request = request + p + Bytes{1};
    // Sized before the call, because the library writes one result per program straight into this
    // memory.
    out.assign(programs.size(), ZRDS_RESULT{});
    return zrdsXQuery(cube_, context ? context : context_.data(), request.data(), DWORD(request.size()),
                      DWORD(programs.size()), 0, out.data(), 0, 0);
  }

};

// The value has to be read as the type that the result names. Anything not marked as a 32-bit
// integer is read as a double.
double Number(const ZRDS_RESULT &r) {
  return r.valueType == ZRDS_VALUE_INT32 ? r.value.intValue : r.value.doubleValue;
}

TEST_F(XQuery, ProgramsAnswerWhatTheFactsHold) {
  const std::string rev = "sum(revenue)", cost = "sum(cost)", qty = "sum(quantity)";
  // Programs are in postfix order: operands first, then the operator. Tup spells a tuple that puts
  // one value on the stack, 2 adds, 3 subtracts, 4 multiplies, 5 divides. Rows that name neither
  // status nor kind expect a present value of kind 3, as money has; the plain quantity rows expect
  // kind 1. With any other status the expected function isn't evaluated.
  const struct {
    const char *name;
    Bytes program;
    std::function<double()> expected;
    BYTE status = 1;
    WORD kind = 3;
  } cases[] = {
      {"the context alone", Tup({}), [&] { return Facts(rev, {}); }},
      {"leaves of every dimension", Tup({"Jan 2024", "RB-100", "France", "Retail", "Quantity"}),
       [&] { return Facts(qty, {{"Jan 2024"}, {"RB-100"}, {"France"}, {"Retail"}}); }, 1, 1},
      {"years, lines, regions", Tup({"2025", "Parts", "Americas", "Cost"}),
       [&] { return Facts(cost, {{"2025"}, {"Parts"}, {"Americas"}}); }},
      {"quarters, types and a brand of the other path", Tup({"2024 Q3", "Mountain", "Norvik", "Online"}),
       [&] { return Facts(rev, {{"2024 Q3"}, {"Mountain", "Norvik"}, {}, {"Online"}}); }},
      {"an overlapping rollup set", Tup({"Bikes", "Road", "RB-100", "Quantity"}, 37),
       [&] { return Facts(qty, {{}, {"Bikes"}}); }, 1, 1},
      {"28 categories of one dimension narrow to the innermost", Tup({"Europe", "Germany"}),
       [&] { return Facts(rev, {{}, {}, {"Germany"}}); }},
      {"disjoint 28 categories of one dimension hold no fact", Tup({"France", "Germany"}), [] { return 0.0; }, 2},
      {"a rollup narrowed by a 28 category", Named({"Road", "Mountain"}, 37) + Tup({"Norvik", "Quantity"}),
       [&] { return Facts(qty, {{}, {"Norvik"}}, {{}, {"Road", "Mountain"}}); }, 1, 1},
      // A tuple named again is valued once; the same ids as members and as a
      // rollup, or with another measure, are other tuples.
      {"one tuple named again", Tup({"Road", "2024"}) + Tup({"Road", "2024"}) + Bytes{2} + Tup({"Road", "2024"}) +
                                    Bytes{2},
       [&] { return 3 * Facts(rev, {{"2024"}, {"Road"}}); }},
      {"the same ids as members and as a rollup",
       Tup({"Road", "Mountain"}) + Tup({"Road", "Mountain"}, 37) + Bytes{2} + Tup({"Road", "Mountain"}) + Bytes{2},
       [&] { return Facts(rev, {}, {{}, {"Road", "Mountain"}}); }},
      {"the same members with another measure", Tup({"Road", "Cost"}) + Tup({"Road"}) + Bytes{3},
       [&] { return Facts(cost, {{}, {"Road"}}) - Facts(rev, {{}, {"Road"}}); }},
      {"measures add up", Tup({"Revenue", "Cost", "Japan"}),
       [&] { return Facts(rev + " + " + cost, {{}, {}, {"Japan"}}); }},
      {"a calculated measure", Tup({"Margin %", "Helmets"}),
       [&] { return Facts("(sum(revenue) - sum(cost)) / sum(revenue)", {{}, {"Helmets"}}); }},
      {"arithmetic over tuples", Tup({"2024"}) + Tup({"2025"}) + Bytes{3} + Tup({"2024"}) + Bytes{5},
       [&] { return (Facts(rev, {{"2024"}}) - Facts(rev, {{"2025"}})) / Facts(rev, {{"2024"}}); }},
      {"negate, power, minimum, maximum",
       Tup({"Spain"}) + Bytes{11} + Const(2) + Bytes{6} + Tup({"Sweden"}) + Bytes{8} + Tup({"Brazil"}) + Bytes{9},
       [&] {
         // The program negates Spain's value and raises it to the power 2, so the sign drops out
         // and s * s is expected. Opcode 8 then takes the smaller of that and Sweden, and 9 the
         // larger of the outcome and Brazil.
         double s = Facts(rev, {{}, {}, {"Spain"}}), sw = Facts(rev, {{}, {}, {"Sweden"}}),
                br = Facts(rev, {{}, {}, {"Brazil"}});
         return std::max(std::min(s * s, sw), br);
       }},
      {"an average", Bytes{29} + Tup({"Jan 2024"}) + Bytes{31} + Tup({"Feb 2024"}) + Bytes{2, 31} +
                         Tup({"Mar 2024"}) + Bytes{2, 31, 34, 5},
       [&] { return Facts(rev, {{"2024 Q1"}}) / 3; }},
      {"nested averages",
       Bytes{29, 29} + Tup({"France"}) + Bytes{31} + Tup({"Spain"}) + Bytes{2, 31, 34, 5, 31} + Tup({"Japan"}) +
           Bytes{2, 31, 34, 5},
       [&] {
         // The two bytes 29 open an outer and an inner frame. The inner one counts France and
         // Spain with 31, and 34 closes it and leaves the count 2 for the division. The 31 after
         // that counts the inner average as one value of the outer frame, Japan is the second, and
         // the last 34 gives 2 again.
         return ((Facts(rev, {{}, {}, {"France"}}) + Facts(rev, {{}, {}, {"Spain"}})) / 2 +
                 Facts(rev, {{}, {}, {"Japan"}})) / 2;
       }},
      {"constants only", Const(2) + Const(3.5) + Bytes{4}, [] { return 7.0; }},
      {"a missing operand of + counts as 0", Tup({"Brazil", "Online"}) + Tup({"France", "Online"}) + Bytes{2},
       [&] { return Facts(rev, {{}, {}, {"France"}, {"Online"}}); }},
      {"a missing operand of * is missing", Tup({"Brazil", "Online"}) + Const(2) + Bytes{4}, [] { return 0.0; }, 2},
      {"no fact row", Tup({"Brazil", "Online"}), [] { return 0.0; }, 2},
      {"a zero divisor", Tup({"Japan"}) + Const(0) + Bytes{5}, [] { return 0.0; }, 3},
      {"a calculated measure over zeros", Tup({"GL-300", "Margin %"}), [] { return 0.0; }, 3},
      {"division by zero is worse than missing", Tup({"Japan"}) + Const(0) + Bytes{5} + Tup({"Brazil", "Online"}) +
                                                     Bytes{4},
       [] { return 0.0; }, 3},
      {"an overflow", Const(1e300) + Const(1e300) + Bytes{4}, [] { return 0.0; }, 4},
      {"an id of no category", Bytes{28, 0x7F, 0x96, 0x98, 0} + Tup({}), [] { return 0.0; }, 8},
      {"an id of no category, in a tuple spelled again",
       Bytes{28, 0x7F, 0x96, 0x98, 0} + Tup({}) + Const(1) + Bytes{2}, [] { return 0.0; }, 8},
  };
  // All rows go out in a single request, so they also show that programs don't disturb each other,
  // even those that end in an error status.
  std::vector<Bytes> programs;
  for (const auto &c : cases) programs.push_back(c.program);
  std::vector<ZRDS_RESULT> out;
  ASSERT_EQ(Run(programs, out), 0) << zrdstest::Explain(cube_);
  // A line holding the measures dimension at its root sends the root: it
  // stands for the first measure.
  std::vector<DWORD> atRoot = context_;
  // Entry 4 of the context is the measure. The root is looked up by the status bit of the measures
  // dimension, so the test doesn't depend on a name.
  atRoot[4] = DWORD(db_.Value("SELECT root FROM dimensions WHERE status & 2"));
  std::vector<ZRDS_RESULT> rootOut;
  // The first program leaves the measure to the context and so gets revenue. The second names Cost
  // itself, which takes the place of the root.
  ASSERT_EQ(Run({Tup({"Japan"}), Tup({"Japan", "Cost"})}, rootOut, atRoot.data()), 0) << zrdstest::Explain(cube_);
  EXPECT_NEAR(Number(rootOut[0]), Facts(rev, {{}, {}, {"Japan"}}), 1e-6);
  EXPECT_NEAR(Number(rootOut[1]), Facts(cost, {{}, {}, {"Japan"}}), 1e-6);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    EXPECT_EQ(out[i].status, c.status) << c.name;
    if (c.status != 1) continue;
    EXPECT_EQ(out[i].valueType, c.kind) << c.name;
    double want = c.expected();
    // The tolerance grows with the expected value, about 12 digits, because library and SQL may
    // add the same facts in a different order and round differently.
    EXPECT_NEAR(Number(out[i]), want, std::fabs(want) * 1e-12) << c.name;
  }
}

// A program naming an id of no category fails alone: a later program of the
// request that spells the rest of its tuple answers as it does on its own.
TEST_F(XQuery, AnUnknownIdFailsOnlyItsOwnProgram) {
  // The same unknown id once as a member (28) and once as a rollup (37), since both kinds have to
  // fail their own program.
  const Bytes unknown{28, 0xFF, 0xE0, 0xF5, 0x05}, unknownRollup{37, 0xFF, 0xE0, 0xF5, 0x05};
  const struct {
    const char *name;
    Bytes failing, sound;
  } cases[] = {
      {"before the tuple's members", unknown + Tup({"Road"}), Tup({"Road"})},
      {"as a rollup", unknownRollup + Tup({"2024", "France"}), Tup({"2024", "France"})},
      {"between two tuples of a program", Tup({"Japan"}) + unknown + Tup({"Cost"}) + Bytes{2},
       Tup({"Cost"}) + Tup({"Japan"}) + Bytes{3}},
  };
  for (const auto &c : cases) {
    std::vector<ZRDS_RESULT> together, alone;
    // The failing program comes first, so anything it left behind, such as a half-built tuple,
    // would reach the sound one.
    ASSERT_EQ(Run({c.failing, c.sound}, together), 0) << c.name << ": " << zrdstest::Explain(cube_);
    ASSERT_EQ(Run({c.sound}, alone), 0) << c.name << ": " << zrdstest::Explain(cube_);
    EXPECT_EQ(together[0].status, ZRDS_CELL_ERROR) << c.name;
    // Guards the comparison: if the sound program failed on its own as well, two equal failures
    // would pass for agreement.
    ASSERT_EQ(alone[0].status, ZRDS_CELL_VALUE) << c.name;
    EXPECT_EQ(together[1].status, alone[0].status) << c.name;
    EXPECT_EQ(together[1].flags, alone[0].flags) << c.name;
    EXPECT_EQ(together[1].valueType, alone[0].valueType) << c.name;
    // The facts are summed in the order the request's tuples read them.
    EXPECT_NEAR(Number(together[1]), Number(alone[0]), std::fabs(Number(alone[0])) * 1e-12) << c.name;
  }
}

TEST_F(XQuery, LoneConstantsAnswerTheirBytes) {
  // Opcode 22 is followed by 14 bytes, a complete result record. A program holding nothing else
  // has to hand back these bytes as they are, with a status and flags that no computation here
  // would produce and without touching the value bytes.
  Bytes odd{22, 5, 0x7E, 1, 0, 2, 0, 0x39, 0x30, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  std::vector<ZRDS_RESULT> out;
  ASSERT_EQ(Run({odd}, out), 0) << zrdstest::Explain(cube_);
  EXPECT_EQ(0, std::memcmp(&out[0], odd.data() + 1, 14));
}

TEST_F(XQuery, DisplayCurrencyConvertsMoney) {
  // Display currencies are set per measure: revenue in EUR and margin in JPY. Quantity and cost
  // get none, so they have to come back unchanged.
  ASSERT_EQ(zrdsSetDisplayCurrency(cube_, db_.Id("Revenue"), db_.Id("EUR")), 0);
  ASSERT_EQ(zrdsSetDisplayCurrency(cube_, db_.Id("Margin"), db_.Id("JPY")), 0);
  std::vector<ZRDS_RESULT> out;
  ASSERT_EQ(Run({Tup({"Germany"}), Tup({"Germany", "Margin"}),
                 Tup({"Germany", "Quantity"}), Tup({"Germany", "Cost"})},
                out),
            0);
  const Members de{{}, {}, {"Germany"}};
  EXPECT_NEAR(out[0].value.doubleValue, Facts("sum(revenue)", de) * 0.92, 1e-6);
  // The factor applies to the finished margin. Amounts in JPY are over a hundred times larger,
  // which is why the tolerance is wider here.
  EXPECT_NEAR(out[1].value.doubleValue, Facts("sum(revenue) - sum(cost)", de) * 151.3, 1e-3);
  INT32 quantity = out[2].value.intValue;  // packed: read, not bound
  EXPECT_EQ(quantity, Facts("sum(quantity)", de));
  EXPECT_NEAR(out[3].value.doubleValue, Facts("sum(cost)", de), 1e-6);
}

TEST_F(XQuery, CellFormatsOfMarkedCategories) {
  std::vector<ZRDS_RESULT> out;
  // The third program adds a measure with its own format to one without, and the sum still carries
  // the flag.
  ASSERT_EQ(Run({Tup({"Margin %"}), Tup({"Margin"}), Tup({"Margin %"}) + Tup({"Revenue"}) + Bytes{2}}, out), 0);
  EXPECT_EQ(out[0].flags, ZRDS_RESULT_OWN_FORMAT);
  EXPECT_EQ(out[1].flags, 0);
  EXPECT_EQ(out[2].flags, ZRDS_RESULT_OWN_FORMAT);

  // Starts at 99, so that the 0 expected for "no own format" must have been written by the call.
  DWORD id = 99;
  DWORD none[] = {0};
  // Lists of ids end with 0. France comes first but has no format of its own, so the call has to
  // go on to the next entry.
  DWORD pct[] = {db_.Id("France"), db_.Id("Margin %"), 0};
  ASSERT_EQ(zrdsGetCellFormatID(cube_, context_.data(), none, &id), 0);
  EXPECT_EQ(id, 0u);
  ASSERT_EQ(zrdsGetCellFormatID(cube_, context_.data(), pct, &id), 0);
  EXPECT_EQ(id, db_.Id("Margin %"));
  std::vector<DWORD> context = context_;
  // With an empty list the context decides, here through its measure entry.
  context[4] = db_.Id("Margin %");
  ASSERT_EQ(zrdsGetCellFormatID(cube_, context.data(), none, &id), 0);
  EXPECT_EQ(id, db_.Id("Margin %"));
  // Entry 2 belongs to the countries, so a measure there is refused as an unknown id. The empty
  // list is an array holding just 0; a null pointer, below, is an argument error.
  context[2] = db_.Id("Revenue");
  EXPECT_EQ(zrdsGetCellFormatID(cube_, context.data(), none, &id), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetCellFormatID(cube_, context_.data(), nullptr, &id), ZRDS_E_ARGUMENT);
}

// A program may stack values, and nest counts, as deep as the bound the
// converter keeps its cells within: a calculation nested as deep as a
// report holds, on every axis of a cell.
TEST_F(XQuery, ProgramsAsDeepAsTheBoundEvaluate) {
  const size_t deepest = ZRDS_CELL_MAX_DEPTH;
  Bytes sum, average;
  // All values are pushed before the first addition, so the stack really reaches the bound. Then n
  // values need n - 1 additions: for three, the tuple three times and 2, 2.
  for (size_t i = 0; i < deepest; ++i) sum = sum + Tup({"France"});
  sum = sum + Bytes(deepest - 1, 2);
  // Every frame counts the one value inside it and divides by its count.
  average = Bytes(deepest, 29) + Tup({"France"}) + Bytes{31};
  // Closes the frames from the inside out: 34 gives the count 1, 5 divides by it, and 31 counts
  // the outcome in the next frame. The outermost has nothing around it and so gets no 31. For two
  // frames the bytes are 29, 29, tuple, 31, 34, 5, 31, 34, 5.
  for (size_t i = 1; i < deepest; ++i) average = average + Bytes{34, 5, 31};
  average = average + Bytes{34, 5};
  std::vector<ZRDS_RESULT> out;
  ASSERT_EQ(Run({sum, average}, out), 0) << zrdstest::Explain(cube_);
  const double france = Facts("sum(revenue)", {{}, {}, {"France"}});
  ASSERT_EQ(out[0].status, ZRDS_CELL_VALUE);
  // Many additions each round a little, so the tolerance is scaled by their number as well.
  EXPECT_NEAR(Number(out[0]), double(deepest) * france, std::fabs(france) * deepest * 1e-12);
  ASSERT_EQ(out[1].status, ZRDS_CELL_VALUE);
  EXPECT_NEAR(Number(out[1]), france, std::fabs(france) * 1e-12);
}

TEST_F(XQuery, MalformedRequestsFailWholeAndNameCellAndByte) {
  const Bytes good = Tup({}) + Bytes{1};
  // The error text counts cells from 1 and bytes from 0, over the whole request and not per
  // program. The good program takes bytes 0 and 1, so in the first row the next 27 is byte 2 and
  // 0x55 is byte 3 of cell 2.
  const struct {
    const char *name;
    Bytes request;
    DWORD count;
    WORD error;
    std::string explanation;
  } cases[] = {
      {"unknown opcode", good + Bytes{27, 0x55, 1}, 2, ZRDS_E_BAD_CELL_REQUEST, "cell 2, byte 3: unknown opcode 0x55"},
      {"truncated id", Bytes{28, 1, 2}, 1, ZRDS_E_BAD_CELL_REQUEST, "cell 1, byte 0: the operand of 28 is cut off"},
      {"truncated constant", Bytes{22, 1, 0, 3}, 1, ZRDS_E_BAD_CELL_REQUEST, "operand of 22 is cut off"},
      {"stack underflow", Bytes{27, 2, 1}, 1, ZRDS_E_BAD_CELL_REQUEST, "byte 1: the operator finds fewer than two"},
      {"negating nothing", Bytes{11, 1}, 1, ZRDS_E_BAD_CELL_REQUEST, "the negation finds no value"},
      {"two values left", Bytes{27, 27, 1}, 1, ZRDS_E_BAD_CELL_REQUEST, "byte 2: the program leaves 2 values"},
      {"no value left", Bytes{1}, 1, ZRDS_E_BAD_CELL_REQUEST, "leaves 0 values"},
      {"an open tuple", Bytes{27, 28, 0xE8, 3, 0, 0, 1}, 1, ZRDS_E_BAD_CELL_REQUEST, "a tuple is not ended by 27"},
      {"an open tuple of an unknown id", Const(1) + Bytes{28, 0xFF, 0xE0, 0xF5, 0x05, 1}, 1, ZRDS_E_BAD_CELL_REQUEST,
       "a tuple is not ended by 27"},
      {"an open count", Bytes{29, 27, 31, 1}, 1, ZRDS_E_BAD_CELL_REQUEST, "not closed by 34"},
      {"a count outside a frame", Bytes{27, 31, 1}, 1, ZRDS_E_BAD_CELL_REQUEST, "31 counts outside"},
      {"no program end", Bytes{27}, 1, ZRDS_E_BAD_CELL_REQUEST, "the program is not ended by 1"},
      {"fewer programs", good, 2, ZRDS_E_BAD_CELL_REQUEST, "ends after 1 of 2 programs"},
      {"more programs", good + good, 1, ZRDS_E_BAD_CELL_REQUEST, "cell 2, byte 2: the request holds more than 1"},
      {"too deep", Bytes(ZRDS_CELL_MAX_DEPTH + 1, 27), 1, ZRDS_E_BAD_CELL_REQUEST,
       "byte " + std::to_string(ZRDS_CELL_MAX_DEPTH) + ": the value stack grows deeper than " + std::to_string(ZRDS_CELL_MAX_DEPTH)},
      {"counts too deep", Bytes(ZRDS_CELL_MAX_DEPTH + 1, 29), 1, ZRDS_E_BAD_CELL_REQUEST,
       "counts nest deeper than " + std::to_string(ZRDS_CELL_MAX_DEPTH)},
  };
  for (const auto &c : cases) {
    ZRDS_RESULT results[2];
    // A request that breaks in its second program has a sound first one. The fill shows that not
    // even that result was written.
    std::memset(results, 0xA5, sizeof results);
    EXPECT_EQ(zrdsXQuery(cube_, context_.data(), c.request.data(), DWORD(c.request.size()), c.count, 0, results, 0, 0),
              c.error)
        << c.name;
    // Searched for as a part of the message, since the rows give just the piece that names the
    // place or the reason.
    EXPECT_NE(zrdstest::Explain(cube_).find(c.explanation), std::string::npos)
        << c.name << ": " << zrdstest::Explain(cube_);
    for (const ZRDS_RESULT &r : results) EXPECT_EQ(r.status, 0xA5) << c.name;
  }

  ZRDS_RESULT r{};
  // One pointer is null in each of the three calls while the rest is valid, so each is checked by
  // itself.
  EXPECT_EQ(zrdsXQuery(cube_, nullptr, good.data(), DWORD(good.size()), 1, 0, &r, 0, 0), ZRDS_E_ARGUMENT);
  EXPECT_EQ(zrdsXQuery(cube_, context_.data(), nullptr, 7, 1, 0, &r, 0, 0), ZRDS_E_ARGUMENT);
  EXPECT_EQ(zrdsXQuery(cube_, context_.data(), good.data(), DWORD(good.size()), 1, 0, nullptr, 0, 0), ZRDS_E_ARGUMENT);
  // Context entries that are no category of their dimension.
  for (size_t entry : {0, 3, 4}) {
    std::vector<DWORD> context = context_;
    context[entry] = db_.Id(entry == 4 ? "Measures" : "France");
    if (entry == 3) context[entry] = db_.Id("Online") + 1000000;
    EXPECT_EQ(zrdsXQuery(cube_, context.data(), good.data(), DWORD(good.size()), 1, 0, &r, 0, 0), ZRDS_E_UNKNOWN_ID)
        << entry;
    // The message numbers the entries from 1, so index 0 is reported as "context entry 1".
    EXPECT_NE(zrdstest::Explain(cube_).find("context entry " + std::to_string(entry + 1)), std::string::npos);
  }
}

}  // namespace
