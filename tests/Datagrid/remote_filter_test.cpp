// The server-side suppression filter over a small report on the sample cube:
// which conditions the exception ranges of a report's formats make, the
// bytes and parameter blocks of the request, and what the answer does to the
// lines. The data server's answer is scripted here by overriding the query;
// the refresh is checked end to end through the client's test variant.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AxisList.h"
#include "AxisMember.h"
#include "DataManager.h"
#include "ListMember.h"
#include "ReportAxis.h"
#include "Exceptions.h"
#include "FormatList.h"
#include "MainDoc.h"
#include "ReportElements.h"
#include "RemoteFilter.h"
#include "ReportAxes.h"
#include "Suppression.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRValue.h"
#include "Datagrid/loaded_report.h"
#include "zrds32_test.h"

namespace remote_filter_test {
namespace {

// ---- the report ----------------------------------------------------------------------------

struct Options {
  std::string settings = "<ReportSettings>";  // opening tag with its attributes
  // Index i belongs to the category with id 10 + i. The value is the Id of a Format element in
  // formats, and an empty string leaves the attribute out.
  std::string rowFormats[4] = {"", "", "", ""};     // Format attribute values of the four countries
  std::string formats;                             // Format elements
  std::string exceptions;                          // Exception elements
  // Used just when columnGroup is empty. An empty string here gives a column axis with a nest
  // group but no members.
  std::string columns = R"(<Category RefId="20"/><Category RefId="21"/>)";
  // Whole NestGroup elements standing for the default groups when given.
  std::string rowGroup, columnGroup;
};

// Countries France, Germany, Brazil, Japan by the channels Retail and Online.
std::string ReportText(const Options &o) {
  // Builds the four default rows first, then splices the options into a fixed document. The
  // settings text must be an opening tag that is not self-closing, because the format list and the
  // closing ReportSettings tag follow it. Formats come before the exceptions they name, so the
  // link between them is by name and not by position.
  std::string rows;
  const char *ids[] = {"10", "11", "12", "13"};
  for (int i = 0; i < 4; ++i)
    rows += std::string("<Category RefId=\"") + ids[i] + "\"" +
            (o.rowFormats[i].empty() ? "" : " Format=\"" + o.rowFormats[i] + "\"") + "/>";
  return R"(<?xml version="1.0" standalone="yes"?>
<Document xmlns="http://www.vorquay.example/zrx">
  <VorquayReport xmlns="http://www.vorquay.example/vorquay/report" Version="1.0">
    <ZRDSConnection Cube="sales">
      <DataPool>
        <Dimension DimIdx="0" Code="Regions"/>
        <Dimension DimIdx="1" Code="Channels"/>
        <Dimension DimIdx="2" Code="Measures"/>
        <ZRDSID CatId="10" DimIdx="0" Code="France"/>
        <ZRDSID CatId="11" DimIdx="0" Code="Germany"/>
        <ZRDSID CatId="12" DimIdx="0" Code="Brazil"/>
        <ZRDSID CatId="13" DimIdx="0" Code="Japan"/>
        <ZRDSID CatId="20" DimIdx="1" Code="Retail"/>
        <ZRDSID CatId="21" DimIdx="1" Code="Online"/>
        <ZRDSID CatId="30" DimIdx="2" Code="Revenue"/>
        <ZRDSID CatId="31" DimIdx="2" Code="Quantity"/>
        <ZRDSID CatId="22" DimIdx="1" Code="All channels"/>
        <ZRDSID CatId="32" DimIdx="2" Code="Measures"/>
        <ZRDSID CatId="14" DimIdx="0" Code="All regions"/>
      </DataPool>
    </ZRDSConnection>
    <)" + std::string(kReportLayoutElement) + R"(>
      <ReportAxis Identifier="row">)" +
         (o.rowGroup.empty() ? "<NestGroup><NestLevel/>" + rows + "</NestGroup>" : o.rowGroup) + R"(</ReportAxis>
      <ReportAxis Identifier="col">)" +
         (o.columnGroup.empty() ? "<NestGroup><NestLevel/>" + o.columns + "</NestGroup>" : o.columnGroup) +
         R"(</ReportAxis>
      )" + o.settings +
         R"(<FormatList><DefaultFormat><Font Type="font" Weight="400"/></DefaultFormat>)" + o.formats + o.exceptions +
         R"(</FormatList></ReportSettings>
    </)" + kReportLayoutElement + R"(>
  </VorquayReport>
</Document>)";
}

// Seventeen significant digits carry a double through text and back without change, so the tests
// can compare limits with exact equality. The style name decides whether the range hides a line:
// "Hidden style" does, "Alert" does not.
std::string Range(const char *style, double low, double high) {
  char text[160];
  snprintf(text, sizeof text, R"(<ExceptRange Style="%s" Low="%.17g" High="%.17g"/>)", style, low, high);
  return text;
}

// A format naming an exception definition.
std::string UsingFormat(int id, const char *exception) {
  // The id is what rowFormats refers to, and the name must match the Name of an Exception element.
  // A row reaches its ranges in two steps: Format="2" leads to the format with Id 2, and that
  // leads to the exception.
  return "<Format Id=\"" + std::to_string(id) + "\"><ExceptUsed Name=\"" + exception + "\" RefId=\"0\"/></Format>";
}

// Line tests answered from a table: (axis, line) -> flags that matched.
class ScriptedData : public CZRDataManager {
public:
  using CZRDataManager::CZRDataManager;
  // The flags go both ways: the caller passes the tests it wants, and on a match gets back those
  // that hit. If a line's table entry is SUPPRESS_ZERO and the caller asks for exception ranges
  // alone, the result is 0 and the flags stay as they were. Each call is recorded, matched or not,
  // so an empty list proves that no local test ran.
  int TestLineSuppression(int nAxis, int nLine, int, int *pFlags) override {
    asked.push_back({nAxis, nLine});
    auto it = answers.find({nAxis, nLine});
    if (it == answers.end() || !(it->second & *pFlags)) return 0;
    *pFlags &= it->second;
    return 1;
  }
  // Keyed by axis (0 rows, 1 columns) and line index. A line without an entry never matches.
  std::map<std::pair<int, int>, int> answers;
  std::vector<std::pair<int, int>> asked;
};

struct Grid : report_test::LoadedReport {
  // Puts the scripted manager in place of the one the report was loaded with. The heap scope has
  // to be open before the manager is allocated, and the manager is attached to the datagrid,
  // session and line before it goes in. What ReplaceDataManager hands back is deleted here. The
  // size is set last, from the member counts of the two actual lists, so that it fits the report
  // just loaded.
  explicit Grid(const Options &o) : LoadedReport(ReportText(o)) {
    CCurrentHeapScope scope(Grid_().GetHeap());
    data = new ScriptedData(Grid_().GetHeap());
    data->Attach(&Grid_(), Grid_().GetSession(), &Line());
    delete Grid_().ReplaceDataManager(data);
    data->SetGridSize(Axes().GetMemberCount(0, AXIS_LIST_ACTUAL), Axes().GetMemberCount(1, AXIS_LIST_ACTUAL), 1, 1);
  }
  CZRDatagrid &Grid_() { return *doc->GetDatagrid(); }
  CReportAxes &Axes() { return *Grid_().GetAxes(); }
  CZRSuppression &Suppression() { return *Grid_().GetSuppression(); }
  int32_t Hidden(int axis, int line) { return Axes().GetMemberHidden(axis, line); }
  // Not deleted by this struct. It is kept so that tests can script answers and read the record of
  // calls while the datagrid uses the manager.
  ScriptedData *data;
};

// ---- a filter whose query is answered by the test ---------------------------------------

struct SentRequest {
  // A deep copy of one axis's half of a request. The originals are reached through pointers passed
  // to SendQuery, so the tests look at these copies once Run has returned.
  DWORD entryCount = 0, conditionBits = 0;
  std::vector<BYTE> stream, parameters;
  std::vector<std::pair<DWORD, DWORD>> entries;  // id, mask
};

// Stands in for the server by overriding the two calls that reach it. Run builds the request,
// calls SendQuery, applies the answer and gives it back through FreeResult. The answer lives in
// members of this object, so the pointers handed out stay valid until the next query or the end of
// the filter.
class ScriptedFilter : public CRemoteFilter {
public:
  using CRemoteFilter::CRemoteFilter;
  // Masks per entry (missing entries 0); values per entry when given.
  std::vector<DWORD> rowMasks, columnMasks;
  // Keyed by entry index. A line of the answer carries a bare pointer without a length, so a
  // scripted row needs one value for each column entry, in column order.
  std::map<int, std::vector<double>> rowValues;
  // When set, the mask of each row entry by its member's label.
  std::function<DWORD(const std::string &)> rowMaskByLabel;
  WORD status = 0;
  bool answerNothing = false;
  int queries = 0, freed = 0;
  SentRequest rows, columns;
  std::vector<DWORD> context;

protected:
  WORD SendQuery(const ZRDS_FILTER_REQUEST &r, const ZRDS_FILTER_REQUEST &c, const DWORD *pContext,
                 ZRDS_FILTER_RESULT **ppResult) override {
    ++queries;
    // The request is copied before the status is looked at, so it can be inspected after a failed
    // query too.
    rows = Copy(r);
    columns = Copy(c);
    for (int i = 0; pContext && i < 3; ++i) context.push_back(pContext[i]);
    // A scripted error returns before the result pointer is set, so the caller has nothing to
    // free. This is why freed stays 0 in that case.
    if (status) return status;
    // Each entry starts with mask 0 and no values, meaning that no condition matched. The scripted
    // masks are then laid over this, and masks beyond the entry count are ignored.
    rowEntries.assign(r.entryCount, ZRDS_FILTER_LINE{0, nullptr});
    columnEntries.assign(c.entryCount, ZRDS_FILTER_LINE{0, nullptr});
    for (DWORD i = 0; i < r.entryCount && i < rowMasks.size(); ++i) rowEntries[i].mask = rowMasks[i];
    for (DWORD i = 0; i < c.entryCount && i < columnMasks.size(); ++i) columnEntries[i].mask = columnMasks[i];
    // Runs after the masks given by index and overwrites them for each row entry. It lets a test
    // name lines by label when the order of the entries is not part of what it checks. A member
    // without a label is looked up as the empty string.
    for (DWORD i = 0; rowMaskByLabel && i < r.entryCount; ++i) {
      CAxisMember *m = GetEntryMember(0, int(i));
      const char *label = m ? m->GetLabel(0) : nullptr;
      rowEntries[i].mask = rowMaskByLabel(label ? label : "");
    }
    records.clear();
    for (auto &[entry, values] : rowValues) {
      // A map keeps its elements in place while others are added, so a pointer into one line's
      // vector survives the next insertion. The pointer is taken after the last push_back, because
      // a growing vector may move its data.
      std::vector<ZRDS_RESULT> &line = records[entry];
      for (double v : values) {
        ZRDS_RESULT rec{};
        rec.status = ZRDS_CELL_VALUE;
        rec.valueType = ZRDS_VALUE_DOUBLE;
        rec.value.doubleValue = v;
        line.push_back(rec);
      }
      if (entry < int(rowEntries.size())) rowEntries[entry].values = line.data();
    }
    // With answerNothing the counts stay as asked but both arrays are null, while the status still
    // reports success. That is the second kind of failure the filter has to recognise.
    result = {r.entryCount, answerNothing ? nullptr : rowEntries.data(), c.entryCount,
              answerNothing ? nullptr : columnEntries.data()};
    *ppResult = &result;
    return 0;
  }
  // Counts the call and releases nothing, because the arrays belong to this object.
  void FreeResult(ZRDS_FILTER_RESULT *) override { ++freed; }

private:
  static SentRequest Copy(const ZRDS_FILTER_REQUEST &r) {
    SentRequest s;
    s.entryCount = r.entryCount;
    s.conditionBits = r.conditionBits;
    s.stream.assign(r.stream, r.stream + r.streamLength);
    for (DWORD i = 0; i < r.entryCount; ++i) s.entries.push_back({r.entries[i].id, r.entries[i].mask});
    if (r.parameters) {
      // The first four bytes hold the length, most significant byte first, and it covers the whole
      // block including these four. Bytes 0, 0, 1, 4 mean 260 bytes in total.
      DWORD length = DWORD(r.parameters[0]) << 24 | DWORD(r.parameters[1]) << 16 | DWORD(r.parameters[2]) << 8 |
                     r.parameters[3];
      s.parameters.assign(r.parameters, r.parameters + length);
    }
    return s;
  }
  std::vector<ZRDS_FILTER_LINE> rowEntries, columnEntries;
  std::map<int, std::vector<ZRDS_RESULT>> records;
  ZRDS_FILTER_RESULT result{};
};

// ---- an independent reader of the parameter blocks ---------------------------------------

// The items after the header as text: "t<tag>", "b<0|1>", "u<value>".
std::vector<std::string> BlockItems(const BYTE *p, size_t n) {
  // Checks the header while reading it: four length bytes that must equal the size passed in, the
  // start byte 200, the type 1 and the unsigned number 2 as version. A mismatch after the length
  // gives a single word naming the failed part, so a comparison with the expected items shows
  // where reading stopped.
  std::vector<std::string> items;
  if (n < 4) return {"short"};
  size_t length = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
  EXPECT_EQ(length, n);
  size_t i = 4;
  // Reads one unsigned number and moves the index past it. The kind byte gives the width (210 one
  // byte, 212 two, 213 four) and the value follows with its most significant byte first: 212, 1,
  // 44 reads as 300. An unknown kind or a value running past the end gives -1, yet the index has
  // already moved past the kind byte, so the loop below still gets on.
  auto unsignedAt = [&](size_t &at) -> long long {
    BYTE kind = p[at++];
    int size = kind == 210 ? 1 : kind == 212 ? 2 : kind == 213 ? 4 : 0;
    if (!size || at + size > n) return -1;
    long long v = 0;
    for (int k = 0; k < size; ++k) v = v << 8 | p[at++];
    return v;
  };
  if (p[i++] != 200) return {"no start"};
  if (p[i++] != 1) return {"type"};
  if (unsignedAt(i) != 2) return {"version"};
  // The two special bytes are tested before the range below 200, and what remains is taken as an
  // unsigned number. The end byte does not stop the loop, so anything written after it would show
  // up as further items and fail the comparison.
  while (i < n) {
    BYTE b = p[i];
    if (b == 201) {
      items.push_back("end");
      ++i;
    } else if (b == 202) {
      items.push_back("b" + std::to_string(p[i + 1]));
      i += 2;
    } else if (b < 200) {
      items.push_back("t" + std::to_string(b));
      ++i;
    } else {
      items.push_back("u" + std::to_string(unsignedAt(i)));
    }
  }
  return items;
}

std::vector<std::string> BlockItems(const CParamBlock &block) { return BlockItems(block.GetData(), block.GetLength()); }

// The 14-byte value record of a double constant, laid out field by field.
void AppendConstant(std::vector<BYTE> &out, double v) {
  // Adds 15 bytes: the byte 22, six fixed bytes and the eight of the double. Building them by hand
  // keeps the expected stream independent of the code that writes the real one.
  out.push_back(22);
  BYTE record[14] = {1, 0, 3, 0, 9, 0};
  std::memcpy(record + 6, &v, 8);  // little-endian host, as the record is
  out.insert(out.end(), record, record + 14);
}

// ---- conditions from exception ranges ---------------------------------------------------

TEST(RemoteFilter, HiddenRangesBecomeConditionsAndMemberMasks) {
  Options o;
  // One format for each way a range can be treated: hidden and limited to rows, hidden but driven
  // by another category, styled without hiding, and two hidden ranges limited to columns. They go
  // to France, Germany, Brazil and Japan in that order.
  o.formats = UsingFormat(2, "Cells") + UsingFormat(3, "Driven") + UsingFormat(4, "Styled") + UsingFormat(5, "Two");
  o.exceptions = R"(<Exception Name="Cells" ApplyTo="1">)" + Range("Hidden style", -1000, 0) + Range("Alert", 1, 5) +
                 "</Exception>" + R"(<Exception Name="Driven" RefId="20">)" + Range("Hidden style", 0, 1) +
                 "</Exception>" + R"(<Exception Name="Styled">)" + Range("Alert", 0, 1) + "</Exception>" +
                 R"(<Exception Name="Two" ApplyTo="2">)" + Range("Hidden style", 5, 6) + Range("Hidden style", 7, 8) +
                 "</Exception>";
  o.rowFormats[0] = "2";
  o.rowFormats[1] = "3";
  o.rowFormats[2] = "4";
  o.rowFormats[3] = "5";
  Grid g(o);
  ASSERT_EQ(g.failure, "");
  ASSERT_EQ(g.doc->GetFormatList()->GetExceptionCount(), 4);

  CExceptionRangeMaps maps(g.doc.get());
  CPtrArray conditions;
  // The index in the array is the condition's bit. Adding the zero condition first takes bit 0, so
  // the exception ranges start at bit 1.
  conditions.Add(new CZeroCondition);
  EXPECT_TRUE(maps.BuildConditions(conditions));
  // "Cells" bit 1 on rows; "Two" bits 2 and 3 on columns; the driven range
  // takes no bit and the styled one is no hidden range.
  ASSERT_EQ(conditions.GetSize(), 4);
  struct Want {
    double low, high;
    BYTE rows, columns;
  };
  const Want want[] = {{-1000, 0, 1, 0}, {5, 6, 0, 1}, {7, 8, 0, 1}};
  for (int i = 1; i < 4; ++i) {
    auto *c = static_cast<CExceptionCondition *>(conditions[i]);
    EXPECT_EQ(c->m_nBit, i);
    EXPECT_EQ(c->m_nHideCode, 8);
    EXPECT_EQ(c->m_dLow, want[i - 1].low);
    EXPECT_EQ(c->m_dHigh, want[i - 1].high);
    EXPECT_EQ(c->m_bRows, want[i - 1].rows) << i;
    EXPECT_EQ(c->m_bColumns, want[i - 1].columns) << i;
  }
  // France has the one range on bit 1, giving 2. Germany's range is driven and has no bit, and -1
  // marks it for the local test. Brazil has no hidden range and gets 0. Japan has bits 2 and 3,
  // giving 4 + 8 = 12.
  const int32_t masks[] = {1 << 1, -1, 0, (1 << 2) | (1 << 3)};
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(maps.GetMemberMask(g.Axes().GetMember(0, row, AXIS_LIST_ACTUAL)), masks[row]) << row;
  // A member without format.
  EXPECT_EQ(maps.GetMemberMask(g.Axes().GetMember(1, 0, AXIS_LIST_ACTUAL)), 0);
  EXPECT_TRUE(maps.HasHiddenRanges(0));
  EXPECT_TRUE(maps.HasHiddenRanges(1));
  // The array holds plain pointers and frees nothing, so the test deletes the conditions itself,
  // through their common base type.
  for (int i = 0; i < conditions.GetSize(); ++i) delete static_cast<CConditionFilter *>(conditions[i]);
}

TEST(RemoteFilter, RangesPastTheLastBitAreTestedLocally) {
  // 33 hidden ranges: bits 1 to 31 go to the server, the last two are
  // tested here, so the member asks the local test and no 80/20 condition
  // fits any more.
  Options o;
  o.settings = R"(<ReportSettings Suppression="zero" 8020Suppression="80-20">)";
  o.formats = UsingFormat(2, "Many");
  o.exceptions = R"(<Exception Name="Many">)";
  // The ranges are 0 to 5, 10 to 15 and so on up to 320 to 325. They do not overlap, so none can
  // stand for another.
  for (int i = 0; i < 33; ++i) o.exceptions += Range("Hidden style", 10.0 * i, 10.0 * i + 5);
  o.exceptions += "</Exception>";
  o.rowFormats[1] = "2";
  Grid g(o);
  ASSERT_EQ(g.failure, "");
  g.data->answers[{0, 1}] = CZRSuppression::SUPPRESS_EXCEPTION_RANGES;
  ScriptedFilter filter(&g.Grid_(), CZRSuppression::SUPPRESS_ZERO | CZRSuppression::SUPPRESS_EXCEPTION_RANGES);
  ASSERT_TRUE(filter.Prepare());
  // The zero condition and 31 ranges fill the 32 bits of a mask. The count is checked again after
  // Run, to show that the 80/20 setting added no condition when no bit was left.
  ASSERT_EQ(filter.GetConditions().GetSize(), 32);
  EXPECT_EQ(filter.Run(), REMOTE_FILTER_DONE);
  EXPECT_EQ(filter.GetThresholdCondition(), nullptr);
  EXPECT_EQ(filter.GetConditions().GetSize(), 32);
  ASSERT_EQ(filter.GetLocalOnly(0).GetSize(), 1);
  // The list holds line indexes, and 1 is Germany, the row whose format has the 33 ranges.
  EXPECT_EQ(filter.GetLocalOnly(0)[0], 1u);
  // Germany was not sent; the local test saw it and hid it by its range.
  EXPECT_EQ(filter.rows.entryCount, 3u);
  EXPECT_NE(std::find(g.data->asked.begin(), g.data->asked.end(), std::pair{0, 1}), g.data->asked.end());
  EXPECT_EQ(g.Hidden(0, 1), HIDE_EXCEPTION_SUPPRESSED);
  // Bits 0 to 31 are all in use on the rows: zero suppression on bit 0 and the 31 ranges that
  // fitted, which have no ApplyTo and so count for both axes.
  EXPECT_EQ(filter.rows.conditionBits, 0xFFFFFFFFu);
}

// ---- the request -------------------------------------------------------------------------

TEST(RemoteFilter, ConditionBytesAndGlobalBlock) {
  Options o;
  o.settings = R"(<ReportSettings Suppression="zero-suppress-rows">)";
  o.formats = UsingFormat(2, "Band");
  o.exceptions = R"(<Exception Name="Band" ApplyTo="2">)" + Range("Hidden style", -2.5, 7.25) + "</Exception>";
  o.rowFormats[0] = "2";
  Grid g(o);
  ASSERT_EQ(g.failure, "");
  ScriptedFilter filter(&g.Grid_(), CZRSuppression::SUPPRESS_ZERO);
  ASSERT_TRUE(filter.Prepare());
  ASSERT_EQ(filter.Run(), REMOTE_FILTER_DONE);

  // The upper limit is written before the lower one, although the element lists Low first. In the
  // tail, 39 is followed by the number of the condition's bit, here 1. The last byte belongs to
  // the zero condition, which adds one byte and comes after the range, even though it has the
  // lower bit.
  std::vector<BYTE> want = {132};
  AppendConstant(want, 7.25);
  want.insert(want.end(), {16, 132});
  AppendConstant(want, -2.5);
  want.insert(want.end(), {13, 18, 39, 1, 1});
  const CZRByteStream &s = filter.GetConditionStream();
  EXPECT_EQ(std::vector<BYTE>(s.GetData(), s.GetData() + s.GetLength()), want);
  // Zero suppression of the rows on bit 0, the range on the columns' bit 1.
  EXPECT_EQ(filter.rows.conditionBits, 1u);
  EXPECT_EQ(filter.columns.conditionBits, 2u);
  EXPECT_EQ(BlockItems(filter.GetGlobalBlock()),
            (std::vector<std::string>{"t6", "b1", "t7", "b1", "t8", "b1", "t5", "b1", "end"}));
  // Every member went as one translated program of its own.
  EXPECT_EQ(filter.rows.entryCount, 4u);
  EXPECT_EQ(filter.columns.entryCount, 2u);
  // Entries are named by their index + 1; the band's row asks for bit 1.
  const std::vector<std::pair<DWORD, DWORD>> rowEntries = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  std::vector<std::pair<DWORD, DWORD>> want_entries = rowEntries;
  // The mask of an entry follows the format of its member and not the axis its range applies to.
  // France therefore asks for bit 1, although that condition is active on the columns.
  want_entries[0].second = 2;
  EXPECT_EQ(filter.rows.entries, want_entries);
  // A lower limit and no exact count, because a byte of value 1 may also occur inside the data of
  // a program. The next check pins the byte that closes the last one.
  EXPECT_EQ(std::count(filter.rows.stream.begin(), filter.rows.stream.end(), BYTE(1)) >= 4, true);
  EXPECT_EQ(filter.rows.stream.back(), 1);
  EXPECT_EQ(filter.queries, 1);
  EXPECT_EQ(filter.freed, 1);
}

TEST(RemoteFilter, ThresholdConditionBytesAndParameters) {
  CThresholdCondition c(3);
  CZRByteStream stream(64);
  CParamBlock block;
  // Type 1 and version 2 are the header values BlockItems insists on. The block has to be begun
  // before the condition writes into it and ended before it is read, since the closing byte is
  // part of the expected items.
  block.Begin(1, 2);
  c.m_pStream = &stream;
  c.m_pParameters = &block;
  // Without a flag it writes nothing.
  c.WriteByteCode();
  c.WriteParameters();
  EXPECT_EQ(stream.GetLength(), 0);
  c.m_bRows = 1;
  c.WriteByteCode();
  c.WriteParameters();
  block.End();
  // The compared constant is 0.0, and the closing 3 is the number the condition was constructed
  // with. The same number appears in the parameter block after t12, which ties the parameters to
  // the bytes in the stream.
  std::vector<BYTE> want = {132};
  AppendConstant(want, 0.0);
  want.insert(want.end(), {12, 39, 3});
  EXPECT_EQ(std::vector<BYTE>(stream.GetData(), stream.GetData() + stream.GetLength()), want);
  EXPECT_EQ(BlockItems(block), (std::vector<std::string>{"t9", "t10", "b1", "t11", "b0", "t12", "u3", "u2", "t13",
                                                         "u145", "u80", "t14", "end"}));
}

// ---- preparing ---------------------------------------------------------------------------

TEST(RemoteFilter, PrepareAnswersWhetherThereIsAnythingToDo) {
  // The filter gets the same flags in each case, so the answer depends on the report alone.
  struct Case {
    const char *settings;
    bool hiddenRange;
    bool emptyColumns;
    bool want;
  };
  // One active setting or one hidden range is enough, whichever axis it is for. The last case has
  // zero suppression but a column axis without members, so there are no lines to ask about and the
  // answer is no.
  const Case cases[] = {
      {"<ReportSettings>", false, false, false},
      {R"(<ReportSettings Suppression="zero">)", false, false, true},
      {R"(<ReportSettings Suppression="zero-suppress-cols">)", false, false, true},
      {R"(<ReportSettings 8020Suppression="80-20-suppress-rows">)", false, false, true},
      {"<ReportSettings>", true, false, true},
      {R"(<ReportSettings Suppression="zero">)", false, true, false},
  };
  for (const Case &c : cases) {
    Options o;
    o.settings = c.settings;
    if (c.hiddenRange) {
      o.formats = UsingFormat(2, "H");
      // Low and High are equal, so the range holds the single value 0. It still counts as a hidden
      // range.
      o.exceptions = R"(<Exception Name="H">)" + Range("Hidden style", 0, 0) + "</Exception>";
    }
    if (c.emptyColumns) o.columns = "";
    Grid g(o);
    ASSERT_EQ(g.failure, "") << c.settings;
    ScriptedFilter filter(&g.Grid_(), 4 | 8);
    EXPECT_EQ(bool(filter.Prepare()), c.want) << c.settings << " " << c.hiddenRange << c.emptyColumns;
  }
}

// ---- applying the answer -----------------------------------------------------------------

TEST(RemoteFilter, AnswerMasksBecomeHideCodesAndStates) {
  Options o;
  o.settings = R"(<ReportSettings Suppression="zero">)";
  o.formats = UsingFormat(2, "Band");
  o.exceptions = R"(<Exception Name="Band">)" + Range("Hidden style", 1, 2) + "</Exception>";
  o.rowFormats[1] = o.rowFormats[2] = "2";
  Grid g(o);
  ASSERT_EQ(g.failure, "");
  // A code the run starts from is cleared; a rank's cut (2 kept ranks, 16
  // ranked again) stays where no condition matches and gives way where one
  // does.
  g.Axes().SetMemberHidden(0, 0, 8);
  g.Axes().SetMemberHidden(0, 3, 2);
  g.Axes().SetMemberHidden(1, 0, 16);
  g.Axes().SetMemberHidden(1, 1, 2);
  ScriptedFilter filter(&g.Grid_(), 4 | 8);
  // Row masks: nothing; exception bit; zero and exception bits (the zero
  // condition comes first); zero bit.
  filter.rowMasks = {0, 2, 3, 1};
  ASSERT_TRUE(filter.Prepare());
  EXPECT_EQ(filter.Run(), REMOTE_FILTER_DONE);
  struct Want {
    int axis, line;
    int32_t hidden, state;
  };
  // Row 0 loses its old code 8. Row 1 matches the range and gets 8. Row 2 matches both conditions
  // and gets 4, that of the lower bit. Row 3 has its rank cut of 2 replaced by 4. The columns
  // match nothing and keep 16 and 2. The state turns 0 just for the two lines hidden by zero
  // suppression, so a line hidden by its range still counts as one with values.
  const Want want[] = {{0, 0, 0, 1}, {0, 1, 8, 1}, {0, 2, 4, 0}, {0, 3, 4, 0}, {1, 0, 16, 1}, {1, 1, 2, 1}};
  for (const Want &w : want) {
    EXPECT_EQ(g.Hidden(w.axis, w.line), w.hidden) << w.axis << "," << w.line;
    EXPECT_EQ(g.Axes().GetMemberSuppressionState(w.axis, w.line), w.state) << w.axis << "," << w.line;
  }
  // The row's mask asked for the exception range (bit 1) where its format
  // has one.
  EXPECT_EQ(filter.rows.conditionBits, 3u);
  // The exception has no ApplyTo, so its bit is active on both axes, although the formats that
  // name it are on rows.
  EXPECT_EQ(filter.columns.conditionBits, 3u);
}

TEST(RemoteFilter, ValuesThatCameBackAreStoredUnderTheirMembers) {
  Options o;
  o.settings = R"(<ReportSettings Suppression="zero">)";
  Grid g(o);
  ASSERT_EQ(g.failure, "");
  ScriptedFilter filter(&g.Grid_(), 4);
  // The third row, Brazil, brings its values for Retail and Online; the other rows get a null
  // pointer.
  filter.rowValues[2] = {12.5, -3.0};
  ASSERT_TRUE(filter.Prepare());
  ASSERT_EQ(filter.Run(), REMOTE_FILTER_DONE);
  for (int column = 0; column < 2; ++column) {
    CZRValue v;
    // A result of 0 means the value was found in the cache. Looking it up by the two members shows
    // that the values were stored under the members behind the entries.
    EXPECT_EQ(g.data->GetCachedMemberValue(g.Axes().GetMember(0, 2, AXIS_LIST_ACTUAL),
                                           g.Axes().GetMember(1, column, AXIS_LIST_ACTUAL), &v, 0),
              0);
    EXPECT_EQ(v.GetDouble(), column == 0 ? 12.5 : -3.0);
  }
  // Rows that brought no values have none stored.
  CZRValue none;
  EXPECT_EQ(g.data->GetCachedMemberValue(g.Axes().GetMember(0, 0, AXIS_LIST_ACTUAL),
                                         g.Axes().GetMember(1, 0, AXIS_LIST_ACTUAL), &none, 0),
            DM_ABSENT);
}

TEST(RemoteFilter, FailedQueriesAnswerSixAndChangeNothing) {
  // Two ways to fail: an error status, or a success whose line arrays are null. Both must lead to
  // the same result.
  for (bool nothing : {false, true}) {
    Options o;
    o.settings = R"(<ReportSettings Suppression="zero">)";
    Grid g(o);
    ASSERT_EQ(g.failure, "");
    ScriptedFilter filter(&g.Grid_(), 4);
    // These masks would hide each row if they were applied, so an unhidden row 0 shows that the
    // answer was thrown away.
    filter.rowMasks = {1, 1, 1, 1};
    if (nothing)
      filter.answerNothing = true;
    else
      filter.status = ZRDS_E_BAD_REQUEST;
    ASSERT_TRUE(filter.Prepare());
    EXPECT_EQ(filter.Run(), REMOTE_FILTER_FAILED);
    EXPECT_EQ(g.Hidden(0, 0), 0);
    // A result that was handed over has to be freed even if it holds nothing usable. After an
    // error status none was handed over, so there is nothing to free.
    EXPECT_EQ(filter.freed, nothing ? 1 : 0);
  }
}

TEST(RemoteFilter, ADrivenHiddenRangeLeavesTheLinesToTheLocalTest) {
  Options o;
  o.settings = R"(<ReportSettings Suppression="zero">)";
  o.formats = UsingFormat(2, "Driven");
  // The RefId makes the range depend on the values of category 20, Retail, and not on those of the
  // line itself. Such a range gets no bit and cannot be sent as a condition.
  o.exceptions = R"(<Exception Name="Driven" RefId="20">)" + Range("Hidden style", 0, 1) + "</Exception>";
  o.rowFormats[3] = "2";
  Grid g(o);
  ASSERT_EQ(g.failure, "");
  g.data->answers[{0, 3}] = CZRSuppression::SUPPRESS_EXCEPTION_RANGES;
  ScriptedFilter filter(&g.Grid_(), 4 | 8);
  ASSERT_TRUE(filter.Prepare());
  // Nothing failed here, but the result differs from REMOTE_FILTER_DONE, so the caller learns that
  // local work remains. The result can arise without any 80/20 setting in the report. Japan is
  // already hidden when Run returns, since no refresh takes place in this test.
  EXPECT_EQ(filter.Run(), REMOTE_FILTER_LOCAL_8020);
  EXPECT_EQ(g.Hidden(0, 3), HIDE_EXCEPTION_SUPPRESSED);
}

TEST(RemoteFilter, TwoMeasuresOnRowsTurn8020Off) {
  Options o;
  o.settings = R"(<ReportSettings Suppression="zero" 8020Suppression="80-20">)";
  // The category under the group is the measures root, with Revenue and Quantity below it. The
  // count of two measures is asserted before the filter is built, because the rest of the test
  // depends on it.
  o.rowGroup = R"(<NestGroup RefId="32"><NestLevel/><Category RefId="30"/><Category RefId="31"/></NestGroup>)";
  o.columnGroup = R"(<NestGroup RefId="22"><NestLevel/></NestGroup>)";
  Grid g(o);
  ASSERT_EQ(g.failure, "");
  ASSERT_EQ(g.Axes().CountMeasureMembers(0), 2);
  ScriptedFilter filter(&g.Grid_(), 4 | 8);
  ASSERT_TRUE(filter.Prepare());
  EXPECT_EQ(filter.Run(), REMOTE_FILTER_DONE);
  // Run changes the report's own threshold setting to 0, so the effect reaches beyond this filter.
  EXPECT_EQ(g.Suppression().GetThresholdInfo()->m_nMode, 0);
  // Registered after the zero condition, with neither flag: no byte, no
  // parameter, no bit.
  ASSERT_EQ(filter.GetConditions().GetSize(), 2);
  auto *threshold = static_cast<CConditionFilter *>(filter.GetConditions()[1]);
  EXPECT_FALSE(threshold->IsActive());
  EXPECT_EQ(filter.GetThresholdCondition(), nullptr);
  // One byte is the zero condition's share, so the threshold condition wrote none. The nine items
  // of the block are likewise the count found when no 80/20 setting is present.
  EXPECT_EQ(filter.GetConditionStream().GetLength(), 1);
  EXPECT_EQ(BlockItems(filter.GetGlobalBlock()).size(), 9u);
  EXPECT_EQ(filter.rows.conditionBits, 1u);
}

TEST(RemoteFilter, TheAutoExceptionThresholdIsHandedToTheDatagrid) {
  // The threshold falls as sensitivity rises: 1e20 at 1, 1.5 at 5 and 0.0 at 10. The last two
  // cases reuse sensitivity 5, so what keeps the threshold from being handed over is the switch or
  // the measures on rows and not the number.
  const struct {
    const char *name;
    int sensitivity;
    bool autoExcept, measuresOnRows;
    bool handed;
    double threshold;
  } cases[] = {
      {"sensitivity 0 counts as 1", 0, true, false, true, 1e20}, {"sensitivity 1", 1, true, false, true, 1e20},
      {"sensitivity 5", 5, true, false, true, 1.5},              {"sensitivity 10", 10, true, false, true, 0.0},
      {"highlighting off", 5, false, false, false, 0},           {"measures on rows", 5, true, true, false, 0},
  };
  for (auto &k : cases) {
    // Each case loads its own report, because the threshold is left on the datagrid and would
    // otherwise show in the next case.
    Options o;
    o.settings = R"(<ReportSettings Suppression="zero">)";
    if (k.measuresOnRows)
      o.rowGroup = R"(<NestGroup RefId="32"><NestLevel/><Category RefId="30"/><Category RefId="31"/></NestGroup>)";
    Grid g(o);
    ASSERT_EQ(g.failure, "") << k.name;
    g.doc->SetAutoExcept(k.autoExcept);
    g.doc->SetAutoExceptSensitivity(k.sensitivity);
    ScriptedFilter filter(&g.Grid_(), 4);
    ASSERT_TRUE(filter.Prepare()) << k.name;
    ASSERT_EQ(filter.Run(), REMOTE_FILTER_DONE) << k.name;
    ASSERT_EQ(bool(g.Grid_().HasAutoExceptThreshold()), k.handed) << k.name;
    // The threshold is taken just when one was handed over; the value in the other cases is a
    // filler that is not compared.
    if (k.handed) {
      EXPECT_DOUBLE_EQ(g.Grid_().TakeAutoExceptThreshold(), k.threshold) << k.name;
    }
  }
}

// ---- the refresh -------------------------------------------------------------------------

TEST(RemoteFilter, AFailedQueryTakesTheLocalPath) {
  Options o;
  o.settings = R"(<ReportSettings Suppression="zero">)";
  Grid g(o);
  ASSERT_EQ(g.failure, "");
  // The local test is scripted to hide Brazil. Finding Brazil hidden and Germany visible shows
  // that the local answers were used after the query failed.
  g.data->answers[{0, 2}] = CZRSuppression::SUPPRESS_ZERO;
  // The reset comes first, so the call count belongs to this refresh. Then the next query is made
  // to fail inside the client, because Refresh builds a filter of its own and ScriptedFilter plays
  // no part here.
  zrdsTestReset();
  zrdsTestFailNext("zrdsFilterQuery", ZRDS_E_BAD_REQUEST);
  g.Grid_().Refresh(CZRDatagrid::REFRESH_ARG_NO_POSITION_CHECK);
  EXPECT_EQ(zrdsTestCallCount("zrdsFilterQuery"), 1u);
  EXPECT_FALSE(g.data->asked.empty());
  EXPECT_EQ(g.Hidden(0, 2), HIDE_ZERO_SUPPRESSED);
  EXPECT_EQ(g.Hidden(0, 1), 0);
}


TEST(RemoteFilter, RefreshFollowsTheFilterResult) {
  {
    // 0: the server did the work; nothing is tested locally.
    Options o;
    o.settings = R"(<ReportSettings Suppression="zero">)";
    Grid g(o);
    ASSERT_EQ(g.failure, "");
    // A planted answer: if the local test were run, it would hide France. An empty record and a
    // visible France show that it was not.
    g.data->answers[{0, 0}] = CZRSuppression::SUPPRESS_ZERO;
    g.Grid_().Refresh(CZRDatagrid::REFRESH_ARG_NO_POSITION_CHECK);
    EXPECT_TRUE(g.data->asked.empty());
    EXPECT_EQ(g.Hidden(0, 0), 0);
  }
  {
    // 19: a driven range leaves the exception ranges to the local test,
    // which is asked for them alone.
    Options o;
    o.settings = R"(<ReportSettings Suppression="zero">)";
    o.formats = UsingFormat(2, "Driven");
    o.exceptions = R"(<Exception Name="Driven" RefId="20">)" + Range("Hidden style", 0, 1) + "</Exception>";
    o.rowFormats[3] = "2";
    Grid g(o);
    ASSERT_EQ(g.failure, "");
    // This answer names zero suppression, which the local test must not be asked for here.
    // TestLineSuppression gives 0 when the flags do not meet, so France stays visible, while
    // Japan's answer fits the exception ranges and hides it.
    g.data->answers[{0, 0}] = CZRSuppression::SUPPRESS_ZERO;
    g.data->answers[{0, 3}] = CZRSuppression::SUPPRESS_EXCEPTION_RANGES;
    g.Grid_().Refresh(CZRDatagrid::REFRESH_ARG_NO_POSITION_CHECK);
    EXPECT_FALSE(g.data->asked.empty());
    EXPECT_EQ(g.Hidden(0, 0), 0);
    EXPECT_EQ(g.Hidden(0, 3), HIDE_EXCEPTION_SUPPRESSED);
  }
}

TEST(RemoteFilter, ARankedAxisUnder8020AsksForNoFallback) {
  Options o;
  o.settings = R"(<ReportSettings Suppression="zero" 8020Suppression="80-20-suppress-rows">)";
  o.rowGroup = R"(<NestGroup RefId="14"><NestLevel/><Category RefId="10"/><Category RefId="11"/></NestGroup>)";
  o.columnGroup = R"(<NestGroup RefId="22"><NestLevel/><Category RefId="20"/><Category RefId="21"/></NestGroup>)";
  // With -1 the rows are not ranked and the run ends normally. With 0 they are, and the result
  // tells the caller to fall back on no local pass. The report is the same both times, so the rank
  // index alone decides.
  for (int rankIndex : {-1, 0}) {
    Grid g(o);
    ASSERT_EQ(g.failure, "");
    // Explorer mode and an axis under 80/20 are what the ranked case rests on. They are asserted
    // first, so that a change in loading fails here and not in the comparison below.
    ASSERT_TRUE(g.doc->m_bExplorer);
    ASSERT_TRUE(g.Axes().GetAxis(0)->Is8020Axis());
    g.Grid_().m_nRowRankIndex = rankIndex;
    ScriptedFilter filter(&g.Grid_(), 4 | 8);
    ASSERT_TRUE(filter.Prepare());
    EXPECT_EQ(filter.Run(), rankIndex == -1 ? REMOTE_FILTER_DONE : REMOTE_FILTER_NO_FALLBACK);
    g.Grid_().m_nRowRankIndex = -1;
  }
}

// Reads whichever list is in force, so calls before and after a filter run can give different
// lines. The label of a line joins its levels with dots, as in "Americas.Other".
std::vector<std::string> Labels(CReportAxis *axis) {
  std::vector<std::string> out;
  for (int i = 0; i < axis->GetMemberCount(AXIS_LIST_ACTUAL); ++i) {
    CString label;
    axis->GetMemberLabelText(label, i, nullptr, AXIS_LIST_ACTUAL);
    out.push_back(static_cast<const char *>(label));
  }
  return out;
}

TEST(RemoteFilter, SmallLinesOfAGroupFoldIntoOneOtherMember) {
  // Masks by country: bit 1 the threshold condition's (below 80/20), bit 0
  // zero. Americas keeps the United States.
  struct Case {
    const char *name;
    std::map<std::string, DWORD> masks;
    bool explorer;
    bool other;  // an Other member stands for what was folded
  };
  // A mask of 3 marks a line both small and zero. It is folded away like a small one, but holds
  // nothing an Other member could stand for, so the second case folds without adding one. A mask
  // of 1 has no small bit and folds nothing, and reporter mode ignores the small bits.
  const Case cases[] = {
      {"two small lines", {{"Brazil", 2}, {"Canada", 2}}, true, true},
      {"small and zero lines only", {{"Brazil", 3}, {"Canada", 3}}, true, false},
      {"nothing small", {{"Brazil", 1}}, true, false},
      {"reporter mode", {{"Brazil", 2}, {"Canada", 2}}, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.settings = R"(<ReportSettings 8020Suppression="80-20-suppress-rows">)";
    o.rowGroup = R"(<NestGroup RefId="14"><NestLevel/><NestLevel Distance="2"/></NestGroup>)";
    o.columnGroup = R"(<NestGroup RefId="22"><NestLevel/><Category RefId="20"/><Category RefId="21"/></NestGroup>)";
    Grid g(o);
    ASSERT_EQ(g.failure, "");
    g.doc->m_bExplorer = c.explorer;
    // A number with the top bit set, which is negative as a LONG. It is put on the row axis before
    // the run and must turn up unchanged as the format id of the Other member.
    const LONG customFormat = LONG(0x80000000u | 7u);
    g.Axes().SetCustomSuppressionCategory(0, customFormat);
    CReportAxis *rows = g.Axes().GetAxis(0);
    // Taken before the run, because folding puts another list in place of this one.
    std::vector<std::string> before = Labels(rows);
    ScriptedFilter filter(&g.Grid_(), 8);
    filter.rowMaskByLabel = [&](const std::string &label) -> DWORD {
      auto it = c.masks.find(label);
      return it == c.masks.end() ? 0 : it->second;
    };
    ASSERT_TRUE(filter.Prepare());
    EXPECT_EQ(filter.Run(), REMOTE_FILTER_DONE);
    // One small line in explorer mode is enough to replace the list. Whether an Other member
    // appears is a separate matter, given by the case.
    bool folds = c.explorer && std::any_of(c.masks.begin(), c.masks.end(), [](auto &m) { return m.second & 2; });
    EXPECT_EQ(rows->GetActualList()->GetListKind(), folds ? LIST_KIND_8020 : LIST_KIND_ACTUAL);
    std::vector<std::string> want;
    for (const std::string &label : before) {
      // The text after the first dot is the country. Without a dot, find gives npos, adding one
      // wraps to 0 and the whole label is kept.
      std::string country = label.substr(label.find('.') + 1);
      auto it = c.masks.find(country);
      if (folds && it != c.masks.end() && (it->second & 2)) continue;
      // The Other member comes right before the summary of its group. For the first case the
      // Americas rows become the United States, Other and the summary.
      if (c.other && label == "Americas.Americas") want.push_back("Americas.Other");
      want.push_back(label);
    }
    EXPECT_EQ(Labels(rows), want);
    if (!c.other) continue;
    auto at = std::find(want.begin(), want.end(), "Americas.Other") - want.begin();
    CAxisMember *other = rows->GetMember(int(at), AXIS_LIST_ACTUAL);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetMemberKind(), MEMBER_KIND_BIN);
    EXPECT_EQ(other->GetFormatId(), customFormat);
    EXPECT_EQ(other->GetHidden(), 0);
    // Its category's expression names the folded countries.
    const CZRRawBuffer *expression = other->GetCategory()->GetExpression().GetStream();
    ASSERT_NE(expression, nullptr);
    std::string bytes(reinterpret_cast<const char *>(expression->GetData()), size_t(expression->GetLength()));
    for (const char *country : {"Canada", "Brazil"}) {
      DWORD id = report_test::CategoryId("Regions", country);
      // The id is looked for as four bytes, lowest first: 0x01020304 would be 04 03 02 01. The
      // search does not depend on where in the expression the id stands or on what surrounds it.
      const char le[4] = {char(id & 0xFF), char(id >> 8 & 0xFF), char(id >> 16 & 0xFF), char(id >> 24)};
      EXPECT_NE(bytes.find(std::string(le, 4)), std::string::npos) << country;
    }
  }
}

// ---- against the sample cube ------------------------------------------------------------

// Names of one dimension on the rows by channels on the columns, zero
// suppression on; the measure is the cube's default.
std::string LiveReport(const std::string &rowDimension, const std::vector<std::string> &rows,
                       const std::vector<std::string> &channels) {
  std::string pool = "<Dimension DimIdx=\"0\" Code=\"" + rowDimension + "\"/><Dimension DimIdx=\"1\" Code=\"Channels\"/>";
  std::string rowCats, columnCats;
  // The numbering runs on from the rows to the channels, because both share one set of category
  // ids. With three rows they get 100 to 102 and the first channel gets 103. The pool uses the
  // number before the reference advances it, so both name the same category.
  int id = 100;
  for (const std::string &name : rows) {
    pool += "<ZRDSID CatId=\"" + std::to_string(id) + "\" DimIdx=\"0\" Code=\"" + name + "\"/>";
    rowCats += "<Category RefId=\"" + std::to_string(id++) + "\"/>";
  }
  for (const std::string &name : channels) {
    pool += "<ZRDSID CatId=\"" + std::to_string(id) + "\" DimIdx=\"1\" Code=\"" + name + "\"/>";
    columnCats += "<Category RefId=\"" + std::to_string(id++) + "\"/>";
  }
  return R"(<?xml version="1.0" standalone="yes"?>
<Document xmlns="http://www.vorquay.example/zrx">
  <VorquayReport xmlns="http://www.vorquay.example/vorquay/report" Version="1.0">
    <ZRDSConnection Cube="sales"><DataPool>)" +
         pool + R"(</DataPool></ZRDSConnection>
    <)" + kReportLayoutElement + R"(>
      <ReportAxis Identifier="row"><NestGroup><NestLevel/>)" +
         rowCats + R"(</NestGroup></ReportAxis>
      <ReportAxis Identifier="col"><NestGroup><NestLevel/>)" +
         columnCats + R"(</NestGroup></ReportAxis>
      <ReportSettings Suppression="zero"/>
    </)" + kReportLayoutElement + R"(>
  </VorquayReport>
</Document>)";
}

// Whether the cube holds a nonzero default measure (revenue) for the row
// category under any of the channels.
bool SqlLineHasValue(const std::string &rowDimension, const std::string &row, const std::vector<std::string> &channels) {
  // Two dimensions are supported: Regions maps to the country column, and any other name is taken
  // as products.
  std::string column = rowDimension == "Regions" ? "country" : "product";
  std::string in;
  for (const std::string &c : channels) in += (in.empty() ? "" : ",") + std::to_string(report_test::CategoryId("Channels", c));
  // Counts the nonzero facts and does not add them up, so amounts that cancel out would still
  // count as a value.
  return report_test::SqliteValue("SELECT count(*) FROM facts WHERE revenue <> 0 AND " + column + " = " +
                                  std::to_string(report_test::CategoryId(rowDimension, row)) + " AND channel IN (" + in +
                                  ")") != 0;
}

// One number by SQL over the cube file.
double SqlNumber(const std::string &sql) {
  // Opened for reading only, so the check cannot change the cube the server works from.
  std::string path = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
  // A query that could not be prepared or gave no row yields -1. The statement is finalized before
  // the database is closed, since SQLite refuses to close a connection with open statements.
  double v = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

// The categories under one (itself included) along rollup links, as SQL.
std::string SqlUnder(DWORD id) {
  // Starts from the category itself and adds children level by level. UNION drops ids already
  // found, so a category reached over two parents is listed once and a loop in the links would
  // still end. The brackets let callers put the text straight after IN.
  return "(WITH RECURSIVE d(id) AS (SELECT " + std::to_string(id) +
         " UNION SELECT r.child FROM relations r JOIN d ON r.parent = d.id AND r.rollup = 1) SELECT id FROM d)";
}

// Revenue below a region (or all regions) in one channel.
double SqlRevenue(DWORD region, DWORD channel) {
  // total() gives 0.0 for an empty set where sum() would give NULL, so a channel without facts
  // compares as a plain zero.
  return SqlNumber("SELECT total(revenue) FROM facts WHERE country IN " + SqlUnder(region) +
                   " AND channel = " + std::to_string(channel));
}

TEST(RemoteFilter, ValuesOfTheSummariesUnder8020AreTheCubesSums) {
  // Explorer rows: regions with their countries, each group closed by its
  // summary; under 80/20 the summaries are sent for their values.
  Options o;
  o.settings = R"(<ReportSettings 8020Suppression="80-20-suppress-rows">)";
  o.rowGroup = R"(<NestGroup RefId="14"><NestLevel/><NestLevel Distance="2"/></NestGroup>)";
  o.columnGroup = R"(<NestGroup RefId="22"><NestLevel/><Category RefId="20"/><Category RefId="21"/></NestGroup>)";
  report_test::LoadedReport r(ReportText(o));
  ASSERT_EQ(r.failure, "");
  // The real filter, so the query goes to the sample cube, and the values are read from the
  // report's own data manager.
  CRemoteFilter filter(&r.Grid(), 8);
  ASSERT_TRUE(filter.Prepare());
  ASSERT_EQ(filter.Run(), REMOTE_FILTER_DONE);
  CZRDataManager &data = *r.Grid().GetDataManager();
  int summaries = 0;
  for (int e = 0; e < filter.GetEntryCount(0); ++e) {
    auto *row = static_cast<CTreeMember *>(filter.GetEntryMember(0, e));
    if (!row->IsSummary()) continue;
    ++summaries;
    for (int c = 0; c < filter.GetEntryCount(1); ++c) {
      CAxisMember *column = filter.GetEntryMember(1, c);
      double want = SqlRevenue(row->GetCubeId(), static_cast<CTreeMember *>(column)->GetCubeId());
      CZRValue v;
      // The value must already be in the cache. A summary under 80/20 that was not sent for its
      // values would fail here.
      ASSERT_EQ(data.GetCachedMemberValue(row, column, &v, 0), 0) << row->GetLabel(0);
      // Allows for rounding in adding many amounts, up to half of a hundredth.
      EXPECT_NEAR(v.GetDouble(), want, 0.005) << row->GetLabel(0) << " " << column->GetLabel(0);
    }
  }
  // Three regions and the total over them. The count also guards against the loop finding no
  // summary and checking nothing.
  EXPECT_EQ(summaries, 4);
}

TEST(RemoteFilter, EightyTwentyFoldsTheLinesOfANestAsTheCubesFiguresSay) {
  // Rows: product lines outside, regions with their countries inside, each
  // group closed by its summary; columns: the years. The server keeps the
  // (line, country) lines that, by descending revenue, first reach 80 % of
  // the sum; SQL over the cube file says which those are.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"Bikes", "Bicycles"}, {"Parts", "Parts and components"}, {"Apparel", "Cycling apparel"}};
  const std::vector<std::pair<std::string, std::vector<std::string>>> regions = {
      {"Europe", {"France", "Germany", "Netherlands", "Spain", "Sweden"}},
      {"Americas", {"Canada", "United States", "Brazil"}},
      {"Asia Pacific", {"Japan", "Australia"}}};
  std::map<std::pair<std::string, std::string>, double> revenue;
  std::vector<std::pair<double, std::pair<std::string, std::string>>> order;
  double sum = 0;
  for (auto &[line, label] : lines)
    for (auto &[region, countries] : regions)
      for (const std::string &country : countries) {
        double v = SqlNumber("SELECT total(revenue) FROM facts WHERE product IN " +
                             SqlUnder(report_test::CategoryId("Products", line)) +
                             " AND country = " + std::to_string(report_test::CategoryId("Regions", country)));
        revenue[{line, country}] = v;
        order.push_back({v, {line, country}});
        sum += v;
      }
  // Largest first, because the lines to keep are taken from the front.
  std::sort(order.begin(), order.end(), [](auto &x, auto &y) { return x.first > y.first; });
  std::set<std::pair<std::string, std::string>> kept;
  // The size of kept doubles as the index of the next line, which works because each pair is
  // distinct. The line that reaches the limit is kept as well: with 50, 25, 15 and 10 the sum is
  // 100, the running totals are 50, 75 and 90, and three lines stay. The check on the size ends
  // the loop when the lines run out.
  for (double reached = 0; reached < 0.8 * sum && kept.size() < order.size();) {
    reached += order[kept.size()].first;
    kept.insert(order[kept.size()].second);
  }

  // What the rows should read: kept lines in place; the rest of a group as
  // one "Other" in front of its summary; a group losing every line goes
  // whole into the "Other" of the group around it; the total's breakdown
  // stays.
  std::vector<std::string> want;
  std::map<std::string, std::set<std::string>> otherHolds;  // "Other" label -> names it stands for
  for (auto &[line, label] : lines) {
    bool anyKept = false;
    for (auto &[region, countries] : regions)
      for (const std::string &country : countries) anyKept = anyKept || kept.count({line, country});
    // A product line that lost each of its countries gives no rows of its own. Its name goes into
    // the Other beside the total over products.
    if (!anyKept) {
      otherHolds["Other.All regions"].insert(line);
      continue;
    }
    for (auto &[region, countries] : regions) {
      std::vector<std::string> rows;
      // Set only by a dropped country that has revenue. One without any disappears too, but calls
      // for no Other row.
      bool lost = false;
      for (const std::string &country : countries)
        if (kept.count({line, country}))
          rows.push_back(label + "." + region + "." + country);
        else if (revenue[{line, country}] != 0) {
          lost = true;
          otherHolds[label + "." + region + ".Other"].insert(country);
        }
      // A region without kept countries loses its summary as well and is named in the Other of its
      // product line. Entries its countries made in otherHolds are left there; no row carries that
      // label, and the check at the end looks names up from the rows.
      if (rows.empty()) {
        otherHolds[label + ".Other"].insert(region);
        continue;
      }
      want.insert(want.end(), rows.begin(), rows.end());
      if (lost) want.push_back(label + "." + region + ".Other");
      want.push_back(label + "." + region + "." + region);
    }
    // Comes after the line's regions and before its own summary, in the same place as the Other of
    // a region within that region.
    if (otherHolds.count(label + ".Other")) want.push_back(label + ".Other");
    want.push_back(label + ".All regions");
  }
  if (otherHolds.count("Other.All regions")) want.push_back("Other.All regions");
  for (auto &[region, countries] : regions) {
    // The breakdown of the total lists each country, whether kept or not, because folding applies
    // to the product lines alone.
    for (const std::string &country : countries) want.push_back("All products." + region + "." + country);
    want.push_back("All products." + region + "." + region);
  }
  want.push_back("All products.All regions");
  // The sample's figures give every kind of fold at least once.
  ASSERT_TRUE(otherHolds.count("Other.All regions"));
  ASSERT_GT(otherHolds.size(), 2u);

  std::string text = R"(<?xml version="1.0" standalone="yes"?>
<Document xmlns="http://www.vorquay.example/zrx">
  <VorquayReport xmlns="http://www.vorquay.example/vorquay/report" Version="1.0">
    <ZRDSConnection Cube="sales"><DataPool>
      <Dimension DimIdx="0" Code="Products"/><Dimension DimIdx="1" Code="Regions"/><Dimension DimIdx="2" Code="Years"/>
      <ZRDSID CatId="10" DimIdx="0" Code="All products"/><ZRDSID CatId="11" DimIdx="1" Code="All regions"/>
      <ZRDSID CatId="12" DimIdx="2" Code="All years"/>
    </DataPool></ZRDSConnection>
    <)" + std::string(kReportLayoutElement) + R"(>
      <ReportAxis Identifier="row"><NestGroup RefId="10"><NestLevel/></NestGroup>)" +
                     R"(<NestGroup RefId="11"><NestLevel/><NestLevel Distance="2"/></NestGroup></ReportAxis>
      <ReportAxis Identifier="col"><NestGroup RefId="12"><NestLevel/></NestGroup></ReportAxis>
      <ReportSettings 8020Suppression="80-20-suppress-rows"/>
    </)" + kReportLayoutElement + R"(>
  </VorquayReport>
</Document>)";
  report_test::LoadedReport r(text);
  ASSERT_EQ(r.failure, "");
  CReportAxis *rows = r.Grid().GetAxes()->GetAxis(0);
  {
    // The filter is gone before the rows are read, so the new list and its generated members must
    // stand without it.
    CRemoteFilter filter(&r.Grid(), 8);
    ASSERT_TRUE(filter.Prepare());
    ASSERT_EQ(filter.Run(), REMOTE_FILTER_DONE);
  }
  ASSERT_EQ(rows->GetActualList()->GetListKind(), LIST_KIND_8020);
  std::vector<std::string> got = Labels(rows);
  EXPECT_EQ(got, want);

  // Each "Other" is a combination whose bin holds what it stands for.
  for (size_t i = 0; i < got.size(); ++i) {
    auto it = otherHolds.find(got[i]);
    // Rows that are no Other have no entry and are passed over.
    if (it == otherHolds.end()) continue;
    CAxisMember *other = rows->GetMember(int(i), AXIS_LIST_ACTUAL);
    ASSERT_EQ(other->GetMemberKind(), MEMBER_KIND_LIST) << got[i];
    auto *combination = static_cast<CListMember *>(other);
    CTreeMember *bin = nullptr;
    // A combination has one member for each nest, and the bin may be in either: in the outer one
    // for "Other.All regions", in the inner one for an Other below a product line.
    for (int g = 0; g < other->GetNestCount(); ++g)
      if (combination->m_ppMembers[g]->GetMemberKind() == MEMBER_KIND_BIN) bin = combination->m_ppMembers[g];
    ASSERT_NE(bin, nullptr) << got[i];
    const CZRRawBuffer *expression = bin->GetCategory()->GetExpression().GetStream();
    ASSERT_NE(expression, nullptr);
    std::string bytes(reinterpret_cast<const char *>(expression->GetData()), size_t(expression->GetLength()));
    for (const std::string &name : it->second) {
      // The set mixes product lines with regions and countries. The dimension is chosen by whether
      // the name is one of the three product lines, as the id has to be looked up in the right
      // one.
      bool product = std::any_of(lines.begin(), lines.end(), [&](auto &l) { return l.first == name; });
      DWORD id = report_test::CategoryId(product ? "Products" : "Regions", name);
      const char le[4] = {char(id & 0xFF), char(id >> 8 & 0xFF), char(id >> 16 & 0xFF), char(id >> 24)};
      EXPECT_NE(bytes.find(std::string(le, 4)), std::string::npos) << got[i] << " " << name;
    }
  }
  // The axis's own list comes back when the 80/20 list goes, the generated
  // members with it.
  rows->Invalidate(1);
  EXPECT_EQ(rows->GetActualList()->GetListKind(), LIST_KIND_ACTUAL);
}

TEST(RemoteFilter, ZeroLinesOfTheSampleCubeAreHiddenByTheServer) {
  struct Case {
    const char *dimension;
    std::vector<std::string> rows, channels;
  };
  const Case cases[] = {
      {"Regions", {"France", "Germany", "Brazil", "Japan"}, {"Retail", "Online", "Wholesale"}},
      {"Regions", {"France", "Brazil", "Canada"}, {"Online"}},
      {"Products", {"GL-100", "GL-300", "RB-100"}, {"Retail", "Online"}},
  };
  for (const Case &c : cases) {
    report_test::LoadedReport r(LiveReport(c.dimension, c.rows, c.channels));
    ASSERT_EQ(r.failure, "");
    // Clears the count, so that the single query expected below belongs to this report.
    zrdsTestReset();
    r.Grid().Refresh(CZRDatagrid::REFRESH_ARG_NO_POSITION_CHECK);
    // The local line test finds nothing yet: what is hidden was the server's.
    EXPECT_EQ(zrdsTestCallCount("zrdsFilterQuery"), 1u) << c.rows[0];
    CReportAxes &axes = *r.Grid().GetAxes();
    int hidden = 0;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      bool value = SqlLineHasValue(c.dimension, c.rows[i], c.channels);
      // Counts what the cube says should be hidden. The next two checks compare the report with it
      // line by line.
      hidden += value ? 0 : 1;
      EXPECT_EQ(axes.GetMemberHidden(0, int(i)), value ? 0 : HIDE_ZERO_SUPPRESSED) << c.rows[i];
      // The state follows the values as well: 0 for a line without any, 1 otherwise.
      EXPECT_EQ(axes.GetMemberSuppressionState(0, int(i)), value ? 1 : 0) << c.rows[i];
    }
    // The channels have values in these cases, so zero suppression must leave each column visible.
    for (size_t j = 0; j < c.channels.size(); ++j) EXPECT_EQ(axes.GetMemberHidden(1, int(j)), 0) << c.channels[j];
    // Each case hides what the cube says: nothing, Brazil, GL-300.
    EXPECT_EQ(hidden, &c == &cases[0] ? 0 : 1);
  }
}

}  // namespace
}  // namespace remote_filter_test
