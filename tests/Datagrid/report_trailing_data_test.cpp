// A report file holds one document: what follows its Document element,
// other than blanks, comments and processing instructions, makes the file
// no report, as a report cut short is none, instead of being dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Datagrid/loaded_report.h"
#include "scratch.h"

namespace {

TEST(ReportLoad, DataAfterTheDocumentIsALoadError) {
  std::ifstream in(std::string(VQ_TEST_SOURCE_DIR) + "/../../data/reports/reporter.zrx", std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), {});
  ASSERT_NE(report.rfind("</Document>"), std::string::npos);
  struct Case {
    const char *name;
    std::string after;
    bool loads;
  } cases[] = {
      {"nothing", "", true},
      {"line ends and blanks", "\n\n  \t\r\n", true},
      {"a comment", "\n<!-- kept by hand -->\n", true},
      {"a processing instruction", "\n<?note saved?>\n", true},
      {"text", "\njunk\n", false},
      {"a second document", "\n<Document><VorquayReport/></Document>", false},
      {"an end tag of the declaration and more", "</xml>junk", false},
      {"an end tag of the declaration", "\n</xml>\n", false},
      {"binary bytes", std::string("\x01\x02\x80\xff\x1b[", 6), false},
  };
  const std::string path = vqtest::ScratchPath("trailing.zrx");
  for (const Case &c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << report + c.after;
    report_test::LoadedFile file(path);
    if (c.loads) {
      EXPECT_EQ(file.failure, "") << c.name;
    } else {
      EXPECT_EQ(file.failure.rfind("ZRX Load Error : The file " + path + " is not a valid zrx report.", 0), 0u)
          << c.name << ": " << file.failure;
    }
  }
  std::remove(path.c_str());
}

}  // namespace
