// Selection lists: the chart objects picked by a host or a user, each item
// resolved from a detection node, an annotation or a geode, with its bounds
// in virtual coordinates and its grab handles on a device.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "graph.h"
#include "vz_codes.h"

namespace {

// Keeps singly linked lists of picked chart objects and turns picks into items, bounds, handles
// and outlines. SelectDetNode is the usual way in: it toggles or replaces the selection, adds an
// item, places its handles and draws it. An item is identified by layer, object id, series and
// group, so it can be found again through Select_RebuildList once the detection nodes have been
// made anew. Bounds stay in virtual coordinates, while the handle rectangles are device positions
// that Select_CalcHandlesItem must refresh before Select_HandleHitTest can use them. Geode handles
// are owned by their items; annotation handles are borrowed from the graph.
constexpr char kModule[] = "com_slct";
using vzcodes::kMissingArgument;
constexpr INT16 kNotInList = 1794;
using vzcodes::kAny;
using vzcodes::kTextBoxItem;
constexpr INT16 kHandleReach = 2;

// The k-th INT16 key of a node's extra data, 0 when it has none.
INT16 ExtraKey(const DetNode &node, int k) {
    // The keys lie directly behind the node as two-byte values, so key k needs 2 * (k + 1) bytes:
    // key 2 is read only when extraLength is at least 6. Because 0 also stands for an absent key,
    // callers treat 0 as no match.
    if (node.extraLength < 2 * (k + 1)) return 0;
    INT16 key;
    std::memcpy(&key, reinterpret_cast<const BYTE *>(&node) + sizeof(DetNode) + 2 * k, sizeof key);
    return key;
}

// The item comes back zeroed and knows its list, but is not linked or counted until Append. A
// caller that gives up before then must free it itself, since Select_ClearList cannot reach it.
SelItem *NewItem(SelList *list) {
    auto *item = static_cast<SelItem *>(_AllocPtrClear(static_cast<INT32>(sizeof(SelItem)), kModule, __LINE__));
    if (item) item->pList = list;
    return item;
}

// Walks to the end so that items keep the order in which they were picked, which the functions
// that look only at the first item depend on. Setting pNext and pList again matters for
// Select_DuplicateList, whose struct copy carries over the source's links.
void Append(SelList *list, SelItem *item) {
    SelItem **at = &list->pFirstItem;
    while (*at) at = &(*at)->pNext;
    *at = item;
    item->pNext = nullptr;
    item->pList = list;
    ++list->nItemCount;
}

// Does not unlink: the caller takes the item out of the chain and corrects nItemCount. Only a
// geode's handle is freed, because an annotation's handle still belongs to the graph. A group item
// puts its object's saved value back before it goes.
void FreeItem(SelItem *item) {
    if (item->kind == kSelGeode) FreeGeode(item->handle);
    if (item->kind == kSelGroup && item->pObject) item->pObject->nValue = item->pObject->nSavedValue;
    _FreePtr(item, kModule, __LINE__);
}

// The annotation with this id: the graph's list runs from its frontmost
// node backwards.
MEMHDL AnnotationById(Graph *graph, INT16 id) {
    INT32 steps = 0;
    // The step cap ends the walk after 32767 nodes, so a chain that loops back on itself cannot
    // hang the search.
    for (MEMHDL h = graph->hFirstAnode; h && steps < 32767; ++steps) {
        const auto *anode = static_cast<const Anode *>(LockHandle(h));
        if (anode->id == id) return h;
        h = anode->hBehind;
    }
    return nullptr;
}

// An annotation item takes its bounds, and for lines and arrows the two
// ends, from the annotation itself.
void TakeAnnotation(SelItem *item, MEMHDL h) {
    item->handle = h;
    const auto *anode = static_cast<const Anode *>(LockHandle(h));
    item->bounds = anode->bounds;
    // These two types are grabbed by their ends, so they get two handles, and the start of the
    // type block is copied as the x, y, x, y values that Select_CalcHandlesItem reads.
    if (anode->type == 0 || anode->type == 5) {
        item->nHandles = 2;
        std::memcpy(item->lineEnds, &anode->typeBlock, sizeof item->lineEnds);
    }
}

bool SameObject(const SelItem *item, INT16 layer, const DetNode &node) {
    // Kind, handle and bounds are left out on purpose of identity: an item that changes from geode
    // to plain node in Select_RebuildItem is still the same selected object.
    return item->layer == layer && item->objectId == node.objectId && item->series == node.series &&
           item->group == node.group;
}

// Returns the first match in list order, or null when the list is missing, the reference does not
// resolve or nothing matches.
SelItem *Search(const SelList *list, const DetNodeRef *ref) {
    const DetNode *node = LockDetNodeRef(ref);
    if (!list || !node) return nullptr;
    for (SelItem *item = list->pFirstItem; item; item = item->pNext)
        if (SameObject(item, ref->layer, *node)) return item;
    return nullptr;
}

// With a reach of 2, a handle at (100, 50) spans 98 to 102 across and 48 to 52 down. InHandle
// counts the edges as inside, so that is five positions each way.
Rect32 HandleAt(INT32 x, INT32 y) { return {x - kHandleReach, y - kHandleReach, x + kHandleReach, y + kHandleReach}; }

bool InHandle(const Rect32 &r, const Point32 &p) {
    // Taking the lesser and greater of each pair makes the test work whichever way up the
    // rectangle is stored.
    return std::min(r.left, r.right) <= p.x && p.x <= std::max(r.left, r.right) &&
           std::min(r.top, r.bottom) <= p.y && p.y <= std::max(r.top, r.bottom);
}

// Visits every node of a graph layer's list, newest first; false when the
// layer has no list.
template <typename Visit>
bool ForEachNode(Graph *graph, INT16 layer, Visit visit) {
    if (layer < 0 || layer >= kLayerCount) return false;
    const MEMHDL list = graph->layers[layer].hDetList;
    if (!list) return false;
    INT32 offset = MatchDetNode(list, kAny, kAny, kAny, 0);
    while (offset) {
        visit(DetNodeRef{layer, list, offset});
        // The node is looked up again from list and offset after the visit, so no node pointer is
        // held across the callback. An offset of 0 ends the walk; a list without nodes still
        // returns true.
        const DetNode *node = MakeDetNodePtr(list, offset);
        offset = node && node->oNext ? MatchNextDetNode(list, node->oNext, kAny, kAny, kAny, 0) : 0;
    }
    return true;
}

}  // namespace

extern "C" {

// ---- Life and contents ------------------------------------------------------

SelList *Select_AllocList(void) {
    return static_cast<SelList *>(_AllocPtrClear(static_cast<INT32>(sizeof(SelList)), kModule, __LINE__));
}

// Success is 1 here but 0 in Select_ClearList, so the two results cannot be tested alike. The list
// pointer is dead afterwards.
INT16 Select_FreeList(SelList *list) {
    if (!list) return kMissingArgument;
    Select_ClearList(list);
    _FreePtr(list, kModule, __LINE__);
    return 1;
}

INT16 Select_ClearList(SelList *list) {
    if (!list) return kMissingArgument;
    for (SelItem *item = list->pFirstItem; item;) {
        // The successor is read first because FreeItem releases the memory that holds pNext.
        SelItem *next = item->pNext;
        FreeItem(item);
        item = next;
    }
    list->pFirstItem = nullptr;
    list->nItemCount = 0;
    return 0;
}

// A geode belongs to its item and is cloned; an annotation belongs to the
// graph and is shared.
SelList *Select_DuplicateList(const SelList *list) {
    if (!list) return nullptr;
    SelList *copy = Select_AllocList();
    if (!copy) return nullptr;
    copy->nValue = list->nValue;
    copy->nSavedValue = list->nSavedValue;
    for (const SelItem *item = list->pFirstItem; item; item = item->pNext) {
        SelItem *twin = NewItem(copy);
        if (!twin) {
            Select_FreeList(copy);
            return nullptr;
        }
        *twin = *item;
        // The struct copy left the twin pointing at the source's geode, so it needs a clone of its
        // own; otherwise both lists would free the same handle.
        if (item->kind == kSelGeode && twin->handle && !CloneHandle(&twin->handle)) {
            // The twin is not linked yet, so Select_FreeList would miss it. _FreePtr releases only
            // the item's memory, whereas FreeItem would also free the geode handle, which may
            // still be the source's.
            _FreePtr(twin, kModule, __LINE__);
            Select_FreeList(copy);
            return nullptr;
        }
        Append(copy, twin);
    }
    return copy;
}

// Adds without looking for an existing item with the same identity; SelectDetNode makes that check
// when extending. Null means a missing argument, an unresolved reference or no memory, and the
// list is then unchanged.
SelItem *Select_AddItem(Graph *graph, SelList *list, const DetNodeRef *ref) {
    const DetNode *node = LockDetNodeRef(ref);
    if (!graph || !list || !node) return nullptr;
    SelItem *item = NewItem(list);
    if (!item) return nullptr;
    item->layer = ref->layer;
    item->objectId = node->objectId;
    item->series = node->series;
    item->group = node->group;
    item->bounds = item->originalBounds = node->bounds;
    item->ref = *ref;
    // Only an object with a geode gets eight handles. Without one nHandles stays 0 from the
    // cleared allocation, which is what makes Select_DrawXorItem outline the node instead.
    if ((item->handle = GetGeodeHdlFromDetNodeRef(graph, ref))) {
        item->kind = kSelGeode;
        item->nHandles = 8;
    }
    Append(list, item);
    return item;
}

INT16 Select_IsEqual(const SelItem *a, const SelItem *b) {
    return a && b && a->layer == b->layer && a->objectId == b->objectId && a->series == b->series &&
           a->group == b->group;
}

// Matches by identity rather than address, so the item may come from another list, and only the
// first match goes. If the caller passed the stored item itself, its pointer is invalid
// afterwards. A null item equals nothing and gives kNotInList.
INT16 Select_RemoveItem(SelList *list, const SelItem *item) {
    if (!list) return kMissingArgument;
    // Stepping through the address of each link lets the first item be unlinked like any other.
    for (SelItem **at = &list->pFirstItem; *at; at = &(*at)->pNext) {
        if (!Select_IsEqual(*at, item)) continue;
        SelItem *found = *at;
        *at = found->pNext;
        --list->nItemCount;
        FreeItem(found);
        return 0;
    }
    return kNotInList;
}

SelItem *Select_GetFirstItem(const SelList *list) { return list ? list->pFirstItem : nullptr; }

SelItem *Select_GetNextItem(const SelItem *item) { return item ? item->pNext : nullptr; }

SelItem *Select_SearchList(const SelList *list, const DetNodeRef *ref) { return Search(list, ref); }

INT16 Select_SearchGroupList(const SelList *list, const DetNodeRef *ref) { return Search(list, ref) ? 1 : 0; }

SelGroup *CheckGroupsForMatch(const SelList *list, const DetNodeRef *ref) {
    for (SelGroup *g = list ? list->pFirstGroup : nullptr; g; g = g->pNext)
        if (Select_SearchGroupList(&g->list, ref)) return g;
    return nullptr;
}

// Finds the object's current node by object id, series and group and takes the layer from that
// node. A result of 0 tells Select_RebuildList to drop the item. The handle rectangles are not
// touched, so they need recalculating afterwards.
INT16 Select_RebuildItem(Graph *graph, SelItem *item) {
    if (!graph || !item) return 0;
    DetNodeRef ref;
    if (!GetDetNode(graph, item->objectId, item->series, item->group, -1, &ref)) return 0;
    const DetNode *node = LockDetNodeRef(&ref);
    item->ref = ref;
    item->layer = ref.layer;
    if (item->kind == kSelAnode) {
        // For an annotation the node's series field carries the annotation id. Bounds then come
        // from the annotation itself, which is why this branch returns before the general
        // assignment below.
        if (MEMHDL h = AnnotationById(graph, node->series)) TakeAnnotation(item, h);
        else item->bounds = node->bounds;
        return 1;
    }
    if (item->kind == kSelGeode) {
        FreeGeode(item->handle);
        item->handle = GetGeodeHdlFromDetNodeRef(graph, &ref);
        // When no geode can be had any more, the item stays selected as a plain node, and clearing
        // nHandles switches it from handles to an outline.
        if (!item->handle) {
            item->kind = kSelNode;
            item->nHandles = 0;
        }
    }
    item->bounds = node->bounds;
    return 1;
}

// Returns how many items were dropped, not a status; missing arguments also give 0. After a
// removal the link already holds the next item, so it is not advanced.
INT16 Select_RebuildList(Graph *graph, SelList *list) {
    if (!graph || !list) return 0;
    INT16 dropped = 0;
    for (SelItem **at = &list->pFirstItem; *at;) {
        if (Select_RebuildItem(graph, *at)) {
            at = &(*at)->pNext;
            continue;
        }
        SelItem *gone = *at;
        *at = gone->pNext;
        --list->nItemCount;
        FreeItem(gone);
        ++dropped;
    }
    return dropped;
}

INT16 Select_GetListInfo(const SelList *list, INT16 what) {
    if (!list) return 0;
    if (what < 0 || what > 11) return -1;
    INT16 count = 0;
    // Groups hang on a chain of their own and are counted here, apart from the group-kind items
    // that query 4 counts.
    if (what == 8) {
        for (const SelGroup *g = list->pFirstGroup; g; g = g->pNext) ++count;
        return count;
    }
    for (const SelItem *item = list->pFirstItem; item; item = item->pNext) {
        bool counted = false;
        switch (what) {
            case 0: counted = true; break;
            case 1: counted = item->objectId == kTextBoxItem || item->kind == kSelAnode; break;
            case 2: counted = item->kind == kSelGeode; break;
            case 3:
            case 7: counted = item->kind == kSelNode; break;
            case 4: counted = item->kind == kSelGroup; break;
            case 5: counted = item->kind != kSelNode; break;
            case 6: counted = item->kind == kSelGeode && IsObjectATextBox(item->objectId); break;
            default: {
                const DetNode *node = LockDetNodeRef(&item->ref);
                // Queries 9, 10 and 11 look at extra keys 1, 0 and 2 in that order. An item whose
                // node no longer resolves is not counted.
                const int key = what == 9 ? 1 : what == 10 ? 0 : 2;
                counted = node && ExtraKey(*node, key) != 0;
            }
        }
        count += counted;
    }
    return count;
}

INT16 Select_IsObjectSelected(const SelList *list, INT16 objectId) {
    for (const SelItem *item = list ? list->pFirstItem : nullptr; item; item = item->pNext)
        if (item->objectId == objectId) return 1;
    return 0;
}

INT16 Select_GetSelectedSeriesID(const SelList *list) {
    // Only the first item in the list decides; an empty list and a negative series both give -1.
    const SelItem *first = list ? list->pFirstItem : nullptr;
    return first && first->series >= 0 ? first->series : -1;
}

INT16 IsMarkerSelected(const SelList *list) {
    const SelItem *first = list ? list->pFirstItem : nullptr;
    return first && first->group < 0 ? 1 : 0;
}

// A missing item is not an error: the reference is emptied and 0 returned, so callers must look at
// its list handle. GetFirstDetNodeRef behaves the same way for an empty list.
INT16 Item2DetRef(const SelItem *item, DetNodeRef *ref) {
    if (!ref) return kMissingArgument;
    *ref = item ? item->ref : DetNodeRef{0, nullptr, 0};
    return 0;
}

INT16 GetFirstDetNodeRef(const SelList *list, DetNodeRef *ref) { return Item2DetRef(Select_GetFirstItem(list), ref); }

// ---- Selecting --------------------------------------------------------------

SelItem *SelectDetNode(Graph *graph, DrawEnvironment *env, SelList *list, const DetNodeRef *ref, INT16 extend) {
    // Null does not always mean failure: with extend set, picking a selected object again removes
    // it and also returns null. Without extend the old items are freed before ref is read, so ref
    // must not point into one of them.
    if (!list) return nullptr;
    if (extend) {
        if (SelItem *selected = Search(list, ref)) {
            if (env) Select_DrawXorItem(env, selected);
            Select_RemoveItem(list, selected);
            return nullptr;
        }
    } else {
        if (env) Select_DrawXorList(env, list);
        Select_ClearList(list);
    }
    SelItem *item = Select_AddItem(graph, list, ref);
    if (item && env) {
        // The handles must be placed before the item is drawn or hit-tested, since a new item's
        // rectangles are all zero.
        Select_CalcHandlesItem(env, item);
        Select_DrawXorItem(env, item);
    }
    return item;
}

INT16 SelectDetNodesInRect(Graph *graph, INT16 layer, SelList *list, const Rect32 *rect, DrawEnvironment *env,
                           INT16 extend) {
    if (!graph || !list || !rect) return -1;
    // Copied because rect may point at the bounds of an item in this list, which the first
    // selection can free.
    const Rect32 r = *rect;
    INT16 selected = 0;
    const bool known = ForEachNode(graph, layer, [&](const DetNodeRef &ref) {
        const Rect32 b = LockDetNodeRef(&ref)->bounds;
        // Nodes must lie wholly inside, and virtual y grows upwards, so top is the larger value.
        // Against a rectangle from top 100 to bottom 0, a node from top 90 to bottom -5 is left
        // out.
        if (b.left < r.left || b.right > r.right || b.top > r.top || b.bottom < r.bottom) return;
        // The caller's extend applies until one node has been selected; from then on 1 is passed
        // so that later nodes do not clear earlier ones. If no node fits, SelectDetNode is never
        // called and the old selection stays.
        if (SelectDetNode(graph, env, list, &ref, selected ? 1 : extend)) ++selected;
    });
    return known ? selected : -1;
}

INT16 Select_AddRelatedItems(Graph *graph, SelList *list, const DetNodeRef *ref, INT16 mode, INT16 addSelf,
                             INT16 kindFilter) {
    const DetNode *self = LockDetNodeRef(ref);
    if (!graph || !list || !self) return -1;
    const DetNode &me = *self;
    static constexpr INT16 kRisers[] = {256, 258, 259, 286, 341, 342, 343, 344, 396, 397, 520, 527};
    auto related = [&](const DetNode &n) {
        // The object id filter applies to modes 1 to 6, and a negative filter lets all ids
        // through. Mode 0 ignores it, as it already compares object ids.
        if (mode >= 1 && mode <= 6 && kindFilter >= 0 && n.objectId != kindFilter) return false;
        switch (mode) {
            case 0: return n.objectId == me.objectId;
            case 1: return me.series != -1 && n.series == me.series;
            case 2: return me.group != -1 && n.group == me.group;
            case 3:
            case 4:
            case 5: {
                // Modes 3, 4 and 5 compare extra keys 0, 1 and 2. A zero key on the reference node
                // matches nothing, so nodes without keys are not taken as related to each other.
                const INT16 key = ExtraKey(me, mode - 3);
                return key != 0 && ExtraKey(n, mode - 3) == key;
            }
            case 6: {
                const bool riser = std::find(std::begin(kRisers), std::end(kRisers), n.objectId) != std::end(kRisers) ||
                                   (n.objectId >= 540 && n.objectId <= 548);
                // Series and group must both agree, but only one has to be set: series 2 with
                // group -1 matches risers that also have series 2 and group -1.
                return (me.series >= 0 || me.group >= 0) && riser && n.series == me.series && n.group == me.group;
            }
            default: return false;
        }
    };
    INT16 added = 0;
    if (addSelf && Select_AddItem(graph, list, ref)) ++added;
    const bool known = ForEachNode(graph, kLayerGraph, [&](const DetNodeRef &other) {
        // The reference node is skipped by list and offset, so addSelf alone decides whether it is
        // included and it is not added twice.
        if (other.hList == ref->hList && other.offset == ref->offset) return;
        if (related(*LockDetNodeRef(&other)) && Select_AddItem(graph, list, &other)) ++added;
    });
    return known ? added : -1;
}

// ---- Drawing and geometry ---------------------------------------------------

INT16 Select_CalcHandlesItem(DrawEnvironment *env, SelItem *item) {
    if (!env || !item) return kMissingArgument;
    // The ends are converted to device positions before the rectangles are built, so a handle
    // keeps its size at any scale.
    if (item->nHandles == 2) {
        Point32 a{item->lineEnds[0], item->lineEnds[1]}, b{item->lineEnds[2], item->lineEnds[3]};
        vdPoint(env, &a);
        vdPoint(env, &b);
        item->handles[0] = HandleAt(a.x, a.y);
        item->handles[1] = HandleAt(b.x, b.y);
        return 0;
    }
    if (item->nHandles != 4 && item->nHandles != 8) return 0;
    Rect32 d = item->bounds;
    vdRect(env, &d);
    const INT32 midX = (d.left + d.right) / 2, midY = (d.top + d.bottom) / 2;
    // Corners come first so that an item with four handles can take just the front of the table.
    // For a device rectangle from (10, 20) to (110, 60) the middles are 60 and 40, so handle 4 is
    // centred on (60, 20). Select_HandleHitTest reports these positions as the handle index.
    const Rect32 handles[8] = {HandleAt(d.left, d.top),    HandleAt(d.right, d.top),  HandleAt(d.left, d.bottom),
                               HandleAt(d.right, d.bottom), HandleAt(midX, d.top),     HandleAt(d.right, midY),
                               HandleAt(d.left, midY),      HandleAt(midX, d.bottom)};
    std::copy(handles, handles + item->nHandles, item->handles);
    return 0;
}

INT16 Select_CalcHandlesList(DrawEnvironment *env, SelList *list) {
    if (!list) return kMissingArgument;
    for (SelItem *item = list->pFirstItem; item; item = item->pNext)
        if (INT16 status = Select_CalcHandlesItem(env, item)) return status;
    return 0;
}

// Items with handles show them instead of an outline; neither is drawn in
// XOR mode by this engine.
INT16 Select_DrawXorItem(DrawEnvironment *env, const SelItem *item) {
    if (!env || !item) return kMissingArgument;
    // An item with handles makes no drawing call here and still reports success.
    if (!item->nHandles) XorDetNodeRef(env, &item->ref);
    return 0;
}

INT16 Select_DrawXorList(DrawEnvironment *env, const SelList *list) {
    if (!env || !list) return kMissingArgument;
    for (const SelItem *item = list->pFirstItem; item; item = item->pNext)
        if (INT16 status = Select_DrawXorItem(env, item)) return status;
    return 0;
}

INT16 Select_GetListBounds(const SelList *list, Rect32 *rect) {
    if (!list || !rect || !list->pFirstItem) return kMissingArgument;
    Rect32 u = list->pFirstItem->bounds;
    for (const SelItem *item = list->pFirstItem->pNext; item; item = item->pNext) {
        u.left = std::min(u.left, item->bounds.left);
        // In virtual coordinates top is the greater value, so the union takes the highest top and
        // the lowest bottom: 50 to 10 joined with 80 to 30 gives 80 to 10.
        u.top = std::max(u.top, item->bounds.top);
        u.right = std::max(u.right, item->bounds.right);
        u.bottom = std::min(u.bottom, item->bounds.bottom);
    }
    *rect = u;
    return 0;
}

// The point is in device coordinates, while the bounds handed back are virtual. Where handles
// overlap, the earlier item and then the lower index wins. On a miss the outputs are left as they
// were.
SelItem *Select_HandleHitTest(const SelList *list, const Point32 *point, INT16 *handleIndex, Rect32 *bounds) {
    if (!list || !point) return nullptr;
    for (SelItem *item = list->pFirstItem; item; item = item->pNext) {
        for (INT16 i = 0; i < item->nHandles && i < 8; ++i) {
            if (!InHandle(item->handles[i], *point)) continue;
            if (handleIndex) *handleIndex = i;
            if (bounds) *bounds = item->bounds;
            return item;
        }
    }
    return nullptr;
}

// Returns an array of device points that the caller releases with DestroySelItemOutline. The count
// is required, since the array's length is known no other way.
Point32 *CreateSelItemOutline(DrawEnvironment *env, const SelItem *item, INT16 *count) {
    if (count) *count = 0;
    const DetNode *node = item ? LockDetNodeRef(&item->ref) : nullptr;
    if (!env || !node || !count) return nullptr;
    switch (node->kind) {
        case kDetLine:
        case kDetPolygon:
        case kDetEffectsPolygon: {
            const auto poly = reinterpret_cast<PolyHandle>(node->shape.hPoly);
            const INT16 n = poly ? GetPolyPtrPointCount(poly) : 0;
            // Room for at least one point is requested, so an empty or missing polygon gives a
            // valid array with a count of 0, and null is kept for failure.
            auto *points = static_cast<Point32 *>(_AllocPtr(static_cast<INT32>(sizeof(Point32)) * std::max<INT16>(n, 1),
                                                            kModule, __LINE__));
            if (!points) return nullptr;
            for (INT16 i = 0; i < n; ++i) {
                std::memcpy(&points[i], reinterpret_cast<const BYTE *>(poly) + sizeof(PolyHead) + i * sizeof(Point32),
                            sizeof(Point32));
                vdPoint(env, &points[i]);
            }
            *count = n;
            return points;
        }
        case kDetSlice: {
            SliceInfo slice;
            // The slice is copied out first because vdSlice converts in place, and the node must
            // keep its virtual coordinates.
            std::memcpy(&slice, node->shape.raw, sizeof slice);
            vdSlice(env, &slice);
            return AllocSlicePoints(env, &slice, count);
        }
        case kDetCrust: {
            CrustInfo crust;
            std::memcpy(&crust, node->shape.raw, sizeof crust);
            vdCrust(env, &crust);
            return AllocCrustPoints(env, &crust, count);
        }
        default: {
            Rect32 d = node->bounds;
            vdRect(env, &d);
            auto *points = static_cast<Point32 *>(_AllocPtr(4 * static_cast<INT32>(sizeof(Point32)), kModule, __LINE__));
            if (!points) return nullptr;
            // Corners run around the rectangle so that they can be joined in turn, unlike the
            // handle order in Select_CalcHandlesItem. The first point is not repeated at the end.
            points[0] = {d.left, d.top};
            points[1] = {d.right, d.top};
            points[2] = {d.right, d.bottom};
            points[3] = {d.left, d.bottom};
            *count = 4;
            return points;
        }
    }
}

void DestroySelItemOutline(Point32 *points) {
    if (points) _FreePtr(points, kModule, __LINE__);
}

}  // extern "C"
