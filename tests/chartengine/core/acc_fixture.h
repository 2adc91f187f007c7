// Shared host of the data-access tests: a graph whose data come from an
// in-memory sheet, either through the host's callbacks or copied into the
// cell store, so that one table of cases runs through both modes.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cellstore_fixture.h"
#include "graph.h"

namespace acctest {

enum class Mode { kHost, kStore };

inline const char *ModeName(Mode m) { return m == Mode::kHost ? "Host" : "Store"; }

// The host's data: values[row][column], refused cells, labels, the nine
// summary texts and nested category levels.
struct HostSheet {
    std::vector<std::vector<REAL>> values;
    std::set<std::pair<INT16, INT16>> refused;     // (row, column)
    std::vector<std::string> rowLabels, columnLabels;
    std::string summary[9];
    INT16 levels = 0;
    INT16 sizes[MD_MAX_LEVELS] = {};
    INT16 positions[MD_MAX_LEVELS] = {};
    INT16 counts[MD_MAX_LEVELS] = {};
    bool withPositions = false, withCounts = false;
    std::map<std::pair<INT16, std::vector<INT16>>, std::string> nestedLabels;  // (level, path)
    std::map<INT16, std::vector<std::string>> nestedInfo;                      // column -> texts
    std::map<INT16, std::vector<INT16>> nestedSpans;                           // column -> spans
    std::string longText;                         // every label when set
    std::vector<INT16> pagesAsked;
    bool refusePage = false;

    INT16 columns = 0;

    INT16 Rows() const { return static_cast<INT16>(values.size()); }
    INT16 Columns() const { return columns; }

    // A rows x columns sheet of distinct positive values r * 100 + c + 1
    // with labels "R<r>" and "C<c>".
    static HostSheet Grid(INT16 rows, INT16 columns) {
        HostSheet s;
        s.columns = columns;
        s.values.assign(rows, std::vector<REAL>(columns));
        for (INT16 r = 0; r < rows; ++r) {
            s.rowLabels.push_back("R" + std::to_string(r));
            for (INT16 c = 0; c < columns; ++c) s.values[r][c] = r * 100 + c + 1;
        }
        for (INT16 c = 0; c < columns; ++c) s.columnLabels.push_back("C" + std::to_string(c));
        const char *titles[9] = {"Title", "Sub", "Foot", "Series", "Groups", "Groups", "Y1", "Y2",
                                 "Series"};
        for (int i = 0; i < 9; ++i) s.summary[i] = titles[i];
        return s;
    }
};

inline INT16 Value(INT16 row, INT16 column, REAL *value, void *context) {
    const auto *s = static_cast<const HostSheet *>(context);
    if (row < 0 || column < 0 || row >= s->Rows() || column >= s->Columns() ||
        s->refused.count({row, column}))
        return 0;
    *value = s->values[row][column];
    return 1;
}

inline INT16 Copy(const std::string &text, char *buffer, INT16 size) {
    if (text.empty()) return 0;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
    return 1;
}

// Writes all 256 bytes without a terminator.
inline INT16 Overlong(char *buffer, INT16 size) {
    std::memset(buffer, 'x', static_cast<size_t>(size));
    return 1;
}

inline INT16 String(INT16 column, INT16 row, char *text, INT16 size, void *context) {
    const auto *s = static_cast<const HostSheet *>(context);
    if (!s->longText.empty()) return Overlong(text, size);
    if (column < 0 && row >= 0 && row < static_cast<INT16>(s->rowLabels.size()))
        return Copy(s->rowLabels[row], text, size);
    if (row == -1 && column >= 0 && column < static_cast<INT16>(s->columnLabels.size()))
        return Copy(s->columnLabels[column], text, size);
    if (row < -1 && column >= 0)
        return Copy("L" + std::to_string(-row) + "C" + std::to_string(column), text, size);
    return 0;
}

inline INT16 Summary(INT16 index, char *text, INT16 size, void *context) {
    const auto *s = static_cast<const HostSheet *>(context);
    if (!s->longText.empty()) return Overlong(text, size);
    return index >= 0 && index < 9 ? Copy(s->summary[index], text, size) : 0;
}

inline INT16 HostPage(INT16 page, INT16, void *context) {
    auto *s = static_cast<HostSheet *>(context);
    s->pagesAsked.push_back(page);
    return s->refusePage ? 0 : 1;
}

inline INT16 NestedLabel(const INT16 *positions, INT16 level, char *text, INT16 size,
                         void *context) {
    const auto *s = static_cast<const HostSheet *>(context);
    const std::vector<INT16> path(positions, positions + s->levels);
    auto it = s->nestedLabels.find({level, path});
    return it == s->nestedLabels.end() ? 0 : Copy(it->second, text, size);
}

inline INT16 NestedInfo(INT16 column, NestedCategoryInfo *info, void *context) {
    const auto *s = static_cast<const HostSheet *>(context);
    auto it = s->nestedInfo.find(column);
    if (it == s->nestedInfo.end()) return 0;
    if (!s->longText.empty()) {
        std::memset(info->entries, 'x', sizeof info->entries);  // no terminator anywhere
        return 1;
    }
    info->entries[0].nLevelCount = static_cast<INT16>(it->second.size());
    for (size_t k = 0; k < it->second.size() && k < MD_MAX_LEVELS; ++k)
        std::snprintf(info->entries[k].szText, sizeof info->entries[k].szText, "%s",
                      it->second[k].c_str());
    auto spans = s->nestedSpans.find(column);
    if (spans != s->nestedSpans.end())
        for (size_t k = 0; k < spans->second.size() && k < MD_MAX_LEVELS; ++k)
            info->entries[k].nSpan = spans->second[k];
    return 1;
}

// Every look array of the graph holds as many entries as its count says.
inline void ExpectArraysConsistent(Graph *g) {
    const auto fits = [](MEMHDL h, INT32 count, size_t size) {
        return !h || SizeOfHandle(h) >= 4 + count * static_cast<INT32>(size);
    };
    EXPECT_TRUE(fits(g->DLObj.serDepLook.handle, VarCount(g->DLObj.serDepLook), sizeof(SerDepLook)));
    EXPECT_TRUE(fits(g->DLObj.hiddenGroups.handle, VarCount(g->DLObj.hiddenGroups), sizeof(INT16)));
    const auto &looks = g->LObj.serTextLooks;
    EXPECT_TRUE(fits(looks.handle, VarCount(looks), sizeof(SerTextLook)));
    for (INT32 i = 0; i < VarCount(looks); ++i) {
        EXPECT_NE(looks.items[i].pLine, nullptr);
        EXPECT_NE(looks.items[i].pFont, nullptr);
    }
    const auto &colors = g->LObj.colors;
    for (INT32 i = 0; i < VarCount(colors); ++i) EXPECT_NE(static_cast<AreaInst *>(colors.items[i]), nullptr);
    const auto &borders = g->LObj.borders;
    for (INT32 i = 0; i < VarCount(borders); ++i) EXPECT_NE(static_cast<LineInst *>(borders.items[i]), nullptr);
    const auto &fonts = g->levelFonts;
    for (INT32 i = 0; i < VarCount(fonts); ++i) EXPECT_NE(static_cast<FontInst *>(fonts.items[i]), nullptr);
    EXPECT_TRUE(fits(colors.handle, VarCount(colors), sizeof(AreaInst *)));
    EXPECT_TRUE(fits(borders.handle, VarCount(borders), sizeof(LineInst *)));
    EXPECT_TRUE(fits(fonts.handle, VarCount(fonts), sizeof(FontInst *)));
    EXPECT_TRUE(fits(g->LObj.riserShapes.handle, VarCount(g->LObj.riserShapes), sizeof(INT16)));
    EXPECT_TRUE(fits(g->LObj.markerSymbols.handle, VarCount(g->LObj.markerSymbols), sizeof(INT32)));
    EXPECT_TRUE(fits(g->preCalcLines.handle, VarCount(g->preCalcLines), sizeof(PreCalcLine)));
}

// A DataAccess bound over the graph for one pass; unbound when it goes.
struct Bound {
    Graph *graph;
    DataAccess access{};
    INT16 status;

    explicit Bound(Graph *g, INT16 type = -1) : graph(g) {
        status = AccBindPath(type < 0 ? g->LObj.nTypeIndex : type, &g->LObj, &g->DLObj, &access,
                             &g->data.storage);
    }
    ~Bound() { AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &graph->data.storage); }
    Bound(const Bound &) = delete;
    Bound &operator=(const Bound &) = delete;

    DataAccess *operator->() { return &access; }
    DataAccess *get() { return &access; }
};

// A graph over a HostSheet in either mode.
class AccTest : public StoreTest {
protected:
    Graph *graph = nullptr;
    HostSheet sheet;

    void SetUp() override {
        StoreTest::SetUp();
        graph = AllocGraphPtr();
        ASSERT_NE(graph, nullptr);
    }

    void TearDown() override {
        FreeGraphPtr(graph);
        StoreTest::TearDown();
    }

    void SetType(const char *name) { SetGraphType(graph, GetGraphTypeIndexFromName(name), name); }

    // A fresh graph in place of the current one.
    void Renew() {
        FreeGraphPtr(graph);
        graph = AllocGraphPtr();
        ASSERT_NE(graph, nullptr);
    }

    // How the data look reads the sheet.
    void Layout(INT16 variant, INT16 down, INT16 transposed, INT16 reverseSeries, INT16 reverseGroups) {
        DataLook &dl = graph->DLObj;
        dl.nFormatVariant = variant;
        dl.bItemsDownRows = down;
        dl.bTransposed = transposed;
        dl.bReverseSeries = reverseSeries;
        dl.bReverseGroups = reverseGroups;
    }

    // Installs the sheet. In the cell store refused cells are empty and the
    // nested labels sit where the sheet keeps them (a group's base label is
    // its group label there).
    void Install(Mode mode) {
        GraphDataInfo info{};
        info.pfnValue = Value;
        info.pfnString = String;
        info.pfnSummary = Summary;
        info.pfnPage = HostPage;
        info.pfnNestedLabel = NestedLabel;
        info.pfnNestedInfo = NestedInfo;
        info.pContext = &sheet;
        info.nPages = 1;
        info.nRows = sheet.Rows();
        info.nColumns = sheet.Columns();
        info.nTransferCount = mode == Mode::kStore ? 1 : 0;
        info.nNestedLevels = sheet.levels;
        info.pLevelSizes = sheet.sizes;
        info.pLevelPositions = sheet.withPositions ? sheet.positions : nullptr;
        info.pLevelCounts = sheet.withCounts ? sheet.counts : nullptr;
        SetGraphDataInfo(graph, &info);
        if (mode != Mode::kStore) return;
        ASSERT_GT(graph->nDataSheetPage, 0);
        for (const auto &[row, column] : sheet.refused)
            InitCell(graph->nDataSheetPage, static_cast<INT16>(36 + row), static_cast<INT16>(3 + column));
        for (const auto &[key, text] : sheet.nestedLabels)
            SetGraphMDGroupsLabel(graph, key.first, key.second.data(), text.c_str());
    }

    // Runs `step` on a fresh graph made ready by `prepare`, under every
    // grant limit until it succeeds: each run answers 0 or 8 and leaves
    // whole arrays behind, and the limit is seen to bite.
    template <typename Prepare, typename Step>
    void AtEveryAllocation(Prepare prepare, Step step) {
        bool done = false;
        int failures = 0;
        for (int grants = 0; !done && grants < 1000; ++grants) {
            Renew();
            prepare();
            vzcore::SetHeapGrantLimit(grants);
            const INT16 status = step();
            vzcore::SetHeapGrantLimit(-1);
            ASSERT_TRUE(status == 0 || status == 8) << "grants " << grants << ": " << status;
            ExpectArraysConsistent(graph);
            done = status == 0;
            failures += status == 8;
        }
        EXPECT_TRUE(done);
        EXPECT_GT(failures, 0);
    }

    // Per-series records for n series, those in `hidden` hidden.
    void HideSeries(INT16 n, const std::set<INT16> &hidden) {
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, n));
        for (INT16 s = 0; s < n; ++s) graph->DLObj.serDepLook.items[s].bHidden = hidden.count(s);
    }

    void HideGroups(INT16 n, const std::set<INT16> &hidden) {
        ASSERT_TRUE(VarResize(graph->DLObj.hiddenGroups, n));
        for (INT16 g = 0; g < n; ++g) graph->DLObj.hiddenGroups.items[g] = hidden.count(g);
    }
};

}  // namespace acctest
