// The node tree: building, lookup, attributes and text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <strings.h>
#include <utility>

#include "XMLDocument.h"

namespace {

bool HasSpecial(const char *psz) { return strpbrk(psz, "&\"<>'") != nullptr; }

// Values never contain line breaks: CR LF becomes one blank, every other
// CR, LF and tab a blank of its own.
void FlattenValue(const char *pszValue, CXMLString &out) {
  for (const char *p = pszValue; *p; ++p) {
    if (*p == '\r' && p[1] == '\n') {
      out += ' ';
      ++p;
    } else {
      out += (*p == '\r' || *p == '\n' || *p == '\t') ? ' ' : *p;
    }
  }
}

bool NameIs(const CXMLElement *node, std::string_view name) {
  const CXMLString &n = node->GetName();
  return !n.IsEmpty() && std::string_view(n.GetString(), static_cast<size_t>(n.GetLength())) == name;
}

CXMLElement *FirstNamed(CXMLElement *node, std::string_view name) {
  for (; node; node = node->GetNextSibling())
    if (NameIs(node, name))
      return node;
  return nullptr;
}

// Siblings are deleted one after the other, not recursively.
template <class T> void DeleteChain(T *node, T *T::*next) {
  while (node) {
    T *following = node->*next;
    delete node;
    node = following;
  }
}

} // namespace

// ---------------------------------------------------------------- attribute

CXMLAttribute::~CXMLAttribute() { free(m_pszName); }

bool CXMLAttribute::Set(const char *pszName, const char *pszValue) {
  size_t nameLen = strlen(pszName ? pszName : "");
  size_t valueLen = strlen(pszValue ? pszValue : "");
  char *block = static_cast<char *>(malloc(nameLen + valueLen + 2));
  if (!block)
    return false;
  memcpy(block, pszName ? pszName : "", nameLen + 1);
  memcpy(block + nameLen + 1, pszValue ? pszValue : "", valueLen + 1);
  free(m_pszName);
  m_pszName = block;
  m_pszValue = block + nameLen + 1;
  return true;
}

bool CXMLAttribute::CopyFrom(const CXMLAttribute &src) {
  return this == &src || Set(src.GetName(), src.GetValueText());
}

void CXMLAttribute::GetValue(CXMLString &out) const { out = GetValueText(); }

void CXMLAttribute::GetValue(double &out) const { out = atof(GetValueText()); }

void CXMLAttribute::GetValue(float &out) const { out = static_cast<float>(atof(GetValueText())); }

// The 32-bit conversions of the original keep the low 32 bits of what the
// standard conversion gives.
void CXMLAttribute::GetValue(ULONG &out) const {
  out = static_cast<ULONG>(strtoul(GetValueText(), nullptr, 10));
}

void CXMLAttribute::GetValue(int &out) const {
  out = static_cast<int>(static_cast<ULONG>(strtol(GetValueText(), nullptr, 10)));
}

void CXMLAttribute::GetValue(SHORT &out) const {
  int value = 0;
  GetValue(value);
  out = static_cast<SHORT>(static_cast<USHORT>(value));
}

// ---------------------------------------------------------------- element

CXMLElement::~CXMLElement() {
  DeleteChildren();
  DeleteAttributes();
}

CXMLElement *CXMLElement::CreateNode(CXMLElement *pParent, int type, CXMLDocument *pDoc) {
  CXMLElement *node = new (std::nothrow) CXMLElement;
  if (!node)
    return nullptr;
  node->SetType(type);
  node->m_pDocument = (pParent && !pDoc) ? pParent->m_pDocument : pDoc;
  if (pParent)
    pParent->AppendChild(node);
  return node;
}

void CXMLElement::AppendChild(CXMLElement *pChild) {
  pChild->m_pParent = this;
  pChild->m_pNextSibling = nullptr;
  if (m_pLastChild)
    m_pLastChild->m_pNextSibling = pChild;
  else
    m_pFirstChild = pChild;
  m_pLastChild = pChild;
}

CXMLElement *CXMLElement::AddChild(const char *pszName) {
  if (!pszName || !*pszName)
    return nullptr;
  CXMLElement *child = CreateNode(this, XML_NODE_ELEMENT, nullptr);
  if (child)
    child->SetName(pszName);
  return child;
}

// A text with markup characters is escaped twice: once here, once by
// SetText. The parser's folding and GetText each decode once, so GetText of
// the element read back gives the original text.
CXMLElement *CXMLElement::AddText(const char *pszText) {
  CXMLElement *child = CreateNode(this, XML_NODE_TEXT, nullptr);
  if (!child || !pszText)
    return child;
  if (HasSpecial(pszText)) {
    CXMLString once;
    XMLEscape(pszText, static_cast<int>(strlen(pszText)), once);
    child->SetText(once, TRUE);
  } else {
    child->SetText(pszText, FALSE);
  }
  return child;
}

void CXMLElement::SetText(const char *pszText, BOOL bEscape) {
  m_bTextDecoded = false;
  if (!bEscape || !pszText) {
    m_text = pszText;
    return;
  }
  CXMLString escaped;
  XMLEscape(pszText, static_cast<int>(strlen(pszText)), escaped);
  m_text = std::move(escaped);
}

void CXMLElement::RemoveChild(CXMLElement *pChild) {
  if (!pChild)
    return;
  CXMLElement *previous = nullptr;
  bool found = false;
  for (CXMLElement *node = m_pFirstChild; node;) {
    CXMLElement *next = node->m_pNextSibling;
    if (node == pChild) {
      (previous ? previous->m_pNextSibling : m_pFirstChild) = next;
      found = true;
    } else {
      previous = node;
    }
    node = next;
  }
  if (!found)
    return;
  m_pLastChild = previous;
  delete pChild;
}

void CXMLElement::DeleteChildren() {
  DeleteChain(m_pFirstChild, &CXMLElement::m_pNextSibling);
  m_pFirstChild = m_pLastChild = nullptr;
}

void CXMLElement::DeleteAttributes() {
  DeleteChain(m_pFirstAttribute, &CXMLAttribute::m_pNext);
  m_pFirstAttribute = m_pLastAttribute = nullptr;
}

void CXMLElement::Clear() {
  m_bComplete = m_bEndedWithData = false;
  DeleteChildren();
  DeleteAttributes();
  m_name.Empty();
  m_text.Empty();
  m_bTextDecoded = false;
}

bool CXMLElement::CopyFrom(const CXMLElement &src) {
  if (&src == this)
    return true;
  for (const CXMLElement *up = src.m_pParent; up; up = up->m_pParent) {
    if (up == this) { // src would go with our own children: copy it first
      CXMLElement detached;
      return detached.CopyFrom(src) && CopyFrom(detached);
    }
  }
  Clear();
  m_name = src.m_name;
  m_text = src.m_text;
  m_bComplete = src.m_bComplete;
  m_bBlankText = src.m_bBlankText;
  m_bSelfClosed = src.m_bSelfClosed;
  m_bTextDecoded = src.m_bTextDecoded;
  m_type = src.m_type;
  for (const CXMLAttribute *a = src.m_pFirstAttribute; a; a = a->m_pNext) {
    CXMLAttribute *copy = new (std::nothrow) CXMLAttribute;
    if (!copy || !copy->CopyFrom(*a)) {
      delete copy;
      Clear();
      return false;
    }
    (m_pLastAttribute ? m_pLastAttribute->m_pNext : m_pFirstAttribute) = copy;
    m_pLastAttribute = copy;
  }
  for (const CXMLElement *c = src.m_pFirstChild; c; c = c->m_pNextSibling) {
    CXMLElement *copy = CreateNode(this, XML_NODE_ELEMENT, nullptr);
    if (!copy || !copy->CopyFrom(*c)) {
      Clear();
      return false;
    }
  }
  return true;
}

BOOL CXMLElement::SetAttribute(const char *pszName, const char *pszValue) {
  if (!pszValue)
    pszValue = "";
  CXMLString flattened;
  if (strpbrk(pszValue, "\r\n\t")) {
    FlattenValue(pszValue, flattened);
    pszValue = flattened;
  }
  if (!m_pParent && pszName && strcmp(pszName, "version") == 0 &&
      (!pszValue[0] || (!pszValue[1] && pszValue[0] != '-')))
    return FALSE;
  CXMLAttribute *attr = new (std::nothrow) CXMLAttribute;
  if (!attr || !attr->Set(pszName, pszValue)) {
    delete attr;
    return FALSE;
  }
  (m_pLastAttribute ? m_pLastAttribute->m_pNext : m_pFirstAttribute) = attr;
  m_pLastAttribute = attr;
  return TRUE;
}

BOOL CXMLElement::SetAttribute(const char *pszName, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return SetAttribute(pszName, text);
}

BOOL CXMLElement::SetAttribute(const char *pszName, unsigned value) {
  char text[16];
  snprintf(text, sizeof text, "%u", value);
  return SetAttribute(pszName, text);
}

// The shortest text that atof reads back to the same double.
BOOL CXMLElement::SetAttribute(const char *pszName, double value) {
  char text[32];
  snprintf(text, sizeof text, "%.17g", value);
  for (int digits = 1; digits < 17; ++digits) {
    char shorter[32];
    snprintf(shorter, sizeof shorter, "%.*g", digits, value);
    if (atof(shorter) == value) {
      memcpy(text, shorter, sizeof text);
      break;
    }
  }
  return SetAttribute(pszName, text);
}

BOOL CXMLElement::AddNamespace(const char *pszURI) {
  CXMLAttribute *attr = new (std::nothrow) CXMLAttribute;
  CXMLString value;
  FlattenValue(pszURI ? pszURI : "", value);
  if (!attr || !attr->Set("xmlns", value)) {
    delete attr;
    return FALSE;
  }
  attr->m_pNext = m_pFirstAttribute;
  m_pFirstAttribute = attr;
  if (!m_pLastAttribute)
    m_pLastAttribute = attr;
  return TRUE;
}

CXMLAttribute *CXMLElement::FindAttribute(const char *pszName) const {
  if (!pszName)
    return nullptr;
  for (CXMLAttribute *a = m_pFirstAttribute; a; a = a->m_pNext)
    if (strcmp(a->GetName(), pszName) == 0)
      return a;
  return nullptr;
}

const char *CXMLElement::GetAttribute(const char *pszName, const char *pszDefault) const {
  const CXMLAttribute *a = FindAttribute(pszName);
  return a ? a->GetValueText() : pszDefault;
}

BOOL XmlIsTrue(const char *pszText) {
  return pszText && (strcasecmp(pszText, "true") == 0 || strcmp(pszText, "1") == 0) ? 1 : 0;
}

BOOL CXMLElement::GetFlagAttribute(const char *pszName, BOOL bDefault) const {
  const CXMLAttribute *a = FindAttribute(pszName);
  return a ? XmlIsTrue(a->GetValueText()) : (bDefault ? 1 : 0);
}

int CXMLElement::GetAttributeCount() const {
  int n = 0;
  for (const CXMLAttribute *a = m_pFirstAttribute; a; a = a->m_pNext)
    ++n;
  return n;
}

int CXMLElement::GetChildCount() const {
  int n = 0;
  for (const CXMLElement *c = m_pFirstChild; c; c = c->m_pNextSibling)
    ++n;
  return n;
}

// Only the first child of each name on the way is followed.
CXMLElement *CXMLElement::FindChild(const char *pszPath) const {
  if (!pszPath)
    return nullptr;
  std::string_view path(pszPath);
  const CXMLElement *node = this;
  for (;;) {
    size_t dot = path.find('.');
    CXMLElement *child = FirstNamed(node->m_pFirstChild, path.substr(0, dot));
    if (!child || dot == std::string_view::npos)
      return child;
    node = child;
    path.remove_prefix(dot + 1);
  }
}

CXMLElement *CXMLElement::FindNextSibling(const char *pszName) const {
  return pszName ? FirstNamed(m_pNextSibling, pszName) : nullptr;
}

CXMLElement *CXMLElement::FindAncestor(const char *pszName) const {
  if (!pszName)
    return nullptr;
  for (CXMLElement *up = m_pParent; up; up = up->m_pParent)
    if (NameIs(up, pszName))
      return up;
  return nullptr;
}

int CXMLElement::CountChildren(const char *pszPath) const {
  if (!pszPath || !*pszPath)
    return 0;
  std::string_view path(pszPath);
  const CXMLElement *node = this;
  size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view last = path.substr(dot + 1);
    last = last.substr(0, last.find_first_of("()"));
    if (last.empty())
      return 0;
    CXMLString leading;
    leading.Append(pszPath, static_cast<int>(dot));
    node = FindChild(leading);
    if (!node)
      return 0;
    path = last;
  }
  int n = 0;
  for (const CXMLElement *c = node->m_pFirstChild; c; c = c->m_pNextSibling)
    n += NameIs(c, path) ? 1 : 0;
  return n;
}

void CXMLElement::GetText(CXMLString &out) const {
  out.Empty();
  if (!m_bBlankText)
    XMLDecode(m_text.GetString(), m_text.GetLength(), out);
  for (const CXMLElement *c = m_pFirstChild; c; c = c->m_pNextSibling) {
    CXMLString child;
    c->GetText(child);
    XMLDecode(child.GetString(), child.GetLength(), out);
  }
}

void CXMLElement::ReportError(const char *pszMessage) const {
  if (m_pDocument)
    m_pDocument->SetError(m_name, m_start, m_current, pszMessage);
}
