// libFuzzer target for the FormatList element and the exception definitions
// in it: the input is put in place of the FormatList of a small report over
// the sample cube, which is bound (the format list renumbers its atoms and
// formats and the members' format ids), its definitions asked about a few
// cells, and written back. A bad element is passed over or ends the load
// with its error; nothing may crash, leak, overrun or hang. A report that
// bound is saved, bound again and saved again the same way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bind_report.h"
#include "DGNamePool.h"
#include "Exceptions.h"
#include "FormatList.h"
#include "MainDoc.h"
#include "ParamBlock.h"
#include "ReportElements.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

namespace {

const std::string kHead =
    // A report begins with its XML declaration, or it does not parse.
    std::string("<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\"><DataPool>"
    "<Dimension DimIdx=\"1\" Code=\"Products\"/><Dimension DimIdx=\"4\" Code=\"Measures\"/>"
    "<ZRDSID CatId=\"5002\" DimIdx=\"1\" Code=\"Bikes\"/><ZRDSID CatId=\"5003\" DimIdx=\"1\" Code=\"Parts\"/>"
    "<ZRDSID CatId=\"5006\" DimIdx=\"4\" Code=\"Revenue\"/><ZRDSID CatId=\"5007\" DimIdx=\"4\" Code=\"Cost\"/>"
    "<CatExp ExpId=\"T3\"><Op Code=\"G\"><Ref RefId=\"5002\"/><Ref RefId=\"5003\"/></Op></CatExp>"
    "</DataPool></ZRDSConnection><") + kReportLayoutElement + ">"
    "<ReportAxis Identifier=\"row\"><CustSuppressionCat Format=\"11\"/><NestGroup><NestLevel/>"
    "<Category RefId=\"5002\" Format=\"2\"><Blank Format=\"5\"/></Category><Category RefId=\"5003\" Format=\"7\"/>"
    "</NestGroup></ReportAxis><ReportAxis Identifier=\"col\"><NestGroup><NestLevel/>"
    "<Category RefId=\"5006\" Format=\"5\"/><Category RefId=\"5007\" Format=\"8\"/></NestGroup></ReportAxis>"
    "<ReportSettings><StandardReporting/>";
const std::string kTail = std::string("</ReportSettings></") + kReportLayoutElement + "></VorquayReport></Document>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CXMLDocument xml;
  CXMLElement *report = fuzz::ParseReport(xml, kHead + std::string(reinterpret_cast<const char *>(data), size) + kTail);
  if (!report) return 0;
  CMainDoc doc;
  if (!fuzz::BindReport(doc, report)) return 0;
  CFormatList *formats = doc.GetFormatList();
  for (int i = 0; i < formats->GetExceptionCount(); ++i) {
    CZRException *definition = formats->GetException(i);
    CString style;
    for (int row = -1; row < 2; ++row)
      for (int column = 0; column < 2; ++column) {
        definition->FindRangeStyle(row, column, style);
        definition->MatchValue(double(row * 1000), style, row, column, 0);
        definition->MatchCell(row, column, style);
      }
    definition->GetHideMode();
  }
  fuzz::WriteLayout(doc);
  fuzz::CheckRoundTrip(doc);
  return 0;
}
