// Colour selection of the raster device: area, line and font instruments
// become libgd colour indexes, hatch tiles, brushes and line styles. The
// last area and line selected are remembered so that runs of primitives in
// one colour skip the palette search and the tile and brush rebuilds.
#include <algorithm>
#include <cstring>

#include "de_raster.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "sux_sdm";
constexpr int kTileSize = 8;

INT32 High(UINT16 component) { return component >> 8; }

// The pixels of a hatch tile set to the area colour.
bool HatchPixel(INT16 hatch, int x, int y) {
    switch (std::abs(static_cast<INT32>(hatch))) {
        case 1: return x == y;
        case 2: return x % 4 == 0 || y % 4 == 0;
        case 3: return x == y || x + y == kTileSize - 1;
        case 4: return x + y == kTileSize - 1;
        case 5: return x % 4 == 0;
        default: return y % 4 == 0;
    }
}

gdImagePtr MakeTile(const AreaInst *area) {
    gdImagePtr tile = gdImageCreate(kTileSize, kTileSize);
    if (!tile) return nullptr;
    const int fg = gdImageColorAllocate(tile, High(area->color.red), High(area->color.green),
                                        High(area->color.blue));
    int bg;
    if (area->nHatch > 0) {
        bg = gdImageColorAllocate(tile, High(area->hatchRed), High(area->hatchGreen), High(area->hatchBlue));
    } else {
        bg = gdImageColorAllocate(tile, 255, 255, 254);
        gdImageColorTransparent(tile, bg);
    }
    gdImageFilledRectangle(tile, 0, 0, kTileSize - 1, kTileSize - 1, bg);
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x)
            if (HatchPixel(area->nHatch, x, y)) gdImageSetPixel(tile, x, y, fg);
    return tile;
}

void Replace(gdImagePtr &slot, gdImagePtr image) {
    if (slot) gdImageDestroy(slot);
    slot = image;
}

void InstallStyle(gdImagePtr port, INT16 style, int onValue, int offValue) {
    bool on[16];
    int pattern[16];
    const int n = vzdevice::StylePattern(style, on);
    for (int i = 0; i < n; ++i) pattern[i] = on[i] ? onValue : offValue;
    gdImageSetStyle(port, pattern, n);
}

// A square brush of the line colour; never larger than the image.
bool InstallBrush(DrawEnvironment *env, gdImagePtr port, int width, const LineInst *line) {
    width = std::min({width, gdImageSX(port), gdImageSY(port)});
    gdImagePtr brush = gdImageCreate(std::max(width, 1), std::max(width, 1));
    if (!brush) return false;
    const int c = vzdevice::ResolveColor(brush, line->color.red, line->color.green, line->color.blue);
    gdImageFilledRectangle(brush, 0, 0, gdImageSX(brush) - 1, gdImageSY(brush) - 1, c);
    gdImageSetBrush(port, brush);
    Replace(env->gdBrush, brush);
    return true;
}

}  // namespace

namespace vzdevice {

// The on/off runs of a line style, one entry per pixel.
int StylePattern(INT16 style, bool *on) {
    static const int kDash[] = {5, 3};
    static const int kDot[] = {2, 2};
    static const int kDashDot[] = {5, 2, 2, 2};
    static const int kDashDotDot[] = {6, 2, 2, 2, 2, 2};
    const int *runs;
    int count;
    switch (style) {
        case 1: runs = kDash, count = 2; break;
        case 2: runs = kDot, count = 2; break;
        case 3: runs = kDashDot, count = 4; break;
        default: runs = kDashDotDot, count = 6; break;
    }
    int n = 0;
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < runs[r]; ++i) on[n++] = r % 2 == 0;
    return n;
}

INT32 ResolveColor(gdImagePtr image, UINT16 red, UINT16 green, UINT16 blue) {
    const int r = High(red), g = High(green), b = High(blue);
    int c = gdImageColorExact(image, r, g, b);
    if (c < 0) c = gdImageColorAllocate(image, r, g, b);
    if (c < 0) c = gdImageColorClosest(image, r, g, b);
    // A palette image always has an entry; an empty one (never made by the
    // engine) falls back to its first.
    return c < 0 ? 0 : c;
}

}  // namespace vzdevice

extern "C" {

INT32 SetGDColor(DrawEnvironment *env, UINT16 red, UINT16 green, UINT16 blue) {
    gdImagePtr port = vzdevice::Port(env);
    return port ? vzdevice::ResolveColor(port, red, green, blue) : 0;
}

INT16 SDM_SetAreaColors(DrawEnvironment *env, AreaInst *area) {
    if (vzdevice::Hollow(area)) return 0;
    gdImagePtr port = vzdevice::Port(env);
    if (!port || (env->bLastAreaSet && std::memcmp(area, &env->lastArea, sizeof *area) == 0)) return 1;
    env->gdAreaColor = vzdevice::ResolveColor(port, area->color.red, area->color.green, area->color.blue);
    if (area->nHatch != 0) {
        if (gdImagePtr tile = MakeTile(area)) {
            gdImageSetTile(port, tile);
            Replace(env->gdTile, tile);
            env->gdAreaColor = gdTiled;
        }
    }
    env->lastArea = *area;
    env->bLastAreaSet = 1;
    return 1;
}

INT16 SDM_SetLineColors(DrawEnvironment *env, LineInst *line) {
    if (vzdevice::Hollow(line)) return 0;
    gdImagePtr port = vzdevice::Port(env);
    if (!port || (env->bLastLineSet && std::memcmp(line, &env->lastLine, sizeof *line) == 0)) return 1;
    const INT32 colour = vzdevice::ResolveColor(port, line->color.red, line->color.green, line->color.blue);
    const INT16 scaled = vdScaleWidth(env, line->nWidth);
    const int width = scaled >= 2 ? scaled : 1;
    const INT16 style = LineStyle(line);
    env->gdLineColor = colour;
    if (width > 1 && InstallBrush(env, port, width, line)) {
        if (style == 0) {
            env->gdLineColor = gdBrushed;
        } else {
            InstallStyle(port, style, 1, 0);
            env->gdLineColor = gdStyledBrushed;
        }
    } else if (style != 0) {
        InstallStyle(port, style, colour, gdTransparent);
        env->gdLineColor = gdStyled;
    }
    env->lastLine = *line;
    env->bLastLineSet = 1;
    return 1;
}

// The font is required; its colour is resolved on every call.
INT16 SDM_SetFontColors(DrawEnvironment *env, FontInst *font) {
    if (!_FailNIL(font, "pFont", kModule, __LINE__)) return 0;
    if (vzdevice::IsHollow(font->color)) return 0;
    if (gdImagePtr port = vzdevice::Port(env))
        env->gdFontColor = vzdevice::ResolveColor(port, font->color.red, font->color.green, font->color.blue);
    return 1;
}

}  // extern "C"
