// The TIFF container and the file kinds, over files made byte by byte with
// Python struct (and by PIL), and our writer's output listed by tiffdump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chartfile.h"
#include "scratch.h"

namespace {

// Holds one stream and one info record at a time. A test that opens several files releases both
// itself and sets info back to null before the next Open. The last pair is left to TearDown.
class TiffTest : public ::testing::Test {
protected:
    static std::string dir;

    // gtest runs this once per suite, so the script runs again for the suite derived from this
    // fixture. The tests depend on the files it leaves in dir, and a non-zero exit of the script
    // counts as a failure.
    static void SetUpTestSuite() {
        dir = vqtest::ScratchPath("tiff_cases");
        const std::string command = std::string(VQ_CASES_PYTHON) + " " + VQ_TIFF_CASES_SCRIPT + " " + dir;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    static std::string Case(const char *name) { return dir + "/" + name; }

    IOStream stream{};
    // Null means there is nothing to release. TearDown goes by this pointer alone, so it must be
    // reset whenever a test has freed the record itself.
    TiffInputInfo *info = nullptr;

    void Open(const char *name) {
        ASSERT_EQ(IOopen(&stream, Case(name).c_str(), nullptr, 0), 0) << name;
        info = Tiff_AllocInputInfo(&stream);
        ASSERT_NE(info, nullptr);
    }

    void TearDown() override {
        if (info) {
            // The record is released before the stream it was allocated for is closed. The tests
            // that release by hand keep the same order.
            Tiff_FreeInputInfo(info);
            IOclose(&stream);
        }
    }

    // Passes a null block and a size of 0, which makes Tiff_ReadArrayTag allocate the data. The
    // values are copied into a vector and the block is freed here, so callers own nothing. A
    // failed read gives an empty vector and hands the status back through the optional pointer.
    template <typename T>
    std::vector<T> Array(INT16 tag, INT16 *status = nullptr) {
        void *block = nullptr;
        UINT32 size = 0;
        const INT16 s = Tiff_ReadArrayTag(info, tag, &block, &size);
        if (status) *status = s;
        std::vector<T> out;
        if (s == 0) {
            // The size comes back in bytes, not in values: 6 bytes read as UINT16 make 3 elements.
            out.resize(size / sizeof(T));
            std::memcpy(out.data(), block, out.size() * sizeof(T));
            _FreePtr(block, "test", __LINE__);
        }
        return out;
    }
};

std::string TiffTest::dir;

TEST_F(TiffTest, KindsFromTheFirstSevenBytes) {
    const struct {
        const char *file;
        INT16 status;
        INT16 kind;
    } cases[] = {
        {"kind_chart7", 0, vzfile::kKindChart}, {"kind_nul", 0, vzfile::kKindNone},
        {"kind_old", 0, vzfile::kKindOld},       {"kind_mm", 0, vzfile::kKindTiff},
        {"le.tif", 0, vzfile::kKindTiff},        {"kind_six", 5, vzfile::kKindNone},
        {"kind_other", 0, vzfile::kKindNone},    {"no_such_file", 5, vzfile::kKindNone},
    };
    for (const auto &c : cases) {
        // 99 is no expected kind, so the check below also proves that the kind is written when the
        // call fails: kind_six and no_such_file return 5 and still set kKindNone.
        INT16 kind = 99;
        EXPECT_EQ(vzfile::GetChartFileKindFromPath(Case(c.file).c_str(), &kind), c.status) << c.file;
        EXPECT_EQ(kind, c.kind) << c.file;
    }
    // The open-stream test rewinds whatever the position was.
    IOStream s{};
    ASSERT_EQ(IOopen(&s, Case("kind_old").c_str(), nullptr, 0), 0);
    // From position 9 the next seven bytes are not the signature, so the first call finds no kind.
    // It still rewinds to 0, which is why the second call on the same stream recognises the file.
    IOseek(&s, 9, 0);
    INT16 kind = 0;
    EXPECT_EQ(vzfile::GetChartFileKind(&s, &kind), 0);
    EXPECT_EQ(kind, vzfile::kKindNone);  // read from the position: "and mor"
    EXPECT_EQ(IOtell(&s), 0);
    EXPECT_EQ(vzfile::GetChartFileKind(&s, &kind), 0);
    EXPECT_EQ(kind, vzfile::kKindOld);
    EXPECT_EQ(IOtell(&s), 0);
    IOclose(&s);
}

class TiffOrderTest : public TiffTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(TiffOrderTest, TagsOfEveryTypeReadExactly) {
    Open(GetParam());
    ASSERT_EQ(Tiff_ReadHeader(info), 0);
    // The flag tells whether the file's order differs from the host's. Only be.tif is expected to
    // need swapping, so these tests assume a little-endian host.
    EXPECT_EQ(info->bSwap, std::string(GetParam()) == "be.tif" ? 1 : 0);
    INT32 scalar = 0;
    EXPECT_EQ(Tiff_ReadScalarTag(info, 256, &scalar), 0);
    EXPECT_EQ(scalar, 640);
    EXPECT_EQ(Tiff_ReadScalarTag(info, 257, &scalar), 0);
    EXPECT_EQ(scalar, 480);
    // 0xBEEF has two different bytes and its top bit set, so a missed swap or a sign extension
    // would show. Three values take 6 bytes, more than the 4 an entry can hold itself, so they are
    // read through an offset.
    EXPECT_EQ(Array<UINT16>(258), (std::vector<UINT16>{8, 16, 0xBEEF}));
    EXPECT_EQ(Array<BYTE>(301), (std::vector<BYTE>{1, 2, 3, 250, 251, 252}));
    EXPECT_EQ(Array<INT32>(302), (std::vector<INT32>{-7, 123456789}));
    EXPECT_EQ(Array<double>(303), (std::vector<double>{1.5, -2.25e10}));
    EXPECT_EQ(Array<char>(305), (std::vector<char>{'a', 'b', '\0'}));
    // The entry of unknown type is kept whole: the entries after it read
    // right, and it gives no data.
    const TiffDirEntry *unknown = Tiff_FindEntry(info, 300);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->type, 7);
    INT16 status = 0;
    Array<BYTE>(300, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(Tiff_ReadScalarTag(info, 999, &scalar), vzfile::kNoTag);

    char text[64];
    EXPECT_EQ(FVZF_ReadDescription(info, text, sizeof text), 0);
    EXPECT_STREQ(text, "A chart of the quarter");
    EXPECT_EQ(FVZF_ReadMasterName(info, text, sizeof text), 0);
    EXPECT_STREQ(text, "Template");

    // A caller buffer too small for the data takes the whole values that fit.
    UINT16 two[3] = {0, 0, 0x5555};
    // A pointer that is not null makes the reader fill the caller's memory, with size giving its
    // capacity in bytes. Five bytes hold two 2-byte values. The odd byte is left over, size stays
    // 5, and the 0x5555 in the third element shows that nothing was written past them.
    void *buffer = two;
    UINT32 size = 5;
    EXPECT_EQ(Tiff_ReadArrayTag(info, 258, &buffer, &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(two[0], 8);
    EXPECT_EQ(two[1], 16);
    EXPECT_EQ(two[2], 0x5555);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TiffOrderTest, ::testing::Values("le.tif", "be.tif"));

TEST_F(TiffTest, DescriptionsByPathAreCutToTheBuffer) {
    // The size includes the closing NUL: be.tif with 8 gives the 7 characters of "A chart", and
    // long.tif with 16 gives 15 digits.
    const struct {
        const char *file;
        INT16 size;
        INT16 status;
        const char *text;
    } cases[] = {
        {"le.tif", 64, 0, "A chart of the quarter"},
        {"be.tif", 8, 0, "A chart"},
        {"pil.tif", 64, 0, "Made by PIL for the reader"},
        {"long.tif", 16, 0, "012345678901234"},   // no NUL in the file
        {"kind_old", 16, 0, "untouched"},         // older chart file: nothing read
        {"kind_other", 16, 0, "untouched"},
        {"kind_six", 16, 5, "untouched"},
        {"kind_chart7", 16, 5, ""},               // a chart file's header cut short
    };
    for (const auto &c : cases) {
        char text[64];
        // The preset tells a buffer left alone from one that was emptied. Both kind_six and
        // kind_chart7 return 5, but the first leaves the text as it was and the second clears it.
        std::strcpy(text, "untouched");
        EXPECT_EQ(ThumbWIN_LoadDescription(Case(c.file).c_str(), text, c.size), c.status) << c.file;
        EXPECT_STREQ(text, c.text) << c.file;
    }
}

TEST_F(TiffTest, MalformedFilesGiveAStatus) {
    // A chain that loops ends where it comes back; both directories count.
    Open("loop.tif");
    EXPECT_EQ(Tiff_ReadHeader(info), 0);
    EXPECT_NE(Tiff_FindEntry(info, 270), nullptr);
    EXPECT_NE(Tiff_FindEntry(info, 271), nullptr);
    EXPECT_EQ(VTAB_GetEntryCount(info->table), 2);
    Tiff_FreeInputInfo(info);
    IOclose(&stream);
    info = nullptr;

    // Sixteen gigabytes claimed: refused before anything is allocated.
    Open("huge.tif");
    void *block = nullptr;
    UINT32 size = 0;
    EXPECT_EQ(Tiff_ReadArrayTag(info, 270, &block, &size), vzfile::kShortRead);
    EXPECT_EQ(block, nullptr);
    Tiff_FreeInputInfo(info);
    IOclose(&stream);
    info = nullptr;

    Open("truncated.tif");
    EXPECT_EQ(Tiff_ReadHeader(info), vzfile::kShortRead);
    // A failed header read leaves the flag at 0. The description read that follows fails too, and
    // it empties its buffer, so the preset "x" is gone.
    EXPECT_EQ(info->bHeaderRead, 0);
    char text[8] = "x";
    EXPECT_NE(FVZF_ReadDescription(info, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    Tiff_FreeInputInfo(info);
    IOclose(&stream);
    info = nullptr;

    Open("kind_other");
    EXPECT_EQ(Tiff_ReadHeader(info), vzfile::kNotTiff);
}

TEST_F(TiffTest, SwapsReverseEachUnitEvenInPlaceAndOverlapping) {
    BYTE bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    BYTE out[10] = {};
    // Five bytes hold two 2-byte units. The fifth is not copied either, so out[4] keeps its
    // initial 0.
    Tiff_SwapBytes(out, bytes, 5);  // two units, the odd byte ignored
    EXPECT_EQ(std::vector<BYTE>(out, out + 5), (std::vector<BYTE>{2, 1, 4, 3, 0}));
    Tiff_SwapWords(out, bytes, 8);
    EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{4, 3, 2, 1, 8, 7, 6, 5}));
    Tiff_SwapDoubles(bytes, bytes, 8);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 8), (std::vector<BYTE>{8, 7, 6, 5, 4, 3, 2, 1}));
    // The destination starts inside the source: units go from the end.
    BYTE shifted[10] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
    // Going forwards, the first pair written at index 2 would overwrite 3 and 4 before they were
    // read. Starting with the last pair, 7 and 8 land at index 8 as 8, 7 and each source pair is
    // read while still intact.
    Tiff_SwapBytes(shifted + 2, shifted, 8);
    EXPECT_EQ(std::vector<BYTE>(shifted, shifted + 10), (std::vector<BYTE>{1, 2, 2, 1, 4, 3, 6, 5, 8, 7}));
    EXPECT_EQ(Tiff_GetByteOrder(), 0x4949);
}

TEST_F(TiffTest, WrittenContainerReadsBackAndTiffdumpListsIt) {
    const std::string path = vqtest::ScratchPath("written.tif");
    IOStream out{};
    ASSERT_EQ(IOopen(&out, path.c_str(), nullptr, 1), 0);
    TiffOutputInfo *w = Tiff_AllocOutputInfo(&out);
    ASSERT_NE(w, nullptr);
    INT32 at = 0;
    ASSERT_EQ(Tiff_WriteData(w, "abc", 3, &at), 0);
    // The TIFF header takes the first 8 bytes, so data starts at 8. Three bytes end at 11, and the
    // pad moves the next position to 12, because TIFF offsets must be even.
    EXPECT_EQ(at, 8);
    EXPECT_EQ(w->nextDataPos, 12);  // three bytes and a pad
    const char description[] = "Written by the engine";
    const UINT16 width = 7;
    const double reals[2] = {0.25, -4.0};
    const BYTE image[15] = {1, 2, 3};
    // sizeof counts the closing NUL, so the entry has 22 values for 21 visible characters, which
    // is the count tiffdump is expected to list.
    EXPECT_EQ(Tiff_WriteEntry(w, 270, 2, sizeof description, description), 0);
    EXPECT_EQ(Tiff_WriteEntry(w, 256, 3, 1, &width), 0);
    EXPECT_EQ(Tiff_WriteEntry(w, 303, 5, 2, reals), 0);
    // Five by three is 15 bytes, an odd length, so whatever is written after the image needs a pad
    // to start at an even offset.
    EXPECT_EQ(Tiff_WriteImageData(w, image, 5, 3), 0);
    // An unknown type is refused and its entry stays without values.
    EXPECT_NE(Tiff_WriteEntry(w, 310, 9, 1, &width), 0);
    EXPECT_EQ(Tiff_WriteDir(w), 0);
    EXPECT_EQ(w->dirPos % 2, 0);
    Tiff_FreeOutputInfo(w);
    IOclose(&out);

    IOStream in{};
    ASSERT_EQ(IOopen(&in, path.c_str(), nullptr, 0), 0);
    TiffInputInfo *r = Tiff_AllocInputInfo(&in);
    ASSERT_EQ(Tiff_ReadHeader(r), 0);
    // The values of 270 and 303 exceed 4 bytes, so their entries hold an offset. Tag 273 holds a
    // single LONG that is itself the position of the image data. All three must therefore be even.
    for (INT16 tag : {270, 273, 303}) {
        const TiffDirEntry *e = Tiff_FindEntry(r, tag);
        ASSERT_NE(e, nullptr) << tag;
        UINT32 offset;
        std::memcpy(&offset, e->value, 4);
        EXPECT_EQ(offset % 2, 0u) << tag;
    }
    char text[64];
    EXPECT_EQ(FVZF_ReadDescription(r, text, sizeof text), 0);
    EXPECT_STREQ(text, description);
    Tiff_FreeInputInfo(r);
    IOclose(&in);

    // Standard error is merged into the listing, so complaints from tiffdump appear in the message
    // of a failing check.
    FILE *p = popen(("tiffdump " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string listing;
    char line[512];
    while (std::fgets(line, sizeof line, p)) listing += line;
    EXPECT_EQ(pclose(p), 0) << listing;
    EXPECT_NE(listing.find("ImageDescription (270) ASCII (2) 22<Written by the engine\\0>"), std::string::npos) << listing;
    EXPECT_NE(listing.find("ImageWidth (256) SHORT (3) 1<7>"), std::string::npos) << listing;
    EXPECT_NE(listing.find("StripOffsets (273) LONG (4) 1<"), std::string::npos) << listing;
    EXPECT_NE(listing.find("303 (0x12f) RATIONAL (5) 2<"), std::string::npos) << listing;
    // The refused entry is still in the directory with its type and count, and its value reads as
    // 0.
    EXPECT_NE(listing.find("310 (0x136) SLONG (9) 1<0>"), std::string::npos) << listing;
    std::remove(path.c_str());
}

TEST_F(TiffTest, GraphDescriptionIsCopiedInAndOutWithinTheBuffer) {
    Graph *graph = AllocGraphPtr();
    ASSERT_NE(graph, nullptr);
    char buffer[256];
    std::strcpy(buffer, "kept");
    // A new graph has no description, and the call then succeeds without touching the buffer.
    EXPECT_EQ(ThumbWIN_GetFileDescriptionFromGraph(graph, buffer), 0);
    EXPECT_STREQ(buffer, "kept");
    const std::string longText(300, 'd');
    EXPECT_EQ(ThumbWIN_SetFileDescriptionIntoGraph(graph, longText.c_str()), 0);
    EXPECT_EQ(ThumbWIN_GetFileDescriptionFromGraph(graph, buffer), 0);
    // The getter takes no size, so callers must supply 256 bytes: of the 300 characters, 255 come
    // back, followed by the NUL.
    EXPECT_EQ(std::string(buffer), std::string(255, 'd'));
    EXPECT_EQ(ThumbWIN_SetFileDescriptionIntoGraph(graph, "short"), 0);
    EXPECT_STREQ(graph->pFileDescription, "short");
    FreeGraphPtr(graph);
}

}  // namespace
