// A report loaded from text as the reader does it (names bound, then the
// settings and the axes), and its layout element as the datagrid writes
// it.
#pragma once

#include <string>

#include "ReportElements.h"
#include "cube/ReportFixture.h"

namespace report_test {

// The report's layout element holding `inner`, as a saved report writes it.
inline std::string InLayout(const std::string &inner) {
  return std::string("<") + kReportLayoutElement + ">" + inner + "</" + kReportLayoutElement + ">";
}

struct LoadedReport : Report {
  // A reporter-mode document holds custom sets as the report loader gives it.
  explicit LoadedReport(const std::string &text, bool reporter = false) {
    report = Parse(text);
    EXPECT_NE(report, nullptr);
    if (reporter) {
      doc->m_bExplorer = 0;
      doc->UpdateStandardReporting();
    }
    doc->m_bLoadingOrSaving = 1;
    failure = BindFailure(report);
    doc->m_bLoadingOrSaving = 0;
  }
  // Serialised, with the declaration node.
  std::string Save() {
    CXMLDocument out;
    CXMLElement *layout = out.GetRoot()->AddChild(kReportLayoutElement);
    doc->m_bLoadingOrSaving = 1;
    Grid().WriteReportSettings(layout);
    doc->m_bLoadingOrSaving = 0;
    CXMLString text;
    out.Write(text);
    return static_cast<const char *>(text);
  }
  CXMLElement *report = nullptr;
  std::string failure;  // empty when the load went through
};

// A report file loaded into a document as a conversion loads it; `failure`
// holds the text the load raised.
struct LoadedFile {
  explicit LoadedFile(const std::string &path) {
    CZRServerAPI::StartClient();
    doc = std::make_unique<CMainDoc>();
    doc->GetSession().SetConnectString("sales");
    try {
      doc->LoadReport(path.c_str());
    } catch (const CString &text) {
      failure = static_cast<const char *>(text);
    }
  }
  std::string Save() {
    CString text;
    EXPECT_EQ(doc->SaveToString(text), 1);
    return static_cast<const char *>(text);
  }
  std::unique_ptr<CMainDoc> doc;
  std::string failure;
};

}  // namespace report_test
