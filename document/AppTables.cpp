// The application's built-in tables: fill-pattern rows, the 239-colour
// palette and the text-field names.
#include <array>
#include <cmath>

#include "MainApp.h"

// Each entry gives its row count, then that many one-byte rows; rows beyond the count are zero and
// stay unread. Pattern n sits at index n - 1, as the trailing numbers show, so reordering entries
// renumbers the patterns.
const PatternRows kPatternRows[kPatternCount] = {
    {1, {0xFF}},                   // 1
    {1, {0x00}},                   // 2
    {2, {0x22, 0x88}},             // 3
    {2, {0xAA, 0x55}},             // 4
    {2, {0xEE, 0xBB}},             // 5
    {4, {0xBB, 0xFF, 0xEE, 0xFF}}, // 6
    {4, {0xEF, 0xFF, 0xFE, 0xFF}}, // 7
    {4, {0xFF, 0xFF, 0x00, 0x00}}, // 8
    {1, {0x33}},                   // 9
    {4, {0x99, 0xCC, 0x66, 0x33}}, // 10
    {4, {0x99, 0x33, 0x66, 0xCC}}, // 11
    {4, {0x33, 0xCC, 0xCC, 0x33}}, // 12
    {4, {0xFF, 0xFF, 0xFF, 0x00}}, // 13
    {1, {0xEE}},                   // 14
    {4, {0xBB, 0xDD, 0xEE, 0x77}}, // 15
    {4, {0x99, 0x33, 0x66, 0xCC}}, // 16
    {4, {0x33, 0xCC, 0xCC, 0x33}}, // 17
    {4, {0xFF, 0xFF, 0xFF, 0x00}}, // 18
    {1, {0xEE}},                   // 19
};

const char *const kTextFieldNames[kTextFieldCount] = {
    "# PAGES",          "DATE",           "TIME",           "PAGE #",         "Display#",
    "Layer#",           "MDC FILE NAME",  "MDC FILE TIME",  "MDC FILE DATE",  "MDC DESCRIPTION",
    "DEFAULT MEASURE",  "CURRENT PERIOD", "CURRENT ROW",    "CURRENT COLUMN", "CURRENT LAYER",
    "DIMENSION",        "REPORT FILE NAME", "REPORT FILE DATE", "REPORT FILE TIME", "DIMENSION LINE",
};
const UINT kTextFieldIds[kTextFieldCount] = {4194,  4196,  4198,  4192,  19106, 19105, 14054,
                                             14056, 14055, 4464,  14069, 4455,  14070, 14071,
                                             14072, 14053, 14057, 14073, 14074, 14075};

namespace {

using Palette = std::array<DWORD, kAppPaletteEntries>;

// Colours here are 0xRRGGBB: shift 16 takes red, 8 green and 0 blue. InitConversion unpacks the
// palette in that same order.
int Channel(DWORD rgb, int shift) { return int((rgb >> shift) & 0xFF); }

DWORD Rgb(int r, int g, int b) { return DWORD(r) << 16 | DWORD(g) << 8 | DWORD(b); }

// Linear steps from one anchor to the next, both included.
void Ramp(Palette &p, int from, DWORD a, int to, DWORD b) {
  for (int i = from; i <= to; ++i) {
    // A ramp of a single entry takes colour a; the test avoids dividing by zero.
    double t = to == from ? 0.0 : double(i - from) / (to - from);
    auto mix = [&](int shift) {
      // Rounds to nearest: in the grey ramp 17 to 29, red falls from 246 to 56, so entry 18 is 246
      // - 190/12 = 230.17, stored as 230.
      return int(std::lround(Channel(a, shift) + t * (Channel(b, shift) - Channel(a, shift))));
    };
    p[size_t(i)] = Rgb(mix(16), mix(8), mix(0));
  }
}

// The hue circle at full intensity: seven steps between the primary and
// secondary colours, three from magenta to the last entry.
void HueCircle(Palette &p, int start) {
  // Offsets run from 0 to 38, so a circle fills 39 entries. Neighbouring ramps share an anchor,
  // which is written twice with the same colour.
  const struct {
    int offset;
    DWORD rgb;
  } anchors[] = {{0, 0xFF0000}, {7, 0xFFFF00}, {14, 0x00FF00}, {21, 0x00FCFC},
                 {28, 0x0000FF}, {35, 0xFF00FF}, {38, 0xFF006F}};
  for (size_t k = 0; k + 1 < std::size(anchors); ++k)
    Ramp(p, start + anchors[k].offset, anchors[k].rgb, start + anchors[k + 1].offset, anchors[k + 1].rgb);
}

// The circle dimmed to level/255 of its intensity.
void DimmedCircle(Palette &p, int start, int level, DWORD first, DWORD last) {
  // The full circle is built at 0 in a scratch palette, so p is touched only in its own 39
  // entries.
  Palette full{};
  HueCircle(full, 0);
  for (int i = 0; i < 39; ++i) {
    DWORD c = full[size_t(i)];
    // At level 201 a channel of 255 becomes 201, and 252 becomes 198.6, stored as 199.
    auto dim = [&](int shift) { return int(std::lround(Channel(c, shift) * level / 255.0)); };
    p[size_t(start + i)] = Rgb(dim(16), dim(8), dim(0));
  }
  // The end colours come from the caller and replace the computed ones. At level 148 the first
  // entry would be 0x940000, but 0x7D0000 is stored.
  p[size_t(start)] = first;
  p[size_t(start + 38)] = last;
}

// The blocks follow each other without gaps from 0 to 238, so resizing one means moving all later
// starts.
Palette BuildPalette() {
  Palette p{};
  const DWORD base[17] = {0xFFFFFF, 0x0000A0, 0xFFFF00, 0xFF0000, 0x00FFFF, 0x007F00, 0x7F0000, 0x007F7F, 0xFF7F00,
                          0x00FF00, 0x7F007F, 0x7F7F00, 0x7FFFFF, 0x0000FF, 0xFF00FF, 0xC0C040, 0x4040C0};
  for (int i = 0; i < 17; ++i) p[size_t(i)] = base[i];
  Ramp(p, 17, 0xF6F6F6, 29, 0x383838);
  HueCircle(p, 30);
  p[69] = 0xFEFEFE;
  DimmedCircle(p, 70, 201, 0xC90000, 0xC90057);
  p[109] = 0xFDFDFD;
  DimmedCircle(p, 110, 148, 0x7D0000, 0x940040);
  p[149] = 0xFCFCFC;
  const DWORD dark[16] = {0x000060, 0x989800, 0x980000, 0x009898, 0x004C00, 0x4C0000, 0x004C4C, 0x984C00,
                          0x009800, 0x4C004C, 0x4C4C00, 0x4C9898, 0x000098, 0x980098, 0x737326, 0x262673};
  for (int i = 0; i < 16; ++i) p[size_t(150 + i)] = dark[i];
  Ramp(p, 166, 0xFFFF00, 173, 0xFF0000);
  // The last step is 0xFF - 0x11 * 15 = 0, so entry 189 is black.
  for (int i = 0; i < 16; ++i) p[size_t(174 + i)] = Rgb(0xFF - 0x11 * i, 0, 0);
  Ramp(p, 190, 0x0000FF, 237, 0x000000);
  p[238] = 0x000000;
  return p;
}

}  // namespace

const DWORD *AppPaletteColors() {
  // Built on the first call and kept until the program ends, so callers may hold the pointer but
  // must not free it.
  static const Palette palette = BuildPalette();
  return palette.data();
}
