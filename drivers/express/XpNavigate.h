// Hierarchy navigation over the categories of the report model: counts,
// the fetches of children, step children, parents and step parents, the
// loading of a dimension's categories for a lookup, and the work of the
// five entry points that may be marshalled through the hidden window.
#pragma once

#include "XpModel.h"

namespace xp {

WORD zrdsxpCalcCategoryCounts(XpDriver *driver, CategoryRec *record);
// Each appends ids to the buffer (never more than `size`), adds the full
// number of ids to *count and ends the list with a 0 when there is room.
WORD zrdsxpFetchChildren(XpDriver *driver, CategoryRec *record, DWORD *ids, WORD size, WORD *count);
WORD zrdsxpFetchStepChildren(XpDriver *driver, CategoryRec *record, DWORD *ids, WORD size, WORD *count);
WORD zrdsxpFetchParents(XpDriver *driver, CategoryRec *record, DWORD *ids, WORD size, WORD *count);
WORD zrdsxpFetchStepParents(XpDriver *driver, CategoryRec *record, DWORD *ids, WORD size, WORD *count);
// Makes the categories among which a code not known yet should be: 0 done,
// 2 when the code cannot name a category of the dimension (nothing sent).
WORD zrdsxpLoadCategories(XpDriver *driver, DWORD dimensionId, const char *code);

WORD zrdsxpGetCategoryP(XpDriver *driver, DWORD connection, DWORD id, ZRDS_CATEGORY *record);
WORD zrdsxpFindCategoryP(XpDriver *driver, DWORD connection, DWORD dimensionId, const char *name,
                         ZRDS_CATEGORY *record);
WORD zrdsxpGetChildrenP(XpDriver *driver, DWORD connection, DWORD id, DWORD *ids, WORD maximum, BYTE rollup,
                        WORD *count);
WORD zrdsxpGetParentsP(XpDriver *driver, DWORD connection, DWORD id, DWORD *ids, WORD maximum, BYTE rollup,
                       WORD *count);
WORD zrdsxpFlushQueriesP(XpDriver *driver, DWORD connection);

}  // namespace xp
