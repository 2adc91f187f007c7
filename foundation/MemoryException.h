// The class library's out-of-memory error. Allocation and growth failures
// raise it instead of handing out a null block; callers that must survive
// running out of memory catch it by reference.
#pragma once

#include <cstddef>
#include <new>

class CMemoryException : public std::bad_alloc {
public:
  const char *what() const noexcept override { return "out of memory"; }
};

// Raises CMemoryException.
[[noreturn]] void ThrowMemoryException();

// malloc/realloc that raise CMemoryException instead of returning null
// (a request of 0 bytes still yields a distinct block).
void *CheckedMalloc(size_t bytes);
void *CheckedRealloc(void *block, size_t bytes);
