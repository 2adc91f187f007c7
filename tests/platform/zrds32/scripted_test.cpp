// Scripted answers: calls give a queued answer instead of the cube's, written
// by the same rules as the cube's, in queue order, until none is left.
#include <array>
#include <set>

#include "ZrdsFixture.h"

namespace zrdstest {
namespace {

constexpr DWORD kUnknownId = 777777;  // no object of the sample cube

// Each test queues answers with Queue and then makes the matching calls on a freshly opened cube.
// The helpers Ids, Failure, Value and Record each build one answer with a single kind of output,
// because an answer that mixes kinds is refused.
class Scripted : public ZrdsTest {
 protected:
  void SetUp() override {
    ZrdsTest::SetUp();
    cube_ = OpenSales();
    ASSERT_NE(cube_, 0);
  }

  static WORD Queue(const char *function, const ZRDS_TEST_ANSWER &answer) {
    return zrdsTestScript(function, &answer);
  }

  // The answer holds a pointer into the vector and no copy of its own. Pass a named vector that
  // outlives the queueing, and the calls too, as the tests here do.
  static ZRDS_TEST_ANSWER Ids(const std::vector<DWORD> &ids, DWORD repeat = 1) {
    ZRDS_TEST_ANSWER a{};
    a.ids = ids.data();
    a.idCount = static_cast<DWORD>(ids.size());
    a.repeat = repeat;
    return a;
  }

  // Every output field stays zero: a failure that also carries an output is refused.
  static ZRDS_TEST_ANSWER Failure(WORD status) {
    ZRDS_TEST_ANSWER a{};
    a.status = status;
    return a;
  }

  // A repeat of 0 serves one call, the same as 1; a repeat of 2 serves two calls in a row.
  static ZRDS_TEST_ANSWER Value(DWORD value, DWORD repeat = 0) {
    ZRDS_TEST_ANSWER a{};
    a.value = value;
    a.repeat = repeat;
    return a;
  }

  template <class Rec>
  static ZRDS_TEST_ANSWER Record(const Rec &rec) {
    // The length comes from the record's type, so a record of another type can be told from the
    // one the call writes. The answer points at the caller's record, which has to stay alive like
    // the vector given to Ids.
    ZRDS_TEST_ANSWER a{};
    a.record = &rec;
    a.recordLength = sizeof rec;
    return a;
  }

  // The default currency as the call answers it: the status, then the id.
  std::pair<WORD, DWORD> Currency() {
    // The id starts at 0, so a failing call that writes nothing gives its status paired with 0.
    DWORD id = 0;
    WORD rc = zrdsGetDefaultCurrency(cube_, &id);
    return {rc, id};
  }

  WORD cube_ = 0;
};

// The fields hold values that differ from each other, among them the largest 16-bit count, so a
// swapped, cut or recomputed field shows in the byte comparison.
ZRDS_CATEGORY MadeUpCategory() {
  ZRDS_CATEGORY rec{};
  rec.id = kUnknownId;
  rec.levelId = 0x01020304;
  rec.dimensionId = 0xA0B0C0D0;
  rec.status = ZRDS_STATUS_CALCULATED | ZRDS_STATUS_FLAG6;
  rec.linkedCategoryId = 4242;
  rec.childCount = 3;
  rec.stepchildCount = 0xFFFF;
  rec.parentCount = 1;
  rec.stepparentCount = 7;
  return rec;
}

TEST_F(Scripted, CategoryRecordComesFromTheScriptByteForByte) {
  const ZRDS_CATEGORY want = MadeUpCategory();
  ZRDS_CATEGORY got;
  ASSERT_EQ(Queue("zrdsGetCategory", Record(want)), 0);
  ASSERT_EQ(Queue("zrdsFindCategory", Record(want)), 0);

  // The fill makes sure that all bytes of the record come from the call. The second call below
  // needs it again, since otherwise the first call's bytes would already match.
  std::memset(&got, 0x5A, sizeof got);
  ASSERT_EQ(zrdsGetCategory(cube_, kUnknownId, &got), 0) << "the cube is not consulted";
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
  std::memset(&got, 0x5A, sizeof got);
  ASSERT_EQ(zrdsFindCategory(cube_, 0, "No such category", &got), 0);
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);

  // Both names and ids asked here are unknown to the cube, so an error now proves that the script
  // is used up and that the earlier success came from it.
  EXPECT_EQ(zrdsGetCategory(cube_, kUnknownId, &got), ZRDS_E_UNKNOWN_ID) << "one answer, one call";
  EXPECT_EQ(zrdsFindCategory(cube_, 0, "No such category", &got), ZRDS_E_NAME_NOT_FOUND);
}

TEST_F(Scripted, IdListsKeepTheCallsCountAndCapacityRules) {
  const std::vector<DWORD> scripted{11, 12, 13};
  // Each row is one call. The same three ids are scripted each time, and just the buffer, its
  // capacity and the function vary. With room for four ids, zrdsGetChildren writes 11, 12, 13 and
  // a 0 after them, while zrdsGetParents leaves the fourth entry alone.
  struct Case {
    const char *function;
    bool withBuffer;
    WORD capacity;
    std::vector<DWORD> buffer;  // after the call; 99 marks untouched entries
  } cases[] = {
      {"zrdsGetChildren", false, 5, {99, 99, 99, 99, 99}},  // count only
      {"zrdsGetChildren", true, 0, {99, 99, 99, 99, 99}},   // count only
      {"zrdsGetChildren", true, 2, {11, 12, 99, 99, 99}},   // short: no end mark
      {"zrdsGetChildren", true, 3, {11, 12, 13, 99, 99}},
      {"zrdsGetChildren", true, 4, {11, 12, 13, 0, 99}},    // children end with 0
      {"zrdsGetParents", true, 2, {11, 12, 99, 99, 99}},
      {"zrdsGetParents", true, 4, {11, 12, 13, 99, 99}},    // parents do not
  };
  // "Ostra" has no rollup children and the root no parents: every id is scripted.
  DWORD ostra = Id(cube_, "Ostra"), root = Id(cube_, "All products");
  for (const Case &c : cases) {
    // One answer is queued for one call within the same pass, so no row leaves a script behind for
    // the next.
    ASSERT_EQ(Queue(c.function, Ids(scripted)), 0);
    // The buffer is longer than any capacity passed as writable room needs, so entries past the
    // capacity can be checked without leaving the vector.
    std::vector<DWORD> buffer(5, 99);
    WORD count = 0;
    DWORD *ids = c.withBuffer ? buffer.data() : nullptr;
    WORD rc = std::string(c.function) == "zrdsGetChildren"
                  ? zrdsGetChildren(cube_, ostra, ids, c.capacity, 1, &count)
                  : zrdsGetParents(cube_, root, ids, c.capacity, 1, &count);
    ASSERT_EQ(rc, 0) << c.function << " " << c.capacity;
    // The count stays 3 when just two ids fit, so a caller can learn the size needed from any
    // call.
    EXPECT_EQ(count, 3) << "the count is the full answer's";
    EXPECT_EQ(buffer, c.buffer) << c.function << " " << c.capacity;
  }
  // Starts at 9 so that the 0 expected below must have been written by the call.
  WORD count = 9;
  EXPECT_EQ(zrdsGetChildren(cube_, ostra, nullptr, 0, 1, &count), 0);
  EXPECT_EQ(count, 0) << "the cube's answer once the script is used up";
}

TEST_F(Scripted, LongScriptedListsAreCountedUpToTheCountsWidth) {
  // The count is a 16-bit WORD, which can't hold 70000. It has to stop at 65535; plain narrowing
  // would give 70000 - 65536 = 4464 and look like a valid short list.
  std::vector<DWORD> many(70000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<DWORD>(i + 1);
  ASSERT_EQ(Queue("zrdsGetLevelList", Ids(many)), 0);
  std::array<DWORD, 4> buffer{};
  WORD count = 0;
  ASSERT_EQ(zrdsGetLevelList(cube_, buffer.data(), 4, &count), 0);
  EXPECT_EQ(count, 0xFFFF);
  // Each id is its position plus 1, so the buffer shows that the list is filled from its start.
  EXPECT_EQ(buffer, (std::array<DWORD, 4>{1, 2, 3, 4}));
}

TEST_F(Scripted, TextsKeepTheLengthRules) {
  ZRDS_TEST_ANSWER a{};
  a.text = "Z\xFCrich Nord";  // 8-bit text passes unchanged
  // Three uses for the three buffer sizes tried below. The same answer, cut to one use, then
  // serves the length call.
  a.repeat = 3;
  ASSERT_EQ(zrdsTestScript("zrdsGetText", &a), 0);
  a.repeat = 1;
  ASSERT_EQ(zrdsTestScript("zrdsGetTextLength", &a), 0);

  WORD length = 0;
  ASSERT_EQ(zrdsGetTextLength(cube_, kUnknownId, ZRDS_TEXT_NAME, &length), 0);
  // The length counts bytes without the end mark: 6 for the first word, 1 for the space and 4 for
  // the last word.
  EXPECT_EQ(length, 11);
  char buf[16];
  // The size passed is the number of text bytes and leaves out the end mark, so a call may write
  // room + 1 bytes. With 3, bytes 0 to 2 hold text, byte 3 the end mark, and byte 4 must still be
  // '#'. With 0 just the end mark is written.
  for (WORD room : {WORD{11}, WORD{3}, WORD{0}}) {
    std::memset(buf, '#', sizeof buf);
    ASSERT_EQ(zrdsGetText(cube_, kUnknownId, ZRDS_TEXT_NAME, buf, room), 0);
    EXPECT_EQ(std::string(buf), std::string("Z\xFCrich Nord").substr(0, room));
    EXPECT_EQ(buf[room + 1], '#') << "nothing written past length + 1";
  }
  // The three uses are spent, so the cube answers, and it doesn't know the id.
  EXPECT_EQ(zrdsGetText(cube_, kUnknownId, ZRDS_TEXT_NAME, buf, 15), ZRDS_E_UNKNOWN_ID);
}

TEST_F(Scripted, ScriptedFailuresAreReportedAsTheCallsOwn) {
  // A status without a text of its own, such as 148, is explained by its number, the others by
  // their own sentence. In each case the name of the call that failed follows in brackets.
  struct Case {
    WORD status;
    const char *text;
  } cases[] = {
      {148, "Data-server error 148. (zrdsGetChildren)"},
      {ZRDS_E_CONNECTION_LOST, "The connection to the data server was lost. (zrdsGetChildren)"},
      {ZRDS_E_NOT_IN_PATH, "The category does not lie on a path to that category. (zrdsGetChildren)"},
  };
  DWORD years = Id(cube_, "All years");
  for (const Case &c : cases) {
    ASSERT_EQ(Queue("zrdsGetChildren", Failure(c.status)), 0);
    DWORD ids[4] = {99, 99, 99, 99};
    // An unlikely start value, so that a count written on failure, even 0, would be seen.
    WORD count = 0xBEEF;
    EXPECT_EQ(zrdsGetChildren(cube_, years, ids, 4, 1, &count), c.status);
    EXPECT_EQ(count, 0xBEEF) << "a failure writes nothing";
    EXPECT_EQ(ids[0], 99u);
    EXPECT_EQ(zrdsGetError(cube_), c.status);
    // The last error can be read through the cube's handle and through handle 0 alike.
    EXPECT_EQ(zrdsGetError(0), c.status);
    EXPECT_EQ(Explain(cube_), c.text);
    // The same arguments now succeed, which shows that the failure used up its one answer and left
    // the cube usable.
    ASSERT_EQ(zrdsGetChildren(cube_, years, ids, 4, 1, &count), 0) << "the next call is the cube's";
    EXPECT_EQ(Names(cube_, {ids[0], ids[1]}), (std::vector<std::string>{"2024", "2025"}));
  }
}

TEST_F(Scripted, ScriptsAreTakenInOrderAndCleared) {
  // Read before anything is queued, so the later comparisons know the cube's own answer.
  const auto real = Currency();
  ASSERT_EQ(real.first, 0);
  // The queue now holds 901 twice, a failure, and 905. The calls below get exactly these in turn,
  // and the fifth falls through to the cube.
  ASSERT_EQ(Queue("zrdsGetDefaultCurrency", Value(901, 2)), 0);
  ASSERT_EQ(Queue("zrdsGetDefaultCurrency", Failure(ZRDS_E_UNKNOWN_ID)), 0);
  ASSERT_EQ(Queue("zrdsGetDefaultCurrency", Value(905)), 0);
  using Answer = std::pair<WORD, DWORD>;
  EXPECT_EQ(Currency(), (Answer{0, 901}));
  EXPECT_EQ(Currency(), (Answer{0, 901}));
  // Called directly, not through Currency, because this one has to show that the caller's variable
  // keeps its value on failure.
  DWORD id = 12345;
  EXPECT_EQ(zrdsGetDefaultCurrency(cube_, &id), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(id, 12345u);
  EXPECT_EQ(Currency(), (Answer{0, 905}));
  EXPECT_EQ(Currency(), real);

  const std::vector<DWORD> ids{5, 6};
  WORD count = 0;
  ASSERT_EQ(Queue("zrdsGetDefaultCurrency", Value(901)), 0);
  zrdsTestClearScripts("zrdsGetDefaultCurrency");
  EXPECT_EQ(Currency(), real) << "cleared by name";

  ASSERT_EQ(Queue("zrdsGetDefaultCurrency", Value(901)), 0);
  // Two different calls are scripted, but just the list's script is cleared. The currency answer
  // has to survive and is used up by the check below, so the next block starts with empty queues.
  ASSERT_EQ(Queue("zrdsGetMeasureList", Ids(ids)), 0);
  zrdsTestClearScripts("zrdsGetMeasureList");
  EXPECT_EQ(Currency(), (Answer{0, 901})) << "clearing one call leaves the others";
  ASSERT_EQ(zrdsGetMeasureList(cube_, nullptr, 0, &count), 0);
  // The cube has 5 measures and the script gave 2 ids, so the count tells which of them answered.
  EXPECT_EQ(count, 5);

  ASSERT_EQ(Queue("zrdsGetDefaultCurrency", Value(901)), 0);
  ASSERT_EQ(Queue("zrdsGetMeasureList", Ids(ids)), 0);
  // A null name clears the scripts of all calls, so both queued answers have to be gone.
  zrdsTestClearScripts(nullptr);
  EXPECT_EQ(Currency(), real) << "cleared all";
  ASSERT_EQ(zrdsGetMeasureList(cube_, nullptr, 0, &count), 0);
  EXPECT_EQ(count, 5);

  ASSERT_EQ(Queue("zrdsGetDefaultCurrency", Value(901)), 0);
  zrdsTestReset();
  // The handle opened before the reset is still used here and still answers.
  EXPECT_EQ(Currency(), real) << "a reset clears the scripts";
}

TEST_F(Scripted, OtherCallsAnswerFromTheCube) {
  DWORD brands = Id(cube_, "Brands");
  ZRDS_CATEGORY before{}, after{};
  // These answers are taken before any script is queued, to be compared with the same calls
  // afterwards.
  ASSERT_EQ(zrdsGetCategory(cube_, brands, &before), 0);
  WORD parentsBefore = 0, parentsAfter = 0;
  ASSERT_EQ(zrdsGetParents(cube_, brands, nullptr, 0, 0, &parentsBefore), 0);

  const std::vector<DWORD> ids{1, 2, 3, 4};
  // Neither of the two scripted functions is called in this test. Their answers must stay out of
  // the calls below, although those ask about the same cube and the same category.
  ASSERT_EQ(Queue("zrdsGetChildren", Ids(ids)), 0);
  ASSERT_EQ(Queue("zrdsGetDimensionList", Failure(2005)), 0);
  ASSERT_EQ(zrdsGetCategory(cube_, brands, &after), 0);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  ASSERT_EQ(zrdsGetParents(cube_, brands, nullptr, 0, 0, &parentsAfter), 0);
  EXPECT_EQ(parentsAfter, parentsBefore);
  WORD levels = 0, measures = 0;
  EXPECT_EQ(zrdsGetLevelList(cube_, nullptr, 0, &levels), 0);
  EXPECT_EQ(zrdsGetMeasureList(cube_, nullptr, 0, &measures), 0);
  EXPECT_GT(levels, 0);
  EXPECT_EQ(measures, 5);
  EXPECT_EQ(Names(cube_, {brands}), (std::vector<std::string>{"Brands"}));
}

TEST_F(Scripted, CallsRefusedBeforeTheirAnswerLeaveTheScript) {
  // One single answer is queued for the whole test. Each refused call in between has to leave it
  // in place, or the last call would give the cube's currency in place of 901.
  ASSERT_EQ(Queue("zrdsGetDefaultCurrency", Value(901)), 0);
  DWORD id = 0;
  // The forced failure comes before the script: the call returns 148, although an answer with 901
  // is waiting.
  zrdsTestFailNext("zrdsGetDefaultCurrency", 148);
  EXPECT_EQ(zrdsGetDefaultCurrency(cube_, &id), 148);
  EXPECT_EQ(zrdsGetDefaultCurrency(0, &id), ZRDS_E_BAD_HANDLE);
  EXPECT_EQ(zrdsGetDefaultCurrency(cube_, nullptr), ZRDS_E_ARGUMENT);
  // With 0 the very next call finds the connection lost. Setting it to 5 afterwards lets the
  // following call through again.
  zrdsTestLoseConnectionAfter(0);
  EXPECT_EQ(zrdsGetDefaultCurrency(cube_, &id), ZRDS_E_CONNECTION_LOST);
  zrdsTestLoseConnectionAfter(5);
  ASSERT_EQ(zrdsGetDefaultCurrency(cube_, &id), 0);
  EXPECT_EQ(id, 901u);
}

TEST_F(Scripted, AnswersThatDoNotFitTheCallAreRefused) {
  const ZRDS_CATEGORY category = MadeUpCategory();
  const DWORD ids[2] = {1, 2};
  // Each answer below breaks one rule: a record one byte short, two kinds of output at once, a
  // failure with an output, or a count without ids.
  ZRDS_TEST_ANSWER shortRecord = Record(category);
  shortRecord.recordLength -= 1;
  ZRDS_TEST_ANSWER recordAndIds = Record(category);
  recordAndIds.ids = ids;
  recordAndIds.idCount = 2;
  ZRDS_TEST_ANSWER failureWithOutput = Failure(148);
  failureWithOutput.value = 5;
  ZRDS_TEST_ANSWER countWithoutIds{};
  countWithoutIds.idCount = 2;
  const ZRDS_TEST_ANSWER wholeRecord = Record(category);
  ZRDS_TEST_ANSWER textAndValue{};
  textAndValue.text = "x";
  textAndValue.value = 1;
  // An answer with nothing in it. It is refused for calls that need a record or a text, and for
  // names that can't be scripted it serves as a harmless filler.
  const ZRDS_TEST_ANSWER none{};
  // Unknown names and calls that take no scripts give ZRDS_E_NOT_SUPPORTED; a null name, a null
  // answer or an answer that doesn't fit the call gives ZRDS_E_ARGUMENT.
  struct Case {
    const char *function;
    const ZRDS_TEST_ANSWER *answer;
    WORD rc;
  } cases[] = {
      {"zrdsQueryEx", &none, ZRDS_E_NOT_SUPPORTED},
      {"zrdsGetError", &none, ZRDS_E_NOT_SUPPORTED},
      {"zrdsNoSuchCall", &none, ZRDS_E_NOT_SUPPORTED},
      {nullptr, &none, ZRDS_E_ARGUMENT},
      {"zrdsGetCategory", nullptr, ZRDS_E_ARGUMENT},
      {"zrdsGetCategory", &none, ZRDS_E_ARGUMENT},
      {"zrdsGetCategory", &shortRecord, ZRDS_E_ARGUMENT},
      {"zrdsGetLevel", &wholeRecord, ZRDS_E_ARGUMENT},  // a category is no level record
      {"zrdsGetCategory", &recordAndIds, ZRDS_E_ARGUMENT},
      {"zrdsGetCategory", &failureWithOutput, ZRDS_E_ARGUMENT},
      {"zrdsGetChildren", &countWithoutIds, ZRDS_E_ARGUMENT},
      {"zrdsGetChildren", &wholeRecord, ZRDS_E_ARGUMENT},
      {"zrdsGetText", &none, ZRDS_E_ARGUMENT},
      {"zrdsGetText", &textAndValue, ZRDS_E_ARGUMENT},
      {"zrdsGetDefaultCurrency", &textAndValue, ZRDS_E_ARGUMENT},
  };
  for (const Case &c : cases)
    EXPECT_EQ(zrdsTestScript(c.function, c.answer), c.rc) << (c.function ? c.function : "null");

  // A refused answer that was queued all the same would come out here. Both calls have to give the
  // cube's own results, an unknown id and an empty list.
  ZRDS_CATEGORY rec;
  EXPECT_EQ(zrdsGetCategory(cube_, kUnknownId, &rec), ZRDS_E_UNKNOWN_ID) << "nothing refused was queued";
  WORD count = 0;
  DWORD ostra = Id(cube_, "Ostra");
  EXPECT_EQ(zrdsGetChildren(cube_, ostra, nullptr, 0, 1, &count), 0);
  EXPECT_EQ(count, 0);
}

// Every call that takes scripts is answered by them: a scripted failure comes
// back from each, and the next call is the cube's again.
TEST_F(Scripted, EveryScriptableCallTakesItsScript) {
  // These calls can't be scripted, and queueing for them must be refused. A new call in the
  // CubeCalls list has to take scripts or be added here, or the loop below fails.
  const std::set<std::string> unscriptable{"zrdsGetOpenInfo",     "zrdsSetDisplayCurrency", "zrdsSetCategoryClass",
                                           "zrdsQueryEx",         "zrdsXQuery",             "zrdsFilterQuery",
                                           "zrdsResolveNames",    "zrdsGetCellFormatID",
                                           "zrdsDestroyAllocatedObject", "zrdsClose"};
  CubeCalls calls(cube_);
  // The list pairs each function name with a ready call on the open cube. The arguments have to be
  // valid, since the second call must succeed without a script.
  for (const auto &[name, call] : calls.Calls()) {
    if (unscriptable.count(name)) {
      EXPECT_EQ(Queue(name, Failure(2005)), ZRDS_E_NOT_SUPPORTED) << name;
      continue;
    }
    ASSERT_EQ(Queue(name, Failure(2005)), 0) << name;
    EXPECT_EQ(call(), 2005) << name;
    EXPECT_EQ(call(), 0) << name << ": " << Explain(cube_);
  }
}

}  // namespace
}  // namespace zrdstest
