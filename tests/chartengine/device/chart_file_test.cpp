// Whole chart files: a graph saved, loaded into a fresh graph and saved
// again gives the same bytes; the load flags choose what is read; failed
// saves leave the old file; crafted files end with a status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "anode.h"
#include "chart_fixture.h"
#include "chartfile.h"
#include "scratch.h"

namespace {

using Bytes = std::vector<BYTE>;

// A file that cannot be opened reads as empty, so a failure shows up in the caller's size check or
// comparison.
Bytes FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream closes on return, so a load that follows sees all the
// bytes.
void PutBytes(const std::string &path, const Bytes &b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A record as it lies in the file: the tag and the bytes behind the four-byte head. Equality
// compares both, so two walks can be compared as vectors.
struct Record {
    INT16 tag;
    Bytes data;
    bool operator==(const Record &) const = default;
};

// Walks a saved file's records from the header to the end; fails the test
// when a head, term or count does not fit.
std::vector<Record> Walk(const Bytes &file) {
    std::vector<Record> out;
    EXPECT_GE(file.size(), 256u);
    if (file.size() < 256) return out;
    // Byte 26 of the 256-byte header tells whether terms are written. If so, "MRET" stands before
    // every record and once more at the end.
    const bool term = file[26] == '1';
    size_t at = 256;
    // Words are little-endian and signed, so a count of 0x8000 or more turns negative and is
    // caught below.
    auto word = [&](size_t i) { return static_cast<INT16>(file[i] | (file[i + 1] << 8)); };
    while (at < file.size()) {
        if (term) {
            EXPECT_TRUE(std::memcmp(&file[at], "MRET", 4) == 0) << "term at " << at;
            at += 4;
            if (at == file.size()) break;   // the closing term
        }
        EXPECT_LE(at + 4, file.size());
        // EXPECT reports and goes on, so the break is what keeps word() from reading past the end.
        // The records found so far are still returned.
        if (at + 4 > file.size()) break;
        const INT16 tag = word(at), count = word(at + 2);
        EXPECT_GE(count, 0);
        EXPECT_LE(at + 4 + count, file.size()) << "record " << tag;
        if (count < 0 || at + 4 + count > file.size()) break;
        out.push_back({tag, Bytes(file.begin() + at + 4, file.begin() + at + 4 + count)});
        // Steps over the head and the data: a record at 256 with two data bytes is followed by the
        // next one, or its term, at 262.
        at += 4 + count;
    }
    return out;
}

// The data settings 3004-3021, which a template load passes over.
std::vector<Record> WithoutDataSettings(std::vector<Record> r) {
    // The walk was passed by value, so the caller's own copy keeps its data settings.
    std::erase_if(r, [](const Record &x) { return x.tag >= 3004 && x.tag <= 3021; });
    return r;
}

// The tag of the first record where two walks differ, for messages.
INT16 FirstDifference(const std::vector<Record> &a, const std::vector<Record> &b) {
    // Answers 0 for equal walks and -1 when one walk is the beginning of the other. It feeds
    // failure messages; the tests decide by comparing the walks or the bytes.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!(a[i] == b[i])) return a[i].tag;
    return a.size() == b.size() ? 0 : -1;
}

// Both bounds are included, so passing the same tag twice counts that one tag.
size_t CountTags(const std::vector<Record> &records, INT16 lo, INT16 hi) {
    size_t n = 0;
    for (const Record &r : records) n += r.tag >= lo && r.tag <= hi;
    return n;
}

// Little-endian record bytes after a header of our own saver.
struct Craft {
    Bytes out;
    // Lets the saver write a real header into a memory file and keeps its 256 bytes. Whatever W
    // and Raw add behind it goes unchecked, which is how a test makes counts that lie.
    explicit Craft(bool term = false) {
        Graph *g = AllocGraphPtr();
        RamFile *ram = AllocRamFile(1024);
        IOStream s;
        IOopen(&s, GetRamFileName(ram), nullptr, 1);
        TIFFGraphStream st;
        vzfile::Init_TIFFGraphStream(1, term ? 1 : 0, &s, &st);
        // Has to be set before the header is written.
        st.flags = 255;
        vzfile::Write_TIFFGraphHeader(&st);
        // The buffer belongs to the memory file, so the header is copied before that is freed.
        out.assign(GetRamFileBuffer(ram), GetRamFileBuffer(ram) + 256);
        IOclose(&s);
        FreeRamFile(ram);
        FreeGraphPtr(g);
    }
    // Appends each value as low byte, then high byte: 1000 gives E8 03 and -4 gives FC FF. The
    // caller supplies tag and count too, so {1000, 2, 77} is a whole record with one data word.
    // Returning the object lets calls be chained.
    Craft &W(std::initializer_list<int> words) {
        for (int w : words) {
            out.push_back(static_cast<BYTE>(w & 0xFF));
            out.push_back(static_cast<BYTE>((w >> 8) & 0xFF));
        }
        return *this;
    }
    // Adds the characters without a closing null or padding; the caller includes their number in
    // the record's count.
    Craft &Raw(const std::string &s) {
        out.insert(out.end(), s.begin(), s.end());
        return *this;
    }
};

// Owns the graphs a test uses and frees them in TearDown. The scratch directory is shared by all
// tests, and a file stays there until a later one writes the same name.
class ChartFileTest : public ::testing::Test {
protected:
    static std::string dir;
    std::vector<Graph *> graphs;

    static void SetUpTestSuite() {
        dir = vqtest::ScratchPath("chart_file_io");
        std::string s = VQ_TIFF_CASES_SCRIPT;
        // Takes the directory of the configured script and puts make_chart_file.py in place of its
        // file name. The look.tgf it writes is what RichGraph loads, so the suite stops here if
        // the script fails.
        const std::string script = std::string(VQ_CASES_PYTHON) + " " + s.substr(0, s.rfind('/')) + "/make_chart_file.py ";
        ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
        ASSERT_EQ(std::system((script + dir + "/look.tgf").c_str()), 0);
    }
    void TearDown() override {
        for (Graph *g : graphs) FreeGraphPtr(g);
    }
    Graph *NewGraph() {
        // Graphs that come from elsewhere, such as those of Clone_TIFFGraph, have to be added to
        // the list by hand to be freed.
        graphs.push_back(AllocGraphPtr());
        return graphs.back();
    }
    static std::string Path(const std::string &name) { return dir + "/" + name; }

    // The independent reader walks the file to its end and finds the
    // header's flags and term flag.
    static bool ReaderWalks(const std::string &path, INT32 flags, INT16 term) {
        // Saver and loader could share a mistake and still agree with each other, so a separate
        // program has to accept the file as well. Its exit status is the answer and its output is
        // dropped.
        const std::string command = std::string(VQ_CASES_PYTHON) + " " + VQ_CHART_READER + " --flags " +
                                    std::to_string(flags) + " --term " + std::to_string(term) + " " + path +
                                    " > /dev/null";
        return std::system(command.c_str()) == 0;
    }

    // A graph with every look record of the independent writer, a two-page
    // data sheet of every cell type and nested-level tables.
    Graph *RichGraph() {
        Graph *g = NewGraph();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // A failed load is reported and the graph is still returned.
        EXPECT_EQ(Load_TIFFGraph(g, 254, Path("look.tgf").c_str()), 0);
        EXPECT_TRUE(chartfixture::AddSheetAndLevels(g));
        chartfixture::AddAnnotations(g);
        return g;
    }

};

std::string ChartFileTest::dir;

TEST_F(ChartFileTest, SavedLoadedAndSavedAgainGivesTheSameBytes) {
    struct Case {
        INT32 flags;
        INT16 term;
    } cases[] = {{255, 0}, {255, 1}, {254, 0}, {223, 0}, {223, 1}};
    // Loads with 255 move the data into the standard sheet layout: the
    // first graph's data is there already.
    Graph *first = RichGraph();
    CorrectDataLocation(first);
    // 254 is 255 without bit 1, and 223 is 255 without bit 32. The checks below show that bit 32
    // brings the data sheet: with 223 no tag from 7000 to 7017 is written.
    for (const Case &c : cases) {
        const std::string a = Path("a.tgf"), b = Path("b.tgf");
        ASSERT_EQ(Save_TIFFGraph(first, c.flags, 1, c.term, a.c_str()), 0) << c.flags;
        Graph *second = NewGraph();
        ASSERT_EQ(Load_TIFFGraph(second, c.flags, a.c_str()), 0) << c.flags;
        ASSERT_EQ(Save_TIFFGraph(second, c.flags, 1, c.term, b.c_str()), 0) << c.flags;
        EXPECT_TRUE(ReaderWalks(a, c.flags, c.term)) << c.flags << "/" << c.term;
        EXPECT_TRUE(ReaderWalks(b, c.flags, c.term)) << c.flags << "/" << c.term;
        const Bytes fa = FileBytes(a), fb = FileBytes(b);
        std::vector<Record> ra = Walk(fa), rb = Walk(fb);
        const size_t sheet = CountTags(ra, 7000, 7017);
        if (c.flags == 223) {
            // The loading graph keeps its own data settings 3004-3021.
            EXPECT_EQ(sheet, 0u);
            EXPECT_TRUE(WithoutDataSettings(ra) == WithoutDataSettings(rb))
                << c.flags << "/" << c.term << " at " << FirstDifference(WithoutDataSettings(ra), WithoutDataSettings(rb));
        } else {
            // Makes sure that there was a sheet to compare, since two files without one would be
            // equal too.
            EXPECT_GT(sheet, 10u);
            EXPECT_TRUE(fa == fb) << c.flags << "/" << c.term << " at " << FirstDifference(ra, rb);
        }
        // Guards against a walk that stopped early or a save that left out most of the look.
        EXPECT_GT(ra.size(), 300u);
        if (c.term) {
            EXPECT_TRUE(std::memcmp(&fa[fa.size() - 4], "MRET", 4) == 0);
        }
    }
}

// The riser-shape and series-style arrays are as long as a graph makes
// them: 3,000 entries (6,000 bytes) load back whole, past any fixed buffer.
TEST_F(ChartFileTest, LongStyleArraysLoadBackWhole) {
    Graph *first = NewGraph();
    constexpr INT32 kCount = 3000;
    for (VarArray<INT16> *a : {&first->LObj.riserShapes, &first->LObj.seriesStyles}) {
        ASSERT_TRUE(VarResize(*a, kCount));
        // The riser shapes are one higher than the series styles at the same place, so exchanged
        // arrays fail: entry 100 is 100 % 97 = 3 in one and 4 in the other.
        for (INT32 i = 0; i < kCount; ++i) a->items[i] = static_cast<INT16>(i % 97 + (a == &first->LObj.riserShapes));
    }
    const std::string path = Path("long_styles.tgf");
    ASSERT_EQ(Save_TIFFGraph(first, 254, 1, 0, path.c_str()), 0);
    Graph *second = NewGraph();
    ASSERT_EQ(Load_TIFFGraph(second, 254, path.c_str()), 0);
    for (VarArray<INT16> GraphLook::*member : {&GraphLook::riserShapes, &GraphLook::seriesStyles}) {
        const VarArray<INT16> &written = first->LObj.*member, &read = second->LObj.*member;
        // The loaded array may be longer; the 3,000 entries written are what must agree.
        ASSERT_GE(VarCount(read), kCount);
        for (INT32 i = 0; i < kCount; ++i) ASSERT_EQ(read.items[i], written.items[i]) << i;
    }
}

TEST_F(ChartFileTest, DataSheetLandsPageByPage) {
    Graph *first = RichGraph();
    const std::string a = Path("sheet.tgf");
    ASSERT_EQ(Save_TIFFGraph(first, 254, 1, 0, a.c_str()), 0);
    const std::vector<Record> records = Walk(FileBytes(a));
    // Nested-level count, flag and three tables; an empty string cell is 9 bytes.
    EXPECT_EQ(CountTags(records, 7013, 7017), 5u);
    // One page end for each of the two pages.
    EXPECT_EQ(CountTags(records, 7012, 7012), 2u);
    bool emptyString = false;
    for (const Record &r : records) emptyString |= r.tag == 7006 && r.data.size() == 9;
    EXPECT_TRUE(emptyString);

    Graph *g = NewGraph();
    ASSERT_EQ(Load_TIFFGraph(g, 254, a.c_str()), 0);
    ASSERT_EQ(g->data.storage.nPages, 2);
    // Pages are reached through the numbers the storage assigned on loading, not by their position
    // 1 and 2.
    const INT16 p1 = g->data.storage.pPageNumbers[0], p2 = g->data.storage.pPageNumbers[1];
    VdmCell cell;
    GetCellRecord(p1, 1, 1, &cell);
    EXPECT_EQ(cell.type, 1);
    EXPECT_EQ(INT32{cell.data.lValue}, 42);
    EXPECT_EQ(cell.format, 3);
    GetCellRecord(p1, 1, 2, &cell);
    EXPECT_EQ(REAL{cell.data.rValue}, -2.5);
    GetCellRecord(p1, 2, 1, &cell);
    ASSERT_EQ(cell.type, 3);
    EXPECT_STREQ(cell.data.pText, "North");
    GetCellRecord(p2, 4, 2, &cell);
    // Far beyond the range of a float, so the value must have travelled in full width.
    EXPECT_EQ(REAL{cell.data.rValue}, 1e300);
    GetCellRecord(p2, 1, 1, &cell);
    // Bytes above 0x7F come back unchanged.
    EXPECT_STREQ(cell.data.pText, "\xe9t\xe9");
    // The same place on the second page holds 1e300, so an empty cell here shows that the pages
    // were not mixed.
    GetCellRecord(p1, 4, 2, &cell);
    EXPECT_EQ(cell.type, 0);
    EXPECT_EQ(g->data.info.nNestedLevels, 2);
    EXPECT_EQ(g->data.info.nNestedLevelFlag, 9);
    ASSERT_NE(g->data.info.pLevelCounts, nullptr);
    EXPECT_EQ(g->data.info.pLevelCounts[2], 6);

    // A template load keeps the graph's own sheet.
    Graph *t = NewGraph();
    // The graph has its own page with 5 in the cell where the file has 42. After the load with 223
    // there is still one page and the 5.
    const INT16 own = AddPage2Storage(&t->data.storage);
    AssignLong(own, 1, 1, 5, 0, 0);
    ASSERT_EQ(Load_TIFFGraph(t, 223, a.c_str()), 0);
    ASSERT_EQ(t->data.storage.nPages, 1);
    GetCellRecord(t->data.storage.pPageNumbers[0], 1, 1, &cell);
    EXPECT_EQ(INT32{cell.data.lValue}, 5);
}

TEST_F(ChartFileTest, EmptyPageWritesOnlyItsEndAndNoLevelsNoTables) {
    Graph *g = NewGraph();
    AddPage2Storage(&g->data.storage);
    const std::string a = Path("empty.tgf");
    ASSERT_EQ(Save_TIFFGraph(g, 255, 0, 0, a.c_str()), 0);
    const Bytes file = FileBytes(a);
    EXPECT_EQ(file[22], '1');   // version 0 is stored as 1
    const std::vector<Record> r = Walk(file);
    // A page without cells writes no record from 7002 to 7006, but its end record 7012 is still
    // there.
    EXPECT_EQ(CountTags(r, 7002, 7006), 0u);
    EXPECT_EQ(CountTags(r, 7012, 7012), 1u);
    EXPECT_EQ(CountTags(r, 7013, 7017), 0u);
    // These two tags are written even when the sheet is empty and has no levels.
    EXPECT_EQ(CountTags(r, 7007, 7007) + CountTags(r, 7010, 7010), 2u);
}

TEST_F(ChartFileTest, LoadFlagsAndFinishingSteps) {
    const std::string a = Path("finish.tgf");
    // A description, a thumbnail, a zero document width, after a look record.
    Bytes thumb(1536, 0);
    Craft file;
    file.W({1000, 2, 77});
    // The count of 9 is two words (4 bytes) and the 5 letters of "Sales".
    file.W({11000, 9, 0, 11001}).Raw("Sales");
    file.W({11002, 2, 2, 11003, 2, 3, 11004, 1536}).Raw(std::string(thumb.begin(), thumb.end()));
    // Six pixels, which agrees with the width 2 and height 3 given before; the loader refuses a
    // count that does not.
    file.W({11005, 6}).Raw("abcdef");
    file.W({1000, 2, 88});
    PutBytes(a, file.out);
    struct Case {
        INT32 flags;
        const char *description;
        INT16 pixels;
    } cases[] = {{512, "Sales", 0}, {256, "Sales", 6}, {255, "Sales", 6}, {223, "Sales", 6}, {95, nullptr, 0}};
    // 223 and 95 differ by 128, and with that bit both the description and the thumbnail are read.
    // 256 reads both as well, while 512 reads the description and no pixels.
    for (const Case &c : cases) {
        Graph *g = NewGraph();
        ASSERT_EQ(Load_TIFFGraph(g, c.flags, a.c_str()), 0) << c.flags;
        if (c.description) EXPECT_STREQ(g->pFileDescription, c.description) << c.flags;
        else EXPECT_TRUE(!g->pFileDescription || !*g->pFileDescription) << c.flags;
        EXPECT_EQ(VarCount(g->file.thumbPixels), c.pixels) << c.flags;
        EXPECT_GE(GetFontMasterCount(g->pFontMaster), 1) << c.flags;
    }
    // An empty font table gains "Times"; only a zero document size is replaced.
    Graph *g = NewGraph();
    // The font table is emptied and one document size zeroed by hand, so that the finishing steps
    // have something to repair. The height of 5000 must stay as it is.
    g->pFontMaster->fontInfoCount = 0;
    g->docWidth = 0.0;
    g->docHeight = 5000.0;
    ASSERT_EQ(Load_TIFFGraph(g, 512, a.c_str()), 0);
    ASSERT_EQ(GetFontMasterCount(g->pFontMaster), 1);
    EXPECT_STREQ(GetFontInfoFromIndex(g->pFontMaster, 0)->szFaceName, "Times");
    EXPECT_EQ(g->docWidth, 10160.0);
    EXPECT_EQ(g->docHeight, 5000.0);
}

TEST_F(ChartFileTest, DescriptionByPathReadsOnlyTheDescriptionRecord) {
    const std::string a = Path("described.tgf"), plain = Path("plain.tgf");
    Craft file;
    file.W({1000, 2, 77});
    // The count of 27 is two words and the 23 characters of the text.
    file.W({11000, 27, 0, 11001}).Raw("Revenue by product line");
    file.W({1000, 2, 88});
    PutBytes(a, file.out);
    ASSERT_EQ(Save_TIFFGraph(RichGraph(), 255, 1, 0, plain.c_str()), 0);
    // 100 bytes are less than the 256-byte header, so the read fails before any record is reached.
    PutBytes(Path("cut_head.tgf"), Bytes(file.out.begin(), file.out.begin() + 100));
    struct Case {
        const char *name;
        std::string path;
        // The size of the caller's buffer with its closing null: 8 leaves 7 characters, "Revenue",
        // and 1 leaves room for the null alone.
        INT16 size;
        INT16 status;
        const char *text;
    } cases[] = {
        {"whole", a, 64, 0, "Revenue by product line"},
        {"cut to the buffer", a, 8, 0, "Revenue"},
        {"one byte", a, 1, 0, ""},
        {"saved without one", plain, 64, 0, ""},
        {"header cut short", Path("cut_head.tgf"), 64, 5, ""},
    };
    for (const Case &c : cases) {
        char text[64];
        // Filled beforehand, so an empty answer must have been written by the call, also when it
        // fails.
        std::strcpy(text, "untouched");
        EXPECT_EQ(ThumbWIN_LoadDescription(c.path.c_str(), text, c.size), c.status) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
    }
    // Reading the description twice in a row answers the same: nothing
    // stays behind from the first call.
    char text[64] = "";
    EXPECT_EQ(ThumbWIN_LoadDescription(plain.c_str(), text, 64), 0);
    EXPECT_EQ(ThumbWIN_LoadDescription(a.c_str(), text, 64), 0);
    EXPECT_EQ(ThumbWIN_LoadDescription(plain.c_str(), text, 64), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(ChartFileTest, KindsOpenFailuresAndStreamPosition) {
    const std::string a = Path("kind.tgf");
    struct Case {
        const char *name;
        // A std::string and not a plain pointer, because some of the contents have null bytes
        // inside; the TIFF case gives its length for the same reason.
        std::string bytes;
        INT16 status;
    } cases[] = {
        {"short", "TIFF", 28},
        {"unknown", "hello, world", 28},
        {"tiff", std::string("II*\0\x08\0\0\0", 8) + std::string(16, '\0'), 1111},
        {"older chart file", "VZKGRAPH" + std::string(300, '\0'), 1111},
    };
    // 28 answers a file of no known kind and 1111 one that is recognised by its first bytes but
    // not loaded here. A file that cannot be opened gives -1.
    for (const Case &c : cases) {
        PutBytes(a, Bytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(Load_TIFFGraph(NewGraph(), 255, a.c_str()), c.status) << c.name;
    }
    EXPECT_EQ(Load_TIFFGraph(NewGraph(), 255, Path("missing/none.tgf").c_str()), -1);

    // A stream left past the start is read from the start.
    Graph *g = RichGraph();
    ASSERT_EQ(Save_TIFFGraph(g, 255, 1, 0, a.c_str()), 0);
    IOStream s;
    ASSERT_EQ(IOopen(&s, a.c_str(), nullptr, 0), 0);
    // Position 300 lies behind the header, among the records, so the load can succeed only if it
    // goes back to the start by itself.
    IOseek(&s, 300, 0);
    Graph *h = NewGraph();
    EXPECT_EQ(Load_TIFFGraphPath(&s, h, 255), 0);
    IOclose(&s);
    EXPECT_EQ(h->data.storage.nPages, 2);
}

TEST_F(ChartFileTest, TruncatedFilesEndByWhereTheyStop) {
    const std::string a = Path("whole.tgf"), cut = Path("cut.tgf");
    ASSERT_EQ(Save_TIFFGraph(RichGraph(), 255, 1, 0, a.c_str()), 0);
    const Bytes whole = FileBytes(a);
    // Every record's head and data cut: inside a head 0, inside data 5.
    size_t at = 256, checked = 0;
    while (at + 4 <= whole.size()) {
        const INT16 count = static_cast<INT16>(whole[at + 2] | (whole[at + 3] << 8));
        // The tag is there but the count is missing. A file that stops inside a head counts as
        // ended, so the status is 0.
        PutBytes(cut, Bytes(whole.begin(), whole.begin() + at + 2));
        EXPECT_EQ(Load_TIFFGraph(NewGraph(), 255, cut.c_str()), 0) << at;
        if (count > 0) {
            // Just the last data byte is missing, the smallest cut the loader has to notice.
            PutBytes(cut, Bytes(whole.begin(), whole.begin() + at + 4 + count - 1));
            const INT16 status = Load_TIFFGraph(NewGraph(), 255, cut.c_str());
            // Records without a reader are passed over by a seek.
            EXPECT_TRUE(status == 5 || status == 0) << at;
            checked += status == 5;
        }
        // The file was saved without terms, so the next head follows the data directly.
        at += 4 + count;
        if (graphs.size() > 64) {
            // Every load adds a graph, so they are freed in batches. TearDown leaves the pointers
            // in the list and runs again after the test, so without clear() the graphs would be
            // freed twice.
            TearDown();
            graphs.clear();
        }
    }
    // Status 0 is accepted as well, so this count shows that the loader did notice most kinds of
    // cut.
    EXPECT_GT(checked, 200u);
}

TEST_F(ChartFileTest, CraftedRecordsAreRefused) {
    const std::string a = Path("crafted.tgf");
    struct Case {
        const char *name;
        Craft file;
        INT16 status;
    } cases[] = {
        {"negative count", Craft().W({1000, -4, 1}), 5},
        {"600 pages", Craft().W({7001, 2, 600}), 5},
        {"cell before 7001", Craft().W({7003, 12, 1, 1, 1, 0, 5, 0}), 5},
        {"negative row", Craft().W({7001, 2, 1, 7003, 12, 1, -1, 1, 0, 5, 0}), 5},
        {"negative column", Craft().W({7001, 2, 1, 7002, 8, 1, 0, -3, 4}), 5},
        {"short string cell", Craft().W({7001, 2, 1, 7006, 6, 1, 1, 1}), 5},
        {"short 7005", Craft().W({7005, 6, 1, 1, 1}), 5},
        {"levels 40", Craft().W({7013, 2, 40}), 5},
        {"thumbnail not width x height", Craft().W({11002, 2, 2, 11003, 2, 2, 11005, 3}).Raw("abc"), 5},
        {"description of another owner", Craft().W({11000, 4, 0, 1014}), 5},
        {"long count past the end", Craft().W({7004, 16, 1}), 5},
        {"three pages, cursor stays on the last", Craft().W({7001, 2, 2, 7012, 0, 7012, 0, 7012, 0, 7003, 12, 1, 1, 1, 0, 5, 0}), 0},
    };
    // All but the last are refused with 5, the status of a cut file. In the last, 7001 announces
    // two pages and three page ends follow, yet the cell after them still finds a page and the
    // load succeeds.
    for (const Case &c : cases) {
        PutBytes(a, c.file.out);
        EXPECT_EQ(Load_TIFFGraph(NewGraph(), 255, a.c_str()), c.status) << c.name;
    }
}

// Runs `body` in a child whose files may not grow past `limit` bytes.
int InChildWithFileLimit(rlim_t limit, const std::function<int()> &body) {
    // The limit cannot be raised again by an ordinary process once its hard value is lowered, so
    // it is set in a child and the tests that follow keep theirs.
    const pid_t pid = fork();
    if (pid == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // that the saver has to handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        // Leaves without running exit handlers or flushing buffers copied from the parent. The
        // exit code holds eight bits, which is enough for the status 21.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 stands for a child ended by a signal, so a crash is not taken for a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ChartFileTest, FailedSavesLeaveTheOldFile) {
    const std::string a = Path("keep.tgf");
    const Bytes old = {'o', 'l', 'd'};
    PutBytes(a, old);
    Graph *g = RichGraph();
    // A short write.
    EXPECT_EQ(InChildWithFileLimit(1000, [&] { return Save_TIFFGraph(g, 255, 1, 0, a.c_str()); }), 21);
    // The failed save must not have touched the file under its final name.
    EXPECT_TRUE(FileBytes(a) == old);
    // A place where nothing can be created.
    EXPECT_NE(Save_TIFFGraph(g, 255, 1, 0, Path("no/such/dir.tgf").c_str()), 0);
    EXPECT_TRUE(FileBytes(a) == old);
    // The dot at the end of the pattern asks for one more character, so keep.tgf itself does not
    // match but a longer name made from it does. The pipeline answers with grep's status, which is
    // nonzero when nothing matched.
    std::string leftovers = "ls " + dir + " | grep -c keep.tgf. > /dev/null";
    EXPECT_NE(std::system(leftovers.c_str()), 0) << "temporary file left behind";
    // A good save replaces it.
    EXPECT_EQ(Save_TIFFGraph(g, 255, 1, 0, a.c_str()), 0);
    // Larger than the limit used above, so the write in the child really had to fall short.
    EXPECT_GT(FileBytes(a).size(), 1000u);
}

TEST_F(ChartFileTest, CloneCopiesLookAndTheSheetOnlyWithTransfer) {
    Graph *g = RichGraph();
    Graph *plain = Clone_TIFFGraph(g);
    ASSERT_NE(plain, nullptr);
    graphs.push_back(plain);
    EXPECT_EQ(plain->data.storage.nPages, 0);
    const std::string a = Path("c1.tgf"), b = Path("c2.tgf");
    // Graphs are compared through their saved files; 223 leaves the sheet out, as the plain clone
    // has none.
    Save_TIFFGraph(g, 223, 1, 0, a.c_str());
    Save_TIFFGraph(plain, 223, 1, 0, b.c_str());
    EXPECT_TRUE(WithoutDataSettings(Walk(FileBytes(a))) == WithoutDataSettings(Walk(FileBytes(b))));

    // With the host's transfer count the sheet travels along.
    GraphDataInfo info;
    // Read, changed in one field and written back, so the other settings keep their values.
    GetGraphDataInfo(g, &info);
    info.nTransferCount = 1;
    SetGraphDataInfo(g, &info);
    // Brings the data of g into the standard layout before cloning, since the two files are
    // compared byte for byte below.
    CorrectDataLocation(g);
    Graph *full = Clone_TIFFGraph(g);
    ASSERT_NE(full, nullptr);
    graphs.push_back(full);
    EXPECT_EQ(full->data.storage.nPages, g->data.storage.nPages);
    Save_TIFFGraph(g, 255, 1, 0, a.c_str());
    Save_TIFFGraph(full, 255, 1, 0, b.c_str());
    EXPECT_TRUE(FileBytes(a) == FileBytes(b));
}

}  // namespace

namespace {

TEST_F(ChartFileTest, AnnotationsOfEveryTypeTravel) {
    Graph *g = NewGraph();
    chartfixture::AddAnnotations(g);
    PostInitLook(g);   // as every load finishes
    const std::string a = Path("anno.tgf");
    ASSERT_EQ(Save_TIFFGraph(g, 223, 1, 1, a.c_str()), 0);
    EXPECT_TRUE(ReaderWalks(a, 223, 1));
    const std::vector<Record> r = Walk(FileBytes(a));
    EXPECT_EQ(CountTags(r, 6031, 6031), 19u);
    // A 6033 record is followed by its points in a 6035, so the two must be equal in number.
    EXPECT_EQ(CountTags(r, 6033, 6033), CountTags(r, 6035, 6035));
    EXPECT_EQ(CountTags(r, 6037, 6037), 6u);   // one per text type
    EXPECT_EQ(CountTags(r, 6036, 6036), 1u);
    Graph *h = NewGraph();
    ASSERT_EQ(Load_TIFFGraph(h, 223, a.c_str()), 0);
    INT16 n = 0;
    // n is both the expected type and the key to the values of the node: node 5 has the bottom 205
    // and the red 1005. A lost or exchanged node therefore fails at its own place.
    for (MEMHDL x = h->hFirstAnode; x; x = vzanno::Node(x)->hBehind, ++n) {
        const Anode *b = vzanno::Node(x);
        EXPECT_EQ(b->type, n);
        EXPECT_EQ(b->bounds.bottom, 200 + n);
        EXPECT_EQ(b->bounds2.bottom, n);
        ASSERT_NE(b->pLine, nullptr);
        EXPECT_EQ(b->pLine->color.red, 1000 + n);
        EXPECT_EQ(b->pArea != nullptr, n % 2 == 1);
        if (vzanno::IsTextType(n)) {
            EXPECT_STREQ(vzanno::TextOfHandle(b->typeBlock.text.hText), ("note " + std::to_string(n)).c_str());
            ASSERT_NE(b->typeBlock.text.pBoxArea, nullptr);
            EXPECT_EQ(b->typeBlock.text.pBoxArea->color.blue, 3000 + n);
            ASSERT_NE(b->typeBlock.text.pBoxLine, nullptr);
            EXPECT_EQ(b->typeBlock.text.pBoxLine->color.blue, 4000 + n);
        }
        if (n == 3) {
            // The polygon node made without points comes back without a list.
            EXPECT_EQ(b->typeBlock.poly.hPoly, nullptr);
        }
        if (n == 6) {
            EXPECT_EQ(GetPolyPtrPointCount(b->typeBlock.poly.hPoly), 3);
        }
        if (n == 8) {
            // The value and both rectangles, widened back to INT32.
            ASSERT_NE(b->typeBlock.rects.hRects, nullptr);
            // The value takes the first two bytes and the eight INT32 start at byte 2, which is
            // not aligned for them, so they are copied out.
            const auto *bytes = static_cast<const BYTE *>(LockHandle(b->typeBlock.rects.hRects));
            INT16 value;
            INT32 rects[8];
            std::memcpy(&value, bytes, 2);
            std::memcpy(rects, bytes + 2, sizeof rects);
            EXPECT_EQ(value, 77);
            const INT32 want[8] = {-5, 10, 300, -400, 1, 2, 3, 4};
            EXPECT_TRUE(std::equal(rects, rects + 8, want));
        }
    }
    EXPECT_EQ(n, 19);
    EXPECT_EQ(vzanno::Node(h->hLastAnode)->type, 18);
    const std::string b = Path("anno2.tgf");
    ASSERT_EQ(Save_TIFFGraph(h, 223, 1, 1, b.c_str()), 0);
    // The second save is compared with the walk of the first, which also covers the fields not
    // looked at above.
    EXPECT_TRUE(WithoutDataSettings(r) == WithoutDataSettings(Walk(FileBytes(b))))
        << FirstDifference(WithoutDataSettings(r), WithoutDataSettings(Walk(FileBytes(b))));
}

TEST_F(ChartFileTest, AnnotationChainGrowsOneBlockAtATime) {
    const std::string a = Path("chain.tgf");
    Craft file;
    // Index 5 arrives when three nodes exist and adds one node, not three. Index 4 below then adds
    // the fifth and last.
    for (int i : {0, 1, 2, 5}) file.W({6031, 28, i, 1014, 7, 0, 0, 0, 0, 0, 0, i, 0, 0, 0, 0});
    // A polygon whose 6033 is followed by another record keeps no list.
    file.W({6031, 28, 4, 1014, 6, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0});
    file.W({6033, 6, 4, 1014, 1, 1000, 2, 55});
    PutBytes(a, file.out);
    Graph *g = NewGraph();
    ASSERT_EQ(Load_TIFFGraph(g, 255, a.c_str()), 0);
    INT16 n = 0;
    for (MEMHDL x = g->hFirstAnode; x; x = vzanno::Node(x)->hBehind) ++n;
    EXPECT_EQ(n, 5);
    EXPECT_EQ(vzanno::Node(g->hLastAnode)->type, 6);
    EXPECT_EQ(vzanno::Node(g->hLastAnode)->typeBlock.poly.hPoly, nullptr);
    // The record behind the lone 6033 must still be read as a record of its own, not swallowed as
    // points.
    EXPECT_EQ(g->nErrorID, 55);

    struct Case {
        const char *name;
        Craft file;
    } bad[] = {
        {"another owner", Craft().W({6031, 28, 0, 1015, 7, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0})},
        {"short 6035", Craft().W({6031, 28, 0, 1014, 6, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 6033, 6, 0, 1014, 1, 6035, 8, 0, 1014, 1, 2})},
        {"lying 6035 count", Craft().W({6031, 28, 0, 1014, 6, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 6033, 6, 0, 1014, 1, 6035, 400, 0, 1014, 1, 2})},
        {"6036 between rectangles", Craft().W({6031, 28, 0, 1014, 8, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 6036, 10, 0, 1014, 1, 2, 3, 4})},
        {"6036 shorter than its value", Craft().W({6031, 28, 0, 1014, 8, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 6036, 4, 0, 1014})},
        {"6036 of a rectangle", Craft().W({6031, 28, 0, 1014, 7, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 6036, 6, 0, 1014, 1})},
    };
    // The second word names the owner and has to be 1014. A 6035 must hold the points its 6033
    // announced, its count must fit in the file, and a 6036 is refused where it ends inside its
    // value or between rectangles, or follows a node of type 7.
    for (const Case &c : bad) {
        PutBytes(a, c.file.out);
        EXPECT_EQ(Load_TIFFGraph(NewGraph(), 255, a.c_str()), 5) << c.name;
    }
}

}  // namespace
