// BMP and GIF export: the chart drawn into a fresh palette image through a
// private environment, written by our own writers into a stream.
#include <algorithm>
#include <cstring>
#include <new>

#include "de_export.h"
#include "drawenv.h"
#include "graph.h"

namespace {

constexpr char kModule[] = "Gifout";
constexpr INT16 kOutOfMemory = 8;
constexpr INT16 kOutOfRange = 10;
constexpr INT16 kCannotOpen = 21;

constexpr int kMaxCodes = 4096;
constexpr int kHashSize = 5003;
constexpr int kHashShift = 4;   // 8 minus the doublings that take 5003 to 65536
constexpr int kLZWBlock = 254;
constexpr int kRunBlock = 255;

}  // namespace

namespace vzdevice {

void ByteSink::PutBytes(const void *data, INT32 n) {
    const BYTE *p = static_cast<const BYTE *>(data);
    for (INT32 i = 0; i < n; ++i) Put(p[i]);
}

bool ByteSink::Flush() {
    if (used_ > 0 && !failed_) {
        if (memory_)
            memory_->insert(memory_->end(), buffer_, buffer_ + used_);
        else if (!stream_ || IOwrite(stream_, buffer_, used_) != used_)
            failed_ = true;
    }
    used_ = 0;
    return !failed_;
}

struct GIFEncoder {
    gdImagePtr image;
    INT32 width;
    INT32 height;
    // Pixel cursor: column, row and interlace pass.
    INT32 curX;
    INT32 curY;
    INT32 pass;
    bool interlaced;
    INT32 pixelsLeft;
    // Codes as the decoder sees them: width, next free code, and whether
    // the last code was a clear (the code after it defines no entry).
    int initBits;
    int codeBits;
    int clearCode;
    int endCode;
    int nextFree;
    bool afterClear;
    // Bit accumulator and the current sub-block.
    UINT32 accumulator;
    int accBits;
    int blockLimit;
    BYTE block[256];
    int blockUsed;
    // LZW string table: keys (pixel << 12) + prefix, and their codes.
    INT32 hashKeys[kHashSize];
    UINT16 hashCodes[kHashSize];
    // Codes of the repetitions of the current run's pixel, by length.
    UINT16 runCodes[kMaxCodes + 1];
};

GIFEncoder *AllocGIFEncoder(gdImagePtr image) {
    auto *encoder = static_cast<GIFEncoder *>(_AllocPtrClear(sizeof(GIFEncoder), kModule, __LINE__));
    if (!encoder) return nullptr;
    encoder->image = image;
    encoder->width = gdImageSX(image);
    encoder->height = gdImageSY(image);
    encoder->interlaced = gdImageGetInterlaced(image) != 0;
    encoder->pixelsLeft = encoder->width * encoder->height;
    return encoder;
}

void FreeGIFEncoder(GIFEncoder *encoder) {
    if (encoder) _FreePtr(encoder, kModule, __LINE__);
}

namespace {

// The next pixel in GIF order (interlaced: the four passes); -1 at the end.
int NextPixel(GIFEncoder &e) {
    if (e.pixelsLeft == 0) return -1;
    const int pixel = gdImagePalettePixel(e.image, e.curX, e.curY);
    --e.pixelsLeft;
    if (++e.curX == e.width) {
        e.curX = 0;
        if (!e.interlaced) {
            ++e.curY;
        } else {
            static constexpr int kStep[4] = {8, 8, 4, 2};
            static constexpr int kStart[4] = {0, 4, 2, 1};
            e.curY += kStep[e.pass];
            while (e.curY >= e.height && e.pass < 3) e.curY = kStart[++e.pass];
        }
    }
    return pixel;
}

void FlushBlock(GIFEncoder &e, ByteSink &sink) {
    if (e.blockUsed == 0) return;
    sink.Put(static_cast<BYTE>(e.blockUsed));
    sink.PutBytes(e.block, e.blockUsed);
    e.blockUsed = 0;
}

void PutCodeByte(GIFEncoder &e, ByteSink &sink, BYTE b) {
    e.block[e.blockUsed++] = b;
    if (e.blockUsed == e.blockLimit) FlushBlock(e, sink);
}

void WriteBits(GIFEncoder &e, ByteSink &sink, int code) {
    e.accumulator |= static_cast<UINT32>(code) << e.accBits;
    e.accBits += e.codeBits;
    while (e.accBits >= 8) {
        PutCodeByte(e, sink, static_cast<BYTE>(e.accumulator & 0xFF));
        e.accumulator >>= 8;
        e.accBits -= 8;
    }
}

// A code as the decoder reads it: every code after the first one past a
// clear defines the next table entry, and the width grows when the next
// free code no longer fits.
void EmitCode(GIFEncoder &e, ByteSink &sink, int code) {
    WriteBits(e, sink, code);
    if (e.afterClear) {
        e.afterClear = false;
        return;
    }
    if (e.nextFree < kMaxCodes) {
        ++e.nextFree;
        if (e.nextFree == (1 << e.codeBits) && e.codeBits < 12) ++e.codeBits;
    }
}

void EmitClear(GIFEncoder &e, ByteSink &sink) {
    WriteBits(e, sink, e.clearCode);
    e.codeBits = e.initBits;
    e.nextFree = e.clearCode + 2;
    e.afterClear = true;
}

void StartCoding(GIFEncoder &e, int initBits, int blockLimit) {
    e.initBits = initBits;
    e.codeBits = initBits;
    e.clearCode = 1 << (initBits - 1);
    e.endCode = e.clearCode + 1;
    e.nextFree = e.clearCode + 2;
    e.afterClear = false;
    e.accumulator = 0;
    e.accBits = 0;
    e.blockLimit = blockLimit;
    e.blockUsed = 0;
}

void FinishCoding(GIFEncoder &e, ByteSink &sink) {
    WriteBits(e, sink, e.endCode);
    if (e.accBits > 0) PutCodeByte(e, sink, static_cast<BYTE>(e.accumulator & 0xFF));
    e.accBits = 0;
    FlushBlock(e, sink);
}

}  // namespace

void GIFCompressLZW(GIFEncoder &e, ByteSink &sink, int initBits) {
    StartCoding(e, initBits, kLZWBlock);
    std::fill(std::begin(e.hashKeys), std::end(e.hashKeys), -1);
    int freeCode = e.clearCode + 2;
    EmitClear(e, sink);
    int prefix = NextPixel(e);
    if (prefix < 0) {
        FinishCoding(e, sink);
        return;
    }
    for (int pixel; (pixel = NextPixel(e)) >= 0;) {
        const INT32 key = (static_cast<INT32>(pixel) << 12) + prefix;
        int slot = (pixel << kHashShift) ^ prefix;
        const int step = slot == 0 ? 1 : kHashSize - slot;
        bool found = false;
        while (e.hashKeys[slot] >= 0) {
            if (e.hashKeys[slot] == key) {
                found = true;
                break;
            }
            slot -= step;
            if (slot < 0) slot += kHashSize;
        }
        if (found) {
            prefix = e.hashCodes[slot];
            continue;
        }
        EmitCode(e, sink, prefix);
        prefix = pixel;
        if (freeCode < kMaxCodes) {
            e.hashKeys[slot] = key;
            e.hashCodes[slot] = static_cast<UINT16>(freeCode++);
        } else {
            std::fill(std::begin(e.hashKeys), std::end(e.hashKeys), -1);
            freeCode = e.clearCode + 2;
            EmitClear(e, sink);
        }
    }
    EmitCode(e, sink, prefix);
    FinishCoding(e, sink);
}

namespace {

// One run of `length` pixels of one colour. The pixel code comes first;
// each following code is the next free one, which the decoder takes for
// the last string plus its own first pixel: a repetition one longer than
// the last. A shorter remainder uses the repetition code learnt for it.
// When the table is full a clear starts the repetitions afresh.
void EmitRun(GIFEncoder &e, ByteSink &sink, int pixel, INT32 length) {
    while (length > 0) {
        if (e.nextFree >= kMaxCodes) EmitClear(e, sink);
        EmitCode(e, sink, pixel);
        --length;
        int last = 1;
        e.runCodes[1] = static_cast<UINT16>(pixel);
        while (length > 0 && e.nextFree < kMaxCodes) {
            if (length > last) {
                const int code = e.nextFree;
                e.runCodes[last + 1] = static_cast<UINT16>(code);
                EmitCode(e, sink, code);
                length -= ++last;
            } else {
                EmitCode(e, sink, e.runCodes[length]);
                length = 0;
            }
        }
    }
}

}  // namespace

void GIFCompressRunLength(GIFEncoder &e, ByteSink &sink, int initBits) {
    StartCoding(e, initBits, kRunBlock);
    EmitClear(e, sink);
    int runPixel = NextPixel(e);
    INT32 runLength = runPixel >= 0 ? 1 : 0;
    for (int pixel; (pixel = NextPixel(e)) >= 0;) {
        if (pixel == runPixel) {
            ++runLength;
            continue;
        }
        EmitRun(e, sink, runPixel, runLength);
        runPixel = pixel;
        runLength = 1;
    }
    if (runLength > 0) EmitRun(e, sink, runPixel, runLength);
    FinishCoding(e, sink);
}

bool GIFWriteImage(ByteSink &sink, gdImagePtr image, INT16 useLZW) {
    if (!image || gdImageTrueColor(image)) return false;
    const int colours = gdImageColorsTotal(image);
    int bits = 1;
    while (bits < 8 && (1 << bits) < colours) ++bits;
    const int transparent = gdImageGetTransparent(image);
    const INT32 width = gdImageSX(image), height = gdImageSY(image);
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return false;

    sink.PutBytes(transparent >= 0 ? "GIF89a" : "GIF87a", 6);
    sink.Put16(width);
    sink.Put16(height);
    sink.Put(static_cast<BYTE>(0x80 | ((bits - 1) << 4) | (bits - 1)));
    sink.Put(0);
    sink.Put(0);
    for (int i = 0; i < (1 << bits); ++i) {
        const bool used = i < colours;
        sink.Put(static_cast<BYTE>(used ? gdImageRed(image, i) : 0));
        sink.Put(static_cast<BYTE>(used ? gdImageGreen(image, i) : 0));
        sink.Put(static_cast<BYTE>(used ? gdImageBlue(image, i) : 0));
    }
    if (transparent >= 0) {
        const BYTE extension[8] = {0x21, 0xF9, 4, 0x01, 0, 0, static_cast<BYTE>(transparent), 0};
        sink.PutBytes(extension, sizeof extension);
    }
    sink.Put(0x2C);
    sink.Put16(0);
    sink.Put16(0);
    sink.Put16(width);
    sink.Put16(height);
    sink.Put(gdImageGetInterlaced(image) ? 0x40 : 0);
    const int codeSize = std::max(bits, 2);
    sink.Put(static_cast<BYTE>(codeSize));

    GIFEncoder *encoder = AllocGIFEncoder(image);
    if (!encoder) return false;
    if (useLZW)
        GIFCompressLZW(*encoder, sink, codeSize + 1);
    else
        GIFCompressRunLength(*encoder, sink, codeSize + 1);
    FreeGIFEncoder(encoder);
    sink.Put(0);
    sink.Put(0x3B);
    return sink.Flush();
}

// Readers take a colour count of 0 for 256, so an image without colours
// still gets one (black) table entry.
bool BMPWriteImage(ByteSink &sink, gdImagePtr image, bool withFileHeader) {
    if (!image || gdImageTrueColor(image)) return false;
    const INT32 width = gdImageSX(image), height = gdImageSY(image);
    if (width % 8 != 0) return false;
    const INT32 colours = std::max(gdImageColorsTotal(image), 1);
    const INT32 pixelBytes = width * height;
    const INT32 headerBytes = 54 + 4 * colours;
    if (withFileHeader) {
        sink.PutBytes("BM", 2);
        sink.Put32(headerBytes + pixelBytes);
        sink.Put16(0);
        sink.Put16(0);
        sink.Put32(headerBytes);
    }
    sink.Put32(40);
    sink.Put32(width);
    sink.Put32(height);
    sink.Put16(1);
    sink.Put16(8);
    sink.Put32(0);
    sink.Put32(pixelBytes);
    sink.Put32(0);
    sink.Put32(0);
    sink.Put32(colours);
    sink.Put32(0);
    for (INT32 i = 0; i < colours; ++i) {
        const bool used = i < gdImageColorsTotal(image);
        sink.Put(static_cast<BYTE>(used ? gdImageBlue(image, i) : 0));
        sink.Put(static_cast<BYTE>(used ? gdImageGreen(image, i) : 0));
        sink.Put(static_cast<BYTE>(used ? gdImageRed(image, i) : 0));
        sink.Put(0);
    }
    for (INT32 y = height - 1; y >= 0; --y)
        for (INT32 x = 0; x < width; ++x) sink.Put(static_cast<BYTE>(gdImagePalettePixel(image, x, y)));
    return sink.Flush();
}

}  // namespace vzdevice

namespace {

struct ExportSettings {
    bool bmp;
    INT16 transparent;
    INT16 interlaced;
    const ExportPalette *palette;
    INT16 useLZW;
};

// The image an export draws into: width x height, the transparent colour
// and the palette's colours allocated first for a GIF.
gdImagePtr MakeImage(INT32 width, INT32 height, const ExportSettings &s) {
    gdImagePtr image = gdImageCreate(width, height);
    if (!image || s.bmp) return image;
    if (s.transparent) {
        const int colour = gdImageColorAllocate(image, 255, 255, 254);
        gdImageColorTransparent(image, colour);
        gdImageFilledRectangle(image, 0, 0, width - 1, height - 1, colour);
    }
    if (s.palette) {
        const INT16 n = std::min<INT16>(s.palette->nColors, 256);
        for (INT16 i = 0; i < n; ++i) {
            const INT16 *rgb = s.palette->rgb[i];
            if (gdImageColorAllocate(image, rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF) < 0) break;
        }
    }
    return image;
}

// Draws the graph into the image. What the drawing answers is not looked
// at: the image is written as far as it was drawn.
bool DrawInto(gdImagePtr image, Graph *graph, const ExportSettings &s) {
    DrawEnvironment *env = AllocDrawEnvPtr(nullptr, 0);
    if (!env) return false;
    const Rect32 dest = {0, 0, gdImageSX(image) - 1, gdImageSY(image) - 1};
    DESetDestRect(env, &dest);
    DESetPortInfo(env, image, kPortKindExport);
    env->nDrawProcsMode = kProcsRasterExport;
    DrawBegin(env);
    DrawTheGraph(env, graph, 1, s.bmp || !s.transparent ? 1 : 0, 1);
    DrawEnd(env);
    FreeDrawEnvPtr(env);
    return true;
}

// The image width of an export (a BMP's rounded up to a multiple of 8), or
// -1 when the size cannot be made.
INT32 ImageWidth(INT16 width, INT16 height, const ExportSettings &s) {
    if (width < 1 || height < 1) return -1;
    const INT32 w = s.bmp ? (static_cast<INT32>(width) + 7) & ~7 : width;
    return w > 32767 ? -1 : w;
}

// Checked before any stream is opened, so that a refused export touches
// no file.
INT16 ArgumentStatus(Graph *graph, INT16 width, INT16 height, const ExportSettings &s) {
    if (!graph) return kOutOfMemory;
    return ImageWidth(width, height, s) < 0 ? kOutOfRange : 0;
}

// Draws and writes into an open stream; a status (not the drawing's).
INT16 ExportIntoStream(IOStream *stream, Graph *graph, INT16 width, INT16 height, const ExportSettings &s,
                       bool withFileHeader) {
    if (const INT16 status = ArgumentStatus(graph, width, height, s)) return status;
    const INT32 w = ImageWidth(width, height, s);
    gdImagePtr image = MakeImage(w, height, s);
    if (!image) return kOutOfMemory;
    if (!DrawInto(image, graph, s)) {
        gdImageDestroy(image);
        return kOutOfMemory;
    }
    if (!s.bmp && s.interlaced) gdImageInterlace(image, 1);
    vzdevice::ByteSink sink(stream);
    const bool written =
        s.bmp ? vzdevice::BMPWriteImage(sink, image, withFileHeader) : vzdevice::GIFWriteImage(sink, image, s.useLZW);
    gdImageDestroy(image);
    if (written) return 0;
    // A RAM file that cannot grow is out of memory; a disk file fell short.
    return stream->bRamFile ? kOutOfMemory : kCannotOpen;
}

// Into a new RAM file, which is handed back with its size; the file is
// released on failure.
INT16 ExportToRamFile(Graph *graph, INT16 width, INT16 height, const ExportSettings &s, bool withFileHeader,
                      RamFile **ramFile, INT32 *byteCount) {
    if (const INT16 status = ArgumentStatus(graph, width, height, s)) return status;
    RamFile *file = AllocRamFile(0);
    if (!file) return kOutOfMemory;
    IOStream stream;
    std::memset(&stream, 0, sizeof stream);
    if (IOopen(&stream, GetRamFileName(file), nullptr, 1) != 0) {
        FreeRamFile(file);
        return kCannotOpen;
    }
    const INT16 status = ExportIntoStream(&stream, graph, width, height, s, withFileHeader);
    const INT32 size = IOseek(&stream, 0, 1);
    IOclose(&stream);
    if (status) {
        FreeRamFile(file);
        return status;
    }
    *ramFile = file;
    *byteCount = size;
    return 0;
}

// Onto a disk path; a failed export leaves no file behind.
INT16 ExportToPath(Graph *graph, const char *path, INT16 width, INT16 height, const ExportSettings &s) {
    if (!path) return kCannotOpen;
    if (const INT16 status = ArgumentStatus(graph, width, height, s)) return status;
    IOStream stream;
    std::memset(&stream, 0, sizeof stream);
    if (IOopen(&stream, path, nullptr, 1) != 0) return kCannotOpen;
    INT16 status = ExportIntoStream(&stream, graph, width, height, s, true);
    if (IOclose(&stream) != 0 && status == 0) status = kCannotOpen;
    if (status) IOdelete(path);
    return status;
}

ExportSettings BmpSettings() { return {true, 0, 0, nullptr, 0}; }

ExportSettings GifSettings(INT16 transparent, INT16 interlaced, const ExportPalette *palette, INT16 useLZW) {
    return {false, transparent, interlaced, palette, useLZW};
}

}  // namespace

extern "C" {

INT16 DoBMPExportUsingGDDraw(IOStream *stream, Graph *graph, INT16 width, INT16 height, INT16 withFileHeader) {
    if (!stream) return kCannotOpen;
    return ExportIntoStream(stream, graph, width, height, BmpSettings(), withFileHeader != 0);
}

INT16 ExportBMP(Graph *graph, const char *path, INT16 width, INT16 height) {
    return ExportToPath(graph, path, width, height, BmpSettings());
}

INT16 ExportBMPtoRamFile(Graph *graph, RamFile **ramFile, INT32 *byteCount, INT16 width, INT16 height,
                         INT16 withFileHeader) {
    if (!ramFile || !byteCount) return 7;
    return ExportToRamFile(graph, width, height, BmpSettings(), withFileHeader != 0, ramFile, byteCount);
}

INT16 DoGIFExportUsingGDDraw(IOStream *stream, Graph *graph, INT16 width, INT16 height, INT16 transparent,
                             INT16 interlaced, const ExportPalette *palette, INT16 useLZW) {
    if (!stream) return kCannotOpen;
    return ExportIntoStream(stream, graph, width, height, GifSettings(transparent, interlaced, palette, useLZW),
                            false);
}

INT16 ExportGIF(Graph *graph, const char *path, INT16 width, INT16 height, INT16 transparent, INT16 interlaced,
                const ExportPalette *palette, INT16 useLZW) {
    return ExportToPath(graph, path, width, height, GifSettings(transparent, interlaced, palette, useLZW));
}

INT16 ExportGIFtoMemory(Graph *graph, void **block, INT32 *byteCount, INT16 width, INT16 height,
                        INT16 transparent, INT16 interlaced, const ExportPalette *palette, INT16 useLZW) {
    if (!block || !byteCount) return 7;
    RamFile *file = nullptr;
    INT32 size = 0;
    const INT16 status = ExportToRamFile(graph, width, height, GifSettings(transparent, interlaced, palette, useLZW),
                                         false, &file, &size);
    if (status) return status;
    void *copy = _AllocPtr(std::max<INT32>(size, 1), kModule, __LINE__);
    if (copy) std::memcpy(copy, GetRamFileBuffer(file), static_cast<size_t>(size));
    FreeRamFile(file);
    if (!copy) return kOutOfMemory;
    *block = copy;
    *byteCount = size;
    return 0;
}

}  // extern "C"
