// For fuzz targets that bind a report to the sample cube: the load's
// binding steps (names, then settings and axes) and the layout's writing.
#pragma once

#include "DGNamePool.h"
#include "MainDoc.h"
#include "ParamBlock.h"
#include "ReportElements.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

#include <string>

namespace fuzz {

// The client started once per process; the report element of the text in
// the document, null when it does not parse.
inline CXMLElement *ParseReport(CXMLDocument &xml, const std::string &text) {
  static const bool started = [] {
    CZRServerAPI::StartClient();
    return true;
  }();
  (void)started;
  CXMLTextSource source(text.c_str());
  if (!xml.Parse(source)) return nullptr;
  return xml.FindElement("Document.VorquayReport");
}

// False when the load raised.
inline bool BindReport(CMainDoc &doc, CXMLElement *report) {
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

// The layout element written as a save writes it.
inline void WriteLayout(CMainDoc &doc) {
  CXMLDocument out;
  CXMLElement *layout = out.GetRoot()->AddChild(kReportLayoutElement);
  doc.m_bLoadingOrSaving = 1;
  doc.GetDatagrid()->WriteReportSettings(layout);
  doc.m_bLoadingOrSaving = 0;
  CXMLString text;
  out.Write(text);
}

}  // namespace fuzz
