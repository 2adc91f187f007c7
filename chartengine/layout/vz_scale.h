// Internal helpers shared by the scale, position and label modules.
#pragma once

#include "graph.h"

namespace vzlayout {

// The decade step of a range: 10 to (log10(range) - 2) when that logarithm is
// whole, else to (floor(log10(range)) - 1); the range spans 10..100 of it.
REAL DecadeStep(REAL min, REAL max);

// A computed position as an INT16: truncated toward zero to 32 bits, then
// its low 16 bits (a value no 32-bit integer holds gives 0).
INT16 TruncPos(REAL x);

// The same, rounded half away from zero.
INT16 RoundPos(REAL x);

// A 32-bit length or position held within the 16-bit range.
inline INT16 Saturate16(INT32 v) { return static_cast<INT16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The host's data record behind a bound access, or null.
const GraphDataInfo *InfoOf(const DataAccess *access);

// A data access bound to the graph as it stands, released with the scope.
struct BoundAccess {
    Graph *graph;
    DataAccess access{};
    INT16 status;
    explicit BoundAccess(Graph *g) : graph(g) {
        status = AccBindPath(g->LObj.nTypeIndex, &g->LObj, &g->DLObj, &access, &g->data.storage);
    }
    ~BoundAccess() { AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &graph->data.storage); }
    BoundAccess(const BoundAccess &) = delete;
    BoundAccess &operator=(const BoundAccess &) = delete;
};

// Formats a value into 256 bytes: the engine's formats below 60, the host's
// hook (given object id and the two further words) from 60 on.
void FormatLabel(const GraphDataInfo *info, REAL value, INT16 code, INT16 objectId, INT16 first, INT16 second,
                 char *text);

}  // namespace vzlayout

// ---- Scale labels (engine-internal) -------------------------------------
extern "C" {
ScaleLabelSet *CreateScaleLabels(INT16 count);
void DestroyScaleLabels(ScaleLabelSet *set);
ScaleLabelSet *BuildNumScaleLabels(Graph *graph, DataAccess *access, NumAxis *axis, REAL length,
                                   INT16 bLog, INT16 format);
ScaleLabelSet *BuildOddNumScaleLabels(DataAccess *access, NumAxis *axis, REAL length, INT16 bLog,
                                      INT16 format);
ScaleLabelSet *BuildOrdScaleLabels(DataAccess *access, INT16 bOnTicks, REAL length, INT16 kind);
ScaleLabelSet *BuildOrdScaleLabelsExact(DataAccess *access, INT16 bOnTicks, REAL length,
                                        INT16 kind, INT16 leadSkip, INT16 trailSkip, INT16 every,
                                        INT16 bWrap, INT16 lines);
ScaleLabelSet *BuildOrdScaleLabelsExactFromStacks(Graph *graph, DataAccess *access, INT16 unused1,
                                                  REAL unused2, INT16 unused3);
// The labels of the access's current nested level, one per item from the
// first to the last item of the level tables, each with its index path;
// positioned at the middles of the runs of `finer` (the next finer level's
// set, always consumed) or spread evenly without one.
ScaleLabelSet *BuildMDOrdScaleLabelsExact(DataAccess *access, INT16 bOnTicks, REAL length, INT16, INT16, INT16,
                                          INT16, INT16, INT16 lines, ScaleLabelSet *finer);
ScaleLabelSet *BuildHalvornMDOrdScaleLabelsExact(DataAccess *access, INT16 bOnTicks, REAL length,
                                                 INT16 kind, INT16, INT16, INT16, INT16, INT16,
                                                 INT16);
}
