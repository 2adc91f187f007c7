// Writes generated palette images as GIF (our two coders and libgd's own
// writer) and BMP (with and without the file header), each beside a raw
// dump of its size, palette, transparent index and pixel indices as
// gdImageGetPixel reads them; check_images.py decodes them with PIL.
#include <gd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "de_export.h"

namespace {

// Turns a fixed table of image descriptions into files in one directory. For a row, main has Make
// paint a palette image, then writes the raw dump, two GIFs from our coders, libgd's GIF and, for
// widths divisible by 8, two BMP forms. The pixels depend only on the row, because the random
// sequence is seeded from width and height, so repeated runs give the same pictures. The first row
// with a failed write or encode ends the program with status 1.
struct ImageCase {
    const char *name;
    int width, height, colours;
    // 's' solid, 'r' long runs, 'b' busy, 'd' diagonal bands, 'm' runs of
    // 1 to 300 pixels mostly of one colour, 'x' one colour with a stray
    // pixel every 40000 (the run-length coder's table fills and restarts)
    char pattern;
    bool transparent, interlaced;
};

const ImageCase kCases[] = {
    {"one_pixel", 1, 1, 1, 's', false, false},
    {"two_colours", 7, 3, 2, 'b', false, false},
    {"three_colours", 16, 5, 3, 'r', false, false},
    {"five_colours", 9, 9, 5, 'b', false, false},
    {"sixteen", 33, 17, 16, 'd', false, false},
    {"seventeen", 40, 20, 17, 'b', false, false},
    {"transparent", 24, 12, 6, 'r', true, false},
    {"interlaced_20_rows", 13, 20, 20, 'd', false, true},
    {"interlaced_odd", 5, 11, 4, 'b', true, true},
    {"solid_large", 700, 500, 1, 's', false, false},
    {"long_runs", 640, 480, 4, 'r', false, false},
    {"busy_256", 700, 500, 256, 'b', false, false},
    {"busy_128", 300, 200, 128, 'b', false, true},
    {"bands_200", 640, 480, 200, 'd', false, false},
    {"mixed_runs_2", 320, 200, 2, 'm', false, false},
    {"mixed_runs_8", 333, 211, 8, 'm', false, true},
    {"mixed_runs_64", 640, 480, 64, 'm', true, false},
    {"solid_huge", 4100, 2100, 1, 's', false, false},
    {"sparse_huge", 4100, 2100, 2, 'x', false, false},
    {"sparse_huge_256", 3000, 3000, 200, 'x', false, false},
};

unsigned Lcg(unsigned &state) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

gdImagePtr Make(const ImageCase &c) {
    gdImagePtr im = gdImageCreate(c.width, c.height);
    // Blue is 255 - i, so no two entries of a palette are equal, up to the 256 colours where it
    // reaches 0. Entry 1 is (37, 98, 254).
    for (int i = 0; i < c.colours; ++i) gdImageColorAllocate(im, (i * 37) & 0xFF, (i * 91 + 7) & 0xFF, 255 - i);
    if (c.transparent) gdImageColorTransparent(im, c.colours / 2);
    unsigned state = static_cast<unsigned>(c.width * 31 + c.height);
    // Kept outside the loops so that a run goes on from the end of one row into the next.
    int runLeft = 0, runColour = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int p = 0;
            switch (c.pattern) {
                // Pixels 0 to 996 in reading order get index 0, 997 to 1993 index 1, and so on,
                // wrapping after the last colour.
                case 'r': p = ((y * c.width + x) / 997) % c.colours; break;
                case 'b': p = static_cast<int>(Lcg(state) % static_cast<unsigned>(c.colours)); break;
                case 'd': p = ((x + 3 * y) / 5) % c.colours; break;
                case 'm':
                    if (runLeft == 0) {
                        runLeft = 1 + static_cast<int>(Lcg(state) % 300);
                        // About two runs in three take colour 0; the others draw an index at
                        // random, which may be 0 again.
                        runColour = Lcg(state) % 3 == 0 ? static_cast<int>(Lcg(state) % static_cast<unsigned>(c.colours)) : 0;
                    }
                    --runLeft;
                    p = runColour;
                    break;
                case 'x': p = (y * c.width + x) % 40000 == 39999 ? c.colours - 1 : 0; break;
                default: p = 0;
            }
            gdImageSetPixel(im, x, y, p);
        }
    if (c.interlaced) gdImageInterlace(im, 1);
    return im;
}

bool Save(const std::string &path, const std::vector<BYTE> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed after a short write too, and buffered data
    // that fails to reach the disk counts as a failure.
    return std::fclose(f) == 0 && ok;
}

// Layout: four 16-bit numbers, low byte first, then three bytes per palette entry, then one byte
// per pixel, row by row from the top. The 7 x 3 case with two colours takes 8 + 6 + 21 = 35 bytes.
std::vector<BYTE> Raw(gdImagePtr im) {
    std::vector<BYTE> raw;
    auto put16 = [&](int v) {
        raw.push_back(static_cast<BYTE>(v & 0xFF));
        raw.push_back(static_cast<BYTE>(v >> 8));
    };
    put16(gdImageSX(im));
    put16(gdImageSY(im));
    put16(gdImageColorsTotal(im));
    // gd reports -1 for no transparent colour; adding 1 stores that as 0 and index 3 as 4.
    put16(gdImageGetTransparent(im) + 1);
    for (int i = 0; i < gdImageColorsTotal(im); ++i) {
        raw.push_back(static_cast<BYTE>(gdImageRed(im, i)));
        raw.push_back(static_cast<BYTE>(gdImageGreen(im, i)));
        raw.push_back(static_cast<BYTE>(gdImageBlue(im, i)));
    }
    for (int y = 0; y < gdImageSY(im); ++y)
        for (int x = 0; x < gdImageSX(im); ++x) raw.push_back(static_cast<BYTE>(gdImageGetPixel(im, x, y)));
    return raw;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_cases_dump DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const ImageCase &c : kCases) {
        gdImagePtr im = Make(c);
        const std::string base = dir + "/" + c.name;
        bool ok = Save(base + ".raw", Raw(im));
        for (INT16 lzw : {0, 1}) {
            std::vector<BYTE> gif;
            {
                vzdevice::ByteSink sink(&gif);
                // The call comes before ok, so this coder still runs when an earlier file of the
                // case failed.
                ok = vzdevice::GIFWriteImage(sink, im, lzw) && ok;
            }
            ok = Save(base + (lzw ? ".lzw.gif" : ".rle.gif"), gif) && ok;
        }
        int size = 0;
        void *gd = gdImageGifPtr(im, &size);
        ok = gd && Save(base + ".gd.gif", std::vector<BYTE>(static_cast<BYTE *>(gd), static_cast<BYTE *>(gd) + size)) && ok;
        gdFree(gd);
        if (c.width % 8 == 0) {
            for (bool header : {true, false}) {
                std::vector<BYTE> bmp;
                {
                    vzdevice::ByteSink sink(&bmp);
                    ok = vzdevice::BMPWriteImage(sink, im, header) && ok;
                }
                ok = Save(base + (header ? ".bmp" : ".dib"), bmp) && ok;
            }
        }
        gdImageDestroy(im);
        if (!ok) {
            std::fprintf(stderr, "%s: not written\n", c.name);
            return 1;
        }
        std::printf("%s\n", c.name);
    }
    return 0;
}
