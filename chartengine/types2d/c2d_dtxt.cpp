// Data labels of every point, of one group, of a first-group-only variant,
// and the error bars: the decorations that find their points through the
// drawers' position callbacks.
#include <algorithm>
#include <cstring>

#include "drawenv.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

using vzcodes::kObjDataValues;
constexpr INT16 kErrorBarObject = 262;
using vzcodes::kNoDetect;
// Bits of opt2D.nOptions. Stack totals need kShowValue, kOwnValue and kTotals together, kPerSeries
// limits labels to series whose look has bDataLabel, and kTotalText is set just while DrawTotal
// composes its text.
constexpr INT16 kShowValue = 0x1, kShowName = 0x2, kOwnValue = 0x4, kTotals = 0x8;
constexpr INT16 kGroupLabels = 0x40, kTotalText = 0x80, kPerSeries = 0x100;
// Distances in virtual coordinates: the first two keep a stack total off the label or segment
// below or beside it, the third moves group labels sideways in horizontal charts.
constexpr INT16 kTotalGap = 70, kTotalGapAcross = 200, kGroupLabelShift = 1000;
// Starting value for the maximum search in DoGroupDataLabels, and also its sign that an edge was
// not set.
constexpr INT16 kLowest = -16383;
// Size of a label buffer with its terminator. FitFont copies whole buffers of this length, so
// label arrays must not be declared smaller.
constexpr size_t kText = 256;

using vzlayout::Saturate16;

using Span = vztypes2d::LabelSpan;

// Null when the access carries no look table. Otherwise the index is used directly, so it has to
// be a valid absolute series.
const SerDepLook *LookOf(DataAccess *access, INT16 absSeries) {
    return access->pSerDepLook ? &access->pSerDepLook[absSeries] : nullptr;
}

// Without a look table a series counts as kind 0 and so takes a bar slot.
INT16 KindOf(DataAccess *access, INT16 absSeries) {
    const SerDepLook *l = LookOf(access, absSeries);
    return l ? l->nRiserKind : 0;
}

// Reads item 1 of the current series, so the series must be selected before the call.
AxisSpace *SpaceOf(DataAccess *access, AxisSpace **spaces) {
    INT16 second = 0;
    AccSeriesItemAsInt(access, &second, 1);
    return spaces[second ? 1 : 0];
}

// Layouts 1 and 3 count as stacked, which decides whether InitSums runs and whether totals are
// drawn.
bool Stacked(const Graph *graph) { return graph->opt2D.nRiserLayout == 1 || graph->opt2D.nRiserLayout == 3; }

// Falls back to format 1 when the space has no value settings.
INT16 FormatOf(const AxisSpace *space) { return space->pValueSettings ? space->pValueSettings->nFormat : 1; }


// Appends `tail` to the text in a 256-byte buffer, cut at 255 characters.
void Append(char *text, const char *tail) {
    const size_t used = strnlen(text, kText - 1);
    // One byte is held back for the terminator. With 250 characters in the buffer there is room
    // for 5, so a tail of 10 is cut in half.
    const size_t room = kText - 1 - used;
    const size_t n = std::min(strnlen(tail, kText - 1), room);
    std::memcpy(text + used, tail, n);
    text[used + n] = '\0';
}

// Composes the label of the current point: the series name or the point's
// string item when asked for, then the value the callback formats. The
// callback writes into a buffer of its own, so neither part can run past
// the label's 256 bytes.
INT16 Compose(DataAccess *access, AxisSpace *space, DTXTPosProc proc, INT16 series, INT16 group, INT16 options,
              INT16 barSlot, INT16 stringItem, Box16 *box, char *text) {
    // Emptied first, so the caller has a valid string even if neither part is added.
    text[0] = '\0';
    char part[kText] = {};
    if (options & kShowName) {
        INT16 strings = 0;
        AccSummaryItemAsInt(access, &strings, 10);
        bool named = true;
        // One row per series and one column per group means a point has no cells of its own for a
        // string, so the series name is used. Otherwise the string item is read if summary item 10
        // is nonzero; failing that, the label has no name part.
        if (access->rowsPerSeries == 1 && access->columnsPerGroup == 1)
            AccSeriesItemAsString(access, part, 0);
        else if (strings)
            AccQDItemAsString(access, part, stringItem);
        else
            named = false;
        part[kText - 1] = '\0';
        if (named) {
            Append(text, part);
            // The blank is added only if a value follows the name.
            if (options & kShowValue) Append(text, " ");
        }
    }
    // The buffer still holds the name. Clearing it keeps that name from being added again as the
    // value if the callback writes nothing.
    part[0] = '\0';
    // Called even when no value is shown, because the box and the placed answer come from it; a
    // null text then tells it to leave the text out.
    const INT16 placed = proc(access, space, series, group, FormatOf(space), box, (options & kShowValue) ? part : nullptr,
                              options, barSlot);
    part[kText - 1] = '\0';
    if (options & kShowValue) Append(text, part);
    // The text is filled in whether or not the point was placed, so callers must check the answer
    // before drawing.
    return placed;
}

// Runs body once as it stands when the graph has no entries, else once per entry with that entry
// current. The loop does not stop on a failure, so a body has to check the status itself.
void EachEntry(Graph *graph, DataAccess *access, const auto &body) {
    if (graph->nEntryCount <= 0) {
        body();
        return;
    }
    for (INT16 e = 0, n = AccEntryCount(access); e < n; ++e) {
        AccSetCurEntry(access, e);
        body();
    }
}

// A label of (series, group); `s` and `g` are their absolute indexes.
INT16 DrawOne(Graph *graph, DrawEnvironment *env, FontInst *font, const Box16 &box, const char *text, INT16 objectId,
              INT16 series, INT16 group, INT16 s, INT16 g) {
    // With exchanged roles the label is reported as (group, series) with the relative indexes, and
    // highlighting is not consulted. Otherwise the absolute indexes s and g are used.
    if (graph->opt2D.bExchangedRoles) return DrawLabel(env, font, &box, text, objectId, group, series, nullptr, 0);
    if (VarCount(graph->DLObj.vaHighLight) > 0)
        return DrawHighLightedLabel(env, graph, font, &box, text, objectId, s, g, nullptr, 0);
    return DrawLabel(env, font, &box, text, objectId, s, g, nullptr, 0);
}

// The label box of a measured text against the callback's box, by the two
// placement codes of the space.
Box16 Place(const AxisSpace *space, const Box16 &at, INT16 w, INT16 h) {
    // Horizontal and vertical placement are independent, each with its own code. Spans run from
    // low to high, so y.high becomes the top of the box.
    const Span x = vztypes2d::PlaceLabelSpan(space->nHDataLabelPlace, at.left, at.right, w);
    const Span y = vztypes2d::PlaceLabelSpan(space->nVDataLabelPlace, at.bottom, at.top, h);
    return {x.low, y.high, x.high, y.low};
}

// Moves the box in 32 bits and saturates each edge, so a label near the limit is squeezed and does
// not jump to the other side.
void Shift(Box16 *b, INT32 dx, INT32 dy) {
    b->left = Saturate16(b->left + dx);
    b->right = Saturate16(b->right + dx);
    b->top = Saturate16(b->top + dy);
    b->bottom = Saturate16(b->bottom + dy);
}

// Fits the label font to the widest label of the chart (auto-fit).
void FitFont(Graph *graph, DrawEnvironment *env, DataAccess *access, DTXTPosProc proc, AxisSpace **spaces,
             INT16 stringItem, FontInst *font) {
    // Composes each label as LabelPass will, keeps the widest text and the widest box, and sizes
    // the font so that this text fits that box.
    const INT16 options = graph->opt2D.nOptions;
    char widest[kText] = {}, text[kText];
    // Starting at -1 lets even an empty label of width 0 be taken. The box width starts at 1000,
    // so narrow risers do not drive the font below what fits that width.
    INT16 widestText = -1, widestBox = 1000, slot = 0;
    for (INT16 s = 0, n = AccSeriesCount(access); s < n; ++s) {
        if (AccSetCurSeries(access, s)) continue;
        // The slot is read before the count moves on, so the callback gets the number of kind-0
        // series before this one, just as in LabelPass.
        const INT16 mine = slot;
        if (KindOf(access, AccSeriesCon2Abs(access, s)) == 0) ++slot;
        AxisSpace *space = SpaceOf(access, spaces);
        for (INT16 g = 0, groups = AccGroupsCount(access); g < groups; ++g) {
            AccSetCurGroups(access, g);
            Box16 box{};
            if (!Compose(access, space, proc, s, g, options, mine, stringItem, &box, text)) continue;
            INT16 w = 0, h = 0;
            vztypes2d::MeasureLabel(env, text, font, &w, &h);
            if (w > widestText) {
                widestText = w;
                std::memcpy(widest, text, kText);
            }
            widestBox = std::max<INT16>(widestBox, Saturate16(box.right - box.left));
        }
    }
    // Labels may be as wide as the widest box and up to 5000 high. The size found is then passed
    // through DoFontSizeLimit, so the limits have the last word.
    INT16 w = widestBox, h = 5000;
    Find1LabelBestFit(env, widest, font, &w, &h);
    DoFontSizeLimit(&font->nSize, font);
    // The measuring loop has already called the position callback for the points of the chart, and
    // LabelPass will call it for them again. In stacked layouts the sums are therefore initialised
    // anew in between.
    if (Stacked(graph)) InitSums(access, spaces);
}

// The stack total above (or beside) the top segment of a group.
INT16 DrawTotal(Graph *graph, DrawEnvironment *env, DataAccess *access, DTXTPosProc proc, AxisSpace *space,
                INT16 series, INT16 group, INT16 barSlot, INT16 stringItem, FontInst *font, const Box16 &label,
                INT16 objectId) {
    char text[kText];
    Box16 box{};
    // The flag is set in the graph as well as in the options passed on, so the callback finds it
    // in either place. kOwnValue is removed from the passed copy alone.
    graph->opt2D.nOptions = static_cast<INT16>(graph->opt2D.nOptions | kTotalText);
    const INT16 options = static_cast<INT16>(graph->opt2D.nOptions & ~kOwnValue);
    const INT16 placed = Compose(access, space, proc, series, group, options, barSlot, stringItem, &box, text);
    // Must come before the early return below, or the labels that follow would be composed as
    // totals.
    graph->opt2D.nOptions = static_cast<INT16>(graph->opt2D.nOptions & ~kTotalText);
    if (!placed) return 0;
    INT16 w = 0, h = 0;
    vztypes2d::MeasureLabel(env, text, font, &w, &h);
    Box16 b{};
    if (GetGraphOrientation(graph) == 1) {
        // Starts from the higher of the label and the segment. With tops at 1200 and 1000 the
        // total's lower edge is 1270; at height 200 it fills 1270 to 1470, or 1470 to 1670 with
        // placement code 4.
        const INT32 bottom = std::max(label.top, box.top) + kTotalGap;
        const Span y = vztypes2d::PlaceLabelSpan(space->nVDataLabelPlace == 4 ? 4 : 0, Saturate16(bottom),
                                                 Saturate16(bottom + h), h);
        const Span x = vztypes2d::PlaceLabelSpan(space->nHDataLabelPlace, box.left, box.right, w);
        b = {x.low, y.high, x.high, y.low};
    } else {
        // The same idea to the right of the stack, with the wider gap.
        const INT32 left = std::max(label.right, box.right) + kTotalGapAcross;
        const Span x = vztypes2d::PlaceLabelSpan(space->nHDataLabelPlace == 4 ? 4 : 0, Saturate16(left), Saturate16(left + w), w);
        const Span y = vztypes2d::PlaceLabelSpan(space->nVDataLabelPlace, box.bottom, box.top, h);
        b = {x.low, y.high, x.high, y.low};
    }
    // The total stands one past the last series.
    const INT16 past = AccSeriesCount(access);
    return DrawOne(graph, env, font, b, text, objectId, past, group, past, AccGroupsCon2Abs(access, group));
}

// Draws the labels series by series and, after the label of the last series in a group, that
// group's stack total.
INT16 LabelPass(Graph *graph, DrawEnvironment *env, DataAccess *access, DTXTPosProc proc, AxisSpace **spaces,
                INT16 stringItem, FontInst *font) {
    const INT16 options = graph->opt2D.nOptions;
    const INT16 objectId = graph->bNoDataDetect ? kNoDetect : kObjDataValues;
    // Three flags must be set together, and totals make sense for stacked layouts only.
    const bool totals = (options & (kShowValue | kTotals | kOwnValue)) == (kShowValue | kTotals | kOwnValue) &&
                        Stacked(graph);
    const INT16 seriesCount = AccSeriesCount(access), groups = AccGroupsCount(access);
    const bool depth = graph->opt2D.bDepthLook != 0;
    const INT16 dx = graph->opt2D.nShearDX, dy = graph->opt2D.nShearDY;
    char text[kText];
    INT16 status = 0, barSlot = 0;
    for (INT16 s = 0; s < seriesCount && status == 0; ++s) {
        if (AccSetCurSeries(access, s)) continue;
        const INT16 abs = AccSeriesCon2Abs(access, s);
        const SerDepLook *look = LookOf(access, abs);
        const bool kindZero = KindOf(access, abs) == 0;
        // The slot is counted even for a series without labels, or the labels of later series
        // would sit on the wrong bars.
        if ((options & kPerSeries) && !(look && look->bDataLabel)) {
            if (kindZero) ++barSlot;
            continue;
        }
        AxisSpace *space = SpaceOf(access, spaces);
        for (INT16 g = 0; g < groups && status == 0; ++g) {
            AccSetCurGroups(access, g);
            Box16 box{};
            if (!Compose(access, space, proc, s, g, options, barSlot, stringItem, &box, text)) continue;
            INT16 w = 0, h = 0;
            vztypes2d::MeasureLabel(env, text, font, &w, &h);
            Box16 b = Place(space, box, w, h);
            // Lifts a centred label that reaches the floor until its bottom rests on it, with the
            // vertical shear added in depth charts. With floor 100, shear 30 and a bottom of 40
            // the label moves up 90, to 130.
            if (space->nVDataLabelPlace == 0 && b.bottom <= graph->opt2D.nLabelFloor) {
                const INT32 floor = graph->opt2D.nLabelFloor + (depth ? dy : 0);
                Shift(&b, 0, floor - b.bottom);
            }
            if (depth) {
                // Labels outside the high end follow the sheared back of the riser. The vertical
                // code is tested first, so a label with code 4 in both directions is moved once.
                if (space->nVDataLabelPlace == 4)
                    Shift(&b, dx, dy);
                else if (space->nHDataLabelPlace == 4)
                    Shift(&b, dx + 100, dy - 50);
            }
            status = DrawOne(graph, env, font, b, text, objectId, s, g, abs, AccGroupsCon2Abs(access, g));
            // Receives b, the label's final box after the shifts, so the total clears the label
            // where it was really drawn. A group whose last point was not placed was skipped above
            // and gets no total.
            if (status == 0 && totals && s == seriesCount - 1)
                status = DrawTotal(graph, env, access, proc, space, s, g, barSlot, stringItem, font, b, objectId);
        }
        if (kindZero) ++barSlot;
    }
    return status;
}

}  // namespace

namespace vztypes2d {

void MeasureLabel(DrawEnvironment *env, const char *text, FontInst *font, INT16 *w, INT16 *h) {
    *w = *h = 0;
    // Measures with the real font if the environment allows it; otherwise the size is an estimate
    // from text and font alone.
    if (env->bMeasureText)
        Get1LabelDimensions(env, text, font, w, h);
    else
        Fast1DimEstimate(text, font, w, h);
    // A text wider than the virtual space measures past the 16-bit range.
    if (*w < 0) *w = 32767;
    if (*h < 0) *h = 32767;
}

// Codes 1 and 4 put the label outside the low and high end, 2 and 3 inside them, and other codes
// centre it. For 100 to 500 and size 120: code 1 gives -20 to 100, 2 gives 100 to 220, 3 gives 380
// to 500, 4 gives 500 to 620 and 0 gives 240 to 360.
Span PlaceLabelSpan(INT16 code, INT16 low, INT16 high, INT16 size) {
    switch (code) {
        case 1: return {Saturate16(low - size), low};
        case 2: return {low, Saturate16(low + size)};
        case 3: return {Saturate16(high - size), high};
        case 4: return {high, Saturate16(high + size)};
        default: {
            const INT32 middle = (static_cast<INT32>(low) + high) / 2;
            // Half the size is rounded down on either side, so an odd size of 121 gives a span of
            // 120.
            return {Saturate16(middle - size / 2), Saturate16(middle + size / 2)};
        }
    }
}

}  // namespace vztypes2d

extern "C" {

// Accepts the five placement codes 0 to 4 with the answer 0 and refuses other values with 10.
INT16 CheckDTXTValue(INT16 value) { return value >= 0 && value <= 4 ? 0 : 10; }

// Stores the axes' placement codes in the space for Place to use. On a descending axis low and
// high change sides, so 1 swaps with 4 and 2 with 3. A missing axis gives 0, centred. The answer
// is the horizontal code.
INT16 BindDTXTPlace(NumAxis *vertical, NumAxis *horizontal, AxisSpace *space) {
    auto code = [](const NumAxis *axis) -> INT16 {
        if (!axis) return 0;
        const INT16 c = axis->nDataLabelPlace;
        if (!axis->bDescending) return c;
        switch (c) {
            case 1: return 4;
            case 4: return 1;
            case 2: return 3;
            case 3: return 2;
            default: return 0;
        }
    };
    space->nVDataLabelPlace = code(vertical);
    space->nHDataLabelPlace = code(horizontal);
    return space->nHDataLabelPlace;
}

INT16 DoDataLabels(Graph *graph, DrawEnvironment *env, DataAccess *access, DTXTPosProc proc, AxisSpace **spaces,
                   INT16 stringItem) {
    const INT16 options = graph->opt2D.nOptions;
    // Group labels alone are left to DoGroupDataLabels, so that single flag counts as nothing to
    // do here.
    if (options == 0 || options == kGroupLabels || !proc) return 0;
    FontInst *font = &graph->LObj.fonts[kFontDataLabel];
    INT16 status = 0;
    EachEntry(graph, access, [&] {
        if (status) return;
        // The font belongs to the graph, so the fitted size stays in it after the call. Fitting
        // needs real measuring and is repeated for each entry, as the labels differ.
        if (graph->opt2D.nAutoFit && env->bMeasureText) FitFont(graph, env, access, proc, spaces, stringItem, font);
        status = LabelPass(graph, env, access, proc, spaces, stringItem, font);
    });
    return status;
}

// Labels group 0 of the first series, up to the smaller of seriesCount and the series present. The
// series index serves as bar slot too, and string item 1 supplies the name.
INT16 DoDataLabelsSpecial(Graph *graph, DrawEnvironment *env, DataAccess *access, DTXTPosProc proc,
                          AxisSpace **spaces, INT16, INT16 seriesCount) {
    if (!proc) return 0;
    FontInst *font = &graph->LObj.fonts[kFontDataLabel];
    const INT16 options = graph->opt2D.nOptions;
    const INT16 count = std::min(seriesCount, AccSeriesCount(access));
    char text[kText];
    INT16 status = 0;
    for (INT16 s = 0; s < count && status == 0; ++s) {
        if (AccSetCurNode(access, s, 0)) continue;
        AxisSpace *space = SpaceOf(access, spaces);
        Box16 box{};
        if (!Compose(access, space, proc, s, 0, options, s, 1, &box, text)) continue;
        INT16 w = 0, h = 0;
        vztypes2d::MeasureLabel(env, text, font, &w, &h);
        const Box16 b = Place(space, box, w, h);
        status = DrawLabel(env, font, &b, text, kObjDataValues, s, 0, nullptr, 0);
    }
    return status;
}

// Writes one label per group, placed against a box spanning the whole cluster of series.
INT16 DoGroupDataLabels(Graph *graph, DrawEnvironment *env, DataAccess *access, DTXTPosProc proc,
                        AxisSpace **spaces, INT16) {
    const GraphDataInfo *info = vzlayout::InfoOf(access);
    if (!info || !info->pfnNumFormat || !proc) return 0;
    // Has to run before the loop below calls the position callback, which may need the sums in
    // stacked layouts.
    if (Stacked(graph)) InitSums(access, spaces);
    FontInst *font = &graph->LObj.fonts[kFontDataLabel];
    const bool vertical = GetGraphOrientation(graph) == 1;
    const INT16 options = graph->opt2D.nOptions;
    INT16 status = 0;
    EachEntry(graph, access, [&] {
        const INT16 seriesCount = AccSeriesCount(access);
        for (INT16 g = 0, groups = AccGroupsCount(access); g < groups && status == 0; ++g) {
            Box16 span{kLowest, kLowest, kLowest, kLowest};
            INT16 placed = 0, barSlot = 0;
            for (INT16 s = 0; s < seriesCount; ++s) {
                if (AccSetCurNode(access, s, g)) continue;
                Box16 box{};
                // The null text asks for the box alone. placed is overwritten for each series, so
                // after the loop it holds the answer for the last one reached.
                placed = proc(access, SpaceOf(access, spaces), s, g, FormatOf(SpaceOf(access, spaces)), &box,
                              nullptr, options, barSlot);
                if (KindOf(access, AccSeriesCon2Abs(access, s)) == 0) ++barSlot;
                if (vertical) {
                    // The first series gives the left edge and the last the right one, so the
                    // label is centred over the cluster. The height comes from the maximum over
                    // the series.
                    if (s == 0) span.left = box.left;
                    if (s == seriesCount - 1) span.right = box.right;
                    span.top = std::max(span.top, box.top);
                    span.bottom = std::max(span.bottom, box.bottom);
                } else {
                    if (s == 0) span.top = box.top;
                    if (s == seriesCount - 1) span.bottom = box.bottom;
                    span.left = std::max(span.left, box.left);
                    span.right = std::max(span.right, box.right);
                }
            }
            // If the first series was skipped, the leading edge is still at kLowest and the group
            // gets no label.
            if (!placed || span.left < kLowest + 1) continue;
            const INT16 absGroup = AccGroupsCon2Abs(access, g);
            char text[kText] = {};
            // The formatter gets 0.0 rather than a sum, so the text has to come from the group
            // index it is given.
            vzlayout::FormatLabel(info, 0.0, 60, kObjDataValues, -3, absGroup, text);
            INT16 w = 0, h = 0;
            vztypes2d::MeasureLabel(env, text, font, &w, &h);
            Box16 b{};
            if (vertical) {
                const Span x = vztypes2d::PlaceLabelSpan(0, span.left, span.right, w);
                const Span y = vztypes2d::PlaceLabelSpan(4, span.bottom, span.top, h);
                // Code 4 sets the label on the top edge, then it is raised by its own height once
                // more: with top 1000 and height 200 it ends at 1200 to 1400.
                b = {x.low, Saturate16(y.high + h), x.high, Saturate16(y.low + h)};
            } else {
                const Span x = vztypes2d::PlaceLabelSpan(4, span.left, span.right, w);
                const Span y = vztypes2d::PlaceLabelSpan(0, span.bottom, span.top, h);
                b = {Saturate16(x.low + kGroupLabelShift), y.high, Saturate16(x.high + kGroupLabelShift), y.low};
            }
            status = DrawLabel(env, font, &b, text, kObjDataValues, -3, absGroup, nullptr, 0);
        }
    });
    return status;
}

// Summary item 11 switches error bars on for the chart and item 3 for a series. The callback gives
// the two ends of each bar, which gets a cap at either end.
INT16 DoErrorBars(Graph *graph, DrawEnvironment *env, DataAccess *access, VzErrorBarProc proc, AxisSpace **spaces,
                  INT16 orientation) {
    INT16 bars = 0;
    AccSummaryItemAsInt(access, &bars, 11);
    if (!bars || !proc) return 0;
    // Half the length of a cap: a tick of 50 gives 100 to each side, 200 in all. Kept in 32 bits
    // so that doubling cannot overflow.
    const INT32 t = 2 * static_cast<INT32>(graph->opt2D.nErrorBarTick);
    const VarArray<HandlePtr<LineInst>> &table = graph->LObj.lineTable;
    // The bars use the second entry of the line table; with a shorter table the line passed on is
    // null.
    LineInst *line = VarCount(table) > 1 ? static_cast<LineInst *>(table.items[1]) : nullptr;
    INT16 status = 0;
    for (INT16 s = 0, n = AccSeriesCount(access); s < n && status == 0; ++s) {
        if (AccSetCurSeries(access, s)) continue;
        INT16 has = 0;
        AccSeriesItemAsInt(access, &has, 3);
        if (!has) continue;
        AxisSpace *space = SpaceOf(access, spaces);
        const INT16 abs = AccSeriesCon2Abs(access, s);
        for (INT16 g = 0, groups = AccGroupsCount(access); g < groups && status == 0; ++g) {
            INT16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (!proc(access, space, s, g, &x1, &y1, &x2, &y2)) continue;
            const INT16 group = AccGroupsCon2Abs(access, g);
            // Takes 32-bit coordinates because adding t may leave the 16-bit range, and saturates
            // them. After a failure the remaining strokes of the bar are skipped and both loops
            // end.
            auto draw = [&](INT32 a, INT32 b, INT32 c, INT32 d) {
                if (status == 0)
                    status = DrawLine(env, line, Saturate16(a), Saturate16(b), Saturate16(c), Saturate16(d), kErrorBarObject, abs, group,
                                      nullptr, 0);
            };
            draw(x1, y1, x2, y2);
            if (orientation == 1) {
                draw(x1 - t, y1, x2 + t, y1);
                draw(x1 - t, y2, x2 + t, y2);
            } else {
                // For a horizontal chart the caps stand upright at x1 and x2. Both are centred on
                // y1, since the bar is level.
                draw(x1, y1 + t, x1, y1 - t);
                draw(x2, y1 + t, x2, y1 - t);
            }
        }
    }
    return status;
}

}  // extern "C"
