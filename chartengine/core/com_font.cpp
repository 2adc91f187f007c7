// The font master: the table of font descriptions that font instruments
// index, equal descriptions stored once, and the older table that maps plain
// face names to slots for files that refer to fonts by name.
#include <cstring>
#include <strings.h>

#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Com_font";
constexpr INT16 EXTEND_TABLE = 4;
constexpr INT32 kMaxPool = 32767;

// Only the 31 characters a record keeps count, so a description whose name
// fills the field finds the record it was stored as.
bool SameFace(const FontNameInfo &a, const FontNameInfo &b) {
    return std::strncmp(a.szFaceName, b.szFaceName, sizeof a.szFaceName - 1) == 0;
}

bool InTable(const FontMaster *master, INT16 index) {
    return index >= 0 && index < master->fontInfoCount;
}

const char *PoolName(const FontMaster *master, const OldFontNameInfo &slot) {
    return master->pNamePool + slot.oName;
}

// Offset just behind the first NUL pair from the start, where the next
// name goes; the pool's size when there is none.
INT32 NextNameOffset(const FontMaster *master) {
    for (INT32 i = 0; i + 1 < master->nPoolSize; ++i)
        if (master->pNamePool[i] == '\0' && master->pNamePool[i + 1] == '\0') return i + 1;
    return master->nPoolSize;
}

bool GrowPool(FontMaster *master, INT32 nameLength) {
    const INT32 oldSize = master->nPoolSize;
    const INT32 wantBytes = ((nameLength + oldSize + 31) / 32 + 1) * 32;
    char *pNewBuf = wantBytes <= kMaxPool
                        ? static_cast<char *>(_AllocPtrClear(wantBytes, kModule, __LINE__))
                        : nullptr;
    if (!_FailNIL(pNewBuf, "pNewBuf = AllocPtrClear(wantBytes)", kModule, __LINE__)) return false;
    if (master->pNamePool) {
        std::memcpy(pNewBuf, master->pNamePool, static_cast<size_t>(oldSize));
        _FreePtr(master->pNamePool, kModule, __LINE__);
    }
    master->pNamePool = pNewBuf;
    master->nPoolSize = static_cast<INT16>(wantBytes);
    master->nPoolFree = static_cast<INT16>(wantBytes - oldSize);
    return true;
}

bool ExtendSlots(FontMaster *master) {
    const INT32 count = master->fontNameInfoCount + EXTEND_TABLE;
    auto *pNewTbl = static_cast<OldFontNameInfo *>(
        count <= INT16_MAX ? _AllocPtrClear(count * static_cast<INT32>(sizeof(OldFontNameInfo)),
                                            kModule, __LINE__)
                           : nullptr);
    if (!_FailNIL(pNewTbl,
                  "pNewTbl = AllocPtrClear((MEMSIZE) (pFontMaster->fontNameInfoCount + "
                  "EXTEND_TABLE) * sizeof(OldFontNameInfo) )",
                  kModule, __LINE__))
        return false;
    if (master->fontNameInfoTbl) {
        std::memcpy(pNewTbl, master->fontNameInfoTbl,
                    sizeof(OldFontNameInfo) * static_cast<size_t>(master->fontNameInfoCount));
        _FreePtr(master->fontNameInfoTbl, kModule, __LINE__);
    }
    master->fontNameInfoTbl = pNewTbl;
    master->fontNameInfoCount = static_cast<INT16>(count);
    return true;
}

}  // namespace

namespace vzcore {

FontMaster *AllocFontMaster() {
    return static_cast<FontMaster *>(
        _AllocPtrClear(static_cast<INT32>(sizeof(FontMaster)), kModule, __LINE__));
}

void FreeFontMaster(FontMaster *master) {
    if (!master) return;
    if (master->fontInfoTbl) _FreePtr(master->fontInfoTbl, kModule, __LINE__);
    if (master->pNamePool) _FreePtr(master->pNamePool, kModule, __LINE__);
    if (master->fontNameInfoTbl) _FreePtr(master->fontNameInfoTbl, kModule, __LINE__);
    _FreePtr(master, kModule, __LINE__);
}

}  // namespace vzcore

extern "C" {

INT16 GetIndexFromFontInfo(FontMaster *master, const FontNameInfo *info) {
    if (!master || !info) return -1;
    for (INT16 i = 0; i < master->fontInfoCount; ++i) {
        const FontNameInfo &rec = master->fontInfoTbl[i];
        if (SameFace(rec, *info) && rec.bStyle1 == info->bStyle1 && rec.bStyle2 == info->bStyle2)
            return i;
    }
    return -1;
}

INT16 GetIndexFromFontName(FontMaster *master, const char *name) {
    if (!master || !name) return -1;
    for (INT16 i = 0; i < master->fontInfoCount; ++i)
        if (std::strncmp(master->fontInfoTbl[i].szFaceName, name, 32) == 0) return i;
    return -1;
}

INT16 AddFontToFontMaster(FontMaster *master, const FontNameInfo *info) {
    if (!master || !info) return -1;
    const INT16 found = GetIndexFromFontInfo(master, info);
    if (found >= 0) return found;
    const INT32 count = master->fontInfoCount;
    auto *pTempFontInfo = static_cast<FontNameInfo *>(
        count < INT16_MAX
            ? _AllocPtrClear(static_cast<INT32>(sizeof(FontNameInfo)) * (count + 1), kModule, __LINE__)
            : nullptr);
    if (!_FailNIL(pTempFontInfo,
                  "pTempFontInfo = AllocPtrClear( sizeof( FontNameInfo ) * ( "
                  "pFontMaster->fontInfoCount + 1 ))",
                  kModule, __LINE__))
        return -1;
    if (count > 0) std::memcpy(pTempFontInfo, master->fontInfoTbl, sizeof(FontNameInfo) * count);
    pTempFontInfo[count] = *info;
    pTempFontInfo[count].szFaceName[sizeof info->szFaceName - 1] = '\0';
    pTempFontInfo[count].bNew = 1;
    if (master->fontInfoTbl) _FreePtr(master->fontInfoTbl, kModule, __LINE__);
    master->fontInfoTbl = pTempFontInfo;
    master->fontInfoCount = static_cast<INT16>(count + 1);
    return static_cast<INT16>(count);
}

FontNameInfo *GetFontInfoFromIndex(FontMaster *master, INT16 index) {
    if (!master || !InTable(master, index)) return nullptr;
    return &master->fontInfoTbl[index];
}

FontNameInfo *GetFontNameFromIndex(FontMaster *master, INT16 index) {
    if (!master) return nullptr;
    if (!InTable(master, index)) {
        _assert(0, "index >= 0 && index < (INT16) pFontMaster->fontInfoCount", kModule, __LINE__);
        return nullptr;
    }
    return &master->fontInfoTbl[index];
}

INT16 GetFontMasterCount(FontMaster *master) { return master ? master->fontInfoCount : 0; }

// The name lands behind the first NUL pair, so names stay one NUL apart; the
// pool grows when the name, its NUL and the end mark would not fit.
INT32 AddOldFontName(FontMaster *master, const char *name) {
    if (!master || !name) return -1;
    const size_t length = std::strlen(name);
    if (length > static_cast<size_t>(kMaxPool)) return -1;
    const INT32 n = static_cast<INT32>(length);
    const bool full = n + 1 > master->nPoolFree || !master->fontNameInfoTbl ||
                      NextNameOffset(master) + n + 2 > master->nPoolSize;
    if (full && !GrowPool(master, n)) return -1;
    // An empty name written behind the last one would read as the end mark
    // and be overwritten by the next name; the pool's leading NUL is one.
    if (n == 0) return 0;
    const INT32 offset = NextNameOffset(master);
    std::memcpy(master->pNamePool + offset, name, length + 1);
    master->nPoolFree = static_cast<INT16>(master->nPoolFree - (n + 1));
    return offset;
}

INT16 GetOldIndexFromFontName(FontMaster *master, const char *name) {
    if (!master || !name) return -1;
    INT16 slot = 0;
    for (; slot < master->fontNameInfoCount; ++slot) {
        const OldFontNameInfo &s = master->fontNameInfoTbl[slot];
        if (!(s.bFlags & 1)) break;
        if (strcasecmp(PoolName(master, s), name) == 0) return slot;
    }
    if (slot == master->fontNameInfoCount && !ExtendSlots(master)) return -1;
    const INT32 offset = AddOldFontName(master, name);
    if (offset < 0) return -1;
    master->fontNameInfoTbl[slot].oName = offset;
    master->fontNameInfoTbl[slot].bFlags |= 1;
    return slot;
}

}  // extern "C"
