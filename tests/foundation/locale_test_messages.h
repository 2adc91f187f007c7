// A small message table for the locale tests, installed through the class
// library's message resolver for the life of a scope.
#pragma once

#include "MessageText.h"

class LocaleTestMessages {
public:
  static constexpr UINT kOpenIn = 90001;     // "open %1 in %2"
  static constexpr UINT kTwice = 90002;      // "%1 and %1"
  static constexpr UINT kTen = 90003;        // "%10|%1"
  static constexpr UINT kSelfRef = 90004;    // "%1-%2"

  LocaleTestMessages() { SetMessageResolver(&Resolve); }
  ~LocaleTestMessages() { SetMessageResolver(nullptr); }

  static CString Resolve(UINT id) {
    switch (id) {
    case 4208: return "K";
    case 4209: return "M";
    case 4447: return "There are invalid formatting characters in the specified number. Do you mean %XXX% instead?";
    case kOpenIn: return "open %1 in %2";
    case kTwice: return "%1 and %1";
    case kTen: return "%10|%1";
    case kSelfRef: return "%1-%2";
    default: return UnknownMessageText(id);
    }
  }
};
