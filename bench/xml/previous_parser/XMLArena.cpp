#include "XMLArena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Small documents (a rich text, a chart's settings) stay small; a large
// report's blocks grow to a size where their count does not matter.
constexpr size_t kFirstBlock = 4096;
constexpr size_t kLargestBlock = size_t(1) << 20;
constexpr size_t kAlign = alignof(void *); // nodes and attributes hold pointers and sizes

} // namespace

CXMLArena::~CXMLArena() {
  while (m_pBlocks) {
    Block *next = m_pBlocks->pNext;
    free(m_pBlocks);
    m_pBlocks = next;
  }
}

void *CXMLArena::Allocate(size_t size) {
  size_t misaligned = reinterpret_cast<uintptr_t>(m_pNext) % kAlign;
  if (misaligned && static_cast<size_t>(m_pEnd - m_pNext) >= kAlign - misaligned)
    m_pNext += kAlign - misaligned;
  else if (misaligned)
    m_pNext = m_pEnd; // too little left to align: the next block starts aligned
  return Take(size);
}

char *CXMLArena::AllocateText(size_t size) { return Take(size); }

char *CXMLArena::Copy(const char *pch, size_t count) {
  if (count == SIZE_MAX)
    return nullptr;
  char *p = Take(count + 1);
  if (p) {
    if (count)
      memcpy(p, pch, count);
    p[count] = 0;
  }
  return p;
}

char *CXMLArena::Take(size_t size) {
  if (size <= static_cast<size_t>(m_pEnd - m_pNext)) {
    char *p = m_pNext;
    m_pNext += size;
    return p;
  }
  return TakeFromNewBlock(size);
}

// Blocks start aligned behind their header. A request larger than a
// quarter of the usual block gets a block of its own, so the current
// block's rest is not thrown away for it.
char *CXMLArena::TakeFromNewBlock(size_t size) {
  constexpr size_t header = (sizeof(Block) + kAlign - 1) / kAlign * kAlign;
  size_t next = m_nBlockSize ? m_nBlockSize : kFirstBlock;
  bool own = size > next / 4;
  size_t bytes = own ? size : next;
  if (bytes > SIZE_MAX - header)
    return nullptr;
  Block *block = static_cast<Block *>(malloc(header + bytes));
  if (!block)
    return nullptr;
  char *data = reinterpret_cast<char *>(block) + header;
  if (own && m_pBlocks) { // behind the current block, which stays current
    block->pNext = m_pBlocks->pNext;
    m_pBlocks->pNext = block;
    return data;
  }
  block->pNext = m_pBlocks;
  m_pBlocks = block;
  if (own)
    return data;
  m_pNext = data + size;
  m_pEnd = data + bytes;
  m_nBlockSize = next < kLargestBlock ? next * 2 : next;
  return data;
}
