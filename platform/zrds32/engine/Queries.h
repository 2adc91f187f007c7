// The server side of the request languages: category queries, cell queries,
// the suppression filter, name resolution and cell formats. Each answers a
// data-server error code (0 for success).
#pragma once

#include "Client.h"

namespace zrds {

// Category queries (zrdsQueryEx, CategoryQuery.cpp; the language is in
// zrdsquery.h). The request is outside input: its length is capped, every
// operand lies inside it, the stack depth and set sizes are bounded, and so
// are the category rows its walks read (ZRDS_E_NOT_SUPPORTED past that, the
// explanation naming the bound): a walk reads each row about once, so a
// request's work grows with the part of the cube it covers.
WORD RunCategoryQuery(OpenCube &cube, DWORD flags, const BYTE *request, DWORD length, DWORD code,
                      DWORD option, void **result);

// Cell programs (zrdsXQuery, CellQuery.cpp). The request is `requestCount`
// programs of the output byte code, each ended by 1; the answer is one
// result per program, in order, all valued by one value call of the cube.
// - The context holds one id per cube dimension in cube order (the measures
//   dimension's entry is a measure, or its root standing for the cube's
//   first measure), then 0; an entry that is not a category of its
//   dimension fails the call with ZRDS_E_UNKNOWN_ID. A dimension at its
//   root selects every fact.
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
//   at its 1, a program count other than requestCount, values or counts
//   nested deeper than ZRDS_CELL_MAX_DEPTH, null arguments) fails the whole call with
//   ZRDS_E_BAD_CELL_REQUEST (ZRDS_E_ARGUMENT for null arguments), naming the
//   cell and the byte; the results are then untouched.
WORD RunCellQuery(OpenCube &cube, const DWORD *contextIds, const BYTE *request, DWORD length,
                  DWORD requestCount, ZRDS_RESULT *results);
// Whether a value record holds a number (statuses 0 and 1), and which: an
// integer scaled by its decimals, a double, 0 for a record of no type.
bool ResultNumber(const ZRDS_RESULT &record, double &number);

// The cells of every row program crossed with every column program, row
// by row, by the rule of the suppression filter below (CellQuery.cpp). A
// malformed program, or a layer program that is not one tuple, throws
// CallError ZRDS_E_BAD_REQUEST naming it and the byte; a cell whose crossed
// program stacks deeper than ZRDS_CELL_MAX_DEPTH answers status 8.
struct CrossAxis {
  const BYTE *stream;
  DWORD length;
  DWORD count;  // programs in the stream
};
constexpr size_t kMaxCrossTuples = size_t{1} << 20;
constexpr size_t kMaxCrossBytes = size_t{64} << 20;
std::vector<ZRDS_RESULT> RunCrossCells(OpenCube &cube, const DWORD *contextIds, const BYTE *layer,
                                       DWORD layerLength, const CrossAxis &rows, const CrossAxis &columns);

// The suppression filter (zrdsFilterQuery, FilterQuery.cpp).
// - Conditions own the bits of a 32-bit mask. Bit 0 is the zero condition,
//   always known, never written. The condition stream holds clauses, then
//   1: a clause is comparisons `132 22 rec op` (rec a 14-byte value record
//   holding a number; op 17 <, 16 <=, 12 >, 13 >=, 14 =), any two joined by
//   18 (and), ended by `39 n` that gives them to bit n (1..31, once).
// - A clause whose bit the global block names as a threshold (below) is a
//   threshold; any other is a range: an exception test.
// - Parameter blocks (type 1, version 2, read by the bounded block reader;
//   each value is one item): the axis blocks hold tag 1 id (the entry wants
//   values), tag 2 id (the entry by which the other axis is ranked), tag 3
//   id weight (its weight); the global block tag 4 weight (the layer's),
//   tags 5..8 each with a boolean (options), and a threshold
//   definition: 9, 10 bool (true: lines taken by descending total, false:
//   ascending), 11 bool (true: totals taken as absolute values), 12 bit 2
//   (the clause's bit; 2: share of the sum), 13 145 percent (145, an
//   unsigned item like every value here, the rule "first reach per cent";
//   percent 1..100), 14, in that order. Ids are entry index + 1 of that
//   axis. An entry's request mask may hold bits of other axes; only the
//   axis's condition bits count, and those must name conditions. Tags 2, 3, 4
//   and 5..8 are checked and change no answer. A tag out of place, a value
//   of the wrong kind, an id naming no entry, anything after the last item:
//   ZRDS_E_BAD_REQUEST naming the block and the byte.
// - Cells: the cell of row entry r and column entry c is r's program with
//   each tuple replaced by c's program, each of c's tuples naming the
//   layer's ids, that tuple's of r and its own (cell programs above: the
//   context is replaced per dimension by the first id named, later ids of
//   that dimension narrow). The layer program must be one tuple; every
//   program must be well formed on its own (else ZRDS_E_BAD_REQUEST naming
//   the axis, the entry and the byte).
// - Result masks hold only the axis's condition bits. Bit 0: the line has
//   at least one cell and every cell is empty (no fact, missing) or a value
//   of 0. An exception bit n, for an entry whose request mask has n: the
//   line has at least one cell and every cell holding a value (a number,
//   never NaN) lies within low <= value <= high of its clause. The
//   threshold bit t: among the entries whose request mask has bit 0, the
//   line total (the sum of its values) is ranked; lines whose total fails
//   the clause's comparisons, and lines past those that, in the order of
//   the definition, first reach `percent` % of the sum of the passing
//   totals, get bit t.
// - Values: an entry with tag 1 gets one ZRDS_RESULT per entry of the
//   other axis, in its order.
// - Bounds: entries per axis and row entries times column entries are
//   capped (kMaxFilterCells), streams at 1 MiB, every length and count is
//   checked before a read.
WORD RunFilterQuery(OpenCube &cube, DWORD conditionLength, const BYTE *conditions, const BYTE *globals,
                    const DWORD *contextIds, DWORD layerLength, const BYTE *layers, const ZRDS_FILTER_REQUEST *rows,
                    const ZRDS_FILTER_REQUEST *columns, ZRDS_FILTER_RESULT **result);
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
