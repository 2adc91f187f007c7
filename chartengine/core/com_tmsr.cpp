// Text measurement for layout: the size of labels in the draw environment's
// current font, the largest font size at which labels fit a box, and quick
// estimates that measure nothing.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graph.h"

namespace {

constexpr char kModule[] = "Com_tmsr";
constexpr INT16 kStacked = 0x02;
constexpr INT16 kTurned = 0x08 | 0x20;
constexpr INT16 kMeasureLimit = 16000;

struct DeviceSize {
    INT32 width;
    INT32 height;
    const char *widest;
};

INT32 Length(const char *text) { return static_cast<INT32>(std::strlen(text)); }

// The widest and tallest of the labels in the current device font, by the
// stacking and turning rules of the font; device units.
DeviceSize MeasureLabels(DrawEnvironment *env, const char *const *labels, const FontInst *font) {
    DeviceSize d{0, 0, nullptr};
    for (const char *const *p = labels; *p; ++p) {
        INT16 w = 0, h = 0;
        GetDeviceStringDimensions(env, *p, &w, &h);
        if (!d.widest || w > d.width) {
            d.width = w;
            d.widest = *p;
        }
        d.height = std::max<INT32>(d.height, h);
    }
    if (d.widest && (font->nOrient & kStacked)) {
        INT16 w = 0, h = 0;
        GetDeviceStringDimensions(env, "W", &w, &h);
        d.width = w;
        d.height = static_cast<INT32>(std::min<int64_t>(static_cast<int64_t>(h) * Length(d.widest), 32767));
    }
    if (font->nOrient & kTurned) std::swap(d.width, d.height);
    return d;
}

// A value is stored only where it is smaller than the one there; 0 or less
// there is no limit.
void StoreLimited(INT16 *slot, INT16 value) {
    if (*slot <= 0 || value < *slot) *slot = value;
}

INT16 ClampSize(INT32 v) { return static_cast<INT16>(std::clamp<INT32>(v, -32768, 32767)); }

// The font size of s device units, within the range, with the font setting
// the environment's global font settings ask for.
void SelectDeviceSize(DrawEnvironment *env, FontInst *font, INT32 s, INT16 minimum, INT16 maximum) {
    font->nSize = std::clamp<INT16>(dvScaleHeight(env, ClampSize(s)), minimum, std::max(minimum, maximum));
    GlobalFontInfo global{static_cast<INT16>(sizeof(GlobalFontInfo)), {0, 0, 0}};
    if (DEGetGlobalFontInfo(env, &global) == 0) font->nTextSetting = global.values[0] ? 2 : 0;
    SetFont(env, font, nullptr, nullptr);
}

void Estimate(const char *const *labels, const FontInst *font, INT16 *width, INT16 *height) {
    size_t longest = 0;
    for (const char *const *p = labels; *p; ++p) longest = std::max(longest, std::strlen(*p));
    const INT32 size = std::min(std::abs(static_cast<INT32>(font->nSize)), INT32{32767});
    *width = ClampSize(std::min<int64_t>(static_cast<int64_t>(longest) * (size / 3), 32767));
    *height = static_cast<INT16>(size);
}

}  // namespace

extern "C" {

const char *GetLabelDimensions(DrawEnvironment *env, const char *const *labels, FontInst *font, INT16 *width,
                               INT16 *height) {
    if (!_FailNIL(env, "pDE", kModule, __LINE__) || !_FailNIL(font, "pFont", kModule, __LINE__) || !labels)
        return nullptr;
    SetFont(env, font, nullptr, nullptr);
    const DeviceSize d = MeasureLabels(env, labels, font);
    if (!d.widest) return nullptr;
    StoreLimited(width, dvScaleWidth(env, ClampSize(d.width)));
    StoreLimited(height, dvScaleHeight(env, ClampSize(d.height)));
    return d.widest;
}

const char *Get1LabelDimensions(DrawEnvironment *env, const char *text, FontInst *font, INT16 *width,
                                INT16 *height) {
    const char *labels[] = {text, nullptr};
    return text ? GetLabelDimensions(env, labels, font, width, height) : nullptr;
}

// Measured within 16000 x 16000; the text is not wrapped.
INT16 Get2DTextSizeVirtual(DrawEnvironment *env, FontInst *font, const char *text, INT16, INT16, INT32 *width,
                           INT32 *height) {
    INT16 w = kMeasureLimit, h = kMeasureLimit;
    Get1LabelDimensions(env, text, font, &w, &h);
    *width = w;
    *height = h;
    return 0;
}

// Shrinks the font from a start size fitted to the box, a step at a time,
// until the widest label fits or the size reaches 3 device units.
INT16 FindLabelBestFit(DrawEnvironment *env, const char *const *labels, FontInst *font, INT16 *width,
                       INT16 *height, INT16 minimum, INT16 maximum) {
    if (!_FailNIL(env, "pDE", kModule, __LINE__) || !_FailNIL(font, "pFont", kModule, __LINE__) || !labels)
        return 7;
    font->nSize = dvScaleHeight(env, 10);
    INT16 w0 = 0, h0 = 0;
    const char *widest = GetLabelDimensions(env, labels, font, &w0, &h0);
    const INT32 chars = widest ? Length(widest) : 0;
    // Nothing to fit: an empty label takes no room.
    if (chars == 0) {
        *width = *height = 0;
        return 0;
    }
    INT32 boxW = vdScaleWidth(env, *width), boxH = vdScaleHeight(env, *height);
    const bool turned = font->nOrient & kTurned;
    const INT32 main = turned ? boxW : boxH, cross = turned ? boxH : boxW;
    INT32 s = std::max<INT32>(std::min<INT32>(main, cross / chars * 5 / 2), 4);
    const INT32 step = std::max<INT32>(s / 8, 1);
    SelectDeviceSize(env, font, s, minimum, maximum);
    DeviceSize d = MeasureLabels(env, labels, font);
    while (d.width > boxW || d.height > boxH) {
        s -= step;
        if (s <= 3) break;
        SelectDeviceSize(env, font, s, minimum, maximum);
        d = MeasureLabels(env, labels, font);
    }
    *width = dvScaleWidth(env, ClampSize(d.width));
    *height = dvScaleHeight(env, ClampSize(d.height));
    return 0;
}

INT16 Find1LabelBestFit(DrawEnvironment *env, const char *text, FontInst *font, INT16 *width, INT16 *height) {
    const char *labels[] = {text, nullptr};
    return FindLabelBestFit(env, text ? labels : labels + 1, font, width, height, 0, kMeasureLimit);
}

INT16 FastDimEstimate(const char *const *labels, FontInst *font, INT16 *width, INT16 *height) {
    if (!labels || !font) return 7;
    Estimate(labels, font, width, height);
    return 0;
}

INT16 Fast1DimEstimate(const char *text, FontInst *font, INT16 *width, INT16 *height) {
    const char *labels[] = {text, nullptr};
    return FastDimEstimate(text ? labels : labels + 1, font, width, height);
}

// "abc" becomes "a", line feed, "b", line feed, "c".
char *MakeStackedText(const char *text) {
    if (!_FailNIL(const_cast<char *>(text), "text", kModule, __LINE__)) return nullptr;
    const size_t n = std::strlen(text);
    const size_t bytes = n ? 2 * n : 1;
    if (bytes > static_cast<size_t>(INT32_MAX / 2)) return nullptr;
    auto *out = static_cast<char *>(_AllocPtr(static_cast<INT32>(bytes), kModule, __LINE__));
    if (!out) return nullptr;
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = text[i];
        out[2 * i + 1] = '\n';
    }
    out[n ? 2 * n - 1 : 0] = '\0';
    return out;
}

INT16 GetSpectrumIndex(INT32 value) { return static_cast<INT16>(value >> 16); }

}  // extern "C"
