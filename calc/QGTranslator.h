// The calculation translator: turns the key streams of a cell's row, column
// and layer members (input byte code) into the output byte code the data
// server evaluates for the cell.
//
// Each member stream is a postfix program over category ids; the cell is
// their cross product. The streams are walked as nested loops over a queue
// (members whose categories take precedence outermost, then by descending
// operand class); every time the innermost stream reaches an id list one
// tuple is emitted, and operators pass through. A failed cell leaves exactly
// one 16-byte constant (22, a value of status 8, 1) in the output, a cell
// naming a category id 0 the constant of status 2.
#pragma once

#include "CategoryExpression.h"
#include "Collections.h"
#include "ZRValue.h"
#include "wintypes.h"

class CAxisMember;
class CZRByteStream;
class CZRDataManager;
class CZRRawBuffer;
class CReportAxes;
class CZRDatagrid;
class CZRServerAPI;
// The explain tree's node collector: given by a caller that wants an
// explanation (not owned); without one the handlers build no nodes.
class CExplainStack;

// Results of a translation loop and of TranslateCell / TranslateMembers.
enum : int {
  QG_DONE = -1,         // the cell is complete
  QG_CONTINUE = 0,
  QG_INVALID = 1,       // unknown opcode, failed cell check, malformed stream
  QG_RANK_UNAVAILABLE = 2,
  QG_SPAN_CONFLICT = 3,
  QG_MISSING_ID = 4,
  QG_REFUSED_NESTED = 5,
  QG_CELL_TRANSLATED = 0,
  QG_CELL_NOT_TRANSLATED = 11,
};

// A stack over a growable array: a push stores at the top and raises it, a
// pop by n lowers it by n, not below 0.
template <class T> class CZRArrayStack {
public:
  explicit CZRArrayStack(int nSize) { m_items.SetSize(nSize); }
  void Push(T value) {
    if (m_nTop < m_items.GetSize())
      m_items[m_nTop] = value;
    else
      m_items.Add(value);
    ++m_nTop;
  }
  void Pop(int n) { m_nTop = n > m_nTop ? 0 : m_nTop - n; }
  T Top() const { return m_nTop > 0 ? m_items[m_nTop - 1] : T(); }
  T At(int i) const { return m_items[i]; }
  int GetTop() const { return m_nTop; }
  void Reset() { m_nTop = 0; }

private:
  CArray<T, T> m_items;
  int32_t m_nTop = 0;
};

// The cell check over up to three streams (null skipped): 0, or QG_INVALID
// for a refused header, no stream, or more than one position function (a
// position stream weighs 2, a rank stream 1, at most 2 in all).
int CheckCellStreams(const CZRByteStream *const streams[3]);

// The value record of a number constant in the output byte code.
ZRDS_RESULT NumberRecord(double value);

struct QG_ExpressionInfo {
  CZRByteStream *pStream = nullptr;
  BYTE header = 0;
  int32_t axis = 0;
  int32_t index = -1;  // -1 when the stream was given directly
  CAxisMember *pMember = nullptr;
  // Set by AddExpression: the member's category takes precedence.
  BOOL bPrecedence = 0;
};

class CQGTranslator {
public:
  CQGTranslator(int nIdStackSize, int nCountStackSize, CQGTranslator *pParent);
  virtual ~CQGTranslator();
  CQGTranslator(const CQGTranslator &) = delete;
  CQGTranslator &operator=(const CQGTranslator &) = delete;

  void SetSession(CZRServerAPI *pSession) { m_pSession = pSession; }
  void SetDatagrid(CZRDatagrid *pDatagrid) { m_pDatagrid = pDatagrid; }
  int GetList() const { return m_nList; }
  void SetList(int nList) { m_nList = nList; }
  int GetValueMode() const { return m_nValueMode; }
  void SetValueMode(int nMode) { m_nValueMode = nMode; }
  // The span of a running accumulation (axis + 1), 0 otherwise.
  void SetSpan(int nSpan) { m_nSpan = nSpan; }
  // The collector the next TranslateCell or TranslateMembers fills (null:
  // none); TranslateStreams sets its own.
  void SetExplainStack(CExplainStack *pExplain) { m_pExplain = pExplain; }

  // The members' key streams at these positions (-1: none on that axis);
  // QG_CELL_TRANSLATED, or QG_CELL_NOT_TRANSLATED when the output holds
  // the failure constant (a failed translation or a missing category).
  int TranslateCell(int nRow, int nColumn, int nLayer, CZRByteStream &out);
  int TranslateMembers(CAxisMember *pRow, CAxisMember *pColumn, CAxisMember *pLayer, CZRByteStream &out);
  // Three given streams (null skipped) on axes 0, 1, 2; the raw loop result.
  // The streams' read positions are restored.
  int TranslateStreams(CZRByteStream *const streams[3], CZRByteStream &out, CQGTranslator *pParent,
                       CExplainStack *pExplain);
  // A server-side filter's expression: 0 translated, 9 refused (a position
  // function under the filter), 11 otherwise.
  int TranslateExpression(CZRByteStream *pStream, CZRByteStream &out, int nAxis, int nIndex);
  void AddExpression(const QG_ExpressionInfo &record);
  // Whether the last translation named a category id 0.
  BOOL WasMissing() const { return m_bMissing; }
  // Frees the private stream copies of the last translation.
  void ClearBuffers();

  // Sub-translations nest at most this deep; deeper cells fail.
  static constexpr int kMaxSubDepth = 16;
  // Streams whose nested references one translation expands at most (each
  // expands all of its own at once), and the bytes it splices in for them:
  // a reference that comes back through an intersection's operands, or
  // references that double at every step, fail the cell.
  static constexpr int kMaxSplices = kMaxNestedSplices;
  static constexpr int64_t kMaxSplicedBytes = kMaxNestedSplicedBytes;

protected:
  // What the translator asks of the axes (the datagrid's). A sub-translator
  // asks the translator that made it, so every level sees the same axes.
  virtual CZRByteStream *MemberKey(int nAxis, int nIndex, int nList);
  virtual int MemberCount(int nAxis, int nList);
  virtual BOOL MemberTakesPrecedence(int nAxis, int nIndex);
  virtual BOOL IsExplorer();
  // Whether the ranks a member's rank cache holds are those of the axes as
  // they stand.
  virtual BOOL IsRankCacheCurrent(CAxisMember *pRanked);

private:
  using Handler = int (CQGTranslator::*)();
  static const Handler *HandlerTable();

  int Translate(CZRByteStream &out);
  int CellCheck() const;
  int SpanOf() const;
  // The failure constant of that status at the cell's start.
  void WriteConstantCell(CZRByteStream &out, int nStart, BYTE status);
  void ClearQueue();
  int QueueMemberStreams(CZRByteStream *const streams[3], const int indexes[3], CAxisMember *const members[3],
                         CZRByteStream &out);
  // The streams with every one that stands on an earlier axis too (the
  // same category's key on two axes) replaced by a private copy: each level
  // of the loop keeps its own read position.
  void SeparateStreams(CZRByteStream *const streams[3], CZRByteStream *separate[3]);
  // A cell of member streams (null skipped); the streams' read positions
  // are restored.
  int TranslateMemberStreams(CZRByteStream *const streams[3], const int indexes[3], CAxisMember *const members[3],
                             CZRByteStream &out);

  // Reading the current stream; false past its end.
  CZRByteStream &Current() { return *m_queue[m_nCurrent].pStream; }
  bool ReadByte(BYTE &b);
  bool ReadDWord(DWORD &v);
  bool ReadDouble(double &v);
  void Emit(BYTE b);
  void EmitDWord(DWORD v);
  void EmitNumber(double v);
  void EmitBytes(BYTE a, BYTE b) {
    Emit(a);
    Emit(b);
  }

  int OnIdList();
  int OnConstant();
  int OnOperator();
  int OnAverageBegin();
  int OnAverageSeparator();
  int OnAverageEnd();
  int OnStreamEnd();
  int OnUnknown();

  // Position functions, intersections, nested expressions and value modes
  // (PositionFunctions.cpp).
  int OnRank();
  int OnAccumulate();
  int OnPercentOfBase();
  int OnAccumulatedPercentOfBase();
  int OnIntersection();
  int OnNested();
  int OnGrowth();
  int ApplyValueMode();

  CReportAxes *Axes() const;
  CZRDataManager *DataManager() const;
  int SubDepth() const;
  // The guards of rank, accumulate and the percents of a base: 0 to go on.
  int PositionGuard() const;
  void RecordOrderDependency(int nAxis);
  // The cell's member index on an axis (-1 when unknown) and its member.
  int CellIndex(int nAxis) const;
  CAxisMember *CellMember(int nAxis) const;
  // The queue's stream for an axis, the streams of an intersection merged;
  // pReplace stands for the current node's stream. Null when none.
  CZRByteStream *AxisStream(int nAxis, CZRByteStream *pReplace = nullptr);
  // A private buffer freed with the translation.
  CZRRawBuffer *NewBuffer();
  // At the cursor a length, then that many bytes of an operand, then
  // `closing`: a copy of the operand ending in `end`; the cursor stands at
  // `closing`. Null when the bytes do not hold it.
  CZRRawBuffer *ReadOperand(BYTE closing, BYTE end);
  // A bracketed operand (16, length, operand, 17) read as ReadOperand; the
  // cursor stands after the 17.
  CZRRawBuffer *ReadBracket(BYTE end);
  // Steps past `closing` at the cursor; false when another byte stands there.
  bool StepPastClosing(BYTE closing);
  // Translates the streams with a sub-translator and appends the program
  // without its end-of-cell byte; the sub-translation's loop result.
  int SubTranslate(CZRByteStream *const streams[3], int nSpan);
  // The other axes' current streams with `pOwn` on the calculated axis.
  void CellStreams(int nAxis, CZRByteStream *pOwn, CZRByteStream *streams[3]);
  // The same into `program`, with the explain collector given.
  int SubTranslateInto(CZRByteStream *const streams[3], int nSpan, CZRByteStream &program, CExplainStack *pExplain);
  void EmitZeroInteger();
  void EmitProgram(const CZRByteStream &program);
  // The explain node of an input operator, reducing the collector's top.
  void ExplainOperator(BYTE input);
  // The rank node: the ranked expression (from the cursor to `end`)
  // translated on its own into a nested collector.
  void ExplainRank(int nAxis, int end, const ZRDS_RESULT &value);

  CZRServerAPI *m_pSession = nullptr;
  CZRArrayStack<DWORD> m_ids;
  CZRArrayStack<WORD> m_opcodes;
  CZRArrayStack<int32_t> m_counts;
  CZRByteStream *m_axisStreams[3] = {nullptr, nullptr, nullptr};
  CZRDatagrid *m_pDatagrid = nullptr;
  int32_t m_nValueMode = 0;
  CArray<QG_ExpressionInfo, const QG_ExpressionInfo &> m_queue;
  CZRByteStream *m_pOut = nullptr;
  int32_t m_nCurrent = 0;
  BYTE m_opcode = 0;  // the opcode being handled
  CQGTranslator *m_pParent;
  int32_t m_nSpan = 0;
  BOOL m_bNested = 0;
  CExplainStack *m_pExplain = nullptr;
  int32_t m_nList = 0;
  BOOL m_bMissing = 0;
  CArray<CZRRawBuffer *, CZRRawBuffer *> m_buffers;
  int32_t m_nSplices = 0;
  int64_t m_nSplicedBytes = 0;
};
