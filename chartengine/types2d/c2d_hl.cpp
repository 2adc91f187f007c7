// Highlights and label boxes: the highlighted items of the data look, the
// label drawers that honour them, and boxes fitted into boxes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

// The highlight list lives in a handle that starts with an INT32 count, followed by the entries,
// and the graph keeps a hint to the entry likely to be asked for next. The label drawers look up
// their series, group and object id; on a match they draw with a copy of the font restyled from
// the entry, otherwise with the caller's font. The list functions change the handle through
// Resize, which may move the entries. The rest is arithmetic on boxes and sizes with insets in
// percent, and holds no state.
constexpr char kModule[] = "C2d_hl";
constexpr REAL kTol = 1e-14;
using vzcodes::kNoDetect;

// All access goes through this one reference, so a resize is seen by every caller that reads items
// through it again.
VarArray<HighLightEntry> &List(Graph *graph) { return graph->DLObj.vaHighLight; }

bool Matches(const HighLightEntry &e, INT16 series, INT16 group, INT16 objectId) {
    return e.nSeries == series && e.nGroup == group && e.nObjectId == objectId;
}

// Resizes the list to `count` entries; a handle that cannot be resized
// leaves the list as it was.
bool Resize(Graph *graph, INT32 count) {
    VarArray<HighLightEntry> &list = List(graph);
    // Works on a copy of the handle, so a failed reallocation leaves the list's own handle and
    // items pointer untouched.
    MEMHDL handle = list.handle;
    if (!ReAllocHandle(&handle, 4 + static_cast<INT32>(sizeof(HighLightEntry)) * count)) {
        _FailNIL(nullptr, "G->DLObj.vaHighLight", kModule, __LINE__);
        return false;
    }
    list.handle = handle;
    // The block may have moved, so the items pointer is derived afresh. The count at the head is
    // not written here; callers store it once the entries are right.
    VarRederive(list);
    return true;
}

// The font a highlighted label is drawn with.
FontInst HighlightFont(const FontInst *font, const HighLightEntry &e) {
    FontInst copy = font ? *font : FontInst{};
    copy.nSize = static_cast<INT16>(-e.nFontSize);
    copy.nFontStyle = e.nFontStyle;
    copy.color = e.pArea->color;
    copy.color.hOrvane = nullptr;
    copy.nFontIndex = e.nFontIndex;
    return copy;
}

// The pointer refers into the list itself, so it holds only until the list is next resized.
const HighLightEntry *Find(Graph *graph, INT16 series, INT16 group, INT16 objectId) {
    INT16 index = 0;
    if (!HighLightExists(graph, series, group, objectId, 0, &index)) return nullptr;
    return &List(graph).items[index];
}

// Splits at each newline and keeps empty lines: "a\n\nb" gives "a", "" and "b". Null text gives
// one empty line, so the result is never empty.
std::vector<std::string> Lines(const char *text) {
    std::vector<std::string> lines;
    std::string rest = text ? text : "";
    for (size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1)) lines.push_back(rest.substr(0, at));
    lines.push_back(rest);
    return lines;
}

struct Fractions {
    REAL fx, fy;
};

// The fractions of width and height that the insets leave: nLeft 10 and nRight 20 leave 0.7 of the
// width.
Fractions Available(const BoxInsets *in) {
    return {(100 - in->nRight - in->nLeft) / 100.0, (100 - in->nTop - in->nBottom) / 100.0};
}

// Centres a box of the given size where ConstrainBoxSquare centres.
void CentreIn(Box16 *box, const BoxInsets *in, INT16 width, INT16 height) {
    // The centre is that of the inset area, not of the box. For a box from 0 to 1000 with nLeft 50
    // and nRight 0, fx is 0.5 and the centre is 1000 * (0.25 + 0.5) = 750, the middle of 500 ..
    // 1000. The halves are integers, so an odd size loses one unit.
    const Fractions f = Available(in);
    const INT32 w = box->right - box->left, h = box->top - box->bottom;
    const INT32 cx = box->left + static_cast<INT32>(w * (f.fx / 2 + in->nLeft / 100.0));
    const INT32 cy = box->bottom + static_cast<INT32>(h * (f.fy / 2 + in->nBottom / 100.0));
    box->left = static_cast<INT16>(cx - width / 2);
    box->right = static_cast<INT16>(cx + width / 2);
    box->bottom = static_cast<INT16>(cy - height / 2);
    box->top = static_cast<INT16>(cy + height / 2);
}

}  // namespace

extern "C" {

// Only a negative nSizeLimit sets a cap, at its absolute value: with -12 a size of 20 becomes 12
// and the answer is 1, while 12 stays and answers 0. The cap is held in 32 bits because negating
// -32768 does not fit in 16.
INT16 DoFontSizeLimit(INT16 *size, const FontInst *font) {
    if (!font || font->nSizeLimit >= 0) return 0;
    const INT32 cap = -static_cast<INT32>(font->nSizeLimit);
    if (*size <= cap) return 0;
    *size = static_cast<INT16>(cap);
    return 1;
}

// Tries the hinted entry before scanning. A hit there moves the hint on by one, so labels asked
// for in list order cost one comparison each; a hit by scanning leaves the hint on the found
// entry. A miss changes neither the hint nor *index.
INT16 HighLightExists(Graph *graph, INT16 series, INT16 group, INT16 objectId, INT16, INT16 *index) {
    const VarArray<HighLightEntry> &list = List(graph);
    const INT32 count = VarCount(list);
    INT16 &hint = graph->highlightHint;
    // The hint may be stale, so it is checked against the current count before it is used.
    if (hint >= 0 && hint < count && Matches(list.items[hint], series, group, objectId)) {
        if (index) *index = hint;
        ++hint;
        return 1;
    }
    for (INT32 i = 0; i < count; ++i)
        if (Matches(list.items[i], series, group, objectId)) {
            hint = static_cast<INT16>(i);
            if (index) *index = hint;
            return 1;
        }
    return 0;
}

// Three answers: null when memory fails, the value 1 when the highlight already exists, else the
// new area. The 1 is a marker and must not be dereferenced or freed. The list owns the area, which
// DeleteHighLight frees.
AreaInst *AddHighLight(Graph *graph, INT16 series, INT16 group, INT16 objectId) {
    VarArray<HighLightEntry> &list = List(graph);
    INT16 index = 0;
    if (VarCount(list) > 0 && HighLightExists(graph, series, group, objectId, 0, &index))
        return reinterpret_cast<AreaInst *>(1);
    const INT32 count = VarCount(list);
    AreaInst *area = AllocAreaInst();
    if (!area) return nullptr;
    if (!list.handle && !VarInit(list, 0)) {
        FreeAreaInst(area);
        return nullptr;
    }
    // Growing comes before the entry is written, and the count is stored last, so a failure here
    // leaves the old entries and count in force and only the new area has to be freed.
    if (!Resize(graph, count + 1)) {
        FreeAreaInst(area);
        return nullptr;
    }
    list.items[count] = HighLightEntry{series, group, 0, 0, area, objectId, 0};
    *reinterpret_cast<INT32 *>(list.handle) = count + 1;
    return area;
}

void DeleteHighLight(Graph *graph, INT16 series, INT16 group, INT16 objectId) {
    VarArray<HighLightEntry> &list = List(graph);
    const INT32 count = VarCount(list);
    for (INT32 i = 0; i < count; ++i) {
        if (!Matches(list.items[i], series, group, objectId)) continue;
        const HighLightEntry gone = list.items[i];
        // Closes the gap before shrinking, since shrinking cuts off the tail. With 5 entries and i
        // = 1, entries 2 .. 4 move to 1 .. 3.
        std::memmove(&list.items[i], &list.items[i + 1], sizeof(HighLightEntry) * static_cast<size_t>(count - 1 - i));
        if (!Resize(graph, count - 1)) {
            // The entry stays in its place.
            std::memmove(&list.items[i + 1], &list.items[i], sizeof(HighLightEntry) * static_cast<size_t>(count - 1 - i));
            list.items[i] = gone;
            return;
        }
        // Freed only after the shrink has succeeded; on failure the restored entry still points to
        // this area.
        FreeAreaInst(gone.pArea);
        *reinterpret_cast<INT32 *>(list.handle) = count - 1;
        // Later entries have moved down by one, so the old hint no longer names the same entry.
        graph->highlightHint = 0;
        return;
    }
}

// Answers whether any object of this series and group is highlighted, whatever its object id, and
// leaves the hint alone.
INT16 GetHighLight(Graph *graph, INT16 series, INT16 group) {
    const VarArray<HighLightEntry> &list = List(graph);
    for (INT32 i = 0, n = VarCount(list); i < n; ++i)
        if (list.items[i].nSeries == series && list.items[i].nGroup == group) return 1;
    return 0;
}

INT16 DrawHighLightedLabel(DrawEnvironment *env, Graph *graph, FontInst *font, const Box16 *box, const char *text,
                           INT16 objectId, INT16 series, INT16 group, void *, INT16) {
    const HighLightEntry *e = Find(graph, series, group, objectId);
    if (!e) return DrawLabel(env, font, box, text, objectId, series, group, nullptr, 0);
    FontInst copy = HighlightFont(font, *e);
    return DrawLabel(env, &copy, box, text, objectId, series, group, nullptr, 0);
}

INT16 DrawHLPara(DrawEnvironment *env, Graph *graph, FontInst *font, AreaInst *area, LineInst *line,
                 const Box16 *rect, const char *text, INT16 objectId, INT16 series, INT16 group, void *, INT16) {
    const HighLightEntry *e = Find(graph, series, group, objectId);
    if (!e) return DrawPara(env, font, area, line, rect, text, objectId, series, group, nullptr, 0);
    FontInst copy = HighlightFont(font, *e);
    // The widest line sets the width, and one line's height times the number of lines sets the
    // height: 3 lines of 200 need 600. Empty lines count as well.
    INT16 widest = -16000, height = 0;
    const std::vector<std::string> lines = Lines(text);
    for (const std::string &l : lines) {
        INT16 w = 0, h = 0;
        Get1LabelDimensions(env, l.c_str(), &copy, &w, &h);
        widest = std::max(widest, w);
        height = h;
    }
    // With no line of positive width there is nothing to fit, so the paragraph is skipped with
    // status 0.
    if (widest <= 0) return 0;
    Box16 fitted = *rect;
    FitRectangleToText(&copy, &fitted, widest, static_cast<INT16>(lines.size() * height));
    return DrawPara(env, &copy, area, line, &fitted, text, objectId, series, group, nullptr, 0);
}

INT16 DrawHLMetaPara(DrawEnvironment *env, Graph *graph, FontInst *font, const Box16 *box, const char *const *lines,
                     INT16 objectId, INT16 firstLine, INT16 series, INT16 group, void *, INT16, INT16 lineCount) {
    const HighLightEntry *e = Find(graph, series, group, objectId);
    const INT16 detSeries = static_cast<INT16>(-firstLine - 4);
    INT16 status = 0;
    if (!e) {
        // Rows share the box height in whole units: 100 over 3 lines gives 33 each, leaving 1 unit
        // at the bottom. The test keeps a zero line count out of the division.
        const INT16 h = lineCount > 0 ? static_cast<INT16>((box->top - box->bottom) / lineCount) : 0;
        for (INT16 l = 0; l < lineCount && status == 0; ++l) {
            const Box16 b = {box->left, static_cast<INT16>(box->top - l * h), box->right,
                             static_cast<INT16>(box->top - (l + 1) * h)};
            status = DrawLabel(env, font, &b, lines[firstLine + l], kNoDetect, detSeries, group, nullptr, 0);
        }
        return status;
    }
    FontInst copy = HighlightFont(font, *e);
    for (INT16 l = 0; l < lineCount && status == 0; ++l) {
        const char *text = lines[firstLine + l];
        // An empty line is not drawn but still takes its row, as the row position comes from l.
        if (!text || !text[0]) continue;
        INT16 w = 0, h = 0;
        Get1LabelDimensions(env, text, &copy, &w, &h);
        Box16 b = {box->left, static_cast<INT16>(box->top - l * h), box->right, static_cast<INT16>(box->top - (l + 1) * h)};
        FitRectangleToText(&copy, &b, w, h);
        status = DrawLabel(env, &copy, &b, text, kNoDetect, detSeries, group, nullptr, 0);
    }
    return status;
}

void *FixupIfLabelWasHilited(void *, void *, void *, void *, void *fifth) { return fifth; }

// Height over width of 1000 units as the device scales them. When either scales to zero, 1.0 is
// answered, which also avoids the division.
REAL GetDeviceAspect(DrawEnvironment *env) {
    const REAL h = vdScaleHeight(env, 1000), w = vdScaleWidth(env, 1000);
    return std::abs(h) > kTol && std::abs(w) > kTol ? h / w : 1.0;
}

void ConstrainBox(Box16 *box, const BoxInsets *in) {
    // Both sizes are taken before any edge moves, so each inset is a percentage of the incoming
    // box.
    const INT32 w = box->right - box->left, h = box->top - box->bottom;
    box->left = static_cast<INT16>(box->left + w * in->nLeft / 100);
    box->right = static_cast<INT16>(box->right - w * in->nRight / 100);
    box->top = static_cast<INT16>(box->top - h * in->nTop / 100);
    box->bottom = static_cast<INT16>(box->bottom + h * in->nBottom / 100);
}

// The percentages apply to the box passed in, here the smaller one. With 10 percent on each side,
// 0 .. 1000 constrains to 100 .. 900, and widening that adds 80 a side, giving 20 .. 980.
void UnConstrainBox(Box16 *box, const BoxInsets *in) {
    const INT32 w = box->right - box->left, h = box->top - box->bottom;
    box->left = static_cast<INT16>(box->left - w * in->nLeft / 100);
    box->right = static_cast<INT16>(box->right + w * in->nRight / 100);
    box->top = static_cast<INT16>(box->top + h * in->nTop / 100);
    box->bottom = static_cast<INT16>(box->bottom - h * in->nBottom / 100);
}

// The insets only shift the centre, by half their difference; the size is taken as given. Half the
// size is used on each side, so 101 gives edges 100 apart.
void ConstrainBoxUniform(Box16 *box, const BoxInsets *in, INT16 size) {
    const INT32 w = box->right - box->left, h = box->top - box->bottom;
    const INT32 cx = box->left + static_cast<INT32>((0.5 + (in->nLeft - in->nRight) * 0.005) * w);
    const INT32 cy = box->bottom + static_cast<INT32>((0.5 + (in->nBottom - in->nTop) * 0.005) * h);
    const INT32 half = size / 2;
    *box = {static_cast<INT16>(cx - half), static_cast<INT16>(cy + half), static_cast<INT16>(cx + half),
            static_cast<INT16>(cy - half)};
}

void ConstrainBoxSquare(Box16 *box, const BoxInsets *in) {
    const Fractions f = Available(in);
    const INT32 w = box->right - box->left, h = box->top - box->bottom;
    // Halving, truncating and doubling keeps the side even, so CentreIn halves it without loss. An
    // inset area of 500 by 300 gives min(250, 150) and a side of 300.
    const INT16 side = static_cast<INT16>(2 * static_cast<INT32>(std::min(f.fx * w / 2, f.fy * h / 2)));
    CentreIn(box, in, side, side);
}

void ConstrainBoxAspect(Box16 *box, const BoxInsets *in, REAL ratio) {
    const Fractions f = Available(in);
    const REAL W = f.fx * (box->right - box->left), H = f.fy * (box->top - box->bottom);
    // ratio is height over width, and g is the width that the full height H would need. For W =
    // 400 and H = 300, ratio 0.5 gives g = 600, too wide, so the box is 400 by 200; ratio 1 gives
    // g = 300 and a box of 300 by 300. A zero ratio skips the division and ends with full width
    // and height 0.
    const REAL g = ratio != 0 ? H / ratio : W;
    // A box may span the whole 16-bit range, so a side may not fit a word.
    auto side = [](REAL v) { return std::isfinite(v) ? static_cast<INT16>(std::clamp(v, -32768.0, 32767.0)) : INT16{0}; };
    CentreIn(box, in, side(g >= W ? W : g), side(g >= W ? ratio * W : H));
}

// In orientation 1 the left and right insets reduce the width; in any other they reduce the
// height, and top and bottom the width.
void ConstrainSizes(INT16 *width, INT16 *height, const BoxInsets *in, INT16 orientation) {
    const REAL h = 1 - (in->nLeft + in->nRight) / 100.0, v = 1 - (in->nTop + in->nBottom) / 100.0;
    *width = static_cast<INT16>(*width * (orientation == 1 ? h : v));
    *height = static_cast<INT16>(*height * (orientation == 1 ? v : h));
}

void UnConstrainSizes(INT16 *width, INT16 *height, const BoxInsets *in, INT16 orientation) {
    const REAL h = 1 - (in->nLeft + in->nRight) / 100.0, v = 1 - (in->nTop + in->nBottom) / 100.0;
    const REAL fw = orientation == 1 ? h : v, fh = orientation == 1 ? v : h;
    // Insets that add up to 100 percent leave a factor of zero, and the size is then kept as it
    // is. Otherwise 25 and 25 give 0.5, and 200 grows back to 400.
    if (std::abs(fw) > kTol) *width = static_cast<INT16>(*width / fw);
    if (std::abs(fh) > kTol) *height = static_cast<INT16>(*height / fh);
}

}  // extern "C"
