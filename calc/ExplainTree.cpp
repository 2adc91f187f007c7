/*
 * Builds a tree for the calculation behind a cell and turns it into readable text. Operands are
 * pushed on CExplainStack, and each reduction moves the top nodes under a new operator, so a node
 * has one owner at a time. Explain then collects the dimensions used, writes the filter and the
 * value, and lets the nodes write the formula recursively. Values come from the server: a node
 * writes its subtree as postfix byte code, sends it as one query and keeps the result. Text that
 * outgrows the length limit ends the whole walk with an exception.
 */
#include "ExplainTree.h"

#include <atomic>

#include "DataManager.h"
#include "ExprByteCode.h"
#include "MainDoc.h"
#include "MessageTables.h"
#include "PrivateHeap.h"
#include "QGTranslator.h"
#include "ValueCache.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

std::atomic<int> g_nMaxExplanationLength{kDefaultMaxExplanationLength};

void PutOpcode(CZRByteStream &out, BYTE opcode) { out.PutByte(out.Cursor(), opcode); }

void PutConstant(CZRByteStream &out, const ZRDS_RESULT &record) {
  PutOpcode(out, OUT_CONST);
  out.PutValueRecord(out.Cursor(), record);
}

void AppendFormatted(CString &text, const CZRValue &value) {
  CString formatted;
  value.FormatToString(formatted);
  AppendExplanationText(text, formatted);
}

}  // namespace

int GetMaxExplanationLength() { return g_nMaxExplanationLength.load(); }

int SetMaxExplanationLength(int nLength) { return g_nMaxExplanationLength.exchange(nLength < 1 ? 1 : nLength); }

// The part is added before the test, so the text already holds it when the exception leaves. With
// a limit of 100, 100 characters pass and 101 throw. The exception is thrown by pointer, so a
// handler must catch a pointer and dispose of it.
void AppendExplanationText(CString &text, const char *pszPart) {
  text += pszPart;
  if (text.GetLength() > GetMaxExplanationLength()) throw new CExplainException;
}

void AppendExplanationMessage(CString &text, int nMessageId) {
  CString part;
  LoadMessageText(part, nMessageId);
  AppendExplanationText(text, part);
}

// ---- the node ----------------------------------------------------------------------

CZRSubExpression::CZRSubExpression(int nKind, int nPrecedence) : m_nKind(nKind), m_nPrecedence(nPrecedence) {
  // Until a query or SetValue supplies a result the value reads as missing, and it stays so when
  // Evaluate finds no session.
  m_value.SetStatus(ZRV_MISSING);
}

CZRSubExpression::~CZRSubExpression() {
  for (int i = 0; i < m_children.GetSize(); ++i) delete m_children[i];
}

void CZRSubExpression::WriteChildren(CZRByteStream &out, CZRServerAPI *pSession) {
  for (int i = 0; i < m_children.GetSize(); ++i) m_children[i]->WriteByteCode(out, pSession);
}

// Runs at most one query per node. The flag is set before anything can fail, so an absent session
// or a throwing query is not tried again. The whole subtree goes out in one request; the children
// are not evaluated separately.
void CZRSubExpression::Evaluate(CZRDatagrid *pGrid) {
  if (m_bEvaluated) return;
  CZRServerAPI *pSession = pGrid ? pGrid->GetSession() : nullptr;
  CZRDimensionList *pLine = pGrid ? pGrid->GetDimensionLine() : nullptr;
  m_bEvaluated = 1;
  if (!pSession || !pLine) return;
  // Declared before the request, so the request is freed while the grid's heap is still the
  // current one.
  CCurrentHeapScope heap(pGrid->GetHeap());
  // Owned here so that an exception from the query frees it on its way.
  std::unique_ptr<CZRByteStream> pRequest(new CZRByteStream(32));
  WriteByteCode(*pRequest, pSession);
  PutOpcode(*pRequest, OUT_END);
  int nIds = 0;
  const DWORD *pContext = pLine->GetContextIds(nIds);
  ZRDS_RESULT result = m_value.GetRecord();
  pSession->XQuery(pContext, pRequest->GetData(), DWORD(pRequest->GetLength()), 1, 0, &result);
  m_value.CopyResult(result);
}

void CZRSubExpression::CollectDimensions(CZRDatagrid *pGrid, CDimensionMap &map) {
  for (int i = 0; i < m_children.GetSize(); ++i) m_children[i]->CollectDimensions(pGrid, map);
}

// Takes ownership of the nodes, so the caller must drop them from its own array afterwards. pNodes
// must not point into m_children, which may move when it grows.
void CZRSubExpression::AdoptChildren(CZRSubExpression *const *pNodes, int n) {
  // Grown first: once it holds room, nothing below can throw, so no node is
  // ever owned twice.
  const int at = m_children.GetSize();
  m_children.SetSize(at + n);
  for (int k = 0; k < n; ++k) m_children[at + k] = pNodes[k];
}

// Replaces each child of this node's own kind by that child's children, in place. Add(Add(a, b),
// c) becomes Add(a, b, c), which prints without brackets; nested, the equal precedence would
// bracket a and b. One level is enough when every such node passed through ReduceAssociative.
void CZRSubExpression::Flatten() {
  CTypedPtrArray<CPtrArray, CZRSubExpression *> flat, merged;
  for (int i = 0; i < m_children.GetSize(); ++i) {
    CZRSubExpression *pChild = m_children[i];
    if (pChild->m_nKind != m_nKind) {
      flat.Add(pChild);
      continue;
    }
    merged.Add(pChild);
    for (int k = 0; k < pChild->m_children.GetSize(); ++k) flat.Add(pChild->m_children[k]);
  }
  // Sized before anything moves, so an allocation failure changes nothing.
  m_children.SetSize(flat.GetSize());
  for (int i = 0; i < flat.GetSize(); ++i) m_children[i] = flat[i];
  for (int i = 0; i < merged.GetSize(); ++i) {
    // The grandchildren now belong to this node; the emptied list keeps the destructor from
    // deleting them.
    merged[i]->m_children.RemoveAll();
    delete merged[i];
  }
}

void CZRSubExpression::AppendWithParens(CZRDatagrid *pGrid, CString &text, int nParentPrecedence, CDimensionMap &map,
                                        int nDepth) {
  // Brackets are left out when this node binds tighter than its parent. A sum (1) under a product
  // (2) gets them, a product under a sum does not. Equal precedence gets them too, which keeps a -
  // (b - c) distinct from a - b - c.
  if (nParentPrecedence < m_nPrecedence) {
    AppendExplanation(pGrid, map, text, nDepth);
    return;
  }
  AppendExplanationMessage(text, 12016);
  AppendExplanation(pGrid, map, text, nDepth + 1);
  AppendExplanationMessage(text, 12017);
}

void CZRSubExpression::GetValue(CZRDatagrid *pGrid, CZRValue &out) {
  Evaluate(pGrid);
  out.CopyResult(m_value);
}

void CZRSubExpression::SetValue(const CZRValue &value) {
  m_value.CopyResult(value);
  m_bEvaluated = 1;
}

// ---- operators -------------------------------------------------------------------------

CZRBinaryOp::CZRBinaryOp(int nKind, int nPrecedence, int nTextId, BYTE opcode)
    : CZRSubExpression(nKind, nPrecedence), m_nTextId(nTextId), m_opcode(opcode) {}

void CZRBinaryOp::WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) {
  for (int i = 0; i < m_children.GetSize(); ++i) {
    m_children[i]->WriteByteCode(out, pSession);
    // The operator follows each operand from the second on: a, b, SUB, c, SUB computes (a - b) -
    // c. A single operand gets no opcode.
    if (i > 0) PutOpcode(out, m_opcode);
  }
}

void CZRBinaryOp::AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) {
  for (int i = 0; i < m_children.GetSize(); ++i) {
    if (i > 0) AppendExplanationMessage(text, m_nTextId);
    m_children[i]->AppendWithParens(pGrid, text, m_nPrecedence, map, nDepth);
  }
}

CSEOpMultiply::CSEOpMultiply() : CZRBinaryOp(SE_MULTIPLY, 2, 12034, OUT_MUL) {}
CSEOpDivide::CSEOpDivide() : CZRBinaryOp(SE_DIVIDE, 2, 12035, OUT_DIV) {}
CSEOpAdd::CSEOpAdd() : CZRBinaryOp(SE_ADD, 1, 12036, OUT_ADD) {}
CSEOpSubtract::CSEOpSubtract() : CZRBinaryOp(SE_SUBTRACT, 1, 12037, OUT_SUB) {}
CSEOpPower::CSEOpPower() : CZRBinaryOp(SE_POWER, 3, 12038, OUT_POW) {}

void CZRUnaryOp::WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) {
  WriteChildren(out, pSession);
  PutOpcode(out, m_opcode);
}

void CZRUnaryOp::AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) {
  AppendExplanationMessage(text, m_nTextId);
  // Precedence 5 puts a negated sum in brackets, while a database value, at 6, stays bare.
  if (m_children.GetSize() > 0) m_children[0]->AppendWithParens(pGrid, text, m_nPrecedence, map, nDepth + 1);
}

CSEOpNegate::CSEOpNegate() : CZRUnaryOp(SE_NEGATE, 5, 12039, OUT_NEG) {}

// Expects three consecutive messages: the opening text, the separator and the closing text.
// Percent, for example, uses 12040, 12041 and 12042. Arguments are written against precedence 0,
// so a sum needs no brackets inside a function.
void AppendFunctionText(CZRSubExpression &node, CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth,
                        int nOpenId) {
  AppendExplanationMessage(text, nOpenId);
  for (int i = 0; i < node.GetChildCount(); ++i) {
    if (i > 0) AppendExplanationMessage(text, nOpenId + 1);
    node.GetChild(i)->AppendWithParens(pGrid, text, 0, map, nDepth + 1);
  }
  AppendExplanationMessage(text, nOpenId + 2);
}

void CSEBinOpFunction::AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) {
  AppendFunctionText(*this, pGrid, map, text, nDepth, m_nTextId);
}

// Percent and share use the same opcode as a plain division; what sets them apart here is their
// text.
CSEOpPercent::CSEOpPercent() : CSEBinOpFunction(SE_PERCENT, 2, 12040, OUT_DIV) {}
CSEOpShareof::CSEOpShareof() : CSEBinOpFunction(SE_SHARE_OF, 2, 12043, OUT_DIV) {}

// ---- functions -----------------------------------------------------------------------------

CZRFunctionExp::CZRFunctionExp(int nKind, int nPrecedence, int nOpenTextId)
    : CZRSubExpression(nKind, nPrecedence), m_nOpenTextId(nOpenTextId) {}

void CZRFunctionExp::AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) {
  AppendFunctionText(*this, pGrid, map, text, nDepth, m_nOpenTextId);
}

CSEOpAverage::CSEOpAverage() : CZRFunctionExp(SE_AVERAGE, 6, 12023) {}

void CSEOpAverage::WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) {
  PutOpcode(out, OUT_COUNT_BEGIN);
  // The sum starts at 0 so that the first operand can be followed by ADD like the others. For a
  // and b the stream is COUNT_BEGIN, 0, a, ADD, COUNT, b, ADD, COUNT, COUNT_PUSH, DIV.
  PutConstant(out, NumberRecord(0.0));
  for (int i = 0; i < m_children.GetSize(); ++i) {
    m_children[i]->WriteByteCode(out, pSession);
    PutOpcode(out, OUT_ADD);
    PutOpcode(out, OUT_COUNT);
  }
  PutOpcode(out, OUT_COUNT_PUSH);
  PutOpcode(out, OUT_DIV);
}

CZRBinaryFunc::CZRBinaryFunc(int nKind, int nPrecedence, int nOpenTextId, BYTE opcode)
    : CZRFunctionExp(nKind, nPrecedence, nOpenTextId), m_opcode(opcode) {
  m_bOpen = 0;  // its operands come by reduction, never by closing
}

void CZRBinaryFunc::WriteByteCode(CZRByteStream &out, CZRServerAPI *pSession) {
  for (int i = 0; i < m_children.GetSize(); ++i) {
    m_children[i]->WriteByteCode(out, pSession);
    if (i > 0) PutOpcode(out, m_opcode);
  }
}

CSEOpMax::CSEOpMax() : CZRBinaryFunc(SE_MAXIMUM, 6, 12028, OUT_MAX) {}
CSEOpMin::CSEOpMin() : CZRBinaryFunc(SE_MINIMUM, 6, 12031, OUT_MIN) {}

// ---- leaves ----------------------------------------------------------------------------------

CZRConstantExp::CZRConstantExp(const ZRDS_RESULT &value) : CZRSubExpression(SE_CONSTANT, 5) {
  m_value.CopyResult(value);
  m_bEvaluated = 1;
}

void CZRConstantExp::WriteByteCode(CZRByteStream &out, CZRServerAPI *) { PutConstant(out, m_value.GetRecord()); }

void CZRConstantExp::AppendExplanation(CZRDatagrid *, CDimensionMap &, CString &text, int) {
  AppendFormatted(text, m_value);
}

CZRdbValueExp::CZRdbValueExp() : CZRSubExpression(SE_DB_VALUE, 6) {}

// The two arrays run in parallel: the same index gives an id and its opcode, so they must grow
// together.
void CZRdbValueExp::AddEntry(DWORD categoryId, WORD code) {
  m_ids.Add(categoryId);
  m_codes.Add(code);
}

void CZRdbValueExp::WriteByteCode(CZRByteStream &out, CZRServerAPI *) {
  for (int i = 0; i < m_ids.GetSize(); ++i) {
    PutOpcode(out, BYTE(m_codes[i]));
    out.PutULong(out.Cursor(), m_ids[i]);
  }
  PutOpcode(out, OUT_TUPLE_END);
}

void CZRdbValueExp::CollectDimensions(CZRDatagrid *pGrid, CDimensionMap &map) {
  CZRServerAPI *pSession = pGrid ? pGrid->GetSession() : nullptr;
  if (!pSession) return;
  for (int i = 0; i < m_ids.GetSize(); ++i) {
    DWORD dimension = 0;
    // The 0 is a placeholder; AppendFilter replaces it with the dimension's context category.
    if (m_ids[i] != 0 && pSession->GetCategoryDimension(m_ids[i], dimension) == 0) map.SetAt(dimension, 0);
  }
}

void CZRdbValueExp::AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int) {
  CZRServerAPI *pSession = pGrid ? pGrid->GetSession() : nullptr;
  CZRDimensionList *pLine = pGrid ? pGrid->GetDimensionLine() : nullptr;
  // The dimensions the tuple does not name are shown at their context.
  CDimensionMap left;
  // Works on a copy, since entries are struck off below and other tuples still need the full map.
  for (POSITION p = map.GetStartPosition(); p;) {
    DWORD dimension = 0, category = 0;
    map.GetNextAssoc(p, dimension, category);
    left.SetAt(dimension, category);
  }
  AppendExplanationMessage(text, 12020);
  bool bGroup = false, bSeparator = false;
  for (int i = 0; i < m_ids.GetSize(); ++i) {
    // Consecutive set members share one group. For a name A and members B and C this writes A,
    // separator, opening, B, separator, C, and the closing after the loop. Clearing bSeparator
    // keeps a separator from following the opening text.
    if (m_codes[i] == OUT_SET_MEMBER && !bGroup) {
      // A group after a name is set off like a name.
      if (bSeparator) AppendExplanationMessage(text, 12021);
      AppendExplanationMessage(text, 6066);
      AppendExplanationMessage(text, 6043);
      bGroup = true;
      bSeparator = false;
    } else if (m_codes[i] != OUT_SET_MEMBER && bGroup) {
      AppendExplanationMessage(text, 6045);
      bGroup = false;
    }
    if (bSeparator) AppendExplanationMessage(text, 12021);
    if (m_ids[i] == 0) {
      AppendExplanationMessage(text, 12049);
    } else {
      CString name;
      if (pSession) pSession->GetText(name, m_ids[i], 2);
      AppendExplanationText(text, name);
      DWORD dimension = 0;
      if (pSession && pSession->GetCategoryDimension(m_ids[i], dimension) == 0) left.RemoveKey(dimension);
    }
    bSeparator = true;
  }
  if (bGroup) AppendExplanationMessage(text, 6045);
  // In the line's order, so the text does not depend on the map's.
  for (int i = 0; pLine && i < pLine->GetObjectCount(); ++i) {
    DWORD category = 0;
    CZRDimensionObject *pObject = pLine->GetObject(i);
    if (!pObject || !left.Lookup(pObject->GetDimensionId(), category)) continue;
    // Struck off at once, so a dimension that occurs twice in the line is written once.
    left.RemoveKey(pObject->GetDimensionId());
    CString label;
    if (!pLine->GetLabelOfContext(category, label)) continue;
    if (bSeparator) AppendExplanationMessage(text, 12021);
    AppendExplanationText(text, label);
    bSeparator = true;
  }
  AppendExplanationMessage(text, 12022);
  CZRValue value;
  GetValue(pGrid, value);
  AppendFormatted(text, value);
}

CZRRankExp::CZRRankExp() : CZRSubExpression(SE_EMPTY_RANK, 0) {}

// The value is handed in and marked as evaluated, so a rank is never queried itself; a request
// containing it carries the value as a constant.
CZRRankExp::CZRRankExp(std::unique_ptr<CExplainStack> pOperand, const ZRDS_RESULT &value)
    : CZRSubExpression(SE_RANK, 0), m_pOperand(std::move(pOperand)) {
  m_value.CopyResult(value);
  m_bEvaluated = 1;
}

CZRRankExp::~CZRRankExp() = default;

void CZRRankExp::WriteByteCode(CZRByteStream &out, CZRServerAPI *) { PutConstant(out, m_value.GetRecord()); }

void CZRRankExp::CollectDimensions(CZRDatagrid *pGrid, CDimensionMap &map) {
  if (m_pOperand) m_pOperand->CollectDimensions(pGrid, map);
  CZRSubExpression::CollectDimensions(pGrid, map);
}

void CZRRankExp::AppendExplanation(CZRDatagrid *pGrid, CDimensionMap &map, CString &text, int nDepth) {
  if (!m_pOperand) return;
  AppendExplanationMessage(text, 12026);
  // The depth serves as the skip flag. A rank has precedence 0, so AppendWithParens brackets it
  // under any parent and passes at least 1. Handing over the map stops the operand from writing a
  // filter of its own.
  m_pOperand->Explain(pGrid, text, &map, nDepth, 1);
  AppendExplanationMessage(text, 12027);
}

// ---- the stack ---------------------------------------------------------------------------------

CExplainStack::CExplainStack(int nRow, int nColumn, int nLayer) : m_nRow(nRow), m_nColumn(nColumn), m_nLayer(nLayer) {}

CExplainStack::~CExplainStack() {
  for (int i = 0; i < m_nodes.GetSize(); ++i) delete m_nodes[i];
}

// Takes the node even on failure: if the array cannot grow, the node is deleted.
void CExplainStack::Push(CZRSubExpression *pNode) {
  std::unique_ptr<CZRSubExpression> owned(pNode);
  m_nodes.Add(owned.get());
  owned.release();
}

void CExplainStack::Reduce(CZRSubExpression *pNode, int n) {
  std::unique_ptr<CZRSubExpression> owned(pNode);
  // With five nodes and n = 2 the nodes at 3 and 4 become children and the new node lands at 3.
  // When fewer than n are present, all of them are taken.
  const int first = n < m_nodes.GetSize() ? m_nodes.GetSize() - n : 0;
  pNode->AdoptChildren(reinterpret_cast<CZRSubExpression *const *>(m_nodes.GetData()) + first,
                       m_nodes.GetSize() - first);
  // Shrinking drops the pointers without deleting the nodes, which pNode now owns.
  m_nodes.SetSize(first);
  m_nodes.Add(owned.release());
}

void CExplainStack::ReduceBinary(CZRSubExpression *pNode) { Reduce(pNode, 2); }

void CExplainStack::ReduceAssociative(CZRSubExpression *pNode) {
  Reduce(pNode, 2);
  pNode->Flatten();
}

void CExplainStack::ReduceBinaryFunction(CZRSubExpression *pNode) { Reduce(pNode, 2); }

void CExplainStack::ReduceUnary(CZRSubExpression *pNode) { Reduce(pNode, 1); }

void CExplainStack::OpenFunction(CZRFunctionExp *pNode) {
  pNode->SetOpen(1);
  Push(pNode);
}

void CExplainStack::CloseFunction() {
  // Searches from the top, so the innermost open function closes first. With x, an open average, a
  // and b on the stack, a and b move under the average, leaving two nodes. Functions already
  // closed are passed over as operands, and without an open one nothing changes.
  for (int i = m_nodes.GetSize() - 1; i >= 0; --i) {
    CZRSubExpression *pNode = m_nodes[i];
    if (!pNode->IsFunction() || !static_cast<CZRFunctionExp *>(pNode)->IsOpen()) continue;
    pNode->AdoptChildren(reinterpret_cast<CZRSubExpression *const *>(m_nodes.GetData()) + i + 1,
                         m_nodes.GetSize() - i - 1);
    m_nodes.SetSize(i + 1);
    static_cast<CZRFunctionExp *>(pNode)->SetOpen(0);
    return;
  }
}

void CExplainStack::CollectDimensions(CZRDatagrid *pGrid, CDimensionMap &map) {
  if (CZRSubExpression *pRoot = GetRoot()) pRoot->CollectDimensions(pGrid, map);
}

void CExplainStack::AppendFilter(CZRDatagrid *pGrid, CString &text, CDimensionMap &map) {
  AppendExplanationMessage(text, 12010);
  CZRDimensionList *pLine = pGrid ? pGrid->GetDimensionLine() : nullptr;
  CZRServerAPI *pSession = pGrid ? pGrid->GetSession() : nullptr;
  CString valueHeading, separator;
  LoadMessageText(valueHeading, 12013);
  LoadMessageText(separator, 12011);
  bool bWritten = false;
  for (int i = 0; pLine && i < pLine->GetObjectCount(); ++i) {
    CZRDimensionObject *pObject = pLine->GetObject(i);
    DWORD known = 0;
    if (map.Lookup(pObject->GetDimensionId(), known)) {
      // A dimension the calculation uses is left out of the filter. Its context category goes into
      // the map, where tuples look up the dimensions they do not name.
      map.SetAt(pObject->GetDimensionId(), pObject->GetContextId());
      continue;
    }
    const bool bSeparator = bWritten;
    if (bSeparator) AppendExplanationText(text, separator);
    if (i < pLine->GetMeasureBase()) {
      AppendExplanationText(text, pObject->GetLabel());
      bWritten = true;
      continue;
    }
    // A measure slot: only the one at the measure position is named.
    const int position = i - (text.Find(valueHeading) < 0 ? 1 : 0);
    if (position < pLine->GetMeasurePosition()) {
      CString name;
      if (pSession) pSession->GetText(name, pObject->GetContextId(), 2);
      AppendExplanationText(text, name);
      bWritten = true;
    } else if (bSeparator) {
      // The separator was written before it was known whether a name would follow. Nothing has
      // been added since, so cutting its length removes exactly that.
      text = text.Left(text.GetLength() - separator.GetLength());
    }
  }
  AppendExplanationMessage(text, 12012);
}

void CExplainStack::Explain(CZRDatagrid *pGrid, CString &text, CDimensionMap *pMap, BOOL bSkipValue, BOOL bNested) {
  // A map made here dies here, also when the text grows too long.
  std::unique_ptr<CDimensionMap> pOwnMap;
  if (!pMap) {
    pOwnMap = std::make_unique<CDimensionMap>(10);
    pOwnMap->InitHashTable(17);
    pMap = pOwnMap.get();
  }
  CZRSubExpression *pRoot = GetRoot();
  if (!pRoot) return;
  // Has to come before the filter, which leaves out the dimensions found here, and before any node
  // writes its text from the map.
  pRoot->CollectDimensions(pGrid, *pMap);
  if (pOwnMap) AppendFilter(pGrid, text, *pMap);
  // A rank's operand is explained with the skip flag, and every rank sits
  // in parentheses, so ending here would leave each rank empty: the flag
  // skips the value alone and the operand's calculation is still written.
  BOOL bValue = !bSkipValue;
  CZRValue cached;
  CZRDataManager *pData = pGrid ? pGrid->GetDataManager() : nullptr;
  // For a real cell the value is shown if the cache holds one. The cached copy serves as that test
  // alone; the number printed comes from the root node.
  if (bValue && m_nRow >= 0 && m_nColumn >= 0)
    bValue = pData && pData->GetCachedCellValue(m_nRow, m_nColumn, &cached, 0, 0) != VC_ABSENT;
  if (bValue) {
    AppendExplanationMessage(text, 12013);
    CZRValue value;
    pRoot->GetValue(pGrid, value);
    CString formatted;
    CMainDoc *pDoc = pGrid ? pGrid->GetDocument() : nullptr;
    if (m_nRow >= 0 && m_nColumn >= 0 && pDoc)
      pDoc->GetCellText(formatted, m_nRow, m_nColumn, 0, 0, &value, nullptr, 0);
    else
      value.FormatToString(formatted);
    AppendExplanationText(text, formatted);
    AppendExplanationMessage(text, 12015);
  }
  // A tuple at the top has no operators to spell out. Inside a rank it is still written, because
  // it is the rank's operand.
  if (pRoot->GetKind() == SE_DB_VALUE && !bNested) return;
  if (!bNested && pRoot->GetKind() != SE_RANK) AppendExplanationMessage(text, 12051);
  // Parent precedence 0 leaves the outermost formula without brackets, except for a rank, whose
  // own precedence is 0.
  pRoot->AppendWithParens(pGrid, text, 0, *pMap, 0);
}
