#include "ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "CString.h"
#include "MemoryException.h"
#include "XMLDocument.h"

bool ReadRegularFile(const char *path, std::string &out) {
  if (!path) return false;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
  if (ok) {
    out.assign(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (ok && done < out.size()) {
      ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    // A file that grew meanwhile reads differently from the size found.
    char extra;
    if (ok && ::read(fd, &extra, 1) != 0) ok = false;
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

namespace {

// An element whose end tag never came: the parser lets the data end it, so
// a report cut short parses, yet it is not a whole report.
const CXMLElement *FindUnclosedElement(const CXMLElement *pRoot) {
  const CXMLElement *p = pRoot;
  while (p) {
    if (p->GetType() == XML_NODE_ELEMENT && p->EndedWithData()) return p;
    if (p->GetFirstChild()) {
      p = p->GetFirstChild();
      continue;
    }
    while (p && p != pRoot && !p->GetNextSibling()) p = p->GetParent();
    p = p && p != pRoot ? p->GetNextSibling() : nullptr;
  }
  return nullptr;
}

std::string At(const CXMLPosition &at, const std::string &what) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + what;
}

// The place of a byte of the text, counted as the parser counts.
CXMLPosition PositionIn(const std::string &text, size_t offset) {
  CXMLPosition at;
  at.offset = offset;
  const size_t lineStart = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
  at.line = static_cast<DWORD>(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  at.column = static_cast<DWORD>(offset - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1);
  return at;
}

// Why a parse that ran is no whole report: the first byte where the text
// stops being XML (a failed parse notes where it stopped, too), else the
// parse's error, else an element the data ended.
std::string FaultOf(const CXMLDocument &xml, const CXMLElement *pUnclosed) {
  if (xml.HasMalformedData()) return At(xml.GetMalformedPosition(), xml.GetMalformedReason().GetString());
  if (xml.HasError()) {
    std::string message = xml.GetErrorMessage().GetString();
    while (!message.empty() && message.back() == '.') message.pop_back();
    if (!xml.GetErrorName().IsEmpty()) message += std::string(" (<") + xml.GetErrorName().GetString() + ">)";
    return At(xml.GetErrorStart(), message);
  }
  if (pUnclosed)
    return At(pUnclosed->GetStartPosition(),
              std::string("an element the file ends inside (<") + pUnclosed->GetName().GetString() + ">)");
  return "the parse failed";
}

// A stored text as a message quotes it: control characters as \xNN, cut
// short when long.
std::string Quoted(const char *text) {
  constexpr size_t kMost = 60;
  std::string out = "\"";
  size_t n = 0;
  for (; text[n] && n < kMost; ++n) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + (text[n] ? "...\"" : "\"");
}

// "a control character 0xNN, which a report cannot hold".
std::string ControlCharacter(char c) {
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
  return std::string("a control character ") + code + ", which a report cannot hold";
}

// The first text of the tree, in document order, that holds such a
// character, named by where it stands.
std::string FindUnwritableText(const CXMLElement *pNode) {
  auto holds = [](const char *text) { return XMLFindControlCharacter(text, std::strlen(text)) != size_t(-1); };
  auto reason = [](const std::string &where, const char *text) {
    return where + " (" + Quoted(text) + ") holds " +
           ControlCharacter(text[XMLFindControlCharacter(text, std::strlen(text))]);
  };
  for (; pNode; pNode = pNode->GetNextSibling()) {
    const std::string element = std::string("<") + pNode->GetName().GetString() + ">";
    if (holds(pNode->GetName().GetString())) return reason("the name of an element", pNode->GetName().GetString());
    for (const CXMLAttribute *a = pNode->GetFirstAttribute(); a; a = a->GetNext()) {
      if (holds(a->GetName())) return reason("an attribute name in " + element, a->GetName());
      if (holds(a->GetValueText())) return reason(std::string("the value of ") + a->GetName() + " in " + element, a->GetValueText());
    }
    if (holds(pNode->GetStoredText().GetString()))
      return reason(pNode->GetType() == XML_NODE_ELEMENT ? "the text of " + element : std::string("a text"),
                    pNode->GetStoredText().GetString());
    if (std::string inside = FindUnwritableText(pNode->GetFirstChild()); !inside.empty()) return inside;
  }
  return "";
}

}  // namespace

std::string UnwritableReason(const CXMLDocument &xml, const char *text, size_t length) {
  const size_t at = XMLFindControlCharacter(text, length);
  if (at == size_t(-1)) return "";
  std::string reason = FindUnwritableText(xml.GetRoot());
  return reason.empty() ? "it would hold " + ControlCharacter(text[at]) : reason;
}

bool IsReportEncoding(const char *name) {
  static const char *const kNames[] = {"UTF-8",      "UTF8",   "US-ASCII",     "ASCII",  "ISO-8859-1",
                                       "ISO_8859-1", "latin1", "windows-1252", "cp1252"};
  if (!name) return false;
  for (const char *known : kNames)
    if (strcasecmp(name, known) == 0) return true;
  return false;
}

bool ParseReportText(std::string &text, CXMLDocument &xml, std::string *pFault) {
  // The parser works on a NUL-terminated text: a NUL inside the file would
  // cut it short, so such a file is not a report.
  if (const size_t nul = text.find('\0'); nul != std::string::npos) {
    if (pFault) *pFault = At(PositionIn(text, nul), "a NUL byte");
    return false;
  }
  BOOL parsed = FALSE;
  try {
    CXMLTextSource source;
    if (!source.SetText(text.c_str())) ThrowMemoryException();
    std::string().swap(text);
    parsed = xml.Parse(source);
  } catch (const CString &) {
    throw;
  } catch (...) {
    if (pFault) *pFault = "it could not be read whole (out of memory)";
    return false;
  }
  const CXMLElement *pUnclosed = FindUnclosedElement(xml.GetRoot());
  if (parsed && !xml.HasError() && !pUnclosed && !xml.HasMalformedData()) return true;
  if (pFault) *pFault = FaultOf(xml, pUnclosed);
  return false;
}
