// The writer: the text form of a node tree, indented by the document's
// pretty-printing state, with line feeds only. The parser reads it back.
// Text goes straight into the output's buffer, in runs: room is made once
// per piece, and escaping copies the plain stretches between entities.
#include <climits>
#include <cstring>

#include "XMLDocument.h"
#include "XMLEscaping.h"

namespace {

class CXMLSink {
public:
  explicit CXMLSink(CXMLString &out) : m_out(out) {}
  CXMLSink(const CXMLSink &) = delete;
  CXMLSink &operator=(const CXMLSink &) = delete;
  ~CXMLSink() {
    if (m_p)
      m_out.ReleaseBuffer(static_cast<int>(m_p - m_pBegin));
  }

  void Put(const char *pch, size_t count) {
    if (count && Room(count)) {
      memcpy(m_p, pch, count);
      m_p += count;
    }
  }
  void Put(const CXMLString &text) { Put(text.GetString(), static_cast<size_t>(text.GetLength())); }
  void Put(char ch) {
    if (Room(1))
      *m_p++ = ch;
  }
  void PutEscaped(const char *pch, size_t count) {
    XMLEscapeRuns(pch, count, [this](const char *run, size_t length) { Put(run, length); });
  }
  void NewLine(int indent) {
    size_t blanks = indent > 0 ? static_cast<size_t>(indent) : 0;
    if (Room(blanks + 1)) {
      *m_p++ = '\n';
      memset(m_p, ' ', blanks);
      m_p += blanks;
    }
  }

private:
  // One byte always stays free for the terminator.
  bool Room(size_t count) { return count < static_cast<size_t>(m_pEnd - m_p) || Grow(count); }

  // Grows by half again at least, so a long output is not copied once per
  // piece. Once memory ran out the output stays empty and nothing more is
  // written.
  bool Grow(size_t count) {
    if (m_bFailed)
      return false;
    int length = m_p ? static_cast<int>(m_p - m_pBegin) : m_out.GetLength();
    if (m_p)
      m_out.ReleaseBuffer(length);
    m_p = nullptr;
    size_t capacity = static_cast<size_t>(m_out.GetCapacity());
    size_t need = static_cast<size_t>(length) + count;
    size_t grown = capacity / 2 * 3;
    size_t want = need > grown ? need : grown;
    if (want > INT_MAX / 2)
      want = need;
    if (need > INT_MAX / 2 || !m_out.Grow(static_cast<int>(want))) {
      m_out.Empty();
      m_bFailed = true;
      return false;
    }
    m_pBegin = m_out.GetBuffer();
    m_p = m_pBegin + length;
    m_pEnd = m_pBegin + m_out.GetCapacity();
    return true;
  }

  CXMLString &m_out;
  char *m_pBegin = nullptr;
  char *m_p = nullptr;
  char *m_pEnd = nullptr;
  bool m_bFailed = false;
};

} // namespace

class CXMLWriter {
public:
  static void WriteNode(const CXMLElement &node, CXMLSink &out, int level);

private:
  static void WriteAttributes(const CXMLElement &node, CXMLSink &out);
  static void WriteChildren(const CXMLElement &node, CXMLSink &out);
  static void WriteElement(const CXMLElement &node, CXMLSink &out, int level);
  static void WriteCDATA(const CXMLString &text, CXMLSink &out);
};

void CXMLDocument::Write(CXMLString &out) {
  CXMLSink sink(out);
  for (const CXMLElement *node = m_pRoot; node; node = node->GetNextSibling())
    CXMLWriter::WriteNode(*node, sink, 1);
}

void CXMLElement::Write(CXMLString &out, int level) const {
  CXMLSink sink(out);
  CXMLWriter::WriteNode(*this, sink, level);
}

void CXMLWriter::WriteNode(const CXMLElement &node, CXMLSink &out, int level) {
  switch (node.m_type) {
  case XML_NODE_DECLARATION:
    out.Put("<?", 2);
    out.Put(node.m_name);
    WriteAttributes(node, out);
    out.Put("?>", 2);
    WriteChildren(node, out);
    break;
  case XML_NODE_COMMENT:
    out.Put("<!--", 4);
    out.Put(node.m_text);
    out.Put("-->", 3);
    break;
  case XML_NODE_CDATA:
    WriteCDATA(node.m_text, out);
    break;
  case XML_NODE_ELEMENT:
    WriteElement(node, out, level);
    break;
  case XML_NODE_TEXT:
    out.Put(node.m_text);
    break;
  case XML_NODE_MARKUP:
    out.Put("<!", 2);
    out.Put(node.m_name);
    out.Put(' ');
    out.Put(node.m_text);
    out.Put('>');
    WriteChildren(node, out);
    break;
  default:
    break;
  }
}

void CXMLWriter::WriteAttributes(const CXMLElement &node, CXMLSink &out) {
  for (const CXMLAttribute *a = node.m_pFirstAttribute; a; a = a->GetNext()) {
    const char *name = a->GetName();
    if (*name)
      out.Put(' ');
    out.Put(name, strlen(name));
    out.Put("=\"", 2);
    const char *value = a->GetValueText();
    out.PutEscaped(value, strlen(value));
    out.Put('"');
  }
}

void CXMLWriter::WriteChildren(const CXMLElement &node, CXMLSink &out) {
  for (const CXMLElement *c = node.m_pFirstChild; c; c = c->m_pNextSibling)
    WriteNode(*c, out, 1);
}

// An element read as an empty tag is written as one again; once it has
// been given text or children it is written with them, not as an empty tag
// that would drop them.
void CXMLWriter::WriteElement(const CXMLElement &node, CXMLSink &out, int level) {
  CXMLDocument *doc = node.m_pDocument;
  const bool indent = doc && doc->m_bIndent;
  const int shift = indent ? level * doc->m_nIndentStep : 0;
  if (indent) {
    doc->m_nIndent += shift;
    out.NewLine(doc->m_nIndent);
  }
  out.Put('<');
  out.Put(node.m_name);
  WriteAttributes(node, out);
  if (node.m_text.IsEmpty() && !node.m_pFirstChild) {
    out.Put("/>", 2);
  } else {
    out.Put('>');
    if (node.m_bTextDecoded)
      out.PutEscaped(node.m_text.GetString(), static_cast<size_t>(node.m_text.GetLength()));
    else
      out.Put(node.m_text);
    WriteChildren(node, out);
    if (node.m_pFirstChild && indent)
      out.NewLine(doc->m_nIndent);
    out.Put("</", 2);
    out.Put(node.m_name);
    out.Put('>');
  }
  if (indent)
    doc->m_nIndent -= shift;
}

// Every "]]>" of the text is written doubled; the parser reads the pair
// back as one.
void CXMLWriter::WriteCDATA(const CXMLString &text, CXMLSink &out) {
  out.Put("<![CDATA[", 9);
  const char *p = text.GetString();
  const char *end = p + text.GetLength();
  while (const void *hit = memmem(p, static_cast<size_t>(end - p), "]]>", 3)) {
    const char *close = static_cast<const char *>(hit) + 3;
    out.Put(p, static_cast<size_t>(close - p));
    out.Put("]]>", 3);
    p = close;
  }
  out.Put(p, static_cast<size_t>(end - p));
  out.Put("]]>", 3);
}
