// A report file holds one well-formed document: anything beside its
// Document element other than blanks, comments and processing instructions,
// before the declaration or after the element, makes the file no report, as
// a report cut short is none, instead of being dropped. Character references
// in it are read as the characters they name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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

const char kLabel[] = "Label=\"Bikes total\"";

// The sample report with its calculation's label attribute written as
// `label`.
std::string WithLabel(const std::string &label) {
  std::string report = ReadReport();
  const size_t at = report.find(kLabel);
  EXPECT_NE(at, std::string::npos);
  return at == std::string::npos ? report : report.replace(at, std::strlen(kLabel), label);
}

// The report loads, and what it writes holds `written`, also when that is
// loaded and written again.
void ExpectWrittenTwice(const std::string &report, const std::string &written, const std::string &path) {
  std::string text = report;
  for (int pass = 0; pass < 2; ++pass) {
    WriteReport(path, text);
    report_test::LoadedFile file(path);
    ASSERT_EQ(file.failure, "") << "pass " << pass;
    text = file.Save();
    EXPECT_NE(text.find(written), std::string::npos) << "pass " << pass << ":\n" << text;
  }
}

void ExpectInvalidLoad(const std::string &report, const std::string &path, const std::string &what) {
  WriteReport(path, report);
  report_test::LoadedFile file(path);
  EXPECT_TRUE(IsInvalidLoad(file.failure, path)) << what << ": " << file.failure;
}

// A reference to a character reads as that character and is written as it
// (the document is UTF-8); one to no XML character makes no report.
TEST(ReportLoad, CharacterReferencesSurviveAConversion) {
  const std::string path = vqtest::ScratchPath("references.zrx");
  ExpectWrittenTwice(WithLabel("Label=\"Caf&#233; &#x41;&#38;lt;\""), "Label=\"Caf\xC3\xA9 A&amp;lt;\"", path);
  for (const char *refused : {"&#0;", "&#xD800;", "&#x110000;", "&#xFFFF;", "&#27;"})
    ExpectInvalidLoad(WithLabel(std::string("Label=\"") + refused + "\""), path, refused);
  std::remove(path.c_str());
}

// The five entities and the references to a tab or a line break read as
// what they name and come back so from a conversion, written as XML readers
// read them back; a tab or line break written as itself reads as a blank.
// A report is UTF-8: bytes that are no XML character in it make no report,
// wherever they stand.
TEST(ReportLoad, TextsComeBackAsTheyWentInAndOnlyXMLCharactersLoad) {
  const std::string path = vqtest::ScratchPath("texts.zrx");
  ExpectWrittenTwice(WithLabel("Label=\"Tom&apos;s&#9;lines&#10;&#13;&quot;\t\r\nend\""),
                     "Label=\"Tom's&#9;lines&#10;&#13;&quot;  end\"", path);

  const std::string original = ReadReport();
  const size_t inReport = original.find("<VorquayReport");
  ASSERT_NE(inReport, std::string::npos);
  for (const char *bytes : {"\x01", "\x1B", "\x0C", "\xFF", "\xC0\xAF", "\xED\xA0\x80", "Caf\xE9", "\xF4\x90\x80\x80"}) {
    ExpectInvalidLoad(WithLabel(std::string("Label=\"") + bytes + "\""), path, "a value");
    ExpectInvalidLoad(std::string(original).insert(inReport, std::string("<Note>") + bytes + "</Note>"), path, "a text");
    ExpectInvalidLoad(std::string(original).insert(inReport, std::string("<Note") + bytes + "/>"), path, "a name");
  }
  std::remove(path.c_str());
}

// Nodes before the document cost each the same, however many there are.
TEST(ReportLoad, ManyCommentsBeforeTheDocumentLoad) {
  const std::string report = ReadReport();
  const size_t declEnd = report.find("?>") + 2;
  std::string text = report.substr(0, declEnd);
  for (int i = 0; i < 200000; ++i) text += "\n<!-- c -->";
  text += report.substr(declEnd);
  const std::string path = vqtest::ScratchPath("comments.zrx");
  WriteReport(path, text);
  report_test::LoadedFile file(path);
  EXPECT_EQ(file.failure, "");
  std::remove(path.c_str());
}

}  // namespace
