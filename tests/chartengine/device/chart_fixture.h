// Graph contents for chart-file round trips, shared by the chart-file tests
// and the program that writes saved files for the reader and the fuzzer:
// a two-page data sheet of every cell type with nested-level tables, and
// one annotation of every type.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>

#include "anode.h"
#include "graph.h"

namespace chartfixture {

// Replaces the graph's sheet with two pages (long, real, string, empty
// string and column-data cells) and sets two nested levels with their
// three tables; false when a page cannot be made.
inline bool AddSheetAndLevels(Graph *g) {
    DataStorage &storage = g->data.storage;
    FreeStoragePages(&storage);
    const INT16 p1 = AddPage2Storage(&storage), p2 = AddPage2Storage(&storage);
    if (!p1 || !p2) return false;
    AssignLong(p1, 1, 1, 42, 3, 1);
    AssignReal(p1, 1, 2, -2.5, 4, 2);
    AssignString(p1, 2, 1, "North", 0, 0);
    AssignString(p1, 3, 3, "", 0, 0);
    AssignReal(p2, 4, 2, 1e300, 0, 0);
    AssignColData(p2, 2, 7);
    AssignString(p2, 1, 1, "\xe9t\xe9", 1, 1);
    INT16 sizes[32] = {3, 2}, positions[32] = {1, 1}, counts[32] = {4, 5, 6};
    GraphDataInfo info;
    GetGraphDataInfo(g, &info);
    info.nNestedLevels = 2;
    info.nNestedLevelFlag = 9;
    info.pLevelSizes = sizes;
    info.pLevelPositions = positions;
    info.pLevelCounts = counts;
    return SetGraphDataInfo(g, &info) == 0;
}

// A rectangle list block: its value, then each rectangle's four INT32.
inline MEMHDL RectList(INT16 value, std::initializer_list<Rect32> rects) {
    MEMHDL h = _AllocHandleClear(static_cast<INT32>(2 + 16 * rects.size()), "test", __LINE__);
    auto *bytes = static_cast<BYTE *>(LockHandle(h));
    std::memcpy(bytes, &value, 2);
    size_t at = 2;
    for (const Rect32 &r : rects) {
        const INT32 v[4] = {r.left, r.top, r.right, r.bottom};
        std::memcpy(bytes + at, v, sizeof v);
        at += sizeof v;
    }
    return h;
}

// One annotation of every type 0..18 with distinct values; text types
// carry a text and box instruments; the first polygon has no points.
inline void AddAnnotations(Graph *g) {
    for (INT16 type = 0; type <= 18; ++type) {
        MEMHDL h = _AllocHandleClear(static_cast<INT32>(sizeof(Anode)), "test", __LINE__);
        Anode *a = vzanno::Node(h);
        a->type = type;
        a->spare = static_cast<INT16>(type * 3);
        a->bounds = {type, -type, 100 + type, 200 + type};
        a->nRounding = static_cast<INT16>(type + 40);
        a->id = static_cast<INT16>(type + 1);
        a->bounds2 = {1, 2, 3, type};
        a->pLine = AllocLineInst();
        a->pLine->nWidth = static_cast<INT16>(type + 2);
        a->pLine->color.red = static_cast<UINT16>(1000 + type);
        if (type % 2) {
            a->pArea = AllocAreaInst();
            a->pArea->color.green = static_cast<UINT16>(2000 + type);
        }
        if (type % 3 == 0) {
            a->pFont = AllocFontInst();
            a->pFont->nFontIndex = type;
        }
        AnodeTypeBlock &b = a->typeBlock;
        if (vzanno::IsTextType(type)) {
            const std::string text = "note " + std::to_string(type);
            b.text.hText = _AllocHandleClear(static_cast<INT32>(text.size() + 1), "test", __LINE__);
            std::memcpy(LockHandle(b.text.hText), text.c_str(), text.size());
            b.text.margins[2] = type;
            b.text.tcSettings[4] = static_cast<INT16>(-type);
            b.text.pBoxArea = AllocAreaInst();
            b.text.pBoxArea->color.blue = static_cast<UINT16>(3000 + type);
            b.text.pBoxLine = AllocLineInst();
            b.text.pBoxLine->color.blue = static_cast<UINT16>(4000 + type);
        } else if (vzanno::IsPolyType(type)) {
            b.poly.bClosed = type == 6;
            if (type != 3) {
                b.poly.hPoly = AllocPolyHandle(3);
                for (INT16 i = 0; i < 3; ++i) AddPolyPoint(&b.poly.hPoly, static_cast<INT16>(i * 10 + type), static_cast<INT16>(i * 7), i == 0);
            }
        } else if (type == 0) {
            b.arrow = {1, 2, 3, 4, 2.75, 5, 6, 7, 8, 9};
        } else if (type == 5) {
            b.line = {10, 20, 30, 40, 1, 1, 0, 12};
        } else if (type == 12) {
            b.slice.rect = {5, 6, 7, 8};
            b.slice.start = {9, 10};
            const REAL angles[2] = {0.5, 1.25};
            std::memcpy(b.slice.rest, angles, sizeof angles);
            b.slice.rest[4] = 0x00070006;
        } else if (type == 4) {
            b.poly.bClosed = 33;
        } else if (type == 8) {
            b.rects.hRects = RectList(77, {{-5, 10, 300, -400}, {1, 2, 3, 4}});
        }
        AppendAnode(g, h);
    }
}

}  // namespace chartfixture
