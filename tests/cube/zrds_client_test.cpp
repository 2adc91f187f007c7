#include "ZRDSClient.h"

#include <gtest/gtest.h>

#include <vector>

#include "OpenRequest.h"
#include "ParamBlock.h"

namespace {

// A list call over a fixed answer that can change between the two calls.
struct ListAnswer {
  std::vector<DWORD> first, second;
  WORD failOnCall = 0;
  int calls = 0;
  WORD operator()(DWORD *buffer, WORD capacity, WORD *count) {
    ++calls;
    if (failOnCall == calls) return 43;
    const std::vector<DWORD> &ids = calls == 1 ? first : second;
    *count = static_cast<WORD>(ids.size());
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
  ASSERT_EQ(OpenCube(client, "no-such-cube-anywhere"), 0);
  CString full = ZrdsExplainText(0, kExplainCapacity);
  EXPECT_FALSE(full.IsEmpty());
  CString cut = ZrdsExplainText(0, 8);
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

}  // namespace
