// Chart-file header and records: files made by an independent Python
// writer load into a fresh graph and save back to the same bytes; values
// land in the graph's fields; malformed records are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chartfile.h"
#include "scratch.h"
#include "vz_sfx.h"

namespace {

using Bytes = std::vector<BYTE>;

// Reads in binary mode so no byte is translated. A file that cannot be opened gives an empty
// vector rather than an error, so callers check the size or let a later comparison fail.
Bytes FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A RAM file holding `data`, open for reading.
struct RamStream {
    RamFile *file = nullptr;
    IOStream stream{};
    // With no data the stream starts empty and serves as a target for writing, which is how Save
    // uses it. The write is skipped for an empty vector, whose data pointer may be null.
    explicit RamStream(const Bytes &data = {}) {
        file = AllocRamFile(1024);
        if (!data.empty()) RFwrite(file, data.data(), static_cast<INT32>(data.size()));
        // The stream is tied to the RAM file by name, so the file must exist before this call.
        IOopen(&stream, GetRamFileName(file), nullptr, 0);
    }
    // The stream goes first, while the RAM file it was opened on still exists.
    ~RamStream() {
        IOclose(&stream);
        FreeRamFile(file);
    }
    // Takes the stream position as the length, so it suits a stream that started empty and was
    // only written forward. The bytes are copied, so the result outlives the RAM file.
    Bytes Written() {
        const INT32 n = IOtell(&stream);
        const BYTE *b = GetRamFileBuffer(file);
        return Bytes(b, b + n);
    }
};

// Header and records of a file into the graph: the record loop's status.
INT16 LoadInto(Graph *graph, const Bytes &file) {
    RamStream ram(file);
    TIFFGraphStream st;
    std::memset(&st, 0, sizeof st);
    st.stream = &ram.stream;
    INT16 status = vzfile::Read_TIFFGraphHeader(&st);
    if (status) return status;
    // The byte order is known only once the header is read, and must be turned into the swap flag
    // before the first record, because the record heads are numbers too.
    st.bSwap = vzfile::TIFFGraphNeedsSwap(st.byteOrder);
    return vzfile::ReadGraphRecords(&st, graph);
}

// Records only, after a header with the given record-term flag.
INT16 LoadRecords(Graph *graph, const Bytes &records, INT16 term = 0) {
    RamStream ram(records);
    TIFFGraphStream st;
    // No header bytes are read here: the stream state is set up directly, so `records` begins at
    // the first record head, or at the first record term when `term` is 1.
    vzfile::Init_TIFFGraphStream(1, term, &ram.stream, &st);
    return vzfile::ReadGraphRecords(&st, graph);
}

// Writes the header and the record groups in a fixed order that has to match the script's files,
// since callers compare the result byte for byte. The checks are EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
Bytes Save(Graph *graph, INT16 term) {
    RamStream ram;
    TIFFGraphStream st;
    vzfile::Init_TIFFGraphStream(1, term, &ram.stream, &st);
    // The comparisons take in the header, so these flags must equal the ones in the script's
    // files.
    st.flags = 223;
    EXPECT_EQ(vzfile::Write_TIFFGraphHeader(&st), 0);
    EXPECT_EQ(vzfile::Write_TIFFGraphLookRecords(&st, graph), 0);
    EXPECT_EQ(vzfile::Write_TIFFDataLookRecords(&st, graph), 0);
    EXPECT_EQ(vzfile::Write_TIFFGraphRecords(&st, graph), 0);
    EXPECT_EQ(vzfile::Write_TIFFAuxLookRecords(&st, graph), 0);
    // A file with record terms also has one after its last record.
    if (term) Write_RecordTerm(&st);
    return ram.Written();
}

// Little-endian record bytes built by hand.
struct Records {
    Bytes out;
    // Appends the low 16 bits of each value, low byte first: 2061 (0x080D) becomes 0D 08 and -1
    // becomes FF FF. Returning the object lets calls be chained into a whole record.
    Records &Words(std::initializer_list<int> words) {
        for (int w : words) {
            out.push_back(static_cast<BYTE>(w & 0xFF));
            out.push_back(static_cast<BYTE>((w >> 8) & 0xFF));
        }
        return *this;
    }
    // Pads with NULs, or cuts, to exactly `width` bytes, so "x" with width 6 takes the place of
    // three words.
    Records &Raw(const std::string &s, size_t width) {
        std::string padded = s;
        padded.resize(width, '\0');
        out.insert(out.end(), padded.begin(), padded.end());
        return *this;
    }
    // The count is in bytes and covers the body alone, not these four head bytes. Nothing checks
    // it against what follows, which lets the malformed cases give a wrong count on purpose.
    Records &Head(int tag, int count) { return Words({tag, count}); }
};

// The three input files are made once for the suite and only read by the tests, while each test
// gets its own empty graph, so no test sees values loaded by another.
class ChartRecordsTest : public ::testing::Test {
protected:
    static std::string dir;
    Graph *graph = nullptr;

    // Runs the Python writer three times: little-endian, little-endian with record terms, and
    // big-endian. The directory must exist before the first run, and a nonzero exit status from
    // any command fails the suite's setup.
    static void SetUpTestSuite() {
        dir = vqtest::ScratchPath("chart_files");
        const std::string script = std::string(VQ_CASES_PYTHON) + " " + Script() + " ";
        ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
        ASSERT_EQ(std::system((script + dir + "/le.tgf").c_str()), 0);
        ASSERT_EQ(std::system((script + dir + "/term.tgf --term").c_str()), 0);
        ASSERT_EQ(std::system((script + dir + "/be.tgf --big").c_str()), 0);
    }

    // Finds the chart-file writer next to the configured script by replacing everything after the
    // last slash of that path.
    static std::string Script() {
        std::string s = VQ_TIFF_CASES_SCRIPT;
        return s.substr(0, s.rfind('/')) + "/make_chart_file.py";
    }

    void SetUp() override {
        graph = AllocGraphPtr();
        ASSERT_NE(graph, nullptr);
    }
    void TearDown() override { FreeGraphPtr(graph); }
};

std::string ChartRecordsTest::dir;

TEST_F(ChartRecordsTest, EveryRecordLoadsAndSavesToTheSameBytes) {
    for (const char *name : {"le.tgf", "term.tgf"}) {
        // A new graph for each file, so a value left by the first file cannot hide a record that
        // fails to load from the second.
        Graph *g = AllocGraphPtr();
        const Bytes file = FileBytes(dir + "/" + name);
        // A missing file reads as empty; the size check stops the test here instead of in a
        // confusing comparison.
        ASSERT_GT(file.size(), 10000u);
        EXPECT_EQ(LoadInto(g, file), 0) << name;
        // The term setting must follow the file, because it changes both the header and the bytes
        // between records.
        const Bytes saved = Save(g, std::string(name) == "term.tgf" ? 1 : 0);
        EXPECT_EQ(saved.size(), file.size()) << name;
        // The four-iterator mismatch stops at the end of the shorter range, so the reported
        // position is valid even when the sizes differ. If one is a prefix of the other, it is the
        // shorter length.
        EXPECT_TRUE(saved == file) << name << ": first difference at byte "
                                   << std::mismatch(saved.begin(), saved.end(), file.begin(), file.end()).first - saved.begin();
        FreeGraphPtr(g);
    }
}

TEST_F(ChartRecordsTest, ByteOrderCodeOneReadsEveryNumberSwapped) {
    const Bytes le = FileBytes(dir + "/le.tgf");
    const Bytes be = FileBytes(dir + "/be.tgf");
    // Must hold before the comparison below, which walks both files using only the length of the
    // big-endian one.
    ASSERT_EQ(be.size(), le.size());
    // Shows that the two files really differ after the 256-byte header; otherwise the rest would
    // pass without any swapping.
    EXPECT_FALSE(std::equal(be.begin() + 256, be.end(), le.begin() + 256));
    ASSERT_EQ(LoadInto(graph, be), 0);
    // Saving writes little-endian whatever order was loaded, so a number left unswapped, or text
    // swapped by mistake, shows up as a difference from the little-endian file.
    EXPECT_TRUE(Save(graph, 0) == le);
}

// The round trip alone would not notice two fields exchanged in both reader and writer, so this
// test pins single values to named fields. The expected numbers are those the Python writer puts
// in the file.
TEST_F(ChartRecordsTest, ValuesLandInTheirFields) {
    ASSERT_EQ(LoadInto(graph, FileBytes(dir + "/le.tgf")), 0);
    EXPECT_EQ(graph->LObj.nEngineClass, 2);
    EXPECT_EQ(graph->LObj.nTypeIndex, 5);
    EXPECT_STREQ(graph->LObj.szTypeName, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(graph->opt2D.nRiserLayout, 2);
    EXPECT_EQ(graph->docWidth, 12345.5);
    EXPECT_EQ(graph->docHeight, 6789.25);
    // NaN is unequal to itself, so it needs isnan rather than EXPECT_EQ.
    EXPECT_TRUE(std::isnan(graph->file.r1011));
    EXPECT_TRUE(std::isinf(graph->file.b2069.reals[0]) && graph->file.b2069.reals[0] > 0);
    // Tests the sign bit alone, which would also tell a negative zero from a positive one.
    EXPECT_TRUE(std::signbit(graph->file.b2069.reals[3]));
    EXPECT_EQ(graph->file.b2069.value, 123456789);
    // Needs more than 16 bits: a reader that took only the low word would give 4464.
    EXPECT_EQ(graph->file.n2073[1], 70000);
    EXPECT_EQ(graph->file.n1049, 2000000000);
    EXPECT_EQ(graph->file.n2112, -98765);
    EXPECT_EQ(graph->colorTable[5][0], 5);
    // 765 is 3 x 255, too large for a byte, so table entries must keep their full word.
    EXPECT_EQ(graph->colorTable[255][2], 765);
    EXPECT_EQ(graph->view3D.eyePoint[1], -200000);
    EXPECT_DOUBLE_EQ(graph->view3D.transformMatrix[11], 11 / 3.0);
    EXPECT_STREQ(graph->file.texts1035[0], "first text of the block");
    EXPECT_STREQ(reinterpret_cast<const char *>(graph->file.text1035.items), "free text of the graph");

    const NumAxis &y1 = graph->LObj.axes[kAxisY1];
    EXPECT_EQ(y1.nDisplayMode, 1);
    EXPECT_EQ(y1.nDivisions, 7);
    EXPECT_EQ(y1.nMinorCount, 4);
    EXPECT_EQ(y1.fStep, 2.5);
    EXPECT_EQ(y1.fLastInterval, 0.5);
    EXPECT_EQ(y1.bDescending, 1);
    EXPECT_EQ(y1.fMin, -10.0);
    EXPECT_EQ(y1.fMax, 90.0);
    EXPECT_STREQ(y1.szShortName, "Sales");
    const ScaleSettings &s = graph->DLObj.scales[1];
    EXPECT_EQ(s.nScaleMode, 1);
    EXPECT_EQ(s.fManualMin, 5.0);
    EXPECT_EQ(s.fManualMax, 105.0);
    EXPECT_EQ(s.nDivisions, 4);
    EXPECT_EQ(s.bLog, 0);
    EXPECT_EQ(s.fRawMax, 99.25);
    EXPECT_EQ(s.nOutOfRange, 2);
    EXPECT_EQ(s.bExcludeZero, 1);

    // The first look fill is the drop shadows' fill, colour words in order.
    ASSERT_NE(graph->pShadowArea, nullptr);
    // The three colour words all differ, so a wrong order or a swapped byte pair would show.
    const ColorInst &c = graph->pShadowArea->color;
    EXPECT_EQ(c.nColorState, 1);
    EXPECT_EQ(c.nPattern, 2);
    EXPECT_EQ(c.red, 0x1234);
    EXPECT_EQ(c.green, 0x5678);
    EXPECT_EQ(c.blue, 0x9ABC);
    ASSERT_NE(c.hOrvane, nullptr);
    const auto *fx = static_cast<const SFXBlock *>(LockHandle(c.hOrvane));
    // Six is the largest effect count accepted; the malformed cases show seven being refused. Each
    // entry's first common word is its position plus one, which proves that the entries keep their
    // order.
    EXPECT_EQ(fx->nCount, 6);
    for (INT16 i = 0; i < 6; ++i) EXPECT_EQ(fx->entries[i].common[0], i + 1);
    EXPECT_STREQ(fx->entries[3].text1, "picture-3.bmp");
    EXPECT_STREQ(fx->entries[5].text2, "second text");
    // Look fills are numbered 0 to 43: the first goes to the shadow fill checked above, and the
    // last one ends up in slot 0 of objAreas.
    EXPECT_NE(graph->objAreas[0], nullptr);   // look fill 43
    EXPECT_NE(graph->objLines[43], nullptr);
    EXPECT_EQ(graph->pDefaultLine->nWidth, 77);

    // Stops the test before entry 1 is dereferenced if the table is too short.
    ASSERT_EQ(GetFontMasterCount(graph->pFontMaster), 2);
    EXPECT_STREQ(GetFontNameFromIndex(graph->pFontMaster, 1)->szFaceName, "Courier New");
    EXPECT_EQ(VarCount(graph->LObj.colors), 6);
    EXPECT_EQ(VarCount(graph->LObj.riserShapes), 5);
    EXPECT_EQ(VarCount(graph->LObj.serTextLooks), 2);
    EXPECT_EQ(VarCount(graph->DLObj.serDepLook), 3);
    EXPECT_EQ(VTAB_GetEntryCount(graph->pVisualize), 2);
    EXPECT_EQ(static_cast<const VisualizeRec *>(VTAB_GetEntryPtr(graph->pVisualize, 0))->effectBits, 5);
}

// Keyed records start with an index and an owner code that together choose the target. The test
// feeds hand-built records to arrays of known length and checks which slot each value reaches and
// how long each array is afterwards.
TEST_F(ChartRecordsTest, KeyedRecordsFindAndGrowTheirSlots) {
    Records r;
    // An axis record whose 999s stand for unset values.
    r.Head(6000, 114).Words({-1, 2061, 999, 0, 3, 999, 4, 999, 999});
    // Each REAL64 is four words. The whole axis record must come to its head's 114 bytes, or 57
    // words: 9 + 12 + 3 + 8 + 3 + 8 + 5, then 3 for the padded text and 6 at the end.
    for (int i = 0; i < 12; ++i) r.Words({0});                       // three REAL64
    r.Words({0, 0, 0});
    for (int i = 0; i < 8; ++i) r.Words({0});                        // two REAL64
    r.Words({0, 0, 0});
    for (int i = 0; i < 8; ++i) r.Words({0});                        // two REAL64
    r.Words({0, 0, 0, 0, 0}).Raw("x", 6).Words({0, 0, 0, 0, 999, 999});
    r.Head(6024, 56).Words({-1, 3028, 999});
    for (int i = 0; i < 25; ++i) r.Words({0});
    // A line's colour and its effects find the graph's line.
    r.Head(9001, 16).Words({-1, 1018, 2, 3, 4, 500, 600, 700});
    // Owner 1018 is the graph's default line and takes index -1. This record gives the number of
    // effects, here 1, and precedes the two records that fill effect 0.
    r.Head(10000, 8).Words({-1, 1018, 1, 1});
    // After the key come the effect number, 0, and the effect's common words, so the 2 is what
    // lands in common[0].
    r.Head(10001, 32).Words({-1, 1018, 0, 2, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    r.Head(10006, 8).Words({-1, 1018, 0, 42});
    // Element 5 of a two-element array: 2..4 stay empty.
    r.Head(9004, 12).Words({5, 2132, 1, 2, 3, 4});
    // No values: an existing array keeps its length.
    r.Head(6020, 4).Words({-1, 2134});
    // Eight bytes less the four of the key leave two values, so the array ends up with two
    // elements.
    r.Head(6020, 8).Words({-1, 2135, 11, 12});
    // Sized before loading so that growth from 2 to 6 elements and an untouched length of 3 can
    // both be observed.
    ASSERT_TRUE(VarResize(graph->LObj.colors, 2));
    ASSERT_TRUE(VarResize(graph->LObj.riserShapes, 3));
    graph->LObj.riserShapes.items[2] = 33;
    ASSERT_EQ(LoadRecords(graph, r.out), 0);

    const NumAxis &a = graph->LObj.axes[kAxisY1];
    EXPECT_EQ(a.nDisplayMode, 999);   // the first word keeps 999
    // In these fields a 999 is not stored as it stands: they end up as 0, and nLines as 1. The
    // minor count had a real 4 in the record and keeps it.
    EXPECT_EQ(a.nOrdTickPlace, 0);
    EXPECT_EQ(a.nOrdMinorPlace, 0);
    EXPECT_EQ(a.nGridEvery, 0);
    EXPECT_EQ(a.nMinorCount, 4);
    EXPECT_EQ(a.bWrap, 0);
    EXPECT_EQ(a.nLines, 1);
    EXPECT_EQ(graph->DLObj.scales[1].nScaleMode, 0);

    const LineInst *line = graph->pDefaultLine;
    EXPECT_EQ(line->color.nKind, 2);
    EXPECT_EQ(line->color.red, 500);
    ASSERT_NE(line->color.hOrvane, nullptr);
    const auto *fx = static_cast<const SFXBlock *>(LockHandle(line->color.hOrvane));
    EXPECT_EQ(fx->entries[0].common[0], 2);
    EXPECT_EQ(fx->entries[0].typedWords[0], 42);

    // Index 5 needs six elements. The slots skipped on the way hold null pointers, so code that
    // walks this array has to expect them.
    ASSERT_EQ(VarCount(graph->LObj.colors), 6);
    EXPECT_EQ(graph->LObj.colors.items[5].p->nHatch, 1);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(graph->LObj.colors.items[i].p, nullptr);
    ASSERT_EQ(VarCount(graph->LObj.riserShapes), 3);
    EXPECT_EQ(graph->LObj.riserShapes.items[2], 33);
    ASSERT_EQ(VarCount(graph->LObj.seriesStyles), 2);
    EXPECT_EQ(graph->LObj.seriesStyles.items[1], 12);

    // Read-only records: 6044's scattered words and owner 3042's rectangle.
    Records ro;
    ro.Head(6044, 24).Words({1, 3042, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    ro.Head(9006, 12).Words({1, 3042, 7, 8, 9, 10});
    ASSERT_EQ(LoadRecords(graph, ro.out), 0);
    // Both records use index 1, which grows the empty array to two elements; the second record
    // then fills other words of the same element.
    ASSERT_EQ(VarCount(graph->DLObj.serDepLook), 2);
    const auto *w = reinterpret_cast<const INT16 *>(&graph->DLObj.serDepLook.items[1]);
    // Entry i is the word that receives the record's value 10 + i. For example, the fourth value,
    // 13, goes to word 19. The rectangle of the other record starts at word 25 and ends at word
    // 28, clear of all these positions.
    const int at[] = {0, 32, 10, 19, 6, 33, 7, 9, 18, 29};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w[at[i]], 10 + i) << at[i];
    EXPECT_EQ(w[25], 7);
    EXPECT_EQ(w[28], 10);
}

TEST_F(ChartRecordsTest, MalformedRecordsAreRefused) {
    // Each row breaks one rule. Fill 44 is one past the last, 43. Array index 32767 would need
    // 32768 elements, more than an INT16 can count. The last row promises 12 bytes but supplies 6.
    // The 17-byte text is one byte longer than the record accepted at the end of this test.
    const struct {
        const char *what;
        Records records;
    } cases[] = {
        {"negative byte count", Records().Head(1000, -2).Words({1})},
        {"look fill 44", Records().Head(9004, 12).Words({44, 2007, 1, 2, 3, 4})},
        {"negative index", Records().Head(9003, 12).Words({-1, 2133, 1, 2, 3, 4})},
        {"3D text 8", Records().Head(6015, 34).Words({8, 2107, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"error pair 3", Records().Head(9007, 8).Words({3, 1002, 1, 2})},
        {"effect number 6", Records().Head(10001, 32).Words({-1, 1018, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"seven effects", Records().Head(10000, 8).Words({-1, 1018, 1, 7})},
        {"unknown owner", Records().Head(9001, 16).Words({-1, 1234, 0, 0, 0, 0, 0, 0})},
        {"unknown structure owner", Records().Head(6011, 8).Words({-1, 2087, 1, 2})},
        {"short instrument", Records().Head(9004, 10).Words({-1, 1017, 1, 2, 3})},
        {"long value record", Records().Head(2002, 17).Raw("ABCDEFGHIJKLMNOPQ", 17)},
        {"type index 49", Records().Head(2001, 2).Words({49})},
        {"45 look fills", Records().Head(2006, 2).Words({45})},
        {"owner-1029 entry out of the table", Records().Head(6029, 10).Words({32, 1029, 1, 2, 3})},
        {"array index past the 16-bit range", Records().Head(6028, 6).Words({32767, 3037, 1})},
        {"data ends inside a record", Records().Head(9006, 12).Words({-1, 2012, 1})},
    };
    for (const auto &c : cases) {
        Graph *g = AllocGraphPtr();
        // The same status reports every refusal, whether the data ran out or a count, index or
        // owner was out of range.
        EXPECT_EQ(LoadRecords(g, c.records.out), vzfile::kShortRead) << c.what;
        FreeGraphPtr(g);
    }
    // A fixed-width text without its NUL ends inside its field.
    Records name;
    name.Head(2002, 16).Raw("0123456789ABCDEF", 16);
    ASSERT_EQ(LoadRecords(graph, name.out), 0);
    // All 16 bytes are accepted, but the last one, F, gives way to the terminating NUL, leaving 15
    // characters.
    EXPECT_STREQ(graph->LObj.szTypeName, "0123456789ABCDE");
}

TEST_F(ChartRecordsTest, RecordsWithoutAReaderArePassedOverAndTermsEndTheLoop) {
    Records r;
    r.Head(7004, 16).Words({0, 1, 1, 0, 0, 0, 0, 0});      // data sheet: the whole-file loader's
    r.Head(11002, 2).Words({5});                           // description: the whole-file loader's
    r.Head(6035, 6).Words({0, 1014, 5});                   // point list not after its 6033
    r.Head(5000, 4).Words({1, 2});                         // unknown tag
    // A known record after the skipped ones: its value arrives only if each of them was passed
    // over by exactly its byte count.
    r.Head(1000, 2).Words({77});
    r.Words({1001});                                       // ends inside the head: the load ends
    // Data that ends inside a record head is a normal end with status 0, unlike data that ends
    // inside a record's body, which is refused.
    ASSERT_EQ(LoadRecords(graph, r.out), 0);
    EXPECT_EQ(graph->nErrorID, 77);

    // With record terms, a damaged term ends the load normally.
    Records t;
    t.Words({0x524D, 0x5445}).Head(1000, 2).Words({5});
    t.Words({0x524D, 0x5446}).Head(1001, 2).Words({6});
    // Set to something other than 6, so that reading on past the damaged term would be seen.
    graph->nErrorClass = 1;
    ASSERT_EQ(LoadRecords(graph, t.out, 1), 0);
    EXPECT_EQ(graph->nErrorID, 5);
    EXPECT_EQ(graph->nErrorClass, 1);
}

TEST_F(ChartRecordsTest, HeaderFieldsAsWrittenAndRead) {
    // The expected line ends with the version, the term flag and the flags. Version 2 is kept,
    // while 0 and 3 are written as 1; a term of 5 or -1 becomes 1; the flags come through
    // unchanged.
    const struct {
        INT16 version, term;
        INT32 flags;
        const char *expected;      // as an independent reader decodes it
    } cases[] = {
        {0, 5, 223, "2 3 2 1 1 223"}, {3, 0, 95, "2 3 2 1 0 95"},
        {2, 1, 9999, "2 3 2 2 1 9999"}, {1, -1, -999, "2 3 2 1 1 -999"},
    };
    for (const auto &c : cases) {
        const std::string path = vqtest::ScratchPath("header.tgf");
        IOStream out{};
        ASSERT_EQ(IOopen(&out, path.c_str(), nullptr, 1), 0);
        TIFFGraphStream st;
        vzfile::Init_TIFFGraphStream(c.version, c.term, &out, &st);
        st.flags = c.flags;
        ASSERT_EQ(vzfile::Write_TIFFGraphHeader(&st), 0);
        // Closed before the file is read back, so that everything written has reached it.
        IOclose(&out);
        const Bytes bytes = FileBytes(path);
        ASSERT_EQ(bytes.size(), 256u);
        // The flags are stored as text in four bytes from offset 30, padded with NUL. The explicit
        // length 4 keeps that NUL in the expected string.
        if (c.flags == 223) {
            EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 34), std::string("223\0", 4));
        }
        // The script decodes the header on its own, so an error shared by the C++ writer and
        // reader would still be found. fgets keeps the line's newline, hence the one added to the
        // expected text.
        FILE *p = popen((std::string(VQ_CASES_PYTHON) + " " + Script() + " --check-header " + path).c_str(), "r");
        char line[128] = {};
        ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
        pclose(p);
        EXPECT_EQ(std::string(line), std::string(c.expected) + "\n");

        RamStream ram(bytes);
        // Only the stream is set by hand; the fields tested below come from the header.
        TIFFGraphStream in;
        in.stream = &ram.stream;
        ASSERT_EQ(vzfile::Read_TIFFGraphHeader(&in), 0);
        EXPECT_STREQ(in.signature, "TIFFGRAPH");
        EXPECT_EQ(in.flags, c.flags);
        EXPECT_EQ(in.byteOrder, 2);
        std::remove(path.c_str());
    }
    // Flags that do not fit four characters: nothing is written.
    RamStream ram;
    TIFFGraphStream st;
    vzfile::Init_TIFFGraphStream(1, 0, &ram.stream, &st);
    // Both values need five characters, one more than the field holds, so the accepted range is
    // -999 to 9999.
    for (INT32 flags : {10000, -1000}) {
        st.flags = flags;
        EXPECT_EQ(vzfile::Write_TIFFGraphHeader(&st), vzfile::kBadValue);
    }
    // The position is still 0, so the flags are checked before the first byte goes out.
    EXPECT_EQ(IOtell(&ram.stream), 0);
    // A short header.
    RamStream small(Bytes(100, 'T'));
    TIFFGraphStream in;
    in.stream = &small.stream;
    // Only 100 of the 256 header bytes are present.
    EXPECT_EQ(vzfile::Read_TIFFGraphHeader(&in), vzfile::kShortRead);
}

// The 16 bytes are a big-endian INT16, two characters, an INT32 and a REAL64. Reading them in that
// order uses up the data exactly; the numbers must be swapped while the text stays "ab".
TEST_F(ChartRecordsTest, PrimitivesSwapOnlyNumbers) {
    RamStream ram(Bytes{0x12, 0x34, 'a', 'b', 0x01, 0x02, 0x03, 0x04, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0});
    TIFFGraphStream st;
    vzfile::Init_TIFFGraphStream(1, 0, &ram.stream, &st);
    st.bSwap = vzfile::TIFFGraphNeedsSwap(1);
    INT16 s = 0;
    char text[2];
    INT32 l = 0;
    REAL d = 0;
    ASSERT_EQ(Read_INT16(&st, 1, &s), 0);
    ASSERT_EQ(Read_ASCII(&st, 2, text), 0);
    ASSERT_EQ(Read_INT32(&st, 1, &l), 0);
    ASSERT_EQ(Read_REAL64(&st, 1, &d), 0);
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(std::string(text, 2), "ab");
    EXPECT_EQ(l, 0x01020304);
    EXPECT_EQ(d, 1.0);
    // The data is used up, so one more number fails. A negative count gives the same status.
    EXPECT_EQ(Read_INT16(&st, 1, &s), vzfile::kShortRead);
    EXPECT_EQ(Read_INT16(&st, -1, &s), vzfile::kShortRead);
}

}  // namespace

namespace {

// Every attribute code whose field a value or keyed record carries: set
// through the attribute layer, saved, loaded into a fresh graph and read
// back through the attribute layer.
TEST_F(ChartRecordsTest, AttributeCodesSurviveASaveAndLoad) {
    const INT16 codes[] = {499, 252, 494, 493, 491, 492, 116, 328, 454, 455, 12,  497, 496, 495, 124, 125,
                           126, 251, 294, 10,  11,  292, 123, 500, 73,  295, 15,  14,  13,  95,  329, 327,
                           330, 276, 334, 256, 293, 260, 261, 138, 113, 320, 2,   257, 148, 149, 335, 9,
                           460, 459, 458, 197, 17,  16,  266, 233, 150, 21,  220, 223, 224, 226, 225, 221,
                           222, 114, 449, 448, 452, 453, 240, 241, 242, 243};
    for (INT16 code : codes) {
        Graph *source = AllocGraphPtr();
        INT16 in[16];
        // Gives values from 1 to 50, never 0, and the steps of 3 stay below 50 over 16 words, so
        // all differ. Code 499 starts with 50, 3, 6.
        for (int i = 0; i < 16; ++i) in[i] = static_cast<INT16>(1 + (code + 3 * i) % 50);
        ASSERT_EQ(SetGraphAttr(source, 1, 2, -3, -3, code, in), 1) << code;
        INT16 expected[16] = {};
        // The comparison uses what the source graph reports, not the input, since the attribute
        // layer need not hand back all 16 words as given. Both result arrays start as zeros, so
        // words that are not filled in compare equal.
        ASSERT_EQ(GetGraphAttr(source, 1, 2, -3, -3, code, expected), 1) << code;
        const Bytes file = Save(source, 0);
        FreeGraphPtr(source);

        Graph *loaded = AllocGraphPtr();
        ASSERT_EQ(LoadInto(loaded, file), 0) << code;
        INT16 out[16] = {};
        ASSERT_EQ(GetGraphAttr(loaded, 1, 2, -3, -3, code, out), 1) << code;
        // Record 4000 carries the mode of the data range (233), not its other words.
        const int words = code == 233 ? 1 : 16;
        EXPECT_EQ(std::vector<INT16>(out, out + words), std::vector<INT16>(expected, expected + words)) << code;
        FreeGraphPtr(loaded);
    }
}

}  // namespace

namespace {

// The growing calls take an element size and the index that must become usable, not a count: index
// 3 gives four elements. Existing contents are kept and new elements are zero.
TEST(ChartFileArrays, GrowOnlyWithinTheSixteenBitIndexRange) {
    MEMHDL h = nullptr;
    EXPECT_EQ(vzfile::GetVarArrayCount(h), 0);
    ASSERT_EQ(vzfile::GrowVarArray(&h, 2, 3), 0);
    EXPECT_EQ(vzfile::GetVarArrayCount(h), 4);
    static_cast<INT16 *>(vzfile::LockVarArray(h))[3] = 9;
    EXPECT_EQ(vzfile::GrowVarArray(&h, 2, 1), 0);    // already long enough
    EXPECT_EQ(vzfile::GetVarArrayCount(h), 4);
    // The highest index accepted: it makes 32767 elements, the largest count an INT16 can hold.
    // Index 32767 is refused below.
    ASSERT_EQ(vzfile::GrowVarArray(&h, 2, 32766), 0);
    EXPECT_EQ(vzfile::GetVarArrayCount(h), 32767);
    // The array is locked again after growing, because a pointer taken earlier may no longer point
    // at the data.
    const INT16 *items = static_cast<INT16 *>(vzfile::LockVarArray(h));
    EXPECT_EQ(items[3], 9);
    EXPECT_EQ(items[32766], 0);
    EXPECT_EQ(vzfile::GrowVarArray(&h, 2, 32767), vzfile::kShortRead);
    EXPECT_EQ(vzfile::GrowVarArray(&h, 2, -1), vzfile::kShortRead);
    // Unlike growing, setting the count can also shorten the array.
    EXPECT_EQ(vzfile::SetVarArrayCount(&h, 2, 2), 0);
    EXPECT_EQ(vzfile::GetVarArrayCount(h), 2);
    _FreeHandle(h, "test", __LINE__);

    void *block = nullptr;
    INT32 count = 0;
    ASSERT_EQ(vzfile::GrowPtrBlock(&block, &count, 6, 2), 0);
    EXPECT_EQ(count, 3);
    // With 6-byte elements, byte 12 is the start of element 2. After growing to six elements the
    // block has 36 bytes, and byte 35, its last, must be zero.
    static_cast<BYTE *>(block)[12] = 7;
    ASSERT_EQ(vzfile::GrowPtrBlock(&block, &count, 6, 5), 0);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(static_cast<BYTE *>(block)[12], 7);
    EXPECT_EQ(static_cast<BYTE *>(block)[35], 0);
    _FreePtr(block, "test", __LINE__);

    VTAB_Table *table = nullptr;
    // Creates the table when the pointer is null and extends it to hold index 4, so five entries.
    // An entry of 32 bytes is 16 words, which makes entry[15] its last word.
    auto *entry = static_cast<INT16 *>(vzfile::GetTableEntry(&table, 32, 4));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(VTAB_GetEntryCount(table), 5);
    EXPECT_EQ(entry[15], 0);
    EXPECT_EQ(vzfile::GetTableEntry(&table, 32, -1), nullptr);
    VTAB_FreeTable(&table);

    AreaInst **areas = vzfile::NewAreaInstArray(3);
    ASSERT_NE(areas, nullptr);
    // Each instrument is a separate allocation, so all three are freed before the block of
    // pointers.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(areas[i]->color.red, 0);
        FreeAreaInst(areas[i]);
    }
    _FreePtr(areas, "test", __LINE__);
    EXPECT_EQ(vzfile::NewFontInstArray(0), nullptr);

    MEMHDL effects = nullptr;
    // The first call creates the effects handle and stores it in the variable; the second must
    // return that same handle instead of replacing it.
    ASSERT_NE(vzfile::GetSFXHandleOf(&effects), nullptr);
    const MEMHDL first = effects;
    EXPECT_EQ(vzfile::GetSFXHandleOf(&effects), first);
    DisposeSFXHandle(effects);
}

}  // namespace

namespace {

// Every series-line and trend setting lies in the words 0..46 that records
// 6025, 9006 and 6026 carry: each series with its own distinct values comes
// back whole.
TEST_F(ChartRecordsTest, SeriesLineAndTrendSettingsSurviveASaveAndLoad) {
    Graph *source = AllocGraphPtr();
    ASSERT_TRUE(VarResize(source->DLObj.serDepLook, 3));
    for (INT16 s = 0; s < 3; ++s) {
        SerDepLook &l = source->DLObj.serDepLook.items[s];
        // Each flag on in one series or two, never in all three.
        const UINT16 bits = static_cast<UINT16>(s == 0 ? 0x5555 : s == 1 ? 0x2aaa : 0x1249);
        // Byte 34 is word 17 of the look. Copying the whole word sets all its flags at once,
        // bConnected and bMovAvg being checked by name further down.
        std::memcpy(reinterpret_cast<BYTE *>(&l) + 34, &bits, 2);
        l.fitFlags = static_cast<BYTE>(0x3f >> s);
        l.bShowR = s != 1;
        l.bShowEquation = s != 2;
        l.nPolyOrder = static_cast<INT16>(2 + s);
        l.nLabelFormat = static_cast<INT16>(10 + s);
        // Negative and positive edges together show that the signs survive.
        l.labelBox = {static_cast<INT16>(-100 - s), static_cast<INT16>(200 + s), static_cast<INT16>(300 + s),
                      static_cast<INT16>(-400 - s)};
        l.natLogLineLook = {static_cast<INT16>(5 + s), static_cast<INT16>(1 + s), static_cast<INT16>(0x1100 * (s + 1)),
                            static_cast<INT16>(0x0220 * (s + 1)), static_cast<INT16>(0x0033 * (s + 1))};
        l.nSeriesWord31 = static_cast<INT16>(31 + s);
        l.nSeriesWord32 = static_cast<INT16>(32 + s);
    }
    SerDepLook kept[3];
    // Copied before the source graph is freed, because the array belongs to that graph.
    std::memcpy(kept, source->DLObj.serDepLook.items, sizeof kept);
    const Bytes file = Save(source, 0);
    FreeGraphPtr(source);

    Graph *loaded = AllocGraphPtr();
    ASSERT_EQ(LoadInto(loaded, file), 0);
    ASSERT_EQ(VarCount(loaded->DLObj.serDepLook), 3);
    for (INT16 s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const SerDepLook &l = loaded->DLObj.serDepLook.items[s];
        // 47 words of 2 bytes are words 0 to 46, the part that the records carry; anything after
        // them is left out of the comparison. The named checks that follow help to show which
        // setting was lost.
        EXPECT_EQ(std::memcmp(&l, &kept[s], 47 * 2), 0);
        EXPECT_EQ(l.bConnected, kept[s].bConnected);
        EXPECT_EQ(l.bMovAvg, kept[s].bMovAvg);
        EXPECT_EQ(l.fitFlags, kept[s].fitFlags);
        EXPECT_EQ(l.labelBox.bottom, kept[s].labelBox.bottom);
        EXPECT_EQ(l.natLogLineLook.blue, kept[s].natLogLineLook.blue);
    }
    FreeGraphPtr(loaded);
}

}  // namespace

namespace {

// The bubble look is the 2068 block: radii, the dividing-lines switch,
// counts, percentages and the words carried beside them come back whole.
TEST_F(ChartRecordsTest, BubbleSettingsSurviveASaveAndLoad) {
    Graph *source = AllocGraphPtr();
    ASSERT_EQ(SetGraphType(source, GetGraphTypeIndexFromName("Bubble"), "Bubble"), 0);
    const INT16 size = 1005;
    // Sets both radii: the size 1005 becomes the largest radius, and the smallest is a fifth of
    // it, 201, as checked after loading.
    ASSERT_EQ(SetGraphAttr(source, 1, 2, -3, -3, 61, const_cast<INT16 *>(&size)), 1);
    source->bubble.bDividingLines = 1;
    source->bubble.nHorzDivisions = 3;
    source->bubble.nVertDivisions = 4;
    source->bubble.nHorzPercent = 35;
    source->bubble.nVertPercent = 65;
    for (INT16 i = 0; i < 4; ++i) source->bubble.carried[i] = static_cast<INT16>(-7 - i);
    // Taken once every setting is in place and before the source graph is freed; the loaded look
    // is compared with this copy as a whole.
    const BubbleLook kept = source->bubble;
    const Bytes file = Save(source, 0);
    FreeGraphPtr(source);

    Graph *loaded = AllocGraphPtr();
    ASSERT_EQ(LoadInto(loaded, file), 0);
    EXPECT_EQ(loaded->bubble.nMinRadius, 201);
    EXPECT_EQ(loaded->bubble.nMaxRadius, 1005);
    EXPECT_EQ(std::memcmp(&loaded->bubble, &kept, sizeof kept), 0);
    FreeGraphPtr(loaded);
}

}  // namespace
