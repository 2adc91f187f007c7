// CatExp elements over the sample cube: expressions written under DataPool
// by the name pool, accepted by xmllint, and read back by a second report
// into streams equal to the originals once nested references are
// flattened; the load errors, a bad element left out of the load with a
// warning, and byte code no element expresses refusing the save.
#include "expression_fixture.h"

#include "CatExp.h"
#include "DGNamePool.h"
#include "DGNamePoolExpressions.h"
#include "XMLDocument.h"

#include <cstring>
#include <limits>
#include <random>

namespace expression_test {
namespace {

struct Saved {
  const char *name;
  CZRCategoryExpression *expression;
};

// The Op children of a CatExp as "Code(RefIds...)" texts.
std::string Shape(CXMLElement *catExp) {
  std::string out;
  for (CXMLElement *op = catExp->FindChild("Op"); op; op = op->FindNextSibling("Op")) {
    out += std::string(op->GetAttribute("Code", "?")) + "(";
    for (CXMLElement *c = op->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (c->GetType() != XML_NODE_ELEMENT) continue;
      std::string name = c->GetName().GetString();
      out += name == "Ref" ? c->GetAttribute("RefId", "") : name == "Const" ? c->GetAttribute("Value", "") : "Op";
      out += " ";
    }
    out += ")";
  }
  return out;
}

CXMLElement *FindCatExp(CXMLElement *dataPool, DWORD serial) {
  std::string id = "T" + std::to_string(serial);
  for (CXMLElement *e = dataPool->FindChild("CatExp"); e; e = e->FindNextSibling("CatExp"))
    if (id == e->GetAttribute("ExpId", "")) return e;
  return nullptr;
}

TEST(CatExp, ExpressionsRoundTripThroughDataPool) {
  const DWORD a = CategoryId("Products", "Road"), b = CategoryId("Years", "2025"), c = CategoryId("Regions", "Germany");
  const std::string A = std::to_string(a), B = std::to_string(b), C = std::to_string(c);
  BoundReport r;
  CZRCategoryExpression &ea = r.Single(a), &eb = r.Single(b), &ec = r.Single(c);
  CZRCategoryExpression &aMinusC = r.Make(Cat({{3}, BoundReport::Ref(ea), BoundReport::Ref(ec), {4, 255}}));
  CZRCategoryExpression &sum = r.Make(Cat({{3}, BoundReport::Ref(ea), BoundReport::Ref(eb), {3, 255}}));
  struct Case {
    const char *name;
    CZRCategoryExpression *expression;
    std::string shape;  // empty: not checked
  } cases[] = {
      {"A + B", &sum, "+(" + A + " " + B + " )"},
      {"A + B + C", &r.Make(Cat({{3}, BoundReport::Ref(ea), BoundReport::Ref(eb), {3}, BoundReport::Ref(ec), {3, 255}})),
       "+(" + A + " " + B + " " + C + " )"},
      {"(A + B) * C",
       &r.Make(Cat({{4}, BoundReport::Ref(ea), BoundReport::Ref(eb), {3}, BoundReport::Ref(ec), {5, 255}})),
       "+(" + A + " " + B + " )*(" + C + " )"},
      {"average of A and B",
       &r.Make(Cat({{4, 10}, BoundReport::Ref(ea), {11}, BoundReport::Ref(eb), {11, 12, 255}})),
       "a(" + A + " " + B + " )"},
      {"rank over one reference", &r.Make(Cat({{5, 14}, U32(7), {1}, BoundReport::Ref(ea), {15, 255}})),
       "rank(" + A + " )"},
      {"plain ids and a constant", &r.Make(Cat({{4}, OneId(a), {2}, {0, 0, 0, 0, 0, 0, 4, 64}, {6, 255}})),
       "/(" + A + " 2.5 )"},
      {"nesting an unregistered expression",
       &r.Make(Cat({{4}, BoundReport::Ref(aMinusC), BoundReport::Ref(ec), {5, 255}})), ""},
      // Both operands of a percent of base stay inside its Op.
      {"percent of base", &r.Make(Cat({{6, 20, 16}, U32(10), {1}, OneId(a), {17, 16}, U32(10), {1}, OneId(b), {17, 21, 255}})),
       "p(" + A + " " + B + " )"},
      // An id list followed by an operator reads back without a stray
      // operator between them.
      {"intersection as an operand", &r.Make(Cat({{3, 1}, U32(2), U32(a), U32(b), OneId(c), {3, 255}})),
       "intersection(" + A + " " + B + " )+(" + C + " )"},
      {"accumulate of a nested calculation", &r.Make(Cat({{6, 18}, U32(6), {3}, BoundReport::Ref(sum), {19, 255}})),
       "A(T" + std::to_string(sum.GetStream()->GetSerialId()) + " )"},
      // A bracketed operand holding a whole chain stays one operand.
      {"a sum of three as a percent of base's operand",
       &r.Make(Cat({{6, 20, 16}, U32(18), {3}, BoundReport::Ref(ea), BoundReport::Ref(eb), {3}, BoundReport::Ref(ec),
                    {3, 17, 16}, U32(10), {1}, OneId(b), {17, 21, 255}})),
       "p(Op " + B + " )"},
      {"a sum less one as a growth's second operand",
       &r.Make(Cat({{6, 30, 16}, U32(10), {1}, OneId(b), {17, 16}, U32(18), {3}, BoundReport::Ref(ea),
                    BoundReport::Ref(eb), {3}, BoundReport::Ref(ec), {4, 17, 31, 255}})),
       "t(" + B + " Op )"},
      // A percent of base as an operand of a sum, before and after the other
      // operand (class 3: the reader takes the class of the last Op).
      {"a sum after a percent of base",
       &r.Make(Cat({{3, 20, 16}, U32(10), {1}, OneId(a), {17, 16}, U32(10), {1}, OneId(b), {17, 21},
                    BoundReport::Ref(ec), {3, 255}})),
       "p(" + A + " " + B + " )+(" + C + " )"},
      {"a sum around a percent of base",
       &r.Make(Cat({{3}, BoundReport::Ref(ec), {22, 16}, U32(18), {3}, BoundReport::Ref(ea), BoundReport::Ref(eb), {3},
                    BoundReport::Ref(ec), {3, 17, 16}, U32(10), {1}, OneId(b), {17, 23, 3, 255}})),
       "+(" + C + " Op )"},
  };
  CZRCategoryExpression &single = r.Single(CategoryId("Channels", "Online"));

  CXMLDocument parsed;
  std::string text = r.Save([&](CXMLElement *) {
    for (const Case &k : cases) r.Pool().AddExpression(*k.expression->GetStream());
    r.Pool().AddExpression(*single.GetStream());
  });
  ASSERT_TRUE(Xmllint(text, "catexp_roundtrip.zrx")) << text;
  CXMLTextSource source(text.c_str());
  ASSERT_TRUE(parsed.Parse(source));
  CXMLElement *dataPool = parsed.FindElement("Document.VorquayReport.ZRDSConnection.DataPool");
  ASSERT_NE(dataPool, nullptr);
  EXPECT_EQ(dataPool->FindChild("dummy"), nullptr) << "the scratch element is removed";
  for (const Case &k : cases) {
    CXMLElement *catExp = FindCatExp(dataPool, k.expression->GetStream()->GetSerialId());
    ASSERT_NE(catExp, nullptr) << k.name;
    if (!k.shape.empty()) {
      EXPECT_EQ(Shape(catExp), k.shape) << k.name;
    }
  }
  // The nested expression was registered by the dummy pass and written once.
  ASSERT_NE(FindCatExp(dataPool, aMinusC.GetStream()->GetSerialId()), nullptr);
  EXPECT_EQ(Shape(FindCatExp(dataPool, aMinusC.GetStream()->GetSerialId())), "-(" + A + " " + C + " )");
  EXPECT_EQ(dataPool->CountChildren("CatExp"), int(std::size(cases)) + 1);
  // A single category is a plain id: a name, no CatExp.
  EXPECT_EQ(FindCatExp(dataPool, single.GetStream()->GetSerialId()), nullptr);
  bool named = false;
  for (CXMLElement *e = dataPool->FindChild("ZRDSID"); e; e = e->FindNextSibling("ZRDSID"))
    named |= std::string(e->GetAttribute("Code", "")) == "Online";
  EXPECT_TRUE(named);

  Report back;
  ASSERT_EQ(back.BindFailure(back.Parse(text)), "");
  for (const Case &k : cases) {
    CZRRawBuffer *original = k.expression->GetStream();
    CZRCategoryExpression *read = back.Pool().GetExpression(("T" + std::to_string(original->GetSerialId())).c_str());
    ASSERT_NE(read, nullptr) << k.name;
    EXPECT_EQ(read->GetStream()->GetSerialId(), original->GetSerialId()) << k.name;
    EXPECT_EQ(Expanded(*read->GetStream()), Expanded(*original)) << k.name;
  }
}

// A minimal name pool for the reader alone: ids map to themselves plus 1000,
// "T" texts name the expressions given.
class FakeNames : public CCatExpNames {
public:
  explicit FakeNames(CExpressionProxyPool &pool) : m_pool(pool) {}
  void RegisterCategoryId(DWORD) override {}
  void RegisterExpression(CZRByteStream &) override {}
  BOOL MapRefId(DWORD &id) const override {
    if (id == 13) return FALSE;
    id += 1000;
    return TRUE;
  }
  CZRCategoryExpression *ResolveReference(const char *text) override {
    DWORD id = 0;
    if (!ParseDecimalId(text, id) || !MapRefId(id)) return nullptr;
    m_made.push_back(std::make_unique<CZRCategoryExpression>(m_pool, id));
    return m_made.back().get();
  }

private:
  CExpressionProxyPool &m_pool;
  std::vector<std::unique_ptr<CZRCategoryExpression>> m_made;
};

std::string ReadError(const std::string &element, CCatExpNames &names, Bytes *out = nullptr) {
  CXMLDocument doc;
  doc.SetFlags(XML_FLAG_NO_DECL);
  CXMLTextSource source(element.c_str());
  EXPECT_TRUE(doc.Parse(source)) << element;
  CZRRawBuffer stream(1);
  try {
    ReadCatExp(stream, doc.FindElement("CatExp"), names);
  } catch (const CString &text) {
    EXPECT_EQ(stream.GetLength(), 0) << element;
    return static_cast<const char *>(text);
  }
  if (out) *out = Of(stream);
  return "";
}

TEST(CatExp, ReaderForms) {
  CExpressionProxyPool pool;
  FakeNames names(pool);
  struct Case {
    const char *name;
    std::string element;
    Bytes expanded;
  } cases[] = {
      {"intersection of two ids", R"(<CatExp ExpId="T5"><Op Code="intersection"><Ref RefId="1"/><Ref RefId="2"/></Op></CatExp>)",
       Cat({{1, 1}, U32(2), U32(1001), U32(1002), {255}})},
      {"group list, ids mapped", R"(<CatExp ExpId="T5"><Op Code="G"><Ref RefId="1"/><Ref RefId="2"/></Op></CatExp>)",
       Cat({{5, 28}, U32(2), U32(1001), U32(1002), {255}})},
      {"percent of base brackets each operand",
       R"(<CatExp ExpId="T5"><Op Code="p"><Ref RefId="1"/><Ref RefId="2"/></Op></CatExp>)",
       Cat({{6, 20, 16}, U32(10), {1}, OneId(1001), {17, 16}, U32(10), {1}, OneId(1002), {17, 21, 255}})},
      {"an Op alone writes its opcode",
       R"(<CatExp ExpId="T5"><Op Code="+"><Ref RefId="1"/><Ref RefId="2"/></Op><Op Code="-"><Ref RefId="3"/><Ref RefId="4"/></Op><Op Code="*"/></CatExp>)",
       Cat({{4}, OneId(1001), OneId(1002), {3}, OneId(1003), OneId(1004), {4, 5, 255}})},
      {"constants", R"(<CatExp ExpId="T5"><Op Code="*"><Const Value="2"/><Const Value="-0.5"/></Op></CatExp>)",
       Cat({{4, 2}, {0, 0, 0, 0, 0, 0, 0, 64}, {2}, {0, 0, 0, 0, 0, 0, 224, 191}, {5, 255}})},
  };
  for (const Case &c : cases) {
    Bytes raw;
    ASSERT_EQ(ReadError(c.element, names, &raw), "") << c.name;
    std::unique_ptr<CZRRawBuffer> s(Stream(raw));
    EXPECT_EQ(Expanded(*s), c.expanded) << c.name;
  }
}

// Sibling Ops joined by a last Op that holds only the operator, as stored
// reports have rank(X) + Y * Z: each Op before the operator stands for a
// value of its own, and the whole reads as the form that nests it does.
TEST(CatExp, SiblingOpsClosedByAnOperatorReadAsTheirNestedForm) {
  CExpressionProxyPool pool;
  FakeNames names(pool);
  const std::string x = R"(<Ref RefId="1"/>)", y = R"(<Ref RefId="2"/>)", z = R"(<Ref RefId="3"/>)";
  auto op = [](const std::string &code, const std::string &children) {
    return "<Op Code=\"" + code + "\"" + (code == "rank" ? " RankId=\"7\"" : "") + ">" + children + "</Op>";
  };
  auto catExp = [](const std::string &ops) { return "<CatExp ExpId=\"T5\">" + ops + "</CatExp>"; };
  struct Case {
    std::string name, stored, nested;
  };
  std::vector<Case> cases;
  for (const char *function : {"rank", "A", "p", "P", "t"}) {
    const bool percent = std::string("pPt").find(function) != std::string::npos;
    const std::string f = op(function, percent ? x + y : x);
    cases.push_back({std::string(function) + "(X) + Y * Z", catExp(f + op("*", y + z) + "<Op Code=\"+\"/>"),
                     catExp(op("+", f + op("*", y + z)))});
  }
  // Operators after the value's own Op belong to it: rank(X) + (Y * Z - X).
  cases.push_back({"rank(X) + (Y * Z - X)",
                   catExp(op("rank", x) + op("*", y + z) + op("-", x) + "<Op Code=\"+\"/>"),
                   catExp(op("+", op("rank", x) + op("-", op("*", y + z) + x)))});
  // Two such values before two operators: rank(X) + (Y * Z - Y / Z).
  cases.push_back({"rank(X) + (Y * Z - Y / Z)",
                   catExp(op("rank", x) + op("*", y + z) + op("/", y + z) + "<Op Code=\"-\"/><Op Code=\"+\"/>"),
                   catExp(op("+", op("rank", x) + op("-", op("*", y + z) + op("/", y + z))))});
  for (const Case &c : cases) {
    Bytes stored, nested;
    ASSERT_EQ(ReadError(c.stored, names, &stored), "") << c.name;
    ASSERT_EQ(ReadError(c.nested, names, &nested), "") << c.name;
    std::unique_ptr<CZRRawBuffer> a(Stream(stored)), b(Stream(nested));
    EXPECT_EQ(Expanded(*a), Expanded(*b)) << c.name;
  }
  // The bytes themselves, and the chain without a closing operator, which
  // goes on as one: rank(X) * Y * Z.
  struct Exact {
    const char *name;
    std::string element;
    Bytes expanded;
  } exact[] = {
      {"rank(X) + Y * Z", catExp(op("rank", x) + op("*", y + z) + "<Op Code=\"+\"/>"),
       Cat({{3, 14}, U32(7), {1}, OneId(1001), {15}, OneId(1002), OneId(1003), {5, 3, 255}})},
      {"rank(X) * Y * Z", catExp(op("rank", x) + op("*", y + z)),
       Cat({{4, 14}, U32(7), {1}, OneId(1001), {15}, OneId(1002), {5}, OneId(1003), {5, 255}})},
      {"two ranks joined", catExp(op("rank", x) + op("rank", y) + op("*", z) + "<Op Code=\"+\"/>"),
       Cat({{3, 14}, U32(7), {1}, OneId(1001), {15, 14}, U32(7), {1}, OneId(1002), {15}, OneId(1003), {5, 3, 255}})},
  };
  for (const Exact &c : exact) {
    Bytes raw;
    ASSERT_EQ(ReadError(c.element, names, &raw), "") << c.name;
    std::unique_ptr<CZRRawBuffer> s(Stream(raw));
    EXPECT_EQ(Expanded(*s), c.expanded) << c.name;
  }
}

TEST(CatExp, LoadErrorsNameTheExpression) {
  CExpressionProxyPool pool;
  FakeNames names(pool);
  const std::string unknownType = "ZRX Load Error : Expression T8 contained an unknown expression type.\n";
  struct Case {
    const char *name;
    std::string element;
    std::string error;
  } cases[] = {
      {"no ExpId", R"(<CatExp><Op Code="+"/></CatExp>)", kCatExpNoIdError},
      {"ExpId without T", R"(<CatExp ExpId="8"><Op Code="+"/></CatExp>)", kCatExpNoIdError},
      {"ExpId beyond 32 bits", R"(<CatExp ExpId="T4294967296"><Op Code="+"/></CatExp>)", kCatExpNoIdError},
      {"ExpId with a sign", R"(<CatExp ExpId="T-1"><Op Code="+"/></CatExp>)", kCatExpNoIdError},
      {"unknown Code in the last Op", R"(<CatExp ExpId="T8"><Op Code="+"/><Op Code="??"/></CatExp>)", unknownType},
      {"no Op at all", R"(<CatExp ExpId="T8"/>)", unknownType},
      {"unknown operation code",
       R"(<CatExp ExpId="T8"><Op Code="zz"><Ref RefId="1"/></Op><Op Code="+"/></CatExp>)",
       "ZRX Load Error : Expression 8 contained an unknown expression operation code.\n"},
      {"an id the cube lacks", R"(<CatExp ExpId="T8"><Op Code="+"><Ref RefId="1"/><Ref RefId="13"/></Op></CatExp>)",
       "ZRX Load Error : Expression T8 refers to 13, which names nothing.\n"},
      {"a constant that is no number", R"(<CatExp ExpId="T8"><Op Code="+"><Const Value="x"/></Op></CatExp>)",
       "ZRX Load Error : Expression T8 refers to a bad Const, which names nothing.\n"},
      // What an element reads as, a save must write back as it: else the
      // element is refused here, and not the save of the report.
      {"an Op alone short of an operand",
       R"(<CatExp ExpId="T8"><Op Code="+"><Ref RefId="1"/></Op><Op Code="-"/></CatExp>)",
       "ZRX Load Error : Expression T8 reads as a calculation that cannot be saved: an operator finds fewer than two "
       "values.\n"},
      {"a sum of an accumulation whose constant the read leaves out",
       R"(<CatExp ExpId="T8"><Op Code="+"><Ref RefId="1"/><Op Code="A"><Const Value="2"/></Op></Op></CatExp>)",
       "ZRX Load Error : Expression T8 reads as a calculation that cannot be saved: a rank or accumulation is not "
       "over one value.\n"},
      {"sibling Ops closed by more operators than they have values",
       R"(<CatExp ExpId="T8"><Op Code="A"><Ref RefId="1"/></Op><Op Code="*"><Ref RefId="2"/><Ref RefId="3"/></Op>)"
       R"(<Op Code="-"/><Op Code="+"/></CatExp>)",
       "ZRX Load Error : Expression T8 reads as a calculation that cannot be saved: an operator finds fewer than two "
       "values.\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(ReadError(c.element, names), c.error) << c.name;
  // What the failed reads took is given back: every proxy is free again.
  CZRCategoryExpressionProxy *probe = pool.Alloc();
  EXPECT_EQ(pool.GetBlockCount(), 1);
  pool.Free(probe);
}

TEST(CatExp, LoadedIdRaisesTheSerialCounter) {
  CExpressionProxyPool pool;
  FakeNames names(pool);
  Bytes raw;
  ASSERT_EQ(ReadError(R"(<CatExp ExpId="T4711"><Op Code="+"><Ref RefId="1"/></Op></CatExp>)", names, &raw), "");
  CZRRawBuffer later(1);
  EXPECT_GE(later.GetSerialId(), 4712u);
}

// In a report, a CatExp that cannot be read is left out, and so is what
// refers to it and a second CatExp of a serial read already; each is told
// as a warning on standard error, and the rest of the report is read.
TEST(CatExp, BadElementsInDataPoolAreLeftOutWithAWarning) {
  // names.zrx's pool, with expressions added.
  const std::string fixture = ReadFixture("names.zrx");
  const std::string good =
      "<CatExp ExpId=\"T9001\"><Op Code=\"+\"><Ref RefId=\"502\"/><Ref RefId=\"503\"/></Op></CatExp>"
      "<CatExp ExpId=\"T9007\"><Op Code=\"*\"><Ref RefId=\"T9008\"/><Ref RefId=\"503\"/></Op></CatExp>"
      "<CatExp ExpId=\"T9008\"><Op Code=\"-\"><Ref RefId=\"502\"/><Ref RefId=\"503\"/></Op></CatExp>";
  auto withPool = [&](const std::string &catExps) {
    std::string text = fixture;
    text.replace(text.find("<DataPool>") + 10, 0, catExps);
    return text;
  };
  const std::string leftOut = "Warning: Expression ";
  struct Case {
    const char *name;
    std::string catExps;
    std::string warnings;
    std::vector<const char *> dropped;
  } cases[] = {
      {"no ExpId", "<CatExp><Op Code=\"+\"><Ref RefId=\"502\"/></Op></CatExp>",
       leftOut + "\"\" is left out with the members it defines (Category Expression did not have a unique id).\n", {}},
      {"unknown Code", "<CatExp ExpId=\"T9002\"><Op Code=\"??\"/></CatExp>",
       leftOut + "T9002 is left out with the members it defines (Expression T9002 contained an unknown expression type).\n",
       {"T9002"}},
      {"no Op, as an empty element", "<CatExp ExpId=\"T9009\"/>",
       leftOut + "T9009 is left out with the members it defines (Expression T9009 contained an unknown expression type).\n",
       {"T9009"}},
      {"refers to itself",
       "<CatExp ExpId=\"T9003\"><Op Code=\"*\"><Ref RefId=\"T9003\"/><Ref RefId=\"502\"/></Op></CatExp>",
       leftOut + "T9003 is left out with the members it defines (Expression T9003 refers to itself).\n", {"T9003"}},
      {"a cycle of two",
       "<CatExp ExpId=\"T9004\"><Op Code=\"*\"><Ref RefId=\"T9005\"/><Ref RefId=\"502\"/></Op></CatExp>"
       "<CatExp ExpId=\"T9005\"><Op Code=\"-\"><Ref RefId=\"T9004\"/><Ref RefId=\"503\"/></Op></CatExp>",
       leftOut + "T9005 is left out with the members it defines (Expression T9005 refers to T9004, which leads back to it).\n" +
           leftOut + "T9004 is left out with the members it defines (Expression T9004 refers to T9005, which leads back to it).\n",
       {"T9004", "T9005"}},
      {"refers to a CatExp that is not there",
       "<CatExp ExpId=\"T9006\"><Op Code=\"-\"><Ref RefId=\"T9001\"/><Ref RefId=\"T9999\"/></Op></CatExp>",
       leftOut + "T9006 is left out with the members it defines (Expression T9006 refers to T9999, which names nothing).\n",
       {"T9006"}},
      {"refers to one left out, which comes after it",
       "<CatExp ExpId=\"T9010\"><Op Code=\"+\"><Ref RefId=\"T9011\"/><Ref RefId=\"502\"/></Op></CatExp>"
       "<CatExp ExpId=\"T9011\"><Op Code=\"zz\"><Ref RefId=\"502\"/></Op><Op Code=\"+\"/></CatExp>",
       leftOut + "T9011 is left out with the members it defines (Expression 9011 contained an unknown expression operation code).\n" +
           leftOut + "T9010 is left out with the members it defines (Expression T9010 refers to T9011, which names nothing).\n",
       {"T9010", "T9011"}},
      {"a serial read already, written another way",
       "<CatExp ExpId=\"T09001\"><Op Code=\"-\"><Ref RefId=\"502\"/><Ref RefId=\"503\"/></Op></CatExp>",
       leftOut + "T09001 is left out: a CatExp before it has the serial 9001.\n", {}},
      {"a serial read already, twice",
       "<CatExp ExpId=\"T9001\"><Op Code=\"*\"><Ref RefId=\"502\"/><Ref RefId=\"503\"/></Op></CatExp>",
       leftOut + "T9001 is left out: a CatExp before it has the serial 9001.\n", {}},
  };
  Bytes first;
  {
    Report r;
    ASSERT_EQ(r.BindFailure(r.Parse(withPool(good))), "");
    first = Expanded(*r.Pool().GetExpression("T9001")->GetStream());
  }
  for (const Case &c : cases) {
    Report r;
    testing::internal::CaptureStderr();
    const std::string failure = r.BindFailure(r.Parse(withPool(good + c.catExps)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warnings) << c.name;
    EXPECT_EQ(failure, "") << c.name;
    for (const char *kept : {"T9001", "T9007", "T9008"})
      EXPECT_GT(r.Pool().GetExpression(kept)->GetStream()->GetLength(), 0) << c.name << " " << kept;
    EXPECT_EQ(Expanded(*r.Pool().GetExpression("T9001")->GetStream()), first) << c.name;
    for (const char *dropped : c.dropped)
      EXPECT_EQ(r.Pool().GetExpression(dropped)->GetStream()->GetLength(), 0) << c.name << " " << dropped;
  }
}

// What the reader cannot express it leaves out of an expression it reads,
// saying so on standard error.
TEST(CatExp, WhatAReadLeavesOutIsTold) {
  CExpressionProxyPool pool;
  FakeNames names(pool);
  struct Case {
    const char *name;
    std::string element;
    std::string warning;
  } cases[] = {
      {"a rank of a constant", R"(<CatExp ExpId="T5"><Op Code="rank" RankId="2"><Const Value="2"/></Op></CatExp>)",
       "Warning: Expression T5 is read without the constant under its rank Op.\n"},
      {"an accumulation of a constant", R"(<CatExp ExpId="T5"><Op Code="A"><Const Value="2"/></Op></CatExp>)",
       "Warning: Expression T5 is read without the constant under its A Op.\n"},
      {"a negation's operand",
       R"(<CatExp ExpId="T5"><Op Code="U-"><Ref RefId="1"/></Op><Op Code="+"><Ref RefId="2"/><Ref RefId="3"/></Op></CatExp>)",
       "Warning: Expression T5 is read without the operands of its U- Op.\n"},
      {"a share-of's operand",
       R"(<CatExp ExpId="T5"><Op Code="share_of"><Ref RefId="1"/></Op><Op Code="+"><Ref RefId="2"/><Ref RefId="3"/></Op></CatExp>)",
       "Warning: Expression T5 is read without the operands of its share_of Op.\n"},
      {"nothing left out", R"(<CatExp ExpId="T5"><Op Code="rank" RankId="2"><Ref RefId="1"/></Op></CatExp>)", ""},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    const std::string error = ReadError(c.element, names);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.name;
    EXPECT_EQ(error, "") << c.name;
  }
}

// A DataPool of `links` CatExp, T<k> = T<k + 1> + 502 and the last 502 +
// 503, listed from T1 or from the last; `cycle` makes the last name T1.
std::string ChainPool(int links, bool fromFirst, bool cycle = false) {
  std::string pool = "<DataPool>";
  for (int i = 0; i < links; ++i) {
    const int k = fromFirst ? i + 1 : links - i;
    const std::string next = k < links ? "T" + std::to_string(k + 1) : cycle ? "T1" : "503";
    pool += "<CatExp ExpId=\"T" + std::to_string(k) + "\"><Op Code=\"+\"><Ref RefId=\"" + next +
            "\"/><Ref RefId=\"502\"/></Op></CatExp>";
  }
  return pool + "</DataPool>";
}

// A chain of saved expressions each naming the next is read whichever way
// it is listed, without a frame of the reader's per link; a cycle through
// all of them leaves each out.
TEST(CatExp, ALongChainOfReferencesReadsInAnyOrder) {
  constexpr int kLinks = 20000;
  struct Case {
    const char *name;
    bool fromFirst, cycle;
  } cases[] = {{"listed from the first", true, false},
               {"listed from the last", false, false},
               {"a cycle through every link", true, true}};
  for (const Case &c : cases) {
    CXMLDocument doc;
    doc.SetFlags(XML_FLAG_NO_DECL);
    const std::string text = ChainPool(kLinks, c.fromFirst, c.cycle);
    CXMLTextSource source(text.c_str());
    ASSERT_TRUE(doc.Parse(source)) << c.name;
    CExpressionProxyPool pool;
    CDGExpressionTable table(&pool, nullptr, [](DWORD &) { return TRUE; }, [](DWORD) {});
    testing::internal::CaptureStderr();
    table.ReadExpressions(doc.FindElement("DataPool"));
    const std::string warnings = testing::internal::GetCapturedStderr();
    // Each link of the cycle is told, naming the next.
    size_t told = 0;
    for (size_t at = warnings.find("(Expression T"); at != std::string::npos; at = warnings.find("(Expression T", at + 1)) {
      const int k = std::stoi(warnings.substr(at + 13, 8));
      const std::string told1 = "(Expression T" + std::to_string(k) + " refers to T" + std::to_string(k % kLinks + 1) +
                                ", which leads back to it)";
      if (warnings.compare(at, told1.size(), told1) == 0) ++told;
    }
    EXPECT_EQ(told, c.cycle ? size_t(kLinks) : 0u) << c.name;
    int read = 0;
    for (int k = 1; k <= kLinks; ++k)
      if (table.GetExpression(("T" + std::to_string(k)).c_str())->GetStream()->GetLength() > 0) ++read;
    EXPECT_EQ(read, c.cycle ? 0 : kLinks) << c.name;
    // T1 names T2, which is read: its stream is the sum of a reference and 502.
    const CZRRawBuffer &first = *table.GetExpression("T1")->GetStream();
    if (!c.cycle) {
      ASSERT_GT(first.GetLength(), 6) << c.name;
      EXPECT_EQ(first.GetData()[1], BC_NESTED) << c.name;
      EXPECT_EQ(GetNestedStream(first, 1), table.GetExpression("T2")->GetStream()) << c.name;
    }
  }
}

// A DataPool of CatExps T1..Tn, read as a load reads it: the table is
// cleared after the read, as a report's load ends, and keeps the streams.
struct LoadedPool {
  explicit LoadedPool(const std::vector<std::string> &catExps) {
    std::string text = "<DataPool>";
    for (const std::string &e : catExps) text += e;
    text += "</DataPool>";
    doc.SetFlags(XML_FLAG_NO_DECL);
    CXMLTextSource source(text.c_str());
    EXPECT_TRUE(doc.Parse(source));
    table.ReadExpressions(doc.FindElement("DataPool"));
    for (size_t k = 1; k <= catExps.size(); ++k) streams.push_back(table.GetExpression(("T" + std::to_string(k)).c_str())->GetStream());
    table.Clear();
  }
  CXMLDocument doc;
  CExpressionProxyPool pool;
  CDGExpressionTable table{&pool, nullptr, [](DWORD &) { return TRUE; }, [](DWORD) {}};
  std::vector<CZRRawBuffer *> streams;
};

// The DataPool a save of the streams by `table` writes, or the text the
// save was refused with.
std::string SaveOf(CDGExpressionTable &table, const std::vector<CZRRawBuffer *> &streams) {
  for (CZRRawBuffer *s : streams) table.AddExpression(*s);
  CXMLDocument out;
  CXMLElement *dataPool = out.GetRoot()->AddChild("DataPool");
  try {
    table.WriteExpressions(dataPool);
  } catch (const CString &refused) {
    table.Clear();
    return static_cast<const char *>(refused);
  }
  table.Clear();
  CXMLString text;
  out.Write(text);
  return static_cast<const char *>(text);
}

// Whether SaveOf gave the text of a refusal rather than a document.
bool Refused(const std::string &saved) { return saved.rfind("<?xml", 0) != 0; }

std::string CatExpOf(int k, const std::string &ops) { return "<CatExp ExpId=\"T" + std::to_string(k) + "\">" + ops + "</CatExp>"; }
std::string RefOf(const std::string &id) { return "<Ref RefId=\"" + id + "\"/>"; }

// A save writes what a load read without trying its forms again: the
// load's check of each stream stands while what it read is unchanged (the
// stream's own bytes, what its references name and their class). A stream
// changed since, or one whose reference now names something of another
// class, is checked again, and refused where it no longer reads back; the
// save writes what a save of the same streams by a table that never loaded
// them writes.
TEST(CatExp, ASaveReusesTheLoadsCheckWhileWhatItReadHolds) {
  const std::string sum = "<Op Code=\"+\">" + RefOf("1039") + RefOf("1041") + "</Op>";
  auto chain = [&](int n, const std::function<std::string(int)> &next) {
    std::vector<std::string> pool{CatExpOf(1, sum)};
    for (int k = 2; k <= n; ++k) pool.push_back(CatExpOf(k, next(k)));
    return pool;
  };
  auto plusRoad = [](int k) { return "<Op Code=\"+\">" + RefOf("T" + std::to_string(k - 1)) + RefOf("1039") + "</Op>"; };
  const std::vector<std::string> mixed = {
      CatExpOf(1, sum),
      CatExpOf(2, "<Op Code=\"p\">" + RefOf("T1") + RefOf("1039") + "</Op>"),
      CatExpOf(3, "<Op Code=\"A\">" + RefOf("T2") + "</Op>"),
      // Sibling Ops closed by an operator: the form by structure.
      CatExpOf(4, "<Op Code=\"rank\" RankId=\"3\">" + RefOf("T1") + "</Op><Op Code=\"*\">" + RefOf("T3") +
                      RefOf("1041") + "</Op><Op Code=\"+\"/>"),
  };
  // Rewrites a stream in place, as an edit of a calculation does.
  auto rewrite = [](CZRRawBuffer &s, const Bytes &bytes) {
    s.Reset();
    s.EnsureSize(int(bytes.size()));
    int pos = 0;
    for (int b : bytes) s.PutByte(pos, b);
  };
  struct Case {
    const char *name;
    std::vector<std::string> pool;
    std::function<void(std::vector<CZRRawBuffer *> &)> change;  // after the load
    int checked;  // streams the save tries its forms on
  } cases[] = {
      {"a chain of 300", chain(300, plusRoad), nullptr, 0},
      {"doubling 12 times", chain(12, [](int k) { return "<Op Code=\"+\">" + RefOf("T" + std::to_string(k - 1)) + RefOf("T" + std::to_string(k - 1)) + "</Op>"; }),
       nullptr, 0},
      {"a sum of 500 references", chain(2, [](int) {
         std::string refs;
         for (int i = 0; i < 500; ++i) refs += RefOf("T1");
         return "<Op Code=\"+\">" + refs + "</Op>";
       }),
       nullptr, 0},
      {"references in brackets, accumulations and ranks", mixed, nullptr, 0},
      // A plain chain saves as it is, whatever it names: its form says so.
      {"the bottom of a chain made another sum", chain(5, plusRoad),
       [&](std::vector<CZRRawBuffer *> &s) { rewrite(*s[0], Cat({{3}, OneId(1041), OneId(1039), {4, 255}})); }, 0},
      {"the bottom of a chain made a sum of another class", chain(5, plusRoad),
       [&](std::vector<CZRRawBuffer *> &s) { rewrite(*s[0], Cat({{4}, OneId(1041), OneId(1039), {3, 255}})); }, 1},
      {"the bottom of a chain made what no element expresses", chain(5, plusRoad),
       [&](std::vector<CZRRawBuffer *> &s) { rewrite(*s[0], Cat({{3}, OneId(1041), {3, 255}})); }, 1},
      // T2 brackets and T4 ranks T1 as of class 3: with T1 of class 4, a
      // Ref to T1 alone reads back as of that class, and each is written
      // in the form that keeps class 3. T1, a plain product, is not tried.
      {"a bracketed and a ranked reference now of another class", mixed,
       [&](std::vector<CZRRawBuffer *> &s) { rewrite(*s[0], Cat({{4}, OneId(1041), OneId(1039), {5, 255}})); }, 2},
  };
  for (const Case &c : cases) {
    LoadedPool loaded(c.pool);
    ASSERT_EQ(loaded.streams.size(), c.pool.size()) << c.name;
    if (c.change) c.change(loaded.streams);
    CDGExpressionTable fresh(nullptr, nullptr, [](DWORD &) { return TRUE; }, [](DWORD) {});
    const std::string expected = SaveOf(fresh, loaded.streams);
    const uint64_t before = CountCatExpFormTrials();
    EXPECT_EQ(SaveOf(loaded.table, loaded.streams), expected) << c.name;
    EXPECT_EQ(CountCatExpFormTrials() - before, uint64_t(c.checked)) << c.name;
    if (Refused(expected)) continue;
    // A second save finds every check made.
    const uint64_t second = CountCatExpFormTrials();
    EXPECT_EQ(SaveOf(loaded.table, loaded.streams), expected) << c.name;
    EXPECT_EQ(CountCatExpFormTrials(), second) << c.name;
  }
}

// A load tells from a calculation's form alone that it saves: a chain of
// plain operands joined by arithmetic operators, or an average of them, is
// read and saved without a trial of its forms, and what the save writes
// reads back as it was. Any other form is tried, and written only where it
// reads back the same (left out at load, refused at save otherwise).
TEST(CatExp, PlainChainsSaveWithoutATrialAndReadBack) {
  CExpressionProxyPool pool;
  CZRCategoryExpression single(pool, DWORD(1041));
  CZRCategoryExpression sum(pool, Stream(Cat({{3}, OneId(1039), OneId(1041), {3, 255}})));
  std::mt19937 random(20261218);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const BYTE kOperators[] = {BC_ADD, BC_SUB, BC_MUL, BC_DIV, BC_MAX, BC_MIN, BC_POW, BC_PERCENT};
  auto classOf = [](int op) { return op == BC_ADD || op == BC_SUB ? 3 : op == BC_MAX || op == BC_MIN ? 5 : 4; };
  auto constant = [](double v) {
    Bytes b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    b.insert(b.begin(), BC_CONST);
    return b;
  };
  int plainCount = 0, tried = 0, written = 0;
  for (int i = 0; i < 600; ++i) {
    bool plain = true;
    auto operand = [&]() -> Bytes {
      switch (pick(6)) {
        case 0: return BoundReport::Ref(sum);
        case 1: return BoundReport::Ref(single);
        case 2: return constant(pick(2) ? double(pick(2000)) - 1000.5 : 0.0);
        case 3:
          if (pick(4) == 0) {
            plain = false;  // not a normal number: tried, and refused
            return constant(pick(2) ? 1e-310 : std::numeric_limits<double>::infinity());
          }
          return constant(3.25);
        default: return OneId(1039 + DWORD(pick(3)));
      }
    };
    Bytes body;
    int last = 0;
    if (pick(5) == 0) {
      body = {BC_AVG_BEGIN};
      for (int k = 1 + pick(3); k > 0; --k) body = Cat({body, operand(), {BC_AVG_SEP}});
      body.push_back(BC_AVG_END);
      last = BC_AVG_SEP;
    } else {
      last = kOperators[pick(8)];
      body = Cat({operand(), operand(), {last}});
    }
    for (int k = pick(4); k > 0; --k) {
      last = kOperators[pick(8)];
      body = Cat({body, operand(), {last}});
    }
    int cls = last == BC_AVG_SEP ? 4 : classOf(last);
    // Near misses: an operator short of an operand or one too many, an
    // operand nested on the right, a negation, another class.
    switch (pick(8)) {
      case 0: body.pop_back(); plain = false; break;
      case 1: body.push_back(kOperators[pick(8)]); plain = false; break;
      case 2: body = Cat({operand(), body, {BC_ADD}}); cls = 3; plain = false; break;
      case 3: body.push_back(BC_NEG); plain = false; break;
      case 4: cls = cls == 3 ? 4 : 3; plain = false; break;
      default: break;
    }
    CZRCategoryExpression e(pool, Stream(Cat({{cls}, body, {255}})));
    const std::string name = "case " + std::to_string(i) + (plain ? " (plain)" : "");
    CDGExpressionTable writer(nullptr, nullptr, [](DWORD &) { return TRUE; }, [](DWORD) {});
    const uint64_t before = CountCatExpFormTrials();
    std::string saved;
    try {
      saved = SaveOf(writer, {e.GetStream()});
    } catch (...) {
      ADD_FAILURE() << name << ": the save raised what it does not raise";
      continue;
    }
    if (plain) {
      ++plainCount;
      EXPECT_EQ(CountCatExpFormTrials(), before) << name;
    } else {
      tried += CountCatExpFormTrials() > before ? 1 : 0;
    }
    if (Refused(saved)) {
      EXPECT_FALSE(plain) << name << ": " << saved;
      continue;
    }
    ++written;
    CXMLDocument doc;
    CXMLTextSource source(saved.c_str());
    ASSERT_TRUE(doc.Parse(source)) << name;
    CExpressionProxyPool readPool;
    CDGExpressionTable reader(&readPool, nullptr, [](DWORD &) { return TRUE; }, [](DWORD) {});
    testing::internal::CaptureStderr();
    const uint64_t loading = CountCatExpFormTrials();
    reader.ReadExpressions(doc.FindElement("DataPool"));
    if (plain) {
      EXPECT_EQ(CountCatExpFormTrials(), loading) << name;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    const std::string id = "T" + std::to_string(e.GetStream()->GetSerialId());
    EXPECT_EQ(Expanded(*reader.GetExpression(id.c_str())->GetStream()), Expanded(*e.GetStream())) << name << ": " << saved;
  }
  // The cases reach both ways.
  EXPECT_GT(plainCount, 100);
  EXPECT_GT(tried, 100);
  EXPECT_GT(written, plainCount);
}

// A save registers each category its expressions name once, where it is
// first named: a chain of thousands naming one category asked the name
// pool for it thousands of times, each a look-up of the category.
TEST(CatExp, ASaveRegistersEachCategoryOnce) {
  std::vector<std::string> pool{CatExpOf(1, "<Op Code=\"+\">" + RefOf("1039") + RefOf("1041") + "</Op>")};
  for (int k = 2; k <= 2000; ++k)
    pool.push_back(CatExpOf(k, "<Op Code=\"-\">" + RefOf("T" + std::to_string(k - 1)) + RefOf(k % 2 ? "1039" : "1040") + "</Op>"));
  LoadedPool loaded(pool);
  std::vector<DWORD> registered;
  CDGExpressionTable writer(nullptr, nullptr, [](DWORD &) { return TRUE; }, [&](DWORD id) { registered.push_back(id); });
  const std::string saved = SaveOf(writer, {loaded.streams.back()});
  EXPECT_EQ(registered, (std::vector<DWORD>{1039, 1041, 1040})) << saved.substr(0, 200);
  // Each save registers them again.
  registered.clear();
  EXPECT_EQ(SaveOf(writer, {loaded.streams.back()}), saved);
  EXPECT_EQ(registered, (std::vector<DWORD>{1039, 1041, 1040}));
}

// Elements nested `depth` Ops deep, each a sum of 502 and the next.
std::string NestedCatExp(int depth) {
  std::string open, close;
  for (int i = 1; i < depth; ++i) {
    open += "<Op Code=\"+\"><Ref RefId=\"502\"/>";
    close += "</Op>";
  }
  return "<CatExp ExpId=\"T9001\">" + open + "<Op Code=\"-\"><Ref RefId=\"502\"/><Ref RefId=\"503\"/></Op>" + close +
         "</CatExp>";
}

// Ops nest as deep as a report's XML holds below its CatExp: a report that
// deep loads; one level more the parser refuses the report, and the reader,
// given such an element, refuses it, naming it.
TEST(CatExp, NestingIsBoundedWhereReportsBoundIt) {
  const std::string fixture = ReadFixture("names.zrx");
  auto withPool = [&](const std::string &catExps) {
    std::string text = fixture;
    text.replace(text.find("<DataPool>") + 10, 0, catExps);
    return text;
  };
  {
    Report r;
    ASSERT_EQ(r.BindFailure(r.Parse(withPool(NestedCatExp(kCatExpMaxDepth)))), "");
    EXPECT_EQ(r.Pool().GetExpression("T9001")->GetStream()->GetLength(), 1 + 5 * (kCatExpMaxDepth + 1) + kCatExpMaxDepth + 1);
  }
  {
    Report r;
    EXPECT_EQ(r.Parse(withPool(NestedCatExp(kCatExpMaxDepth + 1))), nullptr);
  }
  CExpressionProxyPool pool;
  FakeNames names(pool);
  EXPECT_EQ(ReadError(NestedCatExp(kCatExpMaxDepth), names), "");
  EXPECT_EQ(ReadError(NestedCatExp(kCatExpMaxDepth + 1), names),
            "ZRX Load Error : Expression T9001 nests its operations more than " + std::to_string(kCatExpMaxDepth) +
                " levels deep.\n");
}

// The deepest nesting of elements below `e`, walked without recursion.
int ElementDepth(const CXMLElement *e) {
  int deepest = 0;
  std::vector<std::pair<const CXMLElement *, int>> open{{e, 0}};
  while (!open.empty()) {
    auto [node, depth] = open.back();
    open.pop_back();
    deepest = std::max(deepest, depth);
    for (const CXMLElement *c = node->GetFirstChild(); c; c = c->GetNextSibling())
      if (c->GetType() == XML_NODE_ELEMENT) open.push_back({c, depth + 1});
  }
  return deepest;
}

// The stream with each nested reference replaced by the body of what it
// names, in one pass (what is named here holds no reference itself), and
// the length words of brackets and accumulations zero (the items around
// them determine them).
Bytes FlatOnce(const CZRByteStream &s) {
  const BYTE *p = s.GetData();
  Bytes out{p[0]};
  for (int at = 1, n = s.GetLength(); at < n;) {
    const int size = GetItemOperandSize(p, at, n);
    if (size < 0) break;
    if (p[at] == BC_NESTED) {
      const CZRByteStream *nested = GetNestedStream(s, at);
      out.insert(out.end(), nested->GetData() + 1, nested->GetData() + nested->GetLength() - 1);
    } else {
      out.insert(out.end(), p + at, p + at + 1 + size);
      if (p[at] == BC_BRACKET || p[at] == BC_ACCUM) std::fill(out.end() - size, out.end() - size + 4, 0);
    }
    at += 1 + size;
  }
  return out;
}

// A + B - A + B - ... of `count` operators after the first two operands.
Bytes AlternatingSum(DWORD a, DWORD b, int count) {
  Bytes out = Cat({OneId(a), OneId(b), {3}});
  for (int i = 1; i < count; ++i) {
    const Bytes operand = OneId(i % 2 ? a : b);
    out.insert(out.end(), operand.begin(), operand.end());
    out.push_back(i % 2 ? 4 : 3);
  }
  return out;
}

// A calculation of many operators saves as sibling Ops where the reader
// takes a chain (at the top, under an accumulation), so that the element
// grows with it in length, not depth, and reads back as it was. Inside a
// percent's bracket only nesting expresses it: nested deeper than a report
// holds, the save is refused, naming why.
TEST(CatExp, LongCalculationsSaveFlatOrAreRefused) {
  const DWORD a = CategoryId("Products", "Road"), b = CategoryId("Regions", "Germany");
  auto accumulated = [&](int count) {
    const Bytes chain = AlternatingSum(a, b, count);
    return Cat({{6, 18}, U32(DWORD(chain.size() + 1)), {3}, chain, {19, 255}});
  };
  auto percent = [&](int count) {
    const Bytes chain = AlternatingSum(a, b, count);
    return Cat({{6, 20, 16}, U32(DWORD(chain.size() + 1)), {3}, chain, {17, 16}, U32(10), {1}, OneId(b), {17, 21, 255}});
  };
  // The sibling_chain_520 report's p(A(...), B).
  auto percentOfAccumulated = [&](int count) {
    const Bytes whole = accumulated(count);
    const Bytes body(whole.begin() + 1, whole.end() - 1);
    return Cat({{6, 20, 16}, U32(DWORD(body.size() + 1)), {6}, body, {17, 16}, U32(10), {1}, OneId(b), {17, 21, 255}});
  };
  struct Case {
    const char *name;
    Bytes bytes;
    int depth;  // of the CatExp written; 0: refused
  } cases[] = {
      {"50,000 operators", Cat({{3}, AlternatingSum(a, b, 50000), {255}}), 2},
      {"50,000 operators accumulated", accumulated(50000), 3},
      {"520 inside an accumulation inside a percent", percentOfAccumulated(520), 4},
      {"100 inside a percent", percent(100), 102},
      {"more than a report holds inside a percent", percent(kCatExpMaxDepth + 10), 0},
  };
  for (const Case &c : cases) {
    BoundReport r;
    CZRCategoryExpression &e = r.Make(c.bytes);
    std::string text, error;
    try {
      text = r.Save([&](CXMLElement *) { r.Pool().AddExpression(*e.GetStream()); });
    } catch (const CString &refused) {
      error = static_cast<const char *>(refused);
    }
    const std::string serial = std::to_string(e.GetStream()->GetSerialId());
    if (c.depth == 0) {
      EXPECT_EQ(error, "Expression T" + serial + " cannot be saved: it nests its operations deeper than a report holds.")
          << c.name;
      continue;
    }
    ASSERT_EQ(error, "") << c.name;
    Report back;
    CXMLElement *report = back.Parse(text);
    ASSERT_NE(report, nullptr) << c.name;
    ASSERT_EQ(back.BindFailure(report), "") << c.name;
    CXMLElement *dataPool = back.xml.FindElement("Document.VorquayReport.ZRDSConnection.DataPool");
    EXPECT_EQ(ElementDepth(FindCatExp(dataPool, e.GetStream()->GetSerialId())), c.depth) << c.name;
    CZRCategoryExpression *read = back.Pool().GetExpression(("T" + serial).c_str());
    ASSERT_NE(read, nullptr) << c.name;
    EXPECT_EQ(FlatOnce(*read->GetStream()), FlatOnce(*e.GetStream())) << c.name;
  }
}

// A sum of 100,000 references and an intersection of 100,000 categories
// save and read back as they were (the intersection's Refs were once
// counted again for each Ref: hours for this many).
TEST(CatExp, WideCalculationsSaveAndReadBack) {
  constexpr int kCount = 100000;
  constexpr DWORD kFirst = 1000;
  auto identity = [](DWORD &) { return TRUE; };
  CExpressionProxyPool pool;
  std::vector<std::unique_ptr<CZRCategoryExpression>> operands;
  Bytes sum{3}, list = Cat({{1, 1}, U32(kCount)});
  for (int i = 0; i < kCount; ++i) {
    operands.push_back(std::make_unique<CZRCategoryExpression>(pool, kFirst + DWORD(i)));
    const Bytes ref = Cat({{29}, U32(operands.back()->GetProxy()->GetHandle())});
    sum.insert(sum.end(), ref.begin(), ref.end());
    if (i > 0) sum.push_back(3);
    const Bytes id = U32(kFirst + DWORD(i));
    list.insert(list.end(), id.begin(), id.end());
  }
  sum.push_back(255);
  list.push_back(255);
  for (const Bytes &bytes : {sum, list}) {
    std::unique_ptr<CZRRawBuffer> stream(Stream(bytes));
    CDGExpressionTable writer(nullptr, nullptr, identity, [](DWORD) {});
    writer.AddExpression(*stream);
    CXMLDocument doc;
    CXMLElement *dataPool = doc.GetRoot()->AddChild("DataPool");
    writer.WriteExpressions(dataPool);
    ASSERT_EQ(dataPool->CountChildren("CatExp"), 1);
    CDGExpressionTable reader(&pool, nullptr, identity, [](DWORD) {});
    reader.ReadExpressions(dataPool);
    CZRCategoryExpression *read = reader.GetExpression(("T" + std::to_string(stream->GetSerialId())).c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FlatOnce(*read->GetStream()), FlatOnce(*stream));
  }
}

// Byte code that no CatExp reads back as is refused at the save, naming the
// expression, instead of being written as something else or as nothing.
TEST(CatExp, StreamsNoElementExpressesRefuseTheSave) {
  const DWORD a = CategoryId("Products", "Road"), b = CategoryId("Years", "2025");
  struct Case {
    const char *name;
    Bytes bytes;
    std::string why;
  } cases[] = {
      // A compiled sum over a percent of base keeps the percent's class,
      // which only a percent's own Op gives when read.
      {"a sum after a percent of base, of the percent's class",
       Cat({{6, 20, 16}, U32(10), {1}, OneId(a), {17, 16}, U32(10), {1}, OneId(b), {17, 21}, OneId(a), {3, 255}}),
       "no operation of its class holds one value alone"},
      {"a negation", Cat({{3}, OneId(a), {13, 255}}), "it holds an operation that no CatExp element expresses"},
      {"an operator short of an operand", Cat({{3}, OneId(a), {3, 255}}), "an operator finds fewer than two values"},
      {"empty", {}, "it is empty"},
  };
  for (const Case &c : cases) {
    BoundReport r;
    CZRCategoryExpression &e = r.Make(c.bytes);
    std::string error;
    try {
      r.Save([&](CXMLElement *) { r.Pool().AddExpression(*e.GetStream()); });
    } catch (const CString &text) {
      error = static_cast<const char *>(text);
    }
    EXPECT_EQ(error, "Expression T" + std::to_string(e.GetStream()->GetSerialId()) + " cannot be saved: " + c.why + ".")
        << c.name;
  }
}

}  // namespace
}  // namespace expression_test
