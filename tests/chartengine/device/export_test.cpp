// The BMP and GIF exporters: the bytes of the headers and blocks, the sizes
// of the Part's worked cases, and exports that cannot be completed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../core/graph_fixture.h"
#include "de_export.h"
#include "vz_core.h"

namespace {

using Bytes = std::vector<BYTE>;

// The bytes are unsigned, so the result lies in 0..65535 and never turns negative. Nothing checks
// the index: a caller has to know that b holds at least at + 2 bytes.
INT32 Le16(const Bytes &b, size_t at) { return b[at] | (b[at + 1] << 8); }
// Low half first: the bytes 0x52 0 0 0 read as 82.
INT32 Le32(const Bytes &b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// A palette image of `colours` colours, pixels cycling through them.
gdImagePtr Image(int width, int height, int colours) {
    gdImagePtr im = gdImageCreate(width, height);
    // Colours are allocated in order on an empty palette, so colour i gets index i and the checks
    // can work its components out again. Colour 1 is (10, 20, 199). The masks wrap what would
    // leave a byte: red of colour 30 is 300 & 0xFF = 44.
    for (int i = 0; i < colours; ++i) gdImageColorAllocate(im, (10 * i) & 0xFF, 20 + i / 2, (200 - i) & 0xFF);
    // With no colours the pixels get index 0, which also avoids a division by zero in the modulo.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) gdImageSetPixel(im, x, y, colours ? (x + y) % colours : 0);
    return im;
}

Bytes Gif(gdImagePtr im, INT16 lzw) {
    Bytes out;
    {
        // The inner scope ends the sink before the bytes are returned, so no sink still points at
        // the vector when it is handed back.
        vzdevice::ByteSink sink(&out);
        EXPECT_TRUE(vzdevice::GIFWriteImage(sink, im, lzw));
    }
    return out;
}

Bytes Bmp(gdImagePtr im, bool header) {
    Bytes out;
    {
        vzdevice::ByteSink sink(&out);
        EXPECT_TRUE(vzdevice::BMPWriteImage(sink, im, header));
    }
    return out;
}

// What the colour count fixes in the file. The table is the next power of two, at least 2 entries;
// the packed byte is 0x80 for a global table with the table's bits minus one in both bits 4-6 and
// bits 0-2; the code size is the number of bits but never below 2, the smallest GIF allows.
struct GifLayout {
    int colours;
    BYTE packed;
    int tableEntries;
    BYTE codeSize;
};

TEST(GifBytes, HeaderTableAndCodeSizeFollowTheColourCount) {
    // The counts sit on both sides of the steps: 16 colours fit 4 bits, while 17 need 5, hence 32
    // entries, packed 0x80 | 4 << 4 | 4 = 0xC4 and code size 5.
    const GifLayout cases[] = {
        {1, 0x80, 2, 2}, {2, 0x80, 2, 2}, {3, 0x91, 4, 2}, {5, 0xA2, 8, 3},
        {16, 0xB3, 16, 4}, {17, 0xC4, 32, 5}, {200, 0xF7, 256, 8}, {256, 0xF7, 256, 8},
    };
    for (const GifLayout &c : cases) {
        // Both encodings must give the same layout around the pixel data; only the data blocks may
        // differ.
        for (INT16 lzw : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.colours) + (lzw ? " lzw" : " rle"));
            gdImagePtr im = Image(5, 3, c.colours);
            const Bytes b = Gif(im, lzw);
            // 13 bytes of header and screen descriptor, the table, then 10 bytes of image
            // descriptor and the code size. The assertion stops the test before the indexing below
            // could run past the end.
            ASSERT_GT(b.size(), 13u + 3 * c.tableEntries + 11);
            EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF87a");
            EXPECT_EQ(Le16(b, 6), 5);
            EXPECT_EQ(Le16(b, 8), 3);
            EXPECT_EQ(b[10], c.packed);
            EXPECT_EQ(b[11], 0);
            EXPECT_EQ(b[12], 0);
            // The table: the allocated colours, then zeros.
            for (int i = 0; i < c.tableEntries; ++i) {
                const bool used = i < c.colours;
                EXPECT_EQ(b[13 + 3 * i], used ? (10 * i) & 0xFF : 0) << i;
                EXPECT_EQ(b[15 + 3 * i], used ? (200 - i) & 0xFF : 0) << i;
            }
            const size_t d = 13 + 3 * c.tableEntries;
            // Separator, position 0,0, size 5 x 3 in little-endian words, and flags 0: no table of
            // its own and no interlacing.
            const BYTE descriptor[10] = {0x2C, 0, 0, 0, 0, 5, 0, 3, 0, 0};
            EXPECT_EQ(std::memcmp(&b[d], descriptor, 10), 0);
            EXPECT_EQ(b[d + 10], c.codeSize);
            // The empty block that closes the pixel data, followed by the file trailer.
            EXPECT_EQ(b[b.size() - 2], 0x00);
            EXPECT_EQ(b.back(), 0x3B);
            gdImageDestroy(im);
        }
    }
}

TEST(GifBytes, TransparentAndInterlacedImages) {
    // Three colours take a table of 4 entries, so the extension starts at 13 + 12 = 25.
    gdImagePtr im = Image(4, 20, 3);
    gdImageColorTransparent(im, 2);
    gdImageInterlace(im, 1);
    const Bytes b = Gif(im, 1);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
    const size_t e = 13 + 3 * 4;
    // The graphic control extension: 4 bytes of content, flag 0x01 for a transparent colour, no
    // delay, colour index 2, terminator. It is a GIF89a block, which is why the signature differs
    // from the plain images.
    const BYTE extension[8] = {0x21, 0xF9, 4, 0x01, 0, 0, 2, 0};
    EXPECT_EQ(std::memcmp(&b[e], extension, 8), 0);
    EXPECT_EQ(b[e + 8], 0x2C);
    // The last descriptor byte holds the flags; 0x40 is the interlace bit.
    EXPECT_EQ(b[e + 8 + 9], 0x40);
    gdImageDestroy(im);
}

TEST(BmpBytes, SizesOfThePartsCases) {
    // 14 bytes of file header, 40 of info header, 3 table entries of 4 bytes and 2 rows of 8 make
    // 82; the pixels start at 14 + 40 + 12 = 66. A width of 8 needs no padding.
    gdImagePtr im = Image(8, 2, 3);
    const Bytes b = Bmp(im, true);
    ASSERT_EQ(b.size(), 82u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), 82);
    EXPECT_EQ(Le32(b, 10), 66);
    EXPECT_EQ(Le32(b, 14), 40);
    EXPECT_EQ(Le32(b, 18), 8);
    EXPECT_EQ(Le32(b, 22), 2);
    EXPECT_EQ(Le16(b, 26), 1);
    EXPECT_EQ(Le16(b, 28), 8);
    EXPECT_EQ(Le32(b, 34), 16);
    EXPECT_EQ(Le32(b, 46), 3);
    // Colour 1 as blue, green, red, 0; the first pixel row is the bottom one.
    EXPECT_EQ(b[54 + 4], 199);
    EXPECT_EQ(b[54 + 5], 20);
    EXPECT_EQ(b[54 + 6], 10);
    // Pixel (0, 1) has index 1, while (0, 0) has 0, so a file written top row first would fail
    // here.
    EXPECT_EQ(b[66], (0 + 1) % 3);
    // Without the file header just its 14 bytes go; the rest keeps its size.
    EXPECT_EQ(Bmp(im, false).size(), 82u - 14);
    gdImageDestroy(im);
}

TEST(BmpBytes, AnImageWithoutColoursStillHasOneTableEntry) {
    // One table entry of 4 bytes puts the pixels at 14 + 40 + 4 = 58, and the single row adds 8.
    gdImagePtr im = Image(8, 1, 0);
    const Bytes b = Bmp(im, true);
    EXPECT_EQ(Le32(b, 46), 1);
    EXPECT_EQ(Le32(b, 10), 58);
    EXPECT_EQ(b.size(), 58u + 8);
    gdImageDestroy(im);
}

// Exports of a graph with host data.
INT16 HostValue(INT16 row, INT16 column, REAL *value, void *) {
    *value = row * 10 + column + 1;
    return 1;
}

// A graph whose 2 x 3 values come from a callback and whose area 1 has a colour of its own. The
// colour parts are 16 bits wide and the exports keep the high byte, so 0x1200 turns up as 0x12 in
// a palette.
class GraphExport : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        GraphDataInfo info{};
        info.pfnValue = HostValue;
        info.nRows = 2;
        info.nColumns = 3;
        info.nPages = 1;
        SetGraphDataInfo(graph, &info);
        graph->objAreas[1] = AllocAreaInst();
        graph->objAreas[1]->color.red = 0x1200;
        graph->objAreas[1]->color.green = 0x3400;
        graph->objAreas[1]->color.blue = 0x5600;
    }
    // The process id keeps test processes that run side by side from touching each other's files.
    std::string Path(const char *name) {
        return ::testing::TempDir() + "/i27_" + std::to_string(getpid()) + "_" + name;
    }
    static bool Exists(const std::string &path) {
        FILE *f = std::fopen(path.c_str(), "rb");
        if (f) std::fclose(f);
        return f != nullptr;
    }
};

TEST_F(GraphExport, BmpIntoARamFileWithoutHeader) {
    RamFile *file = nullptr;
    INT32 count = 0;
    ASSERT_EQ(ExportBMPtoRamFile(graph, &file, &count, 100, 50, 0), 0);
    const BYTE *data = GetRamFileBuffer(file);
    const Bytes b(data, data + count);
    // With no file header each field lies 14 bytes earlier than in a BMP file: the colour count at
    // 32 instead of 46. Width 100 is rounded up to the next multiple of 8, so a row takes 104
    // bytes.
    const INT32 colours = Le32(b, 32);
    EXPECT_GE(colours, 1);
    EXPECT_EQ(count, 40 + 4 * colours + 104 * 50);
    EXPECT_EQ(Le32(b, 4), 104);
    EXPECT_EQ(Le32(b, 8), 50);
    // The background fills the image.
    const BYTE index = b[40 + 4 * colours];
    EXPECT_EQ(b[40 + 4 * index + 2], 0x12);
    EXPECT_EQ(b[40 + 4 * index + 1], 0x34);
    EXPECT_EQ(b[40 + 4 * index], 0x56);
    FreeRamFile(file);
}

TEST_F(GraphExport, TransparentGifLeavesTheBackgroundOut) {
    void *block = nullptr;
    INT32 count = 0;
    ASSERT_EQ(ExportGIFtoMemory(graph, &block, &count, 30, 20, 1, 0, nullptr, 1), 0);
    const Bytes b(static_cast<BYTE *>(block), static_cast<BYTE *>(block) + count);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
    // Colour 0 is (255, 255, 254) and is the transparent one.
    EXPECT_EQ(b[13], 255);
    EXPECT_EQ(b[14], 255);
    EXPECT_EQ(b[15], 254);
    // The low three bits n of the packed byte stand for 2 << n entries. The extension follows the
    // table, and its byte 6 is the transparent index.
    const int entries = 2 << (b[10] & 7);
    EXPECT_EQ(b[13 + 3 * entries + 6], 0);
    for (int i = 1; i < entries; ++i) EXPECT_FALSE(b[13 + 3 * i] == 0x12 && b[14 + 3 * i] == 0x34) << i;
    _FreePtr(block, "test", __LINE__);
}

TEST_F(GraphExport, PaletteAllocationStopsWhenTheImageIsFull) {
    ExportPalette palette{};
    // The count claims more colours than a palette image can hold. The export still succeeds, and
    // the last entry, 255, is the palette's own (255, 0, 7).
    palette.nColors = 300;
    for (int i = 0; i < 256; ++i) {
        palette.rgb[i][0] = static_cast<INT16>(i);
        palette.rgb[i][1] = static_cast<INT16>(255 - i);
        palette.rgb[i][2] = 7;
    }
    void *block = nullptr;
    INT32 count = 0;
    ASSERT_EQ(ExportGIFtoMemory(graph, &block, &count, 16, 16, 0, 0, &palette, 0), 0);
    const BYTE *b = static_cast<BYTE *>(block);
    EXPECT_EQ(b[10], 0xF7);
    EXPECT_EQ(b[13 + 3 * 255], 255);
    EXPECT_EQ(b[13 + 3 * 255 + 1], 0);
    _FreePtr(block, "test", __LINE__);
}

TEST_F(GraphExport, BadSizesAndPathsLeaveNothing) {
    RamFile *file = nullptr;
    INT32 count = 0;
    const std::string bad = Path("missing_dir/chart.gif");
    // The exports run while this array is being built, in the order written. 32765 rounded up to a
    // multiple of 8 is 32768, one more than an INT16 holds, so it counts as a bad size.
    const struct {
        const char *name;
        INT16 status;
        INT16 got;
    } cases[] = {
        {"bmp width 0", 10, ExportBMP(graph, Path("w0.bmp").c_str(), 0, 10)},
        {"gif height 0", 10, ExportGIF(graph, Path("h0.gif").c_str(), 10, 0, 0, 0, nullptr, 1)},
        {"bmp width rounds past INT16", 10, ExportBMPtoRamFile(graph, &file, &count, 32765, 1, 1)},
        {"unwritable path", 21, ExportGIF(graph, bad.c_str(), 10, 10, 0, 0, nullptr, 1)},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.status) << c.name;
    EXPECT_FALSE(Exists(Path("w0.bmp")));
    EXPECT_FALSE(Exists(Path("h0.gif")));
    EXPECT_EQ(file, nullptr);
}

TEST_F(GraphExport, PathExportsWriteWholeFiles) {
    const std::string gif = Path("ok.gif"), bmp = Path("ok.bmp");
    ASSERT_EQ(ExportGIF(graph, gif.c_str(), 40, 30, 0, 1, nullptr, 0), 0);
    ASSERT_EQ(ExportBMP(graph, bmp.c_str(), 41, 30), 0);
    FILE *f = std::fopen(bmp.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Room for the largest result: 54 + 4 * 256 + 48 * 30 = 2518 bytes. Width 41 is stored as rows
    // of 48.
    std::vector<BYTE> bytes(4096);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::remove(gif.c_str());
    std::remove(bmp.c_str());
    ASSERT_GE(size, 54u);
    // As many table entries as the drawing allocated colours.
    const INT32 colours = bytes[46] | bytes[47] << 8 | bytes[48] << 16 | bytes[49] << 24;
    EXPECT_GE(colours, 1);
    EXPECT_EQ(static_cast<INT32>(size), 54 + 4 * colours + 48 * 30);
}

// Exporting over an existing file leaves exactly the new image in it,
// whether the old file was longer or shorter, and the same bytes as an
// export into memory.
TEST_F(GraphExport, PathExportsReplaceWhatTheFileHeld) {
    const std::string gif = Path("again.gif");
    void *block = nullptr;
    INT32 count = 0;
    ASSERT_EQ(ExportGIFtoMemory(graph, &block, &count, 60, 40, 0, 0, nullptr, 1), 0);
    const std::vector<BYTE> want(static_cast<BYTE *>(block), static_cast<BYTE *>(block) + count);
    _FreePtr(block, "test", __LINE__);
    // An old file that is longer shows whether its tail is cut off; one of equal length could not
    // show that by its size.
    for (const size_t before : {size_t{100000}, size_t{3}, want.size()}) {
        {
            // The stream has to be closed before the export opens the same path, otherwise
            // buffered bytes could land on top of the image.
            std::ofstream old(gif, std::ios::binary);
            old << std::string(before, 'x');
        }
        ASSERT_EQ(ExportGIF(graph, gif.c_str(), 60, 40, 0, 0, nullptr, 1), 0);
        std::ifstream in(gif, std::ios::binary);
        const std::vector<BYTE> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, want) << "over " << before << " bytes";
    }
    std::remove(gif.c_str());
}

// A RAM file that cannot grow while the image is written answers 8, and
// the RAM file is gone; every grant limit ends in 0 or 8.
TEST_F(GraphExport, OutOfMemoryAtEveryStep) {
    bool done = false;
    int failures = 0;
    for (int grants = 0; !done && grants < 400; ++grants) {
        RamFile *file = nullptr;
        INT32 count = 0;
        // Each round allows one grant more than the last, so the failure moves on through the
        // export step by step until one succeeds. The limit is lifted straight after the call,
        // because the checks and the clean-up need the heap too.
        vzcore::SetHeapGrantLimit(grants);
        const INT16 status = ExportBMPtoRamFile(graph, &file, &count, 200, 200, 1);
        vzcore::SetHeapGrantLimit(-1);
        ASSERT_TRUE(status == 0 || status == 8) << grants << ": " << status;
        EXPECT_EQ(file != nullptr, status == 0);
        if (file) FreeRamFile(file);
        failures += status == 8;
        done = status == 0;
    }
    // Success must come within 400 grants, and at least one round must have failed, or the limit
    // was never felt.
    EXPECT_TRUE(done);
    EXPECT_GT(failures, 0);
}

}  // namespace
