// The one table from attribute codes to graph fields. Attributes and chart
// files both reach the graph through it, so a setting made by a code
// survives a save and load.
#include <algorithm>
#include <cstring>
#include <vector>

#include "attr.h"
#include "attr_seams.h"
#include "vz_core.h"

namespace vzattr {

namespace {


// Gives a field's byte offset from the start of Graph, so a table row is plain data that works on
// whichever graph is passed later. It takes nested members and constant subscripts, and is
// undefined again once the table builder below has used it.
#define AT(field) static_cast<INT32>(offsetof(Graph, field))

// Codes with a field of their own (chart-file records named beside them).
const AttrField kRows[] = {
    // Two-dimensional class.
    {1, 1, AT(attr.related1), 12, kFillWriteOnly, 0, 0},
    {2, 1, AT(opt2D.nAutoFit), 2, kStore, 2131, 1},
    // The data look's transposition: series run across the host's columns.
    {9, 1, AT(DLObj.bTransposed), 2, kStore, 3022, 1},
    {11, 1, AT(opt2D.nGap), 2, kStore, 2058, 1},
    {12, 1, AT(LObj.bColorBySeries), 2, kStore, 2036, 1},
    {13, 1, AT(opt2D.nSeriesLineColor), 2, kStore, 2094, 1},
    {14, 1, AT(trend.nMovAvgPeriod), 2, kStore, 2092, 1},
    {15, 1, AT(trend.nCurvePoints), 2, kStore, 2091, 1},
    // How a data point's values lie in the sheet: which of its optional
    // items are there (the format variant, also code 266) and whether they
    // run down rows.
    {16, 1, AT(DLObj.nFormatVariant), 2, kStore, 3036, 1},
    {17, 1, AT(DLObj.bItemsDownRows), 2, kStore, 3031, 1},
    {18, 1, AT(opt2D.nDepthAngle), 2, kStore, 0, 0},
    {20, 1, AT(opt2D.nDepthPercent), 2, kStore, 0, 0},
    {21, 1, AT(opt2D.bDepthLook), 2, kStore, 6007, 1},
    {22, 1, AT(attr.axisOrder[0]), 2, kStore, 0, 0},
    {23, 1, AT(attr.axisOrder[1]), 2, kStore, 0, 0},
    {24, 1, AT(attr.axisOrder[2]), 2, kStore, 0, 0},
    {46, 1, AT(attr.words2D[46]), 8, kStore, 0, 0},
    {47, 1, AT(attr.words2D[47]), 8, kStore, 0, 0},
    {52, 1, AT(LObj.rcBox52), 8, kStore, 0, 0},
    {54, 1, AT(LObj.rcX1Title), 8, kStore, 0, 0},
    {55, 1, AT(LObj.rcY1Title), 8, kStore, 0, 0},
    {56, 1, AT(LObj.rcY2Title), 8, kStore, 0, 0},
    {73, 1, AT(opt2D.bRiserBase), 2, kStore, 2090, 1},
    {95, 1, AT(attr.l2095), 2, kStore, 2095, 1},
    {112, 1, AT(attr.words2D[112]), 8, kStore, 0, 0},
    {113, 1, AT(opt2D.nOptions), 2, kStore, 2130, 1},
    {114, 1, AT(opt2D.bDividerLine), 2, kStore, 6011, 1},
    {123, 1, AT(opt2D.bDropShadow), 2, kStore, 2087, 1},
    {124, 1, AT(LObj.lookFlags[3]), 2, kStore, 2050, 1},
    {125, 1, AT(LObj.lookFlags[4]), 2, kStore, 2051, 1},
    {126, 1, AT(LObj.lookFlags[5]), 2, kStore, 2052, 1},
    {138, 1, AT(attr.l2129), 2, kStore, 2129, 1},
    {148, 1, AT(attr.l2137), 2, kStore, 2137, 1},
    {149, 1, AT(attr.l2138), 2, kStore, 2138, 1},
    {150, 1, AT(opt2D.nPicturePile), 2, kStore, 6005, 1},
    {191, 1, AT(LObj.pie.pieTitleFit[0]), 2, kStore, 1039, 1},
    {192, 1, AT(LObj.pie.nPieDepth10), 2, kStore, 6004, 3},
    {197, 1, AT(LObj.nPieTotalFormat), 2, kStore, 3025, 1},
    {198, 1, AT(LObj.pie.nPieRingHole), 2, kStore, 6004, 7},
    {199, 1, AT(LObj.pie.pieTitleFit[1]), 8, kStore, 1039, 2},
    {200, 1, AT(LObj.pie.pieMargins[1]), 8, kStore, 1039, 2},
    {201, 1, AT(LObj.pie.nPieColumns), 2, kStore, 6004, 4},
    {202, 1, AT(LObj.pie.nPieRotation), 2, kStore, 6004, 2},
    {205, 1, AT(LObj.pie.bPieGroupTitles), 2, kStore, 6004, 8},
    {206, 1, AT(LObj.pie.bPieGroupTotals), 2, kStore, 6004, 9},
    {210, 1, AT(LObj.pie.nPieTilt), 2, kStore, 6004, 1},
    {211, 1, AT(LObj.pie.bPieRound), 2, kStore, 6004, 10},
    {212, 1, AT(LObj.pie.bPieClockwise), 2, kStore, 6004, 6},
    {213, 1, AT(LObj.settings2D[0]), 2, kWriteOnly, 0, 0},
    {214, 1, AT(LObj.settings2D[1]), 2, kWriteOnly, 0, 0},
    {215, 1, AT(LObj.settings2D[2]), 2, kWriteOnly, 0, 0},
    {216, 1, AT(LObj.settings2D[3]), 2, kWriteOnly, 0, 0},
    {217, 1, AT(LObj.settings2D[4]), 2, kWriteOnly, 0, 0},
    {218, 1, AT(LObj.settings2D[5]), 2, kWriteOnly, 0, 0},
    {219, 1, AT(LObj.settings2D[6]), 2, kWriteOnly, 0, 0},
    {220, 1, AT(attr.l6010[0]), 2, kStore, 6010, 1},
    {221, 1, AT(attr.l6010[5]), 2, kStore, 6010, 6},
    {222, 1, AT(attr.l6010[6]), 2, kStore, 6010, 7},
    {223, 1, AT(attr.l6010[1]), 2, kStore, 6010, 2},
    {224, 1, AT(attr.l6010[2]), 2, kStore, 6010, 3},
    {225, 1, AT(attr.l6010[4]), 2, kStore, 6010, 5},
    {226, 1, AT(attr.l6010[3]), 2, kStore, 6010, 4},
    {239, 1, AT(attr.words2D[239]), 2, kNegate, 0, 0},
    {240, 1, AT(bubble.nHorzDivisions), 2, kAtLeast1, 6001, 1},
    {241, 1, AT(bubble.nVertDivisions), 2, kAtLeast1, 6001, 2},
    {242, 1, AT(bubble.nHorzPercent), 2, kPercent, 6001, 3},
    {243, 1, AT(bubble.nVertPercent), 2, kPercent, 6001, 4},
    {245, 1, AT(attr.n245), 2, kInt32, 0, 0},
    {251, 1, AT(LObj.lookFlags[6]), 2, kStore, 2053, 1},
    {252, 1, AT(attr.g1056), 2, kStore, 1056, 1},
    // Three-dimensional class.
    {256, 3, AT(view3D.bAutoFit), 2, kStore, 2114, 1},
    {257, 3, AT(opt2D.nAutoFit), 2, kStore, 2131, 1},
    {260, 3, AT(attr.l2118), 2, kStore, 2118, 1},
    {261, 3, AT(attr.l2119), 2, kStore, 2119, 1},
    {266, 3, AT(DLObj.nFormatVariant), 2, kStore, 3036, 1},
    {276, 3, AT(attr.l2111), 2, kStore, 2111, 1},
    {285, 3, AT(attr.words3D[285 - 256]), 8, kStore, 0, 0},
    {286, 3, AT(attr.words3D[286 - 256]), 8, kStore, 0, 0},
    {287, 3, AT(attr.words3D[287 - 256]), 8, kStore, 0, 0},
    {288, 3, AT(attr.words3D[288 - 256]), 8, kStore, 0, 0},
    {289, 3, AT(attr.words3D[289 - 256]), 8, kStore, 0, 0},
    {292, 3, AT(attr.l2060), 2, kStore, 2060, 1},
    {293, 3, AT(attr.l2116), 2, kStore, 2116, 1},
    {294, 3, AT(attr.l2056), 6, kStore, 2056, 1},
    {295, 3, AT(opt2D.bRiserBase), 2, kStore, 2090, 1},
    {320, 3, AT(opt2D.nOptions), 2, kStore, 2130, 1},
    {327, 3, AT(attr.l2101[1]), 2, kStore, 2101, 2},
    {328, 3, AT(attr.l2030), 2, kStore, 2030, 1},
    {329, 3, AT(attr.l2101[0]), 2, kStore, 2101, 1},
    {330, 3, AT(attr.l2101[2]), 2, kStore, 2101, 3},
    {334, 3, AT(view3D.nOutputMode), 2, kStore, 2113, 1},
    {335, 3, AT(attr.l2138), 2, kStore, 2138, 1},
    // Common class.
    {448, 0, AT(attr.l6019[1]), 2, kStore, 6019, 2},
    {449, 0, AT(attr.l6019[0]), 2, kStore, 6019, 1},
    {452, 0, AT(attr.l6019[2]), 6, kStore, 6019, 3},
    {453, 0, AT(attr.l6019[5]), 6, kStore, 6019, 6},
    {454, 0, AT(attr.l2034), 2, kStore, 2034, 1},
    {455, 0, AT(attr.l2035), 2, kStore, 2035, 1},
    {458, 0, AT(attr.d3024), 2, kStore, 3024, 1},
    {459, 0, AT(attr.d3023), 2, kStore, 3023, 1},
    {460, 0, AT(DLObj.bTransposed), 2, kStore, 3022, 1},
    {491, 0, AT(LObj.rcFootNote), 8, kStore, 2014, 1},
    {493, 0, AT(LObj.rcSubTitle), 8, kStore, 2013, 1},
    {494, 0, AT(LObj.rcTitle), 8, kStore, 2012, 1},
    {495, 0, AT(LObj.lookFlags[2]), 2, kStore, 2049, 1},
    {496, 0, AT(LObj.lookFlags[1]), 2, kStore, 2048, 1},
    {497, 0, AT(LObj.lookFlags[0]), 2, kStore, 2047, 1},
    {499, 0, AT(attr.g1051), 2, kStore, 1051, 1},
    {500, 0, AT(attr.l2089), 2, kStore, 2089, 1},
};

// Codes 2-252 that a handler of its own answers, or that no 2D handler
// answers: they get no plain slot.
bool Own2D(INT16 c) {
    // Listing a code here only stops BuildTable from generating a row for it. A row written out in
    // kRows is kept regardless, as with code 1.
    static const INT16 own[] = {1,   10,  19,  32,  37,  38,  39,  40,  41,  42,  44,  45,  53,
                                60,  61,  62,  92,  93,  94,  96,  115, 116, 139, 140, 147, 151,
                                156, 157, 227, 228, 229, 233, 238, 246, 247, 248, 249, 250};
    // A match means SetField and GetField answer kNotMine for the code unless kRows has a row for
    // it.
    if (std::find(std::begin(own), std::end(own), c) != std::end(own)) return true;
    // The pie look's per-slice records belong to the pie module alone.
    static const INT16 slices[] = {193, 194, 195, 203, 204, 207, 208, 209};
    if (std::find(std::begin(slices), std::end(slices), c) != std::end(slices)) return true;
    // Both ends of each range belong to it: 72 is held back here, while 73 lies outside and has
    // its explicit row.
    return (c >= 68 && c <= 72) || (c >= 97 && c <= 111) || (c >= 164 && c <= 190) || (c >= 234 && c <= 237);
}

// 3D codes with a handler of their own.
bool Own3D(INT16 c) {
    // As in the 2D list, a code entered here gets no generated slot, so the table cannot answer it
    // in place of its handler. Adding a code to kRows as well would bring the table row back.
    static const INT16 own[] = {259, 263, 267, 268, 269, 270, 271, 272, 277, 278, 280,
                                281, 284, 290, 302, 303, 304, 312, 317, 332, 333, 336, 337, 338, 339,
                                340, 341};
    return std::find(std::begin(own), std::end(own), c) != std::end(own);
}

// Bytes a generated 3D row copies. Those slots lie 8 bytes apart, so a larger size would run into
// the next code's slot; sizes above 8, and zero or negative ones, fall back to a single 2-byte
// word.
INT16 PlainSize(INT16 code) {
    const INT16 size = GetAttrSize(code);
    return size > 0 && size <= 8 ? size : 2;
}

// Starts from the explicit rows, then fills the gaps in 2-252 and 256-341 with plain store rows.
// Generated rows carry record 0, so they name no chart-file record. Codes outside those two ranges
// exist only if kRows lists them.
std::vector<AttrField> BuildTable() {
    std::vector<AttrField> rows(std::begin(kRows), std::end(kRows));
    // Searches kRows and not the growing vector, which is enough because each loop visits a code
    // once and the two ranges do not overlap.
    auto has = [&](INT16 c) {
        return std::any_of(std::begin(kRows), std::end(kRows), [c](const AttrField &f) { return f.code == c; });
    };
    // A generated 2D row is one word at byte 2 * code of words2D; code 3, for example, lands at
    // byte 6.
    for (INT16 c = 2; c <= 252; ++c)
        if (!has(c) && !Own2D(c) && !(c >= 213 && c <= 219))
            rows.push_back({c, 1, AT(attr.words2D) + 2 * c, 2, kStore, 0, 0});
    // A 3D slot starts at 8 * (code - 256), so code 258 sits 16 bytes into words3D and may fill up
    // to 8 bytes there.
    for (INT16 c = 256; c <= 341; ++c)
        if (!has(c) && !Own3D(c))
            rows.push_back({c, 3, AT(attr.words3D) + 8 * (c - 256), PlainSize(c), kStore, 0, 0});
    // FindField's binary search depends on this order. The sort is stable so that rows sharing a
    // code would stay in their kRows order, the first being the one found.
    std::stable_sort(rows.begin(), rows.end(), [](const AttrField &a, const AttrField &b) { return a.code < b.code; });
    return rows;
}

#undef AT

// Does no checking of its own: the offset must come from a table row and the graph must not be
// null.
BYTE *FieldAt(Graph *graph, const AttrField &f) { return reinterpret_cast<BYTE *>(graph) + f.offset; }

// One set for the whole process, not one per graph. It starts out with the pie module's own
// functions.
AttrSeams gSeams = {GetPieAttr, SetPieAttr};

}  // namespace

// Hands out the shared object itself, so a function replaced through this reference stays replaced
// for every graph until ResetSeams runs.
AttrSeams &Seams() { return gSeams; }
void ResetSeams() { gSeams = {GetPieAttr, SetPieAttr}; }

std::span<const AttrField> FieldTable() {
    // Built on the first call and not changed afterwards, so the span and the row pointers
    // FindField returns stay valid while the program runs.
    static const std::vector<AttrField> table = BuildTable();
    return table;
}

const AttrField *FindField(INT16 code) {
    const std::span<const AttrField> t = FieldTable();
    // The search stops at the first row whose code is not below the one asked for, so the code
    // must still be compared. Asking for 19, which has no row, lands on the row of 20 and gives
    // null.
    auto it = std::lower_bound(t.begin(), t.end(), code, [](const AttrField &f, INT16 c) { return f.code < c; });
    return it != t.end() && it->code == code ? &*it : nullptr;
}

// Copies the bytes instead of casting the pointer, so the value record needs no particular
// alignment. The index counts 2-byte words, not bytes.
INT16 Word(const void *value, int index) {
    INT16 w;
    std::memcpy(&w, static_cast<const BYTE *>(value) + 2 * index, sizeof w);
    return w;
}

void PutWord(void *value, INT16 word, int index) { std::memcpy(static_cast<BYTE *>(value) + 2 * index, &word, sizeof word); }

// Each rule either refuses before anything is written, stores in its own way and returns, or
// breaks out to the plain copy at the end. A refused value therefore leaves the field as it was.
INT16 SetField(Graph *graph, INT16 code, const void *value) {
    const AttrField *f = FindField(code);
    if (!f) return kNotMine;
    BYTE *field = FieldAt(graph, *f);
    // Read before the rule is looked at, so the value must hold at least one word whatever the
    // code.
    const INT16 w = Word(value);
    switch (f->rule) {
        case kAtLeast1:
            if (w < 1) return kBadValue;
            break;
        // Both limits are accepted: 0 and 100 are stored, -1 and 101 are refused.
        case kPercent:
            if (w < 0 || w > 100) return kBadValue;
            break;
        // The stored word is 0 or 1 only. Setting 5 stores 0, and GetField then answers 1, so the
        // original number is not kept.
        case kNegate:
            PutWord(field, static_cast<INT16>(!w));
            return kDone;
        // The field is four bytes although the row's size says 2. Widening first fills the upper
        // half with the sign, so -1 stays -1 instead of leaving old bytes there.
        case kInt32: {
            const INT32 n = w;
            std::memcpy(field, &n, sizeof n);
            return kDone;
        }
        // Only the first word of the value is used. For code 1, with a size of 12, it is written
        // six times.
        case kFillWriteOnly:
            for (int i = 0; i < f->size / 2; ++i) PutWord(field, w, i);
            return kDone;
        default:
            break;
    }
    // The caller's record must supply the row's full size, 8 bytes for the rectangle codes such as
    // 494.
    std::memcpy(field, value, static_cast<size_t>(f->size));
    return kDone;
}

INT16 GetField(Graph *graph, INT16 code, void *value) {
    const AttrField *f = FindField(code);
    if (!f) return kNotMine;
    const BYTE *field = FieldAt(graph, *f);
    switch (f->rule) {
        // The same answer as for a code without a row, and the value is left untouched, so a
        // caller cannot tell the two cases apart.
        case kWriteOnly:
        case kFillWriteOnly:
            return kNotMine;
        case kNegate:
            PutWord(value, static_cast<INT16>(!Word(field)));
            return kDone;
        case kInt32: {
            INT32 n;
            std::memcpy(&n, field, sizeof n);
            // Narrows back to one word; whatever SetField stored fits, since it came from a word.
            PutWord(value, static_cast<INT16>(n));
            return kDone;
        }
        default:
            // The limits of kAtLeast1 and kPercent are not checked on reading. The caller's buffer
            // must have room for the row's full size.
            std::memcpy(value, field, static_cast<size_t>(f->size));
            return kDone;
    }
}

// Fills are matched by the instrument's address, not its contents, through a linear search. The
// result points into the graph's fills array, so do not keep it across a later call that may grow
// that array.
BYTE *AreaFillOf(Graph *graph, const AreaInst *area, bool create) {
    if (!area) return nullptr;
    VarArray<AreaFill> &fills = graph->attr.fills;
    const INT32 n = VarCount(fills);
    for (INT32 i = 0; i < n; ++i)
        if (fills.items[i].pArea == area) return fills.items[i].record;
    // The new count is passed as an INT16, so growth stops at 32767 entries. A full array, a
    // failed resize and a missing entry without create all give null.
    if (!create || n >= 32767 || !VarResize(fills, static_cast<INT16>(n + 1))) return nullptr;
    fills.items[n].pArea = const_cast<AreaInst *>(area);
    return fills.items[n].record;
}

// Annotation items are turned away before their reference is read; a null item also gives null.
DetNode *ItemNode(const SelItem *item) { return item && item->kind != kSelAnode ? LockDetNodeRef(&item->ref) : nullptr; }

// Taken from the length of the serDepLook array itself, so an index checked against it stays
// inside that array.
INT32 SeriesRecordCount(Graph *graph) { return VarCount(graph->DLObj.serDepLook); }

}  // namespace vzattr

namespace vzcore {

void FreeAttrLook(Graph *graph) {
    VarFree(graph->attr.fills);
    // The loop variable is a reference to the pointer, so clearing it clears the graph's own slot
    // and no freed instrument stays reachable there.
    for (AreaInst *&a : graph->attr.areas3D) {
        FreeAreaInst(a);
        a = nullptr;
    }
    FitResult &fit = graph->trend.fitResult;
    if (fit.pValues) _FreePtr(fit.pValues, "Com_attr", __LINE__);
    // Clears the whole result after its values are freed, so a second call finds no pointer to
    // free again.
    fit = {};
}

}  // namespace vzcore
