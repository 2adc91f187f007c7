// Detection lists: one block per drawing layer whose nodes are chained by
// offsets. Freeing a list frees the point lists its nodes own.
#include <cstring>

#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Detectiv";

bool OwnsPointList(INT16 kind) {
    return kind == kDetLine || kind == kDetPolygon || kind == kDetEffectsPolygon;
}

// The chain is followed only while every offset stays inside the block and
// moves forward through the nodes recorded, so a damaged chain ends the walk.
void FreeNodePointLists(MEMHDL list) {
    DetListHeader header;
    std::memcpy(&header, list, sizeof header);
    const INT32 size = SizeOfHandle(list);
    const INT32 limit = header.oEnd < size ? header.oEnd : size;
    BYTE *base = reinterpret_cast<BYTE *>(list);
    INT32 steps = 0;
    for (INT32 offset = header.oFirst;
         offset >= static_cast<INT32>(sizeof header) &&
         offset + static_cast<INT32>(sizeof(DetNode)) <= limit && steps < limit;
         ++steps) {
        auto *node = reinterpret_cast<DetNode *>(base + offset);
        if (OwnsPointList(node->kind) && node->shape.hPoly) {
            _FreeHandle(node->shape.hPoly, kModule, __LINE__);
            node->shape.hPoly = nullptr;
        }
        offset = node->oNext;
    }
}

}  // namespace

namespace vzcore {

void FreeDetList(MEMHDL *list) {
    if (!list || !*list) return;
    if (SizeOfHandle(*list) >= static_cast<INT32>(sizeof(DetListHeader))) FreeNodePointLists(*list);
    _FreeHandle(*list, kModule, __LINE__);
    *list = nullptr;
}

}  // namespace vzcore
