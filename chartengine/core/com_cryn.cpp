// Drawing instruments: area, line and font instruments made from the engine's
// static defaults, their special-effects handles, and the colour accessors
// used on the instruments detection nodes point to.
#include <cstdlib>
#include <cstring>

#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "com_cryn";

ColorInst PlainColor(INT16 index, UINT16 red, UINT16 green, UINT16 blue) {
    ColorInst c{};
    c.nColorState = -1;
    c.nPattern = index;
    c.red = red;
    c.green = green;
    c.blue = blue;
    return c;
}

AreaInst DefaultArea() {
    AreaInst a{};
    a.color = PlainColor(49, 0, 65535, 16448);
    return a;
}

LineInst DefaultLine() {
    LineInst l{};
    l.color = PlainColor(0, 65535, 65535, 65535);
    l.nWidth = 1;
    return l;
}

FontInst DefaultFont() {
    FontInst f{};
    f.color = PlainColor(255, 0, 0, 0);
    f.nFontIndex = 0;
    f.nTextSetting = 3;
    f.nSize = 240;
    f.nHJust = 1;
    f.nVJust = 1;
    f.nFontStyle = 20;
    f.bChanged = 1;
    f.nOrient = 0x01;
    return f;
}

template <typename T>
T *NewCopy(const T &source) {
    auto *inst = static_cast<T *>(_AllocPtr(static_cast<INT32>(sizeof(T)), kModule, __LINE__));
    if (inst) std::memcpy(inst, &source, sizeof(T));
    return inst;
}

// A colour's effects handle is an effects block of the drawing layer: it is
// disposed of there, which first cuts what a copied block shares with the
// block it was copied from.
void DisposeEffects(ColorInst *colour) {
    DisposeSFXHandle(colour->hOrvane);
    colour->hOrvane = nullptr;
}

// The copy owns its own copy of the source's effects.
template <typename T>
T *CloneInst(const T *source) {
    if (!source) return nullptr;
    T *inst = NewCopy(*source);
    if (!inst || !inst->color.hOrvane) return inst;
    if (!CloneHandle(&inst->color.hOrvane)) {
        _FreePtr(inst, kModule, __LINE__);
        return nullptr;
    }
    return inst;
}

// The random look follows a 15-bit generator (0..32767) whatever the C
// library's RAND_MAX is.
INT16 Rand15() { return static_cast<INT16>(std::rand() & 0x7FFF); }

UINT16 RandomComponent() { return static_cast<UINT16>(Rand15() & 0xFFC0); }

}  // namespace

namespace vzcore {

const AreaInst &StaticDefaultArea() {
    static const AreaInst area = DefaultArea();
    return area;
}

const LineInst &StaticDefaultLine() {
    static const LineInst line = DefaultLine();
    return line;
}

const FontInst &StaticDefaultFont() {
    static const FontInst font = DefaultFont();
    return font;
}

LineInst *CloneLineInst(const LineInst *source) { return CloneInst(source); }
FontInst *CloneFontInst(const FontInst *source) { return CloneInst(source); }

void ClearInstEffects(ColorInst *colour) {
    if (colour->nKind != 0)
        DisposeEffects(colour);
    else
        colour->hOrvane = nullptr;
    colour->nKind = 0;
}

}  // namespace vzcore

extern "C" {

AreaInst *AllocAreaInst(void) {
    AreaInst *area = NewCopy(vzcore::StaticDefaultArea());
    if (!area) return nullptr;
    area->color.nPattern = static_cast<INT16>(Rand15() / 235);
    area->color.red = RandomComponent();
    area->color.green = RandomComponent();
    area->color.blue = RandomComponent();
    area->hatchRed = area->hatchGreen = area->hatchBlue = 65535;
    return area;
}

AreaInst *AllocCloneAreaInst(const AreaInst *source) { return CloneInst(source); }

LineInst *AllocLineInst(void) { return NewCopy(vzcore::StaticDefaultLine()); }

FontInst *AllocFontInst(void) { return NewCopy(vzcore::StaticDefaultFont()); }

void FreeAreaInst(AreaInst *area) {
    if (!area) return;
    DisposeEffects(&area->color);
    _FreePtr(area, kModule, __LINE__);
}

void FreeLineInst(LineInst *line) {
    if (!line) return;
    DisposeEffects(&line->color);
    _FreePtr(line, kModule, __LINE__);
}

void FreeFontInst(FontInst *font) {
    if (!font) return;
    DisposeEffects(&font->color);
    _FreePtr(font, kModule, __LINE__);
}

void FreeColorInstSFX(ColorInst *colour) {
    if (colour) DisposeEffects(colour);
}

void GetDNColor(RGBColor16 *out, const ColorInst *colour) {
    if (!out || !colour) return;
    out->red = colour->red;
    out->green = colour->green;
    out->blue = colour->blue;
}

// Only plain colours take new components.
INT16 SetDNColor(ColorInst *colour, const RGBColor16 *rgb) {
    if (!colour || !rgb || (colour->nKind != 0 && colour->nKind != 1)) return 1;
    colour->red = rgb->red;
    colour->green = rgb->green;
    colour->blue = rgb->blue;
    colour->nKind = 0;
    return 0;
}

void GetDNFont(FontNameInfo *out, Graph *graph, const DetNode *node) {
    if (!out || !graph || !node || !node->pFont) return;
    const FontNameInfo *info = GetFontInfoFromIndex(graph->pFontMaster, node->pFont->nFontIndex);
    if (info) *out = *info;
}

void GetDNJustify(INT16 *out, void *, const DetNode *node) {
    if (out && node && node->pFont) *out = node->pFont->nHJust;
}

void FreeVisualizeInstSFX(VisualizeRec *record) {
    if (!record || !record->bEffects) return;
    if (record->hEffects) _FreeHandle(record->hEffects, kModule, __LINE__);
    record->hEffects = nullptr;
    record->bEffects = 0;
}

}  // extern "C"
