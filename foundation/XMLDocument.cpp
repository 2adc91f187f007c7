// The document: its declaration node, dotted-path lookup, indentation and
// the error state of a parse.
#include "XMLDocument.h"

#include <cstring>

#include "XMLArena.h"

namespace {

constexpr int kErrorTextMax = 1023;

// Scans no further than the limit, so a 2000-character text keeps its first 1023; null leaves out
// empty.
void KeepAtMost(CXMLString &out, const char *psz) {
  out.Empty();
  if (psz)
    out.Append(psz, static_cast<int>(strnlen(psz, kErrorTextMax)));
}

} // namespace

CXMLDocument::CXMLDocument() {
  m_pRoot = CXMLElement::CreateNode(nullptr, XML_NODE_DECLARATION, this);
  if (!m_pRoot)
    return;
  m_pRoot->SetName("xml");
  // A half-built declaration is dropped whole, leaving a null root, which the lookups and the
  // encoding methods check for.
  if (!m_pRoot->SetAttribute("version", "1.0") || !m_pRoot->SetAttribute("standalone", "yes"))
    DeleteNodes();
}

CXMLDocument::~CXMLDocument() {
  ClearError();
  DeleteNodes();
}

void CXMLDocument::DeleteNodes() {
  for (CXMLElement *node = m_pRoot; node;) {
    // The link is read first because the node is gone after the delete.
    CXMLElement *next = node->GetNextSibling();
    delete node;
    node = next;
  }
  m_pRoot = nullptr;
  // Only the parser puts nodes in the arena, always below the tree's
  // top-level nodes, so none of them is left.
  delete m_pArena;
  m_pArena = nullptr;
}

// Made on first request and dropped by DeleteNodes, so a later tree starts with a new arena.
CXMLArena *CXMLDocument::GetArena() {
  if (!m_pArena)
    m_pArena = new (std::nothrow) CXMLArena;
  return m_pArena;
}

CXMLElement *CXMLDocument::FindElement(const char *pszPath) const {
  if (!m_pRoot || !pszPath)
    return nullptr;
  // Without this flag the path starts below the declaration node, whose own name is not part of
  // it.
  if (!(m_dwFlags & XML_FLAG_NO_DECL))
    return m_pRoot->FindChild(pszPath);
  const char *dot = strchr(pszPath, '.');
  size_t topLength = dot ? static_cast<size_t>(dot - pszPath) : strlen(pszPath);
  // For "report.page.title" the first 6 characters must equal a top-level name, and "page.title"
  // is then looked up below that node. The first node that matches decides: when its lookup finds
  // nothing, later siblings of the same name are not tried.
  for (CXMLElement *node = m_pRoot; node; node = node->GetNextSibling()) {
    const CXMLString &name = node->GetName();
    if (!name.IsEmpty() && static_cast<size_t>(name.GetLength()) == topLength &&
        memcmp(name.GetString(), pszPath, topLength) == 0)
      return dot ? node->FindChild(dot + 1) : node;
  }
  return nullptr;
}

const char *CXMLDocument::GetDeclaredEncoding() const {
  return m_pRoot && m_pRoot->GetType() == XML_NODE_DECLARATION ? m_pRoot->GetAttribute("encoding", nullptr) : nullptr;
}

BOOL CXMLDocument::SetDeclaredEncoding(const char *pszEncoding) {
  return m_pRoot && m_pRoot->SetAttributeAfter("version", "encoding", pszEncoding);
}

void CXMLDocument::GetIndent(BOOL &enabled, int &current, int &step) const {
  enabled = m_bIndent;
  current = m_nIndent;
  step = m_nIndentStep;
}

void CXMLDocument::SetIndent(BOOL enabled, int current, int step) {
  m_bIndent = enabled;
  m_nIndent = current;
  m_nIndentStep = step;
}

void CXMLDocument::SetError(const char *pszName, const CXMLPosition &start,
                            const CXMLPosition &current, const char *pszMessage) {
  // Keeps the earliest error, so reports that follow from it cannot overwrite its place and
  // message.
  if (m_bError)
    return;
  m_bError = true;
  m_errorStart = start;
  m_errorCurrent = current;
  KeepAtMost(m_errorName, pszName);
  KeepAtMost(m_errorMessage, pszMessage ? pszMessage : "");
}

// Lets SetError record again; the malformed-data marks are separate state and stay as they are.
void CXMLDocument::ClearError() {
  m_bError = false;
  m_errorStart = m_errorCurrent = CXMLPosition{};
  m_errorName.Empty();
  m_errorMessage.Empty();
}
