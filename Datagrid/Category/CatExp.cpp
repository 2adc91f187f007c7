#include "CatExp.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "MessageText.h"
#include "XMLDocument.h"
#include "ZRHandleRegistry.h"

const char kCatExpNoIdError[] = "ZRX Load Error : Category Expression did not have a unique id.";
const char kCatExpUnknownTypeError[] = "ZRX Load Error : Expression %s contained an unknown expression type.\n";
const char kCatExpUnknownOperationError[] =
    "ZRX Load Error : Expression %u contained an unknown expression operation code.\n";
const char kCatExpCycleError[] = "ZRX Load Error : Expression %s refers to itself.\n";
const char kCatExpUnsupportedError[] = "Unsupported expression type";
const char kCatExpBadReferenceError[] = "ZRX Load Error : Expression %s refers to %s, which names nothing.\n";
const char kCatExpLoadErrorPrefix[] = "ZRX Load Error : ";
const char kCatExpLeftOutWarning[] = "Expression %s is left out with the members it defines (%s).";
const char kCatExpSameSerialWarning[] = "Expression %s is left out: a CatExp before it has the serial %u.";
const char kCatExpLeftOutOfReadWarning[] = "Expression %s is read without %s.";
const char kCatExpUnsavableError[] = "Expression T%u cannot be saved: %s.";
const char kCatExpUnsavableReadError[] = "ZRX Load Error : Expression %s reads as a calculation that cannot be saved: %s.\n";
const char kCatExpTooDeepError[] = "ZRX Load Error : Expression %s nests its operations more than %s levels deep.\n";

namespace {

DWORD ReadU32(const BYTE *p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

struct Symbol {
  const char *text;
  BYTE value;
};

// Built once: the tables are constant, and reading them afresh per element
// changes nothing.
constexpr Symbol kOpcodes[] = {
    {"+", BC_ADD},    {"a", BC_AVG_SEP}, {"Const", BC_CONST}, {"-", BC_SUB},          {"*", BC_MUL},
    {"/", BC_DIV},    {"M", BC_MAX},     {"m", BC_MIN},       {"G", BC_GROUP},        {"^", BC_POW},
    {"U-", BC_NEG},   {"%", BC_PERCENT}, {"share_of", BC_SHARE_OF}, {"rank", BC_RANK}, {"A", BC_ACCUM},
    {"intersection", BC_INTERSECT},      {"expanded", BC_EXPANDED}, {"t", BC_GROWTH}, {"p", BC_PCT_BASE},
    {"P", BC_ACC_PCT_BASE},
};
constexpr Symbol kClasses[] = {
    {"+", 3}, {"-", 3}, {"*", 4}, {"/", 4}, {"^", 4}, {"%", 4}, {"a", 4}, {"m", 5},
    {"M", 5}, {"G", 5}, {"rank", 5}, {"p", 6}, {"A", 6}, {"P", 6}, {"t", 6}, {"intersection", 8},
};

template <size_t N> BOOL FindSymbol(const Symbol (&table)[N], const char *text, BYTE &value) {
  for (const Symbol &s : table)
    if (text && std::strcmp(s.text, text) == 0) {
      value = s.value;
      return TRUE;
    }
  return FALSE;
}

const char *SymbolOf(BYTE opcode) {
  for (const Symbol &s : kOpcodes)
    if (s.value == opcode) return s.text;
  return nullptr;
}

BOOL IsElement(const CXMLElement *e, const char *name = nullptr) {
  return e && e->GetType() == XML_NODE_ELEMENT && (!name || std::strcmp(e->GetName().GetString(), name) == 0);
}

CXMLElement *FirstElement(const CXMLElement *parent, const char *name = nullptr) {
  CXMLElement *e = parent ? parent->GetFirstChild() : nullptr;
  while (e && !IsElement(e, name)) e = e->GetNextSibling();
  return e;
}

CXMLElement *NextElement(const CXMLElement *e, const char *name = nullptr) {
  CXMLElement *n = e ? e->GetNextSibling() : nullptr;
  while (n && !IsElement(n, name)) n = n->GetNextSibling();
  return n;
}

// A child of an Op that the reader takes as an operand.
BOOL IsOperand(const CXMLElement *e) { return IsElement(e, "Ref") || IsElement(e, "Const") || IsElement(e, "Op"); }

int CountOperands(const CXMLElement *op) {
  int n = 0;
  for (CXMLElement *c = FirstElement(op); c; c = NextElement(c)) n += IsOperand(c) ? 1 : 0;
  return n;
}

bool IsBinaryOpcode(BYTE opcode) {
  switch (opcode) {
    case BC_ADD: case BC_SUB: case BC_MUL: case BC_DIV: case BC_MAX: case BC_MIN: case BC_POW: case BC_PERCENT:
      return true;
    default:
      return false;
  }
}

const char *CodeOf(const CXMLElement *op) {
  const CXMLAttribute *a = op ? op->FindAttribute("Code") : nullptr;
  return a ? a->GetValueText() : nullptr;
}

[[noreturn]] void Fail(const char *format, const char *a, const char *b = "") {
  CString text;
  text.Format(format, a, b);
  throw text;
}

// ---- reading ---------------------------------------------------------------------

// Where the Ref texts of an element lead. A load asks the name pool; the
// check of a write asks the stream that was written.
class RefSource {
public:
  virtual ~RefSource() = default;
  // A saved cube id to the id the stream holds; FALSE when there is none.
  virtual BOOL MapId(DWORD &id) = 0;
  // The class byte of what the text names; FALSE when it names nothing.
  virtual BOOL ClassOf(const char *text, BYTE &cls) = 0;
  // The handle a nested reference to it carries, the reference taken.
  virtual BOOL Take(const char *text, DWORD &handle) = 0;
};

// The name pool's expressions, with the references a read takes.
class PoolRefs : public RefSource {
public:
  explicit PoolRefs(CCatExpNames &names) : m_names(names) {}
  BOOL MapId(DWORD &id) override { return m_names.MapRefId(id); }
  BOOL ClassOf(const char *text, BYTE &cls) override {
    CZRCategoryExpression *e = Resolve(text);
    if (!e) return FALSE;
    cls = e->GetStream()->GetData()[0];
    return TRUE;
  }
  BOOL Take(const char *text, DWORD &handle) override {
    CZRCategoryExpression *e = Resolve(text);
    if (!e) return FALSE;
    CZRCategoryExpressionProxy *proxy = e->GetProxy();
    m_taken.push_back(proxy);
    proxy->AddRef();
    handle = proxy->GetHandle();
    return TRUE;
  }
  // Gives back what a failed read took.
  void ReleaseTaken() {
    for (CZRCategoryExpressionProxy *proxy : m_taken) proxy->Release();
    m_taken.clear();
  }
private:
  CZRCategoryExpression *Resolve(const char *text) {
    CZRCategoryExpression *e = m_names.ResolveReference(text);
    return e && e->GetProxy() && e->GetStream() && e->GetStream()->GetLength() > 0 ? e : nullptr;
  }
  CCatExpNames &m_names;
  std::vector<CZRCategoryExpressionProxy *> m_taken;
};

class Reader {
public:
  // `closedChains` false reads every Op of a chain on the chain's one
  // operand counter, as loads did before chains closed by an operator were
  // read (see OwnValues).
  Reader(CZRByteStream &out, RefSource &refs, DWORD serial, const char *idText, bool closedChains = true)
      : m_out(out), m_refs(refs), m_serial(serial), m_idText(idText), m_closedChains(closedChains) {}

  void Read(CXMLElement *pCatExp) {
    m_bytes.clear();
    CXMLElement *last = nullptr;
    for (CXMLElement *op = FirstElement(pCatExp, "Op"); op; op = NextElement(op, "Op")) last = op;
    BYTE cls = 0;
    if (!last || !FindSymbol(kClasses, CodeOf(last), cls)) Fail(kCatExpUnknownTypeError, m_idText);
    if (cls == BC_CLASS_INTERSECTION) {
      Byte(BC_CLASS_LIST);
      int counter = 0;
      Operands(last, BC_IDLIST, counter);
    } else {
      Byte(cls);
      Chain(FirstElement(pCatExp, "Op"), false);
    }
    Byte(BC_END);
    // Written once at its full size: a stream grown an item at a time is
    // copied on every growth.
    m_out.EnsureSize(int(m_bytes.size()));
    int pos = 0;
    for (BYTE b : m_bytes) m_out.PutByte(pos, b);
  }

private:
  void Byte(int b) { m_bytes.push_back(BYTE(b)); }
  void U32(DWORD v) {
    for (int k = 0; k < 4; ++k) Byte(int(v >> (8 * k) & 0xFF));
  }
  void Double(double v) {
    BYTE raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    for (BYTE b : raw) Byte(b);
  }

  BYTE OpcodeOf(const CXMLElement *op) const {
    BYTE opcode = 0;
    if (!FindSymbol(kOpcodes, CodeOf(op), opcode)) {
      CString text;
      text.Format(kCatExpUnknownOperationError, m_serial);
      throw text;
    }
    return opcode;
  }

  // The class a chain ends in: that of its last Op.
  BYTE ChainClass(const CXMLElement *first, bool single) const {
    const CXMLElement *last = first;
    if (!single)
      for (const CXMLElement *op = first; op; op = NextElement(op, "Op")) last = op;
    BYTE cls = 0;
    if (!FindSymbol(kClasses, CodeOf(last), cls)) Fail(kCatExpUnknownTypeError, m_idText);
    return cls == BC_CLASS_INTERSECTION ? BYTE(BC_CLASS_LIST) : cls;
  }

  // Each Op from `first` in order (only `first` when single), one operand
  // counter along the chain. An Op of the chain that stands as a value of
  // its own (OwnValues) counts its operands alone and is one operand of the
  // chain.
  void Chain(CXMLElement *first, bool single) {
    if (++m_depth > kCatExpMaxDepth) Fail(kCatExpTooDeepError, m_idText, std::to_string(kCatExpMaxDepth).c_str());
    int counter = 0;
    const std::unordered_set<const CXMLElement *> own =
        single || !m_closedChains ? decltype(own)() : OwnValues(first);
    for (CXMLElement *op = first; op; op = single ? nullptr : NextElement(op, "Op")) {
      if (own.count(op)) {
        int alone = 0;
        OneOp(op, alone);
        ++counter;
      } else {
        OneOp(op, counter);
      }
    }
    --m_depth;
  }

  // An Op that holds only an operator joins the two values before it; a
  // writer closes a chain with one after sibling Ops that each stand for a
  // value (rank(X) + Y * Z is <Op rank>X</Op><Op *>Y Z</Op><Op +/>). Where
  // the chain has fewer values than such Ops take, the nearest Op before
  // them of one operator and several operands is such a value, in order.
  std::unordered_set<const CXMLElement *> OwnValues(const CXMLElement *first) const {
    std::unordered_set<const CXMLElement *> own;
    std::vector<const CXMLElement *> candidates;
    int values = 0;
    for (const CXMLElement *op = first; op; op = NextElement(op, "Op")) {
      BYTE opcode = 0;
      if (!FindSymbol(kOpcodes, CodeOf(op), opcode)) break;  // the read fails there
      const int operands = CountOperands(op);
      if (IsBinaryOpcode(opcode)) {
        if (operands == 0) {
          if (values < 2 && !candidates.empty()) {
            own.insert(candidates.back());
            candidates.pop_back();
            ++values;
          }
          if (values >= 2) --values;
        } else if (values == 0) {
          values = 1;
        } else if (operands >= 2) {
          candidates.push_back(op);
        }
      } else if (opcode == BC_INTERSECT) {
        values += CountRefs(op) > 1 ? operands - CountRefs(op) + 1 : operands;
      } else if (opcode != BC_CONST && opcode != BC_NEG && opcode != BC_SHARE_OF && opcode != BC_EXPANDED) {
        ++values;
      }
    }
    return own;
  }

  DWORD MappedId(const char *text) {
    DWORD id = 0;
    if (!ParseDecimalId(text, id) || !m_refs.MapId(id)) Fail(kCatExpBadReferenceError, m_idText, text);
    return id;
  }

  const char *RefText(const CXMLElement *ref) const {
    const CXMLAttribute *a = ref->FindAttribute("RefId");
    if (!a) Fail(kCatExpBadReferenceError, m_idText, "a Ref without RefId");
    return a->GetValueText();
  }

  // The class byte of what a Ref names.
  BYTE RefClass(const CXMLElement *ref) {
    const char *text = RefText(ref);
    BYTE cls = 0;
    if (!m_refs.ClassOf(text, cls)) Fail(kCatExpBadReferenceError, m_idText, text);
    return cls;
  }

  // A nested reference to what the Ref names, holding one reference.
  void NestedRef(const CXMLElement *ref) {
    const char *text = RefText(ref);
    DWORD handle = 0;
    if (!m_refs.Take(text, handle)) Fail(kCatExpBadReferenceError, m_idText, text);
    Byte(BC_NESTED);
    U32(handle);
  }

  void IdList(const CXMLElement *parent) {
    std::vector<DWORD> ids;
    for (CXMLElement *ref = FirstElement(parent, "Ref"); ref; ref = NextElement(ref, "Ref"))
      ids.push_back(MappedId(RefText(ref)));
    Byte(BC_IDLIST);
    U32(DWORD(ids.size()));
    for (DWORD id : ids) U32(id);
  }

  static int CountRefs(const CXMLElement *parent) {
    int n = 0;
    for (CXMLElement *ref = FirstElement(parent, "Ref"); ref; ref = NextElement(ref, "Ref")) ++n;
    return n;
  }

  double ConstValue(const CXMLElement *c) const {
    const char *text = c->GetAttribute("Value", "");
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (!*text || *end || errno == ERANGE || !std::isfinite(v)) Fail(kCatExpBadReferenceError, m_idText, "a bad Const");
    return v;
  }

  // One operand: a Ref, a Const or an Op chain standing as one.
  void Operand(CXMLElement *child) {
    if (IsElement(child, "Ref")) {
      NestedRef(child);
    } else if (IsElement(child, "Const")) {
      Byte(BC_CONST);
      Double(ConstValue(child));
    } else {
      Chain(child, true);
    }
  }

  // The children of `op` as operands of `opcode`; after the second and
  // every later one (after each for an average) the opcode follows, never
  // for an id list.
  void Operands(CXMLElement *op, BYTE opcode, int &counter) {
    bool listed = false;
    const bool list = opcode == BC_IDLIST && CountRefs(op) > 1;
    for (CXMLElement *child = FirstElement(op); child; child = NextElement(child)) {
      if (!IsOperand(child)) continue;
      if (list && IsElement(child, "Ref")) {
        // Every Ref of the parent in one list, counted as one operand.
        if (listed) continue;
        listed = true;
        IdList(op);
      } else {
        Operand(child);
      }
      ++counter;
      if (opcode != BC_IDLIST && (counter >= 2 || opcode == BC_AVG_SEP)) Byte(opcode);
    }
  }

  // A length word to be filled once what it counts is written.
  int Placeholder() {
    const int at = int(m_bytes.size());
    U32(0);
    return at;
  }
  void Patch(int at) {
    const DWORD length = DWORD(m_bytes.size() - size_t(at + 4));
    for (int k = 0; k < 4; ++k) m_bytes[size_t(at + k)] = BYTE(length >> (8 * k) & 0xFF);
  }

  void OneOp(CXMLElement *op, int &counter) {
    BYTE opcode = OpcodeOf(op);
    switch (opcode) {
      case BC_ADD: case BC_SUB: case BC_MUL: case BC_DIV: case BC_MAX: case BC_MIN: case BC_POW:
      case BC_PERCENT:
        if (!FirstElement(op))
          Byte(opcode);
        else
          Operands(op, opcode, counter);
        break;
      case BC_AVG_SEP:
        Byte(BC_AVG_BEGIN);
        Operands(op, opcode, counter);
        Byte(BC_AVG_END);
        break;
      case BC_RANK:
      case BC_ACCUM: {
        Byte(opcode);
        if (opcode == BC_RANK) {
          DWORD rankId = 0;
          const char *text = op->GetAttribute("RankId", "0");
          if (!ParseDecimalId(text, rankId)) Fail(kCatExpBadReferenceError, m_idText, "a bad RankId");
          U32(rankId);
        }
        int lengthAt = opcode == BC_ACCUM ? Placeholder() : -1;
        CXMLElement *first = FirstElement(op);
        if (IsElement(first, "Op")) {
          Byte(ChainClass(first, false));
          Chain(first, false);
        } else if (IsElement(first, "Ref")) {
          Byte(RefClass(first));
          int inner = 0;
          Operands(op, opcode, inner);
        } else {
          // No byte code ranks or accumulates a constant.
          if (IsElement(first, "Const")) LeaveOut("the constant under its", op);
          Byte(BC_CLASS_LIST);
        }
        if (lengthAt >= 0) Patch(lengthAt);
        Byte(opcode == BC_RANK ? BC_RANK_END : BC_ACCUM_END);
        // One operand of the chain, as a percent of base is.
        ++counter;
        break;
      }
      case BC_PCT_BASE:
      case BC_ACC_PCT_BASE:
      case BC_GROWTH: {
        Byte(opcode);
        for (CXMLElement *child = FirstElement(op); child; child = NextElement(child)) {
          if (!IsOperand(child)) continue;
          Byte(BC_BRACKET);
          int lengthAt = Placeholder();
          // A Ref brackets the class of what it names, so that a calculated
          // operand keeps its class.
          Byte(IsElement(child, "Op") ? ChainClass(child, true) : IsElement(child, "Ref") ? RefClass(child) : 1);
          Operand(child);
          Patch(lengthAt);
          Byte(BC_BRACKET_END);
        }
        Byte(opcode == BC_PCT_BASE ? BC_PCT_BASE_END : opcode == BC_ACC_PCT_BASE ? BC_ACC_PCT_BASE_END : BC_GROWTH_END);
        // The whole stands as one operand of the chain it begins, so that
        // an operator after it follows it.
        ++counter;
        break;
      }
      case BC_INTERSECT:
        Operands(op, BC_IDLIST, counter);
        break;
      case BC_GROUP: {
        int n = CountRefs(op);
        Byte(BC_GROUP);
        U32(DWORD(n));
        for (CXMLElement *ref = FirstElement(op, "Ref"); ref; ref = NextElement(ref, "Ref")) U32(MappedId(RefText(ref)));
        break;
      }
      case BC_NEG:
      case BC_SHARE_OF:
        // They write nothing, and so neither do their operands.
        if (FirstElement(op)) LeaveOut("the operands of its", op);
        break;
      default:  // Const and expanded write nothing
        break;
    }
  }

public:
  // What the read left out, one text each.
  const std::vector<std::string> &LeftOut() const { return m_leftOut; }

private:
  void LeaveOut(const char *what, const CXMLElement *op) { m_leftOut.push_back(std::string(what) + " " + CodeOf(op) + " Op"); }

  CZRByteStream &m_out;
  RefSource &m_refs;
  DWORD m_serial;
  const char *m_idText;
  const bool m_closedChains;
  std::vector<std::string> m_leftOut;
  std::vector<BYTE> m_bytes;
  int m_depth = 0;
};

// ---- writing ---------------------------------------------------------------------

// Why a stream has no element form that reads back as it is.
struct Unwritable {
  const char *why;
};

const char kTooDeep[] = "it nests its operations deeper than a report holds";

// How many Ops, `op` included, stand between it and its CatExp.
int OpDepth(const CXMLElement *op) {
  int depth = 0;
  for (; IsElement(op, "Op"); op = op->GetParent()) ++depth;
  return depth;
}

// A new Op child of `parent`, within the depth a CatExp holds.
CXMLElement *NestedOp(CXMLElement *parent) {
  if (OpDepth(parent) + 1 > kCatExpMaxDepth) throw Unwritable{kTooDeep};
  return parent->AddChild("Op");
}

// Copies of from's elements appended to `to`, in order.
void CopyChildren(const CXMLElement *from, CXMLElement *to) {
  for (CXMLElement *c = FirstElement(from); c; c = NextElement(c)) to->AddChild(c->GetName().GetString())->CopyFrom(*c);
}

bool IsArithmetic(const char *code) {
  static const char *const kArithmetic[] = {"+", "-", "*", "/", "M", "m", "^", "%"};
  for (const char *a : kArithmetic)
    if (code && std::strcmp(code, a) == 0) return true;
  return false;
}

// Where a write goes: the names it registers, the element its CatExp is
// added to, and the expressions being written (a nested one is written
// beside them under "dummy", unless it is one of these).
struct WriteTarget {
  CCatExpNames &names;
  CXMLElement *parent;
  CatExpForms *forms;  // null: every stream is checked
};

void WriteChecked(CZRRawBuffer &stream, WriteTarget &target);

CXMLElement *NewCatExp(CXMLElement *parent, const CZRRawBuffer &stream) {
  CXMLElement *catExp = parent->AddChild("CatExp");
  CString id;
  id.Format("T%u", stream.GetSerialId());
  catExp->SetAttribute("ExpId", static_cast<const char *>(id));
  return catExp;
}

void IdRef(CXMLElement *e, DWORD id, WriteTarget &target) {
  target.names.RegisterCategoryId(id);
  e->AddChild("Ref")->SetAttribute("RefId", unsigned(id));
}

// A Ref under `e` for what the nested reference at `at` names: a single
// category by its id, anything else by its serial, registered so that it
// is saved too.
void NestedRefElement(const CZRByteStream &stream, int at, CXMLElement *e, WriteTarget &target) {
  auto *nested = dynamic_cast<CZRRawBuffer *>(GetNestedStream(stream, at));
  if (!nested) ThrowByteStreamError("nested expression reference names nothing");
  DWORD id = 0;
  if (GetSingleCategoryId(nested, id)) {
    IdRef(e, id, target);
    return;
  }
  target.names.RegisterExpression(*nested);
  CString text;
  text.Format("T%u", nested->GetSerialId());
  e->AddChild("Ref")->SetAttribute("RefId", static_cast<const char *>(text));
}

// The element form that follows the stream item by item.
class Writer {
public:
  explicit Writer(WriteTarget &target) : m_target(target) {}

  void Write(CZRRawBuffer &stream) {
    const BYTE *p = stream.GetData();
    const int n = stream.GetLength();
    CXMLElement *catExp = NewCatExp(m_target.parent, stream);
    if (n < 1) return;
    m_class = p[0];
    m_n = catExp->AddChild("Op");
    Walk(stream);
  }

private:
  // An open percent of base, accumulated percent of base or growth: each
  // of its operands must end up as one child of `op`.
  struct Bracket {
    CXMLElement *op;
    CXMLElement *resume;  // the Op whose operands it joined, or null
    CXMLElement *mark;    // op's last child before the current operand
  };

  bool HasCode() const { return CodeOf(m_n) != nullptr; }
  bool IsOpenBracket(const CXMLElement *e) const { return !m_brackets.empty() && m_brackets.back().op == e; }

  // An Op takes one Code: an Op that has one already gets the new one on a
  // new child.
  void SetCode(const char *symbol) {
    if (HasCode()) m_n = NestedOp(m_n);
    m_n->SetAttribute("Code", symbol);
  }

  // The next Op is a new sibling; an open bracket stays current, as its
  // later operands belong to it.
  void Close() {
    if (IsOpenBracket(m_n)) return;
    m_lastClosed = m_n;
    m_n = m_n->GetParent()->AddChild("Op");
  }

  void Ref(DWORD id) { IdRef(m_n, id, m_target); }

  // A sub-expression whose class is not 1 becomes a nested chain unless it
  // is one nested reference alone.
  void MaybeNest(const BYTE *p, int subAt, int n) {
    if (subAt >= n || p[subAt] == BC_CLASS_LIST) return;
    const int after = subAt + 6;
    const bool single = subAt + 1 < n && p[subAt + 1] == BC_NESTED && after < n &&
                        (p[after] == BC_RANK_END || p[after] == BC_ACCUM_END || p[after] == BC_BRACKET_END);
    if (!single) m_n = NestedOp(m_n);
  }

  void OpenBracket(const char *symbol) {
    CXMLElement *resume = nullptr;
    // Operands written already: the bracket is one more operand of their Op.
    if (HasCode() || FirstElement(m_n)) {
      resume = m_n;
      m_n = NestedOp(m_n);
    }
    m_n->SetAttribute("Code", symbol);
    m_brackets.push_back({m_n, resume, nullptr});
    m_lastClosed = nullptr;
  }

  void BeginOperand() {
    Bracket &b = m_brackets.back();
    if (m_n != b.op) EndOperand();
    b.mark = b.op->GetLastChild();
    m_lastClosed = nullptr;
  }

  // What one bracketed operand left behind becomes one child of the
  // bracket: Ops left without a Code go (their operands stay), and a chain
  // of several Ops is folded, each Op taking the one before as its first
  // operand, which reads back as the same chain.
  void EndOperand() {
    Bracket &b = m_brackets.back();
    std::vector<CXMLElement *> items;
    for (CXMLElement *e = b.mark ? NextElement(b.mark) : FirstElement(b.op); e; e = NextElement(e))
      items.push_back(e);
    std::vector<CXMLElement *> kept;
    for (CXMLElement *e : items) {
      if (!IsElement(e, "Op") || CodeOf(e)) {
        kept.push_back(e);
      } else if (items.size() == 1) {
        CopyChildren(e, b.op);
        b.op->RemoveChild(e);
      } else if (!FirstElement(e)) {
        b.op->RemoveChild(e);
      } else {
        kept.push_back(e);
      }
    }
    bool chain = kept.size() > 1 && IsElement(kept[0], "Op") && CodeOf(kept[0]);
    for (size_t i = 1; chain && i < kept.size(); ++i)
      chain = IsElement(kept[i], "Op") && IsArithmetic(CodeOf(kept[i]));
    if (chain) {
      // Built from the outside in, each element copied once: the last Op
      // outermost, holding the one before it first.
      if (OpDepth(b.op) + int(kept.size()) > kCatExpMaxDepth) throw Unwritable{kTooDeep};
      std::vector<CXMLElement *> folded(kept.size());
      CXMLElement *parent = b.op;
      for (size_t i = kept.size() - 1; i >= 1; --i) {
        folded[i] = parent->AddChild("Op");
        folded[i]->SetAttribute("Code", CodeOf(kept[i]));
        parent = folded[i];
      }
      parent->AddChild("Op")->CopyFrom(*kept[0]);
      for (size_t i = 1; i < kept.size(); ++i) CopyChildren(kept[i], folded[i]);
      for (CXMLElement *e : kept) b.op->RemoveChild(e);
    }
    m_n = b.op;
    m_lastClosed = nullptr;
  }

  void CloseBracket() {
    Bracket b = m_brackets.back();
    if (m_n != b.op) EndOperand();
    m_brackets.pop_back();
    m_lastClosed = b.op;
    m_n = b.resume ? b.resume : b.op->GetParent()->AddChild("Op");
  }

  void Nested(const CZRByteStream &stream, int at) { NestedRefElement(stream, at, m_n, m_target); }

  // The operator continues the chain of the Op closed just before N.
  bool Continues(const char *symbol) const {
    const char *last = CodeOf(m_lastClosed);
    if (!last || std::strcmp(last, symbol) != 0) return false;
    return m_lastClosed->GetParent() == m_n->GetParent() && NextElement(m_lastClosed) == m_n;
  }

  void Walk(const CZRByteStream &stream) {
    const BYTE *p = stream.GetData();
    const int n = stream.GetLength();
    bool pending = false;
    for (int at = 1; at < n;) {
      int size = GetItemOperandSize(p, at, n);
      if (size < 0) break;
      BYTE op = p[at];
      switch (op) {
        case BC_IDLIST: {
          DWORD count = ReadU32(p + at + 1);
          if (count > 1) SetCode("intersection");
          for (DWORD k = 0; k < count; ++k) Ref(ReadU32(p + at + 5 + 4 * k));
          if (m_class == BC_CLASS_LIST || HasCode()) Close();
          break;
        }
        case BC_CONST: {
          int pos = at + 1;
          m_n->AddChild("Const")->SetAttribute("Value", stream.GetDouble(pos));
          break;
        }
        case BC_ADD: case BC_SUB: case BC_MUL: case BC_DIV: case BC_MAX: case BC_MIN: case BC_POW:
        case BC_AVG_SEP: case BC_PERCENT: {
          const char *symbol = SymbolOf(op);
          if (Continues(symbol)) {
            CopyChildren(m_n, m_lastClosed);
            m_n->DeleteChildren();
          } else {
            SetCode(symbol);
            Close();
          }
          break;
        }
        case BC_RANK:
        case BC_ACCUM:
          if (op == BC_RANK) {
            SetCode("rank");
            m_n->SetAttribute("RankId", unsigned(ReadU32(p + at + 1)));
          } else {
            SetCode("A");
          }
          MaybeNest(p, at + 5, n);
          break;
        case BC_BRACKET:
          if (!m_brackets.empty()) BeginOperand();
          MaybeNest(p, at + 5, n);
          break;
        case BC_BRACKET_END:
          if (!m_brackets.empty()) EndOperand();
          break;
        case BC_PCT_BASE: OpenBracket("p"); break;
        case BC_ACC_PCT_BASE: OpenBracket("P"); break;
        case BC_GROWTH: OpenBracket("t"); break;
        case BC_RANK_END: case BC_ACCUM_END:
          if (HasCode()) Close();
          break;
        case BC_PCT_BASE_END: case BC_ACC_PCT_BASE_END: case BC_GROWTH_END:
          if (!m_brackets.empty()) CloseBracket();
          break;
        case BC_GROUP: {
          SetCode("G");
          DWORD count = ReadU32(p + at + 1);
          for (DWORD k = 0; k < count; ++k) Ref(ReadU32(p + at + 5 + 4 * k));
          Close();
          break;
        }
        case BC_NESTED: Nested(stream, at); break;
        case BC_INTERSECT: pending = true; break;
        case BC_SEPARATOR:
          if (size == 1 && p[at + 1] != BC_END) pending = true;
          break;
        case BC_END:
          if (pending) {
            pending = false;
            break;
          }
          Finish();
          return;
        case BC_AVG_BEGIN: case BC_AVG_END: case BC_NEG: case BC_SHARE_OF: case BC_EXPANDED:
          break;
        default:  // not an opcode of the language: the walk ends
          Finish();
          return;
      }
      at += 1 + size;
    }
    Finish();
  }

  // An Op left without a Code holds nothing that reads back.
  void Finish() {
    while (!m_brackets.empty()) CloseBracket();
    if (m_n && !HasCode()) m_n->GetParent()->RemoveChild(m_n);
    m_n = nullptr;
  }

  WriteTarget &m_target;
  BYTE m_class = 0;
  CXMLElement *m_n = nullptr;
  CXMLElement *m_lastClosed = nullptr;
  std::vector<Bracket> m_brackets;
};


// ---- the form by structure -------------------------------------------------------

// The class whose Op can stand for a value without adding a byte: an
// arithmetic Op of one operand writes only that operand, an intersection Op
// of one non-list operand too. Class 6 has none.
const char *WrapperOf(BYTE cls) {
  switch (cls) {
    case BC_CLASS_LIST: return "intersection";
    case BC_CLASS_ADDITIVE: return "+";
    case BC_CLASS_MULTIPLICATIVE: return "*";
    case BC_CLASS_MINMAX: return "M";
    default: return nullptr;
  }
}

// The stream parsed into the values its operators combine, each written as
// the one element that reads back as its bytes: an operator chain as an Op
// of its operands, an operand that is itself a calculation as an Op inside.
// Used where the item-by-item form would read back otherwise.
class TreeWriter {
public:
  TreeWriter(const CZRRawBuffer &stream, WriteTarget &target)
      : m_s(stream), m_p(stream.GetData()), m_n(stream.GetLength()), m_target(target) {}

  void Write() {
    if (m_n < 2) throw Unwritable{"it is empty"};
    int at = 1;
    BYTE stop = 0;
    std::vector<int> values = Sequence(at, {BC_END}, stop);
    if (at != m_n) throw Unwritable{"bytes follow its end"};
    if (values.size() != 1) throw Unwritable{"its operators leave other than one value"};
    // Parsed whole before anything is written or registered.
    Classed(m_p[0], values[0], NewCatExp(m_target.parent, m_s), kTop);
  }

private:
  enum Kind { kRef, kIdList, kConst, kGroup, kBinary, kAverage, kRankOrAccum, kPercent };
  enum Place { kTop, kSub, kBracket };
  struct Node {
    Node(Kind k, int item, BYTE op = 0) : kind(k), at(item), opcode(op) {}
    Kind kind;
    int at;  // the item's position
    BYTE opcode;
    std::vector<int> kids;
    std::vector<BYTE> classes;  // of the sub-expression or each bracket
  };

  int Add(Node node) {
    m_nodes.push_back(std::move(node));
    return int(m_nodes.size()) - 1;
  }

  static bool Among(BYTE op, std::initializer_list<BYTE> set) {
    for (BYTE b : set)
      if (b == op) return true;
    return false;
  }

  int ItemSize(int at) const {
    if (at >= m_n) throw Unwritable{"it ends inside an operation"};
    int size = GetItemOperandSize(m_p, at, m_n);
    if (size < 0) throw Unwritable{"it ends inside an item"};
    return size;
  }

  // The values the items from `at` leave, up to one of `stops`, which is
  // passed; `stop` tells which. An operation inside another (a rank, an
  // average, a bracket) is a level deeper here and in the element written.
  std::vector<int> Sequence(int &at, std::initializer_list<BYTE> stops, BYTE &stop) {
    if (++m_depth > kCatExpMaxDepth) throw Unwritable{kTooDeep};
    std::vector<int> values = Values(at, stops, stop);
    --m_depth;
    return values;
  }

  std::vector<int> Values(int &at, std::initializer_list<BYTE> stops, BYTE &stop) {
    std::vector<int> values;
    for (;;) {
      const int item = at, size = ItemSize(at);
      const BYTE op = m_p[at];
      at += 1 + size;
      if (Among(op, stops)) {
        stop = op;
        return values;
      }
      switch (op) {
        case BC_IDLIST:
          if (ReadU32(m_p + item + 1) == 0) throw Unwritable{"it holds an empty list of categories"};
          values.push_back(Add(Node(kIdList, item)));
          break;
        case BC_CONST: values.push_back(Add(Node(kConst, item))); break;
        case BC_NESTED: values.push_back(Add(Node(kRef, item))); break;
        case BC_GROUP: values.push_back(Add(Node(kGroup, item))); break;
        case BC_ADD: case BC_SUB: case BC_MUL: case BC_DIV: case BC_MAX: case BC_MIN: case BC_POW:
        case BC_PERCENT: {
          if (values.size() < 2) throw Unwritable{"an operator finds fewer than two values"};
          Node node{kBinary, item, op};
          node.kids = {values[values.size() - 2], values.back()};
          values.resize(values.size() - 2);
          values.push_back(Add(std::move(node)));
          break;
        }
        case BC_AVG_BEGIN: {
          Node node{kAverage, item};
          for (BYTE s = 0; s != BC_AVG_END;) {
            std::vector<int> inner = Sequence(at, {BC_AVG_SEP, BC_AVG_END}, s);
            if (s == BC_AVG_SEP && inner.size() == 1) node.kids.push_back(inner[0]);
            else if (s == BC_AVG_SEP || !inner.empty() || node.kids.empty())
              throw Unwritable{"an average is not one value after each operand"};
          }
          values.push_back(Add(std::move(node)));
          break;
        }
        case BC_RANK:
        case BC_ACCUM: {
          Node node{kRankOrAccum, item, op};
          node.classes.push_back(m_p[item + 5]);
          BYTE s = 0;
          std::vector<int> inner = Sequence(at, {op == BC_RANK ? BC_RANK_END : BC_ACCUM_END}, s);
          if (inner.size() != 1) throw Unwritable{"a rank or accumulation is not over one value"};
          node.kids.push_back(inner[0]);
          values.push_back(Add(std::move(node)));
          break;
        }
        case BC_PCT_BASE:
        case BC_ACC_PCT_BASE:
        case BC_GROWTH: {
          const BYTE end = op == BC_PCT_BASE ? BC_PCT_BASE_END : op == BC_ACC_PCT_BASE ? BC_ACC_PCT_BASE_END : BC_GROWTH_END;
          Node node{kPercent, item, op};
          for (;;) {
            const int bracket = at, bracketSize = ItemSize(at);
            at += 1 + bracketSize;
            if (m_p[bracket] == end) break;
            if (m_p[bracket] != BC_BRACKET) throw Unwritable{"a percent holds more than bracketed operands"};
            BYTE s = 0;
            std::vector<int> inner = Sequence(at, {BC_BRACKET_END}, s);
            if (inner.size() != 1) throw Unwritable{"a bracketed operand is not one value"};
            node.classes.push_back(m_p[bracket + 5]);
            node.kids.push_back(inner[0]);
          }
          values.push_back(Add(std::move(node)));
          break;
        }
        default: throw Unwritable{"it holds an operation that no CatExp element expresses"};
      }
    }
  }

  // The class of the Op a value is written as; 0 when it is no Op.
  BYTE NaturalClass(const Node &node) const {
    switch (node.kind) {
      case kIdList: return ReadU32(m_p + node.at + 1) > 1 ? BYTE(BC_CLASS_LIST) : BYTE(0);
      case kGroup: return BC_CLASS_MINMAX;
      case kAverage: return BC_CLASS_MULTIPLICATIVE;
      case kRankOrAccum: return node.opcode == BC_RANK ? BC_CLASS_MINMAX : BC_CLASS_POSITION;
      case kPercent: return BC_CLASS_POSITION;
      case kBinary: {
        BYTE cls = 0;
        FindSymbol(kClasses, SymbolOf(node.opcode), cls);
        return cls;
      }
      default: return 0;
    }
  }

  // The class byte a Ref to the value brings, where a Ref may stand; 0 when
  // it cannot stand as a Ref.
  BYTE RefClass(const Node &node, Place place) const {
    if (node.kind == kRef) {
      const CZRByteStream *nested = GetNestedStream(m_s, node.at);
      if (!nested || nested->GetLength() < 1) throw Unwritable{"it refers to an expression that no longer exists"};
      return nested->GetData()[0];
    }
    if (node.kind == kIdList && ReadU32(m_p + node.at + 1) == 1) return BC_CLASS_LIST;
    if (node.kind == kConst && place == kBracket) return BC_CLASS_LIST;
    return 0;
  }

  // The value as one element of class `cls`: a Ref or Const where the
  // reader takes that class from it, the value's own Op when that is of the
  // class, else the value inside an Op of the class that adds no byte.
  // At the top and under a rank or accumulation the reader takes a chain of
  // sibling Ops, where a calculation of several operators is written flat.
  void Classed(BYTE cls, int index, CXMLElement *parent, Place place) {
    const Node &node = m_nodes[index];
    if ((place != kTop && RefClass(node, place) == cls) || NaturalClass(node) == cls) {
      Operand(index, parent, place != kBracket);
      return;
    }
    const char *wrapper = WrapperOf(cls);
    if (!wrapper) throw Unwritable{"no operation of its class holds one value alone"};
    Operand(index, NewOp(parent, wrapper));
  }

  CXMLElement *NewOp(CXMLElement *parent, const char *symbol) {
    CXMLElement *op = NestedOp(parent);
    op->SetAttribute("Code", symbol);
    return op;
  }

  // A value of operators applied one after another, ((a + b) - c) * d, as
  // sibling Ops under `parent` ("+" with a and b, "-" with c, "*" with d);
  // a run of one operator is one Op. Deep as the calculation is long, it
  // nests nothing.
  void Chain(int index, CXMLElement *parent) {
    std::vector<int> spine;  // the operators, outermost first
    int first = index;
    for (; m_nodes[first].kind == kBinary; first = m_nodes[first].kids[0]) spine.push_back(first);
    CXMLElement *op = nullptr;
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      const Node &node = m_nodes[*it];
      if (!op || std::strcmp(CodeOf(op), SymbolOf(node.opcode)) != 0) {
        op = NewOp(parent, SymbolOf(node.opcode));
        if (it == spine.rbegin()) Operand(first, op);
      }
      Operand(node.kids[1], op);
    }
  }

  // One child of `parent` that reads back as the value's bytes; where the
  // reader takes a chain, a calculation may be several.
  void Operand(int index, CXMLElement *parent, bool chain = false) {
    const Node &node = m_nodes[index];
    switch (node.kind) {
      case kRef: NestedRefElement(m_s, node.at, parent, m_target); break;
      case kIdList:
      case kGroup: {
        const DWORD count = ReadU32(m_p + node.at + 1);
        CXMLElement *e = node.kind == kGroup ? NewOp(parent, "G") : count > 1 ? NewOp(parent, "intersection") : parent;
        for (DWORD k = 0; k < count; ++k) IdRef(e, ReadU32(m_p + node.at + 5 + 4 * k), m_target);
        break;
      }
      case kConst: {
        int pos = node.at + 1;
        const double value = m_s.GetDouble(pos);
        if (!std::isfinite(value)) throw Unwritable{"a constant is no finite number"};
        parent->AddChild("Const")->SetAttribute("Value", value);
        break;
      }
      case kBinary: {
        if (chain) {
          Chain(index, parent);
          break;
        }
        // A chain of one operator is one Op of all its operands.
        std::vector<int> operands;
        int at = index;
        for (; m_nodes[at].kind == kBinary && m_nodes[at].opcode == node.opcode; at = m_nodes[at].kids[0])
          operands.push_back(m_nodes[at].kids[1]);
        operands.push_back(at);
        CXMLElement *op = NewOp(parent, SymbolOf(node.opcode));
        for (auto it = operands.rbegin(); it != operands.rend(); ++it) Operand(*it, op);
        break;
      }
      case kAverage: {
        CXMLElement *op = NewOp(parent, "a");
        for (int kid : node.kids) Operand(kid, op);
        break;
      }
      case kRankOrAccum: {
        CXMLElement *op = NewOp(parent, SymbolOf(node.opcode));
        if (node.opcode == BC_RANK) op->SetAttribute("RankId", unsigned(ReadU32(m_p + node.at + 1)));
        Classed(node.classes[0], node.kids[0], op, kSub);
        break;
      }
      case kPercent: {
        CXMLElement *op = NewOp(parent, SymbolOf(node.opcode));
        for (size_t k = 0; k < node.kids.size(); ++k) Classed(node.classes[k], node.kids[k], op, kBracket);
        break;
      }
    }
  }

  const CZRRawBuffer &m_s;
  const BYTE *m_p;
  const int m_n;
  WriteTarget &m_target;
  std::vector<Node> m_nodes;
  int m_depth = 0;
};

// ---- the check of a write ----------------------------------------------------------

// What a stream means, as text: its items with nested references by what
// they name (a single category as an id list of one, which is what it
// stands for, another expression by its serial) and without the length
// words, which the items around them determine. FALSE when an item is cut
// short or a reference names nothing.
BOOL Meaning(const CZRByteStream &s, const std::function<BOOL(DWORD, std::string &)> &name, std::string &out) {
  const BYTE *p = s.GetData();
  const int n = s.GetLength();
  if (n < 1) return FALSE;
  out = std::to_string(p[0]) + ":";
  for (int at = 1; at < n;) {
    const int size = GetItemOperandSize(p, at, n);
    if (size < 0) return FALSE;
    const BYTE op = p[at];
    std::string token;
    if (op == BC_NESTED) {
      if (!name(ReadU32(p + at + 1), token)) return FALSE;
    } else if (op == BC_IDLIST && ReadU32(p + at + 1) == 1) {
      token = "i" + std::to_string(ReadU32(p + at + 5));
    } else {
      token = std::to_string(op);
      // Rank ids and class bytes count; lengths do not.
      const int from = op == BC_BRACKET || op == BC_ACCUM ? 4 : 0;
      for (int k = from; k < size; ++k) token += "." + std::to_string(p[at + 1 + k]);
    }
    out += token + " ";
    at += 1 + size;
  }
  return TRUE;
}

// What a nested reference of a stream being saved names.
BOOL NameOfSaved(DWORD handle, std::string &token) {
  auto *nested = static_cast<CZRByteStream *>(CZRHandleRegistry::Lookup(handle));
  if (!nested || nested->GetLength() < 1) return FALSE;
  DWORD id = 0;
  if (GetSingleCategoryId(nested, id)) {
    token = "i" + std::to_string(id);
    return TRUE;
  }
  auto *raw = dynamic_cast<CZRRawBuffer *>(nested);
  if (!raw) return FALSE;
  token = "T" + std::to_string(raw->GetSerialId());
  return TRUE;
}

// The Ref texts of a written element as a load would take them: cube ids
// unchanged (they are the open cube's), "T" texts the expressions the
// stream refers to. A nested reference gets a handle of its own that names
// what it stands for.
class WrittenRefs : public RefSource {
public:
  explicit WrittenRefs(const CZRByteStream &stream) {
    const BYTE *p = stream.GetData();
    for (int at = 1, n = stream.GetLength(); at < n;) {
      const int size = GetItemOperandSize(p, at, n);
      if (size < 0) break;
      std::string token;
      if (p[at] == BC_NESTED && NameOfSaved(ReadU32(p + at + 1), token) && token[0] == 'T')
        m_classes[token] = GetNestedStream(stream, at)->GetData()[0];
      at += 1 + size;
    }
  }
  BOOL MapId(DWORD &) override { return TRUE; }
  BOOL ClassOf(const char *text, BYTE &cls) override {
    std::string token;
    if (!Token(text, token)) return FALSE;
    cls = token[0] == 'i' ? BYTE(BC_CLASS_LIST) : m_classes[token];
    return TRUE;
  }
  BOOL Take(const char *text, DWORD &handle) override {
    std::string token;
    if (!Token(text, token)) return FALSE;
    m_taken.push_back(token);
    handle = DWORD(m_taken.size());
    return TRUE;
  }
  BOOL Name(DWORD handle, std::string &token) const {
    if (handle < 1 || handle > m_taken.size()) return FALSE;
    token = m_taken[handle - 1];
    return TRUE;
  }

private:
  BOOL Token(const char *text, std::string &token) const {
    DWORD id = 0;
    if (ParseDecimalId(text, id)) {
      token = "i" + std::to_string(id);
      return TRUE;
    }
    token = text ? text : "";
    return m_classes.count(token) ? TRUE : FALSE;
  }
  std::map<std::string, BYTE> m_classes;
  std::vector<std::string> m_taken;
};

// Whether the CatExp reads back into what `meaning` says the stream means.
bool ReadsBackAs(CXMLElement *catExp, const CZRRawBuffer &stream, const std::string &meaning, bool closedChains = true) {
  WrittenRefs refs(stream);
  CZRByteStream back(1);
  try {
    Reader(back, refs, stream.GetSerialId(), catExp->GetAttribute("ExpId", ""), closedChains).Read(catExp);
  } catch (const CString &) {
    return false;
  }
  std::string read;
  return Meaning(back, [&](DWORD handle, std::string &token) { return refs.Name(handle, token); }, read) &&
         read == meaning;
}

// A save registers nothing while it tries a form.
class NoNames : public CCatExpNames {
public:
  void RegisterCategoryId(DWORD) override {}
  void RegisterExpression(CZRByteStream &) override {}
  BOOL MapRefId(DWORD &) const override { return TRUE; }
  CZRCategoryExpression *ResolveReference(const char *) override { return nullptr; }
};

[[noreturn]] void Refuse(const CZRRawBuffer &stream, const char *why) {
  CString text;
  text.Format(kCatExpUnsavableError, stream.GetSerialId(), why);
  throw text;
}

// Whether the stream's form alone says that the item-by-item element reads
// back as it, so that no trial is needed: plain operands (a nested
// reference to a saved expression or a category, one category id, a
// normal constant or zero) joined left to right by arithmetic operators, or
// an average of them followed by such, the class byte that of the last
// operator. The writer gives such a stream one Op per run of an operator,
// each holding its operands and none an operator alone, which every reader
// takes back item for item with the class of its last Op. What a report's
// calculations mostly are; every other stream is tried.
bool IsPlainChain(const CZRRawBuffer &s) {
  const BYTE *p = s.GetData();
  const int n = s.GetLength();
  if (n < 4 || p[n - 1] != BC_END) return false;
  const int end = n - 1;
  int at = 1;
  auto operand = [&]() {
    if (at >= end) return false;
    switch (p[at]) {
      case BC_NESTED: {
        if (at + 5 > end) return false;
        const CZRByteStream *nested = GetNestedStream(s, at);
        if (!dynamic_cast<const CZRRawBuffer *>(nested) || nested->GetLength() < 1) return false;
        at += 5;
        return true;
      }
      case BC_IDLIST:
        if (at + 9 > end || ReadU32(p + at + 1) != 1) return false;
        at += 9;
        return true;
      case BC_CONST: {
        if (at + 9 > end) return false;
        double v;
        std::memcpy(&v, p + at + 1, sizeof v);
        if (!std::isnormal(v) && v != 0) return false;
        at += 9;
        return true;
      }
      default:
        return false;
    }
  };
  auto binary = [&]() {
    if (at >= end || !IsBinaryOpcode(p[at])) return false;
    ++at;
    return true;
  };
  BYTE last = 0;
  if (p[at] == BC_AVG_BEGIN) {
    ++at;
    int operands = 0;
    for (; at < end && p[at] != BC_AVG_END; ++operands) {
      if (!operand() || at >= end || p[at] != BC_AVG_SEP) return false;
      ++at;
    }
    if (at >= end || operands == 0) return false;
    ++at;
    last = BC_AVG_SEP;
  } else {
    if (!operand() || !operand() || !binary()) return false;
    last = p[at - 1];
  }
  while (at < end) {
    if (!operand() || !binary()) return false;
    last = p[at - 1];
  }
  BYTE cls = 0;
  return FindSymbol(kClasses, SymbolOf(last), cls) && cls == p[0];
}

// How many streams FormReadingBack tried.
std::atomic<uint64_t> g_formTrials{0};

// The form of the stream that reads back as it: item by item, by
// structure, or none (`why` then says why). Each form is tried under a
// scratch element, where nothing is registered and no nested expression
// written.
enum class Form { kItemByItem, kStructure, kNone };
Form FormReadingBack(CZRRawBuffer &stream, const char *&why) {
  g_formTrials.fetch_add(1, std::memory_order_relaxed);
  std::string meaning;
  if (!Meaning(stream, NameOfSaved, meaning)) {
    why = stream.GetLength() < 1 ? "it is empty" : "an item is cut short or refers to nothing";
    return Form::kNone;
  }
  CXMLDocument scratchDocument;
  CXMLElement *scratch = scratchDocument.GetRoot()->AddChild("scratch");
  NoNames none;
  WriteTarget trial{none, scratch, nullptr};

  try {
    Writer(trial).Write(stream);
    // Only where loads read it the same before chains closed by an operator
    // were read: a calculation saved in the other form keeps it.
    CXMLElement *written = scratch->GetLastChild();
    if (ReadsBackAs(written, stream, meaning, false) && ReadsBackAs(written, stream, meaning)) return Form::kItemByItem;
  } catch (const CString &) {
  } catch (const Unwritable &) {
  }
  why = "no form of it reads back the same";
  try {
    TreeWriter(stream, trial).Write();
    if (ReadsBackAs(scratch->GetLastChild(), stream, meaning)) return Form::kStructure;
  } catch (const Unwritable &unwritable) {
    why = unwritable.why;
  }
  return Form::kNone;
}

// Everything FormReadingBack reads, in one text: the stream's own bytes,
// and for each nested reference what the writers and the reader make of
// it, a single category's id or an expression's serial, and the class
// byte of what it names. Its outcome is a function of this, so a stream
// whose input is unchanged since a check keeps that check's outcome. FALSE
// where a reference names nothing, which no check passes.
BOOL CheckInput(const CZRRawBuffer &s, std::string &out) {
  const BYTE *p = s.GetData();
  const int n = s.GetLength();
  out.assign(reinterpret_cast<const char *>(p), size_t(n > 0 ? n : 0));
  for (int at = 1; at < n;) {
    const int size = GetItemOperandSize(p, at, n);
    if (size < 0) break;
    if (p[at] == BC_NESTED) {
      const CZRByteStream *nested = GetNestedStream(s, at);
      if (!nested || nested->GetLength() < 1) return FALSE;
      DWORD named = 0;
      char kind = 'i';
      if (!GetSingleCategoryId(nested, named)) {
        auto *raw = dynamic_cast<const CZRRawBuffer *>(nested);
        if (!raw) return FALSE;
        named = raw->GetSerialId();
        kind = 'T';
      }
      out += kind;
      for (int k = 0; k < 4; ++k) out += char(named >> (8 * k) & 0xFF);
      out += char(nested->GetData()[0]);
    }
    at += 1 + size;
  }
  return TRUE;
}

// Whether the item-by-item form reads back as the stream (else the form by
// structure does): by its form for a plain chain, else as a check with the
// same input found before when there was one; a stream neither expresses is
// refused.
bool ItemByItemReadsBack(CZRRawBuffer &stream, CatExpForms *forms) {
  if (IsPlainChain(stream)) return true;
  std::string input;
  const bool known = forms && CheckInput(stream, input);
  if (known) {
    auto found = forms->checked.find(&stream);
    if (found != forms->checked.end() && found->second.input == input) return found->second.itemByItem;
  }
  const char *why = nullptr;
  const Form form = FormReadingBack(stream, why);
  if (form == Form::kNone) Refuse(stream, why);
  if (known) forms->checked[&stream] = {std::move(input), form == Form::kItemByItem};
  return form == Form::kItemByItem;
}

// The stream in the form that reads back as it, checked again only where
// its input changed since the check the forms remember (of its load, or of
// the dummy pass before it is written into DataPool).
// Both writers stay. The structural one alone writes the stored sample
// reports byte for byte as today, but not every form the item-by-item one
// gives: an id list or a percent of base followed by a sum, stored as the
// sibling Ops intersection(a b) +(c), it nests as +(intersection(a b) c),
// and a rank whose constant operand a load dropped (rank(2) read as a rank
// over nothing) it refuses, where the item-by-item form writes it back.
void WriteChecked(CZRRawBuffer &stream, WriteTarget &target) {
  const BYTE *p = stream.GetData();
  if (stream.GetLength() > 0 && p[0] == BC_CLASS_INTERSECTION) throw CString(kCatExpUnsupportedError);
  const bool itemByItem = ItemByItemReadsBack(stream, target.forms);
  try {
    if (itemByItem)
      Writer(target).Write(stream);
    else
      TreeWriter(stream, target).Write();
  } catch (const Unwritable &unwritable) {
    Refuse(stream, unwritable.why);
  }
}

// What a write registers, in order: a cube id, or (stream set) an
// expression.
struct Registration {
  DWORD id;
  CZRByteStream *stream;
};

class RecordedNames : public CCatExpNames {
public:
  void RegisterCategoryId(DWORD id) override { registrations.push_back({id, nullptr}); }
  void RegisterExpression(CZRByteStream &stream) override {
    registrations.push_back({0, &stream});
  }
  BOOL MapRefId(DWORD &) const override { return TRUE; }
  CZRCategoryExpression *ResolveReference(const char *) override { return nullptr; }
  std::vector<Registration> registrations;
};

// Under "dummy": the stream, and each expression it refers to where the
// reference stands, before what follows it, so that the name pool learns
// every name in the order of a walk through all of them. The walk keeps its
// own stack, as chains of expressions naming the next are as long as a
// report makes them; an expression written whole already, or being
// written, is not written again.
void WriteWithNested(CZRRawBuffer &stream, CXMLElement *dummy, CCatExpNames &names, CatExpForms &forms) {
  struct Frame {
    const CZRRawBuffer *stream;
    std::vector<Registration> registrations;
    size_t next;
  };
  std::vector<Frame> frames;
  std::unordered_set<const CZRRawBuffer *> open;
  auto write = [&](CZRRawBuffer &s) {
    RecordedNames recorded;
    WriteTarget target{recorded, dummy, &forms};
    WriteChecked(s, target);
    frames.push_back({&s, std::move(recorded.registrations), 0});
    open.insert(&s);
  };
  write(stream);
  while (!frames.empty()) {
    Frame &top = frames.back();
    if (top.next == top.registrations.size()) {
      forms.written.insert(top.stream);
      open.erase(top.stream);
      frames.pop_back();
      continue;
    }
    const Registration r = top.registrations[top.next++];
    if (!r.stream) {
      names.RegisterCategoryId(r.id);
      continue;
    }
    names.RegisterExpression(*r.stream);
    auto *nested = dynamic_cast<CZRRawBuffer *>(r.stream);
    if (nested && !open.count(nested) && !forms.written.count(nested)) write(*nested);
  }
}

}  // namespace

BOOL ParseDecimalId(const char *pszBegin, const char *pszEnd, DWORD &out) {
  if (!pszBegin || pszBegin >= pszEnd) return FALSE;
  uint64_t value = 0;
  for (const char *p = pszBegin; p < pszEnd; ++p) {
    if (*p < '0' || *p > '9') return FALSE;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFu) return FALSE;
  }
  out = static_cast<DWORD>(value);
  return TRUE;
}

BOOL ParseDecimalId(const char *pszText, DWORD &out) {
  return pszText ? ParseDecimalId(pszText, pszText + std::strlen(pszText), out) : FALSE;
}

BOOL ParseExpressionId(const char *pszText, DWORD &serial) {
  return pszText && pszText[0] == 'T' && ParseDecimalId(pszText + 1, serial);
}

void WriteCatExp(CZRByteStream &stream, CXMLElement *pParent, CCatExpNames &names, CatExpForms *forms) {
  auto *raw = dynamic_cast<CZRRawBuffer *>(&stream);
  if (!raw || !pParent) return;
  if (std::strcmp(pParent->GetName().GetString(), "dummy") == 0) {
    CatExpForms local;
    WriteWithNested(*raw, pParent, names, forms ? *forms : local);
    return;
  }
  WriteTarget target{names, pParent, forms};
  WriteChecked(*raw, target);
}

void ReadCatExp(CZRRawBuffer &stream, CXMLElement *pCatExp, CCatExpNames &names, CatExpForms *forms) {
  const CXMLAttribute *pId = pCatExp ? pCatExp->FindAttribute("ExpId") : nullptr;
  DWORD serial = 0;
  if (!pId || !ParseExpressionId(pId->GetValueText(), serial)) throw CString(kCatExpNoIdError);
  stream.Reset();
  stream.SetSerialId(serial);
  CZRRawBuffer::RaiseSerialCounter(serial);
  PoolRefs refs(names);
  Reader reader(stream, refs, serial, pId->GetValueText());
  try {
    reader.Read(pCatExp);
    // What a load keeps a save writes, and the file it writes reads back
    // the same: a calculation the element reads as, but no element writes
    // back as, is left out here rather than refuse the save of the report.
    // A plain chain is known to; only the others are tried.
    if (!IsPlainChain(stream)) {
      const char *why = nullptr;
      const Form form = FormReadingBack(stream, why);
      if (form == Form::kNone) Fail(kCatExpUnsavableReadError, pId->GetValueText(), why);
      std::string input;
      if (forms && CheckInput(stream, input)) forms->checked[&stream] = {std::move(input), form == Form::kItemByItem};
    }
  } catch (...) {
    refs.ReleaseTaken();
    stream.Reset();
    throw;
  }
  for (const std::string &what : reader.LeftOut()) {
    CString text;
    text.Format(kCatExpLeftOutOfReadWarning, pId->GetValueText(), what.c_str());
    ReportWarning(text);
  }
}

uint64_t CountCatExpFormTrials() { return g_formTrials.load(std::memory_order_relaxed); }
