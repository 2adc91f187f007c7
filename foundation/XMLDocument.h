// The converter's XML document library: a document owning a tree of nodes,
// each with a name, a text, an ordered attribute list and ordered children.
// Every model class writes its report elements by adding children and
// attributes and reads them back by name or dotted path. The parser turns a
// whole text held in memory into the tree; the writer turns it back into
// text the parser reads again. Nothing is thrown out of the library:
// creating calls answer null or 0, parse errors land in the document.
#pragma once

#include <cstddef>
#include <new>

#include "XMLString.h"
#include "wintypes.h"

class CXMLArena;
class CXMLDocument;
class CXMLTextSource;

// A place in the parsed text.
struct CXMLPosition {
  size_t offset = 0; // from 0
  DWORD column = 1;  // from 1
  DWORD line = 1;    // from 1
};

// Node types.
enum : int {
  XML_NODE_NONE = 0,
  XML_NODE_DECLARATION = 1, // processing instruction or the xml declaration
  XML_NODE_COMMENT = 2,
  XML_NODE_CDATA = 3,
  XML_NODE_ELEMENT = 4,
  XML_NODE_TEXT = 5,
  XML_NODE_MARKUP = 6, // other markup declaration, such as DOCTYPE
};

// Document option flags.
enum : DWORD {
  XML_FLAG_DECL_ANY_CASE = 0x01, // look for "<?xml" again ignoring case
  XML_FLAG_FOLD_TEXT = 0x08,     // fold text children into their element's text
  XML_FLAG_NO_DECL = 0x10,       // no declaration needed; paths start at top level
};

// Deepest element nesting the parser accepts, in levels below the
// declaration node.
constexpr int kXMLMaxDepth = 512;

class CXMLAttribute {
public:
  CXMLAttribute() = default;
  CXMLAttribute(const CXMLAttribute &) = delete;
  CXMLAttribute &operator=(const CXMLAttribute &) = delete;
  virtual ~CXMLAttribute();
  // An attribute of a parsed document lives in the document's arena:
  // deleting it runs the destructor and leaves the memory to the arena.
  void operator delete(CXMLAttribute *p, std::destroying_delete_t);
  // Copies name and value; false when memory ran out.
  virtual bool CopyFrom(const CXMLAttribute &src);

  bool Set(const char *pszName, const char *pszValue);
  const char *GetName() const { return m_pszName ? m_pszName : ""; }
  const char *GetValueText() const { return m_pszValue ? m_pszValue : ""; }
  CXMLAttribute *GetNext() const { return m_pNext; }

  // Typed reads; the standard conversions' results stand (0 without digits).
  void GetValue(CXMLString &out) const;
  void GetValue(double &out) const;
  void GetValue(float &out) const;
  void GetValue(ULONG &out) const;
  void GetValue(int &out) const;
  void GetValue(SHORT &out) const;
  // Bytes packed by CXMLElement::SetBinaryAttribute; zero bytes included.
  void GetBinaryValue(CXMLString &out) const;

private:
  friend class CXMLElement;
  // Name and value in one block, from the arena when one is given.
  bool Store(CXMLArena *pArena, const char *pchName, size_t nameLength, const char *pchValue,
             size_t valueLength);

  char *m_pszName = nullptr;  // name and value share one block
  char *m_pszValue = nullptr;
  CXMLAttribute *m_pNext = nullptr;
  bool m_bInArena = false;      // this object
  bool m_bBlockInArena = false; // the name and value block
};

// How a report's flags read: "true" (case ignored) or "1"; null is false.
BOOL XmlIsTrue(const char *pszText);

class CXMLElement {
public:
  CXMLElement() = default;
  CXMLElement(const CXMLElement &) = delete;
  CXMLElement &operator=(const CXMLElement &) = delete;
  virtual ~CXMLElement();
  // A node of a parsed document lives in the document's arena: deleting it
  // runs the destructor and leaves the memory to the arena.
  void operator delete(CXMLElement *p, std::destroying_delete_t);

  // A new node of the type, appended as last child of the parent when given
  // (the document then defaults to the parent's). Null when memory ran out.
  static CXMLElement *CreateNode(CXMLElement *pParent, int type, CXMLDocument *pDoc);

  // Tree building.
  CXMLElement *AddChild(const char *pszName);
  CXMLElement *AddText(const char *pszText);
  void SetText(const char *pszText, BOOL bEscape);
  void SetName(const char *pszName) { m_name = pszName; }
  void SetType(int type) { m_type = (type < 0 || type > XML_NODE_MARKUP) ? XML_NODE_NONE : type; }
  void AppendChild(CXMLElement *pChild);
  void RemoveChild(CXMLElement *pChild);
  void DeleteChildren();
  void Clear();
  // Deep copy of name, text, flags, type, attributes and children; the
  // positions are not copied. False (and this node cleared) on failure.
  bool CopyFrom(const CXMLElement &src);

  // Attributes: 1 when added, 0 when refused. A value is kept as given, its
  // tabs and line breaks included: the writer writes them as references.
  BOOL SetAttribute(const char *pszName, const char *pszValue);
  BOOL SetAttribute(const char *pszName, int value);      // "%ld"
  BOOL SetAttribute(const char *pszName, unsigned value); // "%lu"
  BOOL SetAttribute(const char *pszName, double value);
  BOOL SetBinaryAttribute(const char *pszName, int count, const void *pBytes);
  BOOL AddNamespace(const char *pszURI);
  // As SetAttribute, placed behind the first attribute named pszAfter (at
  // the end when there is none).
  BOOL SetAttributeAfter(const char *pszAfter, const char *pszName, const char *pszValue);
  CXMLAttribute *FindAttribute(const char *pszName) const;
  const char *GetAttribute(const char *pszName, const char *pszDefault) const;
  // A flag attribute read as a report reads flags (XmlIsTrue); bDefault
  // when the element lacks it.
  BOOL GetFlagAttribute(const char *pszName, BOOL bDefault) const;
  int GetAttributeCount() const;

  // Lookup by name or dotted path (case-sensitive).
  CXMLElement *FindChild(const char *pszPath) const;
  CXMLElement *FindNextSibling(const char *pszName) const;
  CXMLElement *FindAncestor(const char *pszName) const;
  int CountChildren(const char *pszPath) const;
  int GetChildCount() const;

  // The text with entities decoded, followed by that of every child.
  void GetText(CXMLString &out) const;

  // Parsing and writing.
  BOOL Parse(const CXMLPosition &start, CXMLTextSource &source);
  void Write(CXMLString &out, int level) const;
  void ReportError(const char *pszMessage) const;

  // Direct reads.
  CXMLDocument *GetDocument() const { return m_pDocument; }
  CXMLElement *GetParent() const { return m_pParent; }
  CXMLElement *GetFirstChild() const { return m_pFirstChild; }
  CXMLElement *GetLastChild() const { return m_pLastChild; }
  CXMLElement *GetNextSibling() const { return m_pNextSibling; }
  CXMLAttribute *GetFirstAttribute() const { return m_pFirstAttribute; }
  bool HasChildren() const { return m_pFirstChild != nullptr; }
  const CXMLString &GetName() const { return m_name; }
  // The text as stored (escaped as it was set, or decoded when parsed).
  const CXMLString &GetStoredText() const { return m_text; }
  int GetType() const { return m_type; }
  CXMLPosition GetStartPosition() const { return m_start; }
  void GetPosition(CXMLPosition &out) const { out = m_current; }
  bool IsComplete() const { return m_bComplete; }
  bool IsBlankText() const { return m_bBlankText; }
  bool IsSelfClosed() const { return m_bSelfClosed; }
  // The data ended before the element's end tag: the parse accepts it, a
  // reader that needs the whole text can refuse it.
  bool EndedWithData() const { return m_bEndedWithData; }

private:
  friend class CXMLParser;
  friend class CXMLWriter;

  // A new node placed in the arena when one is given, else on the heap.
  static CXMLElement *NewNode(CXMLArena *pArena, CXMLElement *pParent, int type,
                              CXMLDocument *pDoc);
  void DeleteAttributes();
  // Appends an attribute whose name and value are copied into one block
  // (from the arena when given); 0 when refused or memory ran out.
  BOOL AddAttribute(CXMLArena *pArena, const char *pchName, size_t nameLength,
                    const char *pchValue, size_t valueLength);

  CXMLDocument *m_pDocument = nullptr;
  CXMLElement *m_pParent = nullptr;
  CXMLElement *m_pFirstChild = nullptr;
  CXMLElement *m_pLastChild = nullptr;
  CXMLElement *m_pNextSibling = nullptr;
  CXMLAttribute *m_pFirstAttribute = nullptr;
  CXMLAttribute *m_pLastAttribute = nullptr;
  CXMLString m_text;
  CXMLString m_name;
  int m_type = XML_NODE_NONE;
  CXMLPosition m_start;
  CXMLPosition m_current;
  bool m_bComplete = false;
  bool m_bBlankText = false;
  bool m_bSelfClosed = false;
  bool m_bEndedWithData = false;
  // The text was folded in by the parser and holds its entities decoded, so
  // the writer escapes it again; text set through SetText is written as is.
  bool m_bTextDecoded = false;
  bool m_bInArena = false;
};

class CXMLDocument {
public:
  CXMLDocument();
  CXMLDocument(const CXMLDocument &) = delete;
  CXMLDocument &operator=(const CXMLDocument &) = delete;
  virtual ~CXMLDocument();

  // 1 on success; 0 with the error state telling why.
  BOOL Parse(CXMLTextSource &source);
  // Appends every top-level node's text form to out.
  void Write(CXMLString &out);
  CXMLElement *FindElement(const char *pszPath) const;
  // The encoding the declaration names, null when it names none.
  const char *GetDeclaredEncoding() const;
  // Names the encoding in the declaration, between its version and
  // standalone where XML has it; 0 when memory ran out.
  BOOL SetDeclaredEncoding(const char *pszEncoding);

  // The declaration node; further top-level nodes are its siblings.
  CXMLElement *GetRoot() const { return m_pRoot; }
  void *GetOwner() const { return m_pOwner; }
  void SetOwner(void *pOwner) { m_pOwner = pOwner; }
  DWORD GetFlags() const { return m_dwFlags; }
  void SetFlags(DWORD flags) { m_dwFlags = flags; }

  void GetIndent(BOOL &enabled, int &current, int &step) const;
  void SetIndent(BOOL enabled, int current, int step);

  // The first error wins; later calls change nothing until ClearError.
  void SetError(const char *pszName, const CXMLPosition &start, const CXMLPosition &current,
                const char *pszMessage);
  void ClearError();
  bool HasError() const { return m_bError; }
  const CXMLString &GetErrorMessage() const { return m_errorMessage; }
  const CXMLString &GetErrorName() const { return m_errorName; }
  CXMLPosition GetErrorStart() const { return m_errorStart; }
  CXMLPosition GetErrorPosition() const { return m_errorCurrent; }
  // The last parse passed over something no well-formed document holds and
  // kept or dropped it as it always did: data before the declaration other
  // than one byte-order mark; beside the declaration's first element
  // anything but blanks, comments and processing instructions (text, CDATA,
  // a further element, an end tag, a markup declaration after it); a second
  // xml declaration; "--" inside a comment; in an element's tag a name with
  // a byte no name holds (a name may start with a digit, as the report
  // format's do), an attribute without a value or without a blank before
  // it, a value without its closing quote or with a '<' in it; in a value
  // or text a '&' that starts no entity XML has and no reference to an XML
  // character (kept as its text); anywhere, a control character other than
  // tab, line feed and carriage return, kept as it stands. Bytes from 0x80
  // up are read as they are, whatever the encoding. A reader that wants one
  // whole well-formed document refuses it. A parse that fails on its input
  // (an end tag that does not close the open element, a value without
  // quotes) notes the byte where it stopped here too, so the first of these
  // is where the text stops being XML.
  bool HasMalformedData() const { return m_bMalformed; }
  // Where the first of them in the text stands and what it is ("a control
  // character 0x01"); {0, 1, 1} and empty when there is none.
  CXMLPosition GetMalformedPosition() const { return m_malformedAt; }
  const CXMLString &GetMalformedReason() const { return m_malformedReason; }

private:
  friend class CXMLParser;
  friend class CXMLWriter;

  // Deletes the tree, then the arena its parsed nodes lived in.
  void DeleteNodes();
  // The arena of the tree being parsed; null when memory ran out.
  CXMLArena *GetArena();

  CXMLElement *m_pRoot = nullptr;
  CXMLArena *m_pArena = nullptr;
  void *m_pOwner = nullptr;
  BOOL m_bIndent = TRUE;
  int m_nIndent = 0;
  int m_nIndentStep = 2;
  DWORD m_dwFlags = XML_FLAG_FOLD_TEXT;
  bool m_bError = false;
  bool m_bMalformed = false;
  CXMLPosition m_malformedAt; // its offset alone until the parse ends
  CXMLString m_malformedReason;
  CXMLPosition m_errorStart;
  CXMLPosition m_errorCurrent;
  CXMLString m_errorName;
  CXMLString m_errorMessage;
};

// The whole input text of a parse, with the reads the parser makes of it.
class CXMLTextSource {
public:
  CXMLTextSource() = default;
  explicit CXMLTextSource(const char *pszText) { SetText(pszText); }
  virtual ~CXMLTextSource() = default;

  static constexpr size_t kNoControl = static_cast<size_t>(-1);

  void Clear() {
    m_text.Empty();
    m_nControl = kNoControl;
  }
  BOOL SetText(const char *pszText);
  // Takes the text over without copying it.
  void Adopt(CXMLString &&text) {
    m_text = static_cast<CXMLString &&>(text);
    m_nControl = kNoControl;
  }

  // First match at or after start that ends before the end of the text;
  // found is {0, 1, 1} when there is none.
  BOOL FindString(const CXMLPosition &start, const char *pszPattern, CXMLPosition &found) const;
  BOOL FindStringNoCase(const CXMLPosition &start, const char *pszPattern,
                        CXMLPosition &found) const;
  BOOL ReadCount(CXMLPosition &pos, int count, CXMLString &out) const;
  char GetChar(size_t offset) const;
  int GetLength() const { return m_text.GetLength(); }
  // Reads from pos up to and including the pattern, which cannot match at
  // pos itself; 0 when the text ends first.
  BOOL ReadUntilString(CXMLPosition &pos, const char *pszPattern, CXMLString &out) const;
  BOOL ReadUntilChar(CXMLPosition &pos, char ch, CXMLString &out) const;

  const char *GetData() const { return m_text.GetString(); }
  // Moves pos to offset, counting the lines and columns passed, and notes
  // the first control character passed that XML has in no text (below 0x20
  // but tab, line feed and carriage return, the NUL among them).
  void Advance(CXMLPosition &pos, size_t offset) const;
  // The offset of the first such character that a read or Advance passed,
  // kNoControl when none; ForgetControl starts afresh. A parse passes over
  // every byte it reads once, so this check costs no pass of its own.
  size_t GetFirstControl() const { return m_nControl; }
  void ForgetControl() { m_nControl = kNoControl; }
  // ReadUntilString without a copy: the end offset of the read, or 0 (pos
  // then stands where the search gave up).
  size_t ReadUntilSpan(CXMLPosition &pos, const char *pszPattern, size_t patternLength) const;

private:
  template <class Equal>
  BOOL Search(const CXMLPosition &start, const char *pszPattern, CXMLPosition &found,
              Equal equal) const;

  CXMLString m_text;
  mutable size_t m_nControl = kNoControl;
};

// Entity helpers shared by the parser, the model and the writer. Escaping
// writes the four entities &amp; &gt; &lt; &quot;, and a carriage return as
// the reference &#13;; decoding reads those and &apos; and the character
// references &#N; and &#xH; (in UTF-8), appending to out. A '&' that starts
// no entity XML has and no reference to an XML character stays as its text,
// and decoding answers false.
void XMLEscape(const char *pch, int count, CXMLString &out);
// The place of the first control character XML holds in no form, not even
// as a reference (below 0x20 but tab, line feed and carriage return, the
// NUL among them); -1 when there is none.
size_t XMLFindControlCharacter(const char *pch, size_t count);
bool XMLDecode(const char *pch, int count, CXMLString &out);
