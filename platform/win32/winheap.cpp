/*
 * Serves each request by size. Up to 4096 bytes after rounding, a block comes from the free list
 * of its size class or is carved from the newest chunk; a larger one gets a malloc of its own on a
 * linked list. A 16-byte header before the payload records size, class and state, and free, resize
 * and size queries start by reading it back. Freed small blocks stay in their chunk for reuse by
 * the same class, while freed large ones go straight back to malloc.
 */
#include "winheap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VQ_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VQ_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VQ_POISON(p, n) ((void)(p), (void)(n))
#define VQ_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kSmallLimit = 4096;                 // larger blocks get an allocation each
constexpr size_t kClasses = kSmallLimit / kAlign;    // one free list per 16-byte size class
constexpr size_t kMaxChunk = size_t(1) << 20;
constexpr uint32_t kHeapMagic = 0x50414548;          // "HEAP"
constexpr uint32_t kLiveMagic = 0x4B434F4C;          // "LOCK"
constexpr uint32_t kFreeMagic = 0x45455246;          // "FREE"
constexpr uint32_t kLargeClass = UINT32_MAX;

// Precedes every block; keeps the payload 16-byte aligned.
struct alignas(kAlign) BlockHeader {
  uint64_t size;   // requested bytes
  // Stays valid after a small block is freed: HeapValidate needs it to step over dead blocks, and
  // CarveSmall reuses it unchanged.
  uint32_t cls;    // size class, or kLargeClass
  uint32_t magic;  // kLiveMagic while allocated
};
static_assert(sizeof(BlockHeader) == 16);

// A large block's own allocation: links, then the header, then the payload.
struct alignas(kAlign) LargeLink {
  LargeLink *prev;
  LargeLink *next;
};
static_assert(sizeof(LargeLink) == 16);

struct alignas(kAlign) Chunk {
  Chunk *next;
  size_t size;  // bytes behind the chunk header
  size_t used;
};

struct Heap {
  uint32_t magic;
  Chunk *chunks;  // newest first; carving happens in the newest
  size_t nextChunkSize;
  LargeLink *large;
  // One singly linked list per class; the link sits in the first bytes of each freed payload.
  void *freeLists[kClasses];
};

size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
char *ChunkData(Chunk *c) { return reinterpret_cast<char *>(c + 1); }
BlockHeader *HeaderOf(LPCVOID block) {
  return reinterpret_cast<BlockHeader *>(const_cast<char *>(static_cast<const char *>(block))) - 1;
}
// Class 0 holds 16 bytes and class 255 holds 4096; HeapAlloc computes the inverse.
size_t ClassCapacity(uint32_t cls) { return (size_t(cls) + 1) * kAlign; }

Heap *AsHeap(HANDLE handle) {
  auto *heap = static_cast<Heap *>(handle);
  return heap && heap->magic == kHeapMagic ? heap : nullptr;
}

bool AddChunk(Heap *heap, size_t minBytes) {
  // The larger of the two, because one block can exceed the planned size: a 4096-byte block needs
  // 4112 with its header, more than a first chunk of 4096.
  size_t size = heap->nextChunkSize > minBytes ? heap->nextChunkSize : minBytes;
  auto *chunk = static_cast<Chunk *>(std::malloc(sizeof(Chunk) + size));
  if (!chunk) return false;
  chunk->next = heap->chunks;
  chunk->size = size;
  chunk->used = 0;
  heap->chunks = chunk;
  if (heap->nextChunkSize < kMaxChunk) heap->nextChunkSize *= 2;
  // The whole chunk starts poisoned; HeapAlloc opens a payload only as far as it was requested.
  VQ_POISON(ChunkData(chunk), size);
  return true;
}

BlockHeader *CarveSmall(Heap *heap, uint32_t cls) {
  size_t need = sizeof(BlockHeader) + ClassCapacity(cls);
  if (void *reuse = heap->freeLists[cls]) {
    BlockHeader *header = HeaderOf(reuse);
    VQ_UNPOISON(reuse, sizeof(void *));
    heap->freeLists[cls] = *static_cast<void **>(reuse);
    return header;
  }
  Chunk *chunk = heap->chunks;
  // When the newest chunk is too full, a new one goes in front, and the unused tail of the old
  // chunk is not carved again.
  if (!chunk || chunk->size - chunk->used < need) {
    if (!AddChunk(heap, need)) return nullptr;
    chunk = heap->chunks;
  }
  auto *header = reinterpret_cast<BlockHeader *>(ChunkData(chunk) + chunk->used);
  chunk->used += need;
  VQ_UNPOISON(header, sizeof(BlockHeader));
  header->cls = cls;
  return header;
}

BlockHeader *AllocLarge(Heap *heap, size_t bytes) {
  if (bytes > SIZE_MAX - sizeof(LargeLink) - sizeof(BlockHeader)) return nullptr;
  auto *link = static_cast<LargeLink *>(std::malloc(sizeof(LargeLink) + sizeof(BlockHeader) + bytes));
  if (!link) return nullptr;
  link->prev = nullptr;
  link->next = heap->large;
  if (heap->large) heap->large->prev = link;
  heap->large = link;
  auto *header = reinterpret_cast<BlockHeader *>(link + 1);
  header->cls = kLargeClass;
  return header;
}

LargeLink *LinkOf(BlockHeader *header) { return reinterpret_cast<LargeLink *>(header) - 1; }

void FreeLarge(Heap *heap, BlockHeader *header) {
  LargeLink *link = LinkOf(header);
  if (link->prev) link->prev->next = link->next; else heap->large = link->next;
  if (link->next) link->next->prev = link->prev;
  std::free(link);
}

// The header of a live block of this heap, or null.
BlockHeader *LiveHeader(Heap *heap, LPCVOID block) {
  // HeaderOf looks just before the pointer, so null and misaligned ones are turned away first;
  // beyond that, the 16 bytes in front of block must be readable.
  if (!heap || !block || reinterpret_cast<uintptr_t>(block) % kAlign) return nullptr;
  BlockHeader *header = HeaderOf(block);
  return header->magic == kLiveMagic ? header : nullptr;
}

size_t Capacity(const BlockHeader *header) {
  return header->cls == kLargeClass ? size_t(header->size) : ClassCapacity(header->cls);
}

}  // namespace

HANDLE HeapCreate(DWORD, size_t initialSize, size_t) {
  // calloc leaves the chunk, large and free lists empty; the first chunk is allocated when a small
  // block first needs it.
  auto *heap = static_cast<Heap *>(std::calloc(1, sizeof(Heap)));
  if (!heap) return nullptr;
  heap->magic = kHeapMagic;
  heap->nextChunkSize = RoundUp(initialSize < 4096 ? 4096 : initialSize);
  if (heap->nextChunkSize > kMaxChunk) heap->nextChunkSize = kMaxChunk;
  return heap;
}

BOOL HeapDestroy(HANDLE handle) {
  Heap *heap = AsHeap(handle);
  if (!heap) return FALSE;
  for (Chunk *c = heap->chunks; c;) {
    Chunk *next = c->next;
    VQ_UNPOISON(ChunkData(c), c->size);
    std::free(c);
    c = next;
  }
  for (LargeLink *l = heap->large; l;) {
    LargeLink *next = l->next;
    std::free(l);
    l = next;
  }
  heap->magic = 0;
  std::free(heap);
  return TRUE;
}

LPVOID HeapAlloc(HANDLE handle, DWORD flags, size_t bytes) {
  Heap *heap = AsHeap(handle);
  if (!heap) return nullptr;
  // Zero bytes still get a block of their own, of 16 bytes.
  size_t capacity = RoundUp(bytes ? bytes : 1);
  // Catches the wrap: SIZE_MAX rounds up to 0, which would give an index outside the free lists.
  if (capacity < bytes) return nullptr;
  BlockHeader *header = capacity <= kSmallLimit ? CarveSmall(heap, uint32_t(capacity / kAlign - 1))
                                                : AllocLarge(heap, bytes);
  if (!header) return nullptr;
  header->size = bytes;
  header->magic = kLiveMagic;
  void *payload = header + 1;
  VQ_UNPOISON(payload, bytes);
  if (flags & HEAP_ZERO_MEMORY) std::memset(payload, 0, bytes);
  return payload;
}

BOOL HeapFree(HANDLE handle, DWORD, LPVOID block) {
  Heap *heap = AsHeap(handle);
  BlockHeader *header = LiveHeader(heap, block);
  if (!header) return FALSE;
  // A second free of a small block finds this mark and returns FALSE, until the block is handed
  // out again.
  header->magic = kFreeMagic;
  if (header->cls == kLargeClass) {
    FreeLarge(heap, header);
    return TRUE;
  }
  // The request may have been shorter than a pointer, so the link's bytes are opened before the
  // write; even the smallest class has room for it.
  VQ_UNPOISON(block, sizeof(void *));
  *static_cast<void **>(block) = heap->freeLists[header->cls];
  heap->freeLists[header->cls] = block;
  VQ_POISON(block, ClassCapacity(header->cls));
  return TRUE;
}

LPVOID HeapReAlloc(HANDLE handle, DWORD flags, LPVOID block, size_t bytes) {
  Heap *heap = AsHeap(handle);
  BlockHeader *header = LiveHeader(heap, block);
  if (!header) return nullptr;
  size_t oldSize = size_t(header->size);
  // A 20-byte block sits in class 1 and can grow to 32 bytes in place. A large block is moved for
  // any new size, smaller ones included.
  if (header->cls != kLargeClass && bytes <= Capacity(header)) {
    VQ_UNPOISON(block, bytes);
    if (bytes < oldSize) VQ_POISON(static_cast<char *>(block) + bytes, oldSize - bytes);
    if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize) std::memset(static_cast<char *>(block) + oldSize, 0, bytes - oldSize);
    header->size = bytes;
    return block;
  }
  // The old block is freed only after the copy, so a failed allocation leaves it as it was. With
  // HEAP_ZERO_MEMORY the new block is zeroed first, which covers the bytes past the copied part.
  void *moved = HeapAlloc(handle, flags, bytes);
  if (!moved) return nullptr;
  std::memcpy(moved, block, oldSize < bytes ? oldSize : bytes);
  HeapFree(handle, 0, block);
  return moved;
}

BOOL HeapValidate(HANDLE handle, DWORD, LPCVOID block) {
  Heap *heap = AsHeap(handle);
  if (!heap) return FALSE;
  if (!block) return TRUE;
  auto *p = static_cast<const char *>(block);
  // Freed large blocks leave this list, so being found here means live; only addresses are
  // compared and p is not read.
  for (LargeLink *l = heap->large; l; l = l->next)
    if (p == reinterpret_cast<const char *>(l + 1) + sizeof(BlockHeader)) return TRUE;
  for (Chunk *c = heap->chunks; c; c = c->next) {
    const char *data = ChunkData(c);
    if (p < data + sizeof(BlockHeader) || p >= data + c->used) continue;
    // Walk the chunk's blocks: only a block start counts.
    for (const char *at = data; at < data + c->used;) {
      const auto *header = reinterpret_cast<const BlockHeader *>(at);
      if (at + sizeof(BlockHeader) == p) return header->magic == kLiveMagic;
      // Blocks lie back to back: a 20-byte one advances 16 + 32 = 48 bytes to the next header.
      at += sizeof(BlockHeader) + ClassCapacity(header->cls);
    }
    return FALSE;
  }
  return FALSE;
}

size_t HeapSize(HANDLE handle, DWORD, LPCVOID block) {
  BlockHeader *header = LiveHeader(AsHeap(handle), block);
  return header ? size_t(header->size) : size_t(-1);
}
