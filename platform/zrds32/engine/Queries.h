// The server side of the request languages: category queries, cell queries,
// the suppression filter, name resolution and cell formats. Each answers a
// data-server error code (0 for success).
#pragma once

#include "Client.h"

namespace zrds {

WORD RunCategoryQuery(OpenCube &cube, DWORD flags, const BYTE *request, DWORD length, DWORD code,
                      DWORD option, void **result);
WORD RunCellQuery(OpenCube &cube, const DWORD *contextIds, const BYTE *request, DWORD length,
                  DWORD requestCount, ZRDS_RESULT *results);
WORD RunFilterQuery(OpenCube &cube, DWORD conditionLength, const BYTE *conditions, const BYTE *globals,
                    const DWORD *contextIds, DWORD layerLength, const BYTE *layers, const BYTE *rows,
                    const BYTE *columns, void **result);
WORD ResolveNameBlock(OpenCube &cube, const BYTE *block, WORD dimensionCount, ZRDS_DIMENSION *dimensions,
                      WORD nameCount, ZRDS_CATEGORY *categories);
WORD FindCellFormat(OpenCube &cube, const DWORD *contextIds, const DWORD *categoryIds, DWORD *formatId);

// Walks over parent links. A cube file decides how deep a hierarchy is and
// may even link it in a circle, so every walk is a loop over a stack of its
// own that never enters a category twice, and answers at most what a 16-bit
// count holds (CallError beyond that).
//
// The category and its ancestors: with `pathId` 0 up the first rollup parent
// of each to the top, else up to `pathId` along the first path found,
// rollup parents first (ZRDS_E_NOT_IN_PATH when there is none).
std::vector<DWORD> AncestorsInPath(CubeSource &source, DWORD id, DWORD pathId);

}  // namespace zrds
