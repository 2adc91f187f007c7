// Private heaps: growable arenas of our own, each independent of the others
// and of the global allocator. Destroying a heap gives back everything that
// was allocated on it, freed or not. Not thread-safe (the callers are
// single-threaded).
#pragma once

#include <cstddef>

#include "wintypes.h"

#ifndef HEAP_ZERO_MEMORY
#define HEAP_ZERO_MEMORY 0x00000008
#endif

// A new heap with room for initialSize bytes before it grows; options and
// maximumSize are accepted for the callers' shape (heaps always grow).
// Null when the system gives no memory.
HANDLE HeapCreate(DWORD options, size_t initialSize, size_t maximumSize);
// Releases the heap and every block on it. FALSE for a null handle.
BOOL HeapDestroy(HANDLE heap);
// A block of bytes (16-byte aligned), zeroed with HEAP_ZERO_MEMORY; null when
// memory runs out.
LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
// Resizes a block, moving it when it must grow beyond its room. Null (the old
// block untouched) on failure. HEAP_ZERO_MEMORY zeroes the grown part.
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, size_t bytes);
// Returns a block to its heap. FALSE for a block that is not live there.
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// The requested size of a live block of the heap; (size_t)-1 for a block
// that is plainly not one (like the original, a freed or foreign block is
// the caller's fault and is not looked for).
size_t HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
// Diagnostics: TRUE when block is a live block of the heap (found by walking
// the heap, so it is safe on any pointer); with a null block, TRUE for a
// valid heap.
BOOL HeapValidate(HANDLE heap, DWORD flags, LPCVOID block);
