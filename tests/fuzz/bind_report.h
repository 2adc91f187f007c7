// For fuzz targets that bind a report to the sample cube: the load's
// binding steps (names, then settings and axes), the layout's writing, and
// the round trip of the bound report through its saved text.
#pragma once

#include "DGNamePool.h"
#include "MainDoc.h"
#include "ParamBlock.h"
#include "ReportElements.h"
#include "XMLDocument.h"
#include "xml_names.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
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
  // As the document's load leaves it: a save registers its names afresh.
  doc.GetDatagrid()->GetNamePool()->Clear();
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

// Whether every element, instruction and attribute below the node has a
// plain name.
inline bool PlainNames(const CXMLElement *node) {
  for (const CXMLElement *c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    const int type = c->GetType();
    if ((type == XML_NODE_ELEMENT || type == XML_NODE_DECLARATION) &&
        !PlainName(c->GetName().GetString(), static_cast<size_t>(c->GetName().GetLength())))
      return false;
    for (const CXMLAttribute *a = c->GetFirstAttribute(); a; a = a->GetNext())
      if (!PlainName(a->GetName())) return false;
    if (!PlainNames(c)) return false;
  }
  return true;
}

// The bound report as a save writes the parts the binding reads: the
// connection to the sample cube with the names, and the layout (whose
// writing registers the names it uses, so the names go last). `layout`
// receives the layout element's text alone, `plain` whether its names are
// all plain.
inline std::string SaveReport(CMainDoc &doc, std::string &layoutText, bool &plain) {
  CXMLDocument out;
  CXMLElement *report = out.GetRoot()->AddChild("Document")->AddChild("VorquayReport");
  CXMLElement *connection = report->AddChild("ZRDSConnection");
  connection->SetAttribute("Cube", "sales");
  CXMLElement *layout = report->AddChild(kReportLayoutElement);
  doc.m_bLoadingOrSaving = 1;
  doc.GetDatagrid()->RegisterDimensionLineNames();
  doc.GetDatagrid()->WriteReportSettings(layout);
  doc.GetDatagrid()->GetNamePool()->WriteXml(connection);
  doc.m_bLoadingOrSaving = 0;
  CXMLString part;
  layout->Write(part, 0);
  layoutText = part.GetString();
  plain = PlainNames(layout);
  CXMLString text;
  out.Write(text);
  return text.GetString();
}

// A saved report binds again, and saving what it bound writes the same
// layout from the second save on (the first may still tidy what the input
// held): what one save and load loses is lost for good, nothing more.
// The names are left out: each reload adds the measures' names again.
inline void CheckRoundTrip(CMainDoc &doc) {
  std::string saved[3], layouts[3];
  bool plain = true;
  saved[0] = SaveReport(doc, layouts[0], plain);
  // Off when an element carried as read has a name that is no XML name: the
  // writer writes it as it is, and the tag may not read back (as for XML).
  if (!plain) return;
  for (int i = 1; i < 3; ++i) {
    CXMLDocument xml;
    CXMLElement *report = ParseReport(xml, saved[i - 1]);
    CMainDoc again;
    if (!report || !BindReport(again, report)) std::abort();
    saved[i] = SaveReport(again, layouts[i], plain);
  }
  if (layouts[1] != layouts[2]) std::abort();
}

}  // namespace fuzz
