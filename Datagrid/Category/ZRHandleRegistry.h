// 32-bit handles for objects that byte code refers to while they live (the
// nested-expression reference of category expressions). A stream carries the
// handle in four bytes; only a live, registered object can be reached through
// it, so a stale or forged reference finds nothing instead of a dangling
// address.
#pragma once

#include "wintypes.h"

class CZRHandleRegistry {
public:
  // A handle for the object: never 0 and never one that is still live.
  static DWORD Register(void *pObject);
  // The handle names nothing afterwards; unknown handles are ignored.
  static void Unregister(DWORD dwHandle);
  // The live object of a handle, or null.
  static void *Lookup(DWORD dwHandle);
  static int GetLiveCount();
};
