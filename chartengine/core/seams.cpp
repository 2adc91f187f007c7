// Links from the graph modules to the update-region list and the number
// formats. Each function is taken over by the module that owns
// that data; until then it acts on what the graph modules can hold.
#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Com_link";

GDI_NumFormatProc gLastNumFormatHook = nullptr;

// Series counted with hidden ones included: the host's rows, or the rows of
// the data range when the values live in the cell store.
INT16 SeriesCountWithHidden(Graph *graph) {
    const GraphDataInfo &info = graph->data.info;
    if (info.nTransferCount <= 0) return info.nRows;
    const INT32 rows = graph->DLObj.lastRow - graph->DLObj.firstRow + 1;
    return static_cast<INT16>(rows > 0 ? rows : 0);
}

}  // namespace

namespace vzcore {

void ClearUpdateList(Graph *graph) {
    if (graph->hUpdateList) _FreeHandle(graph->hUpdateList, kModule, __LINE__);
    graph->hUpdateList = nullptr;
}

INT16 CheckDualYStatus(Graph *graph) {
    return AssignDualY(SeriesCountWithHidden(graph), &graph->DLObj);
}

GDI_NumFormatProc LastNumFormatHook() { return gLastNumFormatHook; }
void RememberNumFormatHook(GDI_NumFormatProc hook) { gLastNumFormatHook = hook; }

}  // namespace vzcore

// ---- Data access reads over the host's callbacks ----------------------
namespace {

const GraphDataInfo *HostInfo(const DataAccess *access) {
    if (!access->pStorage) return nullptr;
    return &reinterpret_cast<const DataBinding *>(access->pStorage)->info;
}

// A host label: series labels sit in column -1, group labels in row -1.
INT16 HostLabel(DataAccess *access, INT16 column, INT16 row, char *text) {
    text[0] = '\0';
    const GraphDataInfo *info = HostInfo(access);
    if (info && info->pfnString && info->pfnString(column, row, text, 256, info->pContext)) {
        text[255] = '\0';
        return 0;
    }
    text[0] = '\0';
    return 1542;
}

}  // namespace

extern "C" {

INT16 AccSeriesCount(DataAccess *access) { return access->seriesCount; }
INT16 AccGroupsCount(DataAccess *access) { return access->groupsCount; }

INT16 AccSetCurSeries(DataAccess *access, INT16 series) {
    if (series < 0 || series >= access->seriesCount) {
        xReportError(access, 1537, 2, nullptr, kModule, __LINE__);
        return 1537;
    }
    access->curSeries = access->curRow = series;
    return 0;
}

INT16 AccSetCurGroups(DataAccess *access, INT16 group) {
    if (group < 0 || group >= access->groupsCount) return 1538;
    access->curGroup = access->curColumn = group;
    return 0;
}

INT16 AccQDItemAsReal(DataAccess *access, REAL *value, INT16 item) {
    const GraphDataInfo *info = HostInfo(access);
    if (item == 0 && info && info->pfnValue &&
        info->pfnValue(access->curRow, access->curColumn, value, info->pContext))
        return 0;
    *value = 0.0;
    return 1542;
}

INT16 AccSeriesItemAsString(DataAccess *access, char *text, INT16) {
    return HostLabel(access, -1, access->curRow, text);
}

INT16 AccGroupsItemAsString(DataAccess *access, char *text, INT16) {
    return HostLabel(access, access->curColumn, -1, text);
}

INT16 AccSummaryItemAsInt(DataAccess *access, INT16 *value, INT16 item) {
    if (item != 9) return 1547;
    *value = access->bDualAxis ? 1 : 0;
    return 0;
}

// The current group's own (base) label from the host's nested-info record.
INT16 AccHalvornMDBaseGroupsItemAsString(DataAccess *access, char *text, INT16) {
    text[0] = '\0';
    const GraphDataInfo *info = HostInfo(access);
    NestedCategoryInfo nested{};
    if (!info || !info->pfnNestedInfo || !info->pfnNestedInfo(access->curColumn, &nested, info->pContext))
        return 1542;
    const MDLevelEntry &base = nested.entries[0];
    const size_t n = strnlen(base.szText, sizeof base.szText);
    std::memcpy(text, base.szText, n);
    text[n] = '\0';
    return n ? 0 : 1542;
}

}  // extern "C"
