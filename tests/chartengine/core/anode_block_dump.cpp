// Writes the clipboard block of three annotations (a polygon, a text box
// and an arrow with a preset) to the file named by the first argument, for
// the independent reader in check_anode_block.py.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "graph.h"

// Exits with 2 for a wrong argument count, 1 when an allocation, the packing or the writing fails,
// and 0 when the whole block is in the file.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: anode_block_dump FILE\n");
        return 2;
    }
    Graph *graph = AllocGraphPtr();
    SelList *list = Select_AllocList();
    if (!graph || !list) return 1;

    PolyHandle poly = AllocPolyHandle(3);
    AddPolyPoint(&poly, 10, 20, 1);
    AddPolyPoint(&poly, 300, -40, 0);
    AddPolyPoint(&poly, -50, 600, 0);
    const INT16 polygon = CreateAnode(graph, 1034, nullptr, nullptr, poly, nullptr, 0, 0, 0, 0);
    // The node holds its own copy of the points, so the caller's polygon is freed at once; the
    // text handle below is treated the same way.
    FreePolyHandle(poly);

    MEMHDL text = nullptr;
    // Eleven characters plus the terminator.
    Ptr2Handle("North/South", &text, 12);
    Rect32 box{-1000, 2000, 1500, 500};
    const INT16 textBox = CreateAnode(graph, 1042, &box, text, nullptr, nullptr, 0, 0, 0, 0);
    _FreeHandle(text, "dump", __LINE__);

    const INT16 arrow = CreateAnode(graph, 1025, nullptr, nullptr, nullptr, nullptr, 0, 0, 1000, 0);
    INT16 preset = 5;
    SetAnodeAttr(graph, ID2AnodeHdl(graph, arrow), 357, &preset);
    LineInst *line = static_cast<Anode *>(LockHandle(ID2AnodeHdl(graph, arrow)))->pLine;
    line->nWidth = 33;
    line->color.red = 0xABCD;

    // The selection order becomes the record order in the block.
    for (INT16 id : {polygon, textBox, arrow}) SelectAnode_AddItem(graph, list, id);
    MEMHDL block = PackSelectedAnodes(graph, list);
    if (!block) return 1;
    FILE *out = std::fopen(argv[1], "wb");
    if (!out) return 1;
    const size_t size = static_cast<size_t>(SizeOfHandle(block));
    // With an element size of 1 the result counts bytes, so a short write is noticed. The size is
    // that of the handle, which may exceed the packed data through rounding.
    const bool ok = std::fwrite(LockHandle(block), 1, size, out) == size;
    std::fclose(out);
    _FreeHandle(block, "dump", __LINE__);
    Select_FreeList(list);
    FreeGraphPtr(graph);
    return ok ? 0 : 1;
}
