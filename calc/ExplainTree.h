// Explain trees: how the value of one calculated cell comes about, in
// words. The translator builds the tree while it translates a cell, but only
// when it is given an explain stack: its handlers then push and reduce nodes
// alongside the byte code they write. The finished root can write itself
// back as byte code, evaluate any node on its own through the data server
// and append its explanation (Filter, Value and Calculation sections) in the
// current language.
#pragma once

#include <memory>

#include "CString.h"
#include "Collections.h"
#include "Exception.h"
#include "ZRValue.h"
#include "wintypes.h"

class CZRByteStream;
class CZRDatagrid;
class CZRServerAPI;
class CExplainStack;

// Dimension id to category id: the dimensions a calculation names, and the
// context category of each once the filter was written.
using CDimensionMap = CMap<DWORD, DWORD, DWORD, DWORD>;

// Raised by pointer when an explanation grows beyond the maximum length.
class CExplainException : public CException {
public:
  BOOL m_bAutoDelete = TRUE;
};

// The maximum explanation length is a process-wide value: explanations
// grow from data-server texts and labels, so one bound holds for every
// document. 65,535 characters unless a caller sets another.
constexpr int kDefaultMaxExplanationLength = 65535;
int GetMaxExplanationLength();
// The previous value; values below 1 are taken as 1.
int SetMaxExplanationLength(int nLength);

// Node kinds.
enum : int {
  SE_EMPTY_RANK = 0,
  SE_CONSTANT = 1,
  SE_MULTIPLY = 2,
  SE_DB_VALUE = 3,
  SE_DIVIDE = 4,
  SE_PERCENT = 5,
  SE_SHARE_OF = 6,
  SE_MINIMUM = 7,
  SE_MAXIMUM = 8,
  SE_ADD = 9,
  SE_SUBTRACT = 10,
  SE_NEGATE = 11,
  SE_POWER = 12,
  SE_AVERAGE = 13,
  SE_RANK = 14,
};

class CZRSubExpression {
public:
  CZRSubExpression(int nKind, int nPrecedence);
  // Deletes the children.
  virtual ~CZRSubExpression();
  CZRSubExpression(const CZRSubExpression &) = delete;
  CZRSubExpression &operator=(const CZRSubExpression &) = delete;

  virtual CZRSubExpression *GetSubExpression() { return this; }
  // The node's output byte code, without the closing end-of-cell byte.
  virtual void WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) = 0;
  // Once only: one data-server query of the node's byte code, with the
  // dimension line's context. A failed query leaves the value as the query
  // left it (missing by default); the node counts as evaluated.
  virtual void Evaluate(CZRDatagrid *pGrid);
  virtual void CollectDimensions(CZRDatagrid *pGrid, CDimensionMap &map);
  virtual BOOL IsFunction() const { return 0; }
  virtual void AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) = 0;

  // Each child of the node's own kind gives way to its children, in order.
  void Flatten();
  // Parentheses when the parent binds at least as strongly as the node.
  void AppendWithParens(CZRDatagrid *pGrid, CString &text, int nParentPrecedence, CDimensionMap &map, int nDepth);
  // The value, evaluated once.
  void GetValue(CZRDatagrid *pGrid, CZRValue &out);
  void SetValue(const CZRValue &value);

  int GetKind() const { return m_nKind; }
  int GetPrecedence() const { return m_nPrecedence; }
  BOOL IsEvaluated() const { return m_bEvaluated; }
  int GetChildCount() const { return m_children.GetSize(); }
  CZRSubExpression *GetChild(int i) const { return m_children[i]; }
  // Takes ownership of the n nodes, appended in order; when it raises, it
  // owns none of them.
  void AdoptChildren(CZRSubExpression *const *pNodes, int n);

protected:
  void WriteChildren(CZRByteStream &out, CZRServerAPI *pSession);
  CTypedPtrArray<CPtrArray, CZRSubExpression *> m_children;
  CZRValue m_value;
  int32_t m_nKind;
  int32_t m_nPrecedence;
  BOOL m_bEvaluated = 0;
};

// Appends and checks the bound; raises CExplainException beyond it.
void AppendExplanationText(CString &text, const char *pszPart);
void AppendExplanationMessage(CString &text, int nMessageId);

// Two operands (or more, once flattened) with the operator text between
// them; the output opcode after every child but the first.
class CZRBinaryOp : public CZRSubExpression {
public:
  CZRBinaryOp(int nKind, int nPrecedence, int nTextId, BYTE opcode);
  void WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) override;
  void AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) override;

protected:
  int32_t m_nTextId;
  BYTE m_opcode;
};

class CSEOpMultiply : public CZRBinaryOp {
public:
  CSEOpMultiply();
};
class CSEOpDivide : public CZRBinaryOp {
public:
  CSEOpDivide();
};
class CSEOpAdd : public CZRBinaryOp {
public:
  CSEOpAdd();
};
class CSEOpSubtract : public CZRBinaryOp {
public:
  CSEOpSubtract();
};
class CSEOpPower : public CZRBinaryOp {
public:
  CSEOpPower();
};

// A prefix text and one operand.
class CZRUnaryOp : public CZRBinaryOp {
public:
  using CZRBinaryOp::CZRBinaryOp;
  void WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) override;
  void AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) override;
};

class CSEOpNegate : public CZRUnaryOp {
public:
  CSEOpNegate();
};

// The open text, the operands each at depth + 1 with the separator between
// them, the close text.
void AppendFunctionText(CZRSubExpression &node, CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth,
                        int nOpenId);

// A two-operand operator written as a function: open, separator, close
// texts at nTextId, + 1, + 2.
class CSEBinOpFunction : public CZRBinaryOp {
public:
  using CZRBinaryOp::CZRBinaryOp;
  void AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) override;
};

class CSEOpPercent : public CSEBinOpFunction {
public:
  CSEOpPercent();
};
class CSEOpShareof : public CSEBinOpFunction {
public:
  CSEOpShareof();
};

// A function over any number of operands; open until the stack closes it.
class CZRFunctionExp : public CZRSubExpression {
public:
  CZRFunctionExp(int nKind, int nPrecedence, int nOpenTextId);
  BOOL IsFunction() const override { return 1; }
  void AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) override;
  BOOL IsOpen() const { return m_bOpen; }
  void SetOpen(BOOL bOpen) { m_bOpen = bOpen; }

protected:
  int32_t m_nOpenTextId;
  BOOL m_bOpen = 1;
};

class CSEOpAverage : public CZRFunctionExp {
public:
  CSEOpAverage();
  void WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) override;
};

// Maximum and minimum: the operands in order, the opcode after every one
// but the first.
class CZRBinaryFunc : public CZRFunctionExp {
public:
  CZRBinaryFunc(int nKind, int nPrecedence, int nOpenTextId, BYTE opcode);
  void WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) override;

private:
  BYTE m_opcode;
};

class CSEOpMax : public CZRBinaryFunc {
public:
  CSEOpMax();
};
class CSEOpMin : public CZRBinaryFunc {
public:
  CSEOpMin();
};

class CZRConstantExp : public CZRSubExpression {
public:
  explicit CZRConstantExp(const ZRDS_RESULT &value);
  void WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) override;
  void AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) override;
};

// The cube value of one tuple: its category ids with their output codes
// (28, or 37 for the members of a rollup).
class CZRdbValueExp : public CZRSubExpression {
public:
  CZRdbValueExp();
  void AddEntry(DWORD categoryId, WORD code);
  int GetEntryCount() const { return m_ids.GetSize(); }
  DWORD GetId(int i) const { return m_ids[i]; }
  WORD GetCode(int i) const { return m_codes[i]; }
  void WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) override;
  void CollectDimensions(CZRDatagrid *pGrid, CDimensionMap &map) override;
  void AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) override;

private:
  CArray<DWORD, DWORD> m_ids;
  CArray<WORD, WORD> m_codes;
};

// A rank the converter computed: its value, and the ranked expression as a
// nested stack (none for the empty form).
class CZRRankExp : public CZRSubExpression {
public:
  CZRRankExp();  // the empty form
  CZRRankExp(std::unique_ptr<CExplainStack> pOperand, const ZRDS_RESULT &value);
  ~CZRRankExp() override;
  CExplainStack *GetOperand() const { return m_pOperand.get(); }
  void WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) override;
  void CollectDimensions(CZRDatagrid *pGrid, CDimensionMap &map) override;
  void AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) override;

private:
  std::unique_ptr<CExplainStack> m_pOperand;
};

// The nodes a translation built, and the cell they explain (-1 each in a
// nested stack).
class CExplainStack {
public:
  explicit CExplainStack(int nRow = -1, int nColumn = -1, int nLayer = -1);
  ~CExplainStack();
  CExplainStack(const CExplainStack &) = delete;
  CExplainStack &operator=(const CExplainStack &) = delete;

  // Each takes ownership of the node.
  void Push(CZRSubExpression *pNode);
  // The top two nodes become the node's children (deeper one first).
  void ReduceBinary(CZRSubExpression *pNode);
  // ReduceBinary, then Flatten.
  void ReduceAssociative(CZRSubExpression *pNode);
  void ReduceBinaryFunction(CZRSubExpression *pNode);
  void ReduceUnary(CZRSubExpression *pNode);
  void OpenFunction(CZRFunctionExp *pNode);
  // Every node above the innermost open function node goes into it; none
  // open: nothing happens.
  void CloseFunction();

  // Appends the explanation. Without a map a new one is made (and freed on
  // every way out) and the Filter section is written; bSkipValue leaves out
  // the Value section. Raises CExplainException when the text grows too
  // long.
  void Explain(CZRDatagrid *pGrid, CString &text, CDimensionMap *pMap, BOOL bSkipValue, BOOL bNested);
  void CollectDimensions(CZRDatagrid *pGrid, CDimensionMap &map);

  int GetCount() const { return m_nodes.GetSize(); }
  CZRSubExpression *GetAt(int i) const { return m_nodes[i]; }
  // The last node pushed: the root once a translation completed.
  CZRSubExpression *GetRoot() const { return m_nodes.GetSize() ? m_nodes[m_nodes.GetSize() - 1] : nullptr; }
  int GetRow() const { return m_nRow; }
  int GetColumn() const { return m_nColumn; }
  int GetLayer() const { return m_nLayer; }

private:
  // The top n nodes (fewer when the stack holds fewer) move into pNode.
  void Reduce(CZRSubExpression *pNode, int n);
  void AppendFilter(CZRDatagrid *pGrid, CString &text, CDimensionMap &map);

  CTypedPtrArray<CPtrArray, CZRSubExpression *> m_nodes;
  int32_t m_nRow;
  int32_t m_nColumn;
  int32_t m_nLayer;
};
