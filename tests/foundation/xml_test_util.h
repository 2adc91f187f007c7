// Helpers shared by the XML library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "XMLDocument.h"
#include "scratch.h"

namespace xmltest {

// VQ_TEST_DATA_DIR comes from the build and must be a string: "report.zrx" gives that directory
// plus "/xml/report.zrx".
inline std::string DataPath(const std::string &name) {
  return std::string(VQ_TEST_DATA_DIR) + "/xml/" + name;
}

// Binary mode keeps carriage returns as stored. A file that cannot be opened gives an empty
// string, not a failure.
inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string &path, const std::string &text) {
  // The stream closes on return, so a program started afterwards finds the whole text on disk.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string AsStd(const CXMLString &s) {
  // Built from the length, so a zero byte inside the text does not cut it short.
  return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

inline BOOL ParseText(CXMLDocument &doc, const std::string &text) {
  CXMLTextSource src;
  CXMLString buffer;
  buffer.Append(text.data(), static_cast<int>(text.size()));
  // The cast does what std::move does. buffer is not used again, and both it and src end with this
  // call while the caller goes on using doc.
  src.Adopt(static_cast<CXMLString &&>(buffer));
  return doc.Parse(src);
}

inline std::string WriteText(CXMLDocument &doc) {
  CXMLString out;
  doc.Write(out);
  return AsStd(out);
}

inline std::string TextOf(const CXMLElement *node) {
  CXMLString s;
  node->GetText(s);
  return AsStd(s);
}

// Same names, types, attributes (in order), decoded texts and children.
inline void ExpectSameTree(const CXMLElement *a, const CXMLElement *b, const std::string &where) {
  // A fatal assertion returns from this call only: the loop that made the call goes on with the
  // next pair.
  ASSERT_TRUE(a && b) << where;
  std::string here = where + "/" + a->GetName().GetString();
  EXPECT_EQ(a->GetType(), b->GetType()) << here;
  EXPECT_STREQ(a->GetName(), b->GetName()) << here;
  EXPECT_EQ(TextOf(a), TextOf(b)) << here;
  const CXMLAttribute *x = a->GetFirstAttribute(), *y = b->GetFirstAttribute();
  for (; x && y; x = x->GetNext(), y = y->GetNext()) {
    EXPECT_STREQ(x->GetName(), y->GetName()) << here;
    EXPECT_STREQ(x->GetValueText(), y->GetValueText()) << here << "@" << x->GetName();
  }
  // The loop stops at the shorter list. With two attributes against three, x is null and y is not,
  // which fails here.
  EXPECT_EQ(x == nullptr, y == nullptr) << here << " attribute count";
  const CXMLElement *c = a->GetFirstChild(), *d = b->GetFirstChild();
  // Siblings of a and b themselves are not compared, so a caller with several top nodes walks them
  // itself.
  for (; c && d; c = c->GetNextSibling(), d = d->GetNextSibling())
    ExpectSameTree(c, d, here);
  EXPECT_EQ(c == nullptr, d == nullptr) << here << " child count";
}

inline bool HaveProgram(const char *name) {
  // The name goes to the shell unquoted and has to be a plain word.
  std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// Exit status of xmllint --noout on the text, its complaints in *messages.
inline int Xmllint(const std::string &text, const std::string &tag, std::string *messages) {
  std::string file = vqtest::ScratchPath("xmllint_" + tag + ".xml");
  std::string log = file + ".log";
  WriteFile(file, text);
  // Compare the result with 0: on POSIX it is a wait status, where an exit code of 1 shows as 256.
  int rc = std::system(("xmllint --noout '" + file + "' 2>'" + log + "'").c_str());
  *messages = ReadFile(log);
  std::remove(file.c_str());
  std::remove(log.c_str());
  return rc;
}

// What xmllint reads at the XPath expression of the text (--xpath),
// without the line feed it prints after it.
inline std::string XmllintXPath(const std::string &text, const std::string &xpath) {
  std::string file = vqtest::ScratchPath("xmllint_xpath.xml");
  std::string out = file + ".out";
  WriteFile(file, text);
  // The expression stands in single quotes and may hold none itself. Errors are dropped, so a
  // failed query reads as an empty string.
  std::system(("xmllint --xpath '" + xpath + "' '" + file + "' >'" + out + "' 2>/dev/null").c_str());
  std::string read = ReadFile(out);
  std::remove(file.c_str());
  std::remove(out.c_str());
  if (!read.empty() && read.back() == '\n')
    read.pop_back();
  return read;
}

} // namespace xmltest
