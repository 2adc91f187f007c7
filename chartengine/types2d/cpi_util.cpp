// The pie look's defaults.
#include <cstring>

#include "graph.h"

extern "C" {

// Resets a graph's pie look: the value-initialisation has to come first, because it returns every
// field to its default and would wipe the assignments below it; the function always reports 1.
INT16 InitPie(Graph *graph) {
    PieLook &pie = graph->LObj.pie;
    pie = {};
    pie.nPieDepth10 = 200;
    pie.nPieWord4 = 1;
    pie.bPieClockwise = 1;
    pie.nPieRingHole = 25;
    pie.bPieGroupTitles = 1;
    const INT16 margins[5] = {0, 30, 25, 25, 25};      // flag, bottom, top, left, right
    const INT16 titleFit[5] = {1, 10, 80, 35, 35};
    const INT16 words[5] = {1, 10, 10, 10, 10};
    std::memcpy(pie.pieMargins, margins, sizeof margins);
    std::memcpy(pie.pieTitleFit, titleFit, sizeof titleFit);
    std::memcpy(pie.pieWords, words, sizeof words);
    pie.bPieRound = 1;
    return 1;
}

}  // extern "C"
