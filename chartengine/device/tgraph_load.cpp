// Loading and saving whole chart files: the load flags' record filter, the
// data-sheet and auxiliary-list records, the finishing steps, and a save
// that never leaves a half-written file at the path.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "chartfile.h"
#include "kx_vzsdk.h"
#include "winsave.h"

namespace {

// Reads and writes charts as a header followed by records of tag, byte count and data. Loading
// runs one loop: the flags decide whether a record is wanted, its tag picks the sheet, description
// or general reader, and kNoReader makes the loop step over the data. Saving calls the record
// writers in a fixed order, normally into a RAM file that is then put at the path in one step.
// Cloning is a save and a load over the same RAM file. The place of a cell depends on the order of
// records, as a cursor moved by 7012 chooses the page.
constexpr char kModule[] = "tgraph_load";
constexpr INT16 kMaxPages = 512;
constexpr INT16 kMaxLevels = 32;
// 32 levels of INT16 make 64 bytes, so this and kMaxLevels have to change together.
constexpr INT16 kLevelTableBytes = 64;
constexpr INT16 kRecognisedNotRead = 1111;
constexpr INT16 kUnknownKind = 28;
// The starting capacity of the RAM files used for saving as well as for cloning.
constexpr INT32 kCloneCapacity = 65535;

// The pages the file's 7001 made, in file order, and the page under the
// cursor. Kept per load, so that loads on several graphs do not meet.
struct PageMap {
    INT16 pages[kMaxPages];
    INT16 count = -1;        // -1 until a 7001 has been read
    // An index into pages, not a page number; it stays below count whenever there are pages.
    INT16 cursor = 0;
};

// What one run of the record loop carries along. The filter sets end, and the loop looks at it
// before reading the next record.
struct LoadState {
    TIFFGraphStream *st;
    PageMap map;
    bool end = false;
};

bool Between(INT16 v, INT16 lo, INT16 hi) { return v >= lo && v <= hi; }

// Whether the load flags read the record, and whether the loop ends after it.
bool FilterTIFFGraphRecord(LoadState *ls, INT16 tag) {
    // 95 leaves out the sheet and the description, 223 just the sheet; 256 reads the description
    // and thumbnail alone, 512 only record 11000. Other values, such as 255, read everything.
    const INT32 flags = ls->st->flags;
    const bool sheet = Between(tag, 7000, 7999);
    const bool description = Between(tag, 11000, 11005);
    switch (flags) {
        case 95: return !sheet && !description;
        case 223: return !sheet;
        case 256:
            // Setting end here does not drop the current record: the loop still reads it and stops
            // afterwards.
            if (tag == 11005) ls->end = true;
            return description;
        case 512:
            if (tag == 11000) ls->end = true;
            return tag == 11000;
        default: return true;
    }
}

// Seeks from where the data began, not from the current position, so it lands correctly even if a
// reader took some bytes before giving up. A record at 300 with 12 bytes leads to 312.
INT16 Skip(TIFFGraphStream *st, INT32 start, INT16 count) {
    return IOseek(st->stream, start + count, 0) == start + count ? 0 : vzfile::kShortRead;
}

// The three nested-level tables of the host record, made when absent.
INT16 *LevelTable(Graph *graph, int which) {
    // The order of these fields matches the tags 7015, 7016 and 7017, and also the order in which
    // the save writes them.
    INT16 **fields[3] = {&graph->data.info.pLevelSizes, &graph->data.info.pLevelPositions,
                         &graph->data.info.pLevelCounts};
    if (!graph->ownLevelTables[which]) {
        auto *table = static_cast<INT16 *>(_AllocPtrClear(kLevelTableBytes, kModule, __LINE__));
        if (!table) return nullptr;
        // The graph owns the tables and info just points at them. A second record for the same
        // table reuses the memory, and info is pointed at the graph's own table even if it held
        // another pointer before.
        graph->ownLevelTables[which] = table;
    }
    *fields[which] = graph->ownLevelTables[which];
    return graph->ownLevelTables[which];
}

// The page of a cell record: the one under the cursor.
INT16 CellPage(const PageMap &map, INT16 row, INT16 column, INT16 *page) {
    // A count of -1 (no 7001 yet) and one of 0 are both refused here, so a cell record ahead of
    // its pages ends the load with kShortRead instead of indexing an empty map.
    if (map.count <= 0 || row < 0 || column < 0) return vzfile::kShortRead;
    *page = map.pages[map.cursor];
    return 0;
}

// The start of a cell record: three INT16 keys and, in all kinds but 7002, two format bytes. The
// page key is read to get past it, but the cell is stored on the page under the cursor.
struct CellHead {
    INT16 page, row, column;
    BYTE format[2];
};

INT16 ReadCellHead(TIFFGraphStream *st, CellHead *h, bool withFormat) {
    INT16 keys[3];
    INT16 status = Read_INT16(st, 3, keys);
    if (status) return status;
    h->page = keys[0];
    h->row = keys[1];
    h->column = keys[2];
    return withFormat ? Read_ASCII(st, 2, h->format) : 0;
}

INT16 ReadSheetRecord(LoadState *ls, Graph *graph, INT16 tag, INT16 count) {
    TIFFGraphStream *st = ls->st;
    PageMap &map = ls->map;
    // Records of fixed size must have exactly that size. The check comes before any data is read,
    // so a wrong count changes nothing in the graph.
    auto fixed = [&](INT16 want) { return count == want ? 0 : vzfile::kShortRead; };
    INT16 status = 0;
    switch (tag) {
        // The value is read to keep the stream in step and is not stored.
        case 7000: {
            INT16 format = 0;
            return (status = fixed(2)) ? status : Read_INT16(st, 1, &format);
        }
        case 7001: {
            INT16 pages = 0;
            if ((status = fixed(2)) || (status = Read_INT16(st, 1, &pages))) return status;
            // Checked before the old pages are freed, so a count beyond the map's 512 places
            // leaves the graph's sheet as it was.
            if (pages < 0 || pages > kMaxPages) return vzfile::kShortRead;
            // 7001 replaces the sheet rather than adding to it, and the map starts again with the
            // new pages.
            FreeStoragePages(&graph->data.storage);
            map.count = 0;
            map.cursor = 0;
            for (INT16 i = 0; i < pages; ++i) {
                const INT16 page = AddPage2Storage(&graph->data.storage);
                if (!page) return vzfile::kNoMemory;
                map.pages[map.count++] = page;
            }
            return 0;
        }
        case 7012:
            if ((status = fixed(0))) return status;
            // The save writes a 7012 after each page, the last one included. With two pages the
            // cursor goes from 0 to 1 and the second 7012 leaves it there.
            if (map.cursor + 1 < map.count) ++map.cursor;
            return 0;
        case 7013:
        case 7014: {
            INT16 v = 0;
            if ((status = fixed(2)) || (status = Read_INT16(st, 1, &v))) return status;
            if (tag == 7014) {
                graph->data.info.nNestedLevelFlag = v;
                return 0;
            }
            // Limited to 32 because each level table has that many entries.
            if (v < 0 || v > kMaxLevels) return vzfile::kShortRead;
            graph->data.info.nNestedLevels = v;
            return 0;
        }
        case 7015:
        case 7016:
        case 7017: {
            if ((status = fixed(kLevelTableBytes))) return status;
            // Read into a local array first, so that a short read does not leave a half-filled
            // table in the graph.
            INT16 values[kMaxLevels];
            if ((status = Read_INT16(st, kMaxLevels, values))) return status;
            INT16 *table = LevelTable(graph, tag - 7015);
            if (!table) return vzfile::kNoMemory;
            std::memcpy(table, values, kLevelTableBytes);
            return 0;
        }
        case 7002: {
            CellHead h;
            INT16 value = 0, page = 0;
            // Three keys and the value, four INT16 in all, give the 8 bytes. The value belongs to
            // the column; the row is merely checked for being negative.
            if ((status = fixed(8)) || (status = ReadCellHead(st, &h, false)) || (status = Read_INT16(st, 1, &value)))
                return status;
            if ((status = CellPage(map, h.row, h.column, &page))) return status;
            AssignColData(page, h.column, value);
            return 0;
        }
        case 7003:
        case 7004: {
            CellHead h;
            INT16 page = 0;
            // Eight bytes of keys and format, then 4 for the INT32 of 7003 or 8 for the REAL of
            // 7004.
            if ((status = fixed(tag == 7003 ? 12 : 16)) || (status = ReadCellHead(st, &h, true))) return status;
            if (tag == 7003) {
                INT32 v = 0;
                if ((status = Read_INT32(st, 1, &v))) return status;
                if ((status = CellPage(map, h.row, h.column, &page))) return status;
                AssignLong(page, h.row, h.column, v, h.format[0], h.format[1]);
            } else {
                REAL v = 0;
                if ((status = Read_REAL64(st, 1, &v))) return status;
                if ((status = CellPage(map, h.row, h.column, &page))) return status;
                AssignReal(page, h.row, h.column, v, h.format[0], h.format[1]);
            }
            return 0;
        }
        case 7006: {
            // The text is what remains after the 8 bytes of keys and format. The save counts its
            // NUL, so "abc" is a record of 12 bytes; a record of exactly 8 is an empty text.
            if (count < 8) return vzfile::kShortRead;
            CellHead h;
            INT16 page = 0;
            if ((status = ReadCellHead(st, &h, true))) return status;
            std::string text(static_cast<size_t>(count - 8), '\0');
            if ((status = Read_ASCII(st, static_cast<INT16>(count - 8), text.data()))) return status;
            if ((status = CellPage(map, h.row, h.column, &page))) return status;
            // The string keeps a NUL of its own behind the data, so text stored without one still
            // ends properly; text with a NUL inside is cut there.
            AssignString(page, h.row, h.column, text.c_str(), h.format[0], h.format[1]);
            return 0;
        }
        case 7005:
            // A record long enough to be plausible is stepped over by the loop, while a shorter
            // one ends the load.
            return count < 18 ? vzfile::kShortRead : vzfile::kNoReader;
        case 7007:
            if ((status = fixed(0))) return status;
            for (LL_List *&list : graph->annotationLists) {
                if (list) LL_FreeList(list);
                list = nullptr;
            }
            return 0;
        case 7008:
        case 7009: {
            INT16 values[6];
            if ((status = fixed(12)) || (status = Read_INT16(st, 6, values))) return status;
            // A reference to the graph's own slot, so a newly made list is stored at once. The six
            // values are read to pass over them and no item is added.
            LL_List *&list = graph->annotationLists[tag - 7008];
            if (!list && !(list = LL_AllocList(nullptr, nullptr, static_cast<INT16>(sizeof(LL_List)))))
                return vzfile::kNoMemory;
            return 0;
        }
        case 7010: return fixed(0);
        default: return vzfile::kNoReader;
    }
}

// 11000 and the thumbnail.
INT16 ReadDescriptionRecord(LoadState *ls, Graph *graph, INT16 tag, INT16 count) {
    TIFFGraphStream *st = ls->st;
    INT16 status = 0;
    switch (tag) {
        case 11000: {
            if (count < 4) return vzfile::kShortRead;
            INT16 keys[2];
            if ((status = Read_INT16(st, 2, keys))) return status;
            // The second key has to be 11001, otherwise the record is refused.
            if (keys[1] != 11001) return vzfile::kShortRead;
            // Four bytes are the keys alone: there is no text and the graph keeps the description
            // it has.
            if (count == 4) return 0;
            std::string text(static_cast<size_t>(count - 4), '\0');
            if ((status = Read_ASCII(st, static_cast<INT16>(count - 4), text.data()))) return status;
            return ThumbWIN_SetFileDescriptionIntoGraph(graph, text.c_str());
        }
        case 11002:
        case 11003: {
            INT16 v = 0;
            if (count != 2) return vzfile::kShortRead;
            if ((status = Read_INT16(st, 1, &v))) return status;
            (tag == 11002 ? graph->file.thumbWidth : graph->file.thumbHeight) = v;
            return 0;
        }
        case 11004:
            // 768 INT16 make up the 1536 bytes. They are read straight into the graph, so a short
            // read can leave the colours partly replaced.
            if (count != 1536) return vzfile::kShortRead;
            return Read_INT16(st, 768, &graph->file.thumbColors[0][0]);
        case 11005: {
            // The block must be the picture the width and height describe.
            const INT32 w = graph->file.thumbWidth, h = graph->file.thumbHeight;
            // Width and height must already have come from 11002 and 11003 or be in the graph. A
            // picture of 100 by 80 needs a count of 8000; the product of two INT16 fits INT32, so
            // the comparison cannot wrap.
            if (w < 0 || h < 0 || count != w * h) return vzfile::kShortRead;
            VarArray<BYTE> pixels;
            if (!VarInit(pixels, count)) return vzfile::kNoMemory;
            if ((status = Read_ASCII(st, count, pixels.items))) {
                VarFree(pixels);
                return status;
            }
            // The old pixels go only once the new ones have been read whole. The assignment hands
            // the new memory to the graph, so pixels must not be freed here.
            VarFree(graph->file.thumbPixels);
            graph->file.thumbPixels = pixels;
            return 0;
        }
        default: return vzfile::kNoReader;
    }
}

INT16 Load_TIFFGraphRecords(LoadState *ls, Graph *graph) {
    TIFFGraphStream *st = ls->st;
    while (!ls->end) {
        INT16 tag = 0, count = 0, ok = 1;
        // A head that cannot be read, or a wrong term, is taken as the end of the file and returns
        // success with what has been loaded so far. This is also how an ordinary file ends, as
        // nothing follows its last term.
        if (Read_TIFF(st, &tag, &count, &ok) != 0 || !ok) return 0;
        // A negative count would move the reader backwards, to the same
        // record for ever.
        if (count < 0) return vzfile::kShortRead;
        // Taken after the head and before the data, which is the position the byte count refers
        // to.
        const INT32 start = IOtell(st->stream);
        INT16 status = vzfile::kNoReader;
        if (!FilterTIFFGraphRecord(ls, tag)) {
            status = vzfile::kNoReader;
        } else if ((st->flags == 95 || st->flags == 223) && Between(tag, 3004, 3021)) {
            // A template keeps the host graph's own data settings.
            status = vzfile::kNoReader;
        } else if (Between(tag, 7000, 7999)) {
            status = ReadSheetRecord(ls, graph, tag, count);
        } else if (Between(tag, 11000, 11005)) {
            status = ReadDescriptionRecord(ls, graph, tag, count);
        } else {
            status = vzfile::ReadGraphRecord(st, graph, tag, count);
        }
        // Only kNoReader leads to a seek. A reader that returns 0 must have consumed exactly count
        // bytes, or the next head would be read from the wrong place.
        if (status == vzfile::kNoReader) status = Skip(st, start, count);
        if (status) return status;
    }
    return 0;
}

template <typename T>
void Refresh(VarArray<T> &a) {
    VarRederive(a);
}

}  // namespace

namespace vzfile {

// Record readers may grow the counted arrays and so move their elements.
INT16 RefreshGraphArrayPointers(Graph *graph) {
    // An array missing from this list is not rederived after a load, so a counted array that a
    // record reader can grow needs a line here.
    GraphLook &l = graph->LObj;
    Refresh(l.colors);
    Refresh(l.borders);
    Refresh(l.riserShapes);
    Refresh(l.markerSymbols);
    Refresh(l.serTextLooks);
    Refresh(l.dataLines);
    Refresh(l.seriesStyles);
    Refresh(l.seriesFonts);
    Refresh(l.groupSettings);
    Refresh(l.textStore);
    return 0;
}

// The handles are plain memory here: nothing holds them.
void ReleaseGraphHandles(Graph *) {}

INT16 FinishTIFFGraphLoad(TIFFGraphStream *st, Graph *graph, INT32 flags) {
    (void)st;
    INT16 status = 0;
    // 256 and 512 read no look records, so the look is left alone. Otherwise the arrays are
    // rederived first, so that PostInitLook works on current pointers.
    if (flags != 256 && flags != 512) {
        RefreshGraphArrayPointers(graph);
        PostInitLook(graph);
    }
    // A font list that exists but is empty gets one entry; a graph without a list is left without.
    if (graph->pFontMaster && GetFontMasterCount(graph->pFontMaster) == 0) {
        FontNameInfo info;
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.szFaceName, "Times");
        info.bStyle1 = 1;
        info.bStyle2 = 2;
        AddFontToFontMaster(graph->pFontMaster, &info);
    }
    // Zero counts as not set. Each size is filled in separately, so a file that gives one of them
    // keeps it.
    if (graph->docWidth == 0.0) graph->docWidth = 10160.0;
    if (graph->docHeight == 0.0) graph->docHeight = 7620.0;
    return status;
}

INT16 Write_TIFFCellRecord(TIFFGraphStream *st, INT16 storagePage, INT16 filePage, INT16 row, INT16 column) {
    VdmCell cell;
    // Clearing matters: if GetCellRecord fills nothing in, the type stays 0 and no record is
    // written.
    std::memset(&cell, 0, sizeof cell);
    GetCellRecord(storagePage, row, column, &cell);
    const INT16 keys[3] = {filePage, row, column};
    INT16 status = 0;
    switch (cell.type) {
        case 1:
            if ((status = Write_TIFF(st, 7003, 12)) || (status = Write_INT16(st, 3, keys)) ||
                (status = Write_ASCII(st, 2, &cell.format)))
                return status;
            return Write_INT32(st, 1, &cell.data.lValue);
        case 2:
            if ((status = Write_TIFF(st, 7004, 16)) || (status = Write_INT16(st, 3, keys)) ||
                (status = Write_ASCII(st, 2, &cell.format)))
                return status;
            return Write_REAL64(st, 1, &cell.data.rValue);
        case 3: {
            const char *text = cell.data.pText ? cell.data.pText : "";
            const size_t n = std::strlen(text);
            // The count covers 8 bytes of keys and format, the text and its NUL, and has to fit an
            // INT16: the longest text is 32758 bytes. Testing before the head is written keeps a
            // refused cell from leaving part of a record in the stream.
            if (n > 32767 - 9) return kBadValue;
            if ((status = Write_TIFF(st, 7006, static_cast<INT16>(9 + n))) || (status = Write_INT16(st, 3, keys)) ||
                (status = Write_ASCII(st, 2, &cell.format)))
                return status;
            return Write_ASCII(st, static_cast<INT16>(n + 1), text);
        }
        case 5:
            // This kind has no format bytes, hence 8: three keys and one value.
            if ((status = Write_TIFF(st, 7002, 8)) || (status = Write_INT16(st, 3, keys))) return status;
            return Write_INT16(st, 1, &cell.data.nColData);
        // Other types, empty cells among them, add nothing to the file and count as success.
        default: return 0;
    }
}

INT16 Write_TIFFDataSheetRecords(TIFFGraphStream *st, Graph *graph) {
    const DataStorage &storage = graph->data.storage;
    const GraphDataInfo &info = graph->data.info;
    const INT16 three = 3;
    // Without a list of page numbers there is nothing to walk through, so the count written is 0
    // whatever nPages says.
    const INT16 pages = storage.pPageNumbers ? storage.nPages : 0;
    INT16 status = Write_TIFF(st, 7000, 2);
    if (status == 0) status = Write_INT16(st, 1, &three);
    if (status == 0) status = Write_TIFF(st, 7001, 2);
    if (status == 0) status = Write_INT16(st, 1, &pages);
    // A sheet without nested levels leaves out 7013 to 7017 altogether, and a table that is null
    // leaves out its own record.
    if (status == 0 && info.nNestedLevels > 0) {
        status = Write_TIFF(st, 7013, 2);
        if (status == 0) status = Write_INT16(st, 1, &info.nNestedLevels);
        if (status == 0) status = Write_TIFF(st, 7014, 2);
        if (status == 0) status = Write_INT16(st, 1, &info.nNestedLevelFlag);
        const INT16 *tables[3] = {info.pLevelSizes, info.pLevelPositions, info.pLevelCounts};
        for (int i = 0; i < 3 && status == 0; ++i) {
            if (!tables[i]) continue;
            status = Write_TIFF(st, static_cast<INT16>(7015 + i), kLevelTableBytes);
            if (status == 0) status = Write_INT16(st, kMaxLevels, tables[i]);
        }
    }
    for (INT16 p = 0; p < pages && status == 0; ++p) {
        const INT16 page = storage.pPageNumbers[p];
        INT16 rows = 0, columns = 0;
        ScanVMax(page, &rows, &columns);
        // The page's place in this graph's list, not its process-wide number:
        // the file is then the same whatever pages other charts hold.
        const INT16 filePage = static_cast<INT16>(p + 1);
        // Rows and columns count from 1 up to and including the extent given by ScanVMax.
        for (INT16 r = 1; r <= rows && status == 0; ++r)
            for (INT16 c = 1; c <= columns && status == 0; ++c) status = Write_TIFFCellRecord(st, page, filePage, r, c);
        // Written for empty pages too. The loader finds a cell's page by counting these records,
        // so a missing one would put the following pages' cells on the wrong page.
        if (status == 0) status = Write_TIFF(st, 7012, 0);
    }
    return status;
}

// The engine keeps no items in the auxiliary lists.
INT16 Write_TIFFAuxListRecords(TIFFGraphStream *st, Graph *) {
    // 7007 makes the loader free the lists the graph already holds; the closing 7010 carries no
    // data.
    const INT16 status = Write_TIFF(st, 7007, 0);
    return status ? status : Write_TIFF(st, 7010, 0);
}

}  // namespace vzfile

namespace {

// The stream layer's answer for a path that cannot be opened.
constexpr INT16 kCannotOpenPath = -1;

// A chart file is a document: synced before it replaces the old file. A
// destination refused or not made answers as an open that failed; a file
// not written whole as a short write.
INT16 SavedStatus(const vqwin::SaveResult &saved) {
    if (saved.Saved()) return 0;
    return saved.outcome == vqwin::SaveOutcome::kNotWritten ? vzfile::kWriteFailed : kCannotOpenPath;
}

// Without memory for a RAM file the records go straight into the new file
// at the path, which still replaces the old one only once written whole.
INT16 SaveDirectly(Graph *graph, INT32 flags, INT16 version, INT16 recordTerm, const char *path) {
    vqwin::WholeFileSave save(path, vqwin::SaveKind::kDocument);
    // There is no file to write to, and Finish is what supplies the reason.
    if (save.Descriptor() < 0) return SavedStatus(save.Finish());
    // The stream gets a duplicate descriptor, so closing the stream leaves the one held by save
    // open for Finish.
    const int fd = ::dup(save.Descriptor());
    FILE *file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!file) {
        // Needed when fdopen failed: until it succeeds, the duplicate belongs to this function and
        // not to a FILE.
        if (fd >= 0) ::close(fd);
        return vzfile::kNoMemory;
    }
    IOStream stream;
    IOconnect(&stream, file);
    INT16 status = Save_TIFFGraphPath(&stream, graph, flags, version, recordTerm);
    // Closing writes out what is still buffered, so an error here means lost data even if all
    // records were accepted. errno is read at once, before another call can change it.
    const int closeError = IOclose(&stream) == 0 ? 0 : errno;
    if (status == 0 && closeError) status = vzfile::kWriteFailed;
    // Finish receives 0 only when the records and the close both succeeded. Otherwise it gets the
    // close error, or EIO when it was the records that failed, and the record status is the one
    // returned.
    const INT16 saved = SavedStatus(save.Finish(status == 0 ? 0 : closeError ? closeError : EIO));
    return status ? status : saved;
}

}  // namespace

extern "C" {

INT16 Save_TIFFGraphPath(IOStream *stream, Graph *graph, INT32 flags, INT16 version, INT16 recordTerm) {
    if (!stream || !graph) return vzfile::kNoMemory;
    TIFFGraphStream st;
    vzfile::Init_TIFFGraphStream(version, recordTerm, stream, &st);
    // Has to follow the initialisation, which clears the whole state.
    st.flags = flags;
    // The first failure stops the writers up to the auxiliary lists. The auxiliary look records
    // and the final term are still attempted, and the earlier status is kept over theirs.
    INT16 status = vzfile::Write_TIFFGraphHeader(&st);
    if (status == 0) status = vzfile::Write_TIFFGraphLookRecords(&st, graph);
    if (status == 0) status = vzfile::Write_TIFFDataLookRecords(&st, graph);
    if (status == 0) status = vzfile::Write_TIFFGraphRecords(&st, graph);
    // 223 saves a chart without its data: the sheet and the auxiliary lists are left out, matching
    // the filter used when loading with the same flags.
    if (status == 0 && flags != 223) status = vzfile::Write_TIFFDataSheetRecords(&st, graph);
    if (status == 0 && flags != 223) status = vzfile::Write_TIFFAuxListRecords(&st, graph);
    const INT16 aux = vzfile::Write_TIFFAuxLookRecords(&st, graph);
    if (status == 0) status = aux;
    // The final term is part of the file: its failure is a failed save.
    if (st.bRecordTerm == 1) {
        const INT16 term = Write_RecordTerm(&st);
        if (status == 0) status = term;
    }
    return status;
}

INT16 Save_TIFFGraph(Graph *graph, INT32 flags, INT16 version, INT16 recordTerm, const char *path) {
    if (!graph) return vzfile::kNoMemory;
    if (!path) return kCannotOpenPath;
    // A path that names a RAM file is written in place; the detour through a second RAM file
    // serves paths on disk.
    const bool ramTarget = XlateRamFileName(path) != nullptr;
    if (ramTarget) {
        IOStream stream;
        const INT16 opened = IOopen(&stream, path, nullptr, 1);
        if (opened) return opened;
        const INT16 status = Save_TIFFGraphPath(&stream, graph, flags, version, recordTerm);
        IOclose(&stream);
        return status;
    }
    RamFile *ram = AllocRamFile(kCloneCapacity);
    // Without the RAM file the save still goes ahead, by the slower care of SaveDirectly.
    if (!ram) return SaveDirectly(graph, flags, version, recordTerm, path);
    IOStream stream;
    INT16 status = IOopen(&stream, GetRamFileName(ram), nullptr, 1);
    if (status == 0) {
        // The path is not touched until the records are complete in memory. IOtell then gives the
        // number of bytes written, so the stream has to stay open until SaveFileWhole has
        // returned.
        status = Save_TIFFGraphPath(&stream, graph, flags, version, recordTerm);
        // The old file stays unless the new one is written whole.
        if (status == 0)
            status = SavedStatus(vqwin::SaveFileWhole(path, GetRamFileBuffer(ram), size_t(IOtell(&stream)),
                                                      vqwin::SaveKind::kDocument));
        IOclose(&stream);
    }
    FreeRamFile(ram);
    return status;
}

INT16 Load_TIFFGraphPath(IOStream *stream, Graph *graph, INT32 flags) {
    if (!graph || !stream) return vzfile::kNoMemory;
    INT16 kind = vzfile::kKindNone;
    // Looks at the start of the stream wherever the caller left it. No seek comes between
    // GetChartFileKind and the reading of the header, so the header is read from the position that
    // call leaves.
    IOseek(stream, 0, 0);
    vzfile::GetChartFileKind(stream, &kind);
    INT16 status = 0;
    if (kind == vzfile::kKindNone) {
        status = kUnknownKind;
    } else if (kind != vzfile::kKindChart) {
        vzfile::ReleaseGraphHandles(graph);
        // A known format that is not a chart file: nothing is read from it, and the graph's
        // description is set to an empty text further down.
        status = kRecognisedNotRead;
    } else {
        vzfile::ReleaseGraphHandles(graph);
        TIFFGraphStream st;
        std::memset(&st, 0, sizeof st);
        st.stream = stream;
        status = vzfile::Read_TIFFGraphHeader(&st);
        // The caller's flags replace those from the header, so the caller decides what is read,
        // not the file.
        st.flags = flags;
        // Must come after the header, which holds the byte order, and before the first record. If
        // the header was short no record is read and the value has no effect.
        st.bSwap = vzfile::TIFFGraphNeedsSwap(st.byteOrder);
        if (status == 0) {
            LoadState ls{&st, {}, false};
            status = Load_TIFFGraphRecords(&ls, graph);
        }
        if (status == 0) status = vzfile::FinishTIFFGraphLoad(&st, graph, flags);
        // Grown arrays must not keep stale element addresses, whatever the
        // outcome.
        vzfile::RefreshGraphArrayPointers(graph);
    }
    if (kind != vzfile::kKindChart && kind != vzfile::kKindNone) ThumbWIN_SetFileDescriptionIntoGraph(graph, "");
    // Done for these two flag values whatever the status, so also after a load that failed.
    if (flags == 255 || flags == 511) CorrectDataLocation(graph);
    return status;
}

// Returns the status of the open if that fails, and otherwise that of the load; the stream is
// closed in both outcomes of the load.
INT16 Load_TIFFGraph(Graph *graph, INT32 flags, const char *path) {
    IOStream stream;
    const INT16 opened = IOopen(&stream, path, nullptr, 0);
    if (opened) return opened;
    const INT16 status = Load_TIFFGraphPath(&stream, graph, flags);
    IOclose(&stream);
    return status;
}

// Returns a new graph that the caller has to free, or null when memory, the save or the load
// fails.
Graph *Clone_TIFFGraph(Graph *graph) {
    if (!graph) return nullptr;
    RamFile *ram = AllocRamFile(kCloneCapacity);
    if (!ram) return nullptr;
    IOStream stream;
    if (IOopen(&stream, GetRamFileName(ram), nullptr, 1) != 0) {
        FreeRamFile(ram);
        return nullptr;
    }
    // Without a transfer count the chart is copied with 223, so neither the save nor the load
    // handles sheet records.
    const bool withData = graph->data.info.nTransferCount > 0;
    const INT32 flags = withData ? 255 : 223;
    Graph *copy = nullptr;
    // The copy is allocated only after a successful save. Terms are off here, so the record heads
    // are just a tag and a count.
    if (Save_TIFFGraphPath(&stream, graph, flags, 1, 0) == 0 && (copy = AllocGraphPtr())) {
        RFrewind(ram);
        if (withData) {
            // The data settings go in ahead of the load, so values read from the records replace
            // them where both exist.
            GraphDataInfo info;
            GetGraphDataInfo(graph, &info);
            SetGraphDataInfo(copy, &info);
        }
        // A copy that could not be filled completely is given up, so callers never get a partial
        // graph.
        if (Load_TIFFGraphPath(&stream, copy, flags) != 0) {
            FreeGraphPtr(copy);
            copy = nullptr;
        }
    }
    IOclose(&stream);
    FreeRamFile(ram);
    return copy;
}

}  // extern "C"
