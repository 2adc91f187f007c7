// Compiling categories and calculations into expression streams. Operands
// that are expressions are written as nested references; the references a
// finished stream holds are taken when it is adopted, so a stream given up
// half-built owes nothing.
#include <memory>
#include <new>
#include <vector>

#include "AxisMember.h"
#include "CalcDefinition.h"
#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

namespace {

// One operand: the class byte of its expression and its body (what stands
// between the class byte and the end byte).
struct Operand {
  BYTE cls = 0;
  std::unique_ptr<CZRRawBuffer> body;
};

std::unique_ptr<CZRRawBuffer> NewBody() { return std::make_unique<CZRRawBuffer>(1); }

void Append(CZRRawBuffer &out, int &pos, const CZRByteStream &part) {
  out.SetPosition(pos);
  out.AppendBytes(part, 0, part.GetLength());
  pos += part.GetLength();
}

// A reference to the expression: 29 and its handle.
bool ReferenceOperand(const CZRCategoryExpression &e, Operand &o) {
  const CZRRawBuffer *s = e.GetStream();
  if (!s || s->GetLength() < 1) return false;
  o.cls = s->GetData()[0];
  o.body = NewBody();
  int pos = 0;
  o.body->PutByte(pos, BC_NESTED);
  o.body->PutULong(pos, e.GetProxy()->GetHandle());
  return true;
}

// The ids of several expressions as one list standing for them.
bool IdListOperand(const std::vector<CZRCategoryExpression *> &parts, Operand &o) {
  CDWordArray ids;
  for (CZRCategoryExpression *e : parts)
    if (!e || CollectCategoryIds(e->GetStream(), ids) != 0) return false;
  o.cls = BC_CLASS_LIST;
  o.body.reset(BuildIdBodyStream(CPrivateHeap::GetCurrent(), ids));
  if (!o.body) throw std::bad_alloc();
  return true;
}

void ConstantOperand(double value, Operand &o) {
  o.cls = 2;
  o.body.reset(BuildConstantStream(CPrivateHeap::GetCurrent(), value));
  if (!o.body) throw std::bad_alloc();
}

CZRCategoryExpression *ExpressionOf(CAxisMember *member) {
  CZRCategory *category = member ? member->GetCategory() : nullptr;
  return category && category->GetExpression().GetProxy() ? &category->GetExpression() : nullptr;
}

// The list whose first member is `member`, when it spans several levels.
int SpanningList(const CMemberLists *lists, const CAxisMember *member) {
  if (!lists) return -1;
  for (int i = 0; i < lists->GetListCount(); ++i)
    if (lists->GetListSize(i) > 1 && static_cast<const CAxisMember *>(lists->GetMember(i, 0)) == member) return i;
  return -1;
}

// A list's operand: a reference for one member, the ids of all for several.
bool ListOperand(const CMemberLists &lists, int list, Operand &o) {
  int n = lists.GetListSize(list);
  if (n == 1) {
    CZRCategoryExpression *e = ExpressionOf(static_cast<CAxisMember *>(lists.GetMember(list, 0)));
    return e && ReferenceOperand(*e, o);
  }
  std::vector<CZRCategoryExpression *> parts;
  for (int j = 0; j < n; ++j) parts.push_back(ExpressionOf(static_cast<CAxisMember *>(lists.GetMember(list, j))));
  return IdListOperand(parts, o);
}

void PutBody(CZRRawBuffer &out, int &pos, const Operand &o) { Append(out, pos, *o.body); }

// 16, the length of class byte and body, the class byte, the body, 17.
void PutBracketed(CZRRawBuffer &out, int &pos, const Operand &o) {
  out.PutByte(pos, BC_BRACKET);
  out.PutLong(pos, 1 + o.body->GetLength());
  out.PutByte(pos, o.cls);
  PutBody(out, pos, o);
  out.PutByte(pos, BC_BRACKET_END);
}

// Runs `fill` on a new stream; null when it refuses or memory runs out.
template <class F> CZRRawBuffer *Compile(F &&fill) {
  CZRRawBuffer *out = nullptr;
  try {
    out = new CZRRawBuffer(1);
    if (fill(*out)) return out;
  } catch (const std::bad_alloc &) {
  }
  delete out;
  return nullptr;
}

CZRRawBuffer *CompileMemberCalculation(CMainDoc &document, CAxisMember &member, const CCalcDefinition &calc) {
  BYTE opcode = 0, cls = 0;
  if (!CalcFlagsToOpcode(calc.dwFlags, &opcode, &cls)) return nullptr;
  // A group list and an intersection section carry operand bytes of their
  // own, which a single member cannot give them.
  if (calc.dwFlags & (kCalcGroup | kCalcIntersection)) return nullptr;
  CZRDatagrid *grid = document.GetDatagrid();
  CReportAxes *axes = grid ? grid->GetAxes() : nullptr;
  CZRCategoryExpression *self = ExpressionOf(&member);
  if (!self) return nullptr;
  return Compile([&](CZRRawBuffer &out) {
    Operand own;
    if (!ReferenceOperand(*self, own)) return false;
    Operand operand;
    bool hasOperand = !(calc.dwFlags & (kCalcRank | kCalcAccumulate));
    if (hasOperand) {
      if (calc.IsConstantOperand()) {
        ConstantOperand(calc.dConstant, operand);
      } else {
        CAxisMember *other =
            axes ? axes->GetMemberAtLevel(calc.nOperandAxis, calc.nOperandIndex, calc.nOperandLevel, 0) : nullptr;
        int list = SpanningList(calc.pMemberLists, other);
        if (list >= 0) {
          if (!ListOperand(*calc.pMemberLists, list, operand)) return false;
        } else {
          CZRCategoryExpression *e = ExpressionOf(other);
          if (!e || !ReferenceOperand(*e, operand)) return false;
        }
      }
    }
    int pos = 0;
    out.PutByte(pos, own.cls == BC_CLASS_POSITION || (hasOperand && operand.cls == BC_CLASS_POSITION)
                         ? BYTE{BC_CLASS_POSITION} : cls);
    if (calc.dwFlags & kCalcRank) {
      out.PutByte(pos, BC_RANK);
      out.PutLong(pos, ++document.m_nLastRankId);
      out.PutByte(pos, own.cls);
      PutBody(out, pos, own);
      out.PutByte(pos, BC_RANK_END);
    } else if (calc.dwFlags & kCalcAccumulate) {
      out.PutByte(pos, BC_ACCUM);
      out.PutLong(pos, 1 + own.body->GetLength());
      out.PutByte(pos, own.cls);
      PutBody(out, pos, own);
      out.PutByte(pos, BC_ACCUM_END);
    } else if (calc.dwFlags & (kCalcPercentOfBase | kCalcAccumPercentOfBase | kCalcGrowth)) {
      // Growth brackets its two operands as the percents of base do: its
      // operator opens them and 31 closes them.
      out.PutByte(pos, opcode);
      PutBracketed(out, pos, own);
      PutBracketed(out, pos, operand);
      out.PutByte(pos, opcode + 1);
    } else {
      const Operand &first = calc.bSwapped ? operand : own;
      const Operand &second = calc.bSwapped ? own : operand;
      bool average = calc.dwFlags == kCalcAverage;
      if (average) out.PutByte(pos, BC_AVG_BEGIN);
      PutBody(out, pos, first);
      if (average) out.PutByte(pos, BC_AVG_SEP);
      PutBody(out, pos, second);
      out.PutByte(pos, average ? BYTE{BC_AVG_SEP} : opcode);
      if (average) out.PutByte(pos, BC_AVG_END);
    }
    out.PutByte(pos, BC_END);
    return true;
  });
}

// An average's operands are references and constants only, as its saved
// form holds no more: a list of several members becomes a pooled list
// expression of their ids, referenced, and kept in `nested` until the
// finished stream takes its references.
bool AverageListOperand(const CMemberLists &lists, int list, CExpressionProxyPool &pool,
                        std::vector<std::unique_ptr<CZRCategoryExpression>> &nested, Operand &o) {
  if (lists.GetListSize(list) == 1) return ListOperand(lists, list, o);
  CDWordArray ids;
  for (int j = 0; j < lists.GetListSize(list); ++j) {
    CZRCategoryExpression *e = ExpressionOf(static_cast<CAxisMember *>(lists.GetMember(list, j)));
    if (!e || CollectCategoryIds(e->GetStream(), ids) != 0) return false;
  }
  CZRRawBuffer *stream = CompileCategoryList(ids, CALC_LIST_IDS);
  if (!stream) throw std::bad_alloc();
  nested.push_back(std::make_unique<CZRCategoryExpression>(pool, stream));
  return nested.back()->GetProxy() && ReferenceOperand(*nested.back(), o);
}

CZRRawBuffer *CompileListCalculation(const CCalcDefinition &calc, CExpressionProxyPool &pool,
                                     std::vector<std::unique_ptr<CZRCategoryExpression>> &nested) {
  const CMemberLists *lists = calc.pMemberLists;
  if (!lists || lists->GetListCount() < 2) return nullptr;
  BYTE opcode = 0, cls = 0;
  if (!CalcFlagsToOpcode(calc.dwFlags, &opcode, &cls)) return nullptr;
  int count = lists->GetListCount();
  std::vector<int> order;
  for (int i = 0; i < count; ++i) order.push_back(i);
  if (calc.bSwapped && count == 2) std::swap(order[0], order[1]);
  bool average = opcode == BC_AVG_SEP;
  bool growth = opcode == BC_GROWTH;
  return Compile([&](CZRRawBuffer &out) {
    int pos = 0;
    out.PutByte(pos, cls);
    if (average) out.PutByte(pos, BC_AVG_BEGIN);
    if (growth) out.PutByte(pos, BC_GROWTH);
    bool positional = false;
    if (opcode == BC_GROUP) {
      CDWordArray ids;
      for (int i : order) {
        CDWordArray memberIds;
        CZRCategoryExpression *e = ExpressionOf(static_cast<CAxisMember *>(lists->GetMember(i, 0)));
        if (!e || CollectCategoryIds(e->GetStream(), memberIds) != 0 || memberIds.GetSize() < 1) return false;
        ids.Add(memberIds[0]);
      }
      std::unique_ptr<CZRRawBuffer> group(BuildIdListStream(CPrivateHeap::GetCurrent(), ids));
      if (!group) throw std::bad_alloc();
      Append(out, pos, *group);
    } else {
      for (size_t k = 0; k < order.size(); ++k) {
        Operand o;
        if (average ? !AverageListOperand(*lists, order[k], pool, nested, o) : !ListOperand(*lists, order[k], o))
          return false;
        positional = positional || o.cls == BC_CLASS_POSITION;
        if (growth) {
          PutBracketed(out, pos, o);
          continue;
        }
        PutBody(out, pos, o);
        if (k > 0 || average) out.PutByte(pos, opcode);
      }
    }
    if (average) out.PutByte(pos, BC_AVG_END);
    if (growth) out.PutByte(pos, BC_GROWTH_END);
    out.PutByte(pos, BC_END);
    int head = 0;
    if (positional) out.PutByte(head, BC_CLASS_POSITION);
    return true;
  });
}

}  // namespace

CZRRawBuffer *CompileCategoryList(const CDWordArray &ids, DWORD listFlags) {
  bool share = (listFlags & CALC_LIST_SHARE_OF) != 0;
  CPrivateHeap *heap = CPrivateHeap::GetCurrent();
  if (ids.GetSize() == 1 && !share) return BuildMemberListStream(ids, heap);
  BYTE cls = BC_CLASS_LIST;
  std::unique_ptr<CZRRawBuffer> body;
  if ((listFlags & CALC_LIST_IDS) || listFlags == CALC_LIST_PLAIN) {
    body.reset(share ? BuildShareOfListStream(heap, ids) : BuildIdBodyStream(heap, ids));
  } else if (listFlags & CALC_LIST_SUM) {
    cls = BC_CLASS_ADDITIVE;
    body.reset(BuildCombinedIdStream(heap, ids, 0x1));
  } else if (listFlags & CALC_LIST_AVERAGE) {
    cls = BC_CLASS_MULTIPLICATIVE;
    body.reset(BuildCombinedIdStream(heap, ids, kCalcAverage));
  } else if (listFlags == CALC_LIST_SHARE_OF) {
    // The share of the list as a whole, as with the list flag: combining the
    // ids by the calculation flag of the same value would raise them to a
    // power and leave a stream that reads as its first category.
    body.reset(BuildShareOfListStream(heap, ids));
  } else {
    return nullptr;
  }
  if (!body) return nullptr;
  return Compile([&](CZRRawBuffer &out) {
    int pos = 0;
    out.PutByte(pos, cls);
    Append(out, pos, *body);
    out.PutByte(pos, BC_END);
    return true;
  });
}

CZRCategoryExpression::CZRCategoryExpression(CMainDoc &document, CAxisMember &member, const CCalcDefinition &calc) {
  CZRDatagrid *grid = document.GetDatagrid();
  if (!grid || !grid->GetExpressionPool()) return;
  AdoptCompiled(*grid->GetExpressionPool(), CompileMemberCalculation(document, member, calc));
}

CZRCategoryExpression::CZRCategoryExpression(CMainDoc &document, const CCalcDefinition &calc) {
  CZRDatagrid *grid = document.GetDatagrid();
  if (!grid || !grid->GetExpressionPool()) return;
  std::vector<std::unique_ptr<CZRCategoryExpression>> nested;
  AdoptCompiled(*grid->GetExpressionPool(), CompileListCalculation(calc, *grid->GetExpressionPool(), nested));
}
