// The expression byte code: the input streams the crosstab model keeps as
// member keys (a header byte, operands and operators in postfix, 255) with
// their builders and scanner, and the opcodes of the output language the
// data server evaluates per cell. Multi-byte numbers are little-endian.
#pragma once

#include "Collections.h"
#include "PrivateHeap.h"
#include "ZRByteStream.h"
#include "wintypes.h"

class CZRServerAPI;

// Input opcodes.
enum : BYTE {
  BC_IDLIST = 1, BC_CONST = 2, BC_ADD = 3, BC_SUB = 4, BC_MUL = 5, BC_DIV = 6, BC_MAX = 7, BC_MIN = 8,
  BC_POW = 9, BC_AVG_BEGIN = 10, BC_AVG_SEP = 11, BC_AVG_END = 12, BC_NEG = 13, BC_RANK = 14,
  BC_RANK_END = 15, BC_BRACKET = 16, BC_BRACKET_END = 17, BC_ACCUM = 18, BC_ACCUM_END = 19,
  BC_PCT_BASE = 20, BC_PCT_BASE_END = 21, BC_ACC_PCT_BASE = 22, BC_ACC_PCT_BASE_END = 23, BC_PERCENT = 24,
  BC_SHARE_OF = 25, BC_INTERSECT = 26, BC_SEPARATOR = 27, BC_GROUP = 28, BC_NESTED = 29, BC_GROWTH = 30,
  BC_GROWTH_END = 31, BC_EXPANDED = 254, BC_END = 255,
};

// Header bytes (operand classes) of input streams.
enum : BYTE {
  BC_CLASS_LIST = 1, BC_CLASS_ADDITIVE = 3, BC_CLASS_MULTIPLICATIVE = 4, BC_CLASS_MINMAX = 5,
  BC_CLASS_POSITION = 6, BC_CLASS_INTERSECTION = 8,
};

// Output opcodes: one cell program ends with OUT_END; a request holds the
// programs of its cells one after another.
enum : BYTE {
  OUT_END = 1, OUT_ADD = 2, OUT_SUB = 3, OUT_MUL = 4, OUT_DIV = 5, OUT_POW = 6, OUT_MIN = 8, OUT_MAX = 9,
  OUT_NEG = 11, OUT_CONST = 22, OUT_TUPLE_END = 27, OUT_MEMBER = 28, OUT_COUNT_BEGIN = 29, OUT_COUNT = 31,
  OUT_COUNT_PUSH = 34, OUT_SET_MEMBER = 37,
};

// ---- builders: each makes a new raw buffer on `heap` (current while it
// works), null when memory runs out --------------------------------------------
// 28, count, ids.
CZRRawBuffer *BuildIdListStream(CPrivateHeap *heap, const CDWordArray &ids);
// Appends 1, 1, id to `stream`, or to a new 9-byte stream when it is null.
CZRRawBuffer *BuildIdListOperand(CPrivateHeap *heap, CZRRawBuffer *stream, DWORD id);
// 1, count, ids.
CZRRawBuffer *BuildCountedIdList(CPrivateHeap *heap, const CDWordArray &ids);
// 2, the double.
CZRRawBuffer *BuildNumberStream(CPrivateHeap *heap, double value);
// The bare id.
CZRRawBuffer *BuildIdStream(CPrivateHeap *heap, DWORD id);
// One id: the bare id. Else each id as a one-id operand in postfix: class 1
// a sum (3), class 16 a share (25), class 256 an average (10, operand 11
// ..., 12), other classes the operator of those calculation flags.
CZRRawBuffer *BuildOperatorStream(CPrivateHeap *heap, const CDWordArray &ids, DWORD opClass);
// The ids, then the ids of their linked categories (an id without a link
// stands for itself), then 25.
CZRRawBuffer *BuildShareOfStream(CPrivateHeap *heap, CZRServerAPI &session, const CDWordArray &ids);
// Header 1, 1, count, ids, 255.
CZRRawBuffer *BuildMemberListStream(const CDWordArray &ids, CPrivateHeap *heap);

// The same streams under the names the cube and cross-tab code use.
// 1, 1, id (9 bytes; its length in *length when given).
CZRRawBuffer *BuildSingleIdStream(CPrivateHeap *heap, DWORD id, int *length = nullptr);
inline CZRRawBuffer *BuildIdBodyStream(CPrivateHeap *heap, const CDWordArray &ids) {
  return BuildCountedIdList(heap, ids);
}
inline CZRRawBuffer *BuildConstantStream(CPrivateHeap *heap, double value) { return BuildNumberStream(heap, value); }
// One id: the single-id stream; otherwise as BuildOperatorStream with the
// calculation flags.
CZRRawBuffer *BuildCombinedIdStream(CPrivateHeap *heap, const CDWordArray &ids, DWORD calcFlags);
// The counted ids, then 25.
CZRRawBuffer *BuildShareOfListStream(CPrivateHeap *heap, const CDWordArray &ids);

// ---- merging ------------------------------------------------------------------
// Whether a stream is header 1 with exactly one id list and its end.
BOOL IsSingleListStream(const CZRByteStream *stream);
// Writes into `out` (from 0) one stream standing for all of `streams`
// (CZRByteStream pointers): only single-list streams give one list of the
// union of their ids in order of first appearance; otherwise the last
// stream's header, 26, count, each stream whole followed by 27, then 255.
// A stream of header 8 (or a null one) stops the merge: `out` is left empty
// and the answer is FALSE.
BOOL MergeStreamList(CZRRawBuffer &out, const CPtrArray &streams);
inline BOOL MergeStreamsInto(CZRRawBuffer &out, const CPtrArray &streams) { return MergeStreamList(out, streams); }
// None: null; one: that stream; several: a new stream on the current heap,
// owned by the caller (null when the merge is refused).
CZRByteStream *MergeStreams(const CPtrArray &streams);

// ---- id lists ---------------------------------------------------------------
// Removes from `ids` its repeated entries and every entry found in `known`.
void RemoveDuplicateIds(const CDWordArray &known, CDWordArray &ids);
// Reads the opcode-1 list at `position` (which then stands behind it) into
// `ids`: 0, or 5 when no whole list stands there.
int ReadIdList(const CZRByteStream &stream, int &position, CDWordArray &ids);
// The list at offset 1: 0, or 5 for a null stream or no list there.
int CollectMemberListIds(const CZRByteStream *stream, BOOL flag, CDWordArray &ids);

// ---- scanner --------------------------------------------------------------------
// Walks operand by operand from *position (byte 1, or 6 under header 8,
// when position is null or 0). Without `count` it stops at the first
// `opcode` (its position in *position, answer 1); with `count` it counts
// every one (position of the first). With `followNested` the stream an
// opcode 29 names is searched too; a hit there reports position -1. Streams
// of header 0, 2, 7 or 255 answer 0. Unknown opcodes are stepped over byte
// by byte; a truncated operand ends the walk.
int FindOperator(const CZRByteStream &stream, BYTE opcode, int *position, int *count, BOOL followNested);
int FindOperatorChecked(const CZRByteStream *stream, BYTE opcode, int *position, int *count, BOOL followNested);
// The decimals a calculated value of the stream wants (its numbers, a
// division 3, position functions 2, nested streams when larger).
int GetStreamDecimals(const CZRByteStream *stream, BOOL followNested);
inline int WalkToEndMarker(const CZRByteStream *stream, BOOL followNested) {
  return GetStreamDecimals(stream, followNested);
}
BOOL FindOpcode18Operator(const CZRByteStream *stream);
BOOL FindOpcode22Operator(const CZRByteStream *stream);
// The stream (registered with CZRHandleRegistry) that the opcode 29 at
// `position` names; null for another opcode or an unknown handle.
CZRByteStream *GetNestedStream(const CZRByteStream &stream, int position);
// As GetNestedStream; position -1 reads at the stream's cursor.
CZRByteStream *GetNestedStreamAt(const CZRByteStream *stream, int position);

// The input opcode and operand class of calculation-type flags; 0 when no
// flag is known, else 1.
int CalcFlagsToOpcode(DWORD flags, BYTE *opcode, BYTE *opClass);
