// Mobility of chart objects and the rectangle geodes of movable nodes: a
// geode remembers which object a node stands for and the attribute code
// through which its rectangle is set.
#include <cstring>

#include "graph.h"

namespace {

constexpr char kModule[] = "Geode";
constexpr INT16 kRectGeode = 7;
constexpr INT16 kMissing = 7;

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

// The engine class of an object id, as the class table is indexed: 0
// common, 1 two-dimensional, 2 pie, 3 three-dimensional, 4 annotations, 5
// text charts; -1 outside every range.
int ObjectClass(INT16 id) {
    if (id >= 1 && id <= 255) return 0;
    if (id >= 337 && id <= 345) return 2;
    if (id >= 256 && id <= 511) return 1;
    if (id >= 512 && id <= 767) return 3;
    if (id >= 1024 && id <= 1279) return 4;
    if (id >= 768 && id <= 1023) return 5;
    return -1;
}

}  // namespace

extern "C" {

INT16 GetObjectMobilityCommon(Graph *, INT16 objectId) { return Lookup(kFixed, objectId); }

INT16 GetObjectMobility2D(Graph *, INT16 objectId) { return Lookup(kFixed, objectId); }

INT16 GetObjectMobility3D(Graph *, INT16 objectId) { return Lookup(k3D, objectId); }

// The fixed list first; other objects ask their class (annotations and text
// charts have no answer).
INT16 GetObjectMobility(Graph *graph, INT16 objectId) {
    if (INT16 code = Lookup(kFixed, objectId)) return code;
    switch (ObjectClass(objectId)) {
        case 0:
            return GetObjectMobilityCommon(graph, objectId);
        case 1:
        case 2:
            return GetObjectMobility2D(graph, objectId);
        case 3:
            return GetObjectMobility3D(graph, objectId);
        default:
            return 0;
    }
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
    if (!geode || !rect) return kMissing;
    *rect = static_cast<const GeodeRec *>(LockHandle(geode))->bounds;
    return 0;
}

}  // extern "C"
