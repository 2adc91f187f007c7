// The data manager over the sample cube through the datagrid: every cell
// read is checked against a sum this test computes with its own SQL over
// the cube file; cache hits, untranslatable and constant cells, failed
// queries, cell formats, measure slots and the capacity rule.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AxisMember.h"
#include "CatExp.h"
#include "DataManager.h"
#include "ExprByteCode.h"
#include "FormatList.h"
#include "FormatRef.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "ZRDSClient.h"
#include "Datagrid/loaded_report.h"
#include "calc/cube_cells.h"
#include "calc/grid_report.h"
#include "zrds32_test.h"

namespace data_manager_test {
namespace {

using cube_cells::Expected;
using cube_cells::ExpectCell;
using report_test::CategoryId;
using Loaded = cube_cells::Loaded;

TEST(DataManager, CapacityRule) {
  struct Case {
    int rows, columns, capacity;
  };
  const Case cases[] = {{10, 20, 300}, {40, 50, 280}, {0, 50, 280} /* unchanged */, {1000, 2, 300},
                        {2, 1000, 300}, {15, 20, 300}, {7, 7, 300},  {301, 301, 300}, {12, 25, 300}};
  CZRDataManager data(nullptr);
  for (const Case &c : cases) {
    EXPECT_EQ(data.SetGridSize(c.rows, c.columns, 0, 1), 0);
    EXPECT_EQ(data.GetFetchCapacity(), c.capacity) << c.rows << " x " << c.columns;
  }
}

using report_test::GridReport;
using report_test::Names;

// Rows (Bikes, Mountain, Parts (hidden), Wheels) x (Europe, Americas):
// categories of several levels nested; columns Revenue, Cost and the
// calculated Margin; layers 2024 and 2025 Q1.
std::string NestedReport() {
  return GridReport({{{"Products", "Bikes"}, {"Products", "Mountain"}, {"Products", "Parts"}, {"Products", "Wheels"}},
                     {{"Regions", "Europe"}, {"Regions", "Americas"}}},
                    {{"Measures", "Revenue"}, {"Measures", "Cost"}, {"Measures", "Margin"}},
                    {{"Years", "2024"}, {"Years", "2025 Q1"}}, {}, {"Parts"});
}

TEST(DataManager, EveryCellOfANestedReportMatchesTheCube) {
  Loaded r(NestedReport());
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.Data().GetLayer(), r.doc->GetCurrentPosition(2)) << "the document's layer reached the data manager";
  r.Axes().ShowVisibleList(0);  // the hidden Parts lines leave the display list
  r.Size();
  int rows = r.Grid().GetDisplayMemberCount(0), columns = r.Grid().GetDisplayMemberCount(1);
  ASSERT_GT(rows, 0);
  ASSERT_EQ(columns, 3);
  for (int layer = 0; layer < r.Grid().GetDisplayMemberCount(2); ++layer) {
    r.doc->SetCurrentPosition(2, layer, 0, 1, 1);
    ASSERT_EQ(r.Data().GetLayer(), layer);
    zrdsTestReset();
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        int result = -1;
        CZRValue v = r.Read(row, column, &result);
        ExpectCell(v, r.Expect(row, column, layer, "Revenue"),
                   "cell " + std::to_string(row) + "," + std::to_string(column) + " layer " + std::to_string(layer));
        EXPECT_EQ(result, v.status == ZRDS_CELL_VALUE ? DM_VALUE : DM_CACHED_NON_VALUE);
      }
    // The whole small grid came in one request; a second read asks nothing.
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u);
    zrdsTestReset();
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) ExpectCell(r.Read(row, column), r.Expect(row, column, layer, "Revenue"), "again");
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 0u);
  }
  // Reads in the actual list (where the hidden Road entries stand) fetch
  // and store by the members of that list.
  int actual = r.Axes().GetMemberCount(0, 1);
  ASSERT_GT(actual, rows) << "the fixture hides entries";
  for (int row = 0; row < actual; ++row)
    ExpectCell(r.Read(row, 2, nullptr, 0, 1), r.Expect(row, 2, r.doc->GetCurrentPosition(2), "Revenue", 1),
               "actual row " + std::to_string(row));
}

// Rows nest two levels of one dimension, lines (Bikes, Parts) > types (Road,
// Mountain, Wheels): a cell reads the facts under both of its categories, so
// a type under its own line reads the type alone and under another line
// nothing, never the line's total.
TEST(DataManager, LevelsOfOneDimensionNestedReadTheFactsUnderBoth) {
  Loaded r(GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}},
                       {{"Products", "Road"}, {"Products", "Mountain"}, {"Products", "Wheels"}}},
                      {{"Measures", "Revenue"}, {"Measures", "Quantity"}}));
  ASSERT_EQ(r.failure, "");
  r.Size();
  int rows = r.Grid().GetDisplayMemberCount(0), columns = r.Grid().GetDisplayMemberCount(1);
  ASSERT_EQ(columns, 2);
  bool narrowed = false, apart = false;
  for (int row = 0; row < rows; ++row) {
    std::vector<DWORD> ids = r.Categories(0, row);
    if (ids.size() == 2) {
      narrowed = narrowed || Expected(ids, "Revenue") != Expected({ids[0]}, "Revenue");
      apart = apart || std::isnan(Expected(ids, "Revenue"));
    }
    for (int column = 0; column < columns; ++column)
      ExpectCell(r.Read(row, column), r.Expect(row, column, -1, "Revenue"),
                 "cell " + std::to_string(row) + "," + std::to_string(column));
  }
  EXPECT_TRUE(narrowed) << "no row where a type holds less than its line";
  EXPECT_TRUE(apart) << "no row of a type under another line";
}

// Rows Bikes and Parts, columns 2024 and 2025: the measure is the context's,
// one per measure slot (the line preselects Revenue and Cost).
std::string ContextReport() {
  return GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}}}, {{"Years", "2024"}, {"Years", "2025"}});
}

TEST(DataManager, TheContextMeasureOfEachSlot) {
  Loaded r(ContextReport());
  ASSERT_EQ(r.failure, "");
  r.Size();
  const char *measures[2] = {"Revenue", "Cost"};
  for (int slot = 0; slot < 2; ++slot)
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 2; ++column)
        ExpectCell(r.Read(row, column, nullptr, slot), r.Expect(row, column, -1, measures[slot]),
                   std::string(measures[slot]) + " " + std::to_string(row) + "," + std::to_string(column));
  EXPECT_EQ(r.Line().GetCurrentMeasureSlot(), 0) << "the slot of a read is put back";
  int result = -1;
  CZRValue v = r.Read(0, 0, &result, 2);
  EXPECT_EQ(result, DM_SLOT_OUTSIDE);
  EXPECT_EQ(int(v.status), ZRV_ERROR);
}

// Rewrites a member's key stream in place.
void SetKey(CZRByteStream *key, const std::vector<BYTE> &bytes) {
  key->Reset();
  key->EnsureSize(int(bytes.size()));
  int pos = 0;
  for (BYTE b : bytes) key->PutByte(pos, b);
}

std::vector<BYTE> Save(const CZRByteStream *key) { return {key->GetData(), key->GetData() + key->GetLength()}; }

TEST(DataManager, UntranslatableAndConstantCells) {
  Loaded r(ContextReport());
  ASSERT_EQ(r.failure, "");
  r.Size();
  CZRByteStream *key = r.Axes().GetMemberKey(0, 1, 0);
  ASSERT_NE(key, nullptr);
  std::vector<BYTE> kept = Save(key);

  // Header 7: not requested; reads absent, and is translated again on the
  // next read (here: once the key is whole again, it is fetched).
  std::vector<BYTE> refused = kept;
  refused[0] = 7;
  SetKey(key, refused);
  zrdsTestReset();
  ExpectCell(r.Read(0, 0), r.Expect(0, 0, -1, "Revenue"), "a translatable neighbour");
  EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u) << "the window held the whole grid";
  int result = -1;
  CZRValue v = r.Read(1, 0, &result);
  EXPECT_EQ(result, DM_ABSENT);
  EXPECT_EQ(int(v.status), ZRV_MISSING);
  EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u) << "nothing left to request";
  SetKey(key, kept);
  ExpectCell(r.Read(1, 0), r.Expect(1, 0, -1, "Revenue"), "translated again");
  EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 2u);

  // A lone constant (16 bytes starting with 22, like the failure constant)
  // is requested, and the data server's answer is the constant.
  r.Data().ClearCaches();
  std::vector<BYTE> constant = {BC_CLASS_ADDITIVE, BC_CONST};
  double number = 1234.5;
  for (int i = 0; i < 8; ++i) constant.push_back(reinterpret_cast<const BYTE *>(&number)[i]);
  constant.push_back(BC_END);
  SetKey(key, constant);
  zrdsTestReset();
  v = r.Read(1, 1, &result);
  EXPECT_EQ(result, DM_VALUE);
  EXPECT_EQ(v.GetDouble(), 1234.5);
  EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u);

  // A category id 0: "na" in translation, so dropped like a failure.
  r.Data().ClearCaches();
  std::vector<BYTE> zero = kept;
  for (int i = 6; i < 10; ++i) zero.at(i) = 0;  // the one id of header 1, 1, count, id, 255
  ASSERT_EQ(zero.size(), 11u);
  SetKey(key, zero);
  EXPECT_EQ(r.Data().GetCellValue(1, 0, -1, &v, 0, 0, 0, 0), DM_ABSENT);
  SetKey(key, kept);
}

// Rows Road, Mountain and T1 = Mountain + (Mountain + (... + Road)), its
// Ops nested `depth` deep; columns 2024 and 2025.
std::string DeepCalculationReport(int depth) {
  std::string text =
      GridReport({{{"Products", "Road"}, {"Products", "Mountain"}}}, {{"Years", "2024"}, {"Years", "2025"}});
  const std::string mountain = std::to_string(CategoryId("Products", "Mountain"));
  std::string catExp = "<CatExp ExpId=\"T1\">";
  for (int i = 0; i < depth; ++i) catExp += "<Op Code=\"+\"><Ref RefId=\"" + mountain + "\"/>";
  catExp += "<Ref RefId=\"" + std::to_string(CategoryId("Products", "Road")) + "\"/>";
  for (int i = 0; i < depth; ++i) catExp += "</Op>";
  text.insert(text.find("</DataPool>"), catExp + "</CatExp>");
  const std::string lastRow = "<Category RefId=\"" + mountain + "\"/>";
  text.insert(text.find(lastRow) + lastRow.size(), "<Category RefId=\"T1\"/>");
  return text;
}

// The key of 1 + (1 + (... + Road)), `count` ones: its program stacks
// count + 1 values.
std::vector<BYTE> DeepSum(int count) {
  std::vector<BYTE> key{BC_CLASS_ADDITIVE};
  const double one = 1.0;
  for (int i = 0; i < count; ++i) {
    key.push_back(BC_CONST);
    key.insert(key.end(), reinterpret_cast<const BYTE *>(&one), reinterpret_cast<const BYTE *>(&one) + 8);
  }
  key.insert(key.end(), {BC_IDLIST, 1, 0, 0, 0});
  const DWORD road = CategoryId("Products", "Road");
  for (int i = 0; i < 4; ++i) key.push_back(BYTE(road >> (8 * i)));
  key.insert(key.end(), size_t(count), BC_ADD);
  key.push_back(BC_END);
  return key;
}

// A calculation evaluates as deep as a report nests it, and as deep as the
// data server stacks values; one deeper fails its own cells, and the cells
// beside it are read in the same request.
TEST(DataManager, DeepCalculationsEvaluateOrFailOnlyTheirCells) {
  Loaded r(DeepCalculationReport(kCatExpMaxDepth));
  ASSERT_EQ(r.failure, "");
  r.Size();
  ASSERT_EQ(r.Grid().GetDisplayMemberCount(0), 3);
  CZRByteStream *key = r.Axes().GetMemberKey(0, 2, 0);
  ASSERT_NE(key, nullptr);
  const DWORD road = CategoryId("Products", "Road"), mountain = CategoryId("Products", "Mountain");
  const struct {
    const char *name;
    std::vector<BYTE> key;  // empty: as loaded
    int mountains, ones;    // in the sum; mountains -1: the cells fail
  } cases[] = {
      {"nested as deep as a report holds", {}, kCatExpMaxDepth, 0},
      {"as deep as the data server stacks", DeepSum(int(ZRDS_CELL_MAX_DEPTH) - 1), 0, int(ZRDS_CELL_MAX_DEPTH) - 1},
      {"a value deeper", DeepSum(int(ZRDS_CELL_MAX_DEPTH)), -1, 0},
  };
  double roads[2], mountains[2];
  for (int column = 0; column < 2; ++column) {
    const DWORD year = CategoryId("Years", column == 0 ? "2024" : "2025");
    roads[column] = Expected({road, year}, "Revenue");
    mountains[column] = Expected({mountain, year}, "Revenue");
  }
  for (const auto &c : cases) {
    if (!c.key.empty()) SetKey(key, c.key);
    r.Data().ClearCaches();
    zrdsTestReset();
    for (int column = 0; column < 2; ++column) {
      const std::string where = std::string(c.name) + ", column " + std::to_string(column);
      ExpectCell(r.Read(0, column), roads[column], where + ", Road");
      ExpectCell(r.Read(1, column), mountains[column], where + ", Mountain");
      int result = -1;
      CZRValue v = r.Read(2, column, &result);
      if (c.mountains < 0) {
        // Not requested, as a cell that cannot be translated.
        EXPECT_EQ(result, DM_ABSENT) << where;
        EXPECT_EQ(int(v.status), ZRV_MISSING) << where;
        continue;
      }
      ExpectCell(v, c.mountains * mountains[column] + c.ones + roads[column], where + ", the calculation");
    }
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u) << c.name << ": the window held the whole grid";
  }
}

TEST(DataManager, AFailedQueryStoresNothingAndRaisesItsExplanation) {
  Loaded r(ContextReport());
  ASSERT_EQ(r.failure, "");
  r.Size();
  zrdsTestReset();
  zrdsTestFailNext("zrdsXQuery", ZRDS_E_BAD_CELL_REQUEST);
  std::string raised;
  try {
    r.Read(0, 0);
  } catch (const CString &text) {
    raised = static_cast<const char *>(text);
  }
  EXPECT_FALSE(raised.empty());
  EXPECT_EQ(raised, static_cast<const char *>(ZrdsExplainText(r.Grid().GetSession()->GetHandle(), kExplainCapacity)));
  CZRValue v;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column)
      EXPECT_EQ(r.Data().GetCachedCellValue(row, column, &v, 0, 0), DM_ABSENT) << row << "," << column;
  EXPECT_EQ(r.Line().GetCurrentMeasureSlot(), 0);
  // The next read goes through.
  ExpectCell(r.Read(0, 0), r.Expect(0, 0, -1, "Revenue"), "after the failure");
}

TEST(DataManager, ValuesCarryTheirCellFormatUntilTheCachesEmpty) {
  // GL-300 sells nothing: its margin share divides by zero.
  Loaded r(GridReport({{{"Products", "GL-300"}, {"Products", "Bikes"}}}, {{"Measures", "Revenue"}, {"Measures", "Margin %"}}));
  ASSERT_EQ(r.failure, "");
  r.Size();
  CFormatList &formats = *r.doc->GetFormatList();
  const DWORD rowFormat = CFormatRef(&formats, kNoFormat).NewPercentFormat(kNoFormat);
  const DWORD columnFormat = CFormatRef(&formats, kNoFormat).NewAlternateFontFormat(kNoFormat);
  for (int row = 0; row < 2; ++row) r.Axes().GetMember(0, row, 0)->SetFormatId(LONG(rowFormat));
  r.Axes().GetMember(1, 0, 0)->SetFormatId(LONG(columnFormat));

  CZRValue plain;
  r.Data().GetCellValue(1, 0, -1, &plain, 0, 0, 0, 0);
  ASSERT_EQ(int(plain.status), ZRV_VALUE);
  EXPECT_EQ(plain.m_pFormat, nullptr) << "read without a format";
  CZRValue value;
  r.Data().GetCellValue(1, 0, -1, &value, 0, 0, 0, 1);
  ASSERT_NE(value.m_pFormat, nullptr);
  EXPECT_EQ(value.m_pFormat, formats.GetCellFormat(1, 0, nullptr, 0)) << "the merged format of the pair";
  EXPECT_EQ(value.m_pFormat->GetEntryId(ENTRY_FONT), formats.GetAlternateFontId());
  CZRValue again;
  r.Data().GetCellValue(1, 0, -1, &again, 0, 0, 0, 1);
  EXPECT_EQ(again.m_pFormat, value.m_pFormat) << "kept with the cached value";
  CZRValue divided;
  r.Data().GetCellValue(0, 1, -1, &divided, 0, 0, 0, 1);
  ASSERT_EQ(int(divided.status), ZRV_DIVIDE_BY_ZERO);
  EXPECT_EQ(divided.m_pFormat, nullptr) << "only values get a format";

  EXPECT_EQ(formats.GetTemporaryFormatCount(), 1);
  r.Data().ClearCaches();
  EXPECT_EQ(formats.GetTemporaryFormatCount(), 0);
  CZRValue fresh;
  r.Data().GetCellValue(1, 0, -1, &fresh, 0, 0, 0, 1);
  ASSERT_NE(fresh.m_pFormat, nullptr);
  EXPECT_EQ(formats.GetTemporaryFormatCount(), 1) << "merged again after the release";
}

TEST(DataManager, ServerCellFormatNamesTheMemberBearingTheCategory) {
  // Margin % cells carry a format of their own; the column member bearing
  // it has format 9.
  Loaded r(GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}}},
                      {{"Measures", "Revenue"}, {"Measures", "Margin %"}}, {{"Regions", "Europe"}},
                      {{"Margin %", 9}}));
  ASSERT_EQ(r.failure, "");
  r.Size();
  r.doc->SetCurrentPosition(2, 0, 0, 1, 1);
  CZRValue v = r.Read(0, 1);
  ExpectCell(v, r.Expect(0, 1, 0, "Revenue"), "Margin %");
  EXPECT_EQ(v.flags & ZRDS_RESULT_OWN_FORMAT, ZRDS_RESULT_OWN_FORMAT);
  EXPECT_EQ(r.Read(0, 0).flags & ZRDS_RESULT_OWN_FORMAT, 0);
  CAxisMember *member = r.Axes().GetMember(1, 1, 0);
  ASSERT_NE(member, nullptr);
  ASSERT_NE(member->GetFormatId(), -1);
  zrdsTestReset();
  int format = -7;
  EXPECT_EQ(r.Data().GetServerCellFormat(0, 1, &format), 1);
  EXPECT_EQ(format, int(member->GetFormatId()));
  EXPECT_EQ(zrdsTestCallCount("zrdsGetCellFormatID"), 1u);
  // Revenue carries none.
  format = -7;
  EXPECT_EQ(r.Data().GetServerCellFormat(0, 0, &format), 0);
  EXPECT_EQ(format, -7);

  // A row of a calculated expression (Bikes + Parts): not a single
  // category, so the data server is not asked.
  CZRByteStream *row = r.Axes().GetMemberKey(0, 0, 0);
  std::vector<BYTE> kept = Save(row);
  std::vector<BYTE> sum = {BC_CLASS_ADDITIVE};
  for (DWORD id : {CategoryId("Products", "Bikes"), CategoryId("Products", "Parts")}) {
    sum.insert(sum.end(), {BC_IDLIST, 1, 0, 0, 0});
    for (int i = 0; i < 4; ++i) sum.push_back(BYTE(id >> (8 * i)));
  }
  sum.insert(sum.end(), {BC_ADD, BC_END});
  SetKey(row, sum);
  zrdsTestReset();
  EXPECT_EQ(r.Data().GetServerCellFormat(0, 1, &format), 0);
  EXPECT_EQ(zrdsTestCallCount("zrdsGetCellFormatID"), 0u);
  EXPECT_EQ(format, -7);
  // Read, the sum is the cube's sum of both lines.
  r.Data().ClearCaches();
  double expected = Expected({CategoryId("Products", "Bikes"), CategoryId("Regions", "Europe")}, "Revenue") +
                    Expected({CategoryId("Products", "Parts"), CategoryId("Regions", "Europe")}, "Revenue");
  ExpectCell(r.Read(0, 0), expected, "Bikes + Parts");
  SetKey(row, kept);
}

TEST(DataManager, MemberValuesFetchARunAlongTheAxis) {
  Loaded r(ContextReport());
  ASSERT_EQ(r.failure, "");
  r.Size();
  auto tree = [&](int axis, int index) { return static_cast<CTreeMember *>(r.Axes().GetMember(axis, index, 0)); };
  ASSERT_EQ(tree(0, 0)->GetMemberKind(), MEMBER_KIND_TREE);
  zrdsTestReset();
  CZRValue v;
  // Bikes against 2025 along the rows: Bikes and Parts come in one request.
  EXPECT_EQ(r.Data().GetMemberValue(&v, 0, tree(0, 0), tree(1, 1)), DM_VALUE);
  ExpectCell(v, r.Expect(0, 1, -1, "Revenue"), "Bikes 2025");
  EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u);
  EXPECT_EQ(r.Data().GetMemberValue(&v, 0, tree(0, 1), tree(1, 1)), DM_VALUE);
  ExpectCell(v, r.Expect(1, 1, -1, "Revenue"), "Parts 2025");
  EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u) << "the run held Parts";
  // The same cells through the grid are cached already.
  ExpectCell(r.Read(1, 1), r.Expect(1, 1, -1, "Revenue"), "grid read");
  EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u);
}

TEST(DataManager, DependentsAndInvalidation) {
  Loaded r(ContextReport());
  ASSERT_EQ(r.failure, "");
  r.Size();
  ExpectCell(r.Read(0, 0), r.Expect(0, 0, -1, "Revenue"), "first read");
  CZRValue v;
  ASSERT_EQ(r.Data().GetCachedCellValue(1, 1, &v, 0, 0), DM_VALUE);
  r.Data().AddOrderDependency(0, 1, 1, 1);
  EXPECT_EQ(r.Data().InvalidateAxis(2), 2);
  EXPECT_EQ(r.Data().InvalidateAxis(1), 0);
  EXPECT_EQ(r.Data().GetCachedCellValue(1, 1, &v, 0, 0), DM_VALUE) << "recorded for the rows";
  EXPECT_EQ(r.Data().InvalidateAxis(0), 0);
  EXPECT_EQ(r.Data().GetCachedCellValue(1, 1, &v, 0, 0), DM_ABSENT);
  EXPECT_EQ(r.Data().GetCachedCellValue(0, 1, &v, 0, 0), DM_VALUE);
  // Invalidating a member: its row goes, the other stays.
  r.Data().InvalidateMemberValues(0, static_cast<CTreeMember *>(r.Axes().GetMember(0, 0, 1)));
  EXPECT_EQ(r.Data().GetCachedCellValue(0, 1, &v, 0, 0), DM_ABSENT);
  // Cached by member pair: a division by zero reads as missing with 0.
  CAxisMember *bikes = r.Axes().GetMember(0, 0, 0), *y2025 = r.Axes().GetMember(1, 1, 0);
  ASSERT_EQ(bikes->GetMemberKind(), MEMBER_KIND_TREE);
  ASSERT_EQ(y2025->GetMemberKind(), MEMBER_KIND_TREE);
  ZRDS_RESULT byZero{};
  byZero.status = ZRDS_CELL_DIVIDE_BY_ZERO;
  EXPECT_EQ(r.Data().StoreMemberValue(static_cast<CTreeMember *>(bikes), static_cast<CTreeMember *>(y2025), &byZero), 0);
  EXPECT_EQ(r.Data().GetCachedMemberValue(bikes, y2025, &v, 0), 0);
  EXPECT_EQ(int(v.status), ZRV_MISSING);
  EXPECT_EQ(r.Data().GetCachedCellValue(0, 1, &v, 0, 0), DM_CACHED_NON_VALUE);
  EXPECT_EQ(int(v.status), ZRDS_CELL_DIVIDE_BY_ZERO);
  EXPECT_EQ(r.Data().GetCachedMemberValue(bikes, y2025, &v, 1), 0) << "no cache for slot 1 yet";
  // A value mode other than plain values empties the caches: the cell is
  // read again, divided by the cell of the axes' last members (the totals).
  ASSERT_EQ(r.Data().GetCachedCellValue(1, 0, &v, 0, 0), DM_VALUE);
  r.doc->SetValueMode(8);
  int result = -1;
  CZRValue share = r.Read(1, 0, &result);
  EXPECT_EQ(result, DM_VALUE);
  ExpectCell(share, r.Expect(1, 0, -1, "Revenue") / r.Expect(1, 1, -1, "Revenue"), "share of the last cell");
  r.doc->SetValueMode(0);
  ExpectCell(r.Read(1, 0), r.Expect(1, 0, -1, "Revenue"), "values again");
}

}  // namespace
}  // namespace data_manager_test
