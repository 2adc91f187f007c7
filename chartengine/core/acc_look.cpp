// The per-series and per-group look arrays of a graph sized to its data:
// grown before drawing by copying existing entries, so that new series look
// like the old ones, and cut back to at most 64 entries.
//
// Every growth makes the new entries first and then resizes the array once,
// so that an array's count always matches what it holds: entries that
// could be made stay, and nothing is half made.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "acc.h"
#include "vz_core.h"

namespace {

using namespace vzacc;

constexpr INT16 kTrimLimit = 64;
constexpr INT16 kMaxLevelFonts = 31;
constexpr INT16 kSpecMapCell = 43;
constexpr INT16 kPieBar = 39;
constexpr INT16 kTable = 44;

INT16 Count16(INT32 n) { return static_cast<INT16>(std::clamp<INT32>(n, 0, INT16_MAX)); }

// Grows an array of owned instruments to n, entry i made by make(i) from
// the entries already there.
template <typename T, typename Make>
INT16 GrowOwned(VarArray<HandlePtr<T>> &a, INT16 n, Make make, void (*release)(T *)) {
    const INT32 had = VarCount(a);
    if (had >= n) return 0;
    std::vector<T *> made;
    for (INT32 i = had; i < n; ++i) {
        T *inst = make(i, had);
        if (!inst) break;
        made.push_back(inst);
    }
    const INT16 count = static_cast<INT16>(had + static_cast<INT32>(made.size()));
    if (count > had && !VarResize(a, count)) {
        for (T *inst : made) release(inst);
        return 8;
    }
    for (size_t k = 0; k < made.size(); ++k) a.items[had + static_cast<INT32>(k)] = made[k];
    return count == n ? 0 : 8;
}

template <typename T>
INT16 GrowPlain(VarArray<T> &a, INT16 n, T value) {
    const INT32 had = VarCount(a);
    if (had >= n) return 0;
    if (!VarResize(a, n)) return 8;
    std::fill(a.items + had, a.items + n, value);
    return 0;
}

// Shrinks an array of owned instruments to n; the instruments cut off are
// freed once the array is smaller.
template <typename T>
INT16 TrimOwned(VarArray<HandlePtr<T>> &a, INT16 n, void (*release)(T *)) {
    const INT32 had = VarCount(a);
    n = std::max<INT16>(n, 0);
    if (had <= n) return 0;
    std::vector<T *> cut(a.items + n, a.items + had);
    if (!VarResize(a, n)) return 8;
    for (T *inst : cut) release(inst);
    return 0;
}

template <typename T>
INT16 TrimPlain(VarArray<T> &a, INT16 n) {
    n = std::max<INT16>(n, 0);
    if (VarCount(a) <= n) return 0;
    return VarResize(a, n) ? 0 : 8;
}

// The entry new entry i copies: i mod the old count, or the engine's default
// instrument when the array was empty.
template <typename T>
const T *Pattern(const VarArray<HandlePtr<T>> &a, INT32 i, INT32 had, const T &fallback) {
    const T *p = had ? static_cast<T *>(a.items[i % had]) : nullptr;
    return p ? p : &fallback;
}

void FreeTextLook(SerTextLook &t) {
    FreeLineInst(t.pLine);
    FreeFontInst(t.pFont);
}

INT16 GrowSerDepRecords(DataLook &dl, INT16 n) {
    const INT32 had = VarCount(dl.serDepLook);
    if (had >= n) return 0;
    if (!VarResize(dl.serDepLook, n)) return 8;
    for (INT32 i = std::max<INT32>(had, 1); i < n; ++i)
        std::copy(std::begin(dl.serDepLook.items[0].riserLook), std::end(dl.serDepLook.items[0].riserLook),
                  dl.serDepLook.items[i].riserLook);
    return 0;
}

}  // namespace

extern "C" {

INT16 BindColors(Graph *graph, INT16 n) {
    auto &colors = graph->LObj.colors;
    return GrowOwned(
        colors, n,
        [&](INT32 i, INT32 had) {
            return AllocCloneAreaInst(Pattern(colors, i, had, vzcore::StaticDefaultArea()));
        },
        FreeAreaInst);
}

INT16 BindBorders(Graph *graph, INT16 n) {
    return GrowOwned(
        graph->LObj.borders, n, [](INT32, INT32) { return AllocLineInst(); }, FreeLineInst);
}

INT16 BindShapes(Graph *graph, INT16 n) { return GrowPlain<INT16>(graph->LObj.riserShapes, n, 1); }

INT16 BindMarkerSymbols(Graph *graph, INT16 n) {
    return GrowPlain<INT32>(graph->LObj.markerSymbols, n, 65);
}

INT16 BindSerDepLook(GraphLook *look, INT16 n) {
    auto &looks = look->serTextLooks;
    const INT32 had = VarCount(looks);
    if (had >= n) return 0;
    std::vector<SerTextLook> made;
    for (INT32 i = had; i < n; ++i) {
        const SerTextLook *from = had ? &looks.items[i % had] : nullptr;
        SerTextLook t{};
        t.pLine = vzcore::CloneLineInst(from && from->pLine ? from->pLine : &vzcore::StaticDefaultLine());
        t.pFont = vzcore::CloneFontInst(from && from->pFont ? from->pFont : &vzcore::StaticDefaultFont());
        if (!t.pLine || !t.pFont) {
            FreeTextLook(t);
            break;
        }
        t.nFlag = 1;
        for (int k = 0; k < 4; ++k) t.nSettings[k] = 12;
        made.push_back(t);
    }
    const INT16 count = static_cast<INT16>(had + static_cast<INT32>(made.size()));
    if (count > had && !VarResize(looks, count)) {
        for (SerTextLook &t : made) FreeTextLook(t);
        return 8;
    }
    std::copy(made.begin(), made.end(), looks.items + had);
    return count == n ? 0 : 8;
}

INT16 TrimSerDepLook(GraphLook *look, INT16 n) {
    auto &looks = look->serTextLooks;
    const INT32 had = VarCount(looks);
    n = std::max<INT16>(n, 0);
    if (had <= n) return 0;
    std::vector<SerTextLook> cut(looks.items + n, looks.items + had);
    if (!VarResize(looks, n)) return 8;
    for (SerTextLook &t : cut) FreeTextLook(t);
    return 0;
}

INT16 TrimDLObjSerDepLook(DataLook *dataLook, INT16 n) { return TrimPlain(dataLook->serDepLook, n); }
INT16 TrimBorders(GraphLook *look, INT16 n) { return TrimOwned(look->borders, n, FreeLineInst); }
INT16 TrimMarkerSymbols(GraphLook *look, INT16 n) { return TrimPlain(look->markerSymbols, n); }

INT16 TrimRiserShapes(GraphLook *look, INT16 n) {
    return TrimPlain(look->riserShapes, look->bOneShape ? INT16{1} : n);
}

INT16 BindLevelFonts(Graph *graph) {
    const INT16 levels = std::min<INT16>(graph->data.info.nNestedLevels, MD_MAX_LEVELS);
    if (levels < 2) return 0;
    const FontInst *label = &graph->LObj.fonts[kFont272];
    return GrowOwned(
        graph->levelFonts, std::min<INT16>(static_cast<INT16>(levels - 1), kMaxLevelFonts),
        [&](INT32, INT32) { return vzcore::CloneFontInst(label); }, FreeFontInst);
}

INT16 BindPreCalcLines(Graph *graph, INT16 n) {
    if (VarCount(graph->preCalcLines) >= n) return 0;
    return VarResize(graph->preCalcLines, n) ? 0 : 8;
}

INT16 PerformBind(Graph *graph, DataAccess *access) {
    const GraphLook &look = graph->LObj;
    const INT16 a = access->seriesCountAbs;
    const INT16 g = access->groupsCount;
    const INT16 colors = look.nEngineClass == 3 ? std::max({look.nColorCount, a, g})
                         : look.bColorBySeries  ? a
                                                : g;
    INT16 status = BindColors(graph, colors);
    if (!status) status = BindBorders(graph, Count16(2 * INT32{a}));
    if (!status) status = BindShapes(graph, a);
    if (!status) status = BindLevelFonts(graph);
    if (!status) status = BindPreCalcLines(graph, a);
    if (!status) status = BindMarkerSymbols(graph, Count16(INT32{g} + 1));
    return status;
}

// The binding runs over a copy of the storage that shows the host n rows
// and n columns. A failure is answered rather than hidden; a dual-axis
// complaint of the binding is not one, its record being complete.
INT16 CreateRisers(Graph *graph, INT16 n) {
    DataBinding copy = graph->data;
    copy.info.nRows = copy.info.nColumns = n;
    DataAccess access;
    INT16 status = AccBindPath(graph->LObj.nTypeIndex, &graph->LObj, &graph->DLObj, &access,
                               &copy.storage);
    if (status == 13) status = 0;
    if (!status) status = PerformBind(graph, &access);
    if (!status) status = GrowSerDepRecords(graph->DLObj, n);
    AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &copy.storage);
    return status;
}

// Per-series records are not cut below the series count: they carry each
// series' own settings, whatever the colours are counted by.
INT16 TrimVARARRAYS(Graph *graph) {
    GraphLook &look = graph->LObj;
    DataLook &dl = graph->DLObj;
    INT16 series = 0, groups = 0;
    GetSGCount(graph, 1, &series, &groups);
    const INT16 type = look.nTypeIndex;
    INT32 c = type == kSpecMapCell ? look.nColorCount
              : type == kPieBar    ? std::max(INT32{series} + groups, 1)
                                   : std::max<INT32>(look.bColorBySeries ? series : groups, 1);
    c = std::min<INT32>(c, kTrimLimit);
    const bool full = c == kTrimLimit;

    INT16 status = full ? TrimSerDepLook(&look, kTrimLimit) : 0;
    if (!status) {
        const INT32 records = look.nEngineClass == 3 && look.nSubType == 2
                                  ? std::max(series, groups)
                                  : std::max<INT32>(c, series);
        status = TrimDLObjSerDepLook(&dl, Count16(std::min<INT32>(records, kTrimLimit)));
    }
    if (!status && full) {
        const INT32 bits = InfoBitsOf(type);
        const bool pairs = bits & (0x10 | 0x4);
        status = TrimBorders(&look, pairs ? (look.bBorderMode ? 65 : 128) : (look.bBorderMode ? 1 : 64));
        if (!status) status = TrimRiserShapes(&look, kTrimLimit);
    }
    if (!status && type != kTable) status = TrimMarkerSymbols(&look, 1);
    if (!status && groups >= kTrimLimit) status = TrimPlain(dl.hiddenGroups, kTrimLimit);
    // No count of its own is kept for table charts yet: theirs is c as well.
    if (!status && c >= kTrimLimit) status = TrimOwned(look.colors, kTrimLimit, FreeAreaInst);
    return status;
}

INT16 CheckGraphTrans(INT16 typeA, INT16 typeB) {
    const PointFormat *a = FormatOf(typeA);
    const PointFormat *b = FormatOf(typeB);
    return !a || !b || a != b ? 1 : 0;
}

}  // extern "C"
