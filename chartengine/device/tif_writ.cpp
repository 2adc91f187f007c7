// The TIFF container's writer: data blocks at even positions, then one
// directory sorted by tag and the header that points at it. Everything is
// written in the host's byte order.
#include <algorithm>
#include <cstring>

#include "chartfile.h"
#include "kx_vzsdk.h"

namespace {

// Tiff_AllocOutputInfo reserves eight bytes for the header, and Tiff_WriteData then appends blocks
// at nextDataPos. Tiff_WriteEntry collects entries in memory, sending values too large for an
// entry through Tiff_WriteData. Tiff_WriteDir comes last: it sorts the table, fills in the header
// and writes the directory after the data. Until then the stream has no valid header.
constexpr char kModule[] = "Tif_writ";

bool SeekTo(IOStream *stream, INT32 position) { return IOseek(stream, position, 0) == position; }

bool Put(IOStream *stream, const void *data, INT32 n) { return IOwrite(stream, data, n) == n; }

}  // namespace

extern "C" {

TiffOutputInfo *Tiff_AllocOutputInfo(IOStream *stream) {
    auto *info = static_cast<TiffOutputInfo *>(_AllocPtrClear(static_cast<INT32>(sizeof(TiffOutputInfo)), kModule, __LINE__));
    if (!info) return nullptr;
    info->stream = stream;
    info->startPos = IOtell(stream);
    // The header's eight bytes are two for the mark, two for the magic number and four for the
    // directory's position, known only in Tiff_WriteDir.
    info->nextDataPos = info->startPos + 8;
    info->byteOrder = Tiff_GetByteOrder();
    info->magic = 42;
    info->dirPos = -1;
    info->table = xVTAB_AllocTable(static_cast<INT32>(sizeof(TiffDirEntry)), 32, 16, kModule, __LINE__);
    if (!info->table) {
        _FreePtr(info, kModule, __LINE__);
        return nullptr;
    }
    return info;
}

void Tiff_FreeOutputInfo(TiffOutputInfo *info) {
    if (!info) return;
    VTAB_FreeTable(&info->table);
    _FreePtr(info, kModule, __LINE__);
}

// Seeks to nextDataPos itself, so the caller may have moved the stream. A block of no bytes still
// reports an offset but takes no room.
INT16 Tiff_WriteData(TiffOutputInfo *info, const void *data, INT32 byteCount, INT32 *offset) {
    if (!info || byteCount < 0 || (byteCount > 0 && !data)) return vzfile::kShortWrite;
    if (!SeekTo(info->stream, info->nextDataPos)) return vzfile::kSeekFailed;
    if (offset) *offset = info->nextDataPos;
    if (byteCount > 0 && !Put(info->stream, data, byteCount)) return vzfile::kShortWrite;
    // Five bytes written at 8 end at 13, and the zero byte moves the next block to 14. This keeps
    // positions even as long as the start position was even.
    if (byteCount % 2) {
        const BYTE pad = 0;
        if (!Put(info->stream, &pad, 1)) return vzfile::kShortWrite;
    }
    // Moved on only after a full write, so the next block starts again at the place of a failed
    // one.
    info->nextDataPos = IOtell(info->stream);
    return 0;
}

// The values must already be in host order, because nothing is swapped on the way out.
INT16 Tiff_WriteEntry(TiffOutputInfo *info, INT16 tag, INT16 type, INT32 count, const void *values) {
    if (!info || count < 0) return vzfile::kShortWrite;
    auto *entry = static_cast<TiffDirEntry *>(VTAB_AppendEntries(&info->table, 1));
    if (!entry) return vzfile::kNoMemory;
    std::memset(entry, 0, sizeof *entry);
    entry->tag = static_cast<UINT16>(tag);
    entry->type = static_cast<UINT16>(type);
    entry->count = static_cast<UINT32>(count);
    if (type < 1 || type > 5) {
        _assert(0, "TIFF_TYPE_UNKNOWN", kModule, __LINE__);
        return vzfile::kBadValue;
    }
    // Computed in 64 bits, since a large count times 8 would overflow an INT32 before the limit
    // below could catch it.
    const INT64 bytes = static_cast<INT64>(count) * Tiff_GetTypeSize(type);
    if (bytes > 0 && !values) return vzfile::kShortWrite;
    if (bytes <= 4) {
        // Small values fill the field from its first byte: one SHORT takes two bytes and the other
        // two stay zero from the memset.
        if (bytes > 0) std::memcpy(entry->value, values, static_cast<size_t>(bytes));
        return 0;
    }
    if (bytes > INT32_MAX) return vzfile::kBadValue;
    // Writing may grow the table: the entry is found again by its place.
    const INT32 index = VTAB_GetEntryCount(info->table) - 1;
    INT32 offset = 0;
    const INT16 status = Tiff_WriteData(info, values, static_cast<INT32>(bytes), &offset);
    if (status) return status;
    const UINT32 stored = static_cast<UINT32>(offset);
    // The entry now holds the position of its data instead of the data, which a reader infers from
    // the total being over four bytes.
    std::memcpy(static_cast<TiffDirEntry *>(VTAB_GetEntryPtr(info->table, index))->value, &stored, 4);
    return 0;
}

// The image goes out first because its position is the value of tag 273 (StripOffsets). The
// product of two INT16 sizes is at most 32767 * 32767, which fits an INT32.
INT16 Tiff_WriteImageData(TiffOutputInfo *info, const void *image, INT16 a, INT16 b) {
    if (!info || a < 0 || b < 0) return vzfile::kShortWrite;
    INT32 offset = 0;
    const INT16 status = Tiff_WriteData(info, image, static_cast<INT32>(a) * b, &offset);
    if (status) return status;
    const UINT32 value = static_cast<UINT32>(offset);
    return Tiff_WriteEntry(info, 273, 4, 1, &value);
}

// nextDataPos is not moved past the directory, so a later Tiff_WriteData would write over it.
INT16 Tiff_WriteDir(TiffOutputInfo *info) {
    if (!info) return vzfile::kShortWrite;
    const INT32 n = VTAB_GetEntryCount(info->table);
    // The directory stores its entry count in 16 bits.
    if (n > 65535) return vzfile::kBadValue;
    if (n > 0) {
        auto *first = static_cast<TiffDirEntry *>(VTAB_GetEntryPtr(info->table, 0));
        // TIFF requires ascending tags, while callers may add entries in whatever order suits
        // them.
        std::stable_sort(first, first + n, [](const TiffDirEntry &x, const TiffDirEntry &y) { return x.tag < y.tag; });
    }
    if (!SeekTo(info->stream, info->startPos)) return vzfile::kSeekFailed;
    info->dirPos = info->nextDataPos;
    const UINT32 dir = static_cast<UINT32>(info->dirPos);
    if (!Put(info->stream, &info->byteOrder, 2) || !Put(info->stream, &info->magic, 2) || !Put(info->stream, &dir, 4))
        return vzfile::kShortWrite;
    if (!SeekTo(info->stream, info->dirPos)) return vzfile::kSeekFailed;
    const UINT16 count = static_cast<UINT16>(n);
    if (!Put(info->stream, &count, 2)) return vzfile::kShortWrite;
    for (INT32 i = 0; i < n; ++i) {
        const auto *e = static_cast<const TiffDirEntry *>(VTAB_GetEntryPtr(info->table, i));
        const UINT16 tag = e->tag, type = e->type;
        const UINT32 count = e->count;
        // Writing field by field gives exactly 12 bytes per entry, whatever the layout of
        // TiffDirEntry in memory.
        if (!Put(info->stream, &tag, 2) || !Put(info->stream, &type, 2) || !Put(info->stream, &count, 4) ||
            !Put(info->stream, e->value, 4))
            return vzfile::kShortWrite;
    }
    // A next offset of 0 ends the chain after this one directory; ReadChain stops on it.
    const UINT32 next = 0;
    return Put(info->stream, &next, 4) ? 0 : vzfile::kShortWrite;
}

}  // extern "C"
