// The cell store against a model built from standard containers: seeded
// random sequences of cell writes, copies, row and column moves, page
// cleaning, disposal and reuse, scans and store reopenings, with the whole
// observable state compared after every step.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cellstore_fixture.h"

namespace {

using vdm::kColData;
using vdm::kEmpty;
using vdm::kFormula;
using vdm::kLong;
using vdm::kReal;
using vdm::kText;

// The side of a chunk in cells. It has to stay a power of two, because Base clears the low bits
// with a mask, and within 256, because a cell key gives the position inside the chunk eight bits
// each way.
constexpr INT16 kSide = 16;
// The directory's capacity over all pages together, not for each page.
constexpr size_t kChunkLimit = 512;
constexpr INT16 kLastPosition = INT16_MAX;
constexpr INT16 kSpareLimit = 16000;

// The first position of the chunk that holds this one: 37 & ~15 gives 32, and 32 stays 32.
INT16 Base(INT16 position) { return static_cast<INT16>(position & ~(kSide - 1)); }

// ---- The model ----------------------------------------------------------

struct MCell {
    // The three defaults are what an untouched cell reads as, so a value-initialized MCell doubles
    // as the answer for a position that was never written. Which of the value fields below means
    // anything depends on the type.
    BYTE type = kEmpty;
    BYTE format = 255;
    BYTE just = 255;
    INT32 l = 0;
    REAL r = 0.0;
    INT16 colData = 0;
    std::string text;        // texts and formulas

    // The values need no look, since an empty cell has none. A freed cell that kept a format byte
    // such as 4 is not default and therefore stays in the map.
    bool IsDefault() const { return type == kEmpty && format == 255 && just == 255; }
    bool Owns() const { return type == kText || type == kFormula; }
    // This is the test ScanVMax uses. Put is broader: column data raises the used counts there,
    // although a later scan does not count it.
    bool Counts() const { return type != kEmpty && type != kColData; }
};

// Row and column may be negative only where a function tests for that, as Get does. The key
// functions below need positions from 0 up, because -1 / 16 is 0 in C++ and would name the first
// chunk.
struct Pos {
    INT16 page;
    INT16 row;
    INT16 col;
};

// Keys that sort as the store's directory does: a chunk key is (page, row
// base, column base) packed high to low; a cell key follows its chunk's key
// with the row and column inside the chunk, so that cells run chunk by chunk
// and a sweep brings each chunk into memory once.
using ChunkKey = uint64_t;
using CellKey = uint64_t;

// The page goes through uint16_t first so that a negative number could not spread sign bits over
// the whole key.
ChunkKey PageKey(INT16 page) { return static_cast<ChunkKey>(static_cast<uint16_t>(page)) << 32; }

// For page 2, row 40, column 70 the chunk row is 40 / 16 = 2 and the chunk column 70 / 16 = 4,
// which packs to 0x0002'0002'0004.
ChunkKey KeyOf(const Pos &p) {
    return PageKey(p.page) | static_cast<ChunkKey>(p.row / kSide) << 16 |
           static_cast<ChunkKey>(p.col / kSide);
}

// Continuing with row 40 and column 70: the remainders 8 and 6 become the low bytes 0x0806, below
// the chunk key. Shifting a cell key right by 16 gives its chunk key back, which the cleaning and
// checking code relies on.
CellKey CellOf(const Pos &p) {
    return KeyOf(p) << 16 | static_cast<CellKey>(p.row % kSide) << 8 | static_cast<CellKey>(p.col % kSide);
}

// The exact inverse of CellOf. The key ending in 0x0002'0004'0806 gives row 2 * 16 + 8 = 40 and
// column 4 * 16 + 6 = 70.
Pos PosOf(CellKey k) {
    return {static_cast<INT16>(k >> 48), static_cast<INT16>((k >> 32 & 0xFFFF) * kSide + (k >> 8 & 0xFF)),
            static_cast<INT16>((k >> 16 & 0xFFFF) * kSide + (k & 0xFF))};
}

// The shift leaves zeros for the position inside the chunk, so the result is the cell key of the
// chunk's top left cell.
Pos ChunkOrigin(ChunkKey k) { return PosOf(k << 16); }

// Counts rather than positions: after a write to row 2, column 3 they are at least 3 and 4. Put
// caps them at INT16_MAX.
struct Extent {
    INT16 rows = 0;
    INT16 cols = 0;
};

// What the store holds, kept as plainly as the store's rules allow: every
// cell that differs from the untouched cell, the set of chunk keys (sorted
// as the store's directory is), and the used counts of every live page.
class Model {
public:
    // Holds no default cell, and the chunk of each cell in it is also in chunks. Put keeps both
    // rules by making the chunk first and erasing a cell that turns default.
    std::map<CellKey, MCell> cells;
    // Grows in Put and shrinks only in Reopen. Cleaning or disposing of a page leaves its chunks
    // here, so they go on counting against the limit.
    std::set<ChunkKey> chunks;
    std::map<INT16, Extent> pages;
    std::set<INT16> foreign;         // pages that were taken before the run
    // Verify compares all 256 cells of these chunks and then empties the set. That catches a write
    // that also disturbed a neighbour the model does not know.
    std::set<ChunkKey> touched;      // chunks written since last asked
    // These three counters do not affect the model's answers. The test sums them at the end to
    // prove that the rare paths were really taken.
    int scratchExchanges = 0;
    int spareOnB = 0;
    int refusedChunks = 0;

    // The result is a reference to a map node or to the shared untouched cell. Inserting other
    // cells does not invalidate it, which lets CopyCell pass it straight on to Put.
    const MCell &Get(const Pos &p) const {
        static const MCell untouched;
        if (p.row < 0 || p.col < 0) return untouched;
        const auto it = cells.find(CellOf(p));
        return it == cells.end() ? untouched : it->second;
    }

    bool HasChunk(const Pos &p) const { return chunks.count(KeyOf(p)) != 0; }

    // The first key at or above the page's own lowest key belongs to the page only if it lies
    // below the next page's lowest key.
    bool PageHasChunks(INT16 page) const {
        const auto it = chunks.lower_bound(PageKey(page));
        return it != chunks.end() && *it < PageKey(static_cast<INT16>(page + 1));
    }

    // The store's PutCell: an empty cell never makes a chunk; a chunk past
    // the 512th cannot be made; a non-empty cell raises the used counts.
    bool Put(const Pos &p, const MCell &c) {
        // This comes before anything is recorded, so a change from default to default neither
        // makes a chunk nor marks one as touched.
        if (c.IsDefault() && Get(p).IsDefault()) return true;  // nothing changes
        if (!HasChunk(p)) {
            // An empty cell with format bytes is accepted here but not kept, because there is no
            // chunk to hold them. If the chunk exists, the same cell is stored with its format
            // bytes.
            if (c.type == kEmpty) return true;
            if (chunks.size() >= kChunkLimit) {
                ++refusedChunks;
                return false;
            }
            chunks.insert(KeyOf(p));
        }
        touched.insert(KeyOf(p));
        if (c.IsDefault())
            cells.erase(CellOf(p));
        else
            cells[CellOf(p)] = c;
        // The counts only rise here. Overwriting the outermost cell with an empty one leaves them
        // as they were; lowering them is left to the line operations, scanning, cleaning and
        // reopening.
        if (c.type != kEmpty) {
            Extent &e = pages[p.page];
            e.rows = std::max(e.rows, OnePast(p.row));
            e.cols = std::max(e.cols, OnePast(p.col));
        }
        return true;
    }

    // A freed cell keeps its format bytes.
    static MCell Freed(const MCell &c) {
        MCell e;
        e.format = c.format;
        e.just = c.just;
        return e;
    }

    // Unlike Freed, this resets the format bytes to 255 as well. A cell that is already empty is
    // left alone, so format bytes it kept from an earlier cleaning survive.
    void InitCell(const Pos &p) {
        if (Get(p).type != kEmpty) Put(p, MCell{});
    }

    // The new formula takes over the format bytes the cell had before, since a formula is assigned
    // without any of its own.
    bool AssignFormula(const Pos &p, const std::string &text) {
        MCell c = Freed(Get(p));
        c.type = kFormula;
        c.text = text;
        return Put(p, c);
    }

    // A formula is the one type that is not copied. The call then fails, but a text or formula at
    // the destination has already been released and the cell there left empty with the source's
    // format bytes. Row and column operations stop at such a cell and keep what they have done so
    // far.
    bool CopyCell(const Pos &src, const Pos &dst) {
        const MCell &s = Get(src);
        switch (s.type) {
            case kEmpty:
            case kLong:
            case kReal:
            case kColData:
            case kText:
                return Put(dst, s);
            default:
                if (Get(dst).Owns()) Put(dst, Freed(s));
                return false;
        }
    }

    // Numbers run from 1 to 512, and 0 means that none is free. Pages held outside the model must
    // be passed over, because the store will not hand them out either.
    INT16 LowestFree() const {
        for (INT16 n = 1; n <= 512; ++n)
            if (!pages.count(n) && !foreign.count(n)) return n;
        return 0;
    }

    INT16 NewPage() {
        const INT16 n = LowestFree();
        if (n) pages[n] = Extent{};
        return n;
    }

    // Cells that kept a format byte remain in the map as empty cells, the others leave it. The
    // chunk is marked before the cell can be erased, since the key is read from the iterator. The
    // chunks themselves stay.
    void CleanPage(INT16 page) {
        for (auto it = PageBegin(page); it != PageEnd(page);) {
            touched.insert(it->first >> 16);
            it->second = Freed(it->second);
            it = it->second.IsDefault() ? cells.erase(it) : std::next(it);
        }
        pages[page] = Extent{};
    }

    // A page number given out again reads as untouched.
    void Dispose(INT16 page) {
        // Cleaning first marks the chunks of the known cells as touched, so that Verify looks at
        // them after the disposal. The second pass drops the cells that cleaning kept for their
        // format bytes, and the page entry, which cleaning had set again, goes last.
        CleanPage(page);
        cells.erase(PageBegin(page), PageEnd(page));
        pages.erase(page);
    }

    // Rows found: the highest row of a counted cell; columns: the highest
    // column of a counted cell outside row 0 (the column-data row).
    INT16 ScanVMax(INT16 page, INT16 &rows, INT16 &cols) {
        // The positions found become the used counts as they are, without adding one: a single
        // number at row 2, column 3 counts as 3 and 4 after Put and as 2 and 3 after a scan. A
        // page without chunks returns before its counts are changed.
        rows = cols = 0;
        if (!PageHasChunks(page)) return 0;
        bool any = false;
        for (auto it = PageBegin(page); it != PageEnd(page); ++it) {
            if (!it->second.Counts()) continue;
            any = true;
            const Pos p = PosOf(it->first);
            rows = std::max(rows, p.row);
            if (p.row != 0) cols = std::max(cols, p.col);
        }
        pages[page] = {rows, cols};
        return any ? 1 : 0;
    }

    // The page numbers stay in use although their contents are gone. The touched set must be
    // emptied too, or Verify would ask for chunks that no longer exist.
    void Reopen() {
        cells.clear();
        chunks.clear();
        touched.clear();
        for (auto &entry : pages) entry.second = Extent{};
    }

    // ---- Whole rows and columns, one code for both ----

    struct Lines {
        // The model is held by reference, so a Lines object must not outlive it. With rows set, a
        // line is a row and k runs over columns; otherwise the two are swapped.
        Model &m;
        bool rows;

        Pos At(INT16 page, INT32 line, INT32 k) const {
            const auto l = static_cast<INT16>(line), kk = static_cast<INT16>(k);
            return rows ? Pos{page, l, kk} : Pos{page, kk, l};
        }
        // Returned by reference because the operations below assign it. Their copies go through
        // Put, which can raise the very same count, so callers read it into a local first and set
        // the final value at the end.
        INT16 &Used(INT16 page) const { return rows ? m.pages[page].rows : m.pages[page].cols; }
        INT16 Across(INT16 page) const { return rows ? m.pages[page].cols : m.pages[page].rows; }

        // The position last is included, and -1 copies nothing and succeeds. The first cell that
        // cannot be copied ends the work, with the cells before it already written.
        bool Copy(INT16 sp, INT32 sl, INT16 dp, INT32 dl, INT32 last) const {
            for (INT32 k = 0; k <= last; ++k)
                if (!m.CopyCell(At(sp, sl, k), At(dp, dl, k))) return false;
            return true;
        }
        void Empty(INT16 page, INT32 line, INT32 last) const {
            for (INT32 k = 0; k <= last; ++k) m.InitCell(At(page, line, k));
        }
        // The source is emptied only after the whole line has arrived, so a failed copy leaves the
        // source as it was.
        bool Move(INT16 sp, INT32 sl, INT16 dp, INT32 dl, INT32 last) const {
            if (!Copy(sp, sl, dp, dl, last)) return false;
            Empty(sp, sl, last);
            return true;
        }
        // Only types are looked at, so a line whose cells merely kept format bytes passes as
        // empty.
        bool IsEmpty(INT16 page, INT32 line, INT32 last) const {
            for (INT32 k = 0; k <= last; ++k)
                if (m.Get(At(page, line, k)).type != kEmpty) return false;
            return true;
        }

        INT16 Insert(INT16 page, INT16 line) const {
            const INT32 used = Used(page), last = Across(page) - 1;
            for (INT32 l = used - 1; l >= line; --l)
                if (!Copy(page, l, page, l + 1, last)) return -1;
            Empty(page, line, last);
            Used(page) = static_cast<INT16>(line < used ? std::min(used + 1, INT32{kLastPosition}) : line);
            return 0;
        }

        INT16 Delete(INT16 page, INT16 line) const {
            const INT32 used = Used(page), last = Across(page) - 1;
            if (line < 0 || line >= used) return -1;
            for (INT32 l = line; l < used - 1; ++l)
                if (!Copy(page, l + 1, page, l, last)) return -1;
            Empty(page, used - 1, last);
            Used(page) = static_cast<INT16>(used - 1);
            return 0;
        }

        // The temporary line: the first line from the page's used count on
        // that is empty and is neither line exchanged; none from a page that
        // uses 16000 lines or more.
        INT32 Spare(INT16 page, INT16 pa, INT16 la, INT16 pb, INT16 lb, INT32 last) const {
            // The loop variable is an INT32 because the last position is INT16_MAX and an INT16
            // could not step past it to end the loop. The exchanged lines are skipped explicitly,
            // since they may lie beyond the used count and be empty themselves.
            if (Used(page) >= kSpareLimit) return -1;
            for (INT32 l = Used(page); l <= kLastPosition; ++l) {
                if ((page == pa && l == la) || (page == pb && l == lb)) continue;
                if (IsEmpty(page, l, last)) return l;
            }
            return -1;
        }

        // A's line goes to the temporary line, B's to A's, the temporary
        // one to B's; positions 0..used across of A, B, A. The temporary
        // line is empty afterwards and does not count as used.
        INT16 Exchange(INT16 pa, INT16 la, INT16 pb, INT16 lb) const {
            // Both extents are read before the first move, because the moves write cells and may
            // raise them. The temporary line is tested up to the wider of the two.
            const INT32 acrossA = Across(pa), acrossB = Across(pb);
            const INT32 widest = std::max(acrossA, acrossB);
            INT16 sp = pa;
            // Page A is asked first, then page B, and if neither lends a line a new page serves
            // for the exchange. When no page number is free either, the exchange fails with
            // nothing moved.
            INT32 spare = Spare(pa, pa, la, pb, lb, widest);
            if (spare < 0) {
                sp = pb;
                spare = Spare(pb, pa, la, pb, lb, widest);
                if (spare >= 0) ++m.spareOnB;
            }
            INT16 scratch = 0;
            if (spare < 0) {
                scratch = m.NewPage();
                if (!scratch) return -1;
                ++m.scratchExchanges;
                sp = scratch;
                spare = 1;
            }
            INT32 keep = Used(sp);
            if (sp == pa && la >= keep) keep = la + 1;
            if (sp == pb && lb >= keep) keep = lb + 1;
            // The moves depend on each other, so the first failure stops the rest. A borrowed page
            // is disposed of either way, while the count of a page that lent a line is reduced
            // only after success.
            const bool ok = Move(pa, la, sp, spare, acrossA) && Move(pb, lb, pa, la, acrossB) &&
                            Move(sp, spare, pb, lb, acrossA);
            if (scratch)
                m.Dispose(scratch);
            else if (ok && Used(sp) > keep)
                Used(sp) = static_cast<INT16>(keep);
            return ok ? 0 : -1;
        }
    };

    Lines RowLines() { return {*this, true}; }
    Lines ColLines() { return {*this, false}; }

private:
    // The last position counts as itself, because one more would not fit in an INT16.
    static INT16 OnePast(INT16 position) {
        return static_cast<INT16>(position < kLastPosition ? position + 1 : kLastPosition);
    }
    using Iter = std::map<CellKey, MCell>::iterator;
    // The cell range of a page runs from its own lowest key up to the next page's. Both bounds are
    // found by search, so they work for a page without cells, where they coincide.
    Iter PageBegin(INT16 page) { return cells.lower_bound(PageKey(page) << 16); }
    Iter PageEnd(INT16 page) { return cells.lower_bound(PageKey(static_cast<INT16>(page + 1)) << 16); }
};

// ---- Comparing ------------------------------------------------------------

std::string Describe(const MCell &m) {
    std::ostringstream s;
    // The bytes are converted to int, as a stream would print them as characters.
    s << "{type " << int(m.type) << " fmt " << int(m.format) << " just " << int(m.just);
    if (m.type == kLong) s << " " << m.l;
    if (m.type == kReal) s << " " << m.r;
    if (m.type == kColData) s << " " << m.colData;
    if (m.Owns()) s << " '" << m.text << "'";
    return s.str() + "}";
}

std::string Describe(const VdmCell &c) {
    // The store's cell is turned into a model cell so that both sides of a mismatch print alike. A
    // null text or formula prints as an empty string.
    MCell m;
    m.type = c.type;
    m.format = c.format;
    m.just = c.just;
    if (c.type == kLong) m.l = c.data.lValue;
    if (c.type == kReal) m.r = c.data.rValue;
    if (c.type == kColData) m.colData = c.data.nColData;
    if (c.type == kText && c.data.pText) m.text = c.data.pText;
    if (c.type == kFormula && c.data.FormulaH)
        m.text = static_cast<const char *>(LockHandle(c.data.FormulaH));
    return Describe(m);
}

bool Same(const VdmCell &c, const MCell &m) {
    if (c.type != m.type || c.format != m.format || c.just != m.just) return false;
    switch (c.type) {
        case kLong:
            return c.data.lValue == m.l;
        case kReal:
            // Compared by bytes rather than by value, so that a -0.0 that came back as 0.0 is
            // noticed; DoAssign writes such zeros on purpose.
            return std::memcmp(&c.data.rValue, &m.r, sizeof m.r) == 0;
        case kColData:
            return c.data.nColData == m.colData;
        case kText:
            // A null pointer is a mismatch even where the model's text is empty.
            return c.data.pText && m.text == c.data.pText;
        case kFormula:
            return c.data.FormulaH &&
                   m.text == static_cast<const char *>(LockHandle(c.data.FormulaH));
        default:
            return true;
    }
}

INT32 Head(const MCell &m) {
    // The four bytes are laid out in memory order and copied, so the expected number is right for
    // either byte order.
    const BYTE bytes[4] = {m.type, m.format, m.just, 0};
    INT32 head;
    std::memcpy(&head, bytes, sizeof head);
    return head;
}

// The callback has no parameter for a context, so the visited cells are collected in a global.
// Text and formula pointers in these copies still belong to the store, so they have to be compared
// before the store changes again.
std::vector<std::tuple<INT16, INT16, VdmCell>> gWalk;
void RecordWalk(INT16 row, INT16 col, VdmCell *cell) { gWalk.emplace_back(row, col, *cell); }

// ---- The run ----------------------------------------------------------------

class CellStoreModelTest : public StoreTest {
protected:
    Model model;
    std::mt19937 rng;
    std::vector<INT16> mine;             // pages made with NewPage
    DataBinding binding{};
    std::vector<INT16> storagePages;     // pages of binding.storage, in order
    std::deque<std::string> history;
    // An empty string means that the run is still good. The loops test it to stop early, and Run
    // reports it with the seed and step.
    std::string failure;

    // The argument must be above 0. Results run from 0 to n - 1.
    int Rand(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Rand(100) < percent; }

    void Log(const std::string &step) {
        history.push_back(step);
        if (history.size() > 12) history.pop_front();
    }

    void Fail(const std::string &what) {
        // Only the first failure is kept, since once store and model have parted later differences
        // say little.
        if (!failure.empty()) return;
        std::ostringstream s;
        s << what << "\nlast steps:";
        for (const std::string &h : history) s << "\n  " << h;
        failure = s.str();
    }

    // Callers often pass a store call and a model call as the two arguments. Both are made, in an
    // order the language leaves open, which is harmless because store and model share no state.
    // Page 0 stands for no page and is not printed.
    template <typename T>
    void ExpectEq(T got, T want, std::string_view what, INT16 page = 0) {
        if (got == want) return;
        std::ostringstream s;
        s << what;
        if (page) s << " of page " << page;
        s << ": store " << got << ", model " << want;
        Fail(s.str());
    }

    std::vector<INT16> Live() const {
        std::vector<INT16> all = mine;
        all.insert(all.end(), storagePages.begin(), storagePages.end());
        return all;
    }

    // There must be at least one live page, or Rand would divide by zero. DoReplacePage and
    // DoStorage take a new page when the last one has gone.
    INT16 AnyPage() {
        const std::vector<INT16> all = Live();
        return all[static_cast<size_t>(Rand(static_cast<int>(all.size())))];
    }

    // Mostly inside three chunks each way, often on a chunk's edge.
    INT16 Position() {
        // The edges crowd around 16 and 32, where one chunk ends and the next begins. No branch
        // goes beyond 47, the last position of the third chunk, so the steps keep meeting cells
        // written earlier.
        static const INT16 kEdges[] = {0, 1, 14, 15, 16, 17, 31, 32, 33, 40};
        const int pick = Rand(100);
        if (pick < 70) return static_cast<INT16>(Rand(40));
        if (pick < 92) return kEdges[Rand(static_cast<int>(std::size(kEdges)))];
        return static_cast<INT16>(40 + Rand(8));
    }

    Pos AnyPos() { return {AnyPage(), Position(), Position()}; }

    // A cell the model knows, or a fresh position.
    Pos KnownOrAny() {
        if (model.cells.empty() || Chance(30)) return AnyPos();
        auto it = model.cells.begin();
        std::advance(it, Rand(static_cast<int>(model.cells.size())));
        return PosOf(it->first);
    }

    BYTE AnyByte() { return Chance(30) ? 255 : static_cast<BYTE>(Rand(20)); }

    std::string AnyText() {
        // A few texts are 300 characters long; the others have 0 to 11 printable characters, so
        // empty texts occur as well.
        if (Chance(3)) return std::string(300, static_cast<char>('a' + Rand(26)));
        std::string t;
        for (int n = Rand(12); n > 0; --n) t += static_cast<char>(' ' + Rand(95));
        return t;
    }

    static std::string Where(const Pos &p) {
        std::ostringstream s;
        s << "(" << p.page << ", " << p.row << ", " << p.col << ")";
        return s.str();
    }

    // ---- Cell operations ----

    void DoAssign() {
        const Pos p = AnyPos();
        MCell c;
        c.format = AnyByte();
        c.just = AnyByte();
        INT16 got = 0;
        std::string what;
        switch (Rand(4)) {
            // Two of the four draws fall to the default branch, which makes texts as frequent as
            // both kinds of number together.
            case 0:
                c.type = kLong;
                c.l = static_cast<INT32>(rng());
                got = AssignLong(p.page, p.row, p.col, c.l, c.format, c.just);
                what = "AssignLong";
                break;
            case 1:
                c.type = kReal;
                c.r = Chance(5) ? -0.0 : (Rand(2001) - 1000) / 8.0;
                // Eighths from -125 to 125 are exact in binary, so the values print cleanly and
                // compare without rounding.
                got = AssignReal(p.page, p.row, p.col, c.r, c.format, c.just);
                what = "AssignReal";
                break;
            default:
                c.type = kText;
                c.text = AnyText();
                got = AssignString(p.page, p.row, p.col, c.text.c_str(), c.format, c.just);
                what = "AssignString";
                break;
        }
        Log(what + Where(p) + " " + Describe(c));
        ExpectEq<INT16>(got, model.Put(p, c) ? 1 : 0, what + " result");
    }

    // A block of values, as a data sheet is filled.
    void DoBlock() {
        // A block can spread over several chunks: two rows and two columns starting at (15, 15)
        // already write to four.
        const Pos at = AnyPos();
        const INT16 rows = static_cast<INT16>(1 + Rand(10)), cols = static_cast<INT16>(1 + Rand(10));
        std::ostringstream s;
        s << "AssignReal block " << rows << " x " << cols << " at " << Where(at);
        Log(s.str());
        for (INT16 r = 0; r < rows && failure.empty(); ++r)
            for (INT16 c = 0; c < cols; ++c) {
                const Pos p{at.page, static_cast<INT16>(at.row + r), static_cast<INT16>(at.col + c)};
                MCell cell;
                cell.type = kReal;
                cell.format = 2;
                cell.just = 0;
                cell.r = r * 100.0 + c;
                ExpectEq<INT16>(AssignReal(p.page, p.row, p.col, cell.r, 2, 0), model.Put(p, cell) ? 1 : 0,
                                "AssignReal in a block");
            }
    }

    void DoFormula() {
        const Pos p = AnyPos();
        const std::string text = "=R" + std::to_string(Rand(99)) + "C" + std::to_string(Rand(99));
        Log("AssignFormula" + Where(p) + " " + text);
        ExpectEq<INT16>(AssignFormula(p.page, p.row, p.col, text.c_str()),
                        model.AssignFormula(p, text) ? 1 : 0, "AssignFormula result");
    }

    void DoColData() {
        const INT16 page = AnyPage(), col = Position();
        const Pos p{page, 0, col};
        // Column data lives in row 0 and, like a formula, takes over the format bytes found there.
        // The value range covers the whole INT16.
        MCell c = Model::Freed(model.Get(p));
        c.type = kColData;
        c.colData = static_cast<INT16>(Rand(65536) - 32768);
        Log("AssignColData" + Where(p) + " " + Describe(c));
        ExpectEq<INT16>(AssignColData(page, col, c.colData), model.Put(p, c) ? 1 : 0,
                        "AssignColData result");
    }

    // PutCell takes the cell as given; it is only put where nothing owned
    // would be overwritten (the store does not free what it replaces).
    void DoPutCell() {
        const Pos p = KnownOrAny();
        if (model.Get(p).Owns()) return;
        MCell c;
        c.format = AnyByte();
        c.just = AnyByte();
        VdmCell cell = vdm::kEmptyCell;
        cell.format = c.format;
        cell.just = c.just;
        // The other half of the cells stay empty but carry format bytes. They are stored where a
        // chunk exists and dropped where none does, which checks both branches of the model's Put.
        if (Chance(50)) {
            c.type = cell.type = kLong;
            c.l = cell.data.lValue = Rand(1000);
        }
        Log("PutCell" + Where(p) + " " + Describe(c));
        ExpectEq<INT16>(PutCell(p.page, p.row, p.col, &cell), model.Put(p, c) ? 1 : 0,
                        "PutCell result");
    }

    void DoInitCell() {
        const Pos p = KnownOrAny();
        Log("InitCell" + Where(p));
        InitCell(p.page, p.row, p.col);
        model.InitCell(p);
    }

    void DoCopy() {
        const Pos src = KnownOrAny();
        // Now and then a cell is copied onto itself, where freeing the destination before reading
        // the source would lose a text.
        const Pos dst = Chance(5) ? src : (Chance(50) ? KnownOrAny() : AnyPos());
        Log("CopyCell" + Where(src) + " -> " + Where(dst));
        ExpectEq<INT16>(CopyCell(src.page, src.row, src.col, dst.page, dst.row, dst.col),
                        model.CopyCell(src, dst) ? 1 : 0, "CopyCell result");
    }

    // With no memory to be had a text or formula cannot be copied: the
    // operation answers 0 and leaves the destination empty.
    void DoStarved() {
        const Pos dst = KnownOrAny();
        Pos src = KnownOrAny();
        const int kind = Rand(3);
        // Copying a number needs no memory and would succeed, so the copy is tried with texts
        // alone.
        if (kind == 2 && model.Get(src).type != kText) return;
        std::ostringstream s;
        s << "no memory: " << (kind == 0 ? "AssignString" : kind == 1 ? "AssignFormula" : "CopyCell")
          << (kind == 2 ? Where(src) + " -> " : std::string()) << Where(dst);
        Log(s.str());
        // The limit encloses the one call under test. The log text is built before it and the
        // comparison follows after it is lifted, so that neither runs while memory is refused.
        vzcore::SetHeapGrantLimit(0);
        const INT16 got = kind == 0   ? AssignString(dst.page, dst.row, dst.col, "lost", 0, 0)
                          : kind == 1 ? AssignFormula(dst.page, dst.row, dst.col, "=A1")
                                      : CopyCell(src.page, src.row, src.col, dst.page, dst.row, dst.col);
        vzcore::SetHeapGrantLimit(-1);
        model.InitCell(dst);
        ExpectEq<INT16>(got, 0, s.str() + " result");
    }

    // Far down or far right, so that the page lends no spare line.
    void DoFar() {
        const INT16 page = AnyPage();
        // A cell at 16000 or beyond raises the used count to at least 16001, over the limit for
        // lending a line. Exchanges in that direction must then borrow from the other page or take
        // a scratch page.
        const auto far = static_cast<INT16>(kSpareLimit + Rand(400));
        const auto near = static_cast<INT16>(Rand(4));
        const bool down = Chance(70);
        const Pos p{page, down ? far : near, down ? near : far};
        MCell c;
        c.type = kLong;
        c.l = far;
        Log("AssignLong far" + Where(p));
        ExpectEq<INT16>(AssignLong(p.page, p.row, p.col, c.l, 255, 255), model.Put(p, c) ? 1 : 0,
                        "AssignLong far result");
    }

    // ---- Lines ----

    static constexpr INT32 kMaxCopies = 2000;

    // Most draws fall on used lines or up to one past them. One in ten starts at the used count or
    // up to three lines beyond, where inserting shifts nothing and deleting is refused.
    INT16 AnyLine(INT16 used) {
        return Chance(10) ? static_cast<INT16>(used + Rand(4)) : static_cast<INT16>(Rand(used + 2));
    }

    void DoInsertDelete() {
        const bool rows = Chance(50), insert = Chance(50);
        Model::Lines lines = rows ? model.RowLines() : model.ColLines();
        const INT16 page = AnyPage();
        const INT16 used = lines.Used(page), across = lines.Across(page);
        const INT16 line = AnyLine(used);
        if (static_cast<INT32>(std::max(used - line, 1)) * (across + 1) > kMaxCopies) return;
        std::ostringstream s;
        s << (insert ? "Insert" : "Del") << (rows ? "Row" : "Col") << "(" << page << ", " << line
          << ") used " << used << " across " << across;
        Log(s.str());
        const INT16 got = rows ? (insert ? InsertRow(page, line) : DelRow(page, line))
                               : (insert ? InsertCol(page, line) : DelCol(page, line));
        ExpectEq<INT16>(got, insert ? lines.Insert(page, line) : lines.Delete(page, line),
                        s.str() + " result");
    }

    void DoExchange() {
        const bool rows = Chance(50);
        Model::Lines lines = rows ? model.RowLines() : model.ColLines();
        // The same page is drawn often, and then the two lines may even be the same one.
        const INT16 pa = AnyPage(), pb = Chance(40) ? pa : AnyPage();
        const INT16 la = AnyLine(lines.Used(pa)), lb = AnyLine(lines.Used(pb));
        // Pages more than 500 across are skipped. A page used far down still has its rows
        // exchanged, because only the extent across the lines matters for the cost.
        if (std::max(lines.Across(pa), lines.Across(pb)) * 4 > kMaxCopies) return;
        std::ostringstream s;
        s << "Exchange" << (rows ? "Rows" : "Columns") << "(" << pa << ", " << la << ", " << pb
          << ", " << lb << ")";
        Log(s.str());
        const INT16 got = rows ? ExchangeRows(pa, la, pb, lb) : ExchangeColumns(pa, la, pb, lb);
        ExpectEq<INT16>(got, lines.Exchange(pa, la, pb, lb), s.str() + " result");
    }

    // ---- Pages and the store ----

    void DoScan() {
        const INT16 page = AnyPage();
        Log("ScanVMax(" + std::to_string(page) + ")");
        // The store's outputs start at -1, so one that is left unwritten shows up. The model sets
        // the wanted values in the first comparison, which must therefore come before the two that
        // read them.
        INT16 rows = -1, cols = -1, wantRows, wantCols;
        const INT16 got = ScanVMax(page, &rows, &cols);
        ExpectEq(got, model.ScanVMax(page, wantRows, wantCols), "ScanVMax result");
        ExpectEq(rows, wantRows, "ScanVMax rows");
        ExpectEq(cols, wantCols, "ScanVMax columns");
    }

    void DoClean() {
        const INT16 page = AnyPage();
        Log("CleanPage(" + std::to_string(page) + ")");
        CleanPage(page);
        model.CleanPage(page);
    }

    void TakePage() {
        const INT16 page = NewPage(nullptr);
        ExpectEq(page, model.NewPage(), "NewPage");
        if (page) mine.push_back(page);
    }

    void DoReplacePage() {
        // The last own page goes in only half of the draws, and below four pages a new one is
        // taken right after. A number just given back is often handed out again at once, which
        // tests that its old cells are gone.
        if (mine.size() > 1 || (mine.size() == 1 && Chance(50))) {
            const size_t i = static_cast<size_t>(Rand(static_cast<int>(mine.size())));
            Log("DisposePage(" + std::to_string(mine[i]) + ")");
            DisposePage(mine[i]);
            model.Dispose(mine[i]);
            mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (mine.size() < 4) {
            Log("NewPage");
            TakePage();
        }
    }

    void DoStorage() {
        DataStorage &storage = binding.storage;
        if (storagePages.size() >= 2 || (!storagePages.empty() && Chance(25))) {
            Log("FreeStoragePages");
            FreeStoragePages(&storage);
            for (INT16 p : storagePages) model.Dispose(p);
            storagePages.clear();
            if (storage.pPageNumbers || storage.nCapacity) Fail("FreeStoragePages leaves an array");
        } else {
            Log("AddPage2Storage");
            // The expected capacity is worked out before the call changes the storage. The first
            // page finds 0 + 1 >= 0 and raises it from 0 to 4; the second finds 1 + 1 >= 4 false
            // and leaves it at 4.
            const INT16 capacity = static_cast<INT16>(
                storage.nPages + 1 >= storage.nCapacity ? storage.nCapacity + 4 : storage.nCapacity);
            const INT16 want = model.NewPage();
            ExpectEq(AddPage2Storage(&storage), want, "AddPage2Storage");
            if (want) storagePages.push_back(want);
            ExpectEq(storage.nCapacity, capacity, "storage capacity");
        }
        ExpectEq<size_t>(static_cast<size_t>(storage.nPages), storagePages.size(), "storage count");
        for (size_t i = 0; i < storagePages.size() && storage.pPageNumbers; ++i)
            ExpectEq(storage.pPageNumbers[i], storagePages[i], "storage page");
        // AnyPage needs a page to choose from, and the storage may just have given up its own.
        if (mine.empty()) TakePage();
    }

    // Every free page is taken, lowest number first, the next request is
    // refused, and all are given back in random order.
    void DoExhaustPages() {
        Log("NewPage until refused");
        std::vector<INT16> taken;
        // The expected numbers are listed in rising order before the first request, so each answer
        // can be checked against the lowest number still free.
        for (INT16 n = 1; n <= 512; ++n)
            if (!model.pages.count(n) && !model.foreign.count(n)) taken.push_back(n);
        for (INT16 want : taken) {
            ExpectEq(NewPage(nullptr), want, "NewPage while exhausting");
            model.pages[want] = Extent{};
        }
        ExpectEq<INT16>(NewPage(nullptr), 0, "NewPage with every page taken");
        std::shuffle(taken.begin(), taken.end(), rng);
        for (INT16 page : taken) {
            DisposePage(page);
            model.Dispose(page);
        }
    }

    // Chunks are made until the directory is full; the next one is refused.
    void DoFillDirectory() {
        const INT16 page = AnyPage();
        Log("fill the chunk directory on page " + std::to_string(page));
        for (INT32 i = 0; model.chunks.size() < kChunkLimit && failure.empty(); ++i) {
            // The rows start at 64, below the area the ordinary steps write to, and each row of
            // chunks is 16 wide: i = 17 lands in rows 80 to 95 and columns 16 to 31. The loop ends
            // by the number of chunks, not by i, so chunks that already exist there are merely
            // written again.
            const Pos p{page, static_cast<INT16>(64 + kSide * (i / kSide) + Rand(kSide)),
                        static_cast<INT16>(kSide * (i % kSide) + Rand(kSide))};
            MCell c;
            c.type = kLong;
            c.l = i;
            ExpectEq<INT16>(AssignLong(p.page, p.row, p.col, i, 255, 255), model.Put(p, c) ? 1 : 0,
                            "AssignLong while filling" + Where(p));
        }
        // No other step writes near this position, so the cell would need a new chunk.
        const Pos beyond{page, 8000, 8000};
        MCell c;
        c.type = kReal;
        c.r = 1.5;
        ExpectEq<INT16>(AssignReal(beyond.page, beyond.row, beyond.col, 1.5, 0, 0),
                        model.Put(beyond, c) ? 1 : 0, "AssignReal into a full directory");
    }

    void DoReopen() {
        if (Chance(50)) {
            // Opening an open store only restarts the use stamps.
            Log("InitVirtual while open");
            ExpectEq<INT16>(InitVirtual(), 1, "InitVirtual while open");
            return;
        }
        Log("CloseVirtual, InitVirtual");
        CloseVirtual();
        ExpectEq<INT16>(InitVirtual(), 1, "InitVirtual");
        // The branch above leaves the model alone, so the next Verify proves that opening an open
        // store keeps its cells. Here the store was really closed, and the model must forget them.
        model.Reopen();
    }

    void DoWalk() {
        const INT16 page = AnyPage();
        INT16 r0 = Position(), c0 = Position(), r1 = Position(), c1 = Position();
        // One rectangle in ten keeps its corners as drawn and may be reversed, in which case no
        // cell is to be visited.
        if (Chance(90)) {
            if (r0 > r1) std::swap(r0, r1);
            if (c0 > c1) std::swap(c0, c1);
        }
        std::ostringstream s;
        s << "DoEachCell(" << page << ", " << r0 << ", " << c0 << ", " << r1 << ", " << c1 << ")";
        Log(s.str());
        gWalk.clear();
        DoEachCell(page, r0, c0, r1, c1, RecordWalk);
        std::vector<Pos> want;
        // The walk goes chunk by chunk, not row by row. From (1, 15) to (2, 16) with both chunks
        // present the order is (1, 15), (2, 15), (1, 16), (2, 16). Empty cells inside a chunk are
        // visited, missing chunks are skipped, and a start in row 0 or column 0 visits nothing.
        if (r0 > 0 && c0 > 0 && r0 <= r1 && c0 <= c1)
            for (INT32 band = Base(r0); band <= r1; band += kSide)
                for (INT32 block = Base(c0); block <= c1; block += kSide) {
                    if (!model.HasChunk({page, static_cast<INT16>(band), static_cast<INT16>(block)}))
                        continue;
                    for (INT32 r = std::max<INT32>(band, r0); r <= std::min<INT32>(band + 15, r1); ++r)
                        for (INT32 c = std::max<INT32>(block, c0); c <= std::min<INT32>(block + 15, c1); ++c)
                            want.push_back({page, static_cast<INT16>(r), static_cast<INT16>(c)});
                }
        ExpectEq(gWalk.size(), want.size(), s.str() + " cells visited");
        for (size_t i = 0; i < want.size() && i < gWalk.size() && failure.empty(); ++i) {
            const auto &[row, col, cell] = gWalk[i];
            if (row != want[i].row || col != want[i].col)
                Fail(s.str() + " visits " + Where({page, row, col}) + " for " + Where(want[i]));
            else if (!Same(cell, model.Get(want[i])))
                Fail(s.str() + " cell at " + Where(want[i]));
        }
    }

    void Step() {
        // A full directory is soon emptied by reopening the store.
        if (model.chunks.size() >= kChunkLimit && Chance(15)) return DoReopen();
        // The limits are cumulative, so a step's share is its limit minus the one before: 280 in a
        // thousand for DoAssign, 40 for DoBlock. Exhausting the pages and filling the directory
        // are slow and get one in a thousand each.
        const int pick = Rand(1000);
        if (pick < 280) return DoAssign();
        if (pick < 320) return DoBlock();
        if (pick < 330) return DoFormula();
        if (pick < 355) return DoColData();
        if (pick < 390) return DoPutCell();
        if (pick < 440) return DoInitCell();
        if (pick < 550) return DoCopy();
        if (pick < 560) return DoFar();
        if (pick < 760) return DoInsertDelete();
        if (pick < 910) return DoExchange();
        if (pick < 935) return DoScan();
        if (pick < 940) return DoClean();
        if (pick < 950) return DoReplacePage();
        if (pick < 960) return DoStorage();
        if (pick < 961) return DoExhaustPages();
        if (pick < 962) return DoFillDirectory();
        if (pick < 964) return DoReopen();
        if (pick < 975) return DoWalk();
        if (pick < 985) return DoStarved();
        return DoAssign();
    }

    // ---- Verification after every step ----

    void CheckCell(const Pos &p, const MCell &want, const char *how) {
        VdmCell cell;
        // The record is filled with a pattern first, so that a field the store does not write
        // cannot pass by chance.
        std::memset(&cell, 0xA5, sizeof cell);
        const INT32 head = GetCellRecord(p.page, p.row, p.col, &cell);
        if (!Same(cell, want))
            Fail(how + (" cell " + Where(p)) + ": store " + Describe(cell) + ", model " + Describe(want));
        else if (head != Head(want))
            Fail("GetCellRecord result at " + Where(p));
    }

    // All 256 cells of a chunk the model says exists, through the pointer
    // into its buffer.
    void CheckChunk(ChunkKey key) {
        const Pos origin = ChunkOrigin(key);
        VdmCell *first = nullptr;
        GetCellPtr(origin.page, origin.row, origin.col, &first);
        if (!first) return Fail("no chunk at " + Where(origin));
        // The cells of a chunk are adjacent in the map and sorted by row and then column, the
        // order of the loops below. One iterator that moves on with each match therefore replaces
        // 256 searches.
        auto known = model.cells.lower_bound(key << 16);
        const MCell untouched;
        for (CellKey r = 0; r < kSide; ++r)
            for (CellKey c = 0; c < kSide; ++c) {
                const CellKey k = key << 16 | r << 8 | c;
                // The buffer holds the cells row by row, so row 2, column 3 of the chunk is at
                // index 35. No other cell may be fetched during the loop, as that could bring a
                // different chunk into the buffer.
                const VdmCell &cell = first[r * kSide + c];
                const bool isKnown = known != model.cells.end() && known->first == k;
                const MCell &want = isKnown ? (known++)->second : untouched;
                if (!Same(cell, want))
                    return Fail("chunk cell " + Where(PosOf(k)) + ": store " + Describe(cell) +
                                ", model " + Describe(want));
            }
    }

    // A position outside every chunk reads as the untouched cell and
    // gives no pointer.
    void CheckPosition(const Pos &p) {
        CheckCell(p, model.Get(p), "sampled");
        VdmCell sentinel;
        // Where there is no chunk, GetCellPtr is expected to leave the pointer as it was, and the
        // address of a local cell makes that visible.
        VdmCell *pointer = &sentinel;
        GetCellPtr(p.page, p.row, p.col, &pointer);
        // Negative positions are ruled out before the lookup, because -1 / 16 is 0 and would find
        // the chunk at the page's edge.
        const bool chunk = p.row >= 0 && p.col >= 0 && model.HasChunk(p);
        if ((pointer != &sentinel) != chunk) Fail("GetCellPtr at " + Where(p) + " disagrees on the chunk");
    }

    // Every cell the model knows, chunk by chunk through the pointer into
    // the chunk's buffer; a sample of them through GetCellRecord.
    void CheckKnownCells() {
        // A chunk key never has its top 16 bits set, so this start value cannot equal one and the
        // first cell fetches its chunk.
        ChunkKey current = ~ChunkKey{0};
        const VdmCell *first = nullptr;
        for (const auto &[key, want] : model.cells) {
            if (!failure.empty()) return;
            const Pos p = PosOf(key);
            if (key >> 16 != current) {
                current = key >> 16;
                VdmCell *pointer = nullptr;
                GetCellPtr(p.page, p.row, p.col, &pointer);
                // The pointer is moved back to the chunk's first cell: for row 18, column 5 by 2 *
                // 16 cells and then by 5. It stays usable until the next chunk, since the sampled
                // check below reads from the same chunk.
                first = pointer ? pointer - (p.row % kSide) * kSide - p.col % kSide : nullptr;
            }
            const VdmCell *cell = first ? first + (p.row % kSide) * kSide + p.col % kSide : nullptr;
            if (!cell || !Same(*cell, want))
                Fail("known cell " + Where(p) + ": store " + (cell ? Describe(*cell) : "no chunk") +
                     ", model " + Describe(want));
            else if (Chance(10))
                CheckCell(p, want, "known");
        }
    }

    void Verify() {
        // This pass finds cells that the store lost or changed. The touched chunks then show cells
        // the store holds beyond the model's, and the random positions test reading outside the
        // chunks.
        CheckKnownCells();
        for (const ChunkKey &key : model.touched) CheckChunk(key);
        model.touched.clear();
        for (int i = 0; i < 8; ++i) CheckPosition(AnyPos());
        CheckPosition({AnyPage(), static_cast<INT16>(-1 - Rand(3)), Position()});
        CheckPosition({AnyPage(), Position(), static_cast<INT16>(-1 - Rand(3))});

        std::vector<INT16> numbers = Live();
        // A free number is checked too, because a disposed page keeps its chunks in the directory.
        // It may be 0 when no number is free, and then no chunks are expected.
        numbers.push_back(model.LowestFree());
        for (INT16 page : numbers) {
            if (!failure.empty()) return;
            if (page && model.pages.count(page)) {
                INT16 rows = -1, cols = -1;
                const Extent want = model.pages[page];
                const INT16 got = GetVMax(page, &rows, &cols);
                ExpectEq(rows, want.rows, "used rows", page);
                ExpectEq(cols, want.cols, "used columns", page);
                ExpectEq<INT16>(got, want.rows && want.cols ? 1 : 0, "GetVMax result", page);
            }
            const auto lo = model.chunks.lower_bound(PageKey(page));
            const auto hi = model.chunks.lower_bound(PageKey(static_cast<INT16>(page + 1)));
            const bool has = lo != hi;
            // The range is given as indexes into the sorted directory, both ends included. If page
            // 1 has three chunks and page 2 has two, page 2 answers 3 and 4; a page without chunks
            // answers -1 twice.
            const auto first = static_cast<INT16>(has ? std::distance(model.chunks.begin(), lo) : -1);
            const auto last = static_cast<INT16>(has ? std::distance(model.chunks.begin(), hi) - 1 : -1);
            INT16 gotFirst = 7, gotLast = 7;
            ExpectEq<INT16>(FindChunkRange(page, &gotFirst, &gotLast), has ? 1 : 0, "FindChunkRange", page);
            ExpectEq(gotFirst, first, "first chunk", page);
            ExpectEq(gotLast, last, "last chunk", page);
        }
        const vzcore::CellStoreStats stats = vzcore::GetCellStoreStats();
        ExpectEq<size_t>(static_cast<size_t>(stats.chunks), model.chunks.size(), "chunk count");
        // Chunks stay in memory until the four buffers are needed for others, so the number
        // resident is the number of chunks up to four and four from then on.
        ExpectEq<size_t>(static_cast<size_t>(stats.residentChunks),
                         std::min<size_t>(model.chunks.size(), 4), "chunks in memory");
    }

    void Run(unsigned seed, int steps) {
        rng.seed(seed);
        // Page numbers already taken at the start are noted, so that the model predicts the same
        // lowest free number as the store.
        for (INT16 n = 1; n <= 512; ++n)
            if (vdm::PageOf(n)) model.foreign.insert(n);
        InitStorage(&binding.storage);
        for (int i = 0; i < 3; ++i) TakePage();
        for (int i = 0; i < steps && failure.empty(); ++i) {
            Step();
            if (failure.empty()) Verify();
            if (!failure.empty()) ADD_FAILURE() << "seed " << seed << ", step " << i << ": " << failure;
        }
        // The pages go back after a failure as well, so that they do not remain taken for the
        // tests that follow.
        FreeStoragePages(&binding.storage);
        for (INT16 page : mine) DisposePage(page);
    }
};

TEST_F(CellStoreModelTest, RandomOperationsMatchTheModel) {
    const unsigned kSeeds[] = {1, 42, 2026, 31337};
    INT32 swapReads = 0, swapWrites = 0;
    int scratch = 0, spareOnB = 0, refused = 0;
    for (unsigned seed : kSeeds) {
        // The failure text needs no reset, because a run that sets it ends the test.
        model = Model{};
        mine.clear();
        storagePages.clear();
        history.clear();
        Run(seed, 1250);
        if (!failure.empty()) return;
        const vzcore::CellStoreStats stats = vzcore::GetCellStoreStats();
        swapReads += stats.swapReads;
        swapWrites += stats.swapWrites;
        scratch += model.scratchExchanges;
        spareOnB += model.spareOnB;
        refused += model.refusedChunks;
        // Disposed pages leave their chunks in the directory, while the next model starts without
        // chunks. Reopening the store brings the two back in step.
        CloseVirtual();
        ASSERT_EQ(InitVirtual(), 1);
    }
    // The runs reach the paths they are meant to: eviction through the swap
    // file, the spare line of page B, the scratch page and a refused chunk.
    EXPECT_GT(swapReads, 0);
    EXPECT_GT(swapWrites, 0);
    EXPECT_GT(spareOnB, 0);
    EXPECT_GT(scratch, 0);
    EXPECT_GT(refused, 0);
}

// ---- Cases the model found --------------------------------------------------

class CellStoreCaseTest : public StoreTest {};

// A page number given out again reads as untouched: the format bytes that
// cleaning keeps do not pass to the next owner of the number, though its
// chunks are reused.
TEST_F(CellStoreCaseTest, ReusedPageNumberReadsUntouched) {
    // Taken without the fixture's Page, so that the list of pages to give back receives the number
    // only once, further down.
    const INT16 page = NewPage(nullptr);
    ASSERT_GT(page, 0);
    ASSERT_EQ(AssignLong(page, 2, 3, 9, 4, 5), 1);
    CleanPage(page);
    EXPECT_EQ(Cell(page, 2, 3).format, 4);  // cleaning keeps the format bytes
    const INT32 chunks = vzcore::GetCellStoreStats().chunks;
    DisposePage(page);
    ASSERT_EQ(Page(), page);
    const VdmCell cell = Cell(page, 2, 3);
    EXPECT_EQ(cell.type, 0);
    EXPECT_EQ(cell.format, 255);
    EXPECT_EQ(cell.just, 255);
    // The chunk that held the old cell is still there and serves the new page.
    EXPECT_EQ(vzcore::GetCellStoreStats().chunks, chunks);
}

// Cells that all lie in row 0 are still cells.
TEST_F(CellStoreCaseTest, ScanFindsCellsOnlyInRowZero) {
    const INT16 page = Page();
    // The number in column 7 makes the scan answer 1, while the column data in column 9 is not
    // counted. Both extents are 0 because the highest row is 0 and columns in row 0 are left out,
    // so the result alone tells this page from one without cells.
    ASSERT_EQ(AssignLong(page, 0, 7, 1, 0, 0), 1);
    ASSERT_EQ(AssignColData(page, 9, 3), 1);
    INT16 rows = -1, cols = -1;
    EXPECT_EQ(ScanVMax(page, &rows, &cols), 1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);
}

// On a page used down to its last row an inserted row pushes the last row
// off the page; the used count stays at the last row.
TEST_F(CellStoreCaseTest, InsertRowOnAFullPage) {
    const INT16 page = Page();
    // The used count would be 32768 here and is held at 32767, so the count equals the last row's
    // own number.
    ASSERT_EQ(AssignLong(page, kLastPosition, 0, 1, 0, 0), 1);
    ASSERT_EQ(AssignLong(page, 3, 0, 2, 0, 0), 1);
    // Row 32766 is copied over row 32767, which loses the value there, and so on back to row 3,
    // whose value lands in row 4.
    ASSERT_EQ(InsertRow(page, 3), 0);
    INT16 rows = -1, cols = -1;
    EXPECT_EQ(GetVMax(page, &rows, &cols), 1);
    EXPECT_EQ(rows, kLastPosition);
    EXPECT_EQ(Cell(page, 4, 0).data.lValue, 2);
    EXPECT_EQ(Cell(page, 3, 0).type, 0);
    ASSERT_EQ(DelRow(page, 3), 0);
    GetVMax(page, &rows, &cols);
    // Deleting takes one off the capped count, giving 32766.
    EXPECT_EQ(rows, kLastPosition - 1);
    EXPECT_EQ(Cell(page, 3, 0).data.lValue, 2);
}

}  // namespace
