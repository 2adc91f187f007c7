/*
 * Turns a connection text into the report's ZRDSConnection element and into a title. Both paths
 * let CConnectionString tell remote from local, and a local text is split as a file path.
 */
#include "ConnectionString.h"
#include "MemoryException.h"
#include "ReportFile.h"
#include "XMLDocument.h"

// The folder keeps its separator, so folder plus name gives the text back: "C:\data\sales.cub"
// splits after "data\", and "C:sales.cub" after the colon. Null gives two empty parts.
SplitPath SplitReportPath(const char *path) {
  std::string text = path ? path : "";
  size_t cut = text.find_last_of("\\/");
  if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') cut = 1;
  if (cut == std::string::npos) return {std::string(), text};
  return {text.substr(0, cut + 1), text.substr(cut + 1)};
}

CXMLElement *WriteConnectionElement(CXMLElement *pReport, const char *connect) {
  CXMLElement *pConnection = pReport->AddChild("ZRDSConnection");
  if (!pConnection) ThrowMemoryException();
  CConnectionString connection(connect);
  BOOL ok;
  if (connection.IsRemote()) {
    const char *server = connection.GetServer();
    const char *cube = connection.GetCube();
    const char *timeOut = connection.GetTimeOut();
    // Server and Cube are written even when empty; TimeOut is left out then.
    ok = pConnection->SetAttribute("Server", server ? server : "") &&
         pConnection->SetAttribute("Cube", cube ? cube : "") &&
         (!timeOut || !*timeOut || pConnection->SetAttribute("TimeOut", timeOut));
  } else {
    SplitPath parts = SplitReportPath(connection.GetText());
    ok = pConnection->SetAttribute("Path", parts.folder.c_str()) &&
         pConnection->SetAttribute("Cube", parts.name.c_str());
  }
  if (!ok) ThrowMemoryException();
  return pConnection;
}

std::string ConnectionTitleText(const char *connect) {
  CConnectionString connection(connect);
  std::string text = static_cast<const char *>(connection.GetText());
  if (connection.IsRemote()) return text;
  std::string name = SplitReportPath(text.c_str()).name;
  size_t dot = name.rfind('.');
  // Only the last extension goes: "sales.v2.cub" gives "sales.v2", while ".cub" stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
