// The TIFF container's reader: header, the chain of directories gathered
// into one table sorted by tag, and tag values with byte-order swapping.
// The file is outside input: every offset, count and size is checked
// against the stream's length before it is used.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chartfile.h"
#include "kx_vzsdk.h"

namespace {

// Nothing is read when a TiffInputInfo is allocated: the first request for a tag runs
// Tiff_ReadHeader, and ReadChain then sets bSwap and fills info->table. Small values end up in the
// entries in host order; larger ones stay in the file, and the entry keeps the offset that
// Tiff_ReadArrayTag follows through Tiff_ReadHugeData and Tiff_ReadData. Lookup is a binary
// search, so it depends on the sort that ends ReadChain. Calls on one info share its stream
// position, table and bSwap. The stream belongs to the caller, and freeing the info leaves it
// open.
constexpr char kModule[] = "Tif_read";
// A chain longer than this, or more entries than this in all, is not a
// file this engine writes or reads a description from.
constexpr int kMaxDirectories = 64;
constexpr INT32 kMaxEntries = 8192;
// Bytes per piece in Tiff_ReadHugeData. Even at one byte per value, a piece of 32768 values fits
// the UINT16 count of Tiff_ReadData.
constexpr UINT32 kHugePiece = 32768;

// Reverses the bytes inside each unit and keeps the units in order: with unit 2, 12 34 56 78
// becomes 34 12 78 56. Bytes after the last whole unit are not written, and unit may be at most 8,
// the size of tmp.
void SwapUnits(void *destination, const void *source, UINT16 byteCount, int unit) {
    const UINT16 units = static_cast<UINT16>(byteCount / unit);
    auto *d = static_cast<BYTE *>(destination);
    const auto *s = static_cast<const BYTE *>(source);
    BYTE tmp[8];
    // A destination inside the source block is filled from the end, so no
    // unit is overwritten before it is read.
    const bool backwards = d > s && d < s + byteCount;
    for (UINT16 k = 0; k < units; ++k) {
        const UINT16 i = backwards ? static_cast<UINT16>(units - 1 - k) : k;
        // The whole unit goes through tmp first, so a swap in place does not read back bytes it
        // has just written.
        for (int b = 0; b < unit; ++b) tmp[b] = s[i * unit + unit - 1 - b];
        std::memcpy(d + i * unit, tmp, static_cast<size_t>(unit));
    }
}

// Types 1 and 2 are single bytes without a byte order and fall to the default untouched.
void SwapByType(INT16 type, void *data, UINT16 byteCount) {
    switch (type) {
        case 3: Tiff_SwapBytes(data, data, byteCount); break;
        case 4: Tiff_SwapWords(data, data, byteCount); break;
        case 5: Tiff_SwapDoubles(data, data, byteCount); break;
        default: break;
    }
}

bool ReadRaw(TiffInputInfo *info, void *buffer, INT32 n) { return IOread(info->stream, buffer, n) == n; }

bool ReadU16(TiffInputInfo *info, UINT16 *value) {
    if (!ReadRaw(info, value, 2)) return false;
    if (info->bSwap) Tiff_SwapBytes(value, value, 2);
    return true;
}

bool ReadU32(TiffInputInfo *info, UINT32 *value) {
    if (!ReadRaw(info, value, 4)) return false;
    if (info->bSwap) Tiff_SwapWords(value, value, 4);
    return true;
}

// An offset above INT32_MAX would turn negative in the cast, so it is refused before the seek.
bool SeekTo(TiffInputInfo *info, UINT32 offset) {
    return offset <= INT32_MAX && IOseek(info->stream, static_cast<INT32>(offset), 0) == static_cast<INT32>(offset);
}

// The stream must stand at the header's first byte, because the mark is read from the current
// position; only the directories are reached by seeking.
INT16 ReadChain(TiffInputInfo *info) {
    UINT16 mark = 0;
    if (!ReadRaw(info, &mark, 2)) return vzfile::kShortRead;
    info->byteOrder = static_cast<INT16>(mark);
    // The mark is two equal bytes and reads the same in either order, so it can be compared before
    // swapping is set up. bSwap must be set here, as ReadU16 and ReadU32 rely on it from the next
    // read on.
    info->bSwap = info->byteOrder != Tiff_GetByteOrder() ? 1 : 0;
    UINT16 magic = 0;
    if (!ReadU16(info, &magic)) return vzfile::kShortRead;
    info->magic = static_cast<INT16>(magic);
    if ((mark != 0x4949 && mark != 0x4D4D) || magic != 42) return vzfile::kNotTiff;
    UINT32 offset = 0;
    if (!ReadU32(info, &offset)) return vzfile::kShortRead;
    info->firstDirOffset = offset;
    const INT64 length = vzfile::StreamLength(info->stream);
    std::vector<UINT32> seen;
    for (;;) {
        // A chain that comes back to a directory already read ends there.
        if (std::find(seen.begin(), seen.end(), offset) != seen.end()) break;
        // The test follows the search for a repeat, so 64 directories that loop back still end
        // normally and only a 65th different one is refused.
        if (static_cast<int>(seen.size()) >= kMaxDirectories) return vzfile::kNotTiff;
        seen.push_back(offset);
        if (!SeekTo(info, offset)) return vzfile::kSeekFailed;
        UINT16 count = 0;
        if (!ReadU16(info, &count)) return vzfile::kShortRead;
        // The entries and the next offset must lie inside the file before
        // the table grows for them.
        if (static_cast<INT64>(offset) + 2 + 12 * static_cast<INT64>(count) + 4 > length) return vzfile::kShortRead;
        // The limit covers the directories together: with 8000 entries in the table, a directory
        // of 200 is refused, as 8200 exceeds 8192.
        if (VTAB_GetEntryCount(info->table) + count > kMaxEntries) return vzfile::kNotTiff;
        for (UINT16 i = 0; i < count; ++i) {
            // The append may move the table, so this pointer is good only until the next one.
            auto *entry = static_cast<TiffDirEntry *>(VTAB_AppendEntries(&info->table, 1));
            if (!entry) return vzfile::kNoMemory;
            std::memset(entry, 0, sizeof *entry);
            const INT16 status = Tiff_ReadDirEntry(info, entry);
            if (status) return status;
        }
        // The next offset follows the last entry directly; this read works without a seek because
        // Tiff_ReadDirEntry takes exactly 12 bytes per entry.
        if (!ReadU32(info, &offset)) return vzfile::kShortRead;
        if (offset == 0) break;
    }
    const INT32 n = VTAB_GetEntryCount(info->table);
    if (n > 0) {
        auto *first = static_cast<TiffDirEntry *>(VTAB_GetEntryPtr(info->table, 0));
        // Being stable, the sort keeps entries with the same tag in reading order, so
        // Tiff_FindEntry returns the one from the earliest directory.
        std::stable_sort(first, first + n, [](const TiffDirEntry &a, const TiffDirEntry &b) { return a.tag < b.tag; });
    }
    return 0;
}

}  // namespace

namespace vzfile {

// Seeks to the end and then back to where the stream stood, so it can be called between reads. A
// failed seek to the end gives 0, which makes the callers' range checks refuse the data.
INT64 StreamLength(IOStream *stream) {
    const INT32 here = IOtell(stream);
    const INT32 end = IOseek(stream, 0, 2);
    if (here >= 0) IOseek(stream, here, 0);
    return end < 0 ? 0 : end;
}

}  // namespace vzfile

extern "C" {

// An unknown type gives 0, which callers must test for before they divide by the size.
INT16 Tiff_GetTypeSize(INT16 type) {
    switch (type) {
        case 1:
        case 2: return 1;
        case 3: return 2;
        case 4: return 4;
        case 5: return 8;
        default:
            _assert(0, "ILLEGAL_TYPE", kModule, __LINE__);
            return 0;
    }
}

// The value 1 has its low byte first in memory on a little-endian host, which gives 0x4949 (II);
// otherwise the first byte is 0 and the result is 0x4D4D (MM).
INT16 Tiff_GetByteOrder(void) {
    const UINT16 probe = 1;
    BYTE first;
    std::memcpy(&first, &probe, 1);
    _assert(first == 1 || first == 0, "uValue", kModule, __LINE__);
    return first == 1 ? 0x4949 : 0x4D4D;
}

void Tiff_SwapBytes(void *destination, const void *source, UINT16 byteCount) { SwapUnits(destination, source, byteCount, 2); }
void Tiff_SwapWords(void *destination, const void *source, UINT16 byteCount) { SwapUnits(destination, source, byteCount, 4); }
void Tiff_SwapDoubles(void *destination, const void *source, UINT16 byteCount) { SwapUnits(destination, source, byteCount, 8); }

// The block comes cleared, so bHeaderRead starts at 0 and the first tag read loads the
// directories.
TiffInputInfo *Tiff_AllocInputInfo(IOStream *stream) {
    auto *info = static_cast<TiffInputInfo *>(_AllocPtrClear(static_cast<INT32>(sizeof(TiffInputInfo)), kModule, __LINE__));
    if (!info) return nullptr;
    info->stream = stream;
    info->table = xVTAB_AllocTable(static_cast<INT32>(sizeof(TiffDirEntry)), 32, 16, kModule, __LINE__);
    if (!info->table) {
        _FreePtr(info, kModule, __LINE__);
        return nullptr;
    }
    return info;
}

void Tiff_FreeInputInfo(TiffInputInfo *info) {
    if (!info) return;
    VTAB_FreeTable(&info->table);
    _FreePtr(info, kModule, __LINE__);
}

// bHeaderRead is set only after the whole chain was read and sorted, so a failed read is not taken
// for a usable table.
INT16 Tiff_ReadHeader(TiffInputInfo *info) {
    if (!info || !info->stream) return vzfile::kShortRead;
    const INT16 status = ReadChain(info);
    info->bHeaderRead = status == 0 ? 1 : 0;
    return status;
}

// Each branch reads exactly four value bytes after the eight bytes of tag, type and count, which
// leaves the stream at the next entry.
INT16 Tiff_ReadDirEntry(TiffInputInfo *info, TiffDirEntry *entry) {
    UINT16 tag = 0, type = 0;
    UINT32 count = 0;
    if (!ReadU16(info, &tag) || !ReadU16(info, &type) || !ReadU32(info, &count)) return vzfile::kShortRead;
    entry->tag = tag;
    entry->type = type;
    entry->count = count;
    bool ok = true;
    if ((type == 1 || type == 2) && count <= 4) {
        ok = ReadRaw(info, entry->value, 4);
    } else if (type == 3 && count <= 2) {
        UINT16 shorts[2];
        // Two shorts are swapped one by one. In an MM file on an II host, 00 05 00 00 gives 5 and
        // 0; swapped as one 32-bit word, the first short would become 0.
        ok = ReadU16(info, &shorts[0]) && ReadU16(info, &shorts[1]);
        std::memcpy(entry->value, shorts, 4);
    } else if (type >= 1 && type <= 5) {
        // This is either a single LONG or the offset of data elsewhere. Both are 32-bit numbers,
        // so one swapped read serves.
        UINT32 offset = 0;
        ok = ReadU32(info, &offset);
        std::memcpy(entry->value, &offset, 4);
    } else {
        // An unknown type keeps its 12 bytes and never gets a size.
        _assert(0, "TIFF_TYPE_UNKNOWN", kModule, __LINE__);
        ok = ReadRaw(info, entry->value, 4);
    }
    return ok ? 0 : vzfile::kShortRead;
}

TiffDirEntry *Tiff_FindEntry(TiffInputInfo *info, INT16 tag) {
    if (!info || !info->table) return nullptr;
    const INT32 n = VTAB_GetEntryCount(info->table);
    if (n <= 0) return nullptr;
    auto *first = static_cast<TiffDirEntry *>(VTAB_GetEntryPtr(info->table, 0));
    // Tags compare unsigned, as they were sorted: 49153 arrives as the INT16 -16383 and becomes
    // 49153 again here.
    const UINT16 key = static_cast<UINT16>(tag);
    TiffDirEntry *it = std::lower_bound(first, first + n, key, [](const TiffDirEntry &e, UINT16 k) { return e.tag < k; });
    return it != first + n && it->tag == key ? it : nullptr;
}

INT16 Tiff_ReadScalarTag(TiffInputInfo *info, INT16 tag, INT32 *value) {
    if (!info || !value) return vzfile::kShortRead;
    if (!info->bHeaderRead) {
        const INT16 status = Tiff_ReadHeader(info);
        if (status) return status;
    }
    const TiffDirEntry *entry = Tiff_FindEntry(info, tag);
    if (!entry) return vzfile::kNoTag;
    // A SHORT fills only the first two value bytes; copying all four would mix in the second
    // short.
    if (entry->type == 3) {
        UINT16 first;
        std::memcpy(&first, entry->value, 2);
        *value = first;
    } else {
        std::memcpy(value, entry->value, 4);
    }
    return 0;
}

// Reads from the current stream position, so the caller seeks first; buffer must hold count times
// the type's size.
INT16 Tiff_ReadData(TiffInputInfo *info, INT16 type, UINT16 count, void *buffer) {
    const INT16 size = Tiff_GetTypeSize(type);
    if (size <= 0) return vzfile::kShortRead;
    const INT32 bytes = static_cast<INT32>(count) * size;
    if (!ReadRaw(info, buffer, bytes)) return vzfile::kShortRead;
    if (info->bSwap) {
        // The swap functions take 16-bit counts; pieces of whole units.
        auto *p = static_cast<BYTE *>(buffer);
        for (INT32 done = 0; done < bytes;) {
            // 65528 is the largest multiple of 8 that fits a UINT16, so no unit of 2, 4 or 8 bytes
            // is split between pieces.
            const INT32 piece = std::min<INT32>(bytes - done, 65528);
            SwapByType(type, p + done, static_cast<UINT16>(piece));
            done += piece;
        }
    }
    return 0;
}

INT16 Tiff_ReadHugeData(TiffInputInfo *info, INT16 type, UINT32 count, void *buffer) {
    const INT16 size = Tiff_GetTypeSize(type);
    if (size <= 0) return vzfile::kShortRead;
    // For type 3 a piece is 16384 values: 100000 of them are read as six full pieces and a last
    // one of 1696.
    const UINT32 perPiece = kHugePiece / static_cast<UINT32>(size);
    auto *p = static_cast<BYTE *>(buffer);
    while (count > 0) {
        const UINT32 n = std::min(count, perPiece);
        const INT16 status = Tiff_ReadData(info, type, static_cast<UINT16>(n), p);
        if (status) return status;
        p += static_cast<size_t>(n) * static_cast<size_t>(size);
        count -= n;
    }
    return 0;
}

// With *buffer set, fills at most *size bytes there and leaves *size as it was. With *buffer null,
// allocates a block that the caller must free, and sets *buffer and *size only on success.
INT16 Tiff_ReadArrayTag(TiffInputInfo *info, INT16 tag, void **buffer, UINT32 *size) {
    if (!info || !buffer || !size) return vzfile::kShortRead;
    if (!info->bHeaderRead) {
        const INT16 status = Tiff_ReadHeader(info);
        if (status) return status;
    }
    const TiffDirEntry *entry = Tiff_FindEntry(info, tag);
    if (!entry) return vzfile::kNoTag;
    const INT16 typeSize = entry->type >= 1 && entry->type <= 5 ? Tiff_GetTypeSize(static_cast<INT16>(entry->type)) : 0;
    if (typeSize == 0) return vzfile::kShortRead;
    // 64 bits: a count near 2^32 must not wrap into a small size.
    const UINT64 total = static_cast<UINT64>(entry->count) * static_cast<UINT64>(typeSize);
    // This must match the cases Tiff_ReadDirEntry keeps in the entry; otherwise a value would be
    // taken for an offset.
    const bool inEntry = total <= 4;
    UINT32 offset = 0;
    std::memcpy(&offset, entry->value, 4);
    if (!inEntry && static_cast<INT64>(offset) + static_cast<INT64>(total) > vzfile::StreamLength(info->stream))
        return vzfile::kShortRead;
    // Nothing is lost in the cast: the total is at most 4 or lies within the stream's length.
    UINT32 want = static_cast<UINT32>(total);
    BYTE *target = static_cast<BYTE *>(*buffer);
    BYTE *owned = nullptr;
    if (target) {
        // The cut falls on a whole value: room for 10 bytes of type 4 takes 8.
        if (*size < want) want = *size / static_cast<UINT32>(typeSize) * static_cast<UINT32>(typeSize);
    } else {
        // One more byte, so an ASCII text without its NUL ends inside.
        const UINT32 extra = 1;
        owned = static_cast<BYTE *>(_AllocPtrClear(static_cast<INT32>(want + extra), kModule, __LINE__));
        if (!owned) return vzfile::kNoMemory;
        target = owned;
    }
    INT16 status = 0;
    if (inEntry) {
        // These bytes were put in host order when the entry was read, so they are not swapped
        // again.
        std::memcpy(target, entry->value, want);
    } else if (want > 0) {
        if (!SeekTo(info, offset)) status = vzfile::kSeekFailed;
        else status = Tiff_ReadHugeData(info, static_cast<INT16>(entry->type), want / static_cast<UINT32>(typeSize), target);
    }
    if (owned) {
        if (status) {
            _FreePtr(owned, kModule, __LINE__);
            return status;
        }
        *buffer = owned;
        *size = want;
    }
    return status;
}

}  // extern "C"
