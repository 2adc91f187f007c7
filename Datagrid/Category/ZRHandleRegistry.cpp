/*
 * Maps 32-bit handles to object addresses in one process-wide table, which keeps the bare address
 * and does not own the object.
 */
#include "ZRHandleRegistry.h"

#include <unordered_map>

#include "MemoryException.h"

namespace {

struct Registry {
  std::unordered_map<DWORD, void *> live;
  DWORD last = 0;
};

Registry &TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

DWORD CZRHandleRegistry::Register(void *pObject) {
  Registry &r = TheRegistry();
  // Keeps some nonzero number free, so the search below ends.
  if (r.live.size() >= 0xFFFFFFFEu) ThrowMemoryException();
  do {
    // After 0xFFFFFFFF the counter wraps to 0, which is passed over.
    ++r.last;
  } while (r.last == 0 || r.live.count(r.last));
  r.live.emplace(r.last, pObject);
  return r.last;
}

void CZRHandleRegistry::Unregister(DWORD dwHandle) { TheRegistry().live.erase(dwHandle); }

void *CZRHandleRegistry::Lookup(DWORD dwHandle) {
  Registry &r = TheRegistry();
  auto it = r.live.find(dwHandle);
  return it == r.live.end() ? nullptr : it->second;
}

int CZRHandleRegistry::GetLiveCount() { return int(TheRegistry().live.size()); }
