// Input byte-code streams built by hand for the translator's tests.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "ExprByteCode.h"
#include "ZRByteStream.h"

namespace input_stream {

using Bytes = std::vector<BYTE>;

inline void PutU32(Bytes &b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}

// Input streams: a header, then operands and operators.
struct In {
  explicit In(BYTE header) { bytes.push_back(header); }
  In &List(std::initializer_list<DWORD> ids, BYTE opcode = BC_IDLIST) {
    bytes.push_back(opcode);
    PutU32(bytes, DWORD(ids.size()));
    for (DWORD id : ids) PutU32(bytes, id);
    return *this;
  }
  In &Op(BYTE op) {
    bytes.push_back(op);
    return *this;
  }
  In &Number(double v) {
    bytes.push_back(BC_CONST);
    BYTE raw[8];
    std::memcpy(raw, &v, 8);
    bytes.insert(bytes.end(), raw, raw + 8);
    return *this;
  }
  In &End() { return Op(BC_END); }
  In &U32(DWORD v) {
    PutU32(bytes, v);
    return *this;
  }
  // An operand's header and body (its end byte left off).
  In &Operand(const In &operand) {
    bytes.insert(bytes.end(), operand.bytes.begin(), operand.bytes.end() - 1);
    return *this;
  }
  // 16, the length, the operand, 17.
  In &Bracket(const In &operand) {
    Op(BC_BRACKET).U32(DWORD(operand.bytes.size() - 1)).Operand(operand);
    return Op(BC_BRACKET_END);
  }
  // 18, the length, the operand, 19.
  In &Accumulate(const In &operand) {
    Op(BC_ACCUM).U32(DWORD(operand.bytes.size() - 1)).Operand(operand);
    return Op(BC_ACCUM_END);
  }
  // Two bracketed operands between an opcode and its end.
  In &Pair(BYTE opcode, const In &x, const In &y, BYTE end) { return Op(opcode).Bracket(x).Bracket(y).Op(end); }
  In &Nested(DWORD handle) { return Op(BC_NESTED).U32(handle); }
  // 26, the count, each whole operand followed by 27.
  In &Intersection(std::initializer_list<In> operands) {
    Op(BC_INTERSECT).U32(DWORD(operands.size()));
    for (const In &o : operands) {
      bytes.insert(bytes.end(), o.bytes.begin(), o.bytes.end());
      Op(BC_SEPARATOR);
    }
    return *this;
  }
  Bytes bytes;
};

inline In One(DWORD id) { return In(BC_CLASS_LIST).List({id}).End(); }

inline CZRRawBuffer *NewStream(const Bytes &bytes) {
  auto *s = new CZRRawBuffer(int(bytes.size()) + 1);
  int pos = 0;
  for (BYTE b : bytes) s->PutByte(pos, b);
  s->SetPosition(0);
  return s;
}

}  // namespace input_stream
