// A report file holds one well-formed document: anything beside its
// Document element other than blanks, comments and processing instructions,
// before the declaration or after the element, makes the file no report, as
// a report cut short is none, instead of being dropped. Character references
// in it are read as the characters they name.
#include <gtest/gtest.h>

#include <algorithm>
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
// A report saved in a code page holds bytes from 0x80 up that are no UTF-8:
// they load and are written back byte for byte. A control character makes
// no report, wherever it stands.
TEST(ReportLoad, TextsComeBackAsTheyWentInAndControlCharactersDoNotLoad) {
  const std::string path = vqtest::ScratchPath("texts.zrx");
  ExpectWrittenTwice(WithLabel("Label=\"Tom&apos;s&#9;lines&#10;&#13;&quot;\t\r\nend\""),
                     "Label=\"Tom's&#9;lines&#10;&#13;&quot;  end\"", path);
  for (const char *bytes : {"Bikes t\xE9tal", "\xFF", "\x80\x9F\xA0", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    const std::string label = std::string("Label=\"") + bytes + "\"";
    ExpectWrittenTwice(WithLabel(label), label, path);
  }

  const std::string original = ReadReport();
  const size_t inReport = original.find("<VorquayReport");
  ASSERT_NE(inReport, std::string::npos);
  for (const char *bytes : {"\x01", "\x1B", "\x0C", "\x7F\x01"}) {
    ExpectInvalidLoad(WithLabel(std::string("Label=\"") + bytes + "\""), path, "a value");
    ExpectInvalidLoad(std::string(original).insert(inReport, std::string("<Note>") + bytes + "</Note>"), path, "a text");
    ExpectInvalidLoad(std::string(original).insert(inReport, std::string("<Note") + bytes + "/>"), path, "a name");
  }
  std::remove(path.c_str());
}

// The code-page report: the sample with its calculation's label spelled with
// 0xE9 (e acute in the Windows Western code page), saved with and without a
// declaration that names the code page.
TEST(ReportLoad, AReportSavedInACodePageLoadsAndKeepsItsBytes) {
  const std::string path = vqtest::ScratchPath("code_page.zrx");
  const std::string label = "Label=\"Bikes t\xE9tal\"";
  const std::string report = WithLabel(label);
  std::string declared = report;
  const size_t version = declared.find("version=\"1.0\"");
  ASSERT_NE(version, std::string::npos);
  declared.insert(version + 13, " encoding=\"windows-1252\"");
  for (const std::string &text : {report, declared}) {
    ExpectWrittenTwice(text, label, path);
    WriteReport(path, text);
    report_test::LoadedFile file(path);
    ASSERT_EQ(file.failure, "");
    EXPECT_EQ(file.Save().find("\xC3"), std::string::npos) << "nothing is converted";
  }
  std::remove(path.c_str());
}

// A load error says where in the file and why, after the sentence it always
// gave.
TEST(ReportLoad, ALoadErrorSaysWhereAndWhy) {
  const std::string original = ReadReport();
  const size_t inReport = original.find("<VorquayReport");
  ASSERT_NE(inReport, std::string::npos);
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "<e>";
  struct Case {
    const char *name;
    std::string text;
    std::string expected;  // after "is not a valid zrx report. "
  } cases[] = {
      {"a control character", "<?xml version=\"1.0\"?>\n<Document>\n  <A v=\"ab\x01\"/>\n</Document>\n",
       "Line 3, column 11: a control character 0x01."},
      {"a NUL byte", std::string("<?xml version=\"1.0\"?>\n<Document>\0</Document>\n", 45),
       "Line 2, column 11: a NUL byte."},
      {"an element the file ends inside", "<?xml version=\"1.0\"?>\n<Document>\n  <A>\n",
       "Line 2, column 1: an element the file ends inside (<Document>)."},
      {"nested too deep", "<?xml version=\"1.0\"?>\n<Document>" + deep,
       "Line 2, column 1544: Elements are nested too deeply (more than 512 levels below the declaration) (<e>)."},
      {"an entity XML does not have", "<?xml version=\"1.0\"?>\n<Document A=\"x&foo;\"/>\n",
       "Line 2, column 15: an entity &foo; that XML does not have."},
      {"a bare '&'", "<?xml version=\"1.0\"?>\n<Document>a & b</Document>\n",
       "Line 2, column 13: a '&' that starts no entity or character reference."},
      {"a '<' in a value", "<?xml version=\"1.0\"?>\n<Document A=\"a<b\"/>\n",
       "Line 2, column 15: a '<' in an attribute value."},
      {"a tab in a name", "<?xml version=\"1.0\"?>\n<Document>\n<X\tY/></Document>\n",
       "Line 3, column 4: an attribute without '=' and a value."},
      {"a DEL in a name", "<?xml version=\"1.0\"?>\n<Document>\n<X\x7FY/></Document>\n",
       "Line 3, column 3: 0x7F in the name of an element."},
      {"text after the document", original + "junk",
       "Line " + std::to_string(1 + std::count(original.begin(), original.end(), '\n')) +
           ", column 1: text outside the document's element."},
  };
  const std::string path = vqtest::ScratchPath("where.zrx");
  for (const Case &c : cases) {
    WriteReport(path, c.text);
    report_test::LoadedFile file(path);
    EXPECT_EQ(file.failure, "ZRX Load Error : The file " + path + " is not a valid zrx report. " + c.expected + "\n")
        << c.name;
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
