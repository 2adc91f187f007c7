// Attributes: the dispatch rules, the worked values of the 2D, 3D and
// common handlers, the codes the report charts set, objects reached through
// their detection nodes, the geode move and the walkers.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>
#include <vector>

#include "acc_fixture.h"
#include "attr.h"
#include "attr_seams.h"
#include "drawing_fixture.h"
#include "test_draw_env.h"

namespace {

using acctest::AccTest;
using acctest::HostSheet;
using acctest::Mode;

// Reads a one-word code. Any answer other than 0 passes the check, and a handler that writes
// nothing leaves -12345, which then fails the caller's comparison.
INT16 Get1(Graph *g, INT16 code, INT16 object = 2) {
    INT16 v = -12345;
    EXPECT_NE(GetGraphAttr(g, 1, object, -3, -3, code, &v), 0) << code;
    return v;
}

// Passes its own copy of the value, so a handler that writes into the buffer cannot change the
// caller's variable. The buffer holds one word, so longer codes need a direct call.
INT16 Set1(Graph *g, INT16 code, INT16 v, INT16 object = 2) { return SetGraphAttr(g, 1, object, -3, -3, code, &v); }

// The unpacked form of a scale record. It must not be copied as a whole, since the compiler may
// put padding between mode and a that the record does not have.
struct Scale {
    INT16 mode;
    REAL a, b;
};

// Builds the 18-byte record: a 2-byte mode, then two 8-byte reals at offsets 2 and 10. Those
// offsets are not aligned for a REAL, hence the byte copies.
std::vector<BYTE> PackScale(INT16 mode, REAL a, REAL b) {
    std::vector<BYTE> v(18);
    std::memcpy(v.data(), &mode, 2);
    std::memcpy(v.data() + 2, &a, 8);
    std::memcpy(v.data() + 10, &b, 8);
    return v;
}

// The inverse of PackScale; it expects a vector of at least 18 bytes and does not check the
// length.
Scale UnpackScale(const std::vector<BYTE> &v) {
    Scale s;
    std::memcpy(&s.mode, v.data(), 2);
    std::memcpy(&s.a, v.data() + 2, 8);
    std::memcpy(&s.b, v.data() + 10, 8);
    return s;
}

// Scripted answers of the absent modules; restored after each test.
std::deque<INT16> gPieAnswers;
// Hands out one scripted answer per call whatever the arguments, and 0 once the script has run
// out, so a test can tell which call an answer belongs to by its position.
INT16 ScriptedPie(Graph *, INT16, INT16, INT16, void *) {
    if (gPieAnswers.empty()) return 0;
    const INT16 r = gPieAnswers.front();
    gPieAnswers.pop_front();
    return r;
}

// Adds replaceable module functions to the base fixture. They are global state, so they are reset
// on both sides of each test.
class AttrTest : public AccTest {
protected:
    void SetUp() override {
        AccTest::SetUp();
        vzattr::ResetSeams();
        // A test may end with answers unused, and those would otherwise be given to the next one.
        gPieAnswers.clear();
    }
    void TearDown() override {
        vzattr::ResetSeams();
        AccTest::TearDown();
    }
    // Prepares a bar chart whose per-series and per-group arrays really have entries. The handlers
    // check an index against these counts, so without the resizing the indexed codes would have
    // nothing to reach. The sheet has to be filled before Install.
    void MakeBars(INT16 series = 3, INT16 groups = 4) {
        sheet = HostSheet::Grid(series, groups);
        SetType("Bars");
        Install(Mode::kHost);
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, series));
        ASSERT_TRUE(VarResize(graph->DLObj.hiddenGroups, groups));
        ASSERT_EQ(BindColors(graph, series), 0);
    }
};

// ---- Classes and sizes ---------------------------------------------------

TEST(AttrClasses, CodesObjectsAndSizes) {
    // The pairs sit at the edges of the ranges: 512 still has a class and 513 has none, and 351
    // and 352 fall on two sides of a boundary. Class -1 means that no handler takes the code.
    const struct {
        INT16 code, cls;
    } codes[] = {{200, 2}, {190, 1}, {213, 1}, {448, 0}, {512, 0}, {513, -1}, {256, 3}, {351, 3}, {352, 4},
                 {416, 5}, {0, -1}};
    for (const auto &c : codes) EXPECT_EQ(AttrCode2EngineClass(c.code), c.cls) << c.code;
    // Objects map to the same class numbers as codes, but by ranges of their own: 512 is class 3
    // as an object and class 0 as a code.
    const struct {
        INT16 id, cls;
    } objects[] = {{340, 2}, {336, 1}, {346, 1}, {768, 5}, {1280, -1}, {5, 0}, {512, 3}, {1024, 4}};
    for (const auto &o : objects) EXPECT_EQ(Object2EngineClass(o.id), o.cls) << o.id;
    // Sizes are in bytes. Some codes give a negative number, so a caller has to test the result
    // before using it as a length.
    const struct {
        INT16 code, size;
    } sizes[] = {{484, 4}, {476, 36}, {100, 2}, {467, 144}, {337, 136}, {92, 18}, {352, -2}, {432, -1},
                 // The sizes the handlers use.
                 {96, 4}, {238, 4}, {246, 4}, {281, 4}, {465, 10}, {475, 10}, {53, 8}, {248, 8}, {269, 8},
                 {42, static_cast<INT16>(sizeof(FitResult))}};
    for (const auto &s : sizes) EXPECT_EQ(GetAttrSize(s.code), s.size) << s.code;
}

// A value buffer of exactly GetAttrSize bytes: the sanitizer catches a
// handler that reads or writes past it.
TEST_F(AttrTest, NoHandlerReachesPastTheSizeItsCodeGives) {
    MakeBars();
    for (INT16 code = 1; code <= 512; ++code) {
        const INT16 size = GetAttrSize(code);
        // A negative size would turn into a huge length in the cast below. Code 62 is left out
        // because it can rename the chart type, which would change the chart under the codes that
        // follow.
        if (size <= 0 || code == 62 || code == 484) continue;
        for (INT16 object : {2, 5, 286, 260, 398, 512, 521}) {
            // The buffer is new for each pair of code and object. Its contents and the two results
            // do not matter here, only which bytes the handlers touch; the setter gets whatever
            // the getter left.
            std::vector<BYTE> value(static_cast<size_t>(size));
            GetGraphAttr(graph, 1, object, 0, 0, code, value.data());
            SetGraphAttr(graph, 1, object, 0, 0, code, value.data());
        }
    }
}

// ---- The fold ------------------------------------------------------------

// Items without nodes; the pie class answers from the script.
SelList *ListOf(int n) {
    SelList *list = Select_AllocList();
    // Holds the address of the link to fill next, so the first item needs no special case and the
    // items keep their order.
    SelItem **at = &list->pFirstItem;
    for (int i = 0; i < n; ++i) {
        // Cleared memory gives the last item a null pNext, which ends the chain.
        auto *item = static_cast<SelItem *>(_AllocPtrClear(static_cast<INT32>(sizeof(SelItem)), "test", __LINE__));
        // The item matches no drawn object, and -3 stands for no particular series or group, so
        // the attribute calls have no node to work from.
        item->objectId = 9999;
        item->series = item->group = -3;
        item->pList = list;
        *at = item;
        at = &item->pNext;
        // The count is kept by hand and has to agree with the length of the chain.
        ++list->nItemCount;
    }
    return list;
}

TEST_F(AttrTest, SelectionResultsFold) {
    MakeBars();
    // Replaces the pie setter with the script, so the result for each item is known beforehand.
    vzattr::Seams().setPieAttr = ScriptedPie;
    // Three items use up the first three answers, and a fourth goes to the graph itself. A 1 from
    // one item outweighs a -1 from another, a failure code such as 3 is folded to -1, and the
    // result is 0 when nobody answered.
    const struct {
        std::vector<INT16> answers;
        INT16 folded;
    } cases[] = {
        {{1, -1, 0}, 1},
        {{-1, 0, 0}, -1},
        {{0, 0, 0, 0, 0}, 0},
        {{3, 0, 0}, -1},
        {{0, 0, 0, 3}, -1},   // the graph itself, first try
    };
    for (const auto &c : cases) {
        // Assigning replaces the whole script, so answers the previous case did not use are
        // dropped.
        gPieAnswers.assign(c.answers.begin(), c.answers.end());
        SelList *list = ListOf(3);
        // Code 207 has no field of its own: only the script answers.
        INT16 value[2] = {0, 0};
        EXPECT_EQ(SetGraphAttrSL(graph, list, 207, value), c.folded);
        Select_FreeList(list);
    }
    // The call for a single item folds in the same way: 3 comes back as -1, here with a null item.
    gPieAnswers = {3};
    INT16 v = 0;
    EXPECT_EQ(SetItemAttr(graph, 1, nullptr, 207, &v), -1);
    // Codes outside every class reach no handler; no class has a function.
    EXPECT_EQ(SetItemAttr(graph, 1, nullptr, 600, &v), 0);
    EXPECT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, -5, &v), 0);
    EXPECT_EQ(ExecGraphFunc(0, graph, nullptr, 286, -3, -3, 11, &v), 0);
    EXPECT_EQ(ExecGraphFuncSL(0, graph, nullptr, 200, &v), 0);
}

// ---- Worked values of the class handlers --------------------------------

TEST_F(AttrTest, ScaleRecordsInEitherOrder) {
    MakeBars();
    // The two limits may come in either order. The smaller is stored as the minimum each time, and
    // the direction is kept apart: 0 then 100 gives order 1, 100 then 0 gives order 0.
    for (const auto &[a, b, order] : {std::tuple{0.0, 100.0, 1}, std::tuple{100.0, 0.0, 0}}) {
        std::vector<BYTE> in = PackScale(1, a, b);
        ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 92, in.data()), 1);
        EXPECT_EQ(graph->DLObj.scales[0].fManualMin, 0.0);
        EXPECT_EQ(graph->DLObj.scales[0].fManualMax, 100.0);
        EXPECT_EQ(graph->attr.axisOrder[0], order);
        EXPECT_EQ(Get1(graph, 22), order);
        std::vector<BYTE> out(18);
        ASSERT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, 92, out.data()), 1);
        // A read returns the larger limit first in both cases, so the direction cannot be learnt
        // from this record and has to be read through code 22.
        const Scale s = UnpackScale(out);
        EXPECT_EQ(s.mode, 1);
        EXPECT_EQ(s.a, 100.0);
        EXPECT_EQ(s.b, 0.0);
    }
    // The 3D value axis shares the first value axis' record.
    std::vector<BYTE> in = PackScale(1, 5.0, 50.0), out(18);
    // Written through 93 and read through 303. The input was 5 then 50, and the read again puts
    // the larger limit first.
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 93, in.data()), 1);
    ASSERT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, 303, out.data()), 1);
    EXPECT_EQ(UnpackScale(out).a, 50.0);
}

TEST_F(AttrTest, OrientationRenamesOnlyWhenItChanges) {
    MakeBars();
    // The steps run on one graph, so each starts from the name the last one left: the second 0
    // finds HBars and must not rename it again, and 2 is neither orientation and is refused.
    const struct {
        INT16 value, result;
        const char *name;
    } steps[] = {
        {1, 1, "Bars"}, {0, 1, "HBars"}, {0, 1, "HBars"}, {1, 1, "Bars"}, {2, 0, "Bars"},
    };
    for (const auto &s : steps) {
        // The bar handler is called directly, so a refusal shows as its own code 10.
        EXPECT_EQ(SetBarAttr(graph, -3, -3, 9999, 62, const_cast<INT16 *>(&s.value)), s.result == 1 ? 1 : 10);
        EXPECT_STREQ(GetGraphTypeName(graph), s.name);
        // The type is held as a name and as an index, and renaming has to keep the two in step.
        EXPECT_EQ(GetGraphTypeIndex(graph), GetGraphTypeIndexFromName(s.name));
    }
    EXPECT_EQ(Get1(graph, 62), 1);
    // A vertical type without a horizontal twin keeps its name.
    SetType("Pie");
    INT16 zero = 0;
    EXPECT_EQ(SetBarAttr(graph, -3, -3, 9999, 62, &zero), 10);
    EXPECT_STREQ(GetGraphTypeName(graph), "Pie");
}

TEST_F(AttrTest, PerSeriesRecordsAndTheirIndexes) {
    MakeBars(3);
    // Code 45 takes two words: which series, then the value. The selector -11 means all series.
    INT16 all[2] = {-11, 7};
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 45, all), 1);
    for (INT16 s = 0; s < 3; ++s) {
        INT16 v[2] = {s, 0};
        ASSERT_EQ(GetBarAttr(graph, -3, -3, 9999, 45, v), 1);
        EXPECT_EQ(v[1], 7);
        INT32 bytes;
        // Reads the two bytes at offset 38 straight from the record. This pins the field's place
        // in the layout, which a set followed by a get would not reveal.
        std::memcpy(&bytes, reinterpret_cast<BYTE *>(&graph->DLObj.serDepLook.items[s]) + 38, 2);
        EXPECT_EQ(static_cast<INT16>(bytes), 7);
    }
    // With three series the indexes run from 0 to 2, so 3 is the first one outside. Reading and
    // writing both answer 17 and touch no record.
    INT16 beyond[2] = {3, 0};
    EXPECT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, 45, beyond), 17);
    EXPECT_EQ(SetBarAttr(graph, -3, -3, 9999, 45, beyond), 17);
    // The selector -10 means the series of the object addressed, here the 1 passed as argument.
    // The value is then read back with an explicit index of 1.
    INT16 own[2] = {-10, 9};
    EXPECT_EQ(SetBarAttr(graph, 1, 0, 286, 45, own), 1);
    INT16 back[2] = {1, 0};
    ASSERT_EQ(GetBarAttr(graph, -3, -3, 9999, 45, back), 1);
    EXPECT_EQ(back[1], 9);
    // A negative label setting is refused; the group array takes -11.
    INT16 negative[2] = {0, -1};
    EXPECT_EQ(SetBarAttr(graph, -3, -3, 9999, 96, negative), 10);
    INT16 groups[2] = {-11, 1};
    EXPECT_EQ(SetBarAttr(graph, -3, -3, 9999, 238, groups), 1);
    for (INT32 g = 0; g < VarCount(graph->DLObj.hiddenGroups); ++g) EXPECT_EQ(graph->DLObj.hiddenGroups.items[g], 1);
}

TEST_F(AttrTest, GuardedSettings) {
    MakeBars();
    // A refused value leaves the earlier one in place: after 101 is turned down the setting still
    // reads 40.
    ASSERT_EQ(Set1(graph, 242, 40), 1);
    EXPECT_EQ(Set1(graph, 242, 101), 0);
    EXPECT_EQ(Get1(graph, 242), 40);
    EXPECT_EQ(Set1(graph, 240, 0), 0);
    // The setting is a flag, so 5 reads back as 1. It is not kept in the general word array, whose
    // entry stays 0.
    ASSERT_EQ(Set1(graph, 239, 5), 1);
    EXPECT_EQ(graph->attr.words2D[239], 0);
    EXPECT_EQ(Get1(graph, 239), 1);
    // Accepts 3, refuses 5 and keeps the 3.
    ASSERT_EQ(Set1(graph, 66, 3), 1);
    EXPECT_EQ(Set1(graph, 66, 5), 0);
    EXPECT_EQ(Get1(graph, 66), 3);
    // One code fills two fields: the overlap itself and half of it, where 31 / 2 gives 15 in whole
    // numbers.
    ASSERT_EQ(Set1(graph, 10, 31), 1);
    EXPECT_EQ(graph->opt2D.nOverlap, 31);
    EXPECT_EQ(graph->attr.l2059, 15);
    // One negative word among the seven is enough for the handler to refuse the record.
    INT16 bad[7] = {1, 1, 1, 1, 1, -1, 0};
    EXPECT_EQ(SetBarAttr(graph, -3, -3, 9999, 39, bad), 10);
    // The values 0 and 1 switch the lowest bit and leave the rest alone: 6 then 1 gives 7, and a
    // following 0 gives 6 again. A larger value such as 6 is stored as it is.
    ASSERT_EQ(Set1(graph, 116, 6), 1);
    ASSERT_EQ(Set1(graph, 116, 1), 1);
    EXPECT_EQ(Get1(graph, 116), 7);
    ASSERT_EQ(Set1(graph, 116, 0), 1);
    EXPECT_EQ(Get1(graph, 116), 6);
    // Write-only codes answer nobody when read.
    ASSERT_EQ(Set1(graph, 215, 4), 1);
    INT16 v = 0;
    EXPECT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, 215, &v), 0);
}

// The bubble look: code 61 on a bubble chart sets its greatest radius and a
// fifth of it as the least, elsewhere the marker size; 240-243 are the
// division counts (at least 1) and line percentages (0-100) the dividing
// lines read.
TEST_F(AttrTest, BubbleSettingsThroughTheirCodes) {
    MakeBars();
    // A copy of the whole look, so the comparison below also notices a change in a field that no
    // assertion names.
    const BubbleLook before = graph->bubble;
    ASSERT_EQ(Set1(graph, 61, 900), 1);
    EXPECT_EQ(graph->LObj.nMarkerSize, 900);
    EXPECT_EQ(std::memcmp(&before, &graph->bubble, sizeof before), 0);
    // The type has to change before code 61 is sent again, since the chart type decides which
    // field the code reaches.
    ASSERT_EQ(SetGraphType(graph, GetGraphTypeIndexFromName("Bubble"), "Bubble"), 0);
    // 1004 / 5 is 200.8, which whole-number division cuts to 200. The marker size keeps the 900
    // from before.
    ASSERT_EQ(Set1(graph, 61, 1004), 1);
    EXPECT_EQ(graph->bubble.nMaxRadius, 1004);
    EXPECT_EQ(graph->bubble.nMinRadius, 200);
    EXPECT_EQ(Get1(graph, 61), 1004);
    EXPECT_EQ(graph->LObj.nMarkerSize, 900);
    // Each code is paired with an accepted value and a refused one, and a member pointer names the
    // field it must land in.
    const struct {
        INT16 code, good, bad;
        INT16 BubbleLook::*field;
    } cases[] = {{240, 3, 0, &BubbleLook::nHorzDivisions},
                 {241, 1, -2, &BubbleLook::nVertDivisions},
                 {242, 0, 101, &BubbleLook::nHorzPercent},
                 {243, 100, -1, &BubbleLook::nVertPercent}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(Set1(graph, c.code, c.good), 1);
        EXPECT_EQ(graph->bubble.*c.field, c.good);
        // The refused value is sent after the accepted one, so the checks below show that the old
        // setting survives in the field and through the getter.
        EXPECT_EQ(Set1(graph, c.code, c.bad), 0);
        EXPECT_EQ(graph->bubble.*c.field, c.good);
        EXPECT_EQ(Get1(graph, c.code), c.good);
    }
}

TEST_F(AttrTest, FontOrientationAndJustification) {
    MakeBars();
    FontInst &x1 = graph->LObj.fonts[kFontX1Title];
    const FontInst before = x1;
    INT16 seven = 7;
    // 7 lies just beyond the orientations 0 to 6 tried below; it is refused and the font stays the
    // same byte for byte.
    EXPECT_EQ(SetObjectAttr(graph, 293, -3, -3, 478, &seven), 10);
    EXPECT_EQ(std::memcmp(&before, &x1, sizeof x1), 0);
    INT16 one = 1;
    // Object 5 does not take this code, which is answered with 0, unlike the 10 for a bad value.
    EXPECT_EQ(SetObjectAttr(graph, 5, -3, -3, 478, &one), 0);
    // Turning the X1 title vertical turns its box about its first corner.
    graph->LObj.rcX1Title = {0, 1000, 400, 0};
    // The box turns when the orientation changes from horizontal to vertical, so the font must
    // start out horizontal.
    x1.nOrient = 0;
    ASSERT_EQ(SetObjectAttr(graph, 293, -3, -3, 478, &one), 1);
    // The stored orientation differs from the value sent: 1 is kept as 2. The box of 400 by 1000
    // becomes 1000 by 400 with left and top fixed, so right is 0 + 1000 and bottom 1000 - 400 =
    // 600.
    EXPECT_EQ(x1.nOrient, 0x02);
    const Box16 &b = graph->LObj.rcX1Title;
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 1000);
    EXPECT_EQ(b.right, 1000);
    EXPECT_EQ(b.bottom, 600);
    // The stored form must be unambiguous, so each of the seven values has to come back as it was
    // sent.
    for (INT16 v = 0; v <= 6; ++v) {
        ASSERT_EQ(SetObjectAttr(graph, 299, -3, -3, 478, &v), 1);
        INT16 back = -1;
        ASSERT_EQ(GetObjectAttr(graph, 299, -3, -3, 478, &back), 1);
        EXPECT_EQ(back, v);
    }
    INT16 three = 3;
    // Justification is translated as well: 3 is stored as 1.
    ASSERT_EQ(SetObjectAttr(graph, 5, -3, -3, 470, &three), 1);
    EXPECT_EQ(graph->LObj.fonts[kFontTitle].nHJust, 1);
}

// Code 1 reaches all six of its words, which travel through the field table;
// the words of its neighbours stay as they were.
TEST_F(AttrTest, CodeOneSetsAllItsSettingsAndIsNotRead) {
    MakeBars();
    // A marker in a neighbouring array, which would be overwritten if the six words were written
    // at the wrong place.
    graph->attr.words228[2] = 77;
    for (INT16 v : {INT16(5), INT16(-1), INT16(0)}) {
        ASSERT_EQ(Set1(graph, 1, v), 1) << v;
        for (INT16 w : graph->attr.related1) EXPECT_EQ(w, v);
        // The code cannot be read, so the getter answers 0 and must leave the buffer as it was.
        INT16 got = -12345;
        EXPECT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, 1, &got), 0);
        EXPECT_EQ(got, -12345);
    }
    EXPECT_EQ(graph->attr.words228[2], 77);
    EXPECT_EQ(graph->attr.bItemFonts, 0);
    // The table entry has to start at the array and span all of it; a size of one word would carry
    // only the first setting.
    const vzattr::AttrField *f = vzattr::FindField(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->offset, static_cast<INT32>(offsetof(Graph, attr.related1)));
    EXPECT_EQ(f->size, static_cast<INT16>(sizeof graph->attr.related1));
}

// Objects 365-395 share the category font until the per-item flag gives each
// nested level its own; a level without a font then answers nothing.
TEST_F(AttrTest, NestedLevelObjectsTakeTheirOwnFontsUnderTheFlag) {
    MakeBars();
    // Two levels get fonts, which belong to objects 365 and 366. Object 367 would need a third, so
    // it is the first without one.
    ASSERT_TRUE(VarInit(graph->levelFonts, 2));
    for (INT32 i = 0; i < 2; ++i) {
        graph->levelFonts.items[i].p = AllocFontInst();
        ASSERT_NE(graph->levelFonts.items[i].p, nullptr);
    }
    FontInst &shared = graph->LObj.fonts[kFont272];
    // With the flag off, 365 and 395 reach the shared font. With it on, the level is the object
    // number minus 365, while 364 and 272 lie outside the level range and stay with the shared
    // font.
    const struct {
        bool flag;
        INT16 object;
        INT16 answer;
        FontInst *font;  // null: nothing may change
    } cases[] = {
        {false, 365, 1, &shared},
        {false, 395, 1, &shared},
        {true, 364, 1, &shared},
        {true, 272, 1, &shared},
        {true, 365, 1, graph->levelFonts.items[0].p},
        {true, 366, 1, graph->levelFonts.items[1].p},
        {true, 367, 0, nullptr},
        {true, 395, 0, nullptr},
    };
    INT16 size = 200;
    for (const auto &c : cases) {
        graph->attr.bItemFonts = c.flag ? 1 : 0;
        const INT16 before[3] = {shared.nSize, graph->levelFonts.items[0].p->nSize,
                                 graph->levelFonts.items[1].p->nSize};
        // Each case sends a new size, 201 for the first, so a value left over from an earlier case
        // cannot pass for the right one.
        ++size;
        EXPECT_EQ(SetObjectAttr(graph, c.object, -3, -3, 482, &size), c.answer) << c.object;
        INT16 got = -1;
        EXPECT_EQ(GetObjectAttr(graph, c.object, -3, -3, 482, &got), c.answer) << c.object;
        if (c.font) {
            EXPECT_EQ(c.font->nSize, size) << c.object;
            EXPECT_EQ(got, size) << c.object;
        }
        FontInst *all[3] = {&shared, graph->levelFonts.items[0].p, graph->levelFonts.items[1].p};
        // Compares the fonts that were not meant with their sizes before the call, so a write to
        // the wrong font is noticed as well as a missing one.
        for (int i = 0; i < 3; ++i) {
            if (all[i] != c.font) {
                EXPECT_EQ(all[i]->nSize, before[i]) << c.object << " font " << i;
            }
        }
    }
}

TEST(AttrSwapBox, OnlyTurnsBetweenHorizontalAndVertical) {
    FontInst font{};
    Box16 box = {0, 1000, 400, 0};
    const INT16 one = 1, three = 3;
    // Code 477 is not the orientation code, so the box is not considered at all.
    EXPECT_EQ(CheckSwapBox(477, &one, &font, &box), 0);
    font.nOrient = 2;
    // The font is already vertical and 1 asks for vertical again, so there is nothing to turn and
    // the right edge stays at 400.
    EXPECT_EQ(CheckSwapBox(478, &one, &font, &box), 0);
    EXPECT_EQ(box.right, 400);
    // 3 takes the vertical font back to a horizontal orientation, so width and height change
    // places: right becomes 1000 and bottom 1000 - 400 = 600.
    EXPECT_EQ(CheckSwapBox(478, &three, &font, &box), 1);
    EXPECT_EQ(box.right, 1000);
    EXPECT_EQ(box.bottom, 600);
    // The range includes both ends: 0 to 4 pass, and -1 and 5 on either side give 10.
    for (INT16 v = -1; v <= 5; ++v) EXPECT_EQ(CheckDTXTValue(v), v >= 0 && v <= 4 ? 0 : 10) << v;
}

TEST_F(AttrTest, FrameIsNormalisedAndKeptWithoutTheDepth) {
    MakeBars();
    // Both pairs of edges are given the wrong way round: left is greater than right and top is
    // below bottom. The stored frame has them exchanged.
    const INT16 in[4] = {100, -200, -100, 200};
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 492, const_cast<INT16 *>(in)), 1);
    const Box16 &f = graph->LObj.rcFrame;
    EXPECT_EQ(f.left, -100);
    EXPECT_EQ(f.top, 200);
    EXPECT_EQ(f.right, 100);
    EXPECT_EQ(f.bottom, -200);
    // With the depth look on, the caller's box includes the depth, and the stored frame is smaller
    // by the shear: right is 100 - 30 = 70 and top 200 - 20 = 180.
    graph->opt2D.bDepthLook = 1;
    graph->opt2D.nShearDX = 30;
    graph->opt2D.nShearDY = 20;
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 492, const_cast<INT16 *>(in)), 1);
    EXPECT_EQ(f.right, 70);
    EXPECT_EQ(f.top, 180);
    // Reading adds the shear back, so the caller gets the outer box that was sent and sending it
    // again would not shrink the frame.
    INT16 out[4];
    ASSERT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, 492, out), 1);
    EXPECT_EQ(out[0], -100);
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[2], 100);
    EXPECT_EQ(out[3], -200);
}

TEST_F(AttrTest, ColourRampAndSeriesColours) {
    MakeBars(2);
    INT16 nothing = 0;
    // A count of 0 asks for as many colours as there are series, which is 2 here.
    ASSERT_EQ(Set1(graph, 448, 0), 1);
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 451, &nothing), 1);
    EXPECT_EQ(VarCount(graph->LObj.colors), 2);
    const UINT16 start[3] = {0, 0, 0}, end[3] = {65535, 0, 0};
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 452, const_cast<UINT16 *>(start)), 1);
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 453, const_cast<UINT16 *>(end)), 1);
    // The count, start and end have to be set before code 451 builds the ramp from them.
    ASSERT_EQ(Set1(graph, 448, 3), 1);
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 451, &nothing), 1);
    ASSERT_EQ(VarCount(graph->LObj.colors), 3);
    // The step is the distance divided by the number of colours, 65535 / 3 = 21845, so the last
    // colour is 43690 and the end colour itself is not reached.
    const UINT16 reds[3] = {0, 21845, 43690};
    for (int i = 0; i < 3; ++i) {
        const ColorInst &c = graph->LObj.colors.items[i].p->color;
        EXPECT_EQ(c.red, reds[i]);
        EXPECT_EQ(c.green, 0);
        EXPECT_EQ(c.nColorState, -2);
        EXPECT_EQ(c.nPattern, 8888);
    }
    // The first word is the index, and with three colours 3 is one past the last. The handler
    // itself says 10, while the dispatching call turns the refusal into 0.
    INT16 colour[4] = {3, 1, 2, 3};
    EXPECT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 450, colour), 0);
    EXPECT_EQ(SetAttrCommon(graph, nullptr, 450, colour), 10);
    colour[0] = 2;
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 450, colour), 1);
    INT16 back[4] = {2, 0, 0, 0};
    // The colour is read through another code than the one that set it, so both must address the
    // same entry.
    ASSERT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, 456, back), 1);
    EXPECT_EQ(back[1], 1);
    EXPECT_EQ(back[3], 3);
}

TEST_F(AttrTest, TrendFitIsHandedOverAndAFillTravelsWithItsArea) {
    MakeBars();
    // Before any fit has been computed the record is handed over empty, with a count of 0 and no
    // values.
    FitResult fit{};
    ASSERT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, 42, &fit), 1);
    EXPECT_EQ(fit.nCount, 0);
    EXPECT_EQ(fit.pValues, nullptr);
    EXPECT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 42, &fit), 1);
    std::vector<BYTE> fill(144), back(144);
    // Multiplying by 7 makes neighbouring bytes differ, so a shifted or shortened copy would not
    // compare equal.
    for (size_t i = 0; i < fill.size(); ++i) fill[i] = static_cast<BYTE>(i * 7);
    for (INT16 face : {521, 529, 539}) {
        // The first byte marks the face: 521, 529 and 539 are cut to 9, 17 and 27. Reading 529
        // after all three were written shows that each area keeps a fill of its own.
        fill[0] = static_cast<BYTE>(face);
        ASSERT_EQ(SetGraphAttr(graph, 1, face, -3, -3, 467, fill.data()), 1);
    }
    ASSERT_EQ(GetGraphAttr(graph, 1, 529, -3, -3, 467, back.data()), 1);
    fill[0] = static_cast<BYTE>(529);
    EXPECT_EQ(back, fill);
}

// ---- Riser effects -------------------------------------------------------

RiserEffectRequest Request(INT16 type, INT16 series, INT16 group, INT16 value, INT16 remove = 0) {
    // Starts from zeros, so fields that are not passed, such as the colour and the read target,
    // have a known value.
    RiserEffectRequest r{};
    r.nTargetOrKind = type;
    r.series = series;
    r.group = group;
    r.nPercent = value;
    r.bRemove = remove;
    return r;
}

// Returns the percentage an effect has on one riser. The request goes in with 0 per cent, so a
// nonzero result has to come from the handler.
INT16 Read(Graph *g, INT16 code, INT16 series, INT16 group, INT16 type = 3) {
    RiserEffectRequest r = Request(0, series, group, 0);
    r.nReadTarget = type;
    EXPECT_EQ(GetGraphAttr(g, 1, 2, -3, -3, code, &r), 1);
    return r.nPercent;
}

TEST_F(AttrTest, RiserEffectTable) {
    MakeBars();
    // The transparency is set for series 2 with target 1, the glow for the single riser in series
    // 2, group 3. The different targets give two entries in the table.
    RiserEffectRequest trans = Request(1, 2, 0, 50), glow = Request(0, 2, 3, 70);
    glow.red = 65535;
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 341, &trans), 1);
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 338, &glow), 1);
    EXPECT_EQ(VTAB_GetEntryCount(graph->pVisualize), 2);
    const VisualizeRec *found = GetRiserVisualizeData(graph, 2, 3, 3);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->effectBits, 0x04);
    EXPECT_EQ(Read(graph, 338, 2, 3), 70);
    // The transparency was set with group 0 but is found for group 1, so a target of 1 covers the
    // whole series. Series 1 has no entry and gets 100, as does an effect that was not set on a
    // riser that has an entry.
    EXPECT_EQ(Read(graph, 341, 2, 1, 1), 50);
    EXPECT_EQ(Read(graph, 341, 1, 1), 100);
    EXPECT_EQ(Read(graph, 340, 2, 3), 100);
    // Once its last effect is removed an entry leaves the table, so the count drops to 1.
    RiserEffectRequest removeGlow = Request(0, 2, 3, 0, 1);
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 338, &removeGlow), 1);
    EXPECT_EQ(VTAB_GetEntryCount(graph->pVisualize), 1);
    EXPECT_EQ(KillRiserVisualizeData(graph, 2, 0, 1), 1);
    EXPECT_EQ(VTAB_GetEntryCount(graph->pVisualize), 0);
    // Removing an effect from an empty table must not create an entry for it. The direct setter
    // answers -1 here, as it does after a successful set.
    RiserEffectRequest none = Request(0, 0, 0, 0, 1);
    EXPECT_EQ(SetTransRiser(graph, &none), -1);
    EXPECT_EQ(VTAB_GetEntryCount(graph->pVisualize), 0);
}

TEST_F(AttrTest, EffectSetterReportsATableThatCannotGrow) {
    MakeBars();
    // Eight different series make eight entries, which the table holds without the growth that the
    // ninth will need.
    for (INT16 s = 0; s < 8; ++s) {
        RiserEffectRequest r = Request(0, s, 0, 10);
        ASSERT_EQ(SetTransRiser(graph, &r), -1);
    }
    vzcore::SetHeapGrantLimit(0);
    RiserEffectRequest r = Request(0, 9, 0, 10);
    // The status is kept in a variable so that the memory limit can be lifted before anything is
    // checked.
    const INT16 status = SetTransRiser(graph, &r);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_EQ(status, 8);
    // The failed growth must leave the existing entries in place.
    EXPECT_EQ(VTAB_GetEntryCount(graph->pVisualize), 8);
}

// The report charts set riser effects from their value callback while a
// drawing runs; the table grows under the drawing.
struct EffectHost {
    Graph *graph;
    int calls = 0;
};

// Stands in for a host that sets an effect whenever it is asked for a value. The percentage is
// computed from the position, for example 24 for row 2 and column 4, so an entry can be checked
// later without a list of what was sent.
INT16 EffectValue(INT16 row, INT16 column, REAL *value, void *context) {
    auto *host = static_cast<EffectHost *>(context);
    RiserEffectRequest r = Request(0, row, column, static_cast<INT16>(row * 10 + column));
    // A null selection addresses the graph itself.
    SetGraphAttrSL(host->graph, nullptr, 341, &r);
    ++host->calls;
    *value = row * 10 + column + 1;
    return 1;
}

TEST_F(AttrTest, EffectsSetFromTheValueCallbackDuringADryRun) {
    SetType("Bars");
    // The graph keeps a pointer to this object through the data info, so it has to outlive the dry
    // run.
    EffectHost host{graph};
    GraphDataInfo info{};
    info.pfnValue = EffectValue;
    info.nRows = 3;
    info.nColumns = 5;
    info.nPages = 1;
    info.pContext = &host;
    SetGraphDataInfo(graph, &info);
    DrawEnvironment *env = NewTestDrawEnv();
    ASSERT_NE(env, nullptr);
    // The values are fetched inside this call, so the table changes while the drawing is under
    // way.
    DryRunTheGraph(env, graph, 1, 1, 1);
    FreeDrawEnvPtr(env);
    GloResetDetNodeStats();
    EXPECT_GT(host.calls, 0);
    const INT32 n = VTAB_GetEntryCount(graph->pVisualize);
    // More than eight entries means that the table has grown at least once during the run.
    EXPECT_GT(n, 8);
    for (INT32 i = 0; i < n; ++i) {
        const auto *e = static_cast<const VisualizeRec *>(VTAB_GetEntryPtr(graph->pVisualize, i));
        // Rows arrive as series and columns as groups. Each entry must still match its own
        // position, which would fail if growing the table had lost or mixed up records.
        EXPECT_EQ(e->nTrans, e->series * 10 + e->group);
        EXPECT_EQ(Read(graph, 341, e->series, e->group, 0), e->nTrans);
    }
}

TEST_F(AttrTest, ViewPresetsAreNumberedFromOne) {
    MakeBars();
    View3D preset3;
    // Cleared first because the structure is later compared byte by byte, and bytes the function
    // does not set would otherwise be arbitrary.
    std::memset(&preset3, 0, sizeof preset3);
    // The function counts presets from 0 and the attribute from 1, so its preset 3 is the
    // attribute's 4.
    GetViewAngle3D(&preset3, 3);
    INT16 four = 4;
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 336, &four), 1);
    EXPECT_EQ(graph->view3D.xPan, preset3.XPan);
    EXPECT_EQ(graph->view3D.transformMatrix[0], preset3.TransformMatrix[0]);
    EXPECT_EQ(graph->view3D.cubeSize[1], preset3.CubeSize[1]);
    EXPECT_EQ(Get1(graph, 336), 4);
    std::vector<BYTE> view(136);
    ASSERT_EQ(GetGraphAttr(graph, 1, 2, -3, -3, 337, view.data()), 1);
    EXPECT_EQ(std::memcmp(view.data(), &preset3, 136), 0);
    // The last two of the 136 bytes hold yPan, low byte first, so this sets it to 9.
    view[134] = 9;
    view[135] = 0;
    ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 337, view.data()), 1);
    EXPECT_EQ(graph->view3D.yPan, 9);
    // The values lie just outside the range, with 17 one past the last preset. The pan of 9 set
    // above shows that a refused preset leaves the view alone.
    for (INT16 bad : {INT16(0), INT16(17), INT16(-1)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(SetAttr3D(graph, nullptr, 336, &bad), 10);
        EXPECT_EQ(graph->view3D.yPan, 9);
    }
}

// ---- The codes of the report charts --------------------------------------

TEST_F(AttrTest, ReportChartCodesReadBackWhatWasSet) {
    MakeBars();
    const INT16 codes[] = {
        449, 450, 454, 455, 460, 484, 486, 487, 488, 492, 493, 495, 496, 497,
        1,   2,   3,   4,   6,   7,   8,   10,  11,  15,  16,  18,  20,  21,  23,  24,  26,  29,  30,  33,  34,
        35,  37,  39,  40,  41,  45,  46,  47,  48,  50,  51,  54,  55,  56,  61,  62,  66,  67,  73,  92,  93,
        94,  96,  113, 116, 120, 121, 124, 125, 126, 127, 129, 135, 136, 137, 142, 144, 238, 245, 246, 248, 249,
        191, 192, 196, 199, 200, 202, 205, 210, 211, 212,
        256, 261, 263, 265, 274, 277, 278, 280, 294, 303, 315, 319, 321, 323, 324, 326, 327, 328, 329, 330, 337,
        341};
    // Codes listed here are set but not read back.
    const std::set<INT16> writeOnly = {1};
    for (INT16 code : codes) {
        SCOPED_TRACE(code);
        const INT16 size = GetAttrSize(code);
        ASSERT_GT(size, 0);
        std::vector<BYTE> in(static_cast<size_t>(size)), out(static_cast<size_t>(size));
        // Each word gets a different number, so words that change places on the way through the
        // graph are noticed. The switch below replaces this filling where a handler would not
        // accept it.
        for (INT16 i = 0; i < size / 2; ++i) vzattr::PutWord(in.data(), static_cast<INT16>(i + 1), i);
        INT16 object = 2;
        // The scale codes send the larger limit first because that is how they are read back. The
        // indexed codes need a valid index in word 0, and the frame must already have its edges in
        // order, as a normalised box would not compare equal.
        switch (code) {
            case 62: vzattr::PutWord(in.data(), 1); break;
            case 92: case 93: case 94: case 303: in = PackScale(1, 100.0, 0.0); break;
            case 45: case 96: case 238: case 246: case 277: case 278: case 280: case 450:
                vzattr::PutWord(in.data(), 0);
                break;
            case 484: vzattr::PutWord(in.data(), 2); vzattr::PutWord(in.data(), 8, 1); break;
            case 492: { const INT16 box[4] = {-100, 200, 100, -200}; std::memcpy(in.data(), box, 8); break; }
            case 341: in.assign(18, 0); vzattr::PutWord(in.data(), 50, 3); break;
            case 248: case 249: object = 398; break;
            default: break;
        }
        // The value is a REAL, so it needs a proper number; 12.5 has an exact binary form and
        // compares equal after the trip.
        if (code == 248) {
            const REAL r = 12.5;
            std::memcpy(in.data(), &r, 8);
        }
        ASSERT_EQ(SetGraphAttr(graph, 1, object, -3, -3, code, in.data()), 1);
        if (writeOnly.count(code)) continue;
        // The buffer to read into starts as a copy, since word 0 may be the index that tells the
        // getter which record to return. The words behind it are then cleared, so they have to
        // come from the graph.
        std::memcpy(out.data(), in.data(), out.size());
        // Series and group in the request select the riser, so only the percentage in word 3 is
        // cleared.
        if (code == 341) vzattr::PutWord(out.data(), 0, 3);
        else if (size >= 4 && code != 92 && code != 93 && code != 94 && code != 303 && code != 492 && code != 484 &&
                 code != 337)
            for (INT16 i = 1; i < size / 2; ++i) vzattr::PutWord(out.data(), 0, i);
        else if (size == 2)
            vzattr::PutWord(out.data(), 0);
        ASSERT_EQ(GetGraphAttr(graph, 1, object, -3, -3, code, out.data()), 1);
        // The request is an input as well as an answer, so the percentage is compared and not the
        // whole record.
        if (code == 341) {
            EXPECT_EQ(vzattr::Word(out.data(), 3), 50);
            continue;
        }
        EXPECT_EQ(in, out);
    }
}

// ---- Objects reached through their nodes --------------------------------

class AttrNodes : public DrawnGraphTest {};

TEST_F(AttrNodes, SetGraphAttrReachesTheNodeGetDetNodeFinds) {
    GiveSeries(3);
    ASSERT_EQ(BindColors(graph, 3), 0);
    // With colouring by series, the riser in series 1, group 2 uses colour 1.
    graph->LObj.bColorBySeries = 1;
    ASSERT_EQ(DrawRect(env, GetQDRColor(graph, 1, 2), &line, 0, 100, 100, 0, 286, 1, 2, nullptr, 0), 0);
    ASSERT_EQ(DrawLine(env, &line, 0, 0, 4000, 0, 261, 0, 0, nullptr, 0), 0);
    const UINT16 red[3] = {65535, 0, 0}, blue[3] = {0, 0, 65535};
    // A marker on the neighbouring colour, which must still be 7 after series 1 has been painted
    // red.
    graph->LObj.colors.items[0].p->color.red = 7;
    ASSERT_EQ(SetGraphAttr(graph, 1, 286, 1, 2, 464, const_cast<UINT16 *>(red)), 1);
    const ColorInst &c = graph->LObj.colors.items[1].p->color;
    EXPECT_EQ(c.red, 65535);
    EXPECT_EQ(graph->LObj.colors.items[0].p->color.red, 7);
    // The line was drawn with group and series 0 but is addressed with -3 for both, and the call
    // still finds its node. The node refers to the instrument it was drawn with, so the change
    // shows in line itself.
    ASSERT_EQ(SetGraphAttr(graph, 1, 261, -3, -3, 464, const_cast<UINT16 *>(blue)), 1);
    EXPECT_EQ(line.color.blue, 65535);

    // Without nodes the item made by hand reaches the same colour.
    FreeAllDetNodes(graph);
    ASSERT_EQ(SetGraphAttr(graph, 1, 286, 1, 2, 464, const_cast<UINT16 *>(blue)), 1);
    EXPECT_EQ(c.blue, 65535);
    EXPECT_EQ(c.red, 0);
}

TEST_F(AttrNodes, GeodesMoveTheTitleAndTheFrame) {
    ASSERT_EQ(DrawRect(env, &area, &line, -1000, 16000, 1000, 15000, 5, -3, -3, nullptr, 0), 0);
    ASSERT_EQ(DrawRect(env, &area, &line, -9000, 9000, 9000, -9000, 2, -3, -3, nullptr, 0), 0);
    // Each object is paired with the layout box that its geode has to write to, so one body checks
    // both.
    for (const auto &[id, box] : {std::pair<INT16, Box16 *>{5, &graph->LObj.rcTitle},
                                  std::pair<INT16, Box16 *>{2, &graph->LObj.rcFrame}}) {
        DetNodeRef ref = Ref(id, -3, -3);
        MEMHDL geode = GetGeodeHdlFromDetNodeRef(graph, &ref);
        ASSERT_NE(geode, nullptr);
        const Rect32 to{-500, 14000, 700, 13000};
        // The two geode calls report success differently: setting answers 1 and getting answers 0.
        EXPECT_EQ(SetRectGeodeInfo(geode, &to), 1);
        EXPECT_EQ(box->left, -500);
        EXPECT_EQ(box->top, 14000);
        EXPECT_EQ(box->right, 700);
        EXPECT_EQ(box->bottom, 13000);
        Rect32 now{};
        ASSERT_EQ(GetRectGeodeInfo(geode, &now), 0);
        EXPECT_EQ(now.right, 700);
        // The handle was requested here and not through a selection, so it has to be released
        // here.
        FreeGeode(geode);
    }
}

// ---- Suppression in the limits --------------------------------------------

TEST_F(AttrTest, SuppressedPointsLeaveTheLimits) {
    sheet = HostSheet::Grid(2, 3);
    sheet.values[1][1] = 5000;
    SetType("Scatter");
    Install(Mode::kHost);
    // Computes the limits anew on each call and returns the greatest raw maximum over all scales,
    // so it does not matter which scale the outlier belongs to. DestroyLimits releases what
    // FindLimits built.
    auto highest = [&] {
        acctest::Bound b(graph);
        EXPECT_EQ(FindLimits(graph, b.get()), 0);
        REAL top = -1e300;
        for (const ScaleSettings &s : graph->DLObj.scales) top = std::max(top, s.fRawMax);
        DestroyLimits(graph, b.get());
        return top;
    };
    EXPECT_EQ(highest(), 5000.0);
    RiserEffectRequest r = Request(0, 1, 0, 50);   // the outlier: series 1, group 0 of a scatter
    ASSERT_EQ(SetGraphAttrSL(graph, nullptr, 340, &r), 1);
    EXPECT_EQ(highest(), 5000.0);   // suppression is off
    INT16 on = 1;
    ASSERT_EQ(SetGraphAttrSL(graph, nullptr, 339, &on), 1);
    // The result is stored so that suppression is switched off again before the check.
    const REAL suppressed = highest();
    INT16 off = 0;
    SetGraphAttrSL(graph, nullptr, 339, &off);
    EXPECT_LT(suppressed, 5000.0);
}

// ---- Walkers ----------------------------------------------------------------

struct Visits {
    std::vector<void *> seen;
    // The largest possible value means that the walk is never stopped early.
    size_t stopAt = SIZE_MAX;
};

// Checks that the numbers run from 0 without gaps, by comparing each with the count of visits so
// far. Returning 0 stops the walk, so with stopAt at 4 the fourth instrument is still recorded.
INT16 Visit(Graph *, void *instrument, void *argument, INT16 number) {
    auto *v = static_cast<Visits *>(argument);
    EXPECT_EQ(static_cast<size_t>(number), v->seen.size());
    v->seen.push_back(instrument);
    return v->seen.size() >= v->stopAt ? 0 : 1;
}

TEST_F(AttrTest, WalkersVisitEveryInstrumentOnceInOrder) {
    MakeBars();
    // Populate the lazily made instruments.
    INT16 v = 1;
    // Setting an attribute makes the instrument behind an object if it does not exist yet, which
    // gives the walkers more to visit.
    for (INT16 id : {1, 2, 6, 287, 261, 521, 530, 539}) SetObjectAttr(graph, id, -3, -3, 486, &v);
    ASSERT_NE(AddHighLight(graph, 0, 0, 260), nullptr);
    using Walker = INT16 (*)(Graph *, VzWalkProc, void *);
    // The three walkers share a signature and the same contract, so one body checks them all.
    for (Walker walk : {Walker{WalkFonts}, Walker{WalkAreas}, Walker{WalkLines}}) {
        Visits all;
        // A walk that reaches the end answers 1, and one that the callback stopped answers 0.
        EXPECT_EQ(walk(graph, Visit, &all), 1);
        const std::set<void *> unique(all.seen.begin(), all.seen.end());
        EXPECT_EQ(unique.size(), all.seen.size());
        EXPECT_GT(all.seen.size(), 10u);
        Visits part;
        part.stopAt = 4;
        EXPECT_EQ(walk(graph, Visit, &part), 0);
        ASSERT_EQ(part.seen.size(), 4u);
        // The stopped walk must be the beginning of the full one, which shows that the order is
        // the same from call to call.
        EXPECT_TRUE(std::equal(part.seen.begin(), part.seen.end(), all.seen.begin()));
    }
    Visits fonts;
    WalkFonts(graph, Visit, &fonts);
    // The ends of the walk are fixed: the legend font first and the default font last.
    EXPECT_EQ(fonts.seen.front(), &graph->LObj.fonts[kFontLegend]);
    EXPECT_EQ(fonts.seen.back(), graph->pDefaultFont);
    Visits areas;
    WalkAreas(graph, Visit, &areas);
    EXPECT_EQ(areas.seen.front(), graph->objAreas[1]);
    // The area of the highlight added above lives in a growing array, apart from the fixed ones,
    // and has to be visited too.
    EXPECT_NE(std::find(areas.seen.begin(), areas.seen.end(), graph->DLObj.vaHighLight.items[0].pArea),
              areas.seen.end());
    EXPECT_NE(std::find(areas.seen.begin(), areas.seen.end(), graph->attr.areas3D[8]), areas.seen.end());
}

// ---- The field table ---------------------------------------------------------

TEST(AttrFields, TableIsOrderedAndInsideTheGraph) {
    const auto table = vzattr::FieldTable();
    ASSERT_FALSE(table.empty());
    for (size_t i = 0; i < table.size(); ++i) {
        const vzattr::AttrField &f = table[i];
        if (i) {
            // Strictly ascending, which also rules out two entries for one code.
            EXPECT_LT(table[i - 1].code, f.code);
        }
        EXPECT_GE(f.offset, 0);
        // Adding the size catches a field that starts inside the graph but runs past its end.
        EXPECT_LE(static_cast<size_t>(f.offset + f.size), sizeof(Graph)) << f.code;
        // The table files codes of class 2 under class 1; the other classes are entered as they
        // are.
        EXPECT_EQ(AttrCode2EngineClass(f.code) == 2 ? 1 : AttrCode2EngineClass(f.code), f.engineClass) << f.code;
    }
    // Codes the chart-file records share reach the same field.
    const struct {
        INT16 a, b;
    } shared[] = {{73, 295}, {2, 257}, {113, 320}, {116, 328}, {149, 335}, {16, 266}, {9, 460}};
    for (const auto &s : shared) {
        const vzattr::AttrField *fa = vzattr::FindField(s.a), *fb = vzattr::FindField(s.b);
        // Code 116 combines its value with bits already stored, as the guarded settings show, so
        // only the partner's field is looked up and compared with its known place.
        if (s.a == 116) {
            ASSERT_NE(fb, nullptr);
            EXPECT_EQ(fb->offset, static_cast<INT32>(offsetof(Graph, attr.l2030)));
            continue;
        }
        ASSERT_NE(fa, nullptr);
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(fa->offset, fb->offset) << s.a;
        // The offset alone is not enough, since it may be relative to a record; both have to agree
        // before two codes mean the same field.
        EXPECT_EQ(fa->record, fb->record) << s.a;
    }
}

}  // namespace

// Every series-line and curve setting a per-series code reaches, read back
// through the named field of the look; flags sharing a word leave their
// neighbours alone.
TEST_F(AttrTest, SeriesLineAndCurveCodesReachTheirLookFields) {
    MakeBars(3);
    using Field = INT16 (*)(const SerDepLook &);
    // Flags packed into one word have no address that a member pointer could name, so each field
    // is read by a small function.
    const struct {
        INT16 code, value;
        Field field;
    } cases[] = {
        {97, 1, [](const SerDepLook &l) -> INT16 { return l.bSeriesLine; }},
        {98, 1, [](const SerDepLook &l) -> INT16 { return l.bConnected; }},
        {99, 5, [](const SerDepLook &l) -> INT16 { return l.bConnectedBreak; }},
        {100, 1, [](const SerDepLook &l) -> INT16 { return l.bStep; }},
        {101, 1, [](const SerDepLook &l) -> INT16 { return l.bStepBreak; }},
        {102, 1, [](const SerDepLook &l) -> INT16 { return l.bStepVertFirst; }},
        {103, 1, [](const SerDepLook &l) -> INT16 { return l.bLogRegress; }},
        {104, 1, [](const SerDepLook &l) -> INT16 { return l.bLinearRegress; }},
        {105, 1, [](const SerDepLook &l) -> INT16 { return l.bMovAvg; }},
        {106, 1, [](const SerDepLook &l) -> INT16 { return l.bNaturalLogRegress; }},
        {107, 1, [](const SerDepLook &l) -> INT16 { return l.bNPolyRegress; }},
        {108, 1, [](const SerDepLook &l) -> INT16 { return l.bExpRegress; }},
        {109, 1, [](const SerDepLook &l) -> INT16 { return l.bMeanLine; }},
        {110, 1, [](const SerDepLook &l) -> INT16 { return l.bBSpline; }},
        {111, 1, [](const SerDepLook &l) -> INT16 { return l.bStdDevLine; }},
        {68, 0x25, [](const SerDepLook &l) -> INT16 { return l.fitFlags; }},
        {69, 4, [](const SerDepLook &l) -> INT16 { return l.nPolyOrder; }},
        {70, 12, [](const SerDepLook &l) -> INT16 { return l.nLabelFormat; }},
        {71, 1, [](const SerDepLook &l) -> INT16 { return l.bShowR; }},
        {72, 1, [](const SerDepLook &l) -> INT16 { return l.bShowEquation; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Each code starts on a new graph, so settings made by earlier codes cannot hide a write
        // to the wrong field.
        Renew();
        MakeBars(3);
        // A copy and not a reference, because the record itself is about to change.
        const SerDepLook before = graph->DLObj.serDepLook.items[1];
        INT16 v = c.value;
        // The single word carries no index; the series comes from the second argument, so record 1
        // is the one to change. Code 99 sends 5 to show the reduction to 1, while 68 sends 0x25
        // and keeps it whole.
        ASSERT_EQ(SetBarAttr(graph, 1, 0, 286, c.code, &v), 1);
        const SerDepLook &after = graph->DLObj.serDepLook.items[1];
        // A flag stores 1 for any nonzero value.
        EXPECT_EQ(c.field(after), c.code >= 97 ? 1 : c.value);
        INT16 back = 0;
        ASSERT_EQ(GetBarAttr(graph, 1, 0, 286, c.code, &back), 1);
        EXPECT_EQ(back, c.field(after));
        // Nothing else of the record, nor of the other series, changed.
        for (const auto &other : cases) {
            if (other.code != c.code) {
                EXPECT_EQ(other.field(after), other.field(before)) << other.code;
            }
        }
        // The record of series 0 must not have taken the value.
        EXPECT_EQ(c.field(graph->DLObj.serDepLook.items[0]), 0);
        // Clearing a flag clears only it.
        v = 0;
        // The new record had the field at 0, so writing 0 must restore the record to the last
        // byte, including flags that share its word.
        ASSERT_EQ(SetBarAttr(graph, 1, 0, 286, c.code, &v), 1);
        EXPECT_EQ(std::memcmp(&graph->DLObj.serDepLook.items[1], &before, sizeof(SerDepLook)), 0);
    }
    // The curve label's box, four words in the ones record 9006 carries.
    Renew();
    MakeBars(3);
    const INT16 box[4] = {-100, 200, 300, -400};
    // The box holds no index either, so the series argument of 2 selects the record.
    ASSERT_EQ(SetBarAttr(graph, 2, 0, 286, 53, const_cast<INT16 *>(box)), 1);
    const Box16 &b = graph->DLObj.serDepLook.items[2].labelBox;
    EXPECT_EQ(b.left, -100);
    EXPECT_EQ(b.top, 200);
    EXPECT_EQ(b.right, 300);
    EXPECT_EQ(b.bottom, -400);
}

// A series' data line (object 258) takes its width on the line instance the
// line charts draw that series with; the riser borders keep theirs.
TEST_F(AttrTest, DataLineWidthGoesToTheSeriesDrawnLine) {
    MakeBars(3);
    INT16 series = 0, groups = 0;
    GetSGCount(graph, 1, &series, &groups);
    ASSERT_EQ(series, 3);
    for (INT16 s = 0; s < series; ++s) {
        // The widths are 225, 195 and 165, all different, and all are set before the first is
        // read, so a line shared between two series would show the later width.
        INT16 width = static_cast<INT16>(225 - 30 * s);
        ASSERT_EQ(SetObjectAttr(graph, 258, s, -3, 490, &width), 1) << s;
    }
    for (INT16 s = 0; s < series; ++s) {
        INT16 back = -1;
        ASSERT_EQ(GetObjectAttr(graph, 258, s, -3, 490, &back), 1) << s;
        EXPECT_EQ(back, 225 - 30 * s);
        ASSERT_NE(GetDataSerLine(graph, series, s), nullptr);
        EXPECT_EQ(GetDataSerLine(graph, series, s)->nWidth, 225 - 30 * s);
        // The border of the same series must not have taken the width meant for its data line.
        EXPECT_NE(GetQDRBorder(graph, s)->nWidth, 225 - 30 * s);
    }
    // A series the chart does not have takes nothing.
    INT16 width = 7;
    // The count is one past the last series index, so no line may accept this width.
    EXPECT_NE(SetObjectAttr(graph, 258, series, -3, 490, &width), 1);
}
