/*
 * Turns a null result from malloc or realloc into a thrown CMemoryException.
 */
#include "MemoryException.h"

#include <cstdlib>

void ThrowMemoryException() { throw CMemoryException(); }

void *CheckedMalloc(size_t bytes) {
  void *p = std::malloc(bytes ? bytes : 1);
  if (!p) ThrowMemoryException();
  return p;
}

void *CheckedRealloc(void *block, size_t bytes) {
  void *p = std::realloc(block, bytes ? bytes : 1);
  // The old block is still allocated and belongs to the caller.
  if (!p) ThrowMemoryException();
  return p;
}
