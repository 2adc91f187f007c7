// Whole-file reads of report files, and the parts of their paths.
#pragma once

#include <string>

// Reads a regular file whole into out: false when it cannot be opened, is
// not a regular file, or does not read back at the size found.
bool ReadRegularFile(const char *path, std::string &out);

class CXMLDocument;
// Parses the text of a report file into xml: false when it is not a whole
// report, though the parser may have made something of it (a NUL inside, a
// parse error, an element the end of the text closed, malformed data), and
// then *pFault (when given) says where and why: "line 3, column 118: a
// control character 0x01". The text is emptied once the parser holds its
// copy. Every reader of report files refuses what this refuses.
bool ParseReportText(std::string &text, CXMLDocument &xml, std::string *pFault = nullptr);

// Why the text written from xml would be no report: a control character
// other than tab, line feed and carriage return, which XML holds in no
// form, not even as a reference. Named by the value or text of xml that
// holds it; empty when there is none. Every writer of report files refuses
// what this names, so that no program writes what the reader refuses.
std::string UnwritableReason(const CXMLDocument &xml, const char *text, size_t length);

// Whether a report's declaration may name the encoding when it is written:
// one of the code pages a report is written in (UTF-8, US-ASCII,
// ISO-8859-1 and windows-1252, by those names or the usual aliases, in any
// case), whose bytes the parser reads as they are and the writer writes
// back so. Any other name, declared again, makes a file that no XML tool
// reads as the source was read.
bool IsReportEncoding(const char *name);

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
