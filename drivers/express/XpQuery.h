// Express cell queries: the query context a connection keeps, the limit
// command built from the context and the axes, and the FETCH whose data
// block yields one ZRDS_RESULT per cell of the cross product.
#pragma once

#include "XpModel.h"

namespace xp {

enum : WORD {
  kRtInitQueryControl = 178,
  kRtIsAncestor = 179,
  kRtEvaluateMeasurability = 181,
  kRtStoreResult = 190,
  kRtFetchCellData = 198,
  kRtVQueryInitControl = 200,
  kRtGenerateLimits = 201,
};

// The most cells one query answers: the cell counts are 16-bit and signed.
constexpr DWORD kXpMaxQueryCells = 32767;

// Frees the context list and the USING text and zeroes the query state.
void XpClearQueryState(ConnectEntry *connection);
// Keeps a 0-terminated context (null: none) in the current connection.
WORD zrdsxpInitQueryControl(XpDriver *driver, const DWORD *ids);
// Logs the context ids with their codes, when the log is open.
void zrdsxpLogQueryContext(XpDriver *driver, const DWORD *ids);
// The work of zrdsxpVQuery once the connection is selected.
WORD XpRunVQuery(XpDriver *driver, WORD connection, const DWORD *const *axes, ZRDS_RESULT *results);

WORD zrdsxpEvaluateMeasurability(XpDriver *driver, WORD measure, WORD node, WORD *kind, WORD *target);
WORD zrdsxpIsAncestor(XpDriver *driver, WORD a, WORD b);
WORD zrdsxpRollupTypeToXpOpStr(XpDriver *driver, WORD routine, WORD type, WORD length, char *buffer);
WORD zrdsxpStoreResult(XpDriver *driver, WORD block, WORD field, DWORD cell, ZRDS_RESULT *result);

}  // namespace xp
