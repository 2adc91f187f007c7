// SFX_PadRect: a rectangle widened by the effect offsets of the
// instruments a detection node was drawn with.
#include <gtest/gtest.h>

#include "../core/drawing_fixture.h"
#include "vz_sfx.h"

namespace {

class PadRect : public DrawnGraphTest {
protected:
    // Gives a colour an effects handle whose entries carry these x and y
    // offsets (the words after each entry's type).
    static void Effects(ColorInst &colour, std::initializer_list<std::pair<INT16, INT16>> offsets) {
        colour.hOrvane = NewSFXHandle(nullptr);
        ASSERT_NE(colour.hOrvane, nullptr);
        auto *block = static_cast<SFXBlock *>(LockHandle(colour.hOrvane));
        int i = 0;
        for (const auto &o : offsets) {
            block->entries[i].common[0] = 1;
            block->entries[i].common[1] = o.first;
            block->entries[i].common[2] = o.second;
            ++i;
        }
        block->nCount = static_cast<INT16>(i);
        UnlockHandle(colour.hOrvane);
    }
    void TearDown() override {
        DisposeSFXHandle(area.color.hOrvane);
        DisposeSFXHandle(line.color.hOrvane);
        area.color.hOrvane = line.color.hOrvane = nullptr;
        DrawnGraphTest::TearDown();
    }
};

TEST_F(PadRect, WidensByTheSmallestAndLargestOffsets) {
    Effects(area.color, {{-30, 20}, {50, -40}});
    Effects(line.color, {{10, 70}});
    ASSERT_EQ(DrawRect(env, &area, &line, 0, 100, 200, 0, 286, 1, 2, nullptr, 0), 0);
    DetNodeRef ref = Ref(286, 1, 2);
    Rect32 r = {0, 100, 200, 0};
    SFX_PadRect(&r, &ref);
    EXPECT_EQ(r.left, -30);
    EXPECT_EQ(r.right, 250);
    EXPECT_EQ(r.top, 140);       // less the smallest y offset, -40
    EXPECT_EQ(r.bottom, -70);    // less the largest, 70
}

TEST_F(PadRect, NoEffectsOrNoNodeLeaveTheRectangle) {
    ASSERT_EQ(DrawRect(env, &area, &line, 0, 100, 200, 0, 286, 1, 2, nullptr, 0), 0);
    DetNodeRef ref = Ref(286, 1, 2);
    Rect32 r = {0, 100, 200, 0};
    SFX_PadRect(&r, &ref);
    SFX_PadRect(&r, nullptr);
    DetNodeRef empty{};
    SFX_PadRect(&r, &empty);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 0);
}

}  // namespace
