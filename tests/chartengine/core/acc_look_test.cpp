// The per-series look arrays: grown by copying existing entries, prepared
// for a number of risers, cut back to 64 entries, and kept whole when
// memory runs out.
#include "acc_fixture.h"

using namespace acctest;

namespace {

class Looks : public AccTest {
protected:
    GraphLook &look() { return graph->LObj; }

    std::vector<UINT16> Reds() {
        std::vector<UINT16> reds;
        for (INT32 i = 0; i < VarCount(look().colors); ++i) reds.push_back(look().colors.items[i].p->color.red);
        return reds;
    }

    // Empties the colour and per-series text-look arrays, as a chart file
    // or a failed look set-up can leave them.
    void EmptyArrays() {
        VarFreeAll(look().colors, FreeAreaInst);
        VarInit(look().colors, 0);
        for (INT32 i = 0; i < VarCount(look().serTextLooks); ++i) {
            FreeLineInst(look().serTextLooks.items[i].pLine);
            FreeFontInst(look().serTextLooks.items[i].pFont);
        }
        VarFree(look().serTextLooks);
        VarInit(look().serTextLooks, 0);
    }
};

// New colours copy colour i mod the old count, each with its own effects.
TEST_F(Looks, ColoursCopyCyclically) {
    ASSERT_EQ(BindColors(graph, 3), 0);
    for (INT16 i = 0; i < 3; ++i) look().colors.items[i].p->color.red = static_cast<UINT16>(1000 * (i + 1));
    AreaInst *second = look().colors.items[1];
    second->color.hOrvane = NewSFXHandle(nullptr);
    second->color.nKind = 2;
    ASSERT_EQ(BindColors(graph, 7), 0);
    EXPECT_EQ(Reds(), (std::vector<UINT16>{1000, 2000, 3000, 1000, 2000, 3000, 1000}));
    AreaInst *copy = look().colors.items[4];
    ASSERT_NE(copy->color.hOrvane, nullptr);
    EXPECT_NE(copy->color.hOrvane, second->color.hOrvane);
    EXPECT_EQ(std::memcmp(copy->color.hOrvane, second->color.hOrvane, SizeOfHandle(second->color.hOrvane)), 0);
    EXPECT_EQ(BindColors(graph, 5), 0);
    EXPECT_EQ(VarCount(look().colors), 7);
}

// An empty colour or text-look array starts from the engine's default
// instruments instead of dividing by its count.
TEST_F(Looks, EmptyArraysStartFromTheDefaults) {
    EmptyArrays();
    ASSERT_EQ(BindColors(graph, 2), 0);
    ASSERT_EQ(VarCount(look().colors), 2);
    for (INT32 i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(look().colors.items[i].p, &vzcore::StaticDefaultArea(), sizeof(AreaInst)), 0);
    ASSERT_EQ(BindSerDepLook(&look(), 2), 0);
    for (INT32 i = 0; i < 2; ++i) {
        const SerTextLook &t = look().serTextLooks.items[i];
        EXPECT_EQ(std::memcmp(t.pFont, &vzcore::StaticDefaultFont(), sizeof(FontInst)), 0);
        EXPECT_EQ(std::memcmp(t.pLine, &vzcore::StaticDefaultLine(), sizeof(LineInst)), 0);
    }
}

// New text looks copy the instruments of look i mod the old count and take
// the fixed words.
TEST_F(Looks, TextLooksCopyTheirInstruments) {
    SerTextLook &first = look().serTextLooks.items[0];
    first.pFont->nSize = 333;
    first.nSeriesItem3 = 9;
    ASSERT_EQ(BindSerDepLook(&look(), 3), 0);
    for (INT32 i = 1; i < 3; ++i) {
        const SerTextLook &t = look().serTextLooks.items[i];
        EXPECT_EQ(t.pFont->nSize, 333);
        EXPECT_NE(t.pFont, look().serTextLooks.items[0].pFont);
        EXPECT_EQ(t.nFlag, 1);
        EXPECT_EQ(t.nSettings[0], 12);
        EXPECT_EQ(t.nSettings[3], 12);
        EXPECT_EQ(t.nSeriesItem3, 0);
    }
}

TEST_F(Looks, PlainArraysAndLevelFonts) {
    ASSERT_EQ(VarCount(look().markerSymbols), 0);
    EXPECT_EQ(BindMarkerSymbols(graph, 4), 0);
    EXPECT_EQ(std::vector<INT32>(look().markerSymbols.items, look().markerSymbols.items + 4),
              (std::vector<INT32>(4, 65)));
    EXPECT_EQ(BindShapes(graph, 2), 0);
    EXPECT_EQ(look().riserShapes.items[1], 1);
    EXPECT_EQ(BindPreCalcLines(graph, 3), 0);
    EXPECT_EQ(VarCount(graph->preCalcLines), 3);

    struct {
        INT16 levels, fonts;
    } cases[] = {{1, 0}, {3, 2}, {40, 31}};
    look().fonts[kFont272].nSize = 150;
    for (const auto &c : cases) {
        graph->data.info.nNestedLevels = c.levels;
        EXPECT_EQ(BindLevelFonts(graph), 0);
        EXPECT_EQ(VarCount(graph->levelFonts), c.fonts);
    }
    EXPECT_EQ(graph->levelFonts.items[30].p->nSize, 150);
    graph->data.info.nNestedLevels = 0;
}

// Risers for five series of a one-series chart: every array covers them
// and new per-series records take the first one's riser look.
TEST_F(Looks, CreateRisersForFiveSeries) {
    sheet = HostSheet::Grid(1, 3);
    look().bColorBySeries = 1;
    HideSeries(1, {});
    for (INT16 w = 0; w < 13; ++w) graph->DLObj.serDepLook.items[0].riserLook[w] = static_cast<INT16>(w + 40);
    graph->DLObj.serDepLook.items[0].bSecondAxis = 1;
    Install(Mode::kHost);
    EXPECT_EQ(CreateRisers(graph, 5), 0);
    EXPECT_GE(VarCount(look().colors), 5);
    EXPECT_EQ(VarCount(look().borders), 10);
    EXPECT_EQ(VarCount(look().riserShapes), 5);
    EXPECT_EQ(VarCount(look().markerSymbols), 6);
    EXPECT_EQ(VarCount(graph->preCalcLines), 5);
    ASSERT_EQ(VarCount(graph->DLObj.serDepLook), 5);
    for (INT16 s = 1; s < 5; ++s) {
        const SerDepLook &r = graph->DLObj.serDepLook.items[s];
        EXPECT_EQ(std::memcmp(r.riserLook, graph->DLObj.serDepLook.items[0].riserLook, sizeof r.riserLook), 0);
        EXPECT_EQ(r.bSecondAxis, 0);
    }
    INT16 series = 0, groups = 0;
    GetSGCount(graph, 1, &series, &groups);
    EXPECT_EQ(series, 1);
    EXPECT_EQ(groups, 3);
    ExpectArraysConsistent(graph);
}

// Eighty series coloured by series are cut back to 64; per-series records
// are never cut below the series count. The risers are made for the
// larger count, so group flags are there for as many groups.
TEST_F(Looks, TrimToSixtyFour) {
    struct {
        const char *name;
        INT16 rows, columns, bySeries, engineClass, subType;
        INT32 colors, textLooks, records, borders, shapes, hiddenGroups;
    } cases[] = {
        {"80 series by series", 80, 2, 1, 2, 0, 64, 64, 64, 128, 64, 80},
        {"10 series by group", 10, 3, 0, 2, 0, 10, 10, 10, 20, 10, 10},
        {"3D, more groups than series", 4, 70, 0, 3, 2, 64, 64, 64, 128, 64, 64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        sheet = HostSheet::Grid(c.rows, c.columns);
        look().bColorBySeries = c.bySeries;
        look().nEngineClass = c.engineClass;
        look().nSubType = c.subType;
        Install(Mode::kHost);
        ASSERT_EQ(CreateRisers(graph, std::max(c.rows, c.columns)), 0);
        ASSERT_EQ(BindColors(graph, std::max(c.rows, c.columns)), 0);
        EXPECT_EQ(TrimVARARRAYS(graph), 0);
        EXPECT_EQ(VarCount(look().colors), c.colors);
        EXPECT_EQ(VarCount(look().serTextLooks), c.textLooks);
        EXPECT_EQ(VarCount(graph->DLObj.serDepLook), c.records);
        EXPECT_EQ(VarCount(look().borders), c.borders);
        EXPECT_EQ(VarCount(look().riserShapes), c.shapes);
        EXPECT_EQ(VarCount(look().markerSymbols), 1);
        EXPECT_EQ(VarCount(graph->DLObj.hiddenGroups), c.hiddenGroups);
        ExpectArraysConsistent(graph);
    }
    look().bOneShape = 1;
    EXPECT_EQ(TrimRiserShapes(&look(), 64), 0);
    EXPECT_EQ(VarCount(look().riserShapes), 1);
    EXPECT_EQ(TrimBorders(&look(), 500), 0);
    EXPECT_EQ(VarCount(look().borders), 128);
}

// ---- Out of memory -------------------------------------------------------

TEST_F(Looks, OutOfMemoryWhileCreatingRisers) {
    AtEveryAllocation(
        [&] {
            sheet = HostSheet::Grid(2, 3);
            sheet.levels = 3;
            sheet.sizes[0] = 3;
            look().bColorBySeries = 1;
            HideSeries(2, {1});
            Install(Mode::kHost);
        },
        [&] { return CreateRisers(graph, 6); });
}

TEST_F(Looks, OutOfMemoryWhileTrimming) {
    AtEveryAllocation(
        [&] {
            sheet = HostSheet::Grid(80, 70);
            look().bColorBySeries = 1;
            Install(Mode::kHost);
            ASSERT_EQ(CreateRisers(graph, 80), 0);
        },
        [&] { return TrimVARARRAYS(graph); });
}

}  // namespace
