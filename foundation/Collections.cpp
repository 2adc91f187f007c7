/*
 * Allocates and frees the chained raw blocks that lists and maps carve into nodes.
 */
#include "Collections.h"

#include <cstdlib>

CPlex *CPlex::Create(CPlex *&head, int nMax, size_t cbElement) {
  size_t bytes = collections_detail::CheckedBytes(size_t(nMax), cbElement);
  // Keeps the header-plus-payload sum below from wrapping.
  if (bytes > SIZE_MAX - sizeof(CPlex)) ThrowMemoryException();
  auto *block = static_cast<CPlex *>(CheckedMalloc(sizeof(CPlex) + bytes));
  block->pNext = head;
  head = block;
  return block;
}

void CPlex::FreeDataChain() {
  CPlex *block = this;
  while (block) {
    // Read before the free destroys the link.
    CPlex *next = block->pNext;
    std::free(block);
    block = next;
  }
}
