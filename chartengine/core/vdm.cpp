// The cell store's pages and cells: the page table, reading, writing,
// copying and converting cells, the page extent, whole rows and columns,
// and the page lists of a chart's storage.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "graph.h"
#include "vdm.h"
#include "vz_core.h"

namespace {

using namespace vdm;

constexpr char kModule[] = "Vdm";
// A page that uses this many rows (columns) or more lends no spare line to
// an exchange.
constexpr INT16 kSpareLineLimit = 16000;

MEMHDL gPageTable[kMaxPages];

bool HasContents(const VdmCell &cell) { return cell.type == kText || cell.type == kFormula; }

// Counts only cells that hold something; column data counts as well.
void RaiseUsed(PageHeader *header, INT16 row, INT16 col) {
    if (!header) return;
    const INT16 rows = static_cast<INT16>(row < INT16_MAX ? row + 1 : INT16_MAX);
    const INT16 cols = static_cast<INT16>(col < INT16_MAX ? col + 1 : INT16_MAX);
    if (header->usedRows < rows) header->usedRows = rows;
    if (header->usedCols < cols) header->usedCols = cols;
}

// Stores a cell and, once it is stored, frees what the cell it replaced
// owned: a failed store leaves the old cell whole.
INT16 Replace(INT16 page, INT16 row, INT16 col, const VdmCell &cell) {
    VdmCell old;
    GetCellRecord(page, row, col, &old);
    if (!PutCell(page, row, col, &cell)) return 0;
    if (HasContents(old) && std::memcmp(&old.data, &cell.data, sizeof old.data) != 0)
        FreeCellStorage(&old);
    return 1;
}

VdmCell MakeCell(BYTE type, BYTE format, BYTE just) {
    VdmCell cell = kEmptyCell;
    cell.type = type;
    cell.format = format;
    cell.just = just;
    return cell;
}

// A text cell holding its own copy; an empty cell when none can be made.
bool CloneText(const char *text, BYTE format, BYTE just, VdmCell *cell) {
    *cell = MakeCell(kText, format, just);
    cell->data.pText = AllocCloneStr(text);
    if (cell->data.pText) return true;
    cell->type = kEmpty;
    return false;
}

// Stores a cell that owns a copy; the copy is freed when the store fails.
INT16 StoreOwned(INT16 page, INT16 row, INT16 col, VdmCell cell) {
    if (Replace(page, row, col, cell)) return 1;
    FreeCellStorage(&cell);
    return 0;
}

void CopyText(const char *source, char *text) {
    std::strncpy(text, source, VDM_TEXT_BYTES - 1);
    text[VDM_TEXT_BYTES - 1] = '\0';
}

// ---- Rows and columns: one code for both, by orientation ----------------

struct Lines {
    bool rows;               // lines are rows, positions along them columns

    void At(INT16 line, INT16 k, INT16 &row, INT16 &col) const {
        row = rows ? line : k;
        col = rows ? k : line;
    }
    INT16 &Used(PageHeader *h) const { return rows ? h->usedRows : h->usedCols; }
    INT16 Across(const PageHeader *h) const { return rows ? h->usedCols : h->usedRows; }

    // Copies positions 0..last of a line; -1 at the first failed copy.
    INT16 Copy(INT16 srcPage, INT16 srcLine, INT16 dstPage, INT16 dstLine, INT16 last) const {
        for (INT16 k = 0; k <= last && k >= 0; ++k) {
            INT16 sr, sc, dr, dc;
            At(srcLine, k, sr, sc);
            At(dstLine, k, dr, dc);
            if (!CopyCell(srcPage, sr, sc, dstPage, dr, dc)) return -1;
        }
        return 0;
    }

    void Empty(INT16 page, INT16 line, INT16 last) const {
        for (INT16 k = 0; k <= last && k >= 0; ++k) {
            INT16 r, c;
            At(line, k, r, c);
            InitCell(page, r, c);
        }
    }

    INT16 Insert(INT16 page, INT16 line) const {
        PageHeader *h = PageOf(page);
        if (!h || line < 0) return -1;
        const INT16 used = Used(h), across = static_cast<INT16>(Across(h) - 1);
        for (INT16 l = static_cast<INT16>(used - 1); l >= line; --l)
            if (Copy(page, l, page, static_cast<INT16>(l + 1), across) != 0) return -1;
        Empty(page, line, across);
        // On a page used to its last line that line falls off; the count
        // stays there.
        Used(h) = line < used ? static_cast<INT16>(used < INT16_MAX ? used + 1 : used) : line;
        return 0;
    }

    INT16 Delete(INT16 page, INT16 line) const {
        PageHeader *h = PageOf(page);
        if (!h || line < 0 || line >= Used(h)) return -1;
        const INT16 used = Used(h), across = static_cast<INT16>(Across(h) - 1);
        for (INT16 l = line; l < used - 1; ++l)
            if (Copy(page, static_cast<INT16>(l + 1), page, l, across) != 0) return -1;
        Empty(page, static_cast<INT16>(used - 1), across);
        Used(h) = static_cast<INT16>(used - 1);
        return 0;
    }

    // Moves a line to another place and empties where it was.
    INT16 Move(INT16 srcPage, INT16 srcLine, INT16 dstPage, INT16 dstLine, INT16 last) const {
        if (Copy(srcPage, srcLine, dstPage, dstLine, last) != 0) return -1;
        Empty(srcPage, srcLine, last);
        return 0;
    }

    bool IsEmpty(INT16 page, INT16 line, INT16 last) const {
        for (INT16 k = 0; k <= last && k >= 0; ++k) {
            INT16 r, c;
            At(line, k, r, c);
            VdmCell cell;
            GetCellRecord(page, r, c, &cell);
            if (cell.type != kEmpty) return false;
        }
        return true;
    }

    // The first line from the used count on that is empty and is neither of
    // the lines exchanged: after ScanVMax the count is the last used line
    // itself, which must not serve. -1 when the page has none to lend.
    INT16 SpareLine(INT16 page, INT16 pageA, INT16 lineA, INT16 pageB, INT16 lineB,
                    INT16 last) const {
        PageHeader *h = PageOf(page);
        if (Used(h) >= kSpareLineLimit) return -1;
        for (INT32 line = Used(h); line <= INT16_MAX; ++line) {
            const auto l = static_cast<INT16>(line);
            if ((page == pageA && l == lineA) || (page == pageB && l == lineB)) continue;
            if (IsEmpty(page, l, last)) return l;
        }
        return -1;
    }

    // Through a spare line after the used lines of page A or B, or through a
    // scratch page when both are that full. The spare line is empty again
    // afterwards and does not count as used.
    INT16 Exchange(INT16 pageA, INT16 lineA, INT16 pageB, INT16 lineB) const {
        PageHeader *a = PageOf(pageA), *b = PageOf(pageB);
        if (!a || !b || lineA < 0 || lineB < 0) return -1;
        const INT16 acrossA = Across(a), acrossB = Across(b);
        const INT16 widest = acrossA > acrossB ? acrossA : acrossB;
        INT16 sparePage = pageA;
        INT16 spare = SpareLine(pageA, pageA, lineA, pageB, lineB, widest);
        if (spare < 0) {
            sparePage = pageB;
            spare = SpareLine(pageB, pageA, lineA, pageB, lineB, widest);
        }
        const INT16 scratch = spare < 0 ? NewPage(nullptr) : 0;
        if (spare < 0 && !scratch) return -1;
        if (scratch) {
            sparePage = scratch;
            spare = 1;
        }
        PageHeader *s = PageOf(sparePage);
        INT32 keep = Used(s);
        if (sparePage == pageA && lineA >= keep) keep = lineA + 1;
        if (sparePage == pageB && lineB >= keep) keep = lineB + 1;
        INT16 result = Move(pageA, lineA, sparePage, spare, acrossA);
        if (result == 0) result = Move(pageB, lineB, pageA, lineA, acrossB);
        if (result == 0) result = Move(sparePage, spare, pageB, lineB, acrossA);
        if (scratch)
            DisposePage(scratch);
        else if (result == 0 && Used(s) > keep)
            Used(s) = static_cast<INT16>(keep);
        return result;
    }
};

constexpr Lines kRows{true};
constexpr Lines kColumns{false};

// ---- Extent -------------------------------------------------------------

bool Counts(const VdmCell &cell) { return cell.type != kEmpty && cell.type != kColData; }

// Highest row of the chunk above `found` holding a counted cell. Until a
// counted cell is found row 0 is searched as well: a page whose cells all
// lie there still has cells.
INT16 ScanRows(const ChunkEntry &e, const VdmCell *cells, INT16 found, bool &any) {
    for (INT16 r = kChunkSide - 1; r >= 0 && (e.rowBase + r > found || !any); --r)
        for (INT16 c = 0; c < kChunkSide; ++c)
            if (Counts(cells[r * kChunkSide + c])) {
                any = true;
                return static_cast<INT16>(e.rowBase + r);
            }
    return found;
}

// Highest column of the chunk above `found` holding a counted cell; row 0
// of the first band is column data.
INT16 ScanCols(const ChunkEntry &e, const VdmCell *cells, INT16 found, bool &any) {
    const INT16 firstRow = e.rowBase == 0 ? 1 : 0;
    for (INT16 c = kChunkSide - 1; c >= 0 && e.colBase + c > found; --c)
        for (INT16 r = firstRow; r < kChunkSide; ++r)
            if (Counts(cells[r * kChunkSide + c])) {
                any = true;
                return static_cast<INT16>(e.colBase + c);
            }
    return found;
}

// Frees every cell of the page's chunks, which keep their format bytes
// unless the page is going: a page number given out again must read as
// untouched, not with the formats of the chart that had it before.
void EmptyChunks(INT16 page, bool untouched) {
    INT16 first, last;
    if (!FindChunkRange(page, &first, &last)) return;
    for (INT32 i = first; i <= last; ++i) {
        VdmCell *cells = TouchChunk(i);
        if (!cells) continue;
        for (INT32 k = 0; k < kChunkCells; ++k) {
            FreeCellStorage(&cells[k]);
            if (untouched) cells[k] = kEmptyCell;
        }
        MarkDirty(i);
    }
}

// Finds the chunk of a readable position; -1 for a negative one.
INT32 ChunkAt(INT16 row, INT16 col, INT16 page) {
    return row < 0 || col < 0 ? -1 : FindChunk(page, row, col);
}

}  // namespace

namespace vdm {

PageHeader *PageOf(INT16 page) {
    if (page < 1 || page > kMaxPages) return nullptr;
    return static_cast<PageHeader *>(static_cast<void *>(gPageTable[page - 1]));
}

}  // namespace vdm

namespace vzcore {

void DisposeStoragePages(DataStorage *storage) { FreeStoragePages(storage); }

void CloseCellStore() { CloseVirtual(); }

}  // namespace vzcore

extern "C" {

// ---- Pages ----------------------------------------------------------------

INT16 NewPage(Graph *owner) {
    for (INT16 slot = 0; slot < kMaxPages; ++slot) {
        if (gPageTable[slot]) continue;
        MEMHDL h = _AllocHandleClear(static_cast<INT32>(sizeof(PageHeader)), kModule, __LINE__);
        if (!h) return 0;
        static_cast<PageHeader *>(LockHandle(h))->owner = owner;
        gPageTable[slot] = h;
        return static_cast<INT16>(slot + 1);
    }
    return 0;
}

void DisposePage(INT16 page) {
    _assert(page >= 1, "page >= 1", kModule, __LINE__);
    _assert(page <= kMaxPages, "page < MaxNumPages", kModule, __LINE__);
    if (!PageOf(page)) {
        _assert(0, "PageTable[page-1]", kModule, __LINE__);
        return;
    }
    EmptyChunks(page, true);
    _FreeHandle(gPageTable[page - 1], kModule, __LINE__);
    gPageTable[page - 1] = nullptr;
}

// Every chunk of the page is emptied, also one that only column data kept
// alive; the cells keep their format bytes.
void CleanPage(INT16 page) {
    EmptyChunks(page, false);
    if (PageHeader *h = PageOf(page)) h->usedRows = h->usedCols = 0;
}

INT16 GetVMax(INT16 page, INT16 *rows, INT16 *columns) {
    const PageHeader *h = PageOf(page);
    const INT16 r = h ? h->usedRows : 0, c = h ? h->usedCols : 0;
    if (rows) *rows = r;
    if (columns) *columns = c;
    return r && c ? 1 : 0;
}

// Visits the chunks from the highest band down; the results are the last
// used row and column themselves.
INT16 ScanVMax(INT16 page, INT16 *rows, INT16 *columns) {
    INT16 first, last;
    if (!FindChunkRange(page, &first, &last)) {
        if (rows) *rows = 0;
        if (columns) *columns = 0;
        return 0;
    }
    INT16 r = 0, c = 0;
    bool any = false;
    for (INT32 i = last; i >= first; --i) {
        const ChunkEntry &e = Entry(i);
        if (e.rowBase + kChunkSide <= r && e.colBase + kChunkSide <= c) continue;
        const VdmCell *cells = TouchChunk(i);
        if (!cells) continue;
        r = ScanRows(e, cells, r, any);
        c = ScanCols(e, cells, c, any);
    }
    if (PageHeader *h = PageOf(page)) {
        h->usedRows = r;
        h->usedCols = c;
    }
    if (rows) *rows = r;
    if (columns) *columns = c;
    return any ? 1 : 0;
}

// ---- Cells ----------------------------------------------------------------

INT32 GetCellRecord(INT16 page, INT16 row, INT16 column, VdmCell *cell) {
    VdmCell found = kEmptyCell;
    const INT32 index = ChunkAt(row, column, page);
    if (index >= 0)
        if (const VdmCell *cells = TouchChunk(index)) found = cells[CellIndex(row, column)];
    if (cell) *cell = found;
    INT32 head;
    std::memcpy(&head, &found, sizeof head);
    return head;
}

// Writes only into pages that exist and at positions that can be read back.
INT16 PutCell(INT16 page, INT16 row, INT16 column, const VdmCell *cell) {
    PageHeader *h = PageOf(page);
    if (!h || !cell || row < 0 || column < 0) {
        _assert(h != nullptr, "PageTable[page-1]", kModule, __LINE__);
        return 0;
    }
    INT32 index = FindChunk(page, row, column);
    if (index < 0) {
        if (cell->type == kEmpty) return 1;
        index = NewChunk(page, row, column);
        if (index < 0) return 0;
    }
    VdmCell *cells = TouchChunk(index);
    if (!cells) return 0;
    cells[CellIndex(row, column)] = *cell;
    MarkDirty(index);
    if (cell->type != kEmpty) RaiseUsed(h, row, column);
    return 1;
}

void InitCell(INT16 page, INT16 row, INT16 column) {
    VdmCell cell;
    GetCellRecord(page, row, column, &cell);
    if (cell.type == kEmpty) return;
    if (PutCell(page, row, column, &kEmptyCell)) FreeCellStorage(&cell);
}

void FreeCellStorage(VdmCell *cell) {
    if (!cell) return;
    if (cell->type == kText && cell->data.pText) FreeCloneStr(cell->data.pText);
    if (cell->type == kFormula) {
        MEMHDL formula = cell->data.FormulaH;
        if (_FailNIL(formula, "pCell->data.FormulaH", kModule, __LINE__))
            _FreeHandle(formula, kModule, __LINE__);
    }
    std::memset(&cell->data, 0, sizeof cell->data);
    cell->type = kEmpty;
}

INT16 AssignLong(INT16 page, INT16 row, INT16 column, INT32 value, BYTE format, BYTE just) {
    VdmCell cell = MakeCell(kLong, format, just);
    cell.data.lValue = value;
    return Replace(page, row, column, cell);
}

INT16 AssignReal(INT16 page, INT16 row, INT16 column, REAL value, BYTE format, BYTE just) {
    VdmCell cell = MakeCell(kReal, format, just);
    cell.data.rValue = value;
    return Replace(page, row, column, cell);
}

INT16 AssignString(INT16 page, INT16 row, INT16 column, const char *text, BYTE format, BYTE just) {
    VdmCell cell;
    if (!CloneText(text, format, just, &cell)) {
        InitCell(page, row, column);
        return 0;
    }
    return StoreOwned(page, row, column, cell);
}

INT16 AssignFormula(INT16 page, INT16 row, INT16 column, const char *text) {
    VdmCell old;
    GetCellRecord(page, row, column, &old);
    VdmCell cell = MakeCell(kFormula, old.format, old.just);
    MEMHDL formula = nullptr;
    if (!text || !Ptr2Handle(text, &formula, static_cast<INT32>(std::strlen(text) + 1))) {
        InitCell(page, row, column);
        return 0;
    }
    cell.data.FormulaH = formula;
    return StoreOwned(page, row, column, cell);
}

INT16 AssignColData(INT16 page, INT16 column, INT16 value) {
    VdmCell old;
    GetCellRecord(page, 0, column, &old);
    VdmCell cell = MakeCell(kColData, old.format, old.just);
    cell.data.nColData = value;
    return Replace(page, 0, column, cell);
}

INT16 CopyCell(INT16 srcPage, INT16 srcRow, INT16 srcColumn, INT16 dstPage, INT16 dstRow,
               INT16 dstColumn) {
    VdmCell src;
    GetCellRecord(srcPage, srcRow, srcColumn, &src);
    switch (src.type) {
        case kEmpty:
            return Replace(dstPage, dstRow, dstColumn, MakeCell(kEmpty, src.format, src.just));
        case kLong:
        case kReal:
        case kColData:
            return Replace(dstPage, dstRow, dstColumn, src);
        case kText: {
            VdmCell copy;
            if (!CloneText(src.data.pText, src.format, src.just, &copy)) {
                InitCell(dstPage, dstRow, dstColumn);
                return 0;
            }
            return StoreOwned(dstPage, dstRow, dstColumn, copy);
        }
        default: {
            // Nothing is copied; a destination that owned a text or formula
            // has lost it.
            VdmCell dst;
            GetCellRecord(dstPage, dstRow, dstColumn, &dst);
            if (HasContents(dst))
                Replace(dstPage, dstRow, dstColumn, MakeCell(kEmpty, src.format, src.just));
            return 0;
        }
    }
}

void GetCellPtr(INT16 page, INT16 row, INT16 column, VdmCell **pointer) {
    const INT32 index = ChunkAt(row, column, page);
    if (index < 0 || !pointer) return;
    if (VdmCell *cells = TouchChunk(index)) *pointer = &cells[CellIndex(row, column)];
}

void GetCellJust(const VdmCell *cell, BYTE *just, INT16 *flag) {
    if (just && cell) *just = cell->just;
    if (flag) *flag = 1;
}

void GetCellAsString(const VdmCell *cell, char *text) {
    if (!text) return;
    text[0] = '\0';
    if (!cell) return;
    switch (cell->type) {
        case kLong:
            StdFormat(static_cast<REAL>(cell->data.lValue), cell->format, text);
            break;
        case kReal:
            StdFormat(cell->data.rValue, cell->format, text);
            break;
        case kText:
            if (cell->data.pText) CopyText(cell->data.pText, text);
            break;
        case kEmpty:
        case kFormula:
            break;
        default: {
            char message[64];
            std::snprintf(message, sizeof message, "Unknown cell type (%d) encountered",
                          static_cast<int>(cell->type));
            vzcore::RecordDiagnostic(message);
        }
    }
}

void GetCellAsFormattedString(const FormattedRange *ranges, INT16 page, INT16 row, INT16 column,
                              char *text) {
    if (!text) return;
    text[0] = '\0';
    VdmCell cell;
    GetCellRecord(page, row, column, &cell);
    if (cell.type == kText) {
        GetCellAsString(&cell, text);
        return;
    }
    if (cell.type != kReal) return;
    INT16 format = cell.format;
    if (format == 255)
        for (const FormattedRange *r = ranges; r; r = r->pNext)
            if (column >= r->firstColumn && column <= r->lastColumn && row >= r->firstRow &&
                row <= r->lastRow) {
                format = r->nFormat;
                break;
            }
    StdFormat(cell.data.rValue, format, text);
}

// Band by band of 16 rows, block by block of 16 columns, row by row inside
// a chunk; positions without a chunk are skipped.
void DoEachCell(INT16 page, INT16 firstRow, INT16 firstColumn, INT16 lastRow, INT16 lastColumn,
                VdmCellProc proc) {
    const bool positive = firstRow > 0 && firstColumn > 0 && lastRow > 0 && lastColumn > 0;
    const bool ordered = firstRow <= lastRow && firstColumn <= lastColumn;
    _assert(positive, "firstR > 0 && firstC > 0 && LastR > 0 && LastC > 0", kModule, __LINE__);
    _assert(ordered, "firstR <= LastR && firstC <= LastC", kModule, __LINE__);
    if (!positive || !ordered || !proc) return;
    for (INT32 band = firstRow & ~(kChunkSide - 1); band <= lastRow; band += kChunkSide)
        for (INT32 block = firstColumn & ~(kChunkSide - 1); block <= lastColumn;
             block += kChunkSide) {
            const INT32 index =
                FindChunk(page, static_cast<INT16>(band), static_cast<INT16>(block));
            VdmCell *cells = index >= 0 ? TouchChunk(index) : nullptr;
            if (!cells) continue;
            const INT32 r0 = band > firstRow ? band : firstRow;
            const INT32 r1 = band + kChunkSide - 1 < lastRow ? band + kChunkSide - 1 : lastRow;
            const INT32 c0 = block > firstColumn ? block : firstColumn;
            const INT32 c1 = block + kChunkSide - 1 < lastColumn ? block + kChunkSide - 1 : lastColumn;
            for (INT32 r = r0; r <= r1; ++r)
                for (INT32 c = c0; c <= c1; ++c) {
                    const auto row = static_cast<INT16>(r), col = static_cast<INT16>(c);
                    proc(row, col, &cells[CellIndex(row, col)]);
                }
        }
}

// ---- Rows and columns -----------------------------------------------------

INT16 InsertRow(INT16 page, INT16 row) { return kRows.Insert(page, row); }
INT16 InsertCol(INT16 page, INT16 column) { return kColumns.Insert(page, column); }
INT16 DelRow(INT16 page, INT16 row) { return kRows.Delete(page, row); }
INT16 DelCol(INT16 page, INT16 column) { return kColumns.Delete(page, column); }

INT16 ExchangeRows(INT16 pageA, INT16 rowA, INT16 pageB, INT16 rowB) {
    return kRows.Exchange(pageA, rowA, pageB, rowB);
}

INT16 ExchangeColumns(INT16 pageA, INT16 columnA, INT16 pageB, INT16 columnB) {
    return kColumns.Exchange(pageA, columnA, pageB, columnB);
}

// ---- A chart's page list ----------------------------------------------------

// The larger array is made before a page is taken, so a failure leaves the
// storage as it was.
INT16 AddPage2Storage(DataStorage *storage) {
    if (!_FailNIL(storage, "pStorage", kModule, __LINE__)) return 0;
    if (storage->nPages + 1 >= storage->nCapacity) {
        const INT16 capacity = static_cast<INT16>(storage->nCapacity + 4);
        const INT32 wantBytes = capacity * static_cast<INT32>(sizeof(INT16));
        auto *pages = static_cast<INT16 *>(_AllocPtrClear(wantBytes, kModule, __LINE__));
        if (!_FailNIL(pages, "pNewPages = AllocPtrClear(wantBytes)", kModule, __LINE__)) return 0;
        if (storage->pPageNumbers) {
            std::memcpy(pages, storage->pPageNumbers, storage->nPages * sizeof(INT16));
            _FreePtr(storage->pPageNumbers, kModule, __LINE__);
        }
        storage->pPageNumbers = pages;
        storage->nCapacity = capacity;
    }
    const INT16 page = NewPage(nullptr);
    if (page) storage->pPageNumbers[storage->nPages++] = page;
    return page;
}

void FreeStoragePages(DataStorage *storage) {
    if (!storage) return;
    for (INT16 i = 0; i < storage->nPages; ++i)
        if (PageOf(storage->pPageNumbers[i])) DisposePage(storage->pPageNumbers[i]);
    if (storage->pPageNumbers) _FreePtr(storage->pPageNumbers, kModule, __LINE__);
    storage->pPageNumbers = nullptr;
    storage->nPages = storage->nCapacity = 0;
}

// The storage is followed by its GraphDataInfo in every DataBinding.
void InitStorage(DataStorage *storage) {
    if (!storage) return;
    storage->nPages = storage->nCapacity = 0;
    storage->pPageNumbers = nullptr;
    GraphDataInfo &info = reinterpret_cast<DataBinding *>(storage)->info;
    info.nPages = info.nColumns = info.nRows = 0;
    info.pContext = nullptr;
}

// ---- The routine of many names ------------------------------------------

void AddToLL(...) {}

#define VZ_SAME_NOTHING(name) void name(...) __attribute__((alias("AddToLL")));
VZ_SAME_NOTHING(ClearUndo)
VZ_SAME_NOTHING(DumpCell)
VZ_SAME_NOTHING(DumpCellMatrix)
VZ_SAME_NOTHING(DumpStdMemDiags)
VZ_SAME_NOTHING(FreeLL)
VZ_SAME_NOTHING(SetVisibilityMode)
VZ_SAME_NOTHING(XorDetNode)
VZ_SAME_NOTHING(_CheckHandleLockCount)
VZ_SAME_NOTHING(_FailErrno)
VZ_SAME_NOTHING(_FailMemError)
VZ_SAME_NOTHING(_FailResError)
#undef VZ_SAME_NOTHING

}  // extern "C"
