// The test entry points of the test variant: call counters, injected
// failures, a lost connection on demand, scripted answers and the last open
// request with its secrets wiped.
#include "TestHooks.h"

#include <algorithm>
#include <cstdint>

#include "zrds32_test.h"

namespace zrds {
namespace {

struct TestHooks {
  std::map<std::string, DWORD> calls;
  std::map<std::string, WORD> failNext;
  bool loseArmed = false;
  DWORD loseAfter = 0;
  bool lost = false;
  std::vector<BYTE> lastRequest;
  std::vector<BYTE> lastNameBlock;  // the last name-resolution block received
  std::vector<BYTE> lastQuery;      // the last category-query request received
  size_t queryReads = 0;            // the rows the last category query read
  size_t queryReadLimit = 0;        // 0: the shipped bound
  std::map<std::string, std::deque<ScriptedAnswer>> scripts;
  const char *running = nullptr;  // the call in progress; its scripts answer it
};

// Guarded by the client's lock, as the state it watches.
TestHooks &Hooks() {
  static TestHooks hooks;
  return hooks;
}

// The offset of an item's bytes within the stream's bytes, or -1 when they
// do not lie there.
std::ptrdiff_t OffsetIn(const uint8_t *bytes, uint32_t length, const KST_ITEM &item) {
  auto base = reinterpret_cast<uintptr_t>(bytes), at = reinterpret_cast<uintptr_t>(item.data);
  if (at < base || at - base > length || item.length > length - (at - base)) return -1;
  return static_cast<std::ptrdiff_t>(at - base);
}

// The calls that take scripted answers and the output each writes from one.
enum class Output { Record, Ids, Text, Value };
struct Scriptable {
  const char *function;
  Output output;
  size_t recordSize;
};
constexpr Scriptable kScriptable[] = {
    {"zrdsGetCategory", Output::Record, sizeof(ZRDS_CATEGORY)},
    {"zrdsFindCategory", Output::Record, sizeof(ZRDS_CATEGORY)},
    {"zrdsGetLevel", Output::Record, sizeof(ZRDS_LEVEL)},
    {"zrdsGetDimension", Output::Record, sizeof(ZRDS_DIMENSION)},
    {"zrdsFindDimension", Output::Record, sizeof(ZRDS_DIMENSION)},
    {"zrdsGetMeasure", Output::Record, sizeof(ZRDS_MEASURE)},
    {"zrdsGetStatus", Output::Record, sizeof(ZRDS_CUBE_STATUS)},
    {"zrdsGetChildren", Output::Ids, 0},
    {"zrdsGetParents", Output::Ids, 0},
    {"zrdsGetAncestorsInPath", Output::Ids, 0},
    {"zrdsGetChildLevels", Output::Ids, 0},
    {"zrdsGetParentLevels", Output::Ids, 0},
    {"zrdsGetLevelList", Output::Ids, 0},
    {"zrdsGetDimensionList", Output::Ids, 0},
    {"zrdsGetMeasureList", Output::Ids, 0},
    {"zrdsGetTextLength", Output::Text, 0},
    {"zrdsGetText", Output::Text, 0},
    {"zrdsGetDefaultCurrency", Output::Value, 0},
};

const Scriptable *FindScriptable(const char *function) {
  for (const Scriptable &s : kScriptable)
    if (std::strcmp(s.function, function) == 0) return &s;
  return nullptr;
}

// True when the answer carries exactly the output the call writes; a failing
// answer carries none, as a failing call writes none.
bool Fits(const ZRDS_TEST_ANSWER &a, const Scriptable &call) {
  constexpr unsigned kRecord = 1, kIds = 2, kText = 4, kValue = 8;
  unsigned given = (a.record || a.recordLength ? kRecord : 0) | (a.ids || a.idCount ? kIds : 0) |
                   (a.text ? kText : 0) | (a.value ? kValue : 0);
  if (a.status) return given == 0;
  switch (call.output) {
    case Output::Record: return given == kRecord && a.record && a.recordLength == call.recordSize;
    case Output::Ids: return (given & ~kIds) == 0 && (a.ids || a.idCount == 0);
    case Output::Text: return given == kText;
    case Output::Value: return (given & ~kValue) == 0;
  }
  return false;
}

ScriptedAnswer Copy(const ZRDS_TEST_ANSWER &a) {
  ScriptedAnswer s;
  s.status = a.status;
  if (a.record) s.record.assign(static_cast<const BYTE *>(a.record), static_cast<const BYTE *>(a.record) + a.recordLength);
  if (a.ids) s.ids.assign(a.ids, a.ids + a.idCount);
  if (a.text) s.text = a.text;
  s.value = a.value;
  s.repeat = a.repeat ? a.repeat : 1;
  return s;
}

}  // namespace

void CountCall(const char *function) {
  ++Hooks().calls[function];
  Hooks().running = function;
}

WORD TakeInjected(const char *function) {
  CountCall(function);
  TestHooks &h = Hooks();
  auto it = h.failNext.find(function);
  if (it == h.failNext.end()) return 0;
  WORD code = it->second;
  h.failNext.erase(it);
  return code;
}

std::optional<ScriptedAnswer> TakeScripted() {
  TestHooks &h = Hooks();
  if (!h.running) return std::nullopt;
  auto it = h.scripts.find(h.running);
  if (it == h.scripts.end() || it->second.empty()) return std::nullopt;
  std::deque<ScriptedAnswer> &queue = it->second;
  ScriptedAnswer answer = queue.front();
  answer.call = h.running;
  if (--queue.front().repeat == 0) queue.pop_front();
  return answer;
}

bool ConnectionLost() {
  TestHooks &h = Hooks();
  if (h.loseArmed && !h.lost) {
    if (h.loseAfter == 0)
      h.lost = true;
    else
      --h.loseAfter;
  }
  return h.lost;
}

void ForgetRequest() {
  std::vector<BYTE> &kept = Hooks().lastRequest;
  std::fill(kept.begin(), kept.end(), BYTE{0});
  kept = {};
}

// The copy outlives the open, so it never holds a secret: every safe string
// is wiped in it before the open reads the request, and when a safe string
// cannot be placed, nothing is kept.
void CaptureRequest(KSTSTREAM request) {
  ForgetRequest();
  const uint8_t *bytes = nullptr;
  uint32_t length = 0;
  if (!request || kstGetBytes(request, &bytes, &length) != KST_OK || !bytes || kstRewind(request) != KST_OK)
    return;
  std::vector<BYTE> &kept = Hooks().lastRequest;
  kept.assign(bytes, bytes + length);
  KST_ITEM item;
  int16_t rc;
  while ((rc = kstNextItem(request, &item)) == KST_OK) {
    if (item.kind != KST_ITEM_SAFE_STRING) continue;
    std::ptrdiff_t at = OffsetIn(bytes, length, item);
    if (at < 0) break;
    std::fill_n(kept.begin() + at, item.length, BYTE{0});
  }
  if (rc != KST_E_END) ForgetRequest();
}

void CaptureNameBlock(const BYTE *bytes, size_t length) {
  Hooks().lastNameBlock.assign(bytes, bytes + length);
}

void CaptureQuery(const BYTE *bytes, size_t length) {
  if (bytes) Hooks().lastQuery.assign(bytes, bytes + length);
}

size_t QueryReadLimit(size_t shipped) {
  size_t lowered = Hooks().queryReadLimit;
  return lowered && lowered < shipped ? lowered : shipped;
}

void NoteQueryReads(size_t rows) { Hooks().queryReads = rows; }

}  // namespace zrds

using zrds::Hooks;
using zrds::State;

extern "C" {

ZRDS_API void zrdsTestReset(void) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  Hooks() = {};
}

ZRDS_API DWORD zrdsTestCallCount(const char *function) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  auto it = function ? Hooks().calls.find(function) : Hooks().calls.end();
  return it == Hooks().calls.end() ? 0 : it->second;
}

ZRDS_API void zrdsTestFailNext(const char *function, WORD error) {
  if (!function) return;
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (error)
    Hooks().failNext[function] = error;
  else
    Hooks().failNext.erase(function);
}

ZRDS_API void zrdsTestLoseConnectionAfter(DWORD calls) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  Hooks().loseArmed = true;
  Hooks().loseAfter = calls;
  Hooks().lost = false;
}

ZRDS_API WORD zrdsTestScript(const char *function, const ZRDS_TEST_ANSWER *answer) {
  if (!function || !answer) return ZRDS_E_ARGUMENT;
  const zrds::Scriptable *call = zrds::FindScriptable(function);
  if (!call) return ZRDS_E_NOT_SUPPORTED;
  if (!zrds::Fits(*answer, *call)) return ZRDS_E_ARGUMENT;
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  try {
    Hooks().scripts[function].push_back(zrds::Copy(*answer));
  } catch (const std::bad_alloc &) {
    return ZRDS_E_NO_MEMORY;
  }
  return 0;
}

ZRDS_API void zrdsTestClearScripts(const char *function) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (function)
    Hooks().scripts.erase(function);
  else
    Hooks().scripts.clear();
}

ZRDS_API void zrdsTestLastRequest(const BYTE **bytes, DWORD *length) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (bytes) *bytes = Hooks().lastRequest.empty() ? nullptr : Hooks().lastRequest.data();
  if (length) *length = static_cast<DWORD>(Hooks().lastRequest.size());
}

namespace {

// A kept copy handed out under the state's lock.
void HandOut(std::vector<BYTE> zrds::TestHooks::*kept, const BYTE **bytes, DWORD *length) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  const std::vector<BYTE> &b = Hooks().*kept;
  if (bytes) *bytes = b.empty() ? nullptr : b.data();
  if (length) *length = static_cast<DWORD>(b.size());
}

}  // namespace

ZRDS_API void zrdsTestLastNameBlock(const BYTE **bytes, DWORD *length) {
  HandOut(&zrds::TestHooks::lastNameBlock, bytes, length);
}

ZRDS_API void zrdsTestLastQuery(const BYTE **bytes, DWORD *length) {
  HandOut(&zrds::TestHooks::lastQuery, bytes, length);
}

ZRDS_API DWORD zrdsTestLastQueryReads(void) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  return static_cast<DWORD>(std::min<size_t>(Hooks().queryReads, 0xFFFFFFFF));
}

ZRDS_API void zrdsTestLimitQueryReads(DWORD rows) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  Hooks().queryReadLimit = rows;
}

}  // extern "C"
