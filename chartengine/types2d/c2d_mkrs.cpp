// Markers and series styles: the fill, border, line, shape and marker size
// of every riser, and the thirty marker shapes.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "drawenv.h"
#include "vz_codes.h"
#include "vz_types2d.h"

namespace {

using vzcodes::kHiddenPattern;

// Looks up the colour, border, line and shape of a series in the graph's tables, and turns a shape
// number and a box into drawing calls. The lookups hand out the instances the tables hold, not
// copies, so a change made through one is seen by later callers. DrawMarkerSquare adjusts a copy
// of the box and passes it to DrawMarker, which sends rectangles, ellipses and text to their own
// calls and takes the vertices of the other shapes from ShapePoints. Vertical coordinates grow
// upwards, so the top of a box is its larger value.
constexpr REAL kDegree = 0.017453292520882225;

// Entry i of a counted array of instruments, or null outside it.
template <typename T>
T *Entry(const VarArray<HandlePtr<T>> &a, INT32 i) {
    // The range test lets callers pass computed indexes, such as series + seriesCount or a
    // negative series, without checking them first.
    return i >= 0 && i < VarCount(a) ? static_cast<T *>(a.items[i]) : nullptr;
}

// The colour of an area handed to a line, each instance keeping a pattern
// handle of its own. The word after the colour state is an area's palette
// index but a line's dash style, so the line keeps its own style (a solid
// line stays solid) and takes only the hidden mark from the area.
void TakeAreaColour(LineInst *line, AreaInst *area) {
    if (!line || !area) return;
    // The line's old handle must go before the assignment below overwrites the only reference to
    // it.
    if (line->color.hOrvane) _FreeHandle(line->color.hOrvane, "C2d_mkrs", __LINE__);
    // The style is read before the colour is replaced. A line that is hidden now has no dash style
    // to keep, so it falls back to 0, while a line with style 3 keeps 3.
    const INT16 style = line->color.nPattern == kHiddenPattern ? 0 : line->color.nPattern;
    line->color = area->color;
    line->color.nPattern = area->color.nPattern == kHiddenPattern ? kHiddenPattern : style;
    // After the assignment both instances hold the same handle. The clone is made through the
    // area's slot and the line keeps the original; if cloning fails the area gives up its
    // reference, so the handle never has two owners.
    if (area->color.hOrvane && !CloneHandle(&area->color.hOrvane)) area->color.hOrvane = nullptr;
}

// The edges of a marker box with its half width t, half height u and centre cx, cy. DrawMarker
// fills it with integer division: left 10 and right 21 give t = 5 and cx = 15.
struct Frame {
    INT16 left, top, right, bottom, t, u, cx, cy;
};

// xy alternates x and y, so the number of points is half its size.
INT16 Poly(DrawEnvironment *env, AreaInst *area, LineInst *line, const std::vector<INT16> &xy,
           INT16 objectId, INT16 series, INT16 group, void *info, INT16 flags) {
    return DrawPolygon(env, area, line, nullptr, static_cast<INT16>(xy.size() / 2), xy.data(), objectId, series,
                       group, info, flags, 100);
}

INT16 I(INT32 v) { return static_cast<INT16>(v); }

// The points of a polygon shape, or an empty list for the others.
std::vector<INT16> ShapePoints(INT16 shape, const Frame &f) {
    const INT32 l = f.left, tp = f.top, r = f.right, b = f.bottom, t = f.t, u = f.u, cx = f.cx, cy = f.cy;
    auto pts = [](std::initializer_list<INT32> v) {
        std::vector<INT16> out;
        for (INT32 x : v) out.push_back(I(x));
        return out;
    };
    // A plus whose upright is 2a wide and whose crossbar is 2c high, closed by repeating its first
    // point. With t = 12, shape 10 gets a = 6 and the default gets a = 4.
    auto plus = [&](INT32 a, INT32 c) {
        return pts({cx - a, tp, cx + a, tp, cx + a, cy + c, r, cy + c, r, cy - c, cx + a, cy - c, cx + a, b,
                    cx - a, b, cx - a, cy - c, l, cy - c, l, cy + c, cx - a, cy + c, cx - a, tp});
    };
    // Places n points on an ellipse around the centre, with the angle measured from straight up
    // and growing towards the right. Offsets are truncated towards zero.
    auto around = [&](int n, REAL step, REAL start, bool flatTop) {
        std::vector<INT16> out;
        for (int k = 0; k < n; ++k) {
            const REAL a = (start + step * k) * kDegree;
            INT32 x = cx + static_cast<INT32>(t * std::sin(a));
            INT32 y = cy + static_cast<INT32>(u * std::cos(a));
            // Points below the centre are pulled to the bottom edge, and with flatTop those above
            // it to the top edge, so flat sides meet the box despite the rounding. For shape 25
            // with t = u = 11 the points are (cx + 11, cy), (cx + 5, b), (cx - 5, b), (cx - 11,
            // cy), (cx - 5, tp) and (cx + 5, tp).
            if (y < cy) y = b;
            if (flatTop && y > cy) y = tp;
            out.push_back(I(x));
            out.push_back(I(y));
        }
        return out;
    };
    switch (shape) {
        case 2:
            return pts({l, tp, cx, tp - u / 2, r, tp, r - t / 2, cy, r, b, cx, b + u / 2, l, b, l + t / 2, cy, l, tp});
        case 5: return pts({cx, b, l, cy, cx, tp, r, cy});
        case 6:
            return pts({l + t / 2, tp, cx, cy + u / 4, r - t / 2, tp, r - t / 2, tp - u / 2, r, tp - u / 2,
                        cx + t / 4, cy, r, b + u / 2, r - t / 2, b + u / 2, r - t / 2, b, cx, cy - u / 4,
                        l + t / 2, b, l + t / 2, b + u / 2, l, b + u / 2, cx - t / 4, cy, l, tp - u / 2,
                        l + t / 2, tp - u / 2, l + t / 2, tp});
        case 7:
            return pts({l + t / 4, tp, cx, cy + u / 4, r - t / 4, tp, r, tp - u / 4, cx + t / 4, cy, r, b + u / 4,
                        r - t / 4, b, cx, cy - u / 4, l + t / 4, b, l, b + u / 4, cx - t / 4, cy, l, tp - u / 4,
                        l + t / 4, tp});
        case 8: return pts({l, b, cx, tp, r, b});
        case 9:
            return pts({l, tp, cx + t / 3, tp - u / 2, r, tp, r - t / 2, cy - u / 3, r, b, cx - t / 3, b + u / 2, l,
                        b, l + t / 2, cy + u / 3, l, tp});
        case 10: return plus(t / 2, u / 2);
        case 11:
            return pts({l + 2 * t / 3, tp - 2 * u / 3, cx, tp, r - 2 * t / 3, tp - 2 * u / 3, r, cy,
                        r - 2 * t / 3, b + 2 * u / 3, cx, b, l + 2 * t / 3, b + 2 * u / 3, l, cy, l + 2 * t / 3,
                        tp - 2 * u / 3});
        case 12:
            return pts({l + t / 2, tp, cx, tp - u / 4, r - t / 2, tp, r, tp - u / 2, r - t / 4, cy, r, b + u / 2,
                        r - t / 2, b, cx, b + u / 4, l + t / 2, b, l, b + u / 2, l + t / 4, cy, l, tp - u / 2,
                        l + t / 2, tp});
        case 13:
            return pts({cx - 2 * t / 3, tp, cx + 2 * t / 3, tp, cx + t / 3, cy + u / 3, r, cy + 2 * u / 3, r,
                        cy - 2 * u / 3, cx + t / 3, cy - u / 3, cx + 2 * t / 3, b, cx - 2 * t / 3, b, cx - t / 3,
                        cy - u / 3, l, cy - 2 * u / 3, l, cy + 2 * u / 3, cx - t / 3, cy + u / 3, cx - 2 * t / 3,
                        tp});
        case 14:
            return pts({l + t / 2, tp, cx, cy + u / 2, r - t / 2, tp, r, tp - u / 2, cx + t / 2, cy, r, b + u / 2,
                        r - t / 2, b, cx, cy - u / 2, l + t / 2, b, l, b + u / 2, cx - t / 2, cy, l, tp - u / 2,
                        l + t / 2, tp});
        case 15:
            return pts({l, tp, l + t / 2, tp, l + t / 2, tp - u / 4, r - t / 2, tp - u / 4, r - t / 2, tp, r, tp, r,
                        tp - u / 2, r - t / 4, tp - u / 2, r - t / 4, b + u / 2, r, b + u / 2, r, b, r - t / 2, b,
                        r - t / 2, b + u / 4, l + t / 2, b + u / 4, l + t / 2, b, l, b, l, b + u / 2, l + t / 4,
                        b + u / 2, l + t / 4, tp - u / 2, l, tp - u / 2, l, tp});
        case 16: return pts({l, tp, cx, b, r, tp});
        case 17: return pts({l, tp, r, cy, l, b});
        case 18: return pts({r, tp, l, cy, r, b});
        case 19: return pts({l, tp, l, b, r, b});
        case 20: return pts({r, tp, r, b, l, b});
        case 21: return pts({l, b, l, tp, r, tp});
        case 22: return pts({l, tp, r, tp, r, b});
        case 25: return around(6, 60, 90, true);
        case 26: return around(5, 72, 0, false);
        case 27: return pts({l, b, l, cy, cx, tp, r, cy, r, b});
        // The same five corners as shape 26, but a step of 144 degrees visits every second one, so
        // the outline crosses itself and forms a star.
        case 28: return around(5, 144, 0, false);
        default:
            // 3 and every shape above 29: the thin plus sign.
            return plus(t / 3, u / 3);
    }
}

// Draws the marker as a one-character label. Only the left and top of the box are used; the extent
// comes from the measured character, not from the marker size.
INT16 DrawSymbol(DrawEnvironment *env, Graph *graph, AreaInst *area, const Box16 &box, INT16 objectId,
                 INT16 series, INT16 group, void *info, INT16 flags) {
    const GraphLook &look = graph->LObj;
    const INT32 looks = VarCount(look.serTextLooks);
    if (looks < 1) return 0;
    // A series beyond the table shares the look of entry 0, and the symbol below falls back in the
    // same way.
    const SerTextLook &tl = look.serTextLooks.items[series >= 0 && series < looks ? series : 0];
    // The font is copied so that taking on the area's colour does not alter the look stored in the
    // graph.
    FontInst font = tl.pFont ? *tl.pFont : FontInst{};
    if (area) font.color = area->color;
    const INT32 symbols = VarCount(look.markerSymbols);
    const INT32 symbol = symbols > 0 ? look.markerSymbols.items[series >= 0 && series < symbols ? series : 0] : 65;
    const char text[2] = {static_cast<char>(symbol & 0xFF), '\0'};
    INT16 w = 0, h = 0;
    if (env->bMeasureText)
        Get1LabelDimensions(env, text, &font, &w, &h);
    else
        Fast1DimEstimate(text, &font, &w, &h);
    // The label hangs down from the top left corner: left 100, top 200 and a character of 8 by 12
    // give right 108 and bottom 188.
    const Box16 labelBox = {box.left, box.top, static_cast<INT16>(box.left + w), static_cast<INT16>(box.top - h)};
    return DrawLabel(env, &font, &labelBox, text, objectId, series, group, info, flags);
}

}  // namespace

extern "C" {

// A highlight entry for this exact series and group wins over the colour table. Entries with a
// negative nFontSize are passed over.
AreaInst *GetQDRColor(Graph *graph, INT16 series, INT16 group) {
    const INT32 count = VarCount(graph->DLObj.vaHighLight);
    if (count > 0) {
        const HighLightEntry *e = graph->DLObj.vaHighLight.items;
        INT16 &hint = graph->highlightHint;
        auto matches = [&](INT32 i) {
            return e[i].nSeries == series && e[i].nGroup == group && e[i].nFontSize >= 0;
        };
        // The hint makes a walk through the entries in stored order cheap: a hit returns the entry
        // and moves the hint to the next one. It is checked against the count first because the
        // array may have shrunk since the last call.
        if (hint >= 0 && hint < count && matches(hint)) return e[hint++].pArea;
        for (INT32 i = 0; i < count; ++i)
            if (matches(i)) {
                hint = static_cast<INT16>(i);
                return e[i].pArea;
            }
    }
    INT32 index = series;
    // Colouring by series uses the series as index. Otherwise engine class 3 uses colour 0
    // throughout, and the other classes take one colour per group.
    if (graph->LObj.nEngineClass == 3 && !graph->LObj.bColorBySeries)
        index = 0;
    else if (!graph->LObj.bColorBySeries)
        index = group;
    return Entry(graph->LObj.colors, index);
}

// In border mode all series share border 0, and a negative series gets it as well.
LineInst *GetQDRBorder(Graph *graph, INT16 series) {
    const bool first = graph->LObj.bBorderMode || series < 0;
    return Entry(graph->LObj.borders, first ? 0 : series);
}

LineInst *GetDataSerLine(Graph *graph, INT16 seriesCount, INT16 series) {
    // Data lines are stored behind the riser borders in the same table. With four series, borders
    // 0 to 3 belong to the risers and series 2 has its line at 6; in border mode only entry 0 is a
    // border, so the line is at 3.
    const INT32 index = graph->LObj.bBorderMode ? series + 1 : series + seriesCount;
    LineInst *line = Entry(graph->LObj.borders, index);
    TakeAreaColour(line, Entry(graph->LObj.colors, series));
    return line;
}

// The line comes from the series' text look and is recoloured only when the graph asks for it. A
// look without a line gives null, which TakeAreaColour accepts.
LineInst *GetAugSerLine(Graph *graph, INT16 series) {
    const GraphLook &look = graph->LObj;
    if (series < 0 || series >= VarCount(look.serTextLooks)) return nullptr;
    LineInst *line = look.serTextLooks.items[series].pLine;
    if (graph->opt2D.nSeriesLineColor) TakeAreaColour(line, Entry(look.colors, series));
    return line;
}

INT16 GetQDRMarkerSize(DataAccess *access) { return static_cast<INT16>(access->markerSize / 2); }

// A missing entry gives shape 1, which DrawMarker draws as a plain rectangle.
INT16 GetQDRShape(Graph *graph, INT16 series) {
    const VarArray<INT16> &shapes = graph->LObj.riserShapes;
    const INT32 index = graph->LObj.bOneShape ? 0 : series;
    return index >= 0 && index < VarCount(shapes) ? shapes.items[index] : 1;
}

// Afterwards left <= right and top >= bottom, the order in which DrawMarker's half sizes t and u
// are not negative.
void OrderCorners(INT16 *left, INT16 *top, INT16 *right, INT16 *bottom) {
    if (*left > *right) std::swap(*left, *right);
    if (*top < *bottom) std::swap(*top, *bottom);
}

INT16 DrawMarker(DrawEnvironment *env, Graph *graph, INT16 shape, AreaInst *area, LineInst *line, const Box16 *box,
                 INT16 objectId, INT16 series, INT16 group, void *info, INT16 flags) {
    if (shape == 0) return 0;
    const Box16 &b = *box;
    if (shape == 1) return DrawRect(env, area, line, b.left, b.top, b.right, b.bottom, objectId, series, group, info, flags);
    Frame f{b.left, b.top, b.right, b.bottom, I((b.right - b.left) / 2), I((b.top - b.bottom) / 2),
            I((b.left + b.right) / 2), I((b.top + b.bottom) / 2)};
    switch (shape) {
        // Built from the centre and the half sizes, so an odd width loses one unit: left 10 and
        // right 21 span 10 to 20 here, while shape 23 fills 10 to 21. Shape 24 treats the
        // rectangle in the same way.
        case 4:
            return DrawEllipse(env, area, line, I(f.cx - f.t), I(f.cy + f.u), I(f.cx + f.t), I(f.cy - f.u), objectId,
                               series, group, info, flags);
        case 23:
            return DrawEllipse(env, area, line, b.left, b.top, b.right, b.bottom, objectId, series, group, info, flags);
        case 24:
            return DrawRect(env, area, line, I(f.cx - f.t), I(f.cy + f.u), I(f.cx + f.t), I(f.cy - f.u), objectId,
                            series, group, info, flags);
        case 29: return DrawSymbol(env, graph, area, b, objectId, series, group, info, flags);
        default: return Poly(env, area, line, ShapePoints(shape, f), objectId, series, group, info, flags);
    }
}

INT16 DrawMarkerSquare(DrawEnvironment *env, Graph *graph, INT16 shape, AreaInst *area, LineInst *line,
                       const Box16 *box, INT16 objectId, INT16 series, INT16 group, void *info, INT16 flags) {
    Box16 square = *box;
    const BoxInsets none{};
    ConstrainBoxAspect(&square, &none, 1.0 / GetDeviceAspect(env));
    return DrawMarker(env, graph, shape, area, line, &square, objectId, series, group, info, flags);
}

INT16 SizeSymbolFont(DrawEnvironment *env, Graph *graph, FontInst *font, const BoxInsets *insets, INT16 width,
                     INT16 height) {
    if (!insets || !insets->bFit || !env->bMeasureText) return 0;
    const VarArray<INT32> &symbols = graph->LObj.markerSymbols;
    const INT32 n = VarCount(symbols);
    // The buffer starts zeroed, so each character at 2 * i is followed by its terminator. It is
    // sized before the loop because the list keeps pointers into it, which growth would
    // invalidate.
    std::vector<char> texts(static_cast<size_t>(2 * n));
    std::vector<const char *> list;
    for (INT32 i = 0; i < n; ++i) {
        texts[2 * i] = static_cast<char>(symbols.items[i] & 0xFF);
        list.push_back(&texts[2 * i]);
    }
    list.push_back(nullptr);
    // The insets are applied to the local width and height first, so the font is fitted to the
    // adjusted space and the caller's sizes stay as they were.
    ConstrainSizes(&width, &height, insets, 1);
    FindLabelBestFit(env, list.data(), font, &width, &height, 0, 16000);
    font->nFitFlag1 = font->nFitFlag2 = 1;
    return 0;
}

}  // extern "C"
