// Expressions over the sample cube for the CatExp, category and value-map
// tests: a bound report, streams built byte by byte, and a save of the name
// pool into a report text that a second report binds again.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "cube/ReportFixture.h"
#include "scratch.h"

namespace expression_test {

using report_test::CategoryId;
using report_test::ReadFixture;
using report_test::Report;

using Bytes = std::vector<int>;

inline Bytes U32(DWORD v) { return {int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)}; }

// The little-endian word at `at`, as U32 spells it.
inline DWORD ReadU32(const Bytes &bytes, size_t at) {
  DWORD v = 0;
  for (size_t i = 4; i-- > 0;) v = v << 8 | DWORD(bytes.at(at + i) & 255);
  return v;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes OneId(DWORD id) { return Cat({{1}, U32(1), U32(id)}); }

inline Bytes Of(const CZRByteStream &s) { return Bytes(s.GetData(), s.GetData() + s.GetLength()); }

inline CZRRawBuffer *Stream(const Bytes &bytes) {
  auto *s = new CZRRawBuffer(1);
  s->EnsureSize(int(bytes.size()));  // grown once, not a copy per byte
  int pos = 0;
  for (int b : bytes) s->PutByte(pos, b);
  return s;
}

// A bound report over names.zrx (its saved ids map) with its dimension
// line registered for a save.
class BoundReport : public Report {
public:
  BoundReport() {
    EXPECT_EQ(BindFailure(Parse(ReadFixture("names.zrx"))), "");
    Grid().RegisterDimensionLineNames();
  }
  CExpressionProxyPool &Proxies() { return *Grid().GetExpressionPool(); }

  // A new expression owned by the report's heap scope; kept until the
  // report goes.
  CZRCategoryExpression &Make(const Bytes &bytes) {
    m_kept.push_back(std::make_unique<CZRCategoryExpression>(Proxies(), Stream(bytes)));
    return *m_kept.back();
  }
  CZRCategoryExpression &Single(DWORD id) {
    m_kept.push_back(std::make_unique<CZRCategoryExpression>(Proxies(), id));
    return *m_kept.back();
  }
  // A nested reference to e (one reference taken, as a stream holding it
  // gives back when it goes).
  static Bytes Ref(CZRCategoryExpression &e) {
    e.GetProxy()->AddRef();
    return Cat({{29}, U32(e.GetProxy()->GetHandle())});
  }

  // The report text after `fill` wrote into the connection element's pool
  // (registrations) and the name pool wrote DataPool.
  std::string Save(const std::function<void(CXMLElement *connection)> &fill = nullptr);

  ~BoundReport() { m_kept.clear(); }

private:
  std::vector<std::unique_ptr<CZRCategoryExpression>> m_kept;
};

// The report text of a bound report after `fill` wrote into the connection
// element's pool (registrations) and the name pool wrote DataPool.
inline std::string SaveDataPool(Report &r, const std::function<void(CXMLElement *connection)> &fill = nullptr) {
  r.doc->m_bLoadingOrSaving = 1;
  CXMLDocument out;
  CXMLTextSource skeleton(
      "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport>"
      "<ZRDSConnection Cube=\"sales\"/></VorquayReport></Document>");
  EXPECT_TRUE(out.Parse(skeleton));
  CXMLElement *connection = out.FindElement("Document.VorquayReport.ZRDSConnection");
  if (fill) fill(connection);
  r.Pool().WriteXml(connection);
  r.doc->m_bLoadingOrSaving = 0;
  CXMLString text;
  out.Write(text);
  return text.GetString();
}

inline std::string BoundReport::Save(const std::function<void(CXMLElement *connection)> &fill) {
  return SaveDataPool(*this, fill);
}

// The bytes of a stream with nested references flattened.
inline Bytes Expanded(const CZRByteStream &s) {
  std::unique_ptr<CZRRawBuffer> flat(ExpandNested(&s));
  return flat ? Of(*flat) : Of(s);
}

inline bool Xmllint(const std::string &text, const std::string &name) {
  std::string file = vqtest::ScratchPath(name);
  std::ofstream(file, std::ios::binary) << text;
  bool ok = std::system(("xmllint --noout " + file).c_str()) == 0;
  std::remove(file.c_str());
  return ok;
}

}  // namespace expression_test
