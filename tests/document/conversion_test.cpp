// The converter export and the conversion road, driven through the document
// seam with a scripted document.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "ConversionDocument.h"
#include "Exception.h"
#include "MainApp.h"
#include "ParamBlock.h"
#include "ReportConverter.h"
#include "ZRDSClient.h"
#include "zrds32_test.h"

namespace {

namespace fs = std::filesystem;

// What the scripted document does and what happened to it.
struct Script {
  // Called last in LoadReport, after the record is filled and any cube adopted, so a throw leaves
  // both in place.
  std::function<void(CZRServerAPI &)> load;  // runs as the load; may throw
  // The mode the report says it is in; the conversion compares the requested mode with it.
  BOOL explorer = 1;
  // What ToggleReportMode answers; 0 makes the conversion return 6 without saving.
  int toggleResult = 1;
  WORD openedHandle = 0;  // a cube the load "opens" when no connection was given
};

// Calls are counted here, next to what the session held when the load ran. The record sits outside
// the document because the document is already destroyed when a test reads it.
struct Record {
  int live = 0, made = 0, refreshed = 0, toggled = 0, saved = 0;
  std::string loadedFrom, savedTo, connectString;
  BOOL keepOpen = 0;
  WORD handleAtLoad = 0;
  BOOL flagDuringLoad = 0;
};

// Both are globals because the maker takes no arguments, so a document it makes has no other way
// to reach its script.
Script g_script;
Record g_record;

// Stands in for the report document: it plays g_script and notes each step in g_record, while its
// session is a real CZRServerAPI.
class ScriptedDocument : public CConversionDocument {
 public:
  ScriptedDocument() {
    ++g_record.live;
    ++g_record.made;
  }
  ~ScriptedDocument() override { --g_record.live; }
  CZRServerAPI &GetSession() override { return m_session; }
  void LoadReport(const char *path) override {
    // The session is noted before the next step can adopt a cube, so handleAtLoad shows what the
    // converter passed in, not what the load opened.
    g_record.loadedFrom = path;
    g_record.connectString = (const char *)m_session.GetConnectString();
    g_record.keepOpen = m_session.GetKeepOpen();
    g_record.handleAtLoad = m_session.GetHandle();
    g_record.flagDuringLoad = IsConversionInProgress();
    // A handle from the caller wins: with connection 9 and openedHandle 41 the session keeps 9.
    // Adopting comes before the scripted load so that a load that throws can leave an opened cube
    // behind.
    if (!m_session.GetHandle() && g_script.openedHandle) m_session.AdoptHandle(g_script.openedHandle);
    if (g_script.load) g_script.load(m_session);
  }
  BOOL IsExplorerMode() const override { return g_script.explorer; }
  int Refresh(int) override { return ++g_record.refreshed, 1; }
  int ToggleReportMode() override { return ++g_record.toggled, g_script.toggleResult; }
  int SaveReport(const char *path) override {
    ++g_record.saved;
    g_record.savedTo = path;
    // A real file is written, so tests can tell from the disk whether the conversion saved.
    std::ofstream(path) << "saved";
    return 1;
  }

 private:
  CZRServerAPI m_session;
};

// Ownership passes to the conversion; Convert checks through the live count that the document was
// destroyed.
CConversionDocument *MakeScripted() { return new ScriptedDocument; }

class Conversion : public testing::Test {
 protected:
  // Script and record are globals and would otherwise carry over from the previous test. The
  // process id in the directory name keeps test processes running side by side apart, and removing
  // the destination makes its later existence proof of a save.
  void SetUp() override {
    zrdsTestReset();
    g_script = Script();
    g_record = Record();
    m_dir = fs::temp_directory_path() / ("vq-conv-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    m_source = (m_dir / "in.zrx").string();
    m_dest = (m_dir / "out.zrx").string();
    std::ofstream(m_source) << "<report/>";
    fs::remove(m_dest);
    m_previous = SetConversionDocumentMaker(&MakeScripted);
  }
  // Putting the previous maker back also undoes a test that installed another one itself.
  void TearDown() override {
    SetConversionDocumentMaker(m_previous);
    fs::remove_all(m_dir);
  }

  // ConvertReport with these arguments; stderr captured.
  ULONG Convert(const char *mode, WORD &connection, const char *cube = "sales") {
    CReportConverter converter;
    testing::internal::CaptureStderr();
    ULONG result = converter.ConvertReport(m_source.data(), m_dest.data(), CString(cube), CString(mode),
                                           connection, nullptr);
    m_stderr = testing::internal::GetCapturedStderr();
    // These two hold for every outcome, failed loads included: the in-progress flag is down and
    // the document gone by the time ConvertReport returns.
    EXPECT_EQ(IsConversionInProgress(), 0);
    EXPECT_EQ(g_record.live, 0) << "the document outlived the conversion";
    return result;
  }
  // For tests that don't care about the cube: starts with connection 0 and drops any handle handed
  // back.
  ULONG Convert(const char *mode) {
    WORD connection = 0;
    return Convert(mode, connection);
  }

  fs::path m_dir;
  std::string m_source, m_dest, m_stderr;
  ConversionDocumentMaker m_previous = nullptr;
};

TEST_F(Conversion, MissingNamesAnswerWithoutAnySetUp) {
  CReportConverter converter;
  // The source is checked before the destination: with both missing the answer is 2, and 3 comes
  // only once a source is set.
  EXPECT_EQ(converter.ConvertReport(), 2u);
  char source[] = "in.zrx";
  converter.SetSourceFileName(source);
  EXPECT_EQ(converter.ConvertReport(), 3u);
  WORD connection = 0;
  // The arguments stand alone here: the source set on the converter above does not fill in for a
  // null one, so the answer is 2 again.
  EXPECT_EQ(converter.ConvertReport(nullptr, m_dest.data(), CString("sales"), CString("reporter"), connection,
                                    nullptr),
            2u);
  EXPECT_EQ(converter.ConvertReport(source, nullptr, CString("sales"), CString("reporter"), connection, nullptr),
            3u);
  // The names are checked before the client is touched and before a document is made.
  for (const char *call : {"zrdsGetVersionInfo", "zrdsInitialEx", "zrdsOpenEx2"})
    EXPECT_EQ(zrdsTestCallCount(call), 0u) << call;
  EXPECT_EQ(g_record.made, 0);
}

TEST_F(Conversion, ConverterCopiesAllSixMembers) {
  char source[] = "a.zrx", dest[] = "b.zrx";
  Credentials credentials;
  CString cube("sales");
  WORD connection = 12;
  CReportConverter a;
  a.SetSourceFileName(source);
  a.SetDestFileName(dest);
  a.SetCredentials(&credentials);
  a.SetCubeName(cube);
  a.SetConnection(connection);
  a.SetDestinationReportMode(REPORT_MODE_EXPLORER);
  // One copy comes from the constructor and one from assignment over a default converter, so both
  // ways must carry the same members.
  CReportConverter b(a), c;
  c = a;
  for (CReportConverter *x : {&b, &c}) {
    EXPECT_EQ(x->GetSourceFileName(), source);
    EXPECT_EQ(x->GetDestFileName(), dest);
    EXPECT_EQ(x->GetCredentials(), &credentials);
    EXPECT_STREQ(x->GetCubeName(), "sales");
    EXPECT_EQ(x->GetConnection(), 12);
    EXPECT_EQ(x->GetDestinationReportMode(), 2);
  }
  // Changing the caller's string after SetCubeName must not reach the converter.
  cube = "other";
  EXPECT_STREQ(a.GetCubeName(), "sales") << "the cube name is a copy";
  EXPECT_EQ(CReportConverter().GetDestinationReportMode(), 0);
}

TEST_F(Conversion, HandlerTurnsEachFailureIntoItsLineAndResult) {
  CString explanation = ZrdsExplainText(0, kStatusExplainCapacity);
  struct Case {
    const char *what;
    std::function<void(CZRServerAPI &)> raise;
    ULONG result;
    std::string line;
  };
  const std::string unknown = "Unable to Convert File. An Exception has occurred (unknown type)\n";
  // Only the needed logon gives 7, the rest give 6. A thrown CString or resource message is
  // followed by a line naming the cube; thrown char text is not, and it brings its own newline,
  // hence two at its end. Types without a usable text share the unknown line.
  const Case cases[] = {
      {"class library exception", [](CZRServerAPI &) { throw new CException; }, 6, unknown},
      {"logon needed", [](CZRServerAPI &) { throw new CMDCException(MDC_LOGON_NEEDED, CString("x"), 0); }, 7,
       "Unable to Convert File. " + std::string(explanation) + "\n"},
      {"other data-server failure",
       [](CZRServerAPI &) { throw new CMDCException(MDC_OPEN_FAILED, CString("x"), 0); }, 6,
       "Unable to Convert File. " + std::string(explanation) + "\n"},
      {"plain text", [](CZRServerAPI &) { throw "ZRX Load Error : The file failed to open.\n"; }, 6,
       "Unable to Convert File. ZRX Load Error : The file failed to open.\n\n"},
      {"string", [](CZRServerAPI &) { throw CString("names failed"); }, 6,
       "Unable to Convert File. names failed\nQuadrel specified : sales\n"},
      {"message", [](CZRServerAPI &) { ThrowResourceString(1027); }, 6,
       "Unable to Convert File. Can not open this Vorquay Standard Report.\nQuadrel specified : sales\n"},
      {"out of memory", [](CZRServerAPI &) { ThrowMemoryException(); }, 6, unknown},
      {"standard exception", [](CZRServerAPI &) { throw std::runtime_error("x"); }, 6, unknown},
      {"anything else", [](CZRServerAPI &) { throw 42; }, 6, unknown},
  };
  for (const Case &c : cases) {
    // A fresh record for each case, so that made == 1 and the flag seen during the load belong to
    // this case alone.
    g_record = Record();
    g_script.load = c.raise;
    EXPECT_EQ(Convert("explorer"), c.result) << c.what;
    EXPECT_EQ(m_stderr, c.line) << c.what;
    EXPECT_FALSE(fs::exists(m_dest)) << c.what;
    EXPECT_EQ(g_record.made, 1) << c.what;
    EXPECT_TRUE(g_record.flagDuringLoad) << c.what;
  }
}

TEST_F(Conversion, TheConnectionStringShownOnAFailureKeepsItsSecrets) {
  g_record = Record();
  g_script.load = [](CZRServerAPI &) { throw CString("names failed"); };
  WORD connection = 0;
  // Only the value after PWD= is masked, up to the next semicolon; the parts around it are printed
  // as given.
  EXPECT_EQ(Convert("explorer", connection, "sales;PWD=PLANTCS1;Mode=1"), 6u);
  EXPECT_EQ(m_stderr, "Unable to Convert File. names failed\nQuadrel specified : sales;PWD=****;Mode=1\n");
}

TEST_F(Conversion, ModeDecidesWhetherTheReportIsSwitchedAndWritten) {
  // A report is left alone only when the mode text names exactly the mode it is in. The comparison
  // minds case: "Reporter" on a reporter report still switches it.
  struct Case {
    const char *mode;
    BOOL explorer;
    bool switched;
  } const cases[] = {
      {"reporter", 0, false}, {"explorer", 1, false}, {"reporter", 1, true}, {"explorer", 0, true},
      {"", 1, true},          {"", 0, true},          {"Reporter", 0, true}, {"other", 1, true},
  };
  for (const Case &c : cases) {
    g_record = Record();
    g_script.explorer = c.explorer;
    // A file saved by an earlier case would make the existence check below pass or fail wrongly.
    fs::remove(m_dest);
    EXPECT_EQ(Convert(c.mode), 0u) << c.mode << c.explorer;
    EXPECT_EQ(m_stderr, "");
    // A report already in the requested mode counts as success, yet nothing is refreshed, toggled
    // or saved.
    EXPECT_EQ(fs::exists(m_dest), c.switched) << c.mode << c.explorer;
    EXPECT_EQ(g_record.refreshed, c.switched ? 1 : 0);
    EXPECT_EQ(g_record.toggled, c.switched ? 1 : 0);
    if (c.switched) {
      EXPECT_EQ(g_record.savedTo, m_dest);
    }
    EXPECT_EQ(g_record.loadedFrom, m_source);
  }
}

TEST_F(Conversion, RefusedSwitchWritesNothingAndSaysNothing) {
  // The load succeeds and the toggle is refused, so the conversion must stop before SaveReport.
  g_script.toggleResult = 0;
  EXPECT_EQ(Convert("reporter"), 6u);
  EXPECT_EQ(m_stderr, "");
  EXPECT_FALSE(fs::exists(m_dest));
  EXPECT_EQ(g_record.saved, 0);
}

TEST_F(Conversion, AlreadyInModeLeavesAnExistingDestinationAlone) {
  // The old content shows that the destination isn't even truncated when there is nothing to
  // switch.
  std::ofstream(m_dest) << "keep";
  g_script.explorer = 0;
  EXPECT_EQ(Convert("reporter"), 0u);
  std::ifstream in(m_dest);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "keep");
}

TEST_F(Conversion, SessionGetsTheCallersConnectionCubeAndKeepOpen) {
  // The load adopts 41 because the caller passes 0; the handle then travels back through the
  // connection reference, and from there on closing it is the caller's business.
  g_script.openedHandle = 41;
  WORD connection = 0;
  EXPECT_EQ(Convert("", connection), 0u);
  EXPECT_EQ(connection, 41) << "an opened cube is handed back";
  EXPECT_EQ(g_record.handleAtLoad, 0);
  EXPECT_TRUE(g_record.keepOpen);
  EXPECT_EQ(g_record.connectString, "sales");
  EXPECT_EQ(zrdsTestCallCount("zrdsClose"), 0u) << "the caller holds the cube now";

  // Only the record is reset. The script still offers 41, but the caller's 7 is already in the
  // session, so 41 is never adopted and 7 comes back unchanged.
  g_record = Record();
  connection = 7;
  EXPECT_EQ(Convert("", connection, ""), 0u);
  EXPECT_EQ(connection, 7);
  EXPECT_EQ(g_record.handleAtLoad, 7);
  EXPECT_EQ(g_record.connectString, "") << "an empty cube text is not set";
}

TEST_F(Conversion, FailedLoadClosesOnlyACubeNobodyHolds) {
  g_script.openedHandle = 41;
  // This runs after LoadReport has adopted 41, so the failure happens with a cube open that the
  // caller has never been told about; it must be closed once and the connection left at 0.
  g_script.load = [](CZRServerAPI &) { throw "bad report"; };
  WORD connection = 0;
  EXPECT_EQ(Convert("", connection), 6u);
  EXPECT_EQ(connection, 0);
  EXPECT_EQ(zrdsTestCallCount("zrdsClose"), 1u);

  // Clears the call counts, otherwise the close from the first half would be counted again below.
  zrdsTestReset();
  connection = 9;
  EXPECT_EQ(Convert("", connection), 6u);
  EXPECT_EQ(connection, 9);
  EXPECT_EQ(zrdsTestCallCount("zrdsClose"), 0u) << "the caller's cube stays open";
}

TEST_F(Conversion, MemberModeGivesTheModeText) {
  g_script.explorer = 0;
  CReportConverter converter;
  converter.SetSourceFileName(m_source.data());
  converter.SetDestFileName(m_dest.data());
  // The form without arguments takes names and mode from the members; the mode constant acts like
  // the matching mode text.
  converter.SetDestinationReportMode(REPORT_MODE_REPORTER);
  EXPECT_EQ(converter.ConvertReport(), 0u);
  EXPECT_FALSE(fs::exists(m_dest)) << "reporter on a reporter report";
  converter.SetDestinationReportMode(REPORT_MODE_EXPLORER);
  EXPECT_EQ(converter.ConvertReport(), 0u);
  EXPECT_TRUE(fs::exists(m_dest));
  // Removed so that the last check can only pass through a new save. The script still reports a
  // reporter report, since the scripted toggle doesn't change explorer.
  fs::remove(m_dest);
  CReportConverter unset;
  unset.SetSourceFileName(m_source.data());
  unset.SetDestFileName(m_dest.data());
  EXPECT_EQ(unset.ConvertReport(), 0u);
  EXPECT_TRUE(fs::exists(m_dest)) << "no mode: switched to the other one";
}

TEST_F(Conversion, TheDefaultDocumentIsTheReportDocument) {
  // Null selects the built-in maker, so the script plays no part from here on.
  SetConversionDocumentMaker(nullptr);
  std::ofstream(m_dest) << "old";
  // The source from SetUp is a bare element without an XML declaration, so parsing fails at its
  // first character. The load fails before any save, and the old destination must survive.
  EXPECT_EQ(Convert("explorer"), 6u);
  EXPECT_EQ(m_stderr, "Unable to Convert File. ZRX Load Error : The file " + m_source +
                          " is not a valid zrx report. Line 1, column 1: Can't find beginning-of-XML tag (<?xml).\n\n"
                          "Quadrel specified : sales\n");
  std::ifstream in(m_dest);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "old");
}

}  // namespace
