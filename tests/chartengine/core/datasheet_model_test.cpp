// Randomized model checks: the data sheet, the font master and the
// text-chart boxes and texts, each run against a small standard-library
// model and compared after every operation.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <strings.h>
#include <vector>

#include "cellstore_fixture.h"
#include "graph_fixture.h"

namespace {

// Fixed seeds make a failure repeatable. The standard leaves the algorithm of
// uniform_int_distribution open, so another standard library may draw a different sequence from
// the same seed.
constexpr unsigned kSeeds[] = {1, 7, 42, 2026};
constexpr int kSteps = 2000;

// All draws of a run come from this one generator. Adding or dropping a draw anywhere changes
// every later step of that seed.
struct Rng {
    std::mt19937 gen;
    explicit Rng(unsigned seed) : gen(seed) {}
    int In(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    // True for the draws 0 to percent - 1 out of 100, so 0 never happens and 100 always does.
    bool Chance(int percent) { return In(0, 99) < percent; }
    // Texts around the 255 characters a reader gets back, 8-bit bytes too.
    std::string Text() {
        // Half of the texts are short; the others are picked from lengths on both sides of the
        // reader's limit.
        static constexpr int kLengths[] = {0, 1, 254, 255, 256, 300, 1000};
        const int length = Chance(50) ? In(0, 20) : kLengths[In(0, 6)];
        std::string s;
        // Zero is left out, so c_str() passes the whole text and its length is the one logged.
        for (int i = 0; i < length; ++i) s += static_cast<char>(In(1, 255));
        return s;
    }
};

// ---- Data sheet -------------------------------------------------------------

// The last series and the last group still on the sheet.
constexpr INT16 kLastSeries = INT16_MAX - 36, kLastGroup = INT16_MAX - 3;

// The type numbers are those stored in a VdmCell, which CompareCells checks directly. GetCellType
// uses other codes, translated in op 10 of Step.
struct ModelCell {
    int type = 0;  // 0 empty, 2 real, 3 text
    std::string text;
    REAL value = 0.0;
};

using Pos = std::pair<INT16, INT16>;
using GetPos = void (*)(Graph *, INT16 *, INT16 *);
using SetPos = void (*)(Graph *, INT16, INT16);
using SetText = INT16 (*)(Graph *, const char *);
using GetText = INT16 (*)(Graph *, char *);

// The nine data-look positions, in the data look's order.
const GetPos kGetPos[] = {DLGetTitlePos,       DLGetSubTitlePos,     DLGetFootNotePos,
                          DLGetSeriesTitlePos, DLGetGroupsTitlePos,  DLGetY1TitlePos,
                          DLGetY2TitlePos,     DLGetSeriesHeaderPos, DLGetGroupsHeaderPos};
// This table, kGetPos and kStandardPos share one index, so an entry added or moved in one has to
// be moved in all of them.
const SetPos kSetPos[] = {DLSetTitlePos,       DLSetSubTitlePos,     DLSetFootNotePos,
                          DLSetSeriesTitlePos, DLSetGroupsTitlePos,  DLSetY1TitlePos,
                          DLSetY2TitlePos,     DLSetSeriesHeaderPos, DLSetGroupsHeaderPos};
// The last two pairs are where the labels begin: series labels go down from row 36, column 2, and
// group labels go right from row 35, column 3.
const Pos kStandardPos[] = {{1, 1}, {2, 1}, {3, 1}, {5, 1}, {4, 2}, {2, 2}, {3, 2}, {36, 2}, {35, 3}};
// Covers only the first seven positions, in the same order; the two label starts have no text
// setter of this form.
const SetText kSetSummary[] = {SetGraphTitle,       SetGraphSubTitle,    SetGraphFootNote,
                               SetGraphSeriesTitle, SetGraphGroupsTitle, SetGraphY1AxisTitle,
                               SetGraphY2AxisTitle};
const GetText kGetSummary[] = {GetGraphTitle,       GetGraphSubTitle,    GetGraphFootNote,
                               GetGraphSeriesTitle, GetGraphGroupsTitle, GetGraphY1AxisTitle,
                               GetGraphY2AxisTitle};
constexpr int kSummaries = 7;
constexpr int kSeriesHeader = 7, kGroupsHeader = 8;

// Holds what the sheet should contain. The map has an entry only for cells that are not empty, so
// a missing key means an empty cell, while pos and range mirror the positions and the range in the
// graph's data look.
struct SheetModel {
    std::map<Pos, ModelCell> cells;
    std::array<Pos, 9> pos;
    std::array<INT16, 4> range;  // first row, first column, last row, last column
    INT16 rows = 0, columns = 0;

    // With 3 rows and 4 columns this gives {36, 3, 38, 6}. With no rows the last row is 35, one
    // before the first.
    void Standardize() { range = {36, 3, static_cast<INT16>(35 + rows), static_cast<INT16>(2 + columns)}; }
    void EnsureStandard() {
        // Only the start of the range decides. A range set to begin at row 36, column 3 keeps its
        // odd end, and the model has to keep it too.
        if (range[0] != 36 || range[1] != 3) Standardize();
    }
    bool Good() const {
        // The last row and column take no part in the verdict, as in EnsureStandard.
        if (range[0] != 36 || range[1] != 3) return false;
        for (int i = 0; i < 9; ++i)
            if (pos[i] != kStandardPos[i]) return false;
        return true;
    }
    const ModelCell &At(Pos p) const {
        // Static, so the returned reference stays valid. Looking up with operator[] instead would
        // insert empty cells and spoil the rule that the map holds only filled ones.
        static const ModelCell kEmpty;
        const auto it = cells.find(p);
        return it == cells.end() ? kEmpty : it->second;
    }
    // A null text empties the cell.
    void PutText(Pos p, const std::string *text) {
        if (!text) {
            cells.erase(p);
        } else {
            // An empty string is still a text cell of type 3; only a null pointer makes the cell
            // empty.
            cells[p] = {3, *text, 0.0};
        }
    }
};

// What a reader gets back from a text cell: at most 255 characters.
std::string Cut(const std::string &s) { return s.substr(0, VDM_TEXT_BYTES - 1); }

// Runs each operation on the graph and on the model side by side. Step applies one and checks its
// result, Compare checks range and positions after every step, and CompareCells reads the stored
// cells now and then.
class SheetModelTest : public StoreTest {
protected:
    Graph *graph = nullptr;
    SheetModel model;
    // Exactly the reader's buffer size on the heap, so an overrun is caught.
    std::unique_ptr<char[]> buffer{new char[VDM_TEXT_BYTES]};

    void SetUp() override {
        StoreTest::SetUp();
        graph = AllocGraphPtr();
        ASSERT_NE(graph, nullptr);
        GraphDataInfo info{};
        info.nRows = model.rows = 3;
        info.nColumns = model.columns = 4;
        // Asks for the transfer with no callbacks set, which gives an empty sheet in the standard
        // layout.
        info.nTransferCount = 1;
        SetGraphDataInfo(graph, &info);
        ASSERT_GT(graph->nDataSheetPage, 0);
        model.Standardize();
        for (int i = 0; i < 9; ++i) {
            Pos p;
            // The starting positions are taken from the graph, so the model assumes nothing about
            // them before a setter has run.
            kGetPos[i](graph, &p.first, &p.second);
            model.pos[i] = p;
        }
    }

    void TearDown() override {
        FreeGraphPtr(graph);
        StoreTest::TearDown();
    }

    std::string Read(INT16 (*getter)(Graph *, INT16, char *), INT16 index, INT16 *result) {
        // Wipes the result of the call before, so a getter that writes nothing cannot pass on
        // leftover text.
        std::memset(buffer.get(), 'x', VDM_TEXT_BYTES);
        *result = getter(graph, index, buffer.get());
        return buffer.get();
    }

    // Most indexes fall in 0 to 40, so that operations meet in the same cells. The others probe
    // negative numbers, the last valid index, the one after it and INT16_MAX.
    static INT16 Index(Rng &rng, INT16 last) {
        switch (rng.In(0, 9)) {
        case 0: return static_cast<INT16>(rng.In(-3, -1));
        case 1: return rng.Chance(50) ? last : static_cast<INT16>(last + 1);
        case 2: return INT16_MAX;
        default: return static_cast<INT16>(rng.In(0, 40));
        }
    }
    static bool OnSheet(INT16 index, INT16 last) { return index >= 0 && index <= last; }

    void Step(Rng &rng, std::string &log);
    void Compare(const std::string &log);
    void CompareCells(const std::string &log);
};

void SheetModelTest::Step(Rng &rng, std::string &log) {
    ScaleSettings &y1 = graph->DLObj.scales[1];
    // Set again before every step, so that a reset to zero can be blamed on this step alone. The
    // flag forgets records whether the operation should cause one.
    y1.fRawMin = 1.5;
    y1.fRawMax = 2.5;
    bool forgets = false;
    const std::string text = rng.Text();
    const std::string *maybe = rng.Chance(10) ? nullptr : &text;
    const INT16 s = Index(rng, kLastSeries), g = Index(rng, kLastGroup);
    // Worked out before the indexes are checked. For s = 32767 the sum 32803 does not fit an
    // INT16, so value means something only while valueOnSheet holds.
    const Pos value{static_cast<INT16>(36 + s), static_cast<INT16>(3 + g)};
    const bool valueOnSheet = OnSheet(s, kLastSeries) && OnSheet(g, kLastGroup);
    const int op = rng.In(0, 13);
    // Written before the call, so every failure message names the operation and its arguments.
    log = "op " + std::to_string(op) + " s " + std::to_string(s) + " g " + std::to_string(g) +
          " len " + (maybe ? std::to_string(text.size()) : "null");
    // Both start at 0. A case that breaks early for an index off the sheet thereby demands that
    // the call answered 0.
    INT16 r = 0, want = 0;
    switch (op) {
    case 0: {  // summary text
        const int i = rng.In(0, kSummaries - 1);
        r = kSetSummary[i](graph, maybe ? maybe->c_str() : nullptr);
        want = 1;
        // Setting a title puts its position back to the standard one, even when a null text only
        // empties the cell.
        model.pos[i] = kStandardPos[i];
        model.PutText(kStandardPos[i], maybe);
        break;
    }
    case 1: {
        const int i = rng.In(0, kSummaries - 1);
        std::memset(buffer.get(), 'x', VDM_TEXT_BYTES);
        r = kGetSummary[i](graph, buffer.get());
        want = 1;
        // Only the subtitle and footnote getters restore their position. The others leave a moved
        // position alone, yet still read the standard cell.
        if (i == 1 || i == 2) model.pos[i] = kStandardPos[i];
        EXPECT_EQ(std::string(buffer.get()), Cut(model.At(kStandardPos[i]).text)) << log;
        break;
    }
    case 2:
    case 3: {  // series or group label
        const bool series = op == 2;
        const INT16 index = series ? s : g;
        r = series ? SetGraphSeriesLabel(graph, index, maybe ? maybe->c_str() : nullptr)
                   : SetGraphGroupsLabel(graph, index, maybe ? maybe->c_str() : nullptr);
        // Off the sheet the call must change nothing, so the model is left as it is.
        if (!OnSheet(index, series ? kLastSeries : kLastGroup)) break;
        want = 1;
        // A label setter restores both the range and the start position of its own kind of label;
        // the other kind's position stays where it was.
        model.EnsureStandard();
        model.pos[series ? kSeriesHeader : kGroupsHeader] = kStandardPos[series ? kSeriesHeader : kGroupsHeader];
        model.PutText(series ? Pos{static_cast<INT16>(36 + index), 2} : Pos{35, static_cast<INT16>(3 + index)}, maybe);
        break;
    }
    case 4:
    case 5: {
        const bool series = op == 4;
        const INT16 index = series ? s : g;
        const std::string got = Read(series ? GetGraphSeriesLabel : GetGraphGroupsLabel, index, &r);
        // The reader has to hand back an empty string here, not leave the buffer untouched.
        if (!OnSheet(index, series ? kLastSeries : kLastGroup)) {
            EXPECT_EQ(got, "") << log;
            break;
        }
        want = 1;
        const Pos p = series ? Pos{static_cast<INT16>(36 + index), 2} : Pos{35, static_cast<INT16>(3 + index)};
        EXPECT_EQ(got, Cut(model.At(p).text)) << log;
        break;
    }
    case 6: {  // value, or emptied through the pointer form
        // Eighths are exact in binary, so the value read back can be compared with equality.
        const REAL v = rng.In(-1000, 1000) / 8.0;
        const bool empty = rng.Chance(10);
        r = empty ? _SetGraphRowColData(graph, s, g, nullptr) : SetGraphRowColData(graph, s, g, v);
        if (!valueOnSheet) break;
        want = 1;
        forgets = true;
        // The number setter brings the range back but, unlike the label setters, touches none of
        // the nine positions.
        model.EnsureStandard();
        if (empty) {
            model.cells.erase(value);
        } else {
            model.cells[value] = {2, "", v};
        }
        break;
    }
    case 7:
        // Differs from the number setter: it forgets the raw limits too, but a moved range stays
        // moved, so the model calls no EnsureStandard here.
        r = SetGraphRowColString(graph, s, g, maybe ? maybe->c_str() : nullptr);
        if (!valueOnSheet) break;
        want = 1;
        forgets = true;
        model.PutText(value, maybe);
        break;
    case 8: {
        REAL got = -99.0;
        r = GetGraphRowColData(graph, s, g, &got);
        if (!valueOnSheet) break;
        // Reading a number also resets the raw limits, even when the cell turns out empty or holds
        // text. An index off the sheet leaves them alone.
        forgets = true;
        const ModelCell &cell = model.At(value);
        want = cell.type == 2;
        if (want) {
            EXPECT_EQ(got, cell.value) << log;
        }
        break;
    }
    case 9: {
        std::memset(buffer.get(), 'x', VDM_TEXT_BYTES);
        r = GetGraphRowColString(graph, s, g, buffer.get());
        // One branch is a temporary, so the conditional yields a copy, and binding it to the const
        // reference keeps that copy alive until the end of the case.
        const ModelCell &cell = valueOnSheet ? model.At(value) : ModelCell{};
        want = cell.type == 3;
        if (cell.type != 2) {  // a real one reads as its formatted number
            EXPECT_EQ(std::string(buffer.get()), Cut(cell.text)) << log;
        }
        break;
    }
    case 10: {
        r = GetCellType(graph, s, g);
        const int type = valueOnSheet ? model.At(value).type : 0;
        // Translates the stored codes into the answers of GetCellType: 2 becomes 0, 3 becomes 1
        // and everything else 2.
        want = type == 2 ? 0 : type == 3 ? 1 : 2;
        break;
    }
    case 11: {  // a range anywhere; the label and value setters bring it back
        INT16 b[4];
        // The four numbers are independent, so the last row may lie before the first; the range is
        // expected back exactly as given.
        for (INT16 &x : b) x = static_cast<INT16>(rng.In(1, 60));
        r = SetDataRange(graph, &b[0], &b[1], &b[2], &b[3]);
        want = 1;
        model.range = {b[0], b[1], b[2], b[3]};
        break;
    }
    case 12: {  // a position moved elsewhere
        const int i = rng.In(0, 8);
        const Pos p{static_cast<INT16>(rng.In(1, 50)), static_cast<INT16>(rng.In(1, 50))};
        kSetPos[i](graph, p.first, p.second);
        model.pos[i] = p;
        break;
    }
    case 13: {  // new host counts, layout re-established on the same page
        const INT16 page = graph->nDataSheetPage;
        // The counts go straight into the graph's record, without SetGraphDataInfo, so that only
        // InitSendData acts on them.
        graph->data.info.nRows = model.rows = static_cast<INT16>(rng.In(0, 40));
        graph->data.info.nColumns = model.columns = static_cast<INT16>(rng.In(0, 40));
        r = InitSendData(graph);
        want = page;
        // The range follows the new counts, while cells and positions stay in the model: the call
        // must not clear the sheet.
        model.Standardize();
        break;
    }
    default: break;
    }
    EXPECT_EQ(r, want) << log;
    // Only the value calls of ops 6, 7 and 8 with both indexes on the sheet may have cleared the
    // limits; any other step has to leave 1.5 and 2.5.
    EXPECT_EQ(y1.fRawMin, forgets ? 0.0 : 1.5) << log;
    EXPECT_EQ(y1.fRawMax, forgets ? 0.0 : 2.5) << log;
}

void SheetModelTest::Compare(const std::string &log) {
    INT16 range[4];
    ASSERT_EQ(GetDataRange(graph, &range[0], &range[1], &range[2], &range[3]), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(range[i], model.range[i]) << log << " range " << i;
    for (int i = 0; i < 9; ++i) {
        Pos p;
        kGetPos[i](graph, &p.first, &p.second);
        EXPECT_EQ(p, model.pos[i]) << log << " position " << i;
    }
    // Checks the library's own verdict on the layout against the model's, which matters after ops
    // 11 and 12 have moved things.
    EXPECT_EQ(GoodDLObj(graph), model.Good() ? 1 : 0) << log;
}

// Every cell the model holds, straight from the store, and the store's
// cells of the sheet's busy corner that the model says are empty.
void SheetModelTest::CompareCells(const std::string &log) {
    const INT16 page = graph->nDataSheetPage;
    for (const auto &[p, want] : model.cells) {
        const VdmCell cell = Cell(page, p.first, p.second);
        ASSERT_EQ(cell.type, want.type) << log << " cell " << p.first << "," << p.second;
        REAL stored;  // the cell is packed
        // Copied out because EXPECT_EQ takes its arguments by reference, which does not suit a
        // field of a packed struct.
        std::memcpy(&stored, &cell.data, sizeof stored);
        if (want.type == 2) {
            EXPECT_EQ(stored, want.value) << log;
        } else {
            // The store keeps the text in full, so it is compared without Cut; only the readers
            // shorten it to 255 characters.
            EXPECT_EQ(std::string(cell.data.pText), want.text) << log;
        }
    }
    // The common indexes 0 to 40 reach rows 36 to 76 and columns 3 to 43, all inside this area.
    // Stray writes further out are not looked for.
    for (INT16 row = 1; row <= 80; ++row)
        for (INT16 col = 1; col <= 45; ++col)
            if (!model.cells.count({row, col})) {
                EXPECT_EQ(Cell(page, row, col).type, 0) << log << " cell " << row << "," << col;
            }
}

TEST_F(SheetModelTest, RandomOperationsMatchTheModel) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng rng(seed);
        std::string log;
        for (int step = 0; step < kSteps && !HasFatalFailure(); ++step) {
            Step(rng, log);
            Compare(log);
            // Reading 80 * 45 = 3600 cells is costly, so it is done once in 250 steps.
            if (step % 250 == 249) CompareCells(log);
            // Stops at the first difference, since model and graph have parted and later messages
            // would only mislead.
            if (HasFailure()) return;
        }
        CompareCells(log);
        // The next seed starts from an empty sheet in the standard layout.
        CleanPage(graph->nDataSheetPage);
        model.cells.clear();
        // Emptying the titles also puts back their seven positions, which the random steps may
        // have moved.
        for (int i = 0; i < kSummaries; ++i) kSetSummary[i](graph, nullptr);
        for (int i = 0; i < 9; ++i) model.pos[i] = kStandardPos[i];
        // The two label starts come back only through the label setters, which restore the range
        // as well; the model follows in the next lines.
        SetGraphSeriesLabel(graph, 0, nullptr);
        SetGraphGroupsLabel(graph, 0, nullptr);
        model.EnsureStandard();
        Compare("reset");
    }
}


// ---- Font master ------------------------------------------------------------

struct ModelFont {
    // Kept as the table keeps it, cut to 31 characters.
    std::string name;
    BYTE style1, style2;
};

// Models two separate lists of the font master: the description table, searched by exact name and
// styles, and the old-name slots, whose texts lie one after another in a name pool.
class FontModelTest : public GraphTest {
protected:
    std::vector<ModelFont> fonts;       // the description table
    std::vector<std::string> oldNames;  // old-name slots in use, in order
    INT32 nextOffset = 1;               // where the next pool name goes

    // Face names up to and past the 31 characters a record keeps.
    std::string Name(Rng &rng) {
        // The three spellings of Arial are different fonts in the description table but one old
        // name. The three long names share their first 31 characters, so they are one face in the
        // table but three old names.
        static const std::string kNames[] = {"Arial",  "arial", "ARIAL", "Times New Roman",
                                             "Courier", "",     std::string(31, 'W'),
                                             std::string(32, 'W'), std::string(40, 'W') + "x"};
        return kNames[rng.In(0, 8)];
    }

    static FontNameInfo Info(const std::string &name, BYTE s1, BYTE s2) {
        FontNameInfo info{};
        // A 32-character name fills the field without a terminator.
        std::memcpy(info.szFaceName, name.data(), std::min(name.size(), sizeof info.szFaceName));
        info.bStyle1 = s1;
        info.bStyle2 = s2;
        return info;
    }

    // Passing a negative s1 searches by name alone and ignores s2. The first match wins, which
    // matters when one face is stored with several styles.
    INT16 ModelFind(const std::string &name, int s1, int s2) const {
        const std::string face = name.substr(0, 31);
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i].name == face && (s1 < 0 || (fonts[i].style1 == s1 && fonts[i].style2 == s2)))
                return static_cast<INT16>(i);
        return -1;
    }

    // An empty name is the pool's leading NUL; others go one NUL apart.
    INT32 PoolOffset(const std::string &name) {
        if (name.empty()) return 0;
        // Starting at 1, "Arial" gets offset 1 and the next name 1 + 5 + 1 = 7. Each call moves
        // the offset on, so call it exactly once for each name that goes into the pool.
        const INT32 offset = nextOffset;
        nextOffset += static_cast<INT32>(name.size()) + 1;
        return offset;
    }

    // The search ignores case and keeps the first spelling: "ARIAL" after "Arial" gives the old
    // slot and adds nothing to the pool.
    INT16 ModelOldIndex(const std::string &name) {
        for (size_t i = 0; i < oldNames.size(); ++i)
            if (strcasecmp(oldNames[i].c_str(), name.c_str()) == 0) return static_cast<INT16>(i);
        oldNames.push_back(name);
        PoolOffset(name);
        return static_cast<INT16>(oldNames.size() - 1);
    }

    void Compare(const std::string &log) {
        const FontMaster *m = graph->pFontMaster;
        ASSERT_EQ(GetFontMasterCount(graph->pFontMaster), static_cast<INT16>(fonts.size())) << log;
        for (size_t i = 0; i < fonts.size(); ++i) {
            EXPECT_EQ(std::string(m->fontInfoTbl[i].szFaceName), fonts[i].name) << log;
            EXPECT_EQ(m->fontInfoTbl[i].bStyle1, fonts[i].style1) << log;
            EXPECT_EQ(m->fontInfoTbl[i].bStyle2, fonts[i].style2) << log;
            EXPECT_EQ(m->fontInfoTbl[i].bNew, 1) << log;
        }
        // Slots come four at a time; names read back from the pool.
        const size_t slots = (oldNames.size() + 3) / 4 * 4;
        ASSERT_EQ(static_cast<size_t>(m->fontNameInfoCount), slots) << log;
        for (size_t i = 0; i < slots; ++i) {
            const OldFontNameInfo &slot = m->fontNameInfoTbl[i];
            // The lowest flag bit marks a slot in use. The name cannot serve for that, because an
            // empty name is a valid entry.
            ASSERT_EQ(slot.bFlags & 1, i < oldNames.size() ? 1 : 0) << log;
            if (i < oldNames.size()) {
                EXPECT_EQ(std::string(m->pNamePool + slot.oName), oldNames[i]) << log << " slot " << i;
            }
        }
    }
};

TEST_F(FontModelTest, RandomOperationsMatchTheModel) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        FreeGraphPtr(graph);  // every seed starts from a new graph's table
        graph = AllocGraphPtr();
        ASSERT_NE(graph, nullptr);
        // A new graph's table already holds Arial with both styles 0, so the first font added gets
        // index 1.
        fonts = {{"Arial", 0, 0}};
        oldNames.clear();
        nextOffset = 1;
        Rng rng(seed);
        for (int step = 0; step < kSteps; ++step) {
            const std::string name = Name(rng);
            const BYTE s1 = static_cast<BYTE>(rng.In(0, 2)), s2 = static_cast<BYTE>(rng.In(0, 1));
            const FontNameInfo info = Info(name, s1, s2);
            const int op = rng.In(0, 5);
            const std::string log = "op " + std::to_string(op) + " name '" + name + "' " +
                                    std::to_string(s1) + "/" + std::to_string(s2);
            FontMaster *m = graph->pFontMaster;
            switch (op) {
            case 0: {
                INT16 want = ModelFind(name, s1, s2);
                // A description already in the table gives its index back; only a new one is
                // appended at the end.
                if (want < 0) {
                    fonts.push_back({name.substr(0, 31), s1, s2});
                    want = static_cast<INT16>(fonts.size() - 1);
                }
                EXPECT_EQ(AddFontToFontMaster(m, &info), want) << log;
                break;
            }
            case 1: EXPECT_EQ(GetIndexFromFontInfo(m, &info), ModelFind(name, s1, s2)) << log; break;
            case 2:
                // The search by name refuses anything over 31 characters instead of cutting it. 32
                // W's are not found here, though the search by description finds the same font.
                EXPECT_EQ(GetIndexFromFontName(m, name.c_str()),
                          name.size() > 31 ? -1 : ModelFind(name, -1, 0)) << log;
                break;
            case 3: {
                // Goes two below the first index and two past the last, to test both ends.
                const INT16 index = static_cast<INT16>(rng.In(-2, static_cast<int>(fonts.size()) + 1));
                const FontNameInfo *got = GetFontInfoFromIndex(m, index);
                const bool inside = index >= 0 && index < static_cast<INT16>(fonts.size());
                EXPECT_EQ(got != nullptr, inside) << log << " index " << index;
                if (inside) {
                    EXPECT_EQ(got, GetFontNameFromIndex(m, index)) << log;
                }
                break;
            }
            case 4: EXPECT_EQ(GetOldIndexFromFontName(m, name.c_str()), ModelOldIndex(name)) << log; break;
            default: {  // a pool name no slot names
                // This call appends without searching, so a repeated name takes new room in the
                // pool. No slot is added, but the offsets of all later names move on.
                const INT32 want = PoolOffset(name);
                EXPECT_EQ(AddOldFontName(m, name.c_str()), want) << log;
                break;
            }
            }
            Compare(log);
            if (HasFailure()) return;
        }
    }
}

// A name filling the whole face field is kept cut to 31 characters and is
// found again by the same description, so it is stored once.
TEST_F(FontModelTest, FullLengthFaceNameIsStoredOnce) {
    const FontNameInfo info = Info(std::string(32, 'W'), 1, 0);
    const INT16 first = AddFontToFontMaster(graph->pFontMaster, &info);
    EXPECT_EQ(first, 1);
    // The second call must recognise the cut name in the table; comparing it with the uncut field
    // would add a copy each time.
    EXPECT_EQ(AddFontToFontMaster(graph->pFontMaster, &info), first);
    EXPECT_EQ(GetFontMasterCount(graph->pFontMaster), 2);
    EXPECT_EQ(std::string(GetFontInfoFromIndex(graph->pFontMaster, first)->szFaceName),
              std::string(31, 'W'));
}

// An empty old name keeps its slot empty when further names follow.
TEST_F(FontModelTest, EmptyOldNameIsNotOverwritten) {
    FontMaster *m = graph->pFontMaster;
    EXPECT_EQ(GetOldIndexFromFontName(m, "Arial"), 0);
    // The empty name takes a slot but no room in the pool, as its offset is that of the leading
    // NUL.
    EXPECT_EQ(GetOldIndexFromFontName(m, ""), 1);
    EXPECT_EQ(GetOldIndexFromFontName(m, "Courier"), 2);
    EXPECT_EQ(std::string(m->pNamePool + m->fontNameInfoTbl[1].oName), "");
    EXPECT_EQ(std::string(m->pNamePool + m->fontNameInfoTbl[2].oName), "Courier");
    const INT32 offset = m->fontNameInfoTbl[2].oName;  // the slot is packed
    // One leading NUL, then "Arial" with its terminator: 1 + 6 = 7.
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(GetOldIndexFromFontName(m, ""), 1);
}

// ---- Text-chart boxes and texts --------------------------------------------

struct ModelBox {
    // text is -1 when the box refers to none. own starts as the number AddBox returned and is
    // updated after deletions only for boxes of kind kTCTextBox.
    INT16 kind, text, own;
};

// Boxes and texts refer to each other by index, so each deletion has to renumber both lists. The
// model repeats that with plain vectors and Compare checks every link.
class TextChartModelTest : public GraphTest {
protected:
    std::vector<ModelBox> boxes;
    std::vector<INT16> texts;  // each text's box

    // A reference to a deleted element refers to nothing; later ones move down.
    static void Renumber(INT16 &ref, INT16 deleted) {
        // Deleting element 2 turns the references 1, 2, 3 into 1, -1, 2. A reference of -1 stays
        // as it is, because deleted is never negative here.
        if (ref == deleted) ref = -1;
        else if (ref > deleted) --ref;
    }

    void ModelDeleteText(INT16 t) {
        // Also catches the -1 of a text box that owns no text, so ModelDeleteBox may pass it on
        // unchecked.
        if (t < 0 || t >= static_cast<INT16>(texts.size())) return;
        texts.erase(texts.begin() + t);
        for (ModelBox &b : boxes) Renumber(b.text, t);
    }

    bool ModelDeleteBox(INT16 b) {
        if (b < 0 || b >= static_cast<INT16>(boxes.size())) return false;
        // Has to come before the erase, while boxes[b] is still the box being deleted. A text box
        // takes its text with it; other kinds only refer to theirs and leave it in place.
        if (boxes[b].kind == kTCTextBox) ModelDeleteText(boxes[b].text);
        boxes.erase(boxes.begin() + b);
        // Boxes from b on have moved down by one, so the own index of each text box among them is
        // set to its new place.
        for (size_t i = b; i < boxes.size(); ++i)
            if (boxes[i].kind == kTCTextBox) boxes[i].own = static_cast<INT16>(i);
        for (INT16 &t : texts) Renumber(t, b);
        return true;
    }

    void Compare(const std::string &log) {
        ASSERT_EQ(graph->nTCBoxes, static_cast<INT16>(boxes.size())) << log;
        ASSERT_EQ(graph->nTCTexts, static_cast<INT16>(texts.size())) << log;
        // The graph keeps a count beside each list, and the two have to stay equal.
        EXPECT_EQ(VarCount(graph->tcBoxes), graph->nTCBoxes) << log;
        EXPECT_EQ(VarCount(graph->tcTexts), graph->nTCTexts) << log;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const TCBox &box = graph->tcBoxes.items[i];
            EXPECT_EQ(box.nKind, boxes[i].kind) << log << " box " << i;
            EXPECT_EQ(box.nTextIndex, boxes[i].text) << log << " box " << i;
            EXPECT_EQ(box.nOwnIndex, boxes[i].own) << log << " box " << i;
            EXPECT_NE(box.pArea, nullptr) << log;  // a survivor keeps its instruments
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(graph->tcTexts.items[i].nBoxIndex, texts[i]) << log << " text " << i;
            EXPECT_NE(graph->tcTexts.items[i].hText, nullptr) << log;
        }
    }
};

TEST_F(TextChartModelTest, RandomOperationsMatchTheModel) {
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng rng(seed);
        while (graph->nTCBoxes) DeleteTCBox(graph, 0);
        while (graph->nTCTexts) DeleteTCText(graph, 0);
        // Cleared to match the graph, whose lists were emptied above by deleting element 0 until
        // none was left.
        boxes.clear();
        texts.clear();
        for (int step = 0; step < kSteps; ++step) {
            const int op = rng.In(0, 5);
            const INT16 nb = static_cast<INT16>(boxes.size()), nt = static_cast<INT16>(texts.size());
            std::string log = "op " + std::to_string(op);
            // Ops that find their list full fall through to a deletion: with 40 boxes, ops 0 and 1
            // delete a text, and with 40 texts, op 2 deletes a box. Both lists therefore stay at
            // 40 or below.
            if (op <= 1 && nb < 40) {  // a box: 0-11 shows a text, 12 owns one, 13-21 graph
                const INT16 kind = static_cast<INT16>(rng.In(0, 21));
                // With no texts yet the range is -1 to -1, so the box refers to none. Several
                // boxes may pick the same text, and deleting it must clear all of their
                // references.
                const INT16 text = kind <= kTCTextBox ? static_cast<INT16>(rng.In(-1, nt - 1)) : -1;
                boxes.push_back({kind, text, AddBox(kind, text)});
            } else if (op == 2 && nt < 40) {
                texts.push_back(static_cast<INT16>(rng.In(-1, nb - 1)));
                AddText(texts.back());
            } else if (op == 3 || op == 2) {
                const INT16 index = static_cast<INT16>(rng.In(-2, nb + 1));
                log += " box " + std::to_string(index);
                reported.clear();
                // The answer is 0 whether or not the box exists. A bad index shows only through
                // the error callback, so earlier reports are cleared first.
                EXPECT_EQ(DeleteTCBox(graph, index), 0) << log;
                if (ModelDeleteBox(index)) {
                    EXPECT_TRUE(reported.empty()) << log;
                } else {
                    ASSERT_EQ(reported.size(), 1u) << log;
                    EXPECT_EQ(reported[0].id, 2309) << log;
                    EXPECT_EQ(reported[0].errorClass, 1) << log;
                }
            } else {
                const INT16 index = static_cast<INT16>(rng.In(-2, nt + 1));
                log += " text " + std::to_string(index);
                // Answers 0 for an index outside the list too; the comparison that follows shows
                // that nothing was removed in that case.
                EXPECT_EQ(DeleteTCText(graph, index), 0) << log;
                ModelDeleteText(index);
            }
            Compare(log);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
