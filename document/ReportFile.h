// Whole-file reads of report files, and the parts of their paths.
#pragma once

#include <string>

// Reads a regular file whole into out: false when it cannot be opened, is
// not a regular file, or does not read back at the size found.
bool ReadRegularFile(const char *path, std::string &out);

// A path split at its last separator ('\\' or '/', or the colon of a drive
// prefix); the folder keeps its trailing separator.
struct SplitPath {
  std::string folder;
  std::string name;
};
SplitPath SplitReportPath(const char *path);

class CXMLElement;
// Adds ZRDSConnection to VorquayReport for a connection string: Path and
// Cube for a local cube, Server, Cube and (when given) TimeOut for a remote
// one. Answers the element.
CXMLElement *WriteConnectionElement(CXMLElement *pReport, const char *connect);
// The cube as the display title names it: a remote string whole, a local
// path as its file name without extension.
std::string ConnectionTitleText(const char *connect);
