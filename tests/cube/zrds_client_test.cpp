/*
 * Checks the client-side helpers that talk to the data server, first against scripted answers and
 * then against the sample cube. A session starts with zrdsInitialEx, OpenCube sends an open
 * request for that client and gets a cube handle, and later calls work on that handle until
 * zrdsClose. Results the server allocates are given back through zrdsDestroyAllocatedObject before
 * the cube is closed. The filter test hands the same block bytes to a Python decoder and to the
 * server, then compares what the two made of them.
 */
#include "ZRDSClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OpenRequest.h"
#include "ParamBlock.h"
#include "ParamBlockDecoder.h"

namespace {

// A list call over a fixed answer that can change between the two calls.
struct ListAnswer {
  // The first call answers from first and later calls from second, so a list can shrink or grow
  // between counting and fetching. A failOnCall of 0 never fails, as calls is already 1 at the
  // first comparison.
  std::vector<DWORD> first, second;
  WORD failOnCall = 0;
  int calls = 0;
  WORD operator()(DWORD *buffer, WORD capacity, WORD *count) {
    ++calls;
    if (failOnCall == calls) return 43;
    const std::vector<DWORD> &ids = calls == 1 ? first : second;
    *count = static_cast<WORD>(ids.size());
    // A null buffer gets the count alone. The count is the full size even when the buffer is
    // smaller: with second {4, 5, 6} and capacity 2, two ids are written but *count is 3, so the
    // caller has to limit what it keeps.
    for (WORD i = 0; buffer && i < capacity && i < ids.size(); ++i) buffer[i] = ids[i];
    return 0;
  }
};

// Opens a cube through the request the session sends; 0 when it fails.
WORD OpenCube(DWORD client, const char *name) {
  KSTSTREAM request = nullptr;
  if (kstCreateStream(&request, 7, 1) != KST_OK) return 0;
  WORD cube = 0;
  if (WriteOpenRequest(request, name, nullptr) == KST_OK) {
    KSTSTREAM reply = nullptr;
    cube = zrdsOpenEx2(client, request, &reply);
    // The reply is released whether or not the open gave a handle.
    if (reply) kstDestroyStream(reply);
  }
  kstDestroyStream(request);
  return cube;
}

std::vector<DWORD> Ids(const CDWordArray &a) {
  return std::vector<DWORD>(a.GetData(), a.GetData() + a.GetSize());
}

TEST(ZrdsFetchIds, CountThenIds) {
  struct Case {
    const char *what;
    ListAnswer answer;
    WORD expectedStatus;
    std::vector<DWORD> expected;
    int expectedCalls;
  };
  // A count of 0 ends the fetch without a second call. Otherwise the first count fixes the room,
  // and the smaller of that room and the second count is kept: 3 then 1 gives one id, 2 then 3
  // gives two. A failure in either call passes its status on and leaves the list empty.
  const std::vector<Case> cases = {
      {"steady answer", {{1, 2, 3}, {1, 2, 3}}, 0, {1, 2, 3}, 2},
      {"empty list asks once", {{}, {}}, 0, {}, 1},
      {"answer shrank", {{1, 2, 3}, {7}}, 0, {7}, 2},
      {"answer grew: only the room asked for", {{1, 2}, {4, 5, 6}}, 0, {4, 5}, 2},
      {"count call fails", {{1}, {1}, 1}, 43, {}, 1},
      {"id call fails", {{1, 2}, {1, 2}, 2}, 43, {}, 2},
  };
  for (Case c : cases) {
    CDWordArray ids;
    ids.Add(99);  // stale content never survives
    ListAnswer &answer = c.answer;
    // The lambda refers to the answer instead of handing over a copy, so that the calls made can
    // be counted afterwards.
    EXPECT_EQ(ZrdsFetchIds([&answer](DWORD *b, WORD cap, WORD *n) { return answer(b, cap, n); }, ids),
              c.expectedStatus)
        << c.what;
    EXPECT_EQ(Ids(ids), c.expected) << c.what;
    EXPECT_EQ(answer.calls, c.expectedCalls) << c.what;
  }
}

TEST(ZrdsExplainText, CutToCapacity) {
  DWORD client = zrdsInitialEx(0, nullptr);
  ASSERT_NE(client, 0u);
  // The failed open is there to leave an error text behind, which is then asked for with handle 0
  // because no cube was opened.
  ASSERT_EQ(OpenCube(client, "no-such-cube-anywhere"), 0);
  CString full = ZrdsExplainText(0, kExplainCapacity);
  EXPECT_FALSE(full.IsEmpty());
  CString cut = ZrdsExplainText(0, 8);
  // The capacity includes the closing zero, so 8 leaves room for 7 characters. The minimum covers
  // a text shorter than that.
  EXPECT_EQ(cut.GetLength(), std::min(full.GetLength(), 7));
  EXPECT_EQ(CString(full).Left(cut.GetLength()), cut);
  EXPECT_TRUE(ZrdsExplainText(0, 0).IsEmpty());
}

}  // namespace

namespace {

// The converter's client-side code against the data-server client and the sample
// cube: start-up block, open request, option block, id lists and texts.
TEST(ZrdsClientSampleCube, OpenReadAndClose) {
  CParamBlock start;
  ASSERT_EQ(start.Begin(6, 1), PB_OK);
  ASSERT_EQ(start.End(), PB_OK);
  DWORD client = zrdsInitialEx(0, start.GetData());
  ASSERT_NE(client, 0u);
  ASSERT_EQ(zrdsSetOptions(client, 2), 0);

  WORD cube = OpenCube(client, "sales");
  ASSERT_NE(cube, 0) << ZrdsExplainText(0, kExplainCapacity);

  ZRDS_INFO info{};
  ZRDS_OPEN_RESULT result{};
  ASSERT_EQ(zrdsGetOpenInfo(cube, 0, &info, &result), 0);
  // The option block is reached through the open result, so it is read before that result is
  // destroyed further down.
  ASSERT_NE(result.optionBlock, nullptr);
  COpenOptions options;
  EXPECT_EQ(ReadOptionBlock(result.optionBlock, options), PB_OK);

  CDWordArray dimensions;
  ASSERT_EQ(ZrdsFetchIds([cube](DWORD *ids, WORD capacity, WORD *count) {
              return zrdsGetDimensionList(cube, ids, capacity, count);
            }, dimensions),
            0);
  ASSERT_GT(dimensions.GetSize(), 0);
  for (int i = 0; i < dimensions.GetSize(); ++i) {
    // The old content shows whether the string was written: success must replace it, and the
    // failing call below must clear it.
    CString name = "stale";
    EXPECT_EQ(ZrdsGetText(cube, dimensions[i], 0, name), 0) << dimensions[i];
    EXPECT_FALSE(name.IsEmpty()) << dimensions[i];
    EXPECT_NE(name, "stale");
  }
  CString none = "stale";
  EXPECT_NE(ZrdsGetText(cube, 0xFFFFFF, 0, none), 0);
  EXPECT_TRUE(none.IsEmpty());

  EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &result), 0);
  EXPECT_EQ(zrdsClose(cube), 0);
}

// The suppression filter's three parameter blocks written as the client
// writes them: the independent Python reader gives what they mean, and the
// data server reads the same from them.
struct FilterEntry {
  DWORD weight;  // sent with tag 3 when above 1
  bool rankedBy, values;
};

// Entry numbers in the block start at 1, so entries[0] is written as 1, and a weight of 1 or an
// unset flag writes nothing. The entries {9, false, true}, {1, true, true}, {1, false, true}
// become 3 1 9, 1 1, 2 2, 1 2, 1 3, each group led by its tag.
void WriteAxisBlock(CParamBlock &b, const std::vector<FilterEntry> &entries) {
  b.Begin(1, 2);
  for (DWORD id = 1; id <= entries.size(); ++id) {
    const FilterEntry &e = entries[id - 1];
    if (e.weight > 1) b.WriteTag(3), b.WriteUnsigned(id), b.WriteUnsigned(e.weight);
    if (e.rankedBy) b.WriteTag(2), b.WriteUnsigned(id);
    if (e.values) b.WriteTag(1), b.WriteUnsigned(id);
  }
  b.End();
}

void WriteGlobalBlock(CParamBlock &b, DWORD layerWeight, DWORD bit, DWORD percent) {
  b.Begin(1, 2);
  if (layerWeight > 1) b.WriteTag(4), b.WriteUnsigned(layerWeight);
  // The order 6, 7, 8, 5 shows in the expected texts, since the decoder reports the options as
  // written.
  for (BYTE option : {6, 7, 8, 5}) b.WriteTag(option), b.WriteBool(1);
  b.WriteTag(9);
  b.WriteTag(10), b.WriteBool(1);
  b.WriteTag(11), b.WriteBool(0);
  b.WriteTag(12), b.WriteUnsigned(bit), b.WriteUnsigned(2);
  b.WriteTag(13), b.WriteUnsigned(145), b.WriteUnsigned(percent);
  b.WriteTag(14);
  b.End();
}

std::vector<BYTE> TupleOf(DWORD id) {
  // The id follows the 28 with its lowest byte first: 1098 gives 28, 74, 4, 0, 0, 27, 1.
  std::vector<BYTE> b{28, BYTE(id), BYTE(id >> 8), BYTE(id >> 16), BYTE(id >> 24), 27, 1};
  return b;
}

TEST(ZrdsClientSampleCube, FilterBlocksMeanToTheServerWhatTheyMeanToTheReader) {
  DWORD client = zrdsInitialEx(0, nullptr);
  ASSERT_NE(client, 0u);
  WORD cube = OpenCube(client, "sales");
  ASSERT_NE(cube, 0) << ZrdsExplainText(0, kExplainCapacity);
  auto id = [cube](const char *name) {
    ZRDS_CATEGORY rec{};
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a lambda
    // that returns an id.
    EXPECT_EQ(zrdsFindCategory(cube, 0, name, &rec), 0) << name;
    return rec.id;
  };
  const std::vector<DWORD> rows = {id("France"), id("Germany"), id("Brazil")}, columns = {id("Online"), id("Retail")};
  // The entries run parallel to rows and columns. Online asks for no values and Retail does, so
  // the result must show both a null and a filled pointer.
  const std::vector<FilterEntry> rowEntries = {{9, false, true}, {1, true, true}, {1, false, true}},
                                 columnEntries = {{1, false, false}, {12, false, true}};
  std::vector<DWORD> context;
  for (const char *root : {"All years", "All products", "All regions", "All channels"}) context.push_back(id(root));
  context.push_back(1098);  // Revenue
  context.push_back(0);
  // The line total must be above 0.0 (bit 1): 132 22 0.0 12 39 1, then 1.
  std::vector<BYTE> conditions = {132, 22, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 39, 1, 1};

  CParamBlock rowBlock, columnBlock;
  WriteAxisBlock(rowBlock, rowEntries);
  WriteAxisBlock(columnBlock, columnEntries);
  std::vector<std::string> rowMeaning = DecodeWithPython(rowBlock.GetData(), rowBlock.GetLength(), "--filter axis");
  std::vector<std::string> columnMeaning =
      DecodeWithPython(columnBlock.GetData(), columnBlock.GetLength(), "--filter axis");
  for (DWORD percent : {1u, 100u}) {
    SCOPED_TRACE(percent);
    CParamBlock global;
    WriteGlobalBlock(global, 9, 1, percent);
    std::vector<std::string> globalMeaning = DecodeWithPython(global.GetData(), global.GetLength(), "--filter global");
    EXPECT_EQ(globalMeaning, (std::vector<std::string>{"layer-weight 9", "option 6 1", "option 7 1", "option 8 1",
                                                       "option 5 1",
                                                       "threshold bit 1 descending 1 absolute 0 percent " +
                                                           std::to_string(percent)}));
    EXPECT_EQ(rowMeaning, (std::vector<std::string>{"weight 1 9", "values 1", "ranked-by 2", "values 2", "values 3"}));
    EXPECT_EQ(columnMeaning, (std::vector<std::string>{"weight 2 12", "values 2"}));

    // Tuples are laid end to end, 7 bytes each: 21 bytes for three rows, 14 for two columns. The
    // numbers i + 1 are the entry numbers of the axis blocks, so the order must match rowEntries
    // and columnEntries.
    std::vector<BYTE> rowStream, columnStream;
    std::vector<ZRDS_FILTER_ENTRY> rowIds, columnIds;
    for (DWORD i = 0; i < rows.size(); ++i) {
      std::vector<BYTE> t = TupleOf(rows[i]);
      rowStream.insert(rowStream.end(), t.begin(), t.end());
      rowIds.push_back({i + 1, 1});
    }
    for (DWORD i = 0; i < columns.size(); ++i) {
      std::vector<BYTE> t = TupleOf(columns[i]);
      columnStream.insert(columnStream.end(), t.begin(), t.end());
      columnIds.push_back({i + 1, 0});
    }
    // The requests hold plain pointers into the vectors and blocks, which must stay alive and
    // unchanged until the query returns.
    ZRDS_FILTER_REQUEST rowRequest = {DWORD(rows.size()), 0x3, DWORD(rowStream.size()), rowIds.data(),
                                      rowStream.data(), rowBlock.GetData()};
    ZRDS_FILTER_REQUEST columnRequest = {DWORD(columns.size()), 0, DWORD(columnStream.size()), columnIds.data(),
                                         columnStream.data(), columnBlock.GetData()};
    ZRDS_FILTER_RESULT *result = nullptr;
    ASSERT_EQ(zrdsFilterQuery(cube, DWORD(conditions.size()), conditions.data(), global.GetData(), context.data(), 0,
                              nullptr, &rowRequest, &columnRequest, &result),
              0)
        << ZrdsExplainText(cube, kExplainCapacity);
    // Values exactly for the entries the reader lists with "values".
    for (DWORD i = 0; i < rows.size(); ++i) {
      bool listed = std::find(rowMeaning.begin(), rowMeaning.end(), "values " + std::to_string(i + 1)) != rowMeaning.end();
      EXPECT_EQ(result->rows[i].values != nullptr, listed) << i;
    }
    for (DWORD i = 0; i < columns.size(); ++i) {
      bool listed =
          std::find(columnMeaning.begin(), columnMeaning.end(), "values " + std::to_string(i + 1)) != columnMeaning.end();
      EXPECT_EQ(result->columns[i].values != nullptr, listed) << i;
    }
    // The percent the reader names: 1 keeps the largest positive line
    // alone, 100 every positive one.
    int kept = 0, positive = 0;
    for (DWORD i = 0; i < rows.size(); ++i) {
      double total = 0;
      for (DWORD k = 0; k < columns.size(); ++k) {
        // Reading here needs values for each row, which rowEntries asks for. A value with a status
        // above 1 adds nothing, and valueType tells which member of value to read.
        const ZRDS_RESULT &v = result->rows[i].values[k];
        if (v.status <= 1) total += v.valueType == ZRDS_VALUE_INT32 ? v.value.intValue : v.value.doubleValue;
      }
      positive += total > 0;
      // The bit 1 named in the global block is value 2 in the mask; a row with it set counts as
      // dropped.
      kept += !(result->rows[i].mask & 2);
    }
    EXPECT_EQ(kept, percent == 1 ? 1 : positive);
    EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_FILTER_RESULT, result), 0);
  }
  EXPECT_EQ(zrdsClose(cube), 0);
}

}  // namespace
