// The server side of the request languages: category queries, cell queries,
// the suppression filter, name resolution and cell formats. Each answers a
// data-server error code (0 for success).
#pragma once

#include "Client.h"

namespace zrds {

// Category queries (zrdsQueryEx, CategoryQuery.cpp; the language is in
// zrdsquery.h). The request is outside input: its length is capped, every
// operand lies inside it, the stack depth and set sizes are bounded.
WORD RunCategoryQuery(OpenCube &cube, DWORD flags, const BYTE *request, DWORD length, DWORD code,
                      DWORD option, void **result);

// Cell programs (zrdsXQuery, CellQuery.cpp). The request is `requestCount`
// programs of the output byte code, each ended by 1; the answer is one
// result per program, in order, all valued by one value call of the cube.
// - The context holds one id per cube dimension in cube order (the measures
//   dimension's entry is a measure), then 0; an entry that is not a category
//   of its dimension fails the call with ZRDS_E_UNKNOWN_ID. A dimension at
//   its root selects every fact.
// - A tuple starts from the context. 28 and 37 name a category: the first
//   of a dimension replaces the context's entry. A tuple names a cell, so
//   the 28 categories of one dimension narrow it to the facts under every
//   one of them (a nested member's levels read its innermost category;
//   disjoint ones hold no fact); the 37 categories of one dimension are a
//   rollup, the facts under any of them, each once, narrowed as a 28
//   category narrows. Several measures add up. 27 pushes the tuple's value
//   and starts the next tuple from the context.
// - 22 pushes its 14-byte constant (statuses 0 and 1 are values); a program
//   of one constant answers those 14 bytes unchanged. 2 3 4 5 6 8 9 are
//   + - * / power minimum maximum, 11 negates. 29 opens a count frame, 31
//   counts one operand in it, 34 closes it and pushes the count (averages,
//   nested).
// - Statuses: no fact row 2; x / 0 3 (a calculated measure dividing by zero
//   too); a result that is not finite 4; an id naming no category 8 for its
//   cell only. + and - take a missing operand (2 or 7) as 0 unless both are
//   missing; the other operators give 2 for a missing operand; otherwise the
//   worse status wins, 8 > 5 > 6 > 4 > 3 > 2.
// - Kinds: a program of a single tuple of integer measures answers kind 1,
//   scale 0, when the value fits 32 bits; all else kind 3. Flags 0x04 when a
//   tuple of the cell holds a category marked as carrying its own format.
// - A malformed request (unknown opcode, truncated operand, stack underflow,
//   a program not leaving one value at its 1, an open tuple or count frame
//   at its 1, a program count other than requestCount, nesting deeper than
//   a fixed bound, null arguments) fails the whole call with
//   ZRDS_E_BAD_CELL_REQUEST (ZRDS_E_ARGUMENT for null arguments), naming the
//   cell and the byte; the results are then untouched.
WORD RunCellQuery(OpenCube &cube, const DWORD *contextIds, const BYTE *request, DWORD length,
                  DWORD requestCount, ZRDS_RESULT *results);
WORD RunFilterQuery(OpenCube &cube, DWORD conditionLength, const BYTE *conditions, const BYTE *globals,
                    const DWORD *contextIds, DWORD layerLength, const BYTE *layers, const BYTE *rows,
                    const BYTE *columns, void **result);
WORD ResolveNameBlock(OpenCube &cube, const BYTE *block, WORD dimensionCount, ZRDS_DIMENSION *dimensions,
                      WORD nameCount, ZRDS_CATEGORY *categories);
// zrdsGetCellFormatID: the first of the 0-ended categoryIds marked as
// carrying its own cell format, else the first such entry of the context,
// else 0. The context is checked as for cell programs.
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
