// The special-effects block behind an SFXHandle. The chart file carries the
// leading words, each entry's common part and its typed part field by
// field; the shared-data reference is never stored.
#pragma once

#include <cstddef>

#include "kx_vzsdk.h"

struct SFXEntry {
    INT16 common[13];        // common[0]: effect type 0..13
    // Typed part, as large as the layout of types 4, 6 and 12: four INT16,
    // two 64-byte texts and the sub-kind.
    INT16 typedWords[4];
    char text1[64];
    char text2[64];
    INT16 nSubKind;
    void *pShared;           // effect data a copied handle may share
};

struct SFXBlock {
    INT16 nVersion;          // 1
    INT16 nCount;            // entries in use
    SFXEntry entries[6];
};

static_assert(offsetof(SFXEntry, nSubKind) == 26 + 8 + 128);
