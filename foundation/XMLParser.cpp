// The recursive parser: every node reads its own tag from the shared text
// source and then its children, stopping at the first error, which the
// innermost node records in the document.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <strings.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "XMLArena.h"
#include "XMLDocument.h"
#include "XMLEscaping.h"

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
const char kOpenCDATA[] = "a CDATA section the file ends inside";
const char kUnclosedValue[] = "an attribute value without its closing quote";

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

// What a value's one scan notes besides its closing quote: a reference, a
// tab or line break (any byte below 0x20), a '<'.
enum : unsigned { kValueAmp = 1, kValueBlank = 2, kValueLess = 4 };

unsigned ValueByteKind(unsigned char c) { return c == '&' ? kValueAmp : c == '<' ? kValueLess : kValueBlank; }

// The closing quote's place in [p, end) (npos when the tag ends first), and
// in seen what stands before it. The text is readable up to limit: a value
// is read in blocks of 16 bytes, those beyond end masked off.
size_t ScanValue(const char *p, const char *end, const char *limit, char quote, unsigned &seen) {
  const char *const begin = p;
#ifdef __SSE2__
  const __m128i quotes = _mm_set1_epi8(quote), amps = _mm_set1_epi8('&'), less = _mm_set1_epi8('<');
  const __m128i last = _mm_set1_epi8(0x1F);
  for (; p < end && limit - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quotes), _mm_cmpeq_epi8(v, amps)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, less), _mm_cmpeq_epi8(_mm_min_epu8(v, last), v)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (end - p < 16)
      mask &= (1u << (end - p)) - 1;
    for (; mask; mask &= mask - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(mask));
      if (p[at] == quote)
        return static_cast<size_t>(p + at - begin);
      seen |= ValueByteKind(static_cast<unsigned char>(p[at]));
    }
  }
#endif
  for (; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == static_cast<unsigned char>(quote))
      return static_cast<size_t>(p - begin);
    if (c == '&' || c == '<' || c < 0x20)
      seen |= ValueByteKind(c);
  }
  return string_view::npos;
}

// The bytes of a name: letters, digits, '_', ':', '-', '.' and every byte
// from 0x80 up (a letter of the code page the report was saved in, or part
// of one in UTF-8). A name starts with none of '-' and '.'; it may start
// with a digit, as names of the report format do (3DBar), though XML's
// names do not.
enum : unsigned char { kNameByte = 1, kNameStart = 2 };

constexpr std::array<unsigned char, 256> kNameBytes = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
    const bool start = letter || (c >= '0' && c <= '9') || c == '_' || c == ':';
    t[static_cast<size_t>(c)] = start ? kNameByte | kNameStart : (c == '-' || c == '.') ? kNameByte : 0;
  }
  return t;
}();

// The place of the first byte of the name that no name holds there; npos
// when there is none, 0 for an empty name.
size_t FindNameFault(string_view name) {
  if (name.empty() || !(kNameBytes[static_cast<unsigned char>(name[0])] & kNameStart))
    return 0;
  for (size_t i = 1; i < name.size(); ++i)
    if (!(kNameBytes[static_cast<unsigned char>(name[i])] & kNameByte))
      return i;
  return string_view::npos;
}

// A byte as a reason names it: printable ASCII quoted, a control character
// as one, anything else by its number.
struct ByteName {
  char text[32];
  explicit ByteName(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == ' ')
      snprintf(text, sizeof text, "a blank");
    else if (u > 0x20 && u < 0x7F)
      snprintf(text, sizeof text, "'%c'", c);
    else if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
      snprintf(text, sizeof text, "a control character 0x%02X", u);
    else
      snprintf(text, sizeof text, "0x%02X", u);
  }
};

// A name as a message quotes it: cut short when long, control characters
// shown as '?'.
struct MessageName {
  static constexpr size_t kMost = 64;
  char text[kMost + 4];
  explicit MessageName(string_view name) {
    const size_t n = name.size() > kMost ? kMost : name.size();
    for (size_t i = 0; i < n; ++i)
      text[i] = static_cast<unsigned char>(name[i]) < 0x20 ? '?' : name[i];
    if (name.size() > kMost)
      memcpy(text + n, "...", 4);
    else
      text[n] = 0;
  }
};

size_t FindTagSpace(string_view s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')
      return i;
  return string_view::npos;
}

// Most texts a tag is cut into start with no blank.
inline string_view TrimLeft(string_view s) {
  if (s.empty() || static_cast<unsigned char>(s.front()) > ' ')
    return s;
  while (!s.empty() && IsTrimSpace(s.front()))
    s.remove_prefix(1);
  return s;
}

// The end of the run of name bytes in s from `from`.
size_t NameEnd(string_view s, size_t from) {
  while (from < s.size() && (kNameBytes[static_cast<unsigned char>(s[from])] & kNameByte))
    ++from;
  return from;
}

bool StartsName(char c) { return kNameBytes[static_cast<unsigned char>(c)] & kNameStart; }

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
  CXMLParser(CXMLTextSource &src, CXMLDocument *pDoc) : m_src(src), m_pDoc(pDoc) { m_src.ForgetControl(); }
  BOOL ParseDocument(CXMLDocument &doc);
  BOOL ParseNode(CXMLElement &node, const CXMLPosition &start, int depth);
  // Notes a control character the reads passed over and places the first
  // malformation noted.
  void Finish();

private:
  BOOL ParseText(CXMLElement &node);
  BOOL ParseChildren(CXMLElement &node, int depth);
  BOOL ParseChild(CXMLElement &node, bool fold, int depth);
  bool ParseTag(CXMLElement &node, string_view tag);
  bool ParseCDATA(CXMLElement &node, string_view tag);
  bool ParseAttributes(CXMLElement &node, string_view rest, bool strict);
  bool AddAttribute(CXMLElement &node, string_view name, string_view value, unsigned seen, bool strict);
  void CheckName(string_view name, const char *pszWhat, const char *pchTag);
  void CheckTagEnd(string_view rest);
  // Notes the reason a tag is refused at its byte; answers false.
  bool Refuse(const char *pch, const char *pszReason) {
    NoteMalformed(OffsetOf(pch), "%s", pszReason);
    return false;
  }
  void NoteUnclosedValue(const char *pchQuote, const char *pchTagEnd);
  bool RefusedAttribute(const CXMLElement &node, string_view name, const char *pchValue);
  void NoteMismatchedEndTag(const CXMLElement &node);
  void FoldText(CXMLElement &node);
  void NoteTopLevel(const CXMLElement &child);
  size_t OffsetOf(const char *pch) const { return static_cast<size_t>(pch - m_src.GetData()); }
  // The document keeps the malformation that stands first in the text.
  bool IsFirstMalformation(size_t offset) const {
    return m_pDoc && (!m_pDoc->m_bMalformed || offset < m_pDoc->m_malformedAt.offset);
  }
  void NoteMalformed(size_t offset, const char *pszFormat, ...) __attribute__((format(printf, 3, 4)));
  void NoteReference(const char *pch, const char *end);
  // Decodes into m_decoded; a refused '&' is noted when strict.
  void Decode(const char *pch, size_t count, XMLEscapeFor use, bool strict);
  static CXMLElement &Fresh(CXMLElement &scratch, CXMLElement &parent, int type);
  CXMLArena *ArenaOf(const CXMLElement &node) const { return node.m_bInArena ? m_pArena : nullptr; }
  void Keep(const CXMLElement &node, CXMLString &field, string_view text);

  CXMLTextSource &m_src;
  CXMLDocument *m_pDoc;          // where malformations are noted, if anywhere
  CXMLArena *m_pArena = nullptr; // only while parsing a document
  bool m_bRootSeen = false;      // the declaration's first element was read
  CXMLElement m_endTag;
  CXMLElement m_text;
  string_view m_foldText; // the text m_text read, in the source
  CXMLString m_decoded;
};

BOOL CXMLDocument::Parse(CXMLTextSource &source) {
  CXMLParser parser(source, this);
  const BOOL parsed = parser.ParseDocument(*this);
  parser.Finish();
  return parsed;
}

BOOL CXMLElement::Parse(const CXMLPosition &start, CXMLTextSource &source) {
  int depth = 0;
  for (const CXMLElement *up = m_pParent; up; up = up->m_pParent)
    ++depth;
  CXMLParser parser(source, m_pDocument);
  const BOOL parsed = parser.ParseNode(*this, start, depth);
  parser.Finish();
  return parsed;
}

void CXMLParser::Finish() {
  const size_t control = m_src.GetFirstControl();
  if (control != CXMLTextSource::kNoControl && IsFirstMalformation(control)) {
    const unsigned char c = static_cast<unsigned char>(m_src.GetData()[control]);
    if (c == 0)
      NoteMalformed(control, "a NUL byte");
    else
      NoteMalformed(control, "a control character 0x%02X", c);
  }
  if (m_pDoc && m_pDoc->m_bMalformed) {
    CXMLPosition at;
    m_src.Advance(at, m_pDoc->m_malformedAt.offset);
    m_pDoc->m_malformedAt = at;
  }
}

void CXMLParser::NoteMalformed(size_t offset, const char *pszFormat, ...) {
  if (!IsFirstMalformation(offset))
    return;
  char reason[320];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(reason, sizeof reason, pszFormat, args);
  va_end(args);
  m_pDoc->m_bMalformed = true;
  m_pDoc->m_malformedAt = CXMLPosition{};
  m_pDoc->m_malformedAt.offset = offset;
  m_pDoc->m_malformedReason = reason;
}

// Names the refused '&' at pch by what follows it, at most a short run.
void CXMLParser::NoteReference(const char *pch, const char *end) {
  if (!IsFirstMalformation(OffsetOf(pch)))
    return;
  size_t n = 1;
  const size_t most = static_cast<size_t>(end - pch) < 24 ? static_cast<size_t>(end - pch) : 24;
  while (n < most && pch[n] != ';' && !IsTrimSpace(pch[n]) && pch[n] != '&' && pch[n] != '<' &&
         pch[n] != '"' && pch[n] != '\'' && static_cast<unsigned char>(pch[n]) >= 0x20)
    ++n;
  const bool closed = n < most && pch[n] == ';';
  const int length = static_cast<int>(n + (closed ? 1 : 0));
  if (n > 1 && pch[1] == '#') {
    const bool hex = n > 2 && pch[2] == 'x';
    const size_t digits = hex ? 3 : 2;
    bool number = closed && n > digits;
    for (size_t i = digits; number && i < n; ++i)
      number = hex ? isxdigit(static_cast<unsigned char>(pch[i])) != 0 : (pch[i] >= '0' && pch[i] <= '9');
    NoteMalformed(OffsetOf(pch), number ? "a character reference %.*s to no XML character"
                                        : "a malformed character reference %.*s",
                  length, pch);
  } else if (closed && n > 1) {
    NoteMalformed(OffsetOf(pch), "an entity %.*s that XML does not have", length, pch);
  } else {
    NoteMalformed(OffsetOf(pch), "a '&' that starts no entity or character reference");
  }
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
  doc.m_malformedAt = CXMLPosition{};
  doc.m_malformedReason.Empty();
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
    NoteMalformed(0, "data before the xml declaration");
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
      NoteMalformed(node.m_start.offset, "a second xml declaration");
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
  // A text to be folded is taken from the source by FoldText; a kept text is
  // decoded when it is read, so here only its references are checked.
  if (&node == &m_text) {
    if (!node.m_bBlankText) // a blank one leaves nothing behind
      m_foldText = lt ? Trim(text) : text;
  } else {
    Keep(node, node.m_text, lt ? Trim(text) : text);
    if (memchr(text.data(), '&', text.size()))
      Decode(text.data(), text.size(), XMLEscapeFor::Text, true);
  }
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
  else if (child->m_type == XML_NODE_MARKUP)
    NoteMalformed(child->m_start.offset, "a markup declaration inside an element");
  if (child == &m_text) {
    FoldText(node);
  } else if (child == &m_endTag) {
    const CXMLString &name = m_endTag.m_name;
    bool matches = Equals(node.m_name, Trim(string_view(name.GetString() + 1,
                                                        static_cast<size_t>(name.GetLength() - 1))));
    if (!matches) {
      NoteMismatchedEndTag(node);
      node.ReportError(kOverlapping);
      node.Clear();
      return FALSE;
    }
    node.m_bComplete = true;
  }
  return TRUE;
}

// Noted at the end tag's first byte that differs from the open element's
// name (the byte behind that name when the end tag's goes on), naming both.
void CXMLParser::NoteMismatchedEndTag(const CXMLElement &node) {
  const char *const data = m_src.GetData();
  const size_t from = m_endTag.m_start.offset + 2; // behind "</"
  const size_t end = m_endTag.m_current.offset;
  const string_view open(node.m_name.GetString(), static_cast<size_t>(node.m_name.GetLength()));
  size_t at = from;
  while (at < end && at - from < open.size() && data[at] == open[at - from])
    ++at;
  if (!IsFirstMalformation(at) || node.m_type != XML_NODE_ELEMENT)
    return;
  string_view closing(data + from, end - from);
  closing = closing.substr(0, std::min(FindChar(closing, '>'), FindTagSpace(closing)));
  const MessageName closingName(closing), openName(open);
  NoteMalformed(at, "an end tag </%s> that does not close the open element <%s> of line %lu, column %lu",
                closingName.text, openName.text, static_cast<unsigned long>(node.m_start.line),
                static_cast<unsigned long>(node.m_start.column));
}

// A document holds one element. Around it only blanks, comments and
// processing instructions may stand beside the declaration, and a markup
// declaration (DOCTYPE) before it.
void CXMLParser::NoteTopLevel(const CXMLElement &child) {
  const int type = child.GetType();
  const size_t at = child.m_start.offset;
  if (&child == &m_endTag) {
    NoteMalformed(at, "an end tag outside the document's element");
  } else if (type == XML_NODE_ELEMENT) {
    if (m_bRootSeen)
      NoteMalformed(at, "a second element beside the document's element");
    m_bRootSeen = true;
  } else if (type == XML_NODE_TEXT || type == XML_NODE_CDATA) {
    if (!child.m_bBlankText && IsFirstMalformation(at)) {
      size_t first = at; // named where its first non-blank stands
      while (type == XML_NODE_TEXT && IsTrimSpace(m_src.GetChar(first)))
        ++first;
      NoteMalformed(first, "text outside the document's element");
    }
  } else if (type == XML_NODE_MARKUP && m_bRootSeen) {
    NoteMalformed(at, "a markup declaration after the document's element");
  }
}

void CXMLParser::Decode(const char *pch, size_t count, XMLEscapeFor use, bool strict) {
  m_decoded.Truncate(0);
  size_t fault = 0;
  if (!XMLDecodeFor(pch, count, m_decoded, use, &fault) && strict)
    NoteReference(pch + fault, pch + count);
}

// The last non-blank text child wins.
void CXMLParser::FoldText(CXMLElement &node) {
  if (m_text.m_bBlankText)
    return;
  string_view text = m_foldText;
  if (memchr(text.data(), '&', text.size())) {
    Decode(text.data(), text.size(), XMLEscapeFor::Text, true);
    text = string_view(m_decoded.GetString(), static_cast<size_t>(m_decoded.GetLength()));
  }
  Keep(node, node.m_text, text);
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
  // The name is read as name bytes after the '<' (and the '/' of an end tag
  // or the '?' of an instruction): where a blank or the tag's end follows
  // them, they are the name, a valid one when it starts as a name does, and
  // the first blank is found. Else the name is checked byte by byte.
  const size_t n = tag.size();
  const char kind = n > 1 ? tag[1] : 0;
  const size_t nameFrom = kind == '/' || kind == '?' ? 2 : 1;
  const size_t nameTo = NameEnd(tag, nameFrom);
  const char after = nameTo < n ? tag[nameTo] : 0;
  const bool blankAfter = after == ' ' || after == '\t' || after == '\r' || after == '\n';
  const bool plainName =
      nameTo > nameFrom && StartsName(tag[nameFrom]) &&
      (blankAfter || (nameTo + 1 == n && after == '>') ||
       (nameTo + 2 == n && tag[n - 1] == '>' && (after == '/' ? kind != '/' : after == '?' && kind == '?')));
  const size_t ws = blankAfter ? nameTo : plainName ? string_view::npos : FindTagSpace(tag);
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
      return Refuse(tag.data(), "a '<!' that starts no comment, CDATA section or declaration");
    if (name.substr(0, 3) == "!--") {
      string_view body = tag.substr(4);
      size_t close = body.find("-->");
      if (close == string_view::npos)
        return Refuse(tag.data(), "a comment that does not end with \"-->\"");
      node.m_type = XML_NODE_COMMENT;
      string_view text = body.substr(0, close);
      // "--" ends a comment and nothing else.
      const size_t dashes = text.find("--");
      if (dashes != string_view::npos)
        NoteMalformed(OffsetOf(text.data() + dashes), "\"--\" inside a comment");
      else if (!text.empty() && text.back() == '-')
        NoteMalformed(OffsetOf(text.data() + text.size() - 1), "a comment that ends with \"--->\"");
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
      return Refuse(tag.data(), "a '<![' that starts no CDATA section");
    node.m_type = XML_NODE_MARKUP;
    node.m_bSelfClosed = true;
  } else if (!name.empty() && name.front() == '?') {
    node.m_type = XML_NODE_DECLARATION;
    name.remove_prefix(1);
    // "<?xml?>" keeps its name "xml?" as it always did; the '?' ends it.
    if (!plainName)
      CheckName(ws == string_view::npos && !name.empty() && name.back() == '?' ? name.substr(0, name.size() - 1)
                                                                                : name,
                "a processing instruction", tag.data());
    if (tag.size() < 4 || tag[tag.size() - 2] != '?')
      NoteMalformed(OffsetOf(tag.data() + tag.size() - 1), "a processing instruction that does not end with \"?>\"");
  } else {
    node.m_type = XML_NODE_ELEMENT;
    if (!plainName) {
      const bool endTag = !name.empty() && name.front() == '/';
      CheckName(endTag ? name.substr(1) : name, endTag ? "an end tag" : "an element", tag.data());
    }
  }
  Keep(node, node.m_name, name);
  if (rest.size() > 1 && rest[rest.size() - 2] == '/')
    node.m_bSelfClosed = true;
  // Without a blank the name took the whole tag in. An end tag's attributes
  // are read and dropped.
  const bool element = node.m_type == XML_NODE_ELEMENT && ws != string_view::npos;
  const bool endTag = element && !name.empty() && name.front() == '/';
  if (endTag && TrimLeft(rest) != ">")
    NoteMalformed(OffsetOf(TrimLeft(rest).data()), "an end tag that holds more than its name");
  return rest.size() <= 1 || ParseAttributes(node, rest, element && !endTag);
}

void CXMLParser::CheckName(string_view name, const char *pszWhat, const char *pchTag) {
  const size_t fault = FindNameFault(name);
  if (fault == string_view::npos)
    return;
  if (name.empty())
    NoteMalformed(OffsetOf(pchTag), "%s without a name", pszWhat);
  else if (fault == 0)
    NoteMalformed(OffsetOf(name.data()), "%s whose name starts with %s", pszWhat, ByteName(name[0]).text);
  else
    NoteMalformed(OffsetOf(name.data() + fault), "%s in the name of %s", ByteName(name[fault]).text, pszWhat);
}

// After its attributes a tag holds blanks and its end, "/>" or ">".
void CXMLParser::CheckTagEnd(string_view rest) {
  rest = TrimLeft(rest);
  if (rest.empty() || rest == ">" || rest == "/>")
    return;
  if (kNameBytes[static_cast<unsigned char>(rest.front())] & kNameStart)
    NoteMalformed(OffsetOf(rest.data()), "an attribute without '=' and a value");
  else
    NoteMalformed(OffsetOf(rest.data()), "%s where an attribute or the end of the tag belongs",
                  ByteName(rest.front()).text);
}

// Values are quoted with either quote; the tag ended at its first '>', so
// a value without its closing quote runs to the end of the tag. Only an
// element's tag is held to XML's form (strict): a processing instruction
// holds what its writer wants.
bool CXMLParser::ParseAttributes(CXMLElement &node, string_view rest, bool strict) {
  for (;;) {
    // The name is read as name bytes up to blanks and the '=': where that
    // form does not hold, the name is all before the '=', blanks trimmed,
    // and it is checked byte by byte.
    rest = TrimLeft(rest);
    const size_t nameEnd = NameEnd(rest, 0);
    size_t eq = nameEnd;
    while (eq < rest.size() && IsTrimSpace(rest[eq]))
      ++eq;
    string_view name;
    if (eq < rest.size() && rest[eq] == '=' && nameEnd > 0 && StartsName(rest[0])) {
      name = rest.substr(0, nameEnd);
    } else {
      eq = FindChar(rest, '=');
      if (eq == string_view::npos) {
        if (strict)
          CheckTagEnd(rest);
        return true;
      }
      name = Trim(rest.substr(0, eq));
      if (strict)
        CheckName(name, "an attribute", rest.data());
    }
    rest = TrimLeft(rest.substr(eq + 1));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\''))
      return Refuse(rest.data(), rest.empty() || rest.front() == '>' || rest.substr(0, 2) == "/>"
                                     ? "an attribute without a value"
                                     : "an attribute value without quotes");
    char quote = rest.front();
    rest.remove_prefix(1);
    unsigned seen = 0;
    size_t close = ScanValue(rest.data(), rest.data() + rest.size(), m_src.GetData() + m_src.GetLength(), quote, seen);
    if (close != string_view::npos) {
      if (!AddAttribute(node, name, rest.substr(0, close), seen, strict))
        return RefusedAttribute(node, name, rest.data());
      const string_view after = rest.substr(close + 1);
      rest = TrimLeft(after);
      if (rest.size() <= 1)
        return true;
      if (strict && rest.size() == after.size() && rest.front() != '/')
        NoteMalformed(OffsetOf(rest.data()), "no blank before an attribute");
      continue;
    }
    if (strict)
      NoteUnclosedValue(rest.data() - 1, rest.data() + rest.size());
    string_view value = rest;
    if (value.empty() || value.back() != '>')
      return Refuse(rest.data() - 1, kUnclosedValue);
    value.remove_suffix(1);
    if (node.m_type == XML_NODE_DECLARATION) {
      if (value.empty() || value.back() != '?')
        return Refuse(rest.data() - 1, kUnclosedValue);
      value.remove_suffix(1);
    } else if (!value.empty() && value.back() == '/') {
      node.m_bSelfClosed = true;
      value.remove_suffix(1);
    }
    return value.empty() || AddAttribute(node, name, value, seen, strict) ||
           RefusedAttribute(node, name, value.data());
  }
}

// A value the tag's end cut short: the tag ended at a '>' inside the value
// when the quote closes behind it before any '<', else the quote never
// closed.
void CXMLParser::NoteUnclosedValue(const char *pchQuote, const char *pchTagEnd) {
  if (!IsFirstMalformation(OffsetOf(pchQuote)))
    return;
  const char *const end = m_src.GetData() + m_src.GetLength();
  const char *p = pchTagEnd;
  while (p < end && *p != *pchQuote && *p != '<')
    ++p;
  if (p < end && *p == *pchQuote)
    NoteMalformed(OffsetOf(pchTagEnd - 1), "a '>' in an attribute value");
  else
    NoteMalformed(OffsetOf(pchQuote), kUnclosedValue);
}

// A value the node would not take: the declaration's version when it names
// none (the model refuses it), else memory ran out.
bool CXMLParser::RefusedAttribute(const CXMLElement &node, string_view name, const char *pchValue) {
  if (!node.m_pParent && name == "version")
    NoteMalformed(OffsetOf(pchValue), "a version that names no XML version");
  return false;
}

// The value's scan said what it holds: a value without a reference, tab or
// line break is taken as it stands.
bool CXMLParser::AddAttribute(CXMLElement &node, string_view name, string_view value, unsigned seen,
                              bool strict) {
  if ((seen & kValueLess) && strict)
    if (const void *less = memchr(value.data(), '<', value.size()))
      NoteMalformed(OffsetOf(static_cast<const char *>(less)), "a '<' in an attribute value");
  if (seen & (kValueAmp | kValueBlank)) {
    // Without a tab or line break a value decodes as a text does.
    Decode(value.data(), value.size(), (seen & kValueBlank) ? XMLEscapeFor::Attribute : XMLEscapeFor::Text, strict);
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
    return Refuse(tag.data(), kOpenCDATA);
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
  return closed || Refuse(tag.data(), kOpenCDATA);
}
