// Fonts of the raster device: a font instrument becomes a TrueType file or,
// when none opens, one of libgd's built-in raster fonts chosen by size; texts
// are measured and drawn in the chosen font.
//
// Font files. The lookup builds its candidate names as Windows did (the
// face, the alias table, the default font name, each alone and after the
// default font path, then bold and italic variants). On this platform a
// candidate opens when it resolves to an installed file:
// - a name that begins with the host's default font path is a path, taken as
//   given ('\' read as '/'); it must be absolute and name an existing file;
// - any other name resolves, ignoring case, through the font substitution
//   table to an installed font file. The table is a registry setting (the
//   key below, "name=file" values; an empty file removes a built-in entry)
//   over built-in defaults: Liberation Sans, Serif and Mono for the sans,
//   serif and monospaced Windows names (metric-compatible with them), DejaVu
//   for the others.
// Face names come from graphs and chart files: they are names, never paths.
// A face holding '/', '\', ';' or ".." is not looked up as a file; the
// current directory is never searched; a candidate longer than the 255
// characters of ttFontPath is skipped, never cut. libgd receives absolute
// paths of existing files only (it would search its own font path and split
// names at ';').
//
// TrueType sizes: libgd is asked for 72 dpi, so the point size handed to it
// is the text height in device pixels. Text is drawn without anti-aliasing:
// on a palette image anti-aliased glyphs allocate blended colours, which
// would change the palette (BMP colour counts, GIF depth) with every text.
// Texts are code page 1252; they reach libgd as numeric character
// references, so that '&' and the characters above 127 are drawn as they are.
#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "de_raster.h"
#include "vz_fixed.h"
#include "winprofile.h"

namespace {

constexpr char kModule[] = "sux_sdm";
constexpr size_t kMaxCandidate = 255;
constexpr char kSubstitutesKey[] = "Software\\Vorquay\\Chart Engine\\Font Substitutes";
constexpr REAL kPi = 3.141592653589793;

// ---- Font substitution table -------------------------------------------

struct Family {
    const char *bases[4];        // Windows file bases and face names, lower case
    const char *dir;
    const char *files[4];        // regular, bold, italic, bold italic
};

constexpr char kLiberation[] = "/usr/share/fonts/truetype/liberation/";
constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/";

const Family kFamilies[] = {
    {{"arial", "helv", "helvetica", nullptr},
     kLiberation,
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"}},
    {{"times", "times new roman", nullptr, nullptr},
     kLiberation,
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"}},
    {{"cour", "coure", "courier new", "courier"},
     kLiberation,
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"}},
    {{"gara", "garamond", nullptr, nullptr},
     kDejaVu,
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {{"wingding", "wingdings", nullptr, nullptr},
     kDejaVu,
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
};

// The style endings the lookup builds, by the file they stand for.
struct Ending {
    const char *text;
    int style;                   // 0 regular, 1 bold, 2 italic, 3 bold italic
};
const Ending kEndings[] = {{"", 0},   {"bd", 1},      {"b", 1},          {"-bold", 1},       {"it", 2},
                           {"i", 2},  {"-italic", 2}, {"bi", 3},         {"-bolditalic", 3}};

std::string Lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string &s, const char *tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string BuiltInSubstitute(const std::string &name) {
    const std::string lower = Lower(name);
    if (!EndsWith(lower, ".ttf")) return {};
    const std::string base = lower.substr(0, lower.size() - 4);
    for (const Family &f : kFamilies)
        for (const char *b : f.bases)
            for (const Ending &e : kEndings)
                if (b && base == std::string(b) + e.text) return std::string(f.dir) + f.files[e.style];
    return {};
}

// The registry's entry for a name: true with the file (empty when the entry
// removes the name) when the setting has one.
bool ConfiguredSubstitute(const std::string &name, std::string &file) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSubstitutesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char data[1024];
    DWORD size = sizeof data;
    const LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
    file = data;
    return true;
}

bool IsRegularFile(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An absolute path of an existing file that libgd takes as one name (it
// splits font lists at separators).
bool Acceptable(const std::string &path) {
    return !path.empty() && path[0] == '/' && path.find_first_of(";,") == std::string::npos && IsRegularFile(path);
}

bool HoldsPathParts(const std::string &name) {
    return name.find_first_of("/\\;") != std::string::npos || name.find("..") != std::string::npos;
}

std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// The installed file a candidate name stands for, or "".
std::string Resolve(const std::string &candidate) {
    if (candidate.empty() || candidate.size() > kMaxCandidate) return {};
    const std::string path = GloGetDefaultFontPath();
    std::string file;
    if (!path.empty() && candidate.compare(0, path.size(), path) == 0) {
        if (HoldsPathParts(candidate.substr(path.size()))) return {};
        file = Slashes(candidate);
    } else {
        if (HoldsPathParts(candidate)) return {};
        if (!ConfiguredSubstitute(candidate, file)) file = BuiltInSubstitute(candidate);
        file = Slashes(file);
    }
    return Acceptable(file) ? file : std::string();
}

// ---- TrueType calls ----------------------------------------------------

// Code page 1252 as Unicode, for the bytes 0x80..0x9F; the rest are equal.
constexpr UINT16 kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string ForLibgd(const char *text) {
    std::string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p < 0x80 && *p != '&') {
            out += static_cast<char>(*p);
            continue;
        }
        const unsigned code = *p >= 0x80 && *p < 0xA0 ? kCp1252High[*p - 0x80] : *p;
        out += "&#" + std::to_string(code) + ";";
    }
    return out;
}

char *StringFT(gdImagePtr image, int *brect, int colour, const char *file, REAL size, REAL angle, int x, int y,
               const std::string &text) {
    gdFTStringExtra extra{};
    extra.flags = gdFTEX_RESOLUTION;
    extra.hdpi = extra.vdpi = 72;
    return gdImageStringFTEx(image, brect, colour, const_cast<char *>(file), size, angle, x, y,
                             const_cast<char *>(text.c_str()), &extra);
}

// ---- Caches of measured and rendered texts ----------------------------
//
// Measuring or drawing a TrueType text makes FreeType load and hint every
// glyph again, which costs more than the rest of a chart. Both answers
// depend only on the font file, size, angle, text and position, so they
// are kept: measurements as libgd gives them, renderings as ink masks
// placed relative to the text's origin. The caches are bounded (emptied
// when full) and shared by all threads under one lock; EndFonts empties
// them with libgd's own font cache.

constexpr size_t kMostMeasures = 4096;
constexpr size_t kMostStampBytes = size_t{8} << 20;

std::string CacheKey(const char *file, REAL size, REAL angle, int x, int y, const std::string &text) {
    std::string key(file);
    key += '\0';
    key.append(reinterpret_cast<const char *>(&size), sizeof size);
    key.append(reinterpret_cast<const char *>(&angle), sizeof angle);
    key.append(reinterpret_cast<const char *>(&x), sizeof x);
    key.append(reinterpret_cast<const char *>(&y), sizeof y);
    key += text;
    return key;
}

struct Measure {
    bool ok;
    int brect[8];
};

// A text's ink drawn with its origin at (originX, originY) of a width x
// height mask; ink holds one flag per mask pixel.
struct Stamp {
    bool ok;
    int originX, originY, width, height;
    std::vector<unsigned char> ink;
};

struct TextCaches {
    std::mutex lock;
    std::unordered_map<std::string, Measure> measures;
    std::unordered_map<std::string, Stamp> stamps;
    size_t stampBytes = 0;
};

TextCaches &Caches() {
    static TextCaches *caches = new TextCaches;   // outlives the unload guard below
    return *caches;
}

void EmptyCaches() {
    TextCaches &c = Caches();
    const std::lock_guard<std::mutex> hold(c.lock);
    c.measures.clear();
    c.stamps.clear();
    c.stampBytes = 0;
}

// libgd's bounding box of a text drawn at (x, y); false when libgd refuses.
bool MeasureAt(const char *file, REAL size, REAL angle, int x, int y, const std::string &text, int brect[8]) {
    TextCaches &c = Caches();
    const std::string key = CacheKey(file, size, angle, x, y, text);
    {
        const std::lock_guard<std::mutex> hold(c.lock);
        const auto at = c.measures.find(key);
        if (at != c.measures.end()) {
            std::memcpy(brect, at->second.brect, sizeof at->second.brect);
            return at->second.ok;
        }
    }
    Measure m{};
    m.ok = !StringFT(nullptr, m.brect, 0, file, size, angle, x, y, text);
    std::memcpy(brect, m.brect, sizeof m.brect);
    const std::lock_guard<std::mutex> hold(c.lock);
    if (c.measures.size() >= kMostMeasures) c.measures.clear();
    c.measures.emplace(key, m);
    return m.ok;
}

// A candidate opens when libgd measures a blank with it.
bool Opens(const DrawEnvironment *env, const std::string &file) {
    int brect[8];
    return !file.empty() && MeasureAt(file.c_str(), env->ttPointSize, env->ttAngle, 0, 0, " ", brect);
}

// Tries a candidate; on success it becomes the current font file.
bool TryCandidate(DrawEnvironment *env, const std::string &candidate) {
    const std::string file = Resolve(candidate);
    if (!Opens(env, file)) return false;
    std::memcpy(env->ttFontPath, candidate.c_str(), candidate.size() + 1);
    std::snprintf(env->ttFontFile, sizeof env->ttFontFile, "%s", file.c_str());
    env->bTrueType = 1;
    return true;
}

bool TryAloneThenInPath(DrawEnvironment *env, const std::string &name) {
    return TryCandidate(env, name) || TryCandidate(env, GloGetDefaultFontPath() + name);
}

// Keys of the alias table and the file bases they stand for.
const char *AliasOf(const std::string &face) {
    static const char *const kAliases[][2] = {
        {"ARIAL", "arial"},     {"TIMES NEW ROMAN", "times"},   {"COURIER NEW", "cour"}, {"COURIER", "coure"},
        {"HELVETIVA", "helv"},  {"WINGDINGS", "wingding"},      {"GARAMOND", "gara"}};
    for (const auto &a : kAliases)
        if (strcasecmp(face.c_str(), a[0]) == 0) return a[1];
    return nullptr;
}

// The bold and italic file next to the chosen one, when there is one.
void ChooseStyle(DrawEnvironment *env, INT16 style) {
    const bool bold = style & 1, italic = style & 2;
    if (!bold && !italic) return;
    const std::string chosen = env->ttFontPath;
    const std::string base = chosen.substr(0, chosen.size() - 4);
    if (bold && italic) {
        if (TryCandidate(env, base + "bi.ttf")) return;
    } else if (bold) {
        if (TryCandidate(env, base + "bd.ttf") || TryCandidate(env, base + "b.ttf")) return;
    } else if (TryCandidate(env, base + "it.ttf") || TryCandidate(env, base + "i.ttf")) {
        return;
    }
    const char *tail = bold && italic ? "-BoldItalic.ttf" : bold ? "-Bold.ttf" : "-Italic.ttf";
    TryCandidate(env, base + tail);
}

gdFontPtr RasterFontFor(INT32 size) {
    if (size >= 1700) return gdFontGetGiant();
    if (size >= 1400) return gdFontGetLarge();
    if (size >= 1100) return gdFontGetMediumBold();
    if (size >= 850) return gdFontGetSmall();
    return gdFontGetTiny();
}

REAL AngleOf(INT16 orient) {
    switch (orient) {
        case 8: return kPi / 2;
        case 16: return kPi;
        case 32: return 3 * kPi / 2;
        case 64: return kPi / 4;
        case 128: return -kPi / 4;
        default: return 0;
    }
}

// The face of a font instrument: the font master's name, or null.
const FontNameInfo *FaceOf(DrawEnvironment *env, const FontInst *font) {
    return env->pFontMaster ? GetFontInfoFromIndex(env->pFontMaster, font->nFontIndex) : nullptr;
}

std::string FaceName(const FontNameInfo *info) {
    return info ? std::string(info->szFaceName, strnlen(info->szFaceName, sizeof info->szFaceName)) : std::string();
}

// Selecting the font of the last selection again keeps its file.
bool SameChoice(const DrawEnvironment *env, const std::string &face, bool hasFace, const FontInst *font) {
    return env->bFontChosen && env->chosenStyle == font->nFontStyle && env->chosenSize == font->nSize &&
           env->chosenPointSize == env->ttPointSize && env->chosenAngle == env->ttAngle &&
           face == env->chosenFace && hasFace == (env->bChosenHasFace != 0) &&
           std::strcmp(env->chosenDefaultName, GloGetDefaultFontName()) == 0 &&
           std::strcmp(env->chosenDefaultPath, GloGetDefaultFontPath()) == 0;
}

void RememberChoice(DrawEnvironment *env, const std::string &face, bool hasFace, const FontInst *font) {
    std::snprintf(env->chosenFace, sizeof env->chosenFace, "%s", face.c_str());
    env->bChosenHasFace = hasFace ? 1 : 0;
    env->chosenStyle = font->nFontStyle;
    env->chosenSize = font->nSize;
    env->chosenPointSize = env->ttPointSize;
    env->chosenAngle = env->ttAngle;
    std::snprintf(env->chosenDefaultName, sizeof env->chosenDefaultName, "%s", GloGetDefaultFontName());
    std::snprintf(env->chosenDefaultPath, sizeof env->chosenDefaultPath, "%s", GloGetDefaultFontPath());
    env->bFontChosen = 1;
}

void ChooseFile(DrawEnvironment *env, const FontNameInfo *info, const std::string &face, INT16 style) {
    env->bTrueType = 0;
    env->ttFontPath[0] = env->ttFontFile[0] = '\0';
    if (!info) return;
    bool found = false;
    if (!HoldsPathParts(face)) {
        const std::string f = EndsWith(face, ".ttf") ? face : face + ".ttf";
        found = TryAloneThenInPath(env, f);
    }
    if (!found) {
        if (const char *alias = AliasOf(face)) found = TryAloneThenInPath(env, std::string(alias) + ".ttf");
    }
    if (!found) found = TryAloneThenInPath(env, GloGetDefaultFontName());
    if (found) ChooseStyle(env, style);
}

INT32 Clamp16(INT32 v) { return std::clamp<INT32>(v, -32768, 32767); }

// The bounding box of a TrueType string, corners as libgd gives them.
struct Box {
    int minX, minY, maxX, maxY;
};
Box BoundsOf(const int *brect) {
    Box b{brect[0], brect[1], brect[0], brect[1]};
    for (int i = 2; i < 8; i += 2) {
        b.minX = std::min(b.minX, brect[i]);
        b.maxX = std::max(b.maxX, brect[i]);
        b.minY = std::min(b.minY, brect[i + 1]);
        b.maxY = std::max(b.maxY, brect[i + 1]);
    }
    return b;
}

// Pixels of one mask row set in the colour, a run of ink at a time.
void PutInk(gdImagePtr port, int y, int x0, const unsigned char *ink, int n, int colour) {
    if (gdImageTrueColor(port) || colour < 0) {
        for (int i = 0; i < n; ++i)
            if (ink[i]) gdImageSetPixel(port, x0 + i, y, colour);
        return;
    }
    int cx1, cy1, cx2, cy2;
    gdImageGetClip(port, &cx1, &cy1, &cx2, &cy2);
    if (y < std::max(cy1, 0) || y > std::min(cy2, gdImageSY(port) - 1)) return;
    const int from = std::max({cx1, 0, x0}) - x0, to = std::min({cx2, gdImageSX(port) - 1, x0 + n - 1}) - x0;
    unsigned char *row = port->pixels[y] + x0;
    for (int i = from; i <= to; ++i)
        if (ink[i]) row[i] = static_cast<unsigned char>(colour);
}

// Renders a text into a two-colour mask of the given size at the given
// origin; libgd's refusal leaves the stamp empty and not ok.
Stamp RenderStamp(const char *file, REAL size, REAL angle, int originX, int originY, int width, int height,
                  const std::string &text) {
    Stamp stamp{false, originX, originY, width, height, {}};
    gdImagePtr mask = gdImageCreate(width, height);
    if (!mask) return stamp;
    gdImageColorAllocate(mask, 0, 0, 0);
    const int ink = gdImageColorAllocate(mask, 255, 255, 255);
    int brect[8];
    if (!StringFT(mask, brect, -ink, file, size, angle, originX, originY, text)) {
        stamp.ok = true;
        stamp.ink.resize(static_cast<size_t>(width) * height);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) stamp.ink[static_cast<size_t>(j) * width + i] = mask->pixels[j][i] == ink;
    }
    gdImageDestroy(mask);
    return stamp;
}

void PutStamp(gdImagePtr port, const Stamp &stamp, int left, int top, int colour) {
    for (int j = 0; j < stamp.height; ++j)
        PutInk(port, top + j, left, stamp.ink.data() + static_cast<size_t>(j) * stamp.width, stamp.width, colour);
}

// Keeps a stamp under its key; the cache is emptied when it would grow
// past its bound.
const Stamp *Keep(TextCaches &c, const std::string &key, Stamp stamp) {
    const size_t bytes = stamp.ink.size() + key.size() + sizeof stamp;
    if (c.stampBytes + bytes > kMostStampBytes) {
        c.stamps.clear();
        c.stampBytes = 0;
    }
    c.stampBytes += bytes;
    return &c.stamps.emplace(key, std::move(stamp)).first->second;
}

// The mask of a text whose box is not cut by the port's left or top edge:
// its placement relative to the text's origin does not depend on where the
// text goes, so one rendering serves every position. libgd's box at a far
// point gives its edges' offsets from the origin rounded down.
const Stamp *CachedStamp(TextCaches &c, const char *file, REAL size, REAL angle, const std::string &text) {
    constexpr int kFar = 1024;
    const std::string key = CacheKey(file, size, angle, 0, 0, text);
    const auto at = c.stamps.find(key);
    if (at != c.stamps.end()) return &at->second;
    int brect[8];
    Stamp stamp{};
    if (StringFT(nullptr, brect, 0, file, size, angle, kFar, kFar, text) == nullptr) {
        Box b = BoundsOf(brect);
        const int width = b.maxX - b.minX + 3, height = b.maxY - b.minY + 3;
        stamp = RenderStamp(file, size, angle, kFar - b.minX + 1, kFar - b.minY + 1, width, height, text);
    }
    return Keep(c, key, std::move(stamp));
}

// A box cut by the left or top edge starts its mask at the port's edge,
// which puts the text's origin into the mask at its own x or y: that mask
// is kept under the origin it was drawn at.
const Stamp *CutStamp(TextCaches &c, const Stamp &whole, const char *file, REAL size, REAL angle, INT32 x, INT32 y,
                      const std::string &text) {
    const int originX = x - whole.originX < 0 ? x : whole.originX;
    const int originY = y - whole.originY < 0 ? y : whole.originY;
    const std::string key = CacheKey(file, size, angle, originX, originY, text) + '\1';
    const auto at = c.stamps.find(key);
    if (at != c.stamps.end()) return &at->second;
    const int width = originX + whole.width - whole.originX, height = originY + whole.height - whole.originY;
    Stamp stamp{};
    if (width > 0 && height > 0) stamp = RenderStamp(file, size, angle, originX, originY, width, height, text);
    return Keep(c, key, std::move(stamp));
}

// A TrueType string drawn without anti-aliasing: rendered into a two-colour
// mask over the part of the port it covers, whose set pixels are then
// painted in the colour. The port's palette gains nothing.
void StampTrueType(gdImagePtr port, const DrawEnvironment *env, INT32 x, INT32 y, REAL angle, INT32 colour,
                   const std::string &text) {
    TextCaches &c = Caches();
    const std::lock_guard<std::mutex> hold(c.lock);
    const Stamp *stamp = CachedStamp(c, env->ttFontFile, env->ttPointSize, angle, text);
    if (!stamp->ok) return;
    if (x - stamp->originX < 0 || y - stamp->originY < 0) {
        stamp = CutStamp(c, *stamp, env->ttFontFile, env->ttPointSize, angle, x, y, text);
        if (!stamp->ok) return;
    }
    PutStamp(port, *stamp, x - stamp->originX, y - stamp->originY, colour);
}

// A raster-font text, line by line.
void DrawRasterText(gdImagePtr port, gdFontPtr font, INT32 x, INT32 y, bool upwards, INT32 colour,
                    const char *text) {
    std::string line;
    int n = 0;
    for (const char *p = text;; ++p) {
        if (*p && *p != '\n') {
            line += *p;
            continue;
        }
        auto *s = reinterpret_cast<unsigned char *>(line.data());
        if (upwards)
            gdImageStringUp(port, font, x + n * font->h, y, s, colour);
        else
            gdImageString(port, font, x, y + n * font->h, s, colour);
        line.clear();
        ++n;
        if (!*p) break;
    }
}

// Runs at library unload for hosts that never end the library: the
// rasteriser's font cache is not left behind.
struct FontCacheGuard {
    ~FontCacheGuard() {
        EmptyCaches();
        gdFontCacheShutdown();
    }
} gFontCacheGuard;

}  // namespace

namespace vzdevice {

void StartFonts() { gdFontCacheSetup(); }
void EndFonts() {
    EmptyCaches();
    gdFontCacheShutdown();
}

bool MeasureTrueType(DrawEnvironment *env, const char *text, int brect[8]) {
    if (!env->bTrueType || !text) return false;
    return MeasureAt(env->ttFontFile, env->ttPointSize, 0, 0, 0, ForLibgd(text), brect);
}

// Raster fonts measure by their cells, line by line.
TextSize MeasureDeviceText(DrawEnvironment *env, const char *text) {
    if (!text) return {0, 0};
    if (env->bTrueType) {
        int b[8];
        if (!MeasureTrueType(env, text, b)) return {0, 0};
        return {Clamp16(std::abs(b[0] - b[2])), Clamp16(std::abs(b[1] - b[5]))};
    }
    gdFontPtr font = env->gdFont ? env->gdFont : gdFontGetTiny();
    INT32 longest = 0, current = 0, lines = 1;
    for (const char *p = text; *p; ++p) {
        if (*p == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    return {Clamp16(static_cast<int64_t>(longest) * font->w), Clamp16(static_cast<int64_t>(lines) * font->h)};
}

void DrawDeviceText(DrawEnvironment *env, INT32 x, INT32 y, REAL angle, bool upwards, INT32 colour,
                    const char *text) {
    gdImagePtr port = Port(env);
    if (!port || !text) return;
    if (env->bTrueType)
        StampTrueType(port, env, x, y, angle, colour, ForLibgd(text));
    else
        DrawRasterText(port, env->gdFont ? env->gdFont : gdFontGetTiny(), x, y, upwards, colour, text);
}

void HookFaceName(DrawEnvironment *env, const FontInst *font, char *out, size_t size) {
    std::string name = FaceName(FaceOf(env, font));
    if (font->nFontStyle & 1) name += " Bold";
    if (font->nFontStyle & 2) name += " Italic";
    std::snprintf(out, size, "%s", name.c_str());
}

GDI_TextHookProc TextHook(const DrawEnvironment *env) {
    return env->pGraph ? GraphInfo(env->pGraph)->pfnTextHook : nullptr;
}

}  // namespace vzdevice

extern "C" {

INT16 SDM_SetFont(DrawEnvironment *env, FontInst *font, void *, Box16 *) {
    if (!_FailNIL(font, "pFont", kModule, __LINE__)) return vzdevice::kMissingArgument;
    const INT32 size = std::min(std::abs(static_cast<INT32>(font->nSize)), INT32{32767});
    env->ttPointSize = vdScaleHeight(env, static_cast<INT16>(size));
    env->ttAngle = AngleOf(font->nOrient);
    const FontNameInfo *info = FaceOf(env, font);
    const std::string face = FaceName(info);
    if (!SameChoice(env, face, info != nullptr, font)) {
        ChooseFile(env, info, face, font->nFontStyle);
        RememberChoice(env, face, info != nullptr, font);
    }
    if (!env->bTrueType) env->gdFont = RasterFontFor(size);
    return 0;
}

INT16 GetDestGIStringSize(DrawEnvironment *env, const char *text, INT16 *width, INT16 *height) {
    const vzdevice::TextSize s = vzdevice::MeasureDeviceText(env, text);
    if (width) *width = static_cast<INT16>(s.width);
    if (height) *height = static_cast<INT16>(s.height);
    return 0;
}

INT16 GetVirtGIStringSize(DrawEnvironment *env, const char *text, INT16 *width, INT16 *height) {
    const vzdevice::TextSize s = vzdevice::MeasureDeviceText(env, text);
    if (width) *width = dvScaleWidth(env, static_cast<INT16>(s.width));
    if (height) *height = dvScaleHeight(env, static_cast<INT16>(s.height));
    return 0;
}

INT16 GetStringWidth(DrawEnvironment *env, const char *text) {
    return static_cast<INT16>(vzdevice::MeasureDeviceText(env, text).width);
}

INT16 GetStringHeight(DrawEnvironment *env, const char *text) {
    return static_cast<INT16>(vzdevice::MeasureDeviceText(env, text).height);
}

// Nothing is written for a null text.
INT16 GetDeviceStringDimensions(DrawEnvironment *env, const char *text, INT16 *width, INT16 *height) {
    if (text) GetDestGIStringSize(env, text, width, height);
    return 0;
}

}  // extern "C"
