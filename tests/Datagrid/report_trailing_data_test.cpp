// A report file holds one well-formed document: anything beside its
// Document element other than blanks, comments and processing instructions,
// before the declaration or after the element, makes the file no report, as
// a report cut short is none, instead of being dropped. Character references
// in it are read as the characters they name.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Datagrid/loaded_report.h"
#include "scratch.h"

namespace {

std::string ReadReport() {
  std::ifstream in(std::string(VQ_TEST_SOURCE_DIR) + "/../../data/reports/reporter.zrx", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteReport(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool IsInvalidLoad(const std::string &failure, const std::string &path) {
  return failure.rfind("ZRX Load Error : The file " + path + " is not a valid zrx report.", 0) == 0;
}

TEST(ReportLoad, DataBesideTheDocumentIsALoadError) {
  const std::string report = ReadReport();
  ASSERT_NE(report.rfind("</Document>"), std::string::npos);
  const size_t declEnd = report.find("?>") + 2;
  ASSERT_EQ(report.rfind("<?xml", 0), 0u);
  const std::string decl = report.substr(0, declEnd), body = report.substr(declEnd);
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char *name;
    std::string text;
    bool loads;
  } cases[] = {
      {"nothing after", report, true},
      {"line ends and blanks after", report + "\n\n  \t\r\n", true},
      {"a comment after", report + "\n<!-- kept by hand -->\n", true},
      {"a processing instruction after", report + "\n<?note saved?>\n", true},
      {"text after", report + "\njunk\n", false},
      {"a second document", report + "\n<Document><VorquayReport/></Document>", false},
      {"an end tag of the declaration and more", report + "</xml>junk", false},
      {"an end tag of the declaration", report + "\n</xml>\n", false},
      {"binary bytes after", report + std::string("\x01\x02\x80\xff\x1b[", 6), false},
      {"an xml declaration after", report + "\n<?xml version=\"1.0\"?>\n", false},
      {"a byte-order mark", bom + report, true},
      {"a second byte-order mark", bom + bom + report, false},
      {"blanks before the declaration", "\n " + report, false},
      {"junk before the declaration", "junk" + report, false},
      {"an element before the declaration", "<Document/>" + report, false},
      {"a comment, an instruction and a DOCTYPE before the document",
       decl + "\n<!-- c -->\n<?note saved?>\n<!DOCTYPE Document>" + body, true},
      {"text before the document", decl + "\njunk" + body, false},
      {"CDATA before the document", decl + "<![CDATA[junk]]>" + body, false},
      {"a second declaration before the document", decl + "<?xml version=\"1.0\"?>" + body, false},
      {"-- inside a comment before the document", decl + "<!-- a -- b -->" + body, false},
      {"a reference to no character", decl + "<!-- &#0; -->" + body, true},
  };
  const std::string path = vqtest::ScratchPath("outline.zrx");
  for (const Case &c : cases) {
    WriteReport(path, c.text);
    report_test::LoadedFile file(path);
    if (c.loads)
      EXPECT_EQ(file.failure, "") << c.name;
    else
      EXPECT_TRUE(IsInvalidLoad(file.failure, path)) << c.name << ": " << file.failure;
  }
  std::remove(path.c_str());
}

// A reference to a character reads as that character and is written as it
// (the document is UTF-8); one to no XML character makes no report.
TEST(ReportLoad, CharacterReferencesSurviveAConversion) {
  std::string report = ReadReport();
  const std::string label = "Label=\"Bikes total\"";
  const size_t at = report.find(label);
  ASSERT_NE(at, std::string::npos);
  const std::string path = vqtest::ScratchPath("references.zrx");

  report.replace(at, label.size(), "Label=\"Caf&#233; &#x41;&#38;lt;\"");
  WriteReport(path, report);
  report_test::LoadedFile first(path);
  ASSERT_EQ(first.failure, "");
  const std::string written = "Label=\"Caf\xC3\xA9 A&amp;lt;\"";
  const std::string saved = first.Save();
  EXPECT_NE(saved.find(written), std::string::npos) << saved;
  WriteReport(path, saved);
  report_test::LoadedFile second(path);
  ASSERT_EQ(second.failure, "");
  const std::string again = second.Save();
  EXPECT_NE(again.find(written), std::string::npos) << again;

  for (const char *refused : {"&#0;", "&#xD800;", "&#x110000;", "&#xFFFF;", "&#27;"}) {
    std::string bad = ReadReport();
    bad.replace(at, label.size(), std::string("Label=\"") + refused + "\"");
    WriteReport(path, bad);
    report_test::LoadedFile file(path);
    EXPECT_TRUE(IsInvalidLoad(file.failure, path)) << refused << ": " << file.failure;
  }
  std::remove(path.c_str());
}

// Nodes before the document cost each the same, however many there are.
TEST(ReportLoad, ManyCommentsBeforeTheDocumentLoad) {
  const std::string report = ReadReport();
  const size_t declEnd = report.find("?>") + 2;
  std::string text = report.substr(0, declEnd);
  for (int i = 0; i < 100000; ++i) text += "\n<!-- c -->";
  text += report.substr(declEnd);
  const std::string path = vqtest::ScratchPath("comments.zrx");
  WriteReport(path, text);
  report_test::LoadedFile file(path);
  EXPECT_EQ(file.failure, "");
  std::remove(path.c_str());
}

}  // namespace
