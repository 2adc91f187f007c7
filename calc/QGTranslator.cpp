/*
 * Turns the member expressions of up to three report axes into one postfix program that the data
 * server evaluates for a cell. The entry points queue the streams in nesting order, and Translate
 * reads opcodes one at a time and hands each to a handler from a table. An id list steps into the
 * next queued stream, the last stream's list writes a tuple from the ids of all levels, and an end
 * marker steps back out, so an inner calculation is repeated for each outer operand list. Handlers
 * share the id, opcode and count stacks, the current stream's position and the output. A failed
 * run leaves a constant cell in place of the program.
 */
#include "QGTranslator.h"

#include <array>
#include <cstring>
#include <memory>

#include "AxisMember.h"
#include "ExplainTree.h"
#include "ExprByteCode.h"
#include "ReportAxes.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"

namespace {

// Header bytes that fail a cell at once: no expression, and a member that
// must not be requested.
bool IsRefusedHeader(BYTE header) { return header == 0 || header == 7; }

// The output opcode of the input operators that map one to one.
BYTE OutputOperator(BYTE input) {
  switch (input) {
    case BC_ADD: return OUT_ADD;
    case BC_SUB: return OUT_SUB;
    case BC_MUL: return OUT_MUL;
    case BC_DIV: return OUT_DIV;
    case BC_POW: return OUT_POW;
    case BC_MAX: return OUT_MAX;
    case BC_MIN: return OUT_MIN;
    case BC_NEG: return OUT_NEG;
    // Both are plain divisions in the program; the difference between them survives only in the
    // explain tree, see ExplainOperator.
    case BC_PERCENT:
    case BC_SHARE_OF: return OUT_DIV;
    default: return 0;
  }
}

// Whether the data server takes a cell's program: run on its value stack,
// the program leaves exactly one value at its end of cell and stacks values
// and counts no deeper than the server's bound. A member stream whose
// operators do not match its operands (a calculation saved without one of
// its operators), or a calculation nested deeper than the server evaluates,
// would otherwise have the data server refuse the whole request.
bool ServerTakes(const BYTE *p, int n) {
  // depth is the number of values on the stack, counts the number of counters still open. For the
  // program 2, 3, ADD, END depth runs 1, 2, 1 and is accepted; 2, 3, END arrives with depth 2 and
  // is refused.
  int depth = 0, counts = 0;
  for (int pos = 0; pos < n;) {
    switch (p[pos++]) {
      case OUT_MEMBER:
      // Ids stack nothing by themselves. The tuple end adds the single value, so a tuple of three
      // members costs a depth of one.
      case OUT_SET_MEMBER: pos += 4; break;
      case OUT_TUPLE_END:
        if (++depth > int(ZRDS_CELL_MAX_DEPTH)) return false;
        break;
      case OUT_CONST:
        pos += int(sizeof(ZRDS_RESULT));
        if (++depth > int(ZRDS_CELL_MAX_DEPTH)) return false;
        break;
      case OUT_ADD: case OUT_SUB: case OUT_MUL: case OUT_DIV: case OUT_POW: case OUT_MIN: case OUT_MAX:
        if (depth < 2) return false;
        --depth;
        break;
      case OUT_NEG:
        if (depth < 1) return false;
        break;
      case OUT_COUNT_BEGIN:
        if (++counts > int(ZRDS_CELL_MAX_DEPTH)) return false;
        break;
      case OUT_COUNT:
        if (counts < 1) return false;
        break;
      case OUT_COUNT_PUSH:
        if (counts < 1) return false;
        --counts;
        if (++depth > int(ZRDS_CELL_MAX_DEPTH)) return false;
        break;
      // The end must also be the last byte: anything behind it refuses the program, even with the
      // stack in order.
      case OUT_END: return pos == n && depth == 1 && counts == 0;
      default: return false;
    }
  }
  // Reached when the bytes run out before an end, including when skipping an operand carried pos
  // past n.
  return false;
}

}  // namespace

ZRDS_RESULT NumberRecord(double value) {
  ZRDS_RESULT r{};
  r.status = ZRDS_CELL_VALUE;
  r.valueType = ZRDS_VALUE_DOUBLE;
  r.scale = 9;
  r.value.doubleValue = value;
  return r;
}

CQGTranslator::CQGTranslator(int nIdStackSize, int nCountStackSize, CQGTranslator *pParent)
    : m_ids(nIdStackSize), m_opcodes(10), m_counts(nCountStackSize), m_pParent(pParent) {}

CQGTranslator::~CQGTranslator() {
  ClearQueue();
  ClearBuffers();
}

void CQGTranslator::ClearBuffers() {
  for (int i = 0; i < m_buffers.GetSize(); ++i) delete m_buffers[i];
  m_buffers.RemoveAll();
}

const CQGTranslator::Handler *CQGTranslator::HandlerTable() {
  // Built once and shared by all translators. Every byte value has an entry, with OnUnknown as the
  // filler, so Translate can index it with any input byte without a range check.
  static const std::array<Handler, 256> table = [] {
    std::array<Handler, 256> t;
    t.fill(&CQGTranslator::OnUnknown);
    t[BC_IDLIST] = t[BC_GROUP] = &CQGTranslator::OnIdList;
    t[BC_CONST] = &CQGTranslator::OnConstant;
    for (BYTE op : {BC_ADD, BC_SUB, BC_MUL, BC_DIV, BC_POW, BC_MAX, BC_MIN, BC_NEG, BC_PERCENT, BC_SHARE_OF})
      t[op] = &CQGTranslator::OnOperator;
    t[BC_AVG_BEGIN] = &CQGTranslator::OnAverageBegin;
    t[BC_AVG_SEP] = &CQGTranslator::OnAverageSeparator;
    t[BC_AVG_END] = &CQGTranslator::OnAverageEnd;
    // The end markers of the wrapped forms close a stream just as BC_END does, so a stream may
    // finish with whichever of them belongs to its form.
    for (BYTE op : {BC_RANK_END, BC_BRACKET_END, BC_ACCUM_END, BC_PCT_BASE_END, BC_ACC_PCT_BASE_END, BC_END})
      t[op] = &CQGTranslator::OnStreamEnd;
    t[BC_RANK] = &CQGTranslator::OnRank;
    t[BC_ACCUM] = &CQGTranslator::OnAccumulate;
    t[BC_PCT_BASE] = &CQGTranslator::OnPercentOfBase;
    t[BC_ACC_PCT_BASE] = &CQGTranslator::OnAccumulatedPercentOfBase;
    t[BC_INTERSECT] = &CQGTranslator::OnIntersection;
    t[BC_NESTED] = &CQGTranslator::OnNested;
    t[BC_GROWTH] = &CQGTranslator::OnGrowth;
    t[BC_GROWTH_END] = &CQGTranslator::OnStreamEnd;
    return t;
  }();
  return table.data();
}

CReportAxes *CQGTranslator::Axes() const { return m_pDatagrid ? m_pDatagrid->GetAxes() : nullptr; }

CZRByteStream *CQGTranslator::MemberKey(int nAxis, int nIndex, int nList) {
  // A sub-translator passes the question up the parent chain, so the outermost translator's
  // datagrid answers it. Without a datagrid there the key is null, and the axis is later skipped
  // as having no stream.
  if (m_pParent) return m_pParent->MemberKey(nAxis, nIndex, nList);
  CReportAxes *pAxes = Axes();
  return pAxes ? pAxes->GetMemberKey(nAxis, nIndex, nList) : nullptr;
}

int CQGTranslator::MemberCount(int nAxis, int nList) {
  if (m_pParent) return m_pParent->MemberCount(nAxis, nList);
  CReportAxes *pAxes = Axes();
  return pAxes ? pAxes->GetMemberCount(nAxis, nList) : 0;
}

BOOL CQGTranslator::MemberTakesPrecedence(int nAxis, int nIndex) {
  if (m_pParent) return m_pParent->MemberTakesPrecedence(nAxis, nIndex);
  CReportAxes *pAxes = Axes();
  // The list asked about is that of the outermost translator, since a child has already forwarded
  // the call by now.
  return pAxes && pAxes->GetMemberPrecedence(nAxis, nIndex, -1, m_nList) == 1;
}

BOOL CQGTranslator::IsExplorer() {
  if (m_pParent) return m_pParent->IsExplorer();
  CReportAxes *pAxes = Axes();
  return pAxes && pAxes->IsExplorerMode();
}

// ---- queue ----------------------------------------------------------------------

void CQGTranslator::AddExpression(const QG_ExpressionInfo &record) {
  // Asked once per record: the queued ones keep their answer.
  QG_ExpressionInfo queued = record;
  // A negative index names no report position, so the lookup is skipped and the record sorts by
  // its header alone.
  queued.bPrecedence = record.index >= 0 && MemberTakesPrecedence(record.axis, record.index);
  int i = 0;
  for (; i < m_queue.GetSize(); ++i) {
    const QG_ExpressionInfo &q = m_queue[i];
    // Records with precedence come first, then higher headers; equal ones keep their order of
    // arrival. Queue position 0 is the outermost stream, whose operators are applied last. Headers
    // 2, 5, 2 without precedence are queued as 5, 2, 2, and giving precedence to the last one
    // moves it to the front.
    if ((queued.bPrecedence && !q.bPrecedence) || (queued.bPrecedence == q.bPrecedence && q.header < record.header))
      break;
  }
  m_queue.InsertAt(i, queued);
}

void CQGTranslator::ClearQueue() {
  m_queue.RemoveAll();
  // These may point at copies held in m_buffers, so they are dropped together with the queue,
  // before the buffers are deleted.
  for (CZRByteStream *&p : m_axisStreams) p = nullptr;
}

int CQGTranslator::QueueMemberStreams(CZRByteStream *const streams[3], const int indexes[3],
                                      CAxisMember *const members[3], CZRByteStream &out) {
  for (int axis = 0; axis < 3; ++axis) {
    CZRByteStream *pStream = streams[axis];
    if (!pStream) continue;
    BYTE header = pStream->GetLength() > 0 ? pStream->GetData()[0] : 0;
    // An empty stream counts as header 0 and is refused too. One refused axis fails the whole
    // cell: the records already queued are dropped and the constant is written at once, without
    // running Translate.
    if (IsRefusedHeader(header)) {
      ClearQueue();
      WriteConstantCell(out, out.GetPosition(), 0);
      return QG_CELL_NOT_TRANSLATED;
    }
    QG_ExpressionInfo record;
    record.pStream = pStream;
    record.header = header;
    record.axis = axis;
    record.index = indexes[axis];
    record.pMember = members[axis];
    AddExpression(record);
  }
  return QG_CELL_TRANSLATED;
}

namespace {

// Puts the read positions of the streams back on every way out.
class CPositionsScope {
public:
  explicit CPositionsScope(CZRByteStream *const streams[3]) : m_streams(streams) {
    for (int axis = 0; axis < 3; ++axis)
      if (m_streams[axis]) m_positions[axis] = m_streams[axis]->GetPosition();
  }
  ~CPositionsScope() {
    for (int axis = 0; axis < 3; ++axis)
      if (m_streams[axis]) m_streams[axis]->SetPosition(m_positions[axis]);
  }
  CPositionsScope(const CPositionsScope &) = delete;
  CPositionsScope &operator=(const CPositionsScope &) = delete;

private:
  // Points at the caller's array rather than copying it, so that array must outlive the scope and
  // keep the same pointers.
  CZRByteStream *const *m_streams;
  int m_positions[3] = {0, 0, 0};
};

}  // namespace

void CQGTranslator::SeparateStreams(CZRByteStream *const streams[3], CZRByteStream *separate[3]) {
  // A stream carries its own read position. If two axes used the same object, reading the inner
  // level would move the outer one, so each repeat gets a copy. For S, S, S the first axis keeps S
  // and the other two receive separate copies; the break stops a second copy for the third axis.
  for (int a = 0; a < 3; ++a) {
    separate[a] = streams[a];
    for (int b = 0; b < a && separate[a]; ++b) {
      if (streams[b] != streams[a]) continue;
      CZRRawBuffer *copy = NewBuffer();
      copy->AppendBytes(*streams[a], 0, streams[a]->GetLength());
      copy->SetPosition(0);
      separate[a] = copy;
      break;
    }
  }
}

int CQGTranslator::TranslateMemberStreams(CZRByteStream *const streams[3], const int indexes[3],
                                          CAxisMember *const members[3], CZRByteStream &out) {
  // The members' own streams are read in place, not copied: a cell is
  // translated for every cell of a fetch.
  CPositionsScope positions(streams);
  m_bMissing = 0;
  int nLoop = QG_INVALID;
  try {
    CZRByteStream *separate[3];
    SeparateStreams(streams, separate);
    if (QueueMemberStreams(separate, indexes, members, out) == QG_CELL_TRANSLATED) nLoop = Translate(out);
  } catch (...) {
    ClearQueue();
    ClearBuffers();
    throw;
  }
  // The queue goes first because its records may point at the copies that ClearBuffers deletes.
  ClearQueue();
  ClearBuffers();
  // A missing id lets the loop finish with QG_DONE, so it has to be tested separately. In that
  // case out already holds the not-available constant.
  return nLoop == QG_DONE && !m_bMissing ? QG_CELL_TRANSLATED : QG_CELL_NOT_TRANSLATED;
}

int CQGTranslator::TranslateCell(int nRow, int nColumn, int nLayer, CZRByteStream &out) {
  const int indexes[3] = {nRow, nColumn, nLayer};
  CZRByteStream *streams[3] = {nullptr, nullptr, nullptr};
  CAxisMember *const members[3] = {nullptr, nullptr, nullptr};
  // A negative index leaves its axis out of the cell. If no axis has a stream, CellCheck rejects
  // the empty queue and an error constant is written.
  for (int axis = 0; axis < 3; ++axis)
    if (indexes[axis] >= 0) streams[axis] = MemberKey(axis, indexes[axis], m_nList);
  return TranslateMemberStreams(streams, indexes, members, out);
}

int CQGTranslator::TranslateMembers(CAxisMember *pRow, CAxisMember *pColumn, CAxisMember *pLayer,
                                    CZRByteStream &out) {
  CAxisMember *const members[3] = {pRow, pColumn, pLayer};
  const int indexes[3] = {-1, -1, -1};
  CZRByteStream *streams[3];
  for (int axis = 0; axis < 3; ++axis) streams[axis] = members[axis] ? members[axis]->GetKey() : nullptr;
  return TranslateMemberStreams(streams, indexes, members, out);
}

int CQGTranslator::TranslateStreams(CZRByteStream *const streams[3], CZRByteStream &out, CQGTranslator *pParent,
                                    CExplainStack *pExplain) {
  m_pParent = pParent;
  m_pExplain = pExplain;
  ClearQueue();
  ClearBuffers();
  CPositionsScope positions(streams);
  CZRByteStream *separate[3];
  SeparateStreams(streams, separate);
  for (int axis = 0; axis < 3; ++axis) {
    // Kept by axis, because the queue is reordered and no longer tells directly which stream
    // belongs to which axis.
    m_axisStreams[axis] = separate[axis];
    if (!separate[axis]) continue;
    QG_ExpressionInfo record;
    record.pStream = separate[axis];
    record.header = separate[axis]->GetLength() > 0 ? separate[axis]->GetData()[0] : 0;
    record.axis = axis;
    AddExpression(record);
  }
  m_bMissing = 0;
  int nLoop = Translate(out);
  ClearQueue();
  return nLoop;
}

int CQGTranslator::TranslateExpression(CZRByteStream *pStream, CZRByteStream &out, int nAxis, int nIndex) {
  struct NestedScope {
    BOOL &flag;
    explicit NestedScope(BOOL &f) : flag(f) { flag = 1; }
    ~NestedScope() { flag = 0; }
  } nested(m_bNested);
  // A null or empty stream yields header 0 and is refused below, before pStream is dereferenced
  // again.
  BYTE header = pStream && pStream->GetLength() > 0 ? pStream->GetData()[0] : 0;
  if (IsRefusedHeader(header)) {
    WriteConstantCell(out, out.GetPosition(), 0);
    return 11;
  }
  int nPosition = pStream->GetPosition();
  // This replaces whatever was queued, so the expression is translated on its own and not inside
  // the streams of a cell.
  ClearQueue();
  QG_ExpressionInfo record;
  record.pStream = pStream;
  record.header = header;
  record.axis = nAxis;
  record.index = nIndex;
  m_bMissing = 0;
  int nLoop = QG_INVALID;
  try {
    AddExpression(record);
    nLoop = Translate(out);
  } catch (...) {
    pStream->SetPosition(nPosition);
    ClearQueue();
    ClearBuffers();
    throw;
  }
  pStream->SetPosition(nPosition);
  ClearQueue();
  ClearBuffers();
  // Callers get 9 for a refused nesting, 0 for a finished program and 11 for other failures. A
  // missing id still gives 0 if the loop finishes, with the not-available constant in out.
  if (nLoop == QG_REFUSED_NESTED) return 9;
  return nLoop == QG_DONE ? 0 : 11;
}

// ---- the loop -------------------------------------------------------------------

int CQGTranslator::CellCheck() const {
  const CZRByteStream *streams[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < m_queue.GetSize() && i < 3; ++i) streams[i] = m_queue[i].pStream;
  return CheckCellStreams(streams);
}

int CheckCellStreams(const CZRByteStream *const streams[3]) {
  // The weights limit which calculations may meet in one cell, whatever their order. Two
  // class-position streams give 4, and one beside a ranked min-max stream gives 3, so both are
  // refused; two ranked min-max streams give 2 and pass, but three do not.
  int nWeight = 0, nStreams = 0;
  for (int i = 0; i < 3; ++i) {
    const CZRByteStream *s = streams[i];
    if (!s) continue;
    ++nStreams;
    BYTE header = s->GetLength() > 0 ? s->GetData()[0] : 0;
    if (IsRefusedHeader(header)) return QG_INVALID;
    if (header == BC_CLASS_POSITION) nWeight += 2;
    if (header == BC_CLASS_MINMAX && s->GetLength() > 1 && s->GetData()[1] == BC_RANK) nWeight += 1;
  }
  return nStreams == 0 || nWeight > 2 ? QG_INVALID : 0;
}

int CQGTranslator::SpanOf() const {
  int nSpan = m_nSpan;
  // The flags of all enclosing translations are combined. A child with 1 under a parent with 2
  // gives 3, which Translate reports as a conflict, though neither has it alone.
  for (const CQGTranslator *p = m_pParent; p; p = p->m_pParent) nSpan |= p->m_nSpan;
  return nSpan;
}

void CQGTranslator::WriteConstantCell(CZRByteStream &out, int nStart, BYTE status) {
  ZRDS_RESULT r{};
  r.status = status;
  // Writing starts at nStart, over any partial program, and SetLength cuts off what remains of it.
  // Cells written before nStart stay as they are.
  int pos = nStart;
  out.PutByte(pos, OUT_CONST);
  out.PutValueRecord(pos, r);
  out.PutByte(pos, OUT_END);
  out.SetLength(pos);
  out.SetPosition(pos);
}

int CQGTranslator::Translate(CZRByteStream &out) {
  m_pOut = &out;
  // The output may already hold earlier cells, so the check and the constants below work from this
  // offset.
  int nStart = out.GetPosition();
  m_ids.Reset();
  m_opcodes.Reset();
  m_counts.Reset();
  m_bMissing = 0;
  m_nSplices = 0;
  m_nSplicedBytes = 0;
  int r = CellCheck();
  if (r == 0 && SpanOf() == 3) r = QG_SPAN_CONFLICT;
  if (r == 0) {
    m_nCurrent = 0;
    // Byte 0 is the header, already used for sorting and checks; the opcodes begin at 1.
    Current().SetPosition(1);
    const Handler *table = HandlerTable();
    for (;;) {
      BYTE op = 0;
      if (!ReadByte(op)) {
        r = QG_INVALID;  // the stream ends without its end marker
        break;
      }
      m_opcode = op;
      r = (this->*table[op])();
      if (r == QG_CONTINUE) continue;
      if (r == QG_MISSING_ID) {
        // Translation carries on so that the rest of the streams is still read and checked. The
        // program itself is discarded after the loop.
        m_bMissing = 1;
        continue;
      }
      break;
    }
  }
  // Checked once, for the whole cell: a sub-translation's program is one
  // operand of its caller's.
  if (r == QG_DONE && !m_pParent && !ServerTakes(out.GetData() + nStart, out.GetPosition() - nStart))
    r = QG_INVALID;
  if (r != QG_DONE) WriteConstantCell(out, nStart, ZRDS_CELL_ERROR);
  // Written after the error cell and over it, so a missing id wins when both occur. The return
  // value still reports how the loop ended.
  if (m_bMissing) WriteConstantCell(out, nStart, ZRDS_CELL_NOT_AVAILABLE);
  // Every queued stream starts again from its header.
  for (int i = 0; i < m_queue.GetSize(); ++i) m_queue[i].pStream->SetPosition(0);
  return r;
}

// ---- reading and writing ----------------------------------------------------------

bool CQGTranslator::ReadByte(BYTE &b) {
  CZRByteStream &s = Current();
  int pos = s.GetPosition();
  if (pos < 0 || pos >= s.GetLength()) return false;
  b = s.GetData()[pos];
  s.SetPosition(pos + 1);
  return true;
}

bool CQGTranslator::ReadDWord(DWORD &v) {
  CZRByteStream &s = Current();
  int pos = s.GetPosition();
  // Comparing the remaining length avoids adding to pos, and a failed read leaves the position
  // unmoved.
  if (pos < 0 || s.GetLength() - pos < 4) return false;
  const BYTE *p = s.GetData() + pos;
  v = DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
  s.SetPosition(pos + 4);
  return true;
}

bool CQGTranslator::ReadDouble(double &v) {
  CZRByteStream &s = Current();
  int pos = s.GetPosition();
  if (pos < 0 || s.GetLength() - pos < 8) return false;
  v = s.GetDouble(pos);
  s.SetPosition(pos);
  return true;
}

// The cell program doubles its buffer rather than growing by its quantum
// at each byte: a calculation spelled out to megabytes is written in time
// linear in its size.
static void MakeRoom(CZRByteStream &out, int bytes) {
  const int needed = out.GetPosition() + bytes;
  // With a buffer of 100 and the position at 98, four bytes need 102 and the buffer becomes 200. A
  // request beyond double the size gets exactly what it needs.
  if (needed > out.GetBufferSize()) out.EnsureSize(std::max(needed, 2 * out.GetBufferSize()));
}

void CQGTranslator::Emit(BYTE b) {
  MakeRoom(*m_pOut, 1);
  m_pOut->PutByte(m_pOut->Cursor(), b);
}

void CQGTranslator::EmitDWord(DWORD v) {
  MakeRoom(*m_pOut, 4);
  m_pOut->PutULong(m_pOut->Cursor(), v);
}

void CQGTranslator::EmitNumber(double v) {
  Emit(OUT_CONST);
  m_pOut->PutValueRecord(m_pOut->Cursor(), NumberRecord(v));
}

// ---- handlers ---------------------------------------------------------------------

int CQGTranslator::OnIdList() {
  DWORD count = 0;
  if (!ReadDWord(count)) return QG_INVALID;
  CZRByteStream &s = Current();
  // Dividing the remaining bytes keeps a huge count from wrapping, as count * 4 could: with 12
  // bytes left, at most 3 ids are accepted. It also guarantees that the reads in the loop below
  // succeed.
  if (count > DWORD(s.GetLength() - s.GetPosition()) / 4) return QG_INVALID;
  WORD outOp = m_opcode == BC_GROUP ? OUT_SET_MEMBER : OUT_MEMBER;
  for (DWORD i = 0; i < count; ++i) {
    DWORD id = 0;
    ReadDWord(id);
    m_ids.Push(id);
    m_opcodes.Push(outOp);
  }
  // Pushed even for an empty list, so that each step inwards has one count to take back when the
  // inner stream ends.
  m_counts.Push(int32_t(count));
  if (m_nCurrent + 1 < m_queue.GetSize()) {
    ++m_nCurrent;
    // The inner stream is run from its first opcode for every list of the outer one. With A + B
    // outside and C inside, the result is tuple (A, C), tuple (B, C), ADD.
    Current().SetPosition(1);
    return QG_CONTINUE;
  }
  BOOL bZero = 0;
  // The stack holds the ids of all levels, outermost first. An outer list 10 and an inner list 20,
  // 21 give three members and one tuple end. An id of 0 marks the cell as missing.
  for (int i = 0; i < m_ids.GetTop(); ++i) {
    Emit(BYTE(m_opcodes.At(i)));
    EmitDWord(m_ids.At(i));
    bZero |= m_ids.At(i) == 0;
  }
  Emit(OUT_TUPLE_END);
  if (m_pExplain) {
    // The unique_ptr holds the node while entries are added, so an exception there does not leak
    // it; release then hands it to the explain stack.
    auto pNode = std::make_unique<CZRdbValueExp>();
    for (int i = 0; i < m_ids.GetTop(); ++i) pNode->AddEntry(m_ids.At(i), m_opcodes.At(i));
    m_pExplain->Push(pNode.release());
  }
  int r = bZero ? QG_MISSING_ID : QG_CONTINUE;
  int v = ApplyValueMode();
  if (v != QG_CONTINUE) r = v;
  // Only this list is removed. The outer ids stay for the next list of the same stream, and
  // OnStreamEnd removes them when the stream is finished.
  m_ids.Pop(int(count));
  m_opcodes.Pop(int(count));
  m_counts.Pop(1);
  return r;
}

int CQGTranslator::OnConstant() {
  double v = 0;
  if (!ReadDouble(v)) return QG_INVALID;
  EmitNumber(v);
  if (m_pExplain) m_pExplain->Push(new CZRConstantExp(NumberRecord(v)));
  return QG_CONTINUE;
}

int CQGTranslator::OnOperator() {
  Emit(OutputOperator(m_opcode));
  ExplainOperator(m_opcode);
  return QG_CONTINUE;
}

void CQGTranslator::ExplainOperator(BYTE input) {
  // Tested before the switch so that no operator node is allocated when nobody asked for an
  // explanation.
  if (!m_pExplain) return;
  switch (input) {
    case BC_ADD: m_pExplain->ReduceAssociative(new CSEOpAdd); break;
    case BC_MUL: m_pExplain->ReduceAssociative(new CSEOpMultiply); break;
    case BC_SUB: m_pExplain->ReduceBinary(new CSEOpSubtract); break;
    case BC_DIV: m_pExplain->ReduceBinary(new CSEOpDivide); break;
    case BC_POW: m_pExplain->ReduceBinary(new CSEOpPower); break;
    case BC_PERCENT: m_pExplain->ReduceBinary(new CSEOpPercent); break;
    case BC_SHARE_OF: m_pExplain->ReduceBinary(new CSEOpShareof); break;
    case BC_MAX: m_pExplain->ReduceBinaryFunction(new CSEOpMax); break;
    case BC_MIN: m_pExplain->ReduceBinaryFunction(new CSEOpMin); break;
    case BC_NEG: m_pExplain->ReduceUnary(new CSEOpNegate); break;
    default: break;
  }
}

int CQGTranslator::OnAverageBegin() {
  Emit(OUT_COUNT_BEGIN);
  // The sum starts at 0 so that the first item can be added like the others. Items 4 and 8 become
  // 0, 4, ADD, COUNT, 8, ADD, COUNT, then COUNT_PUSH and DIV, which is 12 / 2 = 6.
  EmitNumber(0.0);
  if (m_pExplain) m_pExplain->OpenFunction(new CSEOpAverage);
  return QG_CONTINUE;
}

int CQGTranslator::OnAverageSeparator() {
  // Has to follow every item, the last included; an item without it would stay on the stack beside
  // the sum and ServerTakes would refuse the program.
  EmitBytes(OUT_ADD, OUT_COUNT);
  return QG_CONTINUE;
}

int CQGTranslator::OnAverageEnd() {
  // The count is pushed above the sum, making it the divisor, and its counter is closed.
  EmitBytes(OUT_COUNT_PUSH, OUT_DIV);
  if (m_pExplain) m_pExplain->CloseFunction();
  return QG_CONTINUE;
}

int CQGTranslator::OnStreamEnd() {
  // Rewound because the outer stream may step into this one again for its next list.
  Current().SetPosition(0);
  if (m_nCurrent == 0) {
    Emit(OUT_END);
    return QG_DONE;
  }
  --m_nCurrent;
  // Removes the outer list that led into the stream just ended. The outer stream kept its read
  // position and goes on right behind that list, usually with another operand or an operator.
  int n = m_counts.Top();
  m_counts.Pop(1);
  m_ids.Pop(n);
  m_opcodes.Pop(n);
  return QG_CONTINUE;
}

int CQGTranslator::OnUnknown() { return QG_INVALID; }
