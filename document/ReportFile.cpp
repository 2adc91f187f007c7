#include "ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
bool HasUnclosedElement(const CXMLElement *pRoot) {
  const CXMLElement *p = pRoot;
  while (p) {
    if (p->GetType() == XML_NODE_ELEMENT && p->EndedWithData()) return true;
    if (p->GetFirstChild()) {
      p = p->GetFirstChild();
      continue;
    }
    while (p && p != pRoot && !p->GetNextSibling()) p = p->GetParent();
    p = p && p != pRoot ? p->GetNextSibling() : nullptr;
  }
  return false;
}

}  // namespace

bool ParseReportText(std::string &text, CXMLDocument &xml) {
  // The parser works on a NUL-terminated text: a NUL inside the file would
  // cut it short, so such a file is not a report.
  if (text.find('\0') != std::string::npos) return false;
  BOOL parsed = FALSE;
  try {
    CXMLTextSource source;
    if (!source.SetText(text.c_str())) ThrowMemoryException();
    std::string().swap(text);
    parsed = xml.Parse(source);
  } catch (const CString &) {
    throw;
  } catch (...) {
    return false;
  }
  return parsed && !xml.HasError() && !HasUnclosedElement(xml.GetRoot()) && !xml.HasMalformedData();
}
