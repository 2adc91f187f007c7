// The annotation clipboard block: packing a selection, unpacking it into
// new annotations (every type's fields reproduced under new ids),
// duplicating, and refusing malformed blocks without making anything.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "anode.h"
#include "drawing_fixture.h"

using namespace vzanno;

namespace {

// Builds annotations with short helpers and turns blocks into byte vectors and back, so that tests
// can inspect or spoil single bytes.
class Clipboard : public ListedGraphTest {
protected:
    // Makes a plain text node, its terminator included in the handle. A nonzero code is then set
    // as an attribute, which converts the node to another text type.
    INT16 Text(const char *text, INT16 code = 0) {
        MEMHDL h = nullptr;
        Ptr2Handle(text, &h, static_cast<INT32>(std::strlen(text)) + 1);
        Rect32 r{0, 1000, 2000, 0};
        const INT16 id = CreateAnode(graph, 1041, &r, h, nullptr, nullptr, 0, 0, 0, 0);
        _FreeHandle(h, "test", __LINE__);
        INT16 any = 1;
        if (code) SetAnodeAttr(graph, ID2AnodeHdl(graph, id), code, &any);
        return id;
    }
    INT16 Polygon(INT16 objectId, INT16 points) {
        PolyHandle poly = AllocPolyHandle(points);
        // The points are (i*100, i*i), for instance (0,0), (100,1), (200,4); only the first
        // carries the start flag.
        for (INT16 i = 0; i < points; ++i) AddPolyPoint(&poly, static_cast<INT16>(i * 100), static_cast<INT16>(i * i), i == 0);
        const INT16 id = CreateAnode(graph, objectId, nullptr, nullptr, poly, nullptr, 0, 0, 0, 0);
        FreePolyHandle(poly);
        return id;
    }
    INT16 Count() {
        INT16 n = 0;
        // Walks from the rearmost node towards the front, so it also depends on the hInFront links
        // being whole.
        for (MEMHDL h = graph->hLastAnode; h; h = Node(h)->hInFront) ++n;
        return n;
    }
    // Copies the full handle, including bytes added by rounding its size up.
    std::vector<BYTE> Bytes(MEMHDL block) {
        const auto *b = static_cast<const BYTE *>(LockHandle(block));
        return {b, b + SizeOfHandle(block)};
    }
    // The caller owns the returned handle and has to free it.
    MEMHDL Block(const std::vector<BYTE> &bytes) {
        MEMHDL h = nullptr;
        Ptr2Handle(bytes.data(), &h, static_cast<INT32>(bytes.size()));
        return h;
    }
    // Every annotation type with values that differ from the defaults.
    std::vector<INT16> OneOfEach() {
        // Returns 16 ids in creation order. Tests rely on that order: ids[2] is the node of object
        // id 1030, and ids.back() is a text node converted with code 367.
        std::vector<INT16> ids;
        ids.push_back(CreateAnode(graph, 1025, nullptr, nullptr, nullptr, nullptr, -100, 50, 900, 700));
        INT16 preset = 11;
        SetAnodeAttr(graph, ID2AnodeHdl(graph, ids.back()), 357, &preset);
        ids.push_back(CreateAnode(graph, 1033, nullptr, nullptr, nullptr, nullptr, 1, 2, 300, 400));
        INT16 heads = 2;
        SetAnodeAttr(graph, ID2AnodeHdl(graph, ids.back()), 353, &heads);
        Rect32 r{-300, 600, 500, -200};
        for (INT16 o : {1030, 1036, 1037}) ids.push_back(CreateAnode(graph, o, &r, nullptr, nullptr, nullptr, 0, 0, 0, 0));
        ids.push_back(Polygon(1034, 5));
        ids.push_back(Polygon(1031, 3));
        ids.push_back(Polygon(1035, 4));
        AnodeSliceBlock block{{0, 400, 400, 0}, {400, 200}, {200, 400}, {1, 2, 3, 4, 5}};
        ids.push_back(CreateAnode(graph, 1046, nullptr, nullptr, nullptr, &block, 0, 0, 0, 0));
        ids.push_back(CreateAnode(graph, 1024, nullptr, nullptr, nullptr, &block, 0, 0, 0, 0));
        ids.push_back(Text("plain"));
        // One plain text and five converted ones, which covers the six text types.
        for (INT16 code : {362, 363, 364, 365, 367}) ids.push_back(Text("North/South", code));
        // Node values the creators leave alone, and instruments of their own.
        Anode *a = Node(ID2AnodeHdl(graph, ids[2]));
        a->spare = 77;
        a->bounds2 = {1, 2, 3, 4};
        a->pArea->color.red = 0x1234;
        a->pArea->nShadowDX = -9;
        a->pLine->nWidth = 17;
        a->pArea->color.nKind = 2;
        // The handle is made without data, so a word is written into it afterwards; the unpacking
        // test compares these two bytes to see that the content was copied and not just the
        // handle.
        a->pArea->color.hOrvane = NewSFXHandle(nullptr);
        INT16 word = 5;
        std::memcpy(LockHandle(a->pArea->color.hOrvane), &word, sizeof word);
        Anode *t = Node(ID2AnodeHdl(graph, ids.back()));
        t->pFont->nSize = 321;
        TextOf(t).margins[2] = 11;
        TextOf(t).tcSettings[4] = 99;
        return ids;
    }
};

// One foreign item makes the whole packing fail, although the annotation beside it could be
// packed. A null list and an empty one give no block either.
TEST_F(Clipboard, PackingRefusesItemsThatAreNoAnnotations) {
    const INT16 id = Text("t");
    SelectAnode_AddItem(graph, list, id);
    // Draws a bar so that there is a detection node which is no annotation to put in the list.
    DrawRect(env, &area, &line, 0, 100, 100, 0, 286, 0, 0, nullptr, 0);
    const DetNodeRef bar = Ref(286, 0, 0);
    ASSERT_NE(Select_AddItem(graph, list, &bar), nullptr);
    EXPECT_EQ(PackSelectedAnodes(graph, list), nullptr);
    EXPECT_EQ(PackSelectedAnodes(graph, nullptr), nullptr);
    SelList *empty = Select_AllocList();
    EXPECT_EQ(PackSelectedAnodes(graph, empty), nullptr);
    Select_FreeList(empty);
}

TEST_F(Clipboard, PackedSizeCountsRecordsAndExtras) {
    SelectAnode_AddItem(graph, list, Polygon(1034, 5));
    SelectAnode_AddItem(graph, list, Text("Hello"));
    MEMHDL block = PackSelectedAnodes(graph, list);
    ASSERT_NE(block, nullptr);
    // The handle's size is rounded up to its allocation step.
    const INT32 used = 2 + 2 * 234 + (20 + 5 * 8) + 6;
    // The sum is 536: a 2-byte count, two records of 234, a polygon extra of 20 + 5*8 = 60 and 6
    // bytes of text with its terminator. The handle may therefore have 536 to 543 bytes.
    EXPECT_GE(SizeOfHandle(block), used);
    EXPECT_LT(SizeOfHandle(block), used + 8);
    const auto b = Bytes(block);
    EXPECT_EQ(GetLE16(b.data()), 2);
    // Within a record, the word at 228 is the kind of extra (1 polygon, 2 text) and the 32-bit
    // value at 230 its length in bytes.
    EXPECT_EQ(GetLE16(&b[2 + 228]), 1);
    EXPECT_EQ(GetLE32(&b[2 + 230]), 60);
    EXPECT_EQ(GetLE16(&b[2 + 234 + 228]), 2);
    // Extras follow after the last record, in record order, so the text begins behind the
    // polygon's 60 bytes, at offset 530.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[2 + 2 * 234 + 60])), "Hello");
    _FreeHandle(block, "test", __LINE__);
}

// Every type packed and unpacked again: the copies carry the originals'
// values (compared through the node image, instruments and extras) under
// new ids, own their contents and are selected.
TEST_F(Clipboard, UnpackingReproducesEveryType) {
    const std::vector<INT16> ids = OneOfEach();
    for (INT16 id : ids) ASSERT_NE(SelectAnode_AddItem(graph, list, id), nullptr) << id;
    MEMHDL block = PackSelectedAnodes(graph, list);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(UnpackAndSelectAnodes(env, graph, list, block, 0), 1);
    _FreeHandle(block, "test", __LINE__);
    // The copies replace the previous selection; otherwise the list would hold the originals as
    // well.
    ASSERT_EQ(list->nItemCount, static_cast<INT16>(ids.size()));
    EXPECT_EQ(Count(), static_cast<INT16>(2 * ids.size()));
    size_t k = 0;
    // Items come in record order, which is the order of selection above, so item k is the copy of
    // ids[k].
    for (SelItem *item = list->pFirstItem; item; item = item->pNext, ++k) {
        Anode *o = Node(ID2AnodeHdl(graph, ids[k]));
        Anode *c = Node(item->handle);
        SCOPED_TRACE("type " + std::to_string(o->type));
        // The originals hold ids 1 to 16, so the first copy gets 16 + 0 + 1 = 17.
        EXPECT_EQ(c->id, static_cast<INT16>(ids.size() + k + 1));
        EXPECT_EQ(item->series, c->id);
        EXPECT_EQ(c->type, o->type);
        EXPECT_EQ(c->spare, o->spare);
        EXPECT_EQ(c->nRounding, o->nRounding);
        EXPECT_EQ(std::memcmp(&c->bounds, &o->bounds, sizeof(Rect32)), 0);
        EXPECT_EQ(std::memcmp(&c->bounds2, &o->bounds2, sizeof(Rect32)), 0);
        // Compares the fields that depend on the type in their packed form. Text and polygon
        // handles must differ between the two nodes and are checked separately below.
        BYTE io[52], ic[52];
        PutTypeImage(o, io);
        PutTypeImage(c, ic);
        EXPECT_EQ(std::memcmp(io, ic, 52), 0);
        // An assertion rather than an expectation, because the block below reads through both
        // pointers.
        ASSERT_EQ(c->pArea == nullptr, o->pArea == nullptr);
        if (o->pArea) {
            EXPECT_NE(c->pArea, o->pArea);
            EXPECT_EQ(c->pArea->color.red, o->pArea->color.red);
            EXPECT_EQ(c->pArea->nShadowDX, o->pArea->nShadowDX);
            EXPECT_EQ(c->pArea->color.hOrvane == nullptr, o->pArea->color.hOrvane == nullptr);
            if (o->pArea->color.hOrvane) {
                EXPECT_NE(c->pArea->color.hOrvane, o->pArea->color.hOrvane);
                EXPECT_EQ(std::memcmp(LockHandle(c->pArea->color.hOrvane), LockHandle(o->pArea->color.hOrvane), 2), 0);
            }
        }
        EXPECT_EQ(c->pLine->nWidth, o->pLine->nWidth);
        ASSERT_EQ(c->pFont == nullptr, o->pFont == nullptr);
        if (o->pFont) {
            EXPECT_EQ(c->pFont->nSize, o->pFont->nSize);
        }
        // PolyOf and TextOf read the type's own part of the node, so each is used only after its
        // type check.
        if (IsPolyType(o->type)) {
            PolyHandle po = PolyOf(o).hPoly, pc = PolyOf(c).hPoly;
            ASSERT_NE(pc, po);
            ASSERT_EQ(po->nByteSize, pc->nByteSize);
            EXPECT_EQ(std::memcmp(po, pc, static_cast<size_t>(po->nByteSize)), 0);
        }
        if (IsTextType(o->type)) {
            EXPECT_NE(TextOf(c).hText, TextOf(o).hText);
            EXPECT_STREQ(TextOfHandle(TextOf(c).hText), TextOfHandle(TextOf(o).hText));
            EXPECT_NE(TextOf(c).pBoxArea, TextOf(o).pBoxArea);
            EXPECT_NE(TextOf(c).pBoxLine, TextOf(o).pBoxLine);
        }
    }
    // The copies are frontmost, in record order.
    EXPECT_EQ(Node(graph->hFirstAnode)->id, static_cast<INT16>(2 * ids.size()));
}

TEST_F(Clipboard, DuplicateAddsASelectedFrontmostCopy) {
    Text("a");
    const INT16 id = Text("b");
    Text("c");
    SelectAnode_AddItem(graph, list, id);
    EXPECT_EQ(Duplicate(env, graph, list), 1);
    EXPECT_EQ(Count(), 4);
    ASSERT_EQ(list->nItemCount, 1);
    SelItem *item = Select_GetFirstItem(list);
    // The three originals took ids 1 to 3, so the copy is 4. It goes to the front, not next to its
    // original, which lay in the middle.
    EXPECT_EQ(item->series, 4);
    EXPECT_EQ(item->handle, graph->hFirstAnode);
    EXPECT_EQ(item->nHandles, 8);
    EXPECT_STREQ(TextOfHandle(TextOf(Node(item->handle)).hText), "b");
    // Annotations are not moved by the placement offset.
    EXPECT_EQ(std::memcmp(&Node(item->handle)->bounds, &Node(ID2AnodeHdl(graph, id))->bounds, sizeof(Rect32)), 0);
    EXPECT_EQ(Duplicate(env, graph, nullptr), 0);
}

// Malformed blocks make nothing at all and leave the list as it was.
TEST_F(Clipboard, MalformedBlocksCreateNothing) {
    SelectAnode_AddItem(graph, list, Polygon(1034, 3));
    SelectAnode_AddItem(graph, list, Text("Hello"));
    MEMHDL block = PackSelectedAnodes(graph, list);
    ASSERT_NE(block, nullptr);
    const std::vector<BYTE> good = Bytes(block);
    _FreeHandle(block, "test", __LINE__);
    // Offsets into the good block: the second record starts at 236 and the extras at 470, the
    // polygon's 44 bytes first and the text's 6 after them.
    const size_t second = 2 + 234;
    const size_t polyExtra = 2 + 2 * 234;
    struct Case {
        const char *name;
        std::function<void(std::vector<BYTE> &)> spoil;
    };
    // Each entry breaks one rule of the layout. A size may differ from the sum of its parts by the
    // rounding slack, at most 7 bytes, hence the cut of 9 and the growth of 8. The huge length
    // 0x7FFFFFF0 would overflow a 32-bit sum once the 470 bytes before it were added. A single
    // byte cannot even hold the count.
    const Case cases[] = {
        {"truncated", [](std::vector<BYTE> &b) { b.resize(b.size() - 9); }},
        {"oversized", [](std::vector<BYTE> &b) { b.resize(b.size() + 8); }},
        {"records cut", [](std::vector<BYTE> &b) { b.resize(2 + 234 + 100); }},
        {"count too high", [](std::vector<BYTE> &b) { PutLE16(b.data(), 3); }},
        {"count negative", [](std::vector<BYTE> &b) { PutLE16(b.data(), -1); }},
        {"count zero", [](std::vector<BYTE> &b) { PutLE16(b.data(), 0); }},
        {"extra longer", [&](std::vector<BYTE> &b) { PutLE32(&b[second + 230], 6 + 8); }},
        {"extra negative", [&](std::vector<BYTE> &b) { PutLE32(&b[second + 230], -6); }},
        {"extra huge", [&](std::vector<BYTE> &b) { PutLE32(&b[2 + 230], 0x7FFFFFF0); }},
        {"polygon size lies", [&](std::vector<BYTE> &b) { PutLE32(&b[polyExtra], 28); }},
        {"polygon not whole points", [&](std::vector<BYTE> &b) {
             // The record's length and the polygon's own size are set alike, so they agree with
             // each other; but 41 less the 20-byte header leaves 21, which is no multiple of the 8
             // bytes per point.
             PutLE32(&b[2 + 230], 41);
             PutLE32(&b[polyExtra], 41);
             b.push_back(0);
         }},
        {"unknown type", [](std::vector<BYTE> &b) { PutLE16(&b[2], 13); }},
        {"unknown extra kind", [&](std::vector<BYTE> &b) { PutLE16(&b[second + 228], 3); }},
        {"text extra on a polygon", [](std::vector<BYTE> &b) { PutLE16(&b[2 + 228], 2); }},
        {"polygon extra on a text", [&](std::vector<BYTE> &b) { PutLE16(&b[second + 228], 1); }},
        {"one byte", [](std::vector<BYTE> &b) { b.resize(1); }},
        {"coordinate beyond any virtual space", [](std::vector<BYTE> &b) { PutLE32(&b[2 + 12], 0x40000000); }},
        {"polygon point beyond any virtual space", [&](std::vector<BYTE> &b) { PutLE32(&b[polyExtra + 20], -0x7FFFFFFF); }},
    };
    // The list holds exactly one item before the cases run, so that both clearing it and adding to
    // it would show.
    Select_ClearList(list);
    SelectAnode_AddItem(graph, list, 1);
    for (const Case &c : cases) {
        // Each case spoils a fresh copy of the good bytes. The graph, however, is shared, so
        // anything one case left behind would fail the following counts too.
        std::vector<BYTE> bytes = good;
        c.spoil(bytes);
        MEMHDL bad = Block(bytes);
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(UnpackAndSelectAnodes(env, graph, list, bad, 1), 0) << c.name;
        EXPECT_EQ(Count(), 2) << c.name;
        EXPECT_EQ(list->nItemCount, 1) << c.name;
        _FreeHandle(bad, "test", __LINE__);
    }
    EXPECT_EQ(UnpackAndSelectAnodes(env, graph, list, nullptr, 0), 0);
    // The good block still unpacks, and an unterminated text comes out terminated.
    std::vector<BYTE> bytes = good;
    // Index 519 is the text's terminator: 470 bytes of count and records, 44 of polygon, then five
    // letters. Overwriting it leaves six characters with no end mark.
    bytes[2 + 2 * 234 + 20 + 3 * 8 + 5] = '!';
    MEMHDL ok = Block(bytes);
    // Without a list the annotations are still made, just not selected, which takes the count from
    // 2 to 4.
    EXPECT_EQ(UnpackAndSelectAnodes(env, graph, nullptr, ok, 0), 1);
    _FreeHandle(ok, "test", __LINE__);
    EXPECT_EQ(Count(), 4);
    EXPECT_STREQ(TextOfHandle(TextOf(Node(graph->hFirstAnode)).hText), "Hello!");
}

// Unpacking has to be all or nothing: wherever an allocation fails, nodes already built must be
// gone again.
TEST_F(Clipboard, RunningOutOfMemoryMakesNothing) {
    const std::vector<INT16> ids = OneOfEach();
    for (INT16 id : ids) SelectAnode_AddItem(graph, list, id);
    MEMHDL block = PackSelectedAnodes(graph, list);
    ASSERT_NE(block, nullptr);
    const INT16 before = Count();
    // Larger limits let the unpacking get further before it fails. The same block serves all
    // rounds, so a failed call must leave it usable.
    for (int grants : {0, 3, 20, 40}) {
        vzcore::SetHeapGrantLimit(grants);
        const INT16 r = UnpackAndSelectAnodes(nullptr, graph, nullptr, block, 0);
        // Taken back before the checks, so that they and the next round do not run under the
        // limit.
        vzcore::SetHeapGrantLimit(-1);
        EXPECT_EQ(r, 0) << grants;
        EXPECT_EQ(Count(), before) << grants;
    }
    _FreeHandle(block, "test", __LINE__);
}

}  // namespace
