/*
 * Checks the two tables a FontMaster keeps and the font record of a draw environment. Full
 * descriptions go in through AddFontToFontMaster and are found by exact name or by whole
 * description. Old names go through GetOldIndexFromFontName, which adds a name it does not find;
 * their text lies in a shared pool and a slot holds just the offset. The last test, which needs no
 * master, covers the size check on GlobalFontInfo.
 */
#include <cstring>
#include <string>

#include "core_fixture.h"
#include "drawenv.h"
#include "graph.h"

namespace {

FontNameInfo Face(const char *name, BYTE s1 = 0, BYTE s2 = 0) {
    FontNameInfo info{};
    // Copies at most one byte less than the array holds; with the zero fill above, the last byte
    // stays NUL even for a name that is too long.
    std::strncpy(info.szFaceName, name, sizeof info.szFaceName - 1);
    info.bStyle1 = s1;
    info.bStyle2 = s2;
    return info;
}

class FontMasterTest : public CoreTest {
protected:
    FontMaster *master = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        master = vzcore::AllocFontMaster();
        ASSERT_NE(master, nullptr);
    }
    // Runs in the reverse order of SetUp: the master is freed before the base class takes its own
    // state down.
    void TearDown() override {
        vzcore::FreeFontMaster(master);
        CoreTest::TearDown();
    }
    // Adds the offset to the current pool pointer on each call, so it stays right after the pool
    // has grown; a saved char pointer might not.
    std::string PoolAt(INT32 offset) const { return master->pNamePool + offset; }
    INT32 OName(INT16 slot) const { return master->fontNameInfoTbl[slot].oName; }
};

TEST_F(FontMasterTest, StartsEmpty) {
    EXPECT_EQ(GetFontMasterCount(master), 0);
    EXPECT_EQ(GetFontInfoFromIndex(master, 0), nullptr);
    EXPECT_EQ(GetIndexFromFontName(master, "Arial"), -1);
}

TEST_F(FontMasterTest, EqualDescriptionsAreStoredOnce) {
    const FontNameInfo arial = Face("Arial");
    EXPECT_EQ(AddFontToFontMaster(master, &arial), 0);
    EXPECT_EQ(AddFontToFontMaster(master, &arial), 0);
    EXPECT_EQ(GetFontMasterCount(master), 1);
    EXPECT_EQ(GetFontInfoFromIndex(master, 0)->bNew, 1);
    // The style bytes are part of a description, so the same face with bStyle1 = 1 gets index 1. A
    // search by name alone still finds index 0, the first of the two.
    const FontNameInfo bold = Face("Arial", 1);
    const FontNameInfo times = Face("Times New Roman", 0, 2);
    EXPECT_EQ(AddFontToFontMaster(master, &bold), 1);
    EXPECT_EQ(AddFontToFontMaster(master, &times), 2);
    EXPECT_EQ(GetIndexFromFontName(master, "Arial"), 0);
    EXPECT_EQ(GetIndexFromFontInfo(master, &bold), 1);
    // This search is case-sensitive, unlike the old-name search, where "HELVETICA" finds
    // "Helvetica".
    EXPECT_EQ(GetIndexFromFontName(master, "arial"), -1);
    EXPECT_STREQ(GetFontNameFromIndex(master, 2)->szFaceName, "Times New Roman");
    EXPECT_EQ(AddFontToFontMaster(nullptr, &arial), -1);
    EXPECT_EQ(AddFontToFontMaster(master, nullptr), -1);
    EXPECT_EQ(GetIndexFromFontInfo(master, nullptr), -1);
}

TEST_F(FontMasterTest, IndexOutsideTheTableIsAConsistencyFailure) {
    const FontNameInfo arial = Face("Arial");
    AddFontToFontMaster(master, &arial);
    EXPECT_EQ(GetFontNameFromIndex(master, 1), nullptr);
    // The text repeats the checked expression letter for letter, so rewording that condition also
    // changes what is expected here.
    EXPECT_EQ(LastDiagnostic(),
              "assert(index >= 0 && index < (INT16) pFontMaster->fontInfoCount) failed!\n");
    EXPECT_EQ(GetFontNameFromIndex(master, -1), nullptr);
    EXPECT_EQ(GetFontInfoFromIndex(master, -1), nullptr);
}

// A face name of 32 characters or more is kept NUL-terminated.
TEST_F(FontMasterTest, OverlongFaceIsTerminated) {
    FontNameInfo info;
    // Fills the name to its last byte, leaving no NUL for the copy to find; the style bytes are
    // then set back to 0.
    std::memset(&info, 'x', sizeof info);
    info.bStyle1 = info.bStyle2 = 0;
    ASSERT_EQ(AddFontToFontMaster(master, &info), 0);
    EXPECT_EQ(std::strlen(GetFontInfoFromIndex(master, 0)->szFaceName), 31u);
}

TEST_F(FontMasterTest, OutOfMemoryLeavesTheMasterUnchanged) {
    const FontNameInfo arial = Face("Arial");
    AddFontToFontMaster(master, &arial);
    // A limit of 0 refuses the next allocation, and -1 lifts the limit again. Both tables are
    // tried under it, and both answer -1.
    vzcore::SetHeapGrantLimit(0);
    const FontNameInfo other = Face("Courier");
    EXPECT_EQ(AddFontToFontMaster(master, &other), -1);
    EXPECT_EQ(GetOldIndexFromFontName(master, "Courier"), -1);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_NE(LastDiagnostic().find("FailNIL(pNewTbl = AllocPtrClear("), std::string::npos);
    EXPECT_EQ(GetFontMasterCount(master), 1);
    EXPECT_STREQ(GetFontInfoFromIndex(master, 0)->szFaceName, "Arial");
}

TEST_F(FontMasterTest, OldNamesGoOneNulApartIntoThePool) {
    EXPECT_EQ(GetOldIndexFromFontName(master, "Helvetica"), 0);
    // The first name starts at offset 1, not 0. The second follows its nine letters and their NUL:
    // 1 + 9 + 1 = 11.
    EXPECT_EQ(OName(0), 1);
    EXPECT_EQ(GetOldIndexFromFontName(master, "Courier"), 1);
    EXPECT_EQ(OName(1), 1 + 9 + 1);
    EXPECT_EQ(PoolAt(11), "Courier");
    EXPECT_EQ(GetOldIndexFromFontName(master, "HELVETICA"), 0);
    // fontNameInfoCount is the size of the table, not the number of names: it is 4 with two names
    // stored, still 4 with four, and 8 once the fifth comes in.
    EXPECT_EQ(master->fontNameInfoCount, 4);
    GetOldIndexFromFontName(master, "Symbol");
    GetOldIndexFromFontName(master, "Wingdings");
    EXPECT_EQ(master->fontNameInfoCount, 4);
    EXPECT_EQ(GetOldIndexFromFontName(master, "Roman"), 4);
    EXPECT_EQ(master->fontNameInfoCount, 8);
    EXPECT_EQ(PoolAt(OName(4)), "Roman");
    EXPECT_EQ(PoolAt(OName(0)), "Helvetica");
}

// Many long names: the pool grows and every name stays readable.
TEST_F(FontMasterTest, PoolGrowsWithoutOverrun) {
    for (int i = 0; i < 150; ++i) {
        // The number makes each name distinct, so the slot must equal i. Lengths vary up to 54
        // characters (i = 119: 12 + 3 + 39), so names meet the end of the pool at differing
        // places.
        const std::string name = "Face number " + std::to_string(i) + std::string(i % 40, 'q');
        const INT16 slot = GetOldIndexFromFontName(master, name.c_str());
        ASSERT_EQ(slot, i);
        ASSERT_EQ(PoolAt(OName(slot)), name);
    }
    // Looks up a sample in swapped case once all growth is over; a new slot instead of i would
    // mean the earlier name was lost.
    for (int i = 0; i < 150; i += 17) {
        const std::string name = "face NUMBER " + std::to_string(i) + std::string(i % 40, 'Q');
        EXPECT_EQ(GetOldIndexFromFontName(master, name.c_str()), i);
    }
    EXPECT_EQ(AddOldFontName(master, std::string(40000, 'z').c_str()), -1);
}

TEST(GlobalFontInfo, RecordMustAnnounceItsSize) {
    DrawEnvironment env{};
    // The first member has to be 8. Both 6 and 10 are refused with 18 and nothing is copied:
    // values[0] stays 0 in `back`, and globalFont[2] keeps the 5 from the first call rather than
    // the 9.
    const GlobalFontInfo in{8, {3, -4, 5}};
    EXPECT_EQ(DESetGlobalFontInfo(&env, &in), 0);
    GlobalFontInfo out{8, {}};
    EXPECT_EQ(DEGetGlobalFontInfo(&env, &out), 0);
    EXPECT_EQ(out.values[1], -4);
    const GlobalFontInfo wrong{6, {9, 9, 9}};
    EXPECT_EQ(DESetGlobalFontInfo(&env, &wrong), 18);
    GlobalFontInfo back{10, {}};
    EXPECT_EQ(DEGetGlobalFontInfo(&env, &back), 18);
    EXPECT_EQ(back.values[0], 0);
    EXPECT_EQ(env.globalFont[2], 5);
}

}  // namespace
