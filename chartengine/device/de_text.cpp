// Raster text procedures: one-line labels with their placement rules and
// detection shapes, rotated labels (detection only), paragraphs wrapped into
// a box, and the host text hook that draws a line in place of the engine.
#include <algorithm>
#include <cstring>
#include <string>

#include "de_raster.h"

using vzdevice::AbsId;
using vzdevice::kMissingArgument;
using vzdevice::kOutOfMemory;

namespace {

constexpr char kModule[] = "sux_sdm";
// SDM_DrawPara passes this as maxLines, so a paragraph paints at most four lines and the rest of
// its text is dropped.
constexpr INT16 kParaLines = 4;
// Tested as a bit of nOrient, while the turned orientations 8, 16, 32, 64 and 128 are compared as
// whole values.
constexpr INT16 kStacked = 0x02;
constexpr REAL kDiagonal = 0.7071;

// Gives the left edge of a line of width w between l and r. With l = 10, r = 110 and w = 40,
// centring (1) gives 60 - 20 = 40, right alignment (2) gives 70, and other values give 10. A line
// wider than the space is not clipped: centred with w = 140, it starts at -10.
INT32 Justified(INT16 just, INT32 l, INT32 r, INT32 w) {
    switch (just) {
        case 1: return (l + r) / 2 - w / 2;
        case 2: return r - w;
        default: return l;
    }
}

bool HasText(const char *text) { return text && *text; }

// Hands a line to the host; true when the host drew it.
bool HandToHook(DrawEnvironment *env, const FontInst *font, const Rect32 &rect, const char *text, INT32 colour) {
    // The hook reports nothing back, so having one installed is what counts as the line being
    // drawn.
    GDI_TextHookProc hook = vzdevice::TextHook(env);
    if (!hook) return false;
    char face[64];
    vzdevice::HookFaceName(env, font, face, sizeof face);
    // The cast cuts the point size to a whole number, so 10.5 reaches the host as 10.
    hook(&rect, font->nHJust, text, face, static_cast<INT32>(env->ttPointSize), colour);
    return true;
}

// The four corners of a label turned by 45 degrees either way, from the
// device rectangle's top centre, mapped back to virtual.
PolyHandle DiagonalOutline(DrawEnvironment *env, INT16 orient, const Rect32 &device) {
    const INT32 cx = (device.left + device.right) / 2, top = device.top;
    const INT32 w = device.right - device.left, h = device.bottom - device.top;
    const auto k = [](REAL v) { return static_cast<INT32>(kDiagonal * v); };
    // Both turns hang from the top centre. For a rectangle 100 wide and 20 high with cx = 50 and
    // top = 0, k(20) is 14, k(100) is 70 and k(120) is 84. Orientation 128 gives (50,0), (36,14),
    // (106,84), (120,70), with the long side running down to the right. Orientation 64 gives
    // (50,0), (64,14), (-6,84), (-20,70), with the long side running down to the left.
    const bool left = orient == 128;
    const INT32 sh = left ? -1 : 1;
    const Point32 corners[4] = {{cx, top},
                                {cx + sh * k(h), top + k(h)},
                                {left ? cx - k(h) + k(w) : cx + k(h - w), top + k(h + w)},
                                {cx - sh * k(w), top + k(w)}};
    INT16 points[8];
    for (int i = 0; i < 4; ++i) {
        Point2D p{static_cast<INT16>(corners[i].x), static_cast<INT16>(corners[i].y)};
        dvPoint16(env, &p);
        points[2 * i] = p.x;
        points[2 * i + 1] = p.y;
    }
    return vzdevice::PolyOf(4, points);
}

INT16 LabelNode(DrawEnvironment *env, FontInst *font, const Rect32 &virt, VZ_DET_TAIL) {
    // A 0 from here also means that nothing had to be recorded; SDM_DrawLabel stops on other
    // answers before it paints.
    if (!vzdevice::Records(env, objectId)) return 0;
    const INT16 orient = font->nOrient;
    if (orient == 64 || orient == 128) {
        // The outline is worked out in device units because the two axes have separate scale
        // factors, so 45 degrees in virtual space need not be 45 degrees on the device.
        Rect32 device = virt;
        vdRect(env, &device);
        PolyHandle poly = DiagonalOutline(env, orient, device);
        if (!poly) return kOutOfMemory;
        const INT16 s = vzdevice::InsertDetNode(env, kDetPolygon, AbsId(objectId), series, group, extraLength, extra,
                                                nullptr, nullptr, font, &poly, sizeof poly);
        // On success the node has taken over the point list, so it is freed here only when the
        // insertion failed.
        if (s) FreePolyHandle(poly);
        return s;
    }
    // The inset changes a copy, so the recorded rectangle differs from the box while the caller
    // still draws within the original one.
    Rect32 wide = virt;
    xInsetRect(&wide, -100, -80);
    return vzdevice::InsertDetNode(env, kDetRectangle, AbsId(objectId), series, group, extraLength, extra, nullptr,
                                   nullptr, font, &wide, sizeof wide);
}

// Draws the label's text (its shadow first) into the device rectangle by
// the orientation and justification rules.
void DrawLabelText(DrawEnvironment *env, FontInst *font, const Rect32 &d, const char *text) {
    // Measures with the font selected in env, so the caller must have run SDM_SetFont first.
    const vzdevice::TextSize m = vzdevice::MeasureDeviceText(env, text);
    const INT32 w = m.width, h = m.height;
    const INT16 orient = font->nOrient;
    const bool tt = env->bTrueType;
    INT32 x, y;
    bool upwards = false;
    // Upward text starts at the lower end of its run: with d.top = 10 and w = 60, y is 70 and the
    // text climbs to 10. Bitmap fonts need the upwards flag, while TrueType turns through
    // env->ttAngle and has x moved right by the text height.
    if (orient == 8) {
        upwards = !tt;
        x = tt ? d.left + h : d.left;
        y = d.top + w;
    } else if (tt && orient == 32) {
        x = d.left, y = d.top;
    } else if (tt && orient == 16) {
        x = d.left + w, y = d.top;
    } else {
        // Half the spare height, which centres the line: a box 40 high with text 20 high leaves 10
        // above. For text taller than the box it is negative, and the text sticks out at both
        // ends. Bitmap text with orientation 16 or 32 lands in this branch too, as do 64 and 128.
        const INT32 g = (std::abs(d.bottom - d.top) - h) / 2;
        y = d.top + g;
        x = Justified(font->nHJust, d.left, d.right, w);
        // The host is offered the line in this branch only, and when it draws, the shadow below is
        // skipped as well.
        if (HandToHook(env, font, Rect32{d.left, y, d.left + w, y + h}, text, env->gdFontColor)) return;
        int b[8];
        // TrueType is placed by its baseline, so y is reset to bring the measured lower edge b[1]
        // to g above the bottom: bottom 100, g 10 and b[1] 4 give 86. If measuring fails, the y
        // from above stays.
        if (tt && vzdevice::MeasureTrueType(env, text, b)) y = d.bottom - g - b[1];
    }
    if (font->nShadowDX || font->nShadowDY) {
        const INT32 shadow = SetGDColor(env, font->shadowRed, font->shadowGreen, font->shadowBlue);
        vzdevice::DrawDeviceText(env, x + vdScaleWidth(env, font->nShadowDX), y + vdScaleHeight(env, font->nShadowDY),
                                 env->ttAngle, upwards, shadow, text);
    }
    vzdevice::DrawDeviceText(env, x, y, env->ttAngle, upwards, env->gdFontColor, text);
}

// One line of a multi-line text: to the host, or drawn at angle 0.
void DrawLine(DrawEnvironment *env, FontInst *font, const Rect32 &r, INT32 width, INT32 y, INT32 lineHeight,
              const std::string &line, INT32 colour) {
    // The host gets the full width of the rectangle, not that of the text, so it can align the
    // line itself by nHJust.
    const INT32 available = std::abs(r.right - r.left);
    if (HandToHook(env, font, Rect32{r.left, y, r.left + available, y + lineHeight}, line.c_str(), colour)) return;
    vzdevice::DrawDeviceText(env, Justified(font->nHJust, r.left, r.right, width), y, 0, false, colour,
                             line.c_str());
}

// The size of a virtual line of words, measured or estimated.
INT16 LineWidth(DrawEnvironment *env, FontInst *font, const std::string &line, INT16 *height) {
    // The zeros matter: a height left at 0 makes SDM_DrawParaMetafile stop laying out lines.
    INT16 w = 0, h = 0;
    if (env->bMeasureText)
        Get1LabelDimensions(env, line.c_str(), font, &w, &h);
    else
        Fast1DimEstimate(line.c_str(), font, &w, &h);
    *height = h;
    return w;
}

}  // namespace

extern "C" {

INT16 SDM_DrawLabel(DrawEnvironment *env, FontInst *font, const Box16 *box, const char *text, VZ_DET_TAIL) {
    if (!_FailNIL(font, "pFont", kModule, __LINE__) || !box) return kMissingArgument;
    if (AbortStdDraw()) return 11;
    const Rect32 virt = vzdevice::OrderedBox(env, box);
    // The node comes before the tests below, so a label with a hollow colour, no text or a
    // negative objectId can still be detected though it is not painted.
    if (INT16 s = LabelNode(env, font, virt, objectId, series, group, extra, extraLength)) return s;
    if (objectId < 0 || vzdevice::IsHollow(font->color) || !HasText(text)) return 0;
    Rect32 device = virt;
    vdRect(env, &device);
    // Font and colours go into env before DrawLabelText, which measures with that font and paints
    // with gdFontColor.
    SDM_SetFont(env, font, nullptr, nullptr);
    SDM_SetFontColors(env, font);
    char *stacked = nullptr;
    if (font->nOrient & kStacked) {
        // The stacked copy belongs to this function and replaces text, so it must live until
        // DrawLabelText has returned.
        if (!(stacked = MakeStackedText(text))) return kOutOfMemory;
        text = stacked;
    }
    DrawLabelText(env, font, device, text);
    if (stacked) _FreePtr(stacked, kModule, __LINE__);
    return 0;
}

// Records where the turned text lies; painting turned text is left to the
// host.
INT16 SDM_DrawRotLabel(DrawEnvironment *env, FontInst *font, const Box16 *anchor, const char *text, void *spare,
                       Box16 *box, VZ_DET_TAIL) {
    if (!_FailNIL(font, "pFont", kModule, __LINE__) || !anchor) return kMissingArgument;
    if (AbortStdDraw()) return 11;
    SDM_SetFont(env, font, spare, box);
    Rect32 r{anchor->left, anchor->bottom, anchor->left, anchor->bottom};
    if (vzdevice::Records(env, objectId)) {
        const vzdevice::TextSize m = vzdevice::MeasureDeviceText(env, text ? text : "");
        const INT32 vw = dvScaleWidth(env, static_cast<INT16>(m.width));
        const INT32 vh = dvScaleHeight(env, static_cast<INT16>(m.height));
        // Virtual y grows upwards, so the height is added to the anchor's bottom: left 100, bottom
        // 200, vw 50 and vh 10 give a top of 210 and a right edge of 150.
        r = {anchor->left, anchor->bottom + vh, anchor->left + vw, anchor->bottom};
        if (INT16 s = vzdevice::InsertDetNode(env, kDetRectangle, AbsId(objectId), series, group, extraLength, extra,
                                              nullptr, nullptr, font, &r, sizeof r))
            return s;
    }
    vdRect(env, &r);
    if (objectId >= 0 && HasText(text) && !vzdevice::IsHollow(font->color)) SDM_SetFontColors(env, font);
    return 0;
}

INT16 SDM_DrawPara(DrawEnvironment *env, FontInst *font, AreaInst *area, LineInst *line, const Box16 *box,
                   const char *text, VZ_DET_TAIL) {
    if (!_FailNIL(font, "pFont", kModule, __LINE__) || !box) return kMissingArgument;
    Rect32 r = vzdevice::OrderedBox(env, box);
    if (vzdevice::Records(env, objectId)) {
        // Must run while r is still in virtual units, since vdRect below converts it in place. The
        // area and line instruments are only handed to the node; nothing here paints with them.
        if (INT16 s = vzdevice::InsertDetNode(env, kDetRectangle, AbsId(objectId), series, group, extraLength, extra,
                                              area, line, font, &r, sizeof r))
            return s;
    }
    if (objectId < 0 || vzdevice::IsHollow(font->color)) return 0;
    vdRect(env, &r);
    if (!HasText(text)) return 0;
    SDM_SetFont(env, font, nullptr, nullptr);
    INT16 lines = 0;
    if (font->nShadowDX || font->nShadowDY) {
        const INT32 dx = vdScaleWidth(env, font->nShadowDX), dy = vdScaleHeight(env, font->nShadowDY);
        // The whole rectangle moves and keeps its width, so the shadow wraps at the same
        // characters as the text over it.
        const Rect32 shifted{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        DrawgdMultiLineLabel(env, font, &shifted, text, kParaLines, &lines,
                             SetGDColor(env, font->shadowRed, font->shadowGreen, font->shadowBlue));
    }
    // Selected after the shadow is painted, so that gdFontColor holds the text's own colour for
    // the second pass.
    SDM_SetFontColors(env, font);
    return DrawgdMultiLineLabel(env, font, &r, text, kParaLines, &lines, env->gdFontColor);
}

// Wraps the text into the device rectangle character by character; lines
// after maxLines are dropped. The caller's text is left as it was.
INT16 DrawgdMultiLineLabel(DrawEnvironment *env, FontInst *font, const Rect32 *rect, const char *text,
                           INT16 maxLines, INT16 *lineCount, INT32 colour) {
    if (!font || !rect || !text) return kMissingArgument;
    std::string copy(text);
    // Line ends become blanks and force no break; a CR LF pair leaves two blanks.
    std::replace(copy.begin(), copy.end(), '\n', ' ');
    std::replace(copy.begin(), copy.end(), '\r', ' ');
    const Rect32 &r = *rect;
    const INT32 available = std::abs(r.right - r.left);
    const vzdevice::TextSize whole = vzdevice::MeasureDeviceText(env, copy.c_str());
    const INT32 h = whole.height;
    // The number of the line being filled, counted from 1. Line n is drawn at r.top + n * h, so
    // the first one already lies one line height below the top.
    INT16 n = 1;
    if (available >= whole.width) {
        DrawLine(env, font, r, whole.width, r.top + h, h, copy, colour);
    } else {
        std::string line;
        INT32 measured = 0;
        for (char c : copy) {
            const INT32 width = vzdevice::MeasureDeviceText(env, (line + c).c_str()).width;
            // A character that does not fit starts the next line; an empty
            // line takes it whatever its width, so every line holds one.
            if (width <= available || line.empty()) {
                line += c;
                measured = width;
                continue;
            }
            measured = width;
            size_t cut = line.size();
            const size_t blank = line.find_last_of(' ');
            // Only the first line is cut after its last blank; later lines break at the character.
            // With characters 10 wide and 50 available, "ab cdefgh" overflows at e, draws "ab "
            // and carries "cde" on; the second line is then "cdefg" and the third "h".
            if (n == 1 && blank != std::string::npos && blank > 0 &&
                vzdevice::MeasureDeviceText(env, line.substr(blank + 1).c_str()).width <= available)
                cut = blank + 1;
            DrawLine(env, font, r, measured, r.top + n * h, h, line.substr(0, cut), colour);
            line = line.substr(cut) + c;
            measured = vzdevice::MeasureDeviceText(env, line.c_str()).width;
            // When text is dropped, n ends at maxLines + 1, which also keeps the final DrawLine
            // from running and is what lineCount receives.
            if (++n > maxLines) break;
        }
        if (n <= maxLines && !line.empty()) DrawLine(env, font, r, measured, r.top + n * h, h, line, colour);
    }
    if (lineCount) *lineCount = n;
    return 0;
}

// Word-wrapped text laid out from the box's top down as labels.
INT16 SDM_DrawParaMetafile(DrawEnvironment *env, FontInst *font, AreaInst *, LineInst *, const Box16 *box,
                           const char *text, VZ_DET_TAIL) {
    if (!_FailNIL(font, "pFont", kModule, __LINE__) || !box) return kMissingArgument;
    if (AbortStdDraw()) return 11;
    if (objectId < 0 || vzdevice::IsHollow(font->color) || !HasText(text)) return 0;
    const Rect32 b = vzdevice::OrderedBox(env, box);
    const INT32 boxWidth = std::abs(b.right - b.left);
    // Virtual y grows upwards, so the larger value is the top and the lines step down towards the
    // smaller one.
    const INT32 bottom = std::min(b.top, b.bottom);
    INT32 top = std::max(b.top, b.bottom);
    const std::string all(text);
    size_t at = 0;
    while (top > bottom && at < all.size()) {
        // Skips blanks at the start of a line only; repeated blanks between words of one line are
        // kept.
        at = all.find_first_not_of(' ', at);
        if (at == std::string::npos) break;
        std::string line;
        INT16 height = 0;
        // Whole words while the line stays narrower than the box; a word
        // wider than the box on its own still makes a line.
        while (at < all.size()) {
            size_t end = all.find(' ', at);
            if (end == std::string::npos) end = all.size();
            const std::string next = line.empty() ? all.substr(at, end - at) : line + " " + all.substr(at, end - at);
            INT16 h = 0;
            // A line exactly as wide as the box counts as too wide. On the break, at still points
            // to the rejected word, which then opens the next line.
            if (LineWidth(env, font, next, &h) >= boxWidth && !line.empty()) break;
            line = next;
            height = h;
            at = end < all.size() ? end + 1 : end;
        }
        // Without a positive height top would not move down, so the remaining text is given up.
        if (height <= 0) break;
        // The last line is cut to the box: with top 1000, bottom 700 and height 200, the lines
        // span 1000 to 800 and 800 to 700, and text after that is dropped.
        const INT32 lineBottom = std::max(top - height, bottom);
        if (lineBottom < top) {
            const Box16 lineBox{static_cast<INT16>(b.left), static_cast<INT16>(top), static_cast<INT16>(b.right),
                                static_cast<INT16>(lineBottom)};
            // Each line goes through the full label path, with its own detection node, shadow and
            // abort check, so the paragraph can end early with some lines already drawn.
            if (INT16 s = SDM_DrawLabel(env, font, &lineBox, line.c_str(), objectId, series, group, extra,
                                        extraLength))
                return s;
        }
        top -= height;
    }
    return 0;
}

}  // extern "C"
