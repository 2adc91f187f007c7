/*
 * Checks how area, line and font instruments are made, cloned and freed, and how colours and their
 * effects are handled. The common thread is ownership: the effects handle in a colour belongs to
 * that instrument, so a clone needs its own copy, while data reached through pShared is borrowed
 * and outlives both. The last tests work on colour and visualize records directly, and show how
 * nKind and bEffects decide what happens to a handle.
 */
#include <cstdlib>
#include <cstring>

#include "core_fixture.h"
#include "graph.h"
#include "vz_sfx.h"

namespace {

class InstrumentTest : public CoreTest {};

TEST_F(InstrumentTest, RandomAreaLookStaysInTheFifteenBitRange) {
    // The area look is drawn from std::rand, so several seeds are tried, the extremes of the range
    // among them.
    for (unsigned seed : {1u, 7u, 12345u, 0xFFFFFFFFu}) {
        std::srand(seed);
        for (int i = 0; i < 200; ++i) {
            AreaInst *a = AllocAreaInst();
            ASSERT_NE(a, nullptr);
            for (UINT16 c : {a->color.red, a->color.green, a->color.blue}) {
                // Colour parts are multiples of 64 up to 32704, which is 32767 with its low six
                // bits cleared.
                EXPECT_EQ(c % 64, 0);
                EXPECT_LE(c, 32704);
            }
            EXPECT_GE(a->color.nPattern, 0);
            // The integer division gives 139, the highest pattern allowed.
            EXPECT_LE(a->color.nPattern, 32767 / 235);
            EXPECT_EQ(a->hatchRed, 65535);
            EXPECT_EQ(a->hatchBlue, 65535);
            EXPECT_EQ(a->color.nColorState, -1);
            EXPECT_EQ(a->color.hOrvane, nullptr);
            EXPECT_EQ(a->nShadowDX, 0);
            FreeAreaInst(a);
        }
    }
}

TEST_F(InstrumentTest, LineAndFontComeFromTheDefaults) {
    LineInst *l = AllocLineInst();
    FontInst *f = AllocFontInst();
    ASSERT_TRUE(l && f);
    EXPECT_EQ(l->nWidth, 1);
    EXPECT_EQ(LineStyle(l), 0);
    EXPECT_EQ(l->color.red, 65535);
    EXPECT_EQ(f->color.nPattern, 255);
    EXPECT_EQ(f->nSize, 240);
    EXPECT_EQ(f->nTextSetting, 3);
    EXPECT_EQ(f->nHJust, 1);
    EXPECT_EQ(f->bChanged, 1);
    EXPECT_EQ(f->nOrient, 0x01);
    EXPECT_EQ(f->nFontIndex, 0);
    // The static default area has fixed values, unlike the random look that AllocAreaInst gives.
    const AreaInst &d = vzcore::StaticDefaultArea();
    EXPECT_EQ(d.color.nPattern, 49);
    EXPECT_EQ(d.color.green, 65535);
    EXPECT_EQ(d.color.blue, 16448);
    FreeLineInst(l);
    FreeFontInst(f);
}

SFXBlock *Effects(const ColorInst &c) { return static_cast<SFXBlock *>(LockHandle(c.hOrvane)); }

// The clone owns a copy of the effects block; freeing either leaves the other
// whole, and data a copied entry shares is never freed with a block.
TEST_F(InstrumentTest, CloneNeverSharesTheEffectsHandle) {
    AreaInst *a = AllocAreaInst();
    a->color.nKind = 3;
    a->color.hOrvane = NewSFXHandle(nullptr);
    ASSERT_NE(a->color.hOrvane, nullptr);
    // A local array, not heap memory: a free of pShared along with a block would be an error at
    // once.
    char shared[] = "gradient-data";
    SFXEntry &e = Effects(a->color)->entries[0];
    e.common[0] = 4;
    e.nSubKind = 1;
    e.pShared = shared;
    // Copies 20 characters and their NUL, so text1 can be compared as a string.
    std::memcpy(e.text1, "effects-record-bytes", 21);
    AreaInst *b = AllocCloneAreaInst(a);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->color.hOrvane, a->color.hOrvane);
    EXPECT_STREQ(Effects(b->color)->entries[0].text1, "effects-record-bytes");
    // Both orders of release are tried: here the clone goes first, and further down the original
    // does. In each case the survivor's text is read again.
    FreeAreaInst(b);
    EXPECT_EQ(Effects(a->color)->entries[0].pShared, shared);
    EXPECT_STREQ(Effects(a->color)->entries[0].text1, "effects-record-bytes");
    b = AllocCloneAreaInst(a);
    ASSERT_NE(b, nullptr);
    FreeAreaInst(a);
    EXPECT_STREQ(Effects(b->color)->entries[0].text1, "effects-record-bytes");
    FreeAreaInst(b);
    EXPECT_STREQ(shared, "gradient-data");
    EXPECT_EQ(AllocCloneAreaInst(nullptr), nullptr);
    FreeAreaInst(nullptr);
    FreeLineInst(nullptr);
    FreeFontInst(nullptr);
}

TEST_F(InstrumentTest, CloneOutOfMemoryLeavesNothing) {
    AreaInst *a = AllocAreaInst();
    a->color.hOrvane = NewSFXHandle(nullptr);
    // One grant covers a first allocation but not the second, so the clone fails halfway and must
    // give back what it already has. With 0 it fails at the start.
    vzcore::SetHeapGrantLimit(1);
    EXPECT_EQ(AllocCloneAreaInst(a), nullptr);
    vzcore::SetHeapGrantLimit(0);
    EXPECT_EQ(AllocCloneAreaInst(a), nullptr);
    EXPECT_EQ(AllocLineInst(), nullptr);
    vzcore::SetHeapGrantLimit(-1);
    FreeAreaInst(a);
}

TEST_F(InstrumentTest, DetectionColourAccessors) {
    AreaInst *a = AllocAreaInst();
    const RGBColor16 rgb{100, 200, 300};
    // The outcome hangs on nKind. With 2, SetDNColor returns 1 and leaves colour and kind as they
    // were; with 1, it stores the new colour, returns 0 and resets the kind to 0.
    a->color.nKind = 2;
    const RGBColor16 before{a->color.red, a->color.green, a->color.blue};
    EXPECT_EQ(SetDNColor(&a->color, &rgb), 1);
    RGBColor16 out{};
    GetDNColor(&out, &a->color);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    EXPECT_EQ(a->color.nKind, 2);
    a->color.nKind = 1;
    EXPECT_EQ(SetDNColor(&a->color, &rgb), 0);
    EXPECT_EQ(a->color.nKind, 0);
    GetDNColor(&out, &a->color);
    EXPECT_EQ(out.blue, 300);
    FreeAreaInst(a);
}

TEST_F(InstrumentTest, EffectsRemoval) {
    ColorInst c{};
    c.hOrvane = NewSFXHandle(nullptr);
    c.nKind = 4;
    vzcore::ClearInstEffects(&c);
    EXPECT_EQ(c.hOrvane, nullptr);
    EXPECT_EQ(c.nKind, 0);
    // Keeps a second copy of the handle, because nKind is 0 by now and clearing will not free it;
    // the test has to dispose of it itself.
    MEMHDL kept = NewSFXHandle(nullptr);
    c.hOrvane = kept;  // a plain colour's handle is only forgotten
    vzcore::ClearInstEffects(&c);
    EXPECT_EQ(c.hOrvane, nullptr);
    DisposeSFXHandle(kept);
    // nKind is still 0, and FreeColorInstSFX leaves the handle null all the same.
    c.hOrvane = NewSFXHandle(nullptr);
    FreeColorInstSFX(&c);
    EXPECT_EQ(c.hOrvane, nullptr);
    VisualizeRec v{};
    v.hEffects = _AllocHandle(8, "test", 5);
    FreeVisualizeInstSFX(&v);  // flag not set: untouched
    EXPECT_NE(v.hEffects, nullptr);
    v.bEffects = 1;
    FreeVisualizeInstSFX(&v);
    EXPECT_EQ(v.hEffects, nullptr);
    EXPECT_EQ(v.bEffects, 0);
}

}  // namespace
