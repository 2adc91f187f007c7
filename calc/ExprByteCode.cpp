/*
 * Builds, scans, merges and takes apart calculation byte code, in which operands come first and
 * their operator follows. The builders run through one helper that makes the buffer on the given
 * heap and hands back null when memory runs out; a shared write position passes from one put call
 * to the next. The find and decimals functions run one scanner, which must know the operand length
 * of each opcode to stay in step. Merging turns several streams into one list or one intersection,
 * and its layout of headers, end bytes and separators is what the scanner expects, so the two must
 * change together.
 */
#include "ExprByteCode.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "MemoryException.h"
#include "NumFormatAtom.h"
#include "ObjectRoot.h"
#include "ZRHandleRegistry.h"
#include "ZRServerAPI.h"

namespace {

// Reads the low byte first and one byte at a time, so the operand needs no alignment. The caller
// must have checked that four bytes are there.
DWORD ReadU32(const BYTE *p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// Runs a builder on a new buffer made on `heap`; null when memory runs out.
template <class F>
CZRRawBuffer *Build(CPrivateHeap *heap, int quantum, F &&fill) {
  CCurrentHeapScope scope(heap);
  CZRRawBuffer *stream = nullptr;
  try {
    stream = new CZRRawBuffer(quantum);
    // The fill function takes the position by reference; each put call continues where the last
    // one stopped.
    int pos = 0;
    fill(*stream, pos);
    return stream;
  } catch (const std::bad_alloc &) {
    // Still null when the allocation itself failed; otherwise this drops the half-written buffer.
    delete stream;
    return nullptr;
  }
}

// Writes the opcode, a four-byte count and four bytes per id, 4n + 5 bytes in all: three ids take
// 17. The size arguments of the builders are worked out from this.
void PutIds(CZRByteStream &s, int &pos, BYTE opcode, const CDWordArray &ids) {
  s.PutByte(pos, opcode);
  s.PutULong(pos, DWORD(ids.GetSize()));
  for (int i = 0; i < ids.GetSize(); ++i) s.PutULong(pos, ids[i]);
}

void PutOneIdOperand(CZRByteStream &s, int &pos, DWORD id) {
  s.PutByte(pos, BC_IDLIST);
  s.PutULong(pos, 1);
  s.PutULong(pos, id);
}

// Each id as a one-id operand; an average for flags 256, else the operator
// after each operand from the second on.
void PutOperands(CZRByteStream &s, int &pos, const CDWordArray &ids, BYTE op, bool average) {
  // Ids a, b, c with an add operator give a, b, add, c, add: 3 * 9 + 2 = 29 bytes. As an average
  // they give begin, a, sep, b, sep, c, sep, end: 32 bytes, which is the callers' ids * 10 + 2. In
  // an average the op argument is not used.
  if (average) s.PutByte(pos, BC_AVG_BEGIN);
  for (int i = 0; i < ids.GetSize(); ++i) {
    PutOneIdOperand(s, pos, ids[i]);
    if (average)
      s.PutByte(pos, BC_AVG_SEP);
    else if (i > 0)
      s.PutByte(pos, op);
  }
  if (average) s.PutByte(pos, BC_AVG_END);
}

// Class 16 means share-of here, while the flag table maps the same value to power, so it must be
// caught before the table is asked. A class the table doesn't hold falls back to add.
BYTE OperatorOfClass(DWORD opClass) {
  if (opClass == 1) return BC_ADD;
  if (opClass == 16) return BC_SHARE_OF;
  BYTE opcode = 0, cls = 0;
  return CalcFlagsToOpcode(opClass, &opcode, &cls) ? opcode : BYTE{BC_ADD};
}

// The walk of the scanner over one stream.
constexpr int kMaxNesting = 16;

// What a walk found: position is the first hit, or -1 when that hit lies in a nested stream. The
// count goes no higher than 1 when the walk stops at the first hit.
struct ScanResult {
  bool found = false;
  int position = 0;
  int count = 0;
  int decimals = 0;
};

// Steps from opcode to opcode, so operand bytes that happen to equal the wanted opcode are not
// taken for hits. An operand length that is wrong for one opcode would put the rest of the walk
// out of step.
class Scanner {
 public:
  Scanner(BYTE opcode, bool stopAtFirst, bool followNested)
      : opcode_(opcode), stopAtFirst_(stopAtFirst), followNested_(followNested) {}

  // False when the stream is not one the scanner reads.
  bool Walk(const CZRByteStream &stream, int start, ScanResult &r, int depth) {
    const BYTE *p = stream.GetData();
    int n = stream.GetLength();
    if (!p || n < 1) return false;
    BYTE header = p[0];
    if (header == 0 || header == 2 || header == 7 || header == 255) return false;
    // A start of 0 or less means the first opcode after the header, which is one byte, or six for
    // an intersection class.
    int pos = start > 0 ? start : (header == BC_CLASS_INTERSECTION ? 6 : 1);
    while (pos >= 0 && pos < n) {
      BYTE op = p[pos];
      if (op == opcode_) {
        if (!r.found) r.position = depth ? -1 : pos;
        r.found = true;
        ++r.count;
        if (stopAtFirst_) return true;
      }
      int operand = 0;  // bytes after the opcode
      switch (op) {
        case BC_IDLIST:
        case BC_GROUP:
          if (pos + 5 > n) return true;
          // The count is capped at the stream length before it is multiplied, so a huge count
          // can't overflow the int; the step then passes the end and the loop stops. A count of 3
          // gives 4 + 12 = 16 operand bytes.
          operand = 4 + int(std::min<DWORD>(ReadU32(p + pos + 1), DWORD(n))) * 4;
          break;
        case BC_CONST:
          if (pos + 9 <= n) {
            double v;
            std::memcpy(&v, p + pos + 1, 8);
            // Constants, divisions and percentages each overwrite the figure, so within one stream
            // the last of them decides: a constant 1.5 followed by a division ends at 3.
            r.decimals = GetDecimalPlaces(v);
          }
          operand = 8;
          break;
        case BC_RANK:
          operand = 4;
          break;
        case BC_BRACKET:
        case BC_ACCUM:
        case BC_INTERSECT:
          operand = 5;  // the length or count, then the operand's header
          break;
        case BC_SEPARATOR:
          // Between operands the separator is followed by the next operand's header byte, which is
          // skipped. After the last operand a closing opcode follows instead and must be read as
          // an opcode, so nothing is skipped.
          operand = (pos + 1 < n && (p[pos + 1] == BC_END || p[pos + 1] == BC_BRACKET_END ||
                                     p[pos + 1] == BC_RANK_END)) ? 0 : 1;
          break;
        case BC_NESTED:
          operand = 4;
          // The depth limit also ends the walk when a nested stream leads back to itself.
          if (pos + 5 <= n && followNested_ && depth < kMaxNesting) {
            if (auto *nested = static_cast<const CZRByteStream *>(CZRHandleRegistry::Lookup(ReadU32(p + pos + 1)))) {
              ScanResult inner;
              // The inner walk starts from the hits so far, so a position already found outside is
              // kept and the count runs on. Decimals start at 0 and are joined by maximum
              // afterwards.
              inner.found = r.found;
              inner.position = r.position;
              inner.count = r.count;
              Walk(*nested, 0, inner, depth + 1);
              r.found = inner.found;
              r.position = inner.position;
              r.count = inner.count;
              r.decimals = std::max(r.decimals, inner.decimals);
              if (r.found && stopAtFirst_) return true;
            }
          }
          break;
        case BC_DIV:
          r.decimals = 3;
          break;
        case BC_PCT_BASE: case BC_PCT_BASE_END: case BC_ACC_PCT_BASE: case BC_ACC_PCT_BASE_END:
        case BC_PERCENT: case BC_GROWTH: case BC_GROWTH_END:
          r.decimals = 2;
          break;
        case BC_END:
          // The end of an intersection's operand is followed by 27; any
          // other 255 ends the stream.
          if (!(pos + 1 < n && p[pos + 1] == BC_SEPARATOR)) return true;
          break;
        case BC_ADD: case BC_SUB: case BC_MUL: case BC_MAX: case BC_MIN: case BC_POW: case BC_AVG_BEGIN:
        case BC_AVG_SEP: case BC_AVG_END: case BC_NEG: case BC_RANK_END: case BC_BRACKET_END:
        case BC_ACCUM_END: case BC_SHARE_OF: case BC_EXPANDED:
          break;
        default:
          DebugTrace("Unknown opcode <0x%X> encountered in FindOperator\n", op);
          break;
      }
      pos += 1 + operand;
    }
    return true;
  }

 private:
  BYTE opcode_;
  bool stopAtFirst_;
  bool followNested_;
};

}  // namespace

CZRRawBuffer *BuildIdListStream(CPrivateHeap *heap, const CDWordArray &ids) {
  return Build(heap, ids.GetSize() * 4 + 5, [&](CZRRawBuffer &s, int &pos) { PutIds(s, pos, BC_GROUP, ids); });
}

// Without a stream, makes a new nine-byte one. With a stream, appends to it in place and returns
// the same pointer; when memory runs out it returns null and does not delete the stream passed in.
CZRRawBuffer *BuildIdListOperand(CPrivateHeap *heap, CZRRawBuffer *stream, DWORD id) {
  if (!stream) return Build(heap, 9, [&](CZRRawBuffer &s, int &pos) { PutOneIdOperand(s, pos, id); });
  CCurrentHeapScope scope(heap);
  try {
    int pos = stream->GetLength();
    PutOneIdOperand(*stream, pos, id);
    return stream;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

CZRRawBuffer *BuildCountedIdList(CPrivateHeap *heap, const CDWordArray &ids) {
  return Build(heap, ids.GetSize() * 4 + 5, [&](CZRRawBuffer &s, int &pos) { PutIds(s, pos, BC_IDLIST, ids); });
}

CZRRawBuffer *BuildNumberStream(CPrivateHeap *heap, double value) {
  return Build(heap, 9, [&](CZRRawBuffer &s, int &pos) {
    s.PutByte(pos, BC_CONST);
    s.PutDouble(pos, value);
  });
}

CZRRawBuffer *BuildIdStream(CPrivateHeap *heap, DWORD id) {
  return Build(heap, 4, [&](CZRRawBuffer &s, int &pos) { s.PutULong(pos, id); });
}

// The length is written only on success.
CZRRawBuffer *BuildSingleIdStream(CPrivateHeap *heap, DWORD id, int *length) {
  CZRRawBuffer *s = BuildIdListOperand(heap, nullptr, id);
  if (s && length) *length = s->GetLength();
  return s;
}

// A single id becomes the bare four bytes with no opcode, unlike the combined form below, which
// wraps it as a nine-byte operand. An empty list gives no operands.
CZRRawBuffer *BuildOperatorStream(CPrivateHeap *heap, const CDWordArray &ids, DWORD opClass) {
  if (ids.GetSize() == 1) return BuildIdStream(heap, ids[0]);
  return Build(heap, ids.GetSize() * 10 + 2, [&](CZRRawBuffer &s, int &pos) {
    PutOperands(s, pos, ids, OperatorOfClass(opClass), opClass == 256);
  });
}

CZRRawBuffer *BuildCombinedIdStream(CPrivateHeap *heap, const CDWordArray &ids, DWORD calcFlags) {
  if (ids.GetSize() == 1) return BuildSingleIdStream(heap, ids[0]);
  return Build(heap, ids.GetSize() * 10 + 2, [&](CZRRawBuffer &s, int &pos) {
    // Add stays in force when the flags match no row, because the lookup leaves its outputs alone
    // then.
    BYTE opcode = BC_ADD, cls = 0;
    CalcFlagsToOpcode(calcFlags, &opcode, &cls);
    PutOperands(s, pos, ids, opcode, calcFlags == 256);
  });
}

CZRRawBuffer *BuildShareOfStream(CPrivateHeap *heap, CZRServerAPI &session, const CDWordArray &ids) {
  CCurrentHeapScope scope(heap);
  try {
    CDWordArray linked;
    for (int i = 0; i < ids.GetSize(); ++i) {
      // One link that can't be resolved gives up the whole stream. The second list is thus as long
      // as the first and in the same order.
      DWORD link = ids[i];
      if (session.ResolveCategoryLink(ids[i], link) != 0) return nullptr;
      linked.Add(link);
    }
    return Build(heap, ids.GetSize() * 8 + 11, [&](CZRRawBuffer &s, int &pos) {
      PutIds(s, pos, BC_IDLIST, ids);
      PutIds(s, pos, BC_IDLIST, linked);
      s.PutByte(pos, BC_SHARE_OF);
    });
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

CZRRawBuffer *BuildShareOfListStream(CPrivateHeap *heap, const CDWordArray &ids) {
  return Build(heap, ids.GetSize() * 4 + 6, [&](CZRRawBuffer &s, int &pos) {
    PutIds(s, pos, BC_IDLIST, ids);
    s.PutByte(pos, BC_SHARE_OF);
  });
}

CZRRawBuffer *BuildMemberListStream(const CDWordArray &ids, CPrivateHeap *heap) {
  return Build(heap, ids.GetSize() * 4 + 7, [&](CZRRawBuffer &s, int &pos) {
    s.PutByte(pos, BC_CLASS_LIST);
    PutIds(s, pos, BC_IDLIST, ids);
    s.PutByte(pos, BC_END);
  });
}

// Accepts just a header, one id list and the end byte, with nothing more. Seven bytes is the empty
// list.
BOOL IsSingleListStream(const CZRByteStream *stream) {
  if (!stream || stream->GetLength() < 7) return FALSE;
  const BYTE *p = stream->GetData();
  if (p[0] != BC_CLASS_LIST || p[1] != BC_IDLIST) return FALSE;
  // The count is widened to 64 bits because 0x40000000 * 4 would wrap to 0 in 32 bits and pass as
  // an empty list.
  uint64_t count = ReadU32(p + 2);
  return uint64_t(stream->GetLength()) == 7 + count * 4 && p[stream->GetLength() - 1] == BC_END;
}

// On a null, empty or intersection-class stream it returns FALSE with nothing written. The output
// must not be one of the inputs, as it is written while they are read.
BOOL MergeStreamList(CZRRawBuffer &out, const CPtrArray &streams) {
  out.Reset();
  bool allLists = true;
  for (int i = 0; i < streams.GetSize(); ++i) {
    auto *s = static_cast<const CZRByteStream *>(streams[i]);
    if (!s || s->GetLength() < 1 || s->GetData()[0] == BC_CLASS_INTERSECTION) return FALSE;
    allLists = allLists && IsSingleListStream(s);
  }
  int pos = 0;
  // Plain lists become one list without duplicates, in order of first appearance: {4, 7} and {7,
  // 9} give {4, 7, 9} in 19 bytes. No streams at all also ends up here and gives an empty list, so
  // the code below can rely on a last stream.
  if (allLists) {
    CDWordArray ids;
    std::set<DWORD> seen;
    for (int i = 0; i < streams.GetSize(); ++i) {
      auto *s = static_cast<const CZRByteStream *>(streams[i]);
      DWORD count = ReadU32(s->GetData() + 2);
      for (DWORD k = 0; k < count; ++k) {
        DWORD id = ReadU32(s->GetData() + 6 + 4 * k);
        if (seen.insert(id).second) ids.Add(id);
      }
    }
    out.PutByte(pos, BC_CLASS_LIST);
    PutIds(out, pos, BC_IDLIST, ids);
    out.PutByte(pos, BC_END);
    return TRUE;
  }
  auto *last = static_cast<const CZRByteStream *>(streams[streams.GetSize() - 1]);
  out.PutByte(pos, last->GetData()[0]);
  out.PutByte(pos, BC_INTERSECT);
  out.PutULong(pos, DWORD(streams.GetSize()));
  for (int i = 0; i < streams.GetSize(); ++i) {
    auto *s = static_cast<const CZRByteStream *>(streams[i]);
    out.SetPosition(pos);
    // The stream goes in whole, with its own header and end byte. That inner end byte is followed
    // by a separator, which is how the scanner tells it from the end of the merged stream.
    out.AppendBytes(*s, 0, s->GetLength());
    pos = out.GetLength();
    out.PutByte(pos, BC_SEPARATOR);
  }
  out.PutByte(pos, BC_END);
  out.SetPosition(0);
  return TRUE;
}

// A single stream comes back as itself, not as a copy; two or more give a new buffer. A caller
// that frees the result must tell the two cases apart.
CZRByteStream *MergeStreams(const CPtrArray &streams) {
  if (streams.GetSize() == 0) return nullptr;
  if (streams.GetSize() == 1) return static_cast<CZRByteStream *>(streams[0]);
  auto *out = new CZRRawBuffer(32);
  if (!MergeStreamList(*out, streams)) {
    delete out;
    return nullptr;
  }
  return out;
}

// Packs the kept ids to the front in place, in their order. With 3 known, {5, 3, 5, 8} becomes {5,
// 8}.
void RemoveDuplicateIds(const CDWordArray &known, CDWordArray &ids) {
  std::set<DWORD> seen;
  for (int i = 0; i < known.GetSize(); ++i) seen.insert(known[i]);
  int kept = 0;
  for (int i = 0; i < ids.GetSize(); ++i)
    if (seen.insert(ids[i]).second) ids[kept++] = ids[i];
  ids.SetSize(kept);
}

// Moves the position just past the list on success. On failure it returns 5 and leaves both the
// position and the ids as they were. The 64-bit count keeps the length check from overflowing.
int ReadIdList(const CZRByteStream &stream, int &position, CDWordArray &ids) {
  const BYTE *p = stream.GetData();
  int64_t n = stream.GetLength();
  if (!p || position < 0 || position + 5 > n || p[position] != BC_IDLIST) return 5;
  int64_t count = ReadU32(p + position + 1);
  if (position + 5 + count * 4 > n) return 5;
  ids.RemoveAll();
  for (int64_t k = 0; k < count; ++k) ids.Add(ReadU32(p + position + 5 + 4 * k));
  position += int(5 + count * 4);
  return 0;
}

int CollectMemberListIds(const CZRByteStream *stream, BOOL, CDWordArray &ids) {
  if (!stream) return 5;
  // Position 1 is just after the header byte, so only a list that comes first is read.
  int position = 1;
  return ReadIdList(*stream, position, ids);
}

// Without a count the scan stops at the first hit; with one it goes to the end. The position is
// both the start and the result, and keeps its value when nothing is found. An unreadable stream
// returns 0 and leaves the count unset as well.
int FindOperator(const CZRByteStream &stream, BYTE opcode, int *position, int *count, BOOL followNested) {
  Scanner scanner(opcode, count == nullptr, followNested);
  ScanResult r;
  if (!scanner.Walk(stream, position ? *position : 0, r, 0)) return 0;
  if (r.found && position) *position = r.position;
  if (count) *count = r.count;
  return r.found ? 1 : 0;
}

int FindOperatorChecked(const CZRByteStream *stream, BYTE opcode, int *position, int *count, BOOL followNested) {
  return stream ? FindOperator(*stream, opcode, position, count, followNested) : 0;
}

int GetStreamDecimals(const CZRByteStream *stream, BOOL followNested) {
  if (!stream) return 0;
  // Opcode 0 never stands in a stream, so the walk covers it whole.
  Scanner scanner(0, false, followNested);
  ScanResult r;
  scanner.Walk(*stream, 0, r, 0);
  return r.decimals;
}

BOOL FindOpcode18Operator(const CZRByteStream *stream) {
  if (!stream || stream->GetFirstByte() == BC_CLASS_LIST) return FALSE;
  int pos = 0;
  return FindOperatorChecked(stream, BC_ACCUM, &pos, nullptr, FALSE);
}

BOOL FindOpcode22Operator(const CZRByteStream *stream) {
  if (!stream || stream->GetFirstByte() == BC_CLASS_LIST) return FALSE;
  int pos = 0;
  return FindOperatorChecked(stream, BC_ACC_PCT_BASE, &pos, nullptr, FALSE);
}

CZRByteStream *GetNestedStream(const CZRByteStream &stream, int position) {
  const BYTE *p = stream.GetData();
  if (!p || position < 0 || position + 5 > stream.GetLength() || p[position] != BC_NESTED) return nullptr;
  return static_cast<CZRByteStream *>(CZRHandleRegistry::Lookup(ReadU32(p + position + 1)));
}

CZRByteStream *GetNestedStreamAt(const CZRByteStream *stream, int position) {
  if (!stream) return nullptr;
  // A position of -1 stands for the stream's own current position.
  return GetNestedStream(*stream, position == -1 ? stream->GetPosition() : position);
}

// With several flags set, the first matching row wins, in table order and not by bit value: 6
// gives subtract, and 0x4100 gives the group opcode, as that row stands before 0x100. Either
// output may be null, and both are untouched when 0 is returned.
int CalcFlagsToOpcode(DWORD flags, BYTE *opcode, BYTE *opClass) {
  // Rank takes the class of minimum and maximum: the cell check and the rank
  // members go by that class.
  static const struct {
    DWORD flag;
    BYTE opcode, opClass;
  } kTable[] = {
      {0x1, BC_ADD, 3},         {0x2, BC_SUB, 3},        {0x4, BC_MUL, 4},         {0x8, BC_DIV, 4},
      {0x10, BC_POW, 4},        {0x20, BC_PERCENT, 4},   {0x40, BC_MIN, 5},        {0x80, BC_MAX, 5},
      {0x4000, BC_GROUP, 5},    {0x100, BC_AVG_SEP, 4},  {0x200, BC_RANK, 5},      {0x400, BC_ACCUM, 6},
      {0x800, BC_PCT_BASE, 6},  {0x1000, BC_ACC_PCT_BASE, 6}, {0x2000, BC_INTERSECT, 8}, {0x8000, BC_GROWTH, 6},
  };
  for (const auto &row : kTable) {
    if (flags & row.flag) {
      if (opcode) *opcode = row.opcode;
      if (opClass) *opClass = row.opClass;
      return 1;
    }
  }
  return 0;
}
