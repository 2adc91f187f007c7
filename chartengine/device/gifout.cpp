// BMP and GIF export: the chart drawn into a fresh palette image through a
// private environment, written by our own writers into a stream.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "de_export.h"
#include "de_raster.h"
#include "drawenv.h"
#include "graph.h"
#include "vz_codes.h"
#include "winsave.h"

namespace {

constexpr char kModule[] = "Gifout";
using vzcodes::kOutOfMemory;
using vzcodes::kBadArgument;
constexpr INT16 kCannotOpen = vzcodes::kFileFailed;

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
    // Run-length coder: the run being gathered, the pixel whose
    // repetitions the decoder's table holds and the longest of them, and
    // the codes written since the last clear with the counts at which the
    // width grows and the next clear falls.
    int runPixel;
    INT32 runCount;
    int tablePixel;
    INT32 tableMax;
    bool justCleared;
    int repBase;             // the code of the repetition of length 2
    INT32 outCount;
    INT32 bump;
    INT32 bumpInit;
    INT32 clearAfter;
    INT32 clearAfterInit;
    INT32 maxCodes;          // codes between clears before the table fills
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

namespace {

// The LZW string table as a hash of (pixel << 12) + prefix keys: any
// palette. Find remembers the slot where a missing string goes.
class HashedStrings {
public:
    explicit HashedStrings(GIFEncoder &e) : e_(e) {}
    void Reset() { std::fill(std::begin(e_.hashKeys), std::end(e_.hashKeys), -1); }
    int Find(int prefix, int pixel) {
        key_ = (static_cast<INT32>(pixel) << 12) + prefix;
        slot_ = (pixel << kHashShift) ^ prefix;
        const int step = slot_ == 0 ? 1 : kHashSize - slot_;
        while (e_.hashKeys[slot_] >= 0) {
            if (e_.hashKeys[slot_] == key_) return e_.hashCodes[slot_];
            slot_ -= step;
            if (slot_ < 0) slot_ += kHashSize;
        }
        return -1;
    }
    void Add(int code) {
        e_.hashKeys[slot_] = key_;
        e_.hashCodes[slot_] = static_cast<UINT16>(code);
    }
    INT32 Skip(int &, const unsigned char *, INT32) { return 0; }

private:
    GIFEncoder &e_;
    INT32 key_ = 0;
    int slot_ = 0;
};

// The same table as one row of next codes per code, for small palettes
// whose pixels all lie below the first control code: one load per pixel.
// A code's row is emptied when the code is given out, so a reset empties
// only the rows of the single pixels.
//
// Flat areas make strings that end in long repetitions of one pixel: a
// code c, c and p, c and p p, ... Such a chain is listed in order of length
// (only its last member lacks its next one), so a run of p after any member
// takes the longest member it reaches in one step, where matching pixel by
// pixel would end on the same code. Chains live in one pool; one that
// outgrows its place moves to the pool's end with twice the room, and a
// code that finds no room belongs to no chain (its strings are matched
// pixel by pixel).
constexpr int kNoChain = 0xFFFF;
constexpr size_t kChainPool = size_t{8} * kMaxCodes;
constexpr int kFirstChainRoom = 8;

// Nothing is read before it is written, so each thread keeps its tables
// from image to image instead of allocating them afresh.
struct DenseTables {
    std::vector<UINT16> next;
    std::vector<BYTE> lastPixel;    // of each code's string
    std::vector<UINT16> chainOf;    // the chain a code belongs to, by its first code
    std::vector<UINT16> place;      // the code's place in its chain
    std::vector<UINT32> start;      // by first code: the chain in the pool, its length and room
    std::vector<UINT16> length;
    std::vector<UINT16> room;
    std::vector<UINT16> pool;
};

DenseTables &ThreadTables(int roots) {
    thread_local DenseTables t;
    const auto grow = [](auto &v, size_t n) {
        if (v.size() < n) v.resize(n);
    };
    grow(t.next, static_cast<size_t>(kMaxCodes) * roots);
    for (auto *v : {&t.chainOf, &t.place, &t.length, &t.room}) grow(*v, kMaxCodes);
    grow(t.lastPixel, kMaxCodes);
    grow(t.start, kMaxCodes);
    grow(t.pool, kChainPool);
    return t;
}

class DenseStrings {
public:
    // The tables' storage is taken once: an address of thread-local data
    // would otherwise be looked up again inside the pixel loop.
    explicit DenseStrings(int roots) : DenseStrings(roots, ThreadTables(roots)) {}
    void Reset() {
        std::fill(t_.next, t_.next + roots_ * roots_, UINT16{0});
        used_ = 0;
        for (int p = 0; p < roots_; ++p) {
            t_.lastPixel[p] = static_cast<BYTE>(p);
            StartChain(p);
        }
    }
    int Find(int prefix, int pixel) {
        prefix_ = prefix;
        pixel_ = pixel;
        at_ = static_cast<size_t>(prefix) * roots_ + pixel;
        const int code = t_.next[at_];
        return code ? code : -1;
    }
    void Add(int code) {
        t_.next[at_] = static_cast<UINT16>(code);
        std::fill_n(t_.next + static_cast<ptrdiff_t>(code) * roots_, roots_, UINT16{0});
        t_.lastPixel[code] = static_cast<BYTE>(pixel_);
        const int chain = t_.chainOf[prefix_];
        if (t_.lastPixel[prefix_] == pixel_ && chain != kNoChain && Append(chain, code)) return;
        StartChain(code);
    }
    // Follows the pixels from `pixels` (n of them, the first one included)
    // along the prefix's chain; how many it took.
    INT32 Skip(int &prefix, const unsigned char *pixels, INT32 n) {
        const int chain = t_.chainOf[prefix];
        if (chain == kNoChain || t_.lastPixel[prefix] != pixels[0]) return 0;
        const int place = t_.place[prefix];
        const INT32 taken = SameBytes(pixels, std::min<INT32>(n, t_.length[chain] - 1 - place));
        if (taken > 0) prefix = t_.pool[t_.start[chain] + place + taken];
        return taken;
    }

private:
    // A chain of the one code, when the pool has room.
    void StartChain(int code) {
        t_.chainOf[code] = kNoChain;
        if (used_ + kFirstChainRoom > kChainPool) return;
        t_.chainOf[code] = static_cast<UINT16>(code);
        t_.place[code] = 0;
        t_.start[code] = static_cast<UINT32>(used_);
        t_.length[code] = 1;
        t_.room[code] = kFirstChainRoom;
        t_.pool[used_] = static_cast<UINT16>(code);
        used_ += kFirstChainRoom;
    }
    // The code after the chain's last member; false without room.
    bool Append(int chain, int code) {
        if (t_.pool[t_.start[chain] + t_.length[chain] - 1] != prefix_) return false;
        if (t_.length[chain] == t_.room[chain]) {
            const size_t room = size_t{2} * t_.room[chain];
            if (used_ + room > kChainPool || room > kMaxCodes) return false;
            std::copy_n(t_.pool + t_.start[chain], t_.length[chain], t_.pool + used_);
            t_.start[chain] = static_cast<UINT32>(used_);
            t_.room[chain] = static_cast<UINT16>(room);
            used_ += room;
        }
        t_.chainOf[code] = static_cast<UINT16>(chain);
        t_.place[code] = t_.length[chain];
        t_.pool[t_.start[chain] + t_.length[chain]++] = static_cast<UINT16>(code);
        return true;
    }
    // How many of the first n bytes equal the first.
    static INT32 SameBytes(const unsigned char *p, INT32 n) {
        INT32 k = 0;
        if (n >= 8) {
            const uint64_t pattern = p[0] * 0x0101010101010101ull;
            for (; k + 8 <= n; k += 8) {
                uint64_t word;
                std::memcpy(&word, p + k, 8);
                if (const uint64_t diff = word ^ pattern)
                    return k + (std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                            : std::countl_zero(diff)) /
                                   8;
            }
        }
        while (k < n && p[k] == p[0]) ++k;
        return k;
    }

    // Raw views of a thread's DenseTables, sized before the coding starts.
    struct Views {
        UINT16 *next;
        BYTE *lastPixel;
        UINT16 *chainOf;
        UINT16 *place;
        UINT32 *start;
        UINT16 *length;
        UINT16 *room;
        UINT16 *pool;
    };

    DenseStrings(int roots, DenseTables &t)
        : roots_(roots),
          t_{t.next.data(), t.lastPixel.data(), t.chainOf.data(), t.place.data(),
             t.start.data(), t.length.data(), t.room.data(), t.pool.data()} {}

    int roots_;
    Views t_;
    size_t used_ = 0;
    size_t at_ = 0;
    int prefix_ = 0;
    int pixel_ = 0;
};

// The image's rows in the order the GIF holds them (interlaced: the four
// passes).
std::vector<const unsigned char *> RowsInOrder(const GIFEncoder &e) {
    std::vector<const unsigned char *> rows;
    rows.reserve(static_cast<size_t>(e.height));
    if (!e.interlaced) {
        for (INT32 y = 0; y < e.height; ++y) rows.push_back(e.image->pixels[y]);
        return rows;
    }
    static constexpr int kStep[4] = {8, 8, 4, 2};
    static constexpr int kStart[4] = {0, 4, 2, 1};
    for (int pass = 0; pass < 4; ++pass)
        for (INT32 y = kStart[pass]; y < e.height; y += kStep[pass]) rows.push_back(e.image->pixels[y]);
    return rows;
}

// Whether every pixel is below a power of two: the bits of all of them
// or-ed together, eight at a time.
bool PixelsBelow(const GIFEncoder &e, int powerOfTwo) {
    uint64_t bits = 0;
    for (INT32 y = 0; y < e.height; ++y) {
        const unsigned char *row = e.image->pixels[y];
        INT32 x = 0;
        for (; x + 8 <= e.width; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            bits |= word;
        }
        for (; x < e.width; ++x) bits |= row[x];
    }
    const uint64_t high = (0xFFu & ~static_cast<unsigned>(powerOfTwo - 1)) * 0x0101010101010101ull;
    return (bits & high) == 0;
}

template <typename Strings>
void CompressLZW(GIFEncoder &e, ByteSink &sink, Strings &strings) {
    strings.Reset();
    int freeCode = e.clearCode + 2;
    EmitClear(e, sink);
    int prefix = -1;
    for (const unsigned char *row : RowsInOrder(e)) {
        for (INT32 x = 0; x < e.width; ++x) {
            const int pixel = row[x];
            if (prefix < 0) {
                prefix = pixel;
                continue;
            }
            if (const INT32 taken = strings.Skip(prefix, row + x, e.width - x)) {
                x += taken - 1;
                continue;
            }
            const int code = strings.Find(prefix, pixel);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            EmitCode(e, sink, prefix);
            prefix = pixel;
            if (freeCode < kMaxCodes) {
                strings.Add(freeCode++);
            } else {
                strings.Reset();
                freeCode = e.clearCode + 2;
                EmitClear(e, sink);
            }
        }
    }
    if (prefix >= 0) EmitCode(e, sink, prefix);
    FinishCoding(e, sink);
}

constexpr int kMostDenseRoots = 32;

}  // namespace

void GIFCompressLZW(GIFEncoder &e, ByteSink &sink, int initBits) {
    StartCoding(e, initBits, kLZWBlock);
    if (e.clearCode <= kMostDenseRoots && PixelsBelow(e, e.clearCode)) {
        DenseStrings strings(e.clearCode);
        CompressLZW(e, sink, strings);
    } else {
        HashedStrings strings(e);
        CompressLZW(e, sink, strings);
    }
}

namespace {

// The run-length coder writes only codes the decoder can resolve without
// building strings of different pixels: single pixel codes, and codes of
// repetitions of one pixel that the decoder learns as it reads them. It
// counts the codes it writes to know the width the decoder reads them in.

void RunCleared(GIFEncoder &e) {
    e.codeBits = e.initBits;
    e.bump = e.bumpInit;
    e.clearAfter = e.clearAfterInit;
    e.outCount = 0;
    e.tableMax = 0;
    e.justCleared = true;
}

void RunClear(GIFEncoder &e, ByteSink &sink) {
    WriteBits(e, sink, e.clearCode);
    RunCleared(e);
}

void RunPlain(GIFEncoder &e, ByteSink &sink, int code) {
    e.justCleared = false;
    WriteBits(e, sink, code);
    if (++e.outCount >= e.bump) {
        ++e.codeBits;
        e.bump += 1 << (e.codeBits - 1);
    }
    if (e.outCount >= e.clearAfter) RunClear(e, sink);
}

int64_t IntSqrt(int64_t x) {
    if (x < 2) return x;
    int64_t r = x / 2;
    for (int64_t next = (r + x / r) / 2; next < r; next = (r + x / r) / 2) r = next;
    return r;
}

// Codes needed for `count` pixels of one colour by growing repetitions
// 1, 2, ... up to `most` codes per table.
// (64-bit: twice a large image's pixel count leaves the INT32 range)
INT32 TriangleCost(int64_t count, INT32 most) {
    const int64_t perTable = static_cast<int64_t>(most) * (most + 1) / 2;
    INT32 cost = 0;
    while (count >= perTable) {
        cost += most;
        count -= perTable;
    }
    if (count > 0) {
        int64_t n = IntSqrt(count);
        while (n * (n + 1) >= 2 * count) --n;
        while (n * (n + 1) < 2 * count) ++n;
        cost += static_cast<INT32>(n);
    }
    return cost;
}

// While repetitions are written the table may fill to the most codes;
// afterwards the usual clear point holds again.
void RaiseClearPoint(GIFEncoder &e) { e.clearAfter = e.maxCodes; }

void RestoreClearPoint(GIFEncoder &e, ByteSink &sink) {
    e.clearAfter = e.clearAfterInit;
    if (e.outCount >= e.clearAfter) RunClear(e, sink);
}

// A run right after a clear: repetitions 1, 2, 3 ... that the decoder
// learns as it reads them, then the remainder.
void RunFromClear(GIFEncoder &e, ByteSink &sink, INT32 count) {
    RaiseClearPoint(e);
    e.tablePixel = e.runPixel;
    INT32 n = 1;
    while (count > 0) {
        if (n == 1) {
            e.tableMax = 1;
            RunPlain(e, sink, e.runPixel);
            --count;
        } else if (count >= n) {
            e.tableMax = n;
            RunPlain(e, sink, e.repBase + n - 2);
            count -= n;
        } else {
            ++e.tableMax;
            RunPlain(e, sink, count == 1 ? e.runPixel : e.repBase + count - 2);
            count = 0;
        }
        n = e.outCount == 0 ? 1 : n + 1;
    }
    RestoreClearPoint(e, sink);
}

// A run of a pixel the table holds no repetitions of: single codes, or a
// clear and a fresh start when that costs fewer codes.
void RunClearOrPlain(GIFEncoder &e, ByteSink &sink, INT32 count) {
    if (1 + TriangleCost(count, e.maxCodes) < count) {
        RunClear(e, sink);
        RunFromClear(e, sink, count);
        return;
    }
    for (; count > 0; --count) RunPlain(e, sink, e.runPixel);
}

// A run of the pixel whose repetitions the table holds: whole repetitions
// of the longest, then the remainder, unless a fresh start is cheaper.
void RunWithTable(GIFEncoder &e, ByteSink &sink, INT32 count) {
    INT32 repeats = count / e.tableMax;
    INT32 leftover = count % e.tableMax;
    INT32 leftoverCost = leftover ? 1 : 0;
    if (e.outCount + repeats + leftoverCost > e.maxCodes) {
        repeats = e.maxCodes - e.outCount;
        leftover = count - repeats * e.tableMax;
        leftoverCost = 1 + TriangleCost(leftover, e.maxCodes);
    }
    if (1 + TriangleCost(count, e.maxCodes) < repeats + leftoverCost) {
        RunClear(e, sink);
        RunFromClear(e, sink, count);
        return;
    }
    RaiseClearPoint(e);
    for (; repeats > 0; --repeats) RunPlain(e, sink, e.repBase + e.tableMax - 2);
    if (leftover) {
        if (e.justCleared)
            RunFromClear(e, sink, leftover);
        else
            RunPlain(e, sink, leftover == 1 ? e.runPixel : e.repBase + leftover - 2);
    }
    RestoreClearPoint(e, sink);
}

void RunFlush(GIFEncoder &e, ByteSink &sink) {
    if (e.runCount == 1)
        RunPlain(e, sink, e.runPixel);
    else if (e.justCleared)
        RunFromClear(e, sink, e.runCount);
    else if (e.tableMax < 2 || e.tablePixel != e.runPixel)
        RunClearOrPlain(e, sink, e.runCount);
    else
        RunWithTable(e, sink, e.runCount);
    e.runCount = 0;
}

}  // namespace

void GIFCompressRunLength(GIFEncoder &e, ByteSink &sink, int initBits) {
    StartCoding(e, initBits, kRunBlock);
    e.repBase = e.endCode + 1;
    e.bumpInit = (1 << (initBits - 1)) - 1;
    e.clearAfterInit = initBits <= 3 ? 9 : e.bumpInit - 1;
    e.maxCodes = kMaxCodes - (e.clearCode + 3);
    e.tablePixel = -1;
    e.runCount = 0;
    RunCleared(e);
    WriteBits(e, sink, e.clearCode);
    for (int pixel; (pixel = NextPixel(e)) >= 0;) {
        if (e.runCount > 0 && pixel != e.runPixel) RunFlush(e, sink);
        if (e.runCount > 0) {
            ++e.runCount;
        } else {
            e.runPixel = pixel;
            e.runCount = 1;
        }
    }
    if (e.runCount > 0) RunFlush(e, sink);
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
        vzdevice::FillRect(image, 0, 0, width - 1, height - 1, colour);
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
    return ImageWidth(width, height, s) < 0 ? kBadArgument : 0;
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

// Onto a disk path: into a RAM file first, then saved whole (an export, not
// synced), so that a failed export leaves the old file as it was.
INT16 ExportToPath(Graph *graph, const char *path, INT16 width, INT16 height, const ExportSettings &s) {
    if (!path) return kCannotOpen;
    RamFile *file = nullptr;
    INT32 size = 0;
    const INT16 status = ExportToRamFile(graph, width, height, s, true, &file, &size);
    if (status) return status;
    const vqwin::SaveResult saved =
        vqwin::SaveFileWhole(path, GetRamFileBuffer(file), static_cast<size_t>(size), vqwin::SaveKind::kExport);
    FreeRamFile(file);
    return saved.Saved() ? 0 : kCannotOpen;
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
