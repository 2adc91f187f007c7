// Process-wide settings of the engine and the reference-counted start and
// end of the library.
#include <cstring>

#include "kx_vzsdk.h"
#include "vz_core.h"

namespace {

constexpr size_t kMaxSettingText = 255;
constexpr char kFontSuffix[] = ".ttf";
constexpr size_t kSuffixLength = sizeof kFontSuffix - 1;

struct Settings {
    // Room for the longest text, the suffix or backslash and the NUL.
    char fontName[kMaxSettingText + kSuffixLength + 1] = "";
    char fontPath[kMaxSettingText + 2] = "";
    INT16 minAutofit = 800;
    INT16 maxAutofit = 2500;
    INT32 detNodeCount = 0;
    INT32 detNodeStorage = 0;
    INT32 enableDetective = 1;
    INT32 escCheck = 1;
    INT16 redraw = 0;
    INT32 selectiveRedraw = 0;
    INT32 hasATM = 0;
    INT32 recordAnode = 0;
    Rect32 frameRect{};
    Rect32 backgroundRect{};
    INT16 refCount = 0;
};

Settings gSettings;

}  // namespace

// The raster device's font cache lives from library start to end.
namespace vzdevice {
void StartFonts();
void EndFonts();
}  // namespace vzdevice

namespace {

// Copies at most 255 characters; the length copied.
size_t CopyCut(char *dst, const char *src) {
    size_t n = src ? strnlen(src, kMaxSettingText) : 0;
    std::memcpy(dst, src ? src : "", n);
    dst[n] = '\0';
    return n;
}

template <typename T>
T Store(T &slot, T value) {
    slot = value;
    return value;
}

INT16 RunUtilStart() {
    if (INT16 s = vzcore::ReadInternationalFormats()) return s;
    return vzcore::InitInternationalStrings();
}

}  // namespace

extern "C" {

// The suffix test is case-sensitive: "ARIAL.TTF" becomes "ARIAL.TTF.ttf".
INT16 GloSetDefaultFontName(const char *name) {
    const size_t n = CopyCut(gSettings.fontName, name);
    if (n < kSuffixLength || std::strcmp(gSettings.fontName + n - kSuffixLength, kFontSuffix) != 0)
        std::memcpy(gSettings.fontName + n, kFontSuffix, sizeof kFontSuffix);
    return 0;
}

const char *GloGetDefaultFontName(void) { return gSettings.fontName; }

INT16 GloSetDefaultFontPath(const char *path) {
    const size_t n = CopyCut(gSettings.fontPath, path);
    if (n == 0 || gSettings.fontPath[n - 1] != '\\') {
        gSettings.fontPath[n] = '\\';
        gSettings.fontPath[n + 1] = '\0';
    }
    return 0;
}

const char *GloGetDefaultFontPath(void) { return gSettings.fontPath; }

INT16 GloGetMinAutofitSize(void) { return gSettings.minAutofit; }
INT16 GloSetMinAutofitSize(INT16 size) { return Store(gSettings.minAutofit, size); }
INT16 GloGetMaxAutofitSize(void) { return gSettings.maxAutofit; }
INT16 GloSetMaxAutofitSize(INT16 size) { return Store(gSettings.maxAutofit, size); }
INT32 GloGetDetNodeCount(void) { return gSettings.detNodeCount; }
INT32 GloGetDetNodeStorage(void) { return gSettings.detNodeStorage; }

void GloResetDetNodeStats(void) {
    gSettings.detNodeCount = 0;
    gSettings.detNodeStorage = 0;
}

INT32 GloGetEnableDetective(void) { return gSettings.enableDetective; }
INT32 GloSetEnableDetective(INT32 flag) { return Store(gSettings.enableDetective, flag); }
INT32 GloGetEscCheckFlag(void) { return gSettings.escCheck; }
INT32 GloSetEscCheckFlag(INT32 flag) { return Store(gSettings.escCheck, flag); }
INT16 GloGetRedrawFlag(void) { return gSettings.redraw; }
INT16 GloSetRedrawFlag(INT16 flag) { return Store(gSettings.redraw, flag); }
INT32 GloGetSelectiveRedraw(void) { return gSettings.selectiveRedraw; }
INT32 GloSetSelectiveRedraw(INT32 value) { return Store(gSettings.selectiveRedraw, value); }
INT32 GloGetHasATM(void) { return gSettings.hasATM; }
INT32 GloSetHasATM(INT32 value) { return Store(gSettings.hasATM, value); }
INT32 GloGetRecordAnode(void) { return gSettings.recordAnode; }
INT32 GloSetRecordAnode(INT32 value) { return Store(gSettings.recordAnode, value); }
Rect32 *GloGetGraphFrameRect(void) { return &gSettings.frameRect; }
Rect32 *GloGetGraphBackgroundRect(void) { return &gSettings.backgroundRect; }

void GloSetGraphFrameRect(const Rect32 *rect) {
    if (rect) gSettings.frameRect = *rect;
}

void GloSetGraphBackgroundRect(const Rect32 *rect) {
    if (rect) gSettings.backgroundRect = *rect;
}

// The count is raised before the start steps run, so a failed start is not
// retried by a later call.
INT16 InitVZGLIB(void) {
    if (gSettings.refCount++ != 0) return 0;
    if (INT16 s = RunUtilStart()) return s;
    if (INT16 s = InitDraw()) return s;
    vzdevice::StartFonts();
    return InitRotation();
}

INT16 FiniVZGLIB(void) {
    if (gSettings.refCount <= 0) return 0;
    if (gSettings.refCount-- != 1) return 0;
    FreeRotation();
    vzcore::CloseCellStore();
    FiniDraw();
    vzdevice::EndFonts();
    vzcore::FreeInternationalFormatStrings();
    return 0;
}

// The drawing layer's start: nothing to set up.
INT16 InitDraw(void) { return 0; }

}  // extern "C"

namespace vzcore {

void CountDetNode(INT32 bytes) {
    ++gSettings.detNodeCount;
    gSettings.detNodeStorage += bytes;
}

}  // namespace vzcore
