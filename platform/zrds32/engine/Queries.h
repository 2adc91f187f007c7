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

}  // namespace zrds
