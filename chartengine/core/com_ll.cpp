// Singly linked lists with item callbacks. An item's first pointer-sized
// word links to the next item; new items go to the head.
#include <algorithm>
#include <cstring>

#include "kx_vzsdk.h"

namespace {

// An item is linked only after its init callback has accepted it, and both ways of freeing go
// through DisposeItem, so uItemCount follows the chain. LL_FreeList releases the header along with
// the items, which leaves the caller's list pointer dead.
constexpr char kModule[] = "Com_ll";

void *NextOf(const void *item) {
    void *next;
    std::memcpy(&next, item, sizeof next);
    return next;
}

void SetNext(void *item, void *next) { std::memcpy(item, &next, sizeof next); }

void DisposeItem(LL_List *list, void *item) {
    if (list->pfnFreeItem) list->pfnFreeItem(list, item);
    _FreePtr(item, kModule, __LINE__);
    --list->uItemCount;
}

}  // namespace

extern "C" {

LL_List *LL_AllocList(LL_ItemInitProc initItem, LL_ItemFreeProc freeItem, INT16 headerSize) {
    // A caller may ask for a larger header to keep fields of its own behind LL_List; a smaller
    // size is raised so the list's own fields fit.
    const INT16 size = std::max<INT16>(headerSize, static_cast<INT16>(sizeof(LL_List)));
    auto *list = static_cast<LL_List *>(_AllocPtrClear(size, kModule, __LINE__));
    if (!list) return nullptr;
    list->pfnInitItem = initItem;
    list->pfnFreeItem = freeItem;
    list->uHeaderSize = size;
    return list;
}

void *LL_AllocItem(LL_List *list, INT16 itemSize) {
    if (!_FailNIL(list, "pList", kModule, __LINE__)) return nullptr;
    const INT16 size = std::max<INT16>(itemSize, static_cast<INT16>(sizeof(void *)));
    void *item = _AllocPtrClear(size, kModule, __LINE__);
    if (!item) return nullptr;
    // A false result refuses the item. It is not linked or counted yet, so releasing its memory is
    // enough, and the free callback does not run.
    if (list->pfnInitItem && !list->pfnInitItem(list, item)) {
        _FreePtr(item, kModule, __LINE__);
        return nullptr;
    }
    SetNext(item, list->pFirstItem);
    list->pFirstItem = item;
    ++list->uItemCount;
    return item;
}

// Only an item found in the list is handed to the free callback and freed.
LL_List *LL_FreeItem(LL_List *list, void *item) {
    if (!_FailNIL(list, "pList", kModule, __LINE__) || !item) return nullptr;
    void *prev = nullptr;
    for (void *cur = list->pFirstItem; cur; prev = cur, cur = NextOf(cur)) {
        if (cur != item) continue;
        if (prev)
            SetNext(prev, NextOf(cur));
        else
            list->pFirstItem = NextOf(cur);
        // The item must be out of the chain by now, because its link is freed with it.
        DisposeItem(list, cur);
        return list;
    }
    return nullptr;
}

void LL_FreeList(LL_List *list) {
    if (!_FailNIL(list, "pList", kModule, __LINE__)) return;
    for (void *item = list->pFirstItem; item;) {
        // The link lies inside the item, so it is read before the item is freed.
        void *next = NextOf(item);
        DisposeItem(list, item);
        item = next;
    }
    list->pFirstItem = nullptr;
    _assert(list->uItemCount == 0, "pList->uItemCount == 0", kModule, __LINE__);
    _FreePtr(list, kModule, __LINE__);
}

}  // extern "C"
