// The zero check over the sample cube: tuples in canonical order, the NON
// EMPTY statement, the cells read when zeros count, and the flags of what
// did not come back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QueryFixture.h"
#include "ZrdsplZeroCheck.h"

using driver_test::kSales;
using driver_test::ForwardingCommand;
using driver_test::QueryFixture;
using namespace vqole;

namespace {

struct Flags {
  std::vector<unsigned char> rows, columns;
};

class ZeroCheck : public QueryFixture {
 protected:
  static std::vector<ZRDS_ID> Flat(const std::vector<std::vector<ZRDS_ID>> &tuples) {
    std::vector<ZRDS_ID> out;
    for (const auto &t : tuples) {
      out.insert(out.end(), t.begin(), t.end());
      out.push_back(0);
    }
    return out;
  }
  // Runs the check; the flags come in arrays of exactly the tuples' counts.
  ZRDS_STATUS Check(WORD c, uint32_t empty, uint32_t zero, uint32_t type, const std::vector<ZRDS_ID> &context,
                    const std::vector<std::vector<ZRDS_ID>> &rows, const std::vector<std::vector<ZRDS_ID>> &columns,
                    Flags *flags) {
    uint32_t options[4] = {7, empty, 7, zero};
    std::vector<ZRDS_ID> ctx = context, r = Flat(rows), k = Flat(columns);
    ctx.push_back(0);
    uint32_t nr = static_cast<uint32_t>(rows.size()), nc = static_cast<uint32_t>(columns.size());
    auto rowFlags = std::make_unique<unsigned char[]>(nr + 1), columnFlags = std::make_unique<unsigned char[]>(nc + 1);
    std::memset(rowFlags.get(), 9, nr + 1);
    std::memset(columnFlags.get(), 9, nc + 1);
    ZRDS_ZERO_RESULT result{rowFlags.get(), columnFlags.get()};
    ZRDS_STATUS s = zrdsplZeroCheck(c, handle_, options, type, 0, ctx.data(), &nr, r.data(), &nc, k.data(), &result);
    EXPECT_EQ(rowFlags[rows.size()], 9) << "row flags written past the count";
    EXPECT_EQ(columnFlags[columns.size()], 9) << "column flags written past the count";
    flags->rows.assign(rowFlags.get(), rowFlags.get() + rows.size());
    flags->columns.assign(columnFlags.get(), columnFlags.get() + columns.size());
    return s;
  }
  using Bytes = std::vector<unsigned char>;
};

TEST_F(ZeroCheck, TuplesTakeTheCanonicalOrderAndTheContext) {
  WORD c = OpenInfo();
  ZRDS_ID france = Id(c, "[Regions].[France]"), japan = Id(c, "[Regions].[Japan]"), online = Id(c, "[Channels].[Online]"),
          quantity = Id(c, "[Measures].[Quantity]"), y2024 = Id(c, "[Years].[2024]");
  ZRDS_ID regions = Dimension(c, "[Regions]"), channels = Dimension(c, "[Channels]");
  ASSERT_LT(regions, channels);
  // Tuples over different dimensions: every dimension is kept.
  ZRDSPL_TUPLE_MATRICES m;
  const ZRDS_ID rows[] = {online, 0, france, 0};
  ASSERT_EQ(zrdsplBuildTupleMatrices(c, handle_, nullptr, 2, rows, 0, nullptr, &m), 0);
  EXPECT_EQ(m.rowWidth, 2u);
  EXPECT_EQ(m.rows, (std::vector<std::vector<DWORD>>{{regions, online}, {france, channels}}));
  EXPECT_TRUE(m.columns.empty());
  // The context completes what the tuples leave open.
  const ZRDS_ID context[] = {y2024, japan, online, 0};
  ASSERT_EQ(zrdsplBuildTupleMatrices(c, handle_, context, 2, rows, 0, nullptr, &m), 0);
  EXPECT_EQ(m.rows, (std::vector<std::vector<DWORD>>{{japan, online}, {france, online}}));
  const ZRDS_ID unknown[] = {france, 5, 0};
  EXPECT_EQ(zrdsplBuildTupleMatrices(c, handle_, nullptr, 1, unknown, 0, nullptr, &m), 2);
  EXPECT_TRUE(m.rows.empty());

  // The statement of two row tuples, one column tuple and a context member of
  // another dimension.
  CZRDSPLZeroCheck check(c, handle_, ZRDSPL_ZC_BOTH);
  const ZRDS_ID rowTuples[] = {france, online, 0, japan, online, 0}, columnTuples[] = {quantity, 0};
  const ZRDS_ID slicer[] = {y2024, 0};
  ASSERT_EQ(check.BuildRequestMatrices(slicer, 2, rowTuples, 1, columnTuples), 0);
  std::string statement;
  ASSERT_EQ(check.BuildMDX(true, &statement), 0);
  EXPECT_EQ(statement,
            "SELECT \n NON EMPTY {\n([Regions].[France],[Channels].[Online]),\n([Regions].[Japan],[Channels].[Online])\n"
            "} ON AXIS(0),\n NON EMPTY {\n([Measures].[Quantity])\n} ON AXIS(1)\n FROM [Sales] \nWHERE (\n"
            "[Years].[2024] \n)\n");
  ASSERT_EQ(check.BuildMDX(false, &statement), 0);
  EXPECT_EQ(statement.find("NON EMPTY"), std::string::npos);
}

TEST_F(ZeroCheck, MarkingStaysWithinTheRequestedTuples) {
  ZRDSPL_TUPLE_MATRICES asked, back;
  asked.rows = {{1, 2}, {3, 4}, {5, 6}};
  asked.rowCount = 3;
  asked.rowWidth = 2;
  back.rows = {{5, 6}, {9, 9}, {1, 2}};
  back.rowCount = 3;
  back.rowWidth = 2;
  unsigned char rows[3] = {7, 7, 7};
  ZRDS_ZERO_RESULT flags{rows, nullptr};
  EXPECT_EQ(zrdsplMarkSuppressed(ZRDSPL_ZC_ROWS, &asked, &back, &flags), 0);
  EXPECT_EQ(Bytes(rows, rows + 3), (Bytes{0, 1, 0}));
  back.rowWidth = 3;
  EXPECT_EQ(zrdsplMarkSuppressed(ZRDSPL_ZC_ROWS, &asked, &back, &flags), 3);
  EXPECT_EQ(zrdsplMarkSuppressed(4, &asked, &back, &flags), 3);
  EXPECT_EQ(zrdsplMarkSuppressed(ZRDSPL_ZC_ROWS, nullptr, &back, &flags), 3);
  EXPECT_EQ(zrdsplFreeTupleMatrices(nullptr), 3);
}

TEST_F(ZeroCheck, EmptyAndZeroRowsAreFlagged) {
  WORD c = OpenInfo();
  ZRDS_ID brazil = Id(c, "[Regions].[Brazil]"), france = Id(c, "[Regions].[France]"),
          online = Id(c, "[Channels].[Online]"), retail = Id(c, "[Channels].[Retail]"),
          gl300 = Id(c, "[Products].[GL-300]"), gl200 = Id(c, "[Products].[GL-200]"),
          rb100 = Id(c, "[Products].[RB-100]"), revenue = Id(c, "[Measures].[Revenue]"),
          quantity = Id(c, "[Measures].[Quantity]");
  ZRDS_ID measures = Dimension(c, "[Measures]");
  const std::vector<std::vector<ZRDS_ID>> places = {{brazil, online}, {france, online}, {brazil, retail}};
  const std::vector<std::vector<ZRDS_ID>> products = {{gl300}, {gl200}, {rb100}};
  const struct {
    const char *what;
    uint32_t empty, zero, type;
    std::vector<ZRDS_ID> context;
    std::vector<std::vector<ZRDS_ID>> rows, columns;
    Bytes rowFlags, columnFlags;
  } cases[] = {
      {"empty rows", 1, 0, 1, {quantity}, places, {}, {1, 0, 0}, {}},
      {"zeros alone: every tuple back, all-zero rows flagged", 0, 1, 1, {revenue}, products, {}, {1, 0, 0}, {}},
      {"empty and zero", 1, 1, 1, {}, {{gl300, brazil, online}, {gl300, france, online}, {rb100, france, online}},
       {}, {1, 1, 0}, {}},
      {"columns", 1, 1, 2, {revenue}, {}, products, {}, {1, 0, 0}},
      {"both axes", 1, 1, 3, {}, products, {{revenue}, {quantity}}, {1, 0, 0}, {0, 0}},
      {"no row back: type 3 flags none", 1, 0, 3, {}, {{brazil, online}}, {{quantity}}, {0}, {0}},
      {"no row back: type 1 flags all", 1, 0, 1, {quantity}, {{brazil, online}}, {}, {1}, {}},
      {"the context completes the tuples", 1, 0, 1, {online}, {{brazil}, {france}, {brazil, retail}}, {},
       {1, 0, 0}, {}},
      {"a root without All member is left out and flagged", 1, 0, 1, {}, {{measures}, {revenue}}, {}, {1, 0}, {}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Flags flags;
    ASSERT_EQ(Check(c, k.empty, k.zero, k.type, k.context, k.rows, k.columns, &flags), ZRDS_OK) << Error();
    EXPECT_EQ(flags.rows, k.rows.empty() ? Bytes{} : k.rowFlags);
    if (!(k.type & ZRDSPL_ZC_ROWS)) {
      EXPECT_EQ(flags.rows, Bytes(k.rows.size(), 9)) << "rows were not asked for";
    }
    if (k.type & ZRDSPL_ZC_COLUMNS) {
      EXPECT_EQ(flags.columns, k.columnFlags);
    }
  }
  std::string log = Log();
  EXPECT_NE(log.find("ZERO SUPPRESS COMMAND"), std::string::npos);
  EXPECT_NE(log.find("ZERO SUPPRESSED CROSSTAB MATRIX"), std::string::npos);
}

TEST_F(ZeroCheck, SettingsAndFailures) {
  {
    WORD c = OpenInfo(kSales, "[Vorquay Server - OLE DB for OLAP]\nDisableZeroCheck=1\n");
    ZRDS_ID gl300 = Id(c, "[Products].[GL-300]");
    Flags flags;
    zrdsplSetError(handle_, 0, 0);
    EXPECT_EQ(Check(c, 1, 1, 1, {}, {{gl300}}, {}, &flags), ZRDS_FAILED);
    EXPECT_EQ(Error(), 92);
    EXPECT_EQ(flags.rows, Bytes{9}) << "a failure leaves the flags alone";
    EXPECT_NE(Log().find("*E* ZeroCheck is disabled from the Halvorn.INI file."), std::string::npos);
    EXPECT_EQ(zrdsplClose(handle_, c), ZRDS_OK);
  }
  {
    // The cells are not read: zeros are not found.
    WORD c = OpenInfo(kSales, "[Vorquay Server - OLE DB for OLAP]\nDisableMaxZeroSuppress=1\n");
    ZRDS_ID gl300 = Id(c, "[Products].[GL-300]"), rb100 = Id(c, "[Products].[RB-100]"),
            revenue = Id(c, "[Measures].[Revenue]");
    Flags flags;
    EXPECT_EQ(Check(c, 0, 1, 1, {revenue}, {{gl300}, {rb100}}, {}, &flags), ZRDS_OK);
    EXPECT_EQ(flags.rows, (Bytes{0, 0}));
    EXPECT_EQ(Log().find("ZERO SUPPRESSED CROSSTAB MATRIX"), std::string::npos);

    // Neither option, another type, or a connection that is not open.
    zrdsplSetError(handle_, 0, 0);
    EXPECT_EQ(Check(c, 0, 0, 1, {}, {{gl300}}, {}, &flags), ZRDS_FAILED);
    EXPECT_EQ(Error(), 92);
    EXPECT_EQ(Check(c, 1, 0, 4, {}, {{gl300}}, {}, &flags), ZRDS_FAILED);
    EXPECT_EQ(Check(99, 1, 0, 1, {}, {{gl300}}, {}, &flags), ZRDS_FAILED);
    EXPECT_EQ(flags.rows, Bytes{9});

    // A provider that answers a member it was not asked for fails the check.
    ICommandText *real = Model(c)->m_pICommandText;
    ForwardingCommand rewriting(real, u"[Products].[GL-300]", u"[Products].[Wheels]");
    Model(c)->m_pICommandText = &rewriting;
    EXPECT_EQ(Check(c, 1, 0, 1, {revenue}, {{gl300}}, {}, &flags), ZRDS_FAILED);
    EXPECT_EQ(flags.rows, Bytes{9});
    Model(c)->m_pICommandText = real;
  }
}

}  // namespace
