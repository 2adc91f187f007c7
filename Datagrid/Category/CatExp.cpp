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

BOOL IsBracketOp(const CXMLElement *op) {
  const char *code = CodeOf(op);
  return code && (!std::strcmp(code, "p") || !std::strcmp(code, "P") || !std::strcmp(code, "t"));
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
  bool HasCode() const { return CodeOf(m_n) != nullptr; }

  // Closing the current Op: the next Op is a sibling of it; inside a
  // bracketed operator (p, P, t) the operator stays current, so its later
  // operands land in it rather than in a sibling that would be dropped.
  void Close(bool force) {
    if (!force && IsBracketOp(m_n)) return;
    m_lastClosed = m_n;
    CXMLElement *parent = m_n->GetParent();
    m_n = !force && IsBracketOp(parent) ? parent : parent->AddChild("Op");
  }

  void Ref(DWORD id) {
    m_names.RegisterCategoryId(id);
    m_n->AddChild("Ref")->SetAttribute("RefId", unsigned(id));
  }

  // A sub-expression whose class is not 1 becomes a nested chain unless it
  // is one nested reference alone.
  void MaybeNest(const BYTE *p, int subAt, int n) {
    if (subAt >= n || p[subAt] == BC_CLASS_LIST) return;
    int refs = 0;
    bool startsWithRef = subAt + 1 < n && p[subAt + 1] == BC_NESTED;
    for (int at = subAt + 1; at < n;) {
      int size = GetItemOperandSize(p, at, n);
      if (size < 0) break;
      BYTE op = p[at];
      if (op == BC_RANK_END || op == BC_ACCUM_END || op == BC_BRACKET_END) break;
      if (op == BC_NESTED) ++refs;
      at += 1 + size;
    }
    if (!startsWithRef || refs >= 2) m_n = m_n->AddChild("Op");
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

  static bool IsWithin(const CXMLElement *e, const CXMLElement *root) {
    for (; e != nullptr; e = e->GetParent())
      if (e == root) return true;
    return false;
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
          if (count > 1) {
            if (HasCode()) m_n = m_n->AddChild("Op");
            m_n->SetAttribute("Code", "intersection");
          }
          for (DWORD k = 0; k < count; ++k) Ref(ReadU32(p + at + 5 + 4 * k));
          if (m_class == BC_CLASS_LIST || HasCode()) Close(false);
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
          const char *last = CodeOf(m_lastClosed);
          // An Op that lies among the operands being moved cannot take them:
          // copying an element into its own subtree never ends.
          if (last && std::strcmp(last, symbol) == 0 && !IsWithin(m_lastClosed, m_n)) {
            for (CXMLElement *child = FirstElement(m_n); child; child = NextElement(child))
              m_lastClosed->AddChild(child->GetName().GetString())->CopyFrom(*child);
            m_n->DeleteChildren();
          } else {
            m_n->SetAttribute("Code", symbol);
            Close(false);
          }
          break;
        }
        case BC_RANK:
        case BC_ACCUM:
        case BC_BRACKET:
          if (op == BC_RANK) {
            m_n->SetAttribute("Code", "rank");
            m_n->SetAttribute("RankId", unsigned(ReadU32(p + at + 1)));
          } else if (op == BC_ACCUM) {
            m_n->SetAttribute("Code", "A");
          }
          MaybeNest(p, at + 5, n);
          break;
        case BC_PCT_BASE: m_n->SetAttribute("Code", "p"); break;
        case BC_ACC_PCT_BASE: m_n->SetAttribute("Code", "P"); break;
        case BC_GROWTH: m_n->SetAttribute("Code", "t"); break;
        case BC_RANK_END: case BC_ACCUM_END:
          if (HasCode()) Close(false);
          break;
        case BC_PCT_BASE_END: case BC_ACC_PCT_BASE_END: case BC_GROWTH_END:
          if (HasCode()) Close(true);
          break;
        case BC_GROUP: {
          m_n->SetAttribute("Code", "G");
          DWORD count = ReadU32(p + at + 1);
          for (DWORD k = 0; k < count; ++k) Ref(ReadU32(p + at + 5 + 4 * k));
          Close(false);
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
        case BC_AVG_BEGIN: case BC_AVG_END: case BC_BRACKET_END: case BC_NEG: case BC_SHARE_OF: case BC_EXPANDED:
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
