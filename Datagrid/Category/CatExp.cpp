#include "CatExp.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "XMLDocument.h"

const char kCatExpNoIdError[] = "ZRX Load Error : Category Expression did not have a unique id.";
const char kCatExpUnknownTypeError[] = "ZRX Load Error : Expression %s contained an unknown expression type.\n";
const char kCatExpUnknownOperationError[] =
    "ZRX Load Error : Expression %u contained an unknown expression operation code.\n";
const char kCatExpCycleError[] = "ZRX Load Error : Expression %s refers to itself.\n";
const char kCatExpUnsupportedError[] = "Unsupported expression type";
const char kCatExpBadReferenceError[] = "ZRX Load Error : Expression %s refers to %s, which names nothing.\n";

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

class Reader {
public:
  Reader(CZRRawBuffer &out, CCatExpNames &names, DWORD serial, const char *idText)
      : m_out(out), m_names(names), m_serial(serial), m_idText(idText) {}

  // Takes back the references a failed read took.
  void ReleaseTaken() {
    for (CZRCategoryExpressionProxy *proxy : m_taken) proxy->Release();
    m_taken.clear();
  }

  void Read(CXMLElement *pCatExp) {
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
  }

private:
  void Byte(int b) { m_out.PutByte(m_pos, b); }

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
  // counter along the chain.
  void Chain(CXMLElement *first, bool single) {
    int counter = 0;
    for (CXMLElement *op = first; op; op = single ? nullptr : NextElement(op, "Op")) OneOp(op, counter);
  }

  CZRCategoryExpression *Resolve(const char *text) {
    CZRCategoryExpression *e = m_names.ResolveReference(text);
    if (!e || !e->GetProxy() || !e->GetStream() || e->GetStream()->GetLength() == 0)
      Fail(kCatExpBadReferenceError, m_idText, text);
    return e;
  }

  DWORD MappedId(const char *text) {
    DWORD id = 0;
    if (!ParseDecimalId(text, id) || !m_names.MapRefId(id)) Fail(kCatExpBadReferenceError, m_idText, text);
    return id;
  }

  const char *RefText(const CXMLElement *ref) const {
    const CXMLAttribute *a = ref->FindAttribute("RefId");
    if (!a) Fail(kCatExpBadReferenceError, m_idText, "a Ref without RefId");
    return a->GetValueText();
  }

  // The class byte of what a Ref names.
  BYTE RefClass(const CXMLElement *ref) { return Resolve(RefText(ref))->GetStream()->GetData()[0]; }

  // A nested reference to what the Ref names, holding one reference.
  void NestedRef(const CXMLElement *ref) {
    CZRCategoryExpressionProxy *proxy = Resolve(RefText(ref))->GetProxy();
    m_taken.push_back(proxy);
    proxy->AddRef();
    Byte(BC_NESTED);
    m_out.PutULong(m_pos, proxy->GetHandle());
  }

  void IdList(const CXMLElement *parent) {
    std::vector<DWORD> ids;
    for (CXMLElement *ref = FirstElement(parent, "Ref"); ref; ref = NextElement(ref, "Ref"))
      ids.push_back(MappedId(RefText(ref)));
    Byte(BC_IDLIST);
    m_out.PutULong(m_pos, DWORD(ids.size()));
    for (DWORD id : ids) m_out.PutULong(m_pos, id);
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
      m_out.PutDouble(m_pos, ConstValue(child));
    } else {
      Chain(child, true);
    }
  }

  // The children of `op` as operands of `opcode`; after the second and
  // every later one (after each for an average) the opcode follows, never
  // for an id list.
  void Operands(CXMLElement *op, BYTE opcode, int &counter) {
    bool listed = false;
    for (CXMLElement *child = FirstElement(op); child; child = NextElement(child)) {
      if (!IsElement(child, "Ref") && !IsElement(child, "Const") && !IsElement(child, "Op")) continue;
      if (opcode == BC_IDLIST && IsElement(child, "Ref") && CountRefs(op) > 1) {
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
    int at = m_pos;
    m_out.PutULong(m_pos, 0);
    return at;
  }
  void Patch(int at) {
    int p = at;
    m_out.PutLong(p, m_pos - (at + 4));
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
          m_out.PutULong(m_pos, rankId);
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
          Byte(BC_CLASS_LIST);
        }
        if (lengthAt >= 0) Patch(lengthAt);
        Byte(opcode == BC_RANK ? BC_RANK_END : BC_ACCUM_END);
        break;
      }
      case BC_PCT_BASE:
      case BC_ACC_PCT_BASE:
      case BC_GROWTH: {
        Byte(opcode);
        for (CXMLElement *child = FirstElement(op); child; child = NextElement(child)) {
          if (!IsElement(child, "Ref") && !IsElement(child, "Const") && !IsElement(child, "Op")) continue;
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
        m_out.PutULong(m_pos, DWORD(n));
        for (CXMLElement *ref = FirstElement(op, "Ref"); ref; ref = NextElement(ref, "Ref"))
          m_out.PutULong(m_pos, MappedId(RefText(ref)));
        break;
      }
      default:  // Const, U-, share_of and expanded write nothing
        break;
    }
  }

  CZRRawBuffer &m_out;
  CCatExpNames &m_names;
  DWORD m_serial;
  const char *m_idText;
  int m_pos = 0;
  std::vector<CZRCategoryExpressionProxy *> m_taken;
};

// ---- writing ---------------------------------------------------------------------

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

class Writer {
public:
  Writer(CCatExpNames &names, CXMLElement *pParent, std::vector<const CZRByteStream *> &path)
      : m_names(names), m_parent(pParent), m_path(path),
        m_dummy(std::strcmp(pParent->GetName().GetString(), "dummy") == 0) {}

  void Write(CZRRawBuffer &stream) {
    const BYTE *p = stream.GetData();
    const int n = stream.GetLength();
    if (n > 0 && p[0] == BC_CLASS_INTERSECTION) throw CString(kCatExpUnsupportedError);
    CXMLElement *catExp = m_parent->AddChild("CatExp");
    CString id;
    id.Format("T%u", stream.GetSerialId());
    catExp->SetAttribute("ExpId", static_cast<const char *>(id));
    if (n < 1) return;
    m_class = p[0];
    m_n = catExp->AddChild("Op");
    m_path.push_back(&stream);
    Walk(stream);
    m_path.pop_back();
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
    if (HasCode()) m_n = m_n->AddChild("Op");
    m_n->SetAttribute("Code", symbol);
  }

  // The next Op is a new sibling; an open bracket stays current, as its
  // later operands belong to it.
  void Close() {
    if (IsOpenBracket(m_n)) return;
    m_lastClosed = m_n;
    m_n = m_n->GetParent()->AddChild("Op");
  }

  void Ref(DWORD id) {
    m_names.RegisterCategoryId(id);
    m_n->AddChild("Ref")->SetAttribute("RefId", unsigned(id));
  }

  // A sub-expression whose class is not 1 becomes a nested chain unless it
  // is one nested reference alone.
  void MaybeNest(const BYTE *p, int subAt, int n) {
    if (subAt >= n || p[subAt] == BC_CLASS_LIST) return;
    const int after = subAt + 6;
    const bool single = subAt + 1 < n && p[subAt + 1] == BC_NESTED && after < n &&
                        (p[after] == BC_RANK_END || p[after] == BC_ACCUM_END || p[after] == BC_BRACKET_END);
    if (!single) m_n = m_n->AddChild("Op");
  }

  void OpenBracket(const char *symbol) {
    CXMLElement *resume = nullptr;
    // Operands written already: the bracket is one more operand of their Op.
    if (HasCode() || FirstElement(m_n)) {
      resume = m_n;
      m_n = m_n->AddChild("Op");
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
      CXMLElement *folded = kept[0];
      for (size_t i = 1; i < kept.size(); ++i) {
        CXMLElement *op = b.op->AddChild("Op");
        op->SetAttribute("Code", CodeOf(kept[i]));
        op->AddChild("Op")->CopyFrom(*folded);
        CopyChildren(kept[i], op);
        b.op->RemoveChild(folded);
        b.op->RemoveChild(kept[i]);
        folded = op;
      }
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

  void Nested(const CZRByteStream &stream, int at) {
    auto *nested = dynamic_cast<CZRRawBuffer *>(GetNestedStream(stream, at));
    if (!nested) ThrowByteStreamError("nested expression reference names nothing");
    CDWordArray ids;
    if (IsSingleCategoryStream(nested) && CollectCategoryIds(nested, ids) == 0 && ids.GetSize() == 1) {
      Ref(ids[0]);
      return;
    }
    m_names.RegisterExpression(*nested);
    CString text;
    text.Format("T%u", nested->GetSerialId());
    m_n->AddChild("Ref")->SetAttribute("RefId", static_cast<const char *>(text));
    if (!m_dummy) return;
    for (const CZRByteStream *seen : m_path)
      if (seen == nested) return;  // being written already
    Writer(m_names, m_parent, m_path).Write(*nested);
  }

  // The operator continues the chain of the Op closed just before N.
  bool Continues(const char *symbol) const {
    const char *last = CodeOf(m_lastClosed);
    if (!last || std::strcmp(last, symbol) != 0) return false;
    CXMLElement *before = nullptr;
    for (CXMLElement *e = FirstElement(m_n->GetParent()); e && e != m_n; e = NextElement(e)) before = e;
    return before == m_lastClosed;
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

  CCatExpNames &m_names;
  CXMLElement *m_parent;
  std::vector<const CZRByteStream *> &m_path;
  bool m_dummy;
  BYTE m_class = 0;
  CXMLElement *m_n = nullptr;
  CXMLElement *m_lastClosed = nullptr;
  std::vector<Bracket> m_brackets;
};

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

void WriteCatExp(CZRByteStream &stream, CXMLElement *pParent, CCatExpNames &names) {
  auto *raw = dynamic_cast<CZRRawBuffer *>(&stream);
  if (!raw || !pParent) return;
  std::vector<const CZRByteStream *> path;
  Writer(names, pParent, path).Write(*raw);
}

void ReadCatExp(CZRRawBuffer &stream, CXMLElement *pCatExp, CCatExpNames &names) {
  const CXMLAttribute *pId = pCatExp ? pCatExp->FindAttribute("ExpId") : nullptr;
  DWORD serial = 0;
  if (!pId || !ParseExpressionId(pId->GetValueText(), serial)) throw CString(kCatExpNoIdError);
  stream.Reset();
  stream.SetSerialId(serial);
  CZRRawBuffer::RaiseSerialCounter(serial);
  Reader reader(stream, names, serial, pId->GetValueText());
  try {
    reader.Read(pCatExp);
  } catch (...) {
    reader.ReleaseTaken();
    stream.Reset();
    throw;
  }
}
