// The node tree: building, lookup, attributes and text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <strings.h>
#include <utility>

#include "XMLArena.h"
#include "XMLDocument.h"

namespace {

// Builds, changes, searches and tears down the element tree. Nodes and attributes hang in singly
// linked lists with head and tail pointers, so appending is direct while unlinking walks the list.
// Each object carries a flag telling whether it lies in an arena, and an attribute has a second
// one for its text block; deletion obeys both, so arena and heap objects can share a tree.
// Creation runs through NewNode and AddAttribute, which the parser calls with an arena and the
// editing methods without. Text is stored escaped and decoded by GetText.
bool HasSpecial(const char *psz) { return strpbrk(psz, "&\"<>'\r") != nullptr; }

// A node without a name matches nothing, not even an empty name, so an empty path part finds no
// child.
bool NameIs(const CXMLElement *node, std::string_view name) {
  const CXMLString &n = node->GetName();
  return !n.IsEmpty() && std::string_view(n.GetString(), static_cast<size_t>(n.GetLength())) == name;
}

// The search begins with the node passed in; callers hand over a first child or a next sibling.
CXMLElement *FirstNamed(CXMLElement *node, std::string_view name) {
  for (; node; node = node->GetNextSibling())
    if (NameIs(node, name))
      return node;
  return nullptr;
}

// Siblings are deleted one after the other, not recursively.
template <class T> void DeleteChain(T *node, T *T::*next) {
  while (node) {
    // Read before the delete, which ends the node's life. Children go through the destructor, so
    // recursion is as deep as the nesting, not as long as the sibling list.
    T *following = node->*next;
    delete node;
    node = following;
  }
}

} // namespace

// ---------------------------------------------------------------- attribute

CXMLAttribute::~CXMLAttribute() {
  if (!m_bBlockInArena)
    free(m_pszName);
}

void CXMLAttribute::operator delete(CXMLAttribute *p, std::destroying_delete_t) {
  // The flag must be read before the destructor runs. An arena object is destroyed but its memory
  // is left to the arena, so callers can write a plain delete for either kind.
  bool inArena = p->m_bInArena;
  p->~CXMLAttribute();
  if (!inArena)
    ::operator delete(p);
}

// Name and value share one block, each with its own terminator: "id" and "7" take 2 + 1 + 2 = 5
// bytes, the value starting at offset 3. On failure the attribute keeps its former texts.
bool CXMLAttribute::Store(CXMLArena *pArena, const char *pchName, size_t nameLength,
                          const char *pchValue, size_t valueLength) {
  // With both lengths bounded this way, the sum plus the two terminators cannot wrap around.
  if (nameLength > SIZE_MAX / 2 - 1 || valueLength > SIZE_MAX / 2 - 1)
    return false;
  size_t size = nameLength + valueLength + 2;
  char *block = pArena ? pArena->AllocateText(size) : static_cast<char *>(malloc(size));
  if (!block)
    return false;
  memcpy(block, pchName, nameLength);
  block[nameLength] = 0;
  memcpy(block + nameLength + 1, pchValue, valueLength);
  block[size - 1] = 0;
  // The old block goes only after the copying, so the new texts may point into it. An arena block
  // is just dropped.
  if (!m_bBlockInArena)
    free(m_pszName);
  m_pszName = block;
  m_pszValue = block + nameLength + 1;
  m_bBlockInArena = pArena != nullptr;
  return true;
}

bool CXMLAttribute::Set(const char *pszName, const char *pszValue) {
  pszName = pszName ? pszName : "";
  pszValue = pszValue ? pszValue : "";
  // The new block comes from the heap even when the attribute object lies in an arena, which is
  // why the block has a flag of its own.
  return Store(nullptr, pszName, strlen(pszName), pszValue, strlen(pszValue));
}

bool CXMLAttribute::CopyFrom(const CXMLAttribute &src) {
  return this == &src || Set(src.GetName(), src.GetValueText());
}

void CXMLAttribute::GetValue(CXMLString &out) const { out = GetValueText(); }

// Text that starts with no number gives 0, and anything behind the number is ignored.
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
  // Keeps the low 16 bits: "70000" gives 70000 - 65536 = 4464.
  out = static_cast<SHORT>(static_cast<USHORT>(value));
}

// ---------------------------------------------------------------- element

CXMLElement::~CXMLElement() {
  DeleteChildren();
  DeleteAttributes();
}

void CXMLElement::operator delete(CXMLElement *p, std::destroying_delete_t) {
  bool inArena = p->m_bInArena;
  p->~CXMLElement();
  if (!inArena)
    ::operator delete(p);
}

CXMLElement *CXMLElement::CreateNode(CXMLElement *pParent, int type, CXMLDocument *pDoc) {
  return NewNode(nullptr, pParent, type, pDoc);
}

// Returns null when memory runs out, with the parent unchanged. A given pDoc wins; without one the
// node takes its parent's document.
CXMLElement *CXMLElement::NewNode(CXMLArena *pArena, CXMLElement *pParent, int type,
                                  CXMLDocument *pDoc) {
  void *place = pArena ? pArena->Allocate(sizeof(CXMLElement))
                       : ::operator new(sizeof(CXMLElement), std::nothrow);
  if (!place)
    return nullptr;
  CXMLElement *node = new (place) CXMLElement;
  node->m_bInArena = pArena != nullptr;
  node->SetType(type);
  node->m_pDocument = (pParent && !pDoc) ? pParent->m_pDocument : pDoc;
  if (pParent)
    pParent->AppendChild(node);
  return node;
}

// The child must not be in another list: its sibling link is overwritten, which would cut that
// list short.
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
  // For example, "a<b" becomes "a&lt;b" here and is stored as "a&amp;lt;b". GetText of this text
  // node gives "a&lt;b", and its parent's GetText decodes that again to "a<b".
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
  // Escaped into a separate string first, so pszText may point into m_text.
  CXMLString escaped;
  XMLEscape(pszText, static_cast<int>(strlen(pszText)), escaped);
  m_text = std::move(escaped);
}

// Unlinks and deletes a direct child with its whole subtree. A pointer that is not in the list is
// only compared, and nothing changes.
void CXMLElement::RemoveChild(CXMLElement *pChild) {
  if (!pChild)
    return;
  CXMLElement *previous = nullptr;
  bool found = false;
  // The walk goes on past the match, so that previous ends at the last remaining child: removing C
  // from A, B, C leaves it at B, and removing an only child leaves it null.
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

// Type, document, parent and sibling link stay, so a cleared node keeps its place in the tree.
void CXMLElement::Clear() {
  m_bComplete = m_bEndedWithData = false;
  DeleteChildren();
  DeleteAttributes();
  m_name.Empty();
  m_text.Empty();
  m_bTextDecoded = false;
}

// Copies the content and the subtree but not the document or the place in the tree. A failure
// while copying leaves this element cleared.
bool CXMLElement::CopyFrom(const CXMLElement &src) {
  if (&src == this)
    return true;
  for (const CXMLElement *up = src.m_pParent; up; up = up->m_pParent) {
    if (up == this) { // src would go with our own children: copy it first
      CXMLElement detached;
      // If the detached copy fails, this element has not been touched yet.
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
  // Copies are linked directly, not through AddAttribute, so its version rule is not applied
  // again.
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
    // The element type is provisional: the recursive copy sets the source's type.
    CXMLElement *copy = CreateNode(this, XML_NODE_ELEMENT, nullptr);
    if (!copy || !copy->CopyFrom(*c)) {
      Clear();
      return false;
    }
  }
  return true;
}

// Appends without looking for an equal name. FindAttribute takes the first match, so an earlier
// attribute of that name still answers lookups.
BOOL CXMLElement::SetAttribute(const char *pszName, const char *pszValue) {
  pszName = pszName ? pszName : "";
  pszValue = pszValue ? pszValue : "";
  return AddAttribute(nullptr, pszName, strlen(pszName), pszValue, strlen(pszValue));
}

// The rules apply to the texts as stored: a zero byte inside ends them.
BOOL CXMLElement::AddAttribute(CXMLArena *pArena, const char *pchName, size_t nameLength,
                               const char *pchValue, size_t valueLength) {
  void *place = pArena ? pArena->Allocate(sizeof(CXMLAttribute))
                       : ::operator new(sizeof(CXMLAttribute), std::nothrow);
  if (!place)
    return FALSE;
  CXMLAttribute *attr = new (place) CXMLAttribute;
  attr->m_bInArena = pArena != nullptr;
  if (!attr->Store(pArena, pchName, nameLength, pchValue, valueLength)) {
    delete attr;
    return FALSE;
  }
  const char *value = attr->m_pszValue;
  // On a node without a parent, a version that is empty or a single character other than '-' is
  // refused: "1.0" passes, "1" does not. The parser's RefusedAttribute relies on this rule for its
  // message.
  if (!m_pParent && strcmp(attr->m_pszName, "version") == 0 &&
      (!value[0] || (!value[1] && value[0] != '-'))) {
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
  // Seventeen digits always identify a double; fewer are tried first, so 0.1 is stored as "0.1".
  // NaN equals nothing and keeps the first text.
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

// Added at the end like any attribute, then moved to the head.
BOOL CXMLElement::AddNamespace(const char *pszURI) {
  pszURI = pszURI ? pszURI : "";
  // The old tail is remembered because the list has no backward links. If it is null, the new
  // attribute is already the head.
  CXMLAttribute *before = m_pLastAttribute;
  if (!AddAttribute(nullptr, "xmlns", 5, pszURI, strlen(pszURI)))
    return FALSE;
  CXMLAttribute *attr = m_pLastAttribute;
  if (before) {
    before->m_pNext = nullptr;
    m_pLastAttribute = before;
    attr->m_pNext = m_pFirstAttribute;
    m_pFirstAttribute = attr;
  }
  return TRUE;
}

// Added at the end like any attribute, then moved behind the one named.
BOOL CXMLElement::SetAttributeAfter(const char *pszAfter, const char *pszName, const char *pszValue) {
  // Looked up before the new attribute is added, so that one cannot be its own anchor. When
  // nothing is found, the new attribute stays at the end.
  CXMLAttribute *after = FindAttribute(pszAfter);
  if (!SetAttribute(pszName, pszValue))
    return FALSE;
  CXMLAttribute *attr = m_pLastAttribute;
  if (after && after != attr && after->m_pNext != attr) {
    // With A, B, C and N added after A, the walk stops at C, which becomes the tail, and the order
    // is A, N, B, C.
    CXMLAttribute *before = after;
    while (before->m_pNext != attr)
      before = before->m_pNext;
    before->m_pNext = nullptr;
    m_pLastAttribute = before;
    attr->m_pNext = after->m_pNext;
    after->m_pNext = attr;
  }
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

// The result points into the attribute's own block and is valid only until that attribute is set
// again or deleted.
const char *CXMLElement::GetAttribute(const char *pszName, const char *pszDefault) const {
  const CXMLAttribute *a = FindAttribute(pszName);
  return a ? a->GetValueText() : pszDefault;
}

BOOL XmlIsTrue(const char *pszText) {
  return pszText && (strcasecmp(pszText, "true") == 0 || strcmp(pszText, "1") == 0) ? 1 : 0;
}

BOOL CXMLElement::GetFlagAttribute(const char *pszName, BOOL bDefault) const {
  const CXMLAttribute *a = FindAttribute(pszName);
  // The default counts only when the attribute is absent: "off" gives 0 even with a default of
  // TRUE.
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

// The part before the last dot is resolved by FindChild, and only the last name is counted.
// "Items.Item(3)" counts every Item under the first Items; a path without a dot is compared whole,
// parentheses included.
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

// Joins the node's own text and that of all its children, whatever their type, in order. Each
// level decodes once more, so a grandchild's text is decoded three times. XMLDecode appends, hence
// the emptying first.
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
  // Passes the node's name and positions, so a caller that also clears the node must report first.
  // Without a document the message is dropped.
  if (m_pDocument)
    m_pDocument->SetError(m_name, m_start, m_current, pszMessage);
}
