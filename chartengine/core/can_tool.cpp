// Annotation tools: rectangles, z-layers, id and detection mappings,
// selection of annotations and text-box ids.
#include <cstring>

#include "anode.h"
#include "vz_codes.h"

using namespace vzanno;

namespace {

constexpr char kModule[] = "Can_tool";
using vzcodes::kMissingArgument;
constexpr INT16 kErrNoDetNode = 1288;

bool InAnnotationIds(INT16 objectId) { return objectId >= kFirstAnnotation && objectId <= 1046; }

// The annotation layer's detection node of an annotation id; empty when
// there is none.
DetNodeRef FindDetRef(Graph *graph, INT16 id) {
    const MEMHDL list = graph->layers[kLayerAnnotation].hDetList;
    if (!list) return {};
    // A hit counts only when its object id is an annotation's and its series is the wanted id.
    // Otherwise the search goes on behind it, until a node has no successor. A found reference has
    // a nonzero offset, which is how AnodeID2DetRef tells it from an empty one.
    for (INT32 offset = MatchDetNode(list, -3, id, -3, 0); offset;) {
        const DetNode *node = MakeDetNodePtr(list, offset);
        if (node && InAnnotationIds(node->objectId) && node->series == id) return {kLayerAnnotation, list, offset};
        offset = node && node->oNext ? MatchNextDetNode(list, node->oNext, -3, id, -3, 0) : 0;
    }
    return {};
}

}  // namespace

namespace vzanno {

// Resolves an item in one of three ways: by the handle it carries, by text-box id, or by
// annotation id. The last two both use series, so the object id decides which kind of number it
// is. Items of other objects give nullptr, which callers use to skip them.
MEMHDL ItemAnode(Graph *graph, const SelItem *item) {
    if (!graph || !item) return nullptr;
    if (item->kind == kSelAnode) return item->handle;
    if (item->objectId == kTextBoxItem) return GetAnodeFromTextboxID(graph, item->series);
    if (InAnnotationIds(item->objectId)) return FindById(graph, item->series);
    return nullptr;
}

// Copies the node's present geometry into the item. Lines get two handles and their ends; other
// types get eight, and lineEnds is then left as it was.
void SyncItem(SelItem *item, MEMHDL node) {
    Anode *a = Node(node);
    item->handle = node;
    item->bounds = a->bounds;
    if (IsLineType(a->type)) {
        const AnodeLineBlock &l = LineOf(a);
        const INT32 ends[4] = {l.x1, l.y1, l.x2, l.y2};
        std::memcpy(item->lineEnds, ends, sizeof ends);
        item->nHandles = 2;
    } else {
        item->nHandles = 8;
    }
}

}  // namespace vzanno

extern "C" {

INT16 IsAnode(const DetNode *node) { return node && InAnnotationIds(node->objectId) ? 1 : 0; }

INT16 GetRectAnodeInfo(Graph *graph, INT16 id, Rect32 *rect) {
    MEMHDL h = FindById(graph, id);
    if (!h || !rect) return kMissingArgument;
    // Works on a copy, so the node keeps its bounds. A side without extent is opened by one unit:
    // top and bottom both 200 give bottom 199.
    Rect32 r = Node(h)->bounds;
    if (r.top == r.bottom) r.bottom = r.top - 1;
    if (r.left == r.right) r.right = r.left - 1;
    *rect = r;
    return 0;
}

INT16 SetRectAnodeInfo(Graph *graph, SelList *list, Rect32 *rect) {
    if (!graph || !rect) return kMissingArgument;
    // Code 385 treats the rectangle as end points for lines and as a target to scale into for
    // other types.
    const INT16 r = SetAttrAna(graph, list, 385, rect);
    SetUndoStatus(graph, 1);
    return r;
}

INT16 AnodeID2ZLayer(Graph *graph, INT16 id) {
    MEMHDL h = FindById(graph, id);
    return h ? AnodeToMessageNum(h) : 0;
}

INT16 ZLayer2AnodeID(Graph *graph, INT16 n) {
    MEMHDL h = MessageNumToAnode(graph, n);
    return h ? Node(h)->id : 0;
}

// Returns -1 when the reference leads to no annotation, whereas AnodeHdl2ID answers 0 for a
// missing node.
INT16 DetRef2AnodeID(const DetNodeRef *ref) {
    const DetNode *node = LockDetNodeRef(ref);
    return IsAnode(node) ? node->series : -1;
}

INT16 AnodeID2DetRef(Graph *graph, INT16 id, DetNodeRef *ref) {
    if (!graph || !ref) return kMissingArgument;
    *ref = FindDetRef(graph, id);
    if (ref->offset) return 0;
    xReportError(graph, kErrNoDetNode, 1, nullptr, kModule, __LINE__);
    return kErrNoDetNode;
}

INT16 AnodeHdl2ID(MEMHDL node) { return node ? Node(node)->id : 0; }

MEMHDL ID2AnodeHdl(Graph *graph, INT16 id) { return FindById(graph, id); }

// Adds a new item at the end of the list and returns it, or nullptr if the id has no node or
// memory runs out. The detection reference may stay empty, as the item finds its node by handle.
SelItem *SelectAnode_AddItem(Graph *graph, SelList *list, INT16 id) {
    if (!graph || !list || id == -1) return nullptr;
    MEMHDL h = FindById(graph, id);
    if (!h) return nullptr;
    auto *item = static_cast<SelItem *>(_AllocPtrClear(static_cast<INT32>(sizeof(SelItem)), kModule, __LINE__));
    if (!item) return nullptr;
    item->kind = kSelAnode;
    item->layer = kLayerAnnotation;
    item->objectId = ObjectIdOfType(Node(h)->type);
    item->series = id;
    item->group = -3;
    item->ref = FindDetRef(graph, id);
    // Must come before originalBounds is set, since it fills the bounds copied there.
    SyncItem(item, h);
    item->originalBounds = item->bounds;
    item->pList = list;
    // Walking the link fields instead of the items makes an empty list an ordinary case.
    SelItem **at = &list->pFirstItem;
    while (*at) at = &(*at)->pNext;
    *at = item;
    ++list->nItemCount;
    return item;
}

// Returns how many items were added, or -1 when an argument or the layer's detection list is
// missing. Nodes that Select_AddItem refuses are passed over and not counted.
INT16 SelectAnode_All(Graph *graph, SelList *list) {
    if (!graph || !list) return -1;
    const MEMHDL dl = graph->layers[kLayerAnnotation].hDetList;
    if (!dl) return -1;
    INT16 added = 0;
    for (INT32 offset = MatchDetNode(dl, -3, -3, -3, 0); offset;) {
        const DetNodeRef ref{kLayerAnnotation, dl, offset};
        if (Select_AddItem(graph, list, &ref)) ++added;
        const DetNode *node = MakeDetNodePtr(dl, offset);
        offset = node && node->oNext ? MatchNextDetNode(dl, node->oNext, -3, -3, -3, 0) : 0;
    }
    return added;
}

// The reverse of SyncItem: the ends held in the item are written to the node, and the new bounds
// go back to the item and, if wanted, to the caller.
INT16 SetLineItemPoints(Graph *graph, SelItem *item, Rect32 *bounds) {
    MEMHDL h = ItemAnode(graph, item);
    if (!h || !IsLineType(Node(h)->type)) return 0;
    Anode *a = Node(h);
    AnodeLineBlock &l = LineOf(a);
    l.x1 = item->lineEnds[0], l.y1 = item->lineEnds[1], l.x2 = item->lineEnds[2], l.y2 = item->lineEnds[3];
    RecalcBounds(a);
    item->bounds = a->bounds;
    if (bounds) *bounds = a->bounds;
    return 1;
}

INT16 ChangeXanTextboxID(Graph *graph, INT16 oldId, INT16 newId) {
    MEMHDL h = GetAnodeFromTextboxID(graph, oldId);
    if (!h) return 0;
    TextOf(Node(h)).nTail = newId;
    return 1;
}

// Text nodes keep their text-box id in nTail. The search runs from the back to the front, so if
// two nodes share an id the rearmost is found, and ChangeXanTextboxID renumbers only that one.
MEMHDL GetAnodeFromTextboxID(Graph *graph, INT16 id) {
    if (!graph) return nullptr;
    for (MEMHDL h = graph->hLastAnode; h; h = Node(h)->hInFront)
        if (IsTextType(Node(h)->type) && TextOf(Node(h)).nTail == id) return h;
    return nullptr;
}

// Types not listed, such as 5, 13 and 14, give 0, while 2 and 7 give -1; callers must tell these
// two answers apart.
INT16 NodeType2Union(INT16 type) {
    switch (type) {
        case 1: case 9: case 10: case 11: case 15: case 16: return 4;
        case 2: case 7: return -1;
        case 3: case 6: case 18: return 1;
        case 4: return 6;
        case 8: return 3;
        case 12: case 17: return 2;
        default: return 0;
    }
}

}  // extern "C"
