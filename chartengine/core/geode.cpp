// Mobility of chart objects and the rectangle geodes of movable nodes: a
// geode remembers which object a node stands for and the attribute code
// through which its rectangle is set.
#include <algorithm>
#include <cstring>

#include "attr.h"
#include "graph.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "Geode";
constexpr INT16 kRectGeode = 7;
using vzcodes::kMissingArgument;

struct Mobility {
    INT16 objectId;
    INT16 code;
};

// Frame, footnote, subtitle, title, legend and the three axis titles.
constexpr Mobility kFixed[] = {{2, 492}, {3, 491}, {4, 493}, {5, 494}, {6, 52}, {293, 54}, {299, 55}, {305, 56}};
constexpr Mobility k3D[] = {{6, 286}, {516, 285}, {535, 287}, {556, 288}, {562, 289}};

template <size_t N>
INT16 Lookup(const Mobility (&table)[N], INT16 objectId) {
    for (const Mobility &m : table)
        if (m.objectId == objectId) return m.code;
    return 0;
}

}  // namespace

extern "C" {

INT16 GetObjectMobilityCommon(Graph *, INT16 objectId) { return Lookup(kFixed, objectId); }

INT16 GetObjectMobility2D(Graph *, INT16 objectId) { return Lookup(kFixed, objectId); }

INT16 GetObjectMobility3D(Graph *, INT16 objectId) { return Lookup(k3D, objectId); }

// The fixed list first; other objects ask slot 2 of their class
// (annotations and text charts have none).
INT16 GetObjectMobility(Graph *graph, INT16 objectId) {
    if (INT16 code = Lookup(kFixed, objectId)) return code;
    return vzattr::ClassMobility(graph, objectId);
}

INT16 IsDetNodeRefMoveable(Graph *graph, const DetNodeRef *ref) {
    const DetNode *node = LockDetNodeRef(ref);
    return node ? GetObjectMobility(graph, node->objectId) : 0;
}

MEMHDL GetGeodeHdlFromDetNodeRef(Graph *graph, const DetNodeRef *ref) {
    const DetNode *node = LockDetNodeRef(ref);
    if (!node) return nullptr;
    const INT16 code = GetObjectMobility(graph, node->objectId);
    if (!code) return nullptr;
    MEMHDL h = _AllocHandleClear(static_cast<INT32>(sizeof(GeodeRec)), kModule, __LINE__);
    if (!h) return nullptr;
    GeodeRec geode{};
    geode.nType = kRectGeode;
    geode.ref = *ref;
    geode.pGraph = graph;
    geode.layer = ref->layer;
    geode.nMobility = code;
    geode.bounds = node->bounds;
    std::memcpy(h, &geode, sizeof geode);
    return h;
}

void FreeGeode(MEMHDL geode) {
    if (geode) _FreeHandle(geode, kModule, __LINE__);
}

INT16 GetGeodeType(MEMHDL geode) { return geode ? static_cast<const GeodeRec *>(LockHandle(geode))->nType : 0; }

INT16 GetRectGeodeInfo(MEMHDL geode, Rect32 *rect) {
    if (!geode || !rect) return kMissingArgument;
    *rect = static_cast<const GeodeRec *>(LockHandle(geode))->bounds;
    return 0;
}

// Moves the object: its mobility code set on a one-item selection of its
// node, then the code's SetBounds slot, and the frame as the last resort.
INT16 SetRectGeodeInfo(MEMHDL geode, const Rect32 *rect) {
    if (!geode || !rect) return kMissingArgument;
    auto *g = static_cast<GeodeRec *>(LockHandle(geode));
    Graph *graph = g->pGraph;
    auto clip = [](INT32 v) { return static_cast<INT16>(std::clamp<INT32>(v, -32768, 32767)); };
    Box16 box = {clip(rect->left), clip(rect->top), clip(rect->right), clip(rect->bottom)};
    INT16 result = 0;
    if (SelList *list = Select_AllocList()) {
        if (Select_AddItem(graph, list, &g->ref)) result = SetGraphAttrSL(graph, list, g->nMobility, &box);
        Select_FreeList(list);
    }
    if (vzattr::ClassSetBounds(graph, g->nMobility, &box) || SetBoundsCommon(graph, g->nMobility, &box)) result = 1;
    if (result == 1) g->bounds = *rect;
    return result == 1 ? 1 : 0;
}

}  // extern "C"
