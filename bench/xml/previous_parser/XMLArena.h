// Memory for a parsed document's nodes, attributes and texts. It is taken
// from the global allocator in large blocks and given back all at once with
// the document's tree, so a large report costs a few allocations instead of
// several per element, and no free per node.
#pragma once

#include <cstddef>

class CXMLArena {
public:
  CXMLArena() = default;
  CXMLArena(const CXMLArena &) = delete;
  CXMLArena &operator=(const CXMLArena &) = delete;
  ~CXMLArena();

  // size bytes aligned for any node or attribute; null when memory ran out.
  void *Allocate(size_t size);
  // size bytes for characters; null when memory ran out.
  char *AllocateText(size_t size);
  // A zero-terminated copy of count characters; null when memory ran out.
  char *Copy(const char *pch, size_t count);

private:
  struct Block {
    Block *pNext;
  };
  char *Take(size_t size);
  char *TakeFromNewBlock(size_t size);

  Block *m_pBlocks = nullptr;
  char *m_pNext = nullptr;
  char *m_pEnd = nullptr;
  size_t m_nBlockSize = 0;
};
