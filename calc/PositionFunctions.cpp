// The translator's handlers that run sub-translations or reshape the queue:
// accumulate, percent of base and its accumulated form, growth, rank,
// intersections, nested expressions and the percentage value modes.
//
// A sub-translator shares the session, the datagrid, the list and the
// explain collector, is linked to the translator that made it and has no
// value mode of its own (the base of a value mode is a plain tuple). Its
// program is spliced into this output without its end-of-cell byte.
//
// A position function is one operand of its stream: its handler steps past
// the function's closing byte, so that what follows it (the rest of a
// calculation that holds it) is translated too; the loop takes a closing
// byte it meets itself for the end of the stream, which is how the copies
// of bracketed and ranked operands end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "AxisMember.h"
#include "BinTreeMember.h"
#include "CategoryExpression.h"
#include "DataManager.h"
#include "ExplainTree.h"
#include "ExprByteCode.h"
#include "MainDoc.h"
#include "ObjectRoot.h"
#include "QGTranslator.h"
#include "RankCache.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"

namespace {

DWORD ReadU32(const BYTE *p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

bool SameBytes(const CZRByteStream *a, const CZRByteStream *b) {
  return a && b && a->GetLength() == b->GetLength() &&
         (a->GetLength() == 0 || std::memcmp(a->GetData(), b->GetData(), size_t(a->GetLength())) == 0);
}

// The live stream a nested reference standing first in `s` names.
const CZRByteStream *LeadingReference(const CZRByteStream *s) { return s ? GetNestedStream(*s, 1) : nullptr; }

// The stream a leading nested reference names, else the stream itself.
const CZRByteStream *Resolved(const CZRByteStream *s) {
  const CZRByteStream *r = LeadingReference(s);
  return r ? r : s;
}

constexpr int kMaxOperandNesting = 16;

int OperandEnd(const BYTE *p, int n, int pos, int depth, BYTE stop = BC_END);

// The position after the operand at `pos` (its opcode and what that
// carries); -1 when a count or length overruns the bytes.
int StepOver(const BYTE *p, int n, int pos, int depth) {
  switch (p[pos]) {
    case BC_IDLIST:
    case BC_GROUP: {
      if (n - pos < 5) return -1;
      DWORD count = ReadU32(p + pos + 1);
      if (count > DWORD(n - pos - 5) / 4) return -1;
      return pos + 5 + int(count) * 4;
    }
    case BC_CONST: return pos + 9;
    case BC_RANK:
    case BC_NESTED: return pos + 5;
    case BC_BRACKET:
    case BC_ACCUM: {
      if (n - pos < 5) return -1;
      DWORD length = ReadU32(p + pos + 1);
      if (length > DWORD(n - pos - 5)) return -1;
      return pos + 5 + int(length);
    }
    case BC_INTERSECT: {
      if (n - pos < 5 || depth >= kMaxOperandNesting) return -1;
      DWORD count = ReadU32(p + pos + 1);
      pos += 5;
      for (DWORD k = 0; k < count; ++k) {
        if (pos >= n) return -1;
        int end = OperandEnd(p, n, pos + 1, depth + 1);
        if (end < 0 || end + 1 >= n || p[end + 1] != BC_SEPARATOR) return -1;
        pos = end + 2;
      }
      return pos;
    }
    default: return pos + 1;
  }
}

// From `pos` (just after an operand's header) to the 255 that ends the
// operand, stepping over operands by their sizes; -1 when the bytes end
// first or a count or length overruns them.
int OperandEnd(const BYTE *p, int n, int pos, int depth, BYTE stop) {
  while (pos >= 0 && pos < n) {
    if (p[pos] == stop) return pos;
    if (p[pos] == BC_END) return -1;
    pos = StepOver(p, n, pos, depth);
  }
  return -1;
}

ZRDS_RESULT StatusRecord(BYTE status) {
  ZRDS_RESULT r{};
  r.status = status;
  return r;
}

}  // namespace

// ---- shared steps ------------------------------------------------------------------

CZRDataManager *CQGTranslator::DataManager() const { return m_pDatagrid ? m_pDatagrid->GetDataManager() : nullptr; }

int CQGTranslator::SubDepth() const {
  int n = 0;
  for (const CQGTranslator *p = m_pParent; p; p = p->m_pParent) ++n;
  return n;
}

int CQGTranslator::PositionGuard() const {
  if (m_bNested) return QG_REFUSED_NESTED;
  int axis = m_queue[m_nCurrent].axis;
  return axis == 0 || axis == 1 ? 0 : QG_INVALID;
}

int CQGTranslator::CellIndex(int nAxis) const {
  for (int i = 0; i < m_queue.GetSize(); ++i)
    if (m_queue[i].axis == nAxis && m_queue[i].index >= 0) return m_queue[i].index;
  return -1;
}

CAxisMember *CQGTranslator::CellMember(int nAxis) const {
  for (int i = 0; i < m_queue.GetSize(); ++i)
    if (m_queue[i].axis == nAxis && m_queue[i].pMember) return m_queue[i].pMember;
  return nullptr;
}

CZRRawBuffer *CQGTranslator::NewBuffer() {
  auto *p = new CZRRawBuffer(32);
  m_buffers.Add(p);
  return p;
}

CZRByteStream *CQGTranslator::AxisStream(int nAxis, CZRByteStream *pReplace) {
  CPtrArray set;
  for (int i = 0; i < m_queue.GetSize(); ++i)
    if (m_queue[i].axis == nAxis) set.Add(i == m_nCurrent && pReplace ? pReplace : m_queue[i].pStream);
  if (set.GetSize() == 0) return nullptr;
  if (set.GetSize() == 1) return static_cast<CZRByteStream *>(set[0]);
  // The merge reads the streams' bytes, never their read positions.
  CZRRawBuffer *merged = NewBuffer();
  return MergeStreamList(*merged, set) ? merged : nullptr;
}

void CQGTranslator::CellStreams(int nAxis, CZRByteStream *pOwn, CZRByteStream *streams[3]) {
  for (int a = 0; a < 3; ++a) streams[a] = AxisStream(a, a == nAxis ? pOwn : nullptr);
}

CZRRawBuffer *CQGTranslator::ReadOperand(BYTE closing, BYTE end) {
  CZRByteStream &s = Current();
  DWORD length = 0;
  if (!ReadDWord(length)) return nullptr;
  int pos = s.GetPosition();
  if (length < 1 || length >= DWORD(s.GetLength() - pos) || s.GetData()[pos + int(length)] != closing)
    return nullptr;
  CZRRawBuffer *copy = NewBuffer();
  copy->AppendBytes(s, pos, int(length));
  int at = copy->GetLength();
  copy->PutByte(at, end);
  copy->SetPosition(0);
  s.SetPosition(pos + int(length));
  return copy;
}

CZRRawBuffer *CQGTranslator::ReadBracket(BYTE end) {
  BYTE op = 0;
  if (!ReadByte(op) || op != BC_BRACKET) return nullptr;
  CZRRawBuffer *copy = ReadOperand(BC_BRACKET_END, end);
  if (copy) Current().Skip(1);
  return copy;
}

bool CQGTranslator::StepPastClosing(BYTE closing) {
  CZRByteStream &s = Current();
  const int pos = s.GetPosition();
  if (pos < 0 || pos >= s.GetLength() || s.GetData()[pos] != closing) return false;
  s.SetPosition(pos + 1);
  return true;
}

void CQGTranslator::EmitProgram(const CZRByteStream &program) {
  int n = program.GetLength();
  if (n > 0 && program.GetData()[n - 1] == OUT_END) --n;
  if (n <= 0) return;
  int at = m_pOut->GetPosition();
  m_pOut->AppendBytes(program, 0, n);
  m_pOut->SetPosition(at + n);
}

void CQGTranslator::EmitZeroInteger() {
  ZRDS_RESULT r{};
  r.status = ZRDS_CELL_VALUE;
  r.valueType = ZRDS_VALUE_INT32;
  Emit(OUT_CONST);
  m_pOut->PutValueRecord(m_pOut->Cursor(), r);
}

int CQGTranslator::SubTranslate(CZRByteStream *const streams[3], int nSpan) {
  if (SubDepth() >= kMaxSubDepth) {
    // Too deep (a nested expression that keeps coming back): the operand
    // is the error constant, and the cell fails.
    Emit(OUT_CONST);
    m_pOut->PutValueRecord(m_pOut->Cursor(), StatusRecord(ZRDS_CELL_ERROR));
    return QG_INVALID;
  }
  CZRByteStream program(32);
  int r = SubTranslateInto(streams, nSpan, program, m_pExplain);
  EmitProgram(program);
  return r;
}

int CQGTranslator::SubTranslateInto(CZRByteStream *const streams[3], int nSpan, CZRByteStream &program,
                                    CExplainStack *pExplain) {
  CQGTranslator sub(5, 3, this);
  sub.m_pSession = m_pSession;
  sub.m_pDatagrid = m_pDatagrid;
  sub.m_nList = m_nList;
  sub.m_nSpan = nSpan;
  int r = sub.TranslateStreams(streams, program, this, pExplain);
  if (sub.WasMissing()) m_bMissing = 1;
  return r;
}

// ---- accumulate ----------------------------------------------------------------------

void CQGTranslator::RecordOrderDependency(int nAxis) {
  // Re-sorting the other axis invalidates the cell.
  CZRDataManager *pData = DataManager();
  const int index = CellIndex(nAxis), other = CellIndex(1 - nAxis);
  if (pData && index >= 0 && other >= 0) pData->AddOrderDependency(1 - nAxis, other, nAxis, index);
}

int CQGTranslator::OnAccumulate() {
  if (int g = PositionGuard()) return g;
  const int axis = m_queue[m_nCurrent].axis, other = 1 - axis;
  RecordOrderDependency(axis);
  CZRRawBuffer *x = ReadOperand(BC_ACCUM_END, BC_END);
  if (!x || !StepPastClosing(BC_ACCUM_END)) return QG_INVALID;

  CZRByteStream *pEnd = m_axisStreams[other] ? m_axisStreams[other] : AxisStream(other);
  const CZRByteStream *end = Resolved(pEnd);
  EmitZeroInteger();
  const int n = MemberCount(other, m_nList);
  int nTerms = 0;
  for (int i = 0; i < n; ++i) {
    CZRByteStream *key = MemberKey(other, i, m_nList);
    CZRByteStream *streams[3];
    CellStreams(axis, x, streams);
    streams[other] = key;
    if (!key || CheckCellStreams(streams) != 0) return QG_INVALID;
    int r = SubTranslate(streams, axis + 1);
    if (r != QG_DONE) return r;
    Emit(OUT_ADD);
    if (nTerms++ > 0) ExplainOperator(BC_ADD);
    if (SameBytes(Resolved(key), end)) return QG_CONTINUE;
  }
  return QG_INVALID;
}

// ---- percent of base -----------------------------------------------------------------

int CQGTranslator::OnPercentOfBase() {
  if (int g = PositionGuard()) return g;
  const int axis = m_queue[m_nCurrent].axis, other = 1 - axis;
  CZRRawBuffer *x = ReadBracket(BC_BRACKET_END);
  CZRRawBuffer *y = x ? ReadBracket(BC_BRACKET_END) : nullptr;
  if (!y || !StepPastClosing(BC_PCT_BASE_END)) return QG_INVALID;
  CZRByteStream *streams[3];
  CellStreams(axis, x, streams);
  int r = SubTranslate(streams, 0);
  if (r != QG_DONE) return r;
  streams[other] = y;
  r = SubTranslate(streams, 0);
  if (r != QG_DONE) return r;
  Emit(OUT_DIV);
  ExplainOperator(BC_PERCENT);
  return QG_CONTINUE;
}

// ---- accumulated percent of base -------------------------------------------------------

int CQGTranslator::OnAccumulatedPercentOfBase() {
  if (int g = PositionGuard()) return g;
  const int axis = m_queue[m_nCurrent].axis, other = 1 - axis;
  CZRDataManager *pData = DataManager();
  const int nCellAxis = CellIndex(axis), nCell = CellIndex(other);
  RecordOrderDependency(axis);
  CZRRawBuffer *x = ReadBracket(BC_END);
  CZRRawBuffer *y = x ? ReadBracket(BC_END) : nullptr;
  if (!y || !StepPastClosing(BC_ACC_PCT_BASE_END)) return QG_INVALID;

  CReportAxes *pAxes = Axes();
  const CZRByteStream *base = Resolved(y);
  const CZRByteStream *baseRef = LeadingReference(y);
  const BOOL bExplorer = IsExplorer();
  int from = 0;
  if (bExplorer) {
    // The walk keeps to the cell member's group on the other axis.
    if (nCell < 0 || !pAxes) return QG_INVALID;
    if (pAxes->IsSummaryMember(other, nCell, -1, m_nList) && pAxes->GetGroupStartCount(other, nCell, m_nList) >= 1) {
      if (pData && nCellAxis >= 0) {
        CZRValue na;
        na.SetLong(0, ZRDS_CELL_NOT_AVAILABLE);
        const int row = axis == 0 ? nCellAxis : nCell, column = axis == 0 ? nCell : nCellAxis;
        pData->StoreCellValue(row, column, &na, 0, m_nList);
      }
      return QG_MISSING_ID;
    }
    for (from = nCell; from > 0 && pAxes->GetGroupStartCount(other, from, m_nList) < 1;) --from;
  }
  // A member counts when it is the base, or (a base given by reference)
  // when its category expression is the referenced one; in the explorer
  // variant when the base is the member or one of its ancestors, summaries
  // standing for their group and so adding nothing of their own.
  auto underBase = [&](int i, CZRByteStream *key) -> bool {
    if (bExplorer) {
      if (pAxes->IsSummaryMember(other, i, -1, m_nList)) return false;
      CAxisMember *pMember = pAxes->GetMember(other, i, m_nList);
      if (pMember && pMember->GetMemberKind() == MEMBER_KIND_TREE) {
        CPtrArray keys;
        if (static_cast<CTreeMember *>(pMember)->CollectAncestorKeys(keys) != 0) return false;
        for (int k = 0; k < keys.GetSize(); ++k)
          if (SameBytes(static_cast<CZRByteStream *>(keys[k]), base)) return true;
        return false;
      }
      return SameBytes(Resolved(key), base);
    }
    if (SameBytes(key, y)) return true;
    if (!baseRef || !pAxes) return false;
    CZRCategoryExpression *pExpression = pAxes->GetMemberExpression(other, i, 0, m_nList);
    return pExpression && SameBytes(pExpression->GetStream(), baseRef);
  };
  CZRByteStream *pEnd = m_axisStreams[other] ? m_axisStreams[other] : AxisStream(other);
  const CZRByteStream *end = Resolved(pEnd);

  EmitZeroInteger();
  const int n = MemberCount(other, m_nList);
  bool reached = false;
  int nTerms = 0;
  for (int i = from; i < n && !reached; ++i) {
    CZRByteStream *key = MemberKey(other, i, m_nList);
    reached = nCell >= 0 ? i == nCell : SameBytes(Resolved(key), end);
    CZRByteStream *streams[3];
    CellStreams(axis, x, streams);
    streams[other] = key;
    if (!key || CheckCellStreams(streams) != 0 || !underBase(i, key)) continue;
    int r = SubTranslate(streams, axis + 1);
    if (r != QG_DONE) return r;
    Emit(OUT_ADD);
    if (nTerms++ > 0) ExplainOperator(BC_ADD);
  }
  if (!reached) return QG_INVALID;
  CZRByteStream *streams[3];
  CellStreams(axis, x, streams);
  streams[other] = y;
  int r = SubTranslate(streams, 0);
  if (r != QG_DONE) return r;
  Emit(OUT_DIV);
  ExplainOperator(BC_PERCENT);
  return QG_CONTINUE;
}

// ---- growth ------------------------------------------------------------------------------

int CQGTranslator::OnGrowth() {
  const int axis = m_queue[m_nCurrent].axis;
  CZRRawBuffer *x = ReadBracket(BC_END);
  CZRRawBuffer *y = x ? ReadBracket(BC_END) : nullptr;
  if (!y || !StepPastClosing(BC_GROWTH_END)) return QG_INVALID;
  // (Y - X) / X over the operands' bodies.
  const int xBody = x->GetLength() - 2, yBody = y->GetLength() - 2;
  CZRRawBuffer *g = NewBuffer();
  int at = 0;
  g->PutByte(at, BC_CLASS_MULTIPLICATIVE);
  g->SetPosition(at);
  g->AppendBytes(*y, 1, yBody);
  g->AppendBytes(*x, 1, xBody);
  at = g->GetLength();
  g->PutByte(at, BC_SUB);
  g->SetPosition(at);
  g->AppendBytes(*x, 1, xBody);
  at = g->GetLength();
  g->PutByte(at, BC_DIV);
  g->PutByte(at, BC_END);
  g->SetPosition(0);
  CZRByteStream *streams[3];
  CellStreams(axis, g, streams);
  int r = SubTranslate(streams, 0);
  return r == QG_DONE ? QG_CONTINUE : r;
}

// ---- intersection --------------------------------------------------------------------------

int CQGTranslator::OnIntersection() {
  DWORD count = 0;
  if (!ReadDWord(count) || count == 0) return QG_INVALID;
  CZRByteStream &s = Current();
  const BYTE *p = s.GetData();
  const int n = s.GetLength();
  int pos = s.GetPosition();
  const QG_ExpressionInfo node = m_queue[m_nCurrent];
  int insertAt = m_nCurrent + 1;
  for (DWORD k = 0; k < count; ++k) {
    int end = pos < n ? OperandEnd(p, n, pos + 1, 0) : -1;
    if (end < 0) {
      DebugTrace("Error: Intersection Expression read past end\n");
      return QG_INVALID;
    }
    if (end + 1 >= n || p[end + 1] != BC_SEPARATOR) {
      DebugTrace("Fatal Error: Intersection end of expression not found\n");
      return QG_INVALID;
    }
    CZRRawBuffer *copy = NewBuffer();
    copy->AppendBytes(s, pos, end + 1 - pos);
    copy->SetPosition(0);
    QG_ExpressionInfo operand = node;
    operand.pStream = copy;
    operand.header = p[pos];
    m_queue.InsertAt(insertAt++, operand);
    pos = end + 2;
  }
  if (pos >= n || (p[pos] != BC_RANK_END && p[pos] != BC_BRACKET_END && p[pos] != BC_END)) return QG_INVALID;
  m_queue.RemoveAt(m_nCurrent);
  Current().SetPosition(1);
  return QG_CONTINUE;
}

// ---- nested expression -----------------------------------------------------------------------

// The reference the loop stands on, and every one it would read after it in
// this stream (in the bodies spliced in as well), give way to the bodies they
// name in one copy: a stream of many references is copied once, and a chain
// of them is followed with a stack of its own. An operand that another
// handler reads whole (bracketed, accumulated, ranked, an intersection's)
// keeps its references for the stream it becomes. A reference met again
// inside its own body names itself and fails the cell; so does one that
// names nothing, once the loop comes to it.
int CQGTranslator::OnNested() {
  CZRByteStream &s = Current();
  const int at = s.GetPosition() - 1;
  DWORD handle = 0;  // read through the handle registry, below
  if (!ReadDWord(handle)) return QG_INVALID;
  if (++m_nSplices > kMaxSplices) return QG_INVALID;
  struct Frame {
    const CZRByteStream *stream;
    int pos, end;  // the walk, up to the end of the part spliced
    int mark;      // copied up to here
    DWORD handle;  // what named the stream (0 for the current one)
  };
  struct Range {
    const CZRByteStream *stream;
    int from, count;
  };
  std::vector<Frame> frames{{&s, at, s.GetLength(), at, 0}};
  std::vector<Range> ranges;
  std::unordered_set<DWORD> open;
  int64_t length = at;
  auto flush = [&](Frame &f, int to) {
    if (to > f.mark) {
      ranges.push_back({f.stream, f.mark, to - f.mark});
      length += to - f.mark;
    }
    f.mark = to;
  };
  while (!frames.empty()) {
    Frame &f = frames.back();
    const BYTE *p = f.stream->GetData();
    // The current stream's own end marker closes the walk.
    if (f.pos >= f.end || (frames.size() == 1 && p[f.pos] == BC_END)) {
      flush(f, f.end);
      open.erase(f.handle);
      frames.pop_back();
      continue;
    }
    if (p[f.pos] == BC_NESTED && f.end - f.pos >= 5) {
      const DWORD named = ReadU32(p + f.pos + 1);
      const CZRByteStream *nested = GetNestedStream(*f.stream, f.pos);
      const int n = nested ? nested->GetLength() : 0;
      if (n >= 2 && nested->GetData()[n - 1] == BC_END) {
        if (open.count(named)) return QG_INVALID;
        m_nSplicedBytes += n - 2;
        if (m_nSplicedBytes > kMaxSplicedBytes) return QG_INVALID;
        flush(f, f.pos);
        f.pos = f.mark = f.pos + 5;
        open.insert(named);
        frames.push_back({nested, 1, n - 1, 1, named});
        continue;
      }
      if (frames.size() == 1 && f.pos == at) return QG_INVALID;
      f.pos += 5;
      continue;
    }
    int next;
    if (p[f.pos] == BC_RANK) {
      // After the rank id, the ranked expression's header and body up to
      // its closing byte.
      next = f.end - f.pos > 6 ? OperandEnd(p, f.end, f.pos + 6, 0, BC_RANK_END) : -1;
      if (next >= 0) ++next;
    } else {
      next = StepOver(p, f.end, f.pos, 0);
    }
    // What cannot be walked stays as it is, for the loop to refuse.
    f.pos = next < 0 || next > f.end ? f.end : next;
  }
  QG_ExpressionInfo &node = m_queue[m_nCurrent];
  if (!m_axisStreams[node.axis]) m_axisStreams[node.axis] = node.pStream;
  CZRRawBuffer *copy = NewBuffer();
  if (length > INT32_MAX) ThrowMemoryException();
  copy->EnsureSize(int(length));
  copy->AppendBytes(s, 0, at);
  for (const Range &r : ranges) copy->AppendBytes(*r.stream, r.from, r.count);
  copy->SetPosition(at);
  node.pStream = copy;
  return QG_CONTINUE;
}

// ---- value modes ----------------------------------------------------------------------------

int CQGTranslator::ApplyValueMode() {
  enum Base { MEMBER, TOTAL, SUBTOTAL };
  struct Mode {
    int mode;
    Base base[3];
  };
  static const Mode kModes[] = {
      {1, {MEMBER, TOTAL, MEMBER}},    {2, {TOTAL, MEMBER, MEMBER}},    {4, {TOTAL, TOTAL, MEMBER}},
      {8, {TOTAL, TOTAL, TOTAL}},      {16, {MEMBER, SUBTOTAL, MEMBER}}, {32, {SUBTOTAL, MEMBER, MEMBER}},
  };
  const Mode *pMode = nullptr;
  for (const Mode &m : kModes)
    if (m.mode == m_nValueMode) pMode = &m;
  if (!pMode) return QG_CONTINUE;
  CReportAxes *pAxes = Axes();
  CZRByteStream *streams[3];
  for (int axis = 0; axis < 3; ++axis) {
    streams[axis] = AxisStream(axis);
    if (!streams[axis]) continue;
    Base base = pMode->base[axis];
    if (base == TOTAL) {
      const int last = MemberCount(axis, 1) - 1;
      if (last >= 0 && !(pAxes && pAxes->IsMemberMeasure(axis, last, 0, 1))) {
        if (CZRByteStream *total = MemberKey(axis, last, 1)) streams[axis] = total;
        continue;
      }
      base = SUBTOTAL;  // a measure closes the axis: its total means nothing
    }
    const int index = CellIndex(axis);
    if (base == SUBTOTAL && pAxes && index >= 0) {
      CZRRawBuffer *subtotal = NewBuffer();
      pAxes->CopyMemberKey(*subtotal, axis, index, m_nList, 0);
      subtotal->SetPosition(0);
      if (subtotal->GetLength() > 0) streams[axis] = subtotal;
    }
  }
  // The base's result is not looked at: a base that cannot be translated
  // leaves its error constant as the divisor.
  const BOOL bMissing = m_bMissing;
  SubTranslate(streams, 0);
  m_bMissing = bMissing;
  Emit(OUT_DIV);
  ExplainOperator(BC_PERCENT);
  return QG_CONTINUE;
}

// ---- rank ----------------------------------------------------------------------------------

BOOL CQGTranslator::IsRankCacheCurrent(CAxisMember *pRanked) {
  if (m_pParent) return m_pParent->IsRankCacheCurrent(pRanked);
  return pRanked && pRanked->GetRankCache() && pRanked->GetRankCache()->IsValid(Axes());
}

int CQGTranslator::OnRank() {
  if (int g = PositionGuard()) return g;
  const int axis = m_queue[m_nCurrent].axis, other = 1 - axis;
  DWORD rankId = 0;
  if (!ReadDWord(rankId)) return QG_INVALID;
  CZRByteStream &s = Current();
  // The ranked expression (header and body) runs to its 15.
  const int end = s.GetPosition() < s.GetLength()
                      ? OperandEnd(s.GetData(), s.GetLength(), s.GetPosition() + 1, 0, BC_RANK_END)
                      : -1;
  if (end < 0) return QG_INVALID;
  CReportAxes *pAxes = Axes();
  CZRDataManager *pData = DataManager();
  if (!pAxes || !pData) return QG_RANK_UNAVAILABLE;
  auto actual = [&](int a, int index) {
    return index >= 0 && m_nList != 1 && pAxes->IsShowingVisibleList(a) ? pAxes->ToActualIndex(a, index) : index;
  };
  const int ranked = pAxes->FindMemberByRankOperand(axis, actual(axis, CellIndex(axis)), LONG(rankId), 1);
  CAxisMember *pRanked = ranked >= 0 ? pAxes->GetMember(axis, ranked, 1) : nullptr;
  if (!pRanked) return QG_RANK_UNAVAILABLE;
  if (CellIndex(axis) >= 0 && CellIndex(other) >= 0)
    pData->AddRankDependency(other, CellIndex(other), axis, CellIndex(axis));

  CAxisMember *members[2] = {CellMember(0), CellMember(1)};
  for (int a = 0; a < 2; ++a)
    if (!members[a] && CellIndex(a) >= 0) members[a] = pAxes->GetMember(a, actual(a, CellIndex(a)), 1);
  if (!members[0] || !members[1]) {
    if (m_pExplain) m_pExplain->Push(new CZRRankExp);
    return QG_RANK_UNAVAILABLE;
  }
  // Tree and list members alike are found by their keys; a blank has none.
  auto keyed = [](CAxisMember *p) { return p && p->GetMemberKind() != MEMBER_KIND_BLANK && p->GetKey(); };
  // Stores a status or a rank for a pair of members and reads it back.
  CZRValue value;
  auto store = [&](CAxisMember *pRow, CAxisMember *pColumn, const ZRDS_RESULT &record) {
    if (keyed(pRow) && keyed(pColumn)) pData->StoreMemberValue(pRow, pColumn, &record);
    value.CopyResult(record);
  };
  auto status = [](BYTE s) {
    ZRDS_RESULT r{};
    r.status = s;
    r.valueType = ZRDS_VALUE_INT32;
    return r;
  };

  const BOOL rank0 = members[0]->GetRankInfo() != nullptr, rank1 = members[1]->GetRankInfo() != nullptr;
  BYTE reserved = 0;
  if (rank0 && rank1)
    reserved = 20;
  else if (IsExplorer() && ((members[0]->GetRankExpression() && members[1]->HasSummaryAncestor(0)) ||
                            (members[1]->GetRankExpression() && members[0]->HasSummaryAncestor(0))))
    reserved = 21;
  else if (members[0]->GetMemberKind() == MEMBER_KIND_BIN || members[1]->GetMemberKind() == MEMBER_KIND_BIN)
    reserved = 24;
  else if ((rank0 && !members[1]->IsSuppressible()) || (rank1 && !members[0]->IsSuppressible()))
    reserved = 25;

  if (reserved) {
    store(members[0], members[1], status(reserved));
  } else {
    CAxisMember *cell[2] = {members[0], members[1]};
    cell[axis] = pRanked;
    pData->GetCachedMemberValue(cell[0], cell[1], &value, 0);
    if (!pRanked->GetRankCache()) pData->RankMember(axis, ranked, 1);
    if (!pRanked->GetRankCache()) return QG_RANK_UNAVAILABLE;
    CRankInfo *pInfo = pRanked->GetRankInfo();
    if (value.status == ZRV_MISSING) {
      // The rank of the other member, from the ranked member's rank cache.
      CAxisMember *pOther = members[other];
      if (!keyed(pRanked) || !keyed(pOther) || pOther->GetHidden()) return QG_RANK_UNAVAILABLE;
      auto tree = [](CAxisMember *p) {
        return p->GetMemberKind() == MEMBER_KIND_TREE || p->GetMemberKind() == MEMBER_KIND_BIN
                   ? static_cast<CTreeMember *>(p)
                   : nullptr;
      };
      // The data manager answers for two tree members; a combination is
      // found in the rank cache by its key.
      auto lookup = [&](DWORD &rank) -> BOOL {
        if (tree(pRanked) && tree(pOther)) {
          CZRValue found;
          if (pData->GetMemberValue(&found, axis, tree(pRanked), tree(pOther)) != DM_VALUE ||
              found.status != ZRV_VALUE)
            return FALSE;
          rank = DWORD(INT32(found.GetDouble()));
          return TRUE;
        }
        CRankCache *pRanks = pRanked->GetRankCache();
        return pRanks && pRanks->GetRanks().LookupMember(pOther, rank);
      };
      DWORD rank = 0;
      BOOL found = lookup(rank);
      if (!found && pInfo && pInfo->autoReRank) {
        pData->RankMember(axis, ranked, 1);
        found = lookup(rank);
      }
      if (!found) return QG_RANK_UNAVAILABLE;
      ZRDS_RESULT record = status(ZRV_VALUE);
      record.value.intValue = INT32(rank);
      store(cell[0], cell[1], record);
    }
    if (pInfo && !pInfo->autoReRank && !IsRankCacheCurrent(pRanked)) store(cell[0], cell[1], status(22));
  }
  if (m_pExplain) ExplainRank(axis, end, value.GetRecord());
  if (value.status == ZRV_MISSING) return QG_RANK_UNAVAILABLE;
  Emit(OUT_CONST);
  m_pOut->PutValueRecord(m_pOut->Cursor(), value.GetRecord());
  s.SetPosition(end + 1);  // past the 15
  return QG_CONTINUE;
}

void CQGTranslator::ExplainRank(int nAxis, int end, const ZRDS_RESULT &value) {
  std::unique_ptr<CExplainStack> pOperand;
  CZRByteStream &s = Current();
  const int from = s.GetPosition();
  if (SubDepth() < kMaxSubDepth && end > from) {
    // The ranked expression as a stream of its own; its byte code is not
    // sent, only its nodes are kept.
    CZRRawBuffer *ranked = NewBuffer();
    ranked->AppendBytes(s, from, end - from);
    int at = ranked->GetLength();
    ranked->PutByte(at, BC_END);
    ranked->SetPosition(0);
    CZRByteStream *streams[3];
    CellStreams(nAxis, ranked, streams);
    pOperand = std::make_unique<CExplainStack>();
    CZRByteStream program(32);
    const BOOL bMissing = m_bMissing;
    SubTranslateInto(streams, 0, program, pOperand.get());
    m_bMissing = bMissing;
    s.SetPosition(from);
  }
  m_pExplain->Push(new CZRRankExp(std::move(pOperand), value));
}
