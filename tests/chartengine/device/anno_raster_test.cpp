// Every annotation type drawn by DrawAllAnodes into a raster image paints
// inside its own bounds (one cell of a 4 x 4 grid each).
#include <vector>

#include "graph.h"
#include "raster_fixture.h"

namespace {

using namespace rastertest;

// Adds a graph with default annotation styles to the raster fixture. One virtual unit is treated
// as one pixel, and background pixels have index 0.
class AnnoRaster : public RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        graph = AllocGraphPtr();
        ASSERT_NE(graph, nullptr);
        const AreaInst fill = Area(kRed);
        const LineInst edge = Line(kBlue);
        const FontInst text = Font("Arial", 14, 0, kBlack);
        graph->pAnodeArea = AllocCloneAreaInst(&fill);
        graph->pAnodeLine = AllocLineInst();
        *graph->pAnodeLine = edge;
        graph->pAnodeFont = AllocFontInst();
        *graph->pAnodeFont = text;
    }
    void TearDown() override {
        FreeGraphPtr(graph);
        RasterTest::TearDown();
    }
    // Looks the handle up again from the id on every call, so the tests keep ids and not handles.
    MEMHDL Node(INT16 id) { return ID2AnodeHdl(graph, id); }
    // Passes the address of an INT16, so an attribute that takes a REAL, such as 354, has to call
    // SetAnodeAttr itself.
    void Set(INT16 id, INT16 code, INT16 value) { SetAnodeAttr(graph, Node(id), code, &value); }
    // Pixels other than the background inside a node's bounds.
    int InkIn(INT16 id) {
        // Virtual y grows upwards and image rows grow downwards: a node from 5 to 45 covers the
        // rows kSize - 45 to kSize - 5.
        const Rect32 b = static_cast<Anode *>(LockHandle(Node(id)))->bounds;
        int ink = 0;
        for (int y = kSize - b.top; y <= kSize - b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                if (x >= 0 && y >= 0 && x < kSize && y < kSize && gdImageGetPixel(image, x, y) != 0) ++ink;
        return ink;
    }

    Graph *graph = nullptr;
};

TEST_F(AnnoRaster, EveryTypePaintsInsideItsBounds) {
    std::vector<INT16> ids;
    int cell = 0;
    // The virtual corner (left, bottom) of the next cell, 50 units square.
    auto next = [&] {
        // Cells fill from left to right and from the bottom up: cell 5 starts at x = 50, y = 50.
        const INT32 x = (cell % 4) * 50, y = (cell / 4) * 50;
        ++cell;
        return Point32{x, y};
    };
    // Leaves 5 units free on every side: the cell at (50, 50) gives left 55, top 95, right 95,
    // bottom 55.
    auto inner = [](Point32 o) { return Rect32{o.x + 5, o.y + 45, o.x + 45, o.y + 5}; };

    Point32 o = next();
    ids.push_back(CreateAnode(graph, 1025, nullptr, nullptr, nullptr, nullptr, o.x + 5, o.y + 25, o.x + 45, o.y + 25));
    Set(ids.back(), 357, 0);
    REAL head = 15.0;
    SetAnodeAttr(graph, Node(ids.back()), 354, &head);
    Set(ids.back(), 358, 10);
    Set(ids.back(), 356, 4);
    Set(ids.back(), 360, 4);
    o = next();
    ids.push_back(CreateAnode(graph, 1033, nullptr, nullptr, nullptr, nullptr, o.x + 5, o.y + 5, o.x + 45, o.y + 45));
    Set(ids.back(), 353, 3);
    for (INT16 objectId : {1030, 1036, 1037}) {
        Rect32 r = inner(next());
        ids.push_back(CreateAnode(graph, objectId, &r, nullptr, nullptr, nullptr, 0, 0, 0, 0));
    }
    // Reaches just the last node of the loop, the one of type 1037.
    Set(ids.back(), 374, 10);
    for (INT16 objectId : {1034, 1031, 1035}) {
        o = next();
        PolyHandle poly = AllocPolyHandle(3);
        AddPolyPoint(&poly, static_cast<INT16>(o.x + 5), static_cast<INT16>(o.y + 5), 1);
        AddPolyPoint(&poly, static_cast<INT16>(o.x + 45), static_cast<INT16>(o.y + 10), 0);
        AddPolyPoint(&poly, static_cast<INT16>(o.x + 20), static_cast<INT16>(o.y + 45), 0);
        ids.push_back(CreateAnode(graph, objectId, nullptr, nullptr, poly, nullptr, 0, 0, 0, 0));
        // Released before anything is drawn, so the node has to hold its own copy of the points.
        FreePolyHandle(poly);
    }
    for (INT16 objectId : {1046, 1024}) {
        o = next();
        AnodeSliceBlock block{inner(o), {o.x + 45, o.y + 25}, {o.x + 25, o.y + 45}, {}};
        ids.push_back(CreateAnode(graph, objectId, nullptr, nullptr, nullptr, &block, 0, 0, 0, 0));
    }
    MEMHDL text = nullptr;
    Ptr2Handle("W/M", &text, 4);
    // Code 0 stands for a box with no extra attribute. All six nodes are made from the one text
    // handle, which is freed before drawing.
    for (INT16 code : {0, 362, 363, 364, 365, 367}) {
        Rect32 r = inner(next());
        ids.push_back(CreateAnode(graph, 1041, &r, text, nullptr, nullptr, 0, 0, 0, 0));
        if (code) Set(ids.back(), code, 1);
        Set(ids.back(), 381, 2);
        Set(ids.back(), 384, 4);
    }
    _FreeHandle(text, "test", __LINE__);
    // 2 + 3 + 3 + 2 + 6 nodes fill the 4 x 4 grid; another one would start at y = 200, above it.
    ASSERT_EQ(ids.size(), 16u);

    // Clears the image first, so that the ink counted below comes from this drawing.
    ASSERT_TRUE(Blank());
    ASSERT_EQ(DrawAllAnodes(env, graph), 0);
    for (INT16 id : ids) {
        const auto *a = static_cast<Anode *>(LockHandle(Node(id)));
        EXPECT_GT(InkIn(id), 0) << "type " << a->type;
    }
    // Raster drawing records the shapes it paints as well.
    EXPECT_NE(FirstNode(list), nullptr);
}

}  // namespace
