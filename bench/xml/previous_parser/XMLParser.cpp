// The recursive parser: every node reads its own tag from the shared text
// source and then its children, stopping at the first error, which the
// innermost node records in the document.
#include <cstring>
#include <string_view>
#include <strings.h>

#include "XMLArena.h"
#include "XMLDocument.h"

using std::string_view;

namespace {

const char kNoMoreBytes[] =
    "There are no more bytes to parse. We ran out of bytes before we ran out of XML.";
const char kUnknownType[] = "Type of element is unknown. Could not parse element data.";
const char kNoTerminator[] = "Could not find terminator. Premature end of data encountered.";
const char kBadTag[] = "Internal error: Could not parse tag.";
const char kNoElement[] = "Internal error: Could not create new element.";
const char kOverlapping[] = "Overlapping tags detected.";
const char kTooDeep[] = "Elements are nested too deeply (more than 512 levels below the declaration).";
const char kNoMemory[] = "Can't allocate memory.";
const char kNoDecl[] = "Can't find beginning-of-XML tag (<?xml).";
const char kNoDeclAnyCase[] = "Can't find beginning-of-XML tag (<?xml) regardless of case.";
const char kNoDeclEnd[] = "Can't find the end of the end of the beginning-of-XML tag (?>).";

static_assert(kXMLMaxDepth == 512, "kTooDeep names the limit");

constexpr string_view kCDataOpen = "<![CDATA[";
constexpr string_view kCDataClose = "]]>";
constexpr string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsTrimSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Tags and values are short: these scan byte by byte, where the standard
// finds call memchr (find_first_of once per character).
bool IsBlank(string_view s) {
  for (char c : s)
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0))
      return false;
  return true;
}

size_t FindChar(string_view s, char c) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == c)
      return i;
  return string_view::npos;
}

size_t FindTagSpace(string_view s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')
      return i;
  return string_view::npos;
}

string_view TrimLeft(string_view s) {
  while (!s.empty() && IsTrimSpace(s.front()))
    s.remove_prefix(1);
  return s;
}

string_view Trim(string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && IsTrimSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

void Assign(CXMLString &out, string_view s) {
  out.Truncate(0);
  out.Append(s.data(), static_cast<int>(s.size()));
}

bool Equals(const CXMLString &a, string_view b) {
  return string_view(a.GetString(), static_cast<size_t>(a.GetLength())) == b;
}

bool StartsAt(const CXMLTextSource &src, size_t offset, string_view what) {
  size_t length = static_cast<size_t>(src.GetLength());
  return offset <= length && length - offset >= what.size() &&
         memcmp(src.GetData() + offset, what.data(), what.size()) == 0;
}

} // namespace

// One parse over one text source. End tags and folded texts are read into
// scratch nodes that never join the tree, and attribute texts into scratch
// strings. A document's parse puts its nodes, attributes, names and texts
// in the document's arena, so that a large document costs a few large
// allocations.
class CXMLParser {
public:
  explicit CXMLParser(CXMLTextSource &src) : m_src(src) {}
  BOOL ParseDocument(CXMLDocument &doc);
  BOOL ParseNode(CXMLElement &node, const CXMLPosition &start, int depth);

private:
  BOOL ParseText(CXMLElement &node);
  BOOL ParseChildren(CXMLElement &node, int depth);
  BOOL ParseChild(CXMLElement &node, bool fold, int depth);
  bool ParseTag(CXMLElement &node, string_view tag);
  bool ParseCDATA(CXMLElement &node, string_view tag);
  bool ParseAttributes(CXMLElement &node, string_view rest);
  bool AddAttribute(CXMLElement &node, string_view name, string_view value);
  void FoldText(CXMLElement &node, CXMLElement &child);
  void NoteTopLevel(const CXMLElement &child);
  static void NoteMalformed(const CXMLElement &node);
  void Decode(const CXMLElement &node, const char *pch, size_t count);
  static CXMLElement &Fresh(CXMLElement &scratch, CXMLElement &parent, int type);
  CXMLArena *ArenaOf(const CXMLElement &node) const { return node.m_bInArena ? m_pArena : nullptr; }
  void Keep(const CXMLElement &node, CXMLString &field, string_view text);

  CXMLTextSource &m_src;
  CXMLArena *m_pArena = nullptr; // only while parsing a document
  bool m_bRootSeen = false;      // the declaration's first element was read
  CXMLElement m_endTag;
  CXMLElement m_text;
  CXMLString m_decoded;
};

BOOL CXMLDocument::Parse(CXMLTextSource &source) { return CXMLParser(source).ParseDocument(*this); }

BOOL CXMLElement::Parse(const CXMLPosition &start, CXMLTextSource &source) {
  int depth = 0;
  for (const CXMLElement *up = m_pParent; up; up = up->m_pParent)
    ++depth;
  return CXMLParser(source).ParseNode(*this, start, depth);
}

BOOL CXMLParser::ParseDocument(CXMLDocument &doc) {
  doc.ClearError();
  doc.DeleteNodes();
  doc.m_bMalformed = false;
  const CXMLPosition origin;
  doc.m_pRoot = CXMLElement::CreateNode(nullptr, XML_NODE_DECLARATION, &doc);
  if (!doc.m_pRoot) {
    doc.SetError(nullptr, origin, origin, kNoMemory);
    return FALSE;
  }
  m_pArena = doc.GetArena();
  DWORD flags = doc.GetFlags();
  CXMLPosition found;
  if (!m_src.FindString(origin, "<?xml", found)) {
    if (flags & XML_FLAG_NO_DECL) {
      found = origin;
    } else if (!(flags & XML_FLAG_DECL_ANY_CASE)) {
      doc.SetError(nullptr, origin, origin, kNoDecl);
      return FALSE;
    } else if (!m_src.FindStringNoCase(origin, "<?xml", found)) {
      doc.SetError(nullptr, origin, origin, kNoDeclAnyCase);
      return FALSE;
    }
  }
  // Only a byte-order mark may stand before the declaration.
  if (found.offset != 0 &&
      !(found.offset == kByteOrderMark.size() && StartsAt(m_src, 0, kByteOrderMark)))
    doc.m_bMalformed = true;
  CXMLPosition end;
  if (!m_src.FindString(found, "?>", end) && !(flags & XML_FLAG_NO_DECL)) {
    doc.SetError(nullptr, origin, origin, kNoDeclEnd);
    return FALSE;
  }
  return ParseNode(*doc.m_pRoot, found, 0);
}

BOOL CXMLParser::ParseNode(CXMLElement &node, const CXMLPosition &start, int depth) {
  node.m_bComplete = node.m_bBlankText = node.m_bSelfClosed = node.m_bEndedWithData = false;
  node.DeleteChildren();
  node.DeleteAttributes();
  node.m_name.Truncate(0);
  node.m_text.Truncate(0);
  node.m_bTextDecoded = false;
  const size_t length = static_cast<size_t>(m_src.GetLength());
  if (node.m_current.offset >= length || start.offset >= length) {
    node.ReportError(kNoMoreBytes);
    return FALSE;
  }
  if (node.m_type == XML_NODE_NONE) {
    node.ReportError(kUnknownType);
    return FALSE;
  }
  node.m_start = node.m_current = start;
  if (node.m_type == XML_NODE_TEXT)
    return ParseText(node);

  size_t offset = start.offset;
  string_view terminator = ">";
  if (StartsAt(m_src, offset + 1, "!--"))
    terminator = "-->";
  else if (StartsAt(m_src, offset + 1, kCDataOpen.substr(1)))
    terminator = kCDataClose;
  size_t end = m_src.ReadUntilSpan(node.m_current, terminator.data(), terminator.size());
  if (!end) {
    node.ReportError(kNoTerminator);
    return FALSE;
  }
  if (!ParseTag(node, string_view(m_src.GetData() + offset, end - offset))) {
    node.ReportError(kBadTag);
    node.Clear();
    return FALSE;
  }
  // Only the declaration holds the document: a processing instruction
  // below it holds nothing, or it would take in its siblings and the "?>"
  // it is written with would not read back. Nor is it a second declaration.
  if (node.m_type == XML_NODE_DECLARATION && depth > 0) {
    node.m_bSelfClosed = true;
    if (node.m_name.GetLength() == 3 && strncasecmp(node.m_name.GetString(), "xml", 3) == 0)
      NoteMalformed(node);
  }
  if (node.m_bSelfClosed) {
    node.m_bComplete = true;
    return TRUE;
  }
  // Nesting is bounded so that a crafted file cannot exhaust the stack.
  if (depth > kXMLMaxDepth) {
    node.ReportError(kTooDeep);
    node.Clear();
    return FALSE;
  }
  return ParseChildren(node, depth);
}

// Text runs up to the next '<'; a text that runs to the end is kept whole.
BOOL CXMLParser::ParseText(CXMLElement &node) {
  const char *data = m_src.GetData();
  size_t length = static_cast<size_t>(m_src.GetLength());
  size_t offset = node.m_current.offset;
  const void *lt = memchr(data + offset, '<', length - offset);
  size_t end = lt ? static_cast<size_t>(static_cast<const char *>(lt) - data) : length;
  string_view text(data + offset, end - offset);
  node.m_bBlankText = IsBlank(text);
  // A blank text that is folded leaves nothing behind, so it is not kept.
  if (!(node.m_bBlankText && &node == &m_text))
    Keep(node, node.m_text, lt ? Trim(text) : text);
  // A kept text is decoded when it is read, a folded one by FoldText: here
  // only its references are checked.
  if (&node != &m_text && memchr(text.data(), '&', text.size()))
    Decode(node, text.data(), text.size());
  m_src.Advance(node.m_current, end);
  return TRUE;
}

BOOL CXMLParser::ParseChildren(CXMLElement &node, int depth) {
  const CXMLDocument *doc = node.m_pDocument;
  const bool fold = doc && (doc->GetFlags() & XML_FLAG_FOLD_TEXT);
  const size_t length = static_cast<size_t>(m_src.GetLength());
  while (!node.m_bComplete) {
    if (node.m_current.offset >= length) {
      node.m_bComplete = true; // an element may end with the data
      node.m_bEndedWithData = true;
      return TRUE;
    }
    if (!ParseChild(node, fold, depth))
      return FALSE;
  }
  return TRUE;
}

// A scratch node reads as a child of the parent (an attribute named
// "version" on an end tag is no top-level declaration), yet the parent
// never lists it.
CXMLElement &CXMLParser::Fresh(CXMLElement &scratch, CXMLElement &parent, int type) {
  scratch.m_pDocument = parent.m_pDocument;
  scratch.m_pParent = &parent;
  scratch.m_type = type;
  scratch.m_current = CXMLPosition{};
  return scratch;
}

// One child: an element or text stays in the tree, a folded text goes into
// the node's own text, an end tag completes the node when it matches.
BOOL CXMLParser::ParseChild(CXMLElement &node, bool fold, int depth) {
  const size_t offset = node.m_current.offset;
  const bool tag = m_src.GetChar(offset) == '<';
  const bool endTag = tag && m_src.GetChar(offset + 1) == '/';
  CXMLElement *child = nullptr;
  if (endTag) {
    child = &Fresh(m_endTag, node, XML_NODE_ELEMENT);
  } else if (!tag && fold) {
    child = &Fresh(m_text, node, XML_NODE_TEXT);
  } else {
    child = CXMLElement::NewNode(m_pArena, nullptr, tag ? XML_NODE_ELEMENT : XML_NODE_TEXT,
                                 node.m_pDocument);
    if (!child) {
      node.ReportError(kNoElement);
      node.Clear();
      return FALSE;
    }
    node.AppendChild(child);
  }
  if (!ParseNode(*child, node.m_current, depth + 1)) {
    if (child != &m_endTag && child != &m_text)
      node.RemoveChild(child);
    return FALSE;
  }
  node.m_current = child->m_current;
  if (node.m_pDocument && &node == node.m_pDocument->m_pRoot && node.m_type == XML_NODE_DECLARATION)
    NoteTopLevel(*child);
  if (child == &m_text) {
    FoldText(node, m_text);
  } else if (child == &m_endTag) {
    const CXMLString &name = m_endTag.m_name;
    bool matches = Equals(node.m_name, Trim(string_view(name.GetString() + 1,
                                                        static_cast<size_t>(name.GetLength() - 1))));
    if (!matches) {
      node.ReportError(kOverlapping);
      node.Clear();
      return FALSE;
    }
    node.m_bComplete = true;
  }
  return TRUE;
}

// A document holds one element. Around it only blanks, comments and
// processing instructions may stand beside the declaration, and a markup
// declaration (DOCTYPE) before it.
void CXMLParser::NoteTopLevel(const CXMLElement &child) {
  const int type = child.GetType();
  bool allowed;
  if (&child == &m_endTag) {
    allowed = false;
  } else if (type == XML_NODE_ELEMENT) {
    allowed = !m_bRootSeen;
    m_bRootSeen = true;
  } else {
    allowed = child.m_bBlankText || type == XML_NODE_COMMENT || type == XML_NODE_DECLARATION ||
              (type == XML_NODE_MARKUP && !m_bRootSeen);
  }
  if (!allowed)
    NoteMalformed(child);
}

void CXMLParser::NoteMalformed(const CXMLElement &node) {
  if (node.m_pDocument)
    node.m_pDocument->m_bMalformed = true;
}

// Decodes into m_decoded; a refused reference marks the document.
void CXMLParser::Decode(const CXMLElement &node, const char *pch, size_t count) {
  m_decoded.Truncate(0);
  if (!XMLDecode(pch, static_cast<int>(count), m_decoded))
    NoteMalformed(node);
}

// The last non-blank text child wins.
void CXMLParser::FoldText(CXMLElement &node, CXMLElement &child) {
  if (child.m_bBlankText)
    return;
  const CXMLString *text = &child.m_text;
  if (text->Find('&') >= 0) {
    Decode(node, text->GetString(), static_cast<size_t>(text->GetLength()));
    text = &m_decoded;
  }
  Keep(node, node.m_text, string_view(text->GetString(), static_cast<size_t>(text->GetLength())));
  node.m_bTextDecoded = true;
}

// An arena node's names and texts are copied into the arena; a scratch
// node's strings keep their buffers from one use to the next.
void CXMLParser::Keep(const CXMLElement &node, CXMLString &field, string_view text) {
  CXMLArena *arena = ArenaOf(node);
  if (!arena || text.empty()) {
    Assign(field, text);
    return;
  }
  char *copy = arena->Copy(text.data(), text.size());
  if (copy)
    field.Borrow(copy, static_cast<int>(text.size()));
  else
    field.Empty(); // as a failed allocation leaves a string
}

bool CXMLParser::ParseTag(CXMLElement &node, string_view tag) {
  node.m_bSelfClosed = false;
  if (tag.size() > kCDataOpen.size() && tag.substr(0, kCDataOpen.size()) == kCDataOpen) {
    bool ok = ParseCDATA(node, tag);
    node.m_bSelfClosed = true;
    return ok;
  }
  size_t ws = FindTagSpace(tag);
  string_view name = tag.substr(0, ws);
  if (!name.empty() && name.front() == '<')
    name.remove_prefix(1);
  if (ws == string_view::npos) {
    if (!name.empty() && name.back() == '>')
      name.remove_suffix(1);
    name = Trim(name);
    if (!name.empty() && name.front() == '/') {
      node.m_bSelfClosed = true; // an end tag
    } else if (!name.empty() && name.back() == '/') {
      node.m_bSelfClosed = true;
      name.remove_suffix(1);
    }
  } else {
    name = Trim(name);
    // An end tag is complete in itself, also with blanks before its '>';
    // read as an open element it would swallow the rest of the document.
    if (!name.empty() && name.front() == '/')
      node.m_bSelfClosed = true;
  }
  string_view rest = ws == string_view::npos ? tag : tag.substr(ws + 1);

  if (!name.empty() && name.front() == '!') {
    if (name.size() < 3)
      return false;
    if (name.substr(0, 3) == "!--") {
      string_view body = tag.substr(4);
      size_t close = body.find("-->");
      if (close == string_view::npos)
        return false;
      node.m_type = XML_NODE_COMMENT;
      string_view text = body.substr(0, close);
      // "--" ends a comment and nothing else.
      if (text.find("--") != string_view::npos || (!text.empty() && text.back() == '-'))
        NoteMalformed(node);
      Keep(node, node.m_text, text);
      node.m_bSelfClosed = true;
      return true;
    }
    if (!(name[1] == '[' && (name[2] == 'C' || name[2] == 'c'))) {
      node.m_type = XML_NODE_MARKUP;
      node.m_bSelfClosed = true;
      Keep(node, node.m_name, name.substr(1));
      string_view text = ws == string_view::npos ? string_view() : rest;
      if (!text.empty() && text.back() == '>')
        text.remove_suffix(1);
      Keep(node, node.m_text, text);
      return true;
    }
    if (name.size() < kCDataOpen.size())
      return false;
    node.m_type = XML_NODE_MARKUP;
    node.m_bSelfClosed = true;
  } else if (!name.empty() && name.front() == '?') {
    node.m_type = XML_NODE_DECLARATION;
    name.remove_prefix(1);
  } else {
    node.m_type = XML_NODE_ELEMENT;
  }
  Keep(node, node.m_name, name);
  if (rest.size() > 1 && rest[rest.size() - 2] == '/')
    node.m_bSelfClosed = true;
  return rest.size() <= 1 || ParseAttributes(node, rest);
}

// Values are quoted with either quote; the tag ended at its first '>', so
// a value without its closing quote runs to the end of the tag.
bool CXMLParser::ParseAttributes(CXMLElement &node, string_view rest) {
  for (;;) {
    size_t eq = FindChar(rest, '=');
    if (eq == string_view::npos)
      return true;
    string_view name = Trim(rest.substr(0, eq));
    rest = TrimLeft(rest.substr(eq + 1));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\''))
      return false;
    char quote = rest.front();
    rest.remove_prefix(1);
    size_t close = FindChar(rest, quote);
    if (close != string_view::npos) {
      if (!AddAttribute(node, name, rest.substr(0, close)))
        return false;
      rest = TrimLeft(rest.substr(close + 1));
      if (rest.size() <= 1)
        return true;
      continue;
    }
    string_view value = rest;
    if (value.empty() || value.back() != '>')
      return false;
    value.remove_suffix(1);
    if (node.m_type == XML_NODE_DECLARATION) {
      if (value.empty() || value.back() != '?')
        return false;
      value.remove_suffix(1);
    } else if (!value.empty() && value.back() == '/') {
      node.m_bSelfClosed = true;
      value.remove_suffix(1);
    }
    return value.empty() || AddAttribute(node, name, value);
  }
}

bool CXMLParser::AddAttribute(CXMLElement &node, string_view name, string_view value) {
  if (FindChar(value, '&') != string_view::npos) {
    Decode(node, value.data(), value.size());
    value = string_view(m_decoded.GetString(), static_cast<size_t>(m_decoded.GetLength()));
  }
  return node.AddAttribute(ArenaOf(node), name.data(), name.size(), value.data(), value.size()) !=
         FALSE;
}

// The section ends at the first "]]>" that is not followed by another: the
// writer doubles every "]]>" of the text.
bool CXMLParser::ParseCDATA(CXMLElement &node, string_view tag) {
  if (tag.size() < kCDataOpen.size() + kCDataClose.size() ||
      tag.substr(tag.size() - kCDataClose.size()) != kCDataClose)
    return false;
  node.m_type = XML_NODE_CDATA;
  node.m_name = "[CDATA[";
  CXMLString &text = node.m_text;
  Assign(text, tag.substr(kCDataOpen.size(), tag.size() - kCDataOpen.size() - kCDataClose.size()));
  const char *data = m_src.GetData();
  size_t length = static_cast<size_t>(m_src.GetLength());
  size_t pos = node.m_current.offset;
  bool closed = true;
  while (StartsAt(m_src, pos, kCDataClose)) {
    text.Append(kCDataClose.data(), 3);
    pos += kCDataClose.size();
    const void *hit = memmem(data + pos, length - pos, kCDataClose.data(), kCDataClose.size());
    if (!hit) {
      pos = length;
      closed = false;
      break;
    }
    size_t close = static_cast<size_t>(static_cast<const char *>(hit) - data);
    text.Append(data + pos, static_cast<int>(close - pos));
    pos = close + kCDataClose.size();
  }
  m_src.Advance(node.m_current, pos);
  return closed;
}
