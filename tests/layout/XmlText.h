// A small XML document for layout tests: parsed from a root element's body
// and written back as text without indentation.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "XMLDocument.h"

namespace layout_test {

struct XmlText {
  CXMLDocument doc;
  CXMLElement *root = nullptr;
  // <R>body</R>, or an empty <R/>.
  explicit XmlText(const std::string &body = "", const char *pszRoot = "R") {
    std::string text = std::string("<?xml version=\"1.0\"?><") + pszRoot + ">" + body + "</" + pszRoot + ">";
    CXMLTextSource source(text.c_str());
    EXPECT_TRUE(doc.Parse(source));
    root = doc.FindElement(pszRoot);
  }
  // The document from the root element on.
  std::string Text(const char *pszRoot = "R") {
    doc.SetIndent(FALSE, 0, 0);
    CXMLString out;
    doc.Write(out);
    std::string s = out.GetString();
    return s.substr(s.find(std::string("<") + pszRoot));
  }
};

}  // namespace layout_test
