// Failures: closed handles, unsupported requests, injected errors and lost
// connections, as zrdsGetError and zrdsExplain report them.
#include <latch>
#include <thread>

#include "ZrdsFixture.h"

namespace zrdstest {
namespace {

using Errors = ZrdsTest;

// Calls every cube call once; answers their statuses.
std::vector<std::pair<const char *, WORD>> CallEverything(WORD cube) {
  CubeCalls calls(cube);
  // The statuses keep the order of the call list, and that walk ends by closing the cube, so a
  // caller must not use the handle afterwards.
  std::vector<std::pair<const char *, WORD>> statuses;
  for (const auto &[name, call] : calls.Calls()) statuses.emplace_back(name, call());
  return statuses;
}

TEST_F(Errors, OpenCubeAnswersEveryCall) {
  WORD cube = OpenSales();
  opened_.clear();  // closed by the last call of the walk
  for (auto [name, status] : CallEverything(cube)) EXPECT_EQ(status, 0) << name;
}

TEST_F(Errors, UnsupportedRequestsExplainThemselves) {
  WORD cube = OpenSales();
  // The pointer starts as a non-null dummy, so the null check below proves that the failing call
  // itself wrote null.
  void *result = reinterpret_cast<void *>(1);
  // The expected text names code 117 at byte 5, counted from zero: it is the sixth element here.
  // Adding or removing bytes before it changes that number.
  const BYTE request[] = {105, 0xE8, 0x03, 0, 0, 117, 0, 0, 0, 0, 4, 0, 0, 0, 1};
  EXPECT_EQ(zrdsQueryEx(cube, 0, request, sizeof request, 0x1B078020, 0, &result), ZRDS_E_NOT_SUPPORTED);
  EXPECT_EQ(result, nullptr) << "no result object is handed out";
  // Reading the code must not clear it, because the explanation is built from the same stored
  // error afterwards.
  EXPECT_EQ(zrdsGetError(cube), ZRDS_E_NOT_SUPPORTED);
  EXPECT_EQ(Explain(cube), "The data server does not support this request. (refine code 117 at byte 5)");
}

TEST_F(Errors, ClosedHandlesFailCleanly) {
  WORD cube = OpenSales();
  ASSERT_EQ(zrdsClose(cube), 0);
  opened_.clear();
  // The walk includes the close, so closing a closed cube a second time has to fail like the rest.
  for (auto [name, status] : CallEverything(cube)) {
    EXPECT_EQ(status, ZRDS_E_BAD_HANDLE) << name;
  }
  // For a closed handle the bad-handle code is itself the answer, not a stored error.
  EXPECT_EQ(zrdsGetError(cube), ZRDS_E_BAD_HANDLE);
  std::string text = Explain(cube);
  EXPECT_NE(text.find("does not name an open cube"), std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(cube)), std::string::npos) << text;
  // The record is null as well, yet the handle error is expected, so the handle is judged before
  // the other argument.
  EXPECT_EQ(zrdsGetCategory(0, 1000, nullptr), ZRDS_E_BAD_HANDLE);
}

TEST_F(Errors, ErrorsBelongToTheirCube) {
  WORD a = OpenSales(), b = OpenSales();
  ASSERT_NE(a, b);
  ZRDS_CATEGORY rec;
  EXPECT_EQ(zrdsGetCategory(a, 5, &rec), ZRDS_E_UNKNOWN_ID);
  // The second cube fails after the first and with a different code. If both shared one error, the
  // read for the first cube would find this one.
  EXPECT_EQ(zrdsFindDimension(b, "Nope", nullptr), ZRDS_E_ARGUMENT);
  EXPECT_EQ(zrdsGetError(a), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetError(b), ZRDS_E_ARGUMENT);
  EXPECT_EQ(Explain(a), "The id names no object of the cube. (category 5)");
}

// The error of calls without a cube is each thread's own: two threads fail
// their opens differently, both before either reads, and each reads its
// own; the main thread keeps its earlier one.
TEST_F(Errors, ErrorsWithoutACubeBelongToTheirThread) {
  // Plants an error on the main thread, which the last check reads again after both threads have
  // failed in their own ways.
  ASSERT_EQ(zrdsGetVersionInfo(nullptr), ZRDS_E_ARGUMENT);
  struct Outcome {
    WORD error = 0;
    std::string text;
  } missing, refused;
  // Each thread counts down once and then waits for the other, so neither reads its error until
  // both opens have failed.
  std::latch bothFailed(2);
  auto open = [&](const char *connection, Outcome &out) {
    KSTSTREAM request = BuildRequest(connection);
    // This must stay an EXPECT: an ASSERT would return from the lambda before the latch and leave
    // the other thread waiting forever.
    EXPECT_EQ(zrdsOpenEx2(client_, request, nullptr), 0) << connection;
    kstDestroyStream(request);
    bothFailed.arrive_and_wait();
    out.error = zrdsGetError(0);
    out.text = Explain(0);
  };
  // std::thread copies its arguments, so the outcomes need std::ref to be filled in place. They
  // are read only after both joins.
  std::thread a(open, "no-such-cube", std::ref(missing)), b(open, "/etc/passwd", std::ref(refused));
  a.join();
  b.join();
  EXPECT_EQ(missing.error, ZRDS_E_CUBE_NOT_FOUND);
  EXPECT_NE(missing.text.find("no-such-cube"), std::string::npos) << missing.text;
  EXPECT_EQ(refused.error, ZRDS_E_PATH_REFUSED);
  EXPECT_NE(refused.text.find("/etc/passwd"), std::string::npos) << refused.text;
  EXPECT_EQ(zrdsGetError(0), ZRDS_E_ARGUMENT);
}

TEST_F(Errors, ExplainCutsToTheCapacity) {
  WORD cube = OpenSales();
  ZRDS_CATEGORY rec;
  // The status is ignored: the unknown id is there just to leave an error to explain.
  zrdsGetCategory(cube, 5, &rec);
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  // The capacity includes the terminator: 5 gives the four characters "The " and a null at index
  // 4, so index 5 must keep its filler. A capacity of 0 has no room even for the terminator and is
  // refused.
  ASSERT_EQ(zrdsExplain(cube, buf, 5), 0);
  EXPECT_STREQ(buf, "The ");
  EXPECT_EQ(buf[5], '#');
  EXPECT_EQ(zrdsExplain(cube, buf, 0), ZRDS_E_ARGUMENT);
}

TEST_F(Errors, InjectedFailureHitsTheNextCallOnly) {
  WORD cube = OpenSales();
  // The two numbered codes get a general text with the number in it, while the lost connection has
  // a sentence of its own. All name the failing function in brackets.
  struct Case {
    const char *function;
    WORD code;
    const char *text;
  } cases[] = {
      {"zrdsGetCategory", 148, "Data-server error 148. (zrdsGetCategory)"},
      {"zrdsGetCategory", 2005, "Data-server error 2005. (zrdsGetCategory)"},
      {"zrdsGetCategory", ZRDS_E_CONNECTION_LOST,
       "The connection to the data server was lost. (zrdsGetCategory)"},
  };
  ZRDS_CATEGORY rec;
  for (const Case &c : cases) {
    zrdsTestFailNext(c.function, c.code);
    // This call comes between arming and use, and fails for its own reason: it must not use up the
    // failure armed for the other function.
    EXPECT_EQ(zrdsGetChildren(cube, 1000, nullptr, 0, 1, nullptr), ZRDS_E_ARGUMENT) << "other calls unaffected";
    EXPECT_EQ(zrdsGetCategory(cube, 1000, &rec), c.code);
    EXPECT_EQ(zrdsGetError(cube), c.code);
    EXPECT_EQ(Explain(cube), c.text);
    // The same call works again, even after the injected lost connection: an injected code does
    // not leave the cube lost, unlike zrdsTestLoseConnectionAfter.
    EXPECT_EQ(zrdsGetCategory(cube, 1000, &rec), 0);
  }
  zrdsTestFailNext("zrdsOpenEx2", 146);
  WORD error = 0;
  EXPECT_EQ(Open("sales", {}, &error), 0);
  EXPECT_EQ(error, 146);
  zrdsTestFailNext("zrdsGetText", 83);
  // Code 0 takes back the failure armed just before.
  zrdsTestFailNext("zrdsGetText", 0);
  char text[8];
  EXPECT_EQ(zrdsGetText(cube, 1, 0, text, 7), 0) << "a withdrawn injection does nothing";
}

TEST_F(Errors, ConnectionIsLostAfterTheGivenNumberOfCalls) {
  WORD cube = OpenSales();
  ZRDS_CATEGORY rec;
  // With 2, two calls still succeed and the third fails. From then on other functions fail too,
  // but the error can still be read and explained.
  zrdsTestLoseConnectionAfter(2);
  EXPECT_EQ(zrdsGetCategory(cube, 1000, &rec), 0);
  EXPECT_EQ(zrdsGetCategory(cube, 1001, &rec), 0);
  EXPECT_EQ(zrdsGetCategory(cube, 1000, &rec), ZRDS_E_CONNECTION_LOST);
  EXPECT_EQ(zrdsGetError(cube), ZRDS_E_CONNECTION_LOST);
  WORD count = 0;
  EXPECT_EQ(zrdsGetDimensionList(cube, nullptr, 0, &count), ZRDS_E_CONNECTION_LOST);
  EXPECT_EQ(Explain(cube), "The connection to the data server was lost.");
  EXPECT_EQ(zrdsClose(cube), 0) << "a lost cube can still be closed";
  opened_.clear();
  // The reset ends the simulated loss, which the new open depends on.
  zrdsTestReset();
  EXPECT_NE(OpenSales(), 0);
}

TEST_F(Errors, CallCountersCountEveryCall) {
  WORD cube = OpenSales();
  // Resetting after the open keeps calls made while opening out of the counts.
  zrdsTestReset();
  WORD length = 0;
  for (int i = 0; i < 3; ++i) zrdsGetTextLength(cube, 1, 0, &length);
  // An id outside the cube still counts, which makes 3 + 1 = 4 calls.
  zrdsGetTextLength(cube, 777777, 0, &length);
  zrdsGetError(cube);
  EXPECT_EQ(zrdsTestCallCount("zrdsGetTextLength"), 4u);
  EXPECT_EQ(zrdsTestCallCount("zrdsGetError"), 1u);
  EXPECT_EQ(zrdsTestCallCount("zrdsGetText"), 0u);
  // A null name answers 0, not a total.
  EXPECT_EQ(zrdsTestCallCount(nullptr), 0u);
}

}  // namespace
}  // namespace zrdstest
