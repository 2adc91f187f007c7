// libFuzzer target: the bytes as an annotation clipboard block, unpacked
// into a graph that already holds an annotation, with a selection list and
// a detection-only environment. Whatever the block says, unpacking must
// answer 0 or 1 without a crash, overrun or leak, and a block it takes must
// pack again. A packed block unpacks into a fresh graph, and from the
// second packing on packs to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawenv.h"
#include "graph.h"

namespace {

std::string Bytes(MEMHDL block) {
  return std::string(static_cast<const char *>(LockHandle(block)), SizeOfHandle(block));
}

// The block unpacked into a fresh graph where it lies, and packed again;
// empty when the block is refused.
std::string Repack(const std::string &bytes) {
  std::string again;
  Graph *graph = AllocGraphPtr();
  SelList *list = Select_AllocList();
  MEMHDL block = nullptr;
  if (graph && list && Ptr2Handle(bytes.data(), &block, static_cast<INT32>(bytes.size()))) {
    if (UnpackAndSelectAnodes(nullptr, graph, list, block, 0) == 1) {
      if (MEMHDL packed = PackSelectedAnodes(graph, list)) {
        again = Bytes(packed);
        _FreeHandle(packed, "fuzz", __LINE__);
      }
    }
    _FreeHandle(block, "fuzz", __LINE__);
  }
  if (list) Select_FreeList(list);
  if (graph) FreeGraphPtr(graph);
  return again;
}

void CheckRepack(MEMHDL packed) {
  const std::string second = Repack(Bytes(packed));
  if (second.empty()) std::abort();
  if (Repack(second) != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 20) return 0;
  Graph *graph = AllocGraphPtr();
  SelList *list = Select_AllocList();
  DrawEnvironment *env = AllocDrawEnvPtr(nullptr, 0);
  if (graph && list && env) {
    const Rect32 dest{0, 0, 639, 479};
    DESetDestRect(env, &dest);
    DESetDrawProcs(env, 1);
    DESetDetList(env, &graph->layers[kLayerAnnotation].hDetList);
    Rect32 r{0, 100, 100, 0};
    CreateAnode(graph, 1036, &r, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    MEMHDL block = nullptr;
    if (Ptr2Handle(data, &block, static_cast<INT32>(size))) {
      if (UnpackAndSelectAnodes(env, graph, list, block, static_cast<INT16>(size % 3)) == 1) {
        DrawAllAnodes(env, graph);
        if (MEMHDL again = PackSelectedAnodes(graph, list)) {
          CheckRepack(again);
          _FreeHandle(again, "fuzz", __LINE__);
        }
      }
      _FreeHandle(block, "fuzz", __LINE__);
    }
  }
  if (env) FreeDrawEnvPtr(env);
  if (list) Select_FreeList(list);
  if (graph) FreeGraphPtr(graph);
  return 0;
}
