// libFuzzer target for the report's layout element: a mutated report is
// bound to the sample cube (names, settings, axes, nests, groups, members,
// pool entries), written back, switched to the other mode and back and
// written again. A bad element must end the load with the load's error;
// nothing may crash, leak, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DGNamePool.h"
#include "MainDoc.h"
#include "ParamBlock.h"
#include "ReportElements.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

namespace {

void WriteLayout(CMainDoc &doc) {
  CXMLDocument out;
  CXMLElement *layout = out.GetRoot()->AddChild(kReportLayoutElement);
  doc.m_bLoadingOrSaving = 1;
  doc.GetDatagrid()->WriteReportSettings(layout);
  doc.m_bLoadingOrSaving = 0;
  CXMLString text;
  out.Write(text);
}

// The load's binding steps; false when the load raised.
bool Bind(CMainDoc &doc, CXMLElement *report) {
  doc.m_bLoadingOrSaving = 1;
  bool bound = true;
  try {
    doc.GetDatagrid()->GetNamePool()->ReadXml(report);
    doc.GetDatagrid()->ReadReportSettings(report);
  } catch (const CString &) {
    bound = false;
  } catch (CMDCException *e) {
    delete e;
    bound = false;
  }
  doc.m_bLoadingOrSaving = 0;
  return bound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool started = [] {
    CZRServerAPI::StartClient();
    return true;
  }();
  (void)started;
  std::string text(reinterpret_cast<const char *>(data), size);
  CXMLDocument xml;
  CXMLTextSource source(text.c_str());
  if (!xml.Parse(source)) return 0;
  CXMLElement *report = xml.FindElement("Document.VorquayReport");
  if (!report) return 0;
  CMainDoc doc;
  if (!Bind(doc, report)) return 0;
  WriteLayout(doc);
  for (int i = 0; i < 2; ++i) {
    try {
      if (!doc.ToggleReportMode()) return 0;
    } catch (const CString &) {
      return 0;
    }
    WriteLayout(doc);
  }
  return 0;
}
