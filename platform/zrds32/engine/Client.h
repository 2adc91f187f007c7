// The client's process-wide state and the frame every client call runs in.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "CubeSource.h"
#include "zrds32.h"

namespace zrds {

struct ErrorRecord {
  WORD code = 0;
  std::string detail;  // what the failure was about; never a secret
};

// What one zrdsGetOpenInfo hands out; released as a whole.
struct OpenInfoBlock {
  std::vector<ZRDS_DIMENSION> dimensions;
  std::vector<ZRDS_CATEGORY> roots;
  std::vector<ZRDS_LEVEL> levels;
  std::vector<ZRDS_MEASURE> measures;
  std::vector<ZRDS_CURRENCY> currencies;
  std::vector<BYTE> optionBlock;
  ZRDS_CUBE_STATUS status{};
};

struct OpenCube {
  WORD handle = 0;
  std::string path;
  std::unique_ptr<CubeSource> source;
  DWORD classMask = ZRDS_CLASS_ALL;
  std::map<DWORD, DWORD> displayCurrency;  // measure id -> currency id
  // Keyed by the address of the block's status record, which the caller's
  // result record points at.
  std::map<const void *, std::unique_ptr<OpenInfoBlock>> openInfos;
  ErrorRecord error;

  // The status bits of categories the current class mask does not deliver.
  DWORD Hidden() const { return (classMask & ZRDS_CLASS_CALCULATED) ? DWORD{0} : DWORD{ZRDS_STATUS_CALCULATED}; }
};

// An answer a test queued for a call, given in place of the cube's. Which of
// the outputs a call takes depends on the call; the others stay empty.
struct ScriptedAnswer {
  WORD status = 0;
  std::vector<BYTE> record;
  std::vector<DWORD> ids;
  std::string text;
  DWORD value = 0;
  DWORD repeat = 1;  // calls it still answers
};

struct TestHooks {
  std::map<std::string, DWORD> calls;
  std::map<std::string, WORD> failNext;
  bool loseArmed = false;
  DWORD loseAfter = 0;
  bool lost = false;
  std::vector<BYTE> lastRequest;
  std::vector<BYTE> lastNameBlock;  // the last name-resolution block received
  std::map<std::string, std::deque<ScriptedAnswer>> scripts;
  const char *running = nullptr;  // the call in progress; its scripts answer it
};

struct ClientState {
  std::mutex mutex;
  DWORD client = 0;
  DWORD nextClient = 0x5A000001;
  DWORD options = 0;
  std::map<WORD, std::unique_ptr<OpenCube>> cubes;
  WORD nextHandle = 1;
  ErrorRecord lastError;
  TestHooks hooks;

  OpenCube *Find(WORD handle) {
    auto it = cubes.find(handle);
    return it == cubes.end() ? nullptr : it->second.get();
  }
};

ClientState &State();

// A failure a call body reports with its detail.
struct CallError {
  WORD code;
  std::string detail;
};

// Records a failure for zrdsGetError / zrdsExplain and answers its code.
WORD Fail(ClientState &st, OpenCube *cube, WORD code, std::string detail = {});

// Runs a body, turning what it throws into recorded failures.
template <class F>
WORD Guarded(ClientState &st, OpenCube *cube, F &&body) {
  try {
    WORD rc = body();
    return rc ? Fail(st, cube, rc) : 0;
  } catch (const CallError &e) {
    return Fail(st, cube, e.code, e.detail);
  } catch (const SourceError &e) {
    return Fail(st, cube, ZRDS_E_CUBE_UNREADABLE, e.what());
  } catch (const std::bad_alloc &) {
    return Fail(st, cube, ZRDS_E_NO_MEMORY);
  }
}

// Counts the call, notes it as the running call and answers an injected
// failure for it (0 when none).
WORD TakeInjected(ClientState &st, const char *function);
// The next scripted answer of the running call, taken from its queue.
std::optional<ScriptedAnswer> TakeScripted(ClientState &st);
// Counts down to a lost connection; true once it is lost.
bool ConnectionLost(ClientState &st);

// A call that needs no cube.
template <class F>
WORD ClientCall(const char *function, F &&body) {
  ClientState &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (WORD injected = TakeInjected(st, function)) return Fail(st, nullptr, injected, function);
  return Guarded(st, nullptr, [&] { return body(st); });
}

// A call on an open cube. `needsConnection` is false for the calls that
// still work once the connection is lost.
template <class F>
WORD CubeCall(const char *function, WORD handle, F &&body, bool needsConnection = true) {
  ClientState &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  OpenCube *cube = st.Find(handle);
  if (WORD injected = TakeInjected(st, function)) return Fail(st, cube, injected, function);
  if (needsConnection && ConnectionLost(st)) return Fail(st, cube, ZRDS_E_CONNECTION_LOST);
  if (!cube) return Fail(st, nullptr, ZRDS_E_BAD_HANDLE, "cube handle " + std::to_string(handle));
  return Guarded(st, cube, [&] { return body(*cube); });
}

// The text of an error code, without detail.
const char *ErrorText(WORD code);

}  // namespace zrds
