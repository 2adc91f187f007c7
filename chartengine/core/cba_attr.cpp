// Two-dimensional attributes: axis settings and scales, depth look, grids,
// data labels, per-series and per-group settings and reference lines of the
// bar, line, area and other 2D chart types, and the pie class that asks the
// pie look first.
#include <algorithm>
#include <cstring>
#include <string>

#include "attr.h"
#include "attr_seams.h"
#include "vz_codes.h"

using namespace vzattr;

namespace {

constexpr INT16 kBubbleType = 21;
using vzcodes::kAny;
using vzcodes::kNoDetect;

// The per-series record word a per-series code reaches (word index into
// SerDepLook), -1 for other codes, and the bits of the word it owns (0: the
// whole word). Codes 45, 140 and 246 sit at the bytes their records name;
// the series-line, curve and fit settings sit where SerDepLook keeps them,
// inside the words chart files keep.
struct SeriesField {
    int word;
    UINT16 mask;
};

SeriesField SeriesFieldOf(INT16 code) {
    switch (code) {
        case 45: return {19, 0};
        case 140: return {10, 0};
        case 246: return {13, 0};
        case 32: return {45, 0};
        case 53: return {25, 0};        // the curve label's box, four words
        case 68: return {18, 0x00ff};   // fitFlags
        case 69: return {29, 0};        // nPolyOrder
        case 70: return {30, 0};        // nLabelFormat
        case 71: return {18, 0x0100};   // bShowR
        case 72: return {18, 0x0200};   // bShowEquation
        case 139: return {31, 0};
        case 250: return {32, 0};
        default: break;
    }
    // bSeriesLine, bConnected, bConnectedBreak, bStep, bStepBreak,
    // bStepVertFirst, then the nine curve flags bMeanLine, bStdDevLine,
    // bLinearRegress, bNaturalLogRegress, bNPolyRegress, bExpRegress,
    // bLogRegress, bBSpline, bMovAvg. The report charts' statistic lines
    // name theirs by code: 104 linear regression, 106 logarithmic (natural
    // log) regression, 109 mean, 111 standard deviation.
    if (code >= 97 && code <= 102) return {17, static_cast<UINT16>(1u << (code - 97))};
    switch (code) {
        case 103: return {17, 1u << 12};  // bLogRegress
        case 104: return {17, 1u << 8};   // bLinearRegress
        case 105: return {17, 1u << 14};  // bMovAvg
        case 106: return {17, 1u << 9};   // bNaturalLogRegress
        case 107: return {17, 1u << 10};  // bNPolyRegress
        case 108: return {17, 1u << 11};  // bExpRegress
        case 109: return {17, 1u << 6};   // bMeanLine
        case 110: return {17, 1u << 13};  // bBSpline
        case 111: return {17, 1u << 7};   // bStdDevLine
        default: return {-1, 0};
    }
}

int SeriesWord(INT16 code) { return SeriesFieldOf(code).word; }

// A setting kept in some bits of a word: a one-bit flag reads 0 or 1 and
// takes any nonzero value as 1.
INT16 ReadBits(INT16 word, UINT16 mask) {
    const int shift = __builtin_ctz(mask);
    return static_cast<INT16>((static_cast<UINT16>(word) & mask) >> shift);
}

void WriteBits(INT16 &word, UINT16 mask, INT16 value) {
    const int shift = __builtin_ctz(mask);
    const UINT16 bits = (mask >> shift) == 1 ? (value != 0 ? 1 : 0) : static_cast<UINT16>(value);
    word = static_cast<INT16>((static_cast<UINT16>(word) & ~mask) | ((bits << shift) & mask));
}

INT16 *SeriesWordPtr(Graph *graph, INT16 series, int word) {
    return reinterpret_cast<INT16 *>(&graph->DLObj.serDepLook.items[series]) + word;
}

// A text chart's series run to its colour ramp; the ramp may be set longer
// than the records, so a series past the last record is never legal.
INT32 SeriesCount(Graph *graph) {
    const INT32 records = SeriesRecordCount(graph);
    if (IsGraphATextChart(graph)) return std::min<INT32>(graph->attr.l6019[1], records);
    return records;
}

// The axis a scale code addresses: X, first and second value axis.
int ScaleAxis(INT16 code) {
    switch (code) {
        case 92: case 302: return 0;
        case 93: case 303: return 1;
        case 94: return 2;
        case 304: return 3;
        default: return -1;
    }
}

struct ScaleRecord {
    INT16 mode;
    REAL first;
    REAL second;
};

ScaleRecord ReadScale(const void *value) {
    ScaleRecord r;
    const BYTE *b = static_cast<const BYTE *>(value);
    std::memcpy(&r.mode, b, 2);
    std::memcpy(&r.first, b + 2, 8);
    std::memcpy(&r.second, b + 10, 8);
    return r;
}

}  // namespace

namespace vzattr {

// Scale records of the X, first and second value axes (and the 3D
// axes): bounds kept as (smaller, larger), the order flag 1 when the
// larger was given second; read back larger first.
INT16 SetScale(Graph *graph, INT16 code, const void *value) {
    const int axis = ScaleAxis(code);
    if (axis < 0) return kNotMine;
    const ScaleRecord r = ReadScale(value);
    ScaleSettings &s = graph->DLObj.scales[axis];
    s.nScaleMode = r.mode;
    s.fManualMin = std::min(r.first, r.second);
    s.fManualMax = std::max(r.first, r.second);
    graph->attr.axisOrder[axis] = r.second > r.first ? 1 : 0;
    return kDone;
}

INT16 GetScale(Graph *graph, INT16 code, void *value) {
    const int axis = ScaleAxis(code);
    if (axis < 0) return kNotMine;
    const ScaleSettings &s = graph->DLObj.scales[axis];
    BYTE *b = static_cast<BYTE *>(value);
    std::memcpy(b, &s.nScaleMode, 2);
    std::memcpy(b + 2, &s.fManualMax, 8);
    std::memcpy(b + 10, &s.fManualMin, 8);
    return kDone;
}

}  // namespace vzattr

namespace {

// {index, setting} records over the per-series records.
INT16 SeriesRecord(Graph *graph, INT16 series, INT16 code, void *value, bool set) {
    const int word = SeriesWord(code);
    const INT16 setting = Word(value, 1);
    if (set)
        return ForIndex(Word(value), series, SeriesCount(graph),
                        [&](INT16 i) { *SeriesWordPtr(graph, i, word) = setting; });
    INT16 index = Word(value);
    if (index == -11) index = 0;
    return ForIndex(index, series, SeriesCount(graph), [&](INT16 i) { PutWord(value, *SeriesWordPtr(graph, i, word), 1); });
}

// One setting of the per-series record of the addressed series (every
// series for -3); an illegal series changes nothing.
INT16 SeriesSetting(Graph *graph, INT16 series, INT16 code, void *value, bool set) {
    const SeriesField field = SeriesFieldOf(code);
    const int words = code == 53 ? 4 : 1;
    const INT32 count = SeriesCount(graph);
    if (set) {
        const INT32 first = series == kAny ? 0 : series, last = series == kAny ? count - 1 : series;
        if (series != kAny && !IsVarArrayLookupLegal(graph, series)) return kDone;
        for (INT32 i = first; i <= last; ++i) {
            INT16 *at = SeriesWordPtr(graph, static_cast<INT16>(i), field.word);
            if (field.mask)
                WriteBits(*at, field.mask, Word(value));
            else
                std::memcpy(at, value, 2 * words);
        }
        return kDone;
    }
    const INT16 at = series == kAny ? 0 : series;
    if (!IsVarArrayLookupLegal(graph, at)) return kDone;
    const INT16 *from = SeriesWordPtr(graph, at, field.word);
    if (field.mask)
        PutWord(value, ReadBits(*from, field.mask));
    else
        std::memcpy(value, from, 2 * words);
    return kDone;
}

// Entries of a per-series array (60: the riser shapes, which the markers
// draw as, so 0 hides a series' markers; 147: the marker symbols), for a
// legal series only.
template <typename T>
INT16 SeriesArray(VarArray<T> &a, INT16 series, void *value, bool set) {
    const INT32 n = VarCount(a);
    const INT32 first = series == kAny ? 0 : series, last = series == kAny ? n - 1 : series;
    if (first < 0 || last >= n) return kDone;
    if (set)
        for (INT32 i = first; i <= last; ++i) a.items[i] = static_cast<T>(Word(value));
    else
        PutWord(value, static_cast<INT16>(a.items[first]));
    return kDone;
}

// {index, setting} records over the per-group label records.
INT16 LabelRecord(Graph *graph, INT16 own, int setting, void *value, bool set) {
    VarArray<SerTextLook> &r = graph->LObj.serTextLooks;
    if (set && Word(value, 1) < 0) return kBadValue;
    INT16 index = Word(value);
    if (!set && index == -11) index = 0;
    return ForIndex(index, own, VarCount(r), [&](INT16 i) {
        if (set)
            r.items[i].nSettings[setting] = Word(value, 1);
        else
            PutWord(value, r.items[i].nSettings[setting], 1);
    });
}

// {index, setting} records over a per-group INT16 array.
INT16 GroupArray(VarArray<INT16> &a, INT16 own, void *value, bool set, bool all) {
    INT16 index = Word(value);
    if (!set && index == -11) index = 0;
    if (!all && index < 0) return kBadIndex;
    return ForIndex(index, own, VarCount(a), [&](INT16 i) {
        if (set)
            a.items[i] = Word(value, 1);
        else
            PutWord(value, a.items[i], 1);
    });
}

// Code 62: turns the chart between horizontal and vertical types by name.
INT16 SetOrientation(Graph *graph, INT16 wanted) {
    if (wanted != 0 && wanted != 1) return kBadValue;
    if (GetGraphOrientation(graph) == wanted) return kDone;
    const std::string name = GetGraphTypeName(graph) ? GetGraphTypeName(graph) : "";
    const std::string renamed = wanted == 0 ? "H" + name : (name.empty() ? name : name.substr(1));
    const INT16 index = GetGraphTypeIndexFromName(renamed.c_str());
    if (index < 0 || renamed.size() >= sizeof graph->LObj.szTypeName) return kBadValue;
    SetGraphType(graph, index, renamed.c_str());
    return kDone;
}

// Codes 37-41: groups of axis settings with their shown flags.
INT16 AxisGroup(Graph *graph, INT16 code, void *value, bool set) {
    AttrLook &a = graph->attr;
    if (code == 37 || code == 38) {
        INT16 *words = a.axisGroup[code - 37];
        if (!set) {
            std::memcpy(value, words, 10);
            return kDone;
        }
        std::memcpy(words, value, 10);
        for (int i = 0; i < 5; ++i) a.axisGroupShown[code - 37][i] = words[i] != 0;
        return kDone;
    }
    INT16 *words = a.axisRecord[code - 39];
    if (!set) {
        std::memcpy(value, words, 14);
        return kDone;
    }
    if (Word(value, 5) < 0) return kBadValue;
    std::memcpy(words, value, 14);
    if (code < 41)
        for (int i = 0; i < 7; ++i) a.axisRecordShown[code - 39][i] = words[i] != 0;
    return kDone;
}

// Code 44: the highlight of (series, group), made with the data-label
// font's look.
INT16 Highlight(Graph *graph, INT16 series, INT16 group, INT16 objectId, void *value, bool set) {
    INT16 seriesCount = 0, groups = 0;
    GetSGCount(graph, 1, &seriesCount, &groups);
    const bool legal = IsVarArrayLookupLegal(graph, series) || (group >= 0 && group < groups);
    if (!set) {
        PutWord(value, legal ? GetHighLight(graph, series, group) : 0);
        return kDone;
    }
    if (!legal) return kDone;
    if (!Word(value)) {
        DeleteHighLight(graph, series, group, objectId);
        return kDone;
    }
    INT16 index = 0;
    if (HighLightExists(graph, series, group, objectId, 0, &index)) return kDone;
    AreaInst *area = AddHighLight(graph, series, group, objectId);
    if (!area || !HighLightExists(graph, series, group, objectId, 0, &index)) return kFailed;
    const FontInst &label = graph->LObj.fonts[kFontDataLabel];
    HighLightEntry &e = graph->DLObj.vaHighLight.items[index];
    e.nFontSize = static_cast<INT16>(-label.nSize);
    e.nFontStyle = label.nFontStyle;
    e.nFontIndex = label.nFontIndex;
    e.pArea->color.red = label.color.red;
    e.pArea->color.green = label.color.green;
    e.pArea->color.blue = label.color.blue;
    e.pArea->color.nPattern = label.color.nPattern;
    return kDone;
}

// Codes 247-249 of the reference lines 398-401.
INT16 UserLineAttr(Graph *graph, INT16 objectId, INT16 code, void *value, bool set) {
    if (objectId < 398 || objectId > 401) return kNotMine;
    UserLine &u = graph->trend.userLines[objectId - 398];
    switch (code) {
        case 247:
            set ? void(u.bEnabled = Word(value)) : PutWord(value, u.bEnabled);
            return kDone;
        case 248:
            set ? void(std::memcpy(&u.value, value, 8)) : void(std::memcpy(value, &u.value, 8));
            return kDone;
        default:
            set ? void(u.line.color.nPattern = Word(value)) : PutWord(value, u.line.color.nPattern);
            return kDone;
    }
}

// Code 233: the data range shown; mode 1 counts series, 2 groups.
INT16 SetDataRange(Graph *graph, void *value) {
    const INT16 mode = Word(value), start = Word(value, 1);
    if (mode == 1 || mode == 2) {
        INT16 series = 0, groups = 0;
        GetSGCount(graph, 1, &series, &groups);
        if ((mode == 1 ? series : groups) < start) return kBadValue;
    }
    std::memcpy(graph->attr.a4000, value, 10);
    return kDone;
}

INT16 BarAttr(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value, bool set) {
    if (!graph || !value || code < 1 || code > 255) return kNotMine;
    switch (code) {
        case 10:
            if (!set) {
                PutWord(value, graph->opt2D.nOverlap);
                return kDone;
            }
            graph->opt2D.nOverlap = Word(value);
            graph->attr.l2059 = static_cast<INT16>(Word(value) / 2);
            return kDone;
        case 37: case 38: case 39: case 40: case 41:
            return AxisGroup(graph, code, value, set);
        case 42:
            if (!set) std::memcpy(value, &graph->trend.fitResult, sizeof(FitResult));
            return kDone;
        case 44:
            return Highlight(graph, series, group, objectId, value, set);
        case 45: case 140: case 246:
            return SeriesRecord(graph, series, code, value, set);
        case 60:
            return SeriesArray(graph->LObj.riserShapes, series, value, set);
        case 147:
            return SeriesArray(graph->LObj.markerSymbols, series, value, set);
        case 61:
            // A bubble's marker size is its greatest radius, the least a fifth of it.
            if (graph->LObj.nTypeIndex == kBubbleType) {
                if (!set) {
                    PutWord(value, graph->bubble.nMaxRadius);
                    return kDone;
                }
                graph->bubble.nMaxRadius = Word(value);
                graph->bubble.nMinRadius = static_cast<INT16>(Word(value) / 5);
                return kDone;
            }
            if (!set) {
                PutWord(value, graph->LObj.nMarkerSize);
                return kDone;
            }
            graph->LObj.nMarkerSize = Word(value);
            return kDone;
        case 62:
            if (!set) {
                PutWord(value, GetGraphOrientation(graph));
                return kDone;
            }
            return SetOrientation(graph, Word(value));
        case 63: case 64: case 65: case 66: case 67:
            if (set && CheckDTXTValue(Word(value))) return kNotMine;
            break;
        case 92: case 93: case 94:
            return set ? SetScale(graph, code, value) : GetScale(graph, code, value);
        case 96:
            return LabelRecord(graph, series, 0, value, set);
        case 115:
            return LabelRecord(graph, series, 1, value, set);
        case 116: {
            INT16 &w = graph->attr.l2030;
            if (!set) {
                PutWord(value, w);
                return kDone;
            }
            const INT16 v = Word(value);
            w = v == 0 ? static_cast<INT16>(w & ~1) : v == 1 ? static_cast<INT16>(w | 1) : v;
            return kDone;
        }
        case 156:
            return GroupArray(graph->LObj.groupSettings, group, value, set, false);
        case 228:
            if (!set) return kNotMine;
            for (INT16 &w : graph->attr.words228) w = Word(value);
            for (INT32 i = 0, n = VarCount(graph->LObj.serTextLooks); i < n; ++i)
                graph->LObj.serTextLooks.items[i].nSettings[2] = Word(value);
            return kDone;
        case 233:
            if (!set) {
                std::memcpy(value, graph->attr.a4000, 10);
                return kDone;
            }
            return SetDataRange(graph, value);
        case 238:
            return GroupArray(graph->DLObj.hiddenGroups, group, value, set, true);
        case 247: case 248: case 249:
            return UserLineAttr(graph, objectId, code, value, set);
        default:
            break;
    }
    if (SeriesWord(code) >= 0) return SeriesSetting(graph, series, code, value, set);
    return set ? SetField(graph, code, value) : GetField(graph, code, value);
}

INT16 NodeIds(SelItem *item, INT16 &series, INT16 &group, INT16 &objectId, INT16 highest) {
    const DetNode *node = ItemNode(item);
    if (!node || node->objectId > highest) return 0;
    series = node->series;
    group = node->group;
    objectId = node->objectId;
    return 1;
}

}  // namespace

extern "C" {

INT16 IsVarArrayLookupLegal(Graph *graph, INT16 index) {
    return graph && index >= 0 && index < SeriesCount(graph) ? 1 : 0;
}

INT16 GetBarAttr(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value) {
    return BarAttr(graph, series, group, objectId, code, value, false);
}

INT16 SetBarAttr(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16 code, void *value) {
    return BarAttr(graph, series, group, objectId, code, value, true);
}

INT16 GetAttr2D(Graph *graph, SelItem *item, INT16 code, void *value) {
    INT16 series, group, objectId;
    if (NodeIds(item, series, group, objectId, 402))
        if (INT16 r = GetBarAttr(graph, series, group, objectId, code, value)) return r;
    return GetBarAttr(graph, kAny, kAny, kNoDetect, code, value);
}

INT16 SetAttr2D(Graph *graph, SelItem *item, INT16 code, void *value) {
    INT16 series = kAny, group = kAny, objectId = kNoDetect;
    NodeIds(item, series, group, objectId, 32767);
    if (INT16 r = SetBarAttr(graph, series, group, objectId, code, value)) return r;
    return SetBarAttr(graph, kAny, kAny, kNoDetect, code, value);
}

INT16 GetAttrPie(Graph *graph, SelItem *item, INT16 code, void *value) {
    INT16 series = kAny, group = kAny, objectId = kNoDetect;
    NodeIds(item, series, group, objectId, 32767);
    if (INT16 r = Seams().getPieAttr(graph, series, group, code, value)) return r;
    return GetBarAttr(graph, series, group, objectId, code, value);
}

INT16 SetAttrPie(Graph *graph, SelItem *item, INT16 code, void *value) {
    INT16 series = kAny, group = kAny, objectId = kNoDetect;
    NodeIds(item, series, group, objectId, 32767);
    if (INT16 r = Seams().setPieAttr(graph, series, group, code, value)) return r;
    return SetBarAttr(graph, series, group, objectId, code, value);
}

INT16 SetBounds2D(Graph *graph, INT16 code, void *values) {
    if (!graph || !values || (code != 52 && (code < 54 || code > 56))) return 0;
    return SetField(graph, code, values) == kDone ? 1 : 0;
}

}  // extern "C"
