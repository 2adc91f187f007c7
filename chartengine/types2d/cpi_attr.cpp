// The pie look's attribute procedures: graph-wide words and the per-series
// slice words of the SerDepLook.
#include <cstddef>
#include <cstring>

#include "attr.h"
#include "graph.h"
#include "vz_codes.h"
#include "vz_core.h"

namespace {

using vzcodes::kDone, vzcodes::kNotMine;
// Reads and writes the pie attributes by numeric code. GetPieAttr and SetPieAttr try the same
// helpers in the same order: a graph-wide word, the depth, an inset record, then the slice fields
// of a series. Graph-wide values travel in v[0], while for slice codes v[0] names the series and
// v[1] carries the value. The setter also takes code 209, which spreads the first series' settings
// over the others.
constexpr INT16 kBadSeries = vzcodes::kBadIndex, kRefused = vzcodes::kBadArgument;
using vzcodes::kOwnSeries, vzcodes::kEverySeries;

// Graph-wide single words, by code.
INT16 *GraphWord(Graph *graph, INT16 code) {
    PieLook &p = graph->LObj.pie;
    switch (code) {
        case 191: return &p.pieTitleFit[0];
        case 196: return &graph->LObj.nPieLabelFormat;
        case 197: return &graph->LObj.nPieTotalFormat;
        case 198: return &p.nPieRingHole;
        case 201: return &p.nPieColumns;
        case 202: return &p.nPieRotation;
        case 205: return &p.bPieGroupTitles;
        case 206: return &p.bPieGroupTotals;
        case 210: return &p.nPieTilt;
        case 211: return &p.bPieRound;
        case 212: return &p.bPieClockwise;
        default: return nullptr;
    }
}

// The attribute value lists the insets left, top, right, bottom; the record
// keeps them after its flag as bottom, top, left, right.
constexpr int kInsetSlot[4] = {3, 2, 4, 1};

// kInsetSlot never yields 0, so the flag in word 0 survives a change of insets. Insets of 10, 20,
// 30 and 40 are stored after the flag as 40, 20, 10, 30.
INT16 *InsetRecord(Graph *graph, INT16 code) {
    if (code == 199) return graph->LObj.pie.pieTitleFit;
    if (code == 200) return graph->LObj.pie.pieMargins;
    return nullptr;
}

bool IsSliceInt(INT16 code) { return code == 193 || code == 194 || code == 195 || code == 208; }
bool IsSliceWord(INT16 code) { return code == 203 || code == 204 || code == 207; }

// The wide fields sit unaligned in the packed record.
size_t SliceIntOffset(INT16 code) {
    switch (code) {
        case 193: return offsetof(SerDepLook, nFeelerStart);
        case 194: return offsetof(SerDepLook, nLabelPull);
        case 195: return offsetof(SerDepLook, nFeelerLength);
        // The default serves code 208, so callers must test IsSliceInt first.
        default: return offsetof(SerDepLook, nSliceDetach);
    }
}

INT32 GetSliceInt(const SerDepLook &s, INT16 code) {
    INT32 v;
    std::memcpy(&v, reinterpret_cast<const BYTE *>(&s) + SliceIntOffset(code), sizeof v);
    return v;
}

void PutSliceInt(SerDepLook &s, INT16 code, INT32 v) {
    std::memcpy(reinterpret_cast<BYTE *>(&s) + SliceIntOffset(code), &v, sizeof v);
}

INT16 &SliceWord(SerDepLook &s, INT16 code) {
    switch (code) {
        case 203: return s.bSliceFeeler;
        case 204: return s.nSliceLabel;
        default: return s.bSliceHidden;
    }
}

INT32 SeriesCount(Graph *graph) { return vzattr::SeriesRecordCount(graph); }

// The series a per-series get or a single-series set reaches; -1 when none.
INT32 OneSeries(Graph *graph, INT16 current, INT16 asked) {
    // The current series is range-checked as well, so an invalid one also gives -1.
    const INT32 s = asked == kOwnSeries ? current : asked;
    return s >= 0 && s < SeriesCount(graph) ? s : -1;
}

}  // namespace

extern "C" {

INT16 GetPieAttr(Graph *graph, INT16 currentSeries, INT16, INT16 code, void *value) {
    if (!graph || !value) return kNotMine;
    auto *v = static_cast<INT16 *>(value);
    if (INT16 *w = GraphWord(graph, code)) {
        v[0] = *w;
        return kDone;
    }
    if (code == 192) {
        // The depth is stored in tenths and the division truncates: a stored 75 reads as 7.
        v[0] = static_cast<INT16>(graph->LObj.pie.nPieDepth10 / 10);
        return kDone;
    }
    if (INT16 *r = InsetRecord(graph, code)) {
        for (int i = 0; i < 4; ++i) v[i] = r[kInsetSlot[i]];
        return kDone;
    }
    if (!IsSliceInt(code) && !IsSliceWord(code)) return kNotMine;
    const INT32 s = OneSeries(graph, currentSeries, v[0]);
    if (s < 0) return code == 207 ? kRefused : kBadSeries;
    SerDepLook &look = graph->DLObj.serDepLook.items[s];
    v[1] = IsSliceInt(code) ? static_cast<INT16>(GetSliceInt(look, code) & 0xFFFF) : SliceWord(look, code);
    return kDone;
}

INT16 SetPieAttr(Graph *graph, INT16 currentSeries, INT16, INT16 code, void *value) {
    if (!graph || !value) return kNotMine;
    auto *v = static_cast<INT16 *>(value);
    PieLook &p = graph->LObj.pie;
    if (code == 209) {
        SerDepLook *all = graph->DLObj.serDepLook.items;
        for (INT32 s = 0; s < SeriesCount(graph); ++s) {
            // first refers to the live record 0, whose copied fields are simply assigned to
            // themselves on the first turn. Detach and hidden are not copied but reset, for series
            // 0 too.
            const SerDepLook &first = all[0];
            all[s].nSliceLabel = first.nSliceLabel;
            all[s].bSliceFeeler = first.bSliceFeeler;
            all[s].nSliceSpare = first.nSliceSpare;
            all[s].nFeelerLength = first.nFeelerLength;
            all[s].nLabelPull = first.nLabelPull;
            all[s].nFeelerStart = first.nFeelerStart;
            all[s].nSliceDetach = 0;
            all[s].bSliceHidden = 0;
        }
        return kDone;
    }
    if (INT16 *w = GraphWord(graph, code)) {
        INT16 x = v[0];
        // Zero is allowed; for code 201 it makes MPieDraw choose the column count.
        if ((code == 198 || code == 201) && x < 0) return kRefused;
        // The upper bound keeps 1 - tilt / 90, the factor in TiltRatio, above 0.
        if (code == 210 && (x < 0 || x > 89)) return kRefused;
        // The inner remainder can be negative, so a turn is added before the second one: -90
        // becomes 270, and 450 becomes 90.
        if (code == 202) x = static_cast<INT16>(((x % 360) + 360) % 360);
        *w = x;
        return kDone;
    }
    if (code == 192) {
        // Beyond 3276 the stored tenths would wrap.
        if (v[0] < 0 || v[0] > 3276) return kRefused;
        p.nPieDepth10 = static_cast<INT16>(v[0] * 10);
        return kDone;
    }
    if (INT16 *r = InsetRecord(graph, code)) {
        for (int i = 0; i < 4; ++i) r[kInsetSlot[i]] = v[i];
        return kDone;
    }
    if (!IsSliceInt(code) && !IsSliceWord(code)) return kNotMine;
    // With no series the loop below runs from 0 to -1, changes nothing and still reports kDone.
    INT32 first = 0, last = SeriesCount(graph) - 1;
    if (v[0] != kEverySeries) {
        first = last = OneSeries(graph, currentSeries, v[0]);
        if (first < 0) return kBadSeries;
    }
    // Tested before the loop, so a refused value leaves every series as it was.
    if (IsSliceInt(code) && v[1] < 0) return kRefused;
    for (INT32 s = first; s <= last; ++s) {
        SerDepLook &look = graph->DLObj.serDepLook.items[s];
        if (IsSliceInt(code)) PutSliceInt(look, code, v[1]);
        else SliceWord(look, code) = v[1];
    }
    return kDone;
}

}  // extern "C"
