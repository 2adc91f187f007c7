// The state behind the test entry points of the test variant (built with
// ZRDS32_TESTING). The library that ships has none of it.
#pragma once

#ifndef ZRDS32_TESTING
#error "test hooks belong to the test variant only"
#endif

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Client.h"

namespace zrds {

// An answer a test queued for a call, given in place of the cube's. Which of
// the outputs a call takes depends on the call; the others stay empty.
struct ScriptedAnswer {
  WORD status = 0;
  std::vector<BYTE> record;
  std::vector<DWORD> ids;
  std::string text;
  DWORD value = 0;
  DWORD repeat = 1;  // calls it still answers
  const char *call = nullptr;  // the call it answered
};

// The next scripted answer of the running call, taken from its queue.
std::optional<ScriptedAnswer> TakeScripted();

// The output a scripted answer gives a call that writes a T; a failing
// answer throws its status.
template <class T>
T ScriptedOutput(const ScriptedAnswer &s) {
  if (s.status) throw CallError{s.status, s.call ? s.call : ""};
  if constexpr (std::is_same_v<T, std::vector<DWORD>>) {
    return s.ids;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return s.text;
  } else if constexpr (std::is_same_v<T, DWORD>) {
    return s.value;
  } else {
    static_assert(std::is_trivially_copyable_v<T>);
    if (s.record.size() != sizeof(T)) throw CallError{ZRDS_E_ARGUMENT, "scripted record size"};
    T record;
    std::memcpy(&record, s.record.data(), sizeof record);
    return record;
  }
}

}  // namespace zrds
