// libFuzzer target: the bytes as an annotation clipboard block, unpacked
// into a graph that already holds an annotation, with a selection list and
// a detection-only environment. Whatever the block says, unpacking must
// answer 0 or 1 without a crash, overrun or leak, and a block it takes must
// pack again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "drawenv.h"
#include "graph.h"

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
        if (MEMHDL again = PackSelectedAnodes(graph, list)) _FreeHandle(again, "fuzz", __LINE__);
      }
      _FreeHandle(block, "fuzz", __LINE__);
    }
  }
  if (env) FreeDrawEnvPtr(env);
  if (list) Select_FreeList(list);
  if (graph) FreeGraphPtr(graph);
  return 0;
}
