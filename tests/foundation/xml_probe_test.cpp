// What the parser refuses, set against what xmllint refuses, over a table of
// probes: every ASCII byte in each place of a small document, and the forms
// of '&' in a value and a text. Where the two differ on purpose the table
// says why; any other difference fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "xml_test_util.h"

namespace {

struct Probe {
  std::string place; // the template, '@' standing for the probe
  std::string probe;
  std::string text;  // the whole document
};

// Each place holds the probe once, in a document that is well-formed with
// an 'x' in its place.
const char *const kPlaces[] = {
    "<A@B/>",                 // inside an element's name
    "<@A/>",                  // starting an element's name
    "<A b@c=\"1\"/>",         // inside an attribute's name
    "<A @b=\"1\"/>",          // starting an attribute's name
    "<A b=\"1\"@c=\"2\"/>",   // between two attributes
    "<A b=\"1@2\"/>",         // inside a value
    "<A>1@2</A>",             // inside a text
    "<A>1</A@>",              // after an end tag's name
    "<A><!--1@2--></A>",      // inside a comment
    "<A><![CDATA[1@2]]></A>", // inside a CDATA section
    "<A><?pi 1@2?></A>",      // inside a processing instruction
};

// The forms of '&', in a value and a text.
const char *const kReferences[] = {
    "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;", "&#x41;", "&#x10FFFF;", "&#9;", "&#x7F;",
    "&foo;", "&Amp;", "&amp", "&lt", "&", "& ", "&;", "&#;", "&#x;", "&#65", "&#x41", "&#-65;", "&#X41;",
    "&#x4G;", "&#1a;", "&#0;", "&#x1F;", "&#xD800;", "&#xFFFE;", "&#x110000;", "&amp;amp;", "a&b", "&&amp;",
};

std::string Document(const std::string &body) { return "<?xml version=\"1.0\"?>\n<D>" + body + "</D>\n"; }

std::vector<Probe> Probes() {
  std::vector<Probe> probes;
  for (const char *place : kPlaces) {
    for (int c = 0; c < 0x80; ++c) {
      std::string body = place;
      const std::string probe(1, static_cast<char>(c));
      body.replace(body.find('@'), 1, probe);
      probes.push_back({place, probe, Document(body)});
    }
  }
  for (const char *reference : kReferences) {
    for (const char *place : {"<A b=\"@\"/>", "<A>@</A>"}) {
      std::string body = place;
      body.replace(body.find('@'), 1, reference);
      probes.push_back({place, reference, Document(body)});
    }
  }
  return probes;
}

bool HasUnclosedElement(const CXMLElement *node) {
  for (; node; node = node->GetNextSibling())
    if ((node->GetType() == XML_NODE_ELEMENT && node->EndedWithData()) || HasUnclosedElement(node->GetFirstChild()))
      return true;
  return false;
}

// Refused as a report load refuses: something malformed, a parse error, an
// element the data ended. A refusal says where and why, the first byte
// where the text stops being XML before the parse's own error.
bool OursRefuses(const std::string &text, std::string *why) {
  CXMLDocument doc;
  const bool parsed = xmltest::ParseText(doc, text);
  if (doc.HasMalformedData()) {
    *why = "line " + std::to_string(doc.GetMalformedPosition().line) + ", column " +
           std::to_string(doc.GetMalformedPosition().column) + ": " + doc.GetMalformedReason().GetString();
    return true;
  }
  if (!parsed || doc.HasError()) {
    *why = doc.GetErrorMessage().GetString();
    return true;
  }
  *why = "an element the data ended";
  return HasUnclosedElement(doc.GetRoot());
}

// xmllint over every probe at once: the files it names in an error.
std::vector<bool> XmllintRefuses(const std::vector<Probe> &probes) {
  const std::string stem = vqtest::ScratchPath("probe_");
  std::string files;
  std::vector<std::string> names;
  for (size_t i = 0; i < probes.size(); ++i) {
    std::string number = std::to_string(i);
    names.push_back(stem + std::string(4 - std::min<size_t>(4, number.size()), '0') + number + ".xml");
    xmltest::WriteFile(names.back(), probes[i].text);
    files += " '" + names.back() + "'";
  }
  const std::string log = stem + "log";
  std::system(("xmllint --noout" + files + " 2>'" + log + "'").c_str());
  std::set<std::string> refused;
  std::istringstream lines(xmltest::ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(".xml:");
    if (line.rfind(stem, 0) == 0 && colon != std::string::npos && line.find(" error ") != std::string::npos)
      refused.insert(line.substr(0, colon + 4));
  }
  std::vector<bool> verdicts;
  for (const std::string &name : names) {
    verdicts.push_back(refused.count(name) != 0);
    std::remove(name.c_str());
  }
  std::remove(log.c_str());
  return verdicts;
}

bool IsDigit(const std::string &s) { return s.size() == 1 && s[0] >= '0' && s[0] <= '9'; }

// Where the parser departs from XML on purpose: what it does instead, or
// null where it reads as XML does.
const char *Departure(const Probe &p) {
  // The report format names elements and attributes with a leading digit
  // (3DBar, 8020Suppression): they load.
  if ((p.place == "<@A/>" || p.place == "<A @b=\"1\"/>") && IsDigit(p.probe))
    return "loads";
  // Names are not read for namespaces: a prefix declared nowhere, or an
  // empty one, loads.
  if ((p.place == "<A@B/>" || p.place == "<@A/>" || p.place == "<A b@c=\"1\"/>" || p.place == "<A @b=\"1\"/>") &&
      p.probe == ":")
    return "loads";
  // A tag ends at its first '>', also inside a value: the value read would
  // not be the one written, so the document is refused.
  if ((p.place == "<A b=\"1@2\"/>" || p.place == "<A><?pi 1@2?></A>") && p.probe == ">")
    return "refused";
  // A processing instruction is read as attributes: one that holds a '='
  // without a quoted value after it cannot be read.
  if (p.place == "<A><?pi 1@2?></A>" && p.probe == "=")
    return "refused";
  return nullptr;
}

} // namespace

TEST(XMLParser, RefusesWhatXmllintRefuses) {
  if (!xmltest::HaveProgram("xmllint"))
    GTEST_SKIP() << "xmllint is not installed";
  const std::vector<Probe> probes = Probes();
  const std::vector<bool> theirs = XmllintRefuses(probes);
  ASSERT_EQ(theirs.size(), probes.size());
  for (size_t i = 0; i < probes.size(); ++i) {
    const Probe &p = probes[i];
    std::string why;
    const bool ours = OursRefuses(p.text, &why);
    char shown[8];
    std::snprintf(shown, sizeof shown, "0x%02X", static_cast<unsigned char>(p.probe[0]));
    SCOPED_TRACE(p.place + " with " + (p.probe.size() == 1 ? std::string(shown) : p.probe));
    if (const char *departure = Departure(p)) {
      EXPECT_EQ(ours, std::string(departure) == "refused");
      EXPECT_NE(ours, theirs[i]) << "xmllint now reads it as the parser does";
      continue;
    }
    EXPECT_EQ(ours, theirs[i]) << (ours ? "refused: " + why : "loads where xmllint refuses it");
    if (ours) {
      // An input fault is named as one, at its byte.
      EXPECT_EQ(why.rfind("line ", 0), 0u) << why;
    }
  }
}
