// Text-chart boxes and texts: a text chart is a set of boxes, some of which
// show or own a text. Deleting one keeps the cross references of the rest.
#include <cstring>

#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Ctx_fake";
constexpr INT16 kBadBox = 2309;

void FreeBlock(void *p) {
    if (p) _FreePtr(p, kModule, __LINE__);
}

void FreeBoxParts(TCBox &box) {
    FreeAreaInst(box.pArea);
    FreeLineInst(box.pLine);
    FreeAreaInst(box.frame.pArea);
    FreeLineInst(box.frame.pLine);
    FreeAreaInst(box.pExtraArea);
    box.pArea = box.frame.pArea = box.pExtraArea = nullptr;
    box.pLine = box.frame.pLine = nullptr;
    if (box.hContent) _FreeHandle(box.hContent, kModule, __LINE__);
    box.hContent = nullptr;
    FreeBlock(box.pBlock1);
    FreeBlock(box.pBlock2);
    box.pBlock1 = box.pBlock2 = nullptr;
}

// Removes element `index` of an array of `count` and shrinks it.
template <typename T>
void RemoveAt(VarArray<T> &a, INT16 &count, INT16 index) {
    std::memmove(&a.items[index], &a.items[index + 1], sizeof(T) * (count - index - 1));
    --count;
    VarResize(a, count);
}

// A reference to a deleted element refers to nothing, rather than to the
// element that moved into its place; later ones move down with theirs.
INT16 Renumbered(INT16 ref, INT16 deleted) {
    if (ref == deleted) return -1;
    return ref > deleted ? static_cast<INT16>(ref - 1) : ref;
}

// Deletes a text known to exist.
void RemoveText(Graph *graph, INT16 index) {
    TCText &text = graph->tcTexts.items[index];
    if (text.hText) _FreeHandle(text.hText, kModule, __LINE__);
    if (text.hFormat) _FreeHandle(text.hFormat, kModule, __LINE__);
    RemoveAt(graph->tcTexts, graph->nTCTexts, index);
    for (INT16 i = 0; i < graph->nTCBoxes; ++i) {
        TCBox &box = graph->tcBoxes.items[i];
        box.nTextIndex = Renumbered(box.nTextIndex, index);
    }
}

}  // namespace

extern "C" {

INT16 IsBoxInRange(Graph *graph, INT16 index) { return index >= 0 && index < graph->nTCBoxes; }

INT16 IsGraphBox(const TCBox *box) {
    return box->nKind >= kTCFirstGraphBox && box->nKind <= kTCLastGraphBox;
}

INT16 DeleteTCText(Graph *graph, INT16 index) {
    if (IsTCTextInRange(graph, index)) RemoveText(graph, index);
    return 0;
}

INT16 DeleteTCBox(Graph *graph, INT16 index) {
    if (!IsBoxInRange(graph, index)) {
        xReportError(graph, kBadBox, 1, nullptr, kModule, __LINE__);
        return 0;
    }
    TCBox &box = graph->tcBoxes.items[index];
    FreeBoxParts(box);
    // A text box owns its text. A box of another kind that shows a text
    // leaves it shown by no box, which the renumbering below does for every
    // text that names this box.
    if (box.nKind == kTCTextBox)
        if (const TCText *text = GetTCTextOfBox(graph, &box))
            RemoveText(graph, static_cast<INT16>(text - graph->tcTexts.items));
    RemoveAt(graph->tcBoxes, graph->nTCBoxes, index);
    for (INT16 i = index; i < graph->nTCBoxes; ++i)
        if (graph->tcBoxes.items[i].nKind == kTCTextBox) graph->tcBoxes.items[i].nOwnIndex = i;
    for (INT16 i = 0; i < graph->nTCTexts; ++i) {
        TCText &text = graph->tcTexts.items[i];
        text.nBoxIndex = Renumbered(text.nBoxIndex, index);
    }
    return 0;
}

}  // extern "C"
