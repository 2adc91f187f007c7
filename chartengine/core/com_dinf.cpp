// The host's data binding of a graph: the GraphDataInfo record the graph
// keeps a copy of, with copies of its nested-category level tables.
#include <cstring>

#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Com_dinf";
constexpr INT32 kLevelTableBytes = MD_MAX_LEVELS * static_cast<INT32>(sizeof(INT16));

void TableFields(GraphDataInfo &info, INT16 **fields[3]) {
    fields[0] = &info.pLevelSizes;
    fields[1] = &info.pLevelPositions;
    fields[2] = &info.pLevelCounts;
}

INT16 *CopyTable(const INT16 *source) {
    if (!source) return nullptr;
    auto *copy = static_cast<INT16 *>(_AllocPtr(kLevelTableBytes, kModule, __LINE__));
    if (_FailNIL(copy, "pTable = AllocPtr(32 * sizeof(INT16))", kModule, __LINE__))
        std::memcpy(copy, source, kLevelTableBytes);
    return copy;
}

}  // namespace

namespace vzcore {

void FreeLevelTables(Graph *graph) {
    for (INT16 *&table : graph->ownLevelTables) {
        if (table) _FreePtr(table, kModule, __LINE__);
        table = nullptr;
    }
}

}  // namespace vzcore

extern "C" {

// The new tables are copied before the old copies are freed: the record
// may be the one GetGraphDataInfo handed out, whose tables are the old ones.
INT16 SetGraphDataInfo(Graph *graph, const GraphDataInfo *info) {
    if (!_FailNIL(graph, "pGraph", kModule, __LINE__) ||
        !_FailNIL(const_cast<GraphDataInfo *>(info), "pInfo", kModule, __LINE__))
        return 0;
    GraphDataInfo record = *info;
    INT16 **fields[3];
    TableFields(record, fields);
    INT16 *copies[3] = {};
    if (record.nNestedLevels > 0)
        for (int i = 0; i < 3; ++i) copies[i] = CopyTable(*fields[i]);
    vzcore::FreeLevelTables(graph);
    for (int i = 0; i < 3; ++i) {
        graph->ownLevelTables[i] = copies[i];
        *fields[i] = copies[i];
    }
    graph->data.info = record;
    if (record.nTransferCount > 0) vzcore::StartCellStoreTransfer(graph);
    if (record.pfnNumFormat) vzcore::RememberNumFormatHook(record.pfnNumFormat);
    return record.pfnValue && record.pfnString && record.pfnSummary && record.pfnNumFormat &&
           record.pfnPage;
}

INT16 GetGraphDataInfo(Graph *graph, GraphDataInfo *info) {
    if (!_FailNIL(graph, "pGraph", kModule, __LINE__) || !_FailNIL(info, "pInfo", kModule, __LINE__))
        return 8;
    *info = graph->data.info;
    return 0;
}

}  // extern "C"
