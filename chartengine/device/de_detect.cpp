// Recording of detection nodes for the drawing procedures, into the list
// the environment addresses. The nodes take the layout of the core's
// detection lists (graph.h), which free the point lists their nodes own.
#include <cstring>

#include "drawenv.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Detectiv";
constexpr INT32 kFirstListBytes = 4096;
constexpr INT32 kGrowStep = 2048;
constexpr INT32 kMaxNodeBytes = 65535;
constexpr INT16 kOutOfMemory = 8;
constexpr INT16 kNoNodeId = 9999;

bool KeepsPointList(INT16 kind) { return kind == kDetPolygon || kind == kDetEffectsPolygon; }

Rect32 BoundsOfPoints(const Point32 &a, const Point32 &b) {
    return {a.x < b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.x > b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
}

// The bounds of a shape record: its rectangle, which leads every record
// but the line's and the point lists'.
Rect32 ShapeBounds(INT16 kind, const void *shape) {
    Rect32 r{};
    if (kind == kDetLine) {
        Point32 p[2];
        std::memcpy(p, shape, sizeof p);
        return BoundsOfPoints(p[0], p[1]);
    }
    if (KeepsPointList(kind)) {
        GetPolyPtrBounds(*static_cast<const PolyHandle *>(shape), &r);
        return r;
    }
    std::memcpy(&r, shape, sizeof r);
    return r;
}

// A list with room for `bytes` more, made or grown by whole steps.
BYTE *ListWithRoom(MEMHDL *phList, INT32 bytes) {
    if (!*phList) {
        MEMHDL h = _AllocHandleClear(kFirstListBytes, kModule, __LINE__);
        if (!h) return nullptr;
        const DetListHeader header{kFirstListBytes, kFirstListBytes - 16, 16, 0};
        std::memcpy(h, &header, sizeof header);
        *phList = h;
    }
    DetListHeader header;
    std::memcpy(&header, *phList, sizeof header);
    if (header.nFreeBytes < bytes) {
        const INT32 steps = (bytes - header.nFreeBytes + kGrowStep - 1) / kGrowStep;
        if (!ReAllocHandleClear(phList, header.nByteSize + steps * kGrowStep)) return nullptr;
        header.nByteSize += steps * kGrowStep;
        header.nFreeBytes += steps * kGrowStep;
        std::memcpy(*phList, &header, sizeof header);
    }
    return reinterpret_cast<BYTE *>(*phList);
}

// A segment's outline for hit tests: the point list of its two ends.
PolyHandle SegmentOutline(const void *shape) {
    Point32 p[2];
    std::memcpy(p, shape, sizeof p);
    PolyHandle poly = AllocPolyHandle(2);
    if (!poly) return nullptr;
    AddPolyPoint(&poly, static_cast<INT16>(p[0].x), static_cast<INT16>(p[0].y), 1);
    AddPolyPoint(&poly, static_cast<INT16>(p[1].x), static_cast<INT16>(p[1].y), 0);
    return poly;
}

}  // namespace

namespace vzdevice {

INT16 InsertDetNode(DrawEnvironment *env, INT16 kind, INT16 objectId, INT16 series, INT16 group,
                    INT16 extraLength, const void *extra, AreaInst *area, LineInst *line,
                    FontInst *third, const void *shape, INT32 shapeBytes) {
    const bool ownsList = KeepsPointList(kind);
    auto release = [&] {
        if (ownsList) FreePolyHandle(*static_cast<const PolyHandle *>(shape));
    };
    if (env->nDrawProcsMode == kProcsRasterExport || objectId == kNoNodeId || !env->phDetList ||
        (env->pfnDetHook && !env->pfnDetHook(env, kind, objectId, series, group))) {
        release();
        return 0;
    }
    const INT32 extraBytes = extra && extraLength > 0 ? extraLength : 0;
    const INT32 n = static_cast<INT32>(sizeof(DetNode)) + extraBytes;
    const INT32 reserved = n + n % 8;
    if (reserved > kMaxNodeBytes) {
        _assert(0, "byteCount < uMaxByteCount", kModule, __LINE__);
        release();
        return 0;
    }
    PolyHandle outline = nullptr;
    if (kind == kDetLine && !(outline = SegmentOutline(shape))) return kOutOfMemory;
    BYTE *base = ListWithRoom(env->phDetList, reserved);
    if (!base) {
        FreePolyHandle(outline);
        return kOutOfMemory;
    }
    DetListHeader header;
    std::memcpy(&header, base, sizeof header);
    DetNode node{};
    node.oNext = header.oFirst;
    node.kind = kind;
    node.objectId = objectId;
    node.series = series;
    node.group = group;
    node.bounds = ShapeBounds(kind, shape);
    node.pArea = area;
    node.pLine = line;
    node.pFont = third;
    if (ownsList)
        node.shape.hPoly = reinterpret_cast<MEMHDL>(*static_cast<const PolyHandle *>(shape));
    else if (outline)
        node.shape.hPoly = reinterpret_cast<MEMHDL>(outline);
    else
        std::memcpy(node.shape.raw, shape,
                    static_cast<size_t>(shapeBytes < INT32{sizeof node.shape.raw} ? shapeBytes : sizeof node.shape.raw));
    node.extraLength = static_cast<INT16>(extraBytes);
    std::memcpy(base + header.oEnd, &node, sizeof node);
    if (extraBytes) std::memcpy(base + header.oEnd + sizeof node, extra, static_cast<size_t>(extraBytes));
    header.oFirst = header.oEnd;
    header.oEnd += reserved;
    header.nFreeBytes -= reserved;
    std::memcpy(base, &header, sizeof header);
    vzcore::CountDetNode(reserved);
    return 0;
}

}  // namespace vzdevice
