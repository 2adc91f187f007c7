// Two-dimensional axes: the value and category axes drawn inside a plot
// box, with their labels, ticks, grid lines, axis lines and zero line.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drawenv.h"
#include "graph.h"
#include "vz_axes.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

using vzcodes::kNoDetect;
// The virtual plane runs from -16383 to 16383, so a distance across it is at most 32766 and still
// fits an INT16. Label room is measured out to these limits.
constexpr INT16 kVirtMin = -16383;
constexpr INT16 kVirtMax = 16383;
constexpr INT16 kLabelGap = 400;
constexpr INT16 kMarkerCap = 750;
constexpr INT16 kMostOrdItems = 127;
// This mask covers the orientation bits 2, 8, 16, 32, 64 and 128. kTurned (8 and 32) lies inside
// it, so a turned font also loses wrapping and staggering in DoAxisText.
constexpr INT16 kRotatedOrStacked = 0xfa;
constexpr INT16 kTurned = 0x28;
constexpr INT16 kFrameSlot = 2;
// This edge is kVirtMin plus 1000, which leaves the outermost strip free for the turned title.
constexpr INT16 kVirtY1TitleEdge = -15383;
constexpr INT16 kOrientUp45 = 64;
constexpr INT16 kOrientDown45 = 128;
constexpr INT16 kMetafilePort = 3;
constexpr INT16 kBracketBit = 0x4;
constexpr INT16 kPolarRing = 346;
constexpr INT16 kPolarLabel = 347;
constexpr INT16 kPolarSpoke = 349;
constexpr REAL kRadiansPerDegree = 0.017453292520882225;
// Lines per label beyond this are not drawn (a label box cannot hold them).
constexpr INT16 kMostLines = 32;

// The line of an index into the graph's table; null (hollow) outside it,
// so a wild index from a chart file reads nothing.
LineInst *TableLine(const Graph *graph, INT16 index) {
    const VarArray<HandlePtr<LineInst>> &t = graph->LObj.lineTable;
    return index >= 0 && index < VarCount(t) ? static_cast<LineInst *>(t.items[index]) : nullptr;
}

using vzcodes::Hollow;

INT16 TickLength(INT16 objectId) { return objectId == 292 || objectId == 298 || objectId == 304 ? 200 : 300; }

// The geometry of one axis: where it starts and how long it is, and the
// near and far edges across it.
struct AxisFrame {
    // start is the bottom or left coordinate of the box, and positions along the axis are offsets
    // added to it. length is a signed difference, not an absolute value.
    INT16 start, length, nearEdge, farEdge;
    bool vertical;
};

AxisFrame FrameOf(const Box16 &box, INT16 orientation) {
    // Only the value 1 means vertical; any other orientation is laid out as horizontal.
    if (orientation == 1)
        return {box.bottom, static_cast<INT16>(box.top - box.bottom), box.left, box.right, true};
    return {box.left, static_cast<INT16>(box.right - box.left), box.bottom, box.top, false};
}

// Draws across the axis at one position along it, swapping x and y for a vertical axis. With at
// 500 and a run from 0 to 100, a vertical axis gets the line (0,500) to (100,500), a horizontal
// one (500,0) to (500,100).
INT16 Segment(DrawEnvironment *env, LineInst *line, const AxisFrame &a, INT32 at, INT32 from, INT32 to,
              INT16 objectId, INT16 series, INT16 group) {
    const INT16 p = static_cast<INT16>(at), f = static_cast<INT16>(from), t = static_cast<INT16>(to);
    return a.vertical ? DrawLine(env, line, f, p, t, p, objectId, series, group, nullptr, 0)
                      : DrawLine(env, line, p, f, p, t, objectId, series, group, nullptr, 0);
}

// The axis lines at the near and/or far edge, by the axis side.
INT16 AxisLines(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const AxisFrame &a) {
    LineInst *line = TableLine(graph, axis->nAxisLine);
    INT16 status = 0;
    const INT32 end = a.start + a.length;
    // Side 0 is the near edge, 1 the far edge and 2 both. A failure on the near line keeps the far
    // one from being drawn, and any other side draws nothing and succeeds.
    if (axis->nAxisSide == 0 || axis->nAxisSide == 2)
        status = a.vertical ? DrawLine(env, line, a.nearEdge, a.start, a.nearEdge, static_cast<INT16>(end),
                                       axis->nObjectId, -3, -3, nullptr, 0)
                            : DrawLine(env, line, a.start, a.nearEdge, static_cast<INT16>(end), a.nearEdge,
                                       axis->nObjectId, -3, -3, nullptr, 0);
    if (status == 0 && (axis->nAxisSide == 1 || axis->nAxisSide == 2))
        status = a.vertical ? DrawLine(env, line, a.farEdge, a.start, a.farEdge, static_cast<INT16>(end),
                                       axis->nObjectId, -3, -3, nullptr, 0)
                            : DrawLine(env, line, a.start, a.farEdge, static_cast<INT16>(end), a.farEdge,
                                       axis->nObjectId, -3, -3, nullptr, 0);
    return status;
}

// The automatic marker size: only ever lowered, never above 750.
void LowerMarkerSize(Graph *graph, DataAccess *access, const AxisFrame &a, INT16 divisions) {
    // A nonzero nMarkerSize on the graph is an explicit choice, so the automatic size is left
    // alone.
    if (graph->LObj.nMarkerSize != 0 || !access) return;
    const INT32 m = static_cast<INT32>(std::floor(0.9 * std::abs(a.farEdge - a.nearEdge) / (divisions + 1.0)));
    // Zero means no axis has set a size yet. Edges 10000 apart with 9 divisions give 900, held to
    // 750; a later axis with 17 divisions gives 500 and lowers it, while one with a larger result
    // changes nothing.
    if (access->markerSize == 0)
        access->markerSize = static_cast<INT16>(std::min<INT32>(m, kMarkerCap));
    else if (m <= access->markerSize)
        access->markerSize = static_cast<INT16>(m);
}

// Draws the minor ticks between two neighbouring major positions, given as offsets from the axis
// start. size is the spacing in virtual units, and interval both numbers the ticks and picks the
// walking direction.
INT16 MinorTicks(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const AxisFrame &a, INT32 from, INT32 to,
                 REAL size, INT16 interval) {
    INT16 status = 0;
    // The negated test also catches a NaN spacing. DoNumAxis passes 0 for an empty range, and
    // returning 0 lets the rest of the axis be drawn.
    if (!(size > 0.0)) {
        _assert(false, "fMinorSize > 0.0", "C2d_axes", __LINE__);
        return 0;
    }
    // Positions are whole virtual units: ticks closer than one unit (a wild
    // minor count from a chart file) would only pile up.
    if (size < 1.0) return 0;
    // The first interval may be shorter than a full step, so it is walked back from its upper end
    // to stay in line with the major tick there. From 0 to 700 with size 250 the ticks fall at 450
    // and 200, not at 250 and 500.
    const bool down = interval == 0;
    INT16 k = 0;
    // The quarter-step margin at both ends keeps rounding from putting a minor tick on top of a
    // major one. k goes into the detection number: the fourth tick of interval 2 is 2 * 128 + 3 =
    // 259.
    for (REAL p = down ? to - size : from + size; status == 0 && p > from + size / 4 && p < to - size / 4;
         p += down ? -size : size, ++k)
        status = DrawTickMark(env, graph, &axis->minorTick, vzlayout::TruncPos(a.start + p), a.nearEdge, a.farEdge,
                              axis->nAxisSide, a.vertical ? 1 : 0, static_cast<INT16>(interval * 128 + k),
                              static_cast<INT16>(interval * 128 + k));
    return status;
}

// Places ticks at the multiples of a decade that GetMinorLogStr chooses, treating the span from
// one major position to the next as one decade.
INT16 LogMinorTicks(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const AxisFrame &a, INT32 from,
                    INT32 to, INT16 interval) {
    INT16 status = 0;
    INT16 k = 0;
    for (const char *d = GetMinorLogStr(axis); status == 0 && *d; ++d, ++k) {
        const REAL f = std::log10(static_cast<REAL>(*d - '0'));
        // Digit 2 sits at log10(2), about 0.301 of the way: near 301 in a decade from 0 to 1000. A
        // descending axis mirrors the fraction, which puts it near 699.
        const REAL p = from + (axis->bDescending ? 1 - f : f) * (to - from);
        status = DrawTickMark(env, graph, &axis->minorTick, vzlayout::TruncPos(a.start + p), a.nearEdge, a.farEdge,
                              axis->nAxisSide, a.vertical ? 1 : 0, static_cast<INT16>(interval * 128 + k),
                              static_cast<INT16>(interval * 128 + k));
    }
    return status;
}

struct LabelSize {
    INT16 width, height;
};

bool RotatedOrStacked(const FontInst *font) { return font && (font->nOrient & kRotatedOrStacked); }
// In turned text the line height lies along x, so the code that sizes labels swaps the roles of
// width and height for such fonts.
bool Turned(const FontInst *font) { return font && (font->nOrient & kTurned); }

// The texts of a set as a null-ended list for the measuring calls.
std::vector<const char *> TextList(const ScaleLabelSet *set) {
    std::vector<const char *> list;
    // nCount is one more than the number of texts, hence the k + 1. A missing text becomes an
    // empty string, because a null would end the list early and hide the labels after it.
    for (INT16 k = 0; k + 1 < set->nCount; ++k) list.push_back(set->ppTexts[k] ? set->ppTexts[k] : "");
    list.push_back(nullptr);
    return list;
}

// Measures the labels within the box a label may take.
LabelSize Measure(DrawEnvironment *env, FontInst *font, const ScaleLabelSet *set, LabelSize box) {
    std::vector<const char *> list = TextList(set);
    // The box goes into the measuring call as the starting size and comes back as the result.
    // Without a font it is returned unchanged.
    LabelSize got = box;
    if (!font) return got;
    if (env->bMeasureText)
        GetLabelDimensions(env, list.data(), font, &got.width, &got.height);
    else
        FastDimEstimate(list.data(), font, &got.width, &got.height);
    return got;
}

// The labels' size within the room: fitted (the font keeps the size) when
// the axis autofits on a measuring environment, else measured.
LabelSize FitOrMeasure(DrawEnvironment *env, const NumAxis *axis, FontInst *font, const ScaleLabelSet *set,
                       LabelSize room) {
    // Fitting needs a font, an autofitting axis and an environment that really measures; if one is
    // missing, the font size stays as it is.
    if (!(font && axis->bAutoFit && env->bMeasureText)) return Measure(env, font, set, room);
    std::vector<const char *> list = TextList(set);
    LabelSize label = room;
    FindLabelBestFit(env, list.data(), font, &label.width, &label.height, GloGetMinAutofitSize(),
                     GloGetMaxAutofitSize());
    INT16 size = font->nSize;
    // When the limit call returns nonzero, the size it left goes into the font and into the
    // label's dimension across the line of text, so that the box and the font agree. The other
    // dimension keeps the fitted value.
    if (DoFontSizeLimit(&size, font)) {
        font->nSize = size;
        (Turned(font) ? label.width : label.height) = size;
    }
    return label;
}

// The item index label k stands for.
INT16 ItemOf(const NumAxis *axis, INT16 k, INT16 lines) {
    // k counts entries, and an item owns as many entries as it has lines, so entry 6 with two
    // lines is the fourth drawn label, j = 3. In modes 2 and 3 only some items are labelled: with
    // a lead of 1 and a skip of 4, that label belongs to item 1 + 3 * 4 = 13. A skip of 0 counts
    // as 1.
    const INT16 j = static_cast<INT16>(k / std::max<INT16>(lines, 1));
    if (axis->nLabelMode != 2 && axis->nLabelMode != 3) return j;
    return static_cast<INT16>(axis->nLeadSkip + j * axis->nSkip + (axis->nSkip < 1 ? j : 0));
}

INT16 DrawOneLabel(DrawEnvironment *env, Graph *graph, FontInst *font, const Box16 &box, const char *text,
                   INT16 objectId, INT16 series, INT16 group) {
    // One highlight entry on the graph is enough to send the label through the highlighting call;
    // the text itself is not examined here.
    if (VarCount(graph->DLObj.vaHighLight) > 0)
        return DrawHighLightedLabel(env, graph, font, &box, text, objectId, series, group, nullptr, 0);
    return DrawLabel(env, font, &box, text, objectId, series, group, nullptr, 0);
}

// Lines per label of an ordinal axis: several only on a wrapped horizontal axis.
INT16 OrdLines(const NumAxis *axis, INT16 orientation) {
    // The result is at least 1, so callers can divide by it.
    return orientation != 1 && axis->bWrap && axis->nLines > 1 ? axis->nLines : 1;
}

// The lines of one item's label: one line with DrawLabel; several lines
// in their own slices of the box on a metafile port, else as a paragraph.
INT16 DrawItemLabel(DrawEnvironment *env, Graph *graph, FontInst *font, const Box16 &box, const char *const *texts,
                    INT16 lines, INT16 objectId, INT16 series, INT16 group) {
    // A null text marks an item without a label, which counts as success.
    if (lines <= 1) return texts[0] ? DrawOneLabel(env, graph, font, box, texts[0], objectId, series, group) : 0;
    // DoAxisText collects the texts in an array of kMostLines + 1 entries, so the cap also keeps
    // the reads below inside that array.
    lines = std::min(lines, kMostLines);
    const bool highlighted = VarCount(graph->DLObj.vaHighLight) > 0;
    if (env->nPortKind == kMetafilePort) {
        if (highlighted) {
            // The highlight names the item by its detection series -4 - k,
            // so the lines are handed over as entries k onwards.
            const INT16 first = static_cast<INT16>(std::max(-4 - series, 0));
            std::vector<const char *> safe(first + lines, "");
            for (INT16 l = 0; l < lines; ++l)
                if (texts[l]) safe[first + l] = texts[l];
            return DrawHLMetaPara(env, graph, font, &box, safe.data(), objectId, first, series, group, nullptr, 0,
                                  lines);
        }
        // Each line gets an equal slice from the top down: a box 900 high with three lines has
        // slices of 300. A remainder of the division stays unused at the bottom.
        const INT32 slice = (box.top - box.bottom) / lines;
        INT16 status = 0;
        for (INT16 l = 0; l < lines && status == 0; ++l) {
            // A missing line leaves its slice blank, so the lines below keep their place. The
            // paragraph path further down closes such gaps instead.
            if (!texts[l]) continue;
            const Box16 b = {box.left, static_cast<INT16>(box.top - l * slice), box.right,
                             static_cast<INT16>(box.top - (l + 1) * slice)};
            // The slices carry kNoDetect in place of the object id, unlike the other paths, which
            // pass objectId on.
            status = DrawLabel(env, font, &b, texts[l], kNoDetect, series, group, nullptr, 0);
        }
        return status;
    }
    std::string joined;
    for (INT16 l = 0; l < lines; ++l) {
        if (!texts[l]) continue;
        // The break is added only once there is text before it, so missing or empty leading lines
        // do not push the label down.
        if (!joined.empty()) joined += '\n';
        joined += texts[l];
    }
    if (highlighted)
        return DrawHLPara(env, graph, font, nullptr, nullptr, &box, joined.c_str(), objectId, series, group, nullptr, 0);
    return DrawPara(env, font, nullptr, nullptr, &box, joined.c_str(), objectId, series, group, nullptr, 0);
}

// The bracket of a nested label: down from the row above to just over the
// label on both ends of its span, when the label lies within the span.
INT16 Bracket(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const Box16 &label, INT32 from, INT32 to,
              INT16 rowLine) {
    // A label wider than its span would be cut by the bracket's uprights, so it goes without one,
    // and that is not an error.
    if (label.left < from || label.right > to) return 0;
    const INT16 x0 = static_cast<INT16>(from), x1 = static_cast<INT16>(to);
    // y grows upward, so the horizontal run lies 150 units above the bottom edge of the label's
    // box. The four points go down the left end, across, and up the right end.
    const INT16 low = static_cast<INT16>(label.bottom + 150);
    const INT16 points[8] = {x0, rowLine, x0, low, x1, low, x1, rowLine};
    return DrawPolyline(env, nullptr, TableLine(graph, axis->majorTick.nLine), nullptr, 4, points, kNoDetect, -3, -3,
                        nullptr, 0);
}

// The Y1 title turned beside the value labels takes the outermost 1000
// units; its centred placement is the option that asks for that room.
bool Y1TitleBesideLabels(const Graph *graph) {
    const INT16 show = graph->LObj.showY1Title;
    const INT16 orient = graph->LObj.fonts[kFontY1Title].nOrient;
    return show != 0 && (show & 2) && (orient == 2 || orient == 8 || orient == 32);
}

// The width of a text: measured on the device, or estimated when the
// environment does not measure.
INT32 TextWidth(DrawEnvironment *env, FontInst *font, const char *text, INT16 *height = nullptr) {
    INT16 w = 0, h = 0;
    // A null environment is accepted and leads to the estimate, so text can be wrapped without a
    // device.
    if (env && env->bMeasureText)
        Get1LabelDimensions(env, text, font, &w, &h);
    else
        Fast1DimEstimate(text, font, &w, &h);
    if (height) *height = h;
    return w;
}

// A text broken into lines no wider than `width`, at most `most` of them.
struct Wrapped {
    std::string text;
    INT16 lines;
    // These are the size of the whole text on one line, also when it was broken. Once fits is
    // false, width exceeds the limit and is no measure of the wrapped block.
    INT32 width, height;
    bool fits;
};

// Fills lines greedily, one character at a time, measuring the growing line at each step. The work
// therefore grows with the text length, and the result depends on whether env measures or
// estimates.
Wrapped WrapToWidth(DrawEnvironment *env, FontInst *font, const char *text, INT32 width, INT16 most) {
    Wrapped out{text ? text : "", 1, 0, 0, true};
    INT16 h = 0;
    out.width = TextWidth(env, font, out.text.c_str(), &h);
    out.height = h;
    if (out.width <= width) return out;
    out.fits = false;
    most = std::max<INT16>(most, 1);
    std::vector<std::string> lines;
    std::string cur;
    for (const char c : out.text) {
        // Spaces at the start of a line are dropped, so a break inside a run of spaces does not
        // indent the next line.
        if (cur.empty() && c == ' ') continue;
        std::string next = cur + c;
        // An empty line accepts a character even if it is wider than the limit. Each line thus
        // holds at least one character, and the wrapping moves on however narrow the width is.
        if (cur.empty() || TextWidth(env, font, next.c_str()) <= width) {
            cur = std::move(next);
            continue;
        }
        // The overflowing character is itself a space, so the line ends here and the space is
        // swallowed by the break.
        if (c == ' ') {
            lines.push_back(cur);
            cur.clear();
            continue;
        }
        // Break at the last space when the word begun after it fits on a
        // line of its own; else break where the width ends.
        const size_t space = cur.rfind(' ');
        // Suppose five characters fit. In "ab cdefg" the overflow comes at "e": "ab" becomes a
        // line and "cde" starts the next. In "abcdefg" there is no space, so "abcde" is cut off
        // and "f" starts the next line.
        std::string rest = space == std::string::npos ? std::string() : cur.substr(space + 1) + c;
        if (space != std::string::npos && TextWidth(env, font, rest.c_str()) <= width) {
            lines.push_back(cur.substr(0, space));
            cur = std::move(rest);
        } else {
            lines.push_back(cur);
            cur = std::string(1, c);
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    // Lines beyond the limit are dropped, and up to three characters at the end of the last kept
    // line turn into dots: "cdefg" becomes "cd...". Overwriting rather than appending keeps the
    // character count. Texts of eight characters or fewer are cut without dots.
    if (static_cast<INT32>(lines.size()) > most) {
        lines.resize(most);
        if (out.text.size() > 8) {
            std::string &last = lines.back();
            for (size_t n = 0, i = last.size(); n < 3 && i > 0; ++n) last[--i] = '.';
        }
    }
    // A text of nothing but spaces that is too wide leaves no lines at all; it is still reported
    // as one, with empty text.
    out.lines = static_cast<INT16>(std::max<size_t>(lines.size(), 1));
    out.text.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out.text += '\n';
        out.text += lines[i];
    }
    return out;
}

// The box of a spoke label beside the spoke's end, by its quadrant.
Box16 PlacePolarLabel(INT32 x, INT32 y, INT32 cx, INT32 cy) {
    // The box is 1500 units square and keeps 400 units away sideways: on the right it starts at x
    // + 400, on the left it ends at x - 400. A point level with the centre counts as right or
    // upper.
    const INT32 left = x >= cx ? x + 400 : x - 1900;
    const INT32 bottom = y >= cy ? y : y - 1500;
    return {static_cast<INT16>(left), static_cast<INT16>(bottom + 1500), static_cast<INT16>(left + 1500),
            static_cast<INT16>(bottom)};
}

}  // namespace

extern "C" {

// c is the fixed coordinate, and a and b are the ends of the line along the other direction. Only
// bHorizontal equal to 1 gives a horizontal line.
INT16 ImageFrameLine(DrawEnvironment *env, LineInst *line, INT16 c, INT16 a, INT16 b, INT16 bHorizontal,
                     INT16 objectId, INT16 seriesOffset, INT16 group) {
    // Offset 0 keeps the plain -3 used for axis lines, and larger offsets count down from it:
    // offset 2 gives -5.
    const INT16 series = static_cast<INT16>(-3 - seriesOffset);
    if (bHorizontal == 1) return DrawLine(env, line, a, c, b, c, objectId, series, group, nullptr, 0);
    return DrawLine(env, line, c, a, c, b, objectId, series, group, nullptr, 0);
}

// Draws one mark at an absolute position along the axis. The tick's kind decides how the mark runs
// and side decides at which edges; the numeric, logarithmic and ordinal axes and the zero line all
// come through here.
INT16 DrawTickMark(DrawEnvironment *env, Graph *graph, const AxisTick *tick, INT16 position, INT16 nearEdge,
                   INT16 farEdge, INT16 side, INT16 orientation, INT16 series, INT16 group) {
    if (!tick || !tick->bPresent) return 0;
    LineInst *line = TableLine(graph, tick->nLine);
    const INT32 len = TickLength(tick->nObjectId);
    const bool nearSide = side == 0 || side == 2, farSide = side == 1 || side == 2;
    // Outward is toward smaller coordinates at the near edge.
    const INT32 n = nearEdge, f = farEdge;
    // Segment reads only the direction from this frame, so start and length can stay 0; position
    // already includes the axis start.
    const AxisFrame a{0, 0, nearEdge, farEdge, orientation == 1};
    const INT16 id = tick->nObjectId;
    INT16 status = 0;
    switch (tick->nKind) {
        // Kind 1 is a full grid line from edge to edge, whatever the side. Kind 2 is the same line
        // lengthened outward at the edges the axis uses: edges 0 and 10000 with length 300 on both
        // sides give -300 to 10300.
        case 1: return Segment(env, line, a, position, n, f, id, series, group);
        case 2: return Segment(env, line, a, position, nearSide ? n - len : n, farSide ? f + len : f, id, series, group);
        case 3:
        case 5:
            // Both kinds begin 60 units inside the near edge. With the edge at 0 and length 300,
            // kind 3 keeps its length and ends at -240, while kind 5 ends at -300.
            if (nearSide)
                status = Segment(env, line, a, position, n + 60, tick->nKind == 3 ? n + 60 - len : n - len, id, series,
                                 group);
            if (status == 0 && farSide) status = Segment(env, line, a, position, f, f - len, id, series, group);
            return status;
        case 4:
            if (nearSide) status = Segment(env, line, a, position, n - len, n, id, series, group);
            if (status == 0 && farSide) status = Segment(env, line, a, position, f + len, f, id, series, group);
            return status;
        // An unknown kind draws nothing and reports success, so the caller's tick loop goes on.
        default: return 0;
    }
}

// Picks the minor multiples per decade, fewer as the decades get narrower. Each character is one
// digit that LogMinorTicks reads by itself, so entries must be single digits. The strings are
// constants and must not be freed.
const char *GetMinorLogStr(const NumAxis *axis) {
    // On a logarithmic axis the bounds are exponents, so their difference is the number of
    // decades. The fraction is cut off: 2.9 decades still get the full set of digits.
    const INT32 decades = static_cast<INT32>(axis->fMax - axis->fMin);
    if (decades <= 2) return "23456789";
    if (decades == 3) return "2468";
    if (decades <= 5) return "25";
    return "3";
}

// Works out how many items to advance from one label to the next so that labels do not collide.
// Both lead and trail come back as 0; only skip depends on the measurement.
void GetSkip(DrawEnvironment *env, NumAxis *axis, INT16 length, const ScaleLabelSet *set, INT16 orientation,
             INT16 *lead, INT16 *trail, INT16 *skip, INT16 lines) {
    INT32 available = length;
    if (axis->bStagger) available *= 2;
    if (lines > 1) available *= lines;
    FontInst *font = axis->pLabelFont;
    // Without a set or a font the size stays 0, so no label is taken to fit and, with items
    // present, the skip spans them all, leaving one label.
    LabelSize size{0, 0};
    if (set && font) size = Measure(env, font, set, size);
    // Labels on a vertical axis stack by height, those on a horizontal one by width.
    const INT32 h = orientation == 1 ? size.height : size.width;
    // The 5% keeps neighbours apart. A length of 10000 and labels 1500 wide give 10000 / 1575, so
    // 6 fit; with 20 items the skip below is rounded up to (20 + 5) / 6 = 4, which leaves 5
    // labels.
    const INT32 fit = h > 0 && lines > 0 ? static_cast<INT32>(available / lines / (h * 1.05)) : 0;
    const INT32 items = set && lines > 0 ? (set->nCount - 1) / lines : 0;
    INT32 s = 1;
    if (fit < items) s = fit < 2 ? items : (items + fit - 1) / fit;
    *lead = 0;
    *trail = 0;
    if (s > items) s = items - 1;
    if (s == 0) s = 1;
    *skip = static_cast<INT16>(s);
}

INT16 DoAxisText(DrawEnvironment *env, Graph *graph, FontInst *font, NumAxis *axis, const Box16 *box, INT16 depth,
                 const ScaleLabelSet *set, INT16 orientation, INT16 lines, DataAccess *access, INT16 bAbsGroups,
                 INT16 level) {
    // nCount includes one entry beyond the texts, so fewer than 2 means there is nothing to write.
    // That is success, not failure.
    if (axis->bLabelsHidden || !set || set->nCount < 2) return 0;
    const INT16 count = static_cast<INT16>(set->nCount - 1);
    const bool vertical = orientation == 1;
    AxisFrame a = FrameOf(*box, orientation);
    INT32 edge = kVirtMin;
    if (vertical) {
        // With the depth look, labels on the far side follow the plot box's sheared back, so both
        // edges and the start move by the shear before the room is worked out.
        if (graph->opt2D.bDepthLook && axis->nAxisSide == 1) {
            a.nearEdge = static_cast<INT16>(a.nearEdge + graph->opt2D.nShearDX);
            a.farEdge = static_cast<INT16>(a.farEdge + graph->opt2D.nShearDX);
            a.start = static_cast<INT16>(a.start + graph->opt2D.nShearDY);
        }
        if (Y1TitleBesideLabels(graph)) edge = kVirtY1TitleEdge;
    }
    // d is the room across the axis: the depth handed in or, when that is 0, the distance out to
    // the edge of the plane. For labels on both sides the smaller room counts, so that one font
    // size suits both.
    INT32 d = depth ? depth : a.nearEdge - edge;
    const INT32 farRoom = kVirtMax - a.farEdge;
    if (axis->nAxisSide == 1 || (axis->nAxisSide == 2 && farRoom <= d)) d = farRoom;
    // Such text cannot be wrapped or staggered. The flag is cleared in the axis itself, so it
    // stays off after this call.
    if (RotatedOrStacked(font)) {
        lines = 1;
        axis->bStagger = 0;
    }
    lines = std::max<INT16>(lines, 1);
    // The average distance between entries; a single label gets the whole axis length. It is
    // multiplied by lines below because an item spans that many entries.
    REAL pitch = count > 1 ? static_cast<REAL>(set->pPositions[count - 1] - set->pPositions[0]) / (count - 1)
                           : a.length;
    // Staggered labels alternate between two rows, so each has twice the length along the axis but
    // half the depth.
    if (axis->bStagger) {
        pitch *= 2;
        d /= 2;
    }
    pitch *= lines;
    d /= lines;
    // A staggered or wrapped pitch may pass the 16-bit range: the room is
    // held to it.
    const auto fit = [](REAL v) {
        // The clamp has to come before the cast, since converting a floating value outside the
        // INT32 range is undefined.
        return vzlayout::Saturate16(static_cast<INT32>(std::clamp<REAL>(v, INT16_MIN, INT16_MAX)));
    };
    // The shares below 1 leave air between labels and toward the outer edge. In a vertical depth
    // of 4400, the gap takes 400 and 94% of the rest, about 3760, is left for the width.
    LabelSize room;
    if (vertical)
        room = {fit((d - kLabelGap) * 0.94), fit(Turned(font) ? pitch : pitch * 0.78)};
    else
        room = {fit(pitch * 0.9), fit(Turned(font) ? (d - kLabelGap) * 0.975 : d - kLabelGap)};
    const LabelSize label = FitOrMeasure(env, axis, font, set, room);
    // How far a label reaches across the axis. Wrapped lines take 1.2 times their height: three
    // lines of 300 need 1080.
    const INT32 extent = vertical ? label.width * lines
                                  : (lines == 1 ? label.height : static_cast<INT32>(label.height * lines * 1.2));
    const INT16 orient = font ? font->nOrient : 0;
    // Stays at kVirtMax until a near-side label is placed, which is how the end of the method
    // knows whether there is a row bottom to pass on.
    INT32 rowBottom = kVirtMax;
    INT16 status = 0;
    // One label per item: the lines of an item are consecutive entries.
    for (INT32 k = 0; k < count && status == 0; k += lines) {
        const INT32 j = k / lines;
        const char *texts[kMostLines + 1] = {};
        INT16 present = 0;
        for (INT16 l = 0; l < lines && l < kMostLines && k + l < count; ++l)
            if ((texts[l] = set->ppTexts[k + l])) ++present;
        // An item with none of its lines present is skipped whole, including its bracket.
        if (!present) continue;
        const INT16 item = ItemOf(axis, static_cast<INT16>(k), lines);
        INT16 group = item;
        // Nested rows take the group from the item's path, where level counts from 1. Otherwise
        // the item index is converted to an absolute group if the caller asks for it and there is
        // data access.
        if (level > 0 && set->ppPaths && set->ppPaths[k]) group = set->ppPaths[k][level - 1];
        else if (bAbsGroups && access) group = AccGroupsCon2Abs(access, item);
        INT32 offset = kLabelGap;
        // Every second label moves outward by one label's reach. j counts items rather than
        // entries, so the lines of one item stay together.
        if (axis->bStagger && (j & 1)) offset += extent;
        if (axis->bWrap && orientation == 0) offset += (k % lines) * extent;
        const INT32 pos = a.start + set->pPositions[k];
        // DrawItemLabel recovers the entry index from this number, so it must be built from k and
        // not from the item.
        const INT16 series = static_cast<INT16>(-4 - k);
        for (int sideIndex = 0; sideIndex < 2 && status == 0; ++sideIndex) {
            const bool nearSide = sideIndex == 0;
            if (nearSide ? !(axis->nAxisSide == 0 || axis->nAxisSide == 2)
                         : !(axis->nAxisSide == 1 || axis->nAxisSide == 2))
                continue;
            Box16 b;
            if (vertical) {
                // Turned by 45 degrees, the text's near corner reaches toward the axis.
                const INT32 gap = offset - ((nearSide ? orient == kOrientUp45 : orient == kOrientDown45) ? 380 : 0);
                const INT32 left = nearSide ? a.nearEdge - gap - label.width : a.farEdge + gap;
                // The bottom is taken as the top minus the full height, so an odd height loses
                // nothing: 301 runs from pos + 150 to pos - 151.
                b = {static_cast<INT16>(left), static_cast<INT16>(pos + label.height / 2),
                     static_cast<INT16>(left + label.width), static_cast<INT16>(pos + label.height / 2 - label.height)};
            } else {
                const INT32 half = label.width / 2;
                const INT32 high = Turned(font) ? label.height : extent;
                // Near labels hang down from the offset and far ones stand on it; adding high
                // makes the box's bottom, not its top, keep the distance from the far edge.
                const INT32 top = nearSide ? a.nearEdge - offset : a.farEdge + offset + high;
                b = {static_cast<INT16>(pos - half), static_cast<INT16>(top), static_cast<INT16>(pos + half),
                     static_cast<INT16>(top - high)};
            }
            // Brackets start at the bottom that the row above left in mdScratch[0], so nested rows
            // must be drawn in order of level, beginning with level 1, which draws none itself.
            if (nearSide && level > 1 && (graph->opt2D.nOptions & kBracketBit) && set->pHalfWidths && access)
                status = Bracket(env, graph, axis, b, pos - set->pHalfWidths[k], pos + set->pHalfWidths[k],
                                 access->mdScratch[0]);
            if (status == 0) status = DrawItemLabel(env, graph, font, b, texts, lines, axis->nLabelObjectId, series, group);
            if (nearSide) rowBottom = std::min<INT32>(rowBottom, b.bottom);
        }
    }
    // The next nested row hangs its brackets from this row's bottom.
    if (level > 0 && access && rowBottom != kVirtMax) access->mdScratch[0] = static_cast<INT16>(rowBottom);
    return status;
}

// Builds the label set, then draws major ticks, minor ticks, texts, axis lines and zero line in
// that order. Display mode 0 draws nothing and mode 2 leaves out the texts. A nonzero status skips
// the drawing that remains.
INT16 DoNumAxis(DataAccess *access, DrawEnvironment *env, Graph *graph, NumAxis *axis, ScaleSettings *settings,
                const Box16 *box, INT16 depth, INT16 orientation) {
    if (axis->nDisplayMode == 0) return 0;
    const AxisFrame a = FrameOf(*box, orientation);
    // Without settings the axis is linear and uses format 0.
    const INT16 bLog = settings ? settings->bLog : 0;
    const INT16 format = settings ? settings->nFormat : 0;
    ScaleLabelSet *set = axis->bOddScale ? BuildOddNumScaleLabels(access, axis, a.length, bLog, format)
                                         : BuildNumScaleLabels(graph, access, axis, a.length, bLog, format);
    if (!set) return 8;
    INT16 status = 0;
    if (axis->majorTick.bPresent && set->pTicks) {
        const bool hollowFrame = Hollow(graph->objLines[kFrameSlot]);
        // With 4 divisions the ticks 1 to 4 are drawn, and 0 and 5 join them only when the frame
        // line is hollow, since a visible frame already marks the ends. pTicks must therefore hold
        // nDivisions + 2 entries.
        const INT32 first = hollowFrame ? 0 : 1, last = hollowFrame ? axis->nDivisions + 1 : axis->nDivisions;
        if (axis->nEndLabelMode == 1 || axis->nEndLabelMode == 3) --axis->nDivisions;
        for (INT32 k = first; k <= last && status == 0; ++k)
            status = DrawTickMark(env, graph, &axis->majorTick, static_cast<INT16>(a.start + set->pTicks[k]), a.nearEdge,
                                  a.farEdge, axis->nAxisSide, orientation == 1 ? 1 : 0, static_cast<INT16>(k),
                                  static_cast<INT16>(k));
    }
    if (status == 0 && axis->minorTick.bPresent && set->pTicks) {
        const REAL range = axis->fMax - axis->fMin;
        // The minor spacing in virtual units: a step of 20 in a range of 100, with 3 minor ticks
        // and a length of 10000, gives 20 / 4 / 100 * 10000 = 500. Logarithmic axes do not use it.
        const REAL size = range != 0 ? axis->fStep / (axis->nMinorCount + 1) / range * a.length : 0;
        for (INT16 i = 0; i <= axis->nDivisions && status == 0; ++i)
            status = bLog ? LogMinorTicks(env, graph, axis, a, set->pTicks[i], set->pTicks[i + 1], i)
                          : MinorTicks(env, graph, axis, a, set->pTicks[i], set->pTicks[i + 1], size, i);
    }
    if (status == 0 && axis->nDisplayMode != 2)
        status = DoAxisText(env, graph, axis->pLabelFont, axis, box, depth, set, orientation, 1, access, 0, 0);
    // The steps above check the status instead of returning, so the set is also released after a
    // failure. Its positions must not be used from here on.
    DestroyScaleLabels(set);
    if (status == 0) status = AxisLines(env, graph, axis, a);
    if (status == 0 && axis->zeroLine.bPresent) {
        INT16 at = 0;
        // The zero line is placed by the drawn range, fDrawStart to fDrawEnd, and appears only
        // when the call returns 0; otherwise the position is not used.
        if (NumWhereBounds(0.0, axis->fDrawStart, axis->fDrawEnd, a.length, &at) == 0)
            status = DrawTickMark(env, graph, &axis->zeroLine, static_cast<INT16>(a.start + at), a.nearEdge, a.farEdge,
                                  axis->nAxisSide, orientation == 1 ? 1 : 0, -3, -3);
    }
    LowerMarkerSize(graph, access, a, axis->nDivisions);
    return status;
}

// Draws the ticks and grid lines of an ordinal axis from the label positions, with major marks at
// the items or between them. Minor marks either follow the items in the first loop or divide the
// distance between majors evenly in the second part.
INT16 DoOrdGridLines(DrawEnvironment *env, Graph *graph, DataAccess *, NumAxis *axis, const ScaleLabelSet *set,
                     INT16, INT16 orientation, INT16 lines, INT16 nearEdge, INT16 farEdge, INT16 axisStart, INT16) {
    const INT16 n = set ? static_cast<INT16>((set->nCount - 1) / std::max<INT16>(lines, 1)) : 0;
    // The pitch needs the positions of two labels, so an axis with fewer gets no marks.
    if (n < 2) return 0;
    lines = std::max<INT16>(lines, 1);
    const INT16 skip = std::max<INT16>(axis->nSkip, 1);
    const INT16 lead = std::max<INT16>(axis->nLeadSkip, 0);
    const bool skips = axis->nLabelMode == 2 || axis->nLabelMode == 3;
    const INT16 r = skips ? skip : 1;
    // The distance between labels is divided by the skip to get the distance per item: labels 3000
    // apart with a skip of 3 give 1000.
    const REAL pitch = static_cast<REAL>(set->pPositions[lines] - set->pPositions[0]) / r;
    REAL D = set->pPositions[0];
    // Steps back over the unlabelled leading items, unless that would pass the start of the axis.
    if (skips && D - lead * pitch >= 0) D -= lead * pitch;
    // Once labels are skipped, marks are tied to the items, whatever placement the axis asks for.
    const INT16 placement = skip < 2 ? axis->nOrdTickPlace : 1;
    const bool vertical = orientation == 1;
    const bool secondGrid = axis->secondGrid.bPresent && axis->nGridEvery >= 1;
    INT16 status = 0;
    REAL majors[2] = {0, 0};
    INT16 majorCount = 0, majorIndex = 0;
    auto at = [&](REAL p) { return vzlayout::TruncPos(axisStart + p); };
    for (INT16 i = 0; i < n && status == 0; ++i, D += pitch) {
        const REAL C = D + pitch / 2;
        bool major = true;
        REAL p = D;
        if (placement == 1) {
            // Marks only the labelled items: a skip of 3 and a lead of 1 give items 1, 4 and 7.
            major = skip == 1 || (i + skip - lead) % skip == 0;
        } else if (placement == 2) {
            p = C;
            // Marks between items have none after the last one, so four items get three.
            major = i != n - 1 && !(skip > 1 && (i + 1) % skip != 0);
        }
        if (major) {
            // The first two major positions are kept even when their marks are not drawn, because
            // the even minor spacing below is derived from them.
            if (majorCount < 2) majors[majorCount++] = p;
            const AxisTick *tick = &axis->majorTick;
            bool draw = axis->majorTick.bPresent;
            // The second grid replaces the major tick here, even if that tick is absent. With
            // nGridEvery at 4, the majors 0, 5 and 10 are drawn and those between are left out.
            if (secondGrid) {
                tick = &axis->secondGrid;
                draw = majorIndex % (axis->nGridEvery + 1) == 0;
            }
            ++majorIndex;
            if (draw)
                status = DrawTickMark(env, graph, tick, at(p), nearEdge, farEdge, axis->nAxisSide, vertical ? 1 : 0,
                                      static_cast<INT16>(i + 1), i);
        }
        if (status == 0 && axis->minorTick.bPresent && axis->nMinorCount > 0 &&
            (axis->nOrdMinorPlace == 1 || (axis->nOrdMinorPlace == 2 && i != n - 1)))
            status = DrawTickMark(env, graph, &axis->minorTick, at(axis->nOrdMinorPlace == 1 ? D : C), nearEdge, farEdge,
                                  axis->nAxisSide, vertical ? 1 : 0, static_cast<INT16>(i + 1001), i);
    }
    if (status == 0 && axis->nOrdMinorPlace == 0 && axis->nMinorCount > 0 && axis->minorTick.bPresent &&
        majorCount == 2) {
        const INT16 k = axis->nMinorCount;
        // Three minor ticks between majors 1000 apart lie 250 from each other.
        REAL F = (majors[1] - majors[0]) / (k + 1);
        if (std::fabs(F) < 1.0) F = 0;    // closer than a virtual unit: none
        INT16 tickNo = 0;
        // First fills the stretch before the first major, walking back toward the axis start;
        // tickNo runs on into the second loop so that numbers do not repeat.
        for (REAL p = majors[0] - F; status == 0 && F > 0 && p >= 1; p -= F)
            status = DrawTickMark(env, graph, &axis->minorTick, at(p), nearEdge, farEdge, axis->nAxisSide,
                                  vertical ? 1 : 0, static_cast<INT16>(1001 + tickNo++), 0);
        INT16 step = 1;
        for (REAL p = majors[0] + F; status == 0 && F > 0 && p <= n * pitch; p += F, ++step)
            if (step % (k + 1) != 0)
                status = DrawTickMark(env, graph, &axis->minorTick, at(p), nearEdge, farEdge, axis->nAxisSide,
                                      vertical ? 1 : 0, static_cast<INT16>(1001 + tickNo++), 0);
    }
    return status;
}

// Builds the label set according to the axis's label mode. The caller owns the result and must
// pass it to DestroyScaleLabels; null means failure.
ScaleLabelSet *BuildOrdGeneral(DrawEnvironment *env, NumAxis *axis, DataAccess *access, REAL length, INT16 kind,
                               INT16 orientation) {
    const INT16 wrap = axis->bWrap;
    const INT16 lines = OrdLines(axis, orientation);
    switch (axis->nLabelMode) {
        case 1: return BuildOrdScaleLabelsExact(access, axis->bOnTicks, length, kind, 0, 0, 1, wrap, 1);
        case 2:
            return BuildOrdScaleLabelsExact(access, axis->bOnTicks, length, kind, axis->nLeadSkip, axis->nTrailSkip,
                                            axis->nSkip, wrap, lines);
        case 3: {
            // The fitted skips stay in the axis for later drawings.
            ScaleLabelSet *trial = BuildOrdScaleLabelsExact(access, axis->bOnTicks, length, kind, 0, 0, 1, wrap, lines);
            if (!trial) return nullptr;
            INT16 lead = 0, trail = 0, skip = 0;
            GetSkip(env, axis, static_cast<INT16>(length), trial, orientation, &lead, &trail, &skip, lines);
            DestroyScaleLabels(trial);
            // ItemOf and DoOrdGridLines read these fields later in the same drawing, so they must
            // match the set built below.
            axis->nSkip = skip;
            axis->nLeadSkip = lead;
            return BuildOrdScaleLabelsExact(access, axis->bOnTicks, length, kind, lead, 0, skip, wrap, lines);
        }
        default: return BuildOrdScaleLabels(access, axis->bOnTicks, length, kind);
    }
}

// Builds the label set, draws marks and texts from it, releases it and then draws the axis lines.
// Nested data described by the host is handed over as a whole before any of this.
INT16 DoOrdAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, const Box16 *box, INT16 depth,
                INT16 orientation, INT16 kind) {
    if (axis->nDisplayMode == 0) return 0;
    // The host describes nested groups itself: the nested axis draws them.
    if (AccIsMDData(access) && vzlayout::InfoOf(access) && vzlayout::InfoOf(access)->pfnNestedInfo) {
        // The nested axis takes a pointer it may write through, so it gets a copy and the caller's
        // box stays unchanged.
        Box16 nested = *box;
        return DoHalvornMDOrdAxis(env, graph, access, axis, &nested, depth, orientation, kind);
    }
    // Every orientation but 1 is passed on as 0, so the methods called below see only those two
    // values.
    const bool horizontal = orientation != 1;
    const AxisFrame a = FrameOf(*box, horizontal ? 0 : 1);
    const INT16 lines = OrdLines(axis, horizontal ? 0 : 1);
    ScaleLabelSet *set = BuildOrdGeneral(env, axis, access, a.length, kind, horizontal ? 0 : 1);
    if (!set) return 8;
    const INT16 divisions = static_cast<INT16>((set->nCount - 1) / lines);
    if (!horizontal)
        for (INT16 k = 0; k < set->nCount; ++k) set->pPositions[k] = static_cast<INT16>(a.length - set->pPositions[k]);
    INT16 status = 0;
    // Outside 1 to 127 items, marks and texts are left out, but the axis lines are still drawn.
    if (divisions >= 1 && divisions <= kMostOrdItems) {
        status = DoOrdGridLines(env, graph, access, axis, set, kind, horizontal ? 0 : 1, lines, a.nearEdge, a.farEdge,
                                a.start, static_cast<INT16>(a.start + a.length));
        if (status == 0 && axis->nDisplayMode != 2)
            status = DoAxisText(env, graph, axis->pLabelFont, axis, box, depth, set, horizontal ? 0 : 1, lines, access,
                                1, 0);
    }
    DestroyScaleLabels(set);
    if (status == 0) status = AxisLines(env, graph, axis, a);
    LowerMarkerSize(graph, access, a, divisions);
    return status;
}

// Reports how a text would wrap without drawing it. Both output pointers may be null, and the line
// count is also the return value.
INT16 CalcMultiLineLabelInfo(DrawEnvironment *env, FontInst *font, const char *text, INT16 width, INT16 maxLines,
                             INT16 *lines, INT16 *widthUsed) {
    const Wrapped w = WrapToWidth(env, font, text, width, maxLines);
    if (lines) *lines = w.lines;
    // Broken text is reported as using the full width given, not the width of its longest line.
    if (widthUsed) *widthUsed = w.fits ? static_cast<INT16>(w.width) : width;
    return w.lines;
}

// Wraps the text to the box's width, adjusts the box's bottom and draws the text as a paragraph.
// The new bottom stays in rect, so a caller that reuses the box for another label sees the changed
// height.
INT16 DrawMultiLineLabel(DrawEnvironment *env, FontInst *font, Box16 *rect, const char *text, INT16 objectId,
                         INT16 series, INT16 group, INT16 maxLines, INT16 *linesUsed) {
    if (!rect || !font) return 7;
    const Wrapped w = WrapToWidth(env, font, text, rect->right - rect->left, maxLines);
    if (w.fits) {
        // The box is only ever extended: with a top of 1000 and a height of 300, a bottom of 800
        // moves to 670, while one of 500 stays.
        rect->bottom = static_cast<INT16>(std::min<INT32>(rect->bottom, rect->top - w.height - 30));
    } else {
        // Each line after the first adds 1.6 font sizes: size 300 and three lines lower the bottom
        // by 960. The limit stops it at the edge of the plane.
        const INT32 step = static_cast<INT32>(1.6 * std::abs(static_cast<INT32>(font->nSize)));
        rect->bottom = static_cast<INT16>(std::max<INT32>(rect->bottom - (w.lines - 1) * step, kVirtMin));
    }
    if (linesUsed) *linesUsed = w.lines;
    return DrawPara(env, font, nullptr, nullptr, rect, w.text.c_str(), objectId, series, group, nullptr, 0);
}

// Draws the rings from the outside in, then the spokes through the centre with a label at both
// ends. The rings are ellipses when the box is not square.
INT16 DoPolarAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                  INT16 bottom) {
    const PolarLook &p = graph->polar;
    // A margin of 1500 on each side is kept for the spoke labels.
    const INT32 W = right - left - 3000, H = top - bottom - 3000;
    const INT32 cx = left + 1500 + W / 2, cy = bottom + 1500 + H / 2;
    INT16 status = 0;
    const INT32 rings = p.nRingCount;
    for (INT32 i = 0; i < rings && status == 0; ++i) {
        // Ring 0 is the outermost. With W at 9000 and three rings the insets are 1500, 3000 and
        // 4500. Going inward matters because each ellipse is given a fill area, and a larger one
        // drawn later could cover the smaller ones.
        const INT32 dx = 1500 + i * W / (2 * rings), dy = 1500 + i * H / (2 * rings);
        status = DrawEllipse(env, p.pGridArea, p.pGridLine, static_cast<INT16>(left + dx), static_cast<INT16>(top - dy),
                             static_cast<INT16>(right - dx), static_cast<INT16>(bottom + dy), kPolarRing, -3,
                             static_cast<INT16>(i), nullptr, 0);
    }
    // A step of 0 would never leave the half turn: no spokes then.
    const INT32 step = std::abs(static_cast<INT32>(p.nAngleStep));
    if (step == 0) return status;
    const REAL rx = W / 2.0, ry = H / 2.0;
    FontInst *font = graph->LObj.axes[kAxisXValue].pLabelFont;
    const GraphDataInfo *info = vzlayout::InfoOf(access);
    INT16 index = 0;
    // Half a turn is enough because each line runs through the centre: a step of 30 gives 6 spokes
    // and 12 labels.
    for (INT32 angle = 0; angle < 180 && status == 0; angle += step, ++index) {
        REAL theta = angle * kRadiansPerDegree;
        const REAL sn = std::sin(theta), cs = std::cos(theta);
        const REAL denominator = sn * sn * rx * rx + cs * cs * ry * ry;
        // The distance from the centre to the ellipse at this angle. With half axes of 4000 and
        // 3000 it is 4000 at 0 degrees and 3000 at 90. A flattened box can make the denominator 0,
        // and the radius is then 0.
        REAL radius = denominator > 0 ? std::sqrt(rx * rx * ry * ry / denominator) : 0;
        // The call converts in place: afterwards radius holds x and theta holds y, so the angle is
        // no longer available.
        Polar2Cartesian(&radius, &theta);
        const INT32 x = static_cast<INT32>(radius), y = static_cast<INT32>(theta);
        status = DrawLine(env, p.pGridLine, static_cast<INT16>(cx - x), static_cast<INT16>(cy - y),
                          static_cast<INT16>(cx + x), static_cast<INT16>(cy + y), kPolarSpoke, -3, index, nullptr, 0);
        for (int end = 0; end < 2 && status == 0; ++end) {
            char text[256];
            vzlayout::FormatLabel(info, angle + 180.0 * end, p.nAngleFormat, kPolarLabel, index, -3, text);
            // The second end mirrors the first through the centre, which matches the 180 degrees
            // added to its label.
            const INT32 ex = end ? cx - x : cx + x, ey = end ? cy - y : cy + y;
            const Box16 b = PlacePolarLabel(ex, ey, cx, cy);
            // Series -4 and -5 tell the two ends of a spoke apart, while index names the spoke.
            status = DrawLabel(env, font, &b, text, kPolarLabel, static_cast<INT16>(-4 - end), index, nullptr, 0);
        }
    }
    return status;
}

}  // extern "C"

namespace vzlayout {

// Shares the edge rules of AxisLines with callers that have only a box and an orientation.
INT16 DrawOrdAxisLines(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const Box16 &box, INT16 orientation) {
    return AxisLines(env, graph, axis, FrameOf(box, orientation));
}

LineInst *AxisTableLine(const Graph *graph, INT16 index) { return TableLine(graph, index); }

bool Y1TitleTakesRoomBesideLabels(const Graph *graph) { return Y1TitleBesideLabels(graph); }

INT16 DrawAxisLabel(DrawEnvironment *env, Graph *graph, FontInst *font, const Box16 &box, const char *text,
                    INT16 objectId, INT16 series, INT16 group) {
    return DrawOneLabel(env, graph, font, box, text, objectId, series, group);
}

void FitOrMeasureAxisLabels(DrawEnvironment *env, const NumAxis *axis, FontInst *font, const ScaleLabelSet *set,
                            INT16 *width, INT16 *height) {
    // width and height go in as the room available and come out as the label's size. When the text
    // is fitted, the font's own size changes too, so it must be drawn with the same font
    // afterwards.
    const LabelSize got = FitOrMeasure(env, axis, font, set, {*width, *height});
    *width = got.width;
    *height = got.height;
}

}  // namespace vzlayout
