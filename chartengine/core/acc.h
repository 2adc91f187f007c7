// Inner helpers of the data-access modules (Acc_bind, Acc_count,
// Acc_items, Acc_look): the data-point formats of the chart types, the
// format variants and the mode of a binding. Not visible to hosts.
#pragma once

#include <cstdint>
#include <cstring>

#include "graph.h"

namespace vzacc {

constexpr INT16 kMaxItems = 5;
constexpr INT16 kVariantCount = 10;

// Numeric axes an item can be measured on.
enum : INT16 { kAxisNone = 0, kAxisX = 1, kAxisY = 2, kAxisZ = 3 };

struct FormatItem {
    INT16 kind;              // read by the drawers
    INT16 axis;
    INT16 always;            // present whatever the variant says
};

struct PointFormat {
    INT16 count;
    FormatItem items[kMaxItems];
};

// The data-point format of a chart type 0..48, or null for any other.
const PointFormat *FormatOf(INT16 chartType);
// The info bits of a chart type 0..48.
INT32 InfoBitsOf(INT16 chartType);
// The variant's row of five flags; a variant outside 0..9 has none set.
const INT16 *VariantFlags(INT16 variant);
// Number of flags set in the variant's row.
INT16 VariantOnes(INT16 variant);
// Whether item k of a format is available under a variant.
bool ItemAvailable(const PointFormat &format, INT16 variant, INT16 item);

// The host record that follows a storage.
inline GraphDataInfo *InfoOf(DataStorage *storage) {
    return storage ? &reinterpret_cast<DataBinding *>(storage)->info : nullptr;
}
inline const GraphDataInfo *InfoOf(const DataAccess *access) {
    return InfoOf(access->pStorage);
}
// Host mode: the values come from the host's callbacks.
inline bool HostMode(const GraphDataInfo *info) { return !info || info->nTransferCount <= 0; }
inline bool HostMode(const DataAccess *access) { return HostMode(InfoOf(access)); }

// Element count of a counted array given its first element: the INT32 just
// before it (0 for no array).
inline INT32 CountBefore(const void *items) {
    if (!items) return 0;
    INT32 n;
    std::memcpy(&n, static_cast<const BYTE *>(items) - 4, sizeof n);
    return n;
}

// A sheet position in 32 bits narrowed to INT16; false outside its range.
inline bool FitsSheet(int64_t value, INT16 *out) {
    if (value < INT16_MIN || value > INT16_MAX) return false;
    *out = static_cast<INT16>(value);
    return true;
}

// Series and groups of data rows and columns under a variant, items taking
// n consecutive rows (items down) or columns: (0, 0) for a variant with no
// item switched on; exchanged when transposed.
void CountSheet(INT32 rows, INT32 columns, INT16 ones, INT16 itemsDown, INT16 transposed,
                INT16 *series, INT16 *groups);

// Product of the sizes of nested levels lower..upper (1 when upper < lower),
// held within +-2^31 whatever a host's table holds.
int64_t LevelProduct(const INT16 *sizes, INT16 upper, INT16 lower);
// The sheet cell of the label of nested level `level` (1..32) at the 1-based
// positions, `levels` levels in all: row 36 - level, mixed-radix column.
// False for a level outside 1..32 or a column outside the INT16 range.
bool LocateMDCell(const INT16 *sizes, INT16 levels, INT16 level, const INT16 *positions,
                  INT16 *row, INT16 *column);

// Texts from a host end within their 256 bytes.
inline void TerminateText(char *text) { text[VDM_TEXT_BYTES - 1] = '\0'; }

}  // namespace vzacc
