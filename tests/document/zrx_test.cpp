// The report document's ZRX reader and writer over the sample cube: the
// load and save errors, a whole report through a save and a second load,
// the replacing write, the connection element and the deployment options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "DGNamePool.h"
#include "FormatList.h"
#include "ReportAxes.h"
#include "Deployment.h"
#include "MainDoc.h"
#include "ReportElements.h"
#include "ReportFile.h"
#include "progdir.h"
#include "save_destinations.h"
#include "winprint.h"
#include "winsave_testing.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Fixture(const std::string &name) { return std::string(VQ_TEST_DATA_DIR) + "/zrx/" + name; }

std::string Format(const char *format, const std::string &a, const std::string &b = "") {
  CString text;
  text.Format(format, a.c_str(), b.c_str());
  return static_cast<const char *>(text);
}

// A report whose calculated measures make formats while the axes are read,
// beside a saved bold format on Revenue.
std::string MadeFormatsReport() {
  const std::string layout = kReportLayoutElement;
  return std::string(
      "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
      "<Document xmlns=\"http://www.vorquay.example/zrx\">\n"
      "  <HEAD xmlns=\"http://www.w3.org/TR/REC-html40\">\n"
      "    <TITLE>made_formats.zrx</TITLE>\n"
      "  </HEAD>\n"
      "  <VorquayReport xmlns=\"http://www.vorquay.example/vorquay/report\" Version=\"1.0\" Author=\"ZRWIN\">\n"
      "    <ZRDSConnection Cube=\"sales\">\n"
      "      <DataPool>\n"
      "        <Dimension DimIdx=\"1\" Code=\"Products\"/>\n"
      "        <Dimension DimIdx=\"4\" Code=\"Measures\"/>\n"
      "        <ZRDSID CatId=\"5101\" DimIdx=\"1\" Code=\"All products\"/>\n"
      "        <ZRDSID CatId=\"5108\" DimIdx=\"4\" Code=\"Measures\"/>\n"
      "        <ZRDSID CatId=\"5109\" DimIdx=\"4\" Code=\"Revenue\"/>\n"
      "      </DataPool>\n"
      "    </ZRDSConnection>\n") +
         "    <" + layout + ">\n" +
         std::string(
      "      <ReportAxis Identifier=\"row\">\n"
      "        <NestGroup RefId=\"5101\">\n"
      "          <NestLevel/>\n"
      "        </NestGroup>\n"
      "      </ReportAxis>\n"
      "      <ReportAxis Identifier=\"col\">\n"
      "        <NestGroup RefId=\"5108\">\n"
      "          <NestLevel/>\n"
      "        </NestGroup>\n"
      "      </ReportAxis>\n"
      "      <CategoryPool>\n"
      "        <Category RefId=\"5109\" Format=\"0\" Axis=\"col\"/>\n"
      "      </CategoryPool>\n"
      "      <ReportSettings>\n"
      "        <StandardReporting/>\n"
      "        <FormatList>\n"
      "          <Format Id=\"0\">\n"
      "            <FontRef RefId=\"0\" Specifier=\"0\"/>\n"
      "          </Format>\n"
      "          <FormatAtom Id=\"0\" Type=\"font\" Weight=\"700\"/>\n"
      "        </FormatList>\n"
      "      </ReportSettings>\n") +
         "    </" + layout + ">\n" +
         std::string(
      "  </VorquayReport>\n"
      "</Document>\n");
}

class Zrx : public testing::Test {
 protected:
  void SetUp() override {
    CZRServerAPI::StartClient();
    m_dir = vqtest::ScratchPath("zrx");
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    vqwin::SetSaveWriteFailure(-1, 0);
    fs::remove_all(m_dir);
  }

  // A new document bound to the sample cube as the road binds it with a
  // cube given.
  std::unique_ptr<CMainDoc> NewDoc() {
    auto doc = std::make_unique<CMainDoc>();
    doc->GetSession().SetConnectString("sales");
    return doc;
  }

  // The text a load raises, empty when it loads.
  static std::string LoadError(CMainDoc &doc, const std::string &path) {
    try {
      doc.LoadReport(path.c_str());
    } catch (const CString &text) {
      return static_cast<const char *>(text);
    }
    return "";
  }

  std::string Path(const std::string &name) const { return m_dir + "/" + name; }

  std::string m_dir;
};

const char kHead[] = "<?xml version=\"1.0\" standalone=\"yes\"?>\n";

TEST_F(Zrx, BadSourcesRaiseTheirLoadTexts) {
  std::string garbage(3 << 20, '\0');
  std::mt19937 random(7);
  for (char &c : garbage) c = static_cast<char>(random());
  std::string good = ReadAll(Fixture("full.zrx"));
  struct Case {
    const char *name;
    std::string text;  // written to the file unless it is the missing one
    std::string expected;
  } cases[] = {
      {"missing", "", "open"},
      {"empty", "", "Line 1, column 1: Can't find beginning-of-XML tag (<?xml)"},
      {"truncated", good.substr(0, good.size() / 2),
       "Line 23, column 7: Could not find terminator. Premature end of data encountered"},
      {"not xml", "this is not a report\n", "Line 1, column 1: Can't find beginning-of-XML tag (<?xml)"},
      {"garbage", garbage, "Line 1, column 26: a NUL byte"},
      {"no declaration", good.substr(good.find("<Document")),
       "Line 1, column 1: Can't find beginning-of-XML tag (<?xml)"},
      {"no Document", std::string(kHead) + "<Other/>\n", "Document"},
      {"no VorquayReport", std::string(kHead) + "<Document><HEAD/></Document>\n", "VorquayReport"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path(c.name);
    if (std::string(c.name) != "missing") WriteAll(path, c.text);
    auto doc = NewDoc();
    std::string expected = c.expected == "open"                        ? std::string(kZrxOpenError)
                           : c.expected.find("Line ") == 0             ? Format(kZrxInvalidError, path, c.expected)
                                                                       : Format(kZrxSectionError, path, c.expected);
    EXPECT_EQ(LoadError(*doc, path), expected);
    EXPECT_EQ(doc->m_bLoadingOrSaving, 0);
  }
  // Not a regular file: a directory and a FIFO never block or read.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  for (const std::string &path : {m_dir, Path("fifo")}) {
    auto doc = NewDoc();
    EXPECT_EQ(LoadError(*doc, path), kZrxOpenError) << path;
  }
}

TEST_F(Zrx, AnOwnersFailureResetsTheFlagAndPassesOn) {
  std::string text = ReadAll(Fixture("full.zrx"));
  text.replace(text.find(" Cube=\"sales\""), 13, "");
  WriteAll(Path("unresolved.zrx"), text);
  auto doc = NewDoc();
  EXPECT_EQ(LoadError(*doc, Path("unresolved.zrx")), kNamePoolConnectionError);
  EXPECT_EQ(doc->m_bLoadingOrSaving, 0);
  EXPECT_EQ(doc->GetDatagrid()->GetNamePool()->GetDimensionCount(), 0) << "working tables emptied";
}

TEST_F(Zrx, AWholeReportSurvivesASaveAndASecondLoad) {
  auto doc = NewDoc();
  ASSERT_EQ(LoadError(*doc, Fixture("full.zrx")), "");
  EXPECT_EQ(doc->m_bExplorer, 1) << "the first NestGroup has RefId";
  EXPECT_EQ(doc->GetTitle(), "saved elsewhere.zrx of sales (Explorer)");
  EXPECT_EQ(doc->m_strNewsItemId, "N-17");
  EXPECT_EQ(doc->m_strPortalServer, "portal.example");

  std::string first = Path("first.zrx");
  ASSERT_EQ(doc->SaveReport(first.c_str()), 1);
  std::string saved = ReadAll(first);
  CXMLDocument xml;
  CXMLTextSource source(saved.c_str());
  ASSERT_TRUE(xml.Parse(source)) << saved;
  CXMLString title;
  xml.FindElement("Document.HEAD.TITLE")->GetText(title);
  EXPECT_STREQ(title, "first.zrx");
  CXMLElement *report = xml.FindElement("Document.VorquayReport");
  ASSERT_NE(report, nullptr);
  EXPECT_STREQ(report->GetAttribute("xmlns", ""), "http://www.vorquay.example/vorquay/report");
  EXPECT_STREQ(report->GetAttribute("Version", ""), "1.0");
  EXPECT_STREQ(report->GetAttribute("Author", ""), "ZRWIN");
  // The children in the written order; the unmodelled ones carried as read.
  // The empty footer writes nothing, so it leaves no TextFrame. The view
  // writes the page rectangle beside ChartLayout in layout mode 1.
  std::string order;
  for (CXMLElement *p = report->GetFirstChild(); p; p = p->GetNextSibling())
    order += std::string(p->GetName().GetString()) + " ";
  EXPECT_EQ(order, std::string("ZRDSConnection ") + kReportLayoutElement +
                       " ChartLayout Rect TextFrame Deployment Lumaport ");
  EXPECT_STREQ(report->FindChild("TextFrame")->GetAttribute("Type", ""), "header");
  EXPECT_STREQ(report->FindChild("ChartLayout.PageLayout.PageInfo")->GetAttribute("PageOrientation", ""), "2");
  EXPECT_STREQ(report->FindChild("ChartLayout.PageLayout.MarginInfo")->GetAttribute("T", ""), "300");
  EXPECT_EQ(report->CountChildren("ChartLayout.PageLayout"), 1);
  int width = 0, height = 0;
  doc->GetPageExtent(width, height);
  EXPECT_EQ(width, 1000) << "landscape letter: 11 - 1.0 inches (the paper id alone sizes nothing)";
  EXPECT_EQ(height, 632) << "8.5 - (30.05 + 25.4) mm";
  EXPECT_EQ(std::string(report->FindChild("TextFrame.Line")->GetAttribute("Text", "")), "Sales & margin");
  // Deployment flags read as booleans ("false" stays off), a DimFilter
  // without Code skipped, the page list carried.
  CXMLElement *deployment = report->FindChild("Deployment");
  std::string written;
  for (CXMLAttribute *a = deployment->GetFirstAttribute(); a; a = a->GetNext())
    written += std::string(a->GetName()) + "=" + a->GetValueText() + " ";
  for (CXMLElement *p = deployment->GetFirstChild(); p; p = p->GetNextSibling())
    written += std::string(p->GetName().GetString()) + ":" + p->GetAttribute("Code", "") + " ";
  EXPECT_EQ(written, "Suppression=true SwapRowColumn=true DimFilter:Regions DimFilter:Products DimFilter:Channels PageList: ");
  CXMLElement *lumaport = report->FindChild("Lumaport");
  EXPECT_STREQ(lumaport->GetAttribute("NewsItemId", ""), "N-17");
  EXPECT_STREQ(lumaport->GetAttribute("LumaportServer", ""), "portal.example");
  CXMLElement *connection = report->FindChild("ZRDSConnection");
  EXPECT_STREQ(connection->GetAttribute("Cube", "?"), "sales");
  EXPECT_NE(connection->FindChild("DataPool"), nullptr) << "the name pool writes last, inside the connection";

  // Loading the saved report and saving it again changes nothing but TITLE.
  auto again = NewDoc();
  ASSERT_EQ(LoadError(*again, first), "");
  std::string second = Path("second.zrx");
  ASSERT_EQ(again->SaveReport(second.c_str()), 1);
  std::string twice = ReadAll(second);
  size_t at = saved.find("first.zrx");
  ASSERT_NE(at, std::string::npos);
  saved.replace(at, 9, "second.zrx");
  EXPECT_EQ(twice, saved);
  EXPECT_EQ(again->GetFilePath(), second.c_str());
}

// The calculated measures make their number formats while the axes are
// read; the saved format 0 is Revenue's bold one, given in the category pool. Neither may take the
// other's format, and what is saved reads and saves again unchanged.
TEST_F(Zrx, FormatsMadeWhileTheAxesAreReadKeepApartFromTheSavedOnes) {
  auto doc = NewDoc();
  WriteAll(Path("made_formats.zrx"), MadeFormatsReport());
  ASSERT_EQ(LoadError(*doc, Path("made_formats.zrx")), "");
  CFormatList &list = *doc->GetFormatList();
  CReportAxes &axes = *doc->GetDatagrid()->GetAxes();
  struct Case {
    const char *measure;
    bool bold;    // Revenue's saved format
    bool number;  // a format made from the measure's format text
  } cases[] = {
      {"Revenue", true, false},
      {"Cost of sales", false, false},
      {"Gross margin", false, true},
      {"Gross margin percentage", false, true}};
  std::set<LONG> made;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.measure);
    int member = 0;
    while (const char *label = axes.GetMemberLabel(1, member, 0, AXIS_LIST_ACTUAL, 0)) {
      if (std::string(label) == c.measure) break;
      ++member;
    }
    ASSERT_NE(axes.GetMemberLabel(1, member, 0, AXIS_LIST_ACTUAL, 0), nullptr);
    LONG id = axes.GetMemberFormatId(1, member, 0, AXIS_LIST_ACTUAL);
    if (!c.bold && !c.number) {
      EXPECT_EQ(id, -1);
      continue;
    }
    ASSERT_NE(id, -1);
    CFormat *format = list.GetFormat(DWORD(id));
    ASSERT_NE(format, list.GetBaseFormat());
    WORD presence = format->GetPresence();
    EXPECT_EQ((presence & PRESENT_FONT) != 0, c.bold);
    if (c.bold) {
      EXPECT_EQ(list.GetFontAtom(format->GetEntryId(ENTRY_FONT))->GetLogFontRef().lfWeight, 700);
    }
    EXPECT_EQ((presence & PRESENT_NUMBER) != 0, c.number);
    if (c.number) {
      EXPECT_TRUE(made.insert(id).second) << "each calculated measure has a format of its own";
    }
  }

  std::string first = Path("first.zrx"), second = Path("second.zrx");
  ASSERT_EQ(doc->SaveReport(first.c_str()), 1);
  auto again = NewDoc();
  ASSERT_EQ(LoadError(*again, first), "");
  ASSERT_EQ(again->SaveReport(second.c_str()), 1);
  std::string saved = ReadAll(first);
  size_t at = saved.find("first.zrx");
  ASSERT_NE(at, std::string::npos);
  saved.replace(at, 9, "second.zrx");
  EXPECT_EQ(ReadAll(second), saved);
}

// A save whose writing fails (a full disk) says why and leaves the old
// file; one whose file cannot be made gives the save error.
TEST_F(Zrx, ASaveThatFailsLeavesTheDestinationAsItWas) {
  auto doc = NewDoc();
  ASSERT_EQ(LoadError(*doc, Fixture("full.zrx")), "");
  std::string dest = Path("dest.zrx");
  WriteAll(dest, "old report");
  for (long long failAfter : {0LL, 100LL}) {
    vqwin::SetSaveWriteFailure(failAfter, ENOSPC);
    try {
      doc->SaveReport(dest.c_str());
      ADD_FAILURE() << "no save error after " << failAfter;
    } catch (const CString &text) {
      EXPECT_EQ(std::string(text), "ZRX Save Error : The file could not be written: " + dest + ": No space left on device.\n");
    }
    EXPECT_EQ(ReadAll(dest), "old report");
    int files = 0;
    for (auto &entry : fs::directory_iterator(m_dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "the new file is removed";
  }
  vqwin::SetSaveWriteFailure(-1, 0);
  std::string missing = Path("no such folder/dest.zrx");
  try {
    doc->SaveReport(missing.c_str());
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const CString &text) {
    EXPECT_EQ(std::string(text), "ZRX Save Error : The file creation/open failed. " + missing + ": no such folder.\n");
  }
  EXPECT_EQ(doc->GetFilePath(), missing.c_str()) << "the file path stays the destination's";
  EXPECT_EQ(doc->m_bLoadingOrSaving, 0);
  ASSERT_EQ(doc->SaveReport(dest.c_str()), 1);
  EXPECT_NE(ReadAll(dest).find("<TITLE>dest.zrx</TITLE>"), std::string::npos);
}

// A report keeps the encoding its declaration names, where XML has it,
// since its bytes are written back as read, when that is a code page a
// report is written in; one that names none, or a name no tool knows, is
// written with the declaration a new document has, the second with a
// warning: declared again, it made a file that xmllint refuses.
TEST_F(Zrx, ASavedReportNamesTheEncodingItsSourceDeclared) {
  const std::string full = ReadAll(Fixture("full.zrx"));
  ASSERT_EQ(full.rfind(kHead, 0), 0u);
  const std::string plain = "<?xml version=\"1.0\" standalone=\"yes\"?>";
  auto leftOut = [](const char *name) {
    return std::string("Warning: The report's declaration names the encoding \"") + name +
           "\", which is no code page a report is written in: it is written declaring none.\n";
  };
  struct Case {
    const char *name;
    std::string declaration, written, warnings;
  } cases[] = {
      {"none", plain, plain, ""},
      {"a code page", "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>",
       "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>", ""},
      {"after standalone", "<?xml version='1.0' standalone='yes' encoding='ISO-8859-1'?>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>", ""},
      {"UTF-8 in small letters", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>",
       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", ""},
      {"an alias of a code page", "<?xml version=\"1.0\" encoding=\"CP1252\" standalone=\"yes\"?>",
       "<?xml version=\"1.0\" encoding=\"CP1252\" standalone=\"yes\"?>", ""},
      {"a name with quotes after it", "<?xml version=\"1.0\" encoding=\"a\"b\"c\" standalone=\"yes\"?>", plain,
       leftOut("a")},
      {"a name no tool knows", "<?xml version=\"1.0\" encoding=\"x-vorquay\" standalone=\"yes\"?>", plain,
       leftOut("x-vorquay")},
      // Its bytes are read one by one, never as pairs.
      {"an encoding of two bytes a character", "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>",
       plain, leftOut("UTF-16")},
      {"empty", "<?xml version=\"1.0\" encoding=\"\" standalone=\"yes\"?>", plain, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(Path("declared.zrx"), c.declaration + "\n" + full.substr(std::strlen(kHead)));
    auto doc = NewDoc();
    ASSERT_EQ(LoadError(*doc, Path("declared.zrx")), "");
    CString saved;
    testing::internal::CaptureStderr();
    const int written = doc->SaveToString(saved);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warnings);
    ASSERT_EQ(written, 1);
    EXPECT_EQ(std::string(saved).substr(0, c.written.size() + 1), c.written + "\n");
  }
}

// A text that no XML holds, not even as a reference (a control character
// from the cube, or from the destination's name in TITLE), makes the save
// fail by name before the file is touched: never written for the next load
// to refuse.
TEST_F(Zrx, ASaveRefusesATextNoReportHolds) {
  auto doc = NewDoc();
  ASSERT_EQ(LoadError(*doc, Fixture("full.zrx")), "");
  const std::string dest = Path("a\x01" "b.zrx");
  WriteAll(dest, "old report");
  try {
    doc->SaveReport(dest.c_str());
    ADD_FAILURE() << "saved a control character";
  } catch (const CString &text) {
    EXPECT_EQ(std::string(text), "ZRX Save Error : The file " + dest +
                                     " was not written: the text of <TITLE> (\"a\\x01b.zrx\") holds a control "
                                     "character 0x01, which a report cannot hold.\n");
  }
  EXPECT_EQ(ReadAll(dest), "old report");
  EXPECT_EQ(doc->m_bLoadingOrSaving, 0);
}

// Numbers read from a report that the model counts on from are refused
// with the element's load error where the next step would leave their
// type; the largest values that still leave room load, and what they name
// is written back as it was read. A member's QueryKey names its set by the
// set's one-byte key: 255 is the largest that names one, and a member whose
// key names no set is left out.
TEST_F(Zrx, NumbersWithoutRoomForTheirArithmeticAreLoadErrors) {
  const struct {
    const char *sample;
    const char *was;  // every occurrence is replaced
    const char *now;
    const char *error;    // empty: the report loads and saves
    const char *written;  // in the report written as read; null: no member names a set
  } cases[] = {
      {"reporter.zrx", "<Category QueryKey=\"0\"/>", "<Category QueryKey=\"2147483647\"/>",
       "ZRX Load Error : Category QueryKey", nullptr},
      {"reporter.zrx", "<Category QueryKey=\"0\"/>", "<Category QueryKey=\"2147483646\"/>", "", nullptr},
      {"reporter.zrx", "<Category QueryKey=\"0\"/>", "<Category QueryKey=\"-2147483648\"/>", "", nullptr},
      // The member, its set and the set's query.
      {"reporter.zrx", "Key=\"0\"", "Key=\"255\"", "", "<Category QueryKey=\"255\"/>"},
      {"deployment.zrx", "Distance=\"2\"", "Distance=\"-2147483648\"", "ZRX Load Error : NestLevel Distance", nullptr},
      {"deployment.zrx", "Distance=\"2\"", "Distance=\"2147483647\"", "ZRX Load Error : NestLevel Distance", nullptr},
      {"deployment.zrx", "Distance=\"2\"", "Distance=\"256\"", "ZRX Load Error : NestLevel Distance", nullptr},
      {"deployment.zrx", "Distance=\"2\"", "Distance=\"255\"", "", "<NestLevel Distance=\"255\"/>"},
      {"deployment.zrx", "Distance=\"2\"", "Distance=\"-1\"", "", "<NestLevel Distance=\"-1\"/>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.now);
    std::string text = ReadAll(vqwin::ProgramDirectory() + "/data/reports/" + c.sample);
    size_t at = text.find(c.was);
    ASSERT_NE(at, std::string::npos);
    for (; at != std::string::npos; at = text.find(c.was, at + std::strlen(c.now)))
      text.replace(at, std::strlen(c.was), c.now);
    std::string source = Path("numbers.zrx");
    WriteAll(source, text);
    auto doc = NewDoc();
    EXPECT_EQ(LoadError(*doc, source), c.error);
    if (*c.error) continue;
    std::string asRead = Path("numbers-as-read.zrx");
    ASSERT_EQ(doc->SaveReport(asRead.c_str()), 1);
    const std::string written = ReadAll(asRead);
    if (c.written)
      EXPECT_NE(written.find(c.written), std::string::npos) << written;
    else
      EXPECT_EQ(written.find("<Category QueryKey="), std::string::npos) << written;
    // Both ways through the conversion's steps.
    doc->Refresh(0);
    EXPECT_EQ(doc->ToggleReportMode(), 1);
    EXPECT_EQ(doc->SaveReport(Path("numbers-out.zrx").c_str()), 1);
  }
}

// A custom set whose query no longer finds its category places nothing;
// its placeholder was the only member of the column axis, whose nest then
// goes with its last group and must leave the axis.
TEST_F(Zrx, ASetThatPlacesNothingTakesItsAxisNestAlong) {
  std::string text = ReadAll(vqwin::ProgramDirectory() + "/data/reports/set-calculations.zrx");
  const std::string was = "Code=\"Measures\"";
  ASSERT_NE(text.find(was), std::string::npos);
  text.replace(text.find(was), was.size(), "Code=\"Gone\"");
  std::string source = Path("unplaced.zrx"), saved = Path("unplaced-out.zrx");
  WriteAll(source, text);
  auto doc = NewDoc();
  ASSERT_EQ(LoadError(*doc, source), "");
  ASSERT_EQ(doc->SaveReport(saved.c_str()), 1);
  std::string written = ReadAll(saved);
  EXPECT_NE(written.find("<ReportAxis Identifier=\"row\">"), std::string::npos);
  EXPECT_EQ(written.find("<ReportAxis Identifier=\"col\">"), std::string::npos);
  auto again = NewDoc();
  EXPECT_EQ(LoadError(*again, saved), "");
}

// A destination that is not a regular file is refused with the save error
// and stays what it was: links (never written through), FIFOs (never
// waited on), folders and (where the test may make one) a device node.
TEST_F(Zrx, ADestinationThatIsNoRegularFileIsLeftAlone) {
  auto doc = NewDoc();
  ASSERT_EQ(LoadError(*doc, Fixture("full.zrx")), "");
  // 1 when the save raised the save error, in a child that a wait ends.
  const auto refused = [&](const std::string &dest) {
    return vqtest::InChild([&] {
      try {
        doc->SaveReport(dest.c_str());
      } catch (const CString &text) {
        return int(std::string(text).rfind("ZRX Save Error : The file creation/open failed. " + dest + ": a ", 0) == 0);
      }
      return 0;
    });
  };
  for (const vqtest::OddDestination &odd : vqtest::kOddDestinations) {
    SCOPED_TRACE(odd.kind);
    const std::string folder = Path("odd");
    EXPECT_EQ(refused(vqtest::MakeOddDestination(folder, odd)), 1);
    EXPECT_TRUE(vqtest::OddDestinationLeftAlone(folder, odd));
  }
  // The memory device's "null" numbers: harmless should it be written.
  const std::string device = Path("device");
  if (::mknod(device.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0) {
    EXPECT_EQ(refused(device), 1);
    struct stat st {};
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

// A destination whose name is as long as the folder takes is saved.
TEST_F(Zrx, ADestinationNamedAtTheFoldersLimitIsSaved) {
  auto doc = NewDoc();
  ASSERT_EQ(LoadError(*doc, Fixture("full.zrx")), "");
  const std::string name = vqtest::LongName(".zrx");
  ASSERT_EQ(doc->SaveReport(Path(name).c_str()), 1);
  EXPECT_NE(ReadAll(Path(name)).find("<TITLE>" + name + "</TITLE>"), std::string::npos);
  EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);
}

// A report saved over an existing one keeps that file's permission bits
// (whatever the umask) and, where the process may set them, its owner and
// group; a new report gets those of an ordinary new file.
TEST_F(Zrx, ASavedReportKeepsTheReplacedFilesPermissionsAndOwner) {
  auto doc = NewDoc();
  ASSERT_EQ(LoadError(*doc, Fixture("full.zrx")), "");
  const bool root = ::geteuid() == 0;
  const struct {
    mode_t mode;
    uid_t uid;
    gid_t gid;
  } cases[] = {{0600, ::geteuid(), ::getegid()},
               {0640, ::geteuid(), ::getegid()},
               {0604, ::geteuid(), ::getegid()},
               {0660, root ? 4321 : ::geteuid(), root ? 4322 : ::getegid()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << std::dec << " " << c.uid << ":" << c.gid);
    std::string dest = Path("kept.zrx");
    WriteAll(dest, "old report");
    ASSERT_EQ(::chmod(dest.c_str(), c.mode), 0);
    ASSERT_EQ(::chown(dest.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(doc->SaveReport(dest.c_str()), 1);
    struct stat st {};
    ASSERT_EQ(::stat(dest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.gid);
    EXPECT_NE(ReadAll(dest).find("<TITLE>kept.zrx</TITLE>"), std::string::npos);
  }
  std::string fresh = Path("fresh.zrx");
  mode_t mask = ::umask(027);
  ASSERT_EQ(doc->SaveReport(fresh.c_str()), 1);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, mode_t(0640));
}

TEST_F(Zrx, ThePrinterFillsInWhatPageInfoLacks) {
  struct Case {
    const char *pageInfo;  // replaces the fixture's PageInfo
    DeviceMode printer;
    int orientation, paperType, width, height, source;
  } cases[] = {
      {"<PageInfo PageOrientation=\"2\" PageTypeID=\"5\"/>", {0x20F, 1, 9, 1, 1, 4}, 2, 5, 2159, 2794, 0},
      {"<PageInfo PageTypeID=\"5\"/>", {0x203, 2, 9, 0, 0, 4}, 2, 9, 2100, 2969, 4},
      {"<PageInfo PageOrientation=\"1\"/>", {0x2, 0, 99, 0, 0, 0}, 1, 99, 2159, 2794, 0},
      {"", {0xE, 0, 99, 1500, 1000, 0}, 1, 99, 1000, 1500, 0},
      {"<PageInfo PageTypeID=\"5\" PageWidth=\"2000\"/>", {0x1, 2, 0, 0, 0, 0}, 2, 5, 2000, 2794, 0},
  };
  std::string text = ReadAll(Fixture("full.zrx"));
  size_t from = text.find("<PageInfo");
  size_t to = text.find("/>", from) + 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pageInfo);
    std::string variant = text;
    variant.replace(from, to - from, c.pageInfo);
    WriteAll(Path("page.zrx"), variant);
    SetDefaultPrinterDeviceMode(&c.printer);
    auto doc = NewDoc();
    std::string error = LoadError(*doc, Path("page.zrx"));
    SetDefaultPrinterDeviceMode(nullptr);
    ASSERT_EQ(error, "");
    CPageLayout &page = *doc->GetPageLayout();
    EXPECT_EQ(page.m_nOrientation, c.orientation);
    EXPECT_EQ(page.m_nPaperType, c.paperType);
    EXPECT_EQ(page.m_nPageWidth, c.width);
    EXPECT_EQ(page.m_nPageHeight, c.height);
    EXPECT_EQ(page.m_nPaperSource, c.source);
  }
  // Without a printer the report's own values and the defaults stand.
  std::string variant = text;
  variant.replace(from, to - from, "<PageInfo PageTypeID=\"5\"/>");
  WriteAll(Path("page.zrx"), variant);
  auto doc = NewDoc();
  ASSERT_EQ(LoadError(*doc, Path("page.zrx")), "");
  EXPECT_EQ(doc->GetPageLayout()->m_nOrientation, 1);
  EXPECT_EQ(doc->GetPageLayout()->m_nPaperType, 5);
}

TEST_F(Zrx, ANewDocumentHasItsDefaults) {
  CMainDoc doc;
  EXPECT_EQ(doc.IsExplorerMode(), 1);
  EXPECT_EQ(doc.GetValueMode(), 0);
  EXPECT_EQ(doc.GetAutoExceptSensitivity(), 5);
  EXPECT_EQ(doc.IsAutoExcept(), 0);
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(doc.GetCurrentPosition(axis), -1);
  int width = -1, height = -1;
  doc.GetPageExtent(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(doc.GetDeployment()->m_bCurrency, 0);
  // A new document writes its tree with an empty title and no Deployment,
  // Lumaport or TextFrame; its view writes a ChartLayout without frames.
  doc.GetSession().SetConnectString("/cubes/sales.mdc");
  CString text;
  ASSERT_EQ(doc.SaveToString(text), 1);
  std::string saved = static_cast<const char *>(text);
  EXPECT_NE(saved.find("<ZRDSConnection Path=\"/cubes/\" Cube=\"sales.mdc\""), std::string::npos) << saved;
  for (const char *absent : {"Deployment", "Lumaport", "TextFrame", "Crosstab"})
    EXPECT_EQ(saved.find(absent), std::string::npos) << absent;
  EXPECT_NE(saved.find("<ChartLayout TileStyle=\"0\" AutoFitMode=\"0\">"), std::string::npos) << saved;
  EXPECT_EQ(doc.m_bLoadingOrSaving, 0);
}

TEST(ReportPaths, TheConnectionElementSplitsLocalPathsAndParsesRemoteOnes) {
  struct Case {
    const char *connect;
    const char *expected;  // the attributes in order
  } cases[] = {
      {"sales", "Path= Cube=sales "},
      {"/data/cubes/sales.mdc", "Path=/data/cubes/ Cube=sales.mdc "},
      {"C:\\cubes\\sales.mdc", "Path=C:\\cubes\\ Cube=sales.mdc "},
      {"C:sales.mdc", "Path=C: Cube=sales.mdc "},
      {"data\\eu/sales", "Path=data\\eu/ Cube=sales "},
      {"ZRDSRemote;host.example;sales;30", "Server=host.example Cube=sales TimeOut=30 "},
      {"ZRDSRemote;host.example;sales", "Server=host.example Cube=sales "},
  };
  for (const Case &c : cases) {
    CXMLElement report;
    CXMLElement *connection = WriteConnectionElement(&report, c.connect);
    std::string attributes;
    for (CXMLAttribute *a = connection->GetFirstAttribute(); a; a = a->GetNext())
      attributes += std::string(a->GetName()) + "=" + a->GetValueText() + " ";
    EXPECT_EQ(attributes, c.expected) << c.connect;
  }
  EXPECT_EQ(ConnectionTitleText("C:\\cubes\\sales.mdc"), "sales");
  EXPECT_EQ(ConnectionTitleText("/data/cubes/sales"), "sales");
  EXPECT_EQ(ConnectionTitleText("ZRDSRemote;host;sales"), "ZRDSRemote;host;sales");
}

// Deployment, read from text and written back as its own element.
std::string DeploymentRoundTrip(const std::string &element, CDeployment &deployment) {
  std::string text = std::string(kHead) + element;
  CXMLDocument in;
  CXMLTextSource source(text.c_str());
  EXPECT_TRUE(in.Parse(source)) << element;
  deployment.ReadXml(in.FindElement("Deployment"));
  CXMLDocument out;
  deployment.WriteXml(out.GetRoot());
  CXMLElement *written = out.FindElement("Deployment");
  if (!written) return "";
  std::string result;
  for (CXMLAttribute *a = written->GetFirstAttribute(); a; a = a->GetNext())
    result += std::string(a->GetName()) + "=" + a->GetValueText() + " ";
  for (CXMLElement *p = written->GetFirstChild(); p; p = p->GetNextSibling())
    result += std::string(p->GetName().GetString()) + ":" + p->GetAttribute("Code", "") + " ";
  return result;
}

TEST(Deployment, FlagsReadAsBooleansAndFiltersKeepTheirOrder) {
  struct Case {
    const char *element;
    const char *written;
  } cases[] = {
      {"<Deployment Currency=\"false\" LongShortNames=\"0\"/>", ""},
      {"<Deployment SwapRowColumn=\"1\" Currency=\"TRUE\" Suppression=\"yes\"/>", "Currency=true SwapRowColumn=true "},
      {"<Deployment><DimFilter Code=\"b\"/><DimFilter/><DimFilter Code=\"a\"/><DimFilter Code=\"c\"/></Deployment>",
       "DimFilter:b DimFilter:a DimFilter:c "},
      {"<Deployment LongShortNames=\"true\"><PageList Pages=\"1\"/></Deployment>", "LongShortNames=true PageList: "},
  };
  for (const Case &c : cases) {
    CDeployment deployment(nullptr);
    EXPECT_EQ(DeploymentRoundTrip(c.element, deployment), c.written) << c.element;
  }
  // A missing attribute leaves its flag as it was; the filters are replaced.
  CDeployment deployment(nullptr);
  DeploymentRoundTrip("<Deployment Currency=\"true\"><DimFilter Code=\"x\"/></Deployment>", deployment);
  EXPECT_EQ(DeploymentRoundTrip("<Deployment Suppression=\"1\"/>", deployment), "Currency=true Suppression=true ");
  EXPECT_EQ(deployment.m_bDimFilter, 1);
  // A new document writes no Deployment element.
  CDeployment empty(nullptr);
  CXMLDocument out;
  empty.WriteXml(out.GetRoot());
  EXPECT_EQ(out.FindElement("Deployment"), nullptr);
}

}  // namespace
