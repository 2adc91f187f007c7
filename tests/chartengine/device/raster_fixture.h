// A draw environment painting a small libgd palette image, with virtual
// and device units equal (y up in virtual space: device y = 200 - y), and
// instruments made from plain colours.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drawenv.h"
#include "vz_core.h"

namespace rastertest {

// Gives each raster test a white 200 x 200 palette image with a draw environment already open on
// it, plus helpers that build instruments from zeroed structures. A test draws through env, then
// reads the pixels back or looks at the recorded nodes through FirstNode(list). The background is
// palette index 0, and Blank and InkBox rely on that. TearDown closes the drawing before it
// releases what the drawing used.
constexpr int kSize = 200;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &) const = default;
};
inline std::ostream &operator<<(std::ostream &os, const Rgb &c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}
constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

inline ColorInst Colour(Rgb c) {
    ColorInst k{};
    // Channels are 16 bits wide with the 8-bit value in the high byte: 255 becomes 0xFF00.
    k.red = static_cast<UINT16>(c.r << 8);
    k.green = static_cast<UINT16>(c.g << 8);
    k.blue = static_cast<UINT16>(c.b << 8);
    return k;
}
inline ColorInst HollowColour() {
    ColorInst k{};
    k.nPattern = 9999;
    return k;
}

inline AreaInst Area(Rgb c) {
    AreaInst a{};
    a.color = Colour(c);
    return a;
}
inline AreaInst HollowArea() {
    AreaInst a{};
    a.color = HollowColour();
    return a;
}
inline LineInst Line(Rgb c, INT16 width = 1, INT16 style = 0) {
    LineInst l{};
    l.color = Colour(c);
    // Set after Colour, whose result would overwrite it. The field is the one that marks a hollow
    // colour with 9999.
    l.color.nPattern = style;
    l.nWidth = width;
    return l;
}
inline LineInst HollowLine() {
    LineInst l{};
    l.color = HollowColour();
    return l;
}

inline const DetNode *FirstNode(MEMHDL list) {
    if (!list) return nullptr;
    DetListHeader h;
    // The list block starts with the header, copied out so that this read needs no particular
    // alignment. oFirst is a byte offset from the block's start, 0 meaning no node.
    std::memcpy(&h, list, sizeof h);
    return h.oFirst ? reinterpret_cast<const DetNode *>(reinterpret_cast<const BYTE *>(list) + h.oFirst) : nullptr;
}

class RasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        image = gdImageCreate(kSize, kSize);
        // The first colour allocated gets index 0, which a new palette image is already filled
        // with, so this turns it white.
        gdImageColorAllocate(image, 255, 255, 255);
        env = AllocDrawEnvPtr(image, 1);
        const Rect32 virt{0, kSize, kSize, 0}, dest{0, 0, kSize, kSize};
        DESetVirtRect(env, &virt);
        DESetDestRect(env, &dest);
        DESetDetList(env, &list);
        DrawBegin(env);
    }
    void TearDown() override {
        // DrawEnd works on env and the image, so both are released after it; the font master goes
        // last, once the environment it was set on is gone.
        DrawEnd(env);
        FreeDetListHandle(&list);
        FreeDrawEnvPtr(env);
        gdImageDestroy(image);
        if (master) vzcore::FreeFontMaster(master);
    }

    // The colour at a device pixel.
    Rgb At(int x, int y) const {
        // gd returns 0 for a pixel outside the image, so a wrong coordinate reads as white.
        const int c = gdImageGetPixel(image, x, y);
        return {gdImageRed(image, c), gdImageGreen(image, c), gdImageBlue(image, c)};
    }
    // The colour at a virtual point.
    Rgb AtVirtual(int x, int y) const { return At(x, kSize - y); }
    bool Blank() const {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (gdImageGetPixel(image, x, y) != 0) return false;
        return true;
    }
    // The rows and columns holding pixels other than the background.
    struct Ink {
        // Inverted start values: on a blank image right stays -1 and left 200, so right < left
        // tells that nothing was painted.
        int left = kSize, top = kSize, right = -1, bottom = -1;
    };
    Ink InkBox() const {
        Ink k;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (gdImageGetPixel(image, x, y) != 0) {
                    k.left = std::min(k.left, x), k.right = std::max(k.right, x);
                    k.top = std::min(k.top, y), k.bottom = std::max(k.bottom, y);
                }
        return k;
    }

    // A font master with one face; the font instrument uses it.
    FontInst Font(const char *face, INT16 size, INT16 style = 0, Rgb colour = kBlack) {
        if (!master) master = vzcore::AllocFontMaster();
        FontNameInfo info{};
        std::snprintf(info.szFaceName, sizeof info.szFaceName, "%s", face);
        FontInst f{};
        f.color = Colour(colour);
        f.nFontIndex = AddFontToFontMaster(master, &info);
        f.nSize = size;
        f.nFontStyle = style;
        DESetFontMaster(env, master);
        return f;
    }

    gdImagePtr image = nullptr;
    DrawEnvironment *env = nullptr;
    MEMHDL list = nullptr;
    FontMaster *master = nullptr;
};

}  // namespace rastertest
