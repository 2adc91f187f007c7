#include <cstring>

#include "core_fixture.h"
#include "graph.h"

namespace {

// A list of three chained nodes: a polygon, a line and a rectangle, linked
// newest first as drawing links them; the oldest one's link is given.
MEMHDL ListWithNodes(INT32 brokenNext) {
    MEMHDL list = _AllocHandleClear(4096, "test", 1);
    auto *base = reinterpret_cast<BYTE *>(list);
    const INT32 step = 2 * static_cast<INT32>(sizeof(DetNode));
    const INT16 kinds[3] = {kDetPolygon, kDetLine, kDetRect};
    for (INT32 i = 0; i < 3; ++i) {
        auto *node = reinterpret_cast<DetNode *>(base + 16 + i * step);
        node->kind = kinds[i];
        node->oNext = i > 0 ? 16 + (i - 1) * step : brokenNext;
        if (kinds[i] != kDetRect) node->shape.hPoly = _AllocHandle(36, "test", 2);
    }
    DetListHeader header{4096, 4096 - 16 - 3 * step, 16 + 3 * step, 16 + 2 * step};
    std::memcpy(base, &header, sizeof header);
    return list;
}

// LeakSanitizer sees any point list the free missed.
TEST(DetectionLists, FreeingAListFreesItsNodesPointLists) {
    MEMHDL list = ListWithNodes(0);
    FreeDetListHandle(&list);
    EXPECT_EQ(list, nullptr);
    FreeDetListHandle(&list);
    FreeDetListHandle(nullptr);
}

TEST(DetectionLists, DamagedChainEndsTheWalk) {
    for (INT32 next : {16, 4090, -8, 100000}) {
        MEMHDL list = ListWithNodes(next);
        FreeDetListHandle(&list);
        EXPECT_EQ(list, nullptr);
    }
}

}  // namespace
