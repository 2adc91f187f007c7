// libFuzzer target for the report's layout element: a mutated report is
// bound to the sample cube (names, settings, axes, nests, groups, members,
// pool entries), written back, switched to the other mode and back and
// written again. A bad element must end the load with the load's error;
// nothing may crash, leak, overrun or hang. A report that bound is saved,
// bound again and saved again the same way (fuzz::CheckRoundTrip).
#include <cstddef>
#include <cstdint>
#include <string>

#include "bind_report.h"
#include "DGNamePool.h"
#include "MainDoc.h"
#include "ParamBlock.h"
#include "ReportElements.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CXMLDocument xml;
  CXMLElement *report = fuzz::ParseReport(xml, std::string(reinterpret_cast<const char *>(data), size));
  if (!report) return 0;
  CMainDoc doc;
  if (!fuzz::BindReport(doc, report)) return 0;
  fuzz::CheckRoundTrip(doc);
  fuzz::WriteLayout(doc);
  for (int i = 0; i < 2; ++i) {
    try {
      if (!doc.ToggleReportMode()) return 0;
    } catch (const CString &) {
      return 0;
    }
    fuzz::WriteLayout(doc);
  }
  return 0;
}
